// Five playback channels of the kit driver on the system kit, fed PCMU
// packets every 20 ms as the module's playback thread feeds them, played
// through ALSA's file plugin in a private home. ALSA's "null" device under
// the plugin takes data at once, so the writes are held to a sound card's
// pace here: a write waits while more than 40 ms are buffered, and a write
// that comes after the buffer ran dry counts as an xrun. Run by hand with
// CPU time from /usr/bin/time: player/audio/bench/five_channels.sh.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/codecs/G711.h"
#include "audio/device/TrvAeSoundBackend.h"
#include "player/audio/TrvAudioGIPSChannel.h"

namespace {

using Clock = std::chrono::steady_clock;

struct PrivateHome
{
    PrivateHome()
    {
        char pattern[] = "/tmp/rvnaud_kit_bench_XXXXXX";
        if (!mkdtemp(pattern))
            return;
        home = pattern;
        std::ofstream rc(home + "/.asoundrc");
        rc << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" << home
           << "/play.raw\"\n  format \"raw\"\n}\n";
        rc.close();
        setenv("HOME", home.c_str(), 1);
    }
    ~PrivateHome()
    {
        if (!home.empty() && std::system(("rm -rf '" + home + "'").c_str()) != 0)
            home.clear();
    }
    std::string home;
} g_home;

// The paced device: one clock for the one playback stream.
constexpr double kBufferSeconds = 0.040;
std::atomic<long> g_xruns{0};
std::atomic<long> g_frames{0};
std::atomic<long> g_prepares{0};
Clock::time_point g_drained;  // when what was written so far has played
snd_pcm_t* g_stream = nullptr;  // a newly opened stream starts a new clock

snd_pcm_sframes_t PacedWritei(snd_pcm_t* pcm, const void* buf, snd_pcm_uframes_t n)
{
    unsigned int rate = 48000;
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_malloc(&params);
    if (params && snd_pcm_hw_params_current(pcm, params) == 0)
        snd_pcm_hw_params_get_rate(params, &rate, nullptr);
    snd_pcm_hw_params_free(params);
    const auto now = Clock::now();
    if (pcm != g_stream || now > g_drained) {
        if (pcm == g_stream)
            ++g_xruns;
        g_stream = pcm;
        g_drained = now;
    }
    const auto ahead = std::chrono::duration<double>(g_drained - now).count();
    if (ahead > kBufferSeconds)
        std::this_thread::sleep_for(std::chrono::duration<double>(ahead - kBufferSeconds));
    const snd_pcm_sframes_t done = TrvAeRealSoundBackend().pcm_writei(pcm, buf, n);
    if (done > 0) {
        g_frames += done;
        g_drained += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(done) / rate));
    }
    return done;
}

int CountedPrepare(snd_pcm_t* pcm)
{
    ++g_prepares;
    return TrvAeRealSoundBackend().pcm_prepare(pcm);
}

std::vector<unsigned char> TonePacket(int channel, uint16_t seq)
{
    std::vector<unsigned char> p(12 + 160);
    p[0] = 0x80;
    p[2] = static_cast<unsigned char>(seq >> 8);
    p[3] = static_cast<unsigned char>(seq);
    const uint32_t ts = 160u * seq;
    for (int i = 0; i < 4; ++i) {
        p[4 + i] = static_cast<unsigned char>(ts >> (24 - 8 * i));
        p[8 + i] = static_cast<unsigned char>((0x1000u + channel) >> (24 - 8 * i));
    }
    const double hz = 300.0 + 200.0 * channel;
    for (int i = 0; i < 160; ++i)
        p[12 + i] = linear2ulaw(static_cast<int>(3000 * std::sin(2 * M_PI * hz * (160.0 * seq + i) / 8000)));
    return p;
}

// Arg: seconds of playing.
void BM_FiveChannels(benchmark::State& state)
{
    TrvAeSoundBackend paced = TrvAeRealSoundBackend();
    paced.pcm_writei = PacedWritei;
    paced.pcm_prepare = CountedPrepare;
    TrvAeSetSoundBackend(&paced);
    const int seconds = static_cast<int>(state.range(0));
    long packets = 0;
    for (auto _ : state) {
        CTrvAudioGIPSChannel driver(0);
        driver.SetSyncThreadID(TrvAudioThreadID());
        driver.SetDevices(-1, 0x200);
        if (driver.CreatePlaybackChannel(5) != 5) {
            state.SkipWithError("five channels");
            break;
        }
        const auto start = Clock::now();
        for (int tick = 0; tick < seconds * 100; ++tick) {
            if (tick % 2 == 0) {
                const uint16_t seq = static_cast<uint16_t>(tick / 2);
                for (int ch = 0; ch < 5; ++ch) {
                    std::vector<unsigned char> p = TonePacket(ch, seq);
                    driver.StartPlayback(ch);
                    driver.Playback(ch, p.data(), p.size());
                    ++packets;
                }
            }
            driver.OnTimer();
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (tick + 1)));
        }
        driver.StopPlayback();
    }
    TrvAeSetSoundBackend(nullptr);
    state.counters["packets"] = static_cast<double>(packets);
    state.counters["xruns"] = static_cast<double>(g_xruns.load());
    state.counters["alsa_prepares"] = static_cast<double>(g_prepares.load());
    state.counters["played_s"] = static_cast<double>(g_frames.load()) / 48000.0;
}
BENCHMARK(BM_FiveChannels)->Arg(10)->Arg(600)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

// Five playback channels of the kit driver on the system kit, fed PCMU
// packets every 20 ms as the module's playback thread feeds them, played
// through ALSA's file plugin at a sound card's pace (PacedAlsa.h). Run by
// hand with CPU time from /usr/bin/time: player/audio/bench/five_channels.sh.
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
#include "player/audio/bench/PacedAlsa.h"
#include "player/audio/TrvAudioGIPSChannel.h"
#include "cmake/BenchLong.h"

namespace {

using namespace paced_alsa;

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
    ScopedPacedBackend paced;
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
    state.counters["packets"] = static_cast<double>(packets);
    state.counters["xruns"] = static_cast<double>(g_xruns.load());
    state.counters["alsa_prepares"] = static_cast<double>(g_prepares.load());
    state.counters["played_s"] = static_cast<double>(g_frames.load()) / 48000.0;
}
// Ten seconds; ten minutes as well with RVN_BENCH_LONG.
BENCHMARK(BM_FiveChannels)->Arg(10)->Apply(RvnBenchLongArg<600>)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

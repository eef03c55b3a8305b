// The voice engine's device thread as the player drives it: the kit on
// ALSA's "default" PCM (the file plugin over "null" writing the WAV stream
// to /dev/null, in a home folder of the benchmark's own), one PCMU channel,
// and an owner's prepare that, before each 30 ms block the thread takes,
// hands the kit the 20 ms RTP packets the played time has come to. The
// device is not held to a card's pace: the thread takes blocks as fast as it
// makes them, so its processor time a block is the work of a block without
// the wake-up. Reported: microseconds of the thread's processor time a
// block (`us_per_block`, read on the thread itself) and heap allocations a
// block (`allocs_per_block`, with a counting malloc preloaded, else 0).
// With valgrind --tool=callgrind --toggle-collect='*PrepareToPlay*' the
// instructions of the prepare itself, and with
// --toggle-collect='CTrvAeAudioPlaybackPlatformUnix::Playback*' those of
// the whole thread.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/voicekit/GIPSVoiceEngine.h"
#include "audio/voicekit/tests/PcmuPacket.h"
#include "testing/TestTempFolder.h"

namespace {

constexpr int kBlockMs = 30;
constexpr int kPacketMs = 20;
constexpr uint8_t kSsrc = 0x5A;

uint64_t ThreadNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

// The count of a preloaded counting malloc, if there is one.
uint64_t Allocations()
{
    using Count = uint64_t (*)();
    static const Count count = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "trvae_malloc_count"));
    return count ? count() : 0;
}

// Speech-like PCMU: a 200 Hz buzz with its harmonics under a 3 Hz swell.
std::vector<uint8_t> VoicePacket(uint16_t seq)
{
    return PcmuPacket(seq, 0, kSsrc, [](double t) {
        double x = 0;
        for (int h = 1; h <= 8; ++h)
            x += std::sin(2 * M_PI * 200 * h * t) / h;
        return 6000 * x * (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t));
    });
}

class PacketPrepare final : public GIPS_playoutPrepare
{
public:
    PacketPrepare(GIPSVENetwork* net, int channel, int blocks) : m_net(net), m_channel(channel), m_blocks(blocks)
    {
        for (uint16_t s = 0; s < 250; ++s)
            m_packets.push_back(VoicePacket(s));
    }
    void PrepareToPlay() override
    {
        const int block = m_calls++;
        // The counted blocks start after a second of play, once the jitter
        // buffer and the resamplers have filled.
        if (block == kWarmBlocks) {
            m_startNs = ThreadNs();
            m_startAllocs = Allocations();
        } else if (block == kWarmBlocks + m_blocks) {
            m_endNs = ThreadNs();
            m_endAllocs = Allocations();
            m_done = true;
        }
        // Packets up to 60 ms ahead of the blocks played, as the player's
        // queue hands them on.
        while (m_sent * kPacketMs < block * kBlockMs + 60) {
            const std::vector<uint8_t>& p = m_packets[m_sent % m_packets.size()];
            std::vector<uint8_t>& out = m_scratch;
            out = p;
            WriteRtpHeader(out.data(), 0, false, static_cast<uint16_t>(m_sent), 160u * static_cast<uint32_t>(m_sent),
                           kSsrc);
            m_net->GIPSVE_ReceivedRTPPacket(m_channel, out.data(), static_cast<int>(out.size()));
            ++m_sent;
        }
    }
    static constexpr int kWarmBlocks = 34;
    std::atomic<bool> m_done{false};
    uint64_t m_startNs = 0, m_endNs = 0, m_startAllocs = 0, m_endAllocs = 0;

private:
    GIPSVENetwork* m_net;
    int m_channel;
    int m_blocks;
    int m_calls = 0;
    int m_sent = 0;
    std::vector<std::vector<uint8_t>> m_packets;
    std::vector<uint8_t> m_scratch;
};

// A home whose .asoundrc makes "default" the file plugin into /dev/null;
// it goes as the process ends.
void MakeHome()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    static const CTestTempFolder home("voicekit_bench");
    const std::string& dir = home.Path();
    std::ofstream(dir + "/.asoundrc")
        << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" << (getenv("BENCH_PLAY_FILE") ? getenv("BENCH_PLAY_FILE") : "/dev/null") << "\"\n  format \"wav\"\n}\n";
    setenv("HOME", dir.c_str(), 1);
}

void BM_DeviceThreadBlock(benchmark::State& state)
{
    MakeHome();
    const int blocks = static_cast<int>(state.range(0));
    for (auto _ : state) {
        GIPSVoiceEngine* engine = GIPSVoiceEngine::Create();
        GIPSVEBase* base = GIPSVEBase::GIPSVE_GetInterface(engine);
        GIPSVEHardware* hw = GIPSVEHardware::GetInterface(engine);
        GIPSVENetwork* net = GIPSVENetwork::GetInterface(engine);
        base->GIPSVE_Init(0, 0, 0, false, 1);
        hw->GIPSVE_SetSoundDevices(nullptr, "default");
        const int ch = base->GIPSVE_CreateChannel();
        PacketPrepare prepare(net, ch, blocks);
        hw->GIPSVE_SetPlayoutPrepare(&prepare);
        base->GIPSVE_StartPlayout(ch);
        while (!prepare.m_done)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        hw->GIPSVE_SetPlayoutPrepare(nullptr);
        base->GIPSVE_Terminate();
        hw->Release();
        net->Release();
        base->Release();
        GIPSVoiceEngine::Delete(engine);
        state.counters["us_per_block"] = static_cast<double>(prepare.m_endNs - prepare.m_startNs) / 1000.0 / blocks;
        state.counters["allocs_per_block"] =
            static_cast<double>(prepare.m_endAllocs - prepare.m_startAllocs) / static_cast<double>(blocks);
    }
}
BENCHMARK(BM_DeviceThreadBlock)->Arg(20000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The control object's playback thread with five speakers: recorded
// µ-law voice (30 ms packets) of five users, delivered ahead as the engine
// delivers it and paced by the thread against a sync point, decoded by the
// system kit and played through ALSA's file plugin at a sound card's pace
// (PacedAlsa.h). Reports the histogram of the loop's period (the queue drain
// step meant, 30 ms without a telephone session),
// the thread's CPU share and the device's xruns. Run by hand:
// player/audio/bench/five_channels.sh.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "audio/codecs/G711.h"
#include "player/audio/AudioCtrl.h"
#include "player/audio/bench/PacedAlsa.h"
#include "player/engine/rvn_pse_pdu.h"
#include "cmake/BenchLong.h"

namespace {

using namespace paced_alsa;

// Written by the playback thread only, read once it has stopped.
std::vector<uint32_t> g_periodsUs;
uint64_t g_lastUs = 0;
uint64_t g_cpuStartNs = 0, g_cpuEndNs = 0;

uint64_t NowNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

void OnLoopStep(uint32_t)
{
    const uint64_t us = NowNs(CLOCK_MONOTONIC) / 1000;
    if (g_lastUs)
        g_periodsUs.push_back(static_cast<uint32_t>(us - g_lastUs));
    else
        g_cpuStartNs = NowNs(CLOCK_THREAD_CPUTIME_ID);
    g_lastUs = us;
    g_cpuEndNs = NowNs(CLOCK_THREAD_CPUTIME_ID);
}

std::string Record(const CRVNPduObject& pdu)
{
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    const_cast<CRVNPduObject&>(pdu).SerializeTo(ds);
    TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    return std::string(reinterpret_cast<const char*>(b->GetBufferStart()), b->GetBufferSize());
}

void Deliver(CAudioCtrl& ctrl, uint32_t type, const std::string& bytes)
{
    ctrl.OnDataIndication(20, 0, type, static_cast<uint32_t>(bytes.size()),
                          reinterpret_cast<const uint8_t*>(bytes.data()));
}

// One combined voice block: one 30 ms µ-law packet of a tone per user.
std::string VoiceBlock(uint32_t user, uint16_t seq)
{
    std::string b(1, '\xC1');
    for (uint32_t v : {user, 0u})
        for (int i = 3; i >= 0; --i)
            b += static_cast<char>(v >> (8 * i));
    const uint32_t ts = 240u * seq;
    b += static_cast<char>(7 + 240);
    b += '\0';
    for (int i = 3; i >= 0; --i)
        b += static_cast<char>(ts >> (8 * i));
    b += static_cast<char>(seq >> 8);
    b += static_cast<char>(seq);
    const double hz = 300.0 + 200.0 * (user & 7);
    for (int i = 0; i < 240; ++i)
        b += static_cast<char>(linear2ulaw(static_cast<int>(3000 * std::sin(2 * M_PI * hz * (ts + i) / 8000))));
    return b;
}

// Arg: seconds of playing.
void BM_AudioCtrlFiveSpeakers(benchmark::State& state)
{
    ScopedPacedBackend paced;
    const uint32_t seconds = static_cast<uint32_t>(state.range(0));
    uint32_t stepUs = 0;
    for (auto _ : state) {
        g_periodsUs.clear();
        g_lastUs = 0;
        CAudioCtrlEnv env;
        env.pchLibraryDir = "/nonexistent";
        env.pfnLoopStep = &OnLoopStep;
        CAudioCtrl ctrl(nullptr, env);
        stepUs = ctrl.DrainStepMs() * 1000;
        CPSESendUserPDU user;
        user.SetTimes(0, 1000, 1000 + 1000 * seconds, 1000, 0);
        Deliver(ctrl, RVN_PSE_SEND_CC_USER_DATA, Record(user));
        if (!ctrl.IsPlaybackThreadRunning() || ctrl.GetMaxNumOfPlaybackChannels() != 5) {
            state.SkipWithError("no playback thread with five channels");
            break;
        }
        ctrl.HandlePlayCmd(RVN_PFW_CC_CMD_PLAY, 1000);
        CPSESendSyncPDU sync;
        sync.SetSyncTimeInfo(20, 1000);
        Deliver(ctrl, RVN_PSE_SEND_CC_SYNC_DATA, Record(sync));
        // The engine delivers ahead; the thread holds each block to its time.
        for (uint16_t seq = 0; seq < seconds * 1000 / 30; ++seq) {
            for (uint32_t u = 1; u <= 5; ++u) {
                CPSESendRawPDU raw;
                raw.SetRawInfo(20, 1000 + 30u * seq, 0x40);
                const std::string block = VoiceBlock(0x1000 + u, seq);
                raw.SetDataInfo(block.data(), static_cast<uint32_t>(block.size()));
                Deliver(ctrl, RVN_PSE_SEND_CC_RAW_DATA, Record(raw));
            }
        }
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        ctrl.DestroyPlaybackThread();
    }
    std::vector<uint32_t> p = g_periodsUs;
    std::sort(p.begin(), p.end());
    if (p.empty())
        return;
    auto at = [&](double q) { return p[std::min(p.size() - 1, static_cast<size_t>(q * double(p.size())))] / 1000.0; };
    state.counters["period_p50_ms"] = at(0.5);
    state.counters["period_p99_ms"] = at(0.99);
    state.counters["period_max_ms"] = p.back() / 1000.0;
    state.counters["step_ms"] = stepUs / 1000.0;
    const uint32_t edges[] = {stepUs + 500, stepUs + 1000, stepUs + 2000, stepUs + 5000, stepUs + 10000};
    const char* names[] = {"le_step+0.5ms", "le_step+1ms", "le_step+2ms", "le_step+5ms", "le_step+10ms"};
    for (size_t i = 0; i < 5; ++i)
        state.counters[names[i]] =
            static_cast<double>(std::upper_bound(p.begin(), p.end(), edges[i]) - p.begin()) / double(p.size());
    state.counters["steps"] = static_cast<double>(p.size());
    const uint64_t wallUs = std::accumulate(p.begin(), p.end(), uint64_t(0));
    state.counters["thread_cpu_pct"] = 100.0 * double(g_cpuEndNs - g_cpuStartNs) / (double(wallUs) * 1000.0);
    state.counters["xruns"] = static_cast<double>(g_xruns.load());
    state.counters["played_s"] = static_cast<double>(g_frames.load()) / 48000.0;
}
// Ten seconds; ten minutes as well with RVN_BENCH_LONG.
BENCHMARK(BM_AudioCtrlFiveSpeakers)->Arg(10)->Apply(RvnBenchLongArg<600>)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

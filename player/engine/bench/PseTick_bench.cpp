// The engine's tick against its 20 ms period: seven registered modules and
// 10^5 buffered records, released while loading (all at once), while
// playing (a minute of recording, tick by tick) and while skipping. Each
// reports its longest tick in microseconds ("max_tick_us").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "player/engine/rvn_pse_app.h"
#include "player/engine/rvn_pse_ctrl.h"
#include "player/engine/tests/PseFakeParser.h"

namespace {

// Spread over the 60000 ms recording, this gives 5 records every 3 ms, or about 33 for each 20 ms
// tick.
constexpr uint32_t kBlocks = 100000;
constexpr uint32_t kRecordStart = 100000;
constexpr uint32_t kLength = 60000;
// The 7 sinks, the 7 entries in Register and the i % 7 in Fill all rely on this array's length, so
// change them together.
const uint32_t kSessions[] = {1, 4, 6, 20, 21, 51, 101};

// Simulated milliseconds, moved on only by TickUs. It is not set back between engines, so a new
// engine starts where the last one's clock stopped.
uint32_t g_now = 1000000;
uint32_t BenchClock()
{
    return g_now;
}

// Set by the factory below while an Engine is being constructed, so it refers to the newest
// engine's parser. Set its flags only after construction.
PseFakeParser* g_parser = nullptr;
IPSEDataParser* MakeBenchParser(CRVNPSEApp*)
{
    g_parser = new PseFakeParser;
    return g_parser;
}

struct CountingSink : IRVNCCPSESink {
    uint64_t pdus = 0;
    uint32_t NotifyRequestData(uint32_t, uint32_t, uint32_t, uint32_t, RVNBOOL) override { return 0; }
    uint32_t OnDataIndication(uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t*) override
    {
        ++pdus;
        return 0;
    }
    void SetCurPlayTime(uint32_t) override {}
};

// One engine with its sinks, driven by hand: the clock is replaced and the timer stopped, so a
// benchmark decides when each tick runs.
struct Engine {
    CRVNPSECtrl ctrl;
    CountingSink sinks[7];
    CRVNPSEApp* app = nullptr;
    Engine()
    {
        ctrl.Initialize(0, &MakeBenchParser);
        app = ctrl.GetApp();
        app->SetClock(&BenchClock);
        tagRVNPSESessionInfo info{};
        char addr[] = "bench";
        info.pszAddr = addr;
        app->JoinRVNProvider(info, 1);
        app->StopTimer();
        app->SetRecordStartTime(kRecordStart);
        app->SetRecordEndTime(kRecordStart + kLength);
        app->CheckOptionAndPauseInfo();
    }
    void Register()
    {
        tagCCPSESinks records[7];
        for (int i = 0; i < 7; ++i)
            records[i] = {kSessions[i], &sinks[i]};
        ctrl.SetCCPSESink(7, records);
    }
    // 10^5 records of 200 bytes, spread evenly over the recording.
    void Fill()
    {
        uint8_t payload[200] = {};
        // The product needs 64 bits: 99999 * 60000 is about 6.0e9, past the 32-bit range. Record
        // 50000 is stamped 130000 and the last one 159999, just inside the end time.
        for (uint32_t i = 0; i < kBlocks; ++i)
            app->GetPSEBufferMgr()->PutDataIntoBuffer(new CPSEDataBlock(
                kSessions[i % 7], kRecordStart + uint32_t(uint64_t(i) * kLength / kBlocks), RVN_PSE_SEND_CC_RAW_DATA,
                0, sizeof payload, payload));
    }
    // Moves the clock one period, then times OnIdle alone in real microseconds.
    double TickUs()
    {
        g_now += RVN_PSE_TICK_MS;
        auto t0 = std::chrono::steady_clock::now();
        app->OnIdle();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    }
};

void BM_LoadedTickReleasesEverything(benchmark::State& state)
{
    double maxUs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Engine> e(new Engine);
        // Filled before the sinks are registered and the parser reports ready, so the single timed
        // tick meets the whole backlog.
        e->Fill();
        e->Register();
        g_parser->allInit = 1;
        state.ResumeTiming();
        maxUs = std::max(maxUs, e->TickUs());
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.counters["max_tick_us"] = maxUs;
}
BENCHMARK(BM_LoadedTickReleasesEverything)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlayingMinute(benchmark::State& state)
{
    double maxUs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Engine> e(new Engine);
        e->Register();
        g_parser->allInit = 1;
        e->TickUs();  // loaded: nothing buffered yet
        e->Fill();
        e->ctrl.HandlePlayCmd(RVN_PFW_PSE_CMD_PLAY, kRecordStart);
        state.ResumeTiming();
        // At 20 ms a tick this is 3000 ticks, enough to carry the clock across the whole
        // recording.
        for (uint32_t t = 0; t < kLength / RVN_PSE_TICK_MS; ++t)
            maxUs = std::max(maxUs, e->TickUs());
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.counters["max_tick_us"] = maxUs;
}
BENCHMARK(BM_PlayingMinute)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SkipToTheMiddle(benchmark::State& state)
{
    double maxUs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Engine> e(new Engine);
        e->Register();
        g_parser->allInit = 1;
        e->TickUs();
        e->ctrl.HandlePlayCmd(RVN_PFW_PSE_CMD_PLAY, kRecordStart);
        e->TickUs();
        e->ctrl.HandlePlayCmd(RVN_PFW_PSE_CMD_SKIP, kRecordStart + kLength / 2);
        // Filled after the skip to 130000, so the ticks below start with 50000 records stamped
        // before the target and 50000 at or after it.
        e->Fill();
        state.ResumeTiming();
        // 50 ticks cover one second of simulated time; the skip command itself ran while timing
        // was paused.
        for (int t = 0; t < 50; ++t)
            maxUs = std::max(maxUs, e->TickUs());
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.counters["max_tick_us"] = maxUs;
}
BENCHMARK(BM_SkipToTheMiddle)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

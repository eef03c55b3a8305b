// Per-packet cost of the receive-path estimators (jitter, loss) and of the
// rate meter, with the heap allocations each packet makes (expected 0). The
// estimators run on the toolkit's test clock at one packet per millisecond,
// so their periods (6 s, 10 s, 120 s) pass as in a real stream; the cost of
// reading the real low tick, which each packet pays once, is measured apart.
// Built beside the tests; run by hand, preferably from a release tree.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "session/qos/NetworkEstimators.h"
#include "session/qos/RateMeter.h"
#include "toolkit/CmTestClock.h"

#include "testing/CmAllocationCounter.h"

namespace {

const int64_t kStartUs = 1000000000;

void ReportAllocations(benchmark::State& state, uint64_t nBefore)
{
    state.counters["allocs_per_packet"] = benchmark::Counter(
        static_cast<double>(CmAllocationCount() - nBefore) / static_cast<double>(state.iterations()));
}

void BM_JitterNotify(benchmark::State& state)
{
    CCmTestClock::Scope clock(kStartUs);
    CNetworkMonitorTypes::CJitter jitter;
    DWORD dwRemote = 1000;
    DWORD dwLocal = 5000;
    auto packet = [&]() {
        CCmTestClock::AdvanceMs(1);
        dwRemote += 1;
        dwLocal += 1;
        // Delay that swings between 0 and 30 ms.
        jitter.Notify(dwRemote, dwLocal + (dwRemote * 7) % 31, FALSE);
    };
    // Past the history's first periods, so that it is full and recycles.
    for (int i = 0; i < 60000; ++i)
        packet();
    const uint64_t nBefore = CmAllocationCount();
    for (auto _ : state) {
        packet();
        benchmark::DoNotOptimize(jitter.GetJitter());
    }
    ReportAllocations(state, nBefore);
}
BENCHMARK(BM_JitterNotify);

void BM_LossNotify(benchmark::State& state)
{
    CCmTestClock::Scope clock(kStartUs);
    CNetworkMonitorTypes::CLossRate loss;
    WORD wSeq = 1;
    int64_t n = 0;
    // One packet in fifty lost; sequence 0 (a new round) is skipped.
    auto packet = [&]() {
        CCmTestClock::AdvanceMs(1);
        wSeq = static_cast<WORD>(wSeq + 1 + (++n % 50 == 0));
        if (wSeq == 0)
            wSeq = 1;
        return loss.Notify(wSeq, FALSE);
    };
    for (int i = 0; i < 60000; ++i)
        packet();
    const uint64_t nBefore = CmAllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(packet());
    state.counters["loss"] = loss.GetLossRate();
    ReportAllocations(state, nBefore);
}
BENCHMARK(BM_LossNotify);

void BM_RateMeter(benchmark::State& state)
{
    CCmTestClock::Scope clock(kStartUs);
    CRateMeter<CDelayMeter> meter(0, 0.0f, 0.5f);
    const uint64_t nBefore = CmAllocationCount();
    for (auto _ : state) {
        // One packet of 1200 bytes every millisecond.
        CCmTestClock::AdvanceMs(1);
        benchmark::DoNotOptimize(meter.measure(1200, QoSNowMs()));
    }
    state.counters["rate"] = meter.GetRate();
    ReportAllocations(state, nBefore);
}
BENCHMARK(BM_RateMeter);

// What one reading of the real low tick costs (times() is a system call).
void BM_LowTickNow(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(low_tick_policy::now());
}
BENCHMARK(BM_LowTickNow);

}  // namespace

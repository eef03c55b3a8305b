// Per-packet cost of the receive-path estimators (jitter, loss) and of the
// rate meter, with the heap allocations each packet makes (expected 0).
// Built beside the tests; run by hand, preferably from a release tree.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "session/qos/NetworkEstimators.h"
#include "session/qos/RateMeter.h"

uint64_t CmAllocationCount();

namespace {

void ReportAllocations(benchmark::State& state, uint64_t nBefore)
{
    state.counters["allocs_per_packet"] = benchmark::Counter(
        static_cast<double>(CmAllocationCount() - nBefore) / static_cast<double>(state.iterations()));
}

void BM_JitterNotify(benchmark::State& state)
{
    CNetworkMonitorTypes::CJitter jitter;
    DWORD dwRemote = 1000;
    DWORD dwLocal = 5000;
    // Warm up past the history's first periods.
    for (int i = 0; i < 1000; ++i)
        jitter.Notify(dwRemote += 20, dwLocal += 20 + (i % 7), FALSE);
    const uint64_t nBefore = CmAllocationCount();
    for (auto _ : state) {
        dwRemote += 20;
        dwLocal += 20 + (dwRemote % 7);
        jitter.Notify(dwRemote, dwLocal, FALSE);
        benchmark::DoNotOptimize(jitter.GetJitter());
    }
    ReportAllocations(state, nBefore);
}
BENCHMARK(BM_JitterNotify);

void BM_LossNotify(benchmark::State& state)
{
    CNetworkMonitorTypes::CLossRate loss;
    WORD wSeq = 1;
    for (int i = 0; i < 10000; ++i) {
        wSeq = static_cast<WORD>(wSeq + 1 + (i % 50 == 0));
        loss.Notify(wSeq ? wSeq : ++wSeq, FALSE);
    }
    const uint64_t nBefore = CmAllocationCount();
    int64_t n = 0;
    for (auto _ : state) {
        wSeq = static_cast<WORD>(wSeq + 1 + (++n % 50 == 0));
        if (wSeq == 0)
            wSeq = 1;
        benchmark::DoNotOptimize(loss.Notify(wSeq, FALSE));
    }
    ReportAllocations(state, nBefore);
}
BENCHMARK(BM_LossNotify);

void BM_RateMeter(benchmark::State& state)
{
    CRateMeter<CDelayMeter> meter(0, 0.0f, 0.5f);
    DWORD dwNow = QoSNowMs();
    int64_t n = 0;
    const uint64_t nBefore = CmAllocationCount();
    for (auto _ : state) {
        // One packet of 1200 bytes every 100 microseconds.
        if (++n % 10 == 0)
            ++dwNow;
        benchmark::DoNotOptimize(meter.measure(1200, dwNow));
    }
    state.counters["rate"] = meter.GetRate();
    ReportAllocations(state, nBefore);
}
BENCHMARK(BM_RateMeter);

}  // namespace

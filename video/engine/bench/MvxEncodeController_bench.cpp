// Cost of one packet decision reported to the encode controller: the
// per-packet counting, and the same with the level logic its half-second
// reports run.
#include <benchmark/benchmark.h>

#include "video/engine/MvxEncodeControllerImp.h"
#include "video/engine/tests/MvxEncodeControllerTestPeer.h"
#include "video/platform/MvxTrace.h"

namespace {

uint32_t g_nNowMs = 0;
uint32_t BenchClock()
{
    return g_nNowMs;
}

// Traces are formatted but go nowhere, as with a host that discards them.
class CDiscardingTraceSink : public IMvxTraceSink
{
public:
    int32_t Trace(uint32_t, const char*, int32_t) override { return 0; }
};

// One packet per millisecond: a report (and a level decision) every 500.
void BM_UpdateStat(benchmark::State& state)
{
    CDiscardingTraceSink sink;
    CMvxTrace::instance()->SetTraceSink(&sink);
    auto* c = static_cast<CMvxEncodeController*>(CreateEncodeController(EncodeController_Adaptor_Based));
    CMvxEncodeControllerTestPeer::SetClock(*c, BenchClock);
    uint32_t t = 1;
    for (auto _ : state) {
        g_nNowMs = t;
        const MvxFilterType type = (t % 7) ? MVX_PACKET_PASS : MVX_PACKET_DROP;
        benchmark::DoNotOptimize(c->UpdateStat(t, type, 1200, static_cast<unsigned char>(1 + t % 3), false));
        ++t;
    }
    state.SetItemsProcessed(state.iterations());
    c->Release();
    CMvxTrace::instance()->SetTraceSink(nullptr);
}
BENCHMARK(BM_UpdateStat)->Iterations(1000000);

// The counting path alone: packets within one report period.
void BM_UpdateStatCounting(benchmark::State& state)
{
    auto* c = static_cast<CMvxEncodeController*>(CreateEncodeController(EncodeController_Adaptor_Based));
    c->UpdateStat(1000, MVX_PACKET_PASS, 1200, 1, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(c->UpdateStat(1100, MVX_PACKET_PASS, 1200, 1, false));
    state.SetItemsProcessed(state.iterations());
    c->Release();
}
BENCHMARK(BM_UpdateStatCounting);

} // namespace

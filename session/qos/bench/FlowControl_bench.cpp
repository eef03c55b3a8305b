// Per-block cost of the flow control's ForwardData with the heap allocations
// each block makes (expected 0): once with the reference filter, which drops
// what the bucket cannot take, and once with a bare pass-through filter. A
// real evaluator stands behind the flow control and takes the rate reports.
// Built beside the tests; run by hand, preferably from a release tree.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "session/qos/BandwidthEvaluator.h"
#include "session/qos/FlowControl.h"
#include "session/qos/ReferenceFilter.h"
#include "toolkit/CmMessageBlock.h"

#include "testing/CmAllocationCounter.h"

namespace {

class CPassThroughFilter : public IFilter
{
public:
    int Filter(CCmMessageBlock&, DWORD, BOOL& bDrop, DWORD) override
    {
        bDrop = FALSE;
        return 0;
    }
    void OnAdjustment(WORD, DWORD, DWORD, float, DWORD, DWORD) override {}
    DWORD QueryRequire(BYTE, void*) override { return 0; }
    BOOL GetDropFlag(BOOL) override { return FALSE; }
};

class CCountingForward : public IDataForward
{
public:
    CmResult ForwardData(CCmMessageBlock&, DWORD) override
    {
        ++m_nBlocks;
        return CM_OK;
    }
    CmResult SetOption(DWORD, void*) override { return CM_OK; }
    CmResult GetOption(DWORD, void*) override { return CM_ERROR_FAILURE; }

    int64_t m_nBlocks = 0;
};

// 1000-byte blocks one millisecond apart against 100000 bytes per second.
void RunFlowControl(benchmark::State& state, IFilter& filter)
{
    CCmComAutoPtr<CFlowControl> flow(new CFlowControl(100000));
    CCmComAutoPtr<CBandwidthEvaluator> eva(new CBandwidthEvaluator(flow.Get(), 100000));
    CCountingForward forward;
    flow->RegisterFilter(&filter, 1, &forward);
    CCmMessageBlock block(1000, nullptr, 0, 1000);
    DWORD dwNow = 1000;
    int64_t nDropped = 0;
    const uint64_t nBefore = CmAllocationCount();
    for (auto _ : state) {
        if (flow->ForwardData(0, block, ++dwNow, &forward, &filter) == CM_ERROR_QOS_FILTER_DROPPED)
            ++nDropped;
    }
    const double dBlocks = static_cast<double>(state.iterations());
    state.counters["allocs_per_block"] = benchmark::Counter(static_cast<double>(CmAllocationCount() - nBefore) / dBlocks);
    state.counters["dropped_share"] = benchmark::Counter(static_cast<double>(nDropped) / dBlocks);
    flow->UnregisterFilter(&filter);
}

void BM_FlowControlReferenceFilter(benchmark::State& state)
{
    CQoSReferenceFilter filter(10000, 200000, 32);
    RunFlowControl(state, filter);
}
BENCHMARK(BM_FlowControlReferenceFilter);

void BM_FlowControlPassThroughFilter(benchmark::State& state)
{
    CPassThroughFilter filter;
    RunFlowControl(state, filter);
}
BENCHMARK(BM_FlowControlPassThroughFilter);

}  // namespace

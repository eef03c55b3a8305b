// Cost of one video play decision through the A/V sync controller with 32
// listened nodes (as in a meeting of 32 participants at 30 fps, 960
// decisions a second), alone and with 4 threads contending for the
// controller's lock, and the heap allocations per decision (expected 0).
// Built beside the tests; run by hand, preferably from a release tree.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>

#include "session/qos/AVSyncController.h"

#include "testing/CmAllocationCounter.h"

namespace {

const DWORD kNodes = 32;

CMmAVSyncController* PreparedController()
{
    static CMmAVSyncController* const s_p = [] {
        CMmAVSyncController* p = CMmAVSyncController::Instance();
        for (DWORD n = 1; n <= kNodes; ++n) {
            p->RegisterListen(n, n * 10, AV_SYNC_MEDIA_TYPE_AUDIO);
            p->RegisterListen(n, n * 10 + 1, AV_SYNC_MEDIA_TYPE_VIDEO);
            p->SetPlayTimeStamp(AV_SYNC_MEDIA_TYPE_AUDIO, AV_SYNC_ID_TYPE_NODE_ID, n, 1000);
        }
        return p;
    }();
    return s_p;
}

void BM_DecidePlay(benchmark::State& state)
{
    CMmAVSyncController* p = PreparedController();
    const uint64_t nBefore = CmAllocationCount();
    DWORD i = static_cast<DWORD>(state.thread_index()) * 7;
    for (auto _ : state) {
        const DWORD node = 1 + (i % kNodes);
        // Every node's audio clock moves each frame time; the frame asked
        // about sits near it.
        if ((i & 31) == 0)
            p->SetPlayTimeStamp(AV_SYNC_MEDIA_TYPE_AUDIO, AV_SYNC_ID_TYPE_NODE_ID, node, 1000 + i / 32 * 33);
        benchmark::DoNotOptimize(
            p->DecidePlay(AV_SYNC_MEDIA_TYPE_VIDEO, AV_SYNC_ID_TYPE_SOURCE_ID, node * 10 + 1, 1000 + i / 32 * 33));
        ++i;
    }
    if (state.thread_index() == 0)
        state.counters["allocs_per_frame"] = benchmark::Counter(
            static_cast<double>(CmAllocationCount() - nBefore) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DecidePlay)->Threads(1)->Threads(4)->UseRealTime();

} // namespace


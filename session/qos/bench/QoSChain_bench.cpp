// Per-block cost of the whole send chain through the manager (wrapper, data
// forwarder, flow control with the reference filter, network monitor,
// transport) and of a generator's OnReceive, with the heap allocations each
// block makes: on the send side only the copy a UDP monitor keeps of a
// retransmittable block, nothing on the receive side.
// Built beside the tests; run by hand, preferably from a release tree.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "session/qos/QoSControlManager.h"
#include "session/qos/bench/QoSBenchPdu.h"
#include "session/qos/ReferenceFilter.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTestClock.h"

#include "testing/CmAllocationCounter.h"

namespace {

class CNullTransport : public ICmTransport
{
public:
    DWORD AddReference() override { return 1; }
    DWORD ReleaseReference() override { return 1; }
    CmResult OpenWithSink(ICmTransportSink*) override { return CM_OK; }
    ICmTransportSink* GetSink() override { return nullptr; }
    CmResult SendData(CCmMessageBlock&, CCmTransportParameter*) override { return CM_OK; }
    CmResult SetOption(DWORD, void*) override { return CM_ERROR_NOT_IMPLEMENTED; }
    CmResult GetOption(DWORD aCommand, void* aArg) override
    {
        if (aCommand == CM_OPT_TRANSPORT_TRAN_TYPE) {
            *static_cast<DWORD*>(aArg) = 2;
            return CM_OK;
        }
        if (aCommand == CM_OPT_TRANSPORT_PEER_ADDR) {
            *static_cast<CCmInetAddr*>(aArg) = CCmInetAddr("192.0.2.3:5004");
            return CM_OK;
        }
        return CM_ERROR_NOT_IMPLEMENTED;
    }
    CmResult Disconnect(CmResult) override { return CM_OK; }
};

class CNullFeedbackSink : public IQoSFeedbackSink
{
public:
    CmResult OnFeedback(CCmMessageBlock&, DWORD) override { return CM_OK; }
};

CCmMessageBlock* MakeBlock(BYTE byFlag) { return MakeStreamingBlock(1000, byFlag); }

void BM_SendChain(benchmark::State& state)
{
    const BYTE byFlag = static_cast<BYTE>(state.range(0));
    CQoSControlMananger* pMgr = CQoSControlMananger::Instance();
    CNullTransport transport;
    CNullFeedbackSink sink;
    CQoSReferenceFilter filter(10000, 100000000, 0);
    S_HANDLE h = nullptr;
    pMgr->RegisterService(h, 1, 100000000, &filter, &transport, FALSE, &sink);
    pMgr->SetOption(h, QoS_UPDATE_TICK_OPT, reinterpret_cast<void*>(BenchUpdateTick));
    pMgr->SetOption(h, QoS_UPDATE_SEQ_OPT, reinterpret_cast<void*>(BenchUpdateSeq));
    pMgr->SetOption(h, QoS_PEEK_FLAG_OPT, reinterpret_cast<void*>(BenchPeekFlag));
    pMgr->SetOption(h, QoS_UPDATE_FLAG_OPT, reinterpret_cast<void*>(BenchUpdateFlag));
    CCmMessageBlock* pBlock = MakeBlock(byFlag);
    DWORD dwNow = QoSNowMs();
    // Past the cache's first round, so that kept copies replace older ones.
    for (int i = 0; i < 400; ++i)
        pMgr->ForwardData(h, *pBlock, ++dwNow);
    const uint64_t nBefore = CmAllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(pMgr->ForwardData(h, *pBlock, ++dwNow));
    state.counters["allocs_per_block"] = benchmark::Counter(
        static_cast<double>(CmAllocationCount() - nBefore) / static_cast<double>(state.iterations()));
    delete pBlock;
    pMgr->UnregisterService(h);
    pMgr->Destroy();
}
// 0: plain data; 8: retransmittable, kept for resending.
BENCHMARK(BM_SendChain)->Arg(0)->Arg(QOS_FLAG_RETRANSMITTABLE);

// One block per millisecond of the test clock, so that the estimators' 10 s
// and 120 s periods pass as on a real stream.
void BM_OnReceive(benchmark::State& state)
{
    CCmTestClock::Scope clock(2000000000);
    CQoSControlMananger* pMgr = CQoSControlMananger::Instance();
    CNullFeedbackSink sink;
    INetworkFeedbackGenerator* pGen = pMgr->CreateGenerator(BenchPeekTick, BenchPeekSeq, BenchPeekFlag,
                                                            BenchUpdateFlag, TRUE, &sink);
    CCmMessageBlock* pBlock = MakeBlock(0);
    WORD wSeq = 0;
    DWORD dwNow = QoSNowMs();
    auto receive = [&]() {
        CCmTestClock::AdvanceMs(1);
        BenchUpdateSeq(*pBlock, ++wSeq);
        BenchUpdateTick(*pBlock, dwNow);
        return pGen->OnReceive(*pBlock, ++dwNow);
    };
    for (int i = 0; i < 140000; ++i)
        receive();
    const uint64_t nBefore = CmAllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(receive());
    state.counters["allocs_per_block"] = benchmark::Counter(
        static_cast<double>(CmAllocationCount() - nBefore) / static_cast<double>(state.iterations()));
    delete pBlock;
    pMgr->DestroyGenerator(pGen);
    pMgr->Destroy();
}
BENCHMARK(BM_OnReceive);

}  // namespace

// Two threads register, forward, report and unregister services of one
// group through the manager, and drive a generator each, at once: the
// manager's one lock keeps the shared chain consistent (run it under
// ThreadSanitizer for the data-race check).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "session/qos/QoSControlManager.h"
#include "session/qos/ReferenceFilter.h"
#include "session/qos/tests/QoSTestKit.h"
#include "toolkit/CmMessageBlock.h"

namespace {

// A transport the two threads share: its records are guarded here.
class CSharedTransport : public CFakeTransport
{
public:
    CSharedTransport() : CFakeTransport(2, "10.0.0.11:5004") {}
    // The base class appends to a plain vector, which two threads must not do at once, so this
    // override only counts. Relaxed order is enough because the total is read after the join.
    CmResult SendData(CCmMessageBlock&, CCmTransportParameter*) override
    {
        m_nSent.fetch_add(1, std::memory_order_relaxed);
        return CM_OK;
    }
    // The base count is a plain DWORD. The atomic pre-increment and pre-decrement still return the
    // resulting count, as the interface's callers get from the base class.
    DWORD AddReference() override { return static_cast<DWORD>(++m_nRefs); }
    DWORD ReleaseReference() override { return static_cast<DWORD>(--m_nRefs); }

    std::atomic<int> m_nSent{0};
    std::atomic<int> m_nRefs{0};
};

// Runs on both threads. The feedback sink, filter and generator belong to one call; the manager,
// the transport and the error counter are shared. Failures are counted here and judged once, after
// the join.
void DriveServices(CQoSControlMananger* pMgr, CSharedTransport* pTransport, int nRounds, std::atomic<int>* pErrors)
{
    CRecordingFeedbackSink feedback;
    CQoSReferenceFilter filter(10000, 200000, 0);
    INetworkFeedbackGenerator* pGen =
        pMgr->CreateGenerator(TestPeekTick, TestPeekSeq, TestPeekFlag, TestUpdateFlag, TRUE, &feedback);
    for (int r = 0; r < nRounds; ++r) {
        S_HANDLE h = nullptr;
        // A failed registration leaves no service to drive, so the rest of the round, including
        // the unregistering, is skipped.
        if (pMgr->RegisterService(h, 3, 80000, &filter, pTransport, FALSE, &feedback) != CM_OK) {
            ++*pErrors;
            continue;
        }
        pMgr->SetOption(h, QoS_UPDATE_TICK_OPT, reinterpret_cast<void*>(TestUpdateTick));
        pMgr->SetOption(h, QoS_UPDATE_SEQ_OPT, reinterpret_cast<void*>(TestUpdateSeq));
        pMgr->SetOption(h, QoS_PEEK_FLAG_OPT, reinterpret_cast<void*>(TestPeekFlag));
        pMgr->SetOption(h, QoS_UPDATE_FLAG_OPT, reinterpret_cast<void*>(TestUpdateFlag));
        for (int i = 0; i < 20; ++i) {
            CTestDataPdu pdu(static_cast<WORD>(i), 0, QOS_FLAG_RETRANSMITTABLE, 200);
            pMgr->ForwardData(h, pdu.m_Block, QoSNowMs());
            // The received sequence numbers run on across rounds: round 0 uses 1 to 20 and round 1
            // starts at 21. The generator thus sees no gap, and the last number, 2000, fits a
            // WORD.
            CTestDataPdu in(static_cast<WORD>(r * 20 + i + 1), QoSNowMs(), 0, 200);
            pGen->OnReceive(in.m_Block, QoSNowMs());
        }
        // The report needs a live handle, so it is made before the service is unregistered.
        pMgr->NetworkReport(h, pGen->GetJitter(), pGen->GetLossRate(), pGen->GetReceiveRate(), pGen->GetLatestTick(),
                            pGen->GetHoldTick());
        if (pMgr->UnregisterService(h) != CM_OK)
            ++*pErrors;
    }
    // The generator was given a pointer to the local feedback sink, so it is destroyed before that
    // sink goes out of scope.
    pMgr->DestroyGenerator(pGen);
}

TEST(QoSThreadsTest, TwoSessionsShareTheManager)
{
    CQoSControlMananger* pMgr = CQoSControlMananger::Instance();
    CSharedTransport transport;
    std::atomic<int> nErrors{0};
    std::thread other(DriveServices, pMgr, &transport, 100, &nErrors);
    DriveServices(pMgr, &transport, 100, &nErrors);
    // The transport and the error counter live on this stack and the other thread holds pointers
    // to them, so it must finish before they are read or destroyed.
    other.join();
    EXPECT_EQ(nErrors.load(), 0);
    EXPECT_GT(transport.m_nSent.load(), 0);
    // Registrations and unregistrations are paired in each round, so nothing may remain: a
    // leftover monitor, group or transport reference would outlast the objects of this test.
    EXPECT_EQ(pMgr->GetMonitorCount(), 0u);
    EXPECT_EQ(pMgr->GetGroupCount(), 0u);
    EXPECT_EQ(transport.m_nRefs.load(), 0);
    pMgr->Destroy();
}

}  // namespace

// The QoS chain in a closed loop on the test clock: a source offers twice
// the link's capacity through the manager, the reference filter sheds what
// the flow control's bucket cannot take, the network monitor sends over a
// link model (rate cap, drop-tail queue, base delay, random loss) to a real
// feedback generator, whose reports come back over the same delay.
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "session/qos/QoSControlManager.h"
#include "session/qos/ReferenceFilter.h"
#include "session/qos/tests/QoSTestKit.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTestClock.h"

namespace {

// A one-way link: serialisation at dwCapacity bytes per second behind a
// drop-tail queue of 200 ms, then half the round trip, with random loss.
class CLinkModel : public CFakeTransport
{
public:
    struct Packet
    {
        DWORD m_dwArrive;
        std::string m_bytes;
    };

    CLinkModel() : CFakeTransport(2, "10.0.0.9:5004"), m_Random(7) {}

    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter*) override
    {
        const DWORD dwNow = QoSNowMs();
        const DWORD dwLen = aData.GetChainedLength();
        if (QoSTimeBefore(m_dwBusyUntil, dwNow))
            m_dwBusyUntil = dwNow;
        const DWORD dwQueueMs = m_dwBusyUntil - dwNow;
        if (dwQueueMs > 200)
            return CM_OK;  // drop-tail: the sender does not know
        m_dwBusyUntil += std::max<DWORD>(1, static_cast<DWORD>(uint64_t(dwLen) * 1000 / m_dwCapacity));
        if (std::uniform_real_distribution<double>(0, 1)(m_Random) < m_dLoss)
            return CM_OK;
        m_InFlight.push_back(Packet{m_dwBusyUntil + m_dwRttMs / 2, QoSBlockBytes(aData)});
        return CM_OK;
    }

    DWORD m_dwCapacity = 100000;
    DWORD m_dwRttMs = 80;
    double m_dLoss = 0.0;
    DWORD m_dwBusyUntil = 0;
    std::deque<Packet> m_InFlight;
    std::mt19937 m_Random;
};

// The reference filter, with every state the flow control tells it kept.
class CStateRecordingFilter : public CQoSReferenceFilter
{
public:
    CStateRecordingFilter() : CQoSReferenceFilter(10000, 1000000, 32) {}

    void OnAdjustment(WORD aState, DWORD nBandwidth, DWORD nJitter, float fLossRate, DWORD nRTT,
                      DWORD nTotalBandwidth) override
    {
        m_States.push_back(aState);
        CQoSReferenceFilter::OnAdjustment(aState, nBandwidth, nJitter, fLossRate, nRTT, nTotalBandwidth);
    }

    bool Saw(WORD wBits) const
    {
        for (WORD w : m_States) {
            if (w & wBits)
                return true;
        }
        return false;
    }

    std::vector<WORD> m_States;
};

class QoSClosedLoopTest : public ::testing::Test
{
protected:
    struct Report
    {
        DWORD m_dwArrive;
        DWORD m_dwJitter;
        float m_fLoss;
        DWORD m_dwRate;
        DWORD m_dwLatest;
        DWORD m_dwHold;
    };

    void SetUp() override
    {
        ASSERT_EQ(m_pMgr->RegisterService(m_hService, 5, 40000, &m_Filter, &m_Link, FALSE, &m_Feedback), CM_OK);
        m_pMgr->SetOption(m_hService, QoS_UPDATE_TICK_OPT, reinterpret_cast<void*>(TestUpdateTick));
        m_pMgr->SetOption(m_hService, QoS_UPDATE_SEQ_OPT, reinterpret_cast<void*>(TestUpdateSeq));
        m_pMgr->SetOption(m_hService, QoS_PEEK_FLAG_OPT, reinterpret_cast<void*>(TestPeekFlag));
        m_pMgr->SetOption(m_hService, QoS_UPDATE_FLAG_OPT, reinterpret_cast<void*>(TestUpdateFlag));
        m_pGen = m_pMgr->CreateGenerator(TestPeekTick, TestPeekSeq, TestPeekFlag, TestUpdateFlag, TRUE, &m_Feedback);
    }

    void TearDown() override
    {
        m_pMgr->DestroyGenerator(m_pGen);
        m_pMgr->UnregisterService(m_hService);
        m_pMgr->Destroy();
    }

    // Runs dwMs of 1 ms steps with the source offering twice the capacity;
    // returns the bytes delivered to the receiver.
    DWORD Run(DWORD dwMs)
    {
        DWORD dwDelivered = 0;
        for (DWORD t = 0; t < dwMs; ++t) {
            CCmTestClock::AdvanceMs(1);
            const DWORD dwNow = QoSNowMs();
            m_dwOwed += 2 * m_Link.m_dwCapacity / 1000;
            while (m_dwOwed >= 1000) {
                m_dwOwed -= 1000;
                CTestDataPdu pdu(0, 0, 0, 1000 - kTestDataPduHeader);
                m_pMgr->ForwardData(m_hService, pdu.m_Block, dwNow);
            }
            while (!m_Link.m_InFlight.empty() && !QoSTimeBefore(dwNow, m_Link.m_InFlight.front().m_dwArrive)) {
                const std::string& bytes = m_Link.m_InFlight.front().m_bytes;
                CCmMessageBlock block(static_cast<DWORD>(bytes.size()), bytes.data(), CCmMessageBlock::DONT_DELETE,
                                      static_cast<DWORD>(bytes.size()));
                dwDelivered += static_cast<DWORD>(bytes.size());
                if (m_pGen->OnReceive(block, dwNow) == INetworkFeedbackGenerator::MONITOR_FEEDBACK) {
                    Report r;
                    r.m_dwJitter = m_pGen->GetJitter();
                    r.m_fLoss = static_cast<float>(static_cast<WORD>(m_pGen->GetLossRate() * 1000)) / 1000;
                    r.m_dwRate = m_pGen->GetReceiveRate();
                    r.m_dwHold = m_pGen->GetHoldTick();
                    r.m_dwLatest = m_pGen->GetLatestTick();
                    r.m_dwArrive = dwNow + m_Link.m_dwRttMs / 2;
                    m_Reports.push_back(r);
                }
                m_Link.m_InFlight.pop_front();
            }
            while (!m_Reports.empty() && !QoSTimeBefore(dwNow, m_Reports.front().m_dwArrive)) {
                const Report& r = m_Reports.front();
                m_pMgr->NetworkReport(m_hService, r.m_dwJitter, r.m_fLoss, r.m_dwRate, r.m_dwLatest, r.m_dwHold);
                m_Reports.pop_front();
            }
        }
        return dwDelivered;
    }

    DWORD Bandwidth()
    {
        DWORD dw = 0;
        m_pMgr->GetOption(m_hService, QoS_BW_OPT, &dw);
        return dw;
    }

    CCmTestClock::Scope m_Clock{8000000000};
    CLinkModel m_Link;
    CRecordingFeedbackSink m_Feedback;
    CStateRecordingFilter m_Filter;
    CQoSControlMananger* m_pMgr = CQoSControlMananger::Instance();
    S_HANDLE m_hService = nullptr;
    INetworkFeedbackGenerator* m_pGen = nullptr;
    std::deque<Report> m_Reports;
    DWORD m_dwOwed = 0;
};

TEST_F(QoSClosedLoopTest, SettlesNearTheCapacityAndFollowsItsChanges)
{
    const DWORD C = m_Link.m_dwCapacity;
    Run(50000);
    const DWORD dwDelivered = Run(10000);
    EXPECT_GE(dwDelivered / 10, C * 8 / 10);
    EXPECT_GE(Bandwidth(), C * 7 / 10);
    EXPECT_LE(Bandwidth(), C * 13 / 10);

    m_Link.m_dwCapacity = C / 2;
    Run(5000);
    EXPECT_LE(Bandwidth(), C * 6 / 10);

    m_Link.m_dwCapacity = C;
    Run(60000);
    EXPECT_GE(Bandwidth(), C * 9 / 10);
}

TEST_F(QoSClosedLoopTest, LossAloneMovesTheBandwidthOnlyWhenItIsHigh)
{
    const DWORD C = m_Link.m_dwCapacity;
    Run(30000);
    const DWORD dwSettled = Bandwidth();

    // 2 % random loss: no decrease.
    m_Link.m_dLoss = 0.02;
    m_Filter.m_States.clear();
    Run(30000);
    EXPECT_FALSE(m_Filter.Saw(ADJUST_DOWN | ADJUST_DROP));
    EXPECT_GE(Bandwidth(), dwSettled * 95 / 100);

    // 25 %: a decrease episode that does not help is rolled back once its
    // confirmation window (up to 120 s at low bandwidths) is over.
    m_Link.m_dLoss = 0.25;
    m_Filter.m_States.clear();
    Run(130000);
    EXPECT_TRUE(m_Filter.Saw(ADJUST_DOWN));
    EXPECT_TRUE(m_Filter.Saw(ADJUST_RESTORE));
    EXPECT_GE(Bandwidth(), C / 2);
}

TEST_F(QoSClosedLoopTest, ALongDelayCutsToTheMinimum)
{
    Run(30000);
    m_Link.m_dwRttMs = 900;
    // The first report that carries the new delay reaches the sender after
    // one round trip; from there the cut comes within a second.
    Run(900);
    EXPECT_GT(Bandwidth(), 11264u);
    Run(1000);
    EXPECT_EQ(Bandwidth(), 11264u);
}

}  // namespace

// Network monitor: the receive path and report schedule, the intake of
// receiver reports, the send path, the lost-packet protocol between a
// generator and a monitor, the options and the trace report.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/pdu/MmSessionPduTypes.h"
#include "session/qos/NetworkMonitor.h"
#include "session/qos/QoSPdu.h"
#include "session/qos/tests/QoSTestKit.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTestClock.h"

namespace {

// The sequence number that a recorded lost-packet request asks for.
WORD RequestedSeq(const CRecordingFeedbackSink::Entry& e)
{
    // The block only wraps the entry's bytes (DONT_DELETE), so the entry must outlive this call.
    CCmMessageBlock block(static_cast<DWORD>(e.m_bytes.size()), e.m_bytes.data(), CCmMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(e.m_bytes.size()));
    EXPECT_EQ(CQoSPduBase::PeekType(block), CQoSPduBase::QoS_LOST_REQ);
    // The number sits in bytes 5 and 6, high byte first: 0x01, 0x2C gives 300. The casts to BYTE
    // keep a byte of 0x80 or more from being sign-extended and spoiling the other half.
    return static_cast<WORD>((static_cast<BYTE>(e.m_bytes[5]) << 8) | static_cast<BYTE>(e.m_bytes[6]));
}

// A monitor sink that notes, at each probe result, the prober's state.
class CProbeStateSink : public CRecordingMonitorSink
{
public:
    // Takes the snapshot inside the callback and before the base class records the result. The
    // prober moves on to WAITING_NEW_PROBE afterwards, so the values of the finished train can
    // only be seen here.
    int OnRecvProbeResult(int nMaxBandwidth, int nSupporttedBandwidth, float fLossRate) override
    {
        if (m_pProber)
            m_States.push_back({m_pProber->GetSenderStatus(), m_pProber->GetProbeOverhead()});
        return CRecordingMonitorSink::OnRecvProbeResult(nMaxBandwidth, nSupporttedBandwidth, fLossRate);
    }

    struct State
    {
        int m_nStatus;
        int m_nOverhead;
    };
    // Not owned. The prober's constructor needs the sink first, so the test sets this afterwards;
    // while it is null, results are recorded without a state.
    CNetworkMonitor* m_pProber = nullptr;
    std::vector<State> m_States;
};

// Holds one generator (receiving side) and one monitor (sending side) over a shared feedback sink,
// transport and test clock. Members are destroyed in reverse order, so both monitors go before the
// sinks, transport and clock they were built on; keep the clock first and the monitors last when
// adding members.
class NetworkMonitorTest : public ::testing::Test
{
protected:
    // A feedback generator over the tests' data PDU.
    CNetworkMonitor* MakeGenerator(BOOL bUDP = TRUE)
    {
        // It has neither monitor sink nor transport: what it produces goes to m_Feedback. A second
        // call replaces the generator and with it all loss state, but leaves old entries in
        // m_Feedback, so tests clear those themselves.
        m_pGen.reset(new CNetworkMonitor(nullptr, nullptr, bUDP, TestPeekTick, nullptr, TestPeekSeq, nullptr,
                                         TestPeekFlag, &m_Feedback));
        // The flag updater has no place in the constructor call, so it is set as an option. The
        // option takes a void pointer, hence the cast of the function.
        m_pGen->SetOption(QoS_UPDATE_FLAG_OPT, reinterpret_cast<void*>(TestUpdateFlag));
        return m_pGen.get();
    }

    // A sending monitor with the session's options set.
    CNetworkMonitor* MakeMonitor(BOOL bUDP = TRUE)
    {
        // Type 2 stands for UDP and 1 for TCP. It is set before the monitor is built so that the
        // transport and the bUDP argument agree.
        m_Transport.m_dwType = bUDP ? 2 : 1;
        // All peek and update callbacks start out null; the sending side gets its own through the
        // options below. m_Transport is shared by successive monitors, so m_Sent and m_rvSend
        // carry over from one to the next.
        m_pMon = new CNetworkMonitor(m_Sink.Get(), &m_Transport, bUDP, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     &m_Feedback);
        m_pMon->SetOption(QoS_UPDATE_TICK_OPT, reinterpret_cast<void*>(TestUpdateTick));
        m_pMon->SetOption(QoS_UPDATE_SEQ_OPT, reinterpret_cast<void*>(TestUpdateSeq));
        m_pMon->SetOption(QoS_PEEK_FLAG_OPT, reinterpret_cast<void*>(TestPeekFlag));
        m_pMon->SetOption(QoS_UPDATE_FLAG_OPT, reinterpret_cast<void*>(TestUpdateFlag));
        return m_pMon.Get();
    }

    // A sending monitor over the streaming data PDU, as the probe tests use.
    static CCmComAutoPtr<CNetworkMonitor> MakeStreamingSender(IMonitorSink* pSink, ICmTransport* pTransport)
    {
        // Has no feedback sink, and pTransport may be null: one test below relies on building a
        // sender before it has a transport.
        CCmComAutoPtr<CNetworkMonitor> mon(
            new CNetworkMonitor(pSink, pTransport, TRUE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
        mon->SetOption(QoS_UPDATE_TICK_OPT, reinterpret_cast<void*>(StreamingUpdateTick));
        mon->SetOption(QoS_UPDATE_SEQ_OPT, reinterpret_cast<void*>(StreamingUpdateSeq));
        mon->SetOption(QoS_PEEK_FLAG_OPT, reinterpret_cast<void*>(StreamingPeekFlag));
        mon->SetOption(QoS_UPDATE_FLAG_OPT, reinterpret_cast<void*>(StreamingUpdateFlag));
        return mon;
    }

    // Moves the clock first and then stamps the block 20 ms in the past, so each block seems to
    // have travelled for the same 20 ms whatever dwAfterMs is. Needs MakeGenerator before it.
    INetworkFeedbackGenerator::MONITOR_RESULT Receive(WORD wSeq, BYTE byFlag, DWORD dwAfterMs = 10)
    {
        CCmTestClock::AdvanceMs(dwAfterMs);
        CTestDataPdu pdu(wSeq, QoSNowMs() - 20, byFlag, 100);
        return m_pGen->OnReceive(pdu.m_Block, QoSNowMs());
    }

    // Reads each recorded entry as a lost-packet request, oldest first; an entry of another kind
    // fails the type check in RequestedSeq. The list grows until the test clears m_Entries.
    std::vector<WORD> Requests() const
    {
        std::vector<WORD> seqs;
        for (const auto& e : m_Feedback.m_Entries)
            seqs.push_back(RequestedSeq(e));
        return seqs;
    }

    CCmTestClock::Scope m_Clock{5000000000};
    CRecordingFeedbackSink m_Feedback;
    CFakeTransport m_Transport;
    CCmComAutoPtr<CRecordingMonitorSink> m_Sink{new CRecordingMonitorSink};
    std::unique_ptr<CNetworkMonitor> m_pGen;
    CCmComAutoPtr<CNetworkMonitor> m_pMon;
};

// Goes through the answers of OnReceive: when a report is due, when a due report is held back, and
// what short or foreign blocks give.
TEST_F(NetworkMonitorTest, ReceiverAsksForReportsAtMostEvery250Ms)
{
    MakeGenerator();
    EXPECT_EQ(Receive(1, 0), INetworkFeedbackGenerator::MONITOR_FEEDBACK);
    EXPECT_EQ(Receive(2, 0), INetworkFeedbackGenerator::MONITOR_OK);
    for (WORD s = 3; s < 30; ++s) {
        const auto r = Receive(s, 0);
        if (r == INetworkFeedbackGenerator::MONITOR_FEEDBACK) {
            // Each Receive adds 10 ms, so block s arrives s * 10 ms after the generator was built:
            // block 24 at 240 ms is still too early, block 25 at 250 ms is due.
            EXPECT_EQ(s, 25) << "the 250 ms after construction end with block 25";
            break;
        }
        EXPECT_EQ(r, INetworkFeedbackGenerator::MONITOR_OK);
    }
    // Not timed, padding and probe data.
    EXPECT_EQ(Receive(30, QOS_FLAG_NOT_TIMED, 300), INetworkFeedbackGenerator::MONITOR_OK);
    // The last report was at 250 ms. The not-timed block at 550 ms did not trigger the overdue
    // one, and this padding block at 560 ms is dropped without triggering it either; the plain
    // probe block at 570 ms finally does.
    EXPECT_EQ(Receive(31, QOS_FLAG_PROBE | QOS_FLAG_PROBE_PADDING), INetworkFeedbackGenerator::MONITOR_DROP);
    EXPECT_EQ(Receive(32, QOS_FLAG_PROBE), INetworkFeedbackGenerator::MONITOR_FEEDBACK);

    // Blocks without the fields the functions read.
    CCmMessageBlock empty(DWORD(0));
    // Three different answers: an empty block lacks what is needed, an unknown type byte is a
    // failure, and a truncated control PDU is passed over as OK.
    EXPECT_EQ(m_pGen->OnReceive(empty, QoSNowMs()), INetworkFeedbackGenerator::MONITOR_MISSED_PARA);
    const char kOther[] = {0x33, 0x00};
    CCmMessageBlock other(2, kOther, CCmMessageBlock::DONT_DELETE, 2);
    EXPECT_EQ(m_pGen->OnReceive(other, QoSNowMs()), INetworkFeedbackGenerator::MONITOR_FAILED);
    // A QoS control PDU cut after its sub-type: nothing for the monitor.
    const char kCutControl[] = {static_cast<char>(MM_SESSION_PDU_QOSCONTROL), 0x00};
    CCmMessageBlock cut(2, kCutControl, CCmMessageBlock::DONT_DELETE, 2);
    EXPECT_EQ(m_pGen->OnReceive(cut, QoSNowMs()), INetworkFeedbackGenerator::MONITOR_OK);
}

// 120 blocks at 10 ms each cover 1200 ms, enough for the loss rate to be worked out at least once.
// The low 16 bits of the word are the jitter, bit 0x10000 says that the loss rate is new.
TEST_F(NetworkMonitorTest, JitterWordCarriesTheFreshLossBitOnce)
{
    MakeGenerator();
    for (WORD s = 1; s <= 120; ++s)
        Receive(s, 0);
    // The order of the two reads matters: the first one takes the fresh bit away, so the second
    // must show the same jitter without it.
    DWORD dwFirst = m_pGen->GetJitter();
    DWORD dwSecond = m_pGen->GetJitter();
    EXPECT_EQ(dwSecond & 0x10000, 0u);
    EXPECT_EQ(dwFirst & 0xFFFF, dwSecond & 0xFFFF);
    EXPECT_EQ(dwFirst & 0x10000, 0x10000u) << "a second of blocks makes a new loss rate";
}

// Each case feeds a list of sequence numbers and checks which requests leave during reception and
// which only at the next timer tick.
TEST_F(NetworkMonitorTest, LostPacketsAreRequestedInOrder)
{
    struct Case
    {
        const char* name;
        // In arrival order. The first number counts too: starting at 5 makes 1 to 4 lost, while
        // starting at 65534 asks for nothing.
        std::vector<WORD> received;
        // Requests sent while the blocks come in. With 1 2 5 9, block 9 opens the gap 6 to 8,
        // whose first number goes out at once, followed by 3 from the older gap.
        std::vector<WORD> requestedAtOnce;
        // Requests sent by one tick. In the 1 2 5 9 case 3 has already been asked for, so the tick
        // goes on with 4.
        std::vector<WORD> afterTick;
    } const kCases[] = {
        {"1 2 5: the next tick asks for 3", {1, 2, 5}, {}, {3}},
        {"1 2 5 9: 6 at once, then 3", {1, 2, 5, 9}, {6, 3}, {4}},
        {"65535 then 0: no loss", {65534, 65535, 0, 1}, {}, {}},
        {"a late 3 after 5: 4 again at once, then 3", {1, 2, 5, 3}, {4, 3}, {}},
        {"first block 5: 1 to 4 lost, the next tick asks for 1", {5}, {}, {1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_Feedback.m_Entries.clear();
        // A new generator per case, so that pending losses and the latest sequence number do not
        // leak into the next one.
        MakeGenerator();
        // Only the first block moves the clock; the rest arrive at the same instant, so the
        // requests follow from the order of the blocks and not from elapsed time.
        Receive(c.received[0], QOS_FLAG_RETRANSMITTABLE);
        for (size_t i = 1; i < c.received.size(); ++i)
            Receive(c.received[i], QOS_FLAG_RETRANSMITTABLE, 0);
        EXPECT_EQ(Requests(), c.requestedAtOnce);
        // The requests made during reception are dropped here, which leaves in the list just what
        // the tick adds.
        m_Feedback.m_Entries.clear();
        m_pGen->OnTimer(nullptr);
        EXPECT_EQ(Requests(), c.afterTick);
        // A late block takes the latest sequence number back.
        EXPECT_EQ(m_pGen->GetLatestSeq(), c.received.back());
    }
}

// Follows one generator through a gap wider than it tracks, a resend, a duplicate resend and the
// end of its timer. The steps build on each other, and the request list is never cleared.
TEST_F(NetworkMonitorTest, AWideGapMarksAHundredAndResendsAreTimedAgainstRequests)
{
    MakeGenerator();
    Receive(1, QOS_FLAG_RETRANSMITTABLE);
    Receive(152, QOS_FLAG_RETRANSMITTABLE);
    // Going from 1 to 152 leaves 2 to 151 missing, 150 numbers, of which 100 are kept as pending.
    // Requests start at the low end, with 2.
    EXPECT_EQ(m_pGen->GetPendingLossCount(), 100u);
    EXPECT_TRUE(m_pGen->IsLossTrackingOn());

    // The first request goes at the next tick; its resend arrives 30 ms later.
    m_pGen->OnTimer(nullptr);
    // One tick sends one request although 100 losses are pending.
    ASSERT_EQ(Requests(), std::vector<WORD>{2});
    EXPECT_EQ(Receive(2, QOS_FLAG_RETRANSMITTED | QOS_FLAG_RETRANSMITTABLE, 30),
              INetworkFeedbackGenerator::MONITOR_OK);
    // The time between the request for 2 and the arrival of its resend: the clock moved 30 ms in
    // between.
    EXPECT_EQ(m_pGen->GetSameRequireInterval(), 30u);
    // The resend itself asks for the next pending loss, without a tick.
    EXPECT_EQ(Requests(), (std::vector<WORD>{2, 3}));
    // A repeated resend only warns.
    TrvTraceDoubleClient trace;
    trace.Clear();
    // Sequence 2 was filled a moment ago, so this copy finds nothing to fill. The warning in the
    // trace is the only effect checked.
    Receive(2, QOS_FLAG_RETRANSMITTED, 0);
    bool bWarned = false;
    for (const auto& r : trace.Records())
        bWarned |= std::string(r.text).find("the packet already got before") != std::string::npos;
    EXPECT_TRUE(bWarned);
    // 200 ticks without a block stop the timer.
    for (int i = 0; i < 201; ++i)
        m_pGen->OnTimer(nullptr);
    // The loop makes 201 calls, one more than the idle limit, so the timer must have stopped by
    // its end.
    EXPECT_FALSE(m_pGen->IsLostTimerRunning());
}

// Follows the sequence counter and the resend cache of one monitor; the numbers in later steps
// depend on the blocks sent before them.
TEST_F(NetworkMonitorTest, SenderStampsCachesAndResends)
{
    MakeMonitor();
    CTestDataPdu tiny(0, 0, 0, 0);
    // Takes 4 bytes off the front, which leaves too little for the header fields. Such a block is
    // answered with CM_OK, but it is not sent and uses up no sequence number.
    tiny.m_Block.AdvanceChainedReadPtr(4);
    EXPECT_EQ(m_pMon->ForwardData(tiny.m_Block, QoSNowMs()), CM_OK);
    EXPECT_TRUE(m_Transport.m_Sent.empty());
    EXPECT_EQ(m_pMon->GetSequenceID(), 1);

    struct Case
    {
        BYTE byFlag;
        // The number the next block will get. The first block takes 1 and leaves 2, the not-timed
        // one takes none, and the third takes 2 and leaves 3.
        WORD wSeqAfter;
        // The flag byte as sent. RETRANSMITTED is cleared on a first send, even if the caller set
        // it, because only a resend from the cache may carry it.
        BYTE bySentFlag;
    } const kCases[] = {{0, 2, 0},
                        {QOS_FLAG_NOT_TIMED, 2, QOS_FLAG_NOT_TIMED},
                        {QOS_FLAG_RETRANSMITTED | QOS_FLAG_RETRANSMITTABLE, 3, QOS_FLAG_RETRANSMITTABLE}};
    for (const auto& c : kCases) {
        CTestDataPdu pdu(0, 0, c.byFlag, 20);
        ASSERT_EQ(m_pMon->ForwardData(pdu.m_Block, 777), CM_OK);
        EXPECT_EQ(m_pMon->GetSequenceID(), c.wSeqAfter);
        EXPECT_EQ(static_cast<BYTE>(m_Transport.m_Sent.back()[1]), c.bySentFlag);
    }
    // Sequence 2 was cached: a resend carries 0x10; sequence 1 was not.
    EXPECT_EQ(m_pMon->RequireLost(1), CM_ERROR_FAILURE);
    ASSERT_EQ(m_pMon->RequireLost(2), CM_OK);
    EXPECT_EQ(static_cast<BYTE>(m_Transport.m_Sent.back()[1]), QOS_FLAG_RETRANSMITTED | QOS_FLAG_RETRANSMITTABLE);
    EXPECT_EQ(m_pMon->RequireLost(2), CM_OK);
    EXPECT_EQ(m_pMon->RequireLost(2), CM_ERROR_FAILURE) << "twice at most";
    // Too old after 1500 ms.
    CTestDataPdu again(0, 0, QOS_FLAG_RETRANSMITTABLE, 20);
    // This block gets sequence 3. A copy is refused once it is exactly 1500 ms old, so this
    // refusal is due to age and not to the resend count.
    ASSERT_EQ(m_pMon->ForwardData(again.m_Block, 778), CM_OK);
    CCmTestClock::AdvanceMs(1500);
    EXPECT_EQ(m_pMon->RequireLost(3), CM_ERROR_FAILURE);

    // The transport's answer comes back.
    m_Transport.m_rvSend = CM_ERROR_WOULD_BLOCK;
    CTestDataPdu blocked(0, 0, 0, 20);
    // The answer must not be swallowed, since the caller learns from it that the block did not go
    // out. m_rvSend is put back afterwards because the next monitor uses the same transport.
    EXPECT_EQ(m_pMon->ForwardData(blocked.m_Block, 779), CM_ERROR_WOULD_BLOCK);
    m_Transport.m_rvSend = CM_OK;

    // TCP keeps no copies.
    MakeMonitor(FALSE);
    CTestDataPdu tcp(0, 0, QOS_FLAG_RETRANSMITTABLE, 20);
    ASSERT_EQ(m_pMon->ForwardData(tcp.m_Block, 1), CM_OK);
    // The new monitor starts again at sequence 1. The block carries the flag that makes the UDP
    // monitor keep a copy, so the missing copy comes from the TCP mode alone.
    EXPECT_EQ(m_pMon->RequireLost(1), CM_ERROR_FAILURE);
}

// Joins both halves: what the monitor really sends is fed to the generator, and the generator's
// request is handed back to the monitor.
TEST_F(NetworkMonitorTest, GeneratorAndMonitorRecoverALoss)
{
    MakeGenerator();
    MakeMonitor();
    for (WORD s = 1; s <= 5; ++s) {
        // The sequence and tick given here are 0; the monitor stamps its own, so the five blocks
        // leave as 1 to 5.
        CTestDataPdu pdu(0, 0, QOS_FLAG_RETRANSMITTABLE, 50);
        ASSERT_EQ(m_pMon->ForwardData(pdu.m_Block, QoSNowMs()), CM_OK);
    }
    ASSERT_EQ(m_Transport.m_Sent.size(), 5u);
    // The third block is lost on the way.
    for (size_t i : {0u, 1u, 3u, 4u}) {
        // The block below reads straight from this recorded string, so nothing may change m_Sent
        // while it is in use.
        const std::string& bytes = m_Transport.m_Sent[i];
        CCmMessageBlock block(static_cast<DWORD>(bytes.size()), bytes.data(), CCmMessageBlock::DONT_DELETE,
                              static_cast<DWORD>(bytes.size()));
        m_pGen->OnReceive(block, QoSNowMs());
    }
    // Index 2 was skipped, which is sequence 3. Its request is out without a tick, once block 5
    // has followed block 4.
    ASSERT_EQ(Requests(), std::vector<WORD>{3});
    ASSERT_EQ(m_pMon->RequireLost(Requests()[0]), CM_OK);
    // A reference into the list of sent blocks: another send while the block below is in use could
    // move the bytes away.
    const std::string& resent = m_Transport.m_Sent.back();
    CCmMessageBlock block(static_cast<DWORD>(resent.size()), resent.data(), CCmMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(resent.size()));
    EXPECT_EQ(m_pGen->OnReceive(block, QoSNowMs()), INetworkFeedbackGenerator::MONITOR_OK);
    m_Feedback.m_Entries.clear();
    m_pGen->OnTimer(nullptr);
    // The resend has closed the gap, so a tick has nothing left to ask for. Clearing the entries
    // first removes the earlier request for 3.
    EXPECT_TRUE(m_Feedback.m_Entries.empty());
}

// Feeds reports straight into NotifyFeedback and reads what the sink is told, with the UDP monitor
// first, then TCP, then a generator without a sink.
TEST_F(NetworkMonitorTest, ReportsReachTheSinkWithTheirFreshness)
{
    MakeMonitor();
    // The first argument is the jitter word: 0x10000 marks a new loss rate and the low part is a
    // jitter of 20. The tick 40 ms back gives the report a round trip of 40 ms.
    m_pMon->NotifyFeedback(0x10000 | 20, 0.0f, 50000, QoSNowMs() - 40, 0);
    // The monitor registers with its sink at the first report; the check after the third report
    // shows that it does so only once.
    EXPECT_EQ(m_Sink->m_nRegistered, 1);
    ASSERT_EQ(m_Sink->m_Adjustments.size(), 1u);
    EXPECT_EQ(m_Sink->m_Adjustments[0].m_wStat & ADJUST_NO_LOSS_UPDATE, 0);
    EXPECT_EQ(m_Sink->m_Adjustments[0].m_dwJitter, 20u);
    EXPECT_EQ(m_Sink->m_Adjustments[0].m_dwReceivedRate, 50000u);

    // A loss above 0.95 is not believed: the fresh report's averages take
    // the fast average in its place, which pulls the slow one toward it.
    m_pMon->NotifyFeedback(0x10000 | 20, 0.3f, 50000, QoSNowMs() - 40, 0);
    const float fFast = m_pMon->GetFastLossRate();
    const float fSlow = m_pMon->GetSlowLossRate();
    // The checks below need a real distance between the two averages. If they were equal, the slow
    // one could not be seen moving toward the fast one.
    ASSERT_GT(fFast, fSlow);
    m_pMon->NotifyFeedback(0x10000 | 20, 0.97f, 50000, QoSNowMs() - 40, 0);
    EXPECT_NE(m_Sink->m_Adjustments.back().m_wStat & ADJUST_NO_LOSS_UPDATE, 0);
    // Only the averages ignore the unbelievable loss; the sink still receives the raw 0.97,
    // together with the flag that there is no loss update.
    EXPECT_FLOAT_EQ(m_Sink->m_Adjustments.back().m_fInsLossRate, 0.97f);
    // An average that is fed its own value stays where it is, which shows that 0.97 did not enter.
    EXPECT_FLOAT_EQ(m_pMon->GetFastLossRate(), fFast);
    EXPECT_GT(m_pMon->GetSlowLossRate(), fSlow);
    EXPECT_LT(m_pMon->GetSlowLossRate(), fFast);
    EXPECT_EQ(m_Sink->m_nRegistered, 1);

    // Out of range in TCP mode too; NaN carries no loss news.
    MakeMonitor(FALSE);
    // NAN has to stay last, because the flag check after the loop looks at the last adjustment.
    for (float fLoss : {1.5f, -0.2f, NAN}) {
        m_pMon->NotifyFeedback(0x10000 | 20, fLoss, 50000, QoSNowMs() - 40, 0);
        const float fSeen = m_Sink->m_Adjustments.back().m_fInsLossRate;
        // Written as two comparisons that must both hold, so a NaN that slipped through would
        // fail, as each comparison with NaN is false.
        EXPECT_TRUE(fSeen >= 0.0f && fSeen <= 1.0f) << fLoss;
    }
    EXPECT_NE(m_Sink->m_Adjustments.back().m_wStat & ADJUST_NO_LOSS_UPDATE, 0);

    // A generator has no sink: nothing happens.
    MakeGenerator();
    m_pGen->NotifyFeedback(0x10000, 0.1f, 1, 1, 0);
}

// The weights are static and shared by all monitors in the process, so their values depend on what
// ran before and must be brought to a known start.
TEST_F(NetworkMonitorTest, SharedLossWeightsHalveAndReset)
{
    MakeMonitor();
    // Back to 0.2 and 0.1 whatever earlier reports did.
    for (int i = 0; i < 2 && CNetworkMonitor::GetLossWeightFast() != 0.2f; ++i)
        m_pMon->UpdateGene(TRUE);
    // UpdateGene(TRUE) toggles here: from 0.2 it goes down to 0.1 and from 0.1 back to 0.2. The
    // loop above therefore stops as soon as 0.2 is reached.
    ASSERT_FLOAT_EQ(CNetworkMonitor::GetLossWeightFast(), 0.2f);
    struct Step
    {
        // TRUE halves once from the full weights and otherwise goes back to them. FALSE keeps
        // halving, 0.2 to 0.1 to 0.05, and then stays at 0.05, as the repeated last row shows.
        BOOL bReset;
        float fFast;
        float fSlow;
    } const kSteps[] = {{TRUE, 0.1f, 0.05f}, {TRUE, 0.2f, 0.1f}, {FALSE, 0.1f, 0.05f}, {FALSE, 0.05f, 0.025f},
                        {FALSE, 0.05f, 0.025f}};
    for (const Step& st : kSteps) {
        m_pMon->UpdateGene(st.bReset);
        EXPECT_FLOAT_EQ(CNetworkMonitor::GetLossWeightFast(), st.fFast);
        EXPECT_FLOAT_EQ(CNetworkMonitor::GetLossWeightSlow(), st.fSlow);
    }
    // The weights outlive the fixture, and the last step left them at 0.05 and 0.025, so one more
    // reset is made for the tests that follow.
    m_pMon->UpdateGene(TRUE);
}

// Sets and reads options on one monitor in sequence. The sink's list of options shows which
// settings are passed on and under which code.
TEST_F(NetworkMonitorTest, Options)
{
    MakeMonitor();
    EXPECT_EQ(m_pMon->SetOption(QoS_MAX_RTT_OPT, nullptr), CM_ERROR_INVALID_ARG);
    DWORD dw = 120;
    ASSERT_EQ(m_pMon->SetOption(QoS_MAX_RTT_OPT, &dw), CM_OK);
    // 300 is the lower bound: 120 is raised to it without an error, while 500 is taken as given.
    EXPECT_EQ(m_pMon->GetMaxRTTLimit(), 300u);
    dw = 500;
    ASSERT_EQ(m_pMon->SetOption(QoS_MAX_RTT_OPT, &dw), CM_OK);
    EXPECT_EQ(m_pMon->GetMaxRTTLimit(), 500u);

    // A new monitor starts paused; giving it an application data type is what sets it going.
    EXPECT_TRUE(m_pMon->IsPaused());
    dw = 4;
    ASSERT_EQ(m_pMon->SetOption(QoS_APPDATA_TYPE_OPT, &dw), CM_OK);
    EXPECT_FALSE(m_pMon->IsPaused());
    BOOL bPause = TRUE;
    ASSERT_EQ(m_pMon->SetOption(QoS_PAUSE_OPT, &bPause), CM_OK);
    EXPECT_TRUE(m_pMon->IsPaused());
    // The sink is not told of the pause under the pause code but is asked to refresh the probe.
    EXPECT_EQ(m_Sink->m_Options.back(), static_cast<DWORD>(QoS_REFRESH_PROBE_OPT));
    // The value is kept as given.
    bPause = 2;
    ASSERT_EQ(m_pMon->SetOption(QoS_PAUSE_OPT, &bPause), CM_OK);
    BOOL bGot = FALSE;
    ASSERT_EQ(m_pMon->GetOption(QoS_PAUSE_OPT, &bGot), CM_OK);
    EXPECT_EQ(bGot, 2);
    // Unknown codes go to the sink.
    ASSERT_EQ(m_pMon->SetOption(QoS_MINBW_OPT, &dw), CM_OK);
    EXPECT_EQ(m_Sink->m_Options.back(), static_cast<DWORD>(QoS_MINBW_OPT));

    // The caller fills in the window length in ms and the current tick; the third element is the
    // answer. It starts at -1 so that the 0 written on failure can be told from an untouched
    // value.
    int32_t aWindow[3] = {5000, static_cast<int32_t>(QoSNowMs()), -1};
    EXPECT_EQ(m_pMon->GetOption(QoS_MIN_RTT_OPT, aWindow), CM_ERROR_FAILURE);
    EXPECT_EQ(aWindow[2], 0);
    m_pMon->NotifyFeedback(20, 0.0f, 50000, QoSNowMs() - 40, 0);
    ASSERT_EQ(m_pMon->GetOption(QoS_MIN_RTT_OPT, aWindow), CM_OK);
    // The report's tick lies 40 ms back and the clock has not moved since, so the smallest round
    // trip in the window is 40. The missing 0x10000 bit does not matter for this.
    EXPECT_EQ(aWindow[2], 40);
    // The arguments come in the reverse order of the array: current tick first, then window
    // length.
    EXPECT_EQ(m_pMon->GetBaseRTT(aWindow[1], aWindow[0]), 40);
    IMonitor* pSelf = nullptr;
    ASSERT_EQ(m_pMon->GetOption(QoS_MONITOR_OPT, &pSelf), CM_OK);
    EXPECT_EQ(pSelf, m_pMon.Get());
    // Reading an unknown code fails, unlike setting one.
    EXPECT_EQ(m_pMon->GetOption(99, &dw), CM_ERROR_FAILURE);

    // A new transport of the other kind switches the mode and tells the sink.
    CFakeTransport tcp(1);
    // tcp is a local that dies before the fixture's monitor. Switching back to m_Transport below
    // is therefore more than a test step: it keeps the monitor from holding a dead transport.
    ASSERT_EQ(m_pMon->SetOption(QoS_TRANSPORT, &tcp), CM_OK);
    EXPECT_FALSE(m_pMon->isUDPMode());
    EXPECT_EQ(m_Sink->m_Options.back(), static_cast<DWORD>(QoS_UDP_MODE_OPT));
    ASSERT_EQ(m_pMon->SetOption(QoS_TRANSPORT, &m_Transport), CM_OK);
    EXPECT_TRUE(m_pMon->isUDPMode());
    // The last code the sink hears depends on the direction: QoS_UDP_MODE_OPT on the way to TCP,
    // QoS_TRANSPORT on the way back to UDP.
    EXPECT_EQ(m_Sink->m_Options.back(), static_cast<DWORD>(QoS_TRANSPORT));
}

// Checks the periodic line on the sending side first, then how a generator treats logs that arrive
// from its peer.
TEST_F(NetworkMonitorTest, TraceReportLinesAndPeerLogs)
{
    MakeMonitor();
    CCmString id("VDQServerQos, userid=7, confid=9, conntype=udp");
    ASSERT_EQ(m_pMon->SetOption(QoS_EVA_ID, &id), CM_OK);
    // The description is what follows the first comma, so the leading space stays and the name
    // before the comma is dropped.
    EXPECT_EQ(m_pMon->GetTraceReport().GetDescription(), CCmString(" userid=7, confid=9, conntype=udp"));

    TrvTraceDoubleClient trace;
    trace.Clear();
    m_pMon->NotifyFeedback(0x10000 | 20, 0.01f, 50000, QoSNowMs() - 40, 0);
    // A full minute passes between the two reports, so the second one makes the summary line come
    // out.
    CCmTestClock::AdvanceMs(60000);
    m_pMon->NotifyFeedback(0x10000 | 20, 0.01f, 50000, QoSNowMs() - 40, 0);
    std::string line;
    for (const auto& r : trace.Records()) {
        // rfind with position 0 tests for a prefix only. If several lines match, the last one is
        // kept.
        if (std::string(r.text).rfind("VDQServerQos,ver=1,", 0) == 0)
            line = r.text;
    }
    ASSERT_FALSE(line.empty());
    EXPECT_NE(line.find("direct=up,jitter=[20,20,20]"), std::string::npos) << line;
    // The counts of 2 correspond to the two reports, and the jitter shows 20 three times because
    // both reports carried 20.
    EXPECT_NE(line.find("sampling times=[2,2,2,2,2,0]"), std::string::npos) << line;
    // The metrics went to the peer as an aware log.
    ASSERT_FALSE(m_Feedback.m_Entries.empty());
    EXPECT_EQ(static_cast<BYTE>(m_Feedback.m_Entries.back().m_bytes[0]), CQoSPduBase::QoS_AWARELOG);

    // The peer's logs: metrics switch the receiver line off; others are refused.
    MakeGenerator();
    trace.Clear();
    EXPECT_EQ(m_pGen->OnQoSlog(CQoSAwareLog::LOG_METRICS, 1, CCmString("jitter=[1,2,3]\n")), CM_OK);
    EXPECT_TRUE(m_pGen->GetTraceReport().IsDisableRecvTR());
    EXPECT_EQ(m_pGen->OnQoSlog(2, 1, CCmString("x")), CM_ERROR_FAILURE);
    bool bEscaped = false;
    // The peer's text ends in a newline, which must appear as the four characters \x0A so that the
    // text stays within one trace line.
    for (const auto& r : trace.Records())
        bEscaped |= std::string(r.text).find("direct=down,jitter=[1,2,3]\\x0A") != std::string::npos;
    EXPECT_TRUE(bEscaped);
}

// A probe request that cannot be sent stops the probe with its own line.
TEST_F(NetworkMonitorTest, AProbeRequestThatCannotBeSentStopsTheProbe)
{
    // The trace client has to exist before the call, as the message is the only sign of which step
    // failed. The monitor needs no callbacks here because no data block is stamped.
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    CCmComAutoPtr<CRecordingMonitorSink> sink(new CRecordingMonitorSink);
    CFakeTransport link;
    link.m_rvSend = CM_ERROR_FAILURE;
    CCmComAutoPtr<CNetworkMonitor> prober(new CNetworkMonitor(sink.Get(), &link, TRUE, nullptr, nullptr, nullptr,
                                                              nullptr, nullptr, nullptr));
    trace.Clear();
    EXPECT_EQ(prober->StartNetworkProbe(0, 20000, 200, 32000), CM_ERROR_FAILURE);
    // The text stops at "this=" because the address behind it differs from run to run.
    EXPECT_TRUE(trace.Contains("CNetworkMonitor::SendProbeRequest, can not send probe request, stop probe this="));
}

// A finish notice that cannot be sent is still the call's success: the probe
// timer sends it again.
TEST_F(NetworkMonitorTest, AFinishNoticeThatCannotBeSentAnswers0)
{
    // Inherits the constructors and brings SendProbeFinishNotice into a public section so that the
    // test can call it without running a whole probe.
    class CProber : public CNetworkMonitor
    {
    public:
        using CNetworkMonitor::CNetworkMonitor;
        using CNetworkMonitor::SendProbeFinishNotice;
    };
    CCmComAutoPtr<CRecordingMonitorSink> sink(new CRecordingMonitorSink);
    CFakeTransport link;
    link.m_rvSend = CM_ERROR_FAILURE;
    CCmComAutoPtr<CProber> prober(
        new CProber(sink.Get(), &link, TRUE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(prober->SendProbeFinishNotice(), 0);
    // The state advances although the send failed; that leaves the notice to the probe timer.
    EXPECT_EQ(prober->GetSenderStatus(), CNetworkMonitor::WAITING_PROBE_RESULT);
    // The fake transport records a block even when it answers with failure, so this counts
    // attempts and not successes.
    EXPECT_EQ(link.m_Sent.size(), 1u);
}

// A monitor whose transport is not set yet refuses every send with the
// assertion of the missing transport, and a probe train acked meanwhile
// sends no padding.
TEST_F(NetworkMonitorTest, AMonitorWithoutTransportRefusesToSend)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    CCmComAutoPtr<CRecordingMonitorSink> sink(new CRecordingMonitorSink);
    CCmComAutoPtr<CNetworkMonitor> mon = MakeStreamingSender(sink.Get(), nullptr);
    // Builds the ack at the time of the call, so it carries the sequence of the probe started by
    // the case before it.
    auto ack = [&]() {
        CQoSNetworkProbe pdu(CQoSNetworkProbe::PROBE_ACK, mon->GetProbeSequence(), 1);
        return mon->OnReceiveProbeControlPacket(&pdu);
    };
    // The cases share one monitor and must keep this order: the ack answers the probe request, and
    // the short block and the data block need the train that the ack starts.
    struct Case
    {
        const char* name;
        std::function<int()> call;
        int want;
        // Null where no trace text is checked.
        const char* trace;
    } const kCases[] = {
        {"qos data",
         [&]() {
             // Only the length is set; the bytes stay unwritten, as the call is refused for want
             // of a transport.
             CCmMessageBlock block(8);
             block.AdvanceTopLevelWritePtr(8);
             return static_cast<int>(mon->SendQoSData(block));
         },
         CM_ERROR_FAILURE, "Assert failed: m_pTransport"},
        {"probe request", [&]() { return mon->StartNetworkProbe(0, 0, 200, 32000); }, CM_ERROR_FAILURE,
         "CNetworkMonitor::SendProbeRequest, can not send probe request, stop probe"},
        {"first padding burst on the ack", ack, 0, nullptr},
        {"padding for a short block in the train",
         [&]() {
             // Two bytes are too short to be stamped, so the block itself is passed over with
             // CM_OK, as in the sender test. The call still gives the running train a chance to
             // send padding.
             CCmMessageBlock block(2);
             block.AdvanceTopLevelWritePtr(2);
             return static_cast<int>(mon->ForwardData(block, QoSNowMs()));
         },
         CM_OK, nullptr},
        {"data block",
         [&]() {
             auto pdu = MakeStreamingPdu(20, 0);
             return static_cast<int>(mon->ForwardData(*pdu, QoSNowMs()));
         },
         CM_ERROR_FAILURE, "Assert failed: m_pTransport"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, since two cases expect the same assertion and the second must not be
        // satisfied by the first one's line.
        trace.Clear();
        EXPECT_EQ(c.call(), c.want);
        if (c.trace) {
            EXPECT_TRUE(trace.Contains(c.trace));
        }
    }
    // None of the refused sends ends the train.
    EXPECT_EQ(mon->GetSenderStatus(), CNetworkMonitor::SENDING_PROBE_TRAIN);
}

// A train spread over so long a time that its send rate measures 0 proves
// nothing beyond the current bandwidth: the other services' rate is not
// taken for the probed one.
TEST_F(NetworkMonitorTest, ATrainWithoutAMeasuredSendRateKeepsTheCurrentBandwidth)
{
    CCmComAutoPtr<CRecordingMonitorSink> sink(new CRecordingMonitorSink);
    // Three distinct rates tell the possible results apart: 100000 is the current one, 110000 the
    // other services' and 120000 the one to probe.
    sink->m_dwBandwidth = 100000;
    sink->m_nOthersRate = 110000;
    CFakeTransport link;
    CCmComAutoPtr<CNetworkMonitor> prober = MakeStreamingSender(sink.Get(), &link);
    ASSERT_EQ(prober->StartNetworkProbe(0, 20000, 200, 32000), 0);
    ASSERT_EQ(prober->GetBandwidthToProbe(), 120000);
    CQoSNetworkProbe ack(CQoSNetworkProbe::PROBE_ACK, prober->GetProbeSequence(), 1);
    ASSERT_EQ(prober->OnReceiveProbeControlPacket(&ack), 0);
    ASSERT_EQ(prober->GetSenderStatus(), CNetworkMonitor::SENDING_PROBE_TRAIN);

    int nSent = 0;
    // The limit of 40 keeps a train that never finishes from hanging the test; the state check
    // after the loop then fails instead. nSent ends as the number of data blocks sent.
    for (; nSent < 40 && prober->GetSenderStatus() == CNetworkMonitor::SENDING_PROBE_TRAIN; ++nSent) {
        // Over 14400 bytes in more than 14400 s: under one byte a second.
        CCmTestClock::AdvanceMs(nSent == 1 ? 20000000 : 10);
        auto pdu = MakeStreamingPdu(900, 0);
        ASSERT_EQ(prober->ForwardData(*pdu, QoSNowMs()), CM_OK);
    }
    ASSERT_EQ(prober->GetSenderStatus(), CNetworkMonitor::WAITING_PROBE_RESULT);
    // The count in the result equals the number of blocks sent, so the loss comes out as 0 and
    // cannot be the reason for keeping the old bandwidth.
    CQoSNetworkProbe result(CQoSNetworkProbe::PROBE_RESULT, prober->GetProbeSequence(), nSent, 50000);
    ASSERT_EQ(prober->OnReceiveProbeControlPacket(&result), 0);
    ASSERT_EQ(sink->m_ProbeResults.size(), 1u);
    // The clock jump of 20000000 ms is 20000 s: 14400 bytes over it are 0.72 a second, which is 0
    // as a whole number. Neither 110000 nor 120000 may come out of that.
    EXPECT_EQ(sink->m_ProbeResults[0].m_nBandwidth, 100000);
    EXPECT_EQ(sink->m_ProbeResults[0].m_fLoss, 0.0f);
}

// Runs a complete probe with both ends real: request, ack, train, result. The test carries the
// packets by hand, so it can check the state of each end between the steps, and later leave a
// request unanswered.
TEST_F(NetworkMonitorTest, ProbeBetweenTwoMonitors)
{
    CCmComAutoPtr<CProbeStateSink> proberSink(new CProbeStateSink);
    CFakeTransport link;
    CCmComAutoPtr<CNetworkMonitor> prober = MakeStreamingSender(proberSink.Get(), &link);
    proberSink->m_pProber = prober.Get();
    CRecordingFeedbackSink answers;
    // The receiver answers through the feedback sink and not through a transport, which is why the
    // two directions need separate carriers below.
    CNetworkMonitor receiver(nullptr, nullptr, TRUE, StreamingPeekTick, nullptr, StreamingPeekSeq, nullptr,
                             StreamingPeekFlag, &answers);
    receiver.SetOption(QoS_UPDATE_FLAG_OPT, reinterpret_cast<void*>(StreamingUpdateFlag));

    // A cursor kept across calls, so each block the prober sends is delivered exactly once,
    // padding included.
    size_t nDelivered = 0;
    auto deliver = [&]() {
        for (; nDelivered < link.m_Sent.size(); ++nDelivered) {
            const std::string& bytes = link.m_Sent[nDelivered];
            CCmMessageBlock block(static_cast<DWORD>(bytes.size()), bytes.data(), CCmMessageBlock::DONT_DELETE,
                                  static_cast<DWORD>(bytes.size()));
            receiver.OnReceive(block, QoSNowMs());
        }
    };
    auto answer = [&]() {
        // Handling an answer makes the prober send on link and not into answers, so the list does
        // not change under the loop. It is cleared at the end so that no answer is given twice.
        for (const auto& e : answers.m_Entries) {
            CCmMessageBlock block(static_cast<DWORD>(e.m_bytes.size()), e.m_bytes.data(), CCmMessageBlock::DONT_DELETE,
                                  static_cast<DWORD>(e.m_bytes.size()));
            CQoSNetworkProbe pdu;
            ASSERT_EQ(pdu.Decode(block), CM_OK);
            prober->OnReceiveProbeControlPacket(&pdu);
        }
        answers.m_Entries.clear();
    };

    // A negative bandwidth is refused before anything starts, so the valid call right after it
    // succeeds.
    EXPECT_EQ(prober->StartNetworkProbe(0, -1, 200, 32000), CM_ERROR_INVALID_ARG);
    ASSERT_EQ(prober->StartNetworkProbe(0, 20000, 200, 32000), 0);
    // The current 100000 plus the 20000 asked for.
    EXPECT_EQ(prober->GetBandwidthToProbe(), 120000);
    EXPECT_EQ(prober->GetProbeOverhead(), 14400);
    EXPECT_EQ(prober->GetProbePacketSize(), 576);
    deliver();
    EXPECT_EQ(receiver.GetReceiverStatus(), CNetworkMonitor::WAITING_PROBE_TRAIN);
    answer();
    ASSERT_EQ(prober->GetSenderStatus(), CNetworkMonitor::SENDING_PROBE_TRAIN);

    for (int i = 0; i < 40 && prober->GetSenderStatus() == CNetworkMonitor::SENDING_PROBE_TRAIN; ++i) {
        CCmTestClock::AdvanceMs(10);
        // Ordinary data drives the train: each ForwardData call lets the prober add padding of its
        // own, and both kinds are delivered at once.
        auto pdu = MakeStreamingPdu(900, 0);
        ASSERT_EQ(prober->ForwardData(*pdu, QoSNowMs()), CM_OK);
        deliver();
    }
    ASSERT_EQ(prober->GetSenderStatus(), CNetworkMonitor::WAITING_PROBE_RESULT);
    EXPECT_EQ(receiver.GetReceiverStatus(), CNetworkMonitor::HOLDING_ON_LAST_PROBE);
    answer();
    ASSERT_EQ(proberSink->m_ProbeResults.size(), 1u);
    // With no loss the result lies between the current bandwidth and the probed one.
    EXPECT_GE(proberSink->m_ProbeResults[0].m_nBandwidth, 100000);
    EXPECT_LE(proberSink->m_ProbeResults[0].m_nBandwidth, 120000);
    EXPECT_EQ(proberSink->m_ProbeResults[0].m_fLoss, 0.0f);
    // The sink hears the result while the train's values are still there.
    ASSERT_EQ(proberSink->m_States.size(), 1u);
    EXPECT_EQ(proberSink->m_States[0].m_nStatus, CNetworkMonitor::WAITING_PROBE_RESULT);
    EXPECT_EQ(proberSink->m_States[0].m_nOverhead, 14400);
    // By now the prober is ready for another probe, whereas the snapshot taken in the callback
    // still shows the old state and the overhead of 14400.
    EXPECT_EQ(prober->GetSenderStatus(), CNetworkMonitor::WAITING_NEW_PROBE);

    // An unanswered request goes five times, then the sink hears of failure.
    const size_t nSentBefore = link.m_Sent.size();
    ASSERT_EQ(prober->StartNetworkProbe(0, 20000, 200, 32000), 0);
    // Neither deliver nor answer runs here, so the request stays unanswered. The start sends it
    // once and the timer four more times; a later round gives up and reports failure.
    for (int i = 0; i < 6; ++i) {
        CCmTestClock::AdvanceMs(1000);
        // The address says which timer fired. The lost-packet tests pass nullptr and get the
        // lost-packet tick instead.
        prober->OnTimer(&prober->GetProbeTimer());
    }
    // nSentBefore was read before the start, so the first request is among the five.
    EXPECT_EQ(link.m_Sent.size() - nSentBefore, 5u);
    ASSERT_EQ(proberSink->m_ProbeResults.size(), 2u);
    EXPECT_EQ(proberSink->m_ProbeResults[1].m_nMax, -1);
    EXPECT_EQ(proberSink->m_ProbeResults[1].m_nBandwidth, -1);
    EXPECT_EQ(proberSink->m_ProbeResults[1].m_fLoss, -1.0f);
}

}  // namespace

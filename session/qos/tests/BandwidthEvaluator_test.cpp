// Bandwidth evaluator: registration and mode, the decisions of scripted
// reports (decreases, the UDP confirmation window and roll back, increases,
// severe congestion, peer values out of range), cycle pacing over several
// monitors, snapshots, WiFi levels, option 7 and the flag options.
#include <gtest/gtest.h>

#include <cmath>

#include "session/qos/BandwidthEvaluator.h"
#include "session/qos/QoSPdu.h"
#include "session/qos/tests/QoSTestKit.h"
#include "toolkit/CmTestClock.h"

namespace {

// Feeds scripted network reports to a bandwidth evaluator on a settable clock and checks the
// bandwidth and state it decides. A test builds an evaluator over a recording sink, registers fake
// monitors, sets the measured rates as options, then sends reports; when a cycle is due, the
// evaluator hands its decision to the sink and a state to the monitor. One sink serves all
// evaluators of a test, so its records pile up over repeated builds, and loops clear them or look
// at the latest. Members are destroyed in reverse order, so the evaluator goes while its sink and
// clock still exist.
class BandwidthEvaluatorTest : public ::testing::Test
{
protected:
    // Can be called repeatedly in a test. The new evaluator is constructed before the assignment
    // releases the former one, and both use the same sink, which is not cleared.
    void Make(DWORD dwBandwidth, CFakeMonitor* pMonitor = nullptr)
    {
        m_Eva = new CBandwidthEvaluator(m_Sink.Get(), dwBandwidth);
        if (pMonitor) {
            ASSERT_EQ(m_Eva->Register(pMonitor), CM_OK);
        }
    }

    // For options read as a DWORD. The WiFi level is given as a BYTE and the congestion section as
    // a float, so tests pass those directly.
    void SetDword(DWORD dwOption, DWORD dwValue) { ASSERT_EQ(m_Eva->SetOption(dwOption, &dwValue), CM_OK); }

    // One report after dwAfterMs, enough for a cycle of a single monitor.
    void Report(CFakeMonitor& mon, WORD wStat, float fLoss, float fInsLoss, DWORD dwRR, DWORD dwAfterMs = 100)
    {
        // Time moves before the report arrives, so the report carries the later time and dwAfterMs
        // is the gap since the last event.
        CCmTestClock::AdvanceMs(dwAfterMs);
        m_Eva->OnNetworkAdjustment(wStat, 10, fLoss, fInsLoss, 50, dwRR, &mon);
    }

    size_t Decisions() const { return m_Sink->m_Decisions.size(); }
    // Needs at least one decision, as back() on an empty vector is undefined; tests check the
    // count first where a decision is in doubt.
    const CRecordingEvaluatorSink::Decision& Last() const { return m_Sink->m_Decisions.back(); }
    // A state can carry the probing bit beside the actual decision. Masking it lets a test compare
    // the decision whether or not the evaluator is probing.
    static WORD Plain(WORD wState) { return static_cast<WORD>(wState & ~ADJUST_PROBING); }

    // In microseconds, so tests start at 1000000 ms.
    CCmTestClock::Scope m_Clock{1000000000};
    CCmComAutoPtr<CRecordingEvaluatorSink> m_Sink{new CRecordingEvaluatorSink};
    CCmComAutoPtr<CBandwidthEvaluator> m_Eva;
};

TEST_F(BandwidthEvaluatorTest, LinksToItsSinkForItsLife)
{
    Make(0);
    // A bandwidth of 0 asks for the default, 92160.
    EXPECT_EQ(m_Eva->GetBandwidth(), 92160u);
    ASSERT_EQ(m_Sink->m_Links.size(), 1u);
    EXPECT_EQ(m_Sink->m_Links[0].m_pEvaluator, m_Eva.Get());
    EXPECT_FALSE(m_Sink->m_Links[0].m_bConfirmed);
    EXPECT_EQ(m_Sink->m_Links[0].m_dwLatestBW, 92160u);
    // Drops the last reference. The destructor reports to the sink once more, with a null
    // evaluator so that the sink keeps no dangling pointer, and as confirmed because no decrease
    // is waiting.
    m_Eva = nullptr;
    ASSERT_EQ(m_Sink->m_Links.size(), 2u);
    EXPECT_EQ(m_Sink->m_Links[1].m_pEvaluator, nullptr);
    EXPECT_TRUE(m_Sink->m_Links[1].m_bConfirmed);

    // Gone while a UDP decrease waits for confirmation: the bandwidth before it.
    CFakeMonitor mon;
    Make(100000, &mon);
    Report(mon, ADJUST_DOWN, 0.2f, 0.2f, 50000);
    ASSERT_EQ(m_Eva->GetUdpAdjustSnapshotCount(), 1u);
    DWORD dwLatest = 0;
    // While the decrease waits, the answer is not confirmed and the value is the 100000 from
    // before it, not the reduced bandwidth.
    EXPECT_FALSE(m_Eva->IsConfirmed(dwLatest));
    EXPECT_EQ(dwLatest, 100000u);
    m_Eva = nullptr;
    EXPECT_FALSE(m_Sink->m_Links.back().m_bConfirmed);
    EXPECT_EQ(m_Sink->m_Links.back().m_dwLatestBW, 100000u);
}

TEST_F(BandwidthEvaluatorTest, TheLastRegisteredMonitorSetsTheMode)
{
    CFakeMonitor tcp(FALSE);
    CFakeMonitor udp(TRUE);
    Make(100000);
    // Compared by kind, not address: the replaced damper's memory may be reused.
    EXPECT_NE(dynamic_cast<const CExpopartitionDamper*>(m_Eva->GetDamper()), nullptr);
    // A TCP monitor replaces the damper the evaluator began with and sets the larger decrease
    // step, 0.05 against 0.02 for UDP.
    EXPECT_EQ(m_Eva->Register(&tcp), CM_OK);
    EXPECT_FALSE(m_Eva->IsUDPMode());
    EXPECT_FLOAT_EQ(m_Eva->GetDecreaseStep(), 0.05f);
    EXPECT_NE(dynamic_cast<const CEquipartitionDamper*>(m_Eva->GetDamper()), nullptr);

    EXPECT_EQ(m_Eva->Register(&tcp), CM_ERROR_FAILURE);
    EXPECT_EQ(m_Eva->Register(nullptr), CM_ERROR_INVALID_ARG);
    // The TCP monitor is still registered, yet the mode changes: the latest registration decides,
    // not the mix of monitors.
    EXPECT_EQ(m_Eva->Register(&udp), CM_OK);
    EXPECT_TRUE(m_Eva->IsUDPMode());
    EXPECT_FLOAT_EQ(m_Eva->GetDecreaseStep(), 0.02f);
    EXPECT_NE(dynamic_cast<const CExpopartitionDamper*>(m_Eva->GetDamper()), nullptr);

    CFakeMonitor stranger;
    EXPECT_EQ(m_Eva->Unregister(&stranger), CM_ERROR_FAILURE);
    EXPECT_EQ(m_Eva->Unregister(&tcp), CM_OK);
    EXPECT_EQ(m_Eva->Unregister(&tcp), CM_ERROR_FAILURE);
}

TEST_F(BandwidthEvaluatorTest, TcpDecreaseIsLimitedByTheReceiveRate)
{
    CFakeMonitor mon(FALSE);
    Make(100000, &mon);
    SetDword(QoS_OUTPUT_RATE_OPT, 90000);
    Report(mon, ADJUST_DOWN, 0.1f, 0.5f, 60000);
    // 48000 is four fifths of the 60000 receive rate, far below the 90000 output rate, so the
    // receive rate sets the result.
    EXPECT_EQ(m_Eva->GetBandwidth(), 48000u);
    ASSERT_EQ(Decisions(), 1u);
    EXPECT_EQ(Last().m_wState, ADJUST_DOWN);
    EXPECT_EQ(Last().m_dwBandwidth, 48000u);
    EXPECT_TRUE(m_Eva->IsDown());
    EXPECT_FALSE(m_Eva->IsProbing());
    EXPECT_EQ(mon.m_Stats.back(), ADJUST_DOWN);
}

TEST_F(BandwidthEvaluatorTest, TcpDecreaseWithoutAnOutputRateFallsToTheMinimum)
{
    // No output rate measured yet: the target is 0, raised to the minimum.
    CFakeMonitor mon(FALSE);
    Make(100000, &mon);
    // Only the input rate is set. A TCP decrease does not fall back on it, so the result is still
    // the minimum.
    SetDword(QoS_INPUT_RATE_OPT, 200000);
    Report(mon, ADJUST_DROP, 0.6f, 0.6f, 60000);
    EXPECT_EQ(m_Eva->GetBandwidth(), 11264u);
    EXPECT_EQ(Last().m_wState, ADJUST_DROP);

    // At the minimum a TCP decrease reaches the flow control as a drop.
    Make(11264, &mon);
    SetDword(QoS_OUTPUT_RATE_OPT, 20000);
    Report(mon, ADJUST_DOWN, 0.1f, 0.1f, 10000);
    EXPECT_EQ(m_Eva->GetBandwidth(), 11264u);
    // The bandwidth can't go lower than 11264, so the report's DOWN is passed on as DROP although
    // the number stays the same.
    EXPECT_EQ(Last().m_wState, ADJUST_DROP);
}

TEST_F(BandwidthEvaluatorTest, UdpDecreaseEpisodeRollsBackWhenLossStays)
{
    CFakeMonitor mon;
    Make(100000, &mon);
    SetDword(QoS_INPUT_RATE_OPT, 200000);
    Report(mon, ADJUST_DOWN, 0.2f, 0.2f, 50000);
    // 0.95 of the 50000 receive rate. The first decrease also opens the confirmation window and
    // stores a snapshot.
    EXPECT_EQ(m_Eva->GetBandwidth(), 47500u);
    EXPECT_EQ(m_Eva->GetUdpAdjustSnapshotCount(), 1u);
    EXPECT_EQ(Plain(Last().m_wState), ADJUST_DOWN);

    for (int i = 0; i < 3; ++i)
        Report(mon, ADJUST_DOWN, 0.2f, 0.2f, 50000);
    // One snapshot for each of the four decreases; this is as many as one window takes.
    ASSERT_EQ(m_Eva->GetUdpAdjustSnapshotCount(), 4u);
    const DWORD dwAfterFour = m_Eva->GetBandwidth();
    EXPECT_LT(dwAfterFour, 47500u);

    // A fifth decrease inside the window changes nothing.
    Report(mon, ADJUST_DOWN, 0.2f, 0.2f, 50000);
    EXPECT_EQ(m_Eva->GetBandwidth(), dwAfterFour);
    EXPECT_EQ(m_Eva->GetUdpAdjustSnapshotCount(), 4u);
    EXPECT_EQ(Plain(Last().m_wState), ADJUST_DOWN);

    // After the window the loss is still above half: back to the start.
    Report(mon, ADJUST_DOWN, 0.2f, 0.2f, 50000, 61000);
    // The return is to 100000, the bandwidth before the first of the four decreases, not to the
    // step before the last. The snapshots go and further decreases are switched off.
    EXPECT_EQ(m_Eva->GetBandwidth(), 100000u);
    EXPECT_EQ(Plain(Last().m_wState), ADJUST_RESTORE);
    EXPECT_EQ(m_Eva->GetUdpAdjustSnapshotCount(), 0u);
    EXPECT_FALSE(m_Eva->IsUdpAdjustEnabled());

    // Decreases are off until the loss falls.
    Report(mon, ADJUST_DOWN, 0.2f, 0.2f, 50000);
    EXPECT_EQ(m_Eva->GetBandwidth(), 100000u);
    // The monitor still asks for a decrease, but the decision carries no state and the bandwidth
    // stays.
    EXPECT_EQ(Plain(Last().m_wState), 0);
}

TEST_F(BandwidthEvaluatorTest, UdpDecreaseConfirmedEarlyWhenLossHalves)
{
    CFakeMonitor mon;
    Make(100000, &mon);
    SetDword(QoS_INPUT_RATE_OPT, 1000000);
    Report(mon, ADJUST_DOWN, 0.3f, 0.3f, 90000);
    const DWORD dwDecreased = m_Eva->GetBandwidth();
    // 0.95 of the 90000 receive rate.
    EXPECT_EQ(dwDecreased, 85500u);

    // Ten seconds in, a quarter of the window is not over: still waiting.
    Report(mon, ADJUST_UP, 0.1f, 0.1f, 90000, 10000);
    EXPECT_EQ(m_Eva->GetBandwidth(), dwDecreased);
    EXPECT_EQ(m_Eva->GetUdpAdjustSnapshotCount(), 1u);

    // 16 seconds have now passed, more than the 15 that make a quarter of a 60 second window, and
    // the loss of 0.1 is below half of the 0.3 that caused the decrease. The decrease is
    // confirmed, its snapshot dropped, and the increase held back until now goes through.
    Report(mon, ADJUST_UP, 0.1f, 0.1f, 90000, 6000);
    EXPECT_EQ(m_Eva->GetUdpAdjustSnapshotCount(), 0u);
    EXPECT_GT(m_Eva->GetBandwidth(), dwDecreased);
    EXPECT_EQ(Plain(Last().m_wState), ADJUST_UP);
}

// The step is the bandwidth times a ratio, but not less than a minimum for the mode. At 20000 the
// ratio gives 312: UDP raises that to 384, while TCP keeps it because its minimum is 128.
TEST_F(BandwidthEvaluatorTest, IncreaseStepHasAMinimumPerMode)
{
    struct Case
    {
        const char* name;
        BOOL bUDP;
        DWORD dwBandwidth;
        DWORD dwInput;
        DWORD dwExpected;
    } const kCases[] = {
        {"udp: 312 raised to 384", TRUE, 20000, 1000000, 20384},
        {"tcp: 312 above 128", FALSE, 20000, 1000000, 20312},
        // A step past 32 bits must not wrap to a target below the bandwidth.
        {"udp: the sum stops at the largest bandwidth", TRUE, 0xFFFFFF00u, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CFakeMonitor mon(c.bUDP);
        Make(c.dwBandwidth, &mon);
        // With this section the ratio at 20000 against the level 11264 is 0.01563.
        float fSection = 23.15f;
        ASSERT_EQ(m_Eva->SetOption(QoS_CONGEST_SECTION, &fSection), CM_OK);
        // The input rate must be high enough to leave room for an increase; without one the report
        // would come out as reach-max and the bandwidth would not move.
        SetDword(QoS_INPUT_RATE_OPT, c.dwInput);
        Report(mon, ADJUST_UP, 0.0f, 0.0f, c.dwBandwidth);
        EXPECT_EQ(m_Eva->GetBandwidth(), c.dwExpected);
    }
}

TEST_F(BandwidthEvaluatorTest, ConfirmationWindowGrowsAtLowBandwidth)
{
    struct Case
    {
        DWORD dwBandwidth;
        DWORD dwWindow;
    } const kCases[] = {{19200, 120}, {25600, 90}, {50000, 60}, {1000, 120}};
    // Windows are in seconds. The last row, 1000, is far below 19200 and still gets 120, so the
    // window stops growing there.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.dwBandwidth);
        CFakeMonitor mon;
        Make(c.dwBandwidth, &mon);
        // No input rate: the increase comes out as reach-max, a non-zero state.
        Report(mon, ADJUST_UP, 0.0f, 0.0f, c.dwBandwidth);
        // The bandwidth has to stay put, or the window would be that of another bandwidth than the
        // row names.
        EXPECT_EQ(m_Eva->GetBandwidth(), c.dwBandwidth);
        EXPECT_EQ(m_Eva->GetSnapshotLimitation(), c.dwWindow);
    }
}

TEST_F(BandwidthEvaluatorTest, SevereCongestionCutsToTheMinimum)
{
    CFakeMonitor mon;
    Make(100000, &mon);
    Report(mon, ADJUST_SEVERE, 0.0f, 0.0f, 5000);
    // One report is enough to go from 100000 to the minimum, even with zero loss.
    EXPECT_EQ(m_Eva->GetBandwidth(), 11264u);
    ASSERT_EQ(Decisions(), 1u);
    EXPECT_EQ(Last().m_dwBandwidth, 11264u);
    // The sink is told of a plain decrease; the severe bit does not reach it.
    EXPECT_EQ(Last().m_wState & ADJUST_SEVERE, 0);
    EXPECT_NE(Last().m_wState & ADJUST_DOWN, 0);
}

TEST_F(BandwidthEvaluatorTest, PeerLossOutOfRangeIsClampedAndNaNDropped)
{
    struct Case
    {
        const char* name;
        float fLoss;
        bool bDecided;
        float fSeen;
    } const kCases[] = {{"above one", 1.5f, true, 1.0f}, {"negative", -0.2f, true, 0.0f}, {"NaN", NAN, false, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // UDP and TCP compute a decrease differently, so each bad value is tried in both modes.
        for (BOOL bUDP : {TRUE, FALSE}) {
            CFakeMonitor mon(bUDP);
            Make(100000, &mon);
            // Gives the TCP decrease a rate to work from; without it the target would be 0 and the
            // minimum would hide the effect of the loss value.
            SetDword(QoS_OUTPUT_RATE_OPT, 90000);
            // Decisions of the earlier rounds are still in the shared sink and would spoil the
            // count of one.
            m_Sink->m_Decisions.clear();
            Report(mon, ADJUST_DOWN, c.fLoss, c.fLoss, 60000);
            EXPECT_EQ(Decisions() == 1, c.bDecided);
            // A dropped report leaves the record as it was made.
            float fSeen = -1.0f;
            // The lookup succeeds even after a dropped report, since the monitor's record exists
            // from registration. The start value of -1 shows that the 0 was really written.
            EXPECT_TRUE(m_Eva->GetLostRate(&mon, fSeen));
            EXPECT_EQ(fSeen, c.fSeen);
            if (c.bDecided) {
                EXPECT_EQ(Last().m_fLossRate, c.fSeen);
                EXPECT_GE(m_Eva->GetBandwidth(), 11264u);
            }
        }
    }
}

TEST_F(BandwidthEvaluatorTest, OneMonitorCyclesAtMostEvery100Ms)
{
    CFakeMonitor mon;
    Make(100000, &mon);
    SetDword(QoS_INPUT_RATE_OPT, 1000000);
    for (int i = 0; i < 20; ++i)
        Report(mon, ADJUST_UP, 0.0f, 0.0f, 100000, 50);
    // Twenty reports 50 ms apart cover 1000 ms, and every second one completes a cycle: 10
    // decisions, not 20.
    ASSERT_EQ(Decisions(), 10u);
    for (size_t i = 1; i < Decisions(); ++i)
        EXPECT_GE(m_Sink->m_Decisions[i].m_dwAtMs - m_Sink->m_Decisions[i - 1].m_dwAtMs, 100u);
}

// Monitor b reports once and then falls silent while a goes on every 50 ms. Cycles then wait for b
// and come 600 ms apart instead of 100, and b's old values count until they are 8000 ms old.
TEST_F(BandwidthEvaluatorTest, SilentMonitorSlowsCyclesAndGoesStale)
{
    CFakeMonitor a;
    CFakeMonitor b;
    Make(100000, &a);
    ASSERT_EQ(m_Eva->Register(&b), CM_OK);
    SetDword(QoS_INPUT_RATE_OPT, 1000000);
    Report(b, ADJUST_UP, 0.0f, 0.0f, 30000, 50);
    for (int i = 0; i < 200; ++i)
        Report(a, ADJUST_UP, 0.0f, 0.0f, 10000, 50);
    ASSERT_GE(Decisions(), 10u);
    for (size_t i = 1; i < Decisions(); ++i) {
        const auto& d = m_Sink->m_Decisions[i];
        EXPECT_EQ(d.m_dwAtMs - m_Sink->m_Decisions[i - 1].m_dwAtMs, 600u);
        // b reported 50 ms after the start; its values count for 8000 ms.
        const DWORD dwSinceB = d.m_dwAtMs - 1000050;
        EXPECT_EQ(d.m_dwReceivedRate, dwSinceB < 8000 ? 40000u : 10000u) << "at " << dwSinceB;
    }
    // The run lasts 10050 ms, long enough to pass the 8000 ms limit, so the last decision must be
    // without b.
    EXPECT_EQ(m_Sink->m_Decisions.back().m_dwReceivedRate, 10000u);
}

// Loss is weighted by packet rate. In the first case (100 x 0.3 + 900 x 0.01) / 1000 gives 0.039,
// too little to let the small monitor's request lower the bandwidth for both. In the second the
// monitor asking carries 600 of 1000 packets, so its decrease goes through.
TEST_F(BandwidthEvaluatorTest, DecreaseOfASmallMonitorNeedsWeightedLoss)
{
    struct Case
    {
        const char* name;
        DWORD dwRateA;
        float fLossA;
        DWORD dwRateB;
        bool bDecrease;
    } const kCases[] = {{"weighted 0.039: hold", 100, 0.3f, 900, false},
                        {"busiest asks: decrease stands", 600, 0.16f, 400, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CFakeMonitor a;
        CFakeMonitor b;
        a.m_dwPktsRate = c.dwRateA;
        b.m_dwPktsRate = c.dwRateB;
        Make(100000, &a);
        ASSERT_EQ(m_Eva->Register(&b), CM_OK);
        SetDword(QoS_INPUT_RATE_OPT, 1000000);
        m_Sink->m_Decisions.clear();
        // b goes first; a's report 50 ms later brings the cycle to 100 ms with both heard, so
        // exactly one decision sees both requests.
        Report(b, ADJUST_UP, 0.01f, 0.01f, 50000, 50);
        Report(a, ADJUST_DOWN, c.fLossA, c.fLossA, 40000, 50);
        ASSERT_EQ(Decisions(), 1u);
        if (c.bDecrease) {
            EXPECT_EQ(Plain(Last().m_wState), ADJUST_DOWN);
            EXPECT_LT(m_Eva->GetBandwidth(), 100000u);
        } else {
            EXPECT_EQ(Plain(Last().m_wState), 0);
            EXPECT_EQ(m_Eva->GetBandwidth(), 100000u);
        }
    }
}

TEST_F(BandwidthEvaluatorTest, IncreaseThatRaisesLossIsTakenBack)
{
    CFakeMonitor mon;
    Make(110000, &mon);
    SetDword(QoS_INPUT_RATE_OPT, 1000000);
    Report(mon, ADJUST_UP, 0.01f, 0.01f, 100000);
    ASSERT_TRUE(m_Eva->HasIncreaseRecord());
    // The bandwidth after the first increase, which the evaluator keeps in its increase record and
    // falls back from below.
    const DWORD dwCached = m_Eva->GetBandwidth();

    // The next increase comes with the smoothed loss five times as high.
    Report(mon, ADJUST_UP, 0.05f, 0.05f, 100000);
    EXPECT_EQ(Plain(Last().m_wState), ADJUST_DOWN);
    EXPECT_EQ(m_Eva->GetBandwidth(), static_cast<DWORD>(0.95 * dwCached));
    // The bandwidth at which loss rose becomes the new congestion level, and the increase record
    // is used up.
    EXPECT_EQ(m_Eva->GetCongestLevel(), dwCached);
    EXPECT_FALSE(m_Eva->HasIncreaseRecord());
}

TEST_F(BandwidthEvaluatorTest, NoLossUpdateAloneDecidesNothing)
{
    CFakeMonitor mon;
    Make(100000, &mon);
    // The state only carries a loss update, so neither the sink nor the monitor hears anything
    // although a full cycle time has passed.
    Report(mon, ADJUST_NO_LOSS_UPDATE, 0.0f, 0.0f, 100000);
    EXPECT_EQ(Decisions(), 0u);
    EXPECT_TRUE(mon.m_Stats.empty());
}

TEST_F(BandwidthEvaluatorTest, TcpLossWithoutStateIsADelayRise)
{
    CFakeMonitor mon(FALSE);
    Make(100000, &mon);
    SetDword(QoS_INPUT_RATE_OPT, 1000000);
    ASSERT_TRUE(m_Eva->IsProbing());
    // The monitor gives no state, only an instant loss of 0.01. On TCP that is read as rising
    // delay, and it ends the probing that was on from the start.
    Report(mon, 0, 0.0f, 0.01f, 100000);
    EXPECT_EQ(Last().m_wState, ADJUST_RTT_RISE);
    EXPECT_FALSE(m_Eva->IsProbing());
}

TEST_F(BandwidthEvaluatorTest, SnapshotKeepsTheHigherBandwidthAndSkipsACycle)
{
    CRecordingFeedbackSink feedback;
    CFakeMonitor mon(TRUE, &feedback);
    Make(50000, &mon);
    m_Eva->CreateSnapshot(FALSE);
    EXPECT_TRUE(m_Eva->IsSnapshotHeld());
    // The record is not the current 50000 but 65536, so a later recovery does not start from a
    // lower rate than that.
    EXPECT_EQ(m_Eva->GetSnapshotBandwidth(), 65536u);

    m_Eva->RecoverLatestSnapshot(FALSE);
    EXPECT_EQ(m_Eva->GetBandwidth(), 65536u);
    ASSERT_EQ(Decisions(), 1u);
    EXPECT_EQ(Last().m_wState, ADJUST_RESTORE);
    EXPECT_EQ(Last().m_dwBandwidth, 65536u);
    EXPECT_FALSE(m_Eva->IsSnapshotHeld());

    // The first report after a recovery yields no decision, although 700 ms is well over a cycle;
    // the second, after the same gap, does.
    Report(mon, ADJUST_UP, 0.0f, 0.0f, 50000, 700);
    EXPECT_EQ(Decisions(), 1u);
    Report(mon, ADJUST_UP, 0.0f, 0.0f, 50000, 700);
    EXPECT_EQ(Decisions(), 2u);

    // A current bandwidth above the record is kept; the commands reach the peer.
    SetDword(QoS_BW_OPT, 200000);
    // TRUE also sends the command to the peer through the feedback sink. The calls with FALSE
    // above sent nothing, so exactly two entries, one to create and one to recover, are expected.
    m_Eva->CreateSnapshot(TRUE);
    m_Eva->RecoverLatestSnapshot(TRUE);
    EXPECT_EQ(m_Eva->GetBandwidth(), 200000u);
    ASSERT_EQ(feedback.m_Entries.size(), 2u);
    for (const auto& e : feedback.m_Entries) {
        EXPECT_EQ(e.m_dwReserve, 1u);
        EXPECT_EQ(e.m_bytes.size(), CQoSSnapShot::GetLength());
    }
    // Same length but different bytes: the peer can tell creating from recovering.
    EXPECT_NE(feedback.m_Entries[0].m_bytes, feedback.m_Entries[1].m_bytes);
}

TEST_F(BandwidthEvaluatorTest, WiFiLevelsKeepTheirBandwidths)
{
    Make(100000);
    BYTE byLevel = 3;
    EXPECT_EQ(m_Eva->SetOption(QoS_WIFI_LEVEL_OPT, &byLevel), CM_OK);  // LAN: nothing
    EXPECT_EQ(Decisions(), 0u);

    // Levels take effect only once the network type is WiFi; the level 3 set before was accepted
    // and ignored.
    SetDword(QoS_NET_TYPE_OPT, CQoSControlManangerDefs::WIFI_NET);
    byLevel = 2;
    ASSERT_EQ(m_Eva->SetOption(QoS_WIFI_LEVEL_OPT, &byLevel), CM_OK);
    ASSERT_EQ(Decisions(), 1u);
    EXPECT_EQ(Last().m_wState, ADJUST_RESTORE);

    // The current bandwidth is stored when the level changes. Moving from 2 to 5 writes 150000 to
    // levels 2 through 5 and leaves the others at 100000; the move to a stronger level brings no
    // decision.
    SetDword(QoS_BW_OPT, 150000);
    byLevel = 5;
    ASSERT_EQ(m_Eva->SetOption(QoS_WIFI_LEVEL_OPT, &byLevel), CM_OK);
    EXPECT_EQ(Decisions(), 1u);
    for (BYTE i = 0; i < 10; ++i)
        EXPECT_EQ(m_Eva->GetWiFiLevelRecord(i).first.first, (i >= 2 && i <= 5) ? 150000u : 100000u) << int(i);

    // There are ten records, 0 to 9. Level 12 is taken as 9, so the move from 5 fills 6 through 9
    // and does not write past the end.
    byLevel = 12;
    ASSERT_EQ(m_Eva->SetOption(QoS_WIFI_LEVEL_OPT, &byLevel), CM_OK);
    EXPECT_EQ(m_Eva->GetWiFiLevelRecord(9).first.first, 150000u);
    EXPECT_EQ(m_Eva->GetWiFiLevelRecord(6).first.first, 150000u);

    // A weaker level whose record is lower brings its bandwidth back.
    SetDword(QoS_BW_OPT, 180000);
    byLevel = 0;
    // Level 0 was never covered by a move and still holds 100000, so the bandwidth drops from
    // 180000 to that, and the sink is told.
    ASSERT_EQ(m_Eva->SetOption(QoS_WIFI_LEVEL_OPT, &byLevel), CM_OK);
    EXPECT_EQ(m_Eva->GetBandwidth(), 100000u);
    EXPECT_EQ(Last().m_dwBandwidth, 100000u);
}

TEST_F(BandwidthEvaluatorTest, ApplicationBandwidthOnlyRaisesBeforeADecrease)
{
    CFakeMonitor mon(FALSE);
    Make(100000, &mon);
    SetDword(QoS_BW_OPT, 100000);
    // A lower value is accepted with CM_OK but changes nothing.
    SetDword(QoS_BW_OPT, 90000);
    EXPECT_EQ(m_Eva->GetBandwidth(), 100000u);
    SetDword(QoS_BW_OPT, 120000);
    EXPECT_EQ(m_Eva->GetBandwidth(), 120000u);

    SetDword(QoS_OUTPUT_RATE_OPT, 100000);
    Report(mon, ADJUST_DOWN, 0.1f, 0.1f, 100000);
    const DWORD dwDown = m_Eva->GetBandwidth();
    ASSERT_LT(dwDown, 120000u);
    // After a decrease even a much higher value is ignored, so the application can't undo what the
    // evaluator decided from the network.
    SetDword(QoS_BW_OPT, 500000);
    EXPECT_EQ(m_Eva->GetBandwidth(), dwDown);
}

// The drop flag and the mode keep the value given and read it back; a mode
// of another value than the current one, however true, brings a fresh damper.
TEST_F(BandwidthEvaluatorTest, FlagOptionsKeepTheValueGiven)
{
    CFakeMonitor mon;
    Make(100000, &mon);
    for (const DWORD dwOption : {QoS_DROP_FLAG_OPT, QoS_UDP_MODE_OPT}) {
        SCOPED_TRACE(dwOption);
        SetDword(dwOption, 2);
        DWORD dw = 0;
        ASSERT_EQ(m_Eva->GetOption(dwOption, &dw), CM_OK);
        // Read back as 2, not turned into 1.
        EXPECT_EQ(dw, 2u);
        // Back to 1, so the mode has a known value for the damper checks below.
        SetDword(dwOption, 1);
    }
    SetDword(QoS_INPUT_RATE_OPT, 1000000);
    Report(mon, ADJUST_UP, 0.0f, 0.0f, 100000);
    ASSERT_EQ(m_Eva->GetDamper()->GetState(), STATE_UP);
    // The same value again leaves the damper and its state alone.
    SetDword(QoS_UDP_MODE_OPT, 1);
    EXPECT_EQ(m_Eva->GetDamper()->GetState(), STATE_UP);
    SetDword(QoS_UDP_MODE_OPT, 2);
    // 1 and 2 both mean UDP, but the comparison is by value, so the damper is replaced by one of
    // the same kind and its UP state is lost.
    EXPECT_EQ(m_Eva->GetDamper()->GetState(), STATE_RESET);
    EXPECT_NE(dynamic_cast<const CExpopartitionDamper*>(m_Eva->GetDamper()), nullptr);
}

TEST_F(BandwidthEvaluatorTest, OptionsRefuseWhatTheyCannotTake)
{
    Make(100000);
    EXPECT_EQ(m_Eva->SetOption(QoS_MINBW_OPT, nullptr), CM_ERROR_FAILURE);
    EXPECT_EQ(m_Eva->SetOption(99, nullptr), CM_ERROR_FAILURE);
    EXPECT_EQ(m_Eva->SetOption(QoS_CONF_ID_OPT, nullptr), CM_ERROR_FAILURE);
    EXPECT_EQ(m_Eva->SetOption(QoS_PROBER_OPT, nullptr), CM_ERROR_FAILURE);
    DWORD dw = 0;
    EXPECT_EQ(m_Eva->GetOption(99, &dw), CM_ERROR_FAILURE);
    EXPECT_EQ(m_Eva->GetOption(QoS_BW_OPT, nullptr), CM_ERROR_FAILURE);
    SetDword(QoS_MINBW_OPT, 20000);
    EXPECT_EQ(m_Eva->GetOption(QoS_MINBW_OPT, &dw), CM_OK);
    EXPECT_EQ(dw, 20000u);
    BOOL bStart = TRUE;
    EXPECT_EQ(m_Eva->SetOption(QoS_START_PROBE_OPT, &bStart), CM_OK);
    // The start of probing is passed on to the sink as the option itself.
    EXPECT_EQ(m_Sink->m_Options.back(), static_cast<DWORD>(QoS_START_PROBE_OPT));
}

}  // namespace

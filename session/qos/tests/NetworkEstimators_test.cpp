// RTT, jitter and loss estimators, the windowed least RTT and the cache
// records, on the test clock stepped in milliseconds.
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/qos/NetworkEstimators.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTestClock.h"

namespace {

// Drives the estimators with hand-picked samples and compares both their answers and their
// internal fields with worked numbers. Time comes from a scoped test clock that moves only when a
// test advances it, so window and period limits can be hit to the millisecond. The order of
// advancing and feeding therefore matters: a step placed after the sample instead of before it
// changes the expected result. Some tests write fields directly to reach a state quickly, and
// several read the trace to tell which branch was taken.
typedef CNetworkMonitorTypes::CRTT CRTT;
typedef CNetworkMonitorTypes::CJitter CJitter;
typedef CNetworkMonitorTypes::CLossRate CLossRate;
typedef CNetworkMonitorTypes::CCacheForLost CCacheForLost;

const int64_t kStartUs = 100000000;  // 100 s on the tick clock

TEST(RttEstimatorTest, FirstSampleSetsEveryLevel)
{
    CCmTestClock::Scope clock(kStartUs);
    CRTT rtt;
    // The arguments are send time, then current time. The raw delay is 1030 - 1000 = 30, which is
    // raised to the minimum sample of 50. The fast and slow trends then start at a quarter and a
    // half of that: 12 (12.5 cut to a whole number) and 25.
    rtt.Update(1000, 1030);
    EXPECT_EQ(rtt.m_dwInstRTT, 50u);
    EXPECT_EQ(rtt.m_dwAvgRTT, 50u);
    EXPECT_EQ(rtt.m_dwMinRTT, 50u);
    EXPECT_EQ(rtt.m_dwMaxRTT, 50u);
    EXPECT_EQ(rtt.m_dwFastRTT, 12u);
    EXPECT_EQ(rtt.m_dwSlowRTT, 25u);
    EXPECT_EQ(rtt.m_RTTChange, CRTT::RTT_HOLD);
    EXPECT_EQ(rtt.m_dwLatestRTT, 50u);

    // Steady delay: the trends settle below the average.
    rtt.Update(2000, 2050);
    EXPECT_EQ(rtt.m_RTTChange, CRTT::RTT_DOWN);
    EXPECT_EQ(rtt.m_dwLatestRTT, 50u);
}

TEST(RttEstimatorTest, SampleIsAtMostFourTimesThePrevious)
{
    CCmTestClock::Scope clock(kStartUs);
    CRTT rtt;
    rtt.Update(0, 60);
    ASSERT_EQ(rtt.m_dwInstRTT, 60u);
    rtt.Update(0, 1000);
    // The raw delay is 1000, but the sample is held to 4 * 60 = 240 before it reaches the maximum
    // and the latest value, so one spike cannot enter them at full size.
    EXPECT_EQ(rtt.m_dwInstRTT, 240u);
    EXPECT_EQ(rtt.m_dwMaxRTT, 240u);
    EXPECT_EQ(rtt.m_dwLatestRTT, 240u);
}

TEST(RttEstimatorTest, AverageIsCappedByTheFloor)
{
    struct Case
    {
        const char* name;
        DWORD dwFloor;
        // The cap is the smaller of twice the floor and the floor plus 100. For 60 that is
        // min(120, 160) = 120, for 150 it is min(300, 250) = 250; the two rules meet at a floor of
        // 100.
        DWORD dwCap;
    } const kCases[] = {{"twice the floor", 60, 120}, {"floor plus 100", 150, 250}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmTestClock::Scope clock(kStartUs);
        CRTT rtt;
        rtt.Update(0, c.dwFloor);
        DWORD dwNow = 10000;
        // The raw delay stays at 1000 throughout. The 400 rounds take only 400 ms of clock time,
        // so the first sample remains inside the five-minute window and keeps the floor, and with
        // it the cap, fixed.
        for (int i = 0; i < 400; ++i) {
            CCmTestClock::AdvanceMs(1);
            rtt.Update(dwNow - 1000, dwNow);
            ++dwNow;
            // Checked in each round, because a final check alone would miss an average that
            // overshoots and is pulled back later.
            ASSERT_LE(rtt.m_dwAvgRTT, c.dwCap);
        }
        EXPECT_EQ(rtt.m_dwAvgRTT, c.dwCap);
        EXPECT_EQ(rtt.m_dwMinRTT, c.dwFloor);
        EXPECT_EQ(rtt.m_RTTChange, CRTT::RTT_UP);
    }
}

TEST(RttEstimatorTest, SendTimeAfterNowCountsAsZero)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    CCmTestClock::Scope clock(kStartUs);
    CRTT rtt;
    // An unsigned 4000 - 5000 would give a delay of over four billion. The sample is taken as 0
    // instead and then raised to 50.
    rtt.Update(5000, 4000);
    EXPECT_EQ(rtt.m_dwInstRTT, 50u);
    EXPECT_TRUE(trace.Contains("CNetworkMonitor::CRTT::Update overflow, now = 4000,dwPast = 5000"));

    // A clock that wrapped past the send time counts as a zero sample too.
    trace.Clear();
    // The ticks are compared as plain numbers: 16 is below 4294967040, so the sample is 0, raised
    // to 50, and not the 272 ms that a subtraction modulo 2^32 would give.
    rtt.Update(0xFFFFFF00u, 0x00000010u);
    EXPECT_EQ(rtt.m_dwInstRTT, 50u);
    EXPECT_TRUE(trace.Contains("CNetworkMonitor::CRTT::Update overflow, now = 16,dwPast = 4294967040"));
}

TEST(RttEstimatorTest, FloorFollowsTheLastFiveMinutes)
{
    CCmTestClock::Scope clock(kStartUs);
    CRTT rtt;
    rtt.Update(0, 50);
    for (int minute = 1; minute <= 4; ++minute) {
        CCmTestClock::AdvanceMs(60000);
        rtt.Update(0, 100);
        EXPECT_EQ(rtt.m_dwMinRTT, 50u);
    }
    CCmTestClock::AdvanceMs(60000);
    rtt.Update(0, 100);
    // The sample of 50 is now exactly 300000 ms old and has left the window. What remains are the
    // five samples of 100 from minutes one to five, so the floor rises to 100.
    EXPECT_EQ(rtt.m_RTTList.size(), 5u);
    EXPECT_EQ(rtt.m_dwMinRTT, 100u);
}

TEST(JitterEstimatorTest, HalfwayTowardsTheExtraDelay)
{
    CCmTestClock::Scope clock(kStartUs);
    CJitter jitter;
    struct Packet
    {
        DWORD dwRemote;
        DWORD dwLocal;
        // The value expected after the packet is processed. Extra delay is the local time elapsed
        // since the reference minus the remote time elapsed, and the jitter moves halfway to it in
        // whole milliseconds. In the fourth row 90 - 100 is negative and counts as 0, so 17
        // becomes 8.
        DWORD dwJitter;
    } const kPackets[] = {
        {1000, 5000, 0},   // the reference
        {1020, 5050, 15},  // (0 + 50 - 20) / 2
        {1040, 5060, 17},  // (15 + 60 - 40) / 2
        {1100, 5090, 8},   // earlier than the reference predicts: halved
        {990, 5100, 0},    // stamped before the reference: a new one
    };
    for (const Packet& p : kPackets) {
        CCmTestClock::AdvanceMs(1);
        jitter.Notify(p.dwRemote, p.dwLocal, FALSE);
        EXPECT_EQ(jitter.GetJitter(), p.dwJitter) << p.dwRemote;
    }
    // The last packet has become the reference. Its remote stamp, 990, lies before 1000, and the
    // restart also sets the jitter to 0 where mere halving would have left 4.
    EXPECT_EQ(jitter.m_dwStartRemoteTick, 990u);
    EXPECT_EQ(jitter.m_dwStartLocalTick, 5100u);
}

TEST(JitterEstimatorTest, ALocalTickThatWrappedBelowTheReferenceRestartsIt)
{
    CCmTestClock::Scope clock(kStartUs);
    CJitter jitter;
    jitter.Notify(1000, 0xFFFFFF00u, FALSE);
    CCmTestClock::AdvanceMs(1);
    // Local tick 0x10 is numerically below 0xFFFFFF00, so this packet becomes the reference.
    // Measured across the wrap, the extra delay would have been 272 - 20 = 252 and the jitter 126.
    jitter.Notify(1020, 0x10, FALSE);
    EXPECT_EQ(jitter.GetJitter(), 0u);
    EXPECT_EQ(jitter.m_dwStartRemoteTick, 1020u);
    EXPECT_EQ(jitter.m_dwStartLocalTick, 0x10u);
}

TEST(JitterEstimatorTest, ReanchorsOnThePacketOfLeastJitter)
{
    CCmTestClock::Scope clock(kStartUs);
    CJitter jitter;
    jitter.Notify(1000, 5000, FALSE);
    jitter.m_dwJitter = 5;
    // History entries hold a jitter, then the remote and local ticks of its packet, oldest first.
    // Two share the least jitter of 10, so the test can tell which of them is picked.
    jitter.m_MinJitterList = {{30, {2000, 6000}}, {10, {3000, 7010}}, {10, {4000, 8020}}};

    // Within five seconds the reference stays.
    CCmTestClock::AdvanceMs(4999);
    // Against the reference 1000/5000 the remote side advanced 7000 and the local side 7030, an
    // extra delay of 30.
    jitter.Notify(8000, 12030, FALSE);
    EXPECT_EQ(jitter.m_dwStartRemoteTick, 1000u);
    EXPECT_EQ(jitter.GetJitter(), (5u + 30u) / 2);

    // Five seconds on, with a small jitter, the reference moves to the packet
    // of least jitter in the history, the oldest of equal ones.
    CCmTestClock::AdvanceMs(1);
    jitter.Notify(9000, 13030, FALSE);
    EXPECT_EQ(jitter.m_dwStartRemoteTick, 3000u);
    EXPECT_EQ(jitter.m_dwStartLocalTick, 7010u);
    // The reference moves before the jitter is computed: from 3000/7010 the extra delay is 6020 -
    // 6000 = 20. The old reference would give 30, and the newer entry of equal jitter 10, so this
    // result also shows which packet was chosen.
    EXPECT_EQ(jitter.GetJitter(), (17u + 20u) / 2);

    // bSync always takes the current packet.
    jitter.Notify(9100, 13200, TRUE);
    EXPECT_EQ(jitter.m_dwStartRemoteTick, 9100u);
    // The packet is its own reference, so its extra delay is 0. The jitter is halved from 18 to 9
    // and not cleared, unlike after a backward stamp.
    EXPECT_EQ(jitter.GetJitter(), 18u / 2);

    // So do 120 seconds, whatever the jitter.
    jitter.m_dwJitter = 400;
    CCmTestClock::AdvanceMs(120000);
    jitter.Notify(20000, 30000, FALSE);
    EXPECT_EQ(jitter.m_dwStartRemoteTick, 20000u);
    EXPECT_EQ(jitter.GetJitter(), 400u / 2);
}

TEST(LossEstimatorTest, ElapsedSeq)
{
    struct Case
    {
        WORD wStart, wEnd, wExpected;
    } const kCases[] = {
        {65530, 5, 12}, {100, 95, 5}, {100, 100, 1}, {5, 65530, 65526}, {0, 65535, 0}, {65535, 0, 2},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(CLossRate::ElapsedSeq(c.wStart, c.wEnd), c.wExpected) << c.wStart << " " << c.wEnd;
}

// Feeds the sequence numbers one millisecond apart; returns the last answer.
CNetworkMonitorTypes::LOSS_RATE_RESULT Feed(CLossRate& loss, const std::vector<WORD>& seqs)
{
    // An empty list answers pending.
    CNetworkMonitorTypes::LOSS_RATE_RESULT rv = CNetworkMonitorTypes::LOSS_RATE_PENDING;
    for (WORD seq : seqs) {
        // Ten packets take only 10 ms here, so a test that expects a rate must advance the clock
        // by a second itself.
        CCmTestClock::AdvanceMs(1);
        rv = loss.Notify(seq, FALSE);
    }
    return rv;
}

TEST(LossEstimatorTest, QuarterLostOverTwoHundred)
{
    CCmTestClock::Scope clock(kStartUs);
    CLossRate loss;
    std::vector<WORD> seqs;
    for (WORD seq = 1; seq <= 200; ++seq) {
        // Drops 2, 6, 10 and so on up to 198: 50 of 200 numbers. Both ends, 1 and 200, are kept,
        // so the span is the full 200.
        if (seq % 4 != 2)
            seqs.push_back(seq);
    }
    ASSERT_EQ(seqs.size(), 150u);
    const WORD wLast = seqs.back();
    seqs.pop_back();
    // The tenth packet closes a batch, but a second has not passed.
    EXPECT_EQ(Feed(loss, seqs), CNetworkMonitorTypes::LOSS_RATE_PENDING);
    // The history gains one entry for ten packets: 149 packets make 14 entries, with nine packets
    // still in the open batch.
    EXPECT_EQ(loss.m_ReceiveHistory.size(), 14u);
    CCmTestClock::AdvanceMs(1000);
    // The 150th packet closes the fifteenth batch, now with more than a second gone, and the rate
    // is given as 1 - 150 / 200 = 0.25. Afterwards the history is cut down to nine entries.
    EXPECT_EQ(loss.Notify(wLast, FALSE), CNetworkMonitorTypes::LOSS_RATE_OK);
    EXPECT_FLOAT_EQ(loss.GetLossRate(), 0.25f);
    EXPECT_EQ(loss.m_ReceiveHistory.size(), 9u);
    EXPECT_EQ(loss.m_dwRemainSize, 9u);
}

TEST(LossEstimatorTest, SurplusAndHeavyLoss)
{
    CCmTestClock::Scope clock(kStartUs);
    CLossRate loss;
    // Ten packets over a span of eight (duplicates): no loss, two carried over.
    CCmTestClock::AdvanceMs(1000);
    EXPECT_EQ(Feed(loss, {1, 2, 3, 3, 4, 5, 6, 6, 7, 8}), CNetworkMonitorTypes::LOSS_RATE_OK);
    EXPECT_EQ(loss.GetLossRate(), 0.0f);
    EXPECT_EQ(loss.m_wPacketReceived, 2);

    // Half or more lost empties the history.
    CCmTestClock::AdvanceMs(1000);
    // The two packets carried over and these eight make ten, which closes the batch on the packet
    // numbered 80. Ten received over a span of more than seventy puts the loss well above one
    // half.
    EXPECT_EQ(Feed(loss, {9, 20, 30, 40, 50, 60, 70, 80}), CNetworkMonitorTypes::LOSS_RATE_OK);
    EXPECT_GE(loss.GetLossRate(), 0.5f);
    EXPECT_TRUE(loss.m_ReceiveHistory.empty());
    // The next count starts from the last packet seen.
    EXPECT_EQ(loss.m_wStartSequence, 80);
}

TEST(LossEstimatorTest, JumpsAndTheNewRoundRestartTheCount)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    CCmTestClock::Scope clock(kStartUs);
    CLossRate loss;
    CCmTestClock::AdvanceMs(1000);
    Feed(loss, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // Ten packets without a gap give a rate of 0, so a nonzero rate is planted to make the reset
    // below visible.
    loss.m_fLossRate = 0.1f;
    ASSERT_FALSE(loss.m_ReceiveHistory.empty());

    EXPECT_EQ(Feed(loss, {11, 200}), CNetworkMonitorTypes::LOSS_RATE_PENDING);
    EXPECT_TRUE(trace.Contains("CNetworkMonitor::CLossRate::IsInvalid overflow wSequenceId = 200"));
    EXPECT_TRUE(loss.m_ReceiveHistory.empty());
    EXPECT_EQ(loss.GetLossRate(), 0.0f);
    Feed(loss, {201});
    // The packet that jumped, 200, only triggers the reset and is not counted; the one after it
    // opens the new count.
    EXPECT_EQ(loss.m_wStartSequence, 201);
    EXPECT_EQ(loss.m_wPacketReceived, 1);

    // The counter wraps to 0: a new round that starts at 1.
    Feed(loss, {65534, 65535});
    trace.Clear();
    EXPECT_EQ(Feed(loss, {0}), CNetworkMonitorTypes::LOSS_RATE_PENDING);
    EXPECT_TRUE(trace.Contains("CNetworkMonitor::CLossRate::IsInvalid new round wSequenceId = 0"));
    // Packet 0 itself is not counted: the round is set to start at 1 with nothing received.
    EXPECT_EQ(loss.m_wStartSequence, 1);
    EXPECT_EQ(loss.m_wPacketReceived, 0);

    // A source switch clears everything.
    EXPECT_EQ(loss.Notify(5000, TRUE), CNetworkMonitorTypes::LOSS_RATE_PENDING);
    EXPECT_EQ(loss.m_wStartSequence, 5000);
    // Here the packet that reports the switch does count, as the first of the new source.
    EXPECT_EQ(loss.m_wPacketReceived, 1);
}

TEST(BaseRttTest, SlotsAndPeriods)
{
    BaseRTT base(120, 5000);
    EXPECT_EQ(base.GetBaseRTT(6000, 5000), -1);
    // The samples at 1000 and 3000 fall into the same 5000 ms slot, which keeps the lesser, 70.
    // The one at 6000 opens the next slot.
    base.Add(80, 1000);
    base.Add(70, 3000);
    base.Add(0, 3500);  // ignored
    base.Add(90, 6000);
    // The cutoff is the current time minus the period. 6000 - 2000 = 4000 leaves out the older
    // slot, while the 5000 below gives 1000 and takes it in. Had the sample of 0 been kept, that
    // second answer would be 0.
    EXPECT_EQ(base.GetBaseRTT(6000, 2000), 90);
    EXPECT_EQ(base.GetBaseRTT(6000, 5000), 70);
    EXPECT_EQ(base.GetBaseRTT(9000, 1000), 90);  // cutoff 8000 moved back to 5000
    // Both stored slots lie after the time asked about, so there is nothing to answer with.
    EXPECT_EQ(base.GetBaseRTT(500, 400), -1);
    base.Clear();
    EXPECT_EQ(base.GetBaseRTT(6000, 5000), -1);
}

// A history without slots or without a slot length keeps nothing and
// answers "none" instead of taking a remainder or a quotient by zero.
TEST(BaseRttTest, NoSlotsOrNoSlotLengthKeepNothing)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    struct Case
    {
        const char* name;
        int nSlots, tPerSlot;
    } const kCases[] = {{"no slots", 0, 5000}, {"negative slots", -1, 5000}, {"no slot length", 120, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        trace.Clear();
        BaseRTT base(c.nSlots, c.tPerSlot);
        // The failed assertion is traced and execution goes on, so the object exists and its
        // methods must cope with these values.
        EXPECT_TRUE(trace.Contains("Assert failed: nSlots > 0 && tPerSlot > 0"));
        base.Add(60, 1000);
        base.Add(50, 7000);
        EXPECT_EQ(base.GetBaseRTT(1000, 5000), -1);
        EXPECT_EQ(base.GetBaseRTT(7000, 10000), -1);
        base.Clear();
        EXPECT_EQ(base.GetBaseRTT(7000, 10000), -1);
    }
}

TEST(BaseRttTest, TimesPastTwentyFourDaysAndTheWrap)
{
    struct Case
    {
        const char* name;
        int64_t nFirst;
    } const kCases[] = {{"past 2^31 ms", INT32_MAX - 1000LL}, {"past 2^32 ms", 0xFFFFFFFFLL - 1000}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BaseRTT base(120, 5000);
        // Goes through uint32_t to give the int that a 32-bit tick would hold. In the first case
        // t0 is positive and t1 negative; in the second t0 is -1001 and t1 is 4999. Slot ages must
        // therefore come from wrapping differences, not from comparing signed values.
        const int t0 = static_cast<int>(static_cast<uint32_t>(c.nFirst));
        const int t1 = static_cast<int>(static_cast<uint32_t>(c.nFirst + 6000));
        base.Add(60, t0);
        base.Add(80, t1);
        EXPECT_EQ(base.GetBaseRTT(t1, 1000), 80);
        // The samples are 6000 ms apart and so cannot share a 5000 ms slot. The short period sees
        // only 80, the long one also reaches 60.
        EXPECT_EQ(base.GetBaseRTT(t1, 10000), 60);
        EXPECT_EQ(base.GetBaseRTT(t0, 1000), 60);
    }
}

TEST(CacheForLostTest, MovesHandOverTheBlock)
{
    CCmMessageBlock original(64);
    original.Write("0123456789", 10);
    CCacheForLost source;
    // The record takes over the duplicate and is responsible for releasing it; the original block
    // stays with this test.
    source.Hold(original.DuplicateChained(), 42);
    ASSERT_NE(source.m_pMB, nullptr);

    CCacheForLost moved(std::move(source));
    // The source must be left null, or both records would release the same block on destruction.
    EXPECT_EQ(source.m_pMB, nullptr);
    EXPECT_EQ(moved.m_wID, 42);
    ASSERT_NE(moved.m_pMB, nullptr);
    EXPECT_EQ(moved.m_pMB->GetChainedLength(), 10u);

    // A ring of slots: assigning into a full slot releases its block first.
    std::vector<CCacheForLost> ring(200);
    ring[42] = std::move(moved);
    CCacheForLost other;
    // 242 is 42 modulo 200, so this packet belongs in the slot that packet 42 still occupies.
    other.Hold(original.DuplicateChained(), 242);
    ring[42] = std::move(other);
    EXPECT_EQ(ring[42].m_wID, 242);
    EXPECT_EQ(moved.m_pMB, nullptr);
    ring.clear();  // each block released once (the sanitizer checks)
}

}  // namespace

// Receive statistics calculators: sequence comparisons, receive rate, queuing
// delay, loss per cycle and the RFC 3550 counters, driven by explicit times.
#include "video/rtp/MvxRtpStat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "video/platform/tests/MvxTraceRecorder.h"

namespace {

TEST(MvxSeqOptTest, ComparisonsAcrossTheWrap)
{
    struct Case
    {
        const char* name;
        WORD a;
        WORD b;
        bool moreThan;
    } const kCases[] = {
        {"plainly newer", 1000, 0, true},
        {"wrapped newer", 0, 62535, true},
        {"just outside the behind window", 0, 62534, false},
        {"far ahead still newer", 62534, 0, true},
        {"one past the newer window", 62535, 0, false},
        {"equal", 77, 77, false},
        {"one behind", 4, 5, false},
        {"one ahead over the wrap", 0, 65535, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.moreThan, MvxSeqOpt::MoreThan(c.a, c.b) != 0);
        EXPECT_EQ(c.moreThan, MvxSeqOpt::LessThan(c.b, c.a) != 0);
    }

    EXPECT_EQ(3, MvxSeqOpt::DistanceEx(65535, 1));
    EXPECT_EQ(1, MvxSeqOpt::DistanceEx(9, 9));
    EXPECT_EQ(0, MvxSeqOpt::DistanceEx(9, 8));
    EXPECT_TRUE(MvxSeqOpt::Neighbour(0, 65535));
    EXPECT_FALSE(MvxSeqOpt::Neighbour(65535, 0));
}

TEST(CMvxRtpThruputStatTest, IntervalsAndSmoothing)
{
    struct Step
    {
        DWORD len;
        DWORD now;
        bool closed;
        DWORD rate;  // after the step
    };
    struct Case
    {
        const char* name;
        bool smooth;
        std::vector<Step> steps;
    } const kCases[] = {
        {"2 Mbit/s then 1 Mbit/s smoothed",
         true,
         {{0, 0, false, 0}, {250000, 1000, true, 2000000}, {125000, 2000, true, 1400000}}},
        {"unsmoothed takes the new interval as it is",
         false,
         {{0, 0, false, 0}, {250000, 1000, true, 2000000}, {125000, 2000, true, 1000000}}},
        {"equal rates stay exactly equal",
         true,
         {{0, 0, false, 0},
          {123457, 1000, true, 987656},
          {123457, 2000, true, 987656},
          {123457, 3000, true, 987656}}},
        {"an interval closes only after its full length",
         true,
         {{1000, 0, false, 0}, {1000, 999, false, 0}, {1000, 1500, true, 16000}}},
        {"a sample before the interval start restarts with its own bytes",
         false,
         {{5000, 1000, false, 0}, {700, 400, false, 0}, {300, 1400, true, 8000}}},
        {"20 Mbit/s does not wrap at 32 bits",
         false,
         {{0, 0, false, 0}, {2500000, 1000, true, 20000000}}},
        {"a rate beyond 32 bits saturates",
         false,
         {{0, 0, false, 0}, {0xFFFFFFFFu, 1000, true, 0xFFFFFFFFu}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingTraceSink trace;
        CMvxRtpThruputStat stat(1000);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& s = c.steps[i];
            EXPECT_EQ(s.closed, stat.OnTraffIn(s.len, s.now, c.smooth ? TRUE : FALSE, 0.4) != 0);
            EXPECT_EQ(s.rate, stat.GetThruput());
        }
    }
}

TEST(CMvxRtpThruputStatTest, ClockStepBackIsTraced)
{
    RecordingTraceSink trace;
    CMvxRtpThruputStat stat(1000);
    stat.OnTraffIn(10, 5000, TRUE, 0.4);
    stat.OnTraffIn(10, 4000, TRUE, 0.4);
    EXPECT_TRUE(trace.Contains("MVX Warning: rtp_bit_rate_cal, now 4000, last 5000"));
}

// Packets every 20 ms whose one-way difference (arrival - send) is d.
void FeedDelay(CMvxDelayCal& cal, DWORD& sendTime, DWORD d, int packets, std::vector<DWORD>* delays = nullptr)
{
    for (int i = 0; i < packets; ++i) {
        sendTime += 20;
        cal.OnTickIn(sendTime, sendTime + d);
        if (delays)
            delays->push_back(cal.GetDelay());
    }
}

TEST(CMvxDelayCalTest, ConstantDifferenceThenStep)
{
    CMvxDelayCal cal;
    DWORD send = 100000;
    std::vector<DWORD> delays;
    FeedDelay(cal, send, 40, 100, &delays);
    for (DWORD d : delays)
        EXPECT_EQ(0u, d);

    delays.clear();
    FeedDelay(cal, send, 440, 4, &delays);
    EXPECT_EQ((std::vector<DWORD>{25, 48, 70, 90}), delays);
}

// Values the 32-bit forms cannot carry: a zero interval divides nothing, and
// a sender clock that jumps by half the clock's range keeps the smoothed
// delay within its 32 bits (the sanitizer build traps a signed overflow).
TEST(CMvxRtpStatEdgesTest, ZeroIntervalAndClockJumps)
{
    RecordingTraceSink trace;
    CMvxRtpThruputStat zero(0);
    EXPECT_TRUE(trace.Contains("dwIntevl != 0"));
    EXPECT_FALSE(zero.OnTraffIn(100, 1000, FALSE, 0.0));
    EXPECT_FALSE(zero.OnTraffIn(100, 1000, FALSE, 0.0));
    EXPECT_TRUE(zero.OnTraffIn(100, 1001, FALSE, 0.0));

    CMvxDelayCal cal;
    DWORD send = 100000;
    FeedDelay(cal, send, 0x80000001u, 1);
    std::vector<DWORD> delays;
    FeedDelay(cal, send, 0x7FFFFFFFu, 200, &delays);
    for (DWORD d : delays)
        EXPECT_LE(d, static_cast<DWORD>(INT32_MAX));
}

TEST(CMvxDelayCalTest, ReferenceFollowsANewMinimum)
{
    CMvxDelayCal cal;
    DWORD send = 0;
    FeedDelay(cal, send, 300, 50);
    // A smaller difference becomes the reference at once: no delay builds up.
    FeedDelay(cal, send, 250, 1);
    EXPECT_EQ(0u, cal.GetDelay());
    std::vector<DWORD> delays;
    FeedDelay(cal, send, 250, 20, &delays);
    for (DWORD d : delays)
        EXPECT_EQ(0u, d);
}

TEST(CMvxDelayCalTest, LongSteadyHighPhaseBecomesTheNewNormal)
{
    CMvxDelayCal cal;
    DWORD send = 0;
    // 10 s low, then the difference rises by 500 ms and stays.
    FeedDelay(cal, send, 100, 500);
    FeedDelay(cal, send, 600, 3700);  // to 84 s
    EXPECT_GT(cal.GetDelay(), 450u);
    // 75 s after the last re-base the smoothed high level (which the
    // truncating average leaves a little below the true one) is accepted.
    FeedDelay(cal, send, 600, 200);  // to 88 s
    EXPECT_LT(cal.GetDelay(), 60u);
}

TEST(CMvxDelayCalTest, ArrivalBeforeTheLastRebaseIsAnAssertion)
{
    RecordingTraceSink trace;
    CMvxDelayCal cal;
    cal.OnTickIn(1000, 5000);
    // The same one-way difference, arriving before the reference was set.
    cal.OnTickIn(0, 4000);
    EXPECT_TRUE(trace.Contains("Assert failed: (dwNow >= m_dwLatestUpdateTick)"));
}

// Loss scenario: one packet every 10 ms from time 0 with the sequence rising
// by one; `missing` returns true for the numbers never sent.
struct LossRun
{
    CMmLossRateCal cal{1000};
    DWORD now = 0;
    WORD seq = 0;

    template <typename Missing>
    void Run(int packets, Missing missing)
    {
        for (int i = 0; i < packets; ++i) {
            if (!missing(seq))
                cal.OnSeqIn(seq, now);
            ++seq;
            now += 10;
        }
    }
};

TEST(CMmLossRateCalTest, CycleScenarios)
{
    struct Case
    {
        const char* name;
        bool (*missing)(WORD);
        WORD firstCycle;
        WORD laterCycles;
    } const kCases[] = {
        {"no loss: the first cycle misses its starting packet", [](WORD) { return false; }, 14, 0},
        {"every tenth missing", [](WORD s) { return s % 10 == 5; }, 119, 100},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LossRun run;
        run.Run(101, c.missing);  // times 0..1000: the first cycle closes
        EXPECT_EQ(c.firstCycle, run.cal.GetLossRate());
        for (int cycle = 2; cycle <= 8; ++cycle) {
            SCOPED_TRACE(cycle);
            run.Run(100, c.missing);
            EXPECT_EQ(c.laterCycles, run.cal.GetLossRate());
        }
    }
}

TEST(CMmLossRateCalTest, JumpFarAheadRestartsTheCycleUncounted)
{
    RecordingTraceSink trace;
    CMmLossRateCal cal(1000);
    for (WORD s = 0; s <= 50; ++s)
        cal.OnSeqIn(s, s * 10u);
    cal.OnSeqIn(3050, 505);  // 3000 numbers ahead of the newest (50)
    EXPECT_TRUE(trace.Contains("desc=sequbreak2"));
    // The restarted cycle starts from 3050, uncounted, like a first cycle.
    for (WORD i = 1; i <= 100; ++i)
        cal.OnSeqIn(static_cast<WORD>(3050 + i), 505u + i * 10u);
    EXPECT_EQ(14, cal.GetLossRate());
}

TEST(CMmLossRateCalTest, CycleWithoutNewerPacketAddsNoHistory)
{
    RecordingTraceSink trace;
    CMmLossRateCal cal(1000);
    for (WORD s = 0; s <= 50; ++s)
        cal.OnSeqIn(s, s * 10u);
    // A late copy closes the first cycle: 51 numbers, 51 counted.
    cal.OnSeqIn(50, 1200);
    EXPECT_EQ(0, cal.GetLossRate());
    EXPECT_FALSE(trace.Contains("desc=nopacketcoming"));
    // The next cycle sees nothing newer than its start.
    cal.OnSeqIn(50, 2300);
    EXPECT_TRUE(trace.Contains("desc=nopacketcoming"));
    EXPECT_EQ(0, cal.GetLossRate());
}

TEST(CMmLossRateCalTest, ClockBackRestartsTheCycleTimer)
{
    RecordingTraceSink trace;
    CMmLossRateCal cal(1000);
    cal.OnSeqIn(1, 5000);
    cal.OnSeqIn(2, 4000);
    EXPECT_TRUE(trace.Contains("MVX Error: CMmLossRateCal::OnSeqIn, Error, LaunchTime=5000, NowTime=4000"));
}

TEST(CMmLossRateCalTest, ZeroCycleFallsBackToOneSecond)
{
    RecordingTraceSink trace;
    CMmLossRateCal cal(0);
    EXPECT_TRUE(trace.Contains("CMmLossRateCal::CMmLossRateCal, Error"));
    EXPECT_TRUE(trace.Contains("CMmLossRateCal::CMmLossRateCal, statcycle=1000, numscyc=6"));
}

typedef std::vector<std::pair<WORD, DWORD>> Arrivals;  // sequence, time

// Seq 0 at 0, the odd numbers 1..199 in the body of the first cycle, and
// 200 in its tail closing it: 200 numbers, 100 counted.
Arrivals HalfLost()
{
    Arrivals a = {{0, 0}};
    for (WORD s = 1; s < 200; s += 2)
        a.push_back({s, s});
    a.push_back({200, 1000});
    return a;
}

// A clean stream, one packet every 10 ms, through the first cycle.
Arrivals CleanFirstCycle()
{
    Arrivals a;
    for (WORD s = 0; s <= 100; ++s)
        a.push_back({s, s * 10u});
    return a;
}

TEST(CMmLossRateCalTest, LossInTwoHundredFiftySixths)
{
    struct Case
    {
        const char* name;
        Arrivals arrivals;
        WORD perMille;
        BYTE ex;
    } const kCases[] = {
        {"first cycle of a clean stream", CleanFirstCycle(), 14, 3},
        {"half lost", HalfLost(), 500, 128},
        // The break restarts the cycle on 5000; its late copy closes a cycle
        // of one number with none counted. 256 does not fit the byte.
        {"all lost", {{0, 0}, {5000, 10}, {5000, 1010}}, 1000, 255},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingTraceSink trace;
        CMmLossRateCal cal(1000);
        for (const auto& a : c.arrivals)
            cal.OnSeqIn(a.first, a.second);
        EXPECT_EQ(c.perMille, cal.GetLossRate());
        EXPECT_EQ(c.ex, cal.GetLossRateEx());
        EXPECT_EQ(c.perMille > 500, trace.Contains("desc=largeloss"));
    }
}

TEST(CMvxRtpStatTest, JitterOnMillisecondTimes)
{
    CMvxRtpStat stat;
    stat.InputData(1, 0, 1000);
    EXPECT_EQ(0u, stat.GetJitter());
    stat.InputData(2, 100, 1120);  // D = 120 - 100 = 20
    EXPECT_EQ(1u, stat.GetJitter());
    // A transit time swinging by exactly 2^31 ms (D = INT32_MIN) moves the
    // jitter up: 1 + (2^31 - 1) / 16.
    stat.InputData(3, 120 + 0x80000000u, 1140);
    EXPECT_EQ(134217728u, stat.GetJitter());
}

// More than 16,777,215 packets lost since the last report: the lost count
// times 256 leaves 32 bits (signed ones past 8,388,607), and the fraction is
// still the lost share of the expected packets, not a wrapped product's.
TEST(CMvxRtpStatTest, LossFractionOfAVeryLongGap)
{
    struct Counters
    {
        uint32_t m_base_sequence = 0;
        uint16_t m_highest_sequence = 0;
        uint32_t m_circle_count = 0;
        uint32_t m_received_packets = 0;
        uint32_t m_expected_packets = 0;
        uint32_t m_last_received_packets = 0;
        uint32_t m_last_expected_packets = 0;
        uint32_t m_loss_rate = 0;
        int32_t m_jitter = 0;
        uint32_t m_last_rtp_sended_time = 0;
        uint32_t m_last_rtp_received_time = 0;
    } s;
    // Three packets a round of the 16-bit numbers, for 400 rounds.
    for (int round = 0; round < 400; ++round)
        for (unsigned short seq : {10, 30000, 60000})
            MvxCountReceivedPacket(s, seq, 0, 0);
    const uint64_t lost = uint64_t{s.m_expected_packets} - s.m_last_received_packets;
    ASSERT_GT(lost, 16777215u);
    EXPECT_EQ(s.m_loss_rate, lost * 256u / s.m_expected_packets);
    EXPECT_EQ(s.m_loss_rate, 255u);
}

}  // namespace

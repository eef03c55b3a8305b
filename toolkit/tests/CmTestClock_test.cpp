// The test clock: every time source of the toolkit follows it while it is
// installed, timer queues fire on it, stopwatches measure it, and the system
// clocks come back when it is removed.
#include <gtest/gtest.h>

#include <sys/time.h>

#include "toolkit/CmTestClock.h"
#include "toolkit/CmTickPolicy.h"
#include "toolkit/CmTimerQueueBase.h"
#include "toolkit/CmUtilMisc.h"

namespace {

class CCountingHandler : public ICmTimerHandler
{
public:
    void OnTimeout(const CCmTimeValue& aCurTime, void*) override
    {
        ++m_nFired;
        m_tvLast = aCurTime;
    }

    int m_nFired = 0;
    CCmTimeValue m_tvLast;
};

int64_t SystemWallUs()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

TEST(CmTestClockTest, EveryClockReadsOneSource)
{
    const int64_t nWallBefore = SystemWallUs();
    CCmTestClock::Scope clock(5000000);
    ASSERT_TRUE(CCmTestClock::IsInstalled());
    EXPECT_EQ(tick_policy::now(), 5000000);
    EXPECT_EQ(low_tick_policy::now(), 5000000);
    EXPECT_EQ(timer_fact<tick_policy>::now(), 5000000);

    // The wall clock starts at the time of day and moves with the tick.
    const int64_t nWall = timer_policy::now();
    EXPECT_GE(nWall, nWallBefore);
    EXPECT_LE(nWall, SystemWallUs());
    const CCmTimeValue tvDay = CCmTimeValue::GetTimeOfDay();
    EXPECT_EQ(static_cast<int64_t>(tvDay.GetSec()) * 1000000 + tvDay.GetUsec(), nWall);

    CCmTestClock::AdvanceMs(1);
    EXPECT_EQ(tick_policy::now(), 5001000);
    EXPECT_EQ(low_tick_policy::now(), 5001000);
    EXPECT_EQ(timer_policy::now(), nWall + 1000);
    EXPECT_EQ(get_tick_count(), static_cast<uint32_t>((nWall + 1000) / 1000));

    CCmTestClock::Set(7000000);
    EXPECT_EQ(tick_policy::now(), 7000000);
    EXPECT_EQ(timer_policy::now(), nWall + 2000000);
}

TEST(CmTestClockTest, TimerQueueFiresWhenTheClockReachesTheExpiry)
{
    CCmTestClock::Scope clock(1000000);
    CCmTimerQueueOrderedList queue;
    CCountingHandler handler;
    ASSERT_EQ(queue.ScheduleTimer(&handler, nullptr, CCmTimeValue(0, 10000), 0), CM_OK);

    CCmTestClock::AdvanceMs(9);
    CCmTimeValue tvRemain;
    EXPECT_EQ(queue.CheckExpire(&tvRemain), 0);
    EXPECT_EQ(tvRemain, CCmTimeValue(0, 1000));

    CCmTestClock::AdvanceMs(1);
    EXPECT_EQ(queue.CheckExpire(), 1);
    EXPECT_EQ(handler.m_tvLast, CCmTimeValue::GetTimeOfDay());

    // Periods missed while nobody looked are skipped, not repeated.
    CCmTestClock::AdvanceMs(35);
    EXPECT_EQ(queue.CheckExpire(&tvRemain), 1);
    EXPECT_EQ(tvRemain, CCmTimeValue(0, 5000));
    EXPECT_EQ(handler.m_nFired, 2);
    EXPECT_EQ(queue.CancelTimer(&handler), CM_OK);
}

TEST(CmTestClockTest, StopwatchesMeasureTheTestClock)
{
    CCmTestClock::Scope clock(10000000);
    low_ticker ticker;
    EXPECT_EQ(ticker.latest_tag(), 10000000);
    CCmTestClock::AdvanceMs(999);
    EXPECT_EQ(ticker.elapsed_mills(), 999);
    EXPECT_FALSE(ticker.overtime_sec(1));
    EXPECT_FALSE(ticker.overtime_mills(1000));
    CCmTestClock::AdvanceMs(1);
    EXPECT_TRUE(ticker.overtime_sec(1));
    EXPECT_TRUE(ticker.overtime_mills(1000));
    EXPECT_EQ(ticker.elapsed(), 1000000);
    // Against a reading taken once by the caller.
    EXPECT_EQ(ticker.elapsed_mills(ticker.latest_tag() + 2500000), 2500);
    EXPECT_TRUE(ticker.overtime_sec(2, ticker.latest_tag() + 2000000));
    EXPECT_FALSE(ticker.overtime_mills(2001, ticker.latest_tag() + 2000000));

    // Whole seconds count from the second boundaries, not from the start.
    ticker.reset(10900000);
    CCmTestClock::Set(11000000);
    EXPECT_EQ(ticker.elapsed_sec(), 1);
    EXPECT_EQ(ticker.elapsed_mills(), 100);

    // A start after now: the clock wrapped, the span to its largest value counts.
    ticker.reset(tick_policy::max_time_value() - 500);
    CCmTestClock::Set(1500);
    EXPECT_EQ(ticker.elapsed(), 2000);
}

TEST(CmTestClockTest, SystemClocksReturnAfterUninstall)
{
    {
        CCmTestClock::Scope clock(0);
        CCmTestClock::AdvanceMs(5);
        EXPECT_EQ(tick_policy::now(), 5000);
    }
    EXPECT_FALSE(CCmTestClock::IsInstalled());
    CCmTestClock::AdvanceMs(5);  // nothing installed: no effect
    const int64_t nWall = timer_policy::now();
    EXPECT_LE(std::llabs(nWall - SystemWallUs()), 1000000);
    const CCmTimeValue tvDay = CCmTimeValue::GetTimeOfDay();
    EXPECT_LE(std::llabs(static_cast<int64_t>(tvDay.GetSec()) * 1000000 + tvDay.GetUsec() - SystemWallUs()), 1000000);
}

}  // namespace

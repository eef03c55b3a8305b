// Clock policies, the stopwatch template and broken-down times.
#include "video/platform/MvxClockPolicy.h"
#include "video/platform/MvxClockTicks.h"

#include <gtest/gtest.h>

#include <sys/time.h>
#include <sys/times.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// A clock the test sets by hand.
struct ManualPolicy
{
    static int64_t now() { return s_now; }
    // Static because the stopwatch template calls the policy without an instance. The value
    // outlives a test, so a test sets it before use.
    static int64_t s_now;
};
int64_t ManualPolicy::s_now = 0;

TEST(MvxClockPolicyTest, TickLengthAndTickClock)
{
    EXPECT_EQ(mvx_clock_detail::TickLengthFor(100), 10u);
    // 1000 / 300 is 3.33 ms, and the fraction is dropped.
    EXPECT_EQ(mvx_clock_detail::TickLengthFor(300), 3u);
    EXPECT_EQ(mvx_clock_detail::TickLengthFor(1000), 1u);
    // A failed rate query (-1) or no rate gives no tick length.
    EXPECT_EQ(mvx_clock_detail::TickLengthFor(-1), 0u);
    EXPECT_EQ(mvx_clock_detail::TickLengthFor(0), 0u);
    EXPECT_EQ(mvx_clock_detail::TicksToUsec(4321, 10), 4321LL * 10 * 1000);
    // times() is narrowed to 32 bits further down, so a tick count can be negative; the conversion
    // must keep the sign.
    EXPECT_EQ(mvx_clock_detail::TicksToUsec(-5, 10), -50000);

    MvxPretInitialationTimer* holder = MvxPretInitialationTimer::Instance();
    EXPECT_EQ(holder, MvxPretInitialationTimer::Instance());
    EXPECT_EQ(holder->m_InitialValue, mvx_clock_detail::TickLengthFor(sysconf(_SC_CLK_TCK)));

    // The tick clock is times() in microseconds, one tick fine, read on
    // every call: it lies between two reads of times() around it.
    const int64_t tick = holder->m_InitialValue * 1000;
    // 200 rounds of at least 0.5 ms last 100 ms or more, so at 100 ticks a second the loop crosses
    // several tick edges.
    for (int i = 0; i < 200; ++i) {
        tms buf;
        int64_t before = mvx_clock_detail::TicksToUsec(static_cast<int32_t>(times(&buf)), holder->m_InitialValue);
        int64_t now = mvx_timer_fact<mvx_tick_policy>::now();
        int64_t after = mvx_clock_detail::TicksToUsec(static_cast<int32_t>(times(&buf)), holder->m_InitialValue);
        EXPECT_GE(now, before);
        EXPECT_LE(now, after);
        EXPECT_EQ(now % tick, 0);
        usleep(500);
    }
}

TEST(MvxClockPolicyTest, WallClockMatchesGettimeofday)
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    int64_t expected = static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
    int64_t now = mvx_timer_policy::now();
    EXPECT_GE(now, expected);
    EXPECT_LT(now - expected, 1000000);
}

TEST(MvxClockPolicyTest, StopwatchElapsedAndWrap)
{
    ManualPolicy::s_now = 1000;
    // With -1 the watch starts at the policy's current time, here 1000.
    mvx_timer_fact<ManualPolicy> watch(-1);
    EXPECT_EQ(watch.latest_tag(), 1000);
    ManualPolicy::s_now = 3501000;
    // 3501000 - 1000 is 3500000 us, or 3500 ms. The seconds are cut from 3.5 to 3.
    EXPECT_EQ(watch.elapsed(), 3500000);
    EXPECT_EQ(watch.elapsed_mills(), 3500);
    EXPECT_EQ(watch.elapsed_sec(), 3);
    // The limit itself does not count as overtime. overtime_sec(3) is false although 3.5 s have
    // passed, because the elapsed time is cut to 3 whole seconds before comparing.
    EXPECT_TRUE(watch.overtime(3499999));
    EXPECT_FALSE(watch.overtime(3500000));
    EXPECT_TRUE(watch.overtime_mills(3499));
    EXPECT_FALSE(watch.overtime_sec(3));

    // A start 5 us after now is taken as a wrapped clock.
    watch.reset(ManualPolicy::s_now + 5);
    // The start is 3501005 and now is 3501000, so the wrap formula gives the maximum less 5.
    EXPECT_EQ(watch.elapsed(), (MVX_MAX_INT64_PLUS_VAL - (ManualPolicy::s_now + 5)) + ManualPolicy::s_now);
    // A start equal to the maximum is not treated as a wrap: the plain difference is returned, and
    // it is negative.
    watch.reset(MVX_MAX_INT64_PLUS_VAL);
    EXPECT_EQ(watch.elapsed(), ManualPolicy::s_now - MVX_MAX_INT64_PLUS_VAL);
    EXPECT_LT(watch.elapsed(), 0);
    EXPECT_EQ(mvx_timer_fact<ManualPolicy>::now(), ManualPolicy::s_now);

    mvx_timer wall(-1);
    EXPECT_GE(wall.elapsed(), 0);
}

TEST(MvxClockPolicyTest, TickTypeSplitsMicroseconds)
{
    long long value = 1 * MVX_USEC_PER_HOUR + 2 * MVX_USEC_PER_MIN + 3 * MVX_USEC_PER_SEC + 4 * 1000 + 5;
    mvx_tick_type t(value);
    EXPECT_EQ(t.tk_hour, 1u);
    EXPECT_EQ(t.tk_min, 2u);
    EXPECT_EQ(t.tk_sec, 3u);
    EXPECT_EQ(t.tk_millisec, 4u);
    EXPECT_EQ(t.tk_microsec, 5u);
    // Hours are the largest unit and do not roll over into days, so 25 stays 25.
    t.reset(25 * MVX_USEC_PER_HOUR);
    EXPECT_EQ(t.tk_hour, 25u);
    EXPECT_EQ(t.tk_min, 0u);
}

TEST(MvxClockPolicyTest, TimeTypeIsLocalTimeWithFullYearAndMonthFromOne)
{
    const char* oldTz = getenv("TZ");
    // Copied into a string because the setenv calls below may invalidate the pointer getenv
    // returned.
    std::string saved = oldTz ? oldTz : "";
    struct Case
    {
        // POSIX zone strings count hours west of UTC: EST5 is five hours behind, which puts the
        // epoch on the evening of 31 December 1969, and JST-9 is nine hours ahead.
        const char* tz;
        int year, mon, mday, hour;
    } const kCases[] = {{"UTC0", 1970, 1, 1, 0}, {"EST5", 1969, 12, 31, 19}, {"JST-9", 1970, 1, 1, 9}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tz);
        setenv("TZ", c.tz, 1);
        tzset();
        mvx_time_type t(1234);
        EXPECT_EQ(t.tm_year, c.year);
        EXPECT_EQ(t.tm_mon, c.mon);
        EXPECT_EQ(t.tm_mday, c.mday);
        EXPECT_EQ(t.tm_hour, c.hour);
        // 1234 us after the epoch is 1 ms and 234 us.
        EXPECT_EQ(t.tm_millisec, 1u);
        EXPECT_EQ(t.tm_microsec, 234u);
    }
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // The C library must reread TZ after the restore, or later tests would run in the last case's
    // zone.
    tzset();

    mvx_time_type now = mvx_formatted_timer::now();
    EXPECT_GE(now.tm_year, 2020);
    EXPECT_GE(now.tm_mon, 1);
    EXPECT_LE(now.tm_mon, 12);
    mvx_tick_type ticks = mvx_formatted_ticker::now();
    EXPECT_LT(ticks.tk_min, 60u);
}

}  // namespace

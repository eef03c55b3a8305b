// The RTP library's seconds-and-microseconds values.
#include "video/rtp/MvxRtpTime.h"

#include <gtest/gtest.h>

struct _timer_tTestPeer
{
    static unsigned char GetState(const _timer_t& aTimer) { return aTimer.get_state(); }
};

namespace {

TEST(MvxRtpTimeTest, NtpFractionConversions)
{
    EXPECT_EQ(_time_t::frac2usec(2147483648u), 500000u);
    EXPECT_EQ(_time_t::usec2frac(1), 4294u);
    EXPECT_EQ(_time_t::usec2frac(999999), 4294963001u);
    _time_t t;
    t.set_by_sec_frac(7, 2147483648u);
    EXPECT_EQ(t.getsecond(), 7u);
    EXPECT_EQ(t.getusecond(), 500000u);
    t.set_by_sec_usec(8, 1);
    EXPECT_EQ(t.getfraction(), 4294u);
}

TEST(MvxRtpTimeTest, ArithmeticAndComparisons)
{
    EXPECT_TRUE(_time_t(5, 1500000) == _time_t(6, 500000));
    EXPECT_TRUE(_time_t(5, 999999) < _time_t(6, 0));
    EXPECT_TRUE(_time_t(6, 1) > _time_t(5, 1000000));
    EXPECT_TRUE(_time_t(6, 1) >= _time_t(6, 1));
    EXPECT_TRUE(_time_t(6, 1) != _time_t(6, 2));

    _time_t t(10, 900000);
    t + 1200000.0;
    EXPECT_EQ(t.getsecond(), 12u);
    EXPECT_EQ(t.getusecond(), 100000u);
    t - 300000.0;
    EXPECT_EQ(t.getsecond(), 11u);
    EXPECT_EQ(t.getusecond(), 800000u);
    t - 2000000.0;
    EXPECT_EQ(t.getsecond(), 9u);
    EXPECT_EQ(t.getusecond(), 800000u);
    EXPECT_DOUBLE_EQ(_time_t(12, 100) - _time_t(10, 900100), 1100000.0);
    EXPECT_DOUBLE_EQ(_time_t(10, 0) - _time_t(12, 0), -2000000.0);

    _time_t now = _time_t::now();
    EXPECT_GT(now.getsecond(), 1600000000u);
}

TEST(MvxRtpTimeTest, StopwatchStates)
{
    _timer_t timer;
    EXPECT_EQ(_timer_tTestPeer::GetState(timer), _timer_t::STATE_STOPPED);
    EXPECT_EQ(timer.get_elapsed_time(), 0);
    timer.start();
    EXPECT_EQ(_timer_tTestPeer::GetState(timer), _timer_t::STATE_RUNNING);
    usleep(2000);
    double running = timer.get_elapsed_time();
    EXPECT_GE(running, 2000);

    timer.pause();
    double paused = timer.get_elapsed_time();
    usleep(2000);
    EXPECT_NEAR(timer.get_elapsed_time(), paused, 200);
    timer.start();
    EXPECT_NEAR(timer.get_elapsed_time(), paused, 1000);

    timer.seek(5000000);
    EXPECT_NEAR(timer.get_elapsed_time(), 5000000, 1000);
    timer.stop();
    EXPECT_EQ(timer.get_elapsed_time(), 0);
}

}  // namespace

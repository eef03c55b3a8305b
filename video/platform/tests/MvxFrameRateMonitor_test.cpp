// Frame-rate monitor (measuring and reporting) and frame-rate filter
// (thinning to a target), on made-up millisecond times.
#include "video/platform/MvxFrameRateMonitor.h"

#include <gtest/gtest.h>

#include <limits>

#include "video/platform/tests/MvxTraceRecorder.h"

// Reads the filter's stored target.
struct CFrameRateFilterTestPeer
{
    static float GetTargetFps(const CFrameRateFilter& f) { return f.GetTargetFps(); }
};

namespace {

// Feeds frames every `step` ms from `start`; returns the time of the first
// frame that reported a change (0 when none did) and leaves `now` after the
// last frame.
DWORD FeedUntilReport(CFrameRateMonitor& monitor, DWORD start, DWORD step, int frames, float& rate)
{
    DWORD now = start;
    for (int i = 0; i < frames; ++i, now += step) {
        bool changed = false;
        rate = monitor.CalcFps(now, changed);
        if (changed)
            return now;
    }
    return 0;
}

} // namespace

TEST(CFrameRateMonitor, SmallChangeWaitsThirtySeconds)
{
    CFrameRateMonitor monitor;
    float rate = 0;
    // The first frame (more than a second after 0) starts the window; the
    // first measurement, 25 fps at 12000 ms, is within 10 % of 24.
    DWORD reported = FeedUntilReport(monitor, 10000, 40, 2000, rate);
    EXPECT_EQ(42000u, reported);
    EXPECT_FLOAT_EQ(25.0f, rate);
}

TEST(CFrameRateMonitor, LargeChangeIsReportedAtOnceAndClamped)
{
    struct Case
    {
        const char* name;
        DWORD step;
        float initial;
        float expected;
    } const kCases[] = {
        {"50 fps clamps to 30", 20, 24.0f, 30.0f},
        {"12.5 fps", 80, 24.0f, 12.5f},
        {"1 fps from 0.5 s steps is 2", 500, 24.0f, 2.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CFrameRateMonitor monitor;
        monitor.SetInitFps(c.initial);
        float rate = 0;
        DWORD reported = FeedUntilReport(monitor, 5000, c.step, 60, rate);
        EXPECT_EQ(5000u + 50 * c.step, reported) << "the first measurement reports";
        EXPECT_FLOAT_EQ(c.expected, rate);
    }
}

TEST(CFrameRateMonitor, GapOfASecondRestartsCounting)
{
    struct Case
    {
        DWORD gap;
        bool reported;
    } const kCases[] = {{999, true}, {1000, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.gap);
        CFrameRateMonitor monitor;
        bool changed = false;
        monitor.CalcFps(5000, changed); // starts the window
        DWORD now = 5000;
        for (int i = 1; i < 50; ++i)
            monitor.CalcFps(now += 40, changed);
        EXPECT_FALSE(changed);
        // The 50th frame after the start, after a long pause: 50 frames in
        // 2959 ms is 16.9 fps, a large change, unless the pause restarted
        // the count.
        float rate = monitor.CalcFps(now += c.gap, changed);
        EXPECT_EQ(c.reported, changed);
        if (c.reported) {
            EXPECT_NEAR(50 / 2.959, rate, 0.01);
        } else {
            EXPECT_FLOAT_EQ(24.0f, rate);
        }
    }
}

TEST(CFrameRateMonitor, DeliverySchedule)
{
    RecordingTraceSink recorder;
    CFrameRateMonitor monitor;
    EXPECT_TRUE(monitor.TimeToDeliver(1000, 30.0f)) << "no slot yet; next at 1033";
    EXPECT_FALSE(monitor.TimeToDeliver(1033 - 17, 30.0f));
    EXPECT_TRUE(monitor.TimeToDeliver(1033 - 16, 30.0f));
    EXPECT_FALSE(monitor.TimeToDeliver(1066 - 17, 30.0f)) << "the slot moved on by one interval";
    EXPECT_TRUE(monitor.TimeToDeliver(1200, 30.0f)) << "late: a new schedule from now";
    EXPECT_TRUE(monitor.TimeToDeliver(1200 + 33, 30.0f));

    EXPECT_FALSE(monitor.TimeToDeliver(2000, 0.0f));

    // A rate whose interval passes the clock's range sets the slot as far
    // ahead as the clock goes, just before now: a frame 1000 ms before it is early.
    EXPECT_TRUE(monitor.TimeToDeliver(50000, 1.0e-7f));
    EXPECT_FALSE(monitor.TimeToDeliver(50000 - 1 - 1000, 30.0f));
    EXPECT_TRUE(recorder.Contains("MvxFrameRateMonitor:"));
    EXPECT_TRUE(recorder.Contains(" Assert failed: (fTargetFps>0)"));
}

TEST(CFrameRateFilter, ThinsToTheTargetRate)
{
    CFrameRateFilter filter;
    const struct
    {
        DWORD time;
        bool passed;
    } kFrames[] = {
        {1000, true},  // anchors
        {1033, true},  // 0.79 rounds to 1
        {1066, true},  // 1.58 rounds to 2
        {1099, false}, // 2.376 rounds to 2, already passed
        {1132, true},  // 3.17 rounds to 3
        {900, true},   // before the anchor: anchors anew
        {901, false},
    };
    for (const auto& f : kFrames) {
        SCOPED_TRACE(f.time);
        EXPECT_EQ(f.passed, filter.IsTimeToDeliver(f.time));
    }
}

TEST(CFrameRateFilter, TinyTargetsBecomeOneFrameASecond)
{
    RecordingTraceSink recorder;
    for (float target : {0.05f, 0.0f, 0.1f}) {
        SCOPED_TRACE(target);
        CFrameRateFilter filter;
        filter.Reset(target);
        EXPECT_FLOAT_EQ(1.0f, CFrameRateFilterTestPeer::GetTargetFps(filter));
    }
    EXPECT_TRUE(recorder.Contains("CFrameRateFilter::Reset Target fps is 1.0"));
    CFrameRateFilter filter;
    filter.Reset(0.2f);
    EXPECT_FLOAT_EQ(0.2f, CFrameRateFilterTestPeer::GetTargetFps(filter));
}

// Targets whose frame count passes 64 bits make every frame due; up to the
// edge the count is worked out as usual.
TEST(CFrameRateFilter, TargetsAtTheEdgesOfTheCount)
{
    const struct
    {
        const char* name;
        float target;
        DWORD elapsed;
        bool passed;
    } kCases[] = {
        {"30 fps, longest elapsed time", 30.0f, UINT32_MAX - 1000, true},
        {"count just inside 64 bits", 2.0e9f, UINT32_MAX - 1000, true},
        {"count past 64 bits", 3.0e9f, UINT32_MAX - 1000, true},
        {"largest float", std::numeric_limits<float>::max(), 1, true},
        {"infinite", std::numeric_limits<float>::infinity(), 1, true},
        {"1 fps, under half a frame", 1.0f, 499, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CFrameRateFilter filter;
        filter.Reset(c.target);
        ASSERT_TRUE(filter.IsTimeToDeliver(1000)) << "anchors";
        EXPECT_EQ(c.passed, filter.IsTimeToDeliver(1000 + c.elapsed));
    }
}

TEST(CFrameRateFilter, ReanchorsAfterSixtyPassedFrames)
{
    CFrameRateFilter filter;
    DWORD now = 1000;
    EXPECT_TRUE(filter.IsTimeToDeliver(now));
    for (int i = 1; i <= 61; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(filter.IsTimeToDeliver(now += 100));
    }
    // The 61st passed frame re-anchored the filter: the next frame anchors
    // and passes however soon it comes, the one after it does not.
    EXPECT_TRUE(filter.IsTimeToDeliver(now += 1));
    EXPECT_FALSE(filter.IsTimeToDeliver(now += 1));
}

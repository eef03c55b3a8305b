// Smooth play control: play times of frame sequences given as sender time
// stamps and arrival times.
#include <gtest/gtest.h>

#include <vector>

#include "video/platform/tests/MvxTraceRecorder.h"
#include "video/rtp/MvxSmoothPlayControl.h"

struct CMvxSmoothPlayControlTestPeer
{
    static void SetClock(CMvxSmoothPlayControl& aControl, MvxMsClock aClock) { aControl.SetClock(aClock); }
    // The current delay targets in ms.
    static uint32_t TargetUp(const CMvxSmoothPlayControl& aControl) { return aControl.m_dwTargetBufferLevelUp; }
    static uint32_t TargetDn(const CMvxSmoothPlayControl& aControl) { return aControl.m_dwTargetBufferLevelDn; }
};

namespace {

struct Frame
{
    uint32_t tx, rx;
    uint32_t play, delay;
};

TEST(MvxSmoothPlayControlTest, PlayTimesOfShortSequences)
{
    struct Case
    {
        const char* name;
        std::vector<Frame> frames;
        uint32_t targetUp, targetDn;
    } const kCases[] = {
        {"first frame plays on arrival", {{5000, 100000, 100000, 0}}, 0, 0},
        // Early arrival: new base pair, and the play clock, above the upper
        // level, advances by 80 % of 40 ms.
        {"second frame early", {{5000, 100000, 100000, 0}, {5040, 100030, 100032, 0}}, 0, 0},
        // Late arrival: the base stays, the delay of 60 sets the targets and
        // the play time is raised to the arrival.
        {"second frame late", {{5000, 100000, 100000, 0}, {5040, 100100, 100100, 60}}, 60, 6},
        // A delay above 3 s: a play time, but neither targets nor the play
        // clock move, so the next frame is measured from the first.
        {"delay too long",
         {{5000, 100000, 100000, 0}, {5040, 104000, 104000, 3960}, {5080, 100100, 100100, 20}},
         20,
         2},
        // Two minutes after the base pair the play clock restarts at the
        // arrival, with the frame as the base.
        {"restart after 120 s",
         {{5000, 100000, 100000, 0}, {5040, 220001, 220001, 0}, {5080, 220061, 220061, 20}},
         20,
         2},
        {"120 s exactly keeps the base", {{5000, 100000, 100000, 0}, {124990, 220000, 220000, 10}}, 10, 1},
        // Steady 40 ms frames on a steady 50 ms path: the play clock follows
        // the sender, 50 ms behind.
        {"steady stream",
         {{0, 1050, 1050, 0}, {40, 1090, 1090, 0}, {80, 1130, 1130, 0}, {120, 1170, 1170, 0}},
         0,
         0},
        // Times that wrap past 2^32 behave as their neighbours: the arrival
        // after the wrap is still later than the play clock before it.
        {"wrap-around",
         {{0xFFFFFFF0u, 0xFFFFFF00u, 0xFFFFFF00u, 0}, {0x00000018u, 0x00000064u, 0x00000064u, 316}},
         316,
         31},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CMvxSmoothPlayControl control;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            SCOPED_TRACE(i);
            const Frame& f = c.frames[i];
            uint32_t play = 0;
            uint32_t delay = 0;
            EXPECT_EQ(control.CalcPlayTime(f.tx, f.rx, play, delay), 0);
            EXPECT_EQ(play, f.play);
            EXPECT_EQ(delay, f.delay);
        }
        EXPECT_EQ(CMvxSmoothPlayControlTestPeer::TargetUp(control), c.targetUp);
        EXPECT_EQ(CMvxSmoothPlayControlTestPeer::TargetDn(control), c.targetDn);
    }
}

TEST(MvxSmoothPlayControlTest, TooLongDelayIsTraced)
{
    RecordingTraceSink sink;
    CMvxSmoothPlayControl control;
    uint32_t play = 0;
    uint32_t delay = 0;
    control.CalcPlayTime(5000, 100000, play, delay);
    control.CalcPlayTime(5040, 104000, play, delay);
    ASSERT_EQ(sink.Lines().size(), 1u);
    EXPECT_EQ(sink.Lines()[0].level, 1u);
    EXPECT_EQ(sink.Lines()[0].text,
              "MVX Warning: CSmoothPlayControl::CalcPlayTime,dwDelay=3960,dwRxTime=104000,"
              "m_dwRxBaseTime=100000,dwTxTime=5040,m_dwTxBaseTime=5000.");
}

// The upper target is the largest delay over the current and the previous
// 3 s window of sender time.
TEST(MvxSmoothPlayControlTest, TargetFollowsTheLastTwoWindows)
{
    CMvxSmoothPlayControl control;
    uint32_t play = 0;
    uint32_t delay = 0;
    struct Step
    {
        uint32_t tx, rx, targetUp;
    } const kSteps[] = {
        {0, 10000, 0},       // base pair; window opens at 0
        {1000, 11200, 200},  // delay 200
        {2000, 12100, 200},  // delay 100
        {3000, 13050, 200},  // new window: previous max 200, current 50
        {6000, 16050, 50},   // new window: previous 50, current 50
        {6500, 16900, 400},  // delay 400
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.tx);
        control.CalcPlayTime(s.tx, s.rx, play, delay);
        EXPECT_GE(play, s.rx);
        EXPECT_EQ(CMvxSmoothPlayControlTestPeer::TargetUp(control), s.targetUp);
        EXPECT_EQ(CMvxSmoothPlayControlTestPeer::TargetDn(control), s.targetUp / 10);
    }
}

// Jittered arrivals: play times never go back and never come before the
// arrival, and once the target has grown they run at the sender's pace.
TEST(MvxSmoothPlayControlTest, JitteredStreamPlaysSmoothly)
{
    CMvxSmoothPlayControl control;
    const uint32_t kJitter[] = {0, 30, 5, 60, 10, 0, 45, 20};
    uint32_t previous = 0;
    std::vector<uint32_t> plays;
    for (uint32_t i = 0; i < 200; ++i) {
        uint32_t tx = 1000 + 40 * i;
        uint32_t rx = 500000 + 40 * i + kJitter[i % 8];
        uint32_t play = 0;
        uint32_t delay = 0;
        control.CalcPlayTime(tx, rx, play, delay);
        ASSERT_GE(play, rx) << i;
        ASSERT_GE(play, previous) << i;
        previous = play;
        plays.push_back(play);
    }
    for (size_t i = 100; i < plays.size(); ++i)
        EXPECT_EQ(plays[i] - plays[i - 1], 40u) << i;
}

uint32_t g_playNowMs = 0;
uint32_t PlayTestClock()
{
    return g_playNowMs;
}

TEST(MvxSmoothPlayControlTest, ProcessReadsTheTickClock)
{
    CMvxSmoothPlayControl control;
    CMvxSmoothPlayControlTestPeer::SetClock(control, PlayTestClock);
    IMvxPlayControl* face = &control;
    uint32_t play = 0;
    g_playNowMs = 100000;
    face->Process(5000, play);
    EXPECT_EQ(play, 100000u);
    g_playNowMs = 100030;
    face->Process(5040, play);
    EXPECT_EQ(play, 100032u);

    // The real clock: the first frame plays at its arrival.
    CMvxSmoothPlayControl real;
    uint32_t before = mvx_tick_clock_ms();
    real.Process(1, play);
    uint32_t after = mvx_tick_clock_ms();
    EXPECT_LE(play - before, after - before);
}

}  // namespace

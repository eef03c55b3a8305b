// The play decision of a video frame against the node's audio clock, on a
// settable clock, with the counters checked after every answer.
#include <gtest/gtest.h>

#include <ctime>

#include "session/qos/AVSyncController.h"
#include "toolkit/CmTestClock.h"

namespace {

DWORD MonotonicMsNow()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<DWORD>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

// Frame ages are differences of this clock, so a step of the time of day
// must not move it: it is the monotonic clock in 32-bit milliseconds.
TEST(AVSyncDecisionClock, DecisionClockIsTheMonotonicClock)
{
    ASSERT_EQ(nullptr, CCmTestClock::Current());
    const DWORD before = MonotonicMsNow();
    const DWORD now = avsync::CurrentMs();
    const DWORD after = MonotonicMsNow();
    EXPECT_LE(static_cast<int32_t>(now - before), static_cast<int32_t>(after - before) + 1000);
    EXPECT_GE(static_cast<int32_t>(now - before), -1000);
}

struct DecisionCounters
{
    DWORD total, buffered, duration, delayed;
};

class AVSyncDecisionTest : public ::testing::TestWithParam<DWORD>
{
protected:
    // Clock near the 32-bit millisecond wrap so that "now" crosses it too.
    CCmTestClock::Scope m_clock{(int64_t(0xFFFFFF00u) + 0x100000000LL * 3) * 1000};
    AVSyncListenEndpoint m_ep;
    DWORD m_off = GetParam();

    void SetUp() override
    {
        m_ep.SetNodeID(7);
        ASSERT_EQ(CM_OK, m_ep.Register(7, 11, AV_SYNC_MEDIA_TYPE_AUDIO));
        ASSERT_EQ(CM_OK, m_ep.Register(7, 12, AV_SYNC_MEDIA_TYPE_VIDEO));
    }
    void Audio(DWORD ts) { ASSERT_EQ(CM_OK, m_ep.SetTimestamp(7, 11, AV_SYNC_MEDIA_TYPE_AUDIO, ts + m_off)); }
    AV_SYNC_PLAY_MODE Video(DWORD ts) { return m_ep.DecidePlay(AV_SYNC_MEDIA_TYPE_VIDEO, ts + m_off); }
    // The counters as the statistics query reads them (it clears them), and
    // the one before it (total 0) reads as all zero.
    DecisionCounters Counters()
    {
        AVSyncStat s;
        m_ep.GetListenAVSyncStatistics(7, s);
        return {s.dwTotalPlayOutCount, s.dwBufferredCount, s.dwPlayinDurationCount, s.dwPlayDelayedCount};
    }
    void ExpectCounters(DecisionCounters want)
    {
        DecisionCounters got = Counters();
        EXPECT_EQ(want.total, got.total);
        EXPECT_EQ(want.buffered, got.buffered);
        EXPECT_EQ(want.duration, got.duration);
        EXPECT_EQ(want.delayed, got.delayed);
    }
    // Switches the smooth hold test off where a row is about other steps.
    void Prime()
    {
        BOOL off = FALSE;
        m_ep.SetOption(AV_SYNC_OPTION_RECEIVE_SMOOTH_PLAY, &off, nullptr);
    }
};

TEST_P(AVSyncDecisionTest, WindowAheadLateAndAbnormalWithDefaults)
{
    Prime();
    Audio(5000);
    struct Row
    {
        DWORD v;
        AV_SYNC_PLAY_MODE want;
        DecisionCounters counters;
    } rows[] = {
        {5050, AV_SYNC_PLAY_MODE_PLAY, {2, 0, 2, 0}},
        {4900, AV_SYNC_PLAY_MODE_PLAY, {2, 0, 2, 0}},
        {5100, AV_SYNC_PLAY_MODE_BUFFER, {1, 1, 1, 0}},
        // Late: counted delayed, played in best effort, the duration count
        // loses one and gains one.
        {4899, AV_SYNC_PLAY_MODE_PLAY, {2, 0, 1, 1}},
        {15000, AV_SYNC_PLAY_MODE_PLAY, {2, 0, 2, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.v);
        EXPECT_EQ(r.want, Video(r.v));
        // A frame in the window after each row, so the statistics are
        // handed out (and cleared) every time.
        EXPECT_EQ(AV_SYNC_PLAY_MODE_PLAY, Video(5000));
        ExpectCounters(r.counters);
    }
}

TEST_P(AVSyncDecisionTest, StrictModeDropsLateFrameWithoutRecording)
{
    Prime();
    DWORD strict = AV_SYNC_MODE_STRICT;
    ASSERT_EQ(CM_OK, m_ep.SetOption(AV_SYNC_OPTION_RECEIVE_SYNC_MODE, &strict, nullptr));
    Audio(5000);
    EXPECT_EQ(AV_SYNC_PLAY_MODE_PLAY, Video(5000));
    EXPECT_EQ(AV_SYNC_PLAY_MODE_PLAY, Video(5010));
    EXPECT_EQ(AV_SYNC_PLAY_MODE_DROP, Video(4899));
    // Two played, one late dropped: the duration count is one lower.
    ExpectCounters({2, 0, 1, 1});
}

TEST_P(AVSyncDecisionTest, StaleAudioClockGoesToSmoothPacing)
{
    Prime();
    Audio(5000);
    EXPECT_EQ(AV_SYNC_PLAY_MODE_PLAY, Video(5000));
    BOOL on = TRUE;
    m_ep.SetOption(AV_SYNC_OPTION_RECEIVE_SMOOTH_PLAY, &on, nullptr);
    CCmTestClock::AdvanceMs(300);
    Audio(5000);  // the same stamp again: the clock stands still
    // 5100 would be held as ahead; with a stale clock it is paced instead:
    // d = 100 - 300 < 20, played.
    EXPECT_EQ(AV_SYNC_PLAY_MODE_PLAY, Video(5100));
    // 10 ms later, 1040 past the last frame would be 30 > 20 ahead: held.
    CCmTestClock::AdvanceMs(10);
    EXPECT_EQ(AV_SYNC_PLAY_MODE_BUFFER, Video(5140));
    // A jump of more than 200 ms is played at once.
    EXPECT_EQ(AV_SYNC_PLAY_MODE_PLAY, Video(5400));
    ExpectCounters({3, 0, 3, 0});
}

TEST_P(AVSyncDecisionTest, RebufferWithDataHoldsUntilAudioStill4500ms)
{
    Prime();
    Audio(5000);
    ASSERT_EQ(CM_OK, m_ep.SetAVSyncAudioBufferStatus(7, AV_SYNC_AUDIO_REBUFFER_WITHDATA));
    EXPECT_EQ(AV_SYNC_PLAY_MODE_BUFFER, Video(5000));
    CCmTestClock::AdvanceMs(4500);
    EXPECT_EQ(AV_SYNC_PLAY_MODE_BUFFER, Video(9500));
    CCmTestClock::AdvanceMs(1);
    EXPECT_EQ(AV_SYNC_PLAY_MODE_PLAY, Video(9501));
    ExpectCounters({1, 0, 1, 0});
}

TEST_P(AVSyncDecisionTest, RebufferNoDataPlaysForTwoSecondsThenHolds)
{
    Prime();
    Audio(5000);
    ASSERT_EQ(CM_OK, m_ep.SetAVSyncAudioBufferStatus(7, AV_SYNC_AUDIO_REBUFFER_HASNODATA));
    CCmTestClock::AdvanceMs(200);
    Audio(5200);
    EXPECT_EQ(AV_SYNC_PLAY_MODE_PLAY, Video(5200));  // in window, within 2 s
    EXPECT_EQ(AV_SYNC_PLAY_MODE_PLAY, Video(5400));  // ahead, paced (off): played
    CCmTestClock::AdvanceMs(1900);
    Audio(7100);
    EXPECT_EQ(AV_SYNC_PLAY_MODE_BUFFER, Video(7100));
    EXPECT_EQ(AV_SYNC_PLAY_MODE_BUFFER, Video(7300));
    ExpectCounters({2, 1, 2, 0});
}

TEST_P(AVSyncDecisionTest, NoAudioYetAndAudioFramesPlay)
{
    Prime();
    EXPECT_EQ(AV_SYNC_PLAY_MODE_PLAY, Video(123456));
    EXPECT_EQ(AV_SYNC_PLAY_MODE_PLAY, m_ep.DecidePlay(AV_SYNC_MEDIA_TYPE_AUDIO, 5 + m_off));
    ExpectCounters({2, 0, 2, 0});
}

INSTANTIATE_TEST_SUITE_P(AcrossWrap, AVSyncDecisionTest,
                         ::testing::Values(0u, 0xFFFFFFFFu - 5030u, 0xFFFFFFFFu - 5080u));

// Rows tied to absolute clock positions, run without an offset.
TEST(AVSyncDecisionAbsolute, OppositeEndsYoungClockAndFrameRateLine)
{
    CCmTestClock::Scope clock(5000000);
    AVSyncListenEndpoint ep;
    ep.SetNodeID(1);
    ep.Register(1, 2, AV_SYNC_MEDIA_TYPE_AUDIO);
    BOOL off = FALSE;
    ep.SetOption(AV_SYNC_OPTION_RECEIVE_SMOOTH_PLAY, &off, nullptr);
    ep.SetTimestamp(1, 2, AV_SYNC_MEDIA_TYPE_AUDIO, 5);
    // A restarted video clock at the far end is paced, not dropped.
    DWORD strict = AV_SYNC_MODE_STRICT;
    ep.SetOption(AV_SYNC_OPTION_RECEIVE_SYNC_MODE, &strict, nullptr);
    EXPECT_EQ(AV_SYNC_PLAY_MODE_PLAY, ep.DecidePlay(AV_SYNC_MEDIA_TYPE_VIDEO, 0xF0000001u));
    // Young clock: audio 50, video 40 is late but buffered.
    ep.SetTimestamp(1, 2, AV_SYNC_MEDIA_TYPE_AUDIO, 50);
    EXPECT_EQ(AV_SYNC_PLAY_MODE_PLAY, ep.DecidePlay(AV_SYNC_MEDIA_TYPE_VIDEO, 40));  // within the window
    EXPECT_EQ(AV_SYNC_PLAY_MODE_BUFFER, ep.DecidePlay(AV_SYNC_MEDIA_TYPE_VIDEO, 0xFFFFFF00u));
    AVSyncStat s;
    ASSERT_EQ(CM_OK, ep.GetListenAVSyncStatistics(1, s));
    EXPECT_EQ(2u, s.dwTotalPlayOutCount);
    EXPECT_EQ(1u, s.dwPlayDelayedCount);
    EXPECT_EQ(1u, s.dwPlayinDurationCount);
}

// A mode the decision does not know is kept and plays a late frame, which
// the strict mode drops.
TEST(AVSyncDecisionAbsolute, AnUnknownModeIsKeptAndPlaysLateFrames)
{
    CCmTestClock::Scope clock(5000000);
    AVSyncListenEndpoint ep;
    ep.SetNodeID(1);
    ep.Register(1, 2, AV_SYNC_MEDIA_TYPE_AUDIO);
    ASSERT_EQ(CM_OK, ep.SetAVSyncMode(1, static_cast<AV_SYNC_MODE>(7)));
    EXPECT_EQ(7, static_cast<int>(ep.GetAVSyncMode()));
    ep.SetTimestamp(1, 2, AV_SYNC_MEDIA_TYPE_AUDIO, 5000);
    EXPECT_EQ(AV_SYNC_PLAY_MODE_PLAY, ep.DecidePlay(AV_SYNC_MEDIA_TYPE_VIDEO, 4000));
    EXPECT_EQ(CM_ERROR_FAILURE, ep.SetAVSyncMode(2, AV_SYNC_MODE_STRICT));
    EXPECT_EQ(7, static_cast<int>(ep.GetAVSyncMode()));
}

TEST(AVSyncDecisionAbsolute, DurationCountStopsAtZero)
{
    CCmTestClock::Scope clock(5000000);
    AVSyncListenEndpoint ep;
    ep.SetNodeID(1);
    ep.Register(1, 2, AV_SYNC_MEDIA_TYPE_AUDIO);
    DWORD strict = AV_SYNC_MODE_STRICT;
    ep.SetOption(AV_SYNC_OPTION_RECEIVE_SYNC_MODE, &strict, nullptr);
    ep.SetTimestamp(1, 2, AV_SYNC_MEDIA_TYPE_AUDIO, 5000);
    EXPECT_EQ(AV_SYNC_PLAY_MODE_DROP, ep.DecidePlay(AV_SYNC_MEDIA_TYPE_VIDEO, 4000));
    EXPECT_EQ(AV_SYNC_PLAY_MODE_DROP, ep.DecidePlay(AV_SYNC_MEDIA_TYPE_VIDEO, 4000));
    EXPECT_EQ(AV_SYNC_PLAY_MODE_PLAY, ep.DecidePlay(AV_SYNC_MEDIA_TYPE_VIDEO, 5000));
    AVSyncStat s;
    ASSERT_EQ(CM_OK, ep.GetListenAVSyncStatistics(1, s));
    EXPECT_EQ(1u, s.dwPlayinDurationCount);
    EXPECT_EQ(2u, s.dwPlayDelayedCount);
}

} // namespace

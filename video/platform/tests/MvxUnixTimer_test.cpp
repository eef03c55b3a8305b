// Polled timers: per-thread managers, reference-counted requests, polls
// that fire at most once, and callbacks that kill timers during a poll.
#include "video/platform/MvxUnixTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Drives the polled timers through real sleeps and records what fires. Callbacks append to one
// shared list, which the fixture empties before each test, and the assertions read ids, data
// pointers and counts from it. A timer is set, the thread sleeps past its interval, and only then
// does a heartbeat poll and run the callback on that same thread. Checks therefore rest on the
// number of polls or on measured time, not on exact wall-clock moments.
struct Call
{
    DWORD id;
    void* data;
};

// Has no lock: a test that starts another thread joins it before it beats or reads the list
// itself.
std::vector<Call> g_calls;

void RecordCall(DWORD dwTimerId, void* pdata)
{
    g_calls.push_back({dwTimerId, pdata});
}

// Heartbeats on the calling thread, total / step of them, each after a
// sleep of at least step: a loaded machine stretches the time between them
// but never skips one. Answers the time taken, in milliseconds.
long Beat(milliseconds total, milliseconds step)
{
    const auto start = Clock::now();
    // The division drops any remainder: 60 ms in steps of 5 gives 12 beats, and a total below the
    // step gives none. The step must not be zero.
    for (long i = total / step; i > 0; --i) {
        std::this_thread::sleep_for(step);
        TimerHeartBeat();
    }
    return long(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
}

class MvxUnixTimerMgrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitalizeVideoTimer();
        g_calls.clear();
    }
    void TearDown() override { ReleaseVideoTimer(); }
};

TEST_F(MvxUnixTimerMgrTest, FiresOnlyOnTheThreadThatSetIt)
{
    int object = 0;
    SetVideoTimer(10, 20, RecordCall, &object);
    // 60 ms is three times the interval, so the timer is long due by the time this thread polls.
    std::thread other([] { Beat(milliseconds(60), milliseconds(5)); });
    other.join();
    EXPECT_TRUE(g_calls.empty()) << "another thread's heartbeat polls another manager";

    const long elapsed = Beat(milliseconds(200), milliseconds(5));
    // Every 20 ms at most, and at the latest on the fourth poll 5 ms apart.
    EXPECT_GE(g_calls.size(), 9u);
    // The extra one is for the first poll, which finds the timer already due after the wait above:
    // 200 ms elapsed allows 200 / 20 + 1 = 11 calls.
    EXPECT_LE(g_calls.size(), size_t(elapsed / 20 + 1));
    for (const Call& call : g_calls) {
        EXPECT_EQ(call.id, 10u);
        EXPECT_EQ(call.data, &object);
    }
    // A kill names the same four values as the set; a difference in one of them would leave the
    // timer running.
    KillVideoTimer(10, 20, RecordCall, &object);
    g_calls.clear();
    Beat(milliseconds(50), milliseconds(5));
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(MvxUnixTimerMgrTest, EachSetNeedsItsOwnKill)
{
    SetVideoTimer(1, 0, RecordCall, nullptr);
    SetVideoTimer(1, 0, RecordCall, nullptr);
    KillVideoTimer(1, 0, RecordCall, nullptr);
    Beat(milliseconds(20), milliseconds(2));
    EXPECT_FALSE(g_calls.empty()) << "one request is left";

    // An interval of 0 counts as 1 ms: at most one call per poll.
    size_t polls = 0;
    g_calls.clear();
    for (; polls < 5; ++polls) {
        // Sleeping 2 ms makes the 1 ms timer due at each poll, so five polls must give exactly
        // five calls.
        std::this_thread::sleep_for(milliseconds(2));
        TimerHeartBeat();
    }
    EXPECT_EQ(g_calls.size(), polls);

    KillVideoTimer(1, 0, RecordCall, nullptr);
    g_calls.clear();
    Beat(milliseconds(20), milliseconds(2));
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(MvxUnixTimerMgrTest, TimersDifferingInOneValueAreDistinct)
{
    int p = 0;
    // A manager of the test's own, apart from the one the heartbeat polls, so nothing fires here
    // and p serves only as an address to compare.
    CMvxUnixTimerMgr mgr;
    mgr.SetTimer(1, 100, RecordCall, &p);
    mgr.SetTimer(1, 200, RecordCall, &p);
    mgr.KillTimer(1, 100, RecordCall, &p);
    EXPECT_EQ(mgr.FindTimer(1, 100, RecordCall, &p), nullptr);
    ASSERT_NE(mgr.FindTimer(1, 200, RecordCall, &p), nullptr);
    mgr.KillTimer(1, 200, RecordCall, nullptr);
    mgr.KillTimer(2, 200, RecordCall, &p);
    EXPECT_NE(mgr.FindTimer(1, 200, RecordCall, &p), nullptr) << "a kill with other values stops nothing";
}

TEST_F(MvxUnixTimerMgrTest, SlowPollsFireOncePerPoll)
{
    SetVideoTimer(5, 10, RecordCall, nullptr);
    for (int i = 0; i < 3; ++i) {
        // 45 ms spans four whole periods of 10 ms, yet each poll may add one call only: 3 in all,
        // not 12.
        std::this_thread::sleep_for(milliseconds(45));
        TimerHeartBeat();
    }
    EXPECT_EQ(g_calls.size(), 3u) << "missed periods are not made up";
}

TEST_F(MvxUnixTimerMgrTest, ReleaseDestroysEveryThreadsTimers)
{
    // The thread ends with its timer still set, so the release has to deal with a manager whose
    // thread is gone.
    std::thread other([] { SetVideoTimer(7, 1, RecordCall, nullptr); });
    other.join();
    SetVideoTimer(8, 1, RecordCall, nullptr);
    ReleaseVideoTimer();
    Beat(milliseconds(10), milliseconds(2));
    EXPECT_TRUE(g_calls.empty());

    SetVideoTimer(9, 1, RecordCall, nullptr);
    Beat(milliseconds(10), milliseconds(2));
    ASSERT_FALSE(g_calls.empty());
    for (const Call& call : g_calls)
        EXPECT_EQ(call.id, 9u) << "the new manager starts empty";
}

TEST_F(MvxUnixTimerMgrTest, InitialisingAgainStartsOverWithoutLeaking)
{
    SetVideoTimer(3, 1, RecordCall, nullptr);
    InitalizeVideoTimer();
    Beat(milliseconds(10), milliseconds(2));
    EXPECT_TRUE(g_calls.empty()) << "timers set before are gone";
    // Leak checking at exit would report a forgotten manager.
}

void KillSelf(DWORD dwTimerId, void* pdata)
{
    RecordCall(dwTimerId, pdata);
    // The interval is written out as 1 because the callback is not told it; tests must set this
    // timer with 1 for the kill to match.
    KillVideoTimer(dwTimerId, 1, KillSelf, pdata);
}

void KillOther(DWORD dwTimerId, void* pdata)
{
    RecordCall(dwTimerId, pdata);
    KillVideoTimer(22, 1, RecordCall, nullptr);
    // Each run adds another request for timer 23, so a test that wants a single one must stop this
    // callback after its first run.
    SetVideoTimer(23, 1, RecordCall, nullptr);
}

TEST_F(MvxUnixTimerMgrTest, CallbackMayKillItsOwnTimer)
{
    SetVideoTimer(20, 1, KillSelf, nullptr);
    // Ten beats would record ten calls if the kill had not taken effect.
    Beat(milliseconds(20), milliseconds(2));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].id, 20u);
}

TEST_F(MvxUnixTimerMgrTest, CallbackMayKillAndSetOtherTimers)
{
    SetVideoTimer(21, 1, KillOther, nullptr);
    SetVideoTimer(22, 1, RecordCall, nullptr);
    // Both timers are due after 3 ms, so one poll would fire 21 and 22 alike but for the kill.
    std::this_thread::sleep_for(milliseconds(3));
    TimerHeartBeat();
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls[0].id, 21u);
    for (const Call& call : g_calls)
        EXPECT_NE(call.id, 22u) << "timer 22 was killed before the walk reached it";
    // Without this the next poll would run KillOther again and record 21 beside 23.
    KillVideoTimer(21, 1, KillOther, nullptr);

    g_calls.clear();
    std::this_thread::sleep_for(milliseconds(3));
    TimerHeartBeat();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].id, 23u) << "the timer set in the callback runs on";
}

TEST(MvxUnixTimerTest, PollMeasuresFromTheLastFiringOrReset)
{
    // A long interval keeps the "not yet" checks true on a loaded machine.
    CMvxUnixTimer timer(1002, 200, nullptr, nullptr);
    EXPECT_EQ(timer.GetInterval(), 200u);
    EXPECT_FALSE(timer.Timer());
    std::this_thread::sleep_for(milliseconds(210));
    EXPECT_TRUE(timer.Timer()) << "fires without a callback all the same";
    // The firing just before restarted the measurement, so an immediate second poll finds almost
    // no time passed.
    EXPECT_FALSE(timer.Timer());
    std::this_thread::sleep_for(milliseconds(210));
    // The 210 ms already waited would be enough to fire; the reset discards them.
    timer.Reset();
    EXPECT_FALSE(timer.Timer());

    CMvxUnixTimer zero(1, 0, nullptr, nullptr);
    EXPECT_EQ(zero.GetInterval(), 1u);
    // A new timer starts with no references, hence 1 after the first add. Dropping one at zero
    // stays at zero instead of wrapping round to a huge unsigned count.
    EXPECT_EQ(zero.AddTimerRef(), 1u);
    EXPECT_EQ(zero.DecTimerRef(), 0u);
    EXPECT_EQ(zero.DecTimerRef(), 0u);
}

}  // namespace

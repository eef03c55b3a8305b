// The engine timer: periodic and counted callbacks on the timer's own
// thread, cancelling from outside and from inside the callback.
#include "video/platform/MvxTimer.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "video/platform/tests/MvxTraceRecorder.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

size_t ThreadCount()
{
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++n;
    }
    return n;
}

bool ThreadGone(pid_t tid)
{
    return !std::filesystem::exists("/proc/self/task/" + std::to_string(tid));
}

bool WaitFor(const std::function<bool()>& done, milliseconds limit = milliseconds(3000))
{
    auto start = Clock::now();
    while (!done()) {
        if (Clock::now() - start > limit)
            return false;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

class CountingSink : public CMvxTimerSink
{
public:
    void OnTimer(CMvxTimer* aTimer) override
    {
        if (m_bInside.exchange(true))
            m_bOverlap = true;
        m_pLastTimer = aTimer;
        m_callbackTid = static_cast<pid_t>(syscall(SYS_gettid));
        if (pthread_equal(pthread_self(), m_owner))
            m_bOnOwnerThread = true;
        if (m_onTimer)
            m_onTimer(aTimer);
        m_bInside = false;
        // Last touch of the sink: a test that sees the count may go on with
        // the timer or free the sink.
        ++m_nCalls;
    }

    std::atomic<int> m_nCalls{0};
    std::atomic<bool> m_bOnOwnerThread{false};
    std::atomic<bool> m_bOverlap{false};
    std::atomic<CMvxTimer*> m_pLastTimer{nullptr};
    std::atomic<pid_t> m_callbackTid{0};
    std::function<void(CMvxTimer*)> m_onTimer;

private:
    std::atomic<bool> m_bInside{false};
    pthread_t m_owner = pthread_self();
};

TEST(MvxTimerTest, PeriodicTimerTicksUntilCancelled)
{
    CountingSink sink;
    CMvxTimer timer;
    ASSERT_EQ(timer.Schedule(&sink, MVX_::CCmTimeValue(0, 30000), 0), MVX_S_OK);
    std::this_thread::sleep_for(milliseconds(100));
    ASSERT_EQ(timer.Cancel(), MVX_S_OK);
    int calls = sink.m_nCalls.load();
    // About three (30, 60 and 90 ms); loose bounds for a loaded machine.
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, 4);
    std::this_thread::sleep_for(milliseconds(70));
    EXPECT_EQ(sink.m_nCalls.load(), calls) << "no call after Cancel returned";
    EXPECT_FALSE(sink.m_bOnOwnerThread.load());
    EXPECT_FALSE(sink.m_bOverlap.load());
    EXPECT_EQ(sink.m_pLastTimer.load(), &timer);
}

TEST(MvxTimerTest, CountedTimerStopsByItself)
{
    CountingSink sink;
    CMvxTimer timer;
    ASSERT_EQ(timer.Schedule(&sink, MVX_::CCmTimeValue(0, 5000), 2), MVX_S_OK);
    ASSERT_TRUE(WaitFor([&] { return sink.m_nCalls.load() >= 2; }));
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_EQ(sink.m_nCalls.load(), 2);
    EXPECT_EQ(timer.Cancel(), MVX_S_OK);
}

TEST(MvxTimerTest, RefusedSchedulesChangeNothing)
{
    RecordingTraceSink trace;
    CountingSink sink;
    size_t threadsBefore = ThreadCount();
    {
        CMvxTimer timer;
        EXPECT_EQ(timer.Cancel(), MVX_S_OK) << "never scheduled";
        EXPECT_EQ(timer.Schedule(nullptr, MVX_::CCmTimeValue(0, 30000), 0), MVX_E_POINTER);
        EXPECT_TRUE(trace.Contains("Assert failed: (pSink)"));
        EXPECT_EQ(timer.Schedule(&sink, MVX_::CCmTimeValue(), 0), MVX_E_INVALIDARG);
        EXPECT_EQ(timer.Schedule(&sink, MVX_::CCmTimeValue(0, -1), 3), MVX_E_INVALIDARG);
        EXPECT_EQ(ThreadCount(), threadsBefore) << "no thread was started";
        EXPECT_EQ(timer.Cancel(), MVX_S_OK);
    }
    EXPECT_EQ(sink.m_nCalls.load(), 0);
    EXPECT_TRUE(trace.Contains("MVX Info: CMvxTimer::~CMvxTimer(),lref="));
}

TEST(MvxTimerTest, OneShotWithZeroIntervalFiresOnce)
{
    CountingSink sink;
    CMvxTimer timer;
    ASSERT_EQ(timer.Schedule(&sink, MVX_::CCmTimeValue(), 1), MVX_S_OK);
    ASSERT_TRUE(WaitFor([&] { return sink.m_nCalls.load() == 1; }));
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(sink.m_nCalls.load(), 1);
}

TEST(MvxTimerTest, ScheduleAgainAfterCancelStartsANewThread)
{
    CountingSink sink;
    CMvxTimer timer;
    ASSERT_EQ(timer.Schedule(&sink, MVX_::CCmTimeValue(0, 5000), 0), MVX_S_OK);
    ASSERT_TRUE(WaitFor([&] { return sink.m_nCalls.load() >= 1; }));
    ASSERT_EQ(timer.Cancel(), MVX_S_OK);
    int calls = sink.m_nCalls.load();
    ASSERT_EQ(timer.Schedule(&sink, MVX_::CCmTimeValue(0, 5000), 0), MVX_S_OK);
    EXPECT_TRUE(WaitFor([&] { return sink.m_nCalls.load() >= calls + 2; }));
}

TEST(MvxTimerTest, SchedulingAgainReplacesThePeriod)
{
    CountingSink sink;
    CMvxTimer timer;
    ASSERT_EQ(timer.Schedule(&sink, MVX_::CCmTimeValue(0, 5000), 0), MVX_S_OK);
    ASSERT_TRUE(WaitFor([&] { return sink.m_nCalls.load() >= 2; }));
    ASSERT_EQ(timer.Schedule(&sink, MVX_::CCmTimeValue(10, 0), 0), MVX_S_OK);
    // At most one 5 ms tick can still come before the thread takes the new
    // schedule.
    std::this_thread::sleep_for(milliseconds(10));
    int calls = sink.m_nCalls.load();
    std::this_thread::sleep_for(milliseconds(60));
    EXPECT_EQ(sink.m_nCalls.load(), calls);
}

TEST(MvxTimerTest, CancelInsideTheCallbackEndsTheThreadWithoutLeaking)
{
    // The ending thread's last trace lines go to this sink, which outlives it.
    RecordingTraceSink trace;
    CountingSink sink;
    CMvxTimer timer;
    sink.m_onTimer = [](CMvxTimer* aTimer) { EXPECT_EQ(aTimer->Cancel(), MVX_S_OK); };
    ASSERT_EQ(timer.Schedule(&sink, MVX_::CCmTimeValue(0, 2000), 0), MVX_S_OK);
    ASSERT_TRUE(WaitFor([&] { return sink.m_nCalls.load() >= 1; }));
    // The timer thread ends and frees itself; AddressSanitizer's leak check
    // at exit would report the thread object otherwise.
    pid_t tid = sink.m_callbackTid.load();
    EXPECT_TRUE(WaitFor([&] { return ThreadGone(tid); }));
    EXPECT_EQ(sink.m_nCalls.load(), 1);
    EXPECT_EQ(timer.Cancel(), MVX_S_OK);

    // The timer can be scheduled again afterwards.
    CountingSink plain;
    ASSERT_EQ(timer.Schedule(&plain, MVX_::CCmTimeValue(0, 2000), 0), MVX_S_OK);
    EXPECT_TRUE(WaitFor([&] { return plain.m_nCalls.load() >= 2; }));
    EXPECT_EQ(timer.Cancel(), MVX_S_OK);
}

TEST(MvxTimerTest, DeletingTheTimerInsideItsCallbackIsSafe)
{
    RecordingTraceSink trace;
    CountingSink sink;
    CMvxTimer* timer = new CMvxTimer();
    sink.m_onTimer = [](CMvxTimer* aTimer) { delete aTimer; };
    ASSERT_EQ(timer->Schedule(&sink, MVX_::CCmTimeValue(0, 2000), 0), MVX_S_OK);
    ASSERT_TRUE(WaitFor([&] { return sink.m_nCalls.load() >= 1; }));
    pid_t tid = sink.m_callbackTid.load();
    EXPECT_TRUE(WaitFor([&] { return ThreadGone(tid); }));
    EXPECT_EQ(sink.m_nCalls.load(), 1);
}

TEST(MvxTimerTest, CallbackMayChangeItsOwnPeriod)
{
    CountingSink sink;
    CMvxTimer timer;
    sink.m_onTimer = [&sink](CMvxTimer* aTimer) {
        if (sink.m_nCalls.load() == 0)
            aTimer->Schedule(&sink, MVX_::CCmTimeValue(0, 3000), 0);
    };
    ASSERT_EQ(timer.Schedule(&sink, MVX_::CCmTimeValue(0, 1000), 1), MVX_S_OK);
    EXPECT_TRUE(WaitFor([&] { return sink.m_nCalls.load() >= 4; })) << "the one-shot became periodic";
    EXPECT_EQ(timer.Cancel(), MVX_S_OK);
}

}  // namespace

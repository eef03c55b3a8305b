// The task framework's time value, synchronisation objects, event queues and
// ordered timer queue, driven directly on the test thread.
#include "video/platform/MvxTaskBase.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "video/platform/tests/MvxTraceRecorder.h"

namespace MVX_ {
namespace {

TEST(MvxTimeValueTest, NormalisesToOneSign)
{
    struct Case
    {
        int32_t sec, usec, expectSec, expectUsec;
    } const kCases[] = {
        {1, -1, 0, 999999},     {-1, 1, 0, -999999},  {0, 2500000, 2, 500000},
        {0, -2500000, -2, -500000}, {3, 0, 3, 0},      {-3, -999999, -3, -999999},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.sec) + "s " + std::to_string(c.usec) + "us");
        CCmTimeValue tv(c.sec, c.usec);
        EXPECT_EQ(tv.GetSec(), c.expectSec);
        EXPECT_EQ(tv.GetUsec(), c.expectUsec);
    }
}

TEST(MvxTimeValueTest, ArithmeticAndComparisons)
{
    CCmTimeValue diff = CCmTimeValue(5, 100) - CCmTimeValue(2, 200);
    EXPECT_EQ(diff, CCmTimeValue(2, 999900));
    CCmTimeValue sum = CCmTimeValue(0, 600000) + CCmTimeValue(0, 700000);
    EXPECT_EQ(sum, CCmTimeValue(1, 300000));
    sum += CCmTimeValue(-2, 0);
    EXPECT_EQ(sum, CCmTimeValue(0, -700000));

    EXPECT_TRUE(CCmTimeValue(1, 1) > CCmTimeValue(1, 0));
    EXPECT_FALSE(CCmTimeValue(1, 0) > CCmTimeValue(1, 0));
    EXPECT_TRUE(CCmTimeValue(1, 0) >= CCmTimeValue(1, 0));
    EXPECT_TRUE(CCmTimeValue(0, 5) <= CCmTimeValue(0, 5));
    EXPECT_TRUE(CCmTimeValue::s_tvZero > CCmTimeValue(-1, 0));

    // Sums past the 32-bit seconds saturate instead of overflowing.
    EXPECT_EQ(CCmTimeValue::s_tvMax + CCmTimeValue(10, 0), CCmTimeValue::s_tvMax);
    EXPECT_EQ(CCmTimeValue::s_tvMax.GetSec(), 2147483647);
    EXPECT_EQ(CCmTimeValue::s_tvMax.GetUsec(), 999999);
}

TEST(MvxConditionVariableTest, ZeroTimeOutReturnsAtOnce)
{
    CMvxMutex mutex;
    ComConditionVariable condition(mutex);
    CCmTimeValue zero;
    CMvxMutexGuardT<CMvxMutex> guard(mutex);
    EXPECT_EQ(condition.Wait(&zero), MVX_TASK_WAIT_TIMEOUT);
}

TEST(MvxComEventTest, AutomaticResetLetsOneWaiterThrough)
{
    ComEvent event(FALSE, FALSE, nullptr);
    CCmTimeValue zero;
    EXPECT_EQ(event.Wait(&zero), MVX_TASK_WAIT_TIMEOUT);
    EXPECT_EQ(event.Signal(), MVX_S_OK);
    EXPECT_EQ(event.Wait(&zero), MVX_S_OK);
    EXPECT_EQ(event.Wait(&zero), MVX_TASK_WAIT_TIMEOUT) << "the first wait cleared it";

    // A pulse without waiters leaves nothing behind.
    event.Pulse();
    EXPECT_EQ(event.Wait(&zero), MVX_TASK_WAIT_TIMEOUT);
}

TEST(MvxComEventTest, ManualResetReleasesEveryWaiter)
{
    ComEvent event(TRUE, FALSE, nullptr);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (event.Wait(nullptr) == MVX_S_OK)
                ++released;
        });
    }
    event.Signal();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released.load(), 3);
    CCmTimeValue zero;
    EXPECT_EQ(event.Wait(&zero), MVX_S_OK) << "a manual-reset event stays signalled";
}

TEST(MvxComEventTest, SignalWakesOneBlockedWaiter)
{
    ComEvent event(FALSE, FALSE, nullptr);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i) {
        waiters.emplace_back([&] {
            CCmTimeValue limit(0, 300000);
            if (event.Wait(&limit) == MVX_S_OK)
                ++released;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    event.Signal();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released.load(), 1);
}

TEST(MvxSemaphoreTest, CountsPosts)
{
    ComSemaphore semaphore(1, nullptr, 10);
    EXPECT_EQ(semaphore.Lock(), MVX_S_OK);
    EXPECT_EQ(semaphore.PostN(2), MVX_S_OK);
    EXPECT_EQ(semaphore.Lock(), MVX_S_OK);
    EXPECT_EQ(semaphore.Lock(), MVX_S_OK);

    RecordingTraceSink sink;
    EXPECT_EQ(semaphore.PostN(0), MVX_S_OK);
    EXPECT_TRUE(sink.Contains("Assert failed: aCount >= 1"));

    std::thread poster([&] { semaphore.UnLock(); });
    EXPECT_EQ(semaphore.Lock(), MVX_S_OK);
    poster.join();
}

namespace semaphoretest {
std::atomic<int> g_interruptions{0};
void CountInterruption(int)
{
    g_interruptions.fetch_add(1);
}
}  // namespace semaphoretest

// A signal that interrupts the wait is no failure: the wait goes on until
// the post comes. sem_wait is never restarted after a handler, whatever the
// handler's flags, so each signal that lands inside it returns EINTR.
TEST(MvxSemaphoreTest, LockWaitsThroughSignals)
{
    using semaphoretest::g_interruptions;
    struct sigaction action {};
    action.sa_handler = semaphoretest::CountInterruption;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(0, sigaction(SIGUSR1, &action, &previous));
    g_interruptions = 0;

    ComSemaphore semaphore(0, nullptr, 1);
    RecordingTraceSink sink;
    std::atomic<bool> waiting{false};
    std::atomic<int32_t> result{-1};
    std::thread waiter([&] {
        waiting = true;
        result = semaphore.Lock();
    });
    while (!waiting)
        std::this_thread::yield();
    // Signals until many have come while the waiter is in Lock; the waiter
    // cannot leave it before the post.
    for (int sent = 0; g_interruptions < 50 && sent < 100000; ++sent) {
        pthread_kill(waiter.native_handle(), SIGUSR1);
        std::this_thread::yield();
    }
    EXPECT_EQ(-1, result.load()) << "back from Lock before the post";
    EXPECT_EQ(MVX_S_OK, semaphore.UnLock());
    waiter.join();
    EXPECT_EQ(MVX_S_OK, result.load());
    EXPECT_FALSE(sink.Contains("sem_wait() failed"));
    sigaction(SIGUSR1, &previous, nullptr);
}

// An event that records its firing and its end.
struct EventLog
{
    std::vector<int> fired;
    std::vector<int> ended;
};

class LoggedEvent : public IEvent
{
public:
    LoggedEvent(EventLog& log, int id) : IEvent(0), m_log(log), m_id(id) {}
    int32_t OnEventFire() override
    {
        m_log.fired.push_back(m_id);
        return 0;
    }
    void OnDestorySelf() override
    {
        m_log.ended.push_back(m_id);
        IEvent::OnDestorySelf();
    }

private:
    EventLog& m_log;
    int m_id;
};

TEST(MvxEventQueueTest, PopsOldestFirstUpToTheMaximum)
{
    EventLog log;
    EventQueueUsingConditionVariable queue;
    for (int i = 1; i <= 7; ++i)
        ASSERT_EQ(queue.PostEvent(new LoggedEvent(log, i)), MVX_S_OK);
    EXPECT_EQ(queue.GetPendingEventsCount(), 7u);

    EventsType batch;
    CCmTimeValue zero;
    ASSERT_EQ(queue.PopOrWaitPendingEvents(batch, &zero, 5), MVX_S_OK);
    EXPECT_EQ(batch.size(), 5u);
    EXPECT_EQ(queue.GetPendingEventsCount(), 2u);
    EventQueueBase::ProcessEvents(batch);
    batch.clear();

    IEvent* one = nullptr;
    DWORD remain = 99;
    ASSERT_EQ(queue.PopOnePendingEvent(one, &remain), MVX_S_OK);
    EXPECT_EQ(remain, 1u);
    EventQueueBase::ProcessOneEvent(one);
    ASSERT_EQ(queue.PopPendingEvents(batch, 5, &remain), MVX_S_OK);
    EXPECT_EQ(remain, 0u);
    EventQueueBase::ProcessEvents(batch);
    batch.clear();

    EXPECT_EQ(log.fired, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(log.ended, log.fired);
    EXPECT_EQ(queue.PopPendingEvents(batch, 5, nullptr), MVX_E_FAIL);
    EXPECT_EQ(queue.PopOrWaitPendingEvents(batch, &zero, 5), MVX_E_FAIL);
}

TEST(MvxEventQueueTest, StoppedQueueDestroysWhatItRefuses)
{
    EventLog log;
    RecordingTraceSink sink;
    EventQueueUsingConditionVariable queue;
    ASSERT_EQ(queue.PostEvent(new LoggedEvent(log, 1)), MVX_S_OK);
    queue.Stop();
    EXPECT_EQ(queue.PostEvent(new LoggedEvent(log, 2)), MVX_E_FAIL);
    EXPECT_EQ(log.ended, (std::vector<int>{2})) << "the refused event is ended at once";
    EXPECT_TRUE(log.fired.empty());
    EXPECT_TRUE(sink.Contains("MVX Warning: EventQueueBase::PostEvent, has been stopped."));

    LoggedEvent* kept = new LoggedEvent(log, 3);
    EXPECT_EQ(queue.SendEvent(kept), -1);
    EXPECT_EQ(log.ended.size(), 1u) << "SendEvent leaves the event to the caller";
    delete kept;

    queue.DestoryPendingEvents();
    EXPECT_EQ(log.ended, (std::vector<int>{2, 1}));
    EXPECT_TRUE(log.fired.empty());
}

TEST(MvxEventQueueTest, DestructorEndsPendingEventsWithoutFiring)
{
    EventLog log;
    {
        EventQueueBase queue;
        queue.PostEvent(new LoggedEvent(log, 1));
        queue.PostEvent(new LoggedEvent(log, 2));
    }
    EXPECT_TRUE(log.fired.empty());
    EXPECT_EQ(log.ended, (std::vector<int>{1, 2}));
}

TEST(MvxEventQueueTest, PostWakesAWaitingConsumer)
{
    EventLog log;
    EventQueueUsingConditionVariable queue;
    EventsType batch;
    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.PostEvent(new LoggedEvent(log, 1));
    });
    CCmTimeValue limit(5, 0);
    auto start = std::chrono::steady_clock::now();
    int32_t rv = MVX_E_FAIL;
    // A wake-up may be early; the consumer asks again as the task thread does.
    while (rv != MVX_S_OK && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        rv = queue.PopOrWaitPendingEvents(batch, &limit, 5);
    producer.join();
    ASSERT_EQ(rv, MVX_S_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EventQueueBase::ProcessEvents(batch);
    EXPECT_EQ(log.fired, (std::vector<int>{1}));
}

// A handler that records its calls and can cancel or reschedule itself.
class RecordingHandler : public ITimerHandler
{
public:
    explicit RecordingHandler(std::vector<std::string>* pOrder = nullptr, const char* name = "") :
        m_pOrder(pOrder), m_name(name)
    {
    }

    void OnTimeout(const CCmTimeValue&, void* aArg) override
    {
        ++m_nCalls;
        m_pLastArg = aArg;
        if (m_pOrder)
            m_pOrder->push_back(m_name);
        if (m_bCancelSelf)
            m_pQueue->CancelTimer(this);
        if (m_bRescheduleSelf) {
            m_bRescheduleSelf = false;
            m_pQueue->ScheduleTimer(this, aArg, CCmTimeValue(100, 0), 0);
        }
    }

    int m_nCalls = 0;
    void* m_pLastArg = nullptr;
    bool m_bCancelSelf = false;
    bool m_bRescheduleSelf = false;
    ITimerQueue* m_pQueue = nullptr;

private:
    std::vector<std::string>* m_pOrder;
    const char* m_name;
};

// Lets a test place nodes with chosen expiry times.
class TestTimerQueue : public TimerQueueOrderedList
{
public:
    TestTimerQueue() : TimerQueueOrderedList(nullptr) {}
    using TimerQueueOrderedList::PushNode_l;
};

void PollUntil(TimerQueueBase& queue, const std::function<bool()>& done)
{
    auto start = std::chrono::steady_clock::now();
    while (!done() && std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
        queue.CheckExpire(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(MvxTimerQueueTest, CountedTimerFiresExactlyThatOftenThenIsGone)
{
    TimerQueueOrderedList queue(nullptr);
    RecordingHandler handler;
    int token = 0;
    ASSERT_EQ(queue.ScheduleTimer(&handler, &token, CCmTimeValue(0, 10000), 3), MVX_S_OK);
    PollUntil(queue, [&] { return handler.m_nCalls >= 3; });
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    queue.CheckExpire(nullptr);
    EXPECT_EQ(handler.m_nCalls, 3);
    EXPECT_EQ(handler.m_pLastArg, &token);
    EXPECT_EQ(queue.CancelTimer(&handler), MVX_E_FAIL);
    EXPECT_EQ(queue.GetEarliestTime(), CCmTimeValue::s_tvMax);
}

TEST(MvxTimerQueueTest, RefusesMisuse)
{
    RecordingTraceSink sink;
    TimerQueueOrderedList queue(nullptr);
    RecordingHandler handler;
    EXPECT_EQ(queue.ScheduleTimer(nullptr, nullptr, CCmTimeValue(1, 0), 0), MVX_E_FAIL);
    EXPECT_TRUE(sink.Contains("Assert failed: (aEh)"));
    EXPECT_EQ(queue.ScheduleTimer(&handler, nullptr, CCmTimeValue(), 2), MVX_E_FAIL);
    EXPECT_EQ(queue.ScheduleTimer(&handler, nullptr, CCmTimeValue(0, -5), 0), MVX_E_FAIL);
    EXPECT_TRUE(sink.Contains("Assert failed: (aInterval > CCmTimeValue::s_tvZero || aCount == 1)"));
    EXPECT_EQ(queue.CancelTimer(nullptr), MVX_E_FAIL);
    EXPECT_EQ(queue.CancelTimer(&handler), MVX_E_FAIL);

    // Count 1 with interval 0: one call at the next check.
    ASSERT_EQ(queue.ScheduleTimer(&handler, nullptr, CCmTimeValue(), 1), MVX_S_OK);
    EXPECT_EQ(queue.CheckExpire(nullptr), 1);
    EXPECT_EQ(queue.CheckExpire(nullptr), 0);
}

TEST(MvxTimerQueueTest, SchedulingAgainReplacesTheNode)
{
    TimerQueueOrderedList queue(nullptr);
    RecordingHandler handler;
    ASSERT_EQ(queue.ScheduleTimer(&handler, nullptr, CCmTimeValue(0, 1000), 0), MVX_S_OK);
    EXPECT_EQ(queue.ScheduleTimer(&handler, nullptr, CCmTimeValue(50, 0), 0), MVX_E_FAIL);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(queue.CheckExpire(nullptr), 0) << "only the 50 s registration is left";
    EXPECT_EQ(queue.CancelTimer(&handler), MVX_S_OK);
    EXPECT_EQ(queue.CancelTimer(&handler), MVX_E_FAIL);
}

TEST(MvxTimerQueueTest, DueHandlersRunEarliestFirstAndLaterPushedFirstOnTies)
{
    TestTimerQueue queue;
    std::vector<std::string> order;
    RecordingHandler a(&order, "a"), b(&order, "b"), c(&order, "c");
    CCmTimeValue now = CCmTimeValue::GetTimeOfDay();
    auto node = [](ITimerHandler* h, const CCmTimeValue& expiry) {
        TimerQueueBase::CNode n;
        n.m_pEh = h;
        n.m_tvExpired = expiry;
        n.m_tvInterval = CCmTimeValue(0, 0);
        n.m_dwCount = 1;
        return n;
    };
    queue.PushNode_l(node(&a, now - CCmTimeValue(1, 0)));
    queue.PushNode_l(node(&b, now - CCmTimeValue(1, 0)));
    queue.PushNode_l(node(&c, now - CCmTimeValue(2, 0)));
    EXPECT_EQ(queue.CheckExpire(nullptr), 3);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "a"}));
}

TEST(MvxTimerQueueTest, MissedPeriodsAreSkipped)
{
    TimerQueueOrderedList queue(nullptr);
    RecordingHandler handler;
    ASSERT_EQ(queue.ScheduleTimer(&handler, nullptr, CCmTimeValue(0, 30000), 0), MVX_S_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CCmTimeValue remain;
    EXPECT_EQ(queue.CheckExpire(&remain), 1) << "once, not once per missed period";
    EXPECT_GT(remain, CCmTimeValue::s_tvZero);
    EXPECT_LE(remain, CCmTimeValue(0, 30000)) << "the next expiry is the next period boundary";
}

TEST(MvxTimerQueueTest, HandlerMayCancelOrRescheduleItself)
{
    TimerQueueOrderedList queue(nullptr);
    RecordingHandler cancelling;
    cancelling.m_pQueue = &queue;
    cancelling.m_bCancelSelf = true;
    ASSERT_EQ(queue.ScheduleTimer(&cancelling, nullptr, CCmTimeValue(0, 1000), 0), MVX_S_OK);
    PollUntil(queue, [&] { return cancelling.m_nCalls >= 1; });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    queue.CheckExpire(nullptr);
    EXPECT_EQ(cancelling.m_nCalls, 1);
    EXPECT_EQ(queue.CancelTimer(&cancelling), MVX_E_FAIL);

    RecordingHandler rescheduling;
    rescheduling.m_pQueue = &queue;
    rescheduling.m_bRescheduleSelf = true;
    ASSERT_EQ(queue.ScheduleTimer(&rescheduling, nullptr, CCmTimeValue(0, 1000), 0), MVX_S_OK);
    PollUntil(queue, [&] { return rescheduling.m_nCalls >= 1; });
    CCmTimeValue remain;
    queue.CheckExpire(&remain);
    EXPECT_EQ(rescheduling.m_nCalls, 1);
    EXPECT_GT(remain, CCmTimeValue(99, 0)) << "the new 100 s schedule is in force";
}

class RecordingObserver : public IObserver
{
public:
    void OnObserve(const char* aTopic, void*) override { topics.push_back(aTopic); }
    std::vector<std::string> topics;
};

TEST(MvxTimerQueueTest, ObserverHearsWhenAnEmptyQueueGetsATimer)
{
    RecordingObserver observer;
    TimerQueueOrderedList queue(&observer);
    RecordingHandler first, second;
    queue.ScheduleTimer(&first, nullptr, CCmTimeValue(10, 0), 0);
    queue.ScheduleTimer(&second, nullptr, CCmTimeValue(10, 0), 0);
    EXPECT_EQ(observer.topics, (std::vector<std::string>{"TimerQueue"}));
}

}  // namespace
}  // namespace MVX_

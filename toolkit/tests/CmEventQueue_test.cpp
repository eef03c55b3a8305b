// Event queues: post order, synchronous sends across threads, refusal by a
// stopped queue, batching and waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <future>
#include <thread>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "testing/CmAllocationCounter.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/tests/CmTestEvent.h"

namespace {

// The owner side of a mutex queue: drains it on demand, as the heartbeat does.
CmResult Drain(CCmEventQueueUsingMutex& aQueue)
{
    // Returns the pop's own result, so a caller can tell an empty queue from a drained one: a
    // second call with nothing left gives CM_ERROR_NOT_FOUND. The events run on the calling
    // thread, which therefore has to play the owner.
    CCmEventQueueBase::EventsType events;
    CmResult rv = aQueue.PopPendingEventsWithoutWait(events);
    if (rv == CM_OK)
        aQueue.ProcessEvents(events);
    return rv;
}

// Runs aQueue's owner loop on its own thread until told to stop.
class COwnerThread
{
public:
    // With aBindOwner false the thread enters its loop without calling Reset2CurrentThreadId,
    // which leaves a sender that is already waiting to be served by the loop alone. aQueue is held
    // by reference and must outlive this object.
    explicit COwnerThread(CCmEventQueueUsingConditionVariable& aQueue, bool aBindOwner = true) : m_Queue(aQueue)
    {
        // The promise lives on the constructor's stack and the thread reaches it by reference, so
        // the constructor has to wait below before it returns. That wait also means a bound owner
        // is in place before the creator can post or send.
        std::promise<void> ready;
        m_Thread = std::thread([this, aBindOwner, &ready] {
            if (aBindOwner)
                m_Queue.Reset2CurrentThreadId();
            ready.set_value();
            Loop();
        });
        ready.get_future().wait();
    }

    ~COwnerThread()
    {
        // The flag is set by an event rather than directly, for two reasons: the post wakes a
        // waiting loop at once, and events queued earlier still run first. The queue must still
        // accept posts here, because a refused event would leave m_bStop false and the join below
        // waiting forever.
        m_Queue.PostEvent(new CFnEvent([this] {
            m_bStop = true;
            return CM_OK;
        }));
        // The loop and the stop event both use this object, so the thread has to end before the
        // members go.
        m_Thread.join();
    }

    void Loop()
    {
        while (!m_bStop) {
            CCmEventQueueBase::EventsType events;
            // The wait is limited to 200 ms. A timeout gives a result other than CM_OK, so nothing
            // is processed and the flag is tested again.
            CCmTimeValue tvWait(0, 200000);
            if (m_Queue.PopOrWaitPendingEvents(events, &tvWait) == CM_OK)
                m_Queue.ProcessEvents(events);
        }
    }

private:
    CCmEventQueueUsingConditionVariable& m_Queue;
    // A plain bool is enough: after construction it is read by Loop and written by the stop event,
    // and both run on the owner thread.
    bool m_bStop = false;
    std::thread m_Thread;
};

TEST(CmEventQueueTest, RunsInPostOrderWhateverThePriority)
{
    CCmEventQueueUsingMutex queue;
    queue.Reset2CurrentThreadId();
    std::vector<int> order;
    const ICmEventQueue::EPriority kPriorities[] = {ICmEventQueue::EPRIORITY_LOW, ICmEventQueue::EPRIORITY_HIGH,
                                                    ICmEventQueue::EPRIORITY_NORMAL, ICmEventQueue::EPRIORITY_HIGH};
    for (int i = 0; i < 4; ++i) {
        // i is captured by value because the events run in Drain, after the loop has ended. A
        // reference would dangle by then.
        EXPECT_EQ(queue.PostEvent(new CFnEvent([&order, i] {
                                      order.push_back(i);
                                      return CM_OK;
                                  }),
                                  kPriorities[i]),
                  CM_OK);
    }
    // Posting from the owner thread does not run anything inline: all four events are still
    // waiting here.
    EXPECT_EQ(queue.GetPendingEventsCount(), 4u);
    EXPECT_EQ(Drain(queue), CM_OK);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(queue.GetPendingEventsCount(), 0u);
    EXPECT_EQ(Drain(queue), CM_ERROR_NOT_FOUND);
}

TEST(CmEventQueueTest, SendOnTheOwnerRunsInlineAheadOfQueuedEvents)
{
    CCmEventQueueUsingMutex queue;
    queue.Reset2CurrentThreadId();
    std::vector<int> order;
    queue.PostEvent(new CFnEvent([&order] {
        order.push_back(1);
        return CM_OK;
    }));
    // The calling thread is the owner, so waiting for the queue would block it forever. The
    // handler runs inside SendEvent instead, and its return value becomes the result of the send.
    EXPECT_EQ(queue.SendEvent(new CFnEvent([&order] {
                  order.push_back(2);
                  return 10001;
              })),
              10001);
    // Event 1 was posted first but is still queued; it runs in the Drain below, which gives the
    // final order 2, 1.
    EXPECT_EQ(order, std::vector<int>{2});
    Drain(queue);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST(CmEventQueueTest, SendFromAnotherThreadReturnsAfterTheOwnerRanEverythingBefore)
{
    CCmEventQueueUsingConditionVariable queue;
    // The vector has no lock. The owner thread writes it, and this thread reads it after SendEvent
    // has returned, when both handlers are done.
    std::vector<int> order;
    std::atomic<int> destroyed{0};
    {
        // The inner scope ends the owner thread before the counter is read: the destructor joins
        // it.
        COwnerThread owner(queue);
        queue.PostEvent(new CFnEvent([&order] {
            order.push_back(1);
            return CM_OK;
        }));
        EXPECT_EQ(queue.SendEvent(new CFnEvent(
                      [&order] {
                          order.push_back(2);
                          return 10001;
                      },
                      &destroyed)),
                  10001);
        EXPECT_EQ(order, (std::vector<int>{1, 2}));
    }
    // The owner destroys the sent event after waking the sender, so this is
    // checked once the owner has ended; nothing is left queued.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(queue.GetPendingEventsCount(), 0u);
}

TEST(CmEventQueueTest, SendToAQueueWhoseOwnerIsNotKnownYetWaitsForIt)
{
    CCmEventQueueUsingConditionVariable queue;
    // The launch policy forces a real thread. A deferred call would not start until get(), and
    // wait_for would report deferred instead of timeout.
    std::future<CmResult> sent = std::async(std::launch::async, [&queue] {
        return queue.SendEvent(new CFnEvent([] { return 7; }));
    });
    // A sender that is slow to start also times out here, so a loaded machine cannot fail this
    // check; a send that returns too early does.
    EXPECT_EQ(sent.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    COwnerThread owner(queue, false);
    EXPECT_EQ(sent.get(), 7);
}

TEST(CmEventQueueTest, StoppedQueueRefusesAndDestroysAtOnce)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    CCmEventQueueUsingMutex queue;
    queue.Stop();
    std::atomic<int> destroyed{0};
    bool bFired = false;
    auto fire = [&bFired] {
        bFired = true;
        return CM_OK;
    };
    // The count reaches 1 by the time PostEvent returns, so a refused event is already gone and
    // the caller must not touch or delete it. SendEvent follows the same rule and brings the count
    // to 2.
    EXPECT_EQ(queue.PostEvent(new CFnEvent(fire, &destroyed)), CM_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(queue.SendEvent(new CFnEvent(fire, &destroyed)), CM_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(destroyed, 2);
    EXPECT_FALSE(bFired);
    EXPECT_TRUE(trace.Contains("CCmEventQueueBase::PostEvent, has been stopped."));
    EXPECT_TRUE(trace.Contains("CCmEventQueueBase::SendEvent, has been stopped."));
}

TEST(CmEventQueueTest, SendFromAnotherThreadIsRefusedAndReleasedByAStoppedQueue)
{
    CCmEventQueueUsingConditionVariable queue;
    queue.Stop();
    std::atomic<int> destroyed{0};
    // No owner loop runs in this test, so the send has to be refused up front. If it waited for
    // its event to run, get() would not return.
    std::future<CmResult> sent = std::async(std::launch::async, [&] {
        return queue.SendEvent(new CFnEvent([] { return CM_OK; }, &destroyed));
    });
    EXPECT_EQ(sent.get(), CM_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(destroyed, 1);
}

TEST(CmEventQueueTest, SenderIsReleasedWhenItsEventIsDestroyedUnfired)
{
    CCmEventQueueUsingMutex queue;
    std::atomic<int> destroyed{0};
    bool bFired = false;
    std::future<CmResult> sent = std::async(std::launch::async, [&] {
        return queue.SendEvent(new CFnEvent(
            [&bFired] {
                bFired = true;
                return CM_OK;
            },
            &destroyed));
    });
    // The event must be queued before the queue stops. Otherwise the send would be refused with
    // CM_ERROR_NOT_INITIALIZED and the path for an abandoned event would not be reached.
    while (queue.GetPendingEventsCount() == 0)
        std::this_thread::yield();
    // The owner's loop ends: it stops the queue and destroys what is left.
    queue.Stop();
    queue.DestoryPendingEvents();
    EXPECT_EQ(sent.get(), CM_ERROR_NOT_AVAILABLE);
    EXPECT_FALSE(bFired);
    EXPECT_EQ(destroyed, 1);
}

// No memory for the send wrapper: the event is destroyed unfired, the sender
// is told so, and nothing is left queued.
TEST(CmEventQueueTest, SendWithoutMemoryForItsWrapperDestroysTheEvent)
{
    CCmEventQueueUsingMutex queue;
    queue.Reset2CurrentThreadId();
    std::atomic<int> destroyed{0};
    bool fired = false;
    // Allocated before allocations start to fail, so the failure hits SendEvent and not the event
    // itself.
    CFnEvent* pEvent = new CFnEvent(
        [&fired] {
            fired = true;
            return 5;
        },
        &destroyed);
    CmResult rv = CM_OK;
    CmFailingRun run{false, false};
    // The send comes from a second thread because the owner would run the event inline. The join
    // comes before any check, so rv and run are read without a race.
    std::thread([&] { run = CmCallWithAllocationsFailingAfter(0, [&] { rv = queue.SendEvent(pEvent); }); }).join();
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    EXPECT_EQ(rv, CM_ERROR_OUT_OF_MEMORY);
    EXPECT_FALSE(fired);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(queue.GetPendingEventsCount(), 0u);
}

// The owner's queue goes away as soon as the sender is woken, after the sent
// event ran or with it still queued: the sender returns without touching it.
TEST(CmEventQueueTest, SenderWokenByAQueueThatIsThenDestroyedLeavesItAlone)
{
    struct Case
    {
        const char* what;
        bool fire;
        CmResult result;
    };
    const Case cases[] = {{"fired", true, 5}, {"destroyed unfired", false, CM_ERROR_NOT_AVAILABLE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 50; ++round) {
            std::unique_ptr<CCmEventQueueUsingMutex> queue(new CCmEventQueueUsingMutex);
            queue->Reset2CurrentThreadId();
            std::atomic<int> destroyed{0};
            // The sender gets a plain pointer because this thread resets the unique_ptr while the
            // send may still be returning.
            CCmEventQueueUsingMutex* target = queue.get();
            std::future<CmResult> sent = std::async(std::launch::async, [target, &destroyed] {
                return target->SendEvent(new CFnEvent([] { return 5; }, &destroyed));
            });
            // The deadline turns an event that is never queued into a failed assertion instead of
            // an endless loop.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (queue->GetPendingEventsCount() == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            ASSERT_EQ(queue->GetPendingEventsCount(), 1u);
            if (c.fire) {
                ASSERT_EQ(Drain(*queue), CM_OK);
            }
            // In the unfired case this is what wakes the sender: destroying the queue destroys the
            // event still in it. In the fired case Drain has already woken it, and the sender may
            // still be on its way out of SendEvent.
            queue.reset();
            ASSERT_EQ(sent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
            EXPECT_EQ(sent.get(), c.result);
            EXPECT_EQ(destroyed, 1);
        }
    }
}

// A sent event whose handler stops its own queue (its thread's last turn):
// the sender wakes while the owner is still letting go of the wrapper. Each
// side lets go exactly once and the wrapped event is destroyed once, with no
// race between them (run many times for the sanitizers to see one).
TEST(CmEventQueueTest, SentEventThatStopsItsQueueIsFreedOnceWhoeverLetsGoLast)
{
    for (int round = 0; round < 300; ++round) {
        CCmEventQueueUsingConditionVariable queue;
        std::atomic<bool> stop{false};
        std::promise<void> ready;
        std::thread owner([&] {
            queue.Reset2CurrentThreadId();
            ready.set_value();
            while (!stop) {
                CCmEventQueueBase::EventsType events;
                CCmTimeValue tvWait(0, 200000);
                if (queue.PopOrWaitPendingEvents(events, &tvWait) == CM_OK)
                    queue.ProcessEvents(events);
            }
        });
        ready.get_future().wait();
        std::atomic<int> destroyed{0};
        EXPECT_EQ(queue.SendEvent(new CFnEvent(
                      [&] {
                          // Both steps run on the owner thread inside ProcessEvents, so the loop
                          // ends after this turn while the sender is being woken.
                          queue.Stop();
                          stop = true;
                          return 10001;
                      },
                      &destroyed)),
                  10001);
        // SendEvent can return before the owner has let go of the event, so the count is final
        // only after the join.
        owner.join();
        ASSERT_EQ(destroyed, 1) << "round " << round;
        EXPECT_EQ(queue.GetPendingEventsCount(), 0u);
    }
}

TEST(CmEventQueueTest, PopTakesAtMostTheMaximumOldestFirst)
{
    // The using-declaration makes the overload with a maximum and a remainder callable from the
    // test.
    class CPeekQueue : public CCmEventQueueUsingMutex
    {
    public:
        using CCmEventQueueBase::PopPendingEvents;
    };

    struct Case
    {
        const char* name;
        DWORD dwMax;
        size_t nTaken;
        DWORD dwRemain;
    } const kCases[] = {
        {"five of seven", 5, 5, 2},
        {"exactly seven", 7, 7, 0},
        {"more than there are", 0xFFFFFFFF, 7, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPeekQueue queue;
        std::vector<ICmEvent*> posted;
        for (int i = 0; i < 7; ++i) {
            posted.push_back(new CFnEvent(nullptr));
            queue.PostEvent(posted.back());
        }
        CCmEventQueueBase::EventsType events;
        // 99 matches no expected remainder, so a call that leaves the output unwritten is noticed.
        // With 7 posted and a maximum of 5, 5 are taken and 2 are reported left.
        DWORD dwRemain = 99;
        EXPECT_EQ(queue.PopPendingEvents(events, c.dwMax, &dwRemain), CM_OK);
        EXPECT_EQ(events.size(), c.nTaken);
        EXPECT_EQ(dwRemain, c.dwRemain);
        EXPECT_EQ(queue.GetPendingEventsCount(), c.dwRemain);
        EXPECT_EQ(events.front(), posted.front());
        // Popped events belong to the caller. They are not processed here, so they are released by
        // hand; those beyond the maximum stay with the queue.
        for (ICmEvent* pEvent : events)
            pEvent->OnDestorySelf();
    }
}

TEST(CmEventQueueTest, PopOrWaitTimesOutOrWakesOnAPost)
{
    CCmEventQueueUsingConditionVariable queue;
    queue.Reset2CurrentThreadId();
    CCmEventQueueBase::EventsType events;

    // Nothing is queued, so the full 100 ms should pass. The check accepts 90 ms to allow for
    // timer rounding.
    CCmTimeValue tvWait(0, 100000);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(queue.PopOrWaitPendingEvents(events, &tvWait), CM_ERROR_NOT_FOUND);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(90));

    // The post comes after about 20 ms, far inside the 5 second limit. Returning in under 2
    // seconds shows that the post ended the wait and not the timeout.
    CCmTimeValue tvLong(5, 0);
    std::thread poster([&queue] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.PostEvent(new CFnEvent(nullptr));
    });
    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(queue.PopOrWaitPendingEvents(events, &tvLong), CM_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    poster.join();
    EXPECT_EQ(events.size(), 1u);
    queue.ProcessEvents(events);
}

TEST(CmEventQueueTest, DestroyingPendingEventsFiresNone)
{
    CCmEventQueueUsingMutex queue;
    std::atomic<int> destroyed{0};
    bool bFired = false;
    for (int i = 0; i < 3; ++i) {
        queue.PostEvent(new CFnEvent(
            [&bFired] {
                bFired = true;
                return CM_OK;
            },
            &destroyed));
    }
    // The queue has not been stopped here, so destroying what is pending does not depend on Stop.
    // All three events are released on this thread before the call returns.
    queue.DestoryPendingEvents();
    EXPECT_EQ(destroyed, 3);
    EXPECT_FALSE(bFired);
    EXPECT_EQ(queue.GetPendingEventsCount(), 0u);
}

TEST(CmEventQueueTest, ReportsAnEventSlowerThanFiftyMilliseconds)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    CCmEventQueueUsingMutex queue;
    // The 60 ms sleep is just over the reporting limit. The expected text stops at "usec=" because
    // the measured microseconds differ from run to run.
    queue.ProcessOneEvent(new CFnEvent([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return CM_OK;
    }));
    EXPECT_TRUE(trace.Contains("CCmEventQueueBase::ProcessOneEvent, report, sec=0 usec="));
    EXPECT_EQ(queue.ProcessOneEvent(nullptr), CM_ERROR_INVALID_ARG);
}

}  // namespace

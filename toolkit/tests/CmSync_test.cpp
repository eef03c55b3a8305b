// Tests of the toolkit's locks, guard, condition variable, event and
// semaphore under real threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "toolkit/CmConditionVariable.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmTimeValue.h"

namespace {

using std::chrono::milliseconds;

// Long enough for a woken thread to get through on a loaded machine, short
// enough to keep the tests quick; only used to check that nothing happened.
const CCmTimeValue kShortWait(0, 50000);

// Waits until aDone holds aWant, for at most two seconds.
bool WaitFor(const std::atomic<int>& aDone, int aWant)
{
    // The count must be seen at exactly aWant. If it jumps past that value between two looks, the
    // wait runs out and returns false.
    for (int i = 0; i < 2000 && aDone.load() != aWant; ++i)
        std::this_thread::sleep_for(milliseconds(1));
    return aDone.load() == aWant;
}

// Threads that each wait once on an event without a time-out and count their
// way out. A test that stops early still gets them out before joining.
class EventWaiters
{
public:
    // The threads use this object through its address, and the event by reference. Declare the
    // event before the waiters so that it outlives them.
    EventWaiters(CCmEventThread& aEvent, int aCount) : m_Event(aEvent), m_nCount(aCount)
    {
        for (int i = 0; i < aCount; ++i) {
            m_Threads.emplace_back([this] {
                EXPECT_EQ(m_Event.Wait(), CM_OK);
                ++passed;
            });
        }
    }

    ~EventWaiters()
    {
        // One signal may free a single thread, and signals sent while nobody waits do not add up,
        // so it signals until the count is complete. After a test that ran to its end, this loop
        // does nothing.
        while (passed.load() < m_nCount) {
            m_Event.Signal();
            std::this_thread::sleep_for(milliseconds(1));
        }
        Join();
    }

    void Join()
    {
        for (std::thread& t : m_Threads) {
            // Lets a test join early and the destructor call Join again.
            if (t.joinable())
                t.join();
        }
    }

    std::atomic<int> passed{0};

private:
    CCmEventThread& m_Event;
    const int m_nCount;
    std::vector<std::thread> m_Threads;
};

TEST(CmMutex, TryLockAndRecursion)
{
    CCmMutexThread plain;
    ASSERT_EQ(plain.Lock(), CM_OK);
    CmResult other = CM_OK;
    // Tried from a second thread, since the question is whether another thread is kept out. The
    // join makes its result readable here.
    std::thread([&] { other = plain.TryLock(); }).join();
    EXPECT_EQ(other, CM_ERROR_FAILURE);
    EXPECT_EQ(plain.UnLock(), CM_OK);
    EXPECT_EQ(plain.TryLock(), CM_OK);
    EXPECT_EQ(plain.UnLock(), CM_OK);

    CCmMutexThreadRecursive recursive;
    EXPECT_EQ(recursive.Lock(), CM_OK);
    EXPECT_EQ(recursive.Lock(), CM_OK);
    EXPECT_EQ(recursive.TryLock(), CM_OK);
    // Each successful lock, TryLock included, needs its own unlock: three taken, three given back.
    EXPECT_EQ(recursive.UnLock(), CM_OK);
    EXPECT_EQ(recursive.UnLock(), CM_OK);
    EXPECT_EQ(recursive.UnLock(), CM_OK);
}

// A lock that records its calls and can be told to refuse.
struct RecordingLock
{
    // Counts the attempt even when it is going to be refused, so a test can tell a refused lock
    // from one never tried.
    CmResult Lock()
    {
        ++locks;
        return lockResult;
    }
    CmResult UnLock()
    {
        ++unlocks;
        return CM_OK;
    }
    CmResult lockResult = CM_OK;
    int locks = 0;
    int unlocks = 0;
};

TEST(CmMutexGuard, NeverUnlocksWhatItDoesNotHold)
{
    RecordingLock refused;
    refused.lockResult = CM_ERROR_FAILURE;
    {
        CCmMutexGuardT<RecordingLock> guard(refused);
        EXPECT_EQ(refused.locks, 1);
    }
    // The guard's destructor has run by now. It must remember that its Lock failed and leave the
    // lock alone.
    EXPECT_EQ(refused.unlocks, 0);

    RecordingLock lock;
    {
        CCmMutexGuardT<RecordingLock> guard(lock);
        EXPECT_EQ(guard.UnLock(), CM_OK);
        EXPECT_EQ(guard.UnLock(), CM_OK);
        // The second UnLock returned CM_OK without reaching the lock.
        EXPECT_EQ(lock.unlocks, 1);
        EXPECT_EQ(guard.Lock(), CM_OK);
    }
    // One lock came from the constructor and one from the explicit Lock. The second unlock is the
    // guard's destructor giving back the latter.
    EXPECT_EQ(lock.locks, 2);
    EXPECT_EQ(lock.unlocks, 2);
}

TEST(CmConditionVariable, WaitsForTheStateItGuards)
{
    CCmMutexThread mutex;
    CCmConditionVariableThread cond(mutex);
    EXPECT_EQ(&cond.GetUnderlyingMutex(), &mutex);
    int ready = 0;

    // ready changes under the mutex, so the signal cannot be lost: the main thread either finds it
    // set before waiting, or is already waiting when the signal comes.
    std::thread producer([&] {
        CCmMutexGuardT<CCmMutexThread> guard(mutex);
        ready = 1;
        EXPECT_EQ(cond.Signal(), CM_OK);
    });
    {
        CCmMutexGuardT<CCmMutexThread> guard(mutex);
        // A wait may end without a signal, so the state is checked again each time.
        while (!ready)
            ASSERT_EQ(cond.Wait(), CM_OK);
    }
    producer.join();

    // Nobody signals: the relative deadline passes.
    CCmMutexGuardT<CCmMutexThread> guard(mutex);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(cond.Wait(&kShortWait), CM_ERROR_TIMEOUT);
    // The wait is 50 ms; the 5 ms of slack allows for differences between the clocks.
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(45));
}

TEST(CmConditionVariable, BroadcastWakesEveryWaiter)
{
    CCmMutexThread mutex;
    CCmConditionVariableThread cond(mutex);
    bool go = false;
    std::atomic<int> done{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            CCmMutexGuardT<CCmMutexThread> guard(mutex);
            // A thread that gets the mutex after the broadcast finds go set and never waits, so
            // the start order of the threads does not matter.
            while (!go)
                cond.Wait();
            ++done;
        });
    }
    {
        CCmMutexGuardT<CCmMutexThread> guard(mutex);
        go = true;
        EXPECT_EQ(cond.Broadcast(), CM_OK);
    }
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(done.load(), 3);
}

TEST(CmEvent, TimedWaitOfZeroOnAClearEventTimesOut)
{
    CCmEventThread event;
    EXPECT_EQ(event.Wait(&CCmTimeValue::s_tvZero), CM_ERROR_TIMEOUT);
    // The arguments are manual reset and initial state. This event starts set and resets itself,
    // so the first wait uses up the state and the second times out.
    CCmEventThread initiallySet(FALSE, TRUE);
    EXPECT_EQ(initiallySet.Wait(&CCmTimeValue::s_tvZero), CM_OK);
    EXPECT_EQ(initiallySet.Wait(&CCmTimeValue::s_tvZero), CM_ERROR_TIMEOUT);
}

// The longest time-out does not wrap into the past: the wait lasts until
// the signal ~50 ms later.
TEST(CmEvent, WaitWithTheLongestTimeOutReturnsOnTheSignal)
{
    CCmEventThread event;
    auto start = std::chrono::steady_clock::now();
    std::thread signaller([&] {
        std::this_thread::sleep_for(milliseconds(50));
        event.Signal();
    });
    // Adding the longest time-out to the current time could overflow into a deadline already past,
    // which would show up here as CM_ERROR_TIMEOUT.
    EXPECT_EQ(event.Wait(&CCmTimeValue::s_tvMax), CM_OK);
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(45));
    signaller.join();
}

TEST(CmEvent, AutoResetSignalledTwiceWithNobodyWaitingLetsOneThrough)
{
    CCmEventThread event(FALSE, FALSE);
    EXPECT_EQ(event.Signal(), CM_OK);
    EXPECT_EQ(event.Signal(), CM_OK);
    EXPECT_EQ(event.Wait(&CCmTimeValue::s_tvZero), CM_OK);
    // The event is either set or clear and does not count, so the second signal changed nothing
    // and one wait used up both.
    EXPECT_EQ(event.Wait(&kShortWait), CM_ERROR_TIMEOUT);
}

TEST(CmEvent, AutoResetSignalReleasesOneWaiterAtATime)
{
    CCmEventThread event(FALSE, FALSE);
    EventWaiters waiters(event, 2);
    // Whether the waiters are already inside or arrive later, each signal
    // lets exactly one of them through.
    EXPECT_EQ(event.Signal(), CM_OK);
    ASSERT_TRUE(WaitFor(waiters.passed, 1));
    // Gives a second thread time to slip through by mistake before the count is checked.
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(waiters.passed.load(), 1);
    EXPECT_EQ(event.Signal(), CM_OK);
    ASSERT_TRUE(WaitFor(waiters.passed, 2));
    waiters.Join();
    EXPECT_EQ(event.Wait(&CCmTimeValue::s_tvZero), CM_ERROR_TIMEOUT);
}

TEST(CmEvent, ManualResetStaysSetUntilPulse)
{
    CCmEventThread event(TRUE, FALSE);
    EventWaiters waiters(event, 3);
    EXPECT_EQ(event.Signal(), CM_OK);
    // One signal is enough for three threads: the event stays set, so late arrivals pass as well.
    waiters.Join();
    EXPECT_EQ(waiters.passed.load(), 3);

    EXPECT_EQ(event.Wait(&CCmTimeValue::s_tvZero), CM_OK);
    EXPECT_EQ(event.Wait(&CCmTimeValue::s_tvZero), CM_OK);
    // Reset fails here and leaves the event set, as the next wait shows.
    EXPECT_EQ(event.Reset(), CM_ERROR_FAILURE);
    EXPECT_EQ(event.Wait(&CCmTimeValue::s_tvZero), CM_OK);

    EXPECT_EQ(event.Pulse(), CM_OK);
    EXPECT_EQ(event.Wait(&CCmTimeValue::s_tvZero), CM_ERROR_TIMEOUT);
}

TEST(CmEvent, PulseWakesCurrentWaitersAndLeavesTheEventClear)
{
    CCmEventThread event(TRUE, FALSE);
    EventWaiters waiters(event, 2);
    // A pulse reaches only the threads already waiting, so pulse until both
    // have been reached.
    for (int i = 0; i < 2000 && waiters.passed.load() < 2; ++i) {
        EXPECT_EQ(event.Pulse(), CM_OK);
        std::this_thread::sleep_for(milliseconds(1));
    }
    EXPECT_EQ(waiters.passed.load(), 2);
    EXPECT_EQ(event.Wait(&CCmTimeValue::s_tvZero), CM_ERROR_TIMEOUT);

    CCmEventThread autoEvent(FALSE, TRUE);
    EXPECT_EQ(autoEvent.Pulse(), CM_OK);
    // The event was set and nobody was waiting, yet the pulse still leaves it clear.
    EXPECT_EQ(autoEvent.Wait(&CCmTimeValue::s_tvZero), CM_ERROR_TIMEOUT);
}

TEST(CmSemaphore, CountsAcrossThreads)
{
    CCmSemaphore sem(2);
    // The initial count of 2 lets both locks through at once and leaves the count at 0, so the
    // consumer starts out blocked.
    EXPECT_EQ(sem.Lock(), CM_OK);
    EXPECT_EQ(sem.Lock(), CM_OK);

    std::atomic<int> taken{0};
    std::thread consumer([&] {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(sem.Lock(), CM_OK);
            ++taken;
        }
    });
    EXPECT_EQ(sem.PostN(2), CM_OK);
    ASSERT_TRUE(WaitFor(taken, 2));
    std::this_thread::sleep_for(milliseconds(50));
    // The consumer asks three times but two units were posted, so the third Lock must still be
    // waiting. The UnLock below supplies the missing unit and lets the thread end.
    EXPECT_EQ(taken.load(), 2);
    EXPECT_EQ(sem.UnLock(), CM_OK);
    consumer.join();
    EXPECT_EQ(taken.load(), 3);
}

class CmSyncTrace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without the recorder.
        ASSERT_TRUE(m_Trace.IsLoaded()) << "the recording trace double is missing beside the test program";
        m_Trace.Clear();
    }
    TrvTraceDoubleClient m_Trace;
};

TEST_F(CmSyncTrace, PostNOfZeroAssertsAndPostsNothing)
{
    CCmSemaphore sem(0);
    // The assertion is traced and does not stop the program, so the call still returns CM_OK.
    EXPECT_EQ(sem.PostN(0), CM_OK);
    EXPECT_TRUE(m_Trace.Contains(" Assert failed: aCount >= 1"));

    std::atomic<int> taken{0};
    std::thread consumer([&] {
        sem.Lock();
        ++taken;
    });
    std::this_thread::sleep_for(milliseconds(50));
    // Had PostN(0) added a unit, the consumer would have taken it by now. The PostN(1) that
    // follows frees it so that the join can return.
    EXPECT_EQ(taken.load(), 0);
    EXPECT_EQ(sem.PostN(1), CM_OK);
    consumer.join();
    EXPECT_EQ(taken.load(), 1);
}

}  // namespace

// Recursive lock, auto-reset event and thread wrapper of the T.120 layer.
#include "t120/T120Thread.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// While set, this program's wall clock answers an hour early.
std::atomic<bool> g_wall_clock_behind{false};

}  // namespace

// Every clock read of the program comes here and goes to the kernel.
extern "C" int clock_gettime(clockid_t clock, struct timespec* now)
{
    const int result = static_cast<int>(syscall(SYS_clock_gettime, clock, now));
    if (result == 0 && clock == CLOCK_REALTIME && g_wall_clock_behind.load())
        now->tv_sec -= 3600;
    return result;
}

namespace {

bool TryLockFromOtherThread(T120_Critical_Section& cs)
{
    bool taken = false;
    std::thread t([&] {
        taken = cs.trylock();
        if (taken)
            cs.unlock();
    });
    t.join();
    return taken;
}

class LoopThread : public T120_Thread
{
public:
    ~LoopThread() override { stop(T120_Event::kInfinite); }

    uint32_t thread_run() override
    {
        started = true;
        self_seen = is_self_thread();
        if (stop_self)
            self_stop_result = stop(T120_Event::kInfinite) ? 1 : 0;
        while (!stop_requested() || ignore_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    }

    std::atomic<bool> started{false};
    std::atomic<bool> self_seen{false};
    std::atomic<bool> ignore_stop{false};
    bool stop_self = false;
    std::atomic<int> self_stop_result{-1};
};

// Its body returns at once, or with wait_for_stop set, only some time after
// the stop flag is seen.
class OnceThread : public T120_Thread
{
public:
    ~OnceThread() override { stop(T120_Event::kInfinite); }

    uint32_t thread_run() override
    {
        if (wait_for_stop) {
            while (!stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        finished = true;
        return 0;
    }

    std::atomic<bool> wait_for_stop{false};
    std::atomic<bool> finished{false};
};

// Its body returns as soon as the stop flag is seen.
class QuickThread : public T120_Thread
{
public:
    ~QuickThread() override { stop(T120_Event::kInfinite); }

    uint32_t thread_run() override
    {
        while (!stop_requested())
            std::this_thread::yield();
        return 0;
    }
};

}  // namespace

TEST(T120CriticalSectionTest, RecursiveAndGuarded)
{
    T120_Critical_Section cs;
    {
        T120_Lock outer(cs);
        EXPECT_TRUE(cs.trylock());  // the holder may take it again
        cs.unlock();
        EXPECT_FALSE(TryLockFromOtherThread(cs));
    }
    EXPECT_TRUE(TryLockFromOtherThread(cs));
}

TEST(T120EventTest, WaitConsumesOneSetting)
{
    T120_Event ev;
    EXPECT_TRUE(ev.create());
    EXPECT_FALSE(ev.wait(0));
    ev.set_event();
    ev.set_event();
    ev.reset_event();  // does not clear: only a wait does
    EXPECT_TRUE(ev.wait(0));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ev.wait(20));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(19));
}

// A wait runs its time on the monotonic clock: with the wall clock an hour
// behind, a deadline taken from it would have passed before the wait began.
TEST(T120EventTest, TimedWaitIgnoresTheWallClock)
{
    T120_Event ev;
    g_wall_clock_behind.store(true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ev.wait(200));
    const auto waited = std::chrono::steady_clock::now() - start;
    g_wall_clock_behind.store(false);
    EXPECT_GE(waited, std::chrono::milliseconds(150));
}

TEST(T120EventTest, SetFromAnotherThreadWakesWaiter)
{
    T120_Event ev;
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ev.set_event();
    });
    EXPECT_TRUE(ev.wait(T120_Event::kInfinite));
    setter.join();
}

TEST(T120ThreadTest, StopEndsTheBody)
{
    LoopThread t;
    EXPECT_TRUE(t.stop(0));  // nothing runs yet
    ASSERT_TRUE(t.create());
    while (!t.started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(t.self_seen);
    EXPECT_FALSE(t.is_self_thread());
    EXPECT_NE(pthread_t(0), t.get_thread_id());
    EXPECT_TRUE(t.stop(2000));
    EXPECT_EQ(pthread_t(0), t.get_thread_handle());
}

TEST(T120ThreadTest, StopFromInsideWithoutLimitRefuses)
{
    LoopThread t;
    t.stop_self = true;
    ASSERT_TRUE(t.create());
    while (t.self_stop_result < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(0, t.self_stop_result);
    EXPECT_TRUE(t.stop(2000));
}

TEST(T120ThreadTest, BodyThatIgnoresStopIsCancelled)
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer loses track of the locks of a thread cancelled inside a
    // wait and reports the clean-up's locked access as a race.
    GTEST_SKIP() << "thread cancellation is not tracked by ThreadSanitizer";
#endif
    LoopThread t;
    t.ignore_stop = true;
    ASSERT_TRUE(t.create());
    while (!t.started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(t.stop(30));
    EXPECT_EQ(pthread_t(0), t.get_thread_handle());
}

// A body that ended by itself sets the stop event with nobody waiting; a
// thread created again on the same object must still be waited for.
TEST(T120ThreadTest, StopAfterRecreateWaitsForTheNewBody)
{
    OnceThread t;
    ASSERT_TRUE(t.create());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((!t.finished || t.get_thread_handle() != pthread_t(0)) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(t.finished);
    ASSERT_EQ(pthread_t(0), t.get_thread_handle());
    EXPECT_TRUE(t.stop(1000));  // nothing runs any more

    t.finished = false;
    t.wait_for_stop = true;
    ASSERT_TRUE(t.create());
    EXPECT_TRUE(t.stop(1000));
    EXPECT_TRUE(t.finished);
    EXPECT_EQ(pthread_t(0), t.get_thread_handle());
}

// Deleting a thread object while its body ends: the object stays until the
// body's clean-up has let go of it (the thread sanitizer sees the rest).
TEST(T120ThreadTest, AThreadDeletedAsItsBodyEndsOutlivesTheCleanUp)
{
    for (int i = 0; i < 200; ++i) {
        auto* t = new QuickThread;
        ASSERT_TRUE(t->create());
        delete t;
    }
}

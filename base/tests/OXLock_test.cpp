// Critical sections, mutex wrappers, events, semaphores and the read/write
// lock, exercised from real threads.
#include "base/OXEvent.h"
#include "base/OXLock.h"
#include "base/OXReadWriteLock.h"
#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Runs fn on another thread and returns its result.
template <typename Fn>
auto OnOtherThread(Fn fn)
{
    return std::async(std::launch::async, fn).get();
}

// Whether another thread can take the lock now (it gives it back at once).
int FreeForOthers(COXLockable& lock)
{
    return OnOtherThread([&] {
        const int n = lock.TryLock();
        if (n)
            lock.Unlock();
        return n;
    });
}

// Waits up to two seconds for pred; the tests' way of "soon".

TEST(OXCriticalSectionTest, EightThreadsCountExactly)
{
    constexpr int kThreads = 8;
    constexpr int kIncrements = 100000;
    COXCriticalSection cs;
    long nTotal = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kIncrements; ++i) {
                COXLock guard(cs);
                ++nTotal;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(nTotal, static_cast<long>(kThreads) * kIncrements);
}

TEST(OXCriticalSectionTest, NestsAndIsReleasedAtDepthZero)
{
    COXCriticalSection cs;
    cs.Lock();
    cs.Lock();
    ASSERT_EQ(cs.TryLock(), 1);  // the owner's TryLock adds a level
    cs.Unlock();
    cs.Unlock();
    EXPECT_EQ(FreeForOthers(cs), 0);
    cs.Unlock();
    EXPECT_EQ(FreeForOthers(cs), 1);
}

TEST(OXCriticalSectionTest, SecondThreadBlocksUntilLastUnlock)
{
    COXCriticalSection cs;
    std::atomic<int> bEntered{0};
    cs.Lock();
    cs.Lock();
    std::thread other([&] {
        cs.Lock();
        bEntered = 1;
        cs.Unlock();
    });
    std::this_thread::sleep_for(milliseconds(30));
    cs.Unlock();
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_EQ(bEntered.load(), 0);
    cs.Unlock();
    other.join();
    EXPECT_EQ(bEntered.load(), 1);
}

TEST(OXCriticalSectionTest, UnlockByAnotherThreadChangesNothing)
{
    COXCriticalSection cs;
    cs.Lock();
    OnOtherThread([&] {
        cs.Unlock();
        return 0;
    });
    // Still owned at depth 1: nobody else gets in until the owner unlocks.
    EXPECT_EQ(FreeForOthers(cs), 0);
    cs.Unlock();
    // An unlock of a free section leaves it usable too.
    cs.Unlock();
    EXPECT_EQ(FreeForOthers(cs), 1);
}

TEST(OXCriticalSectionTest, CancelGivesBackOneLevel)
{
    COXSpinCriticalSection cs;
    cs.Lock();
    COXLockable& lockable = cs;
    lockable.Cancel();
    EXPECT_EQ(FreeForOthers(cs), 1);
}

TEST(OXMutexTest, UnboundProcessMutexDoesNothing)
{
    COXProcessMutex mutex;
    mutex.Lock();
    mutex.Unlock();
    EXPECT_EQ(mutex.TryLock(), 1);
    EXPECT_EQ(mutex.Create(nullptr), 0);
    EXPECT_EQ(mutex.TryLock(), 1);
}

TEST(OXMutexTest, ProcessMutexOverCallersMutexRebindsOnASecondCreate)
{
    pthread_mutex_t first = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_t second = PTHREAD_MUTEX_INITIALIZER;
    COXProcessMutex mutex;
    ASSERT_EQ(mutex.Create(&first), 1);
    mutex.Lock();
    EXPECT_EQ(pthread_mutex_trylock(&first), EBUSY);
    mutex.Unlock();

    // The second mutex takes the first one's place.
    ASSERT_EQ(mutex.Create(&second), 1);
    mutex.Lock();
    EXPECT_EQ(pthread_mutex_trylock(&second), EBUSY);
    EXPECT_EQ(pthread_mutex_trylock(&first), 0);
    pthread_mutex_unlock(&first);
    mutex.Unlock();
    EXPECT_EQ(pthread_mutex_trylock(&second), 0);
    pthread_mutex_unlock(&second);

    // A null one unbinds it.
    EXPECT_EQ(mutex.Create(nullptr), 0);
    mutex.Lock();
    EXPECT_EQ(pthread_mutex_trylock(&second), 0);
    pthread_mutex_unlock(&second);
    EXPECT_EQ(mutex.TryLock(), 1);
}

TEST(OXMutexTest, InprocessMutexExcludesOtherThreads)
{
    COXInprocessMutex mutex;
    ASSERT_EQ(mutex.Create(), 1);
    EXPECT_EQ(mutex.Create(), 1);  // its own mutex again
    EXPECT_EQ(mutex.TryLock(), 1);
    EXPECT_EQ(mutex.TryLock(), 0);  // not recursive
    EXPECT_EQ(FreeForOthers(mutex), 0);
    // Another thread's unlock is refused: the mutex stays held.
    OnOtherThread([&] {
        mutex.Unlock();
        return 0;
    });
    EXPECT_EQ(FreeForOthers(mutex), 0);
    mutex.Unlock();
    EXPECT_EQ(FreeForOthers(mutex), 1);
}

TEST(OXEventTest, CreateWritesTheStateWord)
{
    struct Case {
        const char* name;
        int bManual;
        int bInitial;
        int nState;
    } const kCases[] = {
        {"auto, clear", 0, 0, 0},
        {"manual, clear", 1, 0, 1},
        {"auto, set", 0, 1, 2},
        {"manual, set", 1, 1, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
        pthread_cond_t cond = PTHREAD_COND_INITIALIZER;
        int nState = -1;
        COXProcessEvent event;
        ASSERT_EQ(event.Create(c.bManual, c.bInitial, &mutex, &cond, &nState), 1);
        EXPECT_EQ(nState, c.nState);
        EXPECT_EQ(event.Wait(0), c.bInitial);
    }
}

TEST(OXEventTest, RefusesMissingStorageAndRebindsOnASecondCreate)
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t cond = PTHREAD_COND_INITIALIZER;
    int nState = 0;
    COXProcessEvent event;
    EXPECT_EQ(event.Create(1, 1, &mutex, nullptr, &nState), 0);
    EXPECT_EQ(event.Wait(0), 0);  // still unbound
    event.SetEvent();
    EXPECT_EQ(nState, 0);

    // A second Create binds the new storage and writes its state word; the
    // first storage is no longer touched.
    int nFirst = -1;
    int nSecond = -1;
    ASSERT_EQ(event.Create(1, 0, &mutex, &cond, &nFirst), 1);
    ASSERT_EQ(event.Create(0, 1, &mutex, &cond, &nSecond), 1);
    EXPECT_EQ(nFirst, 1);
    EXPECT_EQ(nSecond, 2);
    EXPECT_EQ(event.Wait(0), 1);
    EXPECT_EQ(nSecond, 0);  // automatic reset, as the second Create asked
    event.SetEvent();
    EXPECT_EQ(nFirst, 1);

    COXInprocessEvent own;
    ASSERT_EQ(own.Create(1, 1), 1);
    ASSERT_EQ(own.Create(0, 0), 1);
    EXPECT_EQ(own.Wait(0), 0);
}

TEST(OXEventTest, ManualResetReleasesEveryWaiterAndStaysSet)
{
    COXInprocessEvent event;
    ASSERT_EQ(event.Create(1, 0), 1);
    std::atomic<int> nReleased{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] { nReleased += event.Wait(OX_INFINITE); });
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(nReleased.load(), 0);
    event.SetEvent();
    for (auto& th : waiters)
        th.join();
    EXPECT_EQ(nReleased.load(), 2);
    EXPECT_EQ(event.Wait(5000), 1);
    event.ResetEvent();
    EXPECT_EQ(event.Wait(0), 0);
}

TEST(OXEventTest, AutoResetWakesOneOfTwoWaiters)
{
    COXInprocessEvent event;
    ASSERT_EQ(event.Create(0, 0), 1);
    std::atomic<int> nReleased{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] { nReleased += event.Wait(OX_INFINITE); });
    std::this_thread::sleep_for(milliseconds(20));
    event.SetEvent();
    ASSERT_TRUE(OXTestEventually([&] { return nReleased.load() == 1; }));
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(nReleased.load(), 1);
    EXPECT_EQ(event.Wait(0), 0);  // the waiter consumed the signal
    event.SetEvent();
    for (auto& th : waiters)
        th.join();
    EXPECT_EQ(nReleased.load(), 2);
}

TEST(OXEventTest, TimedWaitHoldsItsTimeOut)
{
    COXInprocessEvent event;
    ASSERT_EQ(event.Create(0, 0), 1);
    EXPECT_EQ(event.Wait(0), 0);
    const auto start = Clock::now();
    EXPECT_EQ(event.Wait(1500), 0);
    const auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    EXPECT_GE(elapsed, 1490);
    EXPECT_LT(elapsed, 2500);
}

// Wake-ups that find the event clear again do not stretch a wait: with the
// event set and cleared every 20 ms for 1.5 s, a wait of 200 ms ends well
// before the toggling does, whatever it returns.
TEST(OXEventTest, WakeUpsThatFindTheEventClearKeepTheTimeOut)
{
    COXInprocessEvent event;
    ASSERT_EQ(event.Create(1, 0), 1);
    std::atomic<bool> stop{false};
    std::thread toggler([&] {
        const auto end = Clock::now() + milliseconds(1500);
        while (!stop && Clock::now() < end) {
            event.SetEvent();
            event.ResetEvent();
            std::this_thread::sleep_for(milliseconds(20));
        }
    });
    const auto start = Clock::now();
    event.Wait(200);
    const auto elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    stop = true;
    toggler.join();
    EXPECT_LT(elapsed, 700);
}

void* WaitForEvent(void* pEvent)
{
    static_cast<COXInprocessEvent*>(pEvent)->Wait(OX_INFINITE);
    return nullptr;
}

// A thread cancelled inside a wait gives the event's mutex back: setting
// and taking the event afterwards ends at once. Should the mutex stay held,
// the check gives up after two seconds and leaves the event and its stuck
// thread to the process's end rather than hang the test.
TEST(OXEventTest, CancelledWaiterGivesTheMutexBack)
{
    auto event = std::make_unique<COXInprocessEvent>();
    ASSERT_EQ(event->Create(0, 0), 1);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, WaitForEvent, event.get()), 0);
    std::this_thread::sleep_for(milliseconds(30));
    pthread_cancel(thread);
    pthread_join(thread, nullptr);
    auto result = std::make_shared<std::atomic<int>>(-1);
    COXInprocessEvent* pEvent = event.get();
    std::thread([pEvent, result] {
        pEvent->SetEvent();
        *result = pEvent->Wait(0);
    }).detach();
    const bool bEnded = OXTestEventually([&] { return result->load() != -1; });
    if (!bEnded)
        (void)event.release();
    ASSERT_TRUE(bEnded);
    EXPECT_EQ(result->load(), 1);
}

TEST(OXSemaphoreTest, InprocessCountsAndBlocks)
{
    COXInprocessSemaphore notCreated;
    EXPECT_EQ(notCreated.WaitSemaphore(0, nullptr, 0), 0);
    notCreated.ReleaseSemaphore();

    COXInprocessSemaphore sem;
    ASSERT_EQ(sem.Create(2, 10), 1);
    EXPECT_EQ(sem.Create(5, 10), 0);
    EXPECT_EQ(sem.WaitSemaphore(0, nullptr, 0), 1);
    EXPECT_EQ(sem.WaitSemaphore(0, nullptr, 0), 1);
    std::atomic<int> bTaken{0};
    std::thread third([&] { bTaken = sem.WaitSemaphore(0, nullptr, 0); });
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_EQ(bTaken.load(), 0);
    sem.ReleaseSemaphore();
    third.join();
    EXPECT_EQ(bTaken.load(), 1);
}

TEST(OXSemaphoreTest, NamedSemaphoreIsSharedAndReopenedOnASecondCreate)
{
    const std::string name = "/oxbase-test-" + std::to_string(getpid());
    ino_t semInode = 0;
    {
        COXProcessSemaphore notOpen;
        EXPECT_EQ(notOpen.WaitSemaphore(0, nullptr, 0), 0);
        EXPECT_EQ(notOpen.Create(0, 0, nullptr), 0);
        EXPECT_EQ(notOpen.WaitSemaphore(0, nullptr, 0), 0) << "a refused create opens nothing";

        // The mode is read with no mask in the way, so it is the one asked for.
        const mode_t oldMask = umask(0);
        COXProcessSemaphore first;
        const int created = first.Create(1, 1, name.c_str());
        umask(oldMask);
        ASSERT_EQ(created, 1);
        // A second Create opens it again, in place of the first handle.
        EXPECT_EQ(first.Create(1, 1, name.c_str()), 1);
        struct stat st;
        ASSERT_EQ(stat(("/dev/shm/sem." + name.substr(1)).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        semInode = st.st_ino;

        // A second opener shares the count; its initial count is ignored.
        COXProcessSemaphore second;
        ASSERT_EQ(second.Create(5, 5, name.c_str()), 1);
        EXPECT_EQ(second.WaitSemaphore(0, nullptr, 0), 1);
        std::atomic<int> bTaken{0};
        std::thread waiter([&] { bTaken = first.WaitSemaphore(0, nullptr, 0); });
        std::this_thread::sleep_for(milliseconds(30));
        EXPECT_EQ(bTaken.load(), 0);
        second.ReleaseSemaphore();
        waiter.join();
        EXPECT_EQ(bTaken.load(), 1);
    }
    // Every handle is closed with its object, the one a second Create
    // replaced too: the semaphore's file is no longer mapped. The mapping
    // may carry the name it was made under, so it is found by its inode.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device;
        ino_t inode = 0;
        fields >> range >> perms >> offset >> device >> inode;
        EXPECT_FALSE(inode == semInode && line.find("/dev/shm/") != std::string::npos) << line;
    }
    sem_unlink(name.c_str());
}

TEST(OXReadWriteLockTest, ReadersShareAndWaitingWriterGoesFirst)
{
    COXReadWriteLock rw;
    rw.LockForRead();
    rw.LockForRead();
    EXPECT_EQ(OnOtherThread([&] {
                  rw.LockForRead();  // a third reader enters at once
                  rw.UnlockForRead();
                  return 1;
              }),
              1);

    std::vector<std::string> order;
    COXCriticalSection orderLock;
    auto note = [&](const char* what) {
        COXLock guard(orderLock);
        order.push_back(what);
    };
    std::thread writer([&] {
        rw.LockForWrite();
        note("writer");
        std::this_thread::sleep_for(milliseconds(20));
        rw.UnlockForWrite();
    });
    std::this_thread::sleep_for(milliseconds(30));
    std::thread lateReader([&] {
        rw.LockForRead();
        note("late reader");
        rw.UnlockForRead();
    });
    std::this_thread::sleep_for(milliseconds(30));
    {
        COXLock guard(orderLock);
        EXPECT_TRUE(order.empty());
    }
    rw.UnlockForRead();
    rw.UnlockForRead();
    writer.join();
    lateReader.join();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], "writer");
    EXPECT_EQ(order[1], "late reader");
}

void* WaitForWrite(void* pLock)
{
    static_cast<COXReadWriteLock*>(pLock)->LockForWrite();
    return nullptr;
}

void* WaitForRead(void* pLock)
{
    static_cast<COXReadWriteLock*>(pLock)->LockForRead();
    return nullptr;
}

TEST(OXReadWriteLockTest, CancelledWaitersLeaveTheLockUsable)
{
    COXReadWriteLock rw;
    // A writer cancelled in its wait no longer holds readers back.
    rw.LockForRead();
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, WaitForWrite, &rw), 0);
    std::this_thread::sleep_for(milliseconds(30));
    pthread_cancel(thread);
    pthread_join(thread, nullptr);
    rw.UnlockForRead();
    auto reader = std::async(std::launch::async, [&] {
        rw.LockForRead();
        rw.UnlockForRead();
    });
    EXPECT_EQ(reader.wait_for(std::chrono::seconds(2)), std::future_status::ready);

    // A reader cancelled in its wait leaves the mutex free and the counts
    // as they were, so the destructor finds the lock idle.
    rw.LockForWrite();
    ASSERT_EQ(pthread_create(&thread, nullptr, WaitForRead, &rw), 0);
    std::this_thread::sleep_for(milliseconds(30));
    pthread_cancel(thread);
    pthread_join(thread, nullptr);
    rw.UnlockForWrite();
    auto writer = std::async(std::launch::async, [&] {
        rw.LockForWrite();
        rw.UnlockForWrite();
    });
    EXPECT_EQ(writer.wait_for(std::chrono::seconds(2)), std::future_status::ready);
}

}  // namespace

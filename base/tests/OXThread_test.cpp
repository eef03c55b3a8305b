// The synchronised queue and the thread class: start, cancellation, the
// cancel registry and stopping misuse.
#include "base/OXSyncQueue.h"
#include "base/OXThread.h"
#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

long ElapsedMs(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
}

// A thread whose body is given by the test.
class CTestThread : public COXThread {
public:
    explicit CTestThread(std::function<void(CTestThread*)> body) : m_body(std::move(body)) {}
    ~CTestThread() override { Stop(OX_INFINITE); }
    int ThreadRun() override
    {
        m_body(this);
        return 0;
    }

private:
    std::function<void(CTestThread*)> m_body;
};

// A lockable that records the cancels the clean-up makes.
class CRecordingLock : public COXLockable {
public:
    CRecordingLock(const char* name, std::vector<std::string>* pLog) : m_name(name), m_pLog(pLog) {}
    void Lock() override {}
    void Unlock() override {}
    int TryLock() override { return 1; }
    void Cancel() override { m_pLog->push_back(m_name); }

private:
    std::string m_name;
    std::vector<std::string>* m_pLog;
};

TEST(OXSyncQueueTest, PriorityItemsFirstThenFirstInFirstOut)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> puts;  // item, priority
        std::vector<int> order;
    } const kCases[] = {
        {"b before a and c", {{1, 0}, {2, 1}, {3, 0}}, {2, 1, 3}},
        {"only normal", {{1, 0}, {2, 0}, {3, 0}}, {1, 2, 3}},
        {"priority lane in order", {{1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}}, {1, 3, 5, 2, 4}},
    };
    int items[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        COXSyncQueue queue;
        for (const auto& put : c.puts)
            EXPECT_EQ(queue.Put(&items[put.first], put.second), 1);
        EXPECT_EQ(queue.GetQueueSize(), static_cast<int>(c.puts.size()));
        for (int expected : c.order)
            EXPECT_EQ(queue.Get(), &items[expected]);
        EXPECT_EQ(queue.GetQueueSize(), 0);
    }
}

TEST(OXSyncQueueTest, GetBlocksUntilAnotherThreadPuts)
{
    COXSyncQueue queue;
    int item = 0;
    std::atomic<void*> pGot{nullptr};
    std::thread consumer([&] { pGot = queue.Get(); });
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_EQ(pGot.load(), nullptr);
    queue.Put(&item, 0);
    consumer.join();
    EXPECT_EQ(pGot.load(), &item);
}

TEST(OXSyncQueueTest, PeekAndRemoveHeadDoNotWait)
{
    COXSyncQueue queue;
    int a = 0, b = 0;
    EXPECT_EQ(queue.Peek(), nullptr);
    EXPECT_EQ(queue.RemoveHead(), nullptr);
    queue.Put(&a, 0);
    queue.Put(&b, 1);
    EXPECT_EQ(queue.Peek(), &b);
    EXPECT_EQ(queue.GetQueueSize(), 2);
    EXPECT_EQ(queue.RemoveHead(), &b);
    EXPECT_EQ(queue.RemoveHead(), &a);
    // The counts of the two removed items are still in the semaphore.
    EXPECT_EQ(queue.Get(), nullptr);
    EXPECT_EQ(queue.Get(), nullptr);
    EXPECT_EQ(queue.GetQueueSize(), 0);
}

TEST(OXThreadTest, BodyThatReturnsAtOnceStopsWithoutBlocking)
{
    std::atomic<int> bRan{0};
    CTestThread thread([&](CTestThread*) { bRan = 1; });
    ASSERT_EQ(thread.Create(0, 0, 0), 1);
    ASSERT_TRUE(OXTestEventually([&] { return bRan.load() == 1; }));
    const auto start = Clock::now();
    EXPECT_EQ(thread.Stop(OX_INFINITE), 1);
    EXPECT_LT(ElapsedMs(start), 1000);
    EXPECT_EQ(thread.Stop(OX_INFINITE), 1);  // nothing left to stop
}

// The process's virtual size in kilobytes, from /proc/self/status.
long VmSizeKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0)
            return std::strtol(line.c_str() + 7, nullptr, 10);
    }
    return -1;
}

// A stopped thread is joined: a hundred threads made and stopped in turn
// leave the process about as large as it was, not a stack larger each.
TEST(OXThreadTest, StoppedThreadsLeaveNoStacksBehind)
{
    const long before = VmSizeKb();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 100; ++i) {
        CTestThread thread([](CTestThread*) {});
        ASSERT_EQ(thread.Create(0, 0, 0), 1);
        ASSERT_EQ(thread.Stop(OX_INFINITE), 1);
    }
    EXPECT_LT(VmSizeKb() - before, 100L * 1024);
}

// A thread holding a registered critical section is cancelled where it
// blocks; Stop returns well within its limit and the section is free.
TEST(OXThreadTest, StopCancelsABlockedThreadAndFreesItsRegisteredLock)
{
    COXSyncQueue queue;
    COXInprocessEvent event;
    ASSERT_EQ(event.Create(1, 0), 1);
    struct Case {
        const char* name;
        std::function<void()> block;
        bool bSemaphore;
    } const kCases[] = {
        {"in the queue's Get", [&] { queue.Get(); }, true},
        {"in an event wait", [&] { event.Wait(OX_INFINITE); }, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer loses track of a thread cancelled in sem_wait.
        if (c.bSemaphore)
            continue;
#endif
        COXCriticalSection cs;
        std::atomic<int> bWaiting{0};
        CTestThread thread([&](CTestThread* pSelf) {
            cs.Lock();
            pSelf->RegCancelObject(&cs);
            bWaiting = 1;
            c.block();
        });
        ASSERT_EQ(thread.Create(1, 0, 0), 1);
        ASSERT_TRUE(OXTestEventually([&] { return bWaiting.load() == 1; }));
        std::this_thread::sleep_for(milliseconds(20));
        EXPECT_EQ(cs.TryLock(), 0);
        const auto start = Clock::now();
        EXPECT_EQ(thread.Stop(1000), 1);
        EXPECT_LT(ElapsedMs(start), 900);
        ASSERT_EQ(cs.TryLock(), 1);
        cs.Unlock();
    }
    // The cancelled event wait gave the event's mutex back.
    event.SetEvent();
    EXPECT_EQ(event.Wait(0), 1);
}

TEST(OXThreadTest, RegistryCancelsInOrderAsOftenAsRegistered)
{
    std::vector<std::string> log;
    CRecordingLock a("a", &log), b("b", &log), c("c", &log);
    std::atomic<int> bDone{0};
    CTestThread thread([&](CTestThread* pSelf) {
        pSelf->RegCancelObject(&a);
        pSelf->RegCancelObject(&b);
        pSelf->RegCancelObject(&b);
        pSelf->RegCancelObject(&c);
        pSelf->RegCancelObject(&a);
        pSelf->UnregCancelObject(&a);  // a stays once
        pSelf->UnregCancelObject(&c);  // c goes
        pSelf->UnregCancelObject(&c);  // unknown now: reported, nothing changes
        bDone = 1;
    });
    ASSERT_EQ(thread.Create(0, 0, 0), 1);
    // The clean-up runs when the body returns; Stop only collects it.
    ASSERT_TRUE(OXTestEventually([&] { return bDone.load() == 1; }));
    ASSERT_EQ(thread.Stop(OX_INFINITE), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "b"}));
}

TEST(OXThreadTest, StopFromTheThreadItselfIsRefused)
{
    std::atomic<int> nSelfStop{-1};
    std::atomic<int> nSelfStopTimed{-1};
    COXInprocessEvent never;
    ASSERT_EQ(never.Create(1, 0), 1);
    CTestThread thread([&](CTestThread* pSelf) {
        nSelfStop = pSelf->Stop(OX_INFINITE);
        nSelfStopTimed = pSelf->Stop(10);
        never.Wait(OX_INFINITE);  // still running: only Stop from outside ends it
    });
    ASSERT_EQ(thread.Create(0, 0, 0), 1);
    ASSERT_TRUE(OXTestEventually([&] { return nSelfStopTimed.load() != -1; }));
    EXPECT_EQ(nSelfStop.load(), 0);
    EXPECT_EQ(nSelfStopTimed.load(), 0);
    EXPECT_EQ(thread.Stop(1000), 1);
}

TEST(OXThreadTest, SecondCreateIsRefusedAndRestartWaitsForTheNewThread)
{
    COXInprocessEvent never;
    ASSERT_EQ(never.Create(1, 0), 1);
    std::atomic<int> nRuns{0};
    std::vector<std::string> log;
    CRecordingLock lock("lock", &log);
    CTestThread thread([&](CTestThread* pSelf) {
        pSelf->RegCancelObject(&lock);
        ++nRuns;
        never.Wait(OX_INFINITE);
    });
    ASSERT_EQ(thread.Create(0, 0, 0), 1);
    EXPECT_EQ(thread.Create(0, 0, 0), 0);
    ASSERT_TRUE(OXTestEventually([&] { return nRuns.load() == 1; }));
    ASSERT_EQ(thread.Stop(1000), 1);
    ASSERT_EQ(log.size(), 1u);

    // The exit event of the first thread must not let Stop skip the second.
    ASSERT_EQ(thread.Create(0, 1, 0), 1);
    ASSERT_TRUE(OXTestEventually([&] { return nRuns.load() == 2; }));
    EXPECT_EQ(thread.Stop(1000), 1);
    EXPECT_EQ(log.size(), 2u);
}

TEST(OXThreadTest, TimedOutStopReportsFailureAndTheDestructorWaits)
{
    std::atomic<int> bRelease{0};
    std::atomic<int> bEnded{0};
    {
        // A body without cancellation points cannot be stopped in time.
        CTestThread thread([&](CTestThread*) {
            while (!bRelease.load()) {
            }
            bEnded = 1;
        });
        ASSERT_EQ(thread.Create(0, 0, 0), 1);
        EXPECT_EQ(thread.Stop(50), 0);
        EXPECT_EQ(thread.Create(0, 0, 0), 0);  // the first thread still runs
        std::thread releaser([&] {
            std::this_thread::sleep_for(milliseconds(50));
            bRelease = 1;
        });
        releaser.detach();
    }
    EXPECT_EQ(bEnded.load(), 1);
}

TEST(OXThreadTest, SmallStackIsReportedAndStillStarts)
{
    std::atomic<int> bRan{0};
    CTestThread thread([&](CTestThread*) { bRan = 1; });
    ASSERT_EQ(thread.Create(0, 0, 8192), 1);
    EXPECT_EQ(thread.Stop(OX_INFINITE), 1);
    EXPECT_EQ(bRan.load(), 1);
    EXPECT_EQ(thread.Suspend(), -1);
    EXPECT_EQ(thread.Resume(), -1);
}

TEST(OXThreadTest, ThreadObjectIsFoundOnlyOnItsThread)
{
    COXThread::Initialize();
    std::atomic<void*> pSeen{nullptr};
    CTestThread thread([&](CTestThread* pSelf) {
        pSelf->SetThreadObject();
        pSeen = COXThread::GetThreadObject();
    });
    ASSERT_EQ(thread.Create(0, 0, 0), 1);
    ASSERT_EQ(thread.Stop(OX_INFINITE), 1);
    EXPECT_EQ(pSeen.load(), static_cast<COXThread*>(&thread));
    EXPECT_EQ(COXThread::GetThreadObject(), nullptr);
    COXThread::Cleanup();
    EXPECT_EQ(COXThread::GetThreadObject(), nullptr);
}

// Without its key (after Cleanup, as before Initialize) a thread object is
// stored nowhere: a key another part of the process made since, which may
// reuse the freed key's value, keeps what it held.
TEST(OXThreadTest, ThreadObjectWithoutItsKeyIsNotStored)
{
    COXThread::Initialize();
    COXThread::Cleanup();
    pthread_key_t other;
    ASSERT_EQ(pthread_key_create(&other, nullptr), 0);
    CTestThread thread([](CTestThread*) {});
    thread.SetThreadObject();
    EXPECT_EQ(pthread_getspecific(other), nullptr);
    EXPECT_EQ(COXThread::GetThreadObject(), nullptr);
    pthread_key_delete(other);
}

TEST(OXThreadTest, NeverCreatedThreadDestroysAtOnce)
{
    const auto start = Clock::now();
    {
        COXThread thread;
        EXPECT_EQ(thread.Stop(OX_INFINITE), 1);
    }
    EXPECT_LT(ElapsedMs(start), 500);
}

}  // namespace

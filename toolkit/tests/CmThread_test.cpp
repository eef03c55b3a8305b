// Threads under the thread manager: main and network threads, user task
// threads, stopping with queued work, the heartbeat, timer wrappers, deferred
// deletion, singletons and the process-wide clean-up.
#include <gtest/gtest.h>
#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "toolkit/CmCleanupHook.h"
#include "toolkit/CmNetworkThreadHook.h"
#include "toolkit/CmReactorInterface.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmSingleton.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmThreadTask.h"
#include "toolkit/CmTickPolicy.h"
#include "toolkit/CmTimerWrapperID.h"
#include "toolkit/CmTrace.h"
#include "toolkit/tests/CmTestEvent.h"
#include "toolkit/tests/CmTraceTestPeer.h"

namespace {

int CountProcessThreads()
{
    int n = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.')
                ++n;
        }
        closedir(dir);
    }
    return n;
}

// A thread that has just been joined may still be listed for a moment.
int SettledThreadCount()
{
    int nLast = -1;
    int nSame = 0;
    for (int i = 0; i < 250; ++i) {
        const int n = CountProcessThreads();
        nSame = n == nLast ? nSame + 1 : 0;
        if (nSame == 3)
            break;
        nLast = n;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return nLast;
}

// Set by a child that then exits: the process's last exit handler asks for
// the low tick for the first time, once every static object has gone, as a
// thread still at work at that moment would.
bool s_bLowTickAtExit = false;

void LowTickAtExit()
{
    if (s_bLowTickAtExit && low_tick_policy::now() == 0)
        std::_Exit(3);
}

// Registered before any static object is built, so it runs after all of them
// are destroyed.
__attribute__((constructor(101))) void RegisterLowTickAtExit()
{
    std::atexit(LowTickAtExit);
}

// Every test starts without a thread manager and leaves none behind.
class CmThreadTest : public ::testing::Test
{
protected:
    void SetUp() override { CCmThreadManager::CleanupOnlyOne(); }
    void TearDown() override { CCmThreadManager::CleanupOnlyOne(); }

    static CCmThreadManager* Manager()
    {
        CCmThreadManager* pManager = CCmThreadManager::Instance();
        EXPECT_NE(pManager, nullptr);
        return pManager;
    }

    static void HeartBeat() { Manager()->GetThread(CCmThreadManager::TT_MAIN)->OnThreadRun(); }

    // Runs aFn on the thread that owns aQueue and returns its result.
    static CmResult RunOn(ICmEventQueue* aQueue, std::function<CmResult()> aFn)
    {
        return aQueue->SendEvent(new CFnEvent(std::move(aFn)));
    }
};

TEST_F(CmThreadTest, FirstCallerBecomesMainAndTheNetworkThreadRuns)
{
    CCmThreadManager* pManager = Manager();
    ACmThread* pMain = pManager->GetThread(CCmThreadManager::TT_MAIN);
    ASSERT_NE(pMain, nullptr);
    EXPECT_TRUE(CCmThreadManager::IsEqualCurrentThread(pMain->GetThreadId()));
    EXPECT_TRUE(CCmThreadManager::IsEqualCurrentThread(static_cast<int>(CCmThreadManager::TT_MAIN)));
    EXPECT_EQ(pManager->GetThread(CCmThreadManager::TT_CURRENT), pMain);
    EXPECT_NE(pMain->GetTimerQueue(), nullptr);

    ACmThread* pNetwork = pManager->GetThread(CCmThreadManager::TT_NETWORK);
    ASSERT_NE(pNetwork, nullptr);
    ASSERT_NE(pNetwork->GetReactor(), nullptr);
    EXPECT_EQ(pManager->GetThreadEventQueue(CCmThreadManager::TT_NETWORK), pNetwork->GetEventQueue());
    EXPECT_EQ(pNetwork->GetReactor()->GetProperty(), 1);

    pthread_t ranOn{};
    EXPECT_EQ(RunOn(pNetwork->GetEventQueue(), [&ranOn] {
                  ranOn = pthread_self();
                  return 5;
              }),
              5);
    EXPECT_TRUE(pthread_equal(ranOn, pNetwork->GetThreadId()));

    // A thread the toolkit did not make is not known as "current".
    std::async(std::launch::async, [pManager] {
        EXPECT_EQ(pManager->GetThread(CCmThreadManager::TT_CURRENT), nullptr);
    }).get();
}

TEST_F(CmThreadTest, UserTaskTypesCountFrom1001AndDuplicatesAreRefused)
{
    CCmThreadManager* pManager = Manager();
    ACmThread* pFirst = nullptr;
    ACmThread* pSecond = nullptr;
    ASSERT_EQ(pManager->CreateUserTaskThread(pFirst), CM_OK);
    ASSERT_EQ(pManager->CreateUserTaskThread(pSecond, CCmThreadManager::TF_JOINABLE, FALSE), CM_OK);
    EXPECT_EQ(pFirst->GetThreadType(), 1001);
    EXPECT_EQ(pSecond->GetThreadType(), 1002);
    EXPECT_NE(pFirst->GetTimerQueue(), nullptr);
    EXPECT_EQ(pSecond->GetTimerQueue(), nullptr);

    const int nThreadsBefore = SettledThreadCount();
    ACmThread* pDuplicate = nullptr;
    EXPECT_EQ(pManager->CreateUserTaskThread(pDuplicate, CCmThreadManager::TF_JOINABLE, TRUE, 1001),
              CM_ERROR_FOUND);
    EXPECT_EQ(pDuplicate, nullptr);
    EXPECT_EQ(pManager->GetThread(1001), pFirst);
    // The refused thread was stopped and joined before Create returned.
    EXPECT_EQ(SettledThreadCount(), nThreadsBefore);
}

TEST_F(CmThreadTest, StopRunsQueuedEventsThenRefusesPostsAndJoinReturns)
{
    CCmThreadManager* pManager = Manager();
    ACmThread* pThread = nullptr;
    ASSERT_EQ(pManager->CreateUserTaskThread(pThread), CM_OK);
    ICmEventQueue* pQueue = pThread->GetEventQueue();

    std::promise<void> gate;
    std::shared_future<void> gateOpen = gate.get_future().share();
    std::vector<int> order;
    pQueue->PostEvent(new CFnEvent([gateOpen] {
        gateOpen.wait();
        return CM_OK;
    }));
    for (int i = 1; i <= 3; ++i) {
        pQueue->PostEvent(new CFnEvent([&order, i] {
            order.push_back(i);
            return CM_OK;
        }));
    }
    EXPECT_EQ(pThread->Stop(), CM_OK);

    std::atomic<int> destroyed{0};
    EXPECT_EQ(pQueue->PostEvent(new CFnEvent([] { return CM_OK; }, &destroyed)), CM_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(destroyed, 1);

    gate.set_value();
    EXPECT_EQ(pThread->Join(), CM_OK);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(pThread->GetStopFlag());
    EXPECT_EQ(pThread->Join(), CM_OK);
    EXPECT_EQ(pThread->Destory(CM_OK), CM_OK);
    EXPECT_EQ(pManager->GetThread(1001), nullptr);
}

TEST_F(CmThreadTest, SendRightAfterCreateIsAnsweredAndRunsInlineOnTheThreadItself)
{
    ACmThread* pThread = nullptr;
    ASSERT_EQ(Manager()->CreateUserTaskThread(pThread, CCmThreadManager::TF_JOINABLE, FALSE), CM_OK);
    ICmEventQueue* pQueue = pThread->GetEventQueue();
    EXPECT_EQ(RunOn(pQueue, [pQueue] {
                  // A send from the owner itself runs at once.
                  return RunOn(pQueue, [] { return 42; });
              }),
              42);
}

TEST_F(CmThreadTest, DetachedThreadIsDeletedByTheSecondOfItsEndAndDestory)
{
    class CCountedTask : public CCmThreadTaskWithEventQueueOnly
    {
    public:
        explicit CCountedTask(std::atomic<int>* aDeleted) : m_pDeleted(aDeleted) {}
        ~CCountedTask() override { ++*m_pDeleted; }

    private:
        std::atomic<int>* m_pDeleted;
    };

    Manager();
    const int nThreadsBefore = SettledThreadCount();
    std::atomic<int> deleted{0};
    CCountedTask* pTask = new CCountedTask(&deleted);
    ASSERT_EQ(pTask->Create(2500, CCmThreadManager::TF_DETACHED), CM_OK);
    EXPECT_EQ(pTask->Join(), CM_ERROR_FAILURE);
    std::promise<void> ended;
    pTask->GetEventQueue()->PostEvent(new CFnEvent([&ended] {
        ended.set_value();
        return CM_OK;
    }));
    pTask->Stop();
    ended.get_future().wait();
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(pTask->Destory(CM_OK), CM_OK);
    EXPECT_TRUE(WaitFor([&] { return deleted == 1; }));
    EXPECT_TRUE(WaitFor([&] { return CountProcessThreads() == nThreadsBefore; }));

    // A thread never started has no end of its own: Destory deletes it.
    CCountedTask* pNever = new CCountedTask(&deleted);
    EXPECT_EQ(pNever->Destory(CM_OK), CM_OK);
    EXPECT_EQ(deleted, 2);
}

TEST_F(CmThreadTest, StopAndJoinAllBelongToTheMainThread)
{
    CCmThreadManager* pManager = Manager();
    ACmThread* pThread = nullptr;
    ASSERT_EQ(pManager->CreateUserTaskThread(pThread), CM_OK);
    EXPECT_EQ(RunOn(pThread->GetEventQueue(), [pManager] { return pManager->StopAllThreads(); }), CM_ERROR_FAILURE);
    EXPECT_EQ(RunOn(pThread->GetEventQueue(), [pManager] { return pManager->JoinAllThreads(); }), CM_ERROR_FAILURE);
    // Nothing was stopped: the thread still answers.
    EXPECT_EQ(RunOn(pThread->GetEventQueue(), [] { return 3; }), 3);
}

TEST_F(CmThreadTest, HeartBeatRunsMainTimersThenEventsQueuedBeforeThePass)
{
    CCmThreadManager* pManager = Manager();
    ICmEventQueue* pMainQueue = pManager->GetThreadEventQueue(CCmThreadManager::TT_MAIN);
    std::vector<std::string> log;
    pMainQueue->PostEvent(new CFnEvent([&] {
        log.push_back("event");
        // Posted during the pass: waits for the next heartbeat.
        pMainQueue->PostEvent(new CFnEvent([&log] {
            log.push_back("late event");
            return CM_OK;
        }));
        return CM_OK;
    }));

    class CSink : public CCmTimerWrapperIDSink
    {
    public:
        explicit CSink(std::vector<std::string>* aLog) : m_pLog(aLog) {}
        void OnTimer(CCmTimerWrapperID*) override { m_pLog->push_back("timer"); }

    private:
        std::vector<std::string>* m_pLog;
    } sink(&log);
    CCmTimerWrapperID timer;
    EXPECT_EQ(timer.Schedule(&sink, CCmTimeValue(0, 1000), 1), CM_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

    HeartBeat();
    EXPECT_EQ(log, (std::vector<std::string>{"timer", "event"}));
    HeartBeat();
    EXPECT_EQ(log, (std::vector<std::string>{"timer", "event", "late event"}));
    // A one-shot that fired still counts as scheduled until cancelled.
    EXPECT_EQ(timer.Cancel(), CM_ERROR_NOT_FOUND);
    EXPECT_EQ(timer.Cancel(), CM_OK);

    // A send from another thread completes only inside a heartbeat.
    std::future<CmResult> sent = std::async(std::launch::async, [pMainQueue] {
        return pMainQueue->SendEvent(new CFnEvent([] { return 9; }));
    });
    while (sent.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        HeartBeat();
    EXPECT_EQ(sent.get(), 9);
}

class CTimerSink : public CCmTimerWrapperIDSink
{
public:
    void OnTimer(CCmTimerWrapperID*) override
    {
        if (++m_nFired == 3)
            m_Third.set_value(pthread_self());
    }
    std::atomic<int> m_nFired{0};
    std::promise<pthread_t> m_Third;
};

TEST_F(CmThreadTest, TimerWrapperBindsToTheThreadOfItsFirstSchedule)
{
    CCmThreadManager* pManager = Manager();
    ACmThread* pWithTimers = nullptr;
    ACmThread* pEventsOnly = nullptr;
    ASSERT_EQ(pManager->CreateUserTaskThread(pWithTimers), CM_OK);
    ASSERT_EQ(pManager->CreateUserTaskThread(pEventsOnly, CCmThreadManager::TF_JOINABLE, FALSE), CM_OK);

    CTimerSink sink;
    CCmTimerWrapperID timer;
    EXPECT_EQ(RunOn(pWithTimers->GetEventQueue(), [&] { return timer.Schedule(&sink, CCmTimeValue(0, 5000), 0); }),
              CM_OK);
    std::future<pthread_t> third = sink.m_Third.get_future();
    ASSERT_EQ(third.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(pthread_equal(third.get(), pWithTimers->GetThreadId()));
    EXPECT_EQ(RunOn(pWithTimers->GetEventQueue(), [&] { return timer.Cancel(); }), CM_OK);

    CCmTimerWrapperID unbound;
    EXPECT_EQ(RunOn(pEventsOnly->GetEventQueue(), [&] { return unbound.Schedule(&sink, CCmTimeValue(1, 0), 0); }),
              CM_ERROR_NULL_POINTER);
}

TEST_F(CmThreadTest, LastReleaseDeletesOnTheNextTimerCheckNotInsideTheRelease)
{
    class CObject : public CCmReferenceControlTimerDeleteT<CCmMutexThread>
    {
    public:
        explicit CObject(bool* aDeleted) : m_pDeleted(aDeleted) {}
        ~CObject() override { *m_pDeleted = true; }

    private:
        bool* m_pDeleted;
    };

    Manager();
    bool bDeleted = false;
    CObject* pObject = new CObject(&bDeleted);
    pObject->AddReference();
    EXPECT_EQ(pObject->ReleaseReference(), 0u);
    EXPECT_FALSE(bDeleted);
    HeartBeat();
    EXPECT_TRUE(bDeleted);

    // Released with no heartbeat or loop turn left: the clean-up still
    // deletes it, on the main thread (a host that cleans up right after
    // letting go), on the network thread (released in the loop's last
    // turn, just before the stop), and there by an event still queued when
    // the loop stopped, destroyed unfired with the last reference.
    enum EWhere { kMain, kLastTurn, kQueuedAtStop };
    for (const EWhere where : {kMain, kLastTurn, kQueuedAtStop}) {
        SCOPED_TRACE(where == kMain ? "main thread" : where == kLastTurn ? "last turn" : "queued at stop");
        bool bLate = false;
        CObject* pLate = new CObject(&bLate);
        pLate->AddReference();
        if (where == kMain) {
            pLate->ReleaseReference();
        } else {
            ACmThread* pNetwork = Manager()->GetThread(CCmThreadManager::TT_NETWORK);
            ASSERT_NE(pNetwork, nullptr);
            // Posted, not sent: a sender would still be waiting on the
            // thread that this event stops.
            std::promise<void> released;
            ASSERT_EQ(pNetwork->GetEventQueue()->PostEvent(new CFnEvent([pLate, pNetwork, where, &released] {
                          if (where == kLastTurn) {
                              pLate->ReleaseReference();
                          } else {
                              // Queued behind this one, which stops the loop.
                              CCmComAutoPtr<CObject> pHeld(pLate);
                              pLate->ReleaseReference();
                              pNetwork->GetEventQueue()->PostEvent(new CFnEvent([pHeld] { return CM_OK; }));
                          }
                          const CmResult rv = pNetwork->Stop();
                          released.set_value();
                          return rv;
                      })),
                      CM_OK);
            released.get_future().wait();
        }
        CCmThreadManager::CleanupOnlyOne();
        EXPECT_TRUE(bLate);
    }
}

struct CSingletonA
{
    ~CSingletonA();
};
struct CSingletonB
{
    ~CSingletonB();
};
struct CSingletonC
{
    ~CSingletonC();
};
std::vector<char> g_Destroyed;
CSingletonA::~CSingletonA() { g_Destroyed.push_back('A'); }
CSingletonB::~CSingletonB() { g_Destroyed.push_back('B'); }
CSingletonC::~CSingletonC() { g_Destroyed.push_back('C'); }

TEST_F(CmThreadTest, SingletonsAreCleanedUpNewestFirst)
{
    g_Destroyed.clear();
    CSingletonA* pA = CCmSingletonT<CSingletonA>::Instance();
    ASSERT_NE(pA, nullptr);
    EXPECT_EQ(CCmSingletonT<CSingletonA>::Instance(), pA);
    ASSERT_NE(CCmSingletonT<CSingletonB>::Instance(), nullptr);
    ASSERT_NE(CCmSingletonT<CSingletonC>::Instance(), nullptr);
    CCmThreadManager::CleanupOnlyOne();
    EXPECT_EQ(g_Destroyed, (std::vector<char>{'C', 'B', 'A'}));
    // A later use builds a fresh one.
    EXPECT_NE(CCmSingletonT<CSingletonA>::Instance(), nullptr);
}

TEST_F(CmThreadTest, CleanupTwiceIsHarmlessAndLeavesNoThreadBehind)
{
    // A sanitizer's helper thread starts with the process's first thread; let
    // it start before the baseline is taken.
    std::thread([] {}).join();
    const int nBaseline = SettledThreadCount();
    CCmThreadManager* pManager = Manager();
    ACmThread* pTask = nullptr;
    ASSERT_EQ(pManager->CreateUserTaskThread(pTask), CM_OK);
    pTask->GetEventQueue()->PostEvent(new CFnEvent([] { return CM_OK; }));
    EXPECT_EQ(SettledThreadCount(), nBaseline + 2);

    CCmThreadManager::CleanupOnlyOne();
    EXPECT_FALSE(CCmThreadManager::HaveInstance());
    CCmThreadManager::CleanupOnlyOne();
    EXPECT_FALSE(CCmThreadManager::HaveInstance());
    EXPECT_EQ(SettledThreadCount(), nBaseline);

    // And the toolkit comes up again from scratch.
    EXPECT_NE(Manager()->GetThread(CCmThreadManager::TT_NETWORK), nullptr);
}

int g_nStarterCalls = 0;

// The network thread the transport layer's starter makes, counted.
CmResult CountedNetworkStarter()
{
    ++g_nStarterCalls;
    ACmThread* pNetwork = nullptr;
    return CCmThreadManager::Instance()->CreateReactorThread(CCmThreadManager::TT_NETWORK,
                                                            CCmThreadManager::CreateNetworkReactor(), pNetwork);
}

CmResult FailingNetworkStarter()
{
    ++g_nStarterCalls;
    return CM_ERROR_FAILURE;
}

// The start-up hands the network thread to the installed starter; without one
// the manager starts it itself, and a starter's failure fails the start-up.
TEST_F(CmThreadTest, NetworkThreadComesFromTheInstalledStarter)
{
    const CmNetworkThreadStartFn saved = CmGetNetworkThreadStarter();
    const struct {
        const char* name;
        CmNetworkThreadStartFn starter;
        bool made;
        int calls;
    } kCases[] = {
        {"no starter", nullptr, true, 0},
        {"starter makes the thread", &CountedNetworkStarter, true, 1},
        {"starter fails", &FailingNetworkStarter, false, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmThreadManager::CleanupOnlyOne();
        ASSERT_FALSE(CCmThreadManager::HaveInstance());
        g_nStarterCalls = 0;
        CmSetNetworkThreadStarter(c.starter);
        CCmThreadManager* pManager = CCmThreadManager::Instance();
        CmSetNetworkThreadStarter(saved);
        EXPECT_EQ(g_nStarterCalls, c.calls);
        EXPECT_EQ(pManager != nullptr, c.made);
        EXPECT_EQ(CCmThreadManager::HaveInstance() != FALSE, c.made);
        if (pManager) {
            EXPECT_NE(pManager->GetThread(CCmThreadManager::TT_NETWORK), nullptr);
        }
    }
}

// The clean-up entry points the HTTP layer installs, replaced for one test
// and put back after it.
class CCleanupHooksForTest
{
public:
    explicit CCleanupHooksForTest(const CmCleanupHooks& aHooks) : m_Saved(CmGetCleanupHooks())
    {
        CmSetCleanupHooks(aHooks);
    }
    ~CCleanupHooksForTest() { CmSetCleanupHooks(m_Saved); }

private:
    CmCleanupHooks m_Saved;
};

// The installed steps run once each, before any thread stops; a step left
// out is skipped.
TEST_F(CmThreadTest, CleanupRunsTheInstalledStepsBeforeAnyThreadStops)
{
    static ACmThread* s_pThread;
    static int s_nTold;
    static bool s_bThreadRan;
    s_pThread = nullptr;
    s_nTold = 0;
    s_bThreadRan = false;
    CmCleanupStepFn step = [] {
        ++s_nTold;
        s_bThreadRan = s_pThread->GetEventQueue()->SendEvent(new CFnEvent([] { return 3; })) == 3;
    };
    CCleanupHooksForTest hooks(CmCleanupHooks{nullptr, step});
    ASSERT_EQ(Manager()->CreateUserTaskThread(s_pThread), CM_OK);

    CCmThreadManager::CleanupOnlyOne();
    EXPECT_EQ(s_nTold, 1);
    EXPECT_TRUE(s_bThreadRan);
    CCmThreadManager::CleanupOnlyOne();
    EXPECT_EQ(s_nTold, 1);
}

// The proxy getter's wait is released before the resolver's thread stops,
// and each step's line comes just before it.
TEST_F(CmThreadTest, CleanupReleasesTheProxyWaitThenStopsTheResolver)
{
    // The clean-up before this test closed the trace.
    CCmT120TraceTestPeer::Reopen();
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    static std::vector<std::string>* s_pTold;
    static TrvTraceDoubleClient* s_pTrace;
    std::vector<std::string> told;
    s_pTold = &told;
    s_pTrace = &trace;
    struct CStep
    {
        static void Record(const char* aName)
        {
            const bool proxyLine = s_pTrace->Contains("CleanupOnlyOne reset proxy");
            const bool dnsLine = s_pTrace->Contains("CleanupOnlyOne stop dns thread");
            s_pTold->push_back(std::string(aName) + (proxyLine ? " +proxy" : "") + (dnsLine ? " +dns" : ""));
        }
        static void Proxy() { Record("proxy"); }
        static void Dns() { Record("dns"); }
    };
    CCleanupHooksForTest hooks(CmCleanupHooks{&CStep::Proxy, &CStep::Dns});
    Manager();

    trace.Clear();
    CCmThreadManager::CleanupOnlyOne();
    const std::vector<std::string> expected = {"proxy +proxy", "dns +proxy +dns"};
    EXPECT_EQ(told, expected);
}

TEST_F(CmThreadTest, CleanupOffTheMainThreadIsRefused)
{
    CCmThreadManager* pManager = Manager();
    ACmThread* pNetwork = pManager->GetThread(CCmThreadManager::TT_NETWORK);
    ASSERT_NE(pNetwork, nullptr);

    // From a thread of the host's own and from the network thread itself:
    // nothing is stopped or deleted while the threads still run.
    std::thread([] { CCmThreadManager::CleanupOnlyOne(); }).join();
    EXPECT_EQ(RunOn(pNetwork->GetEventQueue(), [] {
                  CCmThreadManager::CleanupOnlyOne();
                  return CM_OK;
              }),
              CM_OK);
    ASSERT_TRUE(CCmThreadManager::HaveInstance());
    EXPECT_EQ(CCmThreadManager::Instance(), pManager);
    EXPECT_EQ(pManager->GetThread(CCmThreadManager::TT_NETWORK), pNetwork);
    EXPECT_EQ(RunOn(pNetwork->GetEventQueue(), [] { return 7; }), 7);

    // The main thread still cleans up as usual.
    CCmThreadManager::CleanupOnlyOne();
    EXPECT_FALSE(CCmThreadManager::HaveInstance());
}

// A connector's first stopwatch may start on the network thread while the
// main thread is already leaving the process.
TEST_F(CmThreadTest, LowTickGeneratorCanBeMadeWhileTheProcessExits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!Manager())
                std::_Exit(2);
            s_bLowTickAtExit = true;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CmTickPolicyTest, BreakDownOfDurationsAndTimes)
{
    struct Case
    {
        const char* name;
        int64_t usec;
        DWORD h, m, s, ms, us;
    } const kCases[] = {
        {"one of each", 3723004005LL, 1, 2, 3, 4, 5},
        {"hours not reduced to days", 90000000000LL, 25, 0, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tick_type t(c.usec);
        EXPECT_EQ(t.tk_hour, c.h);
        EXPECT_EQ(t.tk_min, c.m);
        EXPECT_EQ(t.tk_sec, c.s);
        EXPECT_EQ(t.tk_millisec, c.ms);
        EXPECT_EQ(t.tk_microsec, c.us);
    }

    // Mid-January 2026 in any time zone, plus 7 ms and 8 us.
    time_type t(1768478400LL * 1000000 + 7008);
    EXPECT_EQ(t.tm_year, 2026);
    EXPECT_EQ(t.tm_mon, 1);
    EXPECT_EQ(t.tm_millisec, 7u);
    EXPECT_EQ(t.tm_microsec, 8u);
}

}  // namespace

// The resolvers: a lookup on the DNS thread, the observer told on its chosen
// thread, the cache serving the next request, and the toolkit's clean-up.
#include <gtest/gtest.h>
#include <arpa/inet.h>

#include <netdb.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/http/CmDns6Manager.h"
#include "session/http/CmDnsManager.h"
#include "session/http/CmDnsQuery.h"
#include "session/http/tests/CmDnsTestServer.h"
#include "session/http/CmHttpProxyInfoGetter.h"
#include "session/http/tests/CmHttpTestPeers.h"
#include "session/transport/tests/CmTestPeer.h"
#include "toolkit/CmCleanupHook.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmResolverHook.h"
#include "toolkit/CmSocket.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/tests/CmTestEvent.h"
#include "toolkit/tests/CmTraceTestPeer.h"

namespace {

// Before any lookup of the program: short resolver waits.
const int s_nManagerResolverWaits = CmTestShortResolverWaits();

// Records each notice: topic, error and the thread it arrived on.
class CRecordingObserver : public ICmObserver
{
public:
    void OnObserve(const char* aTopic, void* aData) override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Topics.push_back(aTopic);
        m_Errors.push_back(aData ? *static_cast<int*>(aData) : -1);
        m_Threads.push_back(pthread_self());
    }

    size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Topics.size();
    }

    std::mutex m_Mutex;
    std::vector<std::string> m_Topics;
    std::vector<int> m_Errors;
    std::vector<pthread_t> m_Threads;
};

class CmDnsManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { CCmThreadManager::CleanupOnlyOne(); }
    void TearDown() override { CCmThreadManager::CleanupOnlyOne(); }

    // Keeps the DNS thread (started by a lookup of a numeric name) busy until
    // the returned gate is opened: lookups asked meanwhile are still pending,
    // however fast their answer would come on a machine however loaded.
    static std::shared_ptr<std::promise<void>> HoldDnsThread()
    {
        CCmDnsManager* pDns = CCmDnsManager::Instance();
        CCmComAutoPtr<CCmDnsRecord> pRecord;
        CRecordingObserver started;
        if (pDns->AsyncResolve(pRecord.ParaOut(), "127.0.0.1", &started) == CM_ERROR_WOULD_BLOCK &&
            !PumpUntil([&] { return started.Count() == 1; }))
            return nullptr;
        ACmThread* pDnsThread = CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_DNS);
        if (!pDnsThread)
            return nullptr;
        auto pGate = std::make_shared<std::promise<void>>();
        std::shared_future<void> opened = pGate->get_future().share();
        if (pDnsThread->GetEventQueue()->PostEvent(new CFnEvent([opened] {
                opened.wait();
                return CM_OK;
            })) != CM_OK)
            return nullptr;
        return pGate;
    }

    // Runs the main thread's heartbeat until aDone holds.
    template <class Pred>
    static bool PumpUntil(Pred aDone)
    {
        ACmThread* pMain = CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_MAIN);
        return WaitFor([&] {
            pMain->OnThreadRun();
            return aDone();
        });
    }
};

std::string Dotted(const sockaddr_in& aAddr)
{
    char sz[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &aAddr.sin_addr, sz, sizeof(sz));
    return sz;
}

TEST_F(CmDnsManagerTest, ResolvesLocalhostTellsTheObserverThenServesTheCache)
{
    CCmDnsManager* pDns = CCmDnsManager::Instance();
    ASSERT_NE(pDns, nullptr);
    CRecordingObserver observer;
    CRecordingObserver second;

    CCmComAutoPtr<CCmDnsRecord> pRecord;
    std::shared_ptr<std::promise<void>> pHold = HoldDnsThread();
    ASSERT_NE(pHold, nullptr);
    EXPECT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "localhost", &observer), CM_ERROR_WOULD_BLOCK);
    EXPECT_EQ(pRecord.Get(), nullptr);
    // A second caller for the same name waits for the same lookup.
    EXPECT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "localhost", &second), CM_ERROR_WOULD_BLOCK);
    pHold->set_value();
    ASSERT_TRUE(PumpUntil([&] { return observer.Count() == 1 && second.Count() == 1; }));

    ACmThread* pDnsThread = CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_DNS);
    ASSERT_NE(pDnsThread, nullptr);
    EXPECT_EQ(observer.m_Topics[0], "DnsManager");
    EXPECT_EQ(observer.m_Errors[0], 0);
    EXPECT_TRUE(CCmThreadManager::IsEqualCurrentThread(observer.m_Threads[0]));
    // Told once: the registration is gone.
    EXPECT_EQ(pDns->CancelResolve(&observer), CM_ERROR_NOT_FOUND);

    EXPECT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "localhost", &observer), CM_OK);
    ASSERT_NE(pRecord.Get(), nullptr);
    EXPECT_EQ(pRecord->GetHostName(), "localhost");
    int nLen = 0;
    sockaddr_storage* pAddr = pRecord->GetSockAddr(AF_INET, &nLen);
    ASSERT_NE(pAddr, nullptr);
    EXPECT_EQ(nLen, 16);
    const sockaddr_in& addr = *reinterpret_cast<sockaddr_in*>(pAddr);
    EXPECT_EQ(addr.sin_family, AF_INET);
    EXPECT_EQ(Dotted(addr), "127.0.0.1");
    EXPECT_EQ(*pRecord->begin(), addr.sin_addr.s_addr);
    EXPECT_EQ(pRecord->GetSockAddr(AF_INET, nullptr), nullptr);
}

TEST_F(CmDnsManagerTest, ObserverIsToldOnTheThreadItChose)
{
    CCmDnsManager* pDns = CCmDnsManager::Instance();
    ASSERT_NE(pDns, nullptr);
    ACmThread* pListener = nullptr;
    ASSERT_EQ(CCmThreadManager::Instance()->CreateUserTaskThread(pListener), CM_OK);

    CRecordingObserver observer;
    CCmComAutoPtr<CCmDnsRecord> pRecord;
    EXPECT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "localhost", &observer, FALSE, pListener), CM_ERROR_WOULD_BLOCK);
    ASSERT_TRUE(WaitFor([&] { return observer.Count() == 1; }));
    EXPECT_TRUE(pthread_equal(observer.m_Threads[0], pListener->GetThreadId()));
    EXPECT_EQ(observer.m_Errors[0], 0);
}

TEST_F(CmDnsManagerTest, LookupWithoutObserverWarmsTheCache)
{
    // The path the socket address takes when it is set from a host name.
    CmResolverHooks hooks = CmGetResolverHooks();
    ASSERT_NE(hooks.pfnTryResolve4, nullptr);
    ASSERT_NE(hooks.pfnTryResolve6, nullptr);
    EXPECT_EQ(hooks.pfnTryResolve4("localhost"), CM_ERROR_WOULD_BLOCK);

    CCmDnsManager* pDns = CCmDnsManager::Instance();
    CCmComAutoPtr<CCmDnsRecord> pRecord;
    EXPECT_TRUE(WaitFor([&] { return pDns->AsyncResolve(pRecord.ParaOut(), "localhost", nullptr) == CM_OK; }));
}

TEST_F(CmDnsManagerTest, IpV6LookupReportsThroughItsOwnTopicAndThread)
{
    CCmDns6Manager* pDns6 = CCmDns6Manager::Instance();
    ASSERT_NE(pDns6, nullptr);
    CRecordingObserver observer;
    CCmComAutoPtr<CCmDns6Record> pRecord;
    EXPECT_EQ(pDns6->AsyncResolve(pRecord.ParaOut(), "::1", &observer), CM_ERROR_WOULD_BLOCK);
    ASSERT_TRUE(PumpUntil([&] { return observer.Count() == 1; }));
    EXPECT_EQ(observer.m_Topics[0], "Dns6Manager");
    EXPECT_NE(CCmThreadManager::Instance()->GetThread(2003), nullptr);

    if (!ipv6_enabled()) {
        EXPECT_EQ(observer.m_Errors[0], CM_ERROR_FAILURE);
        return;
    }
    EXPECT_EQ(observer.m_Errors[0], 0);
    EXPECT_EQ(pDns6->AsyncResolve(pRecord.ParaOut(), "::1", nullptr), CM_OK);
    int nLen = 0;
    const sockaddr_in6* pAddr = reinterpret_cast<const sockaddr_in6*>(pRecord->GetSockAddr(AF_INET6, &nLen));
    ASSERT_NE(pAddr, nullptr);
    EXPECT_EQ(nLen, 28);
    EXPECT_EQ(pAddr->sin6_family, AF_INET6);
    EXPECT_TRUE(IN6_IS_ADDR_LOOPBACK(&pAddr->sin6_addr));
}

TEST_F(CmDnsManagerTest, ShutdownStopsTheDnsThreadAndForgetsEverything)
{
    CCmDnsManager* pDns = CCmDnsManager::Instance();
    CRecordingObserver observer;
    CCmComAutoPtr<CCmDnsRecord> pRecord;
    EXPECT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "localhost", &observer), CM_ERROR_WOULD_BLOCK);
    ASSERT_TRUE(PumpUntil([&] { return observer.Count() == 1; }));

    ACmThread* pDnsThread = CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_DNS);
    ASSERT_NE(pDnsThread, nullptr);
    EXPECT_EQ(pDns->Shutdown(), CM_OK);
    // Stopped, not joined: the thread manager joins it at clean-up.
    EXPECT_EQ(pDnsThread->GetEventQueue()->PostEvent(new CFnEvent([] { return CM_OK; })), CM_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(pDnsThread->Join(), CM_OK);
}

// The HTTP layer's clean-up entry point stops the IPv4 resolver's thread
// (which StopAllThreads leaves to it) before the threads are stopped and
// joined: a post right after that step finds the thread stopped.
TEST_F(CmDnsManagerTest, TheToolkitsCleanupStopsTheDnsThreadFirst)
{
    CCmDnsManager* pDns = CCmDnsManager::Instance();
    CRecordingObserver observer;
    CCmComAutoPtr<CCmDnsRecord> pRecord;
    EXPECT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "localhost", &observer), CM_ERROR_WOULD_BLOCK);
    ASSERT_TRUE(PumpUntil([&] { return observer.Count() == 1; }));
    static CmCleanupHooks s_installed;
    static ACmThread* s_pThread;
    static CmResult s_rvPost;
    s_installed = CmGetCleanupHooks();
    ASSERT_NE(s_installed.pfnShutdownDns, nullptr);
    s_pThread = CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_DNS);
    ASSERT_NE(s_pThread, nullptr);
    s_rvPost = CM_OK;
    CmCleanupHooks hooks = s_installed;
    hooks.pfnShutdownDns = [] {
        s_installed.pfnShutdownDns();
        s_rvPost = s_pThread->GetEventQueue()->PostEvent(new CFnEvent([] { return CM_OK; }));
        if (s_rvPost == CM_OK)
            s_pThread->Stop(nullptr);  // so that the clean-up can join it all the same
    };
    CmSetCleanupHooks(hooks);

    CCmThreadManager::CleanupOnlyOne();
    CmSetCleanupHooks(s_installed);
    EXPECT_FALSE(CCmThreadManager::HaveInstance());
    EXPECT_EQ(s_rvPost, CM_ERROR_NOT_INITIALIZED);
}

// A process that never resolved a name: the clean-up makes the resolver to
// shut it down, and destroys it with the other singletons.
TEST_F(CmDnsManagerTest, CleanupWithoutAResolverMakesAndShutsOneDown)
{
    CCmThreadManager::CleanupOnlyOne();
    CCmT120TraceTestPeer::Reopen();
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    ASSERT_NE(CCmThreadManager::Instance(), nullptr);
    trace.Clear();

    CCmThreadManager::CleanupOnlyOne();
    EXPECT_TRUE(trace.Contains("CCmDnsManager::~CCmDnsManager()"));
}

TEST_F(CmDnsManagerTest, ProxyGetterCloseReleasesOnceThenOnlyTraces)
{
    CCmHttpProxyInfoGetterByUpperLayer* pGetter = CCmHttpProxyInfoGetterByUpperLayer::Instance();
    ASSERT_NE(pGetter, nullptr);
    EXPECT_EQ(CCmHttpProxyInfoGetterByUpperLayer::Instance(), pGetter);
    EXPECT_FALSE(pGetter->GetPending());
    pGetter->Close();
    pGetter->Close();
    // The clean-up closes it again and then destroys it with the other singletons.
    CCmThreadManager::CleanupOnlyOne();
    EXPECT_NE(CCmHttpProxyInfoGetterByUpperLayer::Instance(), nullptr);
}

// The IPv4 manager against a DNS server of the test's own, named through
// the resolver set-up.
class CmDnsManagerServed : public CmDnsManagerTest
{
protected:
    void TearDown() override
    {
        CmDnsManagerTest::TearDown();
        CCmDnsRecordBase::SetClock(nullptr);
        CmTestUseDnsServer("");
    }

    void Serve(const std::vector<std::string>& aOptions)
    {
        ASSERT_TRUE(m_Dns.Start(aOptions));
        ASSERT_TRUE(CmTestUseDnsServer(m_Dns.Server()));
    }

    // Waits for the observer to be told about one lookup; its error.
    static int Told(CRecordingObserver& aObserver, size_t aCount = 1)
    {
        if (!PumpUntil([&] { return aObserver.Count() >= aCount; }))
            return -12345;
        EXPECT_EQ(aObserver.m_Topics[aCount - 1], "DnsManager");
        return aObserver.m_Errors[aCount - 1];
    }

    static std::vector<std::string> Addresses(CCmDnsRecord* aRecord)
    {
        std::vector<std::string> out;
        for (CCmDnsRecord::iterator it = aRecord->begin(); it != aRecord->end(); ++it)
            out.push_back(CCmInetAddr::IpAddr4BytesToString(*it).c_str());
        return out;
    }

    static std::set<std::string> AsSet(const std::vector<std::string>& aList)
    {
        return std::set<std::string>(aList.begin(), aList.end());
    }

    CmTestDnsmasq m_Dns;
};

TEST_F(CmDnsManagerServed, HostsNameCanonicalNameAndManyAddresses)
{
    std::vector<std::string> options = {"--cname=alias.test,target.test", "--host-record=target.test,10.1.0.1",
                                        "--host-record=target.test,10.1.0.2"};
    for (int i = 1; i <= 9; ++i)
        options.push_back("--host-record=many.test,10.2.0." + std::to_string(i));
    Serve(options);
    CCmDnsManager* pDns = CCmDnsManager::Instance();
    CRecordingObserver observer;
    CCmComAutoPtr<CCmDnsRecord> pRecord;

    for (const char* name : {"localhost", "alias.test", "many.test"}) {
        SCOPED_TRACE(name);
        CRecordingObserver told;
        ASSERT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), name, &told), CM_ERROR_WOULD_BLOCK);
        ASSERT_EQ(Told(told), 0);
    }

    ASSERT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "localhost", &observer), CM_OK);
    EXPECT_EQ(Addresses(pRecord.Get()), std::vector<std::string>({"127.0.0.1"}));

    ASSERT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "alias.test", &observer), CM_OK);
    const std::vector<std::string> two = Addresses(pRecord.Get());
    EXPECT_EQ(two.size(), 2u);
    EXPECT_EQ(AsSet(two), AsSet(m_Dns.Dig("alias.test")));
    int nLen = 0;
    const sockaddr_in* pAddr = reinterpret_cast<const sockaddr_in*>(pRecord->GetSockAddr(AF_INET, &nLen));
    ASSERT_NE(pAddr, nullptr);
    EXPECT_EQ(Dotted(*pAddr), two[0]);

    ASSERT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "many.test", &observer), CM_OK);
    const std::vector<std::string> seven = Addresses(pRecord.Get());
    EXPECT_EQ(seven.size(), 7u);
    const std::set<std::string> nine = AsSet(m_Dns.Dig("many.test"));
    EXPECT_EQ(nine.size(), 9u);
    for (const std::string& addr : seven)
        EXPECT_EQ(nine.count(addr), 1u) << addr;

    // Served from the hosts database and the cache: no query but the first ones.
    ASSERT_TRUE(m_Dns.Sync());
    EXPECT_EQ(m_Dns.Queries("localhost"), 0);
    EXPECT_EQ(m_Dns.Queries("alias.test"), 2);  // ours and dig's
    EXPECT_EQ(m_Dns.Queries("many.test"), 2);
}

TEST_F(CmDnsManagerServed, ConcurrentLookupsShareOneQueryAndFailuresAreAskedAgain)
{
    Serve({"--host-record=dup.test,10.4.0.1"});
    CCmDnsManager* pDns = CCmDnsManager::Instance();
    CRecordingObserver first;
    CRecordingObserver second;
    CCmComAutoPtr<CCmDnsRecord> pRecord;
    std::shared_ptr<std::promise<void>> pHold = HoldDnsThread();
    ASSERT_NE(pHold, nullptr);
    EXPECT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "dup.test", &first), CM_ERROR_WOULD_BLOCK);
    EXPECT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "dup.test", &second), CM_ERROR_WOULD_BLOCK);
    pHold->set_value();
    EXPECT_EQ(Told(first), 0);
    EXPECT_EQ(Told(second), 0);
    ASSERT_TRUE(m_Dns.Sync());
    EXPECT_EQ(m_Dns.Queries("dup.test"), 1);

    // NXDOMAIN: error 99; the failure is never served from the cache.
    CRecordingObserver failed;
    EXPECT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "nosuch.test", &failed), CM_ERROR_WOULD_BLOCK);
    EXPECT_EQ(Told(failed), 99);
    EXPECT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "nosuch.test", &failed), CM_ERROR_WOULD_BLOCK);
    EXPECT_EQ(Told(failed, 2), 99);
    EXPECT_EQ(pRecord.Get(), nullptr);
    ASSERT_TRUE(m_Dns.Sync());
    EXPECT_EQ(m_Dns.Queries("nosuch.test"), 2);
}

// The clock the cache ages records by, moved on by the tests.
CCmTimeValue s_tvClockOffset;
CCmTimeValue ShiftedClock()
{
    return CCmTimeValue::GetTimeOfDay() + s_tvClockOffset;
}

TEST_F(CmDnsManagerServed, CacheServesForThreeSecondsThenAsksAgain)
{
    Serve({"--host-record=cached.test,10.4.0.2"});
    s_tvClockOffset = CCmTimeValue();
    CCmDnsRecordBase::SetClock(&ShiftedClock);
    CCmDnsManager* pDns = CCmDnsManager::Instance();
    CRecordingObserver observer;
    CCmComAutoPtr<CCmDnsRecord> pRecord;
    ASSERT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "cached.test", &observer), CM_ERROR_WOULD_BLOCK);
    ASSERT_EQ(Told(observer), 0);

    // The expiry tick keeps a record of 2.5 seconds and drops one of 3.5.
    s_tvClockOffset = CCmTimeValue(2, 500000);
    pDns->OnTimer(nullptr);
    EXPECT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "cached.test", &observer), CM_OK);
    s_tvClockOffset = CCmTimeValue(3, 500000);
    pDns->OnTimer(nullptr);
    EXPECT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "cached.test", &observer), CM_ERROR_WOULD_BLOCK);
    ASSERT_EQ(Told(observer, 2), 0);
    ASSERT_TRUE(m_Dns.Sync());
    EXPECT_EQ(m_Dns.Queries("cached.test"), 2);
}

// This machine's IPv4 address in the hosts database, empty when it has none.
std::string HostsAddressOf(const std::string& aName)
{
    std::ifstream in("/etc/hosts");
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string addr;
        std::string name;
        in_addr probe;
        if (!(words >> addr) || inet_pton(AF_INET, addr.c_str(), &probe) != 1)
            continue;
        while (words >> name) {
            if (strcasecmp(name.c_str(), aName.c_str()) == 0)
                return addr;
        }
    }
    return std::string();
}

TEST_F(CmDnsManagerServed, SyncResolveRefreshHostAndLocalIps)
{
    char szHost[256] = {0};
    ASSERT_EQ(gethostname(szHost, sizeof(szHost) - 1), 0);
    Serve({"--host-record=target.test,10.1.0.1", "--host-record=target.test,10.1.0.2",
           std::string("--host-record=") + szHost + ",10.9.9.9"});
    CCmDnsManager* pDns = CCmDnsManager::Instance();

    CCmComAutoPtr<CCmDnsRecord> pHeld;
    ASSERT_EQ(pDns->SyncResolve(pHeld.ParaOut(), "target.test"), CM_OK);
    const std::vector<std::string> before = Addresses(pHeld.Get());
    EXPECT_EQ(AsSet(before), std::set<std::string>({"10.1.0.1", "10.1.0.2"}));
    CCmComAutoPtr<CCmDnsRecord> pCached;
    ASSERT_EQ(pDns->AsyncResolve(pCached.ParaOut(), "target.test"), CM_OK);
    EXPECT_EQ(pCached.Get(), pHeld.Get());

    CCmComAutoPtr<CCmDnsRecord> pMissing;
    EXPECT_EQ(pDns->SyncResolve(pMissing.ParaOut(), "nosuch.test"), 20007);
    EXPECT_EQ(pMissing.Get(), nullptr);

    // A refresh looks the name up in a new record; the one held stays as it was.
    EXPECT_EQ(pDns->RefreshHost("target.test"), CM_ERROR_WOULD_BLOCK);
    ASSERT_TRUE(PumpUntil([&] {
        return pDns->AsyncResolve(pCached.ParaOut(), "target.test") == CM_OK && pCached.Get() != pHeld.Get();
    }));
    EXPECT_EQ(pHeld->GetState(), CCmDnsRecord::RSV_SUCCESS);
    EXPECT_EQ(Addresses(pHeld.Get()), before);
    ASSERT_TRUE(m_Dns.Sync());
    EXPECT_EQ(m_Dns.Queries("target.test"), 2);

    CCmComAutoPtr<CCmDnsRecord> pLocal;
    ASSERT_EQ(pDns->GetLocalIps(pLocal.ParaOut()), CM_OK);
    const std::string fromHosts = HostsAddressOf(szHost);
    EXPECT_EQ(Addresses(pLocal.Get())[0], fromHosts.empty() ? std::string("10.9.9.9") : fromHosts);
}

TEST_F(CmDnsManagerServed, ObserverWithoutAThreadToBeToldOnIsRefused)
{
    Serve({"--host-record=target.test,10.1.0.1"});
    CCmDnsManager* pDns = CCmDnsManager::Instance();
    CRecordingObserver observer;
    CmResult rv = CM_OK;
    // A thread the toolkit does not know has no queue to be told on.
    std::thread([&] {
        CCmComAutoPtr<CCmDnsRecord> pRecord;
        rv = pDns->AsyncResolve(pRecord.ParaOut(), "target.test", &observer);
    }).join();
    EXPECT_EQ(rv, CM_ERROR_INVALID_ARG);
    // The lookup runs all the same and fills the cache.
    CCmComAutoPtr<CCmDnsRecord> pRecord;
    ASSERT_TRUE(PumpUntil([&] { return pDns->AsyncResolve(pRecord.ParaOut(), "target.test") == CM_OK; }));
    EXPECT_EQ(observer.Count(), 0u);
}

TEST_F(CmDnsManagerServed, SyncResolveTakesOverAWaitingLookupThatTheDnsThreadThenSkips)
{
    CmTestDnsResponder responder;
    ASSERT_TRUE(responder.Start());
    ASSERT_TRUE(CmTestUseDnsServer(responder.Server()));
    CCmDnsManager* pDns = CCmDnsManager::Instance();
    CRecordingObserver busy;
    CRecordingObserver waiting;
    CCmComAutoPtr<CCmDnsRecord> pRecord;
    // The DNS thread is busy while both names wait.
    std::shared_ptr<std::promise<void>> pHold = HoldDnsThread();
    ASSERT_NE(pHold, nullptr);
    ASSERT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "slow1.test", &busy), CM_ERROR_WOULD_BLOCK);
    ASSERT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "slow2.test", &waiting), CM_ERROR_WOULD_BLOCK);
    ASSERT_EQ(pDns->SyncResolve(pRecord.ParaOut(), "slow2.test"), CM_OK);
    pHold->set_value();
    EXPECT_EQ(Addresses(pRecord.Get()), std::vector<std::string>({"10.3.0.1"}));
    // The observer of the taken-over lookup is told once all the same.
    EXPECT_EQ(Told(waiting), 0);
    EXPECT_EQ(Told(busy), 0);
    EXPECT_EQ(responder.Queries("slow2"), 1);
    EXPECT_EQ(responder.Queries("slow1"), 1);
    EXPECT_EQ(waiting.Count(), 1u);
}

// An observer that asks for a name while another thread looks it up at once
// waits on that lookup and is told when it ends.
TEST_F(CmDnsManagerServed, AnObserverWaitingOnASyncLookupIsToldWhenItEnds)
{
    CmTestDnsResponder responder;
    ASSERT_TRUE(responder.Start());
    // The answer waits for the test, and the resolver waits long enough for
    // it not to ask again meanwhile.
    ASSERT_TRUE(CmTestUseDnsServer(responder.Server(), 20));
    CCmDnsManager* pDns = CCmDnsManager::Instance();
    CmResult rvSync = CM_ERROR_FAILURE;
    std::thread sync([&] {
        CCmComAutoPtr<CCmDnsRecord> pSynced;
        rvSync = pDns->SyncResolve(pSynced.ParaOut(), "hold3.test");
    });
    EXPECT_TRUE(WaitFor([&] { return responder.Queries("hold3") == 1; }));
    CRecordingObserver observer;
    CCmComAutoPtr<CCmDnsRecord> pRecord;
    EXPECT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "hold3.test", &observer), CM_ERROR_WOULD_BLOCK);
    EXPECT_TRUE(responder.Release());
    sync.join();
    EXPECT_EQ(rvSync, CM_OK);
    EXPECT_EQ(Told(observer), 0);
    ASSERT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "hold3.test", nullptr), CM_OK);
    EXPECT_EQ(Addresses(pRecord.Get()), std::vector<std::string>({"10.3.0.1"}));
    EXPECT_EQ(responder.Queries("hold3"), 1);
    CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_MAIN)->OnThreadRun();
    EXPECT_EQ(observer.Count(), 1u);
}

TEST_F(CmDnsManagerTest, IpV6LookupOfAnIpV4OnlyNameHandsOutTheResolversCode)
{
    addrinfo hints = {};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* pList = nullptr;
    const int nExpected = getaddrinfo("127.0.0.1", nullptr, &hints, &pList);
    if (pList)
        freeaddrinfo(pList);
    ASSERT_NE(nExpected, 0);

    CCmDns6Manager* pDns6 = CCmDns6Manager::Instance();
    CRecordingObserver observer;
    CCmComAutoPtr<CCmDns6Record> pRecord;
    EXPECT_EQ(pDns6->AsyncResolve(pRecord.ParaOut(), "127.0.0.1", &observer), CM_ERROR_WOULD_BLOCK);
    ASSERT_TRUE(PumpUntil([&] { return observer.Count() == 1; }));
    EXPECT_EQ(observer.m_Topics[0], "Dns6Manager");
    EXPECT_EQ(observer.m_Errors[0], ipv6_enabled() ? nExpected : CM_ERROR_FAILURE);

    // A refresh of an IPv6 name resolves it anew into the cache.
    EXPECT_EQ(pDns6->RefreshHost("::1"), CM_ERROR_WOULD_BLOCK);
    ASSERT_TRUE(PumpUntil([&] { return pDns6->AsyncResolve(pRecord.ParaOut(), "::1") != CM_ERROR_WOULD_BLOCK; }));
}

// A truncated answer whose server then takes the TCP connection and holds
// it: each resolver's lookup ends within the query's bound (the resolver's
// time-out times its attempts, two seconds here) and tells its observer of
// the failure as for a silent server; the DNS thread goes on to the next
// name.
TEST_F(CmDnsManagerTest, TruncatedAnswerWithAHoldingTcpServerEndsWithinTheQueryBound)
{
    CmTestTruncatingDns dns;
    ASSERT_TRUE(dns.Start());
    ASSERT_TRUE(CmTestUseDnsServer(dns.Server()));
    ASSERT_EQ(s_nManagerResolverWaits, 0);
    constexpr double kBound = 2;
    const auto timed = [](const std::function<void()>& aLookUp) {
        const auto start = std::chrono::steady_clock::now();
        aLookUp();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    CCmDnsManager* pDns = CCmDnsManager::Instance();
    CCmComAutoPtr<CCmDnsRecord> pRecord;
    CRecordingObserver held, silent, whole;
    const double dHeld = timed([&] {
        ASSERT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "hold.test", &held), CM_ERROR_WOULD_BLOCK);
        ASSERT_TRUE(PumpUntil([&] { return held.Count() == 1; }));
    });
    const double dSilent = timed([&] {
        ASSERT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "silent.test", &silent), CM_ERROR_WOULD_BLOCK);
        ASSERT_TRUE(PumpUntil([&] { return silent.Count() == 1; }));
    });
    ASSERT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "whole.test", &whole), CM_ERROR_WOULD_BLOCK);
    ASSERT_TRUE(PumpUntil([&] { return whole.Count() == 1; }));
    ASSERT_EQ(held.Count(), 1u);
    ASSERT_EQ(silent.Count(), 1u);
    EXPECT_NE(held.m_Errors[0], 0);
    EXPECT_EQ(held.m_Errors[0], silent.m_Errors[0]);
    EXPECT_EQ(whole.m_Errors[0], 0);
    for (const double dSeconds : {dHeld, dSilent}) {
        EXPECT_GE(dSeconds, kBound - 0.1);
        EXPECT_LE(dSeconds, kBound + 5);
    }
    ASSERT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "whole.test", &whole), CM_OK);
    std::vector<std::string> addresses;
    for (CCmDnsRecord::iterator it = pRecord->begin(); it != pRecord->end(); ++it)
        addresses.push_back(CCmInetAddr::IpAddr4BytesToString(*it).c_str());
    EXPECT_EQ(addresses, std::vector<std::string>({"10.5.0.1", "10.5.0.2", "10.5.0.3"}));

    // The IPv6 resolver takes the truncated answer as it stands: no
    // records, and no wait on the held connection.
    CCmDns6Manager* pDns6 = CCmDns6Manager::Instance();
    CCmComAutoPtr<CCmDns6Record> pRecord6;
    CRecordingObserver held6;
    const double dHeld6 = timed([&] {
        ASSERT_EQ(pDns6->AsyncResolve(pRecord6.ParaOut(), "hold.test", &held6), CM_ERROR_WOULD_BLOCK);
        ASSERT_TRUE(PumpUntil([&] { return held6.Count() == 1; }));
    });
    ASSERT_EQ(held6.Count(), 1u);
    EXPECT_NE(held6.m_Errors[0], 0);
    EXPECT_LE(dHeld6, kBound + 5);
    CmTestUseDnsServer("");
}

}  // namespace

// The resolvers: a lookup on the DNS thread, the observer told on its chosen
// thread, the cache serving the next request, and the toolkit's clean-up.
#include <gtest/gtest.h>
#include <arpa/inet.h>

#include <mutex>
#include <string>
#include <vector>

#include "session/http/CmDns6Manager.h"
#include "session/http/CmDnsManager.h"
#include "session/http/CmHttpProxyInfoGetter.h"
#include "toolkit/CmResolverHook.h"
#include "toolkit/CmSocket.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/tests/CmTestEvent.h"

namespace {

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
    EXPECT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "localhost", &observer), CM_ERROR_WOULD_BLOCK);
    EXPECT_EQ(pRecord.Get(), nullptr);
    // A second caller for the same name waits for the same lookup.
    EXPECT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "localhost", &second), CM_ERROR_WOULD_BLOCK);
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
    EXPECT_EQ(pDns->AsyncResolve(pRecord.ParaOut(), "127.0.0.1", &observer, FALSE, pListener), CM_ERROR_WOULD_BLOCK);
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

}  // namespace

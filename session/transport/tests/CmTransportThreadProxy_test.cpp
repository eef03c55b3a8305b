// The transport thread proxy over a fake actual transport that takes as
// much as a test allows: sends from the user thread count as sent once
// posted and queue in order behind a refusal, the network thread sends
// inline and hears of a broken transport, UDP never queues, options travel
// in order with the sends, an empty chain is passed on, notices after a
// stop are dropped, and the proxy
// is deleted on the network thread; and the deletion event deletes an
// unreferenced object once.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/transport/CmThreadProxyUtil.h"
#include "session/transport/CmTransportThreadProxy.h"
#include "session/transport/tests/CmTransportTestUtil.h"
#include "toolkit/CmString.h"

namespace {

::testing::Environment* const s_pEnvironment = ::testing::AddGlobalTestEnvironment(new CmTransportTestEnvironment);

// An actual transport that takes m_nBudget more bytes in all (without limit
// at -1), as a socket whose buffer fills, or fails every send with
// m_rvFail, and refuses a chain longer than m_dwMaxLength as a package
// connection does one too long for its packets; it logs what it was asked,
// in order.
class CFakeTransport : public ICmTransport, public CCmReferenceControlT<CCmMutexThread>
{
public:
    DWORD AddReference() override { return CCmReferenceControlT<CCmMutexThread>::AddReference(); }
    DWORD ReleaseReference() override { return CCmReferenceControlT<CCmMutexThread>::ReleaseReference(); }

    CmResult OpenWithSink(ICmTransportSink* aSink) override
    {
        m_pSink = aSink;
        return CM_OK;
    }

    ICmTransportSink* GetSink() override { return m_pSink; }

    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara) override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Log.push_back("send priority=" + (aPara ? std::to_string(aPara->m_Priority) : std::string("none")));
        if (m_rvFail != CM_OK)
            return m_rvFail;
        const DWORD dwLength = aData.GetChainedLength();
        if (dwLength > m_dwMaxLength)
            return CM_ERROR_INVALID_ARG;
        const DWORD dwTake = m_nBudget < 0 || static_cast<DWORD>(m_nBudget) > dwLength
                                 ? dwLength
                                 : static_cast<DWORD>(m_nBudget);
        if (m_nBudget >= 0)
            m_nBudget -= static_cast<int>(dwTake);
        std::string strTaken(dwTake, '\0');
        aData.Read(&strTaken[0], dwTake);
        m_strSent += strTaken;
        if (aPara)
            aPara->m_dwHaveSent = dwTake;
        return dwTake == dwLength ? CM_OK : CM_ERROR_PARTIAL_DATA;
    }

    CmResult SetOption(DWORD aCommand, void* aArg) override
    {
        std::string strValue = "null";
        if (aArg && (aCommand == CM_OPT_TRANSPORT_CRC_KEY || aCommand == CM_OPT_TRANSPORT_CRC_IV))
            strValue = "'" + std::string(*static_cast<CCmString*>(aArg)) + "'";
        else if (aArg)
            strValue = std::to_string(*static_cast<DWORD*>(aArg));
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Log.push_back("set " + std::to_string(aCommand) + "=" + strValue + (OnNetworkThread() ? "" : " off"));
        return m_rvOption;
    }

    CmResult GetOption(DWORD aCommand, void* aArg) override
    {
        if (aCommand != CM_OPT_TRANSPORT_TRAN_TYPE)
            return CM_ERROR_INVALID_ARG;
        *static_cast<DWORD*>(aArg) = m_dwType;
        return CM_OK;
    }

    CmResult Disconnect(CmResult aReason) override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Log.push_back("disconnect " + std::to_string(aReason) + (OnNetworkThread() ? "" : " off"));
        m_pSink = nullptr;
        return CM_OK;
    }

    static bool OnNetworkThread() { return CCmThreadManager::IsEqualCurrentThread(CCmThreadManager::TT_NETWORK); }

    std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Log;
    }

    std::string Sent()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_strSent;
    }

    // Set by tests while the network thread is idle.
    int m_nBudget = -1;
    CmResult m_rvFail = CM_OK;
    DWORD m_dwMaxLength = 0xFFFFFFFF;
    CmResult m_rvOption = CM_OK;
    DWORD m_dwType = CCmConnectionManager::CTYPE_TCP;
    ICmTransportSink* m_pSink = nullptr;

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Log;
    std::string m_strSent;
};

std::string Text(CCmMessageBlock& aData)
{
    return aData.FlattenChained();
}

CCmMessageBlock* Block(const std::string& aText)
{
    CCmMessageBlock* pBlock = new CCmMessageBlock(static_cast<DWORD>(aText.size()));
    pBlock->Write(aText.data(), static_cast<DWORD>(aText.size()));
    return pBlock;
}

class CmTransportThreadProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(NetworkThread(), nullptr);
        ASSERT_NE(UserThread(), nullptr);
        ASSERT_TRUE(m_Trace.IsLoaded());
        m_pFake = new CFakeTransport();
        m_pFake->AddReference();
    }

    void TearDown() override
    {
        if (m_pProxy) {
            OnThread(UserThread(), [this] {
                m_pProxy->Disconnect(CM_OK);
                m_pProxy->ReleaseReference();
            });
        }
        Settle();
        m_pFake->ReleaseReference();
    }

    // A proxy over the fake for a connection of aType, opened with m_Sink on
    // the user thread; the test holds one reference.
    void MakeProxy(DWORD aType = CCmConnectionManager::CTYPE_TCP)
    {
        OnNetwork([&] {
            m_pProxy = new CCmTransportThreadProxy(m_pFake, NetworkThread(), UserThread(), aType);
            m_pProxy->AddReference();
            EXPECT_EQ(m_pFake->OpenWithSink(m_pProxy), CM_OK);
        });
        OnThread(UserThread(), [&] { EXPECT_EQ(m_pProxy->OpenWithSink(&m_Sink), CM_OK); });
    }

    // Runs what the user thread and the network thread have queued, twice
    // over, so a deletion that hops from one to the other ends.
    static void Settle()
    {
        for (int i = 0; i < 2; ++i) {
            OnThread(UserThread(), [] {});
            FlushNetwork();
        }
    }

    // A send from the user thread: its result, the bytes left in the
    // chain and the bytes the parameter reports.
    CmResult SendFromUser(const std::string& aText, DWORD* aLeft = nullptr, DWORD* aHaveSent = nullptr,
                          CCmConnectionManager::CPriority aPriority = CCmConnectionManager::CPRIORITY_NORMAL)
    {
        CmResult rv = -1;
        OnThread(UserThread(), [&] {
            std::unique_ptr<CCmMessageBlock> pData(Block(aText));
            CCmTransportParameter para(aPriority);
            rv = m_pProxy->SendData(*pData, &para);
            if (aLeft)
                *aLeft = pData->GetChainedLength();
            if (aHaveSent)
                *aHaveSent = para.m_dwHaveSent;
        });
        return rv;
    }

    // The fake's send-ready notice, as its socket would give it.
    void FakeCanSend()
    {
        OnNetwork([this] { m_pFake->m_pSink->OnSend(m_pFake, nullptr); });
    }

    TrvTraceDoubleClient m_Trace;
    CFakeTransport* m_pFake = nullptr;
    CCmTransportThreadProxy* m_pProxy = nullptr;
    CRecordingSink m_Sink;
};

TEST_F(CmTransportThreadProxyTest, UserSendsCountAsSentAndWaitInOrderBehindARefusal)
{
    MakeProxy();
    m_pFake->m_nBudget = 3;
    {
        // The three are posted before the network thread looks at any.
        CThreadGate gate(NetworkThread());
        const CCmConnectionManager::CPriority kPriorities[] = {CCmConnectionManager::CPRIORITY_HIGH,
                                                               CCmConnectionManager::CPRIORITY_LOW,
                                                               CCmConnectionManager::CPRIORITY_ABOVE_NORMAL};
        const char* const kTexts[] = {"first-", "second-", "third"};
        for (int i = 0; i < 3; ++i) {
            DWORD dwLeft = 99;
            DWORD dwHaveSent = 0;
            EXPECT_EQ(SendFromUser(kTexts[i], &dwLeft, &dwHaveSent, kPriorities[i]), CM_OK);
            EXPECT_EQ(dwLeft, 0u);
            EXPECT_EQ(dwHaveSent, strlen(kTexts[i]));
        }
    }
    FlushNetwork();
    EXPECT_EQ(m_pFake->Sent(), "fir");
    // The second and third each tried the waiting data again, in vain.
    EXPECT_EQ(m_pFake->Log().size(), 3u);

    // Refused while data waits: the chain stays the caller's.
    DWORD dwLeft = 0;
    DWORD dwHaveSent = 99;
    EXPECT_EQ(SendFromUser("fourth", &dwLeft, &dwHaveSent), CM_ERROR_PARTIAL_DATA);
    EXPECT_EQ(dwLeft, 6u);
    EXPECT_EQ(dwHaveSent, 0u);

    m_pFake->m_nBudget = -1;
    FakeCanSend();
    EXPECT_EQ(m_pFake->Sent(), "first-second-third");
    // Each queued chain went with its own parameter.
    const std::vector<std::string> expected = {"send priority=0", "send priority=0", "send priority=0",
                                               "send priority=0", "send priority=4", "send priority=1"};
    EXPECT_EQ(m_pFake->Log(), expected);
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_nSends == 1; }));
    EXPECT_EQ(SendFromUser("fourth"), CM_OK);
    FlushNetwork();
    EXPECT_EQ(m_pFake->Sent(), "first-second-thirdfourth");
}

// A chain the transport refuses as such, sent or queued, is dropped: it
// would be refused again at every try and keep back what follows.
TEST_F(CmTransportThreadProxyTest, AChainRefusedAsSuchIsDroppedAndTheRestGoes)
{
    MakeProxy();
    m_pFake->m_dwMaxLength = 8;
    EXPECT_EQ(SendFromUser("far too long"), CM_OK);
    FlushNetwork();
    EXPECT_EQ(SendFromUser("next"), CM_OK);
    FlushNetwork();
    EXPECT_EQ(m_pFake->Sent(), "next");
    EXPECT_TRUE(m_Trace.Contains("CCmTransportThreadProxy::Send_i, the transport refuses the data, dropped. rv=10008"));

    // Behind data that waits for the socket.
    m_pFake->m_nBudget = 3;
    {
        CThreadGate gate(NetworkThread());
        EXPECT_EQ(SendFromUser("first-"), CM_OK);
        EXPECT_EQ(SendFromUser("too long again"), CM_OK);
        EXPECT_EQ(SendFromUser("last"), CM_OK);
    }
    FlushNetwork();
    m_pFake->m_nBudget = -1;
    FakeCanSend();
    EXPECT_EQ(m_pFake->Sent(), "nextfirst-last");
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_nSends == 1; }));
    EXPECT_EQ(SendFromUser("more"), CM_OK);
    FlushNetwork();
    EXPECT_EQ(m_pFake->Sent(), "nextfirst-lastmore");
}

TEST_F(CmTransportThreadProxyTest, NetworkThreadSendsInlineAndHearsOfABrokenTransport)
{
    MakeProxy();
    OnNetwork([&] {
        std::unique_ptr<CCmMessageBlock> pData(Block("inline"));
        EXPECT_EQ(m_pProxy->SendData(*pData), CM_OK);
        EXPECT_EQ(m_pFake->Sent(), "inline");

        m_pFake->m_rvFail = CM_ERROR_NETWORK_SOCKET_ERROR;
        std::unique_ptr<CCmMessageBlock> pBroken(Block("broken"));
        CCmTransportParameter para(CCmConnectionManager::CPRIORITY_NORMAL);
        EXPECT_EQ(m_pProxy->SendData(*pBroken, &para), CM_ERROR_NETWORK_SOCKET_ERROR);
        EXPECT_EQ(pBroken->GetChainedLength(), 6u);
        EXPECT_EQ(para.m_dwHaveSent, 0u);

        // A partial send is taken whole: the rest waits in the queue.
        m_pFake->m_rvFail = CM_OK;
        m_pFake->m_nBudget = 2;
        std::unique_ptr<CCmMessageBlock> pPartial(Block("partial"));
        EXPECT_EQ(m_pProxy->SendData(*pPartial, &para), CM_OK);
        EXPECT_EQ(pPartial->GetChainedLength(), 0u);
        EXPECT_EQ(para.m_dwHaveSent, 7u);
        std::unique_ptr<CCmMessageBlock> pMore(Block("more"));
        EXPECT_EQ(m_pProxy->SendData(*pMore), CM_ERROR_PARTIAL_DATA);

        // A hard failure while draining keeps the data and the full state.
        m_pFake->m_rvFail = CM_ERROR_NETWORK_SOCKET_ERROR;
        m_pFake->m_pSink->OnSend(m_pFake, nullptr);
        EXPECT_EQ(m_pProxy->SendData(*pMore), CM_ERROR_PARTIAL_DATA);
    });
    EXPECT_EQ(m_pFake->Sent(), "inlinepa");
    EXPECT_TRUE(m_Trace.Contains("CCmTransportThreadProxy::Send_i, SendData() failed. rvSend=20001"));
    // Destroying the proxy frees the waiting chain (the leak check sees it).
}

TEST_F(CmTransportThreadProxyTest, AUdpProxyNeverQueues)
{
    m_pFake->m_dwType = CCmConnectionManager::CTYPE_UDP;
    MakeProxy(CCmConnectionManager::CTYPE_UDP);
    m_pFake->m_nBudget = 0;
    OnNetwork([&] {
        std::unique_ptr<CCmMessageBlock> pData(Block("datagram"));
        EXPECT_EQ(m_pProxy->SendData(*pData), CM_ERROR_PARTIAL_DATA);
        // Not full: the next datagram is offered again.
        EXPECT_EQ(m_pProxy->SendData(*pData), CM_ERROR_PARTIAL_DATA);
    });
    EXPECT_EQ(SendFromUser("posted"), CM_OK);
    FakeCanSend();
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_nSends == 1; }));
    EXPECT_EQ(m_pFake->Log().size(), 3u);
    EXPECT_FALSE(m_Trace.Contains("Assert failed"));
}

TEST_F(CmTransportThreadProxyTest, AnEmptyChainIsPassedOnFromEitherThread)
{
    MakeProxy();
    CCmMessageBlock mbEmpty(0u);
    OnThread(UserThread(), [&] { EXPECT_EQ(m_pProxy->SendData(mbEmpty), CM_OK); });
    FlushNetwork();
    OnNetwork([&] { EXPECT_EQ(m_pProxy->SendData(mbEmpty), CM_OK); });
    const std::vector<std::string> expected = {"send priority=none", "send priority=none"};
    EXPECT_EQ(m_pFake->Log(), expected);
}

TEST_F(CmTransportThreadProxyTest, OptionsTravelInOrderWithTheSends)
{
    MakeProxy(CCmConnectionManager::CTYPE_TCP | CCmConnectionManager::CTYPE_INVOKE_MULTITHREAD);
    m_pFake->m_rvOption = CM_ERROR_INVALID_ARG;
    OnThread(UserThread(), [&] {
        std::unique_ptr<CCmMessageBlock> pData(Block("a"));
        EXPECT_EQ(m_pProxy->SendData(*pData), CM_OK);
        DWORD dwCrc = 1;
        EXPECT_EQ(m_pProxy->SetOption(CM_OPT_TRANSPORT_ENABLE_CRC, &dwCrc), CM_OK);
        CCmString strKey("key\0with zero", 13);
        EXPECT_EQ(m_pProxy->SetOption(CM_OPT_TRANSPORT_CRC_KEY, &strKey), CM_OK);
        EXPECT_EQ(m_pProxy->SetOption(CM_OPT_TRANSPORT_CRC_IV, nullptr), CM_OK);
        // Refused on the network thread, but posted here.
        DWORD dwBuffer = 4096;
        EXPECT_EQ(m_pProxy->SetOption(CM_OPT_TRANSPORT_SND_BUF_LEN, &dwBuffer), CM_OK);
        dwBuffer = 1;
        std::unique_ptr<CCmMessageBlock> pMore(Block("b"));
        EXPECT_EQ(m_pProxy->SendData(*pMore), CM_OK);

        DWORD dwType = 0;
        EXPECT_EQ(m_pProxy->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType), CM_OK);
        EXPECT_EQ(dwType, 0x20001u);
        ICmTransport* pActual = nullptr;
        EXPECT_EQ(m_pProxy->GetOption(CM_OPT_TRANSPORT_ACTUAL, &pActual), CM_OK);
        EXPECT_EQ(pActual, m_pFake);
        // Neither answer is written through a missing place for it.
        EXPECT_EQ(m_pProxy->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, nullptr), CM_ERROR_INVALID_ARG);
        EXPECT_EQ(m_pProxy->GetOption(CM_OPT_TRANSPORT_ACTUAL, nullptr), CM_ERROR_INVALID_ARG);
        // Any other code asks the actual transport on the calling thread.
        EXPECT_EQ(m_pProxy->GetOption(CM_OPT_TRANSPORT_SOCK_ALIVE, &dwType), CM_ERROR_INVALID_ARG);
    });
    FlushNetwork();
    OnNetwork([&] {
        DWORD dwTos = 8;
        EXPECT_EQ(m_pProxy->SetOption(CM_OPT_TRANSPORT_TOS, &dwTos), CM_ERROR_INVALID_ARG);
    });
    const std::vector<std::string> expected = {"send priority=none",
                                               "set 143=1",
                                               std::string("set 144='key\0with zero'", 23),
                                               "set 145=null",
                                               "set 110=4096",
                                               "send priority=none",
                                               "set 113=8"};
    EXPECT_EQ(m_pFake->Log(), expected);
}

TEST_F(CmTransportThreadProxyTest, TheInvokeBitOfTheTypeWordJoinsTheTransportsType)
{
    struct Case
    {
        DWORD proxyType;
        DWORD answer;
    } const kCases[] = {
        {CCmConnectionManager::CTYPE_TCP, 1},
        {CCmConnectionManager::CTYPE_TCP | CCmConnectionManager::CTYPE_INVOKE_NETWORK_THREAD, 0x10001},
        {CCmConnectionManager::CTYPE_TCP | CCmConnectionManager::CTYPE_INVOKE_MULTITHREAD, 0x20001},
        {0x30001, 0x20001},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.proxyType);
        OnNetwork([&] {
            CCmComAutoPtr<CCmTransportThreadProxy> pProxy(
                new CCmTransportThreadProxy(m_pFake, NetworkThread(), UserThread(), c.proxyType));
            DWORD dwType = 0;
            EXPECT_EQ(pProxy->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType), CM_OK);
            EXPECT_EQ(dwType, c.answer);
        });
        Settle();
    }
}

// A network thread that never ran (as one that is stopping) has no event
// queue: an address asked from the user thread is refused, not a crash.
TEST_F(CmTransportThreadProxyTest, AnAddressAskedOfANetworkThreadWithoutAQueueIsRefused)
{
    class CThreadWithoutQueue : public ACmThread
    {
        void OnThreadRun() override {}
    } network;
    ASSERT_EQ(network.GetEventQueue(), nullptr);
    CCmTransportThreadProxy* pProxy = new CCmTransportThreadProxy(m_pFake, &network, UserThread(),
                                                                  CCmConnectionManager::CTYPE_TCP);
    pProxy->AddReference();
    OnThread(UserThread(), [&] {
        for (const DWORD dwCommand : {CM_OPT_TRANSPORT_LOCAL_ADDR, CM_OPT_TRANSPORT_PEER_ADDR}) {
            SCOPED_TRACE(dwCommand);
            CCmInetAddr addr("127.0.0.1", 7);
            EXPECT_EQ(pProxy->GetOption(dwCommand, &addr), CM_ERROR_NOT_INITIALIZED);
            EXPECT_EQ(addr.GetPort(), 7);
        }
        pProxy->Disconnect(CM_OK);
        pProxy->ReleaseReference();
    });
    Settle();
    EXPECT_TRUE(m_Trace.Contains("CCmTransportThreadProxy::~CCmTransportThreadProxy()"));
}

TEST_F(CmTransportThreadProxyTest, DisconnectStopsEveryNoticeAlreadyOnItsWay)
{
    MakeProxy();
    m_Trace.Clear();
    OnThread(UserThread(), [&] {
        // Queued behind this very event on the user thread.
        OnNetwork([&] {
            std::unique_ptr<CCmMessageBlock> pData(Block("late"));
            m_pFake->m_pSink->OnReceive(*pData, m_pFake, nullptr);
            m_pFake->m_pSink->OnSend(m_pFake, nullptr);
        });
        EXPECT_EQ(m_pProxy->Disconnect(7), CM_OK);
        EXPECT_EQ(m_pProxy->GetSink(), nullptr);
        EXPECT_EQ(m_pProxy->Disconnect(8), CM_OK);
    });
    Settle();
    EXPECT_EQ(m_Sink.m_nReceives, 0);
    EXPECT_EQ(m_Sink.m_nSends, 0);
    const std::vector<std::string> expected = {"disconnect 7"};
    EXPECT_EQ(m_pFake->Log(), expected);
    EXPECT_TRUE(m_Trace.Contains("CCmTransportThreadProxy::Disconnect, aReason=8"));
}

TEST_F(CmTransportThreadProxyTest, ANetworkSideDisconnectReachesTheUserOnce)
{
    MakeProxy();
    pthread_t tOn{};
    m_Sink.m_OnDisconnect = [&](ICmTransport*) { tOn = pthread_self(); };
    OnNetwork([&] {
        ICmTransportSink* pSink = m_pFake->m_pSink;
        pSink->OnDisconnect(CM_ERROR_NETWORK_SOCKET_ERROR, m_pFake);
        std::unique_ptr<CCmMessageBlock> pData(Block("after"));
        pSink->OnReceive(*pData, m_pFake, nullptr);
        pSink->OnDisconnect(CM_ERROR_NETWORK_SOCKET_ERROR, m_pFake);
    });
    Settle();
    EXPECT_EQ(m_Sink.m_nDisconnects, 1);
    EXPECT_EQ(m_Sink.m_nReason, CM_ERROR_NETWORK_SOCKET_ERROR);
    EXPECT_EQ(m_Sink.m_nReceives, 0);
    EXPECT_TRUE(pthread_equal(tOn, UserThread()->GetThreadId()));
    EXPECT_TRUE(m_Trace.Contains("CEventOnDisconnect::OnEventFire, stopped."));
    EXPECT_EQ(m_pFake->Log().front(), "disconnect 20001");
}

TEST_F(CmTransportThreadProxyTest, ReceivedDataReachTheUserThread)
{
    MakeProxy();
    std::atomic<pthread_t> tOn{};
    m_Sink.m_OnReceive = [&](CCmMessageBlock&, ICmTransport* aTrpt) {
        tOn = pthread_self();
        EXPECT_EQ(aTrpt, static_cast<ICmTransport*>(m_pProxy));
    };
    OnNetwork([&] {
        std::unique_ptr<CCmMessageBlock> pData(Block("payload"));
        CCmTransportParameter para(CCmConnectionManager::CPRIORITY_LOW);
        m_pFake->m_pSink->OnReceive(*pData, m_pFake, &para);
        // Not consumed: the block stays the actual transport's.
        EXPECT_EQ(Text(*pData), "payload");
    });
    ASSERT_TRUE(WaitFor([&] { return tOn.load() != pthread_t{}; }));
    EXPECT_EQ(m_Sink.Received(), "payload");
    EXPECT_TRUE(pthread_equal(tOn, UserThread()->GetThreadId()));
}

TEST_F(CmTransportThreadProxyTest, TheLastReleaseOnTheUserThreadDeletesOnTheNetworkThread)
{
    MakeProxy();
    m_pFake->m_nBudget = 0;
    EXPECT_EQ(SendFromUser("queued"), CM_OK);
    FlushNetwork();
    m_Trace.Clear();
    CCmTransportThreadProxy* pProxy = m_pProxy;
    m_pProxy = nullptr;
    OnThread(UserThread(), [&] { EXPECT_EQ(pProxy->Disconnect(CM_OK), CM_OK); });
    FlushNetwork();
    {
        // The deletion event waits behind the gate; a reference taken
        // meanwhile keeps the proxy.
        CThreadGate gate(NetworkThread());
        OnThread(UserThread(), [&] { EXPECT_EQ(pProxy->ReleaseReference(), 0u); });
        // The user thread's deletion timer has run and posted the event.
        OnThread(UserThread(), [] {});
        pProxy->AddReference();
    }
    FlushNetwork();
    EXPECT_FALSE(m_Trace.Contains("CCmTransportThreadProxy::~CCmTransportThreadProxy()"));
    // Released on the network thread: deleted there from its next event.
    OnNetwork([&] {
        pProxy->ReleaseReference();
        EXPECT_FALSE(m_Trace.Contains("CCmTransportThreadProxy::~CCmTransportThreadProxy()"));
    });
    FlushNetwork();
    EXPECT_TRUE(m_Trace.Contains("CCmTransportThreadProxy::~CCmTransportThreadProxy()"));
    const std::vector<std::string> log = m_pFake->Log();
    EXPECT_EQ(log.back(), "disconnect 0");
    EXPECT_FALSE(m_Trace.Contains("Assert failed"));
}

// A third thread, with no queues of its own, may drop the last reference:
// the proxy is still deleted on the network thread, where its destructor
// closes the actual transport.
TEST_F(CmTransportThreadProxyTest, TheLastReleaseOnAThirdThreadDeletesOnTheNetworkThread)
{
    MakeProxy();
    CCmTransportThreadProxy* pProxy = m_pProxy;
    m_pProxy = nullptr;
    OnThread(UserThread(), [&] { EXPECT_EQ(pProxy->Disconnect(CM_OK), CM_OK); });
    FlushNetwork();
    m_Trace.Clear();
    std::thread([pProxy] { pProxy->ReleaseReference(); }).join();
    ASSERT_TRUE(WaitFor([&] { return m_Trace.Contains("CCmTransportThreadProxy::~CCmTransportThreadProxy()"); }));
    FlushNetwork();
    const std::vector<std::string> expected = {"disconnect 0", "disconnect 0"};
    EXPECT_EQ(m_pFake->Log(), expected);
    EXPECT_FALSE(m_Trace.Contains("Assert failed"));
}

TEST_F(CmTransportThreadProxyTest, TheUserMayReleaseTheProxyInsideItsNotice)
{
    MakeProxy();
    m_Sink.m_OnReceive = [&](CCmMessageBlock&, ICmTransport* aTrpt) {
        aTrpt->Disconnect(CM_OK);
        aTrpt->ReleaseReference();
        m_pProxy = nullptr;
    };
    m_Trace.Clear();
    OnNetwork([&] {
        std::unique_ptr<CCmMessageBlock> pData(Block("bye"));
        m_pFake->m_pSink->OnReceive(*pData, m_pFake, nullptr);
    });
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_nReceives == 1; }));
    Settle();
    EXPECT_TRUE(m_Trace.Contains("CCmTransportThreadProxy::~CCmTransportThreadProxy()"));
    EXPECT_FALSE(m_Trace.Contains("Assert failed"));
}

TEST_F(CmTransportThreadProxyTest, ReleasingAProxyStillStartedIsAssertedAndStillDeletes)
{
    MakeProxy();
    m_Trace.Clear();
    CCmTransportThreadProxy* pProxy = m_pProxy;
    m_pProxy = nullptr;
    OnThread(UserThread(), [&] { pProxy->ReleaseReference(); });
    Settle();
    EXPECT_TRUE(m_Trace.Contains("Assert failed: CCmStopFlag::m_bStoppedFlag"));
    EXPECT_TRUE(m_Trace.Contains("CCmTransportThreadProxy::~CCmTransportThreadProxy()"));
}

// A thread whose queue holds what is posted, for the test to fire and to
// destroy in the order it chooses.
class CThreadHoldingEvents : public ACmThread
{
public:
    ICmEventQueue* GetEventQueue() override { return &m_Queue; }
    ICmEvent* Held() const { return m_Queue.m_pEvent; }

private:
    void OnThreadRun() override {}

    class CHoldingQueue : public ICmEventQueue
    {
    public:
        CmResult PostEvent(ICmEvent* aEvent, EPriority) override
        {
            m_pEvent = aEvent;
            return CM_OK;
        }
        CmResult SendEvent(ICmEvent*) override { return CM_ERROR_NOT_IMPLEMENTED; }
        DWORD GetPendingEventsCount() override { return m_pEvent ? 1 : 0; }
        ICmEvent* m_pEvent = nullptr;
    } m_Queue;
};

// A referenced object that counts its deletions.
struct CCountedObject
{
    ~CCountedObject() { ++s_nDeleted; }
    DWORD GetReference() const { return m_dwRef; }
    DWORD m_dwRef = 0;
    static int s_nDeleted;
};
int CCountedObject::s_nDeleted = 0;

// The deletion event deletes an object nobody references, once: when it
// fires, or when it is destroyed unfired; an event that fired while a
// reference was held leaves the object to the deletion that reference's
// release starts.
TEST(CmEventDeleteRefTest, DeletesAnUnreferencedObjectOnce)
{
    struct Case
    {
        const char* name;
        bool bFire;
        DWORD dwRefAtFire;
    } const kCases[] = {
        {"destroyed unfired", false, 0},
        {"fired unreferenced", true, 0},
        {"fired while a reference was held, then that reference dropped", true, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCountedObject::s_nDeleted = 0;
        CThreadHoldingEvents thread;
        CCountedObject* pObject = new CCountedObject();
        pObject->m_dwRef = c.dwRefAtFire;
        auto* pEvent = new CCmEventDeleteRefT<CCountedObject>(pObject);
        ASSERT_EQ(pEvent->Launch(&thread), CM_OK);
        ASSERT_EQ(thread.Held(), pEvent);
        if (c.bFire) {
            EXPECT_EQ(pEvent->OnEventFire(), CM_OK);
        }
        // The reference's release starts a deletion of its own, which has
        // not run yet when the fired event goes.
        if (c.dwRefAtFire != 0)
            pObject->m_dwRef = 0;
        pEvent->OnDestorySelf();
        if (c.dwRefAtFire != 0) {
            EXPECT_EQ(CCountedObject::s_nDeleted, 0);
            if (CCountedObject::s_nDeleted == 0)
                delete pObject;
        }
        EXPECT_EQ(CCountedObject::s_nDeleted, 1);
    }
}

}  // namespace

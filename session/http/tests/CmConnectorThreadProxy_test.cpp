// Connections asked for on a task thread, end to end through the real TCP
// transport: the connector thread proxy and the transport thread proxy the
// connection manager hands out there, with a Python echo server and a plain
// socket of the test's own that reads only when told; and the global
// functions of the proxy settings.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/http/CmDns6Manager.h"
#include "session/http/CmDnsManager.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/transport/CmConnectionManager.h"
#include "session/transport/CmConnectorThreadProxy.h"
#include "session/transport/CmTransportTcp.h"
#include "session/transport/CmTransportThreadProxy.h"
#include "session/transport/tests/CmTestListen.h"
#include "session/transport/tests/CmTransportTestUtil.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmString.h"

namespace {

::testing::Environment* const s_pConnectorProxyEnvironment = ::testing::AddGlobalTestEnvironment(new CmTransportTestEnvironment);

// A listening socket on 127.0.0.1 whose one connection is read only when
// the test says so, into a string.
class CStallingReader
{
public:
    CStallingReader() { m_fdListen = CmTestListenLoopback(m_wPort, 4096); }

    ~CStallingReader()
    {
        if (m_Reader.joinable())
            m_Reader.join();
        close(m_fdListen);
    }

    WORD Port() const { return m_wPort; }

    // Accepts and reads aTotal bytes on a thread of its own.
    void ReadNow(size_t aTotal)
    {
        m_Reader = std::thread([this, aTotal] {
            const int fd = accept(m_fdListen, nullptr, nullptr);
            // A test that goes wrong leaves data missing: give up after 20 s.
            timeval tv = {20, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
            char buf[65536];
            while (m_strRead.size() < aTotal) {
                const ssize_t n = read(fd, buf, sizeof(buf));
                if (n <= 0)
                    break;
                m_strRead.append(buf, static_cast<size_t>(n));
            }
            close(fd);
        });
    }

    // After the reader thread ended.
    const std::string& Read()
    {
        m_Reader.join();
        return m_strRead;
    }

private:
    int m_fdListen = -1;
    WORD m_wPort = 0;
    std::thread m_Reader;
    std::string m_strRead;
};

class CmConnectorThreadProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(NetworkThread(), nullptr);
        ASSERT_NE(UserThread(), nullptr);
        ASSERT_TRUE(m_Trace.IsLoaded());
        ASSERT_NE(CCmDnsManager::Instance(), nullptr);
        ASSERT_NE(CCmDns6Manager::Instance(), nullptr);
        m_Connect.m_pSink = &m_Sink;
    }

    void TearDown() override { ReleaseUserConnection(m_Connect, m_pConnector); }

    // On the user thread: a connector of aType from the connection manager,
    // kept in m_pConnector.
    void MakeConnector(DWORD aType)
    {
        ICmConnector* pConnector = nullptr;
        ASSERT_EQ(CCmConnectionManager::Instance()->CreateConnectionClient(aType, pConnector), CM_OK);
        m_pConnector = pConnector;
        pConnector->ReleaseReference();
    }

    // A new connector of aType started on aPeer, from the user thread.
    void Connect(DWORD aType, const CCmInetAddr& aPeer)
    {
        OnThread(UserThread(), [&] {
            MakeConnector(aType);
            m_pConnector->AsycConnect(&m_Connect, aPeer);
        });
    }

    CCmTransportThreadProxy* TransportProxy()
    {
        return dynamic_cast<CCmTransportThreadProxy*>(m_Connect.m_pTransport.Get());
    }

    // How many trace records hold aText.
    int CountOf(const char* aText)
    {
        int n = 0;
        for (const TrvTraceRecord& r : m_Trace.Records())
            n += std::string(r.text).find(aText) != std::string::npos;
        return n;
    }

    TrvTraceDoubleClient m_Trace;
    CRecordingSink m_Sink;
    CRecordingConnectSink m_Connect;
    CCmComAutoPtr<ICmConnector> m_pConnector;
};

TEST_F(CmConnectorThreadProxyTest, ATaskThreadGetsProxiesAndItsResultsOnItsOwnThread)
{
    CmTestPeer echo;
    const WORD wPort = StartEchoServer(echo);
    ASSERT_NE(wPort, 0);

    struct Case
    {
        const char* name;
        DWORD type;
        DWORD transportType;
        bool asserted;
    } const kCases[] = {
        {"plain TCP", CCmConnectionManager::CTYPE_TCP, 1, false},
        {"a thread proxy asked for", CCmConnectionManager::CTYPE_TCP | CCmConnectionManager::CTYPE_INVOKE_MULTITHREAD,
         0x20001, false},
        {"a wrong claim to run on the network thread",
         CCmConnectionManager::CTYPE_TCP | CCmConnectionManager::CTYPE_INVOKE_NETWORK_THREAD, 0x10001, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TearDown();
        m_Connect.m_nIndications = 0;
        m_Sink.m_nReceives = 0;
        m_Trace.Clear();
        std::atomic<pthread_t> tReceived{};
        m_Sink.m_OnReceive = [&](CCmMessageBlock&, ICmTransport*) { tReceived = pthread_self(); };

        Connect(c.type, CCmInetAddr("localhost", wPort));
        ASSERT_TRUE(WaitFor([&] { return m_Connect.m_nIndications == 1; }));
        ASSERT_EQ(m_Connect.m_nReason, CM_OK);
        EXPECT_EQ(m_Trace.Contains("Assert failed: CM_BIT_DISABLED(aType, CTYPE_INVOKE_NETWORK_THREAD)"),
                  c.asserted);
        EXPECT_NE(dynamic_cast<CCmConnectorThreadProxy*>(m_pConnector.Get()), nullptr);
        EXPECT_EQ(m_Connect.m_pRequestId, static_cast<ICmAcceptorConnectorId*>(m_pConnector.Get()));
        EXPECT_TRUE(pthread_equal(m_Connect.m_Thread, UserThread()->GetThreadId()));
        ASSERT_NE(TransportProxy(), nullptr);
        EXPECT_EQ(m_Connect.m_nOpen, CM_OK);

        OnThread(UserThread(), [&] {
            ICmTransport* pActual = nullptr;
            EXPECT_EQ(TransportProxy()->GetOption(CM_OPT_TRANSPORT_ACTUAL, &pActual), CM_OK);
            EXPECT_NE(dynamic_cast<CCmTransportTcp*>(pActual), nullptr);
            DWORD dwType = 0;
            EXPECT_EQ(TransportProxy()->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType), CM_OK);
            EXPECT_EQ(dwType, c.transportType);
            CCmMessageBlock mb(5);
            mb.Write("hello", 5);
            EXPECT_EQ(TransportProxy()->SendData(mb), CM_OK);
        });
        ASSERT_TRUE(WaitFor([&] { return tReceived.load() != pthread_t{} && m_Sink.Received().size() >= 5; }));
        EXPECT_TRUE(pthread_equal(tReceived, UserThread()->GetThreadId()));
        EXPECT_EQ(m_Sink.Received().substr(m_Sink.Received().size() - 5), "hello");
    }
}

TEST_F(CmConnectorThreadProxyTest, ThreeChainsSentWhileThePeerStallsArriveInOrder)
{
    CStallingReader reader;
    Connect(CCmConnectionManager::CTYPE_TCP, CCmInetAddr("127.0.0.1", reader.Port()));
    ASSERT_TRUE(WaitFor([&] { return m_Connect.m_nIndications == 1; }));
    ASSERT_EQ(m_Connect.m_nReason, CM_OK);

    // More than the socket buffers between the two ends hold.
    constexpr size_t kEach = 4u << 20;
    auto first = MakeChain(64, kEach / 64, 0);
    auto second = MakeChain(64, kEach / 64, kEach);
    auto third = MakeChain(64, kEach / 64, 2 * kEach);
    auto fourth = MakeChain(1, 100, 3 * kEach);
    {
        // All three are on their way before the network thread sees the first.
        CThreadGate gate(NetworkThread());
        OnThread(UserThread(), [&] {
            DWORD dwSmall = 4096;
            EXPECT_EQ(TransportProxy()->SetOption(CM_OPT_TRANSPORT_SND_BUF_LEN, &dwSmall), CM_OK);
            for (auto* pChain : {&first, &second, &third}) {
                CCmTransportParameter para(CCmConnectionManager::CPRIORITY_NORMAL);
                EXPECT_EQ(TransportProxy()->SendData(*pChain->front(), &para), CM_OK);
                EXPECT_EQ(para.m_dwHaveSent, kEach);
            }
        });
    }
    FlushNetwork();
    OnThread(UserThread(), [&] {
        EXPECT_EQ(TransportProxy()->SendData(*fourth.front()), CM_ERROR_PARTIAL_DATA);
        EXPECT_EQ(fourth.front()->GetChainedLength(), 100u);
    });

    reader.ReadNow(3 * kEach);
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_nSends >= 1; }));
    const std::string& strRead = reader.Read();
    ASSERT_EQ(strRead.size(), 3 * kEach);
    EXPECT_TRUE(strRead == ChainBytes(3 * kEach));
}

TEST_F(CmConnectorThreadProxyTest, ACancelledConnectTellsNothingAndDropsALateTransport)
{
    CmTestPeer echo;
    const WORD wPort = StartEchoServer(echo);
    ASSERT_NE(wPort, 0);
    m_Trace.Clear();
    OnThread(UserThread(), [&] {
        MakeConnector(CCmConnectionManager::CTYPE_TCP);
        ICmConnector* pConnector = m_pConnector.Get();
        // Idle: nothing to cancel, nothing posted.
        pConnector->CancelConnect(CM_OK);
        pConnector->AsycConnect(&m_Connect, CCmInetAddr("127.0.0.1", wPort));
        // The result is on its way to this thread before the cancel.
        EXPECT_TRUE(WaitFor([&] {
            return m_Trace.Contains("CCmAcceptorConnectorSinkThreadProxyT::OnConnectIndication aReason=0");
        }));
        pConnector->CancelConnect(CM_OK);
        pConnector->CancelConnect(CM_OK);
    });
    for (int i = 0; i < 2; ++i) {
        OnThread(UserThread(), [] {});
        FlushNetwork();
    }
    EXPECT_EQ(m_Connect.m_nIndications, 0);
    EXPECT_TRUE(m_Trace.Contains("CEventOnConnectIndication::OnEventFire, stopped."));
    EXPECT_TRUE(m_Trace.Contains("CCmTransportThreadProxy::Disconnect, aReason=10002"));
    EXPECT_TRUE(m_Trace.Contains("CCmTransportThreadProxy::~CCmTransportThreadProxy()"));
    int nCancels = 0;
    for (const TrvTraceRecord& r : m_Trace.Records())
        nCancels += std::string(r.text).find("CCmConnectorThreadProxy::CancelConnect,ref") != std::string::npos;
    EXPECT_EQ(nCancels, 1);

    // Idle again: the proxy connects anew.
    OnThread(UserThread(), [&] { m_pConnector->AsycConnect(&m_Connect, CCmInetAddr("127.0.0.1", wPort)); });
    ASSERT_TRUE(WaitFor([&] { return m_Connect.m_nIndications == 1; }));
    EXPECT_EQ(m_Connect.m_nReason, CM_OK);
}

TEST_F(CmConnectorThreadProxyTest, AConnectorTheNetworkThreadCannotMakeLeavesTheConnectPending)
{
    // A type word of no known kind: the network thread refuses it.
    const char* const kRefused = "CEventAsycConnect::OnEventFire, can't create connector in the network thread. rv=10008";
    auto countOf = [&](const char* aText) {
        int n = 0;
        for (const TrvTraceRecord& r : m_Trace.Records())
            n += std::string(r.text).find(aText) != std::string::npos;
        return n;
    };
    m_Trace.Clear();
    Connect(0x0010, CCmInetAddr("127.0.0.1", 9));
    ASSERT_TRUE(WaitFor([&] { return countOf(kRefused) == 1; }));
    for (int i = 0; i < 2; ++i) {
        OnThread(UserThread(), [] {});
        FlushNetwork();
    }
    EXPECT_EQ(m_Connect.m_nIndications, 0);

    // Pending until the user cancels; idle then, it takes a new connect.
    OnThread(UserThread(), [&] {
        EXPECT_FALSE(static_cast<CCmConnectorThreadProxy*>(m_pConnector.Get())->IsFlagStopped());
        m_pConnector->CancelConnect(CM_OK);
        m_pConnector->AsycConnect(&m_Connect, CCmInetAddr("127.0.0.1", 9));
    });
    ASSERT_TRUE(WaitFor([&] { return countOf(kRefused) == 2; }));
    OnThread(UserThread(), [&] { m_pConnector->CancelConnect(CM_OK); });
    FlushNetwork();
    OnThread(UserThread(), [] {});
    EXPECT_EQ(m_Connect.m_nIndications, 0);
    EXPECT_EQ(countOf("CCmConnectorThreadProxy::CancelConnect,ref"), 2);
    EXPECT_FALSE(m_Trace.Contains("Assert failed: CCmStopFlag::IsFlagStopped()"));
}

// A listening socket on 127.0.0.1 that accepts each of aCount reliable TCP
// connections' requests, and keeps the connections open until it goes.
class CReliableResponder
{
public:
    explicit CReliableResponder(int aCount)
    {
        m_fdListen = CmTestListenLoopback(m_wPort, 4096);
        m_Thread = std::thread([this, aCount] {
            // A connection response: type, acknowledgement, channel tag, connection type (TCP).
            constexpr unsigned char kResp[] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01};
            for (int i = 0; i < aCount; ++i) {
                const int fd = accept(m_fdListen, nullptr, nullptr);
                if (fd < 0)
                    return;
                m_fds.push_back(fd);
                timeval tv = {20, 0};
                setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
                char buf[256];
                if (read(fd, buf, sizeof(buf)) <= 0 || write(fd, kResp, sizeof(kResp)) != sizeof(kResp))
                    return;
            }
        });
    }

    ~CReliableResponder()
    {
        shutdown(m_fdListen, SHUT_RDWR);
        m_Thread.join();
        for (int fd : m_fds)
            close(fd);
        close(m_fdListen);
    }

    WORD Port() const { return m_wPort; }

private:
    int m_fdListen = -1;
    WORD m_wPort = 0;
    std::thread m_Thread;
    std::vector<int> m_fds;
};

// A reliable client holds its connector and the connector its client while
// the handshake runs: the proxy's deletion cancels the connector it still
// holds before letting it go, so that neither stays; after told connects, a
// new connect and the deletion let each earlier connector go as well.
TEST_F(CmConnectorThreadProxyTest, AConnectorTheProxyHoldsGoesWithItsClientOnDeletionAndOnANewConnect)
{
    const DWORD kType = CCmConnectionManager::CTYPE_TCP | CCmConnectionManager::CTYPE_PDU_RELIABLE;
    const char* const kGone = "CConnConnectorT::~CConnConnectorT()";
    const char* const kClientGone = "CRlbConnTCPClient::~CRlbConnTCPClient()";
    auto settle = [&] {
        OnThread(UserThread(), [&] {
            if (m_Connect.m_pTransport.Get())
                m_Connect.m_pTransport->Disconnect(CM_OK);
            m_Connect.m_pTransport = nullptr;
        });
        for (int i = 0; i < 2; ++i) {
            FlushNetwork();
            OnThread(UserThread(), [] {});
        }
    };
    // Let go while its handshake waits on a peer that never answers.
    {
        CStallingReader silent;
        m_Trace.Clear();
        Connect(kType, CCmInetAddr("127.0.0.1", silent.Port()));
        ASSERT_TRUE(
            WaitFor([&] { return m_Trace.Contains("CRlbConnTCPClient::OnConnectIndication() connection type"); }));
        OnThread(UserThread(), [&] { m_pConnector = nullptr; });
        settle();
        EXPECT_TRUE(m_Trace.Contains("CCmConnectorThreadProxy::~CCmConnectorThreadProxy"));
        EXPECT_EQ(CountOf(kGone), 1);
        EXPECT_EQ(CountOf(kClientGone), 1);
        EXPECT_EQ(m_Connect.m_nIndications, 0);
    }

    // Told, then connected again, then let go.
    CReliableResponder peer(2);
    const CCmInetAddr addrPeer("127.0.0.1", peer.Port());
    m_Trace.Clear();
    Connect(kType, addrPeer);
    ASSERT_TRUE(WaitFor([&] { return m_Connect.m_nIndications == 1; }));
    EXPECT_EQ(m_Connect.m_nReason, CM_OK);
    EXPECT_EQ(CountOf(kGone), 0);

    // The first connection is dropped only once the proxy connects anew.
    CCmComAutoPtr<ICmTransport> pFirst;
    OnThread(UserThread(), [&] {
        pFirst = m_Connect.m_pTransport;
        m_Connect.m_pTransport = nullptr;
        m_pConnector->AsycConnect(&m_Connect, addrPeer);
    });
    ASSERT_TRUE(WaitFor([&] { return m_Connect.m_nIndications == 2; }));
    OnThread(UserThread(), [&] {
        pFirst->Disconnect(CM_OK);
        pFirst = nullptr;
    });
    EXPECT_EQ(m_Connect.m_nReason, CM_OK);
    settle();
    EXPECT_EQ(CountOf(kGone), 1);

    OnThread(UserThread(), [&] { m_pConnector = nullptr; });
    settle();
    EXPECT_TRUE(m_Trace.Contains("CCmConnectorThreadProxy::~CCmConnectorThreadProxy"));
    EXPECT_EQ(CountOf(kGone), 2);
    EXPECT_EQ(CountOf(kClientGone), 2);
    EXPECT_FALSE(m_Trace.Contains("Assert failed"));
}

// A network thread without an event queue (one that never ran, or is
// stopping) takes no connect: the proxy stays idle and tells nothing.
TEST_F(CmConnectorThreadProxyTest, AConnectThatCannotBePostedTellsNothing)
{
    class CThreadWithoutQueue : public ACmThread
    {
        void OnThreadRun() override {}
    } network;
    ASSERT_EQ(network.GetEventQueue(), nullptr);
    m_Trace.Clear();
    OnThread(UserThread(), [&] {
        CCmComAutoPtr<CCmConnectorThreadProxy> pProxy(
            new CCmConnectorThreadProxy(CCmConnectionManager::CTYPE_TCP, &network, UserThread()));
        pProxy->AsycConnect(&m_Connect, CCmInetAddr("127.0.0.1", 9));
        EXPECT_TRUE(pProxy->IsFlagStopped());
        // Idle: a cancel has nothing to do.
        pProxy->CancelConnect(CM_OK);
    });
    OnThread(UserThread(), [] {});
    EXPECT_EQ(m_Connect.m_nIndications, 0);
    EXPECT_TRUE(m_Trace.Contains("Assert failed: CM_SUCCEEDED(rv)"));
    EXPECT_FALSE(m_Trace.Contains("CCmConnectorThreadProxy::CancelConnect,ref"));
    EXPECT_TRUE(m_Trace.Contains("CCmConnectorThreadProxy::~CCmConnectorThreadProxy"));
}

TEST_F(CmConnectorThreadProxyTest, TheLastReleaseDeletesTheProxyOnTheNetworkThread)
{
    m_Trace.Clear();
    {
        CThreadGate gate(NetworkThread());
        OnThread(UserThread(), [&] {
            MakeConnector(CCmConnectionManager::CTYPE_TCP);
            m_pConnector = nullptr;
        });
        EXPECT_FALSE(m_Trace.Contains("CCmConnectorThreadProxy::~CCmConnectorThreadProxy"));
    }
    FlushNetwork();
    EXPECT_TRUE(m_Trace.Contains("CCmConnectorThreadProxy::~CCmConnectorThreadProxy"));
    EXPECT_FALSE(m_Trace.Contains("CCmConnectorThreadProxy::OnReferenceDestory"));

    // Released on the network thread itself: deleted at once.
    m_Trace.Clear();
    OnNetwork([&] {
        CCmConnectorThreadProxy* pProxy = new CCmConnectorThreadProxy(CCmConnectionManager::CTYPE_TCP,
                                                                      NetworkThread(), UserThread());
        pProxy->AddReference();
        pProxy->ReleaseReference();
        EXPECT_TRUE(m_Trace.Contains("CCmConnectorThreadProxy::OnReferenceDestory"));
        EXPECT_TRUE(m_Trace.Contains("CCmConnectorThreadProxy::~CCmConnectorThreadProxy"));
    });
}

// A third thread, with no queues of its own, may drop the last reference:
// the deletion still waits for the network thread.
TEST_F(CmConnectorThreadProxyTest, TheLastReleaseOnAThirdThreadDeletesOnTheNetworkThread)
{
    ICmConnector* pConnector = nullptr;
    OnThread(UserThread(), [&] {
        MakeConnector(CCmConnectionManager::CTYPE_TCP);
        pConnector = m_pConnector.Get();
        pConnector->AddReference();
        m_pConnector = nullptr;
    });
    m_Trace.Clear();
    {
        CThreadGate gate(NetworkThread());
        std::thread([pConnector] { pConnector->ReleaseReference(); }).join();
        EXPECT_FALSE(m_Trace.Contains("CCmConnectorThreadProxy::~CCmConnectorThreadProxy"));
    }
    FlushNetwork();
    EXPECT_TRUE(m_Trace.Contains("CCmConnectorThreadProxy::~CCmConnectorThreadProxy"));
    EXPECT_FALSE(m_Trace.Contains("Assert failed"));
}

// The global functions of the proxy settings, which the client session calls
// beside the connection manager's detection connectors.
TEST_F(CmConnectorThreadProxyTest, TheProxySettingsReachTheProxyManager)
{
    m_Trace.Clear();
    ICmDetectionConnector* pDetection = nullptr;
    EXPECT_EQ(CCmConnectionManager::Instance()->CreateDetectionConnectionClient(pDetection), CM_OK);
    ASSERT_NE(pDetection, nullptr);
    OnThread(UserThread(), [&] { pDetection->ReleaseReference(); });
    FlushNetwork();

    EXPECT_EQ(InitProxy(TRUE), CM_OK);
    EXPECT_EQ(InitProxy(FALSE), CM_OK);
    EXPECT_TRUE(m_Trace.Contains("Global::InitProxy() Reload = 1"));
    EXPECT_TRUE(m_Trace.Contains("CCmHttpProxyManager::InitGetterArray bReload = 1"));
    EXPECT_FALSE(IsAuthDialogPopup());
    EXPECT_TRUE(m_Trace.Contains("Global::IsAuthDialogPopup()"));
    SetGLWHostFlag(CCmString("gw.example"), TRUE);
    EXPECT_TRUE(m_Trace.Contains("Global::SetGLWHostFlag() host = gw.example, flag = 1"));
    EXPECT_TRUE(CCmHttpProxyManager::IsGLWHost(CCmString("gw.example")));
    SetGLWHostFlag(CCmString("gw.example"), FALSE);
}

}  // namespace

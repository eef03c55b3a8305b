// What the transport and connector tests share: running code on the network
// thread or a user task thread, a sink that records what a transport tells
// it, connector owners and sinks that open what they are handed, and an echo
// server in Python.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "session/transport/CmConnectionInterface.h"
#include "session/transport/CmConnectionManager.h"
#include "session/transport/tests/CmTestPeer.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmReactorInterface.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/tests/CmTestEvent.h"

// The toolkit is cleaned up once, after the last test: its final clean-up
// also closes the trace, which later tests of the same run read.
class CmTransportTestEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { CCmThreadManager::CleanupOnlyOne(); }
};

inline ACmThread* NetworkThread()
{
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    return pManager ? pManager->GetThread(CCmThreadManager::TT_NETWORK) : nullptr;
}

inline ICmReactor* NetworkReactor()
{
    return NetworkThread()->GetReactor();
}

// Runs aFn on aThread (a toolkit thread with an event queue) and waits for it.
inline void OnThread(ACmThread* aThread, const std::function<void()>& aFn)
{
    aThread->GetEventQueue()->SendEvent(new CFnEvent([&aFn] {
        aFn();
        return CM_OK;
    }));
}

// Runs aFn on the network thread and waits for it.
inline void OnNetwork(const std::function<void()>& aFn)
{
    OnThread(NetworkThread(), aFn);
}

// Two turns of the network thread's loop: whatever a release there left for
// its deletion timer is deleted afterwards.
inline void FlushNetwork()
{
    OnNetwork([] {});
    OnNetwork([] {});
}

// Records what a transport tells its sink; hooks run inside the callbacks,
// on the network thread.
class CRecordingSink : public ICmTransportSink
{
public:
    void OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter* /*aPara*/) override
    {
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            m_strReceived += aData.FlattenChained();
        }
        ++m_nReceives;
        if (m_OnReceive)
            m_OnReceive(aData, aTrptId);
    }

    void OnSend(ICmTransport* aTrptId, CCmTransportParameter* /*aPara*/) override
    {
        ++m_nSends;
        if (m_OnSend)
            m_OnSend(aTrptId);
    }

    void OnDisconnect(CmResult aReason, ICmTransport* aTrptId) override
    {
        m_nReason = aReason;
        m_pSinkInside = aTrptId->GetSink();
        ++m_nDisconnects;
        if (m_OnDisconnect)
            m_OnDisconnect(aTrptId);
    }

    std::string Received()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_strReceived;
    }

    size_t ReceivedLength()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_strReceived.size();
    }

    std::function<void(CCmMessageBlock&, ICmTransport*)> m_OnReceive;
    std::function<void(ICmTransport*)> m_OnSend;
    std::function<void(ICmTransport*)> m_OnDisconnect;
    std::atomic<int> m_nReceives{0};
    std::atomic<int> m_nSends{0};
    std::atomic<int> m_nDisconnects{0};
    std::atomic<CmResult> m_nReason{-1};
    std::atomic<ICmTransportSink*> m_pSinkInside{nullptr};

private:
    std::mutex m_Mutex;
    std::string m_strReceived;
};

// The owner of the connectors under test: keeps and opens the transport it
// is handed (with m_pSink), or only counts the outcome.
class CTestUpper
{
public:
    void OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ACmConnectorInternal* aId, int aDnsFail = 0)
    {
        m_bToldInsideConnect = m_bInsideConnect;
        m_pId = aId;
        m_nDnsFail = aDnsFail;
        m_bHadTransport = aTrpt != nullptr;
        if (aTrpt && m_pSink) {
            m_pTransport = aTrpt;
            m_nOpen = aTrpt->OpenWithSink(m_pSink);
        }
        m_nReason = aReason;
        ++m_nIndications;
    }

    // Set around Connect, so an indication from inside it shows.
    bool m_bInsideConnect = false;
    bool m_bToldInsideConnect = false;
    ACmConnectorInternal* m_pId = nullptr;
    int m_nDnsFail = -1;
    bool m_bHadTransport = false;
    CmResult m_nOpen = -1;
    ICmTransportSink* m_pSink = nullptr;
    // Released on the network thread only.
    CCmComAutoPtr<ICmTransport> m_pTransport;
    std::atomic<CmResult> m_nReason{-1};
    std::atomic<int> m_nIndications{0};
};

// A test that drives one connector of type Connector on the network thread
// and gets the transport it hands over, opened with m_Sink.
template <class Connector>
class CmConnectorFixtureT : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(NetworkThread(), nullptr);
        m_Upper.m_pSink = &m_Sink;
    }

    // Everything the network thread owns goes there, and is deleted there.
    void TearDown() override
    {
        OnNetwork([this] {
            m_pConnector.reset();
            m_Upper.m_pTransport = nullptr;
        });
        FlushNetwork();
    }

    ICmTransport* Transport() { return m_Upper.m_pTransport.Get(); }

    // Connects a new connector to aAddr on the network thread; Connect's result.
    int Connect(const CCmInetAddr& aAddr)
    {
        int nRet = -2;
        OnNetwork([&] {
            m_pConnector.reset(new Connector(NetworkReactor(), m_Upper));
            m_Upper.m_bInsideConnect = true;
            nRet = m_pConnector->Connect(aAddr);
            m_Upper.m_bInsideConnect = false;
        });
        return nRet;
    }

    CRecordingSink m_Sink;
    CTestUpper m_Upper;
    std::unique_ptr<Connector> m_pConnector;
};

// A chain of aCount blocks of aEach bytes; byte i of the chain is aFirst + i
// (mod 251), so a shift or a lost piece shows. The blocks are owned by the
// vector; the chain starts at the first.
inline std::vector<std::unique_ptr<CCmMessageBlock>> MakeChain(size_t aCount, size_t aEach, size_t aFirst = 0)
{
    std::vector<std::unique_ptr<CCmMessageBlock>> blocks;
    size_t n = aFirst;
    for (size_t b = 0; b < aCount; ++b) {
        blocks.emplace_back(new CCmMessageBlock(static_cast<DWORD>(aEach)));
        char* p = blocks.back()->GetTopLevelWritePtr();
        for (size_t i = 0; i < aEach; ++i)
            p[i] = static_cast<char>(n++ % 251);
        blocks.back()->AdvanceTopLevelWritePtr(static_cast<DWORD>(aEach));
        if (b > 0)
            blocks.front()->Append(blocks.back().get());
    }
    return blocks;
}

inline std::string ChainBytes(size_t aLength, size_t aFirst = 0)
{
    std::string s(aLength, '\0');
    for (size_t i = 0; i < aLength; ++i)
        s[i] = static_cast<char>((aFirst + i) % 251);
    return s;
}

// A TCP echo server on 127.0.0.1 (or the address given second, "::1" for
// IPv6); with "close" it closes every connection as soon as it has accepted
// it, with "stall" it keeps every connection open and never reads, with
// "refuse" it never listens (a connection is refused). It also holds its
// port on the other loopback address, bound and never listening: a
// connection there is refused rather than taken by another program that got
// the same port number. It prints its port first.
constexpr const char* kEchoServer = R"PY(
import errno, signal, socket, sys, threading
mode = sys.argv[1] if len(sys.argv) > 1 else 'echo'
host = sys.argv[2] if len(sys.argv) > 2 else '127.0.0.1'
family = socket.AF_INET6 if ':' in host else socket.AF_INET
other = (socket.AF_INET, '127.0.0.1') if family == socket.AF_INET6 else (socket.AF_INET6, '::1')
def hold(port):
    # The socket holding port on the other address (None without that
    # address), or False when another program has the port there.
    try:
        t = socket.socket(other[0])
    except OSError:
        return None
    try:
        t.bind((other[1], port))
        return t
    except OSError as e:
        t.close()
        return False if e.errno == errno.EADDRINUSE else None
while True:
    s = socket.socket(family)
    s.bind((host, 0))
    twin = hold(s.getsockname()[1])
    if twin is not False:
        break
    s.close()
if mode != 'refuse':
    s.listen(16)
print(s.getsockname()[1], flush=True)
if mode == 'refuse':
    while True:
        signal.pause()
held = []
def serve(c):
    with c:
        while True:
            d = c.recv(65536)
            if not d:
                break
            c.sendall(d)
while True:
    c, _ = s.accept()
    if mode == 'close':
        c.close()
        continue
    if mode == 'stall':
        held.append(c)
        continue
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)PY";

// Starts the echo server; its port, or 0.
inline WORD StartEchoServer(CmTestPeer& aPeer, const char* aMode = "echo", const char* aHost = "127.0.0.1")
{
    if (!aPeer.Start({CmTestPython(), "-c", kEchoServer, aMode, aHost}))
        return 0;
    return static_cast<WORD>(std::atoi(aPeer.ReadLine().c_str()));
}

// Holds a toolkit thread inside an event until Open (or the destructor).
class CThreadGate
{
public:
    explicit CThreadGate(ACmThread* aThread)
    {
        std::shared_future<void> open = m_Open.get_future().share();
        aThread->GetEventQueue()->PostEvent(new CFnEvent([open] {
            open.wait();
            return CM_OK;
        }));
    }
    ~CThreadGate() { Open(); }

    void Open()
    {
        if (!m_bOpen) {
            m_bOpen = true;
            m_Open.set_value();
        }
    }

private:
    std::promise<void> m_Open;
    bool m_bOpen = false;
};

// A task thread with a timer queue standing for a component that runs off
// the network thread; made on first use, stopped with the toolkit.
inline ACmThread* UserThread()
{
    static ACmThread* s_pThread = nullptr;
    if (!s_pThread)
        CCmThreadManager::Instance()->CreateUserTaskThread(s_pThread);
    return s_pThread;
}

// Records the outcome of a connect: reason, transport, identity and thread;
// keeps and opens the transport with m_pSink when one is set. m_OnIndication
// runs inside the callback.
class CRecordingConnectSink : public ICmAcceptorConnectorSink
{
public:
    void OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId* aRequestId) override
    {
        m_Thread = pthread_self();
        m_pRequestId = aRequestId;
        if (aTrpt && m_pSink) {
            m_pTransport = aTrpt;
            m_nOpen = aTrpt->OpenWithSink(m_pSink);
        }
        m_bHadTransport = aTrpt != nullptr;
        if (m_OnIndication)
            m_OnIndication(aReason, aTrpt);
        m_nReason = aReason;
        ++m_nIndications;
    }

    ICmTransportSink* m_pSink = nullptr;
    std::function<void(CmResult, ICmTransport*)> m_OnIndication;
    // Released on the thread the indication came on.
    CCmComAutoPtr<ICmTransport> m_pTransport;
    ICmAcceptorConnectorId* m_pRequestId = nullptr;
    pthread_t m_Thread{};
    bool m_bHadTransport = false;
    CmResult m_nOpen = -1;
    std::atomic<CmResult> m_nReason{-1};
    std::atomic<int> m_nIndications{0};
};

// Disconnects and lets go, on the user thread, of what a connect asked for
// there left behind, then lets both threads run what the releases left them.
inline void ReleaseUserConnection(CRecordingConnectSink& aConnect, CCmComAutoPtr<ICmConnector>& aConnector)
{
    OnThread(UserThread(), [&] {
        if (aConnect.m_pTransport.Get())
            aConnect.m_pTransport->Disconnect(CM_OK);
        aConnect.m_pTransport = nullptr;
        aConnector = nullptr;
    });
    for (int i = 0; i < 2; ++i) {
        OnThread(UserThread(), [] {});
        FlushNetwork();
    }
}
// One connect of a connection type through the manager, on the network
// thread, the transport opened with m_Sink.
class CTestTypeConnect
{
public:
    ~CTestTypeConnect()
    {
        OnNetwork([this] {
            if (m_ConnectSink.m_pTransport.Get())
                m_ConnectSink.m_pTransport->Disconnect(CM_OK);
            m_ConnectSink.m_pTransport = nullptr;
            if (m_pConnector.Get())
                m_pConnector->CancelConnect(CM_OK);
            m_pConnector = nullptr;
        });
        FlushNetwork();
    }

    // The outcome (-1 when none came within aWaitMs).
    CmResult Run(DWORD aType, const CCmInetAddr& aAddr, int aWaitMs = 5000)
    {
        m_ConnectSink.m_pSink = &m_Sink;
        OnNetwork([&] {
            ICmConnector* pConnector = nullptr;
            ASSERT_EQ(CCmConnectionManager::Instance()->CreateConnectionClient(aType, pConnector), CM_OK);
            m_pConnector = pConnector;
            pConnector->ReleaseReference();
            CCmTimeValue timeout(4, 0);
            m_pConnector->AsycConnect(&m_ConnectSink, aAddr, &timeout);
        });
        CmTestWaitUntil([this] { return m_ConnectSink.m_nIndications.load() > 0; }, aWaitMs);
        return m_ConnectSink.m_nReason.load();
    }

    // Sends aText and waits until the echo of everything sent so far came back.
    bool Echo(const std::string& aText, const std::string& aExpected)
    {
        OnNetwork([&] {
            CCmMessageBlock mb(static_cast<DWORD>(aText.size()), aText.data(), 0, static_cast<DWORD>(aText.size()));
            EXPECT_EQ(m_ConnectSink.m_pTransport->SendData(mb), CM_OK);
        });
        return CmTestWaitUntil([&] { return m_Sink.Received() == aExpected; }, 3000);
    }

    ICmTransport* Transport() { return m_ConnectSink.m_pTransport.Get(); }

    DWORD Type()
    {
        DWORD type = 0;
        OnNetwork([&] { m_ConnectSink.m_pTransport->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &type); });
        return type;
    }

    CRecordingConnectSink m_ConnectSink;
    CRecordingSink m_Sink;
    CCmComAutoPtr<ICmConnector> m_pConnector;
};

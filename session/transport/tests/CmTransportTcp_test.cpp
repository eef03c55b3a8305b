// The TCP connector and transport against a Python echo server on
// 127.0.0.1: hand-over, gathered sends past the iovec limit, partial sends
// resumed at the first unsent byte, the peer's close, releases inside
// callbacks, the option table; and the connector's failure on a closed port.
// Its names through the resolvers are the HTTP layer's tests
// (session/http/tests/CmConnectorNames_test.cpp).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "session/transport/CmConnectorTcpT.h"
#include "session/transport/CmTransportTcp.h"
#include "session/transport/CmTransportUdp.h"
#include "session/transport/tests/CmTestListen.h"
#include "session/transport/tests/CmTransportTestUtil.h"
#include "toolkit/CmInetAddr.h"

namespace {

typedef CCmConnectorTcpT<CTestUpper, CCmTransportTcp, CCmSocketTcp> CTestConnectorTcp;

::testing::Environment* const s_pEnvironment = ::testing::AddGlobalTestEnvironment(new CmTransportTestEnvironment);

class CmTransportTcpTest : public CmConnectorFixtureT<CTestConnectorTcp>
{
protected:
    // Connects to the echo server and waits for the opened transport.
    void ConnectToEcho(const char* aMode = "echo")
    {
        const WORD wPort = StartEchoServer(m_Echo, aMode);
        ASSERT_NE(wPort, 0);
        ASSERT_EQ(Connect(CCmInetAddr("127.0.0.1", wPort)), 0);
        ASSERT_TRUE(WaitFor([this] { return m_Upper.m_nIndications == 1; }));
        ASSERT_EQ(m_Upper.m_nReason, CM_OK);
        ASSERT_FALSE(m_Upper.m_bToldInsideConnect);
        ASSERT_EQ(m_Upper.m_nOpen, CM_OK);
        ASSERT_EQ(m_Upper.m_pId, static_cast<ACmConnectorInternal*>(m_pConnector.get()));
    }

    CmTestPeer m_Echo;
};

TEST_F(CmTransportTcpTest, ChainLongerThanOneWritevGoesOutAfterOneOnSend)
{
    ConnectToEcho();
    // 1500 pieces: one writev takes 1024 of them.
    auto blocks = MakeChain(1500, 10);
    CCmMessageBlock& chain = *blocks.front();
    CmResult rvFirst = -1;
    CmResult rvRest = -1;
    DWORD dwFirstSent = 0;
    m_Sink.m_OnSend = [&](ICmTransport* aTrpt) {
        CCmTransportParameter para(CCmConnectionManager::CPRIORITY_NORMAL);
        rvRest = aTrpt->SendData(chain, &para);
    };
    OnNetwork([&] {
        CCmTransportParameter para(CCmConnectionManager::CPRIORITY_NORMAL);
        rvFirst = Transport()->SendData(chain, &para);
        dwFirstSent = para.m_dwHaveSent;
    });
    EXPECT_EQ(rvFirst, CM_ERROR_PARTIAL_DATA);
    EXPECT_EQ(dwFirstSent, 1024u * 10);

    ASSERT_TRUE(WaitFor([&] { return m_Sink.ReceivedLength() >= 15000; }));
    EXPECT_EQ(m_Sink.m_nSends, 1);
    EXPECT_EQ(rvRest, CM_OK);
    EXPECT_EQ(m_Sink.Received(), ChainBytes(15000));
    EXPECT_EQ(chain.GetChainedLength(), 0u);
    FlushNetwork();
    EXPECT_EQ(m_Sink.m_nSends, 1);
}

TEST_F(CmTransportTcpTest, ABurstLongerThanTheReadBufferArrivesWholeAndInOrder)
{
    ConnectToEcho();
    auto blocks = MakeChain(40, 1024);
    OnNetwork([&] {
        CCmTransportParameter para(CCmConnectionManager::CPRIORITY_NORMAL);
        EXPECT_EQ(Transport()->SendData(*blocks.front(), &para), CM_OK);
    });
    ASSERT_TRUE(WaitFor([&] { return m_Sink.ReceivedLength() >= 40960; }));
    FlushNetwork();
    EXPECT_EQ(m_Sink.Received(), ChainBytes(40960));
    // At most one 16 KiB buffer per receive.
    EXPECT_GE(m_Sink.m_nReceives, 3);
    EXPECT_EQ(m_Sink.m_nDisconnects, 0);
}

TEST_F(CmTransportTcpTest, ASendThatTakesNothingIsPartialDataWithNothingSent)
{
    // The server never reads: the socket buffers fill, the last send that
    // takes anything is partial, and the next takes nothing, answered as a
    // partial send all the same.
    ConnectToEcho("stall");
    auto blocks = MakeChain(16, 64 * 1024);
    CCmMessageBlock& chain = *blocks.front();
    CmResult rv = CM_OK;
    DWORD dwTaken = 0;
    DWORD dwHaveSent = 99;
    size_t nSends = 0;
    OnNetwork([&] {
        for (; nSends < 1000; ++nSends) {
            const DWORD dwBefore = chain.GetChainedLength();
            CCmTransportParameter para(CCmConnectionManager::CPRIORITY_NORMAL);
            rv = Transport()->SendData(chain, &para);
            dwTaken = dwBefore - chain.GetChainedLength();
            dwHaveSent = para.m_dwHaveSent;
            if (rv != CM_OK && dwTaken == 0)
                break;
            if (rv == CM_OK) {
                chain.RewindChained();
                for (auto& pBlock : blocks)
                    pBlock->AdvanceTopLevelWritePtr(64 * 1024);
            }
        }
    });
    EXPECT_EQ(rv, CM_ERROR_PARTIAL_DATA);
    EXPECT_EQ(dwTaken, 0u);
    EXPECT_EQ(dwHaveSent, 0u);
    EXPECT_LT(nSends, 1000u);
}

TEST_F(CmTransportTcpTest, PartialSendsResumeAtTheFirstUnsentByte)
{
    ConnectToEcho();
    const size_t kTotal = 4u << 20;
    auto blocks = MakeChain(64, kTotal / 64);
    CCmMessageBlock& chain = *blocks.front();
    std::atomic<int> nPartial{0};
    std::atomic<bool> bMismatch{false};
    std::atomic<CmResult> rvLast{-1};
    // Each send must have consumed exactly what it reports as sent.
    auto send = [&](ICmTransport* aTrpt) {
        const DWORD dwBefore = chain.GetChainedLength();
        CCmTransportParameter para(CCmConnectionManager::CPRIORITY_NORMAL);
        const CmResult rv = aTrpt->SendData(chain, &para);
        if (dwBefore - chain.GetChainedLength() != para.m_dwHaveSent)
            bMismatch = true;
        if (rv == CM_ERROR_PARTIAL_DATA && para.m_dwHaveSent > 0)
            ++nPartial;
        rvLast = rv;
    };
    m_Sink.m_OnSend = send;
    OnNetwork([&] {
        DWORD dwSmall = 4096;
        EXPECT_EQ(Transport()->SetOption(CM_OPT_TRANSPORT_SND_BUF_LEN, &dwSmall), CM_OK);
        send(Transport());
    });
    ASSERT_TRUE(WaitFor([&] { return m_Sink.ReceivedLength() >= kTotal; }));
    EXPECT_EQ(rvLast, CM_OK);
    EXPECT_GT(nPartial, 0);
    EXPECT_FALSE(bMismatch);
    EXPECT_GT(m_Sink.m_nSends, 0);
    EXPECT_TRUE(m_Sink.Received() == ChainBytes(kTotal));
}

TEST_F(CmTransportTcpTest, PeerCloseIsOneDisconnectWithTheSinkAlreadyForgotten)
{
    ConnectToEcho("close");
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_nDisconnects == 1; }));
    EXPECT_EQ(m_Sink.m_nReason, CM_ERROR_NETWORK_SOCKET_ERROR);
    EXPECT_EQ(m_Sink.m_pSinkInside, nullptr);
    FlushNetwork();
    EXPECT_EQ(m_Sink.m_nDisconnects, 1);

    OnNetwork([&] {
        // Closed: nothing to send on, nothing alive.
        auto blocks = MakeChain(1, 4);
        CCmTransportParameter para(CCmConnectionManager::CPRIORITY_NORMAL);
        EXPECT_EQ(Transport()->SendData(*blocks.front(), &para), CM_ERROR_NOT_INITIALIZED);
        EXPECT_EQ(para.m_dwHaveSent, 0u);
        BOOL bAlive = TRUE;
        EXPECT_EQ(Transport()->GetOption(CM_OPT_TRANSPORT_SOCK_ALIVE, &bAlive), CM_ERROR_NOT_INITIALIZED);
        EXPECT_FALSE(bAlive);
    });
}

TEST_F(CmTransportTcpTest, LastReleaseInsideACallbackWaitsForItsEnd)
{
    ConnectToEcho();
    std::atomic<DWORD> dwTypeAfterRelease{0};
    std::atomic<DWORD> dwLengthAfterRelease{0};
    m_Sink.m_OnReceive = [&](CCmMessageBlock& aData, ICmTransport* aTrpt) {
        // The only reference goes; the transport and its block stay usable
        // until the callback returns.
        m_Upper.m_pTransport = nullptr;
        DWORD dwType = 0;
        aTrpt->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType);
        dwTypeAfterRelease = dwType;
        dwLengthAfterRelease = aData.GetChainedLength();
        aTrpt->Disconnect(CM_OK);
    };
    OnNetwork([&] {
        auto blocks = MakeChain(1, 100);
        EXPECT_EQ(Transport()->SendData(*blocks.front()), CM_OK);
    });
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_nReceives >= 1; }));
    FlushNetwork();
    EXPECT_EQ(dwTypeAfterRelease, CCmConnectionManager::CTYPE_TCP);
    EXPECT_GT(dwLengthAfterRelease, 0u);
    EXPECT_EQ(m_Sink.m_nDisconnects, 0);
}

TEST_F(CmTransportTcpTest, OptionTableAndDescriptorHandOver)
{
    ConnectToEcho();
    OnNetwork([&] {
        ICmTransport* pTrpt = Transport();
        DWORD dw = 0;
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dw), CM_OK);
        EXPECT_EQ(dw, 1u);
        BOOL bAlive = FALSE;
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_SOCK_ALIVE, &bAlive), CM_OK);
        EXPECT_TRUE(bAlive);
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_FIO_NREAD, &dw), CM_OK);
        EXPECT_EQ(dw, 0u);
        CCmInetAddr local;
        CCmInetAddr peer;
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_LOCAL_ADDR, &local), CM_OK);
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_PEER_ADDR, &peer), CM_OK);
        EXPECT_EQ(peer.GetIpDisplayName(), "127.0.0.1");
        EXPECT_NE(local.GetPort(), 0);

        // Type of service: set, and a get that answers without a value.
        DWORD dwTos = 0x10;
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_TOS, &dwTos), CM_OK);
        dw = 77;
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_TOS, &dw), CM_OK);
        EXPECT_EQ(dw, 77u);
        // Keep-alive on with a time, and off.
        DWORD dwKeep = 30;
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_TCP_KEEPALIVE, &dwKeep), CM_OK);
        dwKeep = 0;
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_KEEPALIVE, &dwKeep), CM_OK);
        DWORD dwBuf = 0;
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_SOCK_RCVBUF, &dwBuf), CM_OK);
        EXPECT_GT(dwBuf, 0u);

        // Unknown codes, and codes only one direction answers.
        EXPECT_EQ(pTrpt->SetOption(999, &dw), CM_ERROR_INVALID_ARG);
        EXPECT_EQ(pTrpt->GetOption(999, &dw), CM_ERROR_INVALID_ARG);
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_FIO_NREAD, &dw), CM_ERROR_INVALID_ARG);
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_KEEPALIVE, &dw), CM_ERROR_INVALID_ARG);
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_TOS, nullptr), CM_ERROR_INVALID_ARG);

        // A second open only replaces the sink; a null one is refused.
        CRecordingSink other;
        EXPECT_EQ(pTrpt->OpenWithSink(&other), CM_OK);
        EXPECT_EQ(pTrpt->GetSink(), &other);
        EXPECT_EQ(pTrpt->OpenWithSink(nullptr), CM_ERROR_INVALID_ARG);
        EXPECT_EQ(pTrpt->OpenWithSink(&m_Sink), CM_OK);
        EXPECT_EQ(pTrpt->GetSink(), &m_Sink);

        // Only "no descriptor" detaches; the descriptor then moves into a
        // new transport, which takes over the reactor's entry.
        CM_HANDLE fd = CM_INVALID_HANDLE;
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_FD, &fd), CM_OK);
        ASSERT_GE(fd, 0);
        CM_HANDLE fdOther = fd;
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_FD, &fdOther), CM_ERROR_INVALID_ARG);
        CM_HANDLE fdNone = CM_INVALID_HANDLE;
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_FD, &fdNone), CM_OK);
        CM_HANDLE fdAfter = 0;
        pTrpt->GetOption(CM_OPT_TRANSPORT_FD, &fdAfter);
        EXPECT_EQ(fdAfter, CM_INVALID_HANDLE);
        EXPECT_NE(fcntl(fd, F_GETFD), -1);

        CCmTransportTcp* pMoved = new CCmTransportTcp(NetworkReactor());
        pMoved->GetPeer().SetHandle(fd);
        m_Upper.m_pTransport = pMoved;
        EXPECT_EQ(pMoved->OpenWithSink(&m_Sink), CM_OK);
        auto blocks = MakeChain(1, 300);
        EXPECT_EQ(pMoved->SendData(*blocks.front()), CM_OK);
    });
    ASSERT_TRUE(WaitFor([&] { return m_Sink.ReceivedLength() >= 300; }));
    EXPECT_EQ(m_Sink.Received(), ChainBytes(300));
}

// Every option the transport answers writes through its argument: without
// one each is refused before the socket is asked.
TEST_F(CmTransportTcpTest, AnOptionAskedWithoutAnArgumentIsRefused)
{
    ConnectToEcho();
    OnNetwork([&] {
        for (const DWORD dwCommand :
             {CM_OPT_TRANSPORT_FIO_NREAD, CM_OPT_TRANSPORT_FD, CM_OPT_TRANSPORT_LOCAL_ADDR, CM_OPT_TRANSPORT_PEER_ADDR,
              CM_OPT_TRANSPORT_SOCK_ALIVE, CM_OPT_TRANSPORT_TRAN_TYPE, CM_OPT_TRANSPORT_RCV_BUF_LEN,
              CM_OPT_TRANSPORT_SND_BUF_LEN, CM_OPT_TRANSPORT_TOS}) {
            SCOPED_TRACE(dwCommand);
            EXPECT_EQ(Transport()->GetOption(dwCommand, nullptr), CM_ERROR_INVALID_ARG);
        }
    });
}

TEST_F(CmTransportTcpTest, SendOnAClosedOrUnopenedTransport)
{
    OnNetwork([&] {
        CCmComAutoPtr<CCmTransportTcp> pTrpt(new CCmTransportTcp(NetworkReactor()));
        auto blocks = MakeChain(1, 4);
        CCmTransportParameter para(CCmConnectionManager::CPRIORITY_NORMAL);
        EXPECT_EQ(pTrpt->SendData(*blocks.front(), &para), CM_ERROR_NOT_INITIALIZED);
        EXPECT_EQ(blocks.front()->GetChainedLength(), 4u);
        DWORD dw = 0;
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_SOCK_SNDBUF, &dw), CM_ERROR_NETWORK_SOCKET_ERROR);
        EXPECT_EQ(pTrpt->Disconnect(CM_OK), CM_OK);
        EXPECT_EQ(pTrpt->Disconnect(CM_OK), CM_OK);
        // A receive event that comes after the close reads nothing.
        CCmReceiveEvent late(pTrpt.Get());
        EXPECT_EQ(late.OnEventFire(), CM_OK);
        CCmReceiveEvent none(nullptr);
        EXPECT_EQ(none.OnEventFire(), CM_ERROR_FAILURE);
    });
    FlushNetwork();
}

namespace {

// Counts the writable reports the reactor hands the transport.
class CCountingTransportTcp : public CCmTransportTcp
{
public:
    using CCmTransportTcp::CCmTransportTcp;
    int OnOutput(CM_HANDLE aFd) override
    {
        ++m_nOutputs;
        return CCmTransportTcp::OnOutput(aFd);
    }
    std::atomic<int> m_nOutputs{0};
};

} // namespace

// An owner may send on the transport it was handed before it opens it: what
// the socket did not take goes out after the OnSend that follows the open,
// whether the socket became writable before the open or after it, and what
// the peer sent meanwhile waits for the sink.
TEST_F(CmTransportTcpTest, ASendBeforeTheOpenGetsItsOnSendAfterIt)
{
    const struct
    {
        const char* name;
        bool drainBeforeOpen;
    } cases[] = {
        {"the peer reads after the open", false},
        {"the peer reads before the open", true},
    };
    const size_t kTotal = 1u << 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
        auto blocks = MakeChain(64, kTotal / 64);
        CCmMessageBlock& chain = *blocks.front();
        CRecordingSink sink;
        sink.m_OnSend = [&](ICmTransport* aTrpt) { aTrpt->SendData(chain); };
        CCmComAutoPtr<CCountingTransportTcp> pTrpt;
        CmResult rvFirst = CM_OK;
        OnNetwork([&] {
            pTrpt = new CCountingTransportTcp(NetworkReactor());
            pTrpt->GetPeer().SetHandle(fds[0]);
            rvFirst = pTrpt->SendData(chain);
        });
        ASSERT_EQ(rvFirst, CM_ERROR_PARTIAL_DATA);
        ASSERT_EQ(write(fds[1], "early", 5), 5);
        std::string strRead;
        // Reads what the socket holds until aTotal bytes came or 10 s passed.
        auto readUpTo = [&](size_t aTotal) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            char buf[65536];
            while (strRead.size() < aTotal && std::chrono::steady_clock::now() < deadline) {
                pollfd pfd = {fds[1], POLLIN, 0};
                if (poll(&pfd, 1, 100) <= 0)
                    continue;
                const ssize_t n = read(fds[1], buf, sizeof(buf));
                if (n <= 0)
                    break;
                strRead.append(buf, static_cast<size_t>(n));
            }
        };
        if (c.drainBeforeOpen) {
            readUpTo(kTotal - chain.GetChainedLength());
            // The drained socket is writable: the reactor tells the
            // unopened transport so before the check means anything.
            EXPECT_TRUE(WaitFor([&] { return pTrpt->m_nOutputs.load() > 0; }));
        }
        // Turns of the network thread's loop with the transport unopened.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        FlushNetwork();
        EXPECT_EQ(sink.m_nSends.load(), 0);
        OnNetwork([&] { EXPECT_EQ(pTrpt->OpenWithSink(&sink), CM_OK); });
        readUpTo(kTotal);
        EXPECT_GE(sink.m_nSends.load(), 1);
        EXPECT_EQ(strRead.size(), kTotal);
        EXPECT_TRUE(strRead == ChainBytes(kTotal));
        EXPECT_TRUE(WaitFor([&] { return sink.Received() == "early"; }));
        OnNetwork([&] {
            pTrpt->Disconnect(CM_OK);
            pTrpt = nullptr;
        });
        FlushNetwork();
        close(fds[1]);
    }
}

namespace {

// Stands for a connector still registered on the socket it hands over.
class CFdHolder : public ACmEventHandler
{
public:
    explicit CFdHolder(CM_HANDLE aFd) : m_Fd(aFd) {}
    CM_HANDLE GetHandle() const override { return m_Fd; }

private:
    CM_HANDLE m_Fd;
};

// Closes a transport that was never opened on a socket the reactor knows;
// true when the reactor still had an entry for it afterwards.
template <class Transport>
bool EntryLeftAfterClose(int aType, Transport* (*aMake)())
{
    bool bLeft = true;
    OnNetwork([&] {
        const int fd = socket(AF_INET, aType, 0);
        ASSERT_GE(fd, 0);
        CFdHolder holder(fd);
        ASSERT_EQ(NetworkReactor()->RegisterHandler(&holder, ACmEventHandler::READ_MASK), CM_OK);
        {
            CCmComAutoPtr<Transport> pTrpt(aMake());
            pTrpt->GetPeer().SetHandle(fd);
            EXPECT_EQ(pTrpt->Disconnect(CM_OK), CM_OK);
        }
        bLeft = NetworkReactor()->RemoveHandler(&holder) == CM_OK;
    });
    FlushNetwork();
    return bLeft;
}

} // namespace

TEST_F(CmTransportTcpTest, ClosingAnUnopenedTransportLeavesNoEntryForItsSocket)
{
    EXPECT_FALSE(EntryLeftAfterClose<CCmTransportTcp>(SOCK_STREAM, [] {
        return new CCmTransportTcp(NetworkReactor());
    }));
    EXPECT_FALSE(EntryLeftAfterClose<CCmTransportUdp>(SOCK_DGRAM, [] {
        return new CCmTransportUdp(NetworkReactor(), CCmInetAddr("127.0.0.1", 9));
    }));
}

// The connector's own failures.
using CmConnectorTcpTest = CmTransportTcpTest;

TEST_F(CmConnectorTcpTest, AConnectUnderWayLeavesWouldBlockInErrno)
{
    // A non-blocking connect, even on the loopback, is under way when
    // connect() returns.
    uint16_t wPort = 0;
    const int fdListen = CmTestListenLoopback(wPort);
    ASSERT_GE(fdListen, 0);
    int nRet = -2;
    int nErrno = 0;
    OnNetwork([&] {
        m_pConnector.reset(new CTestConnectorTcp(NetworkReactor(), m_Upper));
        errno = 0;
        nRet = m_pConnector->Connect(CCmInetAddr("127.0.0.1", wPort));
        nErrno = errno;
    });
    EXPECT_EQ(nRet, 0);
    EXPECT_EQ(nErrno, EWOULDBLOCK);
    ASSERT_TRUE(WaitFor([this] { return m_Upper.m_nIndications == 1; }));
    EXPECT_EQ(m_Upper.m_nReason, CM_OK);
    close(fdListen);
}

TEST_F(CmConnectorTcpTest, ClosedPortIsOneSocketErrorWithoutATransport)
{
    const CmTestRefusedPort closed;
    const int nPort = closed.Port();
    ASSERT_GT(nPort, 0);
    const int nRet = Connect(CCmInetAddr("127.0.0.1", static_cast<WORD>(nPort)));
    // Refused at once (-1, nothing follows) or while connecting: then the
    // connector reads the socket's error rather than handing over a dead link.
    if (nRet == 0) {
        ASSERT_TRUE(WaitFor([this] { return m_Upper.m_nIndications == 1; }));
        EXPECT_EQ(m_Upper.m_nReason, CM_ERROR_NETWORK_SOCKET_ERROR);
        EXPECT_FALSE(m_Upper.m_bHadTransport);
    } else {
        EXPECT_EQ(nRet, -1);
    }
    FlushNetwork();
    EXPECT_LE(m_Upper.m_nIndications, 1);
    EXPECT_EQ(m_Sink.m_nDisconnects, 0);
}

}  // namespace

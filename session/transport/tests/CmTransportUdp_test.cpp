// The UDP connector and transport against socat echoing datagrams on
// 127.0.0.1, and against a plain socket of the test's own where the test
// must send what socat would not: whole datagrams out and in, oversized and
// empty ones, chains past the iovec limit, a refusal that closes the
// transport, a datagram sent again when the socket refused it for an
// earlier one, a socket bound ahead, the option
// table, and the connector reporting on the next reactor turn. Its names
// through the
// resolvers are the HTTP layer's tests
// (session/http/tests/CmConnectorNames_test.cpp).
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/transport/CmBoundUdpSockets.h"
#include "session/transport/CmConnectorUdpT.h"
#include "session/transport/CmTransportUdp.h"
#include "session/transport/tests/CmTransportUdpFixture.h"
#include "toolkit/CmInetAddr.h"

namespace {

::testing::Environment* const s_pEnvironment = ::testing::AddGlobalTestEnvironment(new CmTransportTestEnvironment);

TEST_F(CmTransportUdpTest, DatagramsThroughSocatEcho)
{
    CmTestPeer socat;
    const int nPort = socat.StartOnFreePort(
        [](int aPort) {
            return std::vector<std::string>{"socat", "-b", "65536",
                                            "UDP4-LISTEN:" + std::to_string(aPort) + ",bind=127.0.0.1", "PIPE"};
        },
        CmTestListen::Udp);
    ASSERT_GT(nPort, 0);
    ConnectTo(static_cast<WORD>(nPort));

    struct Case
    {
        const char* name;
        size_t count;
        size_t each;
        CmResult result;
        // What comes back: the datagram, nothing (dropped), or not asked.
        bool echoed;
    } const kCases[] = {
        {"one datagram", 1, 700, CM_OK, true},
        {"over the receive buffer: sent, its echo dropped", 1, 20000, CM_OK, false},
        {"empty chain: nothing sent", 0, 0, CM_OK, false},
        {"1500 pieces go out as one datagram", 1500, 8, CM_OK, true},
        {"one more datagram", 3, 50, CM_OK, true},
    };
    size_t nFirst = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_Trace.Clear();
        const int nBefore = m_Sink.m_nReceives;
        const std::string strBefore = m_Sink.Received();
        DWORD dwSent = 0;
        if (c.count == 0) {
            OnNetwork([&] {
                CCmMessageBlock empty(16);
                EXPECT_EQ(Transport()->SendData(empty), CM_OK);
            });
            continue;
        }
        EXPECT_EQ(Send(c.count, c.each, nFirst, &dwSent), c.result);
        EXPECT_EQ(dwSent, c.count * c.each);
        if (c.echoed) {
            ASSERT_TRUE(WaitFor([&] { return m_Sink.m_nReceives == nBefore + 1; }));
            EXPECT_EQ(m_Sink.Received(), strBefore + ChainBytes(c.count * c.each, nFirst));
        } else {
            ASSERT_TRUE(WaitFor([&] { return m_Trace.Contains("longer than the buffer dropped. nRecv=20000"); }));
            EXPECT_TRUE(m_Trace.Contains("Assert failed: aData.GetChainedLength() <= "
                                         "CCmConnectionManager::UDP_SEND_MAX_LEN"));
            EXPECT_EQ(m_Sink.m_nReceives, nBefore);
        }
        nFirst += 7;
    }
    FlushNetwork();
    EXPECT_EQ(m_Sink.m_nReceives, 3);
    EXPECT_EQ(m_Sink.m_nDisconnects, 0);
    EXPECT_EQ(m_Sink.m_nSends, 0);

    OnNetwork([&] {
        BOOL bAlive = FALSE;
        EXPECT_EQ(Transport()->GetOption(CM_OPT_TRANSPORT_SOCK_ALIVE, &bAlive), CM_OK);
        EXPECT_TRUE(bAlive);
        EXPECT_EQ(Transport()->Disconnect(CM_OK), CM_OK);
        bAlive = TRUE;
        EXPECT_EQ(Transport()->GetOption(CM_OPT_TRANSPORT_SOCK_ALIVE, &bAlive), CM_ERROR_NOT_INITIALIZED);
        EXPECT_FALSE(bAlive);
        auto blocks = MakeChain(1, 10);
        EXPECT_EQ(Transport()->SendData(*blocks.front()), CM_ERROR_NOT_INITIALIZED);
    });
    EXPECT_EQ(m_Sink.m_nDisconnects, 0);
}

TEST_F(CmTransportUdpTest, AnOversizedDatagramIsDroppedWholeAndTheFlowGoesOn)
{
    CPlainUdpPeer peer;
    ConnectTo(peer.m_wPort);
    ASSERT_EQ(Send(1, 5, 0), CM_OK);
    ASSERT_EQ(peer.Receive(), ChainBytes(5));

    m_Trace.Clear();
    peer.Reply(std::string(20000, 'z'));
    peer.Reply("after");
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_nReceives == 1; }));
    FlushNetwork();
    EXPECT_EQ(m_Sink.Received(), "after");
    EXPECT_EQ(m_Sink.m_nReceives, 1);
    EXPECT_EQ(m_Sink.m_nDisconnects, 0);
    EXPECT_TRUE(m_Trace.Contains("datagram longer than the buffer dropped. nRecv=20000"));

    // The largest datagram that fits the buffer arrives whole.
    peer.Reply(ChainBytes(16384, 3));
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_nReceives == 2; }));
    EXPECT_EQ(m_Sink.Received(), "after" + ChainBytes(16384, 3));

    // 2000 pieces are one datagram too.
    ASSERT_EQ(Send(2000, 6, 11), CM_OK);
    EXPECT_EQ(peer.Receive(), ChainBytes(12000, 11));
}

// What closes a transport from the receive side.
struct CUdpCloseCase
{
    const char* name;
    bool bPeerGoes;  // else the peer sends an empty datagram
    std::string trace;
};

class CmTransportUdpCloseTest : public CmTransportUdpTest, public ::testing::WithParamInterface<CUdpCloseCase>
{
};

TEST_P(CmTransportUdpCloseTest, TheTransportClosesWithASocketError)
{
    const CUdpCloseCase& c = GetParam();
    std::unique_ptr<CPlainUdpPeer> pPeer(new CPlainUdpPeer);
    ConnectTo(pPeer->m_wPort);
    ASSERT_EQ(Send(1, 5, 0), CM_OK);
    ASSERT_EQ(pPeer->Receive(), ChainBytes(5));

    m_Trace.Clear();
    if (c.bPeerGoes) {
        // Its port-unreachable answer makes the socket readable.
        pPeer.reset();
        ASSERT_EQ(Send(1, 5, 1), CM_OK);
    } else {
        pPeer->Reply(std::string());
        pPeer->Reply("after");
    }
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_nDisconnects == 1; }));
    FlushNetwork();
    EXPECT_EQ(m_Sink.m_nReason, CM_ERROR_NETWORK_SOCKET_ERROR);
    EXPECT_EQ(m_Sink.m_nDisconnects, 1);
    EXPECT_EQ(m_Sink.m_nReceives, 0);
    bool bWarned = false;
    for (const TrvTraceRecord& r : m_Trace.Records("WARN"))
        bWarned = bWarned || std::string(r.text).find(c.trace) != std::string::npos;
    EXPECT_TRUE(bWarned) << c.trace;
    // The socket went with the transport.
    EXPECT_EQ(Send(1, 5, 2), CM_ERROR_NOT_INITIALIZED);
}

INSTANTIATE_TEST_SUITE_P(
    Receive, CmTransportUdpCloseTest,
    ::testing::Values(CUdpCloseCase{"EmptyDatagram", false, "CCmTransportUdp::OnInput, Recv() failed! nRecv=0 err=0 this="},
                      CUdpCloseCase{"PortUnreachable", true,
                                    "CCmTransportUdp::OnInput, Recv() failed! nRecv=-1 err=" +
                                        std::to_string(ECONNREFUSED) + " this="}),
    [](const ::testing::TestParamInfo<CUdpCloseCase>& aInfo) { return std::string(aInfo.param.name); });

TEST_F(CmTransportUdpTest, ADatagramRefusedForAnEarlierOneIsSentAgain)
{
    std::unique_ptr<CPlainUdpPeer> pPeer(new CPlainUdpPeer);
    const WORD wPort = pPeer->m_wPort;
    ConnectTo(wPort);
    pPeer.reset();
    CmResult rvFirst = -1;
    CmResult rvSecond = -1;
    OnNetwork([&] {
        // On the loopback the port-unreachable answer to the first is in
        // before the second goes, in the same turn: no read takes it first.
        auto first = MakeChain(1, 5, 0);
        rvFirst = Transport()->SendData(*first.front());
        pPeer.reset(new CPlainUdpPeer(wPort));
        auto second = MakeChain(1, 6, 1);
        rvSecond = Transport()->SendData(*second.front());
    });
    EXPECT_EQ(rvFirst, CM_OK);
    EXPECT_EQ(rvSecond, CM_OK);
    ASSERT_EQ(pPeer->m_wPort, wPort);
    EXPECT_EQ(pPeer->Receive(), ChainBytes(6, 1));
    EXPECT_EQ(m_Sink.m_nDisconnects, 0);
}

TEST_F(CmTransportUdpTest, OptionTable)
{
    CPlainUdpPeer peer;
    ConnectTo(peer.m_wPort);
    OnNetwork([&] {
        ICmTransport* pTrpt = Transport();
        DWORD dw = 0;
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dw), CM_OK);
        EXPECT_EQ(dw, 2u);
        CCmInetAddr addr;
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_PEER_ADDR, &addr), CM_OK);
        EXPECT_EQ(addr.GetPort(), peer.m_wPort);
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_LOCAL_ADDR, &addr), CM_OK);
        EXPECT_EQ(addr.GetIpDisplayName(), "127.0.0.1");
        CM_HANDLE fd = CM_INVALID_HANDLE;
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_FD, &fd), CM_OK);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_FIO_NREAD, &dw), CM_OK);
        DWORD dwBuf = 8192;
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_SOCK_SNDBUF, &dwBuf), CM_OK);
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_SOCK_SNDBUF, &dwBuf), CM_OK);
        EXPECT_GE(dwBuf, 8192u);
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_SOCK_RCVBUF, &dwBuf), CM_OK);
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_SOCK_RCVBUF, &dwBuf), CM_OK);
        // Type of service: set, not read back; other codes are unknown here.
        DWORD dwTos = 0x10;
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_TOS, &dwTos), CM_OK);
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_TOS, &dwTos), CM_ERROR_INVALID_ARG);
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_FD, &fd), CM_ERROR_INVALID_ARG);
        EXPECT_EQ(pTrpt->SetOption(CM_OPT_TRANSPORT_KEEPALIVE, &dw), CM_ERROR_INVALID_ARG);
        EXPECT_EQ(pTrpt->GetOption(999, &dw), CM_ERROR_INVALID_ARG);
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, nullptr), CM_ERROR_INVALID_ARG);

        // The peer address is known before any socket exists.
        CCmComAutoPtr<CCmTransportUdp> pFresh(new CCmTransportUdp(NetworkReactor(), CCmInetAddr("10.0.0.9", 99)));
        EXPECT_EQ(pFresh->GetOption(CM_OPT_TRANSPORT_PEER_ADDR, &addr), CM_OK);
        EXPECT_EQ(addr.GetIpDisplayName(), "10.0.0.9");
        EXPECT_EQ(addr.GetPort(), 99);
    });
    FlushNetwork();
}

TEST_F(CmTransportUdpTest, ConnectorCloseAndLocalAddresses)
{
    CPlainUdpPeer peer;
    CTestUpper quiet;
    OnNetwork([&] {
        // Closed before its timer: nothing is told, the transport is gone.
        CTestConnectorUdp closed(NetworkReactor(), quiet);
        EXPECT_EQ(closed.Connect(CCmInetAddr("127.0.0.1", peer.m_wPort)), 0);
        EXPECT_NE(closed.GetHandle(), CM_INVALID_HANDLE);
        EXPECT_EQ(closed.Close(CM_OK), 0);
        EXPECT_EQ(closed.Close(CM_OK), 0);

        // A local address of the other family fails at once.
        CCmInetAddr local6;
        local6.SetType(AF_INET6);
        CTestConnectorUdp family(NetworkReactor(), quiet);
        EXPECT_EQ(family.Connect(CCmInetAddr("127.0.0.1", peer.m_wPort), &local6), -1);

        // A local port already taken fails at once.
        CCmInetAddr taken("127.0.0.1", peer.m_wPort);
        CTestConnectorUdp busy(NetworkReactor(), quiet);
        EXPECT_EQ(busy.Connect(CCmInetAddr("127.0.0.1", peer.m_wPort), &taken), -1);
    });
    FlushNetwork();
    EXPECT_EQ(quiet.m_nIndications, 0);

    // Bound to a chosen local address, the datagram comes from there. The
    // port was free a moment ago; when another program took it since, the
    // bind fails at once (as above) and another port is tried.
    int nLocalPort = -1;
    for (int attempt = 0; attempt < 5 && nLocalPort < 0; ++attempt) {
        const int nCandidate = CmTestFreePort();
        ASSERT_GT(nCandidate, 0);
        CCmInetAddr local("127.0.0.1", static_cast<WORD>(nCandidate));
        OnNetwork([&] {
            m_pConnector.reset(new CTestConnectorUdp(NetworkReactor(), m_Upper));
            if (m_pConnector->Connect(CCmInetAddr("127.0.0.1", peer.m_wPort), &local) == 0)
                nLocalPort = nCandidate;
        });
    }
    ASSERT_GT(nLocalPort, 0);
    ASSERT_TRUE(WaitFor([this] { return m_Upper.m_nIndications == 1; }));
    ASSERT_EQ(Send(1, 9), CM_OK);
    EXPECT_EQ(peer.Receive(), ChainBytes(9));
    EXPECT_EQ(ntohs(peer.m_From.sin_port), nLocalPort);
}

TEST_F(CmTransportUdpTest, ASocketBoundAheadKeepsWhatArrivedBeforeTheConnect)
{
    CPlainUdpPeer peer;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const WORD wLocal = ntohs(addr.sin_port);
    CCmInetAddr local("127.0.0.1", wLocal);
    CCmBoundUdpSockets::Deposit(local, fd);

    // The peer answers the offered port before the connector runs.
    ASSERT_EQ(sendto(peer.m_Fd, "early", 5, 0, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 5);
    OnNetwork([&] {
        m_pConnector.reset(new CTestConnectorUdp(NetworkReactor(), m_Upper));
        EXPECT_EQ(m_pConnector->Connect(CCmInetAddr("127.0.0.1", peer.m_wPort), &local), 0);
    });
    ASSERT_TRUE(WaitFor([this] { return m_Upper.m_nIndications == 1; }));
    ASSERT_EQ(m_Upper.m_nOpen, CM_OK);
    ASSERT_TRUE(WaitFor([&] { return m_Sink.m_nReceives == 1; }));
    EXPECT_EQ(m_Sink.Received(), "early");
    EXPECT_EQ(CCmBoundUdpSockets::Take(local), CM_INVALID_HANDLE);
    ASSERT_EQ(Send(1, 4), CM_OK);
    EXPECT_EQ(peer.Receive(), ChainBytes(4));
    EXPECT_EQ(ntohs(peer.m_From.sin_port), wLocal);
}

}  // namespace

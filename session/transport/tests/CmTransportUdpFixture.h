// The UDP connector tests' fixture, shared with the tests of its names
// through the resolvers: a connector on the network thread with its upper
// and the trace, and a datagram socket of the test's own on 127.0.0.1.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/transport/CmConnectorUdpT.h"
#include "session/transport/CmTransportUdp.h"
#include "session/transport/tests/CmTransportTestUtil.h"
#include "toolkit/CmInetAddr.h"

typedef CCmConnectorUdpT<CTestUpper, CCmTransportUdp, CCmSocketUdp> CTestConnectorUdp;

class CmTransportUdpTest : public CmConnectorFixtureT<CTestConnectorUdp>
{
protected:
    void SetUp() override
    {
        CmConnectorFixtureT::SetUp();
        ASSERT_TRUE(m_Trace.IsLoaded());
    }

    // Connects to 127.0.0.1:aPort and waits for the opened transport.
    void ConnectTo(WORD aPort)
    {
        OnNetwork([&] {
            m_pConnector.reset(new CTestConnectorUdp(NetworkReactor(), m_Upper));
            m_Upper.m_bInsideConnect = true;
            EXPECT_EQ(m_pConnector->Connect(CCmInetAddr("127.0.0.1", aPort)), 0);
            m_Upper.m_bInsideConnect = false;
            // Known at once, told on a later turn of the reactor.
            EXPECT_EQ(m_Upper.m_nIndications, 0);
        });
        ASSERT_TRUE(WaitFor([this] { return m_Upper.m_nIndications == 1; }));
        ASSERT_EQ(m_Upper.m_nReason, CM_OK);
        ASSERT_FALSE(m_Upper.m_bToldInsideConnect);
        ASSERT_EQ(m_Upper.m_nDnsFail, 0);
        ASSERT_EQ(m_Upper.m_nOpen, CM_OK);
    }

    // Sends a chain of aCount blocks of aEach bytes starting at aFirst.
    CmResult Send(size_t aCount, size_t aEach, size_t aFirst = 0, DWORD* aHaveSent = nullptr)
    {
        CmResult rv = -1;
        OnNetwork([&] {
            auto blocks = MakeChain(aCount, aEach, aFirst);
            CCmTransportParameter para(CCmConnectionManager::CPRIORITY_NORMAL);
            rv = Transport()->SendData(*blocks.front(), &para);
            if (aHaveSent)
                *aHaveSent = para.m_dwHaveSent;
        });
        return rv;
    }

    TrvTraceDoubleClient m_Trace;
};

// A datagram socket of the test's own on 127.0.0.1.
class CPlainUdpPeer
{
public:
    explicit CPlainUdpPeer(WORD aPort = 0)
    {
        m_Fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(aPort);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        bind(m_Fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        getsockname(m_Fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_wPort = ntohs(addr.sin_port);
        timeval tv = {5, 0};
        setsockopt(m_Fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    }
    ~CPlainUdpPeer() { close(m_Fd); }

    // Receives one datagram and remembers who sent it.
    std::string Receive()
    {
        char buf[70000];
        socklen_t len = sizeof(m_From);
        const ssize_t n = recvfrom(m_Fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&m_From), &len);
        return n < 0 ? std::string("<none>") : std::string(buf, static_cast<size_t>(n));
    }

    void Reply(const std::string& aData)
    {
        sendto(m_Fd, aData.data(), aData.size(), 0, reinterpret_cast<sockaddr*>(&m_From), sizeof(m_From));
    }

    int m_Fd = -1;
    WORD m_wPort = 0;
    sockaddr_in m_From = {};
};

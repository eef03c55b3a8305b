// The transport's TCP and UDP connectors with host names, through the
// resolvers this library installs for them, against dnsmasq and the echo
// peers on 127.0.0.1: names from the DNS cache, unknown names, Close
// half-way through a lookup, and a UDP peer found by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "session/http/CmDnsManager.h"
#include "session/http/CmDnsQuery.h"
#include "session/http/tests/CmDnsTestServer.h"
#include "session/transport/CmConnectorTcpT.h"
#include "session/transport/CmTransportTcp.h"
#include "session/transport/tests/CmTransportTestUtil.h"
#include "session/transport/tests/CmTransportUdpFixture.h"
#include "toolkit/CmInetAddr.h"

namespace {

typedef CCmConnectorTcpT<CTestUpper, CCmTransportTcp, CCmSocketTcp> CTestConnectorTcp;

::testing::Environment* const s_pEnvironment = ::testing::AddGlobalTestEnvironment(new CmTransportTestEnvironment);

class CmConnectorTcpTest : public CmConnectorFixtureT<CTestConnectorTcp>
{
protected:
    void TearDown() override
    {
        CmConnectorFixtureT::TearDown();
        CmTestUseDnsServer("");
    }

    CmTestPeer m_Echo;
};

TEST_F(CmConnectorTcpTest, CachedNameConnectsWithoutWaitingForTheDnsManager)
{
    CmTestDnsmasq dns;
    ASSERT_TRUE(dns.Start({}));
    ASSERT_TRUE(CmTestUseDnsServer(dns.Server()));
    const WORD wPort = StartEchoServer(m_Echo);
    ASSERT_NE(wPort, 0);
    CCmDnsManager* pDns = CCmDnsManager::Instance();
    CCmComAutoPtr<CCmDnsRecord> pRecord;
    ASSERT_TRUE(WaitFor([&] { return pDns->AsyncResolve(pRecord.ParaOut(), "localhost") == CM_OK; }));

    const CCmInetAddr addr("localhost", wPort);
    ASSERT_FALSE(addr.IsResolved());
    CmResult rvRegistered = -1;
    OnNetwork([&] {
        m_pConnector.reset(new CTestConnectorTcp(NetworkReactor(), m_Upper));
        EXPECT_EQ(m_pConnector->Connect(addr), 0);
        // Never registered as an observer: the record came from the cache.
        rvRegistered = pDns->CancelResolve(m_pConnector.get());
    });
    EXPECT_EQ(rvRegistered, CM_ERROR_NOT_FOUND);
    ASSERT_TRUE(WaitFor([this] { return m_Upper.m_nIndications == 1; }));
    EXPECT_EQ(m_Upper.m_nReason, CM_OK);
    ASSERT_TRUE(dns.Sync());
    EXPECT_EQ(dns.Queries("localhost"), 0);
}

TEST_F(CmConnectorTcpTest, UnknownNameIsOneDnsFailure)
{
    CmTestDnsmasq dns;
    ASSERT_TRUE(dns.Start({}));
    ASSERT_TRUE(CmTestUseDnsServer(dns.Server()));
    EXPECT_EQ(Connect(CCmInetAddr("nosuch.test", 80)), 0);
    ASSERT_TRUE(WaitFor([this] { return m_Upper.m_nIndications == 1; }));
    EXPECT_EQ(m_Upper.m_nReason, CM_ERROR_NETWORK_DNS_FAILURE);
    EXPECT_FALSE(m_Upper.m_bHadTransport);
    FlushNetwork();
    EXPECT_EQ(m_Upper.m_nIndications, 1);
}

TEST_F(CmConnectorTcpTest, CloseHalfWayReportsNothing)
{
    CmTestDnsmasq dns;
    ASSERT_TRUE(dns.Start({"--host-record=echo.test,127.0.0.1"}));
    ASSERT_TRUE(CmTestUseDnsServer(dns.Server()));
    const WORD wPort = StartEchoServer(m_Echo);
    ASSERT_NE(wPort, 0);

    // Closed while the name is looked up, and while the socket connects.
    CTestUpper resolving;
    CTestUpper connecting;
    OnNetwork([&] {
        CTestConnectorTcp byName(NetworkReactor(), resolving);
        EXPECT_EQ(byName.Connect(CCmInetAddr("echo.test", wPort)), 0);
        EXPECT_EQ(byName.Close(CM_OK), 0);
        CTestConnectorTcp byAddress(NetworkReactor(), connecting);
        EXPECT_EQ(byAddress.Connect(CCmInetAddr("127.0.0.1", wPort)), 0);
        EXPECT_EQ(byAddress.Close(CM_OK), 0);
        EXPECT_EQ(byAddress.Close(CM_OK), 0);
    });
    ASSERT_TRUE(dns.Sync());
    FlushNetwork();
    EXPECT_EQ(resolving.m_nIndications, 0);
    EXPECT_EQ(connecting.m_nIndications, 0);

    // The name resolves and connects when nobody closes the connector.
    EXPECT_EQ(Connect(CCmInetAddr("echo.test", wPort)), 0);
    ASSERT_TRUE(WaitFor([this] { return m_Upper.m_nIndications == 1; }));
    EXPECT_EQ(m_Upper.m_nReason, CM_OK);
    EXPECT_EQ(m_Upper.m_nOpen, CM_OK);
}

TEST_F(CmTransportUdpTest, ConnectorResolvesNamesThroughTheDnsManager)
{
    CPlainUdpPeer peer;
    CmTestDnsmasq dns;
    ASSERT_TRUE(dns.Start({"--host-record=peer.test,127.0.0.1"}));
    ASSERT_TRUE(CmTestUseDnsServer(dns.Server()));

    CTestUpper failed;
    std::unique_ptr<CTestConnectorUdp> pFailed;
    OnNetwork([&] {
        pFailed.reset(new CTestConnectorUdp(NetworkReactor(), failed));
        EXPECT_EQ(pFailed->Connect(CCmInetAddr("nosuch.test", peer.m_wPort)), 0);
        m_pConnector.reset(new CTestConnectorUdp(NetworkReactor(), m_Upper));
        EXPECT_EQ(m_pConnector->Connect(CCmInetAddr("peer.test", peer.m_wPort)), 0);
    });
    ASSERT_TRUE(WaitFor([&] { return failed.m_nIndications == 1 && m_Upper.m_nIndications == 1; }));
    EXPECT_EQ(failed.m_nReason, CM_ERROR_NETWORK_DNS_FAILURE);
    EXPECT_FALSE(failed.m_bHadTransport);
    EXPECT_EQ(failed.m_nDnsFail, 0);
    EXPECT_EQ(m_Upper.m_nReason, CM_OK);
    ASSERT_EQ(Send(1, 4), CM_OK);
    EXPECT_EQ(peer.Receive(), ChainBytes(4));
    OnNetwork([&] { pFailed.reset(); });
    CmTestUseDnsServer("");
}

}  // namespace

// The connector front end over the hooks of the layer above, in a program of
// this library alone: with none installed a name is one DNS failure, a UDP
// connect reports at once and a connection through the host's proxies fails
// at once; with lookups of the test's own, a name reaches the echo server through them,
// both families are asked, and the family that won is handed back.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <mutex>
#include <set>

#include "session/transport/CmConnectionManager.h"
#include "session/transport/CmConnectorHooks.h"
#include "session/transport/tests/CmTransportTestUtil.h"
#include "session/transport/tests/CmTransportUdpFixture.h"
#include "toolkit/CmInetAddr.h"

namespace {

::testing::Environment* const s_pEnvironment = ::testing::AddGlobalTestEnvironment(new CmTransportTestEnvironment);

// What the test's lookups were asked, from the network thread.
struct CLookups
{
    std::mutex m_Mutex;
    std::set<int> m_Families;
    int m_nVersionSet = 0;
};

CLookups s_Lookups;

// IPv4 names resolve to 127.0.0.1 at once; IPv6 records hold no address.
CmResult FakeLookUp(CCmInetAddr& aAddr, ICmObserver* /*aObserver*/, BOOL& aResolving)
{
    std::lock_guard<std::mutex> guard(s_Lookups.m_Mutex);
    s_Lookups.m_Families.insert(aAddr.GetType());
    aResolving = FALSE;
    if (aAddr.GetType() == AF_INET6)
        return CM_ERROR_NOT_FOUND;
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(aAddr.GetPort());
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return aAddr.SetIpAddrBySock(reinterpret_cast<const sockaddr*>(&sa), static_cast<int>(sizeof(sa)));
}

void FakeSetNetworkVersion(int aVersion)
{
    std::lock_guard<std::mutex> guard(s_Lookups.m_Mutex);
    s_Lookups.m_nVersionSet = aVersion;
}

class CmConnectorHooksTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(NetworkThread(), nullptr); }
    void TearDown() override { CmSetConnectorHooks(CmConnectorHooks{}); }
};

TEST_F(CmConnectorHooksTest, WithoutTheLayerAboveANameIsOneDnsFailure)
{
    CTestTypeConnect attempt;
    EXPECT_EQ(attempt.Run(CCmConnectionManager::CTYPE_TCP, CCmInetAddr("nosuch.test", 80)),
              CM_ERROR_NETWORK_DNS_FAILURE);
    FlushNetwork();
    EXPECT_EQ(attempt.m_ConnectSink.m_nIndications.load(), 1);
}

// Without the layer above nobody names the network's IP version: a UDP
// connect counts whichever family reports, and its datagrams go out.
TEST_F(CmConnectorHooksTest, WithoutTheLayerAboveAUdpConnectReports)
{
    CPlainUdpPeer peer;
    CTestTypeConnect attempt;
    ASSERT_EQ(attempt.Run(CCmConnectionManager::CTYPE_UDP, CCmInetAddr("127.0.0.1", peer.m_wPort)), CM_OK);
    OnNetwork([&] {
        CCmMessageBlock mb(8u, "datagram", 0, 8u);
        EXPECT_EQ(attempt.Transport()->SendData(mb), CM_OK);
    });
    EXPECT_EQ(peer.Receive(), "datagram");
    FlushNetwork();
    EXPECT_EQ(attempt.m_ConnectSink.m_nIndications.load(), 1);
}

// Without the layer above there is no proxy connector: a connection through
// the host's proxies is told at once, well before its time-out, that it
// cannot start (as no proxy, when the host has IPv6), and gets no transport.
TEST_F(CmConnectorHooksTest, WithoutTheLayerAboveAProxyConnectFailsAtOnce)
{
    CmTestPeer echo;
    const WORD wPort = StartEchoServer(echo);
    ASSERT_NE(wPort, 0);
    for (const DWORD dwType : {static_cast<DWORD>(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY),
                               static_cast<DWORD>(CCmConnectionManager::CTYPE_TCP_TO_BROWER_PROXY)}) {
        SCOPED_TRACE(dwType);
        CTestTypeConnect attempt;
        const CmResult rv = attempt.Run(dwType, CCmInetAddr("127.0.0.1", wPort), 2000);
        EXPECT_TRUE(rv == CM_ERROR_NETWORK_NO_PROXY || rv == CM_ERROR_NETWORK_CONNECT_ERROR) << rv;
        EXPECT_EQ(attempt.Transport(), nullptr);
        FlushNetwork();
        EXPECT_EQ(attempt.m_ConnectSink.m_nIndications.load(), 1);
    }
}

TEST_F(CmConnectorHooksTest, InstalledLookupsResolveBothFamiliesAndLearnTheWinner)
{
    CmTestPeer echo;
    const WORD wPort = StartEchoServer(echo);
    ASSERT_NE(wPort, 0);
    CmConnectorHooks hooks = {};
    hooks.pfnLookUp = &FakeLookUp;
    hooks.pfnSetNetworkVersion = &FakeSetNetworkVersion;
    CmSetConnectorHooks(hooks);

    CTestTypeConnect attempt;
    ASSERT_EQ(attempt.Run(CCmConnectionManager::CTYPE_TCP, CCmInetAddr("fake.test", wPort)), CM_OK);
    EXPECT_TRUE(attempt.Echo("name", "name"));
    std::lock_guard<std::mutex> guard(s_Lookups.m_Mutex);
    EXPECT_EQ(s_Lookups.m_Families, (std::set<int>{AF_INET, AF_INET6}));
    EXPECT_EQ(s_Lookups.m_nVersionSet, 4);
}

}  // namespace

// Connections through the host's proxies (types 0x20, 8 and 12 of the
// connection manager) against scripted HTTP and SOCKS proxies on 127.0.0.1
// that print what they were sent, and the real daemons when installed: the
// CONNECT request and its Host line, SOCKS 4 and 5 bytes, proxy
// credentials, statuses that end the chain or move to the next proxy, dead
// proxies, split replies, bytes that follow an answer, and TLS through a
// tunnel or beside it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/http/CmConnectorHttpProxyT.h"
#include "session/http/CmConnectorProxyT.h"
#include "session/http/CmConnectorSocksProxyT.h"
#include "session/http/CmHttpAuthInfoGetter.h"
#include "session/http/CmHttpProxyInfoGetter.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/http/fuzz/CmChannelFuzzKit.h"
#include "session/transport/CmConnectionManager.h"
#include "session/transport/CmTransportOpenSsl.h"
#include "session/transport/CmTransportTcp.h"
#include "session/transport/tests/CmProxyTestPeers.h"
#include "session/transport/tests/CmTestSettingsHome.h"
#include "session/transport/tests/CmTransportTestUtil.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmTimeValue.h"

namespace {

::testing::Environment* const s_pProxyEnvironment =
    ::testing::AddGlobalTestEnvironment(new CmTransportTestEnvironment);

std::string Hex(const std::string& aBytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : aBytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string PortHex(WORD aPort)
{
    const WORD wNet = htons(aPort);
    return Hex(std::string(reinterpret_cast<const char*>(&wNet), 2));
}

// The proxy connector's owner; a transport handed over is let go at once,
// and its socket with it.
class CRecordingPathSink
{
public:
    int OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ACmConnectorInternal* /*aId*/)
    {
        ++m_nReports;
        m_nReason = aReason;
        CCmTransportTcp* pStream = dynamic_cast<CCmTransportTcp*>(aTrpt);
        m_hHandle = pStream ? pStream->GetHandle() : CM_INVALID_HANDLE;
        return 0;
    }

    int m_nReports = 0;
    CmResult m_nReason = -1;
    CM_HANDLE m_hHandle = CM_INVALID_HANDLE;
};

// A proxy connector reporting to the recording owner, and tunnel connectors
// of its kinds reporting to such a connector.
typedef CCmConnectorProxyT<CRecordingPathSink, CCmTransportTcp, CCmSocketTcp> CTestProxyPath;
typedef CCmConnectorSocksProxyT<CTestProxyPath, CCmTransportTcp, CCmSocketTcp> CTestSocksConnector;
typedef CCmConnectorHttpProxyT<CTestProxyPath, CCmTransportTcp, CCmSocketTcp> CTestHttpConnector;

class CmConnectorProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_wEcho = StartEchoServer(m_Echo);
        ASSERT_NE(m_wEcho, 0);
        // The manager first: made later, it would start its getters anew.
        ASSERT_NE(CCmHttpProxyManager::Instance(), nullptr);
        m_pGetter = CCmHttpProxyInfoGetterByUpperLayer::Instance();
        CCmHttpAuthInfoGetterByUpperLayer::Instance()->RegisterNotifaction(nullptr);
    }

    // The host's new list; what the manager filed of the old one goes.
    void UseProxies(const std::string& aList)
    {
        CCmHttpProxyManager::Instance()->InitGetterArray(TRUE);
        m_pGetter->SetProxy(CCmString(), CCmString(aList));
    }

    static std::string Proxy(const char* aKind, WORD aPort)
    {
        return std::string(aKind) + " 127.0.0.1:" + std::to_string(aPort);
    }

    CmTestPeer m_Echo;
    WORD m_wEcho = 0;
    CCmHttpProxyInfoGetterByUpperLayer* m_pGetter = nullptr;
    CmTestSettingsHome m_Home;
};

TEST_F(CmConnectorProxyTest, AnHttpTunnelCarriesAnEcho)
{
    CmTestPeer proxy;
    const WORD port = StartScriptPeer(proxy, kHttpProxy, {"tunnel", std::to_string(m_wEcho)});
    UseProxies(Proxy("PROXY", port));
    CTestTypeConnect run;
    ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("127.0.0.1", m_wEcho)), CM_OK);
    const std::string target = "127.0.0.1:" + std::to_string(m_wEcho);
    EXPECT_EQ(proxy.ReadLine(), "b'CONNECT " + target + " HTTP/1.1\\r\\nHost: " + target +
                                    "\\r\\nAccept: */*\\r\\nUser-Agent: torva corvex\\r\\nProxy-Connection: "
                                    "keep-alive\\r\\nContent-Length: 0'");
    EXPECT_TRUE(run.Echo("through the tunnel", "through the tunnel"));
    EXPECT_EQ(run.Type(), CCmConnectionManager::CTYPE_TCP);
}

TEST_F(CmConnectorProxyTest, ATunnelOpensWhateverItsAnswerAnnounces)
{
    // A success answer to CONNECT has no body; informational answers come
    // before it.
    for (const char* mode : {"chunked", "hugelen", "continue"}) {
        SCOPED_TRACE(mode);
        CmTestPeer proxy;
        const WORD port = StartScriptPeer(proxy, kHttpProxy, {mode, std::to_string(m_wEcho)});
        UseProxies(Proxy("PROXY", port));
        CTestTypeConnect run;
        ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("127.0.0.1", m_wEcho)),
                  CM_OK);
        EXPECT_TRUE(run.Echo("0\r\n\r\n", "0\r\n\r\n"));
    }
}

TEST_F(CmConnectorProxyTest, WithoutATunnelTheConnectionGoesToTheProxyItself)
{
    // The echo server stands for the proxy: whatever is sent reaches it as is.
    UseProxies(Proxy("PROXY", m_wEcho));
    CTestTypeConnect run;
    ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_TO_BROWER_PROXY, CCmInetAddr("dest.test", 443)), CM_OK);
    EXPECT_TRUE(run.Echo("GET http://dest.test/ HTTP/1.1\r\n\r\n", "GET http://dest.test/ HTTP/1.1\r\n\r\n"));
}

TEST_F(CmConnectorProxyTest, TheRequestLineAndHostFollowThePort)
{
    struct Case
    {
        WORD port;
        const char* line;
        const char* host;
    };
    const Case cases[] = {
        {443, "CONNECT dest.test:443 HTTP/1.1", "Host: dest.test"},
        {80, "CONNECT dest.test:80 HTTP/1.1", "Host: dest.test"},
        {8080, "CONNECT dest.test:8080 HTTP/1.1", "Host: dest.test:8080"},
    };
    CmTestPeer proxy;
    const WORD port = StartScriptPeer(proxy, kHttpProxy, {"502"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        UseProxies(Proxy("PROXY", port));
        CTestTypeConnect run;
        EXPECT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("dest.test", c.port)),
                  CM_ERROR_NETWORK_PROXY_SERVER_ERROR);
        const std::string head = proxy.ReadLine();
        EXPECT_EQ(head.rfind(std::string("b'") + c.line + "\\r\\n" + c.host + "\\r\\n", 0), 0u) << head;
    }
}

TEST_F(CmConnectorProxyTest, BytesThatFollowTheAnswerArriveFirst)
{
    CmTestPeer proxy;
    const WORD port = StartScriptPeer(proxy, kHttpProxy, {"extra", std::to_string(m_wEcho)});
    UseProxies(Proxy("PROXY", port));
    CTestTypeConnect run;
    ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("127.0.0.1", m_wEcho)), CM_OK);
    EXPECT_TRUE(CmTestWaitUntil([&] { return run.m_Sink.Received() == "early"; }, 3000));
    EXPECT_TRUE(run.Echo("+echo", "early+echo"));
}

TEST_F(CmConnectorProxyTest, AServerErrorEndsTheChainAndARefusalMovesOn)
{
    CmTestPeer bad;
    CmTestPeer good;
    const WORD wGood = StartScriptPeer(good, kHttpProxy, {"tunnel", std::to_string(m_wEcho)});
    {
        const WORD wBad = StartScriptPeer(bad, kHttpProxy, {"502"});
        UseProxies(Proxy("PROXY", wBad) + "; " + Proxy("PROXY", wGood));
        CTestTypeConnect run;
        EXPECT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("127.0.0.1", m_wEcho)),
                  CM_ERROR_NETWORK_PROXY_SERVER_ERROR);
        EXPECT_FALSE(bad.ReadLine().empty());
        EXPECT_EQ(good.ReadLine(300), "");
        bad.Stop();
    }
    const WORD wRefusing = StartScriptPeer(bad, kHttpProxy, {"403"});
    UseProxies(Proxy("PROXY", wRefusing) + "; " + Proxy("PROXY", wGood));
    CTestTypeConnect run;
    ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("127.0.0.1", m_wEcho)), CM_OK);
    EXPECT_EQ(run.m_ConnectSink.m_nIndications.load(), 1);
    EXPECT_TRUE(run.Echo("second proxy", "second proxy"));
}

TEST_F(CmConnectorProxyTest, ThreeDeadProxiesGiveOneNoProxyAndTheListsRewind)
{
    const CmTestRefusedPort closed1;
    const CmTestRefusedPort closed2;
    const CmTestRefusedPort closed3;
    const int p1 = closed1.Port();
    const int p2 = closed2.Port();
    const int p3 = closed3.Port();
    UseProxies("PROXY 127.0.0.1:" + std::to_string(p1) + "; PROXY 127.0.0.1:" + std::to_string(p2) +
               "; SOCKS 127.0.0.1:" + std::to_string(p3));
    CTestTypeConnect run;
    EXPECT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("127.0.0.1", m_wEcho)),
              CM_ERROR_NETWORK_NO_PROXY);
    FlushNetwork();
    EXPECT_EQ(run.m_ConnectSink.m_nIndications.load(), 1);
    CCmHttpProxyInfo* pInfo = nullptr;
    ASSERT_EQ(CCmHttpProxyManager::Instance()->GetProxyInfo(CCmString("127.0.0.1"), m_wEcho, pInfo),
              ICmHttpProxyInfoGetter::NEXT_SUCCESS);
    EXPECT_EQ(pInfo->GetPort(), p1);
    pInfo->ReleaseReference();
}

// A last proxy whose connect fails in the call itself ends the attempt
// there, with its guard: nothing is reported later.
TEST_F(CmConnectorProxyTest, AProxyFailingAtOnceLeavesNoGuardBehind)
{
    // A TCP connect to the broadcast address fails before it starts.
    UseProxies("SOCKS 255.255.255.255:1080");
    CTestUpper upper;
    std::unique_ptr<CCmConnectorProxyT<CTestUpper, CCmTransportTcp, CCmSocketTcp>> pConnector;
    OnNetwork([&] {
        pConnector.reset(new CCmConnectorProxyT<CTestUpper, CCmTransportTcp, CCmSocketTcp>(NetworkReactor(), upper, 1));
        pConnector->SetGuard(CCmTimeValue(0, 100000));
        EXPECT_EQ(pConnector->Connect(CCmInetAddr("127.0.0.1", m_wEcho)), CM_ERROR_NETWORK_NO_PROXY);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(upper.m_nIndications.load(), 0);
    OnNetwork([&] { pConnector.reset(); });
    FlushNetwork();
}

// A destination known by its name and its address is one host to the
// proxy lists: after a dead proxy the attempt goes on to the next one.
TEST_F(CmConnectorProxyTest, ANamedAddressMovesOnToItsNextProxy)
{
    const CmTestRefusedPort closed;
    CmTestPeer good;
    const WORD wGood = StartScriptPeer(good, kHttpProxy, {"tunnel", std::to_string(m_wEcho)});
    UseProxies("PROXY 127.0.0.1:" + std::to_string(closed.Port()) + "; " + Proxy("PROXY", wGood));
    CCmInetAddr dest("echo.test", m_wEcho);
    dest.SetIpAddrByString("127.0.0.1");
    dest.Lock();
    CTestTypeConnect run;
    ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, dest), CM_OK);
    EXPECT_EQ(good.ReadLine().find("b'CONNECT echo.test:" + std::to_string(m_wEcho) + " "), 0u);
    EXPECT_TRUE(run.Echo("next proxy", "next proxy"));
}

TEST_F(CmConnectorProxyTest, ATunnelClosedRightAfterItsAnswerIsNotTaken)
{
    CmTestPeer proxy;
    const WORD port = StartScriptPeer(proxy, kHttpProxy, {"dead"});
    UseProxies(Proxy("PROXY", port));
    CTestTypeConnect run;
    const CmResult rv = run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("127.0.0.1", m_wEcho));
    EXPECT_NE(rv, CM_OK);
    EXPECT_FALSE(run.m_ConnectSink.m_bHadTransport);
}

TEST_F(CmConnectorProxyTest, ProxyCredentialsOpenTheTunnelAndStayOutOfTheTraces)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    CmTestPeer proxy;
    const WORD port = StartScriptPeer(proxy, kHttpProxy, {"basic", std::to_string(m_wEcho), "bob:s3cret-pw"});
    UseProxies(Proxy("PROXY", port));
    CCmHttpAuthInfoGetterByUpperLayer::Instance()->SetUserNameAndPassword("bob", "s3cret-pw", FALSE);
    CTestTypeConnect run;
    ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("127.0.0.1", m_wEcho)), CM_OK);
    EXPECT_EQ(proxy.ReadLine().find("Proxy-Authorization"), std::string::npos);
    EXPECT_NE(proxy.ReadLine().find("Proxy-Authorization: Basic Ym9iOnMzY3JldC1wdw=="), std::string::npos);
    EXPECT_TRUE(run.Echo("authorised", "authorised"));
    EXPECT_FALSE(trace.Contains("s3cret-pw"));
    EXPECT_FALSE(trace.Contains("Ym9iOnMzY3JldC1wdw"));
}

TEST_F(CmConnectorProxyTest, WrongProxyCredentialsEndTheChain)
{
    CmTestPeer proxy;
    const WORD port = StartScriptPeer(proxy, kHttpProxy, {"basic", std::to_string(m_wEcho), "bob:s3cret-pw"});
    UseProxies(Proxy("PROXY", port));
    CCmHttpAuthInfoGetterByUpperLayer::Instance()->SetUserNameAndPassword("bob", "wrong", FALSE);
    CTestTypeConnect run;
    EXPECT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("127.0.0.1", m_wEcho)),
              CM_ERROR_NETWORK_PROXY_AUTH_FAILED);
}

TEST_F(CmConnectorProxyTest, SocksRequestsCarryThePartsBytes)
{
    struct Case
    {
        const char* mode;
        const char* host;
        std::vector<std::string> blocks;
        const char* early;
    };
    const std::string port = PortHex(m_wEcho);
    const std::string nameHex = Hex("echo.test");
    const Case cases[] = {
        {"grant", "127.0.0.1", {"0401" + port + "7f000001" + Hex(std::string("trv", 4))}, ""},
        {"grant", "echo.test", {"050100", "0501000309" + nameHex + port}, ""},
        {"five", "127.0.0.1", {"0401" + port + "7f000001" + Hex(std::string("trv", 4)), "050100",
                               "05010001" "7f000001" + port}, ""},
        {"split", "echo.test", {"050100", "0501000309" + nameHex + port}, ""},
        {"extra", "echo.test", {"050100", "0501000309" + nameHex + port}, "early"},
        {"grant", "", {"050100", "0501000300" + port}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.host);
        CmTestPeer socks;
        const WORD wSocks = StartScriptPeer(socks, kSocksProxy, {c.mode, std::to_string(m_wEcho)});
        UseProxies(Proxy("SOCKS", wSocks));
        CTestTypeConnect run;
        CCmInetAddr dest(c.host, m_wEcho);
        // An empty host goes as a name of no characters.
        if (!*c.host)
            dest.SetUnResolve();
        ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, dest), CM_OK);
        for (const std::string& block : c.blocks)
            EXPECT_EQ(socks.ReadLine(), block);
        EXPECT_TRUE(run.Echo("socks", std::string(c.early) + "socks"));
    }
}

// An IPv6 destination, as an address or as its text (bare or in brackets),
// goes as its 16 bytes (type 4), never as a name.
TEST_F(CmConnectorProxyTest, AnIpv6DestinationGoesAsItsAddress)
{
    sockaddr_in6 sa = {};
    sa.sin6_family = AF_INET6;
    sa.sin6_port = htons(m_wEcho);
    inet_pton(AF_INET6, "::1", &sa.sin6_addr);
    CCmInetAddr resolved;
    ASSERT_EQ(resolved.SetIpAddrPortBySock(reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), CM_OK);
    struct Case
    {
        const char* name;
        CCmInetAddr addr;
    };
    const Case cases[] = {
        {"address", resolved},
        {"text", CCmInetAddr("::1", m_wEcho)},
        {"text in brackets", CCmInetAddr("[::1]", m_wEcho)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CmTestPeer socks;
        const WORD wSocks = StartScriptPeer(socks, kSocksProxy, {"grant", std::to_string(m_wEcho)});
        UseProxies(Proxy("SOCKS", wSocks));
        CTestTypeConnect run;
        ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, c.addr), CM_OK);
        EXPECT_EQ(socks.ReadLine(), "050100");
        EXPECT_EQ(socks.ReadLine(), "05010004" + std::string(30, '0') + "01" + PortHex(m_wEcho));
    }
}

// A SOCKS connector that has granted its tunnel and is connected again
// without being closed has no message for its state: the new attempt fails
// with 10006.
TEST_F(CmConnectorProxyTest, ASocksConnectorConnectedAgainAfterItsGrantFails)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    CmTestPeer socks;
    const WORD wSocks = StartScriptPeer(socks, kSocksProxy, {"grant", std::to_string(m_wEcho)});
    CCmComAutoPtr<CCmHttpProxyInfo> pProxy(new CCmHttpProxyInfo);
    pProxy->Init(CCmString("127.0.0.1:" + std::to_string(wSocks)), CCmHttpProxyInfo::SOCK5_PROXY);
    CRecordingPathSink owner;
    std::unique_ptr<CTestProxyPath> pPath;
    std::unique_ptr<CTestSocksConnector> pSocks;
    OnNetwork([&] {
        pPath.reset(new CTestProxyPath(NetworkReactor(), owner, 1));
        pSocks.reset(new CTestSocksConnector(NetworkReactor(), *pPath, pProxy.Get()));
        EXPECT_EQ(pSocks->Connect(CCmInetAddr("echo.test", m_wEcho)), 0);
    });
    ASSERT_TRUE(CmTestWaitUntil([&] {
        int nReports = 0;
        OnNetwork([&] { nReports = owner.m_nReports; });
        return nReports == 1;
    }, 3000));
    trace.Clear();
    OnNetwork([&] {
        EXPECT_EQ(pSocks->GetState(), CTestSocksConnector::STATE_SUCCESS);
        pSocks->SetProxyInfo(pProxy.Get());
        EXPECT_EQ(pSocks->Connect(CCmInetAddr("echo.test", m_wEcho)), 0);
    });
    EXPECT_TRUE(CmTestWaitUntil([&] { return trace.Contains("OnConnectIndication, aReason = 10006"); }, 3000));
    OnNetwork([&] {
        pSocks.reset();
        pPath.reset();
    });
    FlushNetwork();
}

// Bytes that reach a SOCKS connector that awaits no reply are left unread:
// the attempt goes on and its owner hears nothing.
TEST_F(CmConnectorProxyTest, BytesOutsideAnExchangeLeaveTheSocksConnectorAsItWas)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    CCmComAutoPtr<CCmHttpProxyInfo> pProxy(new CCmHttpProxyInfo);
    pProxy->Init(CCmString("127.0.0.1:1080"), CCmHttpProxyInfo::SOCK5_PROXY);
    CRecordingPathSink owner;
    OnNetwork([&] {
        CTestProxyPath path(NetworkReactor(), owner, 1);
        CTestSocksConnector socks(NetworkReactor(), path, pProxy.Get());
        CCmMessageBlock mb(2u, "\x05\x00", CCmMessageBlock::DONT_DELETE, 2u);
        socks.OnReceive(mb, nullptr, nullptr);
        EXPECT_EQ(socks.GetState(), CTestSocksConnector::STATE_IDLE);
    });
    FlushNetwork();
    EXPECT_EQ(owner.m_nReports, 0);
    EXPECT_FALSE(trace.Contains("CCmConnectorSocksProxyT::OnReceive"));
}

TEST_F(CmConnectorProxyTest, RefusingSocksProxiesAreLeftForTheNext)
{
    for (const char* mode : {"nomethod", "userpass", "short", "reject"}) {
        SCOPED_TRACE(mode);
        CmTestPeer refusing;
        CmTestPeer granting;
        const WORD wRefusing = StartScriptPeer(refusing, kSocksProxy, {mode, std::to_string(m_wEcho)});
        const WORD wGranting = StartScriptPeer(granting, kSocksProxy, {"grant", std::to_string(m_wEcho)});
        UseProxies(Proxy("SOCKS", wRefusing) + "; " + Proxy("SOCKS", wGranting));
        CTestTypeConnect run;
        ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("echo.test", m_wEcho)),
                  CM_OK);
        EXPECT_EQ(refusing.ReadLine(), "050100");
        EXPECT_TRUE(run.Echo("next", "next"));
        // Alone, the refusing proxy leaves nothing to try.
        UseProxies(Proxy("SOCKS", wRefusing));
        CTestTypeConnect alone;
        EXPECT_EQ(alone.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("echo.test", m_wEcho)),
                  CM_ERROR_NETWORK_NO_PROXY);
    }
}

// The connectors' lines carry their names; each SOCKS refusal names the
// step it failed at, with the proxy's first two bytes as signed numbers.
TEST_F(CmConnectorProxyTest, ProxyConnectorsTraceUnderTheirNames)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    {
        trace.Clear();
        CmTestPeer proxy;
        const WORD port = StartScriptPeer(proxy, kHttpProxy, {"tunnel", std::to_string(m_wEcho)});
        UseProxies(Proxy("PROXY", port));
        CTestTypeConnect run;
        ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("127.0.0.1", m_wEcho)),
                  CM_OK);
        EXPECT_TRUE(trace.Contains("CCmConnectorHttpProxyT::Connect, Host =  addr =127.0.0.1 port = "));
        EXPECT_TRUE(trace.Contains("CCmConnectorHttpProxyT::OnReceive, len=0 lState=200 this="));
        EXPECT_FALSE(trace.Contains("CCmConnectorHttpProxy::"));
    }
    // A destination known by its name only is asserted as unresolved.
    struct Case {
        const char* mode;
        const char* host;
        const char* line;
        bool unresolved;
    } const kCases[] = {
        {"nomethod", "echo.test", "CCmConnectorSocksProxyT::OnReceive, fail1, len=2 buf[0]=5 buf[1]=-1 this=", true},
        {"reject", "127.0.0.1", "CCmConnectorSocksProxyT::OnReceive, fail2, len=8 buf[0]=0 buf[1]=91 this=", false},
        {"reject", "echo.test", "CCmConnectorSocksProxyT::OnReceive, fail3, len=10 buf[0]=5 buf[1]=1 this=", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.host);
        trace.Clear();
        CmTestPeer socks;
        const WORD wSocks = StartScriptPeer(socks, kSocksProxy, {c.mode, std::to_string(m_wEcho)});
        UseProxies(Proxy("SOCKS", wSocks));
        CTestTypeConnect run;
        EXPECT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr(c.host, m_wEcho)),
                  CM_ERROR_NETWORK_NO_PROXY);
        EXPECT_TRUE(trace.Contains(c.line));
        EXPECT_TRUE(trace.Contains("CCmConnectorSocksProxyT::Connect, addr ="));
        EXPECT_EQ(trace.Contains("Assert failed: aAddr.IsResolved()"), c.unresolved);
        EXPECT_FALSE(trace.Contains("CCmConnectorSocksProxy::"));
    }
}

// A listener whose accept queue is full: a connect to it never completes.
constexpr const char* kBlackhole = R"PY(
import socket, time
s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(0)
filler = [socket.socket() for _ in range(4)]
for f in filler:
    f.setblocking(False)
    try: f.connect(s.getsockname())
    except BlockingIOError: pass
print(s.getsockname()[1], flush=True)
time.sleep(60)
)PY";

TEST_F(CmConnectorProxyTest, TheGuardMovesOnFromAProxyNeverReachedButWaitsForOneThatAnswersLate)
{
    CmTestPeer blackhole;
    const WORD wHole = StartScriptPeer(blackhole, kBlackhole, {});
    CmTestPeer silent;
    const WORD wSilent = StartScriptPeer(silent, kHttpProxy, {"silent"});
    CmTestPeer good;
    const WORD wGood = StartScriptPeer(good, kHttpProxy, {"tunnel", std::to_string(m_wEcho)});
    CRecordingSink sink;
    CTestUpper upper;
    upper.m_pSink = &sink;
    std::unique_ptr<CCmConnectorProxyT<CTestUpper, CCmTransportTcp, CCmSocketTcp>> pConnector;
    const auto start = [&](const std::string& aList) {
        UseProxies(aList);
        OnNetwork([&] {
            pConnector.reset(
                new CCmConnectorProxyT<CTestUpper, CCmTransportTcp, CCmSocketTcp>(NetworkReactor(), upper, 1));
            pConnector->SetGuard(CCmTimeValue(0, 300000));
            EXPECT_EQ(pConnector->Connect(CCmInetAddr("127.0.0.1", m_wEcho)), 0);
        });
    };
    // Never reached: after the guard the next proxy connects.
    start(Proxy("PROXY", wHole) + "; " + Proxy("PROXY", wGood));
    ASSERT_TRUE(CmTestWaitUntil([&] { return upper.m_nIndications.load() == 1; }, 3000));
    EXPECT_EQ(upper.m_nReason.load(), CM_OK);
    EXPECT_FALSE(good.ReadLine().empty());
    // Reached but silent: the guard lets it be.
    start(Proxy("PROXY", wSilent) + "; " + Proxy("PROXY", wGood));
    EXPECT_FALSE(silent.ReadLine().empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(upper.m_nIndications.load(), 1);
    OnNetwork([&] {
        pConnector.reset();
        upper.m_pTransport = nullptr;
    });
    FlushNetwork();
}

// What a connector gone learnt of its proxy goes with it: a later attempt
// that never reaches the same proxy is not taken for one that did.
TEST_F(CmConnectorProxyTest, AConnectorGoneLeavesNoProgressForTheNext)
{
    CmTestPeer silent;
    const WORD wSilent = StartScriptPeer(silent, kHttpProxy, {"silent"});
    CmTestPeer blackhole;
    const WORD wHole = StartScriptPeer(blackhole, kBlackhole, {});
    CmTestPeer good;
    const WORD wGood = StartScriptPeer(good, kHttpProxy, {"tunnel", std::to_string(m_wEcho)});
    CTestUpper upper;
    using CProxyConnector = CCmConnectorProxyT<CTestUpper, CCmTransportTcp, CCmSocketTcp>;
    std::unique_ptr<CProxyConnector> pReached;
    UseProxies(Proxy("PROXY", wSilent));
    OnNetwork([&] {
        pReached.reset(new CProxyConnector(NetworkReactor(), upper, 1));
        EXPECT_EQ(pReached->Connect(CCmInetAddr("127.0.0.1", m_wEcho)), 0);
    });
    EXPECT_FALSE(silent.ReadLine().empty());
    OnNetwork([&] { pReached.reset(); });
    FlushNetwork();

    CRecordingSink sink;
    upper.m_pSink = &sink;
    std::unique_ptr<CProxyConnector> pNext;
    UseProxies(Proxy("PROXY", wHole) + "; " + Proxy("PROXY", wGood));
    OnNetwork([&] {
        pNext.reset(new CProxyConnector(NetworkReactor(), upper, 1));
        pNext->SetGuard(CCmTimeValue(0, 300000));
        EXPECT_EQ(pNext->Connect(CCmInetAddr("127.0.0.1", m_wEcho)), 0);
    });
    EXPECT_TRUE(CmTestWaitUntil([&] { return upper.m_nIndications.load() == 1; }, 3000));
    EXPECT_EQ(upper.m_nReason.load(), CM_OK);
    OnNetwork([&] {
        pNext.reset();
        upper.m_pTransport = nullptr;
    });
    FlushNetwork();
}

// A proxy that answers a byte a second: SOCKS 4 (its reply), SOCKS 5 (its
// method reply, then its connect reply) or HTTP (its CONNECT answer's head).
constexpr const char* kTricklingProxy = R"PY(
import socket, threading, time
s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(16)
print(s.getsockname()[1], flush=True)
def trickle(c, data):
    for i in range(len(data)):
        c.sendall(data[i:i + 1]); time.sleep(1)
def serve(c):
    try:
        d = c.recv(4096)
        print(d[:1].hex(), flush=True)
        if d[:1] == b'\x04':
            trickle(c, b'\x00\x5a\x00\x00\x00\x00\x00\x00')
        elif d[:1] == b'\x05':
            trickle(c, b'\x05\x00')
            c.recv(4096)
            trickle(c, b'\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x50')
        else:
            trickle(c, b'HTTP/1.1 200 Connection established\r\n\r\n')
    except OSError:
        pass
while True:
    c, _ = s.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)PY";

// Replies that come a byte at a time hold a path through a proxy no longer
// than the connect's bound, which counts from its start: the connection
// ends with the time-out as for a silent proxy.
TEST_F(CmConnectorProxyTest, TricklingProxiesEndAtTheConnectBound)
{
    CmTestPeer trickling;
    const WORD wTrickling = StartScriptPeer(trickling, kTricklingProxy, {});
    ASSERT_NE(wTrickling, 0);
    constexpr double kBound = 2;
    struct Case
    {
        const char* proxy;
        const char* host;  // a name goes to a SOCKS proxy in SOCKS 5
        const char* firstByte;
    } const kCases[] = {
        {"SOCKS", "127.0.0.1", "04"},
        {"SOCKS", "echo.test", "05"},
        {"PROXY", "127.0.0.1", "43"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.proxy) + " to " + c.host);
        UseProxies(Proxy(c.proxy, wTrickling));
        CRecordingConnectSink connect;
        CCmComAutoPtr<ICmConnector> pConnector;
        const auto start = std::chrono::steady_clock::now();
        OnNetwork([&] {
            ICmConnector* pMade = nullptr;
            ASSERT_EQ(CCmConnectionManager::Instance()->CreateConnectionClient(
                          CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, pMade),
                      CM_OK);
            pConnector = pMade;
            pMade->ReleaseReference();
            CCmTimeValue bound(static_cast<long>(kBound), 0);
            pConnector->AsycConnect(&connect, CCmInetAddr(c.host, m_wEcho), &bound);
        });
        EXPECT_TRUE(CmTestWaitUntil([&] { return connect.m_nIndications.load() > 0; },
                                    static_cast<int>((kBound + 5) * 1000)));
        const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(trickling.ReadLine(), c.firstByte);
        EXPECT_EQ(connect.m_nReason.load(), CM_ERROR_NETWORK_CONNECT_TIMEOUT);
        EXPECT_FALSE(connect.m_bHadTransport);
        EXPECT_GE(dSeconds, kBound - 0.1);
        EXPECT_LE(dSeconds, kBound + 5);
        OnNetwork([&] {
            pConnector->CancelConnect(CM_OK);
            pConnector = nullptr;
        });
        FlushNetwork();
    }
}

// The proxy path hears a tunnel opened without a transport as a failure of
// its socket, never as a success without one.
TEST(CmConnectorHttpProxy, ATunnelOpenedWithoutItsTransportIsASocketError)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    CRecordingPathSink owner;
    CTestProxyPath path(nullptr, owner, 1);
    CTestHttpConnector tunnel(nullptr, path);
    CCmComAutoPtr<CCmHttpProxyInfo> pProxy(new CCmHttpProxyInfo);
    pProxy->Init(CCmString("127.0.0.1:3128"), CCmHttpProxyInfo::HTTP_PROXY);
    // The channel's connection is gone by the time the proxy's answer
    // comes: the 200 leaves no transport to hand over.
    CCmComAutoPtr<CFuzzChannel> pChannel = CmFuzzTunnelChannel(pProxy.Get());
    pChannel->Attach(nullptr, &tunnel);
    tunnel.TakeChannel(pChannel.Get(), pProxy.Get());
    const std::string head = "HTTP/1.1 200 Connection established\r\n\r\n";
    CCmMessageBlock mb(static_cast<DWORD>(head.size()), head.data(), CCmMessageBlock::DONT_DELETE,
                       static_cast<DWORD>(head.size()));
    static_cast<CCmChannelHttpBase*>(pChannel.Get())->OnReceive(mb, nullptr, nullptr);
    EXPECT_EQ(owner.m_nReports, 1);
    EXPECT_EQ(owner.m_nReason, CM_ERROR_NETWORK_SOCKET_ERROR);
    EXPECT_EQ(owner.m_hHandle, CM_INVALID_HANDLE);
    EXPECT_FALSE(trace.Contains("CmConnectorProxyT.h"));
    tunnel.Close(CM_OK);
    pChannel->Disconnect(CM_OK);
}

// A tunnel connector of a proxy path of its own, its current attempt a
// channel to the HTTP proxy on 127.0.0.1:aProxyPort taken over as made, with
// no connection; all of it made and let go on the network thread.
class CTunnelOnChannel
{
public:
    explicit CTunnelOnChannel(WORD aProxyPort) : m_pProxy(new CCmHttpProxyInfo)
    {
        m_pProxy->Init(CCmString("127.0.0.1:" + std::to_string(aProxyPort)), CCmHttpProxyInfo::HTTP_PROXY);
        OnNetwork([this] {
            m_pPath.reset(new CTestProxyPath(NetworkReactor(), m_Owner, 1));
            m_pTunnel.reset(new CTestHttpConnector(NetworkReactor(), *m_pPath));
            m_pChannel = CmFuzzTunnelChannel(m_pProxy.Get());
            m_pChannel->Attach(nullptr, m_pTunnel.get());
            m_pTunnel->TakeChannel(m_pChannel.Get(), m_pProxy.Get());
        });
    }
    ~CTunnelOnChannel()
    {
        OnNetwork([this] {
            m_pTunnel.reset();
            m_pPath.reset();
            m_pChannel = nullptr;
        });
        FlushNetwork();
    }

    // The proxy's 200 as the taken channel reads it; on the network thread.
    void Grant()
    {
        const std::string head = "HTTP/1.1 200 Connection established\r\n\r\n";
        CCmMessageBlock mb(static_cast<DWORD>(head.size()), head.data(), CCmMessageBlock::DONT_DELETE,
                           static_cast<DWORD>(head.size()));
        static_cast<CCmChannelHttpBase*>(m_pChannel.Get())->OnReceive(mb, nullptr, nullptr);
    }

    CCmComAutoPtr<CCmHttpProxyInfo> m_pProxy;
    CRecordingPathSink m_Owner;
    std::unique_ptr<CTestProxyPath> m_pPath;
    std::unique_ptr<CTestHttpConnector> m_pTunnel;
    CCmComAutoPtr<CFuzzChannel> m_pChannel;
};

// A tunnel connector connected again while it still holds a channel lets
// the old channel go for good: an answer that channel still gets reaches
// no one.
TEST_F(CmConnectorProxyTest, AChannelLeftByASecondConnectAnswersNoOne)
{
    CmTestPeer silent;
    const WORD wSilent = StartScriptPeer(silent, kHttpProxy, {"silent"});
    CTunnelOnChannel run(wSilent);
    OnNetwork([&] { EXPECT_EQ(run.m_pTunnel->Connect(CCmInetAddr("127.0.0.1", m_wEcho)), 0); });
    EXPECT_FALSE(silent.ReadLine().empty());
    OnNetwork([&] { run.Grant(); });
    FlushNetwork();
    EXPECT_EQ(run.m_Owner.m_nReports, 0);
}

// The proxy given stays with the tunnel connector until it is closed: an
// attempt answered 200 leaves it for the next Connect.
TEST_F(CmConnectorProxyTest, ATunnelConnectorKeepsItsProxyAfterAnAnswer)
{
    CmTestPeer silent;
    const WORD wSilent = StartScriptPeer(silent, kHttpProxy, {"silent"});
    CTunnelOnChannel run(wSilent);
    OnNetwork([&] {
        run.Grant();
        EXPECT_EQ(run.m_Owner.m_nReports, 1);
        EXPECT_EQ(run.m_pTunnel->Connect(CCmInetAddr("127.0.0.1", m_wEcho)), 0);
    });
    EXPECT_EQ(silent.ReadLine().rfind("b'CONNECT 127.0.0.1:" + std::to_string(m_wEcho) + " HTTP/1.1", 0), 0u);
}

TEST(CmSocksReply, RepliesAreJudgedWhenComplete)
{
    using S = CTestSocksConnector;
    const auto socks4 = CCmHttpProxyInfo::SOCK4_PROXY;
    const auto socks5 = CCmHttpProxyInfo::SOCK5_PROXY;
    struct Case
    {
        S::SOCKS_STATE state;
        CCmHttpProxyInfo::PROXY_TYPE type;
        std::string reply;
        int judged;
    };
    const Case cases[] = {
        {S::STATE_CONNECT_PROXY, socks5, std::string("\x05", 1), 0},
        {S::STATE_CONNECT_PROXY, socks5, std::string("\x05\x00", 2), 2},
        {S::STATE_CONNECT_PROXY, socks5, std::string("\x05\x02", 2), 2},
        {S::STATE_CONNECT_PROXY, socks5, std::string("\x05\xff", 2), -1},
        {S::STATE_CONNECT_PROXY, socks5, std::string("\x04\x00", 2), -1},
        {S::STATE_CONNECT_REMOTE, socks5, std::string("\x05\x00\x00\x01\x7f\x00\x00\x01\x00", 9), 0},
        {S::STATE_CONNECT_REMOTE, socks5, std::string("\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x50xy", 12), 10},
        {S::STATE_CONNECT_REMOTE, socks5, std::string("\x05\x00\x00\x03\x03" "abc\x00\x50", 10), 10},
        // A bound name too short for ten bytes: the reply still has ten.
        {S::STATE_CONNECT_REMOTE, socks5, std::string("\x05\x00\x00\x03\x00\x00\x50", 7), 0},
        {S::STATE_CONNECT_REMOTE, socks5, std::string("\x05\x00\x00\x03\x01" "a\x00\x50xy", 10), 10},
        {S::STATE_CONNECT_REMOTE, socks5, std::string("\x05\x00\x00\x04", 4) + std::string(18, '\0'), 22},
        {S::STATE_CONNECT_REMOTE, socks5, std::string("\x05\x01", 2), -1},
        {S::STATE_CONNECT_REMOTE, socks5, std::string("\x05\x00\x00\x09\x00", 5), 0},
        {S::STATE_CONNECT_REMOTE, socks5, std::string("\x05\x00\x00\x09\x00\x00\x00\x00\x00\x50xy", 12), 10},
        {S::STATE_CONNECT_REMOTE, socks5, std::string("\x05\x01\x00\x09\x00\x00\x00\x00\x00\x50", 10), -1},
        {S::STATE_CONNECT_REMOTE, socks4, std::string("\x00\x5a\x00\x00\x00\x00\x00", 7), 0},
        {S::STATE_CONNECT_REMOTE, socks4, std::string("\x00\x5a\x00\x00\x00\x00\x00\x00z", 9), 8},
        {S::STATE_CONNECT_REMOTE, socks4, std::string("\x00\x5b", 2), -1},
        {S::STATE_CONNECT_REMOTE, socks4, std::string("\x05\xff", 2), -2},
        {S::STATE_CONNECT_REMOTE, socks4, std::string("\x05", 1), 0},
        {S::STATE_IDLE, socks4, std::string("\x00", 1), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.reply));
        EXPECT_EQ(S::JudgeReply(c.state, c.type, c.reply), c.judged);
    }
}

TEST_F(CmConnectorProxyTest, TlsGoesThroughAnHttpTunnel)
{
    CmTestPki pki;
    ASSERT_TRUE(pki.Make());
    m_Home.WriteSettings("[Tls]\nCaFile=" + pki.Ca() + "\n");
    CmTestPeer tls;
    const WORD wTls = StartScriptPeer(tls, kTlsEchoServer, {pki.Cert("good"), pki.Key("good"), "echo"});
    CmTestPeer proxy;
    const WORD port = StartScriptPeer(proxy, kHttpProxy, {"tunnel", std::to_string(wTls)});
    UseProxies(Proxy("PROXY", port));
    CCmInetAddr addr("localhost", wTls);
    addr.Lock();
    CTestTypeConnect run;
    ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY, addr), CM_OK);
    EXPECT_EQ(proxy.ReadLine().rfind("b'CONNECT localhost:" + std::to_string(wTls) + " HTTP/1.1", 0), 0u);
    EXPECT_EQ(run.Type(), CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY);
    EXPECT_TRUE(run.Echo("tls in a tunnel", "tls in a tunnel"));
}

TEST_F(CmConnectorProxyTest, BothTlsPathsRaceAndEitherMayWin)
{
    CmTestPki pki;
    ASSERT_TRUE(pki.Make());
    m_Home.WriteSettings("[Tls]\nCaFile=" + pki.Ca() + "\n");
    CmTestPeer tls;
    const WORD wTls = StartScriptPeer(tls, kTlsEchoServer, {pki.Cert("good"), pki.Key("good"), "echo"});
    {
        // No proxy for the host: the direct path goes on alone.
        UseProxies("DIRECT");
        CCmInetAddr addr("localhost", wTls);
        addr.Lock();
        CTestTypeConnect run;
        ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_SSL, addr), CM_OK);
        EXPECT_EQ(run.Type(), CCmConnectionManager::CTYPE_SSL_DIRECT);
    }
    // Nothing answers the port directly; the proxy knows the way.
    CmTestPeer proxy;
    const WORD port = StartScriptPeer(proxy, kHttpProxy, {"tunnel", std::to_string(wTls)});
    UseProxies(Proxy("PROXY", port));
    const CmTestRefusedPort closed;
    CCmInetAddr addr("localhost", static_cast<WORD>(closed.Port()));
    addr.Lock();
    CTestTypeConnect run;
    ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_SSL, addr), CM_OK);
    EXPECT_EQ(run.Type(), CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY);
    EXPECT_TRUE(run.Echo("raced", "raced"));
}

// The real proxies, each run as whoever starts it with a configuration of
// its own; skipped when the program is not installed.
class CmRealProxyTest : public CmConnectorProxyTest
{
protected:
    std::string Require(const char* aProgram)
    {
        const std::string path = CmTestFindProgram(aProgram);
        return path;
    }
    void RunSquid(const std::string& aScheme);
    CmTestTempDir m_Dir;
};

TEST_F(CmRealProxyTest, TinyproxyTunnelsWithBasicCredentials)
{
    const std::string program = Require("tinyproxy");
    if (program.empty())
        GTEST_SKIP() << "tinyproxy is not installed (Debian package tinyproxy)";
    CmTestPeer daemon;
    const int port = daemon.StartOnFreePort([&](int aPort) {
        m_Dir.Write("tinyproxy.conf", "Port " + std::to_string(aPort) + "\nListen 127.0.0.1\nTimeout 10\n"
                                      "MaxClients 8\nAllow 127.0.0.1\nConnectPort " + std::to_string(m_wEcho) +
                                      "\nBasicAuth bob s3cret-pw\nLogFile \"" + m_Dir.File("tinyproxy.log") +
                                      "\"\nLogLevel Info\nPidFile \"" + m_Dir.File("tinyproxy.pid") + "\"\n");
        return std::vector<std::string>{program, "-d", "-c", m_Dir.File("tinyproxy.conf")};
    });
    ASSERT_GT(port, 0) << CmTestReadFile(m_Dir.File("tinyproxy.log"));
    UseProxies("PROXY 127.0.0.1:" + std::to_string(port));
    CCmHttpAuthInfoGetterByUpperLayer::Instance()->SetUserNameAndPassword("bob", "s3cret-pw", FALSE);
    CTestTypeConnect run;
    ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("127.0.0.1", m_wEcho)), CM_OK);
    EXPECT_TRUE(run.Echo("via tinyproxy", "via tinyproxy"));
    EXPECT_EQ(CmTestReadFile(m_Dir.File("tinyproxy.log")).find("s3cret-pw"), std::string::npos);
}

// Squid with one authentication scheme: "basic" (an MD5-crypt line that
// openssl makes) or "digest" (a plain password file).
void CmRealProxyTest::RunSquid(const std::string& aScheme)
{
    const std::string program = Require("squid");
    const std::string helper = "/usr/lib/squid/" + aScheme + (aScheme == "basic" ? "_ncsa_auth" : "_file_auth");
    if (program.empty() || access(helper.c_str(), X_OK) != 0)
        GTEST_SKIP() << "squid is not installed (Debian package squid)";
    // Started as root, squid works as its own user, which must reach the
    // files of this directory.
    std::filesystem::permissions(m_Dir.Path(), std::filesystem::perms::all);
    if (aScheme == "basic")
        m_Dir.Write("passwd", "bob:" + CmTestRun("openssl passwd -apr1 s3cret-pw | tr -d '\\n'") + "\n");
    else
        m_Dir.Write("passwd", "bob:s3cret-pw\n");
    CmTestPeer daemon;
    const std::string cacheLog = m_Dir.File("cache.log");
    const int port = daemon.StartOnFreePort(
        [&](int aPort) {
            std::remove(cacheLog.c_str());
            m_Dir.Write("squid.conf", "http_port 127.0.0.1:" + std::to_string(aPort) + "\n"
                                      "auth_param " + aScheme + " program " + helper + " " + m_Dir.File("passwd") + "\n"
                                      "auth_param " + aScheme + " realm tunnel\n"
                                      "acl users proxy_auth REQUIRED\nhttp_access allow users\nhttp_access deny all\n"
                                      "cache deny all\ncache_mem 8 MB\npid_filename " + m_Dir.File("squid.pid") + "\n"
                                      "access_log " + m_Dir.File("access.log") + "\ncache_log " + cacheLog +
                                      "\ncoredump_dir " + m_Dir.Path() + "\nshutdown_lifetime 0 seconds\n"
                                      // Its own name without a look-up.
                                      "visible_hostname localhost\n");
            return std::vector<std::string>{program, "-N", "-f", m_Dir.File("squid.conf")};
        });
    ASSERT_GT(port, 0) << "squid did not listen: " << CmTestReadFile(cacheLog);
    UseProxies("PROXY 127.0.0.1:" + std::to_string(port));
    CCmHttpAuthInfoGetterByUpperLayer::Instance()->SetUserNameAndPassword("bob", "s3cret-pw", FALSE);
    CTestTypeConnect run;
    ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("127.0.0.1", m_wEcho)), CM_OK)
        << "squid's log:\n" << CmTestReadFile(m_Dir.File("cache.log")) << "access log:\n"
        << CmTestReadFile(m_Dir.File("access.log"));
    EXPECT_TRUE(run.Echo("via squid", "via squid"));
    EXPECT_EQ(CmTestReadFile(m_Dir.File("access.log")).find("s3cret-pw"), std::string::npos);
}

TEST_F(CmRealProxyTest, SquidTunnelsWithBasicCredentials)
{
    RunSquid("basic");
}

TEST_F(CmRealProxyTest, SquidTunnelsWithDigestCredentials)
{
    RunSquid("digest");
}

// Debian's danted (dante-server, which scripts/test installs: missing, the
// tests fail) from a configuration of the test's own, at its defaults
// otherwise.
class CmDanteTest : public CmRealProxyTest
{
protected:
    // Starts danted on a free port of 127.0.0.1 with aRules after the
    // common lines; its port.
    WORD StartDante(const std::string& aExternal, const std::string& aRules)
    {
        std::string program = Require("danted");
        if (program.empty())
            program = Require("sockd");
        EXPECT_FALSE(program.empty()) << "danted is not installed (Debian package dante-server)";
        if (program.empty())
            return 0;
        const int port = m_Daemon.StartOnFreePort([&](int aPort) {
            m_Dir.Write("danted.conf", "logoutput: " + m_Dir.File("danted.log") + "\ninternal: 127.0.0.1 port = " +
                                           std::to_string(aPort) + "\nexternal: " + aExternal +
                                           "\nsocksmethod: none\nclientmethod: none\n" + aRules);
            return std::vector<std::string>{program, "-f", m_Dir.File("danted.conf"), "-p", m_Dir.File("danted.pid")};
        });
        EXPECT_GT(port, 0) << CmTestReadFile(m_Dir.File("danted.log"));
        return static_cast<WORD>(port > 0 ? port : 0);
    }
    CmTestPeer m_Daemon;
};

TEST_F(CmDanteTest, DanteSpeaksSocks4AndSocks5)
{
    const WORD port = StartDante("127.0.0.1", "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                                              "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n");
    ASSERT_NE(port, 0);
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        UseProxies("SOCKS 127.0.0.1:" + std::to_string(port));
        CTestTypeConnect run;
        ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr(host, m_wEcho)), CM_OK);
        EXPECT_TRUE(run.Echo("via dante", "via dante"));
    }
}

// A SOCKS 5 server that resolves no names (it refuses every request for a
// host name) reaches an IPv6 destination given as its text. The host's
// list names the proxy "SOCKS": SOCKS 4 carries no IPv6 address, so the
// connector speaks SOCKS 5.
TEST_F(CmDanteTest, AnIpv6DestinationThroughAServerWithoutNames)
{
    CmTestPeer echo6;
    const WORD wEcho6 = StartEchoServer(echo6, "echo", "::1");
    ASSERT_NE(wEcho6, 0);
    const WORD port = StartDante("::1", "client pass { from: 127.0.0.0/8 to: 0/0 }\n"
                                        "socks block { from: 0/0 to: . }\n"
                                        "socks pass { from: 127.0.0.0/8 to: 0/0 }\n");
    ASSERT_NE(port, 0);
    UseProxies("SOCKS 127.0.0.1:" + std::to_string(port));
    for (const char* host : {"::1", "[::1]"}) {
        SCOPED_TRACE(host);
        CTestTypeConnect run;
        ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr(host, wEcho6)), CM_OK);
        EXPECT_TRUE(run.Echo("via dante to ::1", "via dante to ::1"));
    }
// The same server refuses a name: what it does for one the connector
    // would have sent.
    CTestTypeConnect named;
    EXPECT_EQ(named.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("localhost", wEcho6)),
              CM_ERROR_NETWORK_NO_PROXY);
}

TEST_F(CmRealProxyTest, MicrosocksWithCredentialsIsLeftForTheNextProxy)
{
    const std::string program = Require("microsocks");
    if (program.empty())
        GTEST_SKIP() << "microsocks is not installed (Debian package microsocks)";
    CmTestPeer daemon;
    const int port = daemon.StartOnFreePort([&](int aPort) {
        return std::vector<std::string>{program, "-i", "127.0.0.1", "-p", std::to_string(aPort), "-u", "bob", "-P", "pw"};
    });
    ASSERT_GT(port, 0);
    CmTestPeer open;
    const int openPort = open.StartOnFreePort([&](int aPort) {
        return std::vector<std::string>{program, "-i", "127.0.0.1", "-p", std::to_string(aPort)};
    });
    ASSERT_GT(openPort, 0);
    UseProxies("SOCKS 127.0.0.1:" + std::to_string(port) + "; SOCKS 127.0.0.1:" + std::to_string(openPort));
    CTestTypeConnect run;
    ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("localhost", m_wEcho)), CM_OK);
    EXPECT_TRUE(run.Echo("via microsocks", "via microsocks"));
}

} // namespace

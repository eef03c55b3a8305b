// The channel manager's choice of channel, an https GET through the TLS
// connector, the selector racing a proxied and a direct attempt, and the
// browser-proxy channel walking the host's list, against Python servers and
// scripted proxies on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "session/http/CmChannelHttpClient.h"
#include "session/http/CmChannelHttpClientSelector.h"
#include "session/http/CmChannelHttpClientWithBrowerProxy.h"
#include "session/http/CmChannelManager.h"
#include "session/http/CmHttpProxyInfoGetter.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/http/tests/CmChannelEventSink.h"
#include "session/transport/CmTransportOpenSsl.h"
#include "session/transport/tests/CmProxyTestPeers.h"
#include "session/transport/tests/CmTestSettingsHome.h"
#include "session/transport/tests/CmTransportTestUtil.h"

namespace {

::testing::Environment* const s_pManagerEnvironment =
    ::testing::AddGlobalTestEnvironment(new CmTransportTestEnvironment);

// Answers every request with "hello" (over TLS with a certificate and key
// given) and prints each request line.
constexpr const char* kHelloServer = R"PY(
import socket, ssl, sys, threading
ctx = None
if len(sys.argv) > 2:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER); ctx.load_cert_chain(sys.argv[1], sys.argv[2])
s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(8)
print(s.getsockname()[1], flush=True)
def serve(c):
    try:
        if ctx: c = ctx.wrap_socket(c, server_side=True)
        buf = b''
        while b'\r\n\r\n' not in buf:
            d = c.recv(4096)
            if not d: return
            buf += d
        print(buf.split(b'\r\n')[0].decode(), flush=True)
        c.sendall(b'HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello')
        while c.recv(4096): pass
    except Exception: pass
while True:
    c, _ = s.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)PY";


class CmChannelManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Pki.Make());
        m_Home.WriteSettings("[Tls]\nCaFile=" + m_Pki.Ca() + "\n");
        ASSERT_NE(CCmHttpProxyManager::Instance(), nullptr);
        CCmTransportOpenSsl::ResetContext();
    }
    void TearDown() override
    {
        if (m_pChannel) {
            OnNetwork([&] {
                m_pChannel->Disconnect(CM_OK);
                m_pChannel->ReleaseReference();
            });
        }
        FlushNetwork();
    }

    void UseProxies(const std::string& aList)
    {
        CCmHttpProxyManager::Instance()->InitGetterArray(TRUE);
        CCmHttpProxyInfoGetterByUpperLayer::Instance()->SetProxy(CCmString(), CCmString(aList));
    }

    // Makes the channel for aUrl with aFlags through the manager and opens it.
    CmResult Open(const std::string& aUrl, DWORD aFlags, bool aLock = true,
                  const std::function<void(ICmChannelHttpClient*)>& aBefore = nullptr)
    {
        CmResult rv = CM_ERROR_FAILURE;
        OnNetwork([&] {
            CCmHttpUrl* pUrl = nullptr;
            ASSERT_EQ(CCmChannelManager::Instance()->CreateUrl(pUrl, CCmString(aUrl)), CM_OK);
            ASSERT_EQ(CCmChannelManager::Instance()->CreateChannelHttpClient(m_pChannel, pUrl, aFlags), CM_OK);
            pUrl->ReleaseReference();
            DWORD dwLock = aLock ? 1 : 0;
            EXPECT_EQ(m_pChannel->SetOption(CM_OPT_HTTP_LOCK_ADDRESS, &dwLock), CM_OK);
            if (aBefore)
                aBefore(m_pChannel);
            m_Sink.m_pChannel = m_pChannel;
            rv = m_pChannel->AsyncOpen(&m_Sink);
        });
        return rv;
    }

    std::string HttpsUrl(WORD aPort) const { return "https://localhost:" + std::to_string(aPort) + "/page"; }

    CmTestPki m_Pki;
    CmTestSettingsHome m_Home;
    CChannelEventSink m_Sink;
    ICmChannelHttpClient* m_pChannel = nullptr;
};

TEST_F(CmChannelManagerTest, TheFlagsChooseTheChannel)
{
    struct Case
    {
        DWORD flags;
        bool selector;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {4, true}, {6, true}};
    OnNetwork([&] {
        CCmHttpUrl* pUrl = nullptr;
        ASSERT_EQ(CCmChannelManager::Instance()->CreateUrl(pUrl, CCmString("http://example.test/")), CM_OK);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.flags);
            ICmChannelHttpClient* pClient = nullptr;
            ASSERT_EQ(CCmChannelManager::Instance()->CreateChannelHttpClient(pClient, pUrl, c.flags), CM_OK);
            EXPECT_EQ(dynamic_cast<CCmChannelHttpClientSelector*>(pClient) != nullptr, c.selector);
            if (!c.selector) {
                auto* pPlain = dynamic_cast<CCmChannelHttpClient*>(pClient);
                ASSERT_NE(pPlain, nullptr);
                EXPECT_EQ(pPlain->GetConnectionType(), c.flags & 1 ? 0x100001u : 1u);
            }
            CCmHttpUrl* pSame = nullptr;
            EXPECT_EQ(pClient->GetUrl(pSame), CM_OK);
            EXPECT_EQ(pSame, pUrl);
            pSame->ReleaseReference();
            pClient->Disconnect(CM_OK);
            pClient->ReleaseReference();
        }
        ICmChannelHttpClient* pNone = nullptr;
        EXPECT_EQ(CCmChannelManager::Instance()->CreateChannelHttpClient(pNone, nullptr, 4), CM_ERROR_INVALID_ARG);
        EXPECT_EQ(pNone, nullptr);
        pUrl->ReleaseReference();
        for (const char* text : {"", "no scheme here", "gopher://host/"}) {
            CCmHttpUrl* pBad = nullptr;
            EXPECT_EQ(CCmChannelManager::Instance()->CreateUrl(pBad, CCmString(text)), CM_ERROR_FAILURE) << text;
            EXPECT_EQ(pBad, nullptr);
        }
    });
}

TEST_F(CmChannelManagerTest, AnHttpsGetReachesAVerifiedServerOnTheLockedPort)
{
    CmTestPeer server;
    const WORD port = StartScriptPeer(server, kHelloServer, {m_Pki.Cert("good"), m_Pki.Key("good")});
    ASSERT_EQ(Open(HttpsUrl(port), 0), CM_OK);
    ASSERT_TRUE(m_Sink.WaitFor(2));
    EXPECT_EQ(m_Sink.Events(), (std::vector<std::string>{"connect 0", "receive hello"}));
    EXPECT_EQ(server.ReadLine(), "GET /page HTTP/1.1");
}

TEST_F(CmChannelManagerTest, WithoutTheLockHttpsGoesToPort443)
{
    CmTestPeer server;
    const WORD port = StartScriptPeer(server, kHelloServer, {m_Pki.Cert("good"), m_Pki.Key("good")});
    ASSERT_EQ(Open(HttpsUrl(port), 0, false), CM_OK);
    ASSERT_TRUE(m_Sink.WaitFor(1));
    EXPECT_NE(m_Sink.Events().front(), "connect 0");
    EXPECT_EQ(server.ReadLine(300), "");
}

TEST_F(CmChannelManagerTest, TheSelectorGoesDirectWhenNoProxyApplies)
{
    UseProxies("DIRECT");
    CmTestPeer server;
    const WORD port = StartScriptPeer(server, kHelloServer, {m_Pki.Cert("good"), m_Pki.Key("good")});
    ASSERT_EQ(Open(HttpsUrl(port), CCmChannelManager::CFLAG_WITH_BROWER_PROXY_DIRECT_NOPROXY), CM_OK);
    ASSERT_TRUE(m_Sink.WaitFor(2));
    FlushNetwork();
    EXPECT_EQ(m_Sink.Events(), (std::vector<std::string>{"connect 0", "receive hello"}));
}

TEST_F(CmChannelManagerTest, TheSelectorStartsDirectAfterItsGraceAndReportsOneConnect)
{
    CmTestPeer server;
    const WORD port = StartScriptPeer(server, kHelloServer, {});
    CmTestPeer proxy;
    const WORD wProxy = StartScriptPeer(proxy, kHttpProxy, {"silent"});
    UseProxies("PROXY 127.0.0.1:" + std::to_string(wProxy));
    ASSERT_EQ(Open("http://127.0.0.1:" + std::to_string(port) + "/page", CCmChannelManager::CFLAG_WITH_BROWER_PROXY,
                   true,
                   [](ICmChannelHttpClient* aChannel) {
                       dynamic_cast<CCmChannelHttpClientSelector*>(aChannel)->m_tvDirectDelay =
                           CCmTimeValue(0, 300000);
                   }),
              CM_OK);
    EXPECT_EQ(proxy.ReadLine().rfind("b'CONNECT 127.0.0.1:" + std::to_string(port), 0), 0u);
    ASSERT_TRUE(m_Sink.WaitFor(2));
    FlushNetwork();
    EXPECT_EQ(m_Sink.Events(), (std::vector<std::string>{"connect 0", "receive hello"}));
    EXPECT_EQ(server.ReadLine(), "GET /page HTTP/1.1");
}

TEST_F(CmChannelManagerTest, TheSelectorGoesDirectAtOnceWhenTheProxyFails)
{
    CmTestPeer server;
    const WORD port = StartScriptPeer(server, kHelloServer, {});
    const CmTestRefusedPort closed;
    UseProxies("PROXY 127.0.0.1:" + std::to_string(closed.Port()));
    ASSERT_EQ(Open("http://127.0.0.1:" + std::to_string(port) + "/page", CCmChannelManager::CFLAG_WITH_BROWER_PROXY),
              CM_OK);
    ASSERT_TRUE(m_Sink.WaitFor(2, 3000));
    EXPECT_EQ(m_Sink.Events(), (std::vector<std::string>{"connect 0", "receive hello"}));
}

// An inner channel of a selector that never connects by itself: its opens
// are counted and answered with m_rvOpen, its disconnections recorded; the
// test tells the selector its connection results.
class CHeldChannel : public CCmChannelHttpClient
{
public:
    CHeldChannel(CCmHttpUrl* aUrl, DWORD aFlags, CmResult aOpen) : CCmChannelHttpClient(aUrl, aFlags), m_rvOpen(aOpen) {}
    CmResult AsyncOpen(ICmChannelSink* /*aSink*/) override
    {
        ++m_nOpens;
        return m_rvOpen;
    }
    CmResult Disconnect(CmResult aReason) override
    {
        m_Drops.push_back(aReason);
        return CCmChannelHttpClient::Disconnect(aReason);
    }

    const CmResult m_rvOpen;
    std::atomic<int> m_nOpens{0};
    std::vector<CmResult> m_Drops;
};

// A selector as the channel manager makes it for the flags, over two held
// channels, with aGrace before the direct attempt.
class CHeldSelector : public CCmChannelHttpClientSelector
{
public:
    CHeldSelector(CCmHttpUrl* aUrl, DWORD aFlags, CmResult aProxyOpen, CmResult aDirectOpen,
                  const CCmTimeValue& aGrace)
        : CCmChannelHttpClientSelector(aUrl, aFlags, CM_BIT_ENABLED(aFlags, 4) ? TRUE : FALSE),
          m_pHeldProxy(new CHeldChannel(aUrl, aFlags, aProxyOpen)),
          m_pHeldDirect(new CHeldChannel(aUrl, 0, aDirectOpen))
    {
        m_pProxyChannel = m_pHeldProxy.Get();
        m_pDirectChannel = m_pHeldDirect.Get();
        m_tvDirectDelay = aGrace;
    }
    ICmChannel* Proxy() { return m_pHeldProxy.Get(); }
    ICmChannel* Direct() { return m_pHeldDirect.Get(); }

    CCmComAutoPtr<CHeldChannel> m_pHeldProxy;
    CCmComAutoPtr<CHeldChannel> m_pHeldDirect;
};

TEST(CmChannelSelector, TheRaceOfTheTwoChannels)
{
    // A step: 'T' waits for the grace to open the direct channel, 'P' and
    // 'D' report a connection result of the proxied or the direct channel.
    struct Step
    {
        char who;
        CmResult reason;
    };
    struct Case
    {
        const char* name;
        DWORD flags;
        CmResult proxyOpen;
        CmResult directOpen;
        std::vector<Step> steps;
        std::vector<std::string> events;
        int directOpens;
        std::vector<CmResult> directDrops;
    };
    const Case cases[] = {
        {"the proxied failure during the direct attempt is told at once, a direct success after it too", 2, CM_OK,
         CM_OK, {{'T', 0}, {'P', 20001}, {'D', 0}}, {"connect 20001", "connect 0"}, 1, {}},
        {"a failed direct attempt waits for the proxied one, whose success drops it", 2, CM_OK, CM_OK,
         {{'T', 0}, {'D', 20001}, {'P', 0}}, {"connect 0"}, 1, {0}},
        {"a failed direct attempt, then a failed proxied one: the proxied reason", 2, CM_OK, CM_OK,
         {{'T', 0}, {'D', 20001}, {'P', 20002}}, {"connect 20002"}, 1, {}},
        {"a direct open refused while the proxied one runs is kept until it wins", 2, CM_OK, CM_ERROR_FAILURE,
         {{'T', 0}, {'P', 0}}, {"connect 0"}, 1, {0}},
        {"a proxied failure before the grace starts the direct attempt at once", 2, CM_OK, CM_OK,
         {{'P', 20001}, {'D', 0}}, {"connect 0"}, 1, {}},
        {"flag 4: a proxied failure other than no proxy ends the opening", 4, CM_OK, CM_OK, {{'P', 20001}},
         {"connect 20001"}, 0, {}},
        {"flag 4: no proxy applies, so the direct attempt", 4, CM_OK, CM_OK, {{'P', 20021}, {'D', 0}},
         {"connect 0"}, 1, {}},
        {"flag 4: the proxied open fails at once, the direct one goes alone", 4, CM_ERROR_FAILURE, CM_OK,
         {{'D', 0}}, {"connect 0"}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that does not wait for the grace gets one it cannot reach,
        // however slowly its steps come.
        bool bWaitsForGrace = false;
        for (const Step& step : c.steps)
            bWaitsForGrace = bWaitsForGrace || step.who == 'T';
        const CCmTimeValue grace = bWaitsForGrace ? CCmTimeValue(0, 50000) : CCmTimeValue(60, 0);
        CChannelEventSink sink;
        CHeldSelector* pSelector = nullptr;
        OnNetwork([&] {
            CCmHttpUrl* pUrl = nullptr;
            ASSERT_EQ(CCmChannelManager::Instance()->CreateUrl(pUrl, CCmString("http://example.test/")), CM_OK);
            pSelector = new CHeldSelector(pUrl, c.flags, c.proxyOpen, c.directOpen, grace);
            pSelector->AddReference();
            pUrl->ReleaseReference();
            EXPECT_EQ(pSelector->AsyncOpen(&sink), CM_OK);
        });
        ASSERT_NE(pSelector, nullptr);
        for (const Step& step : c.steps) {
            if (step.who == 'T') {
                ASSERT_TRUE(CmTestWaitUntil([&] { return pSelector->m_pHeldDirect->m_nOpens.load() > 0; }));
                continue;
            }
            OnNetwork([&] {
                pSelector->OnConnect(step.reason, step.who == 'P' ? pSelector->Proxy() : pSelector->Direct());
            });
        }
        FlushNetwork();
        EXPECT_EQ(sink.Events(), c.events);
        OnNetwork([&] {
            EXPECT_EQ(pSelector->m_pHeldDirect->m_nOpens.load(), c.directOpens);
            EXPECT_EQ(pSelector->m_pHeldDirect->m_Drops, c.directDrops);
            if (c.events.back() == "connect 0" && pSelector->m_pHeldDirect->m_Drops.empty()) {
                // The direct channel won and is the only one: settings and
                // questions get its own answers.
                DWORD dw = 0;
                EXPECT_EQ(pSelector->GetOption(0xFFFF, &dw), pSelector->m_pHeldDirect->GetOption(0xFFFF, &dw));
                EXPECT_EQ(pSelector->SetOption(0xFFFF, &dw), pSelector->m_pHeldDirect->SetOption(0xFFFF, &dw));
            }
            pSelector->Disconnect(CM_OK);
            pSelector->ReleaseReference();
        });
        FlushNetwork();
    }
}

class CmBrowserProxyChannelTest : public CmChannelManagerTest
{
protected:
    CmResult OpenThroughProxies(const std::string& aUrl)
    {
        CmResult rv = CM_ERROR_FAILURE;
        OnNetwork([&] {
            CCmHttpUrl* pUrl = nullptr;
            ASSERT_EQ(CCmChannelManager::Instance()->CreateUrl(pUrl, CCmString(aUrl)), CM_OK);
            auto* pChannel = new CCmChannelHttpClientWithBrowerProxy(pUrl, CCmChannelManager::CFLAG_WITH_BROWER_PROXY);
            pUrl->ReleaseReference();
            m_pChannel = pChannel;
            m_pChannel->AddReference();
            m_Sink.m_pChannel = m_pChannel;
            rv = m_pChannel->AsyncOpen(&m_Sink);
        });
        return rv;
    }
};

TEST_F(CmBrowserProxyChannelTest, ARefusingProxyIsPassedOverSilently)
{
    CmTestPeer second;
    const WORD wSecond = StartScriptPeer(second, kHttpProxy, {"200"});
    const CmTestRefusedPort closed;
    UseProxies("PROXY 127.0.0.1:" + std::to_string(closed.Port()) + "; PROXY 127.0.0.1:" +
               std::to_string(wSecond));
    ASSERT_EQ(OpenThroughProxies("http://origin.test/page"), CM_OK);
    ASSERT_TRUE(m_Sink.WaitFor(2));
    EXPECT_EQ(m_Sink.Events().front(), "connect 0");
    EXPECT_EQ(m_Sink.Events()[1], "receive nope");
    const std::string head = second.ReadLine();
    EXPECT_EQ(head.rfind("b'GET http://origin.test/page HTTP/1.1\\r\\nHost: origin.test\\r\\n", 0), 0u) << head;
}

TEST_F(CmBrowserProxyChannelTest, NoProxyForTheHostIsRefused)
{
    UseProxies("DIRECT");
    EXPECT_EQ(OpenThroughProxies("http://origin.test/page"), CM_ERROR_FAILURE);
    EXPECT_TRUE(m_Sink.Events().empty());
}

TEST_F(CmBrowserProxyChannelTest, AServerErrorOfTheProxyEndsTheOpening)
{
    CmTestPeer first;
    CmTestPeer second;
    const WORD wFirst = StartScriptPeer(first, kHttpProxy, {"502"});
    const WORD wSecond = StartScriptPeer(second, kHttpProxy, {"200"});
    UseProxies("PROXY 127.0.0.1:" + std::to_string(wFirst) + "; PROXY 127.0.0.1:" + std::to_string(wSecond));
    ASSERT_EQ(OpenThroughProxies("http://origin.test/page"), CM_OK);
    ASSERT_TRUE(m_Sink.WaitFor(3));
    EXPECT_EQ(m_Sink.Events(), (std::vector<std::string>{"connect 0", "receive nope", "disconnect 20008"}));
    EXPECT_EQ(second.ReadLine(300), "");
}

// The opening reports to the proxy manager that the channel connects to its
// proxy, as the plain channel's opening does; the channel's own handling of
// the connection result reports nothing more. The proxy is named "localhost"
// so that no other test's record answers for it.
TEST_F(CmBrowserProxyChannelTest, TheOpeningReportsConnectingAndTheConnectionNothingMore)
{
    CmTestPeer proxy;
    const WORD wProxy = StartScriptPeer(proxy, kHttpProxy, {"silent"});
    UseProxies("PROXY localhost:" + std::to_string(wProxy));
    ASSERT_EQ(OpenThroughProxies("http://origin.test/page"), CM_OK);
    EXPECT_EQ(proxy.ReadLine().rfind("b'GET http://origin.test/page HTTP/1.1", 0), 0u);
    ASSERT_TRUE(m_Sink.WaitFor(1));
    EXPECT_EQ(m_Sink.Events(), std::vector<std::string>{"connect 0"});
    EXPECT_EQ(CCmHttpProxyManager::Instance()->GetProxyProgress(CCmString("localhost"), m_pChannel),
              CCmHttpProxyManager::IS_CONNECTING);
}

// A proxy that prints each request line and answers a GET of
// http://origin.test/page with a redirection to http://other.test/ok, which
// it answers "moved".
constexpr const char* kRedirectingProxy = R"PY(
import http.server
class Proxy(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *args):
        pass
    def do_GET(self):
        print(self.requestline, flush=True)
        moved = self.path == 'http://origin.test/page'
        self.send_response(302 if moved else 200)
        if moved:
            self.send_header('Location', 'http://other.test/ok')
        self.send_header('Content-Length', '0' if moved else '5')
        self.end_headers()
        if not moved:
            self.wfile.write(b'moved')
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Proxy)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

// Counts the opens that reach the browser-proxy channel's own AsyncOpen.
class CCountedBrowserProxyChannel : public CCmChannelHttpClientWithBrowerProxy
{
public:
    using CCmChannelHttpClientWithBrowerProxy::CCmChannelHttpClientWithBrowerProxy;
    CmResult AsyncOpen(ICmChannelSink* aSink) override
    {
        ++m_nOpens;
        return CCmChannelHttpClientWithBrowerProxy::AsyncOpen(aSink);
    }
    std::atomic<int> m_nOpens{0};
};

// The redirected request goes on through the proxy record the channel holds:
// the plain channel's open, without choosing a proxy again.
TEST_F(CmBrowserProxyChannelTest, ARedirectionGoesOnThroughTheSameProxy)
{
    CmTestPeer proxy;
    const WORD wProxy = StartScriptPeer(proxy, kRedirectingProxy, {});
    UseProxies("PROXY 127.0.0.1:" + std::to_string(wProxy));
    CCountedBrowserProxyChannel* pChannel = nullptr;
    OnNetwork([&] {
        CCmHttpUrl* pUrl = nullptr;
        ASSERT_EQ(CCmChannelManager::Instance()->CreateUrl(pUrl, CCmString("http://origin.test/page")), CM_OK);
        pChannel = new CCountedBrowserProxyChannel(pUrl, CCmChannelManager::CFLAG_WITH_BROWER_PROXY);
        pUrl->ReleaseReference();
        m_pChannel = pChannel;
        m_pChannel->AddReference();
        m_Sink.m_pChannel = m_pChannel;
        EXPECT_EQ(m_pChannel->AsyncOpen(&m_Sink), CM_OK);
    });
    ASSERT_NE(pChannel, nullptr);
    EXPECT_EQ(proxy.ReadLine(), "GET http://origin.test/page HTTP/1.1");
    EXPECT_EQ(proxy.ReadLine(), "GET http://other.test/ok HTTP/1.1");
    ASSERT_TRUE(m_Sink.WaitFor(2));
    FlushNetwork();
    EXPECT_EQ(m_Sink.Events(), (std::vector<std::string>{"connect 0", "receive moved"}));
    EXPECT_EQ(pChannel->m_nOpens.load(), 1);
}

std::atomic<int> g_nListAsked{0};
std::string g_strLateList;

void AnswerListLater(const char* aHost)
{
    ++g_nListAsked;
    const std::string host = aHost ? aHost : "";
    std::thread([host] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        CCmHttpProxyInfoGetterByUpperLayer::Instance()->SetProxy(CCmString(host), CCmString(g_strLateList));
    }).detach();
}

void AnswerListAtOnce(const char* aHost)
{
    CCmHttpProxyInfoGetterByUpperLayer::Instance()->SetProxy(CCmString(aHost), CCmString("DIRECT"));
}

TEST_F(CmBrowserProxyChannelTest, AListPushedLaterLetsTheOpeningGoOn)
{
    CmTestPeer proxy;
    const WORD wProxy = StartScriptPeer(proxy, kHttpProxy, {"200"});
    g_strLateList = "PROXY 127.0.0.1:" + std::to_string(wProxy);
    // A list pushed before and not waited for would end the wait at once: a
    // lookup answered inside its callback takes it first.
    CCmHttpProxyInfoGetterByUpperLayer* pGetter = CCmHttpProxyInfoGetterByUpperLayer::Instance();
    pGetter->RegisterProxyRequire(&AnswerListAtOnce);
    CCmHttpProxyInfo* pDrained = nullptr;
    pGetter->GetNextProxyInfo(CCmString("drain.test"), 80, pDrained);
    CCmHttpProxyManager::Instance()->InitGetterArray(TRUE);
    pGetter->RegisterProxyRequire(&AnswerListLater);
    ASSERT_EQ(OpenThroughProxies("http://late.test/page"), CM_OK);
    CCmHttpProxyInfoGetterByUpperLayer::Instance()->UnRegisterProxyRequire();
    EXPECT_EQ(g_nListAsked.load(), 1);
    ASSERT_TRUE(m_Sink.WaitFor(2));
    EXPECT_EQ(m_Sink.Events().front(), "connect 0");
    EXPECT_EQ(proxy.ReadLine().rfind("b'GET http://late.test/page HTTP/1.1", 0), 0u);
}

} // namespace

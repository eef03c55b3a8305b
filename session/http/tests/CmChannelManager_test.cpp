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

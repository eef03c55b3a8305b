// The client channel against real peers on 127.0.0.1: a raw Python listener
// that reports the exact request bytes and answers from a table, and nginx
// serving files. Request bytes and their order, bodies delivered once, a
// body that runs until the close, error statuses, raw bytes after the
// response, the connection types and the instance count.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "session/http/CmChannelHttpClient.h"
#include "session/http/CmHttpAtom.h"
#include "session/http/CmHttpAuthInfoGetter.h"
#include "session/http/CmHttpUrl.h"
#include "session/http/tests/CmHttpTestPeers.h"
#include "toolkit/CmTrace.h"
#include "session/transport/tests/CmTransportTestUtil.h"

namespace {

::testing::Environment* const s_pClientChannelEnvironment =
    ::testing::AddGlobalTestEnvironment(new CmTransportTestEnvironment);

// Prints its port, then one line per request: the request bytes as Python's
// repr. Answers by path; "/close" sends a body without length and closes,
// "/extra" writes bytes after a kept-alive response in the same write, "/echo"
// returns the request body. As a proxy it wants Basic credentials; a
// request for ".../challenge-close" is challenged with a body that runs until
// the close. A CONNECT is answered 200 with the tunnelled
// server's first bytes "SERVERHELLO" in the same write, and then nothing.
constexpr const char* kClientChannelPeer = R"PY(
import socket, sys, threading
s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(8)
print(s.getsockname()[1], flush=True)
def moved(status, where):
    return b'HTTP/1.1 %d Moved\r\nLocation: %s\r\nContent-Length: 0\r\n\r\n' % (status, where), False
def answer(path, body, host):
    if path == '/r/abs': return moved(301, b'http://' + host + b'/ok')
    if path == '/dir/page': return moved(302, b'name')
    if path == '/dir/name': return b'HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nnamed', False
    if path == '/dir/up': return moved(302, b'../ok')
    if path == '/dir/toohigh': return moved(302, b'../../ok')
    if path == '/post303': return moved(303, b'/echo')
    if path == '/loop': return moved(302, b'/loop')
    if path == '/tofile': return moved(302, b'file:///etc/passwd')
    if path == '/blank': return moved(307, b'a b')
    if path == '/a%20b': return b'HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nblank', False
    if path == '/nolocation': return b'HTTP/1.1 302 Moved\r\nContent-Length: 0\r\n\r\n', False
    if path == '/ok': return b'HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello', False
    if path == '/extra': return b'HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\nokEXTRA', False
    if path == '/close': return b'HTTP/1.1 200 OK\r\n\r\nuntil-close', True
    if path == '/echo': return b'HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n' % len(body) + body, False
    if path == '/204': return b'HTTP/1.1 204 No Content\r\n\r\n', False
    if path == '/503': return b'HTTP/1.1 503 Busy\r\nContent-Length: 4\r\n\r\nbusy', False
    if path == '/404': return b'HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n', False
    return b'HTTP/1.1 500 X\r\nContent-Length: 0\r\n\r\n', False
def serve(c):
    data = b''
    while b'\r\n\r\n' not in data:
        d = c.recv(4096)
        if not d: return
        data += d
    head, _, body = data.partition(b'\r\n\r\n')
    length = 0
    for line in head.split(b'\r\n')[1:]:
        k, _, v = line.partition(b':')
        if k.strip().lower() == b'content-length': length = int(v)
    while len(body) < length:
        d = c.recv(4096)
        if not d: break
        body += d
    print(repr(data[:len(head) + 4] + body), flush=True)
    path = head.split(b' ')[1].decode()
    host = b''
    pauth = b''
    wauth = b''
    for line in head.split(b'\r\n')[1:]:
        k, _, v = line.partition(b':')
        if k.strip().lower() == b'host': host = v.strip()
        if k.strip().lower() == b'proxy-authorization': pauth = v.strip()
        if k.strip().lower() == b'authorization': wauth = v.strip()
    if head.startswith(b'CONNECT '):
        reply, close = b'HTTP/1.1 200 OK\r\n\r\nSERVERHELLO', False
    elif path == '/unknownscheme':
        reply, close = b'HTTP/1.1 401 No\r\nWWW-Authenticate: Negotiate\r\nContent-Length: 0\r\n\r\n', False
    elif path == '/digestfirst' and not wauth.startswith(b'Digest '):
        reply, close = (b'HTTP/1.1 401 No\r\nWWW-Authenticate: Digest realm="d", nonce="abc", qop="auth"\r\n'
                        b'WWW-Authenticate: Basic realm="b"\r\nContent-Length: 0\r\n\r\n'), False
    elif path == '/digestfirst':
        reply, close = b'HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\ndigest', False
    elif path.endswith('/challenge-close'):
        reply, close = b'HTTP/1.1 407 Who\r\nProxy-Authenticate: Basic realm="p"\r\n\r\nuntil-close', True
    elif path.startswith('http://'):
        if pauth == b'Basic Ym9iOnB3':
            reply, close = b'HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nvia proxy', False
        else:
            reply, close = b'HTTP/1.1 407 Who\r\nProxy-Authenticate: Basic realm="p"\r\nContent-Length: 0\r\n\r\n', False
    else:
        reply, close = answer(path.split('?')[0], body, host)
    c.sendall(reply)
    if close:
        c.close(); return
    try:
        while c.recv(4096): pass
    except OSError: pass
    c.close()
while True:
    c, _ = s.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)PY";

// Records what the channel tells its user; runs on the network thread.
class CClientChannelSink : public ICmChannelSink
{
public:
    void OnConnect(CmResult aReason, ICmChannel* /*aChannelId*/) override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Events.push_back("connect " + std::to_string(aReason));
        m_nConnectReason = aReason;
        if (aReason == CM_OK && m_pChannel && !m_bNoSend) {
            CCmMessageBlock mb(static_cast<DWORD>(m_strBody.size()), m_strBody.data(), 0,
                               static_cast<DWORD>(m_strBody.size()));
            m_nSendResult = m_pChannel->SendData(mb);
            m_nLeftAfterSend = mb.GetChainedLength();
        }
    }
    void OnReceive(CCmMessageBlock& aData, ICmTransport* /*aTrptId*/, CCmTransportParameter* /*aPara*/) override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Events.push_back("receive " + aData.FlattenChained());
    }
    void OnSend(ICmTransport* /*aTrptId*/, CCmTransportParameter* /*aPara*/) override {}
    void OnDisconnect(CmResult aReason, ICmTransport* /*aTrptId*/) override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Events.push_back("disconnect " + std::to_string(aReason));
        if (m_pChannel)
            m_pChannel->GetResponseStatus(m_nStatusAtEnd);
        m_bDone = true;
    }

    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Events;
    }
    bool Has(const std::string& aEvent)
    {
        for (const auto& e : Events())
            if (e == aEvent)
                return true;
        return false;
    }

    CCmChannelHttpClient* m_pChannel = nullptr;
    std::string m_strBody;
    bool m_bNoSend = false;
    std::atomic<bool> m_bDone{false};
    std::atomic<CmResult> m_nConnectReason{-1};
    std::atomic<CmResult> m_nSendResult{-1};
    // What the first send left of the caller's block.
    std::atomic<DWORD> m_nLeftAfterSend{0xFFFFFFFF};
    // The response status the channel gave when it told of its end.
    int32_t m_nStatusAtEnd = 0;

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Events;
};

class CmChannelHttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strPort = m_Peer.StartPython(kClientChannelPeer);
        ASSERT_FALSE(m_strPort.empty());
    }
    void TearDown() override
    {
        Close();
        m_Peer.Stop();
    }

    CCmHttpUrl* MakeUrl(const std::string& aText)
    {
        auto* pUrl = new CCmHttpUrl;
        pUrl->AddReference();
        EXPECT_TRUE(pUrl->Init(CCmString(aText)));
        return pUrl;
    }

    // Opens a direct channel for aPath on the peer, on the network thread.
    CmResult Open(const std::string& aPath, const std::string& aMethod = "GET", const std::string& aBody = "")
    {
        CmResult rv = CM_ERROR_FAILURE;
        OnNetwork([&] {
            CCmHttpUrl* pUrl = MakeUrl("http://127.0.0.1:" + m_strPort + aPath);
            m_pChannel = new CCmChannelHttpClient(pUrl, DWORD(0));
            m_pChannel->AddReference();
            pUrl->ReleaseReference();
            EXPECT_EQ(m_pChannel->SetRequestMethod(CCmString(aMethod)), CM_OK);
            m_Sink.m_pChannel = m_pChannel;
            m_Sink.m_strBody = aBody;
            rv = m_pChannel->AsyncOpen(&m_Sink);
        });
        return rv;
    }

    // A record of the peer as an HTTP proxy.
    CCmComAutoPtr<CCmHttpProxyInfo> PeerAsProxy()
    {
        CCmComAutoPtr<CCmHttpProxyInfo> pProxy(new CCmHttpProxyInfo);
        EXPECT_EQ(pProxy->Init(CCmString("127.0.0.1:" + m_strPort), CCmHttpProxyInfo::HTTP_PROXY), CM_OK);
        return pProxy;
    }

    // Opens a channel for aUrl through aProxy for aSink, on the network
    // thread.
    CmResult OpenThrough(CCmHttpProxyInfo* aProxy, const std::string& aUrl, CClientChannelSink& aSink,
                         const char* aMethod = "GET")
    {
        CmResult rv = CM_ERROR_FAILURE;
        OnNetwork([&] {
            CCmHttpUrl* pUrl = MakeUrl(aUrl);
            m_pChannel = new CCmChannelHttpClient(pUrl, aProxy);
            m_pChannel->AddReference();
            pUrl->ReleaseReference();
            EXPECT_EQ(m_pChannel->SetRequestMethod(CCmString(aMethod)), CM_OK);
            aSink.m_pChannel = m_pChannel;
            rv = m_pChannel->AsyncOpen(&aSink);
        });
        return rv;
    }

    void Close()
    {
        if (!m_pChannel)
            return;
        OnNetwork([&] {
            m_pChannel->Disconnect(CM_OK);
            m_pChannel->ReleaseReference();
            m_pChannel = nullptr;
        });
        FlushNetwork();
    }

    CmTestPeer m_Peer;
    std::string m_strPort;
    CClientChannelSink m_Sink;
    CCmChannelHttpClient* m_pChannel = nullptr;
};

TEST_F(CmChannelHttpClientTest, RequestBytesGoOutInOrderAndTheBodyArrivesOnce)
{
    ASSERT_EQ(Open("/ok?ticket=secret#frag"), CM_OK);
    const std::string request = m_Peer.ReadLine();
    const std::string host = "127.0.0.1:" + m_strPort;
    EXPECT_EQ(request, "b'GET /ok?ticket=secret HTTP/1.1\\r\\nHost: " + host +
                           "\\r\\nAccept: */*\\r\\nUser-Agent: torva corvex\\r\\nConnection: keep-alive\\r\\n"
                           "Content-Length: 0\\r\\n\\r\\n'");
    ASSERT_TRUE(CmTestWaitUntil([&] { return m_Sink.Has("receive hello"); }));
    FlushNetwork();
    EXPECT_EQ(m_Sink.Events(), (std::vector<std::string>{"connect 0", "receive hello"}));
    int32_t status = 0;
    OnNetwork([&] { EXPECT_EQ(m_pChannel->GetResponseStatus(status), CM_OK); });
    EXPECT_EQ(status, 200);
}

TEST_F(CmChannelHttpClientTest, PostCarriesItsBodyWithItsLength)
{
    ASSERT_EQ(Open("/echo", "POST", "name=value"), CM_OK);
    EXPECT_EQ(m_Peer.ReadLine(), "b'POST /echo HTTP/1.1\\r\\nHost: 127.0.0.1:" + m_strPort +
                                     "\\r\\nAccept: */*\\r\\nUser-Agent: torva corvex\\r\\nConnection: keep-alive"
                                     "\\r\\nContent-Length: 10\\r\\n\\r\\nname=value'");
    ASSERT_TRUE(CmTestWaitUntil([&] { return m_Sink.Has("receive name=value"); }));
    // The body went out from the caller's block, as a transport takes it.
    EXPECT_EQ(m_Sink.m_nLeftAfterSend.load(), 0u);
}

TEST_F(CmChannelHttpClientTest, StatusesEndTheChannelAsTheUserExpects)
{
    struct Case
    {
        const char* path;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"/503", {"connect 0", "receive busy", "disconnect 20008"}},
        {"/204", {"connect 0", "receive ", "disconnect 10001"}},
        {"/404", {"connect 0", "receive ", "disconnect 10001"}},
        // The body without length reaches the user when the server closes,
        // right before the disconnection with the transport's reason.
        {"/close", {"connect 0", "receive until-close", "disconnect 20001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_Sink.~CClientChannelSink();
        new (&m_Sink) CClientChannelSink;
        ASSERT_EQ(Open(c.path), CM_OK);
        ASSERT_TRUE(CmTestWaitUntil([&] { return m_Sink.m_bDone.load(); }));
        FlushNetwork();
        EXPECT_EQ(m_Sink.Events(), c.events);
        Close();
    }
}

TEST_F(CmChannelHttpClientTest, BytesAfterTheResponseReachTheSinkRawAndSendsGoOutRaw)
{
    ASSERT_EQ(Open("/extra"), CM_OK);
    m_Peer.ReadLine();
    ASSERT_TRUE(CmTestWaitUntil([&] { return m_Sink.Has("receive EXTRA"); }));
    EXPECT_EQ(m_Sink.Events(), (std::vector<std::string>{"connect 0", "receive ok", "receive EXTRA"}));
    OnNetwork([&] {
        std::string raw = "not a request";
        CCmMessageBlock mb(static_cast<DWORD>(raw.size()), raw.data(), 0, static_cast<DWORD>(raw.size()));
        EXPECT_EQ(m_pChannel->SendData(mb), CM_OK);
        CCmMessageBlock empty(0u);
        EXPECT_EQ(m_pChannel->SendData(empty), CM_ERROR_INVALID_ARG);
    });
}

// The HTTP proxy connector's hand-over: on the proxy's 200 to a CONNECT the
// channel's user takes the transport and gives it a new sink. The server's
// first bytes came in the read that completed the answer; they reach the new
// owner first, although the server then waits for the client.
class CTunnelHandoverSink : public CClientChannelSink
{
public:
    void OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter* aPara) override
    {
        CClientChannelSink::OnReceive(aData, aTrptId, aPara);
        int32_t status = 0;
        if (m_pChannel->GetResponseStatus(status) != CM_OK || status != 200)
            return;
        ICmTransport* pTransport = nullptr;
        m_pChannel->TransferTransport(pTransport);
        m_pTunnel = pTransport;
        if (!pTransport)
            return;
        pTransport->ReleaseReference();
        m_pChannel->Disconnect(CM_OK);
        m_nOpenResult = m_pTunnel->OpenWithSink(&m_Owner);
    }

    CCmComAutoPtr<ICmTransport> m_pTunnel;
    CRecordingSink m_Owner;
    std::atomic<CmResult> m_nOpenResult{-1};
};

TEST_F(CmChannelHttpClientTest, TheTunnelsNewOwnerGetsTheBytesThatCameWithTheAnswer)
{
    const CCmComAutoPtr<CCmHttpProxyInfo> pProxy = PeerAsProxy();
    CTunnelHandoverSink sink;
    ASSERT_EQ(OpenThrough(pProxy.Get(), "https://origin.test/", sink, "CONNECT"), CM_OK);
    EXPECT_EQ(m_Peer.ReadLine().rfind("b'CONNECT origin.test:443 HTTP/1.1\\r\\n", 0), 0u);
    EXPECT_TRUE(CmTestWaitUntil([&] { return sink.m_Owner.Received() == "SERVERHELLO"; }, 3000))
        << sink.m_Owner.Received();
    FlushNetwork();
    EXPECT_EQ(sink.m_nOpenResult.load(), CM_OK);
    // The channel's user heard the answer (no body) and nothing of the bytes.
    EXPECT_EQ(sink.Events(), (std::vector<std::string>{"connect 0", "receive "}));
    EXPECT_EQ(sink.m_Owner.Received(), "SERVERHELLO");
    OnNetwork([&] {
        if (sink.m_pTunnel.Get())
            sink.m_pTunnel->Disconnect(CM_OK);
        sink.m_pTunnel = nullptr;
    });
}

TEST_F(CmChannelHttpClientTest, AFailedConnectionReachesTheUser)
{
    m_Peer.Stop();
    const CmTestRefusedPort closed;
    const int port = closed.Port();
    OnNetwork([&] {
        CCmHttpUrl* pUrl = MakeUrl("http://127.0.0.1:" + std::to_string(port) + "/");
        m_pChannel = new CCmChannelHttpClient(pUrl, DWORD(0));
        m_pChannel->AddReference();
        pUrl->ReleaseReference();
        EXPECT_EQ(m_pChannel->AsyncOpen(&m_Sink), CM_OK);
    });
    ASSERT_TRUE(CmTestWaitUntil([&] { return m_Sink.m_nConnectReason.load() != -1; }));
    EXPECT_NE(m_Sink.m_nConnectReason.load(), CM_OK);
}

TEST_F(CmChannelHttpClientTest, RedirectionsAreFollowedWithoutTellingTheUser)
{
    struct Case
    {
        const char* path;
        const char* method;
        const char* body;
        std::vector<std::string> events;
        std::vector<std::string> requestLines;
    };
    const Case cases[] = {
        {"/r/abs", "GET", "", {"connect 0", "receive hello"}, {"GET /r/abs", "GET /ok"}},
        {"/dir/page?t=1", "GET", "", {"connect 0", "receive named"}, {"GET /dir/page?t=1", "GET /dir/name"}},
        {"/dir/up", "GET", "", {"connect 0", "receive hello"}, {"GET /dir/up", "GET /ok"}},
        {"/blank", "GET", "", {"connect 0", "receive blank"}, {"GET /blank", "GET /a%20b"}},
        // A 303 repeats the POST with its body.
        {"/post303", "POST", "k=v", {"connect 0", "receive k=v"}, {"POST /post303", "POST /echo"}},
        {"/dir/toohigh", "GET", "", {"connect 0", "disconnect 10001"}, {"GET /dir/toohigh"}},
        // A file URL is followed as it stands; it names no host to connect
        // to, so the new connection fails with the socket's reason.
        {"/tofile", "GET", "", {"connect 0", "disconnect 20001"}, {"GET /tofile"}},
        {"/nolocation", "GET", "", {"connect 0", "disconnect 10001"}, {"GET /nolocation"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_Sink.~CClientChannelSink();
        new (&m_Sink) CClientChannelSink;
        ASSERT_EQ(Open(c.path, c.method, c.body), CM_OK);
        for (const std::string& line : c.requestLines) {
            const std::string request = m_Peer.ReadLine();
            EXPECT_EQ(request.rfind("b'" + line + " HTTP/1.1\\r\\n", 0), 0u) << request;
            if (std::string(c.body).size() > 0) {
                EXPECT_NE(request.find(std::string("\\r\\n\\r\\n") + c.body + "'"), std::string::npos);
            }
        }
        ASSERT_TRUE(CmTestWaitUntil([&] { return m_Sink.Events().size() >= c.events.size(); }));
        FlushNetwork();
        EXPECT_EQ(m_Sink.Events(), c.events);
        Close();
    }
}

// A proxy that wants Basic credentials: the host's answer goes with the
// repeated request, and the next channel through the same record sends them
// before any challenge.
TEST_F(CmChannelHttpClientTest, ProxyCredentialsGoAgainInAdvanceThroughTheSameRecord)
{
    CCmHttpAuthInfoGetterByUpperLayer::Instance()->RegisterNotifaction(nullptr);
    CCmHttpAuthInfoGetterByUpperLayer::Instance()->SetUserNameAndPassword("bob", "pw", FALSE);
    const CCmComAutoPtr<CCmHttpProxyInfo> pProxy = PeerAsProxy();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        m_Sink.~CClientChannelSink();
        new (&m_Sink) CClientChannelSink;
        ASSERT_EQ(OpenThrough(pProxy.Get(), "http://origin.test/proxied", m_Sink), CM_OK);
        const std::string first = m_Peer.ReadLine();
        EXPECT_EQ(first.rfind("b'GET http://origin.test/proxied HTTP/1.1\\r\\nHost: origin.test\\r\\n", 0), 0u);
        EXPECT_NE(first.find("Proxy-Connection: keep-alive"), std::string::npos);
        EXPECT_EQ(first.find("\\r\\nConnection:"), std::string::npos);
        if (round == 0) {
            EXPECT_EQ(first.find("Proxy-Authorization"), std::string::npos);
            EXPECT_NE(m_Peer.ReadLine().find("Proxy-Authorization: Basic Ym9iOnB3"), std::string::npos);
        } else {
            EXPECT_NE(first.find("Proxy-Authorization: Basic Ym9iOnB3"), std::string::npos);
        }
        ASSERT_TRUE(CmTestWaitUntil([&] { return m_Sink.Has("receive via proxy"); }));
        EXPECT_EQ(m_Sink.Events().back(), "receive via proxy");
        Close();
    }
    EXPECT_EQ(pProxy->GetUserName(), "bob");
    EXPECT_EQ(pProxy->GetAuthScheme(), "Basic");
}

// A proxy's challenge whose body ends with the connection, and a host that
// cancels the credential request at once: the channel ends with the cancel,
// and the challenge's status is still there when the user hears of it.
TEST_F(CmChannelHttpClientTest, ACancelAfterAChallengeEndedByTheCloseKeepsItsStatus)
{
    CCmHttpAuthInfoGetterByUpperLayer::Instance()->RegisterNotifaction(nullptr);
    CCmHttpAuthInfoGetterByUpperLayer::Instance()->SetUserNameAndPassword("", "", FALSE);
    const CCmComAutoPtr<CCmHttpProxyInfo> pProxy = PeerAsProxy();
    ASSERT_EQ(OpenThrough(pProxy.Get(), "http://origin.test/challenge-close", m_Sink), CM_OK);
    ASSERT_TRUE(CmTestWaitUntil([&] { return m_Sink.m_bDone.load(); }));
    FlushNetwork();
    EXPECT_EQ(m_Sink.Events(), (std::vector<std::string>{"connect 0", "disconnect 20020"}));
    EXPECT_EQ(m_Sink.m_nStatusAtEnd, 407);
}

TEST_F(CmChannelHttpClientTest, DigestBeforeBasicWinsAndAnUnknownSchemeEndsTheChannel)
{
    CCmHttpAuthInfoGetterByUpperLayer::Instance()->RegisterNotifaction(nullptr);
    CCmHttpAuthInfoGetterByUpperLayer::Instance()->SetUserNameAndPassword("dora", "pw", FALSE);
    ASSERT_EQ(Open("/digestfirst"), CM_OK);
    m_Peer.ReadLine();
    const std::string second = m_Peer.ReadLine();
    EXPECT_NE(second.find("Authorization: Digest username=\"dora\", realm=\"d\""), std::string::npos) << second;
    ASSERT_TRUE(CmTestWaitUntil([&] { return m_Sink.Has("receive digest"); }));
    Close();

    m_Sink.~CClientChannelSink();
    new (&m_Sink) CClientChannelSink;
    ASSERT_EQ(Open("/unknownscheme"), CM_OK);
    ASSERT_TRUE(CmTestWaitUntil([&] { return m_Sink.m_bDone.load(); }));
    EXPECT_EQ(m_Sink.Events(), (std::vector<std::string>{"connect 0", "disconnect 10011"}));
}

TEST_F(CmChannelHttpClientTest, TheTenthRedirectionEndsTheChannel)
{
    ASSERT_EQ(Open("/loop"), CM_OK);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(m_Peer.ReadLine().rfind("b'GET /loop ", 0), 0u) << i;
    ASSERT_TRUE(CmTestWaitUntil([&] { return m_Sink.m_bDone.load(); }));
    EXPECT_EQ(m_Sink.Events(), (std::vector<std::string>{"connect 0", "disconnect 10001"}));
    EXPECT_EQ(m_Peer.ReadLine(300), "");
}

TEST(CmChannelHttpClientPaths, ParsePathAndPortText)
{
    struct Case
    {
        const char* base;
        const char* input;
        const char* out; // null: refused
    };
    const Case cases[] = {
        {"/a/b", "c/./d", "/a/b/c/d"},
        {"/a/b", "/x/../y", "/y"},
        {"/a", "b\\c\\d", "/a/b/c/d"},
        {" /dir ", "name", "/dir/name"},
        {"/", "name", "/name"},
        {"/dir", "../x", "/x"},
        {"/dir", "../../x", nullptr},
        {"", "/../x", nullptr},
        {"/a/b", "c/..", "/a/b"},
        {"/a", "x./y", "/a/x./y"},
        {"/a", "..x/y", "/a/..x/y"},
        {"/a", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + (c.input ? c.input : "(null)"));
        CCmString out("stale");
        CCmString* pOut = ParsePath(c.base, c.input, out);
        if (!c.out) {
            EXPECT_EQ(pOut, nullptr);
        } else {
            EXPECT_EQ(pOut, &out);
            EXPECT_EQ(out, c.out);
        }
    }

    char buffer[8];
    EXPECT_EQ(xtoa_trv<unsigned short>(8080, buffer, 5), 0);
    EXPECT_STREQ(buffer, "8080");
    EXPECT_EQ(xtoa_trv<unsigned short>(8080, buffer, 4), CM_ERROR_FAILURE);
    EXPECT_EQ(xtoa_trv<unsigned short>(0, buffer, 3), 0);
    EXPECT_STREQ(buffer, "0");
    EXPECT_EQ(xtoa_trv<unsigned short>(7, buffer, 2), CM_ERROR_FAILURE);
    EXPECT_EQ(xtoa_trv<unsigned short>(7, nullptr, 8), CM_ERROR_FAILURE);
}

// Exposes the redirection step on a channel that holds a made-up answer.
class CRedirectProbe : public CCmChannelHttpClient
{
public:
    CRedirectProbe(CCmHttpUrl* aUrl) : CCmChannelHttpClient(aUrl, DWORD(0)) {}
    CmResult Follow(const std::string& aLocation)
    {
        m_ResponseHeader.Clear();
        EXPECT_TRUE(m_ResponseHeader.ParseLine(CCmString("HTTP/1.1 302 Found")));
        EXPECT_TRUE(m_ResponseHeader.ParseLine(CCmString("Location: " + aLocation)));
        return ProcessRedirection_i(302);
    }
    std::string Url()
    {
        CCmHttpUrl* pUrl = nullptr;
        GetUrl(pUrl);
        const std::string text = pUrl->GetAsciiSpec();
        pUrl->ReleaseReference();
        return text;
    }
};

TEST(CmChannelHttpClientPaths, AnHttpsChannelStaysOnHttps)
{
    // Nothing answers there: the channel's connections end refused, never at
    // another program that took a port freed a moment ago.
    const CmTestRefusedPort closed;
    ASSERT_GT(closed.Port(), 0);
    const std::string port = std::to_string(closed.Port());
    struct Case
    {
        std::string location;
        CmResult result;
        std::string url;
    };
    const Case cases[] = {
        {"next?q=1", CM_OK, "https://127.0.0.1:" + port + "/dir/next?q=1"},
        {"HTTPS://127.0.0.1:" + port + "/abs", CM_OK, "https://127.0.0.1:" + port + "/abs"},
        {"http://127.0.0.1:" + port + "/plain", CM_ERROR_FAILURE, "https://127.0.0.1:" + port + "/dir/page"},
        {"file:///etc/passwd", CM_ERROR_FAILURE, "https://127.0.0.1:" + port + "/dir/page"},
        {"host:80", CM_ERROR_FAILURE, "https://127.0.0.1:" + port + "/dir/page"},
        // A colon in an absolute path names no host.
        {"/wiki/File:x", CM_OK, "https://127.0.0.1:" + port + "/wiki/File:x"},
    };
    static CClientChannelSink s_Sink;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        OnNetwork([&] {
            auto* pUrl = new CCmHttpUrl;
            pUrl->AddReference();
            ASSERT_TRUE(pUrl->Init(CCmString("https://127.0.0.1:" + port + "/dir/page")));
            auto* pProbe = new CRedirectProbe(pUrl);
            pProbe->AddReference();
            pUrl->ReleaseReference();
            EXPECT_EQ(pProbe->OpenWithSink(&s_Sink), CM_OK);
            // A followed redirection opens anew: whatever that gives, it
            // is not the refusal of the location.
            const CmResult rv = pProbe->Follow(c.location);
            if (c.result == CM_OK)
                EXPECT_NE(rv, CM_ERROR_FAILURE);
            else
                EXPECT_EQ(rv, c.result);
            EXPECT_EQ(pProbe->Url(), c.url);
            pProbe->Disconnect(CM_OK);
            pProbe->ReleaseReference();
        });
        FlushNetwork();
    }
    EXPECT_TRUE(s_Sink.Events().empty());
}

// A channel of the given flags that already holds a proxy record, as a
// browser-proxy channel does once the proxy manager has answered.
class CFlaggedProxyChannel : public CCmChannelHttpClient
{
public:
    CFlaggedProxyChannel(CCmHttpUrl* aUrl, DWORD aFlags, CCmHttpProxyInfo* aProxy) : CCmChannelHttpClient(aUrl, aFlags)
    {
        m_AuthProxy.m_pProxyInfo = aProxy;
    }
};

// Request line, Host and connection type without a connection; a proxy row
// with flags is a channel of those flags holding the proxy record.
TEST(CmChannelHttpClientShape, RequestLineHostAndConnectionType)
{
    struct Case
    {
        const char* url;
        DWORD flags;
        bool proxy;
        const char* method;
        const char* uri;
        const char* host;
        DWORD type;
    };
    const Case cases[] = {
        {"http://example.test/a/b?q=1#frag", 0, false, "GET", "/a/b?q=1", "example.test", 1},
        {"http://example.test:8080/", 0, false, "GET", "/", "example.test:8080", 1},
        {"http://example.test/x", 0, true, "GET", "http://example.test/x", "example.test", 1},
        {"https://example.test/", 0, true, "CONNECT", "example.test:443", "example.test", 1},
        {"https://example.test/", 4, false, "GET", "/", "example.test", 8},
        {"https://example.test/", 0, false, "GET", "/", "example.test", 4},
        {"http://example.test/", 4, false, "GET", "/", "example.test", 1},
        {"http://example.test/", 3, false, "GET", "/", "example.test", 0x100020},
        {"http://example.test/x", 2, true, "GET", "http://example.test/x", "example.test", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        OnNetwork([&] {
            auto* pUrl = new CCmHttpUrl;
            pUrl->AddReference();
            ASSERT_TRUE(pUrl->Init(CCmString(c.url)));
            CCmChannelHttpClient* pChannel = nullptr;
            CCmHttpProxyInfo* pProxy = nullptr;
            if (c.proxy) {
                pProxy = new CCmHttpProxyInfo;
                pProxy->AddReference();
                ASSERT_EQ(pProxy->Init(CCmString("proxy.test:3128"), CCmHttpProxyInfo::HTTP_PROXY), CM_OK);
                pChannel = c.flags ? new CFlaggedProxyChannel(pUrl, c.flags, pProxy)
                                   : new CCmChannelHttpClient(pUrl, pProxy);
            } else {
                pChannel = new CCmChannelHttpClient(pUrl, c.flags);
            }
            pChannel->AddReference();
            EXPECT_EQ(pChannel->SetRequestMethod(CCmString(c.method)), CM_OK);
            EXPECT_EQ(pChannel->GetConnectionType(), c.type);
            CCmString head;
            pChannel->GetRequestMethod(head);
            EXPECT_EQ(head, c.method);
            DWORD tranType = 0;
            EXPECT_EQ(pChannel->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &tranType), CM_OK);
            EXPECT_EQ(tranType, std::string(c.url).rfind("https", 0) == 0 ? 0xC0u : 0x30u);
            pChannel->Disconnect(CM_OK);
            pChannel->ReleaseReference();
            pUrl->ReleaseReference();
            if (pProxy)
                pProxy->ReleaseReference();
        });
        FlushNetwork();
    }
}

TEST(CmChannelHttpClientShape, DirectProxyRecordAndCallsOutsideTheConnection)
{
    OnNetwork([&] {
        auto* pUrl = new CCmHttpUrl;
        pUrl->AddReference();
        ASSERT_TRUE(pUrl->Init(CCmString("http://example.test/")));
        auto* pProxy = new CCmHttpProxyInfo;
        pProxy->AddReference();
        ASSERT_EQ(pProxy->Init(CCmString("direct.test:1"), CCmHttpProxyInfo::DIRECT), CM_OK);
        const int before = CCmChannelHttpClient::GetInstanceCount();
        auto* pChannel = new CCmChannelHttpClient(pUrl, pProxy);
        pChannel->AddReference();
        EXPECT_EQ(CCmChannelHttpClient::GetInstanceCount(), before + 1);
        CClientChannelSink sink;
        EXPECT_EQ(pChannel->AsyncOpen(nullptr), CM_ERROR_INVALID_ARG);
        EXPECT_EQ(pChannel->AsyncOpen(&sink), CM_ERROR_FAILURE);
        EXPECT_TRUE(sink.Events().empty());
        CCmMessageBlock mb(1u);
        EXPECT_EQ(pChannel->SendData(mb), CM_ERROR_NOT_INITIALIZED);
        int32_t status = 0;
        EXPECT_EQ(pChannel->GetResponseStatus(status), CM_ERROR_FAILURE);
        EXPECT_EQ(pChannel->SetRequestMethod(CCmString("BREW")), CM_ERROR_NOT_FOUND);
        EXPECT_EQ(pChannel->SetPath(CCmString()), CM_ERROR_NOT_FOUND);
        EXPECT_EQ(pChannel->SetOrAddRequestHeader(CCmString(), CCmString("x")), CM_ERROR_NOT_FOUND);
        CRecordingSink notChannelSink;
        EXPECT_EQ(pChannel->OpenWithSink(&notChannelSink), CM_ERROR_UNEXPECTED);
        pChannel->Disconnect(CM_OK);
        pChannel->Disconnect(CM_OK);
        EXPECT_EQ(CCmChannelHttpClient::GetInstanceCount(), before);
        pChannel->ReleaseReference();
        pUrl->ReleaseReference();
        pProxy->ReleaseReference();
        });
    FlushNetwork();
}

} // namespace

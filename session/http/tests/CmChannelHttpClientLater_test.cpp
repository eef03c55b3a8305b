// Credentials that arrive after the challenge, through the authorization's
// observer: the request goes again on the connection that is still open,
// a cancel ends the channel with 20020. The proxy is a Python listener that
// numbers its connections.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "session/http/CmChannelHttpClient.h"
#include "session/http/CmHttpAtom.h"
#include "session/http/CmHttpAuthInfoGetter.h"
#include "session/http/CmHttpUrl.h"
#include "session/http/tests/CmChannelEventSink.h"
#include "session/http/tests/CmHttpTestPeers.h"
#include "session/transport/tests/CmTransportTestUtil.h"

namespace {

// Prints "<connection> <request head>" per request; keeps connections open;
// 407 unless the request carries bob's credentials.
constexpr const char* kNumberingProxy = R"PY(
import itertools, socket, threading
s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(8)
print(s.getsockname()[1], flush=True)
ids = itertools.count(1)
def serve(c, n):
    buf = b''
    while True:
        while b'\r\n\r\n' not in buf:
            d = c.recv(4096)
            if not d: return
            buf += d
        h, _, buf = buf.partition(b'\r\n\r\n')
        print(n, repr(h), flush=True)
        if b'Proxy-Authorization: Basic Ym9iOnB3' in h.split(b'\r\n'):
            c.sendall(b'HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nvia proxy')
        else:
            c.sendall(b'HTTP/1.1 407 Who\r\nProxy-Authenticate: Basic realm="later"\r\nContent-Length: 3\r\n\r\nwho')
while True:
    c, _ = s.accept()
    threading.Thread(target=serve, args=(c, next(ids)), daemon=True).start()
)PY";


// A channel whose host has not answered yet when the challenge comes: the
// challenge is kept and the authorization waits for its observer.
class CLaterAnswerChannel : public CCmChannelHttpClient
{
public:
    CLaterAnswerChannel(CCmHttpUrl* aUrl, CCmHttpProxyInfo* aPi) : CCmChannelHttpClient(aUrl, aPi) {}

    CmResult Authenticate() override
    {
        CCmString challenge;
        m_ResponseHeader.GetHeader(CCmHttpAtomList::Proxy_Authenticate, challenge);
        m_AuthProxy.m_strSchemeFirstBuffer = challenge;
        m_AuthProxy.m_bIsAuthing = TRUE;
        ++m_nChallenges;
        return CM_ERROR_PARTIAL_DATA;
    }

    void Answer(ICmHttpAuthInfoGetter::GETTER_RESULT aResult, const char* aUser, const char* aPassword)
    {
        ICmHttpAuthInfoGetter::CObserverBuffer answer(aResult, CCmString(aUser), CCmString(aPassword));
        m_AuthProxy.OnObserve("AuthInfoGetter", &answer);
    }

    std::atomic<int> m_nChallenges{0};
};

class CmChannelLaterAnswerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strPort = m_Peer.StartPython(kNumberingProxy);
        ASSERT_FALSE(m_strPort.empty());
        OnNetwork([&] {
            auto* pProxy = new CCmHttpProxyInfo;
            pProxy->AddReference();
            ASSERT_EQ(pProxy->Init(CCmString("127.0.0.1:" + m_strPort), CCmHttpProxyInfo::HTTP_PROXY), CM_OK);
            auto* pUrl = new CCmHttpUrl;
            pUrl->AddReference();
            ASSERT_TRUE(pUrl->Init(CCmString("http://origin.test/later")));
            m_pChannel = new CLaterAnswerChannel(pUrl, pProxy);
            m_pChannel->AddReference();
            pUrl->ReleaseReference();
            pProxy->ReleaseReference();
            m_Sink.m_pChannel = m_pChannel;
            EXPECT_EQ(m_pChannel->AsyncOpen(&m_Sink), CM_OK);
        });
        EXPECT_EQ(m_Peer.ReadLine().rfind("1 b'GET http://origin.test/later HTTP/1.1", 0), 0u);
        ASSERT_TRUE(CmTestWaitUntil([&] { return m_pChannel->m_nChallenges.load() == 1; }));
    }
    void TearDown() override
    {
        OnNetwork([&] {
            m_pChannel->Disconnect(CM_OK);
            m_pChannel->ReleaseReference();
        });
        FlushNetwork();
    }

    CmTestPeer m_Peer;
    std::string m_strPort;
    CChannelEventSink m_Sink;
    CLaterAnswerChannel* m_pChannel = nullptr;
};

TEST_F(CmChannelLaterAnswerTest, ALateAnswerGoesAgainOnTheOpenConnection)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    OnNetwork([&] { m_pChannel->Answer(ICmHttpAuthInfoGetter::GETTER_OK, "bob", "pw"); });
    const std::string second = m_Peer.ReadLine();
    EXPECT_EQ(second.rfind("1 b'GET http://origin.test/later HTTP/1.1", 0), 0u) << second;
    EXPECT_NE(second.find("Proxy-Authorization: Basic Ym9iOnB3"), std::string::npos);
    ASSERT_TRUE(CmTestWaitUntil([&] { return m_Sink.Events().size() >= 2; }));
    EXPECT_EQ(m_Sink.Events(), (std::vector<std::string>{"connect 0", "receive via proxy"}));
}

TEST_F(CmChannelLaterAnswerTest, ALateCancelEndsTheChannel)
{
    OnNetwork([&] { m_pChannel->Answer(ICmHttpAuthInfoGetter::GETTER_CANCEL, "", ""); });
    ASSERT_TRUE(CmTestWaitUntil([&] { return m_Sink.Events().size() >= 2; }));
    EXPECT_EQ(m_Sink.Events(), (std::vector<std::string>{"connect 0", "disconnect 20020"}));
    EXPECT_EQ(m_Peer.ReadLine(300), "");
    OnNetwork([&] { EXPECT_TRUE(m_pChannel->GetProxyInfo()->GetUserName().empty()); });
}

} // namespace

// The bounds on an answer: servers on 127.0.0.1 that accept the request and
// then stay silent, trickle the head a byte at a time, send interim answers
// for ever, or stall inside a body end the channel with the time-out reason
// (20006) once the head bound (counted from the request) or the body's idle
// bound (counted from the last piece) has passed; a body that keeps coming
// is not cut, and a request whose body has no length is not bounded. The
// bounds are set to one second through the settings.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "session/http/CmChannelHttpClient.h"
#include "session/http/CmHttpUrl.h"
#include "session/http/tests/CmHttpTestPeers.h"
#include "session/http/tests/CmTestSettingsHome.h"
#include "session/transport/tests/CmTransportTestUtil.h"

namespace {

::testing::Environment* const s_pAnswerWaitEnvironment =
    ::testing::AddGlobalTestEnvironment(new CmTransportTestEnvironment);

// Prints its port; answers each request by its path, one connection per
// thread, and keeps every connection open.
constexpr const char* kHostilePeer = R"PY(
import socket, threading, time
s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(16)
print(s.getsockname()[1], flush=True)
held = []
def trickle(c, data, pause):
    for i in range(len(data)):
        c.sendall(data[i:i + 1]); time.sleep(pause)
def serve(c):
    data = b''
    while b'\r\n\r\n' not in data:
        d = c.recv(4096)
        if not d: return
        data += d
    path = data.split(b' ')[1].decode()
    held.append(c)
    try:
        if path == '/trickle':
            trickle(c, b'HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok', 0.25)
        elif path == '/continue':
            while True:
                c.sendall(b'HTTP/1.1 100 Continue\r\n\r\n'); time.sleep(0.2)
        elif path == '/bodystall':
            c.sendall(b'HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789')
        elif path == '/chunkstall':
            c.sendall(b'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n')
        elif path == '/closestall':
            c.sendall(b'HTTP/1.1 200 OK\r\n\r\nabc')
        elif path == '/bodytrickle':
            c.sendall(b'HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n')
            trickle(c, b'trickled', 0.25)
    except OSError:
        pass
while True:
    c, _ = s.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)PY";

using Clock = std::chrono::steady_clock;

// Sends the request when connected; records what the channel says and
// when it ended.
class CTimedSink : public ICmChannelSink
{
public:
    void OnConnect(CmResult aReason, ICmChannel* /*aChannelId*/) override
    {
        if (aReason != CM_OK) {
            Add("connect " + std::to_string(aReason));
            return;
        }
        CCmMessageBlock mb(static_cast<DWORD>(m_strBody.size()), m_strBody.data(), 0,
                           static_cast<DWORD>(m_strBody.size()));
        m_pChannel->SendData(mb);
    }
    void OnReceive(CCmMessageBlock& aData, ICmTransport* /*aTrptId*/, CCmTransportParameter* /*aPara*/) override
    {
        Add("receive " + aData.FlattenChained());
    }
    void OnSend(ICmTransport* /*aTrptId*/, CCmTransportParameter* /*aPara*/) override {}
    void OnDisconnect(CmResult aReason, ICmTransport* /*aTrptId*/) override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Events.push_back("disconnect " + std::to_string(aReason));
        m_Ended = Clock::now();
    }

    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Events;
    }
    // Seconds from the open to the end; -1 while it has not ended.
    double Seconds()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        if (m_Ended == Clock::time_point())
            return -1;
        return std::chrono::duration<double>(m_Ended - m_Opened).count();
    }

    CCmChannelHttpClient* m_pChannel = nullptr;
    std::string m_strBody;
    Clock::time_point m_Opened;

private:
    void Add(const std::string& aEvent)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Events.push_back(aEvent);
    }
    std::mutex m_Mutex;
    std::vector<std::string> m_Events;
    Clock::time_point m_Ended;
};

class CmChannelAnswerWaitTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        OnNetwork([&] {
            for (CCmChannelHttpClient* pChannel : m_Channels) {
                pChannel->Disconnect(CM_OK);
                pChannel->ReleaseReference();
            }
        });
        m_Channels.clear();
        FlushNetwork();
    }

    // A direct channel for aPath on the peer, opened with aSink.
    void Open(const std::string& aPath, CTimedSink& aSink, bool aPostWithoutLength = false)
    {
        OnNetwork([&] {
            auto* pUrl = new CCmHttpUrl;
            pUrl->AddReference();
            ASSERT_TRUE(pUrl->Init(CCmString("http://127.0.0.1:" + m_strPort + aPath)));
            CCmChannelHttpClient* pChannel = new CCmChannelHttpClient(pUrl, DWORD(0));
            pChannel->AddReference();
            pUrl->ReleaseReference();
            m_Channels.push_back(pChannel);
            if (aPostWithoutLength) {
                ASSERT_EQ(pChannel->SetRequestMethod(CCmString("POST")), CM_OK);
                DWORD dwOn = 1;
                ASSERT_EQ(pChannel->SetOption(CM_OPT_HTTP_HEAD_NO_CONTENT_LENGTH, &dwOn), CM_OK);
                aSink.m_strBody = "a body without end";
            }
            aSink.m_pChannel = pChannel;
            aSink.m_Opened = Clock::now();
            ASSERT_EQ(pChannel->AsyncOpen(&aSink), CM_OK);
        });
    }

    CmTestPeer m_Peer;
    std::string m_strPort;
    std::vector<CCmChannelHttpClient*> m_Channels;
};

TEST_F(CmChannelAnswerWaitTest, TheBoundsDefaultToFiveMinutesEach)
{
    CmTestSettingsHome home;
    OnNetwork([&] {
        auto* pUrl = new CCmHttpUrl;
        pUrl->AddReference();
        ASSERT_TRUE(pUrl->Init(CCmString("http://127.0.0.1:1/")));
        CCmChannelHttpClient* pChannel = new CCmChannelHttpClient(pUrl, DWORD(0));
        pChannel->AddReference();
        pUrl->ReleaseReference();
        EXPECT_EQ(pChannel->m_AnswerWait.m_tvHead.GetSec(), 300);
        EXPECT_EQ(pChannel->m_AnswerWait.m_tvBodyIdle.GetSec(), 300);
        pChannel->ReleaseReference();
    });
    FlushNetwork();
}

TEST_F(CmChannelAnswerWaitTest, HostileServersEndTheChannelWithTheTimeout)
{
    CmTestSettingsHome home;
    home.WriteSettings("[Http]\nAnswerWaitSeconds=1\nBodyIdleSeconds=1\n");
    m_strPort = m_Peer.StartPython(kHostilePeer);
    ASSERT_FALSE(m_strPort.empty());
    struct Case
    {
        const char* path;
        bool postWithoutLength;
        // The events; the first ones only for the cases that do not end.
        std::vector<std::string> events;
        bool ends;
    };
    const std::string timeout = "disconnect " + std::to_string(CM_ERROR_NETWORK_CONNECT_TIMEOUT);
    const Case cases[] = {
        {"/silent", false, {timeout}, true},
        // A byte every quarter second: the head's bound is not an idle one.
        {"/trickle", false, {timeout}, true},
        {"/continue", false, {timeout}, true},
        {"/bodystall", false, {timeout}, true},
        {"/chunkstall", false, {timeout}, true},
        {"/closestall", false, {timeout}, true},
        // A byte every quarter second, two seconds in all: the body's bound is.
        {"/bodytrickle", false, {"receive trickled"}, false},
        // Its answer would come once the body ended.
        {"/silent", true, {}, false},
    };
    std::vector<std::unique_ptr<CTimedSink>> sinks;
    for (const Case& c : cases) {
        sinks.emplace_back(new CTimedSink);
        Open(c.path, *sinks.back(), c.postWithoutLength);
    }
    // The channels run side by side. The trickled body takes two seconds,
    // twice the bound the POST would have had.
    CmTestWaitUntil(
        [&] {
            for (size_t i = 0; i < sinks.size(); ++i)
                if (sinks[i]->Events() != cases[i].events)
                    return false;
            return true;
        },
        8000);
    for (size_t i = 0; i < sinks.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.path) + (c.postWithoutLength ? " (POST without length)" : ""));
        EXPECT_EQ(sinks[i]->Events(), c.events);
        if (c.ends) {
            // One second from the request, give or take a loaded machine.
            EXPECT_GE(sinks[i]->Seconds(), 0.9);
            EXPECT_LE(sinks[i]->Seconds(), 6.0);
        }
    }
}

} // namespace

// The bounds on an answer: servers on 127.0.0.1 that accept the request and
// then stay silent, trickle the head or the body a byte at a time, send
// interim answers for ever, or stall inside a body end the channel with the
// time-out reason (20006) once the answer bound (counted from the request,
// head and collected body together) or the body's idle bound (counted from
// the last piece) has passed; a body without end is cut at the channel's
// bound with 20023; a slow answer that ends within the bounds is whole, and
// a request whose body has no length is not bounded. The bounds are set to
// a few seconds through the settings.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "session/http/CmChannelHttpClient.h"
#include "session/http/CmHttpUrl.h"
#include "session/http/tests/CmChannelEventSink.h"
#include "session/http/tests/CmHttpTestPeers.h"
#include "session/transport/tests/CmTestPeakMemory.h"
#include "session/transport/tests/CmTestSettingsHome.h"
#include "session/transport/tests/CmTransportTestUtil.h"

namespace {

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
        elif path == '/slowbody':
            c.sendall(b'HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n')
            trickle(c, b'ok', 1)
        elif path == '/headbytes':
            trickle(c, b'HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n', 1)
        elif path == '/headthenbody':
            c.sendall(b'HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n')
            trickle(c, b'\r\n' + b'b' * 100000, 1)
        elif path == '/bodybytes':
            c.sendall(b'HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n')
            trickle(c, b'b' * 100000, 1)
        elif path == '/chunkbytes':
            c.sendall(b'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n')
            while True:
                c.sendall(b'1\r\nc\r\n'); time.sleep(1)
        elif path == '/endless':
            c.sendall(b'HTTP/1.1 200 OK\r\n\r\n')
            while True:
                c.sendall(b'e' * 65536)
        elif path == '/endlesschunked':
            c.sendall(b'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n')
            while True:
                c.sendall(b'10000\r\n' + b'e' * 65536 + b'\r\n')
        elif path == '/hugelength':
            c.sendall(b'HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\n')
    except OSError:
        pass
while True:
    c, _ = s.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)PY";

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kTwoBounds(2000);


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

    // A direct channel for aPath on the peer, opened with aSink; when it
    // was opened in aOpened.
    void Open(const std::string& aPath, CChannelEventSink& aSink, Clock::time_point& aOpened,
              bool aPostWithoutLength = false)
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
            aOpened = Clock::now();
            ASSERT_EQ(pChannel->AsyncOpen(&aSink), CM_OK);
        });
    }

    CmTestPeer m_Peer;
    std::string m_strPort;
    std::vector<CCmChannelHttpClient*> m_Channels;
    // The channels' sinks outlive the channels: a channel's timer may still
    // call its sink on the network thread until TearDown has disconnected
    // it there.
    std::vector<std::unique_ptr<CChannelEventSink>> m_Sinks;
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
        EXPECT_EQ(pChannel->m_AnswerWait.m_tvAnswer.GetSec(), 300);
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
        std::vector<std::string> events;
        bool ends;
    };
    const std::string timeout = "disconnect " + std::to_string(CM_ERROR_NETWORK_CONNECT_TIMEOUT);
    const Case cases[] = {
        {"/silent", false, {"connect 0", timeout}, true},
        // A byte every quarter second: the head's bound is not an idle one.
        {"/trickle", false, {"connect 0", timeout}, true},
        {"/continue", false, {"connect 0", timeout}, true},
        {"/bodystall", false, {"connect 0", timeout}, true},
        {"/chunkstall", false, {"connect 0", timeout}, true},
        {"/closestall", false, {"connect 0", timeout}, true},
        // A byte every quarter second, two seconds in all: the body never
        // pauses for its idle bound, and the answer's bound ends it.
        {"/bodytrickle", false, {"connect 0", timeout}, true},
        // Its answer would come once the body ended.
        {"/silent", true, {"connect 0"}, false},
    };
    auto& sinks = m_Sinks;
    std::vector<Clock::time_point> opened(sizeof(cases) / sizeof(cases[0]));
    for (size_t i = 0; i < opened.size(); ++i) {
        sinks.emplace_back(new CChannelEventSink);
        Open(cases[i].path, *sinks.back(), opened[i], cases[i].postWithoutLength);
    }
    // The channels run side by side. The POST would have had its bound
    // after a second: it is watched for twice as long (or until it ends).
    CmTestWaitUntil([&] { return sinks.back()->Events().size() > 1 || Clock::now() - opened.back() > kTwoBounds; },
                    8000);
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
            const double dSeconds = std::chrono::duration<double>(sinks[i]->Ended() - opened[i]).count();
            EXPECT_GE(dSeconds, 0.9);
            EXPECT_LE(dSeconds, 6.0);
        }
    }
}

TEST_F(CmChannelAnswerWaitTest, TricklesEndAtTheAnswerBoundAndEndlessBodiesAtTheBodyBound)
{
    // A byte (or a one-byte chunk) a second never pauses for the idle bound
    // of three seconds; the answer's bound of four ends it all the same.
    CmTestSettingsHome home;
    home.WriteSettings("[Http]\nAnswerWaitSeconds=4\nBodyIdleSeconds=3\n");
    m_strPort = m_Peer.StartPython(kHostilePeer);
    ASSERT_FALSE(m_strPort.empty());
    constexpr double kBound = 4;
    struct Case
    {
        const char* path;
        CmResult ending;  // 0: the answer comes whole
        int32_t status;   // the status line received, -1 for none
    };
    const Case cases[] = {
        // Twenty-odd seconds of head: cut inside it.
        {"/headbytes", CM_ERROR_NETWORK_CONNECT_TIMEOUT, -1},
        // The head's last two bytes a second apart, then the body at that pace:
        // one clock for both.
        {"/headthenbody", CM_ERROR_NETWORK_CONNECT_TIMEOUT, 200},
        {"/bodybytes", CM_ERROR_NETWORK_CONNECT_TIMEOUT, 200},
        {"/chunkbytes", CM_ERROR_NETWORK_CONNECT_TIMEOUT, 200},
        // Slow, but whole within the bound.
        {"/slowbody", CM_OK, 200},
        // Sent as fast as they go, without end: cut at 1 MiB.
        {"/endless", CM_ERROR_NETWORK_ANSWER_TOO_LARGE, 200},
        {"/endlesschunked", CM_ERROR_NETWORK_ANSWER_TOO_LARGE, 200},
        // Announced beyond the bound: refused at the head.
        {"/hugelength", CM_ERROR_NETWORK_ANSWER_TOO_LARGE, 200},
    };
    const size_t nCases = sizeof(cases) / sizeof(cases[0]);
    const long lPeakBefore = CmTestPeakKiB();
    auto& sinks = m_Sinks;
    std::vector<Clock::time_point> opened(nCases);
    for (size_t i = 0; i < nCases; ++i) {
        sinks.emplace_back(new CChannelEventSink);
        Open(cases[i].path, *sinks.back(), opened[i]);
    }
    // Ended, or (the whole answer) handed over.
    const auto ended = [&](size_t i) {
        const std::vector<std::string> events = sinks[i]->Events();
        return sinks[i]->m_bDone.load() || (events.size() > 1 && events[1].compare(0, 8, "receive ") == 0);
    };
    CmTestWaitUntil(
        [&] {
            for (size_t i = 0; i < nCases; ++i)
                if (!ended(i))
                    return false;
            return true;
        },
        static_cast<int>((kBound + 10) * 1000));
    for (size_t i = 0; i < nCases; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.path);
        const std::vector<std::string> events = sinks[i]->Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front(), "connect 0");
        int32_t nStatus = -2;
        OnNetwork([&] {
            if (m_Channels[i]->GetResponseStatus(nStatus) != CM_OK)
                nStatus = -1;
        });
        if (c.ending == CM_OK) {
            EXPECT_EQ(events, std::vector<std::string>({"connect 0", "receive ok"}));
            EXPECT_EQ(nStatus, c.status);
            continue;
        }
        EXPECT_EQ(events, std::vector<std::string>({"connect 0", "disconnect " + std::to_string(c.ending)}));
        const double dSeconds = std::chrono::duration<double>(sinks[i]->Ended() - opened[i]).count();
        if (c.ending == CM_ERROR_NETWORK_CONNECT_TIMEOUT) {
            // The status the channel read before the bound (the channel keeps
            // its head after it closed).
            EXPECT_EQ(nStatus, c.status);
            EXPECT_GE(dSeconds, kBound - 0.1);
        }
        EXPECT_LE(dSeconds, kBound + 5);
    }
    // An endless body held 1 MiB per channel at most, not tens of MiB.
    EXPECT_LT(CmTestPeakKiB() - lPeakBefore, 32 * 1024);
}

} // namespace

// The reliable client through the connection manager against the Python
// reference server (tests/rlb_peer.py) behind a socat relay, over TCP and
// over TLS: 10 MB each way as numbered messages while the relay is killed
// in the middle; the client comes back after about a second with its old
// channel and position, every message arrives once and in order on both
// sides, and the upper layer sees no break. Also the package sender and the
// length packages against a peer that does not read at first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/transport/CmConnectionManager.h"
#include "session/transport/CmTransportOpenSsl.h"
#include "session/transport/tests/CmProxyTestPeers.h"
#include "session/transport/tests/CmTestListen.h"
#include "session/transport/tests/CmTestSettingsHome.h"
#include "session/transport/tests/CmTransportTestUtil.h"

namespace {

::testing::Environment* const s_pRlbPeerEnvironment =
    ::testing::AddGlobalTestEnvironment(new CmTransportTestEnvironment);

// One message: a 4-byte index, then bytes that depend on it.
std::string RlbMessage(DWORD aIndex, size_t aLength)
{
    std::string m(aLength, '\0');
    m[0] = static_cast<char>(aIndex >> 24);
    m[1] = static_cast<char>(aIndex >> 16);
    m[2] = static_cast<char>(aIndex >> 8);
    m[3] = static_cast<char>(aIndex);
    for (size_t i = 4; i < aLength; ++i)
        m[i] = static_cast<char>((aIndex + i) % 251);
    return m;
}

class CsRlbPeerTest : public ::testing::Test
{
protected:
    static constexpr int kMessages = 640;
    static constexpr size_t kMessageLen = 16384;

    void SetUp() override
    {
        ASSERT_NE(NetworkThread(), nullptr);
        ASSERT_TRUE(m_Trace.IsLoaded());
        m_Connect.m_pSink = &m_Sink;
        m_Sink.m_OnSend = [this](ICmTransport*) { Pump(); };
        m_Sink.m_OnReceive = [this](CCmMessageBlock& aData, ICmTransport*) {
            if (aData.FlattenChained() != RlbMessage(m_nReceived, kMessageLen))
                m_bInOrder = false;
            ++m_nReceived;
        };
    }

    void TearDown() override
    {
        OnNetwork([this] {
            if (m_Connect.m_pTransport.Get())
                m_Connect.m_pTransport->Disconnect(CM_OK);
            m_Connect.m_pTransport = nullptr;
            if (m_pConnector.Get())
                m_pConnector->CancelConnect(CM_OK);
            m_pConnector = nullptr;
        });
        CmTestWaitUntil([] { return false; }, 300);
        FlushNetwork();
    }

    // Network thread: sends until everything went or the connection is full.
    void Pump()
    {
        while (m_nSent < kMessages) {
            const std::string m = RlbMessage(m_nSent, kMessageLen);
            CCmMessageBlock mb(static_cast<DWORD>(m.size()), m.data(), 0, static_cast<DWORD>(m.size()));
            const CmResult rv = m_Connect.m_pTransport->SendData(mb);
            if (CmIsSendPending(rv))
                return;
            if (rv != CM_OK) {
                m_nSendError = rv;
                return;
            }
            ++m_nSent;
        }
    }

    // The relay to the server listening on aPort; it takes one connection.
    std::vector<std::string> Relay(int aPort) const
    {
        return {"socat", "TCP-LISTEN:" + std::to_string(aPort) + ",bind=127.0.0.1,reuseaddr",
                "TCP:127.0.0.1:" + std::to_string(m_wServer)};
    }

    // The server over "tcp" or "tls" (with the certificate "good").
    void StartServer(const char* aMode)
    {
        std::vector<std::string> argv = {CmTestPython(), RLB_PEER, aMode};
        if (std::string(aMode) == "tls") {
            argv.push_back(m_Pki.Cert("good"));
            argv.push_back(m_Pki.Key("good"));
        }
        argv.push_back("--expect");
        argv.push_back(std::to_string(kMessages));
        ASSERT_TRUE(m_Server.Start(argv));
        m_wServer = static_cast<WORD>(std::atoi(m_Server.ReadLine().c_str()));
    }

    // The whole run through a relay killed once in the middle.
    void Run(DWORD aType, const char* aHost)
    {
        ASSERT_NE(m_wServer, 0);
        CmTestPeer relay;
        m_nRelayPort = relay.StartOnFreePort([this](int aPort) { return Relay(aPort); });
        ASSERT_GT(m_nRelayPort, 0);
        // The port kept; a name stays for the certificate check.
        CCmInetAddr addr(aHost, static_cast<WORD>(m_nRelayPort));
        addr.SetIpAddrByString("127.0.0.1");
        addr.Lock();
        m_Trace.Clear();
        OnNetwork([&] {
            ASSERT_EQ(CCmConnectionManager::Instance()->CreateConnectionClient(aType, m_pConnector.ParaOut()), CM_OK);
            CCmTimeValue timeout(10);
            m_pConnector->AsycConnect(&m_Connect, addr, &timeout);
        });
        ASSERT_TRUE(CmTestWaitUntil([this] { return m_Connect.m_nIndications.load() == 1; }));
        ASSERT_EQ(m_Connect.m_nReason.load(), CM_OK);
        EXPECT_EQ(m_Server.ReadLine(), "new 1");
        OnNetwork([this] { Pump(); });

        ASSERT_TRUE(CmTestWaitUntil([this] { return m_nReceived.load() >= kMessages / 3; }));
        relay.Stop();
        const auto lost = std::chrono::steady_clock::now();
        // The same port again: that is where the client comes back.
        ASSERT_TRUE(relay.Start(Relay(m_nRelayPort)));
        ASSERT_TRUE(CmTestWaitUntil([&] { return relay.Listens(m_nRelayPort); }, 3000));
        const std::string resume = m_Server.ReadLine();
        const auto back = std::chrono::steady_clock::now();
        EXPECT_EQ(resume.rfind("resume 1 ", 0), 0u) << resume;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(back - lost).count();
        EXPECT_GE(ms, 900);
        EXPECT_LE(ms, 3000);

        // Ten megabytes through a sanitizer build on a loaded machine: the
        // wait is for the peer's line, however long the copy takes.
        EXPECT_EQ(m_Server.ReadLine(120000), "got 1 " + std::to_string(kMessages));
        ASSERT_TRUE(CmTestWaitUntil([this] { return m_nReceived.load() >= kMessages; }));
        EXPECT_EQ(m_nReceived.load(), kMessages);
        EXPECT_TRUE(m_bInOrder);
        EXPECT_EQ(m_nSendError.load(), CM_OK);
        EXPECT_EQ(m_Sink.m_nDisconnects.load(), 0);
        int nResumes = 0;
        for (const TrvTraceRecord& r : m_Trace.Records())
            nResumes += std::string(r.text).find("OnRecvConnResp(), Reconnection case") != std::string::npos;
        EXPECT_EQ(nResumes, 1);

        OnNetwork([this] { m_Connect.m_pTransport->Disconnect(CM_OK); });
        EXPECT_EQ(m_Server.ReadLine(), "disconnect 1 0");
    }

    TrvTraceDoubleClient m_Trace;
    CmTestPki m_Pki;
    CmTestSettingsHome m_Home;
    CmTestPeer m_Server;
    WORD m_wServer = 0;
    int m_nRelayPort = 0;
    CCmComAutoPtr<ICmConnector> m_pConnector;
    CRecordingConnectSink m_Connect;
    CRecordingSink m_Sink;
    std::atomic<int> m_nSent{0};
    std::atomic<int> m_nReceived{0};
    std::atomic<bool> m_bInOrder{true};
    std::atomic<CmResult> m_nSendError{CM_OK};
};

TEST_F(CsRlbPeerTest, TenMegabytesEachWayOverTcpSurviveAKilledRelay)
{
    StartServer("tcp");
    Run(0x74000001, "127.0.0.1");
}

TEST_F(CsRlbPeerTest, TenMegabytesEachWayOverTlsSurviveAKilledRelay)
{
    ASSERT_TRUE(m_Pki.Make());
    m_Home.WriteSettings("[Tls]\nCaFile=" + m_Pki.Ca() + "\n");
    CCmTransportOpenSsl::ResetContext();
    StartServer("tls");
    Run(0x74000004, "localhost");
}

// What a plain peer reads: everything, or length-framed messages counted.
struct CPkgSocketRead
{
    uint64_t bytes = 0;
    int messages = 0;
    bool framed_ok = true;
};

CPkgSocketRead PkgReadAll(int aFd, bool aFramed)
{
    CPkgSocketRead r;
    std::string pending;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(aFd, buf, sizeof(buf));
        if (n <= 0)
            break;
        r.bytes += static_cast<uint64_t>(n);
        if (!aFramed)
            continue;
        pending.append(buf, static_cast<size_t>(n));
        while (pending.size() >= 4) {
            const auto* u = reinterpret_cast<const unsigned char*>(pending.data());
            const size_t len = (size_t{u[0]} << 24) | (size_t{u[1]} << 16) | (size_t{u[2]} << 8) | u[3];
            if (pending.size() < 4 + len)
                break;
            r.framed_ok = r.framed_ok && pending.compare(4, len, std::string(len, 'm')) == 0;
            pending.erase(0, 4 + len);
            ++r.messages;
        }
    }
    r.framed_ok = r.framed_ok && pending.empty();
    return r;
}

// The package sender and the length packages over real TCP to a peer that
// does not read at first: sends are taken whole until one is refused with
// 10013, every later one is refused too, and once the peer reads a send
// after an OnSend is taken again; the peer gets exactly the messages taken.
TEST(CsPkgSocketTest, ASlowPeerRefusesWholeMessagesUntilOnSend)
{
    for (const DWORD dwType : {0x100001u, 0x8000001u}) {
        SCOPED_TRACE(dwType);
        uint16_t wPort = 0;
        const int fdListen = CmTestListenLoopback(wPort, 4096);
        ASSERT_GE(fdListen, 0);
        CTestTypeConnect run;
        ASSERT_EQ(run.Run(dwType, CCmInetAddr("127.0.0.1", wPort)), CM_OK);
        const int fd = accept(fdListen, nullptr, nullptr);
        close(fdListen);
        const std::string message(65536, 'm');
        int nTaken = 0;
        CmResult rvLast = CM_OK;
        DWORD dwLeft = 0;
        OnNetwork([&] {
            for (int i = 0; i < 64 && rvLast == CM_OK; ++i) {
                CCmMessageBlock mb(static_cast<DWORD>(message.size()), message.data(), 0,
                                   static_cast<DWORD>(message.size()));
                rvLast = run.Transport()->SendData(mb);
                if (rvLast == CM_OK)
                    ++nTaken;
                dwLeft = mb.GetChainedLength();
            }
        });
        ASSERT_EQ(rvLast, CM_ERROR_PARTIAL_DATA);
        EXPECT_EQ(dwLeft, message.size());
        EXPECT_GT(nTaken, 0);
        EXPECT_EQ(run.m_Sink.m_nSends.load(), 0);

        // An OnSend may come before the rest went out: the send is refused
        // then, and made again on the next one.
        std::atomic<CmResult> rvAfter{-1};
        OnNetwork([&] {
            run.m_Sink.m_OnSend = [&](ICmTransport*) {
                if (rvAfter.load() == CM_OK)
                    return;
                CCmMessageBlock mb(static_cast<DWORD>(message.size()), message.data(), 0,
                                   static_cast<DWORD>(message.size()));
                rvAfter = run.Transport()->SendData(mb);
            };
        });
        std::future<CPkgSocketRead> reader = std::async(std::launch::async, PkgReadAll, fd, dwType == 0x8000001u);
        ASSERT_TRUE(CmTestWaitUntil([&] { return rvAfter.load() == CM_OK; }));
        OnNetwork([&] { run.m_Sink.m_OnSend = nullptr; });
        ++nTaken;
        // The last message leaves before the close.
        CmTestWaitUntil([] { return false; }, 300);
        OnNetwork([&] { run.Transport()->Disconnect(CM_OK); });
        const CPkgSocketRead got = reader.get();
        close(fd);
        const uint64_t frame = dwType == 0x8000001u ? 4 : 0;
        EXPECT_EQ(got.bytes, static_cast<uint64_t>(nTaken) * (message.size() + frame));
        if (frame) {
            EXPECT_EQ(got.messages, nTaken);
            EXPECT_TRUE(got.framed_ok);
        }
    }
}

} // namespace

// The detection connector racing real connections on 127.0.0.1: TCP beside
// TLS, a candidate held back by a start delay, the direct back connector
// when no proxy can be used, the client session's pair of reliable types
// with the second one through tinyproxy to the Python reference server,
// the manager's combined type 0x8001, and the one indication in every case.
#include <gtest/gtest.h>

#include <memory>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/http/CmHttpAuthInfoGetter.h"
#include "session/http/CmHttpProxyInfoGetter.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/http/tests/CmHttpTestPeers.h"
#include "session/transport/CmConnectionManager.h"
#include "session/transport/CmDetectionConnector.h"
#include "session/transport/CmTransportOpenSsl.h"
#include "session/transport/tests/CmProxyTestPeers.h"
#include "session/transport/tests/CmTestSettingsHome.h"
#include "session/transport/tests/CmTransportTestUtil.h"
#include "toolkit/CmTestClock.h"

namespace {

::testing::Environment* const s_pDetectionEnvironment =
    ::testing::AddGlobalTestEnvironment(new CmTransportTestEnvironment);

// A detection connector made and driven on the network thread; its winner
// is opened with m_Sink.
class CDetectRun
{
public:
    CDetectRun()
    {
        m_Connect.m_pSink = &m_Sink;
        OnNetwork([this] {
            ICmDetectionConnector* p = nullptr;
            EXPECT_EQ(CCmConnectionManager::Instance()->CreateDetectionConnectionClient(p), CM_OK);
            // The smart pointer takes a reference of its own, so the one that came with the raw
            // pointer is given back on the next line; otherwise the connector would outlive the
            // run.
            m_pDetection = p;
            p->ReleaseReference();
        });
    }
    ~CDetectRun()
    {
        OnNetwork([this] {
            // There is no transport when the race failed or did not finish. A winner is
            // disconnected before its reference goes, and the connector is cancelled before it is
            // released, all on the network thread.
            if (m_Connect.m_pTransport.Get())
                m_Connect.m_pTransport->Disconnect(CM_OK);
            m_Connect.m_pTransport = nullptr;
            m_pDetection->CancelConnect(CM_OK);
            m_pDetection = nullptr;
        });
        // The condition is never true, so this simply waits 250 ms. It gives losing candidates and
        // closing connections time to end while the sinks still exist; the tests use the same form
        // for their own pauses.
        CmTestWaitUntil([] { return false; }, 250);
        FlushNetwork();
    }

    // aDelayMs: a grace delay, or a start delay when negative.
    CmResult Add(DWORD aType, const CCmInetAddr& aAddr, int aDelayMs = 0)
    {
        CmResult rv = -1;
        OnNetwork([&] {
            // Division and remainder both keep the sign in C++, so a start delay stays negative in
            // whichever part holds it: -3000 becomes -3 s and 0 us, -100 becomes 0 s and -100000
            // us.
            CCmTimeValue delay(aDelayMs / 1000, (aDelayMs % 1000) * 1000);
            rv = m_pDetection->AddConnection(aType, aAddr, &delay);
        });
        return rv;
    }

    void Start(int32_t aTimeoutSec = 15)
    {
        OnNetwork([this, aTimeoutSec] {
            CCmTimeValue timeout(aTimeoutSec);
            m_pDetection->StartDetectionConnect(&m_Connect, &timeout);
        });
    }

    // The 5 s are shorter than the 15 s Start() gives the race by default, so a race that ends
    // only by its time-out fails the wait.
    bool WaitIndication(int aMs = 5000)
    {
        return CmTestWaitUntil([this] { return m_Connect.m_nIndications.load() > 0; }, aMs);
    }

    // Needs a winner, as Echo() does: the transport is used without a null check.
    DWORD Type()
    {
        DWORD dwType = 0;
        OnNetwork([&] { m_Connect.m_pTransport->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType); });
        return dwType;
    }

    bool Echo(const std::string& aText)
    {
        OnNetwork([&] {
            CCmMessageBlock mb(static_cast<DWORD>(aText.size()), aText.data(), 0, static_cast<DWORD>(aText.size()));
            EXPECT_EQ(m_Connect.m_pTransport->SendData(mb), CM_OK);
        });
        // Searches for the text instead of comparing everything, because m_Sink keeps what earlier
        // calls received.
        return CmTestWaitUntil([&] { return m_Sink.Received().find(aText) != std::string::npos; }, 3000);
    }

    CCmComAutoPtr<ICmDetectionConnector> m_pDetection;
    CRecordingConnectSink m_Connect;
    CRecordingSink m_Sink;
};

// The port kept; "localhost" already at 127.0.0.1, the name kept for the certificate.
CCmInetAddr DetectLocked(const char* aHost, int aPort)
{
    CCmInetAddr addr(aHost, static_cast<WORD>(aPort));
    // With the address already filled in, the connect to this name needs no lookup.
    addr.SetIpAddrByString("127.0.0.1");
    addr.Lock();
    return addr;
}

class CmDetectionConnectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(NetworkThread(), nullptr);
        ASSERT_TRUE(m_Trace.IsLoaded());
        ASSERT_TRUE(m_Pki.Make());
        // The certificates are new in each test, so the settings must name this test's CA file
        // before the TLS context is reset. A context left from the test before would still check
        // against the old CA.
        m_Home.WriteSettings("[Tls]\nCaFile=" + m_Pki.Ca() + "\n");
        CCmTransportOpenSsl::ResetContext();
        m_wEcho = StartEchoServer(m_Echo);
        ASSERT_NE(m_wEcho, 0);
        m_wTls = StartScriptPeer(m_Tls, kTlsEchoServer, {m_Pki.Cert("good"), m_Pki.Key("good"), "echo"});
        ASSERT_NE(m_wTls, 0);
        ASSERT_NE(CCmHttpProxyManager::Instance(), nullptr);
        CCmHttpAuthInfoGetterByUpperLayer::Instance()->RegisterNotifaction(nullptr);
        // The proxy list lives in a singleton and survives a test, so each one starts from
        // "DIRECT" whatever the last one set.
        UseProxies("DIRECT");
    }

    static void UseProxies(const std::string& aList)
    {
        // The getters are set up anew first and the list is given after that; the call order is
        // the same for each change of proxies.
        CCmHttpProxyManager::Instance()->InitGetterArray(TRUE);
        CCmHttpProxyInfoGetterByUpperLayer::Instance()->SetProxy(CCmString(), CCmString(aList));
    }

    TrvTraceDoubleClient m_Trace;
    CmTestPki m_Pki;
    CmTestSettingsHome m_Home;
    // The servers belong to the fixture, so they outlast a CDetectRun, which is local to the test
    // body.
    CmTestPeer m_Echo;
    CmTestPeer m_Tls;
    WORD m_wEcho = 0;
    WORD m_wTls = 0;
};

TEST_F(CmDetectionConnectorTest, TcpWinsAtOnceBesideTls)
{
    CDetectRun run;
    // The 5000 is a grace delay for TCP, not a start delay: both candidates start at once.
    ASSERT_EQ(run.Add(CCmConnectionManager::CTYPE_TCP, CCmInetAddr("127.0.0.1", m_wEcho), 5000), CM_OK);
    ASSERT_EQ(run.Add(CCmConnectionManager::CTYPE_SSL_DIRECT, DetectLocked("localhost", m_wTls)), CM_OK);
    run.Start();
    ASSERT_TRUE(run.WaitIndication());
    EXPECT_EQ(run.m_Connect.m_nReason.load(), CM_OK);
    // The requester gets the detection connector itself as the id, not the candidate that won.
    EXPECT_EQ(run.m_Connect.m_pRequestId, run.m_pDetection.Get());
    EXPECT_EQ(run.Type(), CCmConnectionManager::CTYPE_TCP);
    EXPECT_TRUE(run.Echo("tcp won"));
    EXPECT_TRUE(m_Trace.Contains("Final connection Priority = TOP_PRIORITY"));
    // The TLS candidate may still be finishing; a report of its own would raise the count within
    // this time.
    CmTestWaitUntil([] { return false; }, 200);
    EXPECT_EQ(run.m_Connect.m_nIndications.load(), 1);
}

TEST_F(CmDetectionConnectorTest, AClosedTcpPortLeavesItToTlsAfterATimerPass)
{
    const CmTestRefusedPort closed;
    CDetectRun run;
    run.Add(CCmConnectionManager::CTYPE_TCP, CCmInetAddr("127.0.0.1", static_cast<WORD>(closed.Port())), 5000);
    run.Add(CCmConnectionManager::CTYPE_SSL_DIRECT, DetectLocked("localhost", m_wTls));
    run.Start();
    ASSERT_TRUE(run.WaitIndication());
    EXPECT_EQ(run.m_Connect.m_nReason.load(), CM_OK);
    EXPECT_EQ(run.Type(), CCmConnectionManager::CTYPE_SSL_DIRECT);
    // TLS was added second, so its connection is not of top priority and does not settle the race
    // by itself; the trace shows that a timer was scheduled to look again.
    EXPECT_TRUE(m_Trace.Contains("Priority != TOP_PRIORITY, have a chance, schedule timer"));
    EXPECT_TRUE(run.Echo("tls won"));
}

TEST_F(CmDetectionConnectorTest, WhenEveryCandidateFailsTheSinkHearsOnce)
{
    const CmTestRefusedPort closedTcp;
    const CmTestRefusedPort closedTls;
    CDetectRun run;
    run.Add(CCmConnectionManager::CTYPE_TCP, CCmInetAddr("127.0.0.1", static_cast<WORD>(closedTcp.Port())));
    // The port refuses the connection, so this candidate fails before any certificate is looked
    // at.
    run.Add(CCmConnectionManager::CTYPE_SSL_DIRECT, DetectLocked("localhost", closedTls.Port()));
    run.Start();
    ASSERT_TRUE(run.WaitIndication());
    EXPECT_NE(run.m_Connect.m_nReason.load(), CM_OK);
    EXPECT_FALSE(run.m_Connect.m_bHadTransport);
    // Two candidates failed; the pause would let a second report through.
    CmTestWaitUntil([] { return false; }, 300);
    EXPECT_EQ(run.m_Connect.m_nIndications.load(), 1);

    // Nothing to race is a failure too, told outside the call.
    CDetectRun empty;
    m_Trace.Clear();
    OnNetwork([&] {
        empty.m_pDetection->StartDetectionConnect(&empty.m_Connect, nullptr);
        // Checked on the network thread straight after the call, so a report made from inside
        // StartDetectionConnect would be seen here.
        EXPECT_EQ(empty.m_Connect.m_nIndications.load(), 0);
    });
    ASSERT_TRUE(empty.WaitIndication());
    EXPECT_EQ(empty.m_Connect.m_nReason.load(), CM_ERROR_FAILURE);
    EXPECT_TRUE(m_Trace.Contains("Assert failed: !m_conn_list.empty()"));
}

TEST_F(CmDetectionConnectorTest, AHeldBackCandidateStartsWhenItsPredecessorFails)
{
    const CmTestRefusedPort closed;
    CDetectRun run;
    run.Add(CCmConnectionManager::CTYPE_TCP, CCmInetAddr("127.0.0.1", static_cast<WORD>(closed.Port())));
    run.Add(CCmConnectionManager::CTYPE_TCP, CCmInetAddr("127.0.0.1", m_wEcho), -3000);
    const auto start = std::chrono::steady_clock::now();
    run.Start();
    ASSERT_TRUE(run.WaitIndication());
    // The second candidate is held back for 3 s. An end within 2 s means that the failure of the
    // first one started it, not its timer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(run.m_Connect.m_nReason.load(), CM_OK);
    // The negative sign only marks the value as a start delay; the trace gives the delay itself as
    // a positive 3 s.
    EXPECT_TRUE(m_Trace.Contains("delay start connection, sec=3 usec=0"));
}

TEST_F(CmDetectionConnectorTest, AHeldBackCandidateStartsAfterItsDelay)
{
    // The first candidate never ends: a reliable connect to a server that never answers.
    CmTestPeer stall;
    const WORD wStall = StartEchoServer(stall, "stall");
    // Outside the inner block, so that the destructor of the run still works under the test clock.
    CCmTestClock::Scope clock;
    {
        CDetectRun run;
        run.Add(0x74000001, CCmInetAddr("127.0.0.1", wStall));
        run.Add(CCmConnectionManager::CTYPE_TCP, CCmInetAddr("127.0.0.1", m_wEcho), -3000);
        run.Start();
        // A pause in real time: the start and its timer are set up before the test clock moves.
        CmTestWaitUntil([] { return false; }, 200);
        // 2999 ms leave the held-back candidate 1 ms short of its 3000 ms. The single millisecond
        // added below completes them, which pins the start to the delay itself.
        CCmTestClock::AdvanceMs(2999);
        FlushNetwork();
        CmTestWaitUntil([] { return false; }, 200);
        EXPECT_EQ(run.m_Connect.m_nIndications.load(), 0);
        CCmTestClock::AdvanceMs(1);
        FlushNetwork();
        ASSERT_TRUE(run.WaitIndication());
        EXPECT_EQ(run.m_Connect.m_nReason.load(), CM_OK);
        // The type tells the two candidates apart: only the held-back one is plain TCP.
        EXPECT_EQ(run.Type(), CCmConnectionManager::CTYPE_TCP);
    }
}

TEST_F(CmDetectionConnectorTest, NoUsableProxyStartsTheDirectBackConnector)
{
    CDetectRun run;
    // The back connection is a flag added to the proxy type, so one candidate stands for both ways
    // to the same server.
    ASSERT_EQ(run.Add(CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY | CCmConnectionManager::CTYPE_WITH_BACK_CONNECTION,
                      DetectLocked("localhost", m_wTls)),
              CM_OK);
    run.Start();
    ASSERT_TRUE(run.WaitIndication());
    EXPECT_EQ(run.m_Connect.m_nReason.load(), CM_OK);
    // The winner carries the type of the direct connection, not the proxy type with its flag that
    // was added.
    EXPECT_EQ(run.Type(), CCmConnectionManager::CTYPE_SSL_DIRECT);
    // The proxy connector reported its failure first; that report started the direct one and did
    // not reach the requester.
    EXPECT_TRUE(m_Trace.Contains("OnConnectIndication aReason = 20021"));
}

// A candidate held back by a start delay gives its direct back connector
// the race's connect time-out: a server that never answers the handshake
// ends the race once, with the time-out.
TEST_F(CmDetectionConnectorTest, ADelayedCandidatesBackConnectorEndsAtTheTimeout)
{
    CmTestPeer stall;
    const WORD wStall = StartEchoServer(stall, "stall");
    CDetectRun run;
    // The -100 holds the candidate back for 100 ms, so its connectors are made after the race has
    // begun and the time-out has to be handed on to them.
    ASSERT_EQ(run.Add(CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY | CCmConnectionManager::CTYPE_WITH_BACK_CONNECTION,
                      DetectLocked("localhost", wStall), -100),
              CM_OK);
    const auto start = std::chrono::steady_clock::now();
    run.Start(1);
    ASSERT_TRUE(run.WaitIndication(6000));
    // Not earlier than the 1 s passed to Start(). The 6 s of the wait are the upper limit, so the
    // default of 15 s would not pass.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    // The reason is the time-out of the back connector, not the earlier failure to find a proxy.
    EXPECT_EQ(run.m_Connect.m_nReason.load(), CM_ERROR_NETWORK_CONNECT_TIMEOUT);
    EXPECT_FALSE(run.m_Connect.m_bHadTransport);
    EXPECT_TRUE(m_Trace.Contains("OnConnectIndication aReason = 20021"));
    CmTestWaitUntil([] { return false; }, 300);
    EXPECT_EQ(run.m_Connect.m_nIndications.load(), 1);
}

TEST_F(CmDetectionConnectorTest, TheSessionPairWinsThroughTinyproxyToTheReferenceServer)
{
    const std::string program = CmTestFindProgram("tinyproxy");
    ASSERT_FALSE(program.empty()) << "tinyproxy is not installed (Debian package tinyproxy)";
    CmTestPeer server;
    ASSERT_TRUE(server.Start({CmTestPython(), RLB_PEER, "tls", m_Pki.Cert("good"), m_Pki.Key("good")}));
    // The first line the server prints is its port; it has to be read before the "new 1" that is
    // expected further down.
    const int wServer = std::atoi(server.ReadLine().c_str());
    // Declared before the daemon, so the directory with its configuration, log and pid file is
    // removed after the daemon has ended.
    CmTestTempDir dir;
    CmTestPeer daemon;
    // The port is part of the configuration, so the file is written anew for each port tried.
    // ConnectPort lets the proxy tunnel to the test server's port, and -d keeps tinyproxy in the
    // foreground, as a child the test can stop.
    const int port = daemon.StartOnFreePort([&](int aPort) {
        dir.Write("tinyproxy.conf", "Port " + std::to_string(aPort) + "\nListen 127.0.0.1\nTimeout 10\nMaxClients 8\n"
                                    "Allow 127.0.0.1\nConnectPort " + std::to_string(wServer) + "\nLogFile \"" +
                                    dir.File("tinyproxy.log") + "\"\nLogLevel Info\nPidFile \"" +
                                    dir.File("tinyproxy.pid") + "\"\n");
        return std::vector<std::string>{program, "-d", "-c", dir.File("tinyproxy.conf")};
    });
    ASSERT_GT(port, 0) << CmTestReadFile(dir.File("tinyproxy.log"));
    UseProxies("PROXY 127.0.0.1:" + std::to_string(port));

    // TCP finds nothing; TLS through the proxy, with its direct back connector.
    const CmTestRefusedPort closed;
    CDetectRun run;
    ASSERT_EQ(run.Add(0x74000001, CCmInetAddr("127.0.0.1", static_cast<WORD>(closed.Port())), 5000), CM_OK);
    ASSERT_EQ(run.Add(0x74040008, DetectLocked("localhost", wServer)), CM_OK);
    run.Start();
    ASSERT_TRUE(run.WaitIndication(8000));
    ASSERT_EQ(run.m_Connect.m_nReason.load(), CM_OK);
    // The winner reports 0x74000008 where 0x74040008 was asked for: the bit 0x00040000 is not part
    // of the type of the finished transport.
    EXPECT_EQ(run.Type(), 0x74000008u);
    EXPECT_EQ(server.ReadLine(), "new 1");
    // The explicit length, 4 zero bytes and 17 characters, is needed because a string made from
    // the bare literal would end at its first zero byte.
    EXPECT_TRUE(run.Echo(std::string("\0\0\0\0through tinyproxy", 21)));
    // The direct back connector could have reached the server as well; the CONNECT in the log
    // shows that the connection went through the proxy.
    EXPECT_NE(CmTestReadFile(dir.File("tinyproxy.log")).find("CONNECT"), std::string::npos);
    UseProxies("DIRECT");
}

TEST_F(CmDetectionConnectorTest, TheManagersCombinedTypeRacesTcpAndTheProxy)
{
    CTestTypeConnect run;
    ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_TCP_DETECTION, CCmInetAddr("127.0.0.1", m_wEcho)), CM_OK);
    // A combined type is only a request; the transport reports the type of the candidate that won.
    EXPECT_EQ(run.Type(), CCmConnectionManager::CTYPE_TCP);
    EXPECT_TRUE(run.Echo("combined", "combined"));
}

TEST_F(CmDetectionConnectorTest, FromAnotherThreadTheReliableWinnerCarriesData)
{
    // As the client session uses it: its own thread, thread proxies in between.
    CmTestPeer server;
    ASSERT_TRUE(server.Start({CmTestPython(), RLB_PEER, "tcp"}));
    const WORD wServer = static_cast<WORD>(std::atoi(server.ReadLine().c_str()));
    CRecordingConnectSink connect;
    CRecordingSink sink;
    connect.m_pSink = &sink;
    CCmComAutoPtr<ICmDetectionConnector> pDetection;
    // Creating, adding and starting all happen on the user thread, and so do the use of the
    // transport and the release further down. ParaOut receives the reference directly, so no extra
    // release is needed here.
    OnThread(UserThread(), [&] {
        ASSERT_EQ(CCmConnectionManager::Instance()->CreateDetectionConnectionClient(pDetection.ParaOut()), CM_OK);
        CCmTimeValue grace(5);
        ASSERT_EQ(pDetection->AddConnection(0x74000001, CCmInetAddr("127.0.0.1", wServer), &grace), CM_OK);
        CCmTimeValue timeout(15);
        pDetection->StartDetectionConnect(&connect, &timeout);
    });
    ASSERT_TRUE(CmTestWaitUntil([&] { return connect.m_nIndications.load() > 0; }));
    ASSERT_EQ(connect.m_nReason.load(), CM_OK);
    // pthread_equal gives 0 for different threads, so this holds when the indication came on
    // another thread than the one running the test body.
    EXPECT_TRUE(pthread_equal(connect.m_Thread, pthread_self()) == 0);
    EXPECT_EQ(server.ReadLine(), "new 1");
    DWORD dwType = 0;
    DWORD dwBufLen = 0;
    OnThread(UserThread(), [&] {
        ICmTransport* pTrpt = connect.m_pTransport.Get();
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType), CM_OK);
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_SEND_BUF_LEN, &dwBufLen), CM_OK);
        const std::string text("\0\0\0\0from the user thread", 24);
        CCmMessageBlock mb(static_cast<DWORD>(text.size()), text.data(), 0, static_cast<DWORD>(text.size()));
        EXPECT_EQ(pTrpt->SendData(mb), CM_OK);
    });
    // The mask leaves out the bits 0x8BFF0000, so flags there do not matter; the rest must match
    // the type that was asked for.
    EXPECT_EQ(dwType & 0x7400FFFFu, 0x74000001u);
    // 0x40000 is 262144 bytes, or 256 KiB.
    EXPECT_EQ(dwBufLen, 0x40000u);
    EXPECT_TRUE(CmTestWaitUntil([&] { return sink.Received().find("from the user thread") != std::string::npos; }));
    // The transport is disconnected before its reference goes and the connector cancelled before
    // its own, on the thread that made them. The server's "disconnect" line below depends on this
    // Disconnect.
    OnThread(UserThread(), [&] {
        connect.m_pTransport->Disconnect(CM_OK);
        connect.m_pTransport = nullptr;
        pDetection->CancelConnect(CM_OK);
        pDetection = nullptr;
    });
    EXPECT_EQ(server.ReadLine(), "disconnect 1 0");
    // Work can pass from one thread to the other and back, so each is run empty twice before the
    // sinks, which are locals of this test, go out of scope.
    for (int i = 0; i < 2; ++i) {
        OnThread(UserThread(), [] {});
        FlushNetwork();
    }
}

} // namespace

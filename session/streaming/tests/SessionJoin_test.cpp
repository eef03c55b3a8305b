// The streaming session from ticket to playing stream against scripted
// peers on 127.0.0.1 (tests/streaming_peer.py): the SSM request and its
// answers, RTSP over TCP and through the HTTP tunnel, the UDP data path
// with its announce, RTCP, the step-down of the data path and the rejoin
// timers on a test clock.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/streaming/ABSessionThreadProxy.h"
#include "session/streaming/HKVConnector.h"
#include "session/streaming/Session.h"
#include "session/streaming/tests/StreamingTestPorts.h"
#include "session/streaming/tests/StreamingTestUtil.h"
#include "session/transport/tests/CmProxyTestPeers.h"
#include "session/transport/tests/CmTestPeer.h"
#include "session/transport/tests/CmTestSettingsHome.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmTestClock.h"
#include "toolkit/tests/CmTestHome.h"

namespace {

::testing::Environment* const s_pHome = ::testing::AddGlobalTestEnvironment(new CmTestHome);
::testing::Environment* const s_pEnvironment = ::testing::AddGlobalTestEnvironment(new StreamingTestEnvironment);

const char kTicket[] = "VGlja2V0";

class StreamingJoin : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (HasFailure()) {
            for (const std::string& line : m_Lines)
                std::printf("peer: %s\n", line.c_str());
            for (const std::string& note : m_Host.Notes())
                std::printf("host: %s\n", note.c_str());
        }
        if (m_pProxy.Get()) {
            m_pProxy->Destroy();
            m_pProxy = nullptr;
        }
        Pump([] { return false; }, 100);
        // Deletions deferred on the test clock's time run before it goes.
        CCmTestClock::Advance(1000000);
        Pump([] { return false; }, 50);
        m_pClock.reset();
        StreamingTestPorts::Clear();
        m_Peer.Stop();
        m_HostilePorts.clear();
    }

    // Starts the peer and a session initialised with conference 258.
    void Start(const std::string& aSsmAnswers, const std::string& aMode, BYTE bMode = 0,
               const std::string& aCert = "", DWORD dwConfID = 258, const char* pszLocation = nullptr)
    {
        std::vector<std::string> argv = {CmTestPython(), STREAMING_PEER, aSsmAnswers, aMode};
        if (!aCert.empty()) {
            argv.push_back(m_Pki.Cert(aCert));
            argv.push_back(m_Pki.Key(aCert));
        }
        ASSERT_TRUE(m_Peer.Start(argv));
        std::istringstream ports(m_Peer.ReadLine());
        std::string word;
        ports >> word >> m_wSsm >> m_wRtsp >> m_wTunnel >> m_wUdp >> m_wTls >> m_wControl;
        ASSERT_EQ(word, "PORTS");
        m_pSession = MakeMainThreadSession(&m_Host, m_pProxy);
        ASSERT_EQ(m_pSession->Initialize(reinterpret_cast<LPBYTE>(const_cast<char*>(kTicket)), sizeof(kTicket) - 1,
                                         nullptr, 0, 0, 0, dwConfID,
                                         reinterpret_cast<LPBYTE>(const_cast<char*>(pszLocation)),
                                         pszLocation ? static_cast<DWORD>(std::strlen(pszLocation)) : 0, bMode),
                  CM_OK);
    }

    int Join()
    {
        char host[] = "127.0.0.1";
        return m_pSession->JoinSession(host, m_wSsm);
    }

    // Heartbeats (and aStepUs of test clock per pass, when installed) until
    // aDone holds or aMs of real time pass; the peer's lines are kept.
    bool Pump(const std::function<bool()>& aDone, int aMs = 8000, int64_t aStepUs = 0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(aMs);
        while (std::chrono::steady_clock::now() < deadline) {
            HeartBeat();
            for (std::string line = m_Peer.ReadLine(2); !line.empty(); line = m_Peer.ReadLine(0))
                m_Lines.push_back(line);
            if (aDone())
                return true;
            if (aStepUs)
                CCmTestClock::Advance(aStepUs);
        }
        return aDone();
    }

    // Whether a second of the test clock may pass: nothing is under way
    // that it would overtake. This side has done all the network thread had
    // to do and the main thread has nothing queued, no socket of this
    // process holds input not yet taken or a connect not yet answered, and
    // the peer has taken all we sent and given its answer to it (what its
    // hostile answers send for ever, and our sockets of those connections,
    // left out). Asked of this side before and after the peer: what we sent
    // is with the peer when it is asked, what it answered with us when we
    // look again.
    bool Quiet()
    {
        return OwnSideQuiet() && PeerQuiet() && OwnSideQuiet();
    }

    // Steps the test clock aStep seconds at a time while Quiet holds,
    // pumping in between, until aDone holds or aMaxSeconds have passed on
    // it; the seconds it took. A minute without a quiet moment fails.
    int AdvanceWhileQuiet(const std::function<bool()>& aDone, int aMaxSeconds, int aStep = 1)
    {
        int nSeconds = 0;
        auto quietBy = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (nSeconds < aMaxSeconds && !aDone()) {
            const size_t nBefore = m_Lines.size() + m_Host.Notes().size();
            Pump([] { return false; }, 15);
            if (m_Lines.size() + m_Host.Notes().size() == nBefore && Quiet()) {
                CCmTestClock::Advance(aStep * 1000000LL);
                nSeconds += aStep;
                quietBy = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            } else if (std::chrono::steady_clock::now() > quietBy) {
                ADD_FAILURE() << "never quiet for a minute after " << nSeconds << " s of the test clock";
                break;
            }
        }
        return nSeconds;
    }

    size_t Count(const std::string& aPrefix)
    {
        size_t n = 0;
        for (const std::string& line : m_Lines)
            n += line.compare(0, aPrefix.size(), aPrefix) == 0;
        return n;
    }

    std::string First(const std::string& aPrefix)
    {
        for (const std::string& line : m_Lines)
            if (line.compare(0, aPrefix.size(), aPrefix) == 0)
                return line;
        return "";
    }

    size_t HostCount(const std::string& aNote)
    {
        size_t n = 0;
        for (const std::string& note : m_Host.Notes())
            n += note == aNote;
        return n;
    }

    bool HostHas(const std::string& aNote) { return HostCount(aNote) > 0; }

    bool PumpFor(const std::string& aPrefix, size_t aCount = 1, int aMs = 8000, int64_t aStepUs = 0)
    {
        return Pump([&] { return Count(aPrefix) >= aCount; }, aMs, aStepUs);
    }

    // Ends the case of a table, ready for the next.
    void Restart()
    {
        TearDown();
        m_Lines.clear();
        m_Host.Clear();
        m_Host.m_nData = 0;
    }

    void InstallClock() { m_pClock.reset(new CCmTestClock::Scope()); }

    // Two empty events through the network thread: whatever it had taken up
    // before (a connect's end, a read handed on to the main thread) is done.
    static bool NetworkDone()
    {
        ACmThread* pNetwork = CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_NETWORK);
        for (int i = 0; i < 2; ++i) {
            auto pDone = std::make_shared<std::atomic<bool>>(false);
            if (pNetwork->GetEventQueue()->PostEvent(new CFnEvent([pDone] {
                    *pDone = true;
                    return CM_OK;
                })) != CM_OK)
                return false;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!*pDone) {
                if (std::chrono::steady_clock::now() > deadline)
                    return false;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        return true;
    }

    bool OwnSideQuiet()
    {
        if (!NetworkDone())
            return false;
        if (CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_MAIN)->GetEventQueue()->GetPendingEventsCount())
            return false;
        DIR* pFds = opendir("/proc/self/fd");
        if (!pFds)
            return false;
        bool bQuiet = true;
        while (const dirent* pEntry = readdir(pFds)) {
            const int fd = std::atoi(pEntry->d_name);
            struct stat st;
            if (fd <= STDERR_FILENO || fd == dirfd(pFds) || fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
                continue;
            sockaddr_storage addr = {};
            socklen_t len = sizeof(addr);
            if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
                (addr.ss_family == AF_INET || addr.ss_family == AF_INET6)) {
                const int port = ntohs(addr.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&addr)->sin_port
                                                                 : reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
                if (m_HostilePorts.count(port))
                    continue;
            }
            tcp_info info = {};
            socklen_t infoLen = sizeof(info);
            if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &infoLen) == 0 && info.tcpi_state == TCP_SYN_SENT)
                bQuiet = false;
            pollfd pfd = {fd, POLLIN, 0};
            if (poll(&pfd, 1, 0) > 0)
                bQuiet = false;
        }
        closedir(pFds);
        return bQuiet;
    }

    // The peer's answer to "QUIET" on its control port; it names the
    // client's ports of its hostile answers.
    bool PeerQuiet()
    {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(m_wControl);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        char answer[512];
        ssize_t n = -1;
        pollfd pfd = {fd, POLLIN, 0};
        if (sendto(fd, "QUIET", 5, 0, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 5 &&
            poll(&pfd, 1, 10000) == 1)
            n = recv(fd, answer, sizeof(answer) - 1, 0);
        close(fd);
        if (n <= 0)
            return false;
        answer[n] = '\0';
        std::istringstream words(answer);
        std::string word;
        int nQuiet = 0;
        words >> word >> nQuiet;
        m_HostilePorts.clear();
        for (int port = 0; words >> port;)
            m_HostilePorts.insert(port);
        return word == "QUIET" && nQuiet == 1;
    }

    std::unique_ptr<CCmTestClock::Scope> m_pClock;
    CmTestPeer m_Peer;
    CRecordingHost m_Host;
    CSession* m_pSession = nullptr;
    CCmComAutoPtr<CABSessionThreadProxy> m_pProxy;
    std::vector<std::string> m_Lines;
    WORD m_wSsm = 0, m_wRtsp = 0, m_wTunnel = 0, m_wUdp = 0, m_wTls = 0, m_wControl = 0;
    std::set<int> m_HostilePorts;
    CmTestPki m_Pki;
};

TEST_F(StreamingJoin, UdpStreamFromTicketToData)
{
    Start("split200", "udp");
    ASSERT_EQ(Join(), CM_OK);
    ASSERT_TRUE(Pump([&] { return m_Host.m_nData >= 3; }));
    // The request line, byte for byte; the split answer was read whole.
    EXPECT_EQ(First("SSM "), "SSM GET /trvsa.smi?ticket=VGlja2V0&version=50594304 HTTP/1.1");
    // Announce on the media port: type 100, conference 258, session 5,
    // from the port the SETUP offered (where the server sends the media).
    EXPECT_EQ(First("UDP "), "UDP 640000010200000005");
    const std::string setup = First("RTSP SETUP");
    const size_t at = setup.find("client_port=");
    ASSERT_NE(at, std::string::npos) << setup;
    EXPECT_EQ(First("UDPFROM "), "UDPFROM " + std::to_string(std::atoi(setup.c_str() + at + 12)));
    EXPECT_TRUE(PumpFor("RTCP "));
    EXPECT_EQ(First("RTCP "), "RTCP 640000010200000005");
    EXPECT_EQ(Count("RTSP OPTIONS"), 1u);
    EXPECT_EQ(First("RTSP SETUP").find("RTP/AVP"), 11u);
    Pump([&] { return HostHas("connection 0"); }, 2000);
    EXPECT_EQ(HostCount("join 0"), 1u);
    EXPECT_TRUE(HostHas("connection 0"));
    // The streaming server's host, copied out; no buffer, nothing copied.
    char host[64] = {};
    EXPECT_EQ(m_pSession->StreamingEvent(1, host), CM_OK);
    EXPECT_STREQ("127.0.0.1", host);
    EXPECT_EQ(m_pSession->StreamingEvent(1, nullptr), CM_ERROR_NULL_POINTER);

    // Leaving sends TEARDOWN on the control connection.
    EXPECT_EQ(m_pSession->LeaveSession(), CM_OK);
    EXPECT_TRUE(PumpFor("RTSP TEARDOWN"));
    Pump([&] { return HostHas("leave 36"); }, 2000);
    EXPECT_TRUE(HostHas("leave 36"));
}

TEST_F(StreamingJoin, AnswerWithoutLengthEndsWithTheConnection)
{
    Start("close200", "tcponly");
    ASSERT_EQ(Join(), CM_OK);
    EXPECT_TRUE(PumpFor("RTSP OPTIONS"));
}

// A silent UDP path steps down to interleaved TCP; a datagram the server
// sends to the failed path afterwards reaches nobody.
TEST_F(StreamingJoin, SilentUdpStepsDownToInterleavedTcp)
{
    std::vector<size_t> sizes;
    m_Host.m_OnData = [&](LPBYTE, DWORD dwLength) { sizes.push_back(dwLength); };
    InstallClock();
    Start("200", "lateudp");
    ASSERT_EQ(Join(), CM_OK);
    ASSERT_TRUE(PumpFor("RTSP PLAY"));
    ASSERT_TRUE(PumpFor("UDP "));
    // 45 s without data: TEARDOWN, SETUP over TCP, interleaved media.
    CCmTestClock::Advance(46 * 1000000LL);
    ASSERT_TRUE(PumpFor("RTSP TEARDOWN"));
    ASSERT_TRUE(Pump([&] { return m_Host.m_nData >= 3; }));
    Pump([] { return false; }, 300);
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 40u), 0);
    EXPECT_NE(m_Lines.end(), std::find_if(m_Lines.begin(), m_Lines.end(), [](const std::string& l) {
                  return l.find("RTSP SETUP RTP/AVP/TCP") == 0;
              }));
    Pump([&] { return HostHas("connection 1"); }, 2000);
    EXPECT_TRUE(HostHas("status 19"));
    EXPECT_TRUE(HostHas("connection 1"));
}

TEST_F(StreamingJoin, BinaryRtcpThenMediaInOneRead)
{
    Start("200", "frames");
    ASSERT_EQ(Join(), CM_OK);
    ASSERT_TRUE(Pump([&] { return m_Host.m_nData >= 1; }));
}

// The session's waits are its own: a torva.cfg that names shorter ones (or
// fewer join attempts) changes nothing.
const char kShortWaits[] = "[Streaming]\nRejoinSeconds=1\nKeepAliveSeconds=1\nJoinAttempts=1\n";

TEST_F(StreamingJoin, NotFoundRejoinsAfterTenToNineteenSeconds)
{
    CmTestSettingsHome home;
    home.WriteSettings(kShortWaits);
    InstallClock();
    Start("404,404", "udp");
    ASSERT_EQ(Join(), CM_OK);
    ASSERT_TRUE(PumpFor("SSM "));
    Pump([] { return false; }, 300);
    CCmTestClock::Advance(9500000);
    Pump([] { return false; }, 300);
    EXPECT_EQ(Count("SSM "), 1u);
    CCmTestClock::Advance(10 * 1000000LL);
    EXPECT_TRUE(PumpFor("SSM ", 2));
    // No status for a refusal of the SSM: the rejoin is silent until it runs.
    EXPECT_TRUE(HostHas("status 19"));
}

TEST_F(StreamingJoin, ElsewhereAsksTheNextSsmOnTheHttpPort)
{
    Start("600,200", "tcponly");
    StreamingTestPorts::Redirect(80, m_wSsm);
    ASSERT_EQ(Join(), CM_OK);
    ASSERT_TRUE(PumpFor("SSM ", 2));
    EXPECT_TRUE(PumpFor("RTSP OPTIONS"));
    // The kept URL is the first SSM's.
    ASSERT_NE(m_pSession->GetSsmUrl(), nullptr);
    EXPECT_EQ(m_pSession->GetSsmUrl()->GetPort(), m_wSsm);
}

// A 200 answer without a server to reach ends the join; a 600 answer without
// the next SSM stops it without a word and without a retry.
TEST_F(StreamingJoin, UnreadableAnswersReportJoinFailed)
{
    struct Case
    {
        const char* answer;
        bool failed;
    } const kCases[] = {{"badaddr", true}, {"gw0", true}, {"600bad", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.answer);
        InstallClock();
        Start(c.answer, "udp");
        ASSERT_EQ(Join(), CM_OK);
        ASSERT_TRUE(PumpFor("SSM "));
        if (c.failed) {
            EXPECT_TRUE(Pump([&] { return HostHas("status 22"); }));
        } else {
            AdvanceWhileQuiet([] { return false; }, 60, 5);
            EXPECT_TRUE(m_Host.Notes().empty());
            EXPECT_EQ(Count("SSM "), 1u);
        }
        Restart();
    }
}

TEST_F(StreamingJoin, RefusedDescribeRejoinsWithoutLocation)
{
    InstallClock();
    Start("200", "refuse");
    ASSERT_EQ(Join(), CM_OK);
    ASSERT_TRUE(PumpFor("RTSP DESCRIBE"));
    EXPECT_TRUE(Pump([&] { return HostHas("status 19"); }));
    EXPECT_TRUE(m_pSession->IsForceToDc());
    CCmTestClock::Advance(20 * 1000000LL);
    EXPECT_TRUE(PumpFor("SSM ", 2));
}

TEST_F(StreamingJoin, HttpTunnelWhenTcpIsRefused)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    Start("tunnel", "tcponly");
    StreamingTestPorts::Redirect(80, m_wTunnel);
    ASSERT_EQ(Join(), CM_OK);
    // The GET request waits 0.5 s on the session's timer.
    ASSERT_TRUE(Pump([&] { return m_Host.m_nData >= 3; }, 15000));
    const std::string post = First("TUNNELPOST ");
    const std::string get = First("TUNNELGET ");
    // Paired by a 36-character id that a path carries as it is.
    const std::string id = post.substr(11, 36);
    EXPECT_EQ(id.find_first_of("= "), std::string::npos);
    EXPECT_EQ(get.substr(10, 11 + 36), "/SmpDsBhgRl" + id);
    EXPECT_NE(post.find("Content-Length: 6720000"), std::string::npos);
    EXPECT_NE(post.find("Content-Type: application/x-pncmd"), std::string::npos);
    EXPECT_NE(get.find("Expires: Mon, 18 May 1974 00:00:00 GMT"), std::string::npos);
    Pump([&] { return HostHas("connection 2"); }, 2000);
    EXPECT_TRUE(HostHas("connection 2"));
    // The GET channel rebuilt on the same id; one rebuild at a time.
    EXPECT_EQ(m_pProxy->RebuildDataTpt(), CM_OK);
    EXPECT_EQ(m_pSession->GetHkvConnector()->Rebuild(), static_cast<DWORD>(CM_ERROR_FAILURE));
    ASSERT_TRUE(PumpFor("TUNNELGET ", 2));
    std::string second;
    for (const std::string& line : m_Lines)
        if (line.compare(0, 10, "TUNNELGET ") == 0)
            second = line;
    EXPECT_EQ(second.substr(10, 11 + 36), "/SmpDsBhgRl" + id);
    // Neither the ticket nor the tunnel id reaches a trace line of the
    // session's own (the HTTP channel's own lines name the path it sends).
    EXPECT_TRUE(trace.Contains("CHKVConnector::GetGuid()"));
    for (const TrvTraceRecord& r : trace.Records()) {
        const std::string text = r.text;
        if (text.compare(0, 3, "CCm") == 0)
            continue;
        EXPECT_EQ(text.find(id), std::string::npos) << text;
        EXPECT_EQ(text.find(kTicket), std::string::npos) << text;
    }
}

TEST_F(StreamingJoin, ServerCommandsSetTheirRejoin)
{
    struct Case
    {
        const char* mode;
        const char* status;
        long seconds;
        // The UDP SETUP's refusal already said 19 once.
        size_t count;
    } const kCases[] = {{"down", "status 19", 45, 2}, {"cancel", "status 37", 300, 1}, {"close", "status 36", 0, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        InstallClock();
        Start("200", c.mode);
        ASSERT_EQ(Join(), CM_OK);
        ASSERT_TRUE(Pump([&] { return HostCount(c.status) >= c.count; }));
        const int64_t before = (c.seconds ? c.seconds - 1 : 600) * 1000000LL;
        CCmTestClock::Advance(before);
        Pump([] { return false; }, 300);
        EXPECT_EQ(Count("SSM "), 1u);
        if (c.seconds) {
            CCmTestClock::Advance(2000000);
            EXPECT_TRUE(PumpFor("SSM ", 2));
        }
        Restart();
    }
}

TEST_F(StreamingJoin, KeepAliveCarriesAPingEveryTenSeconds)
{
    CmTestSettingsHome home;
    home.WriteSettings(kShortWaits);
    InstallClock();
    Start("200", "tcponly");
    ASSERT_EQ(Join(), CM_OK);
    ASSERT_TRUE(Pump([&] { return m_Host.m_nData >= 3; }));
    // Counted by their Ping heads: a step down from UDP to TCP on the way
    // adds a handshake OPTIONS of its own.
    const std::string ping = "RTSP OPTIONS  PING ";
    for (size_t i = 1; i <= 2; ++i) {
        // A second at a time, so that a shorter period would show.
        for (int nSecond = 1; nSecond < 10; ++nSecond) {
            CCmTestClock::Advance(1000000);
            Pump([] { return false; }, 20);
        }
        EXPECT_EQ(Count(ping), i - 1);
        CCmTestClock::Advance(1000000);
        ASSERT_TRUE(PumpFor(ping, i));
    }
    Pump([] { return false; }, 300);
    EXPECT_EQ(Count(ping), 2u);
}

TEST_F(StreamingJoin, HttpsTunnelAfterTheHttpTunnelFails)
{
    ASSERT_TRUE(m_Pki.Make());
    CmTestSettingsHome home;
    home.WriteSettings("[Tls]\nCaFile=" + m_Pki.Ca() + "\nCheckIpAddress=FALSE\n");
    struct Case
    {
        const char* cert;
        bool trusted;
    } const kCases[] = {{"good", true}, {"stranger", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.cert);
        Start("tunnel", "tcponly", 0, c.cert);
        // Nothing listens on the HTTP tunnel's port.
        StreamingTestPorts::Redirect(80, 1);
        StreamingTestPorts::Redirect(443, m_wTls);
        ASSERT_EQ(Join(), CM_OK);
        if (c.trusted) {
            ASSERT_TRUE(Pump([&] { return m_Host.m_nData >= 3; }, 15000));
            Pump([&] { return HostHas("connection 3"); }, 2000);
            EXPECT_TRUE(HostHas("connection 3"));
        } else {
            // The ladder is spent: the session says so and rejoins later.
            EXPECT_TRUE(Pump([&] { return HostHas("status 19"); }, 15000));
            EXPECT_EQ(Count("TUNNELPOST"), 0u);
            EXPECT_EQ(m_Host.m_nData, 0);
        }
        Restart();
    }
}

TEST_F(StreamingJoin, ThirdGatewayRejoinLeavesTheLocationOut)
{
    InstallClock();
    Start("gwdead", "tcponly", 0, "", 20000, "L7");
    ASSERT_EQ(Join(), CM_OK);
    for (size_t n = 2; n <= 4; ++n) {
        // Each rejoin says 19, and so does each failed gateway.
        ASSERT_TRUE(Pump([&] { return HostCount("status 19") >= 2 * n - 3; }));
        CCmTestClock::Advance(20 * 1000000LL);
        ASSERT_TRUE(PumpFor("SSM ", n));
    }
    std::vector<std::string> requests;
    for (const std::string& line : m_Lines)
        if (line.compare(0, 4, "SSM ") == 0)
            requests.push_back(line);
    ASSERT_EQ(requests.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(requests[i].find("&locationid=L7&version="), std::string::npos) << i;
    EXPECT_EQ(requests[3].find("locationid"), std::string::npos);
    EXPECT_TRUE(m_pSession->IsForceToDc());
}

TEST_F(StreamingJoin, GatewayTunnelNamesTheServerBehindIt)
{
    ASSERT_TRUE(m_Pki.Make());
    CmTestSettingsHome home;
    home.WriteSettings("[Tls]\nCaFile=" + m_Pki.Ca() + "\nCheckIpAddress=FALSE\n");
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    Start("gwtls", "tcponly", 0, "good", 20000);
    ASSERT_EQ(Join(), CM_OK);
    ASSERT_TRUE(Pump([&] { return m_Host.m_nData >= 3; }, 15000));
    // The gateway is marked by its host.
    EXPECT_TRUE(trace.Contains("Global::SetGLWHostFlag() host = 127.0.0.1, flag = 1"));
    const std::string post = First("TUNNELPOST ");
    const std::string get = First("TUNNELGET ");
    for (const std::string& head : {post, get}) {
        EXPECT_NE(head.find("|TRV-Redirection-Address: http://10.1.2.3:554"), std::string::npos) << head;
        EXPECT_NE(head.find("|TRV-Redirection-Option: 0"), std::string::npos) << head;
        EXPECT_NE(head.find("|TRV-Location-ID: 0"), std::string::npos) << head;
    }
    EXPECT_EQ(m_pSession->GetServerType(), 1);
}

TEST_F(StreamingJoin, UnreachableSsmSwitchesToHttpsAtTheRejoin)
{
    InstallClock();
    Start("200", "tcponly");
    char host[] = "127.0.0.1";
    // Nothing listens on port 1.
    ASSERT_EQ(m_pSession->JoinSession(host, 1), CM_OK);
    ASSERT_TRUE(Pump([&] { return m_pSession->GetSsmUrl() && !m_pSession->IsSSL(); }, 2000));
    Pump([] { return false; }, 1000);
    CCmTestClock::Advance(20 * 1000000LL);
    EXPECT_TRUE(Pump([&] { return m_pSession->IsSSL(); }));
    EXPECT_EQ(m_pSession->GetSsmUrl()->GetScheme(), "https");
    EXPECT_TRUE(HostHas("status 19"));
}

TEST_F(StreamingJoin, RebuildOverTcpDoesNothing)
{
    Start("200", "tcponly");
    ASSERT_EQ(Join(), CM_OK);
    ASSERT_TRUE(Pump([&] { return m_Host.m_nData >= 3; }));
    EXPECT_EQ(m_pProxy->RebuildDataTpt(), CM_OK);
    Pump([] { return false; }, 200);
    EXPECT_EQ(Count("RTSPCLOSE"), 1u);
}

// A connector reset after a direct TCP connection keeps its type but holds
// no transport: a send then fails and says so.
TEST_F(StreamingJoin, ASendAfterTheConnectorsResetFails)
{
    Start("200", "tcponly");
    ASSERT_EQ(Join(), CM_OK);
    ASSERT_TRUE(Pump([&] { return m_Host.m_nData >= 3; }));
    CHKVConnector* pConnector = m_pSession->GetHkvConnector();
    DWORD dwType = 0;
    pConnector->GetConnectorType(dwType);
    EXPECT_EQ(dwType, static_cast<DWORD>(CSession::CMRGT_TCP));
    pConnector->Disconnect();
    BYTE bytes[] = "OPTIONS";
    EXPECT_EQ(pConnector->SendData(bytes, 7), static_cast<DWORD>(CM_ERROR_FAILURE));
}

// Resets that make the transport give up: the kept URL is asked again at
// once, without a timer; the requests after it go over HTTPS.
TEST_F(StreamingJoin, ResetsGiveUpMakeTheKeptUrlHttps)
{
    InstallClock();
    Start("404", "tcponly");
    ASSERT_EQ(Join(), CM_OK);
    ASSERT_TRUE(PumpFor("SSM "));
    ASSERT_NE(m_pSession->GetSsmUrl(), nullptr);
    EXPECT_EQ(m_pSession->GetSsmUrl()->GetScheme(), "http");
    m_pSession->OnDisconnect(m_pSession->GetHkvConnector(), 20017);
    EXPECT_TRUE(m_pSession->IsSSL());
    ASSERT_NE(m_pSession->GetSsmUrl(), nullptr);
    EXPECT_EQ(m_pSession->GetSsmUrl()->GetScheme(), "http");
    EXPECT_EQ(m_pSession->GetSsmUrl()->GetPort(), m_wSsm);
    EXPECT_TRUE(PumpFor("SSM ", 2));
    EXPECT_TRUE(HostHas("status 19"));
    CCmTestClock::Advance(20 * 1000000LL);
    EXPECT_TRUE(Pump([&] { return m_pSession->GetSsmUrl()->GetScheme() == "https"; }));
    // Each such request counts against the join's attempts: resets for
    // ever end the join instead of asking back to back.
    for (int i = 0; i < 4 && !HostHas("status 22"); ++i) {
        m_pSession->OnDisconnect(m_pSession->GetHkvConnector(), 20017);
        Pump([] { return false; }, 100);
    }
    EXPECT_TRUE(HostHas("status 22"));
}

// Servers that take the connection and then answer nothing the handshake
// can use: each data path is given up after a bounded wait, and after every
// path failed twice (once more after a full rejoin) the session says the
// join failed and stops, instead of waiting or reconnecting for good.
TEST_F(StreamingJoin, AnswersThatNeverComeEndTheJoin)
{
    for (const char* mode : {"silent", "hugelen", "barelf", "http"}) {
        SCOPED_TRACE(mode);
        InstallClock();
        Start("200", mode);
        ASSERT_EQ(Join(), CM_OK);
        ASSERT_TRUE(PumpFor("RTSP OPTIONS"));
        // Two keep-alive periods without progress: the next data path is
        // tried on a new connection. The clock moves only while nothing is
        // under way on either side.
        int nSeconds = AdvanceWhileQuiet([&] { return Count("RTSP OPTIONS") >= 2; }, 30, 5);
        EXPECT_TRUE(PumpFor("RTSP OPTIONS", 2));
        EXPECT_GE(nSeconds, 20);
        EXPECT_TRUE(HostHas("status 19"));
        nSeconds += AdvanceWhileQuiet([&] { return HostHas("status 22"); }, 400 - nSeconds, 5);
        EXPECT_TRUE(HostHas("status 22"));
        EXPECT_LE(nSeconds, 250);
        // Four data paths, twice, then nothing more.
        EXPECT_EQ(Count("RTSP OPTIONS"), 8u);
        EXPECT_EQ(Count("SSM "), 2u);
        for (int i = 0; i < 10; ++i) {
            Pump([] { return false; }, 20);
            CCmTestClock::Advance(60 * 1000000LL);
        }
        EXPECT_EQ(Count("RTSP OPTIONS"), 8u);
        EXPECT_EQ(Count("SSM "), 2u);
        EXPECT_FALSE(HostHas("join 0"));
        Restart();
    }
}

// An SSM answer longer than a line or two is read whole, up to the
// channel's bound.
TEST_F(StreamingJoin, ALongSsmAnswerIsReadWhole)
{
    Start("big200", "udp");
    ASSERT_EQ(Join(), CM_OK);
    EXPECT_TRUE(Pump([&] { return m_Host.m_nData >= 3; }));
    EXPECT_EQ(Count("SSM "), 1u);
}

// Answers that come in two reads, cut inside their first line, are held
// until they are whole: the join goes on to the stream.
TEST_F(StreamingJoin, AnswersSplitAcrossReadsAreHeldUntilWhole)
{
    Start("200", "split");
    ASSERT_EQ(Join(), CM_OK);
    ASSERT_TRUE(Pump([&] { return m_Host.m_nData >= 3; }));
    EXPECT_EQ(HostCount("join 0"), 1u);
    // One handshake for the refused UDP path, one for TCP.
    EXPECT_EQ(Count("RTSP OPTIONS"), 2u);
}

// A frame cut short when the listen bound gives its data path up is not
// spliced onto the next connection's bytes: the next handshake goes through
// to PLAY.
TEST_F(StreamingJoin, AFrameHeldWhenTheDataPathStepsDownIsDropped)
{
    InstallClock();
    Start("200", "halfframe");
    ASSERT_EQ(Join(), CM_OK);
    ASSERT_TRUE(PumpFor("RTSP PLAY"));
    AdvanceWhileQuiet([&] { return Count("RTSP PLAY") >= 2; }, 2 * 45);
    EXPECT_EQ(Count("RTSP PLAY"), 2u);
}

// The join is reported at the SETUP answer, before PLAY is answered (here
// it never is).
TEST_F(StreamingJoin, JoinedAtTheSetupAnswer)
{
    Start("200", "noplay");
    ASSERT_EQ(Join(), CM_OK);
    ASSERT_TRUE(PumpFor("RTSP PLAY"));
    EXPECT_TRUE(Pump([&] { return HostHas("join 0"); }));
    EXPECT_EQ(HostCount("join 0"), 1u);
    EXPECT_EQ(m_Host.m_nData, 0);
}

// Servers that never let a join come to a stream: an SSM server that is
// silent, sends one byte a second, interim answers for ever or 10 GB of
// answer; SSM servers that refer to each other for ever; a streaming server
// that closes at DESCRIBE, or answers PLAY and sends no media. Each join
// attempt fails in its bounded time, and after the fourth SSM request in a
// row (or every data path failed twice) the session reports 22 and does
// nothing more.
TEST_F(StreamingJoin, HostileServersEndTheJoinInBoundedTime)
{
    // Rejoins wait 10 to 19 s; a silent data path is given up after 45 s.
    struct Case
    {
        const char* ssm;
        const char* rtsp;
        // SSM requests in all, and the bound in (test clock) seconds: each
        // attempt's wait (an SSM answer's is the rejoin wait) and the
        // rejoin waits between them.
        size_t requests;
        int seconds;
    } const kCases[] = {
        {"silent", "udp", 4, 4 * 19},
        {"trickle", "udp", 4, 4 * 19},
        {"continue", "udp", 4, 4 * 19},
        {"huge", "udp", 4, 4 * 19},
        // Four requests per attempt (each a referral of the one before).
        {"600", "udp", 4 * (1 + CSession::kSsmReferrals), 4 * 19},
        // The waits after a lost connection: the rejoin interval, 150 s.
        {"200", "closedescribe", 4, 3 * 150 + 19},
        // UDP refused, then the three interleaved data paths 45 s each
        // without media: every data path failed, twice.
        {"200", "nodata", 2, 2 * 3 * 45 + 19},
        // An SSM server that refuses every answer, one that takes no
        // connection, a streaming server that takes none on any path.
        {"404", "udp", 4, 4 * 19},
        {"refused", "udp", 0, 4 * 19},
        {"tunnel", "tcponly", 4, 4 * 19},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.ssm) + " " + c.rtsp);
        const std::string ssm = c.ssm;
        InstallClock();
        Start(ssm == "refused" ? "200" : ssm, c.rtsp);
        // Referrals go to the HTTP port: here, the same SSM server.
        if (ssm == "600")
            StreamingTestPorts::Redirect(80, m_wSsm);
        // Nothing listens on port 1.
        if (ssm == "tunnel") {
            StreamingTestPorts::Redirect(80, 1);
            StreamingTestPorts::Redirect(443, 1);
        }
        char host[] = "127.0.0.1";
        ASSERT_EQ(m_pSession->JoinSession(host, ssm == "refused" ? 1 : m_wSsm), CM_OK);
        if (c.requests) {
            ASSERT_TRUE(PumpFor("SSM "));
        }
        // The test clock moves on only while nothing is under way on either
        // side, so that what real time the peers take does not count.
        const int nSeconds = AdvanceWhileQuiet([&] { return HostHas("status 22"); }, 600);
        EXPECT_TRUE(HostHas("status 22"));
        EXPECT_LE(nSeconds, c.seconds);
        EXPECT_EQ(Count("SSM "), c.requests);
        // Joined only where PLAY was answered.
        EXPECT_EQ(HostHas("join 0"), std::string(c.rtsp) == "nodata");
        // Nothing more, however long.
        const size_t nRtsp = Count("RTSP ");
        const size_t nNotes = m_Host.Notes().size();
        for (int i = 0; i < 10; ++i) {
            Pump([] { return false; }, 20);
            CCmTestClock::Advance(60 * 1000000LL);
        }
        EXPECT_EQ(Count("SSM "), c.requests);
        EXPECT_EQ(Count("RTSP "), nRtsp);
        EXPECT_EQ(m_Host.Notes().size(), nNotes);
        Restart();
    }
}

// A presentation with video and audio and the text session id stock
// servers give: SETUP names the first stream, PLAY carries the id back, and
// the join is reported once, when PLAY is answered.
TEST_F(StreamingJoin, TextSessionIdAndAStreamOfAPresentation)
{
    Start("200", "textav");
    ASSERT_EQ(Join(), CM_OK);
    ASSERT_TRUE(Pump([&] { return m_Host.m_nData >= 3; }));
    std::vector<std::string> setups, plays;
    for (const std::string& line : m_Lines) {
        if (line.compare(0, 14, "RTSPURL SETUP ") == 0)
            setups.push_back(line);
        if (line.compare(0, 13, "RTSPURL PLAY ") == 0)
            plays.push_back(line);
    }
    ASSERT_FALSE(setups.empty());
    for (const std::string& line : setups)
        EXPECT_NE(line.find("/VGlja2V0/stream=0 "), std::string::npos) << line;
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_NE(plays[0].find(" SESSION 3nbzvGv5Jq9Tn3Ts"), std::string::npos) << plays[0];
    Pump([&] { return HostHas("connection 1"); }, 2000);
    EXPECT_EQ(HostCount("join 0"), 1u);
}

// Frames of a stock server's size: a 612-byte frame and five more in one
// read all arrive.
TEST_F(StreamingJoin, LongInterleavedFramesArriveWithTheRest)
{
    std::vector<size_t> sizes;
    m_Host.m_OnData = [&](LPBYTE, DWORD dwLength) { sizes.push_back(dwLength); };
    Start("200", "bigframe");
    ASSERT_EQ(Join(), CM_OK);
    ASSERT_TRUE(Pump([&] { return sizes.size() >= 6; }));
    EXPECT_EQ(sizes, (std::vector<size_t>{612, 21, 21, 21, 21, 21}));
}

// A server that drops the connection while playing: each rejoin comes the
// rejoin interval (150 s) later.
TEST_F(StreamingJoin, DroppedStreamRejoinsAfterTheRejoinInterval)
{
    InstallClock();
    Start("200", "dropplay");
    ASSERT_EQ(Join(), CM_OK);
    // Each round: the UDP SETUP refused and its connection closed, then the
    // TCP one, closed by the server after three frames.
    size_t nRound = 1;
    const auto RoundDone = [&] {
        return m_Host.m_nData >= static_cast<int>(3 * nRound) && Count("RTSPCLOSE") >= 2 * nRound;
    };
    ASSERT_TRUE(Pump(RoundDone));
    Pump([] { return false; }, 200);
    for (const int64_t nWait : {150, 150}) {
        const size_t nSsm = Count("SSM ");
        CCmTestClock::Advance((nWait - 1) * 1000000LL);
        Pump([] { return false; }, 300);
        EXPECT_EQ(Count("SSM "), nSsm) << nWait;
        CCmTestClock::Advance(1100000);
        ASSERT_TRUE(PumpFor("SSM ", nSsm + 1)) << nWait;
        ++nRound;
        ASSERT_TRUE(Pump(RoundDone)) << nWait;
        Pump([] { return false; }, 200);
    }
}

// Keep-alive pings a server does not echo are reported at the longest delay;
// one that echoes them is reported at the delay it takes. Both give interim
// and full reports.
TEST_F(StreamingJoin, UnansweredPingsReportTheLongestDelay)
{
    for (const char* mode : {"noecho", "tcponly"}) {
        SCOPED_TRACE(mode);
        InstallClock();
        Start("200", mode);
        ASSERT_EQ(Join(), CM_OK);
        ASSERT_TRUE(Pump([&] { return m_Host.m_nData >= 3; }));
        const std::string ping = "RTSP OPTIONS  PING ";
        for (size_t i = 1; i <= 7; ++i) {
            CCmTestClock::Advance(10 * 1000000LL);
            ASSERT_TRUE(PumpFor(ping, i));
            Pump([] { return false; }, 50);
        }
        bool bInterim = false, bFull = false, bLongest = false;
        for (const std::string& note : m_Host.Notes()) {
            bLongest = bLongest || note.find("avgdelay=10000") != std::string::npos;
            bInterim = bInterim || note.compare(0, 8, "event 2 ") == 0;
            bFull = bFull || note.compare(0, 8, "event 1 ") == 0;
        }
        const bool bEchoed = std::string(mode) == "tcponly";
        EXPECT_TRUE(bInterim);
        EXPECT_TRUE(bFull);
        EXPECT_EQ(bLongest, !bEchoed);
        Restart();
    }
}

// A split session on the shared thread, destroyed while the server streams
// a datagram every 2 ms at it and after a number of them that varies with
// the round: once Destroy has returned no sink call starts, and the host's
// sink goes at once. RVN_FLOOD_ROUNDS sets the rounds, 20 by default.
TEST_F(StreamingJoin, SplitSessionDestroyedWhileTheServerStreams)
{
    const char* pRounds = std::getenv("RVN_FLOOD_ROUNDS");
    const int kRounds = pRounds ? std::atoi(pRounds) : 20;
    int nFlooded = 0;
    for (int round = 0; round < kRounds; ++round) {
        CmTestPeer peer;
        ASSERT_TRUE(peer.Start({CmTestPython(), STREAMING_PEER, "200", "stream"}));
        std::istringstream ports(peer.ReadLine());
        std::string word;
        int nSsm = 0;
        ports >> word >> nSsm;
        ASSERT_EQ(word, "PORTS");
        std::unique_ptr<CRecordingHost> pHost(new CRecordingHost);
        CCmComAutoPtr<IStreamingSessionInterface> pSession;
        ASSERT_EQ(MMCreateStreamingSessionInstance(pHost.get(), pSession, TRUE), CM_OK);
        ASSERT_EQ(pSession->Initialize(reinterpret_cast<LPBYTE>(const_cast<char*>(kTicket)), sizeof(kTicket) - 1,
                                       nullptr, 0, 0, 0, 258, nullptr, 0, 0),
                  CM_OK);
        char host[] = "127.0.0.1";
        ASSERT_EQ(pSession->JoinSession(host, nSsm), CM_OK);
        const int nWanted = round % 4 * 25;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pHost->m_nData < nWanted && std::chrono::steady_clock::now() < deadline) {
            HeartBeat();
            while (!peer.ReadLine(1).empty()) {
            }
        }
        nFlooded += pHost->m_nData >= nWanted ? 1 : 0;
        EXPECT_EQ(pSession->Destroy(), CM_OK);
        pHost->m_bEnded = true;
        pSession = nullptr;
        for (int i = 0; i < 5; ++i)
            HeartBeat();
        ASSERT_EQ(pHost->m_nAfterEnd.load(), 0) << "round " << round;
        // Data comes on the session's thread.
        EXPECT_TRUE(pHost->m_nData == 0 || pHost->m_bDataOffMain) << "round " << round;
    }
    // The stream reached its mark before the destroy (a loaded machine may
    // keep the peer from it now and then).
    EXPECT_GE(nFlooded, kRounds * 3 / 4);
}

} // namespace

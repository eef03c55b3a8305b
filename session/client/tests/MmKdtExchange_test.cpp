// The ticket exchange against the fake KDT on 127.0.0.1 over plain HTTP:
// the answer parser's cases, the request URLs as http.server received them,
// redirects, refusals, garbage and silence, and the join carried through to
// the command connection and the join response of the fake MCS.
#include <gtest/gtest.h>

#include "crypto/NewMultMediaEncrypt.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/client/MmClientSession.h"
#include "session/client/MmClientSessionManager.h"
#include "session/client/MmCommandTransport.h"
#include "session/client/MmKdtTransport.h"
#include "session/client/tests/MmSessionTestHost.h"
#include "session/http/CmHttpProxyInfoGetter.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/transport/tests/CmTestPeer.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTestClock.h"

namespace {

using _NEWCS_::CMmClientSession;
using _NEWCS_::CMmClientSessionManager;

::testing::Environment* const s_pHostEnvironment = ::testing::AddGlobalTestEnvironment(new CMmTestHostEnvironment);


// The session is gone by the time a row is checked, so what the parser left in it is copied here
// first. serverType starts at -1, which no row expects, so a parse that never ran cannot pass for
// one of type 0.
struct Parsed
{
    CmResult rv = -1;
    std::string addr;
    WORD port = 0;
    WORD seq = 0;
    int serverType = -1;
    std::string gateway;
    WORD gatewayPort = 0;
};

// Feeds one answer body straight to PickFromResponse, with no network and a manager of its own for
// each call. The lambda captures by reference and out is returned right after MmHost, so the job
// has to be finished when MmHost returns.
Parsed Parse(const std::string& aAnswer, int32_t lServerType = 0, const char* pszKdt = nullptr)
{
    Parsed out;
    MmHost([&] {
        CMmClientSessionManager manager;
        IMmClientSession* pSess = nullptr;
        manager.AddSession(8, nullptr, pSess);
        auto* pSession = static_cast<CMmClientSession*>(pSess);
        pSession->SetServerType(lServerType);
        if (pszKdt) {
            // Planted directly in the session because no request has gone out that would have left
            // a KDT address there. The array is handed over to the session and not freed here.
            pSession->m_pszKDTAddr = new char[std::strlen(pszKdt) + 1];
            std::strcpy(pSession->m_pszKDTAddr, pszKdt);
        }
        // The size counts the text without the terminating zero of the string.
        CCmMessageBlock mb(static_cast<DWORD>(aAnswer.size()), aAnswer.data(), 0,
                           static_cast<DWORD>(aAnswer.size()));
        char* pszAddr = nullptr;
        out.rv = pSession->PickFromResponse(&mb, pszAddr, out.port, out.seq);
        // The address stays null when the parse finds none, and a std::string cannot be assigned
        // from null. The array belongs to the caller, hence the delete[], which does nothing on
        // null.
        if (pszAddr)
            out.addr = pszAddr;
        delete[] pszAddr;
        // The session's own fields are read whatever rv says, since a failed parse can still have
        // changed the gateway. This has to come before RemoveSession.
        out.serverType = pSession->m_byServerType;
        out.gateway = pSession->m_strGatewayAddr;
        out.gatewayPort = pSession->m_wGatewayPort;
        manager.RemoveSession(pSession, TRUE);
    });
    return out;
}

// Each row runs on a fresh session. A missing sequenceid key fails the parse, while a key without
// digits is accepted and reads as 0. A gateway counts if it follows the sequence: in the row that
// has it before, the address is still taken but the gateway stays empty.
TEST(MmKdtAnswerTest, PickFromResponseReadsAddressSequenceAndGateway)
{
    struct Case
    {
        const char* name;
        const char* answer;
        // Given to SetServerType before the parse; byServerType below is what the session holds
        // afterwards.
        int32_t serverType;
        const char* kdt;
        CmResult rv;
        const char* addr;
        WORD port;
        WORD seq;
        // In these rows 0 goes with no gateway, 1 with GLW or with no end marker after the
        // gateway, and 2 with KAVEN or DMZ.
        int byServerType;
        const char* gateway;
        // 443 holds wherever the answer names no gateway port, also when there is no gateway at
        // all. Just the row with gw.test:8443 changes it.
        WORD gatewayPort;
    } const kCases[] = {
        {"direct", "http://10.1.2.3:8080/mcs?sequenceid=42", 0, nullptr, CM_OK, "10.1.2.3", 8080, 42, 0, "", 443},
        {"glw", "http://10.1.2.3/m?sequenceid=5&SSLGateway=gw.test&GLW=1", 0, nullptr, CM_OK, "10.1.2.3", 80, 5, 1,
         "gw.test", 443},
        {"kaven gateway", "http://10.1.2.3/m?sequenceid=5&SSLGateway=gw.test:8443&KAVEN=1", 1, nullptr, CM_OK,
         "10.1.2.3", 80, 5, 2, "gw.test", 8443},
        {"gateway before sequence unseen", "http://10.1.2.3:81/m?&SSLGateway=gw.test&GLW&sequenceid=9", 0, nullptr,
         CM_OK, "10.1.2.3", 81, 9, 0, "", 443},
        {"end marker missing", "http://h/m?sequenceid=1&SSLGateway=gw.test", 0, nullptr, CM_OK, "h", 80, 1, 1,
         "gw.test", 443},
        {"sequence without digits", "http://h:1/m?sequenceid=&x", 0, nullptr, CM_OK, "h", 1, 0, 0, "", 443},
        {"dmz without kdt", "http://10.9.9.9:99/m?sequenceid=3&DMZ=1", 0, nullptr, CM_ERROR_FAILURE, "", 0, 0, 0,
         "", 443},
        {"dmz", "http://10.9.9.9:99/m?sequenceid=3&DMZ=1", 0, "10.0.0.5:8443", CM_OK, "10.9.9.9:99", 80, 3, 2,
         "10.0.0.5", 443},
        {"dmz without sequence", "http://10.9.9.9:99/m?DMZ=1&DMZ=1", 0, "10.0.0.5:8443", CM_ERROR_FAILURE, "", 0, 0,
         0, "10.0.0.5", 443},
        {"no scheme", "mcs=10.1.2.3&sequenceid=1", 0, nullptr, CM_ERROR_FAILURE, "", 0, 0, 0, "", 443},
        {"empty address", "http:///m?sequenceid=1", 0, nullptr, CM_ERROR_FAILURE, "", 0, 0, 0, "", 443},
        {"no sequence", "http://10.1.2.3/m", 0, nullptr, CM_ERROR_FAILURE, "", 0, 0, 0, "", 443},
        {"port above 65535", "http://10.1.2.3:70000/m?sequenceid=1", 0, nullptr, CM_ERROR_FAILURE, "", 0, 0, 0, "",
         443},
        {"gateway port above 65535", "http://h/m?sequenceid=1&SSLGateway=gw:65536&GLW", 0, nullptr,
         CM_ERROR_FAILURE, "", 0, 0, 0, "", 443},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Parsed p = Parse(c.answer, c.serverType, c.kdt);
        EXPECT_EQ(p.rv, c.rv);
        EXPECT_EQ(p.addr, c.addr);
        if (c.rv == CM_OK) {
            EXPECT_EQ(p.port, c.port);
            EXPECT_EQ(p.seq, c.seq);
            EXPECT_EQ(p.serverType, c.byServerType);
        }
        EXPECT_EQ(p.gateway, c.gateway);
        EXPECT_EQ(p.gatewayPort, c.gatewayPort);
    }
}

// One session of type aType in the shared manager, driven on the host.
class MmKdtExchangeTest : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs without the trace
    // double or the fake KDT.
    void SetUp() override
    {
        ASSERT_TRUE(m_Trace.IsLoaded());
        ASSERT_TRUE(m_Kdt.Start());
    }
    // The vector holds plain pointers, so its destructor would free no session. Destroying them
    // here also happens while the sink, the fake KDT and the test clock are still alive.
    void TearDown() override
    {
        MmDestroySessions(m_Sessions);
        m_pClock.reset();
    }

    // The session is noted in m_Sessions so that TearDown destroys it. The check is an EXPECT
    // because gtest's fatal assertions cannot be used in a function that returns a value.
    IMmClientSession* Create(MM_SESSION_TYPE aType)
    {
        IMmClientSession* pSess = MmCreateSession(aType, &m_Sink, 1);
        EXPECT_NE(pSess, nullptr);
        m_Sessions.push_back(pSess);
        return pSess;
    }

    // Returns just the immediate verdict of JoinSession. CM_OK means the join is under way; how it
    // ends is told later through m_Sink, so even tests of a failing exchange expect CM_OK here.
    CmResult Join(IMmClientSession* pSess, const std::string& aTicket, DWORD dwConfID = 123456)
    {
        CmResult rv = -1;
        MmHost([&] {
            std::string ticket = aTicket;
            // The array has 7 bytes with its terminating zero; the length 6 passed below leaves
            // that out.
            BYTE random[] = "R4nd0m";
            rv = pSess->JoinSession(const_cast<char*>("127.0.0.1"), m_Kdt.Port(), 0,
                                    reinterpret_cast<BYTE*>(&ticket[0]), static_cast<DWORD>(ticket.size()), nullptr,
                                    0, random, 6, 11, 22, dwConfID);
        });
        return rv;
    }

    void Destroy(IMmClientSession* pSess)
    {
        MmHost([&] {
            // The slot is taken by reference, so whatever the destroy call does to the pointer
            // lands in m_Sessions, which TearDown walks again.
            for (IMmClientSession*& p : m_Sessions) {
                if (p == pSess)
                    MMDestroyClientSession(8, p);
            }
        });
    }

    // The cast is unchecked and relies on the sessions being CMmClientSession objects. It opens up
    // session state that belongs to the host, so the tests use it inside MmHost.
    static CMmClientSession* Impl(IMmClientSession* p) { return static_cast<CMmClientSession*>(p); }

    // Lives until the sessions are gone: what they left on a timer goes on this clock.
    std::unique_ptr<CCmTestClock::Scope> m_pClock;
    TrvTraceDoubleClient m_Trace;
    CMmFakeKdt m_Kdt;
    CMmRecordingSink m_Sink;
    std::vector<IMmClientSession*> m_Sessions;
};

TEST_F(MmKdtExchangeTest, RequestUrlsAsTheKdtReceivesThem)
{
    // The session type picks the page that is asked: 8 gives trvma.smi, 4 gives trvmv.smi and 32,
    // in the breakout test, trvms.smi. Type 2 has none and is refused.
    IMmClientSession* pVoice = Create(8);
    BYTE tag = 1;
    // The same number goes out from sessions that never set option 22, such as the video session
    // below.
    DWORD ver = 50594304;
    MmHost([&] {
        pVoice->SetOpt(14, &tag);
        pVoice->SetOpt(22, &ver);
    });
    // The first line of an answer is the status, or a word such as raw or silence that makes the
    // fake KDT behave differently; the rest is the body. An answer set once serves the requests
    // that follow.
    m_Kdt.Answer("404\n");
    ASSERT_EQ(Join(pVoice, "AbC+/9=="), CM_OK);
    EXPECT_EQ(m_Kdt.NextGet(), "/trvma.smi?ticket=AbC+/9==&mcsip=&hybrid=1&version=50594304");
    ASSERT_TRUE(m_Sink.WaitFor("status 0 55000")) << m_Sink.Dump();

    // Location, a named MCS, a KTN conference with its gateway location;
    // bytes that would change the URL are escaped.
    IMmClientSession* pVideo = Create(4);
    MmHost([&] {
        pVideo->SetOpt(16, const_cast<char*>("L 1&x"));
        pVideo->SetOpt(11, const_cast<char*>("192.0.2.20"));
        pVideo->SetOpt(18, const_cast<char*>("G7#"));
        // Set here as for the voice session, yet neither URL of this session carries hybrid=1.
        pVideo->SetOpt(14, &tag);
        BYTE brennix = 1;
        pVideo->SetOpt(36, &brennix);
    });
    // The ticket is 6 bytes: t, %, k, the two bytes of an accented letter and a newline. They go
    // out as t%25k%C3%A9%0A. In the voice ticket above, +, / and = pass unchanged. An unescaped &
    // in the location would start a new key, and the # in G7# would cut the query short.
    ASSERT_EQ(Join(pVideo, std::string("t%k\xC3\xA9\n", 6), 77), CM_OK);
    EXPECT_EQ(m_Kdt.NextGet(), "/trvmv.smi?ticket=t%25k%C3%A9%0A&locationid=L%201%26x&mcsip=192.0.2.20"
                               "&version=50594304&glwlocationid=G7%23&brennix=1");

    // The data centre: no location, no MCS address.
    MmHost([&] { Impl(pVideo)->GetKdtTransport()->ForceServerToDataCenter(TRUE); });
    // The same session joins again with its options kept: glwlocationid and brennix stay in the
    // URL, while locationid goes and mcsip turns empty.
    ASSERT_EQ(Join(pVideo, "T", 77), CM_OK);
    EXPECT_EQ(m_Kdt.NextGet(), "/trvmv.smi?ticket=T&mcsip=&version=50594304&glwlocationid=G7%23&brennix=1");

    // Unknown session types are refused before anything opens.
    IMmClientSession* pOdd = Create(2);
    EXPECT_EQ(Join(pOdd, "T"), CM_ERROR_FAILURE);
    // An empty string means that no request turned up during the wait.
    EXPECT_EQ(m_Kdt.NextGet(300), "");
}

// A host joining with sequence 0 sends bo=1 alone, and a participant adds its sequenceid.
TEST_F(MmKdtExchangeTest, BreakoutKeys)
{
    IMmClientSession* pVoice = Create(8);
    m_Kdt.Answer("404\n");
    auto joinBo = [&](BOOL bHost, WORD wSeq) {
        CmResult rv = -1;
        MmHost([&] {
            BYTE ticket[] = "T";
            rv = pVoice->JoinBoSession(const_cast<char*>("127.0.0.1"), m_Kdt.Port(), 0, ticket, 1, nullptr, 0, bHost,
                                       wSeq, nullptr, 0, 1, 2, 123456);
        });
        return rv;
    };
    ASSERT_EQ(joinBo(TRUE, 0), CM_OK);
    EXPECT_EQ(m_Kdt.NextGet(), "/trvma.smi?ticket=T&mcsip=&version=50594304&bo=1");
    ASSERT_EQ(joinBo(FALSE, 7), CM_OK);
    EXPECT_EQ(m_Kdt.NextGet(), "/trvma.smi?ticket=T&mcsip=&version=50594304&bo=1&sequenceid=7");
    // A participant has to name a sequence, so 0 is refused. The next request the fake KDT reports
    // is the one of type 32, which shows that this call sent nothing.
    EXPECT_EQ(joinBo(FALSE, 0), CM_ERROR_FAILURE);
    MmHost([&] { Impl(pVoice)->GetKdtTransport()->IsReconnect(TRUE); });
    IMmClientSession* pStream = Create(32);
    MmHost([&] {
        BYTE ticket[] = "S";
        ASSERT_EQ(pStream->JoinBoSession(const_cast<char*>("127.0.0.1"), m_Kdt.Port(), 0, ticket, 1, nullptr, 0,
                                         TRUE, 0, nullptr, 0, 1, 2, 123456),
                  CM_OK);
    });
    // Here a host with sequence 0 does send sequenceid=0, a key the type 8 session above left out.
    EXPECT_EQ(m_Kdt.NextGet(), "/trvms.smi?ticket=S&mcsip=&version=50594304&bo=1&sequenceid=0");

    // A plain join afterwards asks, and asks again, without the breakout keys.
    ASSERT_EQ(Join(pVoice, "P"), CM_OK);
    EXPECT_EQ(m_Kdt.NextGet(), "/trvma.smi?ticket=P&mcsip=&version=50594304");
    MmHost([&] {
        CMmClientSession* p = Impl(pVoice);
        // Asks again with the ticket the session kept, since the buffer that Join passed in is
        // long gone. The breakout values of the earlier joins must not come back with it.
        EXPECT_EQ(p->NormalConnect(FALSE, nullptr, "127.0.0.1", m_Kdt.Port(), 8, p->m_lpTicket, p->m_dwTicketLen,
                                   nullptr, 0),
                  CM_OK);
    });
    EXPECT_EQ(m_Kdt.NextGet(), "/trvma.smi?ticket=P&mcsip=&version=50594304");
}

// With server type 1 a plain join races two channels, but a breakout join has one. No second
// channel can therefore cover for a refused one.
TEST_F(MmKdtExchangeTest, ANewerGenerationBreakoutJoinUsesItsOneChannel)
{
    auto joinBo = [&](IMmClientSession* pSess, WORD wPort) {
        CmResult rv = -1;
        MmHost([&] {
            pSess->SetServerType(1);
            BYTE ticket[] = "B";
            rv = pSess->JoinBoSession(const_cast<char*>("127.0.0.1"), wPort, 0, ticket, 1, nullptr, 0, TRUE, 0,
                                      nullptr, 0, 1, 2, 123456);
        });
        return rv;
    };
    // Its channel opens: the request goes out on it and the session hears of it.
    IMmClientSession* pOpen = Create(8);
    m_Kdt.Answer("404\n");
    ASSERT_EQ(joinBo(pOpen, m_Kdt.Port()), CM_OK);
    EXPECT_EQ(m_Kdt.NextGet(), "/trvma.smi?ticket=B&mcsip=&version=50594304&bo=1");
    ASSERT_TRUE(m_Sink.WaitFor("status 0 55000")) << m_Sink.Dump();
    // The sessions of a test share m_Sink, so the first one goes before the sink is cleared; a
    // late report from it could otherwise be taken for one of the second session.
    Destroy(pOpen);

    // Its channel is refused: the session hears of the failure at once.
    m_Sink.Clear();
    CmTestRefusedPort refused;
    ASSERT_GT(refused.Port(), 0);
    IMmClientSession* pRefused = Create(8);
    ASSERT_EQ(joinBo(pRefused, static_cast<WORD>(refused.Port())), CM_OK);
    EXPECT_TRUE(m_Sink.WaitFor("join 65002 65002 0 0", 10000)) << m_Sink.Dump();
}

// A port of 127.0.0.9 that takes connections and never answers while the
// object lives: a command connection to it stays under way.
class SilentPort
{
public:
    // Listens but does not call accept. The kernel completes the handshake for connections waiting
    // in the backlog, so a client sees its connection open and then hears nothing.
    SilentPort() : m_pFd(new int(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)))
    {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(0x7F000009);
        socklen_t len = sizeof(addr);
        const int fd = *m_pFd;
        // The steps depend on each other and stop at the first that fails, leaving m_nPort at 0.
        // getsockname is needed to learn which port the kernel chose.
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && listen(fd, 4) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            m_nPort = ntohs(addr.sin_port);
    }

    // The port, or 0 when none could be had.
    int Port() const { return m_nPort; }

private:
    // Closes the descriptor and then frees the int that holds it. A descriptor of -1, from a
    // failed socket call, is not closed.
    struct Closer
    {
        void operator()(int* pFd) const
        {
            if (*pFd >= 0)
                close(*pFd);
            delete pFd;
        }
    };
    std::unique_ptr<int, Closer> m_pFd;
    int m_nPort = 0;
};

// The gateway takes the command connection and keeps it waiting: what the
// session holds is looked at while that connection is under way (one that
// failed at once would reset the session behind the test's back).
TEST_F(MmKdtExchangeTest, AKtnGatewayIsTracedAndMarkedForTheCommandConnectionOnly)
{
    SilentPort silent;
    ASSERT_GT(silent.Port(), 0);
    // Nothing in this test advances the clock, so no timer of the session that runs on it comes
    // due while its state is examined.
    m_pClock.reset(new CCmTestClock::Scope);
    IMmClientSession* pSess = Create(8);
    const std::string strGateway = "127.0.0.9:" + std::to_string(silent.Port());
    const CCmString gateway(strGateway.c_str());
    MmHost([&] {
        pSess->SetOpt(18, const_cast<char*>("G7"));
        pSess->SetOpt(19, const_cast<char*>(strGateway.c_str()));
    });
    m_Kdt.Answer("200\nhttp://127.0.0.1:1/m?sequenceid=5&SSLGateway=127.0.0.1&GLW=1");
    ASSERT_EQ(Join(pSess, "T", 77), CM_OK);
    EXPECT_NE(m_Kdt.NextGet(), "");
    const std::string kLine =
        "CMmClientSession::OnReceiveKDTResponse(), KTN conf. Proxy Gateway addr = " + strGateway + ",location = G7";
    ASSERT_TRUE(CmTestWaitUntil([&] { return m_Trace.Contains(kLine); })) << TraceLines(m_Trace, "KTN");
    MmHost([&] {
        EXPECT_TRUE(CCmHttpProxyManager::IsGLWHost(gateway));
        // The flag is kept by the proxy manager for the whole process, not by the session. It is
        // cleared so that the check after MakeDataAddrs can tell whether that call sets it again.
        CCmHttpProxyManager::SetGLWHostFlag(gateway, FALSE);
        // The data links' addresses take the gateway without either.
        CCmInetAddr udp, notUdp, notUdp2;
        Impl(pSess)->MakeDataAddrs(udp, notUdp, notUdp2);
        EXPECT_EQ(notUdp.GetPort(), silent.Port());
        EXPECT_FALSE(CCmHttpProxyManager::IsGLWHost(gateway));
    });
    // The whole line, gateway and location included, may occur once. A second one would mean that
    // building the data addresses had traced it too.
    const std::string lines = TraceLines(m_Trace, kLine);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
}

TEST_F(MmKdtExchangeTest, TheNewerGenerationRacesTwoRequestsWithTheRedirectionHeader)
{
    IMmClientSession* pVoice = Create(8);
    MmHost([&] { pVoice->SetServerType(1); });
    m_Kdt.Answer("404\n");
    ASSERT_EQ(Join(pVoice, "K"), CM_OK);
    EXPECT_EQ(m_Kdt.NextGet(), "/trvma.smi?ticket=K&mcsip=&version=50594304");
    // The request that won carries the address of the KDT itself, with scheme and port, in its
    // redirection header.
    EXPECT_EQ(m_Kdt.NextRedir(), "http://127.0.0.1:" + std::to_string(m_Kdt.Port()));
    // The channel that lost the race is closed before it sends anything.
    EXPECT_EQ(m_Kdt.NextGet(300), "");
    ASSERT_TRUE(m_Sink.WaitFor("join 65002 65002 0 0")) << m_Sink.Dump();
    EXPECT_TRUE(m_Trace.Contains("lStatus = 404"));
}

TEST_F(MmKdtExchangeTest, KavenCapacityFullIsReportedFromTheSecondAttempt)
{
    // With the random part fixed, the retries fall at the same times in every run.
    CMmClientSession::SetRandomSource([] { return 0; });
    m_pClock.reset(new CCmTestClock::Scope);
    IMmClientSession* pSess = Create(8);
    MmHost([&] { pSess->SetServerType(1); });
    m_Kdt.Answer("626\n");
    ASSERT_EQ(Join(pSess, "T"), CM_OK);
    // The first answer and the first retry count as lost connections.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_NE(m_Kdt.NextGet(), "") << attempt;
        // Earlier reports stay in the sink, so looking for the line would succeed at once on the
        // second round. Counting makes round 0 wait for one report and round 1 for two.
        ASSERT_TRUE(CmTestWaitUntil([&] {
            int n = 0;
            for (const std::string& line : m_Sink.Lines())
                n += line == "join 65002 65002 0 0";
            return n >= attempt + 1;
        })) << m_Sink.Dump();
        // The report reaches the sink from within the failure path, before that has finished. An
        // empty job on the host returns after it, so the retry timer is set when the clock moves;
        // advanced too early, the clock would miss it.
        MmHost([] {});
        CCmTestClock::AdvanceMs(20000);
    }
    // Each of them is warned of as an unexpected answer.
    const std::string warned = TraceLines(m_Trace, "OnReceiveKDTResponse, sess_type: 8, lStatus = 626");
    // Counted before the third request is awaited, so the two lines belong to the two answers that
    // were treated as lost connections.
    EXPECT_EQ(std::count(warned.begin(), warned.end(), '\n'), 2) << warned;
    EXPECT_NE(m_Kdt.NextGet(), "");
    ASSERT_TRUE(m_Sink.WaitFor("join 65025 65025 0 0")) << m_Sink.Dump();
    // The source is static and thus shared by all sessions, so it is put back for the tests that
    // follow.
    CMmClientSession::SetRandomSource(nullptr);
}

TEST_F(MmKdtExchangeTest, ArgumentsAndTestMode)
{
    IMmClientSession* pVoice = Create(8);
    MmHost([&] {
        BYTE t[] = "T";
        EXPECT_EQ(pVoice->JoinSession(nullptr, 1, 0, t, 1, nullptr, 0, nullptr, 0, 0, 0, 0), CM_ERROR_NULL_POINTER);
        // A null ticket is refused even though its length says 1.
        EXPECT_EQ(pVoice->JoinSession(const_cast<char*>("h"), 1, 0, nullptr, 1, nullptr, 0, nullptr, 0, 0, 0, 0),
                  CM_ERROR_NULL_POINTER);
        for (BYTE enc : {1, 3, 5, 7, 8})
            EXPECT_EQ(pVoice->JoinSession(const_cast<char*>("h"), 1, enc, t, 1, nullptr, 0, nullptr, 0, 0, 0, 0),
                      CM_ERROR_FAILURE);
        // The refused joins leave the session in status 8, the same status a failed exchange ends
        // in.
        EXPECT_EQ(Impl(pVoice)->m_dwSessionStatus, 8u);
        DWORD test = 1;
        pVoice->SetOpt(3, &test);
        // Option 3 turns on test mode. The join then succeeds at once with status 1, although "h"
        // is no KDT: no ticket is kept, and the last check of the test finds that no request went
        // out.
        EXPECT_EQ(pVoice->JoinSession(const_cast<char*>("h"), 1, 0, t, 1, nullptr, 0, nullptr, 0, 0, 0, 0), CM_OK);
        EXPECT_EQ(Impl(pVoice)->m_dwSessionStatus, 1u);
        EXPECT_EQ(Impl(pVoice)->m_lpTicket, nullptr);
        EXPECT_EQ(pVoice->SetOpt(99, &test), CM_ERROR_FAILURE);
        IMmClientSession& base = *pVoice;
        EXPECT_EQ(base.SendDataNew(0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0), CM_ERROR_FAILURE);
        EXPECT_EQ(base.SetQosParam(MmQosControlPara(), CMmSID()), CM_ERROR_FAILURE);
        // The session answers these through the ticket format and the cipher.
        BYTE v = 0;
        EXPECT_NE(base.GetTicketVersion(nullptr, 0, v), CM_OK);
        BYTE iv[16] = {}, ref[16] = {};
        DWORD ivLen = 16, refLen = 16;
        EXPECT_EQ(base.CreateIV(nullptr, 0, 1, 2, 3, iv, ivLen), CM_OK);
        EXPECT_EQ(CNewMultMediaEncrypt::CreateIV(nullptr, 0, 1, 2, 3, ref, refLen), CM_OK);
        // Both vectors are made from the same arguments and have to match. Building the strings
        // with explicit lengths compares zero bytes as well and shows a difference in length.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(iv), ivLen), std::string(reinterpret_cast<char*>(ref), refLen));
    });
    EXPECT_EQ(m_Kdt.NextGet(300), "");
}

// The sink gets the same report in each of these cases, so trace, a piece of the expected trace
// text, is what tells the reasons apart.
struct FailureCase
{
    const char* name;
    const char* answer;
    int32_t serverType;
    const char* trace;
};

// The first failure of a session is reported as 65002 whatever the cause, and the session is then
// ready to try again. This holds for 626 too, which gets a report of its own later on. Port 65600
// is one that would turn into 64 if cut to 16 bits.
TEST_F(MmKdtExchangeTest, UnusableAnswersTakeTheFailurePathWithTheirReason)
{
    const FailureCase kCases[] = {
        {"garbage body", "200\n<html>no mcs here</html>", 0, "PickFromResponse, Falied"},
        {"port wraps", "200\nhttp://10.1.2.3:65600/m?sequenceid=1", 0, "port out of range"},
        {"no status line", "raw\nJUNK\r\n\r\nhttp://10.1.2.3/m?sequenceid=1", 0, "OnDisconnect, cmResult: 10001"},
        {"status 0", "0\nhttp://10.1.2.3/m?sequenceid=1", 0, "no status"},
        {"unexpected status", "503\n", 0, "lStatus = 503"},
        {"capacity full", "626\n", 1, "capacity full ,lStatus=626"},
    };
    for (const FailureCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Sink and trace are shared by the rows, so both are emptied first; a report left by the
        // row before would satisfy the wait below.
        m_Sink.Clear();
        m_Trace.Clear();
        IMmClientSession* pSess = Create(8);
        MmHost([&] { pSess->SetServerType(c.serverType); });
        m_Kdt.Answer(c.answer);
        ASSERT_EQ(Join(pSess, "T"), CM_OK);
        EXPECT_NE(m_Kdt.NextGet(), "");
        ASSERT_TRUE(m_Sink.WaitFor("join 65002 65002 0 0")) << m_Sink.Dump();
        EXPECT_TRUE(m_Trace.Contains(c.trace)) << TraceLines(m_Trace, "CMmClientSession::On");
        MmHost([&] {
            EXPECT_TRUE(Impl(pSess)->m_bReconnect);
            EXPECT_EQ(Impl(pSess)->m_dwSessionStatus, 8u);
            EXPECT_EQ(Impl(pSess)->m_pCmdTransport, nullptr);
        });
        // The session is waiting to retry. Removing it now keeps its next request and report out
        // of the following row.
        Destroy(pSess);
    }
    EXPECT_EQ(m_Sink.m_nOffHost.load(), 0);
}

TEST_F(MmKdtExchangeTest, GarbageGivesUpWithNoMcsAfterTheLastAttempt)
{
    CMmClientSession::SetRandomSource([] { return 0; });
    m_pClock.reset(new CCmTestClock::Scope);
    IMmClientSession* pSess = Create(8);
    m_Kdt.Answer("200\nnot an answer");
    ASSERT_EQ(Join(pSess, "T"), CM_OK);
    // Attempts at 2, 20, 45, 90 and 110 s; a failure in the fifth gives up at once.
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_NE(m_Kdt.NextGet(), "") << attempt;
        ASSERT_TRUE(CmTestWaitUntil([&] {
            int n = 0;
            for (const std::string& line : m_Sink.Lines())
                n += line == "join 65002 65002 0 0";
            return n >= attempt + 1;
        })) << m_Sink.Dump();
        MmHost([] {}); // the failure path has scheduled the next attempt
        // The widest gap in the list above is 45 s, from 45 to 90, so each step is enough to bring
        // the next attempt due.
        CCmTestClock::AdvanceMs(45000);
    }
    // This is the sixth request: the first one and five attempts after it. The five before were
    // reported as 65002; this one ends the join with 65006 and the reason 65007.
    EXPECT_NE(m_Kdt.NextGet(), "");
    ASSERT_TRUE(m_Sink.WaitFor("join 65006 65007 0 0")) << m_Sink.Dump();
    CMmClientSession::SetRandomSource(nullptr);
}

TEST_F(MmKdtExchangeTest, ASilentKdtGivesUpAfterTheResponseTime)
{
    m_pClock.reset(new CCmTestClock::Scope);
    IMmClientSession* pSess = Create(8);
    m_Kdt.Answer("silence\n");
    ASSERT_EQ(Join(pSess, "T"), CM_OK);
    EXPECT_NE(m_Kdt.NextGet(), "");
    ASSERT_TRUE(m_Sink.WaitFor("status 0 55000"));
    // Lets the host finish the job that reported the status, so that the response timer is running
    // before the clock moves.
    MmHost([] {});
    CCmTestClock::AdvanceMs(119000);
    // The clock is simulated but the host runs in real time. The short sleep gives a report that
    // came too early the chance to arrive, without which the check below would prove little. 119 s
    // must stay quiet, and the 120th brings the report.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(m_Sink.Has("join 65006 65010 0 0"));
    // Emptied here so that the line looked for at the end can come just from the last second, when
    // the timer fires.
    m_Trace.Clear();
    CCmTestClock::AdvanceMs(1000);
    ASSERT_TRUE(m_Sink.WaitFor("join 65006 65010 0 0")) << m_Sink.Dump();
    // The timer asked first whether a proxy credential prompt is open.
    EXPECT_TRUE(m_Trace.Contains("Global::IsAuthDialogPopup()"));
}

TEST_F(MmKdtExchangeTest, ARedirectAsksTheNamedKdt)
{
    CMmFakeKdt other;
    ASSERT_TRUE(other.Start());
    // The named KDT keeps the request unanswered: the session still joins
    // when it is looked at (an answer could end the join first).
    other.Answer("silence\n");
    IMmClientSession* pSess = Create(8);
    m_Kdt.Answer("600\nhttp://127.0.0.1:" + std::to_string(other.Port()) + "/next");
    ASSERT_EQ(Join(pSess, "T"), CM_OK);
    EXPECT_NE(m_Kdt.NextGet(), "");
    // Host and port come from the redirect, but its path /next is not used: the session builds its
    // usual page and query again.
    EXPECT_EQ(other.NextGet(), "/trvma.smi?ticket=T&mcsip=&version=50594304");
    MmHost([&] {
        EXPECT_LE(Impl(pSess)->m_dwSessionStatus, 2u);
        // Following a redirect marks the transport as reconnecting, although no connection was
        // lost.
        EXPECT_TRUE(Impl(pSess)->GetKdtTransport()->IsReconnect());
    });
}

TEST_F(MmKdtExchangeTest, ARedirectWithoutAddressFailsWithNoMcs)
{
    IMmClientSession* pLost = Create(4);
    m_Kdt.Answer("600\nnowhere");
    ASSERT_EQ(Join(pLost, "T"), CM_OK);
    EXPECT_NE(m_Kdt.NextGet(), "");
    ASSERT_TRUE(m_Sink.WaitFor("join 65002 65002 0 0")) << m_Sink.Dump();
    // The sink hears the general 65002 while the session keeps 65007, the reason that the garbage
    // test sees reported once the attempts run out.
    MmHost([&] { EXPECT_EQ(Impl(pLost)->m_cmErrorCode, 65007); });
    EXPECT_TRUE(m_Trace.Contains("PickFromResponse, Falied")) << TraceLines(m_Trace, "CMmClientSession::");
}

} // namespace

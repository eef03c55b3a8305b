// The join carried from the fake KDT to the fake MCS on 127.0.0.1: the
// command connection over the reliable package framing, the join request
// and response, two session types sharing one command transport, the
// routing of status, command and unclaimed join PDUs, the switch of a whole
// manager to SSL, and the gateway preamble as a plain listener reads it.
#include <gtest/gtest.h>

#include <cstring>

#include "session/client/MmClientSession.h"
#include "session/client/MmClientSessionManager.h"
#include "session/client/MmCommandTransport.h"
#include "session/client/MmKdtTransport.h"
#include "session/client/tests/MmSessionTestHost.h"
#include "session/http/CmHttpProxyInfoGetter.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/transport/CmConnectionInterface.h"
#include "session/transport/CmTransportOpenSsl.h"
#include "toolkit/CmTestClock.h"

namespace {

using _NEWCS_::CMmClientSession;
using _NEWCS_::CMmClientSessionManager;

::testing::Environment* const s_pHostEnvironment = ::testing::AddGlobalTestEnvironment(new CMmTestHostEnvironment);


std::string Be32(uint32_t v)
{
    char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                 static_cast<char>(v)};
    return std::string(b, 4);
}

std::string Unhex(const std::string& aHex)
{
    std::string out;
    for (size_t i = 0; i + 1 < aHex.size(); i += 2)
        out += static_cast<char>(std::stoul(aHex.substr(i, 2), nullptr, 16));
    return out;
}

std::string Be16(uint16_t v)
{
    char b[2] = {static_cast<char>(v >> 8), static_cast<char>(v)};
    return std::string(b, 2);
}

class MmCommandPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Trace.IsLoaded());
        ASSERT_TRUE(m_Kdt.Start());
        ASSERT_TRUE(m_Mcs.Start());
    }
    void TearDown() override
    {
        MmDestroySessions(m_Sessions);
        m_pClock.reset();
    }

    IMmClientSession* Create(MM_SESSION_TYPE aType, CMmRecordingSink& aSink)
    {
        IMmClientSession* pSess = MmCreateSession(aType, &aSink, 1);
        EXPECT_NE(pSess, nullptr);
        m_Sessions.push_back(pSess);
        return pSess;
    }

    void Join(IMmClientSession* pSess, DWORD dwConfID = 123456)
    {
        MmHost([&] { ASSERT_EQ(MmJoinWithTicket(pSess, m_Kdt.Port(), 1, dwConfID), CM_OK); });
    }

    void AnswerDirect()
    {
        m_Kdt.Answer("200\nhttp://127.0.0.1:" + std::to_string(m_Mcs.Port()) + "/mcs?sequenceid=42");
    }

    // Lets the held-back TCP candidate start: SSL to port 443 finds nobody here.
    void ConnectCommand(CMmRecordingSink& aSink)
    {
        ASSERT_TRUE(aSink.WaitFor("status 0 55001")) << aSink.Dump();
        MmHost([] {});
        EXPECT_EQ(m_Mcs.WaitLine("conn ", 200), "");
        CCmTestClock::AdvanceMs(5000);
        ASSERT_NE(m_Mcs.WaitLine("conn tcp"), "");
    }

    static CMmClientSession* Impl(IMmClientSession* p) { return static_cast<CMmClientSession*>(p); }

    // Outlive the sessions, which go in TearDown.
    CMmSinkKeeper m_Sinks;
    // Lives until the sessions are gone: what they left on a timer goes on this clock.
    std::unique_ptr<CCmTestClock::Scope> m_pClock;
    TrvTraceDoubleClient m_Trace;
    CMmFakeKdt m_Kdt;
    CMmFakeMcs m_Mcs;
    std::vector<IMmClientSession*> m_Sessions;
};

TEST_F(MmCommandPathTest, JoinThroughTheKdtToTheMcsAndShareTheCommandTransport)
{
    m_pClock.reset(new CCmTestClock::Scope);
    CMmRecordingSink& voice = m_Sinks.Make<CMmRecordingSink>();
    CMmRecordingSink& video = m_Sinks.Make<CMmRecordingSink>();
    IMmClientSession* pVoice = Create(8, voice);
    AnswerDirect();
    Join(pVoice);
    ConnectCommand(voice);
    ASSERT_EQ(m_Mcs.WaitLine("join "), "join 1 8");
    ASSERT_TRUE(voice.WaitFor("join 0 0 1001 2001")) << voice.Dump();
    const std::vector<std::string> kVoiceOrder = {"status 0 55000", "status 0 55001", "userinfo", "status 0 55003",
                                                  "join 0 0 1001 2001"};
    EXPECT_EQ(voice.Lines(), kVoiceOrder);
    MmHost([&] {
        EXPECT_EQ(Impl(pVoice)->m_wMCSPort, m_Mcs.Port());
        EXPECT_EQ(Impl(pVoice)->m_wSequence, 42);
        EXPECT_EQ(Impl(pVoice)->m_dwServerVer, 0x03080200u);
    });

    // A video session on the same MCS shares the connected command transport.
    IMmClientSession* pVideo = Create(4, video);
    Join(pVideo);
    ASSERT_EQ(m_Mcs.WaitLine("join "), "join 2 4");
    ASSERT_TRUE(video.WaitFor("join 0 0 1002 2002")) << video.Dump();
    EXPECT_TRUE(video.Has("status 0 55002"));
    MmHost([&] {
        EXPECT_EQ(Impl(pVoice)->GetComdTpt(), Impl(pVideo)->GetComdTpt());
        const auto* pPair = Impl(pVoice)->m_pClientSessionManager->GetTptManger().FindPair(Impl(pVoice)->GetComdTpt());
        ASSERT_NE(pPair, nullptr);
        EXPECT_EQ(pPair->m_dwRefCount, 2u);
        EXPECT_EQ(pPair->m_dwSessType, 12u);
        EXPECT_EQ(Impl(pVoice)->m_pClientSessionManager->GetTptManger().GetPairCount(), 1u);
    });

    // A status PDU reaches only the session it names; a command likewise.
    m_Mcs.Command("send " + HexOf("\x1a" + Be32(1002) + Be32(77) + "\x05"));
    ASSERT_TRUE(video.WaitFor("status 1002 5")) << video.Dump();
    m_Mcs.Command("send " + HexOf("\x33\x01" + Be32(555) + Be32(77) + Be16(1) + Be16(5) + "hello" + Be32(1001)));
    ASSERT_TRUE(voice.WaitFor("command 555 hello")) << voice.Dump();
    EXPECT_FALSE(voice.Has("status 1002 5"));
    EXPECT_FALSE(video.Has("command 555 hello"));

    // A join answer nobody claims is left again at once.
    m_Mcs.Command("send " + HexOf(std::string("\x0c", 1) + Be32(0) + Be32(4242) + Be32(1) + "\x08" + Be32(99) +
                                  Be16(9000) + Be32(77) + Be32(0)));
    EXPECT_EQ(m_Mcs.WaitLine("pdu tcp 13"), "pdu tcp 13 " + HexOf("\x0d" + Be32(4242) + Be32(99) + Be32(0)));
    // A refused one only traces.
    m_Mcs.Command("send " + HexOf("\x0c" + Be32(7) + Be32(4243) + Be32(1) + "\x08" + Be32(99) + Be16(9000) +
                                  Be32(78) + Be32(0)));
    ASSERT_TRUE(CmTestWaitUntil([&] { return m_Trace.Contains("OnMCSSessionJoin, Error, 7"); }));

    // Reset too often on any transport: every session goes, and SSL from now on.
    MmHost([&] {
        CMmClientSessionManager* pMan = Impl(pVoice)->m_pClientSessionManager;
        pMan->OnDisconnect(CM_ERROR_NETWORK_RESET_TOO_OFTEN, FALSE, Impl(pVideo)->GetComdTpt());
        EXPECT_EQ(pMan->GetConnType(), 3u);
        EXPECT_EQ(pMan->GetTptManger().GetPairCount(), 0u);
    });
    // Joined sessions with their data transports connecting report a leave.
    EXPECT_EQ(voice.Lines().back(), "leave 65002 65002 1001");
    EXPECT_EQ(video.Lines().back(), "leave 65002 65002 1002");
    EXPECT_EQ(voice.m_nOffHost.load() + video.m_nOffHost.load(), 0);
}

TEST_F(MmCommandPathTest, ServerNoticesReachTheSinkOfTheirSession)
{
    m_pClock.reset(new CCmTestClock::Scope);
    CMmRecordingSink& sink = m_Sinks.Make<CMmRecordingSink>();
    IMmClientSession* pVoice = Create(8, sink);
    AnswerDirect();
    Join(pVoice);
    ConnectCommand(sink);
    ASSERT_TRUE(sink.WaitFor("join 0 0 1001 2001")) << sink.Dump();
    const std::string kAddr = Be32(1001);
    m_Mcs.Command("send " + HexOf(std::string("\x10", 1) + Be32(0) + kAddr + Be32(55) + Be32(2001) + Be32(77)));
    ASSERT_TRUE(sink.WaitFor("channeljoin 0 55")) << sink.Dump();
    m_Mcs.Command("send " + HexOf("\x18" + kAddr + Be32(56) + Be32(77) + Be32(1)));
    ASSERT_TRUE(sink.WaitFor("subscribe 56 1")) << sink.Dump();
    // A receive-status report cut short is dropped; a whole one is passed on.
    m_Mcs.Command("send " + HexOf(std::string("\x46\x01\x00", 3)));
    m_Mcs.Command("send " + HexOf("\x46\x01" + Be32(77) + Be32(1) + Be32(2) + Be32(2001) + Be16(1) + Be16(2) +
                                  Be16(3) + Be16(4) + Be16(5) + Be16(6)));
    ASSERT_TRUE(sink.WaitFor("bandwidth 2001 6")) << sink.Dump();
    EXPECT_TRUE(m_Trace.Contains("OnMCSBandWidthAdjust(), Decode Error"));
    // Performance reports go to video sessions only.
    m_Mcs.Command("send " + HexOf("\x44" + Be16(30) + Be16(2)));
    // Rejected with 65013: leave quietly and come back.
    m_Mcs.Command("send " + HexOf("\x45" + kAddr + Be32(2001) + Be32(65013) + std::string("\x00", 1)));
    ASSERT_TRUE(sink.WaitFor("leave 65002 65002 1001")) << sink.Dump();
    EXPECT_NE(m_Mcs.WaitLine("pdu tcp 13"), "");
    MmHost([&] { EXPECT_TRUE(Impl(pVoice)->m_bReconnect); });
    for (const std::string& line : sink.Lines())
        EXPECT_NE(line.rfind("perf", 0), 0u) << line;
}

TEST_F(MmCommandPathTest, RefusedJoinsAndALostCommandConnection)
{
    m_pClock.reset(new CCmTestClock::Scope);
    CMmRecordingSink& sink = m_Sinks.Make<CMmRecordingSink>();
    IMmClientSession* pVoice = Create(8, sink);
    m_Mcs.Command("join 65018 0 0");
    AnswerDirect();
    Join(pVoice);
    ConnectCommand(sink);
    ASSERT_NE(m_Mcs.WaitLine("join "), "");
    ASSERT_TRUE(sink.WaitFor("join 65002 65002 0 0")) << sink.Dump();
    MmHost([&] {
        EXPECT_EQ(Impl(pVoice)->m_dwRejectTime, 1u);
        EXPECT_EQ(Impl(pVoice)->GetComdTpt(), nullptr);
        EXPECT_TRUE(Impl(pVoice)->m_bReconnect);
    });
    // The next request goes to the data centre: no MCS address named.
    EXPECT_NE(m_Kdt.NextGet(), "");
    MmHost([] {});
    CCmTestClock::AdvanceMs(2000);
    EXPECT_EQ(m_Kdt.NextGet(), "/trvma.smi?ticket=TK&mcsip=&version=50594304");

    // Joined, then the MCS sends the session away: code 3 asks for a
    // reconnect, any other code ends the session.
    m_Mcs.Command("join 0");
    ConnectCommand(sink);
    ASSERT_TRUE(sink.WaitFor("join 0 0 1001 2001")) << sink.Dump();
    MmHost([&] { EXPECT_FALSE(Impl(pVoice)->m_bReconnect); });
    m_Mcs.Command("send " + HexOf(std::string("\x0e", 1) + Be32(7) + Be32(1001) + Be32(77)));
    ASSERT_TRUE(sink.WaitFor("leave 7 7 1001")) << sink.Dump();
    MmHost([&] {
        EXPECT_FALSE(Impl(pVoice)->m_bReconnect);
        EXPECT_EQ(Impl(pVoice)->m_dwSessionStatus, 8u);
        EXPECT_EQ(Impl(pVoice)->GetComdTpt(), nullptr);
    });
}

TEST_F(MmCommandPathTest, TheGatewayPreambleOpensTheTlsLinkToTheGateway)
{
    CMmTestPki pki;
    ASSERT_TRUE(pki.Make());
    CmTestSettingsHome home;
    home.WriteSettings("[Tls]\nCaFile=" + pki.Ca() + "\n");
    CCmTransportOpenSsl::ResetContext();
    CMmFakeMcs gateway;
    ASSERT_TRUE(gateway.Start({"--tls", "127.0.0.1", "0", pki.Cert(), pki.Key()}));
    CMmRecordingSink& sink = m_Sinks.Make<CMmRecordingSink>();
    IMmClientSession* pVoice = Create(8, sink);
    m_Kdt.Answer("200\nhttp://10.1.2.3:8080/m?sequenceid=1&SSLGateway=127.0.0.1:" +
                 std::to_string(gateway.TlsPort()) + "&GLW=1");
    Join(pVoice, 123456);
    ASSERT_TRUE(sink.WaitFor("status 0 55001")) << sink.Dump();
    const std::string kPreamble = "GET /\r\nHTTP/1.1\r\nExpires: Mon, 18 May 1974 00:00:00 GMT\r\n"
                                  "Pragma: no-cache\r\nAccept: application/torva-ssl-gateway, */*\r\n"
                                  "TRV-Redirection-Address: tcp://10.1.2.3:8080\r\nTRV-Location-ID: 0\r\n"
                                  "TRV-Redirection-Option: 1\r\n\r\n";
    EXPECT_EQ(gateway.WaitLine("preamble"), "preamble " + HexOf(kPreamble));
    EXPECT_NE(gateway.WaitLine("join 1 8"), "");
    ASSERT_TRUE(sink.WaitFor("join 0 0 1001 2001")) << sink.Dump();
    MmHost([&] { EXPECT_EQ(Impl(pVoice)->m_byServerType, 1); });
}

TEST_F(MmCommandPathTest, ControlBytesNeverReachThePreamble)
{
    CMmRecordingSink& sink = m_Sinks.Make<CMmRecordingSink>();
    IMmClientSession* pVoice = Create(8, sink);
    m_Kdt.Answer("200\nhttp://10.1.2.3\r\nX-Evil: 1:8080/m?sequenceid=1&SSLGateway=127.0.0.1:" +
                 std::to_string(m_Mcs.Port()) + "&GLW=1");
    Join(pVoice, 123456);
    ASSERT_TRUE(sink.WaitFor("join 65002 65002 0 0")) << sink.Dump();
    EXPECT_TRUE(m_Trace.Contains("control byte in the gateway facts"));
    EXPECT_EQ(m_Mcs.WaitLine("preamble", 300), "");
}

// The join request carries the ticket's and the user information's lengths
// in 16 bits: one longer than that is never sent cut. (The byte stream takes
// strings of up to 65534 bytes.)
struct JoinLengthCase
{
    const char* name;
    DWORD dwTicketLen;
    DWORD dwUserLen;
    bool bSent;
};

class MmJoinLengthTest : public MmCommandPathTest, public ::testing::WithParamInterface<JoinLengthCase>
{
};

TEST_P(MmJoinLengthTest, LengthsAbove16BitsSendNoJoin)
{
    class CLongUserSink : public CMmRecordingSink
    {
    public:
        explicit CLongUserSink(DWORD dwLen) : m_dwLen(dwLen) {}
        CmResult GetUserInfo(BYTE*& pUserInfo, DWORD& dwLength) override
        {
            Log("userinfo");
            pUserInfo = new BYTE[m_dwLen]();
            dwLength = m_dwLen;
            return CM_OK;
        }
        DWORD m_dwLen;
    };
    const JoinLengthCase& c = GetParam();
    m_pClock.reset(new CCmTestClock::Scope);
    CLongUserSink& sink = m_Sinks.Make<CLongUserSink>(c.dwUserLen);
    IMmClientSession* pVoice = Create(8, sink);
    AnswerDirect();
    MmHost([&] {
        ASSERT_EQ(MmJoinWithTicket(pVoice, m_Kdt.Port()), CM_OK);
        // The request to the KDT is made: the join request takes the ticket
        // from here on.
        CMmClientSession* p = Impl(pVoice);
        delete[] p->m_lpTicket;
        p->m_lpTicket = new BYTE[c.dwTicketLen];
        std::memset(p->m_lpTicket, 'T', c.dwTicketLen);
        p->m_dwTicketLen = c.dwTicketLen;
    });
    ConnectCommand(sink);
    ASSERT_TRUE(sink.WaitFor("userinfo")) << sink.Dump();
    if (!c.bSent) {
        EXPECT_EQ(m_Mcs.WaitLine("pdu tcp 205", 1000), "");
        EXPECT_FALSE(sink.Has("status 0 55003")) << sink.Dump();
        return;
    }
    const std::string line = m_Mcs.WaitLine("pdu tcp 205");
    ASSERT_NE(line, "") << sink.Dump();
    const std::string pdu = Unhex(line.substr(std::strlen("pdu tcp 205 ")));
    // Type, versions and features, the reserved record (8 bytes and two
    // strings), the breakout bytes, encryption, session type and sequence.
    size_t pos = 13 + 8;
    auto be16 = [&pdu](size_t at) {
        return at + 2 <= pdu.size() ? (static_cast<BYTE>(pdu[at]) << 8 | static_cast<BYTE>(pdu[at + 1])) : -1;
    };
    for (int i = 0; i < 2; ++i)
        pos += 2 + be16(pos);
    pos += 2 + 4;
    ASSERT_EQ(be16(pos), static_cast<int>(c.dwTicketLen));
    EXPECT_EQ(pdu.substr(pos + 2, c.dwTicketLen), std::string(c.dwTicketLen, 'T'));
    // The user information ends the request.
    ASSERT_GE(pdu.size(), pos + 2 + c.dwTicketLen + 2 + c.dwUserLen);
    EXPECT_EQ(be16(pdu.size() - c.dwUserLen - 2), static_cast<int>(c.dwUserLen));
    EXPECT_TRUE(sink.WaitFor("status 0 55003")) << sink.Dump();
}

INSTANTIATE_TEST_SUITE_P(Cases, MmJoinLengthTest,
                         ::testing::Values(JoinLengthCase{"ticket65534", 65534, 4, true},
                                           JoinLengthCase{"ticket65536", 65536, 4, false},
                                           JoinLengthCase{"user65534", 2, 65534, true},
                                           JoinLengthCase{"user65536", 2, 65536, false}),
                         [](const ::testing::TestParamInfo<JoinLengthCase>& info) { return info.param.name; });

} // namespace

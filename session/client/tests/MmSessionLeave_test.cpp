// Leaving, losing and getting back a session against the fake KDT and MCS
// on the test clock: the leave request and the server's leave notices, the
// reconnect schedule after a dropped link, five rejections in a row, the
// switch to a data-centre server after three gateway failures, a join that
// is never answered, garbage on the command link, and the channel requests.
#include <gtest/gtest.h>

#include <cstring>

#include "session/client/MmClientSession.h"
#include "session/client/tests/MmMediaTestSide.h"
#include "session/pdu/MmSessionControlPDU.h"
#include "toolkit/CmMessageBlock.h"

namespace {

using _NEWCS_::CMmClientSession;

::testing::Environment* const s_pHostEnvironment = ::testing::AddGlobalTestEnvironment(new CMmTestHostEnvironment);

class MmSessionLeaveTest : public CMmPeerTest
{
protected:
    void SetUp() override { StartPeers(); }
    void TearDown() override
    {
        CMmPeerTest::TearDown();
        CMmClientSession::SetRandomSource(nullptr);
    }

    IMmClientSession* Create(MM_SESSION_TYPE aType) { return CMmPeerTest::Create(aType, m_Sink); }
    void Join(IMmClientSession* pSess)
    {
        MmHost([&] { ASSERT_EQ(MmJoinWithTicket(pSess, m_Kdt.Port()), CM_OK); });
    }
    // Moves the clock a second at a time (each second given time to act on
    // the network) until aDone holds; false after aSeconds.
    bool PumpUntil(const std::function<bool()>& aDone, int aSeconds)
    {
        for (int i = 0; i < aSeconds; ++i) {
            if (CmTestWaitUntil(aDone, 300))
                return true;
            MmHost([] {});
            CCmTestClock::AdvanceMs(1000);
        }
        return aDone();
    }
    int Count(const std::string& aLine)
    {
        int n = 0;
        for (const std::string& line : m_Sink.Lines())
            n += line == aLine;
        return n;
    }
    // Nothing asked of the KDT within aMs of the clock; then one request
    // within the next 100 ms of it.
    void ExpectAttemptAfter(int aMs, const std::string& aWhat)
    {
        MmHost([] {});
        CCmTestClock::AdvanceMs(aMs - 100);
        EXPECT_EQ(m_Kdt.NextGet(300), "") << aWhat;
        CCmTestClock::AdvanceMs(100);
        EXPECT_NE(m_Kdt.NextGet(), "") << aWhat;
    }

    CMmMediaSink& m_Sink = m_Sinks[0];
};

TEST_F(MmSessionLeaveTest, LeaveNoticesChannelRequestsAndTheLeaveRequest)
{
    IMmClientSession* pSess = Create(8);
    // No command transport yet: channel requests cannot go.
    MmHost([&] { EXPECT_EQ(pSess->JoinChannel(CMmSID(0), CMmSID(5), TRUE), CM_ERROR_NULL_POINTER); });
    AnswerDirect();
    Join(pSess);
    ASSERT_TRUE(PumpUntil([&] { return m_Sink.SessionId() != 0; }, 10)) << m_Sink.Dump();
    const DWORD sess = m_Sink.SessionId();
    const DWORD user = m_Sink.UserId();

    // Joined but not bound: no media yet. Commands go on the command link,
    // unless they do not fit the 16-bit length.
    MmHost([&] {
        BYTE b[] = "abc";
        EXPECT_EQ(pSess->SendData(CMmSID(1), 1, 1, 0, 0, 3, b, 0, 0), CM_ERROR_FAILURE);
        std::string big(65536, 'c');
        EXPECT_EQ(pSess->SendCommand(CMmSID(3), 1, 65536, reinterpret_cast<BYTE*>(&big[0]), 0), CM_ERROR_FAILURE);
        EXPECT_EQ(pSess->SendPlayCommand(CMmSID(3), 1, 65536, reinterpret_cast<BYTE*>(&big[0]), 0), CM_ERROR_FAILURE);
        EXPECT_EQ(pSess->SendCommand(CMmSID(3), 1, 3, b, 1), CM_OK);
    });
    EXPECT_EQ(m_Mcs.WaitLine("pdu tcp 76 "), "pdu tcp 76 " + HexOf(std::string("\x4c\x01", 2) + MmBe32(3) + MmBe32(77) +
                                                                 MmBe16(1) + MmBe16(3) + "abc" + MmBe32(sess)));
    // Channels for this client only; a role for anybody.
    MmHost([&] {
        EXPECT_EQ(pSess->JoinChannel(CMmSID(user), CMmSID(55), TRUE), CM_OK);
        EXPECT_EQ(pSess->JoinChannel(CMmSID(user + 1), CMmSID(56), TRUE), CM_ERROR_FAILURE);
        EXPECT_EQ(pSess->LeaveChannel(CMmSID(user), CMmSID(55), 4), CM_OK);
        EXPECT_EQ(pSess->LeaveChannel(CMmSID(user + 1), CMmSID(55), 4), CM_ERROR_FAILURE);
        EXPECT_EQ(pSess->ChangeRole(CMmSID(user + 1), 2), CM_OK);
    });
    EXPECT_EQ(m_Mcs.WaitLine("pdu tcp 15 "),
              "pdu tcp 15 " + HexOf("\x0f" + MmBe32(sess) + MmBe32(55) + MmBe32(user) + MmBe32(77) + MmBe32(1)));
    EXPECT_EQ(m_Mcs.WaitLine("pdu tcp 17 "),
              "pdu tcp 17 " + HexOf("\x11" + MmBe32(sess) + MmBe32(55) + MmBe32(user) + MmBe32(77) + MmBe32(4)));
    EXPECT_EQ(m_Mcs.WaitLine("pdu tcp 19 "),
              "pdu tcp 19 " + HexOf("\x13" + MmBe32(sess) + MmBe32(user + 1) + MmBe32(77) + MmBe32(2)));
    for (const std::string& line : m_Mcs.Seen())
        EXPECT_EQ(line.find(HexOf(MmBe32(56))), std::string::npos) << line;

    // Code 3: the server asks the client to come back.
    m_Mcs.Command("send " + HexOf("\x0e" + MmBe32(3) + MmBe32(sess) + MmBe32(77)));
    ASSERT_TRUE(m_Sink.WaitFor("leave 65002 65002 " + std::to_string(sess))) << m_Sink.Dump();
    MmHost([&] {
        EXPECT_TRUE(MmImpl(pSess)->m_bReconnect);
        EXPECT_EQ(MmImpl(pSess)->m_dwSessionStatus, 8u);
    });
    EXPECT_NE(m_Kdt.NextGet(), "");
    ExpectAttemptAfter(2000, "the first attempt of the cycle");
    ASSERT_TRUE(PumpUntil([&] { return Count("join 0 0 " + std::to_string(sess) + " " + std::to_string(user)) == 2; },
                          10))
        << m_Sink.Dump();

    // Leaving for good: the session's own id goes to the server, whatever
    // id the caller names; nothing comes back and nothing reconnects.
    m_Sink.Clear();
    MmHost([&] { EXPECT_EQ(pSess->LeaveSession(CMmSID(4711), 9), CM_OK); });
    EXPECT_EQ(m_Mcs.WaitLine("pdu tcp 13 "), "pdu tcp 13 " + HexOf("\x0d" + MmBe32(sess) + MmBe32(77) + MmBe32(9)));
    MmHost([&] {
        EXPECT_FALSE(MmImpl(pSess)->m_bReconnect);
        EXPECT_EQ(MmImpl(pSess)->m_dwSessionStatus, 8u);
        EXPECT_EQ(MmImpl(pSess)->GetComdTpt(), nullptr);
        EXPECT_EQ(MmImpl(pSess)->m_lpTicket, nullptr);
    });
    MmHost([] {});
    CCmTestClock::AdvanceMs(30000);
    EXPECT_EQ(m_Kdt.NextGet(300), "");
    EXPECT_TRUE(m_Sink.Lines().empty()) << m_Sink.Dump();
}

TEST_F(MmSessionLeaveTest, ADroppedLinkIsRetriedOnTheScheduleThenGivenUp)
{
    CMmClientSession::SetRandomSource([] { return 53; });
    IMmClientSession* pSess = Create(8);
    AnswerDirect();
    Join(pSess);
    ASSERT_TRUE(PumpUntil([&] { return m_Sink.SessionId() != 0; }, 10)) << m_Sink.Dump();
    const DWORD sess = m_Sink.SessionId();
    EXPECT_NE(m_Kdt.NextGet(), "");
    // From now on the KDT refuses: every attempt fails at its answer.
    m_Kdt.Answer("500\n");
    // The server ends the link; the reliable connection does not come back.
    m_Mcs.Command("mode bye");
    ASSERT_TRUE(m_Sink.WaitFor("leave 65002 65002 " + std::to_string(sess))) << m_Sink.Dump();
    MmHost([&] {
        ASSERT_EQ(MmImpl(pSess)->m_vRamdomValue, (std::vector<int>{0, 2, 33, 63, 93, 113}));
        EXPECT_EQ(MmImpl(pSess)->GetInterval(0), 30);
        EXPECT_EQ(MmImpl(pSess)->GetInterval(3), 30);
        EXPECT_EQ(MmImpl(pSess)->GetInterval(6), 30);
    });
    const int schedule[] = {2, 33, 63, 93, 113};
    int at = 0;
    for (int n = 0; n < 5; ++n) {
        ExpectAttemptAfter((schedule[n] - at) * 1000, "attempt " + std::to_string(n + 1));
        at = schedule[n];
        if (n < 4) {
            ASSERT_TRUE(CmTestWaitUntil([&] { return Count("join 65002 65002 0 0") == n + 1; })) << m_Sink.Dump();
        }
    }
    // The fifth failure gives up at once, with the first non-zero reason of
    // the cycle (the server's close came without one).
    ASSERT_TRUE(CmTestWaitUntil([&] {
        for (const std::string& line : m_Sink.Lines()) {
            if (line.rfind("join 65006 ", 0) == 0)
                return true;
        }
        return false;
    })) << m_Sink.Dump();
    EXPECT_EQ(Count("join 65002 65002 0 0"), 4) << m_Sink.Dump();
    EXPECT_TRUE(m_Sink.Has("join 65006 500 0 0")) << m_Sink.Dump();
    MmHost([&] { EXPECT_FALSE(MmImpl(pSess)->m_bReconnect); });
    MmHost([] {});
    CCmTestClock::AdvanceMs(60000);
    EXPECT_EQ(m_Kdt.NextGet(300), "");
}

TEST_F(MmSessionLeaveTest, FiveRejectionsInARowGiveUpWithTheLastCode)
{
    IMmClientSession* pSess = Create(8);
    m_Mcs.Command("join 7 0 0");
    AnswerDirect();
    Join(pSess);
    ASSERT_TRUE(PumpUntil([&] { return Count("join 65006 7 0 0") == 1; }, 60)) << m_Sink.Dump();
    std::vector<std::string> notices;
    for (const std::string& line : m_Sink.Lines()) {
        if (line.rfind("join ", 0) == 0)
            notices.push_back(line);
    }
    EXPECT_EQ(notices, (std::vector<std::string>{"join 65002 65002 0 0", "join 65002 65002 0 0", "join 65002 65002 0 0",
                                                 "join 65002 65002 0 0", "join 65006 7 0 0"}));
    m_Mcs.WaitLine("nothing more", 300);
    int joins = 0;
    for (const std::string& line : m_Mcs.Seen())
        joins += line.rfind("join ", 0) == 0;
    EXPECT_EQ(joins, 5);
    MmHost([&] { EXPECT_FALSE(MmImpl(pSess)->m_bReconnect); });
}

TEST_F(MmSessionLeaveTest, ThreeGatewayFailuresSendTheNextRequestToTheDataCentre)
{
    IMmClientSession* pSess = Create(8);
    MmHost([&] { EXPECT_EQ(pSess->SetOpt(11, const_cast<char*>("10.9.8.7")), CM_OK); });
    // Nobody listens at the gateway.
    m_Kdt.Answer("200\nhttp://10.1.2.3:8080/m?sequenceid=1&SSLGateway=127.0.0.1:1&GLW=1");
    Join(pSess);
    EXPECT_EQ(m_Kdt.NextGet(), "/trvma.smi?ticket=TK&mcsip=10.9.8.7&version=50594304");
    ASSERT_TRUE(PumpUntil([&] { return Count("join 65002 65002 0 0") == 3; }, 30)) << m_Sink.Dump();
    EXPECT_EQ(m_Kdt.NextGet(), "/trvma.smi?ticket=TK&mcsip=10.9.8.7&version=50594304");
    EXPECT_EQ(m_Kdt.NextGet(), "/trvma.smi?ticket=TK&mcsip=10.9.8.7&version=50594304");
    MmHost([&] {
        EXPECT_TRUE(MmImpl(pSess)->m_bReconnect);
        EXPECT_EQ(MmImpl(pSess)->m_dwExtTimes, 0u);
        EXPECT_EQ(MmImpl(pSess)->m_dwReconnectCount, 0u);
    });
    EXPECT_TRUE(m_Trace.Contains("CMmClientSession::SwitchToDc, 3"));
    ExpectAttemptAfter(2000, "the fresh cycle");
}

TEST_F(MmSessionLeaveTest, AJoinNeverAnsweredTakesTheFailurePathAfter120Seconds)
{
    IMmClientSession* pSess = Create(8);
    m_Mcs.Command("join -");
    AnswerDirect();
    Join(pSess);
    ASSERT_TRUE(PumpUntil([&] { return m_Sink.Has("status 0 55003"); }, 10)) << m_Sink.Dump();
    EXPECT_NE(m_Mcs.WaitLine("join "), "");
    MmHost([] {});
    CCmTestClock::AdvanceMs(119000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(m_Sink.Has("join 65002 65002 0 0"));
    CCmTestClock::AdvanceMs(1000);
    ASSERT_TRUE(m_Sink.WaitFor("join 65002 65002 0 0")) << m_Sink.Dump();
    MmHost([&] {
        EXPECT_TRUE(MmImpl(pSess)->m_bReconnect);
        EXPECT_EQ(MmImpl(pSess)->GetComdTpt(), nullptr);
    });
    // No session id was given: no leave request goes out.
    EXPECT_EQ(m_Mcs.WaitLine("pdu tcp 13", 300), "");
}

TEST_F(MmSessionLeaveTest, GarbageOnTheCommandLinkIsTracedAndTheSessionGoesOn)
{
    IMmClientSession* pSess = Create(8);
    AnswerDirect();
    Join(pSess);
    ASSERT_TRUE(PumpUntil([&] { return m_Sink.SessionId() != 0; }, 10)) << m_Sink.Dump();
    const DWORD sess = m_Sink.SessionId();
    // Unknown type, a cut-short join answer, leave, status and roster, an
    // empty PDU and an encryption announcement with a length past its end.
    for (const char* hex : {"ee010203", "0c0000", "0e00", "1a00", "19000000", "51" "000003e9" "00000000" "0001"})
        m_Mcs.Command(std::string("send ") + hex);
    m_Mcs.Command("send " + HexOf("\x1a" + MmBe32(sess) + MmBe32(77) + "\x05"));
    ASSERT_TRUE(m_Sink.WaitFor("status " + std::to_string(sess) + " 5")) << m_Sink.Dump();
    EXPECT_TRUE(m_Trace.Contains("Unknow head type = 238"));
    EXPECT_FALSE(m_Sink.Has("leave 65002 65002 " + std::to_string(sess))) << m_Sink.Dump();
}

} // namespace

namespace {

// The option table, without a join: what each option stores and gives back.
TEST_F(MmSessionLeaveTest, OptionsStoreWhatTheyNameAndTheMcsAddressFitsItsBuffer)
{
    IMmClientSession* pVoice = Create(8);
    IMmClientSession* pVideo = Create(4);
    MmHost([&] {
        CMmClientSession* p = MmImpl(pVoice);
        void* out = nullptr;
        char buf[256];
        out = buf;
        EXPECT_EQ(p->GetOpt(6, out), CM_ERROR_FAILURE);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(p->SetOpt(16, const_cast<char*>("abcde")), CM_OK);
        EXPECT_EQ(p->m_dwLocationLen, 5u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(p->m_lpLocationID), 5), "abcde");
        EXPECT_EQ(p->GetOpt(16, out), CM_OK);
        EXPECT_EQ(out, static_cast<void*>(p->m_lpLocationID));
        EXPECT_EQ(p->SetOpt(16, nullptr), CM_ERROR_FAILURE);
        EXPECT_EQ(p->SetOpt(19, const_cast<char*>("https://gw.example:8443")), CM_OK);
        EXPECT_EQ(p->m_strProxyGatewayAddr, "gw.example:8443");
        EXPECT_EQ(p->SetOpt(19, const_cast<char*>("gw:1")), CM_OK);
        EXPECT_EQ(p->m_strProxyGatewayAddr, "gw:1");
        DWORD one = 1, two = 2;
        EXPECT_EQ(p->SetOpt(24, &one), CM_OK);
        EXPECT_EQ(p->SetOpt(24, &two), CM_OK);
        EXPECT_EQ(p->m_dwSessFeatures, 3u);
        // Null values of the reporting options change nothing and pass.
        for (DWORD opt : {18u, 19u, 22u, 23u, 24u, 25u, 29u, 36u})
            EXPECT_EQ(p->SetOpt(opt, nullptr), CM_OK) << opt;
        EXPECT_EQ(p->m_dwSessFeatures, 3u);
        EXPECT_EQ(p->m_strProxyGatewayAddr, "gw:1");
        EXPECT_EQ(p->GetOpt(22, out), CM_ERROR_FAILURE);
        EXPECT_EQ(p->GetOpt(15, out), CM_OK);
        EXPECT_EQ(out, static_cast<void*>(&p->m_dwHybridSeqId));
        // The MCS address goes into the caller's 256 bytes, or not at all.
        p->m_pszMCSAddr = new char[12];
        std::memcpy(p->m_pszMCSAddr, "192.0.2.77", 11);
        out = buf;
        EXPECT_EQ(p->GetOpt(6, out), CM_OK);
        EXPECT_STREQ(buf, "192.0.2.77");
        delete[] p->m_pszMCSAddr;
        p->m_pszMCSAddr = new char[300];
        std::memset(p->m_pszMCSAddr, 'a', 299);
        p->m_pszMCSAddr[299] = 0;
        buf[0] = 0;
        out = buf;
        EXPECT_EQ(p->GetOpt(6, out), CM_ERROR_FAILURE);
        EXPECT_EQ(buf[0], 0);
    });
    // A key announcement makes a cipher for an encrypted voice session only;
    // both sinks hear of it.
    const std::string iv(16, '\x5a');
    const std::string body = MmBe32(0) + MmBe32(1) + MmBe16(2) + MmBe32(1) + MmBe16(3) + "RND" + MmBe32(1) +
                             MmBe16(16) + iv;
    MmHost([&] {
        CMmSessionServerEncryptInfoExPdu pdu;
        CCmMessageBlock mb(static_cast<DWORD>(body.size()), body.data(), 0, static_cast<DWORD>(body.size()));
        ASSERT_EQ(pdu.Decode(mb), CM_OK);
        MmImpl(pVoice)->m_cEncryptType = 2;
        MmImpl(pVideo)->m_cEncryptType = 2;
        MmImpl(pVoice)->OnMcsEncryptInfo(&pdu, nullptr);
        MmImpl(pVideo)->OnMcsEncryptInfo(&pdu, nullptr);
        EXPECT_NE(MmImpl(pVoice)->m_pDecryption, nullptr);
        EXPECT_EQ(MmImpl(pVideo)->m_pDecryption, nullptr);
    });
    EXPECT_EQ(Count("encryptinfo 2 RND"), 2);
}

} // namespace

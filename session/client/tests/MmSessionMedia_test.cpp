// Media data of bound voice, video and streaming sessions against the fake
// MCS over real TCP: the PDU each session type sends, what the server's
// answer of it reaches in the sink (the peer echoes media back on the link
// it came on), the refusals of the send side, and garbage on a data link.
#include <gtest/gtest.h>

#include "session/client/MmClientSession.h"
#include "session/client/MmDataTransportProxy.h"
#include "session/client/tests/MmMediaTestSide.h"

namespace {

::testing::Environment* const s_pHostEnvironment = ::testing::AddGlobalTestEnvironment(new CMmTestHostEnvironment);

class MmSessionMediaTest : public CMmPeerTest
{
protected:
    void SetUp() override
    {
        StartPeers();
        m_Mcs.Command("bind 0");
        m_Mcs.Command("relay echo");
        AnswerDirect();
    }

    IMmClientSession* Bound(MM_SESSION_TYPE aType, CMmMediaSink& aSink)
    {
        IMmClientSession* pSess = Create(aType, aSink);
        EXPECT_TRUE(MmJoinUntilBound(pSess, aSink, m_Kdt.Port(), 0)) << aSink.Dump();
        return pSess;
    }

    CmResult Send(IMmClientSession* pSess, DWORD dest, BYTE cSendType, BYTE cFlow, const std::string& aData,
                  WORD wFlag = 0, WORD wEnergy = 0)
    {
        CmResult rv = CM_ERROR_FAILURE;
        MmHost([&] {
            rv = pSess->SendData(CMmSID(dest), cSendType, cFlow, 3, 9, static_cast<DWORD>(aData.size()),
                                 reinterpret_cast<BYTE*>(const_cast<char*>(aData.data())), wFlag, wEnergy);
        });
        return rv;
    }
};

TEST_F(MmSessionMediaTest, VoiceGoesOutAsCombinedVoiceAndComesBackPerPacket)
{
    CMmMediaSink& sink = m_Sinks[0];
    IMmClientSession* pSess = Bound(8, sink);
    ASSERT_EQ(m_Mcs.WaitLine("bind "), "bind " + std::to_string(sink.UserId()) + " " +
                                           std::to_string(sink.SessionId()) + " 77");
    EXPECT_TRUE(sink.Has("tpttype 1")) << sink.Dump(); // TCP: the UDP candidate gets no answer here
    // RTCP has no PDU: taken and dropped. Not sent while bound: other flows
    // belong to other sessions, and a payload beyond 16 bits of length.
    MmHost([&] { EXPECT_EQ(pSess->SendRTCPData(CMmSID(1), 3, 1, TRUE, reinterpret_cast<BYTE*>(const_cast<char*>("abc"))), CM_OK); });
    EXPECT_EQ(Send(pSess, 55, 1, 200, "video?"), CM_ERROR_FAILURE);
    EXPECT_TRUE(m_Trace.Contains("send_data, flow_type, 200"));
    EXPECT_EQ(Send(pSess, 55, 1, 1, std::string(65536, 'x')), CM_ERROR_FAILURE);
    EXPECT_EQ(Send(pSess, 55, 1, 1, std::string(60000, 'y')), CM_OK);

    const std::string voice = "voice packet of some twenty-odd bytes";
    ASSERT_EQ(Send(pSess, 55, 1, 1, voice, 0x12, 7), CM_OK);
    std::string line;
    for (line = m_Mcs.WaitLine("pdu tcp 72 "); !line.empty() && line.find(HexOf(voice)) == std::string::npos;
         line = m_Mcs.WaitLine("pdu tcp 72 ")) {
    }
    // Type, one packet, channel, mark, record flag, energy; then the packet
    // behind its 32-bit length (the 8 bytes between are sequence and time).
    const std::string head = "\x48\x01" + MmBe32(55) + std::string("\0", 1) + MmBe16(0x12) + MmBe16(7) + MmBe16(0);
    ASSERT_EQ(line.substr(0, 11 + 2 * head.size()), "pdu tcp 72 " + HexOf(head));
    EXPECT_EQ(line.substr(11 + 2 * 19), HexOf(MmBe32(static_cast<uint32_t>(voice.size())) + voice));
    // The echo has the server's RR value inserted; each packet reaches the
    // sink as flow 1, priority 2, from the channel.
    ASSERT_TRUE(sink.WaitFor("data 55 1 2 0 " + HexOf(voice))) << sink.Dump();

    // A PDU of three packets from the server: three calls in packet order.
    const std::string three = "\x48\x03" + MmBe32(56) + std::string("\0", 1) + MmBe16(0) + MmBe16(0) + MmBe16(0) +
                              MmBe16(0) + MmBe32(0) + MmBe32(0) + MmBe32(1) + "a" + MmBe32(2) + "bb" + MmBe32(3) +
                              "ccc";
    m_Mcs.Command("senddata " + HexOf(three));
    ASSERT_TRUE(sink.WaitFor("data 56 1 2 0 " + HexOf("ccc"))) << sink.Dump();
    std::vector<std::string> got;
    for (const std::string& l : sink.Lines()) {
        if (l.rfind("data 56 ", 0) == 0)
            got.push_back(l);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"data 56 1 2 0 61", "data 56 1 2 0 6262", "data 56 1 2 0 636363"}));

    // Enciphered voice for a session without a cipher is dropped.
    std::string flagged = three;
    flagged[7] = 0x01; // record flag 0x0100
    m_Mcs.Command("senddata " + HexOf(flagged.replace(2, 4, MmBe32(58))));
    ASSERT_TRUE(CmTestWaitUntil([&] { return m_Trace.Contains("m_pDecryption"); }));
    EXPECT_FALSE(sink.Has("data 58 1 2 0 61")) << sink.Dump();

    // Garbage on the data link: a voice PDU cut short, one whose second
    // packet runs past its end, and a type nobody knows. Traced, not fatal.
    m_Mcs.Command("senddata 4801");
    m_Mcs.Command("senddata " + HexOf(three.substr(0, three.size() - 6)));
    m_Mcs.Command("senddata ee00112233");
    ASSERT_TRUE(sink.WaitFor("data 56 1 2 0 6262") && CmTestWaitUntil([&] {
                    return m_Trace.Contains("OnMCSVoipDataCombinedReceive, channid=56");
                })) << sink.Dump();
    EXPECT_TRUE(m_Trace.Contains("OnMCSVoipDataCombinedReceive, Decode Error"));
    ASSERT_EQ(Send(pSess, 57, 1, 1, "still there", 0, 0), CM_OK);
    EXPECT_TRUE(sink.WaitFor("data 57 1 2 0 " + HexOf("still there"))) << sink.Dump();

    // The server ends the data link: the session leaves on the command link
    // and reconnects.
    const DWORD sess = sink.SessionId();
    m_Mcs.Command("mode byedata");
    EXPECT_EQ(m_Mcs.WaitLine("pdu tcp 13 "), "pdu tcp 13 " + HexOf("\x0d" + MmBe32(sess) + MmBe32(77) + MmBe32(0)));
    ASSERT_TRUE(sink.WaitFor("leave 65002 65002 " + std::to_string(sess))) << sink.Dump();
    MmHost([&] { EXPECT_TRUE(MmImpl(pSess)->m_bReconnect); });
    EXPECT_EQ(sink.m_nOffHost.load(), 0);
}

TEST_F(MmSessionMediaTest, VideoCarriesSourceSessionAndProcessFlag)
{
    CMmMediaSink& sink = m_Sinks[0];
    IMmClientSession* pSess = Bound(4, sink);
    const DWORD sess = sink.SessionId();
    const DWORD user = sink.UserId();
    EXPECT_EQ(Send(pSess, 66, 3, 1, "voice?"), CM_ERROR_FAILURE);
    const std::string frame = "frame bytes";
    ASSERT_EQ(Send(pSess, 66, 3, 200, frame, 5), CM_OK);
    const std::string line = m_Mcs.WaitLine("pdu tcp 80 ");
    // Sub type 1, record flag, source, channel, send type, session; the
    // feed block (sequence, time, process flag 1), flow type, length, data.
    const std::string head = "\x50\x01" + MmBe16(5) + MmBe32(user) + MmBe32(66) + "\x03" + MmBe32(sess);
    ASSERT_EQ(line.substr(0, 11 + 2 * head.size()), "pdu tcp 80 " + HexOf(head));
    const std::string rest = line.substr(11 + 2 * (head.size() + 6));
    EXPECT_EQ(rest, HexOf("\x01\xc8" + MmBe16(static_cast<uint16_t>(frame.size())) + frame));
    // The echo reaches the video slot: channel first, then the source; flow
    // type, priority, index and tick 0 whatever the PDU carried.
    ASSERT_TRUE(sink.WaitFor("video 66 " + std::to_string(user) + " 0 0 0 " + HexOf(frame) + " 0")) << sink.Dump();

    // Room video (201, version 0) of this session goes to the data slot from
    // its channel with its flow type; a version the decoder does not know is traced.
    const std::string room = std::string("\xc9\x00", 2) + MmBe32(sess) + MmBe32(68) + "\x01\xc8" + MmBe16(0) +
                             MmBe16(0) + MmBe32(0) + MmBe32(9) + MmBe16(3) + "rlv";
    m_Mcs.Command("senddata " + HexOf(room));
    ASSERT_TRUE(sink.WaitFor("data 68 200 0 0 " + HexOf("rlv"))) << sink.Dump();
    m_Mcs.Command("senddata " + HexOf(std::string("\xc9\x07", 2) + room.substr(2)));
    ASSERT_TRUE(CmTestWaitUntil([&] { return m_Trace.Contains("OnMcsRoomlinkDataRecv, Decode Error"); }));

    // Video of another session on this link is not this session's.
    const std::string other = std::string("\x50\x00", 2) + MmBe16(0) + MmBe32(1) + MmBe32(67) + "\x01" + MmBe32(sess + 100) +
                              MmBe16(2) + "zz";
    m_Mcs.Command("senddata " + HexOf(other));
    ASSERT_TRUE(CmTestWaitUntil([&] { return m_Trace.Contains("OnMcsSvcEngineDataRecv, SessionId: "); }));
    EXPECT_FALSE(sink.Has("video 67 1 0 0 0 7a7a 0"));
}

TEST_F(MmSessionMediaTest, ABoundSessionWithoutASinkDropsWhatItReceives)
{
    CMmMediaSink& sink = m_Sinks[0];
    IMmClientSession* pSess = Bound(8, sink);
    const DWORD sess = sink.SessionId();
    auto command = [sess](const std::string& aText) {
        return "send " + HexOf("\x4c\x02" + MmBe32(7) + MmBe32(77) + MmBe16(0) +
                               MmBe16(static_cast<uint16_t>(aText.size())) + aText + MmBe32(sess));
    };
    auto rvn2 = [sess](const std::string& aText) {
        return "senddata " + HexOf("\x27" + MmBe32(sess) + MmBe16(static_cast<uint16_t>(aText.size())) + aText);
    };
    MmHost([&] { MmImpl(pSess)->m_pSink = nullptr; });
    // A command, application data and echoed voice reach a session that has
    // no sink to give them to.
    m_Mcs.Command(command("lost"));
    m_Mcs.Command(rvn2("lost"));
    ASSERT_EQ(Send(pSess, 55, 1, 1, "lost voice"), CM_OK);
    // Each of the three is dropped with its own assertion line.
    ASSERT_TRUE(CmTestWaitUntil([&] {
        int n = 0;
        for (const TrvTraceRecord& r : m_Trace.Records())
            n += std::string(r.text).find("Assert failed: m_pSink") != std::string::npos;
        return n >= 3;
    }));
    // What follows on the same links reaches the sink once it is back.
    MmHost([&] { MmImpl(pSess)->m_pSink = &sink; });
    m_Mcs.Command(command("back"));
    m_Mcs.Command(rvn2("back"));
    EXPECT_TRUE(sink.WaitFor("command 7 back")) << sink.Dump();
    EXPECT_TRUE(sink.WaitFor("data " + std::to_string(sess) + " 0 0 0 " + HexOf("back"))) << sink.Dump();
    EXPECT_FALSE(sink.Has("command 7 lost"));
    MmHost([&] { EXPECT_EQ(MmImpl(pSess)->m_dwSessionStatus, static_cast<DWORD>(MM_SESS_STATUS_BOUND)); });
}

TEST_F(MmSessionMediaTest, VideoAndStreamingRefuseAPayloadBeyondTheirLengthField)
{
    struct Case
    {
        const char* name;
        MM_SESSION_TYPE type;
        BYTE cSendType;
        BYTE cFlow;
        const char* pdu;
    } const kCases[] = {
        {"video", 4, 3, 200, "pdu tcp 80 "},
        {"streaming", 32, 2, 1, "pdu tcp 209 "},
    };
    for (size_t i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        IMmClientSession* pSess = Bound(c.type, m_Sinks[i]);
        EXPECT_EQ(Send(pSess, 70, c.cSendType, c.cFlow, std::string(65536, 'x')), CM_ERROR_FAILURE);
        EXPECT_EQ(m_Mcs.WaitLine(c.pdu, 1000), "");
        EXPECT_EQ(Send(pSess, 70, c.cSendType, c.cFlow, std::string(65535, 'y')), CM_OK);
        // Its PDU is too long for the data link's 16-bit packet length: the
        // link drops it and carries what follows.
        EXPECT_EQ(Send(pSess, 70, c.cSendType, c.cFlow, "after"), CM_OK);
        const std::string line = m_Mcs.WaitLine(c.pdu);
        EXPECT_NE(line.find(HexOf("after")), std::string::npos) << line.size();
        EXPECT_TRUE(m_Trace.Contains("the transport refuses the data, dropped. rv=10008"));
    }
}

TEST_F(MmSessionMediaTest, StreamingSendsEachFlowOnItsOwnLink)
{
    CMmMediaSink& sink = m_Sinks[0];
    IMmClientSession* pSess = Bound(32, sink);
    MmHost([&] {
        ASSERT_EQ(MmImpl(pSess)->m_data_tpts.size(), 2u);
        EXPECT_EQ(MmImpl(pSess)->m_data_tpts.front()->GetAppDataType(), 2u);
        EXPECT_EQ(MmImpl(pSess)->m_data_tpts.back()->GetAppDataType(), 8u);
    });
    const DWORD user = sink.UserId();
    EXPECT_EQ(Send(pSess, 70, 1, 200, "video?"), CM_ERROR_FAILURE);
    ASSERT_EQ(Send(pSess, 70, 2, 1, "audio"), CM_OK);
    EXPECT_NE(m_Mcs.WaitLine("on 2 209"), "");
    ASSERT_TRUE(sink.WaitFor("data " + std::to_string(user) + " 1 0 0 " + HexOf("audio"))) << sink.Dump();
    ASSERT_EQ(Send(pSess, 70, 2, 201, "media"), CM_OK);
    EXPECT_NE(m_Mcs.WaitLine("on 8 209"), "");
    ASSERT_TRUE(sink.WaitFor("data " + std::to_string(user) + " 201 0 0 " + HexOf("media"))) << sink.Dump();
    // Record flag, flow, session, source, send id and type; the feed block
    // ends with the process flag 1; sub type 0 is not sent.
    bool checked = false;
    for (const std::string& l : m_Mcs.Seen()) {
        if (l.rfind("pdu tcp 209 ", 0) != 0 || l.find(HexOf("media")) == std::string::npos)
            continue;
        const std::string head = std::string("\xd1\x00\xc9", 3) + MmBe16(0) + MmBe32(sink.SessionId()) +
                                 MmBe32(user) + MmBe32(70) + "\x02";
        EXPECT_EQ(l.substr(12, 2 * head.size()), HexOf(head)) << l;
        EXPECT_EQ(l.substr(12 + 2 * (head.size() + 6)), HexOf("\x01" + MmBe16(5) + "media")) << l;
        checked = true;
    }
    EXPECT_TRUE(checked) << ::testing::PrintToString(m_Mcs.Seen());
}

} // namespace

namespace {

// A split voice session: the send goes through the task thread, whose
// timers see the test clock only at their next real wake-up (hence the
// longer walk), and the echoed packet comes back.
TEST_F(MmSessionMediaTest, ASplitVoiceSessionSendsAndReceivesThroughItsThreads)
{
    CMmMediaSink& sink = m_Sinks[0];
    IMmClientSession* pSess = nullptr;
    MmHost([&] {
        ASSERT_EQ(MMCreateClientSession(8, &sink, pSess, TRUE), CM_OK);
        CCmHttpProxyManager::Instance()->InitGetterArray(TRUE);
        CCmHttpProxyInfoGetterByUpperLayer::Instance()->SetProxy(CCmString(), CCmString("DIRECT"));
        DWORD plain = 1;
        pSess->SetOpt(10, &plain);
    });
    ASSERT_NE(pSess, nullptr);
    m_Sessions.push_back(pSess);
    ASSERT_TRUE(MmJoinUntilBound(pSess, sink, m_Kdt.Port(), 0, std::string(), 60)) << sink.Dump();
    ASSERT_EQ(Send(pSess, 55, 1, 1, "split voice"), CM_OK);
    EXPECT_NE(m_Mcs.WaitLine("pdu tcp 72 "), "");
    // Received data is handed over on the task thread, as the user information is asked.
    ASSERT_TRUE(sink.WaitFor("data 55 1 2 0 " + HexOf("split voice"))) << sink.Dump();
    EXPECT_EQ(sink.m_nOffHost.load(), 2);
}

} // namespace

// The client RTCP controller against a fake engine: received RTCP becomes
// engine indications, and the packets it builds reach the engine's transport.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "video/platform/tests/MvxTraceRecorder.h"
#include "video/rtp/MvxClientRtcpController.h"
#include "video/rtp/MvxFBMsg.h"
#include "video/rtp/MvxRtcpStack.h"
#include "video/rtp/tests/MvxClientRtcpControllerTestPeer.h"
#include "video/rtp/tests/MvxRtcpFakeEngine.h"

namespace {

using mvxrtptest::FakeEngine;
typedef std::vector<unsigned char> Bytes;

uint32_t g_nowMs = 0;
uint32_t TestClock()
{
    return g_nowMs;
}

class ClientRtcpControllerTest : public testing::Test
{
protected:
    ClientRtcpControllerTest() : m_controller(&m_engine)
    {
        CMvxClientRtcpControllerTestPeer::SetClock(m_controller, TestClock);
        g_nowMs = 0;
    }

    // Feeds one (compound) packet; the stack's walk result.
    int32_t Input(Bytes packet) { return m_controller.InputRtcpPacket(packet.data(), static_cast<int>(packet.size()), 77); }

    static Bytes Feedback(unsigned char type, unsigned char fmt, uint32_t sender, uint32_t media, const Bytes& fci)
    {
        CMvxRTCPStack stack;
        Bytes packet(12 + fci.size());
        int len = static_cast<int>(packet.size());
        Bytes copy = fci;
        int rc = type == RTCP_PT_PSFB
                     ? stack.CreatePSFBPacket(sender, media, fmt, copy.data(), static_cast<int>(copy.size()),
                                              packet.data(), len)
                     : stack.CreateRTPFBPacket(sender, media, fmt, copy.data(), static_cast<int>(copy.size()),
                                               packet.data(), len);
        EXPECT_EQ(rc, 0);
        return packet;
    }

    static Bytes Congestion(uint32_t media, uint32_t sendTime, uint32_t delay, uint32_t jitter, uint32_t rate,
                            unsigned char loss)
    {
        CMvxFBMsgGCC msg(sendTime, delay, jitter, rate, loss);
        unsigned char* block = nullptr;
        uint32_t len = 0;
        msg.Encode(block, len);
        return Feedback(RTCP_PT_RTPFB, RTCP_RTPFB_FMT_GCCFB, 0x99, media, Bytes(block, block + len));
    }

    FakeEngine m_engine;
    CMvxClientRtcpController m_controller;
};

TEST_F(ClientRtcpControllerTest, PictureLossBecomesAKeyFrameRequest)
{
    // PSFB, FMT 1, whole length 3 words, sender 0x10, media 7, no FCI.
    const Bytes kPli = {0x81, 0xCE, 0x00, 0x03, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x07};
    EXPECT_EQ(Input(kPli), 0);
    ASSERT_EQ(m_engine.calls.size(), 1u);
    EXPECT_EQ(m_engine.calls[0], "KeyFrameLost 7");
}

TEST_F(ClientRtcpControllerTest, CongestionFeedbackBecomesANetworkStatistic)
{
    struct Case
    {
        const char* name;
        uint32_t now, sendTime, delay, rate;
        unsigned char loss;
        uint32_t rtt, lossRatio, recvRate;
    } const kCases[] = {
        {"rtt 300", 1500, 1000, 200, 1000, 64, 300, 250, 1024000},
        {"clock behind the sum gives rtt 1", 1100, 1000, 200, 1000, 64, 1, 250, 1024000},
        {"no loss", 5000, 4000, 0, 0, 0, 1000, 0, 0},
        {"highest loss, rate past 32 bits", 100000, 50000, 10, 0xFFFFFF, 255, 49990, 996, 0xFFFFFFFF},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeEngine engine;
        CMvxClientRtcpController controller(&engine);
        CMvxClientRtcpControllerTestPeer::SetClock(controller, TestClock);
        g_nowMs = c.now;
        Bytes packet = Congestion(5, c.sendTime, c.delay, 33, c.rate, c.loss);
        EXPECT_EQ(controller.InputRtcpPacket(packet.data(), static_cast<int>(packet.size()), 0), 0);
        ASSERT_EQ(engine.calls.size(), 1u);
        EXPECT_EQ(engine.calls[0], "UpdateNetStat 5");
        EXPECT_EQ(engine.stat.delay, c.rtt);
        EXPECT_EQ(engine.stat.loss_ratio, c.lossRatio);
        EXPECT_EQ(engine.stat.jitter, 33u);
        EXPECT_EQ(engine.stat.recv_rate, c.recvRate);
    }
}

TEST_F(ClientRtcpControllerTest, RepeatedCongestionFeedbackIsDropped)
{
    RecordingTraceSink sink;
    g_nowMs = 100000;
    EXPECT_EQ(Input(Congestion(5, 50000, 200, 0, 10, 0)), 0);
    // The same send time plus delay again, and one a little older.
    EXPECT_EQ(Input(Congestion(5, 50100, 100, 0, 10, 0)), 0);
    EXPECT_EQ(Input(Congestion(5, 40201, 0, 0, 10, 0)), 0);
    EXPECT_EQ(m_engine.calls.size(), 1u);
    EXPECT_EQ(sink.Matching("This GCCFB message is an older message, drop it!").size(), 2u);
    // Newer, then 10000 ms older than the last taken: both count as new.
    EXPECT_EQ(Input(Congestion(5, 50201, 0, 0, 10, 0)), 0);
    EXPECT_EQ(Input(Congestion(5, 40201, 0, 0, 10, 0)), 0);
    EXPECT_EQ(m_engine.calls.size(), 3u);
}

TEST_F(ClientRtcpControllerTest, LongTermReferenceFeedbackReachesTheEngine)
{
    CMvxFBMsgLTRMark mark(1, 2, -3);
    CMvxFBMsgLTRRequest request(4, 5, 6, 7);
    unsigned char* block = nullptr;
    uint32_t len = 0;
    mark.Encode(block, len);
    EXPECT_EQ(Input(Feedback(RTCP_PT_PSFB, RTCP_PSFB_FMT_AFB, 1, 42, Bytes(block, block + len))), 0);
    request.Encode(block, len);
    EXPECT_EQ(Input(Feedback(RTCP_PT_PSFB, RTCP_PSFB_FMT_AFB, 1, 43, Bytes(block, block + len))), 0);

    ASSERT_EQ(m_engine.calls.size(), 2u);
    EXPECT_EQ(m_engine.calls[0], "LTRMarking 42");
    EXPECT_EQ(m_engine.mark.nFeedback_type, 1u);
    EXPECT_EQ(m_engine.mark.nIDR_pic_id, 2u);
    EXPECT_EQ(m_engine.mark.nLTR_frame_num, -3);
    EXPECT_EQ(m_engine.calls[1], "LTRRecovery 43");
    EXPECT_EQ(m_engine.request.nFeedback_type, 4u);
    EXPECT_EQ(m_engine.request.nIDR_pic_id, 5u);
    EXPECT_EQ(m_engine.request.nLast_correct_frame_num, 6);
    EXPECT_EQ(m_engine.request.nCurrent_frame_num, 7);
}

// Packets the engine is not told about, with the controller's answer to
// each single packet.
TEST_F(ClientRtcpControllerTest, PacketsThatOnlyTraceOrAreRefused)
{
    CMvxRTCPStack stack;
    ReportBlock blocks[20] = {};
    for (int i = 0; i < 20; ++i)
        blocks[i].ssrc = 100 + i;
    blocks[0].lost_rate = 128;
    blocks[0].jitter = 9;
    Bytes rr(8 + 24 * 20);
    int rrLen = static_cast<int>(rr.size());
    ASSERT_EQ(stack.CreateReceiverReportPacket(3, blocks, 20, rr.data(), rrLen), 0);
    ReportBlock one = {};
    Bytes sr(8 + 20 + 24);
    int srLen = static_cast<int>(sr.size());
    SenderInfo info = {};
    ASSERT_EQ(stack.CreateSenderReportPacket(3, &info, &one, 1, sr.data(), srLen), 0);
    unsigned int bye[2] = {0x10, 0x11};
    Bytes byePacket(12);
    int byeLen = 12;
    ASSERT_EQ(stack.CreateByePacket(bye, 2, byePacket.data(), byeLen), 0);
    SdesItem item = {};
    item.ssrc = 8;
    item.type = 1;
    item.length = 5;
    memcpy(item.data, "cname", 5);
    Bytes sdes(4 + sizeof(SdesItem));
    int sdesLen = static_cast<int>(sdes.size());
    ASSERT_EQ(stack.CreateSdesPacket(&item, 1, sdes.data(), sdesLen), 0);
    sdes.resize(sdesLen);

    struct Case
    {
        const char* name;
        Bytes packet;
        long result;
        const char* trace;
    } const kCases[] = {
        {"RR of 20 blocks, 8 read", rr, 0,
         "MVX Info: [RTCP] received a RTCP RR report receiver_id=3,ssrc_id=100,loss_rate=50,jitter=9"},
        {"SR", sr, 0, "MVX Warning: [RTCP]Received a unexpected RTCP packet, rtcp type=200ssrc_id=3"},
        {"BYE from our own source", byePacket, 0, "[RTCP]Received a RTCP BYE packet, ssrc_id=16"},
        {"SDES", sdes, 0, "[RTCP]Received a RTCP SDES packet: cname"},
        {"SLI", Feedback(RTCP_PT_PSFB, RTCP_PSFB_FMT_SLI, 1, 2, Bytes(4, 0)), 0,
         "MVX Warning: [RTCP]received a unexpected message, sub_type=2"},
        {"generic NACK", Feedback(RTCP_PT_RTPFB, RTCP_RTPFB_FMT_GNACK, 1, 2, Bytes(4, 0)), 0,
         "received a unexpected message, sub_type=1"},
        {"AFB of 20 bytes", Feedback(RTCP_PT_PSFB, RTCP_PSFB_FMT_AFB, 1, 2, Bytes(20, 0)), MVX_E_FAIL,
         "Assert failed: (fci_len == sizeof(LTR_Marking_Feedback_s) || fci_len == sizeof(LTR_Recover_Request_s))"},
        {"AFB without FCI", Feedback(RTCP_PT_PSFB, RTCP_PSFB_FMT_AFB, 1, 2, Bytes()), MVX_E_FAIL, "Assert failed"},
        {"congestion feedback of 12 bytes", Feedback(RTCP_PT_RTPFB, RTCP_RTPFB_FMT_GCCFB, 1, 2, Bytes(12, 0)), -1,
         "GCCFB message of a wrong size"},
        {"congestion feedback of 20 bytes", Feedback(RTCP_PT_RTPFB, RTCP_RTPFB_FMT_GCCFB, 1, 2, Bytes(20, 0)), -1,
         "GCCFB message of a wrong size"},
        {"PSFB cut after the sender", {0x81, 0xCE, 0x00, 0x02, 0, 0, 0, 1}, -1, "PSFB packet too short"},
        {"RTPFB of its header only", {0x82, 0xCD, 0x00, 0x01}, -1, "RTPFB packet too short"},
        {"generic NACK of its header only", {0x81, 0xCD, 0x00, 0x01}, 0, "received a unexpected message, sub_type=1"},
        {"version 0", {0x01, 0xCE, 0x00, 0x03, 0, 0, 0, 1, 0, 0, 0, 2}, 0, "rtcp type=0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingTraceSink sink;
        Bytes packet = c.packet;
        EXPECT_EQ(m_controller.OnReceivedSingleRtcpData(packet.data(), static_cast<int>(packet.size())), c.result);
        EXPECT_TRUE(sink.Contains(c.trace));
        EXPECT_TRUE(m_engine.calls.empty());
    }
}

TEST_F(ClientRtcpControllerTest, CompoundPacketIsHandledPacketByPacket)
{
    Bytes compound = Feedback(RTCP_PT_PSFB, RTCP_PSFB_FMT_PLI, 1, 7, Bytes());
    Bytes second = Feedback(RTCP_PT_PSFB, RTCP_PSFB_FMT_PLI, 1, 8, Bytes());
    compound.insert(compound.end(), second.begin(), second.end());
    EXPECT_EQ(Input(compound), 0);
    EXPECT_EQ(m_engine.calls, (std::vector<std::string>{"KeyFrameLost 7", "KeyFrameLost 8"}));

    // A packet that reaches past the data stops the walk before it.
    m_engine.calls.clear();
    compound.pop_back();
    EXPECT_EQ(Input(compound), -3);
    EXPECT_EQ(m_engine.calls, (std::vector<std::string>{"KeyFrameLost 7"}));
}

TEST_F(ClientRtcpControllerTest, SentPackets)
{
    m_engine.transport.result = 42;
    CMvxFBMsgLTRRequest request(1, 2, 3, 4);
    unsigned char* requestBytes = nullptr;
    uint32_t len = 0;
    request.Encode(requestBytes, len);
    CMvxFBMsgLTRMark mark(5, 6, 7);
    unsigned char* markBytes = nullptr;
    mark.Encode(markBytes, len);
    char user[512] = "alice";

    // The key-frame request answers with the transport's result, the others
    // with 0.
    EXPECT_EQ(m_controller.RequestKeyFrame(3, 7), 42);
    EXPECT_EQ(m_controller.RequestLTRrecovery(3, 7, requestBytes), 0);
    EXPECT_EQ(m_controller.LTRMarkingFeedback(3, 7, markBytes), 0);
    EXPECT_EQ(m_controller.SendSdesPacket(5, user, sizeof(user)), 0);
    EXPECT_EQ(m_controller.SendByePacket(9), 0);

    const std::vector<Bytes>& sent = m_engine.transport.packets;
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0], (Bytes{0x81, 0xCE, 0x00, 0x03, 0, 0, 0, 3, 0, 0, 0, 7}));
    EXPECT_EQ(sent[1], (Bytes{0x8F, 0xCE, 0x00, 0x07, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0, 1,
                              0,    0,    0,    2,    0, 0, 0, 3, 0, 0, 0, 4}));
    EXPECT_EQ(sent[2], (Bytes{0x8F, 0xCE, 0x00, 0x06, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7}));
    // SDES: one CNAME chunk of 56 bytes holding a 49-byte text.
    const std::string kCname = "user_name=alice@ssrc_id=5:media_type=VIDEO_CAMERA";
    ASSERT_EQ(kCname.size(), 49u);
    ASSERT_EQ(sent[3].size(), 60u);
    EXPECT_EQ(Bytes(sent[3].begin(), sent[3].begin() + 10), (Bytes{0x81, 0xCA, 0x00, 0x0F, 0, 0, 0, 5, 1, 49}));
    EXPECT_EQ(std::string(sent[3].begin() + 10, sent[3].begin() + 59), kCname);
    EXPECT_EQ(sent[3][59], 0);
    EXPECT_EQ(sent[4], (Bytes{0x81, 0xCB, 0x00, 0x02, 0, 0, 0, 9}));
    for (bool reliable : m_engine.transport.reliable)
        EXPECT_TRUE(reliable);
}

TEST_F(ClientRtcpControllerTest, SdesUserNameIsBounded)
{
    // A name without a terminating zero ends at the length given.
    char unterminated[4] = {'b', 'o', 'b', 'x'};
    EXPECT_EQ(m_controller.SendSdesPacket(1, unterminated, 3), 0);
    // A name that does not fit one item is cut at 255 bytes of text.
    std::string longName(400, 'n');
    EXPECT_EQ(m_controller.SendSdesPacket(1, &longName[0], static_cast<int>(longName.size())), 0);
    // Without a length the name ends at its zero.
    EXPECT_EQ(m_controller.SendSdesPacket(2, const_cast<char*>("dave"), 0), 0);

    const std::vector<Bytes>& sent = m_engine.transport.packets;
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(std::string(sent[2].begin() + 10, sent[2].begin() + 10 + sent[2][9]),
              "user_name=dave@ssrc_id=2:media_type=VIDEO_CAMERA");
    EXPECT_EQ(std::string(sent[0].begin() + 10, sent[0].begin() + 10 + sent[0][9]),
              "user_name=bob@ssrc_id=1:media_type=VIDEO_CAMERA");
    ASSERT_EQ(sent[1].size(), 4u + 264u);
    EXPECT_EQ(sent[1][9], 255);
    EXPECT_EQ(std::string(sent[1].begin() + 10, sent[1].begin() + 265), "user_name=" + std::string(245, 'n'));
}

TEST_F(ClientRtcpControllerTest, WhatOneControllerSendsTheOtherTurnsIntoIndications)
{
    FakeEngine receiverEngine;
    CMvxClientRtcpController receiver(&receiverEngine);
    CMvxFBMsgLTRRequest request(1, 2, 3, 4);
    unsigned char* bytes = nullptr;
    uint32_t len = 0;
    request.Encode(bytes, len);
    m_controller.RequestKeyFrame(0, 1234);
    m_controller.RequestLTRrecovery(0, 1235, bytes);
    m_controller.SendSdesPacket(1234, const_cast<char*>("carol"), 6);
    for (Bytes& packet : m_engine.transport.packets)
        EXPECT_EQ(receiver.InputRtcpPacket(packet.data(), static_cast<int>(packet.size()), 0), 0);
    EXPECT_EQ(receiverEngine.calls, (std::vector<std::string>{"KeyFrameLost 1234", "LTRRecovery 1235"}));
    EXPECT_EQ(receiverEngine.request.nCurrent_frame_num, 4);
}

TEST_F(ClientRtcpControllerTest, FailuresBeforeAnythingIsSent)
{
    RecordingTraceSink sink;
    EXPECT_EQ(m_controller.RequestLTRrecovery(0, 1, nullptr), MVX_E_POINTER);
    EXPECT_TRUE(sink.Contains("Assert failed: (sLTR_Recover_Request)"));
    EXPECT_EQ(m_controller.LTRMarkingFeedback(0, 1, nullptr), MVX_E_POINTER);
    EXPECT_TRUE(sink.Contains("Assert failed: (sLTR_Marking_Feedback)"));
    EXPECT_EQ(m_controller.SendSdesPacket(0, nullptr, 4), MVX_E_POINTER);

    m_engine.hasTransport = false;
    EXPECT_EQ(m_controller.RequestKeyFrame(0, 1), MVX_E_POINTER);
    EXPECT_EQ(m_controller.SendByePacket(1), MVX_E_POINTER);
    EXPECT_EQ(sink.Matching("Assert failed: (pTransport)").size(), 2u);
    EXPECT_TRUE(m_engine.transport.packets.empty());

    // Without its stack every operation refuses.
    m_engine.hasTransport = true;
    m_controller.Uninitialize();
    Bytes pli = Feedback(RTCP_PT_PSFB, RTCP_PSFB_FMT_PLI, 1, 7, Bytes());
    EXPECT_EQ(Input(pli), MVX_E_POINTER);
    EXPECT_EQ(m_controller.RequestKeyFrame(0, 1), MVX_E_POINTER);
    EXPECT_EQ(m_controller.SendByePacket(1), MVX_E_POINTER);
    EXPECT_TRUE(sink.Contains("Assert failed: (m_pRtcpStack)"));
    EXPECT_TRUE(m_engine.transport.packets.empty());
    EXPECT_TRUE(m_engine.calls.empty());
    EXPECT_EQ(m_controller.Initialize(), MVX_S_OK);
    EXPECT_EQ(Input(pli), 0);
    EXPECT_EQ(m_engine.calls.size(), 1u);
}

TEST(ClientRtcpControllerFactoryTest, CreatesWithOneReference)
{
    RecordingTraceSink sink;
    FakeEngine engine;
    IMvxClientRtcpController* controller = nullptr;
    EXPECT_EQ(MvxCreateClientRtcpController(nullptr, &engine), MVX_E_INVALIDARG);
    EXPECT_TRUE(sink.Contains("Assert failed: (ppController)"));
    EXPECT_EQ(MvxCreateClientRtcpController(&controller, nullptr), MVX_E_INVALIDARG);
    EXPECT_TRUE(sink.Contains("Assert failed: (pEngine)"));
    EXPECT_EQ(controller, nullptr);

    ASSERT_EQ(MvxCreateClientRtcpController(&controller, &engine), MVX_S_OK);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->RequestKeyFrame(1, 2), 0);
    EXPECT_EQ(engine.transport.packets.size(), 1u);
    EXPECT_EQ(controller->AddRef(), 2u);
    EXPECT_EQ(controller->Release(), 1u);
    EXPECT_EQ(controller->Release(), 0u);
}

}  // namespace

// A voice session joined on the fake MCS over real TCP, on the test clock:
// QoS parameters saved before the bind and applied at it, the server's QoS
// reports reaching their targets, voice through QoS control, and rebuilds
// of the data link on the application's request (one bound anew without a
// lost packet, one that the server never answers and that leaves the old
// link in use).
#include <gtest/gtest.h>

#include <set>

#include "session/client/MmClientSession.h"
#include "session/client/MmClientSessionManager.h"
#include "session/client/MmDataTransportProxy.h"
#include "session/client/MmMultipleDataTransport.h"
#include "session/client/tests/MmSessionTestHost.h"
#include "session/qos/ReferenceFilter.h"
#include "toolkit/CmTestClock.h"

namespace {

using _NEWCS_::CMmClientSession;
using _NEWCS_::CMmDataTransportProxy;

::testing::Environment* const s_pHostEnvironment = ::testing::AddGlobalTestEnvironment(new CMmTestHostEnvironment);

class CQosSink : public CMmRecordingSink
{
public:
    void OnNotifyDataTransptType(BYTE btBeUdp) override { Log("tpttype " + std::to_string(btBeUdp)); }
    void OnRebuildResult(CMmSID user_id, CmResult res) override
    {
        Log("rebuild " + std::to_string(user_id.GetBuffer()) + " " + std::to_string(res));
    }
    void OnUplinkNetFeedBack(const UpLinkNetFeedBackInfo& info) override
    {
        Log("uplink " + std::to_string(info.m_dwEstimatedBandWidth) + " " + std::to_string(info.m_dwJitter) + " " +
            std::to_string(info.m_dwRecvedRate) + " " + std::to_string(static_cast<int>(info.m_fLossRate * 10000.0f + 0.5f)));
    }
    void OnDownlinkStatusRept(const MmDownLinkNetStatusForSvc& s, BYTE adjust_status, DWORD flowtype) override
    {
        Log("downrept " + std::to_string(s.m_jitter) + " " + std::to_string(s.m_rtt) + " " +
            std::to_string(s.m_loss_rate) + " " + std::to_string(adjust_status) + " " + std::to_string(flowtype));
    }
};

class MmSessionRebuildQosTest : public CMmFakePeersTest
{
protected:
    // Moves the clock until the data link's TCP candidate connects.
    void ConnectDataLink()
    {
        MmHost([] {});
        CCmTestClock::AdvanceMs(2000);
        EXPECT_NE(m_Mcs.WaitLine("conn tcp"), "");
    }

    static CMmClientSession* Impl(IMmClientSession* p) { return static_cast<CMmClientSession*>(p); }

    // The voice flow's filter, kept until the sessions are gone.
    CQoSReferenceFilter m_Filter{0, 64000, 0};
};

std::string Packet(uint32_t aSeq)
{
    return "\x33" + MmBe32(aSeq);
}

CmResult Dispatch(CMmDataTransportProxy* pProxy, const std::string& aBytes)
{
    CCmMessageBlock mb(static_cast<DWORD>(aBytes.size()), aBytes.data(), CCmMessageBlock::DONT_DELETE,
                       static_cast<DWORD>(aBytes.size()));
    return pProxy->DispatchData(&mb);
}

TEST_F(MmSessionRebuildQosTest, QosSettingsWaitForTheBindAndTheServerReportsReachTheirTargets)
{
    CQosSink& sink = m_Sinks.Make<CQosSink>();
    m_Mcs.Command("bind 0");
    IMmClientSession* pSess = JoinOnFakes(8, sink);
    MmHost([&] {
        MmQosControlPara para;
        para.m_dwFlowType = 1;
        para.m_dwProcessFlag = 1; // no smoothing
        para.m_dwPrimaryPriority = 10;
        para.m_dwTargetBandwidth = 64000;
        para.m_pFilterFunction = &m_Filter;
        // Not joined as another user, nor for a flow a voice session lacks.
        EXPECT_EQ(pSess->SetQosParam(para, CMmSID(2002)), CM_ERROR_FAILURE);
        MmQosControlPara video = para;
        video.m_dwFlowType = 200;
        EXPECT_EQ(pSess->SetQosParam(video, CMmSID(2001)), CM_ERROR_FAILURE);
        // Saved while the link connects; a second set of the flow is refused.
        EXPECT_EQ(pSess->SetQosParam(para, CMmSID(2001)), CM_OK);
        EXPECT_EQ(pSess->SetQosParam(para, CMmSID(2001)), CM_ERROR_FAILURE);
        DWORD value = 3;
        EXPECT_EQ(pSess->SetQosOption(1, QoS_PRIORITY_LEVELS_OPT, &value, sizeof(value)), CM_OK);
        EXPECT_EQ(pSess->SetQosOption(200, QoS_PRIORITY_LEVELS_OPT, &value, sizeof(value)), CM_ERROR_FAILURE);
        EXPECT_EQ(Impl(pSess)->GetSavedQosParamCount(), 1u);
        EXPECT_EQ(Impl(pSess)->GetSavedQosOptionCount(), 1u);
    });
    ConnectDataLink();
    // The extended bind: CRC and new-key features, application data type 2.
    EXPECT_EQ(m_Mcs.WaitLine("bindex "), "bindex 2001 1001 77 2 6");
    ASSERT_TRUE(sink.WaitFor("status 1001 55005")) << sink.Dump();
    CMmDataTransportProxy* pProxy = nullptr;
    MmHost([&] {
        pProxy = Impl(pSess)->GetDataTptByAppDataType(2);
        ASSERT_NE(pProxy, nullptr);
        EXPECT_EQ(pProxy->GetMultipleDataTpt()->GetRegistrationCount(), 1u);
        EXPECT_NE(pProxy->GetMultipleDataTpt()->FindQosHandle(8), nullptr);
        EXPECT_NE(pProxy->GetMultipleDataTpt()->GetGenerator(), nullptr);
        EXPECT_EQ(Impl(pSess)->GetSavedQosParamCount(), 0u);
        EXPECT_EQ(Impl(pSess)->GetSavedQosOptionCount(), 0u);
    });
    ASSERT_NE(pProxy, nullptr);

    // The server's view of the uplink (211): jitter 30, loss 25/1000, rate 5000.
    TrvTraceDoubleClient trace;
    m_Mcs.Command("senddata " + HexOf("\xd3" + std::string(1, '\0') + MmBe32(30) + MmBe16(25) + MmBe32(1000) +
                                      MmBe32(10) + MmBe32(5000)));
    ASSERT_TRUE(sink.WaitFor("uplink 0 30 5000 250")) << sink.Dump();
    // The server's downlink report (212, sub type 1) for voice (flow 1).
    m_Mcs.Command("senddata " + HexOf("\xd4\x01" + MmBe32(7) + MmBe32(40) + MmBe32(3) + MmBe32(9) + MmBe32(8) +
                                      std::string(1, '\x02') + MmBe32(0) + MmBe32(0)));
    ASSERT_TRUE(sink.WaitFor("downrept 7 40 3 2 1")) << sink.Dump();
    // A QoS message (213) for application data type 2 reaches the QoS
    // service on the data link and, through the pair, on the command link.
    const std::string qos213 = HexOf("\xd5" + std::string(1, '\0') + MmBe32(2) + MmBe16(1) + "\x09");
    auto count = [&] { return TraceLines(trace, "has not be supported").size(); };
    m_Mcs.Command("senddata " + qos213);
    ASSERT_TRUE(CmTestWaitUntil([&] { return count() > 0; }, 10000));
    const size_t one = count();
    m_Mcs.Command("send " + qos213);
    ASSERT_TRUE(CmTestWaitUntil([&] { return count() >= 3 * one; }, 10000)) << TraceLines(trace, "Feedback");

    // 160 bytes of voice (72) through the QoS service: it numbers and stamps
    // the PDU and sends it on the data link.
    std::string voice = "\x48" + std::string(12, '\x01') + MmBe16(0) + MmBe32(0) + std::string(141, '\x02');
    ASSERT_EQ(voice.size(), 160u);
    MmHost([&] {
        CCmMessageBlock mb(static_cast<DWORD>(voice.size()), voice.data(), CCmMessageBlock::DONT_DELETE,
                           static_cast<DWORD>(voice.size()));
        EXPECT_EQ(pProxy->SendMultiMediaData(&mb, 8), CM_OK);
    });
    const std::string sent = m_Mcs.WaitLine("pdu tcp 72 ");
    ASSERT_EQ(sent.size(), std::string("pdu tcp 72 ").size() + 320);
    EXPECT_EQ(sent.substr(11, 26), HexOf("\x48" + std::string(12, '\x01')));
    EXPECT_EQ(sent.substr(11 + 38), HexOf(std::string(141, '\x02')));

    // Clearing pauses the service; it stays registered.
    MmHost([&] {
        EXPECT_EQ(pSess->ClearQosParam(1, CMmSID(2001)), CM_OK);
        EXPECT_EQ(pProxy->GetMultipleDataTpt()->GetRegistrationCount(), 1u);
    });
    EXPECT_EQ(sink.m_nOffHost.load(), 0);
}

TEST_F(MmSessionRebuildQosTest, ARebuildBindsANewLinkWithoutLosingAPacketAndASilentOneKeepsTheOld)
{
    CQosSink& sink = m_Sinks.Make<CQosSink>();
    m_Mcs.Command("bind 0");
    // A server before multi-TCP: one data link, which the session rebuilds.
    m_Mcs.Command("version 0x03070000");
    IMmClientSession* pSess = JoinOnFakes(8, sink);
    MmHost([&] {
        // Refused before the bind: the sink hears it without a kind.
        MmStRebuildInfo info;
        info.m_user_id = 2001;
        info.m_flow_type = 1;
        EXPECT_EQ(pSess->RebuildDataTpt(info), CM_ERROR_FAILURE);
    });
    EXPECT_TRUE(sink.Has("rebuild 2001 10001"));
    sink.Clear();
    ConnectDataLink();
    EXPECT_EQ(m_Mcs.WaitLine("bindex "), "bindex 2001 1001 77 2 6");
    ASSERT_TRUE(sink.WaitFor("status 1001 55005")) << sink.Dump();
    CMmDataTransportProxy* pProxy = nullptr;
    MmHost([&] { pProxy = Impl(pSess)->GetDataTptByAppDataType(2); });
    ASSERT_NE(pProxy, nullptr);
    MmHost([&] {
        MmStRebuildInfo info;
        info.m_user_id = 2002;
        info.m_flow_type = 1;
        EXPECT_EQ(pSess->RebuildDataTpt(info), CM_ERROR_FAILURE);
        info.m_user_id = 2001;
        info.m_flow_type = 200;
        EXPECT_EQ(pSess->RebuildDataTpt(info), CM_ERROR_FAILURE);
    });
    EXPECT_EQ(sink.Lines().back(), "rebuild 2001 10001");
    EXPECT_EQ(sink.Lines().at(sink.Lines().size() - 2), "rebuild 2001 10001");
    sink.Clear();
    TrvTraceDoubleClient trace;

    // 50 packets a second; the rebuild starts after the tenth, its TCP
    // candidate 2 s later.
    const uint32_t kPackets = 100;
    for (uint32_t i = 0; i < kPackets; ++i) {
        MmHost([&] {
            EXPECT_EQ(Dispatch(pProxy, Packet(i)), CM_OK) << i;
            if (i == 10) {
                MmStRebuildInfo info;
                info.m_user_id = 2001;
                info.m_flow_type = 1;
                EXPECT_EQ(pSess->RebuildDataTpt(info), CM_OK);
                EXPECT_TRUE(pProxy->GetMainDataTpt()->IsRebuilding()) << TraceLines(trace, "Rebuild");
            }
        });
        if (i == 20)
            CCmTestClock::AdvanceMs(2000);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::set<std::string> got;
    std::vector<std::string> others;
    while (got.size() < kPackets) {
        const std::string line = m_Mcs.WaitLine("", 10000);
        if (line.empty())
            break;
        if (line.rfind("pdu tcp 51 ", 0) == 0)
            got.insert(line.substr(11));
        else
            others.push_back(line);
    }
    EXPECT_EQ(got.size(), kPackets) << ::testing::PrintToString(others);
    for (uint32_t i = 0; i < kPackets; ++i)
        EXPECT_EQ(got.count(HexOf(Packet(i))), 1u) << i;
    // The rebuild's bind carries the rebuild tag; the old link went.
    EXPECT_NE(std::find(others.begin(), others.end(), "bindex 2001 1001 77 2 7"), others.end())
        << ::testing::PrintToString(others);
    ASSERT_TRUE(sink.WaitFor("rebuild 2001 0")) << sink.Dump();
    EXPECT_FALSE(sink.Has("tpttype 1")); // the kind is told only after a protocol switch
    if (std::find(others.begin(), others.end(), "closed tcp") == others.end()) {
        EXPECT_EQ(m_Mcs.WaitLine("closed tcp"), "closed tcp");
    }
    MmHost([&] {
        EXPECT_FALSE(pProxy->GetMainDataTpt()->IsRebuilding());
        EXPECT_TRUE(pProxy->HasBinded());
        EXPECT_EQ(Impl(pSess)->m_dwSessionStatus, static_cast<DWORD>(MM_SESS_STATUS_BOUND));
    });

    // A rebuild the server never answers fails after 15 s; the link in use stays.
    m_Mcs.Command("bind none");
    MmHost([&] {
        MmStRebuildInfo info;
        info.m_user_id = 2001;
        info.m_flow_type = 1;
        EXPECT_EQ(pSess->RebuildDataTpt(info), CM_OK);
    });
    MmHost([] {});
    CCmTestClock::AdvanceMs(2000);
    EXPECT_EQ(m_Mcs.WaitLine("bindex "), "bindex 2001 1001 77 2 7");
    EXPECT_FALSE(sink.Has("rebuild 2001 10001"));
    for (int i = 0; i < 3; ++i) {
        MmHost([] {});
        CCmTestClock::AdvanceMs(5000);
    }
    ASSERT_TRUE(sink.WaitFor("rebuild 2001 10001")) << sink.Dump();
    EXPECT_EQ(m_Mcs.WaitLine("closed tcp"), "closed tcp");
    MmHost([&] {
        EXPECT_TRUE(pProxy->HasBinded());
        EXPECT_EQ(Dispatch(pProxy, Packet(4242)), CM_OK);
    });
    EXPECT_EQ(m_Mcs.WaitLine("pdu tcp 51 "), "pdu tcp 51 " + HexOf(Packet(4242)));
    EXPECT_FALSE(sink.Has("leave 65002 65002 1001"));

    // A protocol switch of the TCP link saves "no forced type" in the
    // manager and makes the session start again.
    MmHost([&] {
        MmStRebuildInfo info;
        info.m_user_id = 2001;
        info.m_flow_type = 1;
        info.m_is_switch_protocol = 1;
        EXPECT_EQ(pSess->RebuildDataTpt(info), CM_OK);
        EXPECT_EQ(Impl(pSess)->m_pClientSessionManager->GetConnType(), 0u);
        EXPECT_TRUE(Impl(pSess)->m_data_tpts.empty());
    });
    EXPECT_TRUE(sink.Has("leave 65002 65002 1001")) << sink.Dump();
    EXPECT_EQ(sink.m_nOffHost.load(), 0);
}

} // namespace

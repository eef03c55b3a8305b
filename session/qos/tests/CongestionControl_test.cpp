// Congest level, growth ratio, congestion degree and link characteristics.
#include <gtest/gtest.h>

#include <limits>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/qos/CongestionControl.h"
#include "session/qos/QoSPdu.h"
#include "session/qos/tests/QoSTestKit.h"

namespace {

typedef CBandwidthEvaluatorTypes::CongestionControl CongestionControl;
typedef CBandwidthEvaluatorTypes::CLinkChar CLinkChar;

TEST(CongestionControlTest, AdjustCongestLevel)
{
    struct Case
    {
        const char* name;
        BOOL bUDP;
        DWORD dwLevel, dwCur, dwTarget, dwRR, dwMin;
        DWORD dwExpected;
        float fGain = 0.75f;
    } const kCases[] = {
        // The current bandwidth becomes (100000 + 60000) / 2 = 80000, the
        // level 80000 + 0.75 * 120000 = 170000, capped at twice the target.
        {"udp capped", TRUE, 200000, 100000, 50000, 60000, 11264, 100000},
        {"tcp cap is four times", FALSE, 200000, 100000, 50000, 60000, 11264, 170000},
        {"rises three quarters of the way", TRUE, 100000, 180000, 200000, 200000, 11264, 160000},
        {"never below the minimum", TRUE, 30000, 20000, 5000, 20000, 11264, 11264},
        {"sums near the top do not wrap", FALSE, 0xFFFFFF00u, 0xFFFFFFF0u, 0xFFFFFFFFu, 0xFFFFFFE0u, 0,
         0xFFFFFF00u + static_cast<DWORD>(0.75 * (0xFFFFFFE8u - 0xFFFFFF00u))},
        // Twice or four times a target from 2^31 or 2^30 on is 2^32 or more:
        // no cap, where a 32-bit product would wrap to 0 and leave the minimum.
        {"udp cap of a huge target does not wrap", TRUE, 0x90000000u, 0x90000000u, 0x80000000u, 0x90000000u, 11264,
         0x90000000u},
        {"tcp cap of a huge target does not wrap", FALSE, 0x90000000u, 0x90000000u, 0x40000000u, 0x90000000u, 11264,
         0x90000000u},
        // Gains outside [0, 1]: from above the level never falls below the
        // current bandwidth nor climbs; from below it may pass the current
        // bandwidth, but only up to the top of the range. A negative step
        // counts as none.
        {"overshooting gain, falling", FALSE, 200000, 100000, 0xFFFFFFFFu, 100000, 0, 200000, 3.0f},
        {"overshooting gain, rising", FALSE, 100000, 200000, 0xFFFFFFFFu, 200000, 0, 400000, 3.0f},
        {"overshooting gain near the top", FALSE, 0xFFFFFF00u, 0xFFFFFFF0u, 0xFFFFFFFFu, 0xFFFFFFF0u, 0, 0xFFFFFFFFu,
         3.0f},
        {"negative gain, falling", FALSE, 200000, 100000, 0xFFFFFFFFu, 100000, 0, 100000, -0.5f},
        {"negative gain, rising", FALSE, 100000, 200000, 0xFFFFFFFFu, 200000, 0, 100000, -0.5f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CongestionControl cc;
        cc.SetUDPMode(c.bUDP);
        cc.SetCongestLevelA_g(c.fGain);
        cc.RestoreCongestLevel(c.dwLevel, 0);
        cc.AdjustCongestLevel(c.dwCur, c.dwTarget, c.dwRR, c.dwMin);
        EXPECT_EQ(cc.GetCongestLevel(), c.dwExpected);
    }

    // Trigger moves the level the same way, with the receive rate.
    CongestionControl cc;
    cc.RestoreCongestLevel(200000, 0);
    cc.Trigger(100000, 50000, 0.3f, 0.4f, 60000, 11264);
    EXPECT_EQ(cc.GetCongestLevel(), 100000u);
    // A restored level may lie below any minimum.
    cc.RestoreCongestLevel(10, 99999);
    EXPECT_EQ(cc.GetCongestLevel(), 10u);
}

TEST(CongestionControlTest, GrowthRatio)
{
    struct Case
    {
        const char* name;
        BOOL bUDP;
        DWORD dwBandwidth;
        float fLoss;
        float fExpected;
    } const kCases[] = {
        {"udp at the level: the floor", TRUE, 100000, 0.0f, 0.005f},
        {"tcp at the level: the floor", FALSE, 100000, 0.0f, 0.0025f},
        {"udp near: fourth power below the floor", TRUE, 110000, 0.0f, 0.005f},
        {"udp: fourth power term", TRUE, 140000, 0.0f, 0.4f * 0.4f * 0.4f * 0.4f / 0.2f},
        {"udp: loss lowers the cap", TRUE, 140000, 0.05f, 0.15f - 0.05f},
        {"udp: heavy loss leaves the floor", TRUE, 140000, 0.2f, 0.005f},
        {"udp far: linear term capped", TRUE, 200000, 0.0f, 0.15f},
        {"udp below the level", TRUE, 60000, 0.0f, 0.128f},
        {"tcp capped", FALSE, 140000, 0.0f, 0.02f},
        {"NaN loss: the floor", TRUE, 140000, std::numeric_limits<float>::quiet_NaN(), 0.005f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CongestionControl cc;
        cc.SetUDPMode(c.bUDP);
        cc.RestoreCongestLevel(100000, 0);
        EXPECT_FLOAT_EQ(cc.GetAdjustmentRatio(c.dwBandwidth, c.fLoss), c.fExpected);
    }
}

TEST(CongestionControlTest, GrowthRatioRefusesBadParameters)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    CongestionControl cc;
    cc.SetCongestSection(0.0f);
    EXPECT_EQ(cc.GetAdjustmentRatio(50000, 0.0f), 0.0f);
    EXPECT_TRUE(trace.Contains("Assert failed: m_fCongestSection > 0.0f"));
    cc.SetCongestSection(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(cc.GetAdjustmentRatio(50000, 0.0f), 0.0f);

    trace.Clear();
    cc.SetCongestSection(0.2f);
    cc.RestoreCongestLevel(0, 0);
    EXPECT_EQ(cc.GetAdjustmentRatio(50000, 0.0f), 0.0f);
    EXPECT_TRUE(trace.Contains("Assert failed: m_dwCongestLevel > 0"));
}

TEST(CongestionControlTest, DegreeFromTheStateWord)
{
    struct Case
    {
        WORD wStat;
        CongestionControl::CongestionDegree degree;
    } const kCases[] = {
        {ADJUST_SEVERE | ADJUST_DOWN, CongestionControl::CONGESTION_DEGREE_SEVERE},
        {ADJUST_DOWN, CongestionControl::CONGESTION_DEGREE_SLIGHT},
        {ADJUST_DROP, CongestionControl::CONGESTION_DEGREE_NONE},
        {0, CongestionControl::CONGESTION_DEGREE_NONE},
    };
    CongestionControl cc;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.wStat);
        cc.CheckDegree(c.wStat);
        EXPECT_EQ(cc.GetDegree(), c.degree);
        EXPECT_EQ(cc.IsSevere(), c.degree == CongestionControl::CONGESTION_DEGREE_SEVERE);
    }
}

TEST(LinkCharTest, LogTexts)
{
    CLinkChar tcp(false);
    tcp.OnRecvRate(1200000);
    tcp.OnRecvRate(2500000);
    tcp.OnRTT(900);
    tcp.OnJitter(900);
    tcp.OnCongestion();
    EXPECT_FALSE(tcp.IsShaped());
    EXPECT_EQ(tcp.GetLinkCharLog(), CCmString("bandwidth=2.5e+06"));

    CLinkChar udp(true);
    for (int rtt : {80, 95, 160})
        udp.OnRTT(rtt);
    for (int jitter : {10, 70, 30})
        udp.OnJitter(jitter);
    udp.OnRecvRate(640000);
    udp.OnIPVer("v6");
    udp.OnCongestion();
    EXPECT_TRUE(udp.IsShaped());
    udp.OnLossyLink(true, 0.125f);
    EXPECT_EQ(udp.GetLinkCharLog(), CCmString("bandwidth=640000,limittype=shape,queuesize=70,lossylink=0.125"));

    // Delay that varies little is policing, whatever the jitter.
    CLinkChar police(true);
    police.OnRTT(100);
    police.OnRTT(150);
    police.OnJitter(300);
    police.OnCongestion();
    EXPECT_FALSE(police.IsShaped());
    EXPECT_EQ(police.GetLinkCharLog(), CCmString("bandwidth=0,limittype=police,queuesize=150,lossylink=0"));
}

TEST(LinkCharTest, ReportsOnceAfterCongestion)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    int owner = 0;
    CLinkChar link(true, &owner);
    CRecordingFeedbackSink sink;
    link.SetIQoSFeedbackSink(&sink);
    link.OnRecvRate(300000);

    // Before congestion: flag and loss only, nothing sent.
    link.OnLossyLink(true, 0.3f);
    EXPECT_TRUE(trace.Contains("Assert failed: m_bCongested"));
    EXPECT_TRUE(link.IsLossy());
    EXPECT_TRUE(sink.m_Entries.empty());

    // Without a sink the report waits for the next call.
    link.OnCongestion();
    link.SetIQoSFeedbackSink(nullptr);
    link.OnLossyLink(false, 0.0f);
    EXPECT_FALSE(link.IsReported());
    link.SetIQoSFeedbackSink(&sink);
    link.OnLossyLink(false, 0.0f);
    ASSERT_TRUE(link.IsReported());
    ASSERT_EQ(sink.m_Entries.size(), 1u);
    EXPECT_EQ(sink.m_Entries[0].m_dwReserve, 0u);
    EXPECT_TRUE(trace.Contains("CBandwidthEvaluator, SEND CQoSAwareLog::LOG_CHARACTER, bandwidth=300000"));

    const std::string& bytes = sink.m_Entries[0].m_bytes;
    CCmMessageBlock mb(static_cast<DWORD>(bytes.size()), bytes.data(), CCmMessageBlock::DONT_DELETE,
                       static_cast<DWORD>(bytes.size()));
    CQoSAwareLog log;
    ASSERT_EQ(log.Decode(mb), CM_OK);
    EXPECT_EQ(log.GetLogType(), CQoSAwareLog::LOG_CHARACTER);
    EXPECT_EQ(log.GetStatVer(), 1);
    EXPECT_EQ(log.GetLog(), link.GetLinkCharLog());

    link.OnLossyLink(true, 0.4f);
    EXPECT_EQ(sink.m_Entries.size(), 1u);
    EXPECT_FLOAT_EQ(link.GetLoss(), 0.4f);
}

}  // namespace

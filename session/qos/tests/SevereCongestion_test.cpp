// Severe-congestion detectors: abnormality tests, jitter smoothing, episodes
// and the available-bandwidth estimates.
#include <gtest/gtest.h>

#include <memory>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/qos/SevereCongestion.h"

namespace {

// Hands the created detector to a unique_ptr so that each test frees its own. The default limit of
// 300 is what the bars in the tests below are worked out from.
std::unique_ptr<CSevereCongestion> Make(CNetworkMonitorTypes::MONITOR_MODE mode, DWORD dwLimit = 300)
{
    CSevereCongestion* p = nullptr;
    EXPECT_EQ(CreateSevereCongestion(mode, dwLimit, &p), CM_OK);
    return std::unique_ptr<CSevereCongestion>(p);
}

TEST(SevereCongestionTest, AbnormalityThresholds)
{
    auto udp = Make(CNetworkMonitorTypes::MONITOR_UDP);
    auto tcp = Make(CNetworkMonitorTypes::MONITOR_TCP);
    // With the limit at 300 the bar is 2 * 300 for UDP and 3 * 300 for TCP, and a value equal to
    // the bar already counts as abnormal.
    EXPECT_TRUE(udp->IsRTTAbnormal(600));
    EXPECT_FALSE(udp->IsRTTAbnormal(599));
    EXPECT_TRUE(tcp->IsRTTAbnormal(900));
    EXPECT_FALSE(tcp->IsRTTAbnormal(899));

    // A smoothed jitter of 40: the first report sets it whatever its value.
    udp->Update(1000, 100, 40, 5000);
    tcp->Update(1000, 100, 40, 5000);
    ASSERT_EQ(udp->GetSmoothJitter(), 40u);
    // The jitter bar lies above the smoothed value: 40 + 300 = 340 for UDP and 40 + 450 = 490 for
    // TCP at this limit.
    EXPECT_TRUE(udp->IsJitterAbnormal(340));
    EXPECT_FALSE(udp->IsJitterAbnormal(339));
    EXPECT_TRUE(tcp->IsJitterAbnormal(490));
    EXPECT_FALSE(tcp->IsJitterAbnormal(489));
}

// The RTT limit comes from an option that takes any value: its multiples and
// its sum with the smoothed jitter do not wrap to small bars, which would
// make ordinary round trips look abnormal and declare a congestion for good.
TEST(SevereCongestionTest, HugeRttLimitsDoNotWrapTheBars)
{
    const auto UDP = CNetworkMonitorTypes::MONITOR_UDP;
    const auto TCP = CNetworkMonitorTypes::MONITOR_TCP;
    struct Case
    {
        const char* name;
        CNetworkMonitorTypes::MONITOR_MODE mode;
        // In 32 bits, 2 * 0x80000000 would wrap to 0 and 3 * 0x55555556 to 2, so a round trip of
        // 100 would pass the bar. Likewise 0xFFFFFFFF plus a smoothed jitter of 10 would wrap to
        // 9, and a jitter of 10 would look abnormal.
        DWORD dwLimit, dwRTT, dwJitter;
        bool bSevere;
    } const kCases[] = {
        {"udp: twice the limit past 2^32", UDP, 0x80000000u, 100, 0x90000000u, false},
        {"udp: limit and jitter past 2^32", UDP, 0xFFFFFFFFu, 0xFFFFFFFFu, 10, false},
        {"tcp: three times the limit past 2^32", TCP, 0x55555556u, 100, 0x90000000u, false},
        {"tcp: largest limit", TCP, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, false},
        {"udp: ordinary limit, long round trips", UDP, 300, 1000, 600, true},
        {"tcp: ordinary limit, long round trips", TCP, 300, 1000, 600, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto detector = Make(c.mode, c.dwLimit);
        detector->SetMaxRTTLimit(c.dwLimit);
        detector->Update(1000, 100, 10, 50000);  // smoothed jitter 10
        // Four reports within 3000 ms: none is old enough to age out, so the two ordinary limits
        // do reach an episode.
        for (DWORD dwWhen = 2000; dwWhen <= 5000; dwWhen += 1000)
            detector->Update(dwWhen, c.dwRTT, c.dwJitter, 50000);
        EXPECT_EQ(detector->IsExperiencing() != FALSE, c.bSevere);
    }
}

TEST(SevereCongestionTest, JitterSmoothingFollowsRisesSlowlyAndFallsAtOnce)
{
    struct Case
    {
        const char* name;
        DWORD dwJitter;
        DWORD dwSmooth;
    } const kCases[] = {{"rise", 100, 43}, {"fall", 20, 21}, {"abnormal: unchanged", 1000, 40}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto udp = Make(CNetworkMonitorTypes::MONITOR_UDP);
        udp->Update(1000, 100, 40, 0);
        // From 40, a report of 100 moves the smoothed value up by only 3, while a report of 20
        // brings it down by 19. The report of 1000 is past the bar of 340 and is left out, so a
        // congestion does not raise the bar it is measured against.
        udp->Update(1100, 100, c.dwJitter, 0);
        EXPECT_EQ(udp->GetSmoothJitter(), c.dwSmooth);
    }
}

TEST(SevereCongestionTest, UdpEpisode)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    auto udp = Make(CNetworkMonitorTypes::MONITOR_UDP);
    // This ordinary report must come first. The first report sets the smoothed jitter, and if that
    // were 500, the later jitters of 500 would not stand out against it.
    udp->Update(1000, 100, 40, 0);
    EXPECT_FALSE(udp->IsExperiencing());
    udp->Update(2000, 700, 500, 1000);
    udp->Update(3000, 700, 500, 2000);
    // Two abnormal reports are not enough for UDP; the third one starts the episode.
    EXPECT_FALSE(udp->IsExperiencing());
    udp->Update(4000, 700, 500, 4000);
    EXPECT_TRUE(udp->IsExperiencing());
    // These lines are traced by the IsExperiencing call itself, so the checks have to follow it.
    EXPECT_TRUE(trace.Contains("CUdpSevereCongestion::IsExperiencing m_networkParams.size = 3"));
    EXPECT_TRUE(trace.Contains("CSevereCongestion::DumpNetworkParams 3: when = 4000, RTT = 700, jitter = 500, "
                               "recv-rate = 4000"));
    // The estimate is the plain mean of the recorded receive rates: (1000 + 2000 + 4000) / 3 =
    // 2333, truncated.
    EXPECT_EQ(udp->GetAvailBW(), 2333u);

    // A normal report ends the episode; the last estimate survives it.
    udp->Update(5000, 100, 40, 9000);
    EXPECT_FALSE(udp->IsExperiencing());
    EXPECT_EQ(udp->GetSampleCount(), 0u);
    // The samples are gone, and the 9000 of the normal report has not entered the estimate.
    EXPECT_EQ(udp->GetAvailBW(), 2333u);
}

TEST(SevereCongestionTest, OldSamplesAgeOut)
{
    auto udp = Make(CNetworkMonitorTypes::MONITOR_UDP);
    udp->Update(500, 100, 40, 0);  // the first report sets the smoothed jitter
    udp->Update(1000, 700, 500, 1000);
    udp->Update(3000, 700, 500, 1000);
    udp->Update(6001, 700, 500, 1000);  // more than 5000 ms after the first
    // At 6001 the sample from 1000 is 5001 ms old and is dropped. The two that remain are too few
    // for an episode, although three abnormal reports came in.
    EXPECT_EQ(udp->GetSampleCount(), 2u);
    EXPECT_FALSE(udp->IsExperiencing());
}

TEST(SevereCongestionTest, TcpEpisode)
{
    auto tcp = Make(CNetworkMonitorTypes::MONITOR_TCP);
    tcp->Update(500, 100, 40, 0);
    EXPECT_EQ(tcp->GetSampleCount(), 0u);
    // Abnormal, normal, abnormal, abnormal (oldest first): 3 of 4.
    tcp->Update(1000, 1000, 600, 1000);
    // The jitter of 600 is past its bar of 490, but the round trip of 100 is not past 900. The
    // sample counts as normal, so one abnormal value alone does not suffice.
    tcp->Update(2000, 100, 600, 2000);
    tcp->Update(3000, 1000, 600, 4000);
    // Two abnormal samples of three do not make an episode; the next report makes it three of
    // four.
    EXPECT_FALSE(tcp->IsExperiencing());
    tcp->Update(3500, 1000, 600, 4000);
    EXPECT_TRUE(tcp->IsExperiencing());
    EXPECT_EQ(tcp->GetSampleCount(), 4u);

    // Two normal reports at the newest end empty it.
    tcp->Update(4000, 100, 40, 4000);
    tcp->Update(4500, 100, 40, 4000);
    EXPECT_FALSE(tcp->IsExperiencing());
    // The older abnormal samples go too, so the next episode has to build up from nothing.
    EXPECT_EQ(tcp->GetSampleCount(), 0u);

    // A quiet TCP detector records nothing until an abnormal report.
    tcp->Update(5000, 100, 40, 4000);
    EXPECT_EQ(tcp->GetSampleCount(), 0u);
}

TEST(SevereCongestionTest, TcpEstimateIsSmoothed)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    auto tcp = Make(CNetworkMonitorTypes::MONITOR_TCP);
    tcp->Update(500, 100, 40, 0);
    tcp->Update(1000, 1000, 600, 1000);
    tcp->Update(2000, 1000, 600, 2000);
    tcp->Update(3000, 1000, 600, 4000);
    // Each new rate is averaged half and half with the previous estimate: (1000 + 2000) / 2 =
    // 1500, then (1500 + 4000) / 2 = 2750. Recent rates therefore weigh more than in the plain
    // mean of 2333 checked below.
    EXPECT_EQ(tcp->GetAvailBW(), 2750u);  // 1000, then 1500, then 2750
    EXPECT_TRUE(trace.Contains("CTcpSevereCongestion::GetAvailBW m_dwLatestAvailBW = 2750, alpha = 0.500000 , dwAvgBW = 0, "
                               "delta = 2750"));
    EXPECT_EQ(tcp->CalcAverageRecvRate(), 2333u);
}

TEST(SevereCongestionTest, Factories)
{
    TrvTraceDoubleClient trace;
    trace.Clear();
    EXPECT_EQ(CreateSevereCongestion(CNetworkMonitorTypes::MONITOR_UDP, 300, nullptr), CM_ERROR_INVALID_ARG);
    EXPECT_TRUE(trace.Contains("Assert failed: pInstance"));

    // A raw pointer is used here because the switch function replaces the object through its
    // address, which a unique_ptr would not notice.
    CSevereCongestion* p = nullptr;
    ASSERT_EQ(CreateSevereCongestion(CNetworkMonitorTypes::MONITOR_UDP, 0, &p), CM_OK);
    // A limit of 0 selects the default of 300, at creation as well as in the setter checked
    // further down.
    EXPECT_EQ(p->GetMaxRTTLimit(), 300u);
    p->Update(500, 100, 40, 0);
    p->Update(1000, 700, 500, 1000);
    CSevereCongestion* pKept = p;
    // Switching to the mode already in use returns 0 and keeps the same object with its recorded
    // sample.
    EXPECT_EQ(SwitchSevereCongestion(&p, CNetworkMonitorTypes::MONITOR_UDP, CNetworkMonitorTypes::MONITOR_UDP, 500), 0);
    EXPECT_EQ(p, pKept);
    EXPECT_EQ(p->GetSampleCount(), 1u);
    // A real change of mode returns 1 and puts another detector into p. It takes the limit passed
    // in and starts without samples, so pKept no longer stands for the current detector.
    EXPECT_EQ(SwitchSevereCongestion(&p, CNetworkMonitorTypes::MONITOR_UDP, CNetworkMonitorTypes::MONITOR_TCP, 500), 1);
    EXPECT_NE(dynamic_cast<CTcpSevereCongestion*>(p), nullptr);
    EXPECT_EQ(p->GetMaxRTTLimit(), 500u);
    EXPECT_EQ(p->GetSampleCount(), 0u);
    p->SetMaxRTTLimit(0);
    EXPECT_EQ(p->GetMaxRTTLimit(), 300u);
    // Destroying goes through the pointer's address so that it can be reset to null.
    DestroySevereCongestion(&p);
    EXPECT_EQ(p, nullptr);
}

}  // namespace

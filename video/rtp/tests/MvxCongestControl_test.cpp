// Congestion control: delay levels, the first report, raise and lower steps
// on delay and loss, the critical bandwidth, options and outside bandwidth.
#include "video/rtp/MvxCongestControl.h"

#include <gtest/gtest.h>

#include <memory>

#include "video/rtp/tests/MvxCongestControlTestPeer.h"
#include "video/rtp/tests/MvxSendTestTools.h"

using namespace mvxsendtest;

namespace {

class RecordingCongestSink : public IMvxCongestControlSink
{
public:
    void OnCongestChange(unsigned long bandwidth) override { bandwidths.push_back(bandwidth); }
    void OnDelayChange(unsigned long delay) override { delays.push_back(delay); }
    void OnLossrateChange(unsigned long loss_rate) override { losses.push_back(loss_rate); }
    std::vector<unsigned long> bandwidths;
    std::vector<unsigned long> delays;
    std::vector<unsigned long> losses;
};

struct Control
{
    RecordingCongestSink sink;
    CMvxCongestControlEx cc;

    Control(uint32_t maxBw, uint32_t minBw, uint32_t initBw, MvxTransportMode conn) : cc(maxBw, minBw, initBw)
    {
        cc.Initalize(conn, &sink);
    }
    void Report(uint32_t delay, uint32_t jitter, uint32_t loss, uint32_t recv)
    {
        TNetStat s = {loss, delay, jitter, recv};
        cc.UpdateNetStatus(s);
    }
};

}  // namespace

TEST(MvxCongestControl, FirstReportTakesTheBaseDelayOnly)
{
    Control c(1000000, 100000, 200000, MVX_CONN_UDP);
    c.Report(80, 40, 0, 300000);
    EXPECT_TRUE(CMvxCongestControlExTestPeer::IsStarted(c.cc));
    EXPECT_EQ(80u, CMvxCongestControlExTestPeer::GetMinDelay(c.cc));
    EXPECT_EQ(20u, CMvxCongestControlExTestPeer::GetDelayResolution(c.cc));
    EXPECT_EQ(std::vector<unsigned long>{80}, c.sink.delays);
    EXPECT_TRUE(c.sink.losses.empty());
    EXPECT_TRUE(c.sink.bandwidths.empty());
    EXPECT_EQ(200000u, CMvxCongestControlExTestPeer::GetBandWidth(c.cc));
}

TEST(MvxCongestControl, DelayLevelsTable)
{
    struct Case
    {
        const char* name;
        uint32_t base;
        uint32_t unit;
        uint32_t accept;
        uint32_t near;
        uint32_t critical;
    } const kCases[] = {
        {"short base: unit floor 20", 30, 20, 5, 3, 12},
        {"80 ms", 80, 20, 8, 6, 16},
        {"300 ms", 300, 60, 10, 7, 20},
        {"600 ms", 600, 100, 12, 9, 18},
        {"1200 ms: unit ceiling 100", 1200, 100, 22, 17, 32},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Control ctl(1000000, 100000, 200000, MVX_CONN_UDP);
        ctl.Report(c.base, 10, 0, 0);
        EXPECT_EQ(c.unit, CMvxCongestControlExTestPeer::GetDelayResolution(ctl.cc));
        const uint32_t accept = CMvxCongestControlExTestPeer::AcceptDelay(ctl.cc);
        EXPECT_EQ(c.accept, accept);
        EXPECT_EQ(c.near, CMvxCongestControlExTestPeer::NearCongestDelay(ctl.cc, accept));
        EXPECT_EQ(c.critical, CMvxCongestControlExTestPeer::CritiDelay(ctl.cc));
    }
}

TEST(MvxCongestControl, BaseDelayWaitsForLowJitterAndFollowsTheMinimum)
{
    Control c(1000000, 100000, 200000, MVX_CONN_UDP);
    c.Report(400, 80, 0, 0);  // jitter too high to take it
    EXPECT_EQ(0u, CMvxCongestControlExTestPeer::GetMinDelay(c.cc));
    c.Report(300, 59, 0, 0);
    EXPECT_EQ(300u, CMvxCongestControlExTestPeer::GetMinDelay(c.cc));
    EXPECT_EQ(60u, CMvxCongestControlExTestPeer::GetDelayResolution(c.cc));
    c.Report(350, 10, 0, 0);
    EXPECT_EQ(300u, CMvxCongestControlExTestPeer::GetMinDelay(c.cc));
    c.Report(150, 200, 0, 0);  // later, any smaller delay counts
    EXPECT_EQ(150u, CMvxCongestControlExTestPeer::GetMinDelay(c.cc));
    EXPECT_EQ(30u, CMvxCongestControlExTestPeer::GetDelayResolution(c.cc));
}

TEST(MvxCongestControl, RaiseStepsWhileTheDelayStaysLow)
{
    struct Case
    {
        const char* name;
        uint32_t delay;
        uint32_t initBw;
        std::vector<unsigned long> reported;
    } const kCases[] = {
        // min(0.1, 0.05) x 200000 = 10000, raised to the floor 10240; then 5 %.
        {"below the near-congestion level", 100, 200000, {210240, 220752, 231789}},
        // 0.02 x 200000 = 4000, raised to the floor 5120.
        {"at the near-congestion level", 120, 200000, {205120, 210240, 215360}},
        // Above 307200 bit/s the step is at most 3 %: 12000 over the floor.
        {"above 307200 bit/s", 100, 400000, {412000, 424360, 437090}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Control ctl(1000000, 100000, c.initBw, MVX_CONN_UDP);
        ctl.Report(80, 40, 0, 0);
        ctl.Report(c.delay, 50, 0, 0);
        ctl.Report(c.delay, 50, 0, 0);
        EXPECT_TRUE(ctl.sink.bandwidths.empty());  // two in-range reports are not yet enough
        for (int i = 0; i < 3; ++i)
            ctl.Report(c.delay, 50, 0, 0);
        EXPECT_EQ(c.reported, ctl.sink.bandwidths);
    }
}

TEST(MvxCongestControl, RaiseStopsAtTheMaximumAndOnJitterOrRisingDelay)
{
    Control top(205000, 100000, 200000, MVX_CONN_UDP);
    top.Report(80, 40, 0, 0);
    for (int i = 0; i < 5; ++i)
        top.Report(100, 50, 0, 0);
    EXPECT_EQ(std::vector<unsigned long>{205000}, top.sink.bandwidths);

    Control jitter(1000000, 100000, 200000, MVX_CONN_UDP);
    jitter.Report(80, 40, 0, 0);
    for (int i = 0; i < 5; ++i)
        jitter.Report(100, 300, 0, 0);
    EXPECT_TRUE(jitter.sink.bandwidths.empty());

    // A UDP loss above 199 per mille blocks the raise without lowering.
    Control loss(1000000, 100000, 200000, MVX_CONN_UDP);
    loss.Report(80, 40, 0, 0);
    for (int i = 0; i < 5; ++i)
        loss.Report(100, 50, 200, 0);
    EXPECT_TRUE(loss.sink.bandwidths.empty());
    EXPECT_EQ(200000u, CMvxCongestControlExTestPeer::GetBandWidth(loss.cc));
}

TEST(MvxCongestControl, LowerOnCriticalDelay)
{
    Control c(1000000, 100000, 400000, MVX_CONN_UDP);
    c.Report(80, 40, 0, 0);
    // 20 units against a critical 16: rate 1, factor 0.9, step 0.08.
    c.Report(400, 150, 0, 0);
    EXPECT_EQ(std::vector<unsigned long>{368000}, c.sink.bandwidths);
    EXPECT_EQ(1u, CMvxCongestControlExTestPeer::GetDecNums(c.cc));
    // 40 units: rate 2, factor 0.8, step 0.16; the receiver's 80 % bound
    // (240000) is lower than 309120, so the step wins.
    c.Report(800, 150, 0, 300000);
    EXPECT_EQ(309120u, c.sink.bandwidths.back());
    // A falling delay, even above the critical level, does not lower.
    c.Report(700, 150, 0, 300000);
    EXPECT_EQ(2u, c.sink.bandwidths.size());
    EXPECT_EQ(0u, CMvxCongestControlExTestPeer::GetDecNums(c.cc));
}

TEST(MvxCongestControl, UdpLossAtTheCriticalRateTable)
{
    struct Case
    {
        const char* name;
        uint32_t recv;
        unsigned long expected;
    } const kCases[] = {
        {"receiver rate unknown", 0, 340000},
        {"receiver bound below the step", 300000, 340000},
        {"receiver bound between the step and the bandwidth", 450000, 382500},
        {"receiver bound above the bandwidth", 500000, 400001},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Control ctl(1000000, 100000, 400001, MVX_CONN_UDP);
        ctl.Report(80, 40, 0, 0);
        // 600 against 400 per mille: step 0.15, factor 0.85.
        ctl.Report(80, 40, 600, c.recv);
        EXPECT_EQ(c.expected, CMvxCongestControlExTestPeer::GetBandWidth(ctl.cc));
        EXPECT_EQ(1u, CMvxCongestControlExTestPeer::GetDecNums(ctl.cc));
        EXPECT_EQ(std::vector<unsigned long>{600}, ctl.sink.losses);
    }
}

TEST(MvxCongestControl, UdpLossRunOfDecreasesPauses)
{
    Control c(1000000, 10000, 400000, MVX_CONN_UDP);
    c.Report(80, 40, 0, 0);
    for (int i = 0; i < 6; ++i)
        c.Report(80, 40, 500, 0);
    EXPECT_EQ(6u, CMvxCongestControlExTestPeer::GetDecNums(c.cc));
    const uint32_t bw = CMvxCongestControlExTestPeer::GetBandWidth(c.cc);
    // Past five decreases in a row, a steady loss no longer lowers ...
    c.Report(80, 40, 500, 0);
    EXPECT_EQ(bw, CMvxCongestControlExTestPeer::GetBandWidth(c.cc));
    EXPECT_EQ(0u, CMvxCongestControlExTestPeer::GetDecNums(c.cc));
    // ... but the run starts over.
    c.Report(80, 40, 500, 0);
    EXPECT_EQ(1u, CMvxCongestControlExTestPeer::GetDecNums(c.cc));
    EXPECT_LT(CMvxCongestControlExTestPeer::GetBandWidth(c.cc), bw);
}

TEST(MvxCongestControl, TcpLossTable)
{
    struct Case
    {
        const char* name;
        uint32_t loss;
        uint32_t expected;
    } const kCases[] = {
        {"1 % blocks the raise only", 10, 400000},
        {"2 % blocks the raise only", 20, 400000},
        {"2.1 % lowers by 1.05 %", 21, 395800},
        {"40 % lowers by 20 %", 400, 320000},
        {"loss caps the step at 50 %", 1000, 200000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Control ctl(1000000, 100000, 400000, MVX_CONN_TCP);
        ctl.Report(80, 40, 0, 0);
        ctl.Report(100, 50, 0, 0);
        ctl.Report(100, 50, 0, 0);
        ctl.Report(100, 50, c.loss, 0);  // would be the third good report
        EXPECT_EQ(c.expected, CMvxCongestControlExTestPeer::GetBandWidth(ctl.cc));
    }
}

TEST(MvxCongestControl, CriticalBandwidthSlowsTheApproach)
{
    Control c(1000000, 100000, 400000, MVX_CONN_UDP);
    c.Report(80, 40, 0, 0);
    // 7 units: above the near-congestion level 6, below the accept level;
    // the receiver got within 30 % of the bandwidth: remembered.
    c.Report(140, 40, 0, 380000);
    EXPECT_EQ(400000u, CMvxCongestControlExTestPeer::GetCriticalBandWidth(c.cc));
    EXPECT_TRUE(c.sink.bandwidths.empty());
    for (int i = 0; i < 3; ++i)
        c.Report(100, 40, 0, 380000);
    // At the critical bandwidth the raise is the smallest step, 0.3 %.
    EXPECT_EQ(std::vector<unsigned long>{401200}, c.sink.bandwidths);
}

TEST(MvxCongestControl, OutsideBandwidthDuringDecreases)
{
    Control c(1000000, 100000, 400000, MVX_CONN_UDP);
    c.Report(80, 40, 0, 0);
    c.Report(80, 40, 600, 0);
    ASSERT_EQ(340000u, CMvxCongestControlExTestPeer::GetBandWidth(c.cc));
    uint32_t v = 500000;
    c.cc.SetOption(MVX_MM_OPT_INIT_BITRATE, &v);
    EXPECT_EQ(340000u, CMvxCongestControlExTestPeer::GetBandWidth(c.cc));
    EXPECT_EQ((std::vector<unsigned long>{340000, 340000}), c.sink.bandwidths);

    // Without a run of decreases it is taken, held to the limits, unreported.
    Control d(1000000, 100000, 400000, MVX_CONN_UDP);
    v = 2000000;
    d.cc.SetOption(MVX_MM_OPT_INIT_BITRATE, &v);
    EXPECT_EQ(1000000u, CMvxCongestControlExTestPeer::GetBandWidth(d.cc));
    v = 5;
    d.cc.SetOption(MVX_MM_OPT_INIT_BITRATE, &v);
    EXPECT_EQ(100000u, CMvxCongestControlExTestPeer::GetBandWidth(d.cc));
    EXPECT_TRUE(d.sink.bandwidths.empty());
}

TEST(MvxCongestControl, OptionsNetworkAndLifecycle)
{
    TraceRecorder traces;
    Control c(1000000, 100000, 400000, MVX_CONN_UDP);
    uint32_t v = 9;
    c.cc.SetOption(9, &v);
    EXPECT_TRUE(traces.Contains("CMvxCongestControlEx::SetOption, Error"));
    c.cc.SetOption(MVX_MM_OPT_CRITICAL_LR, nullptr);  // ignored
    v = 100;
    c.cc.SetOption(MVX_MM_OPT_CRITICAL_LR, &v);
    EXPECT_EQ(100u, CMvxCongestControlExTestPeer::GetCriticalLR(c.cc));
    v = MVX_CONN_UNKNOWN;
    c.cc.SetOption(MVX_MM_OPT_CONN_TYPE, &v);
    c.Report(80, 40, 0, 0);
    c.Report(80, 40, 900, 0);
    EXPECT_TRUE(traces.Contains("CMvxCongestControlEx::Dodec, ConnType: 0"));
    EXPECT_EQ(400000u, CMvxCongestControlExTestPeer::GetBandWidth(c.cc));

    MvxNetworkSetting net = {800000, 200000, 300000, MVX_CONN_UDP};
    c.cc.SetNetwork(net);
    EXPECT_EQ(300000u, CMvxCongestControlExTestPeer::GetBandWidth(c.cc));
    c.Report(80, 40, 900, 0);
    EXPECT_EQ(200000u, CMvxCongestControlExTestPeer::GetBandWidth(c.cc));  // step 0.5 held to the minimum

    c.cc.UnInitalize();
    EXPECT_FALSE(CMvxCongestControlExTestPeer::IsStarted(c.cc));
    c.Report(80, 40, 0, 0);  // no sink: traced, no crash
    c.Report(80, 40, 900, 0);
    EXPECT_EQ(200000u, CMvxCongestControlExTestPeer::GetBandWidth(c.cc));
}

TEST(MvxCongestControl, FactoryPair)
{
    RecordingCongestSink sink;
    IMvxCongestControl* p = nullptr;
    EXPECT_EQ(-1, IMvxCongestControlManger::CreateInstance(p, nullptr, 1, 1, 1));
    EXPECT_EQ(nullptr, p);
    ASSERT_EQ(0, IMvxCongestControlManger::CreateInstance(p, &sink, 1000000, 100000, 300000));
    ASSERT_NE(nullptr, p);
    p->Initalize(MVX_CONN_TCP, &sink);
    TNetStat s = {0, 80, 10, 0};
    p->UpdateNetStatus(s);
    EXPECT_EQ(std::vector<unsigned long>{80}, sink.delays);
    IMvxCongestControlManger::DestroyInstance(p);
    EXPECT_EQ(nullptr, p);
}

// The class's named constants, those its operations use and the five it
// only declares.
TEST(MvxCongestControl, NamedConstants)
{
    struct Case
    {
        const char* name;
        uint32_t value, expected;
    } const kCases[] = {
        {"MVX_DELAY_MIN_UNIT", CMvxCongestControlEx::MVX_DELAY_MIN_UNIT, 20},
        {"MVX_DELAY_MAX_UNIT", CMvxCongestControlEx::MVX_DELAY_MAX_UNIT, 100},
        {"MVX_LOSSRATE_UNIT", CMvxCongestControlEx::MVX_LOSSRATE_UNIT, 1000},
        {"MVX_DEFAULT_ACCEPT_DELAY", CMvxCongestControlEx::MVX_DEFAULT_ACCEPT_DELAY, 100},
        {"MVX_DEFAULT_CRITICAL_DELAY", CMvxCongestControlEx::MVX_DEFAULT_CRITICAL_DELAY, 250},
        {"MVX_CRI_RELATIVE_DELAY", CMvxCongestControlEx::MVX_CRI_RELATIVE_DELAY, 300},
        {"MVX_CONGEST_RELATIVE_DELAY", CMvxCongestControlEx::MVX_CONGEST_RELATIVE_DELAY, 600},
        {"MVX_INIT_ACCE_COEFF", CMvxCongestControlEx::MVX_INIT_ACCE_COEFF, 2},
        {"MVX_INIT_CRI_COFF", CMvxCongestControlEx::MVX_INIT_CRI_COFF, 4},
        {"MVX_HIGHER_CRI_COEFF", CMvxCongestControlEx::MVX_HIGHER_CRI_COEFF, 3},
        {"MVX_HEV_DELAY", CMvxCongestControlEx::MVX_HEV_DELAY, 500},
        {"MVX_SPI_DELAY", CMvxCongestControlEx::MVX_SPI_DELAY, 1000},
        {"MVX_MIN_BITRATE", CMvxCongestControlEx::MVX_MIN_BITRATE, 4096},
        {"MVX_DEF_BITRATE", CMvxCongestControlEx::MVX_DEF_BITRATE, 409600},
        {"MVX_MAX_BITRATE", CMvxCongestControlEx::MVX_MAX_BITRATE, 1536000},
        {"MVX_INIT_BITRATE", CMvxCongestControlEx::MVX_INIT_BITRATE, 409600},
        {"MVX_CRITICAL_LR", CMvxCongestControlEx::MVX_CRITICAL_LR, 500},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, c.expected);
    }
}

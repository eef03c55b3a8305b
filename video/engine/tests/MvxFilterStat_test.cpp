// Packet counting into filter reports, the report ring's smoothed pass rate
// and the combined uplink/downlink percentage.
#include "video/engine/MvxFilterStat.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

// Reaches the calculator's rounding of the combined rate.
struct CMvxPassRateCalcTestPeer
{
    static int xCombinePassRate(float fUplink, float fDownlink)
    {
        return CMvxPassRateCalc::xCombinePassRate(fUplink, fDownlink);
    }
};

namespace {

// Records the reports the statistics sink sends; everything else refuses.
class CRecordingController : public IMvxEncodeControllerForEngine
{
public:
    // The counts are constants because the controller lives on the test's stack and must not be
    // deleted through Release.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    uint32_t QueryInterface(const KBIID&, void**) override { return MVX_E_NOINTERFACE; }
    int32_t UpdateStat(uint32_t, MvxFilterType, int, unsigned char, bool) override { return MVX_E_NOTIMPL; }
    int32_t UpdateFilterInfo(int32_t nSrcID, CMvxFilterInfo* pFilterInfo) override
    {
        EXPECT_EQ(1, nSrcID);
        // Stores a copy, since the pointer is only known to be good during the call.
        reports.push_back(*pFilterInfo);
        return MVX_S_OK;
    }
    int32_t SetFecRedunancy(float, bool, bool) override { return MVX_E_NOTIMPL; }
    int32_t SetPaddingStat(MvxPaddingStat*) override { return MVX_E_NOTIMPL; }
    int32_t SetEncodeUpdateParamSink(IMvxEncodeUpdateParamSink*) override { return MVX_E_NOTIMPL; }
    int32_t SetSourceInfo(MvxVideoSourceInfoType*) override { return MVX_E_NOTIMPL; }
    int32_t IsReachMaxMode(bool&) override { return MVX_E_NOTIMPL; }
    int32_t IsReachMinMode(bool&) override { return MVX_E_NOTIMPL; }
    int32_t GetEncodeConfiguration(CMvxEncodeParam*) override { return MVX_E_NOTIMPL; }
    int32_t GetMinMaxLevelBitrate(uint32_t&, uint32_t&) override { return MVX_E_NOTIMPL; }
    int32_t SetActualCaptureSize(MvxVideoFormat&) override { return MVX_E_NOTIMPL; }

    std::vector<CMvxFilterInfo> reports;
};

// The braces set the remaining fields to zero, so a report made here carries no base-loss flag.
CMvxFilterInfo Report(uint32_t timestamp, uint32_t in, uint32_t out)
{
    CMvxFilterInfo info = {};
    info.timestamp = timestamp;
    info.inputBytes = in;
    info.outputBytes = out;
    return info;
}

TEST(MvxFilterStat, PeriodicReportCountsTheFirstPacketAndRestarts)
{
    CRecordingController controller;
    CMvxFilterStat stat(&controller);
    // 1000-byte packets every 100 ms from 1000; the one at 1500 ends the period.
    for (uint32_t t = 1000; t <= 1500; t += 100)
        ASSERT_EQ(MVX_S_OK, stat.UpdateStat(t, MVX_PACKET_PASS, 1000, 1, false));
    // 1500 - 1000 reaches the period of 500 ms. The packet that ends it is counted before the
    // report goes out, so six packets of 1000 bytes make 6000.
    ASSERT_EQ(1u, controller.reports.size());
    EXPECT_EQ(1500u, controller.reports[0].timestamp);
    EXPECT_EQ(0u, controller.reports[0].BaseLostFlag);
    EXPECT_EQ(6000u, controller.reports[0].inputBytes);
    EXPECT_EQ(6000u, controller.reports[0].outputBytes);

    // The next period starts empty at 1500: drops count as offered only.
    for (uint32_t t = 1600; t <= 2000; t += 100)
        stat.UpdateStat(t, t % 200 ? MVX_PACKET_DROP : MVX_PACKET_PASS, 500, 3, false);
    ASSERT_EQ(2u, controller.reports.size());
    // Five packets of 500 bytes were offered; those at 1600, 1800 and 2000 passed, as their times
    // divide by 200, which gives 2500 in and 1500 out.
    EXPECT_EQ(2500u, controller.reports[1].inputBytes);
    EXPECT_EQ(1500u, controller.reports[1].outputBytes);
}

TEST(MvxFilterStat, BaseLayerDropReportsAtOnceAtMostEvery400ms)
{
    CRecordingController controller;
    CMvxFilterStat stat(&controller);
    stat.UpdateStat(1000, MVX_PACKET_DROP, 800, 0, false);
    stat.UpdateStat(1300, MVX_PACKET_DROP, 800, 0, false);
    stat.UpdateStat(1399, MVX_PACKET_PASS, 800, 1, false);
    stat.UpdateStat(1400, MVX_PACKET_DROP, 800, 0, false);
    // Priority 0 marks the base layer here. The drop at 1000 reports without waiting, the one at
    // 1300 comes only 300 ms later and stays silent, and 1400 is exactly 400 ms after the first,
    // which is enough.
    ASSERT_EQ(2u, controller.reports.size());
    for (const CMvxFilterInfo& r : controller.reports) {
        EXPECT_EQ(1u, r.BaseLostFlag);
        // A base-loss report carries only the flag and the time; the bytes counted so far stay
        // with the running period.
        EXPECT_EQ(0u, r.inputBytes);
        EXPECT_EQ(0u, r.outputBytes);
    }
    EXPECT_EQ(1000u, controller.reports[0].timestamp);
    EXPECT_EQ(1400u, controller.reports[1].timestamp);

    // The base-loss reports did not end the period: its bytes (three
    // dropped base packets offered, one passed) come with the next report.
    stat.UpdateStat(1500, MVX_PACKET_PASS, 100, 1, false);
    ASSERT_EQ(3u, controller.reports.size());
    EXPECT_EQ(0u, controller.reports[2].BaseLostFlag);
    // Four packets of 800 and one of 100 make 3300 offered; the passed ones are 800 at 1399 and
    // 100 at 1500, so 900.
    EXPECT_EQ(3300u, controller.reports[2].inputBytes);
    EXPECT_EQ(900u, controller.reports[2].outputBytes);
}

TEST(MvxFilterStat, FecAndLowestPriorityPacketsAreNotCounted)
{
    CRecordingController controller;
    CMvxFilterStat stat(&controller);
    stat.UpdateStat(1000, MVX_PACKET_PASS, 1000, 2, false);
    stat.UpdateStat(1100, MVX_PACKET_PASS, 700, 2, true);
    stat.UpdateStat(1200, MVX_PACKET_DROP, 700, 5, true);
    stat.UpdateStat(1300, MVX_PACKET_PASS, 700, 15, false);
    stat.UpdateStat(1400, MVX_PACKET_DROP, 700, 15, false);
    // An uncounted packet still moves the clock: this one adds no bytes, yet its time ends the
    // period that began at 1000 and triggers the report.
    stat.UpdateStat(1500, MVX_PACKET_PASS, 700, 15, false);
    ASSERT_EQ(1u, controller.reports.size());
    EXPECT_EQ(1000u, controller.reports[0].inputBytes);
    EXPECT_EQ(1000u, controller.reports[0].outputBytes);
}

TEST(MvxFilterStat, RefusesUnusablePacketsAndMissingController)
{
    CRecordingController controller;
    CMvxFilterStat stat(&controller);
    EXPECT_EQ(MVX_E_INVALIDARG, stat.UpdateStat(1000, MVX_PACKET_NOUSE, 100, 1, false));
    EXPECT_EQ(MVX_E_INVALIDARG, stat.UpdateStat(1000, MVX_PACKET_PASS, 0, 1, false));
    EXPECT_EQ(MVX_E_INVALIDARG, stat.UpdateStat(1000, MVX_PACKET_PASS, -5, 1, false));
    // The constructor accepts a null controller; the error shows only when a packet is reported.
    CMvxFilterStat orphan(nullptr);
    EXPECT_EQ(MVX_E_POINTER, orphan.UpdateStat(1000, MVX_PACKET_PASS, 100, 1, false));

    CMvxFilterStat* pCreated = CMvxFilterStat::xCreate(&controller);
    ASSERT_NE(nullptr, pCreated);
    EXPECT_EQ(MVX_S_OK, CMvxFilterStat::xDestroy(pCreated));
    // xDestroy also clears the caller's pointer, so it cannot be used after the object is gone.
    EXPECT_EQ(nullptr, pCreated);
}

TEST(MvxFilterStatistcs, SmoothedRateWeighsNewerReportsMore)
{
    // The arguments are the capacity in reports, the interval between reports in ms and the factor
    // by which the weight falls with each older report.
    CMvxFilterStatistcs ring(10, 500, 0.8f);
    for (uint32_t t = 0; t <= 1500; t += 500) {
        CMvxFilterInfo info = Report(t, 1000, 500);
        ASSERT_EQ(MVX_S_OK, ring.UpdateFilterInfo(&info));
    }
    float fRate = 0.0f;
    // A span of 2000 ms at 500 ms apart asks for four reports, exactly what the loop stored. The
    // newest weighs 1, the next 0.8 and so on. Both sums start at 1, so the result is about
    // 0.50017 and not 0.5.
    ASSERT_EQ(MVX_S_OK, ring.CalcFilterPassRate(&fRate, 2000));
    // in = 1 + 1000 x (1 + 0.8 + 0.64 + 0.512), out = 1 + 500 x the same.
    EXPECT_NEAR(1477.0 / 2953.0, fRate, 1e-4);
    EXPECT_NEAR(0.5002, fRate, 1e-4);
}

TEST(MvxFilterStatistcs, FullRingKeepsTheNewestAndWindowCutsOlderReports)
{
    // Five reports go into four places, so the one at 2000 replaces the one at 0. The remaining
    // four pass everything, and equal sums give exactly 1.
    CMvxFilterStatistcs ring(4, 500, 0.8f);
    // Only the report at 0 passes nothing; once overwritten the rate is 1.
    for (uint32_t t = 0; t <= 2000; t += 500) {
        CMvxFilterInfo info = Report(t, 1000, t == 0 ? 0 : 1000);
        ring.UpdateFilterInfo(&info);
    }
    float fRate = 0.0f;
    ASSERT_EQ(MVX_S_OK, ring.CalcFilterPassRate(&fRate, 2000));
    EXPECT_FLOAT_EQ(1.0f, fRate);

    // A window of 1000 ms takes the three newest reports only (the oldest
    // kept one is 1500 ms older than the newest).
    CMvxFilterStatistcs cut(10, 500, 0.8f);
    const uint32_t kOut[] = {0, 0, 1000, 1000, 1000};
    for (uint32_t i = 0; i < 5; ++i) {
        CMvxFilterInfo info = Report(i * 500, 1000, kOut[i]);
        cut.UpdateFilterInfo(&info);
    }
    // The window includes its edge: the reports at 2000, 1500 and 1000 count, the last being
    // exactly 1000 ms older than the newest. The two that passed nothing stay out.
    ASSERT_EQ(MVX_S_OK, cut.CalcFilterPassRate(&fRate, 1000));
    EXPECT_FLOAT_EQ(1.0f, fRate);
    ASSERT_EQ(MVX_S_OK, cut.CalcFilterPassRate(&fRate, 2000));
    // Over 2000 ms all five reports count: the passing ones weigh 2.44 and the failing ones
    // 0.9216, so the rate is about 2441 / 3362.6, or 0.73.
    EXPECT_LT(fRate, 0.9f);
}

TEST(MvxFilterStatistcs, TooLittleHistoryLeavesTheRateAtOne)
{
    CMvxFilterStatistcs ring(0, 500, 0.8f); // raised to one entry
    // Preset to a value that is neither 0 nor 1, so the 1.0 expected below proves that a failing
    // call still writes the rate.
    float fRate = 0.25f;
    EXPECT_EQ(MVX_E_POINTER, ring.CalcFilterPassRate(&fRate, 500));
    EXPECT_FLOAT_EQ(1.0f, fRate);

    CMvxFilterInfo info = Report(100, 1000, 0);
    ring.UpdateFilterInfo(&info);
    fRate = 0.25f;
    // 1000 / 500 asks for two reports and the ring holds one. This is a different error from that
    // of an empty ring, but the rate falls back to 1 in both.
    EXPECT_EQ(MVX_E_FAIL, ring.CalcFilterPassRate(&fRate, 1000)); // needs two
    EXPECT_FLOAT_EQ(1.0f, fRate);
    ASSERT_EQ(MVX_S_OK, ring.CalcFilterPassRate(&fRate, 500));
    // One report is enough for 500 ms: the sums are 1 + 1000 in and 1 + 0 out, so a link that
    // passes nothing yields slightly more than 0.
    EXPECT_NEAR(1.0 / 1001.0, fRate, 1e-6);

    EXPECT_EQ(MVX_E_POINTER, ring.UpdateFilterInfo(nullptr));
    ring.ResetFilterStatistcs();
    // After a reset the ring answers as a new one does, with the error for an empty history.
    EXPECT_EQ(MVX_E_POINTER, ring.CalcFilterPassRate(&fRate, 500));
    EXPECT_EQ(MVX_E_POINTER, ring.CalcFilterPassRate(nullptr, 500));

    // A report interval of 0 asks for no history instead of dividing by it.
    CMvxFilterStatistcs noInterval(4, 0, 0.8f);
    noInterval.UpdateFilterInfo(&info);
    EXPECT_EQ(MVX_S_OK, noInterval.CalcFilterPassRate(&fRate, 500));
}

TEST(MvxPassRateCalc, CombinedPercentage)
{
    // The percentage is the product of both rates, clamped and rounded to the nearest whole
    // number: 0.995 gives 99.5 and so 100, while 0.994 gives 99.4 and so 99. The last case matters
    // because converting NaN to int is undefined in C++, so it has to become 0 before the
    // conversion.
    struct Case {
        const char* name;
        float up;
        float down;
        int percent;
    } const kCases[] = {
        {"0.995 rounds up to 100", 0.995f, 1.0f, 100},
        {"0.994 rounds down to 99", 0.994f, 1.0f, 99},
        {"product of both links", 0.5f, 0.5f, 25},
        {"above one is clamped", 1.5f, 1.0f, 100},
        {"negative is clamped", -0.5f, 1.0f, 0},
        {"nothing passed", 0.0f, 1.0f, 0},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 1.0f, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.percent, CMvxPassRateCalcTestPeer::xCombinePassRate(c.up, c.down));
    }
}

TEST(MvxPassRateCalc, DownlinkCountsOnlyInSingleLayerMode)
{
    CMvxPassRateCalc calc(100);
    int nRate = -1;
    EXPECT_EQ(MVX_E_POINTER, calc.CalcDataPassRate(&nRate, 2000)); // no uplink report
    for (uint32_t t = 0; t <= 2000; t += 500) {
        // Source 1 is the uplink, with reports 500 ms apart; source 0 is the downlink, with
        // reports 1000 ms apart.
        CMvxFilterInfo up = Report(t, 1000, 1000);
        ASSERT_EQ(MVX_S_OK, calc.UpdateFilterInfo(1, &up));
    }
    CMvxFilterInfo down = Report(2000, 1000, 500);
    ASSERT_EQ(MVX_S_OK, calc.UpdateFilterInfo(0, &down));

    ASSERT_EQ(MVX_S_OK, calc.CalcDataPassRate(&nRate, 2000));
    // The downlink report passes only half, but it has no influence while the single-layer flag is
    // off.
    EXPECT_EQ(100, nRate);

    calc.SetSingleLayerFlag(true);
    // One downlink report, two needed for 2000 ms at 1000 ms apart.
    EXPECT_EQ(MVX_E_FAIL, calc.CalcDataPassRate(&nRate, 2000));
    down.timestamp = 3000;
    calc.UpdateFilterInfo(0, &down);
    ASSERT_EQ(MVX_S_OK, calc.CalcDataPassRate(&nRate, 2000));
    // The two downlink reports give slightly over 0.5 because both sums start at 1; times an
    // uplink rate of 1 this rounds to 50.
    EXPECT_EQ(50, nRate);

    calc.ResetRassRateCalc();
    EXPECT_EQ(MVX_E_POINTER, calc.CalcDataPassRate(&nRate, 2000));
    // A null result pointer gives MVX_S_FALSE here, whereas the ring's own CalcFilterPassRate
    // answers MVX_E_POINTER.
    EXPECT_EQ(MVX_S_FALSE, calc.CalcDataPassRate(nullptr, 2000));
}

TEST(MvxPassRateCalc, EmptyDownlinkCountsAsPassingAndRingOfOne)
{
    CMvxPassRateCalc calc(1); // downlink ring of 0 raised to 1
    calc.SetSingleLayerFlag(true);
    CMvxFilterInfo up = Report(500, 1000, 1000);
    calc.UpdateFilterInfo(1, &up);
    int nRate = -1;
    ASSERT_EQ(MVX_S_OK, calc.CalcDataPassRate(&nRate, 500));
    // With no downlink report its rate stays at 1, so the uplink alone decides, even in
    // single-layer mode.
    EXPECT_EQ(100, nRate);

    for (uint32_t t = 1000; t <= 3000; t += 1000) {
        // Only the last of the three reports passes anything, so a ring that kept an older one
        // could not reach the 25 expected below: 251 / 1001 is about 0.2507.
        CMvxFilterInfo down = Report(t, 1000, t == 3000 ? 250 : 0);
        calc.UpdateFilterInfo(0, &down);
    }
    ASSERT_EQ(MVX_S_OK, calc.CalcDataPassRate(&nRate, 500));
    EXPECT_EQ(25, nRate); // only the newest downlink report is kept
}

TEST(MvxPassRateCalc, RoutesBySourceId)
{
    CMvxPassRateCalc calc(10);
    CMvxFilterInfo info = Report(0, 10, 10);
    EXPECT_EQ(MVX_E_INVALIDARG, calc.UpdateFilterInfo(1, nullptr));
    // An identifier other than 0 or 1 is not an error but is answered with MVX_S_FALSE, while a
    // null report is refused even for a valid identifier.
    EXPECT_EQ(MVX_S_FALSE, calc.UpdateFilterInfo(2, &info));
    EXPECT_EQ(MVX_S_FALSE, calc.UpdateFilterInfo(-1, &info));
    EXPECT_EQ(MVX_S_OK, calc.UpdateFilterInfo(0, &info));
    EXPECT_EQ(MVX_S_OK, calc.UpdateFilterInfo(1, &info));
}

} // namespace

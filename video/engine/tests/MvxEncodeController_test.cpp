// The encode controller against the real camera and desktop generators: its
// settings, capture choice, bandwidth and FEC arithmetic, and the level
// adaptation driven by packet statistics on an injected clock.
#include "video/engine/MvxEncodeControllerImp.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "video/engine/tests/MvxEncodeControllerTestPeer.h"
#include "video/platform/MvxTrace.h"

namespace {

// Runs encode controllers built by the real factory and compares their levels with those of a
// separately created camera generator, so most expectations follow the level table. Time comes
// from this global, which FakeClock returns and tests move by hand before sending a report.
// Reports go in as uplink or downlink statistics or, in the last test, as single packets. Results
// come back through the current level, the encode configuration, the recording sinks and the trace
// lines.
uint32_t g_nNowMs = 0;
uint32_t FakeClock()
{
    return g_nNowMs;
}

// Lets unique_ptr give the controller back through its own Release instead of delete.
struct ReleaseController
{
    void operator()(CMvxEncodeController* p) const { p->Release(); }
};
using ControllerPtr = std::unique_ptr<CMvxEncodeController, ReleaseController>;

ControllerPtr MakeController()
{
    IMvxEncodeController* pFace = CreateEncodeController(EncodeController_Adaptor_Based);
    EXPECT_NE(nullptr, pFace);
    // The test peer works on the concrete class, hence the cast from the interface. The fake clock
    // goes in before the controller is handed out, so every later report is timed by the test.
    CMvxEncodeController* p = static_cast<CMvxEncodeController*>(pFace);
    CMvxEncodeControllerTestPeer::SetClock(*p, FakeClock);
    return ControllerPtr(p);
}

// The camera level table the controller moves through, for expectations.
struct CameraTable
{
    // Creates the generator for the same source type the controller starts with, so levels looked
    // up here can be compared directly with the controller's.
    CameraTable() : gen(CMvxEncodeParamFactory::Create(SourceType_Meeting_SVC)) {}
    ~CameraTable() { gen->Release(); }
    IMvxEncodeParamGenerator* gen;
};

class CCountingUpdateSink : public IMvxEncodeUpdateParamSink
{
public:
    int32_t OnEncodeParamModified() override
    {
        // Tests compare this number before and after a call to see whether a setter really changed
        // the encoding or returned early.
        ++count;
        return MVX_S_OK;
    }
    int count = 0;
};

class CRecordingCaptureSink : public IMvxEncodeControllerSink
{
public:
    int32_t OnCaptureParamModified(MvxCameraCapability param) override
    {
        // The choice is recorded before the answer is returned, so the vector's size tells how
        // often a new capture format was asked for and its last entry which one is current.
        seen.push_back(param);
        return answer;
    }
    std::vector<MvxCameraCapability> seen;
    int32_t answer = MVX_S_OK;
};

// Collects the engine's trace lines while installed.
class CRecordingTraceSink : public IMvxTraceSink
{
public:
    // The sink is installed for the whole process. Tests declare it before the controller, so it
    // sees the controller's first lines and outlives the controller, since locals are destroyed in
    // reverse order.
    CRecordingTraceSink() { CMvxTrace::instance()->SetTraceSink(this); }
    ~CRecordingTraceSink() { CMvxTrace::instance()->SetTraceSink(nullptr); }
    int32_t Trace(uint32_t, const char* text, int32_t) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        lines.emplace_back(text);
        return 0;
    }
    // Counts lines that contain the text anywhere, from construction on. A line counts once
    // however often the text occurs in it, and nothing is reset between calls, so later
    // expectations include earlier matches.
    size_t Count(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        }));
    }
    std::vector<std::string> lines;

private:
    std::mutex m_lock;
};

CMvxEncodeParam Config(CMvxEncodeController& c)
{
    // Zeroed first, so a field the controller does not fill reads as 0 instead of a random value.
    CMvxEncodeParam p = {};
    EXPECT_EQ(MVX_S_OK, c.GetEncodeConfiguration(&p));
    return p;
}

int32_t SetUplink(CMvxEncodeController& c, uint32_t bw)
{
    // Everything but the evaluated bandwidth, in bits per second, stays zero.
    TUpLinkNetStat stat = {};
    stat.dwEvaluateBandwidth = bw;
    return c.UpdateUpLinkStat(&stat, 0);
}

uint32_t Scaled(uint32_t bw, float factor)
{
    // The product is cut off, not rounded: 400000 times 1.05f is slightly under 420000 in single
    // precision and gives 419999. Expected bandwidths use this helper so that a level border is
    // not missed by one bit per second.
    return static_cast<uint32_t>(static_cast<int64_t>(static_cast<float>(bw) * factor));
}

TEST(MvxEncodeController, StartsAsSingleLayerCameraAtTheDefaultLevel)
{
    CameraTable table;
    ControllerPtr c = MakeController();
    EXPECT_EQ(table.gen->GetDefaultLevel(Video_Resolution_360P), CMvxEncodeControllerTestPeer::GetCurrentLevel(*c));
    const CMvxEncodeParam p = Config(*c);
    EXPECT_EQ(1, p.mode_num); // only the top layer while single-layer
    EXPECT_EQ(640u, p.encode_width[0]);
    EXPECT_EQ(360u, p.encode_height[0]);
    EXPECT_EQ(1, p.rc_mode);
    EXPECT_EQ(1, p.enable_long_term_reference);
    EXPECT_FALSE(p.enable_multiple_slice);
    EXPECT_FALSE(p.enable_periodic_intra);
    EXPECT_EQ(0, p.nDenoiseType);

    bool bReached = true;
    EXPECT_EQ(MVX_S_OK, c->IsReachMinMode(bReached));
    EXPECT_FALSE(bReached);
    EXPECT_EQ(MVX_S_OK, c->IsReachMaxMode(bReached));
    EXPECT_FALSE(bReached);

    uint32_t nMin = 0, nMax = 0;
    ASSERT_EQ(MVX_S_OK, c->GetMinMaxLevelBitrate(nMin, nMax));
    // The controller plans with 85 percent of the bandwidth, so a level's rate is turned back into
    // the bandwidth it needs: 408000 * 100 / 85 = 480000. Multiplying first keeps the integer
    // division from losing digits.
    EXPECT_EQ(table.gen->GetLevelBitRate(table.gen->GetDefaultLevel(0), LAYSELECT_TOP) * 100 / 85, nMin);
    EXPECT_EQ(table.gen->GetLevelBitRate(table.gen->GetMaxLevel(2), LAYSELECT_TOP) * 100 / 85, nMax);

    // Leaving single-layer mode: all layers, multiple slices with four.
    ASSERT_EQ(MVX_S_OK, c->SetP2Pmode(false));
    const CMvxEncodeParam multi = Config(*c);
    EXPECT_EQ(0, multi.enable_long_term_reference);
    // Compares two conditions instead of fixing the layer count: slices must be on with four
    // layers and off with two or three.
    EXPECT_EQ(multi.mode_num == 4, multi.enable_multiple_slice);
    EXPECT_GE(multi.mode_num, 2);
}

TEST(MvxEncodeController, LevelDownRatio)
{
    // The ratio is the lower level's rate as a percentage of the current one, minus 10, and at
    // most 75. 500000 of 1000000 gives 50 - 10 = 40, while 97 percent gives 87 and is cut to 75.
    // The subtraction is unsigned, so 5 percent minus 10 becomes a huge number and also ends at
    // 75.
    struct Case {
        const char* name;
        uint32_t lower;
        uint32_t rate;
        int ratio;
    } const kCases[] = {
        {"half the rate below", 500000, 1000000, 40},
        {"60 percent below", 600, 1000, 50},
        {"80 percent below", 800000, 1000000, 70},
        {"close neighbours cap at 75", 970000, 1000000, 75},
        {"equal neighbours cap at 75", 1000, 1000, 75},
        {"under a tenth wraps to the cap", 50, 1000, 75},
        {"nothing below wraps to the cap", 0, 1000, 75},
        {"no rate at the level", 1000, 0, 75},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.ratio, CMvxEncodeControllerTestPeer::CalcLevelDownRatio(c.lower, c.rate));
    }
}

TEST(MvxEncodeController, LevelDownStep)
{
    // The result is a difference to add to the current level, not a new level. It is the distance
    // to the match, held between -4 and -1 and then cut so the level stays at 0 or above: 13 to 8
    // is -5 and becomes -4, 1 to 5 is +4 and becomes -1, and level 0 gives 0.
    struct Case {
        const char* name;
        int cur;
        int match;
        int delta;
    } const kCases[] = {
        {"far below: four levels at most", 13, 2, -4},
        {"five below: four", 13, 8, -4},
        {"three below", 13, 10, -3},
        {"match is the level itself: one", 13, 13, -1},
        {"match above: one", 13, 15, -1},
        {"never below zero", 2, 0, -2},
        {"level zero stays", 0, 0, 0},
        {"level one to zero", 1, 5, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.delta, CMvxEncodeControllerTestPeer::CalcLevelDownStep(c.cur, c.match));
    }
}

TEST(MvxEncodeController, DownlinkRedundancy)
{
    CMvxEncodeParam single = {};
    single.mode_num = 1;
    single.encode_width[0] = 640;
    single.encode_height[0] = 360;
    single.max_target_bitrate[0] = 500000;

    // At state 7 layer 0 needs 64000 * 0.7 * 1.1 = 49280 for FEC, which makes a total of 113280.
    // Layer 1 brings FEC to 150080 and adds 244000 + 150080, giving 507360. Layer 2 brings FEC to
    // 368480 and adds 764000 + 368480, giving 1639840. The percentage is FEC over total, cut off:
    // 368480 / 1639840 is 22. With 400000 of bandwidth the sum passes the limit at layer 1, so
    // layer 2 is left out.
    CMvxEncodeParam three = {};
    three.mode_num = 3;
    const uint32_t kW[] = {160, 320, 640}, kH[] = {90, 180, 360};
    const int32_t kRate[] = {64000, 180000, 520000};
    for (int l = 0; l < 3; ++l) {
        three.encode_width[l] = kW[l];
        three.encode_height[l] = kH[l];
        three.max_target_bitrate[l] = kRate[l];
    }

    struct Case {
        const char* name;
        const CMvxEncodeParam* param;
        int loss;
        int bandwidth;
        int percent;
        int64_t fec;
        int64_t total;
    } const kCases[] = {
        {"loss below the first state: none", &single, 10, 10000000, 0, 0, 500000},
        {"one 360p layer at state 2", &single, 60, 10000000, 10, 60000, 560000},
        // Factors 1.1, 0.8, 0.6 at base 70; each layer adds the running sums.
        {"three layers at state 7", &three, 400, 10000000, 22, 368480, 1639840},
        {"bandwidth stops after the second layer", &three, 400, 400000, 29, 150080, 507360},
        {"unknown downlink counts layer 0 only", &three, 400, -1, 43, 49280, 113280},
        {"no layers", nullptr, 400, -1, 0, 0, 0},
    };
    const CMvxEncodeParam empty = {};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starting at -1 shows that both outputs are written even when the answer is zero, as with
        // no layers.
        int64_t fec = -1, total = -1;
        EXPECT_EQ(c.percent,
                  CMvxEncodeControllerTestPeer::CalcRedundancyPercent(c.param ? *c.param : empty, c.loss, c.bandwidth, fec,
                                                              total));
        EXPECT_EQ(c.fec, fec);
        EXPECT_EQ(c.total, total);
    }
}

TEST(MvxEncodeController, AvailableUplinkAfterFecAndPadding)
{
    CameraTable table;
    // A new share weighs 0.2 and the previous one 0.8: 0.16 + 0.10 = 0.26.
    const float kSmooth026 = 0.2f * 0.8f + 0.5f * 0.2f;
    struct Case {
        const char* name;
        uint32_t uplink;
        void (*setup)(CMvxEncodeController&);
        uint32_t available;
    } const kCases[] = {
        {"no FEC", 560000, [](CMvxEncodeController&) {}, 560000},
        {"smoothed share capped at 0.7", 2000000,
         [](CMvxEncodeController& c) { c.SetFecRedunancy(0.9f, true, false); }, Scaled(2000000, 1.0f - 0.7f)},
        {"smoothing 0.2 then 0.5 gives 0.26", 900000,
         [](CMvxEncodeController& c) {
             // With the second argument true the share is taken over at once. The next call passes
             // false, so 0.5 is only blended into the 0.2 already there.
             c.SetFecRedunancy(0.2f, true, false);
             c.SetFecRedunancy(0.5f, false, false);
         },
         Scaled(900000, 1.0f - kSmooth026)},
        {"negative share counts as none", 650000,
         [](CMvxEncodeController& c) { c.SetFecRedunancy(-0.5f, true, false); }, 650000},
        {"padding uses the share actually needed", 1300000,
         [](CMvxEncodeController& c) {
             // The first call, with its last argument true, leaves 0.5 as the share needed, and
             // the second sets the share in use to 0. Without padding all 1300000 would be
             // available, but FEC padding brings the 0.5 back and leaves 650000.
             c.SetFecRedunancy(0.5f, true, true);
             c.SetFecRedunancy(0.0f, true, false);
             MvxPaddingStat pad = {true, FECPadding, 900000};
             c.SetPaddingStat(&pad);
         },
         Scaled(1300000, 0.5f)},
    };
    std::vector<int> levels;
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        ControllerPtr c = MakeController();
        k.setup(*c);
        // The uplink report comes after the setup because it is what makes the controller work out
        // the level, using the share and padding known by then.
        ASSERT_EQ(MVX_S_OK, SetUplink(*c, k.uplink));
        // The level is set to what 85 percent of the available bandwidth
        // reaches, within the maximum of the 360p mode.
        const int expected = std::min(table.gen->GetMatchLevel(Scaled(k.available, 0.85f), LAYSELECT_TOP),
                                      table.gen->GetMaxLevel(Video_Resolution_360P));
        EXPECT_EQ(expected, CMvxEncodeControllerTestPeer::GetCurrentLevel(*c));
        levels.push_back(expected);
    }
    // The cases reach different levels, so the arithmetic is really seen.
    std::sort(levels.begin(), levels.end());
    // unique only joins equal neighbours, which is why the levels are sorted first. At least three
    // different levels must remain.
    EXPECT_GE(std::unique(levels.begin(), levels.end()) - levels.begin(), 3);
}

TEST(MvxEncodeController, SettersReturnEarlyWhenNothingChanges)
{
    CRecordingTraceSink trace;
    ControllerPtr c = MakeController();
    CCountingUpdateSink sink;
    c->SetEncodeUpdateParamSink(&sink);

    // Only 0 and 1 are flags. Any other value gives MVX_S_FALSE, neither an error code nor plain
    // success.
    EXPECT_EQ(MVX_S_FALSE, c->SetHDVideoFlag(2));
    EXPECT_EQ(MVX_S_OK, c->SetHDVideoFlag(1)); // HD already allowed
    EXPECT_EQ(0u, trace.Count("ENCODECONTROL_HD_BY_APPLICATION"));

    EXPECT_EQ(MVX_S_OK, c->EnablePeriodicIntraCoding(5));
    EXPECT_EQ(1, sink.count);
    EXPECT_TRUE(Config(*c).enable_periodic_intra);
    // Going from 5 to 7 leaves periodic intra coding on, so the encoder's parameters stay the same
    // and the sink is not called again.
    EXPECT_EQ(MVX_S_OK, c->EnablePeriodicIntraCoding(7));
    EXPECT_EQ(1, sink.count);
    // The input line is written for the unchanged setting too.
    EXPECT_EQ(2u, trace.Count("ENCODECONTROL_PERIOD_IDR, SourceType = "));

    // An uplink evaluation equal to the stored one does nothing at all.
    const int nLevel = CMvxEncodeControllerTestPeer::GetCurrentLevel(*c);
    // The controller starts with this bandwidth as its stored value, so reporting it is no change
    // and brings neither a notification nor a new level.
    EXPECT_EQ(MVX_S_OK, SetUplink(*c, CMvxEncodeController::INIT_PROBING_BW));
    EXPECT_EQ(1, sink.count);
    EXPECT_EQ(nLevel, CMvxEncodeControllerTestPeer::GetCurrentLevel(*c));

    // High quality and the normal profile are the starting values, so both calls succeed without
    // writing an option line.
    EXPECT_EQ(MVX_S_OK, c->SetMeetingVideoQuality(Meeting_Video_Quality_High));
    EXPECT_EQ(MVX_S_OK, c->SetStaticPerformanceProfile(Performance_Profile_Normal));
    EXPECT_EQ(0u, trace.Count("ENCODECONTROL_MEETING_VIDEO_QUALITY"));
    EXPECT_EQ(0u, trace.Count("ENCODECONTROL_STATIC_PERFORMANCE"));

    EXPECT_EQ(MVX_E_INVALIDARG, c->UpdateUpLinkStat(nullptr, 0));
    EXPECT_EQ(MVX_E_POINTER, c->SetPaddingStat(nullptr));
    EXPECT_EQ(MVX_E_INVALIDARG, c->GetEncodeConfiguration(nullptr));
    EXPECT_EQ(MVX_E_INVALIDARG, c->SetSubscription(0, nullptr));
    EXPECT_EQ(MVX_E_INVALIDARG, c->SetSubscription(2, nullptr));
    EXPECT_EQ(MVX_E_INVALIDARG, c->SetCaptureCameraCapability(0, nullptr, Camera_Performance_UNKNOWN));
    // The sink is declared after the controller and so destroyed first. Detaching it keeps the
    // controller from holding a pointer to a dead object.
    c->SetEncodeUpdateParamSink(nullptr);
}

TEST(MvxEncodeController, SubscriptionClasses)
{
    CRecordingTraceSink trace;
    ControllerPtr c = MakeController();
    // The width alone lifts this subscription to class 3, although its height of 100 would belong
    // to class 0.
    MvxVideoSubscription wide = {videoCodecH264SVC, 1280, 100, 24.0f, 0};
    MvxVideoSubscription pair[] = {{videoCodecH264SVC, 320, 180, 12.0f, 0}, {videoCodecH264SVC, 640, 360, 24.0f, 0}};
    MvxVideoSubscription tiny = {videoCodecH264SVC, 100, 100, 6.0f, 0};

    ASSERT_EQ(MVX_S_OK, c->SetSubscription(1, &wide)); // either bound suffices
    EXPECT_EQ(1u, trace.Count("ENCODECONTROL_SUBSCRIPTION, SourceType = 1, value = 3"));
    // With several subscribers the largest one decides: 320 x 180 and 640 x 360 together give
    // class 2.
    ASSERT_EQ(MVX_S_OK, c->SetSubscription(2, pair));
    EXPECT_EQ(1u, trace.Count("ENCODECONTROL_SUBSCRIPTION, SourceType = 1, value = 2"));
    ASSERT_EQ(MVX_S_OK, c->SetSubscription(-2, pair)); // not rejected: class 0
    EXPECT_EQ(1u, trace.Count("ENCODECONTROL_SUBSCRIPTION, SourceType = 1, value = 0"));
    // 90p subscribers only: the camera encodes mode 0.
    EXPECT_EQ(160u, Config(*c).encode_width[0]);
    // A 100 x 100 subscriber is class 0, the class already set by the call before, so the count of
    // option lines stays at one.
    ASSERT_EQ(MVX_S_OK, c->SetSubscription(1, &tiny)); // still class 0: no option
    EXPECT_EQ(1u, trace.Count("ENCODECONTROL_SUBSCRIPTION, SourceType = 1, value = 0"));
}

TEST(MvxEncodeController, CaptureChoiceForTheCamera)
{
    // Entries 0 and 2 share a pixel format, so the width check is needed to tell them apart.
    MvxCameraCapability list[] = {{MvxYUY2, 1280, 720, 5.0f, 30.0f},
                                  {MvxI420, 640, 360, 5.0f, 30.0f},
                                  {MvxYUY2, 320, 180, 5.0f, 30.0f}};
    struct Case {
        const char* name;
        MvxPerformanceProfileType profile;
        MvxCameraPerformanceType perf;
        size_t expected;
    } const kCases[] = {
        {"normal profile: 360p", Performance_Profile_Normal, Camera_Performance_720P_AVAILABLE_HIGH_FPS, 1},
        {"camera 180p only", Performance_Profile_High, Camera_Performance_180P_ONLY, 2},
        {"medium profile: 180p", Performance_Profile_Medium, Camera_Performance_360P_AVAILABLE, 2},
        {"denoise bit is ignored", Performance_Profile_Normal,
         static_cast<MvxCameraPerformanceType>(Camera_Performance_180P_ONLY | Camera_Denoise_Flag), 2},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        ControllerPtr c = MakeController();
        c->SetStaticPerformanceProfile(k.profile);
        MvxCameraCapability chosen = {};
        // The lower of the profile's and the camera's limit decides. The normal profile picks 360p
        // although the camera could do 720p, and a 180p camera picks 180p although the high
        // profile allows more.
        ASSERT_EQ(MVX_S_OK, c->GetCaptureCapability(3, list, k.perf, &chosen));
        EXPECT_EQ(list[k.expected].width, chosen.width);
        EXPECT_EQ(list[k.expected].type, chosen.type);
        // Asking for a capture format also sets the encoder's input type, so this call is more
        // than a query.
        EXPECT_EQ(list[k.expected].type, Config(*c).input_video_type);
    }

    ControllerPtr c = MakeController();
    MvxCameraCapability chosen = {};
    EXPECT_EQ(MVX_E_INVALIDARG, c->GetCaptureCapability(0, list, Camera_Performance_UNKNOWN, &chosen));
    EXPECT_EQ(MVX_E_INVALIDARG, c->GetCaptureCapability(3, list, Camera_Performance_UNKNOWN, nullptr));
    // A missing list with a count of 3 is reported as MVX_E_FAIL, unlike the zero count and the
    // missing output above.
    EXPECT_EQ(MVX_E_FAIL, c->GetCaptureCapability(3, nullptr, Camera_Performance_UNKNOWN, &chosen));
}

TEST(MvxEncodeController, CameraMovesTo720pWhenEverythingAllowsIt)
{
    ControllerPtr c = MakeController();
    CRecordingCaptureSink capture;
    c->SetEncodeControllerSink(&capture);
    MvxCameraCapability list[] = {{MvxYUY2, 1280, 720, 5.0f, 30.0f},
                                  {MvxI420, 640, 360, 5.0f, 30.0f},
                                  {MvxYUY2, 320, 180, 5.0f, 30.0f}};
    const auto perf = static_cast<MvxCameraPerformanceType>(Camera_Performance_720P_AVAILABLE_HIGH_FPS);
    ASSERT_EQ(MVX_S_OK, c->SetCaptureCameraCapability(3, list, perf));
    // Handing over the camera list makes the controller choose a format at once and announce it.
    // The normal profile still holds it at 640 x 360.
    ASSERT_EQ(1u, capture.seen.size());
    EXPECT_EQ(640u, capture.seen[0].width);
    EXPECT_EQ(MvxI420, Config(*c).input_video_type);
    EXPECT_EQ(0, Config(*c).nDenoiseType);
    ASSERT_EQ(MVX_S_OK, c->SetCaptureCameraCapability(3, list, perf)); // same list and camera
    EXPECT_EQ(1u, capture.seen.size());

    MvxVideoSubscription hd = {videoCodecH264SVC, 1280, 720, 24.0f, 0};
    // The profile, meeting quality, subscription and performance level must all permit 720p, and
    // so must the uplink. The uplink is raised last, so its report is the one that triggers the
    // switch.
    c->SetStaticPerformanceProfile(Performance_Profile_High);
    c->SetMeetingVideoQuality(Meeting_Video_Quality_HD);
    c->SetSubscription(1, &hd);
    c->SetPerformanceStatus(0); // the generator's top performance level
    EXPECT_EQ(1u, capture.seen.size()); // the uplink does not carry HD yet
    ASSERT_EQ(MVX_S_OK, SetUplink(*c, 3000000));
    ASSERT_EQ(2u, capture.seen.size());
    EXPECT_EQ(1280u, capture.seen[1].width);
    const CMvxEncodeParam p = Config(*c);
    EXPECT_EQ(1, p.nDenoiseType);
    EXPECT_EQ(MvxYUY2, p.input_video_type);

    // Clean reports climb into the 720p mode's own levels.
    CameraTable table;
    const int n360Max = table.gen->GetMaxLevel(Video_Resolution_360P);
    g_nNowMs = 500000;
    for (int i = 0; i < 12; ++i) {
        g_nNowMs += 500;
        // The fields are time, lost base-layer packets, packets in, packets out and the receiver's
        // rate in bytes per second. Equal in and out counts mean nothing was lost. Twelve reports
        // cover six seconds, enough for several climbing decisions.
        CMvxFilterInfo report = {g_nNowMs, 0, 1000, 1000, 0, 0};
        ASSERT_EQ(MVX_S_OK, c->UpdateFilterInfo(1, &report));
    }
    EXPECT_GT(CMvxEncodeControllerTestPeer::GetCurrentLevel(*c), n360Max);
    EXPECT_GE(Config(*c).encode_width[0], 960u);

    // Leaving HD: mode 2 takes the old level in single-layer mode and the
    // next report drops it to what that mode allows.
    ASSERT_EQ(MVX_S_OK, c->SetHDVideoFlag(0));
    EXPECT_GT(CMvxEncodeControllerTestPeer::GetCurrentLevel(*c), n360Max);
    g_nNowMs += 500;
    CMvxFilterInfo report = {g_nNowMs, 0, 1000, 1000, 0, 0};
    ASSERT_EQ(MVX_S_OK, c->UpdateFilterInfo(1, &report));
    // The level must be exactly the 360p maximum, so one clean report is enough to bring it back
    // into the mode's range.
    EXPECT_EQ(n360Max, CMvxEncodeControllerTestPeer::GetCurrentLevel(*c));
    EXPECT_EQ(640u, Config(*c).encode_width[0]);
}

// The unchanged-camera shortcut holds only for the performance exactly as
// reported: with the denoise bit the option is applied again (and changes
// nothing, as the stored performance is the same without the bit).
TEST(MvxEncodeController, DenoiseBitDefeatsTheUnchangedCameraShortcut)
{
    CRecordingTraceSink trace;
    ControllerPtr c = MakeController();
    CRecordingCaptureSink capture;
    c->SetEncodeControllerSink(&capture);
    MvxCameraCapability list[] = {{MvxYUY2, 1280, 720, 5.0f, 30.0f}, {MvxI420, 640, 360, 5.0f, 30.0f}};
    const auto plain = static_cast<MvxCameraPerformanceType>(Camera_Performance_360P_AVAILABLE);
    const auto denoise = static_cast<MvxCameraPerformanceType>(Camera_Performance_360P_AVAILABLE | Camera_Denoise_Flag);
    const char* kLine = "ENCODECONTROL_CAMERA_PERFORMANCE, SourceType = 1";
    ASSERT_EQ(MVX_S_OK, c->SetCaptureCameraCapability(2, list, plain));
    // The first call may write the line more than once, so later checks are relative to this
    // count.
    const size_t nFirst = trace.Count(kLine);
    ASSERT_GE(nFirst, 1u);
    const size_t nCaptures = capture.seen.size();
    const int nLevel = CMvxEncodeControllerTestPeer::GetCurrentLevel(*c);
    ASSERT_EQ(MVX_S_OK, c->SetCaptureCameraCapability(2, list, plain));
    EXPECT_EQ(nFirst, trace.Count(kLine));
    ASSERT_EQ(MVX_S_OK, c->SetCaptureCameraCapability(2, list, denoise));
    EXPECT_EQ(nFirst + 1, trace.Count(kLine));
    // The option was applied again, but the capture format and the level must come out the same.
    EXPECT_EQ(nCaptures, capture.seen.size());
    EXPECT_EQ(nLevel, CMvxEncodeControllerTestPeer::GetCurrentLevel(*c));
}

// A profile outside its enumeration selects the lowest mode instead of an
// index before the per-mode levels.
TEST(MvxEncodeController, ProfileBelowTheEnumerationUsesTheLowestMode)
{
    ControllerPtr low = MakeController();
    // A second controller with the real lowest profile supplies the expected level and width, so
    // neither is written down as a number.
    ASSERT_EQ(MVX_S_OK, low->SetStaticPerformanceProfile(Performance_Profile_Low));
    ControllerPtr c = MakeController();
    c->SetStaticPerformanceProfile(static_cast<MvxPerformanceProfileType>(-1));
    EXPECT_EQ(CMvxEncodeControllerTestPeer::GetCurrentLevel(*low), CMvxEncodeControllerTestPeer::GetCurrentLevel(*c));
    EXPECT_EQ(Config(*low).encode_width[0], Config(*c).encode_width[0]);
}

// Bandwidth reports at the top of the 32-bit range saturate instead of
// wrapping to a few bits per second: the camera still moves to 720p.
TEST(MvxEncodeController, ExtremeBandwidthReportsSaturate)
{
    struct Case {
        const char* name;
        uint32_t uplink;
        // Bytes are turned into bits: 0x20000001 * 8 is 0x100000008, which would leave only 8 in
        // 32 bits. The uplink of this case is an ordinary 3 Mbit/s, so only the downlink can hold
        // the camera back.
        uint32_t downlinkBytes; // 0: no downlink report
    } const kCases[] = {
        {"uplink of 0xFFFFFFFF bit/s", 0xFFFFFFFFu, 0},
        {"downlink of 0x20000001 byte/s", 3000000, 0x20000001u},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        ControllerPtr c = MakeController();
        CRecordingCaptureSink capture;
        c->SetEncodeControllerSink(&capture);
        MvxCameraCapability list[] = {{MvxYUY2, 1280, 720, 5.0f, 30.0f}, {MvxI420, 640, 360, 5.0f, 30.0f}};
        const auto perf = static_cast<MvxCameraPerformanceType>(Camera_Performance_720P_AVAILABLE_HIGH_FPS);
        ASSERT_EQ(MVX_S_OK, c->SetCaptureCameraCapability(2, list, perf));
        MvxVideoSubscription hd = {videoCodecH264SVC, 1280, 720, 24.0f, 0};
        c->SetStaticPerformanceProfile(Performance_Profile_High);
        c->SetMeetingVideoQuality(Meeting_Video_Quality_HD);
        c->SetSubscription(1, &hd);
        c->SetPerformanceStatus(0);
        if (k.downlinkBytes) {
            // Sent before the uplink so that the receiver's limit is already known when the uplink
            // report makes the controller choose.
            CMvxFilterInfo report = {1000, 0, 1000, 1000, k.downlinkBytes, 0};
            ASSERT_EQ(MVX_S_OK, c->UpdateFilterInfo(0, &report));
        }
        ASSERT_EQ(MVX_S_OK, SetUplink(*c, k.uplink));
        ASSERT_FALSE(capture.seen.empty());
        // Only the last announced format counts, as the camera setup has already announced a
        // smaller one.
        EXPECT_EQ(1280u, capture.seen.back().width);
    }
}

TEST(MvxEncodeController, SharingSourcesAndFilterReportIds)
{
    ControllerPtr c = MakeController();
    MvxVideoSourceInfoType camera = {SourceType_Meeting_SVC, 640, 360, 24.0f};
    EXPECT_EQ(MVX_E_INVALIDARG, c->SetSourceInfo(nullptr));
    EXPECT_EQ(MVX_E_INVALIDARG, c->SetSourceInfo(&camera));

    CMvxFilterInfo report = {1000, 0, 100, 100, 0, 0};
    // Report id 0 is the downlink and 1 the uplink. Id 2 is answered with MVX_S_FALSE and not
    // treated as an error.
    EXPECT_EQ(MVX_S_FALSE, c->UpdateFilterInfo(2, &report));
    EXPECT_EQ(MVX_E_INVALIDARG, c->UpdateFilterInfo(1, nullptr));
    EXPECT_EQ(MVX_S_OK, c->UpdateFilterInfo(0, &report)); // single-layer: downlink accepted

    MvxVideoSourceInfoType desktop = {SourceType_Desktop_Sharing, 1280, 720, 5.0f};
    ASSERT_EQ(MVX_S_OK, c->SetSourceInfo(&desktop));
    // Passing 0 asks for periodic intra coding to be off, yet the configuration for desktop
    // sharing still has it on.
    c->EnablePeriodicIntraCoding(0);
    const CMvxEncodeParam p = Config(*c);
    EXPECT_TRUE(p.enable_periodic_intra);
    EXPECT_EQ(0, p.nDenoiseType);
    // From here the source is a desktop, and the calls that concern the camera's layers, HD flag
    // and capture size are refused.
    EXPECT_EQ(MVX_E_INVALIDARG, c->SetP2Pmode(false));
    EXPECT_EQ(MVX_E_INVALIDARG, c->SetHDVideoFlag(1));
    MvxVideoFormat fmt = {MvxI420, 320, 180, 10.0f, 0};
    EXPECT_EQ(MVX_E_INVALIDARG, c->SetActualCaptureSize(fmt));
    MvxCameraCapability cap = {MvxI420, 640, 360, 5.0f, 30.0f};
    EXPECT_EQ(MVX_E_INVALIDARG, c->GetCaptureCapability(1, &cap, Camera_Performance_UNKNOWN, &cap));

    ControllerPtr multi = MakeController();
    ASSERT_EQ(MVX_S_OK, multi->SetP2Pmode(false));
    // The report that the single-layer controller accepted above is refused here: with several
    // layers a downlink report is an invalid argument.
    EXPECT_EQ(MVX_E_INVALIDARG, multi->UpdateFilterInfo(0, &report));
}

TEST(MvxEncodeController, ActualCaptureSizeCapsTheLevel)
{
    ControllerPtr c = MakeController();
    CCountingUpdateSink sink;
    c->SetEncodeUpdateParamSink(&sink);
    MvxVideoFormat small = {MvxI420, 320, 180, 15.0f, 0};
    ASSERT_EQ(MVX_S_OK, c->SetActualCaptureSize(small));
    // The default level encodes 640 wide. A capture of 320 x 180 pulls it down so that the encoder
    // does not enlarge the picture.
    EXPECT_EQ(320u, Config(*c).encode_width[0]);
    ASSERT_EQ(MVX_S_OK, c->SetActualCaptureSize(small));
    c->SetEncodeUpdateParamSink(nullptr);
}

// Uplink reports straight into the controller, 500 ms apart on the
// injected clock.
class LevelHarness
{
public:
    explicit LevelHarness(uint32_t nUplink) : c(MakeController())
    {
        // The clock is set before the first uplink report, so all report times in a test count
        // from the same start. The uplink report also sets the starting level.
        g_nNowMs = 1000000;
        c->SetEncodeUpdateParamSink(&sink);
        EXPECT_EQ(MVX_S_OK, SetUplink(*c, nUplink));
    }
    // Members are destroyed in reverse order, so the sink goes before the controller and has to be
    // detached here.
    ~LevelHarness() { c->SetEncodeUpdateParamSink(nullptr); }

    void Report(uint32_t in, uint32_t out, uint32_t baseLost = 0)
    {
        // Time moves first, so the report's own time stamp and the controller's clock agree.
        g_nNowMs += 500;
        CMvxFilterInfo info = {g_nNowMs, baseLost, in, out, 0, 0};
        ASSERT_EQ(MVX_S_OK, c->UpdateFilterInfo(1, &info));
    }
    void BaseLoss(uint32_t dt)
    {
        g_nNowMs += dt;
        // One lost base-layer packet with no packets counted in or out, so the pass rate plays no
        // part in the reaction.
        CMvxFilterInfo info = {g_nNowMs, 1, 0, 0, 0, 0};
        ASSERT_EQ(MVX_S_OK, c->UpdateFilterInfo(1, &info));
    }

    ControllerPtr c;
    CCountingUpdateSink sink;
};

TEST(MvxEncodeController, PassRateBandHoldsTheLevel)
{
    // 85 percent of 480 kbit/s reaches level 13, the first 640 x 360 level.
    LevelHarness h(480000);
    // 85 percent of 480000 is 408000. The tests on this harness that start at 480000 rely on 13 as
    // their starting level.
    ASSERT_EQ(13, CMvxEncodeControllerTestPeer::GetCurrentLevel(*h.c));
    // 97 percent: neither up (needs 98) nor down (the ratio is at most 75).
    for (int i = 0; i < 20; ++i)
        h.Report(1000, 970);
    // Twenty reports are ten seconds, which spans several decisions, so the level was held and not
    // merely left undecided.
    EXPECT_EQ(13, CMvxEncodeControllerTestPeer::GetCurrentLevel(*h.c));
    // At the uplink limit a clean rate does not climb either.
    for (int i = 0; i < 20; ++i)
        h.Report(1000, 1000);
    EXPECT_EQ(13, CMvxEncodeControllerTestPeer::GetCurrentLevel(*h.c));
}

TEST(MvxEncodeController, SpatialSwitchResetsThePassRateHistory)
{
    LevelHarness h(480000);
    // The first report after the uplink reset finds one report: no decision;
    // decisions follow at every fifth report (2500 ms), the first at the 6th.
    for (int i = 0; i < 6; ++i)
        h.Report(1000, 1000);
    // Lossy reports up to just before the next decision (the 11th).
    for (int i = 0; i < 3; ++i)
        h.Report(1000, 400);
    // A base-layer loss 400 ms later steps down across the 360p/270p border:
    // 400 kbit/s x 65/80 reaches level 10, three levels down.
    h.BaseLoss(400);
    // 400 * 65 / 80 is 325 kbit/s. The match at level 10 is within the limit of four levels per
    // step, so it is reached in one go.
    ASSERT_EQ(10, CMvxEncodeControllerTestPeer::GetCurrentLevel(*h.c));
    // The decision due now finds too few reports since the reset and holds,
    // although the window before the switch was poor...
    h.Report(1000, 400);
    h.Report(1000, 400);
    EXPECT_EQ(10, CMvxEncodeControllerTestPeer::GetCurrentLevel(*h.c));
    // ...and the next one, 2500 ms later, acts on fresh reports only.
    for (int i = 0; i < 3; ++i)
        h.Report(1000, 400);
    EXPECT_EQ(10, CMvxEncodeControllerTestPeer::GetCurrentLevel(*h.c));
    // Counted from the harness's start, the loss came at 4900 ms and the reports after it at 5400,
    // 5900, 6400, 6900, 7400 and now 7900. This one is 2500 ms after the first and is the one that
    // lowers the level.
    h.Report(1000, 400);
    EXPECT_LT(CMvxEncodeControllerTestPeer::GetCurrentLevel(*h.c), 10);
}

TEST(MvxEncodeController, OverTheLimitDropsAtOnceUnlessPadding)
{
    CameraTable table;
    for (bool bPadding : {false, true}) {
        SCOPED_TRACE(bPadding ? "padding" : "no padding");
        LevelHarness h(3000000);
        const int nTop = table.gen->GetMaxLevel(Video_Resolution_360P);
        ASSERT_EQ(nTop, CMvxEncodeControllerTestPeer::GetCurrentLevel(*h.c));
        if (bPadding) {
            MvxPaddingStat pad = {true, VideoDataPadding, 3000000};
            h.c->SetPaddingStat(&pad);
        }
        // The receiver can take 400 kbit/s (50000 bytes per second).
        CMvxFilterInfo down = {g_nNowMs, 0, 0, 0, 50000, 0};
        // A downlink report only stores the receiver's limit for use by the next uplink report.
        ASSERT_EQ(MVX_S_OK, h.c->UpdateFilterInfo(0, &down));
        // A report without loss, so any drop comes from the limit and not from the pass rate.
        h.Report(1000, 1000);
        const int nLimit = table.gen->GetMatchLevel(Scaled(400000, 1.05f), LAYSELECT_TOP);
        // The gap must be more than four levels. The ordinary step down could not cover it in one
        // report, so reaching the limit proves the direct drop.
        ASSERT_LT(nLimit, nTop - 4);
        EXPECT_EQ(bPadding ? nTop : nLimit, CMvxEncodeControllerTestPeer::GetCurrentLevel(*h.c));
    }
}

TEST(MvxEncodeController, DownlinkBaseLossActsOnTheNextUplinkReport)
{
    LevelHarness h(480000);
    CMvxFilterInfo down = {g_nNowMs, 1, 0, 0, 0, 0};
    ASSERT_EQ(MVX_S_OK, h.c->UpdateFilterInfo(0, &down));
    // The downlink loss is only remembered here. The clean uplink report that follows carries it
    // out, with the same three levels as in the spatial switch test.
    EXPECT_EQ(13, CMvxEncodeControllerTestPeer::GetCurrentLevel(*h.c));
    h.Report(1000, 1000);
    EXPECT_EQ(10, CMvxEncodeControllerTestPeer::GetCurrentLevel(*h.c));
}

// Sixty seconds of packets through the filter statistics: clean, then
// lossy, then with base-layer losses, then clean again.
TEST(MvxEncodeController, SixtySecondScenario)
{
    CameraTable table;
    ControllerPtr c = MakeController();
    CCountingUpdateSink sink;
    c->SetEncodeUpdateParamSink(&sink);
    const uint32_t kStart = 5000000;
    g_nNowMs = kStart;
    ASSERT_EQ(MVX_S_OK, SetUplink(*c, 3000000));
    const int nTop = table.gen->GetMaxLevel(Video_Resolution_360P);
    ASSERT_EQ(nTop, CMvxEncodeControllerTestPeer::GetCurrentLevel(*c));

    struct Sample {
        uint32_t t;
        int level;
        int rc;
    };
    std::vector<Sample> samples;
    std::vector<uint32_t> drops;
    for (uint32_t ms = 0; ms < 60000; ms += 50) {
        g_nNowMs = kStart + ms;
        // Packets come every 50 ms and each fourth one is base layer. In the lossy phase the
        // packets at 50 and 150 ms of each 200 are dropped, half of all, while the base layer
        // stays whole. In the base-loss phase only the base packets are dropped, ten in two
        // seconds.
        const bool bBase = ms % 200 == 0;
        const bool bLossy = ms >= 20000 && ms < 34000;
        const bool bBaseLoss = ms >= 34000 && ms < 36000;
        bool bDrop = false;
        if (bBase)
            bDrop = bBaseLoss;
        else
            bDrop = bLossy && (ms / 50) % 2 == 1;
        ASSERT_EQ(MVX_S_OK, c->UpdateStat(g_nNowMs, bDrop ? MVX_PACKET_DROP : MVX_PACKET_PASS, 1200,
                                          bBase ? 0 : 1, false));
        if (bDrop)
            drops.push_back(ms);
        // One sample per packet, so the sample for a given time has the index time / 50, as used
        // at the end.
        samples.push_back({ms, CMvxEncodeControllerTestPeer::GetCurrentLevel(*c), Config(*c).rc_mode});
        ASSERT_GE(samples.back().level, 0);
        ASSERT_LE(samples.back().level, nTop);
        // Quality rate control only ever at the top level.
        if (samples.back().rc == 0) {
            ASSERT_EQ(nTop, samples.back().level) << ms;
        }
    }

    int nDowns = 0, nUps = 0, nQualitySwitches = 0;
    uint32_t nLastUp = 0;
    bool bUp = false;
    for (size_t i = 1; i < samples.size(); ++i) {
        const Sample& a = samples[i - 1];
        const Sample& b = samples[i];
        const int d = b.level - a.level;
        if (d < 0) {
            ++nDowns;
            // The constant is negative, so this allows a step of at most that many levels down.
            // The next check wants normal rate control right after any step down.
            EXPECT_GE(d, CMvxEncodeController::MAX_DOWN_LEVEL) << b.t;
            EXPECT_EQ(1, b.rc);
        } else if (d > 0) {
            ++nUps;
            EXPECT_EQ(1, d) << b.t;
            // The first climb has no predecessor and is exempt. Later ones must lie more than one
            // adjustment interval apart.
            EXPECT_TRUE(!bUp || b.t - nLastUp > CMvxEncodeController::LEVEL_ADJUST_INTERVAL) << b.t;
            nLastUp = b.t;
            bUp = true;
        }
        if (a.rc == 1 && b.rc == 0) {
            ++nQualitySwitches;
            // Only after a clean 15-second window at the top level.
            for (size_t j = 0; j < i; ++j) {
                // Written as a sum because the times are unsigned: b.t - 15000 would wrap for a
                // switch in the first 15 seconds. For a switch at 16000 the samples from 1050 on
                // are checked.
                if (samples[j].t + 15000 > b.t) {
                    EXPECT_EQ(nTop, samples[j].level) << b.t;
                }
            }
            for (uint32_t d : drops)
                EXPECT_FALSE(d <= b.t && d + 15000 > b.t) << b.t;
        }
    }
    // The scenario really went through every stage.
    EXPECT_GE(nQualitySwitches, 1);
    EXPECT_GE(nDowns, 3);
    EXPECT_GE(nUps, 3);
    // Sample 380 lies one second before the losses begin, long enough after the start for the
    // clean 15 seconds to have passed.
    EXPECT_EQ(0, samples[19000 / 50].rc); // quality mode in the first clean phase
    // Sample 720 is the first one after the base-layer losses. The level must be more than four
    // below the top, so a single step down is not enough.
    EXPECT_LT(samples[36000 / 50].level, nTop - 4);
    EXPECT_GT(samples.back().level, samples[36000 / 50].level);
    // Each change of level must have reached the sink at least once. Other parameter changes may
    // add to the count, hence a lower bound.
    EXPECT_GT(sink.count, nDowns + nUps - 1);
    c->SetEncodeUpdateParamSink(nullptr);
}

} // namespace

// Level lists of the three encode-parameter generators and their lookups.
#include "video/codec/MvxEncodeParamGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "video/codec/tests/CodecTestUtil.h"
#include "video/platform/MvxUnixCapPerf.h"

namespace {

// Holds the one reference the factory hands out.
class GeneratorRef
{
public:
    explicit GeneratorRef(MvxSourceType type) : m_p(CMvxEncodeParamFactory::Create(type)) {}
    ~GeneratorRef()
    {
        if (m_p)
            m_p->Release();
    }
    // A copy would release the same single reference a second time.
    GeneratorRef(const GeneratorRef&) = delete;
    GeneratorRef& operator=(const GeneratorRef&) = delete;
    IMvxEncodeParamGenerator* operator->() const { return m_p; }
    IMvxEncodeParamGenerator* get() const { return m_p; }

private:
    IMvxEncodeParamGenerator* m_p;
};

// One expected spatial layer, in the order the tables below fill it: mode, width, height, frame
// rate, bitrate.
struct Layer
{
    int32_t mode;
    uint32_t width, height;
    float fps;
    int32_t bitrate;
};

// The camera's standard layers 0 to 2, which every higher level carries.
constexpr Layer kStd[3] = {{0, 160, 90, 6.0f, 64000}, {1, 320, 180, 12.0f, 180000}, {2, 640, 360, 24.0f, 520000}};

// Checks the general fields, the top layer and the unused slots of one level. The layers below the
// top are left to the caller, as MeetingLevels does. An ASSERT that fails here ends this helper,
// not the test that called it.
void ExpectLevel(IMvxEncodeParamGenerator* gen, unsigned level, int layers, const Layer& top, float fpsTolerance)
{
    CMvxEncodeParam p;
    ASSERT_EQ(MVX_S_OK, gen->GetEncodeParam(&p, level, LAYSELECT_ALL));
    ASSERT_EQ(layers, p.mode_num);
    EXPECT_EQ(1, p.rc_mode);
    EXPECT_EQ(0, p.padding);
    EXPECT_EQ(videoCodecH264AVC, p.dwCodecType);
    // Layers are stored from the smallest up, so the top one of three sits in slot 2.
    const int t = layers - 1;
    EXPECT_EQ(top.mode, p.mode_idx[t]);
    EXPECT_EQ(top.width, p.encode_width[t]);
    EXPECT_EQ(top.height, p.encode_height[t]);
    EXPECT_NEAR(top.fps, p.encode_frame_rate[t], fpsTolerance);
    EXPECT_EQ(top.bitrate, p.max_target_bitrate[t]);
    EXPECT_EQ(1, p.max_quality_layer_num[t]);
    // Slots past the last layer must read as zero: for a two-layer level that is slot 2 and up.
    for (int l = layers; l < MVX_MAX_SPATIAL_LAYER; ++l) {
        EXPECT_EQ(0, p.mode_idx[l]);
        EXPECT_EQ(0u, p.encode_width[l]);
        EXPECT_EQ(0.0f, p.encode_frame_rate[l]);
        EXPECT_EQ(0, p.max_target_bitrate[l]);
        EXPECT_EQ(0, p.max_quality_layer_num[l]);
    }
}

TEST(MvxEncodeParamGenerator, MeetingShape)
{
    GeneratorRef gen(SourceType_Meeting_SVC);
    ASSERT_NE(nullptr, gen.get());
    // The meeting list exists as soon as the factory returns; the two sharing generators stay
    // empty until SetSourceResolution is called.
    EXPECT_EQ(4, gen->GetModeNum());
    EXPECT_EQ(38, gen->GetTotalLevelNum());
    EXPECT_EQ(2, gen->GetPerformanceLevel());
    const int kDefault[4] = {1, 5, 16, 31};
    // The uncapped limits are 1, 5, 19 and 37. Performance level 2 holds mode 3 at mode 2's limit
    // of 19; PerformanceStatus below shows 37 once the level reaches 3.
    const int kMax[4] = {1, 5, 19, 19}; // mode 3 capped by performance level 2
    for (unsigned m = 0; m < 4; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(kDefault[m], gen->GetDefaultLevel(m));
        EXPECT_EQ(kMax[m], gen->GetMaxLevel(m));
    }
    // Last level of each run that shares one top picture size: 0 to 2, 3 to 7, 8 to 12, 13 to 19,
    // 20 to 26 and 27 to 37. These runs are not the mode ranges: mode 0 ends at level 1, while its
    // picture size lasts through level 2.
    const unsigned kConfigLast[6] = {2, 7, 12, 19, 26, 37};
    unsigned config = 0;
    // Runs one past the end on purpose, since 38 is the first level that must be refused.
    for (unsigned level = 0; level <= 38; ++level) {
        SCOPED_TRACE(level);
        // After level 37 config is 6, so the bound check has to come before the array is read for
        // level 38.
        const bool last = config < 6 && level == kConfigLast[config];
        EXPECT_EQ(last, gen->IsSpatialMaxLevel(level));
        // A value no level yields, which shows whether a refused call wrote to its output.
        unsigned perf = 99;
        if (level == 38) {
            EXPECT_EQ(MVX_E_INVALIDARG, gen->GetPerformanceFromEncodeLevel(perf, level));
            EXPECT_EQ(99u, perf);
        } else {
            EXPECT_EQ(MVX_S_OK, gen->GetPerformanceFromEncodeLevel(perf, level));
            EXPECT_EQ(config, perf);
        }
        // Moves on only after the checks, because a run's last level still belongs to that run:
        // level 2 expects 0 and level 3 expects 1.
        if (last)
            ++config;
    }
    // Levels 12 and 13 lie on two sides of a run boundary, 13 and 19 in one run. Level 38 is
    // outside the list, so the answer is false although the sizes could not be compared.
    EXPECT_TRUE(gen->IsSpatialSwitch(12, 13));
    EXPECT_FALSE(gen->IsSpatialSwitch(13, 19));
    EXPECT_FALSE(gen->IsSpatialSwitch(0, 38));

    // Built directly rather than by the factory, so the test takes the reference and generates the
    // list itself before asking for levels.
    CMvxEncodeParamSVC svc;
    svc.AddRef();
    ASSERT_EQ(MVX_S_OK, svc.GenerateEncodeParamList());
    // Each minimum follows the uncapped maximum of the mode below: 1 + 1 = 2, 5 + 1 = 6, 19 + 1 =
    // 20. The performance level does not enter here.
    const int kMin[4] = {0, 2, 6, 20};
    for (unsigned m = 0; m < 4; ++m)
        EXPECT_EQ(kMin[m], svc.GetMinLevel(m));
    // Mode 4 does not exist and yields 0, the same number as mode 0's real minimum.
    EXPECT_EQ(0, svc.GetMinLevel(4));
}

TEST(MvxEncodeParamGenerator, MeetingLevels)
{
    GeneratorRef gen(SourceType_Meeting_SVC);
    struct Case
    {
        unsigned level;
        int layers;
        Layer top;
        // Sum over the layers: level 3 has 64000 + 120000 = 184000, level 20 has 64000 + 180000 +
        // 520000 + 750000 = 1514000.
        uint32_t total;
    } const kCases[] = {
        {0, 1, {0, 160, 90, 6.0f, 44000}, 44000},     // computed 2.84 fps raised to 6
        {2, 1, {0, 160, 90, 10.3359375f, 84000}, 84000},
        {3, 2, {1, 320, 180, 6.0f, 120000}, 184000},
        {7, 2, {1, 320, 180, 18.0f, 240000}, 304000}, // 21.3 cut to 18
        {8, 3, {2, 480, 270, 12.836f, 240000}, 484000},
        {16, 3, {2, 640, 360, 24.0f, 520000}, 764000},
        {19, 3, {2, 640, 360, 30.0f, 640000}, 884000},
        {20, 4, {3, 960, 540, 15.0645f, 750000}, 1514000},
        {27, 4, {3, 1280, 720, 15.0f, 1170000}, 1934000},
        {37, 4, {3, 1280, 720, 30.0f, 1970000}, 2734000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.level);
        // The expected rates are written with a few decimals, such as 12.836, so they are compared
        // within 0.002.
        ExpectLevel(gen.get(), c.level, c.layers, c.top, 0.002f);
        EXPECT_EQ(c.total, gen->GetLevelBitRate(c.level, LAYSELECT_ALL));
        CMvxEncodeParam p;
        ASSERT_EQ(MVX_S_OK, gen->GetEncodeParam(&p, c.level, LAYSELECT_ALL));
        // Covers the layers below the top, and is skipped for one-layer levels. These are fixed
        // constants, so even the frame rates must match exactly.
        for (int l = 0; l + 1 < c.layers; ++l) {
            EXPECT_EQ(kStd[l].mode, p.mode_idx[l]);
            EXPECT_EQ(kStd[l].width, p.encode_width[l]);
            EXPECT_EQ(kStd[l].height, p.encode_height[l]);
            EXPECT_EQ(kStd[l].fps, p.encode_frame_rate[l]);
            EXPECT_EQ(kStd[l].bitrate, p.max_target_bitrate[l]);
            EXPECT_EQ(1, p.max_quality_layer_num[l]);
        }
    }
    // Totals rise through the whole list; 12 and 13 share 644000.
    for (unsigned level = 1; level < 38; ++level)
        EXPECT_LE(gen->GetLevelBitRate(level - 1, LAYSELECT_ALL), gen->GetLevelBitRate(level, LAYSELECT_ALL));
}

TEST(MvxEncodeParamGenerator, TopLayerSelection)
{
    GeneratorRef gen(SourceType_Meeting_SVC);
    CMvxEncodeParam p;
    // Selecting the top moves that layer into slot 0 and sets mode_num to 1, but mode_idx keeps
    // the layer's own mode, 2. A reader must therefore not take the slot number for the mode.
    ASSERT_EQ(MVX_S_OK, gen->GetEncodeParam(&p, 16, LAYSELECT_TOP));
    EXPECT_EQ(1, p.mode_num);
    EXPECT_EQ(2, p.mode_idx[0]);
    EXPECT_EQ(640u, p.encode_width[0]);
    EXPECT_EQ(360u, p.encode_height[0]);
    EXPECT_EQ(24.0f, p.encode_frame_rate[0]);
    EXPECT_EQ(520000, p.max_target_bitrate[0]);
    // The lower layers of the stored level must not show through in the slots the selection leaves
    // unused.
    for (int l = 1; l < MVX_MAX_SPATIAL_LAYER; ++l) {
        EXPECT_EQ(0, p.mode_idx[l]);
        EXPECT_EQ(0u, p.encode_width[l]);
        EXPECT_EQ(0, p.max_target_bitrate[l]);
    }
    // A one-layer level is returned as stored.
    ExpectLevel(gen.get(), 2, 1, {0, 160, 90, 10.3359375f, 84000}, 1e-4f);
    ASSERT_EQ(MVX_S_OK, gen->GetEncodeParam(&p, 2, LAYSELECT_TOP));
    EXPECT_EQ(84000, p.max_target_bitrate[0]);
}

TEST(MvxEncodeParamGenerator, LevelBitRateSelections)
{
    GeneratorRef gen(SourceType_Meeting_SVC);
    // Level 20 carries 64000, 180000, 520000 and 750000; level 0 only 44000.
    struct Case
    {
        const char* name;
        int select;
        // Expected rate for level 20, with four layers. Excluding the bottom gives 1514000 - 64000
        // = 1450000, excluding the top 1514000 - 750000 = 764000.
        uint32_t four;
        // Expected rate for level 0. Its single layer is both top and bottom, so either exclusion
        // leaves 0, as does asking for a layer number it lacks. A selection outside the enum
        // counts as all layers.
        uint32_t one;
    } const kCases[] = {
        {"none", LAYSELECT_NONE, 0, 0},
        {"all", LAYSELECT_ALL, 1514000, 44000},
        {"bottom", LAYSELECT_BOTTOM, 64000, 44000},
        {"bottom excluded", LAYSELECT_BOTTOM_EXCLUDED, 1450000, 0},
        {"top", LAYSELECT_TOP, 750000, 44000},
        {"top excluded", LAYSELECT_TOP_EXCLUDED, 764000, 0},
        {"0", LAYSELECT_0, 64000, 44000},
        {"1", LAYSELECT_1, 180000, 0},
        {"2", LAYSELECT_2, 520000, 0},
        {"3", LAYSELECT_3, 750000, 0},
        {"unlisted", 42, 1514000, 44000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.four, gen->GetLevelBitRate(20, static_cast<MVXLAYSELECT>(c.select)));
        EXPECT_EQ(c.one, gen->GetLevelBitRate(0, static_cast<MVXLAYSELECT>(c.select)));
    }
    // Beyond the list reads the last level.
    EXPECT_EQ(2734000u, gen->GetLevelBitRate(1000, LAYSELECT_ALL));
}

// An exact hit gives the first level with that rate; otherwise the result is the level before the
// first one that exceeds the bandwidth. For the top layer, 100000 lies between 84000 at level 2
// and 120000 at level 3, giving 2. Below the first level the answer is 0, and when no level
// reaches the bandwidth it is the last. With LAYSELECT_NONE each level counts as 0, so 0 matches
// level 0 at once and 1000 runs through to 37.
TEST(MvxEncodeParamGenerator, MatchLevel)
{
    GeneratorRef gen(SourceType_Meeting_SVC);
    struct Case
    {
        uint32_t bandwidth;
        int select;
        int level;
    } const kCases[] = {
        {644000, LAYSELECT_ALL, 12}, // levels 12 and 13 both total 644000
        {40000, LAYSELECT_ALL, 0},
        {44000, LAYSELECT_ALL, 0},
        {63999, LAYSELECT_ALL, 0},
        {64000, LAYSELECT_ALL, 1},
        {2734001, LAYSELECT_ALL, 37},
        {0xFFFFFFFFu, LAYSELECT_ALL, 37},
        {0, LAYSELECT_NONE, 0},
        {1000, LAYSELECT_NONE, 37},
        {100000, LAYSELECT_TOP, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.bandwidth);
        EXPECT_EQ(c.level, gen->GetMatchLevel(c.bandwidth, static_cast<MVXLAYSELECT>(c.select)));
    }
}

TEST(MvxEncodeParamGenerator, PerformanceStatus)
{
    struct Case
    {
        const char* name;
        int status;
        unsigned cur;
        // In these rows MVX_E_FAIL goes with a level that stays at the starting 2, and MVX_S_OK
        // with one that moved. Red from 5 therefore fails: its clamped result is the 2 already in
        // force.
        int32_t result;
        int perf;
        // Mode 3's limit follows the performance level: 0 gives 1, 1 gives 5, 2 gives 19 and 3
        // gives 37. Level 5 names no mode and leaves the full 37.
        int maxLevelMode3;
    } const kCases[] = {
        {"red from 0", Warning_alert_Red, 0, MVX_S_OK, 0, 1},
        {"red from 2", Warning_alert_Red, 2, MVX_S_OK, 1, 5},
        {"red from 5 clamps to 2", Warning_alert_Red, 5, MVX_E_FAIL, 2, 19},
        {"green from 2", Warning_alert_Green, 2, MVX_S_OK, 3, 37},
        {"green from 5 stops at 3", Warning_alert_Green, 5, MVX_S_OK, 3, 37},
        {"green from 1 unchanged", Warning_alert_Green, 1, MVX_E_FAIL, 2, 19},
        {"init", Warning_alert_Init, 0, MVX_E_FAIL, 2, 19},
        {"green jump", Warning_alert_Green_Jmp, 0, MVX_S_OK, 3, 37},
        {"yellow keeps current", Warning_alert_Yellow, 1, MVX_S_OK, 1, 5},
        {"black beyond the modes", Warning_alert_Black, 5, MVX_S_OK, 5, 37},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new generator for each case, because SetPerformanceStatus changes the state that the
        // next case would start from.
        GeneratorRef gen(SourceType_Meeting_SVC);
        EXPECT_EQ(c.result, gen->SetPerformanceStatus(c.status, c.cur));
        EXPECT_EQ(c.perf, gen->GetPerformanceLevel());
        EXPECT_EQ(c.maxLevelMode3, gen->GetMaxLevel(3));
        EXPECT_EQ(c.perf > 2, gen->CheckPerformanceSupportHD());
    }
}

TEST(MvxEncodeParamGenerator, SharedVideo)
{
    GeneratorRef gen(SourceType_Video_Sharing);
    ASSERT_NE(nullptr, gen.get());
    EXPECT_EQ(0, gen->GetTotalLevelNum());
    CMvxEncodeParam p;
    EXPECT_EQ(MVX_E_INVALIDARG, gen->GetEncodeParam(&p, 0, LAYSELECT_ALL));

    // Two modes come from this source, half size and full size. Mode 0 has 13 levels, 0 to 12, and
    // mode 1 has 21, 13 to 33, which makes 34.
    ASSERT_EQ(MVX_S_OK, gen->SetSourceResolution(640, 480, 30.0f));
    EXPECT_EQ(2, gen->GetModeNum());
    EXPECT_EQ(34, gen->GetTotalLevelNum());
    EXPECT_EQ(6, gen->GetDefaultLevel(0));
    EXPECT_EQ(26, gen->GetDefaultLevel(1));
    EXPECT_EQ(12, gen->GetMaxLevel(0));
    EXPECT_EQ(33, gen->GetMaxLevel(1));
    EXPECT_FALSE(gen->CheckPerformanceSupportHD());
    // Mode 0: 130000 up in steps of 20000; mode 1 adds 635000 up in 25000.
    ExpectLevel(gen.get(), 0, 1, {0, 320, 240, 12.0f, 130000}, 1e-4f);
    ExpectLevel(gen.get(), 12, 1, {0, 320, 240, 24.0f, 370000}, 1e-4f);
    ExpectLevel(gen.get(), 13, 2, {1, 640, 480, 12.0f, 375000}, 1e-4f);
    // Twenty steps above level 13: 375000 + 20 * 25000 = 875000 for the top layer alone.
    ExpectLevel(gen.get(), 33, 2, {1, 640, 480, 24.0f, 875000}, 1e-4f);
    ASSERT_EQ(MVX_S_OK, gen->GetEncodeParam(&p, 33, LAYSELECT_ALL));
    EXPECT_EQ(320u, p.encode_width[0]);
    EXPECT_EQ(24.0f, p.encode_frame_rate[0]);
    EXPECT_EQ(260000, p.max_target_bitrate[0]);
    // The top layer's 875000 plus the 260000 that the half-size layer has throughout mode 1. At
    // level 13 the same sum is 375000 + 260000 = 635000.
    EXPECT_EQ(1135000u, gen->GetLevelBitRate(33, LAYSELECT_ALL)); // the range's end is not a level
    EXPECT_TRUE(gen->IsSpatialSwitch(12, 13));

    // A new source replaces the list and everything derived from the old
    // one: one mode from the smallest anchor.
    ASSERT_EQ(MVX_S_OK, gen->SetSourceResolution(160, 120, 24.0f));
    EXPECT_EQ(1, gen->GetModeNum());
    EXPECT_EQ(5, gen->GetTotalLevelNum());
    EXPECT_EQ(3, gen->GetDefaultLevel(0));
    EXPECT_EQ(0, gen->GetMaxLevel(0)); // performance level 1 names a mode without levels
    EXPECT_EQ(48000u, gen->GetLevelBitRate(0, LAYSELECT_ALL));
    EXPECT_EQ(108000u, gen->GetLevelBitRate(4, LAYSELECT_ALL));

    // A slow source keeps its own rate above the floor of 6.
    ASSERT_EQ(MVX_S_OK, gen->SetSourceResolution(640, 480, 3.0f));
    for (int level = 0; level < gen->GetTotalLevelNum(); ++level) {
        // With LAYSELECT_TOP the wanted layer is in slot 0 whether the level has one layer or two.
        ASSERT_EQ(MVX_S_OK, gen->GetEncodeParam(&p, level, LAYSELECT_TOP));
        EXPECT_GE(p.encode_frame_rate[0], 3.0f);
        EXPECT_LE(p.encode_frame_rate[0], 6.0f);
    }
}

TEST(MvxEncodeParamGenerator, Desktop)
{
    GeneratorRef gen(SourceType_Desktop_Sharing);
    ASSERT_NE(nullptr, gen.get());
    EXPECT_EQ(0, gen->GetTotalLevelNum());
    // One mode at the full source size, with no half-size layer below it.
    ASSERT_EQ(MVX_S_OK, gen->SetSourceResolution(1920, 1080, 5.0f));
    EXPECT_EQ(1, gen->GetModeNum());
    EXPECT_EQ(48, gen->GetTotalLevelNum());
    EXPECT_EQ(28, gen->GetDefaultLevel(0));
    EXPECT_EQ(47, gen->GetMaxLevel(0));
    EXPECT_EQ(0, gen->GetPerformanceLevel());
    EXPECT_FALSE(gen->CheckPerformanceSupportHD());
    // A source rate of 5 passes through unchanged, so no tolerance is needed; the source at 10
    // further down is held to 6 on each level.
    ExpectLevel(gen.get(), 0, 1, {0, 1920, 1080, 5.0f, 478607}, 0.0f);
    // The bitrate rises by 50000 a level, so the last of the 48 is 47 steps above the first.
    ExpectLevel(gen.get(), 47, 1, {0, 1920, 1080, 5.0f, 478607 + 47 * 50000}, 0.0f);

    ASSERT_EQ(MVX_S_OK, gen->SetSourceResolution(1920, 1080, 10.0f));
    EXPECT_EQ(524288u, gen->GetLevelBitRate(0, LAYSELECT_ALL)); // a quarter of the anchor
    CMvxEncodeParam p;
    for (int level = 0; level < gen->GetTotalLevelNum(); ++level) {
        ASSERT_EQ(MVX_S_OK, gen->GetEncodeParam(&p, level, LAYSELECT_ALL));
        EXPECT_EQ(6.0f, p.encode_frame_rate[0]);
    }
}

TEST(MvxEncodeParamGenerator, BadArguments)
{
    // Has to exist before the calls under test, since the checks below look for the assertion text
    // those calls trace.
    RecordingTraceSink trace;
    GeneratorRef gen(SourceType_Video_Sharing);
    ASSERT_EQ(MVX_S_OK, gen->SetSourceResolution(640, 480, 24.0f));
    struct Case
    {
        const char* name;
        int width, height;
        float fps;
        // The traced text is the condition as written in the generator's source, so rewording a
        // condition there breaks this table.
        const char* assertion;
    } const kCases[] = {
        {"zero width", 0, 480, 24.0f, "(nWidth>0)"},
        {"negative height", 640, -2, 24.0f, "(nHeight>0)"},
        {"zero rate", 640, 480, 0.0f, "(nFrameRate>0.0f)"},
        {"negative rate", 640, 480, -1.0f, "(nFrameRate>0.0f)"},
        {"not a number", 640, 480, std::numeric_limits<float>::quiet_NaN(), "(nFrameRate>0.0f)"},
    };
    // Not-a-number is refused by the same condition as zero: a comparison with NaN is false, so
    // rate > 0 does not hold, while a test for rate <= 0 would let it through.
    for (MvxSourceType type : {SourceType_Video_Sharing, SourceType_Desktop_Sharing}) {
        GeneratorRef g(type);
        ASSERT_EQ(MVX_S_OK, g->SetSourceResolution(640, 480, 24.0f));
        // A refused source must leave the earlier list in place, both its length and its readable
        // levels.
        const int before = g->GetTotalLevelNum();
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(MVX_E_INVALIDARG, g->SetSourceResolution(c.width, c.height, c.fps));
            EXPECT_TRUE(trace.Contains(c.assertion));
            EXPECT_EQ(before, g->GetTotalLevelNum());
            CMvxEncodeParam p;
            EXPECT_EQ(MVX_S_OK, g->GetEncodeParam(&p, 0, LAYSELECT_ALL));
        }
    }

    CMvxEncodeParam p{};
    // A marker value: a refused call must leave the caller's structure untouched. Level 34 is the
    // first one past this 34-level list.
    p.mode_num = 77;
    EXPECT_EQ(MVX_E_INVALIDARG, gen->GetEncodeParam(&p, 34, LAYSELECT_ALL));
    EXPECT_EQ(77, p.mode_num);
    EXPECT_TRUE(trace.Contains("(nLevel<m_nTotalLevelNum)"));
    EXPECT_EQ(MVX_E_INVALIDARG, gen->GetEncodeParam(nullptr, 0, LAYSELECT_ALL));
    EXPECT_TRUE(trace.Contains("(pParam)"));
    // Mode 2 is one past the two modes of this source. The 0 returned equals a valid level number,
    // so the trace is what tells the refusal apart.
    EXPECT_EQ(0, gen->GetMaxLevel(2));
    EXPECT_EQ(0, gen->GetDefaultLevel(2));
    EXPECT_TRUE(trace.Contains("(nModeIdx<m_nModeNum)"));
    EXPECT_FALSE(gen->IsSpatialSwitch(0, 34));
    EXPECT_TRUE(trace.Contains("(nLevelOne<m_nTotalLevelNum && nLevelTwo<m_nTotalLevelNum)"));

    // Without a list nothing is read.
    GeneratorRef empty(SourceType_Desktop_Sharing);
    unsigned perf = 7;
    EXPECT_EQ(MVX_E_INVALIDARG, empty->GetPerformanceFromEncodeLevel(perf, 0));
    EXPECT_EQ(7u, perf);
    EXPECT_EQ(0u, empty->GetLevelBitRate(0, LAYSELECT_ALL));
    EXPECT_TRUE(trace.Contains("(m_pParamList)"));
    // The 0 here does not mean that level 0 exists; a caller has to look at GetTotalLevelNum
    // first.
    EXPECT_EQ(0, empty->GetMatchLevel(1000000, LAYSELECT_ALL));
    EXPECT_FALSE(empty->IsSpatialMaxLevel(0));
}

TEST(MvxEncodeParamGenerator, DegenerateSources)
{
    // Sizes whose lower mode halves to nothing, and sizes far beyond any
    // camera, still give a list without faults.
    struct Case
    {
        const char* name;
        int width, height;
    } const kCases[] = {
        {"one column", 1, 16384},
        {"one pixel", 1, 1},
        {"8K", 7680, 4320},
    };
    for (MvxSourceType type : {SourceType_Video_Sharing, SourceType_Desktop_Sharing}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            GeneratorRef gen(type);
            EXPECT_EQ(MVX_S_OK, gen->SetSourceResolution(c.width, c.height, 24.0f));
            CMvxEncodeParam p;
            // The level count is not pinned, so an empty list passes too; what matters is that the
            // listed levels can be read.
            for (int level = 0; level < gen->GetTotalLevelNum(); ++level) {
                ASSERT_EQ(MVX_S_OK, gen->GetEncodeParam(&p, level, LAYSELECT_ALL));
                // The top layer's rate is the one that varies with the level. A division of zero
                // by zero for a picture without area would show up here as NaN.
                EXPECT_FALSE(std::isnan(p.encode_frame_rate[p.mode_num - 1]));
            }
        }
    }
}

// Sources beyond the largest picture side (16384) are refused and keep the
// list there was; the largest source gets a list of rising levels, built
// quickly.
TEST(MvxEncodeParamGenerator, SourcesBeyondTheLargestPictureAreRefused)
{
    RecordingTraceSink trace;
    // Two such sides multiply to far more than 32 bits hold; the traced conditions limit each side
    // by itself, not the area.
    const int kHuge = std::numeric_limits<int>::max();
    struct Case
    {
        const char* name;
        int width, height;
    } const kCases[] = {
        {"widest", kHuge, 1},
        {"tallest", 1, kHuge},
        {"both", kHuge, kHuge},
        {"one column too wide", 16385, 1080},
        {"one row too tall", 1920, 16385},
    };
    for (MvxSourceType type : {SourceType_Video_Sharing, SourceType_Desktop_Sharing}) {
        SCOPED_TRACE(static_cast<int>(type));
        GeneratorRef gen(type);
        ASSERT_EQ(MVX_S_OK, gen->SetSourceResolution(640, 480, 24.0f));
        const int before = gen->GetTotalLevelNum();
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(MVX_E_INVALIDARG, gen->SetSourceResolution(c.width, c.height, 24.0f));
            EXPECT_EQ(before, gen->GetTotalLevelNum());
        }
        EXPECT_TRUE(trace.Contains("(nWidth<=kMaxSourceSide)"));
        EXPECT_TRUE(trace.Contains("(nHeight<=kMaxSourceSide)"));

        // 16384 is still accepted and 16385 refused, which pins the limit to the exact column and
        // row.
        ASSERT_EQ(MVX_S_OK, gen->SetSourceResolution(16384, 16384, 24.0f));
        const int levels = gen->GetTotalLevelNum();
        // Bounds the length of the list, and with it the work of building it, for the largest
        // source.
        EXPECT_LT(levels, 50000);
        uint32_t last = 0;
        CMvxEncodeParam p;
        for (int level = 0; level < levels; ++level) {
            ASSERT_EQ(MVX_S_OK, gen->GetEncodeParam(&p, static_cast<unsigned>(level), LAYSELECT_ALL));
            const uint32_t total = gen->GetLevelBitRate(static_cast<unsigned>(level), LAYSELECT_ALL);
            // Equal neighbours are allowed, but a total that wrapped around in 32 bits would fall
            // below the one before it.
            ASSERT_GE(total, last) << level;
            // The layer bitrates are signed, so an overflow could appear as a negative number.
            ASSERT_GT(p.max_target_bitrate[p.mode_num - 1], 0) << level;
            last = total;
        }
    }
}

TEST(MvxEncodeParamGenerator, Factory)
{
    RecordingTraceSink trace;
    struct Case
    {
        const char* name;
        // Kept as int so that the table can hold 9, which names no source type, and cast it at the
        // call.
        int type;
        int modes; // after SetSourceResolution(640, 480, 24)
        // 0 means that the count is not checked, as for the desktop row.
        int levels;
    } const kCases[] = {
        {"meeting", SourceType_Meeting_SVC, 4, 38},
        {"shared video", SourceType_Video_Sharing, 2, 34},
        {"desktop", SourceType_Desktop_Sharing, 1, 0},
        {"unknown is shared video", SourceType_UNKNOWN, 2, 34},
        {"out of range is shared video", 9, 2, 34},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        IMvxEncodeParamGenerator* gen = CMvxEncodeParamFactory::Create(static_cast<MvxSourceType>(c.type));
        ASSERT_NE(nullptr, gen);
        // The meeting generator accepts a source as well, yet keeps its fixed 4 modes and 38
        // levels.
        EXPECT_EQ(MVX_S_OK, gen->SetSourceResolution(640, 480, 24.0f));
        EXPECT_EQ(c.modes, gen->GetModeNum());
        if (c.levels) {
            EXPECT_EQ(c.levels, gen->GetTotalLevelNum());
        }
        // Destroy takes the pointer by reference and clears it, so the second call below gets null
        // and must still return 0.
        EXPECT_EQ(0, CMvxEncodeParamFactory::Destroy(gen));
        EXPECT_EQ(nullptr, gen);
        EXPECT_EQ(0, CMvxEncodeParamFactory::Destroy(gen));
    }
    EXPECT_TRUE(trace.Contains("[Encode Control] CMvxEncodeParamFactory::Create(), SourceType = 1, create success"));

    IMvxEncodeParamGenerator* gen = CMvxEncodeParamFactory::Create(SourceType_Meeting_SVC);
    ASSERT_NE(nullptr, gen);
    void* unknown = nullptr;
    ASSERT_EQ(static_cast<uint32_t>(MVX_S_OK), gen->QueryInterface(KBIID_IKbUnknown, &unknown));
    // One reference from the factory and one from QueryInterface make 2, so AddRef returns 3. The
    // three releases that follow give back all of them; after the last, neither gen nor unknown
    // may be used.
    EXPECT_EQ(3u, gen->AddRef());
    EXPECT_EQ(2u, gen->Release());
    EXPECT_EQ(1u, gen->Release());
    EXPECT_EQ(0u, gen->Release());
}

TEST(MvxPerformanceFactoryTest, HandOutOneReferenceOrRefuseANullOutPointer)
{
    // With nowhere to put the object, both factories must refuse instead of writing through the
    // null pointer.
    EXPECT_EQ(MVX_E_INVALIDARG, CreateStaticPerformanceController(nullptr));
    EXPECT_EQ(MVX_E_INVALIDARG, CreatePerformanceAuditor(nullptr));

    IMvxStaticPerformanceController* controller = nullptr;
    ASSERT_EQ(MVX_S_OK, CreateStaticPerformanceController(&controller));
    ASSERT_NE(nullptr, controller);
    EXPECT_EQ(1u, controller->GetCpuCoreNum());
    // A count of 0 after a single Release shows that the factory handed out exactly one reference;
    // the auditor below is held to the same.
    EXPECT_EQ(0u, controller->Release());

    IMvxPerformanceAuditor* auditor = nullptr;
    ASSERT_EQ(MVX_S_OK, CreatePerformanceAuditor(&auditor));
    ASSERT_NE(nullptr, auditor);
    EXPECT_EQ(0u, auditor->start_audit());
    EXPECT_EQ(0u, auditor->Release());
}

} // namespace

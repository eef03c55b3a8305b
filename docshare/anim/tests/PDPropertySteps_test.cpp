// Property and set behaviours: each property's value at a progress (From
// and To, key points), what reaches the target, the save and restore of
// every property code, on a recording shape group and on shape groups of
// the document model whose page must save the same bytes afterwards.
#include <gtest/gtest.h>  // ahead of X11, whose None macro would break it

#include "docshare/anim/tests/PDAnimTestSupport.h"

#include "docshare/anim/PDTimeLine.h"
#include "docshare/model/tests/PDPageBuilder.h"
#include "testing/CmAllocationCounter.h"

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

const tagPDRect kPropSlide = {0, 0, 9600, 7200};

tagPDVariant Num(float f)
{
    return MakePDVariantFloat(f);
}

tagPDVariant OnOff(uint8_t b)
{
    return MakePDVariant(PD_VT_BOOL, b);
}

// Every property code the behaviours know.
const uint16_t kCodes[] = {1,    2,    3,    4,    5,    6,    7,    8,    100,  101,  102,  103,   104,
                           105,  106,  107,  108,  109,  110,  111,  112,  113,  114,  115,  116,   117,
                           1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011,  1012,
                           1013, 1014, 1015, 20001, 20002};

// The state of a property as the target's getters read it, as numbers.
std::vector<int64_t> Read(IPDAnimTarget& t, uint16_t nProperty, PDAnimObject* p)
{
    std::vector<int64_t> v;
    if (const uint16_t nSlots = PDPropertyColorSlots(nProperty)) {
        uint32_t n = 0;
        PDColor* c = t.GetCurColor(n, nSlots, p);
        for (uint32_t i = 0; c && i < n; ++i)
            v.push_back(c[i].red << 16 | c[i].green << 8 | c[i].blue);
        PDFreeMem(c);
        return v;
    }
    if (const uint8_t nStyle = PDPropertyFontStyle(nProperty))
        return {t.GetFontStyle(nStyle, p)};
    const PDShadowFormat s = t.GetCurShadowFormat(p);
    const int16_t* pSkew = t.GetSkew(p);
    switch (nProperty) {
    case 1:
    case 2:
        return {t.GetCurRefPosition(p).x, t.GetCurRefPosition(p).y};
    case 3:
    case 4:
        return {t.GetCurRefSize(p).width, t.GetCurRefSize(p).height};
    case 5:
        return {int64_t(t.GetOpacity(p) * 1000 + 0.5)};
    case 6:
        return {t.GetCurRefRotation(p)};
    case 8:
        return {t.GetVisibility(p)};
    case 100: {
        uint32_t n = 0;
        uint16_t* w = t.GetFontWeight(n, p);
        for (uint32_t i = 0; w && i < n; ++i)
            v.push_back(w[i]);
        PDFreeMem(w);
        return v;
    }
    case 104:
    case 112: {
        uint32_t n = 0;
        uint32_t* ids = t.GetFontName(n, nProperty == 112, p);
        for (uint32_t i = 0; ids && i < n; ++i)
            v.push_back(ids[i]);
        PDFreeMem(ids);
        return v;
    }
    case 106:
        return {t.GetFontSize(p).width, t.GetFontSize(p).height};
    case 1000:
    case 1001:
    case 1002:
    case 1003:
        return {t.GetCurPictureAtrr(uint8_t(nProperty == 1000 ? 1 : nProperty == 1001 ? 2 : nProperty == 1002 ? 4 : 8),
                                    p)};
    case 1004:
    case 1008:
    case 1010:
        return {t.GetFace(uint8_t(nProperty == 1004 ? 1 : nProperty == 1008 ? 2 : 3), p)};
    case 1006:
        return {t.GetCurTransparency(1, p)};
    case 1011:
    case 1012:
    case 1013:
    case 1014:
    case 1015:
        return {s.ShadowType, s.Transparency, s.ShadowColor.red, s.ShadowColor.green, s.ShadowColor.blue,
                s.OffsetShadowX, s.OffsetShadowY};
    case 20001:
    case 20002:
        return {pSkew ? pSkew[0] : 0, pSkew ? pSkew[1] : 0};
    case 111:
    case 113:
    case 115:
    case 116:
    case 117: {
        const tagPDBulletFormat b = t.GetCurBulletFormat(0x1F, p);
        return {b.Char, b.Number, b.RelativeSize, b.NumberedStyle, b.BulletType};
    }
    default:
        return v;
    }
}

class PDPropertySteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pGroup = new PDAnimTestGroup;
        ASSERT_NE(m_page.Page()->AddObject(m_pGroup, PD_OBJSET_SHAPEGROUP, 0), 0u);
        m_target = {m_pGroup, -1, -1, -1, -1};
    }

    // A property behaviour of the code stepped once to the progress.
    void Step(uint16_t nProperty, tagPDVariant from, tagPDVariant to, float f)
    {
        m_effect.reset(new CPDPropertyEffect);
        m_effect->SetPDPropertyEffectStru({nProperty, from, to, 0, 0});
        EXPECT_EQ(m_effect->Animate(f, &kPropSlide, &m_timeLine, &m_target), 1);
    }

    static void Points(CPDPropertyEffect& e, const std::vector<std::pair<uint16_t, tagPDVariant>>& aPoints,
                       uint8_t bSmooth = 0)
    {
        ASSERT_TRUE(PDAddKeyPoints(e, aPoints, bSmooth));
    }

    PDAnimPage m_page;
    PDAnimTestGroup* m_pGroup = nullptr;
    PDAnimObject m_target = {};
    CPDTimeLine m_timeLine;
    std::unique_ptr<CPDPropertyEffect> m_effect;
};

}  // namespace

// What each number and on/off property gives the target at a progress.
TEST_F(PDPropertySteps, ValuesReachTheTarget)
{
    struct Case {
        uint16_t nProperty;
        tagPDVariant from, to;
        float f;
        std::vector<int64_t> expected;
    };
    const Case cases[] = {
        {1, Num(1000), Num(3000), 0.5f, {2000, 100}},
        {1, Num(0), Num(40000), 1.0f, {-25536, 100}},  // narrowed to 16 bits
        {1, Num(0), Num(-2.7f), 1.0f, {-3, 100}},      // rounded half away from zero
        {2, Num(0), Num(500), 0.25f, {100, 125}},
        {3, Num(100), Num(300), 0.5f, {200, 200}},
        {4, Num(100), Num(300), 0.75f, {300, 250}},
        {5, Num(0.2f), Num(0.8f), 0.5f, {500}},
        {6, Num(0), Num(900), 0.5f, {450}},
        {6, Num(0), Num(-3), 0.5f, {-1}},  // trunc(-1.5 + 0.5)
        {6, Num(-2.7f), Num(0), 0.0f, {-2}},
        {20001, Num(-2.7f), Num(0), 0.0f, {-2, 0}},
        {1014, Num(-2.7f), Num(0), 0.0f, {1, 10, 9, 8, 7, -3, 60}},
        {3, Num(0), Num(40000), 1.0f, {40000, 200}},  // sizes are not narrowed
        {8, OnOff(1), OnOff(0), 0.4999f, {1}},
        {8, OnOff(1), OnOff(0), 0.5f, {0}},
        {8, Num(0), Num(256.0f), 1.0f, {0}},  // 256.0 reads false
        {100, OnOff(0), OnOff(1), 0.5f, {800, 800, 800}},
        {100, OnOff(0), OnOff(1), 0.2f, {500, 500, 500}},
        {103, OnOff(0), OnOff(1), 0.6f, {1}},
        {109, OnOff(1), OnOff(0), 0.6f, {0}},
        {102, OnOff(0), OnOff(1), 0.6f, {64}},
        {1000, Num(0.2f), Num(0.4f), 0.5f, {50}},  // the contrast goes to its own setter
        {1001, Num(-1), Num(-1), 0.5f, {0}},
        {1001, Num(0), Num(0), 0.5f, {50}},
        {1001, Num(0.5f), Num(0.5f), 0.5f, {100}},
        {1001, Num(0.9f), Num(0.9f), 0.5f, {100}},
        {1001, Num(-0.25f), Num(-0.25f), 0.5f, {25}},
        {1002, Num(0), Num(-0.05f), 1.0f, {0xFFFFFFFB}},  // a signed byte
        {1003, OnOff(0), OnOff(1), 0.7f, {2}},
        {1003, OnOff(0), OnOff(1), 0.3f, {1}},
        {1004, OnOff(1), OnOff(0), 0.7f, {0}},
        {1008, Num(0), Num(256.0f), 0.7f, {1}},  // line and shadow on read 16 bits
        {1010, Num(0), Num(65536.0f), 0.7f, {0}},
        {1006, Num(0), Num(0.25f), 1.0f, {75}},
        {1011, Num(0), Num(3.7f), 0.5f, {3, 10, 9, 8, 7, 50, 60}},
        {1013, Num(0.4f), Num(0.4f), 0.3f, {1, 59, 9, 8, 7, 50, 60}},  // trunc of 59.99999
        {1014, Num(0), Num(25), 0.5f, {1, 10, 9, 8, 7, 13, 60}},
        {1015, Num(0), Num(-25), 0.5f, {1, 10, 9, 8, 7, 50, -13}},
        {20001, Num(0), Num(20.8f), 0.5f, {10, 0}},
        {111, Num(0x2022), Num(0x25CF), 0.4f, {0x2022, 3, 90, 2, 1}},  // discrete: From below 0.5
        {111, Num(0x2022), Num(0x25CF), 0.5f, {0x25CF, 3, 90, 2, 1}},
        {113, Num(0), Num(7.9f), 0.6f, {0x2022, 7, 90, 2, 1}},
        {115, Num(0), Num(120), 0.6f, {0x2022, 3, 120, 2, 1}},
        {116, Num(0), Num(5), 0.6f, {0x2022, 3, 90, 5, 1}},
        {117, Num(0), Num(2), 0.6f, {0x2022, 3, 90, 2, 2}},
        {20002, Num(0), Num(-21), 0.5f, {0, -10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nProperty) + " at " + std::to_string(c.f));
        SetUp();
        Step(c.nProperty, c.from, c.to, c.f);
        if (c.nProperty == 1000)
            EXPECT_FLOAT_EQ(m_pGroup->m_fContrast, 0.3f);
        else
            EXPECT_EQ(Read(*m_pGroup, c.nProperty, &m_target), c.expected);
    }
    // Shown only while the group itself is: the timeline's own flag keeps
    // the value.
    SetUp();
    m_pGroup->m_bVisibleForZP = 0;
    m_pGroup->m_bVisible = 0;
    Step(8, OnOff(0), OnOff(1), 1.0f);
    EXPECT_EQ(m_pGroup->m_bVisible, 0);
    EXPECT_EQ(m_pGroup->m_bXPVisibleForZP, 1);
}

// Colours of every colour code, the shadow colour and the font size as a
// factor of text values (plain numbers leave it).
TEST_F(PDPropertySteps, ColoursAndFontSize)
{
    for (uint16_t nCode : {7, 101, 114, 1005, 1007, 1009}) {
        SetUp();
        Step(nCode, MakePDVariantColor({200, 0, 0}), MakePDVariantColor({100, 50, 0}), 0.5f);
        EXPECT_EQ(m_pGroup->m_nColorSlots, PDPropertyColorSlots(nCode)) << nCode;
        ASSERT_EQ(m_pGroup->m_aColors.size(), 1u);
        EXPECT_EQ(m_pGroup->m_aColors[0].red, 150);
        EXPECT_EQ(m_pGroup->m_aColors[0].green, 25);
    }
    SetUp();
    Step(1012, MakePDVariantColor({0, 0, 0}), MakePDVariantColor({0, 0, 200}), 0.25f);
    EXPECT_EQ(m_pGroup->m_nShadowFlags, 2);
    EXPECT_EQ(m_pGroup->m_shadow.ShadowColor.blue, 50);
    EXPECT_EQ(m_pGroup->m_shadow.ShadowType, 1);

    SetUp();
    Step(106, Num(2), Num(3), 1.0f);
    EXPECT_EQ(m_pGroup->m_szFont.width, 200);
    // Text values are formulas of the factor: "1" to "3" gives 2 half way;
    // a plain number From still starts from 1.
    PDPageBuilder b{m_page.Page()};
    const tagPDVariant one = MakePDVariant(PD_VT_FORMULA, b.String(L"1"));
    const tagPDVariant three = MakePDVariant(PD_VT_FORMULA, b.String(L"3"));
    // The strings are the page's through the owning behaviour.
    CPDAnimationBehavior owner;
    owner.SetPDDocument(&m_page.Doc());
    for (const auto& c : {std::make_tuple(one, three, 400), std::make_tuple(Num(7), three, 400)}) {
        SetUp();
        m_effect.reset(new CPDPropertyEffect(&owner));
        m_effect->SetPDDocument(&m_page.Doc());
        m_effect->SetPDPropertyEffectStru({106, std::get<0>(c), std::get<1>(c), 0, 0});
        m_effect->Animate(0.5f, &kPropSlide, &m_timeLine, &m_target);
        EXPECT_EQ(m_pGroup->m_szFont.width, std::get<2>(c));
        EXPECT_EQ(m_pGroup->m_szFont.height, std::get<2>(c));
    }
    m_effect.reset();
}

// A revert before any step takes the backup first and puts back the same.
TEST_F(PDPropertySteps, RevertFirst)
{
    CPDPropertyEffect e;
    e.SetPDPropertyEffectStru({1, Num(0), Num(5000), 0, 0});
    EXPECT_EQ(e.Animate(-1.0f, &kPropSlide, &m_timeLine, &m_target), 1);
    EXPECT_EQ(m_pGroup->m_ptPos.x, 100);
    EXPECT_EQ(m_pGroup->m_ptPos.y, 100);
    EXPECT_TRUE(e.IsBackuped());
}

// Key points: between two (200 and 100 give 150 half way), equal times,
// before the first (growing from nothing) and after the last, eased, and
// the on/off form; a key point past 100 % is a point like the others, and
// a value of an unknown kind reads as 0.
TEST_F(PDPropertySteps, KeyPoints)
{
    struct Case {
        std::vector<std::pair<uint16_t, tagPDVariant>> points;
        uint8_t bSmooth;
        float f;
        float expected;
    };
    const Case cases[] = {
        {{{0, Num(200)}, {100, Num(100)}}, 0, 0.5f, 150},
        {{{0, Num(200)}, {100, Num(100)}}, 1, 0.25f, 187},  // 0.25 eased to 0.13
        {{{0, Num(10)}, {50, Num(20)}, {50, Num(90)}, {100, Num(0)}}, 0, 0.5f, 20},
        {{{20, Num(100)}, {60, Num(200)}}, 0, 0.1f, 50},
        {{{20, Num(100)}, {50, Num(200)}}, 0, 0.75f, 300},
        {{{0, Num(100)}, {0, Num(200)}}, 0, 0.5f, 300},  // past a last point at 0: x (1 + p)
        {{{0, Num(7)}}, 0, 0.5f, 0},                     // one point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        CPDPropertyEffect e;
        e.SetPDPropertyEffectStru({1, {}, {}, 0, 0});
        Points(e, c.points, c.bSmooth);
        EXPECT_NEAR(e.LocateFloatPointAtAnimationPoints(c.f, &kPropSlide, c.bSmooth, &m_target), c.expected, 1.0f);
    }
    CPDPropertyEffect onOff;
    onOff.SetPDPropertyEffectStru({8, {}, {}, 0, 0});
    Points(onOff, {{0, OnOff(0)}, {40, OnOff(1)}, {100, OnOff(0)}});
    EXPECT_EQ(onOff.LocateBoolPointAtAnimationPoints(0.3f, &kPropSlide, 0, &m_target), 0);
    EXPECT_EQ(onOff.LocateBoolPointAtAnimationPoints(0.5f, &kPropSlide, 0, &m_target), 1);
    EXPECT_EQ(onOff.LocateBoolPointAtAnimationPoints(1.0f, &kPropSlide, 0, &m_target), 1);

    // Through the step: x along the points.
    CPDPropertyEffect x;
    x.SetPDPropertyEffectStru({1, {}, {}, 0, 0});
    Points(x, {{0, Num(200)}, {100, Num(100)}});
    x.Animate(0.5f, &kPropSlide, &m_timeLine, &m_target);
    EXPECT_EQ(m_pGroup->m_ptPos.x, 150);

    CPDPropertyEffect late;
    late.SetPDPropertyEffectStru({1, {}, {}, 0, 0});
    Points(late, {{0, Num(200)}, {101, Num(100)}});
    late.Animate(0.9f, &kPropSlide, &m_timeLine, &m_target);
    EXPECT_EQ(m_pGroup->m_ptPos.x, 111) << "200 to 100 over 0 .. 1.01";
    Step(1, MakePDVariant(12, 7), Num(1000), 0.5f);
    EXPECT_EQ(m_pGroup->m_ptPos.x, 500) << "from 0";
}

// Every code: stepped, then reverted, the recording group reads as before
// (bold comes back as 800 or 500: only "is 800" is saved); a second revert
// and a revert before any step change nothing; the redrawn area is the
// union before and after.
// Memory short while a saved list is put back: that property is left as
// the step left it, and nothing is thrown.
TEST_F(PDPropertySteps, ListRestoreWithoutMemoryLeavesTheProperty)
{
    for (uint16_t nCode : {uint16_t(1005), uint16_t(100), uint16_t(104)}) {
        SCOPED_TRACE(nCode);
        SetUp();
        const tagPDVariant v = nCode == 1005 ? MakePDVariantColor({1, 2, 3}) : Num(0.3f);
        Step(nCode, v, v, 0.7f);
        const std::vector<int64_t> stepped = Read(*m_pGroup, nCode, &m_target);
        ASSERT_TRUE(m_effect->IsBackuped());
        CmFailAllocationsAfter(0);
        bool bThrew = false;
        try {
            m_effect->Revert(&m_target);
        } catch (...) {
            bThrew = true;
        }
        CmFailAllocationsAfter(-1);
        EXPECT_FALSE(bThrew);
        EXPECT_EQ(Read(*m_pGroup, nCode, &m_target), stepped);
    }
}

// A frame whose backup finds no memory takes none: the next frame takes it,
// and the revert puts back what that frame found.
TEST_F(PDPropertySteps, ABackupWithoutMemoryIsTakenOnTheNextFrame)
{
    m_effect.reset(new CPDPropertyEffect);
    m_effect->SetPDPropertyEffectStru({1, Num(0), Num(5000), 0, 0});
    CmFailModuleHeapRequestsAfter(0);
    m_effect->Animate(0.2f, &kPropSlide, &m_timeLine, &m_target);
    CmFailModuleHeapRequestsAfter(-1);
    EXPECT_FALSE(m_effect->IsBackuped());
    const std::vector<int64_t> found = Read(*m_pGroup, 1, &m_target);
    m_effect->Animate(0.7f, &kPropSlide, &m_timeLine, &m_target);
    ASSERT_TRUE(m_effect->IsBackuped());
    EXPECT_NE(Read(*m_pGroup, 1, &m_target), found);
    m_effect->Revert(&m_target);
    EXPECT_EQ(Read(*m_pGroup, 1, &m_target), found);
}

// At the values' edges: a negative picture attribute comes back whole; a
// font size factor of no number keeps the size, a huge one is held at
// 2^15; an original font size of 0 saves the size as unchanged.
TEST_F(PDPropertySteps, ValuesAtTheirEdges)
{
    m_pGroup->m_aPicture[4] = uint32_t(-5);
    Step(1002, Num(0), Num(0.5f), 1.0f);
    m_effect->Animate(-1.0f, &kPropSlide, &m_timeLine, &m_target);
    EXPECT_EQ(int32_t(m_pGroup->m_aPicture[4]), -5);

    const struct {
        float f;
        int32_t nWidth;
    } kFactors[] = {{std::nanf(""), 200}, {1.5f, 300}, {1e9f, 200 * 32768}};
    for (const auto& c : kFactors) {
        SCOPED_TRACE(c.f);
        SetUp();
        CPDSetEffect set;
        set.SetPDSetEffectStru({106, Num(c.f)});
        set.Animate(0.5f, &kPropSlide, &m_timeLine, &m_target);
        EXPECT_EQ(m_pGroup->m_szFont.width, c.nWidth);
    }

    SetUp();
    m_pGroup->m_szOrgFont = {0, 0};
    Step(106, Num(2), Num(2), 1.0f);
    uint32_t nSaved = 0;
    const tagPDVariant* pSaved = m_effect->GetPreProperties(nSaved);
    ASSERT_NE(nSaved, 0u);
    EXPECT_EQ(GetLongFromPDVariant(pSaved[0]), 10000);
}

TEST_F(PDPropertySteps, EveryCodeRestores)
{
    const tagPDVariant to[] = {Num(0.3f), MakePDVariantColor({1, 2, 3})};
    for (uint16_t nCode : kCodes)
        for (const tagPDVariant& v : to) {
            SCOPED_TRACE(nCode);
            SetUp();
            m_pGroup->ResetSkew(5, 6, nullptr);
            const std::vector<int64_t> before = Read(*m_pGroup, nCode, &m_target);
            Step(nCode, v, v, 0.7f);
            m_effect->Animate(-1.0f, &kPropSlide, &m_timeLine, &m_target);
            std::vector<int64_t> expected = before;
            if (nCode == 100)
                expected = {800, 500, 800};
            EXPECT_EQ(Read(*m_pGroup, nCode, &m_target), expected);
            EXPECT_TRUE(m_effect->IsBackuped());
        }
    // Saved once for the behaviour's life: a second revert puts back the
    // same, and a step after a revert saves nothing anew.
    Step(1, Num(0), Num(4000), 1.0f);
    m_effect->Animate(-1.0f, &kPropSlide, &m_timeLine, &m_target);
    m_pGroup->ResetPosition(700, 100, nullptr);
    m_effect->Animate(-1.0f, &kPropSlide, &m_timeLine, &m_target);
    EXPECT_EQ(m_pGroup->m_ptPos.x, 100);
    m_pGroup->ResetPosition(700, 100, nullptr);
    m_effect->Animate(0.5f, &kPropSlide, &m_timeLine, &m_target);
    m_effect->Animate(-1.0f, &kPropSlide, &m_timeLine, &m_target);
    EXPECT_EQ(m_pGroup->m_ptPos.x, 100);

    SetUp();
    m_timeLine.FreeDirtyRects();
    Step(1, Num(0), Num(1100), 1.0f);
    ASSERT_EQ(m_timeLine.GetDirtyRectCount(), 1);
    EXPECT_EQ(m_timeLine.GetDirtyRectAt(0).left, 100);
    EXPECT_EQ(m_timeLine.GetDirtyRectAt(0).right, 1400);
    PDAnimObject none = {};
    CPDPropertyEffect lone;
    EXPECT_EQ(lone.Animate(0.5f, &kPropSlide, &m_timeLine, &none), 0);
}

// Set behaviours: To applied as the table says, then put back.
TEST_F(PDPropertySteps, SetBehaviour)
{
    struct Case {
        uint16_t nProperty;
        tagPDVariant to;
        std::vector<int64_t> expected;
    };
    const Case cases[] = {
        {1, Num(1234.9f), {1234, 100}},  // truncated; y kept
        {4, Num(77), {300, 77}},
        {5, Num(0.25f), {250}},
        {6, Num(45.6f), {46}},
        {7, MakePDVariantColor({1, 2, 3}), {0x010203}},
        {8, OnOff(0), {0}},
        {100, OnOff(1), {800, 800, 800}},
        {100, OnOff(0), {500, 500, 500}},
        {104, MakePDVariant(PD_VT_STRING, 77), {77}},
        {112, MakePDVariant(PD_VT_STRING, 78), {78}},
        {105, OnOff(1), {128}},
        {106, Num(1.5f), {300, 300}},
        {1001, Num(0.25f), {25}},
        {1003, OnOff(1), {2}},
        {1006, Num(0.3f), {69}},  // trunc of 69.99999
        {1008, OnOff(0), {0}},
        {1011, Num(2), {2, 10, 9, 8, 7, 50, 60}},
        {1012, MakePDVariantColor({4, 5, 6}), {1, 10, 4, 5, 6, 50, 60}},
        {1013, Num(0.25f), {1, 75, 9, 8, 7, 50, 60}},
        {1014, Num(-7.5f), {1, 10, 9, 8, 7, -8, 60}},
        {20002, Num(12), {0, 12}},
        {111, Num(65.7f), {65, 3, 90, 2, 1}},
        {117, Num(0), {0x2022, 3, 90, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nProperty);
        SetUp();
        const std::vector<int64_t> before = Read(*m_pGroup, c.nProperty, &m_target);
        CPDSetEffect set;
        set.SetPDSetEffectStru({c.nProperty, c.to});
        EXPECT_EQ(set.Animate(0.3f, &kPropSlide, &m_timeLine, &m_target), 1);
        EXPECT_EQ(Read(*m_pGroup, c.nProperty, &m_target), c.expected);
        set.Animate(-1.0f, &kPropSlide, &m_timeLine, &m_target);
        std::vector<int64_t> expected = before;
        if (c.nProperty == 100)
            expected = {800, 500, 800};
        EXPECT_EQ(Read(*m_pGroup, c.nProperty, &m_target), expected);
    }
    // The fill opacity is saved as the fill's transparency, not the opacity.
    SetUp();
    CPDSetEffect fill;
    fill.SetPDSetEffectStru({1006, Num(0.9f)});
    fill.Animate(0.5f, &kPropSlide, &m_timeLine, &m_target);
    uint32_t nSaved = 0;
    const tagPDVariant* pSaved = fill.GetPreProperties(nSaved);
    ASSERT_EQ(nSaved, 1u);
    EXPECT_EQ(pSaved[0].vt, PD_VT_BYTE);
    // A To of no or an unknown kind is 0; the revert puts the value back.
    for (uint8_t nKind : {0, 9, 255}) {
        SCOPED_TRACE(int(nKind));
        CPDSetEffect odd;
        odd.SetPDSetEffectStru({1, MakePDVariant(nKind, 5000)});
        const int32_t nBefore = m_pGroup->m_ptPos.x;
        odd.Animate(0.5f, &kPropSlide, &m_timeLine, &m_target);
        EXPECT_EQ(m_pGroup->m_ptPos.x, 0);
        odd.Animate(-1.0f, &kPropSlide, &m_timeLine, &m_target);
        EXPECT_EQ(m_pGroup->m_ptPos.x, nBefore);
    }
    // An effect of type 62 ends fully shown.
    CPDEffect effect;
    tagPDEffect er = {};
    er.EffectType = 62;
    er.Timing = PDAnimTiming();
    effect.SetPDEffectStru(er);
    CPDAnimationBehavior behaviour(&effect);
    CPDSetEffect shown(&behaviour);
    shown.SetPDSetEffectStru({5, Num(0.25f)});
    shown.Animate(1.0f, &kPropSlide, &m_timeLine, &m_target);
    EXPECT_FLOAT_EQ(m_pGroup->m_fOpacity, 1.0f);
    shown.Animate(0.5f, &kPropSlide, &m_timeLine, &m_target);
    EXPECT_FLOAT_EQ(m_pGroup->m_fOpacity, 0.25f);
}

namespace {

// Every table of the page in its stored form.
std::vector<uint8_t> PageBytes(CPDWbPage* pPage)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < pPage->GetObjectTableCount(); ++i) {
        CPDMemArchive ar;
        pPage->GetObjectTableAt(i)->SerializeToArchive(ar, PD_POLICY_CURRENT);
        const std::vector<uint8_t> t = PDAnimBytes(ar);
        bytes.insert(bytes.end(), t.begin(), t.end());
    }
    return bytes;
}

// A boxed shape with a fill and a text box of two paragraphs in the face
// "Serif", alone in a group, on the page; every object knows the document,
// so the text reaches its fonts.
CPDShapeGroup* ModelGroup(PDAnimPage& page)
{
    PDPageBuilder b{page.Page()};
    const DWORD dwBox = b.TextBox({{L"one two", {1100, 1100}}, {L"three", {1100, 1500}}}, {0x10, 0x20, 0x30},
                                  b.String(L"Serif"));
    CPDShapeGroup* pGroup = b.Group({1000, 1000}, {2000, 1000}, b.FillFormat({200, 100, 50}), dwBox, 1);
    for (int i = 0; i < page.Page()->GetObjectTableCount(); ++i) {
        CPDObjectTable* pTable = page.Page()->GetObjectTableAt(i);
        for (int j = 0; j < pTable->GetItemCount(); ++j)
            if (CPDIDObject* p = pTable->GetItemAt(j)->pObject)
                p->SetPDDocument(&page.Doc());
    }
    return pGroup;
}

}  // namespace

// Set behaviours of every code on shape groups of the model (a boxed shape
// with a fill and a text box of two paragraphs): applied, reverted, the
// group reads as before and its page saves the same bytes. Bold is the
// stated exception: text that was not 800 comes back as 500.
TEST(PDSetOnShapeGroup, EveryCodeSavesTheSamePage)
{
    const tagPDVariant to[] = {Num(0.6f), OnOff(1), MakePDVariantColor({9, 99, 199})};
    for (uint16_t nCode : kCodes)
        for (const tagPDVariant& v : to) {
            SCOPED_TRACE(std::to_string(nCode) + " kind " + std::to_string(v.vt));
            PDAnimPage page;
            CPDShapeGroup* pGroup = ModelGroup(page);
            ASSERT_NE(pGroup, nullptr);
            PDAnimObject target = {pGroup, -1, -1, -1, -1};
            CPDTimeLine timeLine;
            const std::vector<uint8_t> bytes = PageBytes(page.Page());
            const std::vector<int64_t> before = Read(*pGroup, nCode, &target);
            CPDSetEffect set;
            set.SetPDSetEffectStru({nCode, v});
            EXPECT_EQ(set.Animate(0.5f, &kPropSlide, &timeLine, &target), 1);
            set.Animate(-1.0f, &kPropSlide, &timeLine, &target);
            if (nCode == 100) {
                for (int64_t w : Read(*pGroup, nCode, &target))
                    EXPECT_EQ(w, 500);
                continue;
            }
            EXPECT_EQ(Read(*pGroup, nCode, &target), before);
            EXPECT_EQ(PageBytes(page.Page()), bytes);
        }
}

// What some codes do to the model's group while applied.
TEST(PDSetOnShapeGroup, Applied)
{
    PDAnimPage page;
    CPDShapeGroup* pGroup = ModelGroup(page);
    PDAnimObject target = {pGroup, -1, -1, -1, -1};
    CPDTimeLine timeLine;
    struct Case {
        uint16_t nProperty;
        tagPDVariant to;
        std::vector<int64_t> expected;
    };
    const Case cases[] = {
        {1, Num(3000), {3000, 1000}},
        {3, Num(500), {500, 1000}},
        {6, Num(90), {90}},
        {101, MakePDVariantColor({1, 2, 3}), {0x010203, 0x010203}},
        {103, OnOff(1), {1}},
        {100, OnOff(1), {800, 800}},
        // Bullet formats are not animated: they read as zeros and the
        // paragraphs keep theirs.
        {117, Num(2), {0, 0, 0, 0, 0}},
        {111, Num(0x25CF), {0, 0, 0, 0, 0}},
    };
    const std::vector<uint8_t> bytes = PageBytes(page.Page());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nProperty);
        CPDSetEffect set;
        set.SetPDSetEffectStru({c.nProperty, c.to});
        set.Animate(0.5f, &kPropSlide, &timeLine, &target);
        EXPECT_EQ(Read(*pGroup, c.nProperty, &target), c.expected);
        if (c.nProperty == 117 || c.nProperty == 111) {
            EXPECT_EQ(PageBytes(page.Page()), bytes);
        }
        set.Animate(-1.0f, &kPropSlide, &timeLine, &target);
    }
    EXPECT_EQ(PageBytes(page.Page()), bytes);
}

// The engine steps a behaviour itself while no other animator is installed
// for its kind: a property behaviour on the effect's group moves it and
// puts it back; a filter behaviour makes its mask.
TEST(PDEngineSteps, BehavioursStepWithoutAnInstalledAnimator)
{
    PDAnimPage page;
    auto* pGroup = new PDAnimTestGroup;
    const DWORD dwGroup = page.Page()->AddObject(pGroup, PD_OBJSET_SHAPEGROUP, 0);
    ASSERT_NE(dwGroup, 0u);
    CPDTimeLine timeLine(page.Page());
    timeLine.SetPDDocument(&page.Doc());
    auto* pMain = new CPDSequence(&timeLine);
    pMain->SetPDDocument(&page.Doc());
    timeLine.SetMainSequence(pMain);
    tagPDEffect r = {};
    r.Timing = PDAnimTiming();
    r.Shape = dwGroup;
    auto* pEffect = new CPDEffect(pMain);
    pEffect->SetPDDocument(&page.Doc());
    pEffect->SetPDEffectStru(r);
    pMain->AddEffect(pEffect);
    auto behaviour = [&](uint8_t nType, CPDBehaviorEffect* pTyped) {
        auto* p = new CPDAnimationBehavior(pEffect);
        p->SetPDAnimationBehaviorStru({0, 0, PDAnimTiming(), nType, PD_ANIM_NO_ID});
        pTyped->SetPDAnimationBehavior(p);
        p->SetBehaviorEffect(pTyped);
        pEffect->AddBehavior(p);
        return p;
    };
    auto* pProperty = new CPDPropertyEffect;
    pProperty->SetPDPropertyEffectStru({1, Num(0), Num(1000), 0, 0});
    CPDAnimationBehavior* p = behaviour(PD_BEHAVIOR_PROPERTY, pProperty);
    tagPDRect rc = kPropSlide;
    p->Animate(0, 0.5f, &rc, &timeLine);
    EXPECT_EQ(pGroup->m_ptPos.x, 500);
    p->Animate(0, -1.0f, &rc, &timeLine);
    EXPECT_EQ(pGroup->m_ptPos.x, 100);

    auto* pFilter = new CPDFilterEffect;
    pFilter->SetPDFilterEffectStru({18, 23, 1});
    CPDAnimationBehavior* f = behaviour(PD_BEHAVIOR_FILTER, pFilter);
    f->Animate(0, 0.5f, &rc, &timeLine);
    EXPECT_FALSE(pGroup->m_aMaskBits.empty());
}

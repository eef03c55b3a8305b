// Property behaviour values on a recording group: the eased progress, the
// string id and colour of key points (between, before the first, after the
// last, equal times), the colour and font-name properties, and values and
// formulas read as numbers of the property's unit.
#include "docshare/anim/tests/PDAnimTestSupport.h"

#include "docshare/object/PDObjectTable.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class PDPropertyValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pGroup = new PDAnimTestGroup;
        ASSERT_NE(m_page.Page()->AddObject(m_pGroup, PD_OBJSET_SHAPEGROUP, 0), 0u);
        m_target = {m_pGroup, -1, -1, -1, -1};
    }

    // A property behaviour of the code with key points (time, value).
    static void Points(CPDPropertyEffect& e, const std::vector<std::pair<uint16_t, tagPDVariant>>& aPoints,
                       uint8_t bSmooth = 0)
    {
        ASSERT_TRUE(PDAddKeyPoints(e, aPoints, bSmooth));
    }

    static tagPDVariant Red(uint8_t n) { return MakePDVariantColor({n, 0, 0}); }
    static tagPDVariant Id(uint32_t n) { return MakePDVariant(PD_VT_STRING, n); }

    PDAnimPage m_page;
    PDAnimTestGroup* m_pGroup = nullptr;
    PDAnimObject m_target = {};
};

}  // namespace

TEST(PDPropertySmoothing, WholePercentsEased)
{
    const std::pair<float, float> cases[] = {{0.0f, 0.0f},  {0.25f, 0.13f}, {0.5f, 0.5f}, {0.75f, 0.88f},
                                             {1.0f, 1.0f},  {0.1f, 0.02f},  {0.999f, 1.0f}, {-0.5f, 0.0f},
                                             {1.5f, 1.5f}, {0.509f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        float f = c.first;
        CPDPropertyEffect::SmoothPoints(f);
        EXPECT_FLOAT_EQ(f, c.second);
    }
}

// Colours between key points are mixed; before the first point the colour
// grows from black; after the last it is the last; equal times give the
// first of the two; fewer than two points give black.
TEST_F(PDPropertyValues, ColourKeyPoints)
{
    struct {
        const char* name;
        std::vector<std::pair<uint16_t, tagPDVariant>> points;
        float f;
        uint8_t bSmooth;
        uint8_t nRed;
    } const cases[] = {
        {"half way from 200 to 100", {{0, Red(200)}, {100, Red(100)}}, 0.5f, 0, 150},
        {"smoothed half way", {{0, Red(200)}, {100, Red(100)}}, 0.5f, 1, 150},
        {"smoothed quarter is 0.13", {{0, Red(200)}, {100, Red(0)}}, 0.25f, 1, 174},
        {"before the first point", {{20, Red(200)}, {100, Red(100)}}, 0.1f, 0, 100},
        {"before a first point at 0", {{0, Red(200)}, {100, Red(100)}}, -0.5f, 0, 100},
        {"after the last point", {{0, Red(10)}, {80, Red(100)}}, 0.9f, 0, 100},
        {"equal times", {{0, Red(10)}, {50, Red(60)}, {50, Red(90)}, {100, Red(100)}}, 0.5f, 0, 60},
        {"one point", {{0, Red(10)}}, 0.5f, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPDPropertyEffect e;
        Points(e, c.points, c.bSmooth);
        const PDColor color = e.LocateColorPointAtAnimationPoints(c.f, nullptr, c.bSmooth, nullptr);
        EXPECT_EQ(color.red, c.nRed);
        EXPECT_EQ(color.green, 0);
    }
}

// A string id is the value of the interval's first point; before the first
// and after the last point the nearest one's; 0xFFFFFFFF for one point.
TEST_F(PDPropertyValues, StringIdKeyPoints)
{
    CPDPropertyEffect e;
    Points(e, {{20, Id(7)}, {50, Id(8)}, {60, Id(9)}});
    const std::pair<float, uint32_t> cases[] = {{0.1f, 7}, {0.2f, 7}, {0.4f, 7}, {0.5f, 7},
                                                {0.55f, 8}, {0.6f, 8}, {0.9f, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(e.LocateStringIDPointAtAnimationPoints(c.first, nullptr, 0, nullptr), c.second);
    }
    CPDPropertyEffect one;
    Points(one, {{0, Id(7)}});
    EXPECT_EQ(one.LocateStringIDPointAtAnimationPoints(0.5f, nullptr, 0, nullptr), 0xFFFFFFFFu);
}

// Every colour property sets one colour in its slots; without key points
// the colour is mixed from From to To.
TEST_F(PDPropertyValues, ColourProperties)
{
    using Handler = uint8_t (CPDPropertyEffect::*)(float, const tagPDRect*, PDAnimObject*);
    const std::pair<Handler, uint16_t> cases[] = {
        {&CPDPropertyEffect::AnimColor, 0x3F},          {&CPDPropertyEffect::AnimTextFontColor, 0x430},
        {&CPDPropertyEffect::AnimTextBulletColor, 0x420}, {&CPDPropertyEffect::AnimShapeFillColor, 0x440},
        {&CPDPropertyEffect::AnimShapeFillBackColor, 0x480}, {&CPDPropertyEffect::AnimShapeLineColor, 0x500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        CPDPropertyEffect e;
        e.SetPDPropertyEffectStru({7, MakePDVariantColor({0, 0, 0}), MakePDVariantColor({200, 101, 50}), 0, 0});
        EXPECT_EQ((e.*c.first)(0.5f, nullptr, &m_target), 1);
        ASSERT_EQ(m_pGroup->m_aColors.size(), 1u);
        EXPECT_EQ(m_pGroup->m_aColors[0].red, 100);
        EXPECT_EQ(m_pGroup->m_aColors[0].green, 50);
        EXPECT_EQ(m_pGroup->m_aColors[0].blue, 25);
        EXPECT_EQ(m_pGroup->m_nColorSlots, c.second);
        PDAnimObject nobody = {nullptr, -1, -1, -1, -1};
        EXPECT_EQ((e.*c.first)(0.5f, nullptr, &nobody), 0);
    }
    CPDPropertyEffect keyed;
    Points(keyed, {{0, Red(200)}, {100, Red(100)}});
    keyed.AnimShapeLineColor(0.5f, nullptr, &m_target);
    EXPECT_EQ(m_pGroup->m_aColors[0].red, 150);
}

// The font name switches from From to To at 0.5 exactly; key points are
// never smoothed.
TEST_F(PDPropertyValues, FontNames)
{
    CPDPropertyEffect e;
    e.SetPDPropertyEffectStru({104, Id(11), Id(22), 1, 0});
    const std::pair<float, uint32_t> cases[] = {{0.0f, 11}, {0.4999f, 11}, {0.5f, 22}, {1.0f, 22}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(e.AnimTextFontName(c.first, nullptr, &m_target), 1);
        ASSERT_EQ(m_pGroup->m_aFontNames.size(), 1u);
        EXPECT_EQ(m_pGroup->m_aFontNames[0], c.second);
        EXPECT_EQ(m_pGroup->m_bFontForBullet, 0);
    }
    CPDPropertyEffect keyed;
    keyed.SetPDPropertyEffectStru({112, Id(11), Id(22), 1, 0});
    Points(keyed, {{0, Id(7)}, {30, Id(8)}, {100, Id(9)}}, 1);
    // 0.25 smoothed would be 0.13, in the first interval.
    keyed.AnimTextBulletFontName(0.29f, nullptr, &m_target);
    EXPECT_EQ(m_pGroup->m_aBulletFontNames[0], 7u);
    keyed.AnimTextBulletFontName(0.31f, nullptr, &m_target);
    EXPECT_EQ(m_pGroup->m_aBulletFontNames[0], 8u);
    EXPECT_EQ(m_pGroup->m_bFontForBullet, 1);
}

// Numbers, narrowed: truncation toward zero, booleans from the low byte of
// the 16-bit value; formulas in the property's unit; nothing without a
// target.
TEST_F(PDPropertyValues, Conversions)
{
    const tagPDRect rcSlide = {0, 0, 9600, 7200};
    CPDPropertyEffect e;
    e.SetPDPropertyEffectStru({1, {}, {}, 0, 0});
    CPDSetEffect set;
    set.SetPDSetEffectStru({1, {}});
    // The property and the set behaviour narrow alike.
    auto narrowed = [&](auto& b) {
        EXPECT_EQ(b.ConvertPDVariantToBool(MakePDVariantFloat(256.0f), nullptr, &rcSlide, &m_target), 0);
        EXPECT_EQ(b.ConvertPDVariantToBool(MakePDVariantFloat(255.9f), nullptr, &rcSlide, &m_target), 1);
        EXPECT_EQ(b.ConvertPDVariantToLong(MakePDVariantFloat(-2.7f), nullptr, &rcSlide, &m_target), -2);
        EXPECT_EQ(b.ConvertPDVariantToWord(MakePDVariantFloat(65537.0f), nullptr, &rcSlide, &m_target), 1);
        EXPECT_EQ(b.ConvertPDVariantToByte(MakePDVariant(PD_VT_LONG, 0x1FF), nullptr, &rcSlide, &m_target), 0xFF);
        // Past 32 bits the value is truncated whole and its low bits kept,
        // not cut to an integer that cannot hold it.
        EXPECT_EQ(b.ConvertPDVariantToLong(MakePDVariantFloat(3e9f), nullptr, &rcSlide, &m_target), -1294967296);
        EXPECT_EQ(b.ConvertPDVariantToLong(MakePDVariantFloat(-5e9f), nullptr, &rcSlide, &m_target), -705032704);
        EXPECT_EQ(b.ConvertPDVariantToWord(MakePDVariantFloat(5e9f), nullptr, &rcSlide, &m_target), 0xF200);
    };
    narrowed(e);
    narrowed(set);
    // A string id is read as an integer; the value keeps its kind.
    tagPDVariant asFormula = MakePDVariant(4, 0x21);
    EXPECT_EQ(e.ConvertPDVariantToStringID(asFormula, &rcSlide, &m_target), 0x21u);
    EXPECT_EQ(asFormula.vt, 4);
    // A plain number is in the property's own unit; a formula's number is a
    // fraction of the slide's width for x.
    EXPECT_FLOAT_EQ(e.ConvertPDVariantToFloat(MakePDVariantFloat(0.5f), nullptr, &rcSlide, &m_target), 0.5f);
    const tagPDVariant formula = MakePDVariant(PD_VT_FORMULA, 1);
    EXPECT_FLOAT_EQ(e.ConvertPDVariantToFloat(formula, "0.5", &rcSlide, &m_target), 4800.0f);
    EXPECT_FLOAT_EQ(e.ConvertPDVariantToFloat(formula, "unknown", &rcSlide, &m_target), 0.0f);
    EXPECT_FLOAT_EQ(e.ConvertPDVariantToFloat(formula, std::string(127, '1').c_str(), &rcSlide, &m_target), 0.0f);
    EXPECT_FLOAT_EQ(e.ParseFormula("$*2", 0.25f, &rcSlide, &m_target), 4800.0f);
    // Every number of a sum takes the unit as it is read (0.1 x 9600 + 1.2 x
    // 9600), not the rounded sum afterwards, which lands a float step off.
    EXPECT_EQ(e.ConvertPDVariantToFloat(formula, "0.1+0.1+1.1", &rcSlide, &m_target), 12480.0f);
    EXPECT_EQ(e.ParseFormula("0.1+0.1+1.1", 0.25f, &rcSlide, &m_target), 12480.0f);
    // The variable stays from the last formula.
    EXPECT_FLOAT_EQ(e.ConvertPDVariantToFloat(formula, "$", &rcSlide, &m_target), 2400.0f);
    // A string id is the value word, whatever the kind.
    EXPECT_EQ(e.ConvertPDVariantToStringID(MakePDVariant(PD_VT_FORMULA, 1234), &rcSlide, &m_target), 1234u);
    PDAnimObject nobody = {nullptr, -1, -1, -1, -1};
    EXPECT_EQ(e.ConvertPDVariantToFloat(MakePDVariantFloat(3.0f), nullptr, &rcSlide, &nobody), 0.0f);
    EXPECT_EQ(e.ParseFormula("1", 0.5f, &rcSlide, &nobody), 0.0f);
    // No formula text still sets the variable; the text evaluates to 0.
    EXPECT_EQ(e.ParseFormula(nullptr, 0.75f, &rcSlide, &m_target), 0.0f);
    EXPECT_FLOAT_EQ(e.ConvertPDVariantToFloat(formula, "$", &rcSlide, &m_target), 7200.0f);

    // Rotation counts in tenths of a degree; other codes in units of 1, as
    // does every code without a slide. Both behaviours give the same unit.
    struct {
        uint16_t nProperty;
        float fExpected;
        float fUnit;
    } const units[] = {{1, 4800, 9600}, {2, 3600, 7200}, {3, 4800, 9600}, {4, 3600, 7200}, {6, 5, 10}, {7, 0.5f, 1}};
    for (const auto& u : units) {
        SCOPED_TRACE(u.nProperty);
        CPDPropertyEffect p;
        p.SetPDPropertyEffectStru({u.nProperty, {}, {}, 0, 0});
        EXPECT_FLOAT_EQ(p.ConvertPDVariantToFloat(formula, "0.5", &rcSlide, &m_target), u.fExpected);
        CPDSetEffect s;
        s.SetPDSetEffectStru({u.nProperty, {}});
        EXPECT_EQ(p.GetBaseUnitFromPropertyEffect(&rcSlide), u.fUnit);
        EXPECT_EQ(s.GetBaseUnitFromSetEffect(&rcSlide), u.fUnit);
        EXPECT_EQ(p.GetBaseUnitFromPropertyEffect(nullptr), 1.0f);
        EXPECT_EQ(s.GetBaseUnitFromSetEffect(nullptr), 1.0f);
    }
}

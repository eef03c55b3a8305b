// Filter masks of a fixed shape against filter_masks.py, which builds them
// bit by bit from their description: every kind and sub-kind at several
// progress values on masks of even and odd sizes, and the cases that show
// the shapes plainly.
#include "docshare/anim/tests/PDAnimTestSupport.h"

#include "base/tests/OXTestSupport.h"
#include "docshare/anim/PDTimeLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct PDMaskCase {
    std::string kind;
    uint16_t nSubType;
    uint8_t bExit;
    uint16_t W, H;
    float f;
};

uint32_t LineBytes(uint16_t W)
{
    return 2u * ((W + 15u) / 16u);
}

// The mask of the case, H + 2 rows.
std::vector<uint8_t> Draw(const PDMaskCase& c, uint8_t* pResult = nullptr)
{
    CPDEffect effect;
    tagPDEffect r = {};
    r.Exit = c.bExit;
    effect.SetPDEffectStru(r);
    CPDAnimationBehavior behaviour(&effect);
    CPDFilterEffect filter(&behaviour);
    tagPDFilterEffect fr = {};
    fr.SubType = c.nSubType;
    filter.SetPDFilterEffectStru(fr);
    const uint32_t L = LineBytes(c.W);
    std::vector<uint8_t> bits(size_t(c.H + 2) * L);
    uint8_t n = 0;
    if (c.kind == "pixelate")
        n = filter.Pixelate(c.W, c.H, bits.data(), L, c.f);
    else if (c.kind == "circle")
        n = filter.Circle(c.W, c.H, bits.data(), L, c.f);
    else if (c.kind == "diamond")
        n = filter.Diamond(c.W, c.H, bits.data(), L, c.f);
    else if (c.kind == "blinds")
        n = filter.Blinds(c.W, c.H, bits.data(), L, c.f);
    if (pResult)
        *pResult = n;
    return bits;
}

std::string Hex(const std::vector<uint8_t>& bits)
{
    std::string s;
    char sz[3];
    for (uint8_t b : bits) {
        std::snprintf(sz, sizeof sz, "%02x", b);
        s += sz;
    }
    return s;
}

bool Bit(const std::vector<uint8_t>& bits, uint32_t L, int x, int y)
{
    return (bits[size_t(y) * L + size_t(x / 8)] >> (7 - x % 8)) & 1;
}

}  // namespace

TEST(PDFilterMasks, AgainstTheModel)
{
    std::vector<PDMaskCase> cases;
    const std::pair<const char*, std::vector<uint16_t>> kinds[] = {
        {"pixelate", {0}}, {"circle", {7, 8, 3}}, {"diamond", {7, 8}}, {"blinds", {5, 6, 1}}};
    const std::pair<uint16_t, uint16_t> sizes[] = {{20, 10}, {100, 40}, {33, 17}, {64, 64}, {1, 1}, {13, 13}};
    for (const auto& k : kinds)
        for (uint16_t nSub : k.second)
            for (uint8_t bExit : {0, 1})
                for (const auto& sz : sizes)
                    for (float f : {0.0f, 0.125f, 0.3f, 0.5f, 0.75f, 1.0f})
                        cases.push_back({k.first, nSub, bExit, sz.first, sz.second, f});
    std::ostringstream in;
    for (const PDMaskCase& c : cases)
        in << c.kind << ' ' << c.nSubType << ' ' << int(c.bExit) << ' ' << c.W << ' ' << c.H << ' ' << c.f << "\\n";
    std::string out;
    ASSERT_EQ(OXTestRun("printf '" + in.str() + "' | python3 " + std::string(DOCSHARE_ANIM_TEST_DIR) +
                            "/filter_masks.py",
                        &out),
              0)
        << out;
    std::istringstream lines(out);
    for (const PDMaskCase& c : cases) {
        SCOPED_TRACE(c.kind + " " + std::to_string(c.nSubType) + " exit " + std::to_string(c.bExit) + " " +
                     std::to_string(c.W) + "x" + std::to_string(c.H) + " at " + std::to_string(c.f));
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected));
        uint8_t nResult = 0;
        EXPECT_EQ(Hex(Draw(c, &nResult)), expected);
        EXPECT_EQ(nResult, 1);
    }
}

// The shapes as stated: a centred 100 x 60 ellipse at half way, a full mask
// left by the cut at the end, blinds of 10 rows on 64, exit blinds from the
// right edge, nothing added at 0.
TEST(PDFilterMasks, Shapes)
{
    {
        const std::vector<uint8_t> m = Draw({"circle", 8, 0, 100, 60, 0.5f});
        const uint32_t L = LineBytes(100);
        EXPECT_TRUE(Bit(m, L, 0, 30));
        EXPECT_TRUE(Bit(m, L, 99, 29));
        EXPECT_TRUE(Bit(m, L, 50, 0));
        EXPECT_FALSE(Bit(m, L, 0, 0));
        EXPECT_FALSE(Bit(m, L, 99, 59));
    }
    {
        const std::vector<uint8_t> m = Draw({"circle", 7, 0, 33, 17, 1.0f});
        for (size_t i = 0; i < size_t(17) * LineBytes(33); ++i)
            ASSERT_EQ(m[i], 0xFF) << i;
        EXPECT_EQ(Hex(Draw({"circle", 8, 0, 33, 17, 0.0f})), Hex(std::vector<uint8_t>(19 * LineBytes(33))));
    }
    {
        const std::vector<uint8_t> m = Draw({"blinds", 5, 0, 16, 64, 0.5f});
        for (int y = 0; y < 64; ++y)
            EXPECT_EQ(Bit(m, 2, 3, y), y < 60 && y % 10 < 5) << y;
    }
    {
        const std::vector<uint8_t> m = Draw({"blinds", 6, 1, 60, 2, 0.2f});
        for (int x = 0; x < 60; ++x)
            EXPECT_EQ(Bit(m, LineBytes(60), x, 1), x % 10 >= 8) << x;
    }
    {
        const std::vector<uint8_t> m = Draw({"pixelate", 0, 0, 20, 10, 0.3f});
        EXPECT_EQ(Hex(std::vector<uint8_t>(m.begin(), m.begin() + 40)), std::string(80, 'f'));
        EXPECT_EQ(Hex(std::vector<uint8_t>(m.begin() + 40, m.end())), std::string(16, '0'));
    }
}

// Vertical blinds whose six strips are wider than the row stop at the row's
// end instead of running into the next row; without an owning effect the
// blinds draw nothing.
TEST(PDFilterMasks, BlindsStayInTheirRow)
{
    const std::vector<uint8_t> m = Draw({"blinds", 6, 1, 64, 3, 1.0f});
    // S = 11: the last strip covers bits 55 to 65 of a 64-bit row.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 64; ++x)
            EXPECT_TRUE(Bit(m, 8, x, y)) << x << "," << y;
    EXPECT_EQ(m[3 * 8], 0);
    CPDFilterEffect lone;
    tagPDFilterEffect r = {};
    r.SubType = 5;
    lone.SetPDFilterEffectStru(r);
    std::vector<uint8_t> bits(12 * 2);
    EXPECT_EQ(lone.Blinds(16, 10, bits.data(), 2, 0.5f), 0);
    EXPECT_EQ(lone.Circle(16, 10, nullptr, 2, 0.5f), 1);  // sub-kind 0 draws nothing
    r.SubType = 8;
    lone.SetPDFilterEffectStru(r);
    EXPECT_EQ(lone.Circle(16, 10, bits.data(), 1, 0.5f), 0);  // rows shorter than the width
}

// A filter puts back the mask the target had before it (bits and size), or
// removes the mask it added; a fade puts back the opacity to 1/1000; a
// second revert does nothing.
TEST(PDFilterBackup, RevertPutsBackTheMaskOrOpacity)
{
    PDAnimPage page;
    auto* pGroup = new PDAnimTestGroup;
    ASSERT_NE(page.Page()->AddObject(pGroup, PD_OBJSET_SHAPEGROUP, 0), 0u);
    PDAnimObject target = {pGroup, -1, -1, -1, -1};

    // A mask in use: 16 x 2, rows of 2 bytes, 4 rows.
    pGroup->SetAnimStatus(PD_ANIM_STATUS_MASK, 1, nullptr);
    pGroup->m_nMaskWidth = 16;
    pGroup->m_nMaskHeight = 2;
    pGroup->m_aMaskBits = {1, 2, 3, 4, 5, 6, 7, 8};
    CPDFilterEffect filter;
    tagPDFilterEffect r = {};
    r.Type = 5;
    filter.SetPDFilterEffectStru(r);
    filter.Backup(&target);
    std::fill(pGroup->m_aMaskBits.begin(), pGroup->m_aMaskBits.end(), 0xFF);
    pGroup->m_nMaskWidth = 3;
    filter.Backup(&target);  // once only
    filter.Revert(&target);
    EXPECT_EQ(pGroup->m_aMaskBits, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(pGroup->m_nMaskWidth, 16);
    EXPECT_EQ(pGroup->m_nMaskHeight, 2);
    EXPECT_TRUE(pGroup->GetAnimStatus(PD_ANIM_STATUS_MASK, nullptr));

    // No mask before: the revert removes the one the filter used.
    pGroup->SetAnimStatus(PD_ANIM_STATUS_MASK, 0, nullptr);
    pGroup->m_aMaskBits.clear();
    filter.Backup(&target);
    pGroup->SetAnimStatus(PD_ANIM_STATUS_MASK, 1, nullptr);
    pGroup->m_aMaskBits.assign(8, 0xFF);
    pGroup->m_nMaskWidth = 16;
    filter.Revert(&target);
    EXPECT_TRUE(pGroup->m_aMaskBits.empty());
    EXPECT_FALSE(pGroup->GetAnimStatus(PD_ANIM_STATUS_MASK, nullptr));
    pGroup->m_aMaskBits.assign(8, 0xFF);
    filter.Revert(&target);
    EXPECT_EQ(pGroup->m_aMaskBits.size(), 8u);

    CPDFilterEffect fade;
    r.Type = 8;
    fade.SetPDFilterEffectStru(r);
    pGroup->m_fOpacity = 0.6667f;
    fade.Backup(&target);
    pGroup->ResetOpacity(0.1f, nullptr);
    fade.Revert(&target);
    EXPECT_NEAR(pGroup->m_fOpacity, 0.667f, 1e-6);
}

// Transition masks against transition_masks.py, which builds them bit by
// bit from their description (every kind and sub-kind at several progress
// values on masks of even and odd sizes), the cases that show the patterns
// plainly, and the filter's step on a recording shape group.
#include "docshare/anim/tests/PDAnimTestSupport.h"

#include "base/tests/OXTestSupport.h"
#include "docshare/anim/PDTimeLine.h"
#include "docshare/object/PDObjectTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct PDTransitionCase {
    std::string kind;
    uint16_t nSubType;
    uint8_t bReveal;
    uint16_t W, H;
    float f;
};

uint16_t TypeOf(const std::string& kind)
{
    const std::pair<const char*, uint16_t> types[] = {{"barn", 1},    {"box", 3},     {"plus", 11},
                                                      {"slide", 13},  {"stretch", 14}, {"strips", 15},
                                                      {"wedge", 16},  {"wheel", 17},  {"wipe", 18}};
    for (const auto& t : types)
        if (kind == t.first)
            return t.second;
    return 0;
}

std::vector<uint8_t> DrawTransition(const PDTransitionCase& c, uint8_t* pResult = nullptr)
{
    CPDFilterEffect filter;
    tagPDFilterEffect r = {};
    r.Type = TypeOf(c.kind);
    r.SubType = c.nSubType;
    r.Reveal = c.bReveal;
    filter.SetPDFilterEffectStru(r);
    const uint32_t L = LineBytes(c.W);
    std::vector<uint8_t> bits(size_t(c.H + 2) * L);
    const uint8_t n = filter.DrawMask(c.W, c.H, bits.data(), L, c.f);
    if (pResult)
        *pResult = n;
    return bits;
}

} // namespace

TEST(PDTransitionMasks, AgainstTheModel)
{
    const std::pair<const char*, std::vector<uint16_t>> kinds[] = {
        {"wipe", {23, 24, 25, 26, 1}},  {"slide", {10, 11, 12, 13, 9}}, {"stretch", {9, 10, 11, 12, 13, 14}},
        {"barn", {1, 2, 3, 4, 5}},      {"box", {7, 8, 9}},             {"plus", {7, 8, 6}},
        {"wedge", {0}},                 {"strips", {14, 15, 16, 17, 18}}, {"wheel", {18, 19, 20, 21, 22, 23}}};
    const std::pair<uint16_t, uint16_t> sizes[] = {{20, 10}, {100, 40}, {33, 17}, {13, 13}, {1, 1}, {40, 100}};
    std::vector<float> aProgress = {0.0f, 0.125f, 0.3f, 0.5f, 0.75f, 1.0f};
    std::vector<PDTransitionCase> cases;
    for (const auto& k : kinds)
        for (uint16_t nSub : k.second)
            for (uint8_t bReveal : {0, 1}) {
                // Every phase of the wheels and the wedge.
                std::vector<float> aSteps = aProgress;
                if (std::string(k.first) == "wheel" || std::string(k.first) == "wedge")
                    aSteps.insert(aSteps.end(), {0.05f, 0.2f, 0.26f, 0.4f, 0.45f, 0.6f, 0.7f, 0.8f, 0.9f, 0.95f});
                for (const auto& sz : sizes)
                    for (float f : aSteps)
                        cases.push_back({k.first, nSub, bReveal, sz.first, sz.second, f});
            }
    std::ostringstream in;
    for (const PDTransitionCase& c : cases)
        in << c.kind << ' ' << c.nSubType << ' ' << int(c.bReveal) << ' ' << c.W << ' ' << c.H << ' ' << c.f
           << '\n';
    const std::string input = OXTestHome() + "/transition_cases.txt";
    ASSERT_TRUE(OXTestWriteFile(input, in.str().data(), in.str().size()));
    std::string out;
    ASSERT_EQ(OXTestRun("python3 " + std::string(DOCSHARE_ANIM_TEST_DIR) + "/transition_masks.py < " + input, &out),
              0)
        << out;
    std::istringstream lines(out);
    for (const PDTransitionCase& c : cases) {
        SCOPED_TRACE(c.kind + " " + std::to_string(c.nSubType) + " reveal " + std::to_string(c.bReveal) + " " +
                     std::to_string(c.W) + "x" + std::to_string(c.H) + " at " + std::to_string(c.f));
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected));
        uint8_t nResult = 0;
        EXPECT_EQ(Hex(DrawTransition(c, &nResult)), expected);
        EXPECT_EQ(nResult, 1);
    }
}

// The patterns as stated: 16 bits of every row for Wipe 23 at half way on
// 20 pixels (counted over the padded row); Stretch 9 at 1 fills each row
// exactly; nothing at 0; Plus writes the spare row h first; Barn 2 on an odd
// width sets the middle column at 0.
TEST(PDTransitionMasks, Plainly)
{
    {
        const std::vector<uint8_t> m = DrawTransition({"wipe", 23, 1, 20, 10, 0.5f});
        for (int y = 0; y < 10; ++y)
            EXPECT_EQ(RowBits(m, 4, y), 16) << y;
        EXPECT_EQ(RowBits(m, 4, 10), 0);
    }
    {
        const std::vector<uint8_t> m = DrawTransition({"stretch", 9, 1, 33, 5, 1.0f});
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(RowBits(m, 6, y), 48) << y;
        EXPECT_EQ(RowBits(m, 6, 5) + RowBits(m, 6, 6), 0);
    }
    for (const char* kind : {"wipe", "slide", "stretch", "box", "plus", "wedge", "strips"})
        for (uint16_t nSub : {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 23, 24, 25, 26}) {
            const std::vector<uint8_t> m = DrawTransition({kind, nSub, 1, 33, 17, 0.0f});
            EXPECT_EQ(Hex(m), Hex(std::vector<uint8_t>(m.size()))) << kind << " " << nSub;
        }
    // Full at the end, over the mask's width at least.
    const std::pair<const char*, std::vector<uint16_t>> full[] = {
        {"wipe", {23, 24, 25, 26}}, {"slide", {10, 11, 12, 13}}, {"stretch", {9, 10, 11, 12, 13}},
        {"barn", {1, 2, 3, 4}},     {"box", {7, 8}},             {"plus", {7, 8}},
        {"wedge", {0}},             {"wheel", {20, 22}}};
    for (const auto& k : full)
        for (uint16_t nSub : k.second) {
            const std::vector<uint8_t> m = DrawTransition({k.first, nSub, 1, 33, 17, 1.0f});
            for (int y = 0; y < 17; ++y)
                for (int x = 0; x < 33; ++x)
                    ASSERT_TRUE(Bit(m, 6, x, y)) << k.first << " " << nSub << " " << x << "," << y;
        }
    {
        const std::vector<uint8_t> m = DrawTransition({"plus", 7, 1, 16, 10, 0.15f});
        EXPECT_GT(RowBits(m, 2, 0), 0);
        EXPECT_GT(RowBits(m, 2, 10), 0);  // the spare row
        EXPECT_EQ(RowBits(m, 2, 9), 0);
    }
    {
        const std::vector<uint8_t> m = DrawTransition({"barn", 2, 1, 33, 3, 0.0f});
        EXPECT_TRUE(Bit(m, 6, 16, 0));
        EXPECT_EQ(RowBits(m, 6, 0), 1);
    }
    // Rows shorter than the width still take the pattern, each run within
    // its row of 16 bits and every row within the buffer's H + 2.
    for (const auto& k : full)
        for (uint16_t nSub : k.second) {
            CPDFilterEffect filter;
            tagPDFilterEffect r = {TypeOf(k.first), nSub, 1};
            filter.SetPDFilterEffectStru(r);
            std::vector<uint8_t> m(size_t(17 + 2) * 2);
            EXPECT_EQ(filter.DrawMask(33, 17, m.data(), 2, 1.0f), 1) << k.first << " " << nSub;
            for (int y = 0; y < 17; ++y)
                EXPECT_EQ(RowBits(m, 2, y), 16) << k.first << " " << nSub << " row " << y;
        }
}

// Strips on 100 x 40: strips of 3 rows, 13 of them and one leftover row
// (39); sub-kind 15 without Reveal starts at the top left and reaches row 39
// last; the same with Reveal starts at the bottom right, row 39 first. An
// empty mask answers 0; a square under 14 pixels stays in its rows.
// A progress past either end (a repeating or late step's sum) draws the
// mask of that end: past 1 the box would reach into the spare rows, the
// wheels' and the wedge's phases run past their last.
TEST(PDTransitionMasks, ProgressPastItsEndsDrawsTheEnd)
{
    const std::pair<const char*, uint16_t> kinds[] = {{"wipe", 23},  {"barn", 3},   {"box", 7},     {"plus", 8},
                                                      {"wedge", 0},  {"wheel", 18}, {"wheel", 20},  {"strips", 15}};
    for (const auto& k : kinds)
        for (const auto& ends : {std::make_pair(1.0f, 3.5f), std::make_pair(0.0f, -2.0f)}) {
            SCOPED_TRACE(std::string(k.first) + " " + std::to_string(k.second) + " at " + std::to_string(ends.second));
            EXPECT_EQ(Hex(DrawTransition({k.first, k.second, 1, 33, 17, ends.second})),
                      Hex(DrawTransition({k.first, k.second, 1, 33, 17, ends.first})));
        }
}

// The bit runs over four bytes of 0x5A, the run's place at byte 2: 13 bits
// set forward (whole bytes, then the high bits of the next), set backward
// (ending just before byte 2, the low bits of the byte before the whole
// ones), cleared forward; 0 bits touch nothing.
TEST(PDTransitionMasks, BitRuns)
{
    // bByte: SetMemoryByte, else SetMemory; bFlag its last argument.
    const struct {
        const char* name;
        bool bByte;
        uint8_t bFlag;
        uint32_t nBits;
        std::vector<uint8_t> expected;  // the six bytes after
    } kCases[] = {
        {"set", false, 1, 13, {0x5A, 0x5A, 0xFF, 0xFA, 0x5A, 0x5A}},
        {"set, by bytes", true, 1, 13, {0x5A, 0x5A, 0xFF, 0xFA, 0x5A, 0x5A}},
        {"set backward", true, 0, 13, {0x5F, 0xFF, 0x5A, 0x5A, 0x5A, 0x5A}},
        {"cleared", false, 0, 13, {0x5A, 0x5A, 0x00, 0x02, 0x5A, 0x5A}},
        {"nothing", false, 1, 0, {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}},
        {"nothing backward", true, 0, 0, {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}},
        {"whole bytes backward", true, 0, 16, {0xFF, 0xFF, 0x5A, 0x5A, 0x5A, 0x5A}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(6, 0x5A);
        if (c.bByte)
            CPDFilterEffect::SetMemoryByte(c.nBits, bytes.data() + 2, c.bFlag);
        else
            CPDFilterEffect::SetMemory(c.nBits, bytes.data() + 2, c.bFlag);
        EXPECT_EQ(bytes, c.expected);
    }
}

TEST(PDTransitionMasks, Strips)
{
    const uint32_t L = LineBytes(100);  // 14 bytes, RB 112
    {
        const std::vector<uint8_t> m = DrawTransition({"strips", 15, 0, 100, 40, 0.3f});
        // d = floor(152 x 0.3) = 45: strip k of rows 3k..3k+2 has 45 - 3k bits.
        for (int k = 0; k < 13; ++k)
            for (int y = 3 * k; y < 3 * k + 3; ++y)
                EXPECT_EQ(RowBits(m, L, y), 45 - 3 * k) << y;
        EXPECT_EQ(RowBits(m, L, 39), 6);
        EXPECT_TRUE(Bit(m, L, 0, 0));
        const std::vector<uint8_t> end = DrawTransition({"strips", 15, 0, 100, 40, 0.99f});
        EXPECT_EQ(RowBits(end, L, 0), 112);
        EXPECT_LT(RowBits(end, L, 39), 112);
    }
    {
        const std::vector<uint8_t> m = DrawTransition({"strips", 15, 1, 100, 40, 0.1f});
        // d = 15: row 39 first (15 bits from the right), then d - 3 for strip 0.
        EXPECT_EQ(RowBits(m, L, 39), 15);
        EXPECT_TRUE(Bit(m, L, 111, 39));
        EXPECT_EQ(RowBits(m, L, 38), 12);
        EXPECT_EQ(RowBits(m, L, 0), 0);
    }
    CPDFilterEffect filter;
    tagPDFilterEffect r = {15, 14, 1};
    filter.SetPDFilterEffectStru(r);
    std::vector<uint8_t> bits(64);
    EXPECT_EQ(filter.Strips(0, 10, bits.data(), 2, 0.5f), 0);
    EXPECT_EQ(filter.Strips(10, 0, bits.data(), 2, 0.5f), 0);
    const std::vector<uint8_t> m = DrawTransition({"strips", 14, 1, 13, 13, 1.0f});
    for (int y = 0; y < 13; ++y)
        EXPECT_EQ(RowBits(m, 2, y), 16) << y;
    EXPECT_EQ(RowBits(m, 2, 13) + RowBits(m, 2, 14), 0);
}

// The one-spoke wheel on an odd height at half way: the right half of rows
// 0 to 2m - 1 and the last row still clear; from the fifth phase on the
// right half of every row.
TEST(PDTransitionMasks, OneSpokeWheel)
{
    const uint32_t L = LineBytes(32);
    const std::vector<uint8_t> half = DrawTransition({"wheel", 18, 1, 32, 17, 0.5f});
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x)
            EXPECT_TRUE(Bit(half, L, x, y)) << x << "," << y;
    EXPECT_EQ(RowBits(half, L, 16), 0);
    const std::vector<uint8_t> later = DrawTransition({"wheel", 18, 1, 32, 17, 0.55f});
    for (int y = 0; y < 17; ++y)
        EXPECT_TRUE(Bit(later, L, 16, y) && Bit(later, L, 31, y)) << y;
}

// The filter's step on a shape group: the mask is made on first use with
// Reveal and marked in use, rebuilt for each progress, released at 1.0 (the
// object then draws unmasked); the rectangle after the step goes to the
// timeline; a fade sets the opacity; -1.0 reverts.
TEST(PDFilterStep, MaskLifeAndFade)
{
    PDAnimPage page;
    auto* pGroup = new PDAnimTestGroup;
    ASSERT_NE(page.Page()->AddObject(pGroup, PD_OBJSET_SHAPEGROUP, 0), 0u);
    PDAnimObject target = {pGroup, -1, -1, -1, -1};
    CPDTimeLine timeLine;

    CPDFilterEffect wipe;
    tagPDFilterEffect r = {18, 23, 1};
    wipe.SetPDFilterEffectStru(r);
    EXPECT_EQ(wipe.Animate(0, 0.5f, &timeLine, &target), 1);
    EXPECT_EQ(pGroup->m_nMaskInits, 1);
    EXPECT_EQ(pGroup->m_bMaskReveal, 1);
    EXPECT_TRUE(pGroup->GetAnimStatus(PD_ANIM_STATUS_MASK, nullptr));
    ASSERT_EQ(pGroup->m_aMaskBits.size(), PDDrawingMaskBytes(20, 10));
    EXPECT_EQ(Hex(std::vector<uint8_t>(pGroup->m_aMaskBits.begin(), pGroup->m_aMaskBits.begin() + 48)),
              Hex(DrawTransition({"wipe", 23, 1, 20, 10, 0.5f})));
    ASSERT_EQ(timeLine.GetDirtyRectCount(), 1);
    EXPECT_EQ(timeLine.GetDirtyRectAt(0).right, 400);
    // A lower progress rebuilds the mask from nothing.
    wipe.Animate(0, 0.25f, &timeLine, &target);
    EXPECT_EQ(pGroup->m_nMaskInits, 1);
    EXPECT_EQ(Hex(std::vector<uint8_t>(pGroup->m_aMaskBits.begin(), pGroup->m_aMaskBits.begin() + 48)),
              Hex(DrawTransition({"wipe", 23, 1, 20, 10, 0.25f})));
    wipe.Animate(0, 1.0f, &timeLine, &target);
    EXPECT_TRUE(pGroup->m_aMaskBits.empty());
    EXPECT_FALSE(pGroup->GetAnimStatus(PD_ANIM_STATUS_MASK, nullptr));
    // The revert removes a mask the group did not have before.
    wipe.Animate(0, 0.5f, &timeLine, &target);
    EXPECT_FALSE(pGroup->m_aMaskBits.empty());
    wipe.Animate(0, -1.0f, &timeLine, &target);
    EXPECT_TRUE(pGroup->m_aMaskBits.empty());
    EXPECT_FALSE(pGroup->GetAnimStatus(PD_ANIM_STATUS_MASK, nullptr));

    for (uint8_t bReveal : {1, 0}) {
        CPDFilterEffect fade;
        tagPDFilterEffect fr = {8, 0, bReveal};
        fade.SetPDFilterEffectStru(fr);
        pGroup->m_fOpacity = 0.9f;
        fade.Animate(0, 0.3f, &timeLine, &target);
        EXPECT_NEAR(pGroup->m_fOpacity, bReveal ? 0.3f : 0.7f, 1e-6);
        EXPECT_TRUE(pGroup->m_aMaskBits.empty());
        fade.Animate(0, -1.0f, &timeLine, &target);
        EXPECT_NEAR(pGroup->m_fOpacity, 0.9f, 1e-3);
    }
    PDAnimObject none = {};
    EXPECT_EQ(wipe.Animate(0, 0.5f, &timeLine, &none), 0);
}

// The behaviour step animator drives the filter kind.
TEST(PDFilterStep, ThroughTheAnimator)
{
    PDAnimPage page;
    auto* pGroup = new PDAnimTestGroup;
    ASSERT_NE(page.Page()->AddObject(pGroup, PD_OBJSET_SHAPEGROUP, 0), 0u);
    PDAnimObject target = {pGroup, -1, -1, -1, -1};
    CPDFilterEffect filter;
    tagPDFilterEffect r = {10, 0, 1};
    filter.SetPDFilterEffectStru(r);
    CPDBehaviorStepAnimator animator;
    animator.Animate(filter, nullptr, 0.4f, nullptr, nullptr, &target);
    ASSERT_FALSE(pGroup->m_aMaskBits.empty());
    EXPECT_EQ(pGroup->m_aMaskBits[0], 0xFF);
}

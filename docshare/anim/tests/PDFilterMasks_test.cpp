// Filter masks of a fixed shape against filter_masks.py, which builds them
// bit by bit from their description: every kind and sub-kind at several
// progress values on masks of even and odd sizes, and the cases that show
// the shapes plainly.
#include "docshare/anim/tests/PDAnimTestSupport.h"

#include "base/tests/OXTestSupport.h"
#include "docshare/anim/PDTimeLine.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDShapeGroupAnimation.h"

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
    // Earlier steps of the same run (random masks), before f.
    std::vector<float> aBefore = {};
};

// The shape id of the effect whose masks are drawn: it seeds the random
// masks' draws (with the page, none here, the sub-kind and the run).
uint32_t g_nShape = 1234;

// The random masks of an effect of this shape, from their own generator.
class PDRandomMaskShape {
public:
    explicit PDRandomMaskShape(uint32_t nShape)
    {
        g_nShape = nShape;
        PDSetRandomSource(nullptr);
    }
};

// The mask of the case, H + 2 rows.
std::vector<uint8_t> Draw(const PDMaskCase& c, uint8_t* pResult = nullptr)
{
    CPDEffect effect;
    tagPDEffect r = {};
    r.Exit = c.bExit;
    r.Shape = g_nShape;
    effect.SetPDEffectStru(r);
    CPDAnimationBehavior behaviour(&effect);
    CPDFilterEffect filter(&behaviour);
    tagPDFilterEffect fr = {};
    fr.SubType = c.nSubType;
    filter.SetPDFilterEffectStru(fr);
    const uint32_t L = LineBytes(c.W);
    std::vector<uint8_t> bits(size_t(c.H + 2) * L);
    uint8_t n = 0;
    std::vector<float> aSteps = c.aBefore;
    aSteps.push_back(c.f);
    for (float f : aSteps) {
        // Every step draws into a cleared mask, as the filter's step does.
        std::fill(bits.begin(), bits.end(), uint8_t(0));
        if (c.kind == "pixelate")
            n = filter.Pixelate(c.W, c.H, bits.data(), L, f);
        else if (c.kind == "circle")
            n = filter.Circle(c.W, c.H, bits.data(), L, f);
        else if (c.kind == "diamond")
            n = filter.Diamond(c.W, c.H, bits.data(), L, f);
        else if (c.kind == "blinds")
            n = filter.Blinds(c.W, c.H, bits.data(), L, f);
        else if (c.kind == "checker")
            n = filter.CheckerBoard(c.W, c.H, bits.data(), L, f);
        else if (c.kind == "dissolve")
            n = filter.Dissolve(c.W, c.H, bits.data(), L, f);
        else if (c.kind == "randombar")
            n = filter.RandomBar(c.W, c.H, bits.data(), L, f);
    }
    if (pResult)
        *pResult = n;
    return bits;
}

// The model's masks for the cases, one line each.
std::vector<std::string> ModelMasks(const std::vector<PDMaskCase>& cases)
{
    std::ostringstream in;
    for (const PDMaskCase& c : cases) {
        in << c.kind << ' ' << c.nSubType << ' ' << int(c.bExit) << ' ' << c.W << ' ' << c.H << ' ';
        for (float f : c.aBefore)
            in << f << ',';
        in << c.f << ' ' << g_nShape << "\\n";
    }
    std::string out;
    EXPECT_EQ(OXTestRun("printf '" + in.str() + "' | python3 " + std::string(DOCSHARE_ANIM_TEST_DIR) +
                            "/filter_masks.py",
                        &out),
              0)
        << out;
    std::vector<std::string> lines;
    std::istringstream is(out);
    for (std::string line; std::getline(is, line);)
        lines.push_back(line);
    return lines;
}

std::string CaseName(const PDMaskCase& c)
{
    std::string s = c.kind + " " + std::to_string(c.nSubType) + " exit " + std::to_string(c.bExit) + " " +
                    std::to_string(c.W) + "x" + std::to_string(c.H) + " at";
    for (float f : c.aBefore)
        s += " " + std::to_string(f);
    return s + " " + std::to_string(c.f);
}

uint32_t CountBits(const std::vector<uint8_t>& bits)
{
    uint32_t n = 0;
    for (uint8_t b : bits)
        n += uint32_t(__builtin_popcount(b));
    return n;
}

}  // namespace

TEST(PDFilterMasks, AgainstTheModel)
{
    PDRandomMaskShape shape(1234);
    std::vector<PDMaskCase> cases;
    const std::pair<const char*, std::vector<uint16_t>> kinds[] = {
        {"pixelate", {0}},         {"circle", {7, 8, 3}},  {"diamond", {7, 8}},      {"blinds", {5, 6, 1}},
        {"checker", {9, 25, 3}}, {"dissolve", {0}}, {"randombar", {5, 6, 1}}};
    const std::pair<uint16_t, uint16_t> sizes[] = {{20, 10}, {100, 40}, {33, 17}, {64, 64}, {1, 1}, {13, 13}};
    for (const auto& k : kinds)
        for (uint16_t nSub : k.second)
            for (uint8_t bExit : {0, 1})
                for (const auto& sz : sizes)
                    for (float f : {0.0f, 0.125f, 0.3f, 0.5f, 0.75f, 1.0f})
                        cases.push_back({k.first, nSub, bExit, sz.first, sz.second, f});
    const std::vector<std::string> expected = ModelMasks(cases);
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(CaseName(cases[i]));
        uint8_t nResult = 0;
        EXPECT_EQ(Hex(Draw(cases[i], &nResult)), expected[i]);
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

    // A mask that shrank while the filter ran (the target resized) keeps
    // its bits, which the saved ones would overrun; the size goes back.
    filter.Backup(&target);
    pGroup->m_nMaskHeight = 0;
    pGroup->m_aMaskBits.assign(4, 0xEE);
    filter.Revert(&target);
    EXPECT_EQ(pGroup->m_aMaskBits, (std::vector<uint8_t>(4, 0xEE)));
    EXPECT_EQ(pGroup->m_nMaskHeight, 2);
    pGroup->m_aMaskBits = {1, 2, 3, 4, 5, 6, 7, 8};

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

// Runs of the random masks against the model: steps at rising progress,
// a restart at 0, the end of a run and the next one, another effect.
TEST(PDRandomMasks, RunsAgainstTheModel)
{
    std::vector<PDMaskCase> cases;
    const std::vector<std::vector<float>> runs = {
        {0.1f, 0.2f}, {0.2f, 0.5f, 0.9f}, {0.5f, 0.0f, 0.3f}, {0.4f, 1.0f, 0.25f}, {0.9f, 0.3f}};
    for (const auto& run : runs)
        for (const auto& k : std::vector<std::pair<std::string, uint16_t>>{{"dissolve", 0}, {"randombar", 5},
                                                                           {"randombar", 6}})
            for (const auto& sz : {std::pair<uint16_t, uint16_t>{100, 40}, {33, 17}, {640, 48}}) {
                PDMaskCase c{k.first, k.second, 0, sz.first, sz.second, run.back()};
                c.aBefore.assign(run.begin(), run.end() - 1);
                cases.push_back(c);
            }
    for (uint32_t nShape : {7u, 1234u}) {
        PDRandomMaskShape shape(nShape);
        const std::vector<std::string> expected = ModelMasks(cases);
        ASSERT_EQ(expected.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(CaseName(cases[i]) + " shape " + std::to_string(nShape));
            EXPECT_EQ(Hex(Draw(cases[i])), expected[i]);
        }
    }
}

// The counts as stated: 2160 cells of 12 on 640 x 480, 1080 of them at half
// way, every later step keeping the earlier cells; a run that ends shows
// everything and forgets its cells; 25 whole columns of 100 at a quarter.
TEST(PDRandomMasks, Counts)
{
    PDRandomMaskShape shape(99);
    CPDEffect effect;
    CPDAnimationBehavior behaviour(&effect);
    CPDFilterEffect filter(&behaviour);
    const uint32_t L = LineBytes(640);
    std::vector<uint8_t> bits(size_t(482) * L), before;
    for (float f : {0.25f, 0.5f}) {
        std::fill(bits.begin(), bits.end(), uint8_t(0));
        ASSERT_EQ(filter.Dissolve(640, 480, bits.data(), L, f), 1);
        EXPECT_EQ(filter.GetFillFlagCount(), 2160u);
        // 54 columns (the last 4 pixels wide) and 40 rows of cells of 12.
        uint32_t nCells = 0;
        for (uint32_t n = 0; n < 2160; ++n)
            nCells += Bit(bits, L, int(12 * (n % 54)), int(12 * (n / 54)));
        EXPECT_EQ(nCells, uint32_t(2160 * f)) << f;
        for (size_t i = 0; i < before.size(); ++i)
            ASSERT_EQ(bits[i] & before[i], before[i]) << i;
        before = bits;
    }
    // A mask of no cells drops the cells of the earlier size.
    ASSERT_EQ(filter.Dissolve(0, 480, bits.data(), L, 0.5f), 1);
    EXPECT_EQ(filter.GetFillFlagCount(), 0u);
    std::fill(bits.begin(), bits.end(), uint8_t(0));
    ASSERT_EQ(filter.Dissolve(640, 480, bits.data(), L, 1.0f), 1);
    EXPECT_EQ(CountBits(bits), 640u * 480u);
    EXPECT_EQ(filter.GetFillFlagCount(), 0u);

    tagPDFilterEffect r = {};
    r.SubType = 6;
    filter.SetPDFilterEffectStru(r);
    std::vector<uint8_t> bars(size_t(7) * LineBytes(100));
    ASSERT_EQ(filter.RandomBar(100, 5, bars.data(), LineBytes(100), 0.25f), 1);
    for (int y = 0; y < 5; ++y) {
        std::vector<uint8_t> row(bars.begin() + y * LineBytes(100), bars.begin() + (y + 1) * LineBytes(100));
        EXPECT_EQ(CountBits(row), 25u) << y;
        EXPECT_EQ(row, std::vector<uint8_t>(bars.begin(), bars.begin() + LineBytes(100)));
    }
    // A revert without a target does nothing; with one it forgets the cells
    // shown, backed up or not.
    const uint32_t nShown = filter.GetFillFlagCount();
    ASSERT_NE(nShown, 0u);
    filter.Revert(nullptr);
    EXPECT_EQ(filter.GetFillFlagCount(), nShown);
    PDAnimPage page;
    auto* pGroup = new PDAnimTestGroup;
    ASSERT_NE(page.Page()->AddObject(pGroup, PD_OBJSET_SHAPEGROUP, 0), 0u);
    PDAnimObject target = {pGroup, -1, -1, -1, -1};
    filter.Revert(&target);
    EXPECT_EQ(filter.GetFillFlagCount(), 0u);
    ASSERT_EQ(filter.RandomBar(100, 5, bars.data(), LineBytes(100), 0.25f), 1);
    ASSERT_NE(filter.GetFillFlagCount(), 0u);
    ASSERT_EQ(filter.RandomBar(0, 5, bars.data(), LineBytes(100), 0.5f), 1);
    EXPECT_EQ(filter.GetFillFlagCount(), 0u);
}

// A draw that names a shown cell is drawn again, however often: the cells
// shown are the ones the source names. The filter's own generator comes to
// every cell of masks of any size.
int g_nDraws = 0;
int ZeroThenFive()
{
    return g_nDraws++ < 1000 ? 0 : 5;
}

TEST(PDRandomMasks, DrawsAgainPastShownCells)
{
    PDRandomMaskShape shape(1);
    g_nDraws = 0;
    PDSetRandomSource(ZeroThenFive);
    CPDFilterEffect filter;
    // Eight cells of one pixel on 4 x 2: a quarter is cells 0 and 5.
    std::vector<uint8_t> bits(size_t(4) * 4);
    EXPECT_EQ(filter.Dissolve(4, 2, bits.data(), 4, 0.25f), 1);
    EXPECT_EQ(CountBits(bits), 2u);
    EXPECT_TRUE(Bit(bits, 4, 0, 0));
    EXPECT_TRUE(Bit(bits, 4, 1, 1));
    PDSetRandomSource(nullptr);

    struct Size {
        uint16_t W, H;
    } const kSizes[] = {{1, 1}, {2, 1}, {3, 1}, {7, 3}, {64, 32}, {100, 37}, {645, 1}, {1000, 999}};
    for (const Size& c : kSizes) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
        const uint32_t L = LineBytes(c.W);
        std::vector<uint8_t> mask(size_t(c.H + 2) * L);
        EXPECT_EQ(filter.Dissolve(c.W, c.H, mask.data(), L, 1.0f), 1);
        EXPECT_EQ(CountBits(mask), uint32_t(c.W) * c.H);
        tagPDFilterEffect r = {};
        r.SubType = 6;
        filter.SetPDFilterEffectStru(r);
        std::fill(mask.begin(), mask.end(), uint8_t(0));
        EXPECT_EQ(filter.RandomBar(c.W, c.H, mask.data(), L, 1.0f), 1);
        EXPECT_EQ(CountBits(mask), uint32_t(c.W) * c.H);
        filter.SetPDFilterEffectStru(tagPDFilterEffect{});
    }
    // Rows shorter than the width are refused.
    std::vector<uint8_t> rows(size_t(34) * 8);
    EXPECT_EQ(filter.Dissolve(64, 32, rows.data(), 4, 0.5f), 0);
    // Cells of one pixel on 65535 x 32769 are more than the generator's 2^31
    // values name (the last would never come up): their flags are more than
    // one allocation takes, and the mask is refused before a cell is drawn.
    EXPECT_EQ(filter.Dissolve(65535, 32769, rows.data(), 8192, 0.0f), 0);
}

// The checkerboards as stated: across on 448 pixels (rows of 56 bytes) has
// cells of 64, a quarter shows 16 bits of each, offset by 32 in odd grid
// rows; down on 100 rows has grid rows of 20, at 0.75 even columns show 15
// rows of each and odd columns rows 0-4 and 10-19. No owning effect: 0.
TEST(PDCheckerBoard, Patterns)
{
    {
        // Grid rows of 10 on 100 rows.
        const std::vector<uint8_t> m = Draw({"checker", 9, 0, 448, 100, 0.25f});
        for (int y : {0, 9, 10, 19, 20, 99})
            for (int x = 0; x < 448; ++x) {
                const bool bOdd = (y / 10) % 2 == 1;
                const int c = bOdd ? (x + 32) % 64 : x % 64;
                const bool bShifted = bOdd && x < 32;
                EXPECT_EQ(Bit(m, 56, x, y), !bShifted && c < 16) << x << "," << y;
            }
    }
    {
        const std::vector<uint8_t> m = Draw({"checker", 25, 0, 448, 100, 0.75f});
        // Grid columns are 32 bits wide (448 / 14).
        for (int y = 0; y < 100; ++y) {
            EXPECT_EQ(Bit(m, 56, 5, y), y % 20 < 15) << y;
            EXPECT_EQ(Bit(m, 56, 40, y), y % 20 < 5 || y % 20 >= 10) << y;
        }
    }
    {
        // Grid rows of 11 on 55 rows: the last column's odd rows start half
        // a grid row (6) down and run 6 rows, so its last run stops at the
        // mask's end instead of one row past it.
        const std::vector<uint8_t> m = Draw({"checker", 25, 0, 64, 55, 0.75f});
        EXPECT_TRUE(Bit(m, 8, 63, 54));
        for (int x = 0; x < 64; ++x)
            EXPECT_FALSE(Bit(m, 8, x, 55)) << x;
    }
    CPDFilterEffect lone;
    tagPDFilterEffect r = {};
    r.SubType = 9;
    lone.SetPDFilterEffectStru(r);
    std::vector<uint8_t> bits(12 * 2);
    EXPECT_EQ(lone.CheckerBoard(16, 10, bits.data(), 2, 0.5f), 0);
}

// A dissolve's cells come from a generator the page seeds: one page draws the
// same cells on every run of the process (two conversions of one meeting
// give the same pictures), another page of the document other ones.
TEST(PDRandomMasks, ThePageSeedsTheCells)
{
    PDRandomMaskShape shape(77);
    PDAnimPage page;
    auto dissolve = [&page](int nPageNo) {
        page.Page()->SetPageNo(nPageNo);
        CPDTimeLine timeline(page.Page());
        CPDSequence sequence(&timeline);
        CPDEffect effect(&sequence);
        tagPDEffect r = {};
        r.Shape = 77;
        effect.SetPDEffectStru(r);
        CPDAnimationBehavior behaviour(&effect);
        CPDFilterEffect filter(&behaviour);
        EXPECT_EQ(behaviour.GetOwnPage(), page.Page());
        const uint32_t L = LineBytes(200);
        std::vector<uint8_t> bits(size_t(100 + 2) * L);
        filter.Dissolve(200, 100, bits.data(), L, 0.5f);
        return bits;
    };
    const std::vector<uint8_t> first = dissolve(3);
    EXPECT_GT(CountBits(first), 0u);
    EXPECT_EQ(dissolve(3), first) << "the same page draws the same cells";
    EXPECT_NE(dissolve(4), first) << "another page draws other cells";
    PDMaskCase noPage{"dissolve", 0, 0, 200, 100, 0.5f};
    EXPECT_NE(Draw(noPage), first) << "an effect without a page draws from another seed";
}

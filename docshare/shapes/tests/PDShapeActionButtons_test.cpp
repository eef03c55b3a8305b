// Glyphs of the action buttons at D = 1 000 000 about the centre: the
// point tables' corners, the Return arrow's arc boxes and outline, the
// question mark's outline and dot, and the frame stretched with an
// original size.
#include <gtest/gtest.h>

#include "docshare/shapes/PDShapeActionButtons.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Pt = std::pair<int32_t, int32_t>;

Pt ButtonXY(POINT p)
{
    return {p.x, p.y};
}

TEST(PDShapeActionButtons, GlyphCorners)
{
    struct Case {
        int type;
        size_t n, k;
        Pt want;
    } cases[] = {
        {126, 15, 0, {0, -357800}},  {126, 15, 12, {223900, -312100}}, {130, 3, 1, {357800, 0}},
        {129, 3, 1, {-357800, 0}},   {131, 7, 5, {-178100, 0}},        {132, 7, 5, {178100, 0}},
        {134, 6, 4, {89800, -357800}}, {128, 14, 2, {-89900, -335000}}, {135, 12, 7, {357800, -268000}},
        {136, 19, 16, {176400, -168300}},
    };
    for (const Case& c : cases) {
        std::vector<POINT> p;
        ASSERT_TRUE(PDActionButtonGlyph(c.type, 1e6, 1e6, p)) << c.type;
        ASSERT_EQ(c.n, p.size()) << c.type;
        EXPECT_EQ(c.want, ButtonXY(p[c.k])) << c.type;
    }
    std::vector<POINT> none;
    EXPECT_FALSE(PDActionButtonGlyph(125, 1e6, 1e6, none));
}

TEST(PDShapeActionButtons, ReturnArcsAndOutline)
{
    GemIntArc8 arcs[4];
    PDReturnGlyphArcs(1e6, 1e6, arcs);
    const std::tuple<int32_t, int32_t, int32_t, int32_t> boxes[4] = {{-89900, 1700, 89900, 178100},
                                                                     {-178100, 1700, -1700, 178100},
                                                                     {-357800, -178000, 178000, 357800},
                                                                     {-268000, -178000, 268000, 357800}};
    const int clockwise[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(boxes[i], std::make_tuple(arcs[i].ltx, arcs[i].lty, arcs[i].rbx, arcs[i].rby)) << "arc " << i + 1;
        EXPECT_EQ(clockwise[i], arcs[i].clockwise) << "arc " << i + 1;
    }
    std::vector<POINT> p;
    ASSERT_TRUE(PDActionButtonGlyph(133, 1e6, 1e6, p));
    ASSERT_GT(p.size(), 11u);
    EXPECT_EQ(Pt(357800, -178100), ButtonXY(p[0]));
    EXPECT_EQ(Pt(178100, -357800), ButtonXY(p[1]));
    EXPECT_EQ(Pt(0, -178100), ButtonXY(p[2]));
    EXPECT_EQ(Pt(89900, -178100), ButtonXY(p[3]));
    EXPECT_EQ(Pt(89900, 89900), ButtonXY(p[4])) << "arc 1 starts at A4";
    EXPECT_EQ(Pt(268000, -178100), ButtonXY(p.back())) << "A14 closes it";
    const auto a8 = std::find_if(p.begin(), p.end(), [](POINT q) { return q.x == -178100 && q.y == -178100; });
    ASSERT_NE(p.end(), a8);
    EXPECT_EQ(Pt(-357800, -178100), ButtonXY(*(a8 + 1)));
    EXPECT_EQ(Pt(-178100, 89900), ButtonXY(*(a8 - 1))) << "arc 2 ends at A7";
}

TEST(PDShapeActionButtons, HelpOutlineAndDot)
{
    std::vector<POINT> p;
    ASSERT_TRUE(PDActionButtonGlyph(127, 1e6, 1e6, p));
    ASSERT_GT(p.size(), 20u);
    // The outer arc from the circle's left end; the dot's corners last.
    EXPECT_EQ(Pt(-204200, -153600), ButtonXY(p[0]));
    EXPECT_EQ(Pt(-76800, 204200), ButtonXY(p[p.size() - 2]));
    EXPECT_EQ(Pt(76800, 357800), ButtonXY(p.back()));
    int32_t top = 0;
    for (size_t i = 0; i + 2 < p.size(); ++i)
        top = std::min(top, p[i].y);
    EXPECT_NEAR(-357800, top, 2);
    // The neck's foot.
    bool bFoot = false;
    for (size_t i = 0; i + 1 < p.size(); ++i)
        bFoot = bFoot || (ButtonXY(p[i]) == Pt(50700, 178100) && ButtonXY(p[i + 1]) == Pt(-50700, 178100));
    EXPECT_TRUE(bFoot);
    // Too small for its arcs: the outline without them, still drawn.
    ASSERT_TRUE(PDActionButtonGlyph(127, 8, 8, p));
    EXPECT_FALSE(p.empty());
}

TEST(PDShapeActionButtons, FrameStretchesWithTheOriginalSize)
{
    std::vector<POINT> square, wide;
    ASSERT_TRUE(PDActionButtonGlyph(130, 1000, 1000, square));
    ASSERT_TRUE(PDActionButtonGlyph(130, 2000, 1000, wide));
    EXPECT_EQ(Pt(358, 0), ButtonXY(square[1]));
    EXPECT_EQ(Pt(716, 0), ButtonXY(wide[1]));
    EXPECT_EQ(Pt(-716, -358), ButtonXY(wide[0]));
}

}  // namespace

// Geometry of the curved and circular arrows: the measures, curves and
// head of a curved right arrow and the circular arrow's arc, inner end,
// head and widened box, worked out by hand on one box.
#include <gtest/gtest.h>

#include "docshare/shapes/PDShapeCurvedArrows.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

namespace {

std::pair<int32_t, int32_t> XY(POINT p)
{
    return {p.x, p.y};
}

const POINT kPos = {1000, 2000};
const SIZE kSize = {8000, 5000};

TEST(PDShapeCurvedArrows, RightArrowBandsAndHead)
{
    // 0.9 in single precision is a hair below: 2 * 499.9999 truncates to 999.
    const float adj[3] = {0.6f, 0.9f, 0.667f};
    tagPDCurvedArrowMeasures m = {};
    ASSERT_TRUE(PDCurvedArrowMeasures(45, kPos, kSize, adj, &m));
    EXPECT_EQ(std::make_tuple(5000, 6000, 999, 4500, 6335), std::make_tuple(m.a, m.mid, m.d, m.c, m.base));
    tagPDCurvedBand front = {}, back = {};
    ASSERT_TRUE(PDCurvedArrowBands(45, kPos, kSize, m, &front, &back));
    const std::vector<std::pair<double, double>> backCtl = {{1000, 4001}, {1000, 2250}, {9000, 2000}};
    const std::vector<std::pair<double, double>> frontCtl = {{1000, 4833}, {1000, 6249}, {6335, 6499}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(backCtl[size_t(i)], std::make_pair(back.ctl[i].x, back.ctl[i].y)) << i;
        EXPECT_EQ(frontCtl[size_t(i)], std::make_pair(front.ctl[i].x, front.ctl[i].y)) << i;
    }
    std::vector<POINT> f, b;
    ASSERT_TRUE(PDCurvedBandPoints(front, f));
    ASSERT_TRUE(PDCurvedBandPoints(back, b));
    ASSERT_EQ(0u, b.size() % 2);
    const size_t n = b.size() / 2;
    // The front band: its curve, the head, the curve moved up by d, back.
    ASSERT_GT(f.size(), 6u);
    const size_t nf = (f.size() - 3) / 2;
    EXPECT_EQ(2 * nf + 3, f.size());
    EXPECT_EQ(std::make_pair(1000, 4833), XY(f[0]));
    EXPECT_EQ(std::make_pair(6335, 6499), XY(f[nf - 1]));
    EXPECT_EQ(std::make_pair(6335, 7000), XY(f[nf]));
    EXPECT_EQ(std::make_pair(9000, 6000), XY(f[nf + 1]));
    EXPECT_EQ(std::make_pair(6335, 5000), XY(f[nf + 2]));
    EXPECT_EQ(std::make_pair(6335, 5500), XY(f[nf + 3]));
    EXPECT_EQ(std::make_pair(1000, 3834), XY(f.back()));
    // The back band: no head, its far edge d below.
    EXPECT_EQ(std::make_pair(1000, 4001), XY(b[0]));
    EXPECT_EQ(std::make_pair(9000, 2000), XY(b[n - 1]));
    EXPECT_EQ(std::make_pair(9000, 2999), XY(b[n]));
    EXPECT_EQ(std::make_pair(1000, 5000), XY(b.back()));
}

TEST(PDShapeCurvedArrows, OtherArrowsHaveTheirHeadsOnTheirAxes)
{
    const float adj[3] = {0.6f, 0.9f, 0.667f};
    struct Head {
        int type;
        std::vector<std::pair<int32_t, int32_t>> head;
    } heads[] = {
        {46, {{6335, 7000}, {1000, 6000}, {6335, 5000}}},
        // x: a = 5800, mid = 7400, d = 1599 (2 * 799.9998); y base 5334 (0.667
        // in single precision a hair below)
        {47, {{9000, 5334}, {7400, 2000}, {5800, 5334}}},
        {48, {{5800, 5334}, {7400, 7000}, {9000, 5334}}},
    };
    for (const Head& h : heads) {
        tagPDCurvedArrowMeasures m = {};
        tagPDCurvedBand front = {}, back = {};
        ASSERT_TRUE(PDCurvedArrowMeasures(h.type, kPos, kSize, adj, &m));
        ASSERT_TRUE(PDCurvedArrowBands(h.type, kPos, kSize, m, &front, &back));
        EXPECT_TRUE(front.bHead);
        EXPECT_FALSE(back.bHead);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(h.head[size_t(i)], XY(front.head[i])) << h.type << " head point " << i;
    }
    float none[1] = {0.5f};
    tagPDCurvedArrowMeasures m = {};
    EXPECT_FALSE(PDCurvedArrowMeasures(45, kPos, kSize, nullptr, &m));
    EXPECT_EQ(0, WindowsPlayCurvedRightArrow(0, 1, none, 0, {}, kPos, kSize, 0, 0, nullptr, nullptr, nullptr,
                                             nullptr));
}

TEST(PDShapeCurvedArrows, CircularArrowArcHeadAndBox)
{
    const float adj[3] = {180, 0, 0.25f};
    std::vector<POINT> p;
    tagPDRect box = {};
    int n = 0;
    ASSERT_TRUE(PDCircularArrowOutline(kPos, kSize, adj, false, p, &box, &n));
    ASSERT_EQ(624, n);
    ASSERT_EQ(size_t(2 * n + 5), p.size());
    EXPECT_EQ(std::make_pair(1000, 4500), XY(p[0]));
    EXPECT_EQ(std::make_pair(9000, 4500), XY(p[size_t(n - 1)]));
    // Over the top: the middle of the arc is the box's top.
    EXPECT_EQ(2000, p[size_t(n / 2)].y);
    EXPECT_EQ(std::make_pair(10000, 4500), XY(p[size_t(n)]));
    EXPECT_EQ(std::make_pair(8000, 5750), XY(p[size_t(n + 1)]));
    EXPECT_EQ(std::make_pair(6000, 4500), XY(p[size_t(n + 2)]));
    EXPECT_EQ(std::make_pair(7000, 4500), XY(p[size_t(n + 3)]));
    EXPECT_EQ(std::make_pair(3000, 4500), XY(p[size_t(2 * n + 2)]));
    EXPECT_EQ(std::make_pair(3000, 4500), XY(p[size_t(2 * n + 3)]));
    EXPECT_EQ(std::make_pair(1000, 4500), XY(p[size_t(2 * n + 4)]));
    EXPECT_EQ(std::make_tuple(1000, 2000, 10000, 7000), std::make_tuple(box.left, box.top, box.right, box.bottom));

    ASSERT_TRUE(PDCircularArrowOutline(kPos, kSize, adj, true, p, &box, &n));
    EXPECT_EQ(254, n);

    // From the bottom clockwise through the left and the top to the right.
    const float quarter[3] = {-90, 0, 0.25f};
    ASSERT_TRUE(PDCircularArrowOutline(kPos, kSize, quarter, false, p, &box, &n));
    EXPECT_EQ(std::make_pair(5000, 7000), XY(p[0]));
    EXPECT_EQ(std::make_pair(9000, 4500), XY(p[size_t(n - 1)]));
    int32_t left = INT32_MAX, top = INT32_MAX;
    for (int i = 0; i < n; ++i) {
        left = std::min(left, p[size_t(i)].x);
        top = std::min(top, p[size_t(i)].y);
    }
    EXPECT_EQ(std::make_pair(1000, 2000), std::make_pair(left, top));
}

}  // namespace

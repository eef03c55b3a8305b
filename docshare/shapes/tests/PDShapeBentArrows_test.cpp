// Geometry of the bent, U-turn and striped right arrows about their centre,
// worked out by hand on one box (c = (5000, 4500), 8000 x 5000): the key
// vertices, where the arcs start and end, the stripes.
#include <gtest/gtest.h>

#include "docshare/shapes/PDShapeBentArrows.h"
#include "docshare/shapes/PDShapeFrame.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Pt = std::pair<int32_t, int32_t>;

const POINT kCentre = {5000, 4500};
const SIZE kBox = {8000, 5000};

std::vector<Pt> Placed(std::vector<POINT> p, BOOL bH = 0, BOOL bV = 0)
{
    PDShapePlace(p.data(), p.size(), bH, bV, kCentre);
    std::vector<Pt> out;
    for (const POINT& q : p)
        out.push_back({q.x, q.y});
    return out;
}

TEST(PDShapeBentArrows, BentArrowVerticesAndArcs)
{
    const float adj[2] = {0.5f, 0.25f};
    std::vector<POINT> raw;
    ASSERT_TRUE(PDBentArrowOutline(41, kBox, adj, raw));
    const std::vector<Pt> p = Placed(raw);
    ASSERT_GT(p.size(), 12u);
    // The tip, the head's upper corner, the shaft; then the outer arc.
    EXPECT_EQ(Pt(9000, 3410), p[0]);
    EXPECT_EQ(Pt(5000, 2000), p[1]);
    EXPECT_EQ(Pt(5000, 3250), p[2]);
    EXPECT_EQ(Pt(5606, 3250), p[3]);
    // 0.0757 * 5000 = 378.5 and 0.4371 * 5000 = 2185.5 round away from zero.
    const auto s5 = std::find(p.begin(), p.end(), Pt(1000, 7000));
    ASSERT_NE(p.end(), s5);
    EXPECT_EQ(Pt(1000, 4879), *(s5 - 1)) << "the outer arc ends at S4";
    EXPECT_EQ(Pt(1503, 7000), *(s5 + 1));
    EXPECT_EQ(Pt(1503, 4879), *(s5 + 2)) << "the inner arc starts at S7";
    EXPECT_EQ(Pt(5606, 3564), p[p.size() - 3]) << "the inner arc ends at S8";
    EXPECT_EQ(Pt(5000, 3564), p[p.size() - 2]);
    EXPECT_EQ(Pt(5000, 4815), p.back());
    EXPECT_FALSE(PDBentArrowOutline(41, kBox, nullptr, raw));
}

TEST(PDShapeBentArrows, UTurnArrowIgnoresItsValues)
{
    std::vector<POINT> raw, other;
    ASSERT_TRUE(PDBentArrowOutline(42, kBox, nullptr, raw));
    const float adj[2] = {0.1f, 0.9f};
    ASSERT_TRUE(PDBentArrowOutline(42, kBox, adj, other));
    EXPECT_EQ(Placed(raw), Placed(other));
    const std::vector<Pt> p = Placed(raw);
    EXPECT_EQ(Pt(6806, 5307), p[0]);
    EXPECT_EQ(Pt(9000, 3921), p[1]);
    EXPECT_EQ(Pt(7903, 3921), p[2]) << "the outer arc starts at S2";
    const auto s5 = std::find(p.begin(), p.end(), Pt(1000, 7000));
    ASSERT_NE(p.end(), s5);
    EXPECT_EQ(Pt(1000, 3921), *(s5 - 1));
    EXPECT_EQ(Pt(3263, 7000), *(s5 + 1));
    EXPECT_EQ(Pt(3263, 3921), *(s5 + 2));
    EXPECT_EQ(Pt(5640, 3921), p[p.size() - 2]);
    EXPECT_EQ(Pt(4600, 3921), p.back());
    // Over the top: the outer arc reaches the box's top, the inner one the
    // shaft's inner curve at 0.23 of the height above the centre.
    int32_t top = INT32_MAX;
    for (const Pt& q : p)
        top = std::min(top, q.second);
    EXPECT_EQ(2000, top);
    int32_t innerTop = INT32_MAX;
    for (auto it = s5 + 2; it != p.end() - 1; ++it)
        innerTop = std::min(innerTop, it->second);
    EXPECT_EQ(3350, innerTop);

    const std::vector<Pt> h = Placed(raw, 1, 0);
    EXPECT_EQ(Pt(3194, 5307), h[0]);
    EXPECT_EQ(Pt(1000, 3921), h[1]);
}

TEST(PDShapeBentArrows, StripedArrowStripesAndBody)
{
    const float adj[2] = {0.5f, 0.25f};
    POINT v[15];
    PDStripedArrowVertices(kBox, adj, false, v);
    const std::vector<Pt> p = Placed(std::vector<POINT>(v, v + 15));
    const std::vector<Pt> want = {{1000, 3250}, {1000, 5750}, {1251, 5750}, {1251, 3250}, {1503, 3250},
                                  {1503, 5750}, {2006, 5750}, {2006, 3250}, {5000, 2000}, {5000, 3250},
                                  {2246, 3250}, {2246, 5750}, {5000, 5750}, {5000, 7000}, {9000, 4500}};
    EXPECT_EQ(want, p);
    // Newer documents' stripes are narrower and nearer the tail.
    PDStripedArrowVertices(kBox, adj, true, v);
    const std::vector<Pt> q = Placed(std::vector<POINT>(v, v + 15));
    EXPECT_EQ(Pt(1173, 3250), q[3]);
    EXPECT_EQ(Pt(1306, 3250), q[4]);
    EXPECT_EQ(Pt(1625, 3250), q[6 + 1]);
    EXPECT_EQ(Pt(1758, 3250), q[10]);
}

}  // namespace

// The wave's outline in a 200 x 100 box at the origin: the top edge's
// centre line and width by the height and shift values, the bottom edge
// shifted back, the double wave's two crests, and no outline for a curve
// of no width or one past the 32-bit plane.
#include <gtest/gtest.h>

#include "docshare/shapes/PDShapeWave.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

std::vector<POINT> Wave(float a0, float a1, double span = 360.0, SIZE sz = {200, 100})
{
    const float adj[2] = {a0, a1};
    std::vector<POINT> p;
    EXPECT_TRUE(PDWaveOutline(span, {0, 0}, sz, adj, p)) << a0 << " " << a1;
    return p;
}

TEST(PDShapeWave, EdgesByHeightAndShift)
{
    struct Case {
        float a1;
        size_t n;
        int32_t topFirst, topLast, bottomFirst, bottomLast;
    } cases[] = {
        {0.5f, 200, 0, 199, 199, 0},
        // The shift to the left: the top starts 40 in, the bottom ends at 0.
        {0.4f, 160, 40, 199, 159, 0},
        {0.6f, 160, 0, 159, 199, 40},
    };
    for (const Case& c : cases) {
        const std::vector<POINT> p = Wave(0.1f, c.a1);
        ASSERT_EQ(2 * c.n + 1, p.size()) << c.a1;
        EXPECT_EQ(c.topFirst, p[0].x) << c.a1;
        EXPECT_EQ(c.topLast, p[c.n - 1].x) << c.a1;
        EXPECT_EQ(c.bottomFirst, p[c.n].x) << c.a1;
        EXPECT_EQ(c.bottomLast, p[2 * c.n - 1].x) << c.a1;
        // Both edges start on their centre lines (10 and 90); the outline
        // closes on its first point.
        EXPECT_EQ(10, p[0].y);
        EXPECT_EQ(90, p[2 * c.n - 1].y);
        EXPECT_EQ(std::make_pair(p[0].x, p[0].y), std::make_pair(p.back().x, p.back().y));
        // A quarter period in, the crest touches the top; three quarters
        // in, the trough reaches 2A.
        EXPECT_EQ(0, p[c.n / 4].y);
        EXPECT_EQ(20, p[3 * c.n / 4].y);
    }
}

TEST(PDShapeWave, DoubleWaveHasTwoCrests)
{
    const std::vector<POINT> p = Wave(0.1f, 0.5f, 720.0);
    ASSERT_EQ(401u, p.size());
    std::vector<int32_t> crests;
    for (size_t i = 0; i < 200; ++i)
        if (p[i].y == 0)
            crests.push_back(p[i].x);
    ASSERT_FALSE(crests.empty());
    EXPECT_TRUE(std::find(crests.begin(), crests.end(), 25) != crests.end());
    EXPECT_TRUE(std::find(crests.begin(), crests.end(), 125) != crests.end());
    EXPECT_TRUE(std::all_of(crests.begin(), crests.end(),
                            [](int32_t x) { return (x > 15 && x < 35) || (x > 115 && x < 135); }));
}

TEST(PDShapeWave, DegenerateWaves)
{
    // Half the height: both edges on one line; at 101 the bottom edge
    // lies one above the top.
    std::vector<POINT> p = Wave(0.5f, 0.5f);
    EXPECT_EQ(p[0].y, p[399].y);
    p = Wave(0.5f, 0.5f, 360.0, {200, 101});
    EXPECT_EQ(51, p[0].y);
    EXPECT_EQ(50, p[399].y);
    // The shift as wide as the box: no curve, no outline.
    for (float a1 : {0.0f, 1.0f}) {
        const float adj[2] = {0.1f, a1};
        std::vector<POINT> none;
        EXPECT_FALSE(PDWaveOutline(360.0, {0, 0}, {200, 100}, adj, none)) << a1;
        EXPECT_TRUE(none.empty());
        EXPECT_EQ(0, WindowsPlayWave(0, 2, const_cast<float*>(adj), 0, {100, 50}, {0, 0}, {200, 100}, 0, 0, nullptr,
                                     nullptr, nullptr, nullptr));
    }
    EXPECT_FALSE(PDWaveOutline(360.0, {0, 0}, {200, 100}, nullptr, p));
    // A box whose bottom edge or right end lies past the 32-bit range has
    // no outline rather than one wrapped to the far side of the plane.
    const float adj[2] = {0.1f, 0.6f};
    const POINT past[] = {{0, INT32_MAX - 50}, {INT32_MAX - 150, 0}, {0, INT32_MIN + 5}};
    for (const POINT& at : past) {
        std::vector<POINT> none;
        const SIZE sz = at.y == INT32_MIN + 5 ? SIZE{200, -100} : SIZE{200, 100};
        EXPECT_FALSE(PDWaveOutline(360.0, at, sz, adj, none)) << at.x << " " << at.y;
    }
}

}  // namespace

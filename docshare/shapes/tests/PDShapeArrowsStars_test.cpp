// Outlines of the block arrows, arrow callouts, stars and explosions
// through the dispatcher: vertex tables worked out by hand (rounding of
// halves away from zero, truncation of the star points), the flags each
// shape ignores, shapes recorded with too few values, and the 4-point
// star on sides whose squares leave 32 bits against a model in Python's
// unbounded integers.
#include <gtest/gtest.h>

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/shapes/PDShapeFamily.h"
#include "docshare/shapes/PDShapeOutline.h"
#include "docshare/shapes/tests/PDShapeOutlineOf.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<int32_t, int32_t>>;

Points PolygonOf(uint8_t nType, tagPDRect r, std::vector<float> adj, uint8_t h = 0, uint8_t v = 0,
                 SIZE* pOrgnl = nullptr)
{
    return PDShapeOutlineOf(nType, r, std::move(adj), h, v, pOrgnl);
}

struct Case {
    const char* name;
    uint8_t type;
    tagPDRect box;
    std::vector<float> adj;
    uint8_t h, v;
    Points want;
};

TEST(PDShapeArrows, Outlines)
{
    const std::vector<float> arrow = {0.5f, 0.25f};
    const Case cases[] = {
        // 12.5 rounds to 13 and 37.5 to 38; -37.5 to -38.
        {"right arrow", 33, {0, 0, 100, 50}, arrow, 0, 0,
         {{0, 13}, {50, 13}, {50, 0}, {100, 25}, {50, 50}, {50, 38}, {0, 38}}},
        {"right arrow left of the origin", 33, {-100, -50, 0, 0}, arrow, 0, 0,
         {{-100, -38}, {-50, -38}, {-50, -50}, {0, -25}, {-50, 0}, {-50, -13}, {-100, -13}}},
        // cy is 25; X(0.5) of 101 is 50.5, rounded to 51.
        {"right arrow 101 x 51, H", 33, {0, 0, 101, 51}, arrow, 1, 0,
         {{0, 25}, {51, 0}, {51, 13}, {101, 13}, {101, 38}, {51, 38}, {51, 51}}},
        {"left arrow", 34, {0, 0, 100, 50}, arrow, 0, 0,
         {{0, 25}, {50, 0}, {50, 13}, {100, 13}, {100, 38}, {50, 38}, {50, 50}}},
        {"up arrow V", 35, {0, 0, 100, 200}, {0.25f, 0.25f}, 0, 1,
         {{25, 0}, {75, 0}, {75, 150}, {100, 150}, {50, 200}, {0, 150}, {25, 150}}},
        {"notched right arrow", 50, {0, 0, 100, 50}, arrow, 0, 0,
         {{0, 13}, {50, 13}, {50, 0}, {100, 25}, {50, 50}, {50, 38}, {0, 38}, {25, 25}}},
        {"notched right arrow H", 50, {0, 0, 100, 50}, arrow, 1, 0,
         {{0, 25}, {50, 0}, {50, 13}, {100, 13}, {75, 25}, {100, 38}, {50, 38}, {50, 50}}},
        {"chevron H", 52, {0, 0, 100, 50}, {0.75f}, 1, 0,
         {{0, 25}, {25, 0}, {100, 0}, {75, 25}, {100, 50}, {25, 50}}},
        {"pentagon H", 51, {0, 0, 100, 50}, {0.75f}, 1, 0, {{0, 25}, {25, 0}, {100, 0}, {100, 50}, {25, 50}}},
        {"left-right-up arrow", 40, {0, 0, 1000, 600}, {0.3f, 0.42f, 0.2f}, 0, 0,
         {{500, 0}, {700, 120}, {580, 120}, {580, 432}, {900, 432}, {900, 360}, {1000, 480}, {900, 600}, {900, 528},
          {100, 528}, {100, 600}, {0, 480}, {100, 360}, {100, 432}, {420, 432}, {420, 120}, {300, 120}}},
        // Pointing down: the head half as deep (base at 540), the side tips
        // at 120, the side heads from 0 to 240.
        {"left-right-up arrow V", 40, {0, 0, 1000, 600}, {0.3f, 0.42f, 0.2f}, 0, 1,
         {{0, 120}, {100, 0}, {100, 72}, {900, 72}, {900, 0}, {1000, 120}, {900, 240}, {900, 168}, {580, 168},
          {580, 540}, {700, 540}, {500, 600}, {300, 540}, {420, 540}, {420, 168}, {100, 168}, {100, 240}}},
        {"bent-up arrow", 44, {0, 0, 1000, 1000}, {0.5f, 0.85f, 0.3f}, 0, 0,
         {{750, 0}, {1000, 300}, {850, 300}, {850, 1000}, {0, 1000}, {0, 800}, {650, 800}, {650, 300}, {500, 300}}},
        {"bent-up arrow H", 44, {0, 0, 1000, 1000}, {0.5f, 0.85f, 0.3f}, 1, 0,
         {{250, 0}, {500, 300}, {350, 300}, {350, 800}, {1000, 800}, {1000, 1000}, {150, 1000}, {150, 300}, {0, 300}}},
        {"bent-up arrow HV", 44, {0, 0, 1000, 1000}, {0.5f, 0.85f, 0.3f}, 1, 1,
         {{150, 0}, {1000, 0}, {1000, 200}, {350, 200}, {350, 700}, {500, 700}, {250, 1000}, {0, 700}, {150, 700}}},
        {"left-up arrow", 43, {0, 0, 1000, 1000}, {0.5f, 0.85f, 0.2f}, 0, 0,
         {{750, 0}, {1000, 200}, {850, 200}, {850, 850}, {200, 850}, {200, 1000}, {0, 750}, {200, 500}, {200, 650},
          {650, 650}, {650, 200}, {500, 200}}},
        {"right arrow callout", 53, {0, 0, 1000, 400}, {0.6f, 0.25f, 0.8f, 0.375f}, 0, 0,
         {{0, 0}, {600, 0}, {600, 150}, {800, 150}, {800, 100}, {1000, 200}, {800, 300}, {800, 250}, {600, 250},
          {600, 400}, {0, 400}}},
        // The left arrow callout's outline with the fractions mirrored.
        {"right arrow callout H", 53, {0, 0, 1000, 400}, {0.6f, 0.25f, 0.8f, 0.375f}, 1, 0,
         {{0, 200}, {200, 100}, {200, 150}, {400, 150}, {400, 0}, {1000, 0}, {1000, 400}, {400, 400}, {400, 250},
          {200, 250}, {200, 300}}},
        {"quad arrow callout", 59, {0, 0, 1000, 1000}, {0.3f, 0.25f, 0.12f, 0.4f}, 0, 0,
         {{500, 0},   {750, 120}, {600, 120},  {600, 300},  {700, 300}, {700, 400},  {880, 400}, {880, 250},
          {1000, 500}, {880, 750}, {880, 600}, {700, 600},  {700, 700}, {600, 700},  {600, 880}, {750, 880},
          {500, 1000}, {250, 880}, {400, 880}, {400, 700},  {300, 700}, {300, 600},  {120, 600}, {120, 750},
          {0, 500},    {120, 250}, {120, 400}, {300, 400},  {300, 300}, {400, 300},  {400, 120}, {250, 120}}},
        // a0 above 0.5 crosses the box's edges; nothing corrects it.
        {"left-right arrow callout crossed", 57, {0, 0, 100, 100}, {0.7f, 0.25f, 0.1f, 0.4f}, 0, 0,
         {{0, 50},  {10, 25},  {10, 40},  {70, 40},  {70, 0},   {30, 0},   {30, 40},  {90, 40},  {90, 25},
          {100, 50}, {90, 75}, {90, 60},  {30, 60},  {30, 100}, {70, 100}, {70, 60},  {10, 60},  {10, 75}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, PolygonOf(c.type, c.box, c.adj, c.h, c.v)) << c.name;
}

TEST(PDShapeStars, Outlines)
{
    const Case cases[] = {
        {"8-point star", 93, {0, 0, 1000, 1000}, {0.375f}, 0, 0,
         {{500, 0}, {547, 384}, {853, 146}, {615, 452}, {1000, 500}, {615, 548}, {853, 854}, {547, 616}, {500, 1000},
          {453, 616}, {147, 854}, {385, 548}, {0, 500}, {385, 452}, {147, 146}, {453, 384}}},
        // Truncation toward zero left of and above the origin.
        {"8-point star, negative box", 93, {-1000, -1000, 0, 0}, {0.375f}, 0, 0,
         {{-500, -1000}, {-452, -615}, {-146, -853}, {-384, -547}, {0, -500}, {-384, -453}, {-146, -147},
          {-452, -385}, {-500, 0}, {-548, -385}, {-854, -147}, {-616, -453}, {-1000, -500}, {-616, -547},
          {-854, -853}, {-548, -615}}},
        {"5-point star", 92, {0, 0, 1000, 1000}, {}, 0, 0,
         {{500, 0}, {618, 382}, {1000, 382}, {691, 618}, {809, 1000}, {500, 764}, {191, 1000}, {309, 618}, {0, 382},
          {382, 382}}},
        {"5-point star V", 92, {0, 0, 1000, 1000}, {}, 0, 1,
         {{191, 0}, {500, 236}, {809, 0}, {691, 382}, {1000, 618}, {618, 618}, {500, 1000}, {382, 618}, {0, 618},
          {309, 382}}},
        {"4-point star", 91, {1000, 2000, 9000, 7000}, {0.375f}, 0, 0,
         {{5000, 2000}, {5670, 4081}, {9000, 4500}, {5670, 4919}, {5000, 7000}, {4330, 4919}, {1000, 4500},
          {4330, 4081}}},
        {"4-point star at 0.496: the centre", 91, {1000, 2000, 9000, 7000}, {0.496f}, 0, 0,
         {{5000, 2000}, {5000, 4500}, {9000, 4500}, {5000, 4500}, {5000, 7000}, {5000, 4500}, {1000, 4500},
          {5000, 4500}}},
        {"explosion 1", 89, {0, 0, 1000, 1000}, {}, 0, 0,
         {{16, 107},  {337, 286}, {386, 107}, {500, 268}, {674, 0},   {652, 250},  {848, 205}, {777, 339},
          {978, 375}, {815, 482}, {1000, 607}, {783, 600}, {842, 839}, {652, 678}, {614, 911}, {489, 696},
          {391, 1000}, {359, 714}, {217, 821}, {261, 643}, {0, 678},   {174, 545},  {0, 393},   {217, 357}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, PolygonOf(c.type, c.box, c.adj, c.h, c.v)) << c.name;

    // The original size's ratios: both sides negative give the same ratios
    // as both positive, a side of 0 counts as 1 (dx 0, dy 2490); one
    // negative side has no root of the sides' product: the box's own
    // formula (3330, 2081).
    const struct {
        SIZE orgnl;
        std::pair<int32_t, int32_t> p1, p5;
    } orgnls[] = {{{6000, 4000}, {5680, 4075}, {4320, 4925}},  {{-6000, -4000}, {5680, 4075}, {4320, 4925}},
                  {{-6000, 4000}, {5670, 4081}, {4330, 4919}}, {{6000, -4000}, {5670, 4081}, {4330, 4919}},
                  {{0, 4000}, {9000, 4490}, {1000, 4510}}};
    for (const auto& o : orgnls) {
        SIZE orgnl = o.orgnl;
        const Points withOrgnl = PolygonOf(91, {1000, 2000, 9000, 7000}, {0.375f}, 0, 0, &orgnl);
        ASSERT_EQ(8u, withOrgnl.size());
        EXPECT_EQ(o.p1, withOrgnl[1]) << orgnl.cx << " " << orgnl.cy;
        EXPECT_EQ(o.p5, withOrgnl[5]) << orgnl.cx << " " << orgnl.cy;
    }
    EXPECT_EQ(PolygonOf(91, {1000, 2000, 9000, 7000}, {0.6f}), PolygonOf(91, {1000, 2000, 9000, 7000}, {0.496f}));
}

TEST(PDShapeStars, ExplosionFlips)
{
    struct Flip {
        uint8_t type;
        tagPDRect box;
        uint8_t h, v;
        size_t k;
        std::pair<int32_t, int32_t> want;
    } flips[] = {
        {89, {0, 0, 1000, 1000}, 1, 0, 0, {984, 107}},
        {89, {0, 0, 1000, 1000}, 1, 0, 4, {326, 0}},
        {89, {0, 0, 1000, 1000}, 1, 0, 10, {0, 607}},
        {89, {0, 0, 1000, 1000}, 1, 0, 3, {500, 268}},
        // The middle of an odd width stays put under the flip.
        {89, {0, 0, 101, 100}, 0, 0, 3, {50, 27}},
        {89, {0, 0, 101, 100}, 1, 0, 3, {50, 27}},
        {90, {0, 0, 200, 100}, 0, 1, 0, {137, 100}},
        {90, {0, 0, 200, 100}, 0, 1, 16, {45, 0}},
        {90, {0, 0, 200, 100}, 1, 1, 4, {0, 70}},
        // -98.37 rounds to -98.
        {89, {-100, 0, 0, 100}, 0, 0, 0, {-98, 11}},
    };
    for (const Flip& f : flips) {
        const Points p = PolygonOf(f.type, f.box, {}, f.h, f.v);
        ASSERT_EQ(f.type == 89 ? 24u : 28u, p.size());
        EXPECT_EQ(f.want, p[f.k]) << int(f.type) << " vertex " << f.k << " H " << int(f.h) << " V " << int(f.v);
    }
}

// A fraction of a side is taken from the exact product: (2^23 + 1) / 2^24
// of 2^31 - 1 is 1073741951.49999994, which a double rounds to .5 and so
// one pixel too far.
TEST(PDShapeArrows, FractionsOfLargeSidesRoundFromTheExactValue)
{
    const double f = double(8388609.0f / 16777216.0f);
    const PDShapeFracPoint src[] = {{PDFrac(f), PDFrac(f)}};
    struct Case {
        tagPDRect box;
        bool bMirror;
        int32_t want;
    } const kCases[] = {
        {{0, 0, INT32_MAX, INT32_MAX}, false, 1073741951},
        {{-1, -1, INT32_MAX - 1, INT32_MAX - 1}, false, 1073741950},
    };
    for (const Case& k : kCases) {
        DWORD n = 0;
        tagPDPoint* p = PDShapeFracOutline(k.box, src, 1, nullptr, k.bMirror, k.bMirror, &n);
        ASSERT_NE(nullptr, p);
        ASSERT_EQ(1u, n);
        EXPECT_EQ(std::make_pair(k.want, k.want), std::make_pair(p[0].x, p[0].y)) << k.bMirror;
        PDFreeMem(p);
    }
}

TEST(PDShapeArrows, IgnoredFlagsGiveOneOutline)
{
    // Per shape the flags it ignores: setting one must not change the
    // outline, whatever the other flag.
    struct Ignored {
        uint8_t type;
        bool h, v;
    } ignored[] = {{33, false, true}, {34, false, true}, {35, true, false}, {36, true, false}, {37, true, true},
                   {38, true, true},  {39, true, true},  {40, true, false}, {50, false, true}, {51, false, true},
                   {52, false, true}, {53, false, true}, {54, false, true}, {55, true, false}, {56, true, false},
                   {57, true, true},  {58, true, true},  {59, true, true},  {91, true, true},  {92, true, false},
                   {93, true, true},  {94, true, true},  {95, true, true},  {96, true, true}};
    const std::vector<float> adj = {0.21f, 0.33f, 0.17f, 0.4f};
    const tagPDRect box = {10, 20, 731, 517};
    for (const Ignored& c : ignored) {
        for (uint8_t other = 0; other < 2; ++other) {
            if (c.h) {
                EXPECT_EQ(PolygonOf(c.type, box, adj, 0, other), PolygonOf(c.type, box, adj, 1, other)) << int(c.type);
            }
            if (c.v) {
                EXPECT_EQ(PolygonOf(c.type, box, adj, other, 0), PolygonOf(c.type, box, adj, other, 1)) << int(c.type);
            }
        }
    }
    // And the flags they honour do change it.
    for (uint8_t t : {33, 35, 40, 43, 44, 50, 53, 55, 89, 90, 92})
        EXPECT_NE(PolygonOf(t, box, adj, 0, 0), PolygonOf(t, box, adj, t == 35 || t == 55 || t == 40 || t == 92 ? 0 : 1,
                                                      t == 35 || t == 55 || t == 40 || t == 92 ? 1 : 0))
            << int(t);
}

TEST(PDShapeArrows, PointCountsAndMissingValues)
{
    struct Count {
        uint8_t type;
        DWORD points;
        uint8_t reads;
    } counts[] = {{33, 7, 2},  {34, 7, 2},  {35, 7, 2},  {36, 7, 2},   {37, 10, 2},  {38, 10, 2}, {39, 24, 3},
                  {40, 17, 3}, {43, 12, 3}, {44, 9, 3},  {50, 8, 2},   {51, 5, 1},   {52, 6, 1},  {53, 11, 4},
                  {54, 11, 4}, {55, 11, 4}, {56, 11, 4}, {57, 18, 4},  {58, 18, 4},  {59, 32, 4}, {89, 24, 0},
                  {90, 28, 0}, {91, 8, 1},  {92, 10, 0}, {93, 16, 1},  {94, 32, 1},  {95, 48, 1}, {96, 64, 1}};
    float adj[4] = {0.2f, 0.3f, 0.1f, 0.35f};
    for (const Count& c : counts) {
        for (uint8_t flips = 0; flips < 4; ++flips) {
            DWORD n = 0;
            tagPDPoint* p = GetAdjPolygon(c.type, {0, 0, 300, 200}, 4, adj, flips & 1, flips >> 1, &n, nullptr);
            EXPECT_NE(nullptr, p) << int(c.type);
            EXPECT_EQ(c.points, n) << int(c.type);
            PDFreeMem(p);
        }
        // One value short, or none at all: no outline, the count untouched;
        // shapes that read nothing still draw.
        DWORD n = 77;
        tagPDPoint* p = GetAdjPolygon(c.type, {0, 0, 300, 200}, c.reads ? uint8_t(c.reads - 1) : 0, adj, 0, 0, &n,
                                      nullptr);
        EXPECT_EQ(c.reads == 0, p != nullptr) << int(c.type);
        EXPECT_EQ(c.reads == 0 ? c.points : 77u, n) << int(c.type);
        PDFreeMem(p);
        // A full count recorded but no values: the same.
        n = 77;
        p = GetAdjPolygon(c.type, {0, 0, 300, 200}, 4, nullptr, 0, 0, &n, nullptr);
        EXPECT_EQ(c.reads == 0, p != nullptr) << int(c.type);
        EXPECT_EQ(c.reads == 0 ? c.points : 77u, n) << int(c.type);
        PDFreeMem(p);
    }
}

// The N-point stars against their own definition: outer points on the
// box's ellipse, inner ones on the shrunk ellipse; truncated, then
// mirrored, each lies within a pixel and a half.
TEST(PDShapeStars, PointsLieOnTheirEllipses)
{
    const tagPDRect box = {100, 50, 1900, 1250};
    const double cx = 1000, cy = 650;
    for (uint8_t t : {93, 94, 95, 96}) {
        const float a0 = 0.3f;
        const Points p = PolygonOf(t, box, {a0});
        const size_t N = p.size() / 2;
        ASSERT_EQ(size_t(t == 93 ? 16 : (t - 92) * 16), p.size());
        for (size_t k = 0; k < p.size(); ++k) {
            const double f = k % 2 ? 0.5 - double(a0) : 0.5;
            const double phi = double(k) * 3.14159265358979323846 / double(N);
            EXPECT_NEAR(cx + 1800 * f * std::sin(phi), p[k].first, 1.5) << int(t) << " point " << k;
            EXPECT_NEAR(cy - 1200 * f * std::cos(phi), p[k].second, 1.5) << int(t) << " point " << k;
        }
    }
}

// Sides of 40000 pixels square to more than 32 bits; the star's inner
// points must still be those of the exact products. A box with its left
// and right exchanged gives the mirrored star, not a root of a negative.
TEST(PDShapeStars, FourPointStarOnLargeSidesMatchesTheModel)
{
    struct Big {
        tagPDRect box;
        float a0;
    } bigs[] = {{{0, 0, 40000, 40000}, 0.375f},
                {{-20000, 1000, 20000, 34000}, 0.1f},
                {{5, 7, 40005, 30007}, 0.0f},
                {{0, 0, 40000, 40000}, 0.496f},
                {{9000, 2000, 1000, 7000}, 0.375f}};
    for (const Big& b : bigs) {
        char cmd[512];
        std::snprintf(cmd, sizeof cmd, "python3 %s/star4_model.py %d %d %d %d %.9g", DOCSHARE_SHAPES_TEST_DIR,
                      b.box.left, b.box.top, b.box.right, b.box.bottom, double(b.a0));
        FILE* f = popen(cmd, "r");
        ASSERT_NE(nullptr, f);
        Points want;
        int x = 0, y = 0;
        while (std::fscanf(f, "%d %d", &x, &y) == 2)
            want.push_back({x, y});
        ASSERT_EQ(0, pclose(f));
        ASSERT_EQ(8u, want.size());
        EXPECT_EQ(want, PolygonOf(91, b.box, {b.a0})) << b.box.right;
    }
}

}  // namespace

// Geometry of the basic shapes: outline tables of the polygon builders,
// corner sizes, insets and arc ends, worked out by hand from the shapes'
// definitions, and the builders' answer to shapes recorded with too few
// adjust values.
#include <gtest/gtest.h>

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/shapes/PDShapeFamily.h"
#include "docshare/shapes/tests/PDShapeOutlineOf.h"
#include "docshare/shapes/PDShapeFrame.h"

#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<int32_t, int32_t>>;

// The outline of a type through the dispatcher, freed again.
Points Outline(uint8_t nType, tagPDRect r, std::vector<float> adj, uint8_t h = 0, uint8_t v = 0,
               SIZE* pOrgnl = nullptr)
{
    return PDShapeOutlineOf(nType, r, std::move(adj), h, v, pOrgnl);
}

TEST(PDShapeGeometry, PolygonOutlines)
{
    SIZE square = {100, 100};
    SIZE noWidth = {0, 100};
    struct Case {
        const char* name;
        uint8_t type;
        tagPDRect box;
        std::vector<float> adj;
        uint8_t h, v;
        SIZE* orgnl;
        Points want;
    } cases[] = {
        {"diamond", 4, {0, 0, 101, 51}, {}, 0, 0, nullptr, {{50, 0}, {0, 25}, {50, 51}, {101, 25}}},
        {"octagon", 6, {0, 0, 200, 100}, {0.25f}, 0, 0, nullptr,
         {{25, 0}, {175, 0}, {200, 25}, {200, 75}, {175, 100}, {25, 100}, {0, 75}, {0, 25}}},
        {"octagon, original 100 x 100", 6, {0, 0, 200, 100}, {0.25f}, 0, 0, &square,
         {{50, 0}, {150, 0}, {200, 25}, {200, 75}, {150, 100}, {50, 100}, {0, 75}, {0, 25}}},
        // An original size of no width or height would divide by zero: the
        // box alone counts.
        {"octagon, original of no width", 6, {0, 0, 200, 100}, {0.25f}, 0, 0, &noWidth,
         {{25, 0}, {175, 0}, {200, 25}, {200, 75}, {175, 100}, {25, 100}, {0, 75}, {0, 25}}},
        {"right triangle", 8, {0, 0, 10, 20}, {}, 0, 0, nullptr, {{0, 0}, {0, 20}, {10, 20}}},
        {"right triangle H", 8, {0, 0, 10, 20}, {}, 1, 0, nullptr, {{0, 20}, {10, 20}, {10, 0}}},
        {"right triangle V", 8, {0, 0, 10, 20}, {}, 0, 1, nullptr, {{0, 0}, {0, 20}, {10, 0}}},
        {"right triangle HV: right angle top right", 8, {0, 0, 10, 20}, {}, 1, 1, nullptr,
         {{0, 0}, {10, 20}, {10, 0}}},
        {"parallelogram", 2, {0, 0, 100, 50}, {0.25f}, 0, 0, nullptr, {{25, 0}, {100, 0}, {75, 50}, {0, 50}}},
        {"parallelogram H", 2, {0, 0, 100, 50}, {0.25f}, 1, 0, nullptr, {{0, 0}, {75, 0}, {100, 50}, {25, 50}}},
        {"trapezoid H is no flip", 3, {0, 0, 100, 50}, {0.25f}, 1, 0, nullptr, {{0, 0}, {100, 0}, {75, 50}, {25, 50}}},
        {"trapezoid V", 3, {0, 0, 100, 50}, {0.25f}, 0, 1, nullptr, {{25, 0}, {75, 0}, {100, 50}, {0, 50}}},
        {"isosceles H", 7, {0, 0, 100, 50}, {0.2f}, 1, 0, nullptr, {{80, 0}, {100, 50}, {0, 50}}},
        {"isosceles V", 7, {0, 0, 100, 50}, {0.2f}, 0, 1, nullptr, {{0, 0}, {100, 0}, {20, 50}}},
        {"hexagon", 10, {0, 0, 100, 51}, {0.25f}, 0, 0, nullptr,
         {{25, 0}, {75, 0}, {100, 25}, {75, 51}, {25, 51}, {0, 25}}},
        {"cross", 11, {0, 0, 100, 100}, {0.25f}, 0, 0, nullptr,
         {{25, 0}, {75, 0}, {75, 25}, {100, 25}, {100, 75}, {75, 75}, {75, 100}, {25, 100}, {25, 75}, {0, 75},
          {0, 25}, {25, 25}}},
        // hw = 50: 1.618 * 50 = 80.9, 0.382 * 50 = 19.1; 0.382 * 100 = 38.2.
        {"regular pentagon", 12, {0, 0, 100, 100}, {}, 0, 0, nullptr,
         {{50, 0}, {100, 38}, {81, 100}, {19, 100}, {0, 38}}},
        {"regular pentagon V", 12, {0, 0, 100, 100}, {}, 0, 1, nullptr,
         {{19, 0}, {81, 0}, {100, 62}, {50, 100}, {0, 62}}},
        {"lightning bolt", 22, {0, 0, 1000, 1000}, {}, 0, 0, nullptr,
         {{382, 0}, {596, 281}, {514, 314}, {765, 556}, {684, 596}, {1000, 1000}, {467, 693}, {566, 645}, {236, 452},
          {349, 387}, {0, 177}}},
        {"lightning bolt HV", 22, {0, 0, 1000, 1000}, {}, 1, 1, nullptr,
         {{618, 1000}, {404, 719}, {486, 686}, {235, 444}, {316, 404}, {0, 0}, {533, 307}, {434, 355}, {764, 548},
          {651, 613}, {1000, 823}}},
        // Rectangular callouts: the pointer's side and base by the tip.
        {"callout below, first half", 105, {100, 100, 300, 200}, {0.25f, 1.5f}, 0, 0, nullptr,
         {{100, 100}, {300, 100}, {300, 200}, {184, 200}, {150, 250}, {133, 200}, {100, 200}}},
        {"callout below, second half", 105, {100, 100, 300, 200}, {0.75f, 1.5f}, 0, 0, nullptr,
         {{100, 100}, {300, 100}, {300, 200}, {284, 200}, {250, 250}, {233, 200}, {100, 200}}},
        {"callout flipped is the mirrored tip", 105, {100, 100, 300, 200}, {0.25f, 1.5f}, 1, 0, nullptr,
         {{100, 100}, {300, 100}, {300, 200}, {284, 200}, {250, 250}, {233, 200}, {100, 200}}},
        {"callout left", 105, {100, 100, 300, 200}, {-0.5f, 0.25f}, 0, 0, nullptr,
         {{100, 100}, {300, 100}, {300, 200}, {100, 200}, {100, 142}, {0, 125}, {100, 117}}},
        {"callout beyond the lower left corner", 105, {100, 100, 300, 200}, {-0.5f, 1.5f}, 0, 0, nullptr,
         {{100, 100}, {300, 100}, {300, 200}, {184, 200}, {0, 250}, {133, 200}, {100, 200}}},
        {"callout right, flipped to the lower half", 105, {100, 100, 300, 200}, {1.5f, 0.2f}, 0, 1, nullptr,
         {{100, 100}, {300, 100}, {300, 158}, {400, 180}, {300, 183}, {300, 200}, {100, 200}}},
        {"callout above, right half", 105, {100, 100, 300, 200}, {0.75f, -0.25f}, 0, 0, nullptr,
         {{100, 100}, {216, 100}, {250, 75}, {267, 100}, {300, 100}, {300, 200}, {100, 200}}},
        {"callout on the middle line: the box alone", 105, {100, 100, 300, 200}, {0.5f, 1.5f}, 0, 0, nullptr,
         {{100, 100}, {300, 100}, {300, 200}, {100, 200}}},
        {"callout tip inside", 105, {100, 100, 300, 200}, {0.5f, 0.25f}, 0, 0, nullptr,
         {{100, 100}, {300, 100}, {300, 200}, {100, 200}}},
        // The first side that applies decides, also when its middle gives no
        // pointer: the left side's middle does not fall on to the top.
        {"callout left on the middle line", 105, {100, 100, 300, 200}, {-0.5f, 0.5f}, 0, 0, nullptr,
         {{100, 100}, {300, 100}, {300, 200}, {100, 200}}},
        {"callout right, flipped onto the middle line", 105, {100, 100, 300, 200}, {1.5f, 0.5f}, 0, 1, nullptr,
         {{100, 100}, {300, 100}, {300, 200}, {100, 200}}},
        // Flowchart outlines.
        {"decision", 63, {0, 0, 101, 51}, {}, 0, 0, nullptr, {{50, 0}, {101, 25}, {50, 51}, {0, 25}}},
        {"data, both flips", 64, {0, 0, 100, 100}, {}, 1, 1, nullptr, {{20, 0}, {100, 0}, {80, 100}, {0, 100}}},
        {"data, one flip", 64, {0, 0, 100, 100}, {}, 0, 1, nullptr, {{0, 0}, {80, 0}, {100, 100}, {20, 100}}},
        {"card", 75, {0, 0, 100, 100}, {}, 0, 0, nullptr, {{20, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 20}}},
        {"card H", 75, {0, 0, 100, 100}, {}, 1, 0, nullptr, {{0, 0}, {80, 0}, {100, 20}, {100, 100}, {0, 100}}},
        {"card HV", 75, {0, 0, 100, 100}, {}, 1, 1, nullptr, {{0, 0}, {100, 0}, {100, 80}, {80, 100}, {0, 100}}},
        {"merge V is extract", 82, {0, 0, 100, 100}, {}, 1, 1, nullptr, {{50, 0}, {100, 100}, {0, 100}}},
        {"extract H", 81, {0, 0, 100, 100}, {}, 1, 0, nullptr, {{50, 0}, {100, 100}, {0, 100}}},
        {"off-page connector V", 74, {0, 0, 100, 100}, {}, 0, 1, nullptr,
         {{50, 0}, {100, 20}, {100, 100}, {0, 100}, {0, 20}}},
        {"manual input HV", 71, {0, 0, 100, 100}, {}, 1, 1, nullptr, {{0, 0}, {100, 0}, {100, 80}, {0, 100}}},
        {"collate", 79, {0, 0, 100, 100}, {}, 0, 0, nullptr,
         {{0, 0}, {100, 0}, {50, 50}, {100, 100}, {0, 100}, {50, 50}}},
        // -2.5 rounds to -3: the box left of the origin.
        {"negative half rounds away from zero", 2, {-10, 0, 0, 10}, {0.25f}, 0, 0, nullptr,
         {{-8, 0}, {0, 0}, {-3, 10}, {-10, 10}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, Outline(c.type, c.box, c.adj, c.h, c.v, c.orgnl)) << c.name;
}

TEST(PDShapeGeometry, MissingAdjustValuesGiveNoOutline)
{
    // Types that read a value and have none, or none behind the count, give
    // nothing and leave the count alone; those that read none still draw.
    for (uint8_t t : {2, 3, 6, 7, 10, 11}) {
        DWORD n = 77;
        EXPECT_EQ(nullptr, GetAdjPolygon(t, {0, 0, 10, 10}, 0, nullptr, 0, 0, &n, nullptr)) << int(t);
        float one = 0.25f;
        EXPECT_EQ(nullptr, GetAdjPolygon(t, {0, 0, 10, 10}, 0, &one, 0, 0, &n, nullptr)) << int(t);
        EXPECT_EQ(77u, n);
    }
    EXPECT_EQ(4u, Outline(4, {0, 0, 10, 10}, {}).size());
    // Ids outside the dispatcher's table.
    for (uint8_t t : {0, 1, 5, 9, 200}) {
        DWORD n = 77;
        EXPECT_EQ(nullptr, GetAdjPolygon(t, {0, 0, 10, 10}, 0, nullptr, 0, 0, &n, nullptr));
        EXPECT_EQ(77u, n);
    }
}

TEST(PDShapeGeometry, CornersInsetsAndArcEnds)
{
    DWORD w = 0, h = 0;
    float a = 0.1667f;
    GetAdjRoundRect(5, {0, 0, 200, 100}, 1, &a, 0, 0, &w, &h, nullptr);
    EXPECT_EQ(std::make_pair(33u, 33u), std::make_pair(w, h));
    GetAdjRoundRect(69, {0, 0, 200, 100}, 0, nullptr, 0, 0, &w, &h, nullptr);
    EXPECT_EQ(std::make_pair(66u, 100u), std::make_pair(w, h));
    SIZE orgnl = {100, 50};
    GetAdjRoundRect(62, {0, 0, 200, 100}, 0, nullptr, 0, 0, &w, &h, &orgnl);  // n = 22
    EXPECT_EQ(std::make_pair(44u, 44u), std::make_pair(w, h));
    // An original size of no height: measured on the box (2 * 100 * 0.22).
    SIZE noHeight = {100, 0};
    GetAdjRoundRect(62, {0, 0, 200, 100}, 0, nullptr, 0, 0, &w, &h, &noHeight);
    EXPECT_EQ(std::make_pair(44u, 44u), std::make_pair(w, h));
    GetAdjRoundRect(5, {0, 0, 200, 100}, 1, &a, 0, 0, &w, &h, &noHeight);
    EXPECT_EQ(std::make_pair(33u, 33u), std::make_pair(w, h));
    w = h = 9;
    GetAdjRoundRect(5, {0, 0, 200, 100}, 0, nullptr, 0, 0, &w, &h, nullptr);
    GetAdjRoundRect(4, {0, 0, 200, 100}, 1, &a, 0, 0, &w, &h, nullptr);
    EXPECT_EQ(std::make_pair(9u, 9u), std::make_pair(w, h));

    tagPDRect outer = {}, inner = {};
    float ring = 0.25f;
    GetAdjDonut({0, 0, 100, 80}, 1, &ring, 0, 0, &outer, &inner);
    EXPECT_EQ(std::make_tuple(25, 20, 75, 60), std::make_tuple(inner.left, inner.top, inner.right, inner.bottom));
    int32_t len = 0;
    float half = 0.5f;
    GetAdjMoon({0, 0, 100, 80}, 1, &half, 0, 0, &len);
    EXPECT_EQ(50, len);

    // Smiley: eyes and mouth ends in a 60 x 60 box; a smile, a straight
    // mouth and a frown (points mirrored about 0.7628 of the height).
    struct Smile {
        float a;
        int32_t y;
        bool bLine;
    } smiles[] = {{0.811111f, 43, false}, {0.765f, 46, true}, {0.718055f, 49, false}};
    for (const Smile& c : smiles) {
        tagPDRect f = {}, le = {}, re = {}, m = {};
        tagPDPoint s = {}, e = {};
        float a = c.a;
        GetAdjSmileyFace({0, 0, 60, 60}, 1, &a, 0, 0, &f, &le, &re, &m, &s, &e);
        EXPECT_EQ(std::make_tuple(17, 17, 23, 23), std::make_tuple(le.left, le.top, le.right, le.bottom));
        EXPECT_EQ(std::make_tuple(37, 17, 43, 23), std::make_tuple(re.left, re.top, re.right, re.bottom));
        EXPECT_EQ(std::make_pair(c.y, c.y), std::make_pair(s.y, e.y)) << c.a;
        EXPECT_EQ(c.bLine, m.left == 0 && m.right == 0 && m.top == 0 && m.bottom == 0) << c.a;
        EXPECT_EQ(c.a < 0.7628f ? 45 : 15, s.x) << c.a;
    }

    DWORD d = 0;
    float bevel = 0.125f;
    GetAdjBevel(15, {0, 0, 200, 100}, 1, &bevel, 0, 0, &d);
    EXPECT_EQ(13u, d);  // 12.5 away from zero

    struct Arc {
        uint8_t h, v;
        std::vector<float> adj;
        tagPDPoint start, end;
    } arcs[] = {
        {0, 0, {-0.9f, 0}, {100, 0}, {200, 50}},
        {1, 0, {-0.9f, 0}, {0, 50}, {100, 0}},
        {1, 1, {-0.9f, 0}, {100, 100}, {0, 50}},
        // Equal angles: the exact ends coincide and stay together.
        {0, 0, {0, 0}, {200, 50}, {200, 50}},
    };
    for (const Arc& c : arcs) {
        tagPDRect e = {};
        tagPDPoint s = {}, t = {};
        std::vector<float> adj = c.adj;
        GetAdjArc({0, 0, 200, 100}, 2, adj.data(), c.h, c.v, &e, &s, &t);
        EXPECT_EQ(std::make_pair(c.start.x, c.start.y), std::make_pair(s.x, s.y)) << int(c.h) << int(c.v);
        EXPECT_EQ(std::make_pair(c.end.x, c.end.y), std::make_pair(t.x, t.y)) << int(c.h) << int(c.v);
        EXPECT_EQ(200, e.right);
    }
    // Ends less than half a pixel apart in x are pushed one apart, the larger
    // on the side of the larger exact value.
    {
        tagPDRect e = {};
        tagPDPoint s = {}, t = {};
        float adj[2] = {-0.9f, -0.8999f};
        GetAdjArc({0, 0, 200, 100}, 2, adj, 0, 0, &e, &s, &t);
        EXPECT_EQ(100, s.x);
        EXPECT_EQ(101, t.x);
        // At the coordinate limit there is no pixel further: the start
        // (exactly at the right edge) stays there with the end a quarter
        // pixel inside.
        float edge[2] = {0, 0.0003f};
        GetAdjArc({INT32_MAX - 4000000, 0, INT32_MAX, 100}, 2, edge, 0, 0, &e, &s, &t);
        EXPECT_EQ(INT32_MAX, s.x);
        EXPECT_EQ(INT32_MAX, t.x);
    }
    // One value recorded of the two the arc reads: nothing written.
    tagPDRect e = {1, 2, 3, 4};
    tagPDPoint s = {5, 6}, t = {7, 8};
    float one = 0.5f;
    GetAdjArc({0, 0, 200, 100}, 1, &one, 0, 0, &e, &s, &t);
    EXPECT_EQ(1, e.left);
    EXPECT_EQ(5, s.x);
}

TEST(PDShapeGeometry, HostileValuesStayWithin32Bits)
{
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), 1e9f, -1e9f,
                            std::numeric_limits<float>::infinity()};
    for (float f : values) {
        for (uint8_t t = 0; t < 30; ++t) {
            float adj[2] = {f, f};
            SIZE orgnl = {1, 65535};
            for (SIZE* pOrgnl : {static_cast<SIZE*>(nullptr), &orgnl}) {
                DWORD n = 0;
                tagPDPoint* p = GetAdjPolygon(t, {0, 0, 65535, 65535}, 2, adj, pOrgnl ? 0 : 1, pOrgnl ? 0 : 1, &n,
                                              pOrgnl);
                // An outline, when there is one, is a short list.
                if (p) {
                    EXPECT_GT(n, 0u);
                    EXPECT_LE(n, 64u) << "type " << int(t);
                }
                PDFreeMem(p);
            }
        }
        float adj[2] = {f, f};
        tagPDRect e = {};
        tagPDPoint s = {}, t = {};
        GetAdjArc({0, 0, 65535, 65535}, 2, adj, 0, 0, &e, &s, &t);
        DWORD w = 0, h = 0;
        GetAdjRoundRect(5, {0, 0, 65535, 65535}, 1, adj, 0, 0, &w, &h, nullptr);
        // Far-off values saturate on their own side instead of wrapping
        // to the other: a parallelogram slanted by 1e9 widths.
        if (f == 1e9f) {
            DWORD n = 0;
            tagPDPoint* p = GetAdjPolygon(2, {0, 0, 65535, 65535}, 2, adj, 0, 0, &n, nullptr);
            ASSERT_NE(nullptr, p);
            ASSERT_EQ(4u, n);
            EXPECT_EQ(INT32_MAX, p[0].x);
            EXPECT_EQ(INT32_MIN, p[2].x);
            PDFreeMem(p);
        }
    }
}

}  // namespace

namespace {

using PointList = std::vector<std::pair<LONG, LONG>>;

PointList List(const POINT* p, int n)
{
    PointList out;
    for (int i = 0; i < n; ++i)
        out.push_back({p[i].x, p[i].y});
    return out;
}

TEST(PDShapeGeometry, ShadedShapeOutlines)
{
    POINT cube[7];
    PDShapeCubePoints({100, 60}, 20, 20, cube);
    EXPECT_EQ((PointList{{-30, -30}, {-50, -10}, {-50, 30}, {30, 30}, {50, 10}, {50, -30}, {30, -10}}),
              List(cube, 7));
    PDShapePlace(cube, 7, 1, 0, {1000, 2000});
    EXPECT_EQ((PointList{{1030, 1970}, {1050, 1990}, {1050, 2030}, {970, 2030}, {950, 2010}, {950, 1970},
                         {970, 1990}}),
              List(cube, 7));

    // An inset past the half height: the inner rectangle collapses onto the
    // horizontal centre line.
    POINT bevel[8];
    PDShapeBevelPoints({100, 60}, 40, 40, bevel);
    EXPECT_EQ((PointList{{-50, -30}, {-50, 30}, {50, 30}, {50, -30}, {-10, 0}, {-10, 0}, {10, 0}, {10, 0}}),
              List(bevel, 8));

    tagPDRect base = {};
    int32_t w = 0, h = 0;
    float a = 0.25f;
    SIZE orgnl = {200, 100};
    GetAdjCube({0, 0, 100, 60}, 1, &a, 0, 0, &base, &w, &h, &orgnl);  // n = 25
    EXPECT_EQ(std::make_pair(13, 15), std::make_pair(w, h));
    // An original size of no height is not used: min(100, 60) * 0.25.
    SIZE noHeight = {200, 0};
    GetAdjCube({0, 0, 100, 60}, 1, &a, 0, 0, &base, &w, &h, &noHeight);
    EXPECT_EQ(std::make_pair(15, 15), std::make_pair(w, h));

    // The can's top ellipse: a quarter of the height; without adjust values
    // nothing is written.
    tagPDRect ellipse = {};
    int32_t nCan = 0;
    GetAdjCan({0, 10, 100, 90}, 1, &a, 0, 0, &ellipse, &nCan);
    EXPECT_EQ(20, nCan);
    EXPECT_EQ((std::vector<int32_t>{0, 10, 100, 30}),
              (std::vector<int32_t>{ellipse.left, ellipse.top, ellipse.right, ellipse.bottom}));
    tagPDRect untouched = {1, 2, 3, 4};
    GetAdjCan({0, 10, 100, 90}, 0, nullptr, 0, 0, &untouched, &nCan);
    EXPECT_EQ(20, nCan);
    EXPECT_EQ(4, untouched.bottom);
}

TEST(PDShapeGeometry, BracketCorners)
{
    int32_t w = 0, h = 0, t = 0;
    float a = 0.1667f;
    GetAdjDoubleBracket({0, 0, 200, 100}, 1, &a, 0, 0, &w, &h, nullptr);
    EXPECT_EQ(std::make_pair(34, 34), std::make_pair(w, h));
    SIZE square = {100, 100};
    GetAdjPlaque({0, 0, 200, 100}, 1, &a, 0, 0, &w, &h, &square);
    EXPECT_EQ(std::make_pair(68, 34), std::make_pair(w, h));
    // An original size of no width is not used: 2 round(100 * 0.1667).
    SIZE noWidth = {0, 100};
    GetAdjPlaque({0, 0, 200, 100}, 1, &a, 0, 0, &w, &h, &noWidth);
    EXPECT_EQ(std::make_pair(34, 34), std::make_pair(w, h));
    float small = 0.02f;
    GetAdjDoubleBrace({0, 0, 100, 40}, 1, &small, 0, 0, &w, &h, nullptr);
    EXPECT_EQ(std::make_pair(2, 2), std::make_pair(w, h));
    GetAdjSingleBracket(29, {0, 0, 30, 100}, 1, &a, 0, 0, &w, &h);
    EXPECT_EQ(std::make_pair(60, 34), std::make_pair(w, h));
    float two[2] = {0.1f, 0.3f};
    GetAdjSingleBrace(31, {0, 0, 30, 100}, 2, two, 0, 0, &w, &h, &t);
    EXPECT_EQ(std::make_tuple(30, 20, 30), std::make_tuple(w, h, t));
    // The brace reads two values: one recorded writes nothing.
    w = h = t = -1;
    GetAdjSingleBrace(31, {0, 0, 30, 100}, 1, two, 0, 0, &w, &h, &t);
    EXPECT_EQ(std::make_tuple(-1, -1, -1), std::make_tuple(w, h, t));
}

}  // namespace

namespace {

TEST(PDShapeGeometry, LineCalloutLeadersAndBars)
{
    struct Case {
        uint8_t type;
        Points want;
        std::vector<DWORD> counts;
    } cases[] = {
        {109, {{75, 10}, {-3, 60}}, {2}},
        {113, {{75, 10}, {-3, 60}, {75, 10}, {75, 110}}, {2, 2}},
        {116, {{75, 10}, {-3, 60}, {100, 0}, {210, 110}, {210, 10}, {210, 110}}, {4, 2}},
        {124, {{75, 10}, {-3, 60}, {100, 0}, {210, 110}, {210, 10}, {210, 110}}, {4, 2}},
        {112, {{75, 10}, {-3, 60}, {100, 0}, {210, 110}}, {4}},
        {228, {{75, 10}, {-3, 60}, {100, 0}}, {3}},
    };
    // Box (10, 10)-(110, 110); -12.5 rounds to -13.
    float adj[8] = {0.65f, 0.0f, -0.125f, 0.5f, 0.9f, -0.1f, 2.0f, 1.0f};
    for (const Case& c : cases) {
        DWORD* pNum = nullptr;
        DWORD nLines = 0;
        tagPDPoint* p = GetAdjPolyPolyline(c.type, {10, 10, 110, 110}, 8, adj, 1, 1, &pNum, &nLines);
        ASSERT_NE(nullptr, p) << int(c.type);
        Points got;
        for (size_t i = 0; i < c.want.size(); ++i)
            got.push_back({p[i].x, p[i].y});
        EXPECT_EQ(c.want, got) << int(c.type);
        EXPECT_EQ(c.counts, std::vector<DWORD>(pNum, pNum + nLines)) << int(c.type);
        PDFreeMem(p);
        PDFreeMem(pNum);
    }
    // Too few values, or an id without a leader: nothing.
    DWORD* pNum = nullptr;
    DWORD nLines = 0;
    EXPECT_EQ(nullptr, GetAdjPolyPolyline(111, {0, 0, 10, 10}, 6, adj, 0, 0, &pNum, &nLines));
    EXPECT_EQ(nullptr, GetAdjPolyPolyline(125, {0, 0, 10, 10}, 8, adj, 0, 0, &pNum, &nLines));
    EXPECT_EQ(nullptr, pNum);

    float caption[7] = {0, 0, 0, 0, 0, 0, 0.1f};
    DWORD w = 0, h = 0;
    GetAdjCaption(228, {0, 0, 200, 100}, 7, caption, 0, 0, &w, &h);
    EXPECT_EQ(std::make_pair(20u, 20u), std::make_pair(w, h));
}

}  // namespace

namespace {

// Measure adjust values are fractions of the shorter side (100 here).
TEST(PDShapeGeometry, MeasureGuidesAndConnectors)
{
    auto measure = [](std::vector<float> a) {
        DWORD n = 0;
        tagPDPoint* p = GetAdjMeasure({1000, 2000, 1100, 2300}, uint8_t(a.size()), a.data(), 0, 0, 0, &n);
        Points out;
        for (DWORD i = 0; p && i < n; ++i)
            out.push_back({p[i].x - 1000, p[i].y - 2000});
        PDFreeMem(p);
        return out;
    };
    // D = 10, G = 20 - 0, K1 = K2 = 20, placed at the box's corner.
    EXPECT_EQ((Points{{0, -10}, {0, 20}, {100, 20}, {100, -10}, {0, 0}, {100, 0}}),
              measure({0, 0, 1, 0, 0.2f, 0.1f, 0, 0, 0}));
    // Offsets truncate toward zero: K1 = 7 along (30, 40) gives (-5, 4).
    EXPECT_EQ((Points{{0, 0}, {-5, 4}, {30, 40}, {30, 40}, {0, 0}, {30, 40}}),
              measure({0, 0, 0.3f, 0.4f, 0, 0, 0, 0.07f, 0}));
    // Coinciding ends: the dimension line alone, no division by zero.
    EXPECT_EQ((Points{{50, 50}, {50, 50}}), measure({0.5f, 0.5f, 0.5f, 0.5f, 0.2f, 0.1f, 0, 0, 0}));
    EXPECT_TRUE(measure({0, 0, 1, 0, 0.2f, 0.1f, 0, 0}).empty());
    // Ends 60000 pixels apart: the squared length (3.6e9) and the guide's
    // product (40000 x 60000) leave 32 bits and are formed wider.
    {
        float wide[9] = {0, 0, 0.6f, 0, 0.4f, 0.1f, 0, 0, 0};
        DWORD nWide = 0;
        tagPDPoint* p = GetAdjMeasure({0, 0, 100000, 100000}, 9, wide, 0, 0, 0, &nWide);
        ASSERT_NE(nullptr, p);
        Points got;
        for (DWORD i = 0; i < nWide; ++i)
            got.push_back({p[i].x, p[i].y});
        EXPECT_EQ((Points{{0, -10000}, {0, 40000}, {60000, 40000}, {60000, -10000}, {0, 0}, {60000, 0}}), got);
        PDFreeMem(p);
    }

    float a = 0.25f;
    DWORD n = 0;
    tagPDPoint16* s = GetAdjStraightConnector({30000, 0, 40000, 100}, 1, &a, 1, 1, &n);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(2u, n);
    EXPECT_EQ(std::make_pair(int16_t(40000 - 65536), int16_t(100)), std::make_pair(s[0].x, s[0].y));
    EXPECT_EQ(std::make_pair(int16_t(30000), int16_t(0)), std::make_pair(s[1].x, s[1].y));
    PDFreeMem(s);
    tagPDPoint16* e = GetAdjElbowConnector({0, 0, 100, 50}, 1, &a, 0, 1, 0, &n);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(std::make_pair(int16_t(75), int16_t(50)), std::make_pair(e[1].x, e[1].y));
    PDFreeMem(e);
    EXPECT_EQ(nullptr, GetAdjElbowConnector({0, 0, 100, 50}, 1, &a, 1, 1, 0, &n));
}

}  // namespace

namespace {

// The measure hands its record's arrowheads to the dimension line only and
// gives them back; without a line record it reports failure.
TEST(PDShapeGeometry, MeasureGivesTheArrowheadsBack)
{
    POINT pts[6] = {{0, -10}, {0, 20}, {100, 20}, {100, -10}, {0, 0}, {100, 0}};
    tagPDPptLineFormat line = {};
    line.nDashStyle = 1;
    line.fWeight = 1;
    line.nBeginArrowheadStyle = 2;
    line.nEndArrowheadStyle = 3;
    tagPDPptThreeDFormat flat = {};
    EXPECT_EQ(1, WindowsPlayMeasure(0, 6, pts, 0, {50, 5}, {0, 0}, {100, 30}, 0, 0, &line, nullptr, &flat));
    EXPECT_EQ(std::make_pair(2, 3), std::make_pair(line.nBeginArrowheadStyle, line.nEndArrowheadStyle));
    EXPECT_EQ(0, WindowsPlayMeasure(0, 6, pts, 0, {50, 5}, {0, 0}, {100, 30}, 0, 0, nullptr, nullptr, &flat));
    // Fewer than two points have no segment to give them back before; the
    // record gets them back all the same.
    EXPECT_EQ(1, WindowsPlayMeasure(0, 1, pts, 0, {50, 5}, {0, 0}, {100, 30}, 0, 0, &line, nullptr, &flat));
    EXPECT_EQ(std::make_pair(2, 3), std::make_pair(line.nBeginArrowheadStyle, line.nEndArrowheadStyle));
    tagPDPptThreeDFormat deep = {};
    deep.nPresetThreeDFormat = 1;
    EXPECT_EQ(1, WindowsPlayMeasure(0, 6, pts, 0, {50, 5}, {0, 0}, {100, 30}, 0, 0, nullptr, nullptr, &deep));
}

}  // namespace

namespace {

TEST(PDShapeGeometry, RoundedAndCloudCallouts)
{
    float inside[2] = {0.5f, 0.25f};
    tagPDPoint* p = GetAdjRoundedRectangularCallout({0, 0, 200, 100}, 2, inside, 0, 0);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ((Points{{100, 25}, {100, 25}, {100, 25}}),
              (Points{{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}}));
    PDFreeMem(p);
    float below[2] = {0.75f, 1.5f};
    p = GetAdjRoundedRectangularCallout({0, 0, 200, 100}, 2, below, 0, 0);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ((Points{{168, 100}, {150, 150}, {116, 100}}),
              (Points{{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}}));
    PDFreeMem(p);

    // All three bubbles on the tip (1500, 2250) of the box (1000, 2000)-(3000, 3000).
    float quarter[2] = {0.25f, 0.25f};
    tagPDRect b[3] = {};
    GetAdjCloudCallout({1000, 2000, 3000, 3000}, 2, quarter, 0, 0, &b[0], &b[1], &b[2]);
    const int sizes[3][2] = {{340, 170}, {220, 110}, {120, 60}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::make_pair(sizes[i][0], sizes[i][1]), std::make_pair(b[i].right - b[i].left, b[i].bottom - b[i].top));
        EXPECT_EQ(std::make_pair(1500, 2250), std::make_pair((b[i].left + b[i].right) / 2, (b[i].top + b[i].bottom) / 2));
    }
    // On the diagonal or a centre line: no bubbles (no division by zero).
    for (auto a : {std::make_pair(0.25f, 0.75f), std::make_pair(0.5f, 0.2f)}) {
        float v[2] = {a.first, a.second};
        tagPDRect e = {7, 7, 7, 7};
        GetAdjCloudCallout({0, 0, 100, 100}, 2, v, 0, 0, &e, &e, &e);
        EXPECT_EQ(7, e.left);
    }
    // A box of no size with the tip in the upper-left quarter has no
    // direction to the tip (0 / 0): all three bubbles are written, of no
    // size, on the box's corner.
    float upperLeft[2] = {0.25f, 0.25f};
    for (int i = 0; i < 3; ++i)
        b[i] = {7, 7, 7, 7};
    GetAdjCloudCallout({500, 600, 500, 600}, 2, upperLeft, 0, 0, &b[0], &b[1], &b[2]);
    for (const tagPDRect& e : b)
        EXPECT_EQ(std::make_tuple(500, 600, 500, 600), std::make_tuple(e.left, e.top, e.right, e.bottom));
}

}  // namespace

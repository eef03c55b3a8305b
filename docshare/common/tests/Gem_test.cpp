// The geometry library: point lists and rotations, conics (the ellipse
// checked against numpy's curve), Bézier flattening and length walks,
// fitting and outlines, offsets and shadows.
#include "docshare/common/image/gembase.h"

#include "docshare/common/tests/ImageTestUtil.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <sstream>
#include <thread>
#include <vector>

using namespace imagetest;

namespace {

constexpr double kPi = 3.14159265358979323846;

typedef std::vector<GemIntPoint> Points;

Points Take(GemIntPoint* p, const int& n)
{
    Points v(p, p + (p ? n : 0));
    free(p);
    return v;
}

std::string Text(const Points& v)
{
    std::ostringstream s;
    for (size_t i = 0; i < v.size(); ++i)
        s << (i ? " " : "") << v[i].x << "," << v[i].y;
    return s.str();
}

bool operator==(const GemIntPoint& a, const GemIntPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

TEST(GemPoints, ListsAndRotations)
{
    EXPECT_EQ(3, GemRound(2.5));
    EXPECT_EQ(-3, GemRound(-2.5));
    EXPECT_EQ(0, GemRound(0));
    EXPECT_EQ(INT32_MIN, GemRound(-2147483647.75));
    EXPECT_EQ(INT32_MAX, GemRound(2147483646.75));
    const GemIntPoint o = {0, 0}, a = {10, 0};
    GemIntPoint p = a;
    RotateOnePointByDegree32(&p, &o, kPi / 2);
    EXPECT_TRUE(p == (GemIntPoint{0, 10})) << "positive angles turn clockwise on a y-down screen";
    p = o;
    RotateOnePointByDegree32(&p, &o, 1.0);
    EXPECT_TRUE(p == o);
    GemIntPoint16 q = {10, 0}, qc = {0, 0};
    RotateOnePointByDegree(&q, &qc, kPi);
    EXPECT_EQ(-10, q.x);

    const GemIntPoint square[4] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    int32_t cx = 0, cy = 0;
    EXPECT_EQ(1, PolygonCentroid(square, 4, &cx, &cy));
    EXPECT_EQ(1, cx);
    EXPECT_EQ(1, cy);
    const GemIntPoint two[2] = {{-3, 0}, {0, 0}};
    EXPECT_EQ(1, PolygonCentroid(two, 2, &cx, &cy));
    EXPECT_EQ(-1, cx);
    // Coordinates in the millions still give the right centroid.
    const GemIntPoint big[4] = {{0, 0}, {3000000, 0}, {3000000, 3000000}, {0, 3000000}};
    EXPECT_EQ(1, PolygonCentroid(big, 4, &cx, &cy));
    EXPECT_EQ(1500000, cx);

    const GemIntPoint dup[3] = {{1, 1}, {1, 1}, {2, 2}};
    GemIntPoint diff = {0, 0};
    EXPECT_EQ(2, FindDiffPoint(dup, 3, &diff, 1));
    EXPECT_TRUE(diff == (GemIntPoint{2, 2}));
    const GemIntPoint dup2[3] = {{1, 1}, {2, 2}, {2, 2}};
    EXPECT_EQ(0, FindDiffPoint(dup2, 3, &diff, 0));
    EXPECT_TRUE(diff == (GemIntPoint{1, 1}));
    const GemIntPoint rep[4] = {{1, 1}, {1, 1}, {2, 2}, {2, 2}};
    int n = 0;
    EXPECT_EQ("1,1 2,2", Text(Take(FilterPoints(rep, 4, &n), n)));
    const GemIntPoint mm[2] = {{0, 5}, {4, 1}};
    EXPECT_TRUE(MaximumPoint(mm, 2) == (GemIntPoint{4, 5}));
    EXPECT_TRUE(MinimumPoint(mm, 2) == (GemIntPoint{0, 1}));
    GemIntPoint m2[2] = {{0, 5}, {4, 1}};
    MirrorPoints1(m2, 2, 0, 0);
    EXPECT_TRUE(m2[1] == (GemIntPoint{4, 1}));
    MirrorPoints2(m2, 2, &o, 1, 0);
    EXPECT_TRUE(m2[1] == (GemIntPoint{-4, 1}));

    EXPECT_EQ(Text(Points(square, square + 4)), Text(Take(RotatePolygonToPolygon(square, 4, nullptr, 0), 4)));
    // No points give a new empty list, not none.
    for (GemIntPoint* empty : {OffsetPoints(square, 0, 3, 3), RotatePolygonToPolygon(square, 0, nullptr, 30),
                               RotatePointByDegree(square, 0, &o, 30)}) {
        EXPECT_NE(nullptr, empty);
        free(empty);
    }
    EXPECT_EQ(nullptr, OffsetPoints(square, -1, 3, 3));
    GemIntPoint pos = {0, 0};
    GemIntSize size = {10, 0};
    BoundBox(&pos, &size, float(kPi / 2), &o);
    EXPECT_EQ(0, pos.x);
    EXPECT_EQ(0, size.cx);
    EXPECT_EQ(10, size.cy);
    const GemIntPoint e = {5, 5};
    EXPECT_EQ(nullptr, RotatePointByLine(square, 4, &o, &e, &e)) << "equal line points give no direction";
    EXPECT_TRUE(CalculateHitPoint(&e, &e, 2.0f) == o);
    const GemIntPoint s = {0, 0}, t = {10, 0};
    EXPECT_TRUE(CalculateHitPoint(&s, &t, 2.6f) == (GemIntPoint{3, 0}));
    const GemIntPoint line2[2] = {{0, 0}, {5, 0}};
    const GemIntPoint down = {0, 10};
    EXPECT_EQ("0,0 0,5", Text(Take(RotatePointByLine(line2, 2, &o, &o, &down), 2)));
}

// --- Conics ---

TEST(GemConic, EllipseAgainstNumpy)
{
    const GemIntEllipse4 box = {0, 0, 100, 100};
    int n = 0;
    const Points v = Take(EllipseToPolygon(&box, &n, 0), n);
    ASSERT_EQ(156u, v.size());
    EXPECT_TRUE(v[0] == (GemIntPoint{100, 50}));
    EXPECT_TRUE(v[155] == (GemIntPoint{100, 50}));
    EXPECT_TRUE(v[77] == (GemIntPoint{0, 50}));
    EXPECT_TRUE(v[78] == (GemIntPoint{0, 50}));
    EXPECT_GT(v[10].y, 50) << "the first half runs over the bottom";
    ASSERT_TRUE(OXTestWriteFile(Scratch("ellipse.pts"), v.data(), v.size() * sizeof(GemIntPoint)));
    std::string out;
    ASSERT_EQ(0, Python("ellipse " + Scratch("ellipse.pts") + " 0 0 100 100", &out)) << out;
    EXPECT_LE(std::atof(out.c_str()), 1.0) << out;

    // A flat box still gives a polygon; the count stops at 100,000.
    const GemIntEllipse4 flat = {0, 5, 40, 5};
    EXPECT_GE(Take(EllipseToPolygon(&flat, &n, 0), n).size(), 2u);
    // A finer error than 0.01 stands: more vertices; none at all (negative,
    // NaN) is taken as 0.01.
    struct Fine {
        double error;
        int nVertices;
    } const kFine[] = {{0.01, 156}, {0.005, 222}, {0.0001, 1570}, {-1.0, 156}, {double(NAN), 156}};
    for (const Fine& f : kFine) {
        SCOPED_TRACE(f.error);
        Take(EllipseToPolygon(&box, &n, f.error), n);
        EXPECT_EQ(f.nVertices, n);
    }
    const GemIntEllipse4 huge = {-2000000000, -2000000000, 2000000000, 2000000000};
    EXPECT_EQ(size_t(kGemMaxVertices), Take(EllipseToPolygon(&huge, &n, 0.01), n).size());
}

TEST(GemConic, ArcsPiesChordsAndRoundRects)
{
    GemIntArc8 arc = {0, 0, 100, 100, 100, 50, 50, 100, 1};
    int n = 0;
    Points v = Take(ArcToPolyline(&arc, &n, 0.01), n);
    ASSERT_EQ(39u, v.size());
    EXPECT_TRUE(v.front() == (GemIntPoint{100, 50}));
    EXPECT_TRUE(v.back() == (GemIntPoint{50, 100}));
    for (const GemIntPoint& p : v)
        EXPECT_TRUE(p.x >= 50 && p.y >= 50);
    arc.clockwise = 0;
    v = Take(ArcToPolyline(&arc, &n, 0.01), n);
    EXPECT_GT(v.size(), 100u);
    EXPECT_TRUE(v.front() == (GemIntPoint{100, 50}));
    EXPECT_TRUE(v.back() == (GemIntPoint{50, 100}));
    EXPECT_LT(v[v.size() / 2].x, 50) << "the other three quarters";
    // Swapping ltx and rbx inverts the direction; swapping both pairs restores it.
    GemIntArc8 swapped = {100, 0, 0, 100, 100, 50, 50, 100, 1};
    EXPECT_EQ(n, int(Take(ArcToPolyline(&swapped, &n, 0.01), n).size()));
    swapped = {100, 100, 0, 0, 100, 50, 50, 100, 1};
    EXPECT_EQ(39u, Take(ArcToPolyline(&swapped, &n, 0.01), n).size());
    // Ends in one direction: two points, except along +x (the whole ellipse).
    GemIntArc8 same = {0, 0, 100, 100, 50, 100, 50, 120, 1};
    EXPECT_EQ("50,100 50,120", Text(Take(ArcToPolyline(&same, &n, 0.01), n)));
    same = {0, 0, 100, 100, 100, 50, 130, 50, 1};
    v = Take(ArcToPolyline(&same, &n, 0.01), n);
    EXPECT_GT(v.size(), 150u);
    EXPECT_TRUE(v.back() == (GemIntPoint{130, 50})) << "the ends stand as given";

    GemArc a2 = {0, 0, 100, 100, 90, 0, 1};
    v = Take(ArcToPolyline2(&a2, &n, 0.01), n);
    ASSERT_EQ(39u, v.size());
    EXPECT_TRUE(v.front() == (GemIntPoint{50, 0}));
    EXPECT_TRUE(v.back() == (GemIntPoint{100, 50}));
    EXPECT_GT(v[19].x, 50);
    EXPECT_LT(v[19].y, 50);
    a2.clockwise = 0;
    v = Take(ArcToPolyline2(&a2, &n, 0.01), n);
    EXPECT_TRUE(v.front() == (GemIntPoint{100, 50}));

    const GemIntPie8 pie = {-3, 0, 0, 4, 0, 2, -2, 4, 1};
    v = Take(PieToPolygon(&pie, &n, 0), n);
    EXPECT_TRUE(v[v.size() - 2] == (GemIntPoint{-1, 2}));
    EXPECT_TRUE(v.back() == v.front());
    const Points chord = Take(ChordToPolygon(&pie, &n, 0), n);
    EXPECT_EQ(v.size() - 1, chord.size());

    const GemIntRoundRect6 rr = {0, 0, 100, 60, 500, 500};
    v = Take(RoundRectToPolygon(&rr, &n, 0), n);
    ASSERT_GT(v.size(), 8u);
    EXPECT_TRUE(v.back() == v.front());
    for (const GemIntPoint& p : v)
        EXPECT_TRUE(p.x >= 0 && p.x <= 100 && p.y >= 0 && p.y <= 60) << "corners clamped to the box";
    // Corner sizes from hostile records: negative (a huge unsigned size read
    // back) and boxes spanning the whole coordinate range stay inside the box.
    const GemIntRoundRect6 hostile[] = {{0, 0, 100, 60, -40, -7},
                                        {0, 0, 100, 60, INT32_MIN, 20},
                                        {INT32_MIN / 2 - 10, -5, INT32_MAX / 2 + 10, 5, INT32_MAX, INT32_MAX}};
    for (const GemIntRoundRect6& h : hostile) {
        v = Take(RoundRectToPolygon(&h, &n, 0), n);
        ASSERT_FALSE(v.empty());
        for (const GemIntPoint& p : v)
            EXPECT_TRUE(p.x >= h.ltx && p.x <= h.rbx && p.y >= h.lty && p.y <= h.rby)
                << p.x << "," << p.y << " outside for corner " << h.width << "x" << h.height;
    }

    GemIntArc8 norm = {100, 0, 0, 100, 100, 50, 50, 100, 1};
    float start = 0, end = 0;
    EXPECT_EQ(1, GetStartEndAngleOfArc(&norm, &start, &end));
    EXPECT_EQ(0, norm.ltx);
    EXPECT_EQ(50, norm.fax) << "the flag came out clear: the points were exchanged";
    EXPECT_FLOAT_EQ(90, start);
    EXPECT_FLOAT_EQ(360, end);
}

// An arc whose start or end angle is not finite has no points, whether its
// count is computed or given.
TEST(GemConic, ArcsOfAnglesThatAreNotFinite)
{
    const double kBad[] = {double(NAN), double(INFINITY), -double(INFINITY)};
    for (double bad : kBad) {
        for (int end = 0; end < 2; ++end) {
            for (double error : {0.0, 1.0}) {
                SCOPED_TRACE(testing::Message() << bad << (end ? " end" : " start") << " error " << error);
                const GemArc arc = {0, 0, 100, 100, end ? 30.0 : bad, end ? bad : 30.0, 1};
                GemPoint* p = nullptr;
                int n = 8;
                EXPECT_EQ(0, ArcToFloatPolyline2(&arc, &p, &n, error));
                EXPECT_EQ(nullptr, p);
            }
        }
    }
}

TEST(GemConic, SineAndLineCrossings)
{
    const GemSin wave = {10, 0, 360, {0, 0}, {100, 0}, 1};
    GemIntPoint* pts = nullptr;
    int n = 0;
    ASSERT_EQ(1, SinToFloatPolyline(&wave, &pts, &n, 0));
    const Points v = Take(pts, n);
    ASSERT_EQ(100u, v.size());
    EXPECT_TRUE(v[1] == (GemIntPoint{1, -1}));
    EXPECT_TRUE(v[2] == (GemIntPoint{2, -1}));
    EXPECT_TRUE(v[25] == (GemIntPoint{25, -10}));
    EXPECT_TRUE(v[75] == (GemIntPoint{75, 10}));
    // The count is stored before the list is made: a span of no points is an
    // empty list, a refused list still reports how many points it needed.
    struct SineCase {
        const char* name;
        GemSin wave;
        int result, count;
        const char* points;
    } const kSines[] = {
        {"no span", {10, 0, 360, {5, 0}, {5, 0}, 1}, 1, 0, ""},
        {"upward along y", {2, 0, 360, {0, 0}, {0, -4}, 0}, 1, 4, "0,0 2,1 0,2 -2,3"},
        {"phases reversed", {10, 360, 0, {0, 0}, {100, 0}, 1}, 0, -1, ""},
        {"past the vertex bound", {10, 0, 360, {0, 0}, {kGemMaxVertices + 1, 0}, 1}, 0, kGemMaxVertices + 1, ""},
        // Cut to 32 bits the span would read as a count of -11.
        {"past 32 bits", {10, 0, 360, {0, INT32_MIN}, {0, INT32_MAX - 10}, 0}, 0, -1, ""},
    };
    for (const SineCase& c : kSines) {
        SCOPED_TRACE(c.name);
        GemIntPoint* got = reinterpret_cast<GemIntPoint*>(&n);
        n = -1;
        EXPECT_EQ(c.result, SinToFloatPolyline(&c.wave, &got, &n, 0));
        EXPECT_EQ(c.count, n);
        if (c.result) {
            EXPECT_EQ(c.points, Text(Take(got, n)));
        } else {
            EXPECT_EQ(reinterpret_cast<GemIntPoint*>(&n), got) << "a refused list leaves the output alone";
        }
    }

    struct Case {
        GemIntEllipse4 box;
        GemIntPoint sp, ep;
        int count;
        const char* points;
    } const kCases[] = {
        {{0, 0, 10, 10}, {0, 5}, {10, 5}, 2, "0,5 10,5"},
        {{0, 0, 10, 10}, {10, 5}, {0, 5}, 2, "0,5 10,5"},
        {{0, 0, 10, 10}, {0, 0}, {10, 0}, 1, "5,0"},
        {{0, 0, 10, 10}, {0, -1}, {10, -1}, 0, ""},
        {{0, 0, 10, 2}, {0, 2}, {10, 2}, 1, "5,2"},
        {{0, 0, 10, 10}, {3, 3}, {3, 3}, 0, ""},
        {{0, 0, 0, 10}, {0, 5}, {10, 5}, 0, ""},
    };
    for (const Case& c : kCases) {
        GemIntPoint cross[2] = {};
        const int k = LineIntersectEllipse(&c.box, &c.sp, &c.ep, cross);
        EXPECT_EQ(c.count, k) << c.points;
        EXPECT_EQ(c.points, Text(Points(cross, cross + k)));
    }
}

// --- Bézier ---

TEST(GemBezier, SplitsFlatteningAndLengthWalks)
{
    GemPoint src[4] = {{0, 0}, {10, 20}, {30, 20}, {40, 0}}, dest[4];
    GemPoint whole[4];
    memcpy(whole, src, sizeof(src));
    TSplit(src, dest, 1.0);
    EXPECT_EQ(0, memcmp(dest, whole, sizeof(whole)));
    for (const GemPoint& p : src)
        EXPECT_TRUE(p.x == 40 && p.y == 0);
    memcpy(src, whole, sizeof(src));
    TSplit(src, dest, 0.0);
    EXPECT_EQ(0, memcmp(src, whole, sizeof(whole)));

    const GemIntPoint straight[7] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 50}, {60, 70}, {80, 0}};
    int n = 0;
    EXPECT_EQ("0,0 10,0 20,0 30,0", Text(Take(BezierToPolyline2(straight, 7, &n, 0), n)))
        << "a straight cubic is flat at once; later segments are not read";
    const GemIntPoint curved[4] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    Points flat = Take(BezierToPolyline2(curved, 4, &n, 0), n);
    EXPECT_GT(flat.size(), 8u);
    EXPECT_TRUE(flat.front() == curved[0] && flat.back() == curved[3]);
    // Tolerance 0 asked for: taken as the finest one, the subdivision ends.
    const Points fine = Take(BezierToPolyline2(curved, 4, &n, 5), n);
    EXPECT_GT(fine.size(), flat.size());
    EXPECT_TRUE(fine.front() == curved[0] && fine.back() == curved[3]);
    EXPECT_EQ(nullptr, BezierToPolyline2(curved, 3, &n, 0));

    EXPECT_EQ("0,0 10,0 20,0 30,0 30,0", Text(Take(BezierToPolyline(straight, 4, &n, 10), n)));
    EXPECT_EQ("0,0", Text(Take(BezierToPolyline(straight, 1, &n, 10), n)));
    EXPECT_EQ("0,0 8,0 16,0 24,0 30,0", Text(Take(BezierToPolyline(straight, 4, &n, 0), n)));

    GemPoint shortCurve[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    uint32_t remaining = 10;
    EXPECT_DOUBLE_EQ(1.0, TAtLength(shortCurve, &remaining));
    EXPECT_EQ(7u, remaining);
    GemPoint off[4] = {{-1.7, 0}, {2, 0}, {6, 0}, {10, 0}};
    remaining = 2;
    const double t = TAtLength(off, &remaining);
    EXPECT_EQ(0u, remaining);
    EXPECT_NEAR(1.0, -1.7 + t * 11.7, 0.5) << "2 units from the snapped start (-1, 0)";

    // A quadratic flattened into a caller's buffer of 50 points.
    GemIntPoint* buf = static_cast<GemIntPoint*>(malloc(sizeof(GemIntPoint) * 50));
    const GemPoint quad[3] = {{0, 0}, {500, 1000}, {1000, 0}};
    int count = 0;
    BezierToPolygon(quad, &count, 0.1f, &buf);
    ASSERT_NE(nullptr, buf);
    EXPECT_GT(count, 50) << "the buffer grew";
    EXPECT_TRUE(buf[count - 1] == (GemIntPoint{1000, 0}));
    free(buf);
}

// Many cubics appended to one buffer, which grows across calls, equal each
// cubic flattened into a buffer of its own (the sanitizer build checks no
// write lands past the block).
TEST(GemBezier, CubicsAppendedAcrossCallsKeepEveryPoint)
{
    GemIntPoint* all = static_cast<GemIntPoint*>(malloc(sizeof(GemIntPoint) * 99));
    int total = 0;
    std::vector<GemIntPoint> expected;
    for (int k = 0; k < 300; ++k) {
        const double x = 3000.0 * k;
        const GemPoint cubic[4] = {{x, 0}, {x + 1000, 4000.0 + k}, {x + 2000, -4000}, {x + 3000, 0}};
        GemIntPoint* own = static_cast<GemIntPoint*>(malloc(sizeof(GemIntPoint) * 99));
        int n = 0;
        BezierCircle2(cubic, &n, 0.05f, &own);
        ASSERT_NE(nullptr, own);
        expected.insert(expected.end(), own, own + n);
        free(own);
        BezierCircle2(cubic, &total, 0.05f, &all);
        ASSERT_NE(nullptr, all);
        ASSERT_EQ(expected.size(), size_t(total));
    }
    EXPECT_GT(total, 10000);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), all,
                           [](const GemIntPoint& a, const GemIntPoint& b) { return a == b; }));
    free(all);
}

// A finer tolerance is met with more pieces; one that no piece can meet (0,
// below 0, NaN) is taken as 0.01, and one far finer than the coordinates
// stops at kGemMaxVertices points. An array grown for the points holds
// exactly them, however large the caller's block was.
TEST(GemBezier, TolerancesAndArraySizes)
{
    const GemPoint curve[4] = {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}};
    // The count, and the bytes of the grown block, of the curve flattened
    // into a block of room points.
    auto flatten = [&](float e, int room, size_t* bytes) {
        GemIntPoint* out = static_cast<GemIntPoint*>(malloc(sizeof(GemIntPoint) * size_t(room)));
        int n = 0;
        BezierCircle2(curve, &n, e, &out);
        EXPECT_NE(nullptr, out);
        *bytes = malloc_usable_size(out);
        free(out);
        return n;
    };
    size_t bytes = 0;
    const int coarse = flatten(0.01f, 99, &bytes);
    ASSERT_GT(coarse, 99);
    EXPECT_LT(bytes, sizeof(GemIntPoint) * size_t(coarse + 4));
    const int fine = flatten(0.001f, 99, &bytes);
    EXPECT_GT(fine, coarse);
    EXPECT_GT(flatten(0.0001f, 99, &bytes), fine);
    for (float e : {0.0f, -1.0f, float(NAN)}) {
        SCOPED_TRACE(e);
        EXPECT_EQ(coarse, flatten(e, 99, &bytes));
    }
    const int finest = flatten(1e-30f, 99, &bytes);
    EXPECT_LE(finest, kGemMaxVertices);
    EXPECT_GT(finest, kGemMaxVertices - 4);
    EXPECT_EQ(coarse, flatten(0.01f, 4000, &bytes));
    EXPECT_LT(bytes, sizeof(GemIntPoint) * size_t(coarse + 4)) << "a larger block is brought to the count";

    // A quadratic past 50 points, and the points of a walk.
    GemIntPoint* buf = static_cast<GemIntPoint*>(malloc(sizeof(GemIntPoint) * 50));
    const GemPoint quad[3] = {{0, 0}, {500, 1000}, {1000, 0}};
    int count = 0;
    BezierToPolygon(quad, &count, 0.1f, &buf);
    ASSERT_NE(nullptr, buf);
    ASSERT_GT(count, 50);
    EXPECT_LT(malloc_usable_size(buf), sizeof(GemIntPoint) * size_t(count + 4));
    free(buf);
    const GemIntPoint straight[4] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    int n = 0;
    GemIntPoint* walk = BezierToPolyline(straight, 4, &n, 0);
    ASSERT_EQ(5, n);
    EXPECT_LT(malloc_usable_size(walk), sizeof(GemIntPoint) * size_t(n + 4));
    free(walk);

    // The count starts at 0: a list too short for a cubic reports none.
    n = 77;
    EXPECT_EQ(nullptr, BezierToPolyline2(straight, 3, &n, 0));
    EXPECT_EQ(0, n);
}

// Walks along curves on several threads at once come out as each does
// alone: every walk counts its own subdivision.
TEST(GemBezier, WalksOnSeveralThreadsAgree)
{
    const GemIntPoint wave[7] = {{0, 0}, {300, 900}, {600, -900}, {900, 0}, {1200, 900}, {1500, -900}, {1800, 0}};
    int n = 0;
    const std::string alone = Text(Take(BezierToPolyline(wave, 7, &n, 3), n));
    std::atomic<int> differing{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                int count = 0;
                if (Text(Take(BezierToPolyline(wave, 7, &count, 3), count)) != alone)
                    ++differing;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, differing.load());
}

// --- Fitting and outlines ---

TEST(GemFit, CurvesAndOutlines)
{
    const GemPoint two[2] = {{0, 0}, {30, 0}};
    int n = 0;
    for (double error : {0.5, 4.0, 100.0}) {
        GemPoint* fit = FitCurve(two, 2, error, &n);
        ASSERT_EQ(4, n);
        EXPECT_TRUE(fit[1].x == 10 && fit[2].x == 20 && fit[3].x == 30);
        free(fit);
    }
    const GemIntPoint line[4] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    EXPECT_EQ("0,0 10,0 20,0 30,0", Text(Take(FitPointsToBezier(line, 4, &n), n)));
    EXPECT_EQ(nullptr, FitPointsToBezier(line, 1, &n));

    const GemIntEllipse4 box = {0, 0, 100, 100};
    EXPECT_EQ("0,50 0,22 22,0 50,0 78,0 100,22 100,50 100,78 78,100 50,100 22,100 0,78 0,50",
              Text(Take(EllipseToBezier(&box, &n), n)));
    EXPECT_EQ(13, n);
    const GemIntRoundRect6 rr = {0, 0, 100, 60, 20, 20};
    const std::string rrText = Text(Take(RoundRectToBezier(&rr, &n), n));
    EXPECT_EQ(25, n);
    EXPECT_EQ(0u, rrText.find("0,10 0,4 4,0 10,0 10,0 90,0 90,0 96,0 100,4 100,10 "));
    const std::string tail = " 0,50 0,10 0,10";
    EXPECT_EQ(tail, rrText.substr(rrText.size() - tail.size()));
    const GemIntPoint poly[3] = {{0, 0}, {5, 0}, {5, 5}};
    EXPECT_EQ("0,0 0,0 5,0 5,0 5,0 5,5 5,5", Text(Take(PolylineToBezier(poly, 3, &n, 1), n)));
    EXPECT_EQ("0,0 5,0 5,0 5,0 5,5 5,5", Text(Take(PolylineToBezier(poly, 3, &n, 0), n)));
    for (int none : {0, -5}) {
        n = 7;
        EXPECT_EQ(nullptr, PolylineToBezier(poly, none, &n, 1)) << none;
        EXPECT_EQ(7, n) << none;
    }

    // A pie's Bézier centre is ltx + (rbx - ltx) / 2: -2 for -3..0.
    const GemIntPie8 pie = {-3, 0, 0, 4, 0, 2, -2, 4, 1};
    const Points pb = Take(PieToBezier(&pie, &n), n);
    ASSERT_GE(pb.size(), 10u);
    EXPECT_EQ(-2, pb[pb.size() - 4].x);
    EXPECT_TRUE(pb.back() == pb.front());

    // A large arc: more samples than a thousand, fitted within two units.
    const GemIntArc8 arc = {0, 0, 20000, 20000, 20000, 10000, 0, 10000, 1};
    const Points ab = Take(ArcToBezier(&arc, &n), n);
    ASSERT_GE(ab.size(), 4u);
    EXPECT_EQ(1u, ab.size() % 3);
    EXPECT_TRUE(ab.front() == (GemIntPoint{20000, 10000}));
    EXPECT_TRUE(ab.back() == (GemIntPoint{0, 10000}));
    int polyCount = 0;
    const Points flat = Take(BezierToPolyline(ab.data(), int(ab.size()), &polyCount, 50), polyCount);
    for (const GemIntPoint& p : flat)
        EXPECT_NEAR(10000, std::hypot(p.x - 10000.0, p.y - 10000.0), 3) << p.x << "," << p.y;
}

// The curve functions that hand out a new list and its count give no list
// without a place for the count.
TEST(GemConic, NoListWithoutItsCount)
{
    const GemIntPie8 pie = {-3, 0, 0, 4, 0, 2, -2, 4, 1};
    const GemIntArc8 arc = {0, 0, 100, 100, 100, 50, 50, 100, 1};
    const GemIntEllipse4 box = {0, 0, 100, 100};
    const GemIntRoundRect6 rr = {0, 0, 100, 60, 20, 20};
    const GemIntPoint cubic[4] = {{0, 0}, {10, 20}, {20, 20}, {30, 0}};
    struct Case {
        const char* name;
        GemIntPoint* (*make)(const void*);
    } const kCases[] = {
        {"pie polygon", [](const void* s) { return PieToPolygon(static_cast<const GemIntPie8*>(s), nullptr, 0); }},
        {"chord polygon",
         [](const void* s) { return ChordToPolygon(static_cast<const GemIntChord8*>(s), nullptr, 0); }},
        {"pie curve", [](const void* s) { return PieToBezier(static_cast<const GemIntPie8*>(s), nullptr); }},
        {"chord curve", [](const void* s) { return ChordToBezier(static_cast<const GemIntChord8*>(s), nullptr); }},
        {"turned pie",
         [](const void* s) { return RotatePieToPolygon(static_cast<const GemIntPie8*>(s), nullptr, 30, nullptr); }},
        {"turned chord",
         [](const void* s) { return RotateChordToPolygon(static_cast<const GemIntChord8*>(s), nullptr, 30, nullptr); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nullptr, c.make(&pie));
    }
    EXPECT_EQ(nullptr, RotateArcToPolyline(&arc, nullptr, 30, nullptr));
    EXPECT_EQ(nullptr, RotateEllipseToPolygon(&box, nullptr, 30, nullptr));
    EXPECT_EQ(nullptr, RotateRoundRectToPolygon(&rr, nullptr, 30, nullptr));
    EXPECT_EQ(nullptr, RotateBezierToPolyline(cubic, 4, nullptr, 30, nullptr));
}

// Out of memory, the fit and the polygon offset give no list (or the whole
// one, where they need no C++ heap) and throw nothing out of the library.
TEST(GemFit, NoExceptionOutOfMemory)
{
    std::vector<GemPoint> wave;
    for (int i = 0; i < 200; ++i)
        wave.push_back({double(i * 3), 40 * std::sin(i / 7.0)});
    int n = 0;
    GemPoint* whole = FitCurve(wave.data(), int(wave.size()), 0.5, &n);
    ASSERT_NE(nullptr, whole);
    ASSERT_GT(n, 4) << "the wave is fitted in several spans";
    free(whole);
    for (int64_t k : {0, 1, 3}) {
        SCOPED_TRACE(k);
        GemPoint* fit = nullptr;
        const CmFailingRun run = CmCallWithAllocationsFailingAfter(
            k, [&] { fit = FitCurve(wave.data(), int(wave.size()), 0.5, &n); });
        EXPECT_FALSE(run.bThrown);
        EXPECT_TRUE(run.bFailed);
        EXPECT_EQ(nullptr, fit);
    }

    const GemIntPoint square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    GemIntPoint* offset = nullptr;
    const CmFailingRun run =
        CmCallWithAllocationsFailingAfter(0, [&] { offset = CalculateParallelPolygon(square, 4, 2, &n); });
    EXPECT_FALSE(run.bThrown);
    EXPECT_EQ("-2,-2 12,-2 12,12 -2,12", Text(Take(offset, n)));
}

// The flattening walk: a step carried across cubics, steps below one unit
// taken as one, only whole cubics read, a cubic of one point ending.
TEST(GemBezier, WalkGuards)
{
    const GemIntPoint line[7] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}};
    int n = 0;
    const Points walk = Take(BezierToPolyline(line, 7, &n, 1), n);
    const std::string unit = Text(walk);
    EXPECT_TRUE(walk.back() == (GemIntPoint{6, 0})) << unit;
    EXPECT_TRUE(std::any_of(walk.begin(), walk.end(), [](const GemIntPoint& q) { return q.x > 3 && q.x < 6; }))
        << "the step goes on inside the second cubic, not only at its end: " << unit;
    EXPECT_EQ(unit, Text(Take(BezierToPolyline(line, 7, &n, 0.5), n)));
    const std::string one = Text(Take(BezierToPolyline(line, 4, &n, 1), n));
    for (int controls : {5, 6}) {
        SCOPED_TRACE(controls);
        EXPECT_EQ(one, Text(Take(BezierToPolyline(line, controls, &n, 1), n))) << "a cubic's part is not read";
    }
    const GemIntPoint still[4] = {{3, 3}, {3, 3}, {3, 3}, {3, 3}};
    const Points p = Take(BezierToPolyline(still, 4, &n, 1), n);
    ASSERT_FALSE(p.empty());
    for (const GemIntPoint& q : p)
        EXPECT_TRUE(q == (GemIntPoint{3, 3}));

    // A walk that lands half a unit past its target leaves nothing to walk,
    // not a wrapped distance of four billion units.
    GemPoint past[4] = {{0, 0}, {3.5, 0}, {7, 0}, {10.5, 0}};
    uint32_t remaining = 10;
    EXPECT_DOUBLE_EQ(1.0, TAtLength(past, &remaining));
    EXPECT_EQ(0u, remaining);
    // A list never holds more than kGemMaxVertices points.
    const GemIntPoint longLine[4] = {{0, 0}, {100000, 0}, {200000, 0}, {300000, 0}};
    const Points capped = Take(BezierToPolyline(longLine, 4, &n, 1), n);
    EXPECT_EQ(size_t(kGemMaxVertices), capped.size());
    EXPECT_EQ(kGemMaxVertices, n);
}

// A long curve is walked to within half a unit of every target however deep
// its pieces lie; a curve that is not finite ends its flattening with nothing
// added.
TEST(GemBezier, LongCurvesAndCurvesThatAreNotFinite)
{
    const GemIntPoint line[4] = {{0, 0}, {100000, 0}, {200000, 0}, {300000, 0}};
    int n = 0;
    EXPECT_EQ("0,0 100003,0 200006,0 300000,0", Text(Take(BezierToPolyline(line, 4, &n, 100003), n)));

    GemPoint far[4] = {{0, 0}, {1e9, 0}, {2e9, 0}, {3e9, 0}};
    uint32_t remaining = 2000000001;
    const double t = TAtLength(far, &remaining);
    EXPECT_EQ(0u, remaining);
    EXPECT_NEAR(2000000001.0, t * 3e9, 0.5);

    for (double bad : {double(NAN), double(INFINITY)}) {
        SCOPED_TRACE(bad);
        const GemPoint curve[4] = {{0, 0}, {bad, 10}, {20, 20}, {30, 0}};
        GemIntPoint* out = static_cast<GemIntPoint*>(malloc(sizeof(GemIntPoint) * 99));
        int count = 0;
        BezierCircle2(curve, &count, 0.05f, &out);
        EXPECT_EQ(0, count);
        free(out);
    }
}

// Rounding saturates at the 32-bit ends and takes NaN as 0.
TEST(GemPoints, RoundingSaturates)
{
    struct Case {
        double v;
        int32_t expected;
    } const kCases[] = {{1e12, INT32_MAX}, {-1e12, INT32_MIN}, {double(NAN), 0}, {2.5, 3}, {-2.5, -3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(c.expected, GemRound(c.v));
    }
}

// A flat piece far outside the 32-bit range stores its control points at the
// nearest end of the range, not at whatever the conversion happens to give.
TEST(GemBezier, FarFlatPiecesSaturate)
{
    struct Case {
        double x;
        int32_t expected;
    } const kCases[] = {{1e12, INT32_MAX}, {-1e12, INT32_MIN}, {12.75, 12}, {-12.75, -12}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.x);
        const GemPoint line[4] = {{c.x, 0}, {c.x, 10}, {c.x, 20}, {c.x, 30}};
        GemIntPoint* out = static_cast<GemIntPoint*>(malloc(sizeof(GemIntPoint) * 99));
        int n = 0;
        BezierCircle2(line, &n, 0.05f, &out);
        ASSERT_NE(nullptr, out);
        ASSERT_EQ(4, n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(c.expected, out[i].x);
        EXPECT_EQ(30, out[3].y);
        free(out);
    }
}

// Offsets: the closing edge meets the first one at the first vertex, no
// vertex keeps the unfilled mark, and missing outputs give nothing.
TEST(GemOffset, CornersAndMissingOutputs)
{
    int n = 0;
    const GemIntPoint notch[5] = {{0, 0}, {10, 0}, {10, 10}, {-10, 10}, {-10, 0}};
    const Points a = Take(CalculateParallelPolygon(notch, 5, 2, &n), n);
    ASSERT_EQ(5u, a.size());
    EXPECT_TRUE(a[0] == (GemIntPoint{0, -2})) << Text(a);
    const GemIntPoint bow[4] = {{0, 0}, {10, 0}, {5, 5}, {10, 10}};
    const Points bows[2] = {Take(CalculateParallelPolygon(bow, 4, 2, &n), n),
                            Take(CalculateParallelPolyline(bow, 4, 2, &n), n)};
    for (const Points& v : bows) {
        ASSERT_EQ(4u, v.size());
        for (const GemIntPoint& q : v)
            EXPECT_TRUE(q.x != -2147483647 && q.y != -2147483647) << Text(v);
    }
    EXPECT_EQ(nullptr, CalculateParallelPolygon(bow, 4, 2, nullptr));
    EXPECT_EQ(nullptr, CalculateParallelPolyline(bow, 4, 2, nullptr));
    const GemIntPoint br = {9, 9};
    EXPECT_TRUE(GetTheAlignPointOfShadow(4, nullptr, &br) == (GemIntPoint{0, 0}));
    EXPECT_TRUE(GetTheAlignPointOfShadow(4, &br, nullptr) == (GemIntPoint{0, 0}));
}

// Fitting repeated points gives finite controls; missing data or count give
// nothing.
TEST(GemFit, RepeatedPointsAndMissingArguments)
{
    int n = 0;
    const GemIntPoint twice[3] = {{0, 0}, {0, 0}, {30, 0}};
    const Points v = Take(FitPointsToBezier(twice, 3, &n), n);
    ASSERT_FALSE(v.empty());
    const GemPoint start[5] = {{5, 5}, {5, 5}, {10, 8}, {20, 3}, {30, 9}};
    GemPoint* fit = FitCurve(start, 5, 0.5, &n);
    ASSERT_NE(nullptr, fit);
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(std::isfinite(fit[i].x) && std::isfinite(fit[i].y)) << i;
    free(fit);
    EXPECT_EQ(nullptr, FitCurve(nullptr, 5, 0.5, &n));
    EXPECT_EQ(nullptr, FitCurve(start, 5, 0.5, nullptr));
    EXPECT_EQ(nullptr, FitPointsToBezier(twice, 3, nullptr));
}

// A span that starts and ends on one point with no tangent at its start is
// first fitted by a curve shrunk to that point, where the parameter search
// finds no slope: the points stay where they were and the fit splits until
// its curve passes every point within the error (a squared distance).
TEST(GemFit, CurveShrunkToAPointStillReachesEveryPoint)
{
    const GemPoint there[4] = {{0, 0}, {0, 0}, {3, 0}, {0, 0}};
    const double error = 4.0;
    int n = 0;
    GemPoint* fit = FitCurve(there, 4, error, &n);
    ASSERT_NE(nullptr, fit);
    ASSERT_EQ(1, n % 3);
    for (const GemPoint& p : there) {
        SCOPED_TRACE(p.x);
        double nearest = INFINITY;
        for (int k = 0; k + 3 < n; k += 3)
            for (int i = 0; i <= 64; ++i) {
                const double t = i / 64.0, s = 1 - t;
                const double w[4] = {s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t};
                double x = 0, y = 0;
                for (int j = 0; j < 4; ++j) {
                    x += w[j] * fit[k + j].x;
                    y += w[j] * fit[k + j].y;
                }
                nearest = std::min(nearest, (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y));
            }
        EXPECT_LT(nearest, error);
    }
    free(fit);
}

// --- Offsets and shadows ---

TEST(GemOffset, ParallelsAndShadows)
{
    const GemIntPoint a = {0, 0}, b = {10, 0};
    int n = 0;
    EXPECT_EQ("0,-2 10,-2", Text(Take(CalculateParallelLine(&a, &b, 2), 2)));
    EXPECT_EQ(nullptr, CalculateParallelLine(&a, &a, 2));

    struct Cross {
        GemIntPoint p11, p12, p21, p22;
        int result;
        GemIntPoint at;
    } const kCrosses[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, 1, {5, 5}},
        {{0, 0}, {10, 0}, {0, 5}, {10, 5}, 0, {0, 0}},
        {{0, 0}, {10, 10}, {0, 0}, {10, 10}, 1, {10, 10}},
        {{0, 0}, {10, 0}, {4, -3}, {4, 8}, 1, {4, 0}},
        {{4, -3}, {4, 8}, {0, 2}, {10, 2}, 1, {4, 2}},
    };
    for (const Cross& c : kCrosses) {
        GemIntPoint at = {0, 0};
        EXPECT_EQ(c.result, CalculateCrossPoint(&c.p11, &c.p12, &c.p21, &c.p22, &at));
        if (c.result) {
            EXPECT_TRUE(at == c.at) << Text({at});
        }
    }

    const GemIntPoint square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ("-2,-2 12,-2 12,12 -2,12", Text(Take(CalculateParallelPolygon(square, 4, 2, &n), n)));
    EXPECT_EQ("2,2 8,2 8,8 2,8", Text(Take(CalculateParallelPolygon(square, 4, -2, &n), n)));
    const GemIntPoint repeated[5] = {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ("-2,-2 12,-2 12,-2 12,12 -2,12", Text(Take(CalculateParallelPolygon(repeated, 5, 2, &n), n)));
    const GemIntPoint straightThrough[5] = {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ("-2,-2 5,-2 12,-2 12,12 -2,12", Text(Take(CalculateParallelPolygon(straightThrough, 5, 2, &n), n)));
    const GemIntPoint open[3] = {{0, 0}, {10, 0}, {10, 10}};
    EXPECT_EQ("0,-2 12,-2 12,10", Text(Take(CalculateParallelPolyline(open, 3, 2, &n), n)));
    const GemIntPoint same[3] = {{4, 4}, {4, 4}, {4, 4}};
    // Points all alike: no list; the polyline has written its count first,
    // the polygon writes none.
    EXPECT_EQ(nullptr, CalculateParallelPolyline(same, 3, 2, &n));
    EXPECT_EQ(3, n);
    n = 77;
    EXPECT_EQ(nullptr, CalculateParallelPolygon(same, 3, 2, &n));
    EXPECT_EQ(77, n);
    EXPECT_EQ(nullptr, CalculateParallelPolygon(nullptr, 3, 2, &n));
    EXPECT_EQ(0, n);
    // Fewer than two points: no list; the count as for points all alike.
    struct Few {
        int pts;
        int polygon, polyline;
    } const kFew[] = {{1, 77, 1}, {0, 77, 0}};
    for (const Few& c : kFew) {
        SCOPED_TRACE(c.pts);
        n = 77;
        EXPECT_EQ(nullptr, CalculateParallelPolygon(same, c.pts, 2, &n));
        EXPECT_EQ(c.polygon, n);
        n = 77;
        EXPECT_EQ(nullptr, CalculateParallelPolyline(same, c.pts, 2, &n));
        EXPECT_EQ(c.polyline, n);
    }
    n = 77;
    EXPECT_EQ(nullptr, CalculateParallelPolyline(nullptr, 3, 2, &n));
    EXPECT_EQ(0, n);

    const GemIntPoint lt = {0, 0}, br = {9, 9};
    EXPECT_TRUE(GetTheAlignPointOfShadow(4, &lt, &br) == (GemIntPoint{4, 4}));
    EXPECT_TRUE(GetTheAlignPointOfShadow(6, &lt, &br) == br);
    EXPECT_TRUE(GetTheAlignPointOfShadow(9, &lt, &br) == (GemIntPoint{0, 0}));
    const GemIntPoint tri[3] = {{0, 0}, {6, 0}, {3, 4}};
    EXPECT_EQ("10,0 16,0 13,4", Text(Take(GetShadowPoint(tri, 3, 48, 7, 1, 1, 0, 0, 10, 0, 0, nullptr, nullptr), 3)));
    EXPECT_EQ("0,10 6,10 3,14",
              Text(Take(GetShadowPoint(tri, 3, 48, 7, 1, 1, 0, 0, 10, float(kPi / 2), 0, nullptr, nullptr), 3)));
    const GemIntPoint anchor = {0, 0};
    EXPECT_EQ("0,0 3,0 1,2", Text(Take(GetShadowPoint(tri, 3, 48, 7, 0.5f, 0.5f, 0, 0, 0, 0, 0, nullptr, &anchor), 3)))
        << "scaling truncates";
    // Neither an outer nor an inner shadow: the target is (0, O.y), the first
    // point's x taken back (turned by the direction); far moves saturate.
    const GemIntPoint off[3] = {{5, 1}, {11, 1}, {8, 5}};
    EXPECT_EQ("0,1 6,1 3,5", Text(Take(GetShadowPoint(off, 3, 50, 7, 1, 1, 0, 0, 10, 0, 0, nullptr, nullptr), 3)));
    EXPECT_EQ("5,-4 11,-4 8,0",
              Text(Take(GetShadowPoint(off, 3, 50, 7, 1, 1, 0, 0, 10, float(kPi / 2), 0, nullptr, nullptr), 3)));
    const GemIntPoint far[1] = {{2147483000, 0}};
    EXPECT_EQ("2147483647,0", Text(Take(GetShadowPoint(far, 1, 48, 7, 1, 1, 0, 0, 100000, 0, 0, nullptr, nullptr), 1)));
}

}  // namespace

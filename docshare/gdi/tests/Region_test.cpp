// Regions: polygon scan conversion against Xlib's own XPolygonRegion,
// rounded and elliptic regions, combination and the region data record.
// GoogleTest ahead of the X headers, whose None macro it would meet.
#include <gtest/gtest.h>

#include "docshare/gdi/x11/Region.h"

#include "docshare/gdi/x11/GraphicContext.h"
#include "testing/CmAllocationCounter.h"


#include <X11/Xregion.h>
#include <X11/Xutil.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Two regions can cover the same pixels and still be cut into different rectangles, so the check
// goes through the exclusive or: it holds the pixels that lie in just one of them, and it is empty
// when the coverage is equal. Both arguments stay the caller's to destroy.
bool SameCoverage(Region a, Region b)
{
    Region x = XCreateRegion();
    XXorRegion(a, b, x);
    const bool same = XEmptyRegion(x);
    XDestroyRegion(x);
    return same;
}

TEST(PolygonRegion, EqualsXPolygonRegionPixelForPixel)
{
    // The fixed seed makes a failing trial come back on the next run with the same points.
    std::mt19937 rng(7);
    // The range reaches below zero, so that edges cross the origin and signed rounding is tried
    // too.
    std::uniform_int_distribution<int> coord(-40, 200);
    std::uniform_int_distribution<int> count(3, 12);
    for (int trial = 0; trial < 150; ++trial) {
        std::vector<XPoint> pts(size_t(count(rng)));
        for (XPoint& p : pts)
            p = {short(coord(rng)), short(coord(rng))};
        const int n = int(pts.size());
        // Random points mostly give outlines that cross themselves, and there the two rules
        // differ. The flag is 0 for even-odd and 1 for winding.
        for (int rule : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << " rule " << rule);
            Region ours = PD_PolygonRegion(pts.data(), &n, 1, rule);
            Region theirs = XPolygonRegion(pts.data(), n, rule ? WindingRule : EvenOddRule);
            // A null region would be dereferenced by the exclusive or, so the test stops here.
            ASSERT_NE(ours, nullptr);
            EXPECT_TRUE(SameCoverage(ours, theirs));
            XDestroyRegion(ours);
            XDestroyRegion(theirs);
        }
    }
}

TEST(PolygonRegion, SeveralPolygonsAndShortcuts)
{
    // Two nested squares drawn the same way round.
    const XPoint nested[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {25, 25}, {75, 25}, {75, 75}, {25, 75}};
    // The counts cut the flat point list into runs: the first four points are the outer square,
    // the next four the inner one.
    const int counts[] = {4, 4};
    Region evenOdd = PD_PolygonRegion(nested, counts, 2, 0);
    Region winding = PD_PolygonRegion(nested, counts, 2, 1);
    // The point (50,50) lies inside both squares. A ray from it crosses two edges, an even number,
    // so it is out; the same two edges run in the same direction and sum to a winding of 2, so
    // under the other rule it is in.
    EXPECT_FALSE(XPointInRegion(evenOdd, 50, 50)) << "even-odd leaves a hole";
    EXPECT_TRUE(XPointInRegion(evenOdd, 10, 10));
    EXPECT_TRUE(XPointInRegion(winding, 50, 50)) << "winding fills it";
    XDestroyRegion(evenOdd);
    XDestroyRegion(winding);

    // The fifth point repeats the first and closes the box. Right and bottom edges are not part of
    // the region: x from 5 to 30 gives a width of 25, y from 10 to 40 a height of 30.
    const XPoint box[] = {{30, 10}, {5, 10}, {5, 40}, {30, 40}, {30, 10}};
    const int five = 5;
    Region r = PD_PolygonRegion(box, &five, 1, 0);
    XRectangle rc;
    XClipBox(r, &rc);
    EXPECT_EQ(rc.x, 5);
    EXPECT_EQ(rc.y, 10);
    EXPECT_EQ(rc.width, 25);
    EXPECT_EQ(rc.height, 30);
    XDestroyRegion(r);
    // All four points share x = 5, so the outline encloses no pixel.
    const XPoint flat[] = {{5, 10}, {5, 10}, {5, 40}, {5, 40}};
    const int four = 4;
    r = PD_PolygonRegion(flat, &four, 1, 0);
    EXPECT_TRUE(XEmptyRegion(r));
    XDestroyRegion(r);

    // A polygon of no points, or a negative count, adds no edge and takes
    // no points: the square after it is filled alone.
    const XPoint square[] = {{10, 20}, {50, 20}, {50, 60}, {10, 60}};
    // If a negative count moved the position in the point list, -1000000 would have the square
    // read from far before the array.
    for (int empty : {0, -2, -1000000}) {
        const int withEmpty[] = {empty, 4};
        r = PD_PolygonRegion(square, withEmpty, 2, 0);
        ASSERT_NE(r, nullptr) << empty;
        XClipBox(r, &rc);
        EXPECT_EQ(rc.x, 10) << empty;
        EXPECT_EQ(rc.y, 20) << empty;
        EXPECT_EQ(rc.width, 40) << empty;
        EXPECT_EQ(rc.height, 40) << empty;
        XDestroyRegion(r);
    }

    // Each allocation of the scan failing in turn: null, nothing thrown.
    const XPoint star[] = {{50, 0}, {80, 100}, {0, 35}, {100, 35}, {20, 100}};
    CmFailingSweep sweep;
    for (int64_t k = 0; !sweep.bComplete && k < 100; ++k) {
        // The value 1 marks a result that was not assigned. If the call threw, it would stay and
        // fail the comparison with null below.
        Region got = reinterpret_cast<Region>(1);
        sweep.Run(true, k, [&] { got = PD_PolygonRegion(star, &five, 1, 1); });
        EXPECT_FALSE(sweep.bThrown) << "allocation " << k;
        if (!sweep.bComplete) {
            EXPECT_EQ(got, nullptr) << "allocation " << k;
        }
        // The marker is no region and must not reach XDestroyRegion.
        if (got && got != reinterpret_cast<Region>(1))
            XDestroyRegion(got);
    }
    EXPECT_TRUE(sweep.bComplete);
    // Without this a sweep in which no allocation failed would pass without having tested
    // anything.
    EXPECT_GT(sweep.nFailures, 0);
}

TEST(Regions, ConstructorsAndQueries)
{
    // The right and bottom lie before the left and top. The side's length, 10, is laid off from
    // the left edge, so the box runs from 10 to 20 and not from 0 to 10.
    RECT rc = {10, 10, 0, 0};
    const ULONG a = CreateRectRgnIndirect(&rc);
    RECT box;
    EXPECT_EQ(GetRgnBox(a, &box), 20);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.right, 20);
    // Rectangles, boxes and points that are not there: nothing read or written.
    EXPECT_EQ(CreateRectRgnIndirect(nullptr), 0u);
    EXPECT_EQ(CreateEllipticRgnIndirect(nullptr), 0u);
    EXPECT_EQ(GetRgnBox(a, nullptr), 0);
    // Unlike the rectangle constructors above, missing points still give a handle, and it has to
    // be deleted.
    const ULONG none = CreatePolygonRgn(nullptr, 3, 0);
    EXPECT_EQ(GetRgnBox(none, &box), 0) << "an empty region";
    DeleteObject(none);
    // No points, or a negative count of them: an empty region, nothing read.
    const POINT tri[] = {{0, 0}, {30, 0}, {0, 30}};
    for (int n : {0, -1, -70000}) {
        const ULONG noPoints = CreatePolygonRgn(tri, n, 0);
        ASSERT_NE(noPoints, 0u) << n;
        EXPECT_EQ(GetRgnBox(noPoints, &box), 0) << n;
        DeleteObject(noPoints);
    }

    const ULONG plain = CreateRoundRectRgn(0, 0, 40, 20, 1, 10);
    EXPECT_EQ(GetRgnBox(plain, &box), 20);
    EXPECT_EQ(box.right, 40);
    // A null buffer asks for the size alone: a 32-byte header and 8 bytes for each rectangle, here
    // 32 + 8 = 40.
    const DWORD plainSize = GetRegionData(plain, 0, nullptr);
    EXPECT_EQ(plainSize, 40u) << "one rectangle";

    // The inscribed ellipse is symmetric about both centre lines.
    RECT er = {0, 0, 20, 10};
    const ULONG ell = CreateEllipticRgnIndirect(&er);
    // The region is borrowed from the handle; it is not destroyed here, and the handle is deleted
    // at the end of the test.
    Region e = DvGetRegion(ell);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(bool(XPointInRegion(e, x, y)), bool(XPointInRegion(e, 19 - x, y))) << x << "," << y;
            EXPECT_EQ(bool(XPointInRegion(e, x, y)), bool(XPointInRegion(e, x, 9 - y))) << x << "," << y;
        }
    EXPECT_TRUE(XPointInRegion(e, 10, 5));
    EXPECT_FALSE(XPointInRegion(e, 0, 0));

    // Region data: size, a buffer one byte short, then the rectangles.
    const DWORD size = GetRegionData(ell, 0, nullptr);
    EXPECT_EQ(size, 32 + 8 * DWORD(e->numRects));
    // The 8 extra bytes are a guard: buf[size] is the first byte past the record and must keep its
    // 0xEE.
    std::vector<uint8_t> buf(size + 8, 0xEE);
    RGNDATA* data = reinterpret_cast<RGNDATA*>(buf.data());
    EXPECT_EQ(GetRegionData(ell, size - 1, data), 0u);
    EXPECT_EQ(buf[0], 0xEE) << "nothing written";
    EXPECT_EQ(GetRegionData(ell, size, data), size);
    EXPECT_EQ(data->rdh.nCount, DWORD(e->numRects));
    EXPECT_EQ(data->rdh.rcBound.right, e->extents.x2);
    int16_t first[4];
    // Xlib's box stores x1, x2, y1, y2, while the record has the top at index 1. A plain copy of
    // the box would put x2 there.
    std::memcpy(first, data->Buffer, sizeof(first));
    EXPECT_EQ(first[1], e->rects[0].y1);
    EXPECT_EQ(buf[size], 0xEE);
    EXPECT_EQ(GetRegionData(0, 100, data), 0u);

    for (ULONG h : {a, plain, ell})
        DeleteObject(h);

    // The result is 0 for an overlap and 1 for none. The spans 0 to 10 and 5 to 15 share 5 to 10,
    // a width of 5.
    XRectangle r1 = {0, 0, 10, 10}, r2 = {5, 5, 10, 10}, out;
    EXPECT_EQ(XIntersectRect(&r1, &r2, &out), 0);
    EXPECT_EQ(out.width, 5);
    XRectangle r3 = {20, 20, 5, 5};
    EXPECT_EQ(XIntersectRect(&r1, &r3, &out), 1);
    EXPECT_EQ(out.width, 0);
}

TEST(Regions, CombineModes)
{
    // The squares overlap from 15 to 20: (17,17) is in both, (12,12) only in a and (25,25) only in
    // b. The cases thus tell apart mode 1 as intersection, 2 as union, 3 as exclusive or and 4 as
    // a without b.
    const ULONG a = CreateRectRgn(10, 10, 20, 20);
    const ULONG b = CreateRectRgn(15, 15, 30, 30);
    struct Case {
        int mode;
        int x, y;
        bool in;
    } const kCases[] = {{1, 17, 17, true}, {1, 12, 12, false}, {2, 25, 25, true}, {3, 17, 17, false},
                        {3, 12, 12, true}, {4, 12, 12, true},  {4, 17, 17, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        const ULONG dest = CreateRectRgn(0, 0, 1, 1);
        EXPECT_EQ(CombineRgn(dest, a, b, c.mode), 1);
        EXPECT_EQ(bool(XPointInRegion(DvGetRegion(dest), c.x, c.y)), c.in);
        DeleteObject(dest);
    }
    const ULONG dest = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(CombineRgn(dest, a, b, 5), 1);
    // Neither source holds (0,0), so finding it shows that mode 5 left the destination alone. The
    // return value is 1 here too and does not tell the difference.
    EXPECT_TRUE(XPointInRegion(DvGetRegion(dest), 0, 0));
    // A handle that names no region leaves the destination as it is.
    const ULONG stale = CreateRectRgn(0, 0, 1, 1);
    DeleteObject(stale);
    EXPECT_EQ(CombineRgn(dest, a, stale, 1), 1);
    EXPECT_EQ(CombineRgn(dest, stale, b, 2), 1);
    EXPECT_TRUE(XPointInRegion(DvGetRegion(dest), 0, 0));
    EXPECT_FALSE(XPointInRegion(DvGetRegion(dest), 17, 17));
    for (ULONG h : {a, b, dest})
        DeleteObject(h);

    // It starts at 7, which is neither outcome, so both the -1 for a refused count and the 0 for
    // success must have been written.
    int flag = 7;
    EXPECT_EQ(AS_MakeRgnData(-1, nullptr, &flag), nullptr);
    EXPECT_EQ(flag, -1);
    // The gap between x = 5 and x = 10 shows that the rectangles are joined as they are and not
    // replaced by their bounding box.
    const tagTSRect16 rects[] = {{0, 0, 5, 5}, {10, 0, 15, 5}};
    Region r = AS_MakeRgnData(2, rects, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_TRUE(XPointInRegion(r, 12, 2));
    EXPECT_FALSE(XPointInRegion(r, 7, 2));
    XDestroyRegion(r);
    // Rectangles without width or height add nothing, inverted ones too.
    const tagTSRect16 kEmpty[] = {{20, 0, 10, 5}, {0, 8, 5, 2}, {0, 0, 5, 0}};
    for (const tagTSRect16& rc : kEmpty) {
        Region made = AS_MakeRgnData(1, &rc, &flag);
        Region created = XvCreateRegion(nullptr, 1, &rc);
        EXPECT_TRUE(XEmptyRegion(made)) << rc.left << "," << rc.top;
        EXPECT_TRUE(XEmptyRegion(created)) << rc.left << "," << rc.top;
        XDestroyRegion(made);
        XDestroyRegion(created);
    }
}

}  // namespace

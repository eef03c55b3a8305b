// Arc geometry: angles at the mid-edges, arc extents by direction, the
// points of the inscribed ellipse, which lie on it and give back their
// angle; arcs, pies and pens drawn on a private Xvfb and read back; the
// drawing operations' failures in the module trace.
#include <gtest/gtest.h>

#include "appshare/common/XGop.h"
#include "appshare/common/tests/ViewerTestSupport.h"
#include "appshare/common/tests/ViewerX11.h"
#include "appshare/common/XvImage.h"
#include "docshare/gdi/tests/XServerIds.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/XRgnFrame.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace appshare;

// Degrees run counter-clockwise from the right although y grows downwards: in the square of 100
// with its centre at (50, 50), the top middle (50, 0) is 90 and the bottom middle (50, 100) is
// 270.
TEST(XGop, AnglesOfTheMidEdges)
{
    struct Case {
        int x, y, angle;
    } cases[] = {{100, 50, 0}, {50, 0, 90}, {0, 50, 180}, {50, 100, 270}, {100, 0, 45}, {0, 100, 225}};
    for (const Case& c : cases)
        EXPECT_EQ(c.angle, XCalcAngle(0, 0, 100, 100, c.x, c.y)) << c.x << "," << c.y;
    // A wide ellipse is scaled to a circle first: its corner direction is 45.
    EXPECT_EQ(45, XCalcAngle(0, 0, 200, 100, 200, 0));
    // Rectangles with a zero half axis give an angle, not a fault.
    EXPECT_EQ(90, XCalcAngle(0, 50, 100, 50, 50, 10));
    // No width, centre (50, 50): the point (80, 50) lies straight to the right, hence 0.
    EXPECT_EQ(0, XCalcAngle(50, 0, 50, 100, 80, 50));
    // Rectangle and point coincide, so there is no direction to measure; 90 is the fixed answer
    // for that case.
    EXPECT_EQ(90, XCalcAngle(5, 5, 5, 5, 5, 5));
}

// The sign of the extent carries the direction. From 90 to 0 the difference is -90: clockwise
// keeps it, counter-clockwise adds 360 and gives 270. With equal radials the difference is 0,
// which stands for the whole ellipse, and the extent is then +360 in both directions.
TEST(XGop, ArcExtentsFollowTheDirection)
{
    struct Case {
        int x1, y1, x2, y2, dir, start, extent;
    } cases[] = {
        {50, 0, 100, 50, 1, 90, 270},   // start 90, end 0, counter-clockwise
        {50, 0, 100, 50, 2, 90, -90},   // clockwise
        {100, 50, 50, 0, 1, 0, 90},
        {100, 50, 50, 0, 2, 0, -270},
        {50, 0, 50, 0, 1, 90, 360},     // equal radials: a full ellipse
        {50, 0, 50, 0, 2, 90, 360},
    };
    for (const Case& c : cases) {
        // -1 is no expected value in the table, so an output left unwritten fails the check.
        int start = -1, extent = -1;
        XCalcArcAngles(0, 0, 100, 100, c.x1, c.y1, c.x2, c.y2, c.dir, &start, &extent);
        EXPECT_EQ(c.start, start);
        EXPECT_EQ(c.extent, extent) << c.dir;
    }
}

// Goes from an angle to a point and back again, so XCalculateArcPoint and XCalcAngle must agree on
// where 0 lies, on the direction of turning and on the scaling of unequal axes.
TEST(XGop, ArcPointsLieOnTheEllipseAndGiveBackTheirAngle)
{
    // A circle, an ellipse twice as wide as high, and one with its centre at (-100, 60) and half
    // axes of 200 and 50, which brings in negative coordinates and a centre off the origin.
    struct Rect {
        int l, t, r, b;
    } rects[] = {{0, 0, 200, 200}, {0, 0, 400, 200}, {-300, 10, 100, 110}};
    for (const Rect& rc : rects) {
        // The halves are integer divisions; the sums of opposite edges are even in these three
        // rectangles, so the centres are exact. A rectangle with an odd sum would shift the centre
        // by half a pixel.
        const double cx = (rc.l + rc.r) / 2, cy = (rc.t + rc.b) / 2, a = rc.r - cx, b = rc.b - cy;
        // Covers three turns, negative angles included. 7 shares no factor with 360, so the later
        // turns test new directions instead of repeating the first.
        for (int angle = -360; angle < 720; angle += 7) {
            int x = 0, y = 0;
            XCalculateArcPoint(rc.l, rc.t, rc.r, rc.b, angle, &x, &y);
            // The ellipse equation, 1 on the curve. A shift of d pixels along x changes the sum by
            // about 2d/a at most, so a pixel and a half is 3/a, and likewise 3/b for y; with both
            // half axes at 100 the tolerance is 0.06.
            const double on = std::pow((x - cx) / a, 2) + std::pow((y - cy) / b, 2);
            // Within a pixel and a half of the curve, coordinates truncated.
            EXPECT_NEAR(1.0, on, 3.0 * (1.0 / a + 1.0 / b)) << angle << ": " << x << "," << y;
            const int back = XCalcAngle(rc.l, rc.t, rc.r, rc.b, x, y);
            // The remainder of a negative number is negative in C++, hence the added 360: -353
            // becomes 7, and 367 becomes 7 as well.
            const int want = ((angle % 360) + 360) % 360;
            int diff = std::abs(back - want);
            // Takes the shorter way round the circle: 359 against 1 differs by 358, which counts
            // as 2.
            diff = std::min(diff, 360 - diff);
            EXPECT_LE(diff, 2) << angle << " came back as " << back;
        }
    }
    int x = 7, y = 8;
    XCalculateArcPoint(0, 0, 100, 100, -400, &x, &y);
    EXPECT_EQ(7, x) << "below -360: untouched";
    EXPECT_EQ(8, y);
    // Just y is checked: without height the point can move along the centre line and nowhere else.
    XCalculateArcPoint(0, 50, 100, 50, 30, &x, &y);
    EXPECT_EQ(50, y) << "a zero-height ellipse keeps to its centre line";
}

// The figure walk of path orders: a closed figure returns to its start and
// goes on, a later move-to begins the next figure, Bezier groups give 10
// points from the current one, a group cut short ends the path.
TEST(XGop, PathFiguresAndTheirPoints)
{
    typedef std::vector<std::pair<int, int>> Points;
    struct Case {
        const char* what;
        // Points and types run in parallel, one type for each point. In the types 6 moves, 2 draws
        // a line, 3 draws a line and closes the figure, and 4 is a Bezier point.
        std::vector<tagTSPoint16> points;
        std::vector<uint8_t> types;
        std::vector<Points> figures;
    } const kCases[] = {
        {"a close goes back to the start and the walk goes on",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
         {6, 2, 3, 2},
         {{{0, 0}, {10, 0}, {10, 10}, {0, 0}, {0, 10}}}},
        {"two figures", {{0, 0}, {5, 0}, {0, 9}, {5, 9}}, {6, 2, 6, 2}, {{{0, 0}, {5, 0}}, {{0, 9}, {5, 9}}}},
        {"a group cut short ends the path", {{0, 0}, {5, 5}, {9, 9}}, {6, 4, 4}, {{{0, 0}}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const auto count = static_cast<unsigned short>(c.points.size());
        std::vector<Points> got;
        int index = 0;
        // The two passes a caller makes for each figure: count with no output array, size the
        // buffer, then walk again to fill it. The index carries the position from one figure to
        // the next.
        while (index < count) {
            // The counting pass works on a copy, so the check can tell whether it moved the index;
            // the filling pass below must start from the same place.
            int probe = index;
            const int n = appshare::XCalcPolygonPoints(count, c.points.data(), c.types.data(), &probe, nullptr);
            EXPECT_EQ(index, probe) << "counting moves nothing";
            // Without points there is nothing to fill and the index would stay where it is, so the
            // loop has to end here.
            if (n <= 0)
                break;
            std::vector<XPoint> pts(size_t(n) + 1);
            // This pass gets the real index and moves it past the figure. Its result must equal
            // the counted n, since the buffer was sized from it.
            ASSERT_EQ(n, appshare::XCalcPolygonPoints(count, c.points.data(), c.types.data(), &index, pts.data()));
            Points figure;
            for (int k = 0; k < n; ++k)
                figure.push_back({pts[size_t(k)].x, pts[size_t(k)].y});
            got.push_back(figure);
        }
        EXPECT_EQ(c.figures, got);
    }
    // A move-to and one group: the start and the curve's 10 points, the first
    // of which repeats the start; the weights are single precision (a
    // double's 82 at point 3 is 81 here).
    const std::vector<tagTSPoint16> curve = {{0, 0}, {2, 0}, {315, 0}, {300, 0}};
    // One move-to and a full group of three Bezier points: 1 + 10 = 11 points out.
    const uint8_t types[4] = {6, 4, 4, 4};
    XPoint pts[11];
    int index = 0;
    ASSERT_EQ(11, appshare::XCalcPolygonPoints(4, curve.data(), types, &index, pts));
    EXPECT_EQ(0, pts[1].x);
    // The curve's 10 points are 9 steps apart, so point 3 lies at t = 1/3: 0.889 from the first
    // control point, 70 from the second and 11.111 from the end make 82. Single precision falls
    // just short of it and the cut to an integer gives 81. Changing the arithmetic to double would
    // move drawn curves by a pixel.
    EXPECT_EQ(81, pts[4].x);
    EXPECT_EQ(300, pts[10].x);
    // The four input points are used up, so a caller's loop ends after this figure.
    EXPECT_EQ(4, index);
}

// Draws into an off-screen pixmap of 120 x 120 through one graphics context that the calls of a
// test share. Settings made by one drawing call therefore stay in force for the next unless
// something resets them.
class ArcDrawing : public test::ViewerX24 {
protected:
    void SetUp() override
    {
        ViewerX24::SetUp();
        // Without a display there is nothing to create; TearDown makes the same test before it
        // frees.
        if (!m_dpy)
            return;
        m_px = XCreatePixmap(m_dpy, DefaultRootWindow(m_dpy), 120, 120, 24);
        m_gc = XCreateGC(m_dpy, m_px, 0, nullptr);
        Clear();
    }
    void TearDown() override
    {
        // The context and the pixmap belong to this display, so they go before the base's own
        // TearDown.
        if (m_dpy) {
            XFreeGC(m_dpy, m_gc);
            XFreePixmap(m_dpy, m_px);
        }
        ViewerX24::TearDown();
    }
    // Resets function and fill style first, because a leftover raster operation or tile would keep
    // the fill from giving plain black. It does not touch the clip mask; tests that frame a region
    // reset that themselves.
    void Clear()
    {
        XSetFunction(m_dpy, m_gc, GXcopy);
        XSetFillStyle(m_dpy, m_gc, FillSolid);
        XSetForeground(m_dpy, m_gc, 0);
        XFillRectangle(m_dpy, m_px, m_gc, 0, 0, 120, 120);
    }
    // Whether any pixel within a pixel of (x, y) is drawn.
    bool Drawn(int x, int y)
    {
        // The 3 x 3 square must lie wholly inside the pixmap or the X server refuses the read, so
        // x and y have to stay within 1 to 118.
        XImage* img = XGetImage(m_dpy, m_px, x - 1, y - 1, 3, 3, AllPlanes, ZPixmap);
        bool any = false;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                any = any || XGetPixel(img, i, j) != 0;
        XDestroyImage(img);
        return any;
    }

    Pixmap m_px = 0;
    GC m_gc = nullptr;
    tagXvPalette m_pal = {};
};

// Rectangle (10, 10, 110, 110): mid-edges at (110, 60), (60, 10), (10, 60),
// (60, 110); the point at 45 degrees near (95, 25).
TEST_F(ArcDrawing, ArcsRunTheirDirectionAndANullPenDrawsNothing)
{
    const tagTSRect16 rc = {10, 10, 110, 110};
    // The radials name the arc's start and end, in this order. From up to right is 270 degrees
    // counter-clockwise (direction 1) and 90 degrees clockwise (direction 2).
    const tagTSPoint16 up = {60, 10}, right = {110, 60};
    // Style 0 is a solid line. White on the black ground makes drawn pixels nonzero, which is what
    // Drawn looks for.
    const tagTSPen pen = {0, 1, 0, 0, {255, 255, 255}};
    XStrokeArc(m_dpy, m_gc, m_px, &m_pal, rc, up, right, 1, {0, 0, 0}, {255, 255, 255}, 1, 13, &pen);
    EXPECT_TRUE(Drawn(10, 60)) << "counter-clockwise from 90 to 0 passes 180";
    EXPECT_TRUE(Drawn(60, 110));
    EXPECT_FALSE(Drawn(95, 25)) << "and leaves out the first quadrant";
    Clear();
    XStrokeArc(m_dpy, m_gc, m_px, &m_pal, rc, up, right, 2, {0, 0, 0}, {255, 255, 255}, 1, 13, &pen);
    EXPECT_TRUE(Drawn(95, 25)) << "clockwise: the first quadrant only";
    EXPECT_FALSE(Drawn(10, 60));
    Clear();
    XStrokeArc(m_dpy, m_gc, m_px, &m_pal, rc, up, up, 2, {0, 0, 0}, {255, 255, 255}, 1, 13, &pen);
    EXPECT_TRUE(Drawn(95, 25) && Drawn(10, 60) && Drawn(60, 110)) << "equal radials: the whole ellipse";
    Clear();
    // Pen style 5 is the null pen. The arc and the pie go to the same cleared pixmap, so one check
    // covers both: the centre, where the pie's radii would meet, and two points at the rim.
    const tagTSPen null = {5, 1, 0, 0, {255, 255, 255}};
    XStrokeArc(m_dpy, m_gc, m_px, &m_pal, rc, up, up, 1, {0, 0, 0}, {255, 255, 255}, 1, 13, &null);
    XStrokePie(m_dpy, m_gc, m_px, &m_pal, rc, up, right, 1, {0, 0, 0}, {255, 255, 255}, 1, 13, &null);
    EXPECT_FALSE(Drawn(60, 60) || Drawn(60, 11) || Drawn(109, 60)) << "null pens draw nothing";
    XStrokePie(m_dpy, m_gc, m_px, &m_pal, rc, up, right, 2, {0, 0, 0}, {255, 255, 255}, 1, 13, &pen);
    // Halfway points of the two radii: (60, 35) lies between the centre (60, 60) and the top (60,
    // 10), (85, 60) between the centre and the right edge.
    EXPECT_TRUE(Drawn(60, 35) && Drawn(85, 60)) << "the pie's radii";
    // A rectangle without width or height still gives a pie its radii and
    // a chord its chord; one of negative height gives nothing.
    Clear();
    // The ellipse shrinks to the point (60, 60), yet the halfway points are still drawn. The radii
    // must therefore run towards the radial points themselves and not stop at the ellipse.
    const tagTSRect16 point = {60, 60, 60, 60};
    XStrokePie(m_dpy, m_gc, m_px, &m_pal, point, up, right, 2, {0, 0, 0}, {255, 255, 255}, 1, 13, &pen);
    EXPECT_TRUE(Drawn(60, 35) && Drawn(85, 60)) << "the radii of a pie without size";
    const tagTSRect16 flat = {10, 100, 110, 100};
    XStrokeChord(m_dpy, m_gc, m_px, &m_pal, flat, {10, 100}, {110, 100}, 1, {0, 0, 0}, {255, 255, 255}, 1, 13,
                 &pen);
    EXPECT_TRUE(Drawn(30, 100)) << "the chord of a flat rectangle";
    Clear();
    // Top 110 lies below bottom 10. The points checked afterwards are the middles of the two radii
    // and, at (85, 35), the middle of the chord from (60, 10) to (110, 60).
    const tagTSRect16 upsideDown = {10, 110, 110, 10};
    XStrokePie(m_dpy, m_gc, m_px, &m_pal, upsideDown, up, right, 2, {0, 0, 0}, {255, 255, 255}, 1, 13, &pen);
    XStrokeChord(m_dpy, m_gc, m_px, &m_pal, upsideDown, up, right, 2, {0, 0, 0}, {255, 255, 255}, 1, 13, &pen);
    EXPECT_FALSE(Drawn(60, 35) || Drawn(85, 60) || Drawn(85, 35)) << "an inverted rectangle draws nothing";
}

TEST_F(ArcDrawing, PiesFillWithTheBrushAndPensTakeTheirDashes)
{
    const tagTSRect16 rc = {10, 10, 110, 110};
    tagTSBrush brush = {};
    brush.style = 0;
    brush.color = {255, 0, 0};
    // Clockwise from the top to the right is the upper right quarter: (80, 40) lies in it and (40,
    // 80) in the one opposite.
    EXPECT_EQ(0, XFillPie(m_dpy, m_gc, m_px, &m_pal, rc, {60, 10}, {110, 60}, 2, {0, 0, 0}, {0, 0, 0}, &brush, 0, 0,
                          0, nullptr, nullptr, nullptr));
    EXPECT_TRUE(Drawn(80, 40));
    EXPECT_FALSE(Drawn(40, 80)) << "outside the quarter";
    EXPECT_EQ(2, XFillPie(m_dpy, m_gc, m_px, &m_pal, rc, {60, 10}, {110, 60}, 2, {0, 0, 0}, {0, 0, 0}, nullptr, 0, 0,
                          0, nullptr, nullptr, nullptr))
        << "no brush";
    Clear();
    const tagTSRect16 inverted = {110, 10, 10, 110};
    // Equal radials ask for the whole ellipse, so a rectangle taken with its sides swapped would
    // fill the centre. The result is still 0: success does not mean that something was drawn.
    EXPECT_EQ(0, XFillPie(m_dpy, m_gc, m_px, &m_pal, inverted, {60, 10}, {60, 10}, 2, {0, 0, 0}, {0, 0, 0}, &brush,
                          0, 0, 0, nullptr, nullptr, nullptr));
    EXPECT_FALSE(Drawn(60, 60) || Drawn(110, 60) || Drawn(5, 5)) << "a rectangle of negative width fills nothing";

    // Pen style 3 (dash-dot) with mix mode 2 (opaque) draws double dashes.
    const tagTSPen dashDot = {3, 1, 0, 0, {255, 255, 255}};
    XStrokeArc(m_dpy, m_gc, m_px, &m_pal, rc, {60, 10}, {60, 10}, 1, {0, 0, 0}, {255, 255, 255}, 2, 13, &dashDot);
    XGCValues v;
    // Reads the settings the stroke left in the context, not pixels; this depends on XStrokeArc
    // not restoring the line style when it is done.
    ASSERT_TRUE(XGetGCValues(m_dpy, m_gc, GCLineStyle | GCFunction, &v));
    EXPECT_EQ(LineDoubleDash, v.line_style);
    EXPECT_EQ(GXcopy, v.function) << "rop2 13 is a copy of the pen";
}

// A store of brush tiles in place of the viewer's pixmap cache: every tile
// it gives is a 4 x 4 pixmap of one colour, its own until the end.
class SolidTiles : public IXBrushTiles {
public:
    explicit SolidTiles(unsigned long pixel) : m_pixel(pixel) {}
    // Ignores the brush's size, colours and bits, so a green pixel can come from nowhere but this
    // store. The store keeps ownership of the tile: a fill must not free it, or Free would release
    // the same pixmap again.
    Pixmap BrushTile(Display* display, Drawable drawable, tagXvPalette*, int, int, int, tagTSColor, tagTSColor,
                     const tagTSColorRGB*, const uint8_t*) override
    {
        const Pixmap px = XCreatePixmap(display, drawable, 4, 4, 24);
        GC gc = XCreateGC(display, px, 0, nullptr);
        XSetForeground(display, gc, m_pixel);
        XFillRectangle(display, px, gc, 0, 0, 4, 4);
        XFreeGC(display, gc);
        m_given.push_back(px);
        return px;
    }
    // To be called once, after the last fill and while the display is still open. The list keeps
    // its entries, so a second call would free them again.
    void Free(Display* display)
    {
        for (Pixmap px : m_given)
            XFreePixmap(display, px);
    }
    // Also serves as the call counter: its size grows by one with each tile asked for.
    std::vector<Pixmap> m_given;

private:
    unsigned long m_pixel;
};

// A brush bitmap deeper than 1 bit takes its tile from the store the call
// is given: the frame, both path fills and the pie fill show the store's
// colour, not the bitmap's. The module's frames undo their brush: the fill
// solid again and a hatch's stipple freed.
TEST_F(ArcDrawing, DeepBrushBitmapsComeFromTheStoreGiven)
{
    tagXvPalette pal = {};
    pal.pModule = AsXBaseModule();
    SolidTiles tiles(0x00FF00);
    // Style 4 is a brush made from a bitmap; the depth of 24 passed with it below is what sends
    // the fills to the store.
    tagTSBrush brush = {};
    brush.style = 4;
    const std::vector<uint8_t> red(8 * 8 * 3, 0);  // black, were it read
    const tagTSRect16 box = {10, 10, 60, 60};
    // The square returns to its first point, and its last type 3 closes the figure as well.
    const tagTSPoint16 square[5] = {{10, 10}, {60, 10}, {60, 60}, {10, 60}, {10, 10}};
    const uint8_t types[5] = {6, 2, 2, 2, 3};
    // Reads one pixel and wants the exact colour, stricter than Drawn, which would accept a pixel
    // of another colour or a neighbour.
    auto green = [&](int x, int y) {
        XImage* img = XGetImage(m_dpy, m_px, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
        XDestroyImage(img);
        return p == 0x00FF00;
    };
    struct Case {
        const char* name;
        std::function<int()> fill;
        int x, y;
    } const kCases[] = {
        {"frame",
         [&] {
             // The frame is 3 pixels wide on a box that starts at 10, so (11, 11) lies in its
             // corner; the middle of the box stays empty. Raster operation 0xF0 copies the brush.
             return ::XFrameRegion(m_dpy, m_gc, m_px, 0, &pal, 1, &box, 3, 3, 0xF0, {}, {}, &brush, 8, 8, 24,
                                   nullptr, red.data(), 1, &box, &tiles);
         },
         11, 11},
        {"even-odd path",
         [&] {
             return XFillPath(m_dpy, m_gc, m_px, &pal, 1, {}, {}, &brush, 8, 8, 24, nullptr, red.data(), 5, square,
                              types, nullptr, &tiles);
         },
         30, 30},
        {"winding path",
         [&] {
             return XFillPath(m_dpy, m_gc, m_px, &pal, 2, {}, {}, &brush, 8, 8, 24, nullptr, red.data(), 5, square,
                              types, nullptr, &tiles);
         },
         30, 30},
        {"pie",
         [&] {
             // Equal radials make the pie the whole ellipse of the box, whose centre (35, 35) is
             // checked.
             return XFillPie(m_dpy, m_gc, m_px, &pal, box, {35, 10}, {35, 10}, 1, {}, {}, &brush, 8, 8, 24, nullptr,
                             red.data(), &tiles);
         },
         35, 35},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Clear();
        // A clip that an earlier case left on the shared context could cut off this one's fill.
        XSetClipMask(m_dpy, m_gc, None);
        const size_t given = tiles.m_given.size();
        EXPECT_EQ(0, c.fill());
        // Exactly one tile for each fill: none would mean the bitmap was read instead, and more
        // would mean the tile is asked for again on the way.
        EXPECT_EQ(given + 1, tiles.m_given.size());
        EXPECT_TRUE(green(c.x, c.y));
        // A fill style left at tiled would make the next fill with this context paint with the
        // tile.
        XGCValues v;
        ASSERT_TRUE(XGetGCValues(m_dpy, m_gc, GCFillStyle, &v));
        EXPECT_EQ(FillSolid, v.fill_style) << "the brush undone";
    }
    XSetClipMask(m_dpy, m_gc, None);
    // Style 2 is a hatch, which is drawn with a stipple and needs no tile from the store.
    brush.style = 2;
    brush.hatch = 1;
    EXPECT_EQ(0, ::XFrameRegion(m_dpy, m_gc, m_px, 0, &pal, 1, &box, 3, 3, 0xF0, {}, {}, &brush, 0, 0, 0, nullptr,
                                nullptr, 1, &box, &tiles));
    // The context still reports the stipple's id after the pixmap is gone, so whether it was freed
    // has to be asked of the server.
    XGCValues v;
    ASSERT_TRUE(XGetGCValues(m_dpy, m_gc, GCFillStyle | GCStipple, &v));
    EXPECT_EQ(FillSolid, v.fill_style);
    EXPECT_FALSE(PixmapAlive(m_dpy, v.stipple)) << "the hatch's stipple freed";
    tiles.Free(m_dpy);
}

// The X base's drawing failures, with the module's palette, in the module
// trace as the module words them (read back once); a palette of no module
// tells nothing. A pen style 6 draws solid, as the X base's pens do.
TEST_F(ArcDrawing, DrawingFailuresInTheModuleTrace)
{
    tagXvPalette pal = {};
    pal.pModule = AsXBaseModule();
    auto brushOf = [](uint8_t style, uint8_t hatch) {
        tagTSBrush b = {};
        b.style = style;
        b.hatch = hatch;
        return b;
    };
    const tagTSRect16 frame = {5, 5, 50, 50};
    const tagTSPoint16 points[3] = {{5, 5}, {20, 5}, {20, 20}};
    const uint8_t types[3] = {6, 8, 2};  // a move, a point of no known kind, a line
    // Taken before the first call; everything traced from here on is compared at once further
    // down.
    const size_t from = test::ModuleTraceTexts().size();

    // Each case holds the result and the trace texts of one call. The two are independent: several
    // failures below are traced and still return 0, so a caller cannot rely on the result alone.
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
        std::vector<std::string> lines;
    } const kCases[] = {
        {"hatch above 5",
         [&] {
             // Hatches run from 0 to 5, so 6 is the first one refused.
             const tagTSBrush b = brushOf(2, 6);
             return ::XCreateTsBrush(m_dpy, m_px, m_gc, &pal, {}, {}, &b, 0, 0, 0, nullptr, nullptr);
         },
         2, {"XCreateTsBrush - unknown hatch type 6"}},
        {"pattern of 4 x 4",
         [&] {
             // A pattern of the wrong size is reported, yet the brush call still returns 0, unlike
             // the other refused brushes here.
             const tagTSBrush b = brushOf(3, 0);
             return ::XCreateTsBrush(m_dpy, m_px, m_gc, &pal, {}, {}, &b, 4, 4, 1, nullptr, nullptr);
         },
         0, {"XCreateTsBrush - invalid pattern size 4,4"}},
        {"1-bit brush bitmap without data",
         [&] {
             // Style 4 splits by depth: with 1 bit it takes the bitmap path and fails with 3,
             // while the 24-bit case after it takes the pixmap path and fails with 4.
             const tagTSBrush b = brushOf(4, 0);
             return ::XCreateTsBrush(m_dpy, m_px, m_gc, &pal, {}, {}, &b, 8, 8, 1, nullptr, nullptr);
         },
         3, {"XCreateTsBrush create bitmap brush failed"}},
        {"24-bit brush bitmap without data",
         [&] {
             const tagTSBrush b = brushOf(4, 0);
             return ::XCreateTsBrush(m_dpy, m_px, m_gc, &pal, {}, {}, &b, 8, 8, 24, nullptr, nullptr);
         },
         4, {"XCreateTsBrush create pixmap brush failed"}},
        {"style 7",
         [&] {
             const tagTSBrush b = brushOf(7, 0);
             return ::XCreateTsBrush(m_dpy, m_px, m_gc, &pal, {}, {}, &b, 0, 0, 0, nullptr, nullptr);
         },
         5, {"Unknow brush style 7"}},
        {"pen style 9",
         [&] {
             const tagTSPen pen = {9, 1, 0, 0, {}};
             return ::XSetLineAttr(m_dpy, m_gc, &pal, &pen, 1);
         },
         1, {"XSetLineAttr invalid pen style 9"}},
        {"pen style 6 draws solid",
         [&] {
             // Together with the case before it: 6 is accepted without a word, 9 is refused with
             // 1.
             const tagTSPen pen = {6, 1, 0, 0, {}};
             return ::XSetLineAttr(m_dpy, m_gc, &pal, &pen, 1);
         },
         0, {}},
        {"no frame rectangles",
         [&] {
             const tagTSBrush b = brushOf(0, 0);
             return ::XFrameRegion(m_dpy, m_gc, m_px, 0, &pal, 0, nullptr, 2, 2, 0xF0, {}, {}, &b, 0, 0, 0,
                                   nullptr, nullptr, 1, &frame);
         },
         1, {"XFrameRegion invalid parameters numOfFrameRect=0, pFrameRectList=0"}},
        {"no clip list",
         [&] {
             const tagTSBrush b = brushOf(0, 0);
             return ::XFrameRegion(m_dpy, m_gc, m_px, 0, &pal, 1, &frame, 2, 2, 0xF0, {}, {}, &b, 0, 0, 0, nullptr,
                                   nullptr, -1, nullptr);
         },
         0, {"XFrameRegion create clip region failed"}},
        {"frame brush refused",
         [&] {
             // Two texts for one cause, the inner call's first: the brush names its style, then
             // the frame reports that it got no brush. The frame's text says XBlt, and the
             // comparison needs it exactly so.
             const tagTSBrush b = brushOf(7, 0);
             return ::XFrameRegion(m_dpy, m_gc, m_px, 0, &pal, 1, &frame, 2, 2, 0xF0, {}, {}, &b, 0, 0, 0, nullptr,
                                   nullptr, 1, &frame);
         },
         0, {"Unknow brush style 7", "XBlt create TS brush failed"}},
        {"the X base's blit without its brush",
         [&] {
             const tagTSBrush b = brushOf(7, 0);
             return ::XBlt(m_dpy, m_gc, m_px, 0, &pal, 0, 0, 10, 10, 0xF0, 0, 0, {}, {}, &b, 0, 0, 0, nullptr, 0, 0,
                           0, nullptr, nullptr);
         },
         0, {"Unknow brush style 7", "XBlt create TS brush failed"}},
        {"the X base's blit without its source",
         [&] {
             // 0xCC copies the source and uses no pattern, so the missing brush does no harm and
             // the missing source bits are the one failure reported.
             return ::XBlt(m_dpy, m_gc, m_px, 0, &pal, 0, 0, 10, 10, 0xCC, 0, 0, {}, {}, nullptr, 0, 0, 0, nullptr,
                           10, 10, 24, nullptr, nullptr);
         },
         0, {"XBlt create source pixmap from DIB failed"}},
        {"a path point of no known kind, counted and walked",
         [&] {
             // The same text is due twice because the path is walked twice, once to count its
             // points and once to fill them in.
             const tagTSPen pen = {0, 1, 0, 0, {255, 255, 255}};
             return XStrokePath(m_dpy, m_gc, m_px, &pal, 1, {}, {}, 13, &pen, 0, 3, points, types);
         },
         0, {"XCalcPolygonPoints - unknow path type 8", "XCalcPolygonPoints - unknow path type 8"}},
        {"no brush",
         [&] { return ::XCreateTsBrush(m_dpy, m_px, m_gc, &pal, {}, {}, nullptr, 0, 0, 0, nullptr, nullptr); }, -1,
         {}},
        {"no palette module",
         [&] {
             // The same call as the first case but with a palette of no module: the result stays 2
             // and the text is gone, so tracing has no say in the result.
             tagXvPalette plain = {};
             const tagTSBrush b = brushOf(2, 6);
             return ::XCreateTsBrush(m_dpy, m_px, m_gc, &plain, {}, {}, &b, 0, 0, 0, nullptr, nullptr);
         },
         2, {}},
    };
    std::vector<std::string> expected;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.result);
        ::XDestroyTsBrush(m_dpy, m_gc, nullptr, 0);
        // The frame cases set a clip on the shared context, which must not reach the next case.
        XSetClipMask(m_dpy, m_gc, None);
        // Collected in the order of the calls, since the final comparison checks order as well as
        // content; one extra text from a call makes it fail.
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    }
    // The figures' points when the module's memory has none to give.
    XAsSetAllocMem([](int) -> void* { return nullptr; });
    const tagTSPen pen = {0, 1, 0, 0, {255, 255, 255}};
    // Known types throughout, so the failed allocation is the one thing these two calls have to
    // report.
    const uint8_t lines[3] = {6, 2, 2};
    XStrokePath(m_dpy, m_gc, m_px, &pal, 1, {}, {}, 13, &pen, 0, 3, points, lines);
    tagTSBrush solid = brushOf(0, 0);
    EXPECT_EQ(0, XFillPath(m_dpy, m_gc, m_px, &pal, 2, {}, {}, &solid, 0, 0, 0, nullptr, nullptr, 3, points, lines,
                           nullptr, nullptr));
    // Has to come before the rest of the test, which would otherwise go on with an allocator that
    // gives nothing.
    XAsSetAllocMem(nullptr);
    expected.push_back("XStrokePath - alloc memory for 3 points failed");
    expected.push_back("XFillPath - alloc memory for 3 points failed");

    // Each text as written, with the line end the trace gives it.
    for (std::string& line : expected)
        line += "\n";
    EXPECT_EQ(test::ModuleTraceTextsSince(from), expected);

    // Assertions (a palette of no module, so the module trace stays as it
    // is): a pen style of no line, pen raster operations outside 1-16, and a
    // frame's step that is no fill (0xCC copies a source, which a frame has
    // not).
    const size_t asserted = test::TraceFileTexts("oxlog.log").size();
    tagXvPalette plain = {};
    const tagTSPen odd = {9, 1, 0, 0, {}};
    EXPECT_EQ(1, ::XSetLineAttr(m_dpy, m_gc, &plain, &odd, 1));
    // 0 and 17 lie just outside the valid 1 to 16: each asserts and falls back to a plain copy. 13
    // gives the same GXcopy as a valid operation, without an assertion.
    EXPECT_EQ(GXcopy, ::XGetRop2(0));
    EXPECT_EQ(GXcopy, ::XGetRop2(17));
    EXPECT_EQ(GXcopy, ::XGetRop2(13));
    const tagTSBrush b = brushOf(0, 0);
    EXPECT_EQ(0, ::XFrameRegion(m_dpy, m_gc, m_px, 0, &plain, 1, &frame, 2, 2, 0xCC, {}, {}, &b, 0, 0, 0, nullptr,
                                nullptr, 1, &frame));
    // 0x5A combines the brush with what is already there and needs no source, so it passes where
    // 0xCC asserts. Both return 0, which leaves the assertion count below to tell them apart.
    EXPECT_EQ(0, ::XFrameRegion(m_dpy, m_gc, m_px, 0, &plain, 1, &frame, 2, 2, 0x5A, {}, {}, &b, 0, 0, 0, nullptr,
                                nullptr, 1, &frame));
    XSetClipMask(m_dpy, m_gc, None);
    std::vector<std::string> assertions = test::TraceFileTexts("oxlog.log");
    assertions.erase(assertions.begin(), assertions.begin() + long(std::min(asserted, assertions.size())));
    // Matches the file name but not the line number after it, so edits that move code within those
    // files do not disturb the counts.
    auto count = [&](const std::string& file) {
        return std::count_if(assertions.begin(), assertions.end(), [&](const std::string& a) {
            return a.find("Assertion (FALSE) failed at file " + file + " line ") != std::string::npos;
        });
    };
    EXPECT_EQ(3, count("PenBrush.cpp")) << "the pen style and two raster operations";
    EXPECT_EQ(1, count("XRgnFrame.cpp")) << "the copy step of 0xCC only";
}

}  // namespace

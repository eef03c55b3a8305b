// Line orders: the raster operations against X's own definitions of its GC
// functions, the dashes of a segment, and the orders of every line packet
// decoded by a receiving protocol engine.
#include "appshare/host/tests/XhEngineSupport.h"

#include "appshare/host/XhLine.h"

namespace appshare {
// The viewer's arc geometry (its header's pen type clashes with the
// protocol test support's in this program).
void XCalculateArcPoint(int left, int top, int right, int bottom, int angle, int* pX, int* pY);

namespace {

using namespace test;
using appshare_test::PointList;
using appshare_test::RectList;

// X defines function f by its truth table: bit 3 - (2 * src + dst) of f.
uint8_t ApplyX(int f, uint8_t src, uint8_t dst)
{
    // Works on eight independent pixels at once, one per bit. For f = 3, bits 1 and 0 are set, and
    // they are reached just when s is 1, so the result is src itself (GXcopy). For f = 6, bits 2
    // and 1 are set, reached when s and d differ, which gives GXxor.
    uint8_t out = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int s = src >> bit & 1, d = dst >> bit & 1;
        out = uint8_t(out | (f >> (3 - (2 * s + d)) & 1) << bit);
    }
    return out;
}

TEST(XhLineRop, TablesFollowTheXFunctions)
{
    for (int f = 0; f < 16; ++f) {
        SCOPED_TRACE(f);
        // Pattern 0xF0, source 0xCC and destination 0xAA name the ternary
        // operations; a binary operation is 1 + its truth table over pen 1100
        // and destination 1010.
        EXPECT_EQ(ApplyX(f, 0xF0, 0xAA), TShareRop3FromXRelayPatternRop(uint8_t(f)));
        // An image operation reads the source operand where a pattern operation reads the pattern,
        // so GXcopy is 0xF0 in the check above and 0xCC here.
        EXPECT_EQ(ApplyX(f, 0xCC, 0xAA), TShareRop3FromXRelayImageRop(uint8_t(f)));
        // The mask drops the upper half, which functions such as GXset also fill. GXcopy gives
        // 0x0C, so 13, and GXxor gives 0x0C ^ 0x0A = 6, so 7; these are the rop2 values that the
        // orders further down expect.
        EXPECT_EQ(1 + (ApplyX(f, 0x0C, 0x0A) & 0x0F), TShareRop2FromXRelayRop(uint8_t(f)));
    }
    // Out of range: reported, taken as GXclear.
    EXPECT_EQ(1, TShareRop2FromXRelayRop(20));
    EXPECT_EQ(0, TShareRop3FromXRelayPatternRop(16));
    // The mix mode follows the line style of the GC: 1 stays 1, 2 stays 2, and 0 becomes 2. The
    // default mix of Line() below rests on the last of these.
    EXPECT_EQ(1, TShareBkMixMode(1));
    EXPECT_EQ(2, TShareBkMixMode(2));
    EXPECT_EQ(2, TShareBkMixMode(0));
    // Style 2 still maps to pen style 0, because dashes are sent as cut-up paths and not as a
    // styled pen.
    EXPECT_EQ(0, TSharePenStyle(2));
}

TEST(XhLineDash, DashesOfOneSegment)
{
    // The offset says how far into the dash pattern the segment starts, and next is the offset to
    // hand to the segment after it. With [4, 6] the period is 10: 25 pixels from offset 0 leave 5,
    // and 20 pixels from offset 7 end at 27, so 7 again. From offset 7 three pixels of gap remain,
    // which puts the first dash at 3.
    struct Case {
        const char* name;
        XSegment segment;
        std::vector<uint8_t> dash;
        int offset;
        std::vector<TSPoint16> points;
        int next;
    } const kCases[] = {
        {"[4, 6] over 25", {0, 0, 25, 0}, {4, 6}, 0, {{0, 0}, {4, 0}, {10, 0}, {14, 0}, {20, 0}, {24, 0}}, 5},
        {"one length serves twice", {0, 0, 12, 0}, {3}, 0, {{0, 0}, {3, 0}, {6, 0}, {9, 0}}, 0},
        {"starting inside the gap", {0, 0, 0, 20}, {4, 6}, 7, {{0, 3}, {0, 7}, {0, 13}, {0, 17}}, 7},
        {"the last dash cut at the end", {0, 0, 22, 0}, {4, 6}, 0, {{0, 0}, {4, 0}, {10, 0}, {14, 0}, {20, 0}, {22, 0}},
         2},
        // The first dash runs on past the end, and past the 16-bit field.
        {"a first dash past the 16-bit edge", {32760, 0, 32767, 0}, {100}, 0, {{32760, 0}, {32767, 0}}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TSPoint16* pointsOut = nullptr;
        uint8_t* typesOut = nullptr;
        // Starting at -1 tells an output that was written from one that was left alone, since 0 is
        // a valid next offset.
        int count = -1, next = -1;
        CXhAsce::CreateDashPointListFromSegment(&c.segment, &pointsOut, &typesOut, c.dash.data(), int(c.dash.size()),
                                                c.offset, &count, &next);
        // The function hands over two arrays that the caller has to free with delete[]; taking
        // them here frees them even when the assertion below leaves the test.
        const std::unique_ptr<TSPoint16[]> points(pointsOut);
        const std::unique_ptr<uint8_t[]> types(typesOut);
        // The count has to be right before the loop, which indexes both returned arrays up to the
        // expected size.
        ASSERT_EQ(int(c.points.size()), count);
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(c.points[i].x, points[i].x) << i;
            EXPECT_EQ(c.points[i].y, points[i].y) << i;
            // Points come in pairs: an even index opens a dash with a move and the odd one after
            // it draws to the dash's end, so the gaps are never drawn.
            EXPECT_EQ(i % 2 ? kPathLineTo : kPathMoveTo, types[i]);
        }
        EXPECT_EQ(c.next, next);
    }
    // Nothing for an empty list, a zero period, a point or no segment.
    const uint8_t zero[] = {0, 0};
    const uint8_t dashes[] = {4, 6};
    const XSegment diagonal{0, 0, 9, 9}, point{5, 5, 5, 5};
    int count = -1;
    TSPoint16* points = nullptr;
    uint8_t* types = nullptr;
    // The four calls share the same outputs and are checked once after the last, so a write by any
    // of them would show. They also pass null for the next offset.
    CXhAsce::CreateDashPointListFromSegment(nullptr, &points, &types, dashes, 2, 0, &count, nullptr);
    CXhAsce::CreateDashPointListFromSegment(&diagonal, &points, &types, nullptr, 2, 0, &count, nullptr);
    CXhAsce::CreateDashPointListFromSegment(&diagonal, &points, &types, zero, 2, 0, &count, nullptr);
    // This call gives a dash length of 0 along with a segment whose ends coincide.
    CXhAsce::CreateDashPointListFromSegment(&point, &points, &types, zero + 0, 0, 0, &count, nullptr);
    EXPECT_EQ(-1, count);
    EXPECT_EQ(nullptr, points);
    EXPECT_EQ(nullptr, types);
    // Without memory for the dashes no output is touched.
    const uint8_t dash[] = {4, 6};
    const XSegment line{0, 0, 25, 0};
    int next = -1;
    // The failure is switched on for this one call and off again with -1 before the checks, so
    // that what runs afterwards can allocate as usual.
    CmFailAllocationsAfter(0);
    CXhAsce::CreateDashPointListFromSegment(&line, &points, &types, dash, 2, 0, &count, &next);
    CmFailAllocationsAfter(-1);
    EXPECT_EQ(-1, count);
    EXPECT_EQ(-1, next);
    EXPECT_EQ(nullptr, points);
}

// The foreground and background of the GC in the packets below. The pen is expected in the
// foreground colour; the orders also carry both, the background first, as TSColor{0, 0, 90} and
// TSColor{200, 0, 0}.
constexpr TSColorRGB kRed{200, 0, 0};
constexpr TSColorRGB kBlue{0, 0, 90};

// A line packet over one clip box with a GC of GXcopy.
Pdu LinePdu(uint16_t type, int16_t planes = 24, uint8_t rop = 3, uint32_t planeMask = 0xFFFFFF, uint16_t width = 0,
            uint8_t style = 0, uint16_t dashOffset = 0, std::vector<uint8_t> dashes = {})
{
    Pdu p(type);
    // Fields are written in the order the engine reads them. The defaults give a solid GXcopy line
    // of width 0 with the plane mask fully set.
    p.visual(planes).region({{0, 0, 200, 100}}).gcLine(rop, style, planeMask, width, kRed, kBlue, dashOffset, dashes);
    // The packet stops after the clip box. The caller has to append the list itself: a 32-bit
    // count and then 16-bit coordinates.
    p.box(0, 0, 200, 100);
    return p;
}

// Matches both the region and the box of LinePdu, so it is the single clip rectangle expected in
// the orders. The helpers below hand out its address.
const TSRect16 kClip{0, 0, 200, 100};

appshare::TSPen Pen(uint8_t width, TSColorRGB c)
{
    appshare::TSPen pen{};
    pen.width = width;
    pen.color = TSColor{c.red, c.green, c.blue};
    return pen;
}

// The expected text of one line order. The defaults are those of a solid GXcopy line: mix 2 for
// style 0, rop2 13 for GXcopy, and width 1, which is what an X width of 0 becomes.
std::string Line(int x0, int y0, int x1, int y1, uint8_t mix = 2, uint8_t rop2 = 13, uint8_t width = 1)
{
    const appshare::TSPen pen = Pen(width, kRed);
    return Call("line", kShare, 0, 0, mix, x0, y0, x1, y1, TSColor{0, 0, 90}, TSColor{200, 0, 0}, rop2, &pen,
                RectList{1, &kClip});
}

// The expected text of a path. Types run parallel to the points: 6 moves, 2 draws a line, and 3
// draws a line and closes the figure. The pen colour is a parameter because the XOR cases replace
// it.
std::string Path(std::vector<TSPoint16> points, std::vector<uint8_t> types, uint8_t rop2 = 13,
                 TSColorRGB penColor = kRed)
{
    const appshare::TSPen pen = Pen(1, penColor);
    TSBrush brush{};
    brush.style = 1;
    return Call("path", kShare, 0, 0, 1, 0, 1, TSColor{0, 0, 90}, TSColor{200, 0, 0}, rop2, &pen, 0, &brush, 0, 0, 0,
                appshare_test::ColorTable{0, nullptr}, Span{nullptr, 0}, PointList{int64_t(points.size()), points.data()},
                Span{types.data(), types.size()}, RectList{1, &kClip});
}

// Right and bottom are exclusive here, unlike the width and height that a rectangle packet
// carries.
std::string Rect(int l, int t, int r, int b, uint8_t rop2 = 13, TSColorRGB penColor = kRed)
{
    const appshare::TSPen pen = Pen(1, penColor);
    TSBrush brush{};
    brush.style = 1;
    return Call("rectangle", kShare, 0, 0, 2, l, t, r, b, TSColor{0, 0, 90}, TSColor{200, 0, 0}, rop2, &pen, &brush, 0,
                0, 0, appshare_test::ColorTable{0, nullptr}, Span{nullptr, 0}, RectList{1, &kClip});
}

TEST(XhLineOrders, ShortListsGoOneByOneLongOnesAsAPath)
{
    struct Case {
        const char* name;
        Pdu pdu;
        std::vector<std::string> orders;
    };
    // The packet type selects the list: 113 a polyline, 114 segments, 115 rectangles. The last
    // three rectangle packets have 8 planes and plane mask 1, which makes a plain copy touch one
    // plane out of eight.
    Pdu two = LinePdu(113), three = LinePdu(113), segs = LinePdu(114), segs3 = LinePdu(114), rect = LinePdu(115),
        rect3 = LinePdu(115), xorRect = LinePdu(115, 8, 3, 1), noXor = LinePdu(115, 8, 6, 1),
        pastSet = LinePdu(115, 8, 20, 1), empty = LinePdu(113);
    two.u32(2).u16(1).u16(2).u16(30).u16(40);
    three.u32(3).u16(1).u16(2).u16(30).u16(40).u16(50).u16(5);
    // The count is of segments, not points, so 1 is followed by four coordinates and 3 by twelve.
    segs.u32(1).u16(1).u16(2).u16(3).u16(4);
    segs3.u32(3).u16(1).u16(2).u16(3).u16(4).u16(5).u16(6).u16(7).u16(8).u16(9).u16(10).u16(11).u16(12);
    // An X outline of width 5 covers 6 pixels, so the rectangle order ends at 10 + 5 + 1 = 16 and
    // 20 + 5 + 1 = 26. As a path, the same outline runs through the corner points themselves, up
    // to (15, 25).
    rect.u32(1).u16(10).u16(20).u16(5).u16(5);
    rect3.u32(3).u16(10).u16(20).u16(5).u16(5).u16(0).u16(0).u16(1).u16(1).u16(2).u16(2).u16(3).u16(3);
    // The next three lists are identical, so their orders can differ just by the GC function.
    // GXcopy on one plane goes out as XOR (rop2 7) with a yellow pen, while GXxor keeps its own
    // operation and the red pen.
    xorRect.u32(1).u16(10).u16(20).u16(5).u16(5);
    noXor.u32(1).u16(10).u16(20).u16(5).u16(5);
    pastSet.u32(1).u16(10).u16(20).u16(5).u16(5);
    empty.u32(0);
    const Case kCases[] = {
        {"polyline of 2 points", two, {Line(1, 2, 30, 40)}},
        {"polyline of 3 points", three, {Path({{1, 2}, {30, 40}, {50, 5}}, {6, 2, 2})}},
        {"one segment", segs, {Line(1, 2, 3, 4)}},
        {"three segments", segs3, {Path({{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}}, {6, 2, 6, 2, 6, 2})}},
        {"rectangle (10, 20, 5, 5)", rect, {Rect(10, 20, 16, 26)}},
        {"three rectangles", rect3,
         {Path({{10, 20}, {10, 25}, {15, 25}, {15, 20}, {0, 0}, {0, 1}, {1, 1}, {1, 0}, {2, 2}, {2, 5}, {5, 5}, {5, 2}},
               {6, 2, 2, 3, 6, 2, 2, 3, 6, 2, 2, 3})}},
        {"GXcopy on plane 1 of 8: yellow XOR pen", xorRect, {Rect(10, 20, 16, 26, 7, TSColorRGB{255, 255, 0})}},
        {"GXxor on plane 1 of 8: its own", noXor, {Rect(10, 20, 16, 26, 7)}},
        {"function 20 on plane 1 of 8: GXclear's XOR pen", pastSet, {Rect(10, 20, 16, 26, 7, TSColorRGB{255, 255, 0})}},
        {"an empty list", empty, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case gets an engine of its own, so nothing sent for one packet can affect how the
        // next is encoded or compared.
        OpenEngine open;
        open.Feed(c.pdu);
        EXPECT_EQ(c.orders, open.Orders());
    }
}

TEST(XhLineOrders, PenWidthsDashesArcsAndPoints)
{
    // One engine serves the whole test. Orders() has to be called after every packet that draws,
    // because it returns what came since the last call.
    OpenEngine open;
    // The pen of an order has an 8-bit width. Larger X widths stop at 255 instead of wrapping, as
    // 300 would to 44, and the thinnest line, 0, becomes 1.
    struct Width {
        uint16_t width;
        uint8_t pen;
    } const kWidths[] = {{0, 1}, {7, 7}, {255, 255}, {300, 255}, {65535, 255}};
    for (const Width& w : kWidths) {
        SCOPED_TRACE(w.width);
        Pdu p = LinePdu(113, 24, 3, 0xFFFFFF, w.width);
        open.Feed(p.u32(2).u16(0).u16(0).u16(9).u16(9));
        EXPECT_EQ(std::vector<std::string>{Line(0, 0, 9, 9, 2, 13, w.pen)}, open.Orders());
    }

    // Dashed polylines: the pattern runs on from one segment to the next.
    Pdu dashed = LinePdu(113, 24, 3, 0xFFFFFF, 0, 1, 0, {4, 6});
    // The first segment ends 5 pixels into the period of 10, inside the gap. The second therefore
    // skips the 5 gap pixels left and draws from y = 5 to 9; its next dash would start at 15, past
    // the end.
    open.Feed(dashed.u32(3).u16(0).u16(0).u16(25).u16(0).u16(25).u16(10));
    EXPECT_EQ((std::vector<std::string>{
                  Path({{0, 0}, {4, 0}, {10, 0}, {14, 0}, {20, 0}, {24, 0}}, {6, 2, 6, 2, 6, 2}),
                  Path({{25, 5}, {25, 9}}, {6, 2})}),
              open.Orders());
    // A segment of no length draws nothing and leaves the offset where the
    // last dashed one put it.
    Pdu runOn = LinePdu(113, 24, 3, 0xFFFFFF, 0, 1, 0, {4, 6});
    // The point (25, 0) is repeated to make the empty segment. Had it reset the offset, the last
    // segment would start with a dash at (25, 0).
    open.Feed(runOn.u32(4).u16(0).u16(0).u16(25).u16(0).u16(25).u16(0).u16(25).u16(10));
    EXPECT_EQ((std::vector<std::string>{
                  Path({{0, 0}, {4, 0}, {10, 0}, {14, 0}, {20, 0}, {24, 0}}, {6, 2, 6, 2, 6, 2}),
                  Path({{25, 5}, {25, 9}}, {6, 2})}),
              open.Orders());
    // A dashed style with an empty dash list draws solid lines.
    Pdu noDashes = LinePdu(113, 24, 3, 0xFFFFFF, 0, 1, 0, {});
    open.Feed(noDashes.u32(2).u16(0).u16(0).u16(9).u16(9));
    // Mix 1 comes from line style 1, even though no dashes are drawn.
    EXPECT_EQ(std::vector<std::string>{Line(0, 0, 9, 9, 1)}, open.Orders());
    Pdu noDashSegs = LinePdu(114, 24, 3, 0xFFFFFF, 0, 2, 0, {});
    // The same for segments, here with style 2, whose mix is 2.
    open.Feed(noDashSegs.u32(1).u16(0).u16(0).u16(9).u16(9));
    EXPECT_EQ(std::vector<std::string>{Line(0, 0, 9, 9)}, open.Orders());
    // A dash count past the packet takes what follows as dashes: the box
    // and the list are then missing, nothing is drawn.
    Pdu lying(113);
    lying.visual(24).region({{0, 0, 200, 100}}).gcLine(3, 1, 0xFFFFFF, 0, kRed, kBlue, 0, std::vector<uint8_t>(40, 4));
    // Removing the last 40 bytes takes off the dashes but leaves their count of 40 in the GC.
    std::vector<uint8_t> cut = lying.get();
    cut.resize(cut.size() - 40);
    Pdu tail(0);
    tail.box(0, 0, 200, 100).u32(2).u16(0).u16(0).u16(9).u16(9);
    const std::vector<uint8_t> rest = tail.get();
    // The first 6 bytes of the second packet are its header and are left out, so its box and list
    // directly follow the GC.
    cut.insert(cut.end(), rest.begin() + 6, rest.end());
    open.engine.HandleXRelayPdu(cut.data(), int(cut.size()), 3);
    EXPECT_TRUE(open.Orders().empty());
    // Dashed segments each start the pattern afresh.
    Pdu dashedSegs = LinePdu(114, 24, 3, 0xFFFFFF, 0, 2, 0, {4, 6});
    // Both segments are 5 pixels long. If the offset ran on, the second would start at 5 and lie
    // wholly in the gap, giving no path at all.
    open.Feed(dashedSegs.u32(2).u16(0).u16(0).u16(5).u16(0).u16(0).u16(9).u16(5).u16(9));
    EXPECT_EQ((std::vector<std::string>{Path({{0, 0}, {4, 0}}, {6, 2}), Path({{0, 9}, {4, 9}}, {6, 2})}),
              open.Orders());

    // An arc from 0 through -90 degrees: clockwise, never the XOR pen.
    Pdu arc = LinePdu(116, 8, 3, 1);
    // X counts arc angles in 64ths of a degree, so -90 degrees is -90 * 64 = -5760, sent as its
    // 16-bit two's complement. The 100 and 50 are a width and a height, which gives the box (10,
    // 10) to (110, 60).
    open.Feed(arc.u32(1).u16(10).u16(10).u16(100).u16(50).u16(0).u16(uint16_t(-5760)));
    const std::vector<std::string> got = open.Orders();
    ASSERT_EQ(1u, got.size());
    const appshare::TSPen pen = Pen(1, kRed);
    TSBrush brush{};
    brush.style = 1;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The expected end points come from the viewer's own geometry, which takes whole degrees, so
    // the test holds both sides to the same points.
    XCalculateArcPoint(10, 10, 110, 60, 0, &x1, &y1);
    XCalculateArcPoint(10, 10, 110, 60, -90, &x2, &y2);
    // Fixed numbers tie that geometry down: angle 0 is the middle of the right side, 10 + 50 / 2 =
    // 35, and -90 is the bottom edge.
    EXPECT_EQ(110, x1);
    EXPECT_EQ(35, y1);
    EXPECT_EQ(60, y2);
    EXPECT_EQ(Call("pie", kShare, 0, 0, 3, TSRect16{10, 10, 110, 60}, TSPoint16{int16_t(x1), int16_t(y1)},
                   TSPoint16{int16_t(x2), int16_t(y2)}, 2, 2, 13,
                   TSColor{0, 0, 90}, TSColor{200, 0, 0}, &pen, &brush, 0, 0, 0, appshare_test::ColorTable{0, nullptr},
                   Span{nullptr, 0}, RectList{1, &kClip}),
              got[0]);

    // Points: one pixel each; the buffers go out every 2000 points.
    Pdu points = LinePdu(112);
    points.u32(4001);
    // Points fill rows of 200, so all lie within the clip box; the last, number 4000, is at (0,
    // 20).
    for (int i = 0; i < 4001; ++i)
        points.u16(uint16_t(i % 200)).u16(uint16_t(i / 200));
    // The session is shared with the packets above, so the count starts again here.
    open.session.flushes = 0;
    open.Feed(points);
    const std::vector<std::string> pixels = open.Orders();
    ASSERT_EQ(4001u, pixels.size());
    // Point 399 is 399 % 200 = 199 across and 399 / 200 = 1 down, a rectangle of one pixel in the
    // foreground colour.
    EXPECT_EQ(Call("opaquerect", kShare, 0, 0, 199, 1, 1, 1, TSColor{200, 0, 0}, RectList{1, &kClip}), pixels[399]);
    // 4001 points make two full batches and one point over, and that last point causes no third
    // flush.
    EXPECT_EQ(2, open.session.flushes);

    // No clip region: nothing.
    Pdu unclipped(113);
    // A region of zero boxes is written by hand as its bare count. The line after it is valid, so
    // the missing region is the sole reason that nothing is drawn.
    unclipped.visual().u32(0).gcLine(3, 0, 1, 0, kRed, kBlue).box(0, 0, 1, 1).u32(2).u16(0).u16(0).u16(1).u16(1);
    open.Feed(unclipped);
    EXPECT_TRUE(open.Orders().empty());
}

TEST(XhLineOrders, ShortMemorySkipsTheOrderThatNeedsIt)
{
    // Each packet, once whole, sends its one path; short of memory it
    // sends that path or nothing, and throws nothing.
    struct Case {
        const char* name;
        Pdu pdu;
    };
    Pdu polyline = LinePdu(113), segments = LinePdu(114), rectangles = LinePdu(115),
        dashed = LinePdu(113, 24, 3, 0xFFFFFF, 0, 1, 0, {4, 6});
    // Three points are needed here, since a polyline of two goes out as a line order and not as a
    // path.
    polyline.u32(3).u16(1).u16(2).u16(30).u16(40).u16(50).u16(5);
    segments.u32(3).u16(1).u16(2).u16(3).u16(4).u16(5).u16(6).u16(7).u16(8).u16(9).u16(10).u16(11).u16(12);
    rectangles.u32(3).u16(10).u16(20).u16(5).u16(5).u16(0).u16(0).u16(1).u16(1).u16(2).u16(2).u16(3).u16(3);
    // A single segment, because a dashed polyline sends one path per segment and the check below
    // wants exactly one order.
    dashed.u32(2).u16(0).u16(0).u16(25).u16(0);
    const Case kCases[] = {
        {"polyline", polyline}, {"segments", segments}, {"rectangles", rectangles}, {"dashes", dashed}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OpenEngine open;
        // Gives one list of orders per run of the packet. The last list is that of the run in
        // which nothing failed, and it is the measure for the others.
        const std::vector<std::vector<std::string>> runs = OrdersWithEachAllocationFailing(open, c.pdu);
        ASSERT_EQ(1u, runs.back().size());
        // An incomplete path or one with wrong points would match neither side, so an order is
        // sent whole or dropped.
        for (const std::vector<std::string>& orders : runs)
            EXPECT_TRUE(orders.empty() || orders == runs.back());
    }
}

}  // namespace
}  // namespace appshare

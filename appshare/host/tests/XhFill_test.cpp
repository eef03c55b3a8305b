// Fill orders: packets written field by field through the engine, the orders
// decoded by a receiving protocol engine.
#include "appshare/host/tests/XhEngineSupport.h"

#include "appshare/host/XhPixmap.h"

namespace appshare {
namespace {

using namespace test;
using appshare_test::ColorTable;
using appshare_test::PointList;
using appshare_test::RectList;

constexpr TSColorRGB kFillFg{200, 0, 0};
constexpr TSColorRGB kFillBg{0, 0, 90};
constexpr TSColorRGB kBlack{0, 0, 0};
constexpr TSColorRGB kWhite{255, 255, 255};
const TSRect16 kFillClip{0, 0, 400, 300};

// An 8 x 8 stipple under slot 3, rows of 4 bytes.
std::vector<uint8_t> Stipple()
{
    std::vector<uint8_t> rows;
    for (int r = 0; r < 8; ++r)
        rows.insert(rows.end(), {uint8_t(0x81 << (r % 2)), 0, 0, 0});
    return rows;
}

// A fill packet over one clip box; the window box at (x1, y1).
Pdu FillPdu(uint16_t type, uint8_t rop, uint8_t style, int16_t xOrg, int16_t yOrg, int winX = 0, int winY = 0,
            uint8_t arcMode = 0)
{
    Pdu p(type);
    p.visual().region({{0, 0, 400, 300}}).gcPattern(rop, style, xOrg, yOrg, kFillFg, kFillBg, 0, arcMode);
    if (style >= 1 && style <= 3)
        p.pixmap(8, 8, 1, 1, 4, -3, Stipple());
    p.box(int16_t(winX), int16_t(winY), 400, 300);
    return p;
}

Pdu& Rects(Pdu& p, std::vector<XRectangle> rects)
{
    p.u32(uint32_t(rects.size()));
    for (const XRectangle& r : rects)
        p.u16(uint16_t(r.x)).u16(uint16_t(r.y)).u16(r.width).u16(r.height);
    return p;
}

TSColor C(const TSColorRGB& c)
{
    return TSColor{c.red, c.green, c.blue};
}

// What the stipple bitmap reads as, bottom-up.
std::vector<uint8_t> StippleBits()
{
    const std::vector<uint8_t> rows = Stipple();
    std::vector<uint8_t> out;
    for (int r = 7; r >= 0; --r)
        out.insert(out.end(), rows.begin() + 4 * r, rows.begin() + 4 * r + 4);
    return out;
}

std::string StipplePatBlt(const XRectangle& r, uint8_t rop3, TSColorRGB e0, TSColorRGB e1, uint8_t ox, uint8_t oy)
{
    TSBrush brush{};
    brush.originX = ox;
    brush.originY = oy;
    brush.style = 4;
    brush.color = kFillFg;
    const TSColorRGB table[2] = {e0, e1};
    const std::vector<uint8_t> bits = StippleBits();
    return Call("patblt", kShare, 0, 0, r.x, r.y, r.width, r.height, rop3, C(kFillBg), C(kFillFg), &brush, 8, 8, 1,
                ColorTable{2, table}, Span{bits.data(), bits.size()}, RectList{1, &kFillClip}, 0);
}

std::string StippleMemBlt(const XRectangle& r, uint8_t rop3, int sx, int sy, TSColorRGB bg, TSColorRGB fg)
{
    const TSColorRGB table[2] = {kBlack, kWhite};
    const std::vector<uint8_t> bits = StippleBits();
    return Call("memblt", kShare, 0, 0, r.x, r.y, r.width, r.height, rop3, sx, sy, C(bg), C(fg), 8, 8, 1,
                ColorTable{2, table}, Span{bits.data(), bits.size()}, RectList{1, &kFillClip});
}

class XhFillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseServerFormat(1);
    }
    void TearDown() override { XhCleanupPixmapCache(); }
    OpenEngine open;
};

TEST_F(XhFillTest, SolidRectanglesBatchedOnlyForCopies)
{
    const std::vector<XRectangle> three = {{10, 20, 5, 5}, {30, 40, 0, 5}, {50, 60, 10, 2}};
    Pdu copy = FillPdu(129, 3, 0, 0, 0);
    open.Feed(Rects(copy, three));
    std::vector<std::string> orders = open.Orders();
    ASSERT_EQ(1u, orders.size());
    EXPECT_NE(std::string::npos, orders[0].find("points 12(10,20)(10,25)(15,25)(15,20)(30,40)(30,45)(30,45)(30,40)"))
        << orders[0];

    Pdu xorFill = FillPdu(129, 6, 0, 0, 0);
    open.Feed(Rects(xorFill, three));
    orders = open.Orders();
    // The empty rectangle sends nothing.
    ASSERT_EQ(2u, orders.size());
    TSBrush brush{};
    brush.color = kFillFg;
    EXPECT_EQ(Call("patblt", kShare, 0, 0, 10, 20, 5, 5, 0x5A, C(kFillBg), C(kFillFg), &brush, 0, 0, 0, ColorTable{0, nullptr},
                   Span{nullptr, 0}, RectList{1, &kFillClip}, 0),
              orders[0]);
}

TEST_F(XhFillTest, TransparentStipplesNearAndFarFromTheOrigin)
{
    const XRectangle r{30, 40, 0, 16};  // no width: stipples are still sent
    Pdu near = FillPdu(129, 3, 2, 4, 6, 6, 4);  // origin (10, 10)
    open.Feed(Rects(near, {r}));
    EXPECT_EQ((std::vector<std::string>{StipplePatBlt(r, 0xA0, kWhite, kBlack, 2, 2),
                                        StipplePatBlt(r, 0x5A, kBlack, kFillFg, 2, 2)}),
              open.Orders());

    Pdu far = FillPdu(129, 3, 2, 150, 10, 50, 0);  // origin (200, 10)
    open.Feed(Rects(far, {r}));
    // The memory blits: GXcopy's operations with the source in place of the pattern.
    EXPECT_EQ((std::vector<std::string>{StippleMemBlt(r, 0x88, 30 - 150 - 50, 40 - 10, kBlack, kWhite),
                                        StippleMemBlt(r, 0x66, 30 - 150 - 50, 40 - 10, kFillFg, kBlack)}),
              open.Orders());

    // An opaque stipple far away: one source copy per rectangle.
    Pdu opaque = FillPdu(129, 3, 3, 300, 0);
    open.Feed(Rects(opaque, {{1, 2, 3, 4}, {5, 6, 7, 8}}));
    const std::vector<std::string> copies = open.Orders();
    ASSERT_EQ(2u, copies.size());
    EXPECT_NE(std::string::npos, copies[1].find("memblt 7 0 0 5 6 7 8 204 -295 6 #c80000 #00005a 8 8 1"))
        << copies[1];
}

// A small fill out of a stipple 1200 wide sends the part it reads: from the
// byte that holds its first column, its rows from its own top.
TEST_F(XhFillTest, FarStipplesSendThePartTheFillReads)
{
    constexpr int kW = 1200, kH = 16, kRow = 152;
    auto bit = [](int x, int y) { return (x * 7 + y * 3) % 5 == 0; };
    std::vector<uint8_t> rows(size_t(kRow) * kH, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (bit(x, y))
                rows[size_t(y) * kRow + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    auto fill = [&](int16_t xOrg, int16_t yOrg, const XRectangle& r) {
        Pdu p(129);
        p.visual().region({{0, 0, 400, 300}}).gcPattern(3, 2, xOrg, yOrg, kFillFg, kFillBg);
        p.pixmap(kW, kH, 1, 1, kRow, -3, rows).box(0, 0, 400, 300);
        open.Feed(Rects(p, {r}));
        return open.Orders();
    };
    auto memBlt = [&](const XRectangle& r, uint8_t rop3, int sx, int sy, TSColorRGB bg, TSColorRGB fg, int bw,
                      int bh, const std::vector<uint8_t>& bits) {
        const TSColorRGB table[2] = {kBlack, kWhite};
        return Call("memblt", kShare, 0, 0, r.x, r.y, r.width, r.height, rop3, sx, sy, C(bg), C(fg), bw, bh, 1,
                    ColorTable{2, table}, Span{bits.data(), bits.size()}, RectList{1, &kFillClip});
    };

    // Columns 1030 to 1069 of rows 4 to 11: the part starts at column 1024
    // (46 wide, rows of 8 bytes, bottom-up), the source at (6, 0).
    const XRectangle r{30, 40, 40, 8};
    std::vector<uint8_t> part(8 * 8, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x)
            if (bit(1024 + x, 4 + y))
                part[size_t(7 - y) * 8 + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    EXPECT_EQ((std::vector<std::string>{memBlt(r, 0x88, 6, 0, kBlack, kWhite, 46, 8, part),
                                        memBlt(r, 0x66, 6, 0, kFillFg, kBlack, 46, 8, part)}),
              fill(-1000, 36, r));

    // A fill that reads nothing of the stipple sends it whole, as before.
    std::vector<uint8_t> whole;
    for (int y = kH - 1; y >= 0; --y)
        whole.insert(whole.end(), rows.begin() + y * kRow, rows.begin() + (y + 1) * kRow);
    const std::vector<std::string> outside = fill(500, 0, r);
    ASSERT_EQ(2u, outside.size());
    EXPECT_EQ(memBlt(r, 0x88, 30 - 500, 40, kBlack, kWhite, kW, kH, whole), outside[0]);

    struct Case {
        int w, h, pxw, pxh;
        bool sub;
    } const kCases[] = {
        {40, 8, 1200, 16, true},   {40, 8, 999, 999, false},  {120, 16, 1200, 16, false},
        {119, 16, 1200, 16, true}, {1300, 8, 1200, 16, false}, {0, 0, 0, 0, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(c.sub, UseSubPixmap(c.w, c.h, c.pxw, c.pxh)) << c.w << "x" << c.h << " of " << c.pxw;
}

TEST_F(XhFillTest, BrushOriginsWrapIntoTheTile)
{
    struct Case {
        int winX, xOrg;
        uint8_t originX;
    } const kCases[] = {{100, 0, 4}, {-5, 0, 3}, {0, -13, 3}, {16, 0, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.winX + c.xOrg);
        Pdu p = FillPdu(129, 3, 2, int16_t(c.xOrg), 0, c.winX, 0);
        open.Feed(Rects(p, {{1, 1, 2, 2}}));
        const std::vector<std::string> orders = open.Orders();
        ASSERT_EQ(2u, orders.size());
        EXPECT_EQ(StipplePatBlt({1, 1, 2, 2}, 0xA0, kWhite, kBlack, c.originX, 0), orders[0]);
    }
    // A fill style past the stippled ones reads no pixmap: its width of 0
    // gives origin 0 (no division by it).
    EXPECT_EQ(0, WrapTile(7, 0));
    EXPECT_EQ(0, WrapTile(-7, -2));
    Pdu p = FillPdu(129, 3, 4, 5, 0, 7, 0);
    open.Feed(Rects(p, {{1, 1, 2, 2}}));
    open.Orders();
    // A GC function past the 16 the stipple maps hold is looked up within
    // them.
    Pdu past = FillPdu(129, 20, 2, 0, 0);
    open.Feed(Rects(past, {{1, 1, 2, 2}}));
    EXPECT_FALSE(open.Orders().empty());
}

TEST_F(XhFillTest, PolygonsAndArcs)
{
    // One point: its only type closes the figure; the GC's function stays.
    Pdu one = FillPdu(128, 6, 0, 0, 0);
    open.Feed(one.u32(0).u32(1).u16(5).u16(6));
    std::vector<std::string> orders = open.Orders();
    ASSERT_EQ(1u, orders.size());
    EXPECT_NE(std::string::npos, orders[0].find("path 7 0 0 1 2 1 #c80000 #00005a 7 ")) << orders[0];
    EXPECT_NE(std::string::npos, orders[0].find("points 1(5,6) 07 ")) << orders[0];
    // GXnoop: nothing.
    Pdu noop = FillPdu(128, 5, 0, 0, 0);
    open.Feed(noop.u32(0).u32(1).u16(5).u16(6));
    EXPECT_TRUE(open.Orders().empty());

    // A full circle: both radial points at the right end of the diameter.
    Pdu circle = FillPdu(130, 3, 0, 0, 0, 0, 0, 0);
    open.Feed(circle.u32(1).u16(10).u16(20).u16(100).u16(60).u16(0).u16(23040));
    orders = open.Orders();
    ASSERT_EQ(1u, orders.size());
    EXPECT_EQ(0u, orders[0].find("pie 7 0 0 2 [10 20 110 80] (110,50) (110,50) 1 2 13")) << orders[0];
}

TEST_F(XhFillTest, ShortMemoryNeverThrows)
{
    // A polygon without memory for its point types is not sent.
    Pdu polygon = FillPdu(128, 3, 0, 0, 0);
    polygon.u32(0).u32(3).u16(5).u16(6).u16(50).u16(6).u16(5).u16(60);
    std::vector<std::vector<std::string>> runs = OrdersWithEachAllocationFailing(open, polygon);
    ASSERT_EQ(1u, runs.back().size());
    for (const std::vector<std::string>& orders : runs)
        EXPECT_TRUE(orders.empty() || orders == runs.back());
    // Copied rectangles without memory for their path go one by one.
    Pdu copy = FillPdu(129, 3, 0, 0, 0);
    runs = OrdersWithEachAllocationFailing(open, Rects(copy, {{10, 20, 5, 5}, {30, 40, 0, 5}, {50, 60, 10, 2}}));
    ASSERT_EQ(1u, runs.back().size());
    size_t oneByOne = 0;
    for (const std::vector<std::string>& orders : runs) {
        if (orders.size() == 2u && orders[0].find("patblt") == 0 && orders[1].find("patblt") == 0)
            ++oneByOne;
        else
            EXPECT_TRUE(orders.empty() || orders == runs.back());
    }
    EXPECT_EQ(2u, oneByOne);
}

TEST_F(XhFillTest, UnreadableFillPixmapDropsThePacket)
{
    Pdu p(129);
    p.visual().region({{0, 0, 400, 300}}).gcPattern(3, 2, 0, 0, kFillFg, kFillBg);
    p.pixmap(8, 8, 1, 1, 4, -64, Stipple()).box(0, 0, 400, 300);
    open.Feed(Rects(p, {{1, 1, 2, 2}}));
    EXPECT_TRUE(open.Orders().empty());
    // The extension is asked to repaint the screen.
    ASSERT_EQ(18, open.session.out.GetBufferSize());
    EXPECT_EQ(49, open.session.out.GetBuffer()[4]);
}

}  // namespace
}  // namespace appshare

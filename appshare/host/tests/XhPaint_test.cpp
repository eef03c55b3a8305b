// Window painting and backing store: packets written field by field through
// the engine, the orders decoded by a receiving protocol engine.
#include "appshare/host/tests/XhEngineSupport.h"

#include "appshare/host/XhPixmap.h"

namespace appshare {
namespace {

using namespace test;
using appshare_test::RectList;

// Takes a width and height, unlike Save() below, which takes right and bottom edges. 0xF0 is the
// raster operation that copies the brush and ignores what is on screen.
std::string SolidFill(int l, int t, int w, int h, TSColorRGB color, std::vector<TSRect16> clip)
{
    TSBrush brush{};
    brush.color = color;
    return Call("patblt", kShare, 0, 0, l, t, w, h, 0xF0, TSColor{}, TSColor{}, &brush, 0, 0, 0,
                appshare_test::ColorTable{0, nullptr}, Span{nullptr, 0}, RectList{int64_t(clip.size()), clip.data()},
                0);
}

// The actions used below are 0 to save a screen area, 4 to name the source rectangle within the
// saved pixels, 3 to put that part back on screen, and 5 to release the save.
std::string Save(int action, uint32_t id, int l, int t, int r, int b)
{
    return Call("desktopsave", kShare, 0, 0, action, id, l, t, r, b);
}

TEST(XhPaintFill, BackgroundsBordersAndClears)
{
    const TSColorRGB red{200, 10, 20};
    const TSColorRGB black{};
    // A pixel value followed by red, green, blue and a pad byte. The fills are expected in the
    // three colour bytes, whatever the pixel value is. It appends to the packet it is given, so
    // the calls below change the named packets in place.
    auto colour = [](Pdu& p) -> Pdu& { return p.u32(0x1234).u8(200).u8(10).u8(20).u8(0); };
    struct Case {
        const char* name;
        Pdu pdu;
        std::vector<std::string> orders;
    };
    Pdu bgColor(80), bgOutside(80), bgNone(80), bgStyle1(80), border(81), borderNone(81), clear(82), clearNone(82),
        clearEmpty(82), bgNoRegion(80);
    // The region spans x 10 to 90, but the window ends at 80, so the fill is 80 - 10 = 70 wide.
    // The clip list keeps the region's boxes as they came, including the one that reaches 90.
    colour(bgColor.visual().region({{10, 10, 60, 40}, {70, 10, 90, 30}}).box(0, 0, 80, 100).u8(2));
    colour(bgOutside.visual().region({{200, 200, 210, 210}}).box(0, 0, 80, 100).u8(2));
    bgNone.visual().region({{10, 10, 60, 40}}).box(0, 0, 80, 100).u8(0);
    bgStyle1.visual().region({{10, 10, 60, 40}}).box(0, 0, 80, 100).u8(1);
    // The box is the inside of the border. The fill covers the region's whole bound, (0, 0) to
    // (100, 50), and is not cut to that box. For borders, style 1 is the one followed by a colour;
    // for backgrounds it is 2.
    colour(border.visual().region({{0, 0, 100, 2}, {0, 2, 2, 50}}).box(2, 2, 98, 50).u8(1));
    borderNone.visual().region({{0, 0, 100, 2}}).box(2, 2, 98, 50).u8(7);
    // The first four numbers are the cleared rectangle as x, y, width and height, followed by the
    // window box and the region.
    colour(clear.visual().u32(5).u32(6).u32(30).u32(20).box(0, 0, 80, 100).region({{0, 0, 80, 100}}).u8(2));
    clearNone.visual().u32(5).u32(6).u32(30).u32(20).box(0, 0, 80, 100).region({{0, 0, 80, 100}}).u8(1);
    // Height 20 with width 0: one empty side is enough to drop the fill.
    clearEmpty.visual().u32(5).u32(6).u32(0).u32(20).box(0, 0, 80, 100).region({{0, 0, 80, 100}}).u8(2);
    bgNoRegion.visual().u32(0).box(0, 0, 80, 100).u8(2);
    const Case kCases[] = {
        // The bound of the region within the window box.
        {"background colour", bgColor, {SolidFill(10, 10, 70, 30, red, {{10, 10, 60, 40}, {70, 10, 90, 30}})}},
        {"background outside the window", bgOutside, {}},
        {"background style 0", bgNone, {}},
        {"background style 1", bgStyle1, {}},
        {"border colour over the region's bound", border,
         {SolidFill(0, 0, 100, 50, red, {{0, 0, 100, 2}, {0, 2, 2, 50}})}},
        {"border of another style: black", borderNone, {SolidFill(0, 0, 100, 2, black, {{0, 0, 100, 2}})}},
        {"clear with colour", clear, {SolidFill(5, 6, 30, 20, red, {{0, 0, 80, 100}})}},
        {"clear of style 1: black", clearNone, {SolidFill(5, 6, 30, 20, black, {{0, 0, 80, 100}})}},
        {"clear of no width", clearEmpty, {}},
        {"background without region", bgNoRegion, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OpenEngine open;
        open.Feed(c.pdu);
        EXPECT_EQ(c.orders, open.Orders());
    }
}

TEST(XhPaintCopy, CopiesAndMovesOfWindows)
{
    OpenEngine open;
    // Source box, destination box, then region. The order names the destination first, (30, 40)
    // with size 100 x 50, and the source corner (10, 20) last; 0xCC is a plain copy.
    open.Feed(Pdu(83).box(10, 20, 110, 70).box(30, 40, 130, 90).region({{30, 40, 130, 90}}));
    const TSRect16 clip{30, 40, 130, 90};
    EXPECT_EQ(std::vector<std::string>{Call("scrblt", kShare, 0, 0, 30, 40, 100, 50, 0xCC, 10, 20,
                                            RectList{1, &clip})},
              open.Orders());

    // The window at (50, 60) in its parent at (10, 10) goes to (45, 75) within it.
    auto move = [](int refType, int kind) {
        // Boxes are in screen coordinates, but the new position is relative to the parent: 10 + 45
        // = 55 and 10 + 75 = 85. The packet has no region, so the copy is clipped to the parent's
        // box.
        return Pdu(84).u32(0x400001).box(60, 70, 160, 120).u8(uint8_t(refType)).u32(0x400000).box(10, 10, 300, 200)
            .u32(45).u32(75).u32(uint32_t(kind));
    };
    open.Feed(move(1, XR_VT_MOVE));
    const TSRect16 parent{10, 10, 300, 200};
    EXPECT_EQ(std::vector<std::string>{Call("scrblt", kShare, 0, 0, 55, 85, 100, 50, 0xCC, 60, 70,
                                            RectList{1, &parent})},
              open.Orders());
    // Neither a change of stacking nor a move with reference type 2 copies pixels.
    for (auto [type, kind] : {std::pair{1, int(XR_VT_STACK)}, std::pair{2, int(XR_VT_MOVE)}}) {
        open.Feed(move(type, kind));
        EXPECT_TRUE(open.Orders().empty());
    }
}

// A 16 x 16 tile of 8 bits under slot 3, with colormap entry 0 of colours
// (i, 1, 2).
Pdu& Tile(Pdu& p)
{
    std::vector<uint8_t> rows(16 * 16);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t(i);
    // One byte per pixel and 16 bytes per row, so the 256 bytes take every value once and use the
    // whole colour table.
    p.pixmap(16, 16, 8, 8, 16, -3, rows);
    p.zeros(2).u16(8).zeros(16).u32(uint32_t(-1));
    // All 256 entries are written, four bytes apiece; the order's text is checked for a table of
    // that size.
    for (int i = 0; i < 256; ++i)
        p.u8(uint8_t(i)).u8(1).u8(2).u8(0);
    return p;
}

TEST(XhPaintTile, TiledBackgroundsStartOnWholeTilesWithWrappedOrigins)
{
    UseServerFormat(0);
    // The fill starts a number of whole tiles left of the bound, as many as fit between window and
    // bound: 137 - 100 = 37 holds two tiles of 16, so 137 - 32 = 105. The brush origin is the
    // window's x modulo 16, kept positive: 100 gives 4 and -5 gives 11.
    struct Case {
        const char* name;
        int winX;
        int boundX;
        int left;       // where the fill starts
        uint8_t origin; // the brush's x origin
    } const kCases[] = {
        {"window at 100", 100, 137, 105, 4},
        {"window at -5: the origin wraps into the tile", -5, 20, 4, 11},
        {"window at 0", 0, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OpenEngine open;
        Pdu p(80);
        p.visual().region({{int16_t(c.boundX), 10, int16_t(c.boundX + 30), 40}}).box(c.winX, 0, c.winX + 300, 200).u8(3);
        open.Feed(Tile(p));
        const std::vector<std::string> orders = open.Orders();
        ASSERT_EQ(1u, orders.size());
        // The right edge stays at the region's, so the width grows by what the start moved left:
        // 167 - 105 = 62 in the first case. 240 is 0xF0 in decimal.
        const std::string head = "patblt " + std::to_string(kShare) + " 0 0 " + std::to_string(c.left) + " 10 " +
                                 std::to_string(c.boundX + 30 - c.left) + " 30 240 ";
        EXPECT_EQ(0u, orders[0].find(head)) << orders[0];
        TSBrush brush{};
        brush.style = 4;
        brush.originX = c.origin;
        // The brush is turned into text on its own, so that it can be searched for within the
        // order without spelling out the arguments around it.
        const std::string brushText = Call("", &brush);
        EXPECT_NE(std::string::npos, orders[0].find(brushText + " 16 16 8 table 256")) << orders[0];
    }
    // A tile in a slot outside its class: nothing.
    OpenEngine open;
    Pdu p(80);
    p.visual().region({{0, 0, 10, 10}}).box(0, 0, 300, 200).u8(3).pixmap(16, 16, 8, 8, 16, -64,
                                                                          std::vector<uint8_t>(256));
    open.Feed(p);
    EXPECT_TRUE(open.Orders().empty());
    // The pixmap cache is emptied by a free function and not with an engine, so the tiles are
    // dropped here to keep them from later tests.
    XhCleanupPixmapCache();
}

Pdu SaveArea(uint32_t wid, XRelayBox win, int xorg, int yorg, std::initializer_list<XRelayBox> region)
{
    Pdu p(101);
    // The engine subtracts the origin from the region, so with 0, 0 the saved area is the region
    // as given.
    p.u32(wid).box(win.x1, win.y1, win.x2, win.y2).u32(uint32_t(xorg)).u32(uint32_t(yorg)).region(region);
    return p;
}

Pdu RestoreArea(uint32_t wid, XRelayBox win, std::initializer_list<XRelayBox> region)
{
    Pdu p(102);
    p.u32(wid).box(win.x1, win.y1, win.x2, win.y2).region(region);
    return p;
}

TEST(XhPaintBackingStore, SaveRestoreAndRelease)
{
    OpenEngine open;
    CXhAsce& e = open.engine;
    // The area under a menu of window 5 at (100, 50).
    open.Feed(SaveArea(5, {100, 50, 300, 250}, 0, 0, {{120, 60, 220, 160}}));
    ASSERT_EQ(1, e.GetBStoreCount());
    // The engine picks the identifier, so the test reads it from the record to build the expected
    // orders.
    const uint32_t id = e.GetBStoreRec(0).saveID;
    EXPECT_EQ(std::vector<std::string>{Save(0, id, 120, 60, 220, 160)}, open.Orders());

    // Half of it comes back: source inside the saved pixels, destination on screen.
    open.Feed(RestoreArea(5, {100, 50, 300, 250}, {{120, 60, 170, 160}}));
    EXPECT_EQ((std::vector<std::string>{Save(4, id, 0, 0, 50, 100), Save(3, id, 120, 60, 170, 160)}), open.Orders());
    EXPECT_EQ(1, e.GetBStoreCount());
    // The rest, after the window moved by (10, 5): put back at its new place, then released.
    open.Feed(RestoreArea(5, {110, 55, 310, 255}, {{150, 55, 310, 255}}));
    EXPECT_EQ((std::vector<std::string>{Save(4, id, 50, 0, 100, 100), Save(3, id, 180, 65, 230, 165),
                                        Save(5, id, 120, 60, 220, 160)}),
              open.Orders());
    EXPECT_EQ(0, e.GetBStoreCount());

    // The same area saved twice: the older save is released.
    open.Feed(SaveArea(5, {100, 50, 300, 250}, 0, 0, {{120, 60, 220, 160}}));
    const uint32_t first = e.GetBStoreRec(0).saveID;
    // Drops the order of the first save, so that the check below sees the second packet's orders
    // alone.
    open.Orders();
    open.Feed(SaveArea(5, {100, 50, 300, 250}, 0, 0, {{120, 60, 220, 160}}));
    ASSERT_EQ(1, e.GetBStoreCount());
    const uint32_t second = e.GetBStoreRec(0).saveID;
    EXPECT_EQ(first + 1, second);
    // The release of the old save comes before the new one.
    EXPECT_EQ((std::vector<std::string>{Save(5, first, 120, 60, 220, 160), Save(0, second, 120, 60, 220, 160)}),
              open.Orders());

    // Destroying a window releases its saves only.
    open.Feed(SaveArea(6, {0, 0, 50, 50}, 0, 0, {{0, 0, 10, 10}}));
    open.Orders();
    open.Feed(Pdu(86).u32(5).box(100, 50, 300, 250));
    EXPECT_EQ(std::vector<std::string>{Save(5, second, 120, 60, 220, 160)}, open.Orders());
    ASSERT_EQ(1, e.GetBStoreCount());
    EXPECT_EQ(6u, e.GetBStoreRec(0).wid);
    // An index outside the records releases nothing.
    for (int idx : {-1, 1}) {
        e.RemoveBStoreRec(idx);
        EXPECT_EQ(1, e.GetBStoreCount()) << idx;
        EXPECT_TRUE(open.Orders().empty()) << idx;
    }
    // Packet 97 for the window also drops its record.
    open.Feed(Pdu(97).u32(6).box(0, 0, 50, 50));
    EXPECT_EQ(0, e.GetBStoreCount());
}

TEST(XhPaintBackingStore, TheHundredAndFirstSaveReleasesTheOldest)
{
    OpenEngine open;
    CXhAsce& e = open.engine;
    // The area is the same each time but the window differs, so no save replaces another and the
    // table fills up.
    for (int i = 0; i < CXhAsce::kMaxBStoreRec; ++i)
        open.Feed(SaveArea(uint32_t(1000 + i), {0, 0, 100, 100}, 0, 0, {{0, 0, 10, 10}}));
    ASSERT_EQ(CXhAsce::kMaxBStoreRec, e.GetBStoreCount());
    const uint32_t oldest = e.GetBStoreRec(0).saveID;
    open.Orders();
    // Saved with the window's origin at (-20, -30): the area moves with it.
    open.Feed(SaveArea(2000, {0, 0, 100, 100}, -20, -30, {{0, 0, 10, 10}}));
    EXPECT_EQ(CXhAsce::kMaxBStoreRec, e.GetBStoreCount());
    // The new record goes to the end and the others move down by one, so index 0 now holds window
    // 1001. Its area is (0 + 20, 0 + 30) to (10 + 20, 10 + 30).
    const uint32_t newest = e.GetBStoreRec(CXhAsce::kMaxBStoreRec - 1).saveID;
    EXPECT_EQ((std::vector<std::string>{Save(5, oldest, 0, 0, 10, 10), Save(0, newest, 20, 30, 30, 40)}),
              open.Orders());
    EXPECT_EQ(1001u, e.GetBStoreRec(0).wid);

    e.ResetBStore();
    // A reset sends one order for each record it drops, so the receiver can free its copies too.
    EXPECT_EQ(size_t(CXhAsce::kMaxBStoreRec), open.Orders().size());
    EXPECT_EQ(0, e.GetBStoreCount());
}

}  // namespace
}  // namespace appshare

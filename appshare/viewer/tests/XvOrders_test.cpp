// The drawing orders as the host engine's senders encode them, through the
// viewer's receive entry onto its pixmaps: colours per depth, clipping,
// raster operations, bitmaps, memory device contexts, saved desktop areas,
// pies and text (against what Xlib draws for the same font).
#include <gtest/gtest.h>

#include "appshare/protocol/tshapi/TsSendConsole.h"
#include "appshare/protocol/tshapi/TsSendOrder.h"
#include "appshare/common/XFont.h"
#include "appshare/viewer/XvCallbacks.h"
#include "appshare/viewer/XvPixmapCache.h"
#include "appshare/viewer/XvTextOrders.h"
#include "appshare/viewer/tests/XvDrawFixture.h"
#include "testing/CmAllocationCounter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

using namespace appshare;
using appshare::test::XvDraw;

const TSRect16 kAll = {0, 0, 2000, 2000};

void Fill(XvDraw& v, int x, int y, int w, int h, TSColor c, int16_t nRect = 1, const TSRect16* rects = &kAll)
{
    TSAPI_OpaqueRectangle(&v.host.asce, 0, 0, int16_t(x), int16_t(y), int16_t(w), int16_t(h), c, nRect, rects);
}

// A solid pen one pixel wide in red, and a solid brush.
appshare::TSPen RedPen()
{
    appshare::TSPen pen{};
    pen.style = 0;
    pen.width = 1;
    pen.color = {255, 0, 0};
    return pen;
}

TSBrush SolidBrush(tagTSColorRGB color)
{
    TSBrush brush{};
    brush.color = color;
    return brush;
}

// A 13-pixel Helvetica of normal weight, its face name behind the record.
tagTSFontAttribute* Helvetica(std::vector<uint8_t>& bytes)
{
    bytes.assign(sizeof(tagTSFontAttribute) + 16 * 2, 0);
    tagTSFontAttribute* font = reinterpret_cast<tagTSFontAttribute*>(bytes.data());
    font->height = -13;
    font->weight = 400;
    const char face[] = "Helvetica";
    for (size_t i = 0; i < strlen(face); ++i)
        font->faceName()[i] = uint16_t(face[i]);
    return font;
}

// The pixels of a and b that differ.
int Differing(Display* dpy, Drawable a, Drawable b, int w, int h)
{
    XImage* one = XGetImage(dpy, a, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    XImage* two = XGetImage(dpy, b, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    int differ = one && two ? 0 : -1;
    for (int y = 0; one && two && y < h; ++y)
        for (int x = 0; x < w; ++x)
            differ += XGetPixel(one, x, y) != XGetPixel(two, x, y);
    if (one)
        XDestroyImage(one);
    if (two)
        XDestroyImage(two);
    return differ;
}

class XvOrders : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(v.Ok()); }
    XvDraw v{24, 256, 128};
};

TEST(XvOrdersDepth, FillsDrawTheirColourAtEveryDepth)
{
    for (int depth : {24, 16, 8}) {
        SCOPED_TRACE(depth);
        XvDraw v(depth, 64, 32);
        ASSERT_TRUE(v.Ok());
        const TSColor colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}};
        for (int i = 0; i < 5; ++i)
            Fill(v, i * 8, 0, 8, 8, colours[i]);
        v.Deliver();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(v.PixelOf(colours[i].c1, colours[i].c2, colours[i].c3), v.OutputPixel(i * 8 + 4, 4)) << i;
        EXPECT_EQ(v.xv->m_nbackgroundPixel, v.OutputPixel(60, 20));
    }
}

TEST_F(XvOrders, ClipListsBoundEveryOrder)
{
    const TSRect16 left = {0, 0, 10, 128};
    Fill(v, 0, 0, 40, 40, {255, 0, 0}, 1, &left);
    Fill(v, 50, 0, 40, 40, {0, 255, 0}, 0, &kAll);
    v.Deliver();
    EXPECT_EQ(v.PixelOf(255, 0, 0), v.OutputPixel(5, 5));
    EXPECT_EQ(0x008080u, v.OutputPixel(15, 5));
    // No clip rectangle: nothing drawn.
    EXPECT_EQ(0x008080u, v.OutputPixel(60, 5));
    // A negative count fails the order before it draws.
    TSRect16 clip = kAll;
    EXPECT_EQ(3u, XShadowOpaqueRectangle(&v.xv->tsAsce, 7, 0, 0, 0, 0, 10, 10, {0, 0, 255}, -1, &clip));
    // Without the shared GC the orders drawn with it fail with 2.
    TSBrush brush = SolidBrush({0, 0, 255});
    const GC shared = v.xv->gc;
    v.xv->gc = nullptr;
    EXPECT_EQ(2u, XShadowPatternBlt(&v.xv->tsAsce, 7, 0, 0, 0, 0, 10, 10, 0xF0, {0, 0, 0}, {0, 0, 0}, &brush, 0, 0, 0,
                                    nullptr, nullptr, 1, &clip, 0));
    EXPECT_EQ(2u, XShadowDestinationBlt(&v.xv->tsAsce, 7, 0, 0, 0, 0, 10, 10, 0x00, 1, &clip));
    v.xv->gc = shared;
}

TEST_F(XvOrders, PatternSourceCopyFillsLikePatternCopy)
{
    TSBrush brush = SolidBrush({0, 0, 255});
    for (uint8_t rop : {uint8_t(0xCC), uint8_t(0xF0)}) {
        const int16_t x = rop == 0xCC ? 0 : 20;
        TSAPI_PatternBlt(&v.host.asce, 0, 0, x, 0, 10, 10, rop, {0, 0, 0}, {0, 0, 0}, &brush, 0, 0, 0, nullptr,
                         nullptr, 1, &kAll, 0);
    }
    v.Deliver();
    EXPECT_EQ(v.PixelOf(0, 0, 255), v.OutputPixel(5, 5));
    EXPECT_EQ(v.PixelOf(0, 0, 255), v.OutputPixel(25, 5));
}

// Screen blits apply their raster operation between the source area and
// the destination (a copy for operations that need a pattern).
TEST_F(XvOrders, ScreenBlitsApplyTheirOperation)
{
    struct Case {
        uint8_t rop;
        uint32_t want;  // red source over a green destination
    } const cases[] = {
        {0xCC, 0xFF0000}, {0x66, 0xFFFF00}, {0x88, 0x000000}, {0xEE, 0xFFFF00},
        {0x33, 0x00FFFF}, {0x55, 0xFF00FF}, {0xF0, 0xFF0000}, {0x00, 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.rop));
        Fill(v, 0, 0, 10, 10, {255, 0, 0});
        Fill(v, 20, 0, 10, 10, {0, 255, 0});
        TSAPI_ScreenBlt(&v.host.asce, 0, 0, 20, 0, 10, 10, c.rop, 0, 0, 1, &kAll);
        v.Deliver();
        EXPECT_EQ(c.want, v.OutputPixel(25, 5) & 0xFFFFFF);
    }
    // Overlapping areas copy as if through a copy of the source.
    Fill(v, 0, 20, 10, 10, {255, 0, 0});
    Fill(v, 10, 20, 10, 10, {0, 0, 255});
    TSAPI_ScreenBlt(&v.host.asce, 0, 0, 5, 20, 20, 10, 0xCC, 0, 20, 1, &kAll);
    v.Deliver();
    EXPECT_EQ(0xFF0000u, v.OutputPixel(14, 25));
    EXPECT_EQ(0x0000FFu, v.OutputPixel(16, 25));

    // A negative width or height copies and fills nothing.
    Fill(v, 40, 40, 10, 10, {255, 0, 0});
    Fill(v, 60, 40, 10, 10, {0, 255, 0});
    v.Deliver();
    TSRect16 clip = kAll;
    EXPECT_EQ(0u, XShadowScreenBlt(&v.xv->tsAsce, 7, 0, 0, 60, 40, -5, 10, 0xCC, 40, 40, 1, &clip));
    EXPECT_EQ(0u, XShadowIE5BitBlt(&v.xv->tsAsce, 7, 0, 0, 60, 40, 10, -5, 40, 40, 0xCC, {0, 0, 0}, {0, 0, 0}, 1,
                                   &clip, 0));
    EXPECT_EQ(0u, XShadowOpaqueRectangle(&v.xv->tsAsce, 7, 0, 0, 60, 40, -5, 10, {0, 0, 255}, 1, &clip));
    EXPECT_EQ(0x00FF00u, v.OutputPixel(65, 45));
    EXPECT_EQ(0x008080u, v.OutputPixel(75, 45));
}

TEST(XvOrdersRop, SourceOnlyOperationsMapToXFunctions)
{
    struct Case {
        uint8_t rop;
        int func;
    } const cases[] = {{0xCC, GXcopy}, {0x33, GXcopyInverted}, {0x66, GXxor},  {0x88, GXand},
                       {0xEE, GXor},   {0x00, GXclear},        {0xFF, GXset},  {0x55, GXinvert},
                       {0x11, GXnor},  {0x44, GXandReverse},   {0xBB, GXorInverted}, {0xAA, GXnoop},
                       {0xF0, -1},     {0x5A, -1},             {0xB8, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.func, XSourceRopFunction(c.rop)) << int(c.rop);
}

// The pixel of the frame's buffer at (x, y), as the next frame would carry
// it.
uint32_t BufferPixel(const XvDraw& v, int x, int y)
{
    const CRGBDump* dump = v.xv->pRGBDump;
    if (!dump || !dump->GetBits() || x >= dump->GetWidth() || y >= dump->GetHeight())
        return 0xFFFFFFFF;
    const uint8_t* p = dump->GetBits() + (size_t(y) * size_t(dump->GetWidth()) + size_t(x)) * 3;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// A 24-bit memory blit draws the bitmap (bottom-up rows) and copies its
// area into the frame's buffer at once without sending; the next frame shows
// it.
TEST_F(XvOrders, MemoryBlitsDrawBitmapsAndReachTheNextFrame)
{
    v.CatchFrames();
    const int w = 5, h = 3;
    const int row = ((w * 24 + 31) / 32) * 4;
    std::vector<uint8_t> bits(size_t(row * h), 0);
    // Bottom row blue, middle green, top red (bytes blue, green, red).
    for (int x = 0; x < w; ++x) {
        bits[size_t(0 * row + x * 3 + 0)] = 255;
        bits[size_t(1 * row + x * 3 + 1)] = 255;
        bits[size_t(2 * row + x * 3 + 2)] = 255;
    }
    const std::vector<uint8_t> kept = bits;
    v.host.asce.g_pictureQuality = kTSPictureLossless;
    TSAPI_MemoryBlt(&v.host.asce, 0, 0, 100, 50, w, h, 0xCC, 0, 0, {0, 0, 0}, {0, 0, 0}, w, h, 24, nullptr,
                    bits.data(), 1, &kAll, 1);
    v.Deliver();
    EXPECT_EQ(kept, bits);
    EXPECT_EQ(0xFF0000u, v.OutputPixel(100, 50));
    EXPECT_EQ(0x00FF00u, v.OutputPixel(104, 51));
    EXPECT_EQ(0x0000FFu, v.OutputPixel(102, 52));
    EXPECT_TRUE(v.frames.empty());
    EXPECT_EQ(0xFF0000u, BufferPixel(v, 100, 50));
    EXPECT_EQ(0x0000FFu, BufferPixel(v, 104, 52));
    TSAPI_CreateConsole(&v.host.asce, 0);
    v.Deliver();
    ASSERT_EQ(1u, v.frames.size());
    EXPECT_EQ(0xFF0000u, v.frames[0].Pixel(100, 50));
    EXPECT_EQ(0x0000FFu, v.frames[0].Pixel(104, 52));
}

// Orders to a memory device context draw there and leave the screen and its
// update rectangle alone; a copy brings the context onto the screen.
TEST_F(XvOrders, MemoryContextsTakeOrdersAndCopyToTheScreen)
{
    TSAPI_IE5MemoryDC(&v.host.asce, 3, 4, 1, 32, 16, 24);
    v.Deliver();
    ASSERT_EQ(1, v.xv->nMemPixmap);
    XasEmptyUpdateRegion(v.xv.get());
    TSAPI_OpaqueRectangle(&v.host.asce, 3, 4, 0, 0, 32, 16, {255, 255, 0}, 1, &kAll);
    v.Deliver();
    EXPECT_TRUE(XasIsEmptyUpdateRegion(v.xv.get()));
    EXPECT_EQ(0x008080u, v.OutputPixel(10, 10));
    // From the context (bitmap 4) to the screen (destination bitmap 0).
    TSAPI_IE5BitBlt(&v.host.asce, 3, 4, 10, 10, 8, 8, 0, 0, 0xCC, {0, 0, 0}, {0, 0, 0}, 1, &kAll, 0);
    v.Deliver();
    EXPECT_EQ(0xFFFF00u, v.OutputPixel(12, 12));
    EXPECT_EQ(0x008080u, v.OutputPixel(19, 12));
    EXPECT_FALSE(XasIsEmptyUpdateRegion(v.xv.get()));
    // The fitted view's list takes the copy's rectangle as well.
    ASSERT_NE(nullptr, v.xv->resize_region_last);
    EXPECT_EQ((std::array<int, 4>{10, 10, 8, 8}),
              (std::array<int, 4>{v.xv->resize_region_last->x, v.xv->resize_region_last->y,
                                  v.xv->resize_region_last->width, v.xv->resize_region_last->height}));
    // The copy applies its operation: the context XORed over its own copy
    // leaves black.
    TSAPI_IE5BitBlt(&v.host.asce, 3, 4, 10, 10, 8, 8, 0, 0, 0x66, {0, 0, 0}, {0, 0, 0}, 1, &kAll, 0);
    v.Deliver();
    EXPECT_EQ(0x000000u, v.OutputPixel(12, 12));
    // Ids without a context: nothing drawn, result 1.
    TSRect16 clip = kAll;
    EXPECT_EQ(1u, XShadowOpaqueRectangle(&v.xv->tsAsce, 7, 3, 9, 0, 0, 4, 4, {0, 0, 0}, 1, &clip));
    Drawable d = 1;
    EXPECT_EQ(1, XvGetOutputDrawable(v.xv.get(), 3, 9, &d));
    EXPECT_EQ(0u, d);
    EXPECT_EQ(0, XvGetOutputDrawable(v.xv.get(), 0, 9, &d));
    EXPECT_EQ(v.xv->pxOutput, d);
}

TEST_F(XvOrders, TheThirtyThirdContextDropsTheOldest)
{
    LPTsAsce e = &v.xv->tsAsce;
    for (uint16_t id = 1; id <= 33; ++id)
        XShadowIE5MemoryDC(e, 7, 1, id, 1, 4, 4, 24);
    EXPECT_EQ(32, v.xv->nMemPixmap);
    EXPECT_EQ(2, v.xv->aMemPixmap[0].bitmapID);
    EXPECT_EQ(33, v.xv->aMemPixmap[31].bitmapID);
    XShadowIE5MemoryDC(e, 7, 2, 50, 1, 4, 4, 24);
    XShadowIE5MemoryDC(e, 7, 1, 10, 0, 0, 0, 0);
    EXPECT_EQ(31, v.xv->nMemPixmap);
    XShadowIE5MemoryDC(e, 7, 1, 0, 2, 0, 0, 0);
    EXPECT_EQ(1, v.xv->nMemPixmap);
    EXPECT_EQ(2, v.xv->aMemPixmap[0].appID);
    XShadowIE5MemoryDC(e, 7, 0, 0, 3, 0, 0, 0);
    EXPECT_EQ(0, v.xv->nMemPixmap);
    // A context without a size is none (X refuses such a pixmap).
    XShadowIE5MemoryDC(e, 7, 1, 1, 1, 0, 4, 24);
    XShadowIE5MemoryDC(e, 7, 1, 2, 1, 4, -4, 24);
    EXPECT_EQ(0, v.xv->nMemPixmap);
    EXPECT_EQ(0x008080u, v.OutputPixel(1, 1));
}

TEST_F(XvOrders, SavedAreasRestoreNewestFirst)
{
    LPTsAsce e = &v.xv->tsAsce;
    auto save = [&](uint8_t action, uint32_t id, int16_t l, int16_t t, int16_t r, int16_t b) {
        TSAPI_DesktopSave(&v.host.asce, 0, 0, action, id, l, t, r, b);
        v.Deliver();
    };
    Fill(v, 0, 0, 20, 20, {255, 0, 0});
    v.Deliver();
    save(0, 1, 0, 0, 20, 20);
    Fill(v, 0, 0, 20, 20, {0, 255, 0});
    v.Deliver();
    save(0, 2, 0, 0, 20, 20);
    Fill(v, 0, 0, 20, 20, {0, 0, 255});
    v.Deliver();
    save(1, 0, 0, 0, 20, 20);
    EXPECT_EQ(0x00FF00u, v.OutputPixel(5, 5));
    save(1, 0, 0, 0, 20, 20);
    EXPECT_EQ(0xFF0000u, v.OutputPixel(5, 5));
    EXPECT_EQ(0, v.xv->nDesktopSave);
    // No matching area: nothing changes.
    save(1, 0, 0, 0, 20, 20);
    EXPECT_EQ(0xFF0000u, v.OutputPixel(5, 5));

    // Restore from a remembered place inside the saved area, the area kept;
    // without a remembered place from the area's origin.
    Fill(v, 40, 0, 10, 10, {255, 255, 0});
    Fill(v, 50, 0, 10, 10, {0, 255, 255});
    v.Deliver();
    save(0, 9, 40, 0, 60, 10);
    save(4, 0, 10, 0, 20, 10);
    save(3, 9, 100, 0, 110, 10);
    EXPECT_EQ(0x00FFFFu, v.OutputPixel(105, 5));
    save(3, 9, 120, 0, 130, 10);
    EXPECT_EQ(0xFFFF00u, v.OutputPixel(125, 5));
    EXPECT_EQ(1, v.xv->nDesktopSave);
    save(5, 9, 40, 0, 60, 10);
    EXPECT_EQ(0, v.xv->nDesktopSave);
    // Areas without a size are not saved (X refuses such a pixmap), and an
    // inverted restore copies nothing.
    save(0, 6, 0, 0, 0, 10);
    save(0, 7, 0, 10, 20, 0);
    EXPECT_EQ(0, v.xv->nDesktopSave);
    save(0, 9, 40, 0, 60, 10);
    save(3, 9, 150, 0, 140, 10);
    EXPECT_EQ(0x008080u, v.OutputPixel(145, 5));
    EXPECT_EQ(0x008080u, v.OutputPixel(155, 5));
    save(2, 0, 40, 0, 60, 10);
    EXPECT_EQ(0, v.xv->nDesktopSave);

    for (uint32_t id = 1; id <= 101; ++id)
        XShadowDesktopSave(e, 7, 0, 0, 0, id, 0, 0, 2, 2);
    EXPECT_EQ(100, v.xv->nDesktopSave);
    EXPECT_EQ(2u, v.xv->aDesktopSave[0].id);
    // A clear-cache with action 0 drops them all.
    XShadowClearCache(e, 0);
    EXPECT_EQ(0, v.xv->nDesktopSave);
}

TEST_F(XvOrders, RectanglesAndLinesUseThePenAndTheBrush)
{
    appshare::TSPen pen = RedPen();
    TSBrush brush = SolidBrush({0, 0, 255});
    TSAPI_Rectangle(&v.host.asce, 0, 0, 2, 10, 10, 30, 30, {0, 0, 0}, {0, 0, 0}, 13, &pen, &brush, 0, 0, 0, nullptr,
                    nullptr, 1, &kAll);
    TSAPI_Line(&v.host.asce, 0, 0, 2, 50, 5, 90, 5, {0, 0, 0}, {0, 0, 0}, 13, &pen, 1, &kAll);
    v.Deliver();
    EXPECT_EQ(0xFF0000u, v.OutputPixel(10, 10));
    EXPECT_EQ(0xFF0000u, v.OutputPixel(29, 29));
    EXPECT_EQ(0x0000FFu, v.OutputPixel(20, 20));
    EXPECT_EQ(0x008080u, v.OutputPixel(30, 30));
    EXPECT_EQ(0xFF0000u, v.OutputPixel(70, 5));
    // A null pen: the interior only, result 0.
    pen.style = 5;
    XasEmptyUpdateRegion(v.xv.get());
    TSRect16 clip = kAll;
    EXPECT_EQ(0u, XShadowRectangle(&v.xv->tsAsce, 7, 0, 0, 2, 100, 10, 120, 30, {0, 0, 0}, {0, 0, 0}, 13, &pen,
                                   &brush, 0, 0, 0, nullptr, nullptr, 1, &clip));
    EXPECT_EQ(0x0000FFu, v.OutputPixel(100, 10));
    XRectangle rc;
    XasGetUpdateRect(v.xv.get(), &rc);
    EXPECT_EQ(100, rc.x);
    EXPECT_EQ(20, rc.width);
    // No pen at all draws like the null pen, no brush fills solid.
    EXPECT_EQ(0u, XShadowRectangle(&v.xv->tsAsce, 7, 0, 0, 2, 140, 10, 160, 30, {0, 0, 0}, {0, 0, 0}, 13, nullptr,
                                   &brush, 0, 0, 0, nullptr, nullptr, 1, &clip));
    EXPECT_EQ(0x0000FFu, v.OutputPixel(140, 10));
    EXPECT_EQ(0u, XShadowLine(&v.xv->tsAsce, 7, 0, 0, 2, 50, 60, 90, 60, {0, 0, 0}, {0, 0, 0}, 13, nullptr, 1, &clip));
    EXPECT_EQ(0x008080u, v.OutputPixel(70, 60));
    EXPECT_EQ(0u, XShadowPatternBlt(&v.xv->tsAsce, 7, 0, 0, 180, 10, 10, 10, 0xF0, {0, 0, 0}, {0, 255, 0}, nullptr,
                                    0, 0, 0, nullptr, nullptr, 1, &clip, 0));
}

TEST_F(XvOrders, PiesFillAndOutline)
{
    appshare::TSPen pen = RedPen();
    TSBrush brush = SolidBrush({0, 255, 0});
    // The right half of a circle centred on (40, 40).
    TSAPI_Pie(&v.host.asce, 0, 0, 1, {10, 10, 70, 70}, {40, 0}, {40, 80}, 2, 2, 13, {0, 0, 0}, {0, 0, 0}, &pen,
              &brush, 0, 0, 0, nullptr, nullptr, 1, &kAll);
    v.Deliver();
    EXPECT_EQ(0x00FF00u, v.OutputPixel(55, 40));
    EXPECT_EQ(0x008080u, v.OutputPixel(25, 40));
    // No pen: filled, not outlined.
    TSRect16 clip = kAll;
    EXPECT_EQ(0u, XShadowPie(&v.xv->tsAsce, 7, 0, 0, 1, {110, 10, 170, 70}, {140, 0}, {140, 80}, 2, 2, 13, {0, 0, 0},
                             {0, 0, 0}, nullptr, &brush, 0, 0, 0, nullptr, nullptr, 1, &clip));
    EXPECT_EQ(0x00FF00u, v.OutputPixel(155, 40));
}

TEST_F(XvOrders, FloodFillDrawsNothing)
{
    TSBrush brush = SolidBrush({255, 0, 0});
    TSAPI_FloodFill(&v.host.asce, 0, 0, 5, 5, {0, 128, 128}, 1, {0, 0, 0}, {0, 0, 0}, &brush, 0, 0, 0, nullptr,
                    nullptr, 1, &kAll);
    v.Deliver();
    EXPECT_EQ(0x008080u, v.OutputPixel(5, 5));
}

// Text through the font matching draws what Xlib draws with the matched
// font; a text flagged not to draw changes nothing.
TEST_F(XvOrders, TextDrawsWhatXlibDrawsWithTheMatchedFont)
{
    std::vector<uint8_t> fontBytes;
    tagTSFontAttribute* font = Helvetica(fontBytes);
    const uint16_t text[] = {'H', 'i', 0xE9};
    const uint32_t flags = kTextAtX | kTextTop;
    TSAPI_Text(&v.host.asce, 0, 0, 1, 10, 20, {255, 255, 255}, {0, 0, 0}, 0, flags, font, 3, text, 1, &kAll, 40,
               16);
    v.Deliver();

    XFontStruct* xf = XMatchFont(v.dpy, flags, font, &v.xv->fontCache);
    ASSERT_NE(nullptr, xf);
    const Pixmap ref = XCreatePixmap(v.dpy, v.xv->winOutput, 256, 128, 24);
    GC gc = XCreateGC(v.dpy, ref, 0, nullptr);
    XSetForeground(v.dpy, gc, 0x008080);
    XFillRectangle(v.dpy, ref, gc, 0, 0, 256, 128);
    XSetForeground(v.dpy, gc, 0);
    XSetFont(v.dpy, gc, xf->fid);
    XChar2b chars[3] = {{0, 'H'}, {0, 'i'}, {0, 0xE9}};
    XDrawString16(v.dpy, ref, gc, 10, 20 + xf->ascent, chars, 3);
    EXPECT_EQ(0, Differing(v.dpy, ref, v.xv->pxOutput, 256, 128));
    XImage* want = XGetImage(v.dpy, ref, 0, 0, 256, 128, AllPlanes, ZPixmap);
    ASSERT_TRUE(want);
    int inked = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            inked += XGetPixel(want, x, y) == 0;
    EXPECT_GT(inked, 10);
    XDestroyImage(want);
    XFreeGC(v.dpy, gc);
    XFreePixmap(v.dpy, ref);

    XasEmptyUpdateRegion(v.xv.get());
    TSAPI_Text(&v.host.asce, 0, 0, 1, 10, 60, {255, 255, 255}, {0, 0, 0}, 0, flags | kTextNoDraw, font, 3, text, 1,
               &kAll, 40, 16);
    v.Deliver();
    EXPECT_TRUE(XasIsEmptyUpdateRegion(v.xv.get()));
    EXPECT_EQ(0x008080u, v.OutputPixel(12, 65));

    // Text makes its clip region from its own list, the region cache aside.
    CXvRegionMgr* const cache = v.xv->pRgnMgr;
    v.xv->pRgnMgr = nullptr;
    uint16_t again[] = {'H', 'i', 0xE9};
    TSRect16 clip = kAll;
    const uint32_t rc = XShadowText(&v.xv->tsAsce, 7, 0, 0, 1, 10, 80, {255, 255, 255}, {0, 0, 0}, 0, flags, font, 3,
                                    again, 1, &clip, 40, 16);
    v.xv->pRgnMgr = cache;
    EXPECT_EQ(0u, rc);
    int ink = 0;
    for (int y = 80; y < 96; ++y)
        for (int x = 10; x < 50; ++x)
            ink += v.OutputPixel(x, y) == 0;
    EXPECT_GT(ink, 10);

    // No font attribute: no font matched (2); no text list: no characters.
    EXPECT_EQ(2u, XShadowText(&v.xv->tsAsce, 7, 0, 0, 1, 10, 100, {255, 255, 255}, {0, 0, 0}, 0, flags, nullptr, 3,
                              again, 1, &clip, 40, 16));
    EXPECT_EQ(0u, XShadowText(&v.xv->tsAsce, 7, 0, 0, 1, 10, 100, {255, 255, 255}, {0, 0, 0}, 0, flags, font, 3,
                              nullptr, 1, &clip, 40, 16));
    auto inkIn = [&](int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += v.OutputPixel(x, y) == 0;
        return count;
    };
    EXPECT_EQ(0, inkIn(10, 100, 50, 116));
    // An inverted clip rectangle of the extended order clips everything
    // away; negative advances make no background to fill.
    int16_t back[] = {-100, -100, 0};
    EXPECT_EQ(0u, XShadowExtText(&v.xv->tsAsce, 7, 0, 0, 1, 10, 100, {255, 255, 255}, {0, 0, 0}, 0,
                                 flags | kTextClip, font, 10, 100, 5, 116, 3, again, nullptr, 1, &clip, 40, 16));
    EXPECT_EQ(0, inkIn(10, 100, 50, 116));
    EXPECT_EQ(0u, XShadowExtText(&v.xv->tsAsce, 7, 0, 0, 2, 220, 100, {255, 255, 255}, {0, 0, 0}, 0, flags, font, 0,
                                 0, 0, 0, 3, again, back, 1, &clip, 40, 16));
    EXPECT_EQ(0x008080u, v.OutputPixel(240, 105));
    EXPECT_EQ(0x008080u, v.OutputPixel(252, 105));

    // Without memory for the characters (the update list's record is the
    // allocation before them) the order fails with 1 and throws nothing.
    uint32_t failed = 0;
    const CmFailingRun run = CmCallWithOneAllocationFailingAfter(1, [&] {
        failed = XShadowText(&v.xv->tsAsce, 7, 0, 0, 1, 10, 80, {255, 255, 255}, {0, 0, 0}, 0, flags, font, 3, again,
                             1, &clip, 40, 16);
    });
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    EXPECT_EQ(1u, failed);
}

// Each text order against the same drawing done with Xlib: the placement
// flags (none of them: baseline at y 0, start at x 0; a later one wins),
// the opaque fill over the order's width and height before the glyphs,
// underline and strike-out over the measured width, and the extended
// order's glyphs one by one at their advances, drawn twice with both mix
// bits (which the update rectangle shows).
TEST_F(XvOrders, TextPlacesFillsAndLinesByItsFlags)
{
    std::vector<uint8_t> fontBytes;
    tagTSFontAttribute* font = Helvetica(fontBytes);
    uint16_t text[] = {'H', 'i', 0xE9};
    int16_t deltas[] = {14, 9, 0};
    XChar2b chars[3] = {{0, 'H'}, {0, 'i'}, {0, 0xE9}};
    TSRect16 clip = kAll;
    struct Case {
        const char* name;
        bool ext;
        uint8_t backMixMode;
        uint32_t flags;
        int16_t startX, startY;
        // Where it goes: x = x0 - halves * width / 2 (width the order's, the
        // extended order's computed one), baseline y = y0 + the font's
        // ascent times a + its descent times d.
        int x0, halves, y0, a, d;
    } const kCases[] = {
        {"no placement flag", false, 2, 0, 30, 50, 0, 0, 0, 0, 0},
        {"at x and y, opaque", false, 2, kTextAtX | kTextAtY, 30, 50, 30, 0, 50, 0, 0},
        {"bottom and right", false, 2, kTextAtY | kTextBottom | kTextAtX | kTextRight, 120, 60, 120, 2, 61, 0, -1},
        {"centred from the top, lines, transparent", false, 1,
         kTextCentre | kTextTop | kTextUnderline | kTextStrikeOut, 128, 70, 128, 1, 70, 1, 0},
        {"extended, both mix bits, advances", true, 3, kTextAtX | kTextTop | kTextUnderline, 20, 90, 20, 0, 90, 1, 0},
    };
    const int textWidth = 60, textHeight = 16;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fill(v, 0, 0, 256, 128, {0, 128, 128});
        v.Deliver();
        XasEmptyUpdateRegion(v.xv.get());
        const uint32_t rc =
            c.ext ? XShadowExtText(&v.xv->tsAsce, 7, 0, 0, c.backMixMode, c.startX, c.startY, {255, 255, 255},
                                   {0, 0, 0}, 5, c.flags, font, 0, 0, 0, 0, 3, text, deltas, 1, &clip,
                                   uint16_t(textWidth), uint16_t(textHeight))
                  : XShadowText(&v.xv->tsAsce, 7, 0, 0, c.backMixMode, c.startX, c.startY, {255, 255, 255},
                                {0, 0, 0}, 5, c.flags, font, 3, text, 1, &clip, uint16_t(textWidth),
                                uint16_t(textHeight));
        EXPECT_EQ(0u, rc);

        XFontStruct* xf = XMatchFont(v.dpy, c.flags, font, &v.xv->fontCache);
        ASSERT_NE(nullptr, xf);
        const int measured = XTextWidth16(xf, chars, 3);
        const int width = c.ext ? deltas[0] + deltas[1] + XTextWidth16(xf, &chars[2], 1) : measured;
        const int placeWidth = c.ext ? width : textWidth;
        const int x = c.x0 - c.halves * placeWidth / 2;
        const int y = c.y0 + c.a * xf->ascent + c.d * xf->descent;

        const Pixmap ref = XCreatePixmap(v.dpy, v.xv->winOutput, 256, 128, 24);
        GC gc = XCreateGC(v.dpy, ref, 0, nullptr);
        XSetFont(v.dpy, gc, xf->fid);
        XSetForeground(v.dpy, gc, 0x008080);
        XFillRectangle(v.dpy, ref, gc, 0, 0, 256, 128);
        XSetForeground(v.dpy, gc, 0xFFFFFF);
        if (c.ext)
            XFillRectangle(v.dpy, ref, gc, x, y - xf->ascent, unsigned(width + 1), unsigned(xf->ascent + xf->descent));
        else if (c.backMixMode != 1)
            XFillRectangle(v.dpy, ref, gc, x, y - xf->ascent, textWidth, textHeight);
        XSetForeground(v.dpy, gc, 0);
        XSetBackground(v.dpy, gc, 0xFFFFFF);
        if (c.ext)
            for (int i = 0, pen = x; i < 3; pen += deltas[i++])
                XDrawString16(v.dpy, ref, gc, pen, y, &chars[i], 1);
        else if (c.backMixMode == 1)
            XDrawString16(v.dpy, ref, gc, x, y, chars, 3);
        else
            XDrawImageString16(v.dpy, ref, gc, x, y, chars, 3);
        if (c.flags & kTextUnderline)
            XDrawLine(v.dpy, ref, gc, x, y + xf->descent, x + width, y + xf->descent);
        if (c.flags & kTextStrikeOut)
            XDrawLine(v.dpy, ref, gc, x, y, x + width, y);
        EXPECT_EQ(0, Differing(v.dpy, ref, v.xv->pxOutput, 256, 128));
        XFreeGC(v.dpy, gc);
        XFreePixmap(v.dpy, ref);

        // Everything drawn: one measured width a drawing, from the placed
        // start, the ascent above the baseline to the descent below.
        int drawn = 0;
        for (int i = 0; i < 3; ++i)
            drawn += XTextWidth16(xf, &chars[i], 1);
        if (!c.ext)
            drawn = measured;
        else if (c.backMixMode == 3)
            drawn *= 2;
        XRectangle update{};
        XasGetUpdateRect(v.xv.get(), &update);
        const int top = std::max(0, y - xf->ascent);
        EXPECT_EQ(std::max(0, x), update.x);
        EXPECT_EQ(top, update.y);
        EXPECT_EQ(x + drawn - std::max(0, x), int(update.width));
        EXPECT_EQ(y + xf->descent - top, int(update.height));
    }
}

TEST_F(XvOrders, FramesPaintTheBandInsideTheClip)
{
    TSBrush brush = SolidBrush({255, 0, 0});
    const TSRect16 frame = {10, 10, 50, 40};
    const TSRect16 clip = {0, 0, 45, 128};
    TSAPI_Frame(&v.host.asce, 0, 0, 1, &frame, 2, 3, 0xF0, {0, 0, 0}, {0, 0, 0}, &brush, 0, 0, 0, nullptr, nullptr, 1,
                &clip);
    v.Deliver();
    struct Case {
        int x, y;
        bool red;
    } const cases[] = {{10, 20, true}, {11, 20, true}, {12, 20, false}, {30, 12, true}, {30, 13, false},
                       {30, 37, true}, {30, 36, false}, {47, 20, false}, {44, 39, true}, {9, 20, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.red ? 0xFF0000u : 0x008080u, v.OutputPixel(c.x, c.y)) << c.x << "," << c.y;
    XRectangle rc;
    XasGetUpdateRect(v.xv.get(), &rc);
    EXPECT_EQ(10, rc.x);
    EXPECT_EQ(40, rc.width);
}

// Two overlapping squares: winding fills their overlap, alternate leaves it.
TEST_F(XvOrders, PathsFillByTheirModeAndStrokeWithThePen)
{
    const TSPoint16 points[] = {{10, 10}, {40, 10}, {40, 40}, {10, 40}, {25, 25}, {55, 25}, {55, 55}, {25, 55}};
    const uint8_t types[] = {6, 2, 2, 3, 6, 2, 2, 3};
    TSBrush brush = SolidBrush({0, 0, 255});
    appshare::TSPen pen{};
    pen.style = 5;
    for (int8_t mode : {int8_t(2), int8_t(1)}) {
        SCOPED_TRACE(int(mode));
        Fill(v, 0, 0, 256, 128, {0, 128, 128});
        TSAPI_Path(&v.host.asce, 0, 0, 2, 2, mode, {0, 0, 0}, {0, 0, 0}, 13, &pen, 0, &brush, 0, 0, 0, nullptr,
                   nullptr, 8, points, types, 1, &kAll);
        v.Deliver();
        EXPECT_EQ(0x0000FFu, v.OutputPixel(15, 15));
        EXPECT_EQ(0x0000FFu, v.OutputPixel(50, 50));
        EXPECT_EQ(mode == 2 ? 0x0000FFu : 0x008080u, v.OutputPixel(30, 30));
        EXPECT_EQ(0x008080u, v.OutputPixel(50, 15));
    }
    // Stroked only (mode 1): the outline in the pen's colour, the inside kept.
    Fill(v, 0, 0, 256, 128, {0, 128, 128});
    pen = RedPen();
    TSAPI_Path(&v.host.asce, 0, 0, 2, 1, 1, {0, 0, 0}, {0, 0, 0}, 13, &pen, 0, &brush, 0, 0, 0, nullptr, nullptr, 4,
               points, types, 1, &kAll);
    v.Deliver();
    EXPECT_EQ(0xFF0000u, v.OutputPixel(25, 10));
    EXPECT_EQ(0xFF0000u, v.OutputPixel(10, 25));
    EXPECT_EQ(0x008080u, v.OutputPixel(25, 25));
    // No pen strokes like the null pen.
    Fill(v, 0, 0, 256, 128, {0, 128, 128});
    v.Deliver();
    TSRect16 clip = kAll;
    EXPECT_EQ(0u, XShadowPath(&v.xv->tsAsce, 7, 0, 0, 2, 1, 1, {0, 0, 0}, {0, 0, 0}, 13, nullptr, 0, &brush, 0, 0, 0,
                              nullptr, nullptr, 4, const_cast<TSPoint16*>(points), const_cast<uint8_t*>(types), 1,
                              &clip));
    EXPECT_EQ(0x008080u, v.OutputPixel(25, 10));
    // One point is drawn but adds nothing to the update rectangle.
    XasEmptyUpdateRegion(v.xv.get());
    TSAPI_Path(&v.host.asce, 0, 0, 2, 1, 1, {0, 0, 0}, {0, 0, 0}, 13, &pen, 0, &brush, 0, 0, 0, nullptr, nullptr, 1,
               points, types, 1, &kAll);
    v.Deliver();
    EXPECT_TRUE(XasIsEmptyUpdateRegion(v.xv.get()));
}

// A brush bitmap of 16 bits in a frame, a path fill and a pie fill is the
// pixmap cache's tile, read as 5-5-5 words (0x7C00 pure red) as the blits
// read it, and found again there by the next order.
TEST_F(XvOrders, DeepBrushBitmapsOfFramesPathsAndPiesComeFromThePixmapCache)
{
    std::vector<uint8_t> bits(8 * 8 * 2);
    for (size_t i = 0; i < bits.size(); i += 2)
        bits[i + 1] = 0x7C;
    TSBrush brush = SolidBrush({0, 0, 0});
    brush.style = 4;
    const TSRect16 frame = {10, 10, 50, 40};
    TSAPI_Frame(&v.host.asce, 0, 0, 1, &frame, 4, 4, 0xF0, {0, 0, 0}, {0, 0, 0}, &brush, 8, 8, 16, nullptr,
                bits.data(), 1, &kAll);
    const TSPoint16 points[] = {{70, 10}, {100, 10}, {100, 40}, {70, 40}};
    const uint8_t types[] = {6, 2, 2, 3};
    appshare::TSPen pen{};
    pen.style = 5;
    for (int8_t mode : {int8_t(1), int8_t(2)})
        TSAPI_Path(&v.host.asce, 0, 0, 2, 2, mode, {0, 0, 0}, {0, 0, 0}, 13, &pen, 0, &brush, 8, 8, 16, nullptr,
                   bits.data(), 4, points, types, 1, &kAll);
    TSAPI_Pie(&v.host.asce, 0, 0, 1, {120, 10, 180, 70}, {150, 0}, {150, 80}, 2, 2, 13, {0, 0, 0}, {0, 0, 0}, &pen,
              &brush, 8, 8, 16, nullptr, bits.data(), 1, &kAll);
    v.Deliver();
    EXPECT_EQ(0xFF0000u, v.OutputPixel(11, 20)) << "frame";
    EXPECT_EQ(0xFF0000u, v.OutputPixel(85, 25)) << "path";
    EXPECT_EQ(0xFF0000u, v.OutputPixel(165, 40)) << "pie";
    EXPECT_EQ(1, v.xv->pPixmapCacheMgr->m_smallPixmap.GetCount());
}

// 16-bit bitmaps are 5-5-5 words; a bitmap drawn again comes from the
// pixmap cache.
TEST_F(XvOrders, SixteenBitBlitsAreFiveFiveFiveAndCached)
{
    const uint8_t bits[] = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F};
    v.host.asce.g_pictureQuality = kTSPictureLossless;
    for (int16_t x : {int16_t(10), int16_t(20)}) {
        TSAPI_MemoryBlt(&v.host.asce, 0, 0, x, 5, 4, 1, 0xCC, 0, 0, {0, 0, 0}, {0, 0, 0}, 4, 1, 16, nullptr, bits,
                        1, &kAll, 1);
        v.Deliver();
        EXPECT_EQ(0xFF0000u, v.OutputPixel(x, 5));
        EXPECT_EQ(0x00FF00u, v.OutputPixel(x + 1, 5));
        EXPECT_EQ(0x0000FFu, v.OutputPixel(x + 2, 5));
        EXPECT_EQ(0xFFFFFFu, v.OutputPixel(x + 3, 5));
    }
    EXPECT_EQ(1, v.xv->pPixmapCacheMgr->m_smallPixmap.GetCount());
    // A source-and-destination operation through the cached source: XOR
    // of white over the red fill gives cyan.
    Fill(v, 40, 5, 4, 1, {255, 0, 0});
    TSAPI_MemoryBlt(&v.host.asce, 0, 0, 40, 5, 4, 1, 0x66, 0, 0, {0, 0, 0}, {0, 0, 0}, 4, 1, 16, nullptr, bits, 1,
                    &kAll, 1);
    v.Deliver();
    EXPECT_EQ(0x000000u, v.OutputPixel(40, 5));
    EXPECT_EQ(0x00FFFFu, v.OutputPixel(43, 5));
}

// The remap of 24-bit bitmaps through the per-channel table rewrites the
// bits in place before drawing (the table is the identity as the state sets
// it up, so the bits keep their values there).
TEST_F(XvOrders, ColourRemapRewritesTheBitsInPlace)
{
    uint8_t bits[4] = {0x10, 0x20, 0x30, 0};  // blue, green, red of one pixel
    TSColorRGB table[2] = {{0, 0, 0}, {255, 255, 255}};
    TSRect16 clip = kAll;
    // The first byte (blue) goes through the red channel's table: reversed
    // twice, then the identity.
    struct Case {
        int16_t x;
        bool reversed;
        uint32_t pixel;
        uint8_t blue;
    } const kDraws[] = {{10, true, 0x3020EF, 0xEF}, {20, true, 0x302010, 0x10}, {30, false, 0x302010, 0x10}};
    for (const Case& c : kDraws) {
        SCOPED_TRACE(c.x);
        for (int i = 0; i < 256; ++i)
            v.xv->true_colors[i].red = uint16_t((c.reversed ? 255 - i : i) * 257);
        EXPECT_EQ(0u, XShadowMemoryBlt(&v.xv->tsAsce, 7, 0, 0, c.x, 5, 1, 1, 0xCC, 0, 0, {0, 0, 0}, {0, 0, 0}, 1, 1,
                                       24, table, 2, bits, 1, &clip, {0, 0, 0}));
        EXPECT_EQ(c.pixel, v.OutputPixel(c.x, 5));
        EXPECT_EQ(c.blue, bits[0]);
        EXPECT_EQ(0x20, bits[1]);
    }
}

}  // namespace

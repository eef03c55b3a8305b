// Hatched pattern blits and highlights on a private Xvfb: the six hatches
// as the drawing callbacks set them up, pixel by pixel against the pattern
// rows, and highlights recolouring only the background pixels; the blit's
// failures in the module trace.
#include <gtest/gtest.h>

#include "appshare/viewer/XGdi.h"
#include "appshare/viewer/XvPixmapCache.h"
#include "appshare/common/XvImage.h"
#include "appshare/common/XvLists.h"
#include "appshare/common/tests/ViewerTestSupport.h"
#include "appshare/common/tests/ViewerX11.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace appshare;

class XGdi : public test::ViewerX24 {
protected:
    void SetUp() override
    {
        ViewerX24::SetUp();
        if (!m_dpy)
            return;
        m_px = XCreatePixmap(m_dpy, DefaultRootWindow(m_dpy), 40, 40, 24);
        m_gc = XCreateGC(m_dpy, m_px, 0, nullptr);
        XSetForeground(m_dpy, m_gc, 0x123456);
        XFillRectangle(m_dpy, m_px, m_gc, 0, 0, 40, 40);
    }
    void TearDown() override
    {
        if (m_dpy) {
            XFreeGC(m_dpy, m_gc);
            XFreePixmap(m_dpy, m_px);
        }
        ViewerX24::TearDown();
    }
    unsigned long Pixel(XImage* img, int x, int y) { return XGetPixel(img, x, y) & 0xFFFFFF; }

    Pixmap m_px = 0;
    GC m_gc = nullptr;
    tagXvPalette m_pal = {};
};

TEST_F(XGdi, HatchesFillWithTheirPatternRows)
{
    CXvHatchBitmapMgr hatches(m_dpy);
    const tagTSColor bg = {0, 0, 255};
    for (int style = 0; style < 6; ++style) {
        SCOPED_TRACE(style);
        tagTSBrush brush = {};
        brush.originX = 3;
        brush.originY = 5;
        brush.style = 2;
        brush.hatch = uint8_t(style);
        brush.color = {255, 0, 0};
        // As the pattern-blit callback sets the GC up.
        XSetStipple(m_dpy, m_gc, hatches.GetBitmap(m_px, style));
        XSetFillStyle(m_dpy, m_gc, FillOpaqueStippled);
        XSetTSOrigin(m_dpy, m_gc, brush.originX, brush.originY);
        XSetForeground(m_dpy, m_gc, ::XGetColor(m_dpy, &m_pal, 255, 0, 0));
        XSetBackground(m_dpy, m_gc, ::XGetColor(m_dpy, &m_pal, bg.c1, bg.c2, bg.c3));
        EXPECT_EQ(0, XHatchPatternBlt(m_dpy, m_gc, m_px, 0, &m_pal, 4, 6, 24, 20, 0xF0, 0, 0, bg, {0, 0, 0}, &brush));
        XImage* img = XGetImage(m_dpy, m_px, 0, 0, 40, 40, AllPlanes, ZPixmap);
        ASSERT_NE(nullptr, img);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                unsigned long want = 0x123456;
                if (x >= 4 && x < 28 && y >= 6 && y < 26)
                    want = (test::kHatchRows[style][(y - 5) & 7] >> ((x - 3) & 7)) & 1 ? 0xFF0000 : 0x0000FF;
                ASSERT_EQ(want, Pixel(img, x, y)) << x << "," << y;
            }
        XDestroyImage(img);
        XSetFillStyle(m_dpy, m_gc, FillSolid);
        XSetFunction(m_dpy, m_gc, GXcopy);
        XSetForeground(m_dpy, m_gc, 0x123456);
        XFillRectangle(m_dpy, m_px, m_gc, 0, 0, 40, 40);
    }
}

TEST_F(XGdi, HighlightRecoloursOnlyTheBackground)
{
    XSetForeground(m_dpy, m_gc, 0x00FF00);
    XFillRectangle(m_dpy, m_px, m_gc, 10, 10, 5, 5);
    tagTSBrush brush = {};
    brush.color = {255, 255, 0};
    const tagTSColor bg = {0x12, 0x34, 0x56};
    EXPECT_EQ(0, XHighlightBlt(m_dpy, m_gc, m_px, 0, &m_pal, 8, 8, 20, 20, 0, bg, {0, 0, 0}, &brush));
    // Partly outside the drawable: only the inside is read and written.
    EXPECT_EQ(0, XHighlightBlt(m_dpy, m_gc, m_px, 0, &m_pal, 35, -5, 20, 10, 0, bg, {0, 0, 0}, &brush));
    EXPECT_EQ(0, XHighlightBlt(m_dpy, m_gc, m_px, 0, &m_pal, 0, 0, 40, 40, 0, bg, {0, 0, 0}, nullptr));
    XImage* img = XGetImage(m_dpy, m_px, 0, 0, 40, 40, AllPlanes, ZPixmap);
    ASSERT_NE(nullptr, img);
    EXPECT_EQ(0xFFFF00u, Pixel(img, 8, 8));
    EXPECT_EQ(0x00FF00u, Pixel(img, 12, 12)) << "not the background: kept";
    EXPECT_EQ(0x123456u, Pixel(img, 7, 8)) << "outside the rectangle";
    EXPECT_EQ(0xFFFF00u, Pixel(img, 39, 0));
    EXPECT_EQ(0x123456u, Pixel(img, 34, 0));
    XDestroyImage(img);
}

// Brushes in the host's colours (the module's palette): set bits of a
// pattern paint the background colour, clear ones the foreground colour; a
// 1-bit brush bitmap without a colour table paints black on black, with one
// its entries 1 and 0.
TEST_F(XGdi, BrushesPaintTheHostsColours)
{
    tagXvPalette pal = {};
    pal.pModule = AsXBaseModule();
    const tagTSColor bg = {0, 0, 255}, fg = {0, 255, 0};
    const uint8_t mono[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF};  // 8 x 8 at 1 bit, every bit set
    const tagTSColorRGB table[2] = {{255, 0, 0}, {255, 255, 0}};
    struct Case {
        const char* what;
        uint8_t style, pattern;
        uint8_t bpp;
        const tagTSColorRGB* table;
        unsigned long want;
    } const kCases[] = {
        {"pattern, all bits set: the background colour", 3, 0xFF, 1, nullptr, 0x0000FF},
        {"pattern, no bit set: the foreground colour", 3, 0x00, 1, nullptr, 0x00FF00},
        {"1-bit bitmap without a table: black", 4, 0, 1, nullptr, 0x000000},
        {"1-bit bitmap with a table: entry 1 for set bits", 4, 0, 1, table, 0xFFFF00},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        tagTSBrush brush = {};
        brush.style = c.style;
        std::fill(std::begin(brush.pattern), std::end(brush.pattern), c.pattern);
        ASSERT_EQ(0, ::XCreateTsBrush(m_dpy, m_px, m_gc, &pal, bg, fg, &brush, 8, 8, c.bpp, c.table, mono));
        XFillRectangle(m_dpy, m_px, m_gc, 0, 0, 8, 8);
        ::XDestroyTsBrush(m_dpy, m_gc, &brush, c.bpp);
        XImage* img = XGetImage(m_dpy, m_px, 0, 0, 8, 8, AllPlanes, ZPixmap);
        ASSERT_NE(nullptr, img);
        EXPECT_EQ(c.want, Pixel(img, 3, 3));
        XDestroyImage(img);
    }
}

// A brush bitmap deeper than 1 bit is the pixmap cache's: a second blit
// with it finds the first one's tile, and the fill shows its colour (rows
// bottom-up: the bottom row red, the others green).
TEST_F(XGdi, DeepBrushBitmapsComeFromThePixmapCache)
{
    CXvPixmapCacheMgr cache;
    std::vector<uint8_t> bits(8 * 8 * 3, 0);
    for (size_t i = 0; i < bits.size(); i += 3)
        bits[i + (i < 24 ? 2 : 1)] = 0xFF;
    tagTSBrush brush = {};
    brush.style = 4;
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(0, XBlt(m_dpy, m_gc, m_px, 0, &m_pal, 0, 0, 8, 8, 0xF0, 0, 0, {}, {}, &brush, 8, 8, 24,
                          bits.data(), 0, 0, 0, nullptr, nullptr, &cache));
    EXPECT_EQ(1, cache.m_smallPixmap.GetCount());
    XImage* img = XGetImage(m_dpy, m_px, 0, 0, 8, 8, AllPlanes, ZPixmap);
    ASSERT_NE(nullptr, img);
    EXPECT_EQ(0xFF0000u, Pixel(img, 3, 7));
    EXPECT_EQ(0x00FF00u, Pixel(img, 3, 0));
    XDestroyImage(img);
    cache.Cleanup(m_dpy);
    // Without a cache the source is a pixmap of the blit's own, drawn and
    // let go.
    EXPECT_EQ(0, XBlt(m_dpy, m_gc, m_px, 0, &m_pal, 20, 20, 8, 8, 0xCC, 0, 0, {}, {}, nullptr, 0, 0, 0, nullptr, 8, 8,
                      24, nullptr, bits.data(), nullptr));
    img = XGetImage(m_dpy, m_px, 20, 20, 8, 8, AllPlanes, ZPixmap);
    ASSERT_NE(nullptr, img);
    EXPECT_EQ(0xFF0000u, Pixel(img, 3, 7));
    EXPECT_EQ(0x00FF00u, Pixel(img, 3, 0));
    XDestroyImage(img);
}

// A code's steps in the host's own sequence: 0x17 (SSPxDSxaxn) leaves the
// source xor the brush in the scratch drawable and its function of the
// three in the destination, for every colour of the three.
TEST_F(XGdi, ThreeOperandCodesRunTheirSteps)
{
    const Pixmap scratch = XCreatePixmap(m_dpy, DefaultRootWindow(m_dpy), 4, 4, 24);
    struct Colours {
        unsigned long s, p, d;
    } const kCases[] = {{0x00FF00, 0xFF0000, 0x0000FF}, {0xF0F0F0, 0x0FF00F, 0x3C3C3C}, {0, 0xFFFFFF, 0xA5A5A5}};
    for (const Colours& c : kCases) {
        SCOPED_TRACE(c.s);
        XSetFunction(m_dpy, m_gc, GXcopy);
        XSetFillStyle(m_dpy, m_gc, FillSolid);
        XSetForeground(m_dpy, m_gc, c.d);
        XFillRectangle(m_dpy, m_px, m_gc, 0, 0, 4, 4);
        XSetForeground(m_dpy, m_gc, 0x777777);
        XFillRectangle(m_dpy, scratch, m_gc, 0, 0, 4, 4);
        std::vector<uint8_t> bits(16 * 3);  // 4 x 4 at 24 bits, blue, green, red
        for (size_t i = 0; i < bits.size(); i += 3) {
            bits[i] = uint8_t(c.s);
            bits[i + 1] = uint8_t(c.s >> 8);
            bits[i + 2] = uint8_t(c.s >> 16);
        }
        tagTSBrush brush = {};
        brush.color = {uint8_t(c.p >> 16), uint8_t(c.p >> 8), uint8_t(c.p)};
        EXPECT_EQ(0, XBlt(m_dpy, m_gc, m_px, scratch, &m_pal, 0, 0, 4, 4, 0x17, 0, 0, {}, {}, &brush, 0, 0, 0,
                          nullptr, 4, 4, 24, nullptr, bits.data(), nullptr));
        XImage* d = XGetImage(m_dpy, m_px, 0, 0, 4, 4, AllPlanes, ZPixmap);
        XImage* t = XGetImage(m_dpy, scratch, 0, 0, 4, 4, AllPlanes, ZPixmap);
        ASSERT_TRUE(d && t);
        // 0x17: not (S xor ((S xor P) and (D xor S))).
        const unsigned long want = ~(c.s ^ ((c.s ^ c.p) & (c.d ^ c.s))) & 0xFFFFFF;
        EXPECT_EQ(want, Pixel(d, 2, 2));
        EXPECT_EQ((c.s ^ c.p) & 0xFFFFFF, Pixel(t, 2, 2));
        XDestroyImage(d);
        XDestroyImage(t);
    }
    XFreePixmap(m_dpy, scratch);
}

// The orders' blit tells why it drew nothing, in the module trace: a code
// without steps (before anything is made), a source it could not make (the
// converter's own line first), a brush it could not make (the brush's own
// line first). Nothing is drawn.
TEST_F(XGdi, BlitFailuresInTheModuleTrace)
{
    tagXvPalette pal = {};
    pal.pModule = AsXBaseModule();
    tagTSBrush unknown = {};
    unknown.style = 7;
    const size_t from = test::ModuleTraceTexts().size();
    EXPECT_EQ(0, XBlt(m_dpy, m_gc, m_px, 0, &pal, 0, 0, 20, 20, 0x45, 0, 0, {}, {}, &unknown, 0, 0, 0, nullptr, 4,
                      4, 24, nullptr, nullptr, nullptr));
    EXPECT_EQ(0, XBlt(m_dpy, m_gc, m_px, 0, &pal, 0, 0, 20, 20, 0xCC, 0, 0, {}, {}, nullptr, 0, 0, 0, nullptr, 4,
                      4, 24, nullptr, nullptr, nullptr));
    EXPECT_EQ(0, XBlt(m_dpy, m_gc, m_px, 0, &pal, 0, 0, 20, 20, 0xF0, 0, 0, {}, {}, &unknown, 0, 0, 0, nullptr, 0,
                      0, 0, nullptr, nullptr, nullptr));
    // 0x12 fills with the brush before it reads the source: the brush is
    // made first, and its failure ends the operation.
    EXPECT_EQ(0, XBlt(m_dpy, m_gc, m_px, 0, &pal, 0, 0, 20, 20, 0x12, 0, 0, {}, {}, &unknown, 0, 0, 0, nullptr, 4,
                      4, 24, nullptr, nullptr, nullptr));
    EXPECT_EQ(test::ModuleTraceTextsSince(from),
              (std::vector<std::string>{"XBlt unsupports rop3=45\n",
                                        "XImageFromDIB invalid parameters nWidth=4, nHeight=4, bpp=24\n",
                                        "XBlt create source pixmap from DIB failed\n", "Unknow brush style 7\n",
                                        "XBlt create TS brush failed\n", "Unknow brush style 7\n",
                                        "XBlt create TS brush failed\n"}));
    XImage* img = XGetImage(m_dpy, m_px, 0, 0, 40, 40, AllPlanes, ZPixmap);
    ASSERT_NE(nullptr, img);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(0x123456u, Pixel(img, x, y)) << x << "," << y;
    XDestroyImage(img);
}

}  // namespace

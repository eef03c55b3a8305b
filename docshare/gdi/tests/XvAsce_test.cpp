// The X output target on screens of depth 24, 16, 15 and 8: the chosen
// visual, the colour lookup, the 8-bit palette with its cache, the output
// pixmap and the update region.
#include "docshare/gdi/tests/GdiX11Fixture.h"

#include "docshare/gdi/x11/DvPalette.h"
#include "docshare/gdi/x11/XColor.h"

#include <X11/Xutil.h>

#include <cstring>

namespace {

// The pixel a visual gives a colour, from its masks alone.
uint32_t ExpectedPixel(const XVisualInfo& vi, uint8_t r, uint8_t g, uint8_t b)
{
    auto channel = [](unsigned long mask, uint8_t v) {
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        const int bits = __builtin_popcountl(mask);
        return uint32_t(v >> (8 - bits)) << shift;
    };
    return channel(vi.red_mask, r) | channel(vi.green_mask, g) | channel(vi.blue_mask, b);
}

// Without a display nothing asks X, while the window, the drawing area and
// the palette are set; taking a target down still lets its regions go, and
// colour lookups without a palette on an 8-bit screen give pixel 0.
TEST(XvAsce, WithoutADisplayOrPalette)
{
    XvInitialize(nullptr, 77);
    EXPECT_EQ(stru_XvAsce.dpyOutput, nullptr);
    EXPECT_EQ(stru_XvAsce.winOutput, 77u);
    EXPECT_EQ(stru_XvAsce.width, 4000);
    EXPECT_EQ(stru_XvAsce.height, 3200);
    EXPECT_EQ(stru_XvAsce.cmap, 0u);
    EXPECT_NE(g_palette, nullptr);
    // No target: nothing is read or changed.
    EXPECT_EQ(XvGetOutput(nullptr), 0u);
    EXPECT_EQ(XvSetOutput(nullptr, 5), 1);
    EXPECT_EQ(XasInvalidateUpdateRegion(nullptr, 0, 0, 10, 10), 0);
    EXPECT_EQ(XAsInitVisualInfo(nullptr, 0), 1);

    tagXvAsce target;
    std::memset(&target, 0, sizeof(target));
    XRectangle rc = {0, 0, 4, 4};
    target.rgnUpdate = XCreateRegion();
    target.rgnClip = XCreateRegion();
    XUnionRectWithRegion(&rc, target.rgnClip, target.rgnClip);
    target.pxOutput = 5;
    XvUnInitialize(&target);
    EXPECT_EQ(target.rgnUpdate, nullptr);
    EXPECT_EQ(target.rgnClip, nullptr);
    EXPECT_EQ(target.pxOutput, 0u);
    // A clean-up frees nothing through a display it does not have, and a
    // clear asks nothing of one either.
    EXPECT_EQ(XvCleanup(nullptr), 0);
    target.gc = reinterpret_cast<GC>(&target);
    target.pxOutput = 5;
    target.pxTempOutput = 6;
    target.nDrawableType = 1;
    XvClearOutputDrawable(nullptr, 10, 10);
    XvClearOutputDrawable(&target, 10, 10);
    EXPECT_EQ(XvCleanup(&target), 0);
    EXPECT_EQ(target.gc, nullptr);
    EXPECT_EQ(target.pxOutput, 0u);
    EXPECT_EQ(target.pxTempOutput, 0u);

    EXPECT_EQ(XColorForDepth(8, nullptr, 10, 20, 30), 0u);
    const int depth = g_xVisualInfo.depth;
    g_xVisualInfo.depth = 8;
    uint8_t r = 1, g = 2, b = 3;
    XGetColorRGB(nullptr, nullptr, 7, r, g, b);
    g_xVisualInfo.depth = depth;
    EXPECT_EQ(r + g + b, 6) << "left as they were";
}

template <typename Fixture>
class XvAsceTrueColor : public Fixture {};

typedef ::testing::Types<GdiX11Fixture24, GdiX11Fixture16, GdiX11Fixture15> TrueColorDepths;
TYPED_TEST_SUITE(XvAsceTrueColor, TrueColorDepths);

TYPED_TEST(XvAsceTrueColor, SetUpAndColourLookup)
{
    EXPECT_EQ(stru_XvAsce.width, 4000);
    EXPECT_EQ(stru_XvAsce.height, 3200);
    EXPECT_EQ(stru_XvAsce.pxOutput, 0u);
    EXPECT_EQ(stru_XvAsce.nDrawableType, 0);
    EXPECT_EQ(XvGetOutput(&stru_XvAsce), this->m_win);
    EXPECT_EQ(stru_XvAsce.visualDepth, g_xVisualInfo.depth);
    EXPECT_EQ(g_xVisualInfo.c_class, TrueColor);
    const uint8_t kColours[][3] = {{255, 255, 255}, {0, 0, 0}, {8, 4, 8}, {7, 3, 7}, {200, 100, 50}, {1, 254, 128}};
    for (const auto& c : kColours)
        EXPECT_EQ(XGetColor(this->m_dpy, nullptr, c[0], c[1], c[2]), ExpectedPixel(g_xVisualInfo, c[0], c[1], c[2]))
            << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
    // The colour drawn with the pixel reads back as the visual's colour.
    this->Fill(this->m_win, 0, 0, 4, 4, 0xC86432);
    EXPECT_EQ(this->Pixels(this->m_win, 1, 1, 1, 1)[0], XGetColor(this->m_dpy, nullptr, 0xC8, 0x64, 0x32));
}

TEST_F(GdiX11Fixture16, ChannelParametersOf565)
{
    EXPECT_EQ(rShift, 11);
    EXPECT_EQ(gShift, 5);
    EXPECT_EQ(bShift, 0);
    EXPECT_EQ(rRange, 32);
    EXPECT_EQ(gRange, 64);
    EXPECT_EQ(bRange, 32);
    EXPECT_EQ(XGetColor(m_dpy, nullptr, 255, 255, 255), 0xFFFFu);
    EXPECT_EQ(XGetColor(m_dpy, nullptr, 8, 4, 8), 0x0821u);
    EXPECT_EQ(XGetColor(m_dpy, nullptr, 7, 3, 7), 0x0000u);
}

TEST_F(GdiX11Fixture24, OutputPixmapResizeKeepsTheCorner)
{
    tagXvAsce t = stru_XvAsce;
    ASSERT_EQ(XResizeOutputPixmaps(&t, m_dpy, m_win, 100, 100, t.visualDepth), 0);
    Fill(t.pxOutput, 0, 0, 100, 100, 0x102030);
    ASSERT_EQ(XResizeOutputPixmaps(&t, m_dpy, m_win, 50, 200, t.visualDepth), 0);
    const std::vector<uint32_t> px = Pixels(t.pxOutput, 0, 0, 50, 200);
    const uint32_t kept = Pixel(0x10, 0x20, 0x30), white = Pixel(255, 255, 255);
    EXPECT_EQ(px[99 * 50 + 49], kept);
    EXPECT_EQ(px[100 * 50], white);
    EXPECT_EQ(px[199 * 50 + 49], white);
    EXPECT_EQ(stru_XvAsce.nHostDesktopWidth, 100);
    EXPECT_EQ(stru_XvAsce.nHostDesktopHeight, 200);

    // Sizes X makes no pixmap of change nothing.
    const int kRefused[][3] = {{0, 10, 1}, {10, 0, 1}, {-5, 10, 1}, {10, 10, 0}};
    for (const auto& r : kRefused) {
        EXPECT_EQ(XResizeOutputPixmaps(&t, m_dpy, m_win, r[0], r[1], r[2] ? t.visualDepth : 0), 1)
            << r[0] << "x" << r[1] << " depth " << r[2];
        EXPECT_EQ(stru_XvAsce.nHostDesktopWidth, 100);
    }
    // A clear of no size leaves the pixmap as it is.
    t.nDrawableType = 1;
    Fill(t.pxOutput, 0, 0, 50, 200, 0x102030);
    const int kNoSize[][2] = {{0, 20}, {-1, 20}, {20, -1}};
    for (const auto& n : kNoSize)
        XvClearOutputDrawable(&t, n[0], n[1]);
    EXPECT_EQ(Pixels(t.pxOutput, 10, 10, 1, 1)[0], kept);
    XvClearOutputDrawable(&t, 20, 20);
    EXPECT_EQ(Pixels(t.pxOutput, 10, 10, 1, 1)[0], white);
    EXPECT_EQ(Pixels(t.pxOutput, 30, 30, 1, 1)[0], kept);
    for (const auto& n : kNoSize)
        EXPECT_EQ(NewXImage(m_dpy, n[0], n[1]), nullptr) << n[0] << "x" << n[1];
    EXPECT_EQ(NewXImage(nullptr, 4, 4), nullptr) << "no display";
    XFreePixmap(m_dpy, t.pxOutput);
}

// Two instances of the module set up on one display share its colour map
// and palette: the first one's teardown leaves them to the one that lives
// on, which draws with them; the last teardown frees them. A set-up on
// another display starts anew.
TEST_F(GdiX11Fixture24, InstancesShareTheColourMapUntilTheLastGoes)
{
    const Colormap cmap = stru_XvAsce.cmap;
    CDvPalette* const pPalette = g_palette;
    ASSERT_NE(cmap, 0u);
    ASSERT_NE(pPalette, nullptr);
    const Window second = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 20, 20, 0, 0, 0);
    XvInitialize(m_dpy, second);
    EXPECT_EQ(stru_XvAsce.winOutput, second) << "the new instance's window takes the output";
    EXPECT_EQ(stru_XvAsce.cmap, cmap);
    EXPECT_EQ(g_palette, pPalette);
    XvUnInitialize(&stru_XvAsce);
    EXPECT_EQ(stru_XvAsce.cmap, cmap) << "the living instance keeps it";
    EXPECT_TRUE(ColormapAlive(m_dpy, cmap));
    ASSERT_EQ(g_palette, pPalette);
    EXPECT_EQ(g_palette->GetColorIndex(0x000000), pPalette->GetColorIndex(0x000000));
    XvUnInitialize(&stru_XvAsce);
    EXPECT_EQ(stru_XvAsce.cmap, 0u);
    EXPECT_FALSE(ColormapAlive(m_dpy, cmap)) << "the last instance's teardown frees it";
    EXPECT_EQ(g_palette, nullptr);
    // Set up anew for the fixture's own teardown; no display shares nothing.
    XvInitialize(nullptr, second);
    XvInitialize(m_dpy, m_win);
    EXPECT_EQ(stru_XvAsce.winOutput, m_win);
    EXPECT_NE(stru_XvAsce.cmap, 0u);
    XDestroyWindow(m_dpy, second);
}

TEST_F(GdiX11Fixture24, UpdateRegionTakesTheClampedRectangle)
{
    tagXvAsce t = stru_XvAsce;
    t.width = 100;
    t.height = 80;
    t.rgnUpdate = XCreateRegion();
    XasInvalidateUpdateRegion(&t, -10, 70, 150, 200);
    XRectangle box;
    XClipBox(t.rgnUpdate, &box);
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 70);
    EXPECT_EQ(box.width, 99);
    EXPECT_EQ(box.height, 9);
    // An inverted rectangle adds nothing; a target without an update region
    // is left alone.
    XasInvalidateUpdateRegion(&t, 60, 10, 20, 30);
    XasInvalidateUpdateRegion(&t, 10, 50, 20, 5);
    XClipBox(t.rgnUpdate, &box);
    EXPECT_EQ(box.y, 70);
    EXPECT_EQ(box.height, 9);
    XDestroyRegion(t.rgnUpdate);
    t.rgnUpdate = nullptr;
    EXPECT_EQ(XasInvalidateUpdateRegion(&t, 0, 0, 10, 10), 0);
    EXPECT_EQ(t.rgnUpdate, nullptr);
}

TEST_F(GdiX11Fixture8, DefaultPaletteAndItsCache)
{
    EXPECT_EQ(stru_XvAsce.visualDepth, 8);
    tagXvPalette& pal = stru_XvAsce.palDefault;
    ASSERT_EQ(pal.nEntries, 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(pal.pe[i].peFlags & 1, 1) << i;
    // Pure colours of the table map to cells holding exactly that colour.
    const uint32_t kPure[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
    Colormap cmap = DefaultColormap(m_dpy, DefaultScreen(m_dpy));
    for (uint32_t rgb : kPure) {
        XColor xc;
        xc.pixel = XGetColor(m_dpy, &pal, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
        XQueryColor(m_dpy, cmap, &xc);
        EXPECT_EQ(uint32_t(xc.red >> 8) << 16 | uint32_t(xc.green >> 8) << 8 | (xc.blue >> 8), rgb);
        uint8_t r = 1, g = 1, b = 1;
        XGetColorRGB(m_dpy, &pal, uint32_t(xc.pixel), r, g, b);
        EXPECT_EQ(uint32_t(r) << 16 | uint32_t(g) << 8 | b, rgb);
    }

    // A fresh palette: the cache keeps the ten most recent lookups.
    tagXvPalette p;
    std::memset(&p, 0, sizeof(p));
    p.nEntries = 3;
    p.cache.nItems = 10;
    p.pe[0] = {0, 0, 0, 1};
    p.pe[1] = {100, 0, 0, 1};
    p.pe[2] = {200, 0, 0, 1};
    p.map[0] = 10;
    p.map[1] = 11;
    p.map[2] = 12;
    EXPECT_EQ(XDither8(&p, 50, 0, 0), 10u) << "equal distances: the lower index wins";
    EXPECT_EQ(p.cache.nAvail, 1);
    EXPECT_EQ(XDither8(&p, 50, 0, 0), 10u);
    EXPECT_EQ(p.cache.nAvail, 1) << "found in the cache";
    for (int i = 1; i <= 10; ++i)
        XDither8(&p, uint8_t(i), 0, 0);
    EXPECT_EQ(p.cache.nAvail, 10);
    EXPECT_EQ(p.cache.color[0].peRed, 1) << "the oldest entry (50) was dropped";
    EXPECT_EQ(p.cache.color[9].peRed, 10);

    // A cache never set up keeps nothing, one holding more than its size is
    // full, and a table claiming more than 256 entries is read to 256.
    p.cache.nItems = 0;
    p.cache.nAvail = 0;
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(XDither8(&p, uint8_t(i + 100), 0, 0), 11u);
    EXPECT_EQ(p.cache.nAvail, 0);
    p.cache.nItems = 5;
    p.cache.nAvail = 9;
    XDither8(&p, 77, 0, 0);
    EXPECT_EQ(p.cache.nAvail, 5);
    EXPECT_EQ(p.cache.color[4].peRed, 77);
    p.nEntries = 1000;
    p.cache.nAvail = 0;
    EXPECT_EQ(XDither8(&p, 255, 255, 255), 12u);
    uint8_t r = 1, g = 2, b = 3;
    XGetColorRGB(m_dpy, &p, 0x7777, r, g, b);
    EXPECT_EQ(r + g + b, 6) << "no such pixel";
}

TEST_F(GdiX11Fixture16, ColourOfAPixelOnlyOnEightBitScreens)
{
    uint8_t r = 7, g = 8, b = 9;
    XGetColorRGB(m_dpy, &stru_XvAsce.palDefault, 0x1234, r, g, b);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(g, 8);
    EXPECT_EQ(b, 9);
}

}  // namespace

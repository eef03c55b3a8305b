// Palette colours and drawing colours of the viewer on private Xvfb servers:
// the module's visual handed to the X base's colour lookup at depths 24, 16
// and 8, entries read back, and the pixel of the nearest entry asked of the
// server's own colormap.
#include <gtest/gtest.h>

#include "appshare/common/XvImage.h"
#include "appshare/common/tests/ViewerTestSupport.h"
#include "appshare/common/tests/ViewerX11.h"
#include "docshare/gdi/x11/XColor.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace appshare;

TEST(XvImage, DrawingColoursFollowTheModuleVisual)
{
    struct Case {
        int depth;
        unsigned long white, red;
    } const kCases[] = {{24, 0xFFFFFF, 0xFF0000}, {16, 0xFFFF, 0xF800}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.depth);
        mvxtest::XvfbServer xvfb;
        Display* dpy = test::OpenViewerDisplay(xvfb, c.depth);
        ASSERT_NE(nullptr, dpy);
        EXPECT_EQ(c.white, ::XGetColor(dpy, nullptr, 255, 255, 255));
        EXPECT_EQ(c.red, ::XGetColor(dpy, nullptr, 255, 0, 0));
        if (c.depth == 16) {
            // A 16-bit visual with blue in the high bits: colour-table and
            // two-colour bitmaps put red where the masks say, not at the
            // top as on a red-first visual.
            const XVisualInfo kept = ::g_xVisualInfo;
            XVisualInfo bgr = kept;
            std::swap(bgr.red_mask, bgr.blue_mask);
            ::XAsSetVisualInfo(bgr);
            const tagTSColorRGB table[2] = {{255, 0, 0}, {0, 0, 255}};
            const uint8_t tableBits[4] = {0, 0, 0, 0};
            const uint8_t monoBits[4] = {0x80, 0, 0, 0};
            struct Bitmap {
                int bpp;
                const uint8_t* bits;
            } const kBitmaps[] = {{8, tableBits}, {4, tableBits}, {1, monoBits}};
            for (const Bitmap& b : kBitmaps) {
                SCOPED_TRACE(b.bpp);
                XImage* img = nullptr;
                ASSERT_EQ(0, appshare::XImageFromTsDIB(dpy, nullptr, 1, 1, b.bpp, {255, 0, 0}, {0, 0, 255}, table,
                                                       b.bits, &img));
                EXPECT_EQ(0x001Fu, XGetPixel(img, 0, 0));
                XDestroyImage(img);
            }
            ::XAsSetVisualInfo(kept);
        }
        XCloseDisplay(dpy);
    }
}

TEST(XvImage, PaletteEntriesAndNearestPixelsOnAnEightBitServer)
{
    mvxtest::XvfbServer xvfb;
    Display* dpy = test::OpenViewerDisplay(xvfb, 8);
    ASSERT_NE(nullptr, dpy);
    static tagXvPalette pal;
    const Colormap cmap = XCreateDefault256Colormap(dpy, 0, 0, &pal);

    XColor c;
    GetColorRGB(dpy, &pal, 249, &c);
    EXPECT_EQ(0xFF, c.red) << "8-bit components, not scaled";
    EXPECT_EQ(0, c.green);
    for (int index : {256, -1}) {
        c.red = c.green = c.blue = 7;
        GetColorRGB(dpy, &pal, index, &c);
        EXPECT_EQ(0, c.red + c.green + c.blue) << index;
    }

    // The pixel of a near colour is the server's pixel of the nearest
    // entry: the server says which colour it shows.
    struct Case {
        unsigned short r, g, b;
        unsigned short wr, wg, wb;
    } const kCases[] = {{250, 3, 2, 255, 0, 0}, {0, 0, 0, 0, 0, 0}, {0x33, 0x66, 0x99, 0x33, 0x66, 0x99}};
    for (const Case& k : kCases) {
        XColor want = {};
        want.red = k.r;
        want.green = k.g;
        want.blue = k.b;
        XColor shown = {};
        shown.pixel = static_cast<unsigned long>(XGetColorPixel(&pal, &want));
        XQueryColor(dpy, cmap, &shown);
        EXPECT_EQ(k.wr, shown.red >> 8);
        EXPECT_EQ(k.wg, shown.green >> 8);
        EXPECT_EQ(k.wb, shown.blue >> 8);
        // The drawing colour of the base agrees on an 8-bit visual.
        EXPECT_EQ(shown.pixel, ::XGetColor(dpy, &pal, uint8_t(k.r), uint8_t(k.g), uint8_t(k.b)));
    }
    XCloseDisplay(dpy);
}

// The pixel a 1 x 1 protocol bitmap gives its pixmap; false without one.
bool PixelOfBitmap(Display* dpy, tagXvPalette* pal, int bpp, tagTSColor bg, tagTSColor fg,
                   const tagTSColorRGB* table, const uint8_t* bits, unsigned long* pixel)
{
    const Pixmap p = XPixmapFromTsDIB(dpy, DefaultRootWindow(dpy), pal, 1, 1, bpp, bg, fg, table, bits);
    if (!p)
        return false;
    XImage* img = XGetImage(dpy, p, 0, 0, 1, 1, AllPlanes, ZPixmap);
    if (img) {
        *pixel = XGetPixel(img, 0, 0);
        XDestroyImage(img);
    }
    XFreePixmap(dpy, p);
    return img != nullptr;
}

// Protocol bitmaps drawn into pixmaps at depths 24, 16 and 8, each pixel
// read back and named by the server's own colormap.
TEST(XvImage, BitmapsBecomePixmapsOfTheirColours)
{
    struct Rgb {
        int r, g, b;
    };
    struct Bitmap {
        int bpp;
        std::vector<uint8_t> bits;
        Rgb want;
    };
    const tagTSColor bg = {0, 0, 255}, fg = {0, 255, 0};
    const std::vector<Bitmap> bitmaps = {
        {1, {0x80, 0, 0, 0}, {0, 0, 255}},     // a set bit: the background
        {1, {0x00, 0, 0, 0}, {0, 255, 0}},     // a clear one: the foreground
        {0, {0x80, 0, 0, 0}, {0, 0, 255}},     // 0 is taken as 1
        {16, {0xFF, 0x7F, 0, 0}, {255, 255, 255}},
        {16, {0x00, 0x7C, 0, 0}, {255, 0, 0}},
        {24, {0x00, 0x00, 0xFF, 0}, {255, 0, 0}},  // blue, green, red
    };
    for (int depth : {24, 16, 8}) {
        SCOPED_TRACE(depth);
        mvxtest::XvfbServer xvfb;
        Display* dpy = test::OpenViewerDisplay(xvfb, depth);
        ASSERT_NE(nullptr, dpy);
        static tagXvPalette pal;
        const Colormap cmap = depth == 8 ? XCreateDefault256Colormap(dpy, 0, 0, &pal)
                                         : DefaultColormap(dpy, DefaultScreen(dpy));
        const Window root = DefaultRootWindow(dpy);
        for (const Bitmap& b : bitmaps) {
            SCOPED_TRACE(b.bpp);
            XColor shown = {};
            ASSERT_TRUE(PixelOfBitmap(dpy, &pal, b.bpp, bg, fg, nullptr, b.bits.data(), &shown.pixel));
            XQueryColor(dpy, cmap, &shown);
            EXPECT_EQ(b.want.r, shown.red >> 8);
            EXPECT_EQ(b.want.g, shown.green >> 8);
            EXPECT_EQ(b.want.b, shown.blue >> 8);
        }
        // Rows are bottom-up at every depth: the first row in memory is the
        // bottom one (the background), the second the top (the foreground).
        struct Tall {
            int bpp;
            std::vector<uint8_t> bits;
        } const kTall[] = {
            {1, {0x80, 0, 0, 0, 0x00, 0, 0, 0}},
            {24, {0xFF, 0, 0, 0, 0, 0xFF, 0, 0}},
        };
        for (const Tall& b : kTall) {
            SCOPED_TRACE(b.bpp);
            const Pixmap p = XPixmapFromTsDIB(dpy, root, &pal, 1, 2, b.bpp, bg, fg, nullptr, b.bits.data());
            ASSERT_NE(0u, p);
            XImage* img = XGetImage(dpy, p, 0, 0, 1, 2, AllPlanes, ZPixmap);
            ASSERT_NE(nullptr, img);
            XColor top = {}, bottom = {};
            top.pixel = XGetPixel(img, 0, 0);
            bottom.pixel = XGetPixel(img, 0, 1);
            XQueryColor(dpy, cmap, &top);
            XQueryColor(dpy, cmap, &bottom);
            EXPECT_EQ(255, top.green >> 8);
            EXPECT_EQ(0, top.blue >> 8);
            EXPECT_EQ(255, bottom.blue >> 8);
            EXPECT_EQ(0, bottom.green >> 8);
            XDestroyImage(img);
            XFreePixmap(dpy, p);
        }
        // A bit depth no converter serves: 1000 and no image, no pixmap.
        const uint8_t bits[4] = {0xFF, 0, 0, 0};
        XImage* none = reinterpret_cast<XImage*>(1);
        EXPECT_EQ(1000, appshare::XImageFromTsDIB(dpy, &pal, 1, 1, 2, bg, fg, nullptr, bits, &none));
        EXPECT_EQ(nullptr, none);
        EXPECT_EQ(0u, XPixmapFromTsDIB(dpy, root, &pal, 1, 1, 33, bg, fg, nullptr, bits));
        EXPECT_EQ(0u, XPixmapFromTsDIB(dpy, root, &pal, 0, 1, 8, bg, fg, nullptr, bits));
        XCloseDisplay(dpy);
    }
}

}  // namespace

namespace {

// X images of each display depth back to 24-bit bitmaps: red above blue in
// a 1 x 2 image, the rows bottom-up (or in the image's order), pixels blue,
// green, red (or red, green, blue); a missing image refused.
TEST(XvImage, XImagesBecomeTwentyFourBitBitmaps)
{
    for (int depth : {24, 16, 8}) {
        SCOPED_TRACE(depth);
        mvxtest::XvfbServer xvfb;
        Display* dpy = test::OpenViewerDisplay(xvfb, depth);
        ASSERT_NE(nullptr, dpy);
        static tagXvPalette pal;
        if (depth == 8)
            XCreateDefault256Colormap(dpy, 0, 0, &pal);
        XImage* image = NewXImage(dpy, 1, 2);
        ASSERT_NE(nullptr, image);
        XPutPixel(image, 0, 0, ::XGetColor(dpy, &pal, 255, 0, 0));
        XPutPixel(image, 0, 1, ::XGetColor(dpy, &pal, 0, 0, 255));
        for (int order : {0, 1}) {
            for (int rgb : {0, 1}) {
                uint8_t* bits = nullptr;
                ASSERT_EQ(0, appshare::CreateDIB24FromXImage(dpy, &pal, image, &bits, order, rgb));
                ASSERT_NE(nullptr, bits);
                // Rows of 4 bytes (3 padded); the red row is the last unless
                // the image's order is kept.
                const uint8_t* red = bits + (order ? 0 : 4);
                const uint8_t* blue = bits + (order ? 4 : 0);
                const int r = rgb ? 0 : 2, b = rgb ? 2 : 0;
                // Widening 5-6-5 fields to 8 bits is the base's own (the top
                // bits at least).
                EXPECT_GE(red[r], 248);
                EXPECT_EQ(0, red[1]);
                EXPECT_EQ(0, red[b]);
                EXPECT_GE(blue[b], 248);
                EXPECT_EQ(0, blue[r]);
                EXPECT_EQ(0, bits[3] | bits[7]);
                free(bits);
            }
        }
        uint8_t* none = reinterpret_cast<uint8_t*>(1);
        EXPECT_EQ(1, appshare::CreateDIB24FromXImage(dpy, &pal, nullptr, &none, 0, 0));
        EXPECT_EQ(nullptr, none);
        // No place for the bitmap, or an image without pixels: refused too.
        EXPECT_EQ(1, appshare::CreateDIB24FromXImage(dpy, &pal, image, nullptr, 0, 0));
        char* const pixels = image->data;
        image->data = nullptr;
        none = reinterpret_cast<uint8_t*>(1);
        EXPECT_EQ(1, appshare::CreateDIB24FromXImage(dpy, &pal, image, &none, 0, 0));
        EXPECT_EQ(nullptr, none);
        image->data = pixels;
        XDestroyImage(image);
        XCloseDisplay(dpy);
    }
}

}  // namespace

namespace {

// On an 8-bit display colour-table and deep pixels take the colour cube's
// cell of their nearest levels, not the nearest of the 256 entries; 1-bit
// bitmaps keep the nearest entry of their two colours. The pixel drawn is
// the server's pixel of that entry.
TEST(XvImage, EightBitDisplaysDrawBitmapsThroughTheColourCube)
{
    mvxtest::XvfbServer xvfb;
    Display* dpy = test::OpenViewerDisplay(xvfb, 8);
    ASSERT_NE(nullptr, dpy);
    static tagXvPalette pal;
    XCreateDefault256Colormap(dpy, 0, 0, &pal);
    const tagTSColorRGB table[16] = {{0xC0, 0xC0, 0xC0}};
    const tagTSColor silver = {0xC0, 0xC0, 0xC0};
    constexpr int kSilver = 7, kCube4 = 188;  // C0C0C0, CCCCCC
    ASSERT_NE(pal.map[kSilver], pal.map[kCube4]);
    struct Case {
        const char* what;
        int bpp;
        std::vector<uint8_t> bits;
        int entry;
    } const kCases[] = {
        {"24-bit silver: the cube's level 4, not the palette's own C0C0C0", 24, {0xC0, 0xC0, 0xC0, 0}, kCube4},
        {"32-bit silver", 32, {0xC0, 0xC0, 0xC0, 0}, kCube4},
        {"8-bit table silver", 8, {0, 0, 0, 0}, kCube4},
        {"4-bit table silver", 4, {0x00, 0, 0, 0}, kCube4},
        {"red 51 green 255 is no entry: the cube's cell holds 00FF00", 24, {0x00, 0xFF, 0x33, 0}, 250},
        {"16-bit red field 3 widens to 31 with its low bits set: level 1 (330000)", 16, {0x00, 0x0C, 0, 0}, 29},
        {"1-bit: the nearest entry of the colour", 1, {0x80, 0, 0, 0}, kSilver},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.what);
        unsigned long pixel = 0;
        ASSERT_TRUE(PixelOfBitmap(dpy, &pal, k.bpp, silver, silver, table, k.bits.data(), &pixel));
        EXPECT_EQ(static_cast<unsigned long>(pal.map[k.entry]), pixel);
    }
    XCloseDisplay(dpy);
}

void* NoMemory(uint32_t)
{
    return nullptr;
}

// What the converters answer and trace for what they cannot convert, on
// the display depths they serve and do not serve.
TEST(XvImage, ConvertersTellWhatTheyRefuse)
{
    const uint8_t bits[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};
    const tagTSColor c = {0, 0, 0};
    static const tagXBaseModule kNoMemory = {NoMemory, nullptr, nullptr, 0, 0, 0};
    static const tagTSColorRGB kTable[256] = {};
    for (int depth : {24, 8}) {
        SCOPED_TRACE(depth);
        mvxtest::XvfbServer xvfb;
        Display* dpy = test::OpenViewerDisplay(xvfb, depth);
        ASSERT_NE(nullptr, dpy);
        static tagXvPalette pal;
        XCreateDefault256Colormap(dpy, 0, 0, &pal);
        pal.pModule = nullptr;
        const std::string family = depth == 8 ? "XImage8FromDIB" : "XImageFromDIB";
        struct Case {
            int w, h, bpp;
            bool table;
            int rc;
            std::string text;
        } const kCases[] = {
            {0, 1, 24, false, 1, "XImageFromTsDIB invalid parameters nWidth=0, nHeight=1, bpp=24"},
            {1, 1, -1, false, 1, "XImageFromTsDIB invalid parameters nWidth=1, nHeight=1, bpp=-1"},
            {1, 1, 2, false, 1000,
             "XImageFromTsDIB - Unsupported nBitsPerPixel=2 for " + std::string(depth == 8 ? "8" : "24") +
                 " bits display"},
            {1, 1, 4, false, 1, family + "4 invalid parameters nWidth=1, nHeight=1, bpp=4"},
            {1, 1, 8, false, 1, family + "8 invalid parameters nWidth=1, nHeight=1, bpp=8"},
            {0x8000, 1, 32, false, 1, family + " invalid parameters nWidth=32768, nHeight=1, bpp=32"},
        };
        for (const Case& k : kCases) {
            SCOPED_TRACE(k.text);
            const size_t from = test::ModuleTraceTexts().size();
            const tagTSColorRGB table[16] = {};
            XImage* img = reinterpret_cast<XImage*>(1);
            EXPECT_EQ(k.rc, appshare::XImageFromTsDIB(dpy, &pal, k.w, k.h, k.bpp, c, c, k.table ? table : nullptr,
                                                      bits, &img));
            EXPECT_EQ(nullptr, img);
            EXPECT_TRUE(test::ModuleTraceHas(k.text, from));
        }
        // A bitmap without bits, of each kind.
        for (int bpp : {1, 8, 24}) {
            SCOPED_TRACE(bpp);
            const size_t from = test::ModuleTraceTexts().size();
            XImage* img = reinterpret_cast<XImage*>(1);
            EXPECT_EQ(1, appshare::XImageFromTsDIB(dpy, &pal, 1, 1, bpp, c, c, kTable, nullptr, &img));
            EXPECT_EQ(nullptr, img);
            EXPECT_TRUE(test::ModuleTraceHas(family + (bpp == 24 ? "" : std::to_string(bpp)) +
                                                 " invalid parameters nWidth=1, nHeight=1, bpp=" + std::to_string(bpp),
                                             from));
        }
        // A converter of the other display family.
        size_t from = test::ModuleTraceTexts().size();
        XImage* img = reinterpret_cast<XImage*>(1);
        if (depth == 8)
            EXPECT_EQ(2, XImageFromDIB(dpy, 1, 1, 24, bits, &img));
        else
            EXPECT_EQ(2, XImage8FromDIB8(dpy, &pal, 1, 1, 8, kTable, bits, &img));
        EXPECT_EQ(nullptr, img);
        EXPECT_TRUE(test::ModuleTraceHas(depth == 8 ? "XImageFromDIB default depth is 8"
                                                    : "XImage8FromDIB8 default depth is 24",
                                         from));
        // A deep converter asked for a bit depth it does not read gives its
        // image unfilled.
        img = nullptr;
        EXPECT_EQ(0, depth == 8 ? XImage8FromDIB(dpy, &pal, 1, 1, 2, bits, &img) : XImageFromDIB(dpy, 1, 1, 2, bits, &img));
        EXPECT_NE(nullptr, img);
        if (img)
            XDestroyImage(img);
        // The image's bits find no memory (on 8-bit displays the palette's
        // module gives it).
        if (depth == 8) {
            pal.pModule = &kNoMemory;
            from = test::ModuleTraceTexts().size();
            img = reinterpret_cast<XImage*>(1);
            EXPECT_EQ(4, appshare::XImageFromTsDIB(dpy, &pal, 3, 2, 24, c, c, nullptr, bits, &img));
            EXPECT_EQ(nullptr, img);
            EXPECT_TRUE(test::ModuleTraceHas("XImage8FromDIB alloc image bits failed size=", from));
            pal.pModule = nullptr;
        }
        // The images hold as many bits a pixel as the display is deep, and
        // an image of another pixel size makes no pixmap.
        img = nullptr;
        ASSERT_EQ(0, appshare::XImageFromTsDIB(dpy, &pal, 1, 1, 24, c, c, nullptr, bits, &img));
        EXPECT_EQ(depth, img->bits_per_pixel);
        XDestroyImage(img);
        const Window root = DefaultRootWindow(dpy);
        if (depth == 24) {
            XImage* server = XGetImage(dpy, root, 0, 0, 1, 1, AllPlanes, ZPixmap);
            ASSERT_NE(nullptr, server);
            ASSERT_EQ(32, server->bits_per_pixel);
            from = test::ModuleTraceTexts().size();
            Pixmap none = 0;
            EXPECT_EQ(1, appshare::XPixmapFromImage(dpy, root, 1, 1, server, &none));
            EXPECT_EQ(0u, none);
            EXPECT_TRUE(test::ModuleTraceHas(
                "XPixmapFromImage display depth is not equal to image's depthdepth=24, image_depth=32", from));
            XDestroyImage(server);
        }
        XCloseDisplay(dpy);
    }
}

// A display depth no converter serves: the bitmap is refused and a drawing
// colour is 0, each traced.
TEST(XvImage, AnUnservedDisplayDepthIsTold)
{
    mvxtest::XvfbServer xvfb;
    Display* dpy = test::OpenViewerDisplay(xvfb, 24);
    ASSERT_NE(nullptr, dpy);
    XVisualInfo odd = ::g_xVisualInfo;
    const XVisualInfo kept = odd;
    odd.depth = 12;
    ::XAsSetVisualInfo(odd);
    static tagXvPalette pal;
    pal.pModule = AsXBaseModule();
    const size_t from = test::ModuleTraceTexts().size();
    const uint8_t bits[4] = {};
    XImage* img = reinterpret_cast<XImage*>(1);
    EXPECT_EQ(1000, appshare::XImageFromTsDIB(dpy, &pal, 1, 1, 24, {}, {}, nullptr, bits, &img));
    EXPECT_EQ(nullptr, img);
    EXPECT_EQ(0u, ::XGetColor(dpy, &pal, 255, 255, 255));
    // Depths 15 and 32 are no drawing depths of the viewer either, though
    // the document composes them from the masks; a 16-bit visual whose
    // masks are 5-5-5 gets its red where its masks put it.
    odd = kept;
    odd.red_mask = 0x7C00;
    odd.green_mask = 0x03E0;
    odd.blue_mask = 0x001F;
    for (int depth : {15, 32}) {
        odd.depth = depth;
        ::XAsSetVisualInfo(odd);
        EXPECT_EQ(0u, ::XGetColor(dpy, &pal, 255, 0, 0)) << depth;
        EXPECT_EQ(0x7C00u, ::XGetColor(dpy, nullptr, 255, 0, 0)) << depth;
    }
    odd.depth = 16;
    ::XAsSetVisualInfo(odd);
    EXPECT_EQ(0x7C00u, ::XGetColor(dpy, &pal, 255, 0, 0));
    ::XAsSetVisualInfo(kept);
    EXPECT_TRUE(test::ModuleTraceHas("XImageFromTsDIB - Unsupported display depth=12", from));
    EXPECT_TRUE(test::ModuleTraceHas("XGetColor - unknown depth 12", from));
    EXPECT_TRUE(test::ModuleTraceHas("XGetColor - unknown depth 15", from));
    EXPECT_TRUE(test::ModuleTraceHas("XGetColor - unknown depth 32", from));
    XCloseDisplay(dpy);
}

// On a 24-bit display: 1-bit bitmaps become X bitmaps with their rows
// bottom-up and the leftmost pixel in the most significant bit; an image of
// 3 bytes a pixel (the module's own) comes back as its colours, not black.
TEST(XvImage, XBitmapsAndThreeByteImages)
{
    mvxtest::XvfbServer xvfb;
    Display* dpy = test::OpenViewerDisplay(xvfb, 24);
    ASSERT_NE(nullptr, dpy);
    const Window root = DefaultRootWindow(dpy);
    // Bottom row: the leftmost pixel; top row: the second one.
    const uint8_t mono[8] = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
    Pixmap p = 0;
    ASSERT_EQ(0, appshare::XBitmapFromDIB(dpy, root, 2, 2, mono, &p));
    XImage* plane = XGetImage(dpy, p, 0, 0, 2, 2, 1, XYPixmap);
    ASSERT_NE(nullptr, plane);
    EXPECT_EQ(0u, XGetPixel(plane, 0, 0));
    EXPECT_EQ(1u, XGetPixel(plane, 1, 0));
    EXPECT_EQ(1u, XGetPixel(plane, 0, 1));
    EXPECT_EQ(0u, XGetPixel(plane, 1, 1));
    XDestroyImage(plane);
    XFreePixmap(dpy, p);
    const size_t from = test::ModuleTraceTexts().size();
    EXPECT_EQ(1, appshare::XBitmapFromDIB(dpy, root, 0, 2, mono, &p));
    EXPECT_TRUE(test::ModuleTraceHas("XBitmapFromDIB invalid DIB info bitmapWidth=0 bitmapHeight=2", from));
    // No bits, or a side past X's 16 bits: refused as well (the bits told
    // as given or not, not by their address).
    EXPECT_EQ(1, appshare::XBitmapFromDIB(dpy, root, 2, 2, nullptr, &p));
    EXPECT_TRUE(test::ModuleTraceHas("bitmapWidth=2 bitmapHeight=2, bitmapData=0", from));
    EXPECT_EQ(1, appshare::XBitmapFromDIB(dpy, root, 0x8000, 1, mono, &p));
    EXPECT_TRUE(test::ModuleTraceHas("bitmapWidth=32768 bitmapHeight=1, bitmapData=1", from));

    static tagXvPalette pal;
    const uint8_t bits[8] = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0};  // bottom row, then top
    XImage* img = nullptr;
    ASSERT_EQ(0, appshare::XImageFromTsDIB(dpy, &pal, 1, 2, 24, {}, {}, nullptr, bits, &img));
    ASSERT_EQ(24, img->bits_per_pixel);
    uint8_t* out = nullptr;
    ASSERT_EQ(0, appshare::CreateDIB24FromXImage(dpy, &pal, img, &out, 0, 0));
    const std::vector<uint8_t> got(out, out + 8);
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + 8), got);
    free(out);
    XDestroyImage(img);
    // A pixel size no conversion reads is refused, not handed over black.
    XImage* nibbles = XCreateImage(dpy, DefaultVisual(dpy, 0), 4, ZPixmap, 0, nullptr, 2, 1, 8, 0);
    ASSERT_NE(nullptr, nibbles);
    nibbles->bits_per_pixel = 4;
    nibbles->data = static_cast<char*>(calloc(size_t(nibbles->bytes_per_line) + 1, 1));
    out = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(1000, appshare::CreateDIB24FromXImage(dpy, &pal, nibbles, &out, 0, 0));
    EXPECT_EQ(nullptr, out);
    XDestroyImage(nibbles);
    XCloseDisplay(dpy);
}

}  // namespace

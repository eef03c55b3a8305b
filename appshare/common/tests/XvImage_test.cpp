// Palette colours and drawing colours of the viewer on private Xvfb servers:
// the module's visual handed to the X base's colour lookup at depths 24, 16
// and 8, entries read back, and the pixel of the nearest entry asked of the
// server's own colormap.
#include <gtest/gtest.h>

#include "appshare/common/XvImage.h"
#include "appshare/common/tests/ViewerX11.h"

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
            const Pixmap p = XPixmapFromTsDIB(dpy, root, &pal, 1, 1, b.bpp, bg, fg, nullptr, b.bits.data());
            ASSERT_NE(0u, p);
            XImage* img = XGetImage(dpy, p, 0, 0, 1, 1, AllPlanes, ZPixmap);
            ASSERT_NE(nullptr, img);
            XColor shown = {};
            shown.pixel = XGetPixel(img, 0, 0);
            XQueryColor(dpy, cmap, &shown);
            EXPECT_EQ(b.want.r, shown.red >> 8);
            EXPECT_EQ(b.want.g, shown.green >> 8);
            EXPECT_EQ(b.want.b, shown.blue >> 8);
            XDestroyImage(img);
            XFreePixmap(dpy, p);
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
        XDestroyImage(image);
        XCloseDisplay(dpy);
    }
}

}  // namespace

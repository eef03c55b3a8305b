// Palette colours and drawing colours of the viewer on private Xvfb servers:
// the module's visual handed to the X base's colour lookup at depths 24, 16
// and 8, entries read back, and the pixel of the nearest entry asked of the
// server's own colormap.
#include <gtest/gtest.h>

#include "appshare/viewer/AsTrace.h"
#include "appshare/viewer/XvImage.h"
#include "video/platform/tests/MvxX11TestSupport.h"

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
        ASSERT_TRUE(xvfb.Start(c.depth, 64, 64, 0));
        Display* dpy = XOpenDisplay(xvfb.Display().c_str());
        ASSERT_NE(nullptr, dpy);
        ASSERT_EQ(0, appshare::XAsInitVisualInfo(dpy, DefaultScreen(dpy)));
        EXPECT_EQ(c.white, ::XGetColor(dpy, nullptr, 255, 255, 255));
        EXPECT_EQ(c.red, ::XGetColor(dpy, nullptr, 255, 0, 0));
        XCloseDisplay(dpy);
    }
}

TEST(XvImage, PaletteEntriesAndNearestPixelsOnAnEightBitServer)
{
    mvxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.Start(8, 64, 64, 0));
    Display* dpy = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_NE(nullptr, dpy);
    ASSERT_EQ(0, appshare::XAsInitVisualInfo(dpy, DefaultScreen(dpy)));
    static tagXPalette pal;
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

}  // namespace

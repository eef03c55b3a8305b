// Helpers of the viewer's drawing tests: a private Xvfb with the module's
// visual chosen, as a fixture or for a test of its own, and the standard
// hatch rows (leftmost pixel in the lowest bit, as X bitmaps take them);
// where a window lies among the screen's top-level windows.
#pragma once

#include <gtest/gtest.h>

#include "appshare/common/AsTrace.h"
#include "testing/MvxX11TestSupport.h"

#include <cstdint>
#include <string>

namespace appshare {
namespace test {

constexpr uint8_t kHatchRows[6][8] = {{0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},
                                      {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10},
                                      {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
                                      {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
                                      {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10},
                                      {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}};

// A display on a started 64 x 64 Xvfb of the depth with the module's visual
// chosen; null (and a test failure) when either fails.
inline Display* OpenViewerDisplay(mvxtest::XvfbServer& xvfb, int depth)
{
    if (!xvfb.Start(depth, 64, 64, 0)) {
        ADD_FAILURE() << "no Xvfb of depth " << depth;
        return nullptr;
    }
    Display* dpy = XOpenDisplay(xvfb.Display().c_str());
    if (!dpy || appshare::XAsInitVisualInfo(dpy, DefaultScreen(dpy)) != 0) {
        ADD_FAILURE() << "no display or visual";
        if (dpy)
            XCloseDisplay(dpy);
        return nullptr;
    }
    return dpy;
}

// A fixture over a depth-24 Xvfb.
class ViewerX24 : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(nullptr, m_dpy = OpenViewerDisplay(m_xvfb, 24)); }
    void TearDown() override
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }

    mvxtest::XvfbServer m_xvfb;
    Display* m_dpy = nullptr;
};

// A top-level window's place as "x,y wxh", with " top" when it is above
// every other top-level window; "none" when the window is not there.
inline std::string TopLevelPlace(Display* dpy, Window window)
{
    Window root = 0, parent = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(dpy, window, &root, &x, &y, &w, &h, &border, &depth))
        return "none";
    std::string place = std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h);
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(dpy, root, &root, &parent, &children, &count) && count && children[count - 1] == window)
        place += " top";
    if (children)
        XFree(children);
    return place;
}

}  // namespace test
}  // namespace appshare

// A viewer drawing state on a private Xvfb, set up as the view session sets
// it up, with a host engine whose senders feed it through the receive
// entry, and the frames it hands the framework kept as pictures.
#pragma once

#include <gtest/gtest.h>

#include "appshare/protocol/tshapi/tests/TsHostSupport.h"
#include "appshare/viewer/RgbDump.h"
#include "appshare/viewer/XvDrawState.h"
#include "testing/MvxX11TestSupport.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace appshare {
namespace test {

// One frame of notice 900, copied as the framework copies it.
struct Frame {
    int width = 0;
    int height = 0;
    uint32_t flags = 0;
    // Top-down rows of width x 3 bytes, blue, green, red at 24 bits.
    std::vector<uint8_t> bytes;
    uint32_t Pixel(int x, int y) const
    {
        const uint8_t* p = bytes.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
};

// What the drawing state tells its session.
struct SessionLog : IXvViewerSession {
    void UpdateHostDesktopSize(int w, int h) override { sizes.push_back({w, h}); }
    void OnHostPointerMove(int x, int y) override { moves.push_back({x, y}); }
    std::vector<std::pair<int, int>> sizes;
    std::vector<std::pair<int, int>> moves;
};

class XvDraw {
public:
    // Xvfb of the depth at 1024 x 768 with a view window of the desktop
    // size; Ok() tells whether everything came up.
    XvDraw(int depth, int width = 1024, int height = 768);
    ~XvDraw();
    XvDraw(const XvDraw&) = delete;
    XvDraw& operator=(const XvDraw&) = delete;

    bool Ok() const { return m_ok; }
    // Frames are kept from here on.
    void CatchFrames();
    // Hands what the host sent since the last call to the receive entry.
    void Deliver();
    // The pixel of the output pixmap at (x, y).
    uint32_t OutputPixel(int x, int y);
    // The colour the view draws for (r, g, b).
    uint32_t PixelOf(uint8_t r, uint8_t g, uint8_t b);

    Display* dpy = nullptr;
    std::unique_ptr<appshare::tagXvAsce> xv;
    appshare_test::Host host;
    SessionLog session;
    std::vector<Frame> frames;

private:
    static void OnFrame(int code, long param, void* data);
    mvxtest::XvfbServer m_xvfb;
    bool m_ok = false;
};

}  // namespace test
}  // namespace appshare

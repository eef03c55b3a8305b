// Shared pieces of the renderer's drawing fuzz targets: the module's X
// layer on a private Xvfb, started once, and a reader of the input.
#pragma once

#include "docshare/gdi/x11/XvAsce.h"
#include "video/platform/tests/MvxX11TestSupport.h"

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The side of the pixmap the targets draw on.
constexpr int kPDPptFuzzSide = 64;

inline Display* PDPptFuzzDisplay()
{
    static mvxtest::XvfbServer server;
    static Display* dpy = nullptr;
    if (!dpy) {
        if (!server.Start(24, 256, 256, 96) || !(dpy = XOpenDisplay(server.Display().c_str())))
            std::abort();
        XvInitialize(dpy, DefaultRootWindow(dpy));
    }
    return dpy;
}

// Reads the input front to back; past its end every byte is 0.
class PDPptFuzzBytes {
public:
    PDPptFuzzBytes(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    uint8_t U8() { return m_i < m_n ? m_p[m_i++] : 0; }
    int16_t I16() { return int16_t(U8() | U8() << 8); }
    uint32_t U32() { return uint32_t(U8()) | uint32_t(U8()) << 8 | uint32_t(U8()) << 16 | uint32_t(U8()) << 24; }
    float F32()
    {
        const uint32_t v = U32();
        float f;
        std::memcpy(&f, &v, sizeof(f));
        return f;
    }
    void Fill(void* out, size_t n)
    {
        auto* o = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < n; ++i)
            o[i] = U8();
    }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_i = 0;
};

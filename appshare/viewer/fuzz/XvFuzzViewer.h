// The private Xvfb and the drawing state the viewer's fuzz targets draw on.
#pragma once

#include "appshare/common/AsTrace.h"
#include "appshare/viewer/RgbDump.h"
#include "appshare/viewer/XvDrawState.h"
#include "appshare/viewer/XvPointer.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace appshare_fuzz {

inline int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// A private Xvfb of depth 24, opened once; X errors from sizes the server
// refuses are ignored, as the module's handler does.
inline Display* TheDisplay()
{
    static mvxtest::XvfbServer server;
    static Display* dpy = nullptr;
    if (!dpy) {
        if (!server.Start(24, 320, 240, 96) || !(dpy = XOpenDisplay(server.Display().c_str())) ||
            appshare::XAsInitVisualInfo(dpy, DefaultScreen(dpy)) != 0)
            std::abort();
        XSetErrorHandler(IgnoreXError);
    }
    return dpy;
}

// The framework's side of a frame: its first and last bytes read.
inline void ReadFrame(int, long param, void*)
{
    const auto* rgb = reinterpret_cast<const appshare::OUTPUTRGB*>(param);
    volatile uint8_t sink = 0;
    const size_t n = size_t(rgb->stride) * rgb->height;
    if (n)
        sink = sink ^ rgb->buffer[0] ^ rgb->buffer[n - 1];
}

// A drawing state of 64 x 48 on a window of the display, its frames read;
// its engine is given the owner's table (null: none).
inline std::unique_ptr<appshare::tagXvAsce> NewViewer(Display* dpy, const appshare::TShareHooks* pOwner = nullptr)
{
    static Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 64, 48, 0, 0, 0x008080);
    auto v = std::make_unique<appshare::tagXvAsce>();
    v->dpyOutput = dpy;
    v->screen = DefaultScreen(dpy);
    v->depth = 24;
    v->cmap = DefaultColormap(dpy, v->screen);
    v->winOutput = win;
    v->width = 64;
    v->height = 48;
    v->m_nbackgroundPixel = appshare::kXvBackgroundPixel24;
    appshare::TShareSetOwner(pOwner);
    appshare::XvInitialize(v.get(), 1, 8, "fuzz");
    v->pRGBDump->SetPFWHandler(reinterpret_cast<void*>(ReadFrame), nullptr);
    return v;
}

// The pointer drawn as the timer draws it, then the state cleaned up.
inline void EndViewer(appshare::tagXvAsce* v)
{
    appshare::XShadowDrawCursor(v, v->dpyOutput, 0);
    Display* dpy = v->dpyOutput;
    appshare::XvCleanup(v);
    XSync(dpy, False);
}

}  // namespace appshare_fuzz

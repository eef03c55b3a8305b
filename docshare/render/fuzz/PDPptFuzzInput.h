// Shared pieces of the renderer's drawing fuzz targets: the module's X
// layer on a private Xvfb, started once, and the reader of the input.
#pragma once

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/tests/PDGdipAppDouble.h"
#include "docshare/render/fuzz/PDPptFuzzBytes.h"
#include "testing/MvxX11TestSupport.h"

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

// The drawing library loaded once, as the viewer loads it at start; the
// application that loaded it, for the contexts the targets draw on.
inline IPDDrawApp* PDPptFuzzLoadDrawingLibrary()
{
    static PDGdipAppDouble app;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        app.LoadDrawingLibrary();
    }
    return &app;
}

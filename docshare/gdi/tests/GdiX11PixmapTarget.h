// A drawing target for benchmarks and fuzz targets: a private Xvfb of
// depth 24 (1280 x 1024 at 96 dots per inch, so 15 twips to the pixel), a
// window the GDI emulation is started on, and a pixmap of the given size
// selected into a memory device context. The program stops when the server
// cannot start.
#pragma once

#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>

#include <cstdlib>

struct GdiX11PixmapTarget {
    GdiX11PixmapTarget(int w, int h)
    {
        if (!server.Start(24, 1280, 1024, 96) || !(dpy = XOpenDisplay(server.Display().c_str())))
            std::abort();
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, unsigned(w), unsigned(h), 0, 0, 0);
        XvInitialize(dpy, win);
        pixmap = XCreatePixmap(dpy, win, unsigned(w), unsigned(h), 24);
        hdc = CreateCompatibleDC(0, nullptr);
        SelectObject(hdc, ULONG(pixmap));
    }
    ~GdiX11PixmapTarget()
    {
        DeleteDC(hdc);
        XFreePixmap(dpy, pixmap);
        XvUnInitialize(&stru_XvAsce);
        XDestroyWindow(dpy, win);
        XCloseDisplay(dpy);
        g_pDvDisplay = nullptr;
    }
    GdiX11PixmapTarget(const GdiX11PixmapTarget&) = delete;
    GdiX11PixmapTarget& operator=(const GdiX11PixmapTarget&) = delete;

    mvxtest::XvfbServer server;
    Display* dpy = nullptr;
    Window win = 0;
    Pixmap pixmap = 0;
    HDC hdc = 0;
};

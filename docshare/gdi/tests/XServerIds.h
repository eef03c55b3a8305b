// Whether the X server still holds an id, asked without letting its error
// reach the program's handler: for tests of any folder that free server
// resources.
#pragma once

#include <X11/Xlib.h>

// Whether the server answers the requests fnAsk makes without an error
// (and fnAsk itself answers true).
template <typename Ask>
bool ServerAnswers(Display* dpy, Ask fnAsk)
{
    static bool s_bError;
    s_bError = false;
    XSync(dpy, False);
    XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) {
        s_bError = true;
        return 0;
    });
    const bool ok = fnAsk();
    XSync(dpy, False);
    XSetErrorHandler(old);
    return ok && !s_bError;
}

// Whether an id names a pixmap the server still holds.
inline bool PixmapAlive(Display* dpy, Pixmap px)
{
    return ServerAnswers(dpy, [&] {
        Window root;
        int x, y;
        unsigned w, h, border, depth;
        return XGetGeometry(dpy, px, &root, &x, &y, &w, &h, &border, &depth) != 0;
    });
}

// Whether an id names a colour map the server still holds.
inline bool ColormapAlive(Display* dpy, Colormap cmap)
{
    return ServerAnswers(dpy, [&] {
        XColor xc = {};
        XQueryColor(dpy, cmap, &xc);
        return true;
    });
}

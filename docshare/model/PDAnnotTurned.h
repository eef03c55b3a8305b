// Drawing upright onto a part of a page that the view shows turned by a
// right angle: the part of the context's output is copied into a scratch
// pixmap, turned, drawn on, turned back and copied back in place.
#pragma once

#include "docshare/model/PDObject.h"

#include <X11/Xlib.h>

#include <functional>

struct tagXPalette;

// What the drawing gets: the turned pixmap, its size and the palette of the
// whiteboard view's memory context.
struct PDTurnedTarget {
    Display* dpy;
    Drawable d;
    int nWidth;
    int nHeight;
    tagXPalette* pal;
};

// rcDevice is the part in device pixels, nDegree the page's turn (a
// multiple of 90; any other draws nothing). False when nothing was drawn:
// no whiteboard view or memory context, an empty or oversized part, or a
// turn that yields no pixmap.
bool PDDrawTurned(PDGraphicContext* pGC, const tagPDRect& rcDevice, int nDegree,
                  const std::function<void(const PDTurnedTarget&)>& fnDraw);

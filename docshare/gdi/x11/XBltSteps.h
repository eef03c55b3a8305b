// The steps of a ternary raster operation on X drawables, shared by XBlt
// (Blit.h) and the callers that set the brush in the GC themselves.
#pragma once

#include "docshare/gdi/x11/Blit.h"

#include <X11/Xlib.h>

#include <cstdint>

// Runs the steps of rop3 over the destination rectangle: S is the image, or
// without one the source drawable (neither: its steps draw nothing), P
// whatever fill the GC holds, D the drawable and T the result drawable. 0.
int XBltSteps(Display* display, GC gc, Drawable drawable, Drawable resultDrawable, short destLeft, short destTop,
              short destWidth, short destHeight, uint8_t rop3, short sourceX, short sourceY, XImage* image,
              Drawable source = 0);

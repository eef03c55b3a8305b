// The colour lookup of the X base, in the document-free library; its other
// operations (XGetColor, XDither8, XGetColorRGB, XCreateDefault256Colormap,
// NewXImage, the visual choice) are declared in XvAsce.h.
#pragma once

#include "docshare/gdi/x11/XvAsce.h"

#include <cstdint>

// The pixel of a colour at a depth of the chosen visual: composed from the
// channel masks at 15, 16, 24 and 32 bits, the nearest palette entry at 8
// (0 without a palette); 0, an assertion and "XGetColor - unknown depth N"
// traced to the palette's module for another depth.
uint32_t XColorForDepth(int depth, tagXvPalette* pCTable, uint8_t red, uint8_t green, uint8_t blue);
// Makes info the visual the colour lookup draws for (a module that chose
// its visual by its own rule).
void XAsSetVisualInfo(const XVisualInfo& info);

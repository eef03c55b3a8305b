// Colours of the viewer's 256-colour palette (the X base's XPalette, one
// per session): an entry's colour, and the pixel of the entry nearest to a
// colour.
#pragma once

#include "docshare/gdi/x11/XvAsce.h"

#include <X11/Xlib.h>

namespace appshare {

// pColor's red, green and blue set to entry index's 8-bit components (not
// scaled to 16 bits); black for an index outside 0 to 255 or an entry X
// refused.
void GetColorRGB(Display* display, tagXPalette* pCTable, int index, XColor* pColor);
// The X pixel (map value) of the entry nearest to the low bytes of pColor's
// red, green and blue.
long XGetColorPixel(tagXPalette* pCTable, const XColor* pColor);

}  // namespace appshare

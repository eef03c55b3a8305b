// Colours of the viewer's 256-colour palette (the X base's XvPalette, one
// per session): an entry's colour, and the pixel of the entry nearest to a
// colour; protocol bitmaps (bottom-up rows padded to 4 bytes) as X images
// and pixmaps of the module's visual, through the X base's converters.
#pragma once

#include "docshare/gdi/x11/DIBImage.h"
#include "docshare/gdi/x11/XvAsce.h"

#include <X11/Xlib.h>

namespace appshare {

// What the sharing module asks of the X base's conversions: its failures
// traced into the module trace, pictures of 16-bit sides, memory from
// malloc. The session's palette carries it (CXViewSession).
const tagXBaseModule* AsXBaseModule();

// pColor's red, green and blue set to entry index's 8-bit components (not
// scaled to 16 bits); black for an index outside 0 to 255 or an entry X
// refused.
void GetColorRGB(Display* display, tagXvPalette* pCTable, int index, XColor* pColor);
// The X pixel (map value) of the entry nearest to the low bytes of pColor's
// red, green and blue.
long XGetColorPixel(tagXvPalette* pCTable, const XColor* pColor);

// A protocol bitmap of 0 (as 1), 1, 4, 8, 16, 24 or 32 bits per pixel as a
// new image: 0; 1 for bad sizes, a negative bit depth, missing bits or a
// missing colour table for 4 and 8 bits; 3 when X refuses the image; 1000
// (no image) for another bit depth or display depth. In 1-bit bitmaps a set
// bit is the background colour.
int XImageFromTsDIB(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int nBitsPerPixel,
                    tagTSColor backgroundColor, tagTSColor foregroundColor, const tagTSColorRGB* pTsClrTable,
                    const uint8_t* lpTsBits, XImage** pImage);
// The bitmap as a new pixmap of the display depth on the drawable (the
// caller frees it); 0 when the conversion or the pixmap fails.
Pixmap XPixmapFromTsDIB(Display* display, Drawable drawable, tagXvPalette* pCTable, int nWidth, int nHeight,
                        int nBitsPerPixel, tagTSColor backgroundColor, tagTSColor foregroundColor,
                        const tagTSColorRGB* pTsClrTable, const uint8_t* lpTsBits);

// An X image (8, 16, 24 or 32 bits a pixel) as a new 24-bit bitmap of its
// size: rows padded to 4 bytes, bottom-up unless bOrder is set, pixels blue,
// green, red (red, green, blue with bRGB); 8-bit pixels take their palette
// entry's colour (black for a pixel the palette does not hold). 0 with the
// block in *pOutBits (the C heap's: the caller frees it); 1 without an
// image, 2 when memory is short, 1000 for another pixel size.
int CreateDIB24FromXImage(Display* display, tagXvPalette* pCTable, XImage* image, uint8_t** pOutBits, int bOrder,
                          int bRGB);

}  // namespace appshare

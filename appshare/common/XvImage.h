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

// Protocol bitmaps (rows bottom-up, padded to 4 bytes) as new Z-format
// images of the module's visual whose bits per pixel are its depth: 0; 1 for
// bad sizes, missing bits, a bit depth other than the converter's or a
// missing colour table; 2 for a display depth the converter does not serve;
// 3 when X refuses the image; 4 when its bits find no memory. Each failure
// is traced with the converter's name. In 1-bit bitmaps a set bit is the
// background colour (the palette's nearest entry on 8-bit displays); on
// 8-bit displays colour-table and deep pixels take the colour cube's cell of
// their nearest levels ((c + 25) / 51).
int XImage8FromDIB1(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int nBitsPerPixel,
                    tagTSColor backgroundColor, tagTSColor foregroundColor, const uint8_t* lpTsBits,
                    XImage** pImage);
int XImage8FromDIB4(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int nBitsPerPixel,
                    const tagTSColorRGB* pTsClrTable, const uint8_t* lpTsBits, XImage** pImage);
int XImage8FromDIB8(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int nBitsPerPixel,
                    const tagTSColorRGB* pTsClrTable, const uint8_t* lpTsBits, XImage** pImage);
// 16, 24 or 32 bits; another bit depth is asserted and gives the image
// unfilled with 0.
int XImage8FromDIB(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int nBitsPerPixel,
                   const uint8_t* lpTsBits, XImage** pImage);
int XImageFromDIB1(Display* display, int nWidth, int nHeight, int nBitsPerPixel, tagTSColor backgroundColor,
                   tagTSColor foregroundColor, const uint8_t* lpTsBits, XImage** pImage);
int XImageFromDIB4(Display* display, int nWidth, int nHeight, int nBitsPerPixel, const tagTSColorRGB* pTsClrTable,
                   const uint8_t* lpTsBits, XImage** pImage);
int XImageFromDIB8(Display* display, int nWidth, int nHeight, int nBitsPerPixel, const tagTSColorRGB* pTsClrTable,
                   const uint8_t* lpTsBits, XImage** pImage);
int XImageFromDIB(Display* display, int nWidth, int nHeight, int nBitsPerPixel, const uint8_t* lpTsBits,
                  XImage** pImage);

// A protocol bitmap of any kind through the converter of the display depth
// (16 and 24, or 8) and bit depth (0 as 1): 1 (traced) for a side of 0 or a
// negative bit depth; 1000 (traced, no image) for another display depth or
// bit depth; else the converter's result.
int XImageFromTsDIB(Display* display, tagXvPalette* pCTable, int nWidth, int nHeight, int nBitsPerPixel,
                    tagTSColor backgroundColor, tagTSColor foregroundColor, const tagTSColorRGB* pTsClrTable,
                    const uint8_t* lpTsBits, XImage** pImage);
// The image as a new pixmap of the display depth on the drawable: 0; 1
// (traced) when the image's bits per pixel are not the display depth, 2 and
// 3 (traced) when the pixmap or its GC cannot be made.
int XPixmapFromImage(Display* display, Drawable drawable, int nWidth, int nHeight, XImage* image, Pixmap* pPixmap);
// The bitmap as a new pixmap of the display depth on the drawable (the
// caller frees it); 0 when the conversion or the pixmap fails.
Pixmap XPixmapFromTsDIB(Display* display, Drawable drawable, tagXvPalette* pCTable, int nWidth, int nHeight,
                        int nBitsPerPixel, tagTSColor backgroundColor, tagTSColor foregroundColor,
                        const tagTSColorRGB* pTsClrTable, const uint8_t* lpTsBits);
// A 1-bit protocol bitmap as a new depth-1 X bitmap: 0; 1 for bad sizes or
// no bits, 2 without memory, 3 when X refuses (each traced).
int XBitmapFromDIB(Display* display, Drawable drawable, int bitmapWidth, int bitmapHeight, const uint8_t* bitmapData,
                   Pixmap* pPixmap);

// An X image (8, 16, 24 or 32 bits a pixel) as a new 24-bit bitmap of its
// size: rows padded to 4 bytes, bottom-up unless bOrder is set, pixels blue,
// green, red (red, green, blue with bRGB); 8-bit pixels take their palette
// entry's colour (black for a pixel the palette does not hold). 0 with the
// block in *pOutBits (the C heap's: the caller frees it); 1 without an
// image, 2 when memory is short, 1000 for another pixel size.
int CreateDIB24FromXImage(Display* display, tagXvPalette* pCTable, XImage* image, uint8_t** pOutBits, int bOrder,
                          int bRGB);

}  // namespace appshare

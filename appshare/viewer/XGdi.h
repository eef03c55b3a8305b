// X drawing operations of the sharing orders over the X base's blit
// engine: hatched pattern blits with the brush already in the GC, and the
// highlight that recolours the background pixels of a rectangle.
#pragma once

#include "docshare/gdi/x11/PenBrush.h"
#include "docshare/gdi/x11/XvAsce.h"

#include <X11/Xlib.h>

#include <cstdint>

namespace appshare {

// The steps of rop3 over the rectangle with whatever brush the caller set
// in the GC (a hatch stipple); codes with source steps draw those steps
// with no source. 0.
int XHatchPatternBlt(Display* display, GC gc, Drawable drawable, Drawable resultDrawable, tagXvPalette* pCTable,
                     short destLeft, short destTop, short destWidth, short destHeight, uint8_t rop3, short sourceX,
                     short sourceY, tagTSColor backgroundColor, tagTSColor foregroundColor, const tagTSBrush* pBrush);
// Every pixel of the background colour inside the rectangle of drawable
// becomes the brush colour (no brush: nothing). 0.
int XHighlightBlt(Display* display, GC gc, Drawable drawable, Drawable resultDrawable, tagXvPalette* pCTable,
                  short destLeft, short destTop, short destWidth, short destHeight, uint8_t rop3,
                  tagTSColor backgroundColor, tagTSColor foregroundColor, const tagTSBrush* pBrush);

class CXvPixmapCacheMgr;
// The brush set in the GC as the X base sets it, except that a brush bitmap
// deeper than 1 bit takes its tile from the pixmap cache when one is given
// (the tile stays the cache's; "XCreateTsBrush create pixmap brush failed"
// and 4 when it cannot be made). The X base's XDestroyTsBrush undoes it.
int XCreateTsBrush(Display* display, Drawable drawable, GC gc, tagXvPalette* pCTable, tagTSColor backgroundColor,
                   tagTSColor foregroundColor, const tagTSBrush* pBrush, short brushBitmapWidth,
                   short brushBitmapHeight, uint8_t brushBitmapBitsPerPixel, const tagTSColorRGB* brushColorTable,
                   const uint8_t* brushBitmapData, CXvPixmapCacheMgr* pPixmapCacheMgr);

// The blit of the orders: the steps of rop3 with the source bitmap as a
// pixmap (from the pixmap cache when one is given, in the viewer's colours:
// 16-bit pixels are 5-5-5) and the brush set in the GC when the operation
// reads them. A code without steps, or a source or brush that cannot be
// made, draws nothing and is traced in the module trace. 0.
int XBlt(Display* display, GC gc, Drawable drawable, Drawable resultDrawable, tagXvPalette* pCTable, short destLeft,
         short destTop, short destWidth, short destHeight, uint8_t rop3, short sourceX, short sourceY,
         tagTSColor backgroundColor, tagTSColor foregroundColor, const tagTSBrush* pBrush, short brushBitmapWidth,
         short brushBitmapHeight, uint8_t brushBitmapBitsPerPixel, const uint8_t* brushBitmapData,
         short bitmapWidth, short bitmapHeight, uint8_t bitmapBitsPerPixel, const tagTSColorRGB* colorTable,
         const uint8_t* bitmapData, CXvPixmapCacheMgr* pPixmapCacheMgr);

}  // namespace appshare

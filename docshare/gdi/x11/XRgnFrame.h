// Regions of rectangle lists and the frame of a region, drawn through the
// blit steps of a raster operation: the part of the X base that the
// document viewer and the sharing viewer both draw with.
#pragma once

#include "docshare/gdi/x11/PenBrush.h"
#include "docshare/gdi/x11/TsRecords.h"
#include "docshare/gdi/x11/XvAsce.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

// The union of 16-bit rectangles (left, top, right, bottom; those without
// width or height add nothing) as an X region the caller destroys. *flag
// is -1 (and the result null) for n < 0 or no list, else 0; a count of 0
// gives an empty region.
Region AS_MakeRgnData(short n, const tagTSRect16* rects, int* flag);
// 0 when the intersection is not empty, else 1 with out all zero.
int XIntersectRect(const XRectangle* a, const XRectangle* b, XRectangle* out);
// The band between the union of the frame rectangles and the same shrunk by
// the border sizes, inside the clip list, filled with the brush through the
// steps of rop3 (D the drawable, T the result drawable; a step that is no
// fill logs an assertion and draws nothing). A brush bitmap deeper than 1
// bit takes its tile from pPixmapCacheMgr when one is given. The brush is
// undone afterwards for a module that asks it (bFrameUndoesBrush), else it
// stays in the GC. 0; 1 when there are no frame rectangles.
int XFrameRegion(Display* display, GC gc, Drawable d, Drawable resultDrawable, tagXvPalette* pal,
                 short numOfFrameRect, const tagTSRect16* pFrameRectList, short widthVertBorder,
                 short heightHorizBorder, uint8_t rop3, tagTSColor backgroundColor, tagTSColor foregroundColor,
                 const tagTSBrush* brush, short brushBitmapWidth, short brushBitmapHeight,
                 uint8_t brushBitmapBitsPerPixel, const tagTSColorRGB* brushColorTable,
                 const uint8_t* brushBitmapData, short numOfRect, const tagTSRect16* pRectList,
                 IXBrushTiles* pPixmapCacheMgr = nullptr);

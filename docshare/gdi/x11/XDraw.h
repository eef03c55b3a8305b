// Drawing on the X output target: paths, rounded rectangles, region fills
// and frames, the document's clip actions and bitmaps, and the GDI-style
// line and shape calls on a context's drawable.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/gdi/x11/PenBrush.h"
#include "docshare/gdi/x11/XRgnFrame.h"
#include "docshare/gdi/x11/XvAsce.h"

#include <cstdint>

// The brush arguments that travel together: the brush and its optional
// bitmap (width, height, bits per pixel, colour table, pixels).
#define DV_BRUSH_ARGS                                                                                  \
    const tagTSBrush *brush, short brushBitmapWidth, short brushBitmapHeight,                          \
        uint8_t brushBitmapBitsPerPixel, const tagTSColorRGB *brushColorTable, const uint8_t *brushBitmapData

int XWindowsDrawPath(tagXvAsce* pXvAsce, uint8_t backMixMode, char drawPathMode, char fillPathMode, tagTSColor bg,
                     tagTSColor fg, uint8_t rop2, const tagTSPen* pen, uint8_t extPenStyle, DV_BRUSH_ARGS,
                     unsigned short pointCount, const tagTSPoint16* pointList, const uint8_t* typeList,
                     short numOfRect, const tagTSRect16* pRectList);
void XRoundRect(tagXvAsce* pXvAsce, uint8_t backMixMode, char drawPathMode, char fillPathMode, tagTSColor bg,
                tagTSColor fg, uint8_t rop2, const tagTSPen* pen, uint8_t extPenStyle, DV_BRUSH_ARGS, int left,
                int top, int right, int bottom, int ell_width, int ell_height);
int XStrokePath(Display* display, GC gc, Drawable d, tagXvPalette* pal, uint8_t backMixMode,
                tagTSColor backgroundColor, tagTSColor foregroundColor, uint8_t rop2, const tagTSPen* pen,
                uint8_t extPenStyle, unsigned short pointCount, const tagTSPoint16* pointList,
                const uint8_t* typeList, bool bClose);
// 0; 1 no GC; 2 no memory; -1 empty path or no region.
int XFillPath(Display* display, GC gc, Drawable d, tagXvPalette* pal, char fillPathMode, tagTSColor backgroundColor,
              tagTSColor foregroundColor, DV_BRUSH_ARGS, unsigned short pointCount, const tagTSPoint16* pointList,
              const uint8_t* typeList, Region clipRegion, uint8_t rop);
// 0; 3 when the brush cannot be set up.
int XFillRegionss(Display* display, GC gc, Drawable d, Drawable resultDrawable, tagXvPalette* pal,
                  short numOfRectFrame, const tagTSRect16* pRectFrameList, uint8_t rop3, tagTSColor backgroundColor,
                  tagTSColor foregroundColor, DV_BRUSH_ARGS, Region clipRegion);
int XWindowsDrawFrame(tagXvAsce* pXvAsce, short numOfRectFrame, const tagTSRect16* pRectFrameList, uint8_t rop3,
                      short Width, short Height, tagTSColor bg, tagTSColor fg, DV_BRUSH_ARGS, short numOfRect,
                      const tagTSRect16* pRectList);
int XWindowsFillRgn(tagXvAsce* pXvAsce, short numOfRectFrame, const tagTSRect16* pRectFrameList, uint8_t rop3,
                    tagTSColor bg, tagTSColor fg, DV_BRUSH_ARGS, short numOfRect, const tagTSRect16* pRectList);
int XWindowsDrawRegion(HDC hDC, tagXvAsce* pXvAsce, uint8_t DrawMode, short Width, short Height, tagTSColor bg,
                       tagTSColor fg, uint8_t rop2, DV_BRUSH_ARGS, short numOfRect, const tagTSRect16* pRectList,
                       const RGNDATA* pRgnData);
int XWindowsDrawClip(HDC hDC, tagXvAsce* pXvAsce, uint8_t Action, const RGNDATA* pRgnData);
// 0 drawn at the bitmap's size, -1 drawn scaled (or no bits), 1 nothing to
// draw, 0 also when scaling fails.
int XWindowsDrawBitmap(tagXvAsce* pXvAsce, short destLeft, short destTop, short destWidth, short destHeight,
                       uint8_t rop3, short sourceX, short sourceY, tagTSColor bg, tagTSColor fg,
                       const tagTSBrush* brush, short brushBitmapWidth, short brushBitmapHeight,
                       uint8_t brushBitmapBitsPerPixel, const uint8_t* brushBitmapData, short bitmapWidth,
                       short bitmapHeight, uint8_t bitmapBitsPerPixel, const tagTSColorRGB* colorTable,
                       const uint8_t* bitmapData);

// 1, also for no points; 0 when memory runs out, and for a context without
// display, drawable or GC, a missing point list or (PolyBezierTo) more points
// than a path holds.
BOOL Polyline(HDC hDC, const POINT* pts, int n);
BOOL PolyBezierTo(HDC hDC, const POINT* pts, int n);
BOOL LineToEx(HDC hDC, int x1, int y1, int x2, int y2);
BOOL MoveToEx(HDC hDC, int x, int y, POINT*);
int Ellipse(HDC hDC, int left, int top, int right, int bottom);
// Converts the caller's points to device ones in place, then fills them: 1,
// also for none; 0 for a context without display, drawable or GC (the
// points converted all the same); 0 (points untouched) for no context, a
// missing point list or more points than a path holds.
BOOL Polygon(HDC hDC, POINT* pts, int n);

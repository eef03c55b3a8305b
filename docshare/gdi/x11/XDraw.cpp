// Drawing on the output target and the GDI-style drawing calls.
#include "docshare/gdi/x11/XDraw.h"

#include "base/OXTrace.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/common/image/FastScale.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/Region.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Turns document drawing records and GDI-style calls into Xlib requests on the drawable that
// XvGetOutput gives. The XWindows functions and XRoundRect receive colours, pen and brush as
// arguments and load them into the target's GC, while the calls at the end, such as Polyline, draw
// with whatever their context's GC already holds. Curved paths are flattened into points first;
// strokes then go out figure by figure, whereas XFillPath merges the figures into one region and
// uses a GC of its own. XWindowsDrawRegion converts twip rectangles to pixels and passes them to
// XWindowsDrawFrame or XWindowsFillRgn. Settings made in a target's GC outlast the call that made
// them.
constexpr char kUnit[] = "XDraw.cpp";
// X measures arcs in 64ths of a degree, counter-clockwise from three o'clock: 360 * 64 = 23040,
// and a quarter is 90 * 64 = 5760.
constexpr int kFullCircle = 23040;
constexpr int kHalfCircle = 11520;
constexpr int kQuarterCircle = 5760;
constexpr int kThreeQuarters = 17280;

unsigned long PixelOf(Display* dpy, tagXvPalette* pal, tagTSColor c)
{
    return XGetColor(dpy, pal, c.c1, c.c2, c.c3);
}

// Pen raster operation (1 ... 16) to the ternary index with the same result.
uint8_t Rop2ToRop3(uint8_t rop)
{
    // A ternary index has one result bit for each combination of pattern, source and destination.
    // A pen operation ignores the source, so both hex digits carry the same four bits spread over
    // the pattern: operation 13 (pen only) gives 0xF0, operation 7 (pen xor destination) gives
    // 0x5A.
    static const uint8_t kMap[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                     0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
    // Operations count from 1, hence the shift by one; a value outside 1 to 16 gives index 0x00,
    // which paints black.
    return rop >= 1 && rop <= 16 ? kMap[rop - 1] : 0x00;
}

// Every figure of a path, flattened; false when memory runs out.
bool FlattenPath(unsigned short count, const tagTSPoint16* pts, const uint8_t* types, std::vector<XPoint>& out,
                 std::vector<int>* pCounts)
try {
    // Each figure takes two calls: one with a throwaway index and no buffer to learn its size, one
    // with the real index to write the points. The loop ends only because the second call moves
    // index on.
    int index = 0;
    for (;;) {
        int probe = index;
        const int n = XCalcPolygonPoints(count, pts, types, &probe, nullptr);
        if (n <= 0)
            return true;
        // Figures are appended back to back in out, so pCounts is what tells where one ends:
        // counts 4 and 3 mean points 0 to 3 and 4 to 6. A caller that passes no pCounts gets one
        // continuous run of points.
        const size_t at = out.size();
        out.resize(at + size_t(n));
        XCalcPolygonPoints(count, pts, types, &index, out.data() + at);
        if (pCounts)
            pCounts->push_back(n);
        if (index >= count)
            return true;
    }
} catch (const std::bad_alloc&) {
    // Figures flattened before the failed allocation stay in out, so a caller must not draw from
    // it after false.
    return false;
}

// What a drawing call on a context needs, borrowed from that context: nothing here is created or
// freed.
struct Target {
    CGraphicContext* pGC;
    Display* dpy;
    Drawable d;
    GC gc;
};

// True only when display, drawable and GC are all present. The context pointer is filled in even
// when the answer is false, which Polygon relies on; without a context the other three members
// stay unset and must not be read.
bool TargetOf(HDC hDC, Target& t)
{
    t.pGC = DvGetGraphicContext(hDC);
    if (!t.pGC)
        return false;
    t.dpy = t.pGC->m_struXvAsce.dpyOutput;
    t.d = XvGetOutput(&t.pGC->m_struXvAsce);
    t.gc = t.pGC->m_struXvAsce.gc;
    return t.dpy && t.d && t.gc;
}

// Region data stores rectangles as records of four 32-bit values, 16 bytes each, so record 2
// starts at byte 32. The bytes are copied out because Buffer is a char array, and each value is
// narrowed to 16 bits. The index is not checked against nCount here; callers stay below it.
tagTSRect16 RectFromRecord(const RGNDATA* data, uint32_t i)
{
    int32_t v[4];
    std::memcpy(v, data->Buffer + 16 * size_t(i), sizeof(v));
    return {int16_t(v[0]), int16_t(v[1]), int16_t(v[2]), int16_t(v[3])};
}

}  // namespace

// Outlines each figure of the path with the pen. Returns 0 in every case, so a caller cannot tell
// a skipped stroke from a drawn one. The pen's colours, line attributes and raster function stay
// in the caller's GC.
int XStrokePath(Display* display, GC gc, Drawable d, tagXvPalette* pal, uint8_t backMixMode,
                tagTSColor backgroundColor, tagTSColor, uint8_t rop2, const tagTSPen* pen, uint8_t,
                unsigned short pointCount, const tagTSPoint16* pointList, const uint8_t* typeList, bool bClose)
{
    // A pen of style 5 draws nothing, and leaves the GC as it was.
    if (!pen || pen->style == 5 || !display || !gc)
        return 0;
    XSetForeground(display, gc, PixelOf(display, pal, pen->color));
    XSetBackground(display, gc, PixelOf(display, pal, backgroundColor));
    XSetLineAttr(display, gc, pal, pen, backMixMode);
    XSetFunction(display, gc, XGetRop2(rop2));
    int index = 0;
    std::vector<XPoint> figure;
    for (;;) {
        int probe = index;
        const int n = XCalcPolygonPoints(pointCount, pointList, typeList, &probe, nullptr);
        if (n <= 0)
            break;
        figure.resize(size_t(n));
        XCalcPolygonPoints(pointCount, pointList, typeList, &index, figure.data());
        // One call per figure keeps a line from joining the end of one figure to the start of the
        // next; bClose applies to each figure separately.
        XDrawPolygon(display, d, gc, figure.data(), n, bClose);
        if (index >= pointCount)
            break;
    }
    return 0;
}

// Fills by clipping rather than by polygon calls: the path becomes a region, the region becomes
// the clip, and the brush is blitted over the path's bounding box. That way the full brush and
// raster handling of XBlt applies to a shape of any form.
int XFillPath(Display* display, GC, Drawable d, tagXvPalette* pal, char fillPathMode, tagTSColor backgroundColor,
              tagTSColor foregroundColor, DV_BRUSH_ARGS, unsigned short pointCount, const tagTSPoint16* pointList,
              const uint8_t* typeList, Region clipRegion, uint8_t rop)
{
    if (!display || !d)
        return 1;
    // A private GC keeps the path's clip out of the caller's GC; every exit from here on has to
    // free it.
    GC gc = XCreateGC(display, d, 0, nullptr);
    if (!gc)
        return 1;
    std::vector<XPoint> points;
    std::vector<int> counts;
    if (!FlattenPath(pointCount, pointList, typeList, points, &counts)) {
        XFreeGC(display, gc);
        return 2;
    }
    if (points.empty()) {
        XFreeGC(display, gc);
        return -1;
    }
    // All figures go into one region together, so that the fill mode decides how overlapping
    // figures and holes combine.
    Region rgn = PD_PolygonRegion(points.data(), counts.data(), int(counts.size()), fillPathMode);
    if (!rgn) {
        XFreeGC(display, gc);
        return -1;
    }
    // The box is taken before the target's clip cuts the region, so the blit rectangle depends on
    // the path alone; the clip only limits which pixels change. If nothing is left inside the
    // clip, nothing is painted and the result is still 0.
    XRectangle box;
    XClipBox(rgn, &box);
    if (clipRegion)
        XIntersectRegion(rgn, clipRegion, rgn);
    // The GC takes its own copy of the region's rectangles, so the region can be destroyed at
    // once.
    XSetRegion(display, gc, rgn);
    XDestroyRegion(rgn);
    // The colours go on in the opposite order to this function's parameters, which pairs with the
    // crossed order XWindowsDrawPath passes. Change both places or neither, or the brush colours
    // swap. The source drawable and bitmap are empty: only the brush paints.
    XBlt(display, gc, d, 0, pal, box.x, box.y, short(box.width), short(box.height), Rop2ToRop3(rop), 0, 0,
         foregroundColor, backgroundColor, brush, brushBitmapWidth, brushBitmapHeight, brushBitmapBitsPerPixel,
         brushBitmapData, 0, 0, 0, brushColorTable, nullptr);
    XFreeGC(display, gc);
    return 0;
}

// Modes 0 and 1 stroke the path open, 2 fills it, 3 fills it and strokes it closed. Returns 0
// whatever happens, including when the fill or the stroke fails.
int XWindowsDrawPath(tagXvAsce* pXvAsce, uint8_t backMixMode, char drawPathMode, char fillPathMode, tagTSColor bg,
                     tagTSColor fg, uint8_t rop2, const tagTSPen* pen, uint8_t extPenStyle, DV_BRUSH_ARGS,
                     unsigned short pointCount, const tagTSPoint16* pointList, const uint8_t* typeList, short,
                     const tagTSRect16*)
{
    if (!pXvAsce) {
        OXAssert("pXvAsce", kUnit, __LINE__);
        return 0;
    }
    Display* dpy = pXvAsce->dpyOutput;
    const Drawable d = XvGetOutput(pXvAsce);
    GC gc = pXvAsce->gc;
    if (!dpy || !d || !gc)
        return 0;
    XSetFunction(dpy, gc, XGetRop2(rop2));
    if (drawPathMode < 0 || drawPathMode > 3) {
        OXAssert("FALSE", kUnit, __LINE__);
        return 0;
    }
    // The fill comes before the stroke so that the outline lies on top of it. fg and bg are handed
    // over crosswise here; XFillPath crosses them back, so XBlt receives bg first, as it does from
    // XWindowsDrawBitmap.
    if (drawPathMode == 2 || drawPathMode == 3)
        XFillPath(dpy, gc, d, &pXvAsce->palDefault, fillPathMode, fg, bg, brush, brushBitmapWidth,
                  brushBitmapHeight, brushBitmapBitsPerPixel, brushColorTable, brushBitmapData, pointCount,
                  pointList, typeList, pXvAsce->rgnClip, rop2);
    if (drawPathMode != 2)
        XStrokePath(dpy, gc, d, &pXvAsce->palDefault, backMixMode, bg, fg, rop2, pen, extPenStyle, pointCount,
                    pointList, typeList, drawPathMode == 3);
    return 0;
}

// Builds the shape from corner arcs and straight pieces, first filled with the brush, then
// outlined with the pen. right and bottom are exclusive: the outline runs along right - 1 and
// bottom - 1. A corner ellipse larger than the rectangle in one direction merges two corners into
// a half ellipse, in both directions all four into a full one.
void XRoundRect(tagXvAsce* pXvAsce, uint8_t backMixMode, char, char, tagTSColor bg, tagTSColor fg, uint8_t rop2,
                const tagTSPen* pen, uint8_t, DV_BRUSH_ARGS, int left, int top, int right, int bottom,
                int ell_width, int ell_height)
{
    if (!pXvAsce) {
        OXAssert("pXvAsce", kUnit, __LINE__);
        return;
    }
    Display* dpy = pXvAsce->dpyOutput;
    const Drawable d = XvGetOutput(pXvAsce);
    GC gc = pXvAsce->gc;
    if (!dpy || !d || !gc)
        return;
    // Corners may come in any order; after the swaps W and H are at least 1.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (left == right || top == bottom)
        return;
    tagXvPalette* pal = &pXvAsce->palDefault;
    if (XCreateTsBrush(dpy, d, gc, pal, fg, bg, brush, brushBitmapWidth, brushBitmapHeight, brushBitmapBitsPerPixel,
                       brushColorTable, brushBitmapData) != 0)
        return;
    const int W = right - left, H = bottom - top;
    // A missing or negative corner size becomes 1, which gives practically square corners and
    // keeps the sizes less one used below from going negative.
    const int ew = ell_width > 0 ? ell_width : 1;
    const int eh = ell_height > 0 ? ell_height : 1;
    XSetFunction(dpy, gc, XGetRop2(rop2));
    // Sizes are held at zero before the cast, since a negative one would turn into a huge unsigned
    // value.
    auto fillArc = [&](int x, int y, int w, int h, int a, int e) {
        XFillArc(dpy, d, gc, x, y, unsigned(std::max(w, 0)), unsigned(std::max(h, 0)), a, e);
    };
    auto drawArc = [&](int x, int y, int w, int h, int a, int e) {
        XDrawArc(dpy, d, gc, x, y, unsigned(std::max(w, 0)), unsigned(std::max(h, 0)), a, e);
    };
    auto fillRect = [&](int x, int y, int w, int h) {
        if (w > 0 && h > 0)
            XFillRectangle(dpy, d, gc, x, y, unsigned(w), unsigned(h));
    };
    if (ew > W && eh > H) {
        fillArc(left, top, W - 1, H - 1, 0, kFullCircle);
    } else if (ew > W) {
        fillArc(left, top, W - 1, eh, 0, kHalfCircle);
        fillArc(left, bottom - eh - 1, W - 1, eh, kHalfCircle, kHalfCircle);
    } else if (eh > H) {
        fillArc(left, top, ew, H - 1, kQuarterCircle, kHalfCircle);
        fillArc(right - ew - 1, top, ew, H - 1, kThreeQuarters, kHalfCircle);
    } else {
        // Corners run counter-clockwise from the top left, each a quarter turn starting at its own
        // angle: the top left covers 90 to 180 degrees, so it starts at 5760.
        fillArc(left, top, ew, eh, kQuarterCircle, kQuarterCircle);
        fillArc(left, bottom - eh - 1, ew, eh, kHalfCircle, kQuarterCircle);
        fillArc(right - ew - 1, bottom - eh - 1, ew, eh, kThreeQuarters, kQuarterCircle);
        fillArc(right - ew - 1, top, ew, eh, 0, kQuarterCircle);
    }
    // The strips between the corners, joined by the middle band below. For 100 by 60 at the origin
    // with a 20 by 10 ellipse the top strip covers rows 1 to 4, the band rows 5 to 53 and the
    // bottom strip rows 54 to 58. They meet without overlapping, so a raster operation that
    // combines with the target is not applied twice where they touch.
    if (ew < W) {
        fillRect(left + (ew + 1) / 2, top + 1, W - ew - 1, (eh + 1) / 2 - 1);
        fillRect(left + (ew + 1) / 2, bottom - eh / 2 - 1, W - ew - 1, eh / 2);
    }
    if (eh < H)
        fillRect(left + 1, top + (eh + 1) / 2, W - 2, H - eh - 1);
    // The set-up stays in the GC; its stipple needs no id of its own.
    XReleaseTsBrushBitmap(dpy, gc, brush, brushBitmapBitsPerPixel);

    // Without a pen the shape stays filled only.
    if (!pen)
        return;
    XSetForeground(dpy, gc, PixelOf(dpy, pal, pen->color));
    XSetBackground(dpy, gc, PixelOf(dpy, pal, bg));
    XSetLineAttr(dpy, gc, pal, pen, backMixMode);
    XSetFunction(dpy, gc, XGetRop2(rop2));
    // The same four cases as the fill, with arc sizes one smaller: X draws an arc of width w
    // across w + 1 pixels, so a 20-wide corner at x 0 uses 19 and ends on pixel 19.
    if (ew > W && eh > H) {
        drawArc(left, top, W - 1, H - 1, 0, kFullCircle);
    } else if (ew > W) {
        drawArc(left, top, W - 1, eh - 1, 0, kHalfCircle);
        drawArc(left, bottom - eh, W - 1, eh - 1, kHalfCircle, kHalfCircle);
    } else if (eh > H) {
        drawArc(left, top, ew - 1, H - 1, kQuarterCircle, kHalfCircle);
        drawArc(right - ew, top, ew - 1, H - 1, kThreeQuarters, kHalfCircle);
    } else {
        drawArc(left, top, ew - 1, eh - 1, kQuarterCircle, kQuarterCircle);
        drawArc(left, bottom - eh, ew - 1, eh - 1, kHalfCircle, kQuarterCircle);
        drawArc(right - ew, bottom - eh, ew - 1, eh - 1, kThreeQuarters, kQuarterCircle);
        drawArc(right - ew, top, ew - 1, eh - 1, 0, kQuarterCircle);
    }
    if (ew < W) {
        // The lines join the arcs' ends: for the 100 by 60 example the top one runs from x 10 to
        // 90 in row 0, the bottom one in row 59.
        XDrawLine(dpy, d, gc, left + ew / 2, top, right - (ew + 1) / 2, top);
        XDrawLine(dpy, d, gc, left + ew / 2, bottom - 1, right - (ew + 1) / 2, bottom - 1);
    }
    if (eh < H) {
        XDrawLine(dpy, d, gc, right - 1, top + eh / 2, right - 1, bottom - (eh + 1) / 2);
        XDrawLine(dpy, d, gc, left, top + eh / 2, left, bottom - (eh + 1) / 2);
    }
}

// Fills a list of rectangles with the brush in a single request. An empty list still sets up and
// releases the brush and counts as success.
int XFillRegionss(Display* display, GC gc, Drawable d, Drawable, tagXvPalette* pal, short numOfRectFrame,
                  const tagTSRect16* pRectFrameList, uint8_t rop3, tagTSColor backgroundColor,
                  tagTSColor foregroundColor, DV_BRUSH_ARGS, Region clipRegion)
{
    // Nothing to fill with is refused as a brush that cannot be set up is.
    if (!display || !gc || !d)
        return 3;
    // This clip stays in the caller's GC after the return.
    if (clipRegion)
        XSetRegion(display, gc, clipRegion);
    if (XCreateTsBrush(display, d, gc, pal, foregroundColor, backgroundColor, brush, brushBitmapWidth,
                       brushBitmapHeight, brushBitmapBitsPerPixel, brushColorTable, brushBitmapData) != 0)
        return 3;
    // Despite its name the argument is a binary operation here: XWindowsDrawRegion passes its rop2
    // down to it.
    XSetFunction(display, gc, XGetRop2(rop3));
    if (numOfRectFrame > 0 && pRectFrameList) {
        std::vector<XRectangle> rects(static_cast<size_t>(numOfRectFrame));
        for (int i = 0; i < numOfRectFrame; ++i) {
            rects[size_t(i)].x = pRectFrameList[i].left;
            rects[size_t(i)].y = pRectFrameList[i].top;
            // The right and bottom fields go in as width and height: {10, 20, 30, 40} fills 30 by
            // 40 pixels at (10, 20).
            rects[size_t(i)].width = static_cast<unsigned short>(pRectFrameList[i].right);
            rects[size_t(i)].height = static_cast<unsigned short>(pRectFrameList[i].bottom);
        }
        XFillRectangles(display, d, gc, rects.data(), numOfRectFrame);
    }
    XDestroyTsBrush(display, gc, brush, brushBitmapBitsPerPixel);
    return 0;
}

// Returns 1 without an output drawable, 2 when the region cannot be made, otherwise what
// XFrameRegion returns.
int XWindowsDrawFrame(tagXvAsce* pXvAsce, short numOfRectFrame, const tagTSRect16* pRectFrameList, uint8_t rop3,
                      short Width, short Height, tagTSColor bg, tagTSColor fg, DV_BRUSH_ARGS, short numOfRect,
                      const tagTSRect16* pRectList)
{
    const Drawable d = XvGetOutput(pXvAsce);
    if (!d)
        return 1;
    // The region of the clip rectangles, within the target's clip and moved
    // by the clip offsets; the frames themselves take the plain list.
    Region rgn = XvCreateRegion(pXvAsce, numOfRect, pRectList);
    if (!rgn)
        return 2;
    if (pXvAsce->rgnClip)
        XIntersectRegion(rgn, pXvAsce->rgnClip, rgn);
    if (pXvAsce->ClipXOffset && pXvAsce->ClipYOffset)
        XOffsetRegion(rgn, pXvAsce->ClipXOffset, pXvAsce->ClipYOffset);
    const int rc = XFrameRegion(pXvAsce->dpyOutput, pXvAsce->gc, d, 0, &pXvAsce->palDefault, numOfRectFrame,
                                pRectFrameList, Width, Height, rop3, bg, fg, brush, brushBitmapWidth,
                                brushBitmapHeight, brushBitmapBitsPerPixel, brushColorTable, brushBitmapData,
                                numOfRect, pRectList);
    // Each frame's rectangle is reported as changed whatever XFrameRegion returned.
    for (int i = 0; pRectFrameList && i < numOfRectFrame; ++i)
        XasInvalidateUpdateRegion(pXvAsce, pRectFrameList[i].left, pRectFrameList[i].top, pRectFrameList[i].right,
                                  pRectFrameList[i].bottom);
    XDestroyRegion(rgn);
    return rc;
}

// The rectangles serve twice: as the list to fill and, moved by the clip offsets, as the clip of
// that fill. Returns 1 without a drawable, 2 without a region, else the result of XFillRegionss.
int XWindowsFillRgn(tagXvAsce* pXvAsce, short numOfRectFrame, const tagTSRect16* pRectFrameList, uint8_t rop3,
                    tagTSColor bg, tagTSColor fg, DV_BRUSH_ARGS, short, const tagTSRect16*)
{
    const Drawable d = XvGetOutput(pXvAsce);
    if (!d)
        return 1;
    Region rgn = XvCreateRegion(pXvAsce, numOfRectFrame, pRectFrameList);
    if (!rgn)
        return 2;
    if (pXvAsce->ClipXOffset && pXvAsce->ClipYOffset)
        XOffsetRegion(rgn, pXvAsce->ClipXOffset, pXvAsce->ClipYOffset);
    const int rc = XFillRegionss(pXvAsce->dpyOutput, pXvAsce->gc, d, 0, &pXvAsce->palDefault, numOfRectFrame,
                                 pRectFrameList, rop3, bg, fg, brush, brushBitmapWidth, brushBitmapHeight,
                                 brushBitmapBitsPerPixel, brushColorTable, brushBitmapData, rgn);
    // The region belongs to this function; the GC keeps its own copy of the clip.
    XDestroyRegion(rgn);
    return rc;
}

// Converts the region's rectangles from twips to pixels and draws them by mode: 1 frames, 0 and 3
// fill, 2 draws nothing. The result tells only whether the mode and the data were accepted; what
// the drawing call returned is dropped.
int XWindowsDrawRegion(HDC hDC, tagXvAsce* pXvAsce, uint8_t DrawMode, short Width, short Height, tagTSColor bg,
                       tagTSColor fg, uint8_t rop2, DV_BRUSH_ARGS, short numOfRect, const tagTSRect16*,
                       const RGNDATA* pRgnData)
{
    if (!pXvAsce) {
        OXAssert("pXvAsce", kUnit, __LINE__);
        return 0;
    }
    const uint32_t n = pRgnData ? pRgnData->rdh.nCount : 0;
    // The count goes on as a short, so more than 32767 rectangles are refused instead of wrapping
    // to a negative number.
    if (n == 0 || n > 0x7FFF)
        return 0;
    std::vector<tagTSRect16> rects(n);
    for (uint32_t i = 0; i < n; ++i) {
        const tagTSRect16 r = RectFromRecord(pRgnData, i);
        rects[i] = {int16_t(TWIPToX(r.left, hDC)), int16_t(TWIPToY(r.top, hDC)), int16_t(TWIPToX(r.right, hDC)),
                    int16_t(TWIPToY(r.bottom, hDC))};
    }
    // The caller's clip rectangles are not used, only their number: the first entry becomes the
    // whole target and the rest are empty. A count of 3 gives the target plus two zero rectangles;
    // a count of 0 still allocates the one entry written next.
    std::vector<tagTSRect16> clip(size_t(std::max<short>(numOfRect, 1)), tagTSRect16{0, 0, 0, 0});
    clip[0] = {0, 0, int16_t(pXvAsce->width), int16_t(pXvAsce->height)};
    switch (DrawMode) {
    case 1:
        XWindowsDrawFrame(pXvAsce, short(n), rects.data(), rop2, Width, Height, bg, fg, brush, brushBitmapWidth,
                          brushBitmapHeight, brushBitmapBitsPerPixel, brushColorTable, brushBitmapData,
                          numOfRect, clip.data());
        break;
    case 0:
    case 3:
        XWindowsFillRgn(pXvAsce, short(n), rects.data(), rop2, bg, fg, brush, brushBitmapWidth, brushBitmapHeight,
                        brushBitmapBitsPerPixel, brushColorTable, brushBitmapData, numOfRect, clip.data());
        break;
    case 2:
        break;
    // An unknown mode leaves before the clip is reset, unlike mode 2, which draws nothing but
    // still resets it.
    default:
        return 0;
    }
    // XFillRegionss leaves its rectangles as the clip in the GC; selecting no region ends that
    // clipping, so that later drawing is not confined to them.
    SelectClipRgn(hDC, 0);
    return 1;
}

// Actions 5, 6 and 7 need no region and are settled first: save the context, restore the last
// saved one, do nothing. Action 8 sets the clip offsets, and the others combine a region with the
// context's clip. Returns 2 for too many rectangles or no region; 0 and 1 both occur on success.
int XWindowsDrawClip(HDC hDC, tagXvAsce* pXvAsce, uint8_t Action, const RGNDATA* pRgnData)
{
    const uint32_t n = pRgnData ? pRgnData->rdh.nCount : 0;
    switch (Action) {
    case 5:
        SaveDC(hDC);
        return 0;
    case 6:
        RestoreDC(hDC, -1);
        return 0;
    case 7:
        return 0;
    default:
        break;
    }
    // No rectangles with action 0 means no clip at all; with another action the clip is left as it
    // is.
    if (n == 0) {
        if (Action == 0) {
            SelectClipRgn(hDC, 0);
            return 1;
        }
        return 0;
    }
    // Only the left and top of the first record matter here, so this comes before the limit on the
    // count. XWindowsDrawFrame and XWindowsFillRgn read the offsets later.
    if (Action == 8) {
        if (pXvAsce) {
            const tagTSRect16 r = RectFromRecord(pRgnData, 0);
            pXvAsce->ClipXOffset = TWIPToX(r.left, hDC);
            pXvAsce->ClipYOffset = TWIPToY(r.top, hDC);
        }
        return 1;
    }
    if (n > 0x7FFF)
        return 2;
    std::vector<tagTSRect16> rects(n);
    for (uint32_t i = 0; i < n; ++i) {
        const tagTSRect16 r = RectFromRecord(pRgnData, i);
        rects[i] = {int16_t(SIGNEDTWIPToInt(SIGNEDTWIPToX(r.left, hDC))),
                    int16_t(SIGNEDTWIPToInt(SIGNEDTWIPToY(r.top, hDC))),
                    int16_t(SIGNEDTWIPToInt(SIGNEDTWIPToX(r.right, hDC))),
                    int16_t(SIGNEDTWIPToInt(SIGNEDTWIPToY(r.bottom, hDC)))};
    }
    Region rgn = XvCreateRegion(pXvAsce, short(n), rects.data());
    if (!rgn)
        return 2;
    // Action goes on unchanged as the way to combine the region with the current clip. The region
    // remains this function's to destroy.
    DvExtSelectClipRegion(DvGetGraphicContext(hDC), rgn, Action);
    XDestroyRegion(rgn);
    return 0;
}

int XWindowsDrawBitmap(tagXvAsce* pXvAsce, short destLeft, short destTop, short destWidth, short destHeight,
                       uint8_t rop3, short sourceX, short sourceY, tagTSColor bg, tagTSColor fg,
                       const tagTSBrush* brush, short brushBitmapWidth, short brushBitmapHeight,
                       uint8_t brushBitmapBitsPerPixel, const uint8_t* brushBitmapData, short bitmapWidth,
                       short bitmapHeight, uint8_t bitmapBitsPerPixel, const tagTSColorRGB* colorTable,
                       const uint8_t* bitmapData)
{
    const Drawable d = XvGetOutput(pXvAsce);
    if (destWidth == 0 || destHeight == 0 || bitmapWidth == 0 || bitmapHeight == 0 || !d)
        return 1;
    if (!bitmapData)
        return -1;
    // Equal sizes are blitted straight from the caller's bits; any difference goes through a
    // scaled copy first.
    const bool scale = destWidth != bitmapWidth || destHeight != bitmapHeight;
    int width = destWidth;
    uint16_t bits = bitmapBitsPerPixel;
    // Both start as null so that the frees below hold on every path, also when nothing was scaled.
    BitmapColor* scaledTable = nullptr;
    uint8_t* scaled = nullptr;
    const uint8_t* pixels = bitmapData;
    short pixelWidth = bitmapWidth, pixelHeight = bitmapHeight;
    if (scale) {
        // width and bits are passed by address, so the scaler can change them; the blit below uses
        // the values that come back, not destWidth and the bitmap's own depth.
        if (FastScaleImage(bitmapWidth, bitmapHeight, bitmapBitsPerPixel,
                           reinterpret_cast<const BitmapColor*>(colorTable), bitmapData, &width, destHeight, 0,
                           &bits, &scaledTable, &scaled) != SCALE_OK) {
            std::free(scaledTable);
            std::free(scaled);
            return 0;
        }
        pixels = scaled;
        pixelWidth = short(width);
        pixelHeight = destHeight;
    }
    // On an 8-bit visual the requested operation is replaced by a plain source copy (0xCC): the
    // pixels there are palette indices, and combining them bitwise would give unrelated colours.
    if (g_xVisualInfo.depth == 8)
        rop3 = 0xCC;
    XBlt(pXvAsce->dpyOutput, pXvAsce->gc, d, d, &pXvAsce->palDefault, destLeft, destTop, short(width), destHeight,
         rop3, sourceX, sourceY, bg, fg, brush, brushBitmapWidth, brushBitmapHeight, brushBitmapBitsPerPixel,
         brushBitmapData, pixelWidth, pixelHeight, uint8_t(bits), colorTable, pixels);
    std::free(scaledTable);
    std::free(scaled);
    return scale ? -1 : 0;
}

// Points are taken as device coordinates, without the mapping that Polygon applies, and narrowed
// to the 16 bits X uses for them. The target is checked before the count, so an empty list on an
// unusable context gives 0.
BOOL Polyline(HDC hDC, const POINT* pts, int n)
{
    Target t;
    if (!TargetOf(hDC, t) || (!pts && n > 0))
        return 0;
    if (n <= 0)
        return 1;
    std::unique_ptr<XPoint[]> xp(new (std::nothrow) XPoint[size_t(n)]);
    if (!xp)
        return 0;
    for (int i = 0; i < n; ++i)
        xp[size_t(i)] = {short(pts[i].x), short(pts[i].y)};
    XDrawPolygon(t.dpy, t.d, t.gc, xp.get(), n, false);
    return 1;
}

// The curve starts at the context's current point, which goes in front of the caller's points as
// the path's only move.
BOOL PolyBezierTo(HDC hDC, const POINT* pts, int n)
{
    Target t;
    // One point is added below and the path's count is an unsigned short: 65534 points plus the
    // start make 65535, the largest that fits.
    if (!TargetOf(hDC, t) || (!pts && n > 0) || n > 0xFFFE)
        return 0;
    if (n <= 0)
        return 1;
    std::unique_ptr<tagTSPoint16[]> path(new (std::nothrow) tagTSPoint16[size_t(n) + 1]);
    std::unique_ptr<uint8_t[]> types(new (std::nothrow) uint8_t[size_t(n) + 1]);
    if (!path || !types)
        return 0;
    std::fill(types.get(), types.get() + n + 1, uint8_t(PT_BEZIERTO));
    POINTL cur;
    t.pGC->GetCurrentPoint(&cur);
    path[0] = {int16_t(cur.x), int16_t(cur.y)};
    types[0] = PT_MOVETO;
    for (int i = 0; i < n; ++i)
        path[size_t(i) + 1] = {int16_t(pts[i].x), int16_t(pts[i].y)};
    std::vector<XPoint> flat;
    // No counts are asked for: the single move at the front makes this one figure.
    if (!FlattenPath(static_cast<unsigned short>(n + 1), path.get(), types.get(), flat, nullptr))
        return 0;
    XDrawPolygon(t.dpy, t.d, t.gc, flat.data(), int(flat.size()), false);
    return 1;
}

// Takes both end points in device coordinates, and returns 1 even when there is no target to draw
// on.
BOOL LineToEx(HDC hDC, int x1, int y1, int x2, int y2)
{
    Target t;
    if (TargetOf(hDC, t))
        XDrawLine(t.dpy, t.d, t.gc, x1, y1, x2, y2);
    return 1;
}

// The point is converted before it is stored, so the current point is kept in device coordinates,
// as PolyBezierTo uses it. The previous point is not handed back.
BOOL MoveToEx(HDC hDC, int x, int y, POINT*)
{
    POINT pt = {x, y};
    SIGNEDLPtoDP(hDC, &pt, 1);
    SetCurrentPoint(hDC, pt);
    return 1;
}

int Ellipse(HDC hDC, int left, int top, int right, int bottom)
{
    Target t;
    if (!TargetOf(hDC, t))
        return 0;
    // Corners may come in any order. A side below 2 grows by 2 so that something shows: 0 becomes
    // 2 and 1 becomes 3, while 2 stays.
    int w = std::abs(right - left), h = std::abs(bottom - top);
    if (w < 2)
        w += 2;
    if (h < 2)
        h += 2;
    // Fills with the GC's present settings and draws no separate outline; the result is the one
    // XFillArc gives.
    return XFillArc(t.dpy, t.d, t.gc, std::min(left, right), std::min(top, bottom), unsigned(w), unsigned(h), 0,
                    kFullCircle);
}

BOOL Polygon(HDC hDC, POINT* pts, int n)
{
    Target t;
    // The result is kept rather than acted on, because the points have to be converted even when
    // only the drawing target is missing.
    const bool bTarget = TargetOf(hDC, t);
    if (!t.pGC || (!pts && n > 0) || n > 0xFFFF)
        return 0;
    // The caller's points are left in device coordinates whether or not
    // the context can draw them.
    SIGNEDLPtoDP(hDC, pts, n);
    if (!bTarget)
        return 0;
    if (n <= 0)
        return 1;
    std::unique_ptr<tagTSPoint16[]> path(new (std::nothrow) tagTSPoint16[size_t(n)]);
    std::unique_ptr<uint8_t[]> types(new (std::nothrow) uint8_t[size_t(n)]);
    if (!path || !types)
        return 1;
    std::fill(types.get(), types.get() + n, uint8_t(PT_LINETO));
    for (int i = 0; i < n; ++i)
        path[size_t(i)] = {int16_t(pts[i].x), int16_t(pts[i].y)};
    std::vector<XPoint> flat;
    if (!FlattenPath(static_cast<unsigned short>(n), path.get(), types.get(), flat, nullptr))
        return 1;
    // Complex tells X that the outline may be concave or cross itself; a stricter hint would allow
    // wrong output for such shapes.
    if (!flat.empty())
        XFillPolygon(t.dpy, t.d, t.gc, flat.data(), int(flat.size()), Complex, CoordModeOrigin);
    return 1;
}

/*
 * Builds X regions from lists of 16-bit rectangles and paints the border band of a region with a
 * brush. XFrameRegion makes the band by region arithmetic, narrows it with the clip region from
 * AS_MakeRgnData, sets the result as the GC's clip and then runs the fill steps of the raster
 * operation over the band's bounding box. The clip gives the fills their shape, so it has to be
 * set before them. XIntersectRect stands apart and works on plain rectangles.
 */
#include "docshare/gdi/x11/XRgnFrame.h"

#include "base/OXTrace.h"
#include "docshare/gdi/x11/Blit.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr char kFrameUnit[] = "XRgnFrame.cpp";

}  // namespace

Region AS_MakeRgnData(short n, const tagTSRect16* rects, int* flag)
{
    if (n < 0 || !rects) {
        if (flag)
            *flag = -1;
        return nullptr;
    }
    if (flag)
        *flag = 0;
    // A failed XCreateRegion also returns null, but with *flag at 0, so a caller has to test the
    // region as well as the flag.
    Region rgn = XCreateRegion();
    for (int i = 0; rgn && i < n; ++i) {
        // The difference of two 16-bit edges is at most 65535 (-32768 to 32767), so a positive one
        // fits the unsigned short below.
        const int w = rects[i].right - rects[i].left;
        const int h = rects[i].bottom - rects[i].top;
        if (w <= 0 || h <= 0)
            continue;
        XRectangle rc;
        rc.x = rects[i].left;
        rc.y = rects[i].top;
        rc.width = static_cast<unsigned short>(w);
        rc.height = static_cast<unsigned short>(h);
        XUnionRectWithRegion(&rc, rgn, rgn);
    }
    return rgn;
}

int XIntersectRect(const XRectangle* a, const XRectangle* b, XRectangle* out)
{
    // Everything is computed in int before out is written, so out may be a or b. Rectangles that
    // only touch do not intersect: x 0 width 10 against x 10 gives w = 10 - 10 = 0.
    const int x = std::max(a->x, b->x);
    const int y = std::max(a->y, b->y);
    const int w = std::min(a->x + a->width, b->x + b->width) - x;
    const int h = std::min(a->y + a->height, b->y + b->height) - y;
    if (w <= 0 || h <= 0) {
        *out = {0, 0, 0, 0};
        return 1;
    }
    out->x = short(x);
    out->y = short(y);
    out->width = static_cast<unsigned short>(w);
    out->height = static_cast<unsigned short>(h);
    return 0;
}

int XFrameRegion(Display* display, GC gc, Drawable d, Drawable resultDrawable, tagXvPalette* pal,
                 short numOfFrameRect, const tagTSRect16* pFrameRectList, short widthVertBorder,
                 short heightHorizBorder, uint8_t rop3, tagTSColor backgroundColor, tagTSColor foregroundColor,
                 const tagTSBrush* brush, short brushBitmapWidth, short brushBitmapHeight,
                 uint8_t brushBitmapBitsPerPixel, const tagTSColorRGB* brushColorTable,
                 const uint8_t* brushBitmapData, short numOfRect, const tagTSRect16* pRectList,
                 IXBrushTiles* pPixmapCacheMgr)
{
    if (numOfFrameRect <= 0 || !pFrameRectList) {
        XBaseDrawFailed(XvPaletteModule(pal), kXBaseFrameList, numOfFrameRect, 0, pFrameRectList);
        return 1;
    }
    if (!display || !gc)
        return 0;
    Region R = XCreateRegion();
    Region S = XCreateRegion();
    if (!R || !S) {
        if (R)
            XDestroyRegion(R);
        if (S)
            XDestroyRegion(S);
        return 0;
    }
    // Swapped edges are put in order here, where AS_MakeRgnData skips such a rectangle: left 30,
    // right 10 becomes x 10, width 20.
    for (int i = 0; i < numOfFrameRect; ++i) {
        const tagTSRect16& rc = pFrameRectList[i];
        XRectangle xr;
        xr.x = std::min(rc.left, rc.right);
        xr.y = std::min(rc.top, rc.bottom);
        xr.width = static_cast<unsigned short>(std::abs(rc.right - rc.left));
        xr.height = static_cast<unsigned short>(std::abs(rc.bottom - rc.top));
        XUnionRectWithRegion(&xr, R, R);
    }
    // S starts empty, so the union copies R; XShrinkRegion changes its region in place and R is
    // still needed. One frame rectangle 0,0 to 100,50 with borders 2 and 3 shrinks to 2,3 to
    // 98,47, and the XOR leaves the band between.
    XUnionRegion(S, R, S);
    XShrinkRegion(S, widthVertBorder, heightHorizBorder);
    XXorRegion(R, S, R);
    XRectangle box;
    XClipBox(R, &box);
    int flag = 0;
    Region C = AS_MakeRgnData(numOfRect, pRectList, &flag);
    if (flag == -1 || !C) {
        XBaseDrawFailed(XvPaletteModule(pal), kXBaseFrameClip);
    } else {
        // A clip list of count 0 gives an empty region, so nothing is drawn.
        XIntersectRegion(R, C, C);
        XSetRegion(display, gc, C);
        if (XCreateTsBrush(display, d, gc, pal, backgroundColor, foregroundColor, brush, brushBitmapWidth,
                           brushBitmapHeight, brushBitmapBitsPerPixel, brushColorTable, brushBitmapData,
                           pPixmapCacheMgr) != 0) {
            XBaseDrawFailed(XvPaletteModule(pal), kXBaseFrameBrush);
        } else {
            const tagXRopTable& row = g_RopTable[rop3];
            for (int i = 0; i < row.nRops; ++i) {
                const tagXRop& step = row.pRops[i];
                XSetFunction(display, gc, step.xrop2);
                if (step.xfunc != XROP_FILL) {
                    // A frame has no source: only fills draw.
                    OXAssert("FALSE", kFrameUnit, __LINE__);
                    continue;
                }
                // A step with any other destination is skipped.
                const Drawable to = step.dest == XROP_D ? d : (step.dest == XROP_T ? resultDrawable : 0);
                if (to && box.width && box.height)
                    XFillRectangle(display, to, gc, box.x, box.y, box.width, box.height);
            }
            const tagXBaseModule* module = XvPaletteModule(pal);
            if (module && module->bFrameUndoesBrush)
                XDestroyTsBrush(display, gc, brush, brushBitmapBitsPerPixel);
            else
                XReleaseTsBrushBitmap(display, gc, brush, brushBitmapBitsPerPixel);
        }
    }
    // XSetRegion copied the region into the GC, which keeps that clip after return.
    if (C)
        XDestroyRegion(C);
    XDestroyRegion(S);
    XDestroyRegion(R);
    return 0;
}

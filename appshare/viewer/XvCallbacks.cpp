/*
 * Draws the shared desktop's GDI-style orders with Xlib on the viewer's drawables and fills the
 * table of function pointers through which the share engine calls them. A drawing order usually
 * turns the engine handle into its tagXvAsce, finds the drawable from the application and bitmap
 * IDs, gets a GC clipped to the order's rectangles, draws, and then invalidates the touched area.
 * The orders share that tagXvAsce with its display, palette, GC and pixmap cache. They return 0
 * for success, 1 without a drawable, 2 without a clip region or GC, 4 for a refused pen, or the
 * code of a drawing helper.
 */
#include "appshare/viewer/XvCallbacks.h"

#include "appshare/common/AsTrace.h"
#include "appshare/viewer/RgbDump.h"
#include "appshare/viewer/XGdi.h"
#include "appshare/viewer/XvDrawState.h"
#include "appshare/viewer/XvInput.h"
#include "appshare/viewer/XvListRequests.h"
#include "appshare/viewer/XvPixmapCache.h"
#include "appshare/viewer/XvPointer.h"
#include "appshare/viewer/XvTextOrders.h"
#include "docshare/gdi/x11/XRgnFrame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace appshare {

namespace {

// A rop3 code is a truth table whose bit index is 4 P + 2 S + D for pattern, source and
// destination. 0xCC has ones exactly where S is 1 (bits 2, 3, 6 and 7), 0xF0 where P is 1 (bits 4
// to 7).
constexpr uint8_t kRopSourceCopy = 0xCC;
constexpr uint8_t kRopPatternCopy = 0xF0;
// The two style numbers equal GDI's BS_HATCHED and PS_NULL. A null pen draws no outline, so the
// line and rectangle orders test for it before they make a GC for the pen.
constexpr uint8_t kBrushHatched = 2;
constexpr uint8_t kPenNull = 5;

// c1, c2 and c3 take the places in which XShadowPatternBlt passes a brush's red, green and blue.
// The result is a pixel value for XSetForeground and XSetBackground.
unsigned long Color(tagXvAsce* pXvAsce, TSColor c)
{
    return ::XGetColor(pXvAsce->dpyOutput, &pXvAsce->palDefault, c.c1, c.c2, c.c3);
}

// right and bottom are edges, not sizes: an order at x = 10 that is 5 wide passes 10 and 15.
// Drawing in a memory DC leaves the update region alone.
void Invalidate(tagXvAsce* pXvAsce, bool bMemoryDC, long left, long top, long right, long bottom)
{
    if (!bMemoryDC)
        XasInvalidateUpdateRegion(pXvAsce, left, top, right, bottom);
}

// A GC on the output picture with the clip region set; null when X refuses
// it (the region is the cache's and stays there).
GC OwnGC(tagXvAsce* pXvAsce, Region rgn)
{
    if (!pXvAsce->pxOutput)
        return nullptr;
    // The caller frees this GC. It starts with X's defaults, so nothing that an earlier order set
    // on the shared GC carries over.
    GC gc = XCreateGC(pXvAsce->dpyOutput, pXvAsce->pxOutput, 0, nullptr);
    // XSetRegion copies the region into the GC's clip, so the GC does not depend on the region
    // afterwards. With a null region the GC stays unclipped.
    if (gc && rgn)
        XSetRegion(pXvAsce->dpyOutput, gc, rgn);
    return gc;
}

// Foreground, background, pen and function of a rectangle outline or line;
// 0, or 4 when the pen is refused.
int SetPenGC(tagXvAsce* pXvAsce, GC gc, uint8_t backMixMode, TSColor bg, TSColor fg, uint8_t rop2, TSPen* pen)
{
    // The pen is dereferenced below, so callers rule out a null one first. A refused pen returns
    // before the function is set and leaves the GC half prepared; both callers then free it and
    // return 4 without drawing.
    Display* dpy = pXvAsce->dpyOutput;
    XSetForeground(dpy, gc, Color(pXvAsce, fg));
    XSetBackground(dpy, gc, Color(pXvAsce, bg));
    const tagTSPen basePen = XvBasePen(*pen);
    if (XSetLineAttr(dpy, gc, &pXvAsce->palDefault, &basePen, backMixMode) != 0)
        return 4;
    XSetFunction(dpy, gc, XGetRop2(rop2));
    return 0;
}

}  // namespace

// Callers must test for -1 before XSetFunction. 0xF0, the pattern copy, has the halves F and 0 and
// gives -1; the 16 codes with equal halves map one to one to X's 16 functions.
int XSourceRopFunction(uint8_t rop3)
{
    // The pattern bit is the highest of the truth-table index; an operation
    // that ignores it has equal halves.
    if ((rop3 >> 4) != (rop3 & 0x0F))
        return -1;
    // Bit (2 S + D) of the half is the result for source S, destination D;
    // X numbers its functions with (src, dst) = (1, 1) in bit 0.
    int f = 0;
    // Reverses the four bits. 0xCC has the half 1100: i = 2 sets bit 1 and i = 3 sets bit 0, which
    // makes 3, GXcopy. 0x66 has 0110 and makes 4 + 2 = 6, GXxor.
    for (int i = 0; i < 4; ++i)
        if (rop3 & (1 << i))
            f |= 1 << (3 - i);
    return f;
}

// The order brings neither a brush nor a bitmap, so XBlt gets null or 0 for them and black for
// both colours; the result comes from rop3 and what the destination holds.
uint32_t XShadowDestinationBlt(LPTsAsce pAsce, uint32_t, uint16_t applicationID, uint16_t bitmapID,
                               int16_t destLeft, int16_t destTop, int16_t destWidth, int16_t destHeight,
                               uint8_t rop3, int16_t numOfRect, TSRect16* pRectList)
{
    tagXvAsce* pXvAsce = nullptr;
    Drawable d = 0;
    bool bMemoryDC = false;
    if (!XvBeginOrder(pAsce, XvArea{destLeft, destTop, destWidth, destHeight}, applicationID, bitmapID,
                      "TShadowDestinationBlt", &pXvAsce, &d, &bMemoryDC))
        return 1;
    // The GC used below is the one kept in pXvAsce, which later orders use again, so it must not
    // be freed here.
    if (XvSharedGC(pXvAsce, numOfRect, pRectList) != 0)
        return 2;
    const int rc = XBlt(pXvAsce->dpyOutput, pXvAsce->gc, d, pXvAsce->pxTempOutput, &pXvAsce->palDefault, destLeft,
                        destTop, destWidth, destHeight, rop3, 0, 0, TSColor{0, 0, 0}, TSColor{0, 0, 0}, nullptr, 0,
                        0, 0, nullptr, 0, 0, 0, nullptr, nullptr,
                        pXvAsce->pPixmapCacheMgr);
    // The area is invalidated whatever XBlt returned; its code goes back to the engine unchanged.
    Invalidate(pXvAsce, bMemoryDC, destLeft, destTop, long(destLeft) + destWidth, long(destTop) + destHeight);
    return uint32_t(rc);
}

// extraAction 0 fills with the brush through the shared GC, and 1 highlights through a GC of its
// own. Any other value draws nothing, yet the area is still invalidated and 0 returned.
// XShadowRectangle calls this with 0 for its inside.
uint32_t XShadowPatternBlt(LPTsAsce pAsce, uint32_t, uint16_t applicationID, uint16_t bitmapID,
                           int16_t destLeft, int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3,
                           TSColor backgroundColor, TSColor foregroundColor, TSBrush* brush,
                           int16_t brushBitmapWidth, int16_t brushBitmapHeight, uint8_t brushBitmapBitsPerPixel,
                           TSColorRGB* brushColorTable, uint8_t* brushBitmapData, int16_t numOfRect,
                           TSRect16* pRectList, uint8_t extraAction)
{
    tagXvAsce* pXvAsce = nullptr;
    Drawable d = 0;
    bool bMemoryDC = false;
    if (!XvBeginOrder(pAsce, XvArea{destLeft, destTop, destWidth, destHeight}, applicationID, bitmapID,
                      "TShadowPatternBlt", &pXvAsce, &d, &bMemoryDC))
        return 1;
    // A source copy has no source here: the pattern is copied instead.
    if (rop3 == kRopSourceCopy)
        rop3 = kRopPatternCopy;
    // Both actions clip with this region, so it is fetched before the choice between them. It
    // belongs to the cache, and no path here destroys it.
    Region rgn = XvCreateRegion(pXvAsce, numOfRect, pRectList);
    if (!rgn)
        return 2;
    Display* dpy = pXvAsce->dpyOutput;
    int rc = 0;
    if (extraAction == 0) {
        if (!pXvAsce->gc)
            return 2;
        // The shared GC may still hold an earlier order's clip, so this one has to replace it
        // before anything is drawn.
        XSetRegion(dpy, pXvAsce->gc, rgn);
        if (brush && brush->style == kBrushHatched) {
            // The pixmap comes from a cache and is therefore not freed here. The hatched branch
            // leaves rc at 0.
            const Pixmap hatch = XvCreateCachedHatchBitmap(pXvAsce, brush->hatch);
            if (hatch) {
                XSetStipple(dpy, pXvAsce->gc, hatch);
                // This style paints the 1 bits of the hatch in the foreground and the 0 bits in
                // the background, so both colours must be set before the blit.
                XSetFillStyle(dpy, pXvAsce->gc, FillOpaqueStippled);
                // The hatch is anchored at the brush's origin and not at the corner of the
                // rectangle, so that neighbouring fills with the same origin join without a seam.
                XSetTSOrigin(dpy, pXvAsce->gc, brush->originX, brush->originY);
                // The hatch lines take the brush's own colour, while the gaps take the order's
                // background colour.
                XSetForeground(dpy, pXvAsce->gc,
                               ::XGetColor(dpy, &pXvAsce->palDefault, brush->color.red, brush->color.green,
                                           brush->color.blue));
                XSetBackground(dpy, pXvAsce->gc, Color(pXvAsce, backgroundColor));
                XHatchPatternBlt(dpy, pXvAsce->gc, d, pXvAsce->pxTempOutput, &pXvAsce->palDefault, destLeft,
                                 destTop, destWidth, destHeight, rop3, 0, 0, backgroundColor, foregroundColor, brush);
                if (pXvAsce->pRGBDump)
                    pXvAsce->pRGBDump->RegionHatch(pXvAsce, destLeft, destTop, destWidth, destHeight);
            }
        } else {
            // Takes the other brushes and a null one. XBlt has one colour table parameter, placed
            // among those of the source bitmap; as there is no source bitmap here, the brush's
            // table goes in it.
            rc = XBlt(dpy, pXvAsce->gc, d, pXvAsce->pxTempOutput, &pXvAsce->palDefault, destLeft, destTop,
                      destWidth, destHeight, rop3, 0, 0, backgroundColor, foregroundColor, brush, brushBitmapWidth,
                      brushBitmapHeight, brushBitmapBitsPerPixel, brushBitmapData, 0, 0, 0, brushColorTable,
                      nullptr, pXvAsce->pPixmapCacheMgr);
            if (pXvAsce->pRGBDump)
                pXvAsce->pRGBDump->RegionInit(pXvAsce, destLeft, destTop, destWidth, destHeight);
        }
    } else if (extraAction == 1) {
        // Created on d itself, so its root and depth match the drawable, as X demands of a GC.
        // Using a separate GC keeps the settings of the highlight out of the shared one.
        GC gc = XCreateGC(dpy, d, 0, nullptr);
        if (gc) {
            XSetRegion(dpy, gc, rgn);
            rc = XHighlightBlt(dpy, gc, d, pXvAsce->pxTempOutput, &pXvAsce->palDefault, destLeft, destTop,
                               destWidth, destHeight, rop3, backgroundColor, foregroundColor, brush);
            XFreeGC(dpy, gc);
        }
    }
    Invalidate(pXvAsce, bMemoryDC, destLeft, destTop, long(destLeft) + destWidth, long(destTop) + destHeight);
    return uint32_t(rc);
}

// Draws a bitmap that comes with the order. The remapping below writes to the caller's bitmapData,
// so the buffer must be writable, and the loop must run before XBlt and the RGB dump. Passing the
// same buffer again would apply the table a second time.
uint32_t XShadowMemoryBlt(LPTsAsce pAsce, uint32_t, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                          int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3, int16_t sourceX,
                          int16_t sourceY, TSColor backgroundColor, TSColor foregroundColor, int16_t bitmapWidth,
                          int16_t bitmapHeight, uint8_t bitmapBitsPerPixel, TSColorRGB* colorTable,
                          int32_t ncolors, uint8_t* bitmapData, int16_t numOfRect, TSRect16* pRectList, TSColor)
{
    tagXvAsce* pXvAsce = nullptr;
    Drawable d = 0;
    bool bMemoryDC = false;
    if (!XvBeginOrder(pAsce, XvArea{destLeft, destTop, bitmapWidth, bitmapHeight}, applicationID, bitmapID,
                      "TShadowMemoryBlt", &pXvAsce, &d, &bMemoryDC))
        return 1;
    if (XvSharedGC(pXvAsce, numOfRect, pRectList) != 0)
        return 2;
    // 24-bit pixels are remapped in place through the per-channel table
    // (the identity as the state sets it up).
    if (colorTable && ncolors > 0 && bitmapBitsPerPixel == 24 && bitmapData && bitmapWidth > 0 &&
        bitmapHeight > 0) {
        // Rows are padded to whole 32-bit words. A width of 5 needs 120 bits; (120 + 31) / 32 is 4
        // words, so a row takes 16 bytes, 15 of pixels and 1 of padding. Stepping by 15 would skew
        // every row after the first.
        const size_t row = ((size_t(bitmapWidth) * 24 + 31) / 32) * 4;
        for (int y = 0; y < bitmapHeight; ++y) {
            uint8_t* p = bitmapData + row * size_t(y);
            for (int x = 0; x < bitmapWidth; ++x, p += 3) {
                // A byte is the index into the table, so true_colors needs 256 entries. The shift
                // keeps the upper 8 of a channel's 16 bits: an entry of 51200 gives 200.
                p[0] = uint8_t(pXvAsce->true_colors[p[0]].red >> 8);
                p[1] = uint8_t(pXvAsce->true_colors[p[1]].green >> 8);
                p[2] = uint8_t(pXvAsce->true_colors[p[2]].blue >> 8);
            }
        }
    }
    const int rc = XBlt(pXvAsce->dpyOutput, pXvAsce->gc, d, pXvAsce->pxTempOutput, &pXvAsce->palDefault, destLeft,
                        destTop, destWidth, destHeight, rop3, sourceX, sourceY, backgroundColor, foregroundColor,
                        nullptr, 0, 0, 0, nullptr, bitmapWidth, bitmapHeight, bitmapBitsPerPixel, colorTable,
                        bitmapData, pXvAsce->pPixmapCacheMgr);
    // The bitmap's area goes into the frame's buffer at once; no frame is
    // sent for it.
    if (pXvAsce->pRGBDump)
        pXvAsce->pRGBDump->BitmapBlt(pXvAsce, destLeft, destTop, bitmapWidth, bitmapHeight);
    Invalidate(pXvAsce, bMemoryDC, destLeft, destTop, long(destLeft) + destWidth, long(destTop) + destHeight);
    return uint32_t(rc);
}

// Combines the destination, a bitmap and a brush in one operation. Unlike XShadowMemoryBlt, it
// neither remaps 24-bit pixels nor passes the result to the RGB dump.
uint32_t XShadowMemory3WayBlt(LPTsAsce pAsce, uint32_t, uint16_t applicationID, uint16_t bitmapID,
                              int16_t destLeft, int16_t destTop, int16_t destWidth, int16_t destHeight,
                              uint8_t rop3, int16_t sourceX, int16_t sourceY, TSColor backgroundColor,
                              TSColor foregroundColor, TSBrush* brush, int16_t brushBitmapWidth,
                              int16_t brushBitmapHeight, uint8_t brushBitmapBitsPerPixel, uint8_t* brushBitmapData,
                              int16_t bitmapWidth, int16_t bitmapHeight, uint8_t bitmapBitsPerPixel,
                              TSColorRGB* colorTable, uint8_t* bitmapData, int16_t numOfRect, TSRect16* pRectList)
{
    tagXvAsce* pXvAsce = nullptr;
    Drawable d = 0;
    bool bMemoryDC = false;
    if (!XvBeginOrder(pAsce, XvArea{destLeft, destTop, bitmapWidth, bitmapHeight}, applicationID, bitmapID,
                      "TShadowMemory3WayBlt", &pXvAsce, &d, &bMemoryDC))
        return 1;
    if (XvSharedGC(pXvAsce, numOfRect, pRectList) != 0)
        return 2;
    // The colour table parameter, which a pattern blit uses for the brush, holds the bitmap's
    // table here.
    const int rc = XBlt(pXvAsce->dpyOutput, pXvAsce->gc, d, pXvAsce->pxTempOutput, &pXvAsce->palDefault, destLeft,
                        destTop, destWidth, destHeight, rop3, sourceX, sourceY, backgroundColor, foregroundColor,
                        brush, brushBitmapWidth, brushBitmapHeight, brushBitmapBitsPerPixel, brushBitmapData,
                        bitmapWidth, bitmapHeight, bitmapBitsPerPixel, colorTable, bitmapData,
                        pXvAsce->pPixmapCacheMgr);
    Invalidate(pXvAsce, bMemoryDC, destLeft, destTop, long(destLeft) + destWidth, long(destTop) + destHeight);
    return uint32_t(rc);
}

// Copies within a single drawable, as scrolling does. Source and destination may overlap:
// XCopyArea handles that itself, so no temporary copy is needed.
uint32_t XShadowScreenBlt(LPTsAsce pAsce, uint32_t, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                          int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3, int16_t sourceX,
                          int16_t sourceY, int16_t numOfRect, TSRect16* pRectList)
{
    tagXvAsce* pXvAsce = nullptr;
    Drawable d = 0;
    bool bMemoryDC = false;
    if (!XvBeginOrder(pAsce, XvArea{destLeft, destTop, destWidth, destHeight}, applicationID, bitmapID,
                      "TShadowScreenBlt", &pXvAsce, &d, &bMemoryDC))
        return 1;
    GC gc = nullptr;
    // A nonzero result ends the order and is returned as it stands. After 0 the GC is this
    // function's own and has to be freed on each later way out.
    if (const uint32_t rc = XvOrderGC(pXvAsce, XvGCDrawable(pXvAsce, d), numOfRect, pRectList, &gc))
        return rc;
    // XCopyArea knows no pattern, so an operation that needs one is drawn as a plain copy and
    // traced. 0x88 gives 1, GXand; 0xF0 gives -1 and falls back to GXcopy.
    int func = XSourceRopFunction(rop3);
    if (func < 0) {
        XTorvaSessionTrace("TShadowScreenBlt copies for the pattern operation %02x", rop3);
        func = GXcopy;
    }
    XSetFunction(pXvAsce->dpyOutput, gc, func);
    // Sizes are signed in the order but unsigned in X. Without this test a width of -1 would turn
    // into 4294967295.
    if (destWidth > 0 && destHeight > 0)
        XCopyArea(pXvAsce->dpyOutput, d, d, gc, sourceX, sourceY, unsigned(destWidth), unsigned(destHeight),
                  destLeft, destTop);
    XFreeGC(pXvAsce->dpyOutput, gc);
    Invalidate(pXvAsce, bMemoryDC, destLeft, destTop, long(destLeft) + destWidth, long(destTop) + destHeight);
    return 0;
}

// The frame's rectangles and the clip rectangles are two separate lists: pRectFrameList says what
// is framed, pRectList where drawing is allowed.
uint32_t XShadowFrame(LPTsAsce pAsce, uint32_t, uint16_t applicationID, uint16_t bitmapID, int16_t numOfRectFrame,
                      TSRect16* pRectFrameList, int16_t widthVertBorder, int16_t heightHorizBorder, uint8_t rop3,
                      TSColor backgroundColor, TSColor foregroundColor, TSBrush* brush, int16_t brushBitmapWidth,
                      int16_t brushBitmapHeight, uint8_t brushBitmapBitsPerPixel, TSColorRGB* brushColorTable,
                      uint8_t* brushBitmapData, int16_t numOfRect, TSRect16* pRectList)
{
    tagXvAsce* pXvAsce = nullptr;
    Drawable d = 0;
    bool bMemoryDC = false;
    if (!XvBeginOrder(pAsce, applicationID, bitmapID, "TShadowFrame", &pXvAsce, &d, &bMemoryDC))
        return 1;
    // No region is set here because the clip rectangles go to XFrameRegion along with this GC.
    GC gc = OwnGC(pXvAsce, nullptr);
    if (!gc)
        return 2;
    const int rc = XFrameRegion(pXvAsce->dpyOutput, gc, d, pXvAsce->pxTempOutput, &pXvAsce->palDefault,
                                numOfRectFrame, pRectFrameList, widthVertBorder, heightHorizBorder, rop3,
                                backgroundColor, foregroundColor, brush, brushBitmapWidth, brushBitmapHeight,
                                brushBitmapBitsPerPixel, brushColorTable, brushBitmapData, numOfRect, pRectList,
                                pXvAsce->pPixmapCacheMgr);
    XFreeGC(pXvAsce->dpyOutput, gc);
    if (!bMemoryDC && pRectFrameList && numOfRectFrame > 0) {
        // The box starts from the first rectangle, which is why the list must not be empty. Each
        // rectangle is invalidated by itself, while the update region gets one box around them
        // all: (0, 0, 10, 10) and (20, 5, 30, 40) give left 0, top 0, width 30 and height 40.
        int left = pRectFrameList[0].left, top = pRectFrameList[0].top;
        int right = pRectFrameList[0].right, bottom = pRectFrameList[0].bottom;
        for (int i = 0; i < numOfRectFrame; ++i) {
            const TSRect16& r = pRectFrameList[i];
            XasInvalidateUpdateRegion(pXvAsce, r.left, r.top, r.right, r.bottom);
            left = std::min<int>(left, r.left);
            top = std::min<int>(top, r.top);
            right = std::max<int>(right, r.right);
            bottom = std::max<int>(bottom, r.bottom);
        }
        // The order began without an area, as its extent is known only after the loop, so it is
        // added here.
        XvAddUpdateRegion(pXvAsce, left, top, right - left, bottom - top);
    }
    return uint32_t(rc);
}

// Fills the inside first and draws the outline second, so that the outline lies on top. The result
// of the fill is not looked at: a failed fill does not stop the outline.
uint32_t XShadowRectangle(LPTsAsce pAsce, uint32_t shareID, uint16_t applicationID, uint16_t bitmapID,
                          uint8_t backMixMode, int16_t destLeft, int16_t destTop, int16_t destRight,
                          int16_t destBottom, TSColor backgroundColor, TSColor foregroundColor, uint8_t rop2,
                          TSPen* pPen, TSBrush* pBrush, int16_t brushBitmapWidth, int16_t brushBitmapHeight,
                          uint8_t brushBitmapBitsPerPixel, TSColorRGB* brushColorTable, uint8_t* brushBitmapData,
                          int16_t numOfRect, TSRect16* pRectList)
{
    tagXvAsce* pXvAsce = XvFromEngine(pAsce);
    if (!pXvAsce)
        return 1;
    const int penWidth = pPen ? pPen->width : 0;
    // A wide pen reaches past the rectangle, so the area grows by the pen's width on each side.
    // From 10 to 50 with width 3 it starts at 7 and is 40 + 6 = 46 wide, ending at 53.
    if (pPen && pPen->style != kPenNull)
        XvAddUpdateRegion(pXvAsce, destLeft - penWidth, destTop - penWidth, destRight - destLeft + 2 * penWidth,
                          destBottom - destTop + 2 * penWidth);
    Drawable d = 0;
    const bool bMemoryDC = XvGetOutputDrawable(pXvAsce, applicationID, bitmapID, &d) != 0;
    if (!d) {
        XTorvaSessionTrace("TShadowRectangle get output drawable failed ");
        return 1;
    }
    XShadowPatternBlt(pAsce, shareID, applicationID, bitmapID, destLeft, destTop, int16_t(destRight - destLeft),
                      int16_t(destBottom - destTop), kRopPatternCopy, backgroundColor, foregroundColor, pBrush,
                      brushBitmapWidth, brushBitmapHeight, brushBitmapBitsPerPixel, brushColorTable,
                      brushBitmapData, numOfRect, pRectList, 0);
    // The fill has already invalidated its own area, so without a visible pen nothing is left to
    // do.
    if (!pPen || pPen->style == kPenNull)
        return 0;
    GC gc = nullptr;
    if (const uint32_t rc = XvOrderGC(pXvAsce, XvGCDrawable(pXvAsce, d), numOfRect, pRectList, &gc))
        return rc;
    if (SetPenGC(pXvAsce, gc, backMixMode, backgroundColor, foregroundColor, rop2, pPen) != 0) {
        XFreeGC(pXvAsce->dpyOutput, gc);
        return 4;
    }
    // XDrawRectangle covers one pixel more than the width it is given, and destRight is exclusive.
    // From 10 to 50 the width passed is 39, which draws columns 10 to 49. An empty or reversed
    // rectangle gets 0 instead of a negative size.
    const int w = destRight > destLeft ? destRight - destLeft - 1 : 0;
    const int h = destBottom > destTop ? destBottom - destTop - 1 : 0;
    XDrawRectangle(pXvAsce->dpyOutput, d, gc, destLeft, destTop, unsigned(w), unsigned(h));
    XFreeGC(pXvAsce->dpyOutput, gc);
    Invalidate(pXvAsce, bMemoryDC, destLeft - penWidth, destTop - penWidth, destRight + penWidth,
               destBottom + penWidth);
    return 0;
}

uint32_t XShadowOpaqueRectangle(LPTsAsce pAsce, uint32_t, uint16_t applicationID, uint16_t bitmapID,
                                int16_t destLeft, int16_t destTop, int16_t destWidth, int16_t destHeight,
                                TSColor fillColor, int16_t numOfRect, TSRect16* pRectList)
{
    tagXvAsce* pXvAsce = nullptr;
    Drawable d = 0;
    bool bMemoryDC = false;
    if (!XvBeginOrder(pAsce, XvArea{destLeft, destTop, destWidth, destHeight}, applicationID, bitmapID,
                      "TShadowOpaqueRectangle", &pXvAsce, &d, &bMemoryDC))
        return 1;
    Display* dpy = pXvAsce->dpyOutput;
    GC gc = nullptr;
    if (const uint32_t rc = XvOrderGC(pXvAsce, XvGCDrawable(pXvAsce, d), numOfRect, pRectList, &gc))
        return rc;
    // Function, fill style and colour are all set here, so the fill does not rely on what
    // XvOrderGC left in the GC.
    XSetFunction(dpy, gc, GXcopy);
    XSetFillStyle(dpy, gc, FillSolid);
    XSetFillRule(dpy, gc, WindingRule);
    XSetForeground(dpy, gc, Color(pXvAsce, fillColor));
    if (destWidth > 0 && destHeight > 0)
        XFillRectangle(dpy, d, gc, destLeft, destTop, unsigned(destWidth), unsigned(destHeight));
    XFreeGC(dpy, gc);
    Invalidate(pXvAsce, bMemoryDC, destLeft, destTop, long(destLeft) + destWidth, long(destTop) + destHeight);
    return 0;
}

// Resolves the viewer state, update region and drawable in separate steps, because the area
// depends on the pen and a null pen has to end the order before any area is added.
uint32_t XShadowLine(LPTsAsce pAsce, uint32_t, uint16_t applicationID, uint16_t bitmapID, uint8_t backMixMode,
                     int16_t startX, int16_t startY, int16_t endX, int16_t endY, TSColor backgroundColor,
                     TSColor foregroundColor, uint8_t rop2, TSPen* pen, int16_t numOfRect, TSRect16* pRectList)
{
    tagXvAsce* pXvAsce = XvFromEngine(pAsce);
    if (!pXvAsce)
        return 1;
    const int penWidth = pen ? pen->width : 0;
    // The box around both ends, in whichever direction the line runs, widened by the pen. A line
    // from (10, 20) to (5, 40) with width 2 gives 3 to 12 across and 18 to 42 down, an area of 9
    // by 24.
    const int minX = std::min(startX, endX) - penWidth;
    const int minY = std::min(startY, endY) - penWidth;
    const int maxX = std::max(startX, endX) + penWidth;
    const int maxY = std::max(startY, endY) + penWidth;
    // Nothing would be drawn, so this counts as success and the update region stays as it was.
    if (!pen || pen->style == kPenNull)
        return 0;
    XvAddUpdateRegion(pXvAsce, minX, minY, maxX - minX, maxY - minY);
    Drawable d = 0;
    bool bMemoryDC = false;
    if (!XvOrderDrawable(pXvAsce, applicationID, bitmapID, "TShadowLine", &d, &bMemoryDC))
        return 1;
    Display* dpy = pXvAsce->dpyOutput;
    GC gc = nullptr;
    if (const uint32_t rc = XvOrderGC(pXvAsce, XvGCDrawable(pXvAsce, d), numOfRect, pRectList, &gc))
        return rc;
    if (SetPenGC(pXvAsce, gc, backMixMode, backgroundColor, foregroundColor, rop2, pen) != 0) {
        XFreeGC(dpy, gc);
        return 4;
    }
    XDrawLine(dpy, d, gc, startX, startY, endX, endY);
    XFreeGC(dpy, gc);
    Invalidate(pXvAsce, bMemoryDC, minX, minY, maxX, maxY);
    return 0;
}

// Copies between two drawables of the same application: bitmapID names the source and
// destinationBitmapID the destination.
uint32_t XShadowIE5BitBlt(LPTsAsce pAsce, uint32_t, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                          int16_t destTop, int16_t destWidth, int16_t destHeight, int16_t srcLeft, int16_t srcTop,
                          uint8_t rop3, TSColor, TSColor, int16_t numOfRect, TSRect16* pRectList,
                          uint16_t destinationBitmapID)
{
    tagXvAsce* pXvAsce = XvFromEngine(pAsce);
    if (!pXvAsce)
        return 1;
    XvAddUpdateRegion(pXvAsce, destLeft, destTop, destWidth, destHeight);
    Drawable src = 0;
    Drawable dst = 0;
    XvGetOutputDrawable(pXvAsce, applicationID, bitmapID, &src);
    // Only the destination decides whether the view is invalidated. The source's answer is
    // dropped, since reading from it changes nothing.
    const bool bMemoryDC = XvGetOutputDrawable(pXvAsce, applicationID, destinationBitmapID, &dst) != 0;
    if (!src || !dst) {
        XTorvaSessionTrace("TShadowIE5BitBlt get source or dest drawable failed, appID=%d, bmpID=%d, dstBmpID=%d",
                           applicationID, bitmapID, destinationBitmapID);
        return 1;
    }
    Display* dpy = pXvAsce->dpyOutput;
    GC gc = nullptr;
    // The GC is made for the destination, because its clip and function apply there. XCopyArea
    // requires source, destination and GC to agree in root and depth.
    if (const uint32_t rc = XvOrderGC(pXvAsce, dst, numOfRect, pRectList, &gc))
        return rc;
    int func = XSourceRopFunction(rop3);
    if (func < 0) {
        XTorvaSessionTrace("TShadowIE5BitBlt copies for the pattern operation %02x", rop3);
        func = GXcopy;
    }
    XSetFunction(dpy, gc, func);
    if (destWidth > 0 && destHeight > 0)
        XCopyArea(dpy, src, dst, gc, srcLeft, srcTop, unsigned(destWidth), unsigned(destHeight), destLeft, destTop);
    XFreeGC(dpy, gc);
    Invalidate(pXvAsce, bMemoryDC, destLeft, destTop, long(destLeft) + destWidth, long(destTop) + destHeight);
    return 0;
}

// Only action 0 empties the caches. The session requests and the reset of the RGB dump below
// follow for any action, and the result is 0 even without a viewer state.
uint32_t XShadowClearCache(LPTsAsce pAsce, uint8_t action)
{
    tagXvAsce* pXvAsce = XvFromEngine(pAsce);
    XTorvaSessionTrace("XShadowClearCache - action=%d", action);
    if (!pXvAsce)
        return 0;
    if (action == 0) {
        TShareClearLocalCache(pAsce);
        XvFreeDesktopPixmaps(pXvAsce);
    }
    // An on-call session asks for the remote program list each time. The request for remote
    // control is made in the other case, and only when it was asked for in advance.
    if (IXvViewerSession* session = pXvAsce->param) {
        if (session->IsOnCallSession()) {
            session->RequestRemoteProgramList();
        } else if (session->GetMeetingType() == 5 && session->IsAutoRequestRemoteControl()) {
            session->RequestRemoteControl();
            // Clearing the flag makes the request a single one; otherwise the next cache clear
            // would ask for control again.
            session->SetAutoRequestRemoteControl(0);
        }
    }
    if (pXvAsce->pRGBDump)
        pXvAsce->pRGBDump->BitmapInit(pXvAsce);
    return 0;
}

// Creates no console. The order only makes the RGB dump, when there is one, write out its bitmap
// through BitmapDump.
uint32_t XShadowCreateConsole(LPTsAsce pAsce, uint32_t, uint16_t)
{
    tagXvAsce* pXvAsce = XvFromEngine(pAsce);
    if (pXvAsce && pXvAsce->pRGBDump)
        pXvAsce->pRGBDump->BitmapDump(pXvAsce, 0);
    return 0;
}

// Draws nothing and reports success, so the engine sees a flood fill as handled.
uint32_t XShadowFloodFill(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, int16_t, TSColor, uint8_t, TSColor,
                          TSColor, TSBrush*, int16_t, int16_t, uint8_t, TSColorRGB*, uint8_t*, int16_t, TSRect16*)
{
    return 0;
}

// Lets the viewer's own code start the clearing that the engine otherwise orders. Since it goes
// through the callback with action 0, it can also send the session requests made there. pXvAsce
// must not be null.
void XvClearLocalCache(tagXvAsce* pXvAsce)
{
    XShadowClearCache(&pXvAsce->tsAsce, 0);
}

namespace {

// The slots that only acknowledge.
uint32_t XShadowAsceJoin(LPTsAsce, uint32_t, uint8_t, uint8_t, uint8_t*, uint16_t, uint8_t*) { return 0; }
uint32_t XShadowHostApplication(LPTsAsce, uint32_t, uint16_t, uint8_t, uint8_t*) { return 0; }
// Does no more than trace the ID; nothing kept for the application is released here.
uint32_t XShadowUnhostApplication(LPTsAsce, uint32_t, uint16_t applicationID)
{
    XTorvaSessionTrace("XShadowUnhostApplication - applicationID=%x", applicationID);
    return 0;
}
uint32_t XShadowUpdateWindow(LPTsAsce, uint32_t, uint16_t, uint32_t, uint8_t, TSRect16) { return 0; }
uint32_t XShadowCapibilityNegotiate(LPTsAsce, uint32_t, uint16_t, uint8_t*) { return 0; }
uint32_t XShadowCodePointEvent(LPTsAsce, uint32_t, uint32_t, uint8_t, uint16_t) { return 0; }
uint32_t XShadowVirtualKeyEvent(LPTsAsce, uint32_t, uint32_t, uint8_t, uint16_t, uint16_t) { return 0; }
uint32_t XShadowCloseConsole(LPTsAsce, uint32_t, uint16_t) { return 0; }
uint32_t XShadowRemoteCloseConsole(LPTsAsce, uint32_t, uint16_t) { return 0; }
uint32_t XShadowOutputToConsole(LPTsAsce, uint32_t, uint16_t, int8_t, int8_t, int8_t, int8_t, uint8_t*) { return 0; }
uint32_t XShadowSetConsoleCursor(LPTsAsce, uint32_t, uint16_t, int8_t, int8_t, int8_t, int8_t) { return 0; }
uint32_t XShadowClearBuffer(LPTsAsce, uint32_t) { return 0; }
uint32_t XShadowUpdatedBitmap(LPTsAsce, uint16_t, uint16_t, int16_t, int16_t, uint8_t*) { return 0; }
uint32_t XShadowCursorImage(LPTsAsce, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, TSColorRGB, uint8_t*) { return 0; }
uint32_t XShadowHilightAnnotation(LPTsAsce, uint32_t, uint32_t, TSPen, uint16_t, TSPoint16*) { return 0; }
uint32_t XShadowTransferClipboard(LPTsAsce, uint32_t, uint16_t, uint8_t, uint8_t*, uint32_t, uint32_t, uint8_t*, uint8_t)
{
    return 0;
}

}  // namespace

// pReg must point to a table the caller owns. The whole table is reset before the assignments, so
// a slot that is not set below ends up null instead of keeping an old pointer.
void XvFillRegistration(tagTShareRegistration* pReg)
{
    *pReg = tagTShareRegistration{};
    // Orders that the viewer does not act on still get a function, one that returns 0, so calling
    // through their slots is valid. A handler added to this code takes effect only once its slot
    // is set here.
    pReg->pfnAsceJoin = XShadowAsceJoin;
    pReg->pfnUpdateLocalInfo = XShadowUpdateLocalInfo;
    pReg->pfnHostApplication = XShadowHostApplication;
    pReg->pfnUnhostApplication = XShadowUnhostApplication;
    pReg->pfnUpdateWindow = XShadowUpdateWindow;
    pReg->pfnCapibilityNegotiate = XShadowCapibilityNegotiate;
    pReg->pfnPointerMove = XShadowPointerMove;
    pReg->pfnChangeToSystemPointer = XShadowChangeToSystemPointer;
    pReg->pfnChangeToMonoPointer = XShadowChangeToMonoPointer;
    pReg->pfnChangeToColorPointer = XShadowChangeToColorPointer;
    pReg->pfnDestinationBlt = XShadowDestinationBlt;
    pReg->pfnPatternBlt = XShadowPatternBlt;
    pReg->pfnMemoryBlt = XShadowMemoryBlt;
    pReg->pfnMemory3WayBlt = XShadowMemory3WayBlt;
    pReg->pfnScreenBlt = XShadowScreenBlt;
    pReg->pfnFrame = XShadowFrame;
    pReg->pfnRectangle = XShadowRectangle;
    pReg->pfnOpaqueRectangle = XShadowOpaqueRectangle;
    pReg->pfnLine = XShadowLine;
    pReg->pfnDesktopSave = XShadowDesktopSave;
    pReg->pfnText = XShadowText;
    pReg->pfnExtText = XShadowExtText;
    pReg->pfnPointDeviceEvent = XShadowPointDeviceEvent;
    pReg->pfnCodePointEvent = XShadowCodePointEvent;
    pReg->pfnVirtualKeyEvent = XShadowVirtualKeyEvent;
    pReg->pfnPath = XShadowPath;
    pReg->pfnFloodFill = XShadowFloodFill;
    pReg->pfnPie = XShadowPie;
    pReg->pfnCreateConsole = XShadowCreateConsole;
    pReg->pfnCloseConsole = XShadowCloseConsole;
    pReg->pfnRemoteCloseConsole = XShadowRemoteCloseConsole;
    pReg->pfnOutputToConsole = XShadowOutputToConsole;
    pReg->pfnSetConsoleCursor = XShadowSetConsoleCursor;
    pReg->pfnClearCache = XShadowClearCache;
    pReg->pfnClearBuffer = XShadowClearBuffer;
    pReg->pfnControlCommand = XShadowControlCommand;
    pReg->pfnUpdatedBitmap = XShadowUpdatedBitmap;
    pReg->pfnCursorImage = XShadowCursorImage;
    pReg->pfnHilightAnnotation = XShadowHilightAnnotation;
    pReg->pfnIE5MemoryDC = XShadowIE5MemoryDC;
    pReg->pfnIE5BitBlt = XShadowIE5BitBlt;
    pReg->pfnTransferClipboard = XShadowTransferClipboard;
    pReg->pfnTransferBinaryData = XShadowTransferBinaryData;
    pReg->pfnInputControl = XShadowInputControl;
    pReg->pfnRequestCachePdu = XShadowRequestCachePdu;
}

}  // namespace appshare

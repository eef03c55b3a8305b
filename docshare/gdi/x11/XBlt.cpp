// The DIB blit engine: the steps of a ternary raster operation on X
// drawables, and XBlt, which loads the source bitmap and the brush for them.
#include "docshare/gdi/x11/XBltSteps.h"

#include "base/OXTrace.h"
#include "docshare/gdi/x11/DIBImage.h"

namespace {

// Carries out a ternary raster operation as the list of X drawing steps that g_RopTable holds for
// its code. XBlt first walks that list to see which operands it needs, makes the source image and
// puts the brush in the GC, then hands over to XBltSteps, which walks it again and draws. Nothing
// is drawn until the needed operands are ready. Both functions return 0 on every path, so a failed
// set-up is told only through the module.
constexpr char kUnit[] = "XBlt.cpp";

bool Uses(const tagXRop& step, uint8_t operand)
{
    return step.src == operand || step.dest == operand;
}

}  // namespace

int XBltSteps(Display* display, GC gc, Drawable drawable, Drawable resultDrawable, short destLeft, short destTop,
              short destWidth, short destHeight, uint8_t rop3, short sourceX, short sourceY, XImage* image,
              Drawable source)
{
    const tagXRopTable& row = g_RopTable[rop3];
    if (row.nRops == 0 || !display || !gc || destWidth <= 0 || destHeight <= 0)
        return 0;
    const unsigned w = unsigned(destWidth), h = unsigned(destHeight);
    // Only D and T can be drawn on. Any other operand gives 0, and so does T when the caller
    // passed no result drawable; such a step is skipped.
    auto target = [&](uint8_t which) -> Drawable {
        return which == XROP_D ? drawable : (which == XROP_T ? resultDrawable : 0);
    };
    for (int i = 0; i < row.nRops; ++i) {
        const tagXRop& step = row.pRops[i];
        XSetFunction(display, gc, step.xrop2);
        const Drawable to = target(step.dest);
        if (!to)
            continue;
        switch (step.xfunc) {
        // Reads at the source position and writes at the destination. With source (8, 4) and
        // destination (100, 50) this case copies from (8, 4) to (100, 50), while XROP_AT_DEST uses
        // (100, 50) on both sides and XROP_SOURCE_ONLY uses (8, 4) on both.
        case XROP_AT_SOURCE:
            if (step.src == XROP_S) {
                if (image)
                    XPutImage(display, to, gc, image, sourceX, sourceY, destLeft, destTop, w, h);
                else if (source)
                    XCopyArea(display, source, to, gc, sourceX, sourceY, w, h, destLeft, destTop);
            } else if (Drawable from = target(step.src)) {
                XCopyArea(display, from, to, gc, sourceX, sourceY, w, h, destLeft, destTop);
            }
            break;
        case XROP_FILL:
            XFillRectangle(display, to, gc, destLeft, destTop, w, h);
            break;
        case XROP_AT_DEST:
        case XROP_SOURCE_ONLY: {
            const int px = step.xfunc == XROP_AT_DEST ? destLeft : sourceX;
            const int py = step.xfunc == XROP_AT_DEST ? destTop : sourceY;
            if (step.src == XROP_S) {
                if (image)
                    XPutImage(display, to, gc, image, px, py, px, py, w, h);
                else if (source)
                    XCopyArea(display, source, to, gc, px, py, w, h, px, py);
            } else if (Drawable from = target(step.src)) {
                XCopyArea(display, from, to, gc, px, py, w, h, px, py);
            }
            break;
        }
        default:
            OXAssert("FALSE", kUnit, __LINE__);
            break;
        }
    }
    return 0;
}

int XBlt(Display* display, GC gc, Drawable drawable, Drawable resultDrawable, tagXvPalette* pal, short destLeft,
         short destTop, short destWidth, short destHeight, uint8_t rop3, short sourceX, short sourceY,
         tagTSColor backgroundColor, tagTSColor foregroundColor, const tagTSBrush* brush, short brushBitmapWidth,
         short brushBitmapHeight, uint8_t brushBitmapBitsPerPixel, const uint8_t* brushBitmapData,
         short bitmapWidth, short bitmapHeight, uint8_t bitmapBitsPerPixel, const tagTSColorRGB* colorTable,
         const uint8_t* bitmapData, IXBrushTiles* pPixmapCacheMgr)
{
    const tagXRopTable& row = g_RopTable[rop3];
    if (row.nRops == 0 || !display || !gc)
        return 0;
    XImage* image = nullptr;
    // Marks the attempt, not the result, so the image is made at most once however many steps read
    // S.
    bool imageTried = false;
    bool brushSet = false;
    bool ok = true;
    const tagXBaseModule* module = XvPaletteModule(pal);
    // The source image and the brush are set up as the steps first need
    // them; the first that cannot be ends the call.
    for (int i = 0; ok && i < row.nRops; ++i) {
        const tagXRop& step = row.pRops[i];
        if (!imageTried && Uses(step, XROP_S)) {
            imageTried = true;
            ok = XImageFromTsDIB(display, pal, bitmapWidth, bitmapHeight, bitmapBitsPerPixel, backgroundColor,
                                 foregroundColor, colorTable, bitmapData, &image, -1, 0) == DIB_OK;
            if (!ok)
                XBaseDrawFailed(module, kXBaseBltSource);
        }
        if (ok && !brushSet && Uses(step, XROP_P)) {
            // The source bitmap's colour table serves the brush bitmap as well.
            ok = XCreateTsBrush(display, drawable, gc, pal, backgroundColor, foregroundColor, brush,
                                brushBitmapWidth, brushBitmapHeight, brushBitmapBitsPerPixel, colorTable,
                                brushBitmapData, pPixmapCacheMgr) == 0;
            brushSet = ok;
            if (!ok)
                XBaseDrawFailed(module, kXBaseBltBrush);
        }
    }
    if (ok)
        XBltSteps(display, gc, drawable, resultDrawable, destLeft, destTop, destWidth, destHeight, rop3, sourceX,
                  sourceY, image);
    // Tested apart from ok: the brush may already be in the GC when a later step's source image
    // fails, and must still be undone. This comes after XBltSteps because the fill steps paint
    // with it.
    if (brushSet)
        XDestroyTsBrush(display, gc, brush, brushBitmapBitsPerPixel);
    if (image)
        XDestroyImage(image);
    return 0;
}

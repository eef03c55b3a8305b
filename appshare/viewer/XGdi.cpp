// The orders' blits, hatched pattern blits and highlights.
#include "appshare/viewer/XGdi.h"

#include "docshare/gdi/x11/DIBImage.h"
#include "docshare/gdi/x11/XBltSteps.h"
#include "appshare/common/AsTrace.h"
#include "appshare/common/XvImage.h"
#include "appshare/viewer/XvPixmapCache.h"

namespace appshare {

int XHatchPatternBlt(Display* display, GC gc, Drawable drawable, Drawable resultDrawable, tagXvPalette*,
                     short destLeft, short destTop, short destWidth, short destHeight, uint8_t rop3, short sourceX,
                     short sourceY, tagTSColor, tagTSColor, const tagTSBrush*)
{
    return ::XBltSteps(display, gc, drawable, resultDrawable, destLeft, destTop, destWidth, destHeight, rop3, sourceX,
                       sourceY, nullptr);
}

int XHighlightBlt(Display* display, GC gc, Drawable drawable, Drawable, tagXvPalette* pCTable, short destLeft,
                  short destTop, short destWidth, short destHeight, uint8_t, tagTSColor backgroundColor, tagTSColor,
                  const tagTSBrush* pBrush)
{
    if (!display || !gc || !pBrush || destWidth <= 0 || destHeight <= 0)
        return 0;
    // Only the part inside the drawable is read and written back.
    XImage* image = ::SafeXGetImage(display, drawable, destLeft, destTop, unsigned(destWidth), unsigned(destHeight),
                                    AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long from =
        ::XGetColor(display, pCTable, backgroundColor.c1, backgroundColor.c2, backgroundColor.c3);
    const unsigned long to = ::XGetColor(display, pCTable, pBrush->color.red, pBrush->color.green, pBrush->color.blue);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            if (XGetPixel(image, x, y) == from)
                XPutPixel(image, x, y, to);
    XPutImage(display, drawable, gc, image, 0, 0, destLeft < 0 ? 0 : destLeft, destTop < 0 ? 0 : destTop,
              unsigned(image->width), unsigned(image->height));
    XDestroyImage(image);
    return 0;
}

int XCreateTsBrush(Display* display, Drawable drawable, GC gc, tagXvPalette* pCTable, tagTSColor backgroundColor,
                   tagTSColor foregroundColor, const tagTSBrush* pBrush, short brushBitmapWidth,
                   short brushBitmapHeight, uint8_t brushBitmapBitsPerPixel, const tagTSColorRGB* brushColorTable,
                   const uint8_t* brushBitmapData, CXvPixmapCacheMgr* pPixmapCacheMgr)
{
    return ::XCreateTsBrush(display, drawable, gc, pCTable, backgroundColor, foregroundColor, pBrush,
                            brushBitmapWidth, brushBitmapHeight, brushBitmapBitsPerPixel, brushColorTable,
                            brushBitmapData, pPixmapCacheMgr);
}

int XBlt(Display* display, GC gc, Drawable drawable, Drawable resultDrawable, tagXvPalette* pCTable, short destLeft,
         short destTop, short destWidth, short destHeight, uint8_t rop3, short sourceX, short sourceY,
         tagTSColor backgroundColor, tagTSColor foregroundColor, const tagTSBrush* pBrush, short brushBitmapWidth,
         short brushBitmapHeight, uint8_t brushBitmapBitsPerPixel, const uint8_t* brushBitmapData,
         short bitmapWidth, short bitmapHeight, uint8_t bitmapBitsPerPixel, const tagTSColorRGB* colorTable,
         const uint8_t* bitmapData, CXvPixmapCacheMgr* pPixmapCacheMgr)
{
    if (!display || !gc)
        return 0;
    if (g_RopTable[rop3].nRops == 0) {
        XTorvaSessionTrace("XBlt unsupports rop3=%x", unsigned(rop3));
        return 0;
    }
    // The operands are loaded in the order the steps first use them: the
    // source where a step reads S, the brush where one fills with P. The
    // first that cannot be made ends the operation.
    const tagXRopTable& row = g_RopTable[rop3];
    Pixmap source = 0;
    Pixmap own = 0;
    bool brushSet = false;
    bool failed = false;
    for (int k = 0; k < row.nRops && !failed; ++k) {
        const tagXRop& step = row.pRops[k];
        if (step.src == XROP_S && !source) {
            if (pPixmapCacheMgr)
                source = pPixmapCacheMgr->CreatePixmap(display, drawable, pCTable, bitmapWidth, bitmapHeight,
                                                       bitmapBitsPerPixel, backgroundColor, foregroundColor,
                                                       colorTable, bitmapData);
            else
                source = own = XPixmapFromTsDIB(display, drawable, pCTable, bitmapWidth, bitmapHeight,
                                                bitmapBitsPerPixel, backgroundColor, foregroundColor, colorTable,
                                                bitmapData);
            if (!source) {
                XTorvaSessionTrace("XBlt create source pixmap from DIB failed");
                failed = true;
            }
        } else if (step.src == XROP_P && !brushSet) {
            if (XCreateTsBrush(display, drawable, gc, pCTable, backgroundColor, foregroundColor, pBrush,
                               brushBitmapWidth, brushBitmapHeight, brushBitmapBitsPerPixel, colorTable,
                               brushBitmapData, pPixmapCacheMgr) != 0) {
                XTorvaSessionTrace("XBlt create TS brush failed");
                failed = true;
            } else {
                brushSet = true;
            }
        }
    }
    if (!failed)
        ::XBltSteps(display, gc, drawable, resultDrawable, destLeft, destTop, destWidth, destHeight, rop3, sourceX,
                    sourceY, nullptr, source);
    if (brushSet)
        ::XDestroyTsBrush(display, gc, pBrush, brushBitmapBitsPerPixel);
    if (own)
        XFreePixmap(display, own);
    return 0;
}

}  // namespace appshare

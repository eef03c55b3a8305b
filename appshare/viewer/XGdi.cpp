// Hatched pattern blits and highlights.
#include "appshare/viewer/XGdi.h"

#include "docshare/gdi/x11/DIBImage.h"
#include "docshare/gdi/x11/XBltSteps.h"

namespace appshare {

int XHatchPatternBlt(Display* display, GC gc, Drawable drawable, Drawable resultDrawable, tagXPalette*,
                     short destLeft, short destTop, short destWidth, short destHeight, uint8_t rop3, short sourceX,
                     short sourceY, tagTSColor, tagTSColor, const tagTSBrush*)
{
    return ::XBltSteps(display, gc, drawable, resultDrawable, destLeft, destTop, destWidth, destHeight, rop3, sourceX,
                       sourceY, nullptr);
}

int XHighlightBlt(Display* display, GC gc, Drawable drawable, Drawable, tagXPalette* pCTable, short destLeft,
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

}  // namespace appshare

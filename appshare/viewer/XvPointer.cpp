/*
 * Keeps the host's pointer for the viewer and draws it over the shared picture. The engine's
 * callbacks store its place and shape in curInfo and count updates with XasUpdateCursor, without
 * drawing. XShadowDrawCursor does the drawing: it erases the pointer at rcCursorBackup, composites
 * it at its new place and records that place for the next erase. A shape is a pair of pixmaps, one
 * applied with AND and one with XOR, to the window or its scaled copy and to the RGB frame. The
 * picture in pxOutput must be without the pointer whenever the frame is filled from it, so
 * whatever draws there has to restore it.
 */
#include "appshare/viewer/XvPointer.h"

#include "appshare/common/AsTrace.h"
#include "appshare/viewer/RgbDump.h"
#include "appshare/common/XvImage.h"
#include "base/OXTrace.h"
#include "appshare/protocol/tshapi/TsWire.h"
#include "appshare/common/AsTrace.h"

#include <cstdlib>

namespace appshare {

namespace {

const char kUnit[] = "XvPointer";
// The frame carries the pointer this many pixels up and left of the
// window's place.
constexpr int kFrameShift = 1;

// A 1-bit mask (rows bottom-up like every protocol bitmap, padded to 4
// bytes, leftmost pixel in the high bit) as a pixmap of the view's depth:
// set bits all planes set, clear bits 0, so that AND keeps and XOR inverts
// whatever the visual; 0 when X refuses it.
Pixmap MaskPixmap(tagXvAsce* pXvAsce, int width, int height, const uint8_t* bits)
{
    Display* dpy = pXvAsce->dpyOutput;
    if (!bits || width < 1 || height < 1)
        return 0;
    Visual* visual = appshare::XAsGetVisual(dpy, pXvAsce->screen);
    const unsigned depth = unsigned(pXvAsce->depth);
    XImage* image = visual ? XCreateImage(dpy, visual, depth, ZPixmap, 0, nullptr, unsigned(width),
                                          unsigned(height), 32, 0)
                           : nullptr;
    if (!image)
        return 0;
    // Zeroed memory already stands for the clear bits, so the loop below writes the set ones only.
    // It comes from the C allocator because XDestroyImage frees it together with the image.
    image->data = static_cast<char*>(calloc(size_t(image->bytes_per_line), size_t(height)));
    if (!image->data) {
        XDestroyImage(image);
        return 0;
    }
    // Depth 24 gives 0xFFFFFF. From 32 on all ones are taken directly, as shifting a 32-bit long
    // by its full width is undefined.
    const unsigned long ones = depth >= 32 ? ~0UL : (1UL << depth) - 1;
    const size_t row = size_t(TSRowBytes(uint64_t(width), 1));
    // The stored rows are turned upside down on the way. In a mask 10 wide and 4 high, pixel (9,
    // 0) comes from stored row 3, byte 1, bit 0x40.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (bits[size_t(height - 1 - y) * row + size_t(x / 8)] & (0x80 >> (x % 8)))
                XPutPixel(image, x, y, ones);
    // pxOutput serves only to name the screen; nothing is read from it.
    Pixmap px = XCreatePixmap(dpy, pXvAsce->pxOutput, unsigned(width), unsigned(height), depth);
    GC gc = px ? XCreateGC(dpy, px, 0, nullptr) : nullptr;
    if (gc) {
        XPutImage(dpy, px, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
        XFreeGC(dpy, gc);
    } else if (px) {
        XFreePixmap(dpy, px);
        px = 0;
    }
    XDestroyImage(image);
    return px;
}

// The pixmaps of a new shape; false (and nothing kept) when either fails.
// The XOR image of more than 1 bit is a picture in its colours.
bool MakeShape(tagXvAsce* pXvAsce, int width, int height, int xorBits, const uint8_t* andMask,
               const uint8_t* xorMask, Pixmap* pMask, Pixmap* pImage)
{
    Display* dpy = pXvAsce->dpyOutput;
    const TSColor white = {255, 255, 255};
    const TSColor black = {0, 0, 0};
    *pMask = MaskPixmap(pXvAsce, width, height, andMask);
    *pImage = xorBits == 1 ? MaskPixmap(pXvAsce, width, height, xorMask)
                           : XPixmapFromTsDIB(dpy, pXvAsce->pxOutput, &pXvAsce->palDefault, width, height, xorBits,
                                              white, black, nullptr, xorMask);
    // Both pixmaps are tried before either is tested, so one may exist when the other failed. It
    // is freed here and both results are set to 0, which leaves the caller no id to release.
    if (*pMask && *pImage)
        return true;
    if (*pMask)
        XFreePixmap(dpy, *pMask);
    if (*pImage)
        XFreePixmap(dpy, *pImage);
    *pMask = *pImage = 0;
    return false;
}

// Replaces the pointer's shape for both the mono and the colour callback. It returns 1 only
// without a viewer, an output pixmap or a GC; a shape that cannot be made is traced and still
// returns 0.
uint32_t ChangeShape(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height, int xorBits,
                     const uint8_t* andMask, const uint8_t* xorMask, const char* failure)
{
    tagXvAsce* pXvAsce = XvFromEngine(pAsce);
    if (!pXvAsce || !pXvAsce->pxOutput)
        return 1;
    Display* dpy = pXvAsce->dpyOutput;
    GC gc = XCreateGC(dpy, pXvAsce->pxOutput, 0, nullptr);
    if (!gc)
        return 1;
    XAsShadowCursorInfo& cur = pXvAsce->curInfo;
    // The old shape goes before the new one is made. If that fails the type stays 0, so no later
    // drawing uses the freed pixmaps.
    FreeCursorResource(dpy, &cur);
    Pixmap mask = 0;
    Pixmap image = 0;
    if (width > 0 && height > 0 && MakeShape(pXvAsce, width, height, xorBits, andMask, xorMask, &mask, &image)) {
        // Type 2 marks a pointer with pixmaps, which the drawing functions test for. The place in
        // x and y is left alone, so the new shape appears where the old one was.
        cur.type = 2;
        cur.xHotSpot = hotSpot.x;
        cur.yHotSpot = hotSpot.y;
        cur.width = width;
        cur.height = height;
        cur.pxMask = mask;
        cur.pxImage = image;
        XasUpdateCursor(pXvAsce);
    } else {
        XTorvaSessionTrace("%s", failure);
    }
    XFreeGC(dpy, gc);
    return 0;
}

// AND of the mask, XOR of the image, at (x, y) of the drawable from (sx, sy)
// of the shape.
void Composite(Display* dpy, Drawable d, GC gc, const XAsShadowCursorInfo& cur, int sx, int sy, int x, int y)
{
    // The order matters: AND first clears the pixels the shape covers, then XOR puts its colours
    // there. Where the mask is all ones, an image of 0 leaves the pixel as it is and an image of
    // all ones inverts it: 0x3C becomes 0xC3.
    XSetFunction(dpy, gc, GXand);
    XCopyArea(dpy, cur.pxMask, d, gc, sx, sy, unsigned(cur.width), unsigned(cur.height), x, y);
    XSetFunction(dpy, gc, GXxor);
    XCopyArea(dpy, cur.pxImage, d, gc, sx, sy, unsigned(cur.width), unsigned(cur.height), x, y);
    // Callers go on using the same GC for plain copies, so the function is set back to copy.
    XSetFunction(dpy, gc, GXcopy);
}

}  // namespace

// Raises a count that XasIsCursorUpdated reads and XasResetCursorUpdateFlag clears; anything but 0
// means the pointer changed since the last reset. The null test after the assertion keeps a null
// viewer harmless where the assertion lets execution go on.
int XasUpdateCursor(tagXvAsce* pXvAsce)
{
    OX_ASSERT(kUnit, pXvAsce != nullptr);
    if (pXvAsce)
        ++pXvAsce->curInfo.nUpdated;
    return 0;
}

int XasIsCursorUpdated(const tagXvAsce* pXvAsce)
{
    OX_ASSERT(kUnit, pXvAsce != nullptr);
    return pXvAsce ? pXvAsce->curInfo.nUpdated : 0;
}

int XasResetCursorUpdateFlag(tagXvAsce* pXvAsce)
{
    OX_ASSERT(kUnit, pXvAsce != nullptr);
    // However many updates were counted, one reset clears them all.
    if (pXvAsce)
        pXvAsce->curInfo.nUpdated = 0;
    return 0;
}

uint32_t XShadowPointerMove(LPTsAsce pAsce, uint32_t, TSPoint16 position)
{
    tagXvAsce* pXvAsce = XvFromEngine(pAsce);
    if (!pXvAsce)
        return 0;
    // The listener gets the host's own coordinates, before the clip offset is taken off.
    if (pXvAsce->param)
        pXvAsce->param->OnHostPointerMove(position.x, position.y);
    // curInfo is relative to the clipped area: a host x of 500 with clipXOffset 120 is stored as
    // 380. XShadowDrawCursor adds the offset again when it erases.
    pXvAsce->curInfo.x = position.x - pXvAsce->clipXOffset;
    pXvAsce->curInfo.y = position.y - pXvAsce->clipYOffset;
    XasUpdateCursor(pXvAsce);
    return 0;
}

uint32_t XShadowPointDeviceEvent(LPTsAsce pAsce, uint32_t, uint32_t, uint8_t, int16_t pointX, int16_t pointY)
{
    tagXvAsce* pXvAsce = XvFromEngine(pAsce);
    if (!pXvAsce)
        return 0;
    // Stored as they come, without the clip offset that XShadowPointerMove subtracts.
    pXvAsce->curInfo.x = pointX;
    pXvAsce->curInfo.y = pointY;
    XasUpdateCursor(pXvAsce);
    return 0;
}

uint32_t XShadowChangeToSystemPointer(LPTsAsce pAsce, uint32_t)
{
    tagXvAsce* pXvAsce = XvFromEngine(pAsce);
    if (!pXvAsce)
        return 0;
    // Type 1 has no pixmaps, so the old ones are freed first. The drawing functions draw nothing
    // for it; the next XShadowDrawCursor only erases the former shape.
    FreeCursorResource(pXvAsce->dpyOutput, &pXvAsce->curInfo);
    pXvAsce->curInfo.type = 1;
    XasUpdateCursor(pXvAsce);
    return 0;
}

uint32_t XShadowChangeToMonoPointer(LPTsAsce pAsce, uint32_t, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                    uint8_t* andBitmask, uint8_t* xorBitmask)
{
    // An XOR depth of 1 makes MakeShape treat both images as masks, so set XOR bits invert the
    // picture instead of showing a colour.
    return ChangeShape(pAsce, hotSpot, width, height, 1, andBitmask, xorBitmask,
                       "XShadowChangeToMonoPointer - create cursor pixmap failed");
}

uint32_t XShadowChangeToColorPointer(LPTsAsce pAsce, uint32_t, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                     uint16_t depth, uint8_t* andBitmask, uint8_t* xorBitmask)
{
    // A depth of 1 takes the same path as the mono pointer; other depths are turned into a picture
    // in colours.
    return ChangeShape(pAsce, hotSpot, width, height, depth, andBitmask, xorBitmask,
                       "XShadowChangeToColorPointer - create cursor pixmap failed");
}

int FreeCursorResource(Display* display, XAsShadowCursorInfo* pCursor)
{
    if (pCursor->pxMask)
        XFreePixmap(display, pCursor->pxMask);
    if (pCursor->pxImage)
        XFreePixmap(display, pCursor->pxImage);
    pCursor->pxMask = 0;
    pCursor->pxImage = 0;
    // With type 0 nothing draws from the freed pixmaps, and a repeated call finds nothing to free.
    // Size, hot spot and place keep their old values.
    pCursor->type = 0;
    return 0;
}

// Copies what lies under the pointer to the top left corner of save, which must be at least as
// large as the pointer. The GC's function is used as it is, so it has to be GXcopy for a true
// copy. Types 0 and 1 cover nothing and are skipped.
int XShadowSaveCursorScreen(tagXvAsce*, Display* display, Drawable output, Drawable save, GC gc, XvPalette*,
                            XAsShadowCursorInfo* pCursor)
{
    if (pCursor->type == 2 || pCursor->type == 3)
        XCopyArea(display, output, save, gc, pCursor->x - pCursor->xHotSpot, pCursor->y - pCursor->yHotSpot,
                  unsigned(pCursor->width), unsigned(pCursor->height), 0, 0);
    else if (pCursor->type != 0 && pCursor->type != 1)
        OX_ASSERT(kUnit, !"pointer type");
    return 0;
}

// The reverse of XShadowSaveCursorScreen. Place, hot spot and size must be the same as at the
// save, or the saved pixels land elsewhere.
int XShadowRestoreCursorScreen(tagXvAsce*, Display* display, Drawable output, Drawable save, GC gc, XvPalette*,
                               XAsShadowCursorInfo* pCursor)
{
    if (pCursor->type == 2 || pCursor->type == 3)
        XCopyArea(display, save, output, gc, 0, 0, unsigned(pCursor->width), unsigned(pCursor->height),
                  pCursor->x - pCursor->xHotSpot, pCursor->y - pCursor->yHotSpot);
    else if (pCursor->type != 0 && pCursor->type != 1)
        OX_ASSERT(kUnit, !"pointer type");
    return 0;
}

namespace {

// The pointer composited over the picture into the RGB frame, one pixel up
// and left of where the window shows it, and the frame sent unless bSend is
// false.
void CompositeIntoFrame(tagXvAsce* pXvAsce, Display* display, GC gc, const XAsShadowCursorInfo& cur,
                        bool bSend = true)
{
    const int left = cur.x - cur.xHotSpot - kFrameShift;
    const int top = cur.y - cur.yHotSpot - kFrameShift;
    // Only the part inside the host's desktop goes into the frame. A pointer wholly outside gives
    // an empty rectangle and the function ends.
    const XRectangle rc = get_effective_rect(0, 0, pXvAsce->nHostDesktopWidth, pXvAsce->nHostDesktopHeight, left,
                                             top, cur.width, cur.height);
    if (rc.width == 0 || rc.height == 0 || !pXvAsce->pxOutput)
        return;
    // The pointer is composited in a scratch pixmap, so pxOutput keeps the picture without it.
    Pixmap px = XCreatePixmap(display, pXvAsce->pxOutput, rc.width, rc.height, unsigned(pXvAsce->depth));
    if (!px)
        return;
    XSetFunction(display, gc, GXcopy);
    XCopyArea(display, pXvAsce->pxOutput, px, gc, rc.x, rc.y, rc.width, rc.height, 0, 0);
    // The offset skips what was clipped at the left and top. With cur.x 10 and a hot spot of 12,
    // left is -3 and rc.x is 0, so copying starts at column 3 of the shape.
    Composite(display, px, gc, cur, rc.x - left, rc.y - top, 0, 0);
    XImage* image = XGetImage(display, px, 0, 0, rc.width, rc.height, AllPlanes, ZPixmap);
    if (image) {
        uint8_t* bits = XvImageToRGB24(pXvAsce, image);
        if (bits && pXvAsce->pRGBDump) {
            pXvAsce->pRGBDump->BitmapBlt2(bits, rc.x, rc.y, rc.width, rc.height);
            if (bSend)
                pXvAsce->pRGBDump->BitmapDump(pXvAsce, 0);
        }
        // The RGB buffer belongs to this function and is freed on every path, also when there is
        // no frame to take it.
        free(bits);
        XDestroyImage(image);
    }
    XFreePixmap(display, px);
}

// Types 2 and 3 have pixmaps to draw; 0 and 1 are valid but have none. Any other value is asserted
// and treated as nothing to draw.
bool Shaped(const XAsShadowCursorInfo* pCursor)
{
    if (pCursor->type == 2 || pCursor->type == 3)
        return true;
    if (pCursor->type != 0 && pCursor->type != 1)
        OX_ASSERT(kUnit, !"pointer type");
    return false;
}

}  // namespace

int XShadowDrawCursorImage(tagXvAsce* pXvAsce, Display* display, Drawable drawable, GC gc,
                           XAsShadowCursorInfo* pCursor)
{
    if (!Shaped(pCursor))
        return 0;
    Composite(display, drawable, gc, *pCursor, 0, 0, pCursor->x - pCursor->xHotSpot, pCursor->y - pCursor->yHotSpot);
    // The frame takes its background from pxOutput and not from drawable, so the pointer just
    // drawn there is not picked up a second time.
    CompositeIntoFrame(pXvAsce, display, gc, *pCursor);
    return 0;
}

// Erases the pointer, draws it at its current place and records where, in that order. With bView
// set it works on the copy that the fitted view scales, otherwise on the window. 1 means there was
// no window or no GC.
int XShadowDrawCursor(tagXvAsce* pXvAsce, Display* display, int bView)
{
    if (!pXvAsce->winOutput)
        return 1;
    GC gc = XCreateGC(display, pXvAsce->winOutput, 0, nullptr);
    if (!gc)
        return 1;
    // What was drawn reaches the frame first: the frame the pointer sends
    // below then has nothing left to read over it.
    XvRefreshFrame(pXvAsce);
    XAsShadowCursorInfo& cur = pXvAsce->curInfo;
    // Width and height are cut below when the pointer crosses the right or bottom edge and are put
    // back at the end. Without that the shape would stay cut after touching an edge.
    const int keepWidth = cur.width;
    const int keepHeight = cur.height;
    const int deskWidth = pXvAsce->width;
    const int deskHeight = pXvAsce->height;
    const Drawable target = bView ? pXvAsce->resize_pxWin : pXvAsce->winOutput;
    const bool depthOk = pXvAsce->depth == 8 || pXvAsce->depth == 16 || pXvAsce->depth == 24;
    // At depth 8 the erase in the copy the fitted view scales takes the
    // output as it stands (the window's copy is refreshed only while the
    // view is unscaled).
    const bool indexTarget = bView && pXvAsce->depth == 8;

    // Erase the pointer where it was shown.
    const XRectangle old = pXvAsce->rcCursorBackup;
    if (old.width != 0 && old.height != 0) {
        if (depthOk && target) {
            // The window at depth 8 is repaired from pxTempOutput; other depths and the scaled
            // copy are repaired from pxOutput.
            const Pixmap from = pXvAsce->depth == 8 && !indexTarget ? pXvAsce->pxTempOutput : pXvAsce->pxOutput;
            XSetFunction(display, gc, GXcopy);
            // The recorded place is relative to the clipped area and the source is not: an old.x
            // of 380 with clipXOffset 120 is read at 500.
            XCopyArea(display, from, target, gc, old.x + pXvAsce->clipXOffset, old.y + pXvAsce->clipYOffset,
                      old.width, old.height, old.x, old.y);
            // The frame had the pointer one pixel up and left.
            const XRectangle rc =
                get_effective_rect(0, 0, deskWidth, deskHeight, old.x - kFrameShift, old.y - kFrameShift, old.width, old.height);
            if (rc.width && rc.height && pXvAsce->pRGBDump)
                pXvAsce->pRGBDump->BitmapBlt(pXvAsce, rc.x, rc.y, rc.width, rc.height);
        } else if (!depthOk) {
            OX_ASSERT(kUnit, !"view depth");
        }
    }

    XRectangle shown = {0, 0, 0, 0};
    if (cur.type == 2 || cur.type == 3) {
        // Cut to 16 bits, the range of the coordinates in the XRectangle recorded below.
        int left = int16_t(cur.x - cur.xHotSpot);
        int top = int16_t(cur.y - cur.yHotSpot);
        const int right = left + cur.width;
        const int bottom = top + cur.height;
        // A pointer that just touches the edge passes here: left -32 and width 32 give right 0.
        // Its width then comes out as 0 and the test before drawing drops it.
        if (left < deskWidth && top < deskHeight && right >= 0 && bottom >= 0) {
            if (left < 0)
                left = 0;
            if (top < 0)
                top = 0;
            // Measured after left was raised to 0. A left of -7 with width 32 has right 25, so 25
            // columns are visible.
            int w = right - left;
            // With deskWidth 1000 and left 990, a pointer 32 wide is cut to 10.
            if (right > deskWidth)
                cur.width = w = deskWidth - left;
            int h = bottom - top;
            if (bottom > deskHeight)
                cur.height = h = deskHeight - top;
            if (w > 0 && h > 0 && target) {
                shown = XRectangle{short(left), short(top), uint16_t(w), uint16_t(h)};
                if (pXvAsce->depth == 16 || pXvAsce->depth == 24) {
                    XShadowDrawCursorImage(pXvAsce, display, target, gc, &cur);
                } else if (pXvAsce->depth == 8) {
                    // At depth 8 the pointer is composited in pxOutput itself and the result
                    // converted into the target, so the pixels beneath are saved in pxCursorScreen
                    // first.
                    XSetFunction(display, gc, GXcopy);
                    XCopyArea(display, pXvAsce->pxOutput, pXvAsce->pxCursorScreen, gc, left, top, unsigned(w),
                              unsigned(h), 0, 0);
                    Composite(display, pXvAsce->pxOutput, gc, cur, 0, 0, cur.x - cur.xHotSpot,
                              cur.y - cur.yHotSpot);
                    XCopyAndRearrangePixmap(pXvAsce, display, pXvAsce->pxOutput, target, &shown);
                    XSetFunction(display, gc, GXcopy);
                    // The picture must be whole again before the frame is composited below, which
                    // reads pxOutput and would otherwise get the pointer twice.
                    XCopyArea(display, pXvAsce->pxCursorScreen, pXvAsce->pxOutput, gc, 0, 0, unsigned(w),
                              unsigned(h), left, top);
                    // Over the picture without the pointer again.
                    CompositeIntoFrame(pXvAsce, display, gc, cur);
                } else {
                    OX_ASSERT(kUnit, !"view depth");
                    // Nothing was drawn at this depth, so nothing may be recorded for the next
                    // erase.
                    shown = XRectangle{0, 0, 0, 0};
                }
            }
        }
    } else if (cur.type != 0 && cur.type != 1) {
        OX_ASSERT(kUnit, !"pointer type");
    }
    // The next call erases exactly this rectangle. It is empty when the pointer is hidden or
    // outside, and then the erase is skipped.
    pXvAsce->rcCursorBackup = shown;
    XFreeGC(display, gc);
    cur.width = keepWidth;
    cur.height = keepHeight;
    return 0;
}

// Reads the picture's changed area into the frame and puts the pointer back if the reading covered
// it. Without a frame the area stays marked.
void XvRefreshFrame(tagXvAsce* pXvAsce)
{
    XRectangle& rc = pXvAsce->rcFrameDirty;
    if (rc.width == 0 || rc.height == 0 || !pXvAsce->pRGBDump)
        return;
    // rc refers to the viewer's own field, so the area is copied before the field is cleared; the
    // reading below needs the copy.
    const XRectangle drawn = rc;
    rc = XRectangle{0, 0, 0, 0};
    pXvAsce->pRGBDump->BitmapBlt(pXvAsce, drawn.x, drawn.y, drawn.width, drawn.height);
    // The pointer composited again where the frame shows it (one pixel up
    // and left of the window's), when that lies over what was read: until
    // the pointer's timer draws it, the frame keeps the pointer.
    const XRectangle shown = pXvAsce->rcCursorBackup;
    if (!Shaped(&pXvAsce->curInfo) || shown.width == 0 || shown.height == 0 || !pXvAsce->winOutput)
        return;
    // The recorded place is moved by the frame's shift before it is compared with the area read,
    // because the frame shows the pointer there. If the two do not meet, the pointer in the frame
    // is intact.
    const XRectangle both = get_effective_rect(drawn.x, drawn.y, drawn.width, drawn.height, shown.x - kFrameShift,
                                               shown.y - kFrameShift, shown.width, shown.height);
    if (both.width == 0 || both.height == 0)
        return;
    GC gc = XCreateGC(pXvAsce->dpyOutput, pXvAsce->winOutput, 0, nullptr);
    if (!gc)
        return;
    // false updates the frame without sending it. When XShadowDrawCursor is the caller, it goes on
    // to erase and draw the pointer and sends the frame then.
    CompositeIntoFrame(pXvAsce, pXvAsce->dpyOutput, gc, pXvAsce->curInfo, false);
    XFreeGC(pXvAsce->dpyOutput, gc);
}

}  // namespace appshare

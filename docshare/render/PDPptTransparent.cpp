// Translucent fills: the alpha blend over a 24-bit copy of the drawable's
// box in 10-bit fixed point, and the ordered dither of 8 x 8 tiles.
#include "docshare/render/PDPptTransparent.h"

#include "docshare/common/image/PDDibRows.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/DIBImage.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/PenBrush.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/render/PDPptMath.h"
#include "docshare/render/PDPptPackedDib.h"
#include "docshare/render/PDPptShade.h"
#include "docshare/render/PDPptUnits.h"

#include <algorithm>

namespace {

// Stored rows (bottom row first) of dither levels 0 to 32; level 64 - n is
// the complement of level n.
constexpr uint8_t kDitherRows[33][8] = {
    {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, {0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
    {0x7f, 0xff, 0xff, 0xff, 0xf7, 0xff, 0xff, 0xff}, {0x77, 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff},
    {0x77, 0xff, 0xff, 0xff, 0x77, 0xff, 0xff, 0xff}, {0x77, 0xff, 0xdf, 0xff, 0x77, 0xff, 0xff, 0xff},
    {0x77, 0xff, 0xdf, 0xff, 0x77, 0xff, 0xfd, 0xff}, {0x77, 0xff, 0xdd, 0xff, 0x77, 0xff, 0xdf, 0xff},
    {0x77, 0xff, 0xdd, 0xff, 0x77, 0xff, 0xdd, 0xff}, {0x5e, 0xff, 0x77, 0xff, 0xdd, 0xff, 0x77, 0xff},
    {0x5d, 0xff, 0x77, 0xff, 0xd5, 0xff, 0x77, 0xff}, {0x55, 0xff, 0x77, 0xff, 0x5d, 0xff, 0x77, 0xff},
    {0x55, 0xff, 0x77, 0xff, 0x55, 0xff, 0x77, 0xff}, {0x55, 0xff, 0x77, 0xff, 0x55, 0xff, 0x57, 0xff},
    {0x55, 0xff, 0x75, 0xff, 0x55, 0xff, 0x57, 0xff}, {0x55, 0xff, 0x55, 0xff, 0x55, 0xff, 0x75, 0xff},
    {0x55, 0xff, 0x55, 0xff, 0x55, 0xff, 0x55, 0xff}, {0x55, 0xff, 0x55, 0xff, 0x55, 0xff, 0x55, 0xfe},
    {0x55, 0xbf, 0x55, 0xff, 0x55, 0xfb, 0x55, 0xff}, {0x55, 0xbb, 0x55, 0xff, 0x55, 0xbf, 0x55, 0xff},
    {0x55, 0xbb, 0x55, 0xff, 0x55, 0xbb, 0x55, 0xff}, {0x55, 0xbb, 0x55, 0xff, 0x55, 0xbb, 0x55, 0xef},
    {0x55, 0xbb, 0x55, 0xfe, 0x55, 0xbb, 0x55, 0xef}, {0x55, 0xbb, 0x55, 0xfe, 0x55, 0xbb, 0x55, 0xee},
    {0x55, 0xbb, 0x55, 0xee, 0x55, 0xbb, 0x55, 0xee}, {0x55, 0xbb, 0x55, 0xe5, 0x55, 0xbb, 0x55, 0xee},
    {0x55, 0xbb, 0x55, 0xe5, 0x55, 0xbb, 0x55, 0xae}, {0x55, 0xbb, 0x55, 0xaa, 0x55, 0xbb, 0x55, 0xae},
    {0x55, 0xbb, 0x55, 0xaa, 0x55, 0xbb, 0x55, 0xaa}, {0x55, 0xaa, 0x57, 0xaa, 0x55, 0xaa, 0x77, 0xaa},
    {0x55, 0xaa, 0x75, 0xaa, 0x55, 0xaa, 0x57, 0xaa}, {0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0xd5, 0xaa},
    {0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55},
};

// The table holds only the first half. A level above 32 takes the inverted rows of 64 - nLevel, so
// 48 inverts level 16 and its bytes 0x55 and 0xff become 0xaa and 0x00. A tile of level n has 64 -
// n set bits. nLevel must not exceed 64, or the index turns negative; CreateTransPackedDIB checks
// this first.
void DitherRows(uint8_t nLevel, uint8_t rows[8])
{
    for (int i = 0; i < 8; ++i)
        rows[i] = nLevel <= 32 ? kDitherRows[nLevel][i] : uint8_t(~kDitherRows[64 - nLevel][i]);
}

// The part of the box inside the drawable, read; its place in *pAt.
XImage* ReadBox(tagXvAsce& t, POINT pt, SIZE sz, POINT* pAt)
{
    // The sums are made in 64 bits so that a far-off corner plus a large size cannot overflow. The
    // upper bound 0x7FFF is the largest value of X's signed 16-bit coordinates. A box at x = -5 of
    // width 20 is read from 0 to 15, and *pAt then differs from the asked corner by 5.
    const int64_t x0 = std::max<int64_t>(pt.x, 0), y0 = std::max<int64_t>(pt.y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(pt.x) + sz.cx, 0x7FFF);
    const int64_t y1 = std::min<int64_t>(int64_t(pt.y) + sz.cy, 0x7FFF);
    // An empty, negative or wholly off-side box ends here with *pAt unwritten, and the fills then
    // return 0. Otherwise the caller owns the image and frees it with XDestroyImage.
    if (x1 <= x0 || y1 <= y0)
        return nullptr;
    *pAt = {int32_t(x0), int32_t(y0)};
    return SafeXGetImage(t.dpyOutput, XvGetOutput(&t), int(x0), int(y0), unsigned(x1 - x0), unsigned(y1 - y0),
                         AllPlanes, ZPixmap);
}

// The pixels of the image under the set bits of the level's tile, laid
// over a one-bit pixmap of the image's size with a pattern brush whose
// origin keeps the tile's phase at the box's top-left corner (dx, dy from
// it); false when the pixmap, the tile or the mask cannot be had.
template <class Colour>
bool SetByTile(tagXvAsce& t, XImage* img, uint8_t nLevel, int64_t dx, int64_t dy, Colour colour)
{
    Display* dpy = t.dpyOutput;
    const unsigned w = unsigned(img->width), h = unsigned(img->height);
    const Pixmap mask = XCreatePixmap(dpy, RootWindow(dpy, DefaultScreen(dpy)), w, h, 1);
    if (!mask)
        return false;
    // A packed bitmap: a 40-byte header, two 4-byte colours, then eight one-byte rows each padded
    // to 4 bytes. That is why the rows are picked up below at 48 + 4 * row. It is null for a level
    // above 64, and the pixmap must be given back then.
    uint8_t* pTile = CreateTransPackedDIB(nLevel);
    if (!pTile) {
        XFreePixmap(dpy, mask);
        return false;
    }
    GC gc = XCreateGC(dpy, mask, 0, nullptr);
    tagTSBrush brush = {};
    brush.style = 3;
    // dx is how far the read part starts inside the box. With dx = 5 the origin is 3, so image
    // column 0 shows tile column 5, just as it would had the whole box been read. The outer & 7
    // turns 8 into 0 when dx is a multiple of 8.
    brush.originX = uint8_t((8 - (dx & 7)) & 7);
    brush.originY = uint8_t((8 - (dy & 7)) & 7);
    // The tile's rows are stored bottom-up after its header and colours.
    for (int i = 0; i < 8; ++i)
        brush.pattern[i] = pTile[48 + 4 * (7 - i)];
    const tagTSColor black = {0, 0, 0}, white = {255, 255, 255};
    const tagTSColorRGB table[2] = {{0, 0, 0}, {255, 255, 255}};
    XCreateTsBrush(dpy, mask, gc, &t.palDefault, black, white, &brush, 8, 8, 1, table, nullptr);
    // A new pixmap's contents are undefined, so the fill has to overwrite every pixel of the mask,
    // not combine with it.
    XSetFunction(dpy, gc, GXcopy);
    XFillRectangle(dpy, mask, gc, 0, 0, w, h);
    // The brush was set up on this GC, so it is released while the GC still exists.
    XDestroyTsBrush(dpy, gc, &brush, 1);
    XFreeGC(dpy, gc);
    PDFreeMem(pTile);
    // The image is a client-side copy, so the pixmap can go at once, whether or not the read
    // succeeded.
    XImage* bits = XGetImage(dpy, mask, 0, 0, w, h, 1, XYPixmap);
    XFreePixmap(dpy, mask);
    if (!bits)
        return false;
    // Pixels under clear bits are left as they were read from the drawable; this is how the old
    // picture shows through the fill.
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            if (XGetPixel(bits, int(x), int(y)))
                XPutPixel(img, int(x), int(y), colour());
    XDestroyImage(bits);
    return true;
}

}  // namespace

// Rounds to the nearest of 64 steps: 0.3 gives 19.2 + 0.5, cut to 19. The result is not clamped
// here: 1.1 gives 70, which TransparentFillDither and CreateTransPackedDIB refuse as above 64.
uint8_t PDDitherLevel(float fTransparency)
{
    const int32_t n = PDPptTrunc(double(fTransparency) * 64.0 + 0.5);
    return uint8_t(uint32_t(n) & 0xFFu);
}

// Hands over a block that the caller frees with PDFreeMem, as SetByTile does.
uint8_t* CreateTransPackedDIB(uint8_t nOctalTransparency)
{
    if (nOctalTransparency > 64)
        return nullptr;
    uint8_t rows[8];
    DitherRows(nOctalTransparency, rows);
    return PDCreateMonoTile(rows, 0x000000, 0xFFFFFF);
}

BOOL TransparentFill(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, uint32_t crColor, float fTransparency,
                     int nMethod)
{
    bool bSaved = false;
    // The fills work on device pixels. Point and size must be converted before the mode is
    // changed, since the conversion depends on the mapping still in force. The region is passed on
    // unconverted.
    if (GetMapMode(hDC) != 1) {
        PDPointsLPtoDP(hDC, &ptPoint, 1);
        PDSizeLPtoDP(hDC, &szSize);
        bSaved = SaveDC(hDC) != 0;
        SetMapMode(hDC, 1);
    }
    BOOL result = 0;
    // A method not listed draws nothing and returns 0.
    switch (nMethod) {
    case 0:
    case 1: result = TransparentFillDither(hDC, hFillRgn, ptPoint, szSize, crColor, fTransparency); break;
    case 2: result = TransparentFillAlpha(hDC, hFillRgn, ptPoint, szSize, crColor, fTransparency); break;
    case 3: result = TransparentFillMask(hDC, hFillRgn, ptPoint, szSize, crColor, fTransparency); break;
    default: break;
    }
    // Undoes the switch to mode 1, so the caller finds its own mapping again.
    if (bSaved)
        RestoreDC(hDC, -1);
    return result;
}

// Reads the box back, mixes the colour into every pixel of it in memory, then writes it out
// through the region as clip. The blend itself ignores the region's shape; only the clip keeps
// pixels outside it untouched.
BOOL TransparentFillAlpha(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, uint32_t crColor, float fTransparency)
{
    tagXvAsce* t = PDPptTarget(hDC);
    if (!t)
        return 0;
    POINT at;
    XImage* img = ReadBox(*t, ptPoint, szSize, &at);
    if (!img)
        return 0;
    const int w = img->width, h = img->height;
    // The weight of the old picture, 1024 standing for fully transparent. Clamping keeps both
    // weights within 0 to 1024 with a sum of 1024, so a blended byte cannot pass 255. For 0.25 the
    // weights are 256 and 768: an old 100 under a new 200 becomes (25600 + 153600) >> 10 = 175.
    const int32_t alpha = std::max(0, std::min(PDPptTrunc(double(fTransparency) * 1024.0 + 0.5), 1024));
    const int32_t delta = 1024 - alpha;
    // Blue, green, red: the byte order of the 24-bit rows.
    const int32_t colour[3] = {int32_t((crColor >> 16) & 0xFF) * delta, int32_t((crColor >> 8) & 0xFF) * delta,
                               int32_t(crColor & 0xFF) * delta};
    uint8_t* bits = nullptr;
    const int rc = CreateDIB24FromXImage(t->dpyOutput, &t->palDefault, w, h, img->bits_per_pixel,
                                         reinterpret_cast<const uint8_t*>(img->data), &bits, img->bytes_per_line, 0,
                                         img->byte_order == LSBFirst);
    // The 24-bit copy stands on its own, so the image is freed before the result is checked and no
    // exit leaks it.
    XDestroyImage(img);
    if (rc != DIB_OK || !bits)
        return 0;
    // Bitmap rows are padded to 4 bytes: five pixels take 15 bytes but 16 in store. Each row is
    // therefore found from its stride, not by running on from the last.
    const size_t stride = size_t(PDDibStride(24, w));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bits + stride * size_t(y);
        for (int x = 0; x < w; ++x, row += 3)
            for (int c = 0; c < 3; ++c)
                row[c] = uint8_t((row[c] * alpha + colour[c]) >> 10);
    }
    const BITMAPINFOHEADER bmi = PDPptHeader24(w, h);
    SelectClipRgn(hDC, hFillRgn);
    // Placed at the clipped corner, not at ptPoint, because the copy starts there.
    SetDIBitsToDevice(hDC, at.x, at.y, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), bits,
                      reinterpret_cast<const BITMAPINFO*>(&bmi), 0);
    SelectClipRgn(hDC, 0);
    PDFreeMem(bits);
    return 1;
}

// Mixes by pattern instead of by weight: some pixels of the box take the full colour, the others
// keep what was read, and the image goes back through the region.
BOOL TransparentFillDither(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, uint32_t crColor,
                           float fTransparency)
{
    tagXvAsce* t = PDPptTarget(hDC);
    if (!t)
        return 0;
    const uint8_t nLevel = PDDitherLevel(fTransparency);
    if (nLevel > 64)
        return 0;
    POINT at;
    XImage* img = ReadBox(*t, ptPoint, szSize, &at);
    if (!img)
        return 0;
    // The tile repeats from the box's top-left corner.
    const int64_t dx = int64_t(at.x) - ptPoint.x, dy = int64_t(at.y) - ptPoint.y;
    Display* dpy = t->dpyOutput;
    // crColor carries red in its low byte, then green and blue. The lambda turns it into a pixel
    // value for this display, the form XPutPixel needs.
    auto colour = [&] {
        return XGetColor(dpy, &t->palDefault, uint8_t(crColor), uint8_t(crColor >> 8), uint8_t(crColor >> 16));
    };
    // Level 32 is a plain chequerboard and needs no pixmap or brush. It matches the table's last
    // entry: the top row 0x55 sets the odd columns, as the odd sums do here. Adding dx and dy
    // keeps the pattern tied to the box when its left or top is cut off.
    if (nLevel == 32) {
        for (int y = 0; y < img->height; ++y)
            for (int x = 0; x < img->width; ++x)
                if (((x + dx + y + dy) & 1) != 0)
                    XPutPixel(img, x, y, colour());
    } else if (!SetByTile(*t, img, nLevel, dx, dy, colour)) {
        XDestroyImage(img);
        return 0;
    }
    SelectClipRgn(hDC, hFillRgn);
    // XPutImage obeys the GC's function, and this GC is shared with other drawing. A function left
    // over from earlier would combine the finished pixels with the old ones a second time.
    XSetFunction(t->dpyOutput, t->gc, GXcopy);
    XPutImage(t->dpyOutput, XvGetOutput(t), t->gc, img, 0, 0, at.x, at.y, unsigned(img->width),
              unsigned(img->height));
    XDestroyImage(img);
    return 1;
}

BOOL TransparentFillMask(HDC, ULONG, POINT, SIZE, uint32_t, float)
{
    return 1;
}

BOOL TransparentPolyline(HDC, const POINT*, DWORD, POINT, SIZE, uint32_t, float)
{
    return 1;
}

// BitBlt and the DIB transfers of device contexts; the DIB blit engine
// XBlt is XBlt.cpp's (the document-free library).
#include "docshare/gdi/x11/Blit.h"

#include "base/OXTrace.h"
#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/DIBImage.h"
#include "docshare/common/image/FastScale.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/PDDrawApp.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/XFrameOutput.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Copies pixels between device contexts, X pixmaps and packed DIB memory. Each entry point
// resolves its HDC to a graphic context and works on the X target inside it, whose output is a
// window or a pixmap. BitBlt combines source and destination in scratch pixmaps as a table of
// steps tells it, while the DIB drawing calls end in PutDIB, which keeps the window and the frame
// buffer in step. GetDIBits and PDBlitArgb read pixels back from the server and turn them into
// 24-bit DIB rows. Return values differ: the DIB calls give 0 on failure, PDBlitArgb gives 0 on
// success.
constexpr char kUnit[] = "Blit.cpp";

// Bits 16 to 23 of a raster code are a truth table in which the source selects between entries two
// places apart. If some such pair differs, the source matters: for 0xCC the shifted xor is 0xFF,
// and masked with 0x33 it is not zero.
bool UsesSource(DWORD rop)
{
    return (((rop >> 2) ^ rop) & 0x330000) != 0;
}

// The same test for entries one place apart, where the destination selects: 0xCC xor 0x66 is 0xAA,
// which masked with 0x55 gives 0, so a plain copy does not read the destination.
bool UsesDestination(DWORD rop)
{
    return (((rop >> 1) ^ rop) & 0x550000) != 0;
}

// Compares the whole code, low word included, not just the table byte. None of these five
// operations reads the source.
bool IsNoOpCode(DWORD rop)
{
    return rop == 0x5A0049 || rop == 0x000042 || rop == 0x550009 || rop == 0xF00021 || rop == 0xFF0062;
}

// A drawable that tells X which screen a new pixmap or GC belongs to; the window is preferred, the
// output serves when there is none. The cast is there because XvGetOutput takes a pointer to a
// non-const target.
Drawable ScreenOf(const tagXvAsce& t)
{
    return t.winOutput ? t.winOutput : XvGetOutput(const_cast<tagXvAsce*>(&t));
}

}  // namespace

BOOL BitBlt(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xSrc, int ySrc, DWORD dwRop, BOOL)
{
    CGraphicContext* pDst = DvGetGraphicContext(hdcDest);
    CGraphicContext* pSrc = DvGetGraphicContext(hdcSrc);
    if (!pDst || !pSrc)
        return 1;
    // A negative destination edge is cut off and the source moves along with it: x = -10, w = 100,
    // xSrc = 5 become x = 0, w = 90, xSrc = 15. The source edges are cut afterwards, since this
    // step can already have lifted a negative xSrc; that second cut moves x only to the right, so
    // x stays at 0 or above.
    if (x < 0) {
        w += x;
        xSrc -= x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        ySrc -= y;
        y = 0;
    }
    if (xSrc < 0) {
        w += xSrc;
        x -= xSrc;
        xSrc = 0;
    }
    if (ySrc < 0) {
        h += ySrc;
        y -= ySrc;
        ySrc = 0;
    }
    tagXvAsce& dst = pDst->m_struXvAsce;
    tagXvAsce& src = pSrc->m_struXvAsce;
    // The requests for both contexts go through the source's display, so the two must belong to
    // the same connection.
    Display* dpy = src.dpyOutput;
    const Drawable dSrc = XvGetOutput(&src);
    const Drawable dDst = XvGetOutput(&dst);
    const tagPDPoint16 o = PDGetCurrentXWindowRefCoordinate(DvDrawAppOf(hdcDest));
    if (dst.nDrawableType == 0) {
        x -= o.x;
        y -= o.y;
    }
    if (src.nDrawableType == 0) {
        xSrc += o.x;
        ySrc += o.y;
    }
    // Nothing to copy; X would read a negative size as a huge one.
    if (w <= 0 || h <= 0 || !dpy || !dSrc || !dDst || !dst.gc)
        return 1;
    if (IsNoOpCode(dwRop))
        return 1;
    if (dwRop == SRCCOPY) {
        // The GC is shared with other drawing and may still hold another function, so the copy
        // function is set first.
        XSetFunction(dpy, dst.gc, GXcopy);
        RD_XCopyArea(dpy, dSrc, dDst, dst.gc, xSrc, ySrc, unsigned(w), unsigned(h), x, y);
        return 1;
    }

    // XCopyArea demands equal depths on both sides, so the scratch pixmaps share the destination's
    // depth, and a source that is read must have it too.
    const unsigned depth = unsigned(dst.visualDepth);
    const Pixmap dPrime = XCreatePixmap(dpy, ScreenOf(dst), unsigned(w), unsigned(h), depth);
    Pixmap sPrime = 0, tPrime = 0;
    if (UsesSource(dwRop)) {
        sPrime = XCreatePixmap(dpy, ScreenOf(src), unsigned(w), unsigned(h), depth);
        if (src.gc)
            XCopyArea(dpy, dSrc, sPrime, src.gc, xSrc, ySrc, unsigned(w), unsigned(h), 0, 0);
    }
    if (UsesDestination(dwRop))
        XCopyArea(dpy, dDst, dPrime, dst.gc, x, y, unsigned(w), unsigned(h), 0, 0);
    // A GC of its own has no clip, so the steps between the scratch pixmaps work on the full
    // rectangle and leave the function of dst.gc alone.
    GC tmp = XCreateGC(dpy, ScreenOf(dst), 0, nullptr);

    // The truth table byte picks the row: 0x8800C6 gives index 0x88, which is 136.
    const tagXRopTable& row = g_RopTable[(dwRop >> 16) & 0xFF];
    bool wroteD = false;
    auto operand = [&](uint8_t which) -> Pixmap {
        switch (which) {
        case XROP_S:
            return sPrime;
        case XROP_D:
            return dPrime;
        case XROP_T:
            return tPrime;
        default:
            return 0;
        }
    };
    for (int i = 0; i < row.nRops && tmp; ++i) {
        const tagXRop& step = row.pRops[i];
        XSetFunction(dpy, tmp, step.xrop2);
        if (step.dest == XROP_D)
            wroteD = true;
        // The third pixmap is made when a step first writes to it. Its content is undefined until
        // then, so a row's first step into it must not depend on what it holds.
        if (step.dest == XROP_T && !tPrime)
            tPrime = XCreatePixmap(dpy, ScreenOf(dst), unsigned(w), unsigned(h), depth);
        if (step.src == XROP_P || step.src == step.dest)
            continue;
        const Pixmap from = operand(step.src), to = operand(step.dest);
        if (from && to)
            XCopyArea(dpy, from, to, tmp, 0, 0, unsigned(w), unsigned(h), 0, 0);
    }
    // The outcome is taken from dPrime once a step has named it as its target, otherwise from
    // sPrime. tPrime is for intermediate values and is not drawn from here.
    const Pixmap result = wroteD ? dPrime : sPrime;
    if (result) {
        // The combining is finished by now, so the result is copied plainly, through dst.gc so
        // that the context's clip applies.
        XSetFunction(dpy, dst.gc, GXcopy);
        RD_XCopyArea(dpy, result, dDst, dst.gc, 0, 0, unsigned(w), unsigned(h), x, y);
    }
    if (sPrime)
        XFreePixmap(dpy, sPrime);
    if (tPrime)
        XFreePixmap(dpy, tPrime);
    XFreePixmap(dpy, dPrime);
    if (tmp)
        XFreeGC(dpy, tmp);
    return 1;
}

namespace {

// A DIB's rectangle copied onto the context's output. On the module's output
// window it is drawn over the frame buffer's picture and copied in, so that
// the frame holds it also while the window is not shown (converting); else
// (no frame buffer) it goes straight to the window, whose pixels the frame
// buffer reads back.
void PutDIB(tagXvAsce& t, int x, int y, int w, int h, int xSrc, int ySrc, short bw, short bh, uint8_t bits,
            const tagTSColorRGB* pTable, const uint8_t* data)
{
    const tagTSColor black = {0, 0, 0}, white = {255, 255, 255};
    const Drawable out = XvGetOutput(&t);
    // The context's clip is in the window's coordinates: on the pixmap its
    // origin moves with the rectangle.
    XGCValues clip = {};
    // Keeps the present origin so that blt can put it back after drawing on another drawable.
    XGetGCValues(t.dpyOutput, t.gc, GCClipXOrigin | GCClipYOrigin, &clip);
    // dx and dy are the window position of the drawable's top left corner. With dx = 30, a picture
    // at x = 50 lands at 20 and a clip origin of 0 becomes -30, so the same pixels are clipped.
    auto blt = [&](Drawable d, int dx, int dy) {
        if (d != out)
            XSetClipOrigin(t.dpyOutput, t.gc, clip.clip_x_origin - dx, clip.clip_y_origin - dy);
        // 0xCC is the table byte of SRCCOPY. Positions and sizes are narrowed to 16 bits here, so
        // callers must keep them within the range of short.
        XBlt(t.dpyOutput, t.gc, d, t.pxTempOutput, &t.palDefault, short(x - dx), short(y - dy), short(w), short(h),
             0xCC, short(xSrc), short(ySrc), black, white, nullptr, 0, 0, 0, nullptr, bw, bh, bits, pTable, data);
        // Without this, later drawing on the window with the same GC would be clipped in the wrong
        // place.
        if (d != out)
            XSetClipOrigin(t.dpyOutput, t.gc, clip.clip_x_origin, clip.clip_y_origin);
    };
    if (RD_DrawOverOutput(t.dpyOutput, Window(out), x, y, w, h, blt, t.gc))
        return;
    blt(out, 0, 0);
    // Comes after the drawing, because it takes over what the window shows.
    RD_MirrorWindow(t.dpyOutput, out, x, y, w, h);
}

}  // namespace

// Draws on the context's output: the window of a window context, the
// selected pixmap of a memory one. What reaches the output window reaches
// the frame buffer too.
int StretchDIBits(HDC hDC, int XDest, int YDest, int nDestWidth, int nDestHeight, int XSrc, int YSrc,
                  int nSrcWidth, int nSrcHeight, const void* lpBits, const BITMAPINFO* lpBitsInfo, UINT, DWORD)
{
    CGraphicContext* pGC = DvGetGraphicContext(hDC);
    if (!pGC || !lpBits || !lpBitsInfo)
        return 0;
    tagXvAsce& t = pGC->m_struXvAsce;
    const BITMAPINFOHEADER& bih = lpBitsInfo->bmiHeader;
    const int bits = bih.biBitCount;
    tagTSColorRGB table[256];
    const tagTSColorRGB* pTable = nullptr;
    if (bits <= 8) {
        // The table is read in full for the depth, 2, 16 or 256 entries for 1, 4 or 8 bits,
        // without regard to biClrUsed, so the caller's header must be followed by that many
        // colours.
        const int n = 1 << bits;
        for (int i = 0; i < n; ++i) {
            const RGBQUAD& q = lpBitsInfo->bmiColors[i];
            table[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue};
        }
        pTable = table;
    }
    const uint8_t* data = static_cast<const uint8_t*>(lpBits);
    // The DIB is as large as its header says: a source rectangle beyond it
    // is refused rather than read past the bits.
    if (nSrcWidth > bih.biWidth || nSrcHeight > bih.biHeight)
        return 0;
    if (nDestWidth == nSrcWidth && nDestHeight == nSrcHeight) {
        PutDIB(t, XDest, YDest, nDestWidth, nDestHeight, XSrc, YSrc, short(bih.biWidth), short(bih.biHeight),
               uint8_t(bits), pTable, data);
        return 1;
    }
    // Passed by address, so the scaler may change it; the width it leaves is used both for the
    // drawn rectangle and for the bitmap.
    int scaledWidth = nDestWidth;
    uint16_t scaledBits = 0;
    BitmapColor* scaledTable = nullptr;
    uint8_t* scaled = nullptr;
    // The cast of the table needs tagTSColorRGB and BitmapColor to have the same layout.
    const uint8_t result = FastScaleImage(nSrcWidth, nSrcHeight, uint16_t(bits),
                                          reinterpret_cast<const BitmapColor*>(pTable), data, &scaledWidth,
                                          nDestHeight, 0, &scaledBits, &scaledTable, &scaled);
    if (result != SCALE_OK) {
        // Both pointers start as null, so freeing them is right however far the scaler got.
        std::free(scaledTable);
        std::free(scaled);
        return 0;
    }
    PutDIB(t, XDest, YDest, scaledWidth, nDestHeight, XSrc, YSrc, short(scaledWidth), short(nDestHeight),
           uint8_t(scaledBits), nullptr, scaled);
    std::free(scaledTable);
    std::free(scaled);
    return 1;
}

// The whole DIB is the source, so a w by h other than the header's scales it: a 100 by 50 picture
// with w = 200 and h = 100 is drawn at twice its size. bmi is checked here because its header is
// read before StretchDIBits can test it.
int SetDIBitsToDevice(HDC hDC, int XDest, int YDest, DWORD w, DWORD h, int XSrc, int YSrc, UINT, UINT,
                      const void* bits, const BITMAPINFO* bmi, UINT usage)
{
    if (!bmi)
        return 0;
    return StretchDIBits(hDC, XDest, YDest, int(w), int(h), XSrc, YSrc, int16_t(bmi->bmiHeader.biWidth),
                         int16_t(bmi->bmiHeader.biHeight), bits, bmi, usage, SRCCOPY);
}

int GetDIBits(HDC hDC, HBITMAP pixmap, UINT, UINT, void* lpvBits, BITMAPINFO* lpbi, UINT)
{
    CGraphicContext* pGC = DvGetGraphicContext(hDC);
    if (!pixmap || !lpbi || !pGC || !pGC->m_struXvAsce.dpyOutput)
        return 0;
    Display* dpy = pGC->m_struXvAsce.dpyOutput;
    BITMAPINFOHEADER& bih = lpbi->bmiHeader;
    // Without a buffer this is a size query that fills the header. Rows are padded to 4 bytes: a
    // width of 5 needs 15 bytes and gets ((5 * 24 + 31) >> 5) * 4 = 16.
    if (!lpvBits) {
        Window root;
        int gx, gy;
        unsigned int w = 0, h = 0, border, depth;
        if (!XGetGeometry(dpy, pixmap, &root, &gx, &gy, &w, &h, &border, &depth))
            return 0;
        bih.biWidth = int32_t(w);
        bih.biHeight = int32_t(h);
        bih.biBitCount = 24;
        bih.biSizeImage = ((w * 24 + 31) >> 5) * 4 * h;
        return int(h);
    }
    if (bih.biWidth <= 0 || bih.biHeight <= 0)
        return 0;
    XImage* img = SafeXGetImage(dpy, pixmap, 0, 0, unsigned(bih.biWidth), unsigned(bih.biHeight), AllPlanes,
                                ZPixmap);
    if (!img)
        return 0;
    // A pixmap smaller than the header's picture cannot fill the buffer.
    if (img->width != bih.biWidth || img->height != bih.biHeight) {
        XDestroyImage(img);
        return 0;
    }
    uint8_t* out = nullptr;
    const int rc = CreateDIB24FromXImage(dpy, &pGC->m_struXvAsce.palDefault, img->width, img->height,
                                         img->bits_per_pixel, reinterpret_cast<const uint8_t*>(img->data), &out,
                                         img->bytes_per_line, 0, img->byte_order == LSBFirst);
    XDestroyImage(img);
    if (rc != DIB_OK)
        return 0;
    const size_t have = size_t((bih.biWidth * 24 + 31) >> 5) * 4 * size_t(bih.biHeight);
    // biSizeImage is the caller's statement of its buffer size and caps the copy, so it must be
    // set beforehand; with 0 nothing is copied, although the height is still returned.
    std::memcpy(lpvBits, out, std::min<size_t>(have, bih.biSizeImage));
    PDFreeMem(out);
    return bih.biHeight;
}

HBITMAP CreateCompatibleBitmap(HDC hDC, int w, int h)
{
    CGraphicContext* pGC = DvGetGraphicContext(hDC);
    if (!pGC || !pGC->m_struXvAsce.dpyOutput || w <= 0 || h <= 0)
        return 0;
    tagXvAsce& t = pGC->m_struXvAsce;
    const Drawable screen = ScreenOf(t);
    if (!screen)
        return 0;
    Pixmap px = XCreatePixmap(t.dpyOutput, screen, unsigned(w), unsigned(h), unsigned(t.visualDepth));
    GC gc = XCreateGC(t.dpyOutput, px, 0, nullptr);
    if (gc) {
        // X leaves the content of a new pixmap undefined, so it is painted white before it is
        // handed out.
        XSetForeground(t.dpyOutput, gc, PDWhitePixel(t.dpyOutput, DefaultScreen(t.dpyOutput)));
        XFillRectangle(t.dpyOutput, px, gc, 0, 0, unsigned(w), unsigned(h));
        XFreeGC(t.dpyOutput, gc);
    }
    // The handle is the pixmap's id itself, which is how GetDIBits can pass it straight to X. The
    // caller owns it.
    return HBITMAP(px);
}

int PDBlitArgb(HDC hDC, int x, int y, int w, int h, const uint32_t* argb)
{
    CGraphicContext* pGC = DvGetGraphicContext(hDC);
    if (!pGC || !argb || w <= 0 || h <= 0)
        return 1;
    tagXvAsce& as = pGC->m_struXvAsce;
    Display* dpy = as.dpyOutput;
    const Drawable d = XvGetOutput(&as);
    Window root;
    int gx, gy;
    unsigned dw, dh, border, depth;
    if (!dpy || !d || !as.gc || !XGetGeometry(dpy, d, &root, &gx, &gy, &dw, &dh, &border, &depth))
        return 1;
    // The part of the picture inside the drawable.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The sums are made in 64 bits so that a large x plus w cannot overflow. With x = -10, w = 50
    // and a drawable 30 wide, x0 is 0 and x1 is 30.
    const int x1 = int(std::min<int64_t>(int64_t(x) + w, dw)), y1 = int(std::min<int64_t>(int64_t(y) + h, dh));
    if (x0 >= x1 || y0 >= y1)
        return 1;
    const int cw = x1 - x0, ch = y1 - y0;
    // XGetImage fails for a rectangle that leaves a pixmap, hence the clipping first.
    XImage* under = SafeXGetImage(dpy, d, x0, y0, unsigned(cw), unsigned(ch), AllPlanes, ZPixmap);
    if (!under)
        return 1;
    uint8_t* bgr = nullptr;
    const int rc = CreateDIB24FromXImage(dpy, &as.palDefault, cw, ch, under->bits_per_pixel,
                                         reinterpret_cast<const uint8_t*>(under->data), &bgr, under->bytes_per_line,
                                         1, under->byte_order == LSBFirst);
    XDestroyImage(under);
    if (rc != DIB_OK || !bgr)
        return 1;
    const size_t line = size_t((cw * 24 + 31) >> 5) * 4;
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i) {
            // The picture keeps its own row length w, not the clipped cw; with x = -10 each row
            // starts at its column 10.
            const uint32_t c = argb[size_t(y0 - y + j) * size_t(w) + size_t(x0 - x + i)];
            const uint32_t a = c >> 24;
            uint8_t* p = bgr + size_t(j) * line + size_t(i) * 3;
            const uint32_t src[3] = {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
            // Colours are not premultiplied, and 127 rounds to the nearest value: 200 over 100 at
            // alpha 128 gives 38427 / 255 = 150. Alpha 0 keeps the old value, 255 replaces it.
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t((src[k] * a + p[k] * (255 - a) + 127) / 255);
        }
    XImage* out = nullptr;
    const tagTSColor black = {0, 0, 0};
    const int made = XImageFromTsDIB(dpy, &as.palDefault, cw, ch, 24, black, black, nullptr, bgr, &out, -1, 1);
    PDFreeMem(bgr);
    if (made != DIB_OK || !out)
        return 1;
    XPutImage(dpy, d, as.gc, out, 0, 0, x0, y0, unsigned(cw), unsigned(ch));
    XDestroyImage(out);
    return 0;
}

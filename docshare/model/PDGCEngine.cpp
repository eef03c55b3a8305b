// Off-screen bitmaps and contexts of the model over the GDI emulation, with
// the pixel work of blends, masks and masked rotation.
#include "docshare/model/PDGCEngine.h"

#include "docshare/common/image/PDDibRows.h"
#include "docshare/common/image/PDImageGeom.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/DIBImage.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/PDDrawApp.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/Region.h"
#include "imaging/PDImageTone.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>

namespace {

// Copies, blends, masks and rotates pictures between device contexts, and manages the off-screen
// bitmaps and clip areas this needs. Public calls take a pointer to a context handle; most copies
// convert their rectangles first, then switch the contexts to device pixels and hand over to
// BitBlt. Small guard objects undo mode switches, bitmap selections and temporary contexts on
// every return path, so their order of declaration matters. Pixel work goes through bottom-up
// 24-bit DIB buffers that are read from a context, changed in memory and drawn back.
constexpr DWORD kMapModeDevice = 1;

// PDGraphicContext holds the handle itself, so the address of a local HDC serves as a context, as
// in CloneBitmap. A null pointer becomes handle 0, which the callers test for.
HDC HandleOf(PDGraphicContext* pGC) { return pGC ? *pGC : 0; }

// A context switched to device pixels for the life of the guard.
class DeviceMode {
public:
    // Saves the whole state, not just the map mode. The destructor restores with -1, the most
    // recent save, so guards and other saves on one context have to nest strictly.
    explicit DeviceMode(HDC hdc) : m_hdc(hdc)
    {
        if (m_hdc) {
            SaveDC(m_hdc);
            SetMapMode(m_hdc, kMapModeDevice);
        }
    }
    ~DeviceMode()
    {
        if (m_hdc)
            RestoreDC(m_hdc, -1);
    }
    DeviceMode(const DeviceMode&) = delete;
    DeviceMode& operator=(const DeviceMode&) = delete;

private:
    HDC m_hdc;
};

// The context a copy reads from: the caller's, switched to device pixels
// for the guard's life, or a temporary one compatible with the destination.
class SourceContext {
public:
    // The initialisers run in the order in which the members are declared, and m_hdc reads
    // m_hTemp, so m_hTemp has to stay declared before it. A temporary context is not switched by
    // m_mode, which then holds 0 and does nothing.
    SourceContext(HDC hGiven, HDC hDest) : m_mode(hGiven), m_hTemp(hGiven ? 0 : CreateCompatibleDC(hDest)),
                                           m_hdc(hGiven ? hGiven : m_hTemp)
    {
    }
    ~SourceContext()
    {
        if (m_hTemp)
            DeleteDC(m_hTemp);
    }
    SourceContext(const SourceContext&) = delete;
    SourceContext& operator=(const SourceContext&) = delete;
    HDC Get() const { return m_hdc; }

private:
    DeviceMode m_mode;
    HDC m_hTemp;
    HDC m_hdc;
};

// A bitmap selected into a context for the guard's life, unless it already
// is; the previous selection comes back.
class Selected {
public:
    // Declare this after the SourceContext whose handle it uses: it is then destroyed first, and
    // the old bitmap is back before a temporary context is deleted. When the bitmap is already
    // current, neither constructor nor destructor touches the selection.
    Selected(HDC hdc, uint32_t hBitmap) : m_hdc(hdc), m_bSwap(GetCurrentObject(hdc) != hBitmap)
    {
        if (m_bSwap)
            m_old = SelectObject(m_hdc, hBitmap);
    }
    ~Selected()
    {
        if (m_bSwap)
            SelectObject(m_hdc, m_old);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC m_hdc;
    bool m_bSwap;
    ULONG m_old = 0;
};

// The sizes are meaningful only when this returns true; without a display or a drawable they are
// left unset.
bool GeometryOf(uint32_t hDrawable, unsigned& w, unsigned& h)
{
    if (!g_pDvDisplay || !hDrawable)
        return false;
    Window root;
    int x, y;
    unsigned border, depth;
    return XGetGeometry(g_pDvDisplay, hDrawable, &root, &x, &y, &w, &h, &border, &depth) != 0;
}

// A positive height makes the DIB bottom-up, so row 0 in memory is the lowest row of the picture.
// Rows are padded to 4 bytes: 5 pixels take 15 bytes and fill 16.
void FillDibHeader(BITMAPINFO& bmi, int w, int h)
{
    std::memset(&bmi, 0, sizeof(bmi));
    bmi.bmiHeader.biSize = 40;
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biSizeImage = uint32_t(PDDibStride(24, w) * uint64_t(h));
}

// The w x h area at 0, 0 of a context's output read through a fresh pixmap
// of a context compatible with it, as a bottom-up 24-bit DIB (PDAllocMem);
// null on any failure.
uint8_t* ReadArea24(HDC hSrc, Display* dpy, Drawable onto, int depth, tagXvPalette* pal, int w, int h)
{
    // The area is first copied into a pixmap of its own, so the X image is fetched from a drawable
    // of exactly w x h pixels, whatever the context's output is.
    const HDC hTmp = CreateCompatibleDC(hSrc);
    if (!hTmp)
        return nullptr;
    const Pixmap px = XCreatePixmap(dpy, onto, unsigned(w), unsigned(h), unsigned(depth));
    uint8_t* bits = nullptr;
    if (px) {
        const ULONG old = SelectObject(hTmp, ULONG(px));
        BitBlt(hTmp, 0, 0, w, h, hSrc, 0, 0, SRCCOPY, 0);
        // The pixmap has to leave the context before it is freed below.
        SelectObject(hTmp, old);
        XImage* img = XGetImage(dpy, px, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        XFreePixmap(dpy, px);
        if (img) {
            if (CreateDIB24FromXImage(dpy, pal, w, h, img->bits_per_pixel, reinterpret_cast<uint8_t*>(img->data),
                                      &bits, img->bytes_per_line, 0, img->byte_order == LSBFirst) != DIB_OK)
                bits = nullptr;
            // This frees the X pixel data too, so it comes after the conversion into the separate
            // DIB buffer.
            XDestroyImage(img);
        }
    }
    DeleteDC(hTmp);
    return bits;
}

}  // namespace

// Replaces the context's output fields directly instead of going through SelectObject, and sets
// pixmap and window alike. The earlier pixmap is returned so that the caller can put it back; 0
// also comes back when there is no such context.
uint32_t SelectGCObject(PDGraphicContext* pGC, uint32_t hGCObject)
{
    CGraphicContext* pCtx = DvGetGraphicContext(HandleOf(pGC));
    if (!pCtx)
        return 0;
    const uint32_t old = uint32_t(pCtx->m_struXvAsce.pxOutput);
    pCtx->m_struXvAsce.pxOutput = hGCObject;
    pCtx->m_struXvAsce.winOutput = hGCObject;
    return old;
}

void DeleteGC(PDGraphicContext* pGC)
{
    if (pGC)
        DeleteDC(*pGC);
}

uint32_t CreateGCBitmap(PDGraphicContext* pGC, uint32_t nWidth, uint32_t nHeight)
{
    return CreateCompatibleBitmap(HandleOf(pGC), int(nWidth), int(nHeight));
}

// Frees through XFreePixmap, so only pixmaps belong here; the regions in this code go through
// DeleteObject instead.
void DeleteGCObject(uint32_t hObject)
{
    if (hObject && g_pDvDisplay)
        XFreePixmap(g_pDvDisplay, hObject);
}

// Converts the two corners in place and keeps their roles: the corners are not sorted afterwards.
int PDRectLPtoDP(PDGraphicContext* pGC, PDRect* pRect)
{
    if (!pRect)
        return 0;
    POINT pts[2] = {{pRect->left, pRect->top}, {pRect->right, pRect->bottom}};
    SIGNEDLPtoDP(HandleOf(pGC), pts, 2);
    *pRect = {pts[0].x, pts[0].y, pts[1].x, pts[1].y};
    return 1;
}

// Takes logical coordinates and converts each edge to device pixels before building the region,
// which lives only for this call.
void IntersectGCClipRect(PDGraphicContext* pGC, int32_t nLeft, int32_t nTop, int32_t nRight, int32_t nBottom)
{
    const HDC hdc = HandleOf(pGC);
    if (!hdc)
        return;
    const ULONG rgn = CreateRectRgn(TWIPToX(nLeft, hdc), TWIPToY(nTop, hdc), TWIPToX(nRight, hdc),
                                    TWIPToY(nBottom, hdc));
    ExtSelectClipRgn(hdc, rgn, 3);
    DeleteObject(rgn);
}

// Uses the signed conversions, unlike IntersectGCClipRect, so edges left of or above the origin go
// through as negative values.
void ExcludeGCClipRect(PDGraphicContext* pGC, int32_t nLeft, int32_t nTop, int32_t nRight, int32_t nBottom)
{
    const HDC hdc = HandleOf(pGC);
    if (!hdc)
        return;
    const ULONG rgn = CreateRectRgn(int(SIGNEDTWIPToX(nLeft, hdc)), int(SIGNEDTWIPToY(nTop, hdc)),
                                    int(SIGNEDTWIPToX(nRight, hdc)), int(SIGNEDTWIPToY(nBottom, hdc)));
    ExtSelectClipRgn(hdc, rgn, 1);
    DeleteObject(rgn);
}

// The result is the save level to hand to RestoreGCState later; 0 means there was no context.
int SaveGCState(PDGraphicContext* pGC)
{
    const HDC hdc = HandleOf(pGC);
    return hdc ? SaveDC(hdc) : 0;
}

void RestoreGCState(PDGraphicContext* pGC, int nSaved)
{
    if (const HDC hdc = HandleOf(pGC))
        RestoreDC(hdc, nSaved);
}

// Like IntersectGCClipRect but with the signed conversions, each result being narrowed to 16 bits,
// the width of a coordinate in X drawing requests.
void IntersectGCClipSignedRect(PDGraphicContext* pGC, int32_t nLeft, int32_t nTop, int32_t nRight, int32_t nBottom)
{
    const HDC hdc = HandleOf(pGC);
    if (!hdc)
        return;
    auto x = [&](int32_t v) { return int16_t(SIGNEDTWIPToX(v, hdc)); };
    auto y = [&](int32_t v) { return int16_t(SIGNEDTWIPToY(v, hdc)); };
    const ULONG rgn = CreateRectRgn(x(nLeft), y(nTop), x(nRight), y(nBottom));
    ExtSelectClipRgn(hdc, rgn, 3);
    DeleteObject(rgn);
}

void RemoveClipRgn(PDGraphicContext* pGC)
{
    if (pGC)
        SelectClipRgn(*pGC, 0);
}

// Draws straight through X, so the rectangle is taken as output pixels with no mapping applied. A
// null rectangle fills the full width and height of the context. The context's foreground colour
// stays changed afterwards.
void SolidFill(PDGraphicContext* pGC, PDColor* pFillColor, PDRect* pFillRect)
{
    CGraphicContext* pCtx = DvGetGraphicContext(HandleOf(pGC));
    if (!pCtx || !pFillColor)
        return;
    tagXvAsce& as = pCtx->m_struXvAsce;
    if (!as.dpyOutput || !as.gc)
        return;
    XSetForeground(as.dpyOutput, as.gc,
                   XGetColor(as.dpyOutput, &as.palDefault, pFillColor->red, pFillColor->green, pFillColor->blue));
    int x = 0, y = 0;
    unsigned w = unsigned(as.width), h = unsigned(as.height);
    if (pFillRect) {
        x = pFillRect->left;
        y = pFillRect->top;
        // The difference is taken in 64 bits because two extreme 32-bit edges could overflow an
        // int.
        w = unsigned(std::abs(int64_t(pFillRect->right) - pFillRect->left));
        h = unsigned(std::abs(int64_t(pFillRect->bottom) - pFillRect->top));
    }
    // An empty rectangle asks for no request at all.
    if (w && h)
        XFillRectangle(as.dpyOutput, XvGetOutput(&as), as.gc, x, y, w, h);
}

// On success the caller owns both the new context and the bitmap and has to delete them; on 0 the
// two outputs are not written. The rectangle is in device pixels, since it is used unconverted
// after the mode switch.
int CopyGC(uint32_t* pDestGC, uint32_t* pDestBitmap, PDGraphicContext* pSrcGC, PDRect* pClipRect)
{
    const HDC hSrc = HandleOf(pSrcGC);
    if (!pClipRect || !pDestGC || !pDestBitmap || !hSrc || pClipRect->left > pClipRect->right ||
        pClipRect->top > pClipRect->bottom)
        return 0;
    const HDC hNew = CreateCompatibleDC(hSrc);
    if (!hNew)
        return 0;
    const int w = pClipRect->right - pClipRect->left, h = pClipRect->bottom - pClipRect->top;
    const HBITMAP hBmp = CreateCompatibleBitmap(hSrc, w, h);
    if (!hBmp) {
        DeleteDC(hNew);
        return 0;
    }
    {
        // The inner block ends the guards before the handles are given out, so the new context
        // leaves with its own mapping mode.
        DeviceMode src(hSrc), dst(hNew);
        const ULONG old = SelectObject(hNew, hBmp);
        BitBlt(hNew, 0, 0, w, h, hSrc, pClipRect->left, pClipRect->top, SRCCOPY, 0);
        // The bitmap is handed over unselected, so the caller has to select it before using it
        // through the new context.
        SelectObject(hNew, old);
    }
    *pDestGC = hNew;
    *pDestBitmap = hBmp;
    return 1;
}

int DisplayGCBitmap(PDGraphicContext* pDestGC, PDGraphicContext* pSrcGC, uint32_t hSrcBitmap, PDRect* pDestRect,
                    PDPoint* pSrcPosition)
{
    const HDC hDst = HandleOf(pDestGC);
    if (!hDst || !pDestRect || !pSrcPosition)
        return 1;
    const HDC hSrcGiven = HandleOf(pSrcGC);
    POINT pts[3] = {{pDestRect->left, pDestRect->top},
                    {pDestRect->right, pDestRect->bottom},
                    {pSrcPosition->x, pSrcPosition->y}};
    // The points have to be converted before the guards below switch the mode, or the logical
    // mapping would be lost. One mapping serves all three points: the source context's when it is
    // given, else the destination's.
    SIGNEDLPtoDP(hSrcGiven ? hSrcGiven : hDst, pts, 3);

    DeviceMode dst(hDst);
    SourceContext source(hSrcGiven, hDst);
    const HDC hSrc = source.Get();
    {
        // In an inner block, so the source gets its former bitmap back before the flush and before
        // a temporary context goes.
        Selected bitmap(hSrc, hSrcBitmap);
        BitBlt(hDst, pts[0].x, pts[0].y, pts[1].x - pts[0].x, pts[1].y - pts[0].y, hSrc, pts[2].x, pts[2].y,
               SRCCOPY, 0);
    }
    if (g_pDvDisplay)
        XFlush(g_pDvDisplay);
    return 1;
}

// Selects the target bitmap for the time of the copy, then works as DisplayGCBitmap does. The
// result is 0 in every case, so it tells nothing about success.
int CopyGCBitmap(PDGraphicContext* pDestGC, uint32_t hDestBitmap, PDGraphicContext* pSrcGC, uint32_t hSrcBitmap,
                 PDRect* pDestRect, PDPoint* pSrcPosition)
{
    Selected into(HandleOf(pDestGC), hDestBitmap);
    DisplayGCBitmap(pDestGC, pSrcGC, hSrcBitmap, pDestRect, pSrcPosition);
    return 0;
}

// One rectangle serves as both source and destination position, so pixels keep their place. A null
// rectangle copies the whole bitmap from 0, 0, and the call then returns 0 if the bitmap's size
// cannot be read.
int DisplayBitmap(PDGraphicContext* pGC, PDGraphicContext* pMemoryGC, uint32_t hBitmap, PDRect* pRect,
                  int32_t nMargin, void*, uint32_t)
{
    const HDC hdc = HandleOf(pGC);
    if (!hdc)
        return 0;
    const HDC hMemGiven = HandleOf(pMemoryGC);
    PDRect rc = {};
    if (pRect) {
        rc = *pRect;
        // Converted while the contexts still have their own mapping; the device mode starts
        // further down.
        PDRectLPtoDP(hMemGiven ? pMemoryGC : pGC, &rc);
        // The margin is added after the conversion, so it counts device pixels: an extent of 10 to
        // 50 with margin 2 becomes 8 to 52.
        if (nMargin) {
            rc.left -= nMargin;
            rc.top -= nMargin;
            rc.right += nMargin;
            rc.bottom += nMargin;
        }
    }
    DeviceMode dst(hdc);
    SourceContext memory(hMemGiven, hdc);
    const HDC hMem = memory.Get();
    const ULONG old = SelectObject(hMem, hBitmap);
    int result = 1;
    if (pRect) {
        BitBlt(hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, hMem, rc.left, rc.top, SRCCOPY, 0);
    } else {
        // With no rectangle the extent comes from the X server, since a handle alone carries no
        // size.
        unsigned w = 0, h = 0;
        if (GeometryOf(hBitmap, w, h))
            BitBlt(hdc, 0, 0, int(w), int(h), hMem, 0, 0, SRCCOPY, 0);
        else
            result = 0;
    }
    // The former selection has to return before the SourceContext destructor deletes a temporary
    // context.
    SelectObject(hMem, old);
    if (g_pDvDisplay)
        XFlush(g_pDvDisplay);
    return result;
}

// Returns 1 whatever DisplayBitmap reports, so a caller cannot learn from it that the copy failed.
int CopyBitmap(PDGraphicContext* pDestGC, uint32_t hDestBitmap, PDGraphicContext* pSrcGC, uint32_t hSrcBitmap,
               PDRect* pRect, int32_t nMargin)
{
    Selected into(HandleOf(pDestGC), hDestBitmap);
    DisplayBitmap(pDestGC, pSrcGC, hSrcBitmap, pRect, nMargin);
    return 1;
}

// Position and size are already device pixels and the source is read from 0, 0. Unlike the display
// calls, it does not flush the X connection.
int PDCopyDeviceArea(PDGraphicContext* pDestGC, int x, int y, int w, int h, uint32_t hSrcBitmap)
{
    const HDC hDst = HandleOf(pDestGC);
    if (!hDst || !hSrcBitmap || w <= 0 || h <= 0)
        return 0;
    DeviceMode dst(hDst);
    SourceContext source(0, hDst);
    const HDC hSrc = source.Get();
    if (!hSrc)
        return 0;
    {
        Selected bitmap(hSrc, hSrcBitmap);
        BitBlt(hDst, x, y, w, h, hSrc, 0, 0, SRCCOPY, 0);
    }
    return 1;
}

// The new bitmap belongs to the caller, who frees it with DeleteGCObject. Its size comes from the
// source pixmap, and 0 is returned when that cannot be read.
uint32_t CloneBitmap(PDGraphicContext* pGC, uint32_t hSrcBitmap)
{
    if (!pGC || !hSrcBitmap)
        return 0;
    // The copy's context draws for the application the target draws for.
    HDC hTmp = CreateCompatibleDC(0, DvGetDrawApp(*pGC));
    if (!hTmp)
        return 0;
    unsigned w = 0, h = 0;
    if (!GeometryOf(hSrcBitmap, w, h)) {
        DeleteDC(hTmp);
        return 0;
    }
    const HBITMAP hNew = CreateCompatibleBitmap(*pGC, int(w), int(h));
    if (hNew) {
        // Selected ahead of CopyBitmap, whose own guard then finds it current and leaves the
        // selection alone. The null rectangle asks for the whole bitmap.
        const ULONG old = SelectObject(hTmp, hNew);
        CopyBitmap(&hTmp, hNew, nullptr, hSrcBitmap, nullptr, 0);
        SelectObject(hTmp, old);
    }
    DeleteDC(hTmp);
    return hNew;
}

int AlphaBlend(PDGraphicContext* pDestGC, PDGraphicContext* pSrcGC, PDRect* pBlendRect, float fAlpha)
{
    const HDC hDst = HandleOf(pDestGC), hSrc = HandleOf(pSrcGC);
    if (fAlpha >= 0.99f || !hDst || !hSrc || !pBlendRect)
        return 0;
    DeviceMode dst(hDst), src(hSrc);
    const int x = pBlendRect->left, y = pBlendRect->top;
    const int w = pBlendRect->right - pBlendRect->left, h = pBlendRect->bottom - pBlendRect->top;
    if (fAlpha <= 0.01f) {
        BitBlt(hDst, x, y, w, h, hSrc, 0, 0, SRCCOPY, 0);
        return 0;
    }
    if (w <= 0 || h <= 0)
        return 0;
    BITMAPINFO bmi;
    FillDibHeader(bmi, w, h);
    const uint64_t stride = PDDibStride(24, w);
    const uint64_t size = stride * uint64_t(h);
    // Tested in 64 bits before the sizes are narrowed to DWORD for the allocations below.
    if (size + 10 >= kPDMaxImageBytes)
        return 0;
    uint8_t* pSrcBits = static_cast<uint8_t*>(PDAllocMem(DWORD(size + 10)));
    uint8_t* pDstBits = static_cast<uint8_t*>(PDAllocMem(DWORD(size + 10)));
    bool ok = pSrcBits && pDstBits &&
              GetDIBits(hSrc, GetCurrentObject(hSrc), 0, UINT(h), pSrcBits, &bmi, 0) == h;
    if (ok) {
        const HBITMAP hTmp = CreateCompatibleBitmap(hDst, w, h);
        // The source context is borrowed to hold a copy of the destination area, because GetDIBits
        // reads from a bitmap. The source pixels have already been fetched, and the old selection
        // returns before the copy is deleted.
        const ULONG old = SelectObject(hSrc, hTmp);
        BitBlt(hSrc, 0, 0, w, h, hDst, x, y, SRCCOPY, 0);
        // GetDIBits may write to the header it is given, so each use starts from a fresh one.
        FillDibHeader(bmi, w, h);
        ok = hTmp && GetDIBits(hSrc, hTmp, 0, UINT(h), pDstBits, &bmi, 0) == h;
        SelectObject(hSrc, old);
        DeleteObject(hTmp);
    }
    if (!ok) {
        PDFreeMem(pSrcBits);
        PDFreeMem(pDstBits);
        return 0;
    }
    // The weights always add up to 1024, so a result cannot pass 255. With fAlpha 0.25, a is 256
    // and b 768; source 200 over destination 100 gives (153600 + 25600) >> 10 = 175.
    const uint32_t a = uint32_t(fAlpha * 1024 + 0.5f), b = 1024 - a;
    for (int row = 0; row < h; ++row) {
        const uint8_t* s = pSrcBits + uint64_t(row) * stride;
        uint8_t* d = pDstBits + uint64_t(row) * stride;
        // Counts colour bytes only and leaves the row padding alone.
        for (int i = 0; i < w * 3; ++i)
            d[i] = uint8_t((s[i] * b + d[i] * a) >> 10);
    }
    FillDibHeader(bmi, w, h);
    SetDIBitsToDevice(hDst, x, y, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), pDstBits, &bmi, 0);
    PDFreeMem(pSrcBits);
    PDFreeMem(pDstBits);
    return 1;
}

// Copies the source from 0, 0 through a one-bit mask. Only the left and top of pMaskRect are used;
// the size copied is that of the mask. The result is 1 once the arguments pass and the buffer is
// allocated, even if no mask pixmap could be made.
int MaskBitmap(PDGraphicContext* pDestGC, PDGraphicContext* pSrcGC, PDRect* pMaskRect, uint16_t nMaskWidth,
               uint16_t nMaskHeight, const uint8_t* pMaskBits, uint8_t)
{
    CGraphicContext* pDst = DvGetGraphicContext(HandleOf(pDestGC));
    CGraphicContext* pSrc = DvGetGraphicContext(HandleOf(pSrcGC));
    if (!pDst || !pSrc || !pMaskRect || !pMaskBits || !nMaskWidth || !nMaskHeight)
        return 0;
    // Mask rows are padded to 16 bits: a width of 16 takes 2 bytes, a width of 17 takes 4.
    const size_t rowBytes = size_t((nMaskWidth + 15) >> 4) * 2;
    const size_t size = rowBytes * nMaskHeight;
    uint8_t* buf = static_cast<uint8_t*>(PDAllocMem0(DWORD(size)));
    if (!buf)
        return 0;
    // The bits are inverted in a copy, so the caller's mask stays as it was.
    for (size_t i = 0; i < size; ++i)
        buf[i] = uint8_t(~pMaskBits[i]);
    tagXvAsce& dst = pDst->m_struXvAsce;
    Display* dpy = dst.dpyOutput;
    const Drawable out = XvGetOutput(&dst);
    Pixmap mask = 0;
    if (dpy && out)
        XCreateBitmapFromDIB(dpy, out, nMaskWidth, nMaskHeight, buf, &mask);
    PDFreeMem(buf);
    if (mask && dst.gc) {
        // X draws only where the clip mask holds 1. The origin set next moves the mask's corner to
        // the target position, which would otherwise be 0, 0 of the output.
        XSetClipMask(dpy, dst.gc, mask);
        XSetClipOrigin(dpy, dst.gc, pMaskRect->left, pMaskRect->top);
        // The last stroke through this context may have left another function.
        XSetFunction(dpy, dst.gc, GXcopy);
        XCopyArea(dpy, XvGetOutput(&pSrc->m_struXvAsce), out, dst.gc, 0, 0, nMaskWidth, nMaskHeight,
                  pMaskRect->left, pMaskRect->top);
        // Later drawing through this context must not stay masked.
        XSetClipMask(dpy, dst.gc, None);
        XSetClipOrigin(dpy, dst.gc, 0, 0);
    }
    if (mask)
        XFreePixmap(dpy, mask);
    return 1;
}

// Refuses rectangles with reversed edges, which MaskRotateBitmap24 on its own would accept by
// taking absolute sizes.
int MaskRotateBitmap(PDGraphicContext* pDestGC, PDGraphicContext* pSrcGC, float fDegree, PDRect* pDrawingRect,
                     PDRect* pBackgroundRect, PDColor crMask)
{
    if (!pDrawingRect || !pBackgroundRect || pDrawingRect->left > pDrawingRect->right ||
        pDrawingRect->top > pDrawingRect->bottom || pBackgroundRect->left > pBackgroundRect->right ||
        pBackgroundRect->top > pBackgroundRect->bottom)
        return 0;
    return MaskRotateBitmap24(pDestGC, pSrcGC, fDegree, pDrawingRect, pBackgroundRect, crMask);
}

// The rows run bottom-up and the caller frees the buffer with PDFreeMem. Null comes back for an
// empty size, for one at or above the image limit, and when neither context has a display and a
// drawable.
uint8_t* PDReadArea24(PDGraphicContext* pGC, int w, int h)
{
    const HDC hdc = HandleOf(pGC);
    CGraphicContext* pCtx = DvGetGraphicContext(hdc);
    if (!pCtx || w <= 0 || h <= 0 || PDDibStride(24, w) * uint64_t(h) + 10 >= kPDMaxImageBytes)
        return nullptr;
    // A memory context may know no display of its own: the viewer's serves.
    tagXvAsce& as = pCtx->m_struXvAsce.dpyOutput ? pCtx->m_struXvAsce : stru_XvAsce;
    const Drawable onto = XvGetOutput(&as);
    if (!as.dpyOutput || !onto)
        return nullptr;
    DeviceMode mode(hdc);
    return ReadArea24(hdc, as.dpyOutput, onto, as.visualDepth, &as.palDefault, w, h);
}

// On entry the destination holds the drawing to rotate and the source holds the background. The
// rotated drawing is laid over the background in memory and the result is drawn to the destination
// at 0, 0. Only the sizes of the two rectangles count, not their positions.
int MaskRotateBitmap24(PDGraphicContext* pDestGC, PDGraphicContext* pSrcGC, float fDegree, PDRect* pDrawingRect,
                       PDRect* pBackgroundRect, PDColor crMask)
{
    const HDC hDst = HandleOf(pDestGC), hSrc = HandleOf(pSrcGC);
    CGraphicContext* pDst = DvGetGraphicContext(hDst);
    if (!pDst || !DvGetGraphicContext(hSrc) || !pDrawingRect || !pBackgroundRect)
        return 0;
    tagXvAsce& as = pDst->m_struXvAsce;
    Display* dpy = as.dpyOutput;
    const Drawable onto = XvGetOutput(&as);
    if (!dpy || !onto)
        return 0;
    DeviceMode dst(hDst), src(hSrc);
    const int bw = std::abs(pBackgroundRect->right - pBackgroundRect->left);
    const int bh = std::abs(pBackgroundRect->bottom - pBackgroundRect->top);
    const int dw = std::abs(pDrawingRect->right - pDrawingRect->left);
    const int dh = std::abs(pDrawingRect->bottom - pDrawingRect->top);
    if (!bw || !bh || !dw || !dh)
        return 0;

    uint8_t* pBack = ReadArea24(hSrc, dpy, onto, as.visualDepth, &as.palDefault, bw, bh);
    // Read only when the background was, so a non-null pDraw also proves pBack further down.
    uint8_t* pDraw = pBack ? ReadArea24(hDst, dpy, onto, as.visualDepth, &as.palDefault, dw, dh) : nullptr;
    uint8_t* pRot = nullptr;
    int rw = 0, rh = 0;
    // Packs the mask colour as 0x00BBGGRR: red 255, green 0, blue 128 becomes 0x008000FF.
    const uint32_t crFlag = uint32_t(crMask.red) | uint32_t(crMask.green) << 8 | uint32_t(crMask.blue) << 16;
    int result = 0;
    if (pDraw && RotateBitmap(dw, dh, 24, nullptr, pDraw, -fDegree, &rw, &rh, &pRot, crFlag) == kPDImageOk && pRot) {
        // The overlay is cut to the background and centred where it is smaller. For a background
        // 100 wide, a rotated width of 60 starts at column 20; a width of 140 starts at 0 and only
        // its first 100 columns are used.
        const int cw = rw < bw ? rw : bw, ch = rh < bh ? rh : bh;
        const int ox = rw <= bw ? (bw - rw) >> 1 : 0, oy = rh <= bh ? (bh - rh) >> 1 : 0;
        const uint64_t rStride = PDDibStride(24, rw), bStride = PDDibStride(24, bw);
        for (int row = 0; row < ch; ++row) {
            const uint8_t* s = pRot + uint64_t(row) * rStride;
            uint8_t* d = pBack + uint64_t(row + oy) * bStride + uint64_t(ox) * 3;
            for (int col = 0; col < cw; ++col, s += 3, d += 3) {
                // DIB pixels lie in memory as blue, green, red. A pixel equal to the mask colour
                // is skipped, so the background shows through there.
                if (s[0] != crMask.blue || s[1] != crMask.green || s[2] != crMask.red) {
                    d[0] = s[0];
                    d[1] = s[1];
                    d[2] = s[2];
                }
            }
        }
        XImage* img = nullptr;
        const tagTSColor black = {0, 0, 0};
        if (XImageFromTsDIB(dpy, &as.palDefault, bw, bh, 24, black, black, nullptr, pBack, &img, -1, 0) == DIB_OK &&
            img) {
            Pixmap px = 0;
            if (XPixmapFromImage(dpy, onto, bw, bh, img, &px) == 0 && px) {
                const HDC hTmp = CreateCompatibleDC(hSrc);
                if (hTmp) {
                    SelectObject(hTmp, ULONG(px));
                    BitBlt(hDst, 0, 0, pBackgroundRect->right - pBackgroundRect->left,
                           pBackgroundRect->bottom - pBackgroundRect->top, hTmp, 0, 0, SRCCOPY, 0);
                    // The context goes first, because the pixmap freed below is still selected in
                    // it.
                    DeleteDC(hTmp);
                    result = 1;
                }
                XFreePixmap(dpy, px);
            }
            XDestroyImage(img);
        }
    }
    // The rotated buffer is released with free and the two read buffers with PDFreeMem; the calls
    // must not be swapped.
    std::free(pRot);
    PDFreeMem(pDraw);
    PDFreeMem(pBack);
    return result;
}

int MaskRotateBitmap16(PDGraphicContext*, PDGraphicContext*, float, PDRect*, PDRect*, PDColor) { return 1; }

int SkewBitmapX(PDGraphicContext*, PDGraphicContext*, PDRect*, PDRect*, float, PDColor) { return 0; }

int GetDeviceBitsPixel() { return 0; }

// Right-angle rotation of points, rectangles and pixmaps of a shared page.
#include "docshare/model/PDRotate.h"

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/DIBImage.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/PDDrawApp.h"
#include "docshare/model/PDAnnotTurned.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"

#include <algorithm>
#include <cstring>

namespace {

// Brings a degree into 0 to 359. The remainder keeps the sign of its operand, hence the added
// circle: -90 stays -90, then becomes 270.
int NormalDegree(int nDegree)
{
    return ((nDegree % 360) + 360) % 360;
}

CPDWbPage* ActiveCurrentPage(IPDApp* pApp)
{
    CPDDocument* pDoc = pApp ? pApp->GetActiveDoc() : nullptr;
    return pDoc ? pDoc->GetCurrentPage() : nullptr;
}

// Width and height of the page the rotated view shows.
void RotationArea(const tagPDSize* pPage, int nDegree, int32_t* pWidth, int32_t* pHeight)
{
    const bool bTurned = nDegree == 90 || nDegree == 270;
    *pWidth = bTurned ? pPage->height : pPage->width;
    *pHeight = bTurned ? pPage->width : pPage->height;
}

}  // namespace

// The turn that completes the circle: 90 gives 270, while -90 is first read as 270 and gives 90.
int PDRotate::GetReverseDegree(int nDegree)
{
    return nDegree == 0 ? 0 : 360 - NormalDegree(nDegree);
}

// Turns clockwise, y pointing down, within a source area of nWidth by nHeight. In an area of 100
// by 50, (10, 20) turned by 90 becomes (30, 10) in one of 50 by 100. A degree other than these
// four leaves the destination untouched.
void PDRotate::RotatePoint(const tagPDPoint* pptSrc, int32_t nWidth, int32_t nHeight, int nDegree,
                           tagPDPoint* pptDst)
{
    if (!pptSrc || !pptDst)
        return;
    // The copy lets source and destination be the same point, as RotateOnePoint passes them.
    const tagPDPoint p = *pptSrc;
    switch (nDegree) {
    case 0:
        *pptDst = p;
        break;
    case 90:
        *pptDst = {nHeight - p.y, p.x};
        break;
    case 180:
        *pptDst = {nWidth - p.x, nHeight - p.y};
        break;
    case 270:
        *pptDst = {p.y, nWidth - p.x};
        break;
    default:
        break;
    }
}

void PDRotate::RotateRect(const tagPDRect* prcSrc, int32_t nWidth, int32_t nHeight, int nDegree, tagPDRect* prcDst)
{
    if (!prcSrc || !prcDst)
        return;
    const tagPDRect r = *prcSrc;
    switch (nDegree) {
    case 0:
        *prcDst = r;
        break;
    // The edges change roles so that left stays below right and top below bottom: in an area of
    // 100 by 50, left 10, top 20, right 30, bottom 40 becomes 10, 10, 30, 30.
    case 90:
        *prcDst = {nHeight - r.bottom, r.left, nHeight - r.top, r.right};
        break;
    case 180:
        *prcDst = {nWidth - r.right, nHeight - r.bottom, nWidth - r.left, nHeight - r.top};
        break;
    case 270:
        *prcDst = {r.top, nWidth - r.right, r.bottom, nWidth - r.left};
        break;
    default:
        break;
    }
}

// pPage is the size of the area the point lands in, so the source area has its sides swapped at 90
// and 270. For a page of 100 by 50 and 90 degrees, (10, 20) is read in an area of 50 by 100 and
// becomes (80, 10).
void PDRotate::RotateOnePoint(const tagPDSize* pPage, const tagPDSize*, tagPDPoint* pPoint, int nDegree)
{
    if (!pPage || !pPoint || nDegree == 0)
        return;
    int32_t w, h;
    RotationArea(pPage, nDegree, &w, &h);
    RotatePoint(pPoint, w, h, nDegree, pPoint);
}

void PDRotate::RotateOneRect(const tagPDSize* pPage, const tagPDSize*, tagPDRect* pRect, int nDegree)
{
    if (!pPage || !pRect)
        return;
    int32_t w, h;
    RotationArea(pPage, nDegree, &w, &h);
    RotateRect(pRect, w, h, nDegree, pRect);
}

namespace {

// Without an application, active document, current page or page header the page counts as not
// turned.
int CurrentPageDegree(IPDApp* pApp)
{
    CPDWbPage* pPage = ActiveCurrentPage(pApp);
    CPDWbPageHeader* pHeader = pPage ? pPage->GetPDPageHeader() : nullptr;
    return pHeader ? pHeader->GetDocumentRotationDegree() : 0;
}

// The two sizes are filled independently, and one that cannot be had is left as it was, so a
// caller has to set both beforehand, as Delta does.
void PageAndClientSize(IPDApp* pApp, tagPDSize* pPage, tagPDSize* pClient)
{
    CPDWbPage* pCurrent = ActiveCurrentPage(pApp);
    if (pPage && pCurrent) {
        pPage->width = TWIPX(pCurrent->GetPageWidth(), pApp);
        pPage->height = TWIPY(pCurrent->GetPageHeight(), pApp);
    }
    RECT rc;
    if (pClient && pApp && pApp->GetWbViewClientRect(rc)) {
        pClient->width = rc.right - rc.left;
        pClient->height = rc.bottom - rc.top;
    }
}

// The room the client area leaves along the page's own axes, negative where the page is larger.
// With a page of 800 by 600 and a client area of 1000 by 700, 180 gives (200, 100), 270 gives
// (-100, 0) and 90 gives (0, 400).
void Delta(IPDApp* pApp, tagPDSize* pSize)
{
    if (!pSize)
        return;
    tagPDSize page = {0, 0}, client = {0, 0};
    PageAndClientSize(pApp, &page, &client);
    switch (CurrentPageDegree(pApp)) {
    case 180:
        *pSize = {client.width - page.width, client.height - page.height};
        break;
    case 270:
        *pSize = {client.height - page.width, 0};
        break;
    case 90:
        *pSize = {0, client.width - page.height};
        break;
    default:
        *pSize = {0, 0};
        break;
    }
}

// Reads the source pixmap into 32-bit pixels, moves them one by one and makes a new pixmap from
// the result. The source is only read, and 0 means failure.
uint32_t TurnedBitmap(IPDDrawApp* pApp, uint32_t hSrcBmp, int nAngle, int nWidth, int nHeight, tagPDRect* pRect)
{
    Display* dpy = g_pDvDisplay;
    if (!hSrcBmp || !dpy || nAngle % 90 != 0 || nWidth <= 0 || nHeight <= 0)
        return 0;
    const int angle = NormalDegree(nAngle);
    const bool bTurned = angle == 90 || angle == 270;
    const int W = bTurned ? nHeight : nWidth;
    const int H = bTurned ? nWidth : nHeight;
    tagPDRect rc = {0, 0, nWidth, nHeight};
    // The part to copy is clamped to the bitmap, which keeps the loops below inside both buffers,
    // and is handed back in source coordinates, not turned.
    if (pRect) {
        rc.left = std::min(std::max(pRect->left, 0), nWidth);
        rc.right = std::min(std::max(pRect->right, 0), nWidth);
        rc.top = std::min(std::max(pRect->top, 0), nHeight);
        rc.bottom = std::min(std::max(pRect->bottom, 0), nHeight);
        *pRect = rc;
    }
    XImage* img = SafeXGetImage(dpy, hSrcBmp, 0, 0, unsigned(nWidth), unsigned(nHeight), AllPlanes, ZPixmap);
    if (!img)
        return 0;
    uint8_t* pSrc = nullptr;
    // An image of another size counts as a failed read, since the copy indexes the pixels by
    // nWidth and nHeight.
    const int rcRead =
        img->width == nWidth && img->height == nHeight
            ? RotateCreateDIB32FromXImage(nWidth, nHeight, img->bits_per_pixel, img->bytes_per_line,
                                          reinterpret_cast<const uint8_t*>(img->data), &pSrc)
            : 1;
    XDestroyImage(img);
    if (rcRead != 0 || !pSrc)
        return 0;
    const size_t nBytes = size_t(4) * size_t(W) * size_t(H);
    auto* pDst = static_cast<uint8_t*>(PDAllocMem(DWORD(nBytes)));
    if (!pDst) {
        PDFreeMem(pSrc);
        return 0;
    }
    // The result has the full turned size, so pixels outside the rectangle stay zero.
    std::memset(pDst, 0, nBytes);
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x) {
            int cx, cy;
            switch (angle) {
            case 90:
                // Pixels, unlike the points of RotatePoint, need the -1: in a bitmap of 4 by 3, W
                // is 3, so pixel (0, 0) goes to (2, 0) and (3, 2) to (0, 3).
                cx = W - 1 - y;
                cy = x;
                break;
            case 180:
                cx = nWidth - 1 - x;
                cy = H - 1 - y;
                break;
            case 270:
                cx = y;
                cy = H - 1 - x;
                break;
            default:
                cx = x;
                cy = y;
                break;
            }
            // Rows are packed without padding at 4 bytes a pixel, W pixels to a row in the
            // destination and nWidth in the source.
            std::memcpy(pDst + (size_t(cy) * size_t(W) + size_t(cx)) * 4, pSrc + (size_t(y) * size_t(nWidth) + size_t(x)) * 4,
                        4);
        }
    }
    PDFreeMem(pSrc);
    // Without a view window no pixmap is made and the result stays 0, but the pixel buffer is
    // still freed.
    const Window win = pApp ? pApp->GetWbViewWindow() : 0;
    Pixmap px = 0;
    if (win)
        RotateXPixmapFromDIB32(dpy, win, W, H, pDst, &px);
    PDFreeMem(pDst);
    return uint32_t(px);
}

}  // namespace

int PDRotate::GetCurrentPageDegree()
{
    return CurrentPageDegree(PDModuleApp());
}

void PDRotate::GetPageAndClientSize(tagPDSize* pPage, tagPDSize* pClient)
{
    PageAndClientSize(PDModuleApp(), pPage, pClient);
}

void PDRotate::GetDelta(tagPDSize* pSize)
{
    Delta(PDModuleApp(), pSize);
}

uint32_t PDRotate::RotateBitmap(uint32_t hSrcBmp, int nAngle, int nWidth, int nHeight, tagPDRect* pRect)
{
    return TurnedBitmap(PDModuleDrawApp(), hSrcBmp, nAngle, nWidth, nHeight, pRect);
}

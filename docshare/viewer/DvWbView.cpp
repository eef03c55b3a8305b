// The page view's painting, snapshots, contexts and timers.
#include "docshare/viewer/DvWbView.h"

#include "docshare/model/PDRotate.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/gdi/x11/XTimer.h"
#include "docshare/model/PDAnimContext.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/gdi/x11/XFrameOutput.h"
#include "docshare/viewer/DvDrawingTools.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/common/pdcommon/PDTrace.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The page timer runs from construction until Cleanup with this period. The real-paint delay is
// counted from the latest postponed paint, because OnPaint restarts that timer.
constexpr unsigned long kPageTimerPeriod = 300;
constexpr unsigned long kRealPaintDelay = 500;
// A document of this application type shows screen video.
constexpr int kAppTypeScreenVideo = 4;

// Whether a page image of w x h pixels may be made.
bool ImageSizeFits(int64_t w, int64_t h)
{
    // The side limits are tested before the product, so w * h is formed from bounded positive
    // numbers in 64 bits and cannot overflow as an int product could.
    return w > 0 && h > 0 && w <= DV_MAX_IMAGE_SIDE && h <= DV_MAX_IMAGE_SIDE && w * h <= DV_MAX_IMAGE_PIXELS;
}

// A trace line of the text and a page's address in hexadecimal; a text
// that does not end in "0x" gets the prefix before the digits.
void TracePage(const char* pText, const void* pPage)
{
    const size_t n = std::strlen(pText);
    // The length test keeps pText + n - 2 from pointing before the start of a short text. A text
    // ending in "pDocPage=" with a null page is traced as "pDocPage=0x0", while one ending in
    // "pDocPage0x" gets just the digits added.
    const bool bPrefixed = n >= 2 && std::strcmp(pText + n - 2, "0x") == 0;
    char achLine[96];
    std::snprintf(achLine, sizeof achLine, "%s%s%" PRIxPTR, pText, bPrefixed ? "" : "0x",
                  reinterpret_cast<uintptr_t>(pPage));
    PDTraceInfo(achLine);
}

// Returns 0 without a display or window, or when the size does not fit. The caller owns the pixmap
// and must free it or pass it on. The depth is the shared visualDepth, because XCopyArea demands
// equal depths at both ends.
Pixmap NewPixmap(Window win, int w, int h)
{
    if (!g_pDvDisplay || !win || !ImageSizeFits(w, h))
        return 0;
    return XCreatePixmap(g_pDvDisplay, win, unsigned(w), unsigned(h), unsigned(stru_XvAsce.visualDepth));
}

// A plain copy between pixmaps, with a graphics context of its own: the
// contexts' own carry the clip regions of the last drawing.
void CopyArea(Drawable src, Drawable dst, int sx, int sy, int w, int h, int dx, int dy)
{
    // Xlib takes the sizes as unsigned, so a negative width would turn into a huge one. Callers
    // rely on this test when their clipping leaves nothing to copy.
    if (!g_pDvDisplay || !src || !dst || w <= 0 || h <= 0)
        return;
    GC gc = XCreateGC(g_pDvDisplay, dst, 0, nullptr);
    if (!gc)
        return;
    XSetFunction(g_pDvDisplay, gc, GXcopy);
    XCopyArea(g_pDvDisplay, src, dst, gc, sx, sy, unsigned(w), unsigned(h), dx, dy);
    XFreeGC(g_pDvDisplay, gc);
}

// Every page snapshot the application holds: the pages in memory of its
// documents.
void DropAllSnapshots(CDvApp* pApp)
{
    if (!pApp)
        return;
    // The cast comes before the null test, which is sound since static_cast keeps a null pointer
    // null. A document that is not open is therefore simply skipped.
    auto drop = [](CPDDoc* p) {
        CPDDocument* pDoc = static_cast<CPDDocument*>(p);
        if (!pDoc)
            return;
        if (CPDWbPage* pPage = pDoc->m_pCurrentPage)
            pPage->InvalidSnapShot(1);
        if (CPDWbPage* pInfo = pDoc->GetInfoPage())
            pInfo->InvalidSnapShot(1);
    };
    drop(pApp->m_pInfoDoc);
    drop(pApp->m_pZpDoc);
    for (CPDDocument* pDoc : pApp->m_aDocs)
        drop(pDoc);
}

}  // namespace

// The view puts itself at the head of the list of live views and starts the page timer at once,
// while the cursor timer is merely created. Allocation is nothrow: a timer that could not be made
// stays null, which StopAndDelete accepts.
CDvWbView::CDvWbView(Window hWnd)
{
    m_hWnd = hWnd;
    m_pAnimationTimer = new (std::nothrow) CXPDTimer(g_pDvDisplay);
    if (m_pAnimationTimer)
        m_pAnimationTimer->SetTimer(DV_TIMER_PAGE, kPageTimerPeriod, this);
    m_pCursorTimer = new (std::nothrow) CXPDTimer(g_pDvDisplay);
    m_pNextLiveView = s_pFirstLiveView;
    s_pFirstLiveView = this;
}

// Cleanup comes first because it stops the timers that were given this view as their target, so no
// tick should arrive while the rest is taken down. The screen context is detached from its handle
// before it is deleted, so the handle does not outlive the object it stands for.
CDvWbView::~CDvWbView()
{
    PDTraceInfo("CDvWbView::~CDvWbView() Begin");
    Cleanup();
    ClearZoomStack();
    if (m_exposeBitmap && g_pDvDisplay)
        XFreePixmap(g_pDvDisplay, m_exposeBitmap);
    m_exposeBitmap = 0;
    m_hWnd = 0;
    if (m_hMediaBmp)
        DeleteObject(m_hMediaBmp);
    m_hMediaBmp = 0;
    if (m_hScreenDC)
        DvDetachGraphicContext(m_hScreenDC);
    m_hScreenDC = 0;
    DvDeleteGraphicContext(m_pScreenGC);
    StopPageAnimation();
    ReleasePreviousPageSnapShot();
    m_bIsSwitchPage = 0;
    // Walking by the address of the link rather than by the view lets one assignment unlink the
    // first entry and a later one alike. A view that is not in the list leaves it unchanged.
    for (CDvWbView** pp = &s_pFirstLiveView; *pp; pp = &(*pp)->m_pNextLiveView) {
        if (*pp == this) {
            *pp = m_pNextLiveView;
            break;
        }
    }
    PDTraceInfo("CDvWbView::~CDvWbView() End");
}

// May be called before or after InitView: this method updates a screen context that exists
// already, and InitView copies m_pDvApp into one it makes later. A null pApp is reported and still
// stored, so users of m_pDvApp test it.
void CDvWbView::SetApp(CDvApp* pApp)
{
    if (!pApp)
        OXAssert("pApp", "DvWbView.cpp", __LINE__);
    m_pDvApp = pApp;
    // The view's contexts draw for its application.
    if (m_pScreenGC)
        m_pScreenGC->m_pDrawApp = m_pDvApp;
}

// Can be called again: the drawing manager and the screen context are made once, and a later call
// with the context in place just refreshes m_hWnd. OnResize and SetNewWindow are what carry a new
// window into an existing context.
void CDvWbView::InitView(Window hWnd)
{
    m_hWnd = hWnd;
    if (!m_pDrawingMgr) {
        m_pDrawingMgr = new (std::nothrow) CDvDrawingMgr;
        if (m_pDrawingMgr)
            m_pDrawingMgr->AddStandardTools();
    }
    Display* dpy = g_pDvDisplay;
    if (!dpy || m_pScreenGC)
        return;
    m_pixel = PDWhitePixel(dpy, DefaultScreen(dpy));
    m_pScreenGC = new (std::nothrow) CGraphicContext();
    if (!m_pScreenGC)
        return;
    tagXvAsce& xv = m_pScreenGC->m_struXvAsce;
    // The shared settings are copied as a template, then the members that belong to one context
    // are replaced. Without that, this context would draw with the graphics context, pixmaps and
    // regions of the shared structure.
    xv = stru_XvAsce;
    xv.nDrawableType = 0;
    xv.gc = hWnd ? XCreateGC(dpy, hWnd, 0, nullptr) : nullptr;
    xv.winOutput = hWnd;
    xv.pxOutput = 0;
    xv.pxTempOutput = 0;
    xv.rgnUpdate = nullptr;
    xv.rgnClip = nullptr;
    xv.dpyOutput = dpy;
    xv.screen = DefaultScreen(dpy);
    m_pScreenGC->SetMapMode(1);
    m_pScreenGC->m_pDrawApp = m_pDvApp;
    m_hScreenDC = DvAttachGraphicContext(m_pScreenGC);
    stru_XvAsce.winOutput = hWnd;
}

// The shared settings, m_hWnd and the screen context must name the same window, so the three are
// set together. The new size is stored before the other overload runs, since that one reads it
// from the members.
void CDvWbView::OnResize(int nWidth, int nHeight, Window win)
{
    stru_XvAsce.winOutput = win;
    m_hWnd = win;
    if (m_pScreenGC)
        m_pScreenGC->m_struXvAsce.winOutput = win;
    m_drawWidth = nWidth;
    m_drawHeight = nHeight;
    OnResize();
}

// Snapshots are at least as large as the view they were made for, so a new view size makes them
// stale and they are dropped before anything is painted.
void CDvWbView::OnResize()
{
    m_rect = {0, 0, m_drawWidth, m_drawHeight};
    if (m_pScreenGC) {
        m_pScreenGC->m_nWidth = m_drawWidth;
        m_pScreenGC->m_nHeight = m_drawHeight;
    }
    m_ClipRect.right = int16_t(m_drawWidth);
    m_ClipRect.bottom = int16_t(m_drawHeight);
    DropAllSnapshots(m_pDvApp);
    // Clearing the flag gets past the early return in SetPreviousPageSnapShot, which would
    // otherwise keep a previous picture made for the old size. That method sets the flag again
    // when it takes a new picture.
    m_bIsSwitchPage = 0;
    SetPreviousPageSnapShot();
    if (Doc()) {
        if (m_pDvApp)
            m_pDvApp->OnUpdatePageLayout(0);
        // Asking for the paint at once avoids the delay OnPaint applies when there is no snapshot
        // to show.
        InvalidateClient(nullptr, 1);
    }
}

// Moves the output to another window without touching sizes or snapshots and without painting. A
// null window or the present one changes nothing.
void CDvWbView::SetNewWindow(Window win)
{
    if (!win || win == m_hWnd)
        return;
    stru_XvAsce.winOutput = win;
    m_hWnd = win;
    if (m_pScreenGC)
        m_pScreenGC->m_struXvAsce.winOutput = win;
}

// Calls OnPaint directly instead of waiting for an expose event. A null rectangle means the whole
// view; {10, 20, 110, 70} as left, top, right, bottom gives a paint at 10, 20 of 100 x 50.
void CDvWbView::InvalidateClient(const tagPDRect16* pRect, BOOL bAtonce)
{
    int x = 0, y = 0, w = m_drawWidth, h = m_drawHeight;
    if (pRect) {
        x = pRect->left;
        y = pRect->top;
        w = std::abs(int(pRect->right) - int(pRect->left));
        h = std::abs(int(pRect->bottom) - int(pRect->top));
    }
    OnPaint(x, y, w, h, m_drawWidth, m_drawHeight, m_hWnd, bAtonce);
}

// Picks the cheapest way to answer: copy from the snapshot if there is one, paint in full if the
// caller cannot wait, or else put the full paint off with a timer.
void CDvWbView::OnPaint(int x, int y, int nWidth, int nHeight, int nViewWidth, int nViewHeight, Window,
                            BOOL bAtonce)
{
    // A request for exactly one pixel at the origin is a timer signal rather than a paint: it runs
    // the timers and draws nothing. Real paints must not be reduced to this rectangle.
    if (x == 0 && y == 0 && nWidth == 1 && nHeight == 1) {
        CXPDTimer::TimerTick();
        return;
    }
    CPDDocument* pDoc = Doc();
    if (!pDoc || !pDoc->IsVisibleDoc())
        return;
    CPDWbPage* pPage = pDoc->GetFocusPage();
    if (!pPage) {
        TracePage("CDvWbView::OnPaint, pDocPage=", nullptr);
        return;
    }
    // While a real paint is pending the snapshot is passed over, even if it exists, until
    // OnRealPaint clears the flag.
    if (pPage->GetCurrentSnapShot() && !m_bHaveRealPaint) {
        DrawScreenFromSnapShot(x, y, nWidth, nHeight);
        if (nViewWidth == nWidth && nViewHeight == nHeight)
            AdjustViewInfo();
        return;
    }
    if (bAtonce) {
        OnRealPaint();
        return;
    }
    if (!m_pZoomTimer)
        m_pZoomTimer = new (std::nothrow) CXPDTimer(g_pDvDisplay);
    if (!m_pZoomTimer)
        return;
    // Stopping a running timer before setting it makes the delay start anew. Requests at 0, 200
    // and 400 thus end in a single real paint at about 900, not in three.
    if (m_bStartZoomTimer)
        m_pZoomTimer->StopTimer(DV_TIMER_REAL_PAINT);
    // A paint put off while a person resizes or zooms; converting it is
    // work of the instant (XTimer.h).
    m_pZoomTimer->SetTimer(DV_TIMER_REAL_PAINT, kRealPaintDelay, this, true);
    m_bHaveRealPaint = 1;
    m_bStartZoomTimer = 1;
}

// The page is used without a null test, so callers must have checked it. The results are pixels,
// and CalculatePage has to run before this in a full paint.
void CDvWbView::PageImageSize(CPDWbPage* pPage, int& pageW, int& pageH) const
{
    pageW = TWIPX(pPage->GetPageWidth(), m_pDvApp);
    pageH = TWIPY(pPage->GetPageHeight(), m_pDvApp);
}

// The colour is m_pixel, which InitView reads from the display, so InitView has to come first.
// Empty or negative strips are ignored, which lets callers pass computed margins.
void CDvWbView::FillWhite(Drawable d, int x, int y, int nWidth, int nHeight)
{
    if (!g_pDvDisplay || !d || nWidth <= 0 || nHeight <= 0)
        return;
    GC gc = XCreateGC(g_pDvDisplay, d, 0, nullptr);
    if (!gc)
        return;
    XSetFunction(g_pDvDisplay, gc, GXcopy);
    XSetForeground(g_pDvDisplay, gc, m_pixel);
    XSetBackground(g_pDvDisplay, gc, m_pixel);
    XFillRectangle(g_pDvDisplay, d, gc, x, y, unsigned(nWidth), unsigned(nHeight));
    XFreeGC(g_pDvDisplay, gc);
}

// Draws the page into a memory context, brings it to the window and gives the pixmap to the page
// as its snapshot, from which later exposes are served. Returns 1 when the paint was carried
// through and 0 when it was given up.
int CDvWbView::OnRealPaint()
{
    PDTraceInfo("OnRealPaint begin...");
    if (m_bStartZoomTimer && m_pZoomTimer) {
        m_pZoomTimer->StopTimer(DV_TIMER_REAL_PAINT);
        m_bStartZoomTimer = 0;
    }
    // Cleared before the first test that can return, so a paint that is given up does not leave
    // OnPaint ignoring the snapshots.
    m_bHaveRealPaint = 0;
    CPDDocument* pDoc = Doc();
    if (!pDoc || (m_pDvApp && m_pDvApp->IsInfoDoc(pDoc)))
        return 0;
    // A page whose data has not come, or never will (a recording cut short
    // or without the page's block), is drawn all the same: white at the
    // page's size under whatever annotations it holds, and sent on like any
    // page. It plays no transition; its snapshot goes when the page is
    // complete, so the page is then drawn again in full.
    const bool bReady = pDoc->IsFocusPageReady();
    if (!bReady)
        PDTraceInfo("CDvWbView::OnPaint FocusPage not ready");
    CPDWbPage* pPage = pDoc->GetFocusPage();
    if (!pPage)
        TracePage("CDvWbView::OnPaint GetFocusPage=", nullptr);
    if (!pPage || !m_hScreenDC || !g_pDvDisplay)
        return 0;
    // The text being typed is taken off while the page is drawn; a paint
    // given up gives it back.
    HandleTextInput(0);
    HDC hScreen = m_hScreenDC;
    PrepareDC(&hScreen);
    HDC hMem = CreateMemoryGC();
    CGraphicContext* pMem = DvGetGraphicContext(hMem);
    // Undoes what has been set up so far: the memory context, the mapping mode of the screen
    // context and the hidden text input. Early returns from here to the drawing must go through
    // it, or the typed text stays hidden.
    auto giveUp = [&]() {
        if (pMem)
            DeleteDC(hMem);
        EndDCUsage(&hScreen);
        HandleTextInput(1);
        return 0;
    };
    if (!pMem)
        return giveUp();
    PrepareDC(&hMem);
    CalculatePage(pDoc->m_ZoomContext.m_lFitToWindow);

    int pageW = 0, pageH = 0;
    PageImageSize(pPage, pageW, pageH);
    // The image covers the view even if the page is smaller. A page of 600 x 1200 in a view of 800
    // x 600 gives 800 x 1200, with a white strip 200 wide from column 600 and none below.
    const int W = std::max(pageW, m_drawWidth), H = std::max(pageH, m_drawHeight);
    // A page image too large for the X protocol or for memory is refused
    // before any pixmap is asked for; the window keeps what it shows.
    if (!ImageSizeFits(W, H))
        return giveUp();
    m_rcDrawArea = {0, 0, W, H};
    XResizeOutputPixmaps(&pMem->m_struXvAsce, g_pDvDisplay, m_hWnd, W, H, stru_XvAsce.visualDepth);
    // The pixmap's id is kept apart from the context because the rotated branch selects other
    // pictures into it, yet this one must still be handed to the page at the end.
    const uint32_t hPageImage = uint32_t(pMem->m_struXvAsce.pxOutput);
    if (!hPageImage)
        return giveUp();
    pMem->m_nWidth = W;
    pMem->m_nHeight = H;
    ++m_nRealPaints;

    Draw(&hMem);
    if (pMem->m_struXvAsce.gc)
        XSetFunction(g_pDvDisplay, pMem->m_struXvAsce.gc, GXcopy);
    // White right of and below the page.
    if (pageW < W)
        FillWhite(hPageImage, pageW, 0, W - pageW, H);
    if (pageH < H)
        FillWhite(hPageImage, 0, pageH, W, H - pageH);

    const int orgX = int(GetViewOrgX()), orgY = int(GetViewOrgY());
    const int nDegree = PDRotate::GetCurrentPageDegree();
    uint32_t hRotated = 0;
    // The snapshot stays upright. For a turned page, the visible part is cut out upright, gets its
    // annotations and is turned last, so annotations need no rotation of their own. A view of 800
    // x 600 at 90 degrees needs an upright cut of 600 x 800.
    if (nDegree != 0) {
        const bool bSwap = nDegree == 90 || nDegree == 270;
        const int rotW = bSwap ? m_drawHeight : m_drawWidth, rotH = bSwap ? m_drawWidth : m_drawHeight;
        tagPDSize page = {pageW, pageH}, client = {m_drawWidth, m_drawHeight};
        tagPDRect rc = {orgX, orgY, W - orgX, H - orgY};
        PDRotate::RotateOneRect(&page, &client, &rc, PDRotate::GetReverseDegree(nDegree));
        m_rcDrawArea = rc;
        const Pixmap P = NewPixmap(m_hWnd, rotW, rotH);
        if (P) {
            FillWhite(P, 0, 0, rotW, rotH);
            int a = 0, b = 0;
            // a and b place the page's corner in the cut; negative values mean the cut begins
            // inside the page. At 180 degrees, with a page of 1000 x 700, a view of 800 x 600 and
            // origin 50, 20, a is 50 - 1000 + 800 = -150 and b is 20 - 700 + 600 = -80. The copy
            // then takes 800 x 600 from 150, 80.
            switch (nDegree) {
            case 90:
                a = -orgY;
                b = orgX - pageH + m_drawWidth;
                break;
            case 180:
                a = orgX - pageW + m_drawWidth;
                b = orgY - pageH + m_drawHeight;
                break;
            case 270:
                a = orgY - pageW + m_drawHeight;
                b = -orgX;
                break;
            default:
                break;
            }
            const int srcX = a < 0 ? -a : 0, dstX = a < 0 ? 0 : a;
            const int srcY = b < 0 ? -b : 0, dstY = b < 0 ? 0 : b;
            const int cw = std::min(pageW - srcX, rotW), ch = std::min(pageH - srcY, rotH);
            CopyArea(hPageImage, P, srcX, srcY, cw, ch, dstX, dstY);
            // Annotations draw into the picture the context holds.
            SelectGCObject(&hMem, P);
            // dstX - srcX is a again, whichever of the two is zero, and likewise b below, so
            // annotations shift together with the page copy. In the 180 degree example the offset
            // is -150 + 50 = -100.
            pMem->m_nViewX = dstX - srcX + orgX;
            pMem->m_nViewY = orgY + dstY - srcY;
            DrawAnnotation(hMem);
            EndDCUsage(&hMem);
            SelectClipRgn(m_hScreenDC, 0);
            hRotated = PDRotate::RotateBitmap(P, nDegree, rotW, rotH, nullptr);
            XFreePixmap(g_pDvDisplay, P);
            SelectObject(hMem, hRotated);
        }
    }

    // The page image becomes the page's snapshot and the memory context goes.
    auto handOver = [&]() {
        m_bIsSwitchPage = 0;
        // The pixmap is taken out of the context before the context is deleted, because from here
        // on it belongs to the page. Anything that still reads hMem must therefore come before
        // this hand-over.
        SelectObject(hMem, 0);
        pPage->SetCurrentSnapShot(hPageImage, 0);
        pPage->SaveLastAnimatingOverTime();
        DeleteDC(hMem);
        PrepareDC(&hScreen);
    };
    // Only a page with a transition effect plays one: from the previous
    // picture to the page image, both without annotations; the page then
    // gets them from its snapshot.
    CPDWbPageHeader* pHeader = pPage->GetPDPageHeader();
    // The switch flag and the previous picture both come from SetPreviousPageSnapShot. An ordinary
    // repaint of the same page finds the flag cleared by the last hand-over and plays nothing.
    if (bReady && m_bIsSwitchPage && pHeader && pHeader->GetPageTransition().EntryEffect != 0) {
        pPage->StartSlideTransition(m_hPreviousBitmap, &hMem, hPageImage, this);
        handOver();
        if (nDegree == 0)
            DrawScreenFromSnapShot(0, 0, m_drawWidth, m_drawHeight);
    } else if (nDegree != 0) {
        // hMem still holds the turned picture here, so the copy must precede the hand-over. If
        // turning failed, the window is not refreshed, but the page still receives its snapshot.
        if (hRotated)
            BitBlt(m_hScreenDC, orgX, orgY, m_drawWidth, m_drawHeight, hMem, 0, 0, SRCCOPY, 1);
        handOver();
    } else {
        // The page without annotations, then the same area again from the
        // snapshot with them.
        BitBlt(m_hScreenDC, orgX, orgY, m_drawWidth, m_drawHeight, hMem, orgX, orgY, SRCCOPY, 1);
        // Has to stand between the two drawings: the copy above reads hMem, which this deletes,
        // and the call below reads the snapshot, which this stores.
        handOver();
        DrawScreenFromSnapShot(0, 0, m_drawWidth, m_drawHeight);
    }
    // Freed last, after the hand-over has deselected it. It is a separate picture from the page
    // image, which now belongs to the page.
    if (nDegree != 0 && hRotated)
        DeleteObject(hRotated);
    DrawLaserPointer();
    EndDCUsage(&hScreen);
    HandleTextInput(1);
    AdjustViewInfo();
    StartPageAnimation(pPage, W, H);
    ReleasePreviousPageSnapShot();
    return 1;
}

// Repaints one area of the view without drawing the page again. The snapshot piece and its
// annotations are put together in a temporary pixmap, so the snapshot stays free of annotations
// and the window receives the finished picture in one copy.
void CDvWbView::DrawScreenFromSnapShot(int x, int y, int nWidth, int nHeight)
{
    const uint32_t hSnap = GetExposeSnapShot();
    if (!hSnap || !g_pDvDisplay || !m_hScreenDC || nWidth <= 0 || nHeight <= 0)
        return;
    CPDWbPage* pPage = GetFocusPage();
    if (!pPage)
        return;
    // DrawAnnotation runs with the draw area narrowed to the repainted piece, so the former area
    // is kept and put back on the paths that leave after changing it.
    const tagPDRect saved = m_rcDrawArea;
    HDC hMem = CreateMemoryGC();
    CGraphicContext* pMem = DvGetGraphicContext(hMem);
    if (!pMem)
        return;
    GC gc = pMem->m_struXvAsce.gc;
    if (gc)
        XSetFunction(g_pDvDisplay, gc, GXcopy);
    const int orgX = int(GetViewOrgX()), orgY = int(GetViewOrgY());
    const int nDegree = PDRotate::GetCurrentPageDegree();
    Pixmap T = 0;
    if (nDegree == 0) {
        m_rcDrawArea = {orgX + x, orgY + y, orgX + x + nWidth, orgY + y + nHeight};
        T = NewPixmap(m_hWnd, nWidth, nHeight);
        if (!T) {
            DeleteDC(hMem);
            m_rcDrawArea = saved;
            return;
        }
        // The offset moves the piece's corner to the pixmap's origin: with x = 100, something at
        // view column 130 lands in column 30.
        pMem->m_nViewX = -x;
        pMem->m_nViewY = -y;
        CopyArea(hSnap, T, orgX + x, orgY + y, nWidth, nHeight, 0, 0);
        SelectGCObject(&hMem, T);
        pMem->m_nWidth = nWidth;
        pMem->m_nHeight = nHeight;
        DrawAnnotation(hMem);
        BitBlt(m_hScreenDC, orgX + x, orgY + y, nWidth, nHeight, hMem, 0, 0, SRCCOPY, 1);
    } else {
        int pageW = 0, pageH = 0;
        PageImageSize(pPage, pageW, pageH);
        const bool bSwap = nDegree == 90 || nDegree == 270;
        if (bSwap)
            std::swap(pageW, pageH);
        const int rotW = bSwap ? nHeight : nWidth, rotH = bSwap ? nWidth : nHeight;
        tagPDSize page = {pageW, pageH}, client = {m_drawWidth, m_drawHeight};
        const int nReverse = PDRotate::GetReverseDegree(nDegree);
        tagPDRect R = {orgX + x, orgY + y, orgX + x + nWidth, orgY + y + nHeight};
        PDRotate::RotateOneRect(&page, &client, &R, nReverse);
        m_rcDrawArea = R;
        T = NewPixmap(m_hWnd, rotW, rotH);
        if (!T) {
            DeleteDC(hMem);
            m_rcDrawArea = saved;
            return;
        }
        FillWhite(T, 0, 0, rotW, rotH);
        // The page sides were swapped above for 90 and 270 degrees, so this is the part of the
        // area that lies on the page as seen in the window. With a seen width of 700, origin 0, x
        // = 100 and nWidth = 800, cutW is 600 and 200 columns stay white.
        const int cutW = std::min(nWidth, pageW - x - orgX), cutH = std::min(nHeight, pageH - y - orgY);
        if (cutW > 0 && cutH > 0) {
            tagPDRect S = {orgX + x, orgY + y, orgX + x + cutW, orgY + y + cutH};
            PDRotate::RotateOneRect(&page, &client, &S, nReverse);
            int dx = 0, dy = 0;
            // A white margin on the window's right or bottom sits elsewhere before turning. With
            // cutW 600 of 800 at 180 degrees, dx is 200, so the margin is on the left and turns to
            // the right. At 270 the bottom margin starts on the left; at 90 the right margin
            // starts at the top.
            if (nDegree == 180) {
                dx = cutW < nWidth ? nWidth - cutW : 0;
                dy = cutH < nHeight ? nHeight - cutH : 0;
            } else if (nDegree == 270) {
                dx = cutH < nHeight ? nHeight - cutH : 0;
            } else if (nDegree == 90) {
                dy = cutW < nWidth ? nWidth - cutW : 0;
            }
            const int sw = S.right - S.left, sh = S.bottom - S.top;
            CopyArea(hSnap, T, S.left, S.top, sw, sh, dx, dy);
        }
        // R is the area turned back to upright page coordinates, so subtracting its corner lines
        // annotations up with the piece copied from the snapshot.
        pMem->m_nViewX = orgX - R.left;
        pMem->m_nViewY = orgY - R.top;
        SelectGCObject(&hMem, T);
        DrawAnnotation(hMem);
        const uint32_t hRotated = PDRotate::RotateBitmap(T, nDegree, rotW, rotH, nullptr);
        if (hRotated) {
            SelectObject(hMem, hRotated);
            BitBlt(m_hScreenDC, orgX + x, orgY + y, nWidth, nHeight, hMem, 0, 0, SRCCOPY, 1);
            DeleteObject(hRotated);
        }
    }
    DrawLaserPointer();
    SelectObject(hMem, 0);
    DeleteDC(hMem);
    XFreePixmap(g_pDvDisplay, T);
    m_rcDrawArea = saved;
}

void CDvWbView::Draw(PDGraphicContext* pGC)
{
    if (CPDWbPage* pPage = GetFocusPage())
        pPage->Draw(pGC);
}

// Draws into whatever picture the context holds, so callers select the target and set the view
// offsets first. It also tells the user interface on each completed call whether the page shows
// screen video.
void CDvWbView::DrawAnnotation(HDC hGC)
{
    CPDWbPage* pPage = GetFocusPage();
    if (!pPage)
        return;
    m_bSVSScreen = 0;
    CPDDocument* pDoc = Doc();
    // A page still loading has no number of its own yet: its annotations
    // are those of the page the view shows.
    const int nPagePos = GetViewPagePos();
    // Position -1 stands for the info page, which gets no annotations here; the test also keeps -1
    // from becoming a huge page number in the DWORD cast.
    if (nPagePos != -1 && pDoc) {
        const int nPageNo = pPage->GetPageNo() == PD_PAGE_LOADING ? nPagePos : pPage->GetPageNo();
        if (CPDAnnotationPage* pAnnot = pDoc->FindAnnotationPage(DWORD(nPageNo)))
            pAnnot->Draw(&hGC, 1);
    }
    if (pPage->HasDKXEmbeddedObject()) {
        PlayMediaNoSupport(hGC, m_drawWidth / 2, m_drawHeight / 2, &m_hMediaBmp);
        if (GetSvsFlag()) {
            m_bSVSScreen = 1;
            // Returns straight after this notice, since the one at the end would switch the screen
            // video state off again.
            XNotifyUi(XUI_NOTICE_SCREEN_VIDEO, 1, nullptr);
            return;
        }
    }
    XNotifyUi(XUI_NOTICE_SCREEN_VIDEO, 0, nullptr);
}

// Three things must hold together: the page has an embedded object, that object is the sole entry
// in its table, and the document is of the screen video type. A page that mixes such an object
// with others does not count.
int CDvWbView::GetSvsFlag()
{
    CPDWbPage* pPage = GetFocusPage();
    CPDDocument* pDoc = Doc();
    if (!pPage || !pPage->HasDKXEmbeddedObject() || pPage->GetObjectTableCount() != 1)
        return 0;
    CPDDocumentHeader* pHeader = pDoc ? pDoc->GetPDDocumentHeader() : nullptr;
    return pHeader && pHeader->GetDocAppType() == kAppTypeScreenVideo ? 1 : 0;
}

// Draws the focus page without annotations into a new pixmap and returns it without storing it in
// the page, so the caller owns it. The result is 0 if there is no page, the size does not fit or
// the pixmap cannot be made.
uint32_t CDvWbView::CreateSnapShot()
{
    CPDWbPage* pPage = GetFocusPage();
    if (!pPage || !g_pDvDisplay)
        return 0;
    int pageW = 0, pageH = 0;
    PageImageSize(pPage, pageW, pageH);
    const int W = std::max(m_drawWidth, pageW), H = std::max(m_drawHeight, pageH);
    if (!ImageSizeFits(W, H))
        return 0;
    HDC hMem = CreateMemoryGC();
    CGraphicContext* pMem = DvGetGraphicContext(hMem);
    if (!pMem)
        return 0;
    PrepareDC(&hMem);
    pMem->m_nWidth = W;
    pMem->m_nHeight = H;
    const Pixmap px = NewPixmap(m_hWnd, W, H);
    if (px) {
        FillWhite(px, 0, 0, W, H);
        SelectObject(hMem, px);
        pPage->Draw(&hMem);
        SelectObject(hMem, 0);
    }
    EndDCUsage(&hMem);
    DeleteDC(hMem);
    if (pPage->GetTimeLineFlag()) {
        RECT rc = m_rect;
        DrawRealBackground(rc);
    }
    // The narrowing loses nothing, because X resource ids fit in 32 bits.
    return uint32_t(px);
}

// Makes the background picture once: a page that already has one is left alone, so the page must
// drop its picture before a new one can be drawn.
void CDvWbView::DrawRealBackground(RECT& rc)
{
    CPDWbPage* pPage = GetFocusPage();
    if (!pPage || pPage->GetRealBackgroundBitmap() || !g_pDvDisplay)
        return;
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (!ImageSizeFits(w, h))
        return;
    HDC hMem = CreateMemoryGC();
    CGraphicContext* pMem = DvGetGraphicContext(hMem);
    if (!pMem)
        return;
    PrepareDC(&hMem);
    pMem->m_nWidth = w;
    pMem->m_nHeight = h;
    const uint32_t hBitmap = uint32_t(CreateCompatibleBitmap(hMem, w, h));
    if (!hBitmap) {
        DeleteDC(hMem);
        return;
    }
    // The context's former object is kept and selected again before the bitmap is given away or
    // deleted, so the context is not deleted while still holding it.
    const uint32_t hKept = SelectObject(hMem, hBitmap);
    PrepareDC(&hMem);
    pPage->DrawRealBackground(&hMem, 0);
    EndDCUsage(&hMem);
    SelectObject(hMem, hKept);
    // Only a page with shape groups to animate keeps the picture.
    if (!pPage->GetShapeGroupList().empty())
        pPage->SetRealBackgroundBitmap(hBitmap);
    else
        DeleteGCObject(hBitmap);
    DeleteDC(hMem);
}

// Right and bottom are passed as width and height, which is correct as long as m_rect starts at 0,
// 0, as OnResize sets it.
void CDvWbView::PaintOutsidePageBackground(HDC hGC)
{
    CGraphicContext* pGC = DvGetGraphicContext(hGC);
    if (!pGC || !g_pDvDisplay || !pGC->m_struXvAsce.gc)
        return;
    const Drawable d = XvGetOutput(&pGC->m_struXvAsce);
    if (!d || m_rect.right <= 0 || m_rect.bottom <= 0)
        return;
    GC gc = pGC->m_struXvAsce.gc;
    XSetForeground(g_pDvDisplay, gc, m_pixel);
    XFillRectangle(g_pDvDisplay, d, gc, m_rect.left, m_rect.top, unsigned(m_rect.right), unsigned(m_rect.bottom));
}

// Puts a context into the state for page drawing: mapping mode 8, no clip region left from earlier
// drawing and the document's zoom. Without a document just the mapping mode changes. EndDCUsage
// goes back to mode 1 and should follow when the drawing is done.
void CDvWbView::PrepareDC(PDGraphicContext* pGC)
{
    if (!pGC)
        return;
    CGraphicContext* pContext = DvGetGraphicContext(*pGC);
    if (!pContext)
        return;
    pContext->SetMapMode(8);
    if (CPDDocument* pDoc = Doc()) {
        SelectClipRgn(*pGC, 0);
        pContext->Initialize();
        pContext->m_zoomFactor = float(pDoc->GetDocZoomFactor());
    }
}

void CDvWbView::EndDCUsage(PDGraphicContext* pGC)
{
    if (CGraphicContext* pContext = pGC ? DvGetGraphicContext(*pGC) : nullptr)
        pContext->SetMapMode(1);
}

// Hands out the view's own screen context, not a new one, so the result is shared with the view's
// painting.
HDC CDvWbView::CreateViewDC()
{
    if (m_pScreenGC)
        m_pScreenGC->SetMapMode(1);
    return m_hScreenDC;
}

HDC CDvWbView::CreateMemoryGC()
{
    return CreateCompatibleDC(0, m_pDvApp);
}

// Accepts handles from both CreateViewDC and CreateMemoryGC. The screen context is just reset,
// because the view goes on using it until its destructor; other handles are deleted.
void CDvWbView::ReleaseGC(HDC hGC)
{
    if (!hGC)
        return;
    if (hGC == m_hScreenDC) {
        if (m_pScreenGC)
            m_pScreenGC->Initialize();
        return;
    }
    DeleteDC(hGC);
}

CPDWbPage* CDvWbView::GetFocusPage() const
{
    CPDDocument* pDoc = Doc();
    return pDoc ? pDoc->GetFocusPage() : nullptr;
}

// A synchronized view follows the document's current page, and one that is not follows its own
// focus page. Without a document the answer is 0 rather than -1, because -1 means the info page.
int CDvWbView::GetViewPagePos() const
{
    CPDDocument* pDoc = Doc();
    if (!pDoc)
        return 0;
    return pDoc->m_bSynchronize ? pDoc->m_nCurPagePos : pDoc->m_nFocusPagePos;
}

CPDWbPage* CDvWbView::GetViewPage() const
{
    CPDDocument* pDoc = Doc();
    if (!pDoc)
        return nullptr;
    return GetViewPagePos() == -1 ? pDoc->GetInfoPage() : pDoc->GetFocusPage();
}

int CDvWbView::GetPageCount() const
{
    CPDDocument* pDoc = Doc();
    return pDoc ? int(pDoc->GetPageCount()) : 0;
}

int CDvWbView::GetCurrentPagePos() const
{
    CPDDocument* pDoc = Doc();
    return pDoc ? pDoc->m_nCurPagePos : 0;
}

// Stores the number alone: no page is loaded and nothing is repainted here.
void CDvWbView::SetCurrentPagePos(int nPos)
{
    if (CPDDocument* pDoc = Doc())
        pDoc->m_nCurPagePos = nPos;
}

void CDvWbView::SetFocusPagePos(int nPos)
{
    if (CPDDocument* pDoc = Doc())
        pDoc->m_nFocusPagePos = nPos;
}

// The page keeps ownership of the returned picture, so callers must not free it. For the info page
// the answer is 0, which makes DrawScreenFromSnapShot do nothing.
uint32_t CDvWbView::GetExposeSnapShot() const
{
    if (!Doc() || GetViewPagePos() == -1)
        return 0;
    CPDWbPage* pPage = GetFocusPage();
    return pPage ? pPage->GetCurrentSnapShot() : 0;
}

void CDvWbView::InvalidateSnapShot()
{
    if (CPDWbPage* pPage = GetFocusPage())
        pPage->InvalidSnapShot(0);
}

// A toggle, not a setter. Turning it on moves the focus to the current page; turning it off leaves
// the focus where it is.
void CDvWbView::Synchronize()
{
    CPDDocument* pDoc = Doc();
    if (!pDoc)
        return;
    pDoc->m_bSynchronize = !pDoc->m_bSynchronize;
    if (pDoc->m_bSynchronize)
        pDoc->SynchronizeFocusWithCurrent();
}

bool CDvWbView::IsCurrentView() const
{
    CPDDocument* pDoc = Doc();
    return pDoc && pDoc->GetWbView() == this;
}

// Must be called before the focus moves to the new page, as it takes the picture of the page that
// has the focus now. Returns 0 if a blank picture is needed but the view has no size yet.
uint8_t CDvWbView::SetPreviousPageSnapShot()
{
    CPDDocument* pDoc = Doc();
    if (pDoc && !IsCurrentView())
        return 1;
    if (!pDoc)
        OXAssert("pDoc", "DvWbView.cpp", __LINE__);
    // If several switches happen before a paint, the first picture is kept, since that is the one
    // still on the screen.
    if (m_bIsSwitchPage && m_hPreviousBitmap)
        return 1;
    ReleasePreviousPageSnapShot();
    m_bIsSwitchPage = 1;
    CPDWbPage* pPage = pDoc ? pDoc->GetFocusPage() : nullptr;
    if (pPage && pPage->GetCurrentSnapShot()) {
        m_hPreviousBitmap = pPage->GetCurrentSnapShot();
        // Ownership moves to the view. With its handle cleared, the page no longer refers to a
        // picture that ReleasePreviousPageSnapShot will delete.
        pPage->m_hCurrentSnapShotBitmap = 0;
        return 1;
    }
    if (m_drawWidth <= 0 || m_drawHeight <= 0)
        return 0;
    // With no snapshot to take over, a white picture of the view's size stands in, so a transition
    // has something to start from.
    const Pixmap px = NewPixmap(m_hWnd, m_drawWidth, m_drawHeight);
    if (px)
        FillWhite(px, 0, 0, m_drawWidth, m_drawHeight);
    m_hPreviousBitmap = uint32_t(px);
    return 1;
}

void CDvWbView::ReleasePreviousPageSnapShot()
{
    if (m_hPreviousBitmap)
        DeleteObject(m_hPreviousBitmap);
    m_hPreviousBitmap = 0;
}

// There is one animation timer per view: a second call sets the same one again. Its ticks arrive
// as DV_TIMER_ANIMATION whatever id is asked for; dwIDEvent is just returned to report success,
// and 0 means the timer could not be made.
unsigned long CDvWbView::CreateTimer(unsigned long dwIDEvent, unsigned long dwElapse, void*)
{
    if (!m_pXpAnimationTimer)
        m_pXpAnimationTimer = new (std::nothrow) CXPDTimer(g_pDvDisplay);
    if (!m_pXpAnimationTimer)
        return 0;
    m_pXpAnimationTimer->SetTimer(DV_TIMER_ANIMATION, dwElapse, this);
    return dwIDEvent;
}

// The id is ignored because CreateTimer keeps a single timer. Deleting one that does not exist is
// harmless and also returns 1.
BOOL CDvWbView::DeleteTimer(unsigned long)
{
    StopAndDelete(m_pXpAnimationTimer, DV_TIMER_ANIMATION);
    return 1;
}

void CDvWbView::OnTimerTick(DWORD dwID)
{
    // The page and animation timers send the same toolbar message, and the fourth argument tells
    // them apart: 0 for the page timer, DV_TIMER_ANIMATION for slide animations.
    switch (dwID) {
    case DV_TIMER_REAL_PAINT:
        OnRealPaint();
        break;
    case DV_TIMER_PAGE:
        // The page's own timer: its shape groups' animation, for the
        // presenter or while the agenda runs.
        HandleToolbarMessage(DV_TOOLMSG_TIMER, 0, 0, 0, nullptr);
        break;
    case DV_TIMER_ANIMATION:
        // The frames of the page's slide animations.
        HandleToolbarMessage(DV_TOOLMSG_TIMER, 0, 0, DV_TIMER_ANIMATION, nullptr);
        break;
    case DV_TIMER_LASER:
        if (m_pDrawingMgr && m_pDrawingMgr->GetCurrentToolPos() == DV_TOOL_LASER)
            SendLaserPointer(m_nLPCurrentX, m_nLPCurrentY, 1);
        break;
    case DV_TIMER_CURSOR:
        FlashCursor(1);
        break;
    default:
        break;
    }
}

int CDvWbView::OnAnimationAction(uint8_t nAction, unsigned long dwShapeGroupID, unsigned long dwParam)
{
    CPDWbPage* pPage = GetFocusPage();
    TracePage("CDvWbView::OnAnimationAction pDocPage0x", pPage);
    if (!pPage)
        return 0;
    return pPage->OnAnimationAction(this, nAction, DWORD(dwShapeGroupID), DWORD(dwParam)) ? 1 : 0;
}

// An event for another page first brings that page up, so it plays where it belongs. With lParam 1
// the view does not follow, and the event is dropped instead.
void CDvWbView::OnAnimEventReceive(int nPageNo, int nEvent, CPDAnimContextBase* pBase, LPARAM lParam)
{
    CPDDocument* pDoc = Doc();
    CPDWbPage* pPage = GetFocusPage();
    if (!pDoc || !pPage)
        return;
    if (pPage->GetPageNo() != nPageNo) {
        if (lParam == 1)
            return;
        pDoc->ChangeCurrentPage(nPageNo, 1);
        // Fetched again because the change of page makes the earlier pointer refer to the page
        // just left.
        pPage = GetFocusPage();
        if (!pPage)
            return;
    }
    // An event the document kept plays from what it kept, as at its time,
    // once the page can take events; any other (a context replayed) as it
    // comes.
    if (pPage->HasAnimEventsToPlay()) {
        pPage->PlayAnimEvents();
        return;
    }
    CPDAnimContext* pContext = static_cast<CPDAnimContext*>(pBase);
    pPage->OnAnimEventReceive(uint8_t(nEvent), pContext, static_cast<unsigned long>(lParam));
}

// Takes the pointer by reference so the member itself becomes null. That makes a second call do
// nothing and lets CreateTimer see that it must make a new timer.
void CDvWbView::StopAndDelete(CXPDTimer*& pTimer, unsigned long dwID)
{
    if (!pTimer)
        return;
    pTimer->StopTimer(dwID);
    delete pTimer;
    pTimer = nullptr;
}

// May run more than once, because what it deletes is set to null. Afterwards OnTimerTick and
// ResetCurrentTool find no drawing manager and skip it.
void CDvWbView::Cleanup()
{
    delete m_pDrawingMgr;
    m_pDrawingMgr = nullptr;
    StopAndDelete(m_pLaserTimer, DV_TIMER_LASER);
    StopAndDelete(m_pCursorTimer, DV_TIMER_CURSOR);
    StopAndDelete(m_pXpAnimationTimer, DV_TIMER_ANIMATION);
    StopAndDelete(m_pAnimationTimer, DV_TIMER_PAGE);
    StopAndDelete(m_pZoomTimer, DV_TIMER_REAL_PAINT);
    m_bStartZoomTimer = 0;
}

void CDvWbView::ResetCurrentTool()
{
    if (m_pDrawingMgr)
        m_pDrawingMgr->ResetCurrentTool();
}

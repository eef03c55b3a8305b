// The page view's zoom, fit, view origin and commands.
#include "docshare/viewer/DvWbView.h"

#include "docshare/model/PDNotices.h"
#include "docshare/model/PDCommands.h"
#include "docshare/model/PDRotate.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/gdi/x11/XFrameOutput.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/DvTextTool.h"
#include "docshare/viewer/DvWbSortView.h"

#include <algorithm>
#include <new>

namespace {

bool IsQuarterTurn(int nDegree)
{
    return nDegree == 90 || nDegree == 270;
}

}  // namespace

// The defaults work out to 96 dots per inch on both axes: 508 mm is 20 inches and 1920 / 20 = 96,
// while 254 mm is 10 inches and 960 / 10 = 96.
tagDvScreenMetrics CDvWbView::ScreenMetrics()
{
    // Without a display the conversions take 96 dots per inch, as the
    // drawing layer's do.
    tagDvScreenMetrics m = {1920, 508, 960, 254};
    if (Display* dpy = g_pDvDisplay) {
        const int s = DefaultScreen(dpy);
        // Pixels and millimetres of an axis are replaced together and only when both are positive,
        // because the zoom calculations use their ratio and a zero would break it.
        if (DisplayWidth(dpy, s) > 0 && DisplayWidthMM(dpy, s) > 0) {
            m.nWidthPx = DisplayWidth(dpy, s);
            m.nWidthMm = DisplayWidthMM(dpy, s);
        }
        if (DisplayHeight(dpy, s) > 0 && DisplayHeightMM(dpy, s) > 0) {
            m.nHeightPx = DisplayHeight(dpy, s);
            m.nHeightMm = DisplayHeightMM(dpy, s);
        }
    }
    return m;
}

// Takes pixels and keeps twips in the document's zoom context. The conversion depends on the zoom
// in force, so a caller changing both must set the zoom first, as OnToolZoom does. Nothing is
// repainted here; the caller does that.
void CDvWbView::SetViewOrgX(long nOrgX)
{
    CPDDocument* pDoc = Doc();
    if (!pDoc)
        return;
    const int32_t nTwips = XToTWIP(m_pDvApp, int(nOrgX));
    if (pDoc->m_ZoomContext.m_nOrgX != nTwips)
        pDoc->m_ZoomContext.m_nOrgX = nTwips;
}

void CDvWbView::SetViewOrgY(long nOrgY)
{
    CPDDocument* pDoc = Doc();
    if (!pDoc)
        return;
    const int32_t nTwips = YToTWIP(m_pDvApp, int(nOrgY));
    if (pDoc->m_ZoomContext.m_nOrgY != nTwips)
        pDoc->m_ZoomContext.m_nOrgY = nTwips;
}

float CDvWbView::GetViewZoomFactor() const
{
    CPDDocument* pDoc = Doc();
    if (!pDoc)
        return 1.0f;
    CPDZoomContext* pContext = pDoc->GetFocusPageZoomContext(pDoc->m_nCurPagePos);
    return pContext ? pContext->m_zoomFactor : 1.0f;
}

// Measures the current page of a synchronized document and the focus page of another. The default
// size stands when that page has no offset entry, and a quarter turn swaps the sides. pDoc must
// not be null.
void CDvWbView::PageTwips(CPDDocument* pDoc, uint32_t& nW, uint32_t& nH) const
{
    nW = DV_DEFAULT_PAGE_WIDTH;
    nH = DV_DEFAULT_PAGE_HEIGHT;
    const int nPos = pDoc->m_bSynchronize ? pDoc->m_nCurPagePos : pDoc->m_nFocusPagePos;
    if (const tagPDPageOffsetItem* pItem = pDoc->GetPageOffsetItem(nPos)) {
        // Reading the difference as unsigned 16 bits keeps sides above 32767: a difference of
        // -25536 comes out as 40000.
        nW = uint16_t(pItem->rtPageFrame.right - pItem->rtPageFrame.left);
        nH = uint16_t(pItem->rtPageFrame.bottom - pItem->rtPageFrame.top);
    }
    if (IsQuarterTurn(PDRotate::GetCurrentPageDegree()))
        std::swap(nW, nH);
}

void CDvWbView::CalculatePage(int nFitType)
{
    CPDDocument* pDoc = Doc();
    if (!pDoc)
        return;
    uint32_t nW = 0, nH = 0;
    PageTwips(pDoc, nW, nH);
    double dZoom = 0;
    if (DvFitZoom(ScreenMetrics(), nW, nH, m_drawWidth, m_drawHeight, nFitType, &dZoom))
        pDoc->SetDocZoomFactor(dZoom);
}

void CDvWbView::OnLayoutPage(LPARAM lParam)
{
    const auto* pLayout = reinterpret_cast<const tagNS_LAYOUTPAGE*>(lParam);
    if (!pLayout)
        return;
    // The fit is first applied to this view's document. A fit type of 0 ends there; any other is
    // also stored in the document the record names, which may be a different one, and that
    // document's zoom change is announced.
    CalculatePage(pLayout->lFitToWindow);
    if (pLayout->lFitToWindow == 0 || !m_pDvApp)
        return;
    CPDDocument* pDoc = static_cast<CPDDocument*>(m_pDvApp->GetDocByDocID(pLayout->dwDocID));
    if (!pDoc)
        return;
    pDoc->m_ZoomContext.m_lFitToWindow = pLayout->lFitToWindow;
    uint32_t nW = 0, nH = 0;
    PageTwips(pDoc, nW, nH);
    double dZoom = 1.0;
    if (!DvFitZoom(ScreenMetrics(), nW, nH, m_drawWidth, m_drawHeight, pLayout->lFitToWindow, &dZoom))
        dZoom = 1.0;
    pDoc->SetDocZoomFactor(dZoom);
    pDoc->OnDocZoomContextChanged();
}

// Pulls the view origin back onto the page. The result says whether there was a document and page
// to check, not whether the origin moved, so both callers go on to notify or repaint even when
// nothing was written.
bool CDvWbView::ClampOrigin()
{
    CPDWbPage* pPage = GetViewPage();
    if (!Doc() || !pPage)
        return false;
    int64_t pw = TWIPX(pPage->GetPageWidth(), m_pDvApp), ph = TWIPY(pPage->GetPageHeight(), m_pDvApp);
    // The sides are swapped in twips and converted afterwards, since horizontal and vertical
    // pixels have separate conversions; swapping the pixels would be wrong on a screen with
    // unequal resolutions.
    if (IsQuarterTurn(PDRotate::GetCurrentPageDegree())) {
        pw = TWIPX(pPage->GetPageHeight(), m_pDvApp);
        ph = TWIPY(pPage->GetPageWidth(), m_pDvApp);
    }
    // Only an origin past the page's far edge (or on a page the window holds
    // whole) is written; one inside the page keeps its twips as they stand.
    const int64_t nOrgX = GetViewOrgX(), nOrgY = GetViewOrgY();
    const int64_t nClampedX = DvClampOrigin(nOrgX, pw, m_drawWidth), nClampedY = DvClampOrigin(nOrgY, ph, m_drawHeight);
    // The second test writes the origin even if its pixel value is already right, so no fraction
    // of a pixel is left over in the twips of a page that fits.
    if (nClampedX != nOrgX || pw <= m_drawWidth)
        SetViewOrgX(long(nClampedX));
    if (nClampedY != nOrgY || ph <= m_drawHeight)
        SetViewOrgY(long(nClampedY));
    return true;
}

void CDvWbView::AdjustViewInfo()
{
    if (ClampOrigin())
        NotifyViewInfoChanged();
}

void CDvWbView::DelayZoomContextChanged()
{
    if (ClampOrigin())
        InvalidateClient(nullptr, 0);
}

void CDvWbView::NotifyViewInfoChanged()
{
    CPDDocument* pDoc = Doc();
    CPDWbPage* pPage = GetFocusPage();
    if (!pDoc || !pPage)
        return;
    uint32_t pw = uint32_t(TWIPX(pPage->GetPageWidth(), m_pDvApp));
    uint32_t ph = uint32_t(TWIPY(pPage->GetPageHeight(), m_pDvApp));
    if (IsQuarterTurn(PDRotate::GetCurrentPageDegree())) {
        pw = uint32_t(TWIPX(pPage->GetPageHeight(), m_pDvApp));
        ph = uint32_t(TWIPY(pPage->GetPageWidth(), m_pDvApp));
    }
    uint8_t bytes[24];
    DvViewInfoBytes(pw, ph, pDoc->GetDocZoomFactor(), GetViewOrgX(), GetViewOrgY(), pDoc->m_ZoomContext.m_lFitToWindow,
                    bytes);
    CPDMemArchive ar;
    ar.Write(bytes, sizeof(bytes));
    // The view information (six u32).
    DvNotifyUi(XUI_NOTICE_VIEW_SIZE, ar);
}

void CDvWbView::OnZoomContextChanged()
{
    // The pens and the text tool's font are sized by the zoom.
    SetAnnotationAttribe();
    CPDDocument* pDoc = Doc();
    if (pDoc)
        XSendFrame(nullptr, 0, int(pDoc->GetDocID()), 0, 0);
    if (g_outputRGB)
        g_outputRGB->m_bDetectFullscreen = 0;
    // The snapshot was made at the old zoom and must be dropped before DelayZoomContextChanged
    // asks for a repaint. Full-screen detection is off for both steps and is set to 1 afterwards,
    // whatever it was before.
    InvalidateSnapShot();
    DelayZoomContextChanged();
    if (g_outputRGB)
        g_outputRGB->m_bDetectFullscreen = 1;
}

// On 1 the stack owns the context; on 0 the caller still does and must delete it, as SaveZoom
// does. Catching bad_alloc keeps a failed save from stopping the zoom itself.
BOOL CDvWbView::PushZoomContext(CDvZoomContext* pContext)
{
    if (!pContext)
        OXAssert("pContext", "DvWbViewZoom.cpp", __LINE__);
    try {
        m_zoomStack.push_back(pContext);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// Hands ownership to the caller, who must delete the context. An empty stack gives null, which is
// how ZoomBack finds that there is nothing to return to.
CDvZoomContext* CDvWbView::PopZoomContext()
{
    if (m_zoomStack.empty())
        return nullptr;
    CDvZoomContext* pContext = m_zoomStack.back();
    m_zoomStack.pop_back();
    if (!pContext)
        OXAssert("pContext", "DvWbViewZoom.cpp", __LINE__);
    return pContext;
}

void CDvWbView::ClearZoomStack()
{
    for (CDvZoomContext* pContext : m_zoomStack) {
        if (!pContext)
            OXAssert("pContext", "DvWbViewZoom.cpp", __LINE__);
        delete pContext;
    }
    m_zoomStack.clear();
    m_zoomStack.shrink_to_fit();
}

void CDvWbView::ZoomBack()
{
    CPDDocument* pDoc = Doc();
    if (!pDoc)
        return;
    CDvZoomContext* pContext = PopZoomContext();
    if (!pContext)
        return;
    pDoc->m_ZoomContext.m_nOrgX = pContext->m_nOrgX;
    pDoc->m_ZoomContext.m_nOrgY = pContext->m_nOrgY;
    pDoc->SetDocZoomFactor(pContext->m_zoomFactor);
    delete pContext;
    pDoc->OnDocZoomContextChanged();
}

void CDvWbView::OnToolZoom(POINT pt1, POINT pt2)
{
    if (m_pDrawingMgr && m_pDrawingMgr->GetCurrentToolPos() == DV_TOOL_ZOOM_2) {
        HandleCommand(PD_CMD_DOC_ZOOM_OUT, 0);
        return;
    }
    // A drag up to 9 pixels wide counts as a click and zooms in; its height plays no part. This
    // also keeps the divisor below at 10 or more.
    const LONG nDragWidth = pt2.x > pt1.x ? pt2.x - pt1.x : pt1.x - pt2.x;
    if (nDragWidth <= 9) {
        HandleCommand(PD_CMD_DOC_ZOOM_IN, 0);
        return;
    }
    OnCommand(PD_CMD_FREE_ZOOM, 0);
    CPDDocument* pDoc = Doc();
    if (!pDoc)
        return;
    const double dOld = pDoc->GetDocZoomFactor();
    if (dOld <= 0)
        return;
    // The dragged width is enlarged to fill the drawing area, up to 4.0: at zoom 1.0 and a width
    // of 800, a drag of 400 gives 2.0 and one of 100 gives 4.0 instead of 8.0.
    const double dNew = std::min(dOld * double(m_drawWidth) / double(nDragWidth), 4.0);
    // Saved before the zoom changes so that ZoomBack can return here. The click cases above need
    // no save, as HandleCommand makes its own.
    SaveZoom();
    // The drag's corner becomes the window's: its pixels at the new zoom,
    // stored as twips at that zoom (at the old one the origin came out
    // new / old times too far, past the dragged part).
    const long nOrgX = long(double(GetViewOrgX() + pt1.x) * dNew / dOld);
    const long nOrgY = long(double(GetViewOrgY() + pt1.y) * dNew / dOld);
    pDoc->SetDocZoomFactor(dNew);
    SetViewOrgX(nOrgX);
    SetViewOrgY(nOrgY);
    pDoc->OnDocZoomContextChanged();
}

void CDvWbView::SaveZoom()
{
    CPDDocument* pDoc = Doc();
    if (!pDoc)
        return;
    CDvZoomContext* pContext = new (std::nothrow) CDvZoomContext(pDoc->m_ZoomContext);
    if (pContext && !PushZoomContext(pContext))
        delete pContext;
}

namespace {

tagNS_SYNCVIEWPORT ViewportOf(CPDDocument& doc, int nPagePos)
{
    const auto& z = doc.m_ZoomContext;
    return {int32_t(nPagePos), int32_t(z.m_lFitToWindow), int32_t(z.m_nOrgX), int32_t(z.m_nOrgY),
            double(z.m_zoomFactor)};
}

}  // namespace

void CDvWbView::SyncViewport(long)
{
    CPDDocument* pDoc = Doc();
    if (!pDoc)
        return;
    tagNS_SYNCVIEWPORT rec = ViewportOf(*pDoc, GetViewPagePos());
    // rec lives on the stack, so a view receiving the notice may read it only during the call.
    pDoc->NotifyViews(this, PD_NOTIFY_SYNC_VIEWPORT, reinterpret_cast<LPARAM>(&rec));
}

void CDvWbView::OnSyncViewportNotify(const tagNS_SYNCVIEWPORT* pSyncViewport)
{
    CPDDocument* pDoc = Doc();
    if (!pDoc) {
        OXAssert("pDoc", "DvWbViewZoom.cpp", __LINE__);
        return;
    }
    if (!pSyncViewport || !pDoc->m_bSynchronize || pSyncViewport->nPagePos != GetViewPagePos())
        return;
    InvalidateSnapShot();
    InvalidateClient(nullptr, 0);
}

// Returns true for a command known here, even when its argument makes it do nothing, and false for
// an unknown one or when the view has no document. lParam holds a number or a pointer depending on
// nCmd.
uint8_t CDvWbView::HandleCommand(int nCmd, LPARAM lParam)
{
    CPDDocument* pDoc = Doc();
    if (!pDoc)
        return false;
    switch (nCmd) {
    case PD_CMD_IGNORED_10104:
    case PD_CMD_IGNORED_10116:
    case PD_CMD_IGNORED_10120:
    case PD_CMD_IGNORED_10126:
    case PD_CMD_IGNORED_10127:
    case PD_CMD_IGNORED_10143:
    case PD_CMD_IGNORED_10146:
    case PD_CMD_IGNORED_10147:
    case PD_CMD_IGNORED_10313:
    case PD_CMD_IGNORED_10504:
        return true;
    case PD_CMD_SESSION_CONTROL:
        SessionControl();
        return true;
    case PD_CMD_NEXT_PAGE:
    case PD_CMD_PREV_PAGE:
    case PD_CMD_FIRST_PAGE:
    case PD_CMD_LAST_PAGE:
        // In thumbnail mode the slide sorter hears of it first.
        if (pDoc->m_bThumbnail && m_pDvApp && m_pDvApp->GetSortView())
            m_pDvApp->GetSortView()->HandleCommand(nCmd, 0);
        pDoc->HandleChangeFocusCmd(nCmd, int(lParam & 0xFFFF));
        return true;
    case PD_CMD_FULL_SCREEN:
        if (lParam == 0)
            pDoc->NotifyViews(nullptr, PD_NOTIFY_FULL_SCREEN, 0);
        return true;
    case PD_CMD_EXIT_FULL_SCREEN:
        pDoc->NotifyViews(nullptr, PD_NOTIFY_EXIT_FULL_SCREEN, 0);
        return true;
    case PD_CMD_ZOOM_IN:
    case PD_CMD_ZOOM_OUT:
        // These commands empty the stack, so a PD_CMD_ZOOM_BACK right after them finds nothing;
        // the document zoom commands below add to it instead.
        ClearZoomStack();
        pDoc->HandleChangeFocusZoomCmd(GetViewPagePos(), nCmd);
        return true;
    case PD_CMD_ZOOM_BACK:
        ZoomBack();
        return true;
    case PD_CMD_SYNCHRONIZE:
        Synchronize();
        return true;
    case PD_CMD_DOC_ZOOM_IN:
        OnCommand(PD_CMD_FREE_ZOOM, 0);
        SaveZoom();
        pDoc->HandleDocZoomIn();
        return true;
    case PD_CMD_DOC_ZOOM_OUT:
        OnCommand(PD_CMD_FREE_ZOOM, 0);
        SaveZoom();
        pDoc->HandleDocZoomOut();
        return true;
    case PD_CMD_SYNC_VIEWPORT:
        // A presenter sends its viewport under the sync notice; anyone else, and only with lParam
        // 0, sends the same kind of record under a different notice.
        if (m_pDvApp && m_pDvApp->m_bPresenter) {
            SyncViewport(long(lParam));
        } else if (lParam == 0) {
            tagNS_SYNCVIEWPORT rec = ViewportOf(*pDoc, GetViewPagePos());
            pDoc->NotifyViews(this, PD_NOTIFY_NEED_SYNC_VIEWPORT, reinterpret_cast<LPARAM>(&rec));
        }
        return true;
    case PD_CMD_LAYOUT_PAGE:
        OnLayoutPage(lParam);
        return true;
    case PD_CMD_FOCUS_ZOOM_CHANGED:
        OnFocusPageZoomChanged(reinterpret_cast<CPDWbPage*>(lParam));
        return true;
    case PD_CMD_CLEAR_DRAWING:
        if (auto* pText = m_pDrawingMgr ? dynamic_cast<CDvTextTool*>(m_pDrawingMgr->GetCurrentTool(DV_TOOL_TEXT))
                                        : nullptr)
            pText->Clear();
        ResetCurrentTool();
        pDoc->ClearDrawing(GetViewPagePos());
        return true;
    case PD_CMD_CLEAR_ALL_DRAWING:
        ResetCurrentTool();
        pDoc->ClearAllDrawing();
        return true;
    case PD_CMD_DELETE_LOCAL_POINTER:
        ResetCurrentTool();
        pDoc->DeleteLocalPointer();
        InvalidateClient(nullptr, 0);
        return true;
    case PD_CMD_PICK_OBJECT:
        OnPickObject(reinterpret_cast<const NS_PICK_OBJECT*>(lParam));
        return true;
    case PD_CMD_RESET_DOCUMENT:
        pDoc->HandleCommand(PD_CMD_RESET_DOCUMENT, lParam);
        return true;
    case PD_CMD_ZOOM_PERCENT:
        // Percent becomes a factor, 150 giving 1.5. Values below 1 are accepted but ignored,
        // keeping the factor above zero.
        if (lParam >= 1) {
            OnCommand(PD_CMD_FREE_ZOOM, 0);
            SaveZoom();
            pDoc->SetDocZoomFactor(double(lParam) / 100.0);
            pDoc->OnDocZoomContextChanged();
        }
        return true;
    case PD_CMD_CHANGE_FOCUS_PAGE:
        pDoc->ChangeFocusPage(int(lParam));
        return true;
    default:
        return false;
    }
}

// Where a shared document stands: the current and the focus page with their
// zooms (a page change's home in the document: ChangeCurrentPage), and the
// navigation commands over its slide list.
#include "docshare/model/PDDocument.h"

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/DvRemoteView.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/PDCommands.h"
#include "docshare/model/PDRandomDraw.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <cwchar>

namespace {

// Keeps two positions in the document, the current and the focus page, each with its own zoom per
// page, and moves them on command. Navigation commands become a page number in CalcNewPagePos and
// then go through ChangeCurrentPage or ChangeFocusPage, which notify the views. While
// m_bSynchronize is set, a change on one side calls the other side's change method, which calls
// back. The chain ends because the new position or zoom is stored before the other side is called,
// and equal values stop it.
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 4.0;
constexpr double kZoomStep = 1.2;

double ClampZoom(double f) { return f < kMinZoom ? kMinZoom : (f > kMaxZoom ? kMaxZoom : f); }

}  // namespace

// Zoom.

int CPDDocument::OnDocZoomContextChanged()
{
    NotifyViews(nullptr, PD_NOTIFY_ZOOM_CONTEXT, 0);
    return 1;
}

void CPDDocument::SynchronizeViewport(int, int32_t nOrgX, int32_t nOrgY, double factor)
{
    m_ZoomContext.m_nOrgX = nOrgX;
    m_ZoomContext.m_nOrgY = nOrgY;
    SetDocZoomFactor(factor);
    OnDocZoomContextChanged();
}

int CPDDocument::HandleDocZoomIn()
{
    // Seven steps up from 1.0 give about 3.58; the eighth would give 4.30 and is cut to 4.0. A
    // step back from there gives 3.33, so steps at a limit do not undo each other.
    m_ZoomContext.m_zoomFactor = ClampZoom(m_ZoomContext.m_zoomFactor * kZoomStep);
    return OnDocZoomContextChanged();
}

int CPDDocument::HandleDocZoomOut()
{
    m_ZoomContext.m_zoomFactor = ClampZoom(m_ZoomContext.m_zoomFactor / kZoomStep);
    return OnDocZoomContextChanged();
}

void CPDDocument::ChangeCurrentPageZoom(int nPageNo, float factor)
{
    CPDWbPage* pPage = GetPage(nPageNo, 0);
    CPDZoomContext* pZoom = GetCurrentPageZoomContext(nPageNo);
    if (!pPage || !pZoom)
        return;
    // A negative factor carries a fit mode instead of a zoom: -2.0 calls SetFit(2), and the page's
    // zoom is not assigned here. A new zoom first clears the fit with SetFit(0).
    if (factor < 0) {
        SetFit(int(std::fabs(factor)));
    } else {
        if (factor == pZoom->m_zoomFactor)
            return;
        SetFit(0);
        pZoom->m_zoomFactor = factor;
    }
    NotifyViews(nullptr, PD_NOTIFY_CHANGE_ZOOM, reinterpret_cast<LPARAM>(pPage));
    SynchronizeZoomFocusWithCurrent(nPageNo);
}

void CPDDocument::ChangeFocusPageZoom(int nPageNo, float factor)
{
    CPDWbPage* pPage = GetPage(nPageNo, 0);
    CPDZoomContext* pZoom = GetFocusPageZoomContext(nPageNo);
    if (!pPage || !pZoom || pZoom->m_zoomFactor == factor)
        return;
    // Stored before the current side is called: setting 2.0 makes ChangeCurrentPageZoom store 2.0
    // too, and its call back finds both equal and stops.
    pZoom->m_zoomFactor = factor;
    NotifyViews(nullptr, PD_NOTIFY_CHANGE_FOCUS_ZOOM, reinterpret_cast<LPARAM>(pPage));
    SynchronizeZoomCurrentWithFocus(nPageNo);
}

void CPDDocument::SynchronizeZoomCurrentWithFocus(int nPageNo)
{
    CPDZoomContext* pFocus = GetFocusPageZoomContext(nPageNo);
    CPDZoomContext* pCurrent = GetCurrentPageZoomContext(nPageNo);
    if (m_bSynchronize && pFocus && pCurrent && pFocus->m_zoomFactor != pCurrent->m_zoomFactor)
        ChangeCurrentPageZoom(nPageNo, pFocus->m_zoomFactor);
}

void CPDDocument::SynchronizeZoomFocusWithCurrent(int nPageNo)
{
    if (nPageNo < 0 || !m_bSynchronize)
        return;
    CPDZoomContext* pFocus = GetFocusPageZoomContext(nPageNo);
    CPDZoomContext* pCurrent = GetCurrentPageZoomContext(nPageNo);
    if (pFocus && pCurrent && pFocus->m_zoomFactor != pCurrent->m_zoomFactor)
        ChangeFocusPageZoom(nPageNo, pCurrent->m_zoomFactor);
}

int CPDDocument::HandleChangeFocusZoomCmd(int nPageNo, int nCmd)
{
    if (nCmd != PD_CMD_ZOOM_IN && nCmd != PD_CMD_ZOOM_OUT)
        return 0;
    CPDZoomContext* pFocus = GetFocusPageZoomContext(nPageNo);
    if (!pFocus)
        return 1;
    double f = nCmd == PD_CMD_ZOOM_IN ? pFocus->m_zoomFactor * kZoomStep : pFocus->m_zoomFactor / kZoomStep;
    // A factor of zero or below is not raised to the minimum. At 4.0 a step in gives 4.8, cut back
    // to 4.0, so nothing changes and no view is notified.
    if (f > 0)
        f = ClampZoom(f);
    if (float(f) != pFocus->m_zoomFactor)
        ChangeFocusPageZoom(nPageNo, float(f));
    return 1;
}

// Pages.

void CPDDocument::ChangeCurrentPage(int nPageNo, uint8_t bAnimate)
{
    m_dwPageShownSince = PDGetReplayTime();
    // A page shown anew is read anew: its animation starts over.
    if (nPageNo != m_nCurPagePos)
        RestartPageAnimation(nPageNo);
    // Sent while m_nCurPagePos still holds the old page, so a view can tell which page is being
    // left.
    NotifyViews(nullptr, PD_NOTIFY_PRE_CHANGE_PAGE, nPageNo);
    m_nCurPagePos = nPageNo;
    IPDApp* pApp = GetApp();
    if (pApp && pApp->IsSlideSort()) {
        if (CPDView* pSort = GetSortView())
            pSort->HandleCommand(PD_CMD_SORT_SELECT_PAGE, nPageNo);
    }
    // The zoom goes to the focus side before the position does. ChangeFocusPage ends by copying
    // the focus zoom to the current side, so in the other order the page's old focus zoom would
    // overwrite its current one.
    SynchronizeZoomFocusWithCurrent(nPageNo);
    SynchronizeFocusWithCurrent();
    if (bAnimate)
        HandleAnimatingStep(nPageNo & 0xFFFF);
    NotifyViews(IsPresenter() ? nullptr : GetRemoteView(), PD_NOTIFY_CHANGE_PAGE, nPageNo);
}

void CPDDocument::ChangeFocusPage(int nPageNo)
{
    NotifyViews(nullptr, PD_NOTIFY_PRE_CHANGE_FOCUS_PAGE, nPageNo);
    m_nFocusPagePos = nPageNo;
    SynchronizeCurrentWithFocus();
    SynchronizeZoomCurrentWithFocus(nPageNo);
}

void CPDDocument::SynchronizeFocusWithCurrent()
{
    if (m_bSynchronize && m_nFocusPagePos != m_nCurPagePos)
        ChangeFocusPage(m_nCurPagePos);
}

void CPDDocument::SynchronizeCurrentWithFocus()
{
    if (m_bSynchronize && m_nFocusPagePos != m_nCurPagePos) {
        // ChangeCurrentPage overwrites the position without recording it, so the page being left
        // is noted first.
        m_nLastSlideViewed = m_nCurPagePos;
        ChangeCurrentPage(m_nFocusPagePos, 1);
    }
}

int CPDDocument::CalcNewPagePos(int nFrom, int nCmd, int nParam)
{
    int n;
    switch (nCmd) {
    case PD_CMD_NEXT_PAGE:
        n = nParam ? FindNextActivePage(nFrom) : GetNextShowSlide(nFrom);
        break;
    case PD_CMD_PREV_PAGE:
        n = GetPrevShowSlide(nFrom);
        break;
    case PD_CMD_FIRST_PAGE:
        n = GetTheFirstShowSlide();
        break;
    case PD_CMD_LAST_PAGE:
        n = GetTheLastShowSlide();
        break;
    case PD_CMD_GOTO_PAGE:
        n = nParam;
        break;
    default:
        return -1;
    }
    // Keeps -1 for unknown commands: a goto to -3 becomes page 0.
    if (n < 0)
        n = 0;
    const int nLast = GetLastActivePage();
    if (n <= nLast)
        return n;
    // Past the end, a nonzero parameter leads to the first page and zero stays on the last. With
    // last page 9, a goto to 12 gives 0.
    return nParam ? 0 : nLast;
}

int CPDDocument::HandleChangeFocusCmd(int nCmd, int nParam)
{
    const int n = CalcNewPagePos(m_nFocusPagePos, nCmd, nParam);
    if (n < 0)
        return 0;
    if (n != m_nFocusPagePos)
        ChangeFocusPage(n);
    return 1;
}

int CPDDocument::HandleChangeCurrentCmd(int nCmd, int nParam)
{
    const int n = CalcNewPagePos(m_nCurPagePos, nCmd, nParam);
    if (n < 0)
        return 0;
    if (n != m_nCurPagePos) {
        m_nLastSlideViewed = m_nCurPagePos;
        ChangeCurrentPage(n, 1);
    }
    return 1;
}

void CPDDocument::ChangeCurrentPageInBackground(uint32_t nParam)
{
    int n = int(nParam & 0xFFFF);
    // A nonzero high word means a step from the focus page, with the low word as its parameter:
    // 0x00010001 looks for the next active page, while 0x00000005 names page 5 directly.
    if (nParam >> 16) {
        n = CalcNewPagePos(m_nFocusPagePos, PD_CMD_NEXT_PAGE, n);
        if (n < 0)
            return;
    }
    if (n == m_nFocusPagePos)
        return;
    if (IsPresenter()) {
        tagNS_CHANGEPAGE change = {GetDocID(), n};
        // The struct lives on this stack frame, so its address must not be kept after the call.
        // Both positions are still the old ones here.
        NotifyViews(nullptr, PD_NOTIFY_CHANGE_PAGE_BACK, reinterpret_cast<LPARAM>(&change));
    }
    m_nFocusPagePos = n;
    if (m_bSynchronize)
        m_nCurPagePos = n;
}

// Zoom contexts of a page.

CPDZoomContext* CPDDocument::GetCurrentPageZoomContext(int nPageNo)
{
    tagPDPageOffsetItem* pItem = GetPageOffsetItem(nPageNo);
    // Pages without a table item share one context, so a zoom set for one of them shows in the
    // others. A pointer into an item ends with that item.
    return pItem ? &pItem->m_curPageZoomContext : &cCurrentZoomContext;
}

CPDZoomContext* CPDDocument::GetFocusPageZoomContext(int nPageNo)
{
    tagPDPageOffsetItem* pItem = GetPageOffsetItem(nPageNo);
    return pItem ? &pItem->m_focusPageZoomContext : &cFocusZoomContext;
}

// Where a shared document stands: the current and the focus page with their
// zooms, the navigation commands over the slide list with its hidden slides,
// the page titles and the information texts.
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
    NotifyViews(nullptr, PD_NOTIFY_PRE_CHANGE_PAGE, nPageNo);
    m_nCurPagePos = nPageNo;
    IPDApp* pApp = GetApp();
    if (pApp && pApp->IsSlideSort()) {
        if (CPDView* pSort = GetSortView())
            pSort->HandleCommand(PD_CMD_SORT_SELECT_PAGE, nPageNo);
    }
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
    if (n < 0)
        n = 0;
    const int nLast = GetLastActivePage();
    if (n <= nLast)
        return n;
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
    if (nParam >> 16) {
        n = CalcNewPagePos(m_nFocusPagePos, PD_CMD_NEXT_PAGE, n);
        if (n < 0)
            return;
    }
    if (n == m_nFocusPagePos)
        return;
    if (IsPresenter()) {
        struct {
            DWORD dwDocID;
            int32_t nPageNo;
        } change = {GetDocID(), n};
        NotifyViews(nullptr, PD_NOTIFY_CHANGE_PAGE_BACK, reinterpret_cast<LPARAM>(&change));
    }
    m_nFocusPagePos = n;
    if (m_bSynchronize)
        m_nCurPagePos = n;
}

// The slide list.

void CPDDocument::IntializeSlieStatus()
{
    // Pages are numbered in 16 bits: a larger count from a header is not
    // believed.
    constexpr DWORD kMaxPages = 0x10000;
    const DWORD nPages = GetPageCount();
    m_aSlideStatus.assign(nPages == 0xFFFFFFFF ? 0 : std::min(nPages, kMaxPages), 1);
}

void CPDDocument::ResetSlideList()
{
    IntializeSlieStatus();
    m_aActivePageList.clear();
    m_nActivePageCount = 0;
    m_nHidePageCount = 0;
}

bool CPDDocument::SetDestSlideStatus(int nSlide, uint32_t nStatus)
{
    if (nSlide < 0)
        return false;
    if (m_aSlideStatus.size() <= size_t(nSlide))
        m_aSlideStatus.resize(size_t(nSlide) + 1, 1);
    if (nSlide != 0) {
        m_aSlideStatus[size_t(nSlide)] = nStatus;
        if (nStatus == 0) {
            ++m_nHidePageCount;
            return true;
        }
    } else {
        m_aSlideStatus[0] = 1;
    }
    m_aActivePageList.push_back(nSlide);
    ++m_nActivePageCount;
    return true;
}

bool CPDDocument::SetAllSlideToActive(int nCount)
{
    if (nCount >= 0 && m_aSlideStatus.size() == size_t(nCount) && GetPageCount() == DWORD(nCount))
        m_aSlideStatus.assign(m_aSlideStatus.size(), 1);
    else
        m_aSlideStatus.assign(nCount > 0 ? size_t(nCount) : 0, 1);
    return true;
}

bool CPDDocument::SetAllSlideToHide(int nCount)
{
    if (nCount >= 0 && m_aSlideStatus.size() == size_t(nCount) && GetPageCount() == DWORD(nCount))
        m_aSlideStatus.assign(m_aSlideStatus.size(), 0);
    else
        m_aSlideStatus.assign(nCount > 0 ? size_t(nCount) : 0, 0);
    return true;
}

bool CPDDocument::SetSlideStatus(int nSlideCount, const uint16_t* pSlides, int nCount, uint32_t nStatus)
{
    if (!pSlides)
        return true;
    m_aSlideStatus.assign(nSlideCount > 0 ? size_t(nSlideCount) : 0, 1);
    for (int i = 0; i < nCount; ++i)
        if (pSlides[i] < m_aSlideStatus.size())
            m_aSlideStatus[pSlides[i]] = nStatus;
    return true;
}

bool CPDDocument::ClearAllSlideStatus()
{
    m_aSlideStatus.clear();
    return true;
}

bool CPDDocument::GetAllSlideStatus(tagDVSlideStatusPdu* pRecord)
{
    if (!pRecord)
        return false;
    pRecord->nDocID = GetDocID();
    pRecord->nSlideCount = uint16_t(GetPageCount());
    pRecord->nRecordProperty = 17;
    uint16_t nHidden = 0;
    for (uint32_t s : m_aSlideStatus)
        nHidden = uint16_t(nHidden + (s == 0));
    pRecord->nRecordCount = nHidden;
    pRecord->pRecordUnits = nHidden ? new uint16_t[nHidden] : nullptr;
    uint16_t k = 0;
    for (size_t i = 0; i < m_aSlideStatus.size(); ++i)
        if (m_aSlideStatus[i] == 0)
            pRecord->pRecordUnits[k++] = uint16_t(i);
    return true;
}

bool CPDDocument::IsPageHidden(int nPageNo) const
{
    return nPageNo >= 0 && size_t(nPageNo) < m_aSlideStatus.size() && m_aSlideStatus[size_t(nPageNo)] == 0;
}

bool CPDDocument::HasHideSlides() const
{
    for (uint32_t s : m_aSlideStatus)
        if (s == 0)
            return true;
    return false;
}

bool CPDDocument::IsCanSendSlideStatus() const { return m_aSlideStatus.size() == size_t(GetPageCount()); }

int CPDDocument::GetTheFirstShowSlide() const
{
    if (IsPresentation())
        for (size_t i = 0; i < m_aSlideStatus.size(); ++i)
            if (m_aSlideStatus[i])
                return int(i);
    return 0;
}

int CPDDocument::GetTheLastShowSlide() const
{
    const int nLast = int(GetPageCount()) - 1;
    if (!IsPresentation() || m_aSlideStatus.size() != size_t(GetPageCount()))
        return nLast;
    for (size_t i = m_aSlideStatus.size(); i-- > 0;)
        if (m_aSlideStatus[i])
            return int(i);
    return nLast;
}

int CPDDocument::GetNextShowSlide(int nPageNo) const
{
    const int nSize = int(m_aSlideStatus.size());
    // The page after the last int is none: it stays.
    if (!IsPresentation() || size_t(nSize) != size_t(GetPageCount()) || nPageNo < 0 || nPageNo >= nSize)
        return nPageNo == INT32_MAX ? nPageNo : nPageNo + 1;
    if (nPageNo == nSize - 1)
        return nPageNo;
    for (int i = nPageNo + 1; i < nSize; ++i)
        if (m_aSlideStatus[size_t(i)])
            return i;
    return nPageNo;
}

int CPDDocument::GetPrevShowSlide(int nPageNo) const
{
    const int nSize = int(m_aSlideStatus.size());
    if (!IsPresentation() || nPageNo < 0 || nPageNo >= nSize)
        return nPageNo == INT32_MIN ? nPageNo : nPageNo - 1;
    if (nPageNo == 0)
        return 0;
    if (m_aSlideStatus[size_t(nPageNo - 1)] == m_aSlideStatus[size_t(nPageNo)])
        return nPageNo - 1;
    for (int i = nPageNo - 1; i >= 0; --i)
        if (m_aSlideStatus[size_t(i)])
            return i;
    return nPageNo;
}

bool CPDDocument::IsPPTType() const { return DWORD(m_nHidePageCount + m_nActivePageCount) == GetPageCount(); }

int CPDDocument::GetActivePageCount() const { return IsPPTType() ? m_nActivePageCount : int(GetPageCount()); }

int CPDDocument::GetLastActivePage()
{
    if (!IsPPTType())
        return int(GetPageCount()) - 1;
    if (m_nActivePageCount == 0) {
        IPDApp* pApp = GetApp();
        return pApp && pApp->IsInfoDoc(this) ? -1 : 0;
    }
    if (m_aActivePageList.size() < size_t(m_nActivePageCount))
        return 0;
    return m_aActivePageList[size_t(m_nActivePageCount) - 1];
}

uint32_t CPDDocument::GetActivePageNo(int nPosition) const
{
    if (!IsPPTType())
        return uint32_t(nPosition);
    if (nPosition >= m_nActivePageCount)
        return 0xFFFFFFFF;
    if (nPosition < 0 || size_t(nPosition) >= m_aActivePageList.size())
        return 0;
    return uint32_t(m_aActivePageList[size_t(nPosition)]);
}

int CPDDocument::GetThumbnailPageNo(int nPageNo) const
{
    if (!IsPPTType())
        return nPageNo;
    if (m_nActivePageCount == 1)
        return 0;
    for (int i = 0; i < m_nActivePageCount - 1 && size_t(i) < m_aActivePageList.size(); ++i)
        if (m_aActivePageList[size_t(i)] == nPageNo)
            return i;
    return m_nActivePageCount - 1;
}

int CPDDocument::FindNextActivePage(int nPageNo)
{
    if (!IsPPTType() || nPageNo >= GetLastActivePage())
        return nPageNo + 1;
    if (m_aActivePageList.empty())
        return nPageNo + 1;
    if (m_nActivePageCount == 1)
        return m_aActivePageList[0];
    for (int i = 0; i < m_nActivePageCount - 1 && size_t(i) < m_aActivePageList.size(); ++i)
        if (m_aActivePageList[size_t(i)] > nPageNo)
            return m_aActivePageList[size_t(i)];
    return m_aActivePageList.back();
}

void CPDDocument::EndImportFile()
{
    m_bImporting = 0;
    m_oRuntimeFont.FFSetupFont();
    m_oRuntimeFont.DeletePfr();
    if (IsPresentation() && IsCanSendSlideStatus() && HasHideSlides()) {
        tagDVSlideStatusPdu record = {};
        GetAllSlideStatus(&record);
        NotifyViews(nullptr, PD_NOTIFY_SLIDES_STATUS, reinterpret_cast<LPARAM>(&record));
        delete[] record.pRecordUnits;
    }
}

// Titles and information texts.

bool CPDDocument::AddPageTitle(int nPageNo, const wchar_t* lpszTitle)
{
    const size_t n = lpszTitle ? std::wcslen(lpszTitle) : 0;
    wchar_t* pCopy = new (std::nothrow) wchar_t[n + 1];
    if (!pCopy)
        return false;
    if (n)
        std::wmemcpy(pCopy, lpszTitle, n);
    pCopy[n] = 0;
    if (wchar_t* pTab = std::wcsrchr(pCopy, 11))
        *pTab = L'-';
    m_aPageTitlesItem.push_back({pCopy, uint16_t(nPageNo)});
    return true;
}

const wchar_t* CPDDocument::GetPageTitle(int nPageNo) const
{
    if (nPageNo < 0)
        return nullptr;
    for (const tagPDPageTitleItem& t : m_aPageTitlesItem)
        if (t.nPageNo == nPageNo && t.lpszPageTitle)
            return t.lpszPageTitle;
    return nullptr;
}

bool CPDDocument::AddInfoTextItem(const tagPDInfoTextItem& item)
{
    m_aInfoTextItems.push_back(item);
    return true;
}

const tagPDInfoTextItem* CPDDocument::GetInfoTextItemAt(int nIndex) const
{
    return nIndex >= 0 && size_t(nIndex) < m_aInfoTextItems.size() ? &m_aInfoTextItems[size_t(nIndex)] : nullptr;
}

const tagPDInfoTextItem* CPDDocument::GetInfoTextItemByIndex(uint8_t nIndex) const
{
    for (const tagPDInfoTextItem& t : m_aInfoTextItems)
        if (t.nIndex == nIndex)
            return &t;
    return nullptr;
}

bool CPDDocument::ClearAllInfoTextItems()
{
    m_aInfoTextItems.clear();
    return true;
}

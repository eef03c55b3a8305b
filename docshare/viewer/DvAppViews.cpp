// What the live user's choices and the host's requests ask of the
// application: the annotation colour and font, documents by job, whether a
// page may turn, full screen, the views it shows, the page announcements of
// a long document, saving, the X error handler.
#include "docshare/viewer/DvApp.h"

#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/gdi/x11/XUtil.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/viewer/DvDrawingTools.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/DvWbView.h"

#include <cstdio>
#include <cwchar>
#include <new>

namespace {

void Trace(const char* lpszLine)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, lpszLine);
}

} // namespace

void CDvApp::SelectColorSet(int nSet)
{
    char achLine[96];
    std::snprintf(achLine, sizeof(achLine), "CDvApp::SelectColorSet Begin nColorSet = %d", nSet);
    Trace(achLine);
    nSet %= 12;
    SetColorSet(nSet);
    CDvPalette* pPalette = GetDvPalette();
    if (!pPalette)
        OXAssert("pPalette", __FILE__, __LINE__);
    const COLORREF clr = pPalette ? pPalette->GetColor(nSet) : 0;
    if (CDvDrawingMgr* pMgr = m_pWbView ? m_pWbView->GetDrawingMgr() : nullptr) {
        pMgr->SetForeColor(clr);
        pMgr->SetBackColor(clr);
        pMgr->SetHilightColor(clr);
    }
    Trace("CDvApp::SelectColorSet End");
}

void CDvApp::SetAnnoFont(const char* lpszName, int nSize, int nWeight, int nStyle)
{
    char achLine[384];
    std::snprintf(achLine, sizeof(achLine), "Before SetAnnoFont fontname%s size = %d bold%d characters = %d",
                  lpszName ? lpszName : "", nSize, nWeight, nStyle);
    Trace(achLine);
    m_nAnnoFontSize = nSize;
    m_nAnnoFontWeight = nWeight;
    m_nAnnoFontStyle = nStyle;
}

CPDDocument* CDvApp::GetDocByJobID(DWORD dwJobID)
{
    if (auto* pInfo = dynamic_cast<CPDDocument*>(m_pInfoDoc); pInfo && pInfo->m_dwJobID == dwJobID)
        return pInfo;
    for (CPDDocument* pDoc : m_aDocs)
        if (pDoc && pDoc->m_dwJobID == dwJobID)
            return pDoc;
    return nullptr;
}

CPDDocument* CDvApp::ResetJobID(DWORD dwJobID)
{
    CPDDocument* pDoc = GetDocByJobID(dwJobID);
    if (pDoc)
        pDoc->m_dwJobID = 0;
    return pDoc;
}

int CDvApp::GetDocRotationStatus()
{
    CPDDocument* pDoc = m_pActiveDoc;
    if (!pDoc || IsInfoDoc(pDoc) || pDoc->IsPresentation() || GetAgendaState())
        return 0;
    const wchar_t* lpszType = pDoc->GetOriginalDocType();
    if (lpszType && std::wcscmp(lpszType, L"PPS") == 0)
        return 0;
    if (pDoc->IsCurrentPageIsDKXObjectPage())
        return 0;
    CPDWbPage* pPage = pDoc->GetCurrentPage();
    return pPage && !pPage->HasDKXEmbeddedObject() ? 1 : 0;
}

int CDvApp::FullScreen(int bOn)
{
    CPDDocument* pDoc = m_pActiveDoc;
    if (!pDoc)
        return 0;
    m_bFullScreen = bOn;
    if (auto* pView = dynamic_cast<CDvWbPageView*>(m_pWbView))
        pView->InvalidateSnapShot();
    if (!pDoc->IsPresenter())
        return 0;
    pDoc->NotifyViews(m_pWbView, bOn ? PD_NOTIFY_FULL_SCREEN : PD_NOTIFY_EXIT_FULL_SCREEN, 0);
    return 1;
}

int CDvApp::AttachView(CPDView* pView, int)
{
    if (!pView) {
        OXAssert("pView", __FILE__, __LINE__);
        return 0;
    }
    if (m_pActiveView && m_pActiveView != pView)
        DetachView(1);
    SetActiveView(pView);
    pView->SetFrame(this);
    pView->OnFrameAttach(this);
    return 1;
}

void CDvApp::DetachView(int)
{
    if (!m_pActiveView) {
        OXAssert("pView", __FILE__, __LINE__);
        return;
    }
    m_pActiveView->OnFrameDetach(this);
    m_pActiveView->SetFrame(nullptr);
}

void CDvApp::RefreshViews()
{
    if (m_pWbView)
        m_pWbView->InvalidateClient(nullptr, 0);
}

void CDvApp::InvalideAllPageSnapShot()
{
    for (CPDDocument* pDoc : m_aDocs)
        if (CPDWbPage* pPage = pDoc ? pDoc->GetCurrentPage() : nullptr)
            pPage->InvalidSnapShot(0);
}

void CDvApp::SyncDocument(DWORD dwParam)
{
    if (m_pActiveDoc)
        m_pActiveDoc->NotifyViews(nullptr, PD_NOTIFY_SWITCH_DOCUMENT, static_cast<LPARAM>(dwParam));
}

void CDvApp::SyncViewport(long lParam)
{
    if (m_pActiveDoc && m_pActiveDoc->m_nCurPagePos >= 0)
        OnCommand(PD_CMD_SYNC_VIEWPORT, lParam);
}

int CDvApp::GetDocCurrentPage() const
{
    return m_pActiveDoc ? m_pActiveDoc->m_nCurPagePos : -1;
}

DWORD CDvApp::GetDocPageCount() const
{
    return m_pActiveDoc ? m_pActiveDoc->GetPageCount() : 0;
}

void CDvApp::SwitchToDocPage(int nPagePos)
{
    if (m_pActiveDoc)
        m_pActiveDoc->ChangeCurrentPage(nPagePos, 1);
}

int CDvApp::SaveAs(const char* lpszFileName, CPDDocument* pDoc)
{
    if (!lpszFileName) {
        OXAssert("lpszFilename", __FILE__, __LINE__);
        return 1;
    }
    if (!pDoc)
        pDoc = m_pActiveDoc;
    if (!pDoc) {
        OXAssert("pDoc", __FILE__, __LINE__);
        return 1;
    }
    wchar_t* lpszWide = Utf8ToWchar(lpszFileName);
    if (!lpszWide)
        return 1;
    const bool bSaved = pDoc->Save(lpszWide, 0, nullptr) != 0;
    PDFreeMem(lpszWide);
    return bSaved ? 0 : 1;
}

void CDvApp::XInitialize()
{
    m_pfnOldXErrorHandler = XSetErrorHandler(X_ErrorHandler);
}

int CDvApp::RvnDoCommand(DWORD dwCommand, DWORD dwParam1, DWORD dwParam2)
{
    return m_pRemote ? m_pRemote->RvnDoCommand(dwCommand, dwParam1, dwParam2) : -1;
}

// Page announcements of a long document (the timer in DvAppTimers.cpp)

void CDvApp::AddNewDocPage()
{
    if (!m_pAddPageRequest)
        return;
    auto* pDoc = dynamic_cast<CPDDocument*>(GetDocByDocID(m_pAddPageRequest->dwDocID));
    if (!pDoc)
        return;
    DWORD aNotice[2] = {m_pAddPageRequest->dwDocID, m_pAddPageRequest->nNext};
    pDoc->NotifyViews(nullptr, PD_NOTIFY_NEW_PAGE, reinterpret_cast<LPARAM>(aNotice));
    if (++m_pAddPageRequest->nNext < m_pAddPageRequest->nCount)
        return;
    StopAddPageTimer();
}

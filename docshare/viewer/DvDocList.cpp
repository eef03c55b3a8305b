// The viewer's list of shared documents: the lookup by document id (or
// job), the documents made, switched to, renamed, closed, shown, hidden,
// enabled and disabled, the tabs, and the pages and whiteboards the user
// adds.
#include "docshare/viewer/DvApp.h"

#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/object/PDArchive.h"
#include "docshare/viewer/DvAdvancePage.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/DvWbSortView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr int kAppWhiteboard = 3;

// The views told that the document's last page was added.
void AnnounceLastPage(CPDDocument& doc)
{
    DWORD rec[2] = {doc.GetDocID(), doc.GetPageCount() - 1};
    doc.NotifyViews(nullptr, PD_NOTIFY_NEW_PAGE, reinterpret_cast<LPARAM>(rec));
}

} // namespace

int CDvApp::AddDocument(CPDDocument* pDoc)
{
    if (!pDoc)
        return 0;
    try {
        m_aDocs.push_back(pDoc);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

CPDDocument* CDvApp::GetDocAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetDocumentCount())
        return nullptr;
    return m_aDocs[static_cast<size_t>(nIndex)];
}

CPDDoc* CDvApp::GetDocByDocID(DWORD dwDocID) const
{
    if (m_pInfoDoc && m_pInfoDoc->GetDocID() == dwDocID)
        return m_pInfoDoc;
    if (m_pZpDoc && m_pZpDoc->GetDocID() == dwDocID)
        return m_pZpDoc;
    for (CPDDocument* pDoc : m_aDocs)
        if (pDoc && pDoc->GetDocID() == dwDocID)
            return pDoc;
    return nullptr;
}

int CDvApp::GetDocumentPosition(CPDDoc* pDoc) const
{
    if (!pDoc)
        return 0;
    for (size_t i = 0; i < m_aDocs.size(); ++i)
        if (m_aDocs[i] == pDoc)
            return static_cast<int>(i) + 1;
    return 0;
}

void CDvApp::SetActiveDoc(CPDDoc* pDoc)
{
    if (pDoc && !pDoc->IsEnableDoc())
        return;
    if (pDoc == m_pActiveDoc)
        return;
    // Switching away between ordinary documents ends the advance countdown
    // (not in meetings of type 3).
    if (m_pActiveDoc && pDoc && !GetAgendaState()) {
        const bool bAgenda = m_pActiveDoc->GetDocManager().IsAgendaDoc(1) || pDoc->GetDocManager().IsAgendaDoc(1);
        if (!bAgenda && m_bMeetingType3 != 1)
            CloseAdvancePageDlg();
    }
    m_pActiveDoc = dynamic_cast<CPDDocument*>(pDoc);
}

CPDDocument* CDvApp::CreateDocument(uint8_t bOpenByPanelist, uint8_t bActivate)
{
    char achLine[96];
    std::snprintf(achLine, sizeof(achLine), "CDvApp::CreateDocument, bOpenByPanelist=%u", unsigned(bOpenByPanelist));
    PDTraceInfo(achLine);
    auto* pDoc = new (std::nothrow) CPDDocument(this);
    if (!pDoc) {
        OXAssert("pDoc", __FILE__, __LINE__);
        return nullptr;
    }
    pDoc->OnSetAppType(m_AppContext.m_nAppType);
    if (!AddDocument(pDoc)) {
        delete pDoc;
        return nullptr;
    }
    if (m_pSortView)
        pDoc->AddView(m_pSortView);
    if (m_pWbView)
        pDoc->AddView(m_pWbView);
    if (CDvRemoteView* pRemote = GetRemoteView())
        pDoc->AddView(pRemote);
    if (bOpenByPanelist)
        pDoc->m_bOpenedByPanelist = bOpenByPanelist;
    if (bActivate) {
        SetViewsMasterDoc(pDoc);
        SetActiveDoc(pDoc);
    }
    return pDoc;
}

void CDvApp::SetViewsMasterDoc(CPDDoc* pDoc)
{
    if (m_pWbView)
        m_pWbView->SetMasterDoc(pDoc);
    if (m_pSortView)
        m_pSortView->SetMasterDoc(pDoc);
    if (CDvRemoteView* pRemote = GetRemoteView())
        pRemote->SetMasterDoc(pDoc);
}

void CDvApp::SetCurrentDocument(CPDDoc* pDoc)
{
    if (!pDoc)
        return;
    SetActiveDoc(pDoc);
    SetViewsMasterDoc(pDoc);
    // The page view shows it from its next paint on.
    if (m_pWbView)
        m_pWbView->InvalidateClient(nullptr, 0);
    ResetComboxContent();
}

void CDvApp::SwitchDocument(DWORD dwDocID, uint8_t bDoAnimation, uint8_t bForce)
{
    // The text being typed belongs to the page left; the advancing
    // document's automatic animation stops with it.
    if (m_pWbView)
        m_pWbView->FinishAnnotationText();
    auto* pInfo = dynamic_cast<CPDDocument*>(m_pInfoDoc);
    const bool bHost = pInfo && pInfo->IsPresenter();
    const bool bSwitchPage = pInfo && pInfo->CanDo(bHost ? 1 : 0, 256);
    char achLine[160];
    std::snprintf(achLine, sizeof(achLine),
                  "CDvApp::SwitchDocument, dwDocID=%u, bHost=%d, bSwitchPage=%d, bDoAnimaion=%u, bForce=%u", dwDocID,
                  bHost ? 1 : 0, bSwitchPage ? 1 : 0, unsigned(bDoAnimation), unsigned(bForce));
    StopAutoAnimation(m_pActiveDoc);
    PDTraceInfo(achLine);

    if (dwDocID == PD_INFO_DOC_ID || dwDocID == PD_QUICKSTART_DOC_ID) {
        CPDDoc* pDoc = dwDocID == PD_INFO_DOC_ID ? m_pInfoDoc : m_pZpDoc;
        // Without the document asked for nothing is active after the switch,
        // and there is nobody to tell its views.
        SetActiveDoc(pDoc);
        SetViewsMasterDoc(pDoc);
        // The page view would go on showing the document left.
        if (m_pWbView)
            m_pWbView->InvalidateClient(nullptr, 0);
        if (bHost && pDoc)
            pDoc->NotifyViews(nullptr, PD_NOTIFY_SWITCH_DOCUMENT, static_cast<LPARAM>(dwDocID));
        // The quick-start document has no page list of its own.
        if (dwDocID == PD_INFO_DOC_ID)
            ResetComboxContent();
        return;
    }
    for (size_t i = 0; i < m_aDocs.size(); ++i) {
        CPDDocument* pDoc = m_aDocs[i];
        if (!pDoc || (pDoc == m_pActiveDoc && !bForce) || pDoc->GetDocID() != dwDocID)
            continue;
        SetActiveDoc(pDoc);
        SetViewsMasterDoc(pDoc);
        if (bDoAnimation)
            pDoc->HandleAnimatingStep(static_cast<int16_t>(pDoc->m_nCurPagePos));
        if (bHost) {
            // The others learn of the switch with the page when they cannot
            // follow it from the page alone.
            const bool bAdvancing = m_pAdvancePageDlg && m_pAdvancePageDlg->GetStartAdvance() && m_pAdvanceDoc == pDoc;
            const bool bRecording = m_pRemote && m_pRemote->IsRecording();
            if (bAdvancing || !pDoc->GetCurrentPage() || bRecording)
                pDoc->NotifyViews(nullptr, PD_NOTIFY_SWITCH_DOCUMENT, static_cast<LPARAM>(dwDocID));
            pDoc->NotifyViews(nullptr, PD_NOTIFY_CHANGE_PAGE, static_cast<LPARAM>(pDoc->m_nCurPagePos));
        } else {
            tagNS_LAYOUTPAGE layout = {dwDocID, pDoc->GetDocFitMode()};
            OnCommand(PD_CMD_LAYOUT_PAGE, reinterpret_cast<LPARAM>(&layout));
        }
        if (m_pWbView)
            m_pWbView->InvalidateClient(nullptr, 0);
        ResetComboxContent();
        return;
    }
}

void CDvApp::SetCurrentDocumentByDocID(DWORD dwDocID)
{
    CPDDoc* pDoc = GetDocByDocID(dwDocID);
    if (!pDoc || !pDoc->IsVisibleDoc())
        return;
    CPDMemArchive ar;
    ar << uint32_t(dwDocID);
    DvNotifyUi(DV_UI_SELECT_DOC, ar);
}

void CDvApp::RenameTabItem(DWORD dwDocID, const wchar_t* lpszTitle, int bNotifyViews)
{
    CPDDoc* pDoc = GetDocByDocID(dwDocID);
    if (!pDoc || !lpszTitle)
        return;
    pDoc->SetTabTitle(lpszTitle);
    char* pszUtf8 = WcharToUtf8(lpszTitle);
    const uint32_t nLength = pszUtf8 ? static_cast<uint32_t>(std::strlen(pszUtf8)) : 0;
    CPDMemArchive ar;
    ar << uint32_t(dwDocID) << nLength;
    if (nLength)
        ar.Write(reinterpret_cast<const unsigned char*>(pszUtf8), nLength);
    PDFreeMem(pszUtf8);
    DvNotifyUi(DV_UI_RENAME_DOC, ar);
    // The page view shows no title: the others (the remote view sends it on).
    if (bNotifyViews && m_pActiveDoc)
        m_pActiveDoc->NotifyViews(m_pWbView, PD_NOTIFY_RENAME_DOCUMENT, static_cast<LPARAM>(dwDocID));
}

const wchar_t* CDvApp::GetItemTextByData(DWORD dwDocID)
{
    CPDDoc* pDoc = GetDocByDocID(dwDocID);
    return pDoc ? pDoc->GetTabTitle() : nullptr;
}

int CDvApp::ClearCurrentDocument(DWORD dwDocID, int bNotifyViews)
{
    CPDDoc* pFound = dwDocID ? GetDocByDocID(dwDocID) : m_pActiveDoc;
    auto* pDoc = dynamic_cast<CPDDocument*>(pFound);
    const bool bActive = pDoc && pDoc == m_pActiveDoc;
    if (pDoc && !dwDocID)
        dwDocID = pDoc->GetDocID();
    char achLine[128];
    std::snprintf(achLine, sizeof(achLine), "CDvApp::ClearCurrentDocument, dwDocID=%u, bDelDocIsActiveDoc=%d", dwDocID,
                  bActive ? 1 : 0);
    PDTraceInfo(achLine);
    // The information document stays; a document still being opened here
    // is closed by its opening.
    if (!pDoc || pDoc == m_pInfoDoc || pDoc->GetDocLoadingStatus() < 3)
        return 0;
    StopAutoAnimation(pDoc);
    const int nPosition = GetDocumentPosition(pDoc);
    const int nCount = GetDocumentCount();
    const int nIndex = nPosition - 1;
    if (nIndex < 0 || nIndex >= nCount)
        return 0;

    NotifyFileInfo(0, pDoc, "KPQZ_NOTIFY_FILE_INFO, docid=" + std::to_string(dwDocID) +
                                ", filename=" + DvUtf8(pDoc->GetPathName()));
    pDoc->m_bInClearCourse = 1;
    if (bNotifyViews)
        pDoc->NotifyViews(nullptr, PD_NOTIFY_CLOSE_DOCUMENT, static_cast<LPARAM>(dwDocID));
    if (bActive) {
        SetActiveDoc(nullptr);
        if (pDoc->m_bImporting)
            pDoc->EndImportFile();
    }
    m_aDocs.erase(m_aDocs.begin() + nIndex);
    pDoc->NotifyViews(nullptr, PD_NOTIFY_CLOSE_DOCUMENT, static_cast<LPARAM>(dwDocID));
    // The tab-removed notice, unless the view takes the command.
    OnCommand(PD_CMD_TAB_REMOVED, static_cast<LPARAM>(dwDocID));
    pDoc->ClearAllCommSharedData();
    if (pDoc->GetDocManager().IsAgendaDoc(0))
        NotifyAgenda(long(dwDocID), 0);
    if (nCount == 1 && bActive) {
        // The information document is shown again; one is made when it
        // had gone.
        if (!m_pInfoDoc) {
            if (auto* pInfo = new (std::nothrow) CPDDocument(this)) {
                pInfo->SetDocID(PD_INFO_DOC_ID);
                pInfo->SetPresenter(static_cast<uint8_t>(m_bPresenter));
                pInfo->NewInfoPage();
                if (m_pWbView)
                    pInfo->AddView(m_pWbView);
                if (m_pSortView)
                    pInfo->AddView(m_pSortView);
                if (CDvRemoteView* pRemote = GetRemoteView())
                    pInfo->AddView(pRemote);
                m_pInfoDoc = pInfo;
            }
        }
        SetCurrentDocument(m_pInfoDoc);
        if (m_pInfoDoc && m_bPresenter)
            m_pInfoDoc->NotifyViews(nullptr, PD_NOTIFY_SWITCH_DOCUMENT, static_cast<LPARAM>(PD_INFO_DOC_ID));
    }
    // The countdown ends with its document (or when none advances).
    if (m_pAdvanceDoc == pDoc || !m_pAdvanceDoc) {
        CloseAdvancePageDlg();
        m_pAdvanceDoc = nullptr;
    }
    delete pDoc;

    // The next document moves into the closed one's place; the last one's
    // neighbour is the one before it.
    const int nNeighbour = nIndex < GetDocumentCount() ? nPosition : nPosition - 1;
    CPDDoc* pNeighbour = nNeighbour > 0 ? GetDocAt(nNeighbour - 1) : m_pInfoDoc;
    // A document being loaded stops loading (its import is stopped).
    if (m_dwLoadingDocID == dwDocID)
        m_bLoading = 0;
    if (m_pDocOpening)
        m_pDocOpening->OnDocumentClosed(dwDocID, pNeighbour);
    if (bActive && pNeighbour) {
        SetCurrentDocumentByDocID(pNeighbour->GetDocID());
        SwitchDocument(pNeighbour->GetDocID(), 1, 0);
    }
    // An earlier document of the practice session moves the boundary.
    if (m_bPracticeSession && nIndex < m_nLastDocIndex) {
        --m_nLastDocIndex;
        if (m_bPresenter)
            NotifySetDocID(0, DWORD(m_nLastDocIndex));
    }
    return 1;
}

namespace {

// One state of the document manager set; the document reports its state.
uint8_t SetDocState(CPDDoc* pDoc, bool (CPDDocManager::*pfSet)(uint8_t), int bValue)
{
    if (!pDoc)
        return 0;
    const bool bResult = (pDoc->GetDocManager().*pfSet)(bValue ? 1 : 0);
    pDoc->SendGlobalCallbackDocState();
    return bResult ? 1 : 0;
}

} // namespace

uint8_t CDvApp::VisibleDoc(CPDDoc* pDoc, int bVisible)
{
    return SetDocState(pDoc, &CPDDocManager::SetVisible, bVisible);
}

uint8_t CDvApp::EnableDoc(CPDDoc* pDoc, int bEnable)
{
    return SetDocState(pDoc, &CPDDocManager::EnableDoc, bEnable);
}

int CDvApp::VisibleDocsRange(long nFirst, long nLast, int bVisible)
{
    if (nFirst > nLast || nFirst < 0 || nLast >= GetDocumentCount())
        return 0;
    int nResult = 0;
    for (long i = nFirst; i <= nLast; ++i) {
        CPDDocument* pDoc = GetDocAt(static_cast<int>(i));
        const bool bShown = pDoc && !pDoc->IsVisibleDoc() && bVisible;
        nResult |= VisibleDoc(pDoc, bVisible);
        if (bShown)
            OnCommand(PD_CMD_TAB_ADDED, reinterpret_cast<LPARAM>(pDoc));
    }
    return nResult;
}

int CDvApp::EnableDocsRange(long nFirst, long nLast, uint8_t bEnable)
{
    if (nFirst > nLast || nFirst < 0 || nLast >= GetDocumentCount())
        return 0;
    int nResult = 0;
    for (long i = nFirst; i <= nLast; ++i)
        nResult |= EnableDoc(GetDocAt(static_cast<int>(i)), bEnable);
    return nResult;
}

int CDvApp::GetNextDocumentPosition(DWORD nFrom) const
{
    auto usable = [this](int i) {
        const CPDDocument* pDoc = GetDocAt(i);
        return pDoc && pDoc->IsEnableDoc() && pDoc->IsVisibleDoc();
    };
    const int nCount = GetDocumentCount();
    for (int i = static_cast<int>(std::min<DWORD>(nFrom, DWORD(nCount))); i < nCount; ++i)
        if (usable(i))
            return i + 1;
    for (int i = static_cast<int>(std::min<DWORD>(nFrom, DWORD(nCount))) - 1; i >= 0; --i)
        if (usable(i))
            return i + 1;
    return 0;
}

int CDvApp::SetCurrentTab(long nTab)
{
    if (!m_AppContext.m_lOnlineWorkMode)
        return 1;
    if (nTab == 0 && m_pInfoDoc) {
        SetCurrentDocumentByDocID(PD_INFO_DOC_ID);
        SwitchDocument(PD_INFO_DOC_ID, 0, 0);
        return 1;
    }
    // Other tabs name a list entry; nothing switches to it (no caller asks).
    const long nIndex = m_pInfoDoc ? nTab - 1 : nTab;
    if (nIndex >= 0 && nIndex < GetDocumentCount())
        GetDocAt(static_cast<int>(nIndex));
    return 1;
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

void CDvApp::NewBlankPage()
{
    CPDDocument* pDoc = m_pActiveDoc;
    if (!pDoc || IsInfoDoc(pDoc)) {
        ShareWhiteBoard();
        return;
    }
    CPDWbPage* pNew = pDoc->NewPage();
    if (!pNew) {
        // No page, nothing to announce or show.
        OXAssert("pImportingPage", __FILE__, __LINE__);
        return;
    }
    const DWORD nCount = pDoc->GetPageCount();
    bool bEmbeddedFrame = false;
    if (nCount > 1) {
        if (pDoc->m_bSlideName)
            pDoc->SetDestSlideStatus(int(nCount - 1), 1);
        if (CPDWbPage* pCurrent = pDoc->GetCurrentPage()) {
            const uint16_t w = pCurrent->GetPageWidth(), h = pCurrent->GetPageHeight();
            // A 1 x 1 page is the frame of an embedded document: the layout
            // decides the size.
            if (w == 1 && h == 1)
                bEmbeddedFrame = true;
            else
                pNew->SetPageFrame(w, h);
        }
    }
    pDoc->SaveImportingPage();
    pDoc->SetModifiedFlag(1);
    AnnounceLastPage(*pDoc);
    pDoc->ChangeFocusPage(int(nCount - 1));
    if (bEmbeddedFrame)
        OnUpdatePageLayout(pDoc->GetDocID());
}

void CDvApp::ShareWhiteBoard()
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "CDvApp::ShareWhiteBoard");
    SetCurrentCmdSet(2);
    CPDDocument* pDoc = CreateDocument(0, 0);
    if (!pDoc)
        return;
    pDoc->OnSetAppType(kAppWhiteboard);
    CDvRemoteView* pRemote = GetRemoteView();
    pDoc->SetDocID(pDoc->FormDocID(pRemote ? pRemote->GetLocalNodeID() : 0));
    pDoc->SetTabTitle(L"Whiteboard");
    pDoc->OnCommand(PD_CMD_NEW_DOCUMENT, LPARAM(pDoc->GetDocID()));
    if (!pDoc->NewPage()) {
        OXAssert("pImportingPage", __FILE__, __LINE__);
    } else {
        // The board is on its page before the others hear of the page.
        pDoc->SaveImportingPage();
        pDoc->ChangeFocusPage(int(pDoc->GetPageCount()) - 1);
        AnnounceLastPage(*pDoc);
        pDoc->ChangeFocusPage(int(pDoc->GetPageCount()) - 1);
    }
    SetCurrentDocumentByDocID(pDoc->GetDocID());
    SwitchDocument(pDoc->GetDocID(), 0, 0);
}

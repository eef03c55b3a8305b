// The viewer's list of shared documents and the lookup by document id.
#include "docshare/viewer/DvApp.h"

#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/PDArchive.h"
#include "docshare/viewer/DvCallback.h"

#include <cstdio>
#include <cstring>
#include <new>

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

namespace {

void TraceLine(const char* lpszLine)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, lpszLine);
}

} // namespace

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
    m_pActiveDoc = dynamic_cast<CPDDocument*>(pDoc);
}

CPDDocument* CDvApp::CreateDocument(uint8_t bOpenByPanelist, uint8_t bActivate)
{
    char achLine[96];
    std::snprintf(achLine, sizeof(achLine), "CDvApp::CreateDocument, bOpenByPanelist=%u", unsigned(bOpenByPanelist));
    TraceLine(achLine);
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
    CDvRemoteView* pRemote = GetRemoteView();
    if (pRemote)
        pDoc->AddView(pRemote);
    if (bActivate) {
        if (pRemote)
            pRemote->SetMasterDoc(pDoc);
        SetActiveDoc(pDoc);
    }
    return pDoc;
}

void CDvApp::SetCurrentDocument(CPDDoc* pDoc)
{
    if (!pDoc)
        return;
    SetActiveDoc(pDoc);
    if (CDvRemoteView* pRemote = GetRemoteView())
        pRemote->SetMasterDoc(pDoc);
}

void CDvApp::SwitchDocument(DWORD dwDocID, uint8_t bDoAnimation, uint8_t bForce)
{
    auto* pInfo = dynamic_cast<CPDDocument*>(m_pInfoDoc);
    const bool bHost = pInfo && pInfo->IsPresenter();
    const bool bSwitchPage = pInfo && pInfo->CanDo(bHost ? 1 : 0, 256);
    char achLine[160];
    std::snprintf(achLine, sizeof(achLine),
                  "CDvApp::SwitchDocument, dwDocID=%u, bHost=%d, bSwitchPage=%d, bDoAnimaion=%u, bForce=%u", dwDocID,
                  bHost ? 1 : 0, bSwitchPage ? 1 : 0, unsigned(bDoAnimation), unsigned(bForce));
    TraceLine(achLine);
    CDvRemoteView* pRemote = GetRemoteView();

    if (dwDocID == PD_INFO_DOC_ID || dwDocID == PD_QUICKSTART_DOC_ID) {
        CPDDoc* pDoc = dwDocID == PD_INFO_DOC_ID ? m_pInfoDoc : m_pZpDoc;
        if (!pDoc)
            return;
        SetActiveDoc(pDoc);
        if (pRemote)
            pRemote->SetMasterDoc(pDoc);
        if (bHost)
            pDoc->NotifyViews(nullptr, DV_NOTIFY_SWITCH_DOC, static_cast<LPARAM>(dwDocID));
        return;
    }
    for (size_t i = 0; i < m_aDocs.size(); ++i) {
        CPDDocument* pDoc = m_aDocs[i];
        if (!pDoc || (pDoc == m_pActiveDoc && !bForce) || pDoc->GetDocID() != dwDocID)
            continue;
        SetActiveDoc(pDoc);
        if (pRemote)
            pRemote->SetMasterDoc(pDoc);
        if (bDoAnimation)
            pDoc->HandleAnimatingStep(static_cast<int16_t>(pDoc->m_nCurPagePos));
        if (bHost) {
            const bool bRecording = m_pRemote && m_pRemote->IsRecording();
            if (pDoc->m_nCurPagePos < 0 || bRecording)
                pDoc->NotifyViews(nullptr, DV_NOTIFY_SWITCH_DOC, static_cast<LPARAM>(dwDocID));
            pDoc->NotifyViews(nullptr, DV_NOTIFY_CHANGE_PAGE, static_cast<LPARAM>(pDoc->m_nCurPagePos));
        } else {
            tagNS_LAYOUTPAGE layout = {dwDocID, pDoc->GetDocFitMode()};
            OnCommand(DV_CMD_LAYOUT_PAGE, reinterpret_cast<LPARAM>(&layout));
        }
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
    if (bNotifyViews && m_pActiveDoc)
        m_pActiveDoc->NotifyViews(nullptr, DV_NOTIFY_RENAME_DOC, static_cast<LPARAM>(dwDocID));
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
    TraceLine(achLine);
    // The information document stays; a document still being opened here
    // is closed by its opening.
    if (!pDoc || pDoc == m_pInfoDoc || pDoc->GetDocLoadingStatus() < 3)
        return 0;
    const int nPosition = GetDocumentPosition(pDoc);
    const int nCount = GetDocumentCount();
    const int nIndex = nPosition - 1;
    if (nIndex < 0 || nIndex >= nCount)
        return 0;

    if (bNotifyViews)
        pDoc->NotifyViews(nullptr, DV_NOTIFY_CLOSE_DOC, static_cast<LPARAM>(dwDocID));
    if (bActive) {
        SetActiveDoc(nullptr);
        if (pDoc->m_bImporting)
            pDoc->EndImportFile();
    }
    m_aDocs.erase(m_aDocs.begin() + nIndex);
    pDoc->NotifyViews(nullptr, DV_NOTIFY_CLOSE_DOC, static_cast<LPARAM>(dwDocID));
    pDoc->ClearAllCommSharedData();
    if (nCount == 1 && bActive)
        SetCurrentDocument(m_pInfoDoc);
    delete pDoc;

    // The next document moves into the closed one's place; the last one's
    // neighbour is the one before it.
    const int nNeighbour = nIndex < GetDocumentCount() ? nPosition : nPosition - 1;
    CPDDoc* pNeighbour = nNeighbour > 0 ? GetDocAt(nNeighbour - 1) : m_pInfoDoc;
    if (bActive && pNeighbour) {
        SetCurrentDocumentByDocID(pNeighbour->GetDocID());
        SwitchDocument(pNeighbour->GetDocID(), 1, 0);
    }
    return 1;
}

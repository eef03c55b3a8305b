// The local user's role in a live meeting: the practice session (its
// documents shown to panelists only) and the presenter role (the active
// document and the views told, screen-video documents closed). In playback
// no practice session begins.
#include "docshare/viewer/DvApp.h"

#include "docshare/common/pdcommon/PDLog.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/PDNotices.h"
#include "docshare/object/PDArchive.h"
#include "docshare/viewer/DvAdvancePage.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvWbView.h"

#include <string>

namespace {

constexpr int kAppTypeScreenVideo = 4;

CPDDocument* AsDocument(CPDDoc* pDoc)
{
    return dynamic_cast<CPDDocument*>(pDoc);
}

} // namespace

void CDvApp::SetPractiveSession(int bOn)
{
    PDTraceInfo("CDvApp::SetPractiveSession == == == == == == = " + std::to_string(bOn));
    const uint8_t bNew = bOn ? 1 : 0;
    if (bNew == m_bPracticeSession)
        return;
    m_bPracticeSession = bNew;
    const int nCount = GetDocumentCount();
    if (!bNew) {
        if (nCount > 0 && !VisibleDocsRange(m_nLastDocIndex, nCount - 1, 1))
            EnableDocsRange(0, nCount - 1, 1);
        SyncViewport(0);
        return;
    }
    m_nLastDocIndex = nCount;
    if (m_pActiveDoc)
        m_dwPracticeActiveDocID = m_pActiveDoc->GetDocID();
    if (m_bPresenter)
        NotifySetDocID(0, DWORD(m_nLastDocIndex));
    if (m_bPanelist) {
        if (nCount > 0)
            EnableDocsRange(0, nCount - 1, 0);
        if (!m_pInfoDoc) {
            OXAssert("m_pInfoDoc != NULL", __FILE__, __LINE__);
        } else {
            // The panelist's own way to the information document is not
            // told to the others.
            CPDDocument* pInfo = AsDocument(m_pInfoDoc);
            const bool bPresenting = pInfo && pInfo->IsPresenter();
            CPDView* pExclude = m_pInfoDoc->GetExcludeView();
            if (bPresenting)
                m_pInfoDoc->SetExcludeView(GetRemoteView());
            SetCurrentTab(0);
            if (bPresenting)
                m_pInfoDoc->SetExcludeView(pExclude);
        }
    }
    if (!m_bPresenter && !m_bHost)
        return;
    if (m_pAdvanceDoc && m_pAdvancePageDlg && m_pAdvancePageDlg->GetStartAdvance())
        if (CDvRemoteView* pRemote = GetRemoteView())
            pRemote->OnDocNotify(PD_NOTIFY_SWITCH_DOCUMENT, static_cast<LPARAM>(m_pAdvanceDoc->GetDocID()));
}

int CDvApp::SetPracticeInfo(long nActiveDocID, long nPracticeValue)
{
    PDTraceInfo("Set Practice info: nActiveDocID = " + std::to_string(nActiveDocID) +
          "nPracticeDocID = " + std::to_string(nPracticeValue));
    m_dwPracticeActiveDocID = DWORD(nActiveDocID);
    m_nLastDocIndex = int(nPracticeValue);
    if (GetDocumentCount() > 0)
        ChangeDocStateForPracticeSession();
    return 1;
}

void CDvApp::ChangeDocStateForPracticeSession()
{
    if (!m_bPracticeSession)
        return;
    PDTraceInfo("ChangeDocStateForPracticeSession m_nLastDocIndex = " + std::to_string(m_nLastDocIndex));
    const int nCount = GetDocumentCount();
    if (m_bPanelist) {
        EnableDocsRange(0, m_nLastDocIndex - 1, 0);
        VisibleDocsRange(m_nLastDocIndex, nCount - 1, 1);
        if (!m_bPresenter)
            OnCommand(PD_CMD_SYNC_VIEWPORT, 0);
        return;
    }
    EnableDocsRange(0, m_nLastDocIndex - 1, 1);
    VisibleDocsRange(m_nLastDocIndex, nCount - 1, 0);
    SetCurrentDocumentByDocID(m_dwPracticeActiveDocID);
    SwitchDocument(m_dwPracticeActiveDocID, 0, 0);
}

void CDvApp::InitializeDocFace(CPDDoc* pDoc, long nIndex)
{
    if (!pDoc || nIndex < 0 || !m_bPracticeSession)
        return;
    if (nIndex < m_nLastDocIndex)
        EnableDoc(pDoc, !m_bPanelist);
    else
        VisibleDoc(pDoc, m_bPanelist);
}

void CDvApp::NotifySetDocID(DWORD dwActiveDocID, DWORD dwPracticeValue)
{
    if (dwActiveDocID == 0 && m_pActiveDoc)
        dwActiveDocID = m_pActiveDoc->GetDocID();
    if (dwPracticeValue == 0)
        dwPracticeValue = DWORD(m_nLastDocIndex);
    PDTraceInfo("NotifySetDocID == = nActiveDocID" + std::to_string(dwActiveDocID) +
          " nPracticeDocID = " + std::to_string(dwPracticeValue));
    CPDMemArchive ar;
    ar << uint32_t(dwActiveDocID) << uint32_t(dwPracticeValue);
    DvNotifyUi(DV_UI_PRACTICE_DOC, ar);
}

void CDvApp::SetPresenter(int bPresenter)
{
    PDTraceInfo("CDvApp::SetPresenter, bPresenter=" + std::to_string(bPresenter) +
          ", m_bPresenter=" + std::to_string(m_bPresenter));
    if (bPresenter == m_bPresenter)
        return;
    CPDDocument* pDoc = m_pActiveDoc;
    if (!pDoc) {
        // The information document is always there; without an active
        // document nothing is changed.
        OXAssert("pDoc", __FILE__, __LINE__);
        return;
    }
    pDoc->SetPresenter(static_cast<uint8_t>(bPresenter ? 1 : 0));
    m_bPresenter = bPresenter;
    m_AppContext.m_bPresenter = bPresenter;
    if (m_pWbView) {
        m_pWbView->OnSessionCtrlNotify(pDoc->GetSessionCtrlContext());
        m_pWbView->FinishAnnotationText();
    }
    if (bPresenter) {
        pDoc->NotifyViews(nullptr, PD_NOTIFY_PRESENTER, 0);
        if (m_bSessionAttached)
            pDoc->NotifyViews(m_pWbView, m_bFullScreen ? PD_NOTIFY_FULL_SCREEN : PD_NOTIFY_EXIT_FULL_SCREEN,
                              m_bFullScreen ? 1 : 0);
        pDoc->NotifyViews(nullptr, PD_NOTIFY_SET_PRESENTER, 0);
    } else {
        m_AppContext.m_bUpdateSessionCtrlInfo = 1;
    }
    if (bPresenter && m_pAdvancePageDlg && m_pAdvancePageDlg->GetAttendeeAdvance()) {
        SendAdvancePageInfo(DV_ADVANCE_STOP, 0, 0);
        NotifyAdvancePage(0, 0, 0);
        SetAdvanceDoc(nullptr);
        m_pAdvancePageDlg->SetAttendeeAdvance(0);
    }
    // Screen-video documents go with either change.
    std::vector<DWORD> aVideo;
    for (CPDDocument* p : m_aDocs)
        if (p && p->GetAppType() == kAppTypeScreenVideo)
            aVideo.push_back(p->GetDocID());
    for (DWORD dwID : aVideo) {
        PDLog::DebugInfo(L"Clear svs document");
        ClearCurrentDocument(dwID, 1);
    }
}

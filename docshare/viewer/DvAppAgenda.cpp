// What the application does to the shared documents as a whole in a live
// meeting: the agenda's documents and its end, the rights it narrows, the
// practice session, the automatic page advance, and the presenter role. In
// playback the agenda never starts and no practice session begins: the
// received advance-page actions use the advancing document, the countdown's
// notices and the automatic animation.
#include "docshare/viewer/DvApp.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/PDNotices.h"
#include "docshare/object/PDArchive.h"
#include "docshare/viewer/DvAdvancePage.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/model/DvSessionCtrlContext.h"
#include "docshare/viewer/DvWbView.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kAppTypeScreenVideo = 4;
constexpr DWORD kAllRights = 0xFFFFFFFF;

// The rights saved while the agenda runs, module-wide as the rights are.
int s_bUpdateSession = 1;
DWORD s_dwPresenter = kAllRights;
DWORD s_dwAttendee = kAllRights;

void Trace(const std::string& strLine)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, strLine.c_str());
}

CPDDocument* AsDocument(CPDDoc* pDoc)
{
    return dynamic_cast<CPDDocument*>(pDoc);
}

// Both masks of a context replaced: cleared, then set.
void SetMasks(CDvSessionCtrlContext& ctx, DWORD dwPresenter, DWORD dwAttendee)
{
    ctx.SetCanDo(1, kAllRights, 0);
    ctx.SetCanDo(1, dwPresenter, 1);
    ctx.SetCanDo(0, kAllRights, 0);
    ctx.SetCanDo(0, dwAttendee, 1);
}

} // namespace

// Agenda.

void CDvApp::InitAgenda()
{
    m_bAgendaOpening = 0;
    m_bAgendaAutoAdvance = m_bAgendaOption = m_bAgendaAttendeeSwitch = 0;
    m_wAgendaInterval = 20;
    m_szAgendaTarget[0] = m_szAgendaSource[0] = '\0';
}

int CDvApp::StopAgenda(int nStop)
{
    if (m_bAgendaStopped)
        return 0;
    if (nStop == 0)
        return 1;
    // Each document once, from a copy: removing one changes the list.
    const std::vector<uint32_t> aIDs = m_aAgendaDocIDs;
    for (size_t i = 0; i < aIDs.size(); ++i) {
        if (std::find(aIDs.begin(), aIDs.begin() + long(i), aIDs[i]) != aIDs.begin() + long(i))
            continue;
        CPDDocument* pDoc = AsDocument(GetDocByDocID(aIDs[i]));
        if (!pDoc)
            continue;
        RemoveAgendaDoc(pDoc);
        pDoc->GetDocManager().SetAgendaDoc(0);
        if (nStop == 2) {
            ClearCurrentDocument(aIDs[i], 1);
            continue;
        }
        CDvSessionCtrlContext& ctx = *pDoc->GetSessionCtrlContext();
        const uint8_t bRole = m_bPresenter ? 1 : 0;
        ctx.SetCanDo(bRole, kAllRights, 0);
        if (bRole)
            ctx.SetCanDo(1, kAllRights, 1);
        StopAutoAnimation(pDoc);
    }
    SendAdvancePageInfo(DV_ADVANCE_STOP, 0, 0);
    NotifyAdvancePage(0, 0, 0);
    SyncViewport(0);
    m_bAgendaStopped = 1;
    SetAgendaPrivilege(1, 0, 0);
    return 1;
}

void CDvApp::AddAgendaDoc(CPDDoc* pDoc)
{
    if (!pDoc)
        return;
    const uint32_t dwID = pDoc->GetDocID();
    if (std::find(m_aAgendaDocIDs.begin(), m_aAgendaDocIDs.end(), dwID) == m_aAgendaDocIDs.end()) {
        try {
            m_aAgendaDocIDs.push_back(dwID);
        } catch (const std::bad_alloc&) {
            // The list keeps what it had; the document is still kept from
            // the ordinary share.
        }
    }
    pDoc->SetExcludeView(GetRemoteView());
}

void CDvApp::RemoveAgendaDoc(CPDDoc* pDoc)
{
    if (!pDoc)
        return;
    auto it = std::find(m_aAgendaDocIDs.begin(), m_aAgendaDocIDs.end(), pDoc->GetDocID());
    if (it != m_aAgendaDocIDs.end())
        m_aAgendaDocIDs.erase(it);
    pDoc->SetExcludeView(nullptr);
}

CPDDocument* CDvApp::GetAgendaDocAt(int nIndex) const
{
    if (nIndex < 0 || size_t(nIndex) >= m_aAgendaDocIDs.size())
        return nullptr;
    return AsDocument(GetDocByDocID(m_aAgendaDocIDs[size_t(nIndex)]));
}

void CDvApp::NotifyAgenda(long nDocID, long bAdded)
{
    CPDMemArchive ar;
    ar << int32_t(nDocID) << int32_t(bAdded);
    DvNotifyUi(DV_UI_AGENDA_DOC, ar);
}

// Rights.

int CDvApp::SetAgendaPrivilege(int nMode, DWORD dwPresenterRights, DWORD dwAttendeeRights)
{
    CPDDocument* pDoc = m_pActiveDoc ? m_pActiveDoc : AsDocument(m_pInfoDoc);
    if (!pDoc)
        return 0;
    CDvSessionCtrlContext* pContext = pDoc->GetSessionCtrlContext();
    if (!pContext)
        return 0;
    if (nMode == 0) {
        s_bUpdateSession = m_AppContext.m_bUpdateSessionCtrlInfo;
        m_AppContext.m_bUpdateSessionCtrlInfo = 0;
    } else if (nMode == 1) {
        m_AppContext.m_bUpdateSessionCtrlInfo = s_bUpdateSession;
        SetMasks(*pContext, s_dwPresenter, s_dwAttendee);
    } else {
        s_dwPresenter = dwPresenterRights;
        s_dwAttendee = dwAttendeeRights;
        if (GetAgendaState())
            return 0;
    }
    SendSlideInfo(pDoc->GetDocID());
    return 1;
}

void CDvApp::SetSessionCtrlInfo(DWORD dwPresenterRights, DWORD dwAttendeeRights)
{
    if (SetAgendaPrivilege(2, dwPresenterRights, dwAttendeeRights) == 0)
        return;
    if (!m_pActiveDoc) {
        OXAssert("pDoc", __FILE__, __LINE__);
        return;
    }
    SetMasks(*m_pActiveDoc->GetSessionCtrlContext(), dwPresenterRights, dwAttendeeRights);
    m_pActiveDoc->UpdateSessionCtrlInfo();
    m_AppContext.m_bUpdateSessionCtrlInfo = 0;
}

// Practice session.

void CDvApp::SetPractiveSession(int bOn)
{
    Trace("CDvApp::SetPractiveSession == == == == == == = " + std::to_string(bOn));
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
    Trace("Set Practice info: nActiveDocID = " + std::to_string(nActiveDocID) +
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
    Trace("ChangeDocStateForPracticeSession m_nLastDocIndex = " + std::to_string(m_nLastDocIndex));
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
    Trace("NotifySetDocID == = nActiveDocID" + std::to_string(dwActiveDocID) +
          " nPracticeDocID = " + std::to_string(dwPracticeValue));
    CPDMemArchive ar;
    ar << uint32_t(dwActiveDocID) << uint32_t(dwPracticeValue);
    DvNotifyUi(DV_UI_PRACTICE_DOC, ar);
}

// Advance page.

void CDvApp::SetAdvanceDocByID(DWORD dwDocID)
{
    if (!dwDocID)
        return;
    CPDDoc* pDoc = GetDocByDocID(dwDocID);
    if (!pDoc)
        return;
    SetAdvanceDoc(pDoc);
    if (m_bPracticeSession && !m_bPanelist && !m_bPresenter) {
        SetCurrentDocumentByDocID(dwDocID);
        SwitchDocument(dwDocID, 1, 0);
    }
}

void CDvApp::NotifyAdvancePage(int bOn, int nRemaining, int bPresentation)
{
    if (GetAgendaState())
        return;
    if (bOn && !m_bPresenter)
        return;
    CDvRemoteView* pRemote = GetRemoteView();
    if (!pRemote)
        return;
    DvAdvancePageNotice rec = {};
    rec.bStart = static_cast<uint8_t>(bOn ? 1 : 0);
    rec.nSpareTime = static_cast<uint16_t>(nRemaining);
    rec.dwParam = static_cast<uint8_t>(bPresentation);
    rec.dwDocID = m_pAdvanceDoc ? m_pAdvanceDoc->GetDocID() : 0;
    pRemote->OnDocNotify(PD_NOTIFY_ADVANCE_PAGE, reinterpret_cast<LPARAM>(&rec));
}

void CDvApp::SendAdvancePageInfo(int nCode, unsigned int /*nParam*/, long nRemaining)
{
    CPDMemArchive ar;
    if (nCode == DV_UI_ADVANCE_REMAINING) {
        uint32_t bLast = 0;
        if (m_pActiveDoc) {
            const int64_t nCount = int64_t(m_pActiveDoc->GetPageCount());
            bLast = int64_t(m_pActiveDoc->m_nCurPagePos) + 1 == nCount ? 1 : 0;
        }
        ar << uint32_t(nRemaining) << bLast;
        DvNotifyUi(DV_UI_ADVANCE_REMAINING, ar);
        return;
    }
    if (nCode != DV_UI_ADVANCE_TEXT && nCode != DV_ADVANCE_ATTENDEE_START && nCode != DV_ADVANCE_STOP)
        return;
    std::string strText;
    if (nRemaining > 0) {
        char achMinute[4], achSecond[4];
        // Minutes and seconds of an int, as the countdown keeps them.
        CPDAdvancePageDlg::ConvertTimeToString(int(std::min<long>(nRemaining, INT32_MAX)), achMinute, achSecond);
        strText = std::string("Automatically advance to the next Page in ") + achMinute + " minutes(s) " +
                  achSecond + " second(s)";
    }
    ar << uint32_t(strText.size());
    if (!strText.empty())
        ar.Write(reinterpret_cast<const unsigned char*>(strText.data()), DWORD(strText.size()));
    DvNotifyUi(DV_UI_ADVANCE_TEXT, ar);
}

void CDvApp::CloseAdvancePageDlg()
{
    if (!m_pAdvancePageDlg)
        return;
    if (m_pAdvancePageDlg->GetStartAdvance()) {
        m_pAdvancePageDlg->SetStartAdvance(false);
        SendAdvancePageInfo(DV_ADVANCE_STOP, 0, 0);
        NotifyAdvancePage(0, 0, 0);
    }
    if (m_pAdvancePageDlg->GetAttendeeAdvance()) {
        m_pAdvancePageDlg->SetAttendeeAdvance(0);
        SendAdvancePageInfo(DV_ADVANCE_STOP, 0, 0);
    }
}

void CDvApp::OnTimerHandleAdvancePage(int nSpareTime, int nIntervalTime, int nPage, DWORD dwDocID)
{
    CPDAdvancePageDlg* pDlg = m_pAdvancePageDlg;
    if (!pDlg)
        return;
    if (nIntervalTime != 0 && !pDlg->GetStartAdvance()) {
        CPDDoc* pDoc = dwDocID ? GetDocByDocID(dwDocID) : nullptr;
        if (!pDoc)
            pDoc = m_pActiveDoc;
        if (!pDoc || IsInfoDoc(pDoc))
            return;
        pDlg->SetStartAdvance(true);
        pDlg->SetIntervalTime(nIntervalTime);
        SetAdvanceDoc(pDoc);
        StartAutoAnimation(pDoc, pDoc != m_pActiveDoc, 1);
        return;
    }
    CPDDoc* pDoc = m_pAdvanceDoc;
    if (!pDoc || (pDoc->GetDocManager().IsAgendaDoc(1) && pDoc != m_pActiveDoc))
        return;
    if (nSpareTime == 0 && nIntervalTime == 0) {
        if (!pDlg->GetStartAdvance())
            return;
        char achLine[64];
        std::snprintf(achLine, sizeof achLine, "Stop advance page pdoc = %p", static_cast<void*>(pDoc));
        Trace(achLine);
        StopAutoAnimation(pDoc);
        pDlg->SetStartAdvance(false);
        NotifyAdvancePage(0, 0, 0);
        SendAdvancePageInfo(DV_ADVANCE_STOP, 0, 0);
        SetAdvanceDoc(nullptr);
        return;
    }
    if (!pDlg->GetStartAdvance())
        return;
    const int nCurrent = GetDocCurrentPage();
    const int64_t nCount = int64_t(GetDocPageCount());
    if (!pDlg->DecreaseSpareTime(nSpareTime, nIntervalTime))
        return;
    // The page's time is up: the page after nPage, through the page view
    // for the document shown, else turned in the background.
    ClearAnimationContext(pDoc);
    const uint32_t nParam = (uint32_t(nPage) & 0xFFFF) | 0x10000;
    const bool bActive = pDoc == m_pActiveDoc;
    if (bActive) {
        OnCommand(PD_CMD_NEXT_PAGE, LPARAM(nParam));
    } else if (CPDDocument* pDocument = AsDocument(pDoc)) {
        pDocument->ChangeCurrentPageInBackground(nParam);
    }
    StartAutoAnimation(pDoc, bActive ? 0 : 1, 0);
    if (int64_t(nCurrent) == nCount - 2 && nPage == 0)
        NotifyAdvancePage(0, 0, 0);
}

void CDvApp::StartAutoAnimation(CPDDoc* pDoc, int bBackground, int bFirst)
{
    CPDDocument* pDocument = AsDocument(pDoc);
    if (!pDocument || pDoc != m_pAdvanceDoc)
        return;
    const uint32_t nDuration = pDocument->GetAutoAnimationDuration(bFirst ? 1 : 0);
    if (m_pAdvancePageDlg) {
        const int64_t nSeconds = int64_t(nDuration / 1000) + 1;
        m_pAdvancePageDlg->ResetSpareTime(int(std::max<int64_t>(nSeconds, m_pAdvancePageDlg->GetInvervalTimer())));
    }
    pDocument->StartAutoAnimation(m_pWbView, nDuration, bBackground ? 1 : 0);
}

void CDvApp::StopAutoAnimation(CPDDoc* pDoc)
{
    if (CPDDocument* pDocument = AsDocument(pDoc); pDocument && pDoc == m_pAdvanceDoc)
        pDocument->StopAutoAnimation();
}

void CDvApp::ClearAnimationContext(CPDDoc* pDoc)
{
    if (CPDDocument* pDocument = AsDocument(pDoc); pDocument && pDoc == m_pAdvanceDoc)
        pDocument->ClearAnimationContext();
}

// The presenter role.

void CDvApp::SetPresenter(int bPresenter)
{
    Trace("CDvApp::SetPresenter, bPresenter=" + std::to_string(bPresenter) +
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
    if (m_pWbView)
        m_pWbView->FinishAnnotationText();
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
        Trace("Clear svs document");
        ClearCurrentDocument(dwID, 1);
    }
}

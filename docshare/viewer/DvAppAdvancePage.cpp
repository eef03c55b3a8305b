// The automatic page advance: the advancing document, the countdown's
// notices and steps, and the automatic animation of its pages. In playback
// the received advance-page actions drive it.
#include "docshare/viewer/DvApp.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/PDNotices.h"
#include "docshare/object/PDArchive.h"
#include "docshare/viewer/DvAdvancePage.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvWbView.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Gives null for a null pointer or for a document of another class, so callers test the result
// before using it.
CPDDocument* AsDocument(CPDDoc* pDoc)
{
    return dynamic_cast<CPDDocument*>(pDoc);
}

} // namespace

// A zero or unknown ID leaves the advancing document as it was. In a practice session, a user who
// is neither panelist nor presenter is also switched to that document.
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

// Start notices go out only from the presenter, while stop notices may come from anyone; in the
// agenda state neither is sent.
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
    // The ID comes from the advancing document, so a stop notice must be sent before that document
    // is cleared, or it would carry 0.
    rec.dwDocID = m_pAdvanceDoc ? m_pAdvanceDoc->GetDocID() : 0;
    pRemote->OnDocNotify(PD_NOTIFY_ADVANCE_PAGE, reinterpret_cast<LPARAM>(&rec));
}

// Packs one of two messages for the user interface: the remaining time with a last-page flag, or a
// line of countdown text. The start, stop and text codes all go out as the text message, and other
// codes are ignored.
void CDvApp::SendAdvancePageInfo(int nCode, unsigned int /*nParam*/, long nRemaining)
{
    CPDMemArchive ar;
    if (nCode == DV_UI_ADVANCE_REMAINING) {
        uint32_t bLast = 0;
        if (m_pActiveDoc) {
            const int64_t nCount = int64_t(m_pActiveDoc->GetPageCount());
            // Positions count from zero, so in a five-page document position 4 sets the flag.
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
    // The text is sent as its length followed by its bytes, with no terminator. A remaining time
    // of zero or less sends length 0 and no bytes.
    ar << uint32_t(strText.size());
    if (!strText.empty())
        ar.Write(reinterpret_cast<const unsigned char*>(strText.data()), DWORD(strText.size()));
    DvNotifyUi(DV_UI_ADVANCE_TEXT, ar);
}

// Ends the running countdowns but keeps the dialog object. The two flags are handled separately:
// the presenter's side also notifies the remote view, the attendee's side only the user interface.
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

// One entry point handles three cases. A nonzero interval while stopped starts the advance, two
// zero times stop it, and anything else while running is a countdown step. For example, times 0
// and 5 start it when idle, and 0 and 0 end it.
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
        // The document must be set first, because StartAutoAnimation ignores any document other
        // than the advancing one. The interval is set earlier for a similar reason, as the spare
        // time is worked out from the dialog's timing.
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
        PDTraceInfo(achLine);
        // Stopping the animation and sending the notice both rely on the advancing document, so it
        // is cleared only as the last step.
        StopAutoAnimation(pDoc);
        pDlg->SetStartAdvance(false);
        NotifyAdvancePage(0, 0, 0);
        SendAdvancePageInfo(DV_ADVANCE_STOP, 0, 0);
        SetAdvanceDoc(nullptr);
        return;
    }
    if (!pDlg->GetStartAdvance())
        return;
    // Position and count are read before the page turns, since the check at the end needs the page
    // being left.
    const int nCurrent = GetDocCurrentPage();
    const int64_t nCount = int64_t(GetDocPageCount());
    if (!pDlg->DecreaseSpareTime(nSpareTime, nIntervalTime))
        return;
    // The page's time is up: the page after nPage, through the page view
    // for the document shown, else turned in the background.
    ClearAnimationContext(pDoc);
    // The low 16 bits carry the page and bit 16 is set, so page 3 gives 0x10003.
    const uint32_t nParam = (uint32_t(nPage) & 0xFFFF) | 0x10000;
    const bool bActive = pDoc == m_pActiveDoc;
    if (bActive) {
        OnCommand(PD_CMD_NEXT_PAGE, LPARAM(nParam));
    } else if (CPDDocument* pDocument = AsDocument(pDoc)) {
        pDocument->ChangeCurrentPageInBackground(nParam);
    }
    StartAutoAnimation(pDoc, bActive ? 0 : 1, 0);
    // Leaving the last page but one, position 3 of 5 for example, sends the stop notice when the
    // page argument is 0. The dialog's start flag stays set.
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
        // The division drops the part second and the added one makes up for it, so 4500 ms gives 5
        // seconds. The larger of this and the interval wins: an interval of 3 still waits 5, and
        // one of 10 waits 10, so the page isn't turned before its animation can finish.
        const int64_t nSeconds = int64_t(nDuration / 1000) + 1;
        m_pAdvancePageDlg->ResetSpareTime(int(std::max<int64_t>(nSeconds, m_pAdvancePageDlg->GetInvervalTimer())));
    }
    pDocument->StartAutoAnimation(m_pWbView, nDuration, bBackground ? 1 : 0);
}

// Does nothing unless the document is the advancing one, so a late call for an earlier document
// can't disturb the current run.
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

// The recorder inside the remote view: one recording payload at a time,
// encoded field by field and handed to the view's node controller for the
// conference's recording.
#include "docshare/playback/DvRemoteViewImpl.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/PDDocument.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/playback/RVNRecords.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvGlobals.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

namespace {

void TraceLine(const char* lpszLine)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, lpszLine);
}

} // namespace

void CPDRvnRecord::SetMeetingSession(int nKind)
{
    DvSetMeetingSession(nKind);
}

int CPDRvnRecord::GetMeetingSession()
{
    return DvGetMeetingSession();
}

CPDRvnRecord::~CPDRvnRecord()
{
    // The view is only forgotten here, not deleted: the recorder borrows it between a start and a
    // pause or stop.
    m_pRemoteView = nullptr;
    m_bIsRecording = 0;
    m_bIsPaused = 0;
    m_nStartDocID = 0xFFFFFFFF;
    m_eRecordMode = E_ALL_DOC_PAGE_MODE | 0x10;
}

// The flag blocks nothing in the recorder: SendPdu traces an error when it is set and records all
// the same. The trace comes before the assignment so that it shows the old value beside the new
// one.
void CPDRvnRecord::SetRvnPlayingMode(uint8_t bPlaying)
{
    char achLine[96];
    std::snprintf(achLine, sizeof(achLine), "(Rvn2)CPDRvnRecord::SetRvnPlayingMode,m_bRvnPlayingMode=%u,bRvnPlayingMode=%u",
                  unsigned(m_bRvnPlayingMode), unsigned(bPlaying));
    TraceLine(achLine);
    m_bRvnPlayingMode = bPlaying;
}

// Gives every document of the application the same pair of flags. The two documents held in
// members are marked apart from the counted ones; a null one, or one that is no CPDDocument, comes
// out of the cast as null and is skipped. With pClearDrawing null the drawings are left alone.
void CPDRvnRecord::MarkDocuments(CDvApp& app, bool bRecorded, bool bCaptured, CDvRemoteViewImpl* pClearDrawing)
{
    auto mark = [bRecorded, bCaptured](CPDDocument* pDoc) {
        if (pDoc) {
            pDoc->RvnSetDocRecordedFlag(bRecorded);
            pDoc->RvnSetDocCapturedFlag(bCaptured);
        }
    };
    mark(dynamic_cast<CPDDocument*>(app.m_pInfoDoc));
    mark(dynamic_cast<CPDDocument*>(app.m_pZpDoc));
    const uint16_t nCount = static_cast<uint16_t>(app.GetDocumentCount());
    for (uint16_t i = 0; i < nCount; ++i) {
        CPDDocument* pDoc = app.GetDocAt(i);
        if (pDoc && pClearDrawing)
            pClearDrawing->RVN2OnClearDrawing(pDoc);
        mark(pDoc);
    }
}

// The state is set before the arguments are checked, so a start that returns early below still
// leaves the recorder switched on with whatever view it was given. RecordPdu then makes its own
// checks on each payload.
void CPDRvnRecord::StartRecording(uint32_t hConferenceID, CDvRemoteViewImpl* pView, CDvApp* pApp)
{
    m_nConferenceID = hConferenceID;
    m_pRemoteView = pView;
    m_bIsRecording = 1;
    m_bIsPaused = 0;
    if (!pApp) {
        TraceLine("(Rvn2) CPDRvnRecord::StartRecording,pApp is NULL \n");
        return;
    }
    if (!pView) {
        TraceLine("(Rvn2) CPDRvnRecord::StartRecording,pRemoteView is NULL \n");
        return;
    }
    // A presenter's recording starts without the drawings recorded before.
    MarkDocuments(*pApp, false, false, pView->RVN2IsPresenter() ? pView : nullptr);
    char achLine[256];
    std::snprintf(achLine, sizeof(achLine),
                  "(Rvn2) CPDRvnRecord::StartRecording,m_bIsRecording=%d,m_nConferenceID=%d,pInfoDoc=%" PRIxPTR
                  ",pZephraDoc=%" PRIxPTR ",nDocCount=%d,pRemoteView=%" PRIxPTR ",pApp=%" PRIxPTR " \n",
                  int(m_bIsRecording), int(m_nConferenceID), reinterpret_cast<uintptr_t>(pApp->m_pInfoDoc),
                  reinterpret_cast<uintptr_t>(pApp->m_pZpDoc), pApp->GetDocumentCount(),
                  reinterpret_cast<uintptr_t>(pView), reinterpret_cast<uintptr_t>(pApp));
    TraceLine(achLine);
    // Without a connection the documents are already marked and the recorder stays on; only the
    // opening records of OnStartRecord are left out.
    if (!pView->IsConnected()) {
        TraceLine("(Rvn2) CPDRvnRecord::StartRecording,pRemoteView->GetConnectionStatus() is false \n");
        return;
    }
    OnStartRecord(hConferenceID, pView, pApp);
}

// Sends what a playback needs at its beginning: document header, document switch, pages, page
// switch, zoom and last the start information. False means that recording is off, the session is a
// breakout or an argument is null. A viewer, or an application without an active document, gets
// true although nothing is sent.
bool CPDRvnRecord::OnStartRecord(uint32_t, CDvRemoteViewImpl* pView, CDvApp* pApp)
{
    if (!m_bIsRecording)
        return false;
    if (GetMeetingSession() == DV_MEETING_SESSION_BREAKOUT) {
        TraceLine("(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - Unsupport BO session\n");
        return false;
    }
    char achLine[160];
    std::snprintf(achLine, sizeof(achLine), "(Rvn2) CPDRvnRecord::OnStartRecord,Mode=%u,m_bRvnPlayingMode=%u \n",
                  unsigned(m_eRecordMode), unsigned(m_bRvnPlayingMode));
    TraceLine(achLine);
    if (!pView || !pApp)
        return false;
    CPDDocument* pDoc = pApp->GetActiveDoc();
    if (!pDoc || !pView->RVN2IsPresenter())
        return true;
    const DWORD dwDocID = pDoc->GetDocID();
    const int nCurPage = pDoc->m_nCurPagePos;
    std::snprintf(achLine, sizeof(achLine),
                  "(Rvn2) CPDRvnRecord::OnStartRecord,It is Presenter, current doc id=%d,current page id=%d\n",
                  int(dwDocID), nCurPage);
    TraceLine(achLine);
    m_nStartDocID = dwDocID;
    pDoc->RvnRecordDocHeader(dwDocID, pView, 0);
    pView->RVN2OnSwitchDocument(dwDocID, 0, 0);

    CPDRvnInfo info;
    tagPDRvnInfo& rec = info.m_struRvnInfo;
    // The mode is a set of bits, so it is tested with a mask and not compared: the destructor, for
    // one, leaves E_ALL_DOC_PAGE_MODE together with 0x10. With the bit set the whole document is
    // recorded, otherwise only the current page.
    if (m_eRecordMode & E_ALL_DOC_PAGE_MODE) {
        pDoc->RvnRecordDocument(pView, 0);
        // A document opened by someone else is announced as a header and a run of pages, with 0
        // and the page count as parameters. One opened here is announced as a whole and sets no
        // parameters.
        if (!pDoc->m_bOpenedByMe) {
            rec.nFlag = E_RVN_FOR_PAGES | E_RVN_FOR_DOC_HEADER | E_RVN_RECORDED;
            rec.nParam0 = 0;
            rec.nParam1 = pDoc->GetPageCount();
        } else {
            rec.nFlag = E_RVN_FOR_WHOLE_DOC | E_RVN_RECORDED;
        }
    } else {
        pDoc->RvnRecordDocument(pView, nCurPage, 0);
        rec.nFlag = E_RVN_FOR_PAGE | E_RVN_FOR_DOC_HEADER | E_RVN_RECORDED;
    }
    pView->RVN2StartRecord();
    pView->RVN2OnSwitchPage(dwDocID, static_cast<uint32_t>(nCurPage), 0, 0);
    // A nonzero fit value goes out in place of the zoom factor: a fit of 2 is sent as 2.0, while a
    // fit of 0 on a page zoomed to 1.5 sends 1.5.
    float fZoom = pDoc->GetFit() ? static_cast<float>(pDoc->GetFit())
                                 : pDoc->GetCurrentPageZoomContext(nCurPage)->m_zoomFactor;
    pView->RVN2OnChangeCurrentZoom(fZoom);

    // These fields are common to all the branches above, which set only the flags and the page
    // range.
    rec.nType = E_RVN_INFO_TYPE_START;
    rec.nDocID = dwDocID;
    rec.nPageID = static_cast<uint32_t>(nCurPage);
    CPDMemArchive ar;
    // The archive's position after writing is the length to send. If the record cannot be written
    // it is left out, and the method still returns true.
    if (info.SerializeToArchive(ar, nullptr, 3))
        pView->SendPdu(ar.GetBuffer(), static_cast<uint32_t>(ar.Tell()), 2, 0, 1);
    return true;
}

// The arguments are not used. Dropping the view is what stops the payloads, because RecordPdu
// refuses without one; a later StartRecording must supply it again. The paused flag is the only
// thing that tells this state from a stop.
void CPDRvnRecord::PauseRecording(uint32_t, CDvRemoteViewImpl*, CDvApp*)
{
    char achLine[128];
    std::snprintf(achLine, sizeof(achLine), "(Rvn2) CPDRvnRecord::PauseRecording,m_bIsRecording=%d,m_nConferenceID=%d\n",
                  int(m_bIsRecording), int(m_nConferenceID));
    TraceLine(achLine);
    // Reset only after the trace above, which would otherwise show the cleared values. This number
    // reads as -1 in the traces, since they print it signed.
    m_nConferenceID = 0xFFFFFFFF;
    m_bIsRecording = 0;
    m_bIsPaused = 1;
    m_pRemoteView = nullptr;
}

void CPDRvnRecord::StopRecording(uint32_t, CDvRemoteViewImpl* pView, CDvApp* pApp)
{
    if (pApp) {
        // Both flags were cleared at the start; a stop sets the captured one and leaves the
        // recorded one clear. No view is passed, so the drawings stay.
        MarkDocuments(*pApp, false, true, nullptr);
        char achLine[256];
        std::snprintf(achLine, sizeof(achLine),
                      "(Rvn2) CPDRvnRecord::StopRecording,m_bIsRecording=%d,m_nConferenceID=%d,pInfoDoc=%" PRIxPTR
                      ",pZephraDoc=%" PRIxPTR ",nDocCount=%d,pRemoteView=%" PRIxPTR ",pApp=%" PRIxPTR " \n",
                      int(m_bIsRecording), int(m_nConferenceID), reinterpret_cast<uintptr_t>(pApp->m_pInfoDoc),
                      reinterpret_cast<uintptr_t>(pApp->m_pZpDoc), pApp->GetDocumentCount(),
                      reinterpret_cast<uintptr_t>(pView), reinterpret_cast<uintptr_t>(pApp));
        TraceLine(achLine);
    }
    // Done without an application too, so a stop always ends the recording even when no document
    // could be marked.
    m_nConferenceID = 0xFFFFFFFF;
    m_bIsRecording = 0;
    m_pRemoteView = nullptr;
}

// Sends no data itself: it only configures the controller for recording, and the entity id appears
// just in the trace. The answer is true in every case, so a caller learns nothing of a failure
// from it.
bool CPDRvnRecord::SendData(uint32_t dwEntityID, uint32_t)
{
    if (!m_pRemoteView)
        return true;
    const uint32_t hApe = m_pRemoteView->GetArmContext().GetApeHandle();
    // Stays -1 in the trace when the view has no controller to ask.
    int32_t nRet = -1;
    if (IArmNodeController* pArm = m_pRemoteView->GetArmEngine()) {
        uint32_t aConfig[2] = {hApe, 128};
        nRet = pArm->Config(DV_CONFIG_RECORD, aConfig);
    }
    char achLine[160];
    std::snprintf(achLine, sizeof(achLine),
                  "(Rvn2) (Data) CPDRvnRecord::SendData, dwEntityID=%d, m_bRvnPlayingMode=%d, nRet=%d, ape handle=%d",
                  int(dwEntityID), int(m_bRvnPlayingMode), int(nRet), int(hApe));
    TraceLine(achLine);
    return true;
}

// Configures nothing; it answers whether the mode is free of the E_USED_CACHE_DATA_MODE bit, and
// traces an error when the bit is set.
bool CPDRvnRecord::ConfigShareData(uint32_t dwEntityID) const
{
    if (!(m_eRecordMode & E_USED_CACHE_DATA_MODE))
        return true;
    char achLine[128];
    std::snprintf(achLine, sizeof(achLine),
                  "(Rvn2) (Data) CPDRvnRecord::ConfigShareData--error, mode=%d, m_bRvnPlayingMode=%d, dwEntityID=%d \n",
                  int(m_eRecordMode), int(m_bRvnPlayingMode), int(dwEntityID));
    TraceLine(achLine);
    return false;
}

// Always answers true: a failure in RecordPdu is seen only in the trace. Code that needs the
// outcome has to call RecordPdu itself.
bool CPDRvnRecord::SendPdu(CRVNPayLoad& oPayload, int16_t nPriority, uint32_t userId)
{
    if (m_bRvnPlayingMode)
        TraceLine("(Rvn2) CPDRvnRecord::SendPdu-- error m_bRvnPlayingMode is true\n");
    RecordPdu(oPayload, nPriority, userId);
    return true;
}

// Checks the view, its controller, the connection and the session in that order, as the later
// checks need the view. Each failure is traced and gives false, and nothing is kept for another
// try. The unnamed user id has no effect; the channel comes from the conference context.
bool CPDRvnRecord::RecordPdu(CRVNPayLoad& oPayload, int16_t nPriority, uint32_t)
{
    if (!m_pRemoteView) {
        TraceLine("(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - m_pRemoteView is NULL \n");
        return false;
    }
    IArmNodeController* pArm = m_pRemoteView->GetArmEngine();
    if (!pArm) {
        TraceLine("(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - m_pRemoteView->GetArmEngine() is NULL \n");
        return false;
    }
    if (!m_pRemoteView->IsConnected()) {
        TraceLine("(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - m_pRemoteView->GetConnectionStatus() is false \n");
        return false;
    }
    if (GetMeetingSession() == DV_MEETING_SESSION_BREAKOUT) {
        TraceLine("(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - Unsupport BO session\n");
        return false;
    }
    const uint32_t dwChannel = m_pRemoteView->GetArmContext().GetChannelId();
    const uint32_t hApe = m_pRemoteView->GetArmContext().GetApeHandle();
    CPDMemArchive ar;
    // Encoded before the controller is touched, so a payload that cannot be written leaves its
    // configuration as it was.
    if (!oPayload.SerializeTo(ar)) {
        TraceLine("(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - capture a exception \n");
        return false;
    }
    uint32_t aConfig[2] = {hApe, 40};
    const int32_t nConfig = pArm->Config(DV_CONFIG_RECORD, aConfig);
    char achLine[192];
    // A failed configuration is only traced and the bytes are sent anyway; the result of
    // ApeSendData alone decides the answer.
    if (nConfig != 0) {
        std::snprintf(achLine, sizeof(achLine), "(Rvn2) CPDRvnRecord::RecordPdu-- Config error - nConfigRet=%d\n",
                      int(nConfig));
        TraceLine(achLine);
    }
    // The pointer leads into the archive's buffer, so ar has to live until the send and the last
    // trace are done.
    const uint8_t* pBytes = ar.GetBuffer();
    const uint32_t nSize = static_cast<uint32_t>(ar.Tell());
    // Shorter payloads are filled up with zeros, because the format always prints twenty values:
    // the three bytes 01 02 03 appear as these followed by seventeen times 00.
    unsigned aFirst[20] = {};
    for (uint32_t i = 0; i < 20 && i < nSize; ++i)
        aFirst[i] = pBytes[i];
    std::snprintf(achLine, sizeof(achLine),
                  "CPDRvnRecord::RecordPdu(): %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X "
                  "%02X %02X %02X %02X %02X %02X",
                  aFirst[0], aFirst[1], aFirst[2], aFirst[3], aFirst[4], aFirst[5], aFirst[6], aFirst[7], aFirst[8],
                  aFirst[9], aFirst[10], aFirst[11], aFirst[12], aFirst[13], aFirst[14], aFirst[15], aFirst[16],
                  aFirst[17], aFirst[18], aFirst[19]);
    TraceLine(achLine);
    const int32_t nRet = pArm->ApeSendData(hApe, dwChannel, nPriority, pBytes, nSize, 0, 1);
    // The user id is the channel the bytes go on; the buffer's address in
    // hexadecimal at its full width.
    std::snprintf(achLine, sizeof(achLine),
                  "(Rvn2) (Data) CPDRvnRecord::RecordPdu, nRet=%d, apehandle=%d, userId=%d, priority=%d, buffer=%" PRIxPTR
                  ", size=%d",
                  int(nRet), int(hApe), int(dwChannel), int(nPriority), reinterpret_cast<uintptr_t>(pBytes), int(nSize));
    TraceLine(achLine);
    if (nRet != 0) {
        std::snprintf(achLine, sizeof(achLine),
                      "(Rvn2) CPDRvnRecord::RecordPdu-- fatal error - ApeSendData() is fail,nRet=%d\n", int(nRet));
        TraceLine(achLine);
        return false;
    }
    return true;
}

// The remote view's share of the recording: the recording commands and the
// recorded-state flags that PDUs carry.
#include "docshare/playback/DvRemoteViewImpl.h"

#include "docshare/model/PDDocument.h"
#include "docshare/playback/DvSendPdu.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvCallback.h"

#include <algorithm>
#include <new>
#include <string>

IDvRemoteViewLink* DvMakeRemoteView(CDvApp& app)
{
    auto* pView = new (std::nothrow) CDvRemoteViewImpl(app);
    if (pView)
        pView->SetCmdTarget(&app);
    // The application writes page PDUs anew (RVN_GenPDU) through this
    // layer's PDU coding.
    app.SetPagePduWriter(&PDWritePagePduWithParam);
    return pView;
}

// Every application of a program that links this layer gets this layer's
// remote view: the maker is set as the program loads (the library's link
// option names this symbol, so that the linker keeps it).
extern "C" {
extern const int g_bDvRemoteViewMakerSet;
const int g_bDvRemoteViewMakerSet = (CDvApp::SetRemoteViewMaker(&DvMakeRemoteView), 1);
}

void CDvRemoteViewImpl::SetRvnPlayingMode(uint8_t bPlaying)
{
    m_RvnRecord.SetRvnPlayingMode(bPlaying);
    m_bReplay = bPlaying;
}

int CDvRemoteViewImpl::RvnDoCommand(DWORD dwCommand, DWORD, DWORD)
{
    if (!m_pCmdTarget)
        return -1;
    const uint32_t hConference = m_ArmContext.GetConferenceId();
    switch (dwCommand) {
    case 0:
    case 3:
        m_RvnRecord.StartRecording(hConference, this, &m_App);
        break;
    case 1:
        m_RvnRecord.StopRecording(hConference, this, &m_App);
        break;
    case 2:
        m_RvnRecord.StopRecording(hConference, this, &m_App);
        m_RvnRecord.m_bIsPaused = 1;
        return 0;
    default:
        break;
    }
    m_RvnRecord.m_bIsPaused = 0;
    return 0;
}

int CDvRemoteViewImpl::RVN2StartRecord()
{
    if (!RVN2IsPresenter() || !IsRecording())
        return 1;
    for (int i = 0; i < m_App.GetDocumentCount(); ++i) {
        CPDDocument* pDoc = m_App.GetDocAt(i);
        if (!pDoc || IsFilterZpAndInfo(pDoc->GetDocID()))
            continue;
        for (auto it = GetCachedPDUs().begin(); it != GetCachedPDUs().end();) {
            if (!RVN2GetDocument(it->dwDocID)) {
                it = GetCachedPDUs().erase(it);
            } else if (it->dwDocID == pDoc->GetDocID()) {
                RVN2RecordPDU(*it);
                it = GetCachedPDUs().erase(it);
            } else {
                ++it;
            }
        }
    }
    return 1;
}

int CDvRemoteViewImpl::RVN2RecordPDU(const tagPDCachedPDUItem& item)
{
    CPDPagePDU pdu;
    pdu.SetAction(item.nAction);
    pdu.SetPageID(item.nPageID);
    pdu.SetDocumentID(item.dwDocID);
    pdu.SetParam(item.nParam);
    CPDMemArchive ar;
    if (!DvEncodePdu(pdu, ar))
        return 0;
    DvRecordAs as = DvRecordOf(item.nAction, item.dwDocID, item.nPageID);
    as.nParam0 = item.nParam;
    as.nParam1 = item.nPrevParam;
    DvRecordBytes(*this, ar, pdu.GetPDUType(), as, 2);
    return 1;
}

int CDvRemoteViewImpl::RVN2OnClearDrawing(CPDDocument* pDoc)
{
    if (!pDoc)
        return 1;
    if (!IsRecording())
        return 0;
    DWORD nCount = pDoc->GetPageCount();
    // A document without a header counts all ones; page numbers are 16 bits.
    if (nCount == 0xFFFFFFFF)
        nCount = 0;
    nCount = std::min<DWORD>(nCount, 0x10000);
    for (DWORD n = 0; n < nCount; ++n) {
        CPDAnnotationPDU pdu;
        pdu.SetAction(PD_ANNOTPDU_ACTION_CLEARPAGE);
        pdu.SetPageID(n);
        pdu.SetDocumentID(pDoc->GetDocID());
        CPDMemArchive ar;
        if (!DvEncodePdu(pdu, ar))
            return 0;
        DvRecordBytes(*this, ar, pdu.GetPDUType(), DvRecordOf(DV_EV_ANNO_DELALL, pDoc->GetDocID(), n), 2);
    }
    return 1;
}

int CDvRemoteViewImpl::RVN2OnDelDocument(DWORD dwDocID)
{
    if (!IsRecording())
        return 1;
    CPDDocumentPDU pdu;
    pdu.SetAction(PD_DOCPDU_ACTION_CLOSE);
    pdu.SetDocumentID(dwDocID);
    CPDMemArchive ar;
    if (!DvEncodePdu(pdu, ar))
        return 0;
    DvRecordAs as = DvRecordOf(DV_EV_DOC_DEL, dwDocID, 0xFFFFFFFF);
    if (CPDDocument* pDoc = RVN2GetDocument(dwDocID)) {
        if (pDoc->GetAppType() == 3) {
            as.nEvent = DV_EV_WHITEBOARD_DEL;
            as.strToc = std::to_string(dwDocID);
        } else {
            as.strToc = DvUtf8(pDoc->GetTabTitle());
        }
    }
    DvRecordBytes(*this, ar, pdu.GetPDUType(), as, 2);
    return 1;
}

int CDvRemoteViewImpl::RVN2SynchoFlag(CPDDocument* pDoc, uint16_t nFlag, uint32_t dwPageID, uint32_t dwFirstPage,
                                      uint32_t dwEndPage)
{
    if (!pDoc)
        return 0;
    if (nFlag == 0)
        return 1;
    const bool bValue = (nFlag & E_RVN_RECORDED) != 0 || (nFlag & E_RVN_DISCARDED) == 0;
    if (nFlag & E_RVN_FOR_WHOLE_DOC) {
        pDoc->RvnSetDocRecordedFlag(bValue);
        return 1;
    }
    if (nFlag & E_RVN_FOR_DOC_HEADER)
        pDoc->RvnSetDocHeaderRecordedFlag(bValue);
    if (nFlag & E_RVN_FOR_PAGE)
        pDoc->RvnSetPageRecordedFlag(static_cast<int>(dwPageID), bValue);
    if (nFlag & E_RVN_FOR_PAGES) {
        // A damaged PDU's range touches no page the document does not have.
        const uint32_t nEnd = std::min(dwEndPage, pDoc->GetPageCount());
        for (uint32_t n = dwFirstPage; n < nEnd; ++n)
            pDoc->RvnSetPageRecordedFlag(static_cast<int>(n), bValue);
    }
    return 1;
}

int CDvRemoteViewImpl::RVN2SynchoFlag(CPDDocument* pDoc, const CPDPagePDU& pdu)
{
    return RVN2SynchoFlag(pDoc, pdu.GetRVNFlag(), pdu.GetPageID() & 0x7FFFFFFF, 0, 0);
}

int CDvRemoteViewImpl::RVN2SynchoFlag(CPDDocument* pDoc, const CPDDocumentPDU& pdu)
{
    return RVN2SynchoFlag(pDoc, pdu.GetRVNFlag(), pdu.GetRVNCurPageID(), 0, 0);
}

bool CDvRemoteViewImpl::RVN2IsPresenter() const
{
    if (m_pCmdTarget)
        return m_App.m_AppContext.m_bPresenter != 0;
    auto* pDoc = dynamic_cast<CPDDocument*>(GetMasterDoc());
    return pDoc && pDoc->IsPresenter();
}

CPDDocument* CDvRemoteViewImpl::RVN2GetDocument(DWORD dwDocID) const
{
    auto* pMaster = dynamic_cast<CPDDocument*>(GetMasterDoc());
    if (pMaster && pMaster->GetDocID() == dwDocID)
        return pMaster;
    return FindDocument(dwDocID);
}

bool CDvRemoteViewImpl::RVN2IsActiveDoc(DWORD dwDocID) const
{
    CPDDocument* pActive = m_App.GetActiveDoc();
    if (pActive && pActive->GetDocID() == dwDocID)
        return true;
    const int nCount = m_App.GetDocumentCount();
    if (nCount > 3)
        return false;
    for (int i = 0; i < nCount; ++i) {
        CPDDocument* pDoc = m_App.GetDocAt(i);
        const DWORD dwID = pDoc ? pDoc->GetDocID() : dwDocID;
        if (dwID != PD_INFO_DOC_ID && dwID != PD_QUICKSTART_DOC_ID && dwID != dwDocID)
            return false;
    }
    return true;
}

namespace {

int SendRvnInfo(CDvRemoteViewImpl& view, uint32_t nType, uint32_t nFlag, DWORD dwDocID, DWORD dwPageID,
                DWORD dwParam1)
{
    CPDRvnInfo pdu;
    pdu.m_struRvnInfo.nType = nType;
    pdu.m_struRvnInfo.nFlag = nFlag;
    pdu.m_struRvnInfo.nDocID = dwDocID;
    pdu.m_struRvnInfo.nPageID = dwPageID;
    pdu.m_struRvnInfo.nParam0 = 0;
    pdu.m_struRvnInfo.nParam1 = dwParam1;
    CPDMemArchive ar;
    if (pdu.SerializeToArchive(ar, nullptr, 3))
        view.SendPdu(ar.GetBuffer(), static_cast<uint32_t>(ar.Tell()), 2, 0, 1);
    return 1;
}

} // namespace

int CDvRemoteViewImpl::RVN2SynchoRecdInfoToAll(DWORD dwDocID, DWORD dwPageCount)
{
    return SendRvnInfo(*this, E_RVN_INFO_TYPE_RECORD, E_RVN_FOR_PAGES | E_RVN_FOR_DOC_HEADER | E_RVN_RECORDED,
                       dwDocID, 0xFFFFFFFF, dwPageCount);
}

int CDvRemoteViewImpl::RVN2SynchoOnePageRecdInfoToAll(DWORD dwDocID, DWORD dwPageID)
{
    return SendRvnInfo(*this, E_RVN_INFO_TYPE_RECORD_PAFE, E_RVN_FOR_PAGE | E_RVN_FOR_DOC_HEADER | E_RVN_RECORDED,
                       dwDocID, dwPageID, 0);
}

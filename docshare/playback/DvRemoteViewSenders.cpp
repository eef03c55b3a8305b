// The senders of the local user's changes to documents, annotations,
// pointers and animations (the pages and the view have files of their own):
// every change becomes a document-share PDU for the other nodes and, while
// the meeting is recorded, a recording payload.
#include "docshare/playback/DvRemoteViewImpl.h"
#include "docshare/playback/DvSendPdu.h"

#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/common/pdcommon/PDLog.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/playback/RVNRecords.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvGlobals.h"

#include <new>
#include <vector>

namespace {


// The annotation object type of a pointer.
constexpr uint16_t PD_OBJECT_POINTER = 72;

uint32_t DocIDOf(CPDDoc* pDoc)
{
    return pDoc ? pDoc->GetDocID() : 0;
}

} // namespace

bool DvEncodePdu(CPDNetworkPDU& pdu, CPDMemArchive& ar, const DvBodyExtras& extras)
{
    // A PDU or body that does not encode is neither sent nor recorded.
    return pdu.SerializeToArchive(ar, nullptr, 3) && (!extras || extras(ar));
}

void DvRecordBytes(CDvRemoteViewImpl& view, CPDMemArchive& ar, uint8_t nPduType, const DvRecordAs& rec,
                   int16_t nPriority, uint32_t dwChannel)
{
    CPDRvnRecord& recorder = view.GetRecorder();
    if (!recorder.m_bIsRecording)
        return;
    CRVNPayLoad payload;
    payload.m_nEventType = rec.nEvent;
    payload.m_nType = nPduType;
    payload.m_nDocID = rec.dwDocID;
    payload.m_nPageID = rec.dwPageID;
    payload.m_nParam0 = rec.nParam0;
    payload.m_nParam1 = rec.nParam1;
    payload.m_strToc += rec.strToc;
    payload.m_oData.Attach(ar.GetBuffer(), static_cast<uint32_t>(ar.Tell()), 0);
    recorder.SendPdu(payload, nPriority, dwChannel);
}

bool DvSendAndRecord(CDvRemoteViewImpl& view, CPDNetworkPDU& pdu, int16_t nPriority, uint32_t dwChannel,
                     const DvRecordAs* pRecord, const DvBodyExtras& extras)
{
    CPDMemArchive ar;
    if (!DvEncodePdu(pdu, ar, extras))
        return false;
    view.SendPdu(ar.GetBuffer(), static_cast<uint32_t>(ar.Tell()), nPriority, dwChannel, 1);
    if (pRecord)
        DvRecordBytes(view, ar, pdu.GetPDUType(), *pRecord, nPriority);
    return true;
}

std::vector<uint8_t> DvTextBytes(const wchar_t* pszText, bool bEncrypt, bool bEncipherEmpty)
{
    std::string str = DvUtf8(pszText);
    if ((str.empty() && !bEncipherEmpty) || !bEncrypt)
        return std::vector<uint8_t>(str.begin(), str.end());
    unsigned char* pOut = nullptr;
    DWORD nOut = 0;
    // A text that cannot be enciphered goes as an empty one.
    if (!CPDCrypto::EncryptData(reinterpret_cast<unsigned char*>(str.data()), static_cast<DWORD>(str.size()), pOut,
                                nOut))
        return {};
    std::vector<uint8_t> aOut(pOut, pOut + nOut);
    CPDCrypto::FreeData(pOut);
    return aOut;
}

void DvWriteCountedText(CPDMemArchive& ar, const wchar_t* pszText, bool bEncrypt)
{
    const std::vector<uint8_t> aBytes = DvTextBytes(pszText, bEncrypt);
    ar << static_cast<uint32_t>(aBytes.size());
    if (!aBytes.empty())
        ar.Write(aBytes.data(), static_cast<DWORD>(aBytes.size()));
}

void CDvRemoteViewImpl::OnAdvancePage(const DvAdvancePageNotice& rec)
{
    if (!m_pArmEngine)
        return;
    CPDAdvancePagePDU pdu;
    pdu.SetAction(rec.bStart ? PD_ADVANCEPDU_ACTION_START : PD_ADVANCEPDU_ACTION_STOP);
    pdu.SetSpareTime(rec.nSpareTime);
    pdu.SetParam(rec.dwParam);
    pdu.SetDocID(rec.dwDocID);
    pdu.SetEncryption(CPDCrypto::IsEnabled());
    const bool bRecording = IsRecording();
    if (bRecording) {
        if (CPDDocument* pDoc = RVN2GetDocument(rec.dwDocID)) {
            pDoc->RvnRecordDocument(this, 1);
            if (!pDoc->m_bOpenedByMe) {
                pdu.SetRVNFlag(0);
                RVN2SynchoRecdInfoToAll(rec.dwDocID, pDoc->GetPageCount());
            } else {
                pdu.SetRVNFlag(E_RVN_FOR_WHOLE_DOC | E_RVN_RECORDED);
            }
        }
    }
    const DvRecordAs as = DvRecordOf(DV_EV_DATA, rec.dwDocID, 0xFFFFFFFF);
    DvSendAndRecord(*this, pdu, 2, 0, bRecording ? &as : nullptr);
}

void CDvRemoteViewImpl::OnSetPresenter(long)
{
    if (!m_pArmEngine)
        return;
    const uint32_t dwUser = GetUserId();
    m_nPresenterID = dwUser;
    m_bRosterFlag = 1;
    CPDRequestUpdateSessionDataPdu pdu(dwUser);
    const DvRecordAs as = DvRecordOf(DV_EV_DATA, 0xFFFFFFFF, 0xFFFFFFFF);
    if (!DvSendAndRecord(*this, pdu, 2, 0, &as) || !IsRecording())
        return;
    auto* pDoc = dynamic_cast<CPDDocument*>(GetWbDoc());
    if (!pDoc)
        return;
    const uint32_t dwDocID = pDoc->GetDocID();
    RVN2OnSwitchDocument(dwDocID, 1, 0);
    RVN2OnSwitchPage(dwDocID, static_cast<uint32_t>(pDoc->m_nCurPagePos), 0, 1);
    if (m_RvnRecord.m_eRecordMode & E_ALL_DOC_PAGE_MODE)
        RVN2SynchoRecdInfoToAll(dwDocID, pDoc->GetPageCount());
    else
        RVN2SynchoOnePageRecdInfoToAll(dwDocID, static_cast<uint32_t>(pDoc->m_nCurPagePos));
}

void CDvRemoteViewImpl::OnSwitchDocument(long lDocID, uint8_t bFlag)
{
    if (!m_pArmEngine)
        return;
    const uint32_t dwDocID = static_cast<uint32_t>(lDocID);
    CPDDocumentPDU pdu;
    pdu.SetAction(PD_DOCPDU_ACTION_SWITCH);
    pdu.SetDocumentID(dwDocID);
    auto* pOwn = dynamic_cast<CPDDocument*>(GetWbDoc());
    pdu.SetParam(pOwn && pOwn->m_nTriggerType == 0xFFFFFFFF ? 1 : 0);
    if (IsRecording()) {
        if (RVN2IsPresenter()) {
            RVN2OnSwitchDocument(dwDocID, 1, bFlag);
            CPDDocument* pDoc = RVN2GetDocument(dwDocID);
            if (m_RvnRecord.m_eRecordMode & E_ALL_DOC_PAGE_MODE) {
                if (pDoc && !pDoc->m_bOpenedByMe) {
                    pdu.SetRVNFlag(0);
                    RVN2SynchoRecdInfoToAll(dwDocID, pDoc->GetPageCount());
                } else {
                    pdu.SetRVNFlag(E_RVN_FOR_WHOLE_DOC | E_RVN_RECORDED);
                }
            } else {
                pdu.SetRVNFlag(E_RVN_FOR_PAGE | E_RVN_FOR_DOC_HEADER | E_RVN_RECORDED);
            }
            pdu.SetRVNCurPageID(pDoc ? static_cast<uint32_t>(pDoc->m_nCurPagePos) : 0xFFFFFFFF);
        } else {
            pdu.SetRVNFlag(0);
        }
    }
    DvSendAndRecord(*this, pdu, 2, m_dwViewingParam, nullptr);
}

void CDvRemoteViewImpl::OnClearAllPointers(long)
{
    const uint32_t dwDocID = DocIDOf(GetWbDoc());
    CPDPointerPDU pdu;
    pdu.SetAction(PD_POINTERPDU_ACTION_CLEARALL);
    pdu.SetDocumentID(dwDocID);
    const DvRecordAs as = DvRecordOf(DV_EV_PNTR_DELALL, dwDocID, 0xFFFFFFFF);
    DvSendAndRecord(*this, pdu, 2, 0, &as);
}

void CDvRemoteViewImpl::OnClearDrawing(long lPageID)
{
    const uint32_t dwDocID = DocIDOf(GetWbDoc());
    CPDAnnotationPDU pdu;
    pdu.SetAction(PD_ANNOTPDU_ACTION_CLEARPAGE);
    pdu.SetPageID(static_cast<uint32_t>(lPageID));
    pdu.SetDocumentID(dwDocID);
    const DvRecordAs as = DvRecordOf(DV_EV_ANNO_DELALL, dwDocID, static_cast<uint32_t>(lPageID));
    DvSendAndRecord(*this, pdu, 2, 0, &as);
}

void CDvRemoteViewImpl::OnChangeCurrentZoom(CPDWbPage* pPage)
{
    auto* pOwn = dynamic_cast<CPDDocument*>(GetWbDoc());
    CPDViewingPDU pdu;
    pdu.SetAction(PD_VIEWPDU_ACTION_ZOOM);
    pdu.SetPageID(PageNoOf(pPage));
    pdu.SetDocumentID(pOwn ? pOwn->GetDocID() : 0);
    // A fit mode travels as the zoom; a free zoom is the current page's.
    float fZoom = 1.0f;
    if (pOwn && pOwn->GetFit())
        fZoom = static_cast<float>(pOwn->GetFit());
    else if (const CPDZoomContext* pZoom = pOwn ? pOwn->GetCurrentPageZoomContext(pOwn->m_nCurPagePos) : nullptr)
        fZoom = pZoom->m_zoomFactor;
    DvRecordAs as;
    as.nEvent = 255;
    DvSendAndRecord(*this, pdu, 2, 0, &as, [fZoom](CPDMemArchive& ar) {
        ar << int32_t(0) << int32_t(0) << fZoom;
        return true;
    });
}

void CDvRemoteViewImpl::OnRenameDocument(long lDocID)
{
    if (!m_pArmEngine)
        return;
    const uint32_t dwDocID = static_cast<uint32_t>(lDocID);
    const bool bEncrypt = CPDCrypto::IsEnabled();
    const std::vector<uint8_t> aTitle = DvTextBytes(m_App.GetItemTextByData(dwDocID), bEncrypt, true);
    CPDDocumentPDU pdu;
    pdu.SetAction(PD_DOCPDU_ACTION_RENAME);
    pdu.SetDocumentID(dwDocID);
    pdu.SetEncryption(bEncrypt);
    pdu.SetParam(static_cast<uint32_t>(aTitle.size()));
    const DvRecordAs as = DvRecordOf(DV_EV_DOC_NAME, dwDocID, 0xFFFFFFFF);
    DvSendAndRecord(*this, pdu, 2, 0, &as, [&aTitle](CPDMemArchive& ar) {
        if (!aTitle.empty())
            ar.Write(aTitle.data(), static_cast<DWORD>(aTitle.size()));
        return true;
    });
}

void CDvRemoteViewImpl::OnAnimationAction(const tagPDAnimationEventPDU* pDesc)
{
    if (!pDesc)
        return;
    CPDAnimationEventPDU pdu(*pDesc);
    const DvRecordAs as = DvRecordOf(DV_EV_ANIM_2K, pDesc->DocumentID, pDesc->PageID);
    DvSendAndRecord(*this, pdu, 2, 0, m_nServerID != 0 ? &as : nullptr);
}

void CDvRemoteViewImpl::SendAnimationEventPdu(const tagPDAnimationEventPDU& rec)
{
    CPDAnimationEventPDU pdu(rec);
    DvSendAndRecord(*this, pdu, 2, 0, nullptr);
}

CPDObject* CDvRemoteViewImpl::MakeAnimEventPdu(uint8_t nEvent, uint32_t nPageNo, DWORD dwDocID, uint32_t nParam,
                                               const CPDAnimContext* pContext)
{
    auto* pPdu = new (std::nothrow) CPDAnimEventPDU;
    if (!pPdu)
        return nullptr;
    pPdu->SetPDAnimEventPDUStru({nEvent, nPageNo, dwDocID, nParam, 0});
    pPdu->SetAnimContext(pContext);
    return pPdu;
}

void CDvRemoteViewImpl::OnAnimEventSend(long lParam)
{
    auto* pPdu = dynamic_cast<CPDAnimEventPDU*>(reinterpret_cast<CPDObject*>(lParam));
    if (!pPdu)
        return;
    const DvRecordAs as = DvRecordOf(DV_EV_ANIM_EVENT, pPdu->GetDocumentID(), pPdu->GetPageID());
    DvSendAndRecord(*this, *pPdu, 2, 0, &as);
}

void CDvRemoteViewImpl::OnAnimEventSendToServer(DWORD dwDocID, int nPageNo, uint8_t nEvent,
                                                const CPDAnimContext* pContext, uint32_t nParam)
{
    CPDAnimEventPDU pdu;
    pdu.SetPDAnimEventPDUStru({nEvent, static_cast<uint32_t>(nPageNo), dwDocID, nParam, 0});
    pdu.SetAnimContext(pContext);
    DvSendAndRecord(*this, pdu, 2, m_nServerID, nullptr);
}

void CDvRemoteViewImpl::OnPageRotation(DWORD dwDocID, int nPageID, int nDegree, int nOldDegree)
{
    if (!m_pArmEngine)
        return;
    CPDPagePDU pdu;
    pdu.SetAction(PD_PAGEPDU_ACTION_ROTATE);
    pdu.SetPageID(static_cast<uint32_t>(nPageID));
    pdu.SetDocumentID(dwDocID);
    pdu.SetParam(static_cast<uint32_t>(nDegree));
    // Recorded with the action as event type, which the player's
    // interpreters pick by PDU type and action.
    DvRecordAs as = DvRecordOf(PD_PAGEPDU_ACTION_ROTATE, dwDocID, static_cast<uint32_t>(nPageID));
    as.nParam0 = static_cast<uint32_t>(nDegree);
    as.nParam1 = static_cast<uint32_t>(nOldDegree);
    DvSendAndRecord(*this, pdu, 2, 0, &as);
    if (IsRecording() || !m_RvnRecord.m_bIsPaused)
        return;
    // Paused: the rotation waits in the cache, which keeps the degree from
    // before the page's first cached rotation.
    tagPDCachedPDUItem item;
    item.nPDUType = PD_PDU_TYPE_PAGE;
    item.nAction = PD_PAGEPDU_ACTION_ROTATE;
    item.dwDocID = dwDocID;
    item.nPageID = static_cast<uint16_t>(nPageID);
    item.nParam = static_cast<uint16_t>(nDegree);
    item.nPrevParam = static_cast<uint16_t>(nOldDegree);
    for (auto it = GetCachedPDUs().begin(); it != GetCachedPDUs().end(); ++it) {
        if (it->nPDUType == item.nPDUType && it->nAction == item.nAction && it->dwDocID == item.dwDocID &&
            it->nPageID == item.nPageID) {
            item.nPrevParam = it->nPrevParam;
            GetCachedPDUs().erase(it);
            break;
        }
    }
    GetCachedPDUs().push_back(item);
}

void CDvRemoteViewImpl::OnSendLaserPointer(int x, int y, int bShow)
{
    CPDDocument* pDoc = m_App.GetActiveDoc();
    if (!m_pArmEngine || !pDoc)
        return;
    CPDLaserPointerPDU pdu;
    pdu.SetAction(bShow ? PD_LASERPDU_ACTION_SHOW : PD_LASERPDU_ACTION_HIDE);
    pdu.SetDocumentID(pDoc->GetDocID());
    pdu.SetPageID(static_cast<uint32_t>(pDoc->m_nCurPagePos));
    pdu.SetX(bShow ? x : -1);
    pdu.SetY(bShow ? y : -1);
    pdu.SetParam(0);
    pdu.SetEncryption(CPDCrypto::IsEnabled());
    const DvRecordAs as =
        DvRecordOf(bShow ? DV_EV_LASR_NEW : DV_EV_LASR_DEL, pDoc->GetDocID(), static_cast<uint32_t>(pDoc->m_nCurPagePos));
    DvSendAndRecord(*this, pdu, 2, 0, &as);
}

namespace {

// The PDU that carries a created annotation or pointer, with the object
// behind it (enciphered when the session enciphers); false when the object
// cannot be written.
bool EncodeObjectCreate(const tagNS_OBJCREATE& rec, CPDMemArchive& ar, uint8_t& nPduType, DvRecordAs& as)
{
    CPDIDObject* pObject = rec.pObject;
    const bool bEncrypt = CPDCrypto::IsEnabled();
    auto writeObject = [pObject, bEncrypt](CPDMemArchive& a) {
        if (!bEncrypt)
            return pObject->SerializeToArchive(a, 1);
        auto* pAnnot = dynamic_cast<CPDAnnotation*>(pObject);
        return pAnnot && pAnnot->EncryptToArchive(a, 1);
    };
    auto* pAnnot = dynamic_cast<CPDAnnotation*>(pObject);
    const uint32_t dwNode = pAnnot ? pAnnot->GetNodeID() : 0;
    if (pObject->GetObjectType() == PD_OBJECT_POINTER) {
        CPDPointerPDU pdu;
        pdu.SetAction(PD_POINTERPDU_ACTION_CREATE);
        pdu.SetPointerID(pObject->GetObjectID());
        pdu.SetDocumentID(rec.dwDocID);
        pdu.SetNodeID(dwNode);
        pdu.SetParam(static_cast<uint32_t>(rec.nPagePos));
        pdu.SetEncryption(bEncrypt);
        nPduType = pdu.GetPDUType();
        as = DvRecordOf(DV_EV_PNTR_NEW, rec.dwDocID, static_cast<uint32_t>(rec.nPagePos));
        return DvEncodePdu(pdu, ar, writeObject);
    }
    CPDAnnotationPDU pdu;
    pdu.SetAction(PD_ANNOTPDU_ACTION_CREATE);
    pdu.SetPageID(static_cast<uint32_t>(rec.nPagePos));
    pdu.SetDocumentID(rec.dwDocID);
    pdu.SetAnnotationID(pObject->GetObjectID());
    pdu.SetNodeID(dwNode);
    pdu.SetEncryption(bEncrypt);
    nPduType = pdu.GetPDUType();
    as = DvRecordOf(DV_EV_ANNO_NEW, rec.dwDocID, static_cast<uint32_t>(rec.nPagePos));
    return DvEncodePdu(pdu, ar, writeObject);
}

} // namespace

void CDvRemoteViewImpl::OnObjectCreate(const tagNS_OBJCREATE* pRec)
{
    if (!pRec || !pRec->pObject)
        return;
    CPDMemArchive ar;
    uint8_t nType = 0;
    DvRecordAs as;
    if (!EncodeObjectCreate(*pRec, ar, nType, as))
        return;
    const int16_t nPriority = static_cast<int16_t>(pRec->nPriority);
    SendPdu(ar.GetBuffer(), static_cast<uint32_t>(ar.Tell()), nPriority, 0, 1);
    DvRecordBytes(*this, ar, nType, as, nPriority);
}

int CDvRemoteViewImpl::RVN2RecordAnnotObject(tagNS_OBJCREATE& rec)
{
    if (!rec.pObject)
        return 0;
    CPDMemArchive ar;
    uint8_t nType = 0;
    DvRecordAs as;
    if (!EncodeObjectCreate(rec, ar, nType, as))
        return 1;
    PDLog::DebugInfo(L"CDvRemoteView::RVN2RecordAnnotObject, %d bytes", static_cast<int>(ar.Tell()));
    DvRecordBytes(*this, ar, nType, as, static_cast<int16_t>(rec.nPriority));
    return 1;
}

void CDvRemoteViewImpl::OnObjectDelete(const tagNS_OBJDELETE* pRec)
{
    if (!pRec || !pRec->pObject)
        return;
    CPDIDObject* pObject = pRec->pObject;
    auto* pAnnot = dynamic_cast<CPDAnnotation*>(pObject);
    const uint32_t dwNode = pAnnot ? pAnnot->GetNodeID() : 0;
    const uint32_t dwPage = static_cast<uint32_t>(pRec->nPagePos);
    if (pObject->GetObjectType() == PD_OBJECT_POINTER) {
        CPDPointerPDU pdu;
        pdu.SetAction(PD_POINTERPDU_ACTION_DELETE);
        pdu.SetPointerID(pObject->GetObjectID());
        pdu.SetDocumentID(pRec->dwDocID);
        pdu.SetNodeID(dwNode);
        pdu.SetParam(dwPage);
        const DvRecordAs as = DvRecordOf(DV_EV_PNTR_DEL, pRec->dwDocID, dwPage);
        DvSendAndRecord(*this, pdu, 2, 0, &as);
        return;
    }
    CPDAnnotationPDU pdu;
    pdu.SetAction(PD_ANNOTPDU_ACTION_DELETE);
    pdu.SetPageID(dwPage);
    pdu.SetDocumentID(pRec->dwDocID);
    pdu.SetAnnotationID(pObject->GetObjectID());
    pdu.SetNodeID(dwNode);
    const DvRecordAs as = DvRecordOf(DV_EV_ANNO_DEL, pRec->dwDocID, dwPage);
    DvSendAndRecord(*this, pdu, 2, 0, &as);
}

namespace {

// The document PDU of a new document: its header (enciphered or plain) and
// its title behind it.
bool WriteHeaderAndTitle(CPDDocument& doc, CPDMemArchive& ar, bool bEncrypt)
{
    CPDDocumentHeader* pHeader = doc.GetPDDocumentHeader();
    if (!pHeader)
        return false;
    pHeader->SetDocAppType(static_cast<uint8_t>(doc.GetAppType()));
    PDLog::DebugInfo(L"Set Doc AppType (%d) in OnNewDocument ", doc.GetAppType());
    // The creation time the others know a course material by.
    if (doc.m_dwCourseMaterial & DV_COURSE_SHARED)
        pHeader->SetTimeCreate(kDvCourseMaterialTime);
    const bool bHeader =
        bEncrypt ? pHeader->EncryptToArchive(ar, doc, 1, 1) : pHeader->SerializeToArchive(ar, doc, 1);
    if (!bHeader)
        return false;
    DvWriteCountedText(ar, doc.GetTabTitle(), bEncrypt);
    return true;
}

} // namespace

bool DvEncodeNewDocument(CDvApp& app, CPDDocument& doc, CPDMemArchive& ar, uint16_t nRVNFlag)
{
    const uint8_t bPanelist = app.IsOpenByPanelist();
    if (bPanelist)
        doc.m_bOpenedByPanelist = bPanelist;
    return DvEncodeDocumentPdu(doc, ar, bPanelist, nRVNFlag);
}

bool DvEncodeDocumentPdu(CPDDocument& doc, CPDMemArchive& ar, uint8_t nLowByte, uint16_t nRVNFlag)
{
    const bool bEncrypt = CPDCrypto::IsEnabled();
    CPDDocumentPDU pdu;
    pdu.SetAction(PD_DOCPDU_ACTION_NEW);
    pdu.SetDocumentID(doc.GetDocID());
    pdu.SetEncryption(bEncrypt);
    uint32_t dwParam = nLowByte;
    if (doc.GetAppType() >= 0 && doc.GetAppType() < 4)
        dwParam |= static_cast<uint32_t>(doc.GetAppType()) << 30;
    pdu.SetParam(dwParam);
    pdu.SetRVNFlag(nRVNFlag);
    return DvEncodePdu(pdu, ar, [&doc, bEncrypt](CPDMemArchive& a) { return WriteHeaderAndTitle(doc, a, bEncrypt); });
}

void CDvRemoteViewImpl::OnNewDocument(DWORD dwDocID)
{
    CPDDocument* pDoc = FindDocument(dwDocID);
    // A course material that stood in for a download is everybody's already.
    if (!m_pArmEngine || !pDoc || !pDoc->GetPDDocumentHeader() || (pDoc->m_dwCourseMaterial & DV_COURSE_COUNT_PAGES))
        return;
    FlushTransactionQueue(3);
    CPDMemArchive ar;
    if (!DvEncodeNewDocument(m_App, *pDoc, ar, E_RVN_FOR_DOC_HEADER | E_RVN_RECORDED))
        return;
    // An agenda document goes to the node that is the server now.
    const bool bAgendaToServer = pDoc->GetDocManager().IsAgendaDoc(1) && (dwDocID & 0xFFFF) == 0;
    SendPdu(ar.GetBuffer(), static_cast<uint32_t>(ar.Tell()), 2, bAgendaToServer ? m_nServerID : 0, 1);
    // Announced first, then recorded.
    RVN2OnNewDocument(pDoc, 1);
}

void CDvRemoteViewImpl::OnDocumentSettingsSend(long lParam)
{
    auto* pSettings = reinterpret_cast<CPDDocumentSettingsPDU*>(lParam);
    if (!pSettings)
        return;
    const DvRecordAs as = DvRecordOf(DV_EV_DOC_SETTINGS, pSettings->GetDocumentID(), 0xFFFFFFFF);
    DvSendAndRecord(*this, *pSettings, 2, 0, &as);
}

void CDvRemoteViewImpl::OnClearDocument(long lDocID)
{
    const DWORD dwDocID = static_cast<DWORD>(lDocID);
    CPDDocumentPDU pdu;
    pdu.SetAction(PD_DOCPDU_ACTION_CLOSE);
    pdu.SetDocumentID(dwDocID);
    DvSendAndRecord(*this, pdu, 2, 0, nullptr);
    RVN2OnDelDocument(dwDocID);
}

void CDvRemoteViewImpl::OnSendAllSlidesStatus(const tagDVSlideStatusPdu* pRec)
{
    if (!pRec) {
        OXAssert("pStruct", __FILE__, __LINE__);
        return;
    }
    CPDSlideStatusPdu pdu;
    pdu.SetDocID(pRec->nDocID);
    pdu.SetSlideCount(pRec->nSlideCount);
    pdu.SetRecordProperty(pRec->nRecordProperty);
    pdu.SetRecordCount(pRec->nRecordCount);
    if (pRec->nRecordCount && pRec->pRecordUnits && !pdu.SetSlideStatus(pRec->pRecordUnits, pRec->nRecordCount)) {
        OXAssert("pSlideStatusPduPdu", __FILE__, __LINE__);
        return;
    }
    pdu.SetEncryption(CPDCrypto::IsEnabled());
    const DvRecordAs as = DvRecordOf(DV_EV_DATA, pRec->nDocID, 0xFFFFFFFF);
    DvSendAndRecord(*this, pdu, 1, 0, &as);
}

void CDvRemoteViewImpl::OnRequestUpdateSessionData(long)
{
    const uint32_t dwUser = GetUserId();
    if (dwUser == 0) {
        OXAssert("FALSE", __FILE__, __LINE__);
        return;
    }
    CPDRequestUpdateSessionDataPdu pdu(dwUser);
    DvSendAndRecord(*this, pdu, 2, m_nServerID, nullptr);
}

void CDvRemoteViewImpl::OnBeginImportFile(const DvBeginImportNotice* pRec)
{
    if (!pRec) {
        OXAssert("pns", __FILE__, __LINE__);
        return;
    }
    CPDBeginImportFilePdu pdu;
    std::u16string strName;
    for (const wchar_t* p = pRec->lpszFileName; p && *p; ++p)
        strName.push_back(static_cast<char16_t>(*p));
    pdu.SetFilename(strName.c_str());
    pdu.SetFileSize(pRec->dwFileSize);
    pdu.SetDocID(pRec->dwDocID);
    DvSendAndRecord(*this, pdu, 2, 0, nullptr);
}

void CDvRemoteViewImpl::OnEndImportFile(const DvEndImportNotice* pRec)
{
    if (!pRec) {
        OXAssert("pns", __FILE__, __LINE__);
        return;
    }
    CPDEndImportFilePdu pdu;
    pdu.SetPages(static_cast<int32_t>(pRec->dwPageNo));
    pdu.SetDocID(pRec->dwDocID);
    pdu.SetEncryption(CPDCrypto::IsEnabled());
    const DvRecordAs as = DvRecordOf(DV_EV_DATA, pRec->dwDocID, 0xFFFFFFFF);
    DvSendAndRecord(*this, pdu, 3, 0, &as);
}

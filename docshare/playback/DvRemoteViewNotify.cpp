// What the remote view hears of the documents: every document notification
// outside the receive dispatch runs the sender of its change, so that the
// presenter's page changes, new pages, full screen, settings, closed
// documents and viewport synchronisation reach the other participants (and
// the recording); and the viewport-synchronisation handshake.
#include "docshare/playback/DvRemoteViewImpl.h"
#include "docshare/model/PDNotices.h"
#include "docshare/playback/DvSendPdu.h"

#include "docshare/model/PDRotate.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDataBlock.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/playback/RVNRecords.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvWbView.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int APP_PRESENTATION = 1;

// A {document id, page number} notice (10014, 10026).
struct DocPage {
    DWORD dwDocID;
    int32_t nPageNo;
};

} // namespace

int CDvRemoteViewImpl::OnDocNotify(WPARAM wCode, LPARAM lParam)
{
    // A received PDU's own changes are not sent back.
    if (GetOutputLockCount() != 0)
        return 0;
    switch (static_cast<unsigned>(wCode)) {
    case PD_NOTIFY_CHANGE_PAGE:
        OnChangeCurrentPage(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_CHANGE_ZOOM:
        OnChangeCurrentZoom(static_cast<int>(PageNoOf(reinterpret_cast<const void*>(lParam))));
        break;
    case PD_NOTIFY_FULL_SCREEN:
        OnFullScreen();
        break;
    case PD_NOTIFY_CLEAR_DRAWING:
        OnClearDrawing(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_OBJECT_CREATE:
        OnObjectCreate(reinterpret_cast<const tagNS_OBJCREATE*>(lParam));
        break;
    case PD_NOTIFY_OBJECT_DELETE:
        OnObjectDelete(reinterpret_cast<const tagNS_OBJDELETE*>(lParam));
        break;
    case PD_NOTIFY_NEW_DOCUMENT:
        OnNewDocument(static_cast<DWORD>(lParam));
        break;
    case PD_NOTIFY_NEW_PAGE:
        if (const auto* p = reinterpret_cast<const DWORD*>(lParam))
            OnNewPage(p[0], static_cast<int>(p[1]));
        break;
    case PD_NOTIFY_SYNC_VIEWPORT:
        OnSyncViewport(reinterpret_cast<const tagNS_SYNCVIEWPORT*>(lParam));
        break;
    case PD_NOTIFY_EXIT_FULL_SCREEN:
        OnExitFullScreen();
        break;
    case PD_NOTIFY_BEGIN_IMPORT:
        OnBeginImportFile(reinterpret_cast<const DvBeginImportNotice*>(lParam));
        break;
    case PD_NOTIFY_END_IMPORT:
        OnEndImportFile(reinterpret_cast<const DvEndImportNotice*>(lParam));
        break;
    case PD_NOTIFY_CHANGE_PAGE_BACK:
        if (const auto* p = reinterpret_cast<const DocPage*>(lParam))
            OnChangeCurrentPageBack(p->dwDocID, p->nPageNo);
        break;
    case PD_NOTIFY_UPDATE_SESSION_DATA:
        OnRequestUpdateSessionData(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_CLEAR_POINTERS:
        OnClearAllPointers(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_ANIMATION_ACTION:
        OnAnimationAction(reinterpret_cast<const tagPDAnimationEventPDU*>(lParam));
        break;
    case PD_NOTIFY_ANIM_EVENT:
        OnAnimEventSend(reinterpret_cast<const tagPDAnimEventNotice*>(lParam));
        break;
    case PD_NOTIFY_DOCUMENT_SETTINGS:
        OnDocumentSettingsSend(reinterpret_cast<CPDDocumentSettingsPDU*>(lParam));
        break;
    case PD_NOTIFY_SWITCH_DOCUMENT:
        OnSwitchDocument(static_cast<long>(lParam), 1);
        break;
    case PD_NOTIFY_CLOSE_DOCUMENT:
        OnClearDocument(static_cast<DWORD>(lParam));
        break;
    case PD_NOTIFY_RENAME_DOCUMENT:
        OnRenameDocument(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_ADVANCE_PAGE:
        if (const auto* p = reinterpret_cast<const DvAdvancePageNotice*>(lParam))
            OnAdvancePage(*p);
        break;
    case PD_NOTIFY_SET_PRESENTER:
        OnSetPresenter(static_cast<long>(lParam));
        break;
    case PD_NOTIFY_NEED_SYNC_VIEWPORT:
        OnNeedSyncViewport(reinterpret_cast<const tagNS_SYNCVIEWPORT*>(lParam));
        break;
    case PD_NOTIFY_SLIDES_STATUS:
        OnSendAllSlidesStatus(reinterpret_cast<const tagDVSlideStatusPdu*>(lParam));
        break;
    case PD_NOTIFY_CLEAR_ALL_DRAWING:
    case PD_NOTIFY_SESSION_CTRL:
    case PD_NOTIFY_REORDER_DOCUMENT:
    default:
        break;
    }
    return 1;
}

// Page changes

void CDvRemoteViewImpl::SendPageChange(CPDDocument& doc, int nPageNo, bool bFollowDocument)
{
    const DWORD dwDocID = doc.GetDocID();
    if (doc.m_bOpenedByMe)
        SendDocDataFirst(dwDocID, static_cast<uint16_t>(nPageNo));
    const DvPageFacts page = CurrentPageFacts(doc);
    if (!page.bExists) {
        doc.m_nTriggerType = 0;
        return;
    }
    CPDPagePDU pdu;
    pdu.SetAction(8);
    // Bit 31 brings the receivers to the document as well.
    pdu.SetPageID(static_cast<uint32_t>(nPageNo) | (bFollowDocument ? 0x80000000u : 0));
    pdu.SetDocumentID(dwDocID);
    pdu.SetPageWidth(page.nWidth);
    pdu.SetPageHeight(page.nHeight);
    pdu.SetParam(doc.m_nTriggerType == 0xFFFFFFFF ? 1 : doc.m_nTriggerType);
    if (IsRecording()) {
        if (!RVN2IsPresenter()) {
            pdu.SetRVNFlag(0);
        } else if (bFollowDocument) {
            RVN2OnSwitchDocument(dwDocID, 1, 0);
            RVN2OnSwitchPage(dwDocID, static_cast<uint32_t>(nPageNo), 1, 1);
            if (!(m_RvnRecord.m_eRecordMode & E_ALL_DOC_PAGE_MODE)) {
                pdu.SetRVNFlag(E_RVN_FOR_PAGE | E_RVN_FOR_DOC_HEADER | E_RVN_RECORDED);
            } else if (!doc.m_bOpenedByMe) {
                pdu.SetRVNFlag(0);
                RVN2SynchoRecdInfoToAll(dwDocID, doc.GetPageCount());
            } else {
                pdu.SetRVNFlag(E_RVN_FOR_WHOLE_DOC | E_RVN_RECORDED);
            }
        } else {
            RVN2OnSwitchPage(dwDocID, static_cast<uint32_t>(nPageNo), 1, 0);
            pdu.SetRVNFlag(E_RVN_FOR_PAGE | E_RVN_FOR_DOC_HEADER | E_RVN_RECORDED);
        }
    }
    DvSendAndRecord(*this, pdu, 2, 0, nullptr);
    // The page's animations stand as they stood when it was last shown.
    if (!page.bPrintOrThumbnail && !doc.m_bFromSwitchDoc)
        RestoreCurrentPageAnimation(doc);
    doc.m_nTriggerType = 0;
}

void CDvRemoteViewImpl::OnChangeCurrentPage(long nPageNo)
{
    auto* pDoc = dynamic_cast<CPDDocument*>(GetWbDoc());
    if (!m_pArmEngine || !pDoc)
        return;
    SendPageChange(*pDoc, static_cast<int>(nPageNo), true);
}

void CDvRemoteViewImpl::OnChangeCurrentPageBack(DWORD dwDocID, int nPageNo)
{
    if (CPDDocument* pDoc = FindDocument(dwDocID))
        SendPageChange(*pDoc, nPageNo, false);
}

// New pages

void CDvRemoteViewImpl::OnNewPage(DWORD dwDocID, int nPageNo)
{
    CPDDocument* pDoc = FindDocument(dwDocID);
    if (!m_pArmEngine || !pDoc)
        return;
    std::unique_ptr<CPDWbPageHeader> pHeader(pDoc->LoadPageHeader(nPageNo));
    const int nTables = pHeader ? pHeader->GetRefSharingObjectTableIDCount() : 0;
    DvRemoteViewTrace("(Send)*** Data Transfer, CDvRemoteView::OnNewPage(...), DocID=%d, PageNo=%d, RefSharing object "
                      "count:%d ***",
                      int(dwDocID), nPageNo, nTables);
    if (!pHeader)
        return;
    const uint32_t dwPageID = static_cast<uint32_t>(nPageNo);
    // What the recording takes of the page: the first page, or every page
    // in the mode that records them all.
    const bool bRecordPage =
        IsRecording() && (nPageNo == 0 || (m_RvnRecord.m_eRecordMode & E_ALL_DOC_PAGE_MODE) != 0);
    const bool bRecordData = IsRecording() && (nPageNo == 0 || (m_RvnRecord.m_eRecordMode & 0x10) != 0);
    const bool bUnrecorded = !pDoc->RvnIsPageRecorded(nPageNo);

    // The shared tables the page uses: uploaded, then announced.
    if (nTables > 0) {
        CPDArrayBase<CPDDataBlock*, 16> aBlocks;
        CPDArrayBase<uint16_t, 16> aTableIDs;
        pDoc->GetAllRefSharingObjectTableDataBlocks(aBlocks, aTableIDs, pHeader.get());
        std::vector<CPDDataBlock*> aList;
        for (int i = 0; i < aBlocks.GetCount(); ++i) {
            if (!aBlocks[i])
                continue;
            if (bRecordData)
                aBlocks[i]->SetRVN2RecordFlag(1);
            aList.push_back(aBlocks[i]);
        }
        std::vector<uint32_t> aIDs;
        DvUploadTableBlocks(*this, *pDoc, aList, aTableIDs, aIDs, dwPageID);
        CPDObjectTablePDU pdu;
        pdu.SetPageID(dwPageID);
        pdu.SetDocumentID(dwDocID);
        pdu.SetObjectTableNum(static_cast<uint16_t>(nTables));
        CPDMemArchive ar;
        const bool bEncoded = DvEncodePdu(pdu, ar, [&](CPDMemArchive& a) {
            for (int i = 0; i < nTables; ++i) {
                const uint16_t nTableID = pHeader->GetRefSharingObjectTableIDAt(i);
                const uint32_t dwEntity = pDoc->GetSharingObjectTableDataBlockItemEntityID(nTableID);
                DvRemoteViewTrace("##Data Transfer, (Send) All Sharing Objects Data Block, PageID=%d, ObjectTableID = "
                                  "%d, EntityID = %d",
                                  nPageNo, int(nTableID), int(dwEntity));
                a << nTableID << dwEntity;
            }
            return true;
        });
        // The blocks go before the announcement that names them.
        Crack(0);
        if (bEncoded) {
            SendPdu(ar.GetBuffer(), static_cast<uint32_t>(ar.Tell()), 2, 0, 1);
            if (bRecordPage && bUnrecorded)
                DvRecordBytes(*this, ar, PD_PDU_TYPE_OBJECTTABLE, DvRecordOf(DV_EV_PAGE_DATA, dwDocID, dwPageID), 2);
        }
    }

    // The page: header, title, and the entity of its content.
    const bool bBlank = pHeader->GetLocalObjectOffset() == -1;
    std::string strTitle;
    CPDMemArchive ar;
    if (!DvEncodePagePdu(*pDoc, dwPageID, *pHeader, bRecordPage ? E_RVN_FOR_PAGE | E_RVN_RECORDED : 0, ar, &strTitle))
        return;
    uint32_t dwEntity = 0;
    if (bBlank) {
        if (tagPDPageOffsetItem* pItem = pDoc->GetPageOffsetItem(pHeader->GetPageNo())) {
            pItem->dwEntityID = 0xFFFFFFFF;
            pItem->bReady = 1;
        }
    } else if (tagPDPageOffsetItem* pItem = pDoc->GetPageOffsetItem(nPageNo);
               pItem && pItem->dwEntityID != 0 && pItem->dwEntityID != 0xFFFFFFFF) {
        // Shared before: announced with the entity it has, not uploaded
        // again under another.
        dwEntity = pItem->dwEntityID;
        ar << dwEntity;
    } else if (CPDDataBlock* pBlock = pDoc->GetPageContentDataBlock(nPageNo); pBlock && pBlock->GetID() == 0) {
        pBlock->SetGroupID(dwDocID);
        ArmHandle hEntity = 0;
        m_pArmEngine->AllocHandle(&hEntity);
        dwEntity = hEntity;
        pBlock->SetID(dwEntity);
        DvRemoteViewTrace("Data Transfer, (Send) New Page Content Data Block, PageID=%d, EntityID=%d", nPageNo,
                          int(dwEntity));
        if (bRecordData)
            pBlock->SetRVN2RecordFlag(1);
        SendDataBlock(pBlock);
        if (tagPDPageOffsetItem* pItem = pDoc->GetPageOffsetItem(nPageNo)) {
            pItem->dwEntityID = dwEntity;
            pItem->bReady = 1;
        }
        ar << dwEntity;
    }
    Crack(0);
    SendPdu(ar.GetBuffer(), static_cast<uint32_t>(ar.Tell()), 2, 0, 1);
    if (bRecordPage && bUnrecorded) {
        DvRecordAs rec = DvRecordOf(DV_EV_PAGE_NEW, dwDocID, dwPageID);
        rec.nParam0 = dwEntity;
        rec.strToc = strTitle;
        DvRecordBytes(*this, ar, PD_PDU_TYPE_PAGE, rec, 2);
    }

    // Its annotations.
    CPDAnnotationPage* pAnnot = pDoc->GetAnnotationPage(dwPageID);
    if (pAnnot && !pAnnot->IsBlankPage()) {
        CPDMemArchive arAnnot;
        if (DvEncodeAnnotPage(*pDoc, dwPageID, *pAnnot, arAnnot)) {
            SendPdu(arAnnot.GetBuffer(), static_cast<uint32_t>(arAnnot.Tell()), 2, 0, 1);
            if (bRecordPage && bUnrecorded) {
                if (DvFitsOnePayload(arAnnot))
                    DvRecordBytes(*this, arAnnot, PD_PDU_TYPE_ANNOTATION,
                                  DvRecordOf(DV_EV_ANNO_NEWPAGE, dwDocID, dwPageID), 2);
                else
                    RVN2OnAnnotPage(pDoc, dwPageID);
            }
        }
    }
    if (bRecordPage)
        pDoc->RvnSetPageRecordedFlag(nPageNo, true);
    pHeader.reset();
    if (nPageNo == 0) {
        SendDocDataFirst(dwDocID, 0);
        if (IsRecording() && RVN2IsPresenter())
            RVN2OnSwitchPage(dwDocID, 0, 0, 0);
    }
}

// Full screen, settings, closing

void CDvRemoteViewImpl::SendFullScreen(uint8_t nAction)
{
    auto* pDoc = dynamic_cast<CPDDocument*>(GetWbDoc());
    if (!m_bNotifyAttendeeViewMode || !pDoc || !pDoc->IsPresenter())
        return;
    CPDViewingPDU pdu;
    pdu.SetAction(nAction);
    pdu.SetDocumentID(pDoc->GetDocID());
    const int nPageNo = pDoc->GetCurrentPageNo();
    pdu.SetPageID(static_cast<uint32_t>(nPageNo == -2 ? pDoc->m_nCurPagePos : nPageNo));
    const DvRecordAs as = DvRecordOf(DV_EV_DATA, 0xFFFFFFFF, 0xFFFFFFFF);
    DvSendAndRecord(*this, pdu, 2, 0, &as);
}

void CDvRemoteViewImpl::OnFullScreen()
{
    SendFullScreen(1);
}

void CDvRemoteViewImpl::OnExitFullScreen()
{
    if (m_pArmEngine)
        SendFullScreen(2);
}

void CDvRemoteViewImpl::OnDocumentSettingsSend(CPDDocumentSettingsPDU* pSettings)
{
    if (!pSettings)
        return;
    const DvRecordAs as = DvRecordOf(DV_EV_DOC_SETTINGS, pSettings->GetDocumentID(), 0xFFFFFFFF);
    DvSendAndRecord(*this, *pSettings, 2, 0, &as);
}

void CDvRemoteViewImpl::OnClearDocument(DWORD dwDocID)
{
    CPDDocumentPDU pdu;
    pdu.SetAction(2);
    pdu.SetDocumentID(dwDocID);
    DvSendAndRecord(*this, pdu, 2, 0, nullptr);
    RVN2OnDelDocument(dwDocID);
}

// Viewport synchronisation

namespace {

// Behind a viewport PDU: what its action carries of the viewport, then the
// page's rotation.
bool WriteViewport(CPDMemArchive& ar, bool bOrigin, bool bZoom, const tagNS_SYNCVIEWPORT& rec, int32_t x, int32_t y,
                   uint16_t nDegree)
{
    if (bOrigin)
        ar << x << y;
    if (bZoom)
        ar << static_cast<float>(rec.zoomFactor);
    ar << nDegree;
    return true;
}

} // namespace

void CDvRemoteViewImpl::OnSyncViewport(const tagNS_SYNCVIEWPORT* pRec)
{
    auto* pDoc = dynamic_cast<CPDDocument*>(GetWbDoc());
    if (!pRec || !m_pArmEngine || !pDoc)
        return;
    int32_t x = pRec->nOrgX, y = pRec->nOrgY;
    const int nShown = PDRotate::GetCurrentPageDegree(pDoc->GetApp());
    if (nShown == 90 || nShown == 270)
        std::swap(x, y);
    const uint8_t nAction = pRec->lFitToWindow == 1 ? 4 : pRec->lFitToWindow == 2 ? 5 : 7;
    const DWORD dwDocID = pDoc->GetDocID();
    const uint32_t dwPageID = static_cast<uint32_t>(pRec->nPagePos);
    const uint16_t nDegree = pDoc->GetPageRotationDegreeByPageID(pRec->nPagePos);
    CPDViewingPDU pdu;
    pdu.SetAction(nAction);
    pdu.SetPageID(dwPageID);
    pdu.SetDocumentID(dwDocID);
    pdu.SetParam(m_dwViewingParam);
    CPDMemArchive ar;
    if (!DvEncodePdu(pdu, ar, [&](CPDMemArchive& a) {
            return WriteViewport(a, nAction != 4, nAction == 7, *pRec, x, y, nDegree);
        }))
        return;
    // Everybody: the button waits for every other user's sync end.
    if (m_dwViewingParam == 0) {
        std::vector<uint32_t>().swap(m_aSyncEndUser);
        BackupCurrentUserIDList();
        if (!m_aSyncEndUser.empty()) {
            SendGlobalCallbackMessage(PD_CB_VIEW, PD_CB_VIEW_BUT_STATE, reinterpret_cast<void*>(uintptr_t(PD_BUT_SYNC)),
                                      reinterpret_cast<void*>(uintptr_t(2)));
            m_bWaitSyncEnd = 1;
        }
    }
    SendPdu(ar.GetBuffer(), static_cast<uint32_t>(ar.Tell()), 2, m_dwViewingParam, 1);
    DvRecordBytes(*this, ar, PD_PDU_TYPE_VIEW, DvRecordOf(DV_EV_DATA, dwDocID, dwPageID), 2, m_dwViewingParam);
    // A presentation's animation state goes along.
    CPDDocument* pActive = m_App.GetActiveDoc();
    if (pActive && pActive->IsPresenter() && pActive->GetAppType() == APP_PRESENTATION) {
        pActive->SendSyncFlageToServer();
        pActive->SyncCurrentAnimationStausToRemote();
        pActive->SendSyncCurrentPduToRemote();
        pActive->SyncCurrentXPAnimationToRemote();
    }
    if (IsRecording()) {
        RVN2OnSwitchDocument(dwDocID, 0, 0);
        RVN2OnSwitchPage(dwDocID, dwPageID, 0, 0);
        DvRemoteViewTrace("CDvRemoteView::OnSyncViewport, doc id=%d, PageId=%d", int(dwDocID), int(dwPageID));
    }
}

void CDvRemoteViewImpl::OnNeedSyncViewport(const tagNS_SYNCVIEWPORT* pRec)
{
    if (!pRec || !m_pArmEngine)
        return;
    auto* pDoc = dynamic_cast<CPDDocument*>(GetWbDoc());
    CPDViewingPDU pdu;
    pdu.SetAction(9);
    pdu.SetDocumentID(pDoc ? pDoc->GetDocID() : 0);
    pdu.SetPageID(static_cast<uint32_t>(pRec->nPagePos));
    pdu.SetParam(static_cast<uint32_t>(pRec->lFitToWindow));
    const uint16_t nDegree = pDoc ? pDoc->GetPageRotationDegreeByPageID(pRec->nPagePos) : 0xFFFF;
    CPDMemArchive ar;
    const bool bOrigin = pRec->lFitToWindow == 2 || pRec->lFitToWindow == 0;
    if (!DvEncodePdu(pdu, ar, [&](CPDMemArchive& a) {
            return WriteViewport(a, bOrigin, pRec->lFitToWindow == 0, *pRec, pRec->nOrgX, pRec->nOrgY, nDegree);
        }))
        return;
    SendGlobalCallbackMessage(PD_CB_VIEW, PD_CB_VIEW_BUT_STATE, reinterpret_cast<void*>(uintptr_t(PD_BUT_SYNC)),
                              reinterpret_cast<void*>(uintptr_t(2)));
    m_bWaitSyncEnd = 1;
    SendPdu(ar.GetBuffer(), static_cast<uint32_t>(ar.Tell()), 2, m_nPresenterID, 1);
}

// Slide states, the session-data request and imports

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

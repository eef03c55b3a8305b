// The senders of the presenter's pages: a page change of the shown document
// (bit 31: the others follow the document) or of one in the background, and
// a new page announced with its shared tables, header, title, content block
// and annotations; with what they read of the current page.
#include "docshare/playback/DvRemoteViewImpl.h"

#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDataBlock.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/playback/DvSendPdu.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/playback/RVNRecords.h"

#include <memory>
#include <string>
#include <vector>

CDvRemoteViewImpl::DvPageFacts CDvRemoteViewImpl::CurrentPageFacts(CPDDocument& doc)
{
    DvPageFacts facts;
    if (CPDWbPage* pPage = doc.GetCurrentPage()) {
        facts.bExists = true;
        facts.nWidth = pPage->GetPageWidth();
        facts.nHeight = pPage->GetPageHeight();
        facts.bPrintOrThumbnail = pPage->m_bPrintPage || pPage->m_bThumbnailPage;
    }
    return facts;
}

void CDvRemoteViewImpl::RestoreCurrentPageAnimation(CPDDocument& doc)
{
    if (CPDWbPage* pPage = doc.GetCurrentPage())
        pPage->RestoreAnimContext();
}

uint32_t CDvRemoteViewImpl::PageNoOf(const void* pPage)
{
    return pPage ? static_cast<uint32_t>(static_cast<const CPDWbPage*>(pPage)->GetPageNo()) : 0xFFFFFFFF;
}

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
    pdu.SetAction(PD_PAGEPDU_ACTION_CHANGEPAGE);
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

void CDvRemoteViewImpl::OnChangeCurrentPageBack(long lParam)
{
    const auto* pRec = reinterpret_cast<const tagNS_CHANGEPAGE*>(lParam);
    if (!pRec)
        return;
    if (CPDDocument* pDoc = FindDocument(pRec->dwDocID))
        SendPageChange(*pDoc, pRec->nPageNo, false);
}

void CDvRemoteViewImpl::OnNewPage(long lParam)
{
    const auto* pRec = reinterpret_cast<const tagNS_NEWPAGE*>(lParam);
    if (!pRec)
        return;
    const DWORD dwDocID = pRec->dwDocID;
    const int nPageNo = static_cast<int>(pRec->dwPageNo);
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
        for (int i = 0; i < aBlocks.GetCount(); ++i)
            if (aBlocks[i] && bRecordData)
                aBlocks[i]->SetRVN2RecordFlag(1);
        CPDArrayBase<uint32_t, 16> aIDs;
        DvUploadTableBlocks(*this, *pDoc, aBlocks, aTableIDs, aIDs, dwPageID);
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

// What a recording holds besides the stream of changes: each document with
// its header and title, each page with its header, title, content block and
// the shared tables it uses, its annotations, and the current document,
// page and zoom, so that a player can show a document from any point. Each
// operation does nothing unless the view records.
#include "docshare/playback/DvRemoteViewImpl.h"
#include "docshare/playback/DvSendPdu.h"

#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDataBlock.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/common/pdcommon/PDLog.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/playback/RVNRecords.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvGlobals.h"

#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {


constexpr int APP_PRESENTATION = 1;
constexpr int APP_WHITEBOARD = 3;

// The largest payload that carries a whole annotation page.
constexpr uint32_t MAX_ANNOT_PAGE_PAYLOAD = 16000;

bool IsAgenda(CPDDocument& doc)
{
    return doc.GetDocManager().IsAgendaDoc(1) && (doc.GetDocID() & 0xFFFF) == 0;
}

// A title of spaces only counts as none.
bool IsBlankTitle(const wchar_t* psz)
{
    if (!psz)
        return true;
    for (; *psz; ++psz) {
        if (*psz != L' ')
            return false;
    }
    return true;
}

} // namespace

int CDvRemoteViewImpl::RVN2OnNewDocument(CPDDocument* pDoc, uint8_t bNormal)
{
    if (!pDoc)
        return 0;
    if (!IsRecording() || pDoc->RvnIsDocHeaderRecorded())
        return 1;
    const uint32_t dwDocID = pDoc->GetDocID();
    CPDMemArchive ar;
    if (!DvEncodeDocumentPdu(*pDoc, ar, 0, 0))
        return 1;
    CPDDocumentHeader* pHeader = pDoc->GetPDDocumentHeader();
    const int nAppType = pHeader ? pHeader->GetDocAppType() : pDoc->GetAppType();
    const bool bWhiteboard = nAppType == APP_WHITEBOARD;
    DvRecordAs rec = DvRecordOf(0, dwDocID, 0xFFFFFFFF);
    if (bWhiteboard) {
        rec.strToc = std::to_string(dwDocID);
    } else {
        std::string strTitle = DvUtf8(pDoc->GetTabTitle());
        if (strTitle.empty())
            strTitle = "Document";
        rec.strToc = IsAgenda(*pDoc) ? "Agenda:" + strTitle : strTitle;
    }
    if (IsFilterZpAndInfo(dwDocID) || !bNormal)
        rec.nEvent = bWhiteboard ? DV_EV_WHITEBOARD_NEW_EX : DV_EV_DOC_NEW_EX;
    else
        rec.nEvent = bWhiteboard ? DV_EV_WHITEBOARD : (nAppType == APP_PRESENTATION ? DV_EV_LOAD_PPT : DV_EV_DOC_NEW);
    DvRecordBytes(*this, ar, PD_PDU_TYPE_DOCUMENT, rec, 2);
    pDoc->RvnSetDocHeaderRecordedFlag(true);
    return 1;
}

int CDvRemoteViewImpl::RVN2OnSwitchPage(uint32_t dwDocID, uint32_t dwPageID, uint8_t bRecordDoc, uint8_t bNormal)
{
    if (!IsRecording())
        return 0;
    CPDDocument* pDoc = RVN2GetDocument(dwDocID);
    if (bRecordDoc && pDoc)
        pDoc->RvnRecordDocument(this, static_cast<int>(dwPageID), bNormal);
    CPDPagePDU pdu;
    pdu.SetAction(PD_PAGEPDU_ACTION_CHANGEPAGE);
    pdu.SetPageID(dwPageID);
    pdu.SetDocumentID(dwDocID);
    pdu.SetParam(1);
    CPDMemArchive ar;
    if (!DvEncodePdu(pdu, ar))
        return 0;
    DvRecordAs rec =
        DvRecordOf(IsFilterZpAndInfo(dwDocID) || !bNormal ? DV_EV_PAGE_SWITCH_EX : DV_EV_PAGE_SWITCH, dwDocID, dwPageID);
    if (pDoc && pDoc->GetTabTitle() && *pDoc->GetTabTitle()) {
        const wchar_t* pszTitle = pDoc->GetPageTitle(static_cast<int>(dwPageID));
        std::wstring strToc = IsBlankTitle(pszTitle) ? L"page " + std::to_wstring(dwPageID + 1) : pszTitle;
        if (strToc.size() > 1000)
            strToc.resize(1000);
        rec.strToc = DvUtf8(strToc.c_str());
    }
    DvRecordBytes(*this, ar, PD_PDU_TYPE_PAGE, rec, 2);
    return 1;
}

int CDvRemoteViewImpl::RVN2OnSwitchDocument(uint32_t dwDocID, uint8_t bRecordHeader, uint8_t bNormal)
{
    if (!IsRecording())
        return 1;
    CPDDocument* pDoc = RVN2GetDocument(dwDocID);
    if (bRecordHeader && pDoc)
        pDoc->RvnRecordDocHeader(dwDocID, this, bNormal);
    CPDDocumentPDU pdu;
    pdu.SetAction(PD_DOCPDU_ACTION_SWITCH);
    pdu.SetDocumentID(dwDocID);
    pdu.SetParam(1);
    // The document's pages are recorded below even when the switch itself
    // cannot be.
    CPDMemArchive ar;
    const bool bEncoded = DvEncodePdu(pdu, ar);
    const bool bWhiteboard = pDoc && pDoc->GetAppType() == APP_WHITEBOARD;
    DvRecordAs rec = DvRecordOf(0, dwDocID, 0xFFFFFFFF);
    if (IsFilterZpAndInfo(dwDocID)) {
        rec.nEvent = DV_EV_DOC_SWITCH_EX;
        bNormal = 0;
    } else if (bNormal) {
        rec.nEvent = bWhiteboard ? DV_EV_WHITEBOARD_SWITCH : DV_EV_DOC_SWITCH;
    } else {
        rec.nEvent = DV_EV_DOC_SWITCH_EX;
    }
    if (pDoc) {
        if (bWhiteboard)
            rec.strToc = std::to_string(dwDocID);
        else if (dwDocID == DV_QUICKSTART_DOC_ID)
            rec.strToc = " Information";
        else
            rec.strToc = DvUtf8(pDoc->GetTabTitle());
    }
    if (bEncoded)
        DvRecordBytes(*this, ar, PD_PDU_TYPE_DOCUMENT, rec, 2, m_dwViewingParam);
    if (bRecordHeader && pDoc) {
        if (m_RvnRecord.m_eRecordMode & E_ALL_DOC_PAGE_MODE)
            pDoc->RvnRecordDocument(this, bNormal);
        else
            pDoc->RvnRecordDocument(this, pDoc->m_nCurPagePos, bNormal);
    }
    return 1;
}

int CDvRemoteViewImpl::RVN2OnChangeCurrentZoom(float& fZoom)
{
    CPDViewingPDU pdu;
    pdu.SetAction(PD_VIEWPDU_ACTION_ZOOM);
    pdu.SetPageID(0xFFFFFFFF);
    pdu.SetDocumentID(0xFFFFFFFF);
    const float fValue = fZoom;
    CPDMemArchive ar;
    if (!DvEncodePdu(pdu, ar, [fValue](CPDMemArchive& a) {
            a << int32_t(0) << int32_t(0) << fValue;
            return true;
        }))
        return 1;
    DvRecordBytes(*this, ar, PD_PDU_TYPE_VIEW, DvRecordOf(DV_EV_DATA, 0xFFFFFFFF, 0xFFFFFFFF), 2);
    return 1;
}

int CDvRemoteViewImpl::RVN2OnAnnotPage(CPDDocument* pDoc, uint32_t dwPageID)
{
    if (!pDoc)
        return 0;
    CPDAnnotationPage* pPage = pDoc->GetAnnotationPage(dwPageID);
    if (!pPage || pPage->IsBlankPage())
        return 0;
    pPage->SetPDDocument(pDoc);
    for (uint16_t t = 0; t < pPage->GetAnnotationTableCount(); ++t) {
        CPDObjectTable* pTable = pPage->GetAnnotationTableAt(t);
        if (!pTable)
            continue;
        pTable->SetDocument(pDoc);
        for (int i = 0; i < pTable->GetItemCount(); ++i) {
            tagPDObjectTableItem* pEntry = pTable->GetItemAt(i);
            CPDIDObject* pObject = pEntry ? pEntry->pObject : nullptr;
            if (!pObject)
                continue;
            tagNS_OBJCREATE rec = {static_cast<int32_t>(dwPageID), 2, pObject, pDoc->GetDocID()};
            PDLog::DebugInfo(L"CDvRemoteView::RVN2OnAnnotPage, DocID=%u, PageNo=%u, object %u", unsigned(pDoc->GetDocID()),
                             unsigned(dwPageID), unsigned(pObject->GetObjectID()));
            RVN2RecordAnnotObject(rec);
        }
    }
    return 1;
}

int CDvRemoteViewImpl::RVN2OnNewPage(CPDDocument* pDoc, uint32_t dwPageID, uint8_t bNormal)
{
    if (!m_pArmEngine || !pDoc)
        return 0;
    const uint32_t dwDocID = pDoc->GetDocID();
    const int nPageNo = static_cast<int>(dwPageID);
    PDLog::DebugInfo(L"##CDvRemoteView::RVN2OnNewPage, DocID=%d, PageNo=%d ***", int(dwDocID), nPageNo);
    if (!IsRecording())
        return 0;
    if (pDoc->RvnIsPageRecorded(nPageNo))
        return 1;

    // The header: loaded (ours), else the one the session announced.
    std::unique_ptr<CPDWbPageHeader> pOwned(pDoc->LoadPageHeader(nPageNo));
    tagPDPageOffsetItem* pItem = pDoc->GetPageOffsetItem(nPageNo);
    CPDWbPageHeader* pHeader = pOwned ? pOwned.get() : (pItem ? pItem->pPageHeader : nullptr);
    if (!pHeader)
        return 0;
    // The shared tables the page uses, uploaded when not shared yet.
    const int nTables = pHeader->GetRefSharingObjectTableIDCount();
    if (nTables > 0) {
        CPDObjectTablePDU pdu;
        pdu.SetPageID(dwPageID);
        pdu.SetDocumentID(dwDocID);
        bool bMissing = false;
        for (int i = 0; i < nTables; ++i)
            bMissing = bMissing || !pDoc->GetSharingObjectTableDataBlockItem(pHeader->GetRefSharingObjectTableIDAt(i));
        bool bUploaded = false;
        bool bConfigure = false;
        if (bMissing) {
            CPDArrayBase<CPDDataBlock*, 16> aBlocks;
            CPDArrayBase<uint16_t, 16> aTableIDs;
            pDoc->GetAllRefSharingObjectTableDataBlocks(aBlocks, aTableIDs, pHeader);
            if (aBlocks.GetCount() > 0 && aTableIDs.GetCount() > 0) {
                for (int i = 0; i < aBlocks.GetCount(); ++i)
                    aBlocks[i]->SetRVN2RecordFlag(1);
                CPDArrayBase<uint32_t, 16> aIDs;
                DvUploadTableBlocks(*this, *pDoc, aBlocks, aTableIDs, aIDs, dwPageID, true);
                bUploaded = true;
            }
        } else {
            bConfigure = (m_RvnRecord.m_eRecordMode & E_USED_CACHE_DATA_MODE) != 0;
        }
        uint16_t nCounted = 0;
        std::vector<std::pair<uint16_t, uint32_t>> aEntries;
        for (int i = 0; i < nTables; ++i) {
            const uint16_t nTableID = pHeader->GetRefSharingObjectTableIDAt(i);
            tagPDSharingObjectTableDataBlockItem* pTableItem = pDoc->GetSharingObjectTableDataBlockItem(nTableID);
            if (!pTableItem)
                continue;
            aEntries.emplace_back(nTableID, pTableItem->dwEntityID);
            ++nCounted;
            if (bConfigure) {
                m_RvnRecord.ConfigShareData(pTableItem->dwEntityID);
                PDLog::DebugInfo(L"##CDvRemoteView::RVN2OnNewPage, send share object of the page id=%d, EntityID=%d\n",
                                 nPageNo, int(pTableItem->dwEntityID));
            }
        }
        pdu.SetObjectTableNum(nCounted);
        CPDMemArchive ar;
        const bool bEncoded = DvEncodePdu(pdu, ar, [&aEntries](CPDMemArchive& a) {
            for (const auto& e : aEntries)
                a << e.first << e.second;
            return true;
        });
        if (bUploaded)
            Crack(0);
        if (bEncoded && nCounted > 0)
            DvRecordBytes(*this, ar, PD_PDU_TYPE_OBJECTTABLE, DvRecordOf(DV_EV_PAGE_DATA, dwDocID, dwPageID), 2);
    }

    // The page itself: header, title and the entity of its content.
    const bool bBlank = pHeader->GetLocalObjectOffset() == -1;
    DvRecordAs rec = DvRecordOf(bNormal ? DV_EV_PAGE_NEW : DV_EV_PAGE_NEW_EX, dwDocID, dwPageID);
    uint32_t dwEntity = 0;
    CPDMemArchive ar;
    if (!DvEncodePagePdu(*pDoc, dwPageID, *pHeader, 0, ar, &rec.strToc))
        return 0;
    if (bBlank) {
        if (pItem) {
            pItem->dwEntityID = 0;
            pItem->bReady = 1;
        }
    } else if (pItem && pItem->dwEntityID != 0) {
        dwEntity = pItem->dwEntityID;
        ar << dwEntity;
        if (m_RvnRecord.m_eRecordMode & E_USED_CACHE_DATA_MODE)
            m_RvnRecord.ConfigShareData(dwEntity);
    } else {
        PDLog::DebugInfo(L"CDvRemoteView::RVN2OnNewPage() pItem=NULL or pItem->dwEntityID==0");
        CPDDataBlock* pBlock = pDoc->GetPageContentDataBlock(nPageNo);
        if (pBlock) {
            pBlock->SetGroupID(dwDocID);
            pBlock->SetRVN2RecordFlag(1);
            ArmHandle hEntity = 0;
            m_pArmEngine->AllocHandle(&hEntity);
            dwEntity = hEntity;
            pBlock->SetID(dwEntity);
            SendDataBlock(pBlock);
            if (pItem) {
                pItem->dwEntityID = dwEntity;
                pItem->bReady = 1;
            }
            ar << dwEntity;
            Crack(0);
        } else {
            ar << uint32_t(0);
        }
    }
    rec.nParam0 = dwEntity;
    DvRecordBytes(*this, ar, PD_PDU_TYPE_PAGE, rec, 2);

    // Its annotations: the whole page in one payload when it fits, else
    // object by object.
    CPDAnnotationPage* pAnnot = pDoc->GetAnnotationPage(dwPageID);
    if (pAnnot && !pAnnot->IsBlankPage()) {
        CPDMemArchive arAnnot;
        if (DvEncodeAnnotPage(*pDoc, dwPageID, *pAnnot, arAnnot) && DvFitsOnePayload(arAnnot))
            DvRecordBytes(*this, arAnnot, PD_PDU_TYPE_ANNOTATION, DvRecordOf(DV_EV_ANNO_NEWPAGE, dwDocID, dwPageID), 2);
        else
            RVN2OnAnnotPage(pDoc, dwPageID);
    }
    pDoc->RvnSetPageRecordedFlag(nPageNo, true);
    return 1;
}

void DvUploadTableBlocks(CDvRemoteViewImpl& view, CPDDocument& doc, CPDArrayBase<CPDDataBlock*, 16>& aBlocks,
                         const CPDArrayBase<uint16_t, 16>& aTableIDs, CPDArrayBase<uint32_t, 16>& aIDs, uint32_t dwPageID,
                         bool bRecording)
{
    // The queue takes the blocks that get an id; the others are ours.
    std::vector<CPDDataBlock*> aKept;
    for (int i = 0; i < aBlocks.GetCount(); ++i)
        if (aBlocks[i] && aBlocks[i]->GetID() != 0)
            aKept.push_back(aBlocks[i]);
    view.UpdateDataBlocksToRemote(aBlocks, aIDs);
    for (CPDDataBlock* pKept : aKept)
        delete pKept;
    for (int j = 0; j < aTableIDs.GetCount(); ++j) {
        auto* pNew = new (std::nothrow) tagPDSharingObjectTableDataBlockItem;
        if (!pNew)
            continue;
        pNew->nObjectTableID = aTableIDs[j];
        pNew->dwEntityID = j < aIDs.GetCount() ? aIDs[j] : 0;
        pNew->bReady = 1;
        if (bRecording)
            PDLog::DebugInfo(L"##CDvRemoteView::RVN2OnNewPage, DocID=%d, PageNo=%d, ObjectTableID=%d, EntityID=%d",
                             int(doc.GetDocID()), int(dwPageID), int(pNew->nObjectTableID), int(pNew->dwEntityID));
        else
            DvRemoteViewTrace("Data Transfer, (Send) New Sharing Objects Data Block, PageID=%d, ObjectTableID=%d, "
                              "EntityID=%d",
                              int(dwPageID), int(pNew->nObjectTableID), int(pNew->dwEntityID));
        if (!doc.AddSharingObjectTableDataBlockItem(pNew))
            delete pNew;
    }
}

bool DvEncodePagePdu(CPDDocument& doc, uint32_t dwPageID, CPDWbPageHeader& header, uint16_t nRVNFlag,
                     CPDMemArchive& ar, std::string* pTocTitle)
{
    const bool bEncrypt = CPDCrypto::IsEnabled();
    CPDPagePDU page;
    page.SetAction(header.GetLocalObjectOffset() == -1 ? PD_PAGEPDU_ACTION_APPENDBLANK : PD_PAGEPDU_ACTION_APPEND);
    page.SetPageID(dwPageID);
    page.SetDocumentID(doc.GetDocID());
    page.SetPageWidth(header.GetPageWidth());
    page.SetPageHeight(header.GetPageHeight());
    page.SetEncryption(bEncrypt);
    page.SetRVNFlag(nRVNFlag);
    const wchar_t* pszTitle = doc.GetPageTitle(static_cast<int>(dwPageID));
    const bool bTitle = doc.m_bSlideName && pszTitle && *pszTitle;
    // A title in the clear is kept for the table of contents.
    if (pTocTitle && bTitle && !bEncrypt)
        *pTocTitle = DvUtf8(pszTitle);
    return DvEncodePdu(page, ar, [&](CPDMemArchive& a) {
        const bool bHeader = bEncrypt ? header.EncryptToArchive(a, doc, 1, 1) : header.SerializeToArchive(a, doc, 1);
        if (!bHeader)
            return false;
        DvWriteCountedText(a, bTitle ? pszTitle : nullptr, bEncrypt);
        return true;
    });
}

bool DvEncodeAnnotPage(CPDDocument& doc, uint32_t dwPageID, CPDAnnotationPage& page, CPDMemArchive& ar)
{
    const bool bEncrypt = CPDCrypto::IsEnabled();
    CPDAnnotationPDU annot;
    annot.SetAction(PD_ANNOTPDU_ACTION_RELOADPAGE);
    annot.SetPageID(dwPageID);
    annot.SetDocumentID(doc.GetDocID());
    annot.SetEncryption(bEncrypt);
    return DvEncodePdu(annot, ar, [&page, bEncrypt](CPDMemArchive& a) {
        return bEncrypt ? page.EncryptToArchive(a, 1) && page.EncryptPointersToArchive(a, 1)
                        : page.SerializeToArchive(a, 1) && page.SerializePointersToArchive(a, 1);
    });
}

bool DvFitsOnePayload(CPDMemArchive& ar)
{
    CRVNPayLoad probe;
    return probe.GetHdrSize() + 4 + static_cast<uint32_t>(ar.Tell()) <= MAX_ANNOT_PAGE_PAYLOAD;
}

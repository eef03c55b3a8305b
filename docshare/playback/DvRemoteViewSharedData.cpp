// Shared data, the blocks that carry pages and shared tables: the blocks
// queued to send and to request (the pump moves them), a page's blocks
// pushed or asked for ahead of the others, the controller's shared-data
// calls, and the blocks it answers handed to the documents.
#include "docshare/playback/DvRemoteViewImpl.h"

#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/viewer/DvApp.h"

#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace {

// The queue takes the block; one it cannot hold is dropped.
int EnqueueBlock(std::vector<std::unique_ptr<CPDDataBlock>>& aQueue, CPDDataBlock* pBlock)
{
    try {
        aQueue.emplace_back(pBlock);
    } catch (const std::bad_alloc&) {
        delete pBlock;
    }
    return 1;
}

} // namespace

int CDvRemoteViewImpl::SendSharedData(uint32_t dwEntityID, uint32_t hMem, uint32_t dwGroupID, uint8_t bRVN2Record)
{
    if (!m_pArmEngine)
        return 1;
    // A block marked for the recording goes to it as well.
    if (bRVN2Record && IsRecording())
        m_RvnRecord.SendData(dwEntityID, hMem);
    return m_pArmEngine->ApeSendSharedData(m_ArmContext.GetApeHandle(), dwEntityID, hMem, dwGroupID);
}

int CDvRemoteViewImpl::RequestDataBlock(CPDDataBlock* pBlock)
{
    if (!pBlock) {
        OXAssert("FALSE", __FILE__, __LINE__);
        return 0;
    }
    return EnqueueBlock(m_aRequestBlocks, pBlock);
}

int CDvRemoteViewImpl::RequestDataBlockFirst(CPDDataBlock* pBlock)
{
    return pBlock ? EnqueueBlock(m_aRequestBlocksFirst, pBlock) : 0;
}

int CDvRemoteViewImpl::SendDataBlock(CPDDataBlock* pBlock)
{
    if (!pBlock) {
        OXAssert("pDBlock", __FILE__, __LINE__);
        return 0;
    }
    return EnqueueBlock(m_aSendBlocks, pBlock);
}

int CDvRemoteViewImpl::SendDataBlockFirst(CPDDataBlock* pBlock)
{
    if (!pBlock || !pBlock->IsUniversal()) {
        OXAssert("FALSE", __FILE__, __LINE__);
        return 0;
    }
    return EnqueueBlock(m_aSendBlocksFirst, pBlock);
}

int CDvRemoteViewImpl::UpdateDataBlocksToRemote(CPDArrayBase<CPDDataBlock*, 16>& aBlocks,
                                                CPDArrayBase<uint32_t, 16>& aIDs)
{
    for (int i = 0; i < aBlocks.GetCount(); ++i) {
        CPDDataBlock* pBlock = aBlocks[i];
        if (!pBlock) {
            OXAssert("pBlock", __FILE__, __LINE__);
            continue;
        }
        if (pBlock->GetID() != 0)
            continue;
        ArmHandle hEntity = 0;
        if (m_pArmEngine)
            m_pArmEngine->AllocHandle(&hEntity);
        pBlock->SetID(hEntity);
        // An id the list cannot take is dropped.
        aIDs.Add(hEntity);
        // The queue has it now; the entry is left as it is.
        SendDataBlock(pBlock);
    }
    return 0;
}

bool CDvRemoteViewImpl::SendDocDataFirst(DWORD dwDocID, uint16_t nPageNo)
{
    if (dwDocID == m_dwLastSendDocID && nPageNo == m_nLastSendPageNo)
        return true;
    CPDDocument* pDoc = FindDocument(dwDocID);
    if (!pDoc || static_cast<int16_t>(nPageNo) < 0 || nPageNo >= pDoc->GetPageCount())
        return false;
    m_dwLastSendDocID = dwDocID;
    m_nLastSendPageNo = nPageNo;
    tagPDPageOffsetItem* pItem = pDoc->GetPageOffsetItem(nPageNo);
    if (!pItem)
        return false;
    std::vector<uint32_t> aIDs;
    if (pItem->bReady && pItem->dwEntityID != 0)
        aIDs.push_back(pItem->dwEntityID);
    // The shown page's header, else one read for the purpose.
    CPDWbPageHeader* pLoaded = nullptr;
    CPDWbPageHeader* pHeader = nullptr;
    CPDWbPage* pCurrent = pDoc->GetCurrentPage();
    if (pCurrent && pDoc->GetCurrentPageNo() == int(nPageNo))
        pHeader = pCurrent->GetPageHeader();
    else
        pHeader = pLoaded = pDoc->LoadPageHeader(nPageNo);
    if (pHeader) {
        for (int i = pHeader->GetRefSharingObjectTableIDCount() - 1; i >= 0; --i) {
            tagPDSharingObjectTableDataBlockItem* pTable =
                pDoc->GetSharingObjectTableDataBlockItem(pHeader->GetRefSharingObjectTableIDAt(i));
            if (pTable && pTable->bReady && pTable->dwEntityID != 0)
                aIDs.push_back(pTable->dwEntityID);
        }
    }
    delete pLoaded;
    for (uint32_t dwID : aIDs) {
        DvRemoteViewTrace("Data Transfer, (Send) Start to Adjust Data Block Priority, EntityID = %d", int(dwID));
        SendSharedDataFirst(dwID);
    }
    return true;
}

namespace {

// Queues every block of the list that holds no data yet (the queue takes
// it; the entry is left as it is); the others stay the caller's.
int RequestBlocks(CPDArrayBase<CPDDataBlock*, 16>& aBlocks, const std::function<int(CPDDataBlock*)>& request)
{
    for (int i = 0; i < aBlocks.GetCount(); ++i) {
        CPDDataBlock* pBlock = aBlocks[i];
        if (!pBlock) {
            OXAssert("pBlock", __FILE__, __LINE__);
            continue;
        }
        if (pBlock->GetHandle() == 0)
            request(pBlock);
    }
    return 0;
}

} // namespace

int CDvRemoteViewImpl::RequestDataBlocksFromRemote(CPDArrayBase<CPDDataBlock*, 16>& aBlocks)
{
    return RequestBlocks(aBlocks, [this](CPDDataBlock* p) { return RequestDataBlock(p); });
}

int CDvRemoteViewImpl::RequestDataBlocksFromRemoteFirst(CPDArrayBase<CPDDataBlock*, 16>& aBlocks)
{
    return RequestBlocks(aBlocks, [this](CPDDataBlock* p) { return RequestDataBlockFirst(p); });
}

void CDvRemoteViewImpl::RequestPageDataFromServer(uint16_t nPageID, uint32_t dwDocID, uint32_t dwParam)
{
    CPDPagePDU pdu;
    pdu.SetAction(PD_PAGEPDU_ACTION_REQUESTDATA);
    pdu.SetPageID(nPageID);
    pdu.SetDocumentID(dwDocID);
    pdu.SetParam(dwParam);
    CPDMemArchive ar;
    if (!pdu.SerializeToArchive(ar, nullptr, 3))
        return;
    SendPdu(ar.GetBuffer(), static_cast<uint32_t>(ar.Tell()), 2, DV_NO_SERVER_ID, 1);
}

bool CDvRemoteViewImpl::RequestDocDataFirst(DWORD dwDocID, uint16_t nPageNo)
{
    if (dwDocID == m_dwLastRequestDocID && nPageNo == m_nLastRequestPageNo)
        return true;
    m_dwLastRequestDocID = dwDocID;
    m_nLastRequestPageNo = nPageNo;
    DvRemoteViewTrace("Data Transfer, (Receive) RequestDocDataFirst, dwDocID = %d, nPageNo = %d", int(dwDocID), int(nPageNo));
    CPDDocument* pDoc = FindDocument(dwDocID);
    if (!pDoc || static_cast<int16_t>(nPageNo) < 0 || nPageNo >= pDoc->GetPageCount())
        return false;
    tagPDPageOffsetItem* pItem = pDoc->GetPageOffsetItem(nPageNo);
    if (!pItem)
        return false;
    std::vector<uint32_t> aIDs;
    if (!pItem->bReady && pItem->dwEntityID != 0)
        aIDs.push_back(pItem->dwEntityID);
    if (CPDWbPageHeader* pHeader = pItem->pPageHeader) {
        for (int i = pHeader->GetRefSharingObjectTableIDCount() - 1; i >= 0; --i) {
            tagPDSharingObjectTableDataBlockItem* pTable =
                pDoc->GetSharingObjectTableDataBlockItem(pHeader->GetRefSharingObjectTableIDAt(i));
            if (pTable && !pTable->bReady && pTable->dwEntityID != 0)
                aIDs.push_back(pTable->dwEntityID);
        }
    }
    for (uint32_t dwID : aIDs) {
        DvRemoteViewTrace("Data Transfer, (Receive) Start to Adjust Data Block Priority, EntityID = %d", int(dwID));
        RequestSharedDataFirst(dwID);
    }
    return true;
}

void CDvRemoteViewImpl::OnDataDamaged(DWORD dwDocID, int nPageNo)
{
    DvRemoteViewTrace("CDvRemoteView::OnDataDamaged, docid=%u, page=%d", dwDocID, nPageNo);
    if (IRVNPlaySink* pSink = m_App.GetPlaySink())
        pSink->OnDataDamaged(dwDocID, nPageNo);
}

void CDvRemoteViewImpl::OnPageNotKept(DWORD dwDocID, int nPageNo)
{
    DvRemoteViewTrace("CDvRemoteView::OnPageNotKept, docid=%u, page=%d", dwDocID, nPageNo);
    if (IRVNPlaySink* pSink = m_App.GetPlaySink())
        pSink->OnPageNotKept(dwDocID, nPageNo);
}

int32_t CDvRemoteViewImpl::SharedDataReceived(uint32_t, uint32_t dwEntityID, uint32_t hMem, int16_t nResult)
{
    DvRemoteViewTrace("CDvRemoteView::SharedDataReceived, Receive SharedData, entity_id=%d", int(dwEntityID));
    if (nResult == kDvSharedDataDamaged) {
        // The recording lost the block: the page (or the shared objects)
        // that waits for it is named.
        for (int i = 0; i < m_App.GetDocumentCount(); ++i) {
            CPDDocument* pDoc = m_App.GetDocAt(i);
            const int nWaiting = pDoc ? pDoc->WaitingForSharedDataBlock(dwEntityID) : -2;
            if (nWaiting >= -1) {
                OnDataDamaged(pDoc->GetDocID(), nWaiting);
                return 1;
            }
        }
        return 0;
    }
    if (nResult != 0) {
        if (nResult == OXMEM_NO_MEMORY)
            DvRemoteViewTrace("Torva memory manager error, infufficient!");
        DvRemoteViewTrace("++++++++FUNOUT: SharedDataReceived()");
        return 0;
    }
    for (int i = 0; i < m_App.GetDocumentCount(); ++i) {
        CPDDocument* pDoc = m_App.GetDocAt(i);
        if (pDoc && pDoc->UpdateSharedDataBlock(dwEntityID, hMem))
            break;
    }
    return 0;
}

int CDvRemoteViewImpl::RequestSharedData(uint32_t dwEntityID)
{
    if (!m_pArmEngine)
        return 1;
    const int32_t nRet = m_pArmEngine->ApeRequestSharedData(m_ArmContext.GetApeHandle(), dwEntityID, this);
    if (nRet == 0)
        DvRemoteViewTrace("(Data) Data Transfer, Request succeeded id=%d, nRet=%d", int(dwEntityID), nRet);
    else
        DvRemoteViewTrace("(Data) Data Transfer, Request already sent id=%d, nRet=%d", int(dwEntityID), nRet);
    return nRet;
}

int CDvRemoteViewImpl::RequestSharedDataFirst(uint32_t dwEntityID)
{
    if (!m_pArmEngine)
        return 1;
    DvRemoteViewTrace("(Data) Data Transfer, Request first id=%u", dwEntityID);
    const int32_t nRet = m_pArmEngine->ApeRequestSharedDataFirst(m_ArmContext.GetApeHandle(), dwEntityID);
    DvRemoteViewTrace("(Data) Data Transfer, Request first id=%u, nRet=%d", dwEntityID, nRet);
    return 0;
}

int CDvRemoteViewImpl::SendSharedDataFirst(uint32_t dwEntityID)
{
    if (!m_pArmEngine)
        return 1;
    m_pArmEngine->ApeSendSharedDataFirst(m_ArmContext.GetApeHandle(), dwEntityID);
    return 0;
}

int CDvRemoteViewImpl::CancelRequestSharedData(DWORD dwEntityID)
{
    if (!m_pArmEngine)
        return 1;
    m_pArmEngine->ApeCancelRequestSharedData(m_ArmContext.GetApeHandle(), dwEntityID);
    return 0;
}

void CDvRemoteViewImpl::CancelAllRequestsForSharedData()
{
    if (m_pArmEngine && m_bConnection)
        m_pArmEngine->ApeCancelAllRequestSharedDatas(m_ArmContext.GetApeHandle(), 0);
}

void CDvRemoteViewImpl::CancelAllRequestSharedData(DWORD dwGroupID)
{
    CancelAllRequestSharedDatas(dwGroupID);
}

int CDvRemoteViewImpl::CancelAllRequestSharedDatas(uint32_t dwGroupID)
{
    if (!m_pArmEngine || !m_bConnection)
        return 1;
    const int32_t nReturn = m_pArmEngine->ApeCancelAllRequestSharedDatas(m_ArmContext.GetApeHandle(), dwGroupID);
    if (nReturn != 0)
        OXAssert("nReturn==0", "DvRemoteViewImpl.cpp", __LINE__);
    return nReturn;
}

void CDvRemoteViewImpl::ClearCommSharedData(DWORD dwEntityID)
{
    if (m_pArmEngine && m_bConnection)
        m_pArmEngine->ApeDeleteSharedData(m_ArmContext.GetApeHandle(), dwEntityID);
}

void CDvRemoteViewImpl::ClearCommSharedData()
{
    if (!m_pArmEngine || !m_bConnection)
        return;
    const int32_t nReturn = m_pArmEngine->ApeDeleteAllSharedData(m_ArmContext.GetApeHandle(), 0);
    if (nReturn != 0)
        OXAssert("nReturn==0", "DvRemoteViewImpl.cpp", __LINE__);
}

int CDvRemoteViewImpl::ClearAllCommSharedData(DWORD dwGroupID)
{
    if (!m_pArmEngine || !m_bConnection)
        return 1;
    const int32_t nReturn = m_pArmEngine->ApeDeleteAllSharedData(m_ArmContext.GetApeHandle(), dwGroupID);
    if (nReturn != 0)
        OXAssert("nReturn==0", "DvRemoteViewImpl.cpp", __LINE__);
    return nReturn;
}

// The outgoing half of the remote view and shared data: transactions queued
// by priority, blocks to send and to request, the pump that hands them to the
// node controller, and the blocks it answers.
#include "docshare/playback/DvRemoteViewImpl.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/common/pdcommon/OXMemory.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/viewer/DvApp.h"

#include <cstdio>
#include <new>

namespace {

// Keeps the pump from starting a second pass from inside a first one.
class CrackPass {
public:
    explicit CrackPass(int& nDepth) : m_nDepth(nDepth) { ++m_nDepth; }
    ~CrackPass() { --m_nDepth; }
    CrackPass(const CrackPass&) = delete;
    CrackPass& operator=(const CrackPass&) = delete;

private:
    int& m_nDepth;
};

bool Qualifies(const std::unique_ptr<CPDDataBlock>& pBlock)
{
    return pBlock && pBlock->GetID() != 0 && pBlock->GetHandle() == 0;
}

} // namespace

int CDvRemoteViewImpl::SendPdu(CPDNetworkPDU* pPdu, int16_t nPriority, uint32_t dwChannel)
{
    if (!pPdu) {
        OXAssert("pPdu", __FILE__, __LINE__);
        return 1;
    }
    if (!m_pArmEngine)
        return 1;
    CPDMemArchive ar;
    ar << uint16_t(0x0100) << uint16_t(pPdu->GetPDUType());
    if (!pPdu->SerializeToArchive(ar, nullptr, 3))
        return 1;
    return SendPdu(ar.GetBuffer(), static_cast<uint32_t>(ar.Tell()), nPriority, dwChannel, 1);
}

int CDvRemoteViewImpl::SendPdu(const uint8_t* pData, uint32_t dwSize, int16_t nPriority, uint32_t dwChannel,
                               uint8_t bCrack)
{
    if (!pData || dwSize == 0) {
        OXAssert("lpData && dwSize", __FILE__, __LINE__);
        return 0;
    }
    if (IsPlayingMode()) {
        DvRemoteViewTrace("CDvRemoteView::SendPdu, playing a recording: %u bytes not kept", dwSize);
        return 1;
    }
    if (nPriority < 0 || nPriority >= DV_PRIORITIES) {
        OXAssert("paTransactions", __FILE__, __LINE__);
        return 1;
    }
    std::unique_ptr<CPDTransaction> pTrans(new (std::nothrow) CPDTransaction);
    if (!pTrans)
        return 0;
    pTrans->m_nPriority = nPriority;
    pTrans->m_dwChannel = dwChannel ? dwChannel : m_ArmContext.GetChannelId();
    try {
        pTrans->m_aData.assign(pData, pData + dwSize);
        m_aTransactions[nPriority].push_back(std::move(pTrans));
    } catch (const std::bad_alloc&) {
        DvRemoteViewTrace("CDvRemoteView::SendPdu, the queue cannot grow: %u bytes dropped", dwSize);
    }
    if (bCrack)
        Crack(0);
    return 1;
}

int CDvRemoteViewImpl::SendData(int16_t nPriority, const uint8_t* pData, uint32_t dwSize, uint32_t dwChannel)
{
    if (!m_bConnection || !m_pArmEngine)
        return -1;
    PDEncryptEntirePDU(false);
    return m_pArmEngine->ApeSendData(m_ArmContext.GetApeHandle(), dwChannel, nPriority, pData, dwSize, 0, 1);
}

int CDvRemoteViewImpl::GetTransactionQueueLength(int nPriority) const
{
    if (nPriority < 0 || nPriority >= DV_PRIORITIES) {
        OXAssert("FALSE", __FILE__, __LINE__);
        return 0;
    }
    return static_cast<int>(m_aTransactions[nPriority].size());
}

uint32_t CDvRemoteViewImpl::GetTransactionQueueByteLength(int nPriority) const
{
    if (nPriority < 0 || nPriority >= DV_PRIORITIES)
        return 0;
    uint32_t nBytes = 0;
    for (const auto& pTrans : m_aTransactions[nPriority])
        nBytes += static_cast<uint32_t>(pTrans->m_aData.size());
    return nBytes;
}

void CDvRemoteViewImpl::FlushTransactionQueue(int nPriority)
{
    if (nPriority >= 0 && nPriority < DV_PRIORITIES)
        std::vector<std::unique_ptr<CPDTransaction>>().swap(m_aTransactions[nPriority]);
}

void CDvRemoteViewImpl::Crack(int)
{
    if (!m_bConnection || m_nCrackDepth > 0)
        return;
    CrackPass pass(m_nCrackDepth);

    // Requests go out until the controller refuses one; a refused block
    // stays queued for the next pass.
    auto drainRequests = [this](std::vector<std::unique_ptr<CPDDataBlock>>& aQueue, bool bFirst) {
        for (size_t i = 0; i < aQueue.size();) {
            if (!Qualifies(aQueue[i])) {
                ++i;
                continue;
            }
            const uint32_t dwID = aQueue[i]->GetID();
            const int nRet = bFirst ? RequestSharedDataFirst(dwID) : RequestSharedData(dwID);
            if (nRet != 0) {
                ++i;
                continue;
            }
            // The request may have been answered at once and the queue
            // changed meanwhile: find the block again.
            for (size_t j = 0; j < aQueue.size(); ++j) {
                if (aQueue[j] && aQueue[j]->GetID() == dwID && aQueue[j]->GetHandle() == 0) {
                    aQueue.erase(aQueue.begin() + static_cast<std::ptrdiff_t>(j));
                    break;
                }
            }
            i = 0;
        }
    };

    if (IsPlayingMode()) {
        drainRequests(m_aRequestBlocks, false);
        drainRequests(m_aRequestBlocksFirst, true);
        return;
    }

    for (int nPriority = 0; nPriority < DV_PRIORITIES; ++nPriority) {
        auto& aQueue = m_aTransactions[nPriority];
        while (!aQueue.empty()) {
            CPDTransaction& trans = *aQueue.front();
            uint32_t dwChannel = trans.m_dwChannel;
            if (dwChannel == DV_NO_SERVER_ID) {
                dwChannel = m_nServerID;
                if (dwChannel == DV_NO_SERVER_ID)
                    return;
            } else if (dwChannel == 0) {
                dwChannel = m_ArmContext.GetChannelId();
                if (dwChannel == 0)
                    return;
            }
            if (SendData(static_cast<int16_t>(nPriority), trans.m_aData.data(),
                         static_cast<uint32_t>(trans.m_aData.size()), dwChannel) != 0) {
                DvRemoteViewTrace("Send failed");
                return;
            }
            aQueue.erase(aQueue.begin());
        }
    }
    while (!m_aSendBlocks.empty()) {
        CPDDataBlock* pBlock = m_aSendBlocks.front().get();
        if (pBlock && pBlock->IsUniversal()) {
            if (SendSharedData(pBlock->GetID(), pBlock->GetHandle(), pBlock->GetGroupID(),
                               pBlock->GetRVN2RecordFlag()) != 0) {
                DvRemoteViewTrace("Send failed");
                return;
            }
        } else {
            DvRemoteViewTrace("Send invalid data block");
        }
        m_aSendBlocks.erase(m_aSendBlocks.begin());
    }
    while (!m_aSendBlocksFirst.empty()) {
        CPDDataBlock* pBlock = m_aSendBlocksFirst.front().get();
        if (pBlock && pBlock->IsUniversal()) {
            if (SendSharedDataFirst(pBlock->GetID()) != 0) {
                DvRemoteViewTrace("Send failed");
                return;
            }
        } else {
            DvRemoteViewTrace("Send invalid data block first");
        }
        m_aSendBlocksFirst.erase(m_aSendBlocksFirst.begin());
    }
    auto sendRequests = [this](std::vector<std::unique_ptr<CPDDataBlock>>& aQueue, bool bFirst) {
        while (!aQueue.empty()) {
            if (Qualifies(aQueue.front())) {
                const uint32_t dwID = aQueue.front()->GetID();
                if ((bFirst ? RequestSharedDataFirst(dwID) : RequestSharedData(dwID)) != 0) {
                    DvRemoteViewTrace("Request failed");
                    return false;
                }
            } else {
                DvRemoteViewTrace(bFirst ? "Request invalid data block first" : "Request invalid data block");
            }
            if (!aQueue.empty())
                aQueue.erase(aQueue.begin());
        }
        return true;
    };
    if (sendRequests(m_aRequestBlocks, false))
        sendRequests(m_aRequestBlocksFirst, true);
}

int CDvRemoteViewImpl::SendSharedData(uint32_t dwEntityID, uint32_t hMem, uint32_t dwGroupID, uint8_t bRVN2Record)
{
    if (!m_pArmEngine)
        return 1;
    // A block marked for the recording goes to it as well.
    if (bRVN2Record && IsRecording())
        m_RvnRecord.SendData(dwEntityID, hMem);
    return m_pArmEngine->ApeSendSharedData(m_ArmContext.GetApeHandle(), dwEntityID, hMem, dwGroupID);
}

// The queue takes the block; one it cannot hold is dropped.
static int EnqueueBlock(std::vector<std::unique_ptr<CPDDataBlock>>& aQueue, CPDDataBlock* pBlock)
{
    try {
        aQueue.emplace_back(pBlock);
    } catch (const std::bad_alloc&) {
        delete pBlock;
    }
    return 1;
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

int CDvRemoteViewImpl::UpdateDataBlocksToRemote(std::vector<CPDDataBlock*>& aBlocks, std::vector<uint32_t>& aIDs)
{
    for (CPDDataBlock*& pBlock : aBlocks) {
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
        try {
            aIDs.push_back(hEntity);
        } catch (const std::bad_alloc&) {
            DvRemoteViewTrace("CDvRemoteView::UpdateDataBlocksToRemote, entity %u not recorded", hEntity);
        }
        SendDataBlock(pBlock);
        pBlock = nullptr;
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
    CPDWbPageHeader* pLoaded = nullptr;
    CPDWbPageHeader* pHeader = pItem->pPageHeader;
    if (!pHeader)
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
        DvRemoteViewTrace("Data Transfer, (Send) Start to Adjust Data Block Priority, EntityID = %u", dwID);
        SendSharedDataFirst(dwID);
    }
    return true;
}

int CDvRemoteViewImpl::RequestDataBlocksFromRemote(std::vector<CPDDataBlock*>& aBlocks)
{
    for (CPDDataBlock*& pBlock : aBlocks) {
        if (!pBlock) {
            OXAssert("pBlock", __FILE__, __LINE__);
            continue;
        }
        if (pBlock->GetHandle() == 0) {
            RequestDataBlock(pBlock);
            pBlock = nullptr;
        }
    }
    return 0;
}

void CDvRemoteViewImpl::RequestPageDataFromServer(uint16_t nPageID, uint32_t dwDocID, uint32_t dwParam)
{
    CPDPagePDU pdu;
    pdu.SetAction(9);
    pdu.SetPageID(nPageID);
    pdu.SetDocumentID(dwDocID);
    pdu.SetParam(dwParam);
    CPDMemArchive ar;
    if (!pdu.SerializeToArchive(ar, nullptr, 3))
        return;
    SendPdu(ar.GetBuffer(), static_cast<uint32_t>(ar.Tell()), 2, DV_NO_SERVER_ID, 1);
}

void CDvRemoteViewImpl::RequestDocDataFirst(DWORD dwDocID, int nPageNo)
{
    RequestDocDataFirstPage(dwDocID, static_cast<uint16_t>(nPageNo));
}

bool CDvRemoteViewImpl::RequestDocDataFirstPage(DWORD dwDocID, uint16_t nPageNo)
{
    if (dwDocID == m_dwLastRequestDocID && nPageNo == m_nLastRequestPageNo)
        return true;
    m_dwLastRequestDocID = dwDocID;
    m_nLastRequestPageNo = nPageNo;
    DvRemoteViewTrace("Data Transfer, (Receive) RequestDocDataFirst, dwDocID = %u, nPageNo = %u", dwDocID, unsigned(nPageNo));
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
        DvRemoteViewTrace("Data Transfer, (Receive) Start to Adjust Data Block Priority, EntityID = %u", dwID);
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
    DvRemoteViewTrace("CDvRemoteView::SharedDataReceived, Receive SharedData, entity_id=%u", dwEntityID);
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

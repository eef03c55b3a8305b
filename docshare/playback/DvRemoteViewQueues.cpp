// The outgoing half of the remote view: transactions queued by priority and
// the pump that hands them, then the shared-data blocks, to the node
// controller.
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
    // Channel 0 stays 0: the pump sends it to the session's channel as it
    // is then.
    QueueTransaction(ar.GetBuffer(), static_cast<uint32_t>(ar.Tell()), nPriority, dwChannel, 1);
    return 1;
}

int CDvRemoteViewImpl::SendPdu(const uint8_t* pData, uint32_t dwSize, int16_t nPriority, uint32_t dwChannel,
                               uint8_t bCrack)
{
    if (!pData)
        OXAssert("lpData", __FILE__, __LINE__);
    if (dwSize == 0)
        OXAssert("dwSize", __FILE__, __LINE__);
    // Bytes announced without a buffer cannot be copied.
    if (!pData && dwSize != 0)
        return 0;
    return QueueTransaction(pData, dwSize, nPriority, dwChannel ? dwChannel : m_ArmContext.GetChannelId(), bCrack);
}

int CDvRemoteViewImpl::QueueTransaction(const uint8_t* pData, uint32_t dwSize, int16_t nPriority, uint32_t dwChannel,
                                        uint8_t bCrack)
{
    std::unique_ptr<CPDTransaction> pTrans(new (std::nothrow) CPDTransaction);
    if (!pTrans)
        return 0;
    pTrans->m_nPriority = nPriority;
    pTrans->m_dwChannel = dwChannel;
    if (std::vector<std::unique_ptr<CPDTransaction>>* paTransactions = GetTransactions(nPriority)) {
        try {
            if (dwSize)
                pTrans->m_aData.assign(pData, pData + dwSize);
            paTransactions->push_back(std::move(pTrans));
        } catch (const std::bad_alloc&) {
            DvRemoteViewTrace("CDvRemoteView::SendPdu, the queue cannot grow: %u bytes dropped", dwSize);
        }
    } else {
        OXAssert("paTransactions", __FILE__, __LINE__);
    }
    if (bCrack)
        Crack(0);
    return 1;
}

int CDvRemoteViewImpl::SendData(int16_t nPriority, const uint8_t* pData, uint32_t dwSize, uint32_t dwChannel)
{
    if (!m_bConnection || !m_pArmEngine)
        return -1;
    CPDMemArchive arScratch;
    switch (PreSendData(&nPriority, pData, dwSize, dwChannel, arScratch)) {
    case 0:
        break;
    case 1:
        return 0;
    case 2:
        pData = arScratch.GetBuffer();
        dwSize = static_cast<uint32_t>(arScratch.GetArchiveSize());
        break;
    default:
        OXAssert("FALSE", __FILE__, __LINE__);
        return 0;
    }
    CPDCrypto::EncryptEntirePDU(false);
    return m_pArmEngine->ApeSendData(m_ArmContext.GetApeHandle(), dwChannel, nPriority, pData, dwSize, 0, 1);
}

int CDvRemoteViewImpl::PreSendData(int16_t*, const uint8_t*, uint32_t, uint32_t, CPDArchive&)
{
    return 0;
}

void CDvRemoteViewImpl::ClearCommStackQueuedData(int16_t nPriority)
{
    if (!m_bConnection || !m_pArmEngine)
        return;
    CPDCrypto::EncryptEntirePDU(false);
    const int32_t nReturn = m_pArmEngine->ApeSendData(m_ArmContext.GetApeHandle(), m_ArmContext.GetChannelId(),
                                                      nPriority, nullptr, 0xFFFFFFFF, 0, 1);
    if (nReturn != 0)
        OXAssert("nReturn==0", "DvRemoteViewQueues.cpp", __LINE__);
}

std::vector<std::unique_ptr<CPDTransaction>>* CDvRemoteViewImpl::GetTransactions(int nPriority)
{
    if (nPriority < 0 || nPriority >= DV_PRIORITIES) {
        OXAssert("FALSE", __FILE__, __LINE__);
        return nullptr;
    }
    return &m_aTransactions[nPriority];
}

std::vector<std::unique_ptr<CPDTransaction>>* CDvRemoteViewImpl::GetJavaTransactions(int nPriority)
{
    if (nPriority < 0 || nPriority >= DV_PRIORITIES) {
        OXAssert("FALSE", __FILE__, __LINE__);
        return nullptr;
    }
    return &m_aJavaTransactions[nPriority];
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

namespace {

void FlushQueue(std::vector<std::unique_ptr<CPDTransaction>>* paQueue)
{
    if (!paQueue)
        return;
    for (const std::unique_ptr<CPDTransaction>& pTransaction : *paQueue)
        if (!pTransaction)
            OXAssert("pTransaction", __FILE__, __LINE__);
    std::vector<std::unique_ptr<CPDTransaction>>().swap(*paQueue);
}

} // namespace

void CDvRemoteViewImpl::FlushTransactionQueue(int nPriority)
{
    FlushQueue(GetTransactions(nPriority));
}

void CDvRemoteViewImpl::FlushJavaChannelTransactionQueue(int nPriority)
{
    FlushQueue(GetJavaTransactions(nPriority));
}

void CDvRemoteViewImpl::FlushAllDataBlockQueues()
{
    for (auto* paQueue : {&m_aSendBlocks, &m_aSendBlocksFirst, &m_aRequestBlocks, &m_aRequestBlocksFirst})
        std::vector<std::unique_ptr<CPDDataBlock>>().swap(*paQueue);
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
            // An answer given at once can only add blocks behind this one:
            // the entry asked for is still at i.
            aQueue.erase(aQueue.begin() + static_cast<std::ptrdiff_t>(i));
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

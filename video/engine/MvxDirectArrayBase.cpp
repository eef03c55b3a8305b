// The listen channel's hand-over ring: nodes are allocated once and reused, so
// a store and a read are one copy each.
#include "video/engine/MvxDirectArrayBase.h"

#include <cstring>
#include <new>

#include "video/platform/MvxTrace.h"

namespace {

const DWORD kInitialNodes = 10;
const DWORD kMinMaxCount = 500;
const int kGrowStep = 5;
const int kShrinkStep = 5;
// Spare nodes beyond which a store counts towards shrinking, and the number
// of such stores in a row after which the ring shrinks.
const int kSpareLimit = 10;
const DWORD kShrinkAfterStores = 3000;

}  // namespace

CDirectArrayBase::CDirectArrayBase(DWORD dwBlockSize)
    : m_pHead(nullptr),
      m_pEnd(nullptr),
      m_dwMaxSizeOfBlock(dwBlockSize),
      LEN_OF_LIST(kInitialNodes),
      m_dwDataNum(0),
      m_bCanbeincreased(true),
      m_dwCheckingBufTimers(0),
      m_dwMaxItemCounts(kMinMaxCount)
{
}

CDirectArrayBase::~CDirectArrayBase()
{
    RemoveAll();
}

tagPacketElemNode* CDirectArrayBase::NewNode()
{
    tagPacketElemNode* pNode = new (std::nothrow) tagPacketElemNode();
    if (!pNode)
        return nullptr;
    pNode->pData = new (std::nothrow) unsigned char[m_dwMaxSizeOfBlock ? m_dwMaxSizeOfBlock : 1];
    if (!pNode->pData) {
        delete pNode;
        return nullptr;
    }
    return pNode;
}

void CDirectArrayBase::FreeNode(tagPacketElemNode* pNode)
{
    delete[] pNode->pData;
    delete pNode;
}

tagPacketElemNode* CDirectArrayBase::NewChain(int iLen, tagPacketElemNode*& pLast)
{
    tagPacketElemNode* pFirst = nullptr;
    pLast = nullptr;
    for (int i = 0; i < iLen; ++i) {
        tagPacketElemNode* pNode = NewNode();
        if (!pNode) {
            while (pFirst) {
                tagPacketElemNode* pNext = pFirst->pNext;
                FreeNode(pFirst);
                pFirst = pNext;
            }
            pLast = nullptr;
            return nullptr;
        }
        if (pLast)
            pLast->pNext = pNode;
        else
            pFirst = pNode;
        pLast = pNode;
    }
    return pFirst;
}

bool CDirectArrayBase::InitialArray(bool bCanbeincreased, int _Len)
{
    LEN_OF_LIST = _Len > static_cast<int>(kInitialNodes) ? static_cast<DWORD>(_Len) : kInitialNodes;
    m_bCanbeincreased = bCanbeincreased;
    RemoveAll();
    m_dwDataNum.store(0, std::memory_order_release);

    tagPacketElemNode* pLast = nullptr;
    tagPacketElemNode* pFirst = NewChain(static_cast<int>(LEN_OF_LIST), pLast);
    if (!pFirst)
        return false;
    pLast->pNext = pFirst;
    m_pEnd.store(pFirst, std::memory_order_release);
    m_pHead.store(pFirst, std::memory_order_release);
    return true;
}

void CDirectArrayBase::SetMaxCount(DWORD dwMaxCount)
{
    if (dwMaxCount < kMinMaxCount) {
        MVX_WARNING_TRACE("CDirectArrayBase::SetMaxCount,dwMaxCount=" << dwMaxCount << ",less than " << kMinMaxCount
                                                                      << ",set to " << kMinMaxCount);
        dwMaxCount = kMinMaxCount;
    }
    m_dwMaxItemCounts = dwMaxCount;
}

int CDirectArrayBase::Add(tagPacketElemNode& elem)
{
    tagPacketElemNode* pHead = m_pHead.load(std::memory_order_relaxed);
    bool bFull = !pHead || pHead->pNext == m_pEnd.load(std::memory_order_acquire);
    if (pHead && elem.pData && !bFull) {
        if (elem.dwLen > m_dwMaxSizeOfBlock) {
            MVX_WARNING_TRACE("data len is bigger than buffer");
            return MVX_RING_TOO_LONG;
        }
        DecreaseBuffer();
        pHead->dwType = elem.dwType;
        if (elem.dwLen)
            memcpy(pHead->pData, elem.pData, elem.dwLen);
        pHead->dwLen = elem.dwLen;
        pHead->dwRecvTime = elem.dwRecvTime;
        m_dwDataNum.fetch_add(1, std::memory_order_acq_rel);
        m_pHead.store(pHead->pNext, std::memory_order_release);
        return MVX_RING_STORED;
    }
    if (LEN_OF_LIST < m_dwMaxItemCounts && m_bCanbeincreased) {
        if (!IncreaseBuffer(kGrowStep)) {
            MVX_WARNING_TRACE("IncreaseBuffer fail");
            return MVX_RING_GROW_FAILED;
        }
        return Add(elem);
    }
    MVX_WARNING_TRACE("Circle buffer full!");
    return MVX_RING_FULL;
}

bool CDirectArrayBase::IncreaseBuffer(int iLen)
{
    MVX_INFO_TRACE("IncreaseBuffer");
    if (iLen <= 0)
        return false;
    tagPacketElemNode* pLast = nullptr;
    tagPacketElemNode* pFirst = NewChain(iLen, pLast);
    if (!pFirst)
        return false;
    tagPacketElemNode* pHead = m_pHead.load(std::memory_order_relaxed);
    if (!pHead) {
        // A ring without nodes: the chain becomes the whole ring.
        pLast->pNext = pFirst;
        m_pEnd.store(pFirst, std::memory_order_release);
        m_pHead.store(pFirst, std::memory_order_release);
        LEN_OF_LIST = static_cast<DWORD>(iLen);
    } else {
        // New nodes go in front of the write position, among the free ones;
        // the reader never follows the write node's link.
        pLast->pNext = pHead->pNext;
        pHead->pNext = pFirst;
        LEN_OF_LIST += static_cast<DWORD>(iLen);
    }
    MVX_INFO_TRACE("IncreaseBuffer, LEN_OF_LIST = " << LEN_OF_LIST);
    return true;
}

bool CDirectArrayBase::DecreaseBuffer()
{
    tagPacketElemNode* pHead = m_pHead.load(std::memory_order_relaxed);
    if (!pHead) {
        m_dwCheckingBufTimers = 0;
        return false;
    }
    tagPacketElemNode* pEnd = m_pEnd.load(std::memory_order_acquire);
    int nSpare = 0;
    for (tagPacketElemNode* p = pHead->pNext; p != pEnd && nSpare <= kSpareLimit; p = p->pNext)
        ++nSpare;
    if (nSpare > kSpareLimit)
        ++m_dwCheckingBufTimers;
    else
        m_dwCheckingBufTimers = 0;
    if (m_dwCheckingBufTimers < kShrinkAfterStores)
        return false;

    for (int i = 0; i < kShrinkStep; ++i) {
        tagPacketElemNode* pVictim = pHead->pNext;
        // The reader only moves its position forward, towards the write
        // node, so a node that is not its position now stays free.
        if (pVictim == m_pEnd.load(std::memory_order_acquire))
            break;
        pHead->pNext = pVictim->pNext;
        FreeNode(pVictim);
        --LEN_OF_LIST;
    }
    MVX_INFO_TRACE("DecreaseBuffer, LEN_OF_LIST = " << LEN_OF_LIST);
    return true;
}

bool CDirectArrayBase::CanReadingContinue()
{
    return m_pEnd.load(std::memory_order_relaxed) != m_pHead.load(std::memory_order_acquire);
}

tagPacketElemNode* CDirectArrayBase::getEndNode()
{
    tagPacketElemNode* pEnd = m_pEnd.load(std::memory_order_relaxed);
    return (pEnd && pEnd->pData) ? pEnd : nullptr;
}

DWORD CDirectArrayBase::Read(tagPacketElemNode& elem)
{
    if (!elem.pData || !CanReadingContinue())
        return 0;
    tagPacketElemNode* pEnd = m_pEnd.load(std::memory_order_relaxed);
    if (!pEnd->pData) {
        m_pEnd.store(pEnd->pNext, std::memory_order_release);
        return 0;
    }
    if (pEnd->dwLen > elem.dwLen) {
        MVX_WARNING_TRACE("Read buffer len is shorter than data, m_pEnd->dwLen=" << pEnd->dwLen
                                                                                 << ",elem.dwLen=" << elem.dwLen);
        return 0;
    }
    DWORD dwLen = pEnd->dwLen;
    if (dwLen)
        memcpy(elem.pData, pEnd->pData, dwLen);
    elem.dwType = pEnd->dwType;
    elem.dwRecvTime = pEnd->dwRecvTime;
    m_pEnd.store(pEnd->pNext, std::memory_order_release);
    m_dwDataNum.fetch_sub(1, std::memory_order_acq_rel);
    return dwLen;
}

bool CDirectArrayBase::RemoveAll()
{
    tagPacketElemNode* pHead = m_pHead.load(std::memory_order_relaxed);
    if (pHead) {
        tagPacketElemNode* p = pHead->pNext;
        while (p != pHead) {
            tagPacketElemNode* pNext = p->pNext;
            FreeNode(p);
            p = pNext;
        }
        FreeNode(pHead);
    }
    m_pHead.store(nullptr, std::memory_order_release);
    m_pEnd.store(nullptr, std::memory_order_release);
    return true;
}

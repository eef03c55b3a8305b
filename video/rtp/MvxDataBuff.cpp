// Send buffers and their block pool.
#include "video/rtp/MvxDataBuff.h"

#include <new>

#include "video/platform/MvxTrace.h"

// Queues outgoing packets in fixed-size blocks and hands them to the controller within a byte
// budget. A block moves from the pool to the caller, into the queue with its item, and back to the
// pool once it is sent or dropped. Both buffers share one delivery loop; the padding variant puts
// each item back at the tail. The pool starts empty, so BuildBuff has to run before a block can be
// taken, and again after ClearBuff. Nothing here locks, so calls on one buffer must not overlap.
CMmMvxMemPool::CMmMvxMemPool(DWORD dwMemSize, DWORD dwMaxBlockSize)
    : m_dwMemSize(dwMemSize), m_dwMaxBlockSize(dwMaxBlockSize)
{
}

CMmMvxMemPool::~CMmMvxMemPool() = default;

// The size picks the source, so Free must get the same size, or a block would go back the wrong
// way.
BYTE* CMmMvxMemPool::Alloc(const DWORD dwSize)
{
    if (dwSize != m_dwMemSize)
        return new (std::nothrow) BYTE[dwSize];
    // An exhausted pool returns null instead of growing, which bounds the memory used by queued
    // packets.
    if (m_MemPool.empty())
        return nullptr;
    BYTE* pRet = m_MemPool.back();
    MVX_ASSERTE_RETURN(pRet, nullptr);
    m_MemPool.pop_back();
    return pRet;
}

void CMmMvxMemPool::Free(BYTE* pPointer, const DWORD dwSize)
{
    MVX_ASSERTE_RETURN_VOID(pPointer);
    if (dwSize == m_dwMemSize)
        m_MemPool.push_back(pPointer);
    else
        delete[] pPointer;
}

void CMmMvxMemPool::CreateMemPool()
{
    MVX_ASSERTE_RETURN_VOID(m_dwMemSize && m_dwMaxBlockSize);
    // Space for every block is reserved up front, so returning them later needs no reallocation.
    m_MemPool.reserve(m_MemPool.size() + m_dwMaxBlockSize);
    for (DWORD i = 0; i < m_dwMaxBlockSize; ++i) {
        BYTE* p = new (std::nothrow) BYTE[m_dwMemSize];
        // If an allocation fails, the blocks added so far stay usable.
        MVX_ASSERTE_RETURN_VOID(p);
        m_MemPool.push_back(p);
    }
}

// Frees only the blocks now in the pool; those held by a queue or a caller must be returned first.
void CMmMvxMemPool::DestroyMemPool()
{
    for (BYTE* p : m_MemPool)
        delete[] p;
    m_MemPool.clear();
}

CMmMvxDataBuff::CMmMvxDataBuff(DWORD dwMemSize, DWORD dwMaxBlockSize, IMvxSendingControl* pController)
    : m_dwMemSize(dwMemSize), m_MemPool(dwMemSize, dwMaxBlockSize), m_pController(pController), m_dwMaxBuffSize(200)
{
}

CMmMvxDataBuff::~CMmMvxDataBuff()
{
    ClearBuff();
}

// The block in item.m_pData passes to the caller, who must give it back. For an empty queue item
// stays unchanged.
bool CMmMvxDataBuff::PopItem(DataItem& item)
{
    if (m_DataBuff.empty())
        return false;
    item = m_DataBuff.front();
    m_DataBuff.pop_front();
    return true;
}

// Finds the largest value, which is the first to be dropped; 0 means an empty queue or packets of
// priority 0 alone.
void CMmMvxDataBuff::GetDropPriority(int& iPriority) const
{
    iPriority = 0;
    for (const DataItem& item : m_DataBuff) {
        if (item.m_wPriorty > iPriority)
            iPriority = item.m_wPriorty;
    }
}

// Blocks return to the pool rather than the heap, so the buffer can be filled again at once.
DWORD CMmMvxDataBuff::DropAllPackets()
{
    for (const DataItem& item : m_DataBuff) {
        if (item.m_pData)
            m_MemPool.Free(item.m_pData, m_dwMemSize);
    }
    m_DataBuff.clear();
    return 0;
}

// Removes every packet of the largest priority value: from 0, 2, 1, 2 both 2s go, and 0 and 1 keep
// their order.
void CMmMvxDataBuff::DropSomePackets()
{
    int iPriority = 0;
    GetDropPriority(iPriority);
    if (iPriority != 0) {
        DWORD dwDropped = 0;
        for (auto it = m_DataBuff.begin(); it != m_DataBuff.end();) {
            if (it->m_wPriorty == iPriority) {
                if (it->m_pData)
                    m_MemPool.Free(it->m_pData, m_dwMemSize);
                // erase returns the next position; the old iterator is no longer valid.
                it = m_DataBuff.erase(it);
                ++dwDropped;
            } else {
                ++it;
            }
        }
        if (dwDropped > 0 && CMvxTrace::instance()->GetTraceLevel() >= MVX_TRACE_LEVEL_WARNING) {
            MVX_WARNING_TRACE("[Send Control] CMmMvxDataBuff::DropSomePackets, priorty= "
                              << iPriority << ", drop_packet_num = " << dwDropped
                              << ", m_DataBuff.size() = " << static_cast<uint32_t>(m_DataBuff.size()));
        }
        return;
    }
    const size_t nQueued = m_DataBuff.size();
    // Packets of priority 0 go only when the queue reaches five times its limit, 1000 with the
    // default 200, and then all at once. The 64-bit factor keeps the product from wrapping.
    if (nQueued >= 5ull * m_dwMaxBuffSize) {
        DropAllPackets();
        MVX_WARNING_TRACE("[Send Control] CMmMvxDataBuff::DropSomePackets, full buffer size, m_DataBuff.size() ="
                          << static_cast<uint32_t>(nQueued));
    }
}

void CMmMvxDataBuff::ClearBuff()
{
    // Queued blocks must reach the pool before it is destroyed, or they would leak.
    DropAllPackets();
    m_MemPool.DestroyMemPool();
}

// The loop both buffers share: the data buffer consumes what it sends, the
// padding buffer moves each copy to the tail. 0xFFFFFFFF for an item without
// a block (the caller turns it into its own error).
static DWORD MvxDeliverFromQueue(std::list<CMmMvxDataBuff::DataItem>& queue, CMmMvxMemPool& pool, DWORD dwBlockSize,
                                 IMvxSendingControl* pController, bool bRotate, DWORD& dwLenSent,
                                 DWORD dwLenExtSend, DWORD dwTickNow)
{
    DWORD dwSent = 0;
    DWORD dwBudget = dwLenExtSend;
    while (!queue.empty()) {
        // A copy, because the delivery below may remove the queued item.
        CMmMvxDataBuff::DataItem _item = queue.front();
        if (!_item.m_pData) {
            MVX_ASSERT_FAILED("(_item.m_pData)");
            return 0xFFFFFFFF;
        }
        if (pController)
            pController->SmoothDelivery(dwTickNow, _item.m_pData, _item.m_wDataLen);
        // A sink that cleared the buffer from inside the delivery took the
        // block with it.
        if (queue.empty() || queue.front().m_pData != _item.m_pData) {
            // The pointer is only compared, never read, as its block may be gone. This packet is
            // left out of the returned count.
            dwLenSent = 0;
            return dwSent;
        }
        queue.pop_front();
        if (bRotate)
            queue.push_back(_item);
        else
            pool.Free(_item.m_pData, dwBlockSize);

        // The sum includes the overhead, so it is at least 27 even for an empty packet. The budget
        // therefore shrinks on each pass, which ends the loop when items rotate and the queue
        // never empties.
        const DWORD dwCounted = _item.m_wDataLen + MVX_PACKET_OVERHEAD;
        dwLenSent = dwCounted;
        dwSent += dwCounted;
        // With a budget of 1000 and two packets of 600 bytes, each counts 627; the second meets a
        // rest of 373, so 1254 is returned and dwLenSent is 254. A rest of exactly 0 still lets
        // one more packet out.
        if (dwBudget < dwCounted) {
            dwLenSent = dwCounted - dwBudget;
            return dwSent;
        }
        dwBudget -= dwCounted;
    }
    dwLenSent = 0;
    return dwSent;
}

DWORD CMmMvxDataBuff::DeliveryPackets(DWORD& dwLenSent, DWORD dwLenExtSend, DWORD dwTickNow)
{
    return MvxDeliverFromQueue(m_DataBuff, m_MemPool, m_dwMemSize, m_pController, false, dwLenSent, dwLenExtSend,
                               dwTickNow);
}

CMmMvxPaddingDataBuff::CMmMvxPaddingDataBuff(DWORD dwMemSize, DWORD dwMaxBlockSize, IMvxSendingControl* pController)
    : CMmMvxDataBuff(dwMemSize, dwMaxBlockSize, pController)
{
    MVX_INFO_TRACE("CMmMvxPaddingDataBuff(), create!");
}

CMmMvxPaddingDataBuff::~CMmMvxPaddingDataBuff()
{
    MVX_INFO_TRACE("CMmMvxPaddingDataBuff(), end!");
}

DWORD CMmMvxPaddingDataBuff::DeliveryPackets(DWORD& dwLenSent, DWORD dwLenExtSend, DWORD dwTickNow)
{
    // Without this test a zero budget would still send one packet, because the loop checks the
    // budget after delivery.
    if (m_DataBuff.empty() || dwLenExtSend == 0) {
        dwLenSent = 0;
        return 0;
    }
    DWORD rv = MvxDeliverFromQueue(m_DataBuff, m_MemPool, m_dwMemSize, m_pController, true, dwLenSent, dwLenExtSend,
                                   dwTickNow);
    return rv == 0xFFFFFFFF ? static_cast<DWORD>(MVX_E_POINTER) : rv;
}

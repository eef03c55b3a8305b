// Send buffers of the sending controller: queues of packets kept in blocks
// of a pre-allocated pool, so queueing a packet allocates nothing. The
// padding buffer re-sends its packets in rotation instead of consuming them.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "video/platform/MvxDef.h"
#include "video/rtp/MvxSendingControl.h"

// Per-packet transport overhead counted in every budget.
enum { MVX_PACKET_OVERHEAD = 27 };

class MVX_EXPORT CMmMvxMemPool
{
public:
    CMmMvxMemPool(DWORD dwMemSize, DWORD dwMaxBlockSize);
    // Releases the array only; DestroyMemPool releases the blocks.
    ~CMmMvxMemPool();

    CMmMvxMemPool(const CMmMvxMemPool&) = delete;
    CMmMvxMemPool& operator=(const CMmMvxMemPool&) = delete;

    // A block of the pool for the block size (null when the pool is empty);
    // any other size gets its own heap array.
    BYTE* Alloc(const DWORD dwSize);
    void Free(BYTE* pPointer, const DWORD dwSize);
    // Adds a full set of blocks.
    void CreateMemPool();
    void DestroyMemPool();

private:
    friend struct CMmMvxMemPoolTestPeer;

    size_t GetFreeCount() const { return m_MemPool.size(); }

    typedef std::vector<BYTE*> MemPoolType;

    MemPoolType m_MemPool;
    const DWORD m_dwMemSize;
    const DWORD m_dwMaxBlockSize;
};

class MVX_EXPORT CMmMvxDataBuff
{
public:
    struct DataItem
    {
        uint16_t m_wDataLen = 0;
        uint16_t m_wPriorty = 0;
        uint32_t m_dwTimeStamp = 0;
        BYTE* m_pData = nullptr;
    };

    CMmMvxDataBuff(DWORD dwMemSize, DWORD dwMaxBlockSize, IMvxSendingControl* pController);

    CMmMvxDataBuff(const CMmMvxDataBuff&) = delete;
    CMmMvxDataBuff& operator=(const CMmMvxDataBuff&) = delete;

    // Sends packets within the byte budget dwLenExtSend (27 bytes counted per
    // packet; the packet crossing the budget goes too). Returns the bytes
    // counted as sent and sets dwLenSent to the excess over the budget.
    // Declared before the destructor, so it is the first entry of the virtual
    // table; the padding buffer overrides it.
    virtual DWORD DeliveryPackets(DWORD& dwLenSent, DWORD dwLenExtSend, DWORD dwTickNow);
    // Returns every block, queued or pooled.
    virtual ~CMmMvxDataBuff();

    void SetController(IMvxSendingControl* _p) { m_pController = _p; }
    void UpdateMaxBuffSize(DWORD dwSize) { m_dwMaxBuffSize = dwSize; }
    void BuildBuff() { m_MemPool.CreateMemPool(); }
    BYTE* AllocMemBlock() { return m_MemPool.Alloc(m_dwMemSize); }
    void AppendItem(const DataItem& item) { m_DataBuff.push_back(item); }
    bool PopItem(DataItem& item);
    bool BuffOverFlow() const { return m_DataBuff.size() >= m_dwMaxBuffSize; }
    void GetDropPriority(int& iPriority) const;
    DWORD DropAllPackets();
    void DropSomePackets();
    void ClearBuff();

protected:
    friend struct CMmMvxDataBuffTestPeer;
    // Gives a block it took and did not queue back to the pool.
    friend class CMmMvxSendControllerBase;

    typedef std::list<DataItem> DataBuffType;

    const DWORD m_dwMemSize;
    DataBuffType m_DataBuff;
    CMmMvxMemPool m_MemPool;
    IMvxSendingControl* m_pController;
    DWORD m_dwMaxBuffSize;
};

class MVX_EXPORT CMmMvxPaddingDataBuff : public CMmMvxDataBuff
{
public:
    CMmMvxPaddingDataBuff(DWORD dwMemSize, DWORD dwMaxBlockSize, IMvxSendingControl* pController);
    ~CMmMvxPaddingDataBuff() override;

    // Re-sends the queued copies in rotation within the budget; nothing for
    // an empty queue or a zero budget.
    DWORD DeliveryPackets(DWORD& dwLenSent, DWORD dwLenExtSend, DWORD dwTickNow) override;
};

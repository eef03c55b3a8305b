// Test access to the send buffer's and memory pool's state.
#pragma once

#include <list>

#include "video/rtp/MvxDataBuff.h"

// Gives tests the queue and the free-block count of a buffer, the latter through the pool's own
// peer, so that both ends of block ownership can be compared.
struct CMmMvxMemPoolTestPeer
{
    static size_t GetFreeCount(const CMmMvxMemPool& p) { return p.GetFreeCount(); }
};

struct CMmMvxDataBuffTestPeer
{
    static DWORD GetMaxBuffSize(const CMmMvxDataBuff& b) { return b.m_dwMaxBuffSize; }
    // Takes back a block that PopItem handed out; m_dwMemSize marks it as a pool block.
    static void FreeBlock(CMmMvxDataBuff& b, BYTE* p) { b.m_MemPool.Free(p, b.m_dwMemSize); }
    static size_t GetItemCount(const CMmMvxDataBuff& b) { return b.m_DataBuff.size(); }
    static size_t GetFreeBlockCount(const CMmMvxDataBuff& b)
    {
        return CMmMvxMemPoolTestPeer::GetFreeCount(b.m_MemPool);
    }
    static const std::list<CMmMvxDataBuff::DataItem>& GetItems(const CMmMvxDataBuff& b)
    {
        return b.m_DataBuff;
    }
};

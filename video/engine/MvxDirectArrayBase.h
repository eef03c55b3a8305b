// The listen channel's hand-over ring between the caller's thread and its data
// pump thread: a circular list of packet nodes with fixed-size blocks that
// grows on demand and gives memory back after a long quiet period.
#pragma once

#include <atomic>

#include "video/platform/MvxDef.h"

// Kinds of element a ring carries.
enum
{
    MVX_RTP = 0,
    MVX_ENCODED_FRAME = 1
};

// One node of a ring, and also the record an element is handed in and read
// out with.
typedef struct tagPacketElemNode
{
    DWORD dwType;          // MVX_RTP or MVX_ENCODED_FRAME
    unsigned char* pData;  // the node's own block, or the caller's bytes in a record
    DWORD dwLen;           // bytes held; in a read record, the capacity of pData
    DWORD dwRecvTime;      // ms; an encoded frame's timestamp
    tagPacketElemNode* pNext;
} CPacketElemNode;

// Results of CDirectArrayBase::Add.
enum
{
    MVX_RING_STORED = 0,
    MVX_RING_FULL = 1,
    MVX_RING_TOO_LONG = 2,
    MVX_RING_GROW_FAILED = 3
};

// Single producer (Add and its growth and shrink, which touch only the free
// nodes after the write position) and single consumer (Read, which touches
// only the read position and the filled nodes). One node always stays empty,
// so a ring of N nodes holds N - 1 elements.
class CDirectArrayBase
{
public:
    explicit CDirectArrayBase(DWORD dwBlockSize);
    ~CDirectArrayBase();

    CDirectArrayBase(const CDirectArrayBase&) = delete;
    CDirectArrayBase& operator=(const CDirectArrayBase&) = delete;

    // Builds the ring anew with _Len nodes (10 when _Len is 10 or less);
    // false, with no nodes left, when memory runs out.
    bool InitialArray(bool bCanbeincreased, int _Len);
    // The node count the ring may grow to; never below 500.
    void SetMaxCount(DWORD dwMaxCount);
    // One of the MVX_RING_ results; the record's bytes are copied.
    int Add(tagPacketElemNode& elem);
    // Copies the oldest element into the record, whose dwLen is its capacity
    // and stays as it is; the bytes copied, 0 when nothing was read.
    DWORD Read(tagPacketElemNode& elem);
    bool CanReadingContinue();
    DWORD GetCount() const { return m_dwDataNum.load(std::memory_order_acquire); }
    tagPacketElemNode* getEndNode();
    bool IncreaseBuffer(int iLen);
    bool DecreaseBuffer();
    bool RemoveAll();

private:
    friend struct CDirectArrayBaseTestPeer;

    DWORD GetBlockSize() const { return m_dwMaxSizeOfBlock; }
    DWORD GetNodeCount() const { return LEN_OF_LIST; }
    DWORD GetMaxCount() const { return m_dwMaxItemCounts; }

    // A node with its block, or null when memory runs out.
    tagPacketElemNode* NewNode();
    static void FreeNode(tagPacketElemNode* pNode);
    // A chain of iLen fresh nodes whose last node points nowhere; null (and
    // nothing left allocated) when memory runs out.
    tagPacketElemNode* NewChain(int iLen, tagPacketElemNode*& pLast);

    std::atomic<tagPacketElemNode*> m_pHead;
    std::atomic<tagPacketElemNode*> m_pEnd;
    DWORD m_dwMaxSizeOfBlock;
    DWORD LEN_OF_LIST;
    // Incremented before an element is published and decremented after it
    // was consumed, so it never runs below the true count.
    std::atomic<DWORD> m_dwDataNum;
    bool m_bCanbeincreased;
    DWORD m_dwCheckingBufTimers;
    DWORD m_dwMaxItemCounts;
};

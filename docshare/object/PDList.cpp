// Node blocks, handles and the linked-list operations.
#include "docshare/object/PDList.h"

#include "base/OXTrace.h"
#include "docshare/common/pdcommon/PDMem.h"

#include <cstdint>

namespace {

// Keeps a doubly linked list whose nodes come from blocks and are named by numeric handles instead
// of addresses. An added element takes a node from the free list, and a new block is made when
// that list is empty; a removed node goes back to it. Every handle passed in is turned into a node
// through the block table, which is how stale or invalid positions are caught. NewNode and
// FreeNode look after the node, its handle and the count, while their callers link the neighbours,
// the head and the tail. When the last element goes, the blocks are freed as well.
constexpr char kUnit[] = "PDList.cpp";

}  // namespace

CPlex* CPlex::Create(CPlex*& pHead, DWORD nMax, DWORD cbElement)
{
    // The size is worked out in 64 bits because the allocator takes a 32-bit one: a product that
    // wrapped would give a block smaller than its elements.
    const uint64_t nBytes = sizeof(CPlex) + static_cast<uint64_t>(nMax) * cbElement;
    if (nBytes > UINT32_MAX)
        return nullptr;
    auto* p = static_cast<CPlex*>(PDAllocMem(static_cast<DWORD>(nBytes)));
    if (!p)
        return nullptr;
    // New blocks go to the front, so the chain runs from newest to oldest. That order is good
    // enough for freeing; finding a handle's block needs the separate table.
    p->pNext = pHead;
    pHead = p;
    return p;
}

void CPlex::FreeDataChain()
{
    CPlex* p = this;
    while (p) {
        // The link lies inside the block about to be freed, so it is read first.
        CPlex* pNext = p->pNext;
        PDFreeMem(p);
        p = pNext;
    }
}

// A block size below 1 becomes 1, since NodeAt divides by it and NewNode must gain at least one
// node from a block.
template <typename T>
CPDNodeList<T>::CPDNodeList(int nBlockSize) : m_nBlockSize(nBlockSize > 0 ? nBlockSize : 1)
{
}

template <typename T>
CPDNodeList<T>::~CPDNodeList()
{
    RemoveAll();
}

template <typename T>
T& CPDNodeList<T>::NullElement() const
{
    // Set to null again on each call, because a caller may have written through the reference it
    // got from an earlier failed lookup.
    m_nullElement = nullptr;
    return m_nullElement;
}

template <typename T>
typename CPDNodeList<T>::CNode* CPDNodeList<T>::NodeAt(DWORD position) const
{
    if (position != 0) {
        // Handles count from 1 across the blocks. With a block size of 10, handle 23 is index 22,
        // which is slot 2 of block 2, counting both from 0.
        const DWORD nIndex = position - 1;
        const DWORD nBlock = nIndex / static_cast<DWORD>(m_nBlockSize);
        if (nBlock < m_nBlockCount) {
            CNode* pNode = static_cast<CNode*>(m_ppBlockTable[nBlock]->data()) + nIndex % m_nBlockSize;
            // A freed node keeps its handle, so the flag is what tells a stale position from a
            // live one. Once the node is handed out again, the old handle names the new element.
            if (pNode->bInUse)
                return pNode;
        }
    }
    OXAssert("a valid list position", kUnit, __LINE__);
    return nullptr;
}

// Takes a node, sets its own two links and counts it. The neighbours, head and tail are left to
// the caller, so a null result means the list's elements and links are as they were.
template <typename T>
typename CPDNodeList<T>::CNode* CPDNodeList<T>::NewNode(CNode* pPrev, CNode* pNext)
{
    if (!m_pNodeFree) {
        // Handles run on from the last block's, so each block needs room in
        // the table and in the 32-bit handle range.
        const uint64_t nFirstHandle = static_cast<uint64_t>(m_nBlockCount) * m_nBlockSize + 1;
        if (nFirstHandle + m_nBlockSize > UINT32_MAX)
            return nullptr;
        if (m_nBlockCount == m_nBlockTableSize) {
            // The table grows to 4, 8, 16 and so on. Only the table may move; nodes stay where
            // they are, so node pointers held by a caller survive this call.
            DWORD nNewSize = m_nBlockTableSize ? m_nBlockTableSize * 2 : 4;
            auto** pp = static_cast<CPlex**>(PDReallocMem(m_ppBlockTable, nNewSize * sizeof(CPlex*)));
            if (!pp)
                return nullptr;
            m_ppBlockTable = pp;
            m_nBlockTableSize = nNewSize;
        }
        CPlex* pBlock = CPlex::Create(m_pBlocks, static_cast<DWORD>(m_nBlockSize), sizeof(CNode));
        if (!pBlock)
            return nullptr;
        // The block is entered at the index its handles were computed from; NodeAt depends on the
        // two agreeing.
        m_ppBlockTable[m_nBlockCount] = pBlock;
        // Pushed from the last to the first, so they are handed out in order.
        CNode* pFirst = static_cast<CNode*>(pBlock->data());
        for (int i = m_nBlockSize - 1; i >= 0; --i) {
            CNode* pNode = pFirst + i;
            pNode->nHandle = static_cast<DWORD>(nFirstHandle) + static_cast<DWORD>(i);
            pNode->bInUse = false;
            pNode->pPrev = nullptr;
            pNode->data = nullptr;
            pNode->pNext = m_pNodeFree;
            m_pNodeFree = pNode;
        }
        ++m_nBlockCount;
    }
    CNode* pNode = m_pNodeFree;
    // While a node is free, pNext links the free list; from here on it is a link of the element
    // list.
    m_pNodeFree = pNode->pNext;
    pNode->pPrev = pPrev;
    pNode->pNext = pNext;
    pNode->data = nullptr;
    pNode->bInUse = true;
    ++m_nCount;
    return pNode;
}

// The caller must have unlinked the node and copied its element before this call. Removing the
// last element frees the blocks, so the node itself may be gone on return.
template <typename T>
void CPDNodeList<T>::FreeNode(CNode* pNode)
{
    pNode->bInUse = false;
    pNode->data = nullptr;
    pNode->pPrev = nullptr;
    pNode->pNext = m_pNodeFree;
    m_pNodeFree = pNode;
    --m_nCount;
    if (m_nCount == 0)
        RemoveAll();
}

template <typename T>
void CPDNodeList<T>::RemoveAll()
{
    // Links and free list are dropped together with the blocks they point into. Handles start
    // again from 1 afterwards, so a position kept from before may come to name a different
    // element.
    m_nCount = 0;
    m_pNodeHead = nullptr;
    m_pNodeTail = nullptr;
    m_pNodeFree = nullptr;
    if (m_pBlocks)
        m_pBlocks->FreeDataChain();
    m_pBlocks = nullptr;
    PDFreeMem(m_ppBlockTable);
    m_ppBlockTable = nullptr;
    m_nBlockCount = 0;
    m_nBlockTableSize = 0;
}

template <typename T>
T& CPDNodeList<T>::GetHead()
{
    if (!m_pNodeHead) {
        OXAssert("m_pNodeHead != NULL", kUnit, __LINE__);
        return NullElement();
    }
    return m_pNodeHead->data;
}

template <typename T>
const T& CPDNodeList<T>::GetHead() const
{
    return const_cast<CPDNodeList*>(this)->GetHead();
}

template <typename T>
T& CPDNodeList<T>::GetTail()
{
    if (!m_pNodeTail) {
        OXAssert("m_pNodeTail != NULL", kUnit, __LINE__);
        return NullElement();
    }
    return m_pNodeTail->data;
}

template <typename T>
const T& CPDNodeList<T>::GetTail() const
{
    return const_cast<CPDNodeList*>(this)->GetTail();
}

template <typename T>
DWORD CPDNodeList<T>::GetHeadPosition() const
{
    return m_pNodeHead ? m_pNodeHead->nHandle : 0;
}

template <typename T>
DWORD CPDNodeList<T>::GetTailPosition() const
{
    return m_pNodeTail ? m_pNodeTail->nHandle : 0;
}

// Moves the position on before it returns the element, so a loop may remove the element it was
// just given. A position that names no node becomes 0, which ends such a loop.
template <typename T>
T& CPDNodeList<T>::GetNext(DWORD& rPosition)
{
    CNode* pNode = NodeAt(rPosition);
    if (!pNode) {
        rPosition = 0;
        return NullElement();
    }
    rPosition = pNode->pNext ? pNode->pNext->nHandle : 0;
    return pNode->data;
}

template <typename T>
const T& CPDNodeList<T>::GetNext(DWORD& rPosition) const
{
    return const_cast<CPDNodeList*>(this)->GetNext(rPosition);
}

template <typename T>
T& CPDNodeList<T>::GetPrev(DWORD& rPosition)
{
    CNode* pNode = NodeAt(rPosition);
    if (!pNode) {
        rPosition = 0;
        return NullElement();
    }
    rPosition = pNode->pPrev ? pNode->pPrev->nHandle : 0;
    return pNode->data;
}

template <typename T>
const T& CPDNodeList<T>::GetPrev(DWORD& rPosition) const
{
    return const_cast<CPDNodeList*>(this)->GetPrev(rPosition);
}

template <typename T>
T& CPDNodeList<T>::GetAt(DWORD position)
{
    CNode* pNode = NodeAt(position);
    return pNode ? pNode->data : NullElement();
}

template <typename T>
const T& CPDNodeList<T>::GetAt(DWORD position) const
{
    return const_cast<CPDNodeList*>(this)->GetAt(position);
}

template <typename T>
void CPDNodeList<T>::SetAt(DWORD position, T newElement)
{
    if (CNode* pNode = NodeAt(position))
        pNode->data = newElement;
}

template <typename T>
DWORD CPDNodeList<T>::FindIndex(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return 0;
    // Walks from the head, so the cost grows with the index; a loop over the whole list is better
    // served by GetNext.
    CNode* pNode = m_pNodeHead;
    while (nIndex-- > 0)
        pNode = pNode->pNext;
    return pNode->nHandle;
}

template <typename T>
DWORD CPDNodeList<T>::Find(T searchValue, DWORD startAfter) const
{
    CNode* pNode = m_pNodeHead;
    if (startAfter != 0) {
        CNode* pAfter = NodeAt(startAfter);
        // A start position that names no node ends the search with 0 instead of starting over from
        // the head.
        if (!pAfter)
            return 0;
        pNode = pAfter->pNext;
    }
    for (; pNode; pNode = pNode->pNext) {
        if (pNode->data == searchValue)
            return pNode->nHandle;
    }
    return 0;
}

template <typename T>
DWORD CPDNodeList<T>::AddHead(T newElement)
{
    CNode* pNode = NewNode(nullptr, m_pNodeHead);
    if (!pNode)
        return 0;
    pNode->data = newElement;
    // An empty list has no head, and the new node then becomes the tail as well.
    if (m_pNodeHead)
        m_pNodeHead->pPrev = pNode;
    else
        m_pNodeTail = pNode;
    m_pNodeHead = pNode;
    return pNode->nHandle;
}

template <typename T>
DWORD CPDNodeList<T>::AddTail(T newElement)
{
    CNode* pNode = NewNode(m_pNodeTail, nullptr);
    if (!pNode)
        return 0;
    pNode->data = newElement;
    if (m_pNodeTail)
        m_pNodeTail->pNext = pNode;
    else
        m_pNodeHead = pNode;
    m_pNodeTail = pNode;
    return pNode->nHandle;
}

template <typename T>
void CPDNodeList<T>::AddHead(const CPDNodeList* pNewList)
{
    if (!pNewList)
        return;
    // Counted first: the other list may be this one and grows meanwhile.
    int n = pNewList->m_nCount;
    // Taken from the tail backwards because each AddHead puts its element in front: adding 3, 4 to
    // 1, 2 inserts 4 and then 3, which gives 3, 4, 1, 2.
    for (CNode* pNode = pNewList->m_pNodeTail; pNode && n > 0; pNode = pNode->pPrev, --n)
        AddHead(pNode->data);
}

template <typename T>
void CPDNodeList<T>::AddTail(const CPDNodeList* pNewList)
{
    if (!pNewList)
        return;
    // The count taken beforehand ends the walk when a list is added to itself: 1, 2 becomes 1, 2,
    // 1, 2 and the copies are not copied again.
    int n = pNewList->m_nCount;
    for (CNode* pNode = pNewList->m_pNodeHead; pNode && n > 0; pNode = pNode->pNext, --n)
        AddTail(pNode->data);
}

template <typename T>
DWORD CPDNodeList<T>::InsertBefore(DWORD position, T newElement)
{
    if (position == 0)
        return AddHead(newElement);
    CNode* pOld = NodeAt(position);
    if (!pOld)
        return 0;
    // The new node points both ways from the start; the old node's pPrev is changed last because
    // it is still needed to reach the node in front.
    CNode* pNode = NewNode(pOld->pPrev, pOld);
    if (!pNode)
        return 0;
    pNode->data = newElement;
    if (pOld->pPrev)
        pOld->pPrev->pNext = pNode;
    else
        m_pNodeHead = pNode;
    pOld->pPrev = pNode;
    return pNode->nHandle;
}

template <typename T>
DWORD CPDNodeList<T>::InsertAfter(DWORD position, T newElement)
{
    if (position == 0)
        return AddTail(newElement);
    CNode* pOld = NodeAt(position);
    if (!pOld)
        return 0;
    CNode* pNode = NewNode(pOld, pOld->pNext);
    if (!pNode)
        return 0;
    pNode->data = newElement;
    if (pOld->pNext)
        pOld->pNext->pPrev = pNode;
    else
        m_pNodeTail = pNode;
    pOld->pNext = pNode;
    return pNode->nHandle;
}

template <typename T>
T CPDNodeList<T>::RemoveHead()
{
    if (!m_pNodeHead)
        return nullptr;
    CNode* pOld = m_pNodeHead;
    // Copied out before FreeNode, which clears the node and may free its block.
    T element = pOld->data;
    m_pNodeHead = pOld->pNext;
    if (m_pNodeHead)
        m_pNodeHead->pPrev = nullptr;
    else
        m_pNodeTail = nullptr;
    FreeNode(pOld);
    return element;
}

template <typename T>
T CPDNodeList<T>::RemoveTail()
{
    if (!m_pNodeTail)
        return nullptr;
    CNode* pOld = m_pNodeTail;
    T element = pOld->data;
    m_pNodeTail = pOld->pPrev;
    if (m_pNodeTail)
        m_pNodeTail->pNext = nullptr;
    else
        m_pNodeHead = nullptr;
    FreeNode(pOld);
    return element;
}

template <typename T>
void CPDNodeList<T>::RemoveAt(DWORD position)
{
    CNode* pOld = NodeAt(position);
    if (!pOld)
        return;
    // A missing neighbour means the node was at that end, so the head or the tail moves instead;
    // for a single element both become null.
    if (pOld->pPrev)
        pOld->pPrev->pNext = pOld->pNext;
    else
        m_pNodeHead = pOld->pNext;
    if (pOld->pNext)
        pOld->pNext->pPrev = pOld->pPrev;
    else
        m_pNodeTail = pOld->pPrev;
    FreeNode(pOld);
}

// The method bodies are in this file alone, so these two instantiations are the ones other files
// can link against. An element type has to be a pointer, as empty results are nullptr.
template class CPDNodeList<CPDObject*>;
template class CPDNodeList<void*>;

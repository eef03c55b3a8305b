// The document model's doubly linked lists of object and plain pointers, with
// nodes taken from blocks of a simple block allocator. Positions are 32-bit
// node handles (0 is no position), never addresses. The lists never own what
// they hold.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

class CPDObject;

// A block of a chain; the block's data follow the header.
struct CPlex {
    CPlex* pNext;

    void* data() { return this + 1; }
    // A block of nMax elements of cbElement bytes put at the front of the
    // chain; null when it cannot be allocated.
    static CPlex* Create(CPlex*& pHead, DWORD nMax, DWORD cbElement);
    // Frees this block and every block after it.
    void FreeDataChain();
};

template <typename T>
class CPDNodeList {
public:
    explicit CPDNodeList(int nBlockSize = 10);
    virtual ~CPDNodeList();

    int GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

    // The list must not be empty (an assertion line otherwise, and a null element).
    T& GetHead();
    const T& GetHead() const;
    T& GetTail();
    const T& GetTail() const;
    DWORD GetHeadPosition() const;
    DWORD GetTailPosition() const;
    // The element at the position; the position moves on (0 past the end).
    T& GetNext(DWORD& rPosition);
    const T& GetNext(DWORD& rPosition) const;
    T& GetPrev(DWORD& rPosition);
    const T& GetPrev(DWORD& rPosition) const;
    T& GetAt(DWORD position);
    const T& GetAt(DWORD position) const;
    void SetAt(DWORD position, T newElement);

    // 0 when nIndex is negative or not below the count.
    DWORD FindIndex(int nIndex) const;
    // The first node holding exactly searchValue after startAfter (0: from the head).
    DWORD Find(T searchValue, DWORD startAfter = 0) const;

    // The new node's position; 0 only when no node can be allocated.
    DWORD AddHead(T newElement);
    DWORD AddTail(T newElement);
    // All elements of another list, in their order.
    void AddHead(const CPDNodeList* pNewList);
    void AddTail(const CPDNodeList* pNewList);
    // Position 0 means the head (InsertBefore) or the tail (InsertAfter).
    DWORD InsertBefore(DWORD position, T newElement);
    DWORD InsertAfter(DWORD position, T newElement);

    // Null (and nothing changed) for an empty list.
    T RemoveHead();
    T RemoveTail();
    void RemoveAt(DWORD position);
    // Empties the list and frees every node block.
    void RemoveAll();

protected:
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        T data;
        DWORD nHandle;
        bool bInUse;
    };

    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    int m_nCount = 0;
    CNode* m_pNodeFree = nullptr;
    CPlex* m_pBlocks = nullptr;
    int m_nBlockSize;

private:
    CPDNodeList(const CPDNodeList&) = delete;
    CPDNodeList& operator=(const CPDNodeList&) = delete;

    CNode* NewNode(CNode* pPrev, CNode* pNext);
    void FreeNode(CNode* pNode);
    // The node in use behind a handle; null (with an assertion line) for a
    // handle that names none.
    CNode* NodeAt(DWORD position) const;
    T& NullElement() const;

    // Blocks in the order they were made: a handle's block and slot.
    CPlex** m_ppBlockTable = nullptr;
    DWORD m_nBlockCount = 0;
    DWORD m_nBlockTableSize = 0;
    mutable T m_nullElement = nullptr;
};

extern template class CPDNodeList<CPDObject*>;
extern template class CPDNodeList<void*>;

class CPDObList : public CPDNodeList<CPDObject*> {
public:
    explicit CPDObList(int nBlockSize = 10) : CPDNodeList<CPDObject*>(nBlockSize) {}
};

class CPDPtrList : public CPDNodeList<void*> {
public:
    explicit CPDPtrList(int nBlockSize = 10) : CPDNodeList<void*>(nBlockSize) {}
};

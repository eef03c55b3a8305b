// Free list of equal-sized pieces of storage.
#include "audio/engine/TrvAeFreeList.h"

#include <algorithm>

CTrvAeFreeList::CTrvAeFreeList(size_t dwMaxKept) : m_dwMaxKept(dwMaxKept) {}

CTrvAeFreeList::~CTrvAeFreeList()
{
    while (m_pHead) {
        Node* pNode = m_pHead;
        m_pHead = pNode->pNext;
        ::operator delete(pNode);
    }
}

void* CTrvAeFreeList::Alloc(size_t dwSize)
{
    dwSize = std::max(dwSize, sizeof(Node));
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_dwSize == 0)
            m_dwSize = dwSize;
        if (dwSize == m_dwSize && m_pHead) {
            Node* pNode = m_pHead;
            m_pHead = pNode->pNext;
            --m_dwKept;
            return pNode;
        }
    }
    return ::operator new(dwSize);
}

void CTrvAeFreeList::Free(void* p, size_t dwSize)
{
    if (!p)
        return;
    dwSize = std::max(dwSize, sizeof(Node));
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (dwSize == m_dwSize && m_dwKept < m_dwMaxKept) {
            m_pHead = new (p) Node{m_pHead};
            ++m_dwKept;
            return;
        }
    }
    ::operator delete(p);
}

size_t CTrvAeFreeList::GetKeptCount()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_dwKept;
}

// Array of untyped pointers of the base class library.
#include "platform/trvbase/TRVPtrArr.h"

#include <algorithm>

// An index past the end appends.
void TRVPtrArr::Insert(void* p, size_t nIndex)
{
    if (nIndex > m_items.size())
        nIndex = m_items.size();
    m_items.insert(m_items.begin() + std::ptrdiff_t(nIndex), p);
}

void TRVPtrArr::RemoveAt(size_t nIndex, size_t nCount)
{
    if (nIndex >= m_items.size())
        return;
    // Comparing with the remaining count keeps nIndex + nCount from overflowing: of 5 items, index
    // 3 with a huge count removes the last two.
    size_t last = nCount > m_items.size() - nIndex ? m_items.size() : nIndex + nCount;
    m_items.erase(m_items.begin() + std::ptrdiff_t(nIndex), m_items.begin() + std::ptrdiff_t(last));
}

// Removes the first match only; duplicates stay, and the object pointed to is not freed.
bool TRVPtrArr::Remove(void* p)
{
    auto it = std::find(m_items.begin(), m_items.end(), p);
    if (it == m_items.end())
        return false;
    m_items.erase(it);
    return true;
}

int TRVPtrArr::Index(void* p) const
{
    auto it = std::find(m_items.begin(), m_items.end(), p);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

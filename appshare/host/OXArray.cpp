// The module's pointer array.
#include "appshare/host/OXArray.h"

#include <algorithm>
#include <new>

namespace appshare {

COXArray::COXArray(const COXArray& other)
{
    *this = other;
}

COXArray::~COXArray()
{
    RemoveAll();
}

COXArray& COXArray::operator=(const COXArray& other)
{
    if (this == &other)
        return *this;
    RemoveAll();
    if (other.m_nUsed < 1)
        return *this;
    // Exactly as many slots as the other array has elements.
    m_ppHead = new (std::nothrow) void*[size_t(other.m_nUsed)];
    if (!m_ppHead)
        return *this;
    std::copy(other.m_ppHead, other.m_ppHead + other.m_nUsed, m_ppHead);
    m_nUsed = other.m_nUsed;
    m_nAlloc = other.m_nUsed;
    return *this;
}

bool COXArray::Expand()
{
    if (m_nUsed < m_nAlloc)
        return true;
    void** slots = new (std::nothrow) void*[size_t(m_nAlloc) + kGrowth];
    if (!slots)
        return false;
    if (m_ppHead)
        std::copy(m_ppHead, m_ppHead + m_nUsed, slots);
    delete[] m_ppHead;
    m_ppHead = slots;
    m_nAlloc += kGrowth;
    return true;
}

bool COXArray::Add(void* lpv, bool bCheckDuplicate)
{
    if (!Expand())
        return false;
    if (bCheckDuplicate && GetIndex(lpv) >= 0)
        return false;
    m_ppHead[m_nUsed++] = lpv;
    return true;
}

bool COXArray::InsertAt(int nIndex, void* lpv)
{
    if (nIndex < 0 || nIndex > m_nUsed || !Expand())
        return false;
    std::copy_backward(m_ppHead + nIndex, m_ppHead + m_nUsed, m_ppHead + m_nUsed + 1);
    m_ppHead[nIndex] = lpv;
    ++m_nUsed;
    return true;
}

bool COXArray::Remove(void* lpv)
{
    const int i = GetIndex(lpv);
    return i >= 0 && RemoveAt(i);
}

bool COXArray::RemoveAt(int i)
{
    if (i < 0 || i >= m_nUsed)
        return false;
    std::copy(m_ppHead + i + 1, m_ppHead + m_nUsed, m_ppHead + i);
    --m_nUsed;
    return true;
}

void COXArray::RemoveAll()
{
    delete[] m_ppHead;
    m_ppHead = nullptr;
    m_nAlloc = 0;
    m_nUsed = 0;
}

void* COXArray::operator[](int i) const
{
    return i >= 0 && i < m_nUsed ? m_ppHead[i] : nullptr;
}

bool COXArray::SetAt(int nIndex, void* lpv)
{
    if (nIndex < 0 || nIndex >= m_nUsed)
        return false;
    m_ppHead[nIndex] = lpv;
    return true;
}

int COXArray::GetIndex(void* lpv) const
{
    for (int i = 0; i < m_nUsed; ++i)
        if (m_ppHead[i] == lpv)
            return i;
    return -1;
}

}  // namespace appshare

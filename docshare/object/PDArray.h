// The document model's growable array of plain values, growing by N elements
// at a time (or reserved for a count known ahead); elements are compared
// byte for byte.
#pragma once

#include "base/OXTrace.h"
#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/PDMem.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

template <typename T, int N>
class CPDArrayBase {
    static_assert(std::is_trivially_copyable<T>::value, "elements are copied and compared as bytes");
    static_assert(N > 0, "the array grows by at least one element");

public:
    CPDArrayBase() = default;
    CPDArrayBase(const CPDArrayBase& other) { *this = other; }
    virtual ~CPDArrayBase() { RemoveAll(); }

    // A copy of the other array's elements; on a failed allocation this one
    // is left empty.
    CPDArrayBase& operator=(const CPDArrayBase& other)
    {
        if (this == &other)
            return *this;
        RemoveAll();
        if (other.m_nUsed > 0) {
            m_ppHead = static_cast<T*>(PDAllocMem(Bytes(other.m_nUsed)));
            if (m_ppHead) {
                std::memcpy(m_ppHead, other.m_ppHead, Bytes(other.m_nUsed));
                m_nAlloc = other.m_nUsed;
                m_nUsed = other.m_nUsed;
            }
        }
        return *this;
    }

    int GetCount() const { return m_nUsed; }

    // The held elements, for walking them in order.
    const T* begin() const { return m_ppHead; }
    const T* end() const { return m_ppHead ? m_ppHead + m_nUsed : m_ppHead; }

    // Grows by N elements when full; 0 when the storage cannot be allocated.
    int Expand() { return m_nUsed < m_nAlloc ? 1 : Grow(static_cast<int64_t>(m_nAlloc) + N); }

    // Room for at least n elements in all, so that adding up to n grows the
    // storage no more; 0 when it cannot be allocated.
    int Reserve(int n) { return n <= m_nAlloc ? 1 : Grow(n); }

    // 1 when added; 0 when the storage cannot grow or, with bCheckDuplicate,
    // an equal element is present (the storage has grown by then).
    int Add(const T& item, int bCheckDuplicate = 0)
    {
        if (!Expand())
            return 0;
        if (bCheckDuplicate && GetIndex(item) >= 0)
            return 0;
        std::memcpy(&m_ppHead[m_nUsed], &item, sizeof(T));
        ++m_nUsed;
        return 1;
    }

    // 1 when inserted at 0 <= i <= count; any other place is asserted.
    int InsertAt(int i, const T& item)
    {
        if (i < 0 || i > m_nUsed) {
            OXAssert("nIndex >= 0 && nIndex <= m_nUsed", "PDArray.h", __LINE__);
            return 0;
        }
        if (!Expand())
            return 0;
        std::memmove(&m_ppHead[i + 1], &m_ppHead[i], Bytes(m_nUsed - i));
        std::memcpy(&m_ppHead[i], &item, sizeof(T));
        ++m_nUsed;
        return 1;
    }

    int RemoveAt(int i)
    {
        if (i < 0 || i >= m_nUsed)
            return 0;
        std::memmove(&m_ppHead[i], &m_ppHead[i + 1], Bytes(m_nUsed - i - 1));
        --m_nUsed;
        return 1;
    }

    // Removes the first element equal to item; 1 when there was one.
    int Remove(const T& item) { return RemoveAt(GetIndex(item)); }

    int SetAt(int i, const T& item)
    {
        if (i < 0 || i >= m_nUsed)
            return 0;
        std::memcpy(&m_ppHead[i], &item, sizeof(T));
        return 1;
    }

    // Index of the first element equal to item, -1 when absent.
    int GetIndex(const T& item) const
    {
        for (int i = 0; i < m_nUsed; ++i) {
            if (std::memcmp(&m_ppHead[i], &item, sizeof(T)) == 0)
                return i;
        }
        return -1;
    }

    // The first element, or the zero value when there is none.
    T GetHead() const { return (*this)[0]; }

    // Whether both arrays hold the same elements in the same order.
    bool Compare(const CPDArrayBase& other) const
    {
        return m_nUsed == other.m_nUsed && (m_nUsed == 0 || std::memcmp(m_ppHead, other.m_ppHead, Bytes(m_nUsed)) == 0);
    }

    void RemoveAll()
    {
        PDFreeMem(m_ppHead);
        m_ppHead = nullptr;
        m_nAlloc = 0;
        m_nUsed = 0;
    }

    // The element, or the zero value of T when i is out of range. An array
    // that counts elements but has no storage is asserted.
    T operator[](int i) const
    {
        if (!m_ppHead && m_nUsed > 0)
            OXAssert("m_ppHead != NULL", "PDArray.h", __LINE__);
        if (!m_ppHead || i < 0 || i >= m_nUsed)
            return T();
        return m_ppHead[i];
    }

    T* m_ppHead = nullptr;
    int m_nAlloc = 0;
    int m_nUsed = 0;

private:
    static size_t Bytes(int n) { return static_cast<size_t>(n) * sizeof(T); }

    // Storage for nAlloc elements, the held ones copied over; 0 when it
    // cannot be allocated (the array stays as it was).
    int Grow(int64_t nAlloc)
    {
        const uint64_t nBytes = static_cast<uint64_t>(nAlloc) * sizeof(T);
        if (nBytes > 0x7FFFFFFF)
            return 0;
        T* p = static_cast<T*>(PDAllocMem0(static_cast<DWORD>(nBytes)));
        if (!p)
            return 0;
        if (m_ppHead)
            std::memcpy(p, m_ppHead, Bytes(m_nUsed));
        PDFreeMem(m_ppHead);
        m_ppHead = p;
        m_nAlloc = static_cast<int>(nAlloc);
        return 1;
    }
};

typedef CPDArrayBase<void*, 16> CPDArray;
typedef CPDArrayBase<void*, 16> CPDPtrArray;
typedef CPDArrayBase<uint8_t, 16> CPDInt8Vec;
typedef CPDArrayBase<uint16_t, 16> CPDWordArray;
typedef CPDArrayBase<uint32_t, 16> CPDDWordArray;

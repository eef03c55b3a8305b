// Blob of the player modules.
#include "base/OXBlob.h"

#include "base/OXTrace.h"

#include <cstring>
#include <new>

namespace {

constexpr char kUnit[] = "oxblob";

}  // namespace

COXBlob::COXBlob() : m_pData(nullptr), m_dwLength(0) {}

COXBlob::COXBlob(OXDWORD dwSize) : m_pData(nullptr), m_dwLength(0)
{
    if (dwSize == 0)
        return;
    m_pData = new (std::nothrow) unsigned char[dwSize];
    if (m_pData)
        m_dwLength = dwSize;
}

COXBlob::COXBlob(unsigned char* pData, OXDWORD dwLength, int bAttach) : COXBlob()
{
    SetData(pData, dwLength, bAttach);
}

COXBlob::COXBlob(const char* lpszText) : COXBlob()
{
    CopyFrom(lpszText);
}

COXBlob::COXBlob(const COXBlob& other) : COXBlob()
{
    SetData(other.m_pData, other.m_dwLength, 0);
}

COXBlob::~COXBlob()
{
    Empty();
}

COXBlob& COXBlob::Empty()
{
    if (m_pData) {
        OX_ASSERT(kUnit, m_dwLength > 0);
        delete[] m_pData;
    }
    m_pData = nullptr;
    m_dwLength = 0;
    return *this;
}

int COXBlob::SetData(unsigned char* pData, OXDWORD dwLength, int bAttach)
{
    if (bAttach) {
        // Attaching the buffer already held must not free it.
        if (pData != m_pData)
            Empty();
        m_pData = pData;
        m_dwLength = dwLength;
        return 1;
    }
    if (!pData || dwLength == 0) {
        Empty();
        return 1;
    }
    unsigned char* pCopy = new (std::nothrow) unsigned char[dwLength];
    if (!pCopy)
        return 0;
    std::memcpy(pCopy, pData, dwLength);
    delete[] m_pData;
    m_pData = pCopy;
    m_dwLength = dwLength;
    return 1;
}

int COXBlob::CopyFrom(const unsigned char* pData, OXDWORD dwLength)
{
    return SetData(const_cast<unsigned char*>(pData), dwLength, 0);
}

int COXBlob::CopyFrom(const char* lpszText)
{
    if (!lpszText) {
        Empty();
        return 1;
    }
    return CopyFrom(reinterpret_cast<const unsigned char*>(lpszText),
                    static_cast<OXDWORD>(std::strlen(lpszText) + 1));
}

COXBlob& COXBlob::CopyFrom(const COXBlob& other)
{
    SetData(other.m_pData, other.m_dwLength, 0);
    return *this;
}

COXBlob& COXBlob::operator=(const COXBlob& other)
{
    return CopyFrom(other);
}

int COXBlob::Equals(const unsigned char* pData, OXDWORD dwLength) const
{
    if (dwLength != m_dwLength)
        return 0;
    if (dwLength == 0)
        return 1;
    if (!pData || !m_pData)
        return 0;
    return std::memcmp(m_pData, pData, dwLength) == 0 ? 1 : 0;
}

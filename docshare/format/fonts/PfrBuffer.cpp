#include "docshare/format/fonts/PfrBuffer.h"

#include <cstdlib>
#include <cstring>

CEnhanceBuf::CEnhanceBuf(uint32_t nInitSize, uint32_t nGrow)
    : m_nGrow(nGrow ? nGrow : 1), m_nInitAllocSize(nInitSize), m_nInitGrow(nGrow ? nGrow : 1)
{
    m_pBuffer = static_cast<uint8_t*>(std::calloc(nInitSize ? nInitSize : 1, 1));
    m_nAllocSize = m_pBuffer ? nInitSize : 0;
}

CEnhanceBuf::~CEnhanceBuf() { std::free(m_pBuffer); }

bool CEnhanceBuf::Expand(uint32_t n)
{
    if (n == 0)
        return true;
    uint64_t need = static_cast<uint64_t>(m_nCount) + n;
    if (need < m_nAllocSize)
        return true;
    uint64_t nNew = (need / m_nGrow + 1) * m_nGrow;
    if (nNew > 0xFFFFFFFFull)
        return false;
    auto* p = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(nNew), 1));
    if (!p)
        return false;
    if (m_pBuffer && m_nCount)
        std::memcpy(p, m_pBuffer, m_nCount);
    std::free(m_pBuffer);
    m_pBuffer = p;
    m_nAllocSize = static_cast<uint32_t>(nNew);
    return true;
}

bool CEnhanceBuf::AppendDataFromBuffer(const void* p, uint32_t nSize)
{
    if (nSize == 0)
        return true;
    if (!p || !Expand(nSize))
        return false;
    std::memcpy(m_pBuffer + m_nCount, p, nSize);
    m_nCount += nSize;
    return true;
}

bool CEnhanceBuf::AppendByte(uint8_t n) { return AppendDataFromBuffer(&n, 1); }

bool CEnhanceBuf::AppendWord(uint16_t n)
{
    uint8_t b[2];
    BeWrite16(b, n);
    return AppendDataFromBuffer(b, 2);
}

bool CEnhanceBuf::Append3Bytes(uint32_t n)
{
    uint8_t b[3];
    BeWrite24(b, n);
    return AppendDataFromBuffer(b, 3);
}

bool CEnhanceBuf::AppendDWord(uint32_t n)
{
    uint8_t b[4];
    BeWrite32(b, n);
    return AppendDataFromBuffer(b, 4);
}

bool CEnhanceBuf::AppendDataBlock(const CDataBlock& oBlock)
{
    if (oBlock.m_nSize == 0 || !oBlock.m_pData)
        return true;
    return AppendDataFromBuffer(oBlock.m_pData, oBlock.m_nSize);
}

bool CEnhanceBuf::SetByte(uint32_t nIndex, uint8_t n)
{
    if (nIndex >= m_nCount)
        return false;
    m_pBuffer[nIndex] = n;
    return true;
}

bool CEnhanceBuf::SetWord(uint32_t nIndex, uint16_t n)
{
    if (nIndex >= m_nCount || m_nCount - nIndex < 2)
        return false;
    BeWrite16(m_pBuffer + nIndex, n);
    return true;
}

bool CEnhanceBuf::Set3Bytes(uint32_t nIndex, uint32_t n)
{
    if (nIndex >= m_nCount || m_nCount - nIndex < 3)
        return false;
    BeWrite24(m_pBuffer + nIndex, n);
    return true;
}

void CEnhanceBuf::Reset()
{
    auto* p = static_cast<uint8_t*>(std::calloc(m_nInitAllocSize ? m_nInitAllocSize : 1, 1));
    m_nCount = 0;
    m_nGrow = m_nInitGrow;
    if (p) {
        std::free(m_pBuffer);
        m_pBuffer = p;
        m_nAllocSize = m_nInitAllocSize;
    } else if (m_pBuffer) {
        // Keep the old storage, cleared, rather than lose the buffer.
        std::memset(m_pBuffer, 0, m_nAllocSize);
    }
}

uint32_t CEnhanceBuf::DumpData(void* pDest) const
{
    if (m_nCount && pDest)
        std::memcpy(pDest, m_pBuffer, m_nCount);
    return m_nCount;
}

CDataBlock::~CDataBlock() { std::free(m_pData); }

CDataBlock::CDataBlock(const CDataBlock& o) : CPDObject(o) { Read(o.m_pData, o.m_nSize); }

CDataBlock& CDataBlock::operator=(const CDataBlock& o)
{
    if (this != &o)
        Read(o.m_pData, o.m_nSize);
    return *this;
}

bool CDataBlock::Read(const uint8_t* p, uint32_t nSize)
{
    // No start gives an empty block. The copy is made before the old bytes
    // go, as the start may lie in them.
    uint8_t* pCopy = nullptr;
    if (nSize != 0 && p) {
        pCopy = static_cast<uint8_t*>(std::malloc(nSize));
        if (pCopy)
            std::memcpy(pCopy, p, nSize);
    }
    std::free(m_pData);
    m_pData = pCopy;
    m_nSize = pCopy ? nSize : 0;
    return pCopy || nSize == 0 || !p;
}

bool CDataBlock::Write(CEnhanceBuf& oOut) const { return oOut.AppendDataBlock(*this); }

bool CDataBlock::operator==(const CDataBlock& o) const
{
    if (m_nSize != o.m_nSize)
        return false;
    return m_nSize == 0 || std::memcmp(m_pData, o.m_pData, m_nSize) == 0;
}

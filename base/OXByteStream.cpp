// Byte stream of the player modules: values are copied byte by byte and
// put into stream order with the byte-order function of the host.
#include "base/OXByteStream.h"

#include "base/OXTrace.h"

#include <cstring>

namespace {

constexpr char kUnit[] = "oxbtstr";

// True when lCount bytes at lOffset lie inside a buffer of lSize bytes; the
// sums are formed in 64 bits so no offset can wrap around.
bool InBounds(OXLONG lSize, OXLONG lOffset, int64_t lCount)
{
    return lOffset >= 0 && lCount >= 0 && static_cast<int64_t>(lOffset) + lCount <= lSize;
}

template <typename T>
int StoreAt(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, T v)
{
    const bool bFits = pBuf && InBounds(lBufSize, lOffset, sizeof(v));
    OX_ASSERT(kUnit, bFits);
    if (!bFits)
        return 0;
    COXByteStream::Swap(&v, sizeof(v));
    std::memcpy(pBuf + lOffset, &v, sizeof(v));
    return static_cast<int>(sizeof(v));
}

template <typename T>
T FetchAt(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset)
{
    const bool bFits = pBuf && InBounds(lBufSize, lOffset, sizeof(T));
    OX_ASSERT(kUnit, bFits);
    if (!bFits)
        return T();
    T v;
    std::memcpy(&v, pBuf + lOffset, sizeof(v));
    COXByteStream::Swap(&v, sizeof(v));
    return v;
}

template <typename T>
COXByteStream& Put(COXByteStream& stream, T v)
{
    COXByteStream::Swap(&v, sizeof(v));
    stream.Write(&v, sizeof(v));
    return stream;
}

// The target changes only when the read took place.
template <typename T>
COXByteStream& Get(COXByteStream& stream, T& v)
{
    T t;
    stream.Read(&t, sizeof(t));
    if (stream.IsReadGood()) {
        COXByteStream::Swap(&t, sizeof(t));
        v = t;
    }
    return stream;
}

}  // namespace

std::atomic<COXByteStream::PFN_SWAP> COXByteStream::s_pfnSwap{nullptr};

int IsLittleEndian()
{
    const uint16_t wTest = 0x55AA;
    unsigned char bytes[2];
    std::memcpy(bytes, &wTest, sizeof(bytes));
    if (bytes[0] == 0xAA) {
        OX_ASSERT(kUnit, bytes[1] == 0x55);
        return 1;
    }
    OX_ASSERT(kUnit, bytes[0] == 0x55);
    OX_ASSERT(kUnit, bytes[1] == 0xaa);
    return 0;
}

int LittelEndianSwap(void* pData, int nSize)
{
    OX_ASSERT(kUnit, nSize > 0);
    unsigned char* p = static_cast<unsigned char*>(pData);
    for (int i = 0; i < nSize / 2; ++i) {
        unsigned char b = p[i];
        p[i] = p[nSize - 1 - i];
        p[nSize - 1 - i] = b;
    }
    return nSize / 2;
}

int BigEndianSwap(void*, int)
{
    return 0;
}

void COXByteStream::Swap(void* pData, int nSize)
{
    PFN_SWAP pfnSwap = s_pfnSwap.load(std::memory_order_relaxed);
    if (!pfnSwap) {
        pfnSwap = IsLittleEndian() ? LittelEndianSwap : BigEndianSwap;
        s_pfnSwap.store(pfnSwap, std::memory_order_relaxed);
    }
    pfnSwap(pData, nSize);
}

COXByteStream::COXByteStream(unsigned char* pBuf, OXLONG lSize)
    : m_pBuf(nullptr), m_lSize(0), m_lPos(0), m_bReadFailed(false), m_bWriteFailed(false)
{
    Reset(pBuf, lSize);
}

void COXByteStream::Reset(unsigned char* pBuf, OXLONG lSize)
{
    OX_ASSERT(kUnit, pBuf);
    OX_ASSERT(kUnit, lSize >= 0);
    m_pBuf = pBuf;
    m_lSize = pBuf && lSize > 0 ? lSize : 0;
    m_lPos = 0;
    m_bReadFailed = false;
    m_bWriteFailed = false;
}

OXLONG COXByteStream::Seek(OXLONG lPos)
{
    const OXLONG lOld = m_lPos;
    const bool bInside = InBounds(m_lSize, lPos, 0);
    OX_ASSERT(kUnit, bInside);
    if (bInside) {
        m_lPos = lPos;
    } else {
        m_bReadFailed = true;
        m_bWriteFailed = true;
    }
    return lOld;
}

OXLONG COXByteStream::Skip(OXLONG lCount)
{
    const int64_t lPos = static_cast<int64_t>(m_lPos) + lCount;
    return Seek(lPos < 0 || lPos > m_lSize ? -1 : static_cast<OXLONG>(lPos));
}

bool COXByteStream::Admit(const void* pData, OXLONG lSize, bool& bFailed)
{
    if (bFailed)
        return false;
    OX_ASSERT(kUnit, pData);
    OX_ASSERT(kUnit, lSize >= 0);
    const bool bFits = InBounds(m_lSize, m_lPos, lSize);
    OX_ASSERT(kUnit, bFits);
    if (pData && bFits)
        return true;
    bFailed = true;
    return false;
}

void COXByteStream::Write(const void* pData, OXLONG lSize)
{
    if (lSize == 0 || !Admit(pData, lSize, m_bWriteFailed))
        return;
    std::memcpy(m_pBuf + m_lPos, pData, static_cast<size_t>(lSize));
    m_lPos += lSize;
}

void COXByteStream::Read(void* pData, OXLONG lSize)
{
    if (lSize == 0 || !Admit(pData, lSize, m_bReadFailed))
        return;
    std::memcpy(pData, m_pBuf + m_lPos, static_cast<size_t>(lSize));
    m_lPos += lSize;
}

COXByteStream& COXByteStream::operator<<(char v) { return Put(*this, v); }
COXByteStream& COXByteStream::operator<<(unsigned char v) { return Put(*this, v); }
COXByteStream& COXByteStream::operator<<(short v) { return Put(*this, static_cast<int16_t>(v)); }
COXByteStream& COXByteStream::operator<<(unsigned short v) { return Put(*this, static_cast<uint16_t>(v)); }
COXByteStream& COXByteStream::operator<<(int v) { return Put(*this, static_cast<int32_t>(v)); }
COXByteStream& COXByteStream::operator<<(unsigned int v) { return Put(*this, static_cast<uint32_t>(v)); }
COXByteStream& COXByteStream::operator<<(long v) { return Put(*this, static_cast<int32_t>(v)); }
COXByteStream& COXByteStream::operator<<(unsigned long v) { return Put(*this, static_cast<uint32_t>(v)); }
COXByteStream& COXByteStream::operator<<(float v) { return Put(*this, v); }
COXByteStream& COXByteStream::operator<<(double v) { return Put(*this, v); }

COXByteStream& COXByteStream::operator>>(char& v) { return Get(*this, v); }
COXByteStream& COXByteStream::operator>>(unsigned char& v) { return Get(*this, v); }
COXByteStream& COXByteStream::operator>>(short& v) { return Get(*this, v); }
COXByteStream& COXByteStream::operator>>(unsigned short& v) { return Get(*this, v); }
COXByteStream& COXByteStream::operator>>(int& v) { return Get(*this, v); }
COXByteStream& COXByteStream::operator>>(unsigned int& v) { return Get(*this, v); }

COXByteStream& COXByteStream::operator>>(long& v)
{
    int32_t t = 0;
    Get(*this, t);
    if (IsReadGood())
        v = t;
    return *this;
}

COXByteStream& COXByteStream::operator>>(unsigned long& v)
{
    uint32_t t = 0;
    Get(*this, t);
    if (IsReadGood())
        v = t;
    return *this;
}

COXByteStream& COXByteStream::operator>>(float& v) { return Get(*this, v); }
COXByteStream& COXByteStream::operator>>(double& v) { return Get(*this, v); }

int COXByteStream::WriteChar(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, char v)
{
    return StoreAt(pBuf, lBufSize, lOffset, v);
}

int COXByteStream::WriteUChar(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, unsigned char v)
{
    return StoreAt(pBuf, lBufSize, lOffset, v);
}

int COXByteStream::WriteShort(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, int16_t v)
{
    return StoreAt(pBuf, lBufSize, lOffset, v);
}

int COXByteStream::WriteUShort(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, uint16_t v)
{
    return StoreAt(pBuf, lBufSize, lOffset, v);
}

int COXByteStream::WriteInt(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, int32_t v)
{
    return StoreAt(pBuf, lBufSize, lOffset, v);
}

int COXByteStream::WriteUInt(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, uint32_t v)
{
    return StoreAt(pBuf, lBufSize, lOffset, v);
}

int COXByteStream::WriteLong(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, OXLONG v)
{
    return StoreAt(pBuf, lBufSize, lOffset, v);
}

int COXByteStream::WriteULong(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, OXDWORD v)
{
    return StoreAt(pBuf, lBufSize, lOffset, v);
}

int COXByteStream::WriteFloat(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, float v)
{
    return StoreAt(pBuf, lBufSize, lOffset, v);
}

int COXByteStream::WriteDouble(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, double v)
{
    return StoreAt(pBuf, lBufSize, lOffset, v);
}

char COXByteStream::ReadChar(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset)
{
    return FetchAt<char>(pBuf, lBufSize, lOffset);
}

unsigned char COXByteStream::ReadUChar(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset)
{
    return FetchAt<unsigned char>(pBuf, lBufSize, lOffset);
}

int16_t COXByteStream::ReadShort(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset)
{
    return FetchAt<int16_t>(pBuf, lBufSize, lOffset);
}

uint16_t COXByteStream::ReadUShort(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset)
{
    return FetchAt<uint16_t>(pBuf, lBufSize, lOffset);
}

int32_t COXByteStream::ReadInt(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset)
{
    return FetchAt<int32_t>(pBuf, lBufSize, lOffset);
}

uint32_t COXByteStream::ReadUInt(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset)
{
    return FetchAt<uint32_t>(pBuf, lBufSize, lOffset);
}

OXLONG COXByteStream::ReadLong(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset)
{
    return FetchAt<OXLONG>(pBuf, lBufSize, lOffset);
}

OXDWORD COXByteStream::ReadULong(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset)
{
    return FetchAt<OXDWORD>(pBuf, lBufSize, lOffset);
}

float COXByteStream::ReadFloat(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset)
{
    return FetchAt<float>(pBuf, lBufSize, lOffset);
}

double COXByteStream::ReadDouble(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset)
{
    return FetchAt<double>(pBuf, lBufSize, lOffset);
}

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

// The caller keeps lOffset inside pBuf.
template <typename T>
int StoreAt(unsigned char* pBuf, OXLONG lOffset, T v)
{
    OX_ASSERT(kUnit, pBuf);
    if (!pBuf)
        return 0;
    COXByteStream::Swap(&v, sizeof(v));
    std::memcpy(pBuf + lOffset, &v, sizeof(v));
    return static_cast<int>(sizeof(v));
}

template <typename T>
T FetchAt(const unsigned char* pBuf, OXLONG lOffset)
{
    OX_ASSERT(kUnit, pBuf);
    if (!pBuf)
        return T();
    T v;
    std::memcpy(&v, pBuf + lOffset, sizeof(v));
    COXByteStream::Swap(&v, sizeof(v));
    return v;
}

template <typename T>
int StoreAt(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, T v)
{
    const bool bFits = pBuf && InBounds(lBufSize, lOffset, sizeof(v));
    OX_ASSERT(kUnit, bFits);
    return bFits ? StoreAt(pBuf, lOffset, v) : 0;
}

template <typename T>
T FetchAt(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset)
{
    const bool bFits = pBuf && InBounds(lBufSize, lOffset, sizeof(T));
    OX_ASSERT(kUnit, bFits);
    return bFits ? FetchAt<T>(pBuf, lOffset) : T();
}

template <typename T>
COXByteStream& Put(COXByteStream& stream, T v)
{
    COXByteStream::Swap(&v, sizeof(v));
    stream.Write(&v, sizeof(v));
    return stream;
}

// The target changes only when the read took place, which a refused read
// of a stream without a bound does not latch: the position tells.
template <typename T>
bool Fetch(COXByteStream& stream, T& v)
{
    T t;
    const OXLONG lBefore = stream.Tell();
    stream.Read(&t, sizeof(t));
    if (stream.Tell() == lBefore)
        return false;
    COXByteStream::Swap(&t, sizeof(t));
    v = t;
    return true;
}

template <typename T>
COXByteStream& Get(COXByteStream& stream, T& v)
{
    Fetch(stream, v);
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
    : m_pBuf(nullptr), m_bBounded(true), m_lSize(0), m_lPos(0), m_bReadFailed(false), m_bWriteFailed(false)
{
    Reset(pBuf, lSize);
}

COXByteStream::COXByteStream(unsigned char* pBuf)
    : m_pBuf(nullptr), m_bBounded(false), m_lSize(0), m_lPos(0), m_bReadFailed(false), m_bWriteFailed(false)
{
    Reset(pBuf);
}

void COXByteStream::Reset(unsigned char* pBuf, OXLONG lSize)
{
    OX_ASSERT(kUnit, pBuf);
    OX_ASSERT(kUnit, lSize >= 0);
    Bind(pBuf, true, pBuf && lSize > 0 ? lSize : 0);
}

void COXByteStream::Reset(unsigned char* pBuf)
{
    OX_ASSERT(kUnit, pBuf);
    Bind(pBuf, false, 0);
}

void COXByteStream::Bind(unsigned char* pBuf, bool bBounded, OXLONG lSize)
{
    m_pBuf = pBuf;
    m_bBounded = bBounded;
    m_lSize = lSize;
    m_lPos = 0;
    m_bReadFailed = false;
    m_bWriteFailed = false;
}

OXLONG COXByteStream::Seek(OXLONG lPos)
{
    const OXLONG lOld = m_lPos;
    const bool bInside = !m_bBounded || InBounds(m_lSize, lPos, 0);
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
    // Without a bound the position wraps as the 32-bit sum it is.
    if (!m_bBounded)
        return Seek(static_cast<OXLONG>(static_cast<uint32_t>(m_lPos) + static_cast<uint32_t>(lCount)));
    const int64_t lPos = static_cast<int64_t>(m_lPos) + lCount;
    return Seek(lPos < 0 || lPos > m_lSize ? -1 : static_cast<OXLONG>(lPos));
}

bool COXByteStream::Admit(const void* pData, OXLONG lSize, bool& bFailed)
{
    if (bFailed)
        return false;
    OX_ASSERT(kUnit, pData);
    OX_ASSERT(kUnit, lSize >= 0);
    const bool bFits = m_bBounded ? InBounds(m_lSize, m_lPos, lSize) : m_pBuf && lSize >= 0;
    OX_ASSERT(kUnit, bFits);
    if (pData && bFits)
        return true;
    // A stream without a bound refuses only the caller's wrong call and goes
    // on with the next one.
    if (m_bBounded)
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
    if (Fetch(*this, t))
        v = t;
    return *this;
}

COXByteStream& COXByteStream::operator>>(unsigned long& v)
{
    uint32_t t = 0;
    if (Fetch(*this, t))
        v = t;
    return *this;
}

COXByteStream& COXByteStream::operator>>(float& v) { return Get(*this, v); }
COXByteStream& COXByteStream::operator>>(double& v) { return Get(*this, v); }

// Each value type's four single-value functions, with and without a bound.
#define OX_SINGLE_VALUE(Name, T)                                                                 \
    int COXByteStream::Write##Name(unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset, T v)    \
    {                                                                                            \
        return StoreAt(pBuf, lBufSize, lOffset, v);                                              \
    }                                                                                            \
    int COXByteStream::Write##Name(unsigned char* pBuf, OXLONG lOffset, T v)                     \
    {                                                                                            \
        return StoreAt(pBuf, lOffset, v);                                                        \
    }                                                                                            \
    T COXByteStream::Read##Name(const unsigned char* pBuf, OXLONG lBufSize, OXLONG lOffset)      \
    {                                                                                            \
        return FetchAt<T>(pBuf, lBufSize, lOffset);                                              \
    }                                                                                            \
    T COXByteStream::Read##Name(const unsigned char* pBuf, OXLONG lOffset)                       \
    {                                                                                            \
        return FetchAt<T>(pBuf, lOffset);                                                        \
    }

OX_SINGLE_VALUE(Char, char)
OX_SINGLE_VALUE(UChar, unsigned char)
OX_SINGLE_VALUE(Short, int16_t)
OX_SINGLE_VALUE(UShort, uint16_t)
OX_SINGLE_VALUE(Int, int32_t)
OX_SINGLE_VALUE(UInt, uint32_t)
OX_SINGLE_VALUE(Long, OXLONG)
OX_SINGLE_VALUE(ULong, OXDWORD)
OX_SINGLE_VALUE(Float, float)
OX_SINGLE_VALUE(Double, double)

#undef OX_SINGLE_VALUE

// Byte stream of the player modules: values are copied byte by byte and
// put into stream order with the byte-order function of the host.
#include "base/OXByteStream.h"

#include "base/OXTrace.h"

#include <cstring>

namespace {

constexpr char kUnit[] = "oxbtstr";

// Reports the caller errors of Read and Write; true when the run may be
// copied.
bool IsCopyable(const void* pData, OXLONG lSize)
{
    OX_ASSERT(kUnit, pData);
    OX_ASSERT(kUnit, lSize >= 0);
    return pData && lSize >= 0;
}

template <typename T>
int StoreAt(unsigned char* pBuf, OXLONG lOffset, T v)
{
    COXByteStream::Swap(&v, sizeof(v));
    std::memcpy(pBuf + lOffset, &v, sizeof(v));
    return static_cast<int>(sizeof(v));
}

template <typename T>
T FetchAt(const unsigned char* pBuf, OXLONG lOffset)
{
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

template <typename T>
COXByteStream& Get(COXByteStream& stream, T& v)
{
    stream.Read(&v, sizeof(v));
    COXByteStream::Swap(&v, sizeof(v));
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

COXByteStream::COXByteStream(unsigned char* pBuf) : m_pBuf(pBuf), m_lPos(0)
{
    OX_ASSERT(kUnit, pBuf);
}

void COXByteStream::Reset(unsigned char* pBuf)
{
    OX_ASSERT(kUnit, pBuf);
    m_pBuf = pBuf;
    m_lPos = 0;
}

OXLONG COXByteStream::Seek(OXLONG lPos)
{
    OXLONG lOld = m_lPos;
    m_lPos = lPos;
    return lOld;
}

OXLONG COXByteStream::Skip(OXLONG lCount)
{
    OXLONG lOld = m_lPos;
    m_lPos += lCount;
    return lOld;
}

void COXByteStream::Write(const void* pData, OXLONG lSize)
{
    if (lSize == 0 || !IsCopyable(pData, lSize))
        return;
    std::memcpy(m_pBuf + m_lPos, pData, static_cast<size_t>(lSize));
    m_lPos += lSize;
}

void COXByteStream::Read(void* pData, OXLONG lSize)
{
    if (lSize == 0 || !IsCopyable(pData, lSize))
        return;
    std::memcpy(pData, m_pBuf + m_lPos, static_cast<size_t>(lSize));
    m_lPos += lSize;
}

COXByteStream& COXByteStream::operator<<(char v)
{
    m_pBuf[m_lPos++] = static_cast<unsigned char>(v);
    return *this;
}

COXByteStream& COXByteStream::operator<<(unsigned char v)
{
    m_pBuf[m_lPos++] = v;
    return *this;
}

COXByteStream& COXByteStream::operator<<(short v) { return Put(*this, static_cast<int16_t>(v)); }
COXByteStream& COXByteStream::operator<<(unsigned short v) { return Put(*this, static_cast<uint16_t>(v)); }
COXByteStream& COXByteStream::operator<<(int v) { return Put(*this, static_cast<int32_t>(v)); }
COXByteStream& COXByteStream::operator<<(unsigned int v) { return Put(*this, static_cast<uint32_t>(v)); }
COXByteStream& COXByteStream::operator<<(long v) { return Put(*this, static_cast<int32_t>(v)); }
COXByteStream& COXByteStream::operator<<(unsigned long v) { return Put(*this, static_cast<uint32_t>(v)); }
COXByteStream& COXByteStream::operator<<(float v) { return Put(*this, v); }
COXByteStream& COXByteStream::operator<<(double v) { return Put(*this, v); }

COXByteStream& COXByteStream::operator>>(char& v)
{
    v = static_cast<char>(m_pBuf[m_lPos++]);
    return *this;
}

COXByteStream& COXByteStream::operator>>(unsigned char& v)
{
    v = m_pBuf[m_lPos++];
    return *this;
}

COXByteStream& COXByteStream::operator>>(short& v) { return Get(*this, v); }
COXByteStream& COXByteStream::operator>>(unsigned short& v) { return Get(*this, v); }
COXByteStream& COXByteStream::operator>>(int& v) { return Get(*this, v); }
COXByteStream& COXByteStream::operator>>(unsigned int& v) { return Get(*this, v); }

COXByteStream& COXByteStream::operator>>(long& v)
{
    int32_t t = 0;
    Get(*this, t);
    v = t;
    return *this;
}

COXByteStream& COXByteStream::operator>>(unsigned long& v)
{
    uint32_t t = 0;
    Get(*this, t);
    v = t;
    return *this;
}

COXByteStream& COXByteStream::operator>>(float& v) { return Get(*this, v); }
COXByteStream& COXByteStream::operator>>(double& v) { return Get(*this, v); }

int COXByteStream::WriteChar(unsigned char* pBuf, OXLONG lOffset, char v) { return StoreAt(pBuf, lOffset, v); }
int COXByteStream::WriteUChar(unsigned char* pBuf, OXLONG lOffset, unsigned char v) { return StoreAt(pBuf, lOffset, v); }
int COXByteStream::WriteShort(unsigned char* pBuf, OXLONG lOffset, int16_t v) { return StoreAt(pBuf, lOffset, v); }
int COXByteStream::WriteUShort(unsigned char* pBuf, OXLONG lOffset, uint16_t v) { return StoreAt(pBuf, lOffset, v); }
int COXByteStream::WriteInt(unsigned char* pBuf, OXLONG lOffset, int32_t v) { return StoreAt(pBuf, lOffset, v); }
int COXByteStream::WriteUInt(unsigned char* pBuf, OXLONG lOffset, uint32_t v) { return StoreAt(pBuf, lOffset, v); }
int COXByteStream::WriteLong(unsigned char* pBuf, OXLONG lOffset, OXLONG v) { return StoreAt(pBuf, lOffset, v); }
int COXByteStream::WriteULong(unsigned char* pBuf, OXLONG lOffset, OXDWORD v) { return StoreAt(pBuf, lOffset, v); }
int COXByteStream::WriteFloat(unsigned char* pBuf, OXLONG lOffset, float v) { return StoreAt(pBuf, lOffset, v); }
int COXByteStream::WriteDouble(unsigned char* pBuf, OXLONG lOffset, double v) { return StoreAt(pBuf, lOffset, v); }

char COXByteStream::ReadChar(const unsigned char* pBuf, OXLONG lOffset) { return FetchAt<char>(pBuf, lOffset); }
unsigned char COXByteStream::ReadUChar(const unsigned char* pBuf, OXLONG lOffset) { return FetchAt<unsigned char>(pBuf, lOffset); }
int16_t COXByteStream::ReadShort(const unsigned char* pBuf, OXLONG lOffset) { return FetchAt<int16_t>(pBuf, lOffset); }
uint16_t COXByteStream::ReadUShort(const unsigned char* pBuf, OXLONG lOffset) { return FetchAt<uint16_t>(pBuf, lOffset); }
int32_t COXByteStream::ReadInt(const unsigned char* pBuf, OXLONG lOffset) { return FetchAt<int32_t>(pBuf, lOffset); }
uint32_t COXByteStream::ReadUInt(const unsigned char* pBuf, OXLONG lOffset) { return FetchAt<uint32_t>(pBuf, lOffset); }
OXLONG COXByteStream::ReadLong(const unsigned char* pBuf, OXLONG lOffset) { return FetchAt<OXLONG>(pBuf, lOffset); }
OXDWORD COXByteStream::ReadULong(const unsigned char* pBuf, OXLONG lOffset) { return FetchAt<OXDWORD>(pBuf, lOffset); }
float COXByteStream::ReadFloat(const unsigned char* pBuf, OXLONG lOffset) { return FetchAt<float>(pBuf, lOffset); }
double COXByteStream::ReadDouble(const unsigned char* pBuf, OXLONG lOffset) { return FetchAt<double>(pBuf, lOffset); }

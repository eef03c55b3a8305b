// Byte streams of the base class library.
#include "platform/trvbase/TRVStream.h"

#include <cstring>
#include <utility>

// Moves bytes between memory and fixed-width integers or length-prefixed strings. The data stream
// builds an integer in a four-byte scratch array in the chosen byte order and passes it through
// ReadRaw or WriteRaw, which call the attached memory stream and clear m_bOk when fewer bytes move
// than asked. Nothing sets that flag again, so a caller can run a whole sequence and test IsOk
// once at the end. Output goes either to the caller's fixed block or to a growing vector, whose
// outgrown blocks are kept so that earlier views stay readable.
TRVMemoryInputStream::TRVMemoryInputStream(const void* pData, size_t nSize)
    : m_pData(static_cast<const uint8_t*>(pData)), m_nSize(pData ? nSize : 0)
{
}

size_t TRVMemoryInputStream::Read(void* pBuffer, size_t n)
{
    size_t take = n < m_nSize - m_nPos ? n : m_nSize - m_nPos;
    if (take) {
        std::memcpy(pBuffer, m_pData + m_nPos, take);
        m_nPos += take;
    }
    return take;
}

TRVMemoryOutputStream::TRVMemoryOutputStream(void* pBuffer, size_t nSize)
    : m_pFixed(static_cast<uint8_t*>(pBuffer)), m_nFixedSize(pBuffer ? nSize : 0)
{
}

size_t TRVMemoryOutputStream::Write(const void* pData, size_t n)
{
    if (m_pFixed) {
        // A fixed buffer takes what fits: with 5 bytes of which 4 are used, a 2-byte write stores
        // one and returns 1.
        size_t take = n < m_nFixedSize - m_nPos ? n : m_nFixedSize - m_nPos;
        if (take)
            std::memcpy(m_pFixed + m_nPos, pData, take);
        m_nPos += take;
        return take;
    }
    // A buffer that cannot grow writes nothing: the data stream then fails
    // its write instead of unwinding through its caller.
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    try {
        if (n > m_grown.capacity() - m_grown.size()) {
            // Bytes handed out before stay valid: the block outgrown is
            // kept, and the new one takes a copy of it.
            if (n > m_grown.max_size() - m_grown.size())
                return 0;
            const size_t nWanted = m_grown.size() + n;
            const size_t nDouble = m_grown.capacity() * 2;
            std::vector<uint8_t> larger;
            larger.reserve(nDouble > nWanted ? nDouble : nWanted);
            larger.assign(m_grown.begin(), m_grown.end());
            if (m_grown.capacity()) {
                // The slot is reserved before the move, so a failed allocation leaves m_grown
                // whole. Moving a vector keeps its heap block at the same address.
                m_outgrown.reserve(m_outgrown.size() + 1);
                m_outgrown.push_back(std::move(m_grown));
            }
            m_grown = std::move(larger);
        }
        m_grown.insert(m_grown.end(), p, p + n);
    } catch (...) {
        return 0;
    }
    m_nPos += n;
    return n;
}

TRVStreamBuffer* TRVMemoryOutputStream::GetOutputStreamBuffer()
{
    // One view object is reused, so a later call changes what an earlier returned pointer shows.
    m_view = m_pFixed ? TRVStreamBuffer(m_pFixed, m_nPos)
                      : TRVStreamBuffer(m_grown.empty() ? nullptr : m_grown.data(), m_grown.size());
    return &m_view;
}

TRVDataStream::TRVDataStream(TRVInputStream& in) : m_pIn(&in) {}

TRVDataStream::TRVDataStream(TRVOutputStream& out) : m_pOut(&out) {}

bool TRVDataStream::ReadRaw(uint8_t* p, size_t n)
{
    if (!m_bOk || !m_pIn) {
        m_bOk = false;
        std::memset(p, 0, n);
        return false;
    }
    size_t got = m_pIn->Read(p, n);
    if (got != n) {
        std::memset(p + got, 0, n - got);
        m_bOk = false;
        return false;
    }
    return true;
}

void TRVDataStream::WriteRaw(const uint8_t* p, size_t n)
{
    if (!m_bOk || !m_pOut) {
        m_bOk = false;
        return;
    }
    if (m_pOut->Write(p, n) != n)
        m_bOk = false;
}

uint64_t TRVDataStream::ReadUnsigned(size_t n)
{
    uint8_t b[4];
    if (!ReadRaw(b, n))
        return 0;
    uint64_t v = 0;
    // Big-endian bytes 12 34: i = 0 takes b[1] = 0x34, i = 1 adds b[0] = 0x12 shifted by 8, giving
    // 0x1234.
    for (size_t i = 0; i < n; ++i)
        v |= uint64_t(b[m_bBigEndian ? n - 1 - i : i]) << (8 * i);
    return v;
}

void TRVDataStream::WriteUnsigned(uint64_t v, size_t n)
{
    uint8_t b[4];
    for (size_t i = 0; i < n; ++i)
        b[m_bBigEndian ? n - 1 - i : i] = uint8_t(v >> (8 * i));
    WriteRaw(b, n);
}

uint8_t TRVDataStream::Read8() { return uint8_t(ReadUnsigned(1)); }
uint16_t TRVDataStream::Read16() { return uint16_t(ReadUnsigned(2)); }
uint32_t TRVDataStream::Read32() { return uint32_t(ReadUnsigned(4)); }
void TRVDataStream::Write8(uint8_t v) { WriteUnsigned(v, 1); }
void TRVDataStream::Write16(uint16_t v) { WriteUnsigned(v, 2); }
void TRVDataStream::Write32(uint32_t v) { WriteUnsigned(v, 4); }

void TRVDataStream::Read8(void* pBuffer, size_t n)
{
    if (n)
        ReadRaw(static_cast<uint8_t*>(pBuffer), n);
}

void TRVDataStream::Write8(const void* pData, size_t n)
{
    if (n)
        WriteRaw(static_cast<const uint8_t*>(pData), n);
}

TRVDataStream& TRVDataStream::operator>>(TRVString& v)
{
    uint32_t len = Read32();
    v.Empty();
    if (!m_bOk)
        return *this;
    if (len > GetRemaining()) {
        m_bOk = false;
        return *this;
    }
    // Read into a separate string, so a failed read leaves v empty. With len 0, GetData is null
    // and Read8 skips the call.
    TRVString text(char(0), len);
    Read8(text.GetData(), len);
    if (m_bOk)
        v = text;
    return *this;
}

TRVDataStream& TRVDataStream::operator<<(const TRVString& v)
{
    Write32(uint32_t(v.Len()));
    Write8(v.c_str(), v.Len());
    return *this;
}

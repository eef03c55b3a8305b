// The byte streams and the packet cutter.
#include "appshare/protocol/stream/XhStream.h"

#include "base/OXTrace.h"
#include "common/LittleEndian.h"

#include <cstring>

namespace appshare {

namespace {

// Keeps a growable write buffer and a bounds-checked reader, and cuts length-prefixed packets off
// the front of the buffer. Bytes enter through Write, or through XhReserve followed by Commit once
// the room is filled. XhCutPackets then passes whole packets to a sink and removes them; the
// head's length survives between calls, so a partial packet can wait for more bytes. In the write
// stream one number is both position and end of data, so whoever seeks back to patch a field must
// seek forward again or lose the tail.
constexpr char kUnit[] = "XhStream.cpp";

int32_t ReadLength(const uint8_t* p)
{
    return int32_t(LeRead32(p));
}

}  // namespace

CXhWStream::CXhWStream(int32_t lAllocGrid) : m_lAllocGrid(lAllocGrid > 0 ? lAllocGrid : 1) {}

int32_t CXhWStream::Seek(int32_t offset, int orgin)
{
    int64_t pos = m_lPos;
    if (orgin == 0)
        pos = offset;
    else if (orgin == 1 || orgin == 2)
        pos = int64_t(m_lPos) + offset;
    if (pos >= 0 && pos <= m_DynaMem.m_lSize)
        m_lPos = int32_t(pos);
    return m_lPos;
}

int32_t CXhWStream::SafeGrow(int32_t lSize)
{
    if (lSize <= m_DynaMem.m_lSize)
        return m_DynaMem.m_lSize;
    // Rounds up to whole steps: with a step of 16, 17 bytes give (17 + 15) / 16 * 16 = 32. The sum
    // is 64-bit because it can pass INT32_MAX.
    const int64_t grown = (int64_t(lSize) + m_lAllocGrid - 1) / m_lAllocGrid * m_lAllocGrid;
    if (grown > INT32_MAX)
        return 0;
    const int32_t old = m_DynaMem.m_lSize;
    if (m_DynaMem.Realloc(int32_t(grown)) == 0)
        return 0;
    // Seek and Commit can take in bytes nobody wrote, so the gained part must not hold leftovers.
    std::memset(m_DynaMem.m_lpBuffer + old, 0, size_t(grown - old));
    return int32_t(grown);
}

int32_t CXhWStream::Write(const void* lpBuffer, int32_t lSize)
{
    // The room left is tested by subtraction before m_lPos + lSize is formed, as that sum could
    // overflow.
    if (!lpBuffer || lSize <= 0 || lSize > INT32_MAX - m_lPos || SafeGrow(m_lPos + lSize) == 0)
        return 0;
    std::memcpy(m_DynaMem.m_lpBuffer + m_lPos, lpBuffer, size_t(lSize));
    m_lPos += lSize;
    return lSize;
}

int32_t CXhWStream::Read(void*, int32_t)
{
    return 0;
}

int32_t CXhWStream::Read(void* lpBuffer, int32_t lSize, int32_t offset)
{
    if (lSize < 0 || offset < 0 || int64_t(offset) + lSize > m_lPos)
        return 0;
    if (lpBuffer && lSize > 0)
        std::memcpy(lpBuffer, m_DynaMem.m_lpBuffer + offset, size_t(lSize));
    return lSize;
}

int32_t CXhWStream::Remove(int32_t lSize, int32_t offset)
{
    if (lSize < 1 || offset < 0 || int64_t(offset) + lSize > m_lPos)
        return 0;
    uint8_t* p = m_DynaMem.m_lpBuffer;
    std::memmove(p + offset, p + offset + lSize, size_t(m_lPos - offset - lSize));
    m_lPos -= lSize;
    return lSize;
}

bool CXhWStream::Commit(int32_t lSize)
{
    if (lSize < 0 || int64_t(m_lPos) + lSize > m_DynaMem.m_lSize)
        return false;
    m_lPos += lSize;
    return true;
}

// A null buffer gets size 0, so the bounds checks of the reads refuse any length above 0.
CXhRStream::CXhRStream(const uint8_t* lpBuffer, int32_t lSize) : m_lSize(lSize < 0 ? 0 : lSize), m_lpBuffer(lpBuffer)
{
    OX_ASSERT(kUnit, lpBuffer != nullptr && lSize > 0);
    if (!lpBuffer)
        m_lSize = 0;
}

int32_t CXhRStream::Seek(int32_t offset, int orgin)
{
    int64_t pos = m_lPos;
    if (orgin == 0)
        pos = offset;
    else if (orgin == 1)
        pos = int64_t(m_lPos) + offset;
    else if (orgin == 2)
        pos = int64_t(m_lSize) - 1 + offset;
    if (pos >= 0 && pos <= m_lSize)
        m_lPos = int32_t(pos);
    return m_lPos;
}

// A null lpBuffer skips lSize bytes: the position advances without a copy.
int32_t CXhRStream::Read(void* lpBuffer, int32_t lSize)
{
    if (lSize < 0 || int64_t(m_lPos) + lSize > m_lSize)
        return 0;
    if (lpBuffer && lSize > 0)
        std::memcpy(lpBuffer, m_lpBuffer + m_lPos, size_t(lSize));
    m_lPos += lSize;
    return lSize;
}

int32_t CXhRStream::Read(void* lpBuffer, int32_t lSize, int32_t offset)
{
    if (lSize < 0 || offset < 0 || int64_t(offset) + lSize > m_lPos)
        return 0;
    if (lpBuffer && lSize > 0)
        std::memcpy(lpBuffer, m_lpBuffer + offset, size_t(lSize));
    return lSize;
}

bool CXhRStream::ReadU16(uint16_t& v)
{
    uint8_t b[2];
    if (Read(b, 2) != 2)
        return false;
    v = LeRead16(b);
    return true;
}

bool CXhRStream::ReadI16(int16_t& v)
{
    uint16_t u;
    if (!ReadU16(u))
        return false;
    v = int16_t(u);
    return true;
}

bool CXhRStream::ReadU32(uint32_t& v)
{
    uint8_t b[4];
    if (Read(b, 4) != 4)
        return false;
    v = LeRead32(b);
    return true;
}

// The search stops at the end of the data. The position stays put, so a caller moves past the text
// by seeking *pLen + 1.
const char* CXhRStream::PeekString(int32_t* pLen) const
{
    if (!m_lpBuffer || m_lPos >= m_lSize)
        return nullptr;
    const void* end = std::memchr(m_lpBuffer + m_lPos, 0, size_t(m_lSize - m_lPos));
    if (!end)
        return nullptr;
    if (pLen)
        *pLen = int32_t(static_cast<const uint8_t*>(end) - (m_lpBuffer + m_lPos));
    return reinterpret_cast<const char*>(m_lpBuffer + m_lPos);
}

uint8_t* XhReserve(CXhWStream& stream, int32_t n)
{
    const int32_t have = stream.GetBufferSize();
    if (n < 0 || n > INT32_MAX - have || stream.SafeGrow(have + n) == 0)
        return nullptr;
    // The buffer is fetched only after SafeGrow, since growing may replace it.
    return stream.GetBuffer() + have;
}

uint8_t* CXhPacketCutter::Reserve(int32_t n)
{
    return XhReserve(m_stream, n);
}

bool CXhPacketCutter::Append(const uint8_t* p, int32_t n)
{
    // Write answers 0 for an empty run as it does for a failure, so an empty append is settled
    // here.
    if (n == 0)
        return true;
    return m_stream.Write(p, n) == n;
}

void CXhPacketCutter::Reset()
{
    m_stream.Remove(m_stream.GetBufferSize(), 0);
    m_lPacketSize = 0;
    m_bBroken = false;
}

int XhCutPackets(CXhWStream& stream, int32_t& lPacketSize, int32_t lMinPacket, IXhPacketSink* pSink)
{
    const uint8_t* data = stream.GetBuffer();
    int32_t remain = stream.GetBufferSize();
    int32_t offset = 0;
    int delivered = 0;
    // Five bytes are needed, one more than the length field: a lone 4-byte packet waits until
    // another byte follows.
    if (lPacketSize == 0 && remain > 4)
        lPacketSize = ReadLength(data);
    while (lPacketSize > 0 && lPacketSize <= remain) {
        if (lPacketSize < lMinPacket || lPacketSize > kXhMaxPacket)
            break;
        // The sink sees the stream's own buffer, so it must copy what it keeps and leave the
        // stream alone during the call. Its return value is ignored.
        if (pSink)
            pSink->OnPacket(data + offset, uint32_t(lPacketSize));
        ++delivered;
        offset += lPacketSize;
        remain -= lPacketSize;
        lPacketSize = remain < 5 ? 0 : ReadLength(data + offset);
    }
    // One removal after the loop moves the rest once, not once per packet. With 6- and 9-byte
    // packets and 3 bytes of a third, offset is 15 and 3 bytes stay.
    if (delivered > 0)
        stream.Remove(offset, 0);
    // A length that cannot be a packet would stall the stream for good (or
    // make it grow without end): the stream is broken.
    if (remain > 4 && (lPacketSize < lMinPacket || lPacketSize > kXhMaxPacket))
        return -1;
    return delivered;
}

int CXhPacketCutter::Pack(IXhPacketSink* pSink)
{
    if (m_bBroken)
        return -1;
    const int delivered = XhCutPackets(m_stream, m_lPacketSize, m_lMinPacket, pSink);
    // The failure sticks until Reset, and the -1 hides how many packets this call delivered before
    // the bad length.
    m_bBroken = delivered < 0;
    return delivered;
}

}  // namespace appshare

// The module's in-memory byte streams: a growable write stream and a read
// stream over a borrowed buffer, and the cutter that turns the extension's
// length-prefixed byte stream into whole packets.
#pragma once

#include "docshare/gdi/x11/XTimerBase.h"

#include <cstdint>

namespace appshare {

// Sizes and offsets are signed 32-bit. Origins of Seek: 0 from the start,
// 1 from the position, 2 from the end (see each stream).
class CXhStream {
public:
    virtual ~CXhStream() = default;
    virtual int32_t Seek(int32_t offset, int orgin) = 0;
    virtual int32_t Tell() = 0;
    virtual int32_t Write(const void* lpBuffer, int32_t lSize) = 0;
    virtual int32_t Read(void* lpBuffer, int32_t lSize) = 0;
    virtual int32_t Read(void* lpBuffer, int32_t lSize, int32_t offset) = 0;
    virtual int32_t Remove(int32_t lSize, int32_t offset) = 0;
    virtual int32_t SafeGrow(int32_t lSize) = 0;
    virtual uint8_t* GetBuffer() = 0;
    virtual int32_t GetBufferSize() = 0;
};

// A growable write stream; the position is also the data size. The buffer
// is a whole multiple of the growth step; bytes it gains are zeroed.
class CXhWStream : public CXhStream {
public:
    explicit CXhWStream(int32_t lAllocGrid);

    // Origin 0 sets the position, 1 and 2 add the offset. A position below
    // 0 or past the buffer is refused (the position stays). The position.
    int32_t Seek(int32_t offset, int orgin) override;
    int32_t Tell() override { return m_lPos; }
    // lSize, or 0 (nothing written) when the buffer cannot grow.
    int32_t Write(const void* lpBuffer, int32_t lSize) override;
    // Always 0: a write stream is not read sequentially.
    int32_t Read(void* lpBuffer, int32_t lSize) override;
    // lSize when offset + lSize does not pass the data (a null buffer only
    // asks), else 0.
    int32_t Read(void* lpBuffer, int32_t lSize, int32_t offset) override;
    // Cuts lSize bytes at offset out of the data; lSize, or 0 when the run
    // is empty or passes the data.
    int32_t Remove(int32_t lSize, int32_t offset) override;
    // The buffer size holding at least lSize bytes; 0 when it cannot grow.
    int32_t SafeGrow(int32_t lSize) override;
    uint8_t* GetBuffer() override { return m_DynaMem.m_lpBuffer; }
    int32_t GetBufferSize() override { return m_lPos; }
    // Bytes written behind the data by someone else (a socket read) join it.
    // False when they do not fit in the buffer.
    bool Commit(int32_t lSize);

private:
    int32_t m_lPos = 0;
    int32_t m_lAllocGrid;
    CXhDynamicMemory m_DynaMem;
};

// A read stream over a buffer it does not own.
class CXhRStream : public CXhStream {
public:
    CXhRStream(const uint8_t* lpBuffer, int32_t lSize);

    // Origin 0 sets the position, 1 adds the offset, 2 sets it to
    // size - 1 + offset. A position below 0 or past the data is refused.
    int32_t Seek(int32_t offset, int orgin) override;
    int32_t Tell() override { return m_lPos; }
    int32_t Write(const void*, int32_t) override { return 0; }
    // lSize, copied and the position advanced; 0 when fewer bytes remain.
    int32_t Read(void* lpBuffer, int32_t lSize) override;
    // lSize when offset + lSize does not pass the read position (a null
    // buffer only asks), else 0.
    int32_t Read(void* lpBuffer, int32_t lSize, int32_t offset) override;
    int32_t Remove(int32_t, int32_t) override { return 0; }
    int32_t SafeGrow(int32_t) override { return 0; }
    uint8_t* GetBuffer() override { return const_cast<uint8_t*>(m_lpBuffer); }
    int32_t GetBufferSize() override { return m_lSize; }

    // Bytes left behind the position.
    int32_t Remaining() const { return m_lSize - m_lPos; }
    // Little-endian fields; false (position unchanged) when they do not fit.
    bool ReadU16(uint16_t& v);
    bool ReadI16(int16_t& v);
    bool ReadU32(uint32_t& v);
    // The 0-terminated text at the position, with its terminator inside the
    // data; null when there is none. Its length goes to *pLen.
    const char* PeekString(int32_t* pLen) const;

private:
    int32_t m_lPos = 0;
    int32_t m_lSize;
    const uint8_t* m_lpBuffer;
};

// Receiver of whole packets.
class IXhPacketSink {
public:
    virtual int OnPacket(const uint8_t* lpBuffer, uint32_t nSize) = 0;

protected:
    ~IXhPacketSink() = default;
};

// The longest packet a byte stream of packets takes.
constexpr int32_t kXhMaxPacket = 16 * 1024 * 1024;

// Room for n more bytes behind a write stream's data; null when it cannot
// grow. The stream's Commit(n) then adds what was written there.
uint8_t* XhReserve(CXhWStream& stream, int32_t n);

// Cuts the packets that each begin with their signed 32-bit little-endian
// length (the length field included) out of the front of a stream: hands
// every whole one to the sink in order, removes them and keeps the rest;
// lPacketSize is the length field of the packet at the head, 0 while not
// yet read (fewer than 5 bytes). The number of packets delivered, or -1 once
// a length below lMinPacket or above kXhMaxPacket was read: the stream
// cannot be cut any further.
int XhCutPackets(CXhWStream& stream, int32_t& lPacketSize, int32_t lMinPacket, IXhPacketSink* pSink);

// A stream of such packets with its head's length, cut as it fills.
class CXhPacketCutter {
public:
    // Packets longer than this break the stream.
    static constexpr int32_t kMaxPacket = kXhMaxPacket;

    // lMinPacket: the shortest length that is a packet (shorter ones break
    // the stream); the extension's link takes 1, a packet then being
    // shorter than its own length field.
    explicit CXhPacketCutter(int32_t lGrowStep, int32_t lMinPacket = 4)
        : m_stream(lGrowStep), m_lMinPacket(lMinPacket < 1 ? 1 : lMinPacket)
    {
    }

    // Room for n more bytes behind the buffered data; null when the buffer
    // cannot grow. Commit(n) then adds what was written there.
    uint8_t* Reserve(int32_t n);
    bool Commit(int32_t n) { return m_stream.Commit(n); }
    // Appends bytes; false when the buffer cannot grow.
    bool Append(const uint8_t* p, int32_t n);
    // Hands every whole buffered packet to the sink in order and keeps the
    // rest. The number of packets delivered, or -1 once a length field
    // below the shortest packet or above kMaxPacket was read: the stream
    // cannot be cut any further and the link must be dropped.
    int Pack(IXhPacketSink* pSink);

    // Drops everything buffered; a broken stream can be cut again.
    void Reset();
    bool IsBroken() const { return m_bBroken; }
    int32_t PacketSize() const { return m_lPacketSize; }
    CXhWStream& Stream() { return m_stream; }

private:
    CXhWStream m_stream;
    int32_t m_lMinPacket;
    int32_t m_lPacketSize = 0;
    bool m_bBroken = false;
};

}  // namespace appshare

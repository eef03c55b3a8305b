// The wire primitives of the sharing engine: byte order, single-value read
// and write cursors, the engine's memory, the bounded write archive, the
// packet head and the small records every PDU is built from. The sharing
// stream is little-endian throughout.
#pragma once

#include "common/LittleEndian.h"
#include "docshare/gdi/x11/TsRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace appshare {

// 1 when the machine stores the least significant byte first; 1 until the
// first test.
extern int g_nLittleEndian;

int TSTestLittleEndian();
// Reverses values of at most 4 bytes on a machine that is not little-endian;
// longer values (patterns, byte strings) stay as they are.
void TSSwapByteOrder(void* lpData, uint32_t size);
const uint8_t* TSReadStream(const uint8_t* src, void* dst, uint32_t size);
uint8_t* TSWriteStream(uint8_t* dst, const void* src, uint32_t size);
uint8_t* TSWriteBYTE(uint8_t* dst, uint8_t value);
uint8_t* TSWriteWORD(uint8_t* dst, uint16_t value);
uint8_t* TSWriteDWORD(uint8_t* dst, uint32_t value);
const uint8_t* TSReadBYTE(const uint8_t* src, uint8_t* dst);
const uint8_t* TSReadWORD(const uint8_t* src, uint16_t* dst);
const uint8_t* TSReadDWORD(const uint8_t* src, uint32_t* dst);

// Little-endian loads of outside bytes whose length the caller checked.
inline uint16_t TSLoadWORD(const uint8_t* p)
{
    return LeRead16(p);
}
inline uint32_t TSLoadDWORD(const uint8_t* p)
{
    return LeRead32(p);
}

// Bytes of one bitmap or mask row: padded to a multiple of 4.
constexpr uint64_t TSRowBytes(uint64_t width, uint64_t bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// Every allocation of the protocol engine goes through these: records that
// one part allocates are freed by another.
void* TShAllocMem(uint32_t size);
void TShFreeMem(void* lpMem);
void* TShReallocMem(void* lpMem, uint32_t size);
// Where TShAllocMem and TShReallocMem take memory from: the C heap, unless a
// test puts functions of its own in (null for both: the C heap again).
// Their blocks must be ones free releases. No library code calls it.
void TShPSetMemoryFunctions(void* (*pfnAlloc)(uint32_t), void* (*pfnRealloc)(void*, uint32_t));

// A write cursor over caller memory; owns nothing. Once a value does not
// fit, the archive refuses everything after it, so that no later, smaller
// field lands behind the gap.
class TSMemArchive {
public:
    TSMemArchive(uint8_t* lpBuffer, uint32_t size, uint32_t reserved = 0);

    // Appends the bytes (converted when bSwap is set) and answers their
    // count, or writes nothing, asserts and answers 0.
    uint32_t SerializeTo(const void* lpDataBuffer, uint32_t dwDataBufferSize, int bSwap);
    // True once a value was refused.
    bool IsFull() const { return m_bFull; }

    uint8_t* lpBuffer;
    uint32_t dwArchiveSize;
    uint32_t dwBufferSize;

private:
    bool m_bFull = false;
};

// Reads the fields of a record in wire order from bytes the caller checked.
class TSFieldReader {
public:
    explicit TSFieldReader(const uint8_t* p) : m_p(p) {}

    void operator()(uint8_t& v) { v = *m_p++; }
    void operator()(int8_t& v) { v = int8_t(*m_p++); }
    void operator()(uint16_t& v)
    {
        v = TSLoadWORD(m_p);
        m_p += 2;
    }
    void operator()(int16_t& v)
    {
        v = int16_t(TSLoadWORD(m_p));
        m_p += 2;
    }
    void operator()(uint32_t& v)
    {
        v = TSLoadDWORD(m_p);
        m_p += 4;
    }
    void operator()(int32_t& v)
    {
        v = int32_t(TSLoadDWORD(m_p));
        m_p += 4;
    }
    // Records of the GDI core read themselves.
    void operator()(TSColor& c) { Own(c); }
    void operator()(TSColorRGB& c) { Own(c); }
    void operator()(TSPoint16& p) { Own(p); }
    void operator()(TSRect16& r) { Own(r); }
    void operator()(TSBrush& b) { Own(b); }
    // Records of this engine list their own fields.
    template <class R>
    auto operator()(R& r) -> decltype(R::Fields(r, *this), void())
    {
        R::Fields(r, *this);
    }
    void Bytes(uint8_t* dst, uint32_t n)
    {
        std::memcpy(dst, m_p, n);
        m_p += n;
    }
    const uint8_t* Position() const { return m_p; }
    template <class... T>
    void Each(T&... v)
    {
        ((*this)(v), ...);
    }

private:
    template <class R>
    void Own(R& r)
    {
        r.SerializeFrom(m_p);
        m_p += R::GetPDUSize();
    }
    const uint8_t* m_p;
};

// Appends the fields of a record in wire order to an archive.
class TSFieldWriter {
public:
    explicit TSFieldWriter(TSMemArchive& ar) : m_ar(ar) {}

    void operator()(const uint8_t& v) { m_ar.SerializeTo(&v, 1, 0); }
    void operator()(const int8_t& v) { m_ar.SerializeTo(&v, 1, 0); }
    void operator()(const uint16_t& v) { Le(v, 2); }
    void operator()(const int16_t& v) { Le(uint16_t(v), 2); }
    void operator()(const uint32_t& v) { Le(v, 4); }
    void operator()(const int32_t& v) { Le(uint32_t(v), 4); }
    // Records of the GDI core append themselves (their SerializeTo below).
    void operator()(const TSColor& c) { c.SerializeTo(m_ar); }
    void operator()(const TSColorRGB& c) { c.SerializeTo(m_ar); }
    void operator()(const TSPoint16& p) { p.SerializeTo(m_ar); }
    void operator()(const TSRect16& r) { r.SerializeTo(m_ar); }
    void operator()(const TSBrush& b) { b.SerializeTo(m_ar); }
    template <class R>
    auto operator()(const R& r) -> decltype(R::Fields(r, *this), void())
    {
        R::Fields(r, *this);
    }
    void Bytes(const uint8_t* src, uint32_t n) { m_ar.SerializeTo(src, n, 0); }
    template <class... T>
    void Each(const T&... v)
    {
        ((*this)(v), ...);
    }

private:
    void Le(uint32_t v, uint32_t n)
    {
        uint8_t b[4];
        LeWrite32(b, v);
        m_ar.SerializeTo(b, n, 0);
    }
    TSMemArchive& m_ar;
};

// Counts the wire bytes of a record's fields.
class TSFieldSizer {
public:
    template <class T>
    constexpr auto operator()(const T&) -> std::enable_if_t<std::is_integral_v<T>>
    {
        size += sizeof(T);
    }
    constexpr void operator()(const TSColor&) { size += TSColor::GetPDUSize(); }
    constexpr void operator()(const TSColorRGB&) { size += TSColorRGB::GetPDUSize(); }
    constexpr void operator()(const TSPoint16&) { size += TSPoint16::GetPDUSize(); }
    constexpr void operator()(const TSRect16&) { size += TSRect16::GetPDUSize(); }
    constexpr void operator()(const TSBrush&) { size += TSBrush::GetPDUSize(); }
    template <class R>
    constexpr auto operator()(const R& r) -> decltype(R::Fields(r, *this), void())
    {
        R::Fields(r, *this);
    }
    constexpr void Bytes(const uint8_t*, uint32_t n) { size += n; }

    uint32_t size = 0;
};

// Writes a record's 8- and 16-bit fields as a compiler lays them out in
// memory: each 16-bit field at an even offset, little-endian, gaps zero.
// The forms that owners and caches keep in memory are such layouts.
class TSAlignedWriter {
public:
    explicit TSAlignedWriter(uint8_t* p) : m_p(p) {}
    void operator()(uint8_t v) { m_p[m_offset++] = v; }
    void operator()(int16_t v) { (*this)(uint16_t(v)); }
    void operator()(uint16_t v)
    {
        m_offset += m_offset & 1;
        LeWrite16(m_p + m_offset, v);
        m_offset += 2;
    }

private:
    uint8_t* m_p;
    uint32_t m_offset = 0;
};

class TSAlignedReader {
public:
    explicit TSAlignedReader(const uint8_t* p) : m_p(p) {}
    void operator()(uint8_t& v) { v = m_p[m_offset++]; }
    void operator()(int16_t& v)
    {
        uint16_t u;
        (*this)(u);
        v = int16_t(u);
    }
    void operator()(uint16_t& v)
    {
        m_offset += m_offset & 1;
        v = TSLoadWORD(m_p + m_offset);
        m_offset += 2;
    }

private:
    const uint8_t* m_p;
    uint32_t m_offset = 0;
};

// A record in its memory layout of `size` bytes, and back.
template <class R>
void TSStoreAligned(const R& record, uint8_t* lpLayout, uint32_t size)
{
    std::memset(lpLayout, 0, size);
    TSAlignedWriter writer(lpLayout);
    R::Fields(record, writer);
}
template <class R>
R TSLoadAligned(const uint8_t* lpLayout)
{
    R record{};
    TSAlignedReader reader(lpLayout);
    R::Fields(record, reader);
    return record;
}

// The three operations of every record and PDU class, from the class's one
// list of fields: template <class S, class V> static constexpr void
// Fields(S& s, V& v), which hands each field of s to v in wire order.
template <class D>
struct TSRecord {
    // Reads the fixed part; the caller checked that GetPDUSize() bytes are
    // there. Returns the record.
    D& SerializeFrom(const uint8_t* lpData)
    {
        TSFieldReader reader(lpData);
        D::Fields(static_cast<D&>(*this), reader);
        return static_cast<D&>(*this);
    }
    // Appends the fixed part; answers the archive's byte count afterwards.
    uint32_t SerializeTo(TSMemArchive& ar) const
    {
        TSFieldWriter writer(ar);
        D::Fields(static_cast<const D&>(*this), writer);
        return ar.dwBufferSize;
    }
    static constexpr uint32_t GetPDUSize()
    {
        TSFieldSizer sizer;
        const D record{};
        D::Fields(record, sizer);
        return sizer.size;
    }
};

// Packet head: the PDU type and the size of the whole packet, head included.
struct TSDataPacket : TSRecord<TSDataPacket> {
    uint8_t packetNumber;
    uint32_t packetSize;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.packetNumber);
        v(s.packetSize);
    }
};
constexpr uint32_t kTSPacketHeadSize = 5;

struct TSSize16 : TSRecord<TSSize16> {
    int16_t width;
    int16_t height;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.width);
        v(s.height);
    }
};

// Begins every PDU body: the sender's share identifier.
struct TSShareDataHeader : TSRecord<TSShareDataHeader> {
    uint32_t shareID;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareID);
    }
};

struct TSLocalInfo : TSRecord<TSLocalInfo> {
    TSSize16 sizeDesktop;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.sizeDesktop);
    }
};

struct TSMonitorInfo : TSRecord<TSMonitorInfo> {
    uint16_t uMonitorIndex;
    uint16_t uColorBits;
    TSRect16 rcMonitor;
    TSRect16 rcImage;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.uMonitorIndex);
        v(s.uColorBits);
        v(s.rcMonitor);
        v(s.rcImage);
    }

    static constexpr uint32_t GetSize() { return GetPDUSize(); }
};

struct TSLocalInfoEx : TSRecord<TSLocalInfoEx> {
    TSRect16 rcScreen;
    TSRect16 rcImage;
    uint32_t uMonitorsCount;
    uint32_t uReserved;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.rcScreen);
        v(s.rcImage);
        v(s.uMonitorsCount);
        v(s.uReserved);
    }
};

// The sharing stream's pen: five bytes, unlike the GDI core's pen.
struct TSPen : TSRecord<TSPen> {
    uint8_t style;
    uint8_t width;
    TSColor color;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.style);
        v(s.width);
        v(s.color);
    }
};

}  // namespace appshare

// Reading and appending the GDI core's records.
inline tagTSColor& tagTSColor::SerializeFrom(const uint8_t* lpData)
{
    appshare::TSFieldReader(lpData).Each(c1, c2, c3);
    return *this;
}
inline tagTSColorRGB& tagTSColorRGB::SerializeFrom(const uint8_t* lpData)
{
    appshare::TSFieldReader(lpData).Each(red, green, blue);
    return *this;
}
inline tagTSPoint16& tagTSPoint16::SerializeFrom(const uint8_t* lpData)
{
    appshare::TSFieldReader(lpData).Each(x, y);
    return *this;
}
inline tagTSRect16& tagTSRect16::SerializeFrom(const uint8_t* lpData)
{
    appshare::TSFieldReader(lpData).Each(left, top, right, bottom);
    return *this;
}
inline tagTSBrush& tagTSBrush::SerializeFrom(const uint8_t* lpData)
{
    appshare::TSFieldReader reader(lpData);
    reader.Each(originX, originY, style, hatch, color);
    reader.Bytes(pattern, sizeof(pattern));
    return *this;
}
template <class Archive>
uint32_t tagTSColor::SerializeTo(Archive& ar) const
{
    appshare::TSFieldWriter(ar).Each(c1, c2, c3);
    return ar.dwBufferSize;
}
template <class Archive>
uint32_t tagTSColorRGB::SerializeTo(Archive& ar) const
{
    appshare::TSFieldWriter(ar).Each(red, green, blue);
    return ar.dwBufferSize;
}
template <class Archive>
uint32_t tagTSPoint16::SerializeTo(Archive& ar) const
{
    appshare::TSFieldWriter(ar).Each(x, y);
    return ar.dwBufferSize;
}
template <class Archive>
uint32_t tagTSRect16::SerializeTo(Archive& ar) const
{
    appshare::TSFieldWriter(ar).Each(left, top, right, bottom);
    return ar.dwBufferSize;
}
template <class Archive>
uint32_t tagTSBrush::SerializeTo(Archive& ar) const
{
    appshare::TSFieldWriter writer(ar);
    writer.Each(originX, originY, style, hatch, color);
    writer.Bytes(pattern, sizeof(pattern));
    return ar.dwBufferSize;
}

// Byte streams of the base class library: memory input and output streams
// and the data stream that reads and writes fixed-width integers over them,
// little-endian unless switched to network order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/trvbase/TRVBaseDef.h"
#include "platform/trvbase/TRVString.h"

enum { TRV_LITTLE_ENDIAN = 0, TRV_BIG_ENDIAN = 1 };

class TRV_EXPORT TRVInputStream {
public:
    virtual ~TRVInputStream() {}
    // Reads up to n bytes; the number read.
    virtual size_t Read(void* pBuffer, size_t n) = 0;
    // Bytes still to read.
    virtual size_t GetRemaining() const = 0;
};

class TRV_EXPORT TRVOutputStream {
public:
    virtual ~TRVOutputStream() {}
    // Writes up to n bytes; the number written.
    virtual size_t Write(const void* pData, size_t n) = 0;
};

// The bytes an output stream holds.
class TRV_EXPORT TRVStreamBuffer {
public:
    TRVStreamBuffer(const uint8_t* pStart, size_t nSize) : m_pStart(pStart), m_nSize(nSize) {}
    const uint8_t* GetBufferStart() const { return m_pStart; }
    size_t GetBufferSize() const { return m_nSize; }

private:
    const uint8_t* m_pStart;
    size_t m_nSize;
};

// Reads the caller's bytes in place; they must outlive the stream.
class TRV_EXPORT TRVMemoryInputStream : public TRVInputStream {
public:
    TRVMemoryInputStream(const void* pData, size_t nSize);
    size_t Read(void* pBuffer, size_t n) override;
    size_t GetRemaining() const override { return m_nSize - m_nPos; }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
};

// Writes into a caller buffer of a fixed size, or, given (null, 0), into a
// buffer of its own that grows.
class TRV_EXPORT TRVMemoryOutputStream : public TRVOutputStream {
public:
    TRVMemoryOutputStream(void* pBuffer = nullptr, size_t nSize = 0);
    size_t Write(const void* pData, size_t n) override;
    // The bytes written; they stay where they are until the stream is
    // destroyed, however much is written after (a grown buffer keeps the
    // blocks it outgrew).
    TRVStreamBuffer* GetOutputStreamBuffer();

private:
    uint8_t* m_pFixed;
    size_t m_nFixedSize;
    size_t m_nPos = 0;
    std::vector<uint8_t> m_grown;
    std::vector<std::vector<uint8_t>> m_outgrown;
    TRVStreamBuffer m_view{nullptr, 0};
};

// Fixed-width integers over a stream. The first read or write that cannot
// be done whole latches the stream bad: IsOk() turns 0, later reads give 0
// and later writes write nothing.
class TRV_EXPORT TRVDataStream {
public:
    explicit TRVDataStream(TRVInputStream& in);
    explicit TRVDataStream(TRVOutputStream& out);

    void SetNetWorkByteOrderTo(int nOrder) { m_bBigEndian = nOrder == TRV_BIG_ENDIAN; }
    int IsOk() const { return m_bOk ? 1 : 0; }
    // Bytes left to read (0 for an output stream).
    size_t GetRemaining() const { return m_pIn && m_bOk ? m_pIn->GetRemaining() : 0; }

    uint8_t Read8();
    uint16_t Read16();
    uint32_t Read32();
    // Reads n bytes into buffer; on a short read the stream goes bad and
    // the buffer's unread part is zero-filled.
    void Read8(void* pBuffer, size_t n);
    void Write8(uint8_t v);
    void Write16(uint16_t v);
    void Write32(uint32_t v);
    void Write8(const void* pData, size_t n);

    TRVDataStream& operator>>(uint8_t& v) { v = Read8(); return *this; }
    TRVDataStream& operator>>(uint16_t& v) { v = Read16(); return *this; }
    TRVDataStream& operator>>(uint32_t& v) { v = Read32(); return *this; }
    TRVDataStream& operator>>(int32_t& v) { v = int32_t(Read32()); return *this; }
    // A 32-bit length and the bytes; a length beyond the bytes left fails.
    TRVDataStream& operator>>(TRVString& v);
    TRVDataStream& operator<<(uint8_t v) { Write8(v); return *this; }
    TRVDataStream& operator<<(uint16_t v) { Write16(v); return *this; }
    TRVDataStream& operator<<(uint32_t v) { Write32(v); return *this; }
    TRVDataStream& operator<<(int32_t v) { Write32(uint32_t(v)); return *this; }
    TRVDataStream& operator<<(const TRVString& v);

private:
    bool ReadRaw(uint8_t* p, size_t n);
    void WriteRaw(const uint8_t* p, size_t n);
    uint64_t ReadUnsigned(size_t n);
    void WriteUnsigned(uint64_t v, size_t n);

    TRVInputStream* m_pIn = nullptr;
    TRVOutputStream* m_pOut = nullptr;
    bool m_bOk = true;
    bool m_bBigEndian = false;
};

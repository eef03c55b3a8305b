// Raw big-endian bytes of the PFR font resources: the growable output
// buffer, the owned byte block for bytes carried without interpretation, and
// the byte-order readers and writers every PFR class uses.
#pragma once

#include "common/BigEndian.h"
#include "docshare/object/PDObject.h"

#include <cstdint>

class CDataBlock;

class CEnhanceBuf : public CPDObject {
public:
    // Allocates nInitSize zeroed bytes; a growth step of 0 is taken as 1.
    CEnhanceBuf(uint32_t nInitSize, uint32_t nGrow);
    ~CEnhanceBuf() override;
    CEnhanceBuf(const CEnhanceBuf&) = delete;
    CEnhanceBuf& operator=(const CEnhanceBuf&) = delete;

    // Each append is most significant byte first; false, with the buffer
    // unchanged, when memory cannot be had.
    bool AppendByte(uint8_t n);
    bool AppendWord(uint16_t n);
    bool Append3Bytes(uint32_t n);
    bool AppendDWord(uint32_t n);
    bool AppendDataFromBuffer(const void* p, uint32_t nSize);
    // A block of size 0 or without bytes appends nothing (and succeeds).
    bool AppendDataBlock(const CDataBlock& oBlock);

    // Overwrite bytes inside the used part; false when they would not fit.
    bool SetByte(uint32_t nIndex, uint8_t n);
    bool SetWord(uint32_t nIndex, uint16_t n);
    bool Set3Bytes(uint32_t nIndex, uint32_t n);

    uint32_t GetCount() const { return m_nCount; }
    uint8_t* GetBuffer() { return m_pBuffer; }
    const uint8_t* GetBuffer() const { return m_pBuffer; }
    uint8_t* GetCursor() { return m_pBuffer ? m_pBuffer + m_nCount : nullptr; }
    uint32_t GetAllocSize() const { return m_nAllocSize; }
    uint32_t GetGrow() const { return m_nGrow; }

    // Count 0, storage back to the size and growth step of construction.
    void Reset();
    // Copies the used bytes to pDest and returns their number.
    uint32_t DumpData(void* pDest) const;
    // Makes room for n more bytes; false when memory cannot be had.
    bool Expand(uint32_t n);

private:
    uint32_t m_nCount = 0;
    uint32_t m_nAllocSize = 0;
    uint8_t* m_pBuffer = nullptr;
    uint32_t m_nGrow = 1;
    uint32_t m_nInitAllocSize = 0;
    uint32_t m_nInitGrow = 1;
};

class CDataBlock : public CPDObject {
public:
    CDataBlock() = default;
    ~CDataBlock() override;
    CDataBlock(const CDataBlock& o);
    CDataBlock& operator=(const CDataBlock& o);

    // Replaces the bytes with a copy of nSize bytes at p; false when memory
    // cannot be had (the block is then empty).
    bool Read(const uint8_t* p, uint32_t nSize);
    // Appends the bytes when there are any; false when the append failed.
    bool Write(CEnhanceBuf& oOut) const;
    bool operator==(const CDataBlock& o) const;
    bool operator!=(const CDataBlock& o) const { return !(*this == o); }

    uint8_t* m_pData = nullptr;
    uint32_t m_nSize = 0;
};

// Big-endian readers. The caller guarantees the bytes lie inside the data.
inline uint8_t ReadByte(const uint8_t* p) { return p[0]; }
inline uint16_t ReadWord(const uint8_t* p) { return BeRead16(p); }
inline uint32_t Read3Bytes(const uint8_t* p) { return BeRead24(p); }
inline uint32_t ReadUInt32(const uint8_t* p) { return BeRead32(p); }
// The same, moving the pointer past the value.
inline uint8_t ReadByteEx(const uint8_t*& p) { return *p++; }
inline uint16_t ReadWordEx(const uint8_t*& p) { uint16_t n = ReadWord(p); p += 2; return n; }
inline uint32_t Read3BytesEx(const uint8_t*& p) { uint32_t n = Read3Bytes(p); p += 3; return n; }
inline uint32_t ReadUInt32Ex(const uint8_t*& p) { uint32_t n = ReadUInt32(p); p += 4; return n; }

// Big-endian writers; false when the buffer could not grow.
inline bool WriteByteEx(CEnhanceBuf& o, uint8_t n) { return o.AppendByte(n); }
inline bool WriteWordEx(CEnhanceBuf& o, uint16_t n) { return o.AppendWord(n); }
inline bool Write3BytesEx(CEnhanceBuf& o, uint32_t n) { return o.Append3Bytes(n); }
inline bool WriteUInt32Ex(CEnhanceBuf& o, uint32_t n) { return o.AppendDWord(n); }

// A bounded walk over resource bytes: every read first asks whether the
// bytes are there, so a damaged count or offset ends in an error code.
struct PfrCursor {
    const uint8_t* p;
    const uint8_t* end;
    bool Has(uint32_t n) const { return p <= end && static_cast<size_t>(end - p) >= n; }
    uint32_t Left() const { return p < end ? static_cast<uint32_t>(end - p) : 0; }
};

// A big-endian value of 0 to 3 bytes at the cursor; false when the bytes are
// not there. A width of 0 reads nothing and gives 0.
inline bool PfrTake(PfrCursor& c, int nWidth, uint32_t& n)
{
    if (!c.Has(static_cast<uint32_t>(nWidth)))
        return false;
    n = nWidth == 0 ? 0 : nWidth == 1 ? ReadByteEx(c.p) : nWidth == 2 ? ReadWordEx(c.p) : Read3BytesEx(c.p);
    return true;
}

// Appends the low nWidth (0 to 3) bytes of n, most significant first.
inline bool PfrPut(CEnhanceBuf& o, int nWidth, uint32_t n)
{
    switch (nWidth) {
    case 0: return true;
    case 1: return o.AppendByte(static_cast<uint8_t>(n));
    case 2: return o.AppendWord(static_cast<uint16_t>(n));
    default: return o.Append3Bytes(n & 0xFFFFFF);
    }
}

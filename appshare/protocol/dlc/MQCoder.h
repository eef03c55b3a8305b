// The binary arithmetic coder under DLC's lossless coder: a byte-oriented
// range coder whose interval width is kept as a logarithm in eighths of a
// bit, with adaptive contexts from a fixed state table. Not JPEG 2000's MQ
// coder, whatever the name says.
#pragma once

#include <array>
#include <cstdint>

namespace appshare {

// An adaptive context: a state of PriorityTable; state 0 when reset.
struct _PriorityTableIndex {
    uint32_t priorityTableIndex = 0;
};
typedef _PriorityTableIndex TPriorityTableIndex;

struct _TPriorityTableItem {
    int16_t exponent_adjust;       // largest drop of the width's exponent after an MPS
    int16_t exponent_probability;  // e: the LPS gets 2^(e/8) of the interval
    uint8_t nextIndex_LPS;
    uint8_t nextIndex_MPS;
    uint8_t Is_1_MPS;
};
typedef _TPriorityTableItem TPriorityTableItem;

constexpr uint32_t kPriorityStates = 126;
extern const std::array<TPriorityTableItem, kPriorityStates> PriorityTable;

// ExponentTable[k] approximates 2^(22 + k/8) for k from -178 to 65
// (ExponentTable[65] is 0): entry 178 + k of _ExponentTable.
constexpr int32_t kExponentMin = -178;
constexpr int32_t kExponentMax = 65;
extern const std::array<uint32_t, kExponentMax - kExponentMin + 1> _ExponentTable;
inline const uint32_t* const ExponentTable = _ExponentTable.data() - kExponentMin;

// The growable byte array under the coder: the encoder's output, or a view
// of the decoder's input.
class CCoderBuffer {
public:
    CCoderBuffer() = default;
    ~CCoderBuffer() { DestroyBuffer(); }
    CCoderBuffer(const CCoderBuffer&) = delete;
    CCoderBuffer& operator=(const CCoderBuffer&) = delete;

    void AssignBuffer(const uint8_t* pBuf, uint32_t bufSize);
    int ReAlloc(uint32_t argSize);
    int Write(const uint8_t* pBuf, uint32_t bufLen);
    // Copies at most *pBufLen bytes and stores the number copied there.
    int Read(uint8_t* pBuf, uint32_t* pBufLen);
    uint32_t GetDataLength() const { return m_pStart ? uint32_t(m_pCurr - m_pStart) : 0; }
    void ResetCurrPointer() { m_pCurr = m_pStart; }
    // The array passes to the caller (delete[]); the buffer is empty after.
    uint8_t* HandOverBuffer();
    void DestroyBuffer();
    // One byte from the position, or -1 at the end.
    int ReadByte() { return m_pCurr < m_pEnd ? *m_pCurr++ : -1; }

private:
    uint8_t* m_pStart = nullptr;
    uint8_t* m_pCurr = nullptr;
    uint8_t* m_pEnd = nullptr;
    uint8_t m_bExternalBuf = 0;
};

class CMQCoder {
public:
    CMQCoder() = default;
    CMQCoder(const CMQCoder&) = delete;
    CMQCoder& operator=(const CMQCoder&) = delete;

    // All return 1 on success and 0 on failure.
    int StartCompress(uint32_t bufSize);
    int CompressOneBit(TPriorityTableIndex* pIndex, uint32_t bit, uint32_t type);
    int CompressOneBit2(uint32_t bit, int32_t shift, int32_t adjust, uint32_t ismpsbit1);
    int FinishCompress();
    int Write(const uint8_t* pBuf, uint32_t bufLen);

    // The last four bytes of a coded stream are never read; the caller loads
    // m_base from the first four code bytes (SetBase).
    int StartDecompress(const uint8_t* pCompressedBits, uint32_t bufSize);
    int Read(uint8_t* pBuf, uint32_t* pBufLen);
    void SetBase(uint32_t base) { m_base = base; }
    // 0 when the input ended: the decoder then stops for good (the exponent
    // would otherwise keep falling below the table).
    int DecompressOneBit(TPriorityTableIndex* pIndex, uint32_t* pBit, uint32_t type);
    int DecompressOneBit2(uint32_t* pBit, int32_t shift, int32_t adjust, uint32_t ismpsbit1);
    int FinishDecompress() const { return m_error ? 0 : 1; }

    CCoderBuffer& Buffer() { return m_buffer; }

private:
    int EncodeBit(uint32_t bit, int32_t e, int32_t adjust, uint32_t mps, bool* pMps);
    int DecodeBit(uint32_t* pBit, int32_t e, int32_t adjust, uint32_t mps, bool* pMps);
    void LowerExponentAfterMps(int32_t adjust);
    int Renormalise();
    int Output(uint8_t byte);
    int FlushStage();

    CCoderBuffer m_buffer;
    uint32_t m_base = 0;
    uint32_t m_curr = 0x40000000;
    int32_t m_exponentShift = 64;
    uint8_t m_extendBase = 0;
    uint8_t m_extendCnt = 0;
    uint8_t m_error = 0;
    uint32_t m_numOfFF = 0;
    uint8_t m_smallBuf[64] = {};
    // The end of m_smallBuf: the staged bytes go out when they reach it.
    const uint8_t* const m_endPos = m_smallBuf + sizeof m_smallBuf;
    uint32_t m_curPos = 0;
};

}  // namespace appshare

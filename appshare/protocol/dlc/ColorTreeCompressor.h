// Colours through DLC's colour tree: a 24-bit colour is a walk down a binary
// tree of the colours seen so far, one bit a level with a probability each
// node learns (single precision, the same on both ends); once the picture's
// colour table is known, levels with one possible branch cost nothing.
#pragma once

#include "appshare/protocol/dlc/MQCoder.h"

#include <array>
#include <cstdint>

namespace appshare {

class CLosslessCompressor;

struct CColorTreeNode {
    void Initialize();
    // Minus the probability exponent of the less likely bit, from 8 to 127.
    int32_t GetExponentShift() const;
    void AdjustWeight(uint32_t argBit);
    // The child for the bit, made when missing (*argNewColor then 1); null
    // when it cannot be allocated.
    CColorTreeNode* MoveToNextLevel(uint32_t argBit, uint32_t* argNewColor);

    int16_t exponent_base_shift = -5;
    int16_t m_bMPS_Bit1 = 0;
    uint32_t m_numOfColors = 0;
    CColorTreeNode* m_left = nullptr;
    CColorTreeNode* m_right = nullptr;
    float m_lWeight = 0.5f;
    float m_rWeight = 0.5f;
};

// Entry i separates the exponents i and i + 1 in eighths of a bit; 127 is -1.
extern const std::array<float, 128> Probability2ShiftTable;
extern const std::array<int32_t, 128> Shift2AdjustTable;

class CColorTreeCompressor {
public:
    // The owning lossless coder, whose arithmetic coder codes the bits.
    explicit CColorTreeCompressor(CLosslessCompressor* pCompressor) : m_pCompressor(pCompressor) {}
    ~CColorTreeCompressor() { UnInitialize(); }
    CColorTreeCompressor(const CColorTreeCompressor&) = delete;
    CColorTreeCompressor& operator=(const CColorTreeCompressor&) = delete;

    void Initialize();
    void UnInitialize();
    void SetTotalColors(uint32_t n) { m_totalNumColors = n; }
    // 0 when a node cannot be allocated, the coder fails, or (encoding) the
    // colour is not one of a table already complete.
    int CompressOneColor(uint32_t argPixel);
    int DecompressOneColor(uint32_t* argPPixel);
    void IncrementColorCount(uint32_t argPixel);
    uint32_t RootColors() const { return m_rootNode.m_numOfColors; }

private:
    static void DestroyTree(CColorTreeNode* pNode);
    // The bit a level must take when it is not coded, or -1 when it is coded.
    int FreeBit(const CColorTreeNode* node) const;
    CMQCoder& Coder() const;

    CLosslessCompressor* m_pCompressor;
    CColorTreeNode m_rootNode;
    uint32_t m_totalNumColors = 0x10000;
};

}  // namespace appshare

// DLC's lossless coder for pictures of few colours: the colour table through
// the colour tree, then every pixel predicted from its neighbours (left,
// above, above-left, above-right, recent colour pairs, runs as long as the
// run above), each prediction one arithmetic-coded bit; only a colour that
// no prediction reached goes through the tree.
#pragma once

#include "appshare/protocol/dlc/ColorTreeCompressor.h"
#include "appshare/protocol/dlc/MQCoder.h"
#include "appshare/protocol/dlc/RunLengthCompressor.h"

#include <cstdint>

namespace appshare {

// One entry of the colour-pair model: as an item it heads the sub-list of the
// colours B that followed its colour A; as a pair it is A followed by B.
struct CColorPair {
    uint32_t m_pixel;
    uint32_t m_nextPixel;
    TPriorityTableIndex m_pairContext;
    CColorPair* m_next;
    CColorPair* m_prev;
    CColorPair* m_next2;
    CColorPair* m_prev2;
};

class CLosslessCompressor;

class CColorPairList {
public:
    static constexpr uint32_t kBuckets = 64;
    static constexpr uint32_t kPoolSize = 3000;

    explicit CColorPairList(CLosslessCompressor* pCompressor) : m_pCompressor(pCompressor) {}
    CColorPairList(const CColorPairList&) = delete;
    CColorPairList& operator=(const CColorPairList&) = delete;

    void Initialize();
    static uint32_t GetHashIndex(uint32_t argPixel);
    CColorPair* AllocColorPair();
    CColorPair* CreateListItem(uint32_t argHashIndex, uint32_t argPixel);
    CColorPair* CreateSubListItem(CColorPair* argPHead, uint32_t argNextPixel);
    static void LRU_AdjustSubList(CColorPair* argPHead, CColorPair* argPItem);
    // Codes whether B followed A before, and which: the pair, or null (the
    // caller then codes B through the tree). A coder that fails to write
    // keeps its error, which fails the picture when it is finished.
    CColorPair* CheckAndCreateColorPair(uint32_t argPixel, uint32_t argNextPixel);
    // Decodes B after A, through the pairs or the tree.
    int DecompressCheckAndCreateColorPair(uint32_t argPixel, uint32_t* argPNextPixel);

private:
    CColorPair* FindItem(uint32_t argPixel);

    CLosslessCompressor* m_pCompressor;
    CColorPair m_pairHashTable[kBuckets];
    CColorPair m_pairPool[kPoolSize];
    CColorPair* m_availPairList = nullptr;
};

class CLosslessCompressor {
public:
    static constexpr uint8_t m_version = 2;

    CLosslessCompressor();
    CLosslessCompressor(const CLosslessCompressor&) = delete;
    CLosslessCompressor& operator=(const CLosslessCompressor&) = delete;

    // All return 1 on success and 0 on failure.
    int StartCompress(uint32_t argTotalColors, uint32_t argImageWidth, uint32_t argImageHeight);
    int CompressVersionNumber();
    int CompressColorNumber(uint32_t argNum);
    int CompressOneColor(uint32_t argPixel) { return m_colorTreeCoder.CompressOneColor(argPixel); }
    int CompressImage(uint32_t argImageWidth, uint32_t argImageHeight, const uint32_t* argPBits,
                      uint32_t argBytesPerLine);
    int FinishCompress();
    // The coded part after FinishCompress; HandOverBuffer gives it away (delete[]).
    CCoderBuffer& Output() { return m_coder.Buffer(); }

    // Colour counts above the picture's pixels plus four (black, white, the
    // transparent and the special colour need not appear) are refused.
    int StartDecompress(uint32_t argImageWidth, uint32_t argImageHeight, const uint8_t* argPCompressedBits,
                        uint32_t argBufSize);
    int DecompressImage(uint32_t argImageWidth, uint32_t argImageHeight, uint32_t argBytesPerLine,
                        uint32_t* argPUncompressed);
    int FinishDecompress();

    // The recent-colour list: colours the current pixel is known not to have.
    void EmptyRecent() { m_pRecentColorCurr = m_recentCheckedColors; }
    bool InRecent(uint32_t c) const;
    void PushRecent(uint32_t c) { *m_pRecentColorCurr++ = c; }
    // Stops at 255 entries.
    void PushRecentBounded(uint32_t c)
    {
        if (m_pRecentColorCurr < m_pRecentColorEnd)
            PushRecent(c);
    }
    CMQCoder& Coder() { return m_coder; }
    CColorTreeCompressor& ColorTree() { return m_colorTreeCoder; }

private:
    void ResetModels();
    int Bit(TPriorityTableIndex* ctx, uint32_t bit) { return m_coder.CompressOneBit(ctx, bit, 0); }
    int ReadBit(TPriorityTableIndex* ctx, uint32_t* bit) { return m_coder.DecompressOneBit(ctx, bit, 0); }
    // A pair(left, cur): the pair model, else the tree.
    int CodePair(uint32_t left, uint32_t cur);
    int DecodePair(uint32_t left, uint32_t* cur);

    int PredictForFirstLine();
    int PredictForSecondLine();
    int PredictForFirstTwoPixels(uint32_t* x);
    int PredictUsingAdjacentPixels(uint32_t* x, int* pKnown);
    int PredictLastPixel(uint32_t* x, int* pKnown);
    int DecodeFirstLine();
    int DecodeSecondLine();
    int DecodeFirstTwoPixels(uint32_t* x);
    int DecodeUsingAdjacentPixels(uint32_t* x, int* pKnown, uint32_t* pColor);
    int DecodeLastPixel(uint32_t* x, int* pKnown, uint32_t* pColor);

    // The valid entries run from the first to m_pRecentColorCurr (not
    // included); m_pRecentColorEnd is entry 255.
    uint32_t m_recentCheckedColors[256];
    uint32_t* m_pRecentColorCurr = m_recentCheckedColors;
    uint32_t* m_pRecentColorEnd = m_recentCheckedColors + 255;
    TPriorityTableIndex m_horizontalIndex[4];
    TPriorityTableIndex m_verticalIndex;
    TPriorityTableIndex m_adjacentContext[256];
    TPriorityTableIndex m_aContext, m_apContext, m_anContext, m_an2Context;
    uint32_t m_bNeedCompare = 1;
    CMQCoder m_coder;
    CColorPairList m_colorPairList;
    CRunLengthCompressor m_runLengthCoder;
    CColorTreeCompressor m_colorTreeCoder;
    CLineReader m_lines;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

}  // namespace appshare

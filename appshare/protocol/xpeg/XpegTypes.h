// State of one xpeg coding pass, shared by the pipeline and its workers
// (colour, DCT, Huffman, buffers). In memory only; nothing here is written
// to a stream as it stands.
#pragma once

#include <cstddef>
#include <cstdint>

struct tagxpegbufs;
struct XpegHuffTbl;
struct XpegHuffCoder;
struct tagimginfo;

constexpr int kXpegBlocksInMCU = 6;
constexpr int kXpegMcuBlocks = 12;  // room of the MCU buffer; a pass uses 6
constexpr uint8_t kXpegPlainFill = 153;  // mid-grey of fresh and hollow samples
constexpr uint8_t kXpegSse2Fill = 25;    // the same sample, signed form

struct tagcomponentinfo {
    uint8_t m_nCmpIdx;
    uint8_t m_nHSampFactor, m_nVSampFactor;
    uint8_t m_bDnSampling;
    uint8_t m_nQuantTblNo;
    uint8_t m_nDCTblNo, m_nACTblNo;
    uint16_t m_dwWidthInBlks, m_dwHeightInBlks;
    uint16_t m_dwDownSampledWidth;
    int16_t m_nLastMCUColW, m_nLastMCURowH;
    uint16_t m_nBlksOneMCUW, m_nBlksOneMCUH;
    uint16_t m_nMCUSampleW;
};

struct tagmcubuf {
    int16_t* m_pMCUBuf;  // kXpegMcuBlocks x 64 coefficients, natural order
    uint8_t m_hollowMarks[kXpegMcuBlocks];
};

struct tagmcumgr {
    uint8_t* m_pMainBufX[2][3];
    uint8_t** m_pMainBuf;  // the set compression fills
    uint8_t* m_pHTblMarksX[2];
};

// Colour workers' view of the buffers (plain samples are unsigned, SSE2
// samples signed: value - 128).
struct tagcolormgr {
    uint8_t* m_pClrBuf[3];
    uint32_t m_dwExtClrBufLen;
    uint32_t m_dwColorBufIdx;
    const uint8_t* m_pRangeLimTbl;  // from its position 256
    const int32_t* m_pRGBYCCClrTbl;
    const int32_t* m_pYCC2RGBCrRedTbl;
    const int32_t* m_pYCC2RGBCbBlueTbl;
    const int32_t* m_pYCC2RGBCrGreenTbl;
    const int32_t* m_pYCC2RGBCbGreenTbl;
};

struct tagimginfo {
    int32_t m_nMCUsPerRow, m_nTotMCURows;
    uint32_t m_dwImgWidth, m_dwWidthAligned, m_dwImgHeight;
    int32_t m_bOptCode;
    const uint8_t* m_pInBuf;
    uint32_t m_dwInBufLen, m_dwInOffset;
    const uint8_t* m_pHollowTbl;
    int32_t m_bHollowTbl;
    XpegHuffTbl* dc_huff_tbl_ptrs[4];
    XpegHuffTbl* ac_huff_tbl_ptrs[4];
    XpegHuffCoder* m_pXpgHuffCoder;
    int32_t unread_marker;
    int32_t m_nBlocksPerLine, m_nBlocksPerColumn;
    int32_t m_nBlocksInMCU;
    uint32_t m_dwRealOutLen;
    tagcomponentinfo m_xpgCompt[3];
    tagmcumgr m_xpgMCU;
    tagcolormgr m_xpegColorMgr;
    tagxpegbufs* m_pXpgBufs;
};

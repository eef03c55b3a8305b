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
    uint8_t rev;
    uint16_t m_dwWidthInBlks, m_dwHeightInBlks;
    uint16_t m_dwDownSampledWidth;
    int16_t m_nLastMCUColW, m_nLastMCURowH;
    uint16_t m_nBlksOneMCUW, m_nBlksOneMCUH;
    uint16_t m_nMCUSampleW;
    // Chroma: the plain upsampler of the component.
    void (*m_pDoUpsamplingPtr)(tagimginfo* img, int rowgroup, int component);
};

struct tagmcubuf {
    int16_t* m_pMCUBuf;  // kXpegMcuBlocks x 64 coefficients, natural order
    int16_t m_nRow, m_nCol;
    uint8_t m_hollowMarks[kXpegMcuBlocks];
};

// The main buffers of a pass: two sets (Y, Cb, Cr) that decompression
// alternates once per MCU row, with a mark line each.
struct tagmcumgr {
    uint8_t* m_pMainBufX[2][3];
    uint8_t** m_pMainBuf;  // the set in use
    int32_t m_nWhichBuf;
    uint8_t* m_pHTblMarksX[2];
    uint8_t* m_pHTblMarks;  // the mark line in use
    uint8_t* m_pMCUBufs;
    int32_t m_bMainBufFull;  // the set in use holds a decoded MCU row not yet output
    int32_t m_nRowGroup;     // line pairs done in the current MCU row, 0 to 8
};

struct tagColorTbls {
    uint8_t* m_pRangeLimTbl;
    uint8_t* m_pRangeLimTblCur;  // start + 256
    int32_t* m_pRGB2YCCClrTbl;
    int32_t* m_pYCC2RGBCrRedTbl;
    int32_t* m_pYCC2RGBCbBlueTbl;
    int32_t* m_pYCC2RGBCrGreenTbl;
    int32_t* m_pYCC2RGBCbGreenTbl;
    int32_t m_bCompression;
};

// Colour workers' view of the buffers (plain samples are unsigned, SSE2
// samples signed: value - 128).
struct tagcolormgr {
    uint8_t* m_pClrBuf[3];
    uint32_t m_dwClrBufLen;  // Y width in blocks x 8
    uint32_t m_dwExtClrBufLen;
    uint32_t m_dwColorBufIdx;
    const uint8_t* m_pRangeLimTbl;  // from its position 256
    const int32_t* m_pRGBYCCClrTbl;
    const int32_t* m_pYCC2RGBCrRedTbl;
    const int32_t* m_pYCC2RGBCbBlueTbl;
    const int32_t* m_pYCC2RGBCrGreenTbl;
    const int32_t* m_pYCC2RGBCbGreenTbl;
    // Decompression: the main-buffer set being output and the other one
    // (the previous MCU row's while a row starts, the next one's while it
    // ends), with their mark lines.
    uint8_t** m_pOutBuf;
    uint8_t** m_pLastOutBuf;
    uint8_t* m_pCurLineHTMarks;
    uint8_t* m_pLastLineHTMarks;
    int32_t m_bCompression;
};

struct tagimginfo {
    int32_t m_nMCUsPerRow, m_nTotMCURows;
    uint32_t m_dwImgWidth, m_dwWidthAligned, m_dwImgHeight;
    int32_t m_nQuality;
    int32_t m_bOptCode;
    uint32_t m_nCurLine;  // output lines done (decompression)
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
    uint8_t* m_pOutStream;  // the buffer set's output stream, its capacity
    uint32_t m_dwOutStreamLen;
    uint32_t m_dwRealOutLen;  // and the pass's length
    int32_t m_bSubSampling;
    int32_t m_bCompression;
    tagcomponentinfo m_xpgCompt[3];
    tagmcumgr m_xpgMCU;
    tagcolormgr m_xpegColorMgr;
    tagColorTbls m_xpgColorTbls;
    tagxpegbufs* m_pXpgBufs;
};

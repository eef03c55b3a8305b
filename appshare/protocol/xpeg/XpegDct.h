// Forward and inverse 8x8 DCT with quantisation: a plain integer path
// (unsigned samples, the accurate integer transform) and an SSE2 path (signed
// samples, 16-bit vector arithmetic). Both give coefficients eight times the
// orthonormal DCT; they agree up to rounding, not bit for bit.
#pragma once

#include <cstdint>

struct tagimginfo;
struct tagcomponentinfo;

// One block row's transform arguments.
struct tagdctinfo {
    const int32_t* pDivisors;        // the component's quantisation values (compression)
    const int32_t* pMuls;            // the same table (decompression)
    int32_t m_nLineWidth;            // line distance of the main buffer
    const uint8_t* m_pRangeLimTbl;   // the colour range-limit table from its position 384 (plain)
    uint16_t m_nStartRow;            // first line of the block row
    int16_t cmpidx;
};

// One block: samples at `firstSample` (lines m_nLineWidth apart) into
// quantised coefficients in natural order.
using XpegFDctFn = void (*)(tagdctinfo* info, int32_t* workSpace, int16_t* block, const uint8_t* firstSample);
// One block: quantised coefficients into the main buffer at line
// m_nStartRow and column outCol.
using XpegIDctFn = void (*)(tagdctinfo* info, int32_t* workSpace, const int16_t* block, uint8_t* mainBuf,
                            int outCol);

// The transform pair of a pass (plain or SSE2) and the block row it works on.
struct tagdctmgr {
    XpegFDctFn pFnDoFDct;
    XpegIDctFn pFnDoIDct;
    tagimginfo* m_pImage;
    int32_t* const* m_pQTbl;  // the pass's quantisation tables
    uint16_t m_nStartCol, m_nStartRow, m_nBlockCnt, m_nBlkIdxInMCU;
    int32_t m_pWorkSpace[64];
    tagdctinfo m_dctInfo;
};

// The position of the next block row: first sample column and line, number
// of blocks and index of the first one in the MCU.
void init_dct(tagdctmgr* dct, const uint8_t* pLimitTbl, int nStartCol, int nStartRow, int nBlkCnt, int nBlkIdxInMCU);
// The row's blocks whose mark (pHTMarks at m_nBlkIdxInMCU + i) is 0 from
// pInBuf into pOutBuf + 64 i; the column moves on by 8 a block, hollow or not.
void forward_dct(tagdctmgr* dct, const tagcomponentinfo* comp, const uint8_t* pInBuf, const uint8_t* pHTMarks,
                 int16_t* pOutBuf);
// One block into pOutBuf at line m_nStartRow and column nOutCol.
void inverse_dct(tagdctmgr* dct, const tagcomponentinfo* comp, const int16_t* pInBlkBuf, uint8_t* pOutBuf,
                 int nOutCol);

void do_forward_dct(tagdctinfo* info, int32_t* workSpace, int16_t* block, const uint8_t* firstSample);
void do_inverse_dct(tagdctinfo* info, int32_t* workSpace, const int16_t* block, uint8_t* mainBuf, int outCol);
void do_forward_dct_asm(tagdctinfo* info, int32_t* workSpace, int16_t* block, const uint8_t* firstSample);
void do_inverse_dct_asm(tagdctinfo* info, int32_t* workSpace, const int16_t* block, uint8_t* mainBuf, int outCol);

// In place on a 16-byte aligned block, through a 16-byte aligned temporary:
// the column pass then the row pass, and back.
void ff_fdct_sse2(int16_t* block);
void ff_idct_sse2(int16_t* block);
// The passes: eight rows of eight 16-bit values from src into dst.
void fdct_col_sse2(const int16_t* src, int16_t* dst);
void fdct_row_sse2(const int16_t* src, int16_t* dst);
void idct_row_sse2(const int16_t* src, int16_t* dst);
void idct_col_sse2(const int16_t* src, int16_t* dst);

// Quantises one coefficient by its divisor (rounding half away from zero).
inline int16_t xpeg_quantise(int c, int d)
{
    int t = (c < 0 ? -c : c) + (d >> 1);
    if (t < d)
        return 0;
    t /= d;
    return int16_t(c < 0 ? -t : t);
}

// The bitmaps of text output: an 8-bit coverage bitmap of a text run scaled
// and rotated with bilinear sampling in fixed point, blended in the text
// colour over a 24-bit copy of the background, and the device rectangles the
// scaled and rotated text covers.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <cstdint>

// Rows bottom-up, padded to 4 bytes; coverage 0 to 126, 24-bit pixels blue,
// green, red.
struct PDTextScaleBitmap {
    uint8_t* pBits;
    int nBitCount;
    int nWidth;
    int nHeight;
    int nLineBytes;
};

struct PDTransMatrix {
    float fXFactor;
    float fYFactor;
    float fRotate;  // radians, counter-clockwise in the bottom-up bitmap
};

// A new 8-bit bitmap (record and bits from PDAllocMem, released with
// PDFreeMem: bits first) in *ppOut, which must be null on entry.
bool TransformTextBitmap(const PDTextScaleBitmap* pIn, const PDTransMatrix* pMatrix, PDTextScaleBitmap** ppOut);
// Blends the transformed text into the 24-bit bitmap in place; the
// transparency has no effect.
bool MakeDisplayBitmap(PDTextScaleBitmap* pOut, const PDTransMatrix* pMatrix, const PDTextScaleBitmap* pText,
                       uint8_t red, uint8_t green, uint8_t blue, uint8_t nTransparency);
tagPDRect TextRectZoom(tagPDRect rc, tagPDPoint ptCenter, float fXFactor, float fYFactor);
// Angle in degrees.
tagPDRect TextRectRotate(tagPDRect rc, tagPDPoint ptCenter, float fAngle);
// The blend weight of a coverage value: 126 gives 255.
inline uint8_t PDCoverageWeight(uint8_t v) { return static_cast<uint8_t>((v >> 5) + 2 * v); }
// Line bytes of a bitmap row of the width at the bit count.
inline int PDTextLineBytes(int nWidth, int nBitCount) { return ((nWidth * nBitCount + 31) >> 5) * 4; }

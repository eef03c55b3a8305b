// Geometric operations on pictures before they are drawn: conversion of DIB
// rows to 24 bits, flips, crops, nearest-neighbour zooms, rotations and a
// horizontal shear, in 15-bit fixed point (1.0 = 32768). Sides above 65535
// pixels do not fit that fixed point and are refused.
#pragma once

#include "imaging/PDImageTone.h"

#include <cstdint>

struct tagPaletteTable {
    uint8_t rgbRed;
    uint8_t rgbGreen;
    uint8_t rgbBlue;
};

// Bits of a monochrome byte, most significant first, and their complements.
extern const uint8_t MaskValue[8];
extern const uint8_t RMaskValue[8];

constexpr int kPDMaxGeomSide = 65535;

// Results as for the tone operations: 1, -1 no memory, -3 bad argument, 0.
int8_t ConvertTo24BitBitmap(int nWidth, int nHeight, int nBitCount, const tagPaletteTable* pColorTable,
                            const uint8_t* pBits, uint8_t** pOutBits);
int8_t ConvertToUnionImage(int nWidth, int nHeight, int nBitCount, const tagPaletteTable* pColorTable,
                           const uint8_t* pBits, tagPDImage** out);
// A negative height turns a top-down picture over, a negative width mirrors it.
bool PreProcessImage(int nWidth, int nHeight, int nBitCount, const tagPaletteTable* pColorTable,
                     const uint8_t* pBits, tagPDImage** out);
int8_t InvertImage(const tagPDImage* in, tagPDImage** out);
int8_t ReverseImage(const tagPDImage* in, tagPDImage** out);
// All margins below 1: 1 and no image. Margins that leave no source pixel are refused.
int8_t ClipImage(const tagPDImage* in, tagPDImage** out, int nClipLeft, int nClipTop, int nClipRight,
                 int nClipBottom);
int8_t Zoom24BitBitmap(int nSrcWidth, int nSrcHeight, const uint8_t* pSrcBits, int nDstWidth, int nDstHeight,
                       uint8_t** pOutBits);
int8_t ZoomBitmap(int nSrcWidth, int nSrcHeight, int nBitCount, const tagPaletteTable* pColorTable,
                  const uint8_t* pSrcBits, int nDstWidth, int nDstHeight, uint8_t** pOutBits);
int8_t ZoomImage(const tagPDImage* in, tagPDImage** out, int nDstWidth, int nDstHeight);
// Monochrome rows of ((width + 15) / 16) x 2 bytes.
int8_t ZoomMonoBitmap(int nSrcWidth, int nSrcHeight, const uint8_t* pSrcBits, int nDstWidth, int nDstHeight,
                      uint8_t** pOutBits);
// Angles in degrees; uncovered pixels in the flag colour (0x00BBGGRR).
int8_t Rotate24BitBitmap(int nSrcWidth, int nSrcHeight, const uint8_t* pSrcBits, float fRotateAngle,
                         int* pDstWidth, int* pDstHeight, uint8_t** pOutBits, uint32_t crFlagColor);
int8_t RotateBitmap(int nSrcWidth, int nSrcHeight, int nBitCount, const tagPaletteTable* pColorTable,
                    const uint8_t* pSrcBits, float fRotateAngle, int* pDstWidth, int* pDstHeight,
                    uint8_t** pOutBits, uint32_t crFlagColor);
// The whole output first filled with the byte flag.
int8_t RotateMonoBitmap(int nSrcWidth, int nSrcHeight, const uint8_t* pSrcBits, float fAngle, int* pDstWidth,
                        int* pDstHeight, uint8_t** pOutBits, uint8_t flag);
// The angle in radians.
int8_t RotateImage(const tagPDImage* in, tagPDImage** out, float fDegree, uint32_t crFlagColor);
int8_t SkewImageX(const tagPDImage* in, tagPDImage** out, float fXDegree, uint32_t EdgeColor);

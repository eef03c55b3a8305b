// DIB row arithmetic shared by the image engine, the scaler, the picture
// operations and the colour functions: strides and checked buffer sizes (the
// imaging library's), and the expansion of one row of any supported depth
// into blue, green, red triples.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/DvWinTypes.h"
#include "imaging/PDDibSize.h"

#include <cstddef>
#include <cstdint>

// A 256-entry palette in pixel byte order (blue, green, red); entries the
// source table does not hold are black.
struct PDBgrPalette {
    uint8_t entry[256][3];
};
// From 3-byte red, green, blue entries (codec tables, scaler and picture tables).
void PDPaletteFromRGB(const uint8_t* pRGB, size_t nEntries, PDBgrPalette* pOut);
// From a DIB's 4-byte blue, green, red, reserved entries.
void PDPaletteFromQuads(const RGBQUAD* pQuads, size_t nEntries, PDBgrPalette* pOut);

// The 40-byte BITMAPINFOHEADER at pData, read field by field in its
// little-endian order, with no alignment asked of pData.
BITMAPINFOHEADER PDReadDibHeader(const uint8_t* pData);

// The palette index of pixel x in a row of 1, 4 or 8 bits per pixel: bit
// 7 - x mod 8 of byte x / 8, the high nibble of byte x / 2 for even x, or
// byte x.
inline unsigned PDDibPaletteIndex(const uint8_t* pRow, uint32_t x, int nBitCount)
{
    if (nBitCount == 1)
        return (pRow[x / 8] >> (7 - x % 8)) & 1;
    if (nBitCount == 4)
        return (x & 1) ? (pRow[x / 2] & 0x0F) : (pRow[x / 2] >> 4);
    return pRow[x];
}

// The palette entries nRows rows of 1, 4 or 8 bits per pixel index: the
// largest index in them plus one (0 for no pixels). A table need hold no
// more than that many entries.
size_t PDDibIndexedEntries(const uint8_t* pBits, uint32_t nWidth, uint32_t nRows, uint64_t nStride, int nBitCount);

// True for the depths the expansion reads: 1, 4, 8, 16 (5-5-5), 24 and 32.
bool PDIsExpandableDepth(int nBitCount);
// Writes nWidth blue, green, red triples from one source row. Depths up to 8
// look the index up in pPalette (1 bit: bit 7 - x mod 8 of byte x / 8; 4 bits:
// the high nibble for even x); 16 bits: little-endian word w gives blue
// (w & 31) x 8, green ((w >> 5) & 31) x 8, red ((w >> 10) & 31) x 8; 24 bits
// as they are; 32 bits: the first three bytes of every four.
void PDExpandRow24(const uint8_t* pSrc, uint32_t nWidth, int nBitCount, const PDBgrPalette* pPalette, uint8_t* pDst);

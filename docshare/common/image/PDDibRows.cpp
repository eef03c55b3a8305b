// Shared DIB row arithmetic.
#include "docshare/common/image/PDDibRows.h"

#include "common/LittleEndian.h"

#include <cstring>

BITMAPINFOHEADER PDReadDibHeader(const uint8_t* pData)
{
    BITMAPINFOHEADER h = {};
    h.biSize = LeRead32(pData);
    h.biWidth = int32_t(LeRead32(pData + 4));
    h.biHeight = int32_t(LeRead32(pData + 8));
    h.biPlanes = LeRead16(pData + 12);
    h.biBitCount = LeRead16(pData + 14);
    h.biCompression = LeRead32(pData + 16);
    h.biSizeImage = LeRead32(pData + 20);
    h.biXPelsPerMeter = int32_t(LeRead32(pData + 24));
    h.biYPelsPerMeter = int32_t(LeRead32(pData + 28));
    h.biClrUsed = LeRead32(pData + 32);
    h.biClrImportant = LeRead32(pData + 36);
    return h;
}

void PDPaletteFromRGB(const uint8_t* pRGB, size_t nEntries, PDBgrPalette* pOut)
{
    std::memset(pOut, 0, sizeof(*pOut));
    if (!pRGB)
        return;
    for (size_t i = 0; i < nEntries && i < 256; ++i) {
        pOut->entry[i][0] = pRGB[3 * i + 2];
        pOut->entry[i][1] = pRGB[3 * i + 1];
        pOut->entry[i][2] = pRGB[3 * i];
    }
}

size_t PDDibIndexedEntries(const uint8_t* pBits, uint32_t nWidth, uint32_t nRows, uint64_t nStride, int nBitCount)
{
    size_t nEntries = 0;
    for (uint32_t y = 0; y < nRows; ++y)
        for (uint32_t x = 0; x < nWidth; ++x) {
            const size_t i = PDDibPaletteIndex(pBits + y * nStride, x, nBitCount);
            if (i >= nEntries)
                nEntries = i + 1;
        }
    return nEntries;
}

void PDPaletteFromQuads(const RGBQUAD* pQuads, size_t nEntries, PDBgrPalette* pOut)
{
    std::memset(pOut, 0, sizeof(*pOut));
    if (!pQuads)
        return;
    for (size_t i = 0; i < nEntries && i < 256; ++i) {
        pOut->entry[i][0] = pQuads[i].rgbBlue;
        pOut->entry[i][1] = pQuads[i].rgbGreen;
        pOut->entry[i][2] = pQuads[i].rgbRed;
    }
}

bool PDIsExpandableDepth(int nBitCount)
{
    return nBitCount == 1 || nBitCount == 4 || nBitCount == 8 || nBitCount == 16 || nBitCount == 24 ||
           nBitCount == 32;
}

void PDExpandRow24(const uint8_t* s, uint32_t nWidth, int nBitCount, const PDBgrPalette* pPalette, uint8_t* d)
{
    switch (nBitCount) {
    case 24:
        std::memcpy(d, s, size_t(nWidth) * 3);
        return;
    case 32:
        for (uint32_t x = 0; x < nWidth; ++x, d += 3, s += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
        return;
    case 16:
        for (uint32_t x = 0; x < nWidth; ++x, d += 3) {
            const unsigned w = unsigned(s[2 * x]) | unsigned(s[2 * x + 1]) << 8;
            d[0] = uint8_t((w & 31) << 3);
            d[1] = uint8_t(((w >> 5) & 31) << 3);
            d[2] = uint8_t(((w >> 10) & 31) << 3);
        }
        return;
    default:
        break;
    }
    for (uint32_t x = 0; x < nWidth; ++x, d += 3) {
        std::memcpy(d, pPalette->entry[PDDibPaletteIndex(s, x, nBitCount)], 3);
    }
}

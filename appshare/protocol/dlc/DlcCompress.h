// The DLC encoder's working object: one per coded picture, holding the two
// parts of the stream it builds (the lossless part and the lossy part, each
// with its mode and size), the special colour and the bit count reported to
// the caller, with the steps that divide a picture into those parts.
#pragma once

#include "appshare/protocol/dlc/Dlc.h"
#include "appshare/protocol/dlc/PictureDivider.h"

#include <cstdint>

namespace appshare {

// The lossy picture of one block: the picture's pixels where the layer
// (pDstData) holds the special colour, the average of those pixels
// elsewhere (0 without any); lines dwDwordsPerLine pixels apart. The number
// of lossy pixels.
uint32_t FillLossySubImage(uint32_t* pDstData, const uint32_t* pSrcData, uint32_t dwDwordsPerLine,
                           uint32_t subImageWidth, uint32_t subImageHeight, uint32_t specialColor);

class CDLCCompress {
public:
    CDLCCompress();
    // Frees the lossless part's buffer (a codec block for the stored and
    // gzip parts, the lossless coder's array for a coded one); the lossy
    // part is the xpeg codec's and the stream the caller's.
    ~CDLCCompress();
    CDLCCompress(const CDLCCompress&) = delete;
    CDLCCompress& operator=(const CDLCCompress&) = delete;

    // The whole encoder (DLCCompressEx's arguments checked): the stream, its
    // length and the bit count through the outputs, or null with them
    // untouched.
    uint8_t* Compress(int dwCompressMode, PDLCImageInfo pImageInfo, PDLCColorInfo pColorInfo, int nPicQuality,
                      int bShowLossless, int bShowLossy, uint8_t* pbmpBitCount, uint32_t* pdwOutSize);

    // Quality 100: a 24- or 32-bit picture as 24-bit lines through gzip
    // (mode 2), or, when gzip does not shrink them, stored as the 32-bit
    // pixels the decoder reads from a stored part (mode 0); a picture of
    // another depth as its own lines (gzip, else stored), that depth as the
    // bit count; no lossy part. 0 when the picture cannot be converted or
    // memory runs out.
    int GZipLosslessCompress(PDLCImageInfo pImageInfo, PDLCColorInfo pColorInfo);
    int ZipSourceLines(const DLCImageInfo* img, uint32_t nDepth);
    // The stream of the two parts behind its 23-byte header; 0 when its
    // block cannot be allocated.
    int CombineAllParts(PDLCImageInfo pImageInfo, PDLCColorInfo pColorInfo);
    // The lossless layer of a working picture: listed colours kept, the rest
    // and isolated pixels the special colour (lines dwExWidth pixels apart;
    // pixels past the width are not written).
    void ExtractLosslessImage(const uint32_t* pSrcData, uint32_t* pDstData, uint32_t dwImageWidth,
                              uint32_t dwExWidth, uint32_t dwImageHeight, const CColorCollector& objCollector);
    // Palette mode: isolated pixels take their nearest neighbour's colour,
    // in place (lines dwImageWidth pixels apart).
    void ExtractLosslessImageFor8Bit(uint32_t* pSrcData, uint32_t dwImageWidth, uint32_t dwImageHeight);
    // Turns the layer (pDstData) into the lossy picture block by block in
    // xpeg's order (the buffer is bottom-up: top-left first), one hollow
    // table byte each (1: no lossy pixel); *pbEmpty 1 when no pixel at all
    // is lossy.
    void ExtractLossyImage(const uint32_t* pSrcData, uint32_t* pDstData, uint32_t dwImageWidth, uint32_t dwExWidth,
                           uint32_t dwImageHeight, uint8_t* pHollowTable, int* pbEmpty);
    // One byte per pixel, 1 lossless, 0 lossy (lines dwImageWidth pixels
    // apart).
    void FillLosslessImageMask(const uint32_t* pSrcData, uint8_t* pDstData, uint32_t dwImageWidth,
                               uint32_t dwImageHeight, const CColorCollector& objCollector);

    uint32_t m_losslessSize;
    uint32_t m_lossySize;
    uint32_t m_totalCompressedSize;
    uint8_t* m_pLosslessCompressedData;
    uint8_t* m_pLossyCompressedData;
    uint8_t* m_pCompressedData;
    uint8_t m_losslessCompressMode;
    uint8_t m_lossyCompressMode;
    uint32_t m_specialColor;
    int m_nClrBits;

private:
    int CompressPalette(PDLCImageInfo pImageInfo, PDLCColorInfo pColorInfo);
    int CompressTrueColor(PDLCImageInfo pImageInfo, PDLCColorInfo pColorInfo, int nPicQuality, int bShowLossless,
                          int bShowLossy);
    // The lossless coder over a picture whose colour table is `colors`
    // (lines stride pixels apart): its bytes become the lossless part.
    int CodeLosslessPart(const uint32_t* pColors, uint32_t nColors, const uint32_t* pPicture, uint32_t width,
                         uint32_t height, uint32_t stride);
};

}  // namespace appshare

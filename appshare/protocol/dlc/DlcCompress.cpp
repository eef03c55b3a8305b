// The DLC encoder: true-colour mode divides the picture into a lossless
// layer of flat colours and a lossy layer for the rest (xpeg); palette mode
// maps the picture to the fixed 8-bit palette and codes all of it
// losslessly; quality 100 stores the picture through gzip.
#include "appshare/protocol/dlc/DlcCompress.h"

#include "appshare/protocol/dlc/DlcBlock.h"

#include "appshare/protocol/dlc/LosslessCompressor.h"
#include "appshare/protocol/dlc/PictureConverter.h"
#include "appshare/protocol/dlc/PictureDivider.h"
#include "appshare/protocol/xpeg/Xpeg.h"
#include "common/LittleEndian.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace appshare {

namespace {

using Block = appshare::DlcBlock;

enum : int {
    kModeTrueColor = 11,
    kModePalette256 = 12,
    kModePalette16 = 13,
};

}  // namespace

// Turns one block of the lossless layer into a block of the lossy picture, in place. Pixels marked
// with the special colour get their source colour back; the others, already coded losslessly, get
// the average of the marked ones, so that no lossless colour adds an edge to the block. Returns
// the number of marked pixels; with none the block becomes 0.
uint32_t FillLossySubImage(uint32_t* pDstData, const uint32_t* pSrcData, uint32_t dwDwordsPerLine,
                           uint32_t subImageWidth, uint32_t subImageHeight, uint32_t specialColor)
{
    uint32_t count = 0, r = 0, g = 0, b = 0;
    for (uint32_t y = 0; y < subImageHeight; ++y)
        for (uint32_t x = 0; x < subImageWidth; ++x) {
            size_t i = size_t(y) * dwDwordsPerLine + x;
            if (pDstData[i] == specialColor) {
                uint32_t p = pSrcData[i];
                r += (p >> 16) & 0xFF;
                g += (p >> 8) & 0xFF;
                b += p & 0xFF;
                ++count;
            }
        }
    // The average needs a pass of its own, because the second pass overwrites the marks. Division
    // truncates: reds of 10 and 13 give 11.
    uint32_t average = count ? (r / count) << 16 | (g / count) << 8 | (b / count) : 0;
    for (uint32_t y = 0; y < subImageHeight; ++y)
        for (uint32_t x = 0; x < subImageWidth; ++x) {
            size_t i = size_t(y) * dwDwordsPerLine + x;
            pDstData[i] = pDstData[i] == specialColor ? pSrcData[i] : average;
        }
    return count;
}

CDLCCompress::CDLCCompress()
    : m_losslessSize(0),
      m_lossySize(0),
      m_totalCompressedSize(0),
      m_pLosslessCompressedData(nullptr),
      m_pLossyCompressedData(nullptr),
      m_pCompressedData(nullptr),
      m_losslessCompressMode(0),
      m_lossyCompressMode(0),
      m_specialColor(0),
      m_nClrBits(24)
{
}

CDLCCompress::~CDLCCompress()
{
    // The mode also tells who allocated the block: the lossless coder's buffer goes back through
    // delete[], gzip and stored blocks through dlc_free. Mode and pointer therefore have to be set
    // together.
    if (m_losslessCompressMode == kDlcLossless)
        delete[] m_pLosslessCompressedData;
    else
        dlc_free(m_pLosslessCompressedData);
}

// Copies the pixels that stay lossless and marks the rest with m_specialColor, which must be set
// beforehand to a colour outside the list. A source pixel that happens to have that colour is not
// in the list either, so it ends up lossy and the mark stays unambiguous. Source and destination
// must not overlap, since neighbours are read from the source after earlier pixels are written.
// dwExWidth is the line length in pixels.
void CDLCCompress::ExtractLosslessImage(const uint32_t* pSrcData, uint32_t* pDstData, uint32_t dwImageWidth,
                                        uint32_t dwExWidth, uint32_t dwImageHeight,
                                        const CColorCollector& objCollector)
{
    const uint32_t width = dwImageWidth, height = dwImageHeight;
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* s = pSrcData + size_t(y) * dwExWidth;
        uint32_t* d = pDstData + size_t(y) * dwExWidth;
        bool edgeLine = y == 0 || y == height - 1;
        for (uint32_t x = 0; x < width; ++x) {
            // The rest of a run takes over the decision made for its first pixel, so the list is
            // searched once per run.
            if (x && s[x] == s[x - 1]) {
                d[x] = d[x - 1];
                continue;
            }
            bool inList = objCollector.CompareColorWithList(s[x]) != nullptr;
            // A listed colour is kept at once on the picture's border or when the run has two or
            // more pixels. The test for the last column stands before s[x + 1], which would
            // otherwise read past the line's pixels. IsAlonePoint gets just a pointer and the line
            // length, so it is called only for pixels with neighbours on all sides.
            if (!inList || edgeLine || x == 0 || x == width - 1 || s[x] == s[x + 1])
                d[x] = inList ? s[x] : m_specialColor;
            else
                d[x] = IsAlonePoint(reinterpret_cast<const uint8_t*>(s + x), dwExWidth * 4) ? m_specialColor : s[x];
        }
    }
}

// Expects the layer made by ExtractLosslessImage in pDstData and replaces it with the lossy
// picture. The hollow table gets one byte per 8x8 block, 1 where the block has no lossy pixel, and
// needs room for both dimensions divided by 8 and rounded up.
void CDLCCompress::ExtractLossyImage(const uint32_t* pSrcData, uint32_t* pDstData, uint32_t dwImageWidth,
                                     uint32_t dwExWidth, uint32_t dwImageHeight, uint8_t* pHollowTable, int* pbEmpty)
{
    int empty = 1;
    // Bands go from the bottom line upwards, and the hollow table follows that order, left to
    // right within a band. A height that is no multiple of 8 leaves the short band at the top: 20
    // lines give bands starting at 12, 4 and 0, the last one 4 lines high.
    for (uint32_t top = dwImageHeight; top > 0;) {
        uint32_t bandHeight = top < 8 ? top : 8;
        uint32_t start = top - bandHeight;
        for (uint32_t x = 0; x < dwImageWidth; x += 8) {
            uint32_t w = dwImageWidth - x < 8 ? dwImageWidth - x : 8;
            size_t at = size_t(start) * dwExWidth + x;
            uint32_t lossy = FillLossySubImage(pDstData + at, pSrcData + at, dwExWidth, w, bandHeight, m_specialColor);
            *pHollowTable++ = lossy ? 0 : 1;
            if (lossy)
                empty = 0;
        }
        top = start;
    }
    *pbEmpty = empty;
}

// Works in place, so a replaced pixel counts as a neighbour for the pixel to its right and for the
// line below. Border pixels stay as they are, which gives IsAlonePointFor8Bit neighbours on all
// sides.
void CDLCCompress::ExtractLosslessImageFor8Bit(uint32_t* pSrcData, uint32_t dwImageWidth, uint32_t dwImageHeight)
{
    // Written as y + 1 < height because height - 1 would wrap around for a height of 0.
    for (uint32_t y = 1; y + 1 < dwImageHeight; ++y)
        for (uint32_t x = 1; x + 1 < dwImageWidth; ++x) {
            uint32_t* p = pSrcData + size_t(y) * dwImageWidth + x;
            uint32_t matched = 0;
            if (p[0] != p[1] && p[0] != p[-1] &&
                IsAlonePointFor8Bit(reinterpret_cast<const uint8_t*>(p), dwImageWidth * 4, &matched))
                *p = matched;
        }
}

// Applies the same rule as ExtractLosslessImage but writes 1 for lossless and 0 for lossy, one
// byte per pixel, and needs no special colour. The two conditions have to change together. Lines
// here are exactly the width long, without padding.
void CDLCCompress::FillLosslessImageMask(const uint32_t* pSrcData, uint8_t* pDstData, uint32_t dwImageWidth,
                                         uint32_t dwImageHeight, const CColorCollector& objCollector)
{
    const uint32_t w = dwImageWidth, h = dwImageHeight;
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t* s = pSrcData + size_t(y) * w;
        bool inList = false;
        for (uint32_t x = 0; x < w; ++x) {
            bool starts = x == 0 || s[x] != s[x - 1];
            if (starts)
                inList = objCollector.CompareColorWithList(s[x]) != nullptr;
            // A pixel that does not start a run belongs to a run of at least two, so being in the
            // list is enough for it.
            bool keep = inList && (!starts || y == 0 || y == h - 1 || x == 0 || x == w - 1 || s[x] == s[x + 1] ||
                                   !IsAlonePoint(reinterpret_cast<const uint8_t*>(s + x), w * 4));
            pDstData[size_t(y) * w + x] = keep ? 1 : 0;
        }
    }
}

// Writes the version, the colour count, the colour table and then the pixels. The table has to
// hold every colour of the picture, since the colour tree refuses others once the table is
// complete. stride is in pixels. The members are set only when everything has succeeded.
int CDLCCompress::CodeLosslessPart(const uint32_t* pColors, uint32_t nColors, const uint32_t* pPicture,
                                   uint32_t width, uint32_t height, uint32_t stride)
{
    std::unique_ptr<CLosslessCompressor> coder(new (std::nothrow) CLosslessCompressor());
    if (!coder || !coder->StartCompress(nColors, width, height) || !coder->CompressVersionNumber() ||
        !coder->CompressColorNumber(nColors))
        return 0;
    for (uint32_t i = 0; i < nColors; ++i)
        if (!coder->CompressOneColor(pColors[i]))
            return 0;
    if (!coder->CompressImage(width, height, pPicture, stride * 4) || !coder->FinishCompress())
        return 0;
    // The length is read while the output still owns its buffer; after the handover the buffer
    // belongs to this object.
    const uint32_t size = coder->Output().GetDataLength();
    uint8_t* bytes = coder->Output().HandOverBuffer();
    if (!bytes)
        return 0;
    m_losslessCompressMode = kDlcLossless;
    m_pLosslessCompressedData = bytes;
    m_losslessSize = size;
    return 1;
}

// Lays out the stream: total size at 0, special colour at 4, width at 8, height at 10, depth at
// 12, lossless mode at 13, its length at 14 and its data at 18, followed by the lossy mode, length
// and data. With 100 lossless and 50 lossy bytes the lossy mode is at 118, its length at 119, its
// data at 123, and the total is 173. An absent part has mode 0 and length 0.
int CDLCCompress::CombineAllParts(PDLCImageInfo pImageInfo, PDLCColorInfo)
{
    uint32_t l = m_pLosslessCompressedData ? m_losslessSize : 0;
    uint32_t y = m_pLossyCompressedData ? m_lossySize : 0;
    // Summed in 64 bits so that two large parts cannot wrap; NewDlcBlock refuses totals that do
    // not fit, so the casts to 32 bits below lose nothing.
    uint64_t total = uint64_t(l) + y + kDlcHeaderSize;
    Block out = appshare::NewDlcBlock(total);
    if (!out)
        return 0;
    uint8_t* o = out.get();
    LeWrite32(o, uint32_t(total));
    LeWrite32(o + 4, m_specialColor);
    // 16 bits are enough because DLCCompressEx rejects sides above 0xFFFF.
    LeWrite16(o + 8, uint16_t(pImageInfo->dwWidth));
    LeWrite16(o + 10, uint16_t(pImageInfo->dwHeight));
    o[12] = 24;
    o[13] = l ? m_losslessCompressMode : 0;
    LeWrite32(o + 14, l);
    if (l)
        std::memcpy(o + 18, m_pLosslessCompressedData, l);
    o[18 + l] = y ? m_lossyCompressMode : 0;
    LeWrite32(o + 19 + l, y);
    if (y)
        std::memcpy(o + kDlcHeaderSize + l, m_pLossyCompressedData, y);
    m_totalCompressedSize = uint32_t(total);
    m_pCompressedData = out.release();
    return 1;
}

// Other depths travel as the source's own lines, their depth reported to
// the caller.
int CDLCCompress::ZipSourceLines(const DLCImageInfo* img, uint32_t nDepth)
{
    // The 64-bit product is checked before it is narrowed for the gzip call.
    const uint64_t size = uint64_t(img->dwLineBytes) * img->dwHeight;
    if (size > UINT32_MAX)
        return 0;
    uint32_t zippedSize = 0;
    // Null also means that gzip made the data larger; the lines are then stored as they are.
    if (uint8_t* zipped = DLCZipCompress(img->pImageBits, uint32_t(size), &zippedSize)) {
        m_losslessCompressMode = kDlcGzip;
        m_pLosslessCompressedData = zipped;
        m_losslessSize = zippedSize;
    } else {
        Block copy = appshare::NewDlcBlock(size);
        if (!copy)
            return 0;
        if (size)
            std::memcpy(copy.get(), img->pImageBits, size_t(size));
        m_losslessCompressMode = kDlcStored;
        m_pLosslessCompressedData = copy.release();
        m_losslessSize = uint32_t(size);
    }
    m_nClrBits = nDepth;
    return 1;
}

int CDLCCompress::GZipLosslessCompress(PDLCImageInfo pImageInfo, PDLCColorInfo pColorInfo)
{
    const DLCImageInfo* img = pImageInfo;
    uint32_t w = img->dwWidth, h = img->dwHeight;
    if (pColorInfo->dwBitDepth != 24 && pColorInfo->dwBitDepth != 32)
        return ZipSourceLines(img, pColorInfo->dwBitDepth);
    uint32_t line24 = DlcLineBytes24(w);
    // Both sizes are computed in 64 bits and refused when too large, so once the blocks exist the
    // 32-bit products line24 * h and w * h * 4 further down cannot wrap. A line of 5 pixels takes
    // 16 bytes in the first block, 15 of colour and 1 of padding, and 20 in the second.
    Block lines24 = appshare::NewDlcBlock(uint64_t(line24) * h);
    Block pixels32 = appshare::NewDlcBlock(uint64_t(w) * h * 4);
    if (!lines24 || !pixels32)
        return 0;
    // The conversions leave line padding and fourth bytes as they find
    // them; the stream carries no byte nobody wrote.
    std::memset(lines24.get(), 0, size_t(line24) * h);
    std::memset(pixels32.get(), 0, size_t(w) * h * 4);
    CPictureConverter converter;
    converter.Initialize(pColorInfo, img, w * 4);
    if (pColorInfo->dwBitDepth == 24) {
        // A shorter source line would make the copy below read past its end. Lines are copied one
        // by one because the source's line length may differ from line24.
        if (img->dwLineBytes < w * 3)
            return 0;
        for (uint32_t y = 0; y < h; ++y) {
            std::memcpy(lines24.get() + size_t(y) * line24, img->pImageBits + size_t(y) * img->dwLineBytes, w * 3);
            std::memset(lines24.get() + size_t(y) * line24 + w * 3, 0, line24 - w * 3);
        }
        Convert24BitsTo32BitsColor(pixels32.get(), lines24.get(), int(w), int(h));
    } else if (converter.ConvertImageFor32BitMode(img->pImageBits, pixels32.get())) {
        Convert32BitsTo24BitsColor(lines24.get(), pixels32.get(), int(w), int(h));
    } else {
        return 0;
    }
    uint32_t zippedSize = 0;
    if (uint8_t* zipped = DLCZipCompress(lines24.get(), line24 * h, &zippedSize)) {
        m_losslessCompressMode = kDlcGzip;
        m_pLosslessCompressedData = zipped;
        m_losslessSize = zippedSize;
    } else {
        // The two modes carry different pixel formats: gzip holds padded 24-bit lines, stored data
        // holds 32-bit pixels.
        m_losslessCompressMode = kDlcStored;
        m_pLosslessCompressedData = pixels32.release();
        m_losslessSize = w * h * 4;
    }
    m_nClrBits = 24;
    return 1;
}

// Codes the whole picture losslessly, so there is no lossy part and the special colour keeps its
// initial 0.
int CDLCCompress::CompressPalette(PDLCImageInfo pImageInfo, PDLCColorInfo pColorInfo)
{
    const DLCImageInfo* img = pImageInfo;
    uint32_t w = img->dwWidth, h = img->dwHeight;
    Block picture = appshare::NewDlcBlock(uint64_t(w) * h * 4);
    CPictureConverter converter;
    converter.Initialize(pColorInfo, img, w * 4);
    if (!picture || !converter.ConvertImageFor8BitMode(img->pImageBits, picture.get()))
        return 0;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(picture.get());
    CColorCollector collector;
    CPictureDivider divider;
    if (!collector.Initialize() || !divider.CollectAllColors(w, h, pixels, w * 4, &collector))
        return 0;
    // The colours were collected before lone points are replaced, so the table may hold a colour
    // that no pixel has any more.
    ExtractLosslessImageFor8Bit(pixels, w, h);
    const std::vector<uint32_t> colors = collector.Colors();
    return CodeLosslessPart(colors.data(), uint32_t(colors.size()), pixels, w, h, w);
}

// With both layers asked for, the picture is divided: the lossless layer is coded first, then the
// same memory is turned into the lossy picture for xpeg. With only the lossy layer, xpeg gets the
// whole picture.
int CDLCCompress::CompressTrueColor(PDLCImageInfo pImageInfo, PDLCColorInfo pColorInfo, int nPicQuality,
                                    int bShowLossless, int bShowLossy)
{
    const DLCImageInfo* img = pImageInfo;
    uint32_t w = img->dwWidth, h = img->dwHeight;
    // The line length in pixels, rounded up to a multiple of 16: a width of 100 gives 112.
    uint32_t exWidth = (w + 15) & ~15u;
    // A 32-bit source on 64 bytes whose lines are whole groups of 16 pixels
    // is worked on in place (its fourth bytes become 0); any other in a copy.
    // Lines longer than the width would be moved, so they are copied too.
    const bool bInPlace = pColorInfo->dwBitDepth == 32 && reinterpret_cast<uintptr_t>(img->pImageBits) % 64 == 0 &&
                          w % 16 == 0 && img->dwLineBytes == w * 4;
    Block picture;
    if (!bInPlace) {
        picture = appshare::NewDlcBlock(uint64_t(h) * exWidth * 4);
        if (!picture)
            return 0;
        std::memset(picture.get(), 0, size_t(h) * exWidth * 4);
    }
    uint8_t* work = bInPlace ? img->pImageBits : picture.get();
    CPictureConverter converter;
    converter.Initialize(pColorInfo, img, exWidth * 4);
    if (!converter.ConvertImageFor32BitMode(img->pImageBits, work))
        return 0;
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(work);
    Block layerBlock;
    uint32_t* layer = nullptr;
    if (bShowLossless && bShowLossy) {
        CColorCollector collector;
        CPictureDivider divider;
        if (!collector.Initialize() ||
            !divider.RetrieveColorList(w, h, pixels, exWidth * 4, &collector, img->cTransparentColor))
            return 0;
        m_specialColor = collector.GetColorNotFoundInList();
        // The 16 extra pixels are the 64 bytes by which the layer starts into the block. The
        // offset keeps the 64-byte alignment of the allocator.
        layerBlock = appshare::NewDlcBlock((uint64_t(h) * exWidth + 16) * 4);
        if (!layerBlock)
            return 0;
        layer = reinterpret_cast<uint32_t*>(layerBlock.get() + 64);
        std::memset(layer, 0, size_t(h) * exWidth * 4);
        ExtractLosslessImage(pixels, layer, w, exWidth, h, collector);
        std::vector<uint32_t> colors = collector.Colors();
        // The layer contains the special colour, which the collector does not list, so it joins
        // the table as the first entry; 3 collected colours make a table of 4.
        colors.insert(colors.begin(), m_specialColor);
        if (!CodeLosslessPart(colors.data(), uint32_t(colors.size()), layer, w, h, exWidth))
            return 0;
    }
    size_t hollowSize = size_t((h + 7) / 8) * ((w + 7) / 8);
    // Zero means that a block is to be coded, so without a division the untouched table lets xpeg
    // code every block.
    std::vector<uint8_t> hollow(hollowSize, 0);
    const uint32_t* lossyPicture = pixels;
    int noLossyPixel = 0;
    if (layer) {
        // Overwrites the lossless layer, so it has to follow CodeLosslessPart.
        ExtractLossyImage(pixels, layer, w, exWidth, h, hollow.data(), &noLossyPixel);
        lossyPicture = layer;
    }
    // Skipped when every pixel went into the lossless part; CombineAllParts then writes an empty
    // lossy part.
    if (bShowLossy && !noLossyPixel) {
        tagXpegSetting s{};
        s.dwWidth = w;
        s.dwHeight = h;
        s.dwBits = 24;
        s.dwQuality = uint32_t(nPicQuality);
        s.dwLineBytes = exWidth * 4;
        s.bHollowTable = 1;
        s.pHollowTable = hollow.data();
        uint32_t size = 0;
        uint8_t* stream = DLCXpegCompress(&s, reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(lossyPicture)), &size);
        if (stream) {
            m_lossyCompressMode = kDlcXpeg;
            m_pLossyCompressedData = stream;
            m_lossySize = size;
        }
    }
    return 1;
}

// A quality above 99 takes the gzip path whatever the mode; below that, a mode other than 11 or 12
// yields null. The outputs are written only on success. The part pointers are not reset between
// calls, so one object serves one picture.
uint8_t* CDLCCompress::Compress(int dwCompressMode, PDLCImageInfo pImageInfo, PDLCColorInfo pColorInfo,
                                int nPicQuality, int bShowLossless, int bShowLossy, uint8_t* pbmpBitCount,
                                uint32_t* pdwOutSize)
{
    int ok = 0;
    if (nPicQuality > 99)
        ok = GZipLosslessCompress(pImageInfo, pColorInfo);
    else if (dwCompressMode == kModeTrueColor)
        ok = CompressTrueColor(pImageInfo, pColorInfo, nPicQuality, bShowLossless, bShowLossy);
    else if (dwCompressMode == kModePalette256)
        ok = CompressPalette(pImageInfo, pColorInfo);
    // Mode 13: the 16-colour conversion is offered to no mode.
    if (!ok || !CombineAllParts(pImageInfo, pColorInfo))
        return nullptr;
    *pdwOutSize = m_totalCompressedSize;
    *pbmpBitCount = uint8_t(m_nClrBits);
    // Clearing the member passes the block to the caller, who frees it with DLCFree.
    uint8_t* out = m_pCompressedData;
    m_pCompressedData = nullptr;
    return out;
}

}  // namespace appshare

using namespace appshare;

uint8_t* DLCCompressEx(int dwCompressMode, PDLCImageInfo pImageInfo, PDLCColorInfo pColorInfo, int nPicQuality,
                       int bShowLossless, int bShowLossy, uint8_t* pbmpBitCount, uint32_t* pdwOutSize)
{
    if (!pImageInfo || !pColorInfo || !pbmpBitCount || !pdwOutSize || !pImageInfo->dwWidth ||
        !pImageInfo->dwHeight || !pImageInfo->pImageBits || pImageInfo->dwWidth > 0xFFFF ||
        pImageInfo->dwHeight > 0xFFFF)
        return nullptr;
    // The colour lists and the hollow table are vectors and may throw; the exception is turned
    // into null here so that it does not cross the C interface.
    try {
        CDLCCompress codec;
        return codec.Compress(dwCompressMode, pImageInfo, pColorInfo, nPicQuality, bShowLossless, bShowLossy,
                              pbmpBitCount, pdwOutSize);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Takes lines padded to 4 bytes, so 5 pixels of 24 bits make 16 bytes. The masks describe 16-bit
// pixels with 5 bits per channel. There is no transparent colour and no colour table; a null
// bitmap is turned away by DLCCompressEx.
uint8_t* DLCCompress(int dwMode, int dwImageWidth, int dwImageHeight, uint8_t bitmapBitsPerPixel, uint8_t* bitmapData,
                     int nPictureQuality, int bShowLossless, int bShowLossy, uint8_t* pbmpBitCount,
                     uint32_t* pdwOutSize)
{
    if (dwImageWidth <= 0 || dwImageHeight <= 0)
        return nullptr;
    DLCImageInfo img{};
    img.dwWidth = uint32_t(dwImageWidth);
    img.dwHeight = uint32_t(dwImageHeight);
    img.dwLineBytes = (uint32_t(bitmapBitsPerPixel) * img.dwWidth + 31) / 32 * 4;
    img.pImageBits = bitmapData;
    DLCColorInfo clr{};
    clr.dwRMask = 0x7C00;
    clr.dwGMask = 0x3E0;
    clr.dwBMask = 0x1F;
    clr.dwBitDepth = bitmapBitsPerPixel;
    return DLCCompressEx(dwMode, &img, &clr, nPictureQuality, bShowLossless, bShowLossy, pbmpBitCount, pdwOutSize);
}

const uint32_t* DLCGetClrTable(int dwCompressMode)
{
    if (dwCompressMode == kModePalette256)
        return ColorPaletteFor8Bits;
    if (dwCompressMode == kModePalette16)
        return ColorPaletteFor4Bits;
    return nullptr;
}

// Expects 32-bit pixels without line padding and fills one mask byte per pixel, using the colour
// list that true-colour mode would build without a transparent colour.
int DLCGetLosslessImageMask(uint32_t* lpRawBitmapBits, int dwImageWidth, int dwImageHeight,
                            uint8_t* lpLosslessImageMask)
{
    if (!lpRawBitmapBits || !lpLosslessImageMask || dwImageWidth <= 0 || dwImageHeight <= 0)
        return 0;
    uint32_t w = uint32_t(dwImageWidth), h = uint32_t(dwImageHeight);
    try {
        CColorCollector collector;
        CPictureDivider divider;
        if (!divider.RetrieveColorList(w, h, lpRawBitmapBits, w * 4, &collector, 0))
            return 0;
        CDLCCompress codec;
        codec.FillLosslessImageMask(lpRawBitmapBits, lpLosslessImageMask, w, h, collector);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// Changes the bitmap in place: lossy pixels become the special colour, which is reported as the
// transparent one. Pictures of fewer than 16 pixels or of another depth are refused untouched, but
// a later failure leaves the fourth bytes cleared.
int DLCGetFlashBmp(uint8_t* lpBmp, int nWidth, int nHeight, int nClrBits, uint32_t* pTransparentColor)
{
    if (!lpBmp || !pTransparentColor || nWidth <= 0 || nHeight <= 0 || int64_t(nWidth) * nHeight < 16 ||
        nClrBits != 32)
        return 0;
    uint32_t w = uint32_t(nWidth), h = uint32_t(nHeight);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(lpBmp);
    // Colours are compared as whole 32-bit values, so two pixels that differ only in the fourth
    // byte would count as different colours.
    for (size_t i = 0, n = size_t(w) * h; i < n; ++i)
        pixels[i] &= 0xFFFFFF;
    try {
        CColorCollector collector;
        CPictureDivider divider;
        if (!divider.RetrieveColorList(w, h, pixels, w * 4, &collector, 0))
            return 0;
        CDLCCompress codec;
        codec.m_specialColor = collector.GetColorNotFoundInList();
        // ExtractLosslessImage looks at neighbours in the source while it writes the result, so it
        // reads from a copy.
        std::vector<uint32_t> copy(pixels, pixels + size_t(w) * h);
        codec.ExtractLosslessImage(copy.data(), pixels, w, w, h, collector);
        *pTransparentColor = codec.m_specialColor;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

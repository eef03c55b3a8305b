// The DLC encoder: true-colour mode divides the picture into a lossless
// layer of flat colours and a lossy layer for the rest (xpeg); palette mode
// maps the picture to the fixed 8-bit palette and codes all of it
// losslessly; quality 100 stores the picture through gzip.
#include "appshare/protocol/dlc/Dlc.h"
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

// Which pixels of a working picture go to the lossless layer; lines are
// `stride` pixels apart.
void ExtractLosslessImage(const uint32_t* src, uint32_t* dst, uint32_t width, uint32_t stride, uint32_t height,
                          const CColorCollector& list, uint32_t special)
{
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* s = src + size_t(y) * stride;
        uint32_t* d = dst + size_t(y) * stride;
        bool edgeLine = y == 0 || y == height - 1;
        for (uint32_t x = 0; x < width; ++x) {
            if (x && s[x] == s[x - 1]) {
                d[x] = d[x - 1];
                continue;
            }
            bool inList = list.CompareColorWithList(s[x]);
            if (!inList || edgeLine || x == 0 || x == width - 1 || s[x] == s[x + 1])
                d[x] = inList ? s[x] : special;
            else
                d[x] = IsAlonePoint(reinterpret_cast<const uint8_t*>(s + x), stride * 4) ? special : s[x];
        }
    }
}

// The lossless layer of one block becomes the lossy picture: true pixels
// where the layer has the special colour, their average elsewhere. The
// number of lossy pixels.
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
    uint32_t average = count ? (r / count) << 16 | (g / count) << 8 | (b / count) : 0;
    for (uint32_t y = 0; y < subImageHeight; ++y)
        for (uint32_t x = 0; x < subImageWidth; ++x) {
            size_t i = size_t(y) * dwDwordsPerLine + x;
            pDstData[i] = pDstData[i] == specialColor ? pSrcData[i] : average;
        }
    return count;
}

// 8 x 8 blocks in the xpeg codec's order (top-left first; the buffer is
// bottom-up): the hollow table byte of each is 1 when no pixel is lossy.
bool ExtractLossyImage(const uint32_t* src, uint32_t* layer, uint32_t width, uint32_t stride, uint32_t height,
                       uint8_t* hollow, uint32_t special)
{
    bool empty = true;
    for (uint32_t top = height; top > 0;) {
        uint32_t bandHeight = top < 8 ? top : 8;
        uint32_t start = top - bandHeight;
        for (uint32_t x = 0; x < width; x += 8) {
            uint32_t w = width - x < 8 ? width - x : 8;
            size_t at = size_t(start) * stride + x;
            uint32_t lossy = FillLossySubImage(layer + at, src + at, stride, w, bandHeight, special);
            *hollow++ = lossy ? 0 : 1;
            empty = empty && !lossy;
        }
        top = start;
    }
    return empty;
}

void ExtractLosslessImageFor8Bit(uint32_t* picture, uint32_t width, uint32_t height)
{
    for (uint32_t y = 1; y + 1 < height; ++y)
        for (uint32_t x = 1; x + 1 < width; ++x) {
            uint32_t* p = picture + size_t(y) * width + x;
            uint32_t matched = 0;
            if (p[0] != p[1] && p[0] != p[-1] &&
                IsAlonePointFor8Bit(reinterpret_cast<const uint8_t*>(p), width * 4, &matched))
                *p = matched;
        }
}

// The lossless coder over a picture whose colour table is `colors`.
struct CodedPart {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
};

bool CodeLossless(const std::vector<uint32_t>& colors, const uint32_t* picture, uint32_t width, uint32_t height,
                  uint32_t stride, CodedPart* out)
{
    std::unique_ptr<CLosslessCompressor> coder(new (std::nothrow) CLosslessCompressor());
    uint32_t n = uint32_t(colors.size());
    if (!coder || !coder->StartCompress(n, width, height) || !coder->CompressVersionNumber() ||
        !coder->CompressColorNumber(n))
        return false;
    for (uint32_t c : colors)
        if (!coder->CompressOneColor(c))
            return false;
    if (!coder->CompressImage(width, height, picture, stride * 4) || !coder->FinishCompress())
        return false;
    out->size = coder->Output().GetDataLength();
    out->bytes.reset(coder->Output().HandOverBuffer());
    return out->bytes != nullptr;
}

struct Parts {
    uint8_t losslessMode = 0, lossyMode = 0;
    const uint8_t* lossless = nullptr;
    uint32_t losslessSize = 0;
    const uint8_t* lossy = nullptr;
    uint32_t lossySize = 0;
    uint32_t special = 0;
};

uint8_t* CombineAllParts(const Parts& p, uint32_t width, uint32_t height, uint32_t* pdwOutSize)
{
    uint32_t l = p.lossless ? p.losslessSize : 0, y = p.lossy ? p.lossySize : 0;
    uint64_t total = uint64_t(l) + y + kDlcHeaderSize;
    Block out = appshare::NewDlcBlock(total);
    if (!out)
        return nullptr;
    uint8_t* o = out.get();
    LeWrite32(o, uint32_t(total));
    LeWrite32(o + 4, p.special);
    LeWrite16(o + 8, uint16_t(width));
    LeWrite16(o + 10, uint16_t(height));
    o[12] = 24;
    o[13] = l ? p.losslessMode : 0;
    LeWrite32(o + 14, l);
    if (l)
        std::memcpy(o + 18, p.lossless, l);
    o[18 + l] = y ? p.lossyMode : 0;
    LeWrite32(o + 19 + l, y);
    if (y)
        std::memcpy(o + kDlcHeaderSize + l, p.lossy, y);
    *pdwOutSize = uint32_t(total);
    return out.release();
}

// Quality 100: the picture as 24-bit lines through gzip, or stored as the
// 32-bit pixels the decoder reads from a stored part when gzip does not pay.
uint8_t* GZipLosslessCompress(const DLCImageInfo* img, const DLCColorInfo* clr, uint8_t* pbmpBitCount,
                              uint32_t* pdwOutSize)
{
    uint32_t w = img->dwWidth, h = img->dwHeight;
    uint32_t line24 = DlcLineBytes24(w);
    Block lines24 = appshare::NewDlcBlock(uint64_t(line24) * h);
    Block pixels32 = appshare::NewDlcBlock(uint64_t(w) * h * 4);
    if (!lines24 || !pixels32)
        return nullptr;
    CPictureConverter converter;
    converter.Initialize(clr, img, w * 4);
    if (clr->dwBitDepth == 24) {
        if (img->dwLineBytes < w * 3)
            return nullptr;
        for (uint32_t y = 0; y < h; ++y) {
            std::memcpy(lines24.get() + size_t(y) * line24, img->pImageBits + size_t(y) * img->dwLineBytes, w * 3);
            std::memset(lines24.get() + size_t(y) * line24 + w * 3, 0, line24 - w * 3);
        }
        Convert24BitsTo32BitsColor(pixels32.get(), lines24.get(), int(w), int(h));
    } else if (converter.ConvertImageFor32BitMode(img->pImageBits, pixels32.get())) {
        Convert32BitsTo24BitsColor(lines24.get(), pixels32.get(), int(w), int(h));
    } else {
        return nullptr;
    }
    Parts parts;
    Block zipped(DLCZipCompress(lines24.get(), line24 * h, &parts.losslessSize));
    if (zipped) {
        parts.losslessMode = kDlcGzip;
        parts.lossless = zipped.get();
    } else {
        parts.losslessMode = kDlcStored;
        parts.lossless = pixels32.get();
        parts.losslessSize = w * h * 4;
    }
    uint8_t* out = CombineAllParts(parts, w, h, pdwOutSize);
    if (out)
        *pbmpBitCount = 24;
    return out;
}

uint8_t* CompressPalette(const DLCImageInfo* img, const DLCColorInfo* clr, uint8_t* pbmpBitCount,
                         uint32_t* pdwOutSize)
{
    uint32_t w = img->dwWidth, h = img->dwHeight;
    Block picture = appshare::NewDlcBlock(uint64_t(w) * h * 4);
    CPictureConverter converter;
    converter.Initialize(clr, img, w * 4);
    if (!picture || !converter.ConvertImageFor8BitMode(img->pImageBits, picture.get()))
        return nullptr;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(picture.get());
    CColorCollector collector;
    CPictureDivider divider;
    if (!collector.Initialize() || !divider.CollectAllColors(w, h, pixels, w * 4, &collector))
        return nullptr;
    ExtractLosslessImageFor8Bit(pixels, w, h);
    CodedPart part;
    if (!CodeLossless(collector.Colors(), pixels, w, h, w, &part))
        return nullptr;
    Parts parts;
    parts.losslessMode = kDlcLossless;
    parts.lossless = part.bytes.get();
    parts.losslessSize = part.size;
    uint8_t* out = CombineAllParts(parts, w, h, pdwOutSize);
    if (out)
        *pbmpBitCount = 24;
    return out;
}

uint8_t* CompressTrueColor(const DLCImageInfo* img, const DLCColorInfo* clr, int quality, int bShowLossless,
                           int bShowLossy, uint8_t* pbmpBitCount, uint32_t* pdwOutSize)
{
    uint32_t w = img->dwWidth, h = img->dwHeight;
    uint32_t exWidth = (w + 15) & ~15u;
    // Always a copy: the caller's pixels stay as they are.
    Block picture = appshare::NewDlcBlock(uint64_t(h) * exWidth * 4);
    CPictureConverter converter;
    converter.Initialize(clr, img, exWidth * 4);
    if (!picture)
        return nullptr;
    std::memset(picture.get(), 0, size_t(h) * exWidth * 4);
    if (!converter.ConvertImageFor32BitMode(img->pImageBits, picture.get()))
        return nullptr;
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(picture.get());
    Parts parts;
    CodedPart lossless;
    Block layerBlock;
    uint32_t* layer = nullptr;
    if (bShowLossless && bShowLossy) {
        CColorCollector collector;
        CPictureDivider divider;
        if (!collector.Initialize() ||
            !divider.RetrieveColorList(w, h, pixels, exWidth * 4, &collector, img->cTransparentColor))
            return nullptr;
        parts.special = collector.GetColorNotFoundInList();
        layerBlock = appshare::NewDlcBlock((uint64_t(h) * exWidth + 16) * 4);
        if (!layerBlock)
            return nullptr;
        layer = reinterpret_cast<uint32_t*>(layerBlock.get() + 64);
        std::memset(layer, 0, size_t(h) * exWidth * 4);
        ExtractLosslessImage(pixels, layer, w, exWidth, h, collector, parts.special);
        std::vector<uint32_t> colors = collector.Colors();
        colors.insert(colors.begin(), parts.special);
        if (!CodeLossless(colors, layer, w, h, exWidth, &lossless))
            return nullptr;
        parts.losslessMode = kDlcLossless;
        parts.lossless = lossless.bytes.get();
        parts.losslessSize = lossless.size;
    }
    size_t hollowSize = size_t((h + 7) / 8) * ((w + 7) / 8);
    std::vector<uint8_t> hollow(hollowSize, 0);
    const uint32_t* lossyPicture = pixels;
    bool noLossyPixel = false;
    if (layer) {
        noLossyPixel = ExtractLossyImage(pixels, layer, w, exWidth, h, hollow.data(), parts.special);
        lossyPicture = layer;
    }
    if (bShowLossy && !noLossyPixel) {
        tagXpegSetting s{};
        s.dwWidth = w;
        s.dwHeight = h;
        s.dwBits = 24;
        s.dwQuality = uint32_t(quality);
        s.dwLineBytes = exWidth * 4;
        s.bHollowTable = 1;
        s.pHollowTable = hollow.data();
        uint32_t size = 0;
        uint8_t* stream = DLCXpegCompress(&s, reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(lossyPicture)), &size);
        if (stream) {
            parts.lossyMode = kDlcXpeg;
            parts.lossy = stream;
            parts.lossySize = size;
        }
    }
    uint8_t* out = CombineAllParts(parts, w, h, pdwOutSize);
    if (out)
        *pbmpBitCount = 24;
    return out;
}

}  // namespace

}  // namespace appshare

using namespace appshare;

uint8_t* DLCCompressEx(int dwCompressMode, PDLCImageInfo pImageInfo, PDLCColorInfo pColorInfo, int nPicQuality,
                       int bShowLossless, int bShowLossy, uint8_t* pbmpBitCount, uint32_t* pdwOutSize)
{
    if (!pImageInfo || !pColorInfo || !pbmpBitCount || !pdwOutSize || !pImageInfo->dwWidth ||
        !pImageInfo->dwHeight || !pImageInfo->pImageBits || pImageInfo->dwWidth > 0xFFFF ||
        pImageInfo->dwHeight > 0xFFFF)
        return nullptr;
    try {
        if (nPicQuality > 99)
            return GZipLosslessCompress(pImageInfo, pColorInfo, pbmpBitCount, pdwOutSize);
        switch (dwCompressMode) {
        case kModeTrueColor:
            return CompressTrueColor(pImageInfo, pColorInfo, nPicQuality, bShowLossless, bShowLossy, pbmpBitCount,
                                     pdwOutSize);
        case kModePalette256: return CompressPalette(pImageInfo, pColorInfo, pbmpBitCount, pdwOutSize);
        default: return nullptr;
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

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
        for (uint32_t y = 0; y < h; ++y) {
            const uint32_t* s = lpRawBitmapBits + size_t(y) * w;
            bool inList = false;
            for (uint32_t x = 0; x < w; ++x) {
                bool starts = x == 0 || s[x] != s[x - 1];
                if (starts)
                    inList = collector.CompareColorWithList(s[x]);
                bool keep = inList && (!starts || y == 0 || y == h - 1 || x == 0 || x == w - 1 || s[x] == s[x + 1] ||
                                       !IsAlonePoint(reinterpret_cast<const uint8_t*>(s + x), w * 4));
                lpLosslessImageMask[size_t(y) * w + x] = keep ? 1 : 0;
            }
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int DLCGetFlashBmp(uint8_t* lpBmp, int nWidth, int nHeight, int nClrBits, uint32_t* pTransparentColor)
{
    if (!lpBmp || !pTransparentColor || nWidth <= 0 || nHeight <= 0 || int64_t(nWidth) * nHeight < 16 ||
        nClrBits != 32)
        return 0;
    uint32_t w = uint32_t(nWidth), h = uint32_t(nHeight);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(lpBmp);
    for (size_t i = 0, n = size_t(w) * h; i < n; ++i)
        pixels[i] &= 0xFFFFFF;
    try {
        CColorCollector collector;
        CPictureDivider divider;
        if (!divider.RetrieveColorList(w, h, pixels, w * 4, &collector, 0))
            return 0;
        uint32_t special = collector.GetColorNotFoundInList();
        std::vector<uint32_t> copy(pixels, pixels + size_t(w) * h);
        ExtractLosslessImage(copy.data(), pixels, w, w, h, collector, special);
        *pTransparentColor = special;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

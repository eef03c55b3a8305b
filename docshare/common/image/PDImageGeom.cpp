// Nearest-neighbour geometry on pictures in 15-bit fixed point. Positions are
// accumulated in 64 bits; sides are limited so that every step fits 32 bits
// as the fixed point expects.
#include "docshare/common/image/PDImageGeom.h"

#include "docshare/common/image/PDDibRows.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

const uint8_t MaskValue[8] = {128, 64, 32, 16, 8, 4, 2, 1};
const uint8_t RMaskValue[8] = {127, 191, 223, 239, 247, 251, 253, 254};

namespace {

bool SideOk(int64_t v)
{
    return v >= 1 && v <= kPDMaxGeomSide;
}

uint64_t MonoStride(int64_t width)
{
    return uint64_t((width + 15) / 16 * 2);
}

void FillColor(uint8_t* row, uint32_t pixels, uint32_t color)
{
    for (uint32_t x = 0; x < pixels; ++x, row += 3) {
        row[0] = uint8_t(color >> 16);
        row[1] = uint8_t(color >> 8);
        row[2] = uint8_t(color);
    }
}

bool ImageOk(const tagPDImage* in)
{
    return in && in->pBits && SideOk(in->nWidth) && SideOk(in->nHeight);
}

// Output size and fixed-point start of a rotation by sine s and cosine c.
struct RotationPlan {
    int width, height;
    int64_t sine, cosine, x0, y0;
};

RotationPlan PlanRotation(int sw, int sh, float s, float c)
{
    const int w2 = sw / 2, h2 = sh / 2;
    RotationPlan p;
    p.width = int(std::fmax(std::fabs(2 * (w2 * c - h2 * s)), std::fabs(2 * (w2 * c + h2 * s))) + 0.5);
    p.height = int(std::fmax(std::fabs(2 * (w2 * s - h2 * c)), std::fabs(2 * (w2 * s + h2 * c))) + 0.5);
    // A one-pixel side has no half to turn about; keep one pixel.
    if (p.width < 1)
        p.width = 1;
    if (p.height < 1)
        p.height = 1;
    p.sine = int64_t(s * 32768);
    p.cosine = int64_t(c * 32768);
    p.x0 = int64_t(((sw - 1) / 2.0 - (p.width - 1) / 2.0 * c - (p.height - 1) / 2.0 * s + 0.5) * 32768);
    p.y0 = int64_t(((sh - 1) / 2.0 + (p.width - 1) / 2.0 * s - (p.height - 1) / 2.0 * c + 0.5) * 32768);
    return p;
}

// Calls visit(x, y, sx, sy) for every output pixel that reads a source pixel.
template <typename Visit>
void WalkRotation(const RotationPlan& p, int sw, int sh, Visit visit)
{
    for (int y = 0; y < p.height; ++y) {
        int64_t X = p.x0 + y * p.sine, Y = p.y0 + y * p.cosine;
        for (int x = 0; x < p.width; ++x, X += p.cosine, Y -= p.sine) {
            const int64_t sx = X >> 15, sy = Y >> 15;
            if (sx >= 0 && sx < sw && sy >= 0 && sy < sh)
                visit(x, y, int(sx), int(sy));
        }
    }
}

int8_t Rotate24(int sw, int sh, const uint8_t* bits, uint64_t srcStride, float s, float c, uint32_t flag,
                int* pW, int* pH, uint8_t** out, uint32_t* pStride)
{
    const RotationPlan p = PlanRotation(sw, sh, s, c);
    // A turned picture larger than a block may be is memory not to be had.
    const uint32_t size = PDDibSize(24, p.width, p.height);
    if (size == 0)
        return kPDImageNoMemory;
    uint8_t* dst = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!dst)
        return kPDImageNoMemory;
    const uint64_t dstStride = PDDibStride(24, p.width);
    for (int y = 0; y < p.height; ++y)
        FillColor(dst + y * dstStride, uint32_t(p.width), flag);
    WalkRotation(p, sw, sh, [&](int x, int y, int sx, int sy) {
        std::memcpy(dst + y * dstStride + uint64_t(x) * 3, bits + sy * srcStride + uint64_t(sx) * 3, 3);
    });
    *pW = p.width;
    *pH = p.height;
    *out = dst;
    if (pStride)
        *pStride = uint32_t(dstStride);
    return kPDImageOk;
}

tagPDImage* Wrap(uint8_t* bits, uint32_t w, uint32_t h)
{
    tagPDImage* image = static_cast<tagPDImage*>(std::calloc(1, sizeof(tagPDImage)));
    if (!image) {
        std::free(bits);
        return nullptr;
    }
    image->nWidth = w;
    image->nHeight = h;
    image->pBits = bits;
    image->nLineBytes = uint32_t(PDDibStride(24, w));
    image->nSizeImage = image->nLineBytes * h;
    return image;
}

}  // namespace

int8_t ConvertTo24BitBitmap(int nWidth, int nHeight, int nBitCount, const tagPaletteTable* pColorTable,
                            const uint8_t* pBits, uint8_t** pOutBits)
{
    if (!pBits || !pOutBits || *pOutBits || (nBitCount <= 8 && !pColorTable))
        return kPDImageBadArg;
    if (!PDIsExpandableDepth(nBitCount))
        return kPDImageFailed;
    if (!SideOk(nWidth) || !SideOk(nHeight))
        return kPDImageBadArg;
    const uint32_t size = PDDibSize(24, nWidth, nHeight);
    uint8_t* out = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!out)
        out = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!out)
        return kPDImageNoMemory;
    const uint64_t srcStride = PDDibStride(nBitCount, nWidth), dstStride = PDDibStride(24, nWidth);
    // The table is read only as far as the pixels index it.
    PDBgrPalette palette;
    if (nBitCount <= 8)
        PDPaletteFromRGB(&pColorTable[0].rgbRed,
                         PDDibIndexedEntries(pBits, uint32_t(nWidth), uint32_t(nHeight), srcStride, nBitCount),
                         &palette);
    for (int y = 0; y < nHeight; ++y)
        PDExpandRow24(pBits + y * srcStride, uint32_t(nWidth), nBitCount, &palette, out + y * dstStride);
    *pOutBits = out;
    return kPDImageOk;
}

int8_t ConvertToUnionImage(int nWidth, int nHeight, int nBitCount, const tagPaletteTable* pColorTable,
                           const uint8_t* pBits, tagPDImage** out)
{
    if (!out || *out)
        return kPDImageBadArg;
    uint8_t* bits = nullptr;
    const int8_t rc = ConvertTo24BitBitmap(nWidth, nHeight, nBitCount, pColorTable, pBits, &bits);
    if (rc != kPDImageOk)
        return rc;
    *out = Wrap(bits, uint32_t(nWidth), uint32_t(nHeight));
    return *out ? kPDImageOk : kPDImageNoMemory;
}

bool PreProcessImage(int nWidth, int nHeight, int nBitCount, const tagPaletteTable* pColorTable,
                     const uint8_t* pBits, tagPDImage** out)
{
    if (!out || *out)
        return false;
    const int64_t w64 = nWidth < 0 ? -int64_t(nWidth) : nWidth, h64 = nHeight < 0 ? -int64_t(nHeight) : nHeight;
    const int w = w64 == 0 ? 1 : int(w64 > kPDMaxGeomSide + 1 ? kPDMaxGeomSide + 1 : w64);
    const int h = h64 == 0 ? 1 : int(h64 > kPDMaxGeomSide + 1 ? kPDMaxGeomSide + 1 : h64);
    tagPDImage* image = nullptr;
    if (ConvertToUnionImage(w, h, nBitCount, pColorTable, pBits, &image) != kPDImageOk)
        return false;
    for (int pass = 0; pass < 2; ++pass) {
        const bool flip = pass == 0 ? nHeight < 0 : nWidth < 0;
        if (!flip)
            continue;
        tagPDImage* next = nullptr;
        const int8_t rc = pass == 0 ? InvertImage(image, &next) : ReverseImage(image, &next);
        PDFreeImage(image);
        if (rc != kPDImageOk)
            return false;
        image = next;
    }
    *out = image;
    return true;
}

int8_t InvertImage(const tagPDImage* in, tagPDImage** out)
{
    if (!ImageOk(in) || !out || *out)
        return kPDImageBadArg;
    tagPDImage* image = PDCreateImage(in->nWidth, in->nHeight);
    if (!image)
        return kPDImageNoMemory;
    for (uint32_t y = 0; y < in->nHeight; ++y)
        std::memcpy(image->pBits + size_t(y) * image->nLineBytes,
                    in->pBits + size_t(in->nHeight - 1 - y) * in->nLineBytes, size_t(in->nWidth) * 3);
    *out = image;
    return kPDImageOk;
}

int8_t ReverseImage(const tagPDImage* in, tagPDImage** out)
{
    if (!ImageOk(in) || !out || *out)
        return kPDImageBadArg;
    tagPDImage* image = PDCreateImage(in->nWidth, in->nHeight);
    if (!image)
        return kPDImageNoMemory;
    for (uint32_t y = 0; y < in->nHeight; ++y) {
        const uint8_t* s = in->pBits + size_t(y) * in->nLineBytes;
        uint8_t* d = image->pBits + size_t(y) * image->nLineBytes;
        for (uint32_t x = 0; x < in->nWidth; ++x)
            std::memcpy(d + size_t(x) * 3, s + size_t(in->nWidth - 1 - x) * 3, 3);
    }
    *out = image;
    return kPDImageOk;
}

int8_t ClipImage(const tagPDImage* in, tagPDImage** out, int nClipLeft, int nClipTop, int nClipRight,
                 int nClipBottom)
{
    if (!ImageOk(in) || !out || *out)
        return kPDImageBadArg;
    if (nClipLeft < 1 && nClipTop < 1 && nClipRight < 1 && nClipBottom < 1)
        return kPDImageOk;
    const int64_t l = nClipLeft < 0 ? 0 : nClipLeft, t = nClipTop < 0 ? 0 : nClipTop;
    const int64_t r = nClipRight < 0 ? 0 : nClipRight, b = nClipBottom < 0 ? 0 : nClipBottom;
    int64_t ow = int64_t(in->nWidth) - l - r, oh = int64_t(in->nHeight) - t - b;
    if (ow < 1)
        ow = 1;
    if (oh < 1)
        oh = 1;
    if (l + ow > in->nWidth || t + oh > in->nHeight)
        return kPDImageBadArg;
    tagPDImage* image = PDCreateImage(uint32_t(ow), uint32_t(oh));
    if (!image)
        return kPDImageNoMemory;
    for (int64_t k = 0; k < oh; ++k)
        std::memcpy(image->pBits + uint64_t(oh - 1 - k) * image->nLineBytes,
                    in->pBits + uint64_t(in->nHeight - 1 - t - k) * in->nLineBytes + uint64_t(l) * 3,
                    size_t(ow) * 3);
    *out = image;
    return kPDImageOk;
}

namespace {

void ZoomRows(int sw, int sh, const uint8_t* src, uint64_t srcStride, int dw, int dh, int64_t xstep, int64_t ystep,
              uint8_t* dst, uint64_t dstStride)
{
    int64_t Y = 0;
    for (int y = 0; y < dh; ++y, Y += ystep) {
        const int64_t sy = Y >> 15;
        const uint8_t* s = src + uint64_t(sy < sh ? sy : sh - 1) * srcStride;
        uint8_t* d = dst + uint64_t(y) * dstStride;
        int64_t X = 0;
        for (int x = 0; x < dw; ++x, X += xstep) {
            const int64_t sx = X >> 15;
            std::memcpy(d + size_t(x) * 3, s + uint64_t(sx < sw ? sx : sw - 1) * 3, 3);
        }
    }
}

}  // namespace

int8_t Zoom24BitBitmap(int nSrcWidth, int nSrcHeight, const uint8_t* pSrcBits, int nDstWidth, int nDstHeight,
                       uint8_t** pOutBits)
{
    if (!pSrcBits || !pOutBits || *pOutBits || !SideOk(nSrcWidth) || !SideOk(nSrcHeight) || !SideOk(nDstWidth) ||
        !SideOk(nDstHeight))
        return kPDImageBadArg;
    uint8_t* out = static_cast<uint8_t*>(std::calloc(PDDibSize(24, nDstWidth, nDstHeight), 1));
    if (!out)
        return kPDImageNoMemory;
    ZoomRows(nSrcWidth, nSrcHeight, pSrcBits, PDDibStride(24, nSrcWidth), nDstWidth, nDstHeight,
             int64_t(nSrcWidth) * 32768 / nDstWidth, int64_t(32768) * nSrcHeight / nDstHeight, out,
             PDDibStride(24, nDstWidth));
    *pOutBits = out;
    return kPDImageOk;
}

int8_t ZoomBitmap(int nSrcWidth, int nSrcHeight, int nBitCount, const tagPaletteTable* pColorTable,
                  const uint8_t* pSrcBits, int nDstWidth, int nDstHeight, uint8_t** pOutBits)
{
    if (!pSrcBits || !pOutBits || *pOutBits)
        return kPDImageBadArg;
    uint8_t* bits24 = nullptr;
    if (ConvertTo24BitBitmap(nSrcWidth, nSrcHeight, nBitCount, pColorTable, pSrcBits, &bits24) != kPDImageOk)
        return kPDImageFailed;
    const int8_t rc = Zoom24BitBitmap(nSrcWidth, nSrcHeight, bits24, nDstWidth, nDstHeight, pOutBits);
    std::free(bits24);
    return rc == kPDImageOk ? kPDImageOk : kPDImageFailed;
}

int8_t ZoomImage(const tagPDImage* in, tagPDImage** out, int nDstWidth, int nDstHeight)
{
    if (!ImageOk(in) || !out || *out || !SideOk(nDstWidth) || !SideOk(nDstHeight))
        return kPDImageBadArg;
    tagPDImage* image = PDCreateImage(uint32_t(nDstWidth), uint32_t(nDstHeight));
    if (!image)
        return kPDImageNoMemory;
    ZoomRows(int(in->nWidth), int(in->nHeight), in->pBits, in->nLineBytes, nDstWidth, nDstHeight,
             (int64_t(in->nWidth) - 1) * 32768 / nDstWidth, (int64_t(in->nHeight) - 1) * 32768 / nDstHeight,
             image->pBits, image->nLineBytes);
    *out = image;
    return kPDImageOk;
}

int8_t ZoomMonoBitmap(int nSrcWidth, int nSrcHeight, const uint8_t* pSrcBits, int nDstWidth, int nDstHeight,
                      uint8_t** pOutBits)
{
    if (!pSrcBits || !pOutBits || *pOutBits || !SideOk(nSrcWidth) || !SideOk(nSrcHeight) || !SideOk(nDstWidth) ||
        !SideOk(nDstHeight))
        return kPDImageBadArg;
    const uint64_t srcStride = MonoStride(nSrcWidth), dstStride = MonoStride(nDstWidth);
    uint8_t* out = static_cast<uint8_t*>(std::calloc(size_t(dstStride * uint64_t(nDstHeight)), 1));
    if (!out)
        return kPDImageNoMemory;
    const int64_t xstep = int64_t(nSrcWidth) * 32768 / nDstWidth, ystep = int64_t(32768) * nSrcHeight / nDstHeight;
    int64_t Y = 0;
    for (int y = 0; y < nDstHeight; ++y, Y += ystep) {
        const uint8_t* s = pSrcBits + uint64_t(Y >> 15) * srcStride;
        uint8_t* d = out + uint64_t(y) * dstStride;
        int64_t X = 0;
        for (int x = 0; x < nDstWidth; ++x, X += xstep) {
            const int64_t sx = X >> 15;
            if (s[sx / 8] & MaskValue[sx % 8])
                d[x / 8] |= MaskValue[x % 8];
            else
                d[x / 8] &= RMaskValue[x % 8];
        }
    }
    *pOutBits = out;
    return kPDImageOk;
}

int8_t Rotate24BitBitmap(int nSrcWidth, int nSrcHeight, const uint8_t* pSrcBits, float fRotateAngle,
                         int* pDstWidth, int* pDstHeight, uint8_t** pOutBits, uint32_t crFlagColor)
{
    if (!pSrcBits || !pOutBits || *pOutBits || !pDstWidth || !pDstHeight || !SideOk(nSrcWidth) ||
        !SideOk(nSrcHeight) || !std::isfinite(fRotateAngle))
        return kPDImageBadArg;
    const float a = fRotateAngle * 0.0174532928f;
    return Rotate24(nSrcWidth, nSrcHeight, pSrcBits, PDDibStride(24, nSrcWidth), std::sin(a), std::cos(a),
                    crFlagColor, pDstWidth, pDstHeight, pOutBits, nullptr);
}

int8_t RotateBitmap(int nSrcWidth, int nSrcHeight, int nBitCount, const tagPaletteTable* pColorTable,
                    const uint8_t* pSrcBits, float fRotateAngle, int* pDstWidth, int* pDstHeight,
                    uint8_t** pOutBits, uint32_t crFlagColor)
{
    if (!pSrcBits || !pOutBits || *pOutBits)
        return kPDImageBadArg;
    uint8_t* bits24 = nullptr;
    if (ConvertTo24BitBitmap(nSrcWidth, nSrcHeight, nBitCount, pColorTable, pSrcBits, &bits24) != kPDImageOk)
        return kPDImageFailed;
    const int8_t rc = Rotate24BitBitmap(nSrcWidth, nSrcHeight, bits24, fRotateAngle, pDstWidth, pDstHeight,
                                        pOutBits, crFlagColor);
    std::free(bits24);
    return rc == kPDImageOk ? kPDImageOk : kPDImageFailed;
}

int8_t RotateMonoBitmap(int nSrcWidth, int nSrcHeight, const uint8_t* pSrcBits, float fAngle, int* pDstWidth,
                        int* pDstHeight, uint8_t** pOutBits, uint8_t flag)
{
    if (!pSrcBits || !pOutBits || *pOutBits || !pDstWidth || !pDstHeight || !SideOk(nSrcWidth) ||
        !SideOk(nSrcHeight) || !std::isfinite(fAngle))
        return kPDImageBadArg;
    const float a = fAngle * 0.0174532928f;
    const RotationPlan p = PlanRotation(nSrcWidth, nSrcHeight, std::sin(a), std::cos(a));
    const uint64_t srcStride = MonoStride(nSrcWidth), dstStride = MonoStride(p.width);
    const uint64_t size = dstStride * uint64_t(p.height);
    if (size > kPDMaxImageBytes)
        return kPDImageNoMemory;
    uint8_t* out = static_cast<uint8_t*>(std::malloc(size_t(size)));
    if (!out)
        return kPDImageNoMemory;
    std::memset(out, flag, size_t(size));
    WalkRotation(p, nSrcWidth, nSrcHeight, [&](int x, int y, int sx, int sy) {
        uint8_t& d = out[uint64_t(y) * dstStride + uint64_t(x / 8)];
        if (pSrcBits[uint64_t(sy) * srcStride + uint64_t(sx / 8)] & MaskValue[sx % 8])
            d |= MaskValue[x % 8];
        else
            d &= RMaskValue[x % 8];
    });
    *pDstWidth = p.width;
    *pDstHeight = p.height;
    *pOutBits = out;
    return kPDImageOk;
}

int8_t RotateImage(const tagPDImage* in, tagPDImage** out, float fDegree, uint32_t crFlagColor)
{
    if (!ImageOk(in) || !out || *out || !std::isfinite(fDegree))
        return kPDImageBadArg;
    int w = 0, h = 0;
    uint8_t* bits = nullptr;
    const int8_t rc = Rotate24(int(in->nWidth), int(in->nHeight), in->pBits, in->nLineBytes, std::sin(fDegree),
                               std::cos(fDegree), crFlagColor, &w, &h, &bits, nullptr);
    if (rc != kPDImageOk)
        return rc;
    *out = Wrap(bits, uint32_t(w), uint32_t(h));
    return *out ? kPDImageOk : kPDImageNoMemory;
}

int8_t SkewImageX(const tagPDImage* in, tagPDImage** out, float fXDegree, uint32_t EdgeColor)
{
    if (!ImageOk(in) || !out || *out || !std::isfinite(fXDegree))
        return kPDImageBadArg;
    const int64_t h = in->nHeight;
    const double offsetValue = std::trunc(std::fabs(double(fXDegree)) * double(h));
    if (offsetValue > kPDMaxGeomSide || int64_t(in->nWidth) + 2 * int64_t(offsetValue) > kPDMaxGeomSide)
        return kPDImageBadArg;
    const int64_t offset = int64_t(offsetValue);
    tagPDImage* image = PDCreateImage(uint32_t(in->nWidth + 2 * offset), uint32_t(h));
    if (!image)
        return kPDImageNoMemory;
    const int64_t step = offset * 32768 / h;
    for (int64_t k = 0; k < h; ++k) {
        // The row that is shifted k-th from the fixed end, by ((k + 1) x step) >> 15.
        const int64_t row = fXDegree > 0 ? k : h - 1 - k;
        const int64_t shift = k == h - 1 ? offset : ((k + 1) * step) >> 15;
        uint8_t* d = image->pBits + uint64_t(row) * image->nLineBytes;
        FillColor(d, image->nWidth, EdgeColor);
        std::memcpy(d + uint64_t(shift) * 3, in->pBits + uint64_t(row) * in->nLineBytes, size_t(in->nWidth) * 3);
    }
    *out = image;
    return kPDImageOk;
}

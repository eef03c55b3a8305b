// Point operations on the working image: one 256-entry table per operation
// (three for greyscale), then a single lookup per byte.
#include "imaging/PDImageTone.h"

#include "imaging/PDDibSize.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Takes 64 bits so that fixed-point results far outside a byte are cut to 0 or 255 before the
// narrowing, which would otherwise wrap them.
inline uint8_t Clamp255(int64_t v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline float ClampHalf(float v)
{
    return v < -0.5f ? -0.5f : (v > 0.5f ? 0.5f : v);
}

// One table serves all three channels, so their order in the pixel does not matter. Only nWidth x
// 3 bytes of a row are mapped; the padding up to nLineBytes stays as it was.
void ApplyTable(tagPDImage* in, const uint8_t table[256], uint32_t* pKey)
{
    for (uint32_t y = 0; y < in->nHeight; ++y) {
        uint8_t* p = in->pBits + size_t(y) * in->nLineBytes;
        for (uint32_t i = 0; i < in->nWidth * 3; ++i)
            p[i] = table[p[i]];
    }
    // The key goes through the same table as the pixels, so a pixel that had the key's colour
    // still has it afterwards. The key's top byte comes back as 0.
    if (pKey) {
        const uint32_t k = *pKey;
        *pKey = uint32_t(table[k & 0xFF]) | uint32_t(table[(k >> 8) & 0xFF]) << 8 |
                uint32_t(table[(k >> 16) & 0xFF]) << 16;
    }
}

// Shared by greyscale and black and white, which differ only in the last step of the lambda.
int8_t ApplyGrey(tagPDImage* in, uint32_t* pKey, bool bBlackWhite)
{
    if (!in)
        return kPDImageBadArg;
    uint8_t red[256], green[256], blue[256];
    // The weights 77, 151 and 28 add up to 256, so the sum fits a byte. Each product is truncated
    // by itself: white gives 76 + 150 + 27 = 253, not 255.
    for (int i = 0; i < 256; ++i) {
        red[i] = uint8_t(i * 77 / 256);
        green[i] = uint8_t(i * 151 / 256);
        blue[i] = uint8_t(i * 28 / 256);
    }
    auto grey = [&](uint8_t b, uint8_t g, uint8_t r) {
        const uint8_t v = uint8_t(red[r] + green[g] + blue[b]);
        // v / 128 is 0 up to 127 and 1 from 128 on, which makes 128 the first level that turns
        // white.
        return bBlackWhite ? uint8_t(v / 128 ? 255 : 0) : v;
    };
    for (uint32_t y = 0; y < in->nHeight; ++y) {
        uint8_t* p = in->pBits + size_t(y) * in->nLineBytes;
        for (uint32_t x = 0; x < in->nWidth; ++x, p += 3)
            p[0] = p[1] = p[2] = grey(p[0], p[1], p[2]);
    }
    if (pKey) {
        const uint32_t k = *pKey;
        // Pixels lie in memory as blue, green, red, while the key holds red in its low byte, hence
        // the shifts in this order. The multiplication then copies the grey into all three bytes.
        const uint8_t v = grey(uint8_t(k >> 16), uint8_t(k >> 8), uint8_t(k));
        *pKey = uint32_t(v) * 0x010101u;
    }
    return kPDImageOk;
}

// NaN fails both comparisons and is refused too, so the blends' alpha stays within 0..32768.
bool FractionOk(float f)
{
    return f >= 0.0f && f <= 1.0f;
}

}  // namespace

int8_t AdjustImageBrightless(tagPDImage* in, float fDegree, uint32_t* pTransparencyColor)
{
    fDegree = ClampHalf(fDegree);
    // A degree this small succeeds before the image is looked at, even when it is null.
    if (std::fabs(double(fDegree)) < 0.01)
        return kPDImageOk;
    if (!in)
        return kPDImageBadArg;
    // Truncates toward zero: 0.25 gives 127, so level 100 becomes 227 and level 200 is cut to 255.
    const int delta = int(double(fDegree) * 100 * 5.1);
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = Clamp255(i + delta);
    ApplyTable(in, table, pTransparencyColor);
    return kPDImageOk;
}

// Squeezes the levels toward the middle grey. A positive degree is refused before anything else is
// tested.
int8_t DecreaseImageContrast(tagPDImage* in, float fDegree, uint32_t* pTransparencyColor)
{
    if (fDegree > 0)
        return kPDImageBadArg;
    if (std::fabs(fDegree) <= 0.01f)
        return kPDImageOk;
    if (!in)
        return kPDImageBadArg;
    const int low = int(double(fDegree) * -255);
    uint8_t table[256];
    if (low < 127) {
        // The slope is (128 - low) / 128 in units of 1/32768. For -0.25, low is 63 and k 16640:
        // level 0 becomes 63, 127 becomes 128 and 255 becomes 193.
        const int k = int((128 - low) * 0.0078125 * 32768);
        for (int i = 0; i < 256; ++i)
            table[i] = Clamp255((int64_t(low) * 32768 + int64_t(k) * (i + 1)) >> 15);
    } else {
        // From low 127 on, the picture becomes one flat grey of 128.
        std::memset(table, 128, sizeof(table));
    }
    ApplyTable(in, table, pTransparencyColor);
    return kPDImageOk;
}

// Stretches the middle levels over the full range and cuts off low levels at either end.
int8_t IncreaseImageContrast(tagPDImage* in, float fDegree, uint32_t* pTransparencyColor)
{
    if (fDegree < 0)
        return kPDImageBadArg;
    if (std::fabs(fDegree) <= 0.01f)
        return kPDImageOk;
    if (!in)
        return kPDImageBadArg;
    const int low = int(double(fDegree) * 255);
    uint8_t table[256];
    // Handled apart because n below would be only 2 at low 127, and zero or negative from 128 on.
    if (low >= 127) {
        for (int i = 0; i < 256; ++i)
            table[i] = i < 128 ? 0 : 255;
    } else {
        // For 0.25, low is 63, n 130, k 64275 and m 4049368: levels up to 62 become 0, 127 stays
        // 127, and those from 193 on become 255.
        const int n = 256 - 2 * low;
        const int64_t k = int64_t(255.0 / n * 32768);
        const int64_t m = int64_t(32768.0 * 255 * low / n);
        for (int i = 0; i < 256; ++i)
            table[i] = Clamp255(((i + 1) * k - m) >> 15);
    }
    ApplyTable(in, table, pTransparencyColor);
    return kPDImageOk;
}

int8_t AdjustImageContrast(tagPDImage* in, float fDegree, uint32_t* pTransparencyColor)
{
    // NaN passes ClampHalf and the small-degree test unchanged and would go on to
    // DecreaseImageContrast as if negative, so it is turned away first.
    if (std::isnan(fDegree))
        return kPDImageFailed;
    fDegree = ClampHalf(fDegree);
    if (std::fabs(double(fDegree)) < 0.01)
        return kPDImageOk;
    if (!in)
        return kPDImageBadArg;
    if (fDegree > 0)
        return IncreaseImageContrast(in, fDegree, pTransparencyColor);
    return DecreaseImageContrast(in, fDegree, pTransparencyColor);
}

// Folds both changes into one line, start + i x k, in units of 1/32768. Values are cut to a byte
// once at the end, so nothing saturates between the two steps.
int8_t AdjustImageBrightlessAndContrast(tagPDImage* in, float fBrightless, float fContrast,
                                       uint32_t* pTransparencyColor)
{
    fBrightless = ClampHalf(fBrightless);
    fContrast = ClampHalf(fContrast);
    if (!in)
        return kPDImageBadArg;
    // With one change too small to count, the other is left to its own operation.
    if (std::fabs(double(fBrightless)) < 0.01)
        return std::fabs(double(fContrast)) < 0.01 ? kPDImageOk
                                                   : AdjustImageContrast(in, fContrast, pTransparencyColor);
    if (std::fabs(double(fContrast)) < 0.01)
        return AdjustImageBrightless(in, fBrightless, pTransparencyColor);
    const int low = int(std::fabs(double(fContrast)) * 255);
    int64_t k, base;
    if (fContrast > 0) {
        if (low < 127) {
            k = int64_t(255.0 / (256 - 2 * low) * 32768);
            base = int64_t(double(low) * 255 / (256 - 2 * low) * -32768);
        } else {
            // The slope is 255 x 32768 and base is -127 times that, so without the brightness
            // share level 126 gives 0 and 127 gives 255.
            k = 8355840;
            base = -1061191680;
        }
    } else {
        // The clamped contrast keeps low at 127 or less, so k is at least 256. Even at -0.5 a
        // slight slope remains, where DecreaseImageContrast alone gives flat grey.
        k = int64_t((128 - low) * 0.0078125 * 32768);
        base = int64_t(low) * 32768;
    }
    const double delta = double(fBrightless) * 100 * 5.1;
    // Half of the brightness is added before the contrast, and so scaled by k, and half after it
    // at full scale. The lone k stands for the i + 1 of the contrast tables.
    const int64_t start = k + base + ((int64_t(delta) * k + int64_t(delta * 32768)) >> 1);
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = Clamp255((start + i * k) >> 15);
    ApplyTable(in, table, pTransparencyColor);
    return kPDImageOk;
}

// Here the degree is a gain about 128 and is not clamped: 0 gives flat grey, and 0.5 maps 0 to 64
// and 255 to 192. A gain of 1 still raises each level below 255 by one.
int8_t AdjustAnimImageContrast(tagPDImage* in, float fDegree, uint32_t* pTransparencyColor)
{
    if (!in)
        return kPDImageBadArg;
    const int64_t K = int64_t(double(fDegree) * 256);
    const int64_t B = int64_t((128 - 128 * double(fDegree)) * 256);
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = Clamp255((B + K * (i + 1)) >> 8);
    ApplyTable(in, table, pTransparencyColor);
    return kPDImageOk;
}

int8_t ConvertImageToGrayScale(tagPDImage* in, uint32_t* pTransparencyColor)
{
    return ApplyGrey(in, pTransparencyColor, false);
}

int8_t ConvertImageToBlackWhite(tagPDImage* in, uint32_t* pTransparencyColor)
{
    return ApplyGrey(in, pTransparencyColor, true);
}

int8_t ConvertImageToWaterMask(tagPDImage* in, uint32_t* pTransparencyColor)
{
    // These degrees give k 9984 and start 6739455: black becomes 205, and levels from 162 on
    // become white.
    return AdjustImageBrightlessAndContrast(in, 0.35f, -0.35f, pTransparencyColor);
}

int8_t ChangeImageToColorType(tagPDImage* in, int nColorType, uint32_t* pTransparencyColor)
{
    // Null is refused even for a mode that changes nothing.
    if (!in)
        return kPDImageBadArg;
    switch (nColorType) {
    case 2:
        return ConvertImageToGrayScale(in, pTransparencyColor);
    case 3:
        return ConvertImageToBlackWhite(in, pTransparencyColor);
    case 4:
        return ConvertImageToWaterMask(in, pTransparencyColor);
    default:
        return kPDImageOk;
    }
}

namespace {

// Rows paired from the last row of each image backwards over the common area.
void BlendImages(const tagPDImage* fore, const tagPDImage* back, tagPDImage* out, int32_t alpha)
{
    // Both products are rounded down, so their sum cannot pass 255. At alpha 16384 two bytes of
    // 255 give 127 + 127 = 254.
    uint8_t F[256], B[256];
    for (int i = 0; i < 256; ++i) {
        F[i] = uint8_t((i * (32768 - alpha)) >> 15);
        B[i] = uint8_t((i * alpha) >> 15);
    }
    const uint32_t w = fore->nWidth < back->nWidth ? fore->nWidth : back->nWidth;
    const uint32_t h = fore->nHeight < back->nHeight ? fore->nHeight : back->nHeight;
    for (uint32_t k = 0; k < h; ++k) {
        // Each image counts back from its own height: with 3 rows over 5, row 2 meets row 4 and
        // row 0 meets row 2. When out is back itself, each byte is read before it is overwritten.
        const uint8_t* f = fore->pBits + size_t(fore->nHeight - 1 - k) * fore->nLineBytes;
        const uint8_t* b = back->pBits + size_t(back->nHeight - 1 - k) * back->nLineBytes;
        uint8_t* o = out->pBits + size_t(out->nHeight - 1 - k) * out->nLineBytes;
        for (uint32_t i = 0; i < w * 3; ++i)
            o[i] = uint8_t(B[b[i]] + F[f[i]]);
    }
}

void BlendColor(uint32_t color, const tagPDImage* back, tagPDImage* out, int32_t alpha)
{
    uint8_t B[256];
    for (int i = 0; i < 256; ++i)
        B[i] = uint8_t((i * alpha) >> 15);
    // The colour's share is fixed, so it is worked out once, in the pixels' order of blue, green,
    // red; x % 3 then picks the channel.
    const uint8_t c[3] = {uint8_t(((color >> 16) & 0xFF) * (32768 - alpha) >> 15),
                          uint8_t(((color >> 8) & 0xFF) * (32768 - alpha) >> 15),
                          uint8_t((color & 0xFF) * (32768 - alpha) >> 15)};
    for (uint32_t y = 0; y < back->nHeight; ++y) {
        const uint8_t* b = back->pBits + size_t(y) * back->nLineBytes;
        // The output is stepped by the background's stride, so out needs the same layout and at
        // least as many rows.
        uint8_t* o = out->pBits + size_t(y) * back->nLineBytes;
        for (uint32_t x = 0; x < back->nWidth * 3; ++x)
            o[x] = uint8_t(B[b[x]] + c[x % 3]);
    }
}

}  // namespace

tagPDImage* PDCreateImage(uint32_t nWidth, uint32_t nHeight)
{
    // A zero width or height also gives size 0, so this function returns null for an empty image.
    const uint32_t size = PDDibSize(24, nWidth, nHeight);
    if (size == 0)
        return nullptr;
    tagPDImage* image = static_cast<tagPDImage*>(std::calloc(1, sizeof(tagPDImage)));
    if (!image)
        return nullptr;
    image->pBits = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!image->pBits) {
        std::free(image);
        return nullptr;
    }
    image->nWidth = nWidth;
    image->nHeight = nHeight;
    image->nLineBytes = uint32_t(PDDibStride(24, nWidth));
    image->nSizeImage = size;
    return image;
}

// Both blocks must come from the C heap, as those made in this file do.
void PDFreeImage(tagPDImage* image)
{
    if (!image)
        return;
    std::free(image->pBits);
    std::free(image);
}

int8_t AdjustTransparency(const tagPDImage* inFore, tagPDImage* inBack, float fDegree)
{
    if (!inFore || !inBack || !FractionOk(fDegree))
        return kPDImageBadArg;
    // The background is also the output: its overlap with the foreground is overwritten, and the
    // rest keeps its pixels.
    BlendImages(inFore, inBack, inBack, int32_t(fDegree * 32768));
    return kPDImageOk;
}

int8_t AdjustImageTransparency(const tagPDImage* inFore, const tagPDImage* inBack, tagPDImage** out, float fDegree)
{
    // *out must be null on entry, so that no earlier image is lost, and it is written only on
    // success.
    if (!inFore || !inBack || !out || *out || !FractionOk(fDegree))
        return kPDImageBadArg;
    const uint32_t w = inFore->nWidth < inBack->nWidth ? inFore->nWidth : inBack->nWidth;
    const uint32_t h = inFore->nHeight < inBack->nHeight ? inFore->nHeight : inBack->nHeight;
    if (w == 0 || h == 0) {
        // Nothing in common: the result is an empty image, no pixels to blend.
        tagPDImage* empty = static_cast<tagPDImage*>(std::calloc(1, sizeof(tagPDImage)));
        // One byte is allocated so that pBits is not null even without pixels, and PDFreeImage can
        // release the result like any other.
        uint8_t* pBits = static_cast<uint8_t*>(std::calloc(1, 1));
        if (!empty || !pBits) {
            // Either allocation may have failed alone; free accepts the null one.
            std::free(empty);
            std::free(pBits);
            return kPDImageNoMemory;
        }
        *empty = {w, h, pBits, uint32_t(PDDibStride(24, w)), 0};
        *out = empty;
        return kPDImageOk;
    }
    tagPDImage* image = PDCreateImage(w, h);
    if (!image)
        return kPDImageNoMemory;
    BlendImages(inFore, inBack, image, int32_t(fDegree * 32768));
    *out = image;
    return kPDImageOk;
}

int8_t AdjustTransparencyWithColor(uint32_t nForeColor, const tagPDImage* inBack, tagPDImage* out, float fDegree)
{
    if (!inBack || !out || !FractionOk(fDegree))
        return kPDImageBadArg;
    BlendColor(nForeColor, inBack, out, int32_t(fDegree * 32768));
    return kPDImageOk;
}

int8_t AdjustColorTransparency(uint32_t nForeColor, const tagPDImage* inBack, tagPDImage** out, float fDegree)
{
    if (!inBack || !out || *out || !FractionOk(fDegree))
        return kPDImageBadArg;
    tagPDImage* image = static_cast<tagPDImage*>(std::calloc(1, sizeof(tagPDImage)));
    if (!image)
        return kPDImageNoMemory;
    *image = *inBack;
    // The header copy still points at the background's pixels, so the new image gets its own block
    // before anything is written. nSizeImage must cover all rows at nLineBytes each.
    image->pBits = static_cast<uint8_t*>(std::calloc(inBack->nSizeImage ? inBack->nSizeImage : 1, 1));
    if (!image->pBits) {
        std::free(image);
        return kPDImageNoMemory;
    }
    BlendColor(nForeColor, inBack, image, int32_t(fDegree * 32768));
    *out = image;
    return kPDImageOk;
}

int8_t TransparencyBackground(const tagPDImage* pSrcImage, tagPDImage* pDstImage, uint32_t crTransparencyColor)
{
    if (!pSrcImage || !pDstImage)
        return kPDImageBadArg;
    const uint8_t r = uint8_t(crTransparencyColor), g = uint8_t(crTransparencyColor >> 8),
                  b = uint8_t(crTransparencyColor >> 16);
    for (uint32_t y = 0; y < pSrcImage->nHeight; ++y) {
        const uint8_t* s = pSrcImage->pBits + size_t(y) * pSrcImage->nLineBytes;
        // The destination is stepped by the source's stride and must share its layout. Pixels
        // equal to the key are skipped, so what was there shows through.
        uint8_t* d = pDstImage->pBits + size_t(y) * pSrcImage->nLineBytes;
        for (uint32_t x = 0; x < pSrcImage->nWidth; ++x, s += 3, d += 3)
            if (s[0] != b || s[1] != g || s[2] != r)
                std::memcpy(d, s, 3);
    }
    return kPDImageOk;
}

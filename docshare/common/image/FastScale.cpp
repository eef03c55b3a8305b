// Image scaling in integer arithmetic.
#include "docshare/common/image/FastScale.h"

#include "docshare/common/image/PDDibRows.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Largest source side accepted: keeps every product of the 16.16 steps
// within 32 bits.
constexpr int kMaxSide = 0x7FFF;

// The upper limit lets a side be shifted left by 16 and still fit a signed 32-bit int: 32767 << 16
// is 2147418112.
bool SideOk(int v)
{
    return v >= 1 && v <= kMaxSide;
}

// Bytes in a DIB row, padded to a multiple of 4. Five pixels of 24 bits are 120 bits, which take 4
// words or 16 bytes.
uint32_t Stride(int width, int bits)
{
    return uint32_t((int64_t(width) * bits + 31) / 32 * 4);
}

}  // namespace

// Expands a palette or 16-bit picture into a new 24-bit one with padded rows, in the same row
// order. Null stands for a refused argument as well as for failed memory. The caller owns the
// result and releases it with FreeImage.
Image* Get24Image(int nWidth, int nHeight, uint16_t nBitCount, const BitmapColor* pColorTable,
                  const uint8_t* pBits)
{
    if (!SideOk(nWidth) || !SideOk(nHeight) || !pBits)
        return nullptr;
    if (!(nBitCount == 1 || nBitCount == 4 || nBitCount == 8 || nBitCount == 16))
        return nullptr;
    if (nBitCount <= 8 && !pColorTable)
        return nullptr;
    Image* image = static_cast<Image*>(std::calloc(1, sizeof(Image)));
    if (!image)
        return nullptr;
    image->columns = uint32_t(nWidth);
    image->rows = uint32_t(nHeight);
    image->linebytes = Stride(nWidth, 24);
    // Even the largest picture fits the unsigned 32 bits: 32767 rows of 98304 bytes are
    // 3221127168.
    image->packets = image->rows * image->linebytes;
    image->pixels = static_cast<uint8_t*>(std::calloc(image->packets, 1));
    if (!image->pixels) {
        std::free(image);
        return nullptr;
    }
    const uint32_t srcStride = Stride(nWidth, nBitCount);
    for (int y = 0; y < nHeight; ++y) {
        const uint8_t* s = pBits + size_t(y) * srcStride;
        uint8_t* d = image->pixels + size_t(y) * image->linebytes;
        for (int x = 0; x < nWidth; ++x, d += 3) {
            // Five bits per colour with the top bit ignored, low byte first. Each colour moves to
            // the top of its byte and the low three bits stay 0, so 0x7FFF gives 248, 248, 248 and
            // not 255.
            if (nBitCount == 16) {
                const uint8_t lo = s[2 * x], hi = s[2 * x + 1];
                d[0] = uint8_t((lo & 0x1F) << 3);
                d[1] = uint8_t(((hi & 0x03) << 6) | ((lo & 0xE0) >> 2));
                d[2] = uint8_t((hi & 0x7C) << 1);
                continue;
            }
            // The table's length is not passed in, so it must cover each index that the pixels
            // use.
            const BitmapColor& c = pColorTable[PDDibPaletteIndex(s, static_cast<uint32_t>(x), nBitCount)];
            d[0] = c.blue;
            d[1] = c.green;
            d[2] = c.red;
        }
    }
    return image;
}

// Clears the caller's pointer too, so that a second call on it does nothing.
void FreeImage(Image*& image)
{
    if (!image)
        return;
    std::free(image->pixels);
    std::free(image);
    image = nullptr;
}

// The colour table and the quality are ignored. A refused argument leaves the outputs untouched.
// When memory runs out, the width has already been rounded up, but *ppScaledBits is not set.
uint8_t Size24BitsImage(int nSrcWidth, int nSrcHeight, uint16_t nSrcBitCount, const BitmapColor*,
                        const uint8_t* pSrcBits, int* nScaledWidth, int nScaledHeight, uint8_t,
                        uint16_t* pScaledBitCount, BitmapColor** ppScaledColorTable, uint8_t** ppScaledBits)
{
    if (!pSrcBits || (nSrcBitCount != 24 && nSrcBitCount != 32) || !nScaledWidth || !ppScaledBits)
        return SCALE_BAD_SOURCE;
    // The wanted sides only need their rounding to fit; the steps stay
    // within 32 bits and the output's size within 64 for any of them.
    if (!SideOk(nSrcWidth) || !SideOk(nSrcHeight) || *nScaledWidth < 1 || *nScaledWidth > INT32_MAX - 3 ||
        nScaledHeight < 1)
        return SCALE_BAD_SOURCE;
    if (ppScaledColorTable)
        *ppScaledColorTable = nullptr;
    if (pScaledBitCount)
        *pScaledBitCount = nSrcBitCount;
    // A wanted width of 5 becomes 8. With a multiple of 4 pixels, a 24-bit row is a multiple of 4
    // bytes as well, so the unpadded output rows match a DIB's stride.
    const int W = (*nScaledWidth + 3) / 4 * 4;
    const int H = nScaledHeight;
    *nScaledWidth = W;
    const int b = nSrcBitCount / 8;
    const size_t outSize = size_t(W) * size_t(H) * size_t(b);
    uint8_t* out = static_cast<uint8_t*>(std::calloc(outSize, 1));
    if (!out)
        return SCALE_NO_MEMORY;
    *ppScaledBits = out;
    const uint32_t srcStride = Stride(nSrcWidth, nSrcBitCount);
    // Source pixels per output pixel in 16.16: 100 columns onto 40 give 163840, or 2.5. Division
    // rounds down, so a position added up from these steps stays below the source side for each
    // output pixel.
    const int xStep = int((int64_t(nSrcWidth) << 16) / W);
    const int yStep = int((int64_t(nSrcHeight) << 16) / H);
    // The rounded width counts here: a source 6 wide with 5 wanted becomes 8 wide, which is no
    // shrinking, and takes the nearest-pixel path.
    if (nSrcWidth > W && H < nSrcHeight) {
        // The box covers the whole step, rounded up. For 100 columns onto 40 it is 3 wide and
        // starts at columns 0, 2, 5 and 7, so neighbouring boxes may share a column.
        const int xCount = (xStep >> 16) + (nSrcWidth % W ? 1 : 0);
        const int yCount = (yStep >> 16) + (nSrcHeight % H ? 1 : 0);
        const int64_t count = int64_t(xCount) * yCount;
        int sy = 0;
        for (int j = 0; j < H; ++j, sy += yStep) {
            const int row0 = sy >> 16;
            uint8_t* d = out + size_t(j) * W * b;
            int sx = 0;
            for (int i = 0; i < W; ++i, sx += xStep) {
                const int col0 = sx >> 16;
                for (int c = 0; c < b; ++c) {
                    // A box may hold more pixels than a 32-bit sum of bytes can.
                    uint64_t sum = 0;
                    for (int r = 0; r < yCount; ++r) {
                        // A box that reaches past the picture's last row or
                        // column reads that row or column again.
                        const int row = row0 + r < nSrcHeight ? row0 + r : nSrcHeight - 1;
                        const uint8_t* s = pSrcBits + size_t(row) * srcStride;
                        for (int k = 0; k < xCount; ++k) {
                            const int col = col0 + k < nSrcWidth ? col0 + k : nSrcWidth - 1;
                            sum += s[size_t(col) * b + c];
                        }
                    }
                    // One divisor serves all boxes, since a column or row read again at the edge
                    // is counted again in the sum. The average is rounded down.
                    d[size_t(i) * b + c] = uint8_t(sum / uint64_t(count));
                }
            }
        }
        return SCALE_OK;
    }
    int sy = 0;
    for (int j = 0; j < H; ++j, sy += yStep) {
        // The fraction is dropped: 2 rows onto 4 step by 0.5 and read rows 0, 0, 1, 1. If the
        // wanted height is more than 65536 times the source's, the step is 0 and row 0 is used
        // throughout.
        const uint8_t* s = pSrcBits + size_t(sy >> 16) * srcStride;
        uint8_t* d = out + size_t(j) * W * b;
        int sx = 0;
        for (int i = 0; i < W; ++i, sx += xStep)
            std::memcpy(d + size_t(i) * b, s + size_t(sx >> 16) * b, size_t(b));
    }
    return SCALE_OK;
}

// Whatever Get24Image refuses, be it a bad side, a missing colour table or failed memory, comes
// back as SCALE_EXPAND_FAILED. On success the output is a 24-bit picture, whatever the source's
// depth was.
uint8_t SizeBitsImage(int nSrcWidth, int nSrcHeight, uint16_t nSrcBitCount, const BitmapColor* pSrcColorTable,
                      const uint8_t* pSrcBits, int* nScaledWidth, int nScaledHeight, uint8_t nQuality,
                      uint16_t* pScaledBitCount, BitmapColor** ppScaledColorTable, uint8_t** ppScaledBits)
{
    if (!pSrcBits)
        return SCALE_BAD_SOURCE;
    Image* image = Get24Image(nSrcWidth, nSrcHeight, nSrcBitCount, pSrcColorTable, pSrcBits);
    if (!image)
        return SCALE_EXPAND_FAILED;
    const uint8_t result = Size24BitsImage(nSrcWidth, nSrcHeight, 24, nullptr, image->pixels, nScaledWidth,
                                           nScaledHeight, nQuality, pScaledBitCount, ppScaledColorTable,
                                           ppScaledBits);
    // The scaled rows are a block of their own, so the working picture goes whether or not the
    // scaling succeeded.
    FreeImage(image);
    return result;
}

uint8_t FastScaleImage(int nSrcWidth, int nSrcHeight, uint16_t nSrcBitCount, const BitmapColor* pSrcColorTable,
                       const uint8_t* pSrcBits, int* nScaledWidth, int nScaledHeight, uint8_t nQuality,
                       uint16_t* pScaledBitCount, BitmapColor** ppScaledColorTable, uint8_t** ppScaledBits)
{
    if (nSrcBitCount == 1 || nSrcBitCount == 4 || nSrcBitCount == 8 || nSrcBitCount == 16)
        return SizeBitsImage(nSrcWidth, nSrcHeight, nSrcBitCount, pSrcColorTable, pSrcBits, nScaledWidth,
                             nScaledHeight, nQuality, pScaledBitCount, ppScaledColorTable, ppScaledBits);
    // Takes 24 and 32 bits; any other depth that gets here, such as 7, is refused there as
    // SCALE_BAD_SOURCE.
    return Size24BitsImage(nSrcWidth, nSrcHeight, nSrcBitCount, pSrcColorTable, pSrcBits, nScaledWidth,
                           nScaledHeight, nQuality, pScaledBitCount, ppScaledColorTable, ppScaledBits);
}

bool DoWeUseOurSizeImage(int32_t sw, int32_t sh, int32_t dw, int32_t dh)
{
    // The products wrap as 32-bit values do.
    const int32_t s = int32_t(uint32_t(sw) * uint32_t(sh));
    const int32_t d = int32_t(uint32_t(dw) * uint32_t(dh));
    const int32_t s3 = int32_t(uint32_t(s) * 3u), d4 = int32_t(uint32_t(d) * 4u);
    // This test comes first, so it also holds for small sources: 100 x 100 drawn at 200 x 200 is
    // 40000 against 30000 and is declined.
    if (d > s3)
        return false;
    // One pixel less than 640 x 480.
    if (s <= 307199)
        return true;
    // Three quarters without a division: 1000 x 1000 drawn at 800 x 800 compares 3000000 with
    // 2560000 and is taken, at 900 x 900 with 3240000 and is not.
    return s3 > d4;
}

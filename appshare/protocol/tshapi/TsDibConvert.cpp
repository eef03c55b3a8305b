// DIB colour conversions.
#include "appshare/protocol/tshapi/TsDibConvert.h"

#include "appshare/protocol/tshapi/TsHooks.h"

#include <cstring>

namespace appshare {

namespace {

// Pixels of spare room each 32- and 16-bit output row has: palette rows
// are converted whole, padding included.
constexpr uint64_t kSparePixels = 32;

// Turns a top-down row number into an address in the bottom-up source: with height 3, row 0 starts
// 2 padded rows into src. row must lie in 0 to height - 1. The stride includes padding, so 5
// pixels at 8 bits take 8 bytes.
const uint8_t* SourceRow(const uint8_t* src, int row, int width, int height, int bits)
{
    return src + uint64_t(height - row - 1) * TSRowBytes(uint64_t(width), uint64_t(bits));
}

// A missing table is treated like an index past its end, so callers may pass null and get black.
TSColorRGB Entry(const TSColorRGB* table, uint32_t count, uint32_t index)
{
    return table && index < count ? table[index] : TSColorRGB{0, 0, 0};
}

// Calls put(index) for each palette pixel of a padded row: two per byte,
// high nibble first, at 4 bits; one per byte at 8 bits.
template <class Put>
void EachPaletteIndex(const uint8_t* s, uint64_t rowBytes, int bits, Put put)
{
    // The loop runs over the padded row, so put is called for padding as well: 5 pixels at 4 bits
    // fill 4 bytes and give 8 calls. The receiver needs room for the extra pixels.
    for (uint64_t i = 0; i < rowBytes; ++i) {
        if (bits == 4) {
            put(s[i] >> 4);
            put(s[i] & 15);
        } else {
            put(s[i]);
        }
    }
}

// Keeps the top 5 bits of each byte, with c0 in bits 10 to 14 and bit 15 clear: 255, 0, 0 gives
// 0x7C00.
uint16_t Pack16(uint8_t c0, uint8_t c1, uint8_t c2)
{
    return uint16_t((c0 >> 3) << 10 | (c1 >> 3) << 5 | (c2 >> 3));
}

// Null, zero and negative sizes are asserted; a zero size still gives an
// (empty) image, a negative one would be allocated as a huge one.
bool Usable(const void* p, int width, int height, const char* lpszSource)
{
    if (!p)
        TSH_ASSERT(lpszSource);
    if (width <= 0)
        TSH_ASSERT("nBitmapWidth");
    if (height <= 0)
        TSH_ASSERT("nBitmapHeight");
    // The asserts above only report; this line decides. Zero sizes pass.
    return p && width >= 0 && height >= 0;
}

// A zeroed image of `bytes`, or null (asserted) when it cannot be had; the
// engine's memory takes 32-bit sizes.
uint8_t* NewImage(uint64_t bytes, const char* lpszName)
{
    // The size is compared in 64 bits before it is narrowed; otherwise 2^32 + 16 bytes would be
    // requested as 16.
    uint8_t* p = bytes <= UINT32_MAX ? static_cast<uint8_t*>(TShAllocMem(uint32_t(bytes))) : nullptr;
    if (!p) {
        TSH_ASSERT(lpszName);
        return nullptr;
    }
    // Callers rely on the zeros: they are the picture for a depth no converter handles, and the
    // padding of 24-bit rows.
    std::memset(p, 0, bytes);
    return p;
}

// Converters passed to the two Translate helpers must match these signatures exactly, which is why
// some take a parameter they do not use.
typedef void (*PaletteRow)(const uint8_t*, uint8_t*, int, int, int, int, const TSColorRGB*, uint32_t);
typedef void (*DirectRow)(const uint8_t*, uint8_t*, int, int, int);

uint8_t* TranslatePalette(PaletteRow convert, uint64_t outPixelBytes, const char* lpszName, const uint8_t* src,
                          int width, int height, int bits, const TSColorRGB* table, uint32_t count, uint32_t* pSize)
{
    // A zero bit count is only reported. The converter then falls to its default case and the
    // image stays zero.
    if (!bits)
        TSH_ASSERT("nBitCount");
    if (!Usable(src, width, height, "lpRawBitmapBits"))
        return nullptr;
    const uint64_t rowOut = uint64_t(width) * outPixelBytes;
    // The spare room lies behind the last row as well.
    uint8_t* image = NewImage((uint64_t(width) + kSparePixels) * outPixelBytes * uint64_t(height), lpszName);
    if (!image)
        return nullptr;
    // Rows lie rowOut bytes apart, without the spare room, so a converted row may spill into the
    // next one. At 4 bits, 5 pixels become 8, and the 3 extra ones land at the start of the
    // following row. Going upwards lets the next conversion overwrite them; another order would
    // damage finished rows.
    for (int r = 0; r < height; ++r)
        convert(src, image + uint64_t(r) * rowOut, r, width, height, bits, table, count);
    // Reports the picture without the spare room: 100 x 10 pixels of 4 bytes give 4000, though
    // 5280 bytes were allocated.
    if (pSize)
        *pSize = uint32_t(rowOut * uint64_t(height));
    return image;
}

uint8_t* TranslateDirect(DirectRow convert, const uint8_t* src, int width, int height, uint32_t* pSize)
{
    if (!Usable(src, width, height, "lpBits"))
        return nullptr;
    // Output rows are padded to 4 bytes, so 5 pixels take 16 bytes, not 15. The direct converters
    // write exactly width pixels, so no spare room is needed.
    const uint64_t rowOut = TSRowBytes(uint64_t(width), 24);
    uint8_t* image = NewImage(rowOut * uint64_t(height), "lp24BitColorImage");
    if (!image)
        return nullptr;
    for (int r = 0; r < height; ++r)
        convert(src, image + uint64_t(r) * rowOut, r, width, height);
    if (pSize)
        *pSize = uint32_t(rowOut * uint64_t(height));
    return image;
}

}  // namespace

void ConvertTo32BitColorDIB(const uint8_t* src, uint8_t* dst, int row, int width, int height, int bits,
                            const TSColorRGB* colorTable, uint32_t numColors)
{
    const uint8_t* s = SourceRow(src, row, width, height, bits);
    // dst is captured by reference because each call moves it on by one pixel; the cases below
    // therefore have to emit pixels strictly left to right.
    const auto put = [&dst](uint8_t b0, uint8_t b1, uint8_t b2) {
        dst[0] = b0;
        dst[1] = b1;
        dst[2] = b2;
        dst[3] = 255;
        dst += 4;
    };
    switch (bits) {
    case 4:
    case 8:
        if (bits == 8) {
            // Only the row's pixels, not its padding.
            for (int x = 0; x < width; ++x) {
                const TSColorRGB c = Entry(colorTable, numColors, s[x]);
                put(c.blue, c.green, c.red);
            }
            break;
        }
        // Converts the padding too, up to 7 pixels past width, which is why dst must be larger
        // than the row.
        EachPaletteIndex(s, TSRowBytes(uint64_t(width), 4), 4, [&](uint32_t i) {
            const TSColorRGB c = Entry(colorTable, numColors, i);
            put(c.blue, c.green, c.red);
        });
        break;
    case 16:
        for (int x = 0; x < width; ++x) {
            // Three 5-bit fields, lowest first, each scaled by 8: 0x0421 gives 8, 8, 8. Bit 15 is
            // ignored.
            const uint16_t v = TSLoadWORD(s + 2 * x);
            const uint8_t top = (v >> 10) & 31;
            put(uint8_t((v & 31) * 8), uint8_t(((v >> 5) & 31) * 8), top == 31 ? 255 : uint8_t(top * 8));
        }
        break;
    case 24:
        for (int x = 0; x < width; ++x)
            put(s[3 * x], s[3 * x + 1], s[3 * x + 2]);
        break;
    case 32:
        for (int x = 0; x < width; ++x)
            put(s[4 * x], s[4 * x + 1], s[4 * x + 2]);
        break;
    // Nothing is written, so the row is zero only if the caller cleared dst beforehand, as
    // NewImage does.
    default:
        break;
    }
}

void ConvertTo16BitColorDIB(const uint8_t* src, uint8_t* dst, int row, int width, int height, int bits,
                            const TSColorRGB* colorTable, uint32_t numColors)
{
    const uint8_t* s = SourceRow(src, row, width, height, bits);
    // The loops below are bounded by this padded length and not by width, so they can write a few
    // pixels more than the row has.
    const uint64_t rowBytes = TSRowBytes(uint64_t(width), uint64_t(bits));
    // Stores the low byte first, whatever the byte order of the machine.
    const auto put = [&dst](uint16_t v) {
        dst[0] = uint8_t(v);
        dst[1] = uint8_t(v >> 8);
        dst += 2;
    };
    switch (bits) {
    case 4:
    case 8:
        EachPaletteIndex(s, rowBytes, bits, [&](uint32_t i) {
            const TSColorRGB c = Entry(colorTable, numColors, i);
            put(Pack16(c.red, c.green, c.blue));
        });
        break;
    case 16:
        // Already 16-bit pixels, copied with their padding: 5 pixels copy 12 bytes, not 10.
        std::memcpy(dst, s, rowBytes / 2 * 2);
        break;
    case 24:
        // Padding can make up a whole extra pixel: 3 pixels take 12 bytes and give 4.
        for (uint64_t x = 0; x < rowBytes / 3; ++x)
            put(Pack16(s[3 * x], s[3 * x + 1], s[3 * x + 2]));
        break;
    case 32:
        for (uint64_t x = 0; x < rowBytes / 4; ++x)
            put(Pack16(s[4 * x], s[4 * x + 1], s[4 * x + 2]));
        break;
    default:
        break;
    }
}

void Convert32To24BitColorDIB(const uint8_t* src, uint8_t* dst, int row, int width, int)
{
    // The source here is top-down and unpadded, unlike the input of SourceRow, so the row is not
    // flipped and the height goes unused.
    const uint8_t* s = src + uint64_t(row) * uint64_t(width) * 4;
    for (int x = 0; x < width; ++x)
        std::memcpy(dst + 3 * x, s + 4 * x, 3);
}

void Convert16To24BitColorDIB(const uint8_t* src, uint8_t* dst, int row, int width, int)
{
    // Rows are exactly width x 2 bytes apart: 10 for 5 pixels, where a padded DIB row would take
    // 12.
    const uint8_t* s = src + uint64_t(row) * uint64_t(width) * 2;
    for (int x = 0; x < width; ++x) {
        const uint16_t v = TSLoadWORD(s + 2 * x);
        // The high field goes to the first byte, undoing Pack16 apart from the 3 low bits it
        // dropped: 255 is packed as 31 and comes back as 248.
        dst[3 * x] = uint8_t(((v >> 10) & 31) << 3);
        dst[3 * x + 1] = uint8_t(((v >> 5) & 31) << 3);
        dst[3 * x + 2] = uint8_t((v & 31) << 3);
    }
}

uint8_t* TranslateTo32BitColorImage(const uint8_t* lpRawBitmapBits, int nBitmapWidth, int nBitmapHeight,
                                    int nBitCount, const TSColorRGB* colorTable, uint32_t numColors,
                                    uint32_t* pSize)
{
    // The pixel size passed must equal what the converter writes per pixel, as it sets the row
    // spacing and the allocation.
    return TranslatePalette(ConvertTo32BitColorDIB, 4, "lp32BitColorImage", lpRawBitmapBits, nBitmapWidth,
                            nBitmapHeight, nBitCount, colorTable, numColors, pSize);
}

uint8_t* TranslateTo16BitColorImage(const uint8_t* lpRawBitmapBits, int nBitmapWidth, int nBitmapHeight,
                                    int nBitCount, const TSColorRGB* colorTable, uint32_t numColors,
                                    uint32_t* pSize)
{
    return TranslatePalette(ConvertTo16BitColorDIB, 2, "lp16BitColorImage", lpRawBitmapBits, nBitmapWidth,
                            nBitmapHeight, nBitCount, colorTable, numColors, pSize);
}

uint8_t* Translate32BitColorTo24BitColorImage(const uint8_t* lpBits, int nBitmapWidth, int nBitmapHeight,
                                              uint32_t* pSize)
{
    return TranslateDirect(Convert32To24BitColorDIB, lpBits, nBitmapWidth, nBitmapHeight, pSize);
}

uint8_t* Translate16BitColorTo24BitColorImage(const uint8_t* lpBits, int nBitmapWidth, int nBitmapHeight,
                                              uint32_t* pSize)
{
    return TranslateDirect(Convert16To24BitColorDIB, lpBits, nBitmapWidth, nBitmapHeight, pSize);
}

}  // namespace appshare

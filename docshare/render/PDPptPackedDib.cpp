// Packed DIB blocks of picture records, read against their data size.
#include "docshare/render/PDPptPackedDib.h"

#include "docshare/common/image/PDDibRows.h"
#include "docshare/common/image/PDPictureLimit.h"

#include <cstring>

namespace {

// Checks a picture record's packed DIB (header, palette, rows) against its data size and describes
// it as a view, which the other functions turn into a palette table or 32-bit pixels. The view
// points into the picture's data and copies only the header, so that data must outlive it.
// PDPptReadPackedDib has to succeed before a view is used, since the converters do no bounds
// checks of their own on the source.
constexpr uint32_t kHeaderBytes = 40;

}  // namespace

// Writes pOut only on success; after a false return it holds whatever it held before.
bool PDPptReadPackedDib(const tagPDPptPicture* pPicture, uint32_t nFlags, tagPDPptDibView* pOut)
{
    if (!pPicture || !pOut || !pPicture->pPictureData || pPicture->nPictureDataSize < int32_t(kHeaderBytes))
        return false;
    const int32_t w = pPicture->nPictureWidth, h = pPicture->nPictureHeight, bits = pPicture->nPictureBitCount;
    if (w <= 0 || h <= 0 || !PDIsExpandableDepth(bits) ||
        (!(nFlags & PD_DIB_ANY_SIZE) && !PDPictureFits(w, h, "packed DIB")))
        return false;
    const uint8_t* p = pPicture->pPictureData;
    const uint64_t nSize = uint64_t(pPicture->nPictureDataSize);
    const BITMAPINFOHEADER header = PDReadDibHeader(p);
    if ((nFlags & PD_DIB_MATCH_HEADER) && (header.biWidth != w || header.biHeight != h || header.biBitCount != bits))
        return false;
    // The palette length follows from the depth alone: 8 bits give 256 entries and rows at 40 +
    // 1024 = 1064, while 24 bits give none and rows at 40.
    const uint32_t nEntries = bits <= 8 ? 1u << bits : 0;
    const uint64_t nRowsAt = kHeaderBytes + 4ull * nEntries;
    const uint64_t nRow = PDDibStride(bits, w);
    uint64_t nStride = nRow;
    if (nFlags & PD_DIB_STRIDE_FROM_HEADER) {
        // A header size of 1000 over 10 rows gives a stride of 100; a size of 0 gives 0 and is
        // refused as shorter than a row.
        nStride = header.biSizeImage / uint64_t(h);
        if (nStride < nRow)
            return false;
    }
    // Must precede the tests below: nSize - nRowsAt would wrap if the rows began past the end, and
    // a stride within 32 bits keeps the product with h - 1 within 64.
    if (nRowsAt > nSize || nStride > UINT32_MAX)
        return false;
    if (nFlags & PD_DIB_STORED_ROWS) {
        const uint32_t hb = header.biBitCount;
        if (hb <= 8 && kHeaderBytes + (4ull << hb) > nSize)
            return false;
        // stride x rows within what follows the palette, without forming
        // the product (a depth of up to 65535 bits).
        if (header.biWidth >= w && header.biHeight >= h &&
            PDDibStride(int(hb), header.biWidth) > (nSize - nRowsAt) / uint64_t(header.biHeight))
            return false;
    } else if (nStride * uint64_t(h - 1) + nRow > nSize - nRowsAt) {
        // Every row whole, the last one with its padding: the drawers read
        // rows by the stride.
        return false;
    }
    pOut->header = header;
    pOut->nWidth = w;
    pOut->nHeight = h;
    pOut->nBitCount = bits;
    pOut->pPalette = nEntries ? p + kHeaderBytes : nullptr;
    pOut->nPaletteEntries = nEntries;
    pOut->pRows = p + nRowsAt;
    pOut->nStride = uint32_t(nStride);
    return true;
}

// Palette entries are stored blue, green, red and a fourth byte, so the indices run backwards to
// put red first. Slots beyond the palette stay zero.
void PDPptDibPaletteTable(const tagPDPptDibView& dib, tagPaletteTable table[256])
{
    std::memset(table, 0, 256 * sizeof(tagPaletteTable));
    for (uint32_t i = 0; i < dib.nPaletteEntries && i < 256; ++i)
        table[i] = {dib.pPalette[4 * i + 2], dib.pPalette[4 * i + 1], dib.pPalette[4 * i]};
}

// pArgb must have room for nWidth * nHeight pixels. Source rows run bottom up and are flipped:
// with 3 rows, output row 0 reads stored row 2.
void PDPptDibToArgb(const tagPDPptDibView& dib, uint32_t* pArgb)
{
    const uint32_t w = uint32_t(dib.nWidth);
    for (int32_t y = 0; y < dib.nHeight; ++y) {
        const uint8_t* src = dib.pRows + uint64_t(dib.nHeight - 1 - y) * dib.nStride;
        uint32_t* dst = pArgb + uint64_t(y) * w;
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t b = 0, g = 0, r = 0;
            switch (dib.nBitCount) {
            case 1:
            case 4:
            case 8: {
                uint32_t i;
                // The leftmost pixel sits in the highest bits: at 1 bit, x = 9 is bit 6 of byte 1;
                // at 4 bits, an even x takes the upper half.
                if (dib.nBitCount == 1)
                    i = (src[x / 8] >> (7 - x % 8)) & 1;
                else if (dib.nBitCount == 4)
                    i = (x % 2 ? src[x / 2] : src[x / 2] >> 4) & 15;
                else
                    i = src[x];
                const uint8_t* q = dib.pPalette + 4 * i;
                b = q[0], g = q[1], r = q[2];
                break;
            }
            case 16: {
                const uint32_t lo = src[2 * x], hi = src[2 * x + 1];
                // Splits 5 bits of red, 6 of green and 5 of blue, leaving the low bits zero, so
                // 0xFFFF becomes F8, FC, F8 and not full white.
                b = (lo * 8) & 0xFF;
                g = (hi * 32 | (lo & 0xE0) >> 3) & 0xFF;
                r = hi & 0xF8;
                break;
            }
            case 24: b = src[3 * x], g = src[3 * x + 1], r = src[3 * x + 2]; break;
            // Any other depth gives a fully transparent pixel; continue skips the line that sets
            // the opaque alpha.
            default: dst[x] = 0; continue;
            }
            dst[x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
}

BITMAPINFOHEADER PDPptHeader24(uint32_t w, uint32_t h)
{
    BITMAPINFOHEADER bmi = {};
    bmi.biSize = 40;
    bmi.biWidth = int32_t(w);
    bmi.biHeight = int32_t(h);
    bmi.biPlanes = 1;
    bmi.biBitCount = 24;
    // Counts the padded rows: a width of 3 takes 9 bytes padded to 12, so 2 rows make 24.
    bmi.biSizeImage = uint32_t(PDDibStride(24, w) * h);
    return bmi;
}

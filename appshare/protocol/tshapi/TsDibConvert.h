// Device-independent bitmaps (rows bottom-up, padded to 4 bytes, palette
// pixels indexing a colour table) to top-down true-colour images of 32, 16
// or 24 bits per pixel, a row at a time or whole. A palette index beyond
// the table's numColors entries gives black; a depth the functions do not
// take (1 bit among them) leaves the row zero.
#pragma once

#include "appshare/protocol/tshapi/TsWire.h"

#include <cstdint>

namespace appshare {

// Output row `row` (top-down) of 32-bit pixels: blue, green, red, 255 for
// palette and 16-bit pixels, the source bytes then 255 for 24 and 32 bits.
// dst holds width + 32 pixels.
void ConvertTo32BitColorDIB(const uint8_t* src, uint8_t* dst, int row, int width, int height, int bits,
                            const TSColorRGB* colorTable, uint32_t numColors);
// The same at 16 bits: (c0 >> 3) << 10 | (c1 >> 3) << 5 | c2 >> 3 of red,
// green, blue (palette) or the first three source bytes.
void ConvertTo16BitColorDIB(const uint8_t* src, uint8_t* dst, int row, int width, int height, int bits,
                            const TSColorRGB* colorTable, uint32_t numColors);
// Output row `row` of 24-bit pixels from 32- or 16-bit rows of exactly
// width pixels.
void Convert32To24BitColorDIB(const uint8_t* src, uint8_t* dst, int row, int width, int height);
void Convert16To24BitColorDIB(const uint8_t* src, uint8_t* dst, int row, int width, int height);

// New top-down images freed with TShFreeMem, or null for a null source, a
// negative size or an image whose size passes 32 bits. A zero size or bit
// count is asserted and gives its image all the same (empty, or left
// zero). The 32- and 16-bit images' rows are width x 4 and width x 2
// bytes; the 24-bit images' rows are padded to 4 bytes. *pSize receives the
// image's size.
uint8_t* TranslateTo32BitColorImage(const uint8_t* lpRawBitmapBits, int nBitmapWidth, int nBitmapHeight,
                                    int nBitCount, const TSColorRGB* colorTable, uint32_t numColors,
                                    uint32_t* pSize);
uint8_t* TranslateTo16BitColorImage(const uint8_t* lpRawBitmapBits, int nBitmapWidth, int nBitmapHeight,
                                    int nBitCount, const TSColorRGB* colorTable, uint32_t numColors,
                                    uint32_t* pSize);
uint8_t* Translate32BitColorTo24BitColorImage(const uint8_t* lpBits, int nBitmapWidth, int nBitmapHeight,
                                              uint32_t* pSize);
uint8_t* Translate16BitColorTo24BitColorImage(const uint8_t* lpBits, int nBitmapWidth, int nBitmapHeight,
                                              uint32_t* pSize);

}  // namespace appshare

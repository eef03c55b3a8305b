// Fast scaling of the local view's picture: rows padded to 4 bytes of 8-,
// 16- or 24-bit pixels, nearest pixel with a fractional step per axis, the
// 16- and 24-bit scalers blending the neighbours of dropped or inserted
// pixels and rows: colour bytes one by one, 16-bit pixels (5-6-5, low byte
// first) field by field.
#pragma once

#include <cstdint>

namespace appshare {

// Bytes of one row as the scalers read and write it: width pixels of the
// given bits, padded to 4 bytes.
int64_t FastResizeRowBytes(int64_t width, int bitsPerPixel);

// A new block (released with free) of dst_height padded rows of dst_width
// pixels; null when a size is not positive, lpbits is null, or a block
// cannot be allocated. The source rows are only read.
unsigned char* FastResize8Image(int src_width, int src_height, const unsigned char* lpbits, int dst_width,
                                int dst_height);
unsigned char* FastResize16Image(int src_width, int src_height, const unsigned char* lpbits, int dst_width,
                                 int dst_height);
unsigned char* FastResize24Image(int src_width, int src_height, const unsigned char* lpbits, int dst_width,
                                 int dst_height);

}  // namespace appshare

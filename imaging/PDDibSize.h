// The size arithmetic of device-independent bitmaps: row strides and checked
// buffer sizes, for the image engine and the tone operations on its working
// image.
#pragma once

#include <cstdint>

// Row stride of a DIB: ((bits x width + 31) / 32) x 4, in 64 bits so that no
// product wraps.
inline uint64_t PDDibStride(int nBitCount, int64_t nWidth)
{
    return uint64_t((int64_t(nBitCount) * nWidth + 31) / 32 * 4);
}

// Largest block the image code hands out: the module heap refuses 2 GiB and more.
constexpr uint64_t kPDMaxImageBytes = 0x7FFFFFFFu;

// stride x rows when both are positive and the product stays below 2 GiB, else 0.
uint32_t PDDibSize(int nBitCount, int64_t nWidth, int64_t nHeight);

// Runs of bits in a row of a one-bit mask (most significant bit first),
// whole bytes at once.
#pragma once

#include <cstdint>
#include <cstring>

// Bits [a, b) of the row set (bSet) or cleared; nothing when a >= b.
inline void PDMaskRun(uint8_t* pRow, uint32_t a, uint32_t b, bool bSet = true)
{
    auto one = [&](uint32_t x) {
        const uint8_t bit = uint8_t(0x80u >> (x & 7));
        pRow[x >> 3] = bSet ? uint8_t(pRow[x >> 3] | bit) : uint8_t(pRow[x >> 3] & ~bit);
    };
    for (; a < b && (a & 7); ++a)
        one(a);
    if (a < b && b - a >= 8) {
        const uint32_t nBytes = (b - a) >> 3;
        std::memset(pRow + (a >> 3), bSet ? 0xFF : 0x00, nBytes);
        a += nBytes * 8;
    }
    for (; a < b; ++a)
        one(a);
}

// Rows of nLineBytes bytes hold a mask of nWidth pixels, and there are bits.
inline bool PDMaskFits(uint16_t nWidth, const uint8_t* pBits, uint32_t nLineBytes)
{
    return pBits && uint64_t(nLineBytes) * 8 >= nWidth;
}

// Forward and inverse 8x8 DCT with quantisation: a plain integer path
// (unsigned samples, the accurate integer transform) and an SSE2 path (signed
// samples, 16-bit vector arithmetic). Both give coefficients eight times the
// orthonormal DCT; they agree up to rounding, not bit for bit.
#pragma once

#include <cstdint>

// One block: samples at `in` (lines `lineWidth` apart) into quantised
// coefficients in natural order.
using XpegFDctFn = void (*)(const uint8_t* in, int lineWidth, const int32_t* divisors, int16_t* out);
// One block: quantised coefficients into samples at `out`. `rangeLimit` is
// the colour range-limit table from its position 384 (plain path only).
using XpegIDctFn = void (*)(const int16_t* in, const int32_t* muls, const uint8_t* rangeLimit, uint8_t* out,
                            int lineWidth);

// The transform pair of a pass, plain or SSE2.
struct tagdctmgr {
    XpegFDctFn pFnDoFDct;
    XpegIDctFn pFnDoIDct;
};

void do_forward_dct(const uint8_t* in, int lineWidth, const int32_t* divisors, int16_t* out);
void do_inverse_dct(const int16_t* in, const int32_t* muls, const uint8_t* rangeLimit, uint8_t* out,
                    int lineWidth);
void do_forward_dct_asm(const uint8_t* in, int lineWidth, const int32_t* divisors, int16_t* out);
void do_inverse_dct_asm(const int16_t* in, const int32_t* muls, const uint8_t* rangeLimit, uint8_t* out,
                        int lineWidth);

// In place on a 16-byte aligned block.
void ff_fdct_sse2(int16_t* block);
void ff_idct_sse2(int16_t* block);

// Quantises one coefficient by its divisor (rounding half away from zero).
inline int16_t xpeg_quantise(int c, int d)
{
    int t = (c < 0 ? -c : c) + (d >> 1);
    if (t < d)
        return 0;
    t /= d;
    return int16_t(c < 0 ? -t : t);
}

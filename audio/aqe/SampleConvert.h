// Conversions between the quality engine's float samples and 16-bit ones,
// eight samples a step where the processor has SSE2, each sample exactly as
// the one-at-a-time rule gives it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trvaqe {

// One float as a 16-bit sample: the rails beyond them, NaN as 0, else
// truncated toward zero.
int16_t FloatToShort(float f);

// n floats at src as 16-bit samples at dst, each through FloatToShort. dst
// may be src itself (sample i is written below where sample i + 1 is read);
// otherwise the two must not overlap.
void FloatsToShorts(const void* src, void* dst, size_t n);

// n 16-bit samples at src as floats s + offset at dst (offset a multiple of
// 0.5, so that every sum is exact). dst may be src itself (sample i is written
// over samples 2i and 2i + 1, at or above it, and the samples go back to
// front); otherwise the two must not overlap.
void ShortsToFloats(const void* src, void* dst, size_t n, float offset);

}  // namespace trvaqe

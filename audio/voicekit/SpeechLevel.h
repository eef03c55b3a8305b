// The kit's speech level of a frame, 0 to 9, from its energy (root mean
// square), on the scale of the usual level meters: steps of 1000 in
// amplitude, compressed.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

inline unsigned int VoiceKitLevelOf(const int16_t* pcm, size_t n)
{
    static const unsigned char kSteps[33] = {0, 1, 2, 3, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 7, 7,
                                             7, 7, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    if (n == 0)
        return 0;
    // The squares summed in 64-bit integers: exact, and so the same sum as
    // in double for any frame below 2^23 samples (a 10 ms frame has at most
    // 480), in steps the compiler can run side by side.
    int64_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += static_cast<int32_t>(pcm[i]) * static_cast<int32_t>(pcm[i]);
    const int rms = static_cast<int>(std::sqrt(static_cast<double>(sum) / static_cast<double>(n)));
    return kSteps[std::min(rms / 1000, 32)];
}

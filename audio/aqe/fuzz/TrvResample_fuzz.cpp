// Fuzzes the resampler's streaming over rate pairs and block lengths: the data
// picks the two rates (from the common ones, or any from 100 to 65635 Hz),
// then runs records of a block length (0 to 2000), a selector (16-bit or
// float entry, output length matching the ratio or off by a little) and a
// sample seed. Every call's result and samples are checked.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/aqe/TrvResample.h"

namespace {

const int kResampleRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};

int TakeRate(const uint8_t* data, size_t size, size_t& pos)
{
    if (pos >= size)
        return 16000;
    const uint8_t r = data[pos++];
    if (r < 240 || pos + 2 > size)
        return kResampleRates[r % 10];
    const int rate = 100 + (data[pos] << 8 | data[pos + 1]);
    pos += 2;
    return rate;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t pos = 0;
    const int in = TakeRate(data, size, pos);
    const int out = TakeRate(data, size, pos);
    trvaqe::CtrvResample rs(in, out);
    while (pos + 4 <= size) {
        const int inLen = (data[pos] << 8 | data[pos + 1]) % 2001;
        const uint8_t selector = data[pos + 2];
        uint32_t seed = data[pos + 3] * 2654435761u;
        pos += 4;
        int64_t outLen = (int64_t)inLen * out / in + (selector >> 2) % 5 - 2;
        if (outLen < 0 || outLen > 50000)
            continue;
        // Exact-size buffers, so a read or write past either end shows.
        std::vector<float> xf(inLen);
        std::vector<short> xs(inLen);
        for (int i = 0; i < inLen; i++) {
            seed = seed * 1103515245u + 12345u;
            xs[i] = (short)(seed >> 16);
            xf[i] = xs[i];
        }
        if (selector & 1) {
            std::vector<short> y((size_t)outLen, 7);
            const int r = rs.resample(xs.data(), inLen, y.data(), (int)outLen);
            if (r != 0 && r != outLen)
                __builtin_trap();
            const bool ratioHolds = (int64_t)inLen * out == outLen * in && inLen > 0 && outLen > 0;
            if ((r != 0) != ratioHolds)
                __builtin_trap();
        } else {
            std::vector<float> y((size_t)outLen);
            const int r = rs.resample(xf.data(), inLen, y.data(), (int)outLen);
            if (r != outLen)
                __builtin_trap();
            for (float v : y) {
                if (!(std::fabs(v) < 1e6f))
                    __builtin_trap();
            }
        }
    }
    return 0;
}

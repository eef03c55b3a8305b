// Fuzzes the echo canceller's calls: each record picks the microphone and
// far-end lengths (any sample count up to 12 frames, so refusals happen),
// the signal kind (silence, clipped full scale, noise, the far end's echo)
// and the on/off switches. A refused call must write nothing; an accepted
// one must write finite samples in each whole frame of the microphone (the
// samples of a last partial frame are scaled as they stand, unprocessed).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/aqe/aec/AEC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int fs = (data[0] & 1) ? 48000 : 16000, n = fs / 100, cap = 12 * n;
    trvaqe::CAEC aec(fs, 16.0f, 10.0f, 32768.0f);
    std::vector<float> mic(cap), far(cap), out(cap);
    uint32_t seed = 1;
    for (size_t pos = 1; pos + 4 <= size; pos += 4) {
        const int micLen = (data[pos] % 13) * n + ((data[pos + 2] & 0x80) ? data[pos + 3] % n : 0);
        const int farLen = (data[pos + 1] % 13) * n;
        const int kind = data[pos + 2] & 3;
        if (data[pos + 2] & 0x10)
            aec.SetAEC_OnOff((data[pos + 2] & 0x20) ? trvaqe::ON : trvaqe::OFF);
        if (data[pos + 2] & 0x40)
            aec.SetNR_OnOff((data[pos + 3] & 1) ? trvaqe::ON : trvaqe::OFF);
        for (int i = 0; i < cap; ++i) {
            seed = seed * 1103515245u + 12345u;
            const float noise = (float)(seed >> 8) / 512.0f - 16384.0f;
            far[i] = kind == 0 ? 0.0f : noise;
            mic[i] = kind == 1 ? ((i / 5) % 2 ? 32767.0f : -32768.0f) : kind == 2 ? noise : 0.5f * far[i];
            out[i] = NAN;
        }
        const int r = aec.process(mic.data(), far.data(), out.data(), micLen, farLen, 0);
        // Only whole frames are processed: the samples of a last partial
        // frame are scaled as they stand and are not checked.
        const int whole = micLen / n * n;
        for (int i = 0; i < cap; ++i) {
            if (r == 1 && i >= whole && i < micLen)
                continue;
            const bool written = r == 1 && i < micLen;
            if (written != std::isfinite(out[i]))
                abort();
        }
    }
    return 0;
}

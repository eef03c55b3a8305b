// Fuzzes the filter bank: the first byte picks the rate (8, 16 or 48 kHz, or
// an unsupported one), the rest is read as frames of 16-bit samples (scaled to
// full scale 1) and as spectra handed straight to synthesis. Every output must
// stay finite and bounded.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/aqe/aec/FilterBank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const int kRates[] = {8000, 16000, 48000, 44100};
    const int fs = kRates[data[0] % 4];
    trvaqe::CAnalysis ana(fs, 10.0f, 16.0f);
    trvaqe::CSynthesis syn(fs, 10.0f, 16.0f);
    if (!ana.IsValid())
        return 0;
    const int n = ana.FrameSize(), l = ana.FFTLen();
    std::vector<float> frame(n), spec(l), out(n);
    size_t pos = 1;
    while (pos < size) {
        const bool direct = data[pos++] & 1;
        std::vector<float>& target = direct ? spec : frame;
        for (size_t i = 0; i < target.size(); ++i, pos += 2) {
            const int16_t s = pos + 1 < size ? (int16_t)(data[pos] | data[pos + 1] << 8) : 0;
            target[i] = s / 32768.0f;
        }
        if (!direct)
            ana.analyse_process(frame.data(), spec.data());
        syn.Synth_process(spec.data(), out.data());
        for (float v : out)
            if (!std::isfinite(v) || std::fabs(v) > 1e4f)
                abort();
    }
    return 0;
}

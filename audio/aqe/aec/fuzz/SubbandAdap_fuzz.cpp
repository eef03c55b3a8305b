// Fuzzes the sub-band adaptive filter with random runs of frames and delay
// moves: each record is a selector byte (far-end activity, double-talk gain,
// history pushes and tap moves) and a sample seed (0 gives silent frames).
// Segments must stay in their arrays (the sanitizers watch), and residual,
// estimate and largest tap must stay finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/aqe/aec/SubbandAdap.h"

namespace {

void CheckFinite(const std::vector<float>& v)
{
    for (float x : v)
        if (!std::isfinite(x))
            abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int fs = (data[0] & 1) ? 48000 : 16000, l = fs * 16 / 1000;
    trvaqe::CSubbandAdap adap(fs, 16.0f);
    std::vector<float> mic(l), far(l), err(l), est(l);
    for (size_t pos = 1; pos + 2 <= size; pos += 2) {
        const uint8_t sel = data[pos];
        uint32_t seed = data[pos + 1] * 2654435761u;
        const bool zero = data[pos + 1] == 0;
        for (int i = 0; i < l; ++i) {
            seed = seed * 1103515245u + 12345u;
            far[i] = zero ? 0.0f : (float)(seed >> 8) / 16777216.0f - 0.5f;
            mic[i] = zero ? 0.0f : 0.7f * far[(i + 2 * (sel & 3)) % l] + ((sel & 0x40) ? far[(i * 5) % l] : 0.0f);
        }
        switch (sel >> 5) {
        case 1: adap.moveDelay_UpdatedelylineForward(far.data(), 2); break;
        case 2: adap.moveDelay_UpdatedelylineBackward(far.data() + 2, 0); break;
        case 3: adap.moveDelay_UpdateTapsForward(sel & 63); break;
        case 4: adap.moveDelay_UpdateTapsBackward(sel & 63); break;
        default: break;
        }
        trvaqe::Aec_data d;
        d.farVAD = (sel >> 2) & 1;
        d.DTD_gain = (sel & 3) / 3.0f;
        std::fill(err.begin(), err.end(), 0.0f);
        std::fill(est.begin(), est.end(), 0.0f);
        adap.process(far.data(), mic.data(), err.data(), est.data(), 2, d);
        CheckFinite(err);
        CheckFinite(est);
        if (!std::isfinite(adap.GetMaxTaps()))
            abort();
    }
    return 0;
}

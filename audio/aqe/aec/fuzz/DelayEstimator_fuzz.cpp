// Fuzzes the delay estimator and the double-talk detector with random runs of
// normal and extra far-end frames and history reads: each record is a selector
// byte (frame kind, far-end activity, history positions) and a sample seed.
// Rows and rings must stay in range (the sanitizers watch), and every value
// handed back must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/aqe/aec/DelayEstimator.h"

namespace {

void Check(const std::vector<float>& v)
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
    trvaqe::CDelay est(fs, 16.0f, 50, 20, 0, 0);
    trvaqe::CDTDetector low(fs, 15, 4, 32, 10, 10.0f), high(fs, 15, 33, 60, 10, 10.0f);
    std::vector<float> mic(l), far(l), ls(l);
    std::vector<int> his(l / 2);
    for (size_t pos = 1; pos + 2 <= size; pos += 2) {
        const uint8_t sel = data[pos];
        uint32_t seed = data[pos + 1] * 2654435761u;
        const bool zero = data[pos + 1] == 0;
        for (int i = 0; i < l; ++i) {
            seed = seed * 1103515245u + 12345u;
            far[i] = zero ? 0.0f : (float)(seed >> 8) / 16777216.0f - 0.5f;
            mic[i] = zero ? 0.0f : 0.5f * far[(i + (sel & 7)) % l];
        }
        if (sel & 0x80) {
            est.Process4SpeExtra(far.data());
        } else {
            const int change = est.DelayEstimation(mic.data(), far.data());
            if (change < -50 || change > 50)
                abort();
            const float a = low.process(far.data(), mic.data(), (sel >> 3) & 1);
            const float b = high.process(far.data(), mic.data(), (sel >> 3) & 1);
            if (!std::isfinite(a) || !std::isfinite(b))
                abort();
        }
        Check(far);
        for (size_t i = 0; i < his.size(); ++i)
            his[i] = (int)((sel * 31 + i * 7) % 64);
        est.ReturnIntermediaLsBuf(ls.data(), (sel >> 4) & 7, sel & 3);
        est.ReturnHisLsBufFiltBank(ls.data(), his.data(), (sel >> 4) & 7, sel & 3, (int)his.size(), 2);
        est.ReturnHisLsBuf(ls.data(), sel & 15, 1, 2, (sel * 2) % l);
        Check(ls);
    }
    return 0;
}

// Spectra for the echo canceller's tests: sox white noise at 16 kHz cut into
// 256-sample blocks, each transformed on its own, so that the frames are
// uncorrelated and repeatable.
#pragma once

#include "audio/aqe/aec/AecFFT.h"
#include "audio/aqe/tests/AqeTestTools.h"

#include <string>
#include <vector>

namespace aectest {

inline std::vector<std::vector<float>> NoiseFrameSpectra(const std::string& seconds)
{
    const int l = 256;
    const std::vector<int16_t> pcm =
        aqetest::Pcm("sox -R" + aqetest::Synth(16000).substr(3) + "synth " + seconds + " whitenoise vol 0.3");
    std::vector<std::vector<float>> out;
    std::vector<float> im(l);
    for (size_t pos = 0; pos + l <= pcm.size(); pos += l) {
        out.emplace_back(l);
        for (int i = 0; i < l; ++i)
            out.back()[i] = pcm[pos + i] / 32768.0f;
        trvaqe::trvFFT(out.back().data(), im.data(), l);
    }
    return out;
}

} // namespace aectest

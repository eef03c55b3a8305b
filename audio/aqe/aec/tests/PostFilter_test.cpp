// Residual echo suppression: its tables and start values, the NLP gain with
// the canceller off and on, the far-end limiter, the edge bins, the extra
// gain in noise-only stretches and the quality report, on sox noise spectra.
#include "audio/aqe/aec/PostFilter.h"
#include "audio/aqe/aec/tests/AecTestSpectra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace trvaqe;

namespace {

// Buffers of one frame and the record pointing at them, as the canceller
// sets it up.
struct PostFrame
{
    std::vector<float> mic, err, est, ref;
    bool aecOn = true;
    Aec_data d;
    PostFrame() : mic(256), err(256), est(256), ref(256)
    {
        d.mic_fft = mic.data();
        d.err_fft = err.data();
        d.est_fft = est.data();
        d.ref_fft = ref.data();
        d.len_fft = 256;
        d.offset = 2;
        d.AECon = &aecOn;
    }
    // Spectrum s scaled into one of the buffers.
    static void Set(std::vector<float>& dst, const std::vector<float>& s, float scale)
    {
        for (size_t i = 0; i < dst.size(); ++i)
            dst[i] = scale * s[i];
    }
};

const std::vector<std::vector<float>>& PostNoise()
{
    static const std::vector<std::vector<float>> spectra = aectest::NoiseFrameSpectra("4");
    return spectra;
}

} // namespace

TEST(PostFilter, TablesAndStartValues)
{
    CPostFilter pf(16000, 256);
    EXPECT_NEAR(0.425f, pf.GetMinGain(), 1e-6f);
    EXPECT_NEAR(28.44f, pf.GetWinWeight()[0], 0.01f);
    EXPECT_NEAR(0.304f, pf.GetWinWeight()[127], 0.002f);
    EXPECT_EQ(1.0f, pf.GetHighFreCtr()[79]);
    EXPECT_NEAR(1.0f, pf.GetHighFreCtr()[80], 1e-5f);
    EXPECT_NEAR(1.9f, pf.GetHighFreCtr()[126], 0.01f);
    EXPECT_EQ(0.1f, pf.GetHighFreCtr()[127]);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(1.0f, pf.GetGain()[i]);
    float snr = 0, noise = 0, sp = 0, bef = 0;
    pf.UpdateAECinfo(&snr, &noise, &sp, &bef);
    EXPECT_EQ(-260.0f, bef);
    EXPECT_EQ(-100.0f, noise);
}

TEST(PostFilter, CancellerOffKeepsTheNlpGainsAndTheLimiterRisesToOne)
{
    const auto& sp = PostNoise();
    CPostFilter pf(16000, 256);
    PostFrame f;
    f.aecOn = false;
    float minGain = 0, extra = 0, limit0 = 0, limitTop = 0;
    for (int t = 0; t < 40; ++t) {
        minGain = pf.GetMinGain();
        extra = pf.GetExtraGain();
        limit0 = pf.GetLimitGain()[0];
        limitTop = pf.GetLimitGain()[127];
        PostFrame::Set(f.mic, sp[t], 1.0f);
        PostFrame::Set(f.err, sp[t], 0.05f);
        PostFrame::Set(f.ref, sp[t + 50], 1.0f);
        f.d.farVAD = 0;
        pf.Process(&f.d);
        // farVAD 0: the limiter halves its distance to 1 every frame.
        ASSERT_NEAR(1.0f - std::pow(0.5f, float(t + 1)), pf.GetLimitGain()[40], 1e-6f) << t;
    }
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(1.0f, pf.NLP()->GetGain()[i]) << i;
    EXPECT_GT(f.d.far_pwr, 0.0f);
    // Bin 0 (below the offset) and the top bin: minimum gain x extra x
    // limiter, as the frame before left them.
    EXPECT_NEAR(minGain * extra * limitTop, pf.GetGain()[127], 1e-6f);
    EXPECT_NEAR(minGain * extra * limit0, pf.GetGain()[0], 1e-6f);
    for (int i = 0; i < 128; ++i) {
        ASSERT_GE(pf.GetGain()[i], 0.0f);
        ASSERT_LE(pf.GetGain()[i], 1.0f);
    }
}

TEST(PostFilter, NlpSuppressesBinsWithLittleResidual)
{
    const auto& sp = PostNoise();
    CPostFilter pf(16000, 256);
    PostFrame f;
    for (int t = 0; t < 60; ++t) {
        PostFrame::Set(f.mic, sp[t], 1.0f);
        PostFrame::Set(f.est, sp[t], 0.99f);
        PostFrame::Set(f.err, sp[t], 0.01f);
        pf.Process(&f.d);
    }
    // Every bin sits at the lower bound: the minimum gain.
    const float* g = pf.NLP()->GetGain();
    for (int i = 5; i < 116; ++i)
        ASSERT_NEAR(pf.GetMinGain(), g[i], 0.01f) << i;
    EXPECT_LT(pf.GetMinGain(), 0.31f);
    for (int i = 116; i < 128; ++i)
        ASSERT_EQ(1.0f, g[i]) << i;
    EXPECT_LT(pf.GetShellgain(), 1.0f);
}

// The NLP's bands reach bin 115: a spectrum of fewer bins (8 kHz, or a
// short transform at 16 or 48 kHz) keeps its gains at 1 and the ratio at 1
// rather than summing past its arrays.
TEST(PostFilter, NlpWithoutRoomForItsBandsLeavesTheGainsAtOne)
{
    const auto& sp = PostNoise();
    struct Case
    {
        int fs, fftlen, usedBins;
    } const kCases[] = {{8000, 128, 0}, {16000, 128, 64}, {48000, 200, 100}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.fs);
        CNLP nlp(c.fs, c.fftlen);
        EXPECT_EQ(c.usedBins, nlp.UsedBins());
        const int half = c.fftlen / 2;
        std::vector<float> aft(half), bef(half), est(half);
        for (int t = 0; t < 20; ++t) {
            for (int i = 0; i < half; ++i) {
                bef[i] = sp[t][i] * sp[t][i];
                aft[i] = 0.01f * bef[i];
                est[i] = 0.9f * bef[i];
            }
            ASSERT_EQ(1.0f, nlp.Process(aft.data(), bef.data(), est.data()));
        }
        for (int i = 0; i <= half; ++i)
            ASSERT_EQ(1.0f, nlp.GetGain()[i]) << i;
    }
}

TEST(PostFilter, LimiterDuringDoubleTalkWithALoudFarEnd)
{
    const auto& sp = PostNoise();
    CPostFilter pf(16000, 256);
    PostFrame f;
    f.d.farVAD = 1;
    f.d.DTD_gain = 1.0f;
    for (int t = 0; t < 60; ++t) {
        PostFrame::Set(f.mic, sp[t], 1.0f);
        PostFrame::Set(f.err, sp[t], 0.01f); // residual far below the microphone
        PostFrame::Set(f.ref, sp[t + 100], 1.0f);
        pf.Process(&f.d);
    }
    ASSERT_GE(f.d.far_pwr, 0.03f);
    // Target 0.005, times the high-frequency table since the residual is small.
    EXPECT_NEAR(0.005f, pf.GetLimitGain()[20], 1e-5f);
    EXPECT_NEAR(0.005f * pf.GetHighFreCtr()[100], pf.GetLimitGain()[100], 1e-5f);
    EXPECT_NEAR(0.0005f, pf.GetLimitGain()[127], 1e-6f);
}

TEST(PostFilter, ExtraGainFallsInNoiseOnlyStretches)
{
    const auto& sp = PostNoise();
    CPostFilter pf(16000, 256);
    PostFrame f;
    float last = 1.0f;
    bool fell = false;
    for (int t = 0; t < 300; ++t) {
        PostFrame::Set(f.mic, sp[t % 250], 0.003f);
        PostFrame::Set(f.err, sp[t % 250], 0.003f);
        pf.Process(&f.d);
        const float e = pf.GetExtraGain();
        ASSERT_GE(e, 0.5f);
        ASSERT_LE(e, 1.0f);
        if (e < last) {
            ASSERT_NEAR(std::max(0.99f * last, 0.5f), e, 1e-6f) << t;
            fell = true;
        }
        last = e;
    }
    EXPECT_TRUE(fell);
    float snr = 0, noise = 0, speech = 1, bef = 0;
    pf.UpdateAECinfo(&snr, &noise, &speech, &bef);
    EXPECT_GT(bef, -260.0f);
    EXPECT_EQ(0.0f, speech); // the all-band probability is always 0
}

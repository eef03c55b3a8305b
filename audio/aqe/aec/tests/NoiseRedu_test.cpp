// The noise reducer of the canceller's post filter: the exponential
// integral against published values, gains at start-up, echo treated as
// noise during double talk, the speech probability, spectral control and the
// noise power report.
#include "audio/aqe/aec/NoiseRedu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace trvaqe;

TEST(NoiseRedu, ExponentialIntegralMatchesTables)
{
    // Abramowitz and Stegun, table 5.1.
    struct Case { float x, e1; };
    for (const Case& c : {Case{0.01f, 4.0379296f}, Case{0.5f, 0.5597736f}, Case{1.0f, 0.2193839f},
                          Case{2.0f, 0.0489005f}, Case{5.0f, 0.001148296f}, Case{10.0f, 4.156969e-6f}})
        EXPECT_NEAR(c.e1, expint(c.x), 1e-5f * std::max(1.0f, c.e1) + 1e-3f * c.e1) << c.x;
    EXPECT_EQ(0.0f, expint(10.5f));
    EXPECT_EQ(1e26f, expint(1e-11f));
    EXPECT_EQ(1e26f, expint(0.0f));
}

TEST(NoiseRedu, GainsSinkToTheMinimumWhileNoNoiseIsKnown)
{
    CNoiseRedu nr(16000, 256);
    const std::vector<float> pwr(128, 1e-3f), echo(128, 0.0f);
    Aec_data d;
    for (int frame = 0; frame < 5; ++frame)
        nr.Process(pwr.data(), echo.data(), d);
    const float* g = nr.GetGain();
    EXPECT_FLOAT_EQ(0.0316f, g[0]); // bands 0 and 1 are never processed
    EXPECT_FLOAT_EQ(0.0316f, g[1]);
    for (int k = 2; k < 128; ++k) {
        ASSERT_GE(g[k], 0.0316f) << k;
        ASSERT_LT(g[k], 0.04f) << k;
    }
}

TEST(NoiseRedu, EchoEstimateCountsAsNoiseOnlyInDoubleTalk)
{
    auto run = [](float dtdGain) {
        CNoiseRedu nr(16000, 256);
        nr.SetGmin(0.1f);
        const std::vector<float> quiet(128, 1e-4f), loud(128, 1e-1f), none(128, 0.0f), echo(128, 1.0f);
        Aec_data d;
        for (int frame = 0; frame < 60; ++frame)
            nr.Process(quiet.data(), none.data(), d);
        d.DTD_gain = dtdGain;
        for (int frame = 0; frame < 5; ++frame)
            nr.Process(loud.data(), echo.data(), d);
        float mean = 0.0f;
        for (int k = 8; k < 120; ++k)
            mean += nr.GetGain()[k] / 112;
        return mean;
    };
    const float ignored = run(0.0f), counted = run(1.0f);
    EXPECT_GT(ignored, 0.9f);
    EXPECT_LT(counted, 0.2f);
}

TEST(NoiseRedu, SpeechProbabilityIsTheThirdLargest)
{
    const float one[6] = {0, 0, 1, 0, 0, 0};
    EXPECT_EQ(0.0f, CSpeechEst::ThirdLargest(one, 6));
    const float many[8] = {0.1f, 0.9f, 0.3f, 0.7f, 0.2f, 0.8f, 0.4f, 0.05f};
    EXPECT_FLOAT_EQ(0.7f, CSpeechEst::ThirdLargest(many, 8));
    const float ties[4] = {0.5f, 0.5f, 0.5f, 0.2f};
    EXPECT_FLOAT_EQ(0.5f, CSpeechEst::ThirdLargest(ties, 4));
}

TEST(NoiseRedu, SpectralControlPullsIsolatedPeaksDown)
{
    CSpecCtrl sc(256, 16000, 0.05f);
    ASSERT_EQ(6, sc.GetBandNum());
    const int edges[7] = {2, 8, 16, 32, 64, 96, 128};
    for (int j = 0; j <= 6; ++j)
        EXPECT_EQ(edges[j], sc.GetBandBin(j));
    std::vector<float> pwr(128, 1.0f), g(128, 0.1f);
    pwr[20] = 10.0f; // a peak in band 2 (bins 16..31)
    sc.Process(pwr.data(), g.data(), 1.0f);
    EXPECT_LT(sc.GetFrameProb(), 0.25f);
    // After the gain the peak holds 0.1 against 0.01 elsewhere; band mean
    // 0.015625: its gain is scaled by mean / power.
    EXPECT_NEAR(0.1f * 0.015625f / 0.1f, g[20], 1e-6f);
    EXPECT_FLOAT_EQ(0.1f, g[21]);
    EXPECT_FLOAT_EQ(0.1f, g[0]); // below the first band: untouched

    // 48 kHz: bins above 8 kHz take the minimum gain.
    CSpecCtrl wide(768, 48000, 0.05f);
    std::vector<float> p48(384, 1.0f), g48(384, 1.0f);
    wide.Process(p48.data(), g48.data(), 1.0f);
    EXPECT_EQ(1.0f, g48[127]);
    for (int k = 128; k < 384; ++k)
        ASSERT_EQ(0.05f, g48[k]) << k;
}

TEST(NoiseRedu, NoisePowerBeforeAndAfterTheGain)
{
    CNoiseRedu nr(16000, 256);
    const std::vector<float> pwr(128, 1e-2f), echo(128, 0.0f);
    Aec_data d;
    for (int frame = 0; frame < 300; ++frame)
        nr.Process(pwr.data(), echo.data(), d);
    const std::vector<float> half(128, 0.5f);
    nr.ReUpdateGain(half.data());
    float before = 0.0f;
    const float afterDb = nr.NoisePwr_allband(&before);
    ASSERT_GT(before, 0.0f);
    EXPECT_NEAR(10 * std::log10(0.25f * before), afterDb, 1e-3f);
    // The per-bin noise line follows the band noise.
    EXPECT_FLOAT_EQ(nr.BandNoise()[16], nr.GetNoisefft()[17]);
    const std::vector<float> zero(128, 0.0f);
    nr.ReUpdateGain(zero.data());
    EXPECT_EQ(-260.0f, nr.NoisePwr_allband(&before));
}

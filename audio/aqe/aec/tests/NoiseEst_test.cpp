// Band smoothing and minimum-statistics noise estimation of the canceller's
// noise reducer: band layout, smoothing windows, mirror at the top bin and
// the noise estimate's start-up, sub-windows and steady state.
#include "audio/aqe/aec/NoiseEst.h"

#include <gtest/gtest.h>

#include <vector>

using namespace trvaqe;

TEST(PSDsmooth, BandLayoutWidensWithFrequency)
{
    CPSDsmooth s16(256, 16000);
    ASSERT_EQ(40, s16.GetTranfLen());
    struct Band { int band, first, width; };
    for (const Band& b : {Band{0, 0, 1}, Band{15, 15, 1}, Band{16, 16, 2}, Band{24, 32, 4}, Band{32, 64, 8},
                          Band{38, 112, 8}, Band{39, 120, 8}}) {
        EXPECT_EQ(b.first, s16.BandStart(b.band)) << b.band;
        EXPECT_EQ(b.width, s16.BandWidth(b.band)) << b.band;
    }
    CPSDsmooth s48(768, 48000);
    ASSERT_EQ(72, s48.GetTranfLen());
    EXPECT_EQ(376, s48.BandStart(71));
    EXPECT_EQ(8, s48.BandWidth(71));

    // Spreading back gives every bin its band's value.
    std::vector<float> bands(40), bins(128, -1.0f);
    for (int b = 0; b < 40; ++b)
        bands[b] = float(b);
    s16.CQSpread(bands.data(), bins.data());
    EXPECT_EQ(16.0f, bins[17]);
    EXPECT_EQ(24.0f, bins[35]);
    EXPECT_EQ(39.0f, bins[127]);
}

TEST(PSDsmooth, SmoothingWindows)
{
    CPSDsmooth s(256, 16000);
    struct Win { int len; float sum; };
    const Win wins[3] = {{3, 0.944f}, {7, 0.988f}, {15, 0.997f}};
    for (int w = 0; w < 3; ++w) {
        ASSERT_EQ(wins[w].len, s.WindowLength(w));
        const float* v = s.Window(w);
        EXPECT_EQ(v[0], v[1]);
        float sum = v[0];
        for (int k = 1; k <= wins[w].len; ++k)
            sum += 2 * v[k];
        EXPECT_NEAR(wins[w].sum, sum, 1e-3f) << w;
    }
    const float* v = s.Window(0);
    EXPECT_NEAR(0.1656f, v[0], 1e-4f);
    EXPECT_NEAR(0.1406f, v[2], 1e-4f);
    EXPECT_NEAR(0.0828f, v[3], 1e-4f);
    EXPECT_NEAR(0.0034f, s.Window(2)[15], 1e-4f);
}

TEST(PSDsmooth, PeakSearchAndMirrorAtTheTop)
{
    CPSDsmooth s(256, 16000);
    const float* w0 = s.Window(0);
    const float* w2 = s.Window(2);
    std::vector<float> pwr(128, 0.0f);
    // Band 16 (bins 16, 17) all zero: its peak is its first bin, the window
    // still gathers bins 15 and 18.
    pwr[15] = 1.0f;
    pwr[18] = 1.0f;
    // Band 39 (bins 120..127): only the top bin; bin 128 counts as 0 and
    // bin 129 mirrors bin 127.
    pwr[127] = 1.0f;
    s.processing(pwr.data(), nullptr);
    EXPECT_FLOAT_EQ(w0[1] + w0[2], s.GetCQPsdFd()[16]);
    EXPECT_FLOAT_EQ(w2[0] + w2[2], s.GetCQPsdFd()[39]);
    EXPECT_EQ(1.0f, s.GetCQPsdFd()[15]);
    EXPECT_EQ(0.0f, s.GetCQPsd()[15]); // no time smoothing without a noise estimate

    // With a noise estimate the bands are smoothed over time from zero.
    const std::vector<float> noise(40, 1.0f);
    s.processing(pwr.data(), noise.data());
    const float a = s.GetAlpha()[15];
    EXPECT_GE(a, 0.3f);
    EXPECT_LE(a, 0.96f);
    EXPECT_FLOAT_EQ(1.0f - a, s.GetCQPsd()[15]);
}

TEST(NoiseEst, StartUpSubWindowsAndSteadyState)
{
    const int bands = 40;
    CNoiseEst est(16000.0f, bands, MS);
    const float P = 3.0f;
    const std::vector<float> pwr(bands, P), alpha(bands, 0.9f);
    std::vector<int> ends;
    for (int frame = 1; frame <= 400; ++frame) {
        est.Process(pwr.data(), alpha.data());
        if (frame < 6)
            ASSERT_EQ(1e26f, est.GetNoise()[0]) << frame;
        else
            ASSERT_LT(est.GetNoise()[0], 1e3f) << frame;
        if (frame <= 3) {
            ASSERT_EQ(15, est.GetSubWinCounter()) << "skipped frame " << frame;
        }
        if (est.GetSubWinCounter() == 1)
            ends.push_back(frame);
    }
    EXPECT_EQ(4, ends[0]);
    EXPECT_EQ(19, ends[1]);
    EXPECT_EQ(34, ends[2]);
    for (int b = 0; b < bands; ++b)
        EXPECT_NEAR(2 * P, est.GetNoise()[b], 2 * P * 1e-3f) << b;

    // A drop is followed at once; a rise only once the window has let the
    // old minimum go (150 frames).
    const std::vector<float> low(bands, P / 10), high(bands, 10 * P);
    for (int frame = 0; frame < 10; ++frame)
        est.Process(low.data(), alpha.data());
    EXPECT_LT(est.GetNoise()[0], P);
    for (int frame = 0; frame < 100; ++frame)
        est.Process(high.data(), alpha.data());
    EXPECT_LT(est.GetNoise()[0], P);
    for (int frame = 0; frame < 200; ++frame)
        est.Process(high.data(), alpha.data());
    EXPECT_GT(est.GetNoise()[0], 10 * P);
}

TEST(NoiseEst, InterpolationTableAndOtherModes)
{
    EXPECT_NEAR(0.668f, CNoiseEst::MD_interp(15), 1e-6f);
    EXPECT_NEAR(0.905f, CNoiseEst::MD_interp(150), 1e-6f);
    EXPECT_EQ(0.0f, CNoiseEst::MD_interp(1));
    EXPECT_EQ(0.0f, CNoiseEst::MD_interp(500));
    CNoiseEst other(16000.0f, 40, MRCA);
    const std::vector<float> pwr(40, 1.0f);
    other.Process(pwr.data(), pwr.data());
    EXPECT_EQ(nullptr, other.GetNoise());
}

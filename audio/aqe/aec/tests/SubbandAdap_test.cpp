// The sub-band adaptive echo filter: layout, step-size profiles, convergence
// on sox noise spectra through a fixed complex echo path, the adaptation
// hang-over, divergence handling, tap moves and the decay model's bounds.
#include "audio/aqe/aec/SubbandAdap.h"
#include "audio/aqe/aec/tests/AecTestSpectra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numeric>
#include <vector>

using namespace trvaqe;

namespace {

const int kAdapL = 256;   // 16 kHz transform
const int kAdapOffset = 2; // sub-band 0 is bin 1

// Spectra of sox white noise at 16 kHz, each frame from its own 256 samples.
const std::vector<std::vector<float>>& AdapNoiseSpectra()
{
    static const std::vector<std::vector<float>> spectra = aectest::NoiseFrameSpectra("9");
    return spectra;
}

// A fixed echo path of three frames: a complex gain per bin and frame lag.
std::vector<float> EchoOf(const std::vector<std::vector<float>>& far, int t)
{
    std::vector<float> mic(kAdapL, 0.0f);
    for (int lag = 0; lag < 3; ++lag) {
        if (t < lag)
            break;
        for (int k = 0; k < kAdapL / 2; ++k) {
            const std::complex<float> h = std::polar(0.6f / (lag + 1), 0.37f * k + 1.1f * lag);
            const std::complex<float> x(far[t - lag][2 * k], far[t - lag][2 * k + 1]);
            const std::complex<float> y = h * x;
            mic[2 * k] += y.real();
            mic[2 * k + 1] += y.imag();
        }
    }
    return mic;
}

float SubbandPower(const std::vector<float>& s, int subbands)
{
    float p = 0.0f;
    for (int b = 0; b < subbands; ++b)
        p += s[kAdapOffset + 2 * b] * s[kAdapOffset + 2 * b] + s[kAdapOffset + 2 * b + 1] * s[kAdapOffset + 2 * b + 1];
    return p;
}

Aec_data FarActive(int vad, float dtdGain = 0.0f)
{
    Aec_data d;
    d.farVAD = vad;
    d.DTD_gain = dtdGain;
    return d;
}

} // namespace

TEST(SubbandAdap, SixteenKilohertzLayout)
{
    CSubbandAdap adap(16000, 16.0f);
    ASSERT_TRUE(adap.IsValid());
    EXPECT_EQ(120, adap.GetSubbands());
    ASSERT_EQ(4, adap.GetNumGroups());
    EXPECT_EQ((std::vector<int>{27, 28, 31, 34}), std::vector<int>(adap.GetGroups(), adap.GetGroups() + 4));
    const int* taps = adap.GetAdapTapsNum();
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ(34, taps[b]);
    for (int b = 104; b < 120; ++b)
        EXPECT_EQ(25, taps[b]);
    EXPECT_EQ(3520, std::accumulate(taps, taps + 120, 0));
    EXPECT_EQ(3520, adap.Filters()->GetSumTaps());

    CSubbandAdap wide(48000, 16.0f);
    EXPECT_EQ(320, wide.GetSubbands());
    EXPECT_EQ(6784, wide.Filters()->GetSumTaps());
    EXPECT_EQ(11, wide.GetAdapTapsNum()[319]);

    // No group layout at other rates: nothing is built and a frame does nothing.
    CSubbandAdap other(8000, 16.0f);
    EXPECT_FALSE(other.IsValid());
    std::vector<float> zeros(128, 0.0f), err(128, 0.0f), est(128, 0.0f);
    other.process(zeros.data(), zeros.data(), err.data(), est.data(), kAdapOffset, FarActive(1));
    EXPECT_EQ(0.0f, other.GetMaxTaps());
}

TEST(SubbandAdap, FirstFrameSetsDefaultProfilesSummingToTheTapCount)
{
    CSubbandAdap adap(16000, 16.0f);
    std::vector<float> zeros(kAdapL, 0.0f), err(kAdapL), est(kAdapL);
    adap.process(zeros.data(), zeros.data(), err.data(), est.data(), kAdapOffset, FarActive(0));
    for (int b = 0; b < 120; ++b) {
        const int n = adap.GetAdapTapsNum()[b];
        const float* g = adap.Filters()->GetStepProfile(b);
        const float gain = g[0] / DECAY_ATTACK_TAPS_DEFAULT[0];
        for (int j = 0; j < 7; ++j)
            ASSERT_NEAR(DECAY_ATTACK_TAPS_DEFAULT[j] * gain, g[j], 1e-5f) << b << " tap " << j;
        for (int j = 7; j < n; ++j)
            ASSERT_NEAR(g[j - 1] * DECAY_DEFAULT[b], g[j], 1e-6f) << b << " tap " << j;
        EXPECT_NEAR(float(n), std::accumulate(g, g + n, 0.0f), 1e-3f) << b;
        EXPECT_EQ(0.0f, g[n]) << "spare slot of " << b;
    }
}

TEST(SubbandAdap, ConvergesOnAFixedEchoPathWithinTwoSeconds)
{
    const auto& far = AdapNoiseSpectra();
    ASSERT_GE(far.size(), 300u);
    CSubbandAdap adap(16000, 16.0f);
    std::vector<float> err(kAdapL), est(kAdapL);
    double micPower = 0, errPower = 0;
    for (int t = 0; t < 200; ++t) {
        const std::vector<float> mic = EchoOf(far, t);
        std::fill(err.begin(), err.end(), 0.0f);
        std::fill(est.begin(), est.end(), 0.0f);
        adap.process(far[t].data(), mic.data(), err.data(), est.data(), kAdapOffset, FarActive(1));
        for (size_t i = 0; i < err.size(); ++i)
            ASSERT_TRUE(std::isfinite(err[i]) && std::isfinite(est[i]));
        // Residual plus estimate is the microphone in every sub-band; bins
        // outside the sub-bands stay as cleared.
        for (int b = 0; b < 120; ++b)
            ASSERT_NEAR(mic[kAdapOffset + 2 * b], err[kAdapOffset + 2 * b] + est[kAdapOffset + 2 * b], 1e-4f);
        EXPECT_EQ(0.0f, err[0]);
        EXPECT_EQ(0.0f, err[kAdapOffset + 240]);
        if (t >= 170) {
            micPower += SubbandPower(mic, 120);
            errPower += SubbandPower(err, 120);
        }
    }
    EXPECT_LT(10 * std::log10(errPower / micPower), -20.0);
    EXPECT_GT(adap.GetMaxTaps(), 0.0f);
    // The fixed filter has taken over the converged weights.
    float fixedPower = 0.0f;
    for (int b = 0; b < 120; ++b)
        fixedPower += std::norm(std::complex<float>(adap.Filters()->GetFixTaps(b)[0], adap.Filters()->GetFixTaps(b)[1]));
    EXPECT_GT(fixedPower, 0.0f);
}

TEST(SubbandAdap, WeightsAdaptForNineteenFramesAfterTheFarEndStops)
{
    const auto& far = AdapNoiseSpectra();
    const std::vector<int> taps(8, 12);
    CAdapFilterGroup group(8, taps.data());
    const float ones[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int b = 0; b < 8; ++b)
        group.UpdateDecay(b, 10, ones, 0.9f, 1.0f);
    std::vector<float> ad(16), fx(16);
    auto snapshot = [&] { return std::vector<float>(group.GetAdapTaps(0), group.GetAdapTaps(0) + 8 * 13 * 2); };
    for (int t = 0; t < 30; ++t)
        group.process(far[t].data() + 2, far[t + 1].data() + 2, ad.data(), fx.data(), 0);
    EXPECT_EQ(0.0f, group.GetMaxAdW()); // never active: never adapted
    for (int t = 30; t < 60; ++t) {
        const std::vector<float> before = snapshot();
        group.process(far[t].data() + 2, far[t + 1].data() + 2, ad.data(), fx.data(), t == 30 ? 1 : 0);
        if (t - 30 < 20)
            EXPECT_NE(before, snapshot()) << "frame " << t - 30;
        else
            EXPECT_EQ(before, snapshot()) << "frame " << t - 30;
    }
}

TEST(SubbandAdap, GroupDecisionsBetweenTheFilters)
{
    struct Case
    {
        float mic, fix, ad, w, gain;
        int vad;
        float dtd;
        int decision;
        float fixAfter, adAfter, wAfter, gainAfter;
    };
    const Case cases[] = {
        // Diverged during double talk: restart, output at 0.25, fixed filter
        // used whole when it is below the microphone.
        {1.0f, 0.5f, 2.0f, 0.25f, 1.0f, 1, 1.0f, -3, 0.5f, 1.0f, 1.0f, 0.25f},
        // Diverged without far-end activity: gain only recovers; the fixed
        // filter is no better than the microphone, so its share grows a step.
        {1.0f, 1.5f, 2.0f, 0.25f, 0.25f, 0, 1.0f, -3, 1.5f, 1.0f, 0.375f, 0.4375f},
        {1.0f, 1.5f, 2.0f, 0.875f, 1.0f, 1, 0.0f, -3, 1.5f, 1.0f, 0.875f, 1.0f},
        // Adaptive clearly better: copied to fixed; share falls a step.
        {1.0f, 0.8f, 0.2f, 0.5f, 1.0f, 1, 0.0f, 1, 0.2f, 0.2f, 0.375f, 1.0f},
        // Adaptive only slightly better: no copy; a share of 0.125 falls to 0.
        {1.0f, 0.8f, 0.75f, 0.125f, 1.0f, 1, 0.0f, 0, 0.8f, 0.75f, 0.0f, 1.0f},
        // Fixed much better: copied to adaptive; share rises, capped at 1.
        {1.0f, 0.3f, 0.5f, 0.875f, 1.0f, 1, 0.0f, -1, 0.3f, 0.3f, 1.0f, 1.0f},
        // Fixed a little better: nothing copied.
        {1.0f, 0.45f, 0.5f, 0.0f, 1.0f, 1, 0.0f, 0, 0.45f, 0.5f, 0.125f, 1.0f},
        // Silent microphone: the copy test fails rather than dividing badly.
        {0.0f, 0.5f, 0.0f, 0.5f, 1.0f, 1, 0.0f, 0, 0.5f, 0.0f, 0.375f, 1.0f},
    };
    for (const Case& c : cases) {
        float fix = c.fix, ad = c.ad, w = c.w, gain = c.gain;
        EXPECT_EQ(c.decision, CSubbandAdap::DecideGroup(c.mic, fix, ad, w, gain, c.vad, c.dtd)) << c.fix << " " << c.ad;
        EXPECT_FLOAT_EQ(c.fixAfter, fix);
        EXPECT_FLOAT_EQ(c.adAfter, ad);
        EXPECT_FLOAT_EQ(c.wAfter, w);
        EXPECT_FLOAT_EQ(c.gainAfter, gain);
    }
    // The gain recovers as 0.75 G + 0.25 per decision.
    float fix = 1.0f, ad = 1.0f, w = 0.0f, gain = 0.25f;
    for (int i = 0; i < 40; ++i)
        CSubbandAdap::DecideGroup(1.0f, fix, ad, w, gain, 1, 1.0f);
    EXPECT_NEAR(1.0f, gain, 1e-4f);
    EXPECT_EQ(1.0f, w);
}

TEST(SubbandAdap, MovingTapsClearsExactlyTheVacatedOnes)
{
    const auto& far = AdapNoiseSpectra();
    CSubbandAdap adap(16000, 16.0f);
    std::vector<float> err(kAdapL), est(kAdapL);
    for (int t = 0; t < 150; ++t) {
        const std::vector<float> mic = EchoOf(far, t);
        adap.process(far[t].data(), mic.data(), err.data(), est.data(), kAdapOffset, FarActive(1));
    }
    const CAdapFilterGroup* g = adap.Filters();
    const int b = 5, L = adap.GetAdapTapsNum()[b]; // 34 taps
    const std::vector<float> ad(g->GetAdapTaps(b), g->GetAdapTaps(b) + 2 * L);
    const std::vector<float> fx(g->GetFixTaps(b), g->GetFixTaps(b) + 2 * L);
    adap.moveDelay_UpdateTapsBackward(3);
    for (int j = 0; j < L; ++j)
        for (int c = 0; c < 2; ++c) {
            ASSERT_EQ(j < L - 3 ? ad[2 * (j + 3) + c] : 0.0f, g->GetAdapTaps(b)[2 * j + c]) << j;
            ASSERT_EQ(j < L - 3 ? fx[2 * (j + 3) + c] : 0.0f, g->GetFixTaps(b)[2 * j + c]) << j;
        }
    adap.moveDelay_UpdateTapsForward(2);
    for (int j = 0; j < 2; ++j)
        ASSERT_EQ(0.0f, g->GetAdapTaps(b)[2 * j]);
    EXPECT_EQ(ad[2 * 3], g->GetAdapTaps(b)[2 * 2]);
    // A move of at least the tap count clears the sub-band: 30 taps clears
    // sub-bands with 30 taps or fewer and shifts the longer ones.
    adap.moveDelay_UpdateTapsBackward(30);
    for (int sb = 0; sb < 120; ++sb) {
        const int n = adap.GetAdapTapsNum()[sb];
        const float* w = g->GetAdapTaps(sb);
        float tail = 0.0f;
        for (int j = (n > 30 ? n - 30 : 0); j <= n; ++j)
            tail += std::fabs(w[2 * j]) + std::fabs(w[2 * j + 1]);
        ASSERT_EQ(0.0f, tail) << sb;
    }
    // History pushes keep everything finite.
    adap.moveDelay_UpdatedelylineForward(far[200].data(), kAdapOffset);
    adap.moveDelay_UpdatedelylineBackward(far[201].data() + kAdapOffset, 0);
    const std::vector<float> mic = EchoOf(far, 202);
    adap.process(far[202].data(), mic.data(), err.data(), est.data(), kAdapOffset, FarActive(1));
    for (float v : err)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(SubbandAdap, DecayFromTapPowersStaysWithinItsBounds)
{
    struct Case { float early, late, want; };
    for (const Case& c : {Case{1.0f, 0.0f, 0.75f}, Case{1.0f, 1.0f, 0.984375f}, Case{1.0f, 5.0f, 0.984375f},
                          Case{1.0f, std::pow(0.9f, 16.0f), 0.9f}, Case{0.0f, 1.0f, 0.93f}})
        EXPECT_NEAR(c.want, CSubbandAdap::DecayFromPowers(c.early, c.late, 0.93f), 1e-5f) << c.early << " " << c.late;

    // A whole decay cycle (127 frames) on a converged filter: every sub-band's
    // decay within the bounds.
    const auto& far = AdapNoiseSpectra();
    CSubbandAdap adap(16000, 16.0f);
    std::vector<float> err(kAdapL), est(kAdapL);
    for (int t = 0; t < 300; ++t) {
        const std::vector<float> mic = EchoOf(far, t);
        adap.process(far[t].data(), mic.data(), err.data(), est.data(), kAdapOffset, FarActive(1));
    }
    for (int b = 0; b < 120; ++b) {
        EXPECT_GE(adap.GetDecay(b), 0.75f - 1e-5f) << b;
        EXPECT_LE(adap.GetDecay(b), 0.984375f + 1e-5f) << b;
    }
    // Profiles still sum to the tap count after the model has measured.
    for (int b = 0; b < 120; ++b) {
        const int n = adap.GetAdapTapsNum()[b];
        const float* g = adap.Filters()->GetStepProfile(b);
        EXPECT_NEAR(float(n), std::accumulate(g, g + n, 0.0f), 0.02f * n) << b;
    }
}

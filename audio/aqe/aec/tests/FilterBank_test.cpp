// Analysis followed by synthesis with nothing in between: a 22 ms delay with
// gain about 0.99, checked with impulses, sox sines and constant input.
#include "audio/aqe/aec/FilterBank.h"

#include "audio/aqe/tests/AqeTestTools.h"
#include "audio/engine/tests/TrvAeAllocCount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace trvaqe;

namespace {

// Runs a signal through analysis and synthesis frame by frame (whole frames).
std::vector<float> BankRoundTrip(int fs, const std::vector<float>& in)
{
    CAnalysis ana(fs, 10.0f, 16.0f);
    CSynthesis syn(fs, 10.0f, 16.0f);
    const int n = ana.FrameSize(), l = ana.FFTLen();
    std::vector<float> spec(l), out(in.size());
    std::vector<float> frame(n);
    for (size_t pos = 0; pos + n <= in.size(); pos += n) {
        frame.assign(in.begin() + pos, in.begin() + pos + n);
        ana.analyse_process(frame.data(), spec.data());
        syn.Synth_process(spec.data(), out.data() + pos);
    }
    return out;
}

int BankDelay(int fs)
{
    return fs * 22 / 1000;
}

} // namespace

TEST(FilterBank, ImpulseReappearsAfter22msWhereverItFallsInAFrame)
{
    for (int fs : {8000, 16000, 48000}) {
        const int n = fs / 100, delay = BankDelay(fs);
        for (int offset = 0; offset < n; offset += (fs == 48000 ? 37 : 13)) {
            std::vector<float> in(n * 20, 0.0f);
            const int at = 5 * n + offset;
            in[at] = 1.0f;
            const std::vector<float> out = BankRoundTrip(fs, in);
            EXPECT_GE(out[at + delay], 0.98f) << fs << " offset " << offset;
            EXPECT_LE(out[at + delay], 1.0f) << fs << " offset " << offset;
            EXPECT_NEAR(0.0f, out[at + delay - 1], 0.01f) << fs << " offset " << offset;
            EXPECT_NEAR(0.0f, out[at + delay + 1], 0.01f) << fs << " offset " << offset;
            // Nothing comes out before the input's frame, little before the delay.
            for (int i = 0; i < 5 * n; ++i)
                ASSERT_EQ(0.0f, out[i]) << fs << " sample " << i;
            for (int i = at; i < at + delay - 1; ++i)
                ASSERT_LT(std::fabs(out[i]), 0.01f) << fs << " sample " << i;
        }
    }
}

TEST(FilterBank, SoxSinesKeepTheirLevelWithAliasesFarDown)
{
    const int fs = 16000;
    for (int freq : {100, 440, 1000, 2500, 4000, 5555, 7000}) {
        const std::vector<int16_t> pcm = aqetest::Pcm(aqetest::Synth(fs) + "synth 1 sine " + std::to_string(freq) + " vol 0.5");
        ASSERT_EQ(size_t(fs), pcm.size());
        std::vector<float> in(pcm.size());
        for (size_t i = 0; i < pcm.size(); ++i)
            in[i] = pcm[i] / 32768.0f;
        const std::vector<float> out = BankRoundTrip(fs, in);
        // Least-squares fit of the tone on the settled output and the delayed input.
        const int delay = BankDelay(fs), from = 4000, to = fs - 400;
        double c = 0, s = 0, pin = 0;
        for (int i = from; i < to; ++i) {
            const double w = 2 * M_PI * freq * i / fs;
            c += out[i] * std::cos(w);
            s += out[i] * std::sin(w);
            pin += double(in[i - delay]) * in[i - delay];
        }
        const double count = to - from;
        c *= 2 / count;
        s *= 2 / count;
        double resid = 0, pout = 0;
        for (int i = from; i < to; ++i) {
            const double w = 2 * M_PI * freq * i / fs;
            const double e = out[i] - c * std::cos(w) - s * std::sin(w);
            resid += e * e;
            pout += double(out[i]) * out[i];
        }
        const double gainDb = 10 * std::log10(pout / pin);
        const double aliasDb = 10 * std::log10(resid / pout);
        EXPECT_NEAR(0.0, gainDb, 0.5) << freq << " Hz";
        EXPECT_LT(aliasDb, -40.0) << freq << " Hz";
    }
}

TEST(FilterBank, ConstantOneGivesTheWindowSumInBinZero)
{
    for (int fs : {16000, 48000}) {
        CAnalysis ana(fs, 10.0f, 16.0f);
        const int n = ana.FrameSize(), l = ana.FFTLen();
        std::vector<float> ones(n, 1.0f), spec(l);
        for (int f = 0; f < 12; ++f)
            ana.analyse_process(ones.data(), spec.data());
        EXPECT_NEAR(2.0f, spec[0], 0.01f) << fs;
        EXPECT_NEAR(0.0f, spec[1], 1e-4f) << fs;
        for (int k = 1; k < l / 2; ++k)
            ASSERT_LT(std::hypot(spec[2 * k], spec[2 * k + 1]), 0.01f) << fs << " bin " << k;
    }
}

TEST(FilterBank, ZeroSpectraStillGiveTheTailForSixFrames)
{
    const int fs = 16000;
    CAnalysis ana(fs, 10.0f, 16.0f);
    CSynthesis syn(fs, 10.0f, 16.0f);
    const int n = ana.FrameSize(), l = ana.FFTLen();
    std::vector<float> frame(n), spec(l), out(n), zeros(l, 0.0f);
    for (int i = 0; i < n; ++i)
        frame[i] = std::sin(0.1f * i);
    for (int f = 0; f < 12; ++f) {
        ana.analyse_process(frame.data(), spec.data());
        syn.Synth_process(spec.data(), out.data());
    }
    for (int f = 1; f <= 7; ++f) {
        syn.Synth_process(zeros.data(), out.data());
        float peak = 0;
        for (float v : out)
            peak = std::max(peak, std::fabs(v));
        if (f <= 6)
            EXPECT_GT(peak, 1e-6f) << "frame " << f;
        else
            EXPECT_EQ(0.0f, peak) << "frame " << f;
    }
    syn.Synth_process(spec.data(), out.data());
    syn.reset();
    syn.Synth_process(zeros.data(), out.data());
    for (float v : out)
        ASSERT_EQ(0.0f, v);
}

TEST(FilterBank, OtherRatesAndSizesAreRefused)
{
    EXPECT_TRUE(FilterBankRateSupported(8000));
    EXPECT_TRUE(FilterBankRateSupported(16000));
    EXPECT_TRUE(FilterBankRateSupported(48000));
    struct Case { int fs; float shift, fft; };
    for (const Case& c : {Case{44100, 10, 16}, Case{32000, 10, 16}, Case{0, 10, 16}, Case{-16000, 10, 16},
                          Case{16000, 20, 16}, Case{16000, 10, 32}}) {
        CAnalysis ana(c.fs, c.shift, c.fft);
        CSynthesis syn(c.fs, c.shift, c.fft);
        EXPECT_FALSE(ana.IsValid()) << c.fs;
        EXPECT_FALSE(syn.IsValid()) << c.fs;
        std::vector<float> in(960, 1.0f), out(960, 5.0f);
        ana.analyse_process(in.data(), out.data());
        syn.Synth_process(in.data(), out.data());
        EXPECT_EQ(5.0f, out[0]);
    }
    CAnalysis good(16000, 10.0f, 16.0f);
    EXPECT_TRUE(good.IsValid());
    EXPECT_EQ(160, good.FrameSize());
    EXPECT_EQ(256, good.FFTLen());
}

TEST(FilterBank, FramesTakeNoHeapAllocation)
{
    if (!TrvAeAllocCount::Available())
        GTEST_SKIP() << "allocations cannot be counted in this build";
    for (int fs : {16000, 48000}) {
        CAnalysis ana(fs, 10.0f, 16.0f);
        CSynthesis syn(fs, 10.0f, 16.0f);
        std::vector<float> in(ana.FrameSize(), 0.25f), spec(ana.FFTLen()), out(ana.FrameSize());
        const uint64_t before = TrvAeAllocCount::Count();
        for (int f = 0; f < 20; ++f) {
            ana.analyse_process(in.data(), spec.data());
            syn.Synth_process(spec.data(), out.data());
        }
        EXPECT_EQ(before, TrvAeAllocCount::Count()) << fs;
    }
}

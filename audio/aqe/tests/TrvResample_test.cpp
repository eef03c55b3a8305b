// The audio engine's resampler: block lengths and delays per rate pair, blocks
// shorter than the filter, the 16-bit entry's checks and clipping, and the
// signal against itself and against sox's converter.
#include "audio/aqe/TrvResample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "audio/aqe/tests/AqeTestTools.h"
#include "testing/CmAllocationCounter.h"

using trvaqe::CtrvResample;

namespace {

// The whole stream of float blocks: input in blocks of inBlock samples,
// each call asked for outBlock samples.
std::vector<float> Stream(int inRate, int outRate, const std::vector<float>& x, int inBlock, int outBlock)
{
    CtrvResample rs(inRate, outRate);
    std::vector<float> y;
    std::vector<float> block(outBlock);
    for (size_t at = 0; at + inBlock <= x.size(); at += inBlock) {
        EXPECT_EQ(outBlock, rs.resample(const_cast<float*>(&x[at]), inBlock, block.data(), outBlock));
        y.insert(y.end(), block.begin(), block.end());
    }
    return y;
}

std::vector<float> Noise(size_t n, unsigned seed)
{
    srand(seed);
    std::vector<float> x(n);
    for (float& v : x)
        v = (float)(rand() % 20001 - 10000);
    return x;
}

}  // namespace

TEST(CtrvResample, FirstBlockIsShortByTheFilterDelayThenBlocksAreWhole)
{
    struct Case {
        const char* name;
        int in, out, inLen, outLen, zeros;
    } const kCases[] = {
        {"48k to 16k", 48000, 16000, 480, 160, 5},  {"16k to 48k", 16000, 48000, 160, 480, 48},
        {"8k to 16k", 8000, 16000, 80, 160, 32},    {"equal rates", 16000, 16000, 160, 160, 16},
        {"44.1k to 16k", 44100, 16000, 441, 160, 5},
    };
    const float kGuard = 12345.0f;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CtrvResample rs(c.in, c.out);
        EXPECT_EQ(c.in, rs.getInputSampRate());
        EXPECT_EQ(c.out, rs.getOutputSampRate());
        std::vector<float> x(c.inLen, 1000.0f);
        for (int call = 0; call < 4; call++) {
            std::vector<float> y(c.outLen + 8, kGuard);
            ASSERT_EQ(c.outLen, rs.resample(x.data(), c.inLen, y.data(), c.outLen));
            const int zeros = call == 0 ? c.zeros : 0;
            for (int i = 0; i < zeros; i++)
                ASSERT_EQ(0.0f, y[i]) << "call " << call << " sample " << i;
            EXPECT_NE(0.0f, y[zeros]) << "call " << call;
            for (int i = c.outLen; i < c.outLen + 8; i++)
                ASSERT_EQ(kGuard, y[i]) << "written past the block";
            if (call > 1) {
                // Every filter has unity gain at DC.
                for (int i = 0; i < c.outLen; i++)
                    ASSERT_NEAR(1000.0f, y[i], 0.5f) << "call " << call << " sample " << i;
            }
        }
    }
}

// The common divisor of the rates, by Euclid's steps: the sign follows the
// last divisor, as C's remainder gives it.
TEST(CtrvResample, CommonDivisorByEuclid)
{
    const struct {
        int i, j, common;
    } kCases[] = {{48000, 16000, 16000}, {16000, 44100, 100}, {11025, 48000, 75}, {4, -6, -2}, {7, 0, 7}, {0, 5, 5}};
    for (const auto& c : kCases)
        EXPECT_EQ(c.common, CtrvResample::Get_Common(c.i, c.j)) << c.i << ", " << c.j;
}

TEST(CtrvResample, EqualRatesDelayTheInputBySixteenSamples)
{
    const std::vector<float> x = Noise(1600, 7);
    const std::vector<float> y = Stream(16000, 16000, x, 160, 160);
    ASSERT_EQ(x.size(), y.size());
    for (size_t i = 0; i < 16; i++)
        EXPECT_EQ(0.0f, y[i]);
    for (size_t i = 16; i < y.size(); i++)
        ASSERT_NEAR(x[i - 16], y[i], 0.01f) << i;
}

// Blocks shorter than the filter are served from the kept samples: the stream
// is the same as with long blocks, and nothing past a block is read.
TEST(CtrvResample, BlocksShorterThanTheFilterGiveTheSameStream)
{
    struct Case {
        const char* name;
        int in, out, longIn, longOut, shortIn, shortOut;
    } const kCases[] = {
        {"equal rates, 10 samples", 16000, 16000, 160, 160, 10, 10},
        {"equal rates, 1 sample", 16000, 16000, 160, 160, 1, 1},
        {"48k to 16k, 30 samples", 48000, 16000, 480, 160, 30, 10},
        {"16k to 48k, 10 samples", 16000, 48000, 160, 480, 10, 30},
        {"8k to 16k, 4 samples", 8000, 16000, 80, 160, 4, 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> x = Noise((size_t)c.longIn * 10, 11);
        const std::vector<float> longBlocks = Stream(c.in, c.out, x, c.longIn, c.longOut);
        const std::vector<float> shortBlocks = Stream(c.in, c.out, x, c.shortIn, c.shortOut);
        ASSERT_EQ(longBlocks.size(), shortBlocks.size());
        for (size_t i = 0; i < longBlocks.size(); i++)
            ASSERT_EQ(longBlocks[i], shortBlocks[i]) << i;
    }
}

// Whole blocks go eight outputs a step where the processor has 256-bit
// registers; the stream is the one the output-at-a-time steps give, bit for
// bit, whatever the rates and the block lengths (which decide where the
// eight-output steps start and stop).
TEST(CtrvResample, EightOutputStepsGiveTheSameStreamBitForBit)
{
    struct Case {
        const char* name;
        int in, out, inBlock, outBlock;
    } const kCases[] = {
        {"16k to 48k", 16000, 48000, 160, 480},  {"8k to 16k", 8000, 16000, 80, 160},
        {"48k to 16k", 48000, 16000, 480, 160},  {"equal rates", 16000, 16000, 160, 160},
        {"44.1k to 16k", 44100, 16000, 441, 160}, {"8k to 48k", 8000, 48000, 80, 480},
        {"16k to 8k", 16000, 8000, 160, 80},      {"11.025k to 16k", 11025, 16000, 441, 640},
        {"16k to 48k, 7 in", 16000, 48000, 7, 21}, {"16k to 48k, 30 ms", 16000, 48000, 480, 1440},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> x = Noise((size_t)c.inBlock * 40, 23);
        CtrvResample::UseVectorSteps(false);
        const std::vector<float> one = Stream(c.in, c.out, x, c.inBlock, c.outBlock);
        CtrvResample::UseVectorSteps(true);
        const std::vector<float> eight = Stream(c.in, c.out, x, c.inBlock, c.outBlock);
        ASSERT_EQ(one.size(), eight.size());
        EXPECT_EQ(0, std::memcmp(one.data(), eight.data(), one.size() * sizeof(float)));
    }
}

// Each output is one single-precision sum of its 33 products taken in tap
// order. At equal rates every output uses the centre filter, whose taps an
// impulse reads out exactly: in a first call of 400 samples output m is
// sum over i of h[i] * x[m - 32 + i]. Both step kinds are held to it.
TEST(CtrvResample, EachOutputIsOneSumInTapOrder)
{
    const int n = 400, n0 = 100;
    std::vector<float> impulse(n, 0.0f), taps(n);
    impulse[n0] = 1.0f;
    CtrvResample reader(16000, 16000);
    ASSERT_EQ(n, reader.resample(impulse.data(), n, taps.data(), n));
    std::vector<float> h(33);
    for (int i = 0; i <= 32; i++)
        h[i] = taps[n0 + 32 - i];
    std::vector<float> x = Noise(n, 31);
    for (float& v : x)
        v *= 1.0f + 1.0f / 3.0f;  // values whose products round
    std::vector<float> want(n);
    for (int m = 32; m < n; m++) {
        float y = 0.0f;
        for (int i = 0; i <= 32; i++)
            y += h[i] * x[m - 32 + i];
        want[m] = y;
    }
    for (bool vector : {false, true}) {
        SCOPED_TRACE(vector ? "eight outputs a step" : "one output a step");
        const bool before = CtrvResample::UseVectorSteps(vector);
        CtrvResample rs(16000, 16000);
        std::vector<float> got(n);
        ASSERT_EQ(n, rs.resample(x.data(), n, got.data(), n));
        CtrvResample::UseVectorSteps(before);
        for (int m = 32; m < n; m++)
            ASSERT_EQ(want[m], got[m]) << m;
    }
}

TEST(CtrvResample, SixteenBitCallsWhoseLengthsBreakTheRatioAreRefused)
{
    CtrvResample rs(16000, 48000);
    std::vector<short> in(160, 100);
    std::vector<short> out(480, 7);
    EXPECT_EQ(0, rs.resample(in.data(), 160, out.data(), 479));
    EXPECT_EQ(std::vector<short>(480, 7), out);
    EXPECT_EQ(0, rs.resample(in.data(), 0, out.data(), 0));
    EXPECT_EQ(0, rs.resample(static_cast<short*>(nullptr), 160, out.data(), 480));
    EXPECT_EQ(0, rs.resample(in.data(), 160, static_cast<short*>(nullptr), 480));
    EXPECT_EQ(std::vector<short>(480, 7), out);
    EXPECT_EQ(480, rs.resample(in.data(), 160, out.data(), 480));
    // Three seconds at 48 kHz: the length products pass 2^31.
    CtrvResample down(48000, 16000);
    std::vector<short> longIn(144000, 100), longOut(48000, 7);
    EXPECT_EQ(48000, down.resample(longIn.data(), 144000, longOut.data(), 48000));
    EXPECT_EQ(100, longOut[47999]);
    EXPECT_EQ(0, down.resample(longIn.data(), 144000, longOut.data(), 47999));
}

// Where the input would give more outputs than asked for, nothing is stored
// past the caller's outbuflen samples.
TEST(CtrvResample, NothingIsStoredPastTheOutputLength)
{
    const bool was = CtrvResample::UseVectorSteps(false);
    for (bool vector : {false, true}) {
        SCOPED_TRACE(vector ? "eight-output steps" : "output-at-a-time steps");
        CtrvResample::UseVectorSteps(vector);
        CtrvResample rs(44100, 48000);
        const std::vector<float> x = Noise(441 * 40, 5);
        for (int b = 0; b < 40; b++) {
            // 441 inputs hold about 480 outputs; 470 are asked for.
            std::vector<float> out(470 + 128, 12345.0f);
            ASSERT_EQ(470, rs.resample(const_cast<float*>(&x[441 * b]), 441, out.data(), 470));
            ASSERT_EQ(std::vector<float>(128, 12345.0f), std::vector<float>(out.begin() + 470, out.end())) << b;
        }
    }
    CtrvResample::UseVectorSteps(was);
}

// The 16-bit entry is the float entry clipped to 16 bits and truncated toward
// zero: 1.9 gives 1, -1.9 gives -1, sums beyond the range the rails.
TEST(CtrvResample, SixteenBitResultsAreClippedAndTruncatedTowardZero)
{
    std::vector<short> x(800);
    for (size_t i = 0; i < x.size(); i++)
        x[i] = (i / 40) % 2 ? (short)-32768 : (short)32767;
    for (size_t i = 400; i < 600; i++)
        x[i] = (short)((int)(i % 7) - 3);
    CtrvResample shorts(8000, 16000);
    CtrvResample floats(8000, 16000);
    int high = 0, low = 0, negativeFractions = 0, positiveFractions = 0;
    for (size_t at = 0; at < x.size(); at += 80) {
        std::vector<short> y(160);
        std::vector<float> xf(x.begin() + at, x.begin() + at + 80);
        std::vector<float> yf(160);
        ASSERT_EQ(160, shorts.resample(&x[at], 80, y.data(), 160));
        ASSERT_EQ(160, floats.resample(xf.data(), 80, yf.data(), 160));
        for (int i = 0; i < 160; i++) {
            const float v = yf[i];
            const short want = v > 32767.0f ? 32767 : v < -32768.0f ? -32768 : (short)std::trunc(v);
            ASSERT_EQ(want, y[i]) << "float " << v;
            high += v > 32767.0f;
            low += v < -32768.0f;
            negativeFractions += v < 0 && v > -32768.0f && v != std::floor(v);
            positiveFractions += v > 0 && v < 32767.0f && v != std::floor(v);
        }
    }
    EXPECT_GT(high, 0);
    EXPECT_GT(low, 0);
    EXPECT_GT(negativeFractions, 0);
    EXPECT_GT(positiveFractions, 0);
}

TEST(CtrvResample, WithoutAFilterBankTheFloatEntryGivesNothingAndTheSixteenBitEntryZeros)
{
    CtrvResample defaulted;
    CtrvResample badRate(0, 16000);
    for (CtrvResample* rs : {&defaulted, &badRate}) {
        std::vector<float> xf(160, 1.0f), yf(160, 5.0f);
        EXPECT_EQ(0, rs->resample(xf.data(), 160, yf.data(), 160));
        EXPECT_EQ(std::vector<float>(160, 5.0f), yf);
    }
    std::vector<short> x(160, 1000), y(160, 5);
    EXPECT_EQ(160, defaulted.resample(x.data(), 160, y.data(), 160));
    EXPECT_EQ(std::vector<short>(160, 0), y);
}

// A kept tail or a filter bank that cannot be had: no exception, and the
// object is one without a bank.
TEST(CtrvResample, ABankThatCannotBeHadLeavesItWithoutOne)
{
    for (int64_t n : {0, 1}) {
        SCOPED_TRACE(n);
        std::optional<CtrvResample> rs;
        const CmFailingRun run = CmCallWithAllocationsFailingAfter(n, [&] { rs.emplace(8000, 16000); });
        EXPECT_TRUE(run.bFailed);
        ASSERT_FALSE(run.bThrown);
        EXPECT_FALSE(rs->IsReady());
        std::vector<float> xf(160, 1.0f), yf(320, 5.0f);
        EXPECT_EQ(0, rs->resample(xf.data(), 160, yf.data(), 320));
        std::vector<short> x(160, 1000), y(320, 5);
        EXPECT_EQ(320, rs->resample(x.data(), 160, y.data(), 320));
        EXPECT_EQ(std::vector<short>(320, 0), y);
    }
    std::optional<CtrvResample> whole;
    EXPECT_FALSE(CmCallWithAllocationsFailingAfter(2, [&] { whole.emplace(8000, 16000); }).bFailed);
    EXPECT_TRUE(whole->IsReady());
}

TEST(CtrvResample, OneKilohertzDownAndUpAgainKeepsFortyDecibels)
{
    std::vector<float> x(48000);
    for (size_t i = 0; i < x.size(); i++)
        x[i] = (float)(16000.0 * std::sin(2 * M_PI * 1000.0 * (double)i / 48000.0));
    const std::vector<float> down = Stream(48000, 16000, x, 480, 160);
    const std::vector<float> back = Stream(16000, 48000, down, 160, 480);
    // Delayed by 5 samples at 16 kHz and 48 at 48 kHz.
    EXPECT_GE(aqetest::SnrDb(x, back, 63, 4800, 38400), 40.0);
}

TEST(CtrvResample, FortyFourKilohertzToSixteenFollowsSox)
{
    ASSERT_TRUE(aqetest::HaveTool("sox"));
    ASSERT_TRUE(aqetest::HaveTool("espeak-ng"));
    struct Case {
        const char* name;
        std::string make;  // 44.1 kHz raw on standard output
    } const kCases[] = {
        {"1 kHz sine", aqetest::Synth(44100) + "synth 2 sine 1000 vol 0.5"},
        {"two tones", aqetest::Synth(44100) + "synth 2 sine 300 synth 2 sine mix 2500 vol 0.4"},
        {"speech", "espeak-ng --stdout 'Every test runs in well under a few seconds.' | sox -D -t wav - " +
                       aqetest::Raw(44100) + " -"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> x = aqetest::Pcm(c.make);
        const std::vector<int16_t> theirs =
            aqetest::Pcm(c.make + " | sox -D " + aqetest::Raw(44100) + " - " + aqetest::Raw(16000) + " -");
        ASSERT_GT(x.size(), 44100u);
        CtrvResample rs(44100, 16000);
        std::vector<int16_t> ours;
        std::vector<short> block(160);
        for (size_t at = 0; at + 441 <= x.size(); at += 441) {
            ASSERT_EQ(160, rs.resample(const_cast<short*>(&x[at]), 441, block.data(), 160));
            ours.insert(ours.end(), block.begin(), block.end());
        }
        int shift = 0;
        const double snr = aqetest::AlignedSnrDb(theirs, ours, 20, 800, ours.size() - 1600, &shift);
        EXPECT_GE(snr, 30.0) << "shift " << shift;
    }
}

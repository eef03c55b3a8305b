// The digital AGC: its ceiling on loud sox noise and espeak-ng speech, the
// 2 ms lag and cross-fade, the echo hold, and bad arguments.
#include "audio/aqe/TorvaAgc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/aqe/tests/AqeTestTools.h"

namespace {

// unique_ptr runs its deleter just for a non-null pointer, so a failed creation never reaches
// DestroyIClientTorvaAgc. The int it returns is dropped here; the bad-argument test checks it.
struct AgcDeleter {
    void operator()(IClientTorvaAgc* a) const { DestroyIClientTorvaAgc(a); }
};
typedef std::unique_ptr<IClientTorvaAgc, AgcDeleter> AgcPtr;

// The third field is the sample count of 10 ms: 160 at 16000, 480 at 48000. A gtest ASSERT macro
// needs a function returning void, hence EXPECT_EQ.
AgcPtr MakeAgc(uint32_t rate = 16000)
{
    IClientTorvaAgc* agc = nullptr;
    EXPECT_EQ(0, CreateIClientTorvaAgc(&agc, AGCParameters{rate, 10, rate / 100}));
    return AgcPtr(agc);
}

// At 16 kHz a 250 Hz sine repeats every 64 samples, so a 160-sample block holds 2.5 cycles and
// reaches its peak. Passing b * 160 as phase0 lets block b go on where the last one ended.
std::vector<float> SineBlock(float peak, int n, int phase0)
{
    std::vector<float> x(n);
    for (int i = 0; i < n; i++)
        x[i] = peak * (float)std::sin(2 * M_PI * 250.0 * (i + phase0) / 16000.0);
    return x;
}

// The gain a block was given: output against the input 32 samples earlier.
double BlockGain(const std::vector<float>& src, const std::vector<float>& dest)
{
    // The gain is a ratio of peaks. The first 32 output samples are skipped because they belong to
    // the previous block's tail. The block must be longer than 32 samples and its input not all
    // zero, or the division has nothing to divide by.
    float in = 0, out = 0;
    for (size_t j = 32; j < dest.size(); j++) {
        in = std::max(in, std::fabs(src[j - 32]));
        out = std::max(out, std::fabs(dest[j]));
    }
    return out / in;
}

}  // namespace

TEST(TorvaAgc, LoudAndQuietSignalsNeverPassTheCeiling)
{
    ASSERT_TRUE(aqetest::HaveTool("sox"));
    ASSERT_TRUE(aqetest::HaveTool("espeak-ng"));
    const std::string speech =
        "espeak-ng --stdout 'The gain control keeps every sample below its ceiling.' | sox -D -t wav - " +
        aqetest::Raw(16000) + " - ";
    struct Case {
        const char* name;
        std::string make;
        bool amplified;  // quiet input comes out louder
    } const kCases[] = {
        {"full-scale noise", aqetest::Synth(16000) + "synth 2 whitenoise vol 0.999", false},
        {"full-scale square", aqetest::Synth(16000) + "synth 2 square 300 vol 0.999", false},
        {"normalised speech", speech + "gain -n", false},
        {"quiet speech", speech + "gain -n -30", true},
    };
    // Block lengths change from call to call, taken in turn by b % 7, so the overlap kept from one
    // block meets a block of another length.
    const int kBlocks[] = {160, 320, 480, 160, 160, 480, 320};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> pcm = aqetest::Pcm(c.make);
        ASSERT_GT(pcm.size(), 16000u);
        AgcPtr agc = MakeAgc();
        agc->SetAGCLevel(-100);
        float peakOut = 0;
        double energyIn = 0, energyOut = 0;
        size_t at = 0;
        // 480 is the longest entry of kBlocks, so this bound keeps whichever length comes next
        // inside pcm; up to 479 samples at the end go unused.
        for (int b = 0; at + 480 <= pcm.size(); b++) {
            const int n = kBlocks[b % 7];
            std::vector<float> src(pcm.begin() + at, pcm.begin() + at + n), dest(n);
            ASSERT_EQ(0, agc->DoAgcProcess(src.data(), dest.data(), n, 0));
            for (int i = 0; i < n; i++) {
                peakOut = std::max(peakOut, std::fabs(dest[i]));
                energyIn += (double)src[i] * src[i];
                energyOut += (double)dest[i] * dest[i];
            }
            at += n;
        }
        EXPECT_LE(peakOut, 27851.95f);
        // Loud input has to come out above 20000, so an AGC that merely muted it would not pass.
        // For quiet speech the factor 0 lowers the bound to "not silent", and the energy ratio
        // below does the work: 4 times the energy is 6.02 dB.
        EXPECT_GT(peakOut, 20000.0f * (c.amplified ? 0.0f : 1.0f));
        if (c.amplified) {
            EXPECT_GT(energyOut, 4.0 * energyIn) << "at least 6 dB louder";
        }
    }
}

TEST(TorvaAgc, OutputLagsTwoMillisecondsAndCrossFadesTheGains)
{
    AgcPtr agc = MakeAgc();
    // Peaks below 200 keep unity gain.
    std::vector<float> first(160), second(160), out1(160), out2(160);
    // The values run from -79.25 to 79.75. The fractions show that output is cut towards zero:
    // -79.25 becomes -79 and 0.75 becomes 0.
    for (int i = 0; i < 160; i++) {
        first[i] = (float)(i - 80) + 0.75f;
        second[i] = 150.0f;
    }
    ASSERT_EQ(0, agc->DoAgcProcess(first.data(), out1.data(), 160, 0));
    for (int j = 0; j < 32; j++)
        EXPECT_EQ(0.0f, out1[j]) << "2 ms of leading silence";
    for (int j = 32; j < 160; j++)
        EXPECT_EQ(std::trunc(first[j - 32]), out1[j]) << j;
    ASSERT_EQ(0, agc->DoAgcProcess(second.data(), out2.data(), 160, 0));
    // The previous block's tail, faded out and in again: a dip of up to 2.5 %.
    for (int j = 0; j < 32; j++) {
        // The head of the second output is the last 32 samples of the first input, 48.75 to 79.75.
        // The added 1 allows for truncation on top of the dip.
        const float want = std::trunc(first[128 + j]);
        EXPECT_NEAR(want, out2[j], std::fabs(want) * 0.025f + 1.0f) << j;
    }
    for (int j = 32; j < 160; j++)
        EXPECT_EQ(150.0f, out2[j]);
}

// A block shorter than the 2 ms overlap writes its own samples only; the
// next block fades in from the kept tail (with a dip, the short block's
// samples having been windowed twice) and then runs at unity gain again.
TEST(TorvaAgc, ABlockShorterThanTheOverlapWritesOnlyItsOwnSamples)
{
    AgcPtr agc = MakeAgc();
    const std::vector<float> full(160, 150.0f), shortBlock(8, 150.0f);
    std::vector<float> dest(160);
    ASSERT_EQ(0, agc->DoAgcProcess(full.data(), dest.data(), 160, 0));
    // The 64 extra elements are a guard zone: -7 must survive in each of them, which shows that
    // nothing is written past the 8 samples asked for.
    std::vector<float> shortDest(8 + 64, -7.0f);
    ASSERT_EQ(0, agc->DoAgcProcess(shortBlock.data(), shortDest.data(), 8, 0));
    EXPECT_EQ(std::vector<float>(64, -7.0f), std::vector<float>(shortDest.begin() + 8, shortDest.end()));
    for (int j = 0; j < 8; j++)
        EXPECT_NEAR(150.0f, shortDest[j], 150.0f * 0.025f) << j;
    ASSERT_EQ(0, agc->DoAgcProcess(full.data(), dest.data(), 160, 0));
    for (int j = 0; j < 32; j++) {
        EXPECT_GE(dest[j], 0.0f) << j;
        EXPECT_LE(dest[j], 150.0f) << j;
    }
    EXPECT_EQ(std::vector<float>(128, 150.0f), std::vector<float>(dest.begin() + 32, dest.end()));
}

// Samples past the 16-bit range clip to its ends, and one that is not a
// number becomes silence.
TEST(TorvaAgc, GainedSamplesClipToSixteenBits)
{
    // Not-a-number needs its own case, since comparisons with it are false and converting it to an
    // integer is undefined in C++. 32767.9 and -100.7 show truncation rather than rounding.
    CTorvaAgc agc;
    const struct {
        float in;
        int16_t out;
    } kCases[] = {
        {std::nanf(""), 0},         {INFINITY, 32767},      {-INFINITY, -32768}, {40000.0f, 32767},
        {-40000.0f, -32768},        {32767.9f, 32767},      {-32768.0f, -32768}, {-100.7f, -100},
        {100.7f, 100},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.out, agc.Agc(c.in));
    }
}

TEST(TorvaAgc, GainCannotRiseForTenBlocksAfterAnEchoFlagButCanFall)
{
    AgcPtr agc = MakeAgc();
    for (int b = 0; b < 12; b++) {
        const std::vector<float> src = SineBlock(1000.0f, 160, b * 160);
        std::vector<float> dest(160);
        // The flag is raised for block 0 alone. Blocks 0 to 9 must then stay at unity, though a
        // peak of 1000 calls for more gain, and the rise must show by block 10.
        ASSERT_EQ(0, agc->DoAgcProcess(src.data(), dest.data(), 160, b == 0 ? 1 : 0));
        const double gain = BlockGain(src, dest);
        if (b < 10)
            EXPECT_NEAR(1.0, gain, 0.002) << "block " << b;
        else
            EXPECT_GT(gain, 1.25) << "block " << b;
    }

    AgcPtr risen = MakeAgc();
    double gain = 0;
    // Forty blocks without a flag give the gain time to settle on its final value.
    for (int b = 0; b < 40; b++) {
        const std::vector<float> src = SineBlock(1000.0f, 160, b * 160);
        std::vector<float> dest(160);
        risen->DoAgcProcess(src.data(), dest.data(), 160, 0);
        gain = BlockGain(src, dest);
    }
    EXPECT_NEAR(2.667, gain, 0.01) << "the curve's gain for a peak of 1000";
    const std::vector<float> loud = SineBlock(12000.0f, 160, 0);
    std::vector<float> dest(160);
    // At the settled gain of 2.667 a peak of 12000 would come out as 32004. The gain must drop
    // within this very block although its echo flag is set: the hold stops rises, not falls.
    risen->DoAgcProcess(loud.data(), dest.data(), 160, 1);
    EXPECT_LT(BlockGain(loud, dest), 2.4);
}

TEST(TorvaAgc, BadArgumentsGiveOne)
{
    EXPECT_EQ(1, CreateIClientTorvaAgc(nullptr, AGCParameters{16000, 10, 160}));
    EXPECT_EQ(1, DestroyIClientTorvaAgc(nullptr));
    AgcPtr agc = MakeAgc();
    std::vector<float> src(160, 1.0f), dest(160, 9.0f);
    EXPECT_EQ(1, agc->DoAgcProcess(nullptr, dest.data(), 160, 0));
    EXPECT_EQ(1, agc->DoAgcProcess(src.data(), nullptr, 160, 0));
    EXPECT_EQ(1, agc->DoAgcProcess(src.data(), dest.data(), 0, 0));
    EXPECT_EQ(1, agc->DoAgcProcess(src.data(), dest.data(), -160, 0));
    // The refused calls must leave the destination as it was, so the 9s are still there.
    EXPECT_EQ(std::vector<float>(160, 9.0f), dest);
    // Longer than the 600 ms work buffers, and at 48 kHz.
    std::vector<float> longSrc(16000, 100.0f), longDest(16000);
    EXPECT_EQ(0, agc->DoAgcProcess(longSrc.data(), longDest.data(), 16000, 0));
    EXPECT_EQ(100.0f, longDest[15999]);
    AgcPtr wide = MakeAgc(48000);
    std::vector<float> w(480, 100.0f), wOut(480);
    EXPECT_EQ(0, wide->DoAgcProcess(w.data(), wOut.data(), 480, 0));
    // The lag is a time, not a sample count: 2 ms at 48 kHz is 96 samples, so index 95 is the last
    // silent one and 96 the first with signal.
    EXPECT_EQ(0.0f, wOut[95]);
    EXPECT_EQ(100.0f, wOut[96]);
}

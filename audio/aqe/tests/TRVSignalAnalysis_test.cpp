// Signal analysis and frame conditioning: saturation and silence flags, frame
// levels and the smoothed level, the high-pass response on sox sines, DC
// removal and the emphasis pair.
#include "audio/aqe/TRVSignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/aqe/PrePosAna.h"
#include "audio/aqe/tests/AqeTestTools.h"

namespace {

class SignalAnalysisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before the initialise call, which is handed the record too: clearing afterwards
        // would wipe whatever it stores there.
        std::memset(&record, 0, sizeof(record));
        analyser.InitializeSignalAnalysis(&record, 16000);
    }

    CTRVSignalAnalysis analyser;
    CTRVSignalAnalysisstruct record;
};

// 16-bit samples as the quality engine's float blocks carry them.
std::vector<float> ToEngineFloat(const std::vector<int16_t>& pcm)
{
    // The added half is why digital silence reaches the analyser as 0.5 and not 0: 20 * log10(0.5
    // / 32767) is -96.3 dB, a case in the level test.
    std::vector<float> x(pcm.size());
    for (size_t i = 0; i < pcm.size(); i++)
        x[i] = (float)pcm[i] + 0.5f;
    return x;
}

}  // namespace

TEST_F(SignalAnalysisTest, SaturationNeedsMoreThanEightPercentOfWeightedNearFullScaleSamples)
{
    // A sample at or beyond 32000 either way counts 5, and one from 31000 counts 1. The limit is 8
    // percent of 160, that is 12.8: three at 32000 give 15 and saturate, two give 10 and do not,
    // and twelve at 31999 give 12 and do not.
    struct Case {
        const char* name;
        float value;
        int count;
        int16_t saturated;
    } const kCases[] = {
        {"3 at 32000", 32000.0f, 3, 1},    {"2 at 32000", 32000.0f, 2, 0},   {"3 at -32000", -32000.0f, 3, 1},
        {"13 at 31000", 31000.0f, 13, 1},  {"12 at 31999", 31999.0f, 12, 0}, {"13 at -31500", -31500.0f, 13, 1},
        {"12 at -31000", -31000.0f, 12, 0}, {"160 at 30999", 30999.0f, 160, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<float> frame(160, 1000.0f);
        for (int i = 0; i < c.count; i++)
            frame[i * 160 / c.count] = c.value;
        EXPECT_EQ(c.saturated, analyser.Overflow(frame.data(), 160));
        // In the second frame of a 20 ms block.
        std::vector<float> block(160, 100.0f);
        // Each frame is judged by itself: over the whole 320 samples a weighted count of 15 would
        // be under 5 percent and the flag would stay 0.
        block.insert(block.end(), frame.begin(), frame.end());
        std::vector<float> out(320);
        ASSERT_EQ(0, analyser.SignalAnalysis(320, block.data(), out.data(), &record, 0));
        EXPECT_EQ(c.saturated, record.Overflowflags);
    }
    EXPECT_EQ(0, analyser.Overflow(nullptr, 160));
    // Long full-scale runs whose weighted count passes 65535: a 16-bit count
    // would wrap to 4 and 3 and call them clean.
    for (uint16_t n : {uint16_t(13108), uint16_t(26215)}) {
        SCOPED_TRACE(n);
        const std::vector<float> loud(n, 32767.0f);
        EXPECT_EQ(1, analyser.Overflow(loud.data(), n));
    }
}

TEST_F(SignalAnalysisTest, FrameLevelsAndTheZeroFlag)
{
    // The constants 3.2 and 3.3 lie either side of the -80 dB silence limit. All-zero floats have
    // no finite logarithm and report -90, which is above the -96.3 of converted silence.
    struct Case {
        const char* name;
        std::vector<float> block;
        float level;
        int16_t zero, saturated;
    } const kCases[] = {
        {"digital silence after conversion", std::vector<float>(160, 0.5f), -96.3f, 1, 0},
        {"all-zero floats", std::vector<float>(480, 0.0f), -90.0f, 1, 0},
        {"constant 3.2 (-80.2 dB)", std::vector<float>(320, 3.2f), -80.2f, 1, 0},
        {"constant 3.3 (-79.9 dB)", std::vector<float>(320, 3.3f), -79.9f, 0, 0},
        {"full scale", std::vector<float>(160, 32767.0f), 0.0f, 0, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<float> data = c.block, out(c.block.size());
        ASSERT_EQ(0, analyser.SignalAnalysis((uint16_t)data.size(), data.data(), out.data(), &record, 0));
        EXPECT_NEAR(c.level, record.PowerLevel, 0.05f);
        EXPECT_EQ(c.zero, record.Zeroflag);
        EXPECT_EQ(c.saturated, record.Overflowflags);
    }
    EXPECT_EQ(0, CTRVSignalAnalysis::Zero_flag(-80.0f));
    EXPECT_EQ(1, CTRVSignalAnalysis::Zero_flag(-80.001f));
}

TEST_F(SignalAnalysisTest, BlocksOutsideOneToFiveFramesChangeNothing)
{
    std::vector<float> data(480, 2000.0f), out(480, 7.0f);
    ASSERT_EQ(0, analyser.SignalAnalysis(160, data.data(), out.data(), &record, 0));
    const float level = record.PowerLevel;

    // Shorter than a frame: no frame analysed, counted as silence.
    std::fill(out.begin(), out.end(), 7.0f);
    ASSERT_EQ(0, analyser.SignalAnalysis(100, data.data(), out.data(), &record, 0));
    EXPECT_EQ(1, record.Zeroflag);
    EXPECT_EQ(0, record.Overflowflags);
    EXPECT_EQ(level, record.PowerLevel);
    EXPECT_EQ(std::vector<float>(480, 7.0f), out);

    // Six frames (30 ms at a rate above the analyser's): refused.
    std::vector<float> six(960, 32767.0f), sixOut(960, 7.0f);
    // 5 is neither flag value, so finding it afterwards shows that the refusal did not touch the
    // flag. 960 samples make six frames of 160, one over the limit.
    record.Zeroflag = 5;
    EXPECT_EQ(-1, analyser.SignalAnalysis(960, six.data(), sixOut.data(), &record, 0));
    EXPECT_EQ(5, record.Zeroflag);
    EXPECT_EQ(std::vector<float>(960, 32767.0f), six);
    EXPECT_EQ(std::vector<float>(960, 7.0f), sixOut);

    EXPECT_EQ(-1, analyser.SignalAnalysis(160, nullptr, out.data(), &record, 0));
    EXPECT_EQ(-1, analyser.SignalAnalysis(160, data.data(), nullptr, &record, 0));
    EXPECT_EQ(-1, analyser.SignalAnalysis(160, data.data(), out.data(), nullptr, 0));
    CTRVSignalAnalysis uninitialised;
    EXPECT_EQ(-1, uninitialised.SignalAnalysis(160, data.data(), out.data(), &record, 0));
    // Comes last because the record is unusable from here on: its rate is checked at the call, not
    // just at initialisation.
    record.fs = 99;
    EXPECT_EQ(-1, analyser.SignalAnalysis(160, data.data(), out.data(), &record, 0));
}

// The smoothed level (hundredths of a dB) rises 0.9 of the way to a louder
// block at once, falls 0.175 of the way per quieter block, and moves halfway
// below a smoothed energy of 0.0001.
TEST_F(SignalAnalysisTest, SmoothedLevelRisesFastAndFallsSlowly)
{
    auto energyOf = [](float v) { return v * v / 32767.0f / 32767.0f; };
    // Order matters, as each step builds on the level before. From 0, a block of 16000 has energy
    // 0.2384 and gives 0.9 * 0.2384 = 0.2146; the first block of 1000, energy 0.00093, then gives
    // 0.825 * 0.2146 + 0.175 * 0.00093 = 0.1772.
    const struct {
        float sample;
        double (*next)(double L, double e);
    } kSteps[] = {
        {16000.0f, [](double L, double e) { return 0.1 * L + 0.9 * e; }},
        {1000.0f, [](double L, double e) { return 0.825 * L + 0.175 * e; }},
        {1000.0f, [](double L, double e) { return 0.825 * L + 0.175 * e; }},
        {30000.0f, [](double L, double e) { return 0.1 * L + 0.9 * e; }},
        {0.0f, [](double L, double e) { return 0.825 * L + 0.175 * e; }},
    };
    double L = 0;
    for (const auto& s : kSteps) {
        std::vector<float> block(480, s.sample);
        L = s.next(L, energyOf(s.sample));
        // 1000 * log10 is the decibel value times 100, and the added 1e-10 keeps the logarithm
        // finite at zero energy.
        EXPECT_NEAR(1000.0 * std::log10(L + 1e-10), analyser.ComputePowerLevel(block.data(), 480), 0.05);
    }

    CTRVSignalAnalysis quiet;
    std::vector<float> tiny(160, 0.3f), zero(160, 0.0f);
    // About 8.4e-11, far below 0.0001. The rise to it still takes 0.9 of the way; the halving
    // applies to the fall, so the zero block leaves 0.45 * e.
    const double e = energyOf(0.3f);
    EXPECT_NEAR(1000.0 * std::log10(0.9 * e + 1e-10), quiet.ComputePowerLevel(tiny.data(), 160), 0.05);
    EXPECT_NEAR(1000.0 * std::log10(0.45 * e + 1e-10), quiet.ComputePowerLevel(zero.data(), 160), 0.05);
    EXPECT_EQ(-12800.0f, quiet.ComputePowerLevel(nullptr, 160));
    // An empty block reports no energy and leaves the smoothed level alone.
    EXPECT_EQ(-12800.0f, quiet.ComputePowerLevel(tiny.data(), 0));
    // The 0.45 * e in the expected mix shows that the null and empty calls did not disturb the
    // smoothed level. A NaN from dividing by no samples would have carried into this result.
    const float after = quiet.ComputePowerLevel(tiny.data(), 160);
    EXPECT_TRUE(std::isfinite(after));
    EXPECT_NEAR(1000.0 * std::log10(0.1 * 0.45 * e + 0.9 * e + 1e-10), after, 0.05);
    EXPECT_EQ(-12800.0f, CTRVSignalAnalysis::ComputePowerEnergy(zero.data(), 0));
    // A full-scale sine measures 0.5.
    std::vector<float> sine(1600);
    // A period of 16 samples fits 1600 exactly 100 times, so the mean of the squared sine is one
    // half.
    for (size_t i = 0; i < sine.size(); i++)
        sine[i] = 32767.0f * (float)std::sin(2 * M_PI * i / 16.0);
    EXPECT_NEAR(0.5f, CTRVSignalAnalysis::ComputePowerEnergy(sine.data(), 1600), 1e-4f);
}

// The level's working copy holds 30 ms at 48 kHz; a longer block is copied
// and measured whole, the loud tail past that size included.
TEST_F(SignalAnalysisTest, ABlockLongerThanTheWorkingCopyIsMeasuredWhole)
{
    std::vector<float> block(2000, 0.0f);
    // All the sound lies past the first 1440 samples, so a measurement cut off there would find
    // zero energy. Averaged over 2000, the 560 loud samples give 0.28 of the energy of a constant
    // 16000.
    std::fill(block.begin() + 1440, block.end(), 16000.0f);
    const double e = 560.0 * 16000.0 * 16000.0 / 2000.0 / 32767.0 / 32767.0;
    EXPECT_NEAR(1000.0 * std::log10(0.9 * e + 1e-10), analyser.ComputePowerLevel(block.data(), 2000), 0.05);
    const std::vector<float> loud(160, 16000.0f);
    const double eLoud = 16000.0 * 16000.0 / 32767.0 / 32767.0;
    EXPECT_NEAR(1000.0 * std::log10(0.1 * 0.9 * e + 0.9 * eLoud + 1e-10), analyser.ComputePowerLevel(loud.data(), 160),
                0.05);
}

// The microphone path's high-pass at 16 kHz, measured on sox sines through the
// analyser without pre-emphasis.
TEST_F(SignalAnalysisTest, HighPassResponseOnSoxSines)
{
    ASSERT_TRUE(aqetest::HaveTool("sox"));
    const struct {
        int hz;
        double gainDb;
    } kCases[] = {{20, -13.8}, {62, -3.0}, {300, 0.0}, {1000, 0.0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.hz);
        // Starts the analyser and the record again, so the filter state of one tone does not leak
        // into the next.
        SetUp();
        std::vector<float> x = ToEngineFloat(aqetest::Pcm(aqetest::Synth(16000) + "synth 3 sine " +
                                                          std::to_string(c.hz) + " vol 0.5"));
        ASSERT_EQ(48000u, x.size());
        const std::vector<float> input(x);
        std::vector<float> y(x.size());
        for (size_t at = 0; at < x.size(); at += 320)
            ASSERT_EQ(0, analyser.SignalAnalysis(320, &x[at], &y[at], &record, 0));
        // Leaves out the first second, where the filter and the DC estimate are still settling.
        // The two seconds left hold whole periods of each tone, 40 of them at 20 Hz.
        const double gain = 20.0 * std::log10(aqetest::Rms(&y[16000], 32000) / aqetest::Rms(&input[16000], 32000));
        EXPECT_NEAR(c.gainDb, gain, 0.3);
    }
}

TEST(PrePosAna, DcEstimateFollowsAConstantByFourPerMilleAFrame)
{
    CPrePosAna pre(16000, 10.0f, 1);
    ASSERT_EQ(160, pre.FrameSize());
    pre.SetPreEnhance(0);
    std::vector<float> in(160), out(160);
    for (int frame = 1; frame <= 100; frame++) {
        // Refilled each time because preprocess corrects the input buffer itself.
        std::fill(in.begin(), in.end(), 1000.0f);
        pre.preprocess(in.data(), out.data(), 0);
        // The offset subtracted ramps to the estimate after frame - 1 frames.
        const double want = 1000.0 * std::pow(0.996, frame - 1);
        // Looks at the last sample, where the ramp is complete. Frame 1 leaves 1000, frame 2
        // leaves 996 and frame 100 about 672.5.
        ASSERT_NEAR(want, in[159], want * 1e-4) << frame;
        ASSERT_EQ(in, out) << "HP 0 without emphasis copies the corrected input";
        if (frame == 1) {
            EXPECT_EQ(std::vector<float>(160, 1000.0f), in);
        }
    }
}

TEST(PrePosAna, DeEmphasisUndoesPreEmphasis)
{
    CPrePosAna pre(16000, 10.0f, 1);
    srand(5);
    for (int frame = 0; frame < 50; frame++) {
        std::vector<float> in(160), out(160);
        for (float& v : in)
            v = (float)(rand() % 40001 - 20000) + 300.0f;
        pre.preprocess(in.data(), out.data(), 0);
        // Guards against a pass with emphasis switched off, where the round trip would be trivial.
        ASSERT_NE(in, out);
        // Works in place, and the result is compared with the corrected input, so the offset of
        // 300 added above is not expected back. One object runs through all 50 frames, so both
        // filters must carry their memory across frame borders in step.
        pre.postpoecess(out.data());
        for (int i = 0; i < 160; i++)
            ASSERT_NEAR(in[i], out[i], 0.05f) << "frame " << frame << " sample " << i;
    }
}

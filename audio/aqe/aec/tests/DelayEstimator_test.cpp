// Bulk-delay estimation and double-talk detection on spectra of sox white
// noise (one 256-point transform of fresh samples per frame), the microphone
// being the far end a whole number of frames later.
#include "audio/aqe/aec/DelayEstimator.h"
#include "audio/aqe/aec/FilterBank.h"
#include "audio/aqe/aec/tests/AecTestSpectra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace trvaqe;

namespace {

const int kDelayFs = 16000, kDelayL = 256;

// 1000 frame spectra of sox white noise at 16 kHz, each from its own 256
// samples, so that frames are uncorrelated.
const std::vector<std::vector<float>>& DelayNoiseSpectra()
{
    static const std::vector<std::vector<float>> spectra = aectest::NoiseFrameSpectra("16.1");
    return spectra;
}

struct DelayRun
{
    std::vector<int> reports;   // non-zero changes reported
    int useDelay = 0, currDelay = 0;
    bool handedOnDelayed = true;
};

// The sizes the estimator is built with; the canceller's by default.
struct DelaySizes
{
    int rows = 50, colu = 20;
    float maxfre = 0, minfre = 0;
};

// Microphone frame t = sum of far-end frames t - lag over the given lags.
DelayRun RunDelay(const std::vector<int>& lags, int frames, const DelaySizes& sizes = DelaySizes())
{
    const auto& sp = DelayNoiseSpectra();
    EXPECT_GE(int(sp.size()), frames);
    CDelay est(kDelayFs, 16.0f, sizes.rows, sizes.colu, sizes.maxfre, sizes.minfre);
    DelayRun run;
    std::vector<float> mic(kDelayL), far(kDelayL);
    for (int t = 0; t < frames; ++t) {
        std::fill(mic.begin(), mic.end(), 0.0f);
        for (int lag : lags)
            if (t >= lag)
                for (int k = 0; k < kDelayL; ++k)
                    mic[k] += sp[t - lag][k];
        far = sp[t];
        const int change = est.DelayEstimation(mic.data(), far.data());
        if (change != 0)
            run.reports.push_back(change);
        const int use = est.GetUseDelay();
        if (t >= use && far != sp[t - use])
            run.handedOnDelayed = false;
    }
    run.useDelay = est.GetUseDelay();
    run.currDelay = est.GetCurrDelay();
    return run;
}

} // namespace

TEST(DelayEstimator, EchoTwelveFramesLateMovesTheUseDelayOnce)
{
    const DelayRun run = RunDelay({12}, 1000);
    EXPECT_EQ(12, run.currDelay);
    EXPECT_EQ(7, run.useDelay);
    ASSERT_EQ(1u, run.reports.size());
    EXPECT_EQ(-4, run.reports[0]);
    EXPECT_TRUE(run.handedOnDelayed);
}

// Rows beyond the 50 the line holds, fewer than the 15 kept beyond the
// searched lags, and bands past the spectrum's 128 bins are brought within
// them: the estimator still works on what it can hold.
TEST(DelayEstimator, SizesOutsideTheLineAndTheSpectrumAreBroughtWithin)
{
    struct Case
    {
        const char* name;
        DelaySizes sizes;
        int currDelay, useDelay;
        std::vector<int> reports;
    } const kCases[] = {
        {"60 rows", {60, 20, 0, 0}, 12, 7, {-4}},
        {"no rows: 16 kept, lag 0 alone searched", {0, 20, 0, 0}, 0, 3, {}},
        {"200 bins from bin 5", {50, 200, 0, 0}, 12, 7, {-4}},
        {"bins up to 20 kHz", {50, 20, 20000, 0}, 12, 7, {-4}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const DelayRun run = RunDelay({12}, 1000, c.sizes);
        EXPECT_EQ(c.currDelay, run.currDelay);
        EXPECT_EQ(c.useDelay, run.useDelay);
        EXPECT_EQ(c.reports, run.reports);
        EXPECT_TRUE(run.handedOnDelayed);
    }
}

TEST(DelayEstimator, EchoTwelveFramesLateOnTheFilterBanksSpectra)
{
    // The far end and the microphone (the far end 12 frames later) each
    // through their own analysis bank, as in the canceller: consecutive
    // spectra overlap, and the strongest lag must still be the echo's.
    const std::vector<int16_t> pcm =
        aqetest::Pcm("sox -R" + aqetest::Synth(kDelayFs).substr(3) + "synth 8 whitenoise vol 0.3");
    CAnalysis farBank(kDelayFs, 10.0f, 16.0f), micBank(kDelayFs, 10.0f, 16.0f);
    CDelay est(kDelayFs, 16.0f, 50, 20, 0, 0);
    const int n = farBank.FrameSize(), lag = 12;
    std::vector<float> far(n), mic(n), farSpec(kDelayL), micSpec(kDelayL);
    std::vector<int> reports;
    for (int t = 0; (t + 1) * n <= int(pcm.size()); ++t) {
        for (int i = 0; i < n; ++i) {
            far[i] = pcm[t * n + i] / 32768.0f;
            mic[i] = t >= lag ? pcm[(t - lag) * n + i] / 32768.0f : 0.0f;
        }
        farBank.analyse_process(far.data(), farSpec.data());
        micBank.analyse_process(mic.data(), micSpec.data());
        const int change = est.DelayEstimation(micSpec.data(), farSpec.data());
        if (change != 0)
            reports.push_back(change);
    }
    EXPECT_EQ(lag, est.GetStrongestLag());
    EXPECT_EQ(lag, est.GetCurrDelay());
    EXPECT_EQ(7, est.GetUseDelay());
    EXPECT_EQ(std::vector<int>{-4}, reports);
}

TEST(DelayEstimator, SmallDeviationsAndShortDelays)
{
    // Lag 6 with use delay 3: within tolerance, nothing moves.
    DelayRun run = RunDelay({6}, 1000);
    EXPECT_EQ(6, run.currDelay);
    EXPECT_EQ(3, run.useDelay);
    EXPECT_TRUE(run.reports.empty());
    // Lag 3: below the offset, the use delay drops to 0 without a report.
    run = RunDelay({3}, 1000);
    EXPECT_EQ(3, run.currDelay);
    EXPECT_EQ(0, run.useDelay);
    EXPECT_TRUE(run.reports.empty());
    EXPECT_TRUE(run.handedOnDelayed);
}

TEST(DelayEstimator, TwoSeparatePeaksGiveNoDecision)
{
    const DelayRun run = RunDelay({8, 12}, 1000);
    EXPECT_EQ(0, run.currDelay);
    EXPECT_EQ(3, run.useDelay);
    EXPECT_TRUE(run.reports.empty());
}

TEST(DelayEstimator, ExtraFramesAndHistoryReadsStayInTheLine)
{
    const auto& sp = DelayNoiseSpectra();
    CDelay est(kDelayFs, 16.0f, 50, 20, 0, 0);
    std::vector<float> mic(kDelayL), far(kDelayL), ls(kDelayL, 0.0f);
    int his[120];
    for (int i = 0; i < 120; ++i)
        his[i] = (i * 7) % 60 - 5;
    for (int t = 0; t < 200; ++t) {
        far = sp[t];
        if (t % 3 == 0) {
            est.Process4SpeExtra(far.data());
            // Three frames after entering t the hand-on is the use delay old.
            ASSERT_EQ(t >= 3 ? sp[t - 3] : std::vector<float>(kDelayL, 0.0f), far);
        } else {
            est.DelayEstimation(mic.data(), far.data());
        }
        est.ReturnIntermediaLsBuf(ls.data(), t % 70 - 20, t % 9);
        est.ReturnHisLsBufFiltBank(ls.data(), his, t % 55, 3, 120, 4);
        est.ReturnHisLsBuf(ls.data(), 7, -3, 1, 300); // outside the spectrum: ignored
        est.ReturnHisLsBufFiltBank(ls.data(), his, 0, 0, 120, 200); // bins from 128 on ignored
    }
    // History read of the newest row: movedDelay, use delay and positions cancel.
    est.ReturnIntermediaLsBuf(ls.data(), 0, est.GetUseDelay());
    EXPECT_EQ(sp[199], ls);
}

TEST(DoubleTalk, MicrophoneOneFrameAfterTheFarEndIsFullyCoherent)
{
    const auto& sp = DelayNoiseSpectra();
    CDTDetector dtd(kDelayFs, 15, 4, 32, 10, 10.0f);
    float last = 0.0f;
    for (int t = 1; t < 40; ++t)
        last = dtd.process(sp[t].data(), sp[t - 1].data(), 1);
    EXPECT_NEAR(1.0f, dtd.LastCoherence(1), 1e-3f);
    EXPECT_LT(dtd.LastCoherence(4), 0.2f);
    EXPECT_NEAR(1.0f, last, 1e-3f);
}

TEST(DoubleTalk, SilentFarEndKeepsTheValueAndEmptiesTheWindowFromTheSecondFrame)
{
    const auto& sp = DelayNoiseSpectra();
    const std::vector<float> zeros(kDelayL, 0.0f);
    // One silent frame keeps the window: coherence resumes at once.
    CDTDetector a(kDelayFs, 15, 33, 60, 10, 10.0f);
    float last = 0.0f;
    int t = 1;
    for (; t < 40; ++t)
        last = a.process(sp[t].data(), sp[t - 1].data(), 1);
    EXPECT_EQ(last, a.process(zeros.data(), sp[t - 1].data(), 0));
    a.process(sp[t + 1].data(), zeros.data(), 1);
    EXPECT_NEAR(1.0f, a.LastCoherence(1), 1e-3f);

    // Two silent frames empty it: the first active frame finds no window.
    CDTDetector b(kDelayFs, 15, 33, 60, 10, 10.0f);
    for (t = 1; t < 40; ++t)
        last = b.process(sp[t].data(), sp[t - 1].data(), 1);
    EXPECT_EQ(last, b.process(zeros.data(), sp[t - 1].data(), 0));
    EXPECT_EQ(last, b.process(zeros.data(), zeros.data(), 0));
    EXPECT_EQ(last, b.process(sp[t + 2].data(), zeros.data(), 1));
    EXPECT_EQ(0.0f, b.LastCoherence(1));
    for (int k = 0; k < 20; ++k)
        b.process(sp[t + 3 + k].data(), sp[t + 2 + k].data(), 1);
    EXPECT_NEAR(1.0f, b.LastCoherence(1), 1e-3f);
}

// A window, band and lag range below their minima are raised to one frame,
// bin 0 alone and lags 0 and 1: a single bin one frame late is then fully
// coherent.
TEST(DoubleTalk, SizesBelowTheirMinimaAreRaised)
{
    const auto& sp = DelayNoiseSpectra();
    CDTDetector dtd(kDelayFs, 0, -5, -10, 0, 10.0f);
    float last = 0.0f;
    for (int t = 1; t < 40; ++t)
        last = dtd.process(sp[t].data(), sp[t - 1].data(), 1);
    EXPECT_NEAR(1.0f, dtd.LastCoherence(1), 1e-3f);
    EXPECT_NEAR(1.0f, last, 1e-3f);
}

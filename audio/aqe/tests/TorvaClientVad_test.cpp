// The voice activity detector: start-up and tail frames, levels, loud frames,
// frame loading, and espeak-ng speech with pauses made by sox.
#include "audio/aqe/TorvaClientVad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/aqe/tests/AqeTestTools.h"

namespace {

// One detector frame, 240 samples, or 30 ms at 8 kHz. The tests step through their signals by it,
// and a trailing part shorter than a frame is not fed.
const int kFrame = CTorvaClientVad::kFrameLen;

struct VadDeleter {
    void operator()(ITorvaClientVad* v) const { DestroyITorvaClientVad(v); }
};
typedef std::unique_ptr<ITorvaClientVad, VadDeleter> VadPtr;

// The level is passed in the 0 to 3 form that SetVadLevel takes, so MakeVad(3) gives the strictest
// detector. Tests that need the noise estimates build CTorvaClientVad directly or cast to it.
VadPtr MakeVad(int level)
{
    ITorvaClientVad* v = nullptr;
    EXPECT_EQ(0, CreateITorvaClientVad(&v, level));
    return VadPtr(v);
}

std::vector<short> Sine(double amplitude, double hz, int rate, int n, int phase0 = 0)
{
    std::vector<short> x(n);
    for (int i = 0; i < n; i++)
        x[i] = (short)std::lround(amplitude * std::sin(2 * M_PI * hz * (i + phase0) / rate));
    return x;
}

}  // namespace

TEST(TorvaClientVad, FactoryAndFixedAnswers)
{
    EXPECT_EQ(1, CreateITorvaClientVad(nullptr, 0));
    EXPECT_EQ(1, DestroyITorvaClientVad(nullptr));
    VadPtr vad = MakeVad(0);
    // Stops the test here if creation gave null, before the calls below dereference it.
    ASSERT_TRUE(vad);
    EXPECT_EQ(0, vad->GetVadType());
    EXPECT_EQ(240, vad->GetVadFrame());
}

TEST(TorvaClientVad, TheFirstTwelveFramesAreSpeechThenSilenceIsNot)
{
    VadPtr vad = MakeVad(0);
    const std::vector<short> zeros(kFrame, 0);
    // The input is pure silence, so the twelve leading ones come from the frame count alone. The
    // second round shows that Reset starts this count again.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round == 0 ? "after creation" : "after Reset");
        for (int frame = 0; frame < 30; frame++)
            ASSERT_EQ(frame < 12 ? 1 : 0, vad->Vad_Process(zeros.data(), kFrame)) << "frame " << frame + 1;
        vad->Reset();
    }
}

TEST(TorvaClientVad, LevelsOneToFourFromZeroToThreeAndOneOtherwise)
{
    CTorvaClientVad vad;
    const struct {
        int set, level;
    } kCases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {7, 1}, {-1, 1}};
    for (const auto& c : kCases) {
        vad.SetVadLevel(c.set);
        EXPECT_EQ(c.level, vad.GetVadLevel()) << "SetVadLevel(" << c.set << ")";
    }
    // A higher level raises the low-power floor (level squared times 24000):
    // a quiet tone that level 1 may hear is below level 4's floor.
    VadPtr quiet = MakeVad(3);
    const std::vector<short> tone = Sine(30, 440, 8000, kFrame * 40);
    // Just the verdict of the fortieth frame counts, as the first twelve are speech whatever they
    // hold. By the rule above the floor is 24000 at level 1 and 16 * 24000 = 384000 at level 4.
    int last = -1;
    for (int f = 0; f < 40; f++)
        last = quiet->Vad_Process(&tone[f * kFrame], kFrame);
    EXPECT_EQ(0, last);
}

TEST(TorvaClientVad, ALoudFrameIsSpeechAndLeavesTheNoiseEstimatesAlone)
{
    CTorvaClientVad vad;
    // A fixed seed makes the noise repeatable; its samples lie between -80 and 80.
    srand(3);
    std::vector<short> noise(kFrame);
    float before[CTorvaClientVad::kBands];
    for (int f = 0; f < 40; f++) {
        for (short& s : noise)
            s = (short)(rand() % 161 - 80);
        // The copy is renewed before each frame, so the comparison after the loop covers the
        // change made by the fortieth frame alone.
        std::copy(vad.BackgroundEstimates(), vad.BackgroundEstimates() + 6, before);
        vad.Vad_Process(noise.data(), kFrame);
    }
    EXPECT_NE(0, std::memcmp(before, vad.BackgroundEstimates(), sizeof(before))) << "quiet frames adapt them";

    std::copy(vad.BackgroundEstimates(), vad.BackgroundEstimates() + 6, before);
    const std::vector<short> loud = Sine(10000, 700, 8000, kFrame);
    // The start-up frames are long past, so this verdict does not come from them. The estimates
    // are then compared for exact equality: a loud frame must not move them at all.
    EXPECT_EQ(1, vad.Vad_Process(loud.data(), kFrame));
    for (int k = 0; k < CTorvaClientVad::kBands; k++)
        EXPECT_EQ(before[k], vad.BackgroundEstimates()[k]) << "band " << k;
}

// Frames shorter than 240 samples are zero-padded, longer ones cut, negative
// counts taken as empty; the float entry decides as the 16-bit one.
TEST(TorvaClientVad, FramesAreLoadedAsTheirFirst240SamplesZeroPadded)
{
    const std::vector<short> speech = Sine(3000, 300, 8000, kFrame * 60);
    // Three detectors run in step, each with its own history. The reference gets frames already
    // padded or cut by the test, the others the raw frame and length, so a loading error can also
    // show in later frames.
    CTorvaClientVad reference, shortFrames, floats;
    std::vector<short> padded(kFrame);
    for (int f = 0; f < 60; f++) {
        const short* frame = &speech[f * kFrame];
        int length;
        // Of 240 samples, length 100 leaves 140 zeros, 400 is cut to 240 and -5 uses none.
        switch (f % 4) {
        case 0: length = 100; break;
        case 1: length = 400; break;
        case 2: length = -5; break;
        default: length = kFrame;
        }
        const int used = std::max(0, std::min(length, kFrame));
        std::fill(padded.begin(), padded.end(), 0);
        std::copy(frame, frame + used, padded.begin());
        // This copy holds one frame even when 400 is passed as the length, so the float entry must
        // not read beyond 240 values.
        const std::vector<float> asFloat(frame, frame + kFrame);
        const int want = reference.Vad_Process(padded.data(), kFrame);
        ASSERT_EQ(want, shortFrames.Vad_Process(frame, length)) << "frame " << f;
        ASSERT_EQ(want, floats.Vad_Process(asFloat.data(), length)) << "frame " << f;
    }
    // Equal verdicts could hide a small difference in the input; equal noise estimates after 60
    // frames leave much less room for one.
    for (int k = 0; k < CTorvaClientVad::kBands; k++) {
        EXPECT_EQ(reference.BackgroundEstimates()[k], shortFrames.BackgroundEstimates()[k]);
        EXPECT_EQ(reference.BackgroundEstimates()[k], floats.BackgroundEstimates()[k]);
    }
}

// espeak-ng speech padded with a second of digital silence on each side, twice
// in a row: the pauses come out as no speech once the hangover and tail are
// over, and the speech mostly as speech.
TEST(TorvaClientVad, SpeechWithPausesMadeByEspeakAndSox)
{
    ASSERT_TRUE(aqetest::HaveTool("espeak-ng"));
    ASSERT_TRUE(aqetest::HaveTool("sox"));
    for (int rate : {8000, 16000}) {
        SCOPED_TRACE(rate);
        const std::vector<int16_t> utterance =
            aqetest::Pcm("espeak-ng --stdout 'Voice activity detection decides which frames hold speech.' | "
                         "sox -D -t wav - " + aqetest::Raw(rate) + " - pad 1 1");
        ASSERT_GT(utterance.size(), (size_t)(3 * rate));
        std::vector<int16_t> pcm(utterance);
        pcm.insert(pcm.end(), utterance.begin(), utterance.end());
        // With rate 8000 and n = 32000 the speech ranges are 8000 to 24000 and 40000 to 56000,
        // which leaves a two-second pause between the utterances.
        const size_t n = utterance.size();
        // Sample ranges of the two utterances; everything else is padding.
        const size_t speech[2][2] = {{(size_t)rate, n - rate}, {n + rate, 2 * n - rate}};
        // A frame counts as speech if it lies wholly inside a range and as pause if it touches
        // none. One across an edge is neither and enters no count.
        auto inSpeech = [&](size_t a, size_t b) {
            for (const auto& s : speech) {
                if (a >= s[0] && b <= s[1])
                    return true;
            }
            return false;
        };
        auto inPause = [&](size_t a, size_t b) {
            for (const auto& s : speech) {
                if (b > s[0] && a < s[1])
                    return false;
            }
            return true;
        };

        VadPtr vad = MakeVad(0);
        // The noise estimates are read through the concrete class, so the cast relies on the
        // factory creating a CTorvaClientVad.
        CTorvaClientVad* detector = static_cast<CTorvaClientVad*>(vad.get());
        int speechFrames = 0, speechDetected = 0, pauseFrames = 0, pauseDetected = 0;
        int framesSincePauseStart = 0;
        for (size_t f = 0; (f + 1) * kFrame <= pcm.size(); f++) {
            const size_t a = f * kFrame, b = a + kFrame;
            const int decision = vad->Vad_Process(&pcm[a], kFrame);
            for (int k = 0; k < CTorvaClientVad::kBands; k++) {
                ASSERT_GE(detector->BackgroundEstimates()[k], 80.0f);
                ASSERT_LE(detector->BackgroundEstimates()[k], 31000.0f);
            }
            if (inSpeech(a, b)) {
                speechFrames++;
                speechDetected += decision;
                framesSincePauseStart = 0;
            } else if (inPause(a, b)) {
                // Start-up (12 frames) or hangover (at most 7) and tail (12).
                if (++framesSincePauseStart > (f < 12 ? 12 : 20)) {
                    pauseFrames++;
                    pauseDetected += decision;
                }
            }
        }
        EXPECT_GT(pauseFrames, 30);
        EXPECT_EQ(0, pauseDetected) << "of " << pauseFrames << " pause frames";
        // The share is an integer division: 101 speech frames need 80 hits. The rest leaves room
        // for gaps between words, which lie inside the speech range.
        EXPECT_GE(speechDetected, speechFrames * 8 / 10) << "of " << speechFrames << " speech frames";
    }
}

// The energy detector (hangover after speech, noise floor steps, frame
// levels, a filter memory of its own) and the adaptive-threshold silence
// detector.
#include "player/audio/VADObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/codecs/G711.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "player/audio/tests/TraceHome.h"
#include "player/audio/DetectSilence.h"
#include "player/audio/tests/CodecTestTools.h"

namespace {

std::vector<short> Noise(size_t n, int amplitude, uint32_t seed)
{
    std::vector<short> v(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        v[i] = static_cast<short>(static_cast<int>((seed >> 16) % (2 * amplitude + 1)) - amplitude);
    }
    return v;
}

}  // namespace

TEST(VADObject, RefusedFramesChangeNothing)
{
    CVADObject vad;
    const short frame[240] = {};
    EXPECT_EQ(1, vad.vadProcess(nullptr, 240));
    EXPECT_EQ(1, vad.vadProcess(frame, 0));
    vad.m_bEnabled = 0;
    EXPECT_EQ(1, vad.vadProcess(frame, 240));
    EXPECT_EQ(10000u, vad.m_dwPower);
    EXPECT_EQ(2000, vad.m_nHangover);
    EXPECT_EQ(1500, vad.m_sPrevious);
    EXPECT_EQ(0, vad.GetAverageSignalLevel(nullptr));
}

TEST(VADObject, ZerosAfterSpeechStaySignalFor2000Samples)
{
    CVADObject vad;
    // A quiet start sets the floor low, then speech.
    const std::vector<short> quiet = Noise(7920, 20, 1);
    for (size_t at = 0; at < quiet.size(); at += 240)
        vad.vadProcess(quiet.data() + at, 240);
    const std::vector<short> speech = Noise(4800, 12000, 2);
    for (size_t at = 0; at < speech.size(); at += 240)
        EXPECT_EQ(1, vad.vadProcess(speech.data() + at, 240));

    // Zeros in steps of 80: the last step above the floor starts the
    // hangover; 25 steps (2000 samples) later the detector says silence.
    const short zeros[80] = {};
    int lastLoud = -1, firstSilent = -1;
    for (int step = 0; step < 400 && firstSilent < 0; step++) {
        const int verdict = vad.vadProcess(zeros, 80);
        if (vad.m_nHangover == kVadHangoverSamples)
            lastLoud = step;
        if (verdict == 0)
            firstSilent = step;
    }
    ASSERT_GE(lastLoud, 0);
    ASSERT_GT(firstSilent, 0);
    EXPECT_EQ(lastLoud + 26, firstSilent);
    EXPECT_GE(firstSilent * 80, 2000);
    EXPECT_EQ(0, vad.m_nHangover);
}

TEST(VADObject, NoiseFloorStepsAndLevels)
{
    CVADObject vad;
    vad.CalcNoiseFloor(-80.0f, 240);
    EXPECT_EQ(-80.0f, vad.m_fNoiseFloor);
    EXPECT_EQ(8000, vad.m_nFloorTimer);
    for (int i = 0; i < 33; i++)
        vad.CalcNoiseFloor(-50.0f, 240);
    EXPECT_EQ(-80.0f, vad.m_fNoiseFloor);
    vad.CalcNoiseFloor(-50.0f, 240);
    EXPECT_EQ(-79.0f, vad.m_fNoiseFloor);
    EXPECT_EQ(80 - 240 + 8000, vad.m_nFloorTimer);
    vad.CalcNoiseFloor(-90.0f, 240);
    EXPECT_EQ(-90.0f, vad.m_fNoiseFloor);

    // A silent frame is bucket 0; a full-scale square wave bucket 9, which
    // the smoothing approaches as 7, 8, 8 and never reaches.
    CVADObject level;
    const short silent[240] = {};
    EXPECT_EQ(0, level.GetAverageSignalLevel(silent));
    short square[240];
    for (int i = 0; i < 240; i++)
        square[i] = (i / 10) % 2 ? 32767 : -32767;
    std::vector<int> levels;
    for (int i = 0; i < 6; i++)
        levels.push_back(level.GetAverageSignalLevel(square));
    EXPECT_EQ((std::vector<int>{7, 8, 8, 8, 8, 8}), levels);
    EXPECT_FLOAT_EQ(32767.0f * 32767.0f, CVADObject::getvolume2(square, 240));
}

TEST(VADObject, EachDetectorHasItsOwnFilterMemory)
{
    const std::vector<short> a = Noise(2400, 9000, 3), b = Noise(2400, 300, 4);
    CVADObject alone;
    std::vector<int> expected, expectedLevels;
    for (size_t at = 0; at < b.size(); at += 240) {
        expected.push_back(alone.vadProcess(b.data() + at, 240));
        expectedLevels.push_back(alone.GetAverageSignalLevel(b.data() + at));
    }

    CVADObject first, second;
    std::vector<int> got, gotLevels;
    for (size_t at = 0; at < b.size(); at += 240) {
        first.vadProcess(a.data() + at, 240);
        first.GetAverageSignalLevel(a.data() + at);
        got.push_back(second.vadProcess(b.data() + at, 240));
        gotLevels.push_back(second.GetAverageSignalLevel(b.data() + at));
    }
    EXPECT_EQ(expected, got);
    EXPECT_EQ(expectedLevels, gotLevels);
    EXPECT_NE(first.m_nLevel, second.m_nLevel);
    EXPECT_EQ(alone.m_dwPower, second.m_dwPower);
    EXPECT_EQ(alone.m_sPrevious, second.m_sPrevious);
}

// A frame longer than 240 samples goes in steps of 240 (the last may be
// shorter): the detector ends as if fed the steps one by one, and the last
// step's verdict is the frame's.
TEST(VADObject, LongFramesGoInStepsOf240)
{
    const std::vector<short> quiet = Noise(4800, 20, 5), speech = Noise(1000, 12000, 6);
    struct Case
    {
        const char* name;
        const std::vector<short>* frame;
        int n;
    } const kCases[] = {
        {"480 quiet", &quiet, 480},
        {"480 speech", &speech, 480},
        {"500 speech", &speech, 500},
        {"4800 quiet", &quiet, 4800},
        {"239 speech", &speech, 239},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each frame alone in an allocation of its length.
        std::unique_ptr<short[]> frame(new short[static_cast<size_t>(c.n)]);
        std::copy(c.frame->begin(), c.frame->begin() + c.n, frame.get());
        CVADObject whole, steps;
        const int verdict = whole.vadProcess(frame.get(), c.n);
        int last = -1;
        for (int at = 0; at < c.n; at += 240)
            last = steps.vadProcess(frame.get() + at, std::min(240, c.n - at));
        EXPECT_EQ(last, verdict);
        EXPECT_EQ(steps.m_dwPower, whole.m_dwPower);
        EXPECT_EQ(steps.m_nHangover, whole.m_nHangover);
        EXPECT_EQ(steps.m_fNoiseFloor, whole.m_fNoiseFloor);
        EXPECT_EQ(steps.m_nFloorTimer, whole.m_nFloorTimer);
        EXPECT_EQ(steps.m_sPrevious, whole.m_sPrevious);
    }
}

TEST(DetectSilence, VerdictsAndThreshold)
{
    CDetectSilence ds;
    EXPECT_EQ(0, ds.ProcessDS(0xFFFFFFFF));
    EXPECT_EQ(1, ds.ProcessDS(0));
    EXPECT_EQ(1u, ds.m_dwSilenceFrames);

    // One loud frame turns silence into signal; the disagreeing count goes
    // on from that flip, so the 13th quiet frame turns it back.
    EXPECT_EQ(0, ds.ProcessDS(5000));
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(0, ds.ProcessDS(3)) << i;
    EXPECT_EQ(1, ds.ProcessDS(3));

    // A window of 16 silence frames sets the threshold from its loudest.
    CDetectSilence window;
    for (int i = 0; i < 16; i++)
        window.ProcessDS(40);
    const uint32_t loudest = static_cast<uint8_t>(~linear2ulaw(40));
    EXPECT_EQ(((loudest + 32) >> 1) + 2, window.levelThreshold);
    EXPECT_EQ(0u, window.m_dwSilenceFrames);

    // 16 signal frames pull the threshold a quarter of the way up.
    CDetectSilence up;
    for (int i = 0; i < 16; i++)
        up.ProcessDS(20000);
    const uint32_t high = static_cast<uint8_t>(~linear2ulaw(20000));
    EXPECT_EQ(32u + ((high - 32u) >> 2), up.levelThreshold);

    // Values beyond the 16-bit range are the range's ends.
    CDetectSilence big;
    EXPECT_EQ(0, big.ProcessDS(0x7FFFFFF0));
    EXPECT_EQ(0, big.ProcessDS(0x80000000));

    const short frame[240] = {-32768, 100};
    EXPECT_EQ((32768u + 100u) / 240u, ds.GetAverageSignalLevel(frame));
    EXPECT_EQ(0u, ds.GetAverageSignalLevel(nullptr));
}

// The threshold's lines are whole lines: the trace ends each itself, so a
// line that ended in its own newline would leave an empty one after it.
TEST(DetectSilence, ThresholdLinesEndWithoutTheirOwnNewline)
{
    // A home without the day's trace file: the lines go to the trace library.
    const CTraceHomeForTest home("silence_trace_");
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();

    CDetectSilence up;
    for (int i = 0; i < 17; i++)
        up.ProcessDS(20000);
    int delta = 0, threshold = 0;
    for (const TrvTraceRecord& r : trace.Records()) {
        const std::string text = r.text;
        if (text.find("[CDetectSilence] - delta = ") != std::string::npos)
            ++delta;
        else if (text.find("[CDetectSilence] - New levelThreshold = ") != std::string::npos)
            ++threshold;
        else
            continue;
        EXPECT_NE(text.back(), '\n') << text;
    }
    EXPECT_EQ(delta, 1);
    EXPECT_EQ(threshold, 1);
}

// The play-speed object: the delay of a fresh object, its result codes,
// reading in granules, which input is time-scaled, a sox tone played 1.2
// times as fast and measured by `sox stat`, loss concealment and joins made
// while time-scaling; the engine's whole-buffer run and its splice at an
// error point.
#include "audio/aqe/SpeedM.h"

#include <gtest/gtest.h>

#include "audio/aqe/TSM.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "audio/aqe/tests/AqeTestTools.h"

namespace {

struct SpeedDeleter {
    void operator()(ISpeedM* p) const { DeleteISpeedMInst(p); }
};
typedef std::unique_ptr<ISpeedM, SpeedDeleter> SpeedPtr;

SpeedPtr Make(int rate = 16000)
{
    return SpeedPtr(CreateISpeedMInst(rate));
}

std::vector<short> Ramp(int n)
{
    std::vector<short> x(n);
    for (int i = 0; i < n; i++)
        x[i] = (short)(i + 1);
    return x;
}

std::vector<short> Tone(double hz, int n, double amplitude = 12000.0)
{
    std::vector<short> x(n);
    for (int i = 0; i < n; i++)
        x[i] = (short)std::lround(amplitude * std::sin(2 * M_PI * hz * i / 16000.0));
    return x;
}

// Everything readable now, appended to out.
void Drain(ISpeedM& s, std::vector<short>& out)
{
    short block[480];
    int n;
    while ((n = s.GetData(block, 30)) > 0)
        out.insert(out.end(), block, block + n);
}

// Feeds x in 160-sample frames and reads after each; returns what came out.
std::vector<short> Play(ISpeedM& s, const std::vector<short>& x, float speed, int vad)
{
    std::vector<short> out;
    for (size_t at = 0; at + 160 <= x.size(); at += 160) {
        EXPECT_NE(3, s.Process(const_cast<short*>(&x[at]), 160, speed, vad)) << at;
        Drain(s, out);
    }
    return out;
}

}  // namespace

TEST(SpeedM, FactoryTakesRatesFrom8To96Kilohertz)
{
    EXPECT_EQ(nullptr, CreateISpeedMInst(0));
    EXPECT_EQ(nullptr, CreateISpeedMInst(7999));
    EXPECT_EQ(nullptr, CreateISpeedMInst(96001));
    EXPECT_EQ(0, DeleteISpeedMInst(nullptr));
    for (int rate : {8000, 16000, 32000, 44100, 48000, 96000}) {
        SpeedPtr s = Make(rate);
        ASSERT_TRUE(s) << rate;
    }
}

TEST(SpeedM, AFreshObjectHoldsFiveMillisecondsBackAndDelaysByThem)
{
    for (int rate : {16000, 8000}) {
        SCOPED_TRACE(rate);
        SpeedPtr s = Make(rate);
        const int delay = rate / 200, granule = rate / 100;
        std::vector<short> out(granule, -1);
        EXPECT_EQ(0, s->GetOutDataLen_Byte());
        EXPECT_EQ(0, s->GetData(out.data(), 10));
        std::vector<short> in = Ramp(granule);
        EXPECT_EQ(1, s->Process(in.data(), granule, 1.0f, 1));
        EXPECT_EQ(2 * granule, s->GetOutDataLen_Byte());
        ASSERT_EQ(granule, s->GetData(out.data(), 10));
        for (int i = 0; i < delay; i++)
            EXPECT_EQ(0, out[i]);
        for (int i = delay; i < granule; i++)
            EXPECT_EQ(in[i - delay], out[i]);
        EXPECT_EQ(0, s->GetOutDataLen_Byte()) << "the last 5 ms stay held back";
    }
    // A new rate rebuilds the object; an unsupported one is refused.
    SpeedPtr s = Make();
    EXPECT_EQ(-1, s->ResetTSM(7999));
    EXPECT_EQ(0, s->ResetTSM(8000));
    std::vector<short> in = Ramp(80), out(80);
    EXPECT_EQ(1, s->Process(in.data(), 80, 1.0f, 1));
    EXPECT_EQ(80, s->GetData(out.data(), 10));
    EXPECT_EQ(1, out[40]);
}

TEST(SpeedM, ProcessResultCodes)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Step {
        int len;
        float speed;
        int vad;
        int want;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } const kCases[] = {
        {"nothing to append", {{0, 1.0f, 1, 3}, {-5, 1.0f, 1, 3}}},
        {"as much as the free input space", {{1920, 1.2f, 1, 3}, {1920, 1.0f, 0, 3}}},
        {"speed NaN, at or below 0.48: refused when voiced, passed through when not",
         {{160, kNaN, 1, 3}, {160, 0.48f, 1, 3}, {160, -1.0f, 0, 1}, {160, kNaN, 0, 1}}},
        {"time-scaling waits for more than 80 samples, then for 480",
         {{80, 1.2f, 1, 0}, {160, 1.2f, 1, 0}, {160, 1.2f, 1, 0}, {160, 1.2f, 1, 1}}},
        {"slowing down just above 0.48", {{400, 0.49f, 1, 0}, {160, 0.49f, 1, 1}}},
        {"pass-through until the output region is full",
         {{1760, 1.0f, 1, 1}, {80, 1.0f, 1, 1}, {1, 1.0f, 1, 3}}},
        {"a chunk that nearly fills the input region", {{1700, 1.0f, 1, 1}, {1700, 1.2f, 1, 2}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SpeedPtr s = Make();
        const std::vector<short> tone = Tone(200, 1920);
        int i = 0;
        for (const Step& step : c.steps) {
            EXPECT_EQ(step.want, s->Process(const_cast<short*>(tone.data()), step.len, step.speed, step.vad))
                << "step " << i++;
        }
    }

    // Time-scaling without reading: the output region fills, the input backs
    // up (2 once it is nearly full), then input is refused.
    SpeedPtr s = Make();
    const std::vector<short> tone = Tone(200, 160 * 100);
    std::vector<int> results;
    for (int f = 0; f < 100 && (results.empty() || results.back() != 3); f++)
        results.push_back(s->Process(const_cast<short*>(&tone[f * 160]), 160, 1.2f, 1));
    ASSERT_EQ(3, results.back());
    const auto firstTwo = std::find(results.begin(), results.end(), 2);
    ASSERT_NE(results.end(), firstTwo);
    EXPECT_TRUE(std::all_of(firstTwo, results.end() - 1, [](int r) { return r == 2; }));
    EXPECT_TRUE(std::all_of(results.begin(), firstTwo, [](int r) { return r == 0 || r == 1; }));
    const int heldMs = s->GetOutDataLen();
    std::vector<short> out;
    Drain(*s, out);
    EXPECT_GT(out.size(), 1400u);
    EXPECT_NE(3, s->Process(const_cast<short*>(tone.data()), 160, 1.2f, 1)) << "room again after reading";
    EXPECT_GT(heldMs, 150);
}

// Region lengths past what was allocated are ignored: an instance told of
// regions four times its own takes and refuses the same frames as one left
// as it was, and writes nothing past its samples.
TEST(SpeedM, RegionsLongerThanTheirRoomAreIgnored)
{
    auto run = [](bool widened) {
        SpeedPtr s = Make();
        if (widened) {
            s->SetInBufferLen(16000 * 12 / 100 * 4);
            s->SetOutBufferLen(16000 * 24 / 100 * 4);
        }
        const std::vector<short> tone = Tone(200, 160 * 100);
        std::vector<int> results;
        for (int f = 0; f < 100 && (results.empty() || results.back() != 3); f++)
            results.push_back(s->Process(const_cast<short*>(&tone[f * 160]), 160, 1.2f, 1));
        results.push_back(s->GetOutDataLen());
        return results;
    };
    const std::vector<int> plain = run(false);
    ASSERT_EQ(3, plain[plain.size() - 2]);
    EXPECT_EQ(plain, run(true));
}

// Input that would join a concealment without the output room for it is
// refused, and nothing of it is taken; once the output is read it joins.
TEST(SpeedM, ConcealmentJoinWithoutRoomIsRefused)
{
    SpeedPtr s = Make();
    const std::vector<short> tone = Tone(200, 1920);
    ASSERT_EQ(1, s->Process(const_cast<short*>(tone.data()), 1600, 1.0f, 1));
    const int before = s->GetOutDataLen();
    s->PLC(160);
    const int held = s->GetOutDataLen();
    ASSERT_GT(held, before) << "the concealment has begun";
    EXPECT_EQ(3, s->Process(const_cast<short*>(tone.data()), 400, 1.0f, 1));
    EXPECT_EQ(held, s->GetOutDataLen());
    std::vector<short> out;
    Drain(*s, out);
    EXPECT_EQ(1, s->Process(const_cast<short*>(tone.data()), 400, 1.0f, 1));
}

TEST(SpeedM, ReadsWholeRequestsOrWholeTenMillisecondGranules)
{
    const struct {
        int readableMs, askMs, want;
    } kCases[] = {{30, 5, 80}, {35, 50, 480}, {35, 30, 480}, {9, 10, 0}, {10, 10, 160}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.askMs << " ms asked of " << c.readableMs << " ms");
        SpeedPtr s = Make();
        std::vector<short> in = Ramp(c.readableMs * 16), out(800);
        ASSERT_EQ(1, s->Process(in.data(), (int)in.size(), 1.0f, 0));
        EXPECT_EQ(c.readableMs * 32, s->GetOutDataLen_Byte());
        EXPECT_EQ(c.want, s->GetData(out.data(), c.askMs));
    }
}

// Only voiced input is time-scaled, at most 1.5 times as fast; the built-in
// detection, selected right after a reset, never time-scales.
TEST(SpeedM, OnlyVoicedInputIsTimeScaled)
{
    const std::vector<short> tone = Tone(200, 16000 * 4);
    struct Case {
        const char* name;
        float speed;
        int vad;
        bool inside;
        double ratio;
    } const kCases[] = {
        {"unvoiced at 1.3", 1.3f, 0, false, 1.0}, {"voiced at 1.3", 1.3f, 1, false, 1.3},
        {"voiced at 2.0", 2.0f, 1, false, 1.5},   {"voiced at 0.8", 0.8f, 1, false, 0.8},
        {"built-in detection", 1.5f, 1, true, 1.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SpeedPtr s = Make();
        s->SetInsideVAD(c.inside);
        const std::vector<short> out = Play(*s, tone, c.speed, c.vad);
        const double produced = (double)out.size() - 80 + s->GetOutDataLen() * 16.0;
        EXPECT_NEAR(c.ratio, tone.size() / produced, c.ratio * 0.02);
        if (c.ratio == 1.0) {
            for (size_t i = 80; i < out.size(); i++)
                ASSERT_EQ(tone[i - 80], out[i]) << i;
        }
    }
}

// A five-second 200 Hz tone from sox at 1.2 lasts 5 / 1.2 s and keeps its
// pitch, both as `sox stat` measures them.
TEST(SpeedM, SoxToneAtOnePointTwoLastsFiveSixthsAndKeepsItsPitch)
{
    ASSERT_TRUE(aqetest::HaveTool("sox"));
    const std::vector<int16_t> pcm = aqetest::Pcm(aqetest::Synth(16000) + "synth 5 sine 200 vol 0.5");
    ASSERT_EQ(80000u, pcm.size());
    SpeedPtr s = Make();
    std::vector<short> tone(pcm.begin(), pcm.end());
    std::vector<short> out = Play(*s, tone, 1.2f, 1);
    // Unvoiced silence behind it lets the held input through unchanged.
    const std::vector<short> silence(160 * 40, 0);
    const std::vector<short> rest = Play(*s, silence, 1.2f, 0);
    out.insert(out.end(), rest.begin(), rest.end());
    size_t last = out.size();
    while (last > 0 && out[last - 1] == 0)
        last--;
    const std::vector<int16_t> played(out.begin() + 80, out.begin() + last);
    EXPECT_NEAR(5.0 / 1.2, aqetest::SoxStat(played, 16000, "Length (seconds)"), 0.030);
    EXPECT_NEAR(200.0, aqetest::SoxStat(played, 16000, "Rough   frequency"), 6.0);
}

TEST(SpeedM, ConcealmentRepeatsWholePitchPeriods)
{
    SpeedPtr s = Make();
    const std::vector<short> tone = Tone(200, 16000);
    std::vector<short> out = Play(*s, std::vector<short>(tone.begin(), tone.begin() + 8000), 1.0f, 1);
    EXPECT_EQ(0, s->GetOutPLCLen());
    const int generated = s->PLC(20);
    EXPECT_GE(generated, 320);
    EXPECT_EQ(0, generated % 80) << "the period of 200 Hz";
    EXPECT_LT(generated, 320 + 80);
    EXPECT_EQ(generated * 1000 / 16000, s->GetOutPLCLen());
    Drain(*s, out);
    // The repetitions continue the tone where the input stopped.
    ASSERT_EQ(80u + 8000u + 240u, out.size());
    EXPECT_GT(aqetest::SnrDb(tone, out, 80, 7900, 340), 30.0);

    // New input ends the concealment.
    EXPECT_EQ(1, s->Process(const_cast<short*>(&tone[8000]), 160, 1.0f, 1));
    EXPECT_EQ(0, s->GetOutPLCLen());

    // Joining smoothly needs 240 samples; modes other than 0 and 1 are refused.
    EXPECT_GT(s->PLC(20), 0);
    EXPECT_EQ(3, s->PLC_Mix(const_cast<short*>(&tone[8160]), 240, 1, 2));
    EXPECT_EQ(0, s->PLC_Mix(const_cast<short*>(&tone[8160]), 200, 1, 0));
    EXPECT_EQ(1, s->PLC_Mix(const_cast<short*>(&tone[8360]), 240, 1, 0));
    EXPECT_EQ(0, s->GetOutPLCLen());
    EXPECT_EQ(1, s->PLC_reset());
}

namespace {

// A voiced sound: 173 Hz with two harmonics. Its period (92.5 samples) is no
// whole number of engine hops, so every frame needs its own search.
std::vector<short> Voiced(int n)
{
    std::vector<short> x(n);
    for (int i = 0; i < n; i++) {
        const double t = 2 * M_PI * 173.0 * i / 16000.0;
        x[i] = (short)std::lround(6000.0 * std::sin(t) + 3000.0 * std::sin(2 * t + 0.7) +
                                  1500.0 * std::sin(3 * t + 1.9));
    }
    return x;
}

// The largest change of slope between neighbouring samples from `from` on: a
// splice that breaks the wave shows far above the input's own.
int LargestBend(const std::vector<short>& x, size_t from)
{
    int most = 0;
    for (size_t i = std::max<size_t>(from, 1); i + 1 < x.size(); i++)
        most = std::max(most, std::abs(x[i + 1] - 2 * x[i] + x[i - 1]));
    return most;
}

}  // namespace

// Voiced input at 1.1, a join (after a concealment or straight away), then
// time-scaling again. Straight after the engine's frames a join goes on from
// the last one: its 5 ms tail stays held back for the next cross-fade and the
// engine runs on. After a concealment the held input has been let through, so
// time-scaling starts afresh. The wave has no break, except where a plain
// join straight after frames copies from the engine's analysis position.
TEST(SpeedM, JoinsWhileTimeScaling)
{
    const std::vector<short> voice = Voiced(16000);
    const int bend = LargestBend(voice, 1);
    struct Case {
        const char* name;
        bool conceal;
        int mode, len;
        int readable;  // samples the join makes readable
        bool smooth;
    } const kCases[] = {
        {"smooth join", false, 0, 240, 80, true},
        {"plain join", false, 1, 160, 160, false},
        {"concealment, smooth join", true, 0, 240, 80, true},
        {"concealment, plain join", true, 1, 160, 160, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SpeedPtr s = Make();
        std::vector<short> out = Play(*s, std::vector<short>(voice.begin(), voice.begin() + 4000), 1.1f, 1);
        if (c.conceal) {
            EXPECT_GT(s->PLC(20), 0);
            Drain(*s, out);
        }
        const int before = s->GetOutDataLen_Byte();
        ASSERT_EQ(1, s->PLC_Mix(const_cast<short*>(&voice[4000]), c.len, 1, c.mode));
        EXPECT_EQ(before + 2 * c.readable, s->GetOutDataLen_Byte());
        Drain(*s, out);
        const size_t resumed = 4000 + c.len;
        const std::vector<short> rest =
            Play(*s, std::vector<short>(voice.begin() + resumed, voice.begin() + resumed + 6400), 1.1f, 1);
        out.insert(out.end(), rest.begin(), rest.end());
        const double produced = (double)out.size() - 80 + s->GetOutDataLen() * 16.0;
        EXPECT_NEAR(1.1, (resumed + 6400) / produced, 0.02);
        if (c.smooth) {
            EXPECT_LE(LargestBend(out, 100), bend * 13 / 10);
        }
    }
}

// The index of the first output sample below one before it, or -1: on a
// rising ramp such a step back is input played a second time.
int FirstStepBack(const std::vector<short>& out)
{
    for (size_t i = 1; i < out.size(); i++)
        if (out[i] < out[i - 1])
            return (int)i;
    return -1;
}

// A rising ramp carried across a change of course; the output never plays
// input twice. After a smooth join from pass-through the join has used the
// input up to its continuation point, which time-scaling does not prime from
// again. With the output full the engine makes no step, and pass-through
// afterwards goes on from where the last step stopped.
TEST(SpeedM, ChangesOfCourseNeverPlayInputTwice)
{
    const std::vector<short> ramp = Ramp(9600);
    struct Case {
        const char* name;
        bool join;      // pass-through, then a smooth join, then 1.2
        bool fill;      // 1.2 unread until the output is full, then pass-through
    } const kCases[] = {
        {"smooth join from pass-through", true, false},
        {"pass-through after a full output", false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SpeedPtr s = Make();
        std::vector<short> out;
        size_t at = 0;
        auto feed = [&](size_t until, float speed, bool read) {
            for (; at + 160 <= until; at += 160) {
                short* frame = const_cast<short*>(&ramp[at]);
                if (s->Process(frame, 160, speed, 1) == 3) {
                    // Refused for want of room: unread, the phase ends;
                    // read, held input has gone on and the frame goes in.
                    if (!read)
                        return;
                    Drain(*s, out);
                    ASSERT_NE(3, s->Process(frame, 160, speed, 1)) << at;
                }
                if (read)
                    Drain(*s, out);
            }
        };
        if (c.join) {
            feed(1600, 1.0f, true);
            ASSERT_EQ(1, s->PLC_Mix(const_cast<short*>(&ramp[at]), 240, 1, 0));
            at += 240;
            Drain(*s, out);
            feed(ramp.size(), 1.2f, true);
        }
        if (c.fill) {
            feed(ramp.size(), 1.2f, false);
            ASSERT_LT(at, ramp.size() - 1600);  // refused for want of room
            Drain(*s, out);
            feed(ramp.size(), 1.0f, true);
        }
        ASSERT_LT(ramp.size() - at, 160u);  // every whole frame went in
        ASSERT_GT(out.size(), 4000u);
        EXPECT_EQ(-1, FirstStepBack(out));
    }
}

namespace {

// A 200 Hz sine at 16 kHz: one period is one synthesis hop (80 samples), so
// every frame the engine picks continues it exactly, in phase.
short Period80(int n, int shift = 0)
{
    return (short)std::lround(10000.0 * std::sin(2 * M_PI * (n + shift) / 80.0));
}

const short kUnwritten = 0x7FFF;

int Written(const std::vector<short>& out)
{
    return (int)(std::find(out.begin(), out.end(), kUnwritten) - out.begin());
}

}  // namespace

TEST(TimeScaleEngine, WholeBufferRunsKeepThePitchAndEndAtTheInputsEnd)
{
    // Steps run while a whole search fits in the 1600 samples (analysis
    // position + 320 + 160 below 1600); the last frame then takes the input
    // up to its end unscaled.
    struct Case {
        const char* name;
        float speed;
        int len;  // of the output
    } const kCases[] = {
        {"speed 1: the input itself", 1.0f, 1600},
        // Ten steps of 120 in, 80 out (880 written), then the last frame from 1200 on.
        {"speed 1.5", 1.5f, 1200},
        // Twelve steps of 96 in, 80 out (1040 written), then the last frame from
        // 1152 + 48, the offset that keeps the phase.
        {"speed 1.2", 1.2f, 1360},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<short> in(1600), out(2000, kUnwritten);
        for (int i = 0; i < 1600; i++)
            in[i] = Period80(i);
        CTSM tsm(10.0f, 5.0f, 16000);
        ASSERT_TRUE(tsm.TSMinit(in.data(), out.data(), 1600, 2000, c.speed));
        EXPECT_EQ(1, tsm.process());
        const int len = Written(out);
        EXPECT_EQ(c.len, len);
        for (int i = 0; i < len; i++)
            ASSERT_EQ(Period80(i), out[i]) << i;
        // The run reset the engine: nothing is left to run.
        EXPECT_EQ(0, tsm.InPos());
        EXPECT_EQ(0, tsm.OutPos());
        EXPECT_EQ(0, tsm.process());
        EXPECT_EQ(len, Written(out));
    }
    // Without priming there is no overlap to match against: nothing runs.
    std::vector<short> in(1600, 100), out(2000, kUnwritten);
    CTSM tsm(10.0f, 5.0f, 16000);
    tsm.SetBuffer(in.data(), out.data(), 1600);
    EXPECT_EQ(0, tsm.process());
    EXPECT_EQ(0, Written(out));
}

// A concealment joined to input that has only begun to arrive searches
// only the offsets whose whole frame has arrived, however well a later
// offset would match: the input here is a buffer of exactly what arrived.
TEST(TimeScaleEngine, ConcealmentLinkReadsOnlyTheInputThatArrived)
{
    constexpr int kW = 160, kWov = 80, kAvail = kW + kWov + 1;
    std::vector<short> out(1000, 0);
    short* at = out.data() + 400;
    for (int i = -80; i < 0; i++)
        at[i] = Period80(i + 80);
    // Silence, then the output's last period again 150 samples on: the best
    // match lies past the frames that fit.
    std::unique_ptr<short[]> in(new short[kAvail]());
    for (int i = 150; i < kAvail; i++)
        in[i] = Period80(i - 150);
    CTSM tsm(10.0f, 5.0f, 16000);
    const int next = tsm.PLC_Link(in.get(), kAvail, kAvail, at, 0);
    EXPECT_GT(next, 0);
    EXPECT_LE(next, kAvail);
}

TEST(TimeScaleEngine, AudioLinkSplicesAnErrorPointOntoWhatCameBefore)
{
    struct Case {
        const char* name;
        int errpoint, jump;  // the input after the error point is shifted by jump samples
        int endpoint, outlen, shortfall;
        bool copied;
    } const kCases[] = {
        // Undamaged: the splice is the input itself, caught up after two hops.
        {"no jump", 200, 0, 360, 360, 0, false},
        // The frame 44 samples on continues the sine; three hops catch up with it.
        {"a jump of 36 samples", 200, 36, 404, 440, 0, false},
        // The frame 40 on continues it, ending at the input's end; two hops
        // fit in the 30 ms, 40 samples short of it.
        {"no room to catch up", 280, 40, 480, 440, 40, false},
        // No overlap before the point, or no frame after it: the input as it is.
        {"too early", 40, 36, 480, 480, 0, true},
        {"too late", 400, 36, 480, 480, 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<short> in(480), out(520, kUnwritten);
        for (int i = 0; i < 480; i++)
            in[i] = i < c.errpoint ? Period80(i) : Period80(i, c.jump);
        CTSM tsm(10.0f, 5.0f, 16000);
        int endpoint = -1, outlen = -1;
        EXPECT_EQ(c.shortfall, tsm.audio_link(in.data(), out.data(), c.errpoint, &endpoint, &outlen));
        EXPECT_EQ(c.endpoint, endpoint);
        EXPECT_EQ(c.outlen, outlen);
        EXPECT_EQ(outlen, Written(out));
        if (c.copied) {
            EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
            continue;
        }
        // The output continues the sine from before the point, and the input
        // from the endpoint on continues the output.
        for (int i = 0; i < outlen; i++)
            ASSERT_EQ(Period80(i), out[i]) << i;
        for (int j = 0; endpoint + j < 480; j++)
            ASSERT_EQ(Period80(outlen + j), in[endpoint + j]) << j;
    }
}

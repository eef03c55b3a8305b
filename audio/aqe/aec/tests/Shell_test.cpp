// The shell (raw microphone bypass) and the output limiter: gain targets from
// far-end activity and background level, the gain's fixed point, the exact
// filter-bank delay of the bypass, and the limiter's look-ahead, clipping and
// inverse echo-path estimate.
#include "audio/aqe/aec/Shell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace trvaqe;

namespace {

// Post-filter results of a quiet room with no far end: shell target 1.
struct ShellInputs
{
    std::vector<float> totl, bef, noise, ls;
    Aec_data d;
    // The record holds raw pointers into this object's own vectors, so use the object in place: a
    // copy's record would still point at the original's buffers, and resizing a vector would leave
    // its pointer dangling.
    ShellInputs() : totl(128, 1e-3f), bef(128, 1e-3f), noise(128, 0.0f), ls(256, 0.0f)
    {
        d.noisetotl = totl.data();
        d.noisebef = bef.data();
        d.noise = noise.data();
        d.Noiselevel = -80.0f;
        d.shellgain = 1.0f;
        d.farVAD = 0;
    }
};

} // namespace

TEST(Shell, TargetOneSettlesAtFullBypass)
{
    CShell shell(16, 116, 256);
    ShellInputs in;
    float g = 0.0f;
    for (int t = 0; t < 60; ++t)
        g = shell.shell_process(&in.d, in.ls.data());
    EXPECT_EQ(1.0f, g);
    // The state settles near 1.1, above the returned gain, which is why the check on the gain can
    // demand exactly 1 while this one needs a tolerance.
    EXPECT_NEAR(1.1f, shell.State()->variable_gain, 1e-4f);
}

TEST(Shell, FarEndAndBackgroundLevelGateTheBypass)
{
    CShell shell(16, 116, 256);
    ShellInputs in;
    // Opens the bypass first, so that the drop to 0 below is a real change and not the start
    // value.
    for (int t = 0; t < 60; ++t)
        shell.shell_process(&in.d, in.ls.data());
    in.d.farVAD = 1;
    shell.shell_process(&in.d, in.ls.data());
    EXPECT_EQ(0.0f, shell.State()->nlpgAdjust);
    in.d.farVAD = 0;
    for (int k = 1; k <= 10; ++k) {
        shell.shell_process(&in.d, in.ls.data());
        // Far-end activity takes the factor to 0 in a single frame; afterwards each quiet frame
        // closes 8 % of the remaining distance to 1: 0.08, 0.1536, and about 0.57 after ten
        // frames.
        ASSERT_NEAR(1.0f - std::pow(0.92f, float(k)), shell.State()->nlpgAdjust, 1e-5f) << k;
    }

    // A background at -60 dB or louder closes the bypass; -70 dB or quieter
    // leaves it open.
    struct Case { float noiseDb; bool open; };
    for (const Case& c : {Case{-60.0f, false}, Case{-40.0f, false}, Case{-70.0f, true}, Case{-90.0f, true}}) {
        // A new shell per level, since the gain carries over from frame to frame.
        CShell s(16, 116, 256);
        ShellInputs q;
        q.d.Noiselevel = c.noiseDb;
        float g = 0.0f;
        for (int t = 0; t < 60; ++t)
            g = s.shell_process(&q.d, q.ls.data());
        EXPECT_EQ(c.open ? 1.0f : 0.0f, g) << c.noiseDb;
    }

    // A loud loudspeaker against the output closes it as well.
    CShell s(16, 116, 256);
    ShellInputs loud;
    for (size_t i = 0; i < loud.ls.size(); ++i)
        loud.ls[i] = 0.1f;
    // Starts at 1 so that the 0 expected below has to come from the shell.
    float g = 1.0f;
    for (int t = 0; t < 60; ++t)
        g = s.shell_process(&loud.d, loud.ls.data());
    EXPECT_EQ(0.0f, g);
}

TEST(Shell, BypassIsTheMicrophoneTwentyTwoMillisecondsLate)
{
    for (int khz : {16, 48}) {
        CShell shell(khz, 116, khz * 16);
        ShellInputs in;
        const int n = khz * 10, delay = khz * 22;
        std::vector<float> frame(n), out(n);
        std::vector<float> all;
        for (int t = 0; t < 40; ++t) {
            std::fill(frame.begin(), frame.end(), 0.0f);
            // The impulse waits until frame 30 so that the gain has reached 1 and the sample comes
            // through unscaled.
            if (t == 30)
                frame[7] = 0.5f;
            shell.shell_input(frame.data());
            shell.shell_process(&in.d, in.ls.data());
            // shell_output adds to the buffer, so it must be cleared or the previous frame's
            // output would be counted again.
            std::fill(out.begin(), out.end(), 0.0f);
            shell.shell_output(out.data());
            all.insert(all.end(), out.begin(), out.end());
        }
        // At 16 kHz the impulse must land at 30 * 160 + 7 + 352 = 5159, that is sample 39 of frame
        // 32; every other sample must be exactly 0.
        for (size_t i = 0; i < all.size(); ++i)
            ASSERT_EQ(i == size_t(30 * n + 7 + delay) ? 0.5f : 0.0f, all[i]) << khz << " sample " << i;
    }
    // Gain 0: nothing is added.
    CShell shell(16, 116, 256);
    ShellInputs closed;
    closed.d.farVAD = 1;
    // The output is deliberately not refilled between frames, so even a small leak would add up
    // over the five calls.
    std::vector<float> frame(160, 0.3f), out(160, 0.25f);
    for (int t = 0; t < 5; ++t) {
        shell.shell_input(frame.data());
        EXPECT_EQ(0.0f, shell.shell_process(&closed.d, closed.ls.data()));
        shell.shell_output(out.data());
    }
    for (float v : out)
        ASSERT_EQ(0.25f, v);
}

TEST(Limiter, WithoutFarEndActivityItOnlyDelaysHalfAFrameAndClips)
{
    CLmtr lmt(16000, 10);
    ASSERT_EQ(160, lmt.FrameSize());
    Aec_data d;
    std::vector<float> far(160, 0.9f), prev(160, 0.0f);
    for (int t = 0; t < 5; ++t) {
        std::vector<float> frame(160), out(160);
        // An amplitude of 1.5 makes the peaks pass full scale, so the clipping is exercised along
        // with the delay.
        for (int i = 0; i < 160; ++i)
            frame[i] = 1.5f * std::sin(0.05f * (t * 160 + i));
        out = frame;
        lmt.lslimiter(far.data(), out.data(), d);
        for (int i = 0; i < 160; ++i) {
            // Half a frame is 80 samples: the first half of the output comes from the second half
            // of the previous input, which is silence for the first frame.
            const float src = i < 80 ? prev[80 + i] : frame[i - 80];
            ASSERT_FLOAT_EQ(std::min(1.0f, std::max(-1.0f, src)), out[i]) << t << " " << i;
        }
        // Keeps the unprocessed input, because the limiter overwrites its buffer in place.
        prev = frame;
    }
    EXPECT_EQ(1.0f, lmt.GetLastGain());
}

TEST(Limiter, FarEndActivityLimitsTheOutputAndTheEchoPathEstimateDecays)
{
    CLmtr lmt(16000, 10);
    Aec_data d;
    d.DTD_gain = 0.5f;
    const std::vector<float> loud(160, 0.95f);
    std::vector<float> out(160);
    for (int t = 0; t < 20; ++t) {
        // Refilled each frame, since limiting the already limited samples again would shrink them
        // further.
        std::fill(out.begin(), out.end(), 0.5f);
        lmt.lslimiter(loud.data(), out.data(), d);
        lmt.InvAerl(2.0f, 1);
    }
    EXPECT_EQ(10, lmt.GetVADHang());
    // Loud far end 10 frames back and double talk: gain at most 1 - DTD_gain.
    EXPECT_LE(lmt.GetLastGain(), 0.5f + 1e-6f);
    for (float v : out)
        ASSERT_LE(v, 0.25f + 1e-5f);
    float inv = lmt.GetInvAerl();
    EXPECT_GT(inv, 1.0f);
    // Each inactive call takes one frame off the hang-over and 10 % off the estimate, leaving
    // about 35 % of it after ten calls.
    for (int k = 9; k >= 0; --k) {
        lmt.InvAerl(2.0f, 0);
        ASSERT_EQ(k, lmt.GetVADHang());
        ASSERT_NEAR(inv * 0.9f, lmt.GetInvAerl(), 1e-6f);
        inv = lmt.GetInvAerl();
    }
}

// Far-end voice activity on spectra of sox white noise and silence, and the
// echo quality indicator's ten-measurement decision.
#include "audio/aqe/aec/AecVad.h"
#include "audio/aqe/aec/tests/AecTestSpectra.h"

#include <gtest/gtest.h>

#include <vector>

using namespace trvaqe;

namespace {

// 200 spectra (L = 256) of sox white noise at 16 kHz.
std::vector<std::vector<float>> VadNoiseSpectra()
{
    return aectest::NoiseFrameSpectra("3.2");
}

} // namespace

TEST(AecVad, ActivityEndsElevenFramesAfterTheFarEndStops)
{
    const auto sp = VadNoiseSpectra();
    ASSERT_GE(sp.size(), 60u);
    CAecVad vad(256);
    const float frame[160] = {};
    for (int t = 0; t < 60; ++t)
        ASSERT_EQ(1, vad.Aec_vad(frame, sp[t].data())) << t;
    const std::vector<float> zeros(256, 0.0f);
    for (int t = 0; t < 300; ++t) {
        const int r = vad.Aec_vad(frame, zeros.data());
        ASSERT_EQ(t < 10 ? 1 : 0, r) << "silent frame " << t;
        for (int b = 0; b < 12; ++b) {
            ASSERT_GE(vad.GetBackgroundLevel(b), 40.0f);
            ASSERT_LE(vad.GetBackgroundLevel(b), 20000.0f);
        }
    }
    // Loud again: speech at once.
    EXPECT_EQ(1, vad.Aec_vad(frame, sp[100].data()));
}

TEST(AecVad, HangoverHoldsAfterALoudBurstWhileTheFarEndStaysAudible)
{
    const auto sp = VadNoiseSpectra();
    CAecVad vad(256);
    const float frame[160] = {};
    const std::vector<float> zeros(256, 0.0f);
    for (int t = 0; t < 30; ++t)
        vad.Aec_vad(frame, zeros.data());
    for (int t = 0; t < 30; ++t)
        ASSERT_EQ(1, vad.Aec_vad(frame, sp[t].data())) << t;
    // The burst has loaded the hangover.
    EXPECT_GE(vad.GetBurstCount(), 30);
    const int hang = vad.GetHangoverLeft();
    ASSERT_GE(hang, 2);
    ASSERT_LE(hang, 12);
    // A faint flat spectrum: far below the background in every band, but
    // with power above the hangover floor. Speech for exactly the hangover,
    // then none.
    const std::vector<float> faint(256, 2e-4f);
    for (int t = 0; t < hang + 20; ++t)
        ASSERT_EQ(t < hang ? 1 : 0, vad.Aec_vad(frame, faint.data())) << "faint frame " << t;
    EXPECT_EQ(0, vad.GetBurstCount());
}

TEST(AecVad, BadLengthAndNullFrames)
{
    const std::vector<float> zeros(256, 0.0f);
    const float frame[160] = {};
    CAecVad bad(0);
    EXPECT_EQ(-1, bad.Aec_vad(frame, zeros.data()));
    CAecVad vad(256);
    EXPECT_EQ(-2, vad.Aec_vad(nullptr, zeros.data()));
    EXPECT_EQ(0, vad.Aec_vad(frame, zeros.data()));
    // A short spectrum (8 kHz, L = 128) reads only its own bins.
    CAecVad narrow(128);
    const std::vector<float> small(128, 0.01f);
    EXPECT_GE(narrow.Aec_vad(frame, small.data()), 0);
}

TEST(AecQI, SixFlagsOfTenMeanEcho)
{
    struct Case { int flags; int want; };
    for (const Case& c : {Case{6, AE_ECHO_PRESENT_WEAK}, Case{5, AE_ECHO_NOEXIST}, Case{10, AE_ECHO_PRESENT_WEAK},
                          Case{0, AE_ECHO_NOEXIST}}) {
        CTrvAecQI qi;
        int r = -1;
        for (int i = 0; i < 10; ++i)
            r = i < c.flags ? qi.DoAecQI(1.0f, 0.5f, 10.0f)   // erl 23 dB, erle 6.9 dB: flag
                            : qi.DoAecQI(1.0f, 1.0f, 10.0f);  // pe = po: erle 0, no flag
        EXPECT_EQ(c.want, r) << c.flags;
    }
    // A quiet far end (not above 1.0) or a removed signal above the far end
    // raises no flag; the ring keeps only the last ten.
    CTrvAecQI qi;
    for (int i = 0; i < 10; ++i)
        qi.DoAecQI(1.0f, 0.5f, 10.0f);
    for (int i = 0; i < 5; ++i)
        qi.DoAecQI(0.5f, 0.25f, 1.0f);
    EXPECT_EQ(AE_ECHO_NOEXIST, qi.DoAecQI(20.0f, 10.0f, 10.0f));
    // Last ten far-end powers: four of 10, five of 1, one of 10.
    EXPECT_NEAR(5.5f, qi.GetAecFePwr(), 1e-5f);
}

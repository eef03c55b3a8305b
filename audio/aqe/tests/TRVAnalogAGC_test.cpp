// The analogue gain control algorithm: gathering of reports, the silence,
// saturation and speech rules, the holds and the end of a phase.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/aqe/AnalogAGCDecide.h"
#include "audio/aqe/TRVAnalogAGC.h"
#include "audio/aqe/tests/AqeModuleTestTools.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmThread.h"

namespace {

// At 16 kHz a 500 Hz tone has 32 samples a period, so 160 samples hold five whole periods:
// repeated frames join without a jump, and sample 8 reaches the full amplitude.
std::vector<float> AagcSine(float amplitude, int n = 160)
{
    std::vector<float> v(n);
    for (int i = 0; i < n; i++)
        v[i] = amplitude * (float)std::sin(2 * M_PI * 500.0 * i / 16000.0);
    return v;
}

// Sets the flags by hand instead of running the signal analyser, so a test picks the rule through
// the record and the samples need not agree with it.
CTRVSignalAnalysisstruct AagcRecord(int16_t zero, int16_t saturated, int32_t echo = 0)
{
    CTRVSignalAnalysisstruct sa = {};
    sa.Zeroflag = zero;
    sa.Overflowflags = saturated;
    sa.echo_flag = echo;
    sa.PowerLevel = -20.0f;
    return sa;
}

// One 10 ms call; returns the reported step.
int AagcCall(CTRVAnalogAGC& agc, CTRVSignalAnalysisstruct sa, std::vector<float> frame)
{
    // No test expects this value, so a call that leaves the step unwritten shows. EXPECT is used
    // below because the ASSERT macros do not compile in a function that returns a value.
    int step = -999;
    EXPECT_EQ(agc.AnalogAGC(&sa, &step, (unsigned short)frame.size(), frame.data()), 0);
    return step;
}

TEST(TrvAnalogAgcTest, TenCallsAreGatheredIntoOneReport)
{
    CTRVAnalogAGC agc(20000, 16000);
    agc.SetCurtMicLev(5000);
    const std::vector<float> quiet(160, 0.0f);
    // The second round shows that the call count and the gathered step start again after a report.
    for (int round = 0; round < 2; round++) {
        for (int call = 1; call <= 9; call++)
            EXPECT_EQ(AagcCall(agc, AagcRecord(1, 0), quiet), 0) << call;
        EXPECT_EQ(AagcCall(agc, AagcRecord(1, 0), quiet), 100);
    }
}

TEST(TrvAnalogAgcTest, SilenceRaisesOnlyLowVolumes)
{
    // The boundary is a fifth of the range: 65535 / 5 = 13107 still gets the rise, 13108 gets
    // none.
    struct Case {
        unsigned long volume;
        int report;
    } cases[] = {{0, 100}, {13107, 100}, {13108, 0}, {40000, 0}};
    for (const Case& c : cases) {
        CTRVAnalogAGC agc(20000, 16000);
        agc.SetCurtMicLev(c.volume);
        int report = 0;
        for (int call = 0; call < 10; call++)
            report = AagcCall(agc, AagcRecord(1, 0), std::vector<float>(160, 0.0f));
        EXPECT_EQ(report, c.report) << c.volume;
    }
}

TEST(TrvAnalogAgcTest, SaturationLowersTowardsTheFloorAndStartsTheHold)
{
    // The step grows with the volume: 5 at 900, 20 at 20000, 150 at 30000. At 14010 a full step
    // would pass the floor, so the level stops at 14000, and a volume already there stays put.
    struct Case {
        unsigned long volume;
        int32_t level;  // working volume after the frame
    } cases[] = {{20000, 19980}, {14010, 14000}, {14000, 14000}, {30000, 29850}, {900, 895}};
    for (const Case& c : cases) {
        // The floor is 0.7 of the first constructor argument, so 900 needs the smaller 1000 to
        // start above its floor.
        CTRVAnalogAGC agc(c.volume == 900 ? 1000 : 20000, 16000);  // floor 14000 (700 for the last)
        agc.SetCurtMicLev(c.volume);
        AagcCall(agc, AagcRecord(0, 1), AagcSine(32000));
        EXPECT_EQ(agc.m_micLevel, c.level) << c.volume;
        EXPECT_EQ(agc.analogagc.Overflowflagpre, 1);
    }
    // Ten saturated calls at 20000 report ten steps of -20.
    CTRVAnalogAGC agc(20000, 16000);
    agc.SetCurtMicLev(20000);
    int report = 0;
    for (int call = 0; call < 10; call++)
        report = AagcCall(agc, AagcRecord(0, 1), AagcSine(32000));
    EXPECT_EQ(report, -200);
}

TEST(TrvAnalogAgcTest, HoldsAndEchoStopRisesButNotFalls)
{
    struct Case {
        const char* name;
        int holdKind;  // 0 saturation hold, 1 loud-speech hold, 2 echo
    } cases[] = {{"saturation", 0}, {"loud speech", 1}, {"echo", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTRVAnalogAGC agc(20000, 16000);
        agc.SetCurtMicLev(10000);
        CTRVAnalogAGCstruct& a = agc.analogagc;
        // Puts the controller straight into an increase phase instead of feeding it speech, with
        // the ceiling too far off to cut the step short.
        a.flag_increase = 1;
        a.volume_history = 10000;
        a.volume_max_speech = 65535;
        // The two holds are state left by earlier frames, a saturated one or a loud window, while
        // echo comes with each record.
        if (c.holdKind == 0)
            a.Overflowflagpre = 1;
        if (c.holdKind == 1)
            a.pre_vad = 1;
        const int32_t echo = c.holdKind == 2 ? 1 : 0;
        AagcCall(agc, AagcRecord(0, 0, echo), std::vector<float>(160, 10.0f));
        EXPECT_EQ(agc.m_micLevel, 10000);  // the rise of 20 is held
        // The step is counted although the level did not move, so a held phase still advances
        // towards its end.
        EXPECT_EQ(a.increase_adjust_count, 20);

        // Turns the same controller to a decrease phase without clearing the hold. The step down
        // is 2 where the step up was 20.
        a.flag_increase = 0;
        a.flag_decrease = 1;
        a.volume_min_speech = 5000;
        AagcCall(agc, AagcRecord(0, 0, echo), std::vector<float>(160, 10.0f));
        EXPECT_EQ(agc.m_micLevel, 10000 - 2);  // falls pass
    }
}

TEST(TrvAnalogAgcTest, IncreasePhaseEndsAtOnePointSevenDecibels)
{
    CTRVAnalogAGC agc(10000, 16000);
    agc.SetCurtMicLev(10000);
    CTRVAnalogAGCstruct& a = agc.analogagc;
    a.flag_increase = 1;
    a.volume_history = 10000;
    a.volume_max_speech = 65535;
    // Steps of 20 at a volume that stays 10000: 2160 (1.6997 dB) runs on,
    // 2180 >= 2162 ends the phase.
    for (int frame = 1; frame <= 108; frame++) {
        AagcCall(agc, AagcRecord(0, 0), std::vector<float>(160, 10.0f));
        ASSERT_EQ(a.flag_increase, 1) << frame;
    }
    EXPECT_EQ(a.increase_adjust_count, 2160);
    // The test does not feed the new level back, so each call starts from 10000 again and the
    // level is one step above it, while the count holds all 108 * 20 = 2160.
    EXPECT_EQ(agc.m_micLevel, 10020);
    AagcCall(agc, AagcRecord(0, 0), std::vector<float>(160, 10.0f));
    EXPECT_EQ(a.flag_increase, 0);
    EXPECT_EQ(a.increase_adjust_count, 2180);
    // The frame that ends the phase counts its step but does not apply it.
    EXPECT_EQ(agc.m_micLevel, 10000);
    // The total is measured against volume_history: (10000 + 2162) / 10000 = 1.2162 just reaches
    // 1.7 dB.
    EXPECT_GE(20 * std::log10(1.2162), 1.7);
    EXPECT_LT(20 * std::log10(1.2160), 1.7);

    // Steps of 2 (the ceiling 2 above the volume) end exactly at 2162.
    a.flag_increase = 1;
    // The count kept its 2180 when the phase ended; left there, the new phase would stop on its
    // first frame.
    a.increase_adjust_count = 0;
    a.volume_max_speech = 10002;
    int frames = 0;
    // The bound of 2000 turns a phase that does not end into a failed frame count instead of a
    // hang.
    while (a.flag_increase == 1 && frames < 2000) {
        AagcCall(agc, AagcRecord(0, 0), std::vector<float>(160, 10.0f));
        frames++;
    }
    EXPECT_EQ(frames, 1081);
    EXPECT_EQ(a.increase_adjust_count, 2162);
}

TEST(TrvAnalogAgcTest, TwelveSpeechFramesJudgeThePeakWindow)
{
    struct Case {
        float amplitude;
        int increase;
        int decrease;
        int loudHold;
    } cases[] = {{5000.0f, 1, 0, 0}, {30000.0f, 0, 1, 1}, {15000.0f, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amplitude);
        CTRVAnalogAGC agc(20000, 16000);
        agc.SetCurtMicLev(20000);
        for (int frame = 1; frame <= 12; frame++) {
            AagcCall(agc, AagcRecord(0, 0), AagcSine(c.amplitude));
            if (frame < 12) {
                ASSERT_EQ(agc.analogagc.flag_increase + agc.analogagc.flag_decrease, 0) << frame;
            }
        }
        EXPECT_EQ(agc.analogagc.flag_increase, c.increase);
        EXPECT_EQ(agc.analogagc.flag_decrease, c.decrease);
        EXPECT_EQ(agc.analogagc.pre_vad, c.loudHold);
        if (c.increase) {
            EXPECT_EQ(agc.analogagc.volume_max_speech, 65535);
        }
        if (c.decrease) {
            // The target scales the volume so that the peak would come down to 25000: 20000 *
            // 25000 / 30000 is about 16667.
            EXPECT_NEAR(agc.analogagc.volume_min_speech, 25000.0 / 30000.0 * 20000, 20);
        }
    }
}

TEST(TrvAnalogAgcTest, APeakLeavesTheWindowAfterTwoHundredFrames)
{
    CTRVAnalogAGC agc(20000, 16000);
    agc.SetCurtMicLev(20000);
    AagcCall(agc, AagcRecord(0, 0), AagcSine(30000));
    EXPECT_NEAR(agc.analogagc.peak_max, 30000, 10);
    // The loud frame and these 199 fill the window of 200, so the old peak still counts. One more
    // quiet frame pushes it out, and the maximum must then come from the quiet frames.
    for (int frame = 0; frame < 199; frame++)
        AagcCall(agc, AagcRecord(0, 0), std::vector<float>(160, 100.0f));
    EXPECT_NEAR(agc.analogagc.peak_max, 30000, 10);
    AagcCall(agc, AagcRecord(0, 0), std::vector<float>(160, 100.0f));
    EXPECT_EQ(agc.analogagc.peak_max, 100.0f);
}

TEST(TrvAnalogAgcTest, UnusableInputGivesMinusOne)
{
    CTRVAnalogAGC agc(20000, 16000);
    CTRVSignalAnalysisstruct sa = AagcRecord(0, 0);
    int step = 42;
    std::vector<float> frame(160, 1.0f);
    EXPECT_EQ(agc.AnalogAGC(&sa, &step, 160, nullptr), -1);
    EXPECT_EQ(agc.AnalogAGC(nullptr, &step, 160, frame.data()), -1);
    EXPECT_EQ(agc.AnalogAGC(&sa, &step, 100, frame.data()), -1);  // less than a frame
    EXPECT_EQ(step, 42);
    CTRVAnalogAGC noRate(20000, 0);
    EXPECT_EQ(noRate.AnalogAGC(&sa, &step, 160, frame.data()), -1);
    EXPECT_EQ(CTRVAnalogAGC::ComputePowerEnergy(nullptr, 160), -12800.0f);
    // Volumes above the 16-bit range are cut to 65535, and the return value is the one after the
    // cut.
    EXPECT_EQ(agc.SetCurtMicLev(70000), 65535ul);
}

// A module whose thread cannot be had (here: the user thread type it is
// handed next is taken) passes and analyses blocks but never applies a
// volume.
TEST(TrvAnalogAgcTest, ModuleWithoutAThreadStillPassesBlocks)
{
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    ASSERT_NE(pManager, nullptr);
    ACmThread* pTaken = nullptr;
    // Must come before the module is built. The type taken is the one after the number drawn here,
    // so nothing else may draw a type between this call and the module's construction.
    ASSERT_EQ(pManager->CreateUserTaskThread(pTaken, CCmThreadManager::TF_JOINABLE, TRUE,
                                             pManager->GetAndIncreamUserType() + 1),
              CM_OK);
    aqemod::Held<CAnalogAGCDecide> m(PRE_PROC_AFTER_AEC);
    aqemod::Held<aqemod::CRecordingModule> next;
    aqemod::CFakeCollector collector;
    ASSERT_FALSE(m->HasThread());
    m->SetInfoCollect(&collector);
    m->Connect(next.Get());
    m->Start();
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(m->OnInputData(aqemod::ConstFloat(16000, 10, 100.0f).Get(), 10), 0);
    EXPECT_EQ(next->Count(), 3u);
    // The test sets no volume, so 30000 is the module's own starting target, unchanged by the
    // three blocks.
    EXPECT_EQ(m->GetTargetVolume(), 30000u);
    EXPECT_EQ(collector.m_adjusts, 0);
    CCmThreadManager::CleanupOnlyOne();
}

}  // namespace

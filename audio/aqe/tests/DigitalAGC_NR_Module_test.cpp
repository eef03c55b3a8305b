// The digital gain module (speaker gain and microphone AGC) and the
// noise-reduction module with its pass-through denoiser.
#include <gtest/gtest.h>

#include "audio/aqe/DigitalAGC_Module.h"
#include "audio/aqe/NR_Module.h"
#include "audio/aqe/tests/AqeModuleTestTools.h"

namespace {

using namespace aqemod;

// Wires a gain module to a recorder standing next in the chain, so a test feeds dagc with
// OnInputData and reads what was handed on from next. The module is already started after
// construction, and tests set their parameters on the running module. The place picks the
// behaviour: POST_PROC_BEFORE_AEC scales by LEVEL, while PRE_PROC_AFTER_AEC runs the AGC.
struct DagcFixture {
    DagcFixture(PlaceType place) : dagc(place)
    {
        dagc->InitPara();
        dagc->Connect(next.Get());
        dagc->Start();
    }
    Held<CDigitalAGC_Module> dagc;
    Held<CRecordingModule> next;
};

TEST(DigitalAgcModuleTest, SpeakerGainScalesAndClips)
{
    // LEVEL works as a percentage and results are held to 32000 either way, not to the 16-bit
    // limits. At 300, 100 becomes 300 and 20000 would be 60000, so it ends at 32000. At 100 the
    // gain is one, yet 32767 still comes down to 32000.
    const std::vector<float> in = {100.0f, -100.0f, 20000.0f, -20000.0f, 32767.0f, -32768.0f};
    struct Case {
        int32_t level;
        std::vector<float> out;
    } cases[] = {
        {300, {300.0f, -300.0f, 32000.0f, -32000.0f, 32000.0f, -32000.0f}},
        {0, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {100, {100.0f, -100.0f, 20000.0f, -20000.0f, 32000.0f, -32000.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // A fresh module and recorder for each case keep the count at 1 and block 0 the one made
        // at this level.
        DagcFixture f(POST_PROC_BEFORE_AEC);
        int32_t level = c.level;
        f.dagc->SetPara(LEVEL, &level);
        std::vector<float> block(160, 0.0f);
        std::copy(in.begin(), in.end(), block.begin());
        ASSERT_EQ(f.dagc->OnInputData(BlockFloat(16000, block).Get(), 10), 0);
        ASSERT_EQ(f.next->Count(), 1u);
        std::vector<float> out = Floats(f.next->m_blocks[0].Get());
        ASSERT_EQ(out.size(), 160u);
        EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 6), c.out);
    }
}

// A 30 ms block above 48 kHz is brought to the module's 16 kHz whole: the
// smaller block made for it still holds the 30 ms.
TEST(DigitalAgcModuleTest, ThirtyMillisecondsAbove48kHzAreHandedOnWhole)
{
    DagcFixture f(POST_PROC_BEFORE_AEC);
    // 2880 samples at 96000 Hz are 30 ms, which at 16000 Hz must come out as 480.
    ASSERT_EQ(f.dagc->OnInputData(BlockFloat(96000, std::vector<float>(2880, 1000.0f)).Get(), 30), 0);
    ASSERT_EQ(f.next->Count(), 1u);
    EXPECT_EQ(f.next->m_blocks[0]->GetWaveFormat()->nSamplesPerSec, 16000u);
    EXPECT_EQ(Floats(f.next->m_blocks[0].Get()).size(), 480u);
}
TEST(DigitalAgcModuleTest, SwitchedOffHandsTheBlockOnAsItCame)
{
    DagcFixture f(POST_PROC_BEFORE_AEC);
    int32_t off = 0;
    f.dagc->SetPara(STATUS, &off);
    // The 44100 Hz rate shows that switching off skips the rate conversion too: the very same
    // block object arrives, still at its own rate.
    BlockPtr b = BlockFloat(44100, std::vector<float>(441, 5.0f));
    ASSERT_EQ(f.dagc->OnInputData(b.Get(), 10), 0);
    EXPECT_EQ(f.next->m_blocks[0].Get(), b.Get());
    EXPECT_EQ(b->GetWaveFormat()->nSamplesPerSec, 44100u);
}

TEST(DigitalAgcModuleTest, MicAgcDelaysByTwoMilliseconds)
{
    DagcFixture f(PRE_PROC_AFTER_AEC);
    ASSERT_EQ(f.dagc->OnInputData(ConstFloat(16000, 10, 1000.0f).Get(), 10), 0);
    std::vector<float> out = Floats(f.next->m_blocks[0].Get());
    ASSERT_EQ(out.size(), 160u);
    // Two milliseconds at 16000 Hz are 32 samples, so the first block opens with 32 zeros before
    // any of the constant input appears.
    for (int i = 0; i < 32; i++)
        ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_NE(out[100], 0.0f);
    void* gain = nullptr;
    ASSERT_EQ(f.dagc->GetPara(DAGC_GAIN, gain), 0);
    EXPECT_EQ(*static_cast<float*>(gain), 1.0f);
}

TEST(DigitalAgcModuleTest, Refusals)
{
    DagcFixture f(POST_PROC_BEFORE_AEC);
    // Each refusal has its own code: 20004 for 16-bit samples, 20003 for an unsupported length,
    // 20002 for a null block and 20001 for a stopped module.
    EXPECT_EQ(f.dagc->OnInputData(Block16(16000, std::vector<int16_t>(160)).Get(), 10), 20004);
    EXPECT_EQ(f.dagc->OnInputData(ConstFloat(16000, 10, 1).Get(), 40), 20003);
    EXPECT_EQ(f.dagc->OnInputData(nullptr, 10), 20002);
    f.dagc->Stop();
    EXPECT_EQ(f.dagc->OnInputData(ConstFloat(16000, 10, 1).Get(), 10), 20001);
    EXPECT_EQ(f.next->Count(), 0u);
    int32_t v = 1;
    EXPECT_EQ(f.dagc->SetPara(SNR, &v), 20001);
    EXPECT_EQ(f.dagc->SetPara(COMPLEXITY, &v), 20001);
    // The level is kept in 16 bits, so 70000 wraps to 70000 - 65536 = 4464.
    v = 70000;
    f.dagc->SetPara(LEVEL, &v);
    EXPECT_EQ(f.dagc->GetLevel(), (int16_t)70000);
}

TEST(NoiseReductionModuleTest, BlocksPassUnchanged)
{
    // The input block is 16000 Hz in both rounds; just the module's SAMPLERATE changes.
    for (int32_t rate : {16000, 8000}) {
        SCOPED_TRACE(rate);
        Held<CNR_Module> nr(PRE_PROC_AFTER_AEC);
        Held<CRecordingModule> next;
        CRecordingHook outHook;
        nr->InitPara();
        nr->SetPara(SAMPLERATE, &rate);
        nr->Connect(next.Get());
        nr->SetTrvMediaProc(&outHook, 0);
        nr->Start();
        std::vector<float> samples(160);
        for (size_t i = 0; i < samples.size(); i++)
            samples[i] = (float)i * 3.5f - 200.0f;
        BlockPtr b = BlockFloat(16000, samples);
        ASSERT_EQ(nr->OnInputData(b.Get(), 10), 0);
        ASSERT_EQ(next->Count(), 1u);
        // Same object and same samples: whatever the 8 kHz branch does to its copy must not reach
        // the block handed on.
        EXPECT_EQ(next->m_blocks[0].Get(), b.Get());
        EXPECT_EQ(Floats(b.Get()), samples);
        // The branch runs only at 8000 Hz; its hook sees the 8 kHz copy.
        EXPECT_EQ(outHook.m_rates, rate == 8000 ? std::vector<uint32_t>{8000} : std::vector<uint32_t>{});
    }
}

TEST(NoiseReductionModuleTest, RefusalsAndTheDenoiser)
{
    Held<CNR_Module> nr(PRE_PROC_AFTER_AEC);
    Held<CRecordingModule> next;
    nr->Connect(next.Get());
    int32_t off = 0;
    nr->SetPara(STATUS, &off);
    // The module was never started and is switched off, yet the answer is 20004, so the sample
    // type is checked before the running state.
    EXPECT_EQ(nr->OnInputData(Block16(16000, std::vector<int16_t>(160)).Get(), 10), 20004);
    EXPECT_EQ(nr->OnInputData(ConstFloat(16000, 10, 1).Get(), 10), 20001);  // stopped
    int32_t v = 3;
    EXPECT_EQ(nr->SetPara(COMPLEXITY, &v), 0);
    EXPECT_EQ(nr->SetPara(LEVEL, &v), 0);
    EXPECT_EQ(nr->GetLevel(), 3);
    EXPECT_EQ(nr->SetPara(SNR, &v), 20001);

    // The factory and its destroy call report failure as 1, not with the modules' 2000x codes.
    EXPECT_EQ(CreateITorvaSSAmask(nullptr, 2), 1);
    ITorvaSSAmask* pNr = nullptr;
    ASSERT_EQ(CreateITorvaSSAmask(&pNr, 2), 0);
    // The cast selects the float overload. A null buffer with a length of 160 succeeds because the
    // denoiser does not touch the samples.
    EXPECT_EQ(pNr->NR_Process(static_cast<float*>(nullptr), 160), 0);
    short s[4] = {1, 2, 3, 4};
    EXPECT_EQ(pNr->NR_Process(s, 4), 0);
    EXPECT_EQ(s[3], 4);
    EXPECT_EQ(DestroyITorvaSSAmask(pNr), 0);
    EXPECT_EQ(DestroyITorvaSSAmask(nullptr), 1);
}

}  // namespace

// The signal-analysis module at the path ends: float conversion, rate
// conversion, measures in the property record and the info values, and
// 16-bit delivery to the receivers at the two outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio/aqe/SignalAnalysis_Module.h"
#include "audio/aqe/tests/AqeModuleTestTools.h"
#include "audio/aqe/tests/AqeTestTools.h"

namespace {

using namespace aqemod;

class CSaPlayReceiver : public IPlaybackReceiver
{
public:
    int OnPlaybackData(CTrvAeMediaBlock* pDataBlock) override
    {
        m_blocks.push_back(pDataBlock);
        return m_result;
    }
    std::vector<BlockPtr> m_blocks;
    int m_result = 0;
};

class CSaCaptureReceiver : public ICaptureReceiver
{
public:
    int OnCaptureData(int nChannelID, CTrvAeMediaBlock* pDataBlock) override
    {
        m_channels.push_back(nChannelID);
        m_blocks.push_back(pDataBlock);
        return 0;
    }
    std::vector<int> m_channels;
    std::vector<BlockPtr> m_blocks;
};

float SaInfo(CSignalAnalysis_Module* m, InfoType type)
{
    void* p = nullptr;
    EXPECT_EQ(m->GetPara(type, p), 0);
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

int32_t SaInfoInt(CSignalAnalysis_Module* m, InfoType type)
{
    void* p = nullptr;
    EXPECT_EQ(m->GetPara(type, p), 0);
    return *static_cast<int32_t*>(p);
}

// sox's 1 kHz sine at half scale, as 16-bit samples at a rate.
std::vector<int16_t> HalfScaleSine(int rate, double seconds)
{
    return aqetest::Pcm(aqetest::Synth(rate) + "synth " + std::to_string(seconds) + " sine 1000 vol 0.5");
}

std::vector<int16_t> Slice(const std::vector<int16_t>& v, size_t from, size_t n)
{
    return std::vector<int16_t>(v.begin() + from, v.begin() + from + n);
}

TEST(SignalAnalysisModuleTest, MicInputResamplesMeasuresAndHandsOnFloat)
{
    Held<CSignalAnalysis_Module> sa(PRE_PROC_BEFORE_AEC);
    Held<CRecordingModule> next;
    sa->InitPara();
    sa->Connect(next.Get());
    sa->Start();
    const std::vector<int16_t> sine48 = HalfScaleSine(48000, 0.2);
    ASSERT_GE(sine48.size(), 9600u);
    for (int k = 0; k < 10; k++)
        ASSERT_EQ(sa->OnInputData(Block16(48000, Slice(sine48, 480 * k, 480)).Get(), 10), 0);
    ASSERT_EQ(next->Count(), 10u);
    CTrvAeMediaBlock* out = next->m_blocks.back().Get();
    EXPECT_EQ(out->GetProperty()->dataType, AE_FLOAT_32_TYPE);
    EXPECT_EQ(out->GetWaveFormat()->nSamplesPerSec, 16000u);
    EXPECT_EQ(next->m_bytes.back().size(), 640u);
    // Half scale: -6 dB peak, -9 dB mean square, with the microphone
    // filtering in between.
    EXPECT_NEAR(out->GetProperty()->dwEnerge, -9.03f, 1.5f);
    EXPECT_EQ(out->GetProperty()->bZero, 0);
    EXPECT_EQ(out->GetProperty()->bSaturated, 0);
    EXPECT_EQ(SaInfoInt(sa.Get(), ZERO_FIG), 0);

    // The engine moves the microphone rate to 16 kHz: blocks are still
    // filtered and measured, in frames of the new rate.
    int32_t rate = 16000;
    sa->SetPara(SAMPLERATE, &rate);
    const std::vector<int16_t> sine16 = HalfScaleSine(16000, 0.1);
    for (int k = 0; k < 5; k++)
        ASSERT_EQ(sa->OnInputData(Block16(16000, Slice(sine16, 160 * k, 160)).Get(), 10), 0);
    out = next->m_blocks.back().Get();
    EXPECT_EQ(out->GetWaveFormat()->nSamplesPerSec, 16000u);
    EXPECT_NEAR(out->GetProperty()->dwEnerge, -9.03f, 1.5f);

    // Digital silence.
    for (int k = 0; k < 3; k++)
        ASSERT_EQ(sa->OnInputData(Block16(16000, std::vector<int16_t>(160, 0)).Get(), 10), 0);
    EXPECT_EQ(next->m_blocks.back()->GetProperty()->bZero, 1);
    EXPECT_EQ(SaInfoInt(sa.Get(), ZERO_FIG), 1);
    EXPECT_EQ(SaInfoInt(sa.Get(), VAD_FIG), 0);
}

// A change of the module rate between blocks sets the microphone analysis
// up again in frames of the new rate: a tone after silence at the old rate
// reads as a tone at its level, not as the silence before it.
TEST(SignalAnalysisModuleTest, TheMicrophoneAnalysisFollowsAChangeOfRate)
{
    const struct {
        int32_t from, to;
    } kCases[] = {{16000, 48000}, {48000, 16000}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        Held<CSignalAnalysis_Module> sa(PRE_PROC_BEFORE_AEC);
        Held<CRecordingModule> next;
        sa->InitPara();
        sa->Connect(next.Get());
        int32_t rate = c.from;
        sa->SetPara(SAMPLERATE, &rate);
        sa->Start();
        for (int k = 0; k < 5; k++)
            ASSERT_EQ(sa->OnInputData(Block16(c.from, std::vector<int16_t>(c.from / 100, 0)).Get(), 10), 0);
        ASSERT_EQ(SaInfoInt(sa.Get(), ZERO_FIG), 1);
        rate = c.to;
        sa->SetPara(SAMPLERATE, &rate);
        const size_t block = c.to / 50;
        const std::vector<int16_t> sine = HalfScaleSine(c.to, 0.2);
        for (int k = 0; k < 5; k++)
            ASSERT_EQ(sa->OnInputData(Block16(c.to, Slice(sine, block * k, block)).Get(), 20), 0);
        ASSERT_EQ(next->Count(), 10u);
        const TRVAEAudioProperty* p = next->m_blocks.back()->GetProperty();
        EXPECT_EQ(next->m_blocks.back()->GetWaveFormat()->nSamplesPerSec, (DWORD)c.to);
        EXPECT_EQ(p->bZero, 0);
        EXPECT_NEAR(p->dwEnerge, -9.03f, 1.5f);
        EXPECT_EQ(SaInfoInt(sa.Get(), ZERO_FIG), 0);
    }
}

// A 16-bit block without room for its float samples goes nowhere: handed on
// in 16 bits, the far-end buffer would join its bytes to float blocks.
TEST(SignalAnalysisModuleTest, ABlockThatCannotBeWidenedIsNotHandedOn)
{
    Held<CSignalAnalysis_Module> sa(POST_PROC_BEFORE_AEC);
    Held<CRecordingModule> next;
    sa->Connect(next.Get());
    sa->Start();
    BlockPtr tight = Block16(48000, {}, 960);
    const std::vector<int16_t> fill(tight->GetWriteSpace() / 2, 1000);
    ASSERT_GE(fill.size(), 480u);
    std::memcpy(tight->GetWritePtr(), fill.data(), fill.size() * 2);
    tight->AdvanceWritePtr(fill.size() * 2);
    EXPECT_NE(sa->OnInputData(tight.Get(), 10), 0);
    EXPECT_EQ(next->Count(), 0u);
    ASSERT_EQ(sa->OnInputData(Block16(48000, std::vector<int16_t>(480, 1000)).Get(), 10), 0);
    EXPECT_EQ(next->Count(), 1u);
}

TEST(SignalAnalysisModuleTest, SwitchedOffItConvertsButDoesNotMeasure)
{
    Held<CSignalAnalysis_Module> sa(POST_PROC_BEFORE_AEC);
    Held<CRecordingModule> next;
    sa->Connect(next.Get());
    int32_t off = 0;
    sa->SetPara(STATUS, &off);
    sa->Start();
    BlockPtr b = Block16(16000, std::vector<int16_t>(160, 1000));
    b->GetProperty()->dwEnerge = 12.0f;
    ASSERT_EQ(sa->OnInputData(b.Get(), 10), 0);
    ASSERT_EQ(next->Count(), 1u);
    EXPECT_EQ(next->m_blocks[0].Get(), b.Get());  // same rate: converted in place
    EXPECT_EQ(b->GetProperty()->dataType, AE_FLOAT_32_TYPE);
    EXPECT_EQ(b->GetProperty()->dwEnerge, 12.0f);
    EXPECT_EQ(Floats(b.Get())[0], 1000.5f);
    EXPECT_EQ(SaInfo(sa.Get(), AUDIO_LEVEL), -100.0f);
}

TEST(SignalAnalysisModuleTest, SpeakerOutputDeliversSixteenBitAtTheDeviceRate)
{
    Held<CSignalAnalysis_Module> sa(POST_PROC_AFTER_AEC);
    int32_t rate = 48000;
    sa->SetPara(SAMPLERATE, &rate);
    CSaPlayReceiver receiver;
    sa->Start();
    // Without a receiver the block is processed and measured.
    ASSERT_EQ(sa->OnInputData(BlockFloat(16000, std::vector<float>(160, 8000.5f)).Get(), 10), 0);
    EXPECT_GT(SaInfo(sa.Get(), AUDIO_LEVEL), -100.0f);

    ASSERT_EQ(sa->SetPlayReceiver(&receiver), 0);
    const std::vector<int16_t> sine16 = HalfScaleSine(16000, 0.05);
    for (int k = 0; k < 3; k++)
        ASSERT_EQ(sa->OnInputData(Block16(16000, Slice(sine16, 160 * k, 160)).Get(), 10), 0);
    ASSERT_EQ(receiver.m_blocks.size(), 3u);
    CTrvAeMediaBlock* out = receiver.m_blocks.back().Get();
    EXPECT_EQ(out->GetProperty()->dataType, AE_SHORT_16_TYPE);
    EXPECT_EQ(out->GetWaveFormat()->nSamplesPerSec, 48000u);
    EXPECT_EQ(out->GetWaveFormat()->nBlockAlign, 2);
    EXPECT_EQ(out->GetLeftLength(), 960u);
    // Hundredths of a dB on the speaker side; the level meter rises fast.
    EXPECT_NEAR(out->GetProperty()->dwEnerge / 100, -9.03f, 2.0f);
    EXPECT_NEAR(SaInfo(sa.Get(), AUDIO_LEVEL), -9.03f, 2.0f);

    receiver.m_result = 5;
    EXPECT_EQ(sa->OnInputData(Block16(16000, Slice(sine16, 480, 160)).Get(), 10), 20001);

    CSaPlayReceiver other;
    EXPECT_EQ(sa->RmvPlayReceiver(&other), 20001);
    EXPECT_EQ(sa->RmvPlayReceiver(&receiver), 0);
    EXPECT_EQ(sa->RmvPlayReceiver(&receiver), 0);
}

// Where only the level is taken, the analysis still hands on a new block of
// the length, for a block of exactly the length as for a longer one.
TEST(SignalAnalysisModuleTest, ALevelOnlyAnalysisHandsOnANewBlockOfTheLength)
{
    Held<CSignalAnalysis_Module> sa(POST_PROC_AFTER_AEC);
    int32_t rate = 48000;
    sa->SetPara(SAMPLERATE, &rate);
    CSaPlayReceiver receiver;
    ASSERT_EQ(sa->SetPlayReceiver(&receiver), 0);
    sa->Start();
    BlockPtr exact = BlockFloat(48000, std::vector<float>(480, 8000.5f));
    ASSERT_EQ(sa->OnInputData(exact.Get(), 10), 0);
    BlockPtr longer = BlockFloat(48000, std::vector<float>(720, 8000.5f));
    ASSERT_EQ(sa->OnInputData(longer.Get(), 10), 0);
    ASSERT_EQ(receiver.m_blocks.size(), 2u);
    EXPECT_NE(receiver.m_blocks[0].Get(), exact.Get());
    EXPECT_NE(receiver.m_blocks[1].Get(), longer.Get());
    for (const BlockPtr& b : receiver.m_blocks) {
        EXPECT_EQ(Shorts(b.Get()), std::vector<int16_t>(480, 8000));
        EXPECT_NEAR(b->GetProperty()->dwEnerge / 100, -12.3f, 0.5f);  // 8000.5 of 32767, smoothed
    }
}

TEST(SignalAnalysisModuleTest, MicOutputCutsToTheBlockLengthForTheCaptureReceiver)
{
    Held<CSignalAnalysis_Module> sa(PRE_PROC_AFTER_AEC);
    int32_t off = 0;
    sa->SetPara(STATUS, &off);
    CSaCaptureReceiver receiver;
    sa->SetCaptReceiver(&receiver);
    sa->SetChannelID(10);
    sa->Start();
    // 15 ms of audio offered as 10 ms: 10 ms are delivered.
    ASSERT_EQ(sa->OnInputData(BlockFloat(16000, std::vector<float>(240, -3.0f)).Get(), 10), 0);
    ASSERT_EQ(receiver.m_blocks.size(), 1u);
    EXPECT_EQ(receiver.m_channels[0], 10);
    EXPECT_EQ(Shorts(receiver.m_blocks[0].Get()), std::vector<int16_t>(160, -3));
}

TEST(SignalAnalysisModuleTest, RefusalsAndParameterKeys)
{
    Held<CSignalAnalysis_Module> sa(PRE_PROC_BEFORE_AEC);
    Held<CRecordingModule> next;
    sa->Connect(next.Get());
    BlockPtr b = Block16(16000, std::vector<int16_t>(160, 1));
    EXPECT_EQ(sa->OnInputData(b.Get(), 10), 20001);  // stopped
    EXPECT_EQ(next->Count(), 0u);
    EXPECT_EQ(sa->OnInputData(nullptr, 10), 20002);
    EXPECT_EQ(sa->OnInputData(b.Get(), 25), 20003);
    int32_t v = 1;
    EXPECT_EQ(sa->SetPara(BUFFER_LEN, &v), 20001);
    EXPECT_EQ(sa->SetPara(SNR, nullptr), 20002);
    EXPECT_EQ(sa->SetPara(LEVEL, &v), 20001);
    EXPECT_EQ(sa->GetPlace(), PRE_PROC_BEFORE_AEC);
    EXPECT_EQ(SaInfo(sa.Get(), NOISE_LEVEL), -100.0f);
    EXPECT_EQ(sa->DoSignalAnalysis(b.Get(), b.Get(), 10), 20004);
}

}  // namespace

// Echo cancellation through the quality engine's graph: the far end is
// pulled on the raw road (the playback object asks the engine for 10 ms, the
// speaker path fills the far-end buffer and hands 48 kHz audio back), its
// simulated room echo comes back as 48 kHz microphone blocks, and the record
// side's 16 kHz blocks must hold the echo far below the echo-only input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/aqe/TrvAeAQE.h"
#include "audio/aqe/tests/AqeModuleTestTools.h"
#include "audio/aqe/tests/AqeTestTools.h"
#include "audio/device/TrvAeAudioPlayback.h"

namespace {

using namespace aqemod;

// The mixer's tick: 10 ms of 16 kHz far-end speech per tick.
class CSpeechMixer : public IUnifiedTimer
{
public:
    CSpeechMixer(IPlaybackReceiver* pOut, std::vector<int16_t> speech) : m_pOut(pOut), m_speech(std::move(speech)) {}
    void OnUnifiedTimer() override
    {
        std::vector<int16_t> v(160, 0);
        for (int i = 0; i < 160 && m_pos < m_speech.size(); ++i)
            v[i] = m_speech[m_pos++];
        BlockPtr b = Block16(16000, v);
        m_pOut->OnPlaybackData(b.Get());
    }
    void SetTimerInterval(unsigned long) override {}

private:
    IPlaybackReceiver* m_pOut;
    std::vector<int16_t> m_speech;
    size_t m_pos = 0;
};

// Keeps the record side's samples (16-bit or float on the 16-bit scale).
class CRecordSink : public ICaptureReceiver
{
public:
    int OnCaptureData(int, CTrvAeMediaBlock* pDataBlock) override
    {
        m_rate = pDataBlock->GetWaveFormat()->nSamplesPerSec;
        if (pDataBlock->GetProperty()->dataType == AE_FLOAT_32_TYPE)
            for (float f : Floats(pDataBlock))
                m_samples.push_back(f);
        else
            for (int16_t s : Shorts(pDataBlock))
                m_samples.push_back(s);
        return 0;
    }
    std::vector<float> m_samples;
    DWORD m_rate = 0;
};

} // namespace

TEST(AecGraph, RecordSideHoldsTheEchoFarBelowTheInput)
{
    std::vector<int16_t> speech = aqetest::Pcm(
        "espeak-ng --stdout 'The birch canoe slid on the smooth planks. Glue the sheet to the dark blue "
        "background. It is easy to tell the depth of a well.' | sox -R -t wav - " +
        aqetest::Raw(16000) + " - gain -n -6");
    ASSERT_GT(speech.size(), size_t(4 * 16000));
    speech.resize(5 * 16000, 0);

    CTRVAE_AQE aqe;
    CTrvAeAudioPlayback playback;
    CSpeechMixer mixer(&aqe, speech);
    CRecordSink record;
    ASSERT_EQ(0, aqe.Initial());
    ASSERT_EQ(0, aqe.SetSinkPlaybackData(&playback));
    ASSERT_EQ(0, aqe.SetSinkCaptureData(&record));
    aqe.AddPlaybackTimer(&mixer);
    ASSERT_EQ(0, aqe.StartWork());
    playback.SetAQE(&aqe);

    // A room of a few reflections, 40 to 60 ms late, at 48 kHz.
    struct Tap { int delay; float gain; };
    const Tap room[] = {{1920, 0.5f}, {2160, 0.25f}, {2496, 0.12f}, {2880, 0.06f}};
    std::vector<float> spk48, echo48;
    std::vector<unsigned char> raw(960);
    const int steps = 500;
    for (int step = 0; step < steps; ++step) {
        int outSize = 0;
        playback.GetPlayBackRawData(raw.data(), 960, outSize);
        std::vector<int16_t> pulled(480, 0);
        std::memcpy(pulled.data(), raw.data(), std::min(outSize, 960));
        spk48.insert(spk48.end(), pulled.begin(), pulled.end());
        std::vector<int16_t> mic(480);
        for (int i = 0; i < 480; ++i) {
            const size_t n = size_t(step) * 480 + i;
            float e = 0.0f;
            for (const Tap& t : room)
                if (n >= size_t(t.delay))
                    e += t.gain * spk48[n - t.delay];
            echo48.push_back(e);
            mic[i] = static_cast<int16_t>(std::lround(e));
        }
        BlockPtr block = Block16(48000, mic);
        block->GetProperty()->bIsCapture = 1;
        ASSERT_EQ(0, aqe.OnCaptureData(0, block.Get()));
    }
    aqe.StopWork();
    aqe.RemoveSinkCaptureData(&record);
    aqe.RemoveSinkPlaybackData(&playback);
    aqe.Unload();

    ASSERT_EQ(16000u, record.m_rate);
    ASSERT_GE(record.m_samples.size(), size_t(steps * 160));
    // Last two seconds: echo-only input against what the record side got.
    double in = 0, out = 0;
    for (size_t n = echo48.size() - 2 * 48000; n < echo48.size(); ++n)
        in += double(echo48[n]) * echo48[n] / 3.0; // per 16 kHz sample
    for (size_t n = record.m_samples.size() - 2 * 16000; n < record.m_samples.size(); ++n)
        out += double(record.m_samples[n]) * record.m_samples[n];
    ASSERT_GT(in, 0.0);
    const double db = 10 * std::log10((out + 1e-9) / in);
    std::printf("echo on the record side against the echo-only input: %.1f dB\n", db);
    EXPECT_LT(db, -15.0);
}

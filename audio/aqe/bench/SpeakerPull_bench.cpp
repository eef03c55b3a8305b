// The raw pull through the real speaker path as a multiple of real time:
// the playback object asks the quality engine for 10 ms, the engine ticks a
// mixer that pushes one 16 kHz block of a tone through the speaker modules,
// and the 48 kHz result comes back into the playback object's queue.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/aqe/TrvAeAQE.h"
#include "audio/device/TrvAeAudioPlayback.h"
#include "cmake/BenchMediaTime.h"

namespace {

class CBenchMixer : public IUnifiedTimer
{
public:
    explicit CBenchMixer(IPlaybackReceiver* pOut) : m_pOut(pOut)
    {
        for (size_t i = 0; i < m_tone.size(); ++i)
            m_tone[i] = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 1000.0 * i / 16000.0));
    }
    void OnUnifiedTimer() override
    {
        CTrvAeMediaBlock* pBlock = new CTrvAeMediaBlock(12000);
        pBlock->AddRef();
        CBaseModule::SetWaveFormat(pBlock->GetWaveFormat(), 20, 1, 1, 16000, 32000, 2, 16);
        std::memcpy(pBlock->GetWritePtr(), m_tone.data(), 320);
        pBlock->AdvanceWritePtr(320);
        m_pOut->OnPlaybackData(pBlock);
        pBlock->Release();
    }
    void SetTimerInterval(unsigned long) override {}

private:
    IPlaybackReceiver* m_pOut;
    std::vector<int16_t> m_tone = std::vector<int16_t>(160);
};

void BM_RawPullThroughSpeakerPath(benchmark::State& state)
{
    CTRVAE_AQE aqe;
    CTrvAeAudioPlayback playback;
    CBenchMixer mixer(&aqe);
    aqe.Initial();
    aqe.SetSinkPlaybackData(&playback);
    aqe.AddPlaybackTimer(&mixer);
    aqe.StartWork();
    playback.SetAQE(&aqe);
    std::vector<unsigned char> out(960);
    int outSize = 0;
    const BenchMediaTime media;
    for (auto _ : state) {
        playback.GetPlayBackRawData(out.data(), 960, outSize);
        benchmark::DoNotOptimize(out.data());
    }
    // 10 ms of audio per pull.
    media.SetMultiple(state, "x_realtime", 0.01 * static_cast<double>(state.iterations()));
    aqe.StopWork();
    aqe.RemoveSinkPlaybackData(&playback);
    aqe.Unload();
}
BENCHMARK(BM_RawPullThroughSpeakerPath)->Unit(benchmark::kMicrosecond);

}  // namespace

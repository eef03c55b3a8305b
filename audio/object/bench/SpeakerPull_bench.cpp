// The raw pull through the real speaker path as a multiple of real time:
// the playback object asks the quality engine for 10 ms, the engine ticks a
// mixer that pushes one 16 kHz block of a tone through the speaker modules,
// and the 48 kHz result comes back into the playback object's queue.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/aqe/TrvAeAQE.h"
#include "audio/aqe/tests/ToneMixer.h"
#include "audio/device/TrvAeAudioPlayback.h"
#include "cmake/BenchMediaTime.h"

namespace {

void BM_RawPullThroughSpeakerPath(benchmark::State& state)
{
    CTRVAE_AQE aqe;
    CTrvAeAudioPlayback playback;
    CAqeToneMixer mixer(&aqe, 1000.0, 16000.0);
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

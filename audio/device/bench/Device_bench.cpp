// Stop latency of the driver threads: how long StopCapture and StopPlayback
// take over 100 start/stop cycles on ALSA's "default" PCM, which a private
// home's .asoundrc routes to the file plugin over "null" (no sound card).
// Run by hand: bench/audio_device_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "audio/device/TrvAeAudioPlatform.h"
#include "testing/TestTempFolder.h"

namespace {

// Points HOME at a fresh folder with the routing .asoundrc before main; the
// folder goes as the process ends.
struct PrivateHome
{
    PrivateHome()
    {
        std::ofstream rc(home + "/.asoundrc");
        rc << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" << home
           << "/play.raw\"\n  infile \"" << home << "/capture.raw\"\n  format \"raw\"\n}\n";
        rc.close();
        std::ofstream(home + "/capture.raw") << std::string(96000, '\0');
        setenv("HOME", home.c_str(), 1);
    }
    const CTestTempFolder folder{"trvae_device_bench_"};
    const std::string home = folder.Path();
} g_home;

TrvAEdeviceID DefaultPcm()
{
    TrvAEdeviceID id;
    id.sFriendlyName = "default";
    id.sCoreID = "0x100";
    id.sInterfaceID = "default";
    return id;
}

TRVWAVEFORMAT Format()
{
    TRVWAVEFORMAT f = {20, 1, 1, 48000, 96000, 2, 16};
    return f;
}

class NullCapture : public ITrvAeAudioDataSink
{
public:
    void OnData(unsigned char*, int) override {}
};

class SilentPlayback : public ITrvAeAudioPlaybackDataSink
{
public:
    int OnNeedData(unsigned char* pData, int nLen) override
    {
        std::memset(pData, 0, static_cast<size_t>(nLen));
        return nLen;
    }
};

template <class Start, class Stop>
void MeasureStops(benchmark::State& state, Start start, Stop stop)
{
    double worst = 0;
    for (auto _ : state) {
        if (start() != 0) {
            state.SkipWithError("start failed");
            break;
        }
        // Let the thread settle into its loop at a random point of a block.
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + 97 * (state.iterations() % 50)));
        const auto t0 = std::chrono::steady_clock::now();
        stop();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        worst = std::max(worst, s);
        state.SetIterationTime(s);
    }
    state.counters["worst_ms"] = worst * 1000.0;
}

void BM_CaptureStopLatency(benchmark::State& state)
{
    ITrvAeAudioCapturePlatform* cap = nullptr;
    TrvAeCreateCapturePlatform(&cap);
    NullCapture sink;
    const TrvAEdeviceID id = DefaultPcm();
    const TRVWAVEFORMAT f = Format();
    cap->SetSink(&sink);
    cap->SetDevice(&id);
    if (cap->OpenDevice(&f) != 0)
        state.SkipWithError("no default PCM");
    else
        MeasureStops(state, [&] { return cap->StartCapture(); }, [&] { cap->StopCapture(); });
    TrvAeDestroyCapturePlatform(cap);
}

void BM_PlaybackStopLatency(benchmark::State& state)
{
    ITrvAeAudioPlayPlatform* play = nullptr;
    TrvAeCreatePlaybackPlatform(&play);
    SilentPlayback sink;
    const TrvAEdeviceID id = DefaultPcm();
    const TRVWAVEFORMAT f = Format();
    play->SetSink(&sink);
    play->SetDevice(&id);
    if (play->OpenDevice(&f) != 0)
        state.SkipWithError("no default PCM");
    else
        MeasureStops(state, [&] { return play->StartPlayback(); }, [&] { play->StopPlayback(); });
    TrvAeDestroyPlaybackPlatform(play);
}

}  // namespace

BENCHMARK(BM_CaptureStopLatency)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaybackStopLatency)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

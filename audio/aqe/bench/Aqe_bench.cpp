// Speed of the quality engine's building blocks as multiples of real time
// (the x_realtime counter: seconds of audio handled per second of processor
// time): the resampler in 10 ms blocks, the voice activity detector in
// 240-sample frames, the play-speed object over a minute of 16 kHz at 1.1,
// and the speaker path's first modules as a share of a 10 ms block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/aqe/Buffer_Module.h"
#include "audio/aqe/DigitalAGC_Module.h"
#include "audio/aqe/SignalAnalysis_Module.h"
#include "audio/aqe/SpeedM.h"
#include "audio/aqe/TorvaClientVad.h"
#include "audio/aqe/TrvResample.h"
#include "audio/engine/tests/TrvAeAllocCount.h"
#include "cmake/BenchMediaTime.h"

namespace {

// Speech-like test signal: a gliding harmonic tone with a little noise.
std::vector<short> Voice(int rate, int n)
{
    std::vector<short> x(n);
    uint32_t seed = 1;
    double phase = 0;
    for (int i = 0; i < n; i++) {
        const double f0 = 150.0 + 50.0 * std::sin(2 * M_PI * 0.7 * i / rate);
        phase += 2 * M_PI * f0 / rate;
        seed = seed * 1103515245u + 12345u;
        x[i] = (short)(6000.0 * std::sin(phase) + 3000.0 * std::sin(2 * phase) + 1500.0 * std::sin(3 * phase) +
                       (int)(seed >> 23) - 256);
    }
    return x;
}

void SetRealTime(benchmark::State& state, const BenchMediaTime& media, double secondsPerIteration)
{
    media.SetMultiple(state, "x_realtime", secondsPerIteration * (double)state.iterations());
}

void BM_Resample(benchmark::State& state)
{
    const int in = (int)state.range(0), out = (int)state.range(1);
    trvaqe::CtrvResample rs(in, out);
    const std::vector<short> x = Voice(in, in / 100);
    std::vector<short> y(out / 100);
    const BenchMediaTime media;
    for (auto _ : state) {
        rs.resample(const_cast<short*>(x.data()), in / 100, y.data(), out / 100);
        benchmark::DoNotOptimize(y.data());
    }
    SetRealTime(state, media, 0.01);
}
BENCHMARK(BM_Resample)->Args({48000, 16000})->Args({16000, 48000})->Args({44100, 16000})->Args({8000, 16000});

void BM_Vad(benchmark::State& state)
{
    const int rate = (int)state.range(0);
    CTorvaClientVad vad;
    const std::vector<short> x = Voice(rate, 240 * 100);
    size_t at = 0;
    const BenchMediaTime media;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vad.Vad_Process(&x[at], 240));
        at = (at + 240) % x.size();
    }
    SetRealTime(state, media, 240.0 / rate);
}
BENCHMARK(BM_Vad)->Arg(8000)->Arg(16000);

// One iteration: 60 s of 16 kHz voice at speed 1.1 in 20 ms frames, read
// back after each frame as a playback channel does.
void BM_SpeedM60s(benchmark::State& state)
{
    const std::vector<short> x = Voice(16000, 16000 * 60);
    std::vector<short> out(960);
    ISpeedM* s = CreateISpeedMInst(16000);
    const BenchMediaTime media;
    for (auto _ : state) {
        s->Reset();
        for (size_t at = 0; at + 320 <= x.size(); at += 320) {
            s->Process(const_cast<short*>(&x[at]), 320, 1.1f, 1);
            while (s->GetData(out.data(), 60) > 0) {
            }
        }
    }
    DeleteISpeedMInst(s);
    SetRealTime(state, media, 60.0);
}
BENCHMARK(BM_SpeedM60s)->Unit(benchmark::kMillisecond);

}  // namespace

// The speaker path's front in 10 ms blocks of 16 kHz: signal analysis
// (float conversion and level), the digital gain at LEVEL 100 and the
// far-end buffer, drained by 10 ms as the echo canceller does. Reports the
// time as a share of the block's 10 ms and heap allocations per block once
// warm (the blocks come from the engine's pool).
void BM_SpeakerPathFront(benchmark::State& state)
{
    CCmComAutoPtr<CBaseModule> sa(new CSignalAnalysis_Module(POST_PROC_BEFORE_AEC));
    CCmComAutoPtr<CBaseModule> dagc(new CDigitalAGC_Module(POST_PROC_BEFORE_AEC));
    CCmComAutoPtr<CBaseModule> buffer(new CBuffer_Module(POST_PROC_BEFORE_AEC));
    sa->InitPara();
    dagc->InitPara();
    sa->Connect(dagc.Get());
    dagc->Connect(buffer.Get());
    sa->Start();
    dagc->Start();
    buffer->Start();
    CBuffer_Module* pBuffer = static_cast<CBuffer_Module*>(buffer.Get());
    const std::vector<short> x = Voice(16000, 16000);
    size_t at = 0;
    auto oneBlock = [&] {
        CAeComAutoPtr<CTrvAeMediaBlock> b(new CTrvAeMediaBlock(12000));
        CBaseModule::SetWaveFormat(b->GetWaveFormat(), 20, 1, 1, 16000, 32000, 2, 16);
        b->GetProperty()->dataType = AE_SHORT_16_TYPE;
        b->GetProperty()->bVAD = 1;
        std::memcpy(b->GetWritePtr(), &x[at], 320);
        b->AdvanceWritePtr(320);
        at = (at + 160) % (x.size() - 160);
        sa->OnInputData(b.Get(), 10);
        CAeComAutoPtr<CTrvAeMediaBlock> out;
        pBuffer->TakeData(out, 10);
        benchmark::DoNotOptimize(out.Get());
    };
    for (int i = 0; i < 100; i++)
        oneBlock();
    const bool bCounting = TrvAeAllocCount::Available();
    const uint64_t before = TrvAeAllocCount::Count();
    const BenchMediaTime media;
    for (auto _ : state)
        oneBlock();
    const uint64_t allocations = TrvAeAllocCount::Count() - before;
    state.counters["allocs_per_block"] =
        bCounting ? static_cast<double>(allocations) / static_cast<double>(state.iterations()) : -1.0;
    media.SetShare(state, "pct_of_block", 0.01 * (double)state.iterations());
}
BENCHMARK(BM_SpeakerPathFront);

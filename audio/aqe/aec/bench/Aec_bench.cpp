// Speed of the echo canceller's parts per 10 ms frame, as a share of the
// frame (pct_of_frame), with heap allocations per frame where they can be
// counted (-1 otherwise).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/aqe/aec/AEC.h"
#include "audio/aqe/aec/DelayEstimator.h"
#include "audio/aqe/aec/FilterBank.h"
#include "audio/aqe/aec/SubbandAdap.h"
#include "audio/engine/tests/TrvAeAllocCount.h"
#include "cmake/BenchMediaTime.h"

namespace {

// Turns a finished loop's totals into the per-frame figures that the benchmarks below report. Each
// of them builds its objects and input first, reads the allocation count, runs one frame per
// iteration and calls this last, because the iteration count is final only after the loop.
void FrameCounters(benchmark::State& state, const BenchMediaTime& media, uint64_t allocations, bool counting)
{
    // Divides as doubles so that rare allocations still show: 3 in 1000 iterations give 0.003.
    state.counters["allocs_per_frame"] =
        counting ? static_cast<double>(allocations) / static_cast<double>(state.iterations()) : -1.0;
    // Each iteration stands for 10 ms of audio, so 500 iterations count as 5 s.
    media.SetShare(state, "pct_of_frame", 0.01 * (double)state.iterations());
}

// One analysis of a 10 ms frame and one synthesis of the spectrum.
void BM_FilterBank(benchmark::State& state)
{
    const int fs = (int)state.range(0);
    trvaqe::CAnalysis ana(fs, 10.0f, 16.0f);
    trvaqe::CSynthesis syn(fs, 10.0f, 16.0f);
    const int n = ana.FrameSize(), l = ana.FFTLen();
    std::vector<float> in(n), spec(l), out(n);
    // The two sines peak below 0.4, inside a full scale of 1.
    for (int i = 0; i < n; ++i)
        in[i] = 0.3f * std::sin(0.05f * i) + 0.1f * std::sin(1.3f * i);
    const bool counting = TrvAeAllocCount::Available();
    // Read after the objects and vectors exist, so their allocations stay out of the result.
    const uint64_t before = TrvAeAllocCount::Count();
    const BenchMediaTime media;
    for (auto _ : state) {
        ana.analyse_process(in.data(), spec.data());
        syn.Synth_process(spec.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // The difference is computed before the call is entered, so allocations made while storing the
    // counters are not included.
    FrameCounters(state, media, TrvAeAllocCount::Count() - before, counting);
}
BENCHMARK(BM_FilterBank)->Arg(16000)->Arg(48000);

// One bulk-delay estimation and two double-talk detectors on a frame's spectra.
void BM_DelayAndDoubleTalk(benchmark::State& state)
{
    // The arrays span 16 ms, 256 values at 16000 and 768 at 48000, though each iteration is still
    // charged as 10 ms.
    const int fs = (int)state.range(0), l = fs * 16 / 1000;
    trvaqe::CDelay est(fs, 16.0f, 50, 20, 0, 0);
    trvaqe::CDTDetector low(fs, 15, 4, 32, 10, 10.0f), high(fs, 15, 33, 60, 10, 10.0f);
    std::vector<float> mic(l), far(l), spk(l);
    uint32_t seed = 7;
    for (int i = 0; i < l; ++i) {
        // The unsigned product wraps modulo 2^32, and the fixed seed gives every run the same
        // input.
        seed = seed * 1103515245u + 12345u;
        // The upper 24 bits fit a float exactly; divided by 2^24 and shifted, they lie in [-0.5,
        // 0.5).
        far[i] = (float)(seed >> 8) / 16777216.0f - 0.5f;
        mic[i] = 0.5f * far[i];
    }
    const bool counting = TrvAeAllocCount::Available();
    const uint64_t before = TrvAeAllocCount::Count();
    const BenchMediaTime media;
    for (auto _ : state) {
        // Restores the far end before the estimator gets it through a writable pointer. The sizes
        // match, so the copy allocates nothing, but its time is measured. Both detectors then read
        // spk as the estimator left it.
        spk = far;
        benchmark::DoNotOptimize(est.DelayEstimation(mic.data(), spk.data()));
        benchmark::DoNotOptimize(low.process(spk.data(), mic.data(), 1));
        benchmark::DoNotOptimize(high.process(spk.data(), mic.data(), 1));
    }
    FrameCounters(state, media, TrvAeAllocCount::Count() - before, counting);
}
BENCHMARK(BM_DelayAndDoubleTalk)->Arg(16000)->Arg(48000);

// One frame of the sub-band adaptive filter, adapting (far end active).
void BM_SubbandAdap(benchmark::State& state)
{
    const int fs = (int)state.range(0), l = fs * 16 / 1000;
    trvaqe::CSubbandAdap adap(fs, 16.0f);
    std::vector<float> mic(l), far(l), err(l), est(l);
    uint32_t seed = 11;
    for (int i = 0; i < l; ++i) {
        seed = seed * 1103515245u + 12345u;
        far[i] = (float)(seed >> 8) / 16777216.0f - 0.5f;
        // The echo is the far end scaled by 0.4, with no delay between them.
        mic[i] = 0.4f * far[i];
    }
    trvaqe::Aec_data d;
    d.farVAD = 1;
    const bool counting = TrvAeAllocCount::Available();
    const uint64_t before = TrvAeAllocCount::Count();
    const BenchMediaTime media;
    for (auto _ : state) {
        adap.process(far.data(), mic.data(), err.data(), est.data(), 2, d);
        benchmark::DoNotOptimize(err.data());
    }
    FrameCounters(state, media, TrvAeAllocCount::Count() - before, counting);
}
BENCHMARK(BM_SubbandAdap)->Arg(16000)->Arg(48000);

// One 10 ms frame through the whole canceller, echo present and adapting.
void BM_Canceller(benchmark::State& state)
{
    const int fs = (int)state.range(0), n = fs / 100;
    trvaqe::CAEC aec(fs, 16.0f, 10.0f, 32768.0f);
    std::vector<float> far(n), mic(n), out(n), farCopy(n), micCopy(n);
    uint32_t seed = 5;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Dividing 24 bits by 1024 gives 0 up to just under 16384, so samples lie in [-8192,
        // 8192), a quarter of the 32768 scale passed to the canceller.
        far[i] = (float)(seed >> 8) / 1024.0f - 8192.0f;
        mic[i] = 0.5f * far[i];
    }
    const bool counting = TrvAeAllocCount::Available();
    const uint64_t before = TrvAeAllocCount::Count();
    const BenchMediaTime media;
    for (auto _ : state) {
        // Both inputs are refreshed so that every iteration starts from the same samples, while
        // the canceller keeps its state from frame to frame.
        farCopy = far;
        micCopy = mic;
        benchmark::DoNotOptimize(aec.process(micCopy.data(), farCopy.data(), out.data(), n, n, 0));
    }
    FrameCounters(state, media, TrvAeAllocCount::Count() - before, counting);
}
BENCHMARK(BM_Canceller)->Arg(16000)->Arg(48000);

} // namespace

// Speed of the echo canceller's parts per 10 ms frame, as a share of the
// frame (pct_of_frame), with heap allocations per frame where they can be
// counted (-1 otherwise).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/aqe/aec/FilterBank.h"
#include "audio/engine/tests/TrvAeAllocCount.h"

namespace {

void FrameCounters(benchmark::State& state, uint64_t allocations, bool counting)
{
    state.counters["allocs_per_frame"] =
        counting ? static_cast<double>(allocations) / static_cast<double>(state.iterations()) : -1.0;
    state.counters["pct_of_frame"] = benchmark::Counter(1e-4 * (double)state.iterations(),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One analysis of a 10 ms frame and one synthesis of the spectrum.
void BM_FilterBank(benchmark::State& state)
{
    const int fs = (int)state.range(0);
    trvaqe::CAnalysis ana(fs, 10.0f, 16.0f);
    trvaqe::CSynthesis syn(fs, 10.0f, 16.0f);
    const int n = ana.FrameSize(), l = ana.FFTLen();
    std::vector<float> in(n), spec(l), out(n);
    for (int i = 0; i < n; ++i)
        in[i] = 0.3f * std::sin(0.05f * i) + 0.1f * std::sin(1.3f * i);
    const bool counting = TrvAeAllocCount::Available();
    const uint64_t before = TrvAeAllocCount::Count();
    for (auto _ : state) {
        ana.analyse_process(in.data(), spec.data());
        syn.Synth_process(spec.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    FrameCounters(state, TrvAeAllocCount::Count() - before, counting);
}
BENCHMARK(BM_FilterBank)->Arg(16000)->Arg(48000);

} // namespace

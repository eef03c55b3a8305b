// Benchmarks that time the module's way and a reference way of the same work
// in one run, each iteration doing both: ours is the benchmark's time (the
// benchmark is registered with UseManualTime()), the reference's mean
// ("ref_ms") and the ratio of ours to it ("ratio") are counters. A third
// callable, when given, runs untimed before each iteration's pair (to put
// both ways' starting state back, say).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

template <typename Ours, typename Reference, typename Prepare>
void PDBenchRunPair(benchmark::State& state, size_t nBytes, Ours&& ours, Reference&& reference, Prepare&& prepare)
{
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); };
    double dOurs = 0;
    double dRef = 0;
    for (auto _ : state) {
        prepare();
        auto start = Clock::now();
        ours();
        const double d = seconds(start);
        dOurs += d;
        state.SetIterationTime(d);
        start = Clock::now();
        reference();
        dRef += seconds(start);
    }
    if (nBytes)
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(nBytes));
    state.counters["ref_ms"] = benchmark::Counter(dRef * 1000.0 / static_cast<double>(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(dRef > 0 ? dOurs / dRef : 0.0);
}

template <typename Ours, typename Reference>
void PDBenchRunPair(benchmark::State& state, size_t nBytes, Ours&& ours, Reference&& reference)
{
    PDBenchRunPair(state, nBytes, ours, reference, [] {});
}

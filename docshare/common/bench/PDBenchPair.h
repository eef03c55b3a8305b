// Benchmarks that time the module's way and a reference way of the same work
// in one run, each iteration doing both, in the processor time (user and
// system) the process spends on each, which the machine's other load does
// not lengthen: ours is the benchmark's time (the benchmark is registered
// with UseManualTime()); the median of the reference's times ("ref_ms")
// and the median of the iterations' ratios of ours to it ("ratio") are
// counters, so that one iteration slowed by a page fault or a migration does
// not move the figure. A third callable, when given, runs untimed before
// each iteration's pair (to put both ways' starting state back, say).
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The process's processor time so far, in seconds.
inline double PDBenchCpuSeconds()
{
    timespec ts = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

inline double PDBenchMedian(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(mid), values.end());
    const double upper = values[mid];
    if (values.size() % 2)
        return upper;
    return (*std::max_element(values.begin(), values.begin() + std::ptrdiff_t(mid)) + upper) / 2;
}

template <typename Ours, typename Reference, typename Prepare>
void PDBenchRunPair(benchmark::State& state, size_t nBytes, Ours&& ours, Reference&& reference, Prepare&& prepare)
{
    std::vector<double> refs;
    std::vector<double> ratios;
    for (auto _ : state) {
        prepare();
        double start = PDBenchCpuSeconds();
        ours();
        const double d = PDBenchCpuSeconds() - start;
        state.SetIterationTime(d);
        start = PDBenchCpuSeconds();
        reference();
        const double r = PDBenchCpuSeconds() - start;
        refs.push_back(r);
        if (r > 0)
            ratios.push_back(d / r);
    }
    if (nBytes)
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(nBytes));
    state.counters["ref_ms"] = benchmark::Counter(PDBenchMedian(refs) * 1000.0);
    state.counters["ratio"] = benchmark::Counter(PDBenchMedian(ratios));
}

template <typename Ours, typename Reference>
void PDBenchRunPair(benchmark::State& state, size_t nBytes, Ours&& ours, Reference&& reference)
{
    PDBenchRunPair(state, nBytes, ours, reference, [] {});
}

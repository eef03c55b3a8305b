// Counters of benchmarks that process media: the processing time of the
// benchmark's loop (the thread's CPU time, which Google Benchmark's own
// rates divide by) against the media time it processed, as a share in per
// cent or as a multiple of real time. They are plain numbers: the
// library's rate counters would print a share with an "s" suffix (as a
// time, inverted) and a multiple with "/s" (as a rate).
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <string>

// Made just before the benchmark's loop.
class BenchMediaTime {
public:
    BenchMediaTime() : m_dStart(ThreadSeconds()) {}

    // The processing time as a share of the media time, in per cent.
    void SetShare(benchmark::State& state, const std::string& name, double dMediaSeconds) const
    {
        state.counters[name] = 100.0 * Elapsed() / dMediaSeconds;
    }
    // The media time processed per second of processing.
    void SetMultiple(benchmark::State& state, const std::string& name, double dMediaSeconds) const
    {
        state.counters[name] = dMediaSeconds / Elapsed();
    }

private:
    static double ThreadSeconds()
    {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }
    double Elapsed() const
    {
        const double d = ThreadSeconds() - m_dStart;
        return d > 0 ? d : 1e-9;
    }

    double m_dStart;
};

// Cost of the trace on the caller's path: a level that is off, and a line that
// is built and handed on.
#include <benchmark/benchmark.h>

#include "toolkit/CmTrace.h"

namespace {

// Only the table lookup and comparison: the caller's line is already built.
void BM_TraceStringLevelOff(benchmark::State& state)
{
    CCmT120Trace* trace = CCmT120Trace::instance();
    const char line[] = "CCmBench::Off, value=1";
    for (auto _ : state)
        trace->trace_string(CM_TRACE_LEVEL_FUNC, line);
}
BENCHMARK(BM_TraceStringLevelOff);

// A whole trace statement at a level that is off: the line is still formatted.
void BM_TraceStatementLevelOff(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        CM_T120TRACE(CM_TRACE_LEVEL_FUNC, "CCmBench::Off, value=" << i << " this=" << &i);
        ++i;
    }
}
BENCHMARK(BM_TraceStatementLevelOff);

// A formatted line at a level that is on, with the outside library (when it
// stands beside this program) receiving it.
void BM_TraceStatementLevelOn(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        CM_INFO_TRACE("CCmBench::On, value=" << i << " size=" << 1234567890UL << " name=" << "abcdef"
                                               << " this=" << &i);
        ++i;
    }
}
BENCHMARK(BM_TraceStatementLevelOn);

}  // namespace

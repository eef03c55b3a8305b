// Whether the benchmarks run their long forms as well (minutes of real time
// each: ten-minute plays, soaks, gigabytes through a proxy): RVN_BENCH_LONG
// set to anything but "" or "0". Without it every benchmark program ends
// within a few minutes and still times real work.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

inline bool RvnBenchLong()
{
    const char* pszLong = std::getenv("RVN_BENCH_LONG");
    return pszLong && *pszLong && std::strcmp(pszLong, "0") != 0;
}

// Adds the argument in the long form only:
//   BENCHMARK(BM_Play)->Arg(10)->Apply(RvnBenchLongArg<600>);
template <int64_t Arg>
void RvnBenchLongArg(benchmark::internal::Benchmark* b)
{
    if (RvnBenchLong())
        b->Arg(Arg);
}

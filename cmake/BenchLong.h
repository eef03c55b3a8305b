// Whether the benchmarks run their long forms as well (minutes of real time
// each: ten-minute plays, soaks, gigabytes through a proxy): RVN_BENCH_LONG
// set to anything but "" or "0". Without it every benchmark program ends
// within a few minutes and still times real work.
#pragma once

#include <cstdlib>
#include <cstring>

inline bool RvnBenchLong()
{
    const char* pszLong = std::getenv("RVN_BENCH_LONG");
    return pszLong && *pszLong && std::strcmp(pszLong, "0") != 0;
}

// Costs of the base runtime's hot paths: an uncontended lock round trip and
// one timer manager Tick over many timers.
#include "base/OXLock.h"
#include "base/OXTimerMgr.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_CriticalSectionLockUnlock(benchmark::State& state)
{
    COXCriticalSection cs;
    for (auto _ : state) {
        cs.Lock();
        cs.Unlock();
    }
}
BENCHMARK(BM_CriticalSectionLockUnlock);

void BM_InprocessMutexLockUnlock(benchmark::State& state)
{
    COXInprocessMutex mutex;
    mutex.Create();
    for (auto _ : state) {
        mutex.Lock();
        mutex.Unlock();
    }
}
BENCHMARK(BM_InprocessMutexLockUnlock);

OXDWORD g_dwBenchNow = 0;

OXDWORD BenchTick()
{
    return g_dwBenchNow;
}

class CCountingTimer : public COXTimerObject {
public:
    int OnTick() override
    {
        ++m_nFired;
        return 1;
    }
    long m_nFired = 0;
};

// Each Tick advances 30 ms; periods spread from 30 ms to 1 s so that a share
// of the timers fires in every Tick.
void BM_TimerMgrTick(benchmark::State& state)
{
    const int nTimers = static_cast<int>(state.range(0));
    g_dwBenchNow = 0;
    // The timers outlive the manager, whose items refer to them.
    std::vector<CCountingTimer> timers(static_cast<size_t>(nTimers));
    COXTimerMgr mgr;
    mgr.SetTickSource(BenchTick);
    for (int i = 0; i < nTimers; ++i)
        mgr.SetTimer(&timers[static_cast<size_t>(i)], 30 + static_cast<OXDWORD>(i % 971));
    for (auto _ : state) {
        g_dwBenchNow += 30;
        mgr.Tick();
    }
    long nFired = 0;
    for (const auto& t : timers)
        nFired += t.m_nFired;
    state.counters["fired_per_tick"] =
        benchmark::Counter(static_cast<double>(nFired) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TimerMgrTick)->Arg(10000);

}  // namespace

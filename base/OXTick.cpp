// Tick count over the time of day and the signal-proof sleep.
#include "base/OXTick.h"

#include "base/OXTrace.h"

#include <errno.h>

namespace {

// Turns a settable time-of-day clock into a millisecond count, and sleeps in a loop until the
// requested time has passed. Tick adds the time since m_tvStart to a carried offset, all under one
// mutex, so concurrent callers share one consistent state.
constexpr char kUnit[] = "oxmisc";
// The largest second count whose milliseconds fit into 31 bits.
constexpr int64_t kMaxElapsedSeconds = 2147482;
// A count above this restarts from 0 at a rebase.
constexpr uint32_t kMaxCarriedTicks = 2147479999;

void TimeOfDay(timeval* ptvNow)
{
    gettimeofday(ptvNow, nullptr);
}

int64_t ElapsedMicroseconds(const timeval& tvFrom, const timeval& tvTo)
{
    // From 1 s 900000 us to 3 s 100000 us this gives 2000000 - 800000 = 1200000.
    return (static_cast<int64_t>(tvTo.tv_sec) - tvFrom.tv_sec) * 1000000 + (tvTo.tv_usec - tvFrom.tv_usec);
}

COXTickCounter g_tickCounter(TimeOfDay);

}  // namespace

uint32_t COXTickCounter::Tick()
{
    std::lock_guard<std::mutex> guard(m_mutexTick);
    timeval tvNow;
    m_pfnNow(&tvNow);
    // A zero start time marks the first call, which therefore returns 0.
    if (m_tvStart.tv_sec == 0 && m_tvStart.tv_usec == 0)
        m_tvStart = tvNow;

    int64_t llElapsedUs = ElapsedMicroseconds(m_tvStart, tvNow);
    if (static_cast<int64_t>(tvNow.tv_sec) - m_tvStart.tv_sec > kMaxElapsedSeconds || llElapsedUs < 0) {
        m_pfnNow(&m_tvStart);
        m_pfnNow(&tvNow);
        llElapsedUs = ElapsedMicroseconds(m_tvStart, tvNow);
        if (llElapsedUs < 0)
            llElapsedUs = 0;
        // If the clock is set back after 5000 was returned, 5000 becomes the offset and counting
        // resumes from there.
        m_dwStepTickCount = m_dwTmpTickCount > kMaxCarriedTicks ? 0 : m_dwTmpTickCount;
    }
    m_dwTmpTickCount = static_cast<uint32_t>(llElapsedUs / 1000) + m_dwStepTickCount;
    return m_dwTmpTickCount;
}

uint32_t GetTickCount()
{
    return g_tickCounter.Tick();
}

uint32_t CalcSequenceDistance(uint32_t dwEarlier, uint32_t dwLater)
{
    // Unsigned subtraction wraps, so from 4294967290 to 10 the distance is 16.
    return dwLater - dwEarlier;
}

timespec OXSleepRequest(uint32_t dwMilliseconds)
{
    timespec req;
    req.tv_sec = static_cast<time_t>(dwMilliseconds / 1000);
    // 1500 ms becomes 1 s and 500000000 ns; nanosleep rejects a nanosecond part of a full second
    // or more.
    req.tv_nsec = static_cast<long>(dwMilliseconds % 1000) * 1000000;
    return req;
}

void OXSleep(uint32_t dwMilliseconds, PFN_OX_SLEEP_FAILED pfnFailed, PFN_OX_NANOSLEEP pfnNanosleep)
{
    timespec req = OXSleepRequest(dwMilliseconds);
    timespec rem;
    while (pfnNanosleep(&req, &rem) != 0) {
        const int nErrno = errno;
        if (nErrno == EINTR)
            req = rem;
        else if (pfnFailed)
            pfnFailed(nErrno);
    }
}

void Sleep(uint32_t dwMilliseconds)
{
    OXSleep(dwMilliseconds, [](int) { OXAssert("FALSE", kUnit, __LINE__); });
}

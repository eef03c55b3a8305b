// Millisecond tick count with a wrap-safe distance, and a sleep that
// survives signals.
#pragma once

#include "base/OXDef.h"

#include <sys/time.h>
#include <time.h>

#include <mutex>

// Milliseconds since the first call in the process; wraps at 2^32.
OX_C_EXPORT uint32_t GetTickCount();
// later - earlier modulo 2^32, right across the wrap of the tick count.
OX_EXPORT uint32_t CalcSequenceDistance(uint32_t dwEarlier, uint32_t dwLater);
// Sleeps the whole time even when signals interrupt it; any other failure
// asserts "FALSE" and asks for the same time again.
OX_C_EXPORT void Sleep(uint32_t dwMilliseconds);

// The clock's sleep call (nanosleep's form) and the report of a failure
// that is no interruption, with its errno.
typedef int (*PFN_OX_NANOSLEEP)(const timespec* pRequest, timespec* pRemaining);
typedef void (*PFN_OX_SLEEP_FAILED)(int nErrno);
// The sleep loop behind Sleep, for the modules that report a failed sleep
// their own way: an interrupted sleep goes on with the time left; any other
// failure is reported and the same request made again.
OX_EXPORT void OXSleep(uint32_t dwMilliseconds, PFN_OX_SLEEP_FAILED pfnFailed,
                       PFN_OX_NANOSLEEP pfnNanosleep = ::nanosleep);

// The nanosleep request for a number of milliseconds.
timespec OXSleepRequest(uint32_t dwMilliseconds);

// State of a tick count over a time-of-day clock. The count starts at 0 at
// the first call and is rebased before its milliseconds leave 31 bits (or
// when the clock was set back), going on from the last value it returned.
class COXTickCounter {
public:
    typedef void (*PFN_NOW)(timeval* ptvNow);

    constexpr explicit COXTickCounter(PFN_NOW pfnNow) : m_pfnNow(pfnNow) {}

    uint32_t Tick();

private:
    PFN_NOW m_pfnNow;
    std::mutex m_mutexTick;
    timeval m_tvStart = {0, 0};
    uint32_t m_dwStepTickCount = 0;
    uint32_t m_dwTmpTickCount = 0;
};

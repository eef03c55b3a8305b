// Pausable clock: a pause is forgotten once it lies more than a day away,
// so a stale pause cannot eat into later measurements.
#include "t120/ArmRuntimeClock.h"

#include "base/OXTick.h"

#include <algorithm>

namespace rvnarm {

uint32_t g_dwPauseTick = 0;
uint32_t g_dwResumeTick = 0;

namespace {

uint32_t (*g_pfnClockTick)() = GetTickCount;

constexpr int32_t kDayMs = 86399999;

int32_t Diff(uint32_t dwLater, uint32_t dwEarlier)
{
    return static_cast<int32_t>(dwLater - dwEarlier);
}

bool FarApart(uint32_t a, uint32_t b)
{
    const int32_t d = Diff(a, b);
    return d > kDayMs || d < -kDayMs;
}

}  // namespace

void SetClockTickSource(uint32_t (*pfnTick)())
{
    g_pfnClockTick = pfnTick ? pfnTick : GetTickCount;
}

void PauseTimeTick()
{
    g_dwPauseTick = g_pfnClockTick();
    g_dwResumeTick = 0;
}

void ResumeTimeTick()
{
    g_dwResumeTick = g_pfnClockTick();
    if (Diff(g_dwResumeTick, g_dwPauseTick) <= 0) {
        g_dwPauseTick = 0;
        g_dwResumeTick = 0;
    }
}

uint32_t CalcTimeElapse(uint32_t dwStart)
{
    const uint32_t dwNow = g_pfnClockTick();
    int32_t nElapsed = Diff(dwNow, dwStart);
    if (nElapsed < 0)
        nElapsed = 0;
    if (g_dwPauseTick == 0)
        return static_cast<uint32_t>(nElapsed);
    const uint32_t dwPauseEnd = g_dwResumeTick ? g_dwResumeTick : dwNow;
    if (FarApart(dwStart, g_dwPauseTick) || FarApart(dwNow, dwPauseEnd)) {
        g_dwPauseTick = 0;
        g_dwResumeTick = 0;
        return static_cast<uint32_t>(nElapsed);
    }
    if (Diff(dwPauseEnd, dwStart) > 0 && Diff(dwNow, g_dwPauseTick) > 0) {
        // Later of start and pause begin, earlier of now and pause end, all
        // measured from start so the tick may wrap in between.
        const int32_t nFrom = std::max<int32_t>(0, Diff(g_dwPauseTick, dwStart));
        const int32_t nTo = std::min(Diff(dwNow, dwStart), Diff(dwPauseEnd, dwStart));
        const int32_t nOverlap = std::max<int32_t>(0, nTo - nFrom);
        return static_cast<uint32_t>(std::max<int32_t>(0, nElapsed - nOverlap));
    }
    return static_cast<uint32_t>(nElapsed);
}

}  // namespace rvnarm

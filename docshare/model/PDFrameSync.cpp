// Frame pacing of the RGB output.
#include "docshare/model/PDFrameSync.h"

#include "docshare/gdi/x11/XFrameOutput.h"

#include <cstdint>
#include <ctime>

// Supplies replaceable clocks to page animation and paces the frames that go to the RGB output.
// Both frame entry points end in one comparison with the last paced time kept here; it starts at
// zero, so with the system clock the first comparison finds a frame due.
struct timeval g_last_sync_time = {0, 0};

namespace {

void SystemTimeOfDay(struct timeval* pNow) { gettimeofday(pNow, nullptr); }

PFN_PDTimeOfDay g_pfTimeOfDay = SystemTimeOfDay;

uint32_t SystemTickCount()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000);
}

PFN_PDTickCount g_pfTickCount = SystemTickCount;

uint32_t g_dwPlayTime = 0;
uint32_t g_dwTickLag = 0;

uint32_t g_dwFramePacing = 200;

}  // namespace

void PDSetTickCountSource(PFN_PDTickCount pfn) { g_pfTickCount = pfn ? pfn : SystemTickCount; }

uint32_t PDGetTickCount() { return g_pfTickCount() - g_dwTickLag; }

void PDSetPlayTime(uint32_t dwTime) { g_dwPlayTime = dwTime; }

uint32_t PDGetPlayTime() { return g_dwPlayTime; }

void PDSetTickLag(uint32_t dwMilliseconds) { g_dwTickLag = dwMilliseconds; }

void PDSetTimeOfDaySource(PFN_PDTimeOfDay pfn) { g_pfTimeOfDay = pfn ? pfn : SystemTimeOfDay; }

void PDSetFramePacing(uint32_t dwMilliseconds) { g_dwFramePacing = dwMilliseconds; }

void DoSync4Record(int bForce)
{
    struct timeval now = {0, 0};
    g_pfTimeOfDay(&now);
    const int64_t seconds = int64_t(now.tv_sec) - int64_t(g_last_sync_time.tv_sec);
    // From 10.9 s to 11.15 s this gives 1 * 1000 + (150000 - 900000) / 1000 = 250 ms, which is due
    // at a pacing of 200.
    const int64_t elapsed = seconds > 999999
                                ? seconds
                                : seconds * 1000 + (int64_t(now.tv_usec) - int64_t(g_last_sync_time.tv_usec)) / 1000;
    const bool bDue = elapsed >= int64_t(g_dwFramePacing);
    if ((bForce || bDue) && g_outputRGB)
        g_outputRGB->SaveData(bForce ? 1 : 0);
    // A forced frame that is not yet due is saved above but leaves the pacing time as it was.
    if (bDue) {
        XSendFrame(nullptr, 0, 0, 0, 0);
        g_last_sync_time = now;
    }
}

void DoSyncRecord()
{
    if (!g_outputRGB)
        return;
    g_outputRGB->m_bDetectFullscreen = 0;
    g_outputRGB->m_bAutoSave = 0;
    DoSync4Record(0);
    g_outputRGB->m_bDetectFullscreen = 1;
    g_outputRGB->m_bAutoSave = 1;
}

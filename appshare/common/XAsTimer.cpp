// The shared sharing timer and the X error trap.
#include "appshare/common/XAsTimer.h"

#include "appshare/common/AsTrace.h"

#include <glib.h>

namespace appshare {

namespace {

// Runs the periodic jobs of all sessions from one process-wide list, and counts X errors inside
// traps. The first timer object starts the tick, on the host's clock or on GLib; both ways lead to
// TimerTick, which calls the sinks that are due. The list and the trap counters are plain statics
// without a lock, so timers and traps belong on one thread.
constexpr char kUnit[] = "XAsTimer.cpp";
constexpr unsigned kTickPeriodMs = 10;
constexpr uint32_t kLongInterval = 1000;
constexpr uint32_t kLongTick = 2500;

gboolean TimerSource(gpointer pData)
{
    return CXAsTimer::PlayerTimerProc(pData) ? TRUE : FALSE;
}

// The shared tick on the host's clock.
struct ClockTick : IRVNClockSink {
    void OnClockTimer(uint32_t) override { CXAsTimer::TimerTick(); }
} g_clockTick;

// Errors caught inside traps, and how deep the traps are nested.
int g_nTrapDepth = 0;
int g_nTrappedErrors = 0;
XErrorHandler g_pfnBeforeTrap = nullptr;

}  // namespace

CXhArray<tagXAsTimerRec, 4> CXAsTimer::s_list;
int CXAsTimer::s_nInstCount = 0;
unsigned CXAsTimer::s_nTimeoutId = 0;
uint32_t CXAsTimer::s_dwLastTimeTick = 0;
IRVNClock* CXAsTimer::s_pTickClock = nullptr;
uint32_t CXAsTimer::s_dwClockTimer = 0;

CXAsTimer::CXAsTimer(Display* dpy, IRVNClock* pClock) : m_dpy(dpy)
{
    XTorvaSessionTrace("Initialize Timer instCount=%d", s_nInstCount);
    if (s_nInstCount == 0) {
        s_pTickClock = pClock;
        // At most one of the two ids is set, and the destructor stops whichever is not 0. The
        // clock is not owned and must outlive the last timer object.
        if (s_pTickClock)
            s_dwClockTimer = s_pTickClock->StartTimer(kTickPeriodMs, &g_clockTick, RVN_CLOCK_ORDER_MODULE);
        else
            s_nTimeoutId = g_timeout_add(kTickPeriodMs, TimerSource, this);
        s_dwLastTimeTick = XAsGetTick();
    }
    ++s_nInstCount;
}

CXAsTimer::~CXAsTimer()
{
    XTorvaSessionTrace("Cleanup Timer instCount=%d", s_nInstCount);
    if (--s_nInstCount == 0) {
        XTorvaSessionTrace("Remove timeout id=%x", s_nTimeoutId);
        if (s_nTimeoutId)
            g_source_remove(s_nTimeoutId);
        s_nTimeoutId = 0;
        if (s_dwClockTimer && s_pTickClock)
            s_pTickClock->StopTimer(s_dwClockTimer);
        s_dwClockTimer = 0;
        s_pTickClock = nullptr;
        XTorvaSessionTrace("Cleanup timer callback success");
    }
}

int CXAsTimer::SetTimer(uint32_t dwId, uint32_t dwTime, IXAsTimerSink* pSink)
{
    OX_ASSERT(kUnit, dwId);
    OX_ASSERT(kUnit, dwTime);
    OX_ASSERT(kUnit, pSink);
    // An id that already has a record gets a second one: both fire, and StopTimer removes both.
    // The first period counts from now.
    s_list.Add({XAsGetTick(), dwTime, dwId, pSink});
    return 0;
}

int CXAsTimer::StopTimer(uint32_t dwId)
{
    for (int i = s_list.GetCount() - 1; i >= 0; --i)
        if (s_list[i].dwId == dwId)
            s_list.RemoveAt(i);
    return 0;
}

uint32_t CXAsTimer::GetPeriod(uint32_t dwId)
{
    for (int i = s_list.GetCount() - 1; i >= 0; --i)
        if (s_list[i].dwId == dwId)
            return s_list[i].dwTime;
    return 0;
}

int CXAsTimer::TimerTick()
{
    const uint32_t now = XAsGetTick();
    if (now - s_dwLastTimeTick > kLongInterval)
        XTorvaSessionTrace("TIMERTICK interval too long %d", int(now - s_dwLastTimeTick));
    const int nRecords = s_list.GetCount();
    // The most recently registered first; a sink may stop timers, its own
    // included, and the walk goes on below.
    for (int i = nRecords - 1; i >= 0; --i) {
        // Sinks may have shortened the list: if the sink at index 3 of 4 stops three records,
        // indexes 2 and 1 are skipped and 0 is still visited.
        if (i >= s_list.GetCount())
            continue;
        tagXAsTimerRec& rec = s_list[i];
        if (rec.dwLastTick > now) {
            // The clock went back, or the tick count wrapped: the period
            // starts again.
            rec.dwLastTick = now;
            continue;
        }
        // Strictly more than the period: last tick 1000 with period 100 is not due at 1100, but is
        // at 1101.
        if (now - rec.dwLastTick > rec.dwTime) {
            // Stamped before the call, so a record met again after removals does not fire twice in
            // one walk.
            rec.dwLastTick = now;
            const uint32_t dwId = rec.dwId;
            if (rec.pSink)
                rec.pSink->OnTimerTick(dwId);
        }
    }
    const uint32_t end = XAsGetTick();
    if (end - now > kLongTick)
        XTorvaSessionTrace("TIMERTICK to long %d", int(end - now));
    // Taken after the sinks ran, so the gap check leaves out the time they used.
    s_dwLastTimeTick = end;
    return nRecords;
}

int CXAsTimer::PlayerTimerProc(void*)
{
    TimerTick();
    return 1;
}

int XAsErrorHandler(Display* dpy, XErrorEvent* pEvent)
{
    if (g_nTrapDepth > 0) {
        ++g_nTrappedErrors;
        return 0;
    }
    return g_pfnBeforeTrap ? g_pfnBeforeTrap(dpy, pEvent) : 0;
}

XAsErrorTrap::XAsErrorTrap(Display* dpy) : m_dpy(dpy), m_pfnPrevious(nullptr), m_nErrorsAtStart(g_nTrappedErrors)
{
    if (!m_dpy)
        return;
    // Errors of earlier requests belong to whoever made them.
    XSync(m_dpy, False);
    m_pfnPrevious = XSetErrorHandler(XAsErrorHandler);
    // Under the module's own handler there is nothing to hand errors on to.
    if (g_nTrapDepth++ == 0)
        g_pfnBeforeTrap = m_pfnPrevious == XAsErrorHandler ? nullptr : m_pfnPrevious;
}

XAsErrorTrap::~XAsErrorTrap()
{
    if (!m_dpy)
        return;
    // X reports errors asynchronously; syncing while the depth still counts this trap keeps late
    // ones from reaching the earlier handler.
    XSync(m_dpy, False);
    --g_nTrapDepth;
    XSetErrorHandler(m_pfnPrevious);
}

int XAsErrorTrap::Errors()
{
    if (m_dpy)
        XSync(m_dpy, False);
    // Nested traps share one running count. If the outer starts at 5 and the inner at 6, a count
    // of 8 gives 2 for the inner and 3 for the outer.
    return g_nTrappedErrors - m_nErrorsAtStart;
}

}  // namespace appshare

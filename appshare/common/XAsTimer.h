// The shared sharing timer: every periodic job of the module (sending,
// repainting, pointer polling, time-outs) is a registration on one 10 ms
// GLib timeout that all sessions share, or on a timer of the host's clock
// when the session that starts it has one; and the trap of the module's own
// X errors.
#pragma once

#include "docshare/gdi/x11/XTimerBase.h"
#include "player/framework/rvn_pfw_interface.h"

#include <X11/Xlib.h>

#include <cstdint>

namespace appshare {

// Any number of timer objects act on the one process-wide list; the first
// starts the shared tick, the last stops it. Registrations are stopped by
// their owners, not by the destructor.
class CXAsTimer {
public:
    // pClock: the clock whose 10 ms timer ticks the shared list when this is
    // the first timer object (its session's, XAsSession.h); null: GLib's own
    // 10 ms timeout. Later objects join the tick that runs.
    CXAsTimer(Display* dpy, IRVNClock* pClock);
    ~CXAsTimer();
    CXAsTimer(const CXAsTimer&) = delete;
    CXAsTimer& operator=(const CXAsTimer&) = delete;

    // Appends {now, period, id, sink}; 0.
    int SetTimer(uint32_t dwId, uint32_t dwTime, IXAsTimerSink* pSink);
    // Removes every record of the id; 0.
    int StopTimer(uint32_t dwId);

    // One tick: fires each record for which more than its period has passed
    // since it last fired; the number of records the tick started with.
    static int TimerTick();
    // The GLib callback; keeps the timeout.
    static int PlayerTimerProc(void* pData);

    // The display the timer was made for (kept; the tick does not use it).
    Display* GetDisplay() const { return m_dpy; }
    static int GetRecordCount() { return s_list.GetCount(); }
    // The period of the id's latest record; 0 when it has none.
    static uint32_t GetPeriod(uint32_t dwId);
    // The id of the 10 ms timeout, 0 while no timer object exists.
    static unsigned GetTimeoutId() { return s_nTimeoutId; }

private:
    Display* m_dpy;

    static CXhArray<tagXAsTimerRec, 4> s_list;
    static int s_nInstCount;
    static unsigned s_nTimeoutId;
    static uint32_t s_dwLastTimeTick;
    // The tick's timer on the host's clock, when it runs on one.
    static IRVNClock* s_pTickClock;
    static uint32_t s_dwClockTimer;
};

// The viewer's handler: X errors of the module's own calls (made inside an
// XAsErrorTrap) are ignored; any other error goes to the handler that was
// installed before.
int XAsErrorHandler(Display* dpy, XErrorEvent* pEvent);
// Installs XAsErrorHandler around the module's own X calls: the errors they
// cause are caught (and counted) when the trap ends, which syncs with the
// server and puts the earlier handler back.
class XAsErrorTrap {
public:
    explicit XAsErrorTrap(Display* dpy);
    ~XAsErrorTrap();
    XAsErrorTrap(const XAsErrorTrap&) = delete;
    XAsErrorTrap& operator=(const XAsErrorTrap&) = delete;
    // Errors caught so far by this trap (after a sync).
    int Errors();

private:
    Display* m_dpy;
    XErrorHandler m_pfnPrevious;
    int m_nErrorsAtStart;
};

}  // namespace appshare

// The document module's polled timers: one list of timers polled from the
// framework's periodic tick (requested by the first timer object, released
// by the last). The timer primitives are XTimerBase's. Some are the
// viewer's own work put off for a person watching (a deferred paint, the
// expose repaint, the idle pump, page announcements): with work at once
// (a conversion on a stepped clock) those run at the instant they were
// asked for.
#pragma once

#include <X11/Xlib.h>

#include "docshare/gdi/x11/XTimerBase.h"

#include <cstdint>

class CXPDTimer {
public:
    explicit CXPDTimer(Display* dpy);
    ~CXPDTimer();
    CXPDTimer(const CXPDTimer&) = delete;
    CXPDTimer& operator=(const CXPDTimer&) = delete;

    // bWork: the timer is the viewer's own work (above).
    int SetTimer(unsigned long dwId, unsigned long dwTime, IXAsTimerSink* pSink, bool bWork = false);
    int StopTimer(unsigned long dwId);
    int GetCount() const;

    // Fires the due timers; returns the number of records.
    static int TimerTick();
    static int TimerProc() { return TimerTick(); }

    // With work at once a work timer fires at the first poll after it was
    // set, at that instant too, and then once at each poll of a later
    // instant, whatever its period.
    static void SetWorkAtOnce(bool bAtOnce);
    static bool IsWorkAtOnce() { return s_bWorkAtOnce; }
    // Fires the work timers due at once, again while they set more (a
    // repaint asking for a paint), a bounded number of rounds; the number
    // fired. Nothing without work at once.
    static int RunWork();

    static CXhArray<tagXAsTimerRec, 4> s_sinkList;
    static int32_t s_nInstCounter;

private:
    // A work timer: set (or set again) and not fired since.
    struct tagWorkRec {
        uint32_t dwId;
        bool bArmed;
    };
    static tagWorkRec* FindWork(uint32_t dwId);
    // Fires the record at i if it is due; true when it fired.
    static bool FireIfDue(int i, uint32_t now, bool bWorkOnly);

    static CXhArray<tagWorkRec, 4> s_workList;
    static bool s_bWorkAtOnce;
};


// The document module's polled timers: one list of timers polled from the
// framework's periodic tick (requested by the first timer object, released
// by the last). The timer primitives are XTimerBase's.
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

    int SetTimer(unsigned long dwId, unsigned long dwTime, IXAsTimerSink* pSink);
    int StopTimer(unsigned long dwId);
    int GetCount() const;

    // Fires the due timers; returns the number of records.
    static int TimerTick();
    static int TimerProc() { return TimerTick(); }

    static CXhArray<tagXAsTimerRec, 4> s_sinkList;
    static int32_t s_nInstCounter;
};


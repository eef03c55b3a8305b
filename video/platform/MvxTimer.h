// The engine timer: a periodic or counted callback on a task thread of the
// timer's own, started at the first Schedule. Every change of the schedule is
// carried to that thread as an event, since its timer queue is used only
// there.
#pragma once

#include <atomic>

#include "video/platform/MvxDef.h"
#include "video/platform/MvxTaskBase.h"
#include "video/platform/MvxTaskThread.h"
#include "video/platform/MvxTimeValue.h"

class CMvxTimer;

class MVX_EXPORT CMvxTimerSink
{
public:
    // Runs on the timer's own thread; calls of one timer never overlap.
    virtual void OnTimer(CMvxTimer* aTimer) = 0;
    virtual ~CMvxTimerSink() = default;
};

// One owner schedules and cancels a timer (or serialises those calls itself).
// The timer keeps no reference on its sink.
class MVX_EXPORT CMvxTimer : public MVX_::ITimerHandler
{
public:
    CMvxTimer();
    // Cancels first, so a timer may be deleted in any state, also from inside
    // its own OnTimer.
    ~CMvxTimer() override;

    CMvxTimer(const CMvxTimer&) = delete;
    CMvxTimer& operator=(const CMvxTimer&) = delete;

    // aCount firings, 0 without end; the first one interval after the timer
    // thread takes the schedule. Scheduling again replaces the registration.
    // MVX_E_POINTER for a null sink, MVX_E_INVALIDARG for an interval that is
    // not positive with a count other than 1 (both change nothing),
    // MVX_E_OUTOFMEMORY or MVX_E_FAIL when the thread cannot be had.
    int32_t Schedule(CMvxTimerSink* aSink, const MVX_::CCmTimeValue& aInterval, DWORD aCount);
    // After Cancel returns on another thread no OnTimer runs any more. From
    // inside OnTimer it unschedules at once and lets the timer thread end and
    // free itself after the pass it is in.
    int32_t Cancel();

    // Called on the timer's own thread by the events Schedule and Cancel post.
    void DoSchedule(CMvxTimerSink* aSink, const MVX_::CCmTimeValue& aInterval, DWORD aCount);
    void DoUnSchedule();

    void OnTimeout(const MVX_::CCmTimeValue& aCurTime, void* aArg) override;

private:
    MVX_::ITimerQueue* GetQueue();

    bool m_bScheduled;
    MVX_::ComTaskThread* m_pThread;
    CMvxTimerSink* m_pSink;

    // Timers alive, for the trace only.
    static std::atomic<int32_t> slRef;
};

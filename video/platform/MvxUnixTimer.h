// Polled millisecond timers: a timer fires only when its owner polls it, at
// most once per poll. Per-thread managers behind SetVideoTimer and
// TimerHeartBeat serve the timers each thread sets.
#pragma once

#include <pthread.h>

#include <list>
#include <vector>

#include "video/platform/MvxDef.h"
#include "video/platform/MvxMutex.h"

typedef void (*pTimerCallback)(DWORD dwTimerId, void* pdata);

// Identified by its id, interval, callback and data together.
class MVX_EXPORT CMvxUnixTimer
{
public:
    // An interval of 0 is taken as 1 ms.
    CMvxUnixTimer(DWORD dwTimerId, DWORD dwInterval, pTimerCallback pfnCallback, void* pdata);
    virtual ~CMvxUnixTimer();
    // Calls the callback, when one is set, with the id and the data.
    virtual void OnTimer(DWORD dwTimerId, DWORD dwInterval);

    CMvxUnixTimer(const CMvxUnixTimer&) = delete;
    CMvxUnixTimer& operator=(const CMvxUnixTimer&) = delete;

    // Milliseconds of the wall clock in 32 bits; wraps about every 49.7 days.
    static DWORD GetTickCount();

    DWORD AddTimerRef();
    DWORD DecTimerRef();

    void SetInterval(DWORD dwInterval) { m_dwInterval = dwInterval; }
    DWORD GetInterval() const { return m_dwInterval; }
    DWORD GetTimerId() const { return m_dwTimerId; }

    MVX_BOOL IsExist(DWORD dwTimerId, DWORD dwInterval, pTimerCallback pfnCallback, void* pdata) const;
    // Starts the period anew from now.
    void Reset();
    // The poll: fires when at least the interval has passed since the timer
    // was created, last fired or last reset, and measures the next period
    // from the end of the callback. Missed periods are not made up.
    MVX_BOOL Timer();

private:
    DWORD m_dwTimerRef;
    DWORD m_dwNowSecond;
    DWORD m_dwTimerId;
    DWORD m_dwInterval;
    void* m_pdata;
    pTimerCallback m_pfnCallback;
};

// The timers of one thread, polled by HeartBeat. A callback may set or kill
// timers of the same manager, its own included: a timer killed while the
// timers are being polled stops at once and is destroyed when the poll ends.
class MVX_EXPORT CMvxUnixTimerMgr
{
public:
    CMvxUnixTimerMgr();
    ~CMvxUnixTimerMgr();

    CMvxUnixTimerMgr(const CMvxUnixTimerMgr&) = delete;
    CMvxUnixTimerMgr& operator=(const CMvxUnixTimerMgr&) = delete;

    // Destroys every timer.
    void Release();
    // Setting the same four values n times needs n kills before the timer stops.
    void SetTimer(DWORD dwTimerId, DWORD dwInterval, pTimerCallback pfnCallback, void* pdata);
    void KillTimer(DWORD dwTimerId, DWORD dwInterval, pTimerCallback pfnCallback, void* pdata);
    void HeartBeat();

    // The caller holds the list lock for these three.
    CMvxUnixTimer* FindTimer(DWORD dwTimerId, DWORD dwInterval, pTimerCallback pfnCallback, void* pdata);
    void AddTimer(CMvxUnixTimer* pTimer);
    void RemoveTimer(CMvxUnixTimer* pTimer);

    pthread_t GetThreadId() const { return m_threadId; }

private:
    // Takes the entry out of the list; during a poll the entry is only
    // emptied, so that the walk's position stays valid.
    void Unlink_l(std::list<CMvxUnixTimer*>::iterator aEntry);
    // After the outermost poll: drops emptied entries and destroys the
    // timers that were killed meanwhile.
    void Compact_l();

    DWORD m_dwTimerRef;  // not used
    pthread_t m_threadId;
    CMvxMutex m_listLock;
    std::list<CMvxUnixTimer*> m_listTimer;
    // Timers killed during a poll, destroyed once the outermost poll ends.
    std::list<CMvxUnixTimer*> m_listRetired;
    int m_nPollDepth;
};

// Per-thread managers of the module functions, and the lock that serialises
// every module call. The order is g_lockTimerMgr before a manager's own lock.
// The library exports both by these plain names; the list is a vector, whose
// type carries no ABI tag that would decorate the name.
extern MVX_EXPORT std::vector<CMvxUnixTimerMgr*> g_listTimerMgr;
extern MVX_EXPORT CMvxMutex g_lockTimerMgr;

// The calling thread's manager, created when bCreate is not 0; the caller
// holds g_lockTimerMgr.
CMvxUnixTimerMgr* GetUnixTimerMgr(signed char bCreate);

// A timer set here belongs to the calling thread: it fires only when that
// thread calls TimerHeartBeat, and only that thread's KillVideoTimer stops
// it. Expected order: InitalizeVideoTimer once, then setting, killing and
// heartbeats on the threads that own timers, ReleaseVideoTimer once at the
// end. InitalizeVideoTimer and ReleaseVideoTimer must not be called from
// inside a timer callback.
extern "C" {
MVX_EXPORT void SetVideoTimer(DWORD dwTimerId, DWORD dwInterval, pTimerCallback pfnCallback, void* pdata);
MVX_EXPORT void KillVideoTimer(DWORD dwTimerId, DWORD dwInterval, pTimerCallback pfnCallback, void* pdata);
MVX_EXPORT void TimerHeartBeat();
// Starts every thread over with an empty manager; the timers set before are
// destroyed.
MVX_EXPORT void InitalizeVideoTimer();
MVX_EXPORT void ReleaseVideoTimer();
}

// Synchronisation objects of the video engine's task framework: the condition
// variable the event queues wait on, the event of the thread start handshake,
// and a counting semaphore.
#pragma once

#include <pthread.h>
#include <semaphore.h>

#include "video/platform/MvxDef.h"
#include "video/platform/MvxMutex.h"
#include "video/platform/MvxTimeValue.h"

// Result of a wait that ran out of time; not a failure code.
#define MVX_TASK_WAIT_TIMEOUT ((int32_t)1000222)

namespace MVX_ {

// Waits with an outside CMvxMutex, which the waiter holds exactly once.
class MVX_EXPORT ComConditionVariable
{
public:
    explicit ComConditionVariable(CMvxMutex& aMutex);
    ~ComConditionVariable();

    ComConditionVariable(const ComConditionVariable&) = delete;
    ComConditionVariable& operator=(const ComConditionVariable&) = delete;

    // aTimeout is relative; null waits without limit. MVX_S_OK when woken
    // (an interrupted timed wait counts as woken), MVX_TASK_WAIT_TIMEOUT, or
    // MVX_E_FAIL.
    int32_t Wait(CCmTimeValue* aTimeout);
    int32_t Signal();
    int32_t Broadcast();

private:
    CMvxMutex& m_MutexExternal;
    pthread_cond_t m_Condition;
};

// Event with manual or automatic reset. An automatic-reset event released by
// Signal lets exactly one waiter through; a waiter woken without a Signal or
// Pulse goes on waiting for the rest of its time-out.
class MVX_EXPORT ComEvent
{
public:
    ComEvent(MVX_BOOL aManualReset, MVX_BOOL aInitialState, const char* aName);
    ~ComEvent();

    ComEvent(const ComEvent&) = delete;
    ComEvent& operator=(const ComEvent&) = delete;

    // aTimeout is relative; null waits without limit.
    int32_t Wait(CCmTimeValue* aTimeout);
    int32_t Signal();
    // Releases the present waiters (all, or one for automatic reset) and
    // leaves the event unsignalled.
    int32_t Pulse();

private:
    // Under lock_: wakes every waiter of a manual-reset event, or hands one
    // wake-up to a waiter of an automatic-reset event that has not got one
    // yet; false when an automatic-reset event has no such waiter.
    bool Release_l();

    CMvxMutex lock_;
    ComConditionVariable condition_;
    int manual_reset_;
    int is_signaled_;
    uint32_t waiting_threads_;
    // Wake-ups handed to waiters of an automatic-reset event, not yet taken.
    uint32_t wake_tokens_;
    // Counts the releases of a manual-reset event.
    uint32_t generation_;
};

class MVX_EXPORT ComSemaphore
{
public:
    ComSemaphore(int32_t aInitialCount, const char* aName, int32_t aMaximumCount);
    ~ComSemaphore();

    ComSemaphore(const ComSemaphore&) = delete;
    ComSemaphore& operator=(const ComSemaphore&) = delete;

    int32_t Lock();
    int32_t UnLock();
    int32_t PostN(int32_t aCount);

private:
    sem_t m_Semaphore;
};

}  // namespace MVX_

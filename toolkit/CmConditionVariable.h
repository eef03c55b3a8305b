// Condition variable bound to an outside mutex, the event with manual or
// automatic reset built on it, and the counting semaphore.
#pragma once

#include <pthread.h>
#include <semaphore.h>

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmTimeValue.h"

class CM_OS_EXPORT CCmConditionVariableThread
{
public:
    explicit CCmConditionVariableThread(CCmMutexThread& aMutex);
    ~CCmConditionVariableThread();

    // The caller holds the outside mutex. aTimeout is relative; null waits
    // without end. 0 means woken (possibly without a signal: re-test your
    // state), CM_ERROR_TIMEOUT that the deadline passed.
    CmResult Wait(const CCmTimeValue* aTimeout = nullptr);
    CmResult Signal();
    CmResult Broadcast();

    CCmMutexThread& GetUnderlyingMutex() { return m_MutexExternal; }

    CCmConditionVariableThread(const CCmConditionVariableThread&) = delete;
    CCmConditionVariableThread& operator=(const CCmConditionVariableThread&) = delete;

private:
    CCmMutexThread& m_MutexExternal;
    pthread_cond_t m_Condition;
};

class CM_OS_EXPORT CCmEventThread
{
public:
    // The name is accepted for callers that give one and not used.
    explicit CCmEventThread(BOOL aManualReset = FALSE, BOOL aInitialState = FALSE, const char* aName = nullptr);
    ~CCmEventThread();

    CmResult Wait(const CCmTimeValue* aTimeout = nullptr);
    CmResult Signal();
    // Wakes the current waiters and leaves the event clear.
    CmResult Pulse();
    // Not supported: a manual-reset event is cleared only by Pulse().
    CmResult Reset();

    CCmEventThread(const CCmEventThread&) = delete;
    CCmEventThread& operator=(const CCmEventThread&) = delete;

private:
    CCmMutexThread lock_;
    CCmConditionVariableThread condition_;
    bool manual_reset_;
    bool is_signaled_;
    DWORD waiting_threads_;
    // Waiters of an auto-reset event that a signal or pulse let go and that
    // have not woken yet; pulses of a manual-reset event so far.
    DWORD released_threads_;
    DWORD pulses_;
};

class CM_OS_EXPORT CCmSemaphore
{
public:
    // The name and the maximum are accepted and not used.
    explicit CCmSemaphore(DWORD aInitialCount = 0, const char* aName = nullptr, DWORD aMaximumCount = 0x7fffffff);
    ~CCmSemaphore();

    CmResult Lock();
    CmResult UnLock();
    CmResult PostN(int32_t aCount);

    CCmSemaphore(const CCmSemaphore&) = delete;
    CCmSemaphore& operator=(const CCmSemaphore&) = delete;

private:
    sem_t m_Semaphore;
};

// The thread class of the player modules: a subclass puts its body in
// ThreadRun; Stop cancels the thread and waits for its clean-up, which
// releases the locks the thread registered.
#pragma once

#include "base/OXDef.h"
#include "base/OXEvent.h"
#include "base/OXLock.h"

#include <pthread.h>

class OX_EXPORT COXThread {
public:
    COXThread();
    // Stops the thread without limit. A subclass whose ThreadRun uses its
    // own members must Stop in its own destructor, before they go.
    virtual ~COXThread();

    // The thread body; cancellation is deferred, so a body that never
    // reaches a cancellation point cannot be stopped.
    virtual int ThreadRun() { return 0; }

    // Starts the thread; nStackSize 0 or less keeps the system's default.
    // 1 when a thread was started; 0 when it could not be, or while an
    // earlier thread of this object has not been stopped.
    int Create(int bSystemScope, int bDetached, int nStackSize);
    // Cancels the thread and waits dwTimeout milliseconds (OX_INFINITE: no
    // limit) for its clean-up. 1 when the thread has ended (or none runs),
    // 0 when the time ran out or when called from the thread itself, which
    // then cancels nothing.
    int Stop(OXDWORD dwTimeout);
    // Not supported: -1.
    int Suspend();
    int Resume();

    // Only the thread itself registers and unregisters, so the registry
    // takes no lock. The clean-up calls Cancel on each object as often as
    // it is registered, in registration order.
    void RegCancelObject(COXLockable* pObject);
    void UnregCancelObject(COXLockable* pObject);
    void DoCancel();

    // Per-thread lookup of the running object: Initialize once per process
    // before use; a body calls SetThreadObject itself.
    void SetThreadObject();
    static void* GetThreadObject();
    static void Initialize();
    static void Cleanup();

    static void* ThreadProc(void* lpvParam);
    static void ThreadCleanupProc(void* pThread);

protected:
    pthread_t m_threadID;

private:
    COXThread(const COXThread&) = delete;
    COXThread& operator=(const COXThread&) = delete;

    COXProcessEvent m_eventExit;
    pthread_mutex_t m_mutexExit;
    pthread_cond_t m_condExit;
    int m_nExitState;
    COXLockable* m_pCancelList;
    // Whether the running thread is detached, and whether a started thread
    // has not yet been seen to end.
    int m_bDetached;
    int m_bStarted;

    static pthread_key_t s_key;
};

// Thread identity of the toolkit. The process-wide registry of threads by
// type grows here; the identity functions need no registry object.
#pragma once

#include <pthread.h>

#include "toolkit/CmDef.h"

typedef pthread_t CM_THREAD_ID;

class CM_OS_EXPORT CCmThreadManager
{
public:
    static CM_THREAD_ID GetThreadSelfId();
    static BOOL IsThreadEqual(CM_THREAD_ID aId1, CM_THREAD_ID aId2);
    static BOOL IsEqualCurrentThread(CM_THREAD_ID aId);
};

// Binds an object to the thread that built it and traces use from another
// thread; the operation itself always goes on.
class CM_OS_EXPORT CCmEnsureSingleThread
{
public:
    CCmEnsureSingleThread();
    void EnsureSingleThread() const;
    void Reset2CurrentThreadId();
    void Reset2ThreadId(CM_THREAD_ID aTid);

private:
    CM_THREAD_ID m_ThreadIdOpen;
};

// A stop mark owned by one thread; a new flag reads stopped.
class CM_OS_EXPORT CCmStopFlag
{
public:
    CCmStopFlag() : m_bStoppedFlag(TRUE) {}
    void SetStopFlag();
    void SetStartFlag();
    BOOL IsFlagStopped() const;

    CCmEnsureSingleThread m_Est;

private:
    BOOL m_bStoppedFlag;
};

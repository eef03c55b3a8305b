// The video engine's lock: every engine mutex is recursive, so a thread that
// holds one may take it again (and must release it as often).
#pragma once

#include <pthread.h>

#include "video/platform/MvxDef.h"

class MVX_EXPORT CMvxMutex
{
public:
    CMvxMutex();
    virtual ~CMvxMutex();

    CMvxMutex(const CMvxMutex&) = delete;
    CMvxMutex& operator=(const CMvxMutex&) = delete;

    int32_t Lock();
    int32_t UnLock();
    // MVX_E_FAIL both when the mutex is busy and when the call failed.
    int32_t TryLock();

    // The POSIX mutex itself, so that a condition variable can wait on it.
    pthread_mutex_t& GetMutexType() { return m_Lock; }

private:
    pthread_mutex_t m_Lock;
};

// Scope guard: locks on construction, unlocks on destruction unless UnLock()
// ran earlier. A failed Lock() is remembered and never undone.
template <class MutexType>
class CMvxMutexGuardT
{
public:
    explicit CMvxMutexGuardT(MutexType& aMutex) : m_Mutex(aMutex), m_bLocked(false) { Lock(); }
    virtual ~CMvxMutexGuardT() { UnLock(); }

    CMvxMutexGuardT(const CMvxMutexGuardT&) = delete;
    CMvxMutexGuardT& operator=(const CMvxMutexGuardT&) = delete;

    int32_t Lock()
    {
        int32_t rv = m_Mutex.Lock();
        m_bLocked = (rv == MVX_S_OK);
        return rv;
    }

    int32_t UnLock()
    {
        if (!m_bLocked)
            return MVX_S_OK;
        m_bLocked = false;
        return m_Mutex.UnLock();
    }

private:
    MutexType& m_Mutex;
    bool m_bLocked;
};

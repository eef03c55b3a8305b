// The toolkit's locks over POSIX threads and the scope guard that serves
// all of them. Every failure becomes CM_ERROR_FAILURE.
#pragma once

#include <pthread.h>

#include <cerrno>

#include "toolkit/CmDef.h"
#include "toolkit/CmThreadManager.h"

class CM_OS_EXPORT CCmMutexThreadBase
{
public:
    virtual ~CCmMutexThreadBase();

    CmResult Lock();
    CmResult TryLock();
    CmResult UnLock();

    pthread_mutex_t& GetMutexType() { return m_Lock; }

protected:
    CCmMutexThreadBase() = default;
    CCmMutexThreadBase(const CCmMutexThreadBase&) = delete;
    CCmMutexThreadBase& operator=(const CCmMutexThreadBase&) = delete;

    pthread_mutex_t m_Lock;
};

// Non-recursive: the holder must not lock it again.
class CM_OS_EXPORT CCmMutexThread : public CCmMutexThreadBase
{
public:
    CCmMutexThread();
};

class CM_OS_EXPORT CCmMutexThreadRecursive : public CCmMutexThreadBase
{
public:
    CCmMutexThreadRecursive();
};

// The no-op lock of objects confined to one thread; it only checks the caller.
class CM_OS_EXPORT CCmMutexNullSingleThread
{
public:
    CmResult Lock()
    {
        m_Est.EnsureSingleThread();
        return CM_OK;
    }
    CmResult UnLock()
    {
        m_Est.EnsureSingleThread();
        return CM_OK;
    }
    CmResult TryLock()
    {
        m_Est.EnsureSingleThread();
        return CM_OK;
    }

private:
    CCmEnsureSingleThread m_Est;
};

template <class MutexType>
class CCmMutexGuardT
{
public:
    explicit CCmMutexGuardT(MutexType& aMutex) : m_Mutex(aMutex), m_bLocked(false) { Lock(); }
    ~CCmMutexGuardT() { UnLock(); }

    CmResult Lock()
    {
        CmResult rv = m_Mutex.Lock();
        m_bLocked = (rv == CM_OK);
        return rv;
    }

    CmResult UnLock()
    {
        if (!m_bLocked)
            return CM_OK;
        m_bLocked = false;
        return m_Mutex.UnLock();
    }

    CCmMutexGuardT(const CCmMutexGuardT&) = delete;
    CCmMutexGuardT& operator=(const CCmMutexGuardT&) = delete;

private:
    MutexType& m_Mutex;
    bool m_bLocked;
};

// Keeps errno across trace output and clean-up between a system call and
// the caller that reads it.
class CCmErrnoGuard
{
public:
    CCmErrnoGuard() : m_nErr(errno) {}
    ~CCmErrnoGuard() { errno = m_nErr; }

private:
    int m_nErr;
};

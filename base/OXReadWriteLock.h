// A read/write lock that prefers writers and stays consistent when a waiting
// thread is cancelled.
#pragma once

#include "base/OXDef.h"

#include <pthread.h>

class OX_EXPORT COXReadWriteLock {
public:
    COXReadWriteLock();
    virtual ~COXReadWriteLock();

    // Readers that arrive while a writer waits queue behind it, so a steady
    // flow of readers cannot starve writers.
    void LockForRead();
    void LockForWrite();
    void UnlockForRead() { RWUnlock(); }
    void UnlockForWrite() { RWUnlock(); }

    // Clean-up handlers of a reader or writer cancelled in its wait; the
    // argument is the lock.
    static void CancelReadWait(void* pLock);
    static void CancelWriteWait(void* pLock);

private:
    COXReadWriteLock(const COXReadWriteLock&) = delete;
    COXReadWriteLock& operator=(const COXReadWriteLock&) = delete;

    void RWUnlock();

    pthread_mutex_t m_mutex;
    pthread_cond_t m_condRead;
    pthread_cond_t m_condWrite;
    int m_nWaitRead;
    int m_nWaitWrite;
    // Readers inside when above 0, a writer inside when -1, free when 0.
    int m_nRefCount;
};

// The writer-preferring read/write lock.
#include "base/OXReadWriteLock.h"

#include "base/OXTrace.h"

namespace {

// Coordinates shared readers and one exclusive writer through a signed holder count guarded by a
// mutex. The mutex is held only while the counts are checked or changed, so the lock is really
// owned through m_nRefCount, not the mutex. Waiters add themselves to a wait count around each
// sleep, and RWUnlock reads those counts to choose whom to wake.
constexpr char kUnit[] = "oxthread";

}  // namespace

COXReadWriteLock::COXReadWriteLock() : m_nWaitRead(0), m_nWaitWrite(0), m_nRefCount(0)
{
    int ret = pthread_mutex_init(&m_mutex, nullptr);
    OX_ASSERT(kUnit, ret == 0);
    ret = pthread_cond_init(&m_condRead, nullptr);
    OX_ASSERT(kUnit, ret == 0);
    ret = pthread_cond_init(&m_condWrite, nullptr);
    OX_ASSERT(kUnit, ret == 0);
}

COXReadWriteLock::~COXReadWriteLock()
{
    OX_ASSERT(kUnit, m_nRefCount == 0);
    OX_ASSERT(kUnit, m_nWaitRead == 0);
    OX_ASSERT(kUnit, m_nWaitWrite == 0);
    int ret = pthread_mutex_destroy(&m_mutex);
    OX_ASSERT(kUnit, ret == 0);
    ret = pthread_cond_destroy(&m_condRead);
    OX_ASSERT(kUnit, ret == 0);
    ret = pthread_cond_destroy(&m_condWrite);
    OX_ASSERT(kUnit, ret == 0);
}

// A cancelled pthread_cond_wait takes the mutex again before its handlers run. The handler must
// therefore undo the wait count and unlock, or later lock calls would block for good.
void COXReadWriteLock::CancelReadWait(void* pLock)
{
    COXReadWriteLock* pThis = static_cast<COXReadWriteLock*>(pLock);
    --pThis->m_nWaitRead;
    pthread_mutex_unlock(&pThis->m_mutex);
}

void COXReadWriteLock::CancelWriteWait(void* pLock)
{
    COXReadWriteLock* pThis = static_cast<COXReadWriteLock*>(pLock);
    --pThis->m_nWaitWrite;
    pthread_mutex_unlock(&pThis->m_mutex);
}

void COXReadWriteLock::LockForRead()
{
    int ret = pthread_mutex_lock(&m_mutex);
    OX_ASSERT(kUnit, ret == 0);
    ret = 0;
    // With two readers inside and one writer waiting, a third reader sleeps here. The loop tests
    // again because a wake-up promises nothing about the counts.
    while (m_nRefCount < 0 || m_nWaitWrite > 0) {
        ++m_nWaitRead;
        pthread_cleanup_push(CancelReadWait, this);
        ret = pthread_cond_wait(&m_condRead, &m_mutex);
        // Drops the handler without running it, since the normal path lowers the count and unlocks
        // by itself.
        pthread_cleanup_pop(0);
        --m_nWaitRead;
        if (ret != 0)
            break;
    }
    if (ret == 0)
        ++m_nRefCount;
    pthread_mutex_unlock(&m_mutex);
}

void COXReadWriteLock::LockForWrite()
{
    int ret = pthread_mutex_lock(&m_mutex);
    OX_ASSERT(kUnit, ret == 0);
    ret = 0;
    while (m_nRefCount != 0) {
        ++m_nWaitWrite;
        pthread_cleanup_push(CancelWriteWait, this);
        ret = pthread_cond_wait(&m_condWrite, &m_mutex);
        pthread_cleanup_pop(0);
        --m_nWaitWrite;
        if (ret != 0)
            break;
    }
    if (ret != 0)
        OX_ASSERT(kUnit, ret == 0);
    else
        m_nRefCount = -1;
    pthread_mutex_unlock(&m_mutex);
}

void COXReadWriteLock::RWUnlock()
{
    int ret = pthread_mutex_lock(&m_mutex);
    OX_ASSERT(kUnit, (m_nRefCount > 0) || (m_nRefCount == -1));
    if (m_nRefCount > 0)
        --m_nRefCount;
    else
        m_nRefCount = 0;
    // One writer is enough to wake, as only one can enter, while readers can all share. A writer
    // woken while other readers remain inside sleeps again.
    if (m_nWaitWrite > 0)
        ret = pthread_cond_signal(&m_condWrite);
    else if (m_nWaitRead > 0)
        ret = pthread_cond_broadcast(&m_condRead);
    OX_ASSERT(kUnit, ret == 0);
    pthread_mutex_unlock(&m_mutex);
}

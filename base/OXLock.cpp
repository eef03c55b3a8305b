// The recursive critical section and the mutex wrappers.
#include "base/OXLock.h"

#include "base/OXTrace.h"

#include <errno.h>

#include <cstdlib>

namespace {

constexpr char kUnit[] = "oxthread";

void UnlockMutex(void* pMutex)
{
    pthread_mutex_unlock(static_cast<pthread_mutex_t*>(pMutex));
}

}  // namespace

void COXLockable::Cancel()
{
    Unlock();
}

COXCriticalSection::COXCriticalSection() : m_ownerThreadId(), m_nRefCount(0)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int nReturn = pthread_mutex_init(&m_mutex, &attr);
    OX_ASSERT(kUnit, nReturn == 0);
    pthread_mutexattr_destroy(&attr);
    nReturn = pthread_cond_init(&m_cond, nullptr);
    OX_ASSERT(kUnit, nReturn == 0);
}

COXCriticalSection::~COXCriticalSection()
{
    int nReturn = pthread_mutex_destroy(&m_mutex);
    OX_ASSERT(kUnit, nReturn == 0);
    nReturn = pthread_cond_destroy(&m_cond);
    OX_ASSERT(kUnit, nReturn == 0);
}

void COXCriticalSection::Lock()
{
    int nReturn = pthread_mutex_lock(&m_mutex);
    OX_ASSERT(kUnit, nReturn == 0);
    const pthread_t self = pthread_self();
    // A thread cancelled while it waits must not leave the inner mutex held.
    pthread_cleanup_push(UnlockMutex, &m_mutex);
    while (m_nRefCount > 0 && !pthread_equal(m_ownerThreadId, self)) {
        nReturn = pthread_cond_wait(&m_cond, &m_mutex);
        if (nReturn != 0 && nReturn != EINTR) {
            OXAssert("FALSE", kUnit, __LINE__);
            std::abort();
        }
    }
    pthread_cleanup_pop(0);
    if (m_nRefCount > 0) {
        OX_ASSERT(kUnit, m_nRefCount >= 1);
        ++m_nRefCount;
    } else {
        OX_ASSERT(kUnit, m_nRefCount == 0);
        m_ownerThreadId = self;
        m_nRefCount = 1;
    }
    pthread_mutex_unlock(&m_mutex);
}

void COXCriticalSection::Unlock()
{
    int nReturn = pthread_mutex_lock(&m_mutex);
    OX_ASSERT(kUnit, nReturn == 0);
    if (m_nRefCount <= 0 || !pthread_equal(m_ownerThreadId, pthread_self())) {
        OXAssert("m_ownerThreadId == pthread_self()", kUnit, __LINE__);
        pthread_mutex_unlock(&m_mutex);
        return;
    }
    if (--m_nRefCount > 0) {
        pthread_mutex_unlock(&m_mutex);
        return;
    }
    m_ownerThreadId = pthread_t();
    pthread_mutex_unlock(&m_mutex);
    pthread_cond_signal(&m_cond);
}

int COXCriticalSection::TryLock()
{
    const int nReturn = pthread_mutex_trylock(&m_mutex);
    if (nReturn == EBUSY || nReturn == EAGAIN)
        return 0;
    if (nReturn != 0) {
        OXAssert("FALSE", kUnit, __LINE__);
        return 0;
    }
    int nResult = 0;
    const pthread_t self = pthread_self();
    if (m_nRefCount <= 0) {
        OX_ASSERT(kUnit, m_nRefCount == 0);
        m_ownerThreadId = self;
        m_nRefCount = 1;
        nResult = 1;
    } else if (pthread_equal(m_ownerThreadId, self)) {
        OX_ASSERT(kUnit, m_nRefCount >= 1);
        ++m_nRefCount;
        nResult = 1;
    }
    pthread_mutex_unlock(&m_mutex);
    return nResult;
}

void COXSpinCriticalSection::Lock()
{
    COXCriticalSection::Lock();
}

void COXSpinCriticalSection::Unlock()
{
    COXCriticalSection::Unlock();
}

int COXSpinCriticalSection::TryLock()
{
    return COXCriticalSection::TryLock();
}

int COXProcessMutex::Create(void* pMutex)
{
    OX_ASSERT(kUnit, pMutex);
    // A second Create binds the new mutex in place of the first, a null one
    // too (which leaves the lock unbound).
    m_pMutex = static_cast<pthread_mutex_t*>(pMutex);
    return m_pMutex ? 1 : 0;
}

void COXProcessMutex::Lock()
{
    if (!m_pMutex)
        return;
    pthread_mutex_lock(m_pMutex);
}

void COXProcessMutex::Unlock()
{
    if (!m_pMutex)
        return;
    pthread_mutex_unlock(m_pMutex);
}

int COXProcessMutex::TryLock()
{
    if (!m_pMutex)
        return 1;
    return pthread_mutex_trylock(m_pMutex) == 0 ? 1 : 0;
}

COXInprocessMutex::COXInprocessMutex() : m_bHeld(0), m_holder(pthread_t())
{
    const int nReturn = pthread_mutex_init(&m_mutex, nullptr);
    OX_ASSERT(kUnit, nReturn == 0);
}

int COXInprocessMutex::Create()
{
    return COXProcessMutex::Create(&m_mutex);
}

// Only the holder stores its id, and it clears the flag before it unlocks,
// so a thread can only see itself as the holder while it really is.
int COXInprocessMutex::IsHeldByCaller() const
{
    return m_bHeld.load() && pthread_equal(m_holder.load(), pthread_self());
}

void COXInprocessMutex::TakeOwnership()
{
    m_holder.store(pthread_self());
    m_bHeld.store(1);
}

void COXInprocessMutex::Lock()
{
    if (!IsBound())
        return;
    // Not recursive: a holder that locks again waits on itself.
    COXProcessMutex::Lock();
    TakeOwnership();
}

void COXInprocessMutex::Unlock()
{
    if (!IsBound())
        return;
    if (!IsHeldByCaller()) {
        OXAssert("IsHeldByCaller()", kUnit, __LINE__);
        return;
    }
    m_bHeld.store(0);
    COXProcessMutex::Unlock();
}

int COXInprocessMutex::TryLock()
{
    if (!IsBound())
        return 1;
    if (IsHeldByCaller())
        return 0;
    if (!COXProcessMutex::TryLock())
        return 0;
    TakeOwnership();
    return 1;
}

COXInprocessMutex::~COXInprocessMutex()
{
    const int nReturn = pthread_mutex_destroy(&m_mutex);
    OX_ASSERT(kUnit, nReturn == 0);
}

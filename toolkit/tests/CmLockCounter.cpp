// Counts the calling thread's pthread_mutex_lock calls while a CmLockCount
// lives on it. Kept apart from the tests so that no call is inlined against
// this replacement.
#include "toolkit/tests/CmLockCounter.h"

#include <dlfcn.h>
#include <pthread.h>

// Under ThreadSanitizer the runtime's own pthread_mutex_lock must stay in
// front: nothing is counted there.
#if defined(__SANITIZE_THREAD__)
#define CM_LOCK_COUNTER_OFF 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CM_LOCK_COUNTER_OFF 1
#endif
#endif

namespace {

thread_local int t_nCounting = 0;
thread_local uint64_t t_nLocks = 0;

}  // namespace

#ifndef CM_LOCK_COUNTER_OFF
namespace {

using LockFn = int (*)(pthread_mutex_t*);

LockFn RealLock()
{
    static const LockFn fn = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return fn;
}

}  // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* aMutex)
{
    if (t_nCounting > 0)
        ++t_nLocks;
    return RealLock()(aMutex);
}
#endif

bool CmLockCount::Counts()
{
#ifdef CM_LOCK_COUNTER_OFF
    return false;
#else
    return true;
#endif
}

CmLockCount::CmLockCount() : m_start(t_nLocks)
{
    ++t_nCounting;
}

CmLockCount::~CmLockCount()
{
    --t_nCounting;
}

uint64_t CmLockCount::Locks() const
{
    return t_nLocks - m_start;
}

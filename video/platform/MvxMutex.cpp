// The video engine's recursive mutex over POSIX threads.
#include "video/platform/MvxMutex.h"

// Wraps a POSIX mutex of the recursive type and turns the results of locking, unlocking and trying
// into MVX_S_OK or MVX_E_FAIL; the attribute object serves pthread_mutex_init alone, so the
// constructor destroys it straight after.
CMvxMutex::CMvxMutex()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_Lock, &attr);
    pthread_mutexattr_destroy(&attr);
}

CMvxMutex::~CMvxMutex()
{
    pthread_mutex_destroy(&m_Lock);
}

int32_t CMvxMutex::Lock()
{
    return pthread_mutex_lock(&m_Lock) == 0 ? MVX_S_OK : MVX_E_FAIL;
}

int32_t CMvxMutex::UnLock()
{
    return pthread_mutex_unlock(&m_Lock) == 0 ? MVX_S_OK : MVX_E_FAIL;
}

int32_t CMvxMutex::TryLock()
{
    return pthread_mutex_trylock(&m_Lock) == 0 ? MVX_S_OK : MVX_E_FAIL;
}

// POSIX mutexes of the toolkit.
#include "toolkit/CmMutex.h"

#include "toolkit/CmTrace.h"

namespace {

// Creates, locks and destroys pthread mutexes. Each derived constructor initialises the m_Lock it
// inherits through one helper that sets the mutex type, and the base class locks, unlocks and
// destroys both kinds alike. Callers of the lock methods see only CM_OK or CM_ERROR_FAILURE, not
// the pthread error number.
CmResult InitMutex(pthread_mutex_t& aLock, int aType)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, aType);
    int err = pthread_mutex_init(&aLock, &attr);
    pthread_mutexattr_destroy(&attr);
    return err;
}

}  // namespace

CCmMutexThreadBase::~CCmMutexThreadBase()
{
    int err = pthread_mutex_destroy(&m_Lock);
    if (err != 0)
        CM_ERROR_TRACE_THIS("CCmMutexThreadBase::~CCmMutexThreadBase, pthread_mutex_destroy() failed! err=" << err);
}

CmResult CCmMutexThreadBase::Lock()
{
    return pthread_mutex_lock(&m_Lock) == 0 ? CM_OK : CM_ERROR_FAILURE;
}

CmResult CCmMutexThreadBase::TryLock()
{
    // A mutex that is already held gives EBUSY, so an ordinary miss and a real error look the same
    // to the caller.
    return pthread_mutex_trylock(&m_Lock) == 0 ? CM_OK : CM_ERROR_FAILURE;
}

CmResult CCmMutexThreadBase::UnLock()
{
    int err = pthread_mutex_unlock(&m_Lock);
    if (err != 0) {
        CM_ERROR_TRACE_THIS("CCmMutexThreadBase::UnLock, pthread_mutex_unlock() failed! err=" << err);
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

CCmMutexThread::CCmMutexThread()
{
    int err = InitMutex(m_Lock, PTHREAD_MUTEX_NORMAL);
    if (err != 0)
        CM_ERROR_TRACE_THIS("CCmMutexThread::CCmMutexThread, pthread_mutex_init() failed! err=" << err);
}

CCmMutexThreadRecursive::CCmMutexThreadRecursive()
{
    int err = InitMutex(m_Lock, PTHREAD_MUTEX_RECURSIVE);
    if (err != 0)
        CM_ERROR_TRACE_THIS("CCmMutexThreadRecursive::CCmMutexThreadRecursive, pthread_mutex_init() failed! err=" << err);
}

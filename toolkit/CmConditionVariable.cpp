// POSIX condition variable, event and semaphore of the toolkit.
#include "toolkit/CmConditionVariable.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

#include <sys/time.h>

#include "toolkit/CmTrace.h"

CCmConditionVariableThread::CCmConditionVariableThread(CCmMutexThread& aMutex) : m_MutexExternal(aMutex)
{
    int err = pthread_cond_init(&m_Condition, nullptr);
    if (err != 0) {
        CM_WARNING_TRACE_THIS("CCmConditionVariableThread::CCmConditionVariableThread, pthread_cond_init() failed! err=" << err);
        CM_ASSERTE(FALSE);
    }
}

CCmConditionVariableThread::~CCmConditionVariableThread()
{
    int err = pthread_cond_destroy(&m_Condition);
    if (err != 0)
        CM_WARNING_TRACE_THIS("CCmConditionVariableThread::~CCmConditionVariableThread, pthread_cond_destroy() failed! err=" << err);
}

CmResult CCmConditionVariableThread::Wait(const CCmTimeValue* aTimeout)
{
    if (!aTimeout) {
        int err = pthread_cond_wait(&m_Condition, &m_MutexExternal.GetMutexType());
        if (err != 0) {
            CM_WARNING_TRACE_THIS("CCmConditionVariableThread::Wait, pthread_cond_wait() failed! err=" << err);
            return CM_ERROR_FAILURE;
        }
        return CM_OK;
    }

    // The deadline is worked out in 64 bits so that a very long time-out
    // (up to CCmTimeValue::s_tvMax) does not wrap into the past.
    // The deadline is on the system clock that pthread_cond_timedwait reads,
    // also while a test clock stands in for the toolkit's time.
    timeval now;
    gettimeofday(&now, nullptr);
    int64_t usec = static_cast<int64_t>(now.tv_usec) + aTimeout->GetUsec();
    int64_t sec = static_cast<int64_t>(now.tv_sec) + aTimeout->GetSec() + usec / 1000000;
    usec %= 1000000;
    if (usec < 0) {
        usec += 1000000;
        sec -= 1;
    }
    timespec deadline;
    deadline.tv_sec = static_cast<time_t>(sec);
    deadline.tv_nsec = static_cast<long>(usec * 1000);

    int err = pthread_cond_timedwait(&m_Condition, &m_MutexExternal.GetMutexType(), &deadline);
    if (err == 0 || err == EINTR)
        return CM_OK;
    if (err == ETIMEDOUT)
        return CM_ERROR_TIMEOUT;
    CM_WARNING_TRACE_THIS("CCmConditionVariableThread::Wait, pthread_cond_timedwait() failed! err=" << err);
    return CM_ERROR_FAILURE;
}

CmResult CCmConditionVariableThread::Signal()
{
    int err = pthread_cond_signal(&m_Condition);
    if (err != 0) {
        CM_WARNING_TRACE_THIS("CCmConditionVariableThread::Signal, pthread_cond_signal() failed! err=" << err);
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

CmResult CCmConditionVariableThread::Broadcast()
{
    int err = pthread_cond_broadcast(&m_Condition);
    if (err != 0) {
        CM_WARNING_TRACE_THIS("CCmConditionVariableThread::Broadcast, pthread_cond_broadcast() failed! err=" << err);
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

CCmEventThread::CCmEventThread(BOOL aManualReset, BOOL aInitialState, const char*)
    : condition_(lock_), manual_reset_(aManualReset != FALSE), is_signaled_(aInitialState != FALSE), waiting_threads_(0),
      released_threads_(0), pulses_(0)
{
}

CCmEventThread::~CCmEventThread() = default;

CmResult CCmEventThread::Wait(const CCmTimeValue* aTimeout)
{
    CmResult rv = lock_.Lock();
    CM_ASSERTE_RETURN(CM_SUCCEEDED(rv), rv);

    if (is_signaled_) {
        if (!manual_reset_)
            is_signaled_ = false;
        lock_.UnLock();
        return CM_OK;
    }

    // The condition may wake a thread that nothing released: the wait then
    // goes on until the same deadline, on a clock no test clock moves.
    using Clock = std::chrono::steady_clock;
    int64_t llTimeoutUs = 0;
    if (aTimeout)
        llTimeoutUs = std::max<int64_t>(0, static_cast<int64_t>(aTimeout->GetSec()) * 1000000 + aTimeout->GetUsec());
    const Clock::time_point deadline = Clock::now() + std::chrono::microseconds(llTimeoutUs);
    const DWORD dwPulses = pulses_;
    ++waiting_threads_;
    for (;;) {
        CCmTimeValue tvLeft;
        if (aTimeout) {
            const int64_t llLeft =
                std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
            if (llLeft > 0)
                tvLeft = CCmTimeValue(static_cast<int32_t>(llLeft / 1000000), static_cast<int32_t>(llLeft % 1000000));
        }
        rv = condition_.Wait(aTimeout ? &tvLeft : nullptr);
        // A release that came with the time-out still counts.
        const bool bReleased = manual_reset_ ? (is_signaled_ || pulses_ != dwPulses) : released_threads_ > 0;
        if (bReleased) {
            if (!manual_reset_)
                --released_threads_;
            rv = CM_OK;
            break;
        }
        if (rv != CM_OK)
            break;
    }
    --waiting_threads_;

    lock_.UnLock();
    return rv;
}

CmResult CCmEventThread::Signal()
{
    CmResult rv = lock_.Lock();
    CM_ASSERTE_RETURN(CM_SUCCEEDED(rv), rv);

    if (manual_reset_) {
        is_signaled_ = true;
        rv = condition_.Broadcast();
    } else if (waiting_threads_ > released_threads_) {
        // One waiter not yet released goes; a signal beyond the waiters
        // stays for the next wait.
        ++released_threads_;
        rv = condition_.Signal();
    } else {
        is_signaled_ = true;
        rv = CM_OK;
    }

    lock_.UnLock();
    return rv;
}

CmResult CCmEventThread::Pulse()
{
    CmResult rv = lock_.Lock();
    CM_ASSERTE_RETURN(CM_SUCCEEDED(rv), rv);

    if (manual_reset_) {
        ++pulses_;
        rv = condition_.Broadcast();
    } else if (waiting_threads_ > released_threads_) {
        ++released_threads_;
        rv = condition_.Signal();
    }
    is_signaled_ = false;

    lock_.UnLock();
    return rv;
}

CmResult CCmEventThread::Reset()
{
    return CM_ERROR_FAILURE;
}

CCmSemaphore::CCmSemaphore(DWORD aInitialCount, const char*, DWORD)
{
    if (::sem_init(&m_Semaphore, 0, aInitialCount) == -1) {
        int err = errno;
        CM_WARNING_TRACE_THIS("CCmSemaphore::CCmSemaphore, sem_init() failed! err=" << err);
        CM_ASSERTE(FALSE);
    }
}

CCmSemaphore::~CCmSemaphore()
{
    if (::sem_destroy(&m_Semaphore) == -1) {
        int err = errno;
        CM_WARNING_TRACE_THIS("CCmSemaphore::~CCmSemaphore, sem_destroy() failed! err=" << err);
    }
}

CmResult CCmSemaphore::Lock()
{
    if (::sem_wait(&m_Semaphore) == -1) {
        int err = errno;
        CM_WARNING_TRACE_THIS("CCmSemaphore::Lock, sem_wait() failed! err=" << err);
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

CmResult CCmSemaphore::UnLock()
{
    return PostN(1);
}

CmResult CCmSemaphore::PostN(int32_t aCount)
{
    CM_ASSERTE_RETURN(aCount >= 1, CM_OK);
    for (int32_t i = 0; i < aCount; ++i) {
        if (::sem_post(&m_Semaphore) == -1) {
            int err = errno;
            CM_WARNING_TRACE_THIS("CCmSemaphore::UnLock, sem_post() failed! err=" << err);
            return CM_ERROR_FAILURE;
        }
    }
    return CM_OK;
}

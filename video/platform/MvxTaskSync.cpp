// Condition variable, event and semaphore of the task framework.
#include "video/platform/MvxTaskSync.h"

#include <cerrno>

#include "video/platform/MvxTrace.h"

namespace MVX_ {

// Turns pthread condition variable and POSIX semaphore errors into the framework's result codes,
// and builds an event on top of the condition variable. The condition variable borrows its mutex
// from outside; the event lends it its own lock_, under which its counters change. A waiter first
// tries to take a stored signal, else it registers itself and sleeps until a release is recorded.
// Signal and Pulse record releases through Release_l, so a wake-up without such a record sends the
// waiter back to sleep.
ComConditionVariable::ComConditionVariable(CMvxMutex& aMutex) : m_MutexExternal(aMutex)
{
    int err = pthread_cond_init(&m_Condition, nullptr);
    if (err != 0) {
        MVX_WARNING_TRACE("ComConditionVariable::ComConditionVariable, pthread_cond_init() failed! err=" << err);
        MVX_ASSERTE(FALSE);
    }
}

ComConditionVariable::~ComConditionVariable()
{
    int err = pthread_cond_destroy(&m_Condition);
    if (err != 0)
        MVX_WARNING_TRACE("ComConditionVariable::~ComConditionVariable, pthread_cond_destroy() failed! err=" << err);
}

int32_t ComConditionVariable::Wait(CCmTimeValue* aTimeout)
{
    pthread_mutex_t& mutex = m_MutexExternal.GetMutexType();
    if (!aTimeout) {
        int err = pthread_cond_wait(&m_Condition, &mutex);
        if (err != 0) {
            MVX_WARNING_TRACE("ComConditionVariable::Wait, pthread_cond_wait() failed! err=" << err);
            return MVX_E_FAIL;
        }
        return MVX_S_OK;
    }

    // pthread_cond_timedwait takes an absolute time, by default on the real-time clock, so the
    // relative time-out is added to the time of day.
    CCmTimeValue deadline = CCmTimeValue::GetTimeOfDay() + *aTimeout;
    timespec ts;
    ts.tv_sec = deadline.GetSec();
    ts.tv_nsec = static_cast<long>(deadline.GetUsec()) * 1000;
    if (ts.tv_nsec < 0)
        ts.tv_nsec = 0;
    int err = pthread_cond_timedwait(&m_Condition, &mutex, &ts);
    if (err == 0 || err == EINTR)
        return MVX_S_OK;
    if (err == ETIMEDOUT)
        return MVX_TASK_WAIT_TIMEOUT;
    MVX_WARNING_TRACE("ComConditionVariable::Wait, pthread_cond_timedwait() failed! err=" << err);
    return MVX_E_FAIL;
}

int32_t ComConditionVariable::Signal()
{
    int err = pthread_cond_signal(&m_Condition);
    if (err != 0) {
        MVX_WARNING_TRACE("ComConditionVariable::Signal, pthread_cond_signal() failed! err=" << err);
        return MVX_E_FAIL;
    }
    return MVX_S_OK;
}

int32_t ComConditionVariable::Broadcast()
{
    int err = pthread_cond_broadcast(&m_Condition);
    if (err != 0) {
        MVX_WARNING_TRACE("ComConditionVariable::Broadcast, pthread_cond_broadcast() failed! err=" << err);
        return MVX_E_FAIL;
    }
    return MVX_S_OK;
}

ComEvent::ComEvent(MVX_BOOL aManualReset, MVX_BOOL aInitialState, const char*)
    : condition_(lock_),
      manual_reset_(aManualReset ? 1 : 0),
      is_signaled_(aInitialState ? 1 : 0),
      waiting_threads_(0),
      wake_tokens_(0),
      generation_(0)
{
}

ComEvent::~ComEvent() = default;

bool ComEvent::Release_l()
{
    // Each waiter compares generation_ with the value it noted on entry, so one step releases all
    // present waiters and none that come later.
    if (manual_reset_) {
        ++generation_;
        condition_.Broadcast();
        return true;
    }
    // A waiter handed a token stays in waiting_threads_ until it wakes. With two waiters, two
    // calls hand out two tokens, and a third finds 2 <= 2 and reports that nobody is left to
    // release.
    if (waiting_threads_ <= wake_tokens_)
        return false;
    ++wake_tokens_;
    condition_.Signal();
    return true;
}

int32_t ComEvent::Wait(CCmTimeValue* aTimeout)
{
    int32_t rv = lock_.Lock();
    MVX_ASSERTE_RETURN((MVX_S_OK == rv), rv);

    if (is_signaled_) {
        if (!manual_reset_)
            is_signaled_ = 0;
        lock_.UnLock();
        return MVX_S_OK;
    }

    // Fixed once, so that repeated waits share one time-out: with 100 ms, a stray wake-up after 30
    // ms leaves 70 ms to wait.
    CCmTimeValue deadline;
    if (aTimeout)
        deadline = CCmTimeValue::GetTimeOfDay() + *aTimeout;
    const uint32_t generation = generation_;
    ++waiting_threads_;
    int32_t result = MVX_S_OK;
    bool timedOut = false;
    for (;;) {
        // Tested before timedOut, so a release that coincides with the time-out still counts.
        // Otherwise this waiter would leave its token behind and a later waiter would pass on it.
        if (manual_reset_ ? generation_ != generation : wake_tokens_ > 0) {
            if (!manual_reset_)
                --wake_tokens_;
            result = MVX_S_OK;
            break;
        }
        if (timedOut) {
            result = MVX_TASK_WAIT_TIMEOUT;
            break;
        }
        if (aTimeout) {
            CCmTimeValue remain = deadline - CCmTimeValue::GetTimeOfDay();
            if (remain <= CCmTimeValue::s_tvZero)
                remain = CCmTimeValue::s_tvZero;
            rv = condition_.Wait(&remain);
        } else {
            rv = condition_.Wait(nullptr);
        }
        // Only noted here; the loop looks once more for a release recorded before the mutex was
        // regained.
        if (rv == MVX_TASK_WAIT_TIMEOUT) {
            timedOut = true;
        } else if (rv != MVX_S_OK) {
            result = rv;
            break;
        }
    }
    --waiting_threads_;
    lock_.UnLock();
    return result;
}

int32_t ComEvent::Signal()
{
    int32_t rv = lock_.Lock();
    MVX_ASSERTE_RETURN((MVX_S_OK == rv), rv);
    // A manual-reset event stays signalled for later waiters until Pulse clears it. An automatic
    // one stores the signal only if no waiter could take it, so three signals with nobody waiting
    // let just one later waiter through.
    if (manual_reset_) {
        is_signaled_ = 1;
        Release_l();
    } else if (!Release_l()) {
        is_signaled_ = 1;
    }
    lock_.UnLock();
    return MVX_S_OK;
}

int32_t ComEvent::Pulse()
{
    int32_t rv = lock_.Lock();
    MVX_ASSERTE_RETURN((MVX_S_OK == rv), rv);
    Release_l();
    // Released waiters look at generation_ or wake_tokens_, not at this flag, so clearing it
    // cannot hold them back. It also drops a signal stored earlier.
    is_signaled_ = 0;
    lock_.UnLock();
    return MVX_S_OK;
}

// The name and the maximum count are ignored. The initial count is cast to unsigned and so must
// not be negative.
ComSemaphore::ComSemaphore(int32_t aInitialCount, const char*, int32_t)
{
    if (sem_init(&m_Semaphore, 0, static_cast<unsigned int>(aInitialCount)) != 0) {
        MVX_WARNING_TRACE("ComSemaphore::ComSemaphore, sem_init() failed! err=" << errno);
        MVX_ASSERTE(FALSE);
    }
}

ComSemaphore::~ComSemaphore()
{
    if (sem_destroy(&m_Semaphore) != 0)
        MVX_WARNING_TRACE("ComSemaphore::~ComSemaphore, sem_destroy() failed! err=" << errno);
}

int32_t ComSemaphore::Lock()
{
    int rv;
    do {
        // A signal handler can interrupt sem_wait before it has taken a unit, so EINTR means
        // trying again.
        rv = sem_wait(&m_Semaphore);
    } while (rv != 0 && errno == EINTR);
    if (rv != 0) {
        MVX_WARNING_TRACE("ComSemaphore::Lock, sem_wait() failed! err=" << errno);
        return MVX_E_FAIL;
    }
    return MVX_S_OK;
}

int32_t ComSemaphore::UnLock()
{
    return PostN(1);
}

// Units are posted one by one and not taken back on failure: if the third of five posts fails, two
// remain available.
int32_t ComSemaphore::PostN(int32_t aCount)
{
    MVX_ASSERTE(aCount >= 1);
    for (int32_t i = 0; i < aCount; ++i) {
        if (sem_post(&m_Semaphore) != 0) {
            MVX_WARNING_TRACE("ComSemaphore::UnLock, sem_post() failed! err=" << errno);
            return MVX_E_FAIL;
        }
    }
    return MVX_S_OK;
}

}  // namespace MVX_

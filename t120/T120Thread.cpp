// Thread primitives of the T.120 layer over POSIX threads.
#include "t120/T120Thread.h"

#include <ctime>

T120_Critical_Section::T120_Critical_Section()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

T120_Critical_Section::~T120_Critical_Section()
{
    pthread_mutex_destroy(&mutex);
}

void T120_Critical_Section::lock()
{
    pthread_mutex_lock(&mutex);
}

void T120_Critical_Section::unlock()
{
    pthread_mutex_unlock(&mutex);
}

bool T120_Critical_Section::trylock()
{
    return pthread_mutex_trylock(&mutex) == 0;
}

T120_Event::T120_Event()
{
    pthread_mutex_init(&cv_mutex, nullptr);
    // A monotonic deadline keeps a clock change from stretching the wait.
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&cv, &attr);
    pthread_condattr_destroy(&attr);
}

T120_Event::~T120_Event()
{
    pthread_cond_destroy(&cv);
    pthread_mutex_destroy(&cv_mutex);
}

void T120_Event::set_event()
{
    pthread_mutex_lock(&cv_mutex);
    if (!flag) {
        flag = 1;
        pthread_cond_signal(&cv);
    }
    pthread_mutex_unlock(&cv_mutex);
}

bool T120_Event::wait(uint32_t time_out)
{
    pthread_mutex_lock(&cv_mutex);
    if (time_out != kInfinite && !flag) {
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += time_out / 1000;
        deadline.tv_nsec += static_cast<long>(time_out % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        while (!flag) {
            if (pthread_cond_timedwait(&cv, &cv_mutex, &deadline) != 0 && !flag)
                break;
        }
    } else {
        while (!flag)
            pthread_cond_wait(&cv, &cv_mutex);
    }
    const bool signalled = flag != 0;
    flag = 0;
    pthread_mutex_unlock(&cv_mutex);
    return signalled;
}

T120_Thread::~T120_Thread()
{
    stop(T120_Event::kInfinite);
    // A body's clean-up sets the stop event while it still holds the
    // lock: taking the lock once more waits until it has let go of it,
    // so the object does not go while the clean-up still uses it.
    std::lock_guard<std::mutex> guard(m_handle_mutex);
}

bool T120_Thread::create()
{
    m_stop_flag = false;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    std::lock_guard<std::mutex> guard(m_handle_mutex);
    // A body that returned by itself, or a cancelled one that ended after
    // stop gave up on it, left its event set: the new thread must not
    // inherit it, or stop would return at once while it still runs.
    m_stop_event.wait(0);
    pthread_t handle = 0;
    const int rc = pthread_create(&handle, &attr, &T120_Thread::thread_proc, this);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        return false;
    m_thread_handle = handle;
    return true;
}

void T120_Thread::thread_cleanup_proc(void* arg)
{
    auto* self = static_cast<T120_Thread*>(arg);
    // Both under the lock create() holds while it clears the event: a
    // create() that finds the handle gone also finds the event to clear.
    std::lock_guard<std::mutex> guard(self->m_handle_mutex);
    self->m_thread_handle = 0;
    self->m_stop_event.set_event();
}

void* T120_Thread::thread_proc(void* arg)
{
    auto* self = static_cast<T120_Thread*>(arg);
    // Waits until the creator has stored the handle.
    { std::lock_guard<std::mutex> guard(self->m_handle_mutex); }
    int old_type = 0;
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &old_type);
    pthread_cleanup_push(&T120_Thread::thread_cleanup_proc, self);
    self->thread_run();
    pthread_cleanup_pop(1);
    return nullptr;
}

bool T120_Thread::stop(uint32_t time_out)
{
    if (is_self_thread() && time_out == T120_Event::kInfinite)
        return false;
    const pthread_t handle = m_thread_handle.load();
    if (handle == 0)
        return true;
    m_stop_flag = true;
    if (m_stop_event.wait(time_out)) {
        m_thread_handle = 0;
        return true;
    }
    pthread_cancel(handle);
    m_stop_event.wait(time_out);
    m_thread_handle = 0;
    return false;
}

bool T120_Thread::is_self_thread() const
{
    const pthread_t handle = m_thread_handle.load();
    return handle != 0 && pthread_equal(handle, pthread_self());
}

// Manual-reset event over a POSIX condition variable.
#include "video/platform/MvxEvent.h"

#include <sys/time.h>

#include <cerrno>

// Keeps a flag under a mutex and blocks threads on a condition variable until a signal or a
// deadline. The flag stays set through any number of waits until reset(), create() or destroy()
// clears it, so a signal sent before the wait still counts. wait(), signal() and reset() do not
// look at m_created and need a live event.
CMvxEvent::CMvxEvent() : m_signaled(0), m_created(0)
{
    create();
}

CMvxEvent::~CMvxEvent()
{
    destroy();
}

void CMvxEvent::create()
{
    // In the constructor m_created is still 0, so this does not touch the uninitialised mutex.
    destroy();
    m_signaled = 0;
    pthread_mutex_init(&m_mutex, nullptr);
    pthread_cond_init(&m_event, nullptr);
    m_created = 1;
}

void CMvxEvent::destroy()
{
    if (!m_created)
        return;
    pthread_mutex_lock(&m_mutex);
    m_signaled = 0;
    pthread_cond_destroy(&m_event);
    pthread_mutex_unlock(&m_mutex);
    pthread_mutex_destroy(&m_mutex);
    m_created = 0;
}

int CMvxEvent::wait(int ms)
{
    pthread_mutex_lock(&m_mutex);
    if (m_signaled == 1) {
        pthread_mutex_unlock(&m_mutex);
        return 0;
    }

    int rv;
    if (ms == -1) {
        rv = pthread_cond_wait(&m_event, &m_mutex);
    } else {
        timeval now;
        gettimeofday(&now, nullptr);
        // Both terms stay below 10^9, so at most one second carries over: 1500 ms at .7 s gives
        // 1.2e9 ns, hence 2 s and 200000000 ns.
        long long nsec = static_cast<long long>(now.tv_usec) * 1000 + static_cast<long long>(ms % 1000) * 1000000;
        timespec deadline;
        deadline.tv_sec = now.tv_sec + ms / 1000 + static_cast<time_t>(nsec / 1000000000);
        deadline.tv_nsec = static_cast<long>(nsec % 1000000000);
        rv = pthread_cond_timedwait(&m_event, &m_mutex, &deadline);
    }
    pthread_mutex_unlock(&m_mutex);

    if (rv == 0)
        return 0;
    return rv == ETIMEDOUT ? -1 : -2;
}

void CMvxEvent::signal()
{
    pthread_mutex_lock(&m_mutex);
    m_signaled = 1;
    pthread_cond_signal(&m_event);
    pthread_mutex_unlock(&m_mutex);
}

void CMvxEvent::reset()
{
    pthread_mutex_lock(&m_mutex);
    m_signaled = 0;
    pthread_mutex_unlock(&m_mutex);
}

void CMvxEvent::msleep(int ms)
{
    static CMvxEvent s_sleeper;
    s_sleeper.wait(ms);
}

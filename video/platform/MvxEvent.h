// A simple manual-reset event of the video engine and a millisecond sleep.
#pragma once

#include <pthread.h>

#include "video/platform/MvxDef.h"

class MVX_EXPORT CMvxEvent
{
public:
    CMvxEvent();
    virtual ~CMvxEvent();

    CMvxEvent(const CMvxEvent&) = delete;
    CMvxEvent& operator=(const CMvxEvent&) = delete;

    // Rebuilds the event unsignalled (a live event is destroyed first).
    void create();
    void destroy();

    // 0 when signalled or woken, -1 on time-out, -2 on any other failure.
    // ms is -1 to wait without limit. A wake-up returns at once without
    // looking at the state again.
    int wait(int ms);
    void signal();
    void reset();

    // Waits ms milliseconds on an event nothing signals.
    static void msleep(int ms);

private:
    pthread_cond_t m_event;
    pthread_mutex_t m_mutex;
    int m_signaled;
    int m_created;
};

// Threads started with the default attributes (std::thread, pthread_create
// without attributes) fail to start while the object lives: their default
// stack is made larger than any address space. The default comes back when
// it goes.
#pragma once

#include <pthread.h>

#include <cstddef>

class TestThreadStartFailure
{
public:
    TestThreadStartFailure()
    {
        pthread_attr_t attr;
        if (pthread_getattr_default_np(&attr) != 0)
            return;
        if (pthread_attr_getstacksize(&attr, &m_nOldStack) == 0 &&
            pthread_attr_setstacksize(&attr, size_t(1) << 52) == 0)
            m_bHeld = pthread_setattr_default_np(&attr) == 0;
        pthread_attr_destroy(&attr);
    }
    ~TestThreadStartFailure()
    {
        pthread_attr_t attr;
        if (!m_bHeld || pthread_getattr_default_np(&attr) != 0)
            return;
        pthread_attr_setstacksize(&attr, m_nOldStack);
        pthread_setattr_default_np(&attr);
        pthread_attr_destroy(&attr);
    }
    // Whether starts fail: the default could be changed.
    bool Held() const { return m_bHeld; }
    TestThreadStartFailure(const TestThreadStartFailure&) = delete;
    TestThreadStartFailure& operator=(const TestThreadStartFailure&) = delete;

private:
    bool m_bHeld = false;
    size_t m_nOldStack = 0;
};

// Periodic or one-shot timer of the base class library on the GLib main
// loop of the thread that runs the default main context (the host's).
#pragma once

#include <cstdint>

#include "platform/trvbase/TRVBaseDef.h"

class TRV_EXPORT TRVTimer {
public:
    TRVTimer() = default;
    TRVTimer(const TRVTimer&) = delete;
    TRVTimer& operator=(const TRVTimer&) = delete;
    // Stops the timer; a timer must not be destroyed from its own Notify.
    virtual ~TRVTimer();

    // Calls Notify every dwPeriod ms (once when bOneShot) until Stop; a
    // running timer starts over with the new period. False for a period of 0.
    bool Start(uint32_t dwPeriod, int bOneShot = 0);
    // May be called from Notify, which then is not called again.
    void Stop();
    bool IsRunning() const { return m_nSource != 0; }
    uint32_t GetInterval() const { return m_dwPeriod; }

    virtual void Notify() = 0;

private:
    static int OnTimeout(void* pData);

    unsigned int m_nSource = 0;
    uint32_t m_dwPeriod = 0;
    int m_bOneShot = 0;
};

// The clocks behind IRVNClock: the wall clock, whose timers are GLib
// timeouts, and the stepped clock of converter mode, which moves from one
// instant a timer is due to the next only when everything due has run;
// and a periodic timer on either (library player_clock, which each module
// links for itself).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "player/framework/rvn_pfw_interface.h"

class CRVNWallClock : public IRVNClock {
public:
    CRVNWallClock() = default;
    ~CRVNWallClock() override;
    CRVNWallClock(const CRVNWallClock&) = delete;
    CRVNWallClock& operator=(const CRVNWallClock&) = delete;

    // The system's monotonic clock.
    uint32_t GetTickCount() override;
    uint32_t StartTimer(uint32_t dwPeriod, IRVNClockSink* pSink, uint32_t dwOrder) override;
    void StopTimer(uint32_t dwTimerId) override;
    void Wait(uint32_t dwMilliseconds) override;
    void Hold() override {}
    void Release() override {}
    RVNBOOL IsStepped() override { return 0; }

private:
    struct Timer {
        CRVNWallClock* pClock;
        uint32_t dwId;
        IRVNClockSink* pSink;
        unsigned int nSource;
        bool bInCallback;
    };
    static int OnTimeout(void* pData);

    uint32_t m_dwLastId = 0;
    std::map<uint32_t, Timer*> m_timers;
};

// The wall clock of the library that asks (each module has its own).
IRVNClock& RVNWallClock();

class CRVNSteppedClock : public IRVNClock {
public:
    // Where a stepped clock starts: far from 0, which some callers take for
    // "not started", and a multiple of every period they use.
    static constexpr uint64_t kStart = 10000000;

    explicit CRVNSteppedClock(uint64_t qwStart = kStart);
    ~CRVNSteppedClock() override;
    CRVNSteppedClock(const CRVNSteppedClock&) = delete;
    CRVNSteppedClock& operator=(const CRVNSteppedClock&) = delete;

    uint32_t GetTickCount() override { return m_dwTick.load(std::memory_order_relaxed); }
    // The first call comes at the next multiple of the period (rounded up
    // to whole steps) after now, so that timers of one period fire at the
    // same instants, in the order of dwOrder and then of their start.
    uint32_t StartTimer(uint32_t dwPeriod, IRVNClockSink* pSink, uint32_t dwOrder) override;
    void StopTimer(uint32_t dwTimerId) override;
    // Moves the clock on by that much from inside a callback; only the
    // timers of RVN_CLOCK_ORDER_CAPTURE fire meanwhile, at their instants
    // before the one waited for (that one sees what the caller drew then).
    // The others fire once after the callback that waited, at the time
    // the clock reached.
    void Wait(uint32_t dwMilliseconds) override;
    void Hold() override;
    void Release() override;
    RVNBOOL IsStepped() override { return 1; }

    // One instant: the clock moves to the next instant a timer is due
    // (unless one is due already) and fires, in order, every timer due
    // then. False, with nothing done, while held or without timers.
    bool Step();
    // Steps from the GLib main loop whenever it has nothing else to do, as
    // long as there are timers and no hold.
    void DriveOnMainLoop(bool bDrive);
    uint64_t Now() const { return m_qwNow; }
    int GetHolds() const { return m_nHolds; }
    size_t GetTimerCount() const { return m_timers.size(); }

private:
    struct Timer {
        uint32_t dwId;
        uint32_t dwPeriod;
        uint32_t dwOrder;
        uint64_t qwSeq;
        uint64_t qwDue;
        IRVNClockSink* pSink;
    };
    void SetNow(uint64_t qwNow);
    uint64_t NextDue(uint32_t dwPeriod) const;
    // The timer due by qwLimit that fires first (lowest order, then
    // earliest start; with bCaptureOnly the earliest due capture timer).
    Timer* NextToFire(uint64_t qwLimit, bool bCaptureOnly);
    void Fire(Timer& timer);
    void UpdateDriver();
    static int OnIdle(void* pData);

    uint64_t m_qwNow;
    std::atomic<uint32_t> m_dwTick;
    std::vector<Timer> m_timers;
    uint32_t m_dwLastId = 0;
    uint64_t m_qwSeq = 0;
    int m_nHolds = 0;
    int m_nWaitDepth = 0;
    bool m_bDrive = false;
    unsigned int m_nSource = 0;
};

// A periodic timer on a clock (the wall clock when none is given), started
// and stopped as the base class library's timer is.
class CRVNClockTimer : private IRVNClockSink {
public:
    explicit CRVNClockTimer(IRVNClock* pClock = nullptr) : m_pClock(pClock) {}
    ~CRVNClockTimer() override { Stop(); }
    CRVNClockTimer(const CRVNClockTimer&) = delete;
    CRVNClockTimer& operator=(const CRVNClockTimer&) = delete;

    // Stops the timer; a null clock is the wall clock.
    void SetClock(IRVNClock* pClock);
    IRVNClock& GetClock() const { return m_pClock ? *m_pClock : RVNWallClock(); }
    // Calls Notify every dwPeriod ms until Stop; a running timer starts
    // over with the new period. False for a period of 0.
    bool Start(uint32_t dwPeriod, uint32_t dwOrder = RVN_CLOCK_ORDER_MODULE);
    // May be called from Notify.
    void Stop();
    bool IsRunning() const { return m_dwId != 0; }
    uint32_t GetInterval() const { return m_dwPeriod; }

protected:
    virtual void Notify() = 0;

private:
    void OnClockTimer(uint32_t dwTimerId) override;

    IRVNClock* m_pClock;
    uint32_t m_dwId = 0;
    uint32_t m_dwPeriod = 0;
};

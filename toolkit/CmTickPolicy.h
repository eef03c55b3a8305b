// The toolkit's time sources in microseconds (wall clock, process ticks and
// the low tick of the QoS stopwatches) and two broken-down time records.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmTimerWrapperID.h"

// Length of one clock tick in milliseconds, worked out once per process.
class CM_OS_EXPORT PretInitialationTimer
{
public:
    PretInitialationTimer();

    DWORD m_InitialValue;
};

struct CM_OS_EXPORT timer_policy
{
    // Seconds × 1 000 000 + microseconds of the time of day.
    static int64_t now();
    static int64_t max_time_value() { return INT64_MAX; }
};

struct CM_OS_EXPORT tick_policy
{
    // The process tick count (32 bits, sign-extended) in microseconds.
    static int64_t now();
    static int64_t max_time_value() { return INT64_MAX; }
};

struct CM_OS_EXPORT low_tick_policy
{
    // Refreshes its stored tick every 10 ms on the thread that first asked
    // for it; now() itself returns a fresh tick_policy reading.
    class CM_OS_EXPORT low_tick_generator : public CCmTimerWrapperIDSink
    {
    public:
        static low_tick_generator* instance();
        static int64_t now();

        void OnTimer(CCmTimerWrapperID* aId) override;
        ~low_tick_generator() override;

        int64_t GetStoredTick() const { return m_StoredTick.load(std::memory_order_relaxed); }

    private:
        low_tick_generator();

        CCmTimerWrapperID m_Timer;
        std::atomic<int64_t> m_StoredTick;

        static std::atomic<low_tick_generator*> pInstance;
        static CCmMutexThread mutex;
        static std::atomic<BOOL> m_InitTimerSucc;
    };

    static int64_t now();
    static int64_t max_time_value() { return tick_policy::max_time_value(); }
};

// A duration in microseconds broken down; hours are not reduced to days.
struct CM_OS_EXPORT tick_type
{
    explicit tick_type(int64_t aMicroseconds);
    tick_type();

    DWORD tk_hour;
    DWORD tk_min;
    DWORD tk_sec;
    DWORD tk_millisec;
    DWORD tk_microsec;
};

// Local time with the month as 1 to 12 and the full year.
struct CM_OS_EXPORT time_type : public tm
{
    explicit time_type(int64_t aMicrosecondsSinceEpoch);
    time_type();

    DWORD tm_millisec;
    DWORD tm_microsec;
};

struct CM_OS_EXPORT formatted_timer
{
    static time_type now() { return time_type(); }
};

struct CM_OS_EXPORT formatted_ticker
{
    static tick_type now() { return tick_type(); }
};

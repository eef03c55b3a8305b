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

    private:
        low_tick_generator();

        CCmTimerWrapperID m_Timer;
        std::atomic<int64_t> m_StoredTick;

        // Never destroyed: a thread still at work while the process exits
        // may make the generator after the static objects have gone.
        static CCmMutexThread& mutex();

        static std::atomic<low_tick_generator*> pInstance;
        static std::atomic<BOOL> m_InitTimerSucc;
    };

    static int64_t now();
    static int64_t max_time_value() { return tick_policy::max_time_value(); }
};

// A stopwatch over one of the policies above: one start tag in the policy's
// microseconds. A start that lies after now means the clock passed its
// largest value; the span up to that value is then counted in.
template <class Policy>
class timer_fact
{
public:
    explicit timer_fact(long long t = -1) { reset(t); }

    // Starts at t, or at now when t is -1.
    void reset(long long t = -1) { tag_ = (t == -1) ? Policy::now() : t; }

    static int64_t now() { return Policy::now(); }
    int64_t latest_tag() const { return tag_; }

    int64_t elapsed() const { return elapsed(now()); }
    int64_t elapsed_mills() const { return elapsed_mills(now()); }
    int64_t elapsed_sec() const { return elapsed_sec(now()); }

    bool overtime(int64_t aMicroseconds) const { return elapsed() >= aMicroseconds; }
    bool overtime_mills(int64_t aMilliseconds) const { return elapsed_mills() >= aMilliseconds; }
    bool overtime_sec(int64_t aSeconds) const { return elapsed_sec() >= aSeconds; }

    // The same against a reading of now() the caller took once, for code that
    // asks several stopwatches on one path (each reading may be a system call).
    int64_t elapsed(int64_t aNow) const { return Span(aNow, tag_, Policy::max_time_value()); }
    int64_t elapsed_mills(int64_t aNow) const
    {
        return Span(aNow / 1000, tag_ / 1000, Policy::max_time_value() / 1000);
    }
    int64_t elapsed_sec(int64_t aNow) const
    {
        return Span(aNow / 1000000, tag_ / 1000000, Policy::max_time_value() / 1000000);
    }
    bool overtime_mills(int64_t aMilliseconds, int64_t aNow) const { return elapsed_mills(aNow) >= aMilliseconds; }
    bool overtime_sec(int64_t aSeconds, int64_t aNow) const { return elapsed_sec(aNow) >= aSeconds; }

    int64_t tag_;

private:
    static int64_t Span(int64_t aNow, int64_t aStart, int64_t aMax)
    {
        if (aNow >= aStart)
            return aNow - aStart;
        return static_cast<int64_t>(static_cast<uint64_t>(aMax) - static_cast<uint64_t>(aStart) +
                                    static_cast<uint64_t>(aNow));
    }
};

typedef timer_fact<low_tick_policy> low_ticker;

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

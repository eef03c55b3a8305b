// Clocks of the video engine: the wall-clock and the process-tick policies,
// the stopwatch template over them, and the broken-down tick and local times.
// The media clock is mvx_timer_fact<mvx_tick_policy>::now(), in microseconds
// of process clock ticks.
#pragma once

#include <ctime>
#include <cstdint>

#include "video/platform/MvxDef.h"

typedef int64_t _int64;

const int64_t MVX_USEC_PER_SEC = 1000000LL;
const int64_t MVX_USEC_PER_MIN = 60000000LL;
const int64_t MVX_USEC_PER_HOUR = 3600000000LL;
const int64_t MVX_USEC_PER_DAY = 86400000000LL;
const int64_t MVX_MSEC_PER_SEC = 1000LL;
const int64_t MVX_MSEC_PER_MIN = 60000LL;
const int64_t MVX_MSEC_PER_HOUR = 3600000LL;
const int64_t MVX_MAX_INT64_PLUS_VAL = 9223372036854775807LL;

// Wall clock: seconds since the epoch x 10^6 + microseconds.
struct MVX_EXPORT mvx_timer_policy
{
    static int64_t now();
};

// Process clock ticks x the tick length, in microseconds; not wall time and
// only as fine as one tick.
struct MVX_EXPORT mvx_tick_policy
{
    static int64_t now();
};

// Process-wide holder of the tick length in milliseconds.
class MVX_EXPORT MvxPretInitialationTimer
{
public:
    typedef uint32_t INIT_TYPE;

    static MvxPretInitialationTimer* Instance();

    INIT_TYPE m_InitialValue;

private:
    MvxPretInitialationTimer();
    static MvxPretInitialationTimer* m_sPreTm;
};

// A stopwatch over clock policy P; tag_ is the start in P's microseconds.
template <typename P>
class mvx_timer_fact
{
public:
    explicit mvx_timer_fact(long long val) { reset(val); }

    void reset(long long val) { tag_ = (val == -1) ? P::now() : val; }

    // A start after now is taken as a wrapped clock; a start at the top of
    // the range leaves nothing to wrap over, so the plain difference stands.
    _int64 elapsed() const
    {
        int64_t n = P::now();
        if (tag_ > n && tag_ != MVX_MAX_INT64_PLUS_VAL)
            return (MVX_MAX_INT64_PLUS_VAL - tag_) + n;
        return n - tag_;
    }
    _int64 elapsed_mills() const { return elapsed() / MVX_MSEC_PER_SEC; }
    _int64 elapsed_sec() const { return elapsed() / MVX_USEC_PER_SEC; }

    static _int64 now() { return P::now(); }

    // Whether more than the given time has passed since the start.
    bool overtime(_int64 usec) const { return elapsed() > usec; }
    bool overtime_mills(_int64 msec) const { return elapsed_mills() > msec; }
    bool overtime_sec(_int64 sec) const { return elapsed_sec() > sec; }

    _int64 latest_tag() const { return tag_; }

private:
    int64_t tag_;
};

typedef mvx_timer_fact<mvx_timer_policy> mvx_timer;

// A microsecond count split into hours (not reduced to a day) down to
// microseconds.
struct MVX_EXPORT mvx_tick_type
{
    mvx_tick_type();
    explicit mvx_tick_type(long long val);
    void reset(long long val);

    uint32_t tk_hour;
    uint32_t tk_min;
    uint32_t tk_sec;
    uint32_t tk_millisec;
    uint32_t tk_microsec;
};

// Local time of a wall-clock microsecond count. Unlike a plain struct tm,
// tm_mon counts 1-12 and tm_year holds the full year.
struct MVX_EXPORT mvx_time_type : public tm
{
    mvx_time_type();
    explicit mvx_time_type(long long val);
    void reset(long long val);

    uint32_t tm_millisec;
    uint32_t tm_microsec;
};

struct MVX_EXPORT mvx_formatted_ticker
{
    static mvx_tick_type now();
};

struct MVX_EXPORT mvx_formatted_timer
{
    static mvx_time_type now();
};

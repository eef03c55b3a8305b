// The RTP library's own time values: seconds and microseconds with NTP
// fraction conversion, and a pausable stopwatch over them.
#pragma once

#include <cstdint>

#include "video/platform/MvxDef.h"

class MVX_EXPORT _time_t
{
public:
    _time_t() : m_dwSec(0), m_dwUsec(0) {}
    _time_t(const _time_t& other) = default;
    _time_t(uint32_t sec, uint32_t usec) : m_dwSec(sec), m_dwUsec(usec) {}
    virtual ~_time_t() {}

    uint32_t getsecond() const { return m_dwSec; }
    uint32_t getusecond() const { return m_dwUsec; }
    // The 32-bit NTP fraction of the microseconds.
    uint32_t getfraction() const { return usec2frac(m_dwUsec); }

    // Both truncate toward zero; 2^32 / 10^6 = 4294.967296.
    static uint32_t frac2usec(uint32_t frac);
    static uint32_t usec2frac(uint32_t usec);

    void set_by_sec_usec(uint32_t sec, uint32_t usec);
    void set_by_sec_frac(uint32_t sec, uint32_t frac);

    _time_t& operator=(const _time_t& other) = default;
    // Move the value itself by usec >= 0 microseconds and return it.
    _time_t& operator+(double usec);
    _time_t& operator-(double usec);
    // this - other in microseconds.
    double operator-(const _time_t& other) const;

    bool operator==(const _time_t& other) const;
    bool operator!=(const _time_t& other) const { return !(*this == other); }
    bool operator<(const _time_t& other) const;
    bool operator>(const _time_t& other) const { return other < *this; }
    bool operator<=(const _time_t& other) const { return !(other < *this); }
    bool operator>=(const _time_t& other) const { return !(*this < other); }

    // The wall clock.
    static _time_t now();

private:
    // Total microseconds of the normalised value, for comparisons.
    uint64_t total_usec() const;

    uint32_t m_dwSec;
    uint32_t m_dwUsec;
};

// A stopwatch that can be paused, resumed and set to a given reading.
class MVX_EXPORT _timer_t
{
public:
    enum { STATE_STOPPED = 0, STATE_RUNNING = 1, STATE_PAUSED = 2 };

    _timer_t();
    virtual ~_timer_t() {}

    void start();
    void pause();
    void stop();
    // Makes the elapsed time read usec from now on.
    void seek(double usec);
    double get_elapsed_time();

private:
    friend struct _timer_tTestPeer;
    unsigned char get_state() const { return m_byState; }

    _time_t m_tStart;
    _time_t m_tPause;
    double m_dOffset;
    unsigned char m_byState;
};

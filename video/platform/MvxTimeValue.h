// The time value of the video engine's task framework: timer intervals,
// expiry times and wait limits in seconds and microseconds.
#pragma once

#include <sys/time.h>

#include "video/platform/MvxDef.h"

namespace MVX_ {

// Kept normalised: the microseconds lie within +-999,999 and carry the sign
// of the seconds. Arithmetic that would leave the 32-bit range of seconds
// saturates at s_tvMax or its negative.
class MVX_EXPORT CCmTimeValue
{
public:
    // constexpr so that the statics are ready before any constructor of the
    // library runs.
    constexpr CCmTimeValue() : m_lSec(0), m_lUsec(0) {}
    constexpr CCmTimeValue(int32_t aSec, int32_t aUsec) : m_lSec(aSec), m_lUsec(aUsec) { Normalize(); }
    CCmTimeValue(const timeval& aTv) { Set(aTv); }

    constexpr void Set(int32_t aSec, int32_t aUsec)
    {
        m_lSec = aSec;
        m_lUsec = aUsec;
        Normalize();
    }
    void Set(const timeval& aTv);

    int32_t GetSec() const { return m_lSec; }
    int32_t GetUsec() const { return m_lUsec; }

    static CCmTimeValue GetTimeOfDay();

    CCmTimeValue& operator+=(const CCmTimeValue& aRight);

    static const CCmTimeValue s_tvZero;
    static const CCmTimeValue s_tvMax;

private:
    // Whole seconds out of the microseconds, then one sign for both parts;
    // done in 64 bits so that no step can overflow.
    constexpr void Normalize()
    {
        int64_t sec = static_cast<int64_t>(m_lSec) + m_lUsec / 1000000;
        int64_t usec = m_lUsec % 1000000;
        if (sec > 0 && usec < 0) {
            sec -= 1;
            usec += 1000000;
        } else if (sec < 0 && usec > 0) {
            sec += 1;
            usec -= 1000000;
        }
        if (sec > INT32_MAX) {
            sec = INT32_MAX;
            usec = 999999;
        } else if (sec < -INT32_MAX) {
            sec = -INT32_MAX;
            usec = -999999;
        }
        m_lSec = static_cast<int32_t>(sec);
        m_lUsec = static_cast<int32_t>(usec);
    }

    int32_t m_lSec;
    int32_t m_lUsec;
};

MVX_EXPORT CCmTimeValue operator+(const CCmTimeValue& aLeft, const CCmTimeValue& aRight);
MVX_EXPORT CCmTimeValue operator-(const CCmTimeValue& aLeft, const CCmTimeValue& aRight);

inline bool operator>(const CCmTimeValue& a, const CCmTimeValue& b)
{
    return a.GetSec() > b.GetSec() || (a.GetSec() == b.GetSec() && a.GetUsec() > b.GetUsec());
}

inline bool operator>=(const CCmTimeValue& a, const CCmTimeValue& b)
{
    return a.GetSec() > b.GetSec() || (a.GetSec() == b.GetSec() && a.GetUsec() >= b.GetUsec());
}

inline bool operator<=(const CCmTimeValue& a, const CCmTimeValue& b)
{
    return b >= a;
}

inline bool operator==(const CCmTimeValue& a, const CCmTimeValue& b)
{
    return a.GetSec() == b.GetSec() && a.GetUsec() == b.GetUsec();
}

}  // namespace MVX_

// Time span or point of the toolkit: 32-bit seconds and microseconds kept
// normalised to one sign, with the arithmetic the timers and waits use.
#pragma once

#include <sys/time.h>

#include <cstdint>

#include "toolkit/CmDef.h"

class CM_OS_EXPORT CCmTimeValue
{
public:
    constexpr CCmTimeValue() : m_lSec(0), m_lUsec(0) {}
    // Seconds only; nothing to normalise.
    constexpr explicit CCmTimeValue(int32_t aSec) : m_lSec(aSec), m_lUsec(0) {}
    constexpr CCmTimeValue(int32_t aSec, int32_t aUsec) : m_lSec(aSec), m_lUsec(aUsec) { Normalize(); }
    explicit CCmTimeValue(const timeval& aTv);
    explicit CCmTimeValue(double aSec);

    void Set(int32_t aSec, int32_t aUsec)
    {
        m_lSec = aSec;
        m_lUsec = aUsec;
        Normalize();
    }
    void Set(const timeval& aTv);
    void Set(double aSec);

    // Whole milliseconds, in the 32-bit millisecond ticks the subsystems
    // exchange (wrapping like the tick counters do).
    void SetByTotalMsec(int32_t aMsec);
    int32_t GetTotalInMsec() const;

    constexpr int32_t GetSec() const { return m_lSec; }
    constexpr int32_t GetUsec() const { return m_lUsec; }

    CCmTimeValue& operator+=(const CCmTimeValue& aRight);
    CCmTimeValue& operator-=(const CCmTimeValue& aRight);

    static CCmTimeValue GetTimeOfDay();

    static const CCmTimeValue s_tvZero;
    static const CCmTimeValue s_tvMax;

private:
    static constexpr int32_t kOneSecondUsec = 1000000;

    // The seconds are a 32-bit long and wrap at 32 bits;
    // the arithmetic is done wide so that nothing overflows on the way.
    constexpr void Normalize()
    {
        int64_t sec = m_lSec;
        int64_t usec = m_lUsec;
        if (usec >= kOneSecondUsec || usec <= -kOneSecondUsec) {
            sec += usec / kOneSecondUsec;
            usec %= kOneSecondUsec;
        }
        if (sec > 0 && usec < 0) {
            sec -= 1;
            usec += kOneSecondUsec;
        } else if (sec < 0 && usec > 0) {
            sec += 1;
            usec -= kOneSecondUsec;
        }
        m_lSec = static_cast<int32_t>(static_cast<uint32_t>(sec));
        m_lUsec = static_cast<int32_t>(usec);
    }

    int32_t m_lSec;
    int32_t m_lUsec;
};

CM_OS_EXPORT CCmTimeValue operator+(const CCmTimeValue& aLeft, const CCmTimeValue& aRight);
CM_OS_EXPORT CCmTimeValue operator-(const CCmTimeValue& aLeft, const CCmTimeValue& aRight);

inline bool operator==(const CCmTimeValue& aLeft, const CCmTimeValue& aRight)
{
    return aLeft.GetSec() == aRight.GetSec() && aLeft.GetUsec() == aRight.GetUsec();
}

inline bool operator>(const CCmTimeValue& aLeft, const CCmTimeValue& aRight)
{
    if (aLeft.GetSec() != aRight.GetSec())
        return aLeft.GetSec() > aRight.GetSec();
    return aLeft.GetUsec() > aRight.GetUsec();
}

inline bool operator>=(const CCmTimeValue& aLeft, const CCmTimeValue& aRight)
{
    if (aLeft.GetSec() != aRight.GetSec())
        return aLeft.GetSec() > aRight.GetSec();
    return aLeft.GetUsec() >= aRight.GetUsec();
}

inline bool operator<(const CCmTimeValue& aLeft, const CCmTimeValue& aRight)
{
    return !(aLeft >= aRight);
}

inline bool operator<=(const CCmTimeValue& aLeft, const CCmTimeValue& aRight)
{
    return aRight >= aLeft;
}

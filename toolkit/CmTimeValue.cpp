// Time values of the toolkit.
#include "toolkit/CmTimeValue.h"

#include <cmath>

#include "toolkit/CmTestClock.h"
#include "toolkit/CmTickPolicy.h"

const CCmTimeValue CCmTimeValue::s_tvZero;
const CCmTimeValue CCmTimeValue::s_tvMax(INT32_MAX, 999999);

namespace {

int32_t Wrap32(int64_t aValue)
{
    return static_cast<int32_t>(static_cast<uint32_t>(aValue));
}

}  // namespace

CCmTimeValue::CCmTimeValue(const timeval& aTv)
{
    Set(aTv);
}

CCmTimeValue::CCmTimeValue(double aSec)
{
    Set(aSec);
}

void CCmTimeValue::Set(const timeval& aTv)
{
    Set(Wrap32(aTv.tv_sec), static_cast<int32_t>(aTv.tv_usec));
}

void CCmTimeValue::Set(double aSec)
{
    // A value outside the 32-bit seconds (or not a number) cannot be held;
    // it is clamped rather than converted with undefined behaviour.
    if (std::isnan(aSec)) {
        Set(0, 0);
        return;
    }
    if (aSec >= 2147483648.0) {
        *this = s_tvMax;
        return;
    }
    if (aSec <= -2147483649.0) {
        Set(INT32_MIN, -999999);
        return;
    }
    double whole = std::trunc(aSec);
    int32_t sec = static_cast<int32_t>(whole);
    int32_t usec = static_cast<int32_t>((aSec - whole) * 1000000.0);
    Set(sec, usec);
}

void CCmTimeValue::SetByTotalMsec(int32_t aMsec)
{
    Set(aMsec / 1000, (aMsec % 1000) * 1000);
}

int32_t CCmTimeValue::GetTotalInMsec() const
{
    return Wrap32(static_cast<int64_t>(m_lSec) * 1000 + m_lUsec / 1000);
}

CCmTimeValue& CCmTimeValue::operator+=(const CCmTimeValue& aRight)
{
    Set(Wrap32(static_cast<int64_t>(m_lSec) + aRight.m_lSec), m_lUsec + aRight.m_lUsec);
    return *this;
}

CCmTimeValue& CCmTimeValue::operator-=(const CCmTimeValue& aRight)
{
    Set(Wrap32(static_cast<int64_t>(m_lSec) - aRight.m_lSec), m_lUsec - aRight.m_lUsec);
    return *this;
}

CCmTimeValue CCmTimeValue::GetTimeOfDay()
{
    if (CCmTestClock::Current()) {
        const int64_t nUs = timer_policy::now();
        return CCmTimeValue(static_cast<int32_t>(nUs / 1000000), static_cast<int32_t>(nUs % 1000000));
    }
    timeval tv;
    ::gettimeofday(&tv, nullptr);
    return CCmTimeValue(tv);
}

CCmTimeValue operator+(const CCmTimeValue& aLeft, const CCmTimeValue& aRight)
{
    CCmTimeValue sum(aLeft);
    sum += aRight;
    return sum;
}

CCmTimeValue operator-(const CCmTimeValue& aLeft, const CCmTimeValue& aRight)
{
    CCmTimeValue diff(aLeft);
    diff -= aRight;
    return diff;
}

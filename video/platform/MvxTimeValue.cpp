// Seconds-and-microseconds time value of the task framework.
#include "video/platform/MvxTimeValue.h"

#include "video/platform/MvxTimeValueUsec.h"

namespace MVX_ {

// Both constructors are constexpr, so neither constant depends on the order in which source files
// are initialised.
const CCmTimeValue CCmTimeValue::s_tvZero;
const CCmTimeValue CCmTimeValue::s_tvMax(INT32_MAX, 999999);

void CCmTimeValue::Set(const timeval& aTv)
{
    // Seconds of the epoch fit the 32-bit field until 2038.
    m_lSec = static_cast<int32_t>(aTv.tv_sec);
    m_lUsec = static_cast<int32_t>(aTv.tv_usec);
    // The system keeps tv_usec within 0 to 999,999, but a timeval filled by hand may not, so the
    // pair is normalised again.
    Normalize();
}

CCmTimeValue CCmTimeValue::GetTimeOfDay()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return CCmTimeValue(tv);
}

CCmTimeValue MvxTimeValueFromUsec(int64_t aUsec)
{
    // The limit is 2,147,483,647,999,999 microseconds; clamping to it first keeps the cast of the
    // seconds below within 32 bits.
    const int64_t kMax = MvxTotalUsec(CCmTimeValue::s_tvMax);
    if (aUsec > kMax)
        aUsec = kMax;
    else if (aUsec < -kMax)
        aUsec = -kMax;
    // Division and remainder both truncate toward zero, so the parts share a sign: -1,500,000
    // becomes -1 second and -500,000 microseconds.
    return CCmTimeValue(static_cast<int32_t>(aUsec / kUsecPerSec), static_cast<int32_t>(aUsec % kUsecPerSec));
}

CCmTimeValue& CCmTimeValue::operator+=(const CCmTimeValue& aRight)
{
    *this = MvxTimeValueFromUsec(MvxTotalUsec(*this) + MvxTotalUsec(aRight));
    return *this;
}

CCmTimeValue operator+(const CCmTimeValue& aLeft, const CCmTimeValue& aRight)
{
    return MvxTimeValueFromUsec(MvxTotalUsec(aLeft) + MvxTotalUsec(aRight));
}

CCmTimeValue operator-(const CCmTimeValue& aLeft, const CCmTimeValue& aRight)
{
    return MvxTimeValueFromUsec(MvxTotalUsec(aLeft) - MvxTotalUsec(aRight));
}

}  // namespace MVX_

// Seconds-and-microseconds time value of the task framework.
#include "video/platform/MvxTimeValue.h"

namespace MVX_ {

namespace {
const int64_t kUsecPerSec = 1000000;
}  // namespace

const CMvxTimeValue CMvxTimeValue::s_tvZero;
const CMvxTimeValue CMvxTimeValue::s_tvMax(INT32_MAX, 999999);

void CMvxTimeValue::Set(const timeval& aTv)
{
    // Seconds of the epoch fit 32 bits until 2038, as in the original.
    m_lSec = static_cast<int32_t>(aTv.tv_sec);
    m_lUsec = static_cast<int32_t>(aTv.tv_usec);
    Normalize();
}

void CMvxTimeValue::SetTotalUsec(int64_t aUsec)
{
    const int64_t kMax = s_tvMax.GetTotalUsec();
    if (aUsec > kMax)
        aUsec = kMax;
    else if (aUsec < -kMax)
        aUsec = -kMax;
    m_lSec = static_cast<int32_t>(aUsec / kUsecPerSec);
    m_lUsec = static_cast<int32_t>(aUsec % kUsecPerSec);
}

CMvxTimeValue CMvxTimeValue::GetTimeOfDay()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return CMvxTimeValue(tv);
}

CMvxTimeValue CMvxTimeValue::FromTotalUsec(int64_t aUsec)
{
    CMvxTimeValue value;
    value.SetTotalUsec(aUsec);
    return value;
}

CMvxTimeValue& CMvxTimeValue::operator+=(const CMvxTimeValue& aRight)
{
    SetTotalUsec(GetTotalUsec() + aRight.GetTotalUsec());
    return *this;
}

CMvxTimeValue operator+(const CMvxTimeValue& aLeft, const CMvxTimeValue& aRight)
{
    return CMvxTimeValue::FromTotalUsec(aLeft.GetTotalUsec() + aRight.GetTotalUsec());
}

CMvxTimeValue operator-(const CMvxTimeValue& aLeft, const CMvxTimeValue& aRight)
{
    return CMvxTimeValue::FromTotalUsec(aLeft.GetTotalUsec() - aRight.GetTotalUsec());
}

}  // namespace MVX_

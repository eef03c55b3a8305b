// Seconds-and-microseconds time value of the task framework.
#include "video/platform/MvxTimeValue.h"

namespace MVX_ {

namespace {
const int64_t kUsecPerSec = 1000000;
}  // namespace

const CCmTimeValue CCmTimeValue::s_tvZero;
const CCmTimeValue CCmTimeValue::s_tvMax(INT32_MAX, 999999);

void CCmTimeValue::Set(const timeval& aTv)
{
    // Seconds of the epoch fit 32 bits until 2038, as in the original.
    m_lSec = static_cast<int32_t>(aTv.tv_sec);
    m_lUsec = static_cast<int32_t>(aTv.tv_usec);
    Normalize();
}

void CCmTimeValue::SetTotalUsec(int64_t aUsec)
{
    const int64_t kMax = s_tvMax.GetTotalUsec();
    if (aUsec > kMax)
        aUsec = kMax;
    else if (aUsec < -kMax)
        aUsec = -kMax;
    m_lSec = static_cast<int32_t>(aUsec / kUsecPerSec);
    m_lUsec = static_cast<int32_t>(aUsec % kUsecPerSec);
}

CCmTimeValue CCmTimeValue::GetTimeOfDay()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return CCmTimeValue(tv);
}

CCmTimeValue CCmTimeValue::FromTotalUsec(int64_t aUsec)
{
    CCmTimeValue value;
    value.SetTotalUsec(aUsec);
    return value;
}

CCmTimeValue& CCmTimeValue::operator+=(const CCmTimeValue& aRight)
{
    SetTotalUsec(GetTotalUsec() + aRight.GetTotalUsec());
    return *this;
}

CCmTimeValue operator+(const CCmTimeValue& aLeft, const CCmTimeValue& aRight)
{
    return CCmTimeValue::FromTotalUsec(aLeft.GetTotalUsec() + aRight.GetTotalUsec());
}

CCmTimeValue operator-(const CCmTimeValue& aLeft, const CCmTimeValue& aRight)
{
    return CCmTimeValue::FromTotalUsec(aLeft.GetTotalUsec() - aRight.GetTotalUsec());
}

}  // namespace MVX_

// A time value as one count of microseconds, for the arithmetic of the task
// framework; used inside this library only.
#pragma once

#include <cstdint>

#include "video/platform/MvxTimeValue.h"

namespace MVX_ {

constexpr int64_t kUsecPerSec = 1000000;

inline int64_t MvxTotalUsec(const CCmTimeValue& aValue)
{
    return static_cast<int64_t>(aValue.GetSec()) * kUsecPerSec + aValue.GetUsec();
}

// The value of aUsec microseconds, saturated at s_tvMax or its negative.
CCmTimeValue MvxTimeValueFromUsec(int64_t aUsec);

}  // namespace MVX_

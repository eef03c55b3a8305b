// Timing arithmetic. Sums are taken in 64 bits and results saturate to the
// 32-bit range, so long repeats or large durations never wrap.
#include "docshare/anim/PDTimingHelper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

int32_t Saturated(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// NaN becomes 0, since casting it to an integer is undefined.
int64_t RoundWide(double f)
{
    if (std::isnan(f))
        return 0;
    // The bound of 9.0e18 lies just inside the int64_t range, so the cast stays defined.
    return static_cast<int64_t>(std::clamp(std::round(f), -9.0e18, 9.0e18));
}

// A percent of the record held to 0 to 100.
double Percent(int16_t n)
{
    return std::clamp<double>(n, 0.0, 100.0);
}

}  // namespace

// One forward run before Speed applies. Each count beyond the first adds a percentage of Duration:
// 500 with delay 10 and count 3 gives 500 + 0.1 * 500 * 2 = 600.
int64_t CPDTimingHelper::Pass() const
{
    const int64_t nDuration = m_struPDTiming.Duration;
    if (m_nAnimateCount <= 1)
        return nDuration;
    return nDuration + RoundWide(ConvertPDPercentToPPTPercent(m_nAnimateDelay) * static_cast<double>(nDuration) *
                                 static_cast<double>(m_nAnimateCount - 1));
}

// Speed counts in thousandths, so 2000 turns 600 into 300. Callers must rule out Speed 0 first.
int64_t CPDTimingHelper::Scaled(int64_t x) const
{
    if (m_struPDTiming.Speed == 1000)
        return x;
    return RoundWide(static_cast<double>(x) * 1000.0 / m_struPDTiming.Speed);
}

int32_t CPDTimingHelper::GetOneDuration() const
{
    if (m_struPDTiming.Speed == 0)
        return 0;
    return Saturated(Scaled(Pass()));
}

int32_t CPDTimingHelper::GetTotalDuration(uint8_t bIgnoreInfiniteRepeat) const
{
    const tagPDTiming& t = m_struPDTiming;
    if (t.Speed == 0)
        return 0;
    const int64_t nSpan = Pass() * (t.AutoReverse ? 2 : 1);
    int64_t nTotal = nSpan;
    if (t.RepeatCount >= 1) {
        nTotal = t.RepeatCount * nSpan;
        // RepeatDuration can only shorten a counted repeat: 3 spans of 1000 with a limit of 2500
        // give 2500.
        if (t.RepeatDuration != 0)
            nTotal = std::min<int64_t>(nTotal, t.RepeatDuration);
    } else if (t.RepeatCount < 0) {
        // Endless repeats report the largest int32_t, whatever RepeatDuration says; with the flag
        // set, a single span is counted.
        if (!bIgnoreInfiniteRepeat)
            return std::numeric_limits<int32_t>::max();
    } else if (t.RepeatDuration != 0) {
        nTotal = t.RepeatDuration;
    }
    // Scaling comes last, so RepeatDuration is scaled too: 2500 at Speed 2000 yields 1250.
    return Saturated(Scaled(nTotal));
}

// Maps linear time in a pass to eased time, in place. Velocity ramps up over a, holds at r and
// ramps down over d; both ends of the pass stay fixed.
void CPDTimingHelper::Celerate(int32_t& nPersistDuration, uint8_t bIsReversing) const
{
    if (m_struPDTiming.Accelerate == 0 && m_struPDTiming.Decelerate == 0)
        return;
    const int32_t nOne = GetOneDuration();
    if (nPersistDuration <= 0) {
        nPersistDuration = 0;
        return;
    }
    // This also catches a pass of zero length, so D is positive below.
    if (nPersistDuration >= nOne)
        return;
    // Above 100 percent together the curve would cover more than the pass
    // (and at 200 percent divide by zero): the two keep their proportion.
    double fAccelerate = Percent(m_struPDTiming.Accelerate);
    double fDecelerate = Percent(m_struPDTiming.Decelerate);
    const double fSum = fAccelerate + fDecelerate;
    if (fSum > 100.0) {
        fAccelerate = fAccelerate * 100.0 / fSum;
        fDecelerate = fDecelerate * 100.0 / fSum;
    }
    const double D = nOne;
    double a = std::trunc(ConvertPDPercentToPPTPercent(fAccelerate) * D);
    double d = std::trunc(ConvertPDPercentToPPTPercent(fDecelerate) * D);
    // A reverse pass meets the ramps in the opposite order.
    if (bIsReversing)
        std::swap(a, d);
    // r makes the area under the velocity curve equal D. With D 1000, a 500 and d 0, r is 1000 /
    // 750, and t 500 maps to about 333. An empty ramp never reaches its division, because 0 < t <
    // D.
    const double r = D / ((a + d) / 2.0 + (D - a - d));
    const double t = nPersistDuration;
    double fEased;
    if (t < a)
        fEased = r * t * t / (2.0 * a);
    else if (t <= D - d)
        fEased = r * (t - a / 2.0);
    else
        fEased = D - r * (D - t) * (D - t) / (2.0 * d);
    nPersistDuration = PDRoundHalfAway(fEased);
}

void CPDTimingHelper::TickCorrection(uint32_t nTriggerTick, uint32_t& nTickCount, uint8_t bIsReversing) const
{
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps past zero.
    int32_t nElapsed = static_cast<int32_t>(nTickCount - nTriggerTick);
    Celerate(nElapsed, bIsReversing);
    nTickCount = nTriggerTick + static_cast<uint32_t>(nElapsed);
}

float CPDTimingHelper::GetAnimatePercent(int32_t nPersistDuration, uint8_t bIsReversing) const
{
    const int64_t nOne = GetOneDuration();
    if (nOne < 1)
        return 1.0f;
    // Time runs forward even in a reverse pass, so it is mirrored here: 100 of 400 becomes 0.75.
    const int64_t x = bIsReversing ? nOne - nPersistDuration : nPersistDuration;
    if (x < 0)
        return 0.0f;
    if (x > nOne)
        return 1.0f;
    return static_cast<float>(static_cast<double>(x) / static_cast<double>(nOne));
}

void CPDTimingHelper::LocateAnimatePoint(uint32_t nTotalPersistTime, uint32_t& nOnePersistTime, uint32_t& nRepeatIndex,
                                         uint8_t& bIsReversing) const
{
    const int32_t nOne = GetOneDuration();
    if (nOne <= 0) {
        nOnePersistTime = 0;
        nRepeatIndex = 0;
        bIsReversing = 0;
        return;
    }
    const uint32_t D = static_cast<uint32_t>(nOne);
    const uint32_t nSpan = m_struPDTiming.AutoReverse ? 2 * D : D;
    nRepeatIndex = nTotalPersistTime / nSpan;
    const uint32_t r = nTotalPersistTime % nSpan;
    // The incoming direction is flipped in the second half of a span. With D 400 and AutoReverse,
    // time 1300 gives repeat 1, r 500, a flip and 100 within the pass.
    bIsReversing = static_cast<uint8_t>(bIsReversing ^ (r / D));
    int32_t nInPass = static_cast<int32_t>(r % D);
    // Easing needs the direction just settled, as it decides which ramp comes first.
    Celerate(nInPass, bIsReversing);
    nOnePersistTime = static_cast<uint32_t>(nInPass);
}

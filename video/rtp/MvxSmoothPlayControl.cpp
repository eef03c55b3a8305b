// Smooth play control: play times that follow the sender's pace behind a
// delay target taken from the largest delay of the last two 3 s windows.
#include "video/rtp/MvxSmoothPlayControl.h"

#include <algorithm>
#include <cstdlib>

#include "video/platform/MvxTrace.h"

namespace {

// Window over which the largest delay is taken, in sender ms.
const uint32_t kWindowMs = 2999;
// Share of the sender's interval the play clock advances by while it runs
// ahead of the upper target.
const double kSlowDownShare = 0.8;
const double kLowerTargetShare = 0.1;

// a lies after b on the wrapping 32-bit clock.
bool IsLater(uint32_t a, uint32_t b)
{
    return static_cast<int32_t>(a - b) > 0;
}

}  // namespace

CMvxSmoothPlayControl::CMvxSmoothPlayControl()
    : m_dwPrevTxTime(0),
      m_dwTxBaseTime(kUnset),
      m_dwRxBaseTime(kUnset),
      m_dwTargetBufferLevelUp(0),
      m_dwTargetBufferLevelDn(0),
      m_dwPrePlayTime(0),
      m_dwWindowStartTime(kUnset),
      m_dwMaxDelay(0),
      m_dwPreMaxDelay(0),
      m_pClock(mvx_tick_clock_ms)
{
}

CMvxSmoothPlayControl::~CMvxSmoothPlayControl() = default;

void CMvxSmoothPlayControl::Process(uint32_t time_stamp, uint32_t& dwSmoothPlayTime)
{
    uint32_t delay = 0;
    CalcPlayTime(time_stamp, m_pClock(), dwSmoothPlayTime, delay);
}

uint32_t CMvxSmoothPlayControl::GetDelay(uint32_t dwTxTime, uint32_t dwRxTime) const
{
    int32_t sum = static_cast<int32_t>((dwRxTime - m_dwRxBaseTime) + (m_dwTxBaseTime - dwTxTime));
    // Widened first, so the most negative sum has an absolute value too.
    return static_cast<uint32_t>(std::llabs(static_cast<long long>(sum)));
}

long CMvxSmoothPlayControl::CalcPlayTime(uint32_t dwTxTime, uint32_t dwRxTime, uint32_t& dwSmoothPlayTime,
                                         uint32_t& dwDelay)
{
    if (m_dwTxBaseTime == kUnset || TimeToRest(dwRxTime)) {
        // The frame becomes the reference and starts the play clock.
        m_dwTxBaseTime = dwTxTime;
        m_dwRxBaseTime = dwRxTime;
        m_dwPrePlayTime = dwRxTime;
        m_dwPrevTxTime = dwTxTime;
    } else if (IsTxInterGreater(dwTxTime, dwRxTime)) {
        // It arrived relatively early: measure from it, the play clock goes on.
        m_dwTxBaseTime = dwTxTime;
        m_dwRxBaseTime = dwRxTime;
    }

    uint32_t txInterval = dwTxTime - m_dwPrevTxTime;
    dwSmoothPlayTime = m_dwPrePlayTime + txInterval;
    uint32_t levelUp = m_dwRxBaseTime + (dwTxTime - m_dwTxBaseTime) + m_dwTargetBufferLevelUp;
    // A play clock behind the lower target is left to catch up at the
    // sender's pace: the arrival bound below keeps it from falling behind.
    if (IsLater(dwSmoothPlayTime, levelUp)) {
        double slowed = static_cast<double>(m_dwPrePlayTime) + static_cast<double>(txInterval) * kSlowDownShare;
        dwSmoothPlayTime = static_cast<uint32_t>(static_cast<uint64_t>(slowed));
    }
    if (IsLater(dwRxTime, dwSmoothPlayTime))
        dwSmoothPlayTime = dwRxTime;

    dwDelay = GetDelay(dwTxTime, dwRxTime);
    if (IsDelayTooLong(dwDelay)) {
        MVX_WARNING_TRACE("CSmoothPlayControl::CalcPlayTime,dwDelay="
                          << dwDelay << ",dwRxTime=" << dwRxTime << ",m_dwRxBaseTime=" << m_dwRxBaseTime
                          << ",dwTxTime=" << dwTxTime << ",m_dwTxBaseTime=" << m_dwTxBaseTime << ".");
        return 0;
    }

    if (m_dwWindowStartTime == kUnset)
        m_dwWindowStartTime = dwTxTime;
    if (dwTxTime - m_dwWindowStartTime > kWindowMs) {
        m_dwPreMaxDelay = m_dwMaxDelay;
        m_dwMaxDelay = dwDelay;
        m_dwWindowStartTime = dwTxTime;
    } else {
        m_dwMaxDelay = std::max(m_dwMaxDelay, dwDelay);
    }
    m_dwTargetBufferLevelUp = std::max(m_dwPreMaxDelay, m_dwMaxDelay);
    int32_t lower = static_cast<int32_t>(static_cast<double>(m_dwTargetBufferLevelUp) * kLowerTargetShare);
    m_dwTargetBufferLevelDn = lower < 0 ? 0 : static_cast<uint32_t>(lower);

    m_dwPrePlayTime = dwSmoothPlayTime;
    m_dwPrevTxTime = dwTxTime;
    return 0;
}

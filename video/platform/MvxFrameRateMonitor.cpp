// Frame-rate monitor and filter.
#include "video/platform/MvxFrameRateMonitor.h"

#include <cmath>
#include <cstdint>

#include "video/platform/MvxTrace.h"

namespace {

// Frames per measurement, and the gap that restarts counting.
const int32_t kFramesPerMeasurement = 50;
const DWORD kMaxFrameGap = 999;
// Small changes are reported at most once per this period.
const DWORD kNoLargeChangePeriod = 29999;
const float kLargeChangeRatio = 0.1f;
const float kSmallChangeFps = 0.1f;
const float kMinFps = 1.0f;
const float kMaxFps = 30.0f;
// A slot this far ahead means the clock or the caller jumped: start anew.
const DWORD kMaxEarly = 2000;
// The filter re-anchors after this many passed frames so that rounding
// errors of a long run never pile up.
const int32_t kMaxPassCount = 60;
// First values past what a 32-bit interval and a 64-bit frame count hold.
const float kClockRange = 4294967296.0f;
const double kDueRange = 9223372036854775808.0;

} // namespace

CFrameRateMonitor::CFrameRateMonitor()
    : m_dwTimeOfChangingFPS(0),
      m_iNumOfPlaying(0),
      m_dwTimeOfPreFrame(0),
      m_dwFrames(0),
      m_fActualFPS(24.0f),
      m_dwNextFrameTime(0),
      m_dwTimeOfNoLargeChange(0)
{
}

float CFrameRateMonitor::CalcFps(DWORD dwNow, bool& bChanged)
{
    DWORD dwDiff = dwNow - m_dwTimeOfPreFrame;
    m_dwTimeOfPreFrame = dwNow;
    ++m_iNumOfPlaying;

    if (dwDiff > kMaxFrameGap) {
        m_dwTimeOfChangingFPS = dwNow;
        m_iNumOfPlaying = 0;
        MVX_INFO_TRACE("CFrameRateMonitor::StatFrameRate,dwDiff=" << dwDiff << ",this=" << static_cast<void*>(this));
        return m_fActualFPS;
    }
    if (m_iNumOfPlaying % kFramesPerMeasurement != 0)
        return m_fActualFPS;

    DWORD dwStatDiff = dwNow - m_dwTimeOfChangingFPS;
    float fMeasured = 0.0f;
    if (dwStatDiff != 0) {
        fMeasured = static_cast<float>(m_iNumOfPlaying / (dwStatDiff / 1000.0));
    } else {
        MVX_INFO_TRACE("CFrameRateMonitor::StatFrameRate,dwStatDiff=" << dwStatDiff
                                                                       << ",this=" << static_cast<void*>(this));
    }
    if (fMeasured > kMaxFps)
        fMeasured = kMaxFps;
    if (fMeasured < kMinFps)
        fMeasured = kMinFps;

    float fFpsDiff = fMeasured - m_fActualFPS;
    float fPer = std::fabs(fFpsDiff) / fMeasured;
    if (m_dwTimeOfNoLargeChange == 0)
        m_dwTimeOfNoLargeChange = dwNow;

    if (fPer >= kLargeChangeRatio) {
        bChanged = true;
        m_fActualFPS = fMeasured;
    } else if (std::fabs(fFpsDiff) > kSmallChangeFps && dwNow - m_dwTimeOfNoLargeChange > kNoLargeChangePeriod) {
        bChanged = true;
        m_fActualFPS = fMeasured;
        m_dwTimeOfNoLargeChange = dwNow;
    }

    m_dwTimeOfChangingFPS = dwNow;
    m_iNumOfPlaying = 0;
    return m_fActualFPS;
}

bool CFrameRateMonitor::TimeToDeliver(DWORD dwNow, float fTargetFps)
{
    MVX_ASSERTE_RETURN(fTargetFps>0, false);
    // A rate so low that its interval passes the clock's range waits as long
    // as the clock goes.
    const float fInterval = 1000.0f / fTargetFps;
    const DWORD dwInterval = fInterval < kClockRange ? static_cast<DWORD>(fInterval) : UINT32_MAX;
    if (m_dwNextFrameTime != 0) {
        DWORD dwAhead = m_dwNextFrameTime - dwNow;
        if (dwAhead <= dwInterval / 2) {
            m_dwNextFrameTime += dwInterval;
            return true;
        }
        if (dwAhead <= kMaxEarly)
            return false;
    }
    m_dwNextFrameTime = dwNow + dwInterval;
    return true;
}

CFrameRateFilter::CFrameRateFilter() : m_nPassFrameCount(0), m_dwStartTime(0), m_fTargetFps(24.0f)
{
    Reset(24.0f);
}

void CFrameRateFilter::Reset(float fTargetFps)
{
    m_nPassFrameCount = 0;
    m_dwStartTime = 0;
    m_fTargetFps = fTargetFps <= 0.1f ? 1.0f : fTargetFps;
    MVX_INFO_TRACE("CFrameRateFilter::Reset Target fps is " << m_fTargetFps);
}

bool CFrameRateFilter::IsTimeToDeliver(DWORD dwNow)
{
    if (m_dwStartTime == 0 || m_dwStartTime > dwNow) {
        m_dwStartTime = dwNow;
        m_nPassFrameCount = 0;
        return true;
    }
    DWORD dwElapsed = dwNow - m_dwStartTime;
    // Rounded half up: elapsed x rate / 1000.
    // A target so high (or not a number) that the count passes 64 bits
    // makes every frame due.
    const double fDue = dwElapsed * static_cast<double>(m_fTargetFps) + 500.0;
    const int64_t nDue = fDue < kDueRange ? static_cast<int64_t>(fDue) / 1000 : INT64_MAX;
    bool bPass = m_nPassFrameCount < nDue;
    if (bPass)
        ++m_nPassFrameCount;
    if (m_nPassFrameCount > kMaxPassCount)
        Reset(m_fTargetFps);
    return bPass;
}

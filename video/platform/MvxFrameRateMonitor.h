// Frame-rate measurement and thinning on millisecond times of the engine
// clock: the monitor reports the rate frames actually pass at, but only when
// it changed noticeably; the filter passes frames at a target rate.
#pragma once

#include "video/platform/MvxDef.h"

class CFrameRateMonitor
{
public:
    CFrameRateMonitor();
    virtual ~CFrameRateMonitor() = default;

    void SetInitFps(float fFps) { m_fActualFPS = fFps; }

    // Counts one frame at dwNow and returns the rate last reported. bChanged
    // is set when a new rate is reported and never cleared here.
    float CalcFps(DWORD dwNow, bool& bChanged);

    // Whether a frame at dwNow is due on a delivery schedule of fTargetFps.
    bool TimeToDeliver(DWORD dwNow, float fTargetFps);

private:
    DWORD m_dwTimeOfChangingFPS;
    int32_t m_iNumOfPlaying;
    DWORD m_dwTimeOfPreFrame;
    DWORD m_dwFrames; // kept; nothing reads it
    float m_fActualFPS;
    DWORD m_dwNextFrameTime;
    DWORD m_dwTimeOfNoLargeChange;
};

class CFrameRateFilter
{
public:
    CFrameRateFilter();
    virtual ~CFrameRateFilter() = default;

    // Restarts with a new target; 0.1 fps or less counts as 1.
    void Reset(float fTargetFps);
    // Whether the frame at dwNow is to be passed.
    bool IsTimeToDeliver(DWORD dwNow);

private:
    friend struct CFrameRateFilterTestPeer;

    float GetTargetFps() const { return m_fTargetFps; }

    int32_t m_nPassFrameCount;
    DWORD m_dwStartTime;
    float m_fTargetFps;
};

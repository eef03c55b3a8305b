// Received throughput in bits per second over a window of time or of packets;
// exported by libmedialink as a utility of the session API.
#pragma once

#include "toolkit/CmDef.h"

class CM_OS_EXPORT CVDQRtpThruputStat
{
public:
    CVDQRtpThruputStat() = default;

    // Window length in milliseconds (time mode) and in packets (packet mode).
    void SetInterval(DWORD dwInterval, DWORD dwPacketCount);
    // Counts dwLen bytes received at dwNow milliseconds; a dwNow of 0 selects
    // packet mode, which reads the clock itself.
    void OnDataIn(DWORD dwLen, DWORD dwNow = 0);
    // Closes the window at dwNow when that is later than its start; returns
    // the last throughput either way.
    DWORD GetTraffic(DWORD dwNow);
    // Back to the start state; interval and packet count stay.
    void Reset();

private:
    void CloseWindow(DWORD dwNow);

    BOOL m_bStarted = FALSE;
    DWORD m_dwTraffSum = 0;
    DWORD m_dwTick = 0;
    DWORD m_dwStatInterval = 0;
    DWORD m_dwStatPacketCount = 0;
    DWORD m_dwCount = 0;
    DWORD m_dwLastTraffic = 0;
};

// Windowed rate meters of the QoS classes: units summed over a window that
// closes on the first call more than the window length after its start, the
// window's rate blended into the previous rate with a fixed weight.
#pragma once

#include "session/qos/QoSInterface.h"

class CM_OS_EXPORT CDelayMeter
{
public:
    // flatgene is the weight of the previous rate, in [0, 1); fInterval the
    // window in seconds. A weight outside that range (or NaN) is refused with
    // an assertion line and 0 is used: each window's rate replaces the last.
    CDelayMeter(float flatgene, float fInterval);

    // Adds nDataLen units at dwNow (QoS milliseconds); when the window
    // closes, updates dwRate and returns 1, else returns 0.
    int measure(DWORD nDataLen, DWORD& dwRate, DWORD dwNow);

private:
    DWORD m_StartTick;
    float m_Flatgene;
    float m_Proportion;
    DWORD m_nTatol;
    DWORD m_nInterval;
};

template <class Meter>
class CRateMeter
{
public:
    CRateMeter(DWORD dwRate, float flatgene, float fInterval) : m_dwRate(dwRate), m_Meter(flatgene, fInterval) {}

    int measure(DWORD dwDataLen, DWORD dwNow) { return m_Meter.measure(dwDataLen, m_dwRate, dwNow); }
    DWORD GetRate() const { return m_dwRate; }

private:
    DWORD m_dwRate;
    Meter m_Meter;
};

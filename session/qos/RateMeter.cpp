// The window meter behind CRateMeter.
#include "session/qos/RateMeter.h"

#include <cstdint>

#include "session/qos/QoSTrace.h"

CDelayMeter::CDelayMeter(float flatgene, float fInterval)
    : m_StartTick(0), m_Flatgene(flatgene), m_Proportion(0.0f), m_nTatol(0), m_nInterval(0)
{
    const float fMs = fInterval * 1000.0f;
    // Negative, NaN or out-of-range windows give the zero window below.
    if (fMs >= 1.0f && fMs < 4294967296.0f)
        m_nInterval = static_cast<DWORD>(fMs);
    if (!(flatgene < 1.0f)) {
        QOS_ASSERT_TEXT("flatgene < 1.0f");
        m_Flatgene = 0.0f;
    } else if (flatgene < 0.0f) {
        QOS_ASSERT_TEXT("flatgene >= 0.0f");
        m_Flatgene = 0.0f;
    }
    m_Proportion = 1.0f - m_Flatgene;
    // A zero window closes at every call that comes a millisecond or more
    // after the last close.
    if (m_nInterval == 0)
        QOS_ASSERT_TEXT("m_nInterval");
}

int CDelayMeter::measure(DWORD nDataLen, DWORD& dwRate, DWORD dwNow)
{
    if (m_StartTick == 0)
        m_StartTick = QoSNowMs();
    m_nTatol += nDataLen;

    // A clock behind the window, or one that wrapped past the 32-bit
    // milliseconds: start again from dwNow with nothing counted.
    if (m_StartTick > dwNow) {
        m_nTatol = 0;
        m_StartTick = dwNow;
        return 0;
    }
    const DWORD dInterval = dwNow - m_StartTick;
    if (dInterval <= m_nInterval)
        return 0;

    // 64-bit: a window of more than 4,294,967 units overflows 32 bits here.
    const uint64_t nRate = static_cast<uint64_t>(m_nTatol) * 1000u / dInterval;
    const DWORD dwWindowRate = nRate > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(nRate);
    if (dwRate == 0) {
        dwRate = dwWindowRate;
    } else {
        const double dBlend = static_cast<double>(dwRate) * static_cast<double>(m_Flatgene) +
                              static_cast<double>(dwWindowRate) * static_cast<double>(m_Proportion);
        dwRate = QoSTruncDword(dBlend);
    }
    m_nTatol = 0;
    m_StartTick = dwNow;
    return 1;
}

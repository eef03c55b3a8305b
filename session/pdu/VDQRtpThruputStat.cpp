// Throughput statistic of received data.
#include "session/pdu/VDQRtpThruputStat.h"

#include <cstdint>

#include "toolkit/CmTickPolicy.h"

namespace {

// Wall-clock milliseconds, kept in 32 bits like every tick between subsystems.
DWORD NowMilliseconds()
{
    return static_cast<DWORD>(timer_policy::now() / 1000);
}

}  // namespace

void CVDQRtpThruputStat::SetInterval(DWORD dwInterval, DWORD dwPacketCount)
{
    m_dwStatInterval = dwInterval;
    m_dwStatPacketCount = dwPacketCount;
}

void CVDQRtpThruputStat::OnDataIn(DWORD dwLen, DWORD dwNow)
{
    if (!m_bStarted) {
        m_bStarted = TRUE;
        m_dwCount = 0;
        m_dwTick = dwNow != 0 ? dwNow : NowMilliseconds();
    }
    m_dwTraffSum += dwLen;
    ++m_dwCount;

    DWORD dwCur = dwNow;
    if (dwNow != 0) {
        if (m_dwTick < dwNow && dwNow - m_dwTick < m_dwStatInterval)
            return;
    } else {
        if (m_dwCount < m_dwStatPacketCount)
            return;
        dwCur = NowMilliseconds();
    }
    // A clock that stands still or went back restarts the window with this data.
    if (m_dwTick >= dwCur) {
        m_dwTick = dwCur;
        m_dwTraffSum = dwLen;
        m_dwCount = 1;
        return;
    }
    CloseWindow(dwCur);
}

DWORD CVDQRtpThruputStat::GetTraffic(DWORD dwNow)
{
    if (m_dwTick < dwNow)
        CloseWindow(dwNow);
    return m_dwLastTraffic;
}

void CVDQRtpThruputStat::Reset()
{
    m_bStarted = FALSE;
    m_dwTraffSum = 0;
    m_dwTick = 0;
    m_dwCount = 0;
    m_dwLastTraffic = 0;
}

// dwNow is later than the window start. Bytes × 8000 is worked out in 64 bits
// (in 32 it wraps above about 536 KB per window); a result beyond 32 bits is
// held at the largest value.
void CVDQRtpThruputStat::CloseWindow(DWORD dwNow)
{
    const uint64_t qwBits = static_cast<uint64_t>(m_dwTraffSum) * 8000 / (dwNow - m_dwTick);
    m_dwLastTraffic = qwBits > UINT32_MAX ? UINT32_MAX : static_cast<DWORD>(qwBits);
    m_dwTick = dwNow;
    m_dwTraffSum = 0;
    m_dwCount = 0;
}

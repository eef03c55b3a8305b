// The two severe-congestion detectors.
#include "session/qos/SevereCongestion.h"

#include <new>

#include "session/qos/QoSTrace.h"

namespace {

// Judges from receiver reports whether a path is severely congested and what bandwidth it still
// carries. Update feeds a report into the smoothed jitter of the base class, drops samples that
// are too old, and the UDP or TCP detector then decides whether the report joins m_networkParams.
// IsExperiencing and GetAvailBW work from that list, which runs from oldest to newest, so reports
// have to be fed in time order. The UDP list holds an unbroken run of abnormal reports, while the
// TCP list may mix in normal ones.
const DWORD kDefaultRttLimit = 300;
const DWORD kSampleLifeMs = 5000;
const DWORD kMaxSamples = 20;

}  // namespace

CSevereCongestion::CSevereCongestion(DWORD dwMaxRTTLimit)
    : m_dwLatestAvailBW(0), m_dwMaxRTTLimit(dwMaxRTTLimit ? dwMaxRTTLimit : kDefaultRttLimit), m_dwSmoothJitter(0)
{
}

CSevereCongestion::~CSevereCongestion() = default;

// A smoothed jitter of 0 means no baseline yet, so the next jitter is taken whole. Jitters the
// detector calls abnormal are left out, or a congested spell would raise the very baseline it is
// measured against. From 40, a jitter of 110 gives about 43 (5.5 + 38); from 110, a jitter of 40
// also gives about 43 (38 + 5.5).
void CSevereCongestion::Update(DWORD /*dwWhenMS*/, DWORD /*dwRTT*/, DWORD dwJitter, DWORD /*dwRecvRate*/)
{
    if (m_dwSmoothJitter == 0) {
        m_dwSmoothJitter = dwJitter;
    } else if (!IsJitterAbnormal(dwJitter)) {
        // A rising jitter is followed slowly, a falling one at once.
        if (m_dwSmoothJitter < dwJitter)
            m_dwSmoothJitter = QoSTruncDword(dwJitter * 0.05 + m_dwSmoothJitter * 0.95);
        else
            m_dwSmoothJitter = QoSTruncDword(dwJitter * 0.95 + m_dwSmoothJitter * 0.05);
    }
}

DWORD CSevereCongestion::GetAvailBW()
{
    return 0;
}

void CSevereCongestion::SetMaxRTTLimit(DWORD rtt)
{
    m_dwMaxRTTLimit = rtt ? rtt : kDefaultRttLimit;
}

void CSevereCongestion::DumpNetworkParams()
{
    CM_INFO_TRACE_THIS("CSevereCongestion::DumpNetworkParams m_networkParams.size = " << m_networkParams.size());
    int nIndex = 1;
    for (const NetworkParam& p : m_networkParams) {
        CM_INFO_TRACE_THIS("CSevereCongestion::DumpNetworkParams " << nIndex << ": when = " << p.m_dwWhenMS
                                                                   << ", RTT = " << p.m_dwRTT << ", jitter = "
                                                                   << p.m_dwJitter << ", recv-rate = " << p.m_dwRecvRate);
        ++nIndex;
    }
}

void CSevereCongestion::ClearTimedoutSamples(DWORD dwNowMS)
{
    // The unsigned difference stays right when the tick wraps: a sample stamped 4294967000 is 1296
    // ms old at tick 1000. A sample exactly 5000 ms old stays.
    while (!m_networkParams.empty() && dwNowMS - m_networkParams.front().m_dwWhenMS > kSampleLifeMs)
        m_networkParams.pop_front();
}

void CSevereCongestion::ClearExcessSamples(DWORD dwCapacity)
{
    while (m_networkParams.size() > dwCapacity)
        m_networkParams.pop_front();
}

DWORD CSevereCongestion::CalcSmoothRecvRate(double alpha) const
{
    double s = 0.0;
    for (const NetworkParam& p : m_networkParams) {
        // 0 doubles as "no value yet", so leading zero rates are skipped: with alpha 0.5, rates of
        // 0, 100 and 200 give 100, then 150.
        if (s == 0.0)
            s = p.m_dwRecvRate;
        else
            s = p.m_dwRecvRate * alpha + s * (1.0 - alpha);
    }
    return QoSTruncDword(s);
}

DWORD CSevereCongestion::CalcAverageRecvRate() const
{
    // Without samples the division below would be 0 by 0.
    if (m_networkParams.empty())
        return 0;
    double dSum = 0.0;
    for (const NetworkParam& p : m_networkParams)
        dSum += p.m_dwRecvRate;
    return QoSTruncDword(dSum / static_cast<double>(m_networkParams.size()));
}

BOOL CUdpSevereCongestion::IsRTTAbnormal(DWORD dwRTT) const
{
    // Widened to 64 bits so that doubling a large limit cannot wrap. A limit of 300 makes 600 the
    // lowest abnormal RTT.
    return dwRTT >= static_cast<uint64_t>(m_dwMaxRTTLimit) * 2;
}

BOOL CUdpSevereCongestion::IsJitterAbnormal(DWORD dwJitter) const
{
    return dwJitter >= static_cast<uint64_t>(m_dwMaxRTTLimit) + m_dwSmoothJitter;
}

void CUdpSevereCongestion::Update(DWORD dwWhenMS, DWORD dwRTT, DWORD dwJitter, DWORD dwRecvRate)
{
    // The baseline moves first and the test below uses the new one. The report that sets the
    // baseline is thus never abnormal: its jitter would have to reach itself plus the limit, which
    // is at least 1.
    CSevereCongestion::Update(dwWhenMS, dwRTT, dwJitter, dwRecvRate);
    ClearTimedoutSamples(dwWhenMS);
    if (!IsAbnormal(dwRTT, dwJitter)) {
        m_networkParams.clear();
        return;
    }
    m_networkParams.emplace_back(dwWhenMS, dwRTT, dwJitter, dwRecvRate);
    ClearExcessSamples(kMaxSamples);
}

BOOL CUdpSevereCongestion::IsExperiencing()
{
    if (!m_networkParams.empty() && CQoSControlManangerDefs::IsExportTrace()) {
        CM_INFO_TRACE_THIS("CUdpSevereCongestion::IsExperiencing m_networkParams.size = " << m_networkParams.size());
        DumpNetworkParams();
    }
    // Update empties the list on a normal report, so three samples mean three abnormal reports in
    // a row.
    return m_networkParams.size() >= 3;
}

DWORD CUdpSevereCongestion::GetAvailBW()
{
    if (!m_networkParams.empty()) {
        m_dwLatestAvailBW = CalcAverageRecvRate();
        if (CQoSControlManangerDefs::IsExportTrace())
            CM_INFO_TRACE_THIS("CUdpSevereCongestion::GetAvailBW m_dwLatestAvailBW = " << m_dwLatestAvailBW);
    }
    return m_dwLatestAvailBW;
}

BOOL CTcpSevereCongestion::IsRTTAbnormal(DWORD dwRTT) const
{
    return dwRTT >= static_cast<uint64_t>(m_dwMaxRTTLimit) * 3;
}

BOOL CTcpSevereCongestion::IsJitterAbnormal(DWORD dwJitter) const
{
    return dwJitter >= QoSTruncDword(m_dwMaxRTTLimit * 1.5 + m_dwSmoothJitter);
}

void CTcpSevereCongestion::Update(DWORD dwWhenMS, DWORD dwRTT, DWORD dwJitter, DWORD dwRecvRate)
{
    CSevereCongestion::Update(dwWhenMS, dwRTT, dwJitter, dwRecvRate);
    ClearTimedoutSamples(dwWhenMS);
    // A normal report never starts a list, but it is kept once samples are held, so that
    // IsExperiencing can weigh the two kinds.
    if (m_networkParams.empty() && !IsAbnormal(dwRTT, dwJitter))
        return;
    m_networkParams.emplace_back(dwWhenMS, dwRTT, dwJitter, dwRecvRate);
    ClearExcessSamples(kMaxSamples);
}

BOOL CTcpSevereCongestion::IsExperiencing()
{
    if (m_networkParams.empty())
        return FALSE;
    if (CQoSControlManangerDefs::IsExportTrace()) {
        CM_INFO_TRACE_THIS("CTcpSevereCongestion::IsExperiencing m_networkParams:");
        DumpNetworkParams();
    }
    int nExamined = 0;
    int nAbnormal = 0;
    // Samples are judged again, newest first, with the present limit and smoothed jitter. If the
    // two newest are normal the episode is over and the list is emptied, so this query can change
    // state. TRUE needs three abnormal samples making up at least half of those examined:
    // abnormal, normal, normal, abnormal, abnormal passes with 3 of 5.
    for (auto it = m_networkParams.rbegin(); it != m_networkParams.rend(); ++it) {
        ++nExamined;
        if (IsAbnormal(it->m_dwRTT, it->m_dwJitter))
            ++nAbnormal;
        if (nExamined > 1 && nAbnormal == 0) {
            m_networkParams.clear();
            return FALSE;
        }
        if (nAbnormal > 2 && nAbnormal * 2 >= nExamined)
            return TRUE;
    }
    return FALSE;
}

DWORD CTcpSevereCongestion::GetAvailBW()
{
    if (!m_networkParams.empty()) {
        const double alpha = 0.5;
        m_dwLatestAvailBW = CalcSmoothRecvRate(alpha);
        if (CQoSControlManangerDefs::IsExportTrace()) {
            const DWORD dwAvgBW = CSevereCongestion::GetAvailBW();
            const DWORD dwDelta = m_dwLatestAvailBW > dwAvgBW ? m_dwLatestAvailBW - dwAvgBW : dwAvgBW - m_dwLatestAvailBW;
            CM_INFO_TRACE_THIS("CTcpSevereCongestion::GetAvailBW m_dwLatestAvailBW = "
                               << m_dwLatestAvailBW << ", alpha = " << alpha << " , dwAvgBW = " << dwAvgBW
                               << ", delta = " << dwDelta);
        }
    }
    return m_dwLatestAvailBW;
}

// A detector already in *pInstance is overwritten, not deleted, so the caller has to destroy it
// first.
CmResult CreateSevereCongestion(CNetworkMonitorTypes::MONITOR_MODE mode, DWORD dwMaxRTT, CSevereCongestion** pInstance)
{
    if (!pInstance) {
        QOS_ASSERT_TEXT("pInstance");
        return CM_ERROR_INVALID_ARG;
    }
    if (mode != CNetworkMonitorTypes::MONITOR_UDP)
        *pInstance = new (std::nothrow) CTcpSevereCongestion(dwMaxRTT);
    else
        *pInstance = new (std::nothrow) CUdpSevereCongestion(dwMaxRTT);
    return *pInstance ? CM_OK : CM_ERROR_OUT_OF_MEMORY;
}

int SwitchSevereCongestion(CSevereCongestion** pInstance, CNetworkMonitorTypes::MONITOR_MODE oldMode,
                           CNetworkMonitorTypes::MONITOR_MODE newMode, DWORD dwMaxRTT)
{
    if (oldMode == newMode)
        return 0;
    // The new detector starts with no samples, no jitter baseline and an estimate of 0.
    DestroySevereCongestion(pInstance);
    CreateSevereCongestion(newMode, dwMaxRTT, pInstance);
    return 1;
}

// The holder is nulled after the delete, so a second call does nothing.
void DestroySevereCongestion(CSevereCongestion** pInstance)
{
    if (pInstance && *pInstance) {
        delete *pInstance;
        *pInstance = nullptr;
    }
}

// Bandwidth probe coordination of the evaluator: which monitor probes, the
// probe's start and finish with the other monitors counting their own
// sending meanwhile, and the probe result turned into a bandwidth.
#include <algorithm>

#include "session/qos/BandwidthEvaluator.h"
#include "session/qos/QoSTrace.h"

namespace {

// Used in two places: no probe starts while the bandwidth is above it, and a reported maximum is
// cut down to it.
const DWORD kMaxProbeBandwidth = 500000;
// In milliseconds, as it is added to QoSNowMs. It is the normal wait between probes; poor results
// lengthen the wait up to 32000.
const DWORD kProbeInterval = 4000;

}  // namespace

// Chooses the monitor that will probe by the highest score. An unpaused type 4 scores 16 and beats
// a paused type 8 with 8, while an unpaused type 8 scores 32. On a tie the earlier list entry
// stays, because the comparison is strict.
int CBandwidthEvaluator::UpdateNetworkProbeInstance()
{
    CCmMutexGuardT<CCmMutexNullSingleThread> guard(m_Mutex);
    IMonitor* pBest = nullptr;
    DWORD dwBestType = 0;
    DWORD dwBestScore = 0;
    for (CMonitorReport& report : m_MonitorList) {
        if (!report.m_pMonitor)
            continue;
        DWORD dwType = 0;
        if (report.m_pMonitor->GetOption(QoS_APPDATA_TYPE_OPT, &dwType) != CM_OK || (dwType != 4 && dwType != 8))
            continue;
        BOOL bPaused = FALSE;
        // The result is ignored on purpose of the default: bPaused starts as FALSE, so a monitor
        // that leaves it unwritten counts as unpaused.
        report.m_pMonitor->GetOption(QoS_PAUSE_OPT, &bPaused);
        // An unpaused monitor counts four times its type.
        const DWORD dwScore = bPaused ? dwType : dwType * 4;
        if (dwScore > dwBestScore) {
            dwBestScore = dwScore;
            pBest = report.m_pMonitor;
            dwBestType = dwType;
        }
    }
    // Both fields are written even when nothing was found, so an earlier choice does not outlive a
    // search that found no candidate.
    m_pMonitorForNetworkProbe = pBest;
    m_dwTypeOfMonitorForNetworkProbe = dwBestType;
    return pBest ? 0 : CM_ERROR_FAILURE;
}

int CBandwidthEvaluator::SetNetworkProbeInstance(IMonitor* pMonitor)
{
    // Null is refused, so this method cannot clear the choice; a search in
    // UpdateNetworkProbeInstance that finds no candidate does.
    if (!pMonitor)
        return CM_ERROR_FAILURE;
    m_pMonitorForNetworkProbe = pMonitor;
    return 0;
}

int CBandwidthEvaluator::GetCurrentTypeOfNetworkMonitor(DWORD& dwType)
{
    if (m_dwTypeOfMonitorForNetworkProbe == 32 || m_dwTypeOfMonitorForNetworkProbe == 4) {
        dwType = m_dwTypeOfMonitorForNetworkProbe;
        return 0;
    }
    dwType = 0;
    return CM_ERROR_FAILURE;
}

int CBandwidthEvaluator::StartNetworkProbe()
{
    // Probing has no point under severe congestion, above the probe limit, or with room to spare.
    // At an input rate of 50000 the third bound is 70000, so a bandwidth of 80000 is refused
    // unless the drop flag is set.
    if (m_congestionControl.IsSevere() ||
        (!m_bDropFlag && static_cast<double>(m_dwBandwidth) > 1.4 * m_dwInputStreamRate) ||
        m_dwBandwidth > kMaxProbeBandwidth) {
        m_nBandwidthNotDownCount = 0;
        return CM_ERROR_QOS_CACHE_FULL;
    }
    if (QoSNowMs() < m_dwNextNetworkProbeStartTime)
        return CM_ERROR_FAILURE;
    // The probe aims a fifth higher: at 100000 the target is 120000 and the monitor is asked for
    // the extra 20000. A bandwidth of 0 yields no higher target and is refused.
    const DWORD dwTarget = QoSTruncDword(1.2 * m_dwBandwidth);
    if (dwTarget <= m_dwBandwidth)
        return CM_ERROR_INVALID_ARG;
    // Success also guarantees that m_pMonitorForNetworkProbe is not null, which the next call
    // relies on.
    if (ApplyForNetworkProbe(this) != 0)
        return CM_ERROR_FAILURE;
    const int rv = m_pMonitorForNetworkProbe->StartNetworkProbe(0, static_cast<int>(dwTarget - m_dwBandwidth), 200,
                                                                32000);
    if (rv != 0) {
        // The other monitors are already in probe mode at this point; finishing takes them out
        // again and frees the slot.
        FinishNetworkProbe();
        return rv;
    }
    m_nBandwidthNotDownCount = 0;
    return 0;
}

int CBandwidthEvaluator::ApplyForNetworkProbe(void* from)
{
    CCmMutexGuardT<CCmMutexNullSingleThread> guard(m_Mutex);
    if (!m_pMonitorForNetworkProbe)
        return CM_ERROR_FAILURE;
    const DWORD dwNow = QoSNowMs();
    if (m_bIsInNetworkProbe) {
        // A probe keeps its slot for 3000 ms. After that it is taken as lost and finished first,
        // so that the other monitors leave probe mode before they enter it anew.
        if (dwNow - m_dwCurrentNetworkProbeStartTime <= 2999)
            return CM_ERROR_QOS_PROBE_NOT_NOW;
        FinishNetworkProbe();
    }
    m_pCurrentNetworkProberOwner = from;
    m_bIsInNetworkProbe = TRUE;
    m_dwCurrentNetworkProbeStartTime = dwNow;
    for (CMonitorReport& report : m_MonitorList) {
        if (report.m_pMonitor && report.m_pMonitor != m_pMonitorForNetworkProbe)
            report.m_pMonitor->EnterProbeMode(1);
    }
    return 0;
}

int CBandwidthEvaluator::FinishNetworkProbe()
{
    return FinishNetworkProbe(this);
}

// The argument is ignored, so any caller can end the probe. The state is cleared even if none was
// running, which is why bRunning is captured beforehand.
int CBandwidthEvaluator::FinishNetworkProbe(void* /*from*/)
{
    CCmMutexGuardT<CCmMutexNullSingleThread> guard(m_Mutex);
    const bool bRunning = m_pMonitorForNetworkProbe && m_bIsInNetworkProbe;
    m_bIsInNetworkProbe = FALSE;
    m_dwCurrentNetworkProbeStartTime = 0;
    m_pCurrentNetworkProberOwner = nullptr;
    if (!bRunning)
        return CM_ERROR_QOS_PROBE_NOT_NOW;
    for (CMonitorReport& report : m_MonitorList) {
        if (report.m_pMonitor && report.m_pMonitor != m_pMonitorForNetworkProbe)
            report.m_pMonitor->LeaveProbeMode(1);
    }
    return 0;
}

int CBandwidthEvaluator::GetTotalDataSendRateDuringProbe(int& nTotalDataRateDuringProbe,
                                                         int& nTotalPacketNumDuringProbe)
{
    CCmMutexGuardT<CCmMutexNullSingleThread> guard(m_Mutex);
    // The output parameters stay untouched on this path, so callers should initialise them.
    if (!m_bIsInNetworkProbe || !m_pMonitorForNetworkProbe) {
        m_bIsInNetworkProbe = FALSE;
        return CM_ERROR_QOS_PROBE_NOT_NOW;
    }
    nTotalDataRateDuringProbe = 0;
    nTotalPacketNumDuringProbe = 0;
    for (CMonitorReport& report : m_MonitorList) {
        if (!report.m_pMonitor || report.m_pMonitor == m_pMonitorForNetworkProbe)
            continue;
        int nRate = 0;
        int nPackets = 0;
        // A monitor that cannot give its rate adds nothing to either total, and the sum goes on
        // with the next one.
        if (report.m_pMonitor->GetCurrentDataSendRate(nRate, nPackets) == 0) {
            nTotalDataRateDuringProbe += nRate;
            nTotalPacketNumDuringProbe += nPackets;
        }
    }
    return 0;
}

int CBandwidthEvaluator::OnRecvProbeResult(int nMaxBandwidth, int nSupporttedBandwidth, float /*fLossRate*/)
{
    FinishNetworkProbe();
    const DWORD dwNow = QoSNowMs();
    // The limit is cast to int so that the comparison stays signed; nMaxBandwidth can be negative,
    // as the test for -2 below shows.
    if (nMaxBandwidth > static_cast<int>(kMaxProbeBandwidth))
        nMaxBandwidth = static_cast<int>(kMaxProbeBandwidth);
    if (nMaxBandwidth > 0) {
        // A positive maximum is recorded and sent to the sink, but m_dwBandwidth itself does not
        // change on this path.
        m_dwMaxBandwidth = static_cast<DWORD>(nMaxBandwidth);
        SinkNetworkAdjustment(m_LatestAdjustment, m_dwMaxBandwidth, 0, 0.0f, 0, 0);
        m_dwCurrentNetworkProbeInterval = kProbeInterval;
        m_dwNextNetworkProbeStartTime = dwNow + kProbeInterval;
        return 0;
    }
    if (!m_pSink.Get()) {
        QOS_ASSERT_TEXT("m_pSink");
        return CM_ERROR_FAILURE;
    }
    // A supported bandwidth above the current one brings the next probe in 4000 ms, or 8000 if the
    // maximum is -2. Otherwise the wait doubles, from 4000 through 8000 and 16000 to 32000, where
    // it stays.
    if (static_cast<DWORD>(nSupporttedBandwidth) > m_dwBandwidth)
        m_dwCurrentNetworkProbeInterval = nMaxBandwidth == -2 ? 2 * kProbeInterval : kProbeInterval;
    else
        m_dwCurrentNetworkProbeInterval = std::min<DWORD>(m_dwCurrentNetworkProbeInterval * 2, 32000);
    m_dwNextNetworkProbeStartTime = dwNow + m_dwCurrentNetworkProbeInterval;

    // A probe can raise the bandwidth but not lower it: at 100000, a result of 110000 is adopted
    // and one of 90000 is not. The sink is told the resulting bandwidth either way.
    if (nSupporttedBandwidth > 0 && static_cast<DWORD>(nSupporttedBandwidth) >= m_dwBandwidth) {
        m_dwBandwidth = static_cast<DWORD>(nSupporttedBandwidth);
        if (m_pOscDamper)
            m_pOscDamper->Increase(m_dwBandwidth);
    }
    SinkNetworkAdjustment(m_LatestAdjustment, m_dwBandwidth, 0, 0.0f, 0, 0);
    return 0;
}

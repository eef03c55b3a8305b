// The bandwidth evaluator's report intake: each monitor's report is stored,
// and at most every 100 ms (at least every 600 ms) the fresh reports are
// combined into one adjustment cycle whose result goes to the flow control.
#include <algorithm>
#include <cmath>

#include "session/qos/BandwidthEvaluator.h"
#include "session/qos/QoSAdjustReport.h"
#include "session/qos/QoSTrace.h"

namespace {

const float kLossBarrier = 0.15f;

// A peer-reported loss rate within [0, 1]; false for NaN.
bool ClampLoss(float& fLoss)
{
    if (std::isnan(fLoss))
        return false;
    fLoss = std::min(std::max(fLoss, 0.0f), 1.0f);
    return true;
}

DWORD SaturatingSum(DWORD a, DWORD b)
{
    return b > 0xFFFFFFFFu - a ? 0xFFFFFFFFu : a + b;
}

WORD ReduceStat(WORD wStat, float fMaxLossRate, float fMaxAvgLossRate)
{
    static const WORD kOrder[] = {ADJUST_SEVERE, ADJUST_CONGEST_END, ADJUST_DROP, ADJUST_DOWN, ADJUST_RTT_RISE};
    for (WORD wBit : kOrder) {
        if (wStat & wBit)
            return wBit;
    }
    if ((wStat & ADJUST_UP) && fMaxLossRate < kLossBarrier && fMaxAvgLossRate < kLossBarrier)
        return ADJUST_UP;
    return 0;
}

// Blocks per second a monitor sends; 0 when it does not answer.
DWORD PacketRate(IMonitor* pMonitor)
{
    DWORD dwRate = 0;
    if (pMonitor->GetOption(QoS_PKTS_RATE_OPT, &dwRate) != CM_OK)
        dwRate = 0;
    return dwRate;
}

bool IsDecrease(WORD wStat)
{
    return (wStat & (ADJUST_DOWN | ADJUST_DROP | ADJUST_RTT_RISE)) != 0;
}

}  // namespace

void CBandwidthEvaluator::OnNetworkAdjustment(WORD aStat, DWORD nJitter, float fLossRate, float fInsLossRate,
                                              DWORD nRTT, DWORD nReceivedRate, IMonitor* pMonitor)
{
    CCmMutexGuardT<CCmMutexNullSingleThread> guard(m_Mutex);
    const BOOL bDropFlag = m_bDropFlag;

    if (!ClampLoss(fLossRate) || !ClampLoss(fInsLossRate)) {
        CM_WARNING_TRACE_THIS("CBandwidthEvaluator::OnNetworkAdjustment loss rate is not a number, report dropped"
                              << ", pMonitor = " << static_cast<const void*>(pMonitor));
        return;
    }

    auto it = Find(pMonitor);
    if (it == m_MonitorList.end()) {
        QOS_ASSERT_TEXT("it != m_MonitorList.end()");
    } else {
        if (!it->m_bReported)
            ++m_dwReportCount;
        it->Update(aStat, nJitter, fLossRate, fInsLossRate, nRTT, nReceivedRate, pMonitor);
    }

    if (m_bRecoverFromSnapshot) {
        CM_INFO_TRACE_THIS("CBandwidthEvaluator::OnNetworkAdjustment skip once because just rollback from snapshot");
        m_bRecoverFromSnapshot = FALSE;
        return;
    }

    const int64_t nSinceCycle = m_AdjustTick.elapsed_mills();
    const bool bAllReported = m_MonitorList.size() == m_dwReportCount;
    if (!((bAllReported && nSinceCycle >= 100) || nSinceCycle >= 600))
        return;
    m_AdjustTick.reset();
    m_dwReportCount = 0;

    WORD CompositiveStat = 0;
    DWORD dwReceiveRate = 0;
    DWORD dwMaxJitter = 0;
    DWORD dwMaxRTT = 0;
    float fMaxLossRate = 0.0f;
    float fMaxAvgLossRate = 0.0f;
    DWORD dwTotalPktsRate = 0;
    DWORD dwMaxPktsRate = 0;

    for (CMonitorReport& report : m_MonitorList) {
        if (report.IsStale())
            continue;
        if (m_bUDPMode) {
            if (!report.m_pMonitor) {
                QOS_ASSERT_TEXT("it->m_pMonitor");
                return;
            }
            const DWORD dwEachPktsRate = PacketRate(report.m_pMonitor);
            dwTotalPktsRate = SaturatingSum(dwTotalPktsRate, dwEachPktsRate);
            dwMaxPktsRate = std::max(dwMaxPktsRate, dwEachPktsRate);
        } else {
            report.Clear();
        }
        CompositiveStat |= report.m_Stat;
        dwReceiveRate = SaturatingSum(dwReceiveRate, report.m_dwReceiveRate);
        fMaxLossRate = std::max(fMaxLossRate, report.m_fIntLossRate);
        fMaxAvgLossRate = std::max(fMaxAvgLossRate, report.m_fLossRate);
        dwMaxJitter = std::max(dwMaxJitter, report.m_dwJitter);
        dwMaxRTT = std::max(dwMaxRTT, report.m_dwRTT);
    }

    if (m_bUDPMode) {
        // A decrease asked by a small monitor is ignored while the loss
        // weighted by traffic stays low; the busiest monitor's stands.
        DWORD dwReportCount = 0;
        BOOL bDropBaseLoss = FALSE;
        BOOL bMaxTraffic = FALSE;
        float fBalanceLossRate = 0.0f;
        for (CMonitorReport& report : m_MonitorList) {
            if (dwTotalPktsRate == 0) {
                QOS_ASSERT_TEXT("dwTotalPktsRate > 0");
                return;
            }
            if (report.IsStale())
                continue;
            ++dwReportCount;
            report.Clear();
            if (!report.m_pMonitor) {
                QOS_ASSERT_TEXT("it->m_pMonitor");
                return;
            }
            const DWORD dwEachPktsRate = PacketRate(report.m_pMonitor);
            fBalanceLossRate += report.m_fLossRate * static_cast<float>(dwEachPktsRate) / dwTotalPktsRate;
            if ((report.m_Stat & (ADJUST_DOWN | ADJUST_DROP)) && report.m_fLossRate > kLossBarrier) {
                bDropBaseLoss = TRUE;
                if (dwEachPktsRate == dwMaxPktsRate)
                    bMaxTraffic = TRUE;
            }
        }
        if (dwReportCount > 1 && bDropBaseLoss && fBalanceLossRate < kLossBarrier) {
            CM_INFO_TRACE_THIS("CBandwidthEvaluator::OnNetworkAdjustment balance loss rate is not enough, skip all "
                               << ", CompositiveStat Stat = " << CompositiveStat << ", fBalanceLossRate = "
                               << fBalanceLossRate << ", fMaxLossRate = " << fMaxLossRate
                               << ", bMaxTraffic = " << bMaxTraffic);
            if (!bMaxTraffic)
                CompositiveStat = static_cast<WORD>(CompositiveStat & ~(ADJUST_DOWN | ADJUST_DROP));
        }
    }

    m_congestionControl.CheckDegree(CompositiveStat);
    const BOOL bUdpNC = (CompositiveStat & ADJUST_NO_LOSS_UPDATE) ? TRUE : FALSE;
    CompositiveStat = ReduceStat(CompositiveStat, fMaxLossRate, fMaxAvgLossRate);

    if (!(CompositiveStat == 0 && bUdpNC && m_bUDPMode))
        Adjust(CompositiveStat, dwReceiveRate, fMaxAvgLossRate, fMaxLossRate);

    m_LatestAdjustment =
        (!m_bUDPMode && fMaxLossRate > 0.0f && CompositiveStat == 0) ? static_cast<WORD>(ADJUST_RTT_RISE)
                                                                      : CompositiveStat;

    if (m_bUDPMode && m_bUdpAdjustSwitch)
        CheckIncreaseCache(dwReceiveRate, fMaxLossRate, fMaxAvgLossRate);

    if (CQoSControlManangerDefs::IsExportTrace()) {
        const float fAvgShown = fMaxAvgLossRate == 0.001f ? 0.0f : fMaxAvgLossRate;
        if (m_LatestAdjustment != 0 && m_LatestAdjustment != m_dwTraceFlag) {
            m_dwTraceFlag = m_LatestAdjustment;
            if (m_bUDPMode)
                CM_INFO_TRACE_THIS("CBandwidthEvaluator::OnNetworkAdjustment ID = "
                                   << m_szEvaID << " , aStat = " << m_LatestAdjustment << ", m_dwBandwidth = "
                                   << m_dwBandwidth << ", m_dwCongestLevel = " << m_congestionControl.GetCongestLevel()
                                   << ", fAvgLossRate = " << fAvgShown << ", fLossRate = " << fMaxLossRate
                                   << ", dwReceiveRate = " << dwReceiveRate << ", m_dwInputStreamRate = "
                                   << m_dwInputStreamRate << ", m_dwOutputStreamRate = " << m_dwOutputStreamRate
                                   << ", dwMaxJitter = " << dwMaxJitter << ", dwMaxRTT = " << dwMaxRTT
                                   << ", bDropFlag = " << bDropFlag);
            else
                CM_INFO_TRACE_THIS("CBandwidthEvaluator::OnNetworkAdjustment ID = "
                                   << m_szEvaID << " , aStat = " << m_LatestAdjustment << ", m_dwBandwidth = "
                                   << m_dwBandwidth << ", dwMaxJitter = " << dwMaxJitter << ", dwMaxRTT = " << dwMaxRTT
                                   << ", m_dwCongestLevel = " << m_congestionControl.GetCongestLevel()
                                   << ", dwReceiveRate = " << dwReceiveRate << ", m_dwInputStreamRate = "
                                   << m_dwInputStreamRate << ", m_dwOutputStreamRate = " << m_dwOutputStreamRate
                                   << ", fAvgLossRate = " << fAvgShown << ", fLossRate = " << fMaxLossRate
                                   << ", bDropFlag = " << bDropFlag);
        } else if (m_LatestAdjustment == 0 && !m_bUDPMode) {
            m_dwTraceFlag = 0;
        }
    }

    if (m_Report.Get() && CQoSControlManangerDefs::IsExportReport()) {
        *m_Report << static_cast<DWORD>(m_ReportTick.elapsed_mills()) << "\t" << m_dwBandwidth << "\t"
                  << m_congestionControl.GetCongestLevel() << "\t" << dwReceiveRate << "\t" << m_dwInputStreamRate
                  << "\t" << m_dwOutputStreamRate << "\t" << dwMaxJitter << "\t" << fMaxLossRate * 100.0f << "\t"
                  << dwMaxRTT;
        m_Report->flush(true);
    }

    if (!m_linkchar.IsReported()) {
        m_linkchar.OnJitter(static_cast<int>(std::min<DWORD>(dwMaxJitter, 0x7FFFFFFF)));
        m_linkchar.OnRTT(static_cast<int>(std::min<DWORD>(dwMaxRTT, 0x7FFFFFFF)));
        m_linkchar.OnRecvRate(static_cast<int>(std::min<DWORD>(dwReceiveRate, 0x7FFFFFFF)));
        if (IsDecrease(m_LatestAdjustment))
            m_linkchar.OnCongestion();
    }

    if (!m_pSink.Get()) {
        QOS_ASSERT_TEXT("m_pSink");
        return;
    }
    NotifyCycle(CompositiveStat, bUdpNC, dwMaxJitter, fMaxLossRate, dwMaxRTT, dwReceiveRate);

    if (!m_bDownFlag && (m_LatestAdjustment == ADJUST_DROP || m_LatestAdjustment == ADJUST_DOWN))
        m_bDownFlag = TRUE;
}

void CBandwidthEvaluator::CheckIncreaseCache(DWORD dwReceiveRate, float fMaxLossRate, float fMaxAvgLossRate)
{
    if (m_LatestAdjustment == ADJUST_DROP || m_LatestAdjustment == ADJUST_DOWN) {
        m_UdpSnapshot.clear();
        return;
    }
    if (!(m_LatestAdjustment == ADJUST_UP || (m_LatestAdjustment & ADJUST_REACH_MAX)))
        return;
    const IncreaseRecord current(std::make_pair(m_dwBandwidth, m_dwOutputStreamRate),
                                 std::make_pair(dwReceiveRate, fMaxAvgLossRate));
    if (m_UdpSnapshot.empty()) {
        if (fMaxLossRate < kLossBarrier)
            m_UdpSnapshot.push_back(current);
        return;
    }
    const DWORD dwCachedBW = m_UdpSnapshot.front().first.first;
    const DWORD dwCachedOR = m_UdpSnapshot.front().first.second;
    const float fCachedLoss = m_UdpSnapshot.front().second.second;
    if (dwCachedBW < m_dwBandwidth && (dwCachedOR <= m_dwOutputStreamRate || m_dwBandwidth <= dwCachedOR) &&
        fCachedLoss >= fMaxAvgLossRate) {
        // The increase did no harm.
        m_UdpSnapshot.front() = current;
    } else if (fMaxAvgLossRate > std::max(2.0f * fCachedLoss, fCachedLoss + 0.02f)) {
        if (m_dwBandwidth > dwCachedBW) {
            CM_INFO_TRACE_THIS("CBandwidthEvaluator::OnNetworkAdjustment ID = "
                               << m_szEvaID << ", fMaxAvgLossRate = " << fMaxAvgLossRate
                               << ", fMaxAvgLossRateInCache = " << fCachedLoss
                               << ", the bandwidth will down because loss rate increase after bandwidth increase");
            m_LatestAdjustment = ADJUST_DOWN;
            m_dwBandwidth = std::max(QoSTruncDword(0.95 * std::max(dwCachedBW, dwReceiveRate)), m_dwMinBandwidth);
            m_congestionControl.RestoreCongestLevel(dwCachedBW, m_dwBandwidth);
            if (m_pOscDamper)
                m_pOscDamper->Decrease(m_dwBandwidth);
        }
        m_UdpSnapshot.clear();
    }
}

void CBandwidthEvaluator::StopProbing()
{
    m_bProbing = 0;
    m_ProbingTick.reset();
    m_LastAdjustmentForProbing = ADJUST_DOWN;
    m_ProbingInterval = std::min<DWORD>(m_ProbingInterval * 2, 60000);
}

void CBandwidthEvaluator::IncreaseProbingSteps()
{
    const BOOL bWasProbing = m_bProbing;
    if ((m_LatestAdjustment & ADJUST_REACH_MAX) && m_bEnoughBW && m_bProbing) {
        m_bProbing = 0;
        m_LastAdjustmentForProbing = ADJUST_REACH_MAX;
        CM_INFO_TRACE_THIS("CBandwidthEvaluator::OnNetworkAdjustment,stop probing because of reach_max");
        m_ProbingInterval = 10000;
    }
    if (!m_bEnoughBW && m_bUdpAdjustSwitch && !m_bProbing && m_BandwidthKeepTick.overtime_mills(3000)) {
        if (m_LastAdjustmentForProbing == ADJUST_REACH_MAX) {
            m_bProbing = 1;
            m_LastAdjustmentForProbing = 0;
            CM_INFO_TRACE_THIS("CBandwidthEvaluator::OnNetworkAdjustment,start probing because of new required bw"
                               << ", input stream rate = " << m_dwInputStreamRate
                               << ", new bandwidth = " << m_dwBandwidth);
        } else if (m_ProbingTick.overtime_mills(m_ProbingInterval)) {
            m_bProbing = 1;
            CM_INFO_TRACE_THIS("CBandwidthEvaluator::OnNetworkAdjustment,start probing after a timeout"
                               << ", probe interval = " << m_ProbingInterval << ", input stream rate = "
                               << m_dwInputStreamRate << ", new bandwidth = " << m_dwBandwidth);
        }
    }
    if (m_dwLastBandwidth != m_dwBandwidth) {
        m_BandwidthKeepTick.reset();
        m_dwLastBandwidth = m_dwBandwidth;
    }
    if (m_bProbing || bWasProbing)
        m_LatestAdjustment |= ADJUST_PROBING;
}

void CBandwidthEvaluator::NotifyCycle(WORD wAdjusted, BOOL bUdpNC, DWORD dwMaxJitter, float fMaxLossRate,
                                      DWORD dwMaxRTT, DWORD dwReceiveRate)
{
    if (wAdjusted & ADJUST_CONGEST_END) {
        SinkNetworkAdjustment(wAdjusted, m_dwBandwidth, dwMaxJitter, fMaxLossRate, dwMaxRTT, dwReceiveRate);
        return;
    }
    if (!m_bUDPMode && m_dwBandwidth == m_dwMinBandwidth && m_LatestAdjustment == ADJUST_DOWN) {
        m_nBandwidthNotDownCount = 0;
        SinkNetworkAdjustment(ADJUST_DROP, m_dwBandwidth, dwMaxJitter, fMaxLossRate, dwMaxRTT, dwReceiveRate);
        StopProbing();
        return;
    }
    if (m_LatestAdjustment == ADJUST_UP || m_LatestAdjustment == (ADJUST_UP | ADJUST_REACH_MAX)) {
        IncreaseProbingSteps();
        SinkNetworkAdjustment(m_LatestAdjustment, m_dwBandwidth, dwMaxJitter, fMaxLossRate, dwMaxRTT, dwReceiveRate);
        return;
    }
    if (m_LatestAdjustment != 0 || !bUdpNC) {
        if (IsDecrease(m_LatestAdjustment)) {
            StopProbing();
            m_nBandwidthNotDownCount = 0;
        }
        if (m_bProbing)
            m_LatestAdjustment |= ADJUST_PROBING;
        SinkNetworkAdjustment(m_LatestAdjustment, m_dwBandwidth, dwMaxJitter, fMaxLossRate, dwMaxRTT, dwReceiveRate);
    }
}

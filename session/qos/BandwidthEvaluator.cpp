// The bandwidth evaluator's life, its monitor registry, the snapshot that the
// peer creates and recovers, and the notification of its sink.
#include "session/qos/BandwidthEvaluator.h"

#include "session/qos/QoSAdjustReport.h"
#include "session/qos/QoSPdu.h"
#include "session/qos/QoSTrace.h"
#include "toolkit/CmMessageBlock.h"

namespace {

const DWORD kDefaultBandwidth = 92160;
// Starting bandwidth of the snapshot record. CreateSnapshot replaces it only when the current
// bandwidth is higher.
const DWORD kSnapshotStartBandwidth = 65536;

}  // namespace

CBandwidthEvaluator::CMonitorReport::CMonitorReport(IMonitor* pMonitor)
    : m_pMonitor(pMonitor),
      m_byPriority(0),
      m_bReported(FALSE),
      m_Stat(0),
      m_dwReceiveRate(0),
      m_dwRTT(0),
      m_dwJitter(0),
      m_fLossRate(0.0f),
      m_fIntLossRate(0.0f)
{
}

// Overwrites the previous report, so only the latest values per monitor are kept. The tick
// restarts here, so the report's age counts from this call.
void CBandwidthEvaluator::CMonitorReport::Update(WORD aStat, DWORD nJitter, float fLossRate, float fInsLossRate,
                                                 DWORD nRTT, DWORD nReceivedRate, IMonitor* pMonitor)
{
    if (m_pMonitor != pMonitor)
        QOS_ASSERT_TEXT("m_pMonitor == pMonitor");
    m_Stat = aStat;
    m_dwJitter = nJitter;
    m_fLossRate = fLossRate;
    m_fIntLossRate = fInsLossRate;
    m_dwRTT = nRTT;
    m_dwReceiveRate = nReceivedRate;
    m_bReported = TRUE;
    m_UpdateTick.reset();
}

// A dwTargetBW of 0 selects 92160 for both the current and the last bandwidth. The evaluator
// starts in UDP mode, and the first Register may change that.
CBandwidthEvaluator::CBandwidthEvaluator(IBandwidthEvaluatorSink* pEvaluatorSink, DWORD dwTargetBW)
    : m_pSink(pEvaluatorSink),
      m_bProbing(1),
      m_dwLastBandwidth(dwTargetBW ? dwTargetBW : kDefaultBandwidth),
      m_LastAdjustmentForProbing(0),
      m_ProbingInterval(10000),
      m_linkchar(true, this),
      m_dwReportCount(0),
      m_LatestAdjustment(0),
      m_dwBandwidth(dwTargetBW ? dwTargetBW : kDefaultBandwidth),
      m_pOscDamper(nullptr),
      m_dwMinBandwidth(11264),
      m_dwMaxBandwidth(10000000),
      m_dwSnapshotLimitation(60),
      m_dwTraceFlag(0),
      m_bDropFlag(0),
      m_fDecreaseStep(0.02f),
      m_bUDPMode(1),
      m_bUdpAdjustSwitch(1),
      m_bDownFlag(0),
      m_bEnoughBW(1),
      m_dwUdpReceiveRate(0),
      m_dwInputStreamRate(0),
      m_dwOutputStreamRate(0),
      m_bRecoverFromSnapshot(0),
      m_NetType(CQoSControlManangerDefs::LAN_NET),
      m_nLevel(0),
      m_nBandwidthNotDownCount(0),
      m_dwNextNetworkProbeStartTime(0),
      m_pMonitorForNetworkProbe(nullptr),
      m_dwTypeOfMonitorForNetworkProbe(0),
      m_pCurrentNetworkProberOwner(nullptr),
      m_bIsInNetworkProbe(0),
      m_dwCurrentNetworkProbeStartTime(0),
      m_dwCurrentNetworkProbeInterval(4000)
{
    if (!m_pSink.Get())
        QOS_ASSERT_TEXT("m_pSink");
    CM_INFO_TRACE_THIS("CBandwidthEvaluator::CBandwidthEvaluator Sink = " << static_cast<const void*>(m_pSink.Get())
                                                                          << ", INIT_BW = " << m_dwBandwidth);
    // The sink receives this pointer while m_pOscDamper is still null and the snapshot records are
    // not yet filled, so it cannot count on them during this call.
    if (m_pSink.Get())
        m_pSink->OpenEvaluator(this, FALSE, m_dwBandwidth);

    m_congestionControl.SetUDPMode(m_bUDPMode);
    CreateOscDamper(m_bUDPMode, &m_pOscDamper);

    // Flag 0 means that no snapshot is active, so the first CreateSnapshot is not skipped.
    m_Snapshot.first.second = 0;
    m_Snapshot.second.first = std::make_pair(kSnapshotStartBandwidth, m_congestionControl.GetCongestLevel());
    m_Snapshot.second.second = std::make_pair(0u, 0.0f);
    const LevelRecord level(std::make_pair(m_dwBandwidth, m_congestionControl.GetCongestLevel()),
                            std::make_pair(m_dwBandwidth, 0.0f));
    m_WiFiSnapshot.assign(CQoSControlManangerDefs::WIFI_LEVELS, level);
}

// The sink is told with a null evaluator that this one is gone. If 100000 was cut to 75000 with
// the cut still recorded, the sink gets 100000; with no record it gets 0 and TRUE instead.
CBandwidthEvaluator::~CBandwidthEvaluator()
{
    CM_INFO_TRACE_THIS("CBandwidthEvaluator::~CBandwidthEvaluator () m_pSink = "
                       << static_cast<const void*>(m_pSink.Get())
                       << ",m_UdpAdjustSnapshot.size = " << static_cast<DWORD>(m_UdpAdjustSnapshot.size()));
    if (m_pSink.Get()) {
        // The flow control goes back to the bandwidth before an unconfirmed decrease.
        if (m_UdpAdjustSnapshot.empty())
            m_pSink->OpenEvaluator(nullptr, TRUE, 0);
        else
            m_pSink->OpenEvaluator(nullptr, FALSE, m_UdpAdjustSnapshot.front().m_dwBW);
    }
    DestroyOscDamper(&m_pOscDamper);
}

// Returns end() when the monitor is not listed, so callers must compare before using the iterator.
// Register refuses duplicates, so the first match is the only one.
CBandwidthEvaluator::MonitorList::iterator CBandwidthEvaluator::Find(IMonitor* pMonitor)
{
    for (auto it = m_MonitorList.begin(); it != m_MonitorList.end(); ++it) {
        if (it->m_pMonitor == pMonitor)
            return it;
    }
    return m_MonitorList.end();
}

// The congestion control, the damper and the link character must change mode together, or they
// would judge the same traffic by different rules. The old mode is saved first because
// SwitchOscDamper needs both.
void CBandwidthEvaluator::SetMode(BOOL bUDPMode)
{
    const BOOL bOld = m_bUDPMode;
    m_bUDPMode = bUDPMode;
    m_congestionControl.SetUDPMode(m_bUDPMode);
    SwitchOscDamper(&m_pOscDamper, bOld, m_bUDPMode);
    m_linkchar.SetUDPMode(m_bUDPMode != FALSE);
}

// A null monitor gives CM_ERROR_INVALID_ARG and one already listed gives CM_ERROR_FAILURE; in both
// cases the list, the mode and the feedback sink stay as they were.
CmResult CBandwidthEvaluator::Register(IMonitor* pMonitor)
{
    CM_INFO_TRACE_THIS("CBandwidthEvaluator::Register pMonitor = " << static_cast<const void*>(pMonitor));
    if (!pMonitor) {
        QOS_ASSERT_TEXT("pMonitor");
        return CM_ERROR_INVALID_ARG;
    }
    CCmMutexGuardT<CCmMutexNullSingleThread> guard(m_Mutex);
    if (Find(pMonitor) != m_MonitorList.end()) {
        CM_WARNING_TRACE_THIS("CBandwidthEvaluator::Register the monitor [" << static_cast<const void*>(pMonitor)
                                                                           << "] already be registered in the list");
        return CM_ERROR_FAILURE;
    }
    m_MonitorList.emplace_back(pMonitor);

    // The last registered monitor decides the mode of the whole evaluator.
    SetMode(pMonitor->isUDPMode() ? TRUE : FALSE);
    // AdjustDecreaseTcp subtracts this step from 1, so in TCP mode a plain decrease takes off
    // about 5 percent before the other bounds apply.
    m_fDecreaseStep = m_bUDPMode ? 0.02f : 0.05f;
    m_linkchar.SetIQoSFeedbackSink(pMonitor->GetFeedbackSink());

    UpdateNetworkProbeInstance();
    return CM_OK;
}

// Mode and decrease step stay as the last Register left them. The feedback sink moves to the first
// remaining monitor, or to null when the list is empty, even if pMonitor was not found.
CmResult CBandwidthEvaluator::Unregister(IMonitor* pMonitor)
{
    CM_INFO_TRACE_THIS("CBandwidthEvaluator::Unregister pMonitor = " << static_cast<const void*>(pMonitor));
    CCmMutexGuardT<CCmMutexNullSingleThread> guard(m_Mutex);
    auto it = Find(pMonitor);
    // The result is saved now because erase invalidates the iterator, and it is needed again
    // further down.
    const bool bFound = it != m_MonitorList.end();
    if (bFound)
        m_MonitorList.erase(it);

    IMonitor* pFirst = m_MonitorList.empty() ? nullptr : m_MonitorList.front().m_pMonitor;
    m_linkchar.SetIQoSFeedbackSink(pFirst ? pFirst->GetFeedbackSink() : nullptr);

    if (!bFound) {
        CM_WARNING_TRACE_THIS("CBandwidthEvaluator::Unregister the monitor [" << static_cast<const void*>(pMonitor)
                                                                             << "] has not registered in the list");
        return CM_ERROR_FAILURE;
    }
    // Runs after the erase, so the removed monitor is no longer in the list when the probe
    // instance is updated.
    if (m_pMonitorForNetworkProbe)
        UpdateNetworkProbeInstance();
    return CM_OK;
}

// While a UDP decrease awaits confirmation, the caller gets FALSE and the bandwidth before the
// first recorded decrease, which is the one a roll back would restore. In TCP mode the records are
// ignored and the current bandwidth counts as confirmed.
BOOL CBandwidthEvaluator::IsConfirmed(DWORD& dwLatestBW)
{
    if (m_bUDPMode && !m_UdpAdjustSnapshot.empty()) {
        dwLatestBW = m_UdpAdjustSnapshot.front().m_dwBW;
        return FALSE;
    }
    dwLatestBW = m_dwBandwidth;
    return TRUE;
}

// Gives the value that Update received as fInsLossRate, not the fLossRate one. On FALSE, for an
// unknown monitor or an overdue report, fLossRate is left untouched, so the caller must check the
// result.
BOOL CBandwidthEvaluator::GetLostRate(IMonitor* pMonitor, float& fLossRate)
{
    for (const CMonitorReport& report : m_MonitorList) {
        if (report.m_pMonitor == pMonitor && !report.IsOvertime()) {
            fLossRate = report.m_fIntLossRate;
            return TRUE;
        }
    }
    return FALSE;
}

// Restarts the adjustment tick and clears the gathered reports, because they were measured at the
// bandwidth before the recovery and would distort the next decision.
void CBandwidthEvaluator::SkipAdjustOnce()
{
    m_AdjustTick.reset();
    m_dwReportCount = 0;
    for (CMonitorReport& report : m_MonitorList)
        report.Clear();
    m_bRecoverFromSnapshot = TRUE;
}

void CBandwidthEvaluator::SinkNetworkAdjustment(WORD aState, DWORD nBandwidth, DWORD nJitter, float fLossRate,
                                                DWORD nRTT, DWORD nReceivedRate)
{
    // In the severe state the sink is told the minimum bandwidth, and a severe bit is replaced by
    // the decrease bit while the other bits survive. Only the reported values change;
    // m_dwBandwidth keeps its own.
    if (m_congestionControl.IsSevere()) {
        nBandwidth = m_dwMinBandwidth;
        if (aState & ADJUST_SEVERE)
            aState = static_cast<WORD>((aState & ~ADJUST_SEVERE) | ADJUST_DOWN);
    }
    if (!m_pSink.Get()) {
        CM_WARNING_TRACE_THIS("CBandwidthEvaluator::SinkNetworkAdjustment: m_pSink == NULL !!!");
        return;
    }
    m_pSink->OnAdjustment(aState, nBandwidth, nJitter, fLossRate, nRTT, nReceivedRate);
}

void CBandwidthEvaluator::ApplyStatUpdate(WORD wStat)
{
    for (CMonitorReport& report : m_MonitorList) {
        if (!report.m_pMonitor) {
            QOS_ASSERT_TEXT("MonitorReport.m_pMonitor");
            continue;
        }
        report.m_pMonitor->UpdateStat(wStat);
    }
}

// Callers pass TRUE under heavy loss and FALSE once a decrease is settled. An entry without a
// monitor is skipped, so the others are still updated.
void CBandwidthEvaluator::ApplyGeneUpdate(BOOL bReset)
{
    for (CMonitorReport& report : m_MonitorList) {
        if (!report.m_pMonitor) {
            QOS_ASSERT_TEXT("MonitorReport.m_pMonitor");
            continue;
        }
        report.m_pMonitor->UpdateGene(bReset);
    }
}

// Returns true once the command has been handed to a sink, which says nothing about its arrival at
// the peer. An encoding error or a list without any feedback sink gives false.
bool CBandwidthEvaluator::SendSnapshotCommand(BOOL bCreate, const char* pszWho)
{
    CQoSSnapShot pdu(bCreate, 0, CQoSPduBase::QoS_SNAPSHOT);
    CCmMessageBlock block(CQoSSnapShot::GetLength());
    if (pdu.Encode(block) != CM_OK) {
        QOS_ASSERT_TEXT("FALSE");
        return false;
    }
    for (CMonitorReport& report : m_MonitorList) {
        IQoSFeedbackSink* pSink = report.m_pMonitor ? report.m_pMonitor->GetFeedbackSink() : nullptr;
        if (pSink) {
            // Stops at the first monitor that has a sink, so the command goes out once and not
            // once per monitor.
            pSink->OnFeedback(block, 1);
            return true;
        }
    }
    CM_WARNING_TRACE_THIS("CBandwidthEvaluator::" << pszWho << " cannot find feedback sink");
    return false;
}

// Repeated calls do nothing until RecoverLatestSnapshot clears the flag, so the first call of a
// period decides the record.
void CBandwidthEvaluator::CreateSnapshot(BOOL bNotify)
{
    CM_INFO_TRACE_THIS("CBandwidthEvaluator::CreateSnapshot(), BW = "
                       << m_dwBandwidth << ", CL = " << m_congestionControl.GetCongestLevel()
                       << ", Flag = " << m_Snapshot.first.second << ", bNotify = " << bNotify);
    if (m_Snapshot.first.second == 1)
        return;
    m_Snapshot.first.first.reset();
    m_Snapshot.first.second = 1;
    // A lower or equal current bandwidth keeps the older, higher record.
    if (m_Snapshot.second.first.first < m_dwBandwidth) {
        // Bandwidth and congestion level are saved as a pair, because a recovery has to restore
        // both to stay consistent.
        m_Snapshot.second.first = std::make_pair(m_dwBandwidth, m_congestionControl.GetCongestLevel());
        m_Snapshot.second.second = std::make_pair(m_dwBandwidth, 0.0f);
    }
    if (bNotify)
        SendSnapshotCommand(TRUE, "CreateSnapshot()");
}

// Can only raise the bandwidth. With a record of 65536, a current 40000 goes up to 65536, while
// 80000 stays and only a warning is traced.
void CBandwidthEvaluator::RecoverLatestSnapshot(BOOL bNotify)
{
    const DWORD dwSnapBW = m_Snapshot.second.first.first;
    const DWORD dwSnapCL = m_Snapshot.second.first.second;
    CM_INFO_TRACE_THIS("CBandwidthEvaluator::RecoverLatestSnapshot(), BW = "
                       << m_dwBandwidth << ", CL = " << m_congestionControl.GetCongestLevel() << ", Snap Live = "
                       << static_cast<long long>(m_Snapshot.first.first.elapsed_sec()) << "s" << ", Snap.BW = "
                       << dwSnapBW << ", Snap.CL = " << dwSnapCL << ", bNotify = " << bNotify);
    if (m_dwBandwidth < dwSnapBW) {
        // The new bandwidth is set first, since the congestion control, the damper and the sink
        // are all given it afterwards.
        m_dwBandwidth = dwSnapBW;
        m_congestionControl.RestoreCongestLevel(dwSnapCL, m_dwBandwidth);
        if (m_pOscDamper)
            m_pOscDamper->Increase(m_dwBandwidth);
        if (!m_pSink.Get()) {
            QOS_ASSERT_TEXT("m_pSink");
            return;
        }
        SinkNetworkAdjustment(ADJUST_RESTORE, m_dwBandwidth, 0, 0.0f, 0, m_dwBandwidth);
    } else {
        CM_WARNING_TRACE_THIS(
            "CBandwidthEvaluator::RecoverLatestSnapshot() the feature only used to come better");
    }
    // Clearing the flag lets the next CreateSnapshot work again; the record itself remains and
    // serves as the lower bound for its replacement.
    m_Snapshot.first.second = 0;
    // The short circuit matters: without bNotify no command is sent and the local reports are
    // dropped. They are also dropped when sending fails, but kept when the command was handed
    // over.
    if (!bNotify || !SendSnapshotCommand(FALSE, "RecoverLatestSnapshot()"))
        SkipAdjustOnce();
}

// Without a report object the result is an empty string, so callers need no null check.
CCmString CBandwidthEvaluator::GetReportFileName() const
{
    return m_Report.Get() ? m_Report->GetFileName() : CCmString();
}

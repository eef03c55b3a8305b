// The network monitor's life, its receive path, the intake of the peer's
// receiver reports and its timers.
#include "session/qos/NetworkMonitor.h"

#include <algorithm>
#include <cmath>

#include "session/pdu/MmQosControlPDU.h"
#include "session/pdu/MmSessionPduTypes.h"
#include "session/qos/QoSPdu.h"
#include "session/qos/QoSTrace.h"
#include "toolkit/CmMessageBlock.h"

// One pair of weights serves every monitor of the process, so a change that UpdateGene makes for
// one stream also changes how the others average their loss.
std::atomic<float> CNetworkMonitor::m_scfLFast{0.2f};
std::atomic<float> CNetworkMonitor::m_scfLSlow{0.1f};

namespace {

const DWORD kLostCacheSlots = 200;
const DWORD kLostTableSlots = 100;
// The gap is tested only when a timed block arrives, so a silent stream asks for no reports.
const int64_t kReportGapMs = 250;

// Releases a duplicate chain at the end of its scope.
struct ChainReleaser
{
    // Owned, and may be null. OnReceive can leave its control branch by any return without leaking
    // the chain.
    CCmMessageBlock* p;
    ~ChainReleaser()
    {
        if (p)
            p->DestroyChained();
    }
};

}  // namespace

// m_bPending and m_bFirstUsed start TRUE to mark two first-time steps: registering with the sink
// waits for the peer's first report, and the first feedback need not wait for the report gap.
CNetworkMonitor::CNetworkMonitor(IMonitorSink* pSink, ICmTransport* pTransport, int bUDP, f_PeekTick pPeekTick,
                                 f_UpdateTick pUpdateTick, f_PeekSeq pPeekSeq, f_UpdateSeq pUpdateSeq,
                                 f_PeekFlag pPeekFlag, IQoSFeedbackSink* pFeedbackSink)
    : m_pMonitorSink(pSink),
      m_pTransport(pTransport),
      m_pPeekTick(pPeekTick),
      m_pUpdateTick(pUpdateTick),
      m_pPeekSeq(pPeekSeq),
      m_pUpdateSeq(pUpdateSeq),
      m_pPeekFlag(pPeekFlag),
      m_pUpdateFlag(nullptr),
      m_wSequenceID(1),
      m_dwLatestTick(0),
      m_dwHoldTick(0),
      m_dwLatestFastJitter(12),
      m_dwLatestSlowJitter(25),
      m_nJitterReferContinues(0),
      m_nRTTReferContinues(0),
      m_nLossRateReferContinues(0),
      m_fLatestFastLossRate(0.0f),
      m_fLatestSlowLossRate(0.0f),
      m_fLossRateThreshold(0.15f),
      m_fLatestLossRate(0.0f),
      m_bFirstUsed(TRUE),
      m_bPending(TRUE),
      m_bLossRateUpdate(FALSE),
      m_Mode(bUDP ? MONITOR_UDP : MONITOR_TCP),
      m_LatestStat(0),
      m_dwMaxRTTLimit(300),
      m_Received(0, 0.0f, 0.5f),
      m_SmootherReceived(0, 0.0f, 3.0f),
      m_FirstPktRecvTick(0),
      m_bIsBeginPeriodEnd(false),
      m_baseRTT(120, 5000),
      m_TR(bUDP ? TRUE : FALSE),
      m_wMaxResend(2),
      m_dwMaxCacheTick(1500),
      m_dwMaxAvailabeTick(1000),
      m_dwMaxReqCount(2),
      m_wLatestSeq(0),
      m_pFeedBackSink(pFeedbackSink),
      m_nCount(0),
      m_bStarted(FALSE),
      m_bUdpRetran(FALSE),
      m_dwSameRequireInterval(10),
      m_PktsRate(10, 0.0f, 1.0f),
      m_SendRate(0, 0.0f, 0.5f),
      m_pNetworkProberSink(nullptr),
      m_uProbeMode(0),
      m_bUseAbsoluteValue(FALSE),
      m_enumSenderStatus(WAITING_NEW_PROBE),
      m_dwFirstProbePacketSendingTime(0),
      m_dwLastProbePacketSendingTime(0),
      m_dwLastProbeControlPacketSendTime(0),
      m_nTotalSentProbePacketNum(0),
      m_nTotalSentProbePacketByte(0),
      m_nProbePacketSendingRate(0),
      m_nLastProbeResult(0),
      m_usProbeSequence(0),
      m_nProbeOverhead(0),
      m_nProbePacketSize(1000),
      m_dwSenderEnterProbeModeTime(0),
      m_dwSenderLeaveProbeModeTime(0),
      m_nBandwidthToProbe(0),
      m_dwCurrentBitRate(0),
      m_nRetransmitCounter(0),
      m_bHaveRealData(FALSE),
      m_enumReceiverStatus(WAITING_NEW_PROBE),
      m_dwFirstProbePacketReceivingTime(0),
      m_dwLastProbePacketReceivingTime(0),
      m_dwLastProbeControlPacketReceivingTime(0),
      m_nTotalReceivedProbePacketNum(0),
      m_nTotalReceivedProbePacketByte(0),
      m_nProbePacketReceivingRate(0),
      m_dwReceiverEnterProbeModeTime(0),
      m_dwReceiverLeaveProbeModeTime(0),
      m_nPaddingPacketSendRate(0),
      m_dwFirstPaddingPacketSendTime(0),
      m_dwLastPaddingPacketSendTime(0),
      m_nTotalSendPaddingPacketNum(0),
      m_nTotalSendPaddingPacketByte(0),
      m_usRemoteProbeSequence(0),
      m_nRemoteBandwidthToProbe(0),
      m_nRemoteCurrentBandwidth(0),
      m_nRemoteSendProbePacketNum(0),
      m_nRemoteProbePacketSendRate(0),
      m_dwAppDataType(0),
      m_bPause(TRUE),
      m_pForwardSevereCongestion(nullptr),
      m_bForwardSevereCongesting(FALSE)
{
    TraceLife("CNetworkMonitor::CNetworkMonitor");
    // NotifyFeedback tests this pointer before each use, so a monitor left without a detector
    // still handles reports.
    CreateSevereCongestion(m_Mode, 300, &m_pForwardSevereCongestion);
    m_LostCache.resize(kLostCacheSlots);
    m_LostDetector.resize(kLostTableSlots);
}

CNetworkMonitor::~CNetworkMonitor()
{
    TraceLife("CNetworkMonitor::~CNetworkMonitor");
    // Unregistering comes first, so the sink is told while the members of this monitor still
    // exist.
    if (m_pMonitorSink.Get())
        m_pMonitorSink->Unregister(this);
    DestroySevereCongestion(&m_pForwardSevereCongestion);
    m_Timer.Cancel();
    m_NetworkProbeTimer.Cancel();
}

void CNetworkMonitor::TraceLife(const char* pszWho) const
{
    CM_INFO_TRACE_THIS(pszWho << " sink = " << static_cast<const void*>(m_pMonitorSink.Get())
                              << ", Mode = " << static_cast<int>(m_Mode)
                              << ", m_pPeekTick = " << reinterpret_cast<const void*>(m_pPeekTick)
                              << ", m_pUpdateTick = " << reinterpret_cast<const void*>(m_pUpdateTick)
                              << ",m_pPeekSeq = " << reinterpret_cast<const void*>(m_pPeekSeq)
                              << ", m_pUpdateSeq = " << reinterpret_cast<const void*>(m_pUpdateSeq)
                              << ", m_pPeekFlag = " << reinterpret_cast<const void*>(m_pPeekFlag));
}

DWORD CNetworkMonitor::GetRTT()
{
    return m_RTT.m_dwAvgRTT;
}

// Packs two values for the receiver report: the jitter in the low 16 bits and, in bit 16, whether
// a new loss rate came since the last call. Jitter 40 with a new loss rate gives 0x10028. Reading
// clears the flag, so a second call reports the same loss as old. NotifyFeedback unpacks the same
// layout.
DWORD CNetworkMonitor::GetJitter()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> qosLock(QoSLock());
    // Without the cap, a jitter of 65536 or more would spill into the flag bit.
    DWORD dwWord = std::min<DWORD>(m_Jitter.GetJitter(), 0xFFFF);
    if (m_bLossRateUpdate)
        dwWord |= 0x10000;
    m_bLossRateUpdate = FALSE;
    return dwWord;
}

float CNetworkMonitor::GetLossRate()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> qosLock(QoSLock());
    return m_LossRate.GetLossRate();
}

DWORD CNetworkMonitor::GetLatestTick()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> qosLock(QoSLock());
    return m_dwLatestTick;
}

DWORD CNetworkMonitor::GetHoldTick()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> qosLock(QoSLock());
    return m_dwHoldTick;
}

DWORD CNetworkMonitor::GetReceiveRate()
{
    CCmMutexGuardT<CCmMutexThreadRecursive> qosLock(QoSLock());
    // TCP changes to the smoother meter once the stream has run for more than 5 s; UDP stays on
    // the quick one.
    if (m_Mode == MONITOR_TCP && m_bIsBeginPeriodEnd)
        return m_SmootherReceived.GetRate();
    return m_Received.GetRate();
}

// Returns MONITOR_FEEDBACK when a receiver report is due and MONITOR_DROP for probe padding.
// Control PDUs are handled first and never reach the loss, jitter and report steps.
INetworkFeedbackGenerator::MONITOR_RESULT CNetworkMonitor::OnReceive(CCmMessageBlock& aData, DWORD dwNow)
{
    // The lock has to be recursive: the trace below calls GetReceiveRate, which takes it again.
    CCmMutexGuardT<CCmMutexThreadRecursive> qosLock(QoSLock());
    const DWORD dwLen = aData.GetChainedLength();
    // Both meters count the block before its type is known, so control PDUs and probe padding are
    // part of the receive rate.
    m_Received.measure(dwLen, dwNow);
    m_SmootherReceived.measure(dwLen, dwNow);
    // Zero means no block yet. A block with an earlier time moves the start back, which keeps the
    // difference below from going negative.
    if (m_FirstPktRecvTick == 0 || QoSTimeBefore(dwNow, m_FirstPktRecvTick))
        m_FirstPktRecvTick = dwNow;
    // The signed difference survives a wrap of the tick: a start of 0xFFFFFFFB and a now of 5 give
    // 10 ms.
    if (!m_bIsBeginPeriodEnd && static_cast<int32_t>(dwNow - m_FirstPktRecvTick) > 5000)
        m_bIsBeginPeriodEnd = true;

    CCmMutexGuardT<CCmMutexNullSingleThread> guard(m_Mutex);
    BYTE byPduType = 0;
    if (aData.Peek(&byPduType, 1, 0) != CM_OK) {
        QOS_ASSERT_TEXT("res == CM_OK");
        return MONITOR_MISSED_PARA;
    }

    if (byPduType == MM_SESSION_PDU_QOSCONTROL) {
        // Decoding works on a duplicate chain, so aData itself is not the block handed to the
        // decoders.
        ChainReleaser dup{aData.DuplicateChained()};
        if (!dup.p)
            return MONITOR_FAILED;
        CMmQosControlPdu control;
        if (static_cast<CMmSessionPDUBase&>(control).Decode(*dup.p) != CM_OK) {
            QOS_ASSERT_TEXT("res == CM_OK");
            return MONITOR_MISSED_PARA;
        }
        // A QoS PDU that does not decode carries nothing for this monitor.
        if (control.Decode(*dup.p) != CM_OK)
            return MONITOR_OK;
        const CCmString& content = control.get_content();
        // The block borrows the bytes of content (DONT_DELETE), so control must outlive it.
        CCmMessageBlock inner(static_cast<DWORD>(content.length()), content.data(), CCmMessageBlock::DONT_DELETE,
                              static_cast<DWORD>(content.length()));
        if (CQoSPduBase::PeekType(inner) != CQoSPduBase::QoS_NETWORK_PROBE)
            return MONITOR_OK;
        CQoSNetworkProbe probe;
        if (probe.Decode(inner) != CM_OK)
            return MONITOR_OK;
        return OnReceiveProbeControlPacketForReceiver(&probe);
    }

    if (!m_pPeekFlag) {
        QOS_ASSERT_TEXT("m_pPeekFlag");
        return MONITOR_MISSED_PARA;
    }
    BYTE byFlag = 0;
    if (m_pPeekFlag(aData, byFlag) != 0) {
        QOS_ASSERT_TEXT("0 == rv");
        return MONITOR_FAILED;
    }
    if (!m_pPeekSeq) {
        QOS_ASSERT_TEXT("m_pPeekSeq");
        return MONITOR_MISSED_PARA;
    }
    WORD wSeq = 0;
    if (m_pPeekSeq(aData, wSeq) != 0) {
        QOS_ASSERT_TEXT("0 == rv");
        return MONITOR_FAILED;
    }

    if (byFlag & QOS_FLAG_PROBE) {
        // The length is capped at the largest int, as the callee takes a signed length.
        OnReceiveProbeDataPacket(static_cast<int>(std::min<DWORD>(dwLen, 0x7FFFFFFF)), dwNow, 0);
        // Padding counts for the probe but holds no media. It leaves here, before loss tracking
        // and timing see it.
        if (byFlag & QOS_FLAG_PROBE_PADDING)
            return MONITOR_DROP;
        // Later steps see the flag byte without the probe bit in any case; the block itself is
        // rewritten only when an update function is set.
        byFlag = static_cast<BYTE>(byFlag & ~QOS_FLAG_PROBE);
        if (m_pUpdateFlag && m_pUpdateFlag(aData, byFlag) != 0) {
            QOS_ASSERT_TEXT("0 == rv");
            return MONITOR_FAILED;
        }
    }

    // A data block has arrived, so the idle count that lets OnTimer stop the lost-request timer
    // starts over.
    m_nCount = 0;
    if (m_Mode == MONITOR_UDP) {
        MONITOR_RESULT result = MONITOR_OK;
        if (!TrackLoss(byFlag, wSeq, result))
            return result;
    }
    // Without a time stamp there is nothing to measure jitter from; such a block also skips the
    // loss rate and the report check.
    if (byFlag & QOS_FLAG_NOT_TIMED)
        return MONITOR_OK;

    if (!m_pPeekTick) {
        QOS_ASSERT_TEXT("m_pPeekTick");
        return MONITOR_MISSED_PARA;
    }
    DWORD dwTick = 0;
    if (m_pPeekTick(aData, dwTick) != 0) {
        QOS_ASSERT_TEXT("0 == rv");
        return MONITOR_FAILED;
    }
    m_dwLatestTick = dwTick;
    m_Jitter.Notify(dwTick, dwNow, FALSE);
    // The flag stays set over any number of blocks until GetJitter takes it, so a finished batch
    // is not lost between two reports.
    if (m_LossRate.Notify(wSeq, FALSE) == LOSS_RATE_OK)
        m_bLossRateUpdate = TRUE;

    if (m_Ticker.overtime_mills(kReportGapMs)) {
        // Read before the reset, or the trace would show a gap of about zero.
        const int64_t nElapsed = m_Ticker.elapsed_mills();
        m_Ticker.reset();
        const DWORD dwJitter = m_Jitter.GetJitter();
        const float fLoss = m_LossRate.GetLossRate();
        if (dwJitter > 100 || fLoss > 0.1f)
            CM_INFO_TRACE_THIS("CNetworkMonitor::OnReceive need feedback, elapsed = "
                               << static_cast<long long>(nElapsed) << "ms, Rate = " << GetReceiveRate()
                               << ", Jitter = " << dwJitter << ", LossRate = " << fLoss);
        // The flag is passed on but not cleared here, so GetJitter can still put it into the
        // report.
        UpdateReceiverTR(dwJitter, m_Received.GetRate(), m_bLossRateUpdate != FALSE, fLoss);
        return MONITOR_FEEDBACK;
    }
    if (m_bFirstUsed) {
        m_bFirstUsed = FALSE;
        return MONITOR_FEEDBACK;
    }
    return MONITOR_OK;
}

// The sender's intake of a receiver report: it updates the RTT, lets the TCP or UDP rules choose
// an adjustment, lets the severe congestion detector override that choice, and passes the result
// to the sink.
void CNetworkMonitor::NotifyFeedback(DWORD nJitter, float fLossRate, DWORD nReceiveRate, DWORD dwLatestTick,
                                     DWORD dwHoldTickcount)
{
    BOOL bFresh = (nJitter & 0x10000) ? TRUE : FALSE;
    // The peer's value, in [0, 1] in both modes; NaN carries no loss news.
    if (std::isnan(fLossRate)) {
        // NaN must be caught before the clamp: every comparison with it is false, so std::max and
        // std::min would let it through.
        fLossRate = 0.0f;
        bFresh = FALSE;
    }
    fLossRate = std::min(std::max(fLossRate, 0.0f), 1.0f);
    // The sink learns of this monitor with the first report, not at construction; until then
    // isPending answers TRUE.
    if (m_bPending && m_pMonitorSink.Get()) {
        m_bPending = FALSE;
        m_pMonitorSink->Register(this);
    }
    m_LatestStat = 0;
    CCmMutexGuardT<CCmMutexNullSingleThread> guard(m_Mutex);
    if (!m_pMonitorSink.Get()) {
        QOS_ASSERT_TEXT("m_pMonitorSink");
        return;
    }

    const DWORD dwNow = QoSNowMs();
    // Adding the hold time takes the peer's own delay out of the RTT: stamp 1000, hold 40 and now
    // 1100 give 60 ms, not 100.
    const DWORD dwPast = dwLatestTick + dwHoldTickcount;
    // If the past tick is not before now, the unsigned difference would be zero or wrap to a huge
    // value, so the base RTT gets no sample.
    if (QoSTimeBefore(dwPast, dwNow))
        m_baseRTT.Add(dwNow - dwPast, static_cast<int>(dwNow));
    m_RTT.Update(dwPast, dwNow);
    // The run counts rises since the last fall. RTT_HOLD leaves it alone, so rises need not be
    // consecutive.
    if (m_RTT.m_RTTChange == CRTT::RTT_UP)
        ++m_nRTTReferContinues;
    else if (m_RTT.m_RTTChange == CRTT::RTT_DOWN)
        m_nRTTReferContinues = 0;

    const DWORD dwJitter = nJitter & 0xFFFF;
    if (m_dwLatestFastJitter == 0 && m_dwLatestSlowJitter == 0) {
        m_dwLatestFastJitter = m_dwLatestSlowJitter = dwJitter;
        m_fLatestFastLossRate = m_fLatestSlowLossRate = fLossRate;
    }

    if (m_Mode == MONITOR_TCP) {
        NotifyTCPFeedback(m_LatestStat, nJitter, fLossRate);
    } else {
        if (fLossRate > 0.95f) {
            CM_WARNING_TRACE_THIS("CNetworkMonitor::NotifyFeedback the loss rate too big, skip it, fLossRate = "
                                  << fLossRate);
            bFresh = FALSE;
        }
        // NotifyUDPFeedback reads freshness from bit 16 of nJitter, not from bFresh. A rejected
        // loss rate is therefore replaced by the fast average, which leaves that average where it
        // was.
        NotifyUDPFeedback(m_LatestStat, nJitter, bFresh ? fLossRate : m_fLatestFastLossRate);
    }

    // A weaker hint, given only when the rules above chose nothing. With an average of 80, a
    // minimum of 60 and one counted rise, an RTT of 90 sets it.
    if (m_LatestStat == 0 && m_nRTTReferContinues > 0 &&
        m_RTT.m_dwInstRTT > std::max(m_RTT.m_dwAvgRTT, m_RTT.m_dwMinRTT))
        m_LatestStat = ADJUST_RTT_RISE;

    if (m_pForwardSevereCongestion) {
        m_pForwardSevereCongestion->Update(dwNow, m_RTT.m_dwInstRTT, dwJitter, nReceiveRate);
        if (m_pForwardSevereCongestion->IsExperiencing()) {
            m_LatestStat |= ADJUST_SEVERE;
            // During severe congestion the detector's estimate, when it has one, replaces the rate
            // the peer reported.
            const DWORD dwAvail = m_pForwardSevereCongestion->GetAvailBW();
            if (dwAvail)
                nReceiveRate = dwAvail;
            m_bForwardSevereCongesting = TRUE;
        } else if (m_bForwardSevereCongesting) {
            // Runs once, on the first report after the congestion ends. Up and down verdicts are
            // removed so that the end state stands without them, and the rate restarts slightly
            // below the estimate: 1000 becomes 980.
            m_bForwardSevereCongesting = FALSE;
            m_LatestStat = static_cast<WORD>(m_LatestStat & ~(ADJUST_UP | ADJUST_DOWN));
            const DWORD dwAvail = m_pForwardSevereCongestion->GetAvailBW();
            if (dwAvail)
                nReceiveRate = QoSTruncDword(dwAvail * 0.98);
            m_LatestStat |= ADJUST_CONGEST_END;
            // Runs built up during the congestion must not count towards the next verdict.
            m_nRTTReferContinues = 0;
            m_nJitterReferContinues = 0;
        }
    }

    // The sink must not take an old or rejected loss rate for a new one, so the state carries a
    // bit that says so.
    const WORD wReport = bFresh ? m_LatestStat : static_cast<WORD>(m_LatestStat | ADJUST_NO_LOSS_UPDATE);
    m_pMonitorSink->OnNetworkAdjustment(wReport, dwJitter, m_fLatestFastLossRate, fLossRate, m_RTT.m_dwInstRTT,
                                        nReceiveRate, this);
    UpdateSenderTR(m_RTT.m_dwInstRTT, dwJitter, nReceiveRate, m_SendRate.GetRate(), bFresh != FALSE, fLossRate);
}

// More than 10 rises are enough alone; 6 to 10 also need a high RTT. With a limit of 300 and an
// average of 200 the bar is 400, so 6 rises and an RTT of 450 count as congestion. The 64-bit
// product cannot wrap.
bool CNetworkMonitor::isRTTCongest() const
{
    if (m_nRTTReferContinues > 10)
        return true;
    const uint64_t nBar = std::max<uint64_t>(m_dwMaxRTTLimit, 2ull * m_RTT.m_dwAvgRTT);
    return m_nRTTReferContinues > static_cast<int32_t>(m_scdwRTTContinues) && m_RTT.m_dwInstRTT > nBar;
}

void CNetworkMonitor::NotifyTCPFeedback(WORD& wStat, DWORD nJitter, float fLossRate)
{
    const DWORD dwJitter = nJitter & 0xFFFF;
    const uint64_t nRttBar = std::max<uint64_t>(2ull * m_RTT.m_dwAvgRTT, m_dwMaxRTTLimit);
    // For runs of 10 or fewer, isRTTCongest has already required an RTT above this same bar, so
    // the second half of the test matters only for longer runs.
    if (isRTTCongest() &&
        (dwJitter >= std::max<DWORD>(m_RTT.m_dwHofMinRTT, 50) || m_RTT.m_dwInstRTT > nRttBar)) {
        CM_INFO_TRACE_THIS("CNetworkMonitor::NotifyTCPFeedback m_nRTTReferContinues = "
                           << m_nRTTReferContinues << ",m_RTT.m_dwInstRTT =  " << m_RTT.m_dwInstRTT
                           << ", m_RTT.m_dwMinRTT, " << m_RTT.m_dwMinRTT << ", m_RTT.m_dwAvgRTT, "
                           << m_RTT.m_dwAvgRTT << ", dwJitter = " << dwJitter << ", fLossRate = " << fLossRate);
        if (m_nLossRateReferContinues < 0)
            m_nLossRateReferContinues = 0;
        wStat = ADJUST_DOWN;
        if (m_nJitterReferContinues > 0)
            m_nJitterReferContinues = 0;
        // The next down verdict from RTT needs a whole new run.
        m_nRTTReferContinues = 0;
        return;
    }
    NotifyJitterFeedback(wStat, dwJitter);
}

// Compares the new jitter with a fast and a slow average. m_nJitterReferContinues holds the run:
// positive while jitter falls, negative while it rises. A change of direction first returns it to
// zero, so that report does not count towards the new run.
void CNetworkMonitor::NotifyJitterFeedback(WORD& wStat, DWORD nJitter)
{
    const double dJSlow = m_scfJSlow;
    const double dJFast = m_scfJFast;
    // From the starting averages of 25 and 12, a jitter of 45 gives slow 28 and fast 25, unless
    // the RTT floors are higher.
    m_dwLatestSlowJitter =
        std::max(QoSTruncDword(m_dwLatestSlowJitter * (1.0 - dJSlow) + nJitter * dJSlow), m_RTT.m_dwHofMinRTT);
    m_dwLatestFastJitter =
        std::max(QoSTruncDword(m_dwLatestFastJitter * (1.0 - dJFast) + nJitter * dJFast), m_RTT.m_dwQofMinRTT);
    const DWORD fast = m_dwLatestFastJitter;
    const DWORD slow = m_dwLatestSlowJitter;

    // Falling means jitter below fast below slow, such as 20, 30, 40. Jitter under the least RTT
    // counts as falling whatever the averages say.
    if ((fast > nJitter && slow > fast) || m_RTT.m_dwMinRTT > nJitter) {
        if (m_nJitterReferContinues < 0)
            m_nJitterReferContinues = 0;
        else
            ++m_nJitterReferContinues;
        // Up also needs an RTT with no counted rise and still close to its minimum; the sum is
        // 64-bit so that it cannot wrap.
        if (m_nRTTReferContinues <= 0 &&
            static_cast<uint64_t>(m_RTT.m_dwInstRTT) <= static_cast<uint64_t>(m_RTT.m_dwMinRTT) + m_RTT.m_dwQofMinRTT) {
            m_nJitterReferContinues = 0;
            wStat = ADJUST_UP;
        } else {
            wStat = 0;
        }
    } else if (fast < nJitter && fast > slow) {
        if (m_nJitterReferContinues > 0)
            m_nJitterReferContinues = 0;
        else
            --m_nJitterReferContinues;
        const int32_t nRun = m_nJitterReferContinues < 0 ? -m_nJitterReferContinues : m_nJitterReferContinues;
        const bool bLongRun = nRun >= static_cast<int32_t>(m_scdwJitterContinues);
        // Growing jitter alone is not enough. From a run of zero it takes five rising reports, a
        // fast average above the least RTT and at least two counted RTT rises.
        wStat = (fast > m_RTT.m_dwMinRTT && bLongRun && m_nRTTReferContinues > 1) ? ADJUST_DOWN : 0;
    } else {
        m_nJitterReferContinues = 0;
        wStat = 0;
    }
}

// Loss decides first and jitter has a say only while loss is low. The averages move only on a
// report with new loss, yet the RTT check runs on each one.
void CNetworkMonitor::NotifyUDPFeedback(WORD& wStat, DWORD nJitter, float fLossRate)
{
    const bool bFresh = (nJitter & 0x10000) != 0;
    const DWORD dwJitter = nJitter & 0xFFFF;
    if (bFresh) {
        if (fLossRate == 0.0f)
            UpdateGene(TRUE);
        // Restarts the 10 s wait that must pass before falling loss may suggest an increase.
        if (fLossRate >= m_fLossRateThreshold)
            m_UdpOverflowTicker.reset();
        const float fFast = GetLossWeightFast();
        const float fSlow = GetLossWeightSlow();
        // The slow floor is twice the fast one. On a stream without loss the averages settle at
        // 0.001 and 0.002, so slow stays above fast and the test below keeps counting towards an
        // increase.
        m_fLatestFastLossRate = std::max(m_fLatestFastLossRate * (1.0f - fFast) + fLossRate * fFast, 0.001f);
        m_fLatestSlowLossRate = std::max(m_fLatestSlowLossRate * (1.0f - fSlow) + fLossRate * fSlow, 0.002f);
        // Growing loss moves both runs one step towards a decrease, in addition to any step taken
        // below.
        if (fLossRate > m_fLatestLossRate) {
            --m_nLossRateReferContinues;
            --m_nJitterReferContinues;
        }
    }

    int nHint = 0;
    if (isRTTCongest() && dwJitter >= std::max<DWORD>(m_RTT.m_dwMinRTT, 100)) {
        CM_INFO_TRACE_THIS("CNetworkMonitor::NotifyUDPFeedback m_nRTTReferContinues = "
                           << m_nRTTReferContinues << ",m_RTT.m_dwInstRTT =  " << m_RTT.m_dwInstRTT
                           << ", m_RTT.m_dwMinRTT, " << m_RTT.m_dwMinRTT << ", m_RTT.m_dwAvgRTT, "
                           << m_RTT.m_dwAvgRTT << ", nJitter = " << dwJitter);
        if (m_nLossRateReferContinues < 0)
            m_nLossRateReferContinues = 0;
        wStat = ADJUST_DOWN;
        if (m_nJitterReferContinues > 0)
            m_nJitterReferContinues = 0;
        // This return skips the update of m_fLatestLossRate, so the next report is compared with
        // an older loss rate.
        m_nRTTReferContinues = 0;
        return;
    }

    if (m_fLatestFastLossRate <= m_fLossRateThreshold && fLossRate <= m_fLossRateThreshold) {
        if (bFresh) {
            if (m_nLossRateReferContinues < 0)
                m_nLossRateReferContinues = 0;
            if (m_fLatestSlowLossRate > m_fLatestFastLossRate) {
                ++m_nLossRateReferContinues;
                // An increase needs a run of five, no counted RTT rise, 10 s without high loss and
                // jitter below the average RTT.
                if (m_nLossRateReferContinues >= static_cast<int32_t>(m_scdwLRUpContinues) &&
                    m_nRTTReferContinues <= 0 && m_UdpOverflowTicker.overtime_sec(10) &&
                    dwJitter < m_RTT.m_dwAvgRTT)
                    nHint = 1;
            } else if (m_nLossRateReferContinues > 0) {
                // One report against the trend costs one step, not the whole run.
                --m_nLossRateReferContinues;
            }
        }
        NotifyJitterFeedback(wStat, dwJitter);
        if (bFresh) {
            // With new loss data, up comes only from the loss hint; the jitter rules can veto it
            // with a down but cannot give it alone. Without new data their up stands.
            if (wStat == ADJUST_UP && nHint != 1)
                wStat = 0;
            if (wStat != ADJUST_DOWN && wStat != ADJUST_DROP && nHint == 1)
                wStat = ADJUST_UP;
        }
        // While loss is low, jitter never lowers the rate of a UDP stream; its down verdict only
        // blocks an increase.
        if (wStat == ADJUST_DOWN || wStat == ADJUST_DROP)
            wStat = 0;
        if (wStat == ADJUST_UP) {
            // The run restarts at 1, so a further increase needs four more counts, not five.
            m_nLossRateReferContinues = 1;
            if (m_nJitterReferContinues > 0)
                m_nJitterReferContinues = 0;
        }
    } else {
        wStat = 0;
        // A loss rate equal to the last one adds nothing to the run.
        if (bFresh && m_fLatestFastLossRate > m_fLossRateThreshold && fLossRate != m_fLatestLossRate) {
            if (m_nLossRateReferContinues > 0)
                m_nLossRateReferContinues = 0;
            else
                --m_nLossRateReferContinues;
            const int32_t nRun = m_nLossRateReferContinues < 0 ? -m_nLossRateReferContinues : m_nLossRateReferContinues;
            // Growing loss counts twice, here and above. From zero, loss of 0.3 and then 0.4, with
            // the fast average over the threshold, takes the run to -2 and then -4, so the second
            // report already decides. High loss that does not grow needs three reports.
            if (nRun >= static_cast<int32_t>(m_scdwLRDownContinues)) {
                // Once the run is long enough, loss of 0.6 gives drop and 0.3 gives down. The run
                // is cleared whichever is chosen.
                if (fLossRate >= 0.5f)
                    wStat = ADJUST_DROP;
                else if (fLossRate > m_fLossRateThreshold)
                    wStat = ADJUST_DOWN;
                m_nLossRateReferContinues = 0;
            }
        }
    }
    // A run towards a decrease survives only while both the average and the latest loss are at or
    // above the threshold.
    if (m_fLossRateThreshold > m_fLatestFastLossRate || m_fLossRateThreshold > fLossRate) {
        if (m_nLossRateReferContinues < 0)
            m_nLossRateReferContinues = 0;
    }
    m_fLatestLossRate = fLossRate;
}

void CNetworkMonitor::UpdateGene(BOOL bGene)
{
    if (bGene && m_scfLFast.load(std::memory_order_relaxed) != 0.2f) {
        m_scfLFast.store(0.2f, std::memory_order_relaxed);
        m_scfLSlow.store(0.1f, std::memory_order_relaxed);
    } else if (m_scfLFast.load(std::memory_order_relaxed) > 0.05f) {
        // With FALSE, repeated calls take the fast weight from 0.2 through 0.1 to 0.05, where the
        // test stops it; the slow one ends at 0.025.
        m_scfLFast.store(m_scfLFast.load(std::memory_order_relaxed) / 2, std::memory_order_relaxed);
        m_scfLSlow.store(m_scfLSlow.load(std::memory_order_relaxed) / 2, std::memory_order_relaxed);
    }
}

// Accepts only the aware log; any other type, or a log that does not decode, is a failure.
CmResult CNetworkMonitor::Feedback(CCmMessageBlock& aData, DWORD)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> qosLock(QoSLock());
    if (CQoSPduBase::PeekType(aData) != CQoSPduBase::QoS_AWARELOG)
        return CM_ERROR_FAILURE;
    CQoSAwareLog log;
    if (log.Decode(aData) != CM_OK)
        return CM_ERROR_FAILURE;
    return OnQoSlog(log.GetLogType(), log.GetStatVer(), log.GetLog());
}

// Serves two timers, told apart by address: the bandwidth probe's and, for any other id, the one
// that requests lost packets.
void CNetworkMonitor::OnTimer(CCmTimerWrapperID* aId)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> qosLock(QoSLock());
    if (aId == &m_NetworkProbeTimer) {
        const DWORD dwNow = QoSNowMs();
        // A gap of more than 17 ms in the train is filled with padding, so the probe does not
        // depend on media alone.
        if (m_enumSenderStatus == SENDING_PROBE_TRAIN &&
            static_cast<int32_t>(dwNow - m_dwLastProbePacketSendingTime) > 17) {
            CreateAndSendPaddingPacket(500, dwNow);
            return;
        }
        // Zero means no control packet awaits an answer; otherwise at least 1000 ms must pass
        // before a resend.
        if (m_dwLastProbeControlPacketSendTime == 0 ||
            static_cast<int32_t>(dwNow - m_dwLastProbeControlPacketSendTime) <= 999)
            return;
        if (m_nRetransmitCounter <= 4) {
            if (m_enumSenderStatus == WAITING_PROBE_REQUEST_ACK) {
                CM_INFO_TRACE_THIS("CNetworkMonitor::OnTimer, send the " << m_nRetransmitCounter << "# probe request");
                SendProbeRequest();
            } else if (m_enumSenderStatus == WAITING_PROBE_RESULT) {
                CM_INFO_TRACE_THIS("CNetworkMonitor::OnTimer, send the " << m_nRetransmitCounter
                                                                        << "# probe finish notice");
                SendProbeFinishNotice();
            }
            return;
        }
        // The peer has not answered the repeated packets. The sender state is reset before the
        // sinks hear of the failure, so a callback finds the probe already over.
        m_NetworkProbeTimer.Cancel();
        ResetSender();
        if (m_pNetworkProberSink) {
            // The member is cleared before the call, so a sink set from inside the callback is not
            // wiped afterwards.
            INetworkProberSink* pSink = m_pNetworkProberSink;
            m_pNetworkProberSink = nullptr;
            pSink->OnRecvProbeResult(-1, 0, -1.0f);
        }
        if (m_pMonitorSink.Get())
            m_pMonitorSink->OnRecvProbeResult(-1, -1, -1.0f);
        return;
    }

    ++m_nCount;
    // OnReceive zeroes the count with each data block, so this takes 201 ticks without one. The
    // last tick still makes its request below.
    if (m_nCount > 200) {
        m_Timer.Cancel();
        m_bStarted = FALSE;
    }
    RequireFirstLost();
}

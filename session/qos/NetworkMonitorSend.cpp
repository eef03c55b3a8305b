// The network monitor's send path, the lost-packet protocol of UDP streams
// (the receiver's loss table and requests, the sender's resends) and its
// options.
#include <algorithm>

#include "session/pdu/MmQosControlPDU.h"
#include "session/qos/NetworkMonitor.h"
#include "session/qos/QoSPdu.h"
#include "session/qos/QoSTrace.h"
#include "toolkit/CmMessageBlock.h"

namespace {

// An outgoing block of this length or less carries no data.
const DWORD kEmptyBlockLen = 4;
// Schedule receives it times 1000 as the second part of a CCmTimeValue, so 8 is passed as 8000.
const DWORD kLostRequestTimerMs = 8;
// Floor for QoS_MAX_RTT_OPT: a caller's 200 is stored as 300, while 450 stays 450.
const DWORD kMinRttLimit = 300;
const DWORD kQoSAppDataType = 4;

}  // namespace

// Stamps the block through the caller's callbacks, caches it if it may have to be resent, counts
// it for a probe and then sends it. The callbacks must be set through SetOption first: if the
// tick, sequence or peek callback is missing, the call fails before the block is measured or sent.
CmResult CNetworkMonitor::ForwardData(CCmMessageBlock& aData, DWORD dwNow)
{
    CCmMutexGuardT<CCmMutexNullSingleThread> guard(m_Mutex);
    const DWORD dwLen = aData.GetChainedLength();
    if (dwLen <= kEmptyBlockLen) {
        // Too short for a data PDU: nothing is sent for it.
        if (m_enumSenderStatus == SENDING_PROBE_TRAIN)
            CreateAndSendPaddingPacket(1000, dwNow);
        return CM_OK;
    }
    // OnReceiveProbeAckPacket reads this flag: once real data has been seen, an acknowledged probe
    // is no longer started with padding alone.
    m_bHaveRealData = TRUE;
    if (!m_pTransport.Get()) {
        QOS_ASSERT_TEXT("m_pTransport");
        return CM_ERROR_FAILURE;
    }
    if (!m_pUpdateTick) {
        QOS_ASSERT_TEXT("m_pUpdateTick");
        return CM_ERROR_FAILURE;
    }
    if (!m_pUpdateSeq) {
        QOS_ASSERT_TEXT("m_pUpdateSeq");
        return CM_ERROR_FAILURE;
    }
    if (!m_pPeekFlag) {
        QOS_ASSERT_TEXT("m_pPeekFlag");
        return CM_ERROR_FAILURE;
    }
    // Both rates are measured ahead of the stamping and the send, so a block that fails further
    // down is still part of them.
    m_PktsRate.measure(1, dwNow);
    m_SendRate.measure(dwLen, dwNow);

    BYTE byFlag = 0;
    if (m_pPeekFlag(aData, byFlag) != 0) {
        QOS_ASSERT_TEXT("0 == rv");
        return CM_ERROR_FAILURE;
    }
    // TrackLoss on the receiving side takes this flag as the answer to a lost request and skips
    // its gap check for such a block, so the flag must be cleared here.
    if (byFlag & QOS_FLAG_RETRANSMITTED) {
        // A block the caller sends is never a resent copy.
        byFlag = static_cast<BYTE>(byFlag & ~QOS_FLAG_RETRANSMITTED);
        if (!m_pUpdateFlag || m_pUpdateFlag(aData, byFlag) != 0) {
            QOS_ASSERT_TEXT("rv == 0");
            return CM_ERROR_FAILURE;
        }
    }
    // Blocks marked as not timed get neither a tick nor a sequence number. Since the number does
    // not advance for them, they leave no gap that the receiver could take for a loss.
    if (!(byFlag & QOS_FLAG_NOT_TIMED)) {
        if (m_pUpdateTick(aData, dwNow) != 0 || m_pUpdateSeq(aData, m_wSequenceID) != 0) {
            QOS_ASSERT_TEXT("0 == rv");
            return CM_ERROR_FAILURE;
        }
        // The copy is taken after the stamping, so a resent block carries the number the receiver
        // asks for. TCP blocks are not cached, as RequireLost refuses that mode.
        if (m_Mode == MONITOR_UDP && m_pPeekFlag(aData, byFlag) == 0 && (byFlag & QOS_FLAG_RETRANSMITTABLE)) {
            // The number picks the slot, so a new block displaces the one that is a whole cache
            // length older. RequireLost compares m_wID to notice this.
            CCacheForLost& slot = m_LostCache[m_wSequenceID % m_LostCache.size()];
            slot.Hold(aData.DuplicateChained(), m_wSequenceID);
        }
        // This is a WORD, so 65535 is followed by 0; TrackLoss compares numbers with the same
        // wrap. A failed stamp returns above and does not use up the number.
        ++m_wSequenceID;
    }

    // Bit 0x1, set by EnterProbeMode, measures ordinary traffic, but just while no probe is
    // running, because both uses share the same counters.
    if ((m_uProbeMode & 0x1) && m_enumSenderStatus == WAITING_NEW_PROBE) {
        CountProbeSend(dwLen, dwNow);
    } else if (m_enumSenderStatus == SENDING_PROBE_TRAIN) {
        if (!m_pUpdateFlag) {
            QOS_ASSERT_TEXT("m_pUpdateFlag");
            return CM_ERROR_FAILURE;
        }
        // Padding carries QOS_FLAG_PROBE_PADDING as well, so a block with the probe flag alone can
        // be told apart as real data of the train.
        m_pUpdateFlag(aData, static_cast<BYTE>(byFlag | QOS_FLAG_PROBE));
        CountProbeSend(dwLen, dwNow);
    }

    const CmResult rv = m_pTransport->SendData(aData, nullptr);

    // Padding follows the real block instead of delaying it. The caller gets the result of the
    // data send, whatever the probe step does.
    if (m_enumSenderStatus == SENDING_PROBE_TRAIN)
        ProbeAfterSend(dwNow);
    return rv;
}

// Encodes a request for the slot's number and passes it to the feedback sink. Callers must have
// checked m_pFeedBackSink, and they keep the slot's count and request time themselves.
CmResult CNetworkMonitor::SendLostRequest(CLostDetector& slot)
{
    CQoSLostReq req(slot.m_wID, 0, CQoSPduBase::QoS_LOST_REQ);
    CCmMessageBlock block(CQoSLostReq::GetLength());
    if (req.Encode(block) != CM_OK)
        return CM_ERROR_FAILURE;
    m_pFeedBackSink->OnFeedback(block, 0);
    return CM_OK;
}

// Turns the slot into a fresh loss record for wSeq, discarding the number it held, and queues it.
// pFirstMarked is set just while it is null, so after a run of calls it points to the first loss
// of the gap. The list stores pointers into m_LostDetector, so that table must not be resized
// while entries are queued.
void CNetworkMonitor::MarkLost(WORD wSeq, CLostDetector*& pFirstMarked)
{
    CLostDetector& slot = m_LostDetector[wSeq % m_LostDetector.size()];
    slot.m_wID = wSeq;
    slot.m_wCount = 0;
    slot.m_bDropFlag = TRUE;
    slot.m_tick.reset();
    if (m_LostList.size() > m_LostDetector.size())
        m_LostList.pop_front();
    m_LostList.push_back(&slot);
    if (!pFirstMarked)
        pFirstMarked = &slot;
}

// Updates the loss table for one received block. True leaves aResult untouched; false comes with
// aResult set, to MONITOR_OK for a resent block or to MONITOR_FAILED when a request could not be
// encoded.
bool CNetworkMonitor::TrackLoss(BYTE byFlag, WORD wSeq, MONITOR_RESULT& aResult)
{
    // The first retransmittable block switches tracking on for good; until then blocks pass
    // without touching the table. m_bStarted keeps the timer from being scheduled twice.
    if (!m_bUdpRetran && (byFlag & QOS_FLAG_RETRANSMITTABLE)) {
        m_bUdpRetran = TRUE;
        if (!m_bStarted) {
            m_bStarted = TRUE;
            m_Timer.Schedule(this, CCmTimeValue(0, kLostRequestTimerMs * 1000), 0);
        }
    }
    if (!m_bUdpRetran)
        return true;

    CLostDetector& own = m_LostDetector[wSeq % m_LostDetector.size()];
    if (byFlag & QOS_FLAG_RETRANSMITTED) {
        // The first resent copy clears the flag. A second copy, or one whose slot has since gone
        // to another number, falls into the warning branch and gives no time sample.
        if (own.m_bDropFlag && own.m_wID == wSeq) {
            own.m_bDropFlag = FALSE;
            const DWORD dwSample = static_cast<DWORD>(std::max<int64_t>(own.m_LastestRequiretick.elapsed_mills(), 0));
            // An interval of exactly 10 is replaced by the sample as a whole. Any other value
            // moves by one percent: 100 with a sample of 200 becomes about 101. RequireFirstLost
            // uses it as the wait before repeating a request.
            if (m_dwSameRequireInterval == 10)
                m_dwSameRequireInterval = dwSample;
            else
                m_dwSameRequireInterval = QoSTruncDword(0.99 * m_dwSameRequireInterval + 0.01 * dwSample);
        } else {
            CM_WARNING_TRACE_THIS("CNetworkMonitor::OnReceive the packet already got before or id is not match, "
                                  "sequence = "
                                  << wSeq << ", wID = " << own.m_wID);
        }
        if (m_pFeedBackSink && !m_LostList.empty())
            RequireFirstLost();
        aResult = MONITOR_OK;
        return false;
    }

    CLostDetector* pFirstMarked = nullptr;
    // The WORD difference copes with the wrap: with 5 as the latest, 65530 is 11 behind and counts
    // as older; with 65530 as the latest, 5 is 65525 behind and counts as newer.
    const bool bOlder = wSeq != m_wLatestSeq && static_cast<WORD>(m_wLatestSeq - wSeq) <= 32766;
    if (wSeq == static_cast<WORD>(m_wLatestSeq + 1) || wSeq == m_wLatestSeq) {
        own.m_wID = wSeq;
        own.m_bDropFlag = FALSE;
    } else {
        WORD wFrom = m_wLatestSeq;
        WORD wTo = wSeq;
        if (bOlder) {
            // A late block: the gap up to the latest.
            wFrom = wSeq;
            wTo = m_wLatestSeq;
        }
        // Both ends of the gap were received and are left out: latest 10 and a new block 14 mark
        // 11, 12 and 13. The counter n ends the walk after one table length, since a wider jump
        // would overwrite slots just marked.
        WORD p = static_cast<WORD>(wFrom + 1);
        for (DWORD n = 0; p != wTo && n < m_LostDetector.size(); ++n, ++p) {
            const CLostDetector& slot = m_LostDetector[p % m_LostDetector.size()];
            if (slot.m_wID != p || slot.m_bDropFlag)
                MarkLost(p, pFirstMarked);
        }
    }
    m_wLatestSeq = wSeq;

    if (m_pFeedBackSink && pFirstMarked && !m_LostList.empty() && m_LostList.front() != pFirstMarked) {
        // A count above zero makes RequireFirstLost treat the next request for this slot as a
        // repeat and wait out the interval.
        ++pFirstMarked->m_wCount;
        if (SendLostRequest(*pFirstMarked) != CM_OK) {
            CM_ERROR_TRACE_THIS("CNetworkMonitor::OnReceive encode lost requirement PDU failed");
            aResult = MONITOR_FAILED;
            return false;
        }
        m_LatestRequire.reset();
        pFirstMarked->m_LastestRequiretick.reset();
    }
    if (m_pFeedBackSink && !m_LostList.empty() && m_LostList.front() != pFirstMarked)
        RequireFirstLost();
    return true;
}

// Sends at most one request per call, for the first queued loss that is due. It first drops
// finished entries from the front of the list.
void CNetworkMonitor::RequireFirstLost()
{
    if (!m_pFeedBackSink) {
        QOS_ASSERT_TEXT("m_pFeedBackSink");
        return;
    }
    while (!m_LostList.empty()) {
        // An entry is finished when it was requested often enough, is too old to be useful or has
        // arrived. Finished entries behind a live front stay queued and are skipped by the loop
        // below.
        const CLostDetector* pFront = m_LostList.front();
        if (pFront->m_wCount >= m_dwMaxReqCount || pFront->m_tick.overtime_mills(m_dwMaxAvailabeTick) ||
            !pFront->m_bDropFlag)
            m_LostList.pop_front();
        else
            break;
    }
    for (CLostDetector* pSlot : m_LostList) {
        if (!pSlot->m_bDropFlag || pSlot->m_wCount >= m_dwMaxReqCount)
            continue;
        // A loss not yet requested is due at once. A repeat waits for the measured interval plus
        // 10 ms, so with an interval of 40 it waits for 50 ms.
        if (pSlot->m_wCount != 0 &&
            !pSlot->m_LastestRequiretick.overtime_mills(static_cast<int64_t>(m_dwSameRequireInterval) + 10))
            continue;
        ++pSlot->m_wCount;
        if (SendLostRequest(*pSlot) != CM_OK)
            CM_ERROR_TRACE_THIS("CNetworkMonitor::RequireFirstLost encode lost requirement PDU failed");
        pSlot->m_LastestRequiretick.reset();
        m_LatestRequire.reset();
        return;
    }
}

// The sender's answer to a lost request: resends the cached block with this number, provided it is
// still in the cache, fresh enough and below its resend limit.
CmResult CNetworkMonitor::RequireLost(WORD wSeq)
{
    if (m_Mode != MONITOR_UDP) {
        QOS_ASSERT_TEXT("CNetworkMonitor::MONITOR_UDP == m_Mode");
        return CM_ERROR_FAILURE;
    }
    if (!m_pPeekFlag) {
        QOS_ASSERT_TEXT("m_pPeekFlag");
        return CM_ERROR_FAILURE;
    }
    if (!m_pUpdateFlag) {
        QOS_ASSERT_TEXT("m_pUpdateFlag");
        return CM_ERROR_FAILURE;
    }
    CCacheForLost& slot = m_LostCache[wSeq % m_LostCache.size()];
    if (slot.m_wID != wSeq || slot.m_wCount >= m_wMaxResend || slot.m_tick.overtime_mills(m_dwMaxCacheTick))
        return CM_ERROR_FAILURE;
    if (!slot.m_pMB) {
        QOS_ASSERT_TEXT("m_LostCache[idx].m_pMB");
        return CM_ERROR_FAILURE;
    }
    if (!m_pTransport.Get()) {
        QOS_ASSERT_TEXT("m_pTransport");
        return CM_ERROR_FAILURE;
    }
    BYTE byFlag = 0;
    // The flag is set on the cached block itself, and it is what leads the receiver's TrackLoss to
    // treat the block as a resent one.
    if (m_pPeekFlag(*slot.m_pMB, byFlag) != 0 ||
        m_pUpdateFlag(*slot.m_pMB, static_cast<BYTE>(byFlag | QOS_FLAG_RETRANSMITTED)) != 0) {
        QOS_ASSERT_TEXT("rv == 0");
        return CM_ERROR_FAILURE;
    }
    // A duplicate is sent and destroyed, so the slot keeps its own block for a further request.
    CCmMessageBlock* pDup = slot.m_pMB->DuplicateChained();
    if (!pDup)
        return CM_ERROR_FAILURE;
    const CmResult rv = m_pTransport->SendData(*pDup, nullptr);
    pDup->DestroyChained();
    // A failed send counts too, so it also uses up one of the m_wMaxResend attempts.
    ++slot.m_wCount;
    return rv;
}

// Wraps the data in a control PDU and sends it past ForwardData, so control traffic takes no
// sequence number and enters neither the send rates nor the probe counters.
CmResult CNetworkMonitor::SendQoSData(CCmMessageBlock& aData)
{
    CMmQosControlPdu pdu(aData, kQoSAppDataType);
    CCmMessageBlock block(pdu.GetLength());
    if (pdu.Encode(block) != CM_OK) {
        CM_ERROR_TRACE_THIS("CNetworkMonitor::SendQoSData, encode failed");
        return CM_ERROR_FAILURE;
    }
    if (!m_pTransport.Get()) {
        QOS_ASSERT_TEXT("m_pTransport");
        return CM_ERROR_FAILURE;
    }
    return m_pTransport->SendData(block, nullptr);
}

// Depending on the option, optVal is the value itself (callbacks, transport) or points to it. Null
// is refused for both kinds, so a callback or transport cannot be cleared here.
CmResult CNetworkMonitor::SetOption(DWORD optCmd, void* optVal)
{
    if (!optVal) {
        QOS_ASSERT_TEXT("optVal");
        return CM_ERROR_INVALID_ARG;
    }
    switch (optCmd) {
    case QoS_THROUGHPUT_OPT:
    case QoS_MAX_CACHE_OPT:
        return CM_OK;
    case QoS_PEEK_TICK_OPT:
        // The function pointer itself travels in optVal, whereas GetOption writes it into a
        // variable that optVal points to.
        m_pPeekTick = reinterpret_cast<f_PeekTick>(optVal);
        return CM_OK;
    case QoS_UPDATE_TICK_OPT:
        m_pUpdateTick = reinterpret_cast<f_UpdateTick>(optVal);
        return CM_OK;
    case QoS_PEEK_SEQ_OPT:
        m_pPeekSeq = reinterpret_cast<f_PeekSeq>(optVal);
        return CM_OK;
    case QoS_UPDATE_SEQ_OPT:
        m_pUpdateSeq = reinterpret_cast<f_UpdateSeq>(optVal);
        return CM_OK;
    case QoS_PEEK_FLAG_OPT:
        m_pPeekFlag = reinterpret_cast<f_PeekFlag>(optVal);
        return CM_OK;
    case QoS_UPDATE_FLAG_OPT:
        m_pUpdateFlag = reinterpret_cast<f_UpdateFlag>(optVal);
        return CM_OK;
    case QoS_TRANSPORT: {
        ICmTransport* pTransport = static_cast<ICmTransport*>(optVal);
        if (m_pTransport.Get() == pTransport)
            QOS_ASSERT_TEXT("m_pTransport.Get() != (ICmTransport *)optVal");
        m_pTransport = pTransport;
        // Starts at 0, so a transport that does not fill in its type is treated as TCP.
        DWORD dwType = 0;
        pTransport->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType);
        const MONITOR_MODE oldMode = m_Mode;
        m_Mode = (dwType & 0x2) ? MONITOR_UDP : MONITOR_TCP;
        if (m_pMonitorSink.Get()) {
            DWORD dwUDP = m_Mode == MONITOR_UDP ? TRUE : FALSE;
            m_TR.SetConnectionType(dwUDP);
            m_pMonitorSink->SetOption(QoS_UDP_MODE_OPT, &dwUDP);
            if (dwUDP)
                m_pMonitorSink->SetOption(QoS_TRANSPORT, nullptr);
        }
        if (m_pForwardSevereCongestion)
            SwitchSevereCongestion(&m_pForwardSevereCongestion, oldMode, m_Mode, m_dwMaxRTTLimit);
        return CM_OK;
    }
    case QoS_EVA_ID:
        SetID(*static_cast<CCmString*>(optVal));
        return CM_OK;
    case QoS_LOSS_THRESHOLD_OPT:
        m_fLossRateThreshold = *static_cast<float*>(optVal);
        CM_INFO_TRACE_THIS("CNetworkMonitor::SetOption loss rate threshold = " << m_fLossRateThreshold);
        return CM_OK;
    case QoS_CONF_ID_OPT:
        SetConfID(*static_cast<DWORD*>(optVal));
        return CM_OK;
    case QoS_PAUSE_OPT:
        m_bPause = *static_cast<BOOL*>(optVal);
        if (m_pMonitorSink.Get())
            m_pMonitorSink->SetOption(QoS_REFRESH_PROBE_OPT, optVal);
        return CM_OK;
    case QoS_MAX_RTT_OPT: {
        const DWORD dwValue = *static_cast<DWORD*>(optVal);
        CM_INFO_TRACE_THIS("CNetworkMonitor::SetOption max RTT = " << dwValue << ", we will use " << kMinRttLimit
                                                                  << " if it less than " << kMinRttLimit);
        // Stored as well as passed on, because a later change of transport hands the limit to
        // SwitchSevereCongestion.
        m_dwMaxRTTLimit = std::max(dwValue, kMinRttLimit);
        if (m_pForwardSevereCongestion)
            m_pForwardSevereCongestion->SetMaxRTTLimit(m_dwMaxRTTLimit);
        return CM_OK;
    }
    case QoS_APPDATA_TYPE_OPT:
        // The type also selects the PDU that CreateAndSendPaddingPacket builds. Type 4 lifts a
        // pause set earlier.
        m_dwAppDataType = *static_cast<DWORD*>(optVal);
        if (m_dwAppDataType == 4)
            m_bPause = FALSE;
        return CM_OK;
    case QoS_BW_SAMPLE_OPT:
        m_TR.UpdateBW(*static_cast<DWORD*>(optVal));
        return CM_OK;
    // Options not handled here go to the monitor sink, whose result is returned. GetOption has no
    // such fallback and fails for them.
    default:
        if (!m_pMonitorSink.Get())
            return CM_ERROR_INVALID_ARG;
        return m_pMonitorSink->SetOption(optCmd, optVal);
    }
}

// Writes through optVal without knowing its size, so the caller must pass a variable of exactly
// the option's type.
CmResult CNetworkMonitor::GetOption(DWORD optCmd, void* optVal)
{
    if (!optVal) {
        QOS_ASSERT_TEXT("optVal");
        return CM_ERROR_FAILURE;
    }
    switch (optCmd) {
    case QoS_PEEK_TICK_OPT:
        *static_cast<f_PeekTick*>(optVal) = m_pPeekTick;
        return CM_OK;
    case QoS_UPDATE_TICK_OPT:
        *static_cast<f_UpdateTick*>(optVal) = m_pUpdateTick;
        return CM_OK;
    case QoS_PEEK_SEQ_OPT:
        *static_cast<f_PeekSeq*>(optVal) = m_pPeekSeq;
        return CM_OK;
    case QoS_UPDATE_SEQ_OPT:
        *static_cast<f_UpdateSeq*>(optVal) = m_pUpdateSeq;
        return CM_OK;
    case QoS_PEEK_FLAG_OPT:
        *static_cast<f_PeekFlag*>(optVal) = m_pPeekFlag;
        return CM_OK;
    case QoS_EVALUATOR_OPT:
        CM_INFO_TRACE_THIS("CNetworkMonitor::GetOption, optCmd = "
                           << optCmd << ", m_pMonitorSink = " << static_cast<const void*>(m_pMonitorSink.Get()));
        if (!m_pMonitorSink.Get()) {
            QOS_ASSERT_TEXT("m_pMonitorSink");
            return CM_ERROR_FAILURE;
        }
        *static_cast<IMonitorSink**>(optVal) = m_pMonitorSink.Get();
        return CM_OK;
    // The caller must read this back as an IMonitor pointer: converting to a base class may shift
    // the address, and void* loses that information.
    case QoS_MONITOR_OPT:
        *static_cast<IMonitor**>(optVal) = this;
        return CM_OK;
    case QoS_UPDATE_FLAG_OPT:
        *static_cast<f_UpdateFlag*>(optVal) = m_pUpdateFlag;
        return CM_OK;
    case QoS_PAUSE_OPT:
        *static_cast<BOOL*>(optVal) = m_bPause;
        return CM_OK;
    case QoS_PKTS_RATE_OPT:
        *static_cast<DWORD*>(optVal) = m_PktsRate.GetRate();
        return CM_OK;
    case QoS_PROBER_OPT:
        *static_cast<INetworkProber**>(optVal) = this;
        return CM_OK;
    case QoS_APPDATA_TYPE_OPT:
        *static_cast<DWORD*>(optVal) = m_dwAppDataType;
        return CM_OK;
    case QoS_RTT_OPT:
        *static_cast<DWORD*>(optVal) = GetRTT();
        return CM_OK;
    case QoS_MIN_RTT_OPT: {
        // The caller passes three int32_t: the first two are arguments for GetBaseRTT, the third
        // receives the result. A negative result is stored as 0 and reported as a failure.
        int32_t* pRecord = static_cast<int32_t*>(optVal);
        const int nBase = GetBaseRTT(pRecord[1], pRecord[0]);
        pRecord[2] = nBase < 0 ? 0 : nBase;
        return nBase < 0 ? CM_ERROR_FAILURE : CM_OK;
    }
    case QoS_JITTER_OPT:
        *static_cast<DWORD*>(optVal) = GetJitter();
        return CM_OK;
    case QoS_LOSS_RATE_OPT:
        *static_cast<float*>(optVal) = GetLossRate();
        return CM_OK;
    default:
        return CM_ERROR_FAILURE;
    }
}

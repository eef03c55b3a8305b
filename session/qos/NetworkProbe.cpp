// Bandwidth probing of the network monitor: the prober sends a train of its
// own data and padding at a target rate and turns the receiver's report into
// a bandwidth; the receiver measures the train and answers.
#include <algorithm>
#include <memory>
#include <vector>

#include "session/pdu/MmSessionDataPDU.h"
#include "session/qos/NetworkMonitor.h"
#include "session/qos/QoSPdu.h"
#include "session/qos/QoSTrace.h"
#include "toolkit/CmMessageBlock.h"

namespace {

// Used in place of a rate when the time span is zero or negative and nothing can be divided.
const int32_t kUnmeasuredRate = 10000000;
const int32_t kDefaultPaddingSize = 1000;
const BYTE kPaddingFlags = QOS_FLAG_PROBE | QOS_FLAG_PROBE_PADDING;

// Gives bytes per second: 50000 bytes between 1000 and 1250 ms make 200000. Reading the unsigned
// difference as signed survives a wrap of the millisecond counter. The cap keeps the conversion to
// int32_t in range.
int32_t RateOver(int64_t nBytes, DWORD dwFirst, DWORD dwLast)
{
    const double dSeconds = static_cast<int32_t>(dwLast - dwFirst) / 1000.0;
    if (!(dSeconds > 0.0))
        return kUnmeasuredRate;
    return static_cast<int32_t>(std::min(nBytes / dSeconds, 2147483647.0));
}

}  // namespace

// Yields 0 without a monitor sink; callers treat 0 as no known bandwidth.
DWORD CNetworkMonitor::SinkBandwidth()
{
    DWORD dwBandwidth = 0;
    if (m_pMonitorSink.Get())
        m_pMonitorSink->GetOption(QoS_BW_OPT, &dwBandwidth);
    return dwBandwidth;
}

// Opens a probe: clears the old one, takes a new sequence number and sends the request; the train
// starts when the acknowledgement arrives. The target is a rate or, with nUseAbsoluteValue at 0,
// an increase over the current bandwidth. A target of 0 sets no rate, and the result is then
// simply what the receiver measured.
int CNetworkMonitor::StartNetworkProbe(int nUseAbsoluteValue, int nBandwidthToProbe, int, int)
{
    if (nBandwidthToProbe < 0)
        return CM_ERROR_INVALID_ARG;
    ResetSender();
    m_bUseAbsoluteValue = nUseAbsoluteValue ? TRUE : FALSE;
    m_nBandwidthToProbe = nBandwidthToProbe;
    // Answers to an earlier probe carry the old number and fail the sequence checks in the ack and
    // result handlers.
    ++m_usProbeSequence;
    m_nProbeOverhead = 10000;
    const DWORD dwCurrent = SinkBandwidth();
    if (!m_bUseAbsoluteValue && m_nBandwidthToProbe > 0) {
        if (m_pMonitorSink.Get()) {
            // An increase of 50000 over a current 150000 becomes an absolute target of 200000. The
            // sum is formed in 64 bits so that it can be capped before it is narrowed.
            m_nBandwidthToProbe =
                static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(m_nBandwidthToProbe) + dwCurrent, 0x7FFFFFFF));
            m_bUseAbsoluteValue = TRUE;
        }
        // The train is sized to 120 ms of the target rate: 100000 bytes per second give 12000
        // bytes, and from about 208000 upwards the cap of 25000 applies.
        m_nProbeOverhead = std::min(static_cast<int32_t>(m_nBandwidthToProbe / 1000.0 * 120), 25000);
        // Aims at about 25 packets within fixed limits: 12000 gives 480 bytes, while 3000 would
        // give 120 and is raised to 200.
        m_nProbePacketSize = std::max(std::min(m_nProbeOverhead / 25, 1000), 200);
    }
    CM_INFO_TRACE_THIS("CNetworkMonitor::StartNetworkProbe, start network probe! nBandwidthToProbe = "
                       << m_nBandwidthToProbe << "current Bandwidth = " << dwCurrent << ", m_nProbeOverhead = "
                       << m_nProbeOverhead << ", m_nProbePacketSize = " << m_nProbePacketSize);
    const int rv = SendProbeRequest();
    if (rv != 0)
        return rv;
    // Started only after the request went out. ResetSender cancels it, which ends the probe's
    // timing on every path that resets.
    m_NetworkProbeTimer.Schedule(this, CCmTimeValue(0, 8000), 0);
    return 0;
}

// Encodes and sends one control PDU. With a null pszSendFailed a failed send is ignored and 0 is
// returned; an encoding failure is reported in both cases.
int CNetworkMonitor::SendProbeControl(CQoSNetworkProbe& pdu, const char* pszEncodeFailed, const char* pszSendFailed)
{
    CCmMessageBlock block(CQoSNetworkProbe::GetLength());
    if (pdu.Encode(block) != CM_OK) {
        CM_ERROR_TRACE_THIS(pszEncodeFailed);
        return CM_ERROR_FAILURE;
    }
    if (SendQoSData(block) != CM_OK && pszSendFailed) {
        CM_ERROR_TRACE_THIS(pszSendFailed);
        return CM_ERROR_FAILURE;
    }
    return 0;
}

// Moves the sender to waiting for the acknowledgement and counts the attempt before sending, so an
// answer finds the state that OnReceiveProbeAckPacket expects.
int CNetworkMonitor::SendProbeRequest()
{
    m_dwLastProbeControlPacketSendTime = QoSNowMs();
    m_enumSenderStatus = WAITING_PROBE_REQUEST_ACK;
    ++m_nRetransmitCounter;
    const DWORD dwCurrent = SinkBandwidth();
    CQoSNetworkProbe pdu(CQoSNetworkProbe::PROBE_REQUEST, m_usProbeSequence,
                         static_cast<int>(std::min<DWORD>(dwCurrent, 0x7FFFFFFF)), m_nBandwidthToProbe);
    return SendProbeControl(pdu, "CNetworkMonitor::SendProbeRequest encode NetworkProbe PDU failed",
                            "CNetworkMonitor::SendProbeRequest, can not send probe request, stop probe");
}

// Ends the train and asks the receiver for its result. The packet count and sending rate travel in
// the PDU fields that a result uses for received packets and receive rate.
int CNetworkMonitor::SendProbeFinishNotice()
{
    m_dwLastProbeControlPacketSendTime = QoSNowMs();
    m_enumSenderStatus = WAITING_PROBE_RESULT;
    ++m_nRetransmitCounter;
    // A single packet has no time span from which a rate could be taken.
    if (m_nTotalSentProbePacketNum > 1)
        m_nProbePacketSendingRate =
            RateOver(m_nTotalSentProbePacketByte, m_dwFirstProbePacketSendingTime, m_dwLastProbePacketSendingTime);
    CQoSNetworkProbe pdu(CQoSNetworkProbe::PROBE_FINISH, m_usProbeSequence, m_nTotalSentProbePacketNum,
                         m_nProbePacketSendingRate);
    // A finish notice that did not go out is sent again by the probe timer.
    return SendProbeControl(pdu, "CNetworkMonitor::SendProbeFinishNotice, encode NetworkProbe PDU failed", nullptr);
}

// Counts real blocks and padding alike, so the totals describe the whole train. A first sending
// time of 0 means that nothing has been sent yet.
void CNetworkMonitor::CountProbeSend(DWORD dwLen, DWORD dwNow)
{
    if (m_dwFirstProbePacketSendingTime == 0)
        m_dwFirstProbePacketSendingTime = dwNow;
    m_nTotalSentProbePacketByte += static_cast<int32_t>(std::min<DWORD>(dwLen, 0x7FFFFFFF));
    ++m_nTotalSentProbePacketNum;
    m_dwLastProbePacketSendingTime = dwNow;
}

// Decides after a real block whether the train is long enough. Above 90 percent of the planned
// bytes it is closed, for a plan of 12000 beyond 10800; below that, padding is added if the data
// alone is slower than the target.
void CNetworkMonitor::ProbeAfterSend(DWORD dwNow)
{
    if (m_nTotalSentProbePacketByte <= 0.9 * m_nProbeOverhead) {
        // While the whole train lies within one millisecond there is no rate, nRate stays 0 and no
        // padding is added. A zero target adds none here either.
        const int32_t nSpan = static_cast<int32_t>(m_dwLastProbePacketSendingTime - m_dwFirstProbePacketSendingTime);
        const int32_t nRate = nSpan > 0 ? static_cast<int32_t>(m_nTotalSentProbePacketByte * 1000.0 / nSpan) : 0;
        if (nRate > 0 && nRate < m_nBandwidthToProbe)
            CreateAndSendPaddingPacket(500, dwNow);
    } else {
        SendProbeFinishNotice();
    }
}

// Tells whether the train is behind its target rate at dwNow. CreateAndSendPaddingPacket calls it
// before every packet, as the byte totals change in between.
BOOL CNetworkMonitor::NeedToInsertPaddingPacket(int, DWORD dwNow)
{
    // The first packet of a train needs no rate check. Without a target there is nothing to
    // compare, and the caller's byte limit ends the loop.
    if (m_nTotalSentProbePacketNum == 0 || m_nBandwidthToProbe == 0)
        return TRUE;
    if (QoSTimeBefore(dwNow, m_dwLastProbePacketSendingTime) || m_dwFirstProbePacketSendingTime == 0)
        return FALSE;
    const double dElapsed = static_cast<int32_t>(dwNow - m_dwFirstProbePacketSendingTime) / 1000.0;
    // At the very time of the first packet no rate exists yet. A train with a target that opens
    // with padding therefore sends one packet and waits for a later call.
    if (!(dElapsed > 0.0))
        return FALSE;
    int64_t nRate = 0;
    // An absolute target covers all traffic, so the whole train and the rate of other senders
    // count. A relative one is an increase, so it is compared with the padding alone.
    if (m_bUseAbsoluteValue) {
        nRate = static_cast<int64_t>(m_nTotalSentProbePacketByte / dElapsed);
        int nOthers = 0;
        if (m_pMonitorSink.Get() && m_pMonitorSink->GetOption(QoS_OTHERS_SEND_RATE_OPT, &nOthers) == CM_OK)
            nRate += nOthers;
    } else {
        nRate = static_cast<int64_t>(m_nTotalSendPaddingPacketByte / dElapsed);
    }
    return nRate < m_nBandwidthToProbe ? TRUE : FALSE;
}

// Builds one padding packet and sends duplicates of it until the train has caught up with its
// target. The size comes from m_nProbePacketSize, not from the unnamed first argument.
int CNetworkMonitor::CreateAndSendPaddingPacket(int, DWORD dwNow)
{
    const int32_t nSize = m_nProbePacketSize > 0 ? m_nProbePacketSize : kDefaultPaddingSize;
    const std::vector<BYTE> payload(static_cast<size_t>(nSize), 0);
    const CMmSID zero;
    std::unique_ptr<CCmMessageBlock> packet;
    CmResult res = CM_ERROR_FAILURE;
    if (m_dwAppDataType == 4) {
        CMmAppDataSvcEngine pdu(0, zero, zero, 4, zero, payload.data(), static_cast<WORD>(nSize), 1, 200, 1);
        packet = std::make_unique<CCmMessageBlock>(pdu.GetLength());
        res = pdu.Encode(*packet);
    } else {
        AppMediaStreamingData pdu(0, 201, zero, zero, zero, 4, static_cast<WORD>(nSize), payload.data(), 1, 0);
        packet = std::make_unique<CCmMessageBlock>(pdu.GetLength());
        res = pdu.Encode(*packet);
    }
    if (res != CM_OK) {
        QOS_ASSERT_TEXT("res == CM_OK");
        return CM_ERROR_FAILURE;
    }
    // The flags go onto the template before the loop, so the packet is encoded and marked once
    // however many duplicates are sent.
    if (!m_pUpdateFlag || m_pUpdateFlag(*packet, kPaddingFlags) != 0 || !m_pTransport.Get())
        return CM_ERROR_FAILURE;

    const DWORD dwLen = packet->GetChainedLength();
    // dwNow stays fixed in the loop while the byte total grows, so the computed rate climbs to the
    // target. With a target of 100000 and 20 ms elapsed, it stops at about 2000 bytes, less if
    // others are sending too.
    while (NeedToInsertPaddingPacket(static_cast<int>(dwLen), dwNow)) {
        CountProbeSend(dwLen, dwNow);
        if (m_dwFirstPaddingPacketSendTime == 0)
            m_dwFirstPaddingPacketSendTime = dwNow;
        m_dwLastPaddingPacketSendTime = dwNow;
        ++m_nTotalSendPaddingPacketNum;
        m_nTotalSendPaddingPacketByte += static_cast<int32_t>(dwLen);
        CCmMessageBlock* pDup = packet->DuplicateChained();
        // The packet was counted before this point, so a failed duplication or send cannot keep
        // the loop running.
        if (pDup) {
            m_pTransport->SendData(*pDup, nullptr);
            pDup->DestroyChained();
        }
        // Without a target the planned size ends the loop, since the rate check keeps saying yes.
        // With a target, twice that size is the upper bound.
        if ((m_nBandwidthToProbe == 0 && m_nTotalSentProbePacketByte >= m_nProbeOverhead) ||
            m_nTotalSentProbePacketByte >= 2 * m_nProbeOverhead)
            break;
    }
    // Padding closes the train at 80 percent of the plan, 9600 of 12000 bytes, earlier than
    // ProbeAfterSend does for real data.
    if (m_nTotalSentProbePacketByte >= 0.8 * m_nProbeOverhead)
        SendProbeFinishNotice();
    return 0;
}

// Returns the sender to idle and stops the timer. Sequence number, target and last result are
// kept, so StartNetworkProbe can count on from the old number.
void CNetworkMonitor::ResetSender()
{
    m_enumSenderStatus = WAITING_NEW_PROBE;
    m_dwFirstProbePacketSendingTime = 0;
    m_dwLastProbePacketSendingTime = 0;
    m_nTotalSentProbePacketNum = 0;
    m_nTotalSentProbePacketByte = 0;
    m_dwLastProbeControlPacketSendTime = 0;
    m_dwCurrentBitRate = 0;
    m_nRetransmitCounter = 0;
    m_nProbePacketReceivingRate = 0;
    m_nPaddingPacketSendRate = 0;
    m_dwFirstPaddingPacketSendTime = 0;
    m_dwLastPaddingPacketSendTime = 0;
    m_nTotalSendPaddingPacketNum = 0;
    m_nTotalSendPaddingPacketByte = 0;
    m_nProbeOverhead = 0;
    m_nProbePacketSize = kDefaultPaddingSize;
    m_NetworkProbeTimer.Cancel();
}

// Forgets the remote probe entirely, including its sequence number. A caller that wants to go on
// with a probe must store its data after this call.
void CNetworkMonitor::ResetReceiver()
{
    m_enumReceiverStatus = WAITING_NEW_PROBE;
    m_dwFirstProbePacketReceivingTime = 0;
    m_dwLastProbePacketReceivingTime = 0;
    m_dwLastProbeControlPacketReceivingTime = 0;
    m_nTotalReceivedProbePacketNum = 0;
    m_nTotalReceivedProbePacketByte = 0;
    m_nProbePacketReceivingRate = 0;
    m_dwReceiverEnterProbeModeTime = 0;
    m_dwReceiverLeaveProbeModeTime = 0;
    m_usRemoteProbeSequence = 0;
    m_nRemoteBandwidthToProbe = 0;
    m_nRemoteCurrentBandwidth = 0;
    m_nRemoteSendProbePacketNum = 0;
    m_nRemoteProbePacketSendRate = 0;
    m_ProbePacketReceiveInfoMap.clear();
}

// Entry for the answers that the sender of a probe gets. pData must point to a CQoSNetworkProbe,
// as it is cast unchecked; requests and finish notices are for the receiver and fail here.
int CNetworkMonitor::OnReceiveProbeControlPacket(void* pData)
{
    if (!pData)
        return CM_ERROR_FAILURE;
    CQoSNetworkProbe& pdu = *static_cast<CQoSNetworkProbe*>(pData);
    switch (pdu.GetProbePacketType()) {
    case CQoSNetworkProbe::PROBE_ACK:
        return OnReceiveProbeAckPacket(pdu);
    case CQoSNetworkProbe::PROBE_RESULT:
        return OnReceiveProbeResultPacket(pdu, QoSNowMs());
    default:
        return CM_ERROR_FAILURE;
    }
}

int CNetworkMonitor::OnReceiveProbeAckPacket(CQoSNetworkProbe& pdu)
{
    // A finish notice can be answered by a refusal of the same PDU type, so an ack is also
    // accepted while waiting for the result.
    if ((m_enumSenderStatus != WAITING_PROBE_REQUEST_ACK && m_enumSenderStatus != WAITING_PROBE_RESULT) ||
        pdu.GetSequence() != m_usProbeSequence)
        return CM_ERROR_FAILURE;
    // A refusal ends the probe, and the sink learns of it through -1 in all three values.
    if (pdu.GetResponse() != 1) {
        ResetSender();
        if (m_pMonitorSink.Get())
            m_pMonitorSink->OnRecvProbeResult(-1, -1, -1.0f);
        return 0;
    }
    // A positive ack at this stage is a late duplicate; taking it would restart a train that is
    // already closed.
    if (m_enumSenderStatus == WAITING_PROBE_RESULT)
        return CM_ERROR_FAILURE;
    m_nRetransmitCounter = 0;
    m_enumSenderStatus = SENDING_PROBE_TRAIN;
    // With neither real data nor a target, nothing else would set the train going, so the padding
    // starts here. Otherwise the train grows with the calls to ForwardData.
    if (!m_bHaveRealData && m_nBandwidthToProbe == 0)
        CreateAndSendPaddingPacket(kDefaultPaddingSize, QoSNowMs());
    return 0;
}

int CNetworkMonitor::ReportProbeResult(INetworkProberSink* pSink, int nMax, int nBandwidth, float fLoss)
{
    return pSink ? pSink->OnRecvProbeResult(nMax, nBandwidth, fLoss) : 0;
}

// Turns the receiver's report into a bandwidth: compares sent and received rates, checks the loss,
// limits the value and reports it. After the state and sequence check, every way out resets the
// sender, so a repeated result is turned away.
int CNetworkMonitor::OnReceiveProbeResultPacket(CQoSNetworkProbe& pdu, DWORD)
{
    if (m_enumSenderStatus != WAITING_PROBE_RESULT || pdu.GetSequence() != m_usProbeSequence)
        return CM_ERROR_FAILURE;
    if (!m_pMonitorSink.Get()) {
        ResetSender();
        return CM_ERROR_FAILURE;
    }
    const int nReceiveRate = pdu.GetReceiveRate();
    const int nReceived = pdu.GetReceivedPacketNum();
    m_nRetransmitCounter = 0;
    // -1 stands for no value in what the sinks receive; the steps below replace it where they can.
    int nMax = -1;
    int nBandwidth = -1;
    float fLoss = -1.0f;
    double dDuration = 0.0;
    if (m_nTotalSentProbePacketNum > 1) {
        dDuration = static_cast<int32_t>(m_dwLastProbePacketSendingTime - m_dwFirstProbePacketSendingTime) / 1000.0;
        if (dDuration > 0.0) {
            m_nProbePacketSendingRate = static_cast<int32_t>(m_nTotalSentProbePacketByte / dDuration);
            m_nPaddingPacketSendRate = static_cast<int32_t>(m_nTotalSendPaddingPacketByte / dDuration);
        } else {
            m_nProbePacketSendingRate = kUnmeasuredRate;
            m_nPaddingPacketSendRate = kUnmeasuredRate;
        }
    }
    IMonitorSink* pSink = m_pMonitorSink.Get();
    // Without a target the receiver's rate is the result itself, reported as the first value, and
    // no loss is judged.
    if (m_nBandwidthToProbe == 0) {
        pSink->OnRecvProbeResult(nReceiveRate, -1, -1.0f);
        ResetSender();
        return 0;
    }
    const DWORD dwCurrent = SinkBandwidth();
    if (dwCurrent != 0)
        nBandwidth = static_cast<int>(std::min<DWORD>(dwCurrent, 0x7FFFFFFF));
    // One packet, or a train sent within one millisecond, has no usable duration. The current
    // bandwidth is reported unchanged.
    if (dDuration == 0.0) {
        pSink->OnRecvProbeResult(-1, nBandwidth, -1.0f);
        m_nLastProbeResult = nBandwidth;
        ResetSender();
        return 0;
    }
    const int32_t nSent = m_nTotalSentProbePacketNum;
    fLoss = static_cast<float>(nSent - nReceived) / static_cast<float>(nSent);
    // Ten percent loss is tolerated, and in short trains a single lost packet: with 5 sent the
    // limit is 0.2, with 20 sent it is 0.1.
    const float fThreshold = std::max(1.0f / static_cast<float>(nSent), 0.1f);
    const int32_t S = m_nProbePacketSendingRate;
    if (fLoss > fThreshold) {
        CM_INFO_TRACE_THIS("CNetworkMonitor::OnReceiveProbeResultPacket, the probed result = "
                           << nBandwidth << ", nBandwdithToProbe = " << m_nBandwidthToProbe << ", dwCurrentBW = "
                           << dwCurrent << ", nReceiveRate = " << nReceiveRate << ", fLossRate = " << fLoss
                           << ", m_nTotalSentProbePacketByte = " << m_nTotalSentProbePacketByte
                           << ", m_nProbePacketSendingRate = " << S << ", nTotalDuration = " << dDuration);
        pSink->OnRecvProbeResult(-1, nBandwidth, fLoss);
        m_nLastProbeResult = nBandwidth;
        ResetSender();
        return 0;
    }
    int nOthers = 0;
    if (pSink->GetOption(QoS_OTHERS_SEND_RATE_OPT, &nOthers) != CM_OK)
        nOthers = 0;
    const int32_t nTarget = m_nBandwidthToProbe;
    // If less than 5 percent of the rate was lost on the way, the path carried the train: 100000
    // sent and 96000 received give 96000 plus the rate of other senders. Otherwise the target
    // counts as reached if both rates got there, and failing that the current bandwidth stands.
    if (S > 0 && static_cast<double>(S - nReceiveRate) / S < 0.05)
        nBandwidth = std::min(nReceiveRate, S) + nOthers;
    else if (S >= nTarget && nReceiveRate >= nTarget)
        nBandwidth = nTarget;
    // Marks a train that ran more than 20 percent above its target, such as 125000 for a target of
    // 100000.
    if (S - nTarget > 0.2 * nTarget)
        nMax = -2;
    nBandwidth = std::min(nBandwidth, nTarget);
    // A probe does not lower the known bandwidth. With no known bandwidth dwCurrent is 0, the test
    // is false and a -1 stays as it is.
    if (static_cast<DWORD>(nBandwidth) < dwCurrent)
        nBandwidth = static_cast<int>(std::min<DWORD>(dwCurrent, 0x7FFFFFFF));
    CM_INFO_TRACE_THIS("CNetworkMonitor::OnReceiveProbeResultPacket, the probed result = "
                       << nBandwidth << ", nBandwdithToProbe = " << nTarget << ", dwCurrentBW = " << dwCurrent
                       << ", nReceiveRate = " << nReceiveRate << ", fLossRate = " << fLoss
                       << ", m_nTotalSentProbePacketByte = " << m_nTotalSentProbePacketByte
                       << ", m_nProbePacketSendingRate = " << S << ", nOtherServiceDataRate = " << nOthers
                       << ", nTotalDuration = " << dDuration);
    // Needed again because the step above may have lifted the value over the target: current
    // 120000 with target 100000 ends at 100000.
    nBandwidth = std::min(nBandwidth, nTarget);
    m_nLastProbeResult = nBandwidth;
    if (m_pNetworkProberSink) {
        INetworkProberSink* pExtra = m_pNetworkProberSink;
        // Cleared before the call, so the extra sink hears of one result and may register itself
        // again from inside its callback.
        m_pNetworkProberSink = nullptr;
        ReportProbeResult(pExtra, nMax, nBandwidth, fLoss);
    }
    pSink->OnRecvProbeResult(nMax, nBandwidth, fLoss);
    ResetSender();
    return 0;
}

int CNetworkMonitor::SetNetworkProberSink(INetworkProberSink* pSink)
{
    if (!pSink) {
        CM_ERROR_TRACE_THIS("CNetworkMonitor::SetNetworkProberSink, input sink is NULL!");
        return CM_ERROR_FAILURE;
    }
    m_pNetworkProberSink = pSink;
    return 0;
}

// Starts passive measuring of ordinary traffic: bit 1 for sending, bit 2 for receiving, 3 for
// both.
int CNetworkMonitor::EnterProbeMode(unsigned uProbeMode)
{
    if (uProbeMode < 1 || uProbeMode > 3)
        return CM_ERROR_INVALID_ARG;
    const DWORD dwNow = QoSNowMs();
    // Just the newly added directions are cleared. If 1 is active and 3 is requested, uNew is 2
    // and the running send measurement goes on.
    const unsigned uNew = uProbeMode & ~m_uProbeMode;
    if (uNew & 0x1) {
        m_dwFirstProbePacketSendingTime = 0;
        m_dwLastProbePacketSendingTime = 0;
        m_nProbePacketSendingRate = 0;
        m_nTotalSentProbePacketByte = 0;
        m_nTotalSentProbePacketNum = 0;
        m_dwSenderEnterProbeModeTime = dwNow;
        m_dwSenderLeaveProbeModeTime = 0;
    }
    if (uNew & 0x2) {
        m_dwFirstProbePacketReceivingTime = 0;
        m_dwLastProbePacketReceivingTime = 0;
        m_nProbePacketReceivingRate = 0;
        m_nTotalReceivedProbePacketByte = 0;
        m_nTotalReceivedProbePacketNum = 0;
        m_dwReceiverEnterProbeModeTime = dwNow;
        m_dwReceiverLeaveProbeModeTime = 0;
    }
    m_uProbeMode |= uProbeMode;
    return 0;
}

// Takes one direction per call; 3 is refused, so leaving both needs two calls. The totals are left
// as they are.
int CNetworkMonitor::LeaveProbeMode(unsigned uProbeMode)
{
    if (uProbeMode == 1) {
        m_dwSenderLeaveProbeModeTime = QoSNowMs();
        m_uProbeMode &= ~0x1u;
        return 0;
    }
    if (uProbeMode == 2) {
        m_dwReceiverLeaveProbeModeTime = QoSNowMs();
        m_uProbeMode &= ~0x2u;
        return 0;
    }
    return CM_ERROR_INVALID_ARG;
}

// Measures from the moment the mode was entered up to now, so idle time lowers the rate. It works
// only while the send direction is active.
int CNetworkMonitor::GetCurrentDataSendRate(int& nSendRate, int& nSendPakcetNum)
{
    if (!(m_uProbeMode & 0x1))
        return CM_ERROR_FAILURE;
    if (m_nTotalSentProbePacketNum == 0)
        m_nProbePacketSendingRate = 0;
    else
        m_nProbePacketSendingRate = RateOver(m_nTotalSentProbePacketByte, m_dwSenderEnterProbeModeTime, QoSNowMs());
    nSendRate = m_nProbePacketSendingRate;
    nSendPakcetNum = m_nTotalSentProbePacketNum;
    return 0;
}

int CNetworkMonitor::GetCurrentDataReceiveRate(int& nReceiveRate, int& nReceivePacketNum)
{
    if (!(m_uProbeMode & 0x2))
        return CM_ERROR_FAILURE;
    // Unlike the send rate, this one spans the first to the last packet received, so idle time
    // before and after them does not count.
    CalculateProbeResult();
    nReceiveRate = m_nProbePacketReceivingRate;
    nReceivePacketNum = m_nTotalReceivedProbePacketNum;
    return 0;
}

// With fewer than two packets the span is zero and the result is kUnmeasuredRate, so the packet
// count should be looked at along with the rate.
void CNetworkMonitor::CalculateProbeResult()
{
    m_nProbePacketReceivingRate =
        RateOver(m_nTotalReceivedProbePacketByte, m_dwFirstProbePacketReceivingTime, m_dwLastProbePacketReceivingTime);
}

// Answers go out through the feedback sink instead of the transport that SendQoSData uses. Without
// a sink the answer is dropped and 0 is returned.
int CNetworkMonitor::SendProbeAnswer(CQoSNetworkProbe& pdu)
{
    if (!m_pFeedBackSink)
        return 0;
    CCmMessageBlock block(CQoSNetworkProbe::GetLength());
    if (pdu.Encode(block) != CM_OK)
        return CM_ERROR_FAILURE;
    m_pFeedBackSink->OnFeedback(block, 0);
    return 0;
}

// Entry for the receiver of a probe. Requests and finish notices are used up here and yield
// MONITOR_DROP even when their handler fails; other types are passed back with MONITOR_OK.
INetworkFeedbackGenerator::MONITOR_RESULT CNetworkMonitor::OnReceiveProbeControlPacketForReceiver(void* pData)
{
    if (!pData)
        return MONITOR_DROP;
    CQoSNetworkProbe& pdu = *static_cast<CQoSNetworkProbe*>(pData);
    switch (pdu.GetProbePacketType()) {
    case CQoSNetworkProbe::PROBE_REQUEST:
        OnReceiveProbeRequestPacket(pdu);
        return MONITOR_DROP;
    case CQoSNetworkProbe::PROBE_FINISH:
        OnReceiveProbeFinishPacket(pdu);
        return MONITOR_DROP;
    default:
        return MONITOR_OK;
    }
}

int CNetworkMonitor::OnReceiveProbeRequestPacket(CQoSNetworkProbe& pdu)
{
    // Must come first, as it clears the sequence number and state set below. A repeated request
    // thus restarts the measurement and is acknowledged again.
    ResetReceiver();
    m_usRemoteProbeSequence = pdu.GetSequence();
    m_dwLastProbeControlPacketReceivingTime = QoSNowMs();
    m_enumReceiverStatus = WAITING_PROBE_TRAIN;
    // A request carries the peer's current bandwidth and its target.
    m_nRemoteCurrentBandwidth = pdu.GetReceivedPacketNum();
    m_nRemoteBandwidthToProbe = pdu.GetReceiveRate();
    CQoSNetworkProbe ack(CQoSNetworkProbe::PROBE_ACK, m_usRemoteProbeSequence, 1);
    return SendProbeAnswer(ack);
}

// Adds one packet of the train to the totals. The first one moves the receiver from waiting to
// receiving, which OnReceiveProbeFinishPacket needs to compute a rate.
int CNetworkMonitor::OnReceiveProbeDataPacket(int nDataLen, DWORD dwRecvTime, DWORD)
{
    if (m_enumReceiverStatus != WAITING_PROBE_TRAIN && m_enumReceiverStatus != RECEIVING_PROBE_TRAIN) {
        CM_INFO_TRACE_THIS("CNetworkMonitor::OnReceiveProbeDataPacket, receive a probe data packet, but receiver does "
                           "not in receiving, drop it");
        return CM_ERROR_FAILURE;
    }
    // Receive times must not run backwards, or the span from first to last packet would be wrong.
    if (nDataLen <= 0 || QoSTimeBefore(dwRecvTime, m_dwLastProbePacketReceivingTime))
        return CM_ERROR_INVALID_ARG;
    m_enumReceiverStatus = RECEIVING_PROBE_TRAIN;
    if (m_nTotalReceivedProbePacketNum == 0)
        m_dwFirstProbePacketReceivingTime = dwRecvTime;
    m_nTotalReceivedProbePacketByte += nDataLen;
    // Keyed by the packet's index, with the running total: two packets of 500 bytes are stored
    // with 500 at index 0 and 1000 at index 1.
    m_ProbePacketReceiveInfoMap[m_nTotalReceivedProbePacketNum] =
        std::make_pair(dwRecvTime, static_cast<DWORD>(m_nTotalReceivedProbePacketByte));
    ++m_nTotalReceivedProbePacketNum;
    m_dwLastProbePacketReceivingTime = dwRecvTime;
    m_dwLastProbeControlPacketReceivingTime = dwRecvTime;
    return 0;
}

// Closes the measurement and answers with the result. Since the sender may repeat its notice, the
// method can be called again for the same probe and then sends the same figures.
int CNetworkMonitor::OnReceiveProbeFinishPacket(CQoSNetworkProbe& pdu)
{
    if (pdu.GetSequence() != m_usRemoteProbeSequence)
        return CM_ERROR_FAILURE;
    // No probe is open here, so the ack carries 0 as its response, and the sender's ack handler
    // gives up instead of waiting on.
    if (m_enumReceiverStatus == WAITING_NEW_PROBE) {
        CQoSNetworkProbe refusal(CQoSNetworkProbe::PROBE_ACK, pdu.GetSequence(), 0);
        SendProbeAnswer(refusal);
        return CM_ERROR_FAILURE;
    }
    // Computed once: after this the state no longer accepts probe data, so the figures stay fixed.
    // If no packet arrived, the state is still waiting and the answer reports zero packets and a
    // rate of 0.
    if (m_enumReceiverStatus == RECEIVING_PROBE_TRAIN) {
        m_enumReceiverStatus = HOLDING_ON_LAST_PROBE;
        m_nRemoteSendProbePacketNum = pdu.GetReceivedPacketNum();
        m_nRemoteProbePacketSendRate = pdu.GetReceiveRate();
        CalculateProbeResult();
    }
    CQoSNetworkProbe result(CQoSNetworkProbe::PROBE_RESULT, m_usRemoteProbeSequence, m_nTotalReceivedProbePacketNum,
                            m_nProbePacketReceivingRate);
    return SendProbeAnswer(result);
}

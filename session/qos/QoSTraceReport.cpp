// The network monitor's statistics trace report: one line per minute of a
// stream, a sender's line also sent to the peer, and the peer's aware logs
// written into this end's trace.
#include <cstdio>
#include <sstream>

#include "session/qos/NetworkMonitor.h"
#include "session/qos/QoSPdu.h"
#include "session/qos/QoSTrace.h"
#include "toolkit/CmMessageBlock.h"

namespace {

// Collects a stream's jitter, round trip, loss and rate samples in running statistics and, when
// the report timer has run out, writes them as one text line to the trace. UpdateReceiverTR and
// UpdateSenderTR feed the samples; the sender also packs its metrics into a CQoSAwareLog and hands
// it to the feedback sink. A log that comes from the peer enters through OnQoSlog and leaves by
// the same PrepareLog and Output. A metrics log from the peer also switches off this end's own
// receiver report.
const char* const kClientPrefix = "VDQQos,";
const char* const kServerPrefix = "VDQServerQos,";

// Minimum, mean and maximum are cut to whole numbers, while the value under pszVar is the standard
// deviation with its fraction. Samples 10 and 13 give "=[10,11,13]" and 2.121320.
void AppendRange(std::ostringstream& os, const char* pszName, const char* pszVar, const RunningStat& stat)
{
    os << pszName << "=[" << static_cast<long long>(stat.Min()) << "," << static_cast<long long>(stat.Mean()) << ","
       << static_cast<long long>(stat.Max()) << "], " << pszVar << "=" << stat.StandardDeviation();
}

// The peer's text reaches this end's trace with its control bytes escaped.
std::string EscapedPeerText(const CCmString& content)
{
    std::string out;
    for (char c : content) {
        // The cast must come before the comparison: where char is signed, a UTF-8 byte such as
        // 0xC3 is negative, would count as below 0x20 and be escaped.
        const unsigned char uc = static_cast<unsigned char>(c);
        if (uc < 0x20 || uc == 0x7F) {
            // A newline becomes the four characters \x0A, so with the terminator five of the eight
            // bytes are used.
            char sz[8];
            std::snprintf(sz, sizeof(sz), "\\x%02X", uc);
            out += sz;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

CNetworkMonitor::CTraceReport::CTraceReport(BOOL bUDP)
    : m_bUDP(bUDP), m_bs2s(false), m_dwConfID(0), m_bDisableRecvTR(false)
{
}

void CNetworkMonitor::CTraceReport::SetID(const CCmString& szDescription)
{
    // A description with neither prefix is kept whole, and m_bs2s keeps the value it had.
    m_szDes = szDescription;
    size_t nPos = szDescription.find(kClientPrefix);
    if (nPos != CCmString::npos) {
        m_szDes = szDescription.substr(nPos + std::char_traits<char>::length(kClientPrefix));
        m_bs2s = false;
    }
    // This searches the full description again, not the shortened m_szDes, so the server prefix
    // wins when both are present.
    nPos = szDescription.find(kServerPrefix);
    if (nPos != CCmString::npos) {
        m_szDes = szDescription.substr(nPos + std::char_traits<char>::length(kServerPrefix));
        m_bs2s = true;
    }
}

void CNetworkMonitor::CTraceReport::ResetStat()
{
    m_TrTick.reset();
    m_jitterStat.Clear();
    m_rttStat.Clear();
    m_lossStat.Clear();
    m_recvStat.Clear();
    m_sendStat.Clear();
}

std::string CNetworkMonitor::CTraceReport::PrepareMetricsStat(bool bSender) const
{
    std::ostringstream os;
    os.setf(std::ios::fixed);
    os.precision(6);
    AppendRange(os, "jitter", "jitter_var", m_jitterStat);
    if (bSender) {
        os << ", ";
        AppendRange(os, "rtt", "rtt_var", m_rttStat);
    }
    // Loss does not go through AppendRange because the cast to whole numbers there would turn a
    // rate of 0.05 into 0.
    os << ", lossrate=[" << m_lossStat.Min() << "," << m_lossStat.Mean() << "," << m_lossStat.Max()
       << "], loss_var=" << m_lossStat.StandardDeviation() << ", ";
    AppendRange(os, "rcvrate", "rcvrate_var", m_recvStat);
    if (bSender) {
        os << ", ";
        AppendRange(os, "sndrate", "sndrate_var", m_sendStat);
        os << ", ";
        AppendRange(os, "evalbw", "evalbw_var", m_bwStat);
    }
    // The counts stand in the order of the ranges above: three for a receiver, six for a sender.
    os << ", sampling times=[" << m_jitterStat.NumDataValues();
    if (bSender)
        os << "," << m_rttStat.NumDataValues();
    os << "," << m_lossStat.NumDataValues() << "," << m_recvStat.NumDataValues();
    if (bSender)
        os << "," << m_sendStat.NumDataValues() << "," << m_bwStat.NumDataValues();
    os << "]";
    return os.str();
}

std::string CNetworkMonitor::CTraceReport::PrepareLog(BYTE type, BYTE ver, bool bSender, const std::string& log) const
{
    // A type other than these two gets no prefix. Metrics of version 1 for a sender described as
    // "abc" begin "VDQQos,ver=1,abc,direct=up,".
    std::string line;
    if (type == CQoSAwareLog::LOG_METRICS)
        line = m_bs2s ? kServerPrefix : kClientPrefix;
    else if (type == CQoSAwareLog::LOG_CHARACTER)
        line = "LinkChar,";
    line += "ver=" + std::to_string(ver) + ",";
    line += std::string(m_szDes.c_str(), m_szDes.length()) + ",";
    line += bSender ? "direct=up," : "direct=down,";
    return line + log;
}

void CNetworkMonitor::CTraceReport::Output(const std::string& log) const
{
    CM_INFO_TRACE(log.c_str() << " this=" << static_cast<const void*>(this));
}

void CNetworkMonitor::UpdateReceiverTR(DWORD jitter, DWORD recvrate, bool bloss, float loss)
{
    // Leaves before taking any sample once the peer's metrics have arrived, since UpdateTRFromPDU
    // then writes those instead.
    if (m_TR.IsDisableRecvTR())
        return;
    m_TR.UpdateJitter(jitter);
    if (bloss)
        m_TR.UpdateLossRate(loss);
    m_TR.UpdateRecvRate(recvrate);
    if (m_TR.IsTimeout()) {
        m_TR.Output(m_TR.PrepareLog(CQoSAwareLog::LOG_METRICS, 1, false, m_TR.PrepareMetricsStat(false)));
        m_TR.ResetStat();
    }
}

void CNetworkMonitor::UpdateSenderTR(DWORD rtt, DWORD jitter, DWORD recvrate, DWORD sendrate, bool bloss, float loss)
{
    m_TR.UpdateRTT(rtt);
    m_TR.UpdateJitter(jitter);
    m_TR.UpdateRecvRate(recvrate);
    m_TR.UpdateSendRate(sendrate);
    if (bloss)
        m_TR.UpdateLossRate(loss);
    if (!m_TR.IsTimeout())
        return;
    // The text is built before ResetStat empties the statistics it reads; the same string then
    // serves the trace and the peer.
    const std::string metrics = m_TR.PrepareMetricsStat(true);
    m_TR.Output(m_TR.PrepareLog(CQoSAwareLog::LOG_METRICS, 1, true, metrics));
    m_TR.ResetStat();

    // The peer gets the bare metrics; its own PrepareLog puts the prefix, its description and
    // "direct=down" in front.
    CQoSAwareLog log(CQoSAwareLog::LOG_METRICS, 1, CCmString(metrics.c_str()));
    CCmMessageBlock block(log.GetLength());
    log.Encode(block);
    if (log.IsOK() && m_pFeedBackSink) {
        CM_INFO_TRACE_THIS("CNetworkMonitor, SEND CQoSAwareLog::LOG_METRICS, " << metrics.c_str());
        m_pFeedBackSink->OnFeedback(block, 0);
    } else {
        CM_WARNING_TRACE_THIS("CNetworkMonitor::UpdateSenderTR send log failed, m_pFeedBackSink = "
                              << static_cast<const void*>(m_pFeedBackSink));
    }
}

CmResult CNetworkMonitor::OnQoSlog(BYTE byLogType, BYTE byStatVer, const CCmString& log)
{
    switch (byLogType) {
    case CQoSAwareLog::LOG_METRICS:
        UpdateTRFromPDU(byLogType, byStatVer, log);
        return CM_OK;
    case CQoSAwareLog::LOG_CHARACTER:
        UpdateLinkCharFromPDU(byLogType, byStatVer, log);
        return CM_OK;
    default:
        return CM_ERROR_FAILURE;
    }
}

void CNetworkMonitor::UpdateTRFromPDU(BYTE type, BYTE ver, const CCmString& content)
{
    m_TR.SetDisableRecvTR(true);
    m_TR.Output(m_TR.PrepareLog(type, ver, false, EscapedPeerText(content)));
}

// Unlike a metrics log, this one leaves the local receiver report running.
void CNetworkMonitor::UpdateLinkCharFromPDU(BYTE type, BYTE ver, const CCmString& content)
{
    m_TR.Output(m_TR.PrepareLog(type, ver, false, EscapedPeerText(content)));
}

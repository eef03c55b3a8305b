// RTP monitor: per-stream receive statistics and the congestion-feedback
// message built from them.
#include "video/rtp/MvxRtpMonitor.h"

#include <cstring>
#include <new>

#include "video/platform/MvxTrace.h"
#include "video/rtp/MvxFBMsg.h"
#include "video/rtp/MvxRtpMonitorManager.h"
#include "video/rtp/MvxRtpPacket.h"
#include "video/rtp/RtpExtend.h"

namespace {

// Payload types of the XOR and Reed-Solomon parity packets.
const unsigned int kXorFecPayloadType = 110;
const unsigned int kRsFecPayloadType = 111;
// Must equal the length of m_nFecSize, because CountFecPacket uses it as the bound of its array
// index.
const int kFecLevels = 8;
// Levels the statistics line prints and resets.
const int kTracedFecLevels = 7;

const uint32_t kRateInterval = 1000;
const double kRateHistoryWeight = 0.4;
const uint32_t kLossCycle = 1000;
// In ms, like recv_time. More than this must pass before TraceStatistics prints a line.
const uint32_t kStatisticsPeriod = 5000;

// part as a percentage of whole; 0 for an empty whole.
uint32_t Percent(uint32_t part, uint32_t whole)
{
    // The product is formed in 64 bits because part * 100 no longer fits 32 bits once part exceeds
    // 42949672. The quotient is rounded down, so 1 of 3 gives 33.
    return whole == 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(part) * 100u / whole);
}

}  // namespace

// Delay is judged first and loss second, so the loss test can replace the delay's result. Delay
// 200 with loss 50 keeps the delay's 1, while delay 200 with loss 250 ends at 2.
int MvxCongestStatusOf(uint32_t loss_rate, uint32_t delay)
{
    int status = 0;
    // Both limits are exclusive: a delay of 150 gives 0, 500 gives 1 and 501 gives 2.
    if (delay > 500)
        status = 2;
    else if (delay > 150)
        status = 1;
    if (loss_rate > 200)
        status = 2;
    else if (loss_rate > 100)
        status = 1;
    return status;
}

// *ppMonitor is written only after all three arguments pass. A failed allocation leaves it null
// and returns MVX_E_OUTOFMEMORY.
int32_t MvxCreateRtpMonitor(unsigned int ssrc, IMvxRtpMonitorSink* pSink, IMvxRtpMonitor** ppMonitor,
                            IMvxRtpMonitorManager* pManager)
{
    MVX_ASSERTE_RETURN(pSink, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(ppMonitor, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(pManager, MVX_E_INVALIDARG);
    *ppMonitor = new (std::nothrow) CMvxRtpMonitor(ssrc, pSink, pManager);
    MVX_ASSERTE_RETURN(*ppMonitor, MVX_E_OUTOFMEMORY);
    return MVX_S_OK;
}

int32_t MvxDestroyRtpMonitor(IMvxRtpMonitor* pMonitor)
{
    // Deleting through the interface works because its destructor is virtual, and null is a no-op.
    // A monitor in the manager's list must go through RemoveRtpMonitor instead, or the list would
    // keep a dangling pointer.
    delete pMonitor;
    return 0;
}

// m_nFecSize() zeroes the whole array. m_ulLastTraceTime of 0 means that the statistics window has
// not started. The clock set here is the default; the manager replaces it with its own in
// AddRtpMonitor.
CMvxRtpMonitor::CMvxRtpMonitor(uint32_t ssrc, IMvxRtpMonitorSink* pSink, IMvxRtpMonitorManager* pManager)
    : m_ssrc(ssrc),
      m_sink(pSink),
      m_nPacketNumSinceLastReport(0),
      m_nFecSize(),
      m_nTotalFecSize(0),
      m_nTotalDataSize(0),
      m_nTotalPacketNum(0),
      m_ulLastTraceTime(0),
      m_pManager(pManager),
      m_RtpThruputStat(kRateInterval),
      m_LossRateCal(kLossCycle),
      m_dwReportJitter(0),
      m_dwReportDelay(0),
      m_dwReportRecvRate(0),
      m_cReportLossrate(0),
      m_wReportLossrate(0),
      m_dwLastRtpLocalTime(0),
      m_dwTimeStampFromRtpPacket(0),
      m_dwRtt(0),
      m_pNotifier(nullptr),
      m_pfnTickClock(&mvx_tick_clock_ms)
{
}

CMvxRtpMonitor::~CMvxRtpMonitor()
{
    m_sink = nullptr;
}

// Feeds one packet to the congestion statistics, then the byte counts, then, for media only, the
// report-block counters and the manager's scheduler. The scheduler comes last because it may call
// back into this monitor for a report, which then includes this packet.
int32_t CMvxRtpMonitor::InputReceivedRtpData(unsigned char* data, int len, uint32_t recv_time)
{
    MVX_ASSERTE_RETURN(m_pManager, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(data, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(len > 0, MVX_E_INVALIDARG);
    // The fixed header is read below; a shorter datagram is not RTP.
    MVX_ASSERTE_RETURN(len >= MVX_RTP_FIXED_HEADER_SIZE, MVX_E_INVALIDARG);

    int32_t lret = DealRtpPacket(data, len, recv_time);
    MVX_ASSERTE(lret >= 0);

    // Counted before the FEC branch, so the total covers media and FEC bytes alike and the FEC
    // percentages are shares of everything received. With 8000 media bytes and 2000 FEC bytes,
    // total_fec is 20%.
    m_nTotalDataSize += static_cast<uint32_t>(len);
    ++m_nTotalPacketNum;

    unsigned int payloadType = CMvxRtpPacket::get_payload_type(data);
    // FEC packets have already fed the congestion statistics in DealRtpPacket, but they stop here:
    // they do not enter the report-block counters and do not trigger a report.
    if (payloadType == kXorFecPayloadType || payloadType == kRsFecPayloadType) {
        CountFecPacket(data, len);
        return -2;
    }

    TraceStatistics(recv_time);
    MvxCountReceivedPacket(*this, CMvxRtpPacket::get_sequence_number(data), CMvxRtpPacket::get_timestamp(data) / 90,
                           recv_time);
    return m_pManager->InputReceivedRtpData(this, data, len, recv_time);
}

void CMvxRtpMonitor::CountFecPacket(unsigned char* data, int len)
{
    // Added before the level is looked up, so a FEC packet without a usable level element still
    // counts in the total. The per-level sums can therefore be lower than this total.
    m_nTotalFecSize += static_cast<uint32_t>(len);
    unsigned char* element = nullptr;
    int size = 0;
    if (!CMvxRtpPacket::get_onebyte_extension_element(data, len, CRtpOneByteHeaderExtend_FECForFEC::ID, element,
                                                      size) ||
        size < CRtpOneByteHeaderExtend_FECForFEC::SIZE)
        return;
    // The level comes from the packet and indexes m_nFecSize, so it must be checked against the
    // array length before use.
    unsigned char level = CRtpOneByteHeaderExtend_FECForFEC::GetFeclevel(element);
    if (level < kFecLevels)
        m_nFecSize[level] += static_cast<uint32_t>(len);
    else
        MVX_WARNING_TRACE("uncorrect fec level " << level);
}

void CMvxRtpMonitor::TraceStatistics(uint32_t recv_time)
{
    // The first packet to get here only starts the window; elapsed is then 0 and nothing is
    // printed.
    if (m_ulLastTraceTime == 0)
        m_ulLastTraceTime = recv_time;
    // Unsigned subtraction stays correct when the ms clock wraps: from 4294967000 to 5704 gives
    // 6000.
    uint32_t elapsed = recv_time - m_ulLastTraceTime;
    if (elapsed <= kStatisticsPeriod)
        return;

    // At least 5 here, because shorter windows have returned, so the division below cannot be by
    // zero. Fractions are dropped: 5900 ms counts as 5 seconds, and 600 packets then print as 120
    // per second.
    uint32_t seconds = elapsed / 1000;
    MVX_INFO_TRACE("Recv Stat: Channel " << m_ssrc << ", packet_rate=" << m_nTotalPacketNum / seconds
                                         << "packets/second" << ", bit_rate=" << m_dwReportRecvRate << "kbps"
                                         << ", rtt=" << m_dwRtt << ", loss_rate=" << m_wReportLossrate
                                         << ", total_fec=" << Percent(m_nTotalFecSize, m_nTotalDataSize) << "%, "
                                         << "fec0=" << Percent(m_nFecSize[0], m_nTotalDataSize) << "%, "
                                         << "fec1=" << Percent(m_nFecSize[1], m_nTotalDataSize) << "%, "
                                         << "fec2=" << Percent(m_nFecSize[2], m_nTotalDataSize) << "%, "
                                         << "fec3=" << Percent(m_nFecSize[3], m_nTotalDataSize) << "%, "
                                         << "fec4=" << Percent(m_nFecSize[4], m_nTotalDataSize) << "%, "
                                         << "fec5=" << Percent(m_nFecSize[5], m_nTotalDataSize) << "%, "
                                         << "fec6=" << Percent(m_nFecSize[6], m_nTotalDataSize) << "%.");
    m_nTotalDataSize = 0;
    m_nTotalPacketNum = 0;
    m_nTotalFecSize = 0;
    for (int i = 0; i < kTracedFecLevels; ++i)
        m_nFecSize[i] = 0;
    m_ulLastTraceTime = recv_time;
}

// Reads the sender's congestion element and refreshes the four reported values from it. All checks
// come before the first write to a member, so a packet without a complete element leaves the
// earlier values in place.
int32_t CMvxRtpMonitor::DealRtpPacket(unsigned char* data, int len, uint32_t recv_time)
{
    MVX_ASSERTE_RETURN(data, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(len>0, MVX_E_INVALIDARG);

    unsigned char* extdata = CMvxRtpPacket::get_extension(MVX_RTP_ONEBYTE_EXTENSION_PROFILE, data, len);
    // The header size follows from fields inside the packet. If it runs past len, the extension is
    // cut off and is treated as absent.
    if (extdata && CMvxRtpPacket::get_header_size(data) > len)
        extdata = nullptr;
    MVX_ASSERTE_RETURN(extdata, MVX_S_FALSE);

    unsigned char* gccbuf = nullptr;
    int gcclen = 0;
    bool ret =
        CMvxRtpPacket::get_onebyte_extension_element(data, len, CRtpOneByteHeaderExtend_GCC::ID, gccbuf, gcclen);
    MVX_ASSERTE_RETURN(true == ret, MVX_E_FAIL);
    MVX_ASSERTE_RETURN(gccbuf, MVX_E_POINTER);
    // The element's three fields are read below: a shorter element would be
    // read past its end.
    MVX_ASSERTE_RETURN(gcclen>=CRtpOneByteHeaderExtend_GCC::SIZE, MVX_E_POINTER);

    // This sequence number comes from the element, not from the RTP header, so the loss computed
    // here is separate from the loss in the report block.
    unsigned short seq = CRtpOneByteHeaderExtend_GCC::GetSequence(gccbuf);
    uint32_t send_time = CRtpOneByteHeaderExtend_GCC::GetTimestamp(gccbuf);
    m_dwTimeStampFromRtpPacket = send_time;
    // Stamped with the tick clock rather than recv_time, because GetGCCFBInfo subtracts it from a
    // report_time that the manager takes from the same clock. It belongs with the send time stored
    // just above; the two must be updated together.
    m_dwLastRtpLocalTime = m_pfnTickClock();
    ++m_nPacketNumSinceLastReport;
    m_dwRtt = CRtpOneByteHeaderExtend_GCC::GetRTT(gccbuf);

    // All four calculators take in this packet before any result is read, so the values below
    // include it.
    m_RtpThruputStat.OnTraffIn(static_cast<DWORD>(len), recv_time, TRUE, kRateHistoryWeight);
    m_RtpStat.InputData(seq, send_time, recv_time);
    m_DelayCal.OnTickIn(send_time, recv_time);
    m_LossRateCal.OnSeqIn(seq, recv_time);

    m_dwReportJitter = m_RtpStat.GetJitter();
    Notify(MVX_LISTEN_CHANNEL_JITTER, m_dwReportJitter);
    m_dwReportDelay = m_DelayCal.GetDelay();
    Notify(MVX_LISTEN_CHANNEL_DELAY, m_dwReportDelay);
    // The shift divides by 1024: 2048000 becomes 2000.
    m_dwReportRecvRate = m_RtpThruputStat.GetThruput() >> 10;
    Notify(MVX_LISTEN_CHANNEL_BANDWIDTH, m_dwReportRecvRate);
    // The loss is kept in two forms: the 8-bit one goes into the feedback message, the 16-bit one
    // to the notifier, the statistics line and the congestion status.
    m_cReportLossrate = m_LossRateCal.GetLossRateEx();
    m_wReportLossrate = m_LossRateCal.GetLossRate();
    Notify(MVX_LISTEN_CHANNEL_LOSSRATE, m_wReportLossrate);
    return MVX_S_OK;
}

// Does not compare with the previous value, so the notifier is also called when nothing has
// changed. The call runs inside packet processing, and a slow notifier delays it.
void CMvxRtpMonitor::Notify(uint32_t type, uint32_t value)
{
    if (m_pNotifier)
        m_pNotifier->OnParameterChanged(type, value);
}

int32_t CMvxRtpMonitor::InputReceivedRtcpData(unsigned char* data, int len)
{
    return (data && len > 0) ? 0 : -1;
}

// Not a plain getter: a successful call closes the reporting interval, so a second call without
// new media returns MVX_S_FALSE.
int32_t CMvxRtpMonitor::GetReportInfo(ReportBlock& info)
{
    if (m_last_received_packets == 0)
        return MVX_S_FALSE;

    info.ssrc = m_ssrc;
    info.lost_rate = m_loss_rate & 0xFF;
    // The mask fits the 24-bit RTCP field, which is signed. Duplicates can push the received count
    // above the expected one: 100 expected and 101 received gives 0xFFFFFF, which reads as -1.
    info.lost_cumulant = (m_expected_packets - m_received_packets) & 0xFFFFFF;
    // The cycle count is already a multiple of 65536, so a plain sum extends the sequence: one
    // cycle and sequence 10 give 65546.
    info.highest_sequence = m_circle_count + m_highest_sequence;
    info.jitter = static_cast<uint32_t>(m_jitter);
    // Zero in both fields is how RTCP says that no sender report has been received.
    info.lsr = 0;
    info.dlsr = 0;
    m_last_expected_packets = m_expected_packets;
    m_last_received_packets = 0;

    if (m_nTotalDataSize != 0) {
        MVX_INFO_TRACE("FEC: ssrc=" << m_ssrc << ", total_received=" << m_nTotalDataSize
                                    << ", total_fec=" << m_nTotalFecSize
                                    << ", fec_redun=" << Percent(m_nTotalFecSize, m_nTotalDataSize));
        m_nTotalDataSize = 0;
        m_nTotalFecSize = 0;
    }
    return MVX_S_OK;
}

int32_t CMvxRtpMonitor::GetGCCFBInfo(uint32_t& ssrc, unsigned char* pGCCFB, int& len, uint32_t report_time)
{
    // The message is copied out whole; a smaller buffer would be overrun.
    MVX_ASSERTE_RETURN(pGCCFB, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(len >= CMvxFBMsgGCC::FCI_SIZE, MVX_E_INVALIDARG);

    ssrc = m_ssrc;
    // The second argument is the time since the last congestion element arrived: arrival at 1000
    // and report at 1050 give 50. The sender's own timestamp goes back with it.
    CMvxFBMsgGCC message(m_dwTimeStampFromRtpPacket, report_time - m_dwLastRtpLocalTime, m_dwReportDelay,
                         m_dwReportRecvRate, m_cReportLossrate);
    unsigned char* block = nullptr;
    uint32_t blockLen = 0;
    message.Encode(block, blockLen);
    memcpy(pGCCFB, block, blockLen);
    len = static_cast<int>(blockLen);
    // Cleared only on success. The manager skips this monitor until another congestion element
    // arrives.
    m_nPacketNumSinceLastReport = 0;
    return MVX_S_OK;
}

int CMvxRtpMonitor::GetCongestStatus()
{
    // Uses the values of the last packet that carried a complete congestion element; they do not
    // age while no such packet arrives.
    return MvxCongestStatusOf(m_wReportLossrate, m_dwReportDelay);
}

int32_t CMvxRtpMonitor::SetNotifier(IMvxRtpMonitorNotifier* pNotifier)
{
    // The pointer is borrowed and is not deleted here. The notifier must outlive the monitor or be
    // replaced with null first, which turns notification off.
    m_pNotifier = pNotifier;
    return 0;
}

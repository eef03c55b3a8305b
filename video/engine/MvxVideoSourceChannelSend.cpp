// The source channel's output half: encoded frames or paced RTP packets out
// to the transport sink, the congestion-feedback stamp, the one-second
// statistics window and the 30 ms report of rates and parameters.
#include "video/engine/MvxEngine.h"
#include "video/engine/MvxVideoSourceChannel.h"
#include "video/platform/MvxTrace.h"
#include "video/rtp/RtpExtend.h"

namespace {

// Session-header overhead counted with every packet.
constexpr uint32_t kPacketOverhead = 27;
// A statistics window closes on the first packet more than this long after its start; OnTimer
// looks at moving to the next traffic slot once the current one is at least this old.
constexpr uint32_t kWindowMs = 1000;
constexpr uint32_t kStaleWindowMs = 10000;
constexpr unsigned int kXorFecPayloadType = 110;
constexpr unsigned int kRsFecPayloadType = 111;
constexpr int kPaddingPriority = 15;
constexpr int kSpsNalType = 7;

bool IsFecPayloadType(unsigned int pt)
{
    return pt == kXorFecPayloadType || pt == kRsFecPayloadType;
}

// 0 for a packet too short to hold the fixed header its type is read from.
unsigned int PayloadTypeOf(const unsigned char* data, int len)
{
    // The 0 matches neither FEC type, so a packet too short to classify ends up counted as media
    // data.
    return data && len >= MVX_RTP_FIXED_HEADER_SIZE ? CMvxRtpPacket::get_payload_type(data) : 0;
}

// The one-byte element id of the packet when it holds all of its minSize bytes.
unsigned char* FindElement(unsigned char* data, int len, unsigned char id, int minSize)
{
    // The result points into the packet itself, so whatever a caller writes through it is sent
    // with the packet.
    unsigned char* element = nullptr;
    int size = 0;
    if (len < MVX_RTP_FIXED_HEADER_SIZE ||
        !CMvxRtpPacket::get_onebyte_extension_element(data, len, id, element, size) || size < minSize)
        return nullptr;
    return element;
}

// Bytes counted over elapsed ms, in units of 1024 bit/s.
uint32_t RateOf(int64_t bytes, uint32_t elapsed)
{
    // 8000 / elapsed turns bytes per elapsed ms into bits per second: 192000 bytes in 1500 ms make
    // 1024000 bit/s, which returns 1000. The fraction is cut off, and elapsed must not be zero.
    return static_cast<uint32_t>(static_cast<double>(bytes) * (8000.0 / elapsed) / 1024.0);
}

}  // namespace

void CMvxVideoSourceChannel::SendSdes(uint32_t dwTimeStamp)
{
    // Only the engine object sends source descriptions; a channel made by
    // anything else has none to ask.
    CMvxEngineImp* pEngine = dynamic_cast<CMvxEngineImp*>(m_pEngine);
    if (pEngine)
        pEngine->SendSdesPacket(dwTimeStamp, m_uClientID);
}

int32_t CMvxVideoSourceChannel::OnOutputData(CMvxEncoderOutput& output)
{
    // Only the AVC stream type leaves as whole frames, and that road skips the stamp and the
    // statistics of OnPacketSmoothed. For the other types the output is taken to be one finished
    // RTP packet.
    if (m_ConfigParams.output_settings[0].type != MvxAVCStream) {
        OnPacketSmoothed(output);
        return MVX_S_OK;
    }
    MVX_ASSERTE_RETURN(m_pRtpTransportSink, MVX_S_OK);
    m_pRtpTransportSink->SendData(MvxAVCStream, output.time_stamp, output.pDataStream, output.nTotalLen,
                                  output.frameType == videoFrameTypeIDR ? MVX_FRAME_FLAG_IDR
                                                                        : MVX_FRAME_FLAG_NOSETTING);
    return MVX_S_OK;
}

void CMvxVideoSourceChannel::ResetWindow(uint32_t dwStart)
{
    // OnPacketSmoothed reads a start of 0 as "no window open", so a window started at time 0 is
    // started again by the next packet. The traffic slots of OnTimer keep their own times and are
    // not touched here.
    m_ulLastTraceTime = dwStart;
    m_ulDataSize = 0;
    m_ulFecSize = 0;
    m_ulPaddingSize = 0;
    m_ulP0DataSize = 0;
    m_nSentPacketNum = 0;
}

void CMvxVideoSourceChannel::OnPacketSmoothed(CMvxEncoderOutput& output)
{
    MVX_ASSERTE_RETURN_VOID(m_pRtpTransportSink);
    unsigned char* data = output.pDataStream;
    const int len = output.nTotalLen;
    const uint32_t ts = output.time_stamp;
    MVX_ASSERTE_RETURN_VOID(data);
    MVX_ASSERTE_RETURN_VOID(len > 0);
    const uint32_t size = static_cast<uint32_t>(len) + kPacketOverhead;

    // The stamp is written into the packet's bytes, so it has to come before the send. Only
    // packets that carry the element take a sequence number, which keeps the numbering free of
    // gaps for the others.
    if (unsigned char* gcc = FindElement(data, len, CRtpOneByteHeaderExtend_GCC::ID, CRtpOneByteHeaderExtend_GCC::SIZE)) {
        uint32_t delay;
        {
            // The lock covers just the copy of the delay, so it is not held during the stamping or
            // the send.
            CMvxMutexGuardT<CMvxMutex> guard(m_StatMutex);
            delay = m_UpLinkInfo.NetStat.delay;
        }
        unsigned short rtt = static_cast<unsigned short>(delay & 0xFFFF);
        // Only the low 16 bits of the delay are carried, and 0xFFFF there counts as no measurement
        // and is stamped as 0.
        if (rtt == 0xFFFF) {
            rtt = 0;
            MVX_ERROR_TRACE("GetRTT failed!");
        }
        CRtpOneByteHeaderExtend_GCC::SetSequence(gcc, m_ulSeq++);
        CRtpOneByteHeaderExtend_GCC::SetTimestamp(gcc, now());
        CRtpOneByteHeaderExtend_GCC::SetRTT(gcc, rtt);
    }

    m_pRtpTransportSink->SendRtpPacket(GetPacketType(data, len), data, len);
    AddTraffic(size);

    const unsigned int pt = PayloadTypeOf(data, len);
    // These bytes are counted a second time in one of the three classes below, so the P0 rate is a
    // share of the send rate and must not be added to it.
    if (static_cast<uint8_t>(output.priority) == 0)
        m_ulP0DataSize += static_cast<int32_t>(size);
    const unsigned char* ext = FindElement(data, len, CRtpOneByteHeaderExtend_Priority_Ext::ID,
                                           CRtpOneByteHeaderExtend_Priority_Ext::SIZE);
    const bool discardable = ext && CRtpOneByteHeaderExtend_Priority_Ext::GetDiscardableFlag(ext);
    // Padding needs both the priority and the discardable flag, and it is tested first: a flagged
    // FEC packet of priority 15 counts as padding, while an unflagged one counts as FEC.
    if (output.priority == kPaddingPriority && discardable)
        m_ulPaddingSize += size;
    else if (IsFecPayloadType(pt))
        m_ulFecSize += size;
    else
        m_ulDataSize += size;
    ++m_nSentPacketNum;

    // The first packet only opens the window; the reset also clears the bytes just counted for it.
    if (m_ulLastTraceTime == 0) {
        ResetWindow(ts);
        return;
    }
    // Unsigned subtraction survives the wrap of the clock: from 0xFFFFFF00 to 0x00000400 is 1280
    // ms. A timestamp older than the start gives a huge value instead and falls into the stale
    // case below.
    const uint32_t elapsed = ts - m_ulLastTraceTime;
    // With nothing but padding the window stays open, because the FEC share below would divide by
    // zero. The sum is made in 64 bits so that it cannot wrap to 0.
    if (elapsed <= kWindowMs || static_cast<uint64_t>(m_ulFecSize) + m_ulDataSize == 0)
        return;
    // After so long a gap the counts are dropped without a report, and measuring begins again at
    // this packet.
    if (elapsed >= kStaleWindowMs) {
        ResetWindow(ts);
        return;
    }

    const uint32_t data_rate = RateOf(m_ulDataSize, elapsed);
    const uint32_t fec_rate = RateOf(m_ulFecSize, elapsed);
    const uint32_t p0_data_rate = RateOf(m_ulP0DataSize, elapsed);
    const uint32_t padding_rate = RateOf(m_ulPaddingSize, elapsed);
    // The share leaves padding out: 20000 FEC bytes beside 80000 data bytes give 0.2.
    m_FecRendunancy = static_cast<float>(static_cast<double>(m_ulFecSize) /
                                         (static_cast<double>(m_ulFecSize) + m_ulDataSize));
    TUpLinkNetStat uplink;
    {
        // A copy taken under the lock lets the trace be formatted without holding it.
        CMvxMutexGuardT<CMvxMutex> guard(m_StatMutex);
        uplink = m_UpLinkInfo;
    }
    MVX_INFO_TRACE("[NET CONTROL]: bandwidth = " << uplink.dwEvaluateBandwidth / 1000 << "kbps"
                   << ", send_packet = " << m_nSentPacketNum << ", drop_packet = " << 0
                   << ", send_rate = " << padding_rate + data_rate + fec_rate << ", drop_rate = " << 0
                   << ", p0_data_rate = " << p0_data_rate << ", padding_rate = " << padding_rate
                   << ", fec_redundancy=" << m_FecRendunancy.load() << ", m_nFecThresold=" << m_nFecThresold.load()
                   << ", m_nPaddingFecLevel = " << m_nPaddingFecLevel.load()
                   << ", m_nUplinkLossRatio=" << uplink.NetStat.loss_ratio);
    // The rates are in units of 1024 bit/s, so this brings them back to bit/s. The first average
    // includes padding, the second does not.
    m_dwAverageBw = (data_rate + fec_rate + padding_rate) * 1024;
    m_dwAverageSrcDataRate = (data_rate + fec_rate) * 1024;
    SetRequriedMinMaxBw();
    if (IMvxVideoSourceChannelNotifySink* pSink = m_pSourceChannelNotifySink)
        pSink->OnSourceBitrateStat(static_cast<int>(data_rate + fec_rate));
    if (m_pEncodeController) {
        // While padding is on, the controller gets a share worked out from the threshold instead
        // of the measured one: 5 gives 0.5, 0 gives 0.1, and -1 gives 0.
        if (!m_pPaddingStat.bPaddingFlag) {
            m_pEncodeController->SetFecRedunancy(m_FecRendunancy, false, false);
        } else {
            const int threshold = m_nFecThresold;
            const float needed = threshold != -1 ? static_cast<float>(threshold * 0.08 + 0.1) : 0.0f;
            m_pEncodeController->SetFecRedunancy(needed, false, true);
        }
    }
    // The next window starts at the packet that closed this one, whose bytes were already counted
    // above.
    ResetWindow(ts);
}

void CMvxVideoSourceChannel::OnPacketFiltered(const CMvxEncoderOutput& output, MvxFilterType type)
{
    const bool bFec = IsFecPayloadType(PayloadTypeOf(output.pDataStream, output.nTotalLen));
    // Without a controller nothing is recorded, not even the drop flag below.
    if (!m_pEncodeController || (type != MVX_PACKET_PASS && type != MVX_PACKET_DROP))
        return;
    // The length goes in without kPacketOverhead, unlike the byte counts of OnPacketSmoothed.
    m_pEncodeController->UpdateStat(output.time_stamp, type, output.nTotalLen,
                                    static_cast<unsigned char>(output.priority), bFec);
    if (type == MVX_PACKET_DROP)
        m_bSenderDropFlag = 1;
}

uint32_t CMvxVideoSourceChannel::GetPacketType(unsigned char* data, int len)
{
    if (!data)
        return MvxH264NonSPS;
    const unsigned int pt = PayloadTypeOf(data, len);
    // FEC is ruled out first, since the NAL type test below makes sense only for a media payload.
    if (pt == kXorFecPayloadType)
        return MvxXorFEC;
    if (pt == kRsFecPayloadType)
        return MvxRsFEC;
    if (len < MVX_RTP_FIXED_HEADER_SIZE)
        return MvxH264NonSPS;
    CMvxRtpPacket packet(data, len);
    // The header must end before the packet does, or the payload byte would be read past its end.
    // The low five bits hold the NAL type: 0x67 gives 7, an SPS, and 0x65 gives 5.
    if (packet.get_header_size() < len && packet.get_payload_size() > 0 &&
        (packet.get_payload_ptr()[0] & 0x1F) == kSpsNalType) {
        MVX_INFO_TRACE("GetPacketType , SPS frame.");
        return MvxH264SPS;
    }
    return MvxH264NonSPS;
}

void CMvxVideoSourceChannel::AddTraffic(uint32_t dwBytes)
{
    // OnTimer moves the index and clears slots under the same lock, so the bytes land in the slot
    // that is current.
    CMvxMutexGuardT<CMvxMutex> guard(m_StatMutex);
    m_ulTraffics[m_ulCurTrafficIndex] += dwBytes;
}

void CMvxVideoSourceChannel::TraceTrafficSlots(CTextFormator& fmt)
{
    // Call with m_StatMutex held, as OnTimer does, since it reads the slot times without locking.
    for (int i = 0; i < MVX_SOURCE_TRAFFIC_SLOTS; ++i)
        fmt << ",m_ulTrafficStartingStatTime[" << i << "] = " << m_ulTrafficStartingStatTime[i];
}

void CMvxVideoSourceChannel::OnTimer(CMvxTimer* /*pTimer*/)
{
    IMvxVideoSourceChannelNotifySink* pSink = m_pSourceChannelNotifySink;
    // With no sink the tick changes nothing, so a pending key frame request waits until one is
    // set.
    if (!pSink)
        return;

    const uint32_t ulNow = now();
    bool bReportRate = false;
    uint32_t rate = 0;
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_StatMutex);
        const uint32_t diff = ulNow - m_ulTrafficStartingStatTime[m_ulCurTrafficIndex];
        if (diff > kWindowMs - 1) {
            // A clock that went back shows as a negative difference: 5000 - 5200 is -200 when
            // signed but huge when unsigned, which is why it passes the test above.
            if (static_cast<int32_t>(diff) < 0 && CMvxTrace::instance()->GetTraceLevel() >= MVX_TRACE_LEVEL_WARNING) {
                char buf[MVX_MAX_TRACE_LEN];
                CTextFormator fmt(buf, MVX_MAX_TRACE_LEN);
                fmt << "MVX Warning: " << "CMvxVideoSourceChannel::OnTimer timer backward!!! ulNow = " << ulNow
                    << ",m_ulCurTrafficIndex = " << m_ulCurTrafficIndex;
                TraceTrafficSlots(fmt);
                fmt << ",this=" << static_cast<void*>(this);
                CMvxTrace::instance()->trace_string(MVX_TRACE_LEVEL_WARNING, buf);
            }
            const uint32_t next = (m_ulCurTrafficIndex + 1) % MVX_SOURCE_TRAFFIC_SLOTS;
            // The next slot in the ring is the one to be reused, and its old start time marks
            // where the summed period begins. It must be read before it is overwritten below.
            const uint32_t seconds = (ulNow - m_ulTrafficStartingStatTime[next]) / 1000;
            // Zero would be a division by zero. Index and slots stay as they are, so the current
            // slot goes on collecting and a later tick tries again.
            if (seconds == 0) {
                if (CMvxTrace::instance()->GetTraceLevel() >= MVX_TRACE_LEVEL_ERROR) {
                    char buf[MVX_MAX_TRACE_LEN];
                    CTextFormator fmt(buf, MVX_MAX_TRACE_LEN);
                    fmt << "MVX Error: "
                        << "CMvxVideoSourceChannel::OnTimer timer protection(ulNow - "
                           "m_ulTrafficStartingStatTime[ulNextTrafficIndex] < 1000)!!! ulNow = "
                        << ulNow << ",m_ulCurTrafficIndex = " << m_ulCurTrafficIndex
                        << ",ulNextTrafficIndex = " << next;
                    TraceTrafficSlots(fmt);
                    CMvxTrace::instance()->trace_string(MVX_TRACE_LEVEL_ERROR, buf);
                }
            } else {
                // The slot about to be reused is still part of the sum. 500000 bytes over 2900 ms
                // count as 2 whole seconds and give 250000 bytes per second.
                uint64_t sum = 0;
                for (uint32_t bytes : m_ulTraffics)
                    sum += bytes;
                rate = static_cast<uint32_t>(sum / seconds);
                m_ulCurTrafficIndex = next;
                m_ulTraffics[next] = 0;
                m_ulTrafficStartingStatTime[next] = ulNow;
                if (rate != m_dwLastBandwidth) {
                    m_dwLastBandwidth = rate;
                    bReportRate = true;
                }
            }
        }
    }
    // The sink is called after the lock is released, so a sink that calls back into the channel
    // does not meet a held mutex.
    if (bReportRate)
        pSink->OnSourceParameterChanged(m_uClientID, MVX_SOURCE_CHANNEL_BANDWIDTH, rate);

    if (m_bStartSend) {
        uint32_t res = 0;
        bool bHaveModes = false;
        {
            CMvxMutexGuardT<CMvxMutex> guard(m_cUpdateEncodeParamMutex);
            const int32_t modes = m_EncodeParam.mode_num;
            // The count is used as an index below, so a value outside the array leaves the size
            // unreported.
            if (modes >= 1 && modes <= MVX_MAX_SPATIAL_LAYER) {
                bHaveModes = true;
                // Height goes in the upper 16 bits and width in the lower: 1280x720 becomes
                // 0x02D00500.
                res = (m_EncodeParam.encode_height[modes - 1] & 0xFFFF) << 16 |
                      (m_EncodeParam.encode_width[modes - 1] & 0xFFFF);
            }
        }
        if (bHaveModes && res != m_ulEncodedResolution) {
            m_ulEncodedResolution = res;
            pSink->OnSourceParameterChanged(m_uClientID, MVX_SOURCE_CHANNEL_ENCODED_PIC_SIZE, res);
        }
    }

    // One read serves both the report and the remembered value, so a change made meanwhile is
    // found on the next tick.
    const uint32_t fps = m_dwFps;
    if (fps != m_dwLastFps) {
        pSink->OnSourceParameterChanged(m_uClientID, MVX_SOURCE_CHANNEL_INPUT_FPS, fps);
        m_dwLastFps = fps;
    }
    // Reading and clearing in one step merges requests made between ticks into one call and keeps
    // one that arrives just after.
    if (m_bKeyFrameRequested.exchange(false))
        pSink->OnKeyFrameRequested(m_uClientID);
    const uint32_t encodeFps = m_dwEncodeMaxFps;
    // Until sending starts the last value is left alone, so a change made before then is still
    // reported afterwards.
    if (m_bStartSend && encodeFps != m_dwLastEncodeMaxFps) {
        pSink->OnSourceParameterChanged(m_uClientID, MVX_SOURCE_CHANNEL_ENCODED_FPS, encodeFps);
        m_dwLastEncodeMaxFps = encodeFps;
    }
}

// Adaptive jitter buffer: packet storage, playout start and the per-pull
// decision between a stored packet, concealment, comfort noise and silence.
#include "audio/engine/AudioJitterBuffer.h"

#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "audio/engine/RtpFrame.h"
#include "audio/engine/SafeMemLib.h"
#include "audio/engine/TrvAeTrace.h"

// Keeps copies of received audio packets in a map ordered by key and hands out at most one per
// pull. InputPacket sends a packet down the primary or the redundant path, which works out its key
// and estimated play time before StoreSample keeps it. GetOutputPacket looks at the map's first
// entry and compares its sequence number with m_usLastPlaySeq to notice gaps. Once SetArrivalTime
// has been called, keys come from a time line built on arrival times, and PeekTimed and TakeTimed
// give access to the head without a due check.
#define AJB_TRACE(level, str) TRVAE_TRACE(level, "[AJB buffer]:" << str << " this=" << (const void*)this)
#define AJB_TRACE_ABOVE(threshold, level, str) \
    TRVAE_TRACE_ABOVE(threshold, level, "[AJB buffer]:" << str << " this=" << (const void*)this)

namespace {

// As the minimum size, this marks that NoteBufferSize has not run since the last report; OnTimer
// skips its report while it stands.
const uint32_t kNoPacketSinceReport = 5555;
const int32_t kMinJumpLimit = 100;
const int32_t kAdjustLimit = 200;
// SetDelay raises a smaller minimum to this value and holds the maximum between the two limits
// below, in milliseconds.
const int32_t kLowestMinDelay = 30;
const int32_t kLowestMaxDelay = 5000;
const int32_t kHighestMaxDelay = 10000;
const uint32_t kDefaultFrameInterval = 20;
// An iLBC frame of 30 ms takes 50 bytes and one of 20 ms takes 38, so the payload length tells
// them apart.
const uint32_t kIlbcLongFramePayload = 50;

// A packet's length as the RTP readers take it.
int AsLength(uint32_t ulLen)
{
    // A length that does not fit an int becomes 0 rather than negative, and MarkerOf then finds no
    // marker.
    return ulLen > 0x7FFFFFFFu ? 0 : static_cast<int>(ulLen);
}

// The marker: the top bit of the packet's second byte (false for a packet
// shorter than the fixed header).
bool MarkerOf(const BYTE* pData, int nLen)
{
    return pData && nLen >= 12 && (pData[1] & 0x80) != 0;
}

}  // namespace

// Makes its own copy of the packet, so the caller may reuse its buffer at once. If the input is
// empty or the copy cannot be allocated, the sample still exists, with a null pointer and length
// 0: the two are set together at the end.
CTrvAERTPSample::CTrvAERTPSample(const BYTE* pData, uint32_t ulDataLen, uint16_t usSequence, uint32_t ulRTPTimestamp,
                                 uint8_t ucPayload, bool bHasRtpHeader, uint32_t ulReceivedTime,
                                 uint32_t ulEstimatedPlaybackTime, uint32_t ulSampleSequence, bool bPrimaryData)
    : m_pReceivedData(nullptr),
      m_ulReceivedDataLen(0),
      m_usRTPSequence(usSequence),
      m_ulRTPTimestamp(ulRTPTimestamp),
      m_ulReceivedTime(ulReceivedTime),
      m_ulEstimatedPlaybackTime(ulEstimatedPlaybackTime),
      m_ulSampleSequence(ulSampleSequence),
      m_ucRTPPayload(ucPayload),
      m_bHasRtpHeader(bHasRtpHeader),
      m_bPrimaryData(bPrimaryData)
{
    if (!pData || !ulDataLen)
        return;
    // The extra byte holds a closing zero that m_ulReceivedDataLen does not count.
    BYTE* pCopy = new (std::nothrow) BYTE[ulDataLen + 1];
    if (!pCopy)
        return;
    std::memcpy(pCopy, pData, ulDataLen);
    pCopy[ulDataLen] = 0;
    m_pReceivedData = pCopy;
    m_ulReceivedDataLen = ulDataLen;
}

CTrvAERTPSample::~CTrvAERTPSample()
{
    delete[] m_pReceivedData;
}

bool CTrvAERTPSample::SetRTPSequence(uint16_t usSequence)
{
    m_usRTPSequence = usSequence;
    return true;
}

bool CTrvAERTPSample::SetSampleSequence(uint32_t ulSequence)
{
    m_ulSampleSequence = ulSequence;
    return true;
}

bool CTrvAERTPSample::SetReceivedTime(uint32_t ulTime)
{
    m_ulReceivedTime = ulTime;
    return true;
}

bool CTrvAERTPSample::SetEstimatedPlaybackTime(uint32_t ulTime)
{
    m_ulEstimatedPlaybackTime = ulTime;
    return true;
}

bool CTrvAERTPSample::SetRTPHeadFlag(bool bFlag)
{
    m_bHasRtpHeader = bFlag;
    return true;
}

bool CTrvAERTPSample::SetPrimarydataFlag(bool bFlag)
{
    m_bPrimaryData = bFlag;
    return true;
}

int32_t CTrvAERTPSample::SetRTPTimestamp(uint32_t ulTimestamp)
{
    m_ulRTPTimestamp = ulTimestamp;
    return 0;
}

int32_t CTrvAERTPSample::GetRTPTimestamp(uint32_t& ulTimestamp) const
{
    ulTimestamp = m_ulRTPTimestamp;
    return 0;
}

int32_t CTrvAERTPSample::SetPayloadType(uint8_t ucPayload)
{
    m_ucRTPPayload = ucPayload;
    return 0;
}

CAudioJitterBuffer::CAudioJitterBuffer()
{
    if (CreateITrvJitterPolicy(&m_pInternalPolicy) != 0 || !m_pInternalPolicy) {
        // The buffer works on without an internal policy; later calls test the pointer before they
        // use it.
        m_pInternalPolicy = nullptr;
        AJB_TRACE(CM_TRACE_LEVEL_ERROR, "can't create jitter buffer policy!");
    }
    m_TimerForPrintInfo.Schedule(this, CCmTimeValue(1.0), 0);
    AJB_TRACE(CM_TRACE_LEVEL_INFO, "CAudioJitterBuffer::CAudioJitterBuffer,  leave!");
}

CAudioJitterBuffer::~CAudioJitterBuffer()
{
    AJB_TRACE(CM_TRACE_LEVEL_INFO, "~CAudioJitterBuffer,  begin!");
    // The timer is stopped first, so that OnTimer is not called while the members are being
    // released.
    m_TimerForPrintInfo.Cancel();
    delete[] m_pPayloadInfo;
    m_pPayloadInfo = nullptr;
    if (m_pInternalPolicy)
        DestoryITrvJitterPolicy(m_pInternalPolicy);
    m_pInternalPolicy = nullptr;
    // The external policy is only forgotten, not destroyed: it belongs to whoever set it and must
    // live as long as it is used here.
    m_pExternalPolicy = nullptr;
    // Samples still stored are freed here. Those handed out earlier have left the map and are the
    // caller's to delete.
    for (auto& entry : m_sampleMap)
        delete entry.second;
    m_sampleMap.clear();
    AJB_TRACE(CM_TRACE_LEVEL_INFO, "~CAudioJitterBuffer,  end!");
}

// Gives milliseconds from the clock set by SetClock, or else from the system time. The value is
// cut to 32 bits and wraps about every 49.7 days, so two such times are compared by their signed
// 32-bit difference: 5 minus 4294967290 gives 11.
uint32_t CAudioJitterBuffer::GetCurrentMs()
{
    if (m_pfnClock)
        return m_pfnClock(m_pClockContext);
    timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) {
        AJB_TRACE(CM_TRACE_LEVEL_ERROR, "gettimeofday error=" << errno);
        return 0;
    }
    return static_cast<uint32_t>(static_cast<uint64_t>(tv.tv_sec) * 1000u + static_cast<uint64_t>(tv.tv_usec) / 1000u);
}

void CAudioJitterBuffer::SetClock(ClockFn pfnClock, void* pContext)
{
    m_pfnClock = pfnClock;
    m_pClockContext = pContext;
}

// Replaces the payload table with a copy. Bad arguments leave the old table in place; a failed
// allocation leaves none, since the old one is freed before the new one is requested.
int32_t CAudioJitterBuffer::InitialJitterBuffer(const TrvAEPlayloadInfoPara* pPayloadInfoPara,
                                                uint32_t ulPayloadInfoParaNum)
{
    if (!pPayloadInfoPara || ulPayloadInfoParaNum == 0) {
        AJB_TRACE(CM_TRACE_LEVEL_ERROR, "CAudioJitterBuffer::InitialJitterBuffer, input para error!, pPayloadInfoPara:"
                                            << (const void*)pPayloadInfoPara << ", num:" << ulPayloadInfoParaNum);
        return TRVAE_AJB_ERROR_EMPTY_PAYLOAD_TABLE;
    }
    delete[] m_pPayloadInfo;
    m_pPayloadInfo = nullptr;
    m_ulPayloadInfoSize = 0;
    TrvAEPlayloadInfoPara* pCopy = new (std::nothrow) TrvAEPlayloadInfoPara[ulPayloadInfoParaNum];
    if (!pCopy) {
        AJB_TRACE(CM_TRACE_LEVEL_ERROR, "CAudioJitterBuffer::InitialJitterBuffer, no memory for "
                                            << ulPayloadInfoParaNum << " payload records");
        return TRVAE_ERROR_CREATE_FAILED;
    }
    for (uint32_t i = 0; i < ulPayloadInfoParaNum; ++i)
        pCopy[i] = pPayloadInfoPara[i];
    m_pPayloadInfo = pCopy;
    m_ulPayloadInfoSize = ulPayloadInfoParaNum;
    m_ulLastResetTC = GetCurrentMs();
    return 0;
}

// Stores the pointer without taking ownership. The flag decides whether this policy estimates play
// times and gives statistics. Delay changes after losses, and the reset on a new SSRC, reach it
// even while it is disabled.
int32_t CAudioJitterBuffer::SetExternalJitterPolicy(ITrvJitterPolicy* pJitterPolicy, bool bEnableExternal)
{
    m_pExternalPolicy = pJitterPolicy;
    m_bExternalPolicyEnabled = bEnableExternal;
    AJB_TRACE(CM_TRACE_LEVEL_INFO, "CAudioJitterBuffer::SetExternalJitterPolicy, policy:"
                                       << (const void*)pJitterPolicy << ", enable:" << (int)bEnableExternal);
    return 0;
}

int32_t CAudioJitterBuffer::InputPacket(const BYTE* pReceivedData, uint32_t ulDataLen, bool bHaveRtpHeader,
                                        bool bPrimaryData)
{
    int32_t rv = 0;
    // Without memory for it the packet is lost, as one the network lost,
    // with the result of a copy that could not be made.
    try {
        rv = bPrimaryData ? InputPrimaryPacket(pReceivedData, ulDataLen, bHaveRtpHeader)
                          : InputRedPacket(pReceivedData, ulDataLen, bHaveRtpHeader);
    } catch (const std::bad_alloc&) {
        return TRVAE_ERROR_CREATE_FAILED;
    }
    // Playout may start once about twice the average delay is stored, even before the head's
    // estimated time. An average of 60 ms with 20 ms frames gives 2 * 60 / 20 = 6 packets. The
    // test also runs after a refused packet, but not after a failed allocation.
    if (!m_bHasPlayed && m_pInternalPolicy && m_ulFrameInterVal) {
        const uint32_t ulStartCount = 2u * static_cast<uint32_t>(m_pInternalPolicy->GetAverageDelay()) / m_ulFrameInterVal;
        if (m_sampleMap.size() >= ulStartCount)
            m_bHasPlayed = true;
    }
    AJB_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO, "CAudioJitterBuffer::InputPacket, buffersize:"
                                                 << (uint32_t)m_sampleMap.size() << ", m_bHasPlayed:" << (int)m_bHasPlayed
                                                 << ", rv:" << rv);
    return rv;
}

// Gives the step from the last key to this packet's key. Sequence numbers wrap at 16 bits, so the
// timestamp decides the direction. Last 65535 and now 0 with a later timestamp gives 0 - 65535 +
// 65536 = 1. Last 0 and now 65535 with an earlier timestamp gives 65535 - 0 - 65536 = -1. An equal
// timestamp counts as forward.
int32_t CAudioJitterBuffer::KeyDistance(uint16_t usSequence, uint32_t ulTimestamp) const
{
    const int32_t s = usSequence;
    const int32_t k = static_cast<int32_t>(m_ulInsertMapSeq & 0xFFFF);
    // Timestamps are compared across their own 32-bit wrap too: a stream
    // whose timestamp wraps keeps going forward.
    if (static_cast<int32_t>(ulTimestamp - m_ulPreRecvFrameTimestamp) >= 0)
        return s >= k ? s - k : s - k + 65536;
    if (s == k)
        return 0;
    return s < k ? s - k : s - k - 65536;
}

// Sets the RTP ticks per 10 ms, which is the clock rate over 100 (480 for Opus at 48000 Hz), and
// the frame length in milliseconds. An unknown type returns false and changes neither. The caller
// asks only when the type changes, so the first iLBC packet settles the frame length for those
// that follow.
bool CAudioJitterBuffer::SetPayloadTiming(uint32_t ulPayloadType, uint32_t ulPayloadLen)
{
    switch (ulPayloadType) {
    case TRVAE_AUDIO_PAYLOAD_TYPE_G711_ULAW:
    case TRVAE_AUDIO_PAYLOAD_TYPE_G711_ALAW:
        m_ulTimestampInterval10ms = 80;
        m_ulFrameInterVal = 20;
        return true;
    case TRVAE_AUDIO_PAYLOAD_TYPE_G722:
        // RFC 3551 runs G.722 on an 8000 Hz RTP clock.
        m_ulTimestampInterval10ms = 80;
        m_ulFrameInterVal = 20;
        return true;
    case TRVAE_AUDIO_PAYLOAD_TYPE_OPUS:
        m_ulTimestampInterval10ms = 480;
        m_ulFrameInterVal = 20;
        return true;
    case TRVAE_AUDIO_PAYLOAD_TYPE_ILBC:
        m_ulTimestampInterval10ms = 80;
        m_ulFrameInterVal = ulPayloadLen >= kIlbcLongFramePayload ? 30 : 20;
        return true;
    case TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_ISAC_WB:
        m_ulTimestampInterval10ms = 160;
        m_ulFrameInterVal = 30;
        return true;
    case TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_ISAC_SWB:
        m_ulTimestampInterval10ms = 320;
        m_ulFrameInterVal = 30;
        return true;
    default:
        return false;
    }
}

void CAudioJitterBuffer::StoreSample(const BYTE* pData, uint32_t ulLen, uint16_t usSequence, uint32_t ulTimestamp,
                                     uint8_t ucPayload, bool bHaveRtpHeader, uint32_t ulNow, uint32_t ulEst,
                                     uint64_t ulKey, bool bPrimary)
{
    // The smart pointer owns the sample until the map has it. If emplace throws for want of
    // memory, or finds the key taken, the sample is freed; InputPacket turns the exception into an
    // error code.
    std::unique_ptr<CTrvAERTPSample> pSample(new CTrvAERTPSample(pData, ulLen, usSequence, ulTimestamp, ucPayload,
                                                                 bHaveRtpHeader, ulNow, ulEst,
                                                                 static_cast<uint32_t>(ulKey), bPrimary));
    if (m_sampleMap.emplace(ulKey, pSample.get()).second)
        pSample.release();
    // The signed difference keeps the later of the two times even when one lies past the 32-bit
    // wrap.
    if (static_cast<int32_t>(ulEst - m_ulMaxEstPlayTime) > 0)
        m_ulMaxEstPlayTime = ulEst;
}

// Widens the minimum and maximum of the current report period; OnTimer starts them afresh after
// tracing them.
void CAudioJitterBuffer::NoteBufferSize()
{
    const uint32_t ulCount = static_cast<uint32_t>(m_sampleMap.size());
    m_BufferSizeInfo.ulCurrentBufferSize.store(ulCount);
    if (ulCount > m_BufferSizeInfo.ulMaxBufferSize.load())
        m_BufferSizeInfo.ulMaxBufferSize.store(ulCount);
    if (ulCount < m_BufferSizeInfo.ulMinBufferSize.load())
        m_BufferSizeInfo.ulMinBufferSize.store(ulCount);
}

// Tells both policies, whether or not the external one is enabled, while SetDelay tells at most
// one.
void CAudioJitterBuffer::InformPoliciesOfDelay()
{
    if (m_pInternalPolicy)
        m_pInternalPolicy->SetDelay(m_nMinDelay, m_nMaxDelay);
    if (m_pExternalPolicy)
        m_pExternalPolicy->SetDelay(m_nMinDelay, m_nMaxDelay);
}

// Resets for a sequence jump, a new SSRC or a new payload type come first, because the policy call
// and the key after them rely on the state they leave. A result of 0 does not mean the packet was
// kept: one that is late, or whose key is taken, is dropped with the same result.
int32_t CAudioJitterBuffer::InputPrimaryPacket(const BYTE* pData, uint32_t ulLen, bool bHaveRtpHeader)
{
    const uint32_t ulNow = GetCurrentMs();
    uint32_t ulEst = ulNow + static_cast<uint32_t>(m_nMinDelay);
    uint16_t usSequence = 0;
    uint32_t ulTimestamp = 0;
    uint8_t ucPayload = 0;
    uint32_t ulSsrc = 0;
    uint64_t ulKey = 0;

    if (!bHaveRtpHeader) {
        ulKey = ++m_ulInsertMapSeq;
    } else {
        const int nLen = AsLength(ulLen);
        const int nHeader = RTP_Frame::get_header_size(pData, nLen);
        if (!nHeader) {
            AJB_TRACE(CM_TRACE_LEVEL_ERROR, "CAudioJitterBuffer::InputPrimaryPacket, packet shorter than its RTP header, len:"
                                                << ulLen);
            return TRVAE_AJB_ERROR_OUT_OF_RANGE;
        }
        usSequence = RTP_Frame::get_sequence_number(pData, nLen);
        ulTimestamp = RTP_Frame::get_timestamp(pData, nLen);
        ucPayload = static_cast<uint8_t>(RTP_Frame::get_payload_type(pData, nLen));
        ulSsrc = RTP_Frame::get_ssrc(pData, nLen);

        // A jump in the sequence numbers starts the buffer over.
        int32_t nJumpLimit = kMinJumpLimit;
        if (m_ulFrameInterVal) {
            const int32_t nScaled = 6 * static_cast<int32_t>(m_ulAverageDelay / m_ulFrameInterVal);
            if (nScaled > nJumpLimit)
                nJumpLimit = nScaled;
        }
        // Taken as a signed 16-bit value, so 65535 followed by 2 is a jump of 3 and not of -65533.
        const int32_t nJump = static_cast<int16_t>(static_cast<uint16_t>(usSequence - m_usPreRecvFrameSeq));
        // On the time line packets keep their places by time: nothing stored
        // is thrown away for a new sender or numbering.
        if (!m_bTimeline && !m_sampleMap.empty() && std::abs(nJump) >= nJumpLimit) {
            AJB_TRACE(CM_TRACE_LEVEL_WARNING, "reset jitter buffer! minutes since last reset:"
                                                  << (ulNow - m_ulLastResetTC) / 60000u << ", rtpSequence:" << usSequence
                                                  << ", previous:" << m_usPreRecvFrameSeq);
            Empty();
            m_ulLastResetTC = ulNow;
        }

        // A new sender's sequence numbers and timestamps have no relation to the last one's, so
        // the key base, the policies, playout and the time line's anchor begin again.
        if (ulSsrc != m_ulLastSSRCid) {
            m_bFirstFrameComing = false;
            if (m_pExternalPolicy)
                m_pExternalPolicy->Reset();
            if (m_pInternalPolicy)
                m_pInternalPolicy->Reset();
            AJB_TRACE(CM_TRACE_LEVEL_WARNING, "CAudioJitterBuffer::InputPrimaryPacket, ssrc:"
                                                  << ulSsrc << ", last ssrc:" << m_ulLastSSRCid.load() << ", so reset!");
            m_nAdjustPlayTime = 0;
            if (!m_bTimeline)
                Empty();
            m_bHasPlayed = false;
            m_usLastPlaySeq = 0;
            m_ulLastResetTC = ulNow;
            m_ulLastSSRCid = ulSsrc;
            m_bAnchored = false;
        }

        if (static_cast<int32_t>(ucPayload) != m_payLoadType) {
            // The timing must be set before the policy is called below, as that call takes the
            // ticks per 10 ms. An unknown type is refused before m_payLoadType changes, so the
            // next packet of that type is tested again.
            if (!SetPayloadTiming(ucPayload, static_cast<uint32_t>(nLen - nHeader))) {
                AJB_TRACE(CM_TRACE_LEVEL_ERROR, "unkonw rtp packet:" << (uint32_t)ucPayload);
                return TRVAE_AJB_ERROR_UNKNOWN_PAYLOAD;
            }
            m_payLoadType = ucPayload;
            m_nAdjustPlayTime = 0;
            m_bFirstFrameComing = false;
            m_ulLastResetTC = ulNow;
            if (!m_bTimeline)
                Empty();
            m_bAnchored = false;
            m_bHasPlayed = false;
            m_usLastPlaySeq = 0;
            AJB_TRACE(CM_TRACE_LEVEL_WARNING, "payload:" << (uint32_t)ucPayload << " changed");
            // The test keeps 0 out of the division. A maximum delay of 5000 ms with 20 ms frames
            // gives 250 packets.
            if (m_ulFrameInterVal > 0 && m_ulFrameInterVal <= 100)
                m_nMaxBufferSize = m_nMaxDelay / static_cast<int32_t>(m_ulFrameInterVal);
        }

        const BOOL bMarker = MarkerOf(pData, nLen) ? TRUE : FALSE;
        if (m_pExternalPolicy && m_bExternalPolicyEnabled)
            m_pExternalPolicy->JitterPolicy(ulSsrc, m_ulTimestampInterval10ms, ulNow, usSequence, ulTimestamp, bMarker,
                                            ulEst);
        else if (m_pInternalPolicy)
            m_pInternalPolicy->JitterPolicy(ulSsrc, m_ulTimestampInterval10ms, ulNow, usSequence, ulTimestamp, bMarker,
                                            ulEst);

        // The first packet sets the key base and later ones add their distance, so keys go on
        // counting where sequence numbers wrap. 65535 followed by 0 gives key 65536; a late 65534
        // after that has distance -2, gets key 65534 and sorts before both.
        if (!m_bFirstFrameComing) {
            m_ulInsertMapSeq = usSequence;
            m_bFirstFrameComing = true;
            m_ulLastSSRCid = ulSsrc;
        } else {
            const int32_t d = KeyDistance(usSequence, ulTimestamp);
            m_ulInsertMapSeq += static_cast<uint32_t>(d);
            // Losses seen while redundancy flows: keep more in the buffer.
            if (m_bRedEnabled && ((d >= 2 && d <= 10) || d < 0)) {
                // The minimum delay is only ever raised here. With 20 ms frames, d = -1 has
                // multiple 2 and asks for 2 * 2 * 20 = 80 ms; from d = -3 downwards the multiple
                // stays at 4, so 160 ms is the most. A forward gap counts from d = 7 and asks for
                // 40 ms.
                const int32_t nFrame = static_cast<int32_t>(m_ulFrameInterVal);
                const int32_t nMultiple = d > 0 ? d : (1 - d < 4 ? 1 - d : 4);
                if (d < 0 && 2 * nMultiple * nFrame > m_nMinDelay)
                    m_nMinDelay = 2 * nMultiple * nFrame;
                if (d >= 7 && 2 * nFrame > m_nMinDelay)
                    m_nMinDelay = 2 * nFrame;
                AJB_TRACE(CM_TRACE_LEVEL_WARNING, "it has packet lost, twoFrameSeDiff:"
                                                      << d << ", multiple:" << nMultiple << ", m_nMinDelay:" << m_nMinDelay);
                InformPoliciesOfDelay();
            }
        }
        ulKey = m_ulInsertMapSeq;
        if (m_bTimeline) {
            // Must run before the play time is computed, since it may change the clock rate and
            // drop the anchor.
            NoteTimestampClock(usSequence, ulTimestamp, static_cast<uint32_t>(nLen - nHeader));
            ulEst = TimelinePlayTime(ulTimestamp, true);
            // The play time fills the upper 32 bits and a running count the lower ones, so packets
            // sort by time, and two with the same time by arrival.
            ulKey = (static_cast<uint64_t>(ulEst) << 32) | ++m_ulTimelineCount;
        }
    }

    uint64_t ulSameKey = 0;
    // A primary packet takes the place of a stored one with its timestamp, such as a redundant
    // copy. This has to come before the key test below, which would refuse the primary while the
    // copy holds its key.
    FindSameTimestamp(ulTimestamp, ulSameKey, true);

    // With 100 as the last sequence played, 91 to 99 are dropped as late. On the time line this
    // test is off. The bookkeeping at the end runs for a dropped packet as well.
    const int32_t nBehind = static_cast<int16_t>(static_cast<uint16_t>(usSequence - m_usLastPlaySeq));
    const bool bBehind = !m_bTimeline && m_bHasPlayed && nBehind >= -9 && nBehind <= -1;
    if (m_sampleMap.count(ulKey) || bBehind) {
        if (bBehind && !m_sampleMap.count(ulKey))
            ++m_ulLatePackets;
        AJB_TRACE(CM_TRACE_LEVEL_WARNING, "not input this packet, rtpSequence:"
                                              << usSequence << ", key:" << ulKey << ", last play seq:" << m_usLastPlaySeq);
    } else {
        if (!m_sampleMap.empty()) {
            // With a frame length of 0 the product below would be 0, and a full buffer would go
            // unnoticed.
            if (m_ulFrameInterVal == 0)
                m_ulFrameInterVal = kDefaultFrameInterval;
            if (static_cast<int64_t>(m_sampleMap.size()) * m_ulFrameInterVal >= m_nMaxDelay) {
                // Room is made in one go instead of packet by packet. 250 packets of 20 ms reach a
                // maximum of 5000 ms, and 250 / 5 + 1 = 51 of them are removed.
                const int32_t nRemove = m_nMaxBufferSize / 5 + 1;
                for (int32_t i = 0; i < nRemove; ++i)
                    RemoveFirstPacket();
            }
        } else if (!m_bTimeline && static_cast<int32_t>(ulEst - ulNow) < m_nMinDelay) {
            // A packet entering an empty buffer waits at least the minimum delay, which gives
            // those behind it time to arrive.
            ulEst = ulNow + static_cast<uint32_t>(m_nMinDelay);
            AJB_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO, "CAudioJitterBuffer::InputPrimaryPacket, estimate raised to "
                                                         << ulEst);
        }
        StoreSample(pData, ulLen, usSequence, ulTimestamp, ucPayload, bHaveRtpHeader, ulNow, ulEst, ulKey, true);
    }

    if (m_pInternalPolicy)
        m_ulAverageDelay = static_cast<uint32_t>(m_pInternalPolicy->GetAverageDelay());
    AJB_TRACE_ABOVE(0, CM_TRACE_LEVEL_INFO, "CAudioJitterBuffer::InputPrimaryPacket, input, *ssrc:"
                                                << ulSsrc << ", seq:" << usSequence << ", ts:" << ulTimestamp
                                                << ", pt:" << (uint32_t)ucPayload << ", key:" << ulKey << ", now:" << ulNow
                                                << ", est:" << ulEst << ", size:" << (uint32_t)m_sampleMap.size()
                                                << ", avg delay:" << m_ulAverageDelay.load());
    // These are updated last because the jump, the key distance and the clock check above compare
    // with the packet before.
    m_ulPreRecvFrameTC = ulNow;
    m_ulPreRecvFrameTimestamp = ulTimestamp;
    m_usPreRecvFrameSeq = usSequence;
    m_ulMapLastEstPlayTime = ulEst;
    NoteBufferSize();
    return 0;
}

// Stores a redundant copy of a packet that is missing. It does not start or reset a stream: SSRC
// and payload type must match the current ones. The key is measured from m_ulInsertMapSeq without
// moving it, so primary packets stay the reference.
int32_t CAudioJitterBuffer::InputRedPacket(const BYTE* pData, uint32_t ulLen, bool bHaveRtpHeader)
{
    // Set even when the copy is then refused, as it turns on the loss handling in
    // InputPrimaryPacket.
    m_bRedEnabled = true;
    if (m_sampleMap.empty() || !bHaveRtpHeader || !m_bFirstFrameComing)
        return TRVAE_AJB_ERROR_RED_REFUSED;
    const int nLen = AsLength(ulLen);
    if (!RTP_Frame::get_header_size(pData, nLen)) {
        AJB_TRACE(CM_TRACE_LEVEL_ERROR, "CAudioJitterBuffer::InputRedPacket, packet shorter than its RTP header, len:"
                                            << ulLen);
        return TRVAE_AJB_ERROR_OUT_OF_RANGE;
    }
    const uint32_t ulSsrc = RTP_Frame::get_ssrc(pData, nLen);
    const uint8_t ucPayload = static_cast<uint8_t>(RTP_Frame::get_payload_type(pData, nLen));
    if (ulSsrc != m_ulLastSSRCid || static_cast<int32_t>(ucPayload) != m_payLoadType)
        return TRVAE_AJB_ERROR_RED_REFUSED;

    const uint32_t ulNow = GetCurrentMs();
    uint32_t ulEst = ulNow + static_cast<uint32_t>(m_nMinDelay);
    if (m_pInternalPolicy)
        ulEst = ulNow + static_cast<uint32_t>(m_pInternalPolicy->GetAverageDelay());
    else if (m_pExternalPolicy)
        ulEst = ulNow + static_cast<uint32_t>(m_pExternalPolicy->GetAverageDelay());

    const uint16_t usSequence = RTP_Frame::get_sequence_number(pData, nLen);
    const uint32_t ulTimestamp = RTP_Frame::get_timestamp(pData, nLen);
    uint64_t ulSameKey = 0;
    // Here the stored packet wins, whereas a primary one replaces it.
    if (FindSameTimestamp(ulTimestamp, ulSameKey, false))
        return 0;

    uint64_t ulKey = m_ulInsertMapSeq + static_cast<uint32_t>(KeyDistance(usSequence, ulTimestamp));
    if (m_bTimeline) {
        // Passing false keeps a redundant copy from moving the time line's anchor.
        ulEst = TimelinePlayTime(ulTimestamp, false);
        ulKey = (static_cast<uint64_t>(ulEst) << 32) | ++m_ulTimelineCount;
    }
    // With 10 as the last sequence played, 11 can still be stored, while 10 and 9 have had their
    // turn.
    const int32_t nAhead = static_cast<int16_t>(static_cast<uint16_t>(usSequence - m_usLastPlaySeq));
    if (!m_sampleMap.count(ulKey) && nAhead >= 1) {
        StoreSample(pData, ulLen, usSequence, ulTimestamp, ucPayload, true, ulNow, ulEst, ulKey, false);
        AJB_TRACE_ABOVE(0, CM_TRACE_LEVEL_INFO, "CAudioJitterBuffer::InputRedPacket, input rtpSSRC:"
                                           << ulSsrc << ", seq:" << usSequence << ", ts:" << ulTimestamp
                                           << ", key:" << ulKey);
    }
    NoteBufferSize();
    return 0;
}

// Makes the decision for one pull. A returned packet has left the map and belongs to the caller,
// who must delete it; with a type other than NORMAL the result is null. Apart from a resume after
// running dry, the head's estimated time matters only until m_bHasPlayed is set; from then on
// heads play in sequence at the pace of the pulls.
CTrvAERTPSample* CAudioJitterBuffer::GetOutputPacket(TRVAE_AJB_GET_FRAME_TYPE& type)
{
    type = TRVAE_AJB_GET_FRAME_TYPE_ZERO;
    // An SSRC of 0 is read as no stream yet.
    if (m_ulLastSSRCid == 0)
        return nullptr;

    const uint32_t ulNow = GetCurrentMs();
    CTrvAERTPSample* pOut = nullptr;
    // A pull that finds nothing inside a talk spurt: what comes next takes
    // its place on the spurt's time line.
    if (m_sampleMap.empty() && m_bPlayAnchored)
        m_bResuming = true;
    if (!m_sampleMap.empty()) {
        CTrvAERTPSample* pHead = m_sampleMap.begin()->second;
        // The marker opens a talk spurt. Its packet has to wait for its own play time again, and
        // with m_bFirstPlayed cleared the sequence gap before it is not concealed.
        if (pHead->GetRTPHeadFlag() && MarkerOf(pHead->GetDataPtr(), AsLength(pHead->GetDataLen()))) {
            m_bHasPlayed = false;
            m_bFirstPlayed = false;
            ForgetTimeline();
            AJB_TRACE_ABOVE(0, CM_TRACE_LEVEL_INFO, "CAudioJitterBuffer::GetOutputPacket, receive a speech start, seq:"
                                                        << pHead->GetRTPSequence());
        }
        bool bResumeDue = false;
        const bool bResume = m_bResuming && ResumeOnTimeline(ulNow, bResumeDue);
        // Read again, because ResumeOnTimeline may have deleted the packet that was the head.
        pHead = m_sampleMap.begin()->second;
        const int32_t nRtpDiff = static_cast<int16_t>(static_cast<uint16_t>(pHead->GetRTPSequence() - m_usLastPlaySeq));
        // A positive adjustment makes packets due sooner: at time 1000 with an adjustment of 40, a
        // head estimated for 1040 is due.
        const int32_t nTimeDiff =
            static_cast<int32_t>(ulNow + static_cast<uint32_t>(m_nAdjustPlayTime) - pHead->GetEstimatedPlaybackTime());
        if (bResume) {
            // Due on the time line, the head plays whatever its sequence
            // distance (what is missing before it had its time meanwhile);
            // not yet due, it waits as a head that is not due does.
            if (bResumeDue)
                m_bHasPlayed = true;
        } else if (nTimeDiff >= 0) {
            m_bHasPlayed = true;
        }
        if (bResume && !bResumeDue) {
            type = TRVAE_AJB_GET_FRAME_TYPE_ZERO;
            ++m_ulContinuePlayPLCCount;
        } else if (m_bHasPlayed) {
            // With 10 as the last played and 13 at the head, two pulls conceal 11 and 12 and the
            // next plays 13. Moving m_usLastPlaySeq by one each time is what closes the gap. From
            // the third missing frame in a row, comfort noise replaces concealment.
            if (nRtpDiff > 1 && m_bFirstPlayed && !bResume) {
                // A frame is missing ahead of the head: conceal it.
                type = TRVAE_AJB_GET_FRAME_TYPE_PLC;
                ++m_usLastPlaySeq;
                if (++m_ulContinuePlayPLCCount > 2)
                    type = TRVAE_AJB_GET_FRAME_TYPE_CNG;
                m_ulLastPLCTime = ulNow;
            } else {
                type = TRVAE_AJB_GET_FRAME_TYPE_NORMAL;
                m_bFirstPlayed = true;
                m_usLastPlaySeq = pHead->GetRTPSequence();
                m_ulLastPlayedEstTime = pHead->GetEstimatedPlaybackTime();
                m_sampleMap.erase(m_sampleMap.begin());
                pOut = pHead;
                m_ulContinuePlayPLCCount = 0;
                m_bResuming = false;
                // Several frames may be taken in one pull: a packet starts
                // playing when the one before it ends, at most a frame after
                // now, and not before now.
                uint32_t ulTimestamp = 0;
                pHead->GetRTPTimestamp(ulTimestamp);
                int32_t nStart = 0;
                // Uses the previous anchor, so it must come before the lines below replace it. If
                // two packets 20 ms apart are taken at time 1000 and the first is anchored at
                // 1000, the second has its slot 20 ms ahead and is anchored at 1020.
                if (m_bPlayAnchored && pHead->GetRTPHeadFlag())
                    nStart = std::clamp(SlotOffset(ulTimestamp, ulNow), 0, static_cast<int32_t>(m_ulFrameInterVal));
                // An anchor needs a known tick rate, because SlotOffset divides by it.
                m_bPlayAnchored = pHead->GetRTPHeadFlag() && m_ulTimestampInterval10ms != 0;
                m_ulPlayAnchorMs = ulNow + static_cast<uint32_t>(nStart);
                m_ulPlayAnchorTs = ulTimestamp;
            }
        } else {
            type = TRVAE_AJB_GET_FRAME_TYPE_ZERO;
            ++m_ulContinuePlayPLCCount;
        }
    }
    // Nothing to play first becomes comfort noise; the test below makes it silence if no packet
    // has played since the last start. A head that is not due was already counted above, so such a
    // pull adds 2 to the count.
    if (type == TRVAE_AJB_GET_FRAME_TYPE_ZERO) {
        type = TRVAE_AJB_GET_FRAME_TYPE_CNG;
        ++m_ulContinuePlayPLCCount;
    }
    if (!m_bFirstPlayed)
        type = TRVAE_AJB_GET_FRAME_TYPE_ZERO;
    // When the buffer runs dry after a played packet, the third empty pull still gives comfort
    // noise but clears these flags, and the fourth gives silence.
    if (m_sampleMap.empty() && m_ulContinuePlayPLCCount > 2) {
        m_bHasPlayed = false;
        m_bFirstPlayed = false;
    }
    if (type != TRVAE_AJB_GET_FRAME_TYPE_ZERO)
        m_ulLastNotZeroTime = ulNow;
    if (pOut)
        m_ulDryPulls = 0;
    else if (m_bResuming)
        ++m_ulDryPulls;
    AJB_TRACE_ABOVE(0, CM_TRACE_LEVEL_INFO, " CAudioJitterBuffer::GetOutputPacket , *ssrc:"
                                                << m_ulLastSSRCid.load() << ", rType(0:N, 1: P, 2: Z,3 :C):" << (int)type
                                                << ", last play seq:" << m_usLastPlaySeq << ", size:"
                                                << (uint32_t)m_sampleMap.size() << ", now:" << ulNow
                                                << ", last plc:" << m_ulLastPLCTime << ", last not zero:"
                                                << m_ulLastNotZeroTime << ", max est:" << m_ulMaxEstPlayTime
                                                << ", last played est:" << m_ulLastPlayedEstTime);
    return pOut;
}

// Turns ticks since the anchor into milliseconds: 960 ticks at 480 per 10 ms put the slot 20 ms
// after the anchor, and 5 ms past the anchor the result is 15. The tick rate must not be 0, which
// holds while m_bPlayAnchored is set.
int32_t CAudioJitterBuffer::SlotOffset(uint32_t ulTimestamp, uint32_t ulNow) const
{
    const int64_t nTicks = static_cast<int32_t>(ulTimestamp - m_ulPlayAnchorTs);
    const int64_t nSlot = nTicks * 10 / static_cast<int64_t>(m_ulTimestampInterval10ms);
    // Milliseconds from now to the slot, negative once it has passed.
    return static_cast<int32_t>(nSlot - static_cast<int32_t>(ulNow - m_ulPlayAnchorMs));
}

// Decides whether the head carries on the old spurt after the buffer ran dry. On false the caller
// treats the head as at a normal start; on true bDue says whether it plays in this pull or waits.
// The map must not be empty, and its head may be another packet afterwards.
bool CAudioJitterBuffer::ResumeOnTimeline(uint32_t ulNow, bool& bDue)
{
    bDue = false;
    const CTrvAERTPSample* pHead = m_sampleMap.begin()->second;
    uint32_t ulTimestamp = 0;
    pHead->GetRTPTimestamp(ulTimestamp);
    const int32_t nHeadOffset = m_bPlayAnchored && pHead->GetRTPHeadFlag() ? SlotOffset(ulTimestamp, ulNow) : 0;
    // The window counts in frames pulled too: a consumer that pulls faster
    // than the frames play (a device not held to real time) is no listener
    // who heard the gap go by.
    const uint32_t ulWindowFrames = static_cast<uint32_t>(kResumeWindowMs) / (m_ulFrameInterVal ? m_ulFrameInterVal : 1);
    if (!m_bPlayAnchored || !pHead->GetRTPHeadFlag() || nHeadOffset > kResumeWindowMs ||
        nHeadOffset < -kResumeWindowMs || m_ulDryPulls > ulWindowFrames) {
        // Dry too long, or the stream moved on: playout starts over.
        ForgetTimeline();
        return false;
    }
    // A head whose follower is due already had its time: it goes, counted
    // late, and the spurt goes on with the packet whose time it is.
    for (auto second = std::next(m_sampleMap.begin()); second != m_sampleMap.end();
         second = std::next(m_sampleMap.begin())) {
        if (!second->second->GetRTPHeadFlag())
            break;
        second->second->GetRTPTimestamp(ulTimestamp);
        if (SlotOffset(ulTimestamp, ulNow) > 0)
            break;
        // A head goes only while another packet follows it, so the map is not emptied. With slots
        // at -35, -15 and 5 ms from now, the first is dropped because the second is due; the
        // second stays because the third is not, and it is due itself.
        CTrvAERTPSample* pLate = m_sampleMap.begin()->second;
        m_sampleMap.erase(m_sampleMap.begin());
        m_usLastPlaySeq = pLate->GetRTPSequence();
        ++m_ulLatePackets;
        AJB_TRACE_ABOVE(0, CM_TRACE_LEVEL_INFO, "CAudioJitterBuffer::GetOutputPacket, late after running dry, seq:"
                                                    << m_usLastPlaySeq << ", late so far:" << m_ulLatePackets.load());
        delete pLate;
    }
    m_sampleMap.begin()->second->GetRTPTimestamp(ulTimestamp);
    bDue = SlotOffset(ulTimestamp, ulNow) <= 0;
    NoteBufferSize();
    return true;
}

// Clears the playout side of the time line. The anchor for arrivals, m_bAnchored, is separate and
// stays.
void CAudioJitterBuffer::ForgetTimeline()
{
    m_bPlayAnchored = false;
    m_bResuming = false;
    m_ulDryPulls = 0;
}

// Call this before InputPacket for each packet, as TimelinePlayTime reads the arrival time stored
// here. The first call also switches keys and play times to the time line, and neither Reset() nor
// Empty() switches back.
void CAudioJitterBuffer::SetArrivalTime(uint32_t arrivalMs)
{
    m_bTimeline = true;
    m_ulArrival = arrivalMs;
}

void CAudioJitterBuffer::NoteTimestampClock(uint16_t usSequence, uint32_t ulTimestamp, uint32_t ulPayloadLen)
{
    // G.722 is specified on an 8000 Hz RTP clock, but many senders count its
    // 16000 Hz samples. One payload byte is one tick of the 8000 Hz clock:
    // the step between two packets of the stream tells which clock it runs.
    const uint32_t ulPrevLen = m_ulPrevPayloadLen;
    // Noted before the early returns, so the next packet is always compared with this one.
    m_ulPrevPayloadLen = ulPayloadLen;
    if (m_payLoadType != TRVAE_AUDIO_PAYLOAD_TYPE_G722 || ulPrevLen == 0 || ulPrevLen != ulPayloadLen)
        return;
    const int32_t nSeq = static_cast<int16_t>(static_cast<uint16_t>(usSequence - m_usPreRecvFrameSeq));
    const int64_t nTicks = static_cast<int32_t>(ulTimestamp - m_ulPreRecvFrameTimestamp);
    if (nSeq == 0 || nSeq < -3 || nSeq > 3)
        return;
    uint32_t ulInterval = m_ulTimestampInterval10ms;
    // For 160-byte payloads, a step of 160 ticks means 8000 Hz, or 80 ticks per 10 ms, and a step
    // of 320 means 16000 Hz. nSeq scales the step, so up to two packets may be missing in between.
    // Any other step leaves the clock as it is.
    if (nTicks == static_cast<int64_t>(nSeq) * ulPrevLen)
        ulInterval = 80;
    else if (nTicks == static_cast<int64_t>(nSeq) * 2 * ulPrevLen)
        ulInterval = 160;
    if (ulInterval != m_ulTimestampInterval10ms) {
        AJB_TRACE(CM_TRACE_LEVEL_INFO, "G.722 RTP clock of " << ulInterval * 100 << " Hz");
        m_ulTimestampInterval10ms = ulInterval;
        // The old anchor's times were counted at the other rate, so the packet at hand has to set
        // a new one.
        m_bAnchored = false;
    }
}

// Places a packet by its timestamp relative to the anchor. If the anchor arrived at 5000, a packet
// 960 ticks later at 480 per 10 ms gets 5020, even if it arrived a little off that time. Once the
// difference exceeds kTimelineReanchorMs, the packet becomes the new anchor at its arrival time.
// With bMayStartSpurt false the anchor is left alone, and the arrival time is used only if there
// is none.
uint32_t CAudioJitterBuffer::TimelinePlayTime(uint32_t ulTimestamp, bool bMayStartSpurt)
{
    if (m_bAnchored && m_ulTimestampInterval10ms != 0) {
        const int64_t nTicks = static_cast<int32_t>(ulTimestamp - m_ulAnchorTimestamp);
        const int64_t nAt = static_cast<int64_t>(m_ulAnchorArrival) + nTicks * 10 / m_ulTimestampInterval10ms;
        const int64_t nOff = nAt - static_cast<int64_t>(m_ulArrival);
        if (!bMayStartSpurt || (nOff <= kTimelineReanchorMs && nOff >= -kTimelineReanchorMs))
            return static_cast<uint32_t>(nAt);
    }
    if (!bMayStartSpurt)
        return m_ulArrival;
    m_bAnchored = true;
    m_ulAnchorArrival = m_ulArrival;
    m_ulAnchorTimestamp = ulTimestamp;
    return m_ulArrival;
}

// Does not test whether the head is due. The packet still belongs to the buffer, so the pointer
// holds only until the packet is taken or removed.
CTrvAERTPSample* CAudioJitterBuffer::PeekTimed()
{
    return m_sampleMap.empty() ? nullptr : m_sampleMap.begin()->second;
}

// Passes the head to the caller, who must delete it. m_usLastPlaySeq moves along, so a redundant
// copy of this packet is no longer stored.
CTrvAERTPSample* CAudioJitterBuffer::TakeTimed()
{
    if (m_sampleMap.empty())
        return nullptr;
    CTrvAERTPSample* pSample = m_sampleMap.begin()->second;
    m_sampleMap.erase(m_sampleMap.begin());
    m_usLastPlaySeq = pSample->GetRTPSequence();
    m_bHasPlayed = true;
    NoteBufferSize();
    return pSample;
}

// Slot i is for sequence nStartedSequnce + i, cut to 16 bits, so 65535 is followed by 0. A slot
// whose packet is not stored or cannot be copied is left empty while the result is still 0, so
// callers have to look at pData in each slot.
int32_t CAudioJitterBuffer::GetPacketDataCopy(uint16_t nStartedSequnce, tagTrvAEFecRecoveStruct* pFecRecoveStruct,
                                              uint32_t ulStructNum)
{
    if (!pFecRecoveStruct || ulStructNum == 0) {
        AJB_TRACE(CM_TRACE_LEVEL_ERROR, "CAudioJitterBuffer::GetPacketDataCopy, no recovery slots, pFecRecoveStruct:"
                                            << (const void*)pFecRecoveStruct << ", num:" << ulStructNum);
        return TRVAE_AJB_ERROR_NO_RECOVERY_SLOTS;
    }
    for (uint32_t i = 0; i < ulStructNum; ++i) {
        tagTrvAEFecRecoveStruct& slot = pFecRecoveStruct[i];
        // Data from an earlier use is freed first, so pData must be null or an array from new[] on
        // entry. The copies made below are such arrays and belong to the slot.
        delete[] slot.pData;
        slot = tagTrvAEFecRecoveStruct();
        const uint16_t usWanted = static_cast<uint16_t>(nStartedSequnce + i);
        for (const auto& entry : m_sampleMap) {
            const CTrvAERTPSample* pSample = entry.second;
            if (!pSample->GetRTPHeadFlag() || !pSample->GetDataPtr() || pSample->GetRTPSequence() != usWanted)
                continue;
            const int nLen = AsLength(pSample->GetDataLen());
            const int nHeader = RTP_Frame::get_header_size(pSample->GetDataPtr(), nLen);
            // Asks for a complete header and at least one payload byte after it.
            if (nHeader >= RTP_Frame::kHeaderSize && nHeader < nLen) {
                const uint32_t ulPayloadLen = static_cast<uint32_t>(nLen - nHeader);
                BYTE* pCopy = new (std::nothrow) BYTE[ulPayloadLen];
                if (pCopy && memcpy_s(pCopy, ulPayloadLen, pSample->GetDataPtr() + nHeader, ulPayloadLen) == 0) {
                    slot.pData = pCopy;
                    slot.bHasRtpHeader = FALSE;
                    slot.ulDataLen = ulPayloadLen;
                    slot.usSequence = usWanted;
                } else {
                    delete[] pCopy;
                }
            } else {
                AJB_TRACE_ABOVE(19, CM_TRACE_LEVEL_ERROR, "CAudioJitterBuffer::GetPacketDataCopy, bad header size:"
                                                              << nHeader << ", len:" << nLen << ", seq:" << usWanted);
            }
            break;
        }
    }
    return 0;
}

// The map is ordered by key and not by timestamp, so the search may go through all of it. ulKey is
// 0 when nothing is found, but 0 can also be a real key; the return value is what tells.
bool CAudioJitterBuffer::FindSameTimestamp(uint32_t ulTimestamp, uint64_t& ulKey, bool bRemove)
{
    ulKey = 0;
    for (auto it = m_sampleMap.begin(); it != m_sampleMap.end(); ++it) {
        uint32_t ulStored = 0;
        it->second->GetRTPTimestamp(ulStored);
        if (ulStored != ulTimestamp)
            continue;
        ulKey = it->first;
        if (bRemove) {
            // Per-packet detail while redundancy flows.
            AJB_TRACE_ABOVE(0, CM_TRACE_LEVEL_INFO, "FindSameTimestamp, find seq:" << it->second->GetRTPSequence()
                                                                           << ", key:" << ulKey << ", removed it");
            delete it->second;
            // The iterator is invalid from here on, so the function has to return instead of going
            // on with the loop.
            m_sampleMap.erase(it);
        }
        return true;
    }
    return false;
}

// Moves m_usLastPlaySeq as if the packet had played, so that GetOutputPacket does not conceal it.
// An empty map is no error, which lets the overflow loop ask for more packets than there are.
int32_t CAudioJitterBuffer::RemoveFirstPacket()
{
    if (m_sampleMap.empty())
        return 0;
    auto head = m_sampleMap.begin();
    CTrvAERTPSample* pSample = head->second;
    m_sampleMap.erase(head);
    m_usLastPlaySeq = pSample->GetRTPSequence();
    AJB_TRACE(CM_TRACE_LEVEL_WARNING, "RemoveFirstPacket, remove seq:" << m_usLastPlaySeq);
    delete pSample;
    return 0;
}

// The value, in milliseconds, replaces the former adjustment and is not added to it. Anything
// outside -200 to 200 is refused and the former value stays.
int32_t CAudioJitterBuffer::AdjustPlaytime(int32_t nAdjustTime)
{
    if (nAdjustTime < -kAdjustLimit || nAdjustTime > kAdjustLimit) {
        AJB_TRACE(CM_TRACE_LEVEL_ERROR, "nAdjustTime[-200, 200]:" << nAdjustTime);
        return TRVAE_AJB_ERROR_OUT_OF_RANGE;
    }
    m_nAdjustPlayTime = nAdjustTime;
    AJB_TRACE(CM_TRACE_LEVEL_INFO, "m_nAdjustPlayTime change to" << m_nAdjustPlayTime);
    return 0;
}

// Values out of range are moved to the nearest limit, not refused: 10 and 20000 become 30 and
// 10000. They are kept even when there is no policy to tell and TRVAE_AJB_ERROR_NO_POLICY is
// returned.
int32_t CAudioJitterBuffer::SetDelay(int32_t nMinDelay, int32_t nMaxDelay)
{
    m_nMinDelay = nMinDelay > kLowestMinDelay - 1 ? nMinDelay : kLowestMinDelay;
    if (nMaxDelay < kLowestMaxDelay)
        m_nMaxDelay = kLowestMaxDelay;
    else if (nMaxDelay > kHighestMaxDelay)
        m_nMaxDelay = kHighestMaxDelay;
    else
        m_nMaxDelay = nMaxDelay;
    int32_t rv = 0;
    if (m_pInternalPolicy)
        m_pInternalPolicy->SetDelay(m_nMinDelay, m_nMaxDelay);
    else if (m_pExternalPolicy && m_bExternalPolicyEnabled)
        m_pExternalPolicy->SetDelay(m_nMinDelay, m_nMaxDelay);
    else
        rv = TRVAE_AJB_ERROR_NO_POLICY;
    // While the frame length is still unknown this is left out; InputPrimaryPacket sets the size
    // with the first payload type.
    if (m_ulFrameInterVal > 0 && m_ulFrameInterVal <= 100)
        m_nMaxBufferSize = m_nMaxDelay / static_cast<int32_t>(m_ulFrameInterVal);
    return rv;
}

// Frees the stored packets but leaves m_bHasPlayed, m_usLastPlaySeq and the key base alone. The
// SSRC and payload type changes in InputPrimaryPacket reset those themselves.
int32_t CAudioJitterBuffer::Empty()
{
    AJB_TRACE(CM_TRACE_LEVEL_INFO, "Empty, begine bs:" << (uint32_t)m_sampleMap.size());
    for (auto& entry : m_sampleMap)
        delete entry.second;
    m_sampleMap.clear();
    // What played before a flush is no time line for what comes after it.
    ForgetTimeline();
    AJB_TRACE(CM_TRACE_LEVEL_INFO, "Empty, end bs:" << (uint32_t)m_sampleMap.size());
    return 0;
}

int32_t CAudioJitterBuffer::Size()
{
    return static_cast<int32_t>(m_sampleMap.size());
}

int32_t CAudioJitterBuffer::GetStatus(TRVAE_AJB_BUFFER_STATUS& status)
{
    if (m_sampleMap.empty())
        status = TRVAE_AJB_BUFFER_STATUS_BUFFERING_EMPTY;
    else
        status = m_bHasPlayed ? TRVAE_AJB_BUFFER_STATUS_PLAYING : TRVAE_AJB_BUFFER_STATUS_BUFFERING_WITHDATA;
    return 0;
}

// Asks the policy that is also used to estimate play times. Without one, the caller's statistics
// are left untouched.
int32_t CAudioJitterBuffer::GetStatistics(tagTrvAEAJBStatistics& statistics)
{
    if (m_pExternalPolicy && m_bExternalPolicyEnabled)
        m_pExternalPolicy->GetJitterInformation(statistics);
    else if (m_pInternalPolicy)
        m_pInternalPolicy->GetJitterInformation(statistics);
    else
        return TRVAE_AJB_ERROR_NO_POLICY;
    return 0;
}

// Adds the wait until the head is due to the length of what is stored, which is the larger of the
// spread of the estimates and the frames' own length. A head due in 40 ms, with 3 frames of 20 ms
// and estimates 40 ms apart, gives 40 + 60 = 100. A head already due adds no wait.
int32_t CAudioJitterBuffer::GetEstimationDelay()
{
    if (m_sampleMap.empty())
        return static_cast<int32_t>(m_ulAverageDelay);
    const uint32_t ulHead = m_sampleMap.begin()->second->GetEstimatedPlaybackTime();
    const int32_t nStored = static_cast<int32_t>(m_sampleMap.size()) * static_cast<int32_t>(m_ulFrameInterVal);
    int32_t nSpan = static_cast<int32_t>(m_ulMapLastEstPlayTime - ulHead);
    if (nStored > nSpan)
        nSpan = nStored;
    const int32_t nAhead = static_cast<int32_t>(ulHead - GetCurrentMs());
    const int32_t nDelay = nAhead > 0 ? nAhead + nSpan : nSpan;
    AJB_TRACE_ABOVE(99, CM_TRACE_LEVEL_INFO, "CAudioJitterBuffer::GetEstimationDelay, lEstDelay:" << nDelay);
    return nDelay;
}

// Stored packets stay. With m_bFirstFrameComing cleared, the next primary packet sets a new key
// base, and redundant ones are refused until then.
int32_t CAudioJitterBuffer::Reset()
{
    AJB_TRACE(CM_TRACE_LEVEL_INFO, "CAudioJitterBuffer::Reset begin!");
    m_bRedEnabled = false;
    m_bFirstFrameComing = false;
    m_nAdjustPlayTime = 0;
    m_bFirstPlayed = false;
    ForgetTimeline();
    AJB_TRACE(CM_TRACE_LEVEL_INFO, "CAudioJitterBuffer::Reset end!");
    return 0;
}

// Adds up the size on each tick and reports on each fifth: sizes of 2, 4, 4, 4 and 6 add up to 20
// and average 4. If a report is skipped, the sum and the tick count grow on together, so the next
// average covers the longer period.
void CAudioJitterBuffer::OnTimer(CCmTimerWrapperID* /*aId*/)
{
    m_ulTotalStatisticsBufferSize.fetch_add(m_BufferSizeInfo.ulCurrentBufferSize.load());
    const uint32_t ulTicks = m_ulTimerCount.fetch_add(1) + 1;
    if (ulTicks % 5 != 0 || m_ulLastSSRCid == 0 || m_BufferSizeInfo.ulMinBufferSize.load() == kNoPacketSinceReport)
        return;
    AJB_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO, "CAudioJitterBuffer::OnTimer, BuffIno, ssrc :"
                                                 << m_ulLastSSRCid.load() << ", max:" << m_BufferSizeInfo.ulMaxBufferSize.load()
                                                 << ", min:" << m_BufferSizeInfo.ulMinBufferSize.load()
                                                 << ", average:" << m_ulTotalStatisticsBufferSize.load() / ulTicks
                                                 << ", m_ulAverageDelay:" << m_ulAverageDelay.load()
                                                 << ", late:" << m_ulLatePackets.load());
    m_ulTotalStatisticsBufferSize.store(0);
    m_ulTimerCount.store(0);
    m_BufferSizeInfo.ulMinBufferSize.store(kNoPacketSinceReport);
    m_BufferSizeInfo.ulMaxBufferSize.store(0);
    m_BufferSizeInfo.ulCurrentBufferSize.store(0);
}

// If the allocation fails, the caller's pointer is left null. An object made here is released with
// DestroyITrvAdaptiveJitterBuffer.
int32_t CreateITrvAdaptiveJitterBuffer(ITrvAdaptiveJitterBuffer** ppJitterBuffer)
{
    if (!ppJitterBuffer)
        return TRVAE_AJB_ERROR_NULL_ARGUMENT;
    *ppJitterBuffer = new (std::nothrow) CAudioJitterBuffer();
    if (!*ppJitterBuffer)
        return TRVAE_ERROR_CREATE_FAILED;
    return 0;
}

int32_t DestroyITrvAdaptiveJitterBuffer(ITrvAdaptiveJitterBuffer* pJitterBuffer)
{
    // Null is reported as an error here, although delete itself would accept it.
    if (!pJitterBuffer)
        return TRVAE_AJB_ERROR_NULL_ARGUMENT;
    delete pJitterBuffer;
    return 0;
}

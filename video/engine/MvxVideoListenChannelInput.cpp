// The listen channel's way in: packet checks and SSRC handling, the hand-over
// rings to the data pump thread in the split modes, the data pump step, and
// the buffered-span check that switches the temporal-layer drop levels.
#include <algorithm>
#include <iterator>
#include <new>

#include "video/engine/MvxVideoListenChannel.h"

namespace {

const uint32_t kRtpBlockSize = 1600;
// The longest input a ring takes, so that doubling its blocks for a long
// input stops there: an RTP packet cannot be longer than a UDP datagram, and
// a longer access unit would be refused by frame assembly anyway.
const uint32_t kMaxRtpInput = 0xFFFF;
const uint32_t kMaxFrameInput = CEncodedFrame::kMaxLength;
// Buffered media span (ms) above which the buffer counts as long, and how
// long (ms) a long or a short buffer must last before a drop level moves.
const int kLongBufferMs = 500;
const uint32_t kDownGradeAfterMs = 1000;
const uint32_t kUpGradeAfterMs = 3000;
const int32_t kDataPumpTimerUsec = 15000;

}  // namespace

// Posted to the data pump thread for every stored input (and every input
// refused by a full ring).
class CMvxVideoListenChannel::DataPump_ThreadEvent : public MVX_::IEvent
{
public:
    explicit DataPump_ThreadEvent(CMvxVideoListenChannel* pChannel) : MVX_::IEvent(0), m_pChannel(pChannel) {}

    int32_t OnEventFire() override
    {
        if (!m_pChannel)
            return MVX_E_POINTER;
        if (m_pChannel->m_bExitThread.load(std::memory_order_acquire))
            return MVX_S_OK;
        return m_pChannel->DataPump_Thread_Func();
    }

private:
    CMvxVideoListenChannel* m_pChannel;
};

int32_t CMvxVideoListenChannel::InputPacket(unsigned char* data, int len, uint32_t dwRecvTime, uint32_t dwPacketType)
{
    // Without memory for it the packet is lost, as one the network lost.
    try {
        return TakePacket(data, len, dwRecvTime, dwPacketType);
    } catch (const std::bad_alloc&) {
        return MVX_E_OUTOFMEMORY;
    }
}

int32_t CMvxVideoListenChannel::TakePacket(unsigned char* data, int len, uint32_t dwRecvTime, uint32_t dwPacketType)
{
    MVX_ASSERTE_RETURN(m_bInitialized, MVX_E_FAIL);
    if (dwPacketType == MVX_RTP && (!data || len <= MVX_RTP_FIXED_HEADER_SIZE))
        return MVX_E_INVALIDARG;
    MVX_ASSERTE_RETURN(dwPacketType == MVX_RTP || dwPacketType == MVX_ENCODED_FRAME, MVX_E_INVALIDARG);
    // A negative length would become a huge unsigned one further on.
    if (len < 0)
        return MVX_E_INVALIDARG;

    if (dwPacketType == MVX_RTP) {
        uint32_t ulSSRC = CMvxRtpPacket::get_ssrc(data);
        uint32_t uSourceId = GetSourceID();
        if (m_dwAppType != MVX_TRANSCODING_APP) {
            if (uSourceId != 0 && uSourceId != ulSSRC) {
                MVX_WARNING_TRACE("CMvxVideoListenChannel::InputPacket error, this channel's ssrcid="
                                  << uSourceId << ",received data from ssrcid=" << ulSSRC << ",len=" << len
                                  << ",m_lctm=" << static_cast<int>(m_lctm) << ",this=" << static_cast<void*>(this));
                return MVX_E_FAIL;
            }
        } else {
            MVX_INFO_TRACE("CMvxVideoListenChannel::InputPacket, MVX_TRANSCODING_APP, m_uSourceId="
                           << uSourceId << ", ulSSRC=" << ulSSRC);
            if (uSourceId == 0) {
                SetSourceID(ulSSRC);
            } else if (uSourceId != ulSSRC) {
                // A new stream: what the old one left is decoded first, and
                // its frames never mix with the new stream's. In the split
                // modes the pump thread works on the same frames and session
                // under this lock.
                CMvxMutexGuardT<CMvxMutex> guard(m_Lock);
                DrainFrames("CMvxVideoListenChannel::InputPacket, MVX_TRANSCODING_APP, force decode last ssrc");
                m_listFrame.Clear();
                NoteFrameCount();
                m_bNewestRtp = false;
                SetSourceID(ulSSRC);
                if (CreateRtpSession() != MVX_S_OK)
                    return MVX_E_POINTER;
            }
        }
        AnalyzeRtpPacket(data, len, dwRecvTime);
    }

    int32_t rv;
    if (m_lctm == Mvx_LCTM_Sync) {
        rv = InputReceivedData(dwPacketType, dwRecvTime, data, static_cast<uint32_t>(len));
        if (rv != MVX_S_OK)
            MVX_WARNING_TRACE("CMvxVideoListenChannel::InputPacket,InputReceivedData fail,ret="
                              << rv << ",dwPacketType=" << dwPacketType << ",dwRecvTime=" << dwRecvTime
                              << ",m_lctm=" << static_cast<int>(m_lctm) << ",this=" << static_cast<void*>(this));
    } else {
        rv = DeliverToBuffer(data, len, dwRecvTime, dwPacketType);
        if (rv != MVX_S_OK)
            MVX_WARNING_TRACE("CMvxVideoListenChannel::InputPacket,DeliverToBuffer fail,ret="
                              << rv << ",dwPacketType=" << dwPacketType << ",dwRecvTime=" << dwRecvTime
                              << ",m_lctm=" << static_cast<int>(m_lctm) << ",this=" << static_cast<void*>(this));
    }
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::AnalyzeRtpPacket(unsigned char* data, int len, uint32_t dwRecvTime)
{
    MVX_ASSERTE_RETURN(m_pRtpMonitor, MVX_E_POINTER);
    int32_t rv = m_pRtpMonitor->InputReceivedRtpData(data, len, dwRecvTime);
    m_ulTraffics[m_ulCurTrafficIndex.load(std::memory_order_relaxed) % 5].fetch_add(static_cast<uint32_t>(len),
                                                                                  std::memory_order_relaxed);
    return rv;
}

int32_t CMvxVideoListenChannel::InputReceivedData(uint32_t dwType, uint32_t dwRecvTime, unsigned char* pData,
                                                  uint32_t dwSize)
{
    if (dwType == MVX_RTP) {
        MVX_ASSERTE_RETURN(pData, MVX_E_POINTER);
        MVX_ASSERTE_RETURN(dwSize != 0, MVX_E_INVALIDARG);
    }
    MVX_ASSERTE_RETURN(dwType == MVX_RTP || dwType == MVX_ENCODED_FRAME, MVX_E_INVALIDARG);

    if (dwType == MVX_RTP) {
        if (m_bFastReading.load(std::memory_order_acquire)) {
            MVX_WARNING_TRACE("DataPump_Thread_Func, fast reading");
            return MVX_S_OK;
        }
        MVX_ASSERTE_RETURN(m_pRtpStack, MVX_E_POINTER);
        const uint32_t clock = SessionClock(dwRecvTime, pData);
        if (!IsSyncTranscoding())
            return m_pRtpStack->InputReceivedData(pData, static_cast<int>(dwSize), clock);
        NoteRecordedPacket(pData, dwSize);
        const int32_t rv = m_pRtpStack->InputReceivedData(pData, static_cast<int>(dwSize), clock);
        // Every frame this packet made due goes on; DecodeAndRender takes
        // one at a time, and removes it.
        for (size_t before = m_listFrame.size(); IsFrameDue(); before = m_listFrame.size()) {
            DecodeAndRender(false);
            if (m_listFrame.size() >= before)
                break;
        }
        return rv;
    }
    m_bFrameNeedPlayControl = false;
    MVX_ASSERTE_RETURN(m_pDecoder, MVX_E_POINTER);
    return m_pDecoder->DecodeFrame(dwRecvTime, pData, static_cast<int>(dwSize));
}

uint32_t CMvxVideoListenChannel::SessionClock(uint32_t dwRecvTime, const unsigned char* pData)
{
    // Recorded packets are read far faster than they were received: by the
    // wall clock a fast pass would keep every packet of a long recording
    // until its end. A clock of the recorded stream keeps the session to the
    // last five seconds of the stream whatever the speed. It moves on by how
    // far the recorded times or the RTP times move on, whichever is more,
    // and never back: the times a converter passes stand still or go back
    // after a pause it leaves out, while the stream's RTP times go on; and a
    // stream whose RTP times stand still still has its recorded times. An
    // RTP jump of more than ten seconds is a new start, not time gone by.
    if (!IsSyncTranscoding())
        return Now();
    const uint32_t rtp = CMvxRtpPacket::get_timestamp(pData);
    if (!m_bRecordedClock) {
        m_bRecordedClock = true;
        m_dwRecordedClock = m_dwClockRecvTime = dwRecvTime;
        m_dwClockRtpTime = rtp;
        return m_dwRecordedClock;
    }
    const int32_t byRecord = static_cast<int32_t>(dwRecvTime - m_dwClockRecvTime);
    if (byRecord > 0)
        m_dwClockRecvTime = dwRecvTime;
    const int32_t byRtp = static_cast<int32_t>(rtp - m_dwClockRtpTime) / 90;
    const int32_t kRestartMs = 10000;
    if (byRtp > 0 || byRtp < -kRestartMs)
        m_dwClockRtpTime = rtp;
    const int32_t step = std::max(byRecord, byRtp <= kRestartMs ? byRtp : 0);
    if (step > 0)
        m_dwRecordedClock += static_cast<uint32_t>(step);
    return m_dwRecordedClock;
}

void CMvxVideoListenChannel::NoteRecordedPacket(const unsigned char* pData, uint32_t dwSize)
{
    // Parity packets number themselves apart from the media.
    if (dwSize < MVX_RTP_FIXED_HEADER_SIZE || CMvxRtpPacket::get_payload_type(pData) != m_dwPayloadType)
        return;
    const uint32_t rtp = CMvxRtpPacket::get_timestamp(pData);
    const uint16_t seq = CMvxRtpPacket::get_sequence_number(pData);
    // The newest time only goes forward, but a jump back of more than ten
    // seconds is the stream starting over, not a late packet.
    const int32_t ahead = static_cast<int32_t>(rtp - m_dwNewestRtp);
    if (!m_bNewestRtp || ahead > 0 || ahead < -10000 * 90) {
        m_dwNewestRtp = rtp;
        m_bNewestRtp = true;
    }
    const uint32_t ms = rtp / 90;
    CEncodedFrame* pFrame = m_listFrame.Find(ms);
    if (!pFrame) {
        // A packet of a frame already handed on: its units are dropped as
        // they come.
        if (m_listFrame.WasHandedOn(ms) || m_listFrame.IsOvertaken(seq))
            return;
        std::unique_ptr<CEncodedFrame> pNew(new (std::nothrow) CEncodedFrame(this, ms, seq));
        MVX_ASSERTE_RETURN_VOID(pNew);
        pFrame = m_listFrame.Insert(std::move(pNew));
        NoteFrameCount();
    }
    pFrame->NotePacket(rtp, seq);
}

bool CMvxVideoListenChannel::IsFrameDue()
{
    if (m_listFrame.empty())
        return false;
    if (m_listFrame.size() > kTranscodeFrameLimit)
        return true;
    // A frame known whole has nothing left to wait for: every packet from
    // the one after the frame before to its last arrived, and the next frame
    // begins with the packet after that.
    CEncodedFrame* pOldest = m_listFrame.Oldest();
    if (m_listFrame.size() >= 2 && IsWholeFrame(pOldest)) {
        const CEncodedFrame* pNext = std::prev(m_listFrame.end(), 2)->get();
        if (pNext->HasPackets() &&
            pNext->GetLowestPacketSeq() == static_cast<uint16_t>(pOldest->GetHighestPacketSeq() + 1))
            return true;
    }
    if (!m_bNewestRtp)
        return false;
    // The oldest frame goes once any frame lies the window away from the
    // newest time: in a stream of ordinary times that is the oldest frame
    // itself; one of a stray time does not hold up the rest.
    const int32_t window = static_cast<int32_t>(kTranscodeReorderMs);
    for (const std::unique_ptr<CEncodedFrame>& pFrame : m_listFrame) {
        const std::vector<uint32_t>& stamps = pFrame->GetRtpTimeStamps();
        const uint32_t rtp = stamps.empty() ? pFrame->GetTimeStamp() * 90 : stamps.front();
        const int32_t age = static_cast<int32_t>(m_dwNewestRtp - rtp) / 90;
        if (age >= window || age <= -window)
            return true;
    }
    return false;
}

int32_t CMvxVideoListenChannel::CreateCircleBuffer(std::unique_ptr<CDirectArrayBase>& pList, uint32_t dwBlockSize,
                                                   uint32_t dwMaxSize)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_Lock);
    if (!pList) {
        pList.reset(new (std::nothrow) CDirectArrayBase(dwBlockSize ? dwBlockSize : 65536));
        MVX_ASSERTE_RETURN(pList, MVX_E_OUTOFMEMORY);
        if (!pList->InitialArray(true, 10)) {
            pList.reset();
            return MVX_E_FAIL;
        }
    }
    if (dwMaxSize != 0)
        pList->SetMaxCount(dwMaxSize);
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::SetMaxRtpBufferSize(uint32_t dwMaxSize)
{
    int32_t rv = CreateCircleBuffer(m_pReceivingRTPBuffer, kRtpBlockSize, dwMaxSize);
    MVX_ASSERTE_RETURN(rv == MVX_S_OK, MVX_E_OUTOFMEMORY);
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::DoubleRing(uint32_t dwType)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_Lock);
    std::unique_ptr<CDirectArrayBase>& ring = RingOf(dwType);
    tagPacketElemNode& record = dwType != MVX_RTP ? m_ReadingPauseBlock : m_ReadingBlock;
    std::unique_ptr<unsigned char[]>& recordBuf = dwType != MVX_RTP ? m_pReadingPauseBuf : m_pReadingBuf;

    uint32_t dwNewSize = record.dwLen * 2;
    std::unique_ptr<CDirectArrayBase> pNew;
    int32_t rv = CreateCircleBuffer(pNew, dwNewSize, 500);
    MVX_ASSERTE_RETURN(rv == MVX_S_OK && pNew, MVX_E_POINTER);
    std::unique_ptr<unsigned char[]> pNewBuf(new (std::nothrow) unsigned char[dwNewSize]);
    MVX_ASSERTE_RETURN(pNewBuf, MVX_E_POINTER);
    recordBuf = std::move(pNewBuf);
    record.pData = recordBuf.get();
    record.dwLen = dwNewSize;

    for (;;) {
        uint32_t dwRead = ring->Read(record);
        if (dwRead == 0 && !ring->CanReadingContinue())
            break;
        tagPacketElemNode moved{record.dwType, record.pData, dwRead, record.dwRecvTime, nullptr};
        if (pNew->Add(moved) != MVX_RING_STORED)
            MVX_WARNING_TRACE("CMvxVideoListenChannel::DoubleRing, element lost,dwType=" << dwType);
    }
    ring = std::move(pNew);
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::DeliverToBuffer(unsigned char* data, int len, uint32_t dwRecvTime, uint32_t dwType)
{
    MVX_ASSERTE_RETURN(m_pReceivingRTPBuffer && m_pPausedFrameBuffer && m_pDataPumpThread, MVX_E_POINTER);
    // A record without bytes would be taken for a full ring.
    if (!data || len <= 0)
        return MVX_E_INVALIDARG;
    const uint32_t dwMax = dwType == MVX_RTP ? kMaxRtpInput : kMaxFrameInput;
    if (static_cast<uint32_t>(len) > dwMax) {
        MVX_WARNING_TRACE("DeliverToBuffer " << GetSourceID() << ", input of " << len
                                             << " bytes refused, longer than " << dwMax << ", dwType=" << dwType);
        return MVX_E_INVALIDARG;
    }

    tagPacketElemNode elem{dwType, data, static_cast<uint32_t>(len), dwRecvTime, nullptr};
    for (;;) {
        std::unique_ptr<CDirectArrayBase>& ring = RingOf(dwType);
        int rc = ring->Add(elem);
        if (rc == MVX_RING_STORED && dwType == MVX_RTP)
            CheckOverTimeData(&elem);
        switch (rc) {
        case MVX_RING_STORED:
            m_bFastReading = false;
            PostReadSingal();
            return MVX_S_OK;
        case MVX_RING_FULL:
            PostReadSingal();
            m_bFastReading = true;
            return MVX_S_OK;
        case MVX_RING_GROW_FAILED:
            MVX_WARNING_TRACE("DeliverToBuffer " << GetSourceID() << ", increasing buffer fail,dwType=" << dwType);
            m_bFastReading = false;
            return MVX_S_OK;
        default:
            m_bFastReading = false;
            MVX_WARNING_TRACE("DeliverToBuffer " << GetSourceID()
                                                 << ", the size of input data is larger than buffer block, dwType="
                                                 << dwType);
            if (DoubleRing(dwType) != MVX_S_OK)
                return MVX_E_POINTER;
            break;
        }
    }
}

void CMvxVideoListenChannel::PostReadSingal()
{
    MVX_::IEventQueue* pQueue = m_pDataPumpThread ? m_pDataPumpThread->GetEventQueue() : nullptr;
    DataPump_ThreadEvent* pEvent = new (std::nothrow) DataPump_ThreadEvent(this);
    if (!pEvent)
        return;
    if (!pQueue) {
        delete pEvent;
        return;
    }
    // The queue owns the event from here on, whatever it answers.
    if (pQueue->PostEvent(pEvent) != 0)
        MVX_WARNING_TRACE("CMvxVideoListenChannel::PleaseRead, Post data arriving Event Failed");
}

int32_t CMvxVideoListenChannel::DataPump_Thread_Func()
{
    if (!m_bTimerScheduled) {
        MVX_::ITimerQueue* pTimers = m_pDataPumpThread ? m_pDataPumpThread->GetTimerQueue() : nullptr;
        if (pTimers) {
            pTimers->ScheduleTimer(this, nullptr, MVX_::CCmTimeValue(0, kDataPumpTimerUsec), 0);
            m_bTimerScheduled = true;
        }
    }
    CMvxMutexGuardT<CMvxMutex> guard(m_Lock);
    MVX_ASSERTE_RETURN(m_pReceivingRTPBuffer && m_pPausedFrameBuffer, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(m_ReadingBlock.pData && m_ReadingPauseBlock.pData, MVX_E_POINTER);
    uint32_t dwRead = m_pReceivingRTPBuffer->Read(m_ReadingBlock);
    if (dwRead)
        InputReceivedData(m_ReadingBlock.dwType, m_ReadingBlock.dwRecvTime, m_ReadingBlock.pData, dwRead);
    dwRead = m_pPausedFrameBuffer->Read(m_ReadingPauseBlock);
    if (dwRead)
        InputReceivedData(m_ReadingPauseBlock.dwType, m_ReadingPauseBlock.dwRecvTime, m_ReadingPauseBlock.pData,
                          dwRead);
    return MVX_S_OK;
}

int CMvxVideoListenChannel::GetNodeDeltaTime(const tagPacketElemNode* pNewest, const tagPacketElemNode* pOldest)
{
    if (!pNewest || !pOldest || !pNewest->pData || !pOldest->pData || pNewest->dwLen < 9 || pOldest->dwLen < 9)
        return 0;
    uint32_t a = CMvxRtpPacket::get_timestamp(pNewest->pData);
    uint32_t b = CMvxRtpPacket::get_timestamp(pOldest->pData);
    return static_cast<int32_t>(a - b) / 90;
}

void CMvxVideoListenChannel::CheckOverTimeData(tagPacketElemNode* pNode)
{
    if (!m_pReceivingRTPBuffer || m_pReceivingRTPBuffer->GetCount() < 2)
        return;
    tagPacketElemNode* pOldest = m_pReceivingRTPBuffer->getEndNode();
    if (!pOldest)
        return;
    uint32_t now = Now();
    int delta = GetNodeDeltaTime(pNode, pOldest);
    bool bT1 = m_bBufConDataDropT1Enable.load(std::memory_order_relaxed);
    bool bT2 = m_bBufConDataDropT2Enable.load(std::memory_order_relaxed);

    if (delta <= kLongBufferMs) {
        m_dwIncStartObservationTime = 0;
        if (!bT1 && !bT2)
            return;
        if (m_dwDecStartObservationTime == 0) {
            m_dwDecStartObservationTime = now;
            m_dwContinueTime = 0;
        } else {
            m_dwContinueTime = now - m_dwDecStartObservationTime;
        }
        if (m_dwContinueTime > kUpGradeAfterMs) {
            MVX_WARNING_TRACE("Circle buffer up-grade!! T1&T2=" << bT1 << "&" << bT2 << " Circle buffer number = "
                                                                << m_pReceivingRTPBuffer->GetCount()
                                                                << "  continueTime = " << m_dwContinueTime
                                                                << "  delta time = " << delta
                                                                << "  frame list buffer size = "
                                                                << GetPendingFrameCount());
            m_dwDecStartObservationTime = 0;
            m_dwContinueTime = 0;
            if (!bT1)
                m_bBufConDataDropT2Enable = false;
            m_bBufConDataDropT1Enable = false;
        }
        return;
    }

    m_dwDecStartObservationTime = 0;
    if (m_dwIncStartObservationTime == 0) {
        m_dwIncStartObservationTime = now;
        m_dwContinueTime = 0;
    } else {
        m_dwContinueTime = now - m_dwIncStartObservationTime;
    }
    if (m_dwContinueTime > kDownGradeAfterMs && !(bT1 && bT2)) {
        MVX_WARNING_TRACE("Circle buffer down-grade!! old T1&T2=" << bT1 << "&" << bT2 << " Circle buffer number = "
                                                                  << m_pReceivingRTPBuffer->GetCount()
                                                                  << "  continueTime = " << m_dwContinueTime
                                                                  << "  delta time = " << delta
                                                                  << "  frame list buffer size = "
                                                                  << GetPendingFrameCount());
        m_dwIncStartObservationTime = 0;
        m_dwContinueTime = 0;
        if (!bT2)
            m_bBufConDataDropT2Enable = true;
        else
            m_bBufConDataDropT1Enable = true;
    }
}

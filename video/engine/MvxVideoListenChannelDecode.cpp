// The listen channel's middle: NAL units from the RTP session are decrypted
// when needed and cached per frame; the oldest ready frame is popped into one
// block for the decoder or extractor, whose output goes to the notify sink or,
// as pictures, to the deliverers (at once, or paced by the render timer).
#include <algorithm>
#include <cstring>
#include <new>

#include "video/engine/MvxVideoListenChannel.h"
#include "video/rtp/SvcNAL.h"

namespace {

// Start code and the first 12 bytes of the NAL unit stay clear.
const uint32_t kClearPrefix = 16;
const uint32_t kCipherBlock = 16;
const uint32_t kLoneFrameHoldMs = 1000;
const uint32_t kStaleFrameMs = 10000;
const int32_t kPlayAheadMs = 15;

// Temporal layer of a NAL unit whose payload (start code first) has at
// least 5 bytes.
int TemporalLayerOf(const unsigned char* payload, int size)
{
    unsigned char header = payload[4];
    int nalType = header & 0x1F;
    if (nalType == 1 || nalType == 5) {
        int nri = header >> 5;
        return nri >= 2 ? 0 : (nri == 1 ? 1 : 2);
    }
    // The SVC extension header's temporal_id is in its third byte.
    if ((nalType == 14 || nalType == 20) && size >= 8)
        return CSvcNAL::GetTemporalId(payload + 4);
    return 0;
}

}  // namespace

bool CMvxVideoListenChannel::IsDataEncrypted(const unsigned char* data, uint32_t len) const
{
    return m_bEncryptEnabled && m_pEncryptEngine && data && len > kClearPrefix && (data[4] & 0x1F) != 6;
}

void CMvxVideoListenChannel::OnRTPReceivedIndication(CMvxRtpPacket& packet)
{
    MVX_ASSERTE_RETURN_VOID(packet.get_payload_ptr());
    unsigned char* payload = packet.get_payload_ptr();
    int size = packet.get_payload_size();
    if (size <= 0)
        return;
    if (size < 5)
        return;
    int nalType = payload[4] & 0x1F;
    // A unit cut short by a lost packet reaches a synchronous transcoding
    // channel when its frame goes on. Of a picture slice, the macroblocks
    // before the cut decode and the decoder conceals the rest, as a
    // standard decoder does; any other unit cut short is of no use.
    const bool broken = packet.get_packet_type() != PKT_TYPE_COMPLETE;
    if (broken && !(IsSyncTranscoding() && (nalType == 1 || nalType == 5))) {
        MVX_WARNING_TRACE("CMvxVideoListenChannel::OnRTPReceivedIndication,packet is not complete,seqence="
                          << packet.get_sequence_number() << ",payload_size=" << packet.get_packet_size()
                          << ", time_stamp=" << packet.get_timestamp() / 90);
        return;
    }
    MVX_INFO_TRACE("CMvxVideoListenChannel::OnRTPReceivedIndication Nal type = " << nalType);

    bool bT1 = m_bBufConDataDropT1Enable.load(std::memory_order_relaxed);
    bool bT2 = m_bBufConDataDropT2Enable.load(std::memory_order_relaxed);
    if (bT1 || bT2) {
        int layer = TemporalLayerOf(payload, size);
        if ((bT1 && layer != 0) || (bT2 && layer >= 2)) {
            MVX_WARNING_TRACE(
                "Circle buffer management: CMvxVideoListenChannel::OnRTPReceivedIndication,packet dropped!! "
                "Temporal_id = "
                << layer);
            return;
        }
    }
    if (nalType == 6)
        MVX_INFO_TRACE("received a SSEI layer, time_stamp=" << packet.get_timestamp());

    unsigned char* unit = payload;
    uint32_t unitLen = static_cast<uint32_t>(size);
    if (IsDataEncrypted(payload, unitLen)) {
        // The cipher takes whole blocks: of a unit cut short, the blocks
        // that arrived whole.
        uint32_t cipherLen = unitLen - kClearPrefix;
        if (broken) {
            cipherLen -= cipherLen % kCipherBlock;
            if (cipherLen == 0)
                return;
        }
        unsigned char* pClear = nullptr;
        int clearLen = 0;
        int32_t rv = m_pEncryptEngine->Decrypt(payload + kClearPrefix, static_cast<int>(cipherLen), &pClear, clearLen);
        if (rv != MVX_S_OK || !pClear || clearLen <= 0) {
            MVX_ASSERT_FAILED("(rv == MVX_S_OK && pClear && clearLen > 0)");
            if (pClear)
                m_pEncryptEngine->FreeBlock(pClear);
            return;
        }
        uint32_t needed = static_cast<uint32_t>(clearLen) + kClearPrefix;
        if (needed > m_dwDecrytBufferLen) {
            m_pDecrytBuffer.reset(new (std::nothrow) unsigned char[needed]);
            m_dwDecrytBufferLen = m_pDecrytBuffer ? needed : 0;
        }
        if (!m_pDecrytBuffer) {
            m_pEncryptEngine->FreeBlock(pClear);
            return;
        }
        memcpy(m_pDecrytBuffer.get(), payload, kClearPrefix);
        memcpy(m_pDecrytBuffer.get() + kClearPrefix, pClear, static_cast<size_t>(clearLen));
        rv = m_pEncryptEngine->FreeBlock(pClear);
        if (rv != MVX_S_OK)
            MVX_ERROR_TRACE("CMvxVideoListenChannel::OnRTPReceivedIndication,FreeBlock failed,ret="
                            << rv << ",this=" << static_cast<void*>(this));
        unit = m_pDecrytBuffer.get();
        unitLen = needed;
    }

    uint32_t timestamp = packet.get_timestamp() / 90;
    int32_t rv = m_listFrame.CachePiece(this, timestamp, unit, unitLen, packet.get_sequence_number());
    if (rv == MVX_E_OUTOFMEMORY)
        MVX_ASSERT_FAILED("(pFrame)");
    NoteFrameCount();
    // A synchronous transcoding channel hands its frames on by time, after
    // each packet (MvxVideoListenChannelInput.cpp).
    if (!IsSyncTranscoding())
        DecodeAndRender(false);
}

CEncodedFrame* CMvxVideoListenChannel::GetFirstReadyFrame(bool bforcesubmit)
{
    if (m_listFrame.empty())
        return nullptr;
    CEncodedFrame* pOldest = m_listFrame.Oldest();
    if (m_dwAppType == MVX_TRANSCODING_APP) {
        // On the caller's thread recorded input comes faster than real time,
        // so the wall-clock hold below would cut a frame at a moment that has
        // nothing to do with the stream: frames go by the stream's own time
        // (kTranscodeReorderMs), the rest at Flush. The split modes have no
        // Flush: there a later frame having begun completes the older one,
        // and a lone frame keeps the hold.
        if (bforcesubmit)
            return pOldest;
        if (m_lctm == Mvx_LCTM_Sync)
            return IsFrameDue() ? pOldest : nullptr;
        if (m_listFrame.size() >= 2)
            return pOldest;
    }
    uint32_t now = Now();
    if (!bforcesubmit) {
        if (m_dwLastDeliveredFrameTime == 0xFFFFFFFF)
            m_dwLastDeliveredFrameTime = now;
        if (m_listFrame.size() == 1 && now - m_dwLastDeliveredFrameTime <= kLoneFrameHoldMs)
            return nullptr;
    }
    m_dwLastDeliveredFrameTime = now;
    return pOldest;
}

bool CMvxVideoListenChannel::PassGate(uint32_t ts, bool& bPlayTimeSet, uint32_t& dwPlayTime)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_AvSyncLock);
    if (m_pAVSyncListenController) {
        AV_SYNC_PLAY_MODE mode = m_pAVSyncListenController->DecidePlay(AV_SYNC_MEDIA_TYPE_VIDEO,
                                                                       AV_SYNC_ID_TYPE_SOURCE_ID, GetSourceID(), ts);
        if (mode == AV_SYNC_PLAY_MODE_DROP || mode == AV_SYNC_PLAY_MODE_PLAY)
            return true;
        if (mode != AV_SYNC_PLAY_MODE_BUFFER)
            MVX_ASSERT_FAILED("(mode == AV_SYNC_PLAY_MODE_BUFFER)");
        return false;
    }
    if (!IsPlayControlEnabled())
        return true;
    if (!bPlayTimeSet) {
        m_pPlayControl->Process(ts, dwPlayTime);
        bPlayTimeSet = true;
    }
    return static_cast<int32_t>(dwPlayTime - Now()) < kPlayAheadMs;
}

void CMvxVideoListenChannel::DecodeAndRender(bool brob)
{
    CEncodedFrame* pFrame = GetFirstReadyFrame(brob);
    if (!pFrame)
        return;
    uint32_t ts = pFrame->GetTimeStamp();

    if (m_lctm != Mvx_LCTM_Split_PlaySyncAfterDecode) {
        bool bSet = pFrame->IsPlayTimeSet();
        uint32_t dwPlayTime = pFrame->GetPlayTime();
        bool bPass = PassGate(ts, bSet, dwPlayTime);
        if (bSet && !pFrame->IsPlayTimeSet())
            pFrame->SetPlayTime(dwPlayTime);
        if (!bPass)
            return;
    }
    if (!m_pFrameBlock || m_FrameBlockSize == 0) {
        MVX_ASSERT_FAILED("(m_FrameBlockSize > 0)");
        return;
    }
    if (IsSyncTranscoding()) {
        PrepareDecode(pFrame);
        if (pFrame->GetLayerCount() == 0 && !pFrame->IsOversize()) {
            MVX_WARNING_TRACE("CMvxVideoListenChannel::DecodeAndRender, no unit of the frame arrived, time_stamp="
                              << ts << ",this=" << static_cast<void*>(this));
            m_listFrame.Remove(pFrame, true);
            NoteFrameCount();
            return;
        }
    }
    if (pFrame->IsOversize()) {
        MVX_ERROR_TRACE("CMvxVideoListenChannel::DecodeAndRender, access unit of more than "
                        << CEncodedFrame::kMaxLength << " bytes refused, time_stamp=" << ts
                        << ",this=" << static_cast<void*>(this));
        m_listFrame.Remove(pFrame, true);
        NoteFrameCount();
        return;
    }
    if (!GrowFrameBlock(pFrame->GetLength())) {
        MVX_ERROR_TRACE("CMvxVideoListenChannel::DecodeAndRender, no memory for an access unit of "
                        << pFrame->GetLength() << " bytes, time_stamp=" << ts << ",this=" << static_cast<void*>(this));
        m_listFrame.Remove(pFrame, true);
        NoteFrameCount();
        return;
    }

    uint32_t len = m_FrameBlockSize;
    int32_t rc = pFrame->PopFrame(m_pFrameBlock.get(), len);
    // The frame goes before the decoder runs: the decoder's callbacks may
    // reach the owner, which may come back into the channel.
    m_listFrame.Remove(pFrame, true);
    NoteFrameCount();
    if (rc != MVX_S_OK) {
        MVX_ERROR_TRACE("CMvxVideoListenChannel::HandleLayerData, PopFrame fail,abnormal frame size or pointer "
                        "error,dwOutLen="
                        << len << ",this=" << static_cast<void*>(this));
        return;
    }
    if (len == 0) {
        MVX_WARNING_TRACE("CMvxVideoListenChannel::HandleLayerData, PopFrame fail,no frame available.");
        return;
    }
    if (m_bDecodeEnabled && m_pDecoder) {
        m_bFrameNeedPlayControl = true;
        m_pDecoder->DecodeFrame(ts, m_pFrameBlock.get(), static_cast<int>(len));
    }
    m_bDecodeOnly = false;
}

bool CMvxVideoListenChannel::IsWholeFrame(const CEncodedFrame* pFrame) const
{
    // Every packet from the one after the last frame handed on up to the
    // frame's last arrived. Before the stream's first frame nothing can be
    // missed: its packets read before the reading began (a run's share of a
    // spliced recording that begins inside a frame) never come.
    if (!pFrame || !pFrame->HasPackets() || !pFrame->IsGapFree())
        return false;
    uint16_t handedOn = 0;
    return !m_listFrame.HandedOnSeq(handedOn) ||
           pFrame->GetLowestPacketSeq() == static_cast<uint16_t>(handedOn + 1);
}

void CMvxVideoListenChannel::PrepareDecode(CEncodedFrame* pFrame)
{
    // Units still waiting for a lost packet can no longer be completed:
    // what arrived of them joins the frame now.
    if (m_pRtpStack) {
        for (const uint32_t rtp : std::vector<uint32_t>(pFrame->GetRtpTimeStamps()))
            m_pRtpStack->ForceHandover(rtp);
    }
    // A key frame that is whole after a loss lets the owner start over where
    // the source does.
    const bool whole = IsWholeFrame(pFrame);
    bool keyAfterLoss = false;
    if (!whole) {
        m_bLossSinceKey = true;
    } else if (pFrame->HoldsKey()) {
        keyAfterLoss = m_bLossSinceKey;
        m_bLossSinceKey = false;
    }
    IMvxVideoListenChannelNotifySink* pSink = m_pNotifySink.load(std::memory_order_acquire);
    m_bDecodeOnly = pSink && pSink->OnFrameDecoding(pFrame->GetTimeStamp(), keyAfterLoss) == MVX_S_FALSE;
}

bool CMvxVideoListenChannel::GrowFrameBlock(uint32_t dwNeeded)
{
    if (dwNeeded <= m_FrameBlockSize)
        return true;
    if (dwNeeded > CEncodedFrame::kMaxLength)
        return false;
    // Doubling keeps the number of regrowths small; the block never
    // shrinks, so its size follows the largest unit seen.
    const uint32_t size = std::min<uint32_t>(CEncodedFrame::kMaxLength, std::max(dwNeeded, 2 * m_FrameBlockSize));
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[size]);
    if (!block)
        return false;
    m_pFrameBlock = std::move(block);
    m_FrameBlockSize = size;
    return true;
}

void CMvxVideoListenChannel::RenderBookkeeping()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_lockLastRenderTime);
    m_dwLastRenderTime = Now();
    if (m_iBlockStatus != 0) {
        m_iBlockStatus = 0;
        m_bRenderBlockChanged = true;
    }
    if (m_FpsMonitor) {
        bool bChanged = false;
        float fps = m_FpsMonitor->CalcFps(m_dwLastRenderTime, bChanged);
        m_fRenderFps = fps;
        if (bChanged) {
            m_bFpsChanged = true;
            MVX_INFO_TRACE("CMvxVideoListenChannel::OnDecoded,Render Fps:" << fps << ",src_id=" << GetSourceID()
                                                                          << ",this=" << static_cast<void*>(this));
        }
    }
}

void CMvxVideoListenChannel::DeliverPicture(IMvxVideoSample* pSample, uint32_t dwTimeStamp)
{
    RenderBookkeeping();
    m_dwRenderFrameCount.fetch_add(1, std::memory_order_relaxed);
    DoDeliverImage(pSample);
    m_dwCurrentRenderFrameTimeStamp = dwTimeStamp;
    pSample->Release();
}

int32_t CMvxVideoListenChannel::OnDecoded(int iColorSpace, uint32_t time_stamp, int width, int height,
                                          void* sample)
{
    // A frame decoded as a reference only: the decoder keeps it, nobody
    // else sees it.
    if (m_bDecodeOnly && sample)
        return MVX_S_OK;
    if (iColorSpace == videoFormatAVC) {
        video_frame_struct_ format{MvxAVCStream, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0.0f,
                                   time_stamp};
        IMvxVideoListenChannelNotifySink* pSink = m_pNotifySink.load(std::memory_order_acquire);
        if (!pSink)
            return MVX_S_OK;
        if (sample) {
            IMvxVideoSample* pSample = static_cast<IMvxVideoSample*>(sample);
            unsigned char* pData = nullptr;
            uint32_t dwLen = 0;
            pSample->GetDataPointer(&pData);
            pSample->GetDataLength(&dwLen);
            pSink->OnDecodedFrame(format, pData, dwLen, true);
        } else {
            pSink->OnDecodedFrame(format, nullptr, 0, false);
        }
        return MVX_S_OK;
    }

    MVX_ASSERTE_RETURN(sample, MVX_S_OK);
    IMvxVideoSample* pSample = static_cast<IMvxVideoSample*>(sample);
    pSample->AddRef();
    unsigned char* pData = nullptr;
    uint32_t dwLen = 0;
    pSample->GetDataPointer(&pData);
    pSample->GetDataLength(&dwLen);
    if (static_cast<uint32_t>(width) != m_format.width || static_cast<uint32_t>(height) != m_format.height) {
        m_format.width = static_cast<uint32_t>(width);
        m_format.height = static_cast<uint32_t>(height);
        m_dwDecodedSize = (m_format.width & 0xFFFF) | (m_format.height << 16);
        m_bDecodedFrameSizeChanged = true;
        MVX_INFO_TRACE("CMvxVideoListenChannel::OnDecoded, src_id=" << GetSourceID() << ",width=" << width
                                                                    << ", height=" << height << ",len=" << dwLen
                                                                    << ",iColorSpace=" << iColorSpace
                                                                    << ",this=" << static_cast<void*>(this));
    }
    m_format.time_stamp = time_stamp;
    pSample->SetVideoFormat(&m_format);

    if (m_lctm != Mvx_LCTM_Split_PlaySyncAfterDecode) {
        DeliverPicture(pSample, time_stamp);
        return MVX_S_OK;
    }
    if (m_bFrameNeedPlayControl)
        m_listPlayControlDecodedFrames.push_back(FrameDataPlayControl{FrameData{m_format, pSample}, 0, false});
    else
        m_listDecodedFrames.push_back(FrameData{m_format, pSample});
    return MVX_S_OK;
}

void CMvxVideoListenChannel::Render()
{
    FrameData taken{};
    if (!m_listDecodedFrames.empty()) {
        taken = m_listDecodedFrames.front();
        m_listDecodedFrames.pop_front();
    } else if (!m_listPlayControlDecodedFrames.empty()) {
        FrameDataPlayControl& entry = m_listPlayControlDecodedFrames.front();
        if (!PassGate(entry.fd.format.time_stamp, entry.bPlayTimeSet, entry.ulSmoothPlayTime))
            return;
        taken = entry.fd;
        m_listPlayControlDecodedFrames.pop_front();
    } else {
        return;
    }
    DeliverPicture(taken.sample, taken.format.time_stamp);
}

void CMvxVideoListenChannel::ClearTooOldFrame()
{
    // The clock the frames took their arrival times from.
    uint32_t now = CEncodedFrame::now();
    for (CEncodedFrameList::iterator it = m_listFrame.begin(); it != m_listFrame.end();) {
        CEncodedFrame* pFrame = it->get();
        if (!pFrame) {
            MVX_ASSERT_FAILED("(pFrame)");
            ++it;
            continue;
        }
        uint32_t diff = now - pFrame->GetArriveTime();
        if (diff > kStaleFrameMs) {
            MVX_WARNING_TRACE("CMvxVideoListenChannel::GetFirstReadyFrame,del this frame,dwNow="
                              << now << ",arrive time=" << pFrame->GetArriveTime() << ",diff=" << diff
                              << ",dwTimestamp=" << pFrame->GetTimeStamp() << ",this=" << static_cast<void*>(this));
            it = m_listFrame.Erase(it);
        } else {
            ++it;
        }
    }
    NoteFrameCount();
}

void CMvxVideoListenChannel::OnTimeout(const MVX_::CCmTimeValue&, void*)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_Lock);
    DecodeAndRender(false);
    Render();
    ClearTooOldFrame();
}

void CMvxVideoListenChannel::DrainFrames(const char* why)
{
    size_t before;
    do {
        if (why)
            MVX_INFO_TRACE(why);
        before = m_listFrame.size();
        DecodeAndRender(true);
    } while (!m_listFrame.empty() && m_listFrame.size() < before);
    if (!m_listFrame.empty())
        MVX_WARNING_TRACE("CMvxVideoListenChannel::DrainFrames, a held frame stops the drain,pending="
                          << m_listFrame.size() << ",this=" << static_cast<void*>(this));
}

int32_t CMvxVideoListenChannel::ForceProcessPendingData()
{
    if (m_lctm != Mvx_LCTM_Sync)
        return MVX_E_FAIL;
    DrainFrames(nullptr);
    return MVX_S_OK;
}

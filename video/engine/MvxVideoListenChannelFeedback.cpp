// The listen channel's feedback side: the decoder's key-frame losses and LTR
// requests go to the engine for the sender (rate-limited), and a 30 ms status
// timer reports key-frame loss, picture size, render rate, render blocks and
// the receive statistics to the owner.
#include <cstdlib>

#include "video/engine/MvxVideoListenChannel.h"

namespace {

const uint32_t kFeedbackGapMs = 500;
const uint32_t kStatSlotMs = 1000;

}  // namespace

int32_t CMvxVideoListenChannel::OnMessage(MvxCodecMessageType, void*)
{
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::OnKeyFrameLost()
{
    // The decoder met damage: the next whole key frame starts over.
    if (IsSyncTranscoding())
        m_bLossSinceKey = true;
    MVX_ASSERTE_RETURN(m_pEngine, MVX_E_POINTER);
    uint32_t now = Now();
    if (m_dwLastKFL == 0) {
        if (HandleKeyFrameLost(now) != MVX_S_OK) {
            MVX_ASSERT_FAILED("(HandleKeyFrameLost(now) == MVX_S_OK)");
            return MVX_E_FAIL;
        }
        return MVX_S_OK;
    }
    uint32_t diff = now - m_dwLastKFL;
    if (diff >= kFeedbackGapMs) {
        if (HandleKeyFrameLost(now) != MVX_S_OK) {
            MVX_ASSERT_FAILED("(HandleKeyFrameLost(now) == MVX_S_OK)");
            return MVX_E_FAIL;
        }
        m_dwLastKFL = now;
        MVX_WARNING_TRACE("CMvxVideoListenChannel::KeyFrameLost(),m_uSourceId=" << GetSourceID() << ",diff=" << diff
                                                                                << "this="
                                                                                << static_cast<void*>(this));
        return MVX_S_OK;
    }
    MVX_INFO_TRACE("CMvxVideoListenChannel::KeyFrameLost(),diff(" << diff << "<" << kFeedbackGapMs
                                                                  << "),ignored,this=" << static_cast<void*>(this)
                                                                  << ",src_id=" << GetSourceID());
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::HandleKeyFrameLost(uint32_t now)
{
    IMvxListenChannelHost* pHost = GetHost();
    MVX_ASSERTE_RETURN(pHost, MVX_E_POINTER);
    pHost->OnKeyFrameLost(static_cast<int>(GetSourceID()));
    m_bKeyFrameLostHappened = true;
    m_dwLastKFL = now;
    MVX_WARNING_TRACE("CMvxVideoListenChannel::HandleKeyFrameLost(),m_uSourceId=" << GetSourceID()
                                                                                  << ",timestamp=" << now);
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::OnLTRrecoveryRequest(void* sLTR_Recover_Request)
{
    MVX_ASSERTE_RETURN(sLTR_Recover_Request, MVX_E_POINTER);
    uint32_t now = Now();
    if (m_dwLastLTRRecoverRequest != 0) {
        uint32_t diff = now - m_dwLastLTRRecoverRequest;
        if (diff < kFeedbackGapMs) {
            MVX_INFO_TRACE("CMvxVideoListenChannel::LTRrecoveryRequest(),diff("
                           << diff << "<" << kFeedbackGapMs << "),ignored,this=" << static_cast<void*>(this)
                           << ",src_id=" << GetSourceID());
            return MVX_S_OK;
        }
    }
    if (HandleLTRrecoveryRequest(now, sLTR_Recover_Request) != MVX_S_OK) {
        MVX_ASSERT_FAILED("(HandleLTRrecoveryRequest(now, sLTR_Recover_Request) == MVX_S_OK)");
        return MVX_E_FAIL;
    }
    m_dwLastLTRRecoverRequest = now;
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::HandleLTRrecoveryRequest(uint32_t /*now*/, void* sLTR_Recover_Request)
{
    IMvxListenChannelHost* pHost = GetHost();
    MVX_ASSERTE_RETURN(pHost, MVX_E_POINTER);
    pHost->OnLTRrecoveryRequest(static_cast<int>(GetSourceID()), sLTR_Recover_Request);
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::OnLTRMarking(void* sLTR_Marking_Feedback)
{
    MVX_ASSERTE_RETURN(sLTR_Marking_Feedback, MVX_E_POINTER);
    if (HandleLTRMarking(sLTR_Marking_Feedback) != MVX_S_OK) {
        MVX_ASSERT_FAILED("(HandleLTRMarking(sLTR_Marking_Feedback) == MVX_S_OK)");
        return MVX_E_FAIL;
    }
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::HandleLTRMarking(void* sLTR_Marking_Feedback)
{
    IMvxListenChannelHost* pHost = GetHost();
    MVX_ASSERTE_RETURN(pHost && sLTR_Marking_Feedback, MVX_E_POINTER);
    pHost->OnLTRMarking(static_cast<int>(GetSourceID()), sLTR_Marking_Feedback);
    return MVX_S_OK;
}

int32_t CMvxVideoListenChannel::OnParameterChanged(uint32_t dwType, uint32_t dwValue)
{
    if (dwType == MVX_LISTEN_STAT_JITTER)
        m_dwReportJitter = dwValue;
    else if (dwType == MVX_LISTEN_STAT_DELAY)
        m_dwReportDelay = dwValue;
    else if (dwType == MVX_LISTEN_STAT_LOSSRATE)
        m_dwReportLossRate = dwValue;
    return MVX_S_OK;
}

void CMvxVideoListenChannel::OnTimer(CMvxTimer*)
{
    IMvxVideoListenChannelNotifySink* pSink = m_pNotifySink.load(std::memory_order_acquire);
    if (!pSink)
        return;
    uint32_t srcId = GetSourceID();
    if (m_bKeyFrameLostHappened.exchange(false))
        pSink->OnKeyFrameLost(srcId);
    if (m_bDecodedFrameSizeChanged.exchange(false))
        pSink->OnListenParameterChanged(srcId, MVX_LISTEN_STAT_PIC_SIZE, m_dwDecodedSize.load());
    if (m_bFpsChanged.exchange(false))
        pSink->OnListenParameterChanged(srcId, MVX_LISTEN_STAT_RENDER_FPS,
                                        static_cast<uint32_t>(m_fRenderFps.load()));

    uint32_t now = Now();
    if (m_pDecoder && m_bDecodeEnabled) {
        int32_t diff;
        int status;
        {
            CMvxMutexGuardT<CMvxMutex> guard(m_lockLastRenderTime);
            diff = static_cast<int32_t>(now - m_dwLastRenderTime);
            if (m_iBlockStatus != 1 && static_cast<uint32_t>(std::abs(static_cast<int64_t>(diff))) >
                                           m_dwBlockThreshold.load(std::memory_order_relaxed)) {
                m_iBlockStatus = 1;
                m_bRenderBlockChanged = true;
            }
            status = m_iBlockStatus;
        }
        if (m_bRenderBlockChanged.exchange(false)) {
            pSink->OnRenderBlocked(srcId, status == 1);
            MVX_INFO_TRACE("CMvxVideoListenChannel::OnTimer,now=" << now << ",m_dwLastRenderTime=" << now - diff
                                                                  << ",dwDiff=" << diff << ",m_iBlockStatus="
                                                                  << status << ",this=" << static_cast<void*>(this));
        }
    }
    ReportStatistics(pSink, now);
}

void CMvxVideoListenChannel::ReportStatistics(IMvxVideoListenChannelNotifySink* pSink, uint32_t now)
{
    uint32_t cur = m_ulCurTrafficIndex.load(std::memory_order_relaxed) % 5;
    if (now - m_ulTrafficStartingStatTime[cur] < kStatSlotMs)
        return;
    const uint32_t* start = m_ulTrafficStartingStatTime;
    if (static_cast<int32_t>(now - start[cur]) < 0)
        MVX_WARNING_TRACE("CMvxVideoListenChannel::OnTimer timer backward!!! ulNow = "
                          << now << ",m_ulCurTrafficIndex = " << cur << ",m_ulTrafficStartingStatTime[0] = "
                          << start[0] << ",m_ulTrafficStartingStatTime[1] = " << start[1]
                          << ",m_ulTrafficStartingStatTime[2] = " << start[2]
                          << ",m_ulTrafficStartingStatTime[3] = " << start[3]
                          << ",m_ulTrafficStartingStatTime[4] = " << start[4] << ",this=" << static_cast<void*>(this));
    uint32_t next = (cur + 1) % 5;
    uint32_t seconds = (now - start[next]) / 1000;
    if (seconds == 0) {
        MVX_ERROR_TRACE("CMvxVideoListenChannel::OnTimer timer protection(ulNow - "
                        "m_ulTrafficStartingStatTime[ulNextTrafficIndex] < 1000)!!! ulNow = "
                        << now << ",m_ulCurTrafficIndex = " << cur << ",ulNextTrafficIndex = " << next
                        << ",m_ulTrafficStartingStatTime[0] = " << start[0] << ",m_ulTrafficStartingStatTime[1] = "
                        << start[1] << ",m_ulTrafficStartingStatTime[2] = " << start[2]
                        << ",m_ulTrafficStartingStatTime[3] = " << start[3]
                        << ",m_ulTrafficStartingStatTime[4] = " << start[4] << ",this=" << static_cast<void*>(this));
        return;
    }
    uint64_t sum = 0;
    for (int i = 0; i < 5; ++i)
        sum += m_ulTraffics[i].load(std::memory_order_relaxed);
    uint32_t thruput = static_cast<uint32_t>(sum / seconds);
    m_ulTraffics[next] = 0;
    m_ulTrafficStartingStatTime[next] = now;
    m_ulCurTrafficIndex = next;
    if (thruput != m_ulLastThruput) {
        pSink->OnListenParameterChanged(GetSourceID(), MVX_LISTEN_STAT_THROUGHPUT, thruput);
        m_ulLastThruput = thruput;
    }

    struct
    {
        uint32_t type;
        std::atomic<uint32_t>& value;
        uint32_t& last;
    } const kStats[] = {
        {MVX_LISTEN_STAT_JITTER, m_dwReportJitter, m_dwLastReportJitter},
        {MVX_LISTEN_STAT_LOSSRATE, m_dwReportLossRate, m_dwLastReportLossRate},
        {MVX_LISTEN_STAT_DELAY, m_dwReportDelay, m_dwLastReportDelay},
    };
    if (thruput == 0) {
        // A silent window zeroes the statistics and reports the zeros on
        // every step it lasts: jitter, loss rate, delay.
        for (const auto& stat : kStats) {
            stat.value = 0;
            stat.last = 0;
        }
        for (const auto& stat : kStats)
            pSink->OnListenParameterChanged(GetSourceID(), stat.type, 0);
        return;
    }
    for (const auto& stat : kStats) {
        uint32_t value = stat.value.load(std::memory_order_relaxed);
        if (value != stat.last) {
            pSink->OnListenParameterChanged(GetSourceID(), stat.type, value);
            stat.last = value;
        }
    }
}

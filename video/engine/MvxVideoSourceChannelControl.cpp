// The source channel's control side: receiver feedback turned into encoder
// actions, the cipher stage, adaptive FEC, padding while the uplink is
// probed, the bandwidth requirement and the sending controls.
#include <algorithm>
#include <climits>

#include "video/codec/MvxEncoder.h"
#include "video/codec/MvxVideoEncryption.h"
#include "video/engine/MvxVideoSourceChannel.h"
#include "video/platform/MvxTrace.h"
#include "video/rtp/MvxFecControl.h"

namespace {

// UpdateFecThresold adds to the count before it compares with <=, so the first 60 loss-free
// updates in a row still go through the loss history. The 61st is the first that lets the
// threshold sink towards -1. SetFecMode and SetNetworkOption run the same update, so their calls
// count as well.
constexpr uint32_t kZeroLossReportsBeforeFecOff = 60;
// Padding stops when no packet has been sent for this long.
constexpr uint32_t kPaddingIdleMs = 3000;
// Caps the padding level only. With no source traffic the ratio in SetPaddingStat is 1.0, which
// would give level 10 without this limit.
constexpr int kMaxFecLevel = 7;

// Truncates toward zero into 32 bits; values beyond the range saturate.
uint32_t ToU32(double v)
{
    // Written as a negated test so that NaN ends here too. Converting NaN or a value out of range
    // to uint32_t is undefined in C++.
    if (!(v > 0.0))
        return 0;
    // Positive infinity, the result of a division by a zero share, is caught here as well.
    if (v >= 4294967295.0)
        return UINT32_MAX;
    return static_cast<uint32_t>(v);
}

// The FEC share a threshold calls for.
double NeededFec(int threshold)
{
    // A threshold of -1 means FEC is off and needs no share, while 0 already asks for a tenth.
    // Threshold 5 gives 5 * 0.08 + 0.1 = 0.5, half of the traffic.
    return threshold != -1 ? threshold * 0.08 + 0.1 : 0.0;
}

}  // namespace

// Feedback --------------------------------------------------------------------

int32_t CMvxVideoSourceChannel::HandleKeyFrameLost()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_ParamSetMutex);
    // Raised before the encoder check, so the request stays recorded even when the call ends with
    // MVX_E_POINTER.
    m_bKeyFrameRequested = true;
    MVX_ASSERTE_RETURN(m_pEncoder, MVX_E_POINTER);
    return m_pEncoder->EncodeKeyFrame();
}

int32_t CMvxVideoSourceChannel::HandleLTRrecoveryRequest(void* sLTR_Recover_Request)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_ParamSetMutex);
    MVX_ASSERTE_RETURN(m_pEncoder, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(sLTR_Recover_Request, MVX_E_POINTER);
    // The encoder's own answer is not passed on: once an encoder and a record exist, the caller
    // gets MVX_S_OK, also from an encoder that has no LTR face.
    PassLTRFeedback(&IMvxEncoderLTR::SetLTRRecoverRequest, sLTR_Recover_Request);
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::HandleLTRMarking(void* sLTR_Marking_Feedback)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_ParamSetMutex);
    MVX_ASSERTE_RETURN(m_pEncoder, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(sLTR_Marking_Feedback, MVX_E_POINTER);
    PassLTRFeedback(&IMvxEncoderLTR::SetLTRMarkingFeedback, sLTR_Marking_Feedback);
    return MVX_S_OK;
}

// The member pointer selects which LTR call is made, so both kinds of feedback share one lookup.
// Callers hold m_ParamSetMutex and have checked m_pEncoder, which is used here without a test.
void CMvxVideoSourceChannel::PassLTRFeedback(int32_t (IMvxEncoderLTR::*pass)(void*), void* record)
{
    // An encoder without long-term references ignores the feedback.
    IMvxEncoderLTR* pLTR = nullptr;
    if (m_pEncoder->QueryInterface(MVXIID_IMvxEncoderLTR, reinterpret_cast<void**>(&pLTR)) == MVX_S_OK && pLTR) {
        (pLTR->*pass)(record);
        // Gives back the reference that QueryInterface took; without it each feedback message
        // would leak one.
        pLTR->Release();
    }
}

int32_t CMvxVideoSourceChannel::EnableEncrypt(bool bEnable)
{
    m_bEncryptEnabled = bEnable;
    MVX_INFO_TRACE("CMvxVideoSourceChannel::EnableEncrypt,bEnable=" << (bEnable ? 1 : 0) << ",m_pEncryptSink="
                   << static_cast<void*>(m_pEncryptSink) << ",this=" << static_cast<void*>(this));
    return MVX_S_OK;
}

// Keeps the sink twice: as a plain pointer in the channel, without taking a reference, and in the
// cipher stage if that already exists. Whether ciphering is switched on is a separate matter, set
// by EnableEncrypt.
int32_t CMvxVideoSourceChannel::SetExternalEncrypt(IMvxEncryptSink* pSink)
{
    m_pEncryptSink = pSink;
    if (m_pVideoEncryption)
        m_pVideoEncryption->SetEncryptionSink(pSink);
    MVX_INFO_TRACE("CMvxVideoSourceChannel::SetExternalEncrypt,pEncrypt=" << static_cast<void*>(pSink)
                   << ",m_bEncryptEnabled=" << (m_bEncryptEnabled ? 1 : 0) << ",this=" << static_cast<void*>(this));
    return MVX_S_OK;
}

// Uplink statistics and FEC -----------------------------------------------------------

int32_t CMvxVideoSourceChannel::UpdateUpLinkStat(TUpLinkNetStat& stat, int nFecLevel)
{
    MVX_ASSERTE_RETURN(m_pSendControl, MVX_E_POINTER);
    // SetPaddingStat takes this lock again on the same thread, so the code relies on CMvxMutex
    // being recursive.
    CMvxMutexGuardT<CMvxMutex> guard(m_ParamSetMutex);
    {
        // m_StatMutex is taken inside m_ParamSetMutex and held for the copy only. Keep that order,
        // and keep the block short, because the sending thread reads these statistics.
        CMvxMutexGuardT<CMvxMutex> statGuard(m_StatMutex);
        m_UpLinkInfo = stat;
    }
    if (stat.nCongestStatus & Network_Bandwidth_Probing) {
        m_pPaddingStat.bPaddingFlag = true;
        m_pPaddingStat.cPaddingType = VideoDataPadding;
        // Aims a little below the estimate: an evaluated bandwidth of 1000000 gives a target of
        // about 950000.
        m_pPaddingStat.dwTargetBandwidth = ToU32(stat.dwEvaluateBandwidth * 0.95);
        SetPaddingStat();
    } else if (m_pPaddingStat.bPaddingFlag) {
        // Runs once when probing ends, because it clears the flag that leads here. The sending
        // control is told of the end through SetPaddingStat.
        m_pPaddingStat.bPaddingFlag = false;
        m_pPaddingStat.cPaddingType = NullPadding;
        m_pPaddingStat.dwTargetBandwidth = stat.dwEvaluateBandwidth;
        SetPaddingStat();
    }
    UpdateFecThresold();
    if (m_pEncodeController)
        m_pEncodeController->UpdateUpLinkStat(&stat, nFecLevel);
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::UpdateDownLinkStat(TDownLinkNetStat& /*stat*/)
{
    return MVX_S_OK;
}

void CMvxVideoSourceChannel::UpdateFecThresold()
{
    // A fixed level freezes more than the threshold: the zero-loss count and the loss history
    // stand still too, and go on from their old values once the level is released.
    if (m_bFecLevelFixed)
        return;
    MVX_ASSERTE_RETURN_VOID(m_pRtpPacker);
    if (m_nFecMode == 0 || m_bIsTcpLink) {
        // TCP resends lost data itself, so loss does not call for FEC on such a link. This
        // switches off only the loss-driven part; GetFecLevel can still return a padding level.
        m_nFecThresold = -1;
    } else {
        uint32_t loss;
        {
            CMvxMutexGuardT<CMvxMutex> guard(m_StatMutex);
            loss = m_UpLinkInfo.NetStat.loss_ratio;
        }
        if (loss == 0)
            ++m_ulContinueZeroLossReportNum;
        else
            m_ulContinueZeroLossReportNum = 0;
        int state = -1;
        if (m_ulContinueZeroLossReportNum <= kZeroLossReportsBeforeFecOff) {
            // Four parts history to one part new loss, cut to a whole number. Starting from 0, a
            // steady loss of 10 gives 2, 3, 4, 5, 6 and then stays at 6, since 6.8 is cut to 6
            // again.
            const double smooth = m_nSmoothLossRate * 0.8 + loss * 0.2;
            m_nSmoothLossRate = smooth >= INT_MAX ? INT_MAX : static_cast<int>(smooth);
            m_nLossRate[m_nLossRateIdx] = m_nSmoothLossRate;
            m_nLossRateIdx = (m_nLossRateIdx + 1) % MVX_SOURCE_LOSS_RING;
            // The largest of the last 16 smoothed values decides, so a loss peak keeps FEC up
            // until it has been overwritten in the ring.
            int largest = 0;
            for (int v : m_nLossRate)
                largest = std::max(largest, v);
            state = CMvxFecControl::GetFecState(static_cast<unsigned int>(largest));
        }
        // Rises at once but falls by one step per update: from 4 with a new state of 1 it goes 3,
        // 2, 1. A state of -1 is also the floor that stops the countdown.
        m_nFecThresold = std::max(m_nFecThresold - 1, state);
    }
    const int level = GetFecLevel();
    m_pRtpPacker->SetFecLevel(level);
    MVX_INFO_TRACE("CMvxVideoSourceChannel::UpdateFecThresold,m_nFecThresold=" << m_nFecThresold.load()
                   << ", m_nPaddingFecLevel = " << m_nPaddingFecLevel.load() << ", nFecLevel = " << level
                   << ",this=" << static_cast<void*>(this));
}

int CMvxVideoSourceChannel::GetFecLevel() const
{
    // Loss and padding each ask for a level, and the higher one wins. As -1 stands for off in
    // both, FEC is off only when neither wants it.
    return std::max(m_nFecThresold.load(), m_nPaddingFecLevel.load());
}

int32_t CMvxVideoSourceChannel::SetFecMode(int nMode)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_ParamSetMutex);
    MVX_INFO_TRACE("CMvxVideoSourceChannel::SetFecMode mode=" << nMode << ",this=" << static_cast<void*>(this));
    m_nFecMode = nMode;
    UpdateFecThresold();
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::SetFecLevel(int nLevel, bool bFixed)
{
    // nLevel is mapped through GetFecState, just as a loss value is, and is not taken as the FEC
    // level itself. A negative value means off. Unless bFixed is set, the next UpdateFecThresold
    // starts to adapt from here.
    m_nFecThresold = nLevel >= 0 ? CMvxFecControl::GetFecState(static_cast<unsigned int>(nLevel)) : -1;
    if (m_pRtpPacker)
        m_pRtpPacker->SetFecLevel(GetFecLevel());
    m_bFecLevelFixed = bFixed;
    return MVX_S_OK;
}

// Padding and the bandwidth requirement -------------------------------------------------

int32_t CMvxVideoSourceChannel::SetPaddingStat()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_ParamSetMutex);
    // Stays -1, so padding asks for no FEC, unless the flag is set, packets are flowing and the
    // source falls clearly short of the target.
    int level = -1;
    if (m_pPaddingStat.bPaddingFlag) {
        const uint32_t dwNow = now();
        const uint32_t last = m_ulLastTraceTime;
        const uint32_t target = m_pPaddingStat.dwTargetBandwidth;
        const uint32_t average = m_dwAverageSrcDataRate;
        // While the last time is 0 the idle test is skipped. The unsigned difference also holds
        // when the millisecond clock wraps: from 0xFFFFFF00 to 0x100 it is 512.
        if (last != 0 && dwNow - last > kPaddingIdleMs) {
            m_pPaddingStat.bPaddingFlag = false;
            m_pPaddingStat.dwTargetBandwidth = 0;
        } else if (target != 0 && target * 0.95 > average) {
            // Single precision, as the rates and the redundancy are kept.
            const float ratio =
                1.0f - static_cast<float>(average) * (1.0f - m_FecRendunancy.load()) / static_cast<float>(target);
            // The ratio is the part of the target that source data leave open. With a target of
            // 1000000, an average of 500000 and a redundancy of 0.1, the data take 450000, the
            // ratio is 0.55 and the level 5. Ratios between 0.05 and 0.1 give level 0, which still
            // differs from off.
            if (ratio > 0.05f)
                level = std::min(std::max(static_cast<int>(ratio * 10.0f), 0), kMaxFecLevel);
        }
    }
    // Must be stored before GetFecLevel is called below, which reads it.
    m_nPaddingFecLevel = level;
    if (m_pSendControl)
        m_pSendControl->SetPaddingStat(&m_pPaddingStat);
    if (m_pRtpPacker)
        m_pRtpPacker->SetFecLevel(GetFecLevel());
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::SetRequriedMinMaxBw()
{
    MVX_ASSERTE_RETURN(m_pEncodeController, MVX_E_POINTER);
    // The statistics window and the encoding thread both come here: the
    // smoothed values are read and written under the parameter lock, and the
    // sink is told after it.
    CMvxMutexGuardT<CMvxMutex> guard(m_ParamSetMutex);
    uint32_t dwMinRequiredBw = 0;
    uint32_t dwPreRequiredBw = 0;
    m_pEncodeController->GetMinMaxLevelBitrate(dwMinRequiredBw, dwPreRequiredBw);

    const double fActualNeededFec = NeededFec(m_nFecThresold);
    const double redundancy = m_FecRendunancy.load();
    const bool padding = m_pPaddingStat.bPaddingFlag;
    // Without padding, the share is limited to the redundancy really measured, so the requirement
    // does not grow for FEC that is not being sent. While padding, the full share of the threshold
    // counts.
    const double fFecRendunancyNeeded = padding ? fActualNeededFec : std::min(redundancy, fActualNeededFec);
    if (fFecRendunancyNeeded > 0.0 && fFecRendunancyNeeded != 1.0) {
        // Turns a rate for data alone into one that includes FEC: at a share of 0.5, 300000
        // becomes 600000. The condition above keeps a share of 1.0 from dividing by zero.
        dwMinRequiredBw = ToU32(dwMinRequiredBw / (1.0 - fFecRendunancyNeeded));
        dwPreRequiredBw = ToU32(dwPreRequiredBw / (1.0 - fFecRendunancyNeeded));
    }
    // Takes the measured redundancy out of the average rate and puts the needed one in. An average
    // of 1000000 with redundancy 0.2 carries 800000 of data; at a needed share of 0.5 that calls
    // for about 1600000, and the next step adds 5 percent.
    const uint32_t dwActualRequiredBW =
        ToU32(m_dwAverageSrcDataRate.load() * (1.0 - redundancy) / (1.0 - fActualNeededFec));
    const uint32_t dwScalingAverageBw =
        ToU32(1.05 * (dwActualRequiredBW != 0 ? dwActualRequiredBW : dwPreRequiredBw));
    const uint32_t dwRequiredMaxBw = std::max(dwPreRequiredBw, dwScalingAverageBw);
    bool bReachMin = false;
    // Preset to false, so a call that leaves it alone does not raise the minimum. In the lowest
    // mode the minimum also has to cover the current traffic.
    m_pEncodeController->IsReachMinMode(bReachMin);
    const uint32_t dwRequiredMinBw = bReachMin ? std::max(dwMinRequiredBw, dwScalingAverageBw) : dwMinRequiredBw;

    // Zero marks a value not yet set, and the first requirement is taken whole instead of creeping
    // up from 0. Later ones count a fifth: 1000000 followed by 500000 gives 900000.
    m_dwSmoothMinValue =
        m_dwSmoothMinValue == 0 ? dwRequiredMinBw : ToU32(0.8 * m_dwSmoothMinValue + 0.2 * dwRequiredMinBw);
    m_dwSmoothMaxValue =
        m_dwSmoothMaxValue == 0 ? dwRequiredMaxBw : ToU32(0.8 * m_dwSmoothMaxValue + 0.2 * dwRequiredMaxBw);
    // The two values are smoothed separately, so this keeps the reported range from turning upside
    // down.
    m_dwSmoothMaxValue = std::max(m_dwSmoothMaxValue, m_dwSmoothMinValue);
    const uint32_t dwMinValue = m_dwSmoothMinValue;
    const uint32_t dwMaxValue = m_dwSmoothMaxValue;
    guard.UnLock();

    IMvxVideoSourceChannelNotifySink* pSink = m_pSourceChannelNotifySink;
    if (!pSink) {
        MVX_WARNING_TRACE("CMvxVideoSourceChannel::SetRequriedMinMaxBw, m_pSourceChannelNotifySink error");
        return MVX_S_OK;
    }
    pSink->OnNotifySourceBitrateInfo(dwMinValue / 8, dwMaxValue / 8);
    MVX_INFO_TRACE("CMvxVideoSourceChannel::SetRequriedMinMaxBw"
                   << ", dwRequiredMinBw = " << dwRequiredMinBw << ", dwRequiredMaxBw = " << dwRequiredMaxBw
                   << ", dwScalingAverageBw = " << dwScalingAverageBw << ", dwMinValue = " << dwMinValue
                   << ", dwMaxValue = " << dwMaxValue << ", m_FecRendunancy = " << redundancy
                   << ", bPaddingFlag = " << (padding ? 1 : 0) << ", fFecRendunancyNeeded = " << fFecRendunancyNeeded);
    return MVX_S_OK;
}

// Sending controls -------------------------------------------------------------------

int32_t CMvxVideoSourceChannel::SetNetworkOption(MvxNetworkSetting& setting)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_ParamSetMutex);
    MVX_ASSERTE_RETURN(m_pSendControl, MVX_E_POINTER);
    m_bIsTcpLink = setting.m_dwConnType != MVX_CONN_UDP;
    MVX_INFO_TRACE("CMvxVideoSourceChannel::SetNetworkOption, m_bIsTcpLink=" << (m_bIsTcpLink ? 1 : 0)
                   << ", m_dwDefBw=" << setting.m_dwDefBw << ", m_dwMinBw=" << setting.m_dwMinBw
                   << ", m_dwMaxBw=" << setting.m_dwMaxBw);
    // Only the default bandwidth reaches the sending control; the minimum and maximum are just
    // logged.
    m_pSendControl->SetOption(MVX_MM_OPT_SENDING_BW, &setting.m_dwDefBw);
    // Applies the link type at once: a change to TCP turns loss-driven FEC off without waiting for
    // the next uplink report, unless the level is fixed.
    UpdateFecThresold();
    return MVX_S_OK;
}

void CMvxVideoSourceChannel::NotifyRate(int nRate)
{
    MVX_ASSERTE_RETURN_VOID(m_pSendControl);
    DWORD dwRate = static_cast<DWORD>(nRate);
    m_pSendControl->SetOption(MVX_MM_OPT_SENDING_BW, &dwRate);
}

void CMvxVideoSourceChannel::EnableModeDown(bool bEnable)
{
    MVX_ASSERTE_RETURN_VOID(m_pSendControl);
    m_pSendControl->SetOption(MVX_MM_OPT_SENDING_ENABLE_DROP_P0, &bEnable);
}

int32_t CMvxVideoSourceChannel::GetSenderDropFlag(uint32_t& dwFlag, bool bReset)
{
    dwFlag = static_cast<uint32_t>(m_bSenderDropFlag.load());
    // Preset to true, so a missing controller or a failed query does not report a drop.
    bool bReachMax = true;
    if (m_pEncodeController && m_pEncodeController->IsReachMaxMode(bReachMax) == MVX_S_OK && !bReachMax)
        dwFlag = 1;
    // Clears the stored flag only. As long as the controller is below its maximum mode, the next
    // call reports 1 again.
    if (bReset)
        m_bSenderDropFlag = 0;
    return MVX_S_OK;
}

// Forwards to the encode controller, which only a real-time channel has ------------

int32_t CMvxVideoSourceChannel::UpdateFilterInfo(int32_t nSrcID, CMvxFilterInfo* pFilterInfo)
{
    // Takes no lock of the channel and returns the controller's result unchanged; the forwards
    // below do the same.
    return m_pEncodeController ? m_pEncodeController->UpdateFilterInfo(nSrcID, pFilterInfo) : MVX_E_NOTIMPL;
}

int32_t CMvxVideoSourceChannel::SetCaptureCameraCapability(int nCapNum, MvxCameraCapability* caps,
                                                           MvxCameraPerformanceType perf)
{
    return m_pEncodeController ? m_pEncodeController->SetCaptureCameraCapability(nCapNum, caps, perf)
                               : MVX_E_NOTIMPL;
}

int32_t CMvxVideoSourceChannel::GetCaptureCapability(int nCapNum, MvxCameraCapability* caps,
                                                     MvxCameraPerformanceType perf, MvxCameraCapability* pParam)
{
    return m_pEncodeController ? m_pEncodeController->GetCaptureCapability(nCapNum, caps, perf, pParam)
                               : MVX_E_NOTIMPL;
}

int32_t CMvxVideoSourceChannel::SetStaticPerformanceProfile(MvxPerformanceProfileType profile)
{
    return m_pEncodeController ? m_pEncodeController->SetStaticPerformanceProfile(profile) : MVX_E_NOTIMPL;
}

int32_t CMvxVideoSourceChannel::SetPerformanceStatus(int nStatus)
{
    return m_pEncodeController ? m_pEncodeController->SetPerformanceStatus(nStatus) : MVX_E_NOTIMPL;
}

int32_t CMvxVideoSourceChannel::SetSupportedSubscription(int nNum, MvxVideoSubscription* pSubscription)
{
    return m_pEncodeController ? m_pEncodeController->SetSubscription(nNum, pSubscription) : MVX_E_NOTIMPL;
}

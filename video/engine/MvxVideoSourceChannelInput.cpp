// The source channel's input half: pictures in through the data-switch
// thread or on the caller's thread, time stamps, encode parameters from the
// encode controller, start and stop, key frames.
#include <cstring>
#include <new>

#include "video/codec/MvxVideoEncoder.h"
#include "video/engine/MvxVideoSourceChannel.h"
#include "video/platform/MvxTrace.h"

namespace {

// Hands one queued picture of a real-time channel to its data-switch thread.
class DataSwitch_ThreadEvent : public MVX_::IEvent
{
public:
    // The event carries no picture, only a plain channel pointer without a reference. The channel
    // must therefore outlive the events still waiting in the queue.
    explicit DataSwitch_ThreadEvent(CMvxVideoSourceChannel* pSrcChannel) : IEvent(0), m_pSrcChannel(pSrcChannel) {}

    int32_t OnEventFire() override
    {
        MVX_ASSERTE_RETURN(m_pSrcChannel, MVX_E_POINTER);
        return m_pSrcChannel->DataSwitch_Thread_Func();
    }

private:
    CMvxVideoSourceChannel* m_pSrcChannel;
};

}  // namespace

uint32_t CMvxVideoSourceChannel::DeliverImage(IMvxVideoSample* pSample)
{
    if (!pSample)
        return static_cast<uint32_t>(MVX_E_POINTER);
    // Without the thread, or outside the real-time application, the picture is encoded before this
    // call returns. The encoding result is not passed on.
    if (!m_pDataSwitchThread || m_dwAppType != MVX_REALTIME_APP) {
        EncodeSample(pSample);
        return MVX_S_OK;
    }

    {
        CMvxMutexGuardT<CMvxMutex> guard(m_ParamSetMutex);
        // An unprocessed picture is replaced by the newer one.
        while (m_List_DataSwitch.size() >= LEN_OF_DATA_SWITCH_LIST) {
            // Drops the list's own reference to the replaced picture. Its event stays posted, so
            // if B replaces A, two events arrive for one picture and the second finds the list
            // empty.
            m_List_DataSwitch.front()->Release();
            m_List_DataSwitch.pop_front();
        }
        m_List_DataSwitch.push_back(pSample);
        // Has to happen before the lock is released: otherwise the data-switch thread could take
        // the picture and release it before the list's reference exists.
        pSample->AddRef();
    }
    DataSwitch_ThreadEvent* pEvent = new (std::nothrow) DataSwitch_ThreadEvent(this);
    MVX_ASSERTE_RETURN(pEvent, static_cast<uint32_t>(MVX_E_POINTER));
    MVX_::IEventQueue* pQueue = m_pDataSwitchThread->GetEventQueue();
    if (!pQueue) {
        // Not yet handed over, so the event still belongs to this function.
        delete pEvent;
        return static_cast<uint32_t>(MVX_E_POINTER);
    }
    // The queue owns the event from here on, also when it refuses it.
    if (pQueue->PostEvent(pEvent) != 0)
        MVX_WARNING_TRACE("CMvxVideoSourceChannel::Post data arriving Event Failed");
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::DataSwitch_Thread_Func()
{
    IMvxVideoSample* pSample = nullptr;
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_ParamSetMutex);
        // A normal case, not an error: an earlier event has already taken the picture that
        // replaced this event's own.
        if (m_List_DataSwitch.empty())
            return MVX_S_OK;
        pSample = m_List_DataSwitch.front();
        // The list's reference passes to pSample here, which is why this function releases it
        // after encoding.
        m_List_DataSwitch.pop_front();
    }
    int32_t ret = EncodeSample(pSample);
    pSample->Release();
    return ret;
}

int32_t CMvxVideoSourceChannel::EncodeSample(IMvxVideoSample* pSample)
{
    unsigned char* data = nullptr;
    uint32_t len = 0;
    MvxVideoFormat format;
    // Fields that the sample does not fill in read as zero.
    memset(&format, 0, sizeof(format));
    pSample->GetDataPointer(&data);
    pSample->GetDataLength(&len);
    pSample->GetVideoFormat(&format);
    // Three arguments select the raw-frame overload, so delivered samples go to the encoder
    // whatever their video_type says. A null pointer or zero length is turned down there.
    return InputMediaFrame(format, data, len);
}

// Sorts by format: RTP, SVC and AVC streams are already encoded and skip the encoder's frame
// input, and everything else is encoded as a raw picture. The output arguments are unused, and the
// result is MVX_S_OK even when the chosen path fails.
int32_t CMvxVideoSourceChannel::InputMediaFrame(MvxVideoFormat& format, unsigned char* data, uint32_t len,
                                                unsigned char* /*pOutBuf*/, uint32_t& /*outLen*/)
{
    if (format.video_type == MvxRTPStream || format.video_type == MvxSVCStream ||
        format.video_type == MvxAVCStream)
        InputEncodedFrame(format.time_stamp, data, len);
    else
        InputMediaFrame(format, data, len);
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::InputMediaFrame(MvxVideoFormat& format, unsigned char* data, uint32_t len)
{
    // Frames that arrive while sending is stopped are dropped and reported as success, before
    // their arguments are checked.
    if (!m_bStartSend)
        return MVX_S_OK;
    MVX_ASSERTE_RETURN(data, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(len>0, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(m_pEncoder, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(m_pEngine, MVX_E_POINTER);
    if (m_ConfigParams.output_settings[0].type == MvxRTPStream)
        MVX_ASSERTE_RETURN(m_pSendControl, MVX_E_POINTER);

    // Held until EncodeFrame has returned, so receiver feedback and parameter changes that take
    // this lock wait for the frame in progress.
    CMvxMutexGuardT<CMvxMutex> guard(m_ParamSetMutex);
    SendSdes(format.time_stamp);

    // Without the custom flag the caller's stamp is replaced, by the audio/video sync controller's
    // common clock if there is one, else by the engine clock. format is a reference, so the caller
    // sees the new stamp.
    if (!IsFlagSet(MVX_SOURCE_FLAG_CUSTOM_TIMESTAMP))
        format.time_stamp = m_pAVSyncSourceController ? m_pAVSyncSourceController->GetCommonTimestamp() : now();
    // RTP packets of one picture share a time stamp, so two pictures with equal stamps would look
    // like one to a receiver. A second picture at 1000 is sent as 1001.
    if (format.time_stamp == m_dwLastCaptureTimeStamp)
        ++format.time_stamp;
    m_dwLastCaptureTimeStamp = format.time_stamp;

    // Comes before the configuration is fetched below, so that the controller already knows the
    // real capture size when it is asked.
    if (m_pEncodeController && m_bEnableCrop)
        m_pEncodeController->SetActualCaptureSize(format);

    bool update;
    {
        // The flag has its own lock, because the encode controller raises it from other threads
        // through OnEncodeParamModified.
        CMvxMutexGuardT<CMvxMutex> updateGuard(m_cUpdateEncodeParamMutex);
        update = m_bUpdateEncodeParam;
    }
    if (update && m_pEncodeController) {
        CMvxEncodeParam param;
        // SetEncodeParam compares whole records with memcmp, so bytes the controller leaves alone
        // must have a defined value.
        memset(&param, 0, sizeof(param));
        int32_t ret = m_pEncodeController->GetEncodeConfiguration(&param);
        SetRequriedMinMaxBw();
        // On failure the flag stays set, and the next raw frame asks the controller again.
        if (ret == MVX_S_OK) {
            bool changed;
            {
                CMvxMutexGuardT<CMvxMutex> updateGuard(m_cUpdateEncodeParamMutex);
                // Must run before the assignment below, or old and new would always be equal.
                changed = UpdateParamStatus(&m_EncodeParam, &param);
                m_EncodeParam = param;
                m_bUpdateEncodeParam = false;
            }
            // Not under the flag's lock: the encoder takes its own, and what it
            // sends reaches the encode controller, which raises the flag under
            // the controller's lock; holding the flag's lock here closed that
            // circle (a deadlock of this thread and one updating the
            // controller). A change raised meanwhile is taken at the next frame.
            m_pEncoder->SetEncodeParam(&param, 1);
            // Read once into a local, so that the test and the call use the same pointer. The sink
            // hears only of changes that UpdateParamStatus counts.
            IMvxVideoSourceChannelNotifySink* pSink = m_pSourceChannelNotifySink;
            if (changed && pSink)
                pSink->OnSourceParameterChanged(m_uClientID, MVX_SOURCE_CHANNEL_ENCODED_PARAMETER,
                                                reinterpret_cast<uintptr_t>(&m_EncodeParam));
        }
    }
    return m_pEncoder->EncodeFrame(format, data, static_cast<int>(len));
}

// Reports a change only if the number of modes or the size of a layer differs, such as 640x360
// becoming 1280x720. Other parameters still reach the encoder, but the notify sink is not told of
// them. The loop stays within the fixed layer arrays even if mode_num is larger.
bool CMvxVideoSourceChannel::UpdateParamStatus(const CMvxEncodeParam* pPrevious, const CMvxEncodeParam* pNew)
{
    bool bUpdate = pPrevious->mode_num != pNew->mode_num;
    for (int i = 0; !bUpdate && i < pNew->mode_num && i < MVX_MAX_SPATIAL_LAYER; ++i) {
        bUpdate = pPrevious->encode_width[i] != pNew->encode_width[i] ||
                  pPrevious->encode_height[i] != pNew->encode_height[i];
    }
    MVX_INFO_TRACE("CMvxVideoSourceChannel::UpdateEncodeParamStatus, bUpdate = " << (bUpdate ? 1 : 0));
    return bUpdate;
}

int32_t CMvxVideoSourceChannel::InputEncodedFrame(uint32_t dwTimeStamp, unsigned char* pData, uint32_t len)
{
    MVX_ASSERTE_RETURN(pData, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(len > 0, MVX_E_INVALIDARG);
    // A record holds at most 2 GB; a longer frame cannot be described.
    MVX_ASSERTE_RETURN(len <= INT32_MAX, MVX_E_INVALIDARG);
    if (!m_bStartSend || !m_pDataSink)
        return MVX_S_OK;

    CMvxEncoderOutput output;
    memset(&output, 0, sizeof(output));
    output.codec_type = videoCodecH264AVC;
    output.time_stamp = dwTimeStamp;
    // The record points into the caller's buffer and nothing is copied here.
    output.pDataStream = pData;
    // The whole frame is described as a single unit, so the first length and the total are the
    // same.
    output.nLen[0] = static_cast<int32_t>(len);
    output.nTotalLen = static_cast<int32_t>(len);
    output.nal_count = 1;
    output.nStartByteCount = 4;
    output.lastFlag = true;
    m_pDataSink->OnOutputData(output);
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::SetEncodeParam(CMvxEncodeParam* pEncodeParam)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_ParamSetMutex);
    MVX_ASSERTE_RETURN(pEncodeParam, MVX_E_INVALIDARG);
    // Done before the comparison below, so that a packer added since the last call gets the codec
    // type even if the parameters are unchanged.
    m_ulCodecType = static_cast<uint32_t>(pEncodeParam->dwCodecType);
    if (m_pRtpPacker)
        m_pRtpPacker->SetCodecType(m_ulCodecType);
    if (memcmp(pEncodeParam, &m_EncodeParam, sizeof(CMvxEncodeParam)) == 0)
        return MVX_S_OK;
    {
        CMvxMutexGuardT<CMvxMutex> updateGuard(m_cUpdateEncodeParamMutex);
        m_EncodeParam = *pEncodeParam;
    }
    MVX_INFO_TRACE("CMvxVideoSourceChannel::SetEncodeParam pEncodeParam=" << static_cast<void*>(pEncodeParam)
                   << "m_dwAppType = " << static_cast<int>(m_dwAppType));
    // The encoder is created only once; with one in place, a call just replaces the stored
    // parameters.
    if (m_pEncoder)
        return MVX_S_OK;

    CMvxVideoEncoder* pEncoder = new (std::nothrow) CMvxVideoEncoder;
    if (!pEncoder) {
        MVX_ASSERT_FAILED("(m_pEncoder)");
        return MVX_E_OUTOFMEMORY;
    }
    pEncoder->AddRef();
    const int32_t ret = pEncoder->Init(pEncodeParam, this, 1);
    if (ret != MVX_S_OK) {
        // No frame could ever be encoded: the caller hears of it now, and a
        // later call with the same parameters tries again.
        MVX_ERROR_TRACE("CMvxVideoSourceChannel::SetEncodeParam, the encoder did not start, ret=" << ret);
        pEncoder->Uninit();
        pEncoder->Release();
        CMvxMutexGuardT<CMvxMutex> updateGuard(m_cUpdateEncodeParamMutex);
        // Without this the memcmp above would match on the next try and return MVX_S_OK with no
        // encoder behind it.
        memset(&m_EncodeParam, 0, sizeof(m_EncodeParam));
        return ret;
    }
    // Published only after Init has succeeded, so methods that test m_pEncoder do not find one
    // that failed to start.
    m_pEncoder = pEncoder;
    m_pEncoder->SetOption(ENCODER_CONFIG_REALTIME_APP, &m_dwAppType);
    // From here on InputEncodedFrame hands its frames to the encoder.
    m_pDataSink = m_pEncoder;
    if (m_dwAppType == MVX_TRANSCODING_APP) {
        // A real-time channel gets its parameters from the encode controller in InputMediaFrame.
        // The transcoder has no controller, so they are set here.
        int32_t lret = m_pEncoder->SetEncodeParam(pEncodeParam, 1);
        MVX_ASSERTE_RETURN((MVX_S_OK == lret), MVX_E_FAIL);
    }
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::OnEncodeParamChanged(void* pParam)
{
    MVX_ASSERTE_RETURN(m_pSendControl, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(pParam, MVX_E_POINTER);
    const SVCEncodingParam* p = static_cast<const SVCEncodingParam*>(pParam);
    const int32_t layers = p->spatial_layer_num;
    // Guards the array index below. The highest layer gives the rate: with three layers, entry 2
    // is read.
    if (layers >= 1 && layers <= MVX_MAX_SPATIAL_LAYER)
        m_dwEncodeMaxFps = static_cast<uint32_t>(p->spatial_layers[layers - 1].frame_rate);
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::OnInputFrameRateChanged(float fFps)
{
    m_dwFps = static_cast<uint32_t>(fFps);
    return MVX_S_OK;
}

// Only leaves a mark; the next raw frame fetches the new configuration. It must not take
// m_ParamSetMutex: the controller calls this under its own lock, while the encoding thread holds
// m_ParamSetMutex as it calls the controller.
int32_t CMvxVideoSourceChannel::OnEncodeParamModified()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_cUpdateEncodeParamMutex);
    m_bUpdateEncodeParam = true;
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::SetSourceInfo(MvxVideoSourceInfoType* pSourceInfo)
{
    MVX_ASSERTE_RETURN(pSourceInfo, MVX_E_INVALIDARG);
    if (m_pEncodeController)
        m_pEncodeController->SetSourceInfo(pSourceInfo);
    if (m_pEncoder)
        m_pEncoder->SetOption(ENCODER_CONFIG_SOURCE_INFO, pSourceInfo);
    if (pSourceInfo->nType == SourceType_Video_Sharing || pSourceInfo->nType == SourceType_Desktop_Sharing)
        MVX_INFO_TRACE("[Encode Control]SourceInfo  fFrameRate = " << pSourceInfo->nFrameRate);
    // Only desktop sharing changes the maximum delay; video sharing leaves the sending control as
    // it is.
    if (pSourceInfo->nType == SourceType_Desktop_Sharing && m_pSendControl) {
        DWORD dwMaxDelay = 5000;
        m_pSendControl->SetOption(MVX_MM_OPT_SENDING_MAX_DELAY, &dwMaxDelay);
        MVX_INFO_TRACE("CMvxVideoSourceChannel::SetSourceInfo() "
                       << "sourcetype = " << static_cast<int>(pSourceInfo->nType) << " max delay  = " << dwMaxDelay);
    }
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::EnableEncoderCrop(bool bEnable)
{
    m_bEnableCrop = bEnable;
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::StartSend()
{
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_ParamSetMutex);
        m_bStartSend = true;
        // A receiver can start decoding only at a key frame, so sending begins with a request for
        // one.
        if (m_pEncoder)
            m_pEncoder->EncodeKeyFrame();
    }
    MVX_INFO_TRACE("CMvxVideoSourceChannel::StartSend m_bStartSend=" << (m_bStartSend ? 1 : 0));
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::StopSend()
{
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_ParamSetMutex);
        m_bStartSend = false;
        // The encoder is kept, so sending can resume. Each frame rate and its "last" partner get
        // the same value and compare as unchanged until a new rate comes in.
        m_ulEncodedResolution = 0xFFFFFFFF;
        m_dwFps = 0xFFFFFFFF;
        m_dwLastFps = 0xFFFFFFFF;
        m_dwEncodeMaxFps = 0xFFFFFFFF;
        m_dwLastEncodeMaxFps = 0xFFFFFFFF;
    }
    MVX_INFO_TRACE("CMvxVideoSourceChannel::StopSend m_bStartSend=" << (m_bStartSend ? 1 : 0));
    return MVX_S_OK;
}

// Unlike HandleKeyFrameLost, this leaves m_bKeyFrameRequested untouched.
int32_t CMvxVideoSourceChannel::ForceKeyFrame()
{
    MVX_ASSERTE_RETURN(m_pEncoder, MVX_E_INVALIDARG);
    return m_pEncoder->EncodeKeyFrame();
}

// Apart from the normal frame path: it asks the encoder for a pause frame, works whether or not
// sending has started, and returns the result through ppOut and outLen.
int32_t CMvxVideoSourceChannel::EncodeFrame(MvxVideoFormat& format, unsigned char* data, int len,
                                            unsigned char** ppOut, unsigned int& outLen)
{
    MVX_ASSERTE_RETURN(m_pEncoder, MVX_E_POINTER);
    return m_pEncoder->GetPauseFrame(format, data, len, ppOut, outLen);
}

uint32_t CMvxVideoSourceChannel::GetCodecType()
{
    MVX_ASSERTE_RETURN(m_pEncoder, 0xFFFFFFFF);
    // Asks the encoder itself, not m_ulCodecType. The preset is what the caller gets if the
    // encoder leaves the type unset.
    MvxVideoCodecType type = videoCodecH264SVC;
    m_pEncoder->GetCodecType(type, 1);
    return static_cast<uint32_t>(type);
}

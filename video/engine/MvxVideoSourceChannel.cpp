// The source channel's set-up and teardown, its configuration and the chain
// of stages (encoder, cipher, packer, pacer) it wires for each kind of input.
#include "video/engine/MvxVideoSourceChannel.h"

#include <cstring>
#include <new>

#include "video/codec/MvxVideoEncryption.h"
#include "video/platform/MvxTickClock.h"
#include "video/platform/MvxTrace.h"
#include "video/rtp/MvxEngineChannels.h"
#include "video/rtp/MvxRtpSession.h"

namespace {

// Sending bandwidth the pacer starts with, bit/s.
constexpr DWORD kInitialSendingBandwidth = 1638400;
constexpr DWORD kPacerTimeResolution = 5;
// Interval of the report timer.
constexpr long kTimerIntervalUsec = 30000;
// Loss-free uplink reports after which adaptive FEC winds down.
constexpr uint32_t kZeroLossReportsBeforeFecOff = 60;
// The smallest subscription size a real-time channel announces.
constexpr int32_t kMinSubscriptionWidth = 160;
constexpr int32_t kMinSubscriptionHeight = 90;

void DefaultConfig(MvxSourceConfigParams& c)
{
    memset(&c, 0, sizeof(c));
    c.in_format.video_type = MvxRGB24;
    c.in_format.width = 176;
    c.in_format.height = 144;
    c.in_format.frame_rate = 15.0f;
    c.output_num = MVX_SOURCE_USED_OUTPUTS;
    for (MvxOutputParam& o : c.output_settings) {
        o.type = MvxRTPStream;
        o.codec_type = videoCodecH264SVC;
        o.width = 176;
        o.height = 144;
        o.frame_rate = 15.0f;
        o.idr_interval = 15;
        o.rc_mode = MVX_RC_MODE_CBR;
        o.bitrate = 96;
    }
    c.dwFECMode = 2;
    c.dwPayloadType = MVX_RTP_DEFAULT_MEDIA_PAYLOAD_TYPE;
    c.dwFecPayloadType = MVX_RTP_DEFAULT_FEC_PAYLOAD_TYPE;
}

bool IsStreamInput(MvxVideoType type)
{
    return type == MvxSVCStream || type == MvxAVCStream;
}

}  // namespace

CMvxVideoSourceChannel::CMvxVideoSourceChannel(uint32_t dwSourceID, IMvxEngine* pEngine)
    : m_pEngine(pEngine),
      m_pEncoder(nullptr),
      m_pRtpPacker(nullptr),
      m_pRtpTransportSink(nullptr),
      m_pSourceChannelNotifySink(nullptr),
      m_pSendControl(nullptr),
      m_pDataSink(nullptr),
      m_pVideoEncryption(nullptr),
      m_uClientID(dwSourceID),
      m_EncodeParam(),
      m_ulSeq(0),
      m_bInitialized(false),
      m_ConfigParams(),
      m_nFecMode(2),
      m_bIsTcpLink(false),
      m_pEncryptSink(nullptr),
      m_bEncryptEnabled(false),
      m_bStartSend(false),
      m_UpLinkInfo(),
      m_ulFecSize(0),
      m_ulDataSize(0),
      m_ulPaddingSize(0),
      m_ulP0DataSize(0),
      m_nSentPacketNum(0),
      m_FecRendunancy(0.0f),
      m_nFecThresold(0),
      m_pPaddingStat{false, NullPadding, 0},
      m_nPaddingFecLevel(-1),
      m_ulLastTraceTime(0),
      m_nLossRate(),
      m_nSmoothLossRate(0),
      m_nLossRateIdx(0),
      m_pAVSyncSourceController(nullptr),
      m_pTimer(nullptr),
      m_dwLastBandwidth(0xFFFFFFFF),
      m_ulEncodedResolution(0xFFFFFFFF),
      m_ulContinueZeroLossReportNum(kZeroLossReportsBeforeFecOff),
      m_bFecLevelFixed(false),
      m_dwPayloadType(MVX_RTP_DEFAULT_MEDIA_PAYLOAD_TYPE),
      m_dwFecPayloadType(MVX_RTP_DEFAULT_FEC_PAYLOAD_TYPE),
      m_pEncodeController(nullptr),
      m_bUpdateEncodeParam(true),
      m_bSenderDropFlag(0),
      m_dwFlag(0),
      m_dwEncodeMaxFps(0xFFFFFFFF),
      m_dwLastEncodeMaxFps(0xFFFFFFFF),
      m_bEnableCrop(true),
      m_dwFps(0xFFFFFFFF),
      m_dwLastFps(0xFFFFFFFF),
      m_bKeyFrameRequested(false),
      m_ulCodecType(videoCodecH264SVC),
      m_dwLastCaptureTimeStamp(0xFFFFFFFF),
      m_dwAverageBw(0),
      m_dwAverageSrcDataRate(0),
      m_dwSmoothMinValue(0),
      m_dwSmoothMaxValue(0),
      m_dwAppType(MVX_REALTIME_APP),
      m_TBufferSatus(),
      m_pDataSwitchThread(nullptr),
      m_ulTrafficStartingStatTime(),
      m_ulTraffics(),
      m_ulCurTrafficIndex(0)
{
    InitParams();
}

CMvxVideoSourceChannel::~CMvxVideoSourceChannel()
{
    MVX_INFO_TRACE("CMvxVideoSourceChannel::~CMvxVideoSourceChannel,begin this=" << static_cast<void*>(this));
    if (m_bInitialized) {
        Uninitialize();
    } else if (m_pEncoder) {
        // Configuring makes the encoder without Initialize: a channel never
        // initialised still lets go of it.
        m_pEncoder->Uninit();
        m_pEncoder->Release();
        m_pEncoder = nullptr;
    }
    MVX_INFO_TRACE("CMvxVideoSourceChannel::~CMvxVideoSourceChannel,end this=" << static_cast<void*>(this));
}

void CMvxVideoSourceChannel::InitParams()
{
    DefaultConfig(m_ConfigParams);
}

uint32_t CMvxVideoSourceChannel::AddRef()
{
    MVX_INFO_TRACE("CMvxVideoSourceChannel::AddRef" << ",this=" << static_cast<void*>(this));
    return CKbUnknown::AddRef();
}

uint32_t CMvxVideoSourceChannel::Release()
{
    MVX_INFO_TRACE("CMvxVideoSourceChannel::Release" << ",this=" << static_cast<void*>(this));
    return CKbUnknown::Release();
}

uint32_t CMvxVideoSourceChannel::QueryInterface(const KBIID& iid, void** ppv)
{
    if (KbIsEqualIID(iid, MVXIID_IMvxVideoSourceChannel) || KbIsEqualIID(iid, MVXIID_IMvxVideoDeliverer))
        return GetInterface(static_cast<IMvxVideoSourceChannel*>(this), ppv);
    return CKbUnknown::QueryInterface(iid, ppv);
}

int32_t CMvxVideoSourceChannel::Initialize(MvxAppType dwAppType)
{
    if (m_bInitialized)
        return MVX_S_FALSE;
    MVX_INFO_TRACE("CMvxVideoSourceChannel::Initialize begin"
                   << ",dwAppType=" << static_cast<int>(dwAppType) << ",id=" << m_uClientID
                   << ",this=" << static_cast<void*>(this));
    do {
        m_pSendControl = IMvxSendingControl::CreateSendingController();
        if (!m_pSendControl) {
            MVX_ASSERT_FAILED("m_pSendControl");
            MVX_ERROR_TRACE("CMvxVideoSourceChannel::Initialize(), add send control module failed."
                            << ",this=" << static_cast<void*>(this));
            break;
        }
        DWORD ret = m_pSendControl->Initalize(kInitialSendingBandwidth, kPacerTimeResolution);
        if (ret != static_cast<DWORD>(MVX_S_OK)) {
            MVX_ASSERT_FAILED("MVX_S_OK == ret");
            break;
        }
        m_pSendControl->SetSink(this);

        if (dwAppType == MVX_REALTIME_APP) {
            // The factory's object is always a CMvxEncodeController.
            m_pEncodeController =
                static_cast<CMvxEncodeController*>(CreateEncodeController(EncodeController_Adaptor_Based));
            if (m_pEncodeController)
                m_pEncodeController->SetEncodeUpdateParamSink(this);
        }

        m_pRtpPacker = new (std::nothrow) CMvxRtpPacker(m_uClientID);
        if (!m_pRtpPacker) {
            MVX_ASSERT_FAILED("m_pRtpPacker");
            break;
        }
        m_pRtpPacker->SetSSRC(m_uClientID);
        m_pRtpPacker->SetPayloadType(m_dwPayloadType, m_dwFecPayloadType);

        m_pVideoEncryption = new (std::nothrow) CMvxVideoEncryption;
        if (!m_pVideoEncryption) {
            MVX_ASSERT_FAILED("m_pVideoEncryption");
            break;
        }
        UpdateFecThresold();

        m_pTimer = new (std::nothrow) CMvxTimer;
        if (!m_pTimer) {
            MVX_ASSERT_FAILED("m_pTimer");
            break;
        }
        m_pTimer->Schedule(this, MVX_::CCmTimeValue(0, kTimerIntervalUsec), 0);

        memset(&m_EncodeParam, 0, sizeof(m_EncodeParam));
        m_dwAppType = dwAppType;
        m_ulContinueZeroLossReportNum = kZeroLossReportsBeforeFecOff;
        ResetWindow(0);
        m_FecRendunancy = 0.0f;

        m_pDataSwitchThread = new (std::nothrow) MVX_::ComTaskThread;
        if (!m_pDataSwitchThread) {
            MVX_ASSERT_FAILED("m_pDataSwitchThread");
            break;
        }
        if (m_pDataSwitchThread->Create(1, MVX_::TF_JOINABLE) != 0) {
            MVX_WARNING_TRACE("CMvxVideoSourceChannel::Initialize, create thread fail");
            m_pDataSwitchThread->Destory();
            m_pDataSwitchThread = nullptr;
            break;
        }

        {
            CMvxMutexGuardT<CMvxMutex> guard(m_StatMutex);
            const uint32_t start = now();
            for (int i = 0; i < MVX_SOURCE_TRAFFIC_SLOTS; ++i) {
                m_ulTrafficStartingStatTime[i] = start;
                m_ulTraffics[i] = 0;
            }
            m_ulCurTrafficIndex = 0;
        }
        m_bInitialized = true;
        MVX_INFO_TRACE("CMvxVideoSourceChannel::Initialize end,"
                       << "dwAppType=" << static_cast<int>(dwAppType) << ",this=" << static_cast<void*>(this));
        return MVX_S_OK;
    } while (false);

    MVX_WARNING_TRACE("CMvxVideoSourceChannel::Initialize failed,dwAppType=" << static_cast<int>(dwAppType)
                      << ",this=" << static_cast<void*>(this));
    Uninitialize();
    return MVX_E_FAIL;
}

int32_t CMvxVideoSourceChannel::Uninitialize()
{
    MVX_INFO_TRACE("CMvxVideoSourceChannel::Uninitialize,begin" << ",this=" << static_cast<void*>(this));
    if (m_pDataSwitchThread) {
        m_pDataSwitchThread->Stop(nullptr);
        m_pDataSwitchThread->Join();
        m_pDataSwitchThread->Destory();
        m_pDataSwitchThread = nullptr;
    }

    CMvxMutexGuardT<CMvxMutex> guard(m_ParamSetMutex);
    if (m_pSendControl) {
        m_pSendControl->UnInitalize();
        m_pSendControl->SetSink(nullptr);
        delete m_pSendControl;
        m_pSendControl = nullptr;
        MVX_INFO_TRACE("CMvxVideoSourceChannel::Uninitialize,send controller deleted."
                       << ",this=" << static_cast<void*>(this));
    }
    delete m_pVideoEncryption;
    m_pVideoEncryption = nullptr;
    if (m_pEncoder) {
        m_pEncoder->Uninit();
        m_pEncoder->Release();
        m_pEncoder = nullptr;
    }
    delete m_pRtpPacker;
    m_pRtpPacker = nullptr;
    if (m_pTimer) {
        m_pTimer->Cancel();
        delete m_pTimer;
        m_pTimer = nullptr;
    }
    for (IMvxVideoSample* pSample : m_List_DataSwitch)
        pSample->Release();
    m_List_DataSwitch.clear();
    if (m_pEncodeController) {
        m_pEncodeController->SetEncodeUpdateParamSink(nullptr);
        m_pEncodeController->Release();
        m_pEncodeController = nullptr;
    }
    // Every stage it could point to is gone.
    m_pDataSink = nullptr;
    m_bInitialized = false;
    MVX_INFO_TRACE("CMvxVideoSourceChannel::Uninitialize end" << ",this=" << static_cast<void*>(this));
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::SetSourceID(uint32_t dwID)
{
    m_uClientID = dwID;
    if (m_pRtpPacker)
        m_pRtpPacker->SetSSRC(dwID);
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::SetRtpTransportSink(IMvxTransportSink* pSink)
{
    MVX_INFO_TRACE("CMvxVideoSourceChannel::SetRtpTransportSink,pSink=" << static_cast<void*>(pSink)
                   << ",this=" << static_cast<void*>(this));
    m_pRtpTransportSink = pSink;
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::SetSourceChannelSink(IMvxVideoSourceChannelNotifySink* pSink)
{
    MVX_ASSERTE_RETURN(pSink, MVX_E_POINTER);
    MVX_INFO_TRACE("CMvxVideoSourceChannel::SetNotifySink,pSink=" << static_cast<void*>(pSink)
                   << ",this=" << static_cast<void*>(this));
    m_pSourceChannelNotifySink = pSink;
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::SetAVSyncSourceController(IAVSyncSourceController* pController)
{
    MVX_INFO_TRACE("CMvxVideoSourceChannel::SetAVSyncSourceController,pSink=" << static_cast<void*>(pController)
                   << ",this=" << static_cast<void*>(this));
    m_pAVSyncSourceController = pController;
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::SetPayloadType(uint32_t dwPayloadType, uint32_t dwFecPayloadType)
{
    m_dwPayloadType = dwPayloadType;
    m_dwFecPayloadType = dwFecPayloadType;
    if (m_pRtpPacker)
        m_pRtpPacker->SetPayloadType(dwPayloadType, dwFecPayloadType);
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::SetFlag(uint32_t dwFlag)
{
    m_dwFlag |= dwFlag;
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::SetConfigParams(MvxSourceConfigParams* pParam)
{
    MVX_ASSERTE_RETURN(pParam, MVX_E_INVALIDARG);
    MVX_INFO_TRACE("CMvxVideoSourceChannel::SetConfigParamspParam->output_num = " << pParam->output_num);
    if (pParam->output_num == 0 || pParam->output_num > MVX_SOURCE_MAX_OUTPUTS)
        return MVX_E_INVALIDARG;
    if (pParam->output_num > MVX_SOURCE_USED_OUTPUTS)
        pParam->output_num = MVX_SOURCE_USED_OUTPUTS;
    if (pParam->in_format.video_type == MvxRTPStream)
        return MVX_S_OK;

    m_ConfigParams = *pParam;

    CMvxEncodeParam param;
    memset(&param, 0, sizeof(param));
    param.dwCodecType = m_ConfigParams.output_settings[0].codec_type;
    param.input_video_type = m_ConfigParams.in_format.video_type;
    param.mode_num = static_cast<int32_t>(m_ConfigParams.output_num);
    for (uint32_t i = 0; i < m_ConfigParams.output_num; ++i) {
        const MvxOutputParam& o = m_ConfigParams.output_settings[i];
        param.mode_idx[i] = static_cast<int32_t>(i);
        param.encode_width[i] = o.width;
        param.encode_height[i] = o.height;
        param.encode_frame_rate[i] = o.frame_rate;
        param.max_target_bitrate[i] = static_cast<int32_t>(o.bitrate);
        param.max_quality_layer_num[i] = 1;
        param.rc_mode = o.rc_mode;
        param.enable_periodic_intra = o.idr_interval != 0;
        param.idr_interval = static_cast<int32_t>(o.idr_interval);
    }

    if (m_dwAppType == MVX_REALTIME_APP) {
        if (m_pEncodeController) {
            MvxVideoSubscription subscription;
            memset(&subscription, 0, sizeof(subscription));
            subscription.codec_type = videoCodecH264SVC;
            subscription.width = kMinSubscriptionWidth;
            subscription.height = kMinSubscriptionHeight;
            // With no larger output the subscription keeps the first one's rate.
            subscription.frame_rate = m_ConfigParams.output_settings[0].frame_rate;
            for (uint32_t i = 0; i < m_ConfigParams.output_num; ++i) {
                const MvxOutputParam& o = m_ConfigParams.output_settings[i];
                if (static_cast<int64_t>(o.width) > subscription.width ||
                    static_cast<int64_t>(o.height) > subscription.height) {
                    subscription.width = static_cast<int32_t>(o.width);
                    subscription.height = static_cast<int32_t>(o.height);
                    subscription.frame_rate = o.frame_rate;
                }
            }
            m_pEncodeController->SetSubscription(1, &subscription);
        }
    } else {
        SetFlag(MVX_SOURCE_FLAG_CUSTOM_TIMESTAMP);
    }

    SetPayloadType(m_ConfigParams.dwPayloadType, m_ConfigParams.dwFecPayloadType);
    const int32_t encodeRet = SetEncodeParam(&param);
    const int32_t flowRet = BuildDataFlow();
    // A raw input without its encoder can send nothing, and its caller hears
    // of it; an encoded input goes round the encoder and is sent all the same.
    if (encodeRet != MVX_S_OK && !IsStreamInput(m_ConfigParams.in_format.video_type))
        return encodeRet;
    return flowRet;
}

int32_t CMvxVideoSourceChannel::GetConfigParams(MvxSourceConfigParams* pParam)
{
    MVX_ASSERTE_RETURN(pParam, MVX_E_INVALIDARG);
    *pParam = m_ConfigParams;
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::BuildDataFlow()
{
    const bool encrypt = m_bEncryptEnabled && m_pVideoEncryption;
    if (!IsStreamInput(m_ConfigParams.in_format.video_type)) {
        MVX_ASSERTE_RETURN(m_pEncoder, MVX_E_POINTER);
        if (m_dwAppType == MVX_TRANSCODING_APP) {
            if (encrypt) {
                m_pEncoder->SetDataSink(m_pVideoEncryption);
                m_pVideoEncryption->SetDataSink(this);
            } else {
                m_pEncoder->SetDataSink(this);
            }
            return MVX_S_OK;
        }
        MVX_ASSERTE_RETURN(m_pRtpPacker && m_pSendControl, MVX_E_POINTER);
        m_pRtpPacker->SetDataSink(m_pSendControl);
        m_pSendControl->SetDataSink(this);
        if (encrypt) {
            m_pEncoder->SetDataSink(m_pVideoEncryption);
            m_pVideoEncryption->SetDataSink(m_pRtpPacker);
        } else {
            m_pEncoder->SetDataSink(m_pRtpPacker);
        }
        return MVX_S_OK;
    }

    MVX_ASSERTE_RETURN(m_pRtpPacker && m_pSendControl, MVX_E_POINTER);
    m_pRtpPacker->SetDataSink(m_pSendControl);
    m_pSendControl->SetDataSink(this);
    if (encrypt) {
        m_pVideoEncryption->SetDataSink(m_pRtpPacker);
        m_pDataSink = m_pVideoEncryption;
    } else {
        m_pDataSink = m_pRtpPacker;
    }
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::RegisterComponent(MvxComponentID id, void* pComponent, void* /*pParam*/)
{
    switch (id) {
    case MVX_ENCODER: {
        MVX_ASSERTE_RETURN(pComponent, MVX_E_POINTER);
        IMvxEncoder* pEncoder = static_cast<IMvxEncoder*>(pComponent);
        pEncoder->AddRef();
        if (m_pEncoder)
            m_pEncoder->Release();
        m_pEncoder = pEncoder;
        break;
    }
    case MVX_CRYPTION:
        SetExternalEncrypt(static_cast<IMvxEncryptSink*>(pComponent));
        EnableEncrypt(true);
        BuildDataFlow();
        break;
    default:
        break;
    }
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::UnRegisterComponent(MvxComponentID id, void* pComponent)
{
    if (id == MVX_ENCODER && pComponent && pComponent == static_cast<void*>(m_pEncoder)) {
        m_pEncoder->Release();
        m_pEncoder = nullptr;
    }
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::GetComponent(MvxComponentID id, void** ppComponent)
{
    if (id == MVX_ENCODER && ppComponent)
        *ppComponent = m_pEncoder;
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::SetComponentStatus(MvxComponentID id, int32_t /*nStatus*/)
{
    if (id == MVX_CRYPTION)
        EnableEncrypt(true);
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::SetParams(MvxExtendedParam id, uint32_t& value, void* pData, uint32_t size)
{
    switch (id) {
    case MVX_P2P_PARAM: {
        const bool p2p = value != 0;
        if (m_pEncodeController)
            m_pEncodeController->SetP2Pmode(p2p);
        if (m_pRtpPacker)
            m_pRtpPacker->SetP2Pmode(p2p);
        MVX_INFO_TRACE("CMvxVideoSourceChannel::SetParams,MVX_P2P_PARAM P2PmodeFlag" << p2p);
        break;
    }
    case MVX_SRC_CHANNEL_CUSTOM_TIMESTAMP:
        SetFlag(MVX_SOURCE_FLAG_CUSTOM_TIMESTAMP);
        break;
    case MVX_VIDEO_MEETING_QUALITY:
        if (m_pEncodeController)
            m_pEncodeController->SetMeetingVideoQuality(static_cast<MvxMeetingVideoQualityType>(value));
        break;
    case MVX_HD_VIDEO_FLAG:
        if (m_pEncodeController)
            m_pEncodeController->SetHDVideoFlag(static_cast<int32_t>(value));
        break;
    case MVX_PERIAD_INTRA_CODING:
        if (m_pEncodeController)
            m_pEncodeController->EnablePeriodicIntraCoding(value);
        break;
    case MVX_SOURCE_INFO:
        // The record is read only when the caller's buffer holds all of it.
        if (pData && size >= sizeof(MvxVideoSourceInfoType)) {
            MvxVideoSourceInfoType* pInfo = static_cast<MvxVideoSourceInfoType*>(pData);
            SetSourceInfo(pInfo);
            MVX_INFO_TRACE("CMvxVideoSourceChannel::SetParams MVX_SOURCE_INFO info" << static_cast<int>(pInfo->nType));
        }
        break;
    case MVX_RL_BUFFER_STATUS:
        if (pData && size >= sizeof(TBufferStatus)) {
            memcpy(&m_TBufferSatus, pData, sizeof(TBufferStatus));
            MVX_INFO_TRACE("CMvxVideoSourceChannel::SetParams,MVX_RL_BUFFER_STATUS rl_cur_buffer_size ="
                           << m_TBufferSatus.rl_cur_buffer_size << "rl_max_buffer_size = "
                           << m_TBufferSatus.rl_max_buffer_size << "tcp_cur_buffer_size = "
                           << m_TBufferSatus.tcp_cur_buffer_size << "tcp_max_buffer_size = "
                           << m_TBufferSatus.tcp_max_buffer_size);
        }
        break;
    default:
        break;
    }
    return MVX_S_OK;
}

int32_t CMvxVideoSourceChannel::GetParams(MvxExtendedParam id, uint32_t& value, void* pData, uint32_t size)
{
    switch (id) {
    case MVX_GET_DROP:
        GetSenderDropFlag(value, true);
        break;
    case MVX_RL_BUFFER_STATUS:
        if (pData && size >= sizeof(TBufferStatus)) {
            memcpy(pData, &m_TBufferSatus, sizeof(TBufferStatus));
            MVX_INFO_TRACE("CMvxVideoSourceChannel::GetParams MVX_RL_BUFFER_STATUS "
                           << ",this=" << static_cast<void*>(this));
        }
        break;
    default:
        break;
    }
    return MVX_S_OK;
}

uint32_t CMvxVideoSourceChannel::now()
{
    return mvx_tick_clock_ms();
}

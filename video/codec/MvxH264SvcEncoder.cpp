// H.264 SVC encoder adapter over the outside encoder module.
#include "video/codec/MvxH264SvcEncoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "video/codec/MvxModule.h"
#include "video/platform/MvxClockPolicy.h"
#include "video/platform/MvxTrace.h"
#include "video/rtp/MvxFecControl.h"
#include "video/rtp/SvcNAL.h"

namespace {

// The module record's code of each engine pixel type. The engine's plain
// packed-RGB types are bottom-up pictures, its "Flip" types top-down.
struct CFormatMap
{
    MvxVideoType type;
    // Pixel code for the module, joined with the vertical flip flag for bottom-up types.
    uint32_t csp;
    // Doubled so that 1.5 bytes per pixel can be kept as an integer: I420 has 3, 24-bit RGB has 6.
    int bytesPerPixelX2; // for the size a picture of the type must have
};

// Each engine type appears once, so the order of the rows does not matter. A type missing here is
// refused by UpdateEncodeParam, so supporting a new input format starts with a row in this table.
const CFormatMap kFormatMap[] = {
    {MvxRGB24, videoFormatVFlip | videoFormatRGB, 6},     {MvxI420, videoFormatI420, 3},
    {MvxYUY2, videoFormatYUY2, 4},                        {MvxBGR24, videoFormatVFlip | videoFormatBGR, 6},
    {MvxYV12, videoFormatYV12, 3},                        {MvxRGB24Flip, videoFormatRGB, 6},
    {MvxBGR24Flip, videoFormatBGR, 6},                    {MvxRGBA32, videoFormatVFlip | videoFormatRGBA, 8},
    {MvxBGRA32, videoFormatVFlip | videoFormatBGRA, 8},   {MvxARGB32, videoFormatVFlip | videoFormatARGB, 8},
    {MvxABGR32, videoFormatVFlip | videoFormatABGR, 8},   {MvxRGBA32Flip, videoFormatRGBA, 8},
    {MvxBGRA32Flip, videoFormatBGRA, 8},                  {MvxARGB32Flip, videoFormatARGB, 8},
    {MvxABGR32Flip, videoFormatABGR, 8},
};

// Returns a pointer into the static table, or null for a type it does not hold; callers must
// check.
const CFormatMap* FindFormat(MvxVideoType type)
{
    for (const CFormatMap& m : kFormatMap)
        if (m.type == type)
            return &m;
    return nullptr;
}

// Bytes a whole picture of the format takes; 0 for a type that is not raw.
uint64_t PictureSize(const MvxVideoFormat& format)
{
    const CFormatMap* m = FindFormat(format.video_type);
    if (!m)
        return 0;
    // Computed in 64 bits so that large sides do not wrap. For 1280x720, I420 gives 921600 * 3 / 2
    // = 1382400 bytes and BGR24 gives 921600 * 6 / 2 = 2764800.
    return static_cast<uint64_t>(format.width) * format.height * m->bytesPerPixelX2 / 2;
}

const float kMinInputFrameRate = 6.0f;
const int kLtrMarkPeriod = 30;
const int kDesktopLtrRefNum = 4;
const int kMultipleSliceNum = 4;

} // namespace

// Only default values are set here; the module, the parameter records and the priority generator
// come with Init. The input format begins as an assumed 1280x720 BGR24 at 24 frames per second,
// which the first frame of another shape replaces.
CMvxH264SvcEncoder::CMvxH264SvcEncoder()
    : m_pEncoder(nullptr),
      m_pSink(nullptr),
      m_pDataSink(nullptr),
      m_output(),
      spfuncDestroy(nullptr),
      spfuncCreate(nullptr),
      m_uiPausedFrameLen(0),
      m_bInitialized(false),
      m_bModuleRef(false),
      m_bConfigured(false),
      m_bGetKeyFrame(false),
      m_pPrioirtyGenerator(nullptr),
      m_pPrioirtyGeneratorDS(nullptr),
      m_eFrameIdc(FRAMEIDC_IDR),
      m_InputVideoFormat{MvxBGR24, 1280, 720, 24.0f, 0},
      m_lVideoSpecialType(0),
      m_bEnableCrop(true),
      m_dwAppType(MVX_REALTIME_APP),
      m_SourceInfo{SourceType_UNKNOWN, 0, 0, 0.0f},
      m_bEnableFrameRateFilter(true)
{
}

// Uninit copes with an encoder that was never initialised, or whose Init failed, so it is called
// without a check.
CMvxH264SvcEncoder::~CMvxH264SvcEncoder()
{
    MVX_INFO_TRACE("CMvxH264SvcEncoder::~CMvxH264SvcEncoder begin,this=" << (const void*)this);
    Uninit();
    MVX_INFO_TRACE("CMvxH264SvcEncoder::~CMvxH264SvcEncoder end,this=" << (const void*)this);
}

// The encoder's own interfaces are tried first; an id that is not one of them goes to the base
// class.
uint32_t CMvxH264SvcEncoder::QueryInterface(const KBIID& iid, void** ppvObject)
{
    uint32_t result;
    if (MvxQueryEncoderFaces(this, iid, ppvObject, result))
        return result;
    return CKbUnknown::QueryInterface(iid, ppvObject);
}

int32_t CMvxH264SvcEncoder::OnOutputData(CMvxEncoderOutput&)
{
    return MVX_S_OK;
}

int32_t CMvxH264SvcEncoder::GetCodecType(MvxVideoCodecType& videotype, int)
{
    videotype = videoCodecH264SVC;
    return MVX_S_OK;
}

// Returns 0 for an unsupported type, which UpdateEncodeParam takes as the sign to stop.
int CMvxH264SvcEncoder::VideoTypeToVideoFormat(MvxVideoType& videoType)
{
    const CFormatMap* m = FindFormat(videoType);
    if (!m) {
        MVX_ERROR_TRACE("UNSUPPORTED VIDEO FORMAT " << static_cast<int>(videoType));
        return 0;
    }
    return static_cast<int>(m->csp);
}

// Does nothing before Init, because the monitor is created there. Creating a module encoder later
// seeds the monitor again from the stored input rate and replaces this value.
void CMvxH264SvcEncoder::SetInitCaptureFrameRate(float fFrameRate)
{
    if (m_FpsMonitor)
        m_FpsMonitor->SetInitFps(fFrameRate);
}

// Takes the module reference, looks up the entry points, creates the helpers and both parameter
// records, then lets UpdateEncodeParam create the module encoder. The result of that last step is
// not returned: Init can succeed with no usable encoder, and EncodeFrame then refuses pictures
// through m_bConfigured. A call on an initialised encoder ignores its arguments.
int32_t CMvxH264SvcEncoder::Init(CMvxEncodeParam* pEncodeParam, IMvxEncoderSink* pSink, int)
{
    if (m_bInitialized)
        return MVX_S_OK;
    MVX_INFO_TRACE("CMvxH264SvcEncoder::Init begin,this=" << (const void*)this << ",pEncodeParam="
                                                          << (const void*)pEncodeParam
                                                          << ",pSink=" << (const void*)pSink);
    MVX_ASSERTE_RETURN(pSink, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(pEncodeParam, MVX_E_POINTER);
    m_pSink = pSink;

    // A failed Init followed by another keeps the one group reference.
    if (!m_bModuleRef) {
        if (InitEncodeModule() != 0) {
            MVX_ERROR_TRACE(" CMvxH264SvcEncoder::Init(),  Init encode module failed.  ");
            return MVX_E_OUTOFMEMORY;
        }
        m_bModuleRef = true;
    }
    // Uninit drops these pointers together with the group reference, so they are looked up again
    // for the next Init. A module that did not load gives null for both and ends Init here.
    if (!spfuncCreate || !spfuncDestroy) {
        spfuncCreate = g_pEncModule ? reinterpret_cast<CreateH264Encoder>(g_pEncModule->QueryMethod(szEncoderCreate))
                                    : nullptr;
        spfuncDestroy = g_pEncModule
                            ? reinterpret_cast<DestroyH264Encoder>(g_pEncModule->QueryMethod(szEncoderDestroy))
                            : nullptr;
        MVX_ASSERTE_RETURN(spfuncCreate, MVX_E_FAIL);
        MVX_ASSERTE_RETURN(spfuncDestroy, MVX_E_FAIL);
    }

    m_FpsMonitor.reset(new (std::nothrow) CFrameRateMonitor);
    MVX_ASSERTE(m_FpsMonitor);

    CMvxPriorityGeneratorDS* pGenerator = new (std::nothrow) CMvxPriorityGeneratorDS;
    m_pPrioirtyGenerator = pGenerator;
    MVX_ASSERTE_RETURN(m_pPrioirtyGenerator, MVX_E_OUTOFMEMORY);
    m_pPrioirtyGenerator->AddRef();
    void* pDS = nullptr;
    // The generator is held through two pointers, one for each interface; Uninit releases each of
    // them separately.
    if (pGenerator->QueryInterface(MVXIID_IMvxPriorityGeneratorDS, &pDS) == MVX_S_OK)
        m_pPrioirtyGeneratorDS = static_cast<IMvxPriorityGeneratorDS*>(pDS);

    m_pSvcEncodingParam.reset(new (std::nothrow) SVCEncodingParam());
    MVX_ASSERTE_RETURN(m_pSvcEncodingParam, MVX_E_OUTOFMEMORY);
    // Two records are kept: m_pSvcParam holds what the caller asked for, and this one holds what
    // the module is told. UpdateEncodeParam derives the second from the first and from the input
    // format.
    SVCEncodingParam& P = *m_pSvcEncodingParam;
    P.enable_sps_pps_id_addition = 1;
    P.prefix_nal_adding_ctrl = 1;
    P.enable_denoise = 0;
    P.enable_background_detection = 1;
    P.enable_adaptive_quant = 1;
    P.enable_long_term_reference = 1;
    P.ltr_mark_period = kLtrMarkPeriod;

    m_InputVideoFormat = MvxVideoFormat{MvxBGR24, 1280, 720, 24.0f, 0};
    // A copy is taken, so the caller's record may change or go away after Init.
    m_pSvcParam.reset(new (std::nothrow) CMvxEncodeParam(*pEncodeParam));
    MVX_ASSERTE_RETURN(m_pSvcParam, MVX_E_OUTOFMEMORY);
    // Padding and rate control mode are fixed for the start, whatever the caller's record says.
    // SetEncodeParam does not do this, so its record's values for both reach the module.
    m_pSvcParam->padding = 0;
    m_pSvcParam->rc_mode = 1;

    m_cFpsFilter.Reset(24.0f);
    m_output = CMvxEncoderOutput();
    // Has to come after both records exist and the entry points are known, since it reads the
    // records and creates the encoder through them.
    UpdateEncodeParam();
    m_bInitialized = true;
    return MVX_S_OK;
}

// Replaces the caller's wishes and translates them again. It can only be used after Init; Init
// creates the module's record before the caller's copy, so checking the copy covers both.
int32_t CMvxH264SvcEncoder::SetEncodeParam(CMvxEncodeParam* pEncodeParam, int)
{
    MVX_ASSERTE_RETURN(m_pSvcParam, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(pEncodeParam, MVX_E_POINTER);
    *m_pSvcParam = *pEncodeParam;
    // UpdateEncodeParam writes only the layers it accepts. Without this reset, going from three
    // layers to one would leave the old sizes and bitrates in the other two.
    for (SpatialLayerConfig& l : m_pSvcEncodingParam->spatial_layers)
        l = SpatialLayerConfig();
    m_pSvcEncodingParam->enable_denoise = static_cast<uint8_t>(pEncodeParam->nDenoiseType);
    return UpdateEncodeParam();
}

// Rebuilds the module's record from the caller's wishes and the current input format, then creates
// the encoder or reconfigures the existing one. It runs after each change of parameters, input
// size, pixel type, measured rate or source type. The priority generator and the sink hear of the
// record only when the module has accepted it.
int32_t CMvxH264SvcEncoder::UpdateEncodeParam()
{
    SVCEncodingParam* P = m_pSvcEncodingParam.get();
    const CMvxEncodeParam* R = m_pSvcParam.get();
    MVX_ASSERTE_RETURN(P, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(R, MVX_E_POINTER);
    const MvxVideoFormat& C = m_InputVideoFormat;

    // Cleared first and set again only after the module accepts the record, so that each early
    // return leaves EncodeFrame and GetPauseFrame refusing pictures.
    m_bConfigured = false;
    P->input_csp = VideoTypeToVideoFormat(m_InputVideoFormat.video_type);
    if (P->input_csp == 0)
        return MVX_E_FAIL;
    P->enable_crop_pic = m_bEnableCrop;
    P->pic_width = static_cast<int32_t>(C.width);
    P->pic_height = static_cast<int32_t>(C.height);
    // The layer count and the total bitrate are summed up anew below, so they must start at zero
    // on each pass.
    P->spatial_layer_num = 0;
    P->target_bitrate = 0;

    // A record may claim more modes than there are layers; only four exist.
    const int modes = std::min(std::max(R->mode_num, 0), static_cast<int32_t>(MAX_SPATIAL_LAYER_NUM));
    for (int i = 0; i < modes; ++i) {
        // Signed 64-bit differences: a layer smaller than the capture gives a negative number
        // instead of a huge unsigned one.
        const int64_t dw = static_cast<int64_t>(R->encode_width[i]) - C.width;
        const int64_t dh = static_cast<int64_t>(R->encode_height[i]) - C.height;
        // With cropping on, a layer may exceed the capture by up to 32 pixels a side. With a
        // 1280x720 capture, 1280x736 is accepted, while 1920x1080 is not, and the loop ends there.
        if (m_bEnableCrop && (dw > 32 || dh > 32)) {
            // Even the lowest layer is too large, so a single layer of the capture's own size is
            // encoded with the first mode's bitrate.
            if (i == 0) {
                SpatialLayerConfig& l = P->spatial_layers[0];
                l.video_width = static_cast<int32_t>(C.width);
                l.video_height = static_cast<int32_t>(C.height);
                l.spatial_bitrate = R->max_target_bitrate[0];
                P->target_bitrate = l.spatial_bitrate;
                P->spatial_layer_num = 1;
                MVX_WARNING_TRACE("CMvxH264SvcEncoder::UpdateEncodeParam, capture width is "
                                  << C.width << "capture height is " << C.height
                                  << ",  the lowest spatial layer width is " << R->encode_width[0]
                                  << ", height is " << R->encode_height[0]);
            } else {
                SpatialLayerConfig& prev = P->spatial_layers[i - 1];
                // The dropped layer's absence is partly made up for by giving the last accepted
                // one a third more. Accepted at 600000, it becomes 800000, and the total grows by
                // the same 200000.
                const int32_t extra = prev.spatial_bitrate / 3;
                prev.spatial_bitrate += extra;
                P->target_bitrate += extra;
            }
            break;
        }
        SpatialLayerConfig& l = P->spatial_layers[i];
        l.video_width = static_cast<int32_t>(R->encode_width[i]);
        l.video_height = static_cast<int32_t>(R->encode_height[i]);
        l.spatial_bitrate = R->max_target_bitrate[i];
        P->target_bitrate += l.spatial_bitrate;
        P->spatial_layer_num += 1;
    }

    float M = 0.0f;
    // Only accepted layers count: the rate wished for a dropped layer must not raise the overall
    // rate.
    for (int i = 0; i < P->spatial_layer_num; ++i)
        M = std::max(M, R->encode_frame_rate[i]);
    // The encoder runs at the lower of the capture rate and the highest wished rate. A capture at
    // 30 with layers wishing 10 and 24 gives 24; a capture at 15 gives 15.
    const float F = C.frame_rate < M ? C.frame_rate : M;
    m_cFpsFilter.Reset(F);
    P->frame_rate = F;

    // More than 18 frames per second gets three temporal layers, otherwise two: 24 gives 3 and 15
    // gives 2. Desktop sharing overrides this with four. The number also limits how far the loop
    // below may halve a layer's rate.
    P->temporal_layer_num = F > 18.0f ? 3 : 2;
    if (m_SourceInfo.nType == SourceType_Desktop_Sharing) {
        P->temporal_layer_num = 4;
        P->ltr_ref_num = kDesktopLtrRefNum;
    }
    // An interval of 0 is passed when the caller did not enable periodic intra pictures, whatever
    // idr_interval holds.
    P->intra_period = R->enable_periodic_intra ? R->idr_interval : 0;

    const int T = P->temporal_layer_num;
    for (int i = 0; i < P->spatial_layer_num; ++i) {
        float w = R->encode_frame_rate[i];
        // A missing or near-zero wish is treated as 1 frame per second, which the halving below
        // turns into the lowest rate the temporal layers allow.
        if (w <= 0.1f)
            w = 1.0f;
        float rate = F;
        if (w < F) {
            // The nearest rate a dyadic temporal cut of F can give.
            float hi = F, lo = F;
            bool reached = false;
            for (int k = 0; k < T - 1; ++k) {
                hi = lo;
                // F is halved at most T - 1 times, until lo falls to the wish or below it. With F
                // 24 and T 3 the candidates are 24, 12 and 6.
                lo = lo / 2.0f;
                if (lo <= w) {
                    reached = true;
                    break;
                }
            }
            // The upper distance counts half, so the choice leans to the higher rate. Between 24
            // and 12, a wish of 15 compares 4.5 with 3 and gives 12; a wish of 16 compares 4 with
            // 4 and gives 24. A wish of 5 is below the lowest candidate and gets 6.
            rate = !reached ? lo : ((hi - w) / 2.0f <= w - lo ? hi : lo);
        }
        P->spatial_layers[i].frame_rate = rate;
    }
    // A layer below 1 frame per second takes the rate of the layer above it. Going from the top
    // down lets a corrected rate carry on to the layers beneath.
    for (int i = P->spatial_layer_num - 2; i >= 0; --i)
        if (P->spatial_layers[i].frame_rate < 1.0f)
            P->spatial_layers[i].frame_rate = P->spatial_layers[i + 1].frame_rate;

    P->padding_flag = static_cast<uint8_t>(R->padding);
    P->rc_mode = static_cast<uint8_t>(R->rc_mode);
    // Replaces the value Init put there, so the caller's record decides about long-term
    // references.
    P->enable_long_term_reference = static_cast<uint8_t>(R->enable_long_term_reference);

    // Slice settings are cleared on each pass, so turning multiple slices off takes effect on an
    // encoder that had them on.
    for (int i = 0; i < modes; ++i)
        P->spatial_layers[i].slice_cfg.slice_mode = 0;
    if (R->enable_multiple_slice && modes > 0) {
        // Multiple slices go to the highest requested mode only.
        SliceConfig& s = P->spatial_layers[modes - 1].slice_cfg;
        s.slice_mode = 1;
        s.slice_argument.slice_num = kMultipleSliceNum;
    }

    if (CMvxTrace::instance()->GetTraceLevel() > 1) {
        MVX_INFO_TRACE("CMvxH264SvcEncoder::UpdateEncodeParam() capture param: "
                       << static_cast<int>(C.video_type) << ", " << C.width << ", " << C.height << ", "
                       << C.frame_rate);
        MVX_INFO_TRACE("CMvxH264SvcEncoder::UpdateEncodeParam() input encode param: mode_num="
                       << R->mode_num << ", rc mode=" << R->rc_mode << ", padding=" << R->padding);
        for (int i = 0; i < modes; ++i) {
            MVX_INFO_TRACE("CMvxH264SvcEncoder::UpdateEncodeParam(): spatial "
                           << i << ": width=" << R->encode_width[i] << ", height=" << R->encode_height[i]
                           << ", frame_rate=" << R->encode_frame_rate[i] << ", bit_rate=" << R->max_target_bitrate[i]);
        }
        MVX_INFO_TRACE("CMvxH264SvcEncoder::UpdateEncodeParam() actual encode param: spatial_num = "
                       << P->spatial_layer_num << ", t_layer_num = " << P->temporal_layer_num
                       << ", frame_rate = " << P->frame_rate << ", bit_rate = " << P->target_bitrate
                       << ", denoise =" << static_cast<int>(P->enable_denoise)
                       << ", background_detection = " << static_cast<int>(P->enable_background_detection)
                       << ", adaptive_quant = " << static_cast<int>(P->enable_adaptive_quant)
                       << ", enable_long_term_reference = " << static_cast<int>(P->enable_long_term_reference)
                       << ", ltr_mark_period = " << P->ltr_mark_period << ", ltr_ref_num = " << P->ltr_ref_num
                       << ", enable_multiple_slice = " << static_cast<int>(R->enable_multiple_slice));
        for (int i = 0; i < P->spatial_layer_num; ++i) {
            const SpatialLayerConfig& l = P->spatial_layers[i];
            MVX_INFO_TRACE("CMvxH264SvcEncoder::UpdateEncodeParam():spatial "
                           << i << ": width=" << l.video_width << ", height=" << l.video_height
                           << ", frame_rate=" << l.frame_rate << ", bit_rate=" << l.spatial_bitrate);
        }
        MVX_INFO_TRACE("padding = " << static_cast<int>(P->padding_flag) << " rc_mode = "
                                    << static_cast<int>(P->rc_mode) << "m_SourceType = " << m_SourceInfo.nType
                                    << ",this=" << (const void*)this);
    }

    // The module, the priority generator and the sink are told under the
    // lock (it is recursive: SetOption reaches here holding it).
    CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
    // An encoder that exists is reconfigured in place; SetOption forces the creation path by
    // dropping it beforehand.
    const int32_t ret = m_pEncoder ? xReconfigureEncoder() : xCreateEncoder();
    if (ret != MVX_S_OK)
        return ret;
    m_bConfigured = true;
    if (m_pPrioirtyGenerator)
        m_pPrioirtyGenerator->SetEncodeParam(P);
    MVX_ASSERTE_RETURN(m_pSink, MVX_E_POINTER);
    // The sink is given the live record, which the next update changes and Uninit frees, so it
    // should copy what it wants to keep.
    m_pSink->OnEncodeParamChanged(P);
    return MVX_S_OK;
}

// Creates and starts a module encoder for the current source type. Desktop sharing hands this
// object over as the module's sink and turns the frame rate filter off; other sources get no sink,
// since their output comes back from EncodePicture directly.
int32_t CMvxH264SvcEncoder::xCreateEncoder()
{
    SVCEncodingParam* P = m_pSvcEncodingParam.get();
    MVX_ASSERTE_RETURN(spfuncCreate, MVX_E_FAIL);
    if (m_SourceInfo.nType == SourceType_Desktop_Sharing) {
        MVX_INFO_TRACE(" spfuncCreate(&m_pEncoder , this)");
        spfuncCreate(&m_pEncoder, static_cast<IEncoderSink*>(this));
        P->enable_screen_content_signal = 1;
        m_bEnableFrameRateFilter = false;
    } else {
        MVX_INFO_TRACE(" spfuncCreate(&m_pEncoder , NULL)");
        spfuncCreate(&m_pEncoder, nullptr);
        P->enable_screen_content_signal = 0;
        m_bEnableFrameRateFilter = true;
    }
    P->enable_sps_pps_id_addition = 1;
    // The result of the create call is not used; the pointer it fills tells whether there is an
    // encoder.
    MVX_ASSERTE_RETURN(m_pEncoder, MVX_E_FAIL);
    const int32_t r = m_pEncoder->Initialize(P, 0);
    // A new encoder starts measuring from the known input rate rather than from the monitor's
    // earlier state.
    if (m_FpsMonitor)
        m_FpsMonitor->SetInitFps(m_InputVideoFormat.frame_rate);
    if (r != 0) {
        MVX_ERROR_TRACE("CMvxH264SvcEncoder::UpdateEncodeParam, Initialize m_pEncoder failed m_pSvcEncodingParam="
                        << (const void*)P);
        return -1;
    }
    return MVX_S_OK;
}

// Passes the new record to the running encoder. For desktop sharing the sink is set before the
// parameters, and a refusal there ends the call with the parameters not sent.
int32_t CMvxH264SvcEncoder::xReconfigureEncoder()
{
    SVCEncodingParam* P = m_pSvcEncodingParam.get();
    if (m_SourceInfo.nType == SourceType_Desktop_Sharing) {
        const int32_t r = m_pEncoder->SetOption(ENCODER_OPTION_SINKER, static_cast<IEncoderSink*>(this));
        P->enable_screen_content_signal = 1;
        P->enable_sps_pps_id_addition = 0;
        m_bEnableFrameRateFilter = false;
        if (r != 0) {
            MVX_ERROR_TRACE("CMvxH264SvcEncoder::UpdateEncodeParam, setoption ENCODER_OPTION_SINKER failed ret  "
                            << r << "option = " << static_cast<int>(ENCODER_OPTION_SINKER));
            return -1;
        }
    } else {
        m_bEnableFrameRateFilter = true;
    }
    if (m_pEncoder->SetOption(ENCODER_OPTION_SVC_ENCODE_PARAM, P) != 0) {
        MVX_ERROR_TRACE("CMvxH264SvcEncoder::UpdateEncodeParam, setoption failed m_pSvcEncodingParam="
                        << (const void*)P);
        return -1;
    }
    return MVX_S_OK;
}

// Stops the module encoder and destroys it, even if stopping fails; the argument only decides
// whether that failure is traced. The entry point must still be set, so Uninit calls this before
// ReleaseModule. With the pointer back at null, the next UpdateEncodeParam creates a new encoder.
void CMvxH264SvcEncoder::xDropEncoder(bool aTraceUninitFailure)
{
    if (!m_pEncoder)
        return;
    const int32_t r = m_pEncoder->Uninitialize();
    if (r != 0 && aTraceUninitFailure)
        MVX_ERROR_TRACE("CMvxH264SvcEncoder::UnInit(), Unintialize failed, lret=" << r);
    if (spfuncDestroy)
        spfuncDestroy(m_pEncoder);
    else
        MVX_ERROR_TRACE("CMvxH264SvcEncoder::UnInit(), spfuncDestroy=" << (const void*)nullptr);
    m_pEncoder = nullptr;
    m_bConfigured = false;
}

// Accepts two options, the application type and the source information, and returns -1 for others.
// Both need an existing module encoder. The value is read through a cast chosen by the option, so
// the caller must pass the matching type.
int32_t CMvxH264SvcEncoder::SetOption(ENCODER_CONFIG iOption, void* value)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
    MVX_ASSERTE_RETURN(m_pEncoder, -1);
    MVX_ASSERTE_RETURN(value, -1);
    if (iOption == ENCODER_CONFIG_REALTIME_APP) {
        m_dwAppType = *static_cast<MvxAppType*>(value);
        return MVX_S_OK;
    }
    if (iOption != ENCODER_CONFIG_SOURCE_INFO) {
        MVX_ERROR_TRACE("CMvxH264SvcEncoder::SetOption iOption=" << static_cast<int>(iOption)
                                                                 << ",value=" << value);
        return -1;
    }
    const MvxVideoSourceInfoType& info = *static_cast<MvxVideoSourceInfoType*>(value);
    // The sink is part of creation and differs for desktop sharing, so moving into or out of that
    // type needs a new encoder. A change between two other types only stores the new information.
    const bool recreate = info.nType != m_SourceInfo.nType &&
                          (info.nType == SourceType_Desktop_Sharing || m_SourceInfo.nType == SourceType_Desktop_Sharing);
    if (recreate)
        xDropEncoder(false);
    // Stored after the old encoder is dropped and before UpdateEncodeParam, which reads the type
    // to choose temporal layers and the way the encoder is created.
    m_SourceInfo = info;
    if (m_SourceInfo.nType == SourceType_Desktop_Sharing) {
        // m_output is reused for each layer and FillOutPut leaves this field alone, so setting it
        // once is enough for later output.
        m_output.pIDataDropNotifySink = static_cast<IDataDropNotifySink*>(this);
        m_pSvcEncodingParam->prefix_nal_adding_ctrl = 0;
    }
    if (recreate) {
        MVX_INFO_TRACE("CMvxH264SvcEncoder::SetOption() recreate encoder due to source type change");
        // The result is not passed on: after a failed rebuild SetOption still returns MVX_S_OK,
        // and the following EncodeFrame is what reports the trouble.
        UpdateEncodeParam();
    }
    MVX_INFO_TRACE("CMvxH264SvcEncoder::SetOption iOption=" << static_cast<int>(iOption)
                                                            << ",m_SourceInfo=" << static_cast<int>(m_SourceInfo.nType));
    return MVX_S_OK;
}

// Gives back the group reference once; a second call finds the flag cleared and does nothing. The
// module encoder must be destroyed beforehand, because its destroy function is forgotten here.
void CMvxH264SvcEncoder::ReleaseModule()
{
    if (!m_bModuleRef)
        return;
    // The module may be closed by the group release: its entry points go.
    spfuncCreate = nullptr;
    spfuncDestroy = nullptr;
    UninitEncodeModule();
    m_bModuleRef = false;
}

// Undoes Init and can be called repeatedly. The encoder goes first because it needs the module's
// code, and the module reference follows. After this the object can be initialised again.
int32_t CMvxH264SvcEncoder::Uninit()
{
    if (!m_bInitialized) {
        // A failed Init may have taken the group reference; kept, a module
        // that did not load would stay in the group for every later encoder.
        ReleaseModule();
        return MVX_S_OK;
    }
    CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
    MVX_INFO_TRACE("CMvxH264SvcEncoder::UnInit start,this=" << (const void*)this << ",m_pEncoder="
                                                            << (const void*)m_pEncoder << ",spfuncDestroy="
                                                            << reinterpret_cast<const void*>(spfuncDestroy));
    xDropEncoder(true);
    m_pFrameBSInfo.reset();
    m_pPauseFrameBSInfo.reset();
    m_pPausedFrame.reset();
    m_uiPausedFrameLen = 0;
    ReleaseModule();
    m_FpsMonitor.reset();
    // This pointer came from QueryInterface in Init and is released apart from the main one below;
    // it may be null if that query failed.
    if (m_pPrioirtyGeneratorDS)
        m_pPrioirtyGeneratorDS->Release();
    m_pPrioirtyGeneratorDS = nullptr;
    if (m_pPrioirtyGenerator)
        m_pPrioirtyGenerator->Release();
    m_pPrioirtyGenerator = nullptr;
    m_pSvcEncodingParam.reset();
    m_pSvcParam.reset();
    m_bInitialized = false;
    // The application and source types return to their defaults, so an encoder used for desktop
    // sharing starts as an ordinary one after the next Init.
    m_dwAppType = MVX_REALTIME_APP;
    m_SourceInfo.nType = SourceType_UNKNOWN;
    return MVX_S_OK;
}

// The frame rate is left out on purpose of the comparison: it is tracked by the monitor in
// EncodeFrame, and a different rate in the record alone does not cause an update.
bool CMvxH264SvcEncoder::xFormatChanged(const MvxVideoFormat& format)
{
    return format.width != m_InputVideoFormat.width || format.height != m_InputVideoFormat.height ||
           format.video_type != m_InputVideoFormat.video_type;
}

// Takes one raw picture through three stages: note changes of format and measured rate, update the
// module once if something changed, then encode. Ordinary sources are encoded during the call and
// delivered through OnFrameEncoded. Desktop sharing only hands the picture over, and the call
// returns without output.
int32_t CMvxH264SvcEncoder::EncodeFrame(MvxVideoFormat& format, unsigned char* data, int len)
{
    MVX_ASSERTE_RETURN(m_pSink, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(data, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(len > 0, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(m_FpsMonitor, MVX_E_FAIL);

    uint32_t time_stamp = format.time_stamp;
    // Written as a negated comparison so that a NaN is caught as well. The raised rate is stored
    // in the caller's own record.
    if (!(format.frame_rate > kMinInputFrameRate))
        format.frame_rate = kMinInputFrameRate;

    bool bUpdate = false;
    if (xFormatChanged(format)) {
        MVX_INFO_TRACE("CMvxH264SvcEncoder::EncodeFrame InputVideoFormat is changed from "
                       << m_InputVideoFormat.width << "x" << m_InputVideoFormat.height << ",video_type "
                       << static_cast<int>(m_InputVideoFormat.video_type) << " to " << format.width << "x"
                       << format.height << ",video_type " << static_cast<int>(format.video_type));
        // Stored before the update, which reads the format from here. If the update fails, the
        // next picture of the same format sees no change and triggers no new attempt;
        // m_bConfigured keeps refusing it.
        m_InputVideoFormat.width = format.width;
        m_InputVideoFormat.height = format.height;
        m_InputVideoFormat.video_type = format.video_type;
        bUpdate = true;
    }

    if (m_dwAppType == MVX_REALTIME_APP) {
        // In real-time use the caller's time stamp is replaced by the local clock, for the rate
        // measurement as well as for the output. The other application types keep the caller's
        // stamp and skip the measurement.
        time_stamp = static_cast<uint32_t>(mvx_tick_policy::now() / 1000);
        bool bChanged = false;
        const float fOld = m_InputVideoFormat.frame_rate;
        const float fNew = m_FpsMonitor->CalcFps(time_stamp, bChanged);
        if (bChanged) {
            MVX_WARNING_TRACE("CMvxH264SvcEncoder::EncodeFrame The capturing frame rate is changed from"
                              << fOld << " to " << fNew);
            // Stored before UpdateEncodeParam so that the new layer rates follow the measured one.
            m_InputVideoFormat.frame_rate = fNew;
            m_pSink->OnInputFrameRateChanged(fNew);
            bUpdate = true;
        }
        // The filter is kept informed; its verdict holds no frame back.
        if (m_bEnableFrameRateFilter)
            m_cFpsFilter.IsTimeToDeliver(time_stamp);
    }
    // One update covers a new format and a new rate together, so the module is not reconfigured
    // twice for one picture.
    if (bUpdate)
        UpdateEncodeParam();
    m_bGetKeyFrame = false;
    MVX_ASSERTE_RETURN(m_pEncoder, MVX_E_FAIL);
    // After a failed translation the module still expects pictures of the
    // old format, which this one is not.
    MVX_ASSERTE_RETURN(m_bConfigured, MVX_E_FAIL);
    // The module reads a whole picture of the format; a shorter buffer
    // would be read past its end.
    MVX_ASSERTE_RETURN(static_cast<uint64_t>(len) >= PictureSize(format), MVX_E_INVALIDARG);

    CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
    // Created with the first picture and then reused; each encode overwrites the previous result,
    // so output has to be consumed before the next call.
    if (!m_pFrameBSInfo)
        m_pFrameBSInfo.reset(new (std::nothrow) FrameBSInfo);
    MVX_ASSERTE_RETURN(m_pFrameBSInfo, MVX_E_OUTOFMEMORY);
    // The translation may have failed and left the module at another size.
    if (m_pEncoder && m_SourceInfo.nType != SourceType_Desktop_Sharing) {
        const int32_t r = m_pEncoder->EncodePicture(data, m_pFrameBSInfo.get());
        if (r == videoFrameTypeInvalid) {
            MVX_ERROR_TRACE("CMvxH264SvcEncoder::EncodeFrame failed, type=" << r);
            return MVX_E_FAIL;
        }
        // The module may leave out a picture; that counts as success, and the data sink is not
        // called.
        if (r == videoFrameTypeSkip) {
            MVX_INFO_TRACE("CMvxH264SvcEncoder::EncodeFrame skip a frame");
            return MVX_S_OK;
        }
        // Ordinary sources have no frame class, hence FRAMEIDC_INVALID; FillOutPut takes their
        // priority from the layer ids instead.
        OnFrameEncoded(m_pFrameBSInfo.get(), static_cast<VIDEO_FRAME_TYPE>(r), FRAMEIDC_INVALID, time_stamp);
        return MVX_S_OK;
    }
    MVX_ASSERTE_RETURN(m_pEncoder, MVX_E_FAIL);
    // The module got this object as its sink when it was created or reconfigured for desktop
    // sharing. The result is traced but not returned.
    const int32_t r = m_pEncoder->EncodePictureAsync(data, time_stamp);
    MVX_INFO_TRACE("CMvxH264SvcEncoder::EncodeFrame screen content, EncodePictureAsync ret=" << r);
    return MVX_S_OK;
}

// Hands an encoded picture to the data sink, one call per usable layer and in the module's order.
// The same m_output is filled again for each layer, so a sink must copy what it needs before
// returning.
int32_t CMvxH264SvcEncoder::OnFrameEncoded(FrameBSInfo* pFrameBSInfo, VIDEO_FRAME_TYPE frame_type,
                                           GORM_FRAME_IDC eFrameIdc, uint32_t time_stamp)
{
    MVX_INFO_TRACE("CMvxH264SvcEncoder::OnFrameEncoded enter");
    // Kept in a member because FillOutPut reads it to find the priority of a desktop sharing
    // layer, so it must be set before the loop.
    m_eFrameIdc = eFrameIdc;
    if (!pFrameBSInfo)
        return 0;
    // The count comes from the module and is held to the size of the array, so a larger number
    // cannot lead past its end.
    const int layers = std::min<int32_t>(int32_t{pFrameBSInfo->layer_num}, MAX_LAYER_NUM_OF_FRAME);
    for (int i = 0; i < layers; ++i) {
        LayerBSInfo& layer = pFrameBSInfo->layer_info[i];
        if (!layer.bs_buf) {
            MVX_ERROR_TRACE("CMvxH264SvcEncoder::OnFrameEncoded EncodeFrame failed,pInfo->bs_buf="
                            << (const void*)layer.bs_buf);
            continue;
        }
        // A layer whose NAL count the record cannot hold is not passed on.
        if (layer.nal_count < 1 || layer.nal_count > MAX_NAL_UNITS_IN_LAYER)
            continue;
        // The stream should open with a start code, whose first byte is 0. Another value is only
        // traced here and the layer still goes out, whereas GetPauseFrame leaves such a layer out.
        if (layer.bs_buf[0] != 0)
            MVX_ERROR_TRACE("WRONG BIT STREAM");
        m_output.eFrame_Idc = eFrameIdc;
        m_output.frameType = frame_type;
        FillOutPut(time_stamp, &layer, m_output);
        MVX_INFO_TRACE("CMvxH264SvcEncoder::OnFrameEncoded() idx = " << i << " nTotalLen = " << m_output.nTotalLen);
        if (m_pDataSink)
            m_pDataSink->OnOutputData(m_output);
    }
    MVX_INFO_TRACE("CMvxH264SvcEncoder::OnFrameEncoded leave");
    return 0;
}

// Describes one layer for the data sink. The stream bytes are not copied: pDataStream points at
// the module's buffer. Priority comes from the frame class for desktop sharing and from the
// spatial, temporal and quality ids otherwise; without a generator it stays 0.
void CMvxH264SvcEncoder::FillOutPut(uint32_t time_stamp, LayerBSInfo* pInfo, CMvxEncoderOutput& output)
{
    MVX_ASSERTE_RETURN_VOID(pInfo);
    int priority = 0;
    // One temporal layer is assumed unless the generator reports another number; desktop sharing
    // keeps the 1 for the protection level below.
    uint32_t tlayers = 1;
    if (m_SourceInfo.nType == SourceType_Desktop_Sharing) {
        MVX_INFO_TRACE(" CMvxH264SvcEncoder::FillOutPut() GORM_FRAME_IDC = " << static_cast<int>(m_eFrameIdc));
        if (m_pPrioirtyGeneratorDS)
            priority = m_pPrioirtyGeneratorDS->GetNalPrioirtybyFrameIdc(m_eFrameIdc);
    } else if (m_pPrioirtyGenerator) {
        priority = m_pPrioirtyGenerator->GetNalPrioirty(pInfo->spatial_id, pInfo->temporal_id, pInfo->quality_id);
        m_pPrioirtyGenerator->GetTemporalLayerNum(pInfo->spatial_id, tlayers);
    }
    output.codec_type = videoCodecH264SVC;
    output.time_stamp = time_stamp;
    output.pDataStream = pInfo->bs_buf;
    memcpy(output.nLen, pInfo->nal_length_in_byte, sizeof(output.nLen));
    output.nal_count = pInfo->nal_count;
    output.nTotalLen = 0;
    // Adds only the lengths the output record can hold. Three units of 12, 8 and 1000 bytes give
    // 1020.
    for (int n = 0; n < pInfo->nal_count && n < MVX_MAX_NAL_COUNT; ++n)
        output.nTotalLen += pInfo->nal_length_in_byte[n];
    output.nStartByteCount = 4;
    output.priority = priority;
    output.max_priority = MVX_LOWEST_PRIORITY;
    output.fec_protect_level = CMvxFecControl::GetFecProtectLevel(pInfo->temporal_id, pInfo->spatial_id,
                                                                 pInfo->quality_id, static_cast<int>(tlayers));
    // The id is compared with the array size before use; a layer outside it is given mode 0.
    output.mode_idx = pInfo->spatial_id < MVX_MAX_SPATIAL_LAYER ? m_pSvcParam->mode_idx[pInfo->spatial_id] : 0;
    // The type is behind the 4-byte start code, so a unit of 4 bytes or fewer has none to read and
    // counts as type 0.
    const unsigned char nalType = pInfo->nal_length_in_byte[0] > 4 ? CSvcNAL::GetNALType(pInfo->bs_buf + 4) : 0;
    // Supplemental information and the two kinds of parameter sets, types 6, 7 and 8, go to every
    // stream because receivers of each one need them. Only the first unit of the layer is
    // examined.
    output.stream_id = (nalType == 6 || nalType == 7 || nalType == 8) ? MVX_ALL_STREAMS : 0;
    output.lastFlag = pInfo->layer_type == 1;
}

// Adds up the unit lengths over the layers, with layer and unit counts held to the array sizes and
// negative lengths taken as 0. GetPauseFrame uses the sum as an upper bound for its buffer, since
// it may leave layers out afterwards.
unsigned int CMvxH264SvcEncoder::GetFrameLen(FrameBSInfo& pFrameBsInfo)
{
    MVX_ASSERTE_RETURN(pFrameBsInfo.layer_num > 0, 0);
    unsigned int n = 0;
    const int layers = std::min<int32_t>(int32_t{pFrameBsInfo.layer_num}, MAX_LAYER_NUM_OF_FRAME);
    for (int i = 0; i < layers; ++i) {
        const LayerBSInfo& l = pFrameBsInfo.layer_info[i];
        for (int k = 0; k < l.nal_count && k < MAX_NAL_UNITS_IN_LAYER; ++k)
            n += static_cast<unsigned int>(std::max<int32_t>(int32_t{l.nal_length_in_byte[k]}, 0));
    }
    return n;
}

// Only places the request; the key frame comes with a later picture. The flag stays set until the
// next EncodeFrame that gets as far as encoding clears it.
int32_t CMvxH264SvcEncoder::EncodeKeyFrame()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
    MVX_ASSERTE_RETURN(m_pEncoder, MVX_E_FAIL);
    const int32_t r = m_pEncoder->RequestIntraFrame(1);
    m_bGetKeyFrame = true;
    MVX_INFO_TRACE("CMvxH264SvcEncoder::EncodeKeyFrame,this=" << (const void*)this << ",lret=" << r);
    return r;
}

// Encodes a single still picture and returns it as one block instead of sending it to the data
// sink. The block belongs to the encoder: the caller must not free it, and it lasts until a later
// call overwrites or replaces it, or until Uninit.
int32_t CMvxH264SvcEncoder::GetPauseFrame(MvxVideoFormat& format, unsigned char* pFrame, int len,
                                          unsigned char** ppEncodedFrame, unsigned int& uiLen)
{
    MVX_ASSERTE_RETURN(pFrame, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(len > 0, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(ppEncodedFrame, MVX_E_INVALIDARG);
    if (xFormatChanged(format)) {
        MVX_INFO_TRACE("CMvxH264SvcEncoder::GetPauseFrame Input video size is changed from "
                       << m_InputVideoFormat.width << "x" << m_InputVideoFormat.height << " to " << format.width
                       << "x" << format.height << ",video type=" << static_cast<int>(format.video_type));
        // The pause picture's format becomes the current input format, so the next live picture of
        // another size makes EncodeFrame update the module back again.
        m_InputVideoFormat.width = format.width;
        m_InputVideoFormat.height = format.height;
        m_InputVideoFormat.video_type = format.video_type;
        UpdateEncodeParam();
    }
    CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
    MVX_ASSERTE_RETURN(m_pEncoder, MVX_E_FAIL);
    // Comes before the size check, because PictureSize gives 0 for an unsupported type and would
    // let a buffer of whatever length pass.
    MVX_ASSERTE_RETURN(m_bConfigured, MVX_E_FAIL);
    MVX_ASSERTE_RETURN(static_cast<uint64_t>(len) >= PictureSize(format), MVX_E_INVALIDARG);
    // A record of its own, so that a pause picture does not overwrite the result of the last live
    // one.
    if (!m_pPauseFrameBSInfo)
        m_pPauseFrameBSInfo.reset(new (std::nothrow) FrameBSInfo);
    MVX_ASSERTE_RETURN(m_pPauseFrameBSInfo, MVX_E_OUTOFMEMORY);
    const int32_t lret = m_pEncoder->EncodePausePicture(pFrame, m_pPauseFrameBSInfo.get());
    MVX_ASSERTE_RETURN((MVX_S_OK == lret), MVX_E_FAIL);

    FrameBSInfo& info = *m_pPauseFrameBSInfo;
    MVX_ASSERTE_RETURN(info.layer_num > 0, MVX_E_FAIL);
    const unsigned int n = GetFrameLen(info);
    // The buffer only grows: m_uiPausedFrameLen is its capacity, not the length of the last
    // picture. After one of 800 bytes, a picture of 500 reuses it, and one of 900 replaces it.
    if (n > m_uiPausedFrameLen) {
        m_pPausedFrame.reset(new (std::nothrow) unsigned char[n]());
        // After a failed allocation the capacity returns to 0, so the next call tries again
        // instead of writing through a null pointer.
        m_uiPausedFrameLen = m_pPausedFrame ? n : 0;
        MVX_ASSERTE_RETURN(m_pPausedFrame, MVX_E_OUTOFMEMORY);
    }
    // The picture is the layers copied, back to back: a layer left out
    // leaves no room, and nothing of an earlier picture follows them.
    unsigned int at = 0;
    const int layers = std::min<int32_t>(int32_t{info.layer_num}, MAX_LAYER_NUM_OF_FRAME);
    for (int i = 0; i < layers; ++i) {
        const LayerBSInfo& l = info.layer_info[i];
        // Summed in 64 bits, unlike the total in GetFrameLen, so the fit test below compares the
        // layer's true length.
        int64_t L = 0;
        for (int k = 0; k < l.nal_count && k < MAX_NAL_UNITS_IN_LAYER; ++k)
            L += std::max<int32_t>(int32_t{l.nal_length_in_byte[k]}, 0);
        if (L <= 0) {
            MVX_ERROR_TRACE("CMvxH264SvcEncoder::GetPauseFrame failed,iLayerLen=" << L << ",i=" << i);
            continue;
        }
        if (!l.bs_buf) {
            MVX_ERROR_TRACE("CMvxH264SvcEncoder::GetPauseFrame failed,pLayerBuffer=" << (const void*)l.bs_buf);
            continue;
        }
        if (l.bs_buf[0] != 0) {
            MVX_ASSERTE(0 == l.bs_buf[0]);
            MVX_ERROR_TRACE("CMvxH264SvcEncoder::GetPauseFrame failed, WRONG BIT STREAM");
            continue;
        }
        // Lengths whose sum wrapped in GetFrameLen would not fit.
        if (static_cast<uint64_t>(at) + static_cast<uint64_t>(L) > n)
            continue;
        memcpy(m_pPausedFrame.get() + at, l.bs_buf, static_cast<size_t>(L));
        at += static_cast<unsigned int>(L);
    }
    // If each layer was left out there is no picture, and the caller's pointer and length stay as
    // they were.
    MVX_ASSERTE_RETURN(at > 0, MVX_E_FAIL);
    *ppEncodedFrame = m_pPausedFrame.get();
    // The length is what was copied, not the sum from GetFrameLen: with layers of 500 and 300
    // bytes where the second is left out, it is 500.
    uiLen = at;
    return MVX_S_OK;
}

// Tells the module that a frame of this class was dropped on the way out. The address passed is
// that of the parameter itself, valid only during the call. Without an encoder the notice is
// ignored.
int32_t CMvxH264SvcEncoder::OnDataDropped(GORM_FRAME_IDC eFrameIdc, int32_t, uint32_t)
{
    if (!m_pEncoder)
        return MVX_S_OK;
    m_pEncoder->SetOption(ENCODER_OPTION_DATA_DROPPED, &eFrameIdc);
    MVX_INFO_TRACE("CMvxH264SvcEncoder::OnDataDropped() eFrameIdc = " << static_cast<int>(eFrameIdc));
    return MVX_S_OK;
}

// Passes a receiver's recovery request on to the module without looking inside it. With no encoder
// the request is dropped and the call still succeeds, as there are no references to recover from;
// a null request is an error in both cases.
int32_t CMvxH264SvcEncoder::SetLTRRecoverRequest(void* sLTR_Recover_Request)
{
    MVX_ASSERTE_RETURN(sLTR_Recover_Request, MVX_E_INVALIDARG);
    if (m_pEncoder)
        m_pEncoder->SetOption(ENCODER_LTR_RECOVERY_REQUEST, sLTR_Recover_Request);
    return MVX_S_OK;
}

// Works like the recovery request: the feedback goes to the module unread, and the module's own
// result is not returned to the caller.
int32_t CMvxH264SvcEncoder::SetLTRMarkingFeedback(void* sLTR_Marking_Feedback)
{
    MVX_ASSERTE_RETURN(sLTR_Marking_Feedback, MVX_E_INVALIDARG);
    if (m_pEncoder)
        m_pEncoder->SetOption(ENCODER_LTR_MARKING_FEEDBACK, sLTR_Marking_Feedback);
    return MVX_S_OK;
}

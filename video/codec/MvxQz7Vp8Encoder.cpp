// VP8 encoder adapter over the outside module "qz7vpxe.so".
#include "video/codec/MvxQz7Vp8Encoder.h"

#include <cstring>
#include <new>

#include "video/codec/MvxEncoder.h"
#include "video/codec/MvxModule.h"
#include "video/platform/MvxClockPolicy.h"
#include "video/platform/MvxTrace.h"

namespace {

typedef CMvxMutexGuardT<CMvxMutex> CGuard;

// Frames of a real-time adapter are paced to this rate.
constexpr float kPacedFps = 24.0f;
constexpr float kMinCaptureFps = 6.0f;

// Accepts the two planar layouts the adapter hands on. Any other type is traced and comes back as
// colorFormatUnknown, which UpdateEncodeParam turns into MVX_E_FAIL before the module sees it.
vpx_colorspace_format_t VideoTypeToVideoFormat(MvxVideoType type)
{
    switch (type) {
    case MvxI420: return colorFormatI420;
    case MvxYV12: return colorFormatYV12;
    default: break;
    }
    MVX_ERROR_TRACE("UNSUPPORTED VIDEO FORMAT" << static_cast<int>(type));
    return colorFormatUnknown;
}

} // namespace

// The module's callback, reached because UpdateEncodeParam passes this sink to spfuncCreate. Only
// the pointer is kept, not the bytes, and each report overwrites the one before, so EncodeFrame
// has to pick it up right after encode() returns.
qz7_vpx_encoder_err_t CMVXVp8EncSink::OnEncoded(vpx_bs_t* _bs, unsigned int _len, vpx_frame_flags_t _frame_flags,
                                                vpx_pts_t _frame_pts, vp8_rational_t _timebase)
{
    pbsBuf = _bs;
    bsLen = static_cast<int32_t>(_len);
    flag = _frame_flags;
    pts = _frame_pts;
    timebase = _timebase;
    return vpx_encoder_err_none;
}

// Hands out the borrowed pointer of the last report. Before the first report that is null with
// length 0, a pair EncodeFrame does not deliver.
qz7_vpx_encoder_err_t CMVXVp8EncSink::OnOutputData(unsigned char** bs, int& len, vpx_frame_flags_t& frameFlag)
{
    *bs = pbsBuf;
    len = bsLen;
    frameFlag = flag;
    return vpx_encoder_err_none;
}

CMvxQz7Vp8Encoder::CMvxQz7Vp8Encoder() = default;

// Covers an owner that drops its last reference without calling Uninit. The flag is set only at
// the end of a successful Init.
CMvxQz7Vp8Encoder::~CMvxQz7Vp8Encoder()
{
    MVX_INFO_TRACE("CMvxQz7Vp8Encoder::~CMvxQz7Vp8Encoder begin, this=" << (const void*)this);
    if (m_bInitialized)
        Uninit();
    MVX_INFO_TRACE("CMvxQz7Vp8Encoder::~CMvxQz7Vp8Encoder end, this=" << (const void*)this);
}

uint32_t CMvxQz7Vp8Encoder::QueryInterface(const KBIID& iid, void** ppv)
{
    if (KbIsEqualIID(iid, MVXIID_IMvxEncoder)) {
        // The IMvxEncoder face itself, not its root, is what the caller casts to.
        if (!ppv)
            return static_cast<uint32_t>(MVX_E_POINTER);
        // Counted before the pointer is handed out, so the caller owes one Release. A null ppv has
        // already returned by now and leaves the count unchanged.
        AddRef();
        *ppv = static_cast<IMvxEncoder*>(this);
        return MVX_S_OK;
    }
    return CKbUnknown::QueryInterface(iid, ppv);
}

// The adapter takes no records in through this call; encoded frames leave through m_pDataSink in
// EncodeFrame.
int32_t CMvxQz7Vp8Encoder::OnOutputData(CMvxEncoderOutput&)
{
    return MVX_S_OK;
}

// Builds up in dependency order: module reference, entry points, parameter blocks, sink, and last
// the module encoder, which UpdateEncodeParam creates from all of them. On an adapter already
// started it returns success without looking at the arguments, so new parameters have to go
// through SetEncodeParam.
int32_t CMvxQz7Vp8Encoder::Init(CMvxEncodeParam* pEncodeParam, IMvxEncoderSink* pSink, int)
{
    if (m_bInitialized)
        return MVX_S_OK;
    MVX_INFO_TRACE("CMvxQz7Vp8Encoder::Init begin, this=" << (const void*)this << ",pEncodeParam"
                                                          << (const void*)pEncodeParam << ",pSink=" << (const void*)pSink);
    MVX_ASSERTE_RETURN(pSink, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(pEncodeParam, MVX_E_POINTER);
    m_pSink = pSink;

    // A result of 0 does not prove that the file was opened, since an unopened file still gives a
    // module object. That shows only in the null lookups tested further down.
    if (InitVp8EncodeModule() != 0) {
        MVX_ERROR_TRACE("CMvxQz7Vp8Encoder::Init(), Init encode module failed.");
        return MVX_E_OUTOFMEMORY;
    }
    if (!g_pVp8EncModule)
        return MVX_E_FAIL;
    if (!spfuncCreate || !spfuncDestroy) {
        spfuncCreate = reinterpret_cast<CreateVp8Encoder>(g_pVp8EncModule->QueryMethod(szVp8EncoderCreate));
        spfuncDestroy = reinterpret_cast<DestroyVp8Encoder>(g_pVp8EncModule->QueryMethod(szVp8EncoderDestroy));
    }
    if (!spfuncCreate || !spfuncDestroy) {
        // The use taken above is given back, or the module would stay loaded.
        UninitVp8EncoderModule();
        // Remembered here because both pointers are cleared before the report. Clearing them also
        // makes a later Init look both symbols up again instead of keeping an address from a
        // module that may have been closed.
        const bool haveCreate = spfuncCreate != nullptr;
        spfuncCreate = nullptr;
        spfuncDestroy = nullptr;
        if (!haveCreate)
            MVX_ASSERT_FAILED("(spfuncCreate)");
        else
            MVX_ASSERT_FAILED("(spfuncDestroy)");
        return MVX_E_FAIL;
    }

    // Init goes on without a monitor: UpdateEncodeParam tests for null before using it, and
    // EncodeFrame refuses frames while it is missing.
    m_FpsMonitor.reset(new (std::nothrow) CFrameRateMonitor());
    MVX_ASSERTE(m_FpsMonitor);

    // Start values only. UpdateEncodeParam rewrites size, colour format, bitrate and frame rate
    // before the block reaches the module.
    m_pVp8BriefParam.reset(new (std::nothrow) vpx_brief_encoding_parameter_t{0, 0, colorFormatI420, 256, {30, 1}});
    MVX_ASSERTE_RETURN(m_pVp8BriefParam, MVX_E_OUTOFMEMORY);
    m_pVp8EncSetting.reset(new (std::nothrow) vpx_encoding_settings_t{});
    MVX_ASSERTE_RETURN(m_pVp8EncSetting, MVX_E_OUTOFMEMORY);
    // These defaults stand for the whole session except rc_end_usage, the one setting
    // UpdateEncodeParam changes.
    fill_default_settings(m_pVp8EncSetting.get());

    // An assumed input until a real frame arrives. Width and height start at 0, so the first frame
    // with a real size counts as a format change and runs UpdateEncodeParam again.
    m_InputVideoFormat = MvxVideoFormat{};
    m_InputVideoFormat.video_type = MvxI420;
    m_InputVideoFormat.frame_rate = 30.0f;

    // The adapter works on its own copy, so the two overrides below do not reach the caller's
    // object. Setting rc_mode to 1 means a session starts in vp8_cbr whatever the caller asked
    // for.
    m_pParam.reset(new (std::nothrow) CMvxEncodeParam(*pEncodeParam));
    MVX_ASSERTE_RETURN(m_pParam, MVX_E_OUTOFMEMORY);
    m_pParam->padding = 0;
    m_pParam->rc_mode = 1;

    m_cFpsFilter.Reset(kPacedFps);
    // Has to exist before UpdateEncodeParam runs, because the module encoder is created with a
    // pointer to it.
    m_pVp8Sink.reset(new (std::nothrow) CMVXVp8EncSink());
    MVX_ASSERTE_RETURN(m_pVp8Sink, MVX_E_OUTOFMEMORY);

    if (UpdateEncodeParam() != MVX_S_OK) {
        MVX_ERROR_TRACE("CMvxQz7Vp8Encoder::Init, Initialize m_pEncoder when UpdateEncodeParam failed m_pVp8BriefParam="
                        << (const void*)m_pVp8BriefParam.get()
                        << ", m_pVp8EncSetting=" << (const void*)m_pVp8EncSetting.get());
        // The module encoder the refused mapping made, and the module use,
        // go back: the adapter stays uninitialised, so no Uninit would give
        // them back, and a second Init would take that encoder for a started one.
        {
            // The encoder is destroyed before GiveBackModule, which frees the sink the encoder was
            // given and may close the file that spfuncDestroy lives in.
            CGuard guard(m_Mutex);
            if (m_pEncoder)
                spfuncDestroy(m_pEncoder);
            m_pEncoder = nullptr;
        }
        // Frames are refused as by an adapter never initialised.
        GiveBackModule();
        return -1;
    }
    // Set last: until then Uninit and the destructor do nothing.
    m_bInitialized = true;
    MVX_INFO_TRACE("CMvxQz7Vp8Encoder::Init end, this=" << (const void*)this << ",pEncodeParam"
                                                        << (const void*)pEncodeParam << ",pSink=" << (const void*)pSink);
    return MVX_S_OK;
}

// Rebuilds the module's two parameter blocks from m_InputVideoFormat and m_pParam, then creates
// and starts the encoder on the first call or pushes the blocks into the running one. Init,
// SetEncodeParam and EncodeFrame all come through here, so a change to the mapping reaches all
// three.
int32_t CMvxQz7Vp8Encoder::UpdateEncodeParam()
{
    vpx_brief_encoding_parameter_t& brief = *m_pVp8BriefParam;
    vpx_encoding_settings_t& set = *m_pVp8EncSetting;
    // The pixel code is written before it is judged, the picture fields
    // before the rate-control mode is.
    const vpx_colorspace_format_t fmt = VideoTypeToVideoFormat(m_InputVideoFormat.video_type);
    brief.color_format = fmt;
    if (fmt == colorFormatUnknown)
        return MVX_E_FAIL;

    // The picture size and bitrate come from entry 0 of the encode parameters, not from the
    // captured frame, whose width and height are only traced here.
    brief.picture_width = m_pParam->encode_width[0];
    brief.picture_height = m_pParam->encode_height[0];
    brief.rc_target_bitrate = static_cast<uint32_t>(m_pParam->max_target_bitrate[0]);
    // Thousandths keep a fractional rate in integers: 12.5 fps becomes 12500/1000.
    brief.frame_rate.num = static_cast<int32_t>(1000.0f * m_InputVideoFormat.frame_rate);
    brief.frame_rate.den = 1000;

    // Init forces mode 1, so the other cases are reached only with parameters given to
    // SetEncodeParam.
    switch (m_pParam->rc_mode) {
    case 1: set.rc_end_usage = vp8_cbr; break;
    case 2: set.rc_end_usage = vp8_vbr; break;
    case 3: set.rc_end_usage = vp8_cq; break;
    default: MVX_ERROR_TRACE("Unsupported rc mode" << m_pParam->rc_mode); return MVX_E_FAIL;
    }

    MVX_INFO_TRACE("CMvxQz7Vp8Encoder::UpdateEncodeParam() capture param: "
                   << static_cast<int>(m_InputVideoFormat.video_type) << ", " << m_InputVideoFormat.width << ", "
                   << m_InputVideoFormat.height << ", " << m_InputVideoFormat.frame_rate);
    MVX_INFO_TRACE("CMvxQz7Vp8Encoder::UpdateEncodeParam() input encode param: "
                   << "mode_num=" << m_pParam->mode_num << ", rc mode=" << m_pParam->rc_mode);
    MVX_INFO_TRACE("CMvxQz7Vp8Encoder::UpdateEncodeParam() actual encode param: "
                   << "width = " << brief.picture_width << ", height = " << brief.picture_height
                   << ", frame_rate = " << brief.frame_rate.num << "/" << brief.frame_rate.den
                   << ", target_bitrate = " << brief.rc_target_bitrate << ", deadline = " << set.deadline
                   << ", usage = " << set.g_usage << ", thread = " << set.g_threads << ", profile = " << set.g_profile
                   << ", error_resilient = " << set.g_error_resilient << ", pass = " << set.g_pass
                   << ", timebase = " << set.g_timebase.num << "/" << set.g_timebase.den << ", kf_mode = "
                   << set.kf_mode << ", kf_min_dist = " << set.kf_min_dist << ", kf_max_dist = " << set.kf_max_dist
                   << ", drop_frame = " << set.rc_dropframe_thresh << ", rc_end_usage = " << set.rc_end_usage
                   << ", min_quantizer = " << set.rc_min_quantizer << ", max_quantizer = " << set.rc_max_quantizer
                   << ", overshoot_pct = " << set.rc_overshoot_pct << ", undershoot_pct = " << set.rc_undershoot_pct
                   << ", resize_allowed = " << set.rc_resize_allowed << ", resize_up = " << set.rc_resize_up_thresh
                   << ", resize_down = " << set.rc_resize_down_thresh << ", bias_pct = " << set.rc_2pass_vbr_bias_pct
                   << ", minsection_pct = " << set.rc_2pass_vbr_minsection_pct
                   << ", maxsection_pct = " << set.rc_2pass_vbr_maxsection_pct
                   << ", number_layers = " << set.ts_number_layers);

    CGuard guard(m_Mutex);
    // A null m_pEncoder is what marks the first call. The encoder comes back through the out
    // parameter, so the pointer is tested rather than a return value.
    if (!m_pEncoder) {
        spfuncCreate(&m_pEncoder, m_pVp8Sink.get());
        MVX_ASSERTE_RETURN(m_pEncoder, MVX_E_FAIL);
        // Only the creating call fills in a missing size, each side on its own: 0x0 starts as
        // 176x144, and 320x0 as 320x144.
        if (brief.picture_width == 0)
            brief.picture_width = 176;
        if (brief.picture_height == 0)
            brief.picture_height = 144;
        // A refusal here or in start_pass leaves m_pEncoder set; Init's failure path destroys it.
        if (m_pEncoder->initialize(&brief, &set, 0) != vpx_encoder_err_none) {
            MVX_ERROR_TRACE("CMvxQz7Vp8Encoder::UpdateEncodeParam, Initialize m_pVp8Encoder failed m_pVp8BriefParam="
                            << (const void*)&brief << ", m_pVp8EncSetting=" << (const void*)&set);
            return -1;
        }
        const qz7_vpx_encoder_err_t err = m_pEncoder->start_pass(0);
        if (err != vpx_encoder_err_none) {
            MVX_ERROR_TRACE("CMvxQz7Vp8Encoder::UpdateEncodeParam, Initialize m_pVp8Encoder pass 0 failed. err: "
                            << Qz7errTypeToChar(err));
            return -1;
        }
        // Hands the monitor the rate just configured, before CalcFps sees any frame.
        if (m_FpsMonitor)
            m_FpsMonitor->SetInitFps(m_InputVideoFormat.frame_rate);
        return MVX_S_OK;
    }
    // The two blocks are sent independently: a refused option is traced, the other is still tried,
    // and the caller gets MVX_S_OK either way.
    if (m_pEncoder->set_option(VPX_OPT_BRIEF_PARAM, &brief) != vpx_encoder_err_none)
        MVX_ERROR_TRACE("CMvxQz7Vp8Encoder::UpdateEncodeParam, set_option failed m_pVp8BriefParam="
                        << (const void*)&brief);
    if (m_pEncoder->set_option(VPX_OPT_ENCODE_SETTINGS, &set) != vpx_encoder_err_none)
        MVX_ERROR_TRACE("CMvxQz7Vp8Encoder::UpdateEncodeParam, set_option failed m_Vp8EncSetting=" << (const void*)&set);
    return MVX_S_OK;
}

// Both callers destroy the module encoder first, as it was created with this sink and its code
// lies in the module. The entry points are cleared because their addresses may stop being valid
// once the reference is gone.
void CMvxQz7Vp8Encoder::GiveBackModule()
{
    m_pVp8Sink.reset();
    UninitVp8EncoderModule();
    spfuncCreate = nullptr;
    spfuncDestroy = nullptr;
    m_FpsMonitor.reset();
}

// Undoes Init in reverse: stop the encoder, destroy it, then drop the sink and the module, then
// the parameter blocks. A second call finds the flag cleared and returns success.
int32_t CMvxQz7Vp8Encoder::Uninit()
{
    if (!m_bInitialized)
        return MVX_S_OK;
    CGuard guard(m_Mutex);
    MVX_INFO_TRACE("CMvxQz7Vp8Encoder::Uninit begin, this=" << (const void*)this << ",m_pEncoder="
                                                            << (const void*)m_pEncoder << ",spfuncDestroy="
                                                            << (const void*)spfuncDestroy);
    if (m_pEncoder) {
        // An error is only traced; the encoder is destroyed all the same, so it does not outlive
        // the module reference.
        const qz7_vpx_encoder_err_t err = m_pEncoder->uninitialize();
        if (err != vpx_encoder_err_none)
            MVX_ERROR_TRACE("CMvxQz7Vp8Encoder::Uninit(), Unintialize failed, err: " << Qz7errTypeToChar(err));
        if (spfuncDestroy)
            spfuncDestroy(m_pEncoder);
        else
            MVX_ERROR_TRACE("CMvxQz7Vp8Encoder::Uninit(), spfuncDestroy=" << (const void*)spfuncDestroy);
        m_pEncoder = nullptr;
    }
    GiveBackModule();
    m_pVp8BriefParam.reset();
    m_pVp8EncSetting.reset();
    m_pParam.reset();
    m_bInitialized = false;
    m_AppType = MVX_REALTIME_APP;
    return MVX_S_OK;
}

// The count is 1 exactly while a module encoder exists.
int32_t CMvxQz7Vp8Encoder::GetCodecNum()
{
    return m_pEncoder ? 1 : 0;
}

int32_t CMvxQz7Vp8Encoder::GetCodecType(MvxVideoCodecType& videotype, int)
{
    videotype = videoCodecVp8;
    return MVX_S_OK;
}

// Keeps a plain pointer and takes no reference, so the sink must outlive its use here. With null,
// frames are still encoded but not delivered.
void CMvxQz7Vp8Encoder::SetDataSink(IMvxDataSink* pSink)
{
    m_pDataSink = pSink;
}

// Works only once Init has made m_pParam, and returns MVX_E_POINTER again after Uninit. The new
// values replace the old ones before they are judged, so they stay stored even if
// UpdateEncodeParam refuses them.
int32_t CMvxQz7Vp8Encoder::SetEncodeParam(CMvxEncodeParam* pEncodeParam, int)
{
    MVX_ASSERTE_RETURN(m_pParam, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(pEncodeParam, MVX_E_POINTER);
    // Taken as given: unlike Init, rc_mode and padding are not rewritten.
    *m_pParam = *pEncodeParam;
    return UpdateEncodeParam();
}

int32_t CMvxQz7Vp8Encoder::GetEncodeParam(CMvxEncodeParam*, int)
{
    return MVX_S_OK;
}

int32_t CMvxQz7Vp8Encoder::GetPauseFrame(MvxVideoFormat&, unsigned char*, int, unsigned char**, unsigned int&)
{
    // The module makes no pause frames.
    return MVX_E_NOTIMPL;
}

int32_t CMvxQz7Vp8Encoder::SetOption(ENCODER_CONFIG, void*)
{
    return MVX_S_OK;
}

int32_t CMvxQz7Vp8Encoder::GetOption(ENCODER_CONFIG, void*)
{
    return MVX_S_OK;
}

// Takes one captured frame through change detection, pacing, encoding and delivery. MVX_S_OK does
// not mean that output was delivered: a paced-out frame, or one for which the module reports no
// data, returns it too.
int32_t CMvxQz7Vp8Encoder::EncodeFrame(MvxVideoFormat& format, unsigned char* data, int len)
{
    MVX_ASSERTE_RETURN(m_pSink, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(data, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(len>0, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(m_FpsMonitor, MVX_E_FAIL);

    // The floor is written into the caller's own format: a rate of 5 comes back as 6. The
    // encoder's rate is not taken from this field but from the monitor's measurement below.
    if (format.frame_rate <= kMinCaptureFps)
        format.frame_rate = kMinCaptureFps;

    bool update = false;
    if (format.width != m_InputVideoFormat.width || format.height != m_InputVideoFormat.height ||
        format.video_type != m_InputVideoFormat.video_type) {
        MVX_INFO_TRACE("CMvxQz7Vp8Encoder::EncodeFrame, InputVideoFormat is changed from "
                       << m_InputVideoFormat.width << "x" << m_InputVideoFormat.height << ", video_type "
                       << static_cast<int>(m_InputVideoFormat.video_type) << " to " << format.width << "x"
                       << format.height << ", video_type" << static_cast<int>(format.video_type));
        m_InputVideoFormat.width = format.width;
        m_InputVideoFormat.height = format.height;
        m_InputVideoFormat.video_type = format.video_type;
        update = true;
    }

    // One reading serves the rate monitor, the pacing filter and the record's time stamp, so all
    // three agree on when the frame came.
    const uint32_t timeStamp = static_cast<uint32_t>(mvx_timer_fact<mvx_tick_policy>::now() / 1000);
    bool changed = false;
    const float fps = m_FpsMonitor->CalcFps(timeStamp, changed);
    if (changed) {
        MVX_WARNING_TRACE("CMvxQz7Vp8Encoder::EncodeFrame The capturing frame rate is changed from"
                          << m_InputVideoFormat.frame_rate << " to " << fps);
        m_InputVideoFormat.frame_rate = fps;
        update = true;
    }
    // Done before pacing, so that a change first seen on a skipped frame still reaches the
    // encoder.
    if (update)
        UpdateEncodeParam();

    // The filter is asked first, so it sees every frame that gets here, including those let
    // through by a key-frame request or by an application type that is not paced.
    if (!m_cFpsFilter.IsTimeToDeliver(timeStamp) && !m_bGetKeyFrame && m_AppType == MVX_REALTIME_APP)
        return MVX_S_OK;
    // The module was already told to make a key frame in EncodeKeyFrame; this flag only carries
    // one frame past the pacing.
    m_bGetKeyFrame = false;
    MVX_ASSERTE_RETURN(m_pEncoder, MVX_E_FAIL);

    // The frame is encoded, filled in and delivered under the lock, as the
    // H.264 adapter delivers (the lock is recursive: the sink may call back).
    CMvxEncoderOutput output;
    CGuard guard(m_Mutex);
    int got_data = 0;
    const qz7_vpx_encoder_err_t err = m_pEncoder->encode(data, &got_data);
    if (err != vpx_encoder_err_none) {
        MVX_ERROR_TRACE("CMvxQz7Vp8Encoder::EncodeFrame failed. err: " << Qz7errTypeToChar(err));
        return MVX_E_FAIL;
    }
    // Without a new frame the sink still holds the last frame's buffer,
    // which the module may have freed or reused since.
    if (!got_data)
        return MVX_S_OK;
    FillOutput(output, timeStamp);
    if (m_pDataSink && output.pDataStream && output.nTotalLen > 0)
        m_pDataSink->OnOutputData(output);
    return MVX_S_OK;
}

// Valid only straight after an encode() that reported data. The record borrows the module's
// buffer, so a data sink that needs the bytes later has to copy them during its callback.
void CMvxQz7Vp8Encoder::FillOutput(CMvxEncoderOutput& output, uint32_t timeStamp)
{
    // Fields not set below reach the data sink as zero. Clearing raw bytes requires that
    // CMvxEncoderOutput holds no member with a constructor of its own and no virtual functions.
    std::memset(static_cast<void*>(&output), 0, sizeof output);
    output.codec_type = videoCodecVp8;
    output.time_stamp = timeStamp;
    unsigned char* bs = nullptr;
    int len = 0;
    vpx_frame_flags_t flags;
    m_pVp8Sink->OnOutputData(&bs, len, flags);
    output.pDataStream = bs;
    output.nTotalLen = len;
}

// Encodes nothing itself: it asks the module for a key frame and lets the next EncodeFrame skip
// pacing, so the request is not held up by dropped frames. A refusal by the module is only traced.
int32_t CMvxQz7Vp8Encoder::EncodeKeyFrame()
{
    CGuard guard(m_Mutex);
    MVX_ASSERTE_RETURN(m_pEncoder, MVX_E_FAIL);
    const qz7_vpx_encoder_err_t err = m_pEncoder->force_key_frame();
    m_bGetKeyFrame = true;
    MVX_INFO_TRACE("CMvxQz7Vp8Encoder::EncodeKeyFrame, this=" << (const void*)this
                                                              << ", err_type=" << Qz7errTypeToChar(err));
    return MVX_S_OK;
}

// H.264 SVC decoder adapter over the outside decoder and processing modules.
#include "video/codec/MvxH264SvcDecoder.h"

#include "video/codec/MvxModule.h"
#include "video/platform/MvxI420Layout.h"
#include "video/platform/MvxTrace.h"
#include "video/rtp/MvxFBMsg.h"
#include "video/rtp/SvcNAL.h"

namespace {
// Largest picture side the adapter converts; it keeps every size below
// computed in 32 bits.
const int kMaxPictureSide = 16384;
}  // namespace

// Builds an idle adapter: no module is loaded and no decoder exists until Init. The two
// long-term-reference records are allocated here and live until the destructor, so the reporting
// methods dereference them without a null check. The recovery record starts with last correct
// frame -1, meaning that no good frame is known yet.
CMvxH264SvcDecoder::CMvxH264SvcDecoder(IMvxVideoSampleAllocator* pAlloc)
    : m_pDecoder(nullptr),
      m_pSink(nullptr),
      m_bInitialized(false),
      m_bModuleRef(false),
      m_iColorSpace(vVideoFormat_I420),
      m_CodecType(videoCodecH264SVC),
      m_P2PmodeFlag(false),
      m_LTR_Marking_Feedback(new LTR_Marking_Feedback{0, 0, 0}),
      m_LTR_Recover_Request(new LTR_Recover_Request{0, 0, -1, 0}),
      spfuncCreate(nullptr),
      spfuncDestroy(nullptr),
      spCreateVpInterface(nullptr),
      spDestroyVpInterface(nullptr),
      m_pGormVP(nullptr),
      m_pAlloc(pAlloc)
{
    // A null allocator is accepted here, but DecodeFrame then refuses to work with
    // MVX_E_OUTOFMEMORY, because a converted picture would have nowhere to go.
    if (m_pAlloc)
        m_pAlloc->AddRef();
}

// The feedback records can go first because Unint does not touch them. The allocator reference is
// given back last. Without a group reference there is nothing for Unint to tear down, since Init
// creates the decoder and the processing interface only after taking that reference.
CMvxH264SvcDecoder::~CMvxH264SvcDecoder()
{
    MVX_INFO_TRACE("CMvxH264SvcDecoder::~CMvxH264SvcDecoder begin,this=" << (const void*)this);
    delete m_LTR_Marking_Feedback;
    m_LTR_Marking_Feedback = nullptr;
    delete m_LTR_Recover_Request;
    m_LTR_Recover_Request = nullptr;
    // Only an adapter whose Init took the group reference gives one back.
    if (m_bModuleRef)
        Unint();
    if (m_pAlloc)
        m_pAlloc->Release();
    MVX_INFO_TRACE("CMvxH264SvcDecoder::~CMvxH264SvcDecoder end,this=" << (const void*)this);
}

// Brings the adapter up in steps: group reference, decoder entry points, decoder instance, start,
// processing interface. Each step that acquires something first checks whether it is already held,
// so an Init after a failed one resumes instead of acquiring twice. On an adapter that is already
// initialised the arguments are ignored and MVX_S_OK is returned; to change the type, codec or
// sink, call Unint first.
int32_t CMvxH264SvcDecoder::Init(MvxVideoType type, MvxVideoCodecType CodecType, IMvxVideoDecoderSink* pSink)
{
    if (m_bInitialized)
        return MVX_S_OK;
    CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
    // The sink is stored as a plain pointer with no reference taken here, so it has to stay alive
    // for as long as frames are decoded.
    m_pSink = pSink;

    // A failed Init followed by another keeps the one group reference.
    if (!m_bModuleRef) {
        if (InitDecodeModule() != 0) {
            MVX_ERROR_TRACE("MvxInit(),  Init decode module failed.  ");
            return MVX_E_OUTOFMEMORY;
        }
        m_bModuleRef = true;
    }
    // The group call can succeed while one of the two modules is absent. The reference is kept in
    // that case, and Unint or the destructor gives it back.
    if (!g_pDecodeModule || !g_pVPModule)
        return MVX_E_FAIL;

    // Unint clears both pointers, so they are looked up again after each full teardown; an address
    // from a closed module must not be reused.
    if (!spfuncCreate || !spfuncDestroy) {
        spfuncCreate = reinterpret_cast<LPCreateSVCDecoder>(g_pDecodeModule->QueryMethod(szDecoderCreate));
        spfuncDestroy = reinterpret_cast<LPDestroySVCDecoder>(g_pDecodeModule->QueryMethod(szDecoderDestroy));
        MVX_ASSERTE_RETURN(spfuncCreate, MVX_E_FAIL);
        MVX_ASSERTE_RETURN(spfuncDestroy, MVX_E_FAIL);
    }

    int32_t ret = MVX_S_OK;
    if (!m_pDecoder) {
        ret = spfuncCreate(&m_pDecoder);
        MVX_ASSERTE_RETURN(MVX_S_OK == ret, MVX_E_FAIL);
        MVX_ASSERTE_RETURN(m_pDecoder, MVX_E_POINTER);
    }

    // The engine's video type is turned into the pixel format code that DeliverPicture later
    // switches on; -1 marks a type with no such code and ends Init.
    m_iColorSpace = GetColorSpace(type);
    MVX_ASSERTE_RETURN(m_iColorSpace != -1, MVX_E_NOTIMPL);

    SVCDecodingParam param;
    param.file_name_restructed = nullptr;
    param.output_color_format = m_iColorSpace;
    param.cpu_load = 0;
    param.target_dq_layer = 255;
    param.ec_active_flag = 1;
    param.video_property.size = 8;
    MVX_INFO_TRACE("CMvxH264SvcDecoder::Init,video type=" << (int)type << ",CodeType=" << (int)CodecType);

    // An unknown codec type returns before m_CodecType is changed and before the decoder is
    // started.
    switch (CodecType) {
    case videoCodecH264AVC: param.video_property.video_bs_type = VIDEO_BITSTREAM_AVC; break;
    case videoCodecH264RL: param.video_property.video_bs_type = VIDEO_BITSTREAM_NO_QP_DELTA_LIMIT; break;
    case videoCodecH264SVC: param.video_property.video_bs_type = VIDEO_BITSTREAM_SVC; break;
    default: MVX_ASSERTE_RETURN(0, MVX_E_NOTIMPL);
    }
    m_CodecType = CodecType;
    // Init switches the mode off, so SetP2Pmode has to be called after Init to have an effect.
    m_P2PmodeFlag = false;

    // The adapter counts as initialised even when the start reports a
    // failure; that result is what Init returns.
    ret = m_pDecoder->Initialize(&param, 0);

    // A failure from here on leaves m_bInitialized false, so DecodeFrame refuses units until a
    // later Init gets through these steps.
    if (!spCreateVpInterface || !spDestroyVpInterface) {
        spCreateVpInterface = reinterpret_cast<CREATEVPINTERFACE>(g_pVPModule->QueryMethod(szCreateVpInterface));
        spDestroyVpInterface =
            reinterpret_cast<DESTROYVPINTERFACE>(g_pVPModule->QueryMethod(szDestroyVpInterface));
        MVX_ASSERTE_RETURN(spCreateVpInterface, MVX_E_FAIL);
        MVX_ASSERTE_RETURN(spDestroyVpInterface, MVX_E_FAIL);
    }
    if (!m_pGormVP) {
        void* pVP = nullptr;
        // The call's own result is not looked at; the pointer it fills decides, which is why pVP
        // starts as null.
        spCreateVpInterface(&pVP, GORMVP_INTERFACE_VERSION);
        m_pGormVP = static_cast<IGormVP*>(pVP);
        MVX_ASSERTE_RETURN(m_pGormVP, MVX_E_FAIL);
    }

    m_bInitialized = true;
    return ret;
}

// Tears down in the reverse order of use: the decoder and the processing interface are destroyed
// through their modules' entry points, then those pointers are cleared, and only then is the group
// reference released. Releasing earlier could unload the code the destroy calls run in. A second
// call finds nothing to destroy and still returns MVX_S_OK.
int32_t CMvxH264SvcDecoder::Unint()
{
    CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
    MVX_INFO_TRACE("CMvxH264SvcDecoder::Unint begin,this=" << (const void*)this << ",m_pDecoder="
                                                           << (const void*)m_pDecoder << ",spfuncDestroy="
                                                           << reinterpret_cast<const void*>(spfuncDestroy));
    int32_t lret = MVX_S_OK;
    if (m_pDecoder) {
        // A failing Uninitialize is remembered as the return value but does not stop the teardown;
        // the instance is destroyed all the same.
        int32_t r = m_pDecoder->Uninitialize();
        if (r != 0) {
            MVX_ERROR_TRACE("CMvxH264SvcDecoder::Unint() failed,lret=" << r);
            lret = r;
        }
        if (spfuncDestroy)
            spfuncDestroy(m_pDecoder);
        m_pDecoder = nullptr;
    } else {
        MVX_ERROR_TRACE("CMvxH264SvcDecoder::Unint(),m_pDecoder=" << (const void*)m_pDecoder);
    }
    MVX_INFO_TRACE("CMvxH264SvcDecoder::Unint end,this=" << (const void*)this << ",m_pDecoder="
                                                         << (const void*)m_pDecoder << ",spfuncDestroy="
                                                         << reinterpret_cast<const void*>(spfuncDestroy));
    if (m_pGormVP && spDestroyVpInterface) {
        spDestroyVpInterface(m_pGormVP, GORMVP_INTERFACE_VERSION);
        m_pGormVP = nullptr;
    }
    // The module may be closed by the group release below.
    spfuncCreate = nullptr;
    spfuncDestroy = nullptr;
    spCreateVpInterface = nullptr;
    spDestroyVpInterface = nullptr;
    if (m_bModuleRef) {
        UninitDecodeModule();
        m_bModuleRef = false;
    }
    m_bInitialized = false;
    return lret;
}

int32_t CMvxH264SvcDecoder::SetOption(DECODER_OPTION opt_id, void* option)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
    MVX_ASSERTE_RETURN(m_pDecoder, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(option, MVX_E_INVALIDARG);
    int32_t ret = m_pDecoder->SetOption(opt_id, option);
    MVX_INFO_TRACE("CMvxH264SvcDecoder::SetOption,id=" << (int)opt_id << ",option=" << (const void*)option);
    return ret;
}

// Takes m_Mutex even when it is reached from DecodeFrame, which already holds it. This works only
// because the lock is recursive; with a plain mutex the thread would block on itself.
int32_t CMvxH264SvcDecoder::GetOption(DECODER_OPTION opt_id, void* option)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
    MVX_ASSERTE_RETURN(m_pDecoder, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(option, MVX_E_INVALIDARG);
    return m_pDecoder->GetOption(opt_id, option);
}

// The flag matters only for the SVC codec type: with it a recoverable loss leads to a
// long-term-reference request, without it the same loss leads to a key frame request.
int32_t CMvxH264SvcDecoder::SetP2Pmode(bool P2PmodeFlag)
{
    m_P2PmodeFlag = P2PmodeFlag;
    MVX_INFO_TRACE("CMvxH264SvcDecoder::SetP2Pmode is " << (P2PmodeFlag ? 1 : 0));
    return MVX_S_OK;
}

// The result of GetOption is dropped on purpose of the fallback: when the option is refused, value
// keeps what it was set to, so callers choose a fallback that their own checks treat as unknown or
// off.
int32_t CMvxH264SvcDecoder::GetIntOption(DECODER_OPTION opt_id, int32_t fallback)
{
    int32_t value = fallback;
    GetOption(opt_id, &value);
    return value;
}

// Turns a decode result into a loss verdict and, on a good base-layer frame in P2P mode, also
// records that frame as the last correct one. It therefore has to run for successful units too.
// The frame it asks about is the one the decoder handled last, so it must be called before another
// unit is fed.
int CMvxH264SvcDecoder::IsKeyFrameLost(int32_t hr)
{
    // The fallback -1 matches neither layer 0 nor layer 1, so an unknown layer leads to a request
    // only when parameter sets are missing.
    int32_t temple_id = GetIntOption(DECODER_OPTION_TEMPORAL_ID, -1);
    switch (m_CodecType) {
    case videoCodecH264AVC:
    case videoCodecH264RL:
        // For these two codec types the layer plays no part: each failure asks for a key frame.
        return hr != 0 ? 2 : 0;
    case videoCodecH264SVC:
        if (hr == 0) {
            if (m_P2PmodeFlag && temple_id == 0) {
                int32_t idr = GetIntOption(DECODER_OPTION_IDR_PIC_ID, 0);
                // Frame numbers are meaningful only within one IDR period. If the record holds IDR
                // 3 with frame 7 and IDR 4 arrives, the 7 is dropped to -1 first, then replaced by
                // the new frame's number if the decoder supplies one.
                if (static_cast<uint32_t>(idr) != m_LTR_Recover_Request->nIDR_pic_id) {
                    m_LTR_Recover_Request->nIDR_pic_id = static_cast<uint32_t>(idr);
                    m_LTR_Recover_Request->nLast_correct_frame_num = -1;
                }
                int32_t frame_num = GetIntOption(DECODER_OPTION_FRAME_NUM, -1);
                if (frame_num >= 0)
                    m_LTR_Recover_Request->nLast_correct_frame_num = frame_num;
                MVX_INFO_TRACE("CMvxH264SvcDecoder::IsKeyFrameLost(),idr_pic_id = "
                               << m_LTR_Recover_Request->nIDR_pic_id << " last_correct_frame_num = "
                               << m_LTR_Recover_Request->nLast_correct_frame_num);
            }
            return 0;
        }
        // Tested first because a reference picture cannot help a decoder that has no parameter
        // sets; this outweighs the layer tests below.
        if (hr & dsNoParamSets)
            return 2;
        // Layer 1 counts only when a reference was lost, while layer 0 counts for each failure. A
        // lost reference on layer 2 gives 0, because lower temporal layers do not predict from
        // higher ones and the stream recovers by itself.
        if ((hr & dsRefLost) && temple_id == 1)
            return 1;
        if (temple_id == 0)
            return 1;
        return 0;
    default:
        MVX_ASSERTE(0);
        return 0;
    }
}

// Turns the verdict into one sink call at most. In P2P mode with SVC, verdict 1 sends a recovery
// request naming the last correct frame and verdict 2 asks for a key frame; otherwise both
// verdicts ask for a key frame.
void CMvxH264SvcDecoder::LTRRecoveryRequest(int32_t hr)
{
    // Called even when hr is 0, since this is what keeps the last correct frame up to date for a
    // later request.
    int verdict = IsKeyFrameLost(hr);
    if (m_P2PmodeFlag && m_CodecType == videoCodecH264SVC) {
        if (verdict == 2) {
            m_pSink->OnKeyFrameLost();
        } else if (verdict == 1) {
            LTR_Recover_Request& req = *m_LTR_Recover_Request;
            // The last correct frame is left as IsKeyFrameLost recorded it, while the current
            // frame and IDR are read fresh. With frame 7 the last good one and a loss at 9, the
            // request carries 7 and 9.
            req.nFeedback_type = 1;
            req.nCurrent_frame_num = GetIntOption(DECODER_OPTION_FRAME_NUM, 0);
            req.nIDR_pic_id = static_cast<uint32_t>(GetIntOption(DECODER_OPTION_IDR_PIC_ID, 0));
            MVX_WARNING_TRACE("CMvxH264SvcDecoder::LTRRecoveryRequest, nFeedback_type = "
                              << req.nFeedback_type << ", nIDR_pic_id = " << req.nIDR_pic_id
                              << ", nCurrent_frame_num = " << req.nCurrent_frame_num
                              << ", nLast_correct_frame_num = " << req.nLast_correct_frame_num);
            CMvxFBMsgLTRRequest msg(req.nFeedback_type, req.nIDR_pic_id, req.nLast_correct_frame_num,
                                    req.nCurrent_frame_num);
            unsigned char* block = nullptr;
            uint32_t len = 0;
            msg.Encode(block, len);
            // The sink gets the encoded block without its length, while msg is still in scope.
            m_pSink->OnLTRrecoveryRequest(block);
        }
    } else if (verdict == 1 || verdict == 2) {
        m_pSink->OnKeyFrameLost();
    }
}

// Answers a frame that the encoder marked as a long-term reference; frames without the mark return
// at once. The feedback type is 4 when the picture came out well and 5 when it did not, and the
// frame number sent is that of the marked frame.
void CMvxH264SvcDecoder::LTRMarkFeedback(int32_t hr)
{
    if (GetIntOption(DECODER_OPTION_LTR_MARKING_FLAG, 0) == 0)
        return;
    LTR_Marking_Feedback& mark = *m_LTR_Marking_Feedback;
    mark.nFeedback_type = hr == 0 ? 4 : 5;
    mark.nIDR_pic_id = static_cast<uint32_t>(GetIntOption(DECODER_OPTION_IDR_PIC_ID, 0));
    mark.nLTR_frame_num = GetIntOption(DECODER_OPTION_LTR_MARKED_FRAME_NUM, 0);
    MVX_WARNING_TRACE("CMvxH264SvcDecoder::DecodeFrame ,LTR Mark ! nFeedback_type = "
                      << mark.nFeedback_type << ", nIDR_pic_id = " << mark.nIDR_pic_id
                      << ", nLTR_frame_num = " << mark.nLTR_frame_num);
    CMvxFBMsgLTRMark msg(mark.nFeedback_type, mark.nIDR_pic_id, mark.nLTR_frame_num);
    unsigned char* block = nullptr;
    uint32_t len = 0;
    msg.Encode(block, len);
    m_pSink->OnLTRMarking(block);
}

// Decodes in two calls: the first feeds the unit, the second passes no data and takes the finished
// picture. A null src feeds nothing and only asks for a picture. The lock is held throughout,
// including the sink callbacks, so a sink must not wait there for another thread that needs this
// adapter.
int32_t CMvxH264SvcDecoder::DecodeFrame(uint32_t uiTimeStamp, unsigned char* src, int iLen)
{
    CMvxMutexGuardT<CMvxMutex> guard(m_Mutex);
    MVX_ASSERTE_RETURN(m_pSink, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(m_pDecoder, MVX_E_POINTER);
    // A decoder whose Init failed part-way is not started, or has no
    // processing interface to convert with.
    MVX_ASSERTE_RETURN(m_bInitialized, MVX_E_FAIL);
    if (src)
        MVX_ASSERTE_RETURN(iLen > 0, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(m_pAlloc, MVX_E_OUTOFMEMORY);

    unsigned char* planes[3] = {nullptr, nullptr, nullptr};
    // Zeroed so that buffer_status reads as no picture unless the decoder fills it.
    BufferInfo info = {};
    int32_t hr = m_pDecoder->DecodeFrame2(src, src ? iLen : 0, planes, &info);
    const bool bFailed = hr != 0;
    if (bFailed) {
        LTRRecoveryRequest(hr);
        MVX_WARNING_TRACE("CMvxH264SvcDecoder::DecodeFrame failed,src=" << (const void*)src
                                                                        << ", uiTimeStamp=" << uiTimeStamp
                                                                        << ",iLen=" << iLen << ",ret=" << hr);
        // With no unit there is no concealed picture to rescue, so the second call is skipped.
        if (!src)
            return MVX_E_FAIL;
    }
    // The picture is taken even after a failed unit: a unit decoded with
    // errors may still have left its concealed picture, which belongs to this
    // unit's time. Left in the decoder it would come out after the next unit,
    // with that unit's time, and every later picture a frame late. The
    // failure has been reported once; the taking call adds no report of its
    // own for this unit.
    hr = m_pDecoder->DecodeFrame2(nullptr, 0, planes, &info);
    // One report per unit: if feeding failed, the loss was already reported above, and a second
    // report could send the same request twice. Mark feedback is likewise given only for a unit
    // that was fed without error.
    if (!bFailed) {
        LTRRecoveryRequest(hr);
        LTRMarkFeedback(hr);
    }
    if (hr != 0) {
        MVX_WARNING_TRACE("CMvxH264SvcDecoder::DecodeFrame failed,src=" << (const void*)src
                                                                        << ", uiTimeStamp=" << uiTimeStamp
                                                                        << ",iLen=" << iLen << ",ret=" << hr);
        return MVX_E_FAIL;
    }
    // A unit that failed keeps its failure as the result even if its concealed picture is
    // delivered below, so MVX_E_FAIL does not mean that the sink got nothing.
    const int32_t result = bFailed ? MVX_E_FAIL : MVX_S_OK;
    // A unit may be accepted without yielding a picture; that is a success with no sink call.
    if (info.buffer_status != 1)
        return result;
    if (info.buffer_property == BUFFER_DEVICE) {
        MVX_ERROR_TRACE(
            "CMvxH264SvcDecoder::DecodeFrame warning, dst_info.buffer_property == SHARED_HANDLE!");
        return result;
    }
    if (info.buffer_property != BUFFER_HOST)
        return result;
    const int32_t delivered = DeliverPicture(uiTimeStamp, src, iLen, planes, info);
    return bFailed ? MVX_E_FAIL : delivered;
}

// Converts the decoder's I420 planes into a sample from the allocator, in the format chosen at
// Init, and hands it to the sink. The picture keeps its size; only the pixel format changes. The
// planes belong to the decoder and are only read here, before the next unit is fed.
int32_t CMvxH264SvcDecoder::DeliverPicture(uint32_t uiTimeStamp, const unsigned char* src, int iLen,
                                           unsigned char** planes, const BufferInfo& info)
{
    const int iWidth = info.UsrData.system_buffer.width;
    const int iHeight = info.UsrData.system_buffer.height;
    // The upper limit keeps the arithmetic below in range: at 16384 by 16384 a 24-bit row takes
    // 49152 bytes and the picture 805306368, which fits in 32 bits. Zero or negative sides would
    // give an empty or wrapped size.
    if (iWidth < 1 || iHeight < 1 || iWidth > kMaxPictureSide || iHeight > kMaxPictureSide || !planes[0] ||
        !planes[1] || !planes[2]) {
        MVX_ERROR_TRACE("CMvxH264SvcDecoder::DecodeFrame, bad picture from decoder " << iWidth << "x"
                                                                                     << iHeight);
        return MVX_E_FAIL;
    }
    // Serves the trace only. The type is read behind a 4-byte start code, hence the check for more
    // than 4 bytes; type 5 is an IDR slice.
    if (src && iLen > 4 && CSvcNAL::GetNALType(src + 4) == 5)
        MVX_INFO_TRACE("decode IDR frame, iWidth=" << iWidth << ", iHeight=" << iHeight
                                                   << ", time_stamp=" << uiTimeStamp);

    vPixMap Src = {};
    for (int i = 0; i < 3; ++i)
        Src.pPixel[i] = planes[i];
    Src.nSizeInBits = 8;
    Src.nStride[0] = info.UsrData.system_buffer.stride[0];
    Src.nStride[1] = info.UsrData.system_buffer.stride[1];
    // The decoder reports one stride for luma and one for both chroma planes, so index 1 is used
    // twice.
    Src.nStride[2] = info.UsrData.system_buffer.stride[1];
    Src.Rect = {0, 0, iWidth, iHeight};
    Src.eFormat = vVideoFormat_I420;
    Src.eProperty = vBuf_HostMem;

    vPixMap Dst = {};
    Dst.nSizeInBits = 8;
    Dst.Rect = {0, 0, iWidth, iHeight};
    Dst.eFormat = static_cast<vVideoFormat>(m_iColorSpace);
    Dst.eProperty = vBuf_HostMem;

    uint32_t data_size = 0;
    int stride = 0;
    // The format is kept as an int, so codes with the top bit set are negative there; the cast
    // lets them match the unsigned case labels.
    switch (static_cast<uint32_t>(m_iColorSpace)) {
    case 1:
    case 5:
    case 0x80000001u:
    case 0x80000005u:
        // Rows are padded to a multiple of 4 bytes. A width of 101 needs 303 bytes: 2424 bits plus
        // 31, rounded down to 2432, gives 304.
        stride = ((iWidth * 24 + 31) & ~31) / 8;
        data_size = static_cast<uint32_t>(stride) * static_cast<uint32_t>(iHeight);
        break;
    case 20:
        stride = ((iWidth * 16 + 31) & ~31) / 8;
        data_size = static_cast<uint32_t>(stride) * static_cast<uint32_t>(iHeight);
        break;
    case 23:
    case 24:
        // The stride stays 0 for planar formats, and that is what selects the plane setup further
        // down.
        data_size = GetI420Layout(iWidth, iHeight).size;
        break;
    default:
        MVX_ERROR_TRACE("CMvxH264SvcDecoder::DecodeFrame , unknown colorspace type! m_iColorSpace = "
                        << m_iColorSpace);
        return MVX_E_FAIL;
    }

    IMvxVideoSample* pRaw = nullptr;
    int32_t hr = static_cast<int32_t>(m_pAlloc->GetSample(data_size, &pRaw));
    MVX_ASSERTE_RETURN((MVX_S_OK == hr), MVX_E_OUTOFMEMORY);
    // The smart pointer holds the sample from here on, so the failure return after the conversion
    // needs no release of its own.
    CSimplePtr<IMvxVideoSample> sample;
    sample.Attach(pRaw);
    unsigned char* d = nullptr;
    sample->GetDataPointer(&d);

    // A packed picture has a single plane; the same address and stride go into all three entries.
    if (stride != 0) {
        for (int i = 0; i < 3; ++i) {
            Dst.pPixel[i] = d;
            Dst.nStride[i] = stride;
        }
    } else {
        // The same layout function gave the sample's size, so the chroma offsets stay within the
        // buffer; the two calls must keep using the same width and height.
        const MvxI420Layout l = GetI420Layout(iWidth, iHeight);
        Dst.pPixel[0] = d;
        Dst.pPixel[1] = d + l.uOffset;
        Dst.pPixel[2] = d + l.vOffset;
        Dst.nStride[0] = iWidth;
        Dst.nStride[1] = static_cast<int32_t>(l.chromaWidth);
        Dst.nStride[2] = static_cast<int32_t>(l.chromaWidth);
    }

    int32_t ret = m_pGormVP->Process(vMethods_ColorSpaceConvert, &Src, &Dst);
    if (ret != vRet_Success) {
        MVX_ERROR_TRACE("CMvxH264SvcDecoder::DecodeFrame , colorspace process failed! ret = " << ret);
        return MVX_E_FAIL;
    }
    // The sample is lent for the call: this method's hold on it ends on return, so a sink that
    // needs it longer must take its own reference.
    m_pSink->OnDecoded(m_iColorSpace, uiTimeStamp, iWidth, iHeight, sample.Get());
    return MVX_S_OK;
}

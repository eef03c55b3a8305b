// Transcoder engine and transcoder pipelines.
#include "video/engine/MvxTranscoderPipeline.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "video/engine/MvxClient.h"
#include "video/rtp/MvxRtpPacket.h"

namespace {

// Frames fed as references only that the transcoder remembers until they
// are decoded.
constexpr size_t kDecodeOnlyMemory = 256;

}  // namespace

CMvxTranscoderEngine::CMvxTranscoderEngine()
{
    // Every transcoder engine has a video engine object of its own; without
    // one CreateTranscoder refuses.
    MvxCreateEngine(&m_pEngine);
}

// Gives back the reference the constructor got from MvxCreateEngine.
CMvxTranscoderEngine::~CMvxTranscoderEngine()
{
    if (m_pEngine)
        m_pEngine->Release();
}

uint32_t CMvxTranscoderEngine::QueryInterface(const KBIID& iid, void** ppv)
{
    if (!ppv)
        return (uint32_t)MVX_E_POINTER;
    // The cast selects the subobject of the interface that was asked for; every other id is left
    // to the base class.
    if (KbIsEqualIID(iid, MVXIID_IMvxTranscoderEngine))
        return GetInterface(static_cast<IMvxTranscoderEngine*>(this), ppv);
    return CKbUnknown::QueryInterface(iid, ppv);
}

int32_t CMvxTranscoderEngine::GetVersion(int& major, int& minor)
{
    major = 1;
    minor = 0;
    return MVX_S_OK;
}

// Each transcoder made here gets this object's video engine, so they share it. On each failure
// *ppTranscoder keeps whatever it held.
int32_t CMvxTranscoderEngine::CreateTranscoder(IMvxTranscoder** ppTranscoder)
{
    MVX_ASSERTE_RETURN(ppTranscoder, MVX_E_POINTER);
    MVX_ASSERTE_RETURN(m_pEngine, MVX_E_FAIL);
    CMvxTranscoder* pTranscoder = new (std::nothrow) CMvxTranscoder(m_pEngine);
    MVX_ASSERTE_RETURN(pTranscoder, MVX_E_OUTOFMEMORY);
    // This is the reference the caller owns and gives back with Release.
    pTranscoder->AddRef();
    *ppTranscoder = pTranscoder;
    MVX_INFO_TRACE("CMvxTranscoderEngine::CreateTranscoder end,pTranscoder=" << (void*)pTranscoder);
    return MVX_S_OK;
}

// Success says only that the factory exists. If its video engine could not be created, that shows
// later, when CreateTranscoder returns MVX_E_FAIL. Unlike CreateTranscoder, this sets the out
// pointer to null when memory runs out.
int32_t MvxCreateTrancoderEngine(IMvxTranscoderEngine** ppEngine)
{
    MVX_ASSERTE_RETURN(ppEngine, MVX_E_INVALIDARG);
    CMvxTranscoderEngine* p = new (std::nothrow) CMvxTranscoderEngine();
    *ppEngine = p;
    MVX_ASSERTE_RETURN((*ppEngine), MVX_E_OUTOFMEMORY);
    p->AddRef();
    return MVX_S_OK;
}

CMvxTranscoder::CMvxTranscoder(IMvxEngine* pEngine) : m_pEngine(pEngine), m_dwAppType(MVX_TRANSCODING_APP)
{
    // Init copies single fields and just the used outputs, so the rest of these records keeps the
    // zeros written here. In m_TransStat the null pointer also tells GetTransStat that there is no
    // array yet.
    memset(&m_TranscoderParams, 0, sizeof(m_TranscoderParams));
    memset(&m_SourceChannelParams, 0, sizeof(m_SourceChannelParams));
    memset(&m_ListenChannelParams, 0, sizeof(m_ListenChannelParams));
    memset(&m_ProcessingParam, 0, sizeof(m_ProcessingParam));
    memset(&m_TransStat, 0, sizeof(m_TransStat));
}

CMvxTranscoder::~CMvxTranscoder()
{
    // A user that never called Uninit still gets everything taken down.
    Uninit();
    m_InfoList.clear();
    FreeFormatInfo();
}

// Ends the life of the array that earlier GetTransStat calls handed out. Pointer and count are
// cleared together because GetTransStat tests both before it reuses the array.
void CMvxTranscoder::FreeFormatInfo()
{
    delete[] m_TransStat.pFormatInfo;
    m_TransStat.pFormatInfo = nullptr;
    m_TransStat.info_num = 0;
}

uint32_t CMvxTranscoder::AddRef()
{
    MVX_INFO_TRACE("CMvxTranscoder::AddRef" << ",this=" << (void*)this);
    return CKbUnknown::AddRef();
}

uint32_t CMvxTranscoder::Release()
{
    MVX_INFO_TRACE("CMvxTranscoder::Release" << ",this=" << (void*)this);
    return CKbUnknown::Release();
}

uint32_t CMvxTranscoder::QueryInterface(const KBIID& iid, void** ppv)
{
    if (!ppv)
        return (uint32_t)MVX_E_POINTER;
    if (KbIsEqualIID(iid, MVXIID_IMvxTranscoder))
        return GetInterface(static_cast<IMvxTranscoder*>(this), ppv);
    return CKbUnknown::QueryInterface(iid, ppv);
}

// The type tells the channel what to deliver: Init asks for MvxAVCStream when it only counts or
// extracts, and BuildTranscodingPipeline asks for MvxI420, pictures that can be scaled and encoded
// again.
int32_t CMvxTranscoder::CreateListenChannel(MvxVideoType type)
{
    int32_t ret = m_pEngine->CreateVideoListenChannel(kListenChannelId, Mvx_LCTM_Sync, type, videoCodecH264SVC,
                                                      m_dwAppType, nullptr, &m_pListenChannel);
    // A success code with no channel counts as a failure too, since the callers use the pointer
    // without testing it.
    if (ret != MVX_S_OK || !m_pListenChannel) {
        m_pListenChannel = nullptr;
        MVX_ERROR_TRACE("CreateVideoListenChannel failed! ret = " << ret);
        // What a receiving channel starts is its decoder or extractor.
        return MVX_E_NODECODER;
    }
    return MVX_S_OK;
}

// Picks one of three set-ups: no outputs means a listen channel that only gathers statistics,
// extract mode a listen channel whose frames go straight to the sink, and anything else the full
// pipeline with an encoder. What was built before a failure stays until Uninit or the destructor,
// and a new Init is refused while any of it is left.
int32_t CMvxTranscoder::Init(MvxTranscoderParams* pParam, IMvxTranscoderSink* pSink)
{
    MVX_ASSERTE_RETURN(pParam, MVX_E_POINTER);
    if (pParam->output_num > MVX_TRANSCODER_MAX_OUTPUTS)
        return MVX_E_INVALIDARG;
    // A transcoder is built once; a second Init would leak the first pipeline.
    MVX_ASSERTE_RETURN(!m_pListenChannel && !m_pSrcChannel && !m_pProcessing, MVX_E_FAIL);
    MVX_ASSERTE_RETURN(m_pEngine, MVX_E_FAIL);

    m_pSink = pSink;
    const int32_t inType = pParam->in_format.video_type;
    // Relies on the raw formats lying next to each other in the enumeration, from MvxRGB24 to
    // MvxABGR32Flip. m_DataType then steers InputData, BuildTranscodingPipeline and Uninit: 1 for
    // raw pictures, 0 for RTP or SVC data, -1 for the rest.
    if (inType >= MvxRGB24 && inType <= MvxABGR32Flip)
        m_DataType = 1;
    else if (inType == MvxRTPStream || inType == MvxSVCStream)
        m_DataType = 0;
    else
        m_DataType = -1;

    m_TranscoderParams.in_format = pParam->in_format;
    m_TranscoderParams.resize_mode = pParam->resize_mode;
    m_TranscoderParams.thread_num = pParam->thread_num;
    m_TranscoderParams.output_num = pParam->output_num;
    // Stays within both arrays because a larger output_num was refused at the top.
    for (uint32_t i = 0; i < pParam->output_num; ++i)
        m_TranscoderParams.output_settings[i] = pParam->output_settings[i];

    const bool streamInput = inType == MvxRTPStream || inType == MvxSVCStream;
    if (pParam->output_num == 0) {
        // Without outputs the one thing left to do is to look at a coded stream, so raw pictures
        // are refused.
        if (!streamInput)
            return MVX_E_INVALID_PARAMS;
        const int32_t ret = CreateListenChannel(MvxAVCStream);
        if (ret != MVX_S_OK)
            return ret;
        // The encryption sink and its status are set before SetConfigParams here and in the two
        // other set-ups; keep that order.
        m_pListenChannel->RegisterComponent(MVX_CRYPTION, m_pEncryption, nullptr);
        m_pListenChannel->SetComponentStatus(MVX_CRYPTION, 1);
        m_pListenChannel->SetListenChannelSink(this);
        m_pListenChannel->SetConfigParams(&m_ListenChannelParams);
        m_pListenChannel->SetParams(MVX_STATISTIC_ONLY, pParam->output_num, nullptr, 0);
        // Uninit leaves the list alone, so counts of an earlier run would otherwise add to the new
        // ones.
        m_InfoList.clear();
        return MVX_S_OK;
    }

    // All three conditions must hold, and of the outputs only the first is looked at. Extract mode
    // with another output type or with raw input falls through to the transcoding pipeline. No
    // source channel exists on this path, which is why later code tests m_pSrcChannel.
    if (m_TransMode == MVX_TRANSCODER_MODE_EXTRACT && streamInput &&
        pParam->output_settings[0].type == MvxAVCStream) {
        const int32_t ret = CreateListenChannel(pParam->output_settings[0].type);
        if (ret != MVX_S_OK)
            return ret;
        m_pListenChannel->RegisterComponent(MVX_CRYPTION, m_pEncryption, nullptr);
        m_pListenChannel->SetComponentStatus(MVX_CRYPTION, 1);
        m_pListenChannel->SetListenChannelSink(this);
        m_pListenChannel->SetConfigParams(&m_ListenChannelParams);
        return MVX_S_OK;
    }

    // Other input formats end here, before any channel is created.
    if (m_DataType == -1)
        return -1;

    const MvxOutputParam& first = pParam->output_settings[0];
    // The scaler brings every picture to I420 at the size of the first output. The source
    // channel's input format below must name the same type and size, because it is fed by the
    // scaler; change them together.
    memset(&m_ProcessingParam, 0, sizeof(m_ProcessingParam));
    m_ProcessingParam.in_format.video_type = pParam->in_format.video_type;
    m_ProcessingParam.in_format.width = pParam->in_format.width;
    m_ProcessingParam.in_format.height = pParam->in_format.height;
    m_ProcessingParam.out_format.video_type = MvxI420;
    m_ProcessingParam.out_format.width = first.width;
    m_ProcessingParam.out_format.height = first.height;
    m_ProcessingParam.method = pParam->resize_mode;

    memset(&m_SourceChannelParams, 0, sizeof(m_SourceChannelParams));
    m_SourceChannelParams.in_format.video_type = MvxI420;
    m_SourceChannelParams.in_format.width = first.width;
    m_SourceChannelParams.in_format.height = first.height;
    m_SourceChannelParams.in_format.frame_rate = pParam->in_format.frame_rate;
    m_SourceChannelParams.in_format.time_stamp = pParam->in_format.time_stamp;
    m_SourceChannelParams.output_num = pParam->output_num;
    for (uint32_t i = 0; i < pParam->output_num; ++i)
        m_SourceChannelParams.output_settings[i] = pParam->output_settings[i];
    // Recorded video: the periodic key frames fall on every n-th frame of
    // the source, counted with the frames left out of the output, so that
    // they stay where they are in a run without pauses or losses (the
    // encoder would count only the pictures it gets).
    m_dwKeyInterval = 0;
    m_dwFramesSeen = 0;
    if (m_DataType == 0 && pParam->output_num > 0) {
        // The first output's interval stands for all outputs. With 30, OnFrameDecoding asks for a
        // key frame at source frames 0, 30, 60 and so on, and the zeros written below leave that
        // counting to it. Raw input keeps the intervals the caller gave.
        m_dwKeyInterval = first.idr_interval;
        for (uint32_t i = 0; i < pParam->output_num; ++i)
            m_SourceChannelParams.output_settings[i].idr_interval = 0;
    }

    return BuildTranscodingPipeline();
}

// Creates the parts, links them and then starts them. Decoded pictures run from the listen channel
// through the scaler to the source channel, whose encoded frames come back through SendData. The
// input side is configured last, when everything behind it is ready. An error return leaves the
// finished parts for Uninit.
int32_t CMvxTranscoder::BuildTranscodingPipeline()
{
    // This object is passed as the channel's sink, so encoded data and notifications arrive in the
    // callbacks further down.
    int32_t ret = m_pEngine->CreateVideoSourceChannel(kSourceChannelId, m_dwAppType, this, &m_pSrcChannel);
    if (ret != MVX_S_OK || !m_pSrcChannel) {
        m_pSrcChannel = nullptr;
        MVX_ERROR_TRACE("CreateVideoSourceChannel failed! ret = " << ret);
        return -1;
    }
    // Raw input has no listen channel; InputData hands its pictures to the scaler directly.
    if (m_DataType == 0) {
        ret = CreateListenChannel(MvxI420);
        if (ret != MVX_S_OK)
            return ret;
    }

    ret = MvxCreateVideoProcessing(MvxRGB24, nullptr, &m_pProcessing);
    if (ret != MVX_S_OK || !m_pProcessing) {
        m_pProcessing = nullptr;
        MVX_ERROR_TRACE("MvxCreateVideoProcessing failed! ret = " << ret);
        return -1;
    }
    // The same object seen from its other side: m_pProcessing takes pictures in, the provider
    // passes them on. The query adds a reference of its own, so Uninit releases both pointers.
    ret = (int32_t)m_pProcessing->QueryInterface(MVXIID_IMvxVideoProvider, (void**)&m_pProcessingProvider);
    if (ret != MVX_S_OK || !m_pProcessingProvider) {
        m_pProcessingProvider = nullptr;
        MVX_ERROR_TRACE("VideoProcessing QueryInterface failed! ret = " << ret);
        return -1;
    }
    if (m_DataType == 0) {
        // First link of the chain, from decoder to scaler.
        ret = (int32_t)m_pListenChannel->AppendVideoDeliverer(m_pProcessing);
        if (ret != MVX_S_OK) {
            MVX_ERROR_TRACE("listen channel  append video deliverer failed! ret = " << ret);
            return -1;
        }
    }
    // Second link, from scaler to encoder, needed for both kinds of input.
    ret = (int32_t)m_pProcessingProvider->AppendVideoDeliverer(m_pSrcChannel);
    if (ret != MVX_S_OK) {
        if (m_DataType == 0)
            MVX_ERROR_TRACE("video processing append video deliverer failed! ret = " << ret);
        else
            MVX_ERROR_TRACE("VideoProcessing append video deliverer failed! ret = " << ret);
        return -1;
    }
    m_pProcessing->SetProcessParams(&m_ProcessingParam);
    // The source channel starts its encoder here; a pipeline whose encoder
    // cannot start would take every frame and give nothing back.
    ret = m_pSrcChannel->SetConfigParams(&m_SourceChannelParams);
    if (ret != MVX_S_OK) {
        MVX_ERROR_TRACE("source channel SetConfigParams failed! ret = " << ret);
        return MVX_E_NOENCODER;
    }
    // Sending starts once the encoder is known to be configured.
    m_pSrcChannel->StartSend();
    if (m_DataType == 0) {
        m_pListenChannel->RegisterComponent(MVX_CRYPTION, m_pEncryption, nullptr);
        m_pListenChannel->SetComponentStatus(MVX_CRYPTION, 1);
        // Told of each frame before it is decoded (OnFrameDecoding).
        m_pListenChannel->SetListenChannelSink(this);
        // Comes after the encryption and sink calls, so both are in place when the channel takes
        // its configuration.
        m_pListenChannel->SetConfigParams(&m_ListenChannelParams);
    }
    return MVX_S_OK;
}

// Stops the channels, then unlinks them, and releases them last, so that no part still delivers to
// one that is gone. Each pointer is tested, and cleared once released, which lets this run after
// an Init that failed half way, and again from the destructor. The picture counts stay, so
// GetTransStat still works afterwards.
int32_t CMvxTranscoder::Uninit()
{
    if (m_DataType == 1) {
        if (m_pSrcChannel)
            m_pSrcChannel->StopSend();
        if (m_pProcessingProvider && m_pSrcChannel)
            m_pProcessingProvider->RemoveVideoDeliverer(m_pSrcChannel);
    } else {
        if (m_pSrcChannel)
            m_pSrcChannel->StopSend();
        if (m_pListenChannel)
            m_pListenChannel->StopReceive();
        if (m_pProcessingProvider && m_pSrcChannel)
            m_pProcessingProvider->RemoveVideoDeliverer(m_pSrcChannel);
        if (m_pListenChannel && m_pProcessing)
            m_pListenChannel->RemoveVideoDeliverer(m_pProcessing);
    }
    // m_pEncryption must still be the sink that was registered during Init, so do not change the
    // option in between.
    if (m_pListenChannel)
        m_pListenChannel->UnRegisterComponent(MVX_CRYPTION, m_pEncryption);

    // The engine hands every caller a reference of its own, given back here
    // before the engine drops the map's.
    if (m_pSrcChannel) {
        m_pSrcChannel->Release();
        m_pSrcChannel = nullptr;
        m_pEngine->DestroyVideoSourceChannel(kSourceChannelId);
    }
    if (m_pListenChannel) {
        m_pListenChannel->Release();
        m_pListenChannel = nullptr;
        m_pEngine->DestroyVideoListenChannel(kListenChannelId);
    }
    if (m_pProcessingProvider) {
        // Drops the reference that QueryInterface added; the object itself is let go with
        // m_pProcessing below.
        m_pProcessingProvider->Release();
        m_pProcessingProvider = nullptr;
    }
    if (m_pProcessing) {
        m_pProcessing->Release();
        m_pProcessing = nullptr;
    }
    return MVX_S_OK;
}

// Raw pictures go through the scaler, RTP and SVC data into the listen channel. The return value
// is MVX_S_OK whether or not anything took the data, so it cannot be used to detect a missing
// pipeline.
int32_t CMvxTranscoder::InputData(MvxVideoFormat& format, unsigned char* data, uint32_t size, MvxFrameFlag dwFlag,
                                  bool bRefresh)
{
    // Asked for before the data goes in, so that the request is already waiting when the encoder
    // gets its next picture.
    if (dwFlag == MVX_FRAME_FLAG_IDR && m_pSrcChannel)
        m_pSrcChannel->ForceKeyFrame();
    if (m_DataType == 1) {
        if (m_pProcessing) {
            // The raw entry stamps its pictures with the output format's time
            // stamp, which would otherwise stay 0 for every frame and reach
            // the user as 0, 1, 0, 1...: it carries the frame's own.
            m_ProcessingParam.out_format.time_stamp = format.time_stamp;
            m_pProcessing->SetProcessParams(&m_ProcessingParam);
            m_pProcessing->Process(format, data, size, format, nullptr, 0);
        }
    } else if (m_DataType == 0 && m_pListenChannel) {
        // The timestamp is read from the packet itself, so the data has to hold at least a whole
        // fixed RTP header.
        if (format.video_type == MvxRTPStream && dwFlag == MVX_FRAME_FLAG_DECODE_ONLY && data &&
            size >= MVX_RTP_FIXED_HEADER_SIZE) {
            // Back from 90 kHz ticks to the milliseconds OnFrameDecoding is called with: 270000
            // becomes 3000. The division drops any remainder, so 270045 gives 3000 as well.
            const uint32_t ms = CMvxRtpPacket::get_timestamp(data) / 90;
            // The packets of one frame share a timestamp. It is stored once, because
            // OnFrameDecoding removes a single entry and a second one would stay behind. It is
            // also stored before InputPacket below, so it is found even if the frame is decoded
            // within that call.
            if (std::find(m_DecodeOnlyFrames.begin(), m_DecodeOnlyFrames.end(), ms) == m_DecodeOnlyFrames.end()) {
                m_DecodeOnlyFrames.push_back(ms);
                // Frames that are never decoded would pile up here. At the 257th entry the oldest
                // is forgotten, and if that frame is decoded after all it gives output like any
                // other.
                if (m_DecodeOnlyFrames.size() > kDecodeOnlyMemory)
                    m_DecodeOnlyFrames.pop_front();
            }
        }
        if (format.video_type == MvxRTPStream) {
            if (bRefresh)
                m_pListenChannel->SetMeetingType(1);
            // The packet's recorded time is its receive time: the channel
            // keeps the last seconds of the stream by it.
            m_pListenChannel->InputPacket(data, (int)size, format.time_stamp, 0);
        } else {
            m_pListenChannel->InputPacket(data, (int)size, format.time_stamp, 1);
        }
    }
    return MVX_S_OK;
}

// Concerns coded input only; for raw input there is no listen channel, and the call does nothing.
int32_t CMvxTranscoder::Flush()
{
    if (m_pListenChannel)
        m_pListenChannel->Flush();
    return MVX_S_OK;
}

int32_t CMvxTranscoder::Reset(MvxTranscoderParams* /*pParam*/)
{
    return MVX_S_OK;
}

int32_t CMvxTranscoder::GetTransParams(MvxTranscoderParams* pParam)
{
    MVX_ASSERTE_RETURN(pParam, MVX_E_POINTER);
    return MVX_S_OK;
}

// Twin of MvxGetDefaultTransParams; a default changed in one has to be changed in the other.
int32_t CMvxTranscoder::GetDefaultTransParams(MvxTranscoderParams* pParam)
{
    MVX_ASSERTE_RETURN(pParam, MVX_E_POINTER);
    pParam->in_format.frame_rate = kMvxDefaultFrameRate;
    pParam->resize_mode = FIT_METHORD;
    // output_num comes from the caller: never walk past the array.
    const uint32_t kMax = MVX_TRANSCODER_MAX_OUTPUTS;
    // Limits the loop alone; output_num in the caller's record keeps its value.
    uint32_t n = pParam->output_num < kMax ? pParam->output_num : kMax;
    for (uint32_t i = 0; i < n; ++i) {
        MvxOutputParam& out = pParam->output_settings[i];
        if (out.codec_type != videoCodecH264AVC && out.codec_type != videoCodecH264SVC &&
            out.codec_type != videoCodecVp8)
            continue;
        out.width = kMvxDefaultOutputWidth;
        out.height = kMvxDefaultOutputHeight;
        out.frame_rate = kMvxDefaultFrameRate;
        out.profile = 0;
        out.level = 0;
        out.idr_interval = 0;
        out.rc_mode = MVX_RC_MODE_CBR;
        out.bitrate = kMvxDefaultOutputBitrate;
    }
    return MVX_S_OK;
}

// Hands out the picture sizes counted by OnDecodedFrame. With nothing counted, only info_num is
// written and the caller's other fields stay as they were.
int32_t CMvxTranscoder::GetTransStat(MvxTransStat* pStat)
{
    MVX_ASSERTE_RETURN(pStat, MVX_E_POINTER);
    if (m_InfoList.empty()) {
        pStat->info_num = 0;
        return MVX_S_OK;
    }
    const uint32_t count = (uint32_t)m_InfoList.size();
    // The array is rebuilt only when the number of sizes has changed. Until then an earlier
    // caller's pointer stays good and sees the new counts; once a new size turns up, the next call
    // frees that array.
    if (m_TransStat.info_num != count || !m_TransStat.pFormatInfo) {
        FreeFormatInfo();
        // The empty parentheses zero the entries, so the format fields that the loop does not set
        // read as 0.
        m_TransStat.pFormatInfo = new (std::nothrow) MvxTransStat::FormatInfo[count]();
        MVX_ASSERTE_RETURN(m_TransStat.pFormatInfo, MVX_E_OUTOFMEMORY);
        m_TransStat.info_num = count;
    }
    uint32_t i = 0;
    for (const MvxExtractorInfo& info : m_InfoList) {
        MvxTransStat::FormatInfo& out = m_TransStat.pFormatInfo[i++];
        out.Format.width = (uint32_t)info.width;
        out.Format.height = (uint32_t)info.height;
        out.frame_num = (uint32_t)info.frame_count;
    }
    *pStat = m_TransStat;
    return MVX_S_OK;
}

// Init reads both values, so a change made later does not reach channels that are already set up.
// The mode is copied at once, while the sink's pointer is kept. Options not known here are
// accepted without effect.
int32_t CMvxTranscoder::SetOption(MvxTranscoderOption option_id, void* pParam)
{
    // A mode without its value changes nothing rather than be read through null.
    if (option_id == TRASCODER_OPTION_ENCRYPT)
        m_pEncryption = static_cast<IMvxEncryptSink*>(pParam);
    else if (option_id == TRASCODER_OPTION_MODE && pParam)
        m_TransMode = *static_cast<int32_t*>(pParam);
    return MVX_S_OK;
}

int32_t CMvxTranscoder::GetOption(MvxTranscoderOption /*option_id*/, void* /*pParam*/)
{
    return MVX_S_OK;
}

int32_t CMvxTranscoder::SendData(MvxVideoType /*type*/, uint32_t time_stamp, unsigned char* data, int len,
                                 MvxFrameFlag dwFlag)
{
    // The length test comes before the cast, since -1 would turn into a size of 4294967295. The
    // output id is 0 whichever output the data belongs to.
    if (m_pSink && len >= 0)
        m_pSink->OnOutputData(0, data, (uint32_t)len, time_stamp, dwFlag);
    return MVX_S_OK;
}

int32_t CMvxTranscoder::SendRtpPacket(uint32_t /*dwType*/, unsigned char* data, int len)
{
    // The call brings no time or frame flag, so the sink gets 0 and MVX_FRAME_FLAG_NOSETTING; the
    // packet's own RTP header holds its timestamp.
    if (m_pSink && len >= 0)
        m_pSink->OnOutputData(0, data, (uint32_t)len, 0, MVX_FRAME_FLAG_NOSETTING);
    return MVX_S_OK;
}

// From here to OnRenderBlocked the callbacks answer MVX_S_OK, change no state and tell the
// caller's sink nothing.
int32_t CMvxTranscoder::SendRtcpPacket(unsigned char* /*data*/, int /*len*/, bool /*bReliable*/)
{
    return MVX_S_OK;
}

int32_t CMvxTranscoder::OnKeyFrameRequested(uint32_t /*dwSourceID*/)
{
    return MVX_S_OK;
}

int32_t CMvxTranscoder::OnSourceParameterChanged(uint32_t /*dwSourceID*/, uint32_t /*dwType*/, uintptr_t /*value*/)
{
    return MVX_S_OK;
}

int32_t CMvxTranscoder::OnSourceBitrateStat(int /*nBitrate*/)
{
    return MVX_S_OK;
}

int32_t CMvxTranscoder::OnNotifySourceBitrateInfo(uint32_t /*dwMin*/, uint32_t /*dwMax*/)
{
    return MVX_S_OK;
}

int32_t CMvxTranscoder::OnCaptureParameterChanged(MvxCameraCapability /*capability*/)
{
    return MVX_S_OK;
}

int32_t CMvxTranscoder::OnKeyFrameLost(uint32_t /*iSrcID*/)
{
    return MVX_S_OK;
}

int32_t CMvxTranscoder::OnRenderBlocked(uint32_t /*dwSrcID*/, bool /*bBlocked*/)
{
    return MVX_S_OK;
}

// Serves the two set-ups without an encoder: a frame marked for output goes straight to the sink
// and is not counted, any other is added to the tally of its picture size. Three frames of 640x360
// and two of 320x180 leave two entries, with counts 3 and 2.
int32_t CMvxTranscoder::OnDecodedFrame(video_frame_struct_ videotype, unsigned char* data, uint32_t dwLen, bool bOutput)
{
    if (bOutput) {
        if (m_pSink)
            m_pSink->OnOutputData(0, data, dwLen, videotype.time_stamp, MVX_FRAME_FLAG_NOSETTING);
        return MVX_S_OK;
    }
    bool matched = false;
    // At most one entry can match, because a size is added only when it was not found. Width and
    // height are compared separately, so 640x360 and 360x640 are two sizes.
    for (MvxExtractorInfo& info : m_InfoList) {
        if ((uint32_t)info.width == videotype.width && (uint32_t)info.height == videotype.height) {
            ++info.frame_count;
            matched = true;
        }
    }
    if (!matched) {
        MvxExtractorInfo info;
        memset(&info, 0, sizeof(info));
        info.width = (int32_t)videotype.width;
        info.height = (int32_t)videotype.height;
        info.frame_count = 1;
        m_InfoList.push_back(info);
    }
    return MVX_S_OK;
}

int32_t CMvxTranscoder::OnListenParameterChanged(uint32_t /*dwSrc*/, uint32_t /*dwType*/, uint32_t /*dwValue*/)
{
    return MVX_S_OK;
}

// Decides, before a frame is decoded, whether its picture is passed on (MVX_S_OK) or serves as a
// reference only (MVX_S_FALSE), and whether the encoder should make a key frame of it. The time is
// in milliseconds, like the entries InputData stores.
int32_t CMvxTranscoder::OnFrameDecoding(uint32_t dwTimeStamp, bool bKeyAfterLoss)
{
    // Counted before the search below, so left-out frames count as well. An interval of 3 marks
    // frames 0, 3 and 6; with 0 the counter does not move.
    const bool bPeriodicKey = m_dwKeyInterval != 0 && m_dwFramesSeen++ % m_dwKeyInterval == 0;
    std::deque<uint32_t>::iterator it = std::find(m_DecodeOnlyFrames.begin(), m_DecodeOnlyFrames.end(), dwTimeStamp);
    if (it != m_DecodeOnlyFrames.end()) {
        // Its key frame goes to the next picture out, which follows a gap
        // anyway.
        m_DecodeOnlyFrames.erase(it);
        // Remembered for the next frame that is passed on. If periodic frame 3 is left out, frame
        // 4 becomes the key frame instead.
        m_bLeftOut = true;
        return MVX_S_FALSE;
    }
    // The encoder's last picture is far from this one, or damaged where the
    // source's key frame is whole again: a key frame costs more bits than a
    // predicted one, but has no error to carry on. Or the period is up.
    if ((bKeyAfterLoss || bPeriodicKey || m_bLeftOut) && m_pSrcChannel) {
        MVX_INFO_TRACE("CMvxTranscoder::OnFrameDecoding, key frame at time_stamp="
                       << dwTimeStamp
                       << (bKeyAfterLoss ? " after a loss" : (m_bLeftOut ? " after a gap" : " of the period")));
        // One request is enough however many reasons apply. It is made before the decoder runs, so
        // that this frame's picture is the one it is meant for.
        m_pSrcChannel->ForceKeyFrame();
    }
    // The gap ends with the first frame passed on, so the ones after it may be predicted again.
    m_bLeftOut = false;
    return MVX_S_OK;
}

int32_t CMvxTranscoder::SetPriority(MvxTransPriority& /*priority*/)
{
    return MVX_S_OK;
}

int32_t CMvxTranscoder::GetPriority(MvxTransPriority& /*priority*/)
{
    return MVX_S_OK;
}

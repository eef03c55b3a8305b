// The H.264 SVC encoder module "gormenc.so": the engine's ISVCEncoder over
// OpenH264, with other input formats converted to I420 by libyuv, an
// asynchronous mode with its own callback thread, and pause pictures.
#include <libyuv/convert.h>
#include <libyuv/scale.h>
#include <libyuv/video_common.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/gormenc/MvxSvcEncoderApi.h"
#include "platform/gormenc/WelsEncBridge.h"

#define GORMENC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Quality-driven encoding (rate-control mode 0, or no bit rate given): the
// QP never rises above this, which keeps camera and screen pictures free of
// visible blocking, and no frame is skipped.
const int kQualityMaxQp = 30;
// The rate planned for when the caller gives none: every input picture is
// still encoded, so the output runs at the source's own rate.
const float kDefaultFrameRate = 30.0f;
// Bit budget per pixel and frame handed to OpenH264's quality mode; generous
// so that the QP bound above, not the budget, decides.
const float kQualityBitsPerPixel = 0.3f;

struct CFormatEntry
{
    uint32_t code;
    uint32_t fourcc;
    int bytesPerPixelX2; // bytes per pixel times two, for the picture size
};

// The module's pixel codes name the byte order in memory: RGB is R,G,B and
// BGR is B,G,R, RGBA is R,G,B,A and so on; libyuv names them by word order.
const CFormatEntry kFormats[] = {
    {videoFormatI420, libyuv::FOURCC_I420, 3}, {videoFormatYV12, libyuv::FOURCC_YV12, 3},
    {videoFormatNV12, libyuv::FOURCC_NV12, 3}, {videoFormatYUY2, libyuv::FOURCC_YUY2, 4},
    {videoFormatUYVY, libyuv::FOURCC_UYVY, 4}, {videoFormatRGB, libyuv::FOURCC_RAW, 6},
    {videoFormatBGR, libyuv::FOURCC_24BG, 6},  {videoFormatRGBA, libyuv::FOURCC_ABGR, 8},
    {videoFormatBGRA, libyuv::FOURCC_ARGB, 8}, {videoFormatABGR, libyuv::FOURCC_RGBA, 8},
    {videoFormatARGB, libyuv::FOURCC_BGRA, 8}, {videoFormatRGB565, libyuv::FOURCC_RGBP, 4},
    {videoFormatRGB555, libyuv::FOURCC_RGBO, 4},
};

const CFormatEntry* FindFormat(int32_t csp)
{
    const uint32_t code = static_cast<uint32_t>(csp) & ~static_cast<uint32_t>(videoFormatVFlip);
    for (const CFormatEntry& f : kFormats)
        if (f.code == code)
            return &f;
    return nullptr;
}

bool EvenPositive(int32_t v)
{
    return v > 0 && v % 2 == 0 && v <= 8192;
}

// The whole record checked before anything is applied.
int32_t CheckParam(const SVCEncodingParam& p)
{
    if (!EvenPositive(p.pic_width) || !EvenPositive(p.pic_height))
        return GORMENC_E_PARAM;
    if (p.spatial_layer_num < 1 || p.spatial_layer_num > MAX_SPATIAL_LAYER_NUM)
        return GORMENC_E_PARAM;
    if (p.temporal_layer_num < 1 || p.temporal_layer_num > 4)
        return GORMENC_E_PARAM;
    if (p.target_bitrate < 0 || !(p.frame_rate >= 0.0f) || p.frame_rate > 120.0f || p.intra_period < 0)
        return GORMENC_E_PARAM;
    for (int i = 0; i < p.spatial_layer_num; ++i) {
        const SpatialLayerConfig& l = p.spatial_layers[i];
        if (!EvenPositive(l.video_width) || !EvenPositive(l.video_height) || l.spatial_bitrate < 0)
            return GORMENC_E_PARAM;
        if (i > 0 && (l.video_width < p.spatial_layers[i - 1].video_width ||
                      l.video_height < p.spatial_layers[i - 1].video_height))
            return GORMENC_E_PARAM;
        if (l.slice_cfg.slice_mode == 1 &&
            (l.slice_cfg.slice_argument.slice_num < 1 || l.slice_cfg.slice_argument.slice_num > MAX_SLICES_NUM))
            return GORMENC_E_PARAM;
    }
    if (!FindFormat(p.input_csp))
        return GORMENC_E_FORMAT;
    return GORMENC_OK;
}

GormWelsConfig ToConfig(const SVCEncodingParam& p)
{
    GormWelsConfig c;
    memset(&c, 0, sizeof(c));
    const SpatialLayerConfig& top = p.spatial_layers[p.spatial_layer_num - 1];
    c.iPicWidth = top.video_width;
    c.iPicHeight = top.video_height;
    c.iSpatialNum = p.spatial_layer_num;
    c.iTemporalNum = p.temporal_layer_num;
    c.fFrameRate = p.frame_rate > 0.0f ? p.frame_rate : kDefaultFrameRate;
    c.bQuality = p.rc_mode == 0 || p.target_bitrate == 0;
    c.iMaxQp = kQualityMaxQp;
    c.iIntraPeriod = p.intra_period;
    c.bScreen = p.enable_screen_content_signal;
    c.bLtr = p.enable_long_term_reference;
    c.iLtrNum = p.ltr_ref_num > 0 ? p.ltr_ref_num : 2;
    c.uLtrMarkPeriod = p.ltr_mark_period;
    c.bPrefixNal = p.prefix_nal_adding_ctrl;
    c.bSpsPpsIdAddition = p.enable_sps_pps_id_addition;
    c.bDenoise = p.enable_denoise;
    c.bBackground = p.enable_background_detection;
    c.bAdaptiveQuant = p.enable_adaptive_quant;
    c.bPadding = p.padding_flag;
    int total = 0;
    for (int i = 0; i < p.spatial_layer_num; ++i) {
        const SpatialLayerConfig& l = p.spatial_layers[i];
        GormWelsLayerConfig& o = c.sLayer[i];
        o.iWidth = l.video_width;
        o.iHeight = l.video_height;
        o.fFrameRate = l.frame_rate > 0.0f && l.frame_rate <= c.fFrameRate ? l.frame_rate : c.fFrameRate;
        o.iBitrate = l.spatial_bitrate;
        if (c.bQuality)
            o.iBitrate = static_cast<int>(static_cast<float>(l.video_width) * static_cast<float>(l.video_height) *
                                          o.fFrameRate * kQualityBitsPerPixel);
        o.iSliceMode = l.slice_cfg.slice_mode == 1 ? 1 : 0;
        o.iSliceNum = l.slice_cfg.slice_argument.slice_num;
        total += o.iBitrate;
    }
    c.iTargetBitrate = c.bQuality ? total : p.target_bitrate;
    return c;
}

GORM_FRAME_IDC FrameIdc(int32_t type, int32_t temporalId)
{
    if (type == videoFrameTypeIDR)
        return FRAMEIDC_IDR;
    if (type == videoFrameTypeI)
        return FRAMEIDC_I;
    if (temporalId >= 0 && temporalId <= 4)
        return static_cast<GORM_FRAME_IDC>(FRAMEIDC_T0 + temporalId);
    return FRAMEIDC_INVALID;
}

// One I420 picture owned by the module.
struct CPicture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;
    uint32_t timeStamp = 0;

    void Resize(int w, int h)
    {
        width = w;
        height = h;
        bytes.resize(static_cast<size_t>(w) * h * 3 / 2);
    }
    uint8_t* Plane(int i)
    {
        const size_t y = static_cast<size_t>(width) * height;
        return bytes.data() + (i == 0 ? 0 : i == 1 ? y : y + y / 4);
    }
    int Stride(int i) const { return i == 0 ? width : width / 2; }
};

class CGormEncoder final : public ISVCEncoder
{
public:
    explicit CGormEncoder(IEncoderSink* pSink) : m_pSink(pSink) {}
    ~CGormEncoder() { Uninitialize(); }

    int32_t Initialize(const SVCEncodingParam* pParam, int32_t) override
    {
        if (!pParam)
            return GORMENC_E_PARAM;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        return xOpen(*pParam);
    }

    int32_t GetParameters(SVCEncodingParam* pParam) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (!pParam || !xConfigured())
            return GORMENC_E_STATE;
        *pParam = m_Param;
        return GORMENC_OK;
    }

    int32_t Uninitialize() override
    {
        xStopThread();
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        GormWelsEncClose(m_pWels);
        m_pWels = nullptr;
        m_bOpenPending = false;
        return GORMENC_OK;
    }

    int32_t EncodePicture(const unsigned char* pSrc, FrameBSInfo* pInfo) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (!pSrc || !pInfo || !xWels())
            return videoFrameTypeInvalid;
        // An I420 picture of the encoder's own even size is encoded where
        // it lies; any other is converted (and scaled) into the module's own.
        const SpatialLayerConfig& top = m_Param.spatial_layers[m_Param.spatial_layer_num - 1];
        if (m_Param.input_csp == videoFormatI420 && top.video_width == m_Param.pic_width &&
            top.video_height == m_Param.pic_height && m_Param.pic_width % 2 == 0 && m_Param.pic_height % 2 == 0) {
            const size_t luma = static_cast<size_t>(m_Param.pic_width) * m_Param.pic_height;
            const unsigned char* planes[3] = {pSrc, pSrc + luma, pSrc + luma + luma / 4};
            const int strides[3] = {m_Param.pic_width, m_Param.pic_width / 2, m_Param.pic_width / 2};
            return xEncodePlanes(planes, strides, xNextTimeStamp(), pInfo);
        }
        if (!xConvert(pSrc, m_Input))
            return videoFrameTypeInvalid;
        m_Input.timeStamp = xNextTimeStamp();
        return xEncode(m_Input, pInfo);
    }

    int32_t EncodeParameterSets(FrameBSInfo* pInfo) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (!pInfo || !xWels())
            return GORMENC_E_STATE;
        if (GormWelsEncParameterSets(m_pWels, &m_Frame) != 0)
            return GORMENC_E_ENCODE;
        return xFill(m_Frame, pInfo) ? GORMENC_OK : GORMENC_E_ENCODE;
    }

    int32_t EncodePictureAsync(const unsigned char* pSrc, uint32_t uiTimeStamp) override
    {
        std::unique_ptr<CPicture> pic(new (std::nothrow) CPicture);
        if (!pSrc || !pic)
            return GORMENC_E_PARAM;
        {
            std::lock_guard<std::recursive_mutex> lock(m_Mutex);
            if (!xConfigured() || !m_pSink)
                return GORMENC_E_STATE;
            if (!xConvert(pSrc, *pic))
                return GORMENC_E_ENCODE;
        }
        pic->timeStamp = uiTimeStamp;
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        if (!m_Thread.joinable()) {
            m_bStop = false;
            m_Thread = std::thread([this] { xRun(); });
        }
        m_Queue.push_back(std::move(pic));
        m_QueueCond.notify_one();
        return GORMENC_OK;
    }

    // A single-layer IDR of the lowest layer's size from an encoder of its
    // own, so the running stream's references and numbering stay untouched.
    int32_t EncodePausePicture(const unsigned char* pSrc, FrameBSInfo* pInfo) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (!pSrc || !pInfo || !xConfigured())
            return GORMENC_E_STATE;
        SVCEncodingParam p = m_Param;
        p.spatial_layer_num = 1;
        p.temporal_layer_num = 1;
        p.enable_long_term_reference = 0;
        p.rc_mode = 0;
        p.frame_rate = 0.0f;
        p.spatial_layers[0].frame_rate = 0.0f;
        p.spatial_layers[0].slice_cfg.slice_mode = 0;
        GormWelsConfig c = ToConfig(p);
        GormWelsEncoder* pPause = nullptr;
        if (GormWelsEncOpen(&pPause, &c) != 0)
            return GORMENC_E_ENCODE;
        int32_t r = GORMENC_E_ENCODE;
        if (xConvert(pSrc, m_Input)) {
            CPicture& in = xScaled(m_Input, c.iPicWidth, c.iPicHeight, m_PauseScaled);
            const unsigned char* planes[3] = {in.bytes.data(), nullptr, nullptr};
            planes[1] = planes[0] + static_cast<size_t>(in.width) * in.height;
            planes[2] = planes[1] + static_cast<size_t>(in.width) * in.height / 4;
            const int strides[3] = {in.width, in.width / 2, in.width / 2};
            if (GormWelsEncEncode(pPause, planes, strides, 0, &m_Frame) == 0 && xKeep(m_Frame) &&
                xFill(m_Frame, pInfo))
                r = GORMENC_OK;
        }
        GormWelsEncClose(pPause);
        return r;
    }

    int32_t RequestIntraFrame(int32_t bIDR) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (!xConfigured())
            return GORMENC_E_STATE;
        if (!bIDR)
            return GORMENC_OK;
        // An encoder still to be opened starts with an IDR in any case.
        if (m_bOpenPending)
            return GORMENC_OK;
        return GormWelsEncForceIdr(m_pWels) == 0 ? GORMENC_OK : GORMENC_E_ENCODE;
    }

    int32_t SetOption(ENCODER_OPTION eOptionId, void* pOption) override
    {
        if (!pOption)
            return GORMENC_E_PARAM;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        switch (eOptionId) {
        case ENCODER_OPTION_SINKER:
            m_pSink = static_cast<IEncoderSink*>(pOption);
            return GORMENC_OK;
        case ENCODER_OPTION_SVC_ENCODE_PARAM:
            return xReopen(*static_cast<const SVCEncodingParam*>(pOption));
        default:
            break;
        }
        if (!xConfigured())
            return GORMENC_E_STATE;
        SVCEncodingParam p = m_Param;
        switch (eOptionId) {
        case ENCODER_OPTION_IDR_INTERVAL:
            p.intra_period = *static_cast<const int32_t*>(pOption);
            return xReopen(p);
        case ENCODER_OPTION_FRAME_RATE:
            p.frame_rate = *static_cast<const float*>(pOption);
            return xReopen(p);
        case ENCODER_OPTION_BIT_RATE:
            p.target_bitrate = *static_cast<const int32_t*>(pOption);
            return xReopen(p);
        case ENCODER_OPTION_RC_MODE:
            p.rc_mode = static_cast<uint8_t>(*static_cast<const int32_t*>(pOption));
            return xReopen(p);
        case ENCODER_LTR_RECOVERY_REQUEST: {
            const LTR_Recover_Request_s& r = *static_cast<const LTR_Recover_Request_s*>(pOption);
            if (!xWels())
                return GORMENC_E_ENCODE;
            return GormWelsEncLtrRecover(m_pWels, r.nFeedback_type, r.nIDR_pic_id, r.nLast_correct_frame_num,
                                         r.nCurrent_frame_num) == 0
                       ? GORMENC_OK
                       : GORMENC_E_ENCODE;
        }
        case ENCODER_LTR_MARKING_FEEDBACK: {
            const LTR_Marking_Feedback_s& m = *static_cast<const LTR_Marking_Feedback_s*>(pOption);
            if (!xWels())
                return GORMENC_E_ENCODE;
            return GormWelsEncLtrMarked(m_pWels, m.nFeedback_type, m.nIDR_pic_id, m.nLTR_frame_num) == 0
                       ? GORMENC_OK
                       : GORMENC_E_ENCODE;
        }
        case ENCODER_OPTION_DATA_DROPPED:
            // OpenH264 keeps no per-frame drop state; the next LTR recovery
            // request from the far end repairs what the loss broke.
            return GORMENC_OK;
        default:
            return GORMENC_E_PARAM;
        }
    }

private:
    // Takes checked parameters. OpenH264 itself is opened with them when
    // it is first needed: the engine sets an encoder up and then sets it
    // again (and once more for the size of the first picture) before it
    // encodes anything, and each opening costs buffers of the full picture
    // size set up and cleared.
    int32_t xOpen(const SVCEncodingParam& p)
    {
        const int32_t r = CheckParam(p);
        if (r != GORMENC_OK)
            return r;
        GormWelsEncClose(m_pWels);
        m_pWels = nullptr;
        m_bOpenPending = true;
        m_Param = p;
        m_uFrames = 0;
        return GORMENC_OK;
    }

    bool xConfigured() const { return m_pWels || m_bOpenPending; }

    // The OpenH264 encoder, opened now if it is still to be; null when it
    // cannot be (the module then stays unconfigured).
    GormWelsEncoder* xWels()
    {
        if (m_bOpenPending) {
            m_bOpenPending = false;
            const GormWelsConfig c = ToConfig(m_Param);
            if (GormWelsEncOpen(&m_pWels, &c) != 0) {
                GormWelsEncClose(m_pWels);
                m_pWels = nullptr;
            }
        }
        return m_pWels;
    }

    // Layer sizes or counts may change, which OpenH264 only takes at a new
    // start; the stream restarts with parameter sets and an IDR.
    int32_t xReopen(const SVCEncodingParam& p) { return xOpen(p); }

    // Converts one input picture of the configured format and capture size.
    bool xConvert(const unsigned char* pSrc, CPicture& out)
    {
        const CFormatEntry* f = FindFormat(m_Param.input_csp);
        if (!f)
            return false;
        const int w = m_Param.pic_width, h = m_Param.pic_height;
        const bool flip = (static_cast<uint32_t>(m_Param.input_csp) & videoFormatVFlip) != 0;
        out.Resize(w, h);
        const size_t size = static_cast<size_t>(w) * h * f->bytesPerPixelX2 / 2;
        return libyuv::ConvertToI420(pSrc, size, out.Plane(0), out.Stride(0), out.Plane(1), out.Stride(1),
                                     out.Plane(2), out.Stride(2), 0, 0, w, flip ? -h : h, w, h, libyuv::kRotate0,
                                     f->fourcc) == 0;
    }

    // The picture at the encoder's size: the capture is cropped or padded
    // by scaling when the top layer differs from it.
    CPicture& xScaled(CPicture& in, int w, int h, CPicture& buf)
    {
        if (in.width == w && in.height == h)
            return in;
        buf.Resize(w, h);
        libyuv::I420Scale(in.Plane(0), in.Stride(0), in.Plane(1), in.Stride(1), in.Plane(2), in.Stride(2), in.width,
                          in.height, buf.Plane(0), buf.Stride(0), buf.Plane(1), buf.Stride(1), buf.Plane(2),
                          buf.Stride(2), w, h, libyuv::kFilterBilinear);
        buf.timeStamp = in.timeStamp;
        return buf;
    }

    // Rate control paces by time stamp: the synchronous road has none, so
    // pictures are spaced at the configured rate.
    uint32_t xNextTimeStamp()
    {
        const float fps = m_Param.frame_rate > 0.0f ? m_Param.frame_rate : kDefaultFrameRate;
        return static_cast<uint32_t>(static_cast<float>(m_uFrames++) * 1000.0f / fps);
    }

    int32_t xEncode(CPicture& in, FrameBSInfo* pInfo)
    {
        const SpatialLayerConfig& top = m_Param.spatial_layers[m_Param.spatial_layer_num - 1];
        CPicture& pic = xScaled(in, top.video_width, top.video_height, m_Scaled);
        const unsigned char* planes[3] = {pic.Plane(0), pic.Plane(1), pic.Plane(2)};
        const int strides[3] = {pic.Stride(0), pic.Stride(1), pic.Stride(2)};
        return xEncodePlanes(planes, strides, in.timeStamp, pInfo);
    }

    int32_t xEncodePlanes(const unsigned char* const planes[3], const int strides[3], uint32_t timeStamp,
                          FrameBSInfo* pInfo)
    {
        if (GormWelsEncEncode(m_pWels, planes, strides, timeStamp, &m_Frame) != 0)
            return videoFrameTypeInvalid;
        if (m_Frame.eFrameType == videoFrameTypeSkip)
            return videoFrameTypeSkip;
        if (!xFill(m_Frame, pInfo))
            return videoFrameTypeInvalid;
        return m_Frame.eFrameType;
    }

    // Copies the pause picture's bytes out of the short-lived encoder.
    bool xKeep(GormWelsFrame& f)
    {
        size_t total = 0;
        for (int i = 0; i < f.iLayerNum; ++i)
            for (int n = 0; n < f.sLayer[i].iNalCount; ++n)
                total += static_cast<size_t>(f.sLayer[i].pNalLen[n]);
        m_PauseBytes.assign(total, 0);
        m_PauseLens.assign(static_cast<size_t>(f.iLayerNum), std::vector<int>());
        size_t at = 0;
        for (int i = 0; i < f.iLayerNum; ++i) {
            GormWelsLayer& l = f.sLayer[i];
            size_t len = 0;
            for (int n = 0; n < l.iNalCount; ++n)
                len += static_cast<size_t>(l.pNalLen[n]);
            memcpy(m_PauseBytes.data() + at, l.pBuf, len);
            m_PauseLens[static_cast<size_t>(i)].assign(l.pNalLen, l.pNalLen + l.iNalCount);
            l.pBuf = m_PauseBytes.data() + at;
            l.pNalLen = m_PauseLens[static_cast<size_t>(i)].data();
            at += len;
        }
        return true;
    }

    static bool xFill(const GormWelsFrame& f, FrameBSInfo* pInfo)
    {
        if (f.iLayerNum > MAX_LAYER_NUM_OF_FRAME)
            return false;
        for (int i = 0; i < f.iLayerNum; ++i)
            if (f.sLayer[i].iNalCount < 0 || f.sLayer[i].iNalCount > MAX_NAL_UNITS_IN_LAYER)
                return false;
        pInfo->temporal_id = f.iTemporalId;
        pInfo->frame_type = static_cast<uint8_t>(f.eFrameType);
        pInfo->layer_num = f.iLayerNum;
        for (int i = 0; i < f.iLayerNum; ++i) {
            const GormWelsLayer& s = f.sLayer[i];
            LayerBSInfo& d = pInfo->layer_info[i];
            d.temporal_id = s.uTemporalId;
            d.spatial_id = s.uSpatialId;
            d.quality_id = s.uQualityId;
            d.priority_id = 0;
            d.layer_type = s.uLayerType;
            d.nal_count = s.iNalCount;
            for (int n = 0; n < s.iNalCount; ++n)
                d.nal_length_in_byte[n] = s.pNalLen[n];
            d.bs_buf = s.pBuf;
        }
        return true;
    }

    // The callback thread: encodes queued pictures in order and hands each
    // frame to the sink; the frame record is valid during the call only.
    void xRun()
    {
        std::unique_ptr<FrameBSInfo> info(new (std::nothrow) FrameBSInfo);
        for (;;) {
            std::unique_ptr<CPicture> pic;
            {
                std::unique_lock<std::mutex> lock(m_QueueMutex);
                m_QueueCond.wait(lock, [this] { return m_bStop || !m_Queue.empty(); });
                if (m_Queue.empty())
                    return;
                pic = std::move(m_Queue.front());
                m_Queue.pop_front();
            }
            std::lock_guard<std::recursive_mutex> lock(m_Mutex);
            if (!info || !xWels() || !m_pSink || pic->width != m_Param.pic_width || pic->height != m_Param.pic_height)
                continue;
            const int32_t type = xEncode(*pic, info.get());
            if (type != videoFrameTypeInvalid && type != videoFrameTypeSkip)
                m_pSink->OnFrameEncoded(info.get(), static_cast<VIDEO_FRAME_TYPE>(type),
                                        FrameIdc(type, info->temporal_id), pic->timeStamp);
        }
    }

    // Drains the queue: every picture handed in is still delivered.
    void xStopThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            m_bStop = true;
            m_QueueCond.notify_one();
        }
        if (m_Thread.joinable())
            m_Thread.join();
    }

    std::recursive_mutex m_Mutex; // the OpenH264 encoder, the parameters and the buffers
    IEncoderSink* m_pSink;
    GormWelsEncoder* m_pWels = nullptr;
    bool m_bOpenPending = false;  // m_Param taken, OpenH264 not opened yet
    uint32_t m_uFrames = 0;
    SVCEncodingParam m_Param{};
    CPicture m_Input;
    CPicture m_Scaled;
    CPicture m_PauseScaled;
    GormWelsFrame m_Frame{};
    std::vector<uint8_t> m_PauseBytes;
    std::vector<std::vector<int>> m_PauseLens;

    std::mutex m_QueueMutex;
    std::condition_variable m_QueueCond;
    std::deque<std::unique_ptr<CPicture>> m_Queue;
    bool m_bStop = false;
    std::thread m_Thread;
};

} // namespace

GORMENC_EXPORT int32_t CreateSVCEncoder(ISVCEncoder** ppEncoder, IEncoderSink* pSink)
{
    if (!ppEncoder)
        return GORMENC_E_PARAM;
    *ppEncoder = new (std::nothrow) CGormEncoder(pSink);
    return *ppEncoder ? GORMENC_OK : GORMENC_E_MEMORY;
}

GORMENC_EXPORT void DestroySVCEncoder(ISVCEncoder* pEncoder)
{
    delete static_cast<CGormEncoder*>(pEncoder);
}

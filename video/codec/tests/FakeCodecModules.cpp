// Fake codec modules: small real implementations of the module interfaces
// whose behaviour the tests script, built once per module file name.
#include "video/codec/tests/FakeCodecModules.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/extractor/MvxBsExtractorApi.h"
#include "platform/gormdec/MvxSvcDecoderApi.h"
#include "platform/gormenc/MvxSvcEncoderApi.h"
#include "platform/gormvp/MvxGormVP.h"
#include "platform/vpxenc/MvxVp8EncoderApi.h"

// Builds a fake module around the class whose FAKE_ macro is defined, with plain C functions to
// create and destroy it. The classes share g_script: a test gets its address from FakeScript, sets
// results and sizes there before driving the adapter, and afterwards reads back the counts and
// arguments recorded. Buffers handed out by the decoder, extractor and encoders belong to the fake
// object, so they last only until a later call replaces them or the object is destroyed.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Filled by position, so a field added in the middle of the struct shifts the values after it. The
// entries that are not 0 are temporalId -1 (left unfilled), lastBsType -1 (nothing recorded yet),
// extractKeep -1 (keep everything) and vpxProduce 1 (make a frame on each call).
FakeModuleScript g_script = {0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
}  // namespace

// The address points into this module's own data, so it is good only while the module stays
// loaded.
FAKE_EXPORT FakeModuleScript* FakeScript() { return &g_script; }

#if defined(FAKE_DECODER)
namespace {
class CFakeDecoder final : public ISVCDecoder
{
public:
    // Creation and destruction move the count in step, so a test finds 0 once every decoder has
    // been given back.
    CFakeDecoder() { ++g_script.liveDecoders; }
    ~CFakeDecoder() { --g_script.liveDecoders; }

    int32_t Initialize(const SVCDecodingParam* p, int32_t) override
    {
        g_script.lastBsType = p ? p->video_property.video_bs_type : -1;
        return g_script.initResult;
    }
    int32_t Uninitialize() override { return 0; }
    DECODING_STATE DecodeFrame(const unsigned char*, int32_t, unsigned char**, int32_t*, int32_t& w,
                               int32_t& h) override
    {
        w = h = 0;
        return dsErrorFree;
    }
    // Decoding takes two calls. One with data returns firstResult and leaves dst and info
    // untouched; one with a null src is the flush, which clears info and hands out the scripted
    // picture. With a width or height of 0 the flush leaves buffer_status at 0 and the plane
    // pointers unwritten.
    DECODING_STATE DecodeFrame2(const unsigned char* src, int32_t len, unsigned char** dst, BufferInfo* info) override
    {
        ++g_script.decodeCalls;
        if (!src && len > g_script.maxNullSrcLen)
            g_script.maxNullSrcLen = len;
        if (src)
            return static_cast<DECODING_STATE>(g_script.firstResult);
        memset(info, 0, sizeof(*info));
        if (g_script.width > 0 && g_script.height > 0) {
            // Strides wider than the picture, as real decoders have them.
            const int ls = g_script.width + 32, cs = (g_script.width + 1) / 2 + 16;
            // Chroma sizes round up, so a 5 x 3 picture has 3 x 2 chroma planes, with strides of
            // 37 and 19.
            const int ch = (g_script.height + 1) / 2;
            // The planes are members because dst points into them after the return. The padding
            // right of the picture stays 0, apart from the pattern written below.
            m_y.assign(static_cast<size_t>(ls) * g_script.height, 0);
            m_u.assign(static_cast<size_t>(cs) * ch, 0);
            m_v.assign(static_cast<size_t>(cs) * ch, 0);
            // The value depends on both column and row, so a copy with the wrong stride shows. It
            // wraps at 256: x = 250, y = 4 gives 262, stored as 6.
            for (int y = 0; y < g_script.height; ++y)
                for (int x = 0; x < g_script.width; ++x)
                    m_y[y * ls + x] = static_cast<unsigned char>(x + 3 * y);
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < (g_script.width + 1) / 2; ++x) {
                    // U rises from 100 and V falls from 200, so swapped planes show: at x = 1, y =
                    // 2 they hold 103 and 197.
                    m_u[y * cs + x] = static_cast<unsigned char>(100 + x + y);
                    m_v[y * cs + x] = static_cast<unsigned char>(200 - x - y);
                }
            dst[0] = m_y.data();
            dst[1] = m_u.data();
            dst[2] = m_v.data();
            info->buffer_status = 1;
            info->UsrData.system_buffer.width = g_script.width;
            info->UsrData.system_buffer.height = g_script.height;
            info->UsrData.system_buffer.format = vVideoFormat_I420;
            info->UsrData.system_buffer.stride[0] = ls;
            info->UsrData.system_buffer.stride[1] = cs;
        }
        // Returned whether or not a picture was filled in, so a test can script a picture that
        // comes with an error.
        return static_cast<DECODING_STATE>(g_script.secondResult);
    }
    DECODING_STATE DecodeFrameEx(const unsigned char*, int32_t, unsigned char*, int32_t, int32_t& len, int32_t&,
                                 int32_t&, int32_t&) override
    {
        len = 0;
        return dsErrorFree;
    }
    int32_t SetOption(DECODER_OPTION, void*) override { return 0; }
    // Reports success even when it writes nothing, so with a negative temporalId or frameNum the
    // caller keeps the value it had put in *p beforehand.
    int32_t GetOption(DECODER_OPTION id, void* p) override
    {
        int32_t* v = static_cast<int32_t*>(p);
        switch (id) {
        case DECODER_OPTION_TEMPORAL_ID:
            if (g_script.temporalId >= 0)
                *v = g_script.temporalId;
            return 0;
        case DECODER_OPTION_FRAME_NUM:
            if (g_script.frameNum >= 0)
                *v = g_script.frameNum;
            return 0;
        case DECODER_OPTION_IDR_PIC_ID: *v = g_script.idrPicId; return 0;
        case DECODER_OPTION_LTR_MARKING_FLAG: *v = g_script.ltrMarking; return 0;
        case DECODER_OPTION_LTR_MARKED_FRAME_NUM: *v = g_script.ltrMarkedFrameNum; return 0;
        default: return 0;
        }
    }

private:
    std::vector<unsigned char> m_y, m_u, m_v;
};
}  // namespace

FAKE_EXPORT int32_t CreateSVCDecoder(ISVCDecoder** pp)
{
    *pp = new CFakeDecoder();
    return 0;
}
FAKE_EXPORT void DestroySVCDecoder(ISVCDecoder* p)
{
    // Deletes through the concrete class, so the destructor that lowers liveDecoders runs whatever
    // the interface declares. A null p does nothing.
    delete static_cast<CFakeDecoder*>(p);
}
#endif

#if defined(FAKE_VP)
namespace {
// Colour conversion copies I420 to I420; scaling fills the destination
// window with luma 0xAA and chroma 0x55, and any other destination gets a
// marker byte, so a test sees exactly where the module wrote.
class CFakeVP : public IGormVP
{
public:
    CFakeVP() { ++g_script.liveVps; }
    ~CFakeVP() override { --g_script.liveVps; }
    vResult Init(int32_t, void*) override { return vRet_Success; }
    vResult Uninit(int32_t) override { return vRet_Success; }
    vResult Flush(int32_t) override { return vRet_Success; }
    vResult Process(int32_t method, vPixMap* s, vPixMap* d) override
    {
        // The formats are recorded before the scripted failure and the window size after it. A
        // failing call therefore updates the formats, leaves lastDstWidth and lastDstHeight from
        // an earlier call, and writes no pixels.
        g_script.lastSrcFormat = s->eFormat;
        g_script.lastDstFormat = d->eFormat;
        if (g_script.processResult != 0)
            return static_cast<vResult>(g_script.processResult);
        const int w = d->Rect.width, h = d->Rect.height;
        g_script.lastDstWidth = w;
        g_script.lastDstHeight = h;
        // The method is tested before the formats, and the source pixels are not read here. Only
        // the window's own bytes in each row are set, so stride padding keeps its contents.
        if (method == vMethods_Downsample) {
            for (int p = 0; p < 3; ++p) {
                const int pw = p ? (w + 1) / 2 : w, ph = p ? (h + 1) / 2 : h;
                for (int y = 0; y < ph; ++y)
                    memset(d->pPixel[p] + y * d->nStride[p], p ? 0x55 : 0xAA, pw);
            }
        } else if (s->eFormat == vVideoFormat_I420 && d->eFormat == vVideoFormat_I420) {
            for (int p = 0; p < 3; ++p) {
                const int pw = p ? (w + 1) / 2 : w, ph = p ? (h + 1) / 2 : h;
                // Copies row by row, as the source and destination strides may differ.
                for (int y = 0; y < ph; ++y)
                    memcpy(d->pPixel[p] + y * d->nStride[p], s->pPixel[p] + y * s->nStride[p], pw);
            }
        } else {
            // The marker covers the full stride of h rows, padding included, and touches plane 0
            // alone.
            for (int y = 0; y < h; ++y)
                memset(d->pPixel[0] + y * d->nStride[0], 0x5A, d->nStride[0]);
        }
        return vRet_Success;
    }
    vResult Get(int32_t, void*) override { return vRet_NotSupported; }
    vResult Set(int32_t, void*) override { return vRet_NotSupported; }
    vResult SpecialFeature(int32_t, void*, void*) override { return vRet_NotSupported; }
};
}  // namespace

FAKE_EXPORT int32_t CreateVpInterface(void** pp, int32_t)
{
    *pp = static_cast<IGormVP*>(new CFakeVP());
    return 0;
}
FAKE_EXPORT int32_t DestroyVpInterface(void* p, int32_t)
{
    // The pointer crosses the interface as void*, so it must be cast back to the same IGormVP*
    // type it was stored as.
    delete static_cast<IGormVP*>(p);
    return 0;
}
#endif

#if defined(FAKE_EXTRACTOR)
namespace {
class CFakeExtractor final : public IBsExtractor
{
public:
    CFakeExtractor() { ++g_script.liveExtractors; }
    ~CFakeExtractor() { --g_script.liveExtractors; }
    int32_t SetTargetDid(int32_t did) override
    {
        g_script.lastTargetDid = did;
        return 0;
    }
    int32_t SetOutputMode(int32_t, int32_t) override { return 0; }
    int32_t Extract(const unsigned char* src, int32_t* srcLen, unsigned char** dst, int32_t* dstLen) override
    {
        // Copies the whole input even when extractKeep reports less: 50 bytes with a keep of 10
        // give a length of 10. The keep is not clamped, so a script holds it within the input
        // length.
        m_out.assign(src, src + *srcLen);
        *dst = m_out.data();
        *dstLen = g_script.extractKeep < 0 ? *srcLen : g_script.extractKeep;
        return 0;
    }
    // Answers from the script without looking at the bytes, and returns 0 even for a size of 0 x
    // 0.
    int32_t GetPictureSize(const unsigned char*, int32_t*, int32_t* w, int32_t* h) override
    {
        *w = g_script.pictureWidth;
        *h = g_script.pictureHeight;
        return 0;
    }

private:
    std::vector<unsigned char> m_out;
};
}  // namespace

FAKE_EXPORT int32_t CreateBsExtractor(IBsExtractor** pp)
{
    *pp = new CFakeExtractor();
    return 0;
}
FAKE_EXPORT void DestroyBsExtractor(IBsExtractor* p)
{
    delete static_cast<CFakeExtractor*>(p);
}
#endif

#if defined(FAKE_ENCODER)
namespace {
// Encodes every picture as one IDR layer; the pause picture's layers are
// scripted.
class CFakeEncoder final : public ISVCEncoder
{
public:
    int32_t Initialize(const SVCEncodingParam*, int32_t) override { return 0; }
    int32_t GetParameters(SVCEncodingParam*) override { return 0; }
    int32_t Uninitialize() override { return 0; }
    int32_t EncodePicture(const unsigned char*, FrameBSInfo* pInfo) override
    {
        memset(pInfo, 0, sizeof(*pInfo));
        m_layers.assign(1, std::vector<unsigned char>{0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00});
        pInfo->layer_num = 1;
        FillLayer(pInfo->layer_info[0], m_layers[0]);
        return videoFrameTypeIDR;
    }
    int32_t EncodeParameterSets(FrameBSInfo*) override { return 0; }
    int32_t EncodePictureAsync(const unsigned char*, uint32_t) override { return 0; }
    int32_t EncodePausePicture(const unsigned char*, FrameBSInfo* pInfo) override
    {
        memset(pInfo, 0, sizeof(*pInfo));
        // Sizes the outer vector once, before any pointer is taken, so the bs_buf pointers set in
        // the loop stay valid. pauseLayerNum must lie between 0 and the capacity of layer_info.
        m_layers.assign(static_cast<size_t>(g_script.pauseLayerNum), std::vector<unsigned char>());
        pInfo->layer_num = g_script.pauseLayerNum;
        for (int i = 0; i < g_script.pauseLayerNum; ++i) {
            std::vector<unsigned char>& bytes = m_layers[static_cast<size_t>(i)];
            // Layers of different lengths, so that a misplaced one shows.
            bytes = {0, 0, 0, 1, 0x65};
            // Layer i is 9 + i bytes long and its tail is filled with pauseFill + i, so layer 1
            // has 10 bytes, the last five holding pauseFill + 1.
            bytes.resize(bytes.size() + 4 + static_cast<size_t>(i), static_cast<unsigned char>(g_script.pauseFill + i));
            // Kinds of 0x24 make layer 0 good, layer 1 without a buffer and layer 2 with a wrong
            // first byte. A value of 3 matches neither test and gives a good layer.
            const int kind = (g_script.pauseLayerKinds >> (2 * i)) & 3;
            if (kind == 2)
                bytes[0] = 0xFF;
            LayerBSInfo& layer = pInfo->layer_info[i];
            FillLayer(layer, bytes);
            // Comes after FillLayer, which sets bs_buf; the NAL count and length stay in place, so
            // the layer claims bytes it does not have.
            if (kind == 1)
                layer.bs_buf = nullptr;
        }
        return 0;
    }
    int32_t RequestIntraFrame(int32_t) override { return 0; }
    int32_t SetOption(ENCODER_OPTION, void*) override { return 0; }

private:
    // Describes the bytes as a single NAL unit and lends out their address, so the vector must not
    // be resized afterwards.
    static void FillLayer(LayerBSInfo& layer, std::vector<unsigned char>& bytes)
    {
        layer.layer_type = 1;
        layer.nal_count = 1;
        layer.nal_length_in_byte[0] = static_cast<int32_t>(bytes.size());
        layer.bs_buf = bytes.data();
    }

    std::vector<std::vector<unsigned char>> m_layers;
};
}  // namespace

FAKE_EXPORT int32_t CreateSVCEncoder(ISVCEncoder** pp, IEncoderSink*)
{
    *pp = new CFakeEncoder();
    return 0;
}
FAKE_EXPORT void DestroySVCEncoder(ISVCEncoder* p)
{
    delete static_cast<CFakeEncoder*>(p);
}
#endif

#if defined(FAKE_VPXENC)
namespace {
// Hands each frame it makes to the sink in a buffer of its own that lives
// until the next encode call, as the real module's do; a call scripted to
// produce nothing frees the last buffer and calls nobody.
class CFakeVpxEncoder final : public IQZ7VpxEncoder
{
public:
    // The sink is borrowed, not owned, and may be null, in which case encode still makes its frame
    // but reports it to nobody.
    explicit CFakeVpxEncoder(IQZ7VpxEncSink* pSink) : m_pSink(pSink) {}
    qz7_vpx_encoder_err_t initialize(vpx_brief_encoding_parameter_t*, vpx_encoding_settings_t*, int) override
    {
        return vpx_encoder_err_none;
    }
    qz7_vpx_encoder_err_t uninitialize() override { return vpx_encoder_err_none; }
    qz7_vpx_encoder_err_t start_pass(int) override { return vpx_encoder_err_none; }
    qz7_vpx_encoder_err_t encode(unsigned char*, int* got_data) override
    {
        ++g_script.vpxEncodeCalls;
        // Frees the last frame before anything else, even when this call produces none, so a sink
        // that kept the pointer instead of copying holds freed memory.
        m_frame.reset();
        *got_data = 0;
        if (!g_script.vpxProduce)
            return vpx_encoder_err_none;
        m_frame.reset(new unsigned char[kFrameBytes]);
        // Fills the frame with the call number, counted from 1 and cut to a byte, so a test can
        // tell which call a frame came from.
        memset(m_frame.get(), g_script.vpxEncodeCalls, kFrameBytes);
        *got_data = 1;
        // Mode 3 passes a null buffer with a length of 64, mode 2 a real buffer with a length of
        // 0; got_data is 1 in both.
        unsigned char* bs = g_script.vpxProduce == 3 ? nullptr : m_frame.get();
        const unsigned len = g_script.vpxProduce == 2 ? 0 : kFrameBytes;
        if (m_pSink)
            m_pSink->OnEncoded(bs, len, vpx_frame_is_key, g_script.vpxEncodeCalls, {1, 1000});
        return vpx_encoder_err_none;
    }
    qz7_vpx_encoder_err_t force_key_frame() override { return vpx_encoder_err_none; }
    qz7_vpx_encoder_err_t set_option(int, void*) override { return vpx_encoder_err_none; }

private:
    static constexpr unsigned kFrameBytes = 64;
    IQZ7VpxEncSink* m_pSink;
    std::unique_ptr<unsigned char[]> m_frame;
};
}  // namespace

FAKE_EXPORT qz7_vpx_encoder_err_t create_vpx_encoder(IQZ7VpxEncoder** pp, IQZ7VpxEncSink* pSink)
{
    *pp = new CFakeVpxEncoder(pSink);
    return vpx_encoder_err_none;
}
FAKE_EXPORT void destroy_vpx_encoder(IQZ7VpxEncoder* p)
{
    // Also frees the last frame, so its bytes must have been used or copied by now.
    delete static_cast<CFakeVpxEncoder*>(p);
}
#endif

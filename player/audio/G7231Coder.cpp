// The G.723.1 coder object over libavcodec's G.723.1 decoder and 6.3 kbit/s
// encoder: one rate word shared by both directions, the postfilter switch as
// the decoder's option, a lost frame decoded as an erased one, and every
// encoding reported as 24 bytes.
#include "player/audio/G7231Coder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "player/audio/FloatG7231Codec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

int G7231FrameBytes(unsigned char firstByte)
{
    static const int kBytes[4] = {24, 20, 4, 1};
    return kBytes[firstByte & 3];
}

namespace {

// Working rate word: 0 codes at 6.3 kbit/s, 1 at 5.3 kbit/s.
constexpr int32_t kWorkingRate63 = 0;
constexpr int32_t kWorkingRate53 = 1;

class cG7231Codec2k : public IG7231Coder
{
public:
    cG7231Codec2k() = default;
    virtual ~cG7231Codec2k();
    cG7231Codec2k(const cG7231Codec2k&) = delete;
    cG7231Codec2k& operator=(const cG7231Codec2k&) = delete;

    // Opens the decoder and the encoder beneath; false when either fails.
    bool InitialEncoder(G7231_RATE_Enum rate, G7231_BOOL_Enum vad, G7231_BOOL_Enum highPass,
                        G7231_BOOL_Enum postFilter);

    void Reset() override {}
    void Release() override { delete this; }
    G7231_RATE_Enum GetCodecType() override { return m_eRate; }
    int EncodeFFrame(const unsigned short* samples, int count, unsigned char* out, unsigned int* outLen) override;
    int EncodeFFrame(float* samples, int count, unsigned char* out, unsigned int* outLen) override;
    int DecodeFFrame(const unsigned short* in, int len, short* out, unsigned int* outLen,
                     G7231_BOOL_Enum present) override;
    int DecodeFFrame(const unsigned short* in, int len, float* out, unsigned int* outLen,
                     G7231_BOOL_Enum present) override;

private:
    // Codes m_aEncIn; 0 when the rate or the switches leave no encoder.
    int Coder(unsigned char* out, unsigned int* outLen);
    // Decodes one frame into m_aDecOut; 0 when nothing was decoded.
    int Decod(const unsigned char* in, int len, G7231_BOOL_Enum present);

    G7231_RATE_Enum m_eRate = G7231_RATE_63;
    int16_t m_sVad = 0;
    int16_t m_sPostFilter = 0;
    int16_t m_sHighPass = 0;
    int32_t m_nWorkRate = kWorkingRate63;
    short m_aEncIn[kG7231FrameSamples] = {};
    short m_aDecOut[kG7231FrameSamples] = {};
    // One frame with the reader's padding behind it, cleared.
    unsigned char m_aFrame[kG7231EncodedBytes + AV_INPUT_BUFFER_PADDING_SIZE] = {};

    AVCodecContext* m_pDecoder = nullptr;
    AVCodecContext* m_pEncoder = nullptr;
    AVPacket* m_pPacket = nullptr;
    AVFrame* m_pDecFrame = nullptr;
    AVFrame* m_pEncFrame = nullptr;
};

AVCodecContext* OpenG7231(const AVCodec* codec, bool encoder, int postFilter)
{
    if (!codec)
        return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return nullptr;
    ctx->sample_rate = 8000;
    av_channel_layout_default(&ctx->ch_layout, 1);
    ctx->thread_count = 1;
    AVDictionary* options = nullptr;
    if (encoder) {
        ctx->bit_rate = 6300;
        ctx->sample_fmt = AV_SAMPLE_FMT_S16;
    } else {
        av_dict_set(&options, "postfilter", postFilter ? "1" : "0", 0);
    }
    const int rc = avcodec_open2(ctx, codec, &options);
    av_dict_free(&options);
    if (rc < 0)
        avcodec_free_context(&ctx);
    return ctx;
}

cG7231Codec2k::~cG7231Codec2k()
{
    avcodec_free_context(&m_pDecoder);
    avcodec_free_context(&m_pEncoder);
    av_packet_free(&m_pPacket);
    av_frame_free(&m_pDecFrame);
    av_frame_free(&m_pEncFrame);
}

bool cG7231Codec2k::InitialEncoder(G7231_RATE_Enum rate, G7231_BOOL_Enum vad, G7231_BOOL_Enum highPass,
                                   G7231_BOOL_Enum postFilter)
{
    m_eRate = rate;
    if (rate == G7231_RATE_53)
        m_nWorkRate = kWorkingRate53;
    else if (rate == G7231_RATE_63)
        m_nWorkRate = kWorkingRate63;
    m_sVad = static_cast<int16_t>(vad);
    m_sHighPass = static_cast<int16_t>(highPass);
    m_sPostFilter = static_cast<int16_t>(postFilter);

    m_pDecoder = OpenG7231(avcodec_find_decoder(AV_CODEC_ID_G723_1), false, m_sPostFilter);
    m_pEncoder = OpenG7231(avcodec_find_encoder(AV_CODEC_ID_G723_1), true, 0);
    m_pPacket = av_packet_alloc();
    m_pDecFrame = av_frame_alloc();
    m_pEncFrame = av_frame_alloc();
    if (!m_pDecoder || !m_pEncoder || !m_pPacket || !m_pDecFrame || !m_pEncFrame)
        return false;
    m_pEncFrame->nb_samples = kG7231FrameSamples;
    m_pEncFrame->format = AV_SAMPLE_FMT_S16;
    m_pEncFrame->sample_rate = 8000;
    if (av_channel_layout_copy(&m_pEncFrame->ch_layout, &m_pEncoder->ch_layout) < 0)
        return false;
    return av_frame_get_buffer(m_pEncFrame, 0) >= 0;
}

int cG7231Codec2k::Coder(unsigned char* out, unsigned int* outLen)
{
    std::memset(out, 0, kG7231EncodedBytes);
    *outLen = kG7231EncodedBytes;
    // The encoder beneath has neither the low rate nor silence compression.
    if (m_nWorkRate != kWorkingRate63 || m_sVad)
        return 0;
    if (av_frame_make_writable(m_pEncFrame) < 0)
        return 0;
    std::memcpy(m_pEncFrame->data[0], m_aEncIn, sizeof(m_aEncIn));
    if (avcodec_send_frame(m_pEncoder, m_pEncFrame) < 0)
        return 0;
    if (avcodec_receive_packet(m_pEncoder, m_pPacket) < 0)
        return 0;
    const int size = m_pPacket->size;
    if (size > 0 && size <= kG7231EncodedBytes)
        std::memcpy(out, m_pPacket->data, static_cast<size_t>(size));
    av_packet_unref(m_pPacket);
    return size > 0 && size <= kG7231EncodedBytes ? 1 : 0;
}

int cG7231Codec2k::EncodeFFrame(const unsigned short* samples, int count, unsigned char* out, unsigned int* outLen)
{
    if (!samples || !out || !outLen)
        return 0;
    // A short count replaces the frame's first samples; the rest stay from
    // the previous frame (the frame is zero when the coder is made).
    const int n = std::clamp(count, 0, kG7231FrameSamples);
    std::memcpy(m_aEncIn, samples, static_cast<size_t>(n) * sizeof(short));
    return Coder(out, outLen);
}

int cG7231Codec2k::EncodeFFrame(float* samples, int /*count*/, unsigned char* out, unsigned int* outLen)
{
    if (!samples || !out || !outLen)
        return 0;
    ChangeFloat2Short(samples, m_aEncIn, kG7231FrameSamples);
    return Coder(out, outLen);
}

int cG7231Codec2k::Decod(const unsigned char* in, int len, G7231_BOOL_Enum present)
{
    int size;
    if (present) {
        // The frame's type is in its first byte: an empty frame has none.
        if (len < 1)
            return 0;
        size = G7231FrameBytes(in[0]);
        if (len < size)
            return 0;
        std::memcpy(m_aFrame, in, static_cast<size_t>(size));
    } else {
        // A frame whose pitch lag holds a forbidden code: the decoder takes it
        // as erased and conceals it (or goes on with comfort noise). Its type
        // keeps the decoder at the rate of the last active frame.
        const unsigned char type = m_nWorkRate == kWorkingRate53 ? 1 : 0;
        size = G7231FrameBytes(type);
        std::memset(m_aFrame, 0xFF, static_cast<size_t>(size));
        m_aFrame[0] = static_cast<unsigned char>(0xFC | type);
    }
    m_pPacket->data = m_aFrame;
    m_pPacket->size = size;
    const int sent = avcodec_send_packet(m_pDecoder, m_pPacket);
    m_pPacket->data = nullptr;
    m_pPacket->size = 0;
    if (sent < 0 || avcodec_receive_frame(m_pDecoder, m_pDecFrame) < 0)
        return 0;
    // Mono: the planar form has the same layout.
    const bool whole = m_pDecFrame->nb_samples == kG7231FrameSamples &&
                       (m_pDecFrame->format == AV_SAMPLE_FMT_S16 || m_pDecFrame->format == AV_SAMPLE_FMT_S16P);
    if (whole)
        std::memcpy(m_aDecOut, m_pDecFrame->data[0], sizeof(m_aDecOut));
    av_frame_unref(m_pDecFrame);
    if (!whole)
        return 0;
    // Active frames set the rate of both directions.
    if (present && (in[0] & 3) < 2)
        m_nWorkRate = (in[0] & 3) == 1 ? kWorkingRate53 : kWorkingRate63;
    return 1;
}

int cG7231Codec2k::DecodeFFrame(const unsigned short* in, int len, short* out, unsigned int* outLen,
                                G7231_BOOL_Enum present)
{
    if (!out || !outLen || (present && !in))
        return 0;
    if (!Decod(reinterpret_cast<const unsigned char*>(in), len, present))
        return 0;
    std::memcpy(out, m_aDecOut, sizeof(m_aDecOut));
    *outLen = kG7231FrameSamples;
    return 1;
}

int cG7231Codec2k::DecodeFFrame(const unsigned short* in, int len, float* out, unsigned int* outLen,
                                G7231_BOOL_Enum present)
{
    if (!out || !outLen || (present && !in))
        return 0;
    if (!Decod(reinterpret_cast<const unsigned char*>(in), len, present))
        return 0;
    ChangeShort2Float(m_aDecOut, out, kG7231FrameSamples);
    *outLen = kG7231FrameSamples;
    return 1;
}

}  // namespace

extern "C" {

int CreateIG7231Coder(IG7231Coder** ppCoder, G7231_RATE_Enum rate, G7231_BOOL_Enum vad, G7231_BOOL_Enum highPass,
                      G7231_BOOL_Enum postFilter)
{
    return CreateCG7231Coder(ppCoder, rate, vad, highPass, postFilter);
}

int CreateCG7231Coder(IG7231Coder** ppCoder, G7231_RATE_Enum rate, G7231_BOOL_Enum vad, G7231_BOOL_Enum highPass,
                      G7231_BOOL_Enum postFilter)
{
    if (!ppCoder)
        return 0;
    cG7231Codec2k* coder = new (std::nothrow) cG7231Codec2k();
    if (!coder)
        return 0;
    if (!coder->InitialEncoder(rate, vad, highPass, postFilter)) {
        coder->Release();
        return 0;
    }
    *ppCoder = coder;
    return 1;
}

int DestroyIG7231Coder(IG7231Coder** ppCoder)
{
    return DestroyCG7231Coder(ppCoder);
}

int DestroyCG7231Coder(IG7231Coder** ppCoder)
{
    if (!ppCoder || !*ppCoder)
        return 0;
    (*ppCoder)->Release();
    *ppCoder = nullptr;
    return 1;
}

}  // extern "C"

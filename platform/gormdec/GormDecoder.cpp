// H.264 SVC decoder module "gormdec.so" for the video engine: the engine's
// decoder interface over libavcodec for single-layer streams (AvcDecoder.h)
// and OpenH264 for layered ones and those with B-frames, handing out I420
// pictures.
//
// The picture of a fed access unit is handed out where the decoder left it,
// valid until the next call into the decoder; a picture drawn out at the end
// of the stream is copied into a small queue. The access-unit call of slot 3
// only fills the queue; a call with no source hands the oldest picture out.
//
// The engine stamps each picture with the time of the unit it has just fed,
// so the picture of a unit must come out in the no-source call right after
// it. OpenH264 keeps a decoded picture back for display order in every stream
// but a baseline one, even when the stream has no B-frames; so when a fed
// unit gives no picture, the picture it decoded is flushed out at once. For a
// stream with B-frames this means pictures leave in decoding order, each with
// its own unit's time, rather than in display order.
//
// Whatever OpenH264 still holds comes out at the end of the stream: when a
// no-source call finds the queue empty and follows another no-source call, or
// end of stream was set, it draws one held picture into the queue, and the
// next no-source call hands it out.
//
// A picture that was not taken before the next unit is fed is dropped then:
// it belongs to an earlier unit, and handing it out later would give every
// following picture the time of the unit after its own. So the queue never
// holds more than the pictures of one unit, however a caller drives it.
#include <cstdint>
#include <cstring>
#include <deque>
#include <new>
#include <vector>

#include "platform/gormdec/AvcDecoder.h"
#include "platform/gormdec/GapFill.h"
#include "platform/gormdec/GopRecord.h"
#include "platform/gormdec/MvxSvcDecoderApi.h"
#include "platform/gormdec/WelsBridge.h"
#include "platform/gormvp/MvxGormVP.h"

#define GORMDEC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Results of SetOption/GetOption.
constexpr int32_t kOptOk = 0;
constexpr int32_t kOptUnsupported = 1;
constexpr int32_t kOptBadArgument = 2;
constexpr int32_t kOptNotStarted = 3;

// One picture: copied out of the decoder with its rows packed tightly, or
// (m_bBorrowed) OpenH264's own planes, valid until its next call.
struct CGormPicture
{
    std::vector<uint8_t> m_Bytes;
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
    bool m_bBorrowed = false;
    const uint8_t* m_pBorrowed[3] = {nullptr, nullptr, nullptr};
    int32_t m_iBorrowedStride[2] = {0, 0};

    int32_t ChromaWidth() const { return (m_iWidth + 1) / 2; }
    int32_t ChromaHeight() const { return (m_iHeight + 1) / 2; }
    // Bytes of picture in one row of plane i.
    int32_t RowBytes(int i) const { return i == 0 ? m_iWidth : ChromaWidth(); }
    uint8_t* Plane(int i)
    {
        // The engine's interface hands planes out as writable; nothing
        // writes through them.
        if (m_bBorrowed)
            return const_cast<uint8_t*>(m_pBorrowed[i]);
        const size_t y = static_cast<size_t>(m_iWidth) * m_iHeight;
        const size_t c = static_cast<size_t>(ChromaWidth()) * ChromaHeight();
        return m_Bytes.data() + (i == 0 ? 0 : y + (i - 1) * c);
    }
    int32_t Stride(int i) const
    {
        if (m_bBorrowed)
            return m_iBorrowedStride[i == 0 ? 0 : 1];
        return RowBytes(i);
    }
};

DECODING_STATE State(unsigned bits)
{
    return static_cast<DECODING_STATE>(bits);
}

// Decodes a buffer with OpenH264 and, when it gave no picture, draws the one
// it kept back for display order.
unsigned DecodeWelsPicture(GormWelsDecoder* pWels, const uint8_t* p, size_t n, GormWelsPicture& pic, int& got)
{
    const unsigned s = GormWelsDecode(pWels, p, static_cast<int>(n), &pic, &got);
    if (!got)
        GormWelsFlush(pWels, &pic, &got);
    return s;
}

class CGormSvcDecoder final : public ISVCDecoder
{
public:
    ~CGormSvcDecoder() { Uninitialize(); }

    int32_t Initialize(const SVCDecodingParam* pParam, int32_t) override
    {
        if (!pParam)
            return kOptBadArgument;
        const VIDEO_BITSTREAM_TYPE bs = pParam->video_property.video_bs_type;
        if (bs != VIDEO_BITSTREAM_AVC && bs != VIDEO_BITSTREAM_NO_QP_DELTA_LIMIT && bs != VIDEO_BITSTREAM_SVC)
            return kOptBadArgument;
        Uninitialize();
        m_bConceal = pParam->ec_active_flag != 0;
        m_bSvc = bs == VIDEO_BITSTREAM_SVC;
        // A stream starts with libavcodec, which conceals as a standard
        // decoder does, also when the engine declares it scalable: most such
        // streams have one layer. Layered streams go to OpenH264 (FeedAvc),
        // and so do streams decoded without concealment.
        if (m_bConceal) {
            if (!m_Avc.Open())
                return kOptUnsupported;
        } else if (!OpenWels(m_bSvc)) {
            return kOptUnsupported;
        }
        m_iOutputFormat = pParam->output_color_format;
        return kOptOk;
    }

    int32_t Uninitialize() override
    {
        if (m_pWels)
            GormWelsClose(m_pWels);
        m_pWels = nullptr;
        CloseAvc();
        m_bToWels = false;
        DropUntaken();
        m_GapFill.Reset();
        m_bLastWasNoSource = false;
        m_bEndOfStream = false;
        m_bDecodedClean = false;
        return kOptOk;
    }

    DECODING_STATE DecodeFrame(const unsigned char* pSrc, int32_t iSrcLen, unsigned char** ppDst, int32_t* pStride,
                               int32_t& iWidth, int32_t& iHeight) override
    {
        iWidth = iHeight = 0;
        if (!ppDst || !pStride)
            return dsInvalidArgument;
        const DECODING_STATE s = DecodeAtOnce(pSrc, iSrcLen);
        if (HandOut()) {
            for (int i = 0; i < 3; ++i)
                ppDst[i] = m_Current.Plane(i);
            pStride[0] = m_Current.Stride(0);
            pStride[1] = m_Current.Stride(1);
            iWidth = m_Current.m_iWidth;
            iHeight = m_Current.m_iHeight;
        }
        return s;
    }

    DECODING_STATE DecodeFrame2(const unsigned char* pSrc, int32_t iSrcLen, unsigned char** ppDst,
                                BufferInfo* pDstInfo) override
    {
        if (!ppDst || !pDstInfo)
            return dsInvalidArgument;
        std::memset(pDstInfo, 0, sizeof(*pDstInfo));
        pDstInfo->buffer_property = BUFFER_HOST;
        pDstInfo->work_mode = SW_MODE;
        if (!Started())
            return dsInitialOptExpected;
        if (pSrc) {
            m_bLastWasNoSource = false;
            DropUntaken();
            return Feed(pSrc, iSrcLen);
        }
        const bool bFollowsNoSource = m_bLastWasNoSource;
        m_bLastWasNoSource = true;
        if (m_Ready.empty())
            return bFollowsNoSource || m_bEndOfStream ? Drain() : dsErrorFree;
        HandOut();
        for (int i = 0; i < 3; ++i)
            ppDst[i] = m_Current.Plane(i);
        pDstInfo->buffer_status = 1;
        SysMemBuffer& b = pDstInfo->UsrData.system_buffer;
        b.width = m_Current.m_iWidth;
        b.height = m_Current.m_iHeight;
        b.format = vVideoFormat_I420;
        b.stride[0] = m_Current.Stride(0);
        b.stride[1] = m_Current.Stride(1);
        return dsErrorFree;
    }

    DECODING_STATE DecodeFrameEx(const unsigned char* pSrc, int32_t iSrcLen, unsigned char* pDst, int32_t iDstStride,
                                 int32_t& iDstLen, int32_t& iWidth, int32_t& iHeight,
                                 int32_t& iColorFormat) override
    {
        const int32_t capacity = iDstLen;
        iDstLen = iWidth = iHeight = 0;
        if (!pDst || capacity < 0)
            return dsInvalidArgument;
        const DECODING_STATE s = DecodeAtOnce(pSrc, iSrcLen);
        if (m_Ready.empty())
            return s;
        const CGormPicture& p = m_Ready.front();
        const int32_t cStride = iDstStride / 2;
        if (iDstStride < p.m_iWidth || cStride < p.ChromaWidth())
            return State(s | dsInvalidArgument);
        const int64_t need = static_cast<int64_t>(iDstStride) * p.m_iHeight +
                             2 * static_cast<int64_t>(cStride) * p.ChromaHeight();
        if (need > capacity) {
            // The picture stays queued for a call with a larger buffer.
            iDstLen = static_cast<int32_t>(need);
            return State(s | dsDstBufNeedExpand);
        }
        HandOut();
        uint8_t* out = pDst;
        for (int i = 0; i < 3; ++i) {
            const int32_t rows = i == 0 ? m_Current.m_iHeight : m_Current.ChromaHeight();
            const int32_t stride = i == 0 ? iDstStride : cStride;
            for (int32_t r = 0; r < rows; ++r)
                std::memcpy(out + static_cast<size_t>(r) * stride,
                            m_Current.Plane(i) + static_cast<size_t>(r) * m_Current.Stride(i),
                            static_cast<size_t>(m_Current.RowBytes(i)));
            out += static_cast<size_t>(stride) * rows;
        }
        iDstLen = static_cast<int32_t>(need);
        iWidth = m_Current.m_iWidth;
        iHeight = m_Current.m_iHeight;
        iColorFormat = vVideoFormat_I420;
        return s;
    }

    int32_t SetOption(DECODER_OPTION eOptionId, void* pOption) override
    {
        if (!pOption)
            return kOptBadArgument;
        const int32_t v = *static_cast<const int32_t*>(pOption);
        switch (eOptionId) {
        // The output is always I420; the code is kept for callers that read
        // back the format they asked for.
        case DECODER_OPTION_DATAFORMAT: m_iOutputFormat = v; return kOptOk;
        case DECODER_OPTION_TRUNCATED_MODE: m_iTruncatedMode = v; return kOptOk;
        case DECODER_OPTION_END_OF_STREAM: m_bEndOfStream = v != 0; return kOptOk;
        case DECODER_OPTION_MODE:
            // Decoding runs in software; automatic choice and software are
            // the modes that can be granted.
            if (v != AUTO_MODE && v != SW_MODE)
                return kOptUnsupported;
            m_iMode = v;
            return kOptOk;
        case DECODER_OPTION_OUTPUT_PROPERTY:
            if (v != BUFFER_HOST)
                return kOptUnsupported;
            return kOptOk;
        default: return kOptUnsupported;
        }
    }

    int32_t GetOption(DECODER_OPTION eOptionId, void* pOption) override
    {
        if (!pOption)
            return kOptBadArgument;
        int32_t& v = *static_cast<int32_t*>(pOption);
        switch (eOptionId) {
        case DECODER_OPTION_DATAFORMAT: v = m_iOutputFormat; return kOptOk;
        case DECODER_OPTION_TRUNCATED_MODE: v = m_iTruncatedMode; return kOptOk;
        case DECODER_OPTION_END_OF_STREAM: v = m_bEndOfStream; return kOptOk;
        case DECODER_OPTION_MODE: v = m_iMode; return kOptOk;
        case DECODER_OPTION_OUTPUT_PROPERTY: v = BUFFER_HOST; return kOptOk;
        case DECODER_OPTION_VHD_SUPPORTING: v = 0; return kOptOk; // no hardware decoding
        case DECODER_OPTION_VCL_NAL: return Query(GORM_WELS_VCL_NAL, v);
        case DECODER_OPTION_TEMPORAL_ID: return Query(GORM_WELS_TEMPORAL_ID, v);
        case DECODER_OPTION_FRAME_NUM: return Query(GORM_WELS_FRAME_NUM, v);
        case DECODER_OPTION_IDR_PIC_ID: return Query(GORM_WELS_IDR_PIC_ID, v);
        case DECODER_OPTION_LTR_MARKING_FLAG: return Query(GORM_WELS_LTR_MARKING_FLAG, v);
        case DECODER_OPTION_LTR_MARKED_FRAME_NUM: return Query(GORM_WELS_LTR_MARKED_FRAME_NUM, v);
        default: return kOptUnsupported;
        }
    }

private:
    int32_t Query(int item, int32_t& v)
    {
        if (m_Avc.IsOpen())
            return QueryAvc(item, v);
        if (!m_pWels)
            return kOptNotStarted;
        int value = 0;
        if (GormWelsQuery(m_pWels, item, &value) != 0)
            return kOptUnsupported;
        v = value;
        return kOptOk;
    }

    bool Started() const { return m_pWels || m_Avc.IsOpen(); }

    bool OpenWels(bool bSvc)
    {
        if (GormWelsOpen(&m_pWels, bSvc, m_bConceal) != 0) {
            m_pWels = nullptr;
            return false;
        }
        return true;
    }

    // What OpenH264 would tell of the last unit, read from its slice
    // header. Plain AVC has one temporal layer; long-term marking is not
    // read.
    int32_t QueryAvc(int item, int32_t& v) const
    {
        const gormext::CSliceInfo* last = m_GapFill.LastSlice();
        switch (item) {
        case GORM_WELS_VCL_NAL: v = last ? 1 : 0; return kOptOk;
        case GORM_WELS_TEMPORAL_ID: v = 0; return kOptOk;
        case GORM_WELS_FRAME_NUM: v = last ? static_cast<int32_t>(last->frameNum) : -1; return kOptOk;
        case GORM_WELS_IDR_PIC_ID: v = static_cast<int32_t>(m_LastIdrPicId); return kOptOk;
        default: return kOptUnsupported;
        }
    }

    // Feeds one access unit; its picture joins the queue, drawn out of
    // OpenH264's display-order buffer when it was kept there.
    DECODING_STATE Feed(const unsigned char* pSrc, int32_t iSrcLen)
    {
        if (iSrcLen <= 0)
            return dsInvalidArgument;
        m_bEndOfStream = false;
        if (!m_GapFill.Before(pSrc, static_cast<size_t>(iSrcLen), m_Fill))
            return dsOutOfMemory;
        const gormext::CSliceInfo* last = m_GapFill.LastSlice();
        const bool bKey = last && last->idr;
        if (bKey)
            m_LastIdrPicId = last->idrPicId;
        if (m_Avc.IsOpen()) {
            if (m_GapFill.Layered())
                m_bToWels = true;
            if (!m_bToWels || !bKey)
                return FeedAvc(pSrc, iSrcLen, bKey);
            SwitchToWels();
        }
        return FeedWels(pSrc, iSrcLen);
    }

    // Feeds the unit to the stream's OpenH264 decoder.
    DECODING_STATE FeedWels(const unsigned char* pSrc, int32_t iSrcLen)
    {
        if (!m_pWels)
            return dsInitialOptExpected;
        return DecodeWels(m_pWels, pSrc, iSrcLen);
    }

    // Decodes the stand-ins and then the access unit with OpenH264; the
    // unit's picture joins the queue.
    DECODING_STATE DecodeWels(GormWelsDecoder* pWels, const unsigned char* pSrc, int32_t iSrcLen)
    {
        FillGap(pWels);
        GormWelsPicture pic{};
        int got = 0;
        unsigned s = GormWelsDecode(pWels, pSrc, iSrcLen, &pic, &got);
        // A unit still waiting for more of its slices has no picture yet.
        // The decoding result already tells how this unit went; the flush
        // only moves its picture.
        if (!got && !(s & dsFramePending))
            GormWelsFlush(pWels, &pic, &got);
        if (!got && (s & dsBitstreamError))
            ShowConcealed(pWels, pic, got);
        // Nothing else is queued (the untaken pictures were dropped), so the
        // picture can stay where OpenH264 left it until it is taken.
        if (got && KeepPicture(s) && !Queue(pic, m_Ready.empty()))
            s |= dsOutOfMemory;
        return State(s);
    }

    // libavcodec hands each picture out in its unit's call unless the
    // stream reorders pictures for display; a picture handed out later would
    // carry the time of a later unit. Such a stream goes to OpenH264, which
    // gives each picture right after its unit, from its next key picture on
    // (the key picture itself when libavcodec held that back). So does a
    // stream with enhancement layers, which libavcodec would skip.
    //
    // After damage the two decoders differ. Of a picture cut short,
    // libavcodec gives up the fifty macroblocks before the point where it
    // finds the loss as well; OpenH264 keeps every one that arrived and
    // conceals the rest of a predicted picture along the motion of the
    // picture before. A key picture OpenH264 conceals from the picture
    // before does worse over its group than libavcodec's concealment
    // (RestoreKey takes what both do best there). So a group of pictures
    // whose key picture decoded whole goes to OpenH264 at its first damage
    // (a predicted picture cut short, or lost): OpenH264 is fed what
    // libavcodec was fed since the key picture, then the rest of the group
    // up to the next key picture. libavcodec decodes along, so that it has a
    // picture of its own to conceal a damaged key picture from.
    DECODING_STATE FeedAvc(const unsigned char* pSrc, int32_t iSrcLen, bool bKey)
    {
        if (bKey) {
            CloseGopWels();
            m_Gop.Start();
        }
        GormWelsPicture pic{};
        bool got = false, held = false;
        // libavcodec stands in for lost pictures itself, but after a gap
        // across the wrap of the frame number it gives the pictures that
        // follow order counts below those already out, and drops them up to
        // the next wrap. Fed the module's stand-ins, it sees no gap.
        for (const std::vector<uint8_t>& picture : m_Fill)
            m_Avc.Decode(picture.data(), picture.size(), pic, got, held);
        unsigned s = m_Avc.Decode(pSrc, static_cast<size_t>(iSrcLen), pic, got, held);
        if (held) {
            m_bToWels = true;
            if (bKey) {
                SwitchToWels();
                return FeedWels(pSrc, iSrcLen);
            }
        }
        if (bKey && got && (s & dsBitstreamError))
            RestoreKey(pSrc, static_cast<size_t>(iSrcLen), pic, got, s);
        else if (bKey && m_bAvcDamaged && (s & (dsBitstreamError | dsRefLost)) == 0)
            DecodeKeyAfresh(pSrc, static_cast<size_t>(iSrcLen), pic, got, s);
        const bool damaged = !m_Fill.empty() || (s & (dsBitstreamError | dsRefLost)) != 0;
        m_bAvcDamaged = bKey ? damaged : m_bAvcDamaged || damaged;
        // A group damaged at its key picture, or one OpenH264 cannot take
        // over (kept no longer whole, no decoder), stays with libavcodec:
        // what was kept of it goes.
        if (damaged && !m_pGopWels && (bKey || !m_Gop.Whole() || !OpenGopWels()))
            m_Gop.Drop();
        // What libavcodec was fed, kept while the group is whole; the
        // parameter sets are noted whatever decodes the group.
        for (const std::vector<uint8_t>& picture : m_Fill)
            m_Gop.Add(picture.data(), picture.size());
        m_Gop.Add(pSrc, static_cast<size_t>(iSrcLen));
        if (m_pGopWels)
            return DecodeWels(m_pGopWels, pSrc, iSrcLen);
        if (got && KeepPicture(s) && !Queue(pic, m_Ready.empty()))
            s |= dsOutOfMemory;
        return State(s);
    }

    // libavcodec conceals, from the point where it finds a loss, the fifty
    // macroblocks before that point as well; OpenH264 keeps every macroblock
    // that arrived. A key picture needs nothing before it, so OpenH264
    // decodes a damaged one alone; what it conceals with no picture to copy
    // from is mid grey. libavcodec then decodes a key picture of the
    // module's own made of the macroblocks OpenH264 decoded and, where
    // OpenH264 has grey, libavcodec's own (its concealment, or the same
    // grey): the pictures after it build on that.
    void RestoreKey(const uint8_t* p, size_t n, GormWelsPicture& pic, bool& got, unsigned& s)
    {
        uint32_t widthMbs = 0, mbCount = 0;
        GormWelsDecoder* probe = nullptr;
        if (!m_GapFill.LastMacroblocks(widthMbs, mbCount) || mbCount > gormext::kMaxPcmMbs ||
            GormWelsOpen(&probe, m_bSvc, 1) != 0)
            return;
        GormWelsPicture alone{};
        int aloneGot = 0;
        m_Gop.ReplayParameterSets([&](const uint8_t* q, size_t m) {
            GormWelsDecode(probe, q, static_cast<int>(m), &alone, &aloneGot);
        });
        DecodeWelsPicture(probe, p, n, alone, aloneGot);
        // OpenH264 hands out no picture it concealed; the non-reference copy
        // after it shows it.
        if (!aloneGot && m_GapFill.ShowLast(m_Show))
            DecodeWelsPicture(probe, m_Show.data(), m_Show.size(), alone, aloneGot);
        std::vector<uint8_t> key;
        std::vector<bool> fromAlone;
        const bool made = aloneGot && alone.iWidth == pic.iWidth && alone.iHeight == pic.iHeight &&
                          KeptMacroblocks(View(alone), View(pic), widthMbs, mbCount, fromAlone) &&
                          m_GapFill.KeyFromPictures(View(alone), View(pic), fromAlone, key);
        GormWelsClose(probe);
        if (!made)
            return;
        // libavcodec lets go of the damaged picture as it takes the key.
        bool held = false;
        const unsigned keyState = m_Avc.Decode(key.data(), key.size(), pic, got, held);
        s = keyState | dsBitstreamError;
    }

    // Which macroblocks to take from OpenH264's picture of a key picture
    // decoded alone: those it did not fill with mid grey. True when one of
    // them differs from libavcodec's picture, which then concealed more
    // than was lost.
    static bool KeptMacroblocks(const gormext::CPictureView& alone, const gormext::CPictureView& avc,
                                uint32_t widthMbs, uint32_t mbCount, std::vector<bool>& fromAlone)
    {
        const uint8_t kGrey = 128;
        bool differs = false;
        try {
            fromAlone.assign(mbCount, false);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (uint32_t mb = 0; mb < mbCount; ++mb) {
            bool grey = true;
            bool same = true;
            for (int plane = 0; plane < 3; ++plane) {
                const int size = plane == 0 ? 16 : 8;
                const int w = alone.PlaneWidth(plane);
                const int h = alone.PlaneHeight(plane);
                const int x0 = static_cast<int>(mb % widthMbs) * size;
                const int y0 = static_cast<int>(mb / widthMbs) * size;
                for (int y = y0; y < y0 + size && y < h; ++y) {
                    const uint8_t* a = alone.Row(plane, y);
                    const uint8_t* b = avc.Row(plane, y);
                    for (int x = x0; x < x0 + size && x < w; ++x) {
                        grey = grey && a[x] == kGrey;
                        same = same && a[x] == b[x];
                    }
                }
            }
            fromAlone[mb] = !grey;
            differs = differs || (!grey && !same);
        }
        return differs;
    }

    static gormext::CPictureView View(const GormWelsPicture& pic)
    {
        return gormext::CPictureView{{pic.pPlane[0], pic.pPlane[1], pic.pPlane[2]},
                                     {pic.iStride[0], pic.iStride[1]},
                                     pic.iWidth,
                                     pic.iHeight};
    }

    // What libavcodec read of a damaged unit can stay with it: a whole key
    // picture right after a predicted one cut short has been seen to decode
    // with its levels shifted (some 22 dB off its own picture), as the bytes
    // of the cut decide. A key picture needs nothing before it but the
    // parameter sets: after damage, a whole one is decoded again by a
    // libavcodec started anew and given the stream's parameter sets, and
    // when that one decodes it whole, the stream goes on with it.
    void DecodeKeyAfresh(const uint8_t* p, size_t n, GormWelsPicture& pic, bool& got, unsigned& s)
    {
        CGormAvc fresh;
        if (!fresh.Open())
            return;
        GormWelsPicture freshPic{};
        bool freshGot = false, held = false;
        m_Gop.ReplayParameterSets([&](const uint8_t* q, size_t m) { fresh.Decode(q, m, freshPic, freshGot, held); });
        const unsigned freshState = fresh.Decode(p, n, freshPic, freshGot, held);
        if (freshGot && (freshState & (dsBitstreamError | dsRefLost)) == 0) {
            // The damaged decoder goes with fresh.
            m_Avc.Swap(fresh);
            pic = freshPic;
            got = true;
            s = freshState;
        }
    }

    // OpenH264 for the rest of the group, brought to libavcodec's pictures.
    bool OpenGopWels()
    {
        if (GormWelsOpen(&m_pGopWels, m_bSvc, 1) != 0) {
            m_pGopWels = nullptr;
            return false;
        }
        m_Gop.Replay([this](const uint8_t* p, size_t n) {
            GormWelsPicture pic{};
            int got = 0;
            DecodeWelsPicture(m_pGopWels, p, n, pic, got);
        });
        m_Gop.Drop();
        return true;
    }

    void CloseGopWels()
    {
        if (m_pGopWels)
            GormWelsClose(m_pGopWels);
        m_pGopWels = nullptr;
    }

    // libavcodec, and what serves it after damage, goes.
    void CloseAvc()
    {
        CloseGopWels();
        m_Gop.Reset();
        m_bAvcDamaged = false;
        m_Avc.Close();
    }

    void SwitchToWels()
    {
        CloseAvc();
        OpenWels(m_bSvc);
        m_bDecodedClean = false;
    }

    // Decodes a copy of the last reference picture for each frame number
    // lost before the unit (GapFill.h). Nobody sees them: their pictures are
    // drawn out of OpenH264 and dropped.
    void FillGap(GormWelsDecoder* pWels)
    {
        for (const std::vector<uint8_t>& picture : m_Fill) {
            GormWelsPicture pic{};
            int got = 0;
            DecodeWelsPicture(pWels, picture.data(), picture.size(), pic, got);
        }
    }

    // OpenH264 conceals a damaged picture and keeps it as a reference, but
    // hands it out only when the picture was whole. A non-reference picture
    // of skipped macroblocks right after it shows it, as a standard decoder
    // hands a concealed picture out: its time gets the picture the later
    // ones are built on, not the one before it.
    void ShowConcealed(GormWelsDecoder* pWels, GormWelsPicture& pic, int& got)
    {
        if (m_bDecodedClean && m_GapFill.ShowLast(m_Show))
            DecodeWelsPicture(pWels, m_Show.data(), m_Show.size(), pic, got);
    }

    // OpenH264 conceals a picture that has nothing to refer to with a grey
    // fill, which shows nothing of the stream: until one picture has decoded
    // without errors, a picture decoded with errors is not handed out.
    // Afterwards a concealed picture is built from real pictures and is
    // handed out like any other.
    bool KeepPicture(unsigned state)
    {
        if ((state & ~static_cast<unsigned>(dsFramePending)) == 0)
            m_bDecodedClean = true;
        return m_bDecodedClean;
    }

    // Moves one picture held back for display order into the queue.
    DECODING_STATE Drain()
    {
        GormWelsPicture pic{};
        int got = 0;
        unsigned s = 0;
        if (m_Avc.IsOpen()) {
            bool bGot = false;
            s = m_Avc.Flush(pic, bGot);
            got = bGot;
        } else if (m_pWels) {
            s = GormWelsFlush(m_pWels, &pic, &got);
        }
        if (got && !Queue(pic, false))
            s |= dsOutOfMemory;
        return State(s);
    }

    // Slots 2 and 4: an access unit is fed and a picture is handed out in the
    // same call; with no source the call drains the end of the stream.
    DECODING_STATE DecodeAtOnce(const unsigned char* pSrc, int32_t iSrcLen)
    {
        if (!Started())
            return dsInitialOptExpected;
        m_bLastWasNoSource = false;
        if (pSrc) {
            DropUntaken();
            return Feed(pSrc, iSrcLen);
        }
        return m_Ready.empty() ? Drain() : dsErrorFree;
    }

    // Queues a picture, copied, or borrowed from OpenH264 when borrow is set.
    bool Queue(const GormWelsPicture& pic, bool borrow)
    {
        if (pic.iWidth <= 0 || pic.iHeight <= 0 || pic.iStride[0] < pic.iWidth ||
            pic.iStride[1] < (pic.iWidth + 1) / 2)
            return false;
        CGormPicture p;
        if (!m_Spare.empty()) {
            p = std::move(m_Spare.back());
            m_Spare.pop_back();
        }
        p.m_iWidth = pic.iWidth;
        p.m_iHeight = pic.iHeight;
        p.m_bBorrowed = borrow;
        if (borrow) {
            for (int i = 0; i < 3; ++i)
                p.m_pBorrowed[i] = pic.pPlane[i];
            p.m_iBorrowedStride[0] = pic.iStride[0];
            p.m_iBorrowedStride[1] = pic.iStride[1];
            try {
                m_Ready.push_back(std::move(p));
            } catch (const std::bad_alloc&) {
                return false;
            }
            return true;
        }
        const size_t size = static_cast<size_t>(p.m_iWidth) * p.m_iHeight +
                            2 * static_cast<size_t>(p.ChromaWidth()) * p.ChromaHeight();
        try {
            p.m_Bytes.resize(size);
            m_Ready.push_back(std::move(p));
        } catch (const std::bad_alloc&) {
            return false;
        }
        CGormPicture& q = m_Ready.back();
        for (int i = 0; i < 3; ++i) {
            const int32_t rows = i == 0 ? q.m_iHeight : q.ChromaHeight();
            const int32_t srcStride = pic.iStride[i == 0 ? 0 : 1];
            for (int32_t r = 0; r < rows; ++r)
                std::memcpy(q.Plane(i) + static_cast<size_t>(r) * q.Stride(i),
                            pic.pPlane[i] + static_cast<size_t>(r) * srcStride, static_cast<size_t>(q.RowBytes(i)));
        }
        return true;
    }

    void DropUntaken()
    {
        while (!m_Ready.empty())
            Recycle();
    }

    // The oldest queued picture becomes the one handed out; it stays valid
    // until the next call hands out another, or, when it is OpenH264's own,
    // until the next call into the decoder.
    bool HandOut()
    {
        if (m_Ready.empty())
            return false;
        std::swap(m_Current, m_Ready.front());
        Recycle();
        return true;
    }

    void Recycle()
    {
        if (m_Spare.size() < 4)
            m_Spare.push_back(std::move(m_Ready.front()));
        m_Ready.pop_front();
    }

    GormWelsDecoder* m_pWels = nullptr;
    CGormAvc m_Avc;
    // OpenH264 for the rest of a group of pictures that libavcodec began
    // (FeedAvc), and what libavcodec was fed of the group while no unit of
    // it was damaged.
    GormWelsDecoder* m_pGopWels = nullptr;
    CGormGopRecord m_Gop;
    // libavcodec was fed a damaged unit since the last key picture.
    bool m_bAvcDamaged = false;
    // The stream reorders pictures or has layers: it goes to OpenH264 at its
    // next key picture.
    bool m_bToWels = false;
    bool m_bConceal = true;
    bool m_bSvc = false;
    uint32_t m_LastIdrPicId = 0;
    CGormGapFill m_GapFill;
    std::vector<std::vector<uint8_t>> m_Fill;
    std::vector<uint8_t> m_Show;
    std::deque<CGormPicture> m_Ready;
    std::vector<CGormPicture> m_Spare;
    CGormPicture m_Current;
    bool m_bLastWasNoSource = false;
    bool m_bEndOfStream = false;
    bool m_bDecodedClean = false;
    int32_t m_iOutputFormat = vVideoFormat_I420;
    int32_t m_iTruncatedMode = 0;
    int32_t m_iMode = AUTO_MODE;
};

} // namespace

GORMDEC_EXPORT int32_t CreateSVCDecoder(ISVCDecoder** ppDecoder)
{
    if (!ppDecoder)
        return kOptBadArgument;
    *ppDecoder = new (std::nothrow) CGormSvcDecoder();
    return *ppDecoder ? kOptOk : kOptUnsupported;
}

GORMDEC_EXPORT void DestroySVCDecoder(ISVCDecoder* pDecoder)
{
    delete static_cast<CGormSvcDecoder*>(pDecoder);
}

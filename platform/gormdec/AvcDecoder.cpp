// The decoder module's plain AVC decoder over libavcodec; see AvcDecoder.h.
#include "platform/gormdec/AvcDecoder.h"

#include <cstring>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include "platform/gormdec/MvxSvcDecoderApi.h"

bool CGormAvc::Open()
{
    Close();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec)
        return false;
    m_pCtx = avcodec_alloc_context3(codec);
    m_pPacket = av_packet_alloc();
    m_pFrame = av_frame_alloc();
    m_pNext = av_frame_alloc();
    if (!m_pCtx || !m_pPacket || !m_pFrame || !m_pNext) {
        Close();
        return false;
    }
    // One thread: frame threads would hold pictures back and let the
    // concealment depend on timing.
    m_pCtx->thread_count = 1;
    m_pCtx->thread_type = 0;
    // Pictures built on a lost key picture still come out (concealed from
    // the pictures before it); the module holds back what precedes the first
    // clean picture itself.
    m_pCtx->flags |= AV_CODEC_FLAG_OUTPUT_CORRUPT;
    // Damage is reported through the decoding results; this decoder's
    // messages are pushed below any level a program would print.
    m_pCtx->log_level_offset = AV_LOG_TRACE + 64;
    if (avcodec_open2(m_pCtx, codec, nullptr) < 0) {
        Close();
        return false;
    }
    return true;
}

void CGormAvc::Swap(CGormAvc& other)
{
    std::swap(m_pCtx, other.m_pCtx);
    std::swap(m_pPacket, other.m_pPacket);
    std::swap(m_pFrame, other.m_pFrame);
    std::swap(m_pNext, other.m_pNext);
    std::swap(m_pUnit, other.m_pUnit);
    std::swap(m_bDraining, other.m_bDraining);
}

void CGormAvc::Close()
{
    av_frame_free(&m_pNext);
    av_frame_free(&m_pFrame);
    av_packet_free(&m_pPacket);
    av_buffer_unref(&m_pUnit);
    avcodec_free_context(&m_pCtx);
    m_bDraining = false;
}

unsigned CGormAvc::Decode(const uint8_t* p, size_t n, GormWelsPicture& pic, bool& bGot, bool& bHeld)
{
    bGot = bHeld = false;
    if (!m_pCtx)
        return dsInitialOptExpected;
    if (m_bDraining) {
        avcodec_flush_buffers(m_pCtx);
        m_bDraining = false;
    }
    av_frame_unref(m_pFrame);
    // libavcodec reads a few bytes past the end of a packet.
    if (n > size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE)
        return dsBitstreamError;
    const size_t padded = n + AV_INPUT_BUFFER_PADDING_SIZE;
    if (!m_pUnit || m_pUnit->size < padded || !av_buffer_is_writable(m_pUnit)) {
        // With room to spare, so that the units of a stream growing
        // little by little do not each take a new buffer.
        const size_t room = m_pUnit && m_pUnit->size < padded ? padded + padded / 2 : padded;
        av_buffer_unref(&m_pUnit);
        m_pUnit = av_buffer_alloc(room);
        if (!m_pUnit && room > padded)
            m_pUnit = av_buffer_alloc(padded);
        if (!m_pUnit)
            return dsOutOfMemory;
    }
    std::memcpy(m_pUnit->data, p, n);
    std::memset(m_pUnit->data + n, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    av_packet_unref(m_pPacket);
    m_pPacket->buf = av_buffer_ref(m_pUnit);
    if (!m_pPacket->buf)
        return dsOutOfMemory;
    m_pPacket->data = m_pUnit->data;
    m_pPacket->size = static_cast<int>(n);
    const int sent = avcodec_send_packet(m_pCtx, m_pPacket);
    av_packet_unref(m_pPacket);
    unsigned s = sent < 0 ? dsBitstreamError : 0;
    s |= Receive(pic, bGot);
    if (!bGot) {
        bHeld = sent >= 0 && m_pCtx->has_b_frames > 0;
        if (!bHeld)
            s |= dsBitstreamError;
    }
    return s;
}

unsigned CGormAvc::Flush(GormWelsPicture& pic, bool& bGot)
{
    bGot = false;
    if (!m_pCtx || m_pCtx->has_b_frames == 0)
        return 0;
    if (!m_bDraining) {
        avcodec_send_packet(m_pCtx, nullptr);
        m_bDraining = true;
    }
    av_frame_unref(m_pFrame);
    return Receive(pic, bGot);
}

unsigned CGormAvc::Receive(GormWelsPicture& pic, bool& bGot)
{
    unsigned s = 0;
    // Normally one picture per unit; should more come, the newest is kept.
    while (avcodec_receive_frame(m_pCtx, m_pNext) >= 0) {
        if (m_pNext->format != AV_PIX_FMT_YUV420P && m_pNext->format != AV_PIX_FMT_YUVJ420P) {
            // Another sampling or depth: not a picture the module hands out.
            av_frame_unref(m_pNext);
            s |= dsBitstreamError;
            continue;
        }
        av_frame_unref(m_pFrame);
        av_frame_move_ref(m_pFrame, m_pNext);
        bGot = true;
    }
    if (!bGot)
        return s;
    const int errors = m_pFrame->decode_error_flags;
    if (errors & (FF_DECODE_ERROR_INVALID_BITSTREAM | FF_DECODE_ERROR_CONCEALMENT_ACTIVE |
                  FF_DECODE_ERROR_DECODE_SLICES))
        s |= dsBitstreamError;
    if ((errors & FF_DECODE_ERROR_MISSING_REFERENCE) || (m_pFrame->flags & AV_FRAME_FLAG_CORRUPT))
        s |= dsRefLost;
    for (int i = 0; i < 3; ++i)
        pic.pPlane[i] = m_pFrame->data[i];
    pic.iStride[0] = m_pFrame->linesize[0];
    pic.iStride[1] = m_pFrame->linesize[1];
    pic.iWidth = m_pFrame->width;
    pic.iHeight = m_pFrame->height;
    return s;
}

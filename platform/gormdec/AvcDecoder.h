// Plain AVC decoding for the decoder module over libavcodec's H.264 decoder.
// It conceals damaged pictures the way ffmpeg does: lost macroblocks are
// guessed from their neighbours' motion and the picture before, and the
// concealed rows heal over the following pictures as they refer to them;
// lost pictures are stood in for by copies of the last reference. Scalable
// streams stay with OpenH264 (WelsBridge.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gormdec/MvxSvcDecoderApi.h"
#include "platform/gormdec/WelsBridge.h"

struct AVBufferRef;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class CGormAvc
{
public:
    CGormAvc() = default;
    CGormAvc(const CGormAvc&) = delete;
    CGormAvc& operator=(const CGormAvc&) = delete;
    ~CGormAvc() { Close(); }

    // Starts a single-threaded decoder (its output then depends on the
    // stream alone). False when libavcodec could not.
    bool Open();
    void Close();
    bool IsOpen() const { return m_pCtx != nullptr; }
    // Trades decoders, pictures handed out included, with other.
    void Swap(CGormAvc& other);

    // Decodes one access unit. The result has the bits of the module's
    // DECODING_STATE: dsBitstreamError when the unit did not decode whole or
    // gave no picture, dsRefLost when its picture was built on concealed or
    // missing references. bGot tells whether pic was filled; its planes stay
    // valid until the next call. bHeld is set when the unit decoded into a
    // picture libavcodec keeps back for display order (a stream with
    // reordered pictures).
    unsigned Decode(const uint8_t* p, size_t n, GormWelsPicture& pic, bool& bGot, bool& bHeld);
    // Hands out a picture held back for display order; only at the end of a
    // stream: the decoder is started anew with the next unit.
    unsigned Flush(GormWelsPicture& pic, bool& bGot);

private:
    unsigned Receive(GormWelsPicture& pic, bool& bGot);

    AVCodecContext* m_pCtx = nullptr;
    AVPacket* m_pPacket = nullptr;
    AVFrame* m_pFrame = nullptr; // the picture handed out last
    AVFrame* m_pNext = nullptr;
    // The unit's bytes with libavcodec's padding, reference counted so that
    // the decoder takes a reference instead of a copy; kept from unit to
    // unit while nobody else holds it.
    AVBufferRef* m_pUnit = nullptr;
    bool m_bDraining = false;
};

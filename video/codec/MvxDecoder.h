// The engine's decoder interface, the sink through which decoders deliver
// pictures and feedback, and the small sample holder the decoders use.
#pragma once

#include "platform/gormdec/MvxSvcDecoderApi.h"
// videoFormatAVC: the colour code of a re-packed AVC stream handed out by
// the extractor.
#include "platform/gormenc/MvxSvcEncoderApi.h"
#include "video/platform/KbUnknown.h"
#include "video/platform/MvxVideoFormat.h"
#include "video/platform/MvxVideoSample.h"

enum MvxCodecMessageType : int32_t
{
    CODEC_KEY_FRAME_LOST = 0,
    CODEC_LTR_RECOVERY_REQUEST = 1,
    CODEC_LTR_MARKING_FEEDBACK = 2
};

// Implemented by the listen channel. Every call comes on the thread that
// called DecodeFrame; results are not looked at by the decoders.
class IMvxVideoDecoderSink
{
public:
    // sample is an IMvxVideoSample* or null; the decoder releases its own
    // reference after the call, so a sink that keeps it adds one. Returns 0.
    virtual int32_t OnDecoded(int iColorSpace, uint32_t time_stamp, int width, int height, void* sample) = 0;
    virtual int32_t OnMessage(MvxCodecMessageType type, void* pParam) = 0;
    virtual int32_t OnKeyFrameLost() = 0;
    // The encoded LTR request message (16 bytes), valid during the call.
    virtual int32_t OnLTRrecoveryRequest(void* sLTR_Recover_Request) = 0;
    // The encoded LTR mark message (12 bytes), valid during the call.
    virtual int32_t OnLTRMarking(void* sLTR_Marking_Feedback) = 0;

protected:
    ~IMvxVideoDecoderSink() = default;
};

// EA97D2E1-6702-45B0-A58E-36E83C1121B3
inline constexpr KBIID MVXIID_IMvxDecoder =
    {0xEA97D2E1, 0x6702, 0x45B0, {0xA5, 0x8E, 0x36, 0xE8, 0x3C, 0x11, 0x21, 0xB3}};

class IMvxDecoder : public IKbUnknown
{
public:
    // type is the wanted output: a pixel type, or MvxAVCStream for a
    // re-packed stream.
    virtual int32_t Init(MvxVideoType type, MvxVideoCodecType CodecType, IMvxVideoDecoderSink* pSink) = 0;
    virtual int32_t Unint() = 0;
    virtual int32_t SetOption(DECODER_OPTION opt_id, void* option) = 0;
    virtual int32_t GetOption(DECODER_OPTION opt_id, void* option) = 0;
    // One access unit; a null src asks only for pictures still held.
    virtual int32_t DecodeFrame(uint32_t uiTimeStamp, unsigned char* src, int iLen) = 0;
    virtual int32_t SetP2Pmode(bool P2PmodeFlag) = 0;

protected:
    ~IMvxDecoder() = default;
};

// Holds one reference to a sample and gives it back on every way out.
template <class T>
class CSimplePtr
{
public:
    CSimplePtr() : m_p(nullptr) {}
    ~CSimplePtr() { Attach(nullptr); }

    CSimplePtr(const CSimplePtr&) = delete;
    CSimplePtr& operator=(const CSimplePtr&) = delete;

    // Takes over p without adding a reference.
    void Attach(T* p)
    {
        if (m_p)
            m_p->Release();
        m_p = p;
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }

private:
    T* m_p;
};

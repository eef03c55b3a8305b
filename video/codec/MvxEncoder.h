// The interfaces every video encoder of the engine implements; the output
// record they hand down to the sender is the RTP layer's.
#pragma once

#include "platform/gormenc/MvxSvcEncoderApi.h"
#include "video/codec/MvxEncodeParam.h"
#include "video/platform/KbUnknown.h"
#include "video/platform/MvxVideoFormat.h"
#include "video/rtp/MvxEncoderOutput.h"

// Options of IMvxEncoder::SetOption.
enum ENCODER_CONFIG : int32_t
{
    ENCODER_CONFIG_UNKNOWN = 0,
    ENCODER_CONFIG_REALTIME_APP = 1, // value: MvxAppType*
    ENCODER_CONFIG_SOURCE_INFO = 2   // value: MvxVideoSourceInfoType*
};

enum MvxAppType : int32_t
{
    MVX_REALTIME_APP = 0,
    MVX_TRANSCODING_APP = 1
};

enum MvxCodecMode : int32_t
{
    MVX_CODEC_MODE_UNKNOWN = 0,
    MVX_CODEC_MODE_SVC = 0,
    MVX_CODEC_MODE_SVC_AVC = 1,
    MVX_CODEC_MODE_AVC = 2
};

struct tagVideoSourceInfo
{
    MvxSourceType nType;
    int32_t nWidth;
    int32_t nHeight;
    float nFrameRate;
};
typedef tagVideoSourceInfo MvxVideoSourceInfoType;

// The encoder's user, told of parameter and capture-rate changes.
class IMvxEncoderSink
{
public:
    // pEncodeParam: the H.264 encoder's SVCEncodingParam*.
    virtual int32_t OnEncodeParamChanged(void* pEncodeParam) = 0;
    virtual int32_t OnInputFrameRateChanged(float fFps) = 0;

protected:
    ~IMvxEncoderSink() = default;
};

// EA97D2E1-6702-45B0-A58E-36E83C1121B6
inline constexpr KBIID MVXIID_IMvxEncoder =
    {0xEA97D2E1, 0x6702, 0x45B0, {0xA5, 0x8E, 0x36, 0xE8, 0x3C, 0x11, 0x21, 0xB6}};

// Slot order: OnOutputData (first base), then these; AddRef, Release and
// QueryInterface come through the second base. The order is the contract
// between the engine's encoders and their users.
class IMvxEncoder : public IMvxDataSink, public IKbUnknown
{
public:
    virtual int32_t Init(CMvxEncodeParam* pEncodeParam, IMvxEncoderSink* pSink, int num) = 0;
    virtual int32_t Uninit() = 0;
    virtual int32_t GetCodecNum() = 0;
    virtual int32_t GetCodecType(MvxVideoCodecType& videotype, int idx) = 0;
    virtual void SetDataSink(IMvxDataSink* pSink) = 0;
    virtual int32_t SetEncodeParam(CMvxEncodeParam* pEncodeParam, int num) = 0;
    virtual int32_t GetEncodeParam(CMvxEncodeParam* pEncodeParam, int num) = 0;
    virtual int32_t EncodeFrame(MvxVideoFormat& format, unsigned char* data, int len) = 0;
    // The whole pause frame as one byte string in *ppEncodedFrame/uiLen,
    // owned by the encoder until its next GetPauseFrame or Uninit; a failure
    // when there is no such frame, with both left as they were.
    virtual int32_t GetPauseFrame(MvxVideoFormat& format, unsigned char* pFrame, int len,
                                  unsigned char** ppEncodedFrame, unsigned int& uiLen) = 0;
    virtual int32_t EncodeKeyFrame() = 0;
    virtual int32_t SetOption(ENCODER_CONFIG opt_id, void* option) = 0;
    virtual int32_t GetOption(ENCODER_CONFIG opt_id, void* option) = 0;
    virtual ~IMvxEncoder() = default;
};

// 9FA9E673-07C5-4C4D-AC3D-76281F49A129
inline constexpr KBIID MVXIID_IMvxEncoderLTR =
    {0x9FA9E673, 0x07C5, 0x4C4D, {0xAC, 0x3D, 0x76, 0x28, 0x1F, 0x49, 0xA1, 0x29}};

// Long-term-reference feedback of the far end, an LTR_Recover_Request_s or
// LTR_Marking_Feedback_s in host order, passed on unchanged to the encoder.
class IMvxEncoderLTR : public IKbUnknown
{
public:
    virtual int32_t SetLTRRecoverRequest(void* sLTR_Recover_Request) = 0;
    virtual int32_t SetLTRMarkingFeedback(void* sLTR_Marking_Feedback) = 0;

protected:
    // Implementers are deleted through their own root's virtual destructor.
    ~IMvxEncoderLTR() = default;
};

// QueryInterface answer of an object with both encoder faces: true with
// result set when iid is one of them (one reference added), false otherwise.
template <class T>
bool MvxQueryEncoderFaces(T* pObj, const KBIID& iid, void** ppvObject, uint32_t& result)
{
    const bool encoder = KbIsEqualIID(iid, MVXIID_IMvxEncoder);
    if (!encoder && !KbIsEqualIID(iid, MVXIID_IMvxEncoderLTR))
        return false;
    if (!ppvObject) {
        result = static_cast<uint32_t>(MVX_E_POINTER);
        return true;
    }
    if (encoder)
        *ppvObject = static_cast<IMvxEncoder*>(pObj);
    else
        *ppvObject = static_cast<IMvxEncoderLTR*>(pObj);
    pObj->AddRef();
    result = MVX_S_OK;
    return true;
}

// The encoder front the video source channel drives: it holds the codec
// adapter, fans the channel's calls out to it and stamps each output with
// the mask of the streams that need it before passing it on.
#pragma once

#include "video/codec/MvxEncoder.h"
#include "video/platform/MvxMutex.h"

#define MVX_MAX_ENCODER_NUM 4

class MVX_EXPORT CMvxVideoEncoder : public IMvxEncoder, public IMvxEncoderLTR, public IMvxEncoderSink, public CKbUnknown
{
public:
    CMvxVideoEncoder();
    ~CMvxVideoEncoder() override;

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppvObject) override;

    int32_t OnOutputData(CMvxEncoderOutput& output) override;
    // MVX_E_INVALID_PARAMS for a codec type without an adapter.
    int32_t Init(CMvxEncodeParam* pEncodeParam, IMvxEncoderSink* pSink, int num) override;
    int32_t Uninit() override;
    int32_t GetCodecNum() override;
    int32_t GetCodecType(MvxVideoCodecType&, int) override { return MVX_S_OK; }
    void SetDataSink(IMvxDataSink* pSink) override;
    int32_t SetEncodeParam(CMvxEncodeParam* pEncodeParam, int num) override;
    int32_t GetEncodeParam(CMvxEncodeParam*, int) override { return MVX_S_OK; }
    int32_t EncodeFrame(MvxVideoFormat& format, unsigned char* data, int len) override;
    int32_t GetPauseFrame(MvxVideoFormat& format, unsigned char* pFrame, int len, unsigned char** ppEncodedFrame,
                          unsigned int& uiLen) override;
    int32_t EncodeKeyFrame() override;
    int32_t SetOption(ENCODER_CONFIG opt_id, void* option) override;
    int32_t GetOption(ENCODER_CONFIG opt_id, void* option) override;

    int32_t SetLTRRecoverRequest(void* sLTR_Recover_Request) override;
    int32_t SetLTRMarkingFeedback(void* sLTR_Marking_Feedback) override;

    // The notifications of the inner encoders end here.
    int32_t OnEncodeParamChanged(void*) override { return MVX_S_OK; }
    int32_t OnInputFrameRateChanged(float) override { return MVX_S_OK; }

    void OnFrameEncoded(CMvxEncoderOutput& output);

private:
    void ClearAll();

    CMvxMutex m_lckEncoders;
    IMvxEncoder* m_pEncoderList[MVX_MAX_ENCODER_NUM];
    IMvxEncoderSink* m_pEncoderSink;
    IMvxDataSink* m_pDataSink;
    MvxCodecMode m_CodecMode;
    int32_t m_TotalMode;
};

// The engine's H.264 SVC encoder: translates the engine's encode parameters
// into the outside module's record, drives the module's encoder and turns
// each encoded layer into one output record for the data sink.
#pragma once

#include <memory>

#include "video/codec/MvxEncoder.h"
#include "video/platform/MvxFrameRateMonitor.h"
#include "video/platform/MvxMutex.h"
#include "video/platform/MvxPriorityGenerator.h"

class MVX_EXPORT CMvxH264SvcEncoder : public IMvxEncoder,
                                      public IMvxEncoderLTR,
                                      public IEncoderSink,
                                      public IDataDropNotifySink,
                                      public CKbUnknown
{
public:
    CMvxH264SvcEncoder();
    ~CMvxH264SvcEncoder() override;

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppvObject) override;

    int32_t OnOutputData(CMvxEncoderOutput& output) override;
    int32_t Init(CMvxEncodeParam* pEncodeParam, IMvxEncoderSink* pSink, int num) override;
    int32_t Uninit() override;
    int32_t GetCodecNum() override { return 0; }
    int32_t GetCodecType(MvxVideoCodecType& videotype, int idx) override;
    void SetDataSink(IMvxDataSink* pSink) override { m_pDataSink = pSink; }
    int32_t SetEncodeParam(CMvxEncodeParam* pEncodeParam, int num) override;
    int32_t GetEncodeParam(CMvxEncodeParam*, int) override { return MVX_S_OK; }
    int32_t EncodeFrame(MvxVideoFormat& format, unsigned char* data, int len) override;
    int32_t GetPauseFrame(MvxVideoFormat& format, unsigned char* pFrame, int len, unsigned char** ppEncodedFrame,
                          unsigned int& uiLen) override;
    int32_t EncodeKeyFrame() override;
    int32_t SetOption(ENCODER_CONFIG iOption, void* value) override;
    int32_t GetOption(ENCODER_CONFIG, void*) override { return MVX_S_OK; }

    int32_t SetLTRRecoverRequest(void* sLTR_Recover_Request) override;
    int32_t SetLTRMarkingFeedback(void* sLTR_Marking_Feedback) override;

    int32_t OnFrameEncoded(FrameBSInfo* pFrameBSInfo, VIDEO_FRAME_TYPE frame_type, GORM_FRAME_IDC eFrameIdc,
                           uint32_t time_stamp) override;
    int32_t OnDataDropped(GORM_FRAME_IDC eFrameIdc, int32_t iPriority, uint32_t dwTimeStamp) override;

    void SetInitCaptureFrameRate(float fFrameRate);

protected:
    static int VideoTypeToVideoFormat(MvxVideoType& videoType);
    int32_t UpdateEncodeParam();
    void FillOutPut(uint32_t time_stamp, LayerBSInfo* pInfo, CMvxEncoderOutput& output);
    static unsigned int GetFrameLen(FrameBSInfo& pFrameBsInfo);

private:
    friend struct CMvxH264SvcEncoderTestPeer;

    // The module record after the last translation; null before Init.
    const SVCEncodingParam* GetSvcEncodingParam() const { return m_pSvcEncodingParam.get(); }

    // Gives back the encode group reference that Init took, if any.
    void ReleaseModule();
    bool xFormatChanged(const MvxVideoFormat& format);
    // Uninitialize and destroy the outside encoder; a failed Uninitialize is
    // traced only when Uninit drops it, not on a source-type change.
    void xDropEncoder(bool aTraceUninitFailure);
    int32_t xCreateEncoder();
    int32_t xReconfigureEncoder();

    ISVCEncoder* m_pEncoder;
    std::unique_ptr<CFrameRateMonitor> m_FpsMonitor;
    CFrameRateFilter m_cFpsFilter;
    IMvxEncoderSink* m_pSink;
    IMvxDataSink* m_pDataSink;
    CMvxEncoderOutput m_output;
    CMvxMutex m_Mutex;
    DestroyH264Encoder spfuncDestroy;
    CreateH264Encoder spfuncCreate;
    std::unique_ptr<unsigned char[]> m_pPausedFrame;
    uint32_t m_uiPausedFrameLen;
    bool m_bInitialized;
    bool m_bModuleRef;
    bool m_bConfigured; // the module holds the record's current translation
    bool m_bGetKeyFrame;
    IMvxPriorityGenerator* m_pPrioirtyGenerator;
    IMvxPriorityGeneratorDS* m_pPrioirtyGeneratorDS;
    GORM_FRAME_IDC m_eFrameIdc;
    MvxVideoFormat m_InputVideoFormat;
    std::unique_ptr<SVCEncodingParam> m_pSvcEncodingParam;
    std::unique_ptr<CMvxEncodeParam> m_pSvcParam;
    int32_t m_lVideoSpecialType;
    std::unique_ptr<FrameBSInfo> m_pFrameBSInfo;
    std::unique_ptr<FrameBSInfo> m_pPauseFrameBSInfo;
    bool m_bEnableCrop;
    MvxAppType m_dwAppType;
    MvxVideoSourceInfoType m_SourceInfo;
    bool m_bEnableFrameRateFilter;
};

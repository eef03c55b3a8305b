// The video processing object behind CreateVideoProcessing.
#pragma once

#include <memory>
#include <vector>

#include "video/codec/MvxVideoColorspaceConverter.h"
#include "video/codec/MvxVideoCropper.h"
#include "video/codec/MvxVideoProcessing.h"

class CMvxVideoProcessing : public CKbUnknown,
                            public IMvxVideoProcessing,
                            public CDelivererMgr,
                            public IMvxVideoDeliverer_VA,
                            public IMvxVideoProvider
{
public:
    CMvxVideoProcessing();
    ~CMvxVideoProcessing() override;

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override;

    uint32_t VAGetCurrentSupportedType(uint32_t* pulVAType) override;
    uint32_t VADeliverImage(VAContent const* pContent) override;
    uint32_t DeliverImage(IMvxVideoSample* pSample) override;
    uint32_t AppendVideoDeliverer(IMvxVideoDeliverer* pVideoDeliverer) override;
    uint32_t RemoveVideoDeliverer(IMvxVideoDeliverer* pVideoDeliverer) override;
    uint32_t EnumVideoDeliverer(LPENUMVIDEODELIVERERCALLBACK lpCallback, void* lpContext) override;
    uint32_t SetProcessParams(MvxProcessingParam* pParam) override;
    uint32_t Process(MvxVideoFormat format, unsigned char* pSrc, unsigned int src_len, MvxVideoFormat dst_format,
                     unsigned char* pDst, unsigned int dst_len) override;

    bool Init(MvxVideoType videotypeoutput, IMvxVideoSampleAllocator* pVideoSampleAllocator);
    void Uninit();
    bool GetInformation(MvxVideoType typewant, uint32_t widthinput, uint32_t heightinput, uint32_t& widthoutput,
                        uint32_t& heightoutput, uint32_t& wantbufferlen);
    // Converts a packed picture to I420 through the module.
    int32_t Process_CSC(MvxVideoType type, const unsigned char* pBuffer, uint32_t width, uint32_t height,
                        unsigned char* pBufferNew, uint32_t widthNew, uint32_t heightNew);

private:
    // Crops, converts and scales one picture and delivers the result;
    // pSample is the picture's own sample when it came as one. pTemp, when
    // given, holds pData (a row-aligned copy) and is freed as soon as the
    // colour conversion has read it.
    int32_t RunPipeline(const MvxVideoFormat& format, unsigned char* pData, uint32_t dataLen,
                        IMvxVideoSample* pSample, IMvxVideoSample** ppDelivered,
                        std::vector<unsigned char>* pTemp);
    // Scales an I420 picture into a new sample; for the clip method the
    // scaled picture the crop replaced comes back in *ppReplaced, for the
    // caller to hold until the result is delivered.
    int32_t Scale(const MvxVideoFormat& format, const unsigned char* pData, IMvxVideoSample** ppOut,
                  IMvxVideoSample** ppReplaced);

    MvxVideoType m_typeOutput;
    IMvxVideoSampleAllocator* m_pVideoSampleAllocator;
    IGormVP* m_pGormVP;
    std::unique_ptr<CMvxVideoCropper> m_pVideoCropper;
    std::unique_ptr<CMvxVideoColorspaceConverter> m_pVideoCSC;
    MvxProcessingParam m_ProcessingParam;
};

// Placement of the scaled picture inside the output for a resize method:
// the window's size and top-left corner, and the output size itself (the
// covering size for CLIP_METHORD).
struct MvxScaleWindow
{
    uint32_t outWidth, outHeight;
    uint32_t x, y, width, height;
};
MvxScaleWindow MvxGetScaleWindow(MvxResizeMethod method, uint32_t W, uint32_t H, uint32_t OW, uint32_t OH);

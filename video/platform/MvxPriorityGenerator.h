// Drop priorities of encoded NAL units: 0 (base layer, key frames) is sent
// above everything, 14 is dropped first, 15 marks a layer the encoder was not
// configured for. One desktop-sharing generator answers both faces.
#pragma once

#include "platform/gormenc/MvxSvcEncoderApi.h"
#include "video/platform/KbUnknown.h"
#include "video/platform/MvxInterfaceIds.h"

// Slot order after the root's three is part of the contract.
class IMvxPriorityGenerator : public IKbUnknown
{
public:
    // did below 8; qid is not used.
    virtual int32_t GetNalPrioirty(uint8_t did, uint8_t tid, uint8_t qid) = 0;
    // iTLayerNum is 1 and the result MVX_E_INVALIDARG for an unknown layer.
    virtual int32_t GetTemporalLayerNum(uint32_t spatial_id, uint32_t& iTLayerNum) = 0;
    // pParam is the encoder module's byte-packed SVCEncodingParam record.
    virtual int32_t SetEncodeParam(void* pParam) = 0;
    virtual ~IMvxPriorityGenerator() = default;
};

class IMvxPriorityGeneratorDS : public IKbUnknown
{
public:
    virtual int32_t GetNalPrioirtybyFrameIdc(const GORM_FRAME_IDC& eFrameIdc) = 0;
    virtual ~IMvxPriorityGeneratorDS() = default;
};

// Reference counted through CKbUnknown; the count starts at 0.
class CMvxPriorityGeneratorSVC : public IMvxPriorityGenerator, public CKbUnknown
{
public:
    CMvxPriorityGeneratorSVC();
    ~CMvxPriorityGeneratorSVC() override;

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppvObject) override;

    int32_t GetNalPrioirty(uint8_t did, uint8_t tid, uint8_t qid) override;
    int32_t GetTemporalLayerNum(uint32_t spatial_id, uint32_t& iTLayerNum) override;
    int32_t SetEncodeParam(void* pParam) override;

protected:
    void xReset();

    // Layers an encode configuration can hold; the table of highest temporal
    // ids is indexed by dependency id.
    static constexpr int kMaxSpatialLayers = 4;
    static constexpr int kMaxDependencyIds = 8;

    uint8_t m_MaxDependencyID;
    uint8_t m_MaxTemporalID[kMaxDependencyIds];
    int32_t m_nMaxPriority;
    int32_t m_nMinPriority;
};

class CMvxPriorityGeneratorDS : public IMvxPriorityGeneratorDS, public CMvxPriorityGeneratorSVC
{
public:
    CMvxPriorityGeneratorDS() = default;
    ~CMvxPriorityGeneratorDS() override = default;

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppvObject) override;

    int32_t GetNalPrioirtybyFrameIdc(const GORM_FRAME_IDC& eFrameIdc) override;
};

// Drop priorities of encoded NAL units: 0 (base layer, key frames) is sent
// above everything, 14 is dropped first, 15 marks a layer the encoder was not
// configured for. One desktop-sharing generator answers both faces.
#pragma once

#include "platform/gormenc/MvxSvcEncoderApi.h"
#include "video/platform/KbUnknown.h"

// BB243BEB-8B53-4689-9992-603B295CF89A
inline constexpr KBIID MVXIID_IMvxPriorityGenerator =
    {0xBB243BEB, 0x8B53, 0x4689, {0x99, 0x92, 0x60, 0x3B, 0x29, 0x5C, 0xF8, 0x9A}};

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

// 78ACC2ED-58E9-4CB9-A93A-F49016587D45
inline constexpr KBIID MVXIID_IMvxPriorityGeneratorDS =
    {0x78ACC2ED, 0x58E9, 0x4CB9, {0xA9, 0x3A, 0xF4, 0x90, 0x16, 0x58, 0x7D, 0x45}};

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

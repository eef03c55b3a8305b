// Video processing: converts, scales and crops pictures into I420 of a
// configured size by one of five resize methods and hands the result to
// every registered deliverer.
#pragma once

#include "platform/gormvp/MvxGormVP.h"
#include "video/platform/MvxDelivererMgr.h"
#include "video/platform/MvxVideoFormat.h"

struct st_MvxProcssingParam
{
    MvxVideoFormat in_format;
    MvxVideoFormat out_format;
    MvxResizeMethod method;
    uint32_t reserved[8];
};
typedef st_MvxProcssingParam MvxProcessingParam;

// One unit of "VA" content, forwarded without being looked into.
struct VAContent
{
    uint32_t vatype;
    void* pVAInfo;
};

class IMvxVideoProcessing : public IMvxVideoDeliverer
{
public:
    virtual uint32_t SetProcessParams(MvxProcessingParam* pParam) = 0;
    // Raw-frame entry: the result goes to the deliverers; dst_format, pDst
    // and dst_len are not used.
    virtual uint32_t Process(MvxVideoFormat format, unsigned char* pSrc, unsigned int src_len,
                             MvxVideoFormat dst_format, unsigned char* pDst, unsigned int dst_len) = 0;

protected:
    ~IMvxVideoProcessing() = default;
};

// E0321369-9933-4C1C-BE80-C0D6D8E08329
inline constexpr KBIID MVXIID_IMvxVideoDeliverer_VA =
    {0xE0321369, 0x9933, 0x4C1C, {0xBE, 0x80, 0xC0, 0xD6, 0xD8, 0xE0, 0x83, 0x29}};

class IMvxVideoDeliverer_VA : public IKbUnknown
{
public:
    virtual uint32_t VAGetCurrentSupportedType(uint32_t* pulVAType) = 0;
    virtual uint32_t VADeliverImage(VAContent const* pContent) = 0;

protected:
    ~IMvxVideoDeliverer_VA() = default;
};

// The caller owns the one reference handed out. MVX_E_FAIL when the
// processing module cannot be loaded.
MVX_EXPORT int32_t CreateVideoProcessing(MvxVideoType videotypeoutput, IMvxVideoSampleAllocator* pVideoSampleAllocator,
                                         IMvxVideoProcessing** ppVideoProcessing);

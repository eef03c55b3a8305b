// Interface of the bit-stream extractor module "extractor.so", which cuts a
// scalable H.264 stream down to chosen layers. Shared by the engine's adapter
// and the module.
#pragma once

#include <cstdint>

// Target dependency layer that selects the base layer: the output is then
// plain AVC that any H.264 decoder accepts.
#define BS_EXTRACTOR_TARGET_BASE_LAYER (-1)

// Slot order is the contract between the engine and the module; there is no
// destructor slot because DestroyBsExtractor deletes the object. Every
// operation returns 0 for success.
class IBsExtractor
{
public:
    // Slot 0: the dependency layer (dependency_id) to keep;
    // BS_EXTRACTOR_TARGET_BASE_LAYER keeps the AVC base layer only.
    virtual int32_t SetTargetDid(int32_t iDid) = 0;
    // Slot 1: iRewriteAvc non-zero drops the NAL units plain AVC decoders do
    // not know (prefix, subset SPS, slice extension) from base-layer output;
    // iKeepParamSets non-zero keeps SPS and PPS in the output.
    virtual int32_t SetOutputMode(int32_t iRewriteAvc, int32_t iKeepParamSets) = 0;
    // Slot 2: extracts one Annex B access unit. *ppDst addresses module-owned
    // bytes valid until the next call on this object; *pDstLen never exceeds
    // *pSrcLen.
    virtual int32_t Extract(const unsigned char* pSrc, int32_t* pSrcLen, unsigned char** ppDst,
                            int32_t* pDstLen) = 0;
    // Slot 3: the cropped picture size of the target layer as its (subset)
    // SPS in the access unit gives it; both stay 0 when the unit carries none.
    virtual int32_t GetPictureSize(const unsigned char* pSrc, int32_t* pSrcLen, int32_t* pWidth,
                                   int32_t* pHeight) = 0;

protected:
    ~IBsExtractor() = default;
};

typedef int32_t (*LPCreateBsExtractor)(IBsExtractor** ppExtractor);
typedef void (*LPDestroyBsExtractor)(IBsExtractor* pExtractor);

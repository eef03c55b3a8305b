// The bit-stream extractor: keeps the NAL units of an H.264/SVC access unit
// that a target dependency layer needs and reads the target layer's picture
// size from the (subset) SPS in force: the one the unit carries, else the one
// an earlier unit carried under the id its slices refer to.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/extractor/BsParse.h"
#include "platform/extractor/MvxBsExtractorApi.h"

namespace gormext {

// Results of the extractor's operations.
enum : int32_t
{
    kExtOk = 0,
    kExtBadArgument = 1,
    kExtNoNalUnits = 2,  // no start code in the unit
    kExtNothingKept = 3, // no NAL unit of the unit is wanted
    kExtNoMemory = 4
};

class CBsExtractor final : public IBsExtractor
{
public:
    int32_t SetTargetDid(int32_t iDid) override;
    int32_t SetOutputMode(int32_t iRewriteAvc, int32_t iKeepParamSets) override;
    int32_t Extract(const unsigned char* pSrc, int32_t* pSrcLen, unsigned char** ppDst, int32_t* pDstLen) override;
    int32_t GetPictureSize(const unsigned char* pSrc, int32_t* pSrcLen, int32_t* pWidth, int32_t* pHeight) override;

private:
    // The dependency layer that stands for the target in this unit: the
    // highest present that does not pass the target.
    uint8_t EffectiveTarget(const uint8_t* p, const std::vector<CNalSpan>& nals) const;
    // Notes which PPS refers to which SPS id and which ids are plain SPS.
    void LearnParameterSets(const uint8_t* p, const std::vector<CNalSpan>& nals);
    bool Keep(const uint8_t* p, const CNalSpan& nal, uint8_t target) const;

    int32_t m_iTargetDid = BS_EXTRACTOR_TARGET_BASE_LAYER;
    bool m_bRewriteAvc = true;
    bool m_bKeepParamSets = true;
    std::map<uint32_t, uint32_t> m_PpsToSps;
    uint32_t m_uPlainSpsIds = 0;  // bit per SPS id seen in a plain SPS
    uint32_t m_uSubsetSpsIds = 0; // bit per SPS id seen in a subset SPS
    // Picture sizes of the parameter sets seen so far, by SPS id; a stream
    // repeats its SPS only with key frames.
    std::map<uint32_t, CSpsInfo> m_PlainSps;
    std::map<uint32_t, CSpsInfo> m_SubsetSps;
    std::vector<uint8_t> m_Out;
};

} // namespace gormext

// The bit-stream extractor; see BsExtractor.h.
#include "platform/extractor/BsExtractor.h"

#include <new>

namespace gormext {

namespace {

// H.264 NAL unit types that the extractor tells apart, with those of its scalable extension. A
// unit of another type with a readable header is kept by Keep.
constexpr uint8_t kNalSlice = 1;
constexpr uint8_t kNalIdr = 5;
constexpr uint8_t kNalSps = 7;
constexpr uint8_t kNalPps = 8;
constexpr uint8_t kNalPrefix = 14;
constexpr uint8_t kNalSubsetSps = 15;
constexpr uint8_t kNalSliceExt = 20;
constexpr uint8_t kNalDepthExt = 21;
// dependency_id has three bits in the NAL header extension, so 7 is the highest layer.
constexpr uint8_t kMaxDid = 7;

// The offsets in a span count from the start of the whole access unit p. Parsing starts at
// nal.header, while Extract copies from nal.begin.
bool Header(const uint8_t* p, const CNalSpan& nal, CNalHeader& h)
{
    return ReadNalHeader(p + nal.header, nal.end - nal.header, h);
}

bool IsSvcOnly(uint8_t type)
{
    return type == kNalPrefix || type == kNalSubsetSps || type == kNalSliceExt || type == kNalDepthExt;
}

// Requires a positive length, so the callers can convert it to size_t without a negative value
// turning into a huge one.
bool ValidUnit(const unsigned char* pSrc, const int32_t* pSrcLen)
{
    return pSrc && pSrcLen && *pSrcLen > 0;
}

} // namespace

// Accepts the base-layer constant or 0 to 7. A bad value such as 8 leaves the former target in
// force.
int32_t CBsExtractor::SetTargetDid(int32_t iDid)
{
    if (iDid != BS_EXTRACTOR_TARGET_BASE_LAYER && (iDid < 0 || iDid > kMaxDid))
        return kExtBadArgument;
    m_iTargetDid = iDid;
    return kExtOk;
}

int32_t CBsExtractor::SetOutputMode(int32_t iRewriteAvc, int32_t iKeepParamSets)
{
    m_bRewriteAvc = iRewriteAvc != 0;
    m_bKeepParamSets = iKeepParamSets != 0;
    return kExtOk;
}

// Picks the highest layer present in this unit that does not exceed the target. With target 2 and
// slices of layers 0 and 1 it returns 1; if only layer 3 is there it returns 0, so a missing layer
// falls back to a lower one instead of failing.
uint8_t CBsExtractor::EffectiveTarget(const uint8_t* p, const std::vector<CNalSpan>& nals) const
{
    if (m_iTargetDid == BS_EXTRACTOR_TARGET_BASE_LAYER)
        return 0;
    uint8_t best = 0;
    for (const CNalSpan& nal : nals) {
        CNalHeader h;
        if (Header(p, nal, h) && h.type == kNalSliceExt && h.dependencyId <= m_iTargetDid && h.dependencyId > best)
            best = h.dependencyId;
    }
    return best;
}

// Remembers parameter sets across calls, since a stream need not repeat them in every unit; a
// later set with the same id replaces the earlier one. Plain and subset SPS are kept apart because
// both may use the same id.
void CBsExtractor::LearnParameterSets(const uint8_t* p, const std::vector<CNalSpan>& nals)
{
    for (const CNalSpan& nal : nals) {
        CNalHeader h;
        if (!Header(p, nal, h))
            continue;
        const uint8_t* q = p + nal.header;
        const size_t n = nal.end - nal.header;
        CSpsInfo sps;
        uint32_t ppsId = 0, spsId = 0;
        if (h.type == kNalSps && ParseSps(q, n, sps)) {
            // One bit per id, so id 3 sets 0x8. The shift needs ids below 32, which is the range
            // H.264 gives them.
            m_uPlainSpsIds |= 1u << sps.id;
            m_PlainSps[sps.id] = sps;
        } else if (h.type == kNalSubsetSps && ParseSps(q, n, sps)) {
            m_uSubsetSpsIds |= 1u << sps.id;
            m_SubsetSps[sps.id] = sps;
        }
        else if (h.type == kNalPps && ParsePpsIds(q, n, ppsId, spsId))
            m_PpsToSps[ppsId] = spsId;
    }
}

// Decides for one unit whether it goes into the output. The id masks must already cover the
// current unit, so LearnParameterSets has to run first.
bool CBsExtractor::Keep(const uint8_t* p, const CNalSpan& nal, uint8_t target) const
{
    CNalHeader h;
    if (nal.end <= nal.header || !Header(p, nal, h))
        return false;
    // Plain AVC output is possible for the base layer only; a higher target needs the scalable
    // units to be decoded.
    const bool avcOut = m_bRewriteAvc && target == 0;
    if (avcOut && IsSvcOnly(h.type))
        return false;
    if (h.type == kNalSps || h.type == kNalSubsetSps || h.type == kNalPps) {
        if (!m_bKeepParamSets)
            return false;
        // With subset id 1 seen and no plain SPS 1, a PPS referring to 1 is dropped. If the id is
        // known as plain, or not known at all, the PPS stays, as does one that cannot be parsed.
        uint32_t ppsId = 0, spsId = 0;
        // A PPS of an enhancement layer refers to an id that only a subset
        // SPS defines; AVC decoders would reject it.
        if (avcOut && h.type == kNalPps && ParsePpsIds(p + nal.header, nal.end - nal.header, ppsId, spsId))
            return (m_uPlainSpsIds >> spsId & 1u) || !(m_uSubsetSpsIds >> spsId & 1u);
        return true;
    }
    // A discardable slice is not needed by higher layers. With target 2, a discardable slice of
    // layer 1 is dropped, but one of layer 2 is kept because it is the picture wanted.
    if (h.type == kNalSliceExt)
        return h.dependencyId <= target && !(h.dependencyId < target && h.bDiscardable);
    return true;
}

// The output points into m_Out, which this object owns, so it is valid until the next Extract or
// the object's end. On an error the caller's output pointer and length are not written.
int32_t CBsExtractor::Extract(const unsigned char* pSrc, int32_t* pSrcLen, unsigned char** ppDst, int32_t* pDstLen)
{
    if (!ValidUnit(pSrc, pSrcLen) || !ppDst || !pDstLen)
        return kExtBadArgument;
    const size_t n = static_cast<size_t>(*pSrcLen);
    std::vector<CNalSpan> nals;
    if (!SplitNalUnits(pSrc, n, nals))
        return kExtNoNalUnits;
    // Done for the whole unit before any Keep, so a PPS is judged with the SPS that follow it too.
    LearnParameterSets(pSrc, nals);
    const uint8_t target = EffectiveTarget(pSrc, nals);
    try {
        // Units are copied whole or left out, so the result never needs more than the input's n
        // bytes. The buffer keeps that size; the length that counts is the one in pDstLen.
        m_Out.resize(n);
    } catch (const std::bad_alloc&) {
        return kExtNoMemory;
    }
    size_t len = 0;
    for (const CNalSpan& nal : nals) {
        if (!Keep(pSrc, nal, target))
            continue;
        std::copy(pSrc + nal.begin, pSrc + nal.end, m_Out.begin() + static_cast<std::ptrdiff_t>(len));
        len += nal.end - nal.begin;
    }
    if (len == 0)
        return kExtNothingKept;
    *ppDst = m_Out.data();
    *pDstLen = static_cast<int32_t>(len);
    return kExtOk;
}

int32_t CBsExtractor::GetPictureSize(const unsigned char* pSrc, int32_t* pSrcLen, int32_t* pWidth, int32_t* pHeight)
{
    if (!ValidUnit(pSrc, pSrcLen) || !pWidth || !pHeight)
        return kExtBadArgument;
    std::vector<CNalSpan> nals;
    if (!SplitNalUnits(pSrc, static_cast<size_t>(*pSrcLen), nals))
        return kExtNoNalUnits;
    LearnParameterSets(pSrc, nals);
    const uint8_t target = EffectiveTarget(pSrc, nals);

    // The SPS id the target layer's slices use, through their PPS.
    int64_t wantedSps = -1;
    for (const CNalSpan& nal : nals) {
        CNalHeader h;
        uint32_t ppsId = 0;
        if (!Header(pSrc, nal, h))
            continue;
        const bool layerSlice = target == 0 ? (h.type == kNalSlice || h.type == kNalIdr)
                                            : (h.type == kNalSliceExt && h.dependencyId == target);
        // The first slice of the layer whose PPS is known decides; one with an unknown PPS does
        // not end the search.
        if (!layerSlice || !ParseSlicePpsId(pSrc + nal.header, nal.end - nal.header, ppsId))
            continue;
        const auto it = m_PpsToSps.find(ppsId);
        if (it != m_PpsToSps.end()) {
            wantedSps = it->second;
            break;
        }
    }
    // The layer's kind of SPS in this unit: the one with the wanted id, else
    // the first.
    const uint8_t spsType = target == 0 ? kNalSps : kNalSubsetSps;
    bool found = false;
    CSpsInfo chosen{};
    for (const CNalSpan& nal : nals) {
        CNalHeader h;
        CSpsInfo sps;
        if (!Header(pSrc, nal, h) || h.type != spsType || !ParseSps(pSrc + nal.header, nal.end - nal.header, sps))
            continue;
        // If the unit has SPS 0 and then 2, and the slices use 2, the first is taken and then
        // replaced. Once the wanted id is chosen, later ones no longer change it; with no wanted
        // id the first stays.
        if (!found || (wantedSps >= 0 && sps.id == wantedSps && chosen.id != wantedSps))
            chosen = sps;
        found = true;
    }
    if (!found && wantedSps >= 0) {
        // No SPS in this unit: the one in force for its slices.
        const std::map<uint32_t, CSpsInfo>& known = target == 0 ? m_PlainSps : m_SubsetSps;
        const auto it = known.find(static_cast<uint32_t>(wantedSps));
        if (it != known.end()) {
            chosen = it->second;
            found = true;
        }
    }
    if (found) {
        *pWidth = chosen.width;
        *pHeight = chosen.height;
    }
    // Success is returned even when no SPS was found; width and height then keep the values the
    // caller put there.
    return kExtOk;
}

} // namespace gormext

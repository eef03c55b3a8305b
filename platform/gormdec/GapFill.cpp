// The gap filler of the decoder module; see GapFill.h.
#include "platform/gormdec/GapFill.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint8_t kNalSlice = 1;
constexpr uint8_t kNalIdr = 5;
constexpr uint8_t kNalSps = 7;
constexpr uint8_t kNalPps = 8;
constexpr uint8_t kNalSliceExt = 20;
// Parameter sets kept: as many ids as the standard allows.
constexpr size_t kMaxSps = 32;
constexpr size_t kMaxPps = 256;

}  // namespace

void CGormGapFill::Reset()
{
    m_Sps.clear();
    m_Pps.clear();
    m_bHavePrev = false;
    m_bLayered = false;
    m_bHaveLast = false;
}

bool CGormGapFill::LastSets(const gormext::CSpsInfo*& sps, const gormext::CPpsInfo*& pps) const
{
    if (!m_bHaveLast || m_bLayered)
        return false;
    const std::map<uint32_t, gormext::CPpsInfo>::const_iterator p = m_Pps.find(m_LastSlice.ppsId);
    if (p == m_Pps.end())
        return false;
    const std::map<uint32_t, gormext::CSpsInfo>::const_iterator s = m_Sps.find(p->second.spsId);
    if (s == m_Sps.end())
        return false;
    sps = &s->second;
    pps = &p->second;
    return true;
}

bool CGormGapFill::ShowLast(std::vector<uint8_t>& picture) const
{
    picture.clear();
    const gormext::CSpsInfo* sps = nullptr;
    const gormext::CPpsInfo* pps = nullptr;
    if (!LastSets(sps, pps))
        return false;
    std::vector<uint8_t> ownPps;
    gormext::CPpsInfo own = *pps;
    if (!StandInPps(*sps, ownPps, own))
        return false;
    // A non-reference picture after a reference one takes the next frame
    // number, as the next reference picture will; its order count lies
    // between the two.
    const uint32_t maxFrameNum = 1u << sps->log2MaxFrameNum;
    const bool ref = m_LastSlice.nalRefIdc != 0 || m_LastSlice.idr;
    const uint32_t frameNum = (m_LastSlice.frameNum + (ref ? 1 : 0)) % maxFrameNum;
    if (!gormext::MakeSkipPicture(*sps, own, frameNum, m_LastSlice.pocLsb + 1, picture, false))
        return false;
    picture.insert(picture.begin(), ownPps.begin(), ownPps.end());
    return true;
}

bool CGormGapFill::KeyFromPictures(const gormext::CPictureView& first, const gormext::CPictureView& rest,
                                   const std::vector<bool>& fromFirst, std::vector<uint8_t>& picture) const
{
    picture.clear();
    const gormext::CSpsInfo* sps = nullptr;
    const gormext::CPpsInfo* pps = nullptr;
    if (!LastSets(sps, pps) || !m_LastSlice.idr)
        return false;
    // Some 400 bytes a macroblock: of a large picture, megabytes that may
    // not be had.
    try {
        std::vector<uint8_t> ownPps;
        gormext::CPpsInfo own = *pps;
        // A key picture of its own id, so that it is not taken for more of
        // the one it stands for.
        if (!StandInPps(*sps, ownPps, own) ||
            !gormext::MakePcmKeyPicture(*sps, own, (m_LastSlice.idrPicId + 1) & 0xFFFF, m_LastSlice.pocLsb, first,
                                        rest, fromFirst, picture))
            return false;
        picture.insert(picture.begin(), ownPps.begin(), ownPps.end());
    } catch (const std::bad_alloc&) {
        picture.clear();
        return false;
    }
    return true;
}

bool CGormGapFill::LastMacroblocks(uint32_t& widthMbs, uint32_t& mbCount) const
{
    const gormext::CSpsInfo* sps = nullptr;
    const gormext::CPpsInfo* pps = nullptr;
    if (!LastSets(sps, pps))
        return false;
    widthMbs = sps->widthMbs;
    mbCount = sps->mbCount;
    return true;
}

bool CGormGapFill::StandInPps(const gormext::CSpsInfo& sps, std::vector<uint8_t>& nal, gormext::CPpsInfo& info) const
{
    // The stand-ins are CAVLC without weights or slice groups: the stream's
    // own PPS serves unless it is otherwise.
    nal.clear();
    if (!info.cabac && !info.weightedPred && info.sliceGroups == 1)
        return true;
    // The highest id the stream has not used: encoders number theirs from 0.
    for (uint32_t id = kMaxPps; id-- > 0;) {
        if (!m_Pps.count(id))
            return gormext::MakeFillPps(sps, id, nal, info);
    }
    return false;
}

bool CGormGapFill::Before(const uint8_t* au, size_t n, std::vector<std::vector<uint8_t>>& fill)
{
    try {
        Read(au, n, fill);
    } catch (const std::bad_alloc&) {
        fill.clear();
        m_Nals.clear();
        m_bHaveLast = false;
        return false;
    }
    return true;
}

void CGormGapFill::Read(const uint8_t* au, size_t n, std::vector<std::vector<uint8_t>>& fill)
{
    fill.clear();
    m_bHaveLast = false;
    m_Nals.clear();
    if (!gormext::SplitNalUnits(au, n, m_Nals))
        return;
    const uint8_t* slice = nullptr;
    size_t sliceLen = 0;
    for (const gormext::CNalSpan& nal : m_Nals) {
        const uint8_t* p = au + nal.header;
        const size_t len = nal.end - nal.header;
        gormext::CNalHeader h;
        if (!gormext::ReadNalHeader(p, len, h))
            continue;
        if (h.type == kNalSps) {
            gormext::CSpsInfo sps;
            if (gormext::ParseSps(p, len, sps) && (m_Sps.size() < kMaxSps || m_Sps.count(sps.id)))
                m_Sps[sps.id] = sps;
        } else if (h.type == kNalPps) {
            gormext::CPpsInfo pps;
            if (gormext::ParsePps(p, len, pps) && (m_Pps.size() < kMaxPps || m_Pps.count(pps.id)))
                m_Pps[pps.id] = pps;
        } else if (h.type == kNalSliceExt) {
            m_bLayered = true;
        } else if ((h.type == kNalSlice || h.type == kNalIdr) && !slice) {
            slice = p;
            sliceLen = len;
        }
    }
    uint32_t ppsId = 0;
    if (!slice || !gormext::ParseSlicePpsId(slice, sliceLen, ppsId) || !m_Pps.count(ppsId))
        return;
    const gormext::CPpsInfo& pps = m_Pps[ppsId];
    if (!m_Sps.count(pps.spsId))
        return;
    const gormext::CSpsInfo& sps = m_Sps[pps.spsId];
    gormext::CSliceInfo s;
    if (!gormext::ParseSliceHeader(slice, sliceLen, sps, pps, s))
        return;

    m_bHaveLast = true;
    m_LastSlice = s;

    const uint32_t maxFrameNum = 1u << sps.log2MaxFrameNum;
    if (m_bHavePrev && !s.idr && !m_bLayered) {
        const uint32_t gap = (s.frameNum + maxFrameNum - m_PrevRefFrameNum - 1) % maxFrameNum;
        // A frame number equal to the last reference's follows a picture no
        // other refers to; no gap then.
        const uint32_t missing = s.frameNum == m_PrevRefFrameNum ? 0 : std::min(gap, sps.maxNumRefFrames);
        // The stand-ins go in CAVLC without weights: under a PPS of their
        // own when the stream's is CABAC or weighted, sent with the first.
        std::vector<uint8_t> fillPps;
        gormext::CPpsInfo own = pps;
        if (missing > 0 && !StandInPps(sps, fillPps, own))
            return;
        for (uint32_t k = 0; k < missing; ++k) {
            std::vector<uint8_t> picture;
            const uint32_t frameNum = (s.frameNum + maxFrameNum - missing + k) % maxFrameNum;
            if (!gormext::MakeSkipPicture(sps, own, frameNum, m_PrevPocLsb + 2 * (k + 1), picture))
                break;
            if (k == 0)
                picture.insert(picture.begin(), fillPps.begin(), fillPps.end());
            fill.push_back(picture);
        }
    }
    if (s.nalRefIdc != 0 || s.idr) {
        m_bHavePrev = true;
        m_PrevRefFrameNum = s.frameNum;
        m_PrevPocLsb = s.pocLsb;
    }
}

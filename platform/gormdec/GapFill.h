// Pictures for the frame numbers a damaged stream skips, as a standard
// decoder makes them. OpenH264 decodes a picture that follows a gap in frame
// numbers against the references it has, so each reference index of the
// picture lands one picture further back than its encoder meant for every
// picture lost. A standard decoder first puts a copy of the last reference
// picture in place of each one missing (H.264 8.2.5.2 with the copy a
// decoder conceals with): the indices then land on the pictures meant, or
// on copies of the picture before a lost one. The stand-ins are CAVLC
// slices; a CABAC or weighted stream gets them under a PPS of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/extractor/BsParse.h"

class CGormGapFill
{
public:
    // The pictures to decode before the access unit au: an all-skip
    // picture (a copy of the last reference picture) for each frame number
    // missing before it, no more than the pictures the stream refers back
    // to. Notes the parameter sets and the unit's frame number for the next.
    // False when there was no memory for it: then no pictures, and the unit
    // counts as one without a slice that could be read.
    bool Before(const uint8_t* au, size_t n, std::vector<std::vector<uint8_t>>& fill);
    // A non-reference all-skip picture to follow the access unit last given
    // to Before: decoded, it shows the last reference picture, which is that
    // unit's own picture when it was a reference, also when it was damaged
    // and the decoder concealed it without handing it out. False when the
    // unit had no slice that could be read, or belonged to a layered stream.
    bool ShowLast(std::vector<uint8_t>& picture) const;
    // A key picture that stands for the key picture last given to Before:
    // its macroblocks carry the samples of first where fromFirst is set and
    // of rest elsewhere (gormext::MakePcmKeyPicture), under the stand-ins'
    // PPS. False when that unit was no key picture, no such picture can be
    // written for it, or there is no memory for it.
    bool KeyFromPictures(const gormext::CPictureView& first, const gormext::CPictureView& rest,
                         const std::vector<bool>& fromFirst, std::vector<uint8_t>& picture) const;
    // The macroblocks of a row and of a frame of the last unit's pictures.
    bool LastMacroblocks(uint32_t& widthMbs, uint32_t& mbCount) const;
    // The slice header of the access unit last given to Before, or null
    // when it had no slice that could be read.
    const gormext::CSliceInfo* LastSlice() const { return m_bHaveLast ? &m_LastSlice : nullptr; }
    // Whether a unit so far had an enhancement-layer slice (NAL type 20).
    bool Layered() const { return m_bLayered; }
    // A new stream: nothing of the last is remembered.
    void Reset();

private:
    // The PPS the stand-ins go under: the stream's own (nal left empty), or
    // for CABAC, weighted or sliced streams a CAVLC one under an id the
    // stream has not used (its NAL unit in nal, info its fields).
    bool StandInPps(const gormext::CSpsInfo& sps, std::vector<uint8_t>& nal, gormext::CPpsInfo& info) const;
    // Before's work, which may throw std::bad_alloc.
    void Read(const uint8_t* au, size_t n, std::vector<std::vector<uint8_t>>& fill);
    // The SPS and PPS of the last unit's slice.
    bool LastSets(const gormext::CSpsInfo*& sps, const gormext::CPpsInfo*& pps) const;

    std::map<uint32_t, gormext::CSpsInfo> m_Sps;
    std::map<uint32_t, gormext::CPpsInfo> m_Pps;
    bool m_bHavePrev = false;
    uint32_t m_PrevRefFrameNum = 0;
    uint32_t m_PrevPocLsb = 0;
    // The slice of the last unit, for ShowLast.
    bool m_bHaveLast = false;
    gormext::CSliceInfo m_LastSlice{};
    // Scalable streams (NAL type 20) are left as they are: a picture of the
    // base layer alone would not stand for the lost ones.
    bool m_bLayered = false;
    // The NAL units of the unit Before reads, kept from unit to unit.
    std::vector<gormext::CNalSpan> m_Nals;
};

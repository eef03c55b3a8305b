// What the decoder module fed its decoder since the last key picture: the
// stand-ins and access units in their order, and the parameter sets the
// stream had sent before that key picture. Played into a second decoder, it
// brings that decoder to the pictures the first one has, so that the second
// can take over the rest of the group (GormDecoder.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/extractor/BsParse.h"

class CGormGopRecord
{
public:
    // A group of more than this many bytes or buffers is not kept.
    static constexpr size_t kMaxBytes = 8u << 20;
    static constexpr size_t kMaxBuffers = 2048;
    // A parameter set of more than this many bytes is not noted.
    static constexpr size_t kMaxSetBytes = 64u << 10;

    // A key picture begins a group: what was kept goes.
    void Start();
    // Adds a buffer the decoder is fed (a whole Annex B unit or stand-in),
    // noting its parameter sets. False when the group outgrows the bounds;
    // it is then dropped until the next Start. A buffer given while the
    // group is dropped only has its parameter sets noted.
    bool Add(const uint8_t* p, size_t n);
    // The group since the last Start is whole.
    bool Whole() const { return m_bWhole; }
    // Nothing is kept until the next Start (the group went to a second
    // decoder, or is of no use). The storage stays for the next group.
    void Drop();
    // Everything of the last stream goes, its storage as well.
    void Reset();

    // Calls feed(data, size) with each parameter set known now.
    template <typename F>
    void ReplayParameterSets(F feed) const
    {
        for (const auto& sps : m_Sps)
            feed(sps.second.data(), sps.second.size());
        for (const auto& pps : m_Pps)
            feed(pps.second.data(), pps.second.size());
    }

    // Calls feed(data, size) with each parameter set known at Start, then
    // with each buffer added since, in order.
    template <typename F>
    void Replay(F feed) const
    {
        size_t begin = 0;
        for (size_t end : m_Ends) {
            feed(m_Data.data() + begin, end - begin);
            begin = end;
        }
    }

private:
    // Keeps the unit's parameter sets; false when there was no memory to
    // read them, so that a set of the unit may not be kept.
    bool NoteParameterSets(const uint8_t* p, size_t n);
    // NoteParameterSets' work, which may throw std::bad_alloc.
    bool ReadParameterSets(const uint8_t* p, size_t n);
    // Appends an entry; false when there is no memory for it.
    bool Append(const uint8_t* p, size_t n, size_t limit);

    // The latest SPS and PPS of each id, each NAL unit behind a 4-byte start
    // code.
    std::map<uint32_t, std::vector<uint8_t>> m_Sps;
    std::map<uint32_t, std::vector<uint8_t>> m_Pps;
    // The parameter sets known at Start, then the buffers added since, back
    // to back in one store kept from group to group (a unit each would be
    // an allocation and a free each); m_Ends holds where each ends.
    std::vector<uint8_t> m_Data;
    std::vector<size_t> m_Ends;
    size_t m_nStartSets = 0;
    size_t m_nStartBytes = 0;
    std::vector<gormext::CNalSpan> m_Spans;
    size_t m_Bytes = 0;
    bool m_bWhole = false;
};

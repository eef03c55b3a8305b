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
    // decoder, or is of no use).
    void Drop();
    // Everything of the last stream goes.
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
        for (const std::vector<uint8_t>& nal : m_StartSets)
            feed(nal.data(), nal.size());
        for (const std::vector<uint8_t>& buffer : m_Buffers)
            feed(buffer.data(), buffer.size());
    }

private:
    void NoteParameterSets(const uint8_t* p, size_t n);

    // The latest SPS and PPS of each id, each NAL unit behind a 4-byte start
    // code.
    std::map<uint32_t, std::vector<uint8_t>> m_Sps;
    std::map<uint32_t, std::vector<uint8_t>> m_Pps;
    std::vector<std::vector<uint8_t>> m_StartSets;
    std::vector<std::vector<uint8_t>> m_Buffers;
    size_t m_Bytes = 0;
    bool m_bWhole = false;
};

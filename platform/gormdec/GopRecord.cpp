// The decoder module's record of the current group of pictures; see
// GopRecord.h.
#include "platform/gormdec/GopRecord.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint8_t kNalSps = 7;
constexpr uint8_t kNalPps = 8;
const uint8_t kStartCode[] = {0, 0, 0, 1};

bool IsKept(const std::map<uint32_t, std::vector<uint8_t>>& sets, const uint8_t* nal, size_t size)
{
    for (const auto& set : sets) {
        const std::vector<uint8_t>& kept = set.second;
        if (kept.size() == sizeof kStartCode + size && std::equal(nal, nal + size, kept.begin() + sizeof kStartCode))
            return true;
    }
    return false;
}

} // namespace

void CGormGopRecord::Start()
{
    m_Data.clear();
    m_Ends.clear();
    m_nStartSets = 0;
    m_nStartBytes = 0;
    m_Bytes = 0;
    m_bWhole = true;
    size_t bytes = 0;
    for (const auto& sps : m_Sps)
        bytes += sps.second.size();
    for (const auto& pps : m_Pps)
        bytes += pps.second.size();
    for (const auto* sets : {&m_Sps, &m_Pps}) {
        for (const auto& set : *sets) {
            if (!Append(set.second.data(), set.second.size(), bytes)) {
                Drop();
                return;
            }
        }
    }
    m_nStartSets = m_Ends.size();
    m_nStartBytes = bytes;
}

bool CGormGopRecord::Add(const uint8_t* p, size_t n)
{
    // A set missed would be replayed as it was before: the group is not
    // replayed then.
    if (!NoteParameterSets(p, n))
        Drop();
    if (!m_bWhole)
        return false;
    if (m_Ends.size() - m_nStartSets >= kMaxBuffers || n > kMaxBytes - m_Bytes ||
        !Append(p, n, m_nStartBytes + kMaxBytes)) {
        Drop();
        return false;
    }
    m_Bytes += n;
    return true;
}

bool CGormGopRecord::Append(const uint8_t* p, size_t n, size_t limit)
{
    try {
        if (m_Data.capacity() - m_Data.size() < n) {
            // Grown by half as much again as it holds, but no further than
            // the group can come: the store is kept from group to group.
            const size_t need = m_Data.size() + n;
            const size_t grown = m_Data.capacity() + m_Data.capacity() / 2;
            m_Data.reserve(std::max(need, std::min(grown, limit)));
        }
        m_Ends.push_back(m_Data.size() + n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Within the capacity: no allocation, nothing thrown.
    m_Data.insert(m_Data.end(), p, p + n);
    return true;
}

bool CGormGopRecord::NoteParameterSets(const uint8_t* p, size_t n)
{
    try {
        return ReadParameterSets(p, n);
    } catch (const std::bad_alloc&) {
        m_Spans.clear();
        return false;
    }
}

bool CGormGopRecord::ReadParameterSets(const uint8_t* p, size_t n)
{
    if (!gormext::SplitNalUnits(p, n, m_Spans))
        return true;
    for (const gormext::CNalSpan& span : m_Spans) {
        // A set longer than any a stream needs (the bytes past its fields
        // are not read) is not kept: a set as long as a unit can be under
        // each of the 288 ids would hold gigabytes here.
        if (span.header >= span.end || span.end - span.header > kMaxSetBytes)
            continue;
        const uint8_t* nal = p + span.header;
        const size_t size = span.end - span.header;
        const uint8_t type = nal[0] & 0x1F;
        // A stream sends its sets again before each key picture: one kept
        // as it is needs no parsing (which would give its id again).
        if ((type == kNalSps || type == kNalPps) && IsKept(type == kNalSps ? m_Sps : m_Pps, nal, size))
            continue;
        uint32_t id = 0;
        std::map<uint32_t, std::vector<uint8_t>>* sets = nullptr;
        if (type == kNalSps) {
            gormext::CSpsInfo sps{};
            if (!gormext::ParseSps(nal, size, sps))
                continue;
            id = sps.id;
            sets = &m_Sps;
        } else if (type == kNalPps) {
            uint32_t spsId = 0;
            if (!gormext::ParsePpsIds(nal, size, id, spsId))
                continue;
            sets = &m_Pps;
        } else {
            continue;
        }
        try {
            std::vector<uint8_t>& kept = (*sets)[id];
            kept.assign(kStartCode, kStartCode + sizeof kStartCode);
            kept.insert(kept.end(), nal, nal + size);
        } catch (const std::bad_alloc&) {
            sets->erase(id);
            return false;
        }
    }
    return true;
}

void CGormGopRecord::Drop()
{
    m_Data.resize(m_nStartBytes);
    m_Ends.resize(m_nStartSets);
    m_Bytes = 0;
    m_bWhole = false;
}

void CGormGopRecord::Reset()
{
    m_bWhole = false;
    m_Bytes = 0;
    m_nStartSets = 0;
    m_nStartBytes = 0;
    std::vector<uint8_t>().swap(m_Data);
    std::vector<size_t>().swap(m_Ends);
    m_Sps.clear();
    m_Pps.clear();
}

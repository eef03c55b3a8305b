// The decoder module's record of the current group of pictures; see
// GopRecord.h.
#include "platform/gormdec/GopRecord.h"

#include <new>

#include "platform/extractor/BsParse.h"

namespace {

constexpr uint8_t kNalSps = 7;
constexpr uint8_t kNalPps = 8;
const uint8_t kStartCode[] = {0, 0, 0, 1};

} // namespace

void CGormGopRecord::Start()
{
    m_Buffers.clear();
    m_Bytes = 0;
    m_bWhole = true;
    m_StartSets.clear();
    try {
        for (const auto& sps : m_Sps)
            m_StartSets.push_back(sps.second);
        for (const auto& pps : m_Pps)
            m_StartSets.push_back(pps.second);
    } catch (const std::bad_alloc&) {
        Drop();
    }
}

bool CGormGopRecord::Add(const uint8_t* p, size_t n)
{
    NoteParameterSets(p, n);
    if (!m_bWhole)
        return false;
    if (m_Buffers.size() >= kMaxBuffers || n > kMaxBytes - m_Bytes) {
        Drop();
        return false;
    }
    try {
        m_Buffers.emplace_back(p, p + n);
    } catch (const std::bad_alloc&) {
        Drop();
        return false;
    }
    m_Bytes += n;
    return true;
}

void CGormGopRecord::NoteParameterSets(const uint8_t* p, size_t n)
{
    std::vector<gormext::CNalSpan> spans;
    if (!gormext::SplitNalUnits(p, n, spans))
        return;
    for (const gormext::CNalSpan& span : spans) {
        // A set longer than any a stream needs (the bytes past its fields
        // are not read) is not kept: a set as long as a unit can be under
        // each of the 288 ids would hold gigabytes here.
        if (span.header >= span.end || span.end - span.header > kMaxSetBytes)
            continue;
        const uint8_t* nal = p + span.header;
        const size_t size = span.end - span.header;
        const uint8_t type = nal[0] & 0x1F;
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
        }
    }
}

void CGormGopRecord::Drop()
{
    m_Buffers.clear();
    m_Buffers.shrink_to_fit();
    m_Bytes = 0;
    m_bWhole = false;
}

void CGormGopRecord::Reset()
{
    Drop();
    m_Sps.clear();
    m_Pps.clear();
    m_StartSets.clear();
}

// The camera index walk and the window-to-ranges lookup of the video panel.
#include "programs/rvnvid/RvnVidIndex.h"

#include "common/LittleEndian.h"

#include <algorithm>

namespace {

// Record head: length, data offset, flag, time; the tag's event byte follows
// its four-byte size word.
constexpr uint32_t kRecordHead = 14;
constexpr uint32_t kEventAt = 18;
// A key record's description follows its 32-bit length.
constexpr uint32_t kKeyAt = kEventAt + 5;
constexpr uint32_t kDataFileHeader = 72;

// The camera reading of the event byte: the version in the high nibble, the
// event less 16 in the low one. Event 16 is a plain point; 18 and 20 carry
// the key description.
bool IsPlainPoint(uint8_t event)
{
    return (event & 0x0F) == 0;
}

}  // namespace

uint32_t CRvnVidIndex::Append(uint32_t dwFileId, const uint8_t* pData, uint32_t dwLen)
{
    if (!pData)
        return 0;
    std::vector<Point>& points = m_files[dwFileId];
    uint32_t taken = 0;
    uint64_t pos = 0;
    while (pos + kRecordHead <= dwLen) {
        const uint8_t* record = pData + pos;
        const uint32_t length = LeRead32(record);
        if (length < kRecordHead || pos + length > dwLen)
            break;
        // A point inside the data file's header is no record's.
        const uint32_t offset = LeRead32(record + 4);
        if (length > kEventAt && IsPlainPoint(record[kEventAt]) && offset >= kDataFileHeader) {
            points.push_back(Point{LeRead32(record + 10), offset});
            ++taken;
        } else if (length > kEventAt) {
            TakeKey(record, length);
        }
        pos += length;
    }
    // Recorded in time order; a stray record out of order must not break the
    // search.
    std::stable_sort(points.begin(), points.end(),
                     [](const Point& a, const Point& b) { return a.dwTime < b.dwTime; });
    if (points.empty())
        m_files.erase(dwFileId);
    return taken;
}

void CRvnVidIndex::TakeKey(const uint8_t* record, uint32_t length)
{
    const uint8_t version = record[kEventAt] & 0xF0;
    const uint8_t event = uint8_t((record[kEventAt] & 0x0F) + 16);
    if (!m_key.description.empty() || (event != 18 && event != 20) || (version != 0x40 && version != 0x20))
        return;
    if (length < kKeyAt)
        return;
    const uint32_t size = LeRead32(record + kEventAt + 1);
    if (size == 0 || size > length - kKeyAt)
        return;
    m_key.byEvent = event;
    m_key.description.assign(record + kKeyAt, record + kKeyAt + size);
}

bool CRvnVidIndex::GetKey(Key& out) const
{
    if (m_key.description.empty())
        return false;
    out = m_key;
    return true;
}

size_t CRvnVidIndex::GetPointCount() const
{
    size_t n = 0;
    for (const auto& file : m_files)
        n += file.second.size();
    return n;
}

bool CRvnVidIndex::GetRequest(uint32_t dwStart, uint32_t dwEnd, uint32_t dwMeetingEnd, Request& out) const
{
    if (m_files.empty() || dwEnd < dwStart)
        return false;
    // The first range: the last point at or before dwStart, else the very
    // first point.
    auto firstFile = m_files.end();
    size_t firstAt = 0;
    for (auto it = m_files.begin(); it != m_files.end(); ++it) {
        const std::vector<Point>& p = it->second;
        auto up = std::upper_bound(p.begin(), p.end(), dwStart,
                                   [](uint32_t t, const Point& point) { return t < point.dwTime; });
        if (up != p.begin()) {
            firstFile = it;
            firstAt = size_t(up - p.begin()) - 1;
        }
    }
    if (firstFile == m_files.end()) {
        firstFile = m_files.begin();
        firstAt = 0;
    }
    const Point& first = firstFile->second[firstAt];
    if (first.dwTime > dwEnd)
        return false;

    // The bound: the first point after dwEnd, in the first file's order on.
    auto lastFile = firstFile;
    const Point* bound = nullptr;
    for (auto it = firstFile; it != m_files.end(); ++it) {
        lastFile = it;
        const std::vector<Point>& p = it->second;
        auto up = std::upper_bound(p.begin(), p.end(), dwEnd,
                                   [](uint32_t t, const Point& point) { return t < point.dwTime; });
        if (up != p.end()) {
            bound = &*up;
            break;
        }
    }
    // A bound at the start of its file leaves that file out.
    if (bound && lastFile != firstFile && bound == &lastFile->second.front())
        --lastFile;
    const bool boundInLast = bound && !(lastFile->second.empty()) && bound >= &lastFile->second.front() &&
                             bound <= &lastFile->second.back();

    out.entries.clear();
    out.dwRealStart = first.dwTime;
    if (bound)
        out.dwRealEnd = bound->dwTime;
    else
        out.dwRealEnd = dwMeetingEnd > dwEnd ? dwMeetingEnd : dwEnd;
    for (auto it = firstFile;; ++it) {
        const bool isFirst = it == firstFile;
        const bool isLast = it == lastFile;
        const uint32_t offset = isFirst ? first.dwOffset : kDataFileHeader;
        uint32_t length = 0;
        if (isLast && boundInLast)
            length = bound->dwOffset > offset ? bound->dwOffset - offset : 0;
        if (isLast && boundInLast && length == 0)
            break;
        out.entries.push_back(ReqFileInfo{it->first, offset, length});
        if (isLast)
            break;
    }
    return !out.entries.empty();
}

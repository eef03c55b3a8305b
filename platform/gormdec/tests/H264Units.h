// Splits an Annex B H.264 stream into access units for the module tests:
// a new unit starts at each access unit delimiter.
#pragma once

#include <cstdint>
#include <vector>

namespace gormtest {

inline std::vector<std::vector<uint8_t>> SplitAccessUnits(const std::vector<uint8_t>& s)
{
    std::vector<size_t> starts; // offsets of start codes of delimiters
    for (size_t i = 0; i + 4 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 0 && s[i + 3] == 1 && (s[i + 4] & 0x1F) == 9)
            starts.push_back(i);
    std::vector<std::vector<uint8_t>> units;
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t end = k + 1 < starts.size() ? starts[k + 1] : s.size();
        units.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                           s.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return units;
}

} // namespace gormtest

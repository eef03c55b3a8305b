// Annex-B file reading and access-unit cutting for the codec benchmarks.
#include "tools/converter/bench/AccessUnits.h"

#include <cstdio>

namespace rvnbench {

// Appends to out without clearing it. An empty file counts as success; after a read error the
// result is false and out keeps the bytes read so far.
bool ReadFile(const char* path, std::vector<unsigned char>& out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        out.insert(out.end(), buf, buf + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

std::vector<Span> SplitAccessUnits(const std::vector<unsigned char>& s)
{
    std::vector<size_t> nals; // offsets of the start codes
    for (size_t i = 0; i + 3 < s.size(); ++i) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            // A zero before 00 00 01 belongs to the start code, so 00 00 00 01 at offset 10 is
            // recorded as 10, not 11, and the cut leaves no stray zero behind.
            nals.push_back(i > 0 && s[i - 1] == 0 ? i - 1 : i);
            i += 2;
        }
    }
    std::vector<Span> units;
    size_t unitStart = 0;
    bool unitHasSlice = false;
    for (size_t k = 0; k < nals.size(); ++k) {
        const size_t header = s[nals[k]] == 0 && s[nals[k] + 1] == 0 && s[nals[k] + 2] == 0 ? nals[k] + 4 : nals[k] + 3;
        if (header >= s.size())
            break;
        const int type = s[header] & 0x1F;
        const bool slice = type == 1 || type == 5;
        // first_mb_in_slice is Exp-Golomb coded, and 0 is the single bit 1, so the top bit after
        // the header marks a picture's first slice.
        const bool newPicture = slice && header + 1 < s.size() && (s[header + 1] & 0x80) != 0;
        const bool prefix = type == 6 || type == 7 || type == 8 || type == 9;
        if (unitHasSlice && (prefix || newPicture)) {
            units.push_back({unitStart, nals[k]});
            unitStart = nals[k];
            unitHasSlice = false;
        }
        unitHasSlice = unitHasSlice || slice;
    }
    // Trailing units with no slice are left out; leading parameter sets stay in the first unit.
    if (unitHasSlice)
        units.push_back({unitStart, s.size()});
    return units;
}

} // namespace rvnbench

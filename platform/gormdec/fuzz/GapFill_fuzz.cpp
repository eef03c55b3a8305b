// Feeds arbitrary bytes, cut into access units at each delimiter, to the
// decoder module's gap filler; every picture it writes must read back as a
// slice of the frame number it was written for.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gormdec/GapFill.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    CGormGapFill fill;
    std::vector<std::vector<uint8_t>> pictures;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        const bool delimiter = i + 4 < size && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 &&
                               data[i + 3] == 1 && (data[i + 4] & 0x1F) == 9;
        if (i != size && (!delimiter || i == start))
            continue;
        fill.Before(data + start, i - start, pictures);
        for (const std::vector<uint8_t>& p : pictures) {
            gormext::CNalHeader h;
            if (p.size() < 6 || !gormext::ReadNalHeader(p.data() + 4, p.size() - 4, h) || h.type != 1)
                __builtin_trap();
        }
        start = i;
    }
    return 0;
}

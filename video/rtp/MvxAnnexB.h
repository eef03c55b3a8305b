// Walks over the NAL units of an Annex-B byte stream, as the recorder and
// the converter hand coded pictures on.
#pragma once

#include <cstdint>

#include "video/rtp/SvcNAL.h"

// Walks the NAL units of an Annex-B buffer of size bytes: unit(nal, left)
// for the first byte after each start code and the bytes from there to the
// end, until it returns true. Whether one did.
template <typename Unit>
bool MvxAnnexBFindUnit(const BYTE* data, uint32_t size, Unit unit)
{
    for (uint32_t i = 0; data && i + 3 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        if (unit(data + i + 3, size - i - 3))
            return true;
        i += 2;
    }
    return false;
}

// Whether an Annex-B buffer of size bytes holds a coded picture (a slice of
// any kind, type 1 to 5 or 20); parameter sets and SEI alone do not.
inline bool MvxAnnexBHoldsPicture(const BYTE* data, uint32_t size)
{
    return MvxAnnexBFindUnit(data, size, [](const BYTE* nal, uint32_t) {
        const unsigned type = CSvcNAL::GetNALType(nal);
        return (type >= 1 && type <= 5) || type == 20;
    });
}

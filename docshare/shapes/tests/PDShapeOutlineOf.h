// The outline a shape type gets through the dispatcher, as pairs, the
// array freed again: what the outline tables of the tests compare.
#pragma once

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/shapes/PDShapeFamily.h"

#include <cstdint>
#include <utility>
#include <vector>

inline std::vector<std::pair<int32_t, int32_t>> PDShapeOutlineOf(uint8_t nType, tagPDRect r, std::vector<float> adj,
                                                                 uint8_t h = 0, uint8_t v = 0, SIZE* pOrgnl = nullptr)
{
    DWORD n = 0;
    tagPDPoint* p = GetAdjPolygon(nType, r, uint8_t(adj.size()), adj.empty() ? nullptr : adj.data(), h, v, &n,
                                  pOrgnl);
    std::vector<std::pair<int32_t, int32_t>> out;
    for (DWORD i = 0; p && i < n; ++i)
        out.push_back({p[i].x, p[i].y});
    PDFreeMem(p);
    return out;
}

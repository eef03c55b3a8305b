// The calls a recording double of the renderer's helpers has seen
// (PDRenderRecorder.cpp), in order.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct tagPDRenderCall {
    std::string name;
    int32_t nFillType = 99;   // 99: no fill record given
    int32_t nDashStyle = 99;  // 99: no line record given
    int32_t nBeginArrowhead = 99;
    int32_t nEndArrowhead = 99;
    bool bShadow = false;
    DWORD nPoints = 0;  // points (paths for the freeform shadow) given
    // The polygon and polyline helpers' points; for the freeform shadow per
    // path {holds a region, sub-paths}.
    std::vector<POINT> pts;
    int nLiveRegions = 0;  // the freeform shadow's paths whose region is still alive
    POINT pos = {0, 0};  // the layout box the polygon fill and shadow were given
    SIZE size = {0, 0};
};

std::vector<tagPDRenderCall>& PDRenderCalls();

// While set, CreatePDEllipticRgn is noted and then fails (returns 0).
bool& PDRenderEllipticRgnFails();

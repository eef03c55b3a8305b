// A recording double of the drawing-data renderer for programs that carry
// the drawing records without the drawing library: every request is kept
// with its arguments and answers true.
#pragma once

#include "docshare/gdi/gdiplus/PDRendering.h"

#include <cstdint>
#include <string>
#include <vector>

struct PDRenderCall {
    std::string name;
    CPDRendering* pRendering = nullptr;
    const void* pObject = nullptr;   // vector, region or bitmap
    const void* pPen = nullptr;
    const void* pBrush = nullptr;
    const void* pMatrix = nullptr;
    CPDWbPage* pPage = nullptr;
    uint8_t action = 0;
    tagPDPoint points[3] = {};       // image corners; the clip offset in [0]
    tagPDPoint orgPosition = {};
    tagPDSize orgSize = {};
    uintptr_t modeValue = 0;         // modes 0-4
    int32_t origin[2] = {};          // mode 5
    uint8_t color[4] = {};           // mode 6
    bool bNoData = false;
};

std::vector<PDRenderCall>& PDTestRenderCalls();

// A recording double of the renderer that drawing records draw onto: every
// request is kept with its arguments and answers true.
#pragma once

#include "docshare/format/data/PDRenderingTarget.h"

#include <cstdint>
#include <string>
#include <vector>

struct PDRenderCall {
    std::string name;
    const void* pObject = nullptr;   // vector, region or bitmap
    const void* pPen = nullptr;
    const void* pBrush = nullptr;
    const void* pMatrix = nullptr;
    IPDPageContext* pPage = nullptr;
    uint8_t action = 0;
    tagPDPoint points[3] = {};       // image corners; the clip offset in [0]
    tagPDPoint orgPosition = {};
    tagPDSize orgSize = {};
    uintptr_t modeValue = 0;         // modes 0-4
    int32_t origin[2] = {};          // mode 5
    uint8_t color[4] = {};           // mode 6
    bool bNoData = false;
};

class CPDTestRendering : public IPDRendering {
public:
    bool DrawVector(const CPDVector* pVector, const CPDPen2* pPen, const CPDBrush2* pBrush, const CPDMatrix* pMatrix,
                    IPDPageContext* pPage) override;
    bool DrawRegion(unsigned char uAction, const CPDRegion2* pRegion, const CPDBrush2* pBrush,
                    const CPDMatrix* pMatrix, IPDPageContext* pPage) override;
    bool DrawClip(unsigned char uAction, const CPDRegion2* pRegion, const tagPDPoint& offset,
                  const CPDMatrix* pMatrix) override;
    bool DrawImage(const CPDBitmap2* pBitmap, const CPDMatrix* pMatrix, const tagPDPoint& UpperLeftPos,
                   const tagPDPoint& UpperRightPos, const tagPDPoint& LowerLeftPos, const tagPDPoint& OrgPosition,
                   const tagPDSize& OrgSize) override;
    bool SetDrawingMode(unsigned char uMode, void* pMode) override;

    std::vector<PDRenderCall> calls;

private:
    PDRenderCall& Record(const char* name);
};

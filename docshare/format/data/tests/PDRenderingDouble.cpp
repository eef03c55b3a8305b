/*
 * Keeps a log of drawing requests that a test can check afterwards. Each override asks Record for
 * a fresh entry at the end of calls, fills in its own arguments and answers true, leaving the
 * fields it does not use at their defaults. Objects are kept as bare addresses, while offsets,
 * corners and sizes are copied by value.
 */
#include "docshare/format/data/tests/PDRenderingDouble.h"

#include <cstring>

// The reference points into the calls vector, so it must be filled before the next Record, whose
// growth can move the entries.
PDRenderCall& CPDTestRendering::Record(const char* name)
{
    calls.emplace_back();
    calls.back().name = name;
    return calls.back();
}

bool CPDTestRendering::DrawVector(const CPDVector* pVector, const CPDPen2* pPen, const CPDBrush2* pBrush,
                              const CPDMatrix* pMatrix, IPDPageContext* pPage)
{
    PDRenderCall& c = Record("DrawVector");
    c.pObject = pVector;
    c.pPen = pPen;
    c.pBrush = pBrush;
    c.pMatrix = pMatrix;
    c.pPage = pPage;
    return true;
}

bool CPDTestRendering::DrawRegion(unsigned char uAction, const CPDRegion2* pRegion, const CPDBrush2* pBrush,
                              const CPDMatrix* pMatrix, IPDPageContext* pPage)
{
    PDRenderCall& c = Record("DrawRegion");
    c.action = uAction;
    c.pObject = pRegion;
    c.pBrush = pBrush;
    c.pMatrix = pMatrix;
    c.pPage = pPage;
    return true;
}

bool CPDTestRendering::DrawClip(unsigned char uAction, const CPDRegion2* pRegion, const tagPDPoint& offset,
                            const CPDMatrix* pMatrix)
{
    PDRenderCall& c = Record("DrawClip");
    c.action = uAction;
    c.pObject = pRegion;
    c.points[0] = offset;
    c.pMatrix = pMatrix;
    return true;
}

bool CPDTestRendering::DrawImage(const CPDBitmap2* pBitmap, const CPDMatrix* pMatrix, const tagPDPoint& UpperLeftPos,
                             const tagPDPoint& UpperRightPos, const tagPDPoint& LowerLeftPos,
                             const tagPDPoint& OrgPosition, const tagPDSize& OrgSize)
{
    PDRenderCall& c = Record("DrawImage");
    c.pObject = pBitmap;
    c.pMatrix = pMatrix;
    c.points[0] = UpperLeftPos;
    c.points[1] = UpperRightPos;
    c.points[2] = LowerLeftPos;
    c.orgPosition = OrgPosition;
    c.orgSize = OrgSize;
    return true;
}

bool CPDTestRendering::SetDrawingMode(unsigned char uMode, void* pMode)
{
    PDRenderCall& c = Record("SetDrawingMode");
    c.action = uMode;
    c.bNoData = pMode == nullptr;
    // Below mode 5 the pointer itself carries the number and is not followed, so a mode value of 0
    // also sets bNoData. Mode 5 copies eight bytes and mode 6 four, when data was given.
    if (uMode < 5) {
        c.modeValue = reinterpret_cast<uintptr_t>(pMode);
    } else if (uMode == 5 && pMode) {
        std::memcpy(c.origin, pMode, sizeof(c.origin));
    } else if (uMode == 6 && pMode) {
        std::memcpy(c.color, pMode, sizeof(c.color));
    }
    return true;
}

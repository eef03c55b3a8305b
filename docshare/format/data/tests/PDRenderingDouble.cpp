#include "docshare/format/data/tests/PDRenderingDouble.h"

#include <cstring>

std::vector<PDRenderCall>& PDTestRenderCalls()
{
    static std::vector<PDRenderCall> s_calls;
    return s_calls;
}

namespace {

PDRenderCall& RecordRenderCall(const char* name, CPDRendering* pRendering)
{
    PDTestRenderCalls().emplace_back();
    PDRenderCall& c = PDTestRenderCalls().back();
    c.name = name;
    c.pRendering = pRendering;
    return c;
}

} // namespace

// The double builds no back end.
CPDRendering::CPDRendering(PDGraphicContext* pGC, CPDWbPage* pPage) : m_pGC(pGC), m_pPage(pPage) {}

void PDDeleteDrawing(CPDDrawing*) {}

bool CPDRendering::DrawVector(const CPDVector* pVector, const CPDPen2* pPen, const CPDBrush2* pBrush,
                              const CPDMatrix* pMatrix, CPDWbPage* pPage)
{
    PDRenderCall& c = RecordRenderCall("DrawVector", this);
    c.pObject = pVector;
    c.pPen = pPen;
    c.pBrush = pBrush;
    c.pMatrix = pMatrix;
    c.pPage = pPage;
    return true;
}

bool CPDRendering::DrawRegion(unsigned char uAction, const CPDRegion2* pRegion, const CPDBrush2* pBrush,
                              const CPDMatrix* pMatrix, CPDWbPage* pPage)
{
    PDRenderCall& c = RecordRenderCall("DrawRegion", this);
    c.action = uAction;
    c.pObject = pRegion;
    c.pBrush = pBrush;
    c.pMatrix = pMatrix;
    c.pPage = pPage;
    return true;
}

bool CPDRendering::DrawClip(unsigned char uAction, const CPDRegion2* pRegion, const tagPDPoint& offset,
                            const CPDMatrix* pMatrix)
{
    PDRenderCall& c = RecordRenderCall("DrawClip", this);
    c.action = uAction;
    c.pObject = pRegion;
    c.points[0] = offset;
    c.pMatrix = pMatrix;
    return true;
}

bool CPDRendering::DrawImage(const CPDBitmap2* pBitmap, const CPDMatrix* pMatrix, const tagPDPoint& UpperLeftPos,
                             const tagPDPoint& UpperRightPos, const tagPDPoint& LowerLeftPos,
                             const tagPDPoint& OrgPosition, const tagPDSize& OrgSize)
{
    PDRenderCall& c = RecordRenderCall("DrawImage", this);
    c.pObject = pBitmap;
    c.pMatrix = pMatrix;
    c.points[0] = UpperLeftPos;
    c.points[1] = UpperRightPos;
    c.points[2] = LowerLeftPos;
    c.orgPosition = OrgPosition;
    c.orgSize = OrgSize;
    return true;
}

bool CPDRendering::SetDrawingMode(unsigned char uMode, void* pMode)
{
    PDRenderCall& c = RecordRenderCall("SetDrawingMode", this);
    c.action = uMode;
    c.bNoData = pMode == nullptr;
    if (uMode < 5) {
        c.modeValue = reinterpret_cast<uintptr_t>(pMode);
    } else if (uMode == 5 && pMode) {
        std::memcpy(c.origin, pMode, sizeof(c.origin));
    } else if (uMode == 6 && pMode) {
        std::memcpy(c.color, pMode, sizeof(c.color));
    }
    return true;
}

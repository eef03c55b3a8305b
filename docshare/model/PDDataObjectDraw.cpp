// The drawing-data objects drawn onto the drawing library's rendering of a
// shape with a page of this model, and the drawing records' lookups on such a
// page: the data layer declares them, the model, which knows the page and the
// rendering, defines them.
#include "docshare/format/data/PDDrawRecords.h"
#include "docshare/format/data/PDPathRegion.h"
#include "docshare/gdi/gdiplus/PDRendering.h"
#include "docshare/model/PDWbPage.h"

void CPDDataObject::Draw(CPDRendering& oRendering, CPDWbPage* pPage)
{
    Draw(static_cast<IPDRendering&>(oRendering), oRendering.GetGraphicContext(), pPage);
}

CPDVector* CPDVectorDraw::GetVector(CPDWbPage* pPage)
{
    return FindVector(pPage);
}

CPDPen2* CPDVectorDraw::GetPen(CPDWbPage* pPage)
{
    return FindPen(pPage);
}

CPDBrush2* CPDVectorDraw::GetBrush(CPDWbPage* pPage)
{
    return FindBrush(pPage);
}

CPDMatrix* CPDVectorDraw::GetTransform(CPDWbPage* pPage)
{
    return FindTransform(pPage);
}

CPDRegion2* CPDRegionDraw2::GetRegion(CPDWbPage* pPage)
{
    return FindRegion(pPage);
}

CPDBrush2* CPDRegionDraw2::GetBrush(CPDWbPage* pPage)
{
    return FindBrush(pPage);
}

CPDMatrix* CPDRegionDraw2::GetTransform(CPDWbPage* pPage)
{
    return FindTransform(pPage);
}

CPDRegion2* CPDClipDraw::GetRegion(CPDWbPage* pPage)
{
    return FindRegion(pPage);
}

CPDMatrix* CPDClipDraw::GetTransform(CPDWbPage* pPage)
{
    return FindTransform(pPage);
}

CPDBitmap2* CPDBitmapDraw::GetBitmap(CPDWbPage* pPage)
{
    return FindBitmap(pPage);
}

CPDBitmap2* CPDBitmapDraw::GetRawBitmap(CPDWbPage* pPage)
{
    return FindRawBitmap(pPage);
}

CPDMatrix* CPDBitmapDraw::GetTransform(CPDWbPage* pPage)
{
    return FindTransform(pPage);
}

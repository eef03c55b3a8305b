// The drawing-data objects drawn onto the drawing library's rendering of a
// shape with a page of this model: the data layer declares the drawing, the
// model, which knows the page and the rendering, defines it.
#include "docshare/format/data/PDPathRegion.h"
#include "docshare/gdi/gdiplus/PDRendering.h"
#include "docshare/model/PDWbPage.h"

void CPDDataObject::Draw(CPDRendering& oRendering, CPDWbPage* pPage)
{
    Draw(static_cast<IPDRendering&>(oRendering), oRendering.GetGraphicContext(), pPage);
}

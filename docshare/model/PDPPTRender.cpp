// What an application lends its documents to draw text runs and
// drawing-object tables with, and the renderer entry's size conversions
// and scaler choice. The entry's drawing operations are the renderer's
// (docshare/render/PDPptEntry.cpp).
#include "docshare/model/PDPPTRender.h"

#include "docshare/common/image/FastScale.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"

const tagPDPresentation* PDPresentationOf(CPDDocument* pDoc, CPDWbPage* pPage, const void* pGC)
{
    IPDApp* pApp = pDoc ? pDoc->GetApp() : nullptr;
    if (!pApp && pPage)
        pApp = pPage->GetApp();
    if (!pApp && pGC)
        pApp = PDAppOf(*static_cast<const HDC*>(pGC));
    return pApp ? pApp->GetPresentation() : nullptr;
}

PDTextDrawFn PDTextDrawerOf(CPDDocument* pDoc, CPDWbPage* pPage, const void* pGC)
{
    const tagPDPresentation* p = PDPresentationOf(pDoc, pPage, pGC);
    return p ? p->pfTextDrawer : nullptr;
}

PDTablesDrawFn PDTablesDrawerOf(CPDWbPage* pPage, const void* pGC)
{
    const tagPDPresentation* p = PDPresentationOf(nullptr, pPage, pGC);
    return p ? p->pfTablesDrawer : nullptr;
}

SIZE IPDPPT::PDSizeLPtoDP(HDC hDC, const PDSize* lpSize)
{
    // A length is the difference of two converted points: the view origin
    // drops out.
    POINT pts[2] = {{0, 0}, {lpSize ? lpSize->width : 0, lpSize ? lpSize->height : 0}};
    LPtoDP(hDC, pts, 2);
    return {pts[1].x - pts[0].x, pts[1].y - pts[0].y};
}

SIZE IPDPPT::PDSize16LPtoDP(HDC hDC, const PDSize16* lpSize)
{
    const PDSize size = {lpSize ? lpSize->width : 0, lpSize ? lpSize->height : 0};
    return PDSizeLPtoDP(hDC, &size);
}

bool IPDPPT::DoWeUseOurSizeImage(int nSrcWidth, int nSrcHeight, int nNewWidth, int nNewHeight)
{
    return ::DoWeUseOurSizeImage(nSrcWidth, nSrcHeight, nNewWidth, nNewHeight);
}

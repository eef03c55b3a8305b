// Forwarding of the renderer's entry points to the back end the
// application lends.
#include "docshare/model/PDPPTRender.h"

#include "docshare/common/image/FastScale.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"

namespace {

IPDPPTRenderer* RendererOf(CPDDocument* pDoc, CPDWbPage* pPage, const void* pGC)
{
    const tagPDPresentation* p = PDPresentationOf(pDoc, pPage, pGC);
    return p ? p->pRenderer : nullptr;
}

}  // namespace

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

bool IPDPPT::TransitSlide(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC,
                          unsigned long hCurrentPageBitmap, CPDWbPage* pPage, void* pView)
{
    const tagPDPresentation* p = PDPresentationOf(nullptr, pPage, nullptr);
    return p && p->pfTransitSlide && p->pfTransitSlide(pBackgroundGC, pCurrentPageGC, hCurrentPageBitmap, pPage, pView) == 1;
}

bool IPDPPT::RenderPDShapeAutoShape(PDGraphicContext* pGC, unsigned char type, unsigned char n, long* data,
                                    uint16_t rot, PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip,
                                    unsigned char vflip, CPDFillFormat* pFill, CPDStrokeLineFormat* pLine,
                                    CPDShadowFormat* pShadow, CPDThreeDFormat* p3D, CPDDocument* pDoc,
                                    CPDWbPage* pPage, CPDTextBox* pTextBox, PDSize* oSize)
{
    IPDPPTRenderer* pRenderer = RendererOf(pDoc, pPage, pGC);
    return pRenderer && pRenderer->RenderPDShapeAutoShape(pGC, type, n, data, rot, cent, pos, size, hflip, vflip,
                                                          pFill, pLine, pShadow, p3D, pDoc, pPage, pTextBox,
                                                          oSize) == 1;
}

bool IPDPPT::RenderPDShapeAutoPolyline(PDGraphicContext* pGC, uint16_t n, PDPoint16* data, uint16_t rot,
                                       PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip,
                                       unsigned char vflip, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                       CPDThreeDFormat* p3D, CPDDocument* pDoc, void* matrix)
{
    IPDPPTRenderer* pRenderer = RendererOf(pDoc, nullptr, pGC);
    return pRenderer && pRenderer->RenderPDShapeAutoPolyline(pGC, n, data, rot, cent, pos, size, hflip, vflip, pLine,
                                                             pShadow, p3D, pDoc, matrix) == 1;
}

bool IPDPPT::RenderPDShapeAutoFreeform(PDGraphicContext* pGC, uint16_t n, PDPoint16* data, unsigned char* seg,
                                       uint16_t rot, PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip,
                                       unsigned char vflip, CPDFillFormat* pFill, CPDStrokeLineFormat* pLine,
                                       CPDShadowFormat* pShadow, CPDThreeDFormat* p3D, CPDDocument* pDoc,
                                       CPDWbPage* pPage, void* matrix, unsigned char drawFlag)
{
    IPDPPTRenderer* pRenderer = RendererOf(pDoc, pPage, pGC);
    return pRenderer && pRenderer->RenderPDShapeAutoFreeform(pGC, n, data, seg, rot, cent, pos, size, hflip, vflip,
                                                             pFill, pLine, pShadow, p3D, pDoc, pPage, matrix,
                                                             drawFlag) == 1;
}

bool IPDPPT::RenderPDShapePicture(PDGraphicContext* pGC, CPDShapePicture* pPicture, PDPoint pos, PDSize size,
                                  CPDFillFormat* pFill, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                  CPDDocument* pDoc, CPDWbPage* pPage, float transp, int32_t rot, PDPoint* cent,
                                  unsigned char hflip, unsigned char vflip)
{
    IPDPPTRenderer* pRenderer = RendererOf(pDoc, pPage, pGC);
    return pRenderer && pRenderer->RenderPDShapePicture(pGC, pPicture, pos, size, pFill, pLine, pShadow, pDoc, pPage,
                                                        transp, rot, cent, hflip, vflip) == 1;
}

bool IPDPPT::RenderPDShapeMedia(PDGraphicContext* pGC, CPDShapeMedia* pMedia, PDPoint pos, PDSize size,
                                CPDFillFormat* pFill, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                CPDDocument* pDoc, CPDWbPage* pPage)
{
    // A media shape draws nothing: done, with a back end or without.
    if (IPDPPTRenderer* pRenderer = RendererOf(pDoc, pPage, pGC))
        pRenderer->RenderPDShapeMedia(pGC, pMedia, pos, size, pFill, pLine, pShadow, pDoc, pPage);
    return true;
}

bool IPDPPT::RenderPDFillFormat(CPDFillFormat* pFill, CPDDocument* pDoc, CPDWbPage* pPage,
                                tagPDPptFillFormat* pPptFill)
{
    // Nowhere to store the record: nothing to do. A record asked for
    // without a back end to build it is a failure, not an empty success.
    if (!pPptFill)
        return true;
    IPDPPTRenderer* pRenderer = RendererOf(pDoc, pPage, nullptr);
    return pRenderer && pRenderer->RenderPDFillFormat(pFill, pDoc, pPage, pPptFill) == 1;
}

bool IPDPPT::AnimateShapeGroup(CPDShapeGroup* pGroup, uint16_t nEntryEffect, PDGraphicContext* pGC, CPDWbPage* pPage,
                               void* pView)
{
    IPDPPTRenderer* pRenderer = RendererOf(nullptr, pPage, pGC);
    return pRenderer && pRenderer->AnimateShapeGroup(pGroup, nEntryEffect, pGC, pPage, pView) == 1;
}

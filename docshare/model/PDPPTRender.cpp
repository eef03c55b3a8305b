// Forwarding of the renderer's entry points to the installed back end.
#include "docshare/model/PDPPTRender.h"

namespace {

IPDPPTRenderer* g_pPPTRenderer = nullptr;
PDTextDrawFn g_pfnTextDrawer = nullptr;
PDTablesDrawFn g_pfnTablesDrawer = nullptr;

}  // namespace

void PDSetTextDrawer(PDTextDrawFn pfn)
{
    g_pfnTextDrawer = pfn;
}

PDTextDrawFn PDGetTextDrawer()
{
    return g_pfnTextDrawer;
}

void PDSetTablesDrawer(PDTablesDrawFn pfn)
{
    g_pfnTablesDrawer = pfn;
}

PDTablesDrawFn PDGetTablesDrawer()
{
    return g_pfnTablesDrawer;
}

void IPDPPT::SetRenderer(IPDPPTRenderer* pRenderer)
{
    g_pPPTRenderer = pRenderer;
}

IPDPPTRenderer* IPDPPT::GetRenderer()
{
    return g_pPPTRenderer;
}

int IPDPPT::RenderPDShapeAutoShape(void* pGC, unsigned char type, unsigned char n, int32_t* data, uint16_t rot,
                                   PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip, unsigned char vflip,
                                   CPDFillFormat* pFill, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                   CPDThreeDFormat* p3D, CPDDocument* pDoc, CPDWbPage* pPage, CPDTextBox* pTextBox,
                                   PDSize* oSize)
{
    return g_pPPTRenderer ? g_pPPTRenderer->RenderPDShapeAutoShape(pGC, type, n, data, rot, cent, pos, size, hflip,
                                                                    vflip, pFill, pLine, pShadow, p3D, pDoc, pPage,
                                                                    pTextBox, oSize)
                          : 0;
}

int IPDPPT::RenderPDShapeAutoPolyline(void* pGC, uint16_t n, PDPoint16* data, uint16_t rot, PDPoint cent,
                                      PDPoint pos, PDSize size, unsigned char hflip, unsigned char vflip,
                                      CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow, CPDThreeDFormat* p3D,
                                      CPDDocument* pDoc, void* matrix)
{
    return g_pPPTRenderer ? g_pPPTRenderer->RenderPDShapeAutoPolyline(pGC, n, data, rot, cent, pos, size, hflip,
                                                                       vflip, pLine, pShadow, p3D, pDoc, matrix)
                          : 0;
}

int IPDPPT::RenderPDShapeAutoFreeform(void* pGC, uint16_t n, PDPoint16* data, unsigned char* seg, uint16_t rot,
                                      PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip,
                                      unsigned char vflip, CPDFillFormat* pFill, CPDStrokeLineFormat* pLine,
                                      CPDShadowFormat* pShadow, CPDThreeDFormat* p3D, CPDDocument* pDoc,
                                      CPDWbPage* pPage, void* matrix, unsigned char drawFlag)
{
    return g_pPPTRenderer ? g_pPPTRenderer->RenderPDShapeAutoFreeform(pGC, n, data, seg, rot, cent, pos, size, hflip,
                                                                       vflip, pFill, pLine, pShadow, p3D, pDoc,
                                                                       pPage, matrix, drawFlag)
                          : 0;
}

int IPDPPT::RenderPDShapePicture(void* pGC, CPDShapePicture* pPicture, PDPoint pos, PDSize size,
                                 CPDFillFormat* pFill, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                 CPDDocument* pDoc, CPDWbPage* pPage, float transp, int32_t rot, PDPoint* cent,
                                 unsigned char hflip, unsigned char vflip)
{
    return g_pPPTRenderer ? g_pPPTRenderer->RenderPDShapePicture(pGC, pPicture, pos, size, pFill, pLine, pShadow,
                                                                  pDoc, pPage, transp, rot, cent, hflip, vflip)
                          : 0;
}

int IPDPPT::RenderPDShapeMedia(void* pGC, CPDShapeMedia* pMedia, PDPoint pos, PDSize size, CPDFillFormat* pFill,
                               CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow, CPDDocument* pDoc,
                               CPDWbPage* pPage)
{
    return g_pPPTRenderer
               ? g_pPPTRenderer->RenderPDShapeMedia(pGC, pMedia, pos, size, pFill, pLine, pShadow, pDoc, pPage)
               : 0;
}

int IPDPPT::RenderPDFillFormat(CPDFillFormat* pFill, CPDDocument* pDoc, CPDWbPage* pPage,
                               tagPDPptFillFormat* pPptFill)
{
    return g_pPPTRenderer ? g_pPPTRenderer->RenderPDFillFormat(pFill, pDoc, pPage, pPptFill) : 0;
}

int IPDPPT::AnimateShapeGroup(CPDShapeGroup* pGroup, uint16_t nEntryEffect, PDGraphicContext* pGC, CPDWbPage* pPage,
                              void* pView)
{
    return g_pPPTRenderer ? g_pPPTRenderer->AnimateShapeGroup(pGroup, nEntryEffect, pGC, pPage, pView) : 0;
}

// The IPDPPTRenderer of the presentation renderer.
#include "docshare/render/PDPptRenderer.h"

#include "docshare/model/PDPPTRender.h"
#include "docshare/render/PDPptAutoShape.h"
#include "docshare/render/PDPptEntryEffect.h"
#include "docshare/render/PDPptFormats.h"

namespace {

tagPDShapeDrawers& InstalledDrawers()
{
    static tagPDShapeDrawers s_drawers = {};
    return s_drawers;
}

}  // namespace

const tagPDShapeDrawers& PDPptShapeDrawers()
{
    return InstalledDrawers();
}

void PDPptInstallShapeDrawers(const tagPDShapeDrawers& drawers)
{
    InstalledDrawers() = drawers;
}

CPDPPTRenderer::CPDPPTRenderer(const tagPDShapeDrawers& drawers) : m_drawers(drawers) {}

int CPDPPTRenderer::RenderPDShapeAutoShape(void* pGC, unsigned char type, unsigned char n, long* data, uint16_t rot,
                                           PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip,
                                           unsigned char vflip, CPDFillFormat* pFill, CPDStrokeLineFormat* pLine,
                                           CPDShadowFormat* pShadow, CPDThreeDFormat* p3D, CPDDocument* pDoc,
                                           CPDWbPage* pPage, CPDTextBox* pTextBox, PDSize* oSize)
{
    const CPDShapeDrawersScope scope(m_drawers);
    return ::RenderPDShapeAutoShape(static_cast<PDGraphicContext*>(pGC), type, n, data, rot, cent, pos, size, hflip,
                                    vflip, pFill, pLine, pShadow, p3D, pDoc, pPage, pTextBox, oSize) == 1;
}

int CPDPPTRenderer::RenderPDShapeAutoFreeform(void* pGC, uint16_t n, PDPoint16* data, unsigned char* seg,
                                              uint16_t rot, PDPoint cent, PDPoint pos, PDSize size,
                                              unsigned char hflip, unsigned char vflip, CPDFillFormat* pFill,
                                              CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                              CPDThreeDFormat* p3D, CPDDocument* pDoc, CPDWbPage* pPage, void* matrix,
                                              unsigned char)
{
    return ::RenderPDShapeAutoFreeform(m_drawers, static_cast<PDGraphicContext*>(pGC), n, data, seg, rot, cent, pos,
                                       size, hflip, vflip, pFill, pLine, pShadow, p3D, pDoc, pPage,
                                       static_cast<tagDMatrix*>(matrix)) == 1;
}

int CPDPPTRenderer::RenderPDShapeAutoPolyline(void* pGC, uint16_t n, PDPoint16* data, uint16_t rot, PDPoint cent,
                                              PDPoint pos, PDSize size, unsigned char hflip, unsigned char vflip,
                                              CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                              CPDThreeDFormat* p3D, CPDDocument* pDoc, void* matrix)
{
    return ::RenderPDShapeAutoPolyline(m_drawers, static_cast<PDGraphicContext*>(pGC), n, data, rot, cent, pos, size,
                                       hflip, vflip, pLine, pShadow, p3D, pDoc,
                                       static_cast<tagDMatrix*>(matrix)) == 1;
}

int CPDPPTRenderer::RenderPDShapePicture(void* pGC, CPDShapePicture* pPicture, PDPoint pos, PDSize size,
                                         CPDFillFormat* pFill, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                         CPDDocument* pDoc, CPDWbPage* pPage, float fTransparency, int32_t nRotation,
                                         PDPoint* pCentroid, unsigned char hflip, unsigned char vflip)
{
    return ::RenderPDShapePicture(m_drawers, static_cast<PDGraphicContext*>(pGC), pPicture, pos, size, pFill, pLine,
                                  pShadow, pDoc, pPage, fTransparency, nRotation, pCentroid, hflip, vflip) == 1;
}

int CPDPPTRenderer::RenderPDShapeMedia(void*, CPDShapeMedia*, PDPoint, PDSize, CPDFillFormat*, CPDStrokeLineFormat*,
                                       CPDShadowFormat*, CPDDocument*, CPDWbPage*)
{
    return 1;
}

int CPDPPTRenderer::RenderPDFillFormat(CPDFillFormat* pFill, CPDDocument* pDoc, CPDWbPage* pPage,
                                       tagPDPptFillFormat* pPptFill)
{
    if (pPptFill)
        *pPptFill = ::RenderPDFillFormat(pFill, pDoc, pPage);
    return 1;
}

int CPDPPTRenderer::AnimateShapeGroup(CPDShapeGroup* pGroup, uint16_t nEntryEffect, PDGraphicContext* pGC,
                                      CPDWbPage* pPage, void* pView)
{
    return ::AnimateShapeGroup(pGroup, nEntryEffect, pGC, pPage, pView) == 1;
}

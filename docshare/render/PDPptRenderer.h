// The presentation renderer's back end behind IPDPPT: autoshapes, freeforms,
// polylines and pictures through the table of geometry builders and
// painters it is made with, fill records for the text runs, entry effects
// of shape groups. The viewer makes one with the autoshape family's table
// and installs it when it starts (CDvApp::Initialize).
#pragma once

#include "docshare/model/PDPPTRender.h"
#include "docshare/render/PDShapeDrawers.h"

class CPDPPTRenderer : public IPDPPTRenderer {
public:
    // A copy of the table is kept; an empty one draws no shape that needs a
    // builder or painter.
    explicit CPDPPTRenderer(const tagPDShapeDrawers& drawers = {});

    const tagPDShapeDrawers& Drawers() const { return m_drawers; }
    void SetDrawers(const tagPDShapeDrawers& drawers) { m_drawers = drawers; }

    int RenderPDShapeAutoShape(void* pGC, unsigned char type, unsigned char n, long* data, uint16_t rot,
                               PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip, unsigned char vflip,
                               CPDFillFormat* pFill, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                               CPDThreeDFormat* p3D, CPDDocument* pDoc, CPDWbPage* pPage, CPDTextBox* pTextBox,
                               PDSize* oSize) override;
    int RenderPDShapeAutoPolyline(void* pGC, uint16_t n, PDPoint16* data, uint16_t rot, PDPoint cent, PDPoint pos,
                                  PDSize size, unsigned char hflip, unsigned char vflip, CPDStrokeLineFormat* pLine,
                                  CPDShadowFormat* pShadow, CPDThreeDFormat* p3D, CPDDocument* pDoc,
                                  void* matrix) override;
    int RenderPDShapeAutoFreeform(void* pGC, uint16_t n, PDPoint16* data, unsigned char* seg, uint16_t rot,
                                  PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip, unsigned char vflip,
                                  CPDFillFormat* pFill, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                  CPDThreeDFormat* p3D, CPDDocument* pDoc, CPDWbPage* pPage, void* matrix,
                                  unsigned char drawFlag) override;
    int RenderPDShapePicture(void* pGC, CPDShapePicture* pPicture, PDPoint pos, PDSize size, CPDFillFormat* pFill,
                             CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow, CPDDocument* pDoc,
                             CPDWbPage* pPage, float fTransparency, int32_t nRotation, PDPoint* pCentroid,
                             unsigned char hflip, unsigned char vflip) override;
    // Media shapes draw nothing.
    int RenderPDShapeMedia(void* pGC, CPDShapeMedia* pMedia, PDPoint pos, PDSize size, CPDFillFormat* pFill,
                           CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow, CPDDocument* pDoc,
                           CPDWbPage* pPage) override;
    int RenderPDFillFormat(CPDFillFormat* pFill, CPDDocument* pDoc, CPDWbPage* pPage,
                           tagPDPptFillFormat* pPptFill) override;
    int AnimateShapeGroup(CPDShapeGroup* pGroup, uint16_t nEntryEffect, PDGraphicContext* pGC, CPDWbPage* pPage,
                          void* pView) override;

private:
    tagPDShapeDrawers m_drawers;
};

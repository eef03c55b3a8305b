// What the tests' applications lend their documents to draw with unless a
// test gives one its own (PDAppDouble::m_pPresentation): the drawers the
// tests set for the test program. Programs without the renderer stand in
// for its entry with PDRendererEntryDouble.cpp, which hands each operation
// to the back end and transition player set here (none: false, nothing
// drawn; a media shape and a fill record with nowhere to go are still done).
#pragma once

#include "docshare/model/PDPPTRender.h"

inline tagPDPresentation& PDTestPresentation()
{
    static tagPDPresentation s_presentation;
    return s_presentation;
}

// The stand-in renderer's back end; every result is the entry's answer
// before it is made a bool.
class IPDPPTRenderer {
public:
    virtual ~IPDPPTRenderer() = default;
    virtual int RenderPDShapeAutoShape(void* pGC, unsigned char type, unsigned char n, long* data, uint16_t rot,
                                       PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip,
                                       unsigned char vflip, CPDFillFormat* pFill, CPDStrokeLineFormat* pLine,
                                       CPDShadowFormat* pShadow, CPDThreeDFormat* p3D, CPDDocument* pDoc,
                                       CPDWbPage* pPage, CPDTextBox* pTextBox, PDSize* oSize) = 0;
    virtual int RenderPDShapeAutoPolyline(void* pGC, uint16_t n, PDPoint16* data, uint16_t rot, PDPoint cent,
                                          PDPoint pos, PDSize size, unsigned char hflip, unsigned char vflip,
                                          CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                          CPDThreeDFormat* p3D, CPDDocument* pDoc, void* matrix) = 0;
    virtual int RenderPDShapeAutoFreeform(void* pGC, uint16_t n, PDPoint16* data, unsigned char* seg, uint16_t rot,
                                          PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip,
                                          unsigned char vflip, CPDFillFormat* pFill, CPDStrokeLineFormat* pLine,
                                          CPDShadowFormat* pShadow, CPDThreeDFormat* p3D, CPDDocument* pDoc,
                                          CPDWbPage* pPage, void* matrix, unsigned char drawFlag) = 0;
    virtual int RenderPDShapePicture(void* pGC, CPDShapePicture* pPicture, PDPoint pos, PDSize size,
                                     CPDFillFormat* pFill, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                     CPDDocument* pDoc, CPDWbPage* pPage, float transp, int32_t rot, PDPoint* cent,
                                     unsigned char hflip, unsigned char vflip) = 0;
    virtual int RenderPDShapeMedia(void* pGC, CPDShapeMedia* pMedia, PDPoint pos, PDSize size, CPDFillFormat* pFill,
                                   CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow, CPDDocument* pDoc,
                                   CPDWbPage* pPage) = 0;
    // Stores the fill's render record; the caller frees the block the
    // record owns (PDPptFillOwnedBlock) with PDFreeMem.
    virtual int RenderPDFillFormat(CPDFillFormat* pFill, CPDDocument* pDoc, CPDWbPage* pPage,
                                   tagPDPptFillFormat* pPptFill) = 0;
    virtual int AnimateShapeGroup(CPDShapeGroup* pGroup, uint16_t nEntryEffect, PDGraphicContext* pGC,
                                  CPDWbPage* pPage, void* pView) = 0;
};

typedef uint8_t (*PDTransitPlayer)(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC,
                                   unsigned long hCurrentPageSnapShot, CPDWbPage* pPage, void* pView);

struct PDTestRendererEntry {
    IPDPPTRenderer* pRenderer = nullptr;
    PDTransitPlayer pfTransitSlide = nullptr;
};

inline PDTestRendererEntry& PDTestRenderer()
{
    static PDTestRendererEntry s_entry;
    return s_entry;
}

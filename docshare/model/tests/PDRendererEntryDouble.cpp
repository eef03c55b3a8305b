// The renderer entry's drawing operations for programs without the
// renderer: each hands its call to the back end or transition player the
// test set (PDTestRenderer), true when that answers 1; without one false,
// nothing drawn.
#include "docshare/model/PDPPT.h"
#include "docshare/model/tests/PDTestPresentation.h"

// Defines the IPDPPT drawing entry points by forwarding to whatever PDTestRenderer() holds. The
// lookup is repeated in every call, so nothing is cached here and a test can change the target
// between two calls. Slide transitions go through the function pointer pfTransitSlide, while
// shapes, fills and group animation go through the pRenderer object, so a test that needs both has
// to set both. In the calls that pass the answer on, anything other than 1 counts as failure.
// Media shapes, and fills without a target structure, have rules of their own.
bool IPDPPT::TransitSlide(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC,
                          unsigned long hCurrentPageBitmap, CPDWbPage* pPage, void* pView)
{
    PDTransitPlayer pfn = PDTestRenderer().pfTransitSlide;
    return pfn && pfn(pBackgroundGC, pCurrentPageGC, hCurrentPageBitmap, pPage, pView) == 1;
}

// Arguments go through unchanged and in the same order, data and its count n included; neither is
// checked here, so a recording back end sees exactly what the model passed.
bool IPDPPT::RenderPDShapeAutoShape(PDGraphicContext* pGC, unsigned char type, unsigned char n, long* data,
                                    uint16_t rot, PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip,
                                    unsigned char vflip, CPDFillFormat* pFill, CPDStrokeLineFormat* pLine,
                                    CPDShadowFormat* pShadow, CPDThreeDFormat* p3D, CPDDocument* pDoc,
                                    CPDWbPage* pPage, CPDTextBox* pTextBox, PDSize* oSize)
{
    IPDPPTRenderer* p = PDTestRenderer().pRenderer;
    return p && p->RenderPDShapeAutoShape(pGC, type, n, data, rot, cent, pos, size, hflip, vflip, pFill, pLine,
                                          pShadow, p3D, pDoc, pPage, pTextBox, oSize) == 1;
}

// Unlike the freeform call, a polyline carries neither a fill format nor a page, so a back end
// cannot expect either one here.
bool IPDPPT::RenderPDShapeAutoPolyline(PDGraphicContext* pGC, uint16_t n, PDPoint16* data, uint16_t rot,
                                       PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip,
                                       unsigned char vflip, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                       CPDThreeDFormat* p3D, CPDDocument* pDoc, void* matrix)
{
    IPDPPTRenderer* p = PDTestRenderer().pRenderer;
    return p && p->RenderPDShapeAutoPolyline(pGC, n, data, rot, cent, pos, size, hflip, vflip, pLine, pShadow, p3D,
                                             pDoc, matrix) == 1;
}

// Takes the polyline's points plus seg, a fill, the page and drawFlag. Several neighbouring
// parameters are plain pointers or bytes, so keep the order when editing: the compiler may accept
// a swapped pair.
bool IPDPPT::RenderPDShapeAutoFreeform(PDGraphicContext* pGC, uint16_t n, PDPoint16* data, unsigned char* seg,
                                       uint16_t rot, PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip,
                                       unsigned char vflip, CPDFillFormat* pFill, CPDStrokeLineFormat* pLine,
                                       CPDShadowFormat* pShadow, CPDThreeDFormat* p3D, CPDDocument* pDoc,
                                       CPDWbPage* pPage, void* matrix, unsigned char drawFlag)
{
    IPDPPTRenderer* p = PDTestRenderer().pRenderer;
    return p && p->RenderPDShapeAutoFreeform(pGC, n, data, seg, rot, cent, pos, size, hflip, vflip, pFill, pLine,
                                             pShadow, p3D, pDoc, pPage, matrix, drawFlag) == 1;
}

// The order differs from the autoshape calls: rotation and centre follow the transparency, and the
// centre is a pointer here instead of a value.
bool IPDPPT::RenderPDShapePicture(PDGraphicContext* pGC, CPDShapePicture* pPicture, PDPoint pos, PDSize size,
                                  CPDFillFormat* pFill, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                  CPDDocument* pDoc, CPDWbPage* pPage, float transp, int32_t rot, PDPoint* cent,
                                  unsigned char hflip, unsigned char vflip)
{
    IPDPPTRenderer* p = PDTestRenderer().pRenderer;
    return p && p->RenderPDShapePicture(pGC, pPicture, pos, size, pFill, pLine, pShadow, pDoc, pPage, transp, rot,
                                        cent, hflip, vflip) == 1;
}

bool IPDPPT::RenderPDShapeMedia(PDGraphicContext* pGC, CPDShapeMedia* pMedia, PDPoint pos, PDSize size,
                                CPDFillFormat* pFill, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                CPDDocument* pDoc, CPDWbPage* pPage)
{
    // The back end's answer is dropped on purpose of the return below, so a test can observe a
    // media call only through the back end itself.
    if (IPDPPTRenderer* p = PDTestRenderer().pRenderer)
        p->RenderPDShapeMedia(pGC, pMedia, pos, size, pFill, pLine, pShadow, pDoc, pPage);
    // True even when no renderer is set, unlike the other shape calls.
    return true;
}

bool IPDPPT::RenderPDFillFormat(CPDFillFormat* pFill, CPDDocument* pDoc, CPDWbPage* pPage,
                                tagPDPptFillFormat* pPptFill)
{
    // Tested before the renderer is looked up: with no structure to fill in, the call succeeds
    // even without a renderer, and a back end never receives a null pPptFill from here.
    if (!pPptFill)
        return true;
    IPDPPTRenderer* p = PDTestRenderer().pRenderer;
    return p && p->RenderPDFillFormat(pFill, pDoc, pPage, pPptFill) == 1;
}

bool IPDPPT::AnimateShapeGroup(CPDShapeGroup* pGroup, uint16_t nEntryEffect, PDGraphicContext* pGC, CPDWbPage* pPage,
                               void* pView)
{
    // nEntryEffect is passed on without being interpreted, so values unknown to the model reach
    // the back end as well.
    IPDPPTRenderer* p = PDTestRenderer().pRenderer;
    return p && p->AnimateShapeGroup(pGroup, nEntryEffect, pGC, pPage, pView) == 1;
}

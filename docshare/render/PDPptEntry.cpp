// The renderer entry IPDPPT: each drawing operation forwards to the
// renderer function of its name, with the table of painters the program
// installed (PDPptShapeDrawers; set on the thread around an autoshape, which
// draws through the thread's table), and is true when that function
// answers 1.
// Only IPDPPT's operations live here: a program that stands in for the
// renderer defines them itself and this object is never linked.
#include "docshare/model/PDPPT.h"

#include "docshare/model/PDPPTRender.h"
#include "docshare/render/PDPptAutoShape.h"
#include "docshare/render/PDPptEntryEffect.h"
#include "docshare/render/PDPptFormats.h"
#include "docshare/render/PDPptTransition.h"
#include "docshare/render/PDShapeDrawers.h"

// Each operation turns its renderer function's integer answer into a bool by comparing it with 1,
// so any other value, nonzero ones included, counts as failure. The painter table reaches the
// renderer in two ways: through a scope object on the thread for autoshapes, and as the first
// argument for polylines, freeforms and pictures. Transitions, fill conversion and group animation
// are handed no table. The media operation and the fill conversion answer true whatever they are
// given. The leading :: on the calls matters, because inside a member the bare name would find the
// member itself.
bool IPDPPT::TransitSlide(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC,
                          unsigned long hCurrentPageBitmap, CPDWbPage* pPage, void* pView)
{
    return ::TransitSlide(pBackgroundGC, pCurrentPageGC, hCurrentPageBitmap, pPage, pView) == 1;
}

bool IPDPPT::RenderPDShapeAutoShape(PDGraphicContext* pGC, unsigned char type, unsigned char n, long* data,
                                    uint16_t rot, PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip,
                                    unsigned char vflip, CPDFillFormat* pFill, CPDStrokeLineFormat* pLine,
                                    CPDShadowFormat* pShadow, CPDThreeDFormat* p3D, CPDDocument* pDoc,
                                    CPDWbPage* pPage, CPDTextBox* pTextBox, PDSize* oSize)
{
    // The autoshape entry draws through the table set on the thread.
    const CPDShapeDrawersScope scope(PDPptShapeDrawers());
    // The comparison is finished before the scope object is destroyed, so the table stays set for
    // the whole drawing. A temporary scope that ended before this call would leave the thread's
    // earlier table in use.
    return ::RenderPDShapeAutoShape(pGC, type, n, data, rot, cent, pos, size, hflip, vflip, pFill, pLine, pShadow,
                                    p3D, pDoc, pPage, pTextBox, oSize) == 1;
}

bool IPDPPT::RenderPDShapeAutoPolyline(PDGraphicContext* pGC, uint16_t n, PDPoint16* data, uint16_t rot,
                                       PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip,
                                       unsigned char vflip, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                       CPDThreeDFormat* p3D, CPDDocument* pDoc, void* matrix)
{
    // The interface carries the matrix as void*, and the cast checks nothing: a caller has to pass
    // a pointer to a tagDMatrix.
    return ::RenderPDShapeAutoPolyline(PDPptShapeDrawers(), pGC, n, data, rot, cent, pos, size, hflip, vflip, pLine,
                                       pShadow, p3D, pDoc, static_cast<tagDMatrix*>(matrix)) == 1;
}

bool IPDPPT::RenderPDShapeAutoFreeform(PDGraphicContext* pGC, uint16_t n, PDPoint16* data, unsigned char* seg,
                                       uint16_t rot, PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip,
                                       unsigned char vflip, CPDFillFormat* pFill, CPDStrokeLineFormat* pLine,
                                       CPDShadowFormat* pShadow, CPDThreeDFormat* p3D, CPDDocument* pDoc,
                                       CPDWbPage* pPage, void* matrix, unsigned char)
{
    // As with the polyline, the table travels as an argument, so no thread scope is opened here.
    // The matrix is under the same unchecked cast.
    return ::RenderPDShapeAutoFreeform(PDPptShapeDrawers(), pGC, n, data, seg, rot, cent, pos, size, hflip, vflip,
                                       pFill, pLine, pShadow, p3D, pDoc, pPage,
                                       static_cast<tagDMatrix*>(matrix)) == 1;
}

bool IPDPPT::RenderPDShapePicture(PDGraphicContext* pGC, CPDShapePicture* pPicture, PDPoint pos, PDSize size,
                                  CPDFillFormat* pFill, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                  CPDDocument* pDoc, CPDWbPage* pPage, float transp, int32_t rot, PDPoint* cent,
                                  unsigned char hflip, unsigned char vflip)
{
    // The order of arguments differs from the autoshape call: position and size come before the
    // formats, rotation and centre after the transparency.
    return ::RenderPDShapePicture(PDPptShapeDrawers(), pGC, pPicture, pos, size, pFill, pLine, pShadow, pDoc, pPage,
                                  transp, rot, cent, hflip, vflip) == 1;
}

bool IPDPPT::RenderPDShapeMedia(PDGraphicContext*, CPDShapeMedia*, PDPoint, PDSize, CPDFillFormat*,
                                CPDStrokeLineFormat*, CPDShadowFormat*, CPDDocument*, CPDWbPage*)
{
    // Nothing is drawn for media, and the caller is told it succeeded.
    return true;
}

bool IPDPPT::RenderPDFillFormat(CPDFillFormat* pFill, CPDDocument* pDoc, CPDWbPage* pPage,
                                tagPDPptFillFormat* pPptFill)
{
    // The conversion returns a whole structure by value. With no destination the function is not
    // run at all, and the answer is still true.
    if (pPptFill)
        *pPptFill = ::RenderPDFillFormat(pFill, pDoc, pPage);
    return true;
}

bool IPDPPT::AnimateShapeGroup(CPDShapeGroup* pGroup, uint16_t nEntryEffect, PDGraphicContext* pGC, CPDWbPage* pPage,
                               void* pView)
{
    // The function called here answers 1 on each of its paths, also for an effect code it does not
    // know, so true does not prove that anything was animated.
    return ::AnimateShapeGroup(pGroup, nEntryEffect, pGC, pPage, pView) == 1;
}

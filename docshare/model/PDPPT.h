// The presentation renderer's entry as the model calls it: a class of
// static operations, the drawing ones the renderer's own functions of the
// same name (docshare/render/PDPptEntry.cpp), true when they answer 1.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/object/PDObject.h"

#include <cstdint>

class CPDDocument;
class CPDWbPage;
class CPDFillFormat;
class CPDStrokeLineFormat;
class CPDShadowFormat;
class CPDThreeDFormat;
class CPDTextBox;
class CPDShapePicture;
class CPDShapeMedia;
class CPDShapeGroup;
struct tagPDPptFillFormat;

class IPDPPT {
public:
    // The entry has no instances: nothing is made, nothing deleted.
    static IPDPPT* NewPDPPT() { return nullptr; }
    static void DeletePDPPT(IPDPPT*& /*pdPPT*/, bool /*cleanup*/) {}

    // A size in twips as device pixels of the context (the renderer's size
    // conversion; nothing changes in mapping mode 1): (0, 0) for null.
    static SIZE PDSizeLPtoDP(HDC hDC, const PDSize* lpSize);
    static SIZE PDSize16LPtoDP(HDC hDC, const PDSize16* lpSize);
    // The picture fills' choice of scaler (FastScale.h's DoWeUseOurSizeImage).
    static bool DoWeUseOurSizeImage(int nSrcWidth, int nSrcHeight, int nNewWidth, int nNewHeight);

    // Plays the page's whole transition from the snapshot in the background
    // context to the new look, calling the page back once per frame.
    static bool TransitSlide(PDGraphicContext* pBackgroundGC, PDGraphicContext* pCurrentPageGC,
                             unsigned long hCurrentPageBitmap, CPDWbPage* pPage, void* pView);

    // The shape renderers, each true when it answers 1.
    static bool RenderPDShapeAutoShape(PDGraphicContext* pGC, unsigned char type, unsigned char n, long* data,
                                       uint16_t rot, PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip,
                                       unsigned char vflip, CPDFillFormat* pFill, CPDStrokeLineFormat* pLine,
                                       CPDShadowFormat* pShadow, CPDThreeDFormat* p3D, CPDDocument* pDoc,
                                       CPDWbPage* pPage, CPDTextBox* pTextBox, PDSize* oSize);
    static bool RenderPDShapeAutoPolyline(PDGraphicContext* pGC, uint16_t n, PDPoint16* data, uint16_t rot,
                                          PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip,
                                          unsigned char vflip, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                          CPDThreeDFormat* p3D, CPDDocument* pDoc, void* matrix);
    static bool RenderPDShapeAutoFreeform(PDGraphicContext* pGC, uint16_t n, PDPoint16* data, unsigned char* seg,
                                          uint16_t rot, PDPoint cent, PDPoint pos, PDSize size, unsigned char hflip,
                                          unsigned char vflip, CPDFillFormat* pFill, CPDStrokeLineFormat* pLine,
                                          CPDShadowFormat* pShadow, CPDThreeDFormat* p3D, CPDDocument* pDoc,
                                          CPDWbPage* pPage, void* matrix, unsigned char drawFlag);
    static bool RenderPDShapePicture(PDGraphicContext* pGC, CPDShapePicture* pPicture, PDPoint pos, PDSize size,
                                     CPDFillFormat* pFill, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                     CPDDocument* pDoc, CPDWbPage* pPage, float transp, int32_t rot, PDPoint* cent,
                                     unsigned char hflip, unsigned char vflip);
    // Draws nothing: true.
    static bool RenderPDShapeMedia(PDGraphicContext* pGC, CPDShapeMedia* pMedia, PDPoint pos, PDSize size,
                                   CPDFillFormat* pFill, CPDStrokeLineFormat* pLine, CPDShadowFormat* pShadow,
                                   CPDDocument* pDoc, CPDWbPage* pPage);
    static bool RenderPDFillFormat(CPDFillFormat* pFill, CPDDocument* pDoc, CPDWbPage* pPage,
                                   tagPDPptFillFormat* pPptFill);
    static bool AnimateShapeGroup(CPDShapeGroup* pGroup, uint16_t nEntryEffect, PDGraphicContext* pGC,
                                  CPDWbPage* pPage, void* pView);
};

// The presentation renderer's entry points as the shapes and text runs call
// them, and the two drawing services of the GDI emulation they use (text
// output through the font space, and drawing-object tables through a
// rendering context). These live above the document model: the application
// lends them to its documents (tagPDPresentation, IPDApp::GetPresentation);
// without them nothing is drawn.
#pragma once

#include "docshare/object/PDObject.h"
#include "docshare/model/PDPPT.h"
#include "docshare/model/PDPptRecords.h"

class CPDFillFormat;
class CPDStrokeLineFormat;
class CPDShadowFormat;
class CPDThreeDFormat;
class CPDTextBox;
class CPDShapePicture;
class CPDShapeMedia;
class CPDShapeGroup;
class CPDDocument;
class CPDWbPage;

// The renderer's back end; every result is the renderer's own.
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

// The matrix a custom-drawn freeform hands on.
struct tagDMatrix {
    int16_t xc;
    int16_t yc;
    int32_t xo;
    int32_t yo;
    double xs;
    double ys;
    double rt;
};

class CPDObjectTable;
struct tagPDTextParameter;

// Draws a text run's characters (the GDI emulation's DrawPDText).
using PDTextDrawFn = int (*)(HDC* pGC, const tagPDPoint& ptPosition, const tagPDPoint& ptCurRotationCenter,
                             tagPDColor BkColor, tagPDColor ForeColor, const tagPDTextParameter& struTextParameter,
                             uint8_t bIsCustom, CPDWbPage* pPage);
// Draws drawing-object tables through a rendering context built over the
// graphic context and the page, each with the zoom factors.
using PDTablesDrawFn = void (*)(PDGraphicContext* pGC, IPDPageContext* pPage, CPDObjectTable* const* ppTables,
                                size_t nTables, double xFactor, double yFactor);

// What an application lends its documents to draw with; a null entry draws
// nothing (no shape, transition, text or drawing-object table).
struct tagPDPresentation {
    IPDPPTRenderer* pRenderer = nullptr;
    IPDPPT::PFN_TransitSlide pfTransitSlide = nullptr;
    PDTextDrawFn pfTextDrawer = nullptr;
    PDTablesDrawFn pfTablesDrawer = nullptr;
};

// What the application of the document lends, else the page's, else the
// one the context draws for (PDAppOf); null without an application or when
// it lends nothing.
const tagPDPresentation* PDPresentationOf(CPDDocument* pDoc, CPDWbPage* pPage, const void* pGC);
PDTextDrawFn PDTextDrawerOf(CPDDocument* pDoc, CPDWbPage* pPage, const void* pGC);
PDTablesDrawFn PDTablesDrawerOf(CPDWbPage* pPage, const void* pGC);


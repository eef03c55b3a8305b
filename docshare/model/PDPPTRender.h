// The renderer entry's records as the shapes hand them on, and the two
// drawing services of the GDI emulation the model uses (text output through
// the font space, and drawing-object tables through a rendering context).
// These live above the document model: the application lends them to its
// documents (tagPDPresentation, IPDApp::GetPresentation); without them no
// text run or drawing-object table is drawn.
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
// nothing (no text or drawing-object table).
struct tagPDPresentation {
    PDTextDrawFn pfTextDrawer = nullptr;
    PDTablesDrawFn pfTablesDrawer = nullptr;
};

// What the application of the document lends, else the page's, else the
// one the context draws for (PDAppOf); null without an application or when
// it lends nothing.
const tagPDPresentation* PDPresentationOf(CPDDocument* pDoc, CPDWbPage* pPage, const void* pGC);
PDTextDrawFn PDTextDrawerOf(CPDDocument* pDoc, CPDWbPage* pPage, const void* pGC);
PDTablesDrawFn PDTablesDrawerOf(CPDWbPage* pPage, const void* pGC);


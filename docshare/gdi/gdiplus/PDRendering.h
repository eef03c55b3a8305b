// The renderer that drawing records draw onto: built for one shape on a
// device context and a page, it checks each request and brackets it with
// the record's matrix; its back end (CPDDrawing) turns drawing-data objects
// into drawing-library objects for one request at a time. Every result is
// true when the library operation that ends the request reported success.
#pragma once

#include "docshare/object/PDObject.h"
#include "docshare/format/data/PDRenderingTarget.h"

#include <cstdint>

class CPDDrawing;
class CPDObjectTable;

// Deletes a back end (defined with it).
void PDDeleteDrawing(CPDDrawing* pDrawing);

class CPDRendering : public IPDRendering, public IPDRenderingContext {
public:
    CPDRendering(PDGraphicContext* pGC, IPDPageContext* pPage);
    ~CPDRendering() override { PDDeleteDrawing(m_pDrawing); }
    CPDRendering(const CPDRendering&) = delete;
    CPDRendering& operator=(const CPDRendering&) = delete;

    bool DrawVector(const CPDVector* pVector, const CPDPen2* pPen, const CPDBrush2* pBrush, const CPDMatrix* pMatrix,
                    IPDPageContext* pPage) override;
    bool DrawRegion(unsigned char uAction, const CPDRegion2* pRegion, const CPDBrush2* pBrush,
                    const CPDMatrix* pMatrix, IPDPageContext* pPage) override;
    bool DrawClip(unsigned char uAction, const CPDRegion2* pRegion, const tagPDPoint& offset,
                  const CPDMatrix* pMatrix) override;
    bool DrawImage(const CPDBitmap2* pBitmap, const CPDMatrix* pMatrix, const tagPDPoint& UpperLeftPos,
                   const tagPDPoint& UpperRightPos, const tagPDPoint& LowerLeftPos, const tagPDPoint& OrgPosition,
                   const tagPDSize& OrgSize) override;
    bool SetDrawingMode(unsigned char uMode, void* pMode) override;
    PDGraphicContext* GetGraphicContext() const override { return m_pGC; }

    PDGraphicContext* m_pGC;
    IPDPageContext* m_pPage;
    CPDDrawing* m_pDrawing = nullptr;
};

// Draws a general shape's drawing-object tables, in order, through one
// rendering context over the graphic context and the page, each object with
// the shape's zoom factors: the tables drawer that the document model's
// general shapes call once their application lends it
// (`tagPDPresentation::pfTablesDrawer`).
void PDDrawTablesThroughRendering(PDGraphicContext* pGC, IPDPageContext* pPage, CPDObjectTable* const* ppTables,
                                  size_t nTables, double xFactor, double yFactor);

// The drawing-data renderer: request checks and the matrix bracket around
// each request of a drawing record.
#include "docshare/gdi/gdiplus/PDRendering.h"

#include "docshare/format/data/PDDrawRecords.h"
#include "docshare/format/data/PDVector.h"
#include "docshare/gdi/gdiplus/PDDrawing.h"
#include "docshare/object/PDObjectTable.h"

#include <new>

namespace {

// Sets the record's matrix for one request and restores the base mapping
// afterwards, whatever the request's outcome.
class MatrixBracket {
public:
    // A null matrix leaves m_pDrawing null, which switches off both ends of the bracket: nothing
    // is set, so the destructor has nothing to undo and the mapping in force stays untouched.
    MatrixBracket(CPDDrawing* pDrawing, const CPDMatrix* pMatrix) : m_pDrawing(pMatrix ? pDrawing : nullptr)
    {
        if (m_pDrawing)
            m_pDrawing->SetTransform(pMatrix);
    }
    ~MatrixBracket()
    {
        if (m_pDrawing)
            m_pDrawing->ResetTransform();
    }
    // A copy would reset the transform a second time when it went out of scope.
    MatrixBracket(const MatrixBracket&) = delete;
    MatrixBracket& operator=(const MatrixBracket&) = delete;

private:
    CPDDrawing* m_pDrawing;
};

}  // namespace

// If the allocation fails, m_pDrawing stays null instead of an exception leaving the constructor;
// each request tests for that and returns false.
CPDRendering::CPDRendering(PDGraphicContext* pGC, IPDPageContext* pPage)
    : m_pGC(pGC), m_pPage(pPage), m_pDrawing(new (std::nothrow) CPDDrawing(pGC))
{
}

// The header only forward-declares CPDDrawing, so its inline destructor calls this function,
// compiled where the type is complete and its destructor is known. Null is accepted.
void PDDeleteDrawing(CPDDrawing* pDrawing)
{
    delete pDrawing;
}

bool CPDRendering::DrawVector(const CPDVector* pVector, const CPDPen2* pPen, const CPDBrush2* pBrush,
                              const CPDMatrix* pMatrix, IPDPageContext* pPage)
{
    // Either tool is enough to pass, so a brush without a pen still reaches the back end, with
    // pPen null.
    if (!m_pDrawing || !pVector || (!pPen && !pBrush))
        return false;
    MatrixBracket bracket(m_pDrawing, pMatrix);
    CPDVector* v = const_cast<CPDVector*>(pVector);
    CPDDrawing& d = *m_pDrawing;
    // The stored type picks the one accessor that matches it. Open figures such as arcs, lines and
    // curves get the pen only; figures with an interior also get the brush.
    switch (v->GetType()) {
    case PD_VEC_ARC:
        return d.DrawArc(v->GetArc(), pPen, pPage);
    case PD_VEC_BEZIER:
        return d.DrawBezier(v->GetBezier(), pPen, pPage);
    case PD_VEC_BEZIERS:
        return d.DrawBeziers(v->GetBeziers(), pPen, pPage);
    case PD_VEC_CLOSED_CURVE:
        return d.DrawClosedCurve(v->GetClosedCurve(), pPen, pBrush, pPage);
    case PD_VEC_CURVE:
        return d.DrawCurve(v->GetCurve(), pPen, pPage);
    case PD_VEC_ELLIPSE:
        return d.DrawEllipse(v->GetEllipse(), pPen, pBrush, pPage);
    case PD_VEC_LINE:
        return d.DrawLine(v->GetLine(), pPen, pPage);
    case PD_VEC_LINES:
        return d.DrawLines(v->GetLines(), pPen, pPage);
    case PD_VEC_PATH:
        return d.DrawPath(v->GetPath(), pPen, pBrush, pPage);
    case PD_VEC_PIE:
        return d.DrawPie(v->GetPie(), pPen, pBrush, pPage);
    case PD_VEC_POLYGON:
        return d.DrawPolygon(v->GetPolygon(), pPen, pBrush, pPage);
    case PD_VEC_RECT:
        return d.DrawRect(v->GetRect(), pPen, pBrush, pPage);
    case PD_VEC_RECTS:
        return d.DrawRects(v->GetRects(), pPen, pBrush, pPage);
    default:
        return false;
    }
}

bool CPDRendering::DrawRegion(unsigned char uAction, const CPDRegion2* pRegion, const CPDBrush2* pBrush,
                              const CPDMatrix* pMatrix, IPDPageContext* pPage)
{
    if (!m_pDrawing || !pRegion)
        return false;
    MatrixBracket bracket(m_pDrawing, pMatrix);
    // Only action 0 with a brush paints. The bracket is already open here, so a refused request
    // still sets and resets the matrix.
    if (uAction != 0 || !pBrush)
        return false;
    return m_pDrawing->FillRegion(pRegion, pBrush, pPage);
}

bool CPDRendering::DrawClip(unsigned char uAction, const CPDRegion2* pRegion, const tagPDPoint& offset,
                            const CPDMatrix* pMatrix)
{
    if (!m_pDrawing)
        return false;
    MatrixBracket bracket(m_pDrawing, pMatrix);
    // Actions 0 to 5 need a region and pass their number on to SetClip. Actions 6 and 7 ignore
    // pRegion, so 6 with a null region still resets the clip, while 3 with a null region fails; 8
    // and above fail.
    if (uAction <= 5)
        return pRegion ? m_pDrawing->SetClip(uAction, pRegion) : false;
    if (uAction == 6)
        return m_pDrawing->ResetClip();
    if (uAction == 7)
        return m_pDrawing->TranslateClip(offset);
    return false;
}

bool CPDRendering::DrawImage(const CPDBitmap2* pBitmap, const CPDMatrix* pMatrix, const tagPDPoint& UpperLeftPos,
                             const tagPDPoint& UpperRightPos, const tagPDPoint& LowerLeftPos,
                             const tagPDPoint& OrgPosition, const tagPDSize& OrgSize)
{
    if (!m_pDrawing || !pBitmap)
        return false;
    MatrixBracket bracket(m_pDrawing, pMatrix);
    return m_pDrawing->DrawImage(pBitmap, UpperLeftPos, UpperRightPos, LowerLeftPos, OrgPosition, OrgSize);
}

bool CPDRendering::SetDrawingMode(unsigned char uMode, void* pMode)
{
    // For modes other than 5 and 6 a null pMode is let through, because the pointer may carry a
    // plain number, zero included. No matrix bracket is needed.
    if (!m_pDrawing || ((uMode == 5 || uMode == 6) && !pMode))
        return false;
    return m_pDrawing->SetDrawingMode(uMode, pMode);
}

void PDDrawTablesThroughRendering(PDGraphicContext* pGC, IPDPageContext* pPage, CPDObjectTable* const* ppTables,
                                  size_t nTables, double xFactor, double yFactor)
{
    // All tables share this one back end, so a smoothing mode set while one table draws stays in
    // force for the next until changed.
    CPDRendering oRendering(pGC, pPage);
    for (size_t i = 0; i < nTables; ++i) {
        // Empty entries are skipped without ending the loop.
        if (ppTables[i])
            ppTables[i]->Draw(oRendering, xFactor, yFactor, pPage);
    }
}

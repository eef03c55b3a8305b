// Recording doubles of the drawing primitives of the early object kinds
// (see PDModelDoubles.h), for every document-share test program.
#include "docshare/gdi/x11/PDLegacyDraw.h"
#include "docshare/object/PDResource.h"
#include "docshare/model/tests/PDModelDoubles.h"

namespace {

// Appends a record with the fields the primitives share and returns it for the caller to complete.
// The reference points into the vector, so it holds only until the next call is recorded or the
// list is cleared; each primitive fills it at once. The brush's colour is copied because the brush
// may be gone when a test looks.
PDDrawCall& RecordDrawCall(const char* name, PDGraphicContext* pGC, CPDBrush* pBrush)
{
    PDTestDrawCalls().emplace_back();
    PDDrawCall& c = PDTestDrawCalls().back();
    c.name = name;
    c.pGC = pGC;
    c.pBrush = pBrush;
    if (pBrush)
        c.brushColor = pBrush->GetPDBrushStru().BrushColor;
    return c;
}

}  // namespace

std::vector<PDDrawCall>& PDTestDrawCalls()
{
    // One list serves the whole test program and the doubles only append to it, so a test that
    // counts calls has to empty it first.
    static std::vector<PDDrawCall> s_calls;
    return s_calls;
}

// The path mode is in the high four bits, the mix mode in bits 2 and 3, the fill mode in bits 0
// and 1: 0x16 gives path 1, mix 1, fill 2.
void DetachMode(uint8_t PathModeAndFillAndMixMode, uint8_t* pPathMode, uint8_t* pFillMode, uint8_t* pMixMode)
{
    *pPathMode = PathModeAndFillAndMixMode >> 4;
    *pMixMode = (PathModeAndFillAndMixMode >> 2) & 3;
    *pFillMode = PathModeAndFillAndMixMode & 3;
}

int DrawPath(PDGraphicContext* pGC, uint8_t OriginalShape, uint16_t PointNumber, const uint8_t* pControlType,
             const tagPDPoint* pControlPoint, uint8_t PathMode, uint8_t FillMode, uint8_t MixMode, tagPDColor BkColor,
             tagPDColor FrColor, uint8_t Rop2, CPDPen* pPen, CPDBrush* pBrush)
{
    PDDrawCall& c = RecordDrawCall("DrawPath", pGC, pBrush);
    // Packs the three modes back into the layout DetachMode takes apart; mix and fill must be at
    // most 3 or they would run into their neighbours.
    c.mode = static_cast<uint8_t>(PathMode << 4 | MixMode << 2 | FillMode);
    // The shape travels in the width field, which a path does not use otherwise.
    c.width = OriginalShape;
    c.nPoints = PointNumber;
    // Types and points are copied, so the caller's arrays may go after the call. Both must hold
    // PointNumber entries; 0 gives empty lists.
    c.types.assign(pControlType, pControlType + PointNumber);
    c.points.assign(pControlPoint, pControlPoint + PointNumber);
    c.back = BkColor;
    c.fore = FrColor;
    c.rop = Rop2;
    c.pPen = pPen;
    return 1;
}

int DrawBitmap(PDGraphicContext* pGC, tagPDPoint pdPosition, tagPDPoint pdOrgPoint, tagPDSize pdSize,
               tagPDSize pdOrgSize, tagPDColor pdBkColor, tagPDColor pdFrColor, uint8_t pdRop3, CPDBrush* pCPDBrush,
               CPDBitmap* pCPDBitmap)
{
    PDDrawCall& c = RecordDrawCall("DrawBitmap", pGC, pCPDBrush);
    c.position = pdPosition;
    c.origin = pdOrgPoint;
    c.size = pdSize;
    c.originalSize = pdOrgSize;
    c.back = pdBkColor;
    c.fore = pdFrColor;
    c.rop = pdRop3;
    // Only the pointer is kept, good for comparing identity but not for reading once the bitmap is
    // gone.
    c.pBitmap = pCPDBitmap;
    return 1;
}

int DrawPattern(PDGraphicContext* pGC, tagPDPoint& PatternPosition, tagPDSize& PatternSize, tagPDColor BkColor,
                tagPDColor ForeColor, uint8_t pdRop3, CPDBrush* pCPDBrush)
{
    PDDrawCall& c = RecordDrawCall("DrawPattern", pGC, pCPDBrush);
    c.position = PatternPosition;
    c.size = PatternSize;
    c.back = BkColor;
    c.fore = ForeColor;
    c.rop = pdRop3;
    return 1;
}

int DrawRegion(PDGraphicContext* pGC, uint8_t DrawMode, int32_t Width, int32_t Height, tagPDColor BkColor,
               tagPDColor FrColor, uint8_t Rop2, CPDBrush* pBrush, CPDRegion* pRegion)
{
    PDDrawCall& c = RecordDrawCall("DrawRegion", pGC, pBrush);
    c.mode = DrawMode;
    c.width = Width;
    c.height = Height;
    c.back = BkColor;
    c.fore = FrColor;
    c.rop = Rop2;
    c.pRegion = pRegion;
    return 1;
}

int DrawClip(PDGraphicContext* pGC, uint8_t Action, CPDRegion* pRegion)
{
    // Clipping has no brush, so the record's brush stays null and its colour zero.
    PDDrawCall& c = RecordDrawCall("DrawClip", pGC, nullptr);
    c.mode = Action;
    c.pRegion = pRegion;
    return 1;
}

// The document primitives of the GDI emulation that the drawing objects of
// the early format draw through: paths, bitmap blits, pattern fills, region
// fills and clips, in document units (twips) on the device context that pGC
// points at.
#pragma once

#include "docshare/object/PDObject.h"

#include <cstdint>

class CPDPen;
class CPDBrush;
class CPDBitmap;
class CPDRegion;

// The value DrawClip takes in place of a region to remove the clip.
inline CPDRegion* PDClipRemoveMarker()
{
    return reinterpret_cast<CPDRegion*>(~uintptr_t(0));
}

// Fill mode = bits 0-1, mix mode = bits 2-3, path mode = bits 4-7.
void DetachMode(uint8_t PathModeAndFillAndMixMode, uint8_t* pPathMode, uint8_t* pFillMode, uint8_t* pMixMode);
// A path's figure from its points and point types. pBrush is null, a brush,
// or a colour in its place: a 32-bit value whose top seven bits are set
// (0xFEBBGGRR), standing for a solid brush of that colour. 1 when done, 0
// when memory runs out.
int DrawPath(PDGraphicContext* pGC, uint8_t OriginalShape, uint16_t PointNumber, const uint8_t* pControlType,
             const tagPDPoint* pControlPoint, uint8_t PathMode, uint8_t FillMode, uint8_t MixMode, tagPDColor BkColor,
             tagPDColor FrColor, uint8_t Rop2, CPDPen* pPen, CPDBrush* pBrush);
// A bitmap (and/or brush) blit under a ternary operation in the document's coding.
int DrawBitmap(PDGraphicContext* pGC, tagPDPoint pdPosition, tagPDPoint pdOrgPoint, tagPDSize pdSize,
               tagPDSize pdOrgSize, tagPDColor pdBkColor, tagPDColor pdFrColor, uint8_t pdRop3, CPDBrush* pCPDBrush,
               CPDBitmap* pCPDBitmap);
// A rectangle filled with a brush; position and size are overwritten with
// the pixel values used (callers pass copies).
int DrawPattern(PDGraphicContext* pGC, tagPDPoint& PatternPosition, tagPDSize& PatternSize, tagPDColor BkColor,
                tagPDColor ForeColor, uint8_t pdRop3, CPDBrush* pCPDBrush);
// A region filled or framed with a brush under a two-operand operation.
int DrawRegion(PDGraphicContext* pGC, uint8_t DrawMode, int32_t Width, int32_t Height, tagPDColor BkColor,
               tagPDColor FrColor, uint8_t Rop2, CPDBrush* pBrush, CPDRegion* pRegion);
// Changes the clip of the context by the action; pRegion may be null or
// PDClipRemoveMarker().
int DrawClip(PDGraphicContext* pGC, uint8_t Action, CPDRegion* pRegion);

// What drawing records draw onto: the drawing library's rendering of one
// shape implements it, so the records reach the renderer without depending on
// the drawing library. Every result is true when the request was carried out.
#pragma once

#include "docshare/object/PDObject.h"

class CPDVector;
class CPDPen2;
class CPDBrush2;
class CPDMatrix;
class CPDRegion2;
class CPDBitmap2;

class IPDRendering {
public:
    virtual ~IPDRendering() = default;

    // Strokes (pen) and/or fills (brush) one vector.
    virtual bool DrawVector(const CPDVector* pVector, const CPDPen2* pPen, const CPDBrush2* pBrush,
                            const CPDMatrix* pMatrix, IPDPageContext* pPage) = 0;
    // Fills the region with the brush (action 0).
    virtual bool DrawRegion(unsigned char uAction, const CPDRegion2* pRegion, const CPDBrush2* pBrush,
                            const CPDMatrix* pMatrix, IPDPageContext* pPage) = 0;
    // Actions 0 to 5 leave the clip as it is; 6 resets it, 7 moves it by
    // the offset.
    virtual bool DrawClip(unsigned char uAction, const CPDRegion2* pRegion, const tagPDPoint& offset,
                          const CPDMatrix* pMatrix) = 0;
    // The bitmap's source rectangle onto the parallelogram of three corners.
    virtual bool DrawImage(const CPDBitmap2* pBitmap, const CPDMatrix* pMatrix, const tagPDPoint& UpperLeftPos,
                           const tagPDPoint& UpperRightPos, const tagPDPoint& LowerLeftPos,
                           const tagPDPoint& OrgPosition, const tagPDSize& OrgSize) = 0;
    // Modes 0 to 4 take the value itself in pMode (its low 8 bits), mode 5
    // the address of two signed 32-bit coordinates, mode 6 the address of
    // red, green, blue and alpha bytes.
    virtual bool SetDrawingMode(unsigned char uMode, void* pMode) = 0;
};

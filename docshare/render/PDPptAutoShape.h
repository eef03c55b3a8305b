// The autoshape dispatch: one preset autoshape of a page converted from
// twips to device pixels with its render records, then drawn by the
// geometry builder and painter of its type from a table of builders and
// painters (docshare/render/PDShapeDrawers.h): the freeform, polyline and
// picture entries are given theirs, the autoshape entry draws through the
// table set on its thread (the renderer entry, IPDPPT, sets the installed
// one, PDPptShapeDrawers, around each call).
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/object/PDObject.h"

#include <cstdint>

class CPDFillFormat;
class CPDStrokeLineFormat;
class CPDShadowFormat;
class CPDThreeDFormat;
class CPDDocument;
class CPDWbPage;
class CPDTextBox;
struct tagDMatrix;
struct tagPDShapeDrawers;

// Sets the table the autoshape entry draws through on this thread for as
// long as it lives, the one set before coming back after it. With no table
// set no shape that needs a builder or painter is drawn.
class CPDShapeDrawersScope {
public:
    explicit CPDShapeDrawersScope(const tagPDShapeDrawers& drawers);
    ~CPDShapeDrawersScope();
    CPDShapeDrawersScope(const CPDShapeDrawersScope&) = delete;
    CPDShapeDrawersScope& operator=(const CPDShapeDrawersScope&) = delete;

private:
    const tagPDShapeDrawers* m_pPrevious;
};

// 1 when the shape was handled (drawn, or nothing to draw), 0 on failure
// (no adjust array, or a geometry builder that gave no outline). The
// context's state is restored before returning; a hatch fill's distance in
// pixels is left in its fill format object.
uint8_t RenderPDShapeAutoShape(PDGraphicContext* pGC, uint8_t nAutoShapeType, uint8_t nAdjustmentsNum,
                               long* pAdjustmentsData, uint16_t nRotation, tagPDPoint struCentroid,
                               tagPDPoint struShapePosition, tagPDSize struShapeSize, uint8_t bHorizontalFlip,
                               uint8_t bVerticalFlip, CPDFillFormat* pCPDFillFormat,
                               CPDStrokeLineFormat* pCPDLineFormat, CPDShadowFormat* pCPDShadowFormat,
                               CPDThreeDFormat* pCPDThreeDFormat, CPDDocument* pDoc, CPDWbPage* pPage,
                               CPDTextBox* pCPDTextBox, tagPDSize* struShapeSizeOrgnl);

// A freeform: 0 for no points or no memory, else 1 (drawn, or nothing to
// draw). The matrix, when given, moves the points (it is converted in
// place to device pixels and radians; the caller's matrix keeps the
// converted values); the context's state is restored before returning.
uint8_t RenderPDShapeAutoFreeform(const tagPDShapeDrawers& d, PDGraphicContext* pGC, uint16_t nPointNum,
                                  const tagPDPoint16* pPointData, const uint8_t* pSegmentTypeData, uint16_t nRotation,
                                  tagPDPoint struCentroid, tagPDPoint struShapePosition, tagPDSize struShapeSize,
                                  uint8_t bHorizontalFlip, uint8_t bVerticalFlip, CPDFillFormat* pCPDFillFormat,
                                  CPDStrokeLineFormat* pCPDLineFormat, CPDShadowFormat* pCPDShadowFormat,
                                  CPDThreeDFormat* pCPDThreeDFormat, CPDDocument* pDoc, CPDWbPage* pPage,
                                  tagDMatrix* pDMatrix);

// A polyline: 0 for no memory, else 1. The matrix as for the freeform.
uint8_t RenderPDShapeAutoPolyline(const tagPDShapeDrawers& d, PDGraphicContext* pGC, uint16_t nPointNum,
                                  const tagPDPoint16* pPointData, uint16_t nRotation, tagPDPoint struCentroid,
                                  tagPDPoint struShapePosition, tagPDSize struShapeSize, uint8_t bHorizontalFlip,
                                  uint8_t bVerticalFlip, CPDStrokeLineFormat* pCPDLineFormat,
                                  CPDShadowFormat* pCPDShadowFormat, CPDThreeDFormat* pCPDThreeDFormat,
                                  CPDDocument* pDoc, tagDMatrix* pDMatrix);

// A picture shape: 0 when it has no picture, else 1. fTransparency is the
// whole picture's; pCentroid may be null (the box's middle).
class CPDShapePicture;
uint8_t RenderPDShapePicture(const tagPDShapeDrawers& d, PDGraphicContext* pGC, CPDShapePicture* pPicture,
                             tagPDPoint pos, tagPDSize size, CPDFillFormat* pFill, CPDStrokeLineFormat* pLine,
                             CPDShadowFormat* pShadow, CPDDocument* pDoc, CPDWbPage* pPage, float fTransparency,
                             int32_t nRotation, const tagPDPoint* pCentroid, uint8_t bHorizontalFlip,
                             uint8_t bVerticalFlip);

// The animation matrix applied to points in device pixels (see the freeform).
void PDPptApplyMatrix(HDC hDC, tagDMatrix* pMatrix, bool bXml, POINT* pts, DWORD n, POINT* pCentroid);

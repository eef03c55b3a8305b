// Strokes of shape outlines: the outline rotated and flattened, its
// arrowheads placed and drawn, split into the parallel lines of compound
// styles and the dashes of the line record, and drawn on the device
// context's X drawable. Coordinates are device pixels; results are 1 done
// (also when the record says there is no line) and 0 failed or refused.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/gdi/x11/PenBrush.h"
#include "docshare/model/PDPptRecords.h"

#include <cstdint>

BOOL StrokeWindowsPolygon(HDC hDC, const POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine,
                          float fRotation, const POINT* pCentroid);
BOOL StrokeWindowsPolygonEx(HDC hDC, const POINT* pPointData, DWORD nPointNum, tagPDPptLineFormatEx* pLine,
                            float fRotation, const POINT* pCentroid);
BOOL StrokeWindowsPolyline(HDC hDC, const POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine,
                           float fRotation, const POINT* pCentroid);
BOOL StrokeWindowsPolylineEx(HDC hDC, const POINT* pPointData, DWORD nPointNum, tagPDPptLineFormatEx* pLine,
                             float fRotation, const POINT* pCentroid);
BOOL StrokeWindowsRectangle(HDC hDC, RECT rtlRect, tagPDPptLineFormat* pLine, float fRotation,
                            const POINT* pCentroid);
BOOL StrokeWindowsRectangleEx(HDC hDC, RECT rtlRect, tagPDPptLineFormatEx* pLine, float fRotation,
                              const POINT* pCentroid);
BOOL StrokeWindowsRoundRect(HDC hDC, RECT rtlRect, DWORD nEllipseWidth, DWORD nEllipseHeight,
                            tagPDPptLineFormat* pLine, float fRotation, const POINT* pCentroid);
BOOL StrokeWindowsRoundRectEx(HDC hDC, RECT rtlRect, DWORD nEllipseWidth, DWORD nEllipseHeight,
                              tagPDPptLineFormatEx* pLine, float fRotation, const POINT* pCentroid);
BOOL StrokeWindowsEllipse(HDC hDC, RECT rtlRect, tagPDPptLineFormat* pLine, float fRotation, const POINT* pCentroid);
BOOL StrokeWindowsEllipseEx(HDC hDC, RECT rtlRect, tagPDPptLineFormatEx* pLine, float fRotation,
                            const POINT* pCentroid);
BOOL StrokeWindowsPies(HDC hDC, RECT rtlRect, POINT ptFirstRad, POINT ptSecondRad, tagPDPptLineFormat* pLine,
                       float fRotation, const POINT* pCentroid);
BOOL StrokeWindowsPiesEx(HDC hDC, RECT rtlRect, POINT ptFirstRad, POINT ptSecondRad, tagPDPptLineFormatEx* pLine,
                         float fRotation, const POINT* pCentroid);
BOOL StrokeWindowsChords(HDC hDC, RECT rtlRect, POINT ptFirstRad, POINT ptSecondRad, tagPDPptLineFormat* pLine,
                         float fRotation, const POINT* pCentroid);
BOOL StrokeWindowsChordsEx(HDC hDC, RECT rtlRect, POINT ptFirstRad, POINT ptSecondRad, tagPDPptLineFormatEx* pLine,
                           float fRotation, const POINT* pCentroid);
BOOL StrokeWindowsArc(HDC hDC, RECT rtlRect, POINT ptStart, POINT ptEnd, tagPDPptLineFormat* pLine, float fRotation,
                      const POINT* pCentroid, BOOL bIsClockwise);
BOOL StrokeWindowsArcEx(HDC hDC, RECT rtlRect, POINT ptStart, POINT ptEnd, tagPDPptLineFormatEx* pLine,
                        float fRotation, const POINT* pCentroid);
// A poly-Bezier of 1 + 3k control points.
BOOL StrokeWindowsBezier(HDC hDC, const POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine, BOOL bClosed,
                         float fRotation, const POINT* pCentroid);
BOOL StrokeWindowsBezierEx(HDC hDC, const POINT* pPointData, DWORD nPointNum, tagPDPptLineFormatEx* pLine,
                           BOOL bClosed, float fRotation, const POINT* pCentroid);

// The line strokers. A weight of magnitude below 1 is written back to the
// record as 1.0; a negative one, one above 1584 or NaN is refused. The
// plain stroker may move the first and last point of pPointData (the line
// ends pulled back under triangle arrowheads).
BOOL StrokeWindowsLine(HDC hDC, POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine, BOOL bClosed);
BOOL StrokeWindowsLineEx(HDC hDC, const POINT* pPointData, DWORD nPointNum, tagPDPptLineFormatEx* pLine,
                         BOOL bClosed);

// Below the weight check: the plain stroke of a line record (dash style -2
// is no line: the patterned stroke, which draws nothing) and of a
// poly-Bezier's control points (dash style -2: the patterned stroke, which
// flattens the curve and draws nothing). The dashed strokes draw the
// arrowheads (a Bezier's from its first and last control points, at the
// weight, no pull-back) and the parallel lines of the compound style (a
// Bezier's always as for an open outline); 0 for a compound style outside
// 1..5, the arrowheads drawn staying.
BOOL StrokeWindows9xLine(HDC hDC, POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine, BOOL bClosed);
BOOL StrokeWindows9xPatternedLine(HDC hDC, POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine,
                                  BOOL bClosed);
BOOL StrokeWindows9xDashLine(HDC hDC, POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine, BOOL bClosed);
BOOL StrokeWindows9xBezier(HDC hDC, POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine, BOOL bClosed);
BOOL StrokeWindows9xPatternedBezier(HDC hDC, POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine,
                                    BOOL bClosed);
BOOL StrokeWindows9xDashBezier(HDC hDC, POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine,
                               BOOL bClosed);

// The runs (drawn and skipped alternately) of a preset dash style 1..8 at
// unit width w: a new PDAllocMem list (none for the solid style 1, whose
// run count is 1) and the round-dot flag. 0 for any other style.
BOOL GetDashLineStyleData(int32_t nDashStyle, uint32_t w, uint32_t** ppRuns, int* pRunCount, BOOL* pRound);
// One line of a plain stroke in the width and colour, solid (run count 1)
// or dashed.
BOOL Dash9xSingleLine(HDC hDC, const POINT* pPointData, DWORD nPointNum, uint32_t nWidth, uint32_t crColor,
                      const uint32_t* pRuns, int nRunCount, BOOL bRound, BOOL bClosed);
// One part of a plain Bezier stroke in the width and colour: solid (run
// count 1) as one path of the path drawer, else dashed along the curve in
// the line attributes of the pen.
BOOL Dash9xSingleBezier(HDC hDC, const POINT* pPointData, DWORD nPointNum, uint32_t nWidth, uint32_t crColor,
                        const uint32_t* pRuns, int nRunCount, BOOL bRound);
// The custom dash of the extended record along the polyline.
BOOL DashLineEx(HDC hDC, const POINT* pPointData, DWORD nPointNum, BOOL bClosed, int32_t nDashType, int32_t nDots1,
                int32_t nDotsLen1, int32_t nDots2, int32_t nDotsLen2, int32_t nDistance);

// One arrowhead with its tip at ptEnd, turned toward ptEnd from ptStart,
// filled in the brush's colour. Codes 2..6 are sized by the weight and the
// length and width codes (1..3); codes 7..18 by the size in pixels that the
// width carries. 0 for a refused code or a failed mapping.
BOOL StrokeWindowsArrowhead(HDC hDC, POINT ptStart, POINT ptEnd, uint32_t nWeight, const tagTSBrush* pBrush,
                            int32_t nStyle, int32_t nLength, int32_t nWidth);
// The places and shortened ends of the arrowheads of an open extended
// line, drawn on the line's own copy of the points.
BOOL PlaceArrowheadsEx(HDC hDC, POINT* pPoints, int nPoints, const tagPDPptLineFormatEx* pLine, uint32_t nWeight);

uint8_t CalculateOffsetDirection(POINT ptStart, POINT ptEnd, uint8_t nMask);

// The pen record of the path drawer carries one byte of width.
inline uint8_t PDPenWidthByte(uint32_t w)
{
    return uint8_t(w > 255 ? 255 : w);
}

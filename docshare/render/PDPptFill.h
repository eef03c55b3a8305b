// Fills of closed outlines: the outline becomes an X region in device
// pixels, turned about a centre, which clips the fill of the record's type
// (solid and translucent colours, patterns; hatches draw nothing). Fill
// types whose fills are not part of this renderer yet draw nothing and
// report success. Results are 1 done and 0 failed.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/model/PDPptRecords.h"

#include <cstdint>

class PDGdipRegion;

// Fills the existing region by the record's type. ptPoint and szSize are
// the shape's bound, pPointData the outline (may be null), ptCentroid the
// centre of rotation; the region stays the caller's.
BOOL FillWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotationChord, POINT ptCentroid,
                       tagPDPptFillFormat* pFill, POINT* pPointData, DWORD nPointNum, uint8_t bHorizontalFlip,
                       uint8_t bVerticalFlip);
// The outline entries, in logical units unless the mapping mode is 1 (the
// polygon's points and centre are converted in place). A null centre
// turns about the bound's middle.
BOOL FillWindowsPolygon(HDC hDC, POINT* pPointData, DWORD nPointNum, POINT ptPoint, SIZE szSize,
                        tagPDPptFillFormat* pFill, float fRotation, const POINT* pCentroid, uint8_t bHorizontalFlip,
                        uint8_t bVerticalFlip);
BOOL FillWindowsPies(HDC hDC, RECT rtlBoundRect, POINT ptFirstRad, POINT ptSecondRad, POINT ptPoint, SIZE szSize,
                     tagPDPptFillFormat* pFill, float fRotation, const POINT* pCentroid, BOOL bIsClockwise,
                     uint8_t bHorizontalFlip, uint8_t bVerticalFlip);
BOOL FillWindowsArc(HDC hDC, RECT rtlBoundRect, POINT ptFirstRad, POINT ptSecondRad, POINT ptPoint, SIZE szSize,
                    tagPDPptFillFormat* pFill, float fRotation, const POINT* pCentroid, BOOL bIsClockwise,
                    uint8_t bHorizontalFlip, uint8_t bVerticalFlip);
BOOL FillWindowsChords(HDC hDC, RECT rtlBoundRect, POINT ptFirstRad, POINT ptSecondRad, POINT ptPoint, SIZE szSize,
                       tagPDPptFillFormat* pFill, float fRotation, const POINT* pCentroid, uint8_t bHorizontalFlip,
                       uint8_t bVerticalFlip);
BOOL FillWindowsEllipse(HDC hDC, RECT rtlBoundRect, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                        float fRotation, const POINT* pCentroid, uint8_t bHorizontalFlip, uint8_t bVerticalFlip);
BOOL FillWindowsRoundRect(HDC hDC, RECT rtlBoundRect, DWORD nEllipseWidth, DWORD nEllipseHeight, POINT ptPoint,
                          SIZE szSize, tagPDPptFillFormat* pFill, float fRotation, const POINT* pCentroid,
                          uint8_t bHorizontalFlip, uint8_t bVerticalFlip);
BOOL FillWindowsRectangle(HDC hDC, RECT rtlRect, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                          float fRotation, const POINT* pCentroid, uint8_t bHorizontalFlip, uint8_t bVerticalFlip);

// Region makers: new region handles (destroyed with DeleteObject) of the
// turned outlines, or 0. Their geometry is converted in place first unless
// the mapping mode is 1.
ULONG CreatePDPolygonRgn(HDC hDC, POINT* pPointData, DWORD nPointNum, int nPolyFillMode, float fRotation,
                         POINT* pCentroid);
ULONG CreatePolygonRegion(HDC hDC, POINT* pPointData, DWORD nPointNum, POINT ptPoint, SIZE szSize,
                          const tagPDPptFillFormat* pFill, float fRotation, const POINT* pCentroid);
ULONG CreatePDPieRgn(HDC hDC, RECT rtlBoundRect, POINT ptFirstRad, POINT ptSecondRad, float fRotation,
                     POINT* pCentroid);
ULONG CreatePDChordRgn(HDC hDC, RECT rtlBoundRect, POINT ptFirstRad, POINT ptSecondRad, float fRotation,
                       POINT* pCentroid);
ULONG CreatePDEllipticRgn(HDC hDC, RECT rtlBoundRect, float fRotation, POINT* pCentroid);
ULONG CreatePDRoundRectRgn(HDC hDC, RECT rtlBoundRect, DWORD nEllipseWidth, DWORD nEllipseHeight, float fRotation,
                           POINT* pCentroid);
ULONG CreatePDRectRgn(HDC hDC, RECT rtlRect, float fRotation, POINT* pCentroid);

BOOL SolidWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, const tagPDPptColorFill* pColorFill);
BOOL PatternWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize,
                          const tagPDPptPatternFill* pPatternFill);
BOOL PatternWindowsRegionEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                            POINT ptCentroid, const tagPDPptPatternFillEx* pPatternFill);
// Hatches are not drawn.
BOOL HatchWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, const tagPDPptHatchFill* pHatchFill);

// The region as a drawing-library region: the union of its rectangles;
// null for no region or when the library gives none. The caller deletes it.
PDGdipRegion* ConvertX11RegiontoGpRegion(ULONG hrgn);

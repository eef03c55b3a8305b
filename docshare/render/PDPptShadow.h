// Shadows of shapes, drawn before the shapes themselves: legacy shadows (a
// type 1..20 with an offset) as one or two shadow polygons, each filled then
// outlined as the autoshapes' polygon painter does a shape, and XML-style
// outer and inner shadows as regions painted translucent. Outlines come
// unrotated with the shape's rotation (radians) and centre, and its box.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/model/PDPptRecords.h"

#include <cstdint>

BOOL ShadowWindowsPolygon(HDC hDC, const POINT* pPointData, DWORD nPointNum, POINT ptPoint, SIZE szSize,
                          tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                          float fRotation, const POINT* pCentroid);
BOOL ShadowWindowsPolygonEx(HDC hDC, const POINT* pPointData, DWORD nPointNum, POINT ptPoint, SIZE szSize,
                            tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow,
                            float fRotation, const POINT* pCentroid);
BOOL ShadowWindowsRectangle(HDC hDC, RECT rtlRect, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                            tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, float fRotation,
                            const POINT* pCentroid);
BOOL ShadowWindowsEllipse(HDC hDC, RECT rtlRect, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                          tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, float fRotation,
                          const POINT* pCentroid);
BOOL ShadowWindowsEllipseEx(HDC hDC, RECT rtlRect, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                            tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow, float fRotation,
                            const POINT* pCentroid);
BOOL ShadowWindowsRoundRect(HDC hDC, RECT rtlRect, DWORD nEllipseWidth, DWORD nEllipseHeight, POINT ptPoint,
                            SIZE szSize, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                            tagPDPptShadowFormat* pShadow, float fRotation, const POINT* pCentroid);
BOOL ShadowWindowsRoundRectEx(HDC hDC, RECT rtlRect, DWORD nEllipseWidth, DWORD nEllipseHeight, POINT ptPoint,
                              SIZE szSize, tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine,
                              tagPDPptShadowFormat* pShadow, float fRotation, const POINT* pCentroid);
BOOL ShadowWindowsRoundCaption(HDC hDC, RECT rtlRect, DWORD nEllipseWidth, DWORD nEllipseHeight, POINT ptPoint,
                               SIZE szSize, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                               tagPDPptShadowFormat* pShadow, float fRotation, const POINT* pCentroid);
BOOL ShadowWindowsRoundCaptionEx(HDC hDC, RECT rtlRect, DWORD nEllipseWidth, DWORD nEllipseHeight, POINT ptPoint,
                                 SIZE szSize, tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine,
                                 tagPDPptShadowFormat* pShadow, float fRotation, const POINT* pCentroid);
BOOL ShadowWindowsPies(HDC hDC, RECT rtlRect, POINT ptFirstRad, POINT ptSecondRad, POINT ptPoint, SIZE szSize,
                       tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                       float fRotation, const POINT* pCentroid);
BOOL ShadowWindowsPiesEx(HDC hDC, RECT rtlRect, POINT ptFirstRad, POINT ptSecondRad, POINT ptPoint, SIZE szSize,
                         tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow,
                         float fRotation, const POINT* pCentroid);
BOOL ShadowWindowsChords(HDC hDC, RECT rtlRect, POINT ptFirstRad, POINT ptSecondRad, POINT ptPoint, SIZE szSize,
                         tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                         float fRotation, const POINT* pCentroid);
BOOL ShadowWindowsChordsEx(HDC hDC, RECT rtlRect, POINT ptFirstRad, POINT ptSecondRad, POINT ptPoint, SIZE szSize,
                           tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow,
                           float fRotation, const POINT* pCentroid);
BOOL ShadowWindowsArc(HDC hDC, RECT rtlRect, POINT ptFirstRad, POINT ptSecondRad, POINT ptPoint, SIZE szSize,
                      tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                      float fRotation, const POINT* pCentroid);
BOOL ShadowWindowsArcEx(HDC hDC, RECT rtlRect, POINT ptFirstRad, POINT ptSecondRad, POINT ptPoint, SIZE szSize,
                        tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow,
                        float fRotation, const POINT* pCentroid);
// Open lines cast no shadow.
BOOL ShadowWindowsPolyline(HDC hDC, const POINT* pPointData, DWORD nPointNum, POINT ptPoint, SIZE szSize,
                           tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, float fRotation,
                           const POINT* pCentroid);
BOOL ShadowWindowsBezier(HDC hDC, const POINT* pPointData, DWORD nPointNum, POINT ptPoint, SIZE szSize,
                         tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, BOOL bClosed, float fRotation,
                         const POINT* pCentroid);

// XML-style shadows: outer when XMLShadow.shadowType is '0', else inner.
BOOL WindowsRenderPolygonShadow(HDC hDC, const POINT* pPointData, DWORD nPointNum, POINT ptPoint, SIZE szSize,
                                tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                                float fRotation, const POINT* pCentroid);
BOOL WindowsRenderPolylineShadow(HDC hDC, const POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine,
                                 tagPDPptShadowFormat* pShadow, float fRotation, const POINT* pCentroid);

// The freeform painters' paths: runs of points, a region for the closed,
// fillable ones.
struct freeformData {
    POINT* pPDPointData;
    uint32_t nPDPointNum;
};
struct pathData {
    freeformData* pFreeformData;
    int32_t nFreeformCount;
    int32_t nDashStyle;  // -2: the path has no line
    uint32_t hRgn;
    POINT* pPointData;
    uint32_t nPointNum;
};
BOOL WindowsRenderFreeformShadow(HDC hDC, const pathData* pPaths, int32_t nPathCount, POINT ptPoint,
                                 const LONG* pSegmentTypes, SIZE szSize, tagPDPptFillFormat* pFill,
                                 tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, float fRotation,
                                 const POINT* pCentroid);

// Each of red, green and blue raised by 102, at most 255.
uint32_t GetAdjustedShadowColor(uint32_t crColor);
// Shadows of lines draw nothing.
BOOL StrokeShadowLine(HDC hDC, const POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine,
                      tagPDPptShadowFormat* pShadow, ULONG hRgn, BOOL bClosed);

// The legacy shadow outline: one or (types 13, 17, 18) two copies of
// nPointNum points, their number in *pCopies; null for another type or no
// memory. The caller frees it with free.
POINT* ShadowPoints(const POINT* pPointData, DWORD nPointNum, POINT ptPoint, SIZE szSize,
                    const tagPDPptShadowFormat* pShadow, float fRotation, const POINT* pCentroid, int* pCopies);

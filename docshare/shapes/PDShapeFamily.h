// The autoshape family: geometry builders (GetAdj...) that turn a shape's
// box, adjust values and flips into outline points or corner sizes, and
// painters (WindowsPlay...) that lay down a shape's shadow, fill and
// outline through the presentation renderer's helpers. PDShapeFamilyDrawers
// gives them as the renderer's table (PDShapeDrawers.h), which the viewer
// installs (PDPptInstallShapeDrawers).
#pragma once

#include "docshare/render/PDPptPictureFile.h"
#include "docshare/render/PDShapeDrawers.h"

#include <cstdint>

// The renderer's table filled with every builder and painter of the family.
tagPDShapeDrawers PDShapeFamilyDrawers();

// Half away from zero, held to 32 bits.
int32_t PDShapeRound(double v);

// True when the shape carries at least nNeeded adjust values; otherwise a
// trace line names the shape and the builder gives no geometry.
bool PDShapeHasAdjust(const char* pszShape, uint8_t nAdj, const float* pAdj, uint8_t nNeeded);

// The dispatcher and the outline builders of the basic polygons.
tagPDPoint* GetAdjPolygon(uint8_t nType, PD_ADJ_COMMON, DWORD* pPointNum, SIZE* pOrgnl);
tagPDPoint* GetAdjParallelogram(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjTrapezoid(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjDiamond(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjOctagon(PD_ADJ_COMMON, DWORD* pPointNum, SIZE* pOrgnl);
tagPDPoint* GetAdjIsoscelesTriangle(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjRightTriangle(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjHexagon(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjCross(PD_ADJ_COMMON, DWORD* pPointNum, SIZE* pOrgnl);
tagPDPoint* GetAdjRegularPentagon(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjLightingBoltPolygon(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjRectangularCallout(PD_ADJ_COMMON, DWORD* pPointNum);
// The rounded callout's pointer triangle and the cloud callout's three
// bubbles (largest first); nothing draws them.
tagPDPoint* GetAdjRoundedRectangularCallout(PD_ADJ_COMMON);
void GetAdjCloudCallout(PD_ADJ_COMMON, tagPDRect* pBubble1, tagPDRect* pBubble2, tagPDRect* pBubble3);
// The oval callout's pointer: three points, all zero (nothing draws it).
tagPDPoint* GetAdjOvalCallout(PD_ADJ_COMMON);
// The rounded, oval and cloud callouts and the balloon draw nothing.
BOOL WindowsPlayRoundedRectangularCallout(HDC hDC, PD_PLAY_COMMON);
BOOL WindowsPlayOvalCallout(HDC hDC, PD_PLAY_COMMON);
BOOL WindowsPlayCloudCallout(HDC hDC, PD_PLAY_COMMON);
BOOL WindowsPlayBalloon(HDC hDC, PD_PLAY_COMMON);
tagPDPoint* GetAdjDecision(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjData(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjPreparation(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjManualInput(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjManualOperation(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjOffpageConnector(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjCard(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjCollate(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjExtract(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjMerge(PD_ADJ_COMMON, DWORD* pPointNum);

// Block arrows and arrow callouts.
tagPDPoint* GetAdjRightArrow(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjLeftArrow(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjUpArrow(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjDownArrow(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjLeftRightArrow(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjUpDownArrow(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjQuadArrow(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjLeftRightUpArrow(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjLeftUpArrow(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjBentUpArrow(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjNotchedRightArrow(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjPentagon(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjChevron(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjRightArrowCallout(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjLeftArrowCallout(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjUpArrowCallout(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjDownArrowCallout(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjLeftRightArrowCallout(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjUpDownArrowCallout(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjQuadArrowCallout(PD_ADJ_COMMON, DWORD* pPointNum);
// Stars and explosions.
tagPDPoint* GetAdj4PointStar(PD_ADJ_COMMON, DWORD* pPointNum, SIZE* pOrgnl);
tagPDPoint* GetAdj5PointStar(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdj8PointStar(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdj16PointStar(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdj24PointStar(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdj32PointStar(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjExplosion1(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjExplosion2(PD_ADJ_COMMON, DWORD* pPointNum);

// Corner sizes, insets and arc points.
void GetAdjRoundRect(uint8_t nType, PD_ADJ_COMMON, DWORD* pEllipseWidth, DWORD* pEllipseHeight, SIZE* pOrgnl);
void GetAdjBevel(uint8_t nType, PD_ADJ_COMMON, DWORD* pDistance);
void GetAdjArc(PD_ADJ_COMMON, tagPDRect* pEllipse, tagPDPoint* pStart, tagPDPoint* pEnd);

// Depths and corner sizes of the shaded and bracketed shapes.
void GetAdjCube(PD_ADJ_COMMON, tagPDRect* pBase, int32_t* pWidth, int32_t* pHeight, SIZE* pOrgnl);
void GetAdjCan(PD_ADJ_COMMON, tagPDRect* pEllipse, int32_t* pHeight);
void GetAdjDoubleBracket(PD_ADJ_COMMON, int32_t* pEllipseWidth, int32_t* pEllipseHeight, SIZE* pOrgnl);
void GetAdjDoubleBrace(PD_ADJ_COMMON, int32_t* pEllipseWidth, int32_t* pEllipseHeight, SIZE* pOrgnl);
void GetAdjPlaque(PD_ADJ_COMMON, int32_t* pEllipseWidth, int32_t* pEllipseHeight, SIZE* pOrgnl);
void GetAdjSingleBracket(uint8_t nType, PD_ADJ_COMMON, int32_t* pEllipseWidth, int32_t* pEllipseHeight);
void GetAdjSingleBrace(uint8_t nType, PD_ADJ_COMMON, int32_t* pEllipseWidth, int32_t* pEllipseHeight,
                       int32_t* pHeight);

// The common painters.
BOOL WindowsPlayPolygon(HDC hDC, DWORD nPointNum, POINT* pPointData, PD_PLAY_COMMON);
BOOL WindowsPlayPolygonEx(HDC hDC, DWORD nPointNum, POINT* pPointData, PD_PLAY_COMMON_EX);
BOOL WindowsPlayPolygon2Ex(HDC hDC, DWORD nPointNum, POINT* pPointData, PD_PLAY_COMMON_EX);
BOOL WindowsPlayRectangle(HDC hDC, RECT rtlRect, PD_PLAY_COMMON);
BOOL WindowsPlayRectangleEx(HDC hDC, RECT rtlRect, PD_PLAY_COMMON_EX);
BOOL WindowsPlayRoundRectangle(HDC hDC, RECT rtlRect, DWORD nEllipseWidth, DWORD nEllipseHeight, PD_PLAY_COMMON);
BOOL WindowsPlayRoundRectangleEx(HDC hDC, RECT rtlRect, DWORD nEllipseWidth, DWORD nEllipseHeight,
                                 PD_PLAY_COMMON_EX);

// Ellipses and the pieces of one.
BOOL WindowsPlayEllipse(HDC hDC, RECT rtlEllipse, PD_PLAY_COMMON);
BOOL WindowsPlayEllipseEx(HDC hDC, RECT rtlEllipse, PD_PLAY_COMMON_EX);
BOOL WindowsPlayArc(HDC hDC, RECT rtlEllipse, POINT ptStart, POINT ptEnd, PD_PLAY_COMMON, BOOL bIsClockwise);
BOOL WindowsPlayArcEx(HDC hDC, RECT rtlEllipse, POINT ptStart, POINT ptEnd, PD_PLAY_COMMON_EX);
BOOL WindowsPlayPie(HDC hDC, RECT rtlEllipse, POINT ptStart, POINT ptEnd, PD_PLAY_COMMON);
BOOL WindowsPlayPieEx(HDC hDC, RECT rtlEllipse, POINT ptStart, POINT ptEnd, PD_PLAY_COMMON_EX);
BOOL WindowsPlayChord(HDC hDC, RECT rtlEllipse, POINT ptStart, POINT ptEnd, PD_PLAY_COMMON);
BOOL WindowsPlayChordEx(HDC hDC, RECT rtlEllipse, POINT ptStart, POINT ptEnd, PD_PLAY_COMMON_EX);

// Shaded shapes.
BOOL WindowsPlayCan(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);
BOOL WindowsPlayCube(HDC hDC, RECT rtlBase, DWORD nWidth, DWORD nHeight, PD_PLAY_COMMON);
BOOL WindowsPlayCubeXML(HDC hDC, RECT rtlBase, DWORD nWidth, DWORD nHeight, PD_PLAY_COMMON);
BOOL WindowsPlayBevel(HDC hDC, DWORD nDistance, PD_PLAY_COMMON, SIZE* pOrgnl);
BOOL WindowsPlayFoldedCorner(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);
// The folded corner's body (the box with the corner cut) as the plain
// painter draws it; nothing draws through it.
tagPDPoint* GetAdjFoldedCorner(PD_ADJ_COMMON, DWORD* pPointNum);
BOOL WindowsPlayFoldedCornerXML(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);

// Brackets, braces and the plaque.
BOOL WindowsPlayDoubleBracket(HDC hDC, DWORD nEllipseWidth, DWORD nEllipseHeight, PD_PLAY_COMMON);
BOOL WindowsPlayDoubleBrace(HDC hDC, DWORD nEllipseWidth, DWORD nEllipseHeight, PD_PLAY_COMMON);
BOOL WindowsPlayPlaque(HDC hDC, DWORD nEllipseWidth, DWORD nEllipseHeight, PD_PLAY_COMMON);
BOOL WindowsPlaySingleBracket(HDC hDC, DWORD nEllipseWidth, DWORD nEllipseHeight, PD_PLAY_COMMON);
BOOL WindowsPlaySingleBrace(HDC hDC, DWORD nEllipseWidth, DWORD nEllipseHeight, DWORD nHeight, PD_PLAY_COMMON);
BOOL WindowsPlaySingleBraceXML(HDC hDC, DWORD nEllipseWidth, DWORD nEllipseHeight, DWORD nHeight, PD_PLAY_COMMON);

// Line callouts and captions.
tagPDPoint* GetAdjPolyPolyline(uint8_t nType, PD_ADJ_COMMON, DWORD** ppPointNum, DWORD* pCount);
void GetAdjCaption(uint8_t nType, PD_ADJ_COMMON, DWORD* pEllipseWidth, DWORD* pEllipseHeight);
BOOL WindowsPlayBorderCallout(HDC hDC, POINT* pPolyPolyline, DWORD* pPolylineNum, DWORD nCount, PD_PLAY_COMMON);
BOOL WindowsPlayBorderCalloutEx(HDC hDC, POINT* pPolyPolyline, DWORD* pPolylineNum, DWORD nCount, PD_PLAY_COMMON_EX);
BOOL WindowsPlayNoBorderCallout(HDC hDC, POINT* pPolyPolyline, DWORD* pPolylineNum, DWORD nCount, PD_PLAY_COMMON);
BOOL WindowsPlayNoBorderCalloutEx(HDC hDC, POINT* pPolyPolyline, DWORD* pPolylineNum, DWORD nCount,
                                  PD_PLAY_COMMON_EX);
BOOL WindowsPlayBorderCaption(HDC hDC, POINT* pPolyPolyline, DWORD* pPolylineNum, DWORD nCount, PD_PLAY_COMMON);
BOOL WindowsPlayBorderCaptionEx(HDC hDC, POINT* pPolyPolyline, DWORD* pPolylineNum, DWORD nCount, PD_PLAY_COMMON_EX);
// The rounded caption's box: shadow, then fill and outline unless a 3-D
// preset is set.
BOOL WindowsPlayRoundCaption(HDC hDC, RECT rtlRect, DWORD nEllipseWidth, DWORD nEllipseHeight, PD_PLAY_COMMON);
BOOL WindowsPlayRoundCaptionEx(HDC hDC, RECT rtlRect, DWORD nEllipseWidth, DWORD nEllipseHeight, PD_PLAY_COMMON_EX);
BOOL WindowsPlayRoundedCaption(HDC hDC, POINT* pPolyPolyline, DWORD* pPolylineNum, DWORD nCount, DWORD nEllipseWidth,
                               DWORD nEllipseHeight, PD_PLAY_COMMON);
BOOL WindowsPlayRoundedCaptionEx(HDC hDC, POINT* pPolyPolyline, DWORD* pPolylineNum, DWORD nCount,
                                 DWORD nEllipseWidth, DWORD nEllipseHeight, PD_PLAY_COMMON_EX);

// The measure and the connectors' paths (16-bit points that wrap).
tagPDPoint* GetAdjMeasure(PD_ADJ_COMMON, float fRotation, DWORD* pPointNum);
BOOL WindowsPlayMeasure(HDC hDC, DWORD nPointNum, POINT* pPointData, float fRotation, POINT ptCentroid,
                        POINT ptPosition, SIZE szSize, BOOL bHorizontalFlip, BOOL bVerticalFlip,
                        tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D);
BOOL WindowsPlayMeasureEx(HDC hDC, DWORD nPointNum, POINT* pPointData, float fRotation, POINT ptCentroid,
                          POINT ptPosition, SIZE szSize, BOOL bHorizontalFlip, BOOL bVerticalFlip,
                          tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D);
tagPDPoint16* GetAdjStraightConnector(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint16* GetAdjElbowConnector(PD_ADJ_COMMON, float fRotation, DWORD* pPointNum);

// Open lines: the leader of callouts, inner strokes of flowchart symbols.
BOOL WindowsPlayPolyline(HDC hDC, DWORD nPointNum, POINT* pPointData, float fRotation, POINT ptCentroid,
                         POINT ptPosition, SIZE szSize, BOOL bHorizontalFlip, BOOL bVerticalFlip,
                         tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D);
BOOL WindowsPlayPolylineEx(HDC hDC, DWORD nPointNum, POINT* pPointData, float fRotation, POINT ptCentroid,
                           POINT ptPosition, SIZE szSize, BOOL bHorizontalFlip, BOOL bVerticalFlip,
                           tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D);

// Flowchart symbols drawn from their box alone.
BOOL WindowsPlayPredefinedProcess(HDC hDC, PD_PLAY_COMMON);
BOOL WindowsPlayInternalStorage(HDC hDC, PD_PLAY_COMMON);
BOOL WindowsPlayInternalStorageXML(HDC hDC, PD_PLAY_COMMON);
BOOL WindowsPlayDocument(HDC hDC, PD_PLAY_COMMON);
BOOL WindowsPlayMultidocument(HDC hDC, PD_PLAY_COMMON);
BOOL WindowsPlayPunchedTape(HDC hDC, PD_PLAY_COMMON);
BOOL WindowsPlaySummingJunction(HDC hDC, PD_PLAY_COMMON);
BOOL WindowsPlayOr(HDC hDC, PD_PLAY_COMMON);
BOOL WindowsPlaySort(HDC hDC, PD_PLAY_COMMON);
BOOL WindowsPlayStoredData(HDC hDC, PD_PLAY_COMMON);
BOOL WindowsPlayDelay(HDC hDC, PD_PLAY_COMMON);
BOOL WindowsPlaySequentialAccessStorage(HDC hDC, PD_PLAY_COMMON);
BOOL WindowsPlayMagneticDisk(HDC hDC, PD_PLAY_COMMON);
BOOL WindowsPlayDirectAccessStorage(HDC hDC, PD_PLAY_COMMON);
BOOL WindowsPlayDisplay(HDC hDC, PD_PLAY_COMMON);

// The donut, moon, heart, sun and smiley face.
void GetAdjSmileyFace(PD_ADJ_COMMON, tagPDRect* pFace, tagPDRect* pLeftEye, tagPDRect* pRightEye, tagPDRect* pMouth,
                      tagPDPoint* pMouthStart, tagPDPoint* pMouthEnd);
BOOL WindowsPlaySmileyFace(HDC hDC, RECT rtlFace, RECT rtlLeftEye, RECT rtlRightEye, RECT rtlMouth,
                           POINT ptMouthStart, POINT ptMouthEnd, PD_PLAY_COMMON);
void GetAdjMoon(PD_ADJ_COMMON, int32_t* pLength);
BOOL WindowsPlayMoon(HDC hDC, DWORD nLength, PD_PLAY_COMMON);
BOOL WindowsPlayHeartPolygon(HDC hDC, PD_PLAY_COMMON);
BOOL WindowsPlaySun(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);
BOOL WindowsPlayBlockArc(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);
// The sun's disc ends and rays, and the block arc's ring, as their painters
// draw them; nothing draws through them.
tagPDPoint* GetAdjSun(PD_ADJ_COMMON, DWORD* pPointNum);
tagPDPoint* GetAdjBlockArc(PD_ADJ_COMMON, DWORD* pPointNum);
void GetAdjNoSymbol(PD_ADJ_COMMON, tagPDRect* pExternal, tagPDRect* pInternal, float* pAngle);
BOOL WindowsPlayNoSymbol(HDC hDC, RECT rtlExternal, RECT rtlInternal, float fAngle, PD_PLAY_COMMON,
                         float fAdjustRatio);
void GetAdjDonut(PD_ADJ_COMMON, tagPDRect* pExternal, tagPDRect* pInternal);
BOOL WindowsPlayDonut(HDC hDC, RECT rtlExternal, RECT rtlInternal, PD_PLAY_COMMON);

// Freeforms. The flattening rules: PLAIN for the single-path painter (any
// non-zero code may start a curve), XML for the sub-paths of newer
// documents (code 1 starts a curve, 6 ends the list, others are skipped),
// EX under the extended line style (every non-zero code starts a curve;
// the polyline closes on its first point). The polyline is a new PDAllocMem
// array (null and 0 for an empty list); 0 when a curve or the polyline
// cannot be made.
enum { PD_FREEFORM_PLAIN = 0, PD_FREEFORM_XML = 1, PD_FREEFORM_EX = 2 };
BOOL PDFlattenFreeform(int nKind, DWORD nPointNum, const POINT* pPointData, const LONG* pSegmentTypeData,
                       POINT** ppPolyline, DWORD* pPolylineNum);

// One path of a newer document's list: its 7 at nStart, its points from
// nFirst (nStart + 4) up to its 8 at nEnd, and the entries that take its
// outline and its fill away.
struct tagPDFreeformPath {
    DWORD nStart;
    DWORD nFirst;
    DWORD nEnd;
    bool bNoLine;
    bool bNoFill;
};
// The complete paths of the list, at most nMax, in order. The walk ends at
// the first bad marker: an 8 with no 7 open, a 7 whose four leading
// entries run past the list, a 7 met before the open path's 8, or a path
// left open at the end; the paths before it are kept.
DWORD PDWalkFreeformPaths(DWORD nPointNum, const LONG* pSegmentTypeData, tagPDFreeformPath* pPaths, DWORD nMax);
// The sub-paths of a path: split at every code 2 after its first point.
DWORD PDFreeformSubPathCount(const tagPDFreeformPath& path, const LONG* pSegmentTypeData);
DWORD PDFreeformSubPathEnd(const LONG* pSegmentTypeData, DWORD nBegin, DWORD nEnd);

BOOL WindowsPlayFreeform(HDC hDC, DWORD nPointNum, POINT* pPointData, LONG* pSegmentTypeData, PD_PLAY_COMMON);
BOOL WindowsPlayFreeformEx(HDC hDC, DWORD nPointNum, POINT* pPointData, LONG* pSegmentTypeData, PD_PLAY_COMMON_EX);
BOOL WindowsPlayFreeformV2(HDC hDC, DWORD nPointNum, POINT* pPointData, LONG* pSegmentTypeData, PD_PLAY_COMMON);
BOOL WindowsPlayFreeformExV2(HDC hDC, DWORD nPointNum, POINT* pPointData, LONG* pSegmentTypeData, PD_PLAY_COMMON_EX);
// The sub-path builders of the multi-path painters: the flattened polyline
// (the caller's, freed with PDFreeMem) and the fill region (the caller's
// too), nothing drawn except, for the extended one, the legacy shadow. The
// plain one mirrors the points in place about the centre by the flips.
BOOL WindowsPlayFreeformXML(HDC hDC, DWORD nPointNum, POINT* pPointData, LONG* pSegmentTypeData, PD_PLAY_COMMON,
                            POINT** pPDPolyLine, DWORD* nPDPolyNum, ULONG* hFillRgn);
BOOL WindowsPlayFreeformExXML(HDC hDC, DWORD nPointNum, POINT* pPointData, LONG* pSegmentTypeData, PD_PLAY_COMMON_EX,
                              POINT** pPDPolyLine, DWORD* nPDPolyNum, ULONG* hFillRgn);

// Picture shapes: background fill and border, then the picture scaled so
// that with its crops cut off it fills the box, its colour mode, brightness
// and contrast applied, turned and clipped to the turned box (PNG data goes
// to the image engine's drawing module). 0 when the picture cannot be drawn
// (after the background and border), else 1.
BOOL WindowsPlayPicture(HDC hDC, tagPDPptShapePicture* pPicture, POINT ptPosition, SIZE szSize,
                        tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                        float fTransparency, float fRotation, POINT* pCentroid, uint8_t bIsChangingContrast,
                        uint8_t bHorizontalFlip, uint8_t bVerticalFlip);
BOOL WindowsPlayPictureEx(HDC hDC, tagPDPptShapePicture* pPicture, POINT ptPosition, SIZE szSize,
                          tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow,
                          float fTransparency, float fRotation, POINT* pCentroid);
// Media shapes (sound and video clips) draw nothing; nothing calls these.
BOOL WindowsPlayMedia(HDC hDC, tagPDPptShapeMedia* pMedia, POINT ptPosition, SIZE szSize, tagPDPptFillFormat* pFill,
                      tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow);
BOOL WindowsPlayMediaEx(HDC hDC, tagPDPptShapeMedia* pMedia, POINT ptPosition, SIZE szSize,
                        tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow);

// Gradient fills: colour ramps (two colours, one colour towards black or
// white, 24 built-in presets) drawn as bands of X lines and shrinking
// rings (fill types 3 and 9); the XML gradients of fill type 13 through the
// drawing library's line and path brushes, or, for gradients that follow
// the outline, by the own rasteriser over an X image. Results are 1 done
// and 0 failed; the regions stay the caller's.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/gdi/gdiplus/PDGdipFlat.h"
#include "docshare/model/PDPptRecords.h"

#include <X11/Xlib.h>

#include <cstdint>

// ---- colour ramps ----

// One segment of a ramp: its start colour, the change of each channel over
// the segment and the segment's share of the ramp's length.
struct tagPDPresetFillData {
    tagPDColor crColor;
    int32_t nDRed;
    int32_t nDGreen;
    int32_t nDBlue;
    float fCount;
};

// The ramp of nColorNums colours (at least 1) from the segments, in 8.8
// fixed point, and the transparency ramp from fStart to fEnd. Entries no
// step reaches keep what the buffer held; a segment of no step writes
// nothing. 0 for a null pointer.
int RepairPresetData(tagPDColor* pcrFillColor, float* pfTransparency, int32_t nColorNums, float fStartTransparency,
                     float fEndTransparency, const tagPDPresetFillData* pSegments, int32_t nSegments);
// The built-in preset 1 to 24; 0 for a null array or any other number.
int RepairPresetFillData(tagPDColor* pcrFillColor, float* pfTransparency, uint32_t nFillNums,
                         float fStartTransparency, float fEndTransparency, uint32_t nPresetGradientType);
// The ramps of the legacy and extended gradient records; 0 for a colour
// type they do not know.
int RepairOldVersonGradientData(tagPDColor* pcrFillColor, float* pfFillTransparency, uint32_t nFillNums,
                                const tagPDPptGradientFill* pGradient);
int RepairGradientData(tagPDColor* pcrFillColor, float* pfFillTransparency, uint32_t nFillNums,
                       const tagPDPptGradientFillEx* pGradient);

// ---- band gradients (fill types 3 and 9) ----

// The shape's bound, its rotation and centre; the outline is needed by
// style 9 (from the outline to the centre) only.
BOOL GradientWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                           POINT ptCentroid, const tagPDPptGradientFill* pGradient, const POINT* pPointData,
                           DWORD nPointNum);
// Styles 1 to 7 and 9 drawn (GradientWindowsRegionExPPT); 17 to 22
// succeed undrawn (GradientWindowsRegionExSO); others fail.
BOOL GradientWindowsRegionEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                             POINT ptCentroid, const tagPDPptGradientFillEx* pGradient, const POINT* pPointData,
                             DWORD nPointNum);
BOOL GradientWindowsRegionExPPT(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                                POINT ptCentroid, const tagPDPptGradientFillEx* pGradient, const POINT* pPointData,
                                DWORD nPointNum);
// The second family's region entry (styles 17 to 22, 0 for any other):
// the whole output under the region's clip in the end colour (style 18)
// or the start colour, then linear (17) or axial (18) lines, the other
// shapes drawing nothing. Nothing calls it.
BOOL GradientExWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                             POINT ptCentroid, const tagPDPptGradientFillEx* pGradient, const POINT* pPointData,
                             DWORD nPointNum);
// Lines 2 pixels wide along the record's angle (tenths of a degree), laid
// side by side across the bound from its leading side over the share
// 1 - border / 100 of its extent, from the start to the end colour
// (bLinear) or to the end colour in the middle and back; the angle and the
// bound turn with the shape when the record says so. 0 without a record
// or a target.
BOOL GradientExLinearAxial(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                           POINT ptCentroid, const tagPDPptGradientFillEx* pGradient, BOOL bLinear);
// The second family of extended styles and its shapes draw nothing: 1.
BOOL GradientWindowsRegionExSO(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                               POINT ptCentroid, const tagPDPptGradientFillEx* pGradient, const POINT* pPointData,
                               DWORD nPointNum);
BOOL GradientExRadial(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian, POINT ptCentroid,
                      const tagPDPptGradientFillEx* pGradient);
BOOL GradientExEllipsoid(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian, POINT ptCentroid,
                         const tagPDPptGradientFillEx* pGradient);
BOOL GradientExSquare(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian, POINT ptCentroid,
                      const tagPDPptGradientFillEx* pGradient);
BOOL GradientExRectangular(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian,
                           POINT ptCentroid, const tagPDPptGradientFillEx* pGradient);

// One style of band gradient in a ramp of nColorNums entries over the
// bound, by its variant (1 to 4), on the context's X output under the
// region's clip; a negative width or height turns the variant over. 0 for
// a null ramp or an unknown variant. The transparency ramp is not used.
BOOL FillWithHorizontalGradientEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateChord,
                                  POINT ptCenroid, int32_t nGradientVariants, const tagPDColor* pcrFillColor,
                                  const float* pfFillTransparency, int32_t nColorNums);
BOOL FillWithVerticalGradientEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateChord,
                                POINT ptCenroid, int32_t nGradientVariants, const tagPDColor* pcrFillColor,
                                const float* pfFillTransparency, int32_t nColorNums);
BOOL FillWithDiaUpGradientEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateChord,
                             POINT ptCenroid, int32_t nGradientVariants, const tagPDColor* pcrFillColor,
                             const float* pfFillTransparency, int32_t nColorNums);
BOOL FillWithDiaDownGradientEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateChord,
                               POINT ptCenroid, int32_t nGradientVariants, const tagPDColor* pcrFillColor,
                               const float* pfFillTransparency, int32_t nColorNums);
BOOL FillWithCorneGradientEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateChord,
                             POINT ptCenroid, int32_t nGradientVariants, const tagPDColor* pcrFillColor,
                             const float* pfFillTransparency, int32_t nColorNums);
BOOL FillWithCenterGradientEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateChord,
                              POINT ptCenroid, int32_t nGradientVariants, const tagPDColor* pcrFillColor,
                              const float* pfFillTransparency, int32_t nColorNums);
BOOL FillWithCustomCenterGradientEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateChord,
                                    POINT ptCenroid, int32_t nGradientVariants, const tagPDColor* pcrFillColor,
                                    const float* pfFillTransparency, int32_t nColorNums, const POINT* pPointData,
                                    DWORD nPointNum);

// The drawers under the variants, over the bound as given: nOrder 1 reads
// the ramp from its first colour, 0 from its last. 0 for a null ramp, a
// context that cannot draw, or a turned copy that cannot be made.
BOOL FillHorizontalEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian, POINT ptCenroid,
                      const tagPDColor* pcrFillColors, int32_t nNumColors, int32_t nOrder);
BOOL FillVerticalEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian, POINT ptCenroid,
                    const tagPDColor* pcrFillColors, int32_t nNumColors, int32_t nOrder);
BOOL FillDiaUpEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian, POINT ptCenroid,
                 int32_t nDiaDistance, const tagPDColor* pcrFillColors, int32_t nNumColors, int32_t nOrder);
BOOL FillDiaDownEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian, POINT ptCenroid,
                   int32_t nDiaDistance, const tagPDColor* pcrFillColors, int32_t nNumColors, int32_t nOrder);
BOOL FillCorneEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian, POINT ptCenroid,
                 const tagPDColor* pcrFillColors, int32_t nNumColors, int32_t nOrder, unsigned char nFillDirect);
BOOL FillCenterEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotateRadian, POINT ptCenroid,
                  const tagPDColor* pcrFillColors, int32_t nNumColors, int32_t nOrder);
BOOL FillCustomCenterEx(HDC hDC, ULONG hFillRgn, const POINT* pPointData, DWORD nPointNum, POINT ptPoint,
                        SIZE szSize, float fRotateRadian, POINT ptCenroid, const tagPDColor* pcrFillColors,
                        int32_t nNumColors, int32_t nOrder);

// Where a band gradient's strokes go: each is a line (two points) or a
// closed ring in one entry of the ramp, at a width in pixels.
class PDPptBandSink {
public:
    virtual ~PDPptBandSink() = default;
    // nWidth 0: drawn with the line attributes already in place.
    virtual void Stroke(const POINT* pts, int nPoints, int32_t nEntry, int nWidth) = 0;
};

// The strokes of a band gradient of the style and variant over the bound
// for a ramp of nColors entries, handed to the sink in drawing order
// (what the fills draw). 0 for an unknown style or variant, or style 9
// without an outline.
BOOL PDPptLayBandGradient(int32_t nStyle, int32_t nVariant, POINT ptPoint, SIZE szSize, float fRotateRadian,
                          POINT ptCentroid, int32_t nColors, const POINT* pPointData, DWORD nPointNum,
                          PDPptBandSink& sink);

// The ramp length of a band gradient over a bound: one entry per pixel of
// the longer side, held to what a drawable can show.
int32_t PDPptBandRampLength(SIZE szSize);

// ---- XML gradients (fill type 13) ----

// Draws through the drawing library when it is loaded (linear 17, radial
// 19, rectangular 22; 23 follows the outline with the own rasteriser);
// without it the record goes to the band fills as an extended record.
BOOL GradientXmlWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotation,
                              POINT ptCentroid, const tagPDPptXMLGradFill* pGradient, const POINT* pPointData,
                              DWORD nPointNum, uint8_t bHorizontalFlip, uint8_t bVerticalFlip);

// The fills under the entry, taking its parameters in its order: 1 drawn,
// 0 for a null record or one without stops. The library's three (under
// the fill region's clip) do not read the outline; the outline fill draws
// with the own rasteriser under the clip in force, without the flips.
BOOL GradientLinearFill(HDC, ULONG, POINT, SIZE, float, POINT, const tagPDPptXMLGradFill*, const POINT*, DWORD, uint8_t,
                        uint8_t);
BOOL GradientRadialFill(HDC, ULONG, POINT, SIZE, float, POINT, const tagPDPptXMLGradFill*, const POINT*, DWORD, uint8_t,
                        uint8_t);
BOOL GradientRectangularFill(HDC, ULONG, POINT, SIZE, float, POINT, const tagPDPptXMLGradFill*, const POINT*, DWORD,
                             uint8_t, uint8_t);
BOOL GradientPathFill(HDC, ULONG, POINT, SIZE, float, POINT, const tagPDPptXMLGradFill*, const POINT*, DWORD, uint8_t,
                      uint8_t);
// A fill of the set, as the entry hands the record on.
using PDPptXmlFill = decltype(GradientLinearFill);

// The record's stops as the library's blend: sorted by position (ascending
// for linear gradients, descending for the others, whose positions are
// inverted), padded with 0.0 and 1.0 ends when the first or last stop lies
// inside. False for no stops or no memory; the arrays go back with
// PDFreeMem.
bool PDPptXmlBlend(const tagPDPptXMLGradFill* pGradient, bool bDescending, uint32_t** ppColors, float** ppPositions,
                   uint16_t* pCount);
// One ARGB colour, or one position, per stop in stop order, in a new
// PDAllocMem array; at most 32767 stops (the sorts index with 16-bit
// signed values). False for a null record, no stops or no memory.
bool GenerateColorArr(const tagPDPptXMLGradFill* pGradient, uint32_t** ppColors, uint16_t* pCount);
bool GeneratePositionArr(const tagPDPptXMLGradFill* pGradient, uint16_t** ppPositions, uint16_t* pCount);
// Sorts positions and their colours together between the two indices,
// ascending or descending, by in-place partition.
void QuickSort(uint16_t* pPositions, uint32_t* pColors, int16_t nFirst, int16_t nLast);
void ReverseQuickSort(uint16_t* pPositions, uint32_t* pColors, int16_t nFirst, int16_t nLast);
// The ascending sort on fractional positions.
void QuickSortF(float* pPositions, uint32_t* pColors, int16_t nFirst, int16_t nLast);
// The sorted percent positions as fractions (1 - p / 100 when inverted),
// with 0.0 before a first and 1.0 after a last position inside 1 to 99; the
// colours padded alike. New PDAllocMem arrays; false for no input or no
// memory. Only the unreversed paths are taken.
bool AdjustPositionInfo(const tagPDPptXMLGradFill* pGradient, const uint16_t* pPositions, uint16_t nCount,
                        float** ppfPositions, uint16_t* pfCount, bool bInvert, bool bReverse);
bool AdjustColorInfo(const tagPDPptXMLGradFill* pGradient, const uint32_t* pColors, uint16_t nCount,
                     const uint16_t* pPositions, uint16_t nPositions, const float* pfPositions, uint16_t nfPositions,
                     uint32_t** ppColors, uint16_t* pColorCount, bool bReverse);
// The padded blend in one pass over the stops as they stand (no sort):
// percent positions as fractions (1 - p / 100 when inverted), 0.0 before a
// first and 1.0 after a last stop inside 1 to 99 with its colour doubled.
// New PDAllocMem arrays; false for a null record, no stops or no memory.
bool MakeColorPosInfo(const tagPDPptXMLGradFill* pGradient, uint32_t** ppColors, float** ppPositions,
                      uint16_t* pCount, bool bInvert);
// An ARGB colour of a stop (alpha from its transparency); null is white.
uint32_t MakeARGB(const tagPDPptgs* pStop);
// The focus corner of a path gradient over the bound: 0 bottom right, 1
// bottom left, 2 centre, 3 top right, 4 top left, -1 none of them.
int GetFillDirection(POINT ptPoint, SIZE szSize, const tagPDPptXMLGradFill* pGradient, const POINT* pPointData);
// The focus point within the bound; left as it was without a focus
// corner.
void CalRctangleCenter(POINT ptPoint, SIZE szSize, const tagPDPptXMLGradFill* pGradient, const POINT* pPointData,
                       POINT* pFocus);
// The square of a circle about the focus that reaches every corner of the
// bound; its corner left as it was without a focus corner.
void CalCircleRect(POINT ptPoint, SIZE szSize, const tagPDPptXMLGradFill* pGradient, const POINT* pPointData,
                   GpRect* pRect);

// ---- outline rasteriser ----

// The 1024-entry ARGB table the rasteriser reads: entry 0 at the outline,
// 1023 at the centre; one for the module, overwritten by every outline
// gradient (the renderer runs on one thread).
extern uint32_t colorTable[1024];
// The table index of the last stop, trunc(1024 x its position), as the last
// table was filled; nothing reads it.
extern int32_t colorSum;
// Fills colorTable from ascending positions (0.0 to 1.0) and their colours.
void RepaireXMLColors(const uint32_t* pClrsBase, const float* pfPosBase, uint16_t uColorNum);
// The area between the outline and the centre in the table's colours,
// blended over what the drawable shows; a four-point outline is a
// rectangular gradient by the distance to the nearest edge.
void DrawXMLPathGradient(HDC hDC, POINT offset, SIZE nSize, POINT center, const POINT* pPointData, DWORD nPointNum,
                         float fAngle);
// The rectangular gradient (type 22) by the distance to the nearest edge,
// the radial one (19) by the distance to the centre over half the width of
// pRect (of the bound without one), the linear one (17) across the bound
// at fAngle (radians); other types fill with entry 0.
void DrawXMLGradient(HDC hDC, int type, POINT offset, SIZE nSize, POINT center, float fAngle, const RECT* pRect);
// A line of 2 x 2 blocks in an ARGB colour, blended over the background
// image where its alpha is below 255; a block outside the image ends it.
void DrawLine(XImage* image, int StartX, int StartY, int EndX, int EndY, uint32_t SrcColor, XImage* backxim);
// The distance of the point from the line through two points, and the
// foot of the perpendicular.
int32_t DistancePointLine(POINT Point, POINT LineStart, POINT LineEnd, POINT* interpoint);

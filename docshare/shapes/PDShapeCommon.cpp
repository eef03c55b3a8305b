// The painters most autoshapes end in: shadow under the shape, the 3-D
// stop, fill, inner shadow, outline, in that order, through the renderer's
// helpers; and the ellipse, arc, pie and chord painters on the same plan.
#include "docshare/shapes/PDShapeFamily.h"

#include "docshare/shapes/PDShapeActionButtons.h"
#include "docshare/shapes/PDShapeBentArrows.h"
#include "docshare/shapes/PDShapeCurvedArrows.h"
#include "docshare/shapes/PDShapeRibbons.h"
#include "docshare/shapes/PDShapeScrolls.h"
#include "docshare/shapes/PDShapeWave.h"

#include "docshare/object/PDObject.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptMath.h"
#include "docshare/render/PDPptShadow.h"
#include "docshare/render/PDPptStroke.h"

#include <string>
#include <utility>

namespace {

// Both fields must hold -2 before the outline is dropped; a record with -2 in only one of them is
// still stroked. It is a template because the plain and the extended line record share these two
// field names. The record is read without a null test, so the painters need a real one even for a
// shape with no outline.
template <typename Line>
bool NoLine(const Line* pLine)
{
    return pLine->nDashStyle == -2 && pLine->nPattern == -2;
}

// Two type values, -2 and 5, mean that the fill step is skipped. As with the line record, the
// pointer must not be null.
bool NoFill(const tagPDPptFillFormat* pFill)
{
    return pFill->nType == -2 || pFill->nType == 5;
}

// A null record, type -2 and type 255 all count as no shadow. The extended part of the record is
// not consulted, so a painter that calls this directly draws the legacy shadow even when
// XMLShadow.valid is set.
bool LegacyShadow(const tagPDPptShadowFormat* pShadow)
{
    return pShadow && pShadow->nType != -2 && pShadow->nType != 255;
}

// The extended shadow of the given kind ('0' outer, '1' inner).
bool XmlShadow(const tagPDPptShadowFormat* pShadow, uint8_t nKind)
{
    // The kind is compared as a character code: shadowType holds '0' or '1', that is 48 or 49, not
    // the numbers 0 and 1. Passing a plain 1 here would not match an inner shadow.
    return pShadow && pShadow->XMLShadow.valid && pShadow->XMLShadow.shadowType == nKind;
}

// Plain painters: outer extended shadow, or the legacy one when no
// extended shadow is in force.
bool UnderShadow(const tagPDPptShadowFormat* pShadow)
{
    // A valid extended shadow overrides the legacy one completely. With valid set and shadowType
    // '1' this returns false even if nType names a legacy shadow; nothing is then drawn under the
    // shape, and the inner shadow is left to the step after the fill.
    if (!pShadow)
        return false;
    return pShadow->XMLShadow.valid ? pShadow->XMLShadow.shadowType == '0' : LegacyShadow(pShadow);
}

// A missing record and preset 0 both mean a flat shape. When this is true the painters stop after
// the shadow and still report success.
bool ThreeD(const tagPDPptThreeDFormat* p3D)
{
    return p3D && p3D->nPresetThreeDFormat != 0;
}

// The polygon painter of either line record; the extended one knows no
// extended shadow.
template <typename Line>
BOOL PlayPolygon(HDC hDC, DWORD n, POINT* pts, float fRotation, POINT ptCentroid, POINT ptPosition, SIZE szSize,
                 BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, Line* pLine, tagPDPptShadowFormat* pShadow,
                 tagPDPptThreeDFormat* p3D)
{
    // The line record's type picks the helper family at compile time. The branch not taken is
    // discarded on instantiation, so the Ex helpers are not compiled against a plain record, nor
    // the plain ones against an extended record.
    constexpr bool bEx = std::is_same_v<Line, tagPDPptLineFormatEx>;
    if constexpr (bEx) {
        // The legacy test is used here rather than UnderShadow, so a valid extended shadow neither
        // replaces nor suppresses the legacy one for an extended line record.
        if (LegacyShadow(pShadow))
            ShadowWindowsPolygonEx(hDC, pts, n, ptPosition, szSize, pFill, pLine, pShadow, fRotation, &ptCentroid);
    } else if (UnderShadow(pShadow)) {
        // UnderShadow has already passed, so a valid extended record is known to be an outer one
        // here; otherwise the legacy shadow applies. Each has its own polygon helper.
        if (pShadow->XMLShadow.valid)
            WindowsRenderPolygonShadow(hDC, pts, n, ptPosition, szSize, pFill, pLine, pShadow, fRotation,
                                       &ptCentroid);
        else
            ShadowWindowsPolygon(hDC, pts, n, ptPosition, szSize, pFill, pLine, pShadow, fRotation, &ptCentroid);
    }
    // The stop comes after the shadow on purpose of order: a shape with a 3-D preset keeps its
    // shadow but gets no flat fill, inner shadow or outline. The caller sees 1, as for a fully
    // painted shape.
    if (ThreeD(p3D))
        return 1;
    // The flips are reduced to 0 or 1 before narrowing. BOOL is a full integer, and casting a true
    // value such as 256 straight to uint8_t would give 0 and lose the flip.
    if (!NoFill(pFill))
        FillWindowsPolygon(hDC, pts, n, ptPosition, szSize, pFill, fRotation, &ptCentroid, uint8_t(bH ? 1 : 0),
                           uint8_t(bV ? 1 : 0));
    // An inner shadow has to follow the fill, which would otherwise cover it, and precede the
    // outline, which lies on top. It is drawn through the same helper as the outer extended
    // shadow, and it does not depend on the shape having a fill.
    if constexpr (!bEx) {
        if (XmlShadow(pShadow, '1'))
            WindowsRenderPolygonShadow(hDC, pts, n, ptPosition, szSize, pFill, pLine, pShadow, fRotation,
                                       &ptCentroid);
    }
    // The outline goes last so that neither the fill nor an inner shadow covers it.
    if (!NoLine(pLine)) {
        if constexpr (bEx)
            StrokeWindowsPolygonEx(hDC, pts, n, pLine, fRotation, &ptCentroid);
        else
            StrokeWindowsPolygon(hDC, pts, n, pLine, fRotation, &ptCentroid);
    }
    // The helpers' outcomes are not examined, so 1 means that the steps were run, not that each of
    // them put something on the device.
    return 1;
}

// Follows the same steps as PlayPolygon for a rounded rectangle. The rectangle is passed on
// unexchanged when flipped, since its outline is its own mirror image; the flips matter only to
// the fill, which receives them as flags.
template <typename Line>
BOOL PlayRoundRect(HDC hDC, RECT r, DWORD ew, DWORD eh, float fRotation, POINT ptCentroid, POINT ptPosition,
                   SIZE szSize, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, Line* pLine,
                   tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D)
{
    constexpr bool bEx = std::is_same_v<Line, tagPDPptLineFormatEx>;
    if constexpr (bEx) {
        if (LegacyShadow(pShadow))
            ShadowWindowsRoundRectEx(hDC, r, ew, eh, ptPosition, szSize, pFill, pLine, pShadow, fRotation,
                                     &ptCentroid);
    } else if (UnderShadow(pShadow)) {
        // One helper serves both kinds of shadow here, so there is no branch on XMLShadow.valid as
        // there is for polygons. The record itself is passed on, and with it the kind.
        ShadowWindowsRoundRect(hDC, r, ew, eh, ptPosition, szSize, pFill, pLine, pShadow, fRotation, &ptCentroid);
    }
    if (ThreeD(p3D))
        return 1;
    if (!NoFill(pFill))
        FillWindowsRoundRect(hDC, r, ew, eh, ptPosition, szSize, pFill, fRotation, &ptCentroid, uint8_t(bH ? 1 : 0),
                             uint8_t(bV ? 1 : 0));
    if constexpr (!bEx) {
        // This is the same call as for the shadow under the shape, now made over the fill.
        // UnderShadow and this test cannot both hold for a valid extended record, because
        // shadowType is either '0' or '1', so the shadow is not drawn twice.
        if (XmlShadow(pShadow, '1'))
            ShadowWindowsRoundRect(hDC, r, ew, eh, ptPosition, szSize, pFill, pLine, pShadow, fRotation,
                                   &ptCentroid);
    }
    if (!NoLine(pLine)) {
        if constexpr (bEx)
            StrokeWindowsRoundRectEx(hDC, r, ew, eh, pLine, fRotation, &ptCentroid);
        else
            StrokeWindowsRoundRect(hDC, r, ew, eh, pLine, fRotation, &ptCentroid);
    }
    return 1;
}

template <typename Line>
BOOL PlayEllipse(HDC hDC, RECT r, float fRotation, POINT ptCentroid, POINT ptPosition, SIZE szSize, BOOL bH, BOOL bV,
                 tagPDPptFillFormat* pFill, Line* pLine, tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D)
{
    // The rectangle is a by-value parameter, so exchanging its sides below does not reach the
    // caller. With left 10 and right 50 a horizontal flip gives left 50 and right 10, which bounds
    // the same ellipse.
    constexpr bool bEx = std::is_same_v<Line, tagPDPptLineFormatEx>;
    // A flipped ellipse reaches the helpers with its sides exchanged, so
    // that fills laid out over it follow the mirror.
    if (bH)
        std::swap(r.left, r.right);
    if (bV)
        std::swap(r.top, r.bottom);
    // From here on the shadow, fill and stroke helpers all receive the exchanged rectangle, not
    // only the fill. A helper used on this path must therefore accept left greater than right and
    // top greater than bottom.
    if constexpr (bEx) {
        if (LegacyShadow(pShadow))
            ShadowWindowsEllipseEx(hDC, r, ptPosition, szSize, pFill, pLine, pShadow, fRotation, &ptCentroid);
    } else if (UnderShadow(pShadow)) {
        ShadowWindowsEllipse(hDC, r, ptPosition, szSize, pFill, pLine, pShadow, fRotation, &ptCentroid);
    }
    // As with polygons, a 3-D preset ends the painting after the shadow, with success.
    if (ThreeD(p3D))
        return 1;
    if (!NoFill(pFill))
        FillWindowsEllipse(hDC, r, ptPosition, szSize, pFill, fRotation, &ptCentroid, uint8_t(bH ? 1 : 0),
                           uint8_t(bV ? 1 : 0));
    if constexpr (!bEx) {
        // Drawn between fill and outline for the same reason as in PlayPolygon: the fill would
        // hide it if it came earlier.
        if (XmlShadow(pShadow, '1'))
            ShadowWindowsEllipse(hDC, r, ptPosition, szSize, pFill, pLine, pShadow, fRotation, &ptCentroid);
    }
    if (NoLine(pLine))
        return 1;
    if constexpr (bEx)
        StrokeWindowsEllipseEx(hDC, r, pLine, fRotation, &ptCentroid);
    else
        StrokeWindowsEllipse(hDC, r, pLine, fRotation, &ptCentroid);
    return 1;
}

// Used only as a template argument, so that one body covers the three shapes and each
// instantiation contains just the calls for its own shape.
enum class ArcKind { Arc, Pie, Chord };

// Arcs, pies and chords: legacy shadow only, no 3-D, the flips were
// applied by the arc geometry and reach only the fill.
template <ArcKind K, typename Line>
BOOL PlayArcPart(HDC hDC, RECT r, POINT a, POINT b, float fRotation, POINT ptCentroid, POINT ptPosition, SIZE szSize,
                 BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, Line* pLine, tagPDPptShadowFormat* pShadow,
                 BOOL bClockwise)
{
    constexpr bool bEx = std::is_same_v<Line, tagPDPptLineFormatEx>;
    // Points at a by-value parameter, so it is good only until this function returns; the helpers
    // are called with it while it is alive.
    const POINT* c = &ptCentroid;
    // UnderShadow is not used, so an extended shadow does not affect these shapes: if the record
    // also names a legacy type, that one is drawn, and otherwise there is none.
    if (LegacyShadow(pShadow)) {
        if constexpr (K == ArcKind::Arc) {
            if constexpr (bEx)
                ShadowWindowsArcEx(hDC, r, a, b, ptPosition, szSize, pFill, pLine, pShadow, fRotation, c);
            else
                ShadowWindowsArc(hDC, r, a, b, ptPosition, szSize, pFill, pLine, pShadow, fRotation, c);
        } else if constexpr (K == ArcKind::Pie) {
            if constexpr (bEx)
                ShadowWindowsPiesEx(hDC, r, a, b, ptPosition, szSize, pFill, pLine, pShadow, fRotation, c);
            else
                ShadowWindowsPies(hDC, r, a, b, ptPosition, szSize, pFill, pLine, pShadow, fRotation, c);
        } else {
            if constexpr (bEx)
                ShadowWindowsChordsEx(hDC, r, a, b, ptPosition, szSize, pFill, pLine, pShadow, fRotation, c);
            else
                ShadowWindowsChords(hDC, r, a, b, ptPosition, szSize, pFill, pLine, pShadow, fRotation, c);
        }
    }
    const uint8_t h = bH ? 1 : 0, v = bV ? 1 : 0;
    // Only the arc fill is given the caller's direction. A pie is filled with a fixed 1 and the
    // chord helper takes no direction, so bClockwise has no effect on either.
    if (!NoFill(pFill)) {
        if constexpr (K == ArcKind::Arc)
            FillWindowsArc(hDC, r, a, b, ptPosition, szSize, pFill, fRotation, c, bClockwise, h, v);
        else if constexpr (K == ArcKind::Pie)
            FillWindowsPies(hDC, r, a, b, ptPosition, szSize, pFill, fRotation, c, 1, h, v);
        else
            FillWindowsChords(hDC, r, a, b, ptPosition, szSize, pFill, fRotation, c, h, v);
    }
    if (NoLine(pLine))
        return 1;
    // The direction reaches the stroke only for an arc with a plain line record.
    // StrokeWindowsArcEx has no such argument, so with an extended record the value affects the
    // fill alone.
    if constexpr (K == ArcKind::Arc) {
        if constexpr (bEx)
            StrokeWindowsArcEx(hDC, r, a, b, pLine, fRotation, c);
        else
            StrokeWindowsArc(hDC, r, a, b, pLine, fRotation, c, bClockwise);
    } else if constexpr (K == ArcKind::Pie) {
        if constexpr (bEx)
            StrokeWindowsPiesEx(hDC, r, a, b, pLine, fRotation, c);
        else
            StrokeWindowsPies(hDC, r, a, b, pLine, fRotation, c);
    } else {
        if constexpr (bEx)
            StrokeWindowsChordsEx(hDC, r, a, b, pLine, fRotation, c);
        else
            StrokeWindowsChords(hDC, r, a, b, pLine, fRotation, c);
    }
    return 1;
}

}  // namespace

// Gives the shape code a single rounding rule by passing through to PDPptRound. Corners computed
// by different builders meet only if they are rounded alike, so new geometry should round through
// here too.
int32_t PDShapeRound(double v)
{
    return PDPptRound(v);
}

// Callers must check this before they index pAdj. A shape that needs no values passes even with a
// null array; a null array for a shape that does need some fails silently; an array that is too
// short fails with a trace. For a block arc with one value recorded and two needed, the trace says
// 1 recorded, 2 needed.
bool PDShapeHasAdjust(const char* pszShape, uint8_t nAdj, const float* pAdj, uint8_t nNeeded)
{
    if (nNeeded == 0 || (pAdj && nAdj >= nNeeded))
        return true;
    if (pAdj) {
        // std::to_string promotes the uint8_t counts to int, so 2 is written as the digit;
        // appending the raw byte would have added a control character.
        const std::string text = std::string("autoshape ") + pszShape + ": " + std::to_string(nAdj) +
                                 " adjust values recorded, " + std::to_string(nNeeded) + " needed; not drawn";
        // The string is a named local so that the pointer from c_str() stays valid for the whole
        // call.
        PDTraceError(text.c_str());
    }
    return false;
}

// The type of pLine selects the PlayPolygon instantiation, here the one that can draw extended
// shadows. The points are handed on as they are, so they must already be mirrored and placed; the
// flips given here reach only the fill.
BOOL WindowsPlayPolygon(HDC hDC, DWORD nPointNum, POINT* pPointData, float fRotation, POINT ptCentroid,
                        POINT ptPosition, SIZE szSize, BOOL bHorizontalFlip, BOOL bVerticalFlip,
                        tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                        tagPDPptThreeDFormat* p3D)
{
    return PlayPolygon(hDC, nPointNum, pPointData, fRotation, ptCentroid, ptPosition, szSize, bHorizontalFlip,
                       bVerticalFlip, pFill, pLine, pShadow, p3D);
}

// Instantiates PlayPolygon for the extended line record, which means a legacy shadow only and the
// Ex stroke helper.
BOOL WindowsPlayPolygonEx(HDC hDC, DWORD nPointNum, POINT* pPointData, float fRotation, POINT ptCentroid,
                          POINT ptPosition, SIZE szSize, BOOL bHorizontalFlip, BOOL bVerticalFlip,
                          tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow,
                          tagPDPptThreeDFormat* p3D)
{
    return PlayPolygon(hDC, nPointNum, pPointData, fRotation, ptCentroid, ptPosition, szSize, bHorizontalFlip,
                       bVerticalFlip, pFill, pLine, pShadow, p3D);
}

// Behaves exactly as WindowsPlayPolygonEx, and exists as a separate function to fill its own slot
// in the drawer table.
BOOL WindowsPlayPolygon2Ex(HDC hDC, DWORD nPointNum, POINT* pPointData, float fRotation, POINT ptCentroid,
                           POINT ptPosition, SIZE szSize, BOOL bHorizontalFlip, BOOL bVerticalFlip,
                           tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow,
                           tagPDPptThreeDFormat* p3D)
{
    return PlayPolygon(hDC, nPointNum, pPointData, fRotation, ptCentroid, ptPosition, szSize, bHorizontalFlip,
                       bVerticalFlip, pFill, pLine, pShadow, p3D);
}

BOOL WindowsPlayRectangle(HDC hDC, RECT r, float fRotation, POINT ptCentroid, POINT ptPosition, SIZE szSize,
                          BOOL bHorizontalFlip, BOOL bVerticalFlip, tagPDPptFillFormat* pFill,
                          tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D)
{
    // The corners run down the left side and back up the right. A rectangle 10, 20, 110, 70 gives
    // (10,20), (10,70), (110,70), (110,20); right and bottom are used as they stand, with no pixel
    // taken off.
    POINT pts[4] = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}};
    return WindowsPlayPolygon(hDC, 4, pts, fRotation, ptCentroid, ptPosition, szSize, bHorizontalFlip, bVerticalFlip,
                              pFill, pLine, pShadow, p3D);
}

BOOL WindowsPlayRectangleEx(HDC hDC, RECT r, float fRotation, POINT ptCentroid, POINT ptPosition, SIZE szSize,
                            BOOL bHorizontalFlip, BOOL bVerticalFlip, tagPDPptFillFormat* pFill,
                            tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D)
{
    // Keeps the corner order of WindowsPlayRectangle, so both line records describe the same
    // outline with the same starting corner.
    POINT pts[4] = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}};
    return WindowsPlayPolygonEx(hDC, 4, pts, fRotation, ptCentroid, ptPosition, szSize, bHorizontalFlip,
                                bVerticalFlip, pFill, pLine, pShadow, p3D);
}

// ew and eh go unchanged to the shadow, fill and stroke helpers, which keeps the three outlines in
// agreement.
BOOL WindowsPlayRoundRectangle(HDC hDC, RECT r, DWORD ew, DWORD eh, float fRotation, POINT ptCentroid,
                               POINT ptPosition, SIZE szSize, BOOL bHorizontalFlip, BOOL bVerticalFlip,
                               tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                               tagPDPptThreeDFormat* p3D)
{
    return PlayRoundRect(hDC, r, ew, eh, fRotation, ptCentroid, ptPosition, szSize, bHorizontalFlip, bVerticalFlip,
                         pFill, pLine, pShadow, p3D);
}

BOOL WindowsPlayRoundRectangleEx(HDC hDC, RECT r, DWORD ew, DWORD eh, float fRotation, POINT ptCentroid,
                                 POINT ptPosition, SIZE szSize, BOOL bHorizontalFlip, BOOL bVerticalFlip,
                                 tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine,
                                 tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D)
{
    return PlayRoundRect(hDC, r, ew, eh, fRotation, ptCentroid, ptPosition, szSize, bHorizontalFlip, bVerticalFlip,
                         pFill, pLine, pShadow, p3D);
}

// The rectangle should come in unflipped: PlayEllipse exchanges the sides itself for each flip, so
// a caller that has already exchanged them gets them exchanged back.
BOOL WindowsPlayEllipse(HDC hDC, RECT r, float fRotation, POINT ptCentroid, POINT ptPosition, SIZE szSize,
                        BOOL bHorizontalFlip, BOOL bVerticalFlip, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                        tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D)
{
    return PlayEllipse(hDC, r, fRotation, ptCentroid, ptPosition, szSize, bHorizontalFlip, bVerticalFlip, pFill, pLine,
                       pShadow, p3D);
}

BOOL WindowsPlayEllipseEx(HDC hDC, RECT r, float fRotation, POINT ptCentroid, POINT ptPosition, SIZE szSize,
                          BOOL bHorizontalFlip, BOOL bVerticalFlip, tagPDPptFillFormat* pFill,
                          tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D)
{
    return PlayEllipse(hDC, r, fRotation, ptCentroid, ptPosition, szSize, bHorizontalFlip, bVerticalFlip, pFill, pLine,
                       pShadow, p3D);
}

// The 3-D record is accepted only to match the slot's signature and is ignored, so an arc is
// filled and stroked even under a preset. This is the one arc, pie or chord painter that takes a
// direction from its caller.
BOOL WindowsPlayArc(HDC hDC, RECT r, POINT a, POINT b, float fRotation, POINT ptCentroid, POINT ptPosition,
                    SIZE szSize, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                    tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat*, BOOL bIsClockwise)
{
    return PlayArcPart<ArcKind::Arc>(hDC, r, a, b, fRotation, ptCentroid, ptPosition, szSize, bH, bV, pFill, pLine,
                                     pShadow, bIsClockwise);
}

// There is no direction parameter, so 1 is passed, and it reaches only the fill.
BOOL WindowsPlayArcEx(HDC hDC, RECT r, POINT a, POINT b, float fRotation, POINT ptCentroid, POINT ptPosition,
                      SIZE szSize, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine,
                      tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat*)
{
    return PlayArcPart<ArcKind::Arc>(hDC, r, a, b, fRotation, ptCentroid, ptPosition, szSize, bH, bV, pFill, pLine,
                                     pShadow, 1);
}

// The trailing 1 merely completes the argument list, since PlayArcPart does not read the direction
// for a pie.
BOOL WindowsPlayPie(HDC hDC, RECT r, POINT a, POINT b, float fRotation, POINT ptCentroid, POINT ptPosition,
                    SIZE szSize, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                    tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat*)
{
    return PlayArcPart<ArcKind::Pie>(hDC, r, a, b, fRotation, ptCentroid, ptPosition, szSize, bH, bV, pFill, pLine,
                                     pShadow, 1);
}

BOOL WindowsPlayPieEx(HDC hDC, RECT r, POINT a, POINT b, float fRotation, POINT ptCentroid, POINT ptPosition,
                      SIZE szSize, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine,
                      tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat*)
{
    return PlayArcPart<ArcKind::Pie>(hDC, r, a, b, fRotation, ptCentroid, ptPosition, szSize, bH, bV, pFill, pLine,
                                     pShadow, 1);
}

// The signature matches that of WindowsPlayPie, so the compiler will not notice if the two are
// exchanged in the drawer table. The direction argument is again unused.
BOOL WindowsPlayChord(HDC hDC, RECT r, POINT a, POINT b, float fRotation, POINT ptCentroid, POINT ptPosition,
                      SIZE szSize, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                      tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat*)
{
    return PlayArcPart<ArcKind::Chord>(hDC, r, a, b, fRotation, ptCentroid, ptPosition, szSize, bH, bV, pFill, pLine,
                                       pShadow, 1);
}

BOOL WindowsPlayChordEx(HDC hDC, RECT r, POINT a, POINT b, float fRotation, POINT ptCentroid, POINT ptPosition,
                        SIZE szSize, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine,
                        tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat*)
{
    return PlayArcPart<ArcKind::Chord>(hDC, r, a, b, fRotation, ptCentroid, ptPosition, szSize, bH, bV, pFill, pLine,
                                       pShadow, 1);
}

// Builds the table from scratch on each call and returns it by value, so a caller can alter its
// copy without affecting others.
tagPDShapeDrawers PDShapeFamilyDrawers()
{
    // Starting from zeroed members means that a slot added to the struct but not assigned below
    // stays a null pointer rather than garbage.
    tagPDShapeDrawers d = {};
    // Each assignment is checked against the slot's pointer type, which catches a plain painter
    // put in an extended slot where the line record differs. Slots with identical signatures, such
    // as the polygon Ex pair, get no such protection.
    d.GetAdjPolygon = GetAdjPolygon;
    d.GetAdjRoundRect = GetAdjRoundRect;
    d.GetAdjArc = GetAdjArc;
    d.GetAdjBevel = GetAdjBevel;
    d.WindowsPlayRectangle = WindowsPlayRectangle;
    d.WindowsPlayRectangleEx = WindowsPlayRectangleEx;
    d.WindowsPlayPolygon = WindowsPlayPolygon;
    d.WindowsPlayPolygonEx = WindowsPlayPolygonEx;
    d.WindowsPlayPolygon2Ex = WindowsPlayPolygon2Ex;
    d.WindowsPlayRoundRectangle = WindowsPlayRoundRectangle;
    d.WindowsPlayRoundRectangleEx = WindowsPlayRoundRectangleEx;
    d.WindowsPlayEllipse = WindowsPlayEllipse;
    d.WindowsPlayEllipseEx = WindowsPlayEllipseEx;
    d.WindowsPlayArc = WindowsPlayArc;
    d.WindowsPlayArcEx = WindowsPlayArcEx;
    d.WindowsPlayPie = WindowsPlayPie;
    d.WindowsPlayPieEx = WindowsPlayPieEx;
    d.WindowsPlayChord = WindowsPlayChord;
    d.WindowsPlayChordEx = WindowsPlayChordEx;
    d.GetAdjCube = GetAdjCube;
    d.GetAdjCan = GetAdjCan;
    d.GetAdjDoubleBracket = GetAdjDoubleBracket;
    d.GetAdjDoubleBrace = GetAdjDoubleBrace;
    d.GetAdjPlaque = GetAdjPlaque;
    d.GetAdjSingleBracket = GetAdjSingleBracket;
    d.GetAdjSingleBrace = GetAdjSingleBrace;
    d.WindowsPlayCan = WindowsPlayCan;
    d.WindowsPlayBentArrow = WindowsPlayBentArrow;
    d.WindowsPlayCustom = WindowsPlayCustom;
    d.WindowsPlayHome = WindowsPlayHome;
    d.WindowsPlayHelp = WindowsPlayHelp;
    d.WindowsPlayInformation = WindowsPlayInformation;
    d.WindowsPlayBackorPrevious = WindowsPlayBackorPrevious;
    d.WindowsPlayForwardorNext = WindowsPlayForwardorNext;
    d.WindowsPlayBeginning = WindowsPlayBeginning;
    d.WindowsPlayEnd = WindowsPlayEnd;
    d.WindowsPlayReturn = WindowsPlayReturn;
    // The one slot whose name differs from its function's. The same function name is assigned
    // again to the WindowsPlayDocument slot further down; C++ chooses among overloads by the
    // slot's type, so changing either type can change what is bound.
    d.WindowsPlayDocumentButton = WindowsPlayDocument;
    d.WindowsPlaySound = WindowsPlaySound;
    d.WindowsPlayMovie = WindowsPlayMovie;
    d.WindowsPlayWave = WindowsPlayWave;
    d.WindowsPlayUpRibbon = WindowsPlayUpRibbon;
    d.WindowsPlayCurvedUpRibbon = WindowsPlayCurvedUpRibbon;
    d.WindowsPlayCurvedDownRibbon = WindowsPlayCurvedDownRibbon;
    d.WindowsPlayVerticalScroll = WindowsPlayVerticalScroll;
    d.WindowsPlayHorizontalScroll = WindowsPlayHorizontalScroll;
    d.WindowsPlayDownRibbon = WindowsPlayDownRibbon;
    d.WindowsPlayDoubleWave = WindowsPlayDoubleWave;
    d.WindowsPlayUTurnArrow = WindowsPlayUTurnArrow;
    d.WindowsPlayStripedRightArrow = WindowsPlayStripedRightArrow;
    d.WindowsPlayCurvedRightArrow = WindowsPlayCurvedRightArrow;
    d.WindowsPlayCurvedLeftArrow = WindowsPlayCurvedLeftArrow;
    d.WindowsPlayCurvedUpArrow = WindowsPlayCurvedUpArrow;
    d.WindowsPlayCurvedDownArrow = WindowsPlayCurvedDownArrow;
    d.WindowsPlayCircularArrowCallout = WindowsPlayCircularArrowCallout;
    d.WindowsPlayCube = WindowsPlayCube;
    d.WindowsPlayCubeXML = WindowsPlayCubeXML;
    d.WindowsPlayBevel = WindowsPlayBevel;
    d.WindowsPlayFoldedCorner = WindowsPlayFoldedCorner;
    d.WindowsPlayFoldedCornerXML = WindowsPlayFoldedCornerXML;
    d.WindowsPlayDoubleBracket = WindowsPlayDoubleBracket;
    d.WindowsPlayDoubleBrace = WindowsPlayDoubleBrace;
    d.WindowsPlayPlaque = WindowsPlayPlaque;
    d.WindowsPlaySingleBracket = WindowsPlaySingleBracket;
    d.WindowsPlaySingleBrace = WindowsPlaySingleBrace;
    d.WindowsPlaySingleBraceXML = WindowsPlaySingleBraceXML;
    d.GetAdjPolyPolyline = GetAdjPolyPolyline;
    d.GetAdjCaption = GetAdjCaption;
    d.WindowsPlayBorderCallout = WindowsPlayBorderCallout;
    d.WindowsPlayBorderCalloutEx = WindowsPlayBorderCalloutEx;
    d.WindowsPlayNoBorderCallout = WindowsPlayNoBorderCallout;
    d.WindowsPlayNoBorderCalloutEx = WindowsPlayNoBorderCalloutEx;
    d.WindowsPlayBorderCaption = WindowsPlayBorderCaption;
    d.WindowsPlayBorderCaptionEx = WindowsPlayBorderCaptionEx;
    d.WindowsPlayRoundedCaption = WindowsPlayRoundedCaption;
    d.WindowsPlayRoundedCaptionEx = WindowsPlayRoundedCaptionEx;
    d.GetAdjMeasure = GetAdjMeasure;
    d.WindowsPlayMeasure = WindowsPlayMeasure;
    d.WindowsPlayMeasureEx = WindowsPlayMeasureEx;
    d.WindowsPlayPredefinedProcess = WindowsPlayPredefinedProcess;
    d.WindowsPlayInternalStorage = WindowsPlayInternalStorage;
    d.WindowsPlayInternalStorageXML = WindowsPlayInternalStorageXML;
    d.WindowsPlayDocument = WindowsPlayDocument;
    d.WindowsPlaySummingJunction = WindowsPlaySummingJunction;
    d.WindowsPlayOr = WindowsPlayOr;
    d.WindowsPlaySort = WindowsPlaySort;
    d.WindowsPlayStoredData = WindowsPlayStoredData;
    d.WindowsPlayDelay = WindowsPlayDelay;
    d.WindowsPlaySequentialAccessStorage = WindowsPlaySequentialAccessStorage;
    d.WindowsPlayMagneticDisk = WindowsPlayMagneticDisk;
    d.WindowsPlayDirectAccessStorage = WindowsPlayDirectAccessStorage;
    d.WindowsPlayDisplay = WindowsPlayDisplay;
    // The donut is a two-step pair: GetAdjDonut computes the two rectangles and WindowsPlayDonut
    // paints them, so the two slots have to agree on what the rectangles mean.
    d.GetAdjDonut = GetAdjDonut;
    d.WindowsPlayDonut = WindowsPlayDonut;
    d.GetAdjMoon = GetAdjMoon;
    d.WindowsPlayMoon = WindowsPlayMoon;
    d.WindowsPlayHeartPolygon = WindowsPlayHeartPolygon;
    // The sun's painter takes the adjust values itself and has no rectangle step in front of it,
    // unlike the donut and the smiley face.
    d.WindowsPlaySun = WindowsPlaySun;
    d.GetAdjSmileyFace = GetAdjSmileyFace;
    d.WindowsPlaySmileyFace = WindowsPlaySmileyFace;
    d.WindowsPlayMultidocument = WindowsPlayMultidocument;
    d.WindowsPlayBlockArc = WindowsPlayBlockArc;
    d.WindowsPlayPunchedTape = WindowsPlayPunchedTape;
    d.GetAdjNoSymbol = GetAdjNoSymbol;
    d.WindowsPlayNoSymbol = WindowsPlayNoSymbol;
    d.WindowsPlayFreeform = WindowsPlayFreeform;
    d.WindowsPlayFreeformEx = WindowsPlayFreeformEx;
    d.WindowsPlayFreeformV2 = WindowsPlayFreeformV2;
    d.WindowsPlayFreeformExV2 = WindowsPlayFreeformExV2;
    d.WindowsPlayPolyline = WindowsPlayPolyline;
    d.WindowsPlayPolylineEx = WindowsPlayPolylineEx;
    d.WindowsPlayPicture = WindowsPlayPicture;
    d.WindowsPlayPictureEx = WindowsPlayPictureEx;
    return d;
}

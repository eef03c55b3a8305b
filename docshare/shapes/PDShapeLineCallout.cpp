// Line callouts and captions: a text box and a leader (an open line of two
// to four points toward the spot the callout points at), some with an
// accent bar across the box.
#include "docshare/shapes/PDShapeFrame.h"

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptShadow.h"
#include "docshare/render/PDPptStroke.h"

#include <cmath>
#include <type_traits>

namespace {

// Leader points and the leader point whose x carries the accent bar (-1:
// no bar) by id.
bool CalloutLayout(uint8_t nType, int* pLeader, int* pBar)
{
    // Indexed by nType - 109, so the range test below keeps the index within 0 to 15. Type 115,
    // for example, reads entry 6 and gets a four-point leader.
    static const int8_t kLeader[16] = {2, 3, 4, 4, 2, 3, 4, 4, 2, 3, 4, 4, 2, 3, 4, 4};
    if (nType >= 109 && nType <= 124) {
        *pLeader = kLeader[nType - 109];
        *pBar = -1;
        // The bar index must stay below the leader's point count. Types 116 and 124 use index 3
        // and both have four leader points; the other barred types use index 0.
        if ((nType >= 113 && nType <= 116) || nType >= 121)
            *pBar = (nType == 116 || nType == 124) ? 3 : 0;
        return true;
    }
    // These two types lie outside the table and have no bar: 227 gets four leader points and 228
    // gets three.
    if (nType == 227 || nType == 228) {
        *pLeader = nType == 227 ? 4 : 3;
        *pBar = -1;
        return true;
    }
    // Both outputs are left untouched for an unknown type, so they may be read only after a true
    // result.
    return false;
}

template <typename Line>
bool NoLine(const Line* p)
{
    // Both fields must be -2 for the line to count as absent; one alone still strokes. The record
    // is read without a null test, so callers must pass one.
    return p->nDashStyle == -2 && p->nPattern == -2;
}

// Strokes one open polyline and returns 1 whether or not anything was drawn. With the Ex record
// only a 3-D preset suppresses the stroke, and the shadow argument is not used.
template <typename Line>
BOOL Polyline(HDC hDC, DWORD n, POINT* pts, float fRotation, POINT c, Line* pLine, tagPDPptShadowFormat* pShadow,
              tagPDPptThreeDFormat* p3D)
{
    if constexpr (std::is_same_v<Line, tagPDPptLineFormatEx>) {
        if (p3D && p3D->nPresetThreeDFormat)
            return 1;
        StrokeWindowsPolylineEx(hDC, pts, n, pLine, fRotation, &c);
    } else {
        // The shadow comes before the early return, so a shape with a 3-D preset or without a line
        // still casts it. The type is compared with the character '0', not with the number 0.
        if (pShadow && pShadow->XMLShadow.valid && pShadow->XMLShadow.shadowType == '0')
            WindowsRenderPolylineShadow(hDC, pts, n, pLine, pShadow, fRotation, &c);
        if ((p3D && p3D->nPresetThreeDFormat) || NoLine(pLine))
            return 1;
        StrokeWindowsPolyline(hDC, pts, n, pLine, fRotation, &c);
    }
    return 1;
}

// A coordinate moved by a shadow offset, toward zero, held to 32 bits.
LONG Shifted(LONG v, float d)
{
    // The sum is formed in double and held to the limits before the cast, because casting an
    // out-of-range double to an integer is undefined. For example, 10 moved by -2.5 gives 7, and
    // -10 moved by 2.5 gives -7.
    return int32_t(std::fmax(-2147483648.0, std::fmin(2147483647.0, std::trunc(double(v) + double(d)))));
}

// Chooses how PlayCallout paints the box: Border hands it to the full rectangle routine, Fill only
// fills it, and Round goes to the rounded caption routine.
enum class Box { Border, Fill, Round };

// The rounded caption's box: its shadow, then (without a 3-D preset) its
// fill and its outline.
template <typename Line>
BOOL PlayRoundCaption(HDC hDC, RECT r, DWORD ew, DWORD eh, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH,
                      BOOL bV, tagPDPptFillFormat* pFill, Line* pLine, tagPDPptShadowFormat* pShadow,
                      tagPDPptThreeDFormat* p3D)
{
    constexpr bool bEx = std::is_same_v<Line, tagPDPptLineFormatEx>;
    // Painted first so that the fill and outline land on top of it, and ahead of the 3-D test so
    // that a preset does not suppress it.
    if (PDShapeLegacyShadow(pShadow)) {
        if constexpr (bEx)
            ShadowWindowsRoundCaptionEx(hDC, r, ew, eh, pos, sz, pFill, pLine, pShadow, fRotation, &c);
        else
            ShadowWindowsRoundCaption(hDC, r, ew, eh, pos, sz, pFill, pLine, pShadow, fRotation, &c);
    }
    if (p3D && p3D->nPresetThreeDFormat)
        return 1;
    // The flips are reduced to 1 or 0 before narrowing; a plain cast of a BOOL such as 256 to
    // eight bits would lose the flip.
    if (!PDShapeNoFill(pFill))
        FillWindowsRoundRect(hDC, r, ew, eh, pos, sz, pFill, fRotation, &c, uint8_t(bH ? 1 : 0), uint8_t(bV ? 1 : 0));
    if (!NoLine(pLine)) {
        if constexpr (bEx)
            StrokeWindowsRoundRectEx(hDC, r, ew, eh, pLine, fRotation, &c);
        else
            StrokeWindowsRoundRect(hDC, r, ew, eh, pLine, fRotation, &c);
    }
    return 1;
}

// The box, then the leader and the further polylines; the captions first
// lay a copy of the leader moved by the shadow's offset in its colour.
template <typename Line>
BOOL PlayCallout(HDC hDC, POINT* pts, DWORD* pNum, DWORD nCount, Box box, bool bShadowCopy, DWORD ew, DWORD eh,
                 float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill,
                 Line* pLine, tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D)
{
    constexpr bool bEx = std::is_same_v<Line, tagPDPptLineFormatEx>;
    // Only the low eight bits of the count are used. GetAdjPolyPolyline hands out 1 or 2.
    const uint8_t nLines = uint8_t(nCount);
    // Without points or counts even the box is skipped, and the result is still 1.
    if (!pts || !pNum)
        return 1;
    // A count of 0 draws the box and no polyline of the list.
    if (bShadowCopy && pShadow && (pShadow->fOffsetX != 0 || pShadow->fOffsetY != 0)) {
        // The shift works on a copy because the caller's points are needed unshifted for the real
        // leader below. Only the first polyline is copied, so an accent bar gets no shadow copy,
        // and pNum[0] must be readable here whatever nCount is.
        std::vector<POINT> copy(pts, pts + pNum[0]);
        // A local record takes the shadow colour, so pLine keeps its own colour for the box and
        // the leader.
        Line line = *pLine;
        // Each axis moves only for a nonzero offset. The enclosing test guarantees at least one,
        // so the copy ends up in the shadow colour either way.
        if (pShadow->fOffsetX != 0) {
            line.crForeColor = pShadow->crForeColor;
            for (POINT& p : copy)
                p.x = Shifted(p.x, pShadow->fOffsetX);
        }
        if (pShadow->fOffsetY != 0) {
            line.crForeColor = pShadow->crForeColor;
            for (POINT& p : copy)
                p.y = Shifted(p.y, pShadow->fOffsetY);
        }
        // Drawn before the box and the real leader, so both paint over it. A 3-D preset suppresses
        // this stroke inside Polyline.
        Polyline(hDC, DWORD(copy.size()), copy.data(), fRotation, c, &line, pShadow, p3D);
    }
    // The far edges are added in double, so a large position plus size cannot overflow 32 bits
    // before rounding.
    const RECT r = {pos.x, pos.y, PDShapeRound(double(pos.x) + sz.cx), PDShapeRound(double(pos.y) + sz.cy)};
    switch (box) {
    case Box::Border:
        if constexpr (bEx)
            WindowsPlayRectangleEx(hDC, r, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D);
        else
            WindowsPlayRectangle(hDC, r, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D);
        break;
    case Box::Fill:
        // The box gets neither outline nor shadow here, but the polylines below are still stroked
        // with pLine.
        if (!PDShapeNoFill(pFill))
            FillWindowsRectangle(hDC, r, pos, sz, pFill, fRotation, &c, uint8_t(bH ? 1 : 0), uint8_t(bV ? 1 : 0));
        break;
    case Box::Round:
        if constexpr (bEx)
            WindowsPlayRoundCaptionEx(hDC, r, ew, eh, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D);
        else
            WindowsPlayRoundCaption(hDC, r, ew, eh, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D);
        break;
    }
    // Running offset into pts, where the polylines lie end to end. With counts 3 and 2 the second
    // one starts at pts + 3.
    DWORD at = 0;
    for (uint8_t i = 0; i < nLines; ++i) {
        Polyline(hDC, pNum[i], pts + at, fRotation, c, pLine, pShadow, p3D);
        at += pNum[i];
        // The plain callouts draw their accent bar without the leader's
        // arrowheads; the caller's record keeps the change.
        if constexpr (!bEx) {
            // This runs after polyline 0 has been stroked, so the leader keeps its heads, and it
            // happens even when no second polyline follows. Captions and Ex records keep their
            // arrowheads throughout.
            if (i == 0 && !bShadowCopy) {
                pLine->nBeginArrowheadStyle = -2;
                pLine->nEndArrowheadStyle = -2;
            }
        }
    }
    return 1;
}

}  // namespace

// Builds the polylines that the callout and caption players take: the leader first, then the bar
// if the type has one. Null means failure. An unknown type or missing adjustments leave both
// outputs untouched, while a failed allocation comes after *pCount has been set.
tagPDPoint* GetAdjPolyPolyline(uint8_t nType, tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t,
                               DWORD** ppPointNum, DWORD* pCount)
{
    int nLeader = 0, nBar = -1;
    if (!CalloutLayout(nType, &nLeader, &nBar))
        return nullptr;
    // Each leader point takes an x and a y adjustment, so a four-point leader asks for eight
    // values.
    if (!PDShapeHasAdjust("line callout", nAdj, pAdj, uint8_t(2 * nLeader)))
        return nullptr;
    // The count array is the caller's from the moment it is handed out,
    // also when the points cannot be had after it (the caller frees it).
    const DWORD nLines = nBar < 0 ? 1 : 2;
    *pCount = nLines;
    auto* pNum = static_cast<DWORD*>(PDAllocMem(nLines * DWORD(sizeof(DWORD))));
    if (!pNum)
        return nullptr;
    *ppPointNum = pNum;
    pNum[0] = DWORD(nLeader);
    if (nBar >= 0)
        pNum[1] = 2;
    // One block holds both polylines back to back. Type 116 needs 4 + 2 = 6 points.
    auto* p = static_cast<tagPDPoint*>(PDAllocMem(DWORD(nLeader + (nBar < 0 ? 0 : 2)) * DWORD(sizeof(tagPDPoint))));
    if (!p)
        return nullptr;
    const double w = double(r.right) - r.left, h = double(r.bottom) - r.top;
    // Adjustments are fractions of the box measured from its top left corner, and may fall outside
    // 0 to 1. With left 100, width 200 and an x value of -0.25, the offset is -50 and the point
    // lies at x = 50.
    for (int k = 0; k < nLeader; ++k)
        p[k] = {PDShapeRound(r.left + double(PDShapeRound(w * double(pAdj[2 * k])))),
                PDShapeRound(r.top + double(PDShapeRound(h * double(pAdj[2 * k + 1]))))};
    // The bar is vertical, from the top of the box to its bottom, at the x of leader point nBar,
    // which the loop above must already have filled in.
    if (nBar >= 0) {
        p[nLeader] = {p[nBar].x, r.top};
        p[nLeader + 1] = {p[nBar].x, PDShapeRound(r.top + h)};
    }
    return p;
}

// Derives the corner ellipse of the rounded box from the seventh adjustment. Width and height are
// equal, so the corners are circular: a 100 by 60 box with 0.25 gives 2 * 60 * 0.25 = 30. If the
// adjustments are missing, both outputs keep the caller's values.
void GetAdjCaption(uint8_t, tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, DWORD* pEllipseWidth,
                   DWORD* pEllipseHeight)
{
    if (!PDShapeHasAdjust("rounded caption", nAdj, pAdj, 7))
        return;
    const double w = double(r.right) - r.left, h = double(r.bottom) - r.top;
    *pEllipseWidth = *pEllipseHeight = DWORD(PDShapeRound(2.0 * std::fmin(w, h) * double(pAdj[6])));
}

// Position, size and flips are ignored; the points are stroked as given, turned by fRotation about
// c.
BOOL WindowsPlayPolyline(HDC hDC, DWORD nPointNum, POINT* pPointData, float fRotation, POINT c, POINT, SIZE, BOOL,
                         BOOL, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D)
{
    return Polyline(hDC, nPointNum, pPointData, fRotation, c, pLine, pShadow, p3D);
}

BOOL WindowsPlayPolylineEx(HDC hDC, DWORD nPointNum, POINT* pPointData, float fRotation, POINT c, POINT, SIZE, BOOL,
                           BOOL, tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow,
                           tagPDPptThreeDFormat* p3D)
{
    return Polyline(hDC, nPointNum, pPointData, fRotation, c, pLine, pShadow, p3D);
}

// Forwards by name and in order, so it must stay in step with PD_CALLOUT_PARAMS and with the
// trailing parameters of PlayCallout and PlayRoundCaption.
#define PD_CALLOUT_ARGS fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D
#define PD_CALLOUT_PARAMS(LINE)                                                                                    \
    float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH, BOOL bV, tagPDPptFillFormat *pFill, LINE *pLine,         \
        tagPDPptShadowFormat *pShadow, tagPDPptThreeDFormat *p3D

// The two zeros are the corner ellipse, which only Box::Round reads. The arrowheads in pLine are
// cleared on return if a polyline was drawn.
BOOL WindowsPlayBorderCallout(HDC hDC, POINT* pts, DWORD* pNum, DWORD nCount, PD_CALLOUT_PARAMS(tagPDPptLineFormat))
{
    return PlayCallout(hDC, pts, pNum, nCount, Box::Border, false, 0, 0, PD_CALLOUT_ARGS);
}

BOOL WindowsPlayBorderCalloutEx(HDC hDC, POINT* pts, DWORD* pNum, DWORD nCount,
                                PD_CALLOUT_PARAMS(tagPDPptLineFormatEx))
{
    return PlayCallout(hDC, pts, pNum, nCount, Box::Border, false, 0, 0, PD_CALLOUT_ARGS);
}

BOOL WindowsPlayNoBorderCallout(HDC hDC, POINT* pts, DWORD* pNum, DWORD nCount, PD_CALLOUT_PARAMS(tagPDPptLineFormat))
{
    return PlayCallout(hDC, pts, pNum, nCount, Box::Fill, false, 0, 0, PD_CALLOUT_ARGS);
}

BOOL WindowsPlayNoBorderCalloutEx(HDC hDC, POINT* pts, DWORD* pNum, DWORD nCount,
                                  PD_CALLOUT_PARAMS(tagPDPptLineFormatEx))
{
    return PlayCallout(hDC, pts, pNum, nCount, Box::Fill, false, 0, 0, PD_CALLOUT_ARGS);
}

// Passing true adds the shifted leader copy and leaves the arrowheads in pLine alone.
BOOL WindowsPlayBorderCaption(HDC hDC, POINT* pts, DWORD* pNum, DWORD nCount, PD_CALLOUT_PARAMS(tagPDPptLineFormat))
{
    return PlayCallout(hDC, pts, pNum, nCount, Box::Border, true, 0, 0, PD_CALLOUT_ARGS);
}

BOOL WindowsPlayBorderCaptionEx(HDC hDC, POINT* pts, DWORD* pNum, DWORD nCount,
                                PD_CALLOUT_PARAMS(tagPDPptLineFormatEx))
{
    return PlayCallout(hDC, pts, pNum, nCount, Box::Border, true, 0, 0, PD_CALLOUT_ARGS);
}

BOOL WindowsPlayRoundedCaption(HDC hDC, POINT* pts, DWORD* pNum, DWORD nCount, DWORD ew, DWORD eh,
                               PD_CALLOUT_PARAMS(tagPDPptLineFormat))
{
    return PlayCallout(hDC, pts, pNum, nCount, Box::Round, true, ew, eh, PD_CALLOUT_ARGS);
}

BOOL WindowsPlayRoundedCaptionEx(HDC hDC, POINT* pts, DWORD* pNum, DWORD nCount, DWORD ew, DWORD eh,
                                 PD_CALLOUT_PARAMS(tagPDPptLineFormatEx))
{
    return PlayCallout(hDC, pts, pNum, nCount, Box::Round, true, ew, eh, PD_CALLOUT_ARGS);
}

// Also called by PlayCallout for Box::Round. It draws the box alone and never calls back into
// PlayCallout.
BOOL WindowsPlayRoundCaption(HDC hDC, RECT r, DWORD ew, DWORD eh, PD_CALLOUT_PARAMS(tagPDPptLineFormat))
{
    return PlayRoundCaption(hDC, r, ew, eh, PD_CALLOUT_ARGS);
}

BOOL WindowsPlayRoundCaptionEx(HDC hDC, RECT r, DWORD ew, DWORD eh, PD_CALLOUT_PARAMS(tagPDPptLineFormatEx))
{
    return PlayRoundCaption(hDC, r, ew, eh, PD_CALLOUT_ARGS);
}

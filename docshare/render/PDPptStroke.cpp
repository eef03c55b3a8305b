// Strokes: shape wrappers that rotate and flatten outlines, the line
// strokers with their weight check, compound lines and dashes, and the
// custom dash walk of the extended record.
#include "docshare/render/PDPptStroke.h"

#include "docshare/common/image/gembase.h"
#include "docshare/gdi/x11/GemDash.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/XDraw.h"
#include "docshare/render/PDPptMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Pull-back of the line under triangle arrowheads, by length code.
constexpr float kHitFactor[4] = {0.0f, 1.0f, 1.6667f, 3.0f};

// A custom dash stops drawing after this many runs: hostile lengths must
// not keep a stroke busy for ever.
constexpr int64_t kMaxDashRuns = int64_t(1) << 20;

using GemPoints = PDPptOwned<GemIntPoint>;

// The lowest byte is red: 0x00336699 gives red 0x99, green 0x66, blue 0x33.
tagTSColorRGB RGBOf(uint32_t cr)
{
    return {uint8_t(cr), uint8_t(cr >> 8), uint8_t(cr >> 16)};
}

// A copy of the points held near the drawable, point 0 appended again for
// a closed outline.
std::vector<POINT> HeldCopy(const POINT* pts, DWORD n, bool bClose)
{
    std::vector<POINT> out;
    // Room for one point more than n, so appending the closing point needs no reallocation.
    out.reserve(size_t(n) + 1);
    for (DWORD i = 0; i < n; ++i)
        out.push_back(PDPptHeld(pts[i]));
    // The closing point is taken from the copy after holding, so first and last are exactly equal
    // even where holding moved the original. With n == 0 there is nothing to close and the copy
    // stays empty.
    if (bClose && n > 0)
        out.push_back(out[0]);
    return out;
}

// The weight check; false refuses the stroke.
template <typename Line>
bool CheckWeight(Line* pLine)
{
    const float w = pLine->fWeight;
    // The record itself is changed, so later reads of fWeight see the raised value: 0.4 and -0.5
    // both become 1, and a second check passes unchanged.
    if (w > -1.0f && w < 1.0f) {
        pLine->fWeight = 1.0f;
        return true;
    }
    // Exactly -1 and anything below it is refused, as is anything above 1584. A NaN fails every
    // comparison and is refused too.
    return w >= 0.0f && w <= 1584.0f;
}

// Both fields must be -2. A record with dash style -2 but another pattern still goes on to its
// stroker, which then decides by dash style.
bool NoLine(int32_t nDashStyle, int32_t nPattern)
{
    return nDashStyle == -2 && nPattern == -2;
}

// The outline of a polygon or polyline wrapper turned by the rotation (a
// copy also for no rotation); null when memory runs out.
GemPoints Turned(const POINT* pts, DWORD n, float fRotation, const POINT* pCentroid, bool bClosed)
{
    // Tested before n is narrowed to int for the rotation functions.
    if (n > DWORD(kGemMaxVertices))
        return nullptr;
    const GemIntPoint* c = pCentroid ? PDGem(pCentroid) : nullptr;
    return GemPoints(bClosed ? RotatePolygonToPolygon(PDGem(pts), int(n), c, fRotation)
                             : RotatePolylineToPolyline(PDGem(pts), int(n), c, fRotation));
}

// Compound lines: offset (a multiple of w) and width, in drawing order.
struct Part {
    double offset;
    uint32_t width;
};

// Returns how many parts were filled in, 0 for an unknown style. Offsets are measured from the
// outline to the middle of each part and stay fractional, while widths are whole pixels rounded
// down: w = 10 in style 2 gives parts 3 wide.
int CompoundParts(int32_t nStyle, uint32_t w, bool bClosed, Part parts[3])
{
    const double W = w;
    switch (nStyle) {
    case 1: parts[0] = {0, w}; return 1;
    case 2:
        if (bClosed) {
            // With w = 9 a closed outline gets parts 3 wide at offsets 6 and 0, so one part stays
            // on the outline itself. An open line gets them at 3 and -3, centred on the path. Both
            // leave a gap of 3 between the parts.
            parts[0] = {(W + W) / 3.0, w / 3};
            parts[1] = {0, w / 3};
        } else {
            parts[0] = {W / 3.0, w / 3};
            parts[1] = {-W / 3.0, w / 3};
        }
        return 2;
    case 3:
        if (bClosed) {
            // With w = 10 the closed form has a part 6 wide at offset 6 and one 2 wide at 0,
            // covering 3 to 9 and -1 to 1. The open form covers 3 to 5 and -5 to 1. The gap is w /
            // 5 in both.
            parts[0] = {3 * W / 5.0, 3 * w / 5};
            parts[1] = {0, w / 5};
        } else {
            parts[0] = {2 * W / 5.0, w / 5};
            parts[1] = {-W / 5.0, 3 * w / 5};
        }
        return 2;
    case 4:
        if (bClosed) {
            // The mirror of style 3, with the wide part and the narrow one exchanged. For w = 10,
            // closed covers 5 to 7 and -3 to 3, and open covers -1 to 5 and -5 to -3.
            parts[0] = {3 * W / 5.0, w / 5};
            parts[1] = {0, 3 * w / 5};
        } else {
            parts[0] = {W / 5.0, 3 * w / 5};
            parts[1] = {-2 * W / 5.0, w / 5};
        }
        return 2;
    case 5:
        // The same for closed and open outlines. With w = 12 the parts cover 4 to 6, -2 to 2 and
        // -6 to -4, with gaps of 2 between them.
        parts[0] = {5 * W / 12.0, w / 6};
        parts[1] = {0, w / 3};
        parts[2] = {-5 * W / 12.0, w / 6};
        return 3;
    default: return 0;
    }
}

// Control points (first a move-to, all others Bezier-to) as one solid path
// of the path drawer in the pen, clipped to the drawable.
void SolidBezierPath(tagXvAsce& t, const POINT* p, DWORD count, tagTSPen& pen, tagTSColorRGB c)
{
    // The path takes 16-bit coordinates and a 16-bit count, so callers pass points that have been
    // through HeldCopy. The count must be at least 1, because the first type is overwritten below
    // without a test.
    std::vector<tagTSPoint16> path(count);
    std::vector<uint8_t> types(count, PT_BEZIERTO);
    for (DWORD i = 0; i < count; ++i)
        path[i] = {int16_t(p[i].x), int16_t(p[i].y)};
    types[0] = PT_MOVETO;
    tagTSBrush brush = {0, 0, 0, 0, c, {}};
    // The sides are limited before the cast: a drawable wider than 32767 would otherwise turn into
    // a negative right edge and an empty clip.
    const tagTSRect16 clip = {0, 0, int16_t(std::min(t.width, 0x7FFF)), int16_t(std::min(t.height, 0x7FFF))};
    XWindowsDrawPath(&t, 0, 1, 0, {0, 0, 0}, pen.color, 0xCC, &pen, 0, &brush, 0, 0, 0, nullptr, nullptr,
                     uint16_t(count), path.data(), types.data(), 1, &clip);
}

// One compound part of a plain stroke, offset and dashed, drawn by the
// single-line or the single-Bezier drawer.
void DrawPart(HDC hDC, const POINT* pts, DWORD n, const Part& part, const tagPDPptLineFormat& line, bool bClosed,
              bool bBezier)
{
    // Owns the shifted outline until the part is drawn; p points into it, so it must outlive the
    // drawer calls below. A part with offset 0 uses the caller's points directly and allocates
    // nothing.
    GemPoints offset;
    const POINT* p = pts;
    DWORD count = n;
    if (part.offset != 0) {
        int m = 0;
        // A Bezier's control points are shifted as if they were an open polyline. The result may
        // hold another number of points than the input, so the count comes from m from here on.
        offset.reset(bClosed && !bBezier ? CalculateParallelPolygon(PDGem(pts), int(n), float(part.offset), &m)
                                         : CalculateParallelPolyline(PDGem(pts), int(n), float(part.offset), &m));
        // Drops this part alone; DashStroke goes on with the others.
        if (!offset || m < 1)
            return;
        p = PDPoints(offset.get());
        count = DWORD(m);
    }
    uint32_t* runs = nullptr;
    int nRuns = 0;
    BOOL bRound = 0;
    // The runs scale with the width of the part, not of the whole line: a line of weight 9 in
    // compound style 2 has parts 3 wide, and dash style 4 then draws 12 pixels and skips 9. An
    // unknown dash style draws nothing for the part.
    if (!GetDashLineStyleData(line.nDashStyle, part.width, &runs, &nRuns, &bRound))
        return;
    if (bBezier)
        Dash9xSingleBezier(hDC, p, count, part.width, line.crForeColor, runs, nRuns, bRound);
    else
        Dash9xSingleLine(hDC, p, count, part.width, line.crForeColor, runs, nRuns, bRound, bClosed);
    // The runs were allocated by GetDashLineStyleData and belong to this function.
    PDFreeMem(runs);
}

// The begin and end arrowheads of a plain stroke, with the pull-back of
// triangle heads when bPullBack.
bool DrawArrowheads(HDC hDC, POINT* pts, DWORD n, const tagPDPptLineFormat& line, uint32_t w, bool bPullBack)
{
    tagTSBrush brush = {};
    brush.color = RGBOf(line.crForeColor);
    // On lines the head is sized for a weight of at least 3, so that thin lines still get a
    // visible one. The pull-back further down uses the true weight w.
    const uint32_t weight = bPullBack ? std::max<uint32_t>(w, 3) : w;
    struct End {
        int32_t style, length, width;
        bool fromStart;
    };
    const End ends[2] = {{line.nBeginArrowheadStyle, line.nBeginArrowheadLength, line.nBeginArrowheadWidth, true},
                         {line.nEndArrowheadStyle, line.nEndArrowheadLength, line.nEndArrowheadWidth, false}};
    for (const End& e : ends) {
        // Styles 0 and 1 have no head.
        if (e.style <= 1)
            continue;
        // A reference into the caller's array: moving the tip below shortens the outline that the
        // compound parts are then drawn from.
        POINT& tip = pts[e.fromStart ? 0 : n - 1];
        // Coinciding points give no direction: no arrowhead.
        GemIntPoint diff = {tip.x, tip.y};
        // The search runs from the start for the begin head and from the end for the other. It
        // starts out equal to the tip, so an unchanged value means no differing point was found.
        FindDiffPoint(PDGem(pts), int(n), &diff, e.fromStart ? 1 : 0);
        if (diff.x == tip.x && diff.y == tip.y)
            continue;
        // Drawn before the tip is moved, since the head must end at the original end of the line.
        StrokeWindowsArrowhead(hDC, {diff.x, diff.y}, tip, weight, &brush, e.style, e.length, e.width);
        // The length test also keeps the index inside kHitFactor.
        if (bPullBack && (e.style == 2 || e.style == 4) && e.length >= 1 && e.length <= 3) {
            // Moves the line's end toward the neighbouring point so that a thick line does not
            // stick out past the point of the head. With length code 2 and w = 6 the distance is
            // 1.6667 * 6, about 10 pixels.
            const GemIntPoint moved = CalculateHitPoint(PDGem(&tip), &diff, kHitFactor[e.length] * float(w));
            tip = {moved.x, moved.y};
        }
    }
    return true;
}

// The dashed plain stroke: arrowheads, then each part of the compound
// style. A Bezier's arrowheads take the weight as it is and pull nothing
// back, and its parts are offset as for an open outline.
BOOL DashStroke(HDC hDC, POINT* pts, DWORD n, tagPDPptLineFormat* pLine, bool bClosed, bool bBezier)
{
    // With n == 0 the end arrowhead would read pts[n - 1] before the array.
    if (!pts || !pLine || n == 0 || n > DWORD(kGemMaxVertices))
        return 0;
    // The fraction is dropped, so 2.9 strokes as 2; StrokeWindowsLineEx rounds instead.
    const uint32_t w = uint32_t(pLine->fWeight);
    // Must come before the parts, because it may pull the end points back and the parts are offset
    // from the shortened outline.
    DrawArrowheads(hDC, pts, n, *pLine, w, !bBezier);
    Part parts[3];
    const int nParts = CompoundParts(pLine->nStyle, w, bClosed, parts);
    // An unknown compound style reports failure, though any arrowheads have been drawn by then.
    if (nParts == 0)
        return 0;
    for (int i = 0; i < nParts; ++i)
        DrawPart(hDC, pts, n, parts[i], *pLine, bClosed, bBezier);
    return 1;
}

// Dash style -2 (no line) to the patterned stroke, any other to the dashed.
BOOL ByDashStyle(BOOL (*patterned)(HDC, POINT*, DWORD, tagPDPptLineFormat*, BOOL),
                 BOOL (*dashed)(HDC, POINT*, DWORD, tagPDPptLineFormat*, BOOL), HDC hDC, POINT* pts, DWORD n,
                 tagPDPptLineFormat* pLine, BOOL bClosed)
{
    if (!pLine)
        return 0;
    return (pLine->nDashStyle == -2 ? patterned : dashed)(hDC, pts, n, pLine, bClosed);
}

// The pieces of an outline of the conversion functions, as a polygon or
// polyline stroke unrotated.
template <typename Line, typename Stroke>
BOOL StrokeConverted(HDC hDC, GemIntPoint* pts, int n, Line* pLine, Stroke stroke)
{
    // Ownership is taken before the test, so the converted points are freed on every way out.
    GemPoints owned(pts);
    if (!pts || n < 1)
        return 0;
    // The conversion has already applied the rotation, so it is passed on as 0 with no centre;
    // passing the real angle would turn the outline twice.
    return stroke(hDC, PDPoints(pts), DWORD(n), pLine, 0.0f, nullptr);
}

// The polygon argument selects the stroker, and its record type must match that of pLine. A
// missing record fails, while a record without a line counts as success.
template <typename Line>
BOOL StrokeRoundRectT(HDC hDC, RECT r, DWORD ew, DWORD eh, Line* pLine, float fRotation, const POINT* pCentroid,
                      BOOL (*polygon)(HDC, const POINT*, DWORD, Line*, float, const POINT*))
{
    if (!pLine)
        return 0;
    // No line: nothing to convert.
    if (NoLine(pLine->nDashStyle, pLine->nPattern))
        return 1;
    // Corner sizes come in unsigned; they are limited first so that a value above INT32_MAX does
    // not become negative in the cast.
    const GemIntRoundRect6 rr = {r.left, r.top, r.right, r.bottom, int32_t(std::min<DWORD>(ew, INT32_MAX)),
                                 int32_t(std::min<DWORD>(eh, INT32_MAX))};
    int n = 0;
    // The centre matters only when there is a rotation, so the unrotated conversion does not
    // receive it.
    GemIntPoint* p = fRotation == 0.0f ? RoundRectToPolygon(&rr, &n, 0.0)
                                       : RotateRoundRectToPolygon(&rr, pCentroid ? PDGem(pCentroid) : nullptr,
                                                                  fRotation, &n);
    return StrokeConverted(hDC, p, n, pLine, polygon);
}

// Same scheme as the rounded rectangle: convert to a polygon with the rotation applied, then hand
// it to the stroker of the matching record.
template <typename Line>
BOOL StrokeEllipseT(HDC hDC, RECT r, Line* pLine, float fRotation, const POINT* pCentroid,
                    BOOL (*polygon)(HDC, const POINT*, DWORD, Line*, float, const POINT*))
{
    if (!pLine)
        return 0;
    // No line: nothing to convert.
    if (NoLine(pLine->nDashStyle, pLine->nPattern))
        return 1;
    const GemIntEllipse4 e = {r.left, r.top, r.right, r.bottom};
    int n = 0;
    GemIntPoint* p = fRotation == 0.0f
                         ? EllipseToPolygon(&e, &n, 0.0)
                         : RotateEllipseToPolygon(&e, pCentroid ? PDGem(pCentroid) : nullptr, fRotation, &n);
    return StrokeConverted(hDC, p, n, pLine, polygon);
}

// Pies and chords share this code and differ only in the conversion that bChord selects.
template <typename Line>
BOOL StrokePieT(HDC hDC, RECT r, POINT a, POINT b, Line* pLine, float fRotation, const POINT* pCentroid, bool bChord,
                BOOL (*polygon)(HDC, const POINT*, DWORD, Line*, float, const POINT*))
{
    if (!pLine)
        return 0;
    // No line: nothing to convert.
    if (NoLine(pLine->nDashStyle, pLine->nPattern))
        return 1;
    // The direction is fixed as clockwise here, whereas StrokeArcT takes it from its caller.
    const GemIntArc8 arc = PDPptArc(r, a, b, true);
    const GemIntPoint* c = pCentroid ? PDGem(pCentroid) : nullptr;
    int n = 0;
    GemIntPoint* p;
    if (fRotation == 0.0f)
        p = bChord ? ChordToPolygon(&arc, &n, 0.0) : PieToPolygon(&arc, &n, 0.0);
    else
        p = bChord ? RotateChordToPolygon(&arc, c, fRotation, &n) : RotatePieToPolygon(&arc, c, fRotation, &n);
    return StrokeConverted(hDC, p, n, pLine, polygon);
}

// An arc is open, so it converts to a polyline and goes to a polyline stroker. That makes its two
// ends count as line ends, where arrowheads and open compound offsets apply.
template <typename Line>
BOOL StrokeArcT(HDC hDC, RECT r, POINT a, POINT b, Line* pLine, float fRotation, const POINT* pCentroid,
                bool bClockwise, BOOL (*polyline)(HDC, const POINT*, DWORD, Line*, float, const POINT*))
{
    if (!pLine)
        return 0;
    // No line: nothing to convert.
    if (NoLine(pLine->nDashStyle, pLine->nPattern))
        return 1;
    const GemIntArc8 arc = PDPptArc(r, a, b, bClockwise);
    int n = 0;
    GemIntPoint* p = fRotation == 0.0f
                         ? ArcToPolyline(&arc, &n, 0.0)
                         : RotateArcToPolyline(&arc, pCentroid ? PDGem(pCentroid) : nullptr, fRotation, &n);
    return StrokeConverted(hDC, p, n, pLine, polyline);
}

template <typename Line>
BOOL StrokeRectangleT(HDC hDC, RECT r, Line* pLine, float fRotation, const POINT* pCentroid,
                      BOOL (*polygon)(HDC, const POINT*, DWORD, Line*, float, const POINT*))
{
    if (!pLine)
        return 0;
    // Four corners without a repeat of the first; the polygon stroker closes the outline. The
    // rotation is still to be applied, so unlike the curved shapes it is passed along, and the
    // test for no line is left to StrokeTurned.
    const POINT pts[4] = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}};
    return polygon(hDC, pts, 4, pLine, fRotation, pCentroid);
}

// The polygon and polyline wrappers of both records.
template <typename Line>
BOOL StrokeTurned(HDC hDC, const POINT* pts, DWORD n, Line* pLine, float fRotation, const POINT* pCentroid,
                  bool bClosed, BOOL (*line)(HDC, POINT*, DWORD, Line*, BOOL))
{
    if (!pLine || !pts)
        return 0;
    // A shape without a line is a success, and is answered before any points are copied.
    if (NoLine(pLine->nDashStyle, pLine->nPattern))
        return 1;
    // The copy is needed even at angle 0: the strokers may move end points under arrowheads, and
    // the caller's points are const.
    GemPoints turned = Turned(pts, n, fRotation, pCentroid, bClosed);
    if (!turned)
        return 0;
    // The rotation keeps the number of points, so n still describes the copy.
    return line(hDC, PDPoints(turned.get()), n, pLine, bClosed ? 1 : 0);
}

// Gives StrokeWindowsLineEx, which takes const points, the exact function pointer type that
// StrokeTurned expects.
BOOL StrokeLineExWrapper(HDC hDC, POINT* pts, DWORD n, tagPDPptLineFormatEx* pLine, BOOL bClosed)
{
    return StrokeWindowsLineEx(hDC, pts, n, pLine, bClosed);
}

// The run of the custom dash after k finished runs.
struct CustomDash {
    // Counts and lengths are widened to 64 bits so that doubling the sum of two large 32-bit
    // counts cannot overflow.
    int64_t dots1, len1, dots2, len2, gap;
    int mode;  // 0 groups, 1 dashes of len1, 2 dashes of len2

    // Whether run k is a dash, and its length.
    bool Run(int64_t k, int64_t* pLen) const
    {
        // With a single kind of dash, even runs are dashes and odd runs are gaps; the number of
        // dots has no further effect.
        if (mode != 0) {
            const bool dash = (k & 1) == 0;
            *pLen = dash ? (mode == 1 ? len1 : len2) : gap;
            return dash;
        }
        // One period is dots1 dashes of len1 followed by dots2 dashes of len2, each with its gap.
        // For dots1 = 1 and dots2 = 2 it is 6 runs: run 0 is len1, runs 2 and 4 are len2, the odd
        // ones are gaps, and run 6 starts over. Mode 0 is chosen only when both counts are
        // positive, so the divisor is not zero.
        const int64_t c = k % ((dots1 + dots2) * 2);
        const bool dash = (c & 1) == 0;
        *pLen = dash ? (c < dots1 * 2 ? len1 : len2) : gap;
        return dash;
    }
};

}  // namespace

// On success with more than one run the caller owns *ppRuns and releases it with PDFreeMem. The
// outputs are cleared first, so a refused style leaves no stale pointer behind.
BOOL GetDashLineStyleData(int32_t nDashStyle, uint32_t w, uint32_t** ppRuns, int* pRunCount, BOOL* pRound)
{
    if (!ppRuns || !pRunCount || !pRound)
        return 0;
    *ppRuns = nullptr;
    *pRunCount = 0;
    *pRound = 0;
    // By style: the run count, then the runs (drawn and skipped
    // alternately) as multiples of w.
    static constexpr uint8_t kRuns[9][7] = {
        {0}, {0}, {2, 1, 1}, {2, 1, 1}, {2, 4, 3}, {4, 4, 3, 1, 3}, {6, 8, 3, 1, 3, 1, 3}, {2, 8, 3}, {4, 8, 3, 1, 3},
    };
    // A solid line is reported as one run with a null array; the drawers recognise it by the count
    // of 1.
    if (nDashStyle == 1) {
        *pRunCount = 1;
        return 1;
    }
    // This also refuses the custom style 9, which only the extended record's strokers handle.
    if (nDashStyle < 2 || nDashStyle > 8)
        return 0;
    // Style 5 with w = 2 gives 8 drawn, 6 skipped, 2 drawn, 6 skipped. Styles 2 and 3 have equal
    // runs and differ in the round flag alone.
    const int n = kRuns[nDashStyle][0];
    uint32_t runs[6];
    for (int i = 0; i < n; ++i)
        runs[i] = kRuns[nDashStyle][i + 1] * w;
    *pRound = nDashStyle == 3;
    *ppRuns = static_cast<uint32_t*>(PDAllocMem(DWORD(n * sizeof(uint32_t))));
    if (!*ppRuns)
        return 0;
    std::memcpy(*ppRuns, runs, n * sizeof(uint32_t));
    *pRunCount = n;
    return 1;
}

BOOL Dash9xSingleLine(HDC hDC, const POINT* pPointData, DWORD nPointNum, uint32_t nWidth, uint32_t crColor,
                      const uint32_t* pRuns, int nRunCount, BOOL bRound, BOOL bClosed)
{
    if (!pPointData || nPointNum == 0)
        return 0;
    tagXvAsce* t = PDPptTarget(hDC);
    if (!t)
        return 0;
    // For a closed outline the first point is repeated here, so the solid path gets its last side
    // as an ordinary segment.
    std::vector<POINT> pts = HeldCopy(pPointData, nPointNum, bClosed);
    PDPptSetForeground(*t, crColor);
    if (!bRound) {
        // These attributes serve the dashed case below; the solid path carries its width and
        // colour in the pen.
        XSetLineAttributes(t->dpyOutput, t->gc, nWidth, LineSolid, CapNotLast, JoinMiter);
        if (nRunCount == 1) {
            // The whole line as one path of the path drawer, clipped to the
            // drawable.
            const size_t n = std::min<size_t>(pts.size(), 0xFFFF);
            // The path drawer takes a 16-bit count, so points after the first 65535 are left out.
            std::vector<tagTSPoint16> path(n);
            std::vector<uint8_t> types(n, PT_LINETO);
            for (size_t i = 0; i < n; ++i)
                path[i] = {int16_t(pts[i].x), int16_t(pts[i].y)};
            const tagTSColorRGB c = RGBOf(crColor);
            const tagTSPen pen = {0, PDPenWidthByte(nWidth), 2, 1, {c.red, c.green, c.blue}};
            const tagTSBrush brush = {0, 0, 0, 0, c, {}};
            const tagTSRect16 clip = {0, 0, int16_t(std::min(t->width, 0x7FFF)), int16_t(std::min(t->height, 0x7FFF))};
            XWindowsDrawPath(t, 0, 1, 0, {0, 0, 0}, pen.color, 0xCC, &pen, 0, &brush, 0, 0, 0, nullptr, nullptr,
                             uint16_t(n), path.data(), types.data(), 1, &clip);
        } else if (pRuns && nRunCount > 1) {
            DashLine(PDGem(pts.data()), int(pts.size()), pRuns, nRunCount, 0, bClosed, &hDC);
        }
    } else if (pRuns && nRunCount > 1) {
        // Round dots are drawn with a GC width of 1. The line's weight reaches DashLine only
        // through the run lengths, which for dash style 3 are w drawn and w skipped.
        XSetLineAttributes(t->dpyOutput, t->gc, 1, LineSolid, CapRound, JoinMiter);
        DashLine(PDGem(pts.data()), int(pts.size()), pRuns, nRunCount, 1, bClosed, &hDC);
    }
    return 1;
}

BOOL Dash9xSingleBezier(HDC hDC, const POINT* pPointData, DWORD nPointNum, uint32_t nWidth, uint32_t crColor,
                        const uint32_t* pRuns, int nRunCount, BOOL bRound)
{
    if (!pPointData || nPointNum == 0 || nPointNum > DWORD(kGemMaxVertices))
        return 0;
    tagXvAsce* t = PDPptTarget(hDC);
    if (!t)
        return 0;
    // Not closed: an extra point would break the grouping of the Bezier control points.
    const std::vector<POINT> held = HeldCopy(pPointData, nPointNum, false);
    const tagTSColorRGB c = RGBOf(crColor);
    tagTSPen pen = {0, PDPenWidthByte(nWidth), 2, 1, {c.red, c.green, c.blue}};
    if (nRunCount == 1) {
        SolidBezierPath(*t, held.data(), nPointNum, pen, c);
    } else if (pRuns && nRunCount > 1) {
        // DashBezier draws with the GC, so the pen's width and colour are put there first.
        XSetLineAttr(t->dpyOutput, t->gc, &t->palDefault, &pen, 1);
        DashBezier(PDGem(held.data()), int(nPointNum), pRuns, nRunCount, bRound, &hDC);
    }
    return 1;
}

// Draws nothing and reports success, which is how a plain line of dash style -2 ends.
BOOL StrokeWindows9xPatternedLine(HDC, POINT*, DWORD, tagPDPptLineFormat*, BOOL)
{
    return 1;
}

BOOL StrokeWindows9xDashLine(HDC hDC, POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine, BOOL bClosed)
{
    return DashStroke(hDC, pPointData, nPointNum, pLine, bClosed != 0, false);
}

BOOL StrokeWindows9xLine(HDC hDC, POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine, BOOL bClosed)
{
    return ByDashStyle(StrokeWindows9xPatternedLine, StrokeWindows9xDashLine, hDC, pPointData, nPointNum, pLine,
                       bClosed);
}

BOOL StrokeWindows9xPatternedBezier(HDC, POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat*, BOOL)
{
    if (pPointData && nPointNum <= DWORD(kGemMaxVertices)) {
        int n = 0;
        const GemPoints flat(BezierToPolyline(PDGem(pPointData), int(nPointNum), &n, 0));
    }
    return 1;
}

BOOL StrokeWindows9xDashBezier(HDC hDC, POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine, BOOL)
{
    // Closure is passed as false whatever the caller says, so the compound parts take the open
    // offsets.
    return DashStroke(hDC, pPointData, nPointNum, pLine, false, true);
}

BOOL StrokeWindows9xBezier(HDC hDC, POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine, BOOL bClosed)
{
    return ByDashStyle(StrokeWindows9xPatternedBezier, StrokeWindows9xDashBezier, hDC, pPointData, nPointNum, pLine,
                       bClosed);
}

BOOL StrokeWindowsLine(HDC hDC, POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine, BOOL bClosed)
{
    if (!pPointData)
        return 0;
    // A missing record means there is nothing to stroke and is a success here, while missing
    // points are a failure.
    if (!pLine)
        return 1;
    if (!CheckWeight(pLine))
        return 0;
    // The count is not checked for dash style -2, since the patterned stroke reads no points.
    if (pLine->nDashStyle != -2 && (nPointNum == 0 || nPointNum > DWORD(kGemMaxVertices)))
        return 0;
    return StrokeWindows9xLine(hDC, pPointData, nPointNum, pLine, bClosed);
}

BOOL StrokeWindowsLineEx(HDC hDC, const POINT* pPointData, DWORD nPointNum, tagPDPptLineFormatEx* pLine,
                         BOOL bClosed)
{
    // The order matters: the record is tested for null before CheckWeight reads and possibly
    // raises its weight.
    if (!pLine || !pPointData || !CheckWeight(pLine) || pLine->nStyle == -2)
        return 0;
    if (nPointNum == 0 || nPointNum > DWORD(kGemMaxVertices))
        return 0;
    tagXvAsce* t = PDPptTarget(hDC);
    if (!t)
        return 0;
    // Rounded to the nearest pixel, so 2.6 strokes as 3.
    const uint32_t w = uint32_t(PDPptRound(pLine->fWeight));
    // A private copy, because the arrowheads are placed on modifiable points and the caller's are
    // const. It is left unclosed so that the last element is the true end of the line.
    std::vector<POINT> pts = HeldCopy(pPointData, nPointNum, false);
    if (!bClosed)
        PlaceArrowheadsEx(hDC, pts.data(), int(pts.size()), pLine, w);
    PDPptSetForeground(*t, pLine->crForeColor);
    XSetLineAttributes(t->dpyOutput, t->gc, w, LineSolid, CapNotLast, JoinMiter);
    // Style 9 takes its dash lengths from the record; every other style is drawn here as one
    // unbroken polyline.
    if (pLine->nDashStyle == 9) {
        DashLineEx(hDC, pts.data(), DWORD(pts.size()), bClosed, pLine->LineDashType, pLine->LineDashDots1,
                   pLine->LineDashDotsLen1, pLine->LineDashDots2, pLine->LineDashDotsLen2, pLine->LineDashDistance);
    } else {
        // Added only for this branch, as DashLineEx closes its own copy.
        if (bClosed)
            pts.push_back(pts[0]);
        Polyline(hDC, pts.data(), int(pts.size()));
    }
    return 1;
}

BOOL DashLineEx(HDC hDC, const POINT* pPointData, DWORD nPointNum, BOOL bClosed, int32_t, int32_t nDots1,
                int32_t nDotsLen1, int32_t nDots2, int32_t nDotsLen2, int32_t nDistance)
{
    if (!pPointData || nPointNum == 0 || nPointNum > DWORD(kGemMaxVertices))
        return 0;
    std::vector<POINT> pts = HeldCopy(pPointData, nPointNum, bClosed);
    CustomDash dash;
    dash.dots1 = nDots1;
    dash.dots2 = nDots2;
    // A dash is at least 1 long. With a gap of 0 as well, a zero dash would keep the walk on one
    // spot until the run limit.
    dash.len1 = nDotsLen1 > 0 ? nDotsLen1 : 1;
    dash.len2 = nDotsLen2 > 0 ? nDotsLen2 : 1;
    // The walk only goes forward: a negative gap is no gap.
    dash.gap = nDistance > 0 ? nDistance : 0;
    // Both counts positive gives alternating groups, otherwise a single kind. When neither is
    // positive the second kind is used.
    dash.mode = nDots1 > 0 && nDots2 > 0 ? 0 : (nDots1 > 0 ? 1 : 2);
    const int32_t first = nDots1 > 0 ? nDotsLen1 : nDotsLen2;
    // Run 0 is set up here by hand, which is why k starts at 1, the number of the run that comes
    // next.
    int64_t remaining = first > 0 ? first : 0;
    bool bDash = true;
    int64_t k = 1;
    MoveToEx(hDC, pts[0].x, pts[0].y, nullptr);
    // Collects the points of the current run, corners included, so that a dash going round a
    // corner is drawn as one joined polyline.
    std::vector<POINT> run(1, pts[0]);
    for (size_t i = 0; i + 1 < pts.size() && k < kMaxDashRuns; ++i) {
        const POINT S = pts[i], E = pts[i + 1];
        const double dx = double(E.x) - S.x, dy = double(E.y) - S.y;
        const int64_t L = PDPptRound(std::sqrt(dx * dx + dy * dy));
        // Coinciding points have no direction and would divide by zero below. The current run
        // simply continues on the next segment.
        if (L == 0)
            continue;
        int64_t pos = 0;
        // Ends every run that fits in this segment. From (0,0) to (10,0) with dashes of 4 and gaps
        // of 2, a dash ends at 4, a gap at 6 and a dash at 10. The next gap of 2 no longer fits
        // and carries over whole to the next segment.
        while (remaining <= L - pos && k < kMaxDashRuns) {
            pos += remaining;
            // Each point is computed from the segment's start, not from the previous point, so
            // rounding errors do not add up along the line.
            const POINT P = {PDPptRound(S.x + dx * double(pos) / double(L)),
                             PDPptRound(S.y + dy * double(pos) / double(L))};
            if (bDash) {
                run.push_back(P);
                Polyline(hDC, run.data(), int(run.size()));
            } else {
                MoveToEx(hDC, P.x, P.y, nullptr);
            }
            // The end of one run is the start of the next, whether that is a dash or a gap.
            run.assign(1, P);
            bDash = dash.Run(k, &remaining);
            ++k;
        }
        // What the segment used up is taken off, so the pattern continues across the corner
        // instead of starting again.
        remaining -= L - pos;
        if (bDash)
            run.push_back(E);
    }
    // The outline ended inside a dash: its shortened rest is drawn here. A lone point makes no
    // line and is left out.
    if (bDash && run.size() >= 2)
        Polyline(hDC, run.data(), int(run.size()));
    return 1;
}

BOOL StrokeWindowsPolygon(HDC hDC, const POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine,
                          float fRotation, const POINT* pCentroid)
{
    // The flag true closes the outline; the polyline wrappers pass false, which also selects the
    // open compound offsets.
    return StrokeTurned(hDC, pPointData, nPointNum, pLine, fRotation, pCentroid, true, StrokeWindowsLine);
}

BOOL StrokeWindowsPolygonEx(HDC hDC, const POINT* pPointData, DWORD nPointNum, tagPDPptLineFormatEx* pLine,
                            float fRotation, const POINT* pCentroid)
{
    return StrokeTurned(hDC, pPointData, nPointNum, pLine, fRotation, pCentroid, true, StrokeLineExWrapper);
}

BOOL StrokeWindowsPolyline(HDC hDC, const POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine,
                           float fRotation, const POINT* pCentroid)
{
    return StrokeTurned(hDC, pPointData, nPointNum, pLine, fRotation, pCentroid, false, StrokeWindowsLine);
}

BOOL StrokeWindowsPolylineEx(HDC hDC, const POINT* pPointData, DWORD nPointNum, tagPDPptLineFormatEx* pLine,
                             float fRotation, const POINT* pCentroid)
{
    return StrokeTurned(hDC, pPointData, nPointNum, pLine, fRotation, pCentroid, false, StrokeLineExWrapper);
}

BOOL StrokeWindowsRectangle(HDC hDC, RECT rtlRect, tagPDPptLineFormat* pLine, float fRotation,
                            const POINT* pCentroid)
{
    return StrokeRectangleT(hDC, rtlRect, pLine, fRotation, pCentroid, StrokeWindowsPolygon);
}

BOOL StrokeWindowsRectangleEx(HDC hDC, RECT rtlRect, tagPDPptLineFormatEx* pLine, float fRotation,
                              const POINT* pCentroid)
{
    return StrokeRectangleT(hDC, rtlRect, pLine, fRotation, pCentroid, StrokeWindowsPolygonEx);
}

BOOL StrokeWindowsRoundRect(HDC hDC, RECT rtlRect, DWORD nEllipseWidth, DWORD nEllipseHeight,
                            tagPDPptLineFormat* pLine, float fRotation, const POINT* pCentroid)
{
    return StrokeRoundRectT(hDC, rtlRect, nEllipseWidth, nEllipseHeight, pLine, fRotation, pCentroid,
                            StrokeWindowsPolygon);
}

BOOL StrokeWindowsRoundRectEx(HDC hDC, RECT rtlRect, DWORD nEllipseWidth, DWORD nEllipseHeight,
                              tagPDPptLineFormatEx* pLine, float fRotation, const POINT* pCentroid)
{
    return StrokeRoundRectT(hDC, rtlRect, nEllipseWidth, nEllipseHeight, pLine, fRotation, pCentroid,
                            StrokeWindowsPolygonEx);
}

BOOL StrokeWindowsEllipse(HDC hDC, RECT rtlRect, tagPDPptLineFormat* pLine, float fRotation, const POINT* pCentroid)
{
    return StrokeEllipseT(hDC, rtlRect, pLine, fRotation, pCentroid, StrokeWindowsPolygon);
}

BOOL StrokeWindowsEllipseEx(HDC hDC, RECT rtlRect, tagPDPptLineFormatEx* pLine, float fRotation,
                            const POINT* pCentroid)
{
    return StrokeEllipseT(hDC, rtlRect, pLine, fRotation, pCentroid, StrokeWindowsPolygonEx);
}

BOOL StrokeWindowsPies(HDC hDC, RECT rtlRect, POINT ptFirstRad, POINT ptSecondRad, tagPDPptLineFormat* pLine,
                       float fRotation, const POINT* pCentroid)
{
    return StrokePieT(hDC, rtlRect, ptFirstRad, ptSecondRad, pLine, fRotation, pCentroid, false,
                      StrokeWindowsPolygon);
}

BOOL StrokeWindowsPiesEx(HDC hDC, RECT rtlRect, POINT ptFirstRad, POINT ptSecondRad, tagPDPptLineFormatEx* pLine,
                         float fRotation, const POINT* pCentroid)
{
    return StrokePieT(hDC, rtlRect, ptFirstRad, ptSecondRad, pLine, fRotation, pCentroid, false,
                      StrokeWindowsPolygonEx);
}

BOOL StrokeWindowsChords(HDC hDC, RECT rtlRect, POINT ptFirstRad, POINT ptSecondRad, tagPDPptLineFormat* pLine,
                         float fRotation, const POINT* pCentroid)
{
    return StrokePieT(hDC, rtlRect, ptFirstRad, ptSecondRad, pLine, fRotation, pCentroid, true,
                      StrokeWindowsPolygon);
}

BOOL StrokeWindowsChordsEx(HDC hDC, RECT rtlRect, POINT ptFirstRad, POINT ptSecondRad, tagPDPptLineFormatEx* pLine,
                           float fRotation, const POINT* pCentroid)
{
    return StrokePieT(hDC, rtlRect, ptFirstRad, ptSecondRad, pLine, fRotation, pCentroid, true,
                      StrokeWindowsPolygonEx);
}

BOOL StrokeWindowsArc(HDC hDC, RECT rtlRect, POINT ptStart, POINT ptEnd, tagPDPptLineFormat* pLine, float fRotation,
                      const POINT* pCentroid, BOOL bIsClockwise)
{
    // The plain record honours the caller's direction; the extended version has no such parameter
    // and goes clockwise.
    return StrokeArcT(hDC, rtlRect, ptStart, ptEnd, pLine, fRotation, pCentroid, bIsClockwise != 0,
                      StrokeWindowsPolyline);
}

BOOL StrokeWindowsArcEx(HDC hDC, RECT rtlRect, POINT ptStart, POINT ptEnd, tagPDPptLineFormatEx* pLine,
                        float fRotation, const POINT* pCentroid)
{
    return StrokeArcT(hDC, rtlRect, ptStart, ptEnd, pLine, fRotation, pCentroid, true, StrokeWindowsPolylineEx);
}

BOOL StrokeWindowsBezier(HDC hDC, const POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine, BOOL bClosed,
                         float fRotation, const POINT* pCentroid)
{
    // The weight is checked here because StrokeWindows9xBezier, unlike StrokeWindowsLine, does not
    // do it.
    if (!pPointData || !pLine || !CheckWeight(pLine))
        return 0;
    if (nPointNum == 0 || nPointNum > DWORD(kGemMaxVertices))
        return 0;
    // Besides turning the curve, this gives the stroker an array of its own to work on. The
    // control points are turned, not flattened, so their number stays the same.
    GemPoints turned(RotateBezierToBezier(PDGem(pPointData), int(nPointNum), pCentroid ? PDGem(pCentroid) : nullptr,
                                          fRotation));
    if (!turned)
        return 0;
    return StrokeWindows9xBezier(hDC, PDPoints(turned.get()), nPointNum, pLine, bClosed);
}

BOOL StrokeWindowsBezierEx(HDC hDC, const POINT* pPointData, DWORD nPointNum, tagPDPptLineFormatEx* pLine,
                           BOOL bClosed, float fRotation, const POINT* pCentroid)
{
    // The weight comes before the test for no line, so a weight out of range fails even on a curve
    // that would draw nothing.
    if (!pPointData || !pLine || !CheckWeight(pLine))
        return 0;
    if (NoLine(pLine->nDashStyle, pLine->nPattern))
        return 1;
    if (nPointNum == 0 || nPointNum > DWORD(kGemMaxVertices))
        return 0;
    tagXvAsce* t = PDPptTarget(hDC);
    if (!t)
        return 0;
    GemPoints turned(RotateBezierToBezier(PDGem(pPointData), int(nPointNum), pCentroid ? PDGem(pCentroid) : nullptr,
                                          fRotation));
    if (!turned)
        return 0;
    POINT* pts = PDPoints(turned.get());
    const uint32_t w = uint32_t(PDPptRound(pLine->fWeight));
    tagTSBrush brush = {};
    brush.color = RGBOf(pLine->crForeColor);
    // Arrowheads at the first and last control points, turned toward the
    // nearest control point that differs (none when all coincide).
    GemIntPoint diff = {pts[0].x, pts[0].y};
    FindDiffPoint(PDGem(pts), int(nPointNum), &diff, 1);
    if (pLine->nBeginArrowheadStyle > 1 && (diff.x != pts[0].x || diff.y != pts[0].y))
        StrokeWindowsArrowhead(hDC, {diff.x, diff.y}, pts[0], w, &brush, pLine->nBeginArrowheadStyle,
                               pLine->nBeginArrowheadLength, pLine->nBeginArrowheadWidth);
    // The end points are not pulled back under the heads here, so the curve is later drawn from
    // its full control points.
    const POINT last = pts[nPointNum - 1];
    diff = {last.x, last.y};
    FindDiffPoint(PDGem(pts), int(nPointNum), &diff, 0);
    if (pLine->nEndArrowheadStyle > 1 && (diff.x != last.x || diff.y != last.y))
        StrokeWindowsArrowhead(hDC, {diff.x, diff.y}, last, w, &brush, pLine->nEndArrowheadStyle,
                               pLine->nEndArrowheadLength, pLine->nEndArrowheadWidth);
    // Set after the arrowheads and before the dash walk, which has no colour or width parameters
    // of its own.
    PDPptSetForeground(*t, pLine->crForeColor);
    XSetLineAttributes(t->dpyOutput, t->gc, w, LineSolid, CapNotLast, JoinMiter);
    if (pLine->nDashStyle == 9) {
        DashLineEx(hDC, pts, nPointNum, bClosed, pLine->LineDashType, pLine->LineDashDots1, pLine->LineDashDotsLen1,
                   pLine->LineDashDots2, pLine->LineDashDotsLen2, pLine->LineDashDistance);
    } else {
        // The turned points may lie far outside the drawable; they are held before the path drawer
        // gets them in 16 bits. The dashed branch needs no such step, since DashLineEx holds its
        // own copy.
        const std::vector<POINT> held = HeldCopy(pts, nPointNum, false);
        const tagTSColorRGB c = RGBOf(pLine->crForeColor);
        tagTSPen pen = {0, PDPenWidthByte(w), 2, 1, {c.red, c.green, c.blue}};
        SolidBezierPath(*t, held.data(), nPointNum, pen, c);
    }
    return 1;
}

// Returns nMask for a segment going left, or straight down, or of no length, and otherwise nMask
// with its lowest bit flipped. With nMask 1, (10,0) to (0,0) gives 1 and the reverse gives 0;
// (5,0) to (5,9) gives 1 and the reverse 0. Exchanging two different end points therefore always
// flips the bit.
uint8_t CalculateOffsetDirection(POINT ptStart, POINT ptEnd, uint8_t nMask)
{
    if (ptStart.x > ptEnd.x || (ptStart.x == ptEnd.x && ptStart.y <= ptEnd.y))
        return nMask;
    return uint8_t(nMask ^ 1);
}

// Arrowheads: outlines by code in a frame whose line runs along +x to the
// tip, turned onto the line and filled; and their placement on extended
// lines, which moves centred tips outward and shortens the line under them.
#include "docshare/common/image/gembase.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/XDraw.h"
#include "docshare/render/PDPptMath.h"
#include "docshare/render/PDPptStroke.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Size factors of codes 2..6, by length or width code.
constexpr double kSizeFactor[4] = {0.0, 2.0, 2.6667, 5.0};

// Half a width or a whole length of up to 2^20 added to a place of up to 2^28 stays far below
// 2^31, so the corner sums cannot overflow.
constexpr int32_t kFrameLimit = 1 << 20;
constexpr int32_t kPlaceLimit = 1 << 28;

// Factors of codes 7..18 (11 and 12 for placement only).
double CodeFactor(int32_t nCode)
{
    static constexpr double kFactor[12] = {1.5, 1.0, 2.65, 0.13, 1.7, 1.12, 0.8, 2.0, 2.0, 1.0, 1.0, 1.4};
    // Codes outside the table give 1.0, which leaves the placement distance of codes 2..6
    // unscaled.
    return nCode >= 7 && nCode <= 18 ? kFactor[nCode - 7] : 1.0;
}


// Quadratic Bezier samples at t = k x step (6 samples a step of 0.2, 11 of
// 0.1, 21 of 0.05), the last at t = 1, truncated.
void Quadratic(std::vector<POINT>& out, POINT p0, POINT p1, POINT p2, int nSamples)
{
    const double step = nSamples == 6 ? 0.2 : nSamples == 11 ? 0.1 : 0.05;
    for (int k = 0; k < nSamples; ++k) {
        // The last t is set to exactly 1 because a product such as 5 x 0.2 need not be trusted to
        // hit it: truncation could then leave the curve one unit short of p2. Points are appended,
        // so successive calls build one outline.
        const double t = k == nSamples - 1 ? 1.0 : k * step;
        const double a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
        out.push_back({PDPptTrunc(a * p0.x + b * p1.x + c * p2.x), PDPptTrunc(a * p0.y + b * p1.y + c * p2.y)});
    }
}

int32_t R(double v)
{
    return PDPptRound(v);
}

// Maps frame points onto the line and fills them; false when the line
// gives no direction.
bool FillTurned(HDC hDC, const std::vector<POINT>& pts, POINT ptStart, POINT ptEnd)
{
    PDPptOwned<GemIntPoint> p(
        RotatePointByLine(PDGem(pts.data()), int(pts.size()), PDGem(&ptEnd), PDGem(&ptStart), PDGem(&ptEnd)));
    if (!p)
        return false;
    Polygon(hDC, PDPoints(p.get()), int(pts.size()));
    return true;
}

// Code 3: two barbs of width w and round ends.
bool OpenArrow(HDC hDC, POINT T0, POINT T1, POINT E, POINT ptStart, uint32_t w)
{
    const POINT frame[3] = {T0, T1, E};
    PDPptOwned<GemIntPoint> turned(RotatePointByLine(PDGem(frame), 3, PDGem(&E), PDGem(&ptStart), PDGem(&E)));
    if (!turned)
        return false;
    const GemIntPoint* m = turned.get();
    const float half = float(w) / 2.0f;
    // m[2] is the tip, and each barb runs to it from m[0] or m[1]. The quad goes out along one
    // parallel and back along the other, so its outline does not cross itself. A barb without
    // parallels is left out, but the round ends are still drawn.
    for (int i = 0; i < 2; ++i) {
        PDPptOwned<GemIntPoint> pplus(CalculateParallelLine(&m[i], &m[2], half));
        PDPptOwned<GemIntPoint> pminus(CalculateParallelLine(&m[i], &m[2], -half));
        if (pplus && pminus) {
            const GemIntPoint* plus = pplus.get();
            const GemIntPoint* minus = pminus.get();
            POINT quad[4] = {{plus[0].x, plus[0].y}, {plus[1].x, plus[1].y}, {minus[1].x, minus[1].y},
                             {minus[0].x, minus[0].y}};
            Polygon(hDC, quad, 4);
        }
    }
    const double r = double(w) / 2.0;
    for (int i = 0; i < 3; ++i)
        Ellipse(hDC, R(m[i].x - r), R(m[i].y - r), R(m[i].x + r), R(m[i].y + r));
    return true;
}

// Lengths along a polyline walked from one end.
struct Walk {
    const POINT* pts;
    int n;
    bool fromEnd;
    // Index 0 is the end the walk starts from. The points are read through the caller's array, so
    // a tip moved there is seen by later walks.
    POINT At(int i) const { return pts[fromEnd ? n - 1 - i : i]; }
};

// The point at path length d from the walk's start (coordinates
// truncated), the index (in walk order) of the first point of the segment
// holding it, and whether the polyline was long enough.
bool PointAlong(const Walk& w, double d, POINT* pOut, int* pSegment)
{
    double sum = 0;
    for (int i = 0; i + 1 < w.n; ++i) {
        const POINT a = w.At(i), b = w.At(i + 1);
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double len = std::sqrt(dx * dx + dy * dy);
        // Zero-length segments are passed over, which keeps the division below defined when points
        // repeat. With (0,0), (10,0), (10,10) and d = 15, the second segment holds the point: f =
        // 0.5 gives (10,5) and index 1.
        if (len > 0 && sum + len >= d) {
            const double f = (d - sum) / len;
            *pOut = {PDPptTrunc(a.x + dx * f), PDPptTrunc(a.y + dy * f)};
            *pSegment = i;
            return true;
        }
        sum += len;
    }
    *pOut = w.At(w.n - 1);
    *pSegment = w.n - 1;
    return false;
}

}  // namespace

// Codes 2..6 take nLength and nWidth as size codes 1..3, scaled by the line weight. From 7 on
// nWidth is the size itself and nLength is not read.
BOOL StrokeWindowsArrowhead(HDC hDC, POINT ptStart, POINT ptEnd, uint32_t nWeight, const tagTSBrush* pBrush,
                            int32_t nStyle, int32_t nLength, int32_t nWidth)
{
    if (nStyle < 2 || nStyle > 18 || !pBrush)
        return 0;
    // This range also keeps the kSizeFactor lookups inside the table, past its unused entry 0.
    if (nStyle <= 6 && (nLength < 1 || nLength > 3 || nWidth < 1 || nWidth > 3))
        return 0;
    if (tagXvAsce* t = PDPptTarget(hDC))
        PDPptSetForeground(*t, uint32_t(pBrush->color.red) | uint32_t(pBrush->color.green) << 8 |
                                   uint32_t(pBrush->color.blue) << 16);
    int32_t L, W;
    // The size is limited before it is multiplied, so that even 2.65 x 2^20 fits 32 bits; the
    // product is limited again below.
    const double s = std::max(-double(kFrameLimit), std::min(double(nWidth), double(kFrameLimit)));
    if (nStyle <= 6) {
        L = R(double(nWeight) * kSizeFactor[nLength]);
        W = R(double(nWeight) * kSizeFactor[nWidth]);
    } else if (nStyle == 11) {
        L = W = int32_t(s);
    } else if (nStyle == 12) {
        L = PDPptTrunc(s * 1.12);
        W = PDPptTrunc(s * 1.06);
    } else {
        W = int32_t(s);
        L = PDPptTrunc(s * CodeFactor(nStyle));
    }
    // Sizes and places far beyond any drawable are held where the frame's
    // arithmetic stays within 32 bits.
    L = std::max(-kFrameLimit, std::min(L, kFrameLimit));
    W = std::max(-kFrameLimit, std::min(W, kFrameLimit));
    ptEnd.x = std::max(-kPlaceLimit, std::min(ptEnd.x, kPlaceLimit));
    ptEnd.y = std::max(-kPlaceLimit, std::min(ptEnd.y, kPlaceLimit));
    const int32_t ex = ptEnd.x, ey = ptEnd.y;
    const int32_t h = W / 2, l2 = L / 2;
    // The head lies from X0 to the tip at ex. For a tip at (100,50), L = 16 and W = 9, h is 4, T0
    // is (84,46) and T1 is (84,54).
    const int32_t X0 = PDPptTrunc(double(ex) - L);
    const POINT E = ptEnd;
    const POINT T0 = {X0, PDPptTrunc(double(ey) - h)}, T1 = {X0, PDPptTrunc(double(ey) + h)};
    const POINT T2 = {ex, T1.y}, T3 = {ex, T0.y};
    std::vector<POINT> pts;
    switch (nStyle) {
    case 2:
    case 7:
    case 9:
    case 13: pts = {T0, T1, E}; break;
    case 3: return OpenArrow(hDC, T0, T1, E, ptStart, nWeight) ? 1 : 0;
    // The notch sits two thirds of the length behind the tip: 6 units for L = 9.
    case 4: pts = {T0, {PDPptTrunc(double(ex) - std::floor(2.0 * L / 3.0)), ey}, T1, E}; break;
    case 5: pts = {{ex - l2, ey}, {ex, ey + h}, {ex + l2, ey}, {ex, ey - h}}; break;
    // Centred on the line's end and not turned, so ptStart has no effect here.
    case 6: Ellipse(hDC, ex - l2, ey - h, ex + l2, ey + h); return 1;
    case 8:
    case 10: pts = {T0, T1, T2, T3}; break;
    case 11: {
        pts = {T0, T1, E};
        if (!FillTurned(hDC, pts, ptStart, ptEnd))
            return 0;
        // A second triangle follows 0.7 of the size behind the first, shifted in the frame so that
        // it stays on the line once turned. For s = 10 they cover ex-10..ex and ex-17..ex-7,
        // together the 1.7 of the factor table.
        const int32_t back = PDPptTrunc(s * 0.7);
        for (POINT& p : pts)
            p.x -= back;
        break;
    }
    case 12:
    case 15:
        Quadratic(pts, {X0 + R(0.09 * L), ey - h + R(0.03 * L)}, {X0, ey - h + R(0.01 * L)},
                  {X0, ey - h + R(0.08 * L)}, 6);
        Quadratic(pts, {X0, ey + h - R(0.08 * L)}, {X0, ey + h - R(0.01 * L)},
                  {X0 + R(0.09 * L), ey + h - R(0.03 * L)}, 6);
        // The ends lie as far behind ex as the control point lies ahead, so the middle sample, t =
        // 0.5, falls on the tip itself.
        Quadratic(pts, {ex - R(0.0512 * L), ey + R(0.05 * L)}, {ex + R(0.0512 * L), ey},
                  {ex - R(0.0512 * L), ey - R(0.05 * L)}, 11);
        break;
    case 14:
        Quadratic(pts, {X0 + R(0.06 * L), ey - h}, {X0 - R(0.04 * L), ey - h + R(0.04 * L)},
                  {X0 + R(0.04 * L), ey - h + R(0.1 * L)}, 6);
        pts.push_back({ex - R(0.275 * L), ey});
        Quadratic(pts, {X0 + R(0.04 * L), ey + h - R(0.1 * L)}, {X0 - R(0.04 * L), ey + h - R(0.04 * L)},
                  {X0 + R(0.06 * L), ey + h}, 6);
        Quadratic(pts, {ex - R(0.04 * L), ey + R(0.05 * L)}, {ex + R(0.04 * L), ey},
                  {ex - R(0.04 * L), ey - R(0.05 * L)}, 11);
        break;
    case 16: {
        const double dx = double(ptEnd.x) - ptStart.x, dy = double(ptEnd.y) - ptStart.y;
        const double len = std::sqrt(dx * dx + dy * dy);
        if (len == 0)
            return 1;
        // The centre is drawn back half a size towards the start, so the rim touches the tip. L
        // and W are equal for this code, and a circle needs no turning.
        const int32_t cx = R(ex - 0.5 * L * dx / len), cy = R(ey - 0.5 * W * dy / len);
        Ellipse(hDC, cx - l2, cy - h, cx + l2, cy + h);
        return 1;
    }
    // Using 2 x l2 instead of L keeps the diamond symmetric for odd lengths: L = 9 gives corners
    // at ex-8, ex-4 and ex.
    case 17: pts = {{ex - 2 * l2, ey}, {ex - l2, ey + h}, E, {ex - l2, ey - h}}; break;
    case 18:
        // The curve reaches half way to its control point, so the back is hollowed by about 0.2 x
        // s.
        Quadratic(pts, T0, {X0 + PDPptTrunc(0.4 * s), ey}, T1, 21);
        pts.push_back(E);
        break;
    default: return 0;
    }
    return FillTurned(hDC, pts, ptStart, ptEnd) ? 1 : 0;
}

// Edits pPoints in place: the first pass draws the heads and moves centred tips, the second pulls
// the line's ends back. The passes stay apart so that both heads take their direction from the
// line before it is shortened.
BOOL PlaceArrowheadsEx(HDC hDC, POINT* pPoints, int nPoints, const tagPDPptLineFormatEx* pLine, uint32_t nWeight)
{
    if (!pPoints || nPoints < 1 || !pLine)
        return 0;
    tagTSBrush brush = {};
    brush.color = {uint8_t(pLine->crForeColor), uint8_t(pLine->crForeColor >> 8), uint8_t(pLine->crForeColor >> 16)};
    struct End {
        int32_t code;
        // For codes above 6 the length field serves as this flag and the width field as the size;
        // for 2..6 both are passed on as size codes.
        int32_t centred;
        int32_t size;
        bool fromEnd;
    };
    const End ends[2] = {{pLine->nBeginArrowheadStyle, pLine->nBeginArrowheadLength, pLine->nBeginArrowheadWidth, false},
                         {pLine->nEndArrowheadStyle, pLine->nEndArrowheadLength, pLine->nEndArrowheadWidth, true}};
    for (const End& e : ends) {
        if (e.code <= 1)
            continue;
        const Walk w = {pPoints, nPoints, e.fromEnd};
        POINT& tip = pPoints[e.fromEnd ? nPoints - 1 : 0];
        const bool bCentred = e.code > 6 && e.centred != 0;
        double D = bCentred ? 0.4 : 0.8;
        // Code 10 keeps the full distance, since 0.13 of it would leave P too near the tip for a
        // steady direction: size 20 gives 16 units instead of 2.08.
        if (e.code != 10)
            D *= CodeFactor(e.code);
        POINT P;
        int nSegment;
        // The result can be ignored: on a line that is too short P is its far end, which still
        // serves as the direction point.
        PointAlong(w, D * e.size, &P, &nSegment);
        if (bCentred) {
            const double dx = double(tip.x) - P.x, dy = double(tip.y) - P.y;
            const double len = std::sqrt(dx * dx + dy * dy);
            if (len > 0) {
                // Half the head's length, so the head ends up centred on the original end. Code 7
                // at size 20 is 30 long: a tip at x = 100 on a line along +x moves to 115.
                const double m = 0.5 * (e.code == 10 ? 0.13 : CodeFactor(e.code)) * e.size;
                tip.x = PDPptTrunc(tip.x + PDPptTrunc(dx / len * m));
                tip.y = PDPptTrunc(tip.y + PDPptTrunc(dy / len * m));
            }
        }
        StrokeWindowsArrowhead(hDC, P, tip, nWeight, &brush, e.code, e.centred, e.size);
    }
    for (const End& e : ends) {
        if (e.code <= 6)
            continue;
        const Walk w = {pPoints, nPoints, e.fromEnd};
        // The cut is at 0.8 of the head's length from the tip, so line and head overlap by the
        // rest: 24 of 30 units for code 7 at size 20.
        const double d = 0.8 * (e.code == 10 ? 0.13 : CodeFactor(e.code)) * e.size;
        POINT P;
        int nSegment;
        auto at = [&](int i) -> POINT& { return pPoints[e.fromEnd ? nPoints - 1 - i : i]; };
        if (!PointAlong(w, d, &P, &nSegment)) {
            at(0) = w.At(nPoints - 1);
            continue;
        }
        // The point count stays the same, so the points passed over collapse onto P. With points
        // at 0, 5 and 40 and d = 24, the first two both become 24.
        for (int i = 0; i <= nSegment; ++i)
            at(i) = P;
    }
    return 1;
}

// Lines and outlines moved sideways with mitred corners, and shadow outlines.
#include "docshare/common/image/gembase.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool Same(const GemIntPoint& a, const GemIntPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

// An entry counts as unset only when both coordinates hold the marker; a single one may be a real
// coordinate.
bool Unfilled(const GemIntPoint& p)
{
    return p.x == UNFILL && p.y == UNFILL;
}

GemIntPoint* NewUnfilled(int n)
{
    GemIntPoint* out = static_cast<GemIntPoint*>(std::malloc(sizeof(GemIntPoint) * size_t(n)));
    if (out)
        for (int i = 0; i < n; ++i)
            out[i] = {UNFILL, UNFILL};
    return out;
}

// Entries still unset take the first later entry that differs from them;
// those with none later take the last entry before them that is set.
void FillGaps(GemIntPoint* r, int n, int upto)
{
    // An unset entry equals the marker, so the first later entry that differs is also the first
    // one set. For [-, A, -, -] this pass gives [A, A, -, -].
    for (int e = 0; e < upto; ++e) {
        if (!Unfilled(r[e]))
            continue;
        for (int k = e + 1; k < n; ++k)
            if (!Same(r[k], r[e])) {
                r[e] = r[k];
                break;
            }
    }
    // Running upwards carries one value through a whole run of unset entries, so the example ends
    // as [A, A, A, A].
    for (int e = 1; e < n; ++e)
        if (Unfilled(r[e]) && !Unfilled(r[e - 1]))
            r[e] = r[e - 1];
}

// Step 4 of both offsets: vertex i where the offset edges into and out of
// point i cross; an edge of length 0 is carried to the next vertex.
void InteriorVertices(const GemIntPoint* work, int from, int to, float offset, GemIntPoint* r, bool bClosed)
{
    // Holds the offset of the last real edge while edges of length 0 follow it. This function owns
    // it and frees it once it has been used.
    GemIntPoint* saved = nullptr;
    for (int i = from; i <= to; ++i) {
        GemIntPoint* in = saved;
        saved = nullptr;
        if (!in) {
            in = CalculateParallelLine(&work[i - 1], &work[i], offset);
            // No incoming edge is known yet, as with repeated points at the start. The entry keeps
            // whatever the caller put there, or stays unset for FillGaps.
            if (!in)
                continue;
        }
        // Reads work[i + 1], so the list must reach one point past to.
        GemIntPoint* out = CalculateParallelLine(&work[i], &work[i + 1], offset);
        if (out) {
            // When the lines do not cross, r[i] keeps its former value.
            CalculateCrossPoint(&in[0], &in[1], &out[0], &out[1], &r[i]);
            std::free(in);
            std::free(out);
        } else {
            // For points A, B, B, C the edge A-B waits here at the first B and meets B-C at the
            // second. The first B then gets its value from FillGaps.
            saved = in;
            // In a closed outline the last edge has length 0 when the last point repeats the
            // first, so both share one vertex.
            if (bClosed && i == to)
                r[i] = r[0];
        }
    }
    std::free(saved);
}

}  // namespace

// Returns the moved edge as a malloc pair that the caller frees. Two equal points have no
// direction and give null, which InteriorVertices takes as an edge of length 0.
GemIntPoint* CalculateParallelLine(const GemIntPoint* sp, const GemIntPoint* ep, float offset)
{
    if (!sp || !ep || Same(*sp, *ep))
        return nullptr;
    const double len = V2IntDistanceBetween2Points(sp, ep);
    // (cs, sn) is the unit direction and (sn, -cs) the normal. The edge (0,0) to (10,0) with
    // offset 5 becomes (0,-5) to (10,-5); a negative offset moves it to the other side.
    const double cs = (double(ep->x) - sp->x) / len, sn = (double(ep->y) - sp->y) / len;
    GemIntPoint* out = static_cast<GemIntPoint*>(std::malloc(sizeof(GemIntPoint) * 2));
    if (!out)
        return nullptr;
    out[0] = {GemRound(sp->x + sn * offset), GemRound(sp->y - cs * offset)};
    out[1] = {GemRound(ep->x + sn * offset), GemRound(ep->y - cs * offset)};
    return out;
}

// Crosses the endless lines through the two edges, so the result may lie beyond their ends, as a
// mitred corner needs. On 0 the cross point is not written.
int CalculateCrossPoint(const GemIntPoint* p11, const GemIntPoint* p12, const GemIntPoint* p21,
                        const GemIntPoint* p22, GemIntPoint* cross)
{
    if (!p11 || !p12 || !p21 || !p22 || !cross)
        return 0;
    // Vertical lines have no slope and would divide by 0 in the lambda below, so they are sorted
    // out first.
    const bool v1 = p11->x == p12->x, v2 = p21->x == p22->x;
    auto line = [](const GemIntPoint* a, const GemIntPoint* b, double* slope, double* icpt) {
        const double dx = double(b->x) - a->x;
        *slope = (double(b->y) - a->y) / dx;
        *icpt = (double(a->y) * b->x - double(a->x) * b->y) / dx;
    };
    double a, b, c, d;
    if (!v1 && !v2) {
        line(p11, p12, &a, &b);
        line(p21, p22, &c, &d);
        // Equal slopes mean one line or two parallel ones. On one line the end of the first edge,
        // where the edges join, is the answer.
        if (a == c) {
            if (b != d)
                return 0;
            *cross = *p12;
            return 1;
        }
        *cross = {GemRound((d - b) / (a - c)), GemRound((a * d - c * b) / (a - c))};
        return 1;
    }
    if (!v1) {
        // A second edge of equal x and equal y is a single point and gives no line to cross.
        if (p21->y == p22->y)
            return 0;
        line(p11, p12, &a, &b);
        *cross = {p21->x, GemRound(b + a * p21->x)};
        return 1;
    }
    if (!v2) {
        if (p11->y == p12->y)
            return 0;
        line(p21, p22, &c, &d);
        *cross = {p11->x, GemRound(d + c * p11->x)};
        return 1;
    }
    // Two vertical lines have no slope to solve with. An end of the first edge whose y matches an
    // end of the second is taken as their joint.
    if (p11->y == p21->y || p11->y == p22->y) {
        *cross = *p11;
        return 1;
    }
    if (p12->y == p21->y || p12->y == p22->y) {
        *cross = {p11->x, p12->y};
        return 1;
    }
    return 0;
}

GemIntPoint* CalculateParallelPolygon(const GemIntPoint* point, int pts, float offset, int* scaled_pts)
{
    if (scaled_pts && !point)
        *scaled_pts = 0;
    // Fewer than two points, like points all alike, have no edge to offset:
    // the count stays as it was.
    if (!point || !scaled_pts || pts < 2)
        return nullptr;
    GemIntPoint diff;
    // j is the index of the first point that differs from the first one, so the first edge skips
    // repeated points. 0 means there is none.
    const int j = FindDiffPoint(point, pts, &diff, 1);
    if (j == 0)
        return nullptr;
    // The outline with its first two points again at the end.
    auto* work = static_cast<GemIntPoint*>(std::malloc(sizeof(GemIntPoint) * (size_t(pts) + 2)));
    if (!work)
        return nullptr;
    // For A, B, C the list becomes A, B, C, A, B. InteriorVertices can then read the edge out of
    // the last point without wrapping its index.
    std::memcpy(work, point, sizeof(GemIntPoint) * size_t(pts));
    work[pts] = point[0];
    work[pts + 1] = point[1];
    *scaled_pts = pts;
    GemIntPoint* r = NewUnfilled(pts);
    if (!r) {
        std::free(work);
        return nullptr;
    }
    GemIntPoint closingStart = point[pts - 1];
    // When the outline repeats its first point at the end, the closing edge would have length 0.
    // The search from the end finds the last point that differs.
    if (Same(closingStart, point[0]))
        FindDiffPoint(point, pts, &closingStart, 0);
    GemIntPoint* first = CalculateParallelLine(&point[0], &point[j], offset);
    GemIntPoint* closing = CalculateParallelLine(&closingStart, &point[0], offset);
    // The closing edge first: where both edges lie on one line, the crossing
    // is the offset of the first point itself.
    if (first && closing)
        CalculateCrossPoint(&closing[0], &closing[1], &first[0], &first[1], &r[0]);
    std::free(first);
    std::free(closing);
    // Repeats of the first point have no incoming edge in InteriorVertices, so they receive the
    // first vertex here.
    for (int k = 1; k < j; ++k)
        r[k] = r[0];
    // The square (0,0), (10,0), (10,10), (0,10) with offset 5 grows to (-5,-5), (15,-5), (15,15),
    // (-5,15). With the points in the opposite order it would shrink.
    InteriorVertices(work, 1, pts - 1, offset, r, true);
    std::free(work);
    FillGaps(r, pts, pts - 1);
    return r;
}

GemIntPoint* CalculateParallelPolyline(const GemIntPoint* point, int pts, float offset, int* scaled_pts)
{
    if (scaled_pts)
        *scaled_pts = point ? pts : 0;
    // The count is written first: fewer than two points, or points all
    // alike, give no list but keep it.
    if (!point || !scaled_pts || pts < 2)
        return nullptr;
    GemIntPoint diff;
    const int j = FindDiffPoint(point, pts, &diff, 1);
    if (j == 0)
        return nullptr;
    GemIntPoint* r = NewUnfilled(pts);
    if (!r)
        return nullptr;
    GemIntPoint* head = CalculateParallelLine(&point[0], &point[j], offset);
    GemIntPoint lastDiff;
    // k is the index of the last point that differs from the end, so the tail edge skips repeated
    // points there.
    const int k = FindDiffPoint(point, pts, &lastDiff, 0);
    GemIntPoint* tail = CalculateParallelLine(&point[k], &point[pts - 1], offset);
    if (!head || !tail) {
        std::free(head);
        std::free(tail);
        std::free(r);
        return nullptr;
    }
    // The ends of an open line have one edge each and no corner, so they move straight sideways
    // together with their repeats. For (0,0), (10,0), (10,10) and offset 5 the ends become (0,-5)
    // and (15,10), and the corner (15,-5).
    for (int e = 0; e < j; ++e)
        r[e] = head[0];
    for (int e = k + 1; e < pts; ++e)
        r[e] = tail[1];
    std::free(head);
    std::free(tail);
    // Stops at pts - 2, because the last point has no edge leaving it.
    InteriorVertices(point, 1, pts - 2, offset, r, false);
    FillGaps(r, pts, pts);
    return r;
}

GemIntPoint GetTheAlignPointOfShadow(uint8_t align, const GemIntPoint* pPtLT, const GemIntPoint* pPtBR)
{
    if (!pPtLT || !pPtBR)
        return {0, 0};
    const GemIntPoint LT = *pPtLT, BR = *pPtBR;
    // Working from the 64-bit difference avoids overflow for boxes wider than half the 32-bit
    // range.
    const int32_t mx = int32_t(LT.x + (int64_t(BR.x) - LT.x) / 2), my = int32_t(LT.y + (int64_t(BR.y) - LT.y) / 2);
    // Codes 0 to 3 are the middles of the left, top, bottom and right edges, 4 is the centre and 5
    // to 8 are the corners. For a box from (10,20) to (30,60), code 4 gives (20,40).
    switch (align) {
    case 0: return {LT.x, my};
    case 1: return {mx, LT.y};
    case 2: return {mx, BR.y};
    case 3: return {BR.x, my};
    case 4: return {mx, my};
    case 5: return {LT.x, BR.y};
    case 6: return {BR.x, BR.y};
    case 7: return {LT.x, LT.y};
    case 8: return {BR.x, LT.y};
    default: return {0, 0};
    }
}

// Rotates the outline, scales and shears it about an anchor, then shifts the whole by dist in
// direction dir. The input is left alone; the result is a malloc list of nPointNum points for the
// caller to free.
GemIntPoint* GetShadowPoint(const GemIntPoint* pPointData, int nPointNum, uint8_t shadowType, uint8_t shadowAlign,
                            float sx, float sy, float kx, float ky, int dist, float dir, float fRotation,
                            const GemIntPoint* pCentroid, const GemIntPoint* pAlignPoint)
{
    if (!pPointData || nPointNum < 1)
        return nullptr;
    GemIntPoint* rotated = RotatePolygonToPolygon(pPointData, nPointNum, pCentroid, fRotation);
    if (!rotated)
        return nullptr;
    // The box is taken after the rotation, so the alignment refers to the outline as it is drawn.
    // An explicit align point overrides the code.
    const GemIntPoint LT = MinimumPoint(rotated, nPointNum), BR = MaximumPoint(rotated, nPointNum);
    const GemIntPoint anchor = pAlignPoint ? *pAlignPoint : GetTheAlignPointOfShadow(shadowAlign, &LT, &BR);
    GemIntPoint* shadow = static_cast<GemIntPoint*>(std::malloc(sizeof(GemIntPoint) * size_t(nPointNum)));
    if (!shadow) {
        std::free(rotated);
        return nullptr;
    }
    auto trunc32 = [](double v) {
        // Converting a double outside the int range is undefined in C++, so such values saturate
        // first. A NaN fails both comparisons and becomes 0.
        if (!(v > -2147483648.0 && v < 2147483648.0))
            return v > 0 ? INT32_MAX : (v < 0 ? INT32_MIN : 0);
        return int32_t(v);
    };
    for (int i = 0; i < nPointNum; ++i) {
        const GemIntPoint& p = rotated[i];
        // Scaling about the anchor leaves the anchor in place. With the anchor at 100 and sx =
        // 0.5, x = 120 becomes 110.
        GemIntPoint s = {trunc32((double(p.x) - anchor.x) * sx + anchor.x),
                         trunc32((double(p.y) - anchor.y) * sy + anchor.y)};
        // Kept before the horizontal shear changes s.x, so that the vertical shear does not build
        // on a value already sheared.
        const int32_t X0 = s.x;
        if (std::fabs(kx) > 0.0001f) {
            // The shear measures height on the scaled point only when the scale enlarges. With sy
            // = 0.5, y = 40 and the anchor at 100, it uses 40 and not the scaled 70. The vertical
            // shear follows the same rule with x.
            const double Y = sy > 1 ? s.y : p.y;
            s.x = trunc32(std::tan(kx) * (Y - anchor.y) + s.x);
        }
        if (std::fabs(ky) > 0.0001f) {
            const double X = sx > 1 ? X0 : p.x;
            s.y = trunc32(std::tan(ky) * (X - anchor.x) + s.y);
        }
        shadow[i] = s;
    }
    // The target of a type other than an outer or an inner shadow is
    // (0, O.y): such a shadow moves by the turn of (-O.x, 0). Sums saturate
    // at 32 bits.
    const GemIntPoint O = shadow[0];
    GemIntPoint T = {0, O.y};
    if (shadowType == 48)
        T.x = trunc32(double(O.x) + dist);
    else if (shadowType == 49)
        T.x = trunc32(double(O.x) - dist);
    // Turning the target about O yields the shift. It is found once from the first point and then
    // applied to all, so the shadow keeps its shape. With O = (50,50), dist = 10, type 48 and dir
    // = 0 the shift is (10,0).
    GemIntPoint* moved = RotatePolygonToPolygon(&T, 1, &O, dir);
    if (!moved) {
        std::free(rotated);
        std::free(shadow);
        return nullptr;
    }
    const double mx = double(moved[0].x) - O.x, my = double(moved[0].y) - O.y;
    std::free(moved);
    for (int i = 0; i < nPointNum; ++i) {
        shadow[i].x = trunc32(shadow[i].x + mx);
        shadow[i].y = trunc32(shadow[i].y + my);
    }
    std::free(rotated);
    return shadow;
}

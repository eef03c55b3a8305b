// Least-squares fitting of cubic Bézier segments to digitised points
// (Schneider, Graphics Gems 1990), its integer wrappers, and the Bézier
// outlines of arcs, pies, chords, ellipses, round rectangles and polylines.
#include "docshare/common/image/gembase.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

GemPoint V2AddII(GemPoint a, GemPoint b)
{
    return {a.x + b.x, a.y + b.y};
}

GemPoint V2SubII(GemPoint a, GemPoint b)
{
    return {a.x - b.x, a.y - b.y};
}

GemPoint V2ScaleIII(GemPoint v, double s)
{
    return {v.x * s, v.y * s};
}

// The four Bernstein weights add up to 1 for any u, which is what lets GenerateBezier split each
// point between the two ends of a span. At u = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
double B0(double u)
{
    return (1 - u) * (1 - u) * (1 - u);
}

double B1(double u)
{
    return 3 * u * (1 - u) * (1 - u);
}

double B2(double u)
{
    return 3 * u * u * (1 - u);
}

double B3(double u)
{
    return u * u * u;
}

// A Bézier of degree up to 3 at t, by de Casteljau's construction.
GemPoint BezierII(int degree, const GemPoint* V, double t)
{
    // Four entries set the limit of degree 3. The work is done on this copy, so the caller's
    // control points stay as they were.
    GemPoint temp[4];
    std::memcpy(temp, V, sizeof(GemPoint) * size_t(degree + 1));
    // Each round replaces a point by the mix of itself and its right neighbour. Going upwards in j
    // is needed, because temp[j + 1] must still hold the value of the round before. For degree 1
    // with x values 0 and 10, t = 0.25 gives 2.5.
    for (int i = 1; i <= degree; ++i)
        for (int j = 0; j <= degree - i; ++j)
            temp[j] = {(1 - t) * temp[j].x + t * temp[j + 1].x, (1 - t) * temp[j].y + t * temp[j + 1].y};
    return temp[0];
}

// The vector helper works in place through a pointer. Taking v by value keeps the caller's tangent
// unchanged, which matters because one tangent is scaled anew for each point of a span.
GemPoint Scaled(GemPoint v, double len)
{
    V2Scale(&v, len);
    return v;
}

GemPoint Unit(GemPoint v)
{
    V2Normalize(&v);
    return v;
}

// Appends at pl->index without looking at pointnum, so it relies on FitCurve having reserved the
// worst case beforehand.
void OutputControlPoints(const GemPoint* curve, int n, GemPointList* pl)
{
    std::memcpy(pl->point + pl->index, curve, sizeof(GemPoint) * size_t(n));
    pl->index += n;
}

// Finds the two inner control points by least squares. The ends are fixed at d[first] and d[last]
// and the directions at tHat1 and tHat2, so only the two distances alphaL and alphaR are unknown.
// u is indexed from 0 within the span, while d is indexed from first.
void GenerateBezier(const GemPoint* d, int first, int last, const std::vector<double>& u, GemPoint tHat1,
                    GemPoint tHat2, GemPoint bez[4])
{
    const int n = last - first + 1;
    // Tangents scaled for every point of the span; spans have no size limit.
    std::vector<GemPoint> A0(static_cast<size_t>(n)), A1(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        A0[size_t(i)] = Scaled(tHat1, B1(u[size_t(i)]));
        A1[size_t(i)] = Scaled(tHat2, B2(u[size_t(i)]));
    }
    // C is the symmetric 2 by 2 matrix of the normal equations, so C01 is kept once and serves
    // both off-diagonal places. X is the right-hand side.
    double C00 = 0, C01 = 0, C11 = 0, X0 = 0, X1 = 0;
    for (int i = 0; i < n; ++i) {
        const double ui = u[size_t(i)];
        C00 += V2Dot(&A0[size_t(i)], &A0[size_t(i)]);
        C01 += V2Dot(&A0[size_t(i)], &A1[size_t(i)]);
        C11 += V2Dot(&A1[size_t(i)], &A1[size_t(i)]);
        // What is left of the point after taking away the curve whose inner control points sit on
        // the end points, that is, with both distances 0. The tangents have to account for this
        // remainder.
        const GemPoint tmp = V2SubII(d[first + i], V2AddII(V2ScaleIII(d[first], B0(ui) + B1(ui)),
                                                           V2ScaleIII(d[last], B2(ui) + B3(ui))));
        X0 += V2Dot(&A0[size_t(i)], &tmp);
        X1 += V2Dot(&A1[size_t(i)], &tmp);
    }
    // Cramer's rule for the two distances. A determinant of exactly 0 is replaced by a tiny value
    // so that the division still gives a number where it can.
    double det = C00 * C11 - C01 * C01;
    if (det == 0)
        det = C00 * C11 * 1e-11;
    double alphaL = (X0 * C11 - X1 * C01) / det, alphaR = (C00 * X1 - C01 * X0) / det;
    // A tiny or negative distance would fold the curve back at an end, so both fall back to a
    // third of the chord: ends 30 apart give 10 and 10. The tests are written with ! so that a NaN
    // from the divisions also lands here.
    if (!(alphaL >= 1e-6) || !(alphaR >= 1e-6)) {
        alphaL = alphaR = V2DistanceBetween2Points(&d[last], &d[first]) / 3.0;
    }
    bez[0] = d[first];
    bez[3] = d[last];
    // Both handles are added, not subtracted, because tHat2 already points from the last point
    // back into the span.
    bez[1] = V2AddII(bez[0], Scaled(tHat1, alphaL));
    bez[2] = V2AddII(bez[3], Scaled(tHat2, alphaR));
}

// Returns the largest squared distance, not the distance, between a point and the curve at its
// parameter. The index of that point goes to splitPoint.
double ComputeMaxError(const GemPoint* d, int first, int last, const GemPoint bez[4], const std::vector<double>& u,
                       int* splitPoint)
{
    double maxDist = 0;
    *splitPoint = (last - first + 1) / 2 + first;
    // The end points lie on the curve by construction and are skipped. The split is therefore an
    // inner point, so both halves hold at least two points and are shorter than the span they came
    // from.
    for (int i = first + 1; i < last; ++i) {
        const GemPoint v = V2SubII(BezierII(3, bez, u[size_t(i - first)]), d[i]);
        const double dist = V2SquaredLength(&v);
        // With >= a tie goes to the later point, and an inner point at distance 0 still counts.
        // Squared distances 4, 9, 9 choose the third of them.
        if (dist >= maxDist) {
            maxDist = dist;
            *splitPoint = i;
        }
    }
    return maxDist;
}

// One Newton step towards the parameter where the line from P to the curve stands at right angles
// to the tangent. For control points at x = 0, 1, 2, 3 and P at x = 1.5, u = 0.4 gives -0.9 / 9,
// so the result is 0.5.
double NewtonRaphsonRootFind(const GemPoint Q[4], GemPoint P, double u)
{
    // Q1 and Q2 are the control points of the first and second derivative, which are Béziers of
    // degree 2 and 1. That is why BezierII is called below with falling degrees.
    GemPoint Q1[3], Q2[2];
    for (int i = 0; i < 3; ++i)
        Q1[i] = V2ScaleIII(V2SubII(Q[i + 1], Q[i]), 3);
    for (int i = 0; i < 2; ++i)
        Q2[i] = V2ScaleIII(V2SubII(Q1[i + 1], Q1[i]), 2);
    const GemPoint Qu = BezierII(3, Q, u), Q1u = BezierII(2, Q1, u), Q2u = BezierII(1, Q2, u);
    const GemPoint diff = V2SubII(Qu, P);
    const double numerator = V2Dot(&diff, &Q1u);
    const double denominator = V2Dot(&Q1u, &Q1u) + V2Dot(&diff, &Q2u);
    // A flat spot gives no step; the parameter stays.
    if (denominator == 0)
        return u;
    return u - numerator / denominator;
}

// A piece of the input still to be fitted. Both indexes are inclusive, and neighbouring spans
// share their split point.
struct Span {
    int first, last;
    // Both tangents point into the span: tHat1 forwards from first, tHat2 backwards from last.
    GemPoint tHat1, tHat2;
};

// Appends three control points for each finished segment and leaves out the fourth, as it is the
// start of the next one. FitCurve adds the very last point. The error is compared with squared
// distances, so 4.0 allows a deviation of 2 units.
void FitCubic(const GemPoint* d, int first0, int last0, GemPoint tHat1, GemPoint tHat2, double error,
              GemPointList* pl)
{
    // Spans are fitted in order with an explicit stack: long inputs split
    // deeper than the call stack should go.
    std::vector<Span> todo = {{first0, last0, tHat1, tHat2}};
    // Between error and its square a better parametrisation is tried before splitting. With error
    // 4 this covers squared distances from 4 up to 16. For an error of 1 or less the range is
    // empty and the span is split at once.
    const double iterationError = error * error;
    while (!todo.empty()) {
        // The span is copied before it is popped, since pop_back destroys the stacked element.
        const Span s = todo.back();
        todo.pop_back();
        if (s.last < s.first)
            continue;
        GemPoint bez[4];
        const int n = s.last - s.first + 1;
        // Two points leave nothing to fit, so the handles are set at a third of the distance along
        // the tangents. This case also ends the splitting.
        if (n == 2) {
            const double dist = V2DistanceBetween2Points(&d[s.last], &d[s.first]) / 3.0;
            bez[0] = d[s.first];
            bez[3] = d[s.last];
            bez[1] = V2AddII(bez[0], Scaled(s.tHat1, dist));
            bez[2] = V2AddII(bez[3], Scaled(s.tHat2, dist));
            OutputControlPoints(bez, 3, pl);
            continue;
        }
        // Chord-length parameters: the running distance along the points, then divided by the
        // total. Points at x = 0, 3 and 10 get 0, 0.3 and 1.
        std::vector<double> u(static_cast<size_t>(n));
        u[0] = 0;
        for (int i = 1; i < n; ++i)
            u[size_t(i)] = u[size_t(i - 1)] + V2DistanceBetween2Points(&d[s.first + i], &d[s.first + i - 1]);
        const double total = u[size_t(n - 1)];
        // Points lying practically on one spot keep their raw distances, which avoids dividing by
        // 0.
        if (total > 0.01)
            for (int i = 1; i < n; ++i)
                u[size_t(i)] /= total;
        GenerateBezier(d, s.first, s.last, u, s.tHat1, s.tHat2, bez);
        int splitPoint = 0;
        double maxError = ComputeMaxError(d, s.first, s.last, bez, u, &splitPoint);
        bool done = maxError < error;
        if (!done && maxError < iterationError) {
            // At most four rounds of moving the parameters and fitting again. splitPoint is
            // renewed each round, so if the rounds fail the split uses the worst point of the
            // latest curve.
            for (int k = 0; k < 4 && !done; ++k) {
                for (int i = 0; i < n; ++i)
                    u[size_t(i)] = NewtonRaphsonRootFind(bez, d[s.first + i], u[size_t(i)]);
                GenerateBezier(d, s.first, s.last, u, s.tHat1, s.tHat2, bez);
                maxError = ComputeMaxError(d, s.first, s.last, bez, u, &splitPoint);
                done = maxError < error;
            }
        }
        if (done) {
            OutputControlPoints(bez, 3, pl);
            continue;
        }
        // The two differences add up to d[splitPoint - 1] - d[splitPoint + 1], a tangent that
        // points backwards. With neighbours at (0,0) and (10,0) it is (-1,0). Both neighbours
        // exist because the split is an inner point.
        const GemPoint centre = Unit(V2ScaleIII(
            V2AddII(V2SubII(d[splitPoint - 1], d[splitPoint]), V2SubII(d[splitPoint], d[splitPoint + 1])), 0.5));
        // The left half ends with the backward tangent and the right half starts with its
        // opposite, so the two segments meet without a corner.
        GemPoint negated = centre;
        V2Negate(&negated);
        // The right half is pushed first so that the left one is popped first. Segments are only
        // appended to the output, so any other order would scramble the curve.
        todo.push_back({splitPoint, s.last, negated, s.tHat2});
        todo.push_back({s.first, splitPoint, s.tHat1, centre});
    }
}

// The result is a new malloc block that the caller frees, or null when memory runs out. The source
// list stays with the caller.
GemIntPoint* RoundedList(const GemPoint* p, int n)
{
    GemIntPoint* out = static_cast<GemIntPoint*>(std::malloc(sizeof(GemIntPoint) * size_t(n)));
    if (out)
        for (int i = 0; i < n; ++i)
            out[i] = {GemRound(p[i].x), GemRound(p[i].y)};
    return out;
}

// Takes over p: on failure the block is freed and *n is unchanged. extra must not point into p, as
// realloc may move the block before the copy. The callers therefore pass a local array.
GemIntPoint* Grow(GemIntPoint* p, int* n, const GemIntPoint* extra, int count)
{
    GemIntPoint* g = static_cast<GemIntPoint*>(std::realloc(p, sizeof(GemIntPoint) * size_t(*n + count)));
    if (!g) {
        std::free(p);
        return nullptr;
    }
    std::memcpy(g + *n, extra, sizeof(GemIntPoint) * size_t(count));
    *n += count;
    return g;
}

// Takes over p and frees it whether or not the rotation succeeds. The count is written only on
// success.
GemIntPoint* RotateOutline(GemIntPoint* p, int n, const GemIntRect4& box, const GemIntPoint* centroid, double degree,
                           int* controls)
{
    if (!p)
        return nullptr;
    // The sums are made in 64 bits, as two large coordinates may exceed 32 bits before the
    // halving. This centre is used when the caller gives no centroid.
    const GemIntPoint centre = {int32_t((int64_t(box.ltx) + box.rbx) / 2), int32_t((int64_t(box.lty) + box.rby) / 2)};
    GemIntPoint* r = RotateBezierToBezier(p, n, centroid ? centroid : &centre, degree);
    std::free(p);
    if (r)
        *controls = n;
    return r;
}

GemIntRect4 BoxOf(const GemIntArc8& a)
{
    return {a.ltx, a.lty, a.rbx, a.rby};
}

}  // namespace

// Returns a malloc list of 3k + 1 control points for k joined segments, to be freed by the caller.
// On null, *controls is not written.
GemPoint* FitCurve(const GemPoint* d, int nPts, double error, int* controls)
{
    if (!d || !controls || nPts < 2)
        return nullptr;
    GemPointList pl;
    // The worst case is one segment for each pair of neighbouring points, at three stored points
    // each, plus the final point. Five input points reserve 13.
    pl.pointnum = 3 * (nPts - 1) + 1;
    pl.index = 0;
    pl.point = static_cast<GemPoint*>(std::malloc(sizeof(GemPoint) * size_t(pl.pointnum)));
    if (!pl.point)
        return nullptr;
    const GemPoint tHat1 = Unit(V2SubII(d[1], d[0]));
    const GemPoint tHat2 = Unit(V2SubII(d[nPts - 2], d[nPts - 1]));
    // The spans' work lists are the C++ heap's: a fit that runs out of memory
    // gives no curve rather than an exception out of the library.
    try {
        FitCubic(d, 0, nPts - 1, tHat1, tHat2, error, &pl);
    } catch (const std::bad_alloc&) {
        // The list comes from malloc, so unwinding does not release it.
        std::free(pl.point);
        return nullptr;
    }
    // Closes the last segment, whose end point FitCubic left out. The reserved extra entry
    // guarantees its place.
    pl.point[pl.index] = d[nPts - 1];
    *controls = pl.index + 1;
    return pl.point;
}

GemIntPoint* FitPointsToBezier(const GemIntPoint* point, int pts, int* controls)
{
    if (!point || !controls || pts < 2)
        return nullptr;
    auto* d = static_cast<GemPoint*>(std::malloc(sizeof(GemPoint) * size_t(pts)));
    if (!d)
        return nullptr;
    for (int i = 0; i < pts; ++i)
        d[i] = {double(point[i].x), double(point[i].y)};
    int n = 0;
    // The tolerance 4.0 is a squared distance, so a fitted point may lie up to 2 units off the
    // curve at its parameter.
    GemPoint* fit = FitCurve(d, pts, 4.0, &n);
    std::free(d);
    if (!fit)
        return nullptr;
    GemIntPoint* out = RoundedList(fit, n);
    std::free(fit);
    if (out)
        *controls = n;
    return out;
}

// The error here steers only the flattening of the curve, with 8 used for zero or negative values.
// The fit before it keeps its own fixed tolerance. A null point list or too few points are caught
// in FitPointsToBezier.
GemIntPoint* FitPointsToPolyline(const GemIntPoint* point, int pts, int* polynum, double error)
{
    if (!polynum)
        return nullptr;
    int n = 0;
    GemIntPoint* bez = FitPointsToBezier(point, pts, &n);
    if (!bez)
        return nullptr;
    GemIntPoint* out = BezierToPolyline(bez, n, polynum, error > 0 ? error : 8);
    std::free(bez);
    return out;
}

// The arc is first sampled as a floating-point polyline and then fitted like digitised points, so
// the number of segments follows from the fit.
GemIntPoint* ArcToBezier(const GemIntArc8* arc, int* controls)
{
    if (!arc || !controls)
        return nullptr;
    GemPoint* samples = nullptr;
    int n = 0;
    if (!ArcToFloatPolyline(arc, &samples, &n, 0.01))
        return nullptr;
    int count = 0;
    GemPoint* fit = FitCurve(samples, n, 4.0, &count);
    std::free(samples);
    if (!fit)
        return nullptr;
    GemIntPoint* out = RoundedList(fit, count);
    std::free(fit);
    if (out)
        *controls = count;
    return out;
}

GemIntPoint* PieToBezier(const GemIntPie8* pie, int* controls)
{
    if (!controls)
        return nullptr;
    int n = 0;
    GemIntPoint* p = ArcToBezier(pie, &n);
    if (!p)
        return nullptr;
    const GemIntPoint centre = {pie->ltx + (pie->rbx - pie->ltx) / 2, pie->lty + (pie->rby - pie->lty) / 2};
    // Two straight segments written as Béziers: from the arc's end to the centre, then from the
    // centre to its start. An arc of 4 control points becomes 10. The points are copied here
    // because Grow may move the list.
    const GemIntPoint extra[6] = {p[n - 1], centre, centre, centre, p[0], p[0]};
    p = Grow(p, &n, extra, 6);
    if (p)
        *controls = n;
    return p;
}

GemIntPoint* ChordToBezier(const GemIntChord8* chord, int* controls)
{
    if (!controls)
        return nullptr;
    int n = 0;
    GemIntPoint* p = ArcToBezier(chord, &n);
    if (!p)
        return nullptr;
    // One straight segment from the arc's end back to its start, so 4 control points become 7.
    const GemIntPoint extra[3] = {p[n - 1], p[0], p[0]};
    p = Grow(p, &n, extra, 3);
    if (p)
        *controls = n;
    return p;
}

GemIntPoint* EllipseToBezier(const GemIntEllipse4* ellipse, int* controls)
{
    if (!ellipse || !controls)
        return nullptr;
    // The corners may come in any order; sorting them makes the offsets below non-negative.
    const int32_t left = ellipse->ltx < ellipse->rbx ? ellipse->ltx : ellipse->rbx;
    const int32_t right = ellipse->ltx < ellipse->rbx ? ellipse->rbx : ellipse->ltx;
    const int32_t top = ellipse->lty < ellipse->rby ? ellipse->lty : ellipse->rby;
    const int32_t bottom = ellipse->lty < ellipse->rby ? ellipse->rby : ellipse->lty;
    // The factor applies to the full width, not to the radius. A width of 100 gives 28, so the
    // handles on the top edge lie 28 to either side of the centre. Subtracting as double avoids
    // 32-bit overflow.
    const int32_t ow = GemRound((double(right) - left) * 0.2761423749154);
    const int32_t oh = GemRound((double(bottom) - top) * 0.2761423749154);
    const int32_t cx = int32_t((int64_t(left) + right) / 2), cy = int32_t((int64_t(top) + bottom) / 2);
    // Four quarter curves of three points each plus the start, running left, top, right, bottom
    // and back to the left point.
    const GemIntPoint p[13] = {{left, cy},       {left, cy - oh},   {cx - ow, top},    {cx, top},   {cx + ow, top},
                               {right, cy - oh}, {right, cy},       {right, cy + oh},  {cx + ow, bottom},
                               {cx, bottom},     {cx - ow, bottom}, {left, cy + oh},   {left, cy}};
    GemIntPoint* out = static_cast<GemIntPoint*>(std::malloc(sizeof(p)));
    if (!out)
        return nullptr;
    std::memcpy(out, p, sizeof(p));
    *controls = 13;
    return out;
}

GemIntPoint* RoundRectToBezier(const GemIntRoundRect6* roundrect, int* controls)
{
    if (!roundrect || !controls)
        return nullptr;
    const int32_t left = roundrect->ltx, right = roundrect->rbx, top = roundrect->lty, bottom = roundrect->rby;
    // A corner cannot be larger than the rectangle. A corner width of 60 in a rectangle 40 wide
    // becomes 40, and the straight top and bottom edges shrink to length 0.
    const int32_t w = right - left < roundrect->width ? right - left : roundrect->width;
    const int32_t h = bottom - top < roundrect->height ? bottom - top : roundrect->height;
    const int32_t hw = GemRound(w * 0.5), hh = GemRound(h * 0.5);
    // These offsets count from the rectangle's corner, not from the end of the curve. For w = 100
    // the handle lies 22 from the corner, which is 28 from the curve's end at 50, as in
    // EllipseToBezier.
    const int32_t ow = GemRound(w * 0.2238576250846), oh = GemRound(h * 0.2238576250846);
    // Eight segments of three points plus the start: four corner curves alternating with four
    // straight edges. An edge repeats its end points as handles.
    const GemIntPoint p[25] = {
        {left, top + hh},
        {left, top + oh}, {left + ow, top}, {left + hw, top},
        {left + hw, top}, {right - hw, top}, {right - hw, top},
        {right - ow, top}, {right, top + oh}, {right, top + hh},
        {right, top + hh}, {right, bottom - hh}, {right, bottom - hh},
        {right, bottom - oh}, {right - ow, bottom}, {right - hw, bottom},
        {right - hw, bottom}, {left + hw, bottom}, {left + hw, bottom},
        {left + ow, bottom}, {left, bottom - oh}, {left, bottom - hh},
        {left, bottom - hh}, {left, top + hh}, {left, top + hh},
    };
    GemIntPoint* out = static_cast<GemIntPoint*>(std::malloc(sizeof(p)));
    if (!out)
        return nullptr;
    std::memcpy(out, p, sizeof(p));
    *controls = 25;
    return out;
}

// With output_moveto_point the list starts with the first point. Without it the list holds just
// the segments, for a caller that has already moved there.
GemIntPoint* PolylineToBezier(const GemIntPoint* point, int pts, int* controls, int output_moveto_point)
{
    if (!point || !controls || pts < 1)
        return nullptr;
    const int n = 3 * (pts - 1) + (output_moveto_point ? 1 : 0);
    // One point without the leading point gives a count of 0. One entry is allocated even so, so
    // that null is not mistaken for this case.
    GemIntPoint* out = static_cast<GemIntPoint*>(std::malloc(sizeof(GemIntPoint) * size_t(n > 0 ? n : 1)));
    if (!out)
        return nullptr;
    int k = 0;
    if (output_moveto_point)
        out[k++] = point[0];
    for (int i = 0; i + 1 < pts; ++i) {
        // Handles lying on the ends make a straight segment. Points A, B, C with the leading point
        // give A, A, B, B, B, C, C.
        out[k++] = point[i];
        out[k++] = point[i + 1];
        out[k++] = point[i + 1];
    }
    *controls = n;
    return out;
}

GemIntPoint* RotateArcToBezier(const GemIntArc8* arc, const GemIntPoint* centroid, double degree, int* controls)
{
    int n = 0;
    // Testing controls first means no outline is built when its count could not be returned. A
    // null arc makes ArcToBezier return null, so *arc is read below only when it exists.
    GemIntPoint* p = controls ? ArcToBezier(arc, &n) : nullptr;
    return p ? RotateOutline(p, n, BoxOf(*arc), centroid, degree, controls) : nullptr;
}

GemIntPoint* RotatePieToBezier(const GemIntPie8* pie, const GemIntPoint* centroid, double degree, int* controls)
{
    int n = 0;
    GemIntPoint* p = controls ? PieToBezier(pie, &n) : nullptr;
    return p ? RotateOutline(p, n, BoxOf(*pie), centroid, degree, controls) : nullptr;
}

GemIntPoint* RotateChordToBezier(const GemIntChord8* chord, const GemIntPoint* centroid, double degree,
                                 int* controls)
{
    int n = 0;
    GemIntPoint* p = controls ? ChordToBezier(chord, &n) : nullptr;
    return p ? RotateOutline(p, n, BoxOf(*chord), centroid, degree, controls) : nullptr;
}

GemIntPoint* RotateEllipseToBezier(const GemIntEllipse4* ellipse, const GemIntPoint* centroid, double degree,
                                   int* controls)
{
    int n = 0;
    GemIntPoint* p = controls ? EllipseToBezier(ellipse, &n) : nullptr;
    return p ? RotateOutline(p, n, *ellipse, centroid, degree, controls) : nullptr;
}

GemIntPoint* RotateRoundRectToBezier(const GemIntRoundRect6* roundrect, const GemIntPoint* centroid, double degree,
                                     int* controls)
{
    int n = 0;
    GemIntPoint* p = controls ? RoundRectToBezier(roundrect, &n) : nullptr;
    if (!p)
        return nullptr;
    // The unrotated box gives the default centre of rotation when centroid is null.
    const GemIntRect4 box = {roundrect->ltx, roundrect->lty, roundrect->rbx, roundrect->rby};
    return RotateOutline(p, n, box, centroid, degree, controls);
}

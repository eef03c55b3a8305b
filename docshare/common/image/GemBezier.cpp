// Bézier curves cut into straight pieces: by flatness, and by arc length
// along a Bézier list (the walk the dashes use too). Each walk counts its own
// subdivision depth, so separate calls share no state.
#include "docshare/common/image/gembase.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

GemPoint Mid(const GemPoint& a, const GemPoint& b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

double Dist(const GemPoint& a, const GemPoint& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Control polygon length and chord length of a curve of n points.
void Lengths(const GemPoint* p, int n, double* polygon, double* chord)
{
    // By the triangle inequality the polygon is at least as long as the chord, and the two meet as
    // a piece straightens, so both walks use their difference as the measure of flatness.
    double c = 0;
    for (int i = 0; i + 1 < n; ++i)
        c += Dist(p[i], p[i + 1]);
    *polygon = c;
    *chord = Dist(p[0], p[n - 1]);
}

// Cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
int32_t Truncated(double v)
{
    // The test is negated so that NaN fails it too and ends as 0. Converting a double outside the
    // int32_t range would be undefined behaviour, hence the clamping.
    if (!(v > -2147483648.0 && v < 2147483648.0))
        return v > 0 ? INT32_MAX : (v < 0 ? INT32_MIN : 0);
    return int32_t(v);
}

// A tolerance of 0 is met only by pieces as small as doubles go, some 2^50
// of them, and one below 0 or NaN by none: such a tolerance is taken as 0.01.
float Tolerance(float e)
{
    return e > 0 ? e : 0.01f;
}

// Flattening shared by the cubic (4 points, the array grows past 99) and
// the quadratic (3 points, past 50) forms; each growth is to exactly the new
// count. False once the depth bound or kGemMaxVertices points are reached
// (a tolerance far finer than the coordinates): nothing more is added then.
bool Flatten(const GemPoint* curve, int n, int* pointnum, float e, GemIntPoint** outdata, int promised, int depth)
{
    if (!*outdata)
        return false;
    double polygon, chord;
    Lengths(curve, n, &polygon, &chord);
    // A flat piece stores all its control points, not just its ends, and neighbouring pieces share
    // an end, so joints appear twice: a cubic split once gives 8 points. A NaN length fails this
    // test and runs into the depth bound.
    if (polygon - chord <= e) {
        const int count = *pointnum + n;
        if (count > kGemMaxVertices)
            return false;
        // The caller's block must come from malloc and hold the promised count. With 96 cubic
        // points stored, the next piece makes 100, which is past 99, so the block is reallocated.
        if (count > promised) {
            GemIntPoint* g = static_cast<GemIntPoint*>(std::realloc(*outdata, sizeof(GemIntPoint) * size_t(count)));
            if (!g) {
                // realloc leaves the old block alive when it fails. Freeing and nulling it here
                // tells the caller that the list is gone, though *pointnum keeps its last value.
                std::free(*outdata);
                *outdata = nullptr;
                return false;
            }
            *outdata = g;
        }
        for (int i = 0; i < n; ++i)
            (*outdata)[*pointnum + i] = {Truncated(curve[i].x), Truncated(curve[i].y)};
        *pointnum = count;
        return true;
    }
    if (depth >= kGemMaxBezierDepth)
        return false;
    GemPoint left[4], right[4];
    if (n == 4)
        BezierSplit2(curve, left, right);
    else
        BezierSplit(curve, left, right);
    // The left half goes first so that points land in curve order, and the && skips the right half
    // once the left has failed.
    return Flatten(left, n, pointnum, e, outdata, promised, depth + 1) &&
           Flatten(right, n, pointnum, e, outdata, promised, depth + 1);
}

// Adds up pieces from the curve's start until *length is covered: *result gathers the distance and
// *t the parameter. Setting *length to 0 is the stop signal for all the pending calls above.
void Walk(GemPoint* point, double* length, double* t, double* result, double error, int depth)
{
    if (*length == 0)
        return;
    double c, chord;
    Lengths(point, 4, &c, &chord);
    // A piece must be flat and must not overshoot the target. On an even straight curve 100 long,
    // with target 30 and error 0.5, the pieces taken are 25, 3.125 and 1.5625, giving a result of
    // 29.6875 and t = 0.296875. A piece at depth d covers 2^-d of the parameter range.
    if (c - chord <= error && c + *result <= *length + error) {
        *result += c;
        *t += std::ldexp(1.0, -depth);
        // If the whole curve is shorter than the target, this never holds: *length keeps its value
        // and t ends at 1.
        if (std::fabs(*result - *length) <= error)
            *length = 0;
        return;
    }
    if (depth >= kGemMaxBezierDepth) {
        // No piece ends this walk (coordinates that are not finite, a target
        // behind the start): stop where it stands.
        *length = 0;
        return;
    }
    GemPoint left[4], right[4];
    Split(point, left, right);
    Walk(left, length, t, result, error, depth + 1);
    if (*length != 0)
        Walk(right, length, t, result, error, depth + 1);
}

// Appends a rounded point, the array growing by that one point.
bool AppendPoint(GemIntPoint** out, int* n, const GemPoint& p)
{
    // realloc of a null pointer allocates, so a list may start as null with a count of 0.
    GemIntPoint* g = static_cast<GemIntPoint*>(std::realloc(*out, sizeof(GemIntPoint) * size_t(*n + 1)));
    if (!g) {
        // The list is released here, so a caller that gets false has nothing left to free.
        std::free(*out);
        *out = nullptr;
        return false;
    }
    *out = g;
    (*out)[*n] = {GemRound(p.x), GemRound(p.y)};
    ++*n;
    return true;
}

}  // namespace

void BezierSplit(const GemPoint* point, GemPoint* left, GemPoint* right)
{
    if (!point || !left || !right)
        return;
    // The midpoints and both ends are read before anything is written, so left or right may be the
    // same array as point.
    const GemPoint a = Mid(point[0], point[1]), b = Mid(point[1], point[2]), m = Mid(a, b);
    const GemPoint p0 = point[0], p2 = point[2];
    left[0] = p0;
    left[1] = a;
    left[2] = m;
    right[0] = m;
    right[1] = b;
    right[2] = p2;
}

void BezierSplit2(const GemPoint* point, GemPoint* left, GemPoint* right)
{
    if (!point || !left || !right)
        return;
    // TSplit overwrites its source with the second half, so it works on a copy and the caller's
    // curve stays as it was.
    GemPoint src[4];
    std::memcpy(src, point, sizeof(src));
    TSplit(src, left, 0.5);
    std::memcpy(right, src, sizeof(src));
}

void Split(const GemPoint* point, GemPoint* left, GemPoint* right)
{
    BezierSplit2(point, left, right);
}

// Cuts a cubic at t by repeated interpolation: dest receives the part from 0 to t, source is
// replaced by the part from t to 1, and both share M. At t = 1 dest is the whole curve and source
// shrinks to four copies of its end point.
void TSplit(GemPoint* source, GemPoint* dest, double t)
{
    if (!source || !dest)
        return;
    const double s = 1 - t;
    const GemPoint P0 = source[0], P1 = source[1], P2 = source[2], P3 = source[3];
    const GemPoint A = {s * P0.x + t * P1.x, s * P0.y + t * P1.y};
    const GemPoint B = {s * P1.x + t * P2.x, s * P1.y + t * P2.y};
    const GemPoint C = {s * P2.x + t * P3.x, s * P2.y + t * P3.y};
    const GemPoint AB = {s * A.x + t * B.x, s * A.y + t * B.y};
    const GemPoint BC = {s * B.x + t * C.x, s * B.y + t * C.y};
    const GemPoint M = {s * AB.x + t * BC.x, s * AB.y + t * BC.y};
    dest[0] = P0;
    dest[1] = A;
    dest[2] = AB;
    dest[3] = M;
    source[0] = M;
    source[1] = BC;
    source[2] = C;
    source[3] = P3;
}

// Appends after the *pointnum points already in *outdata, so the caller sets the count first.
// Flatten's result is dropped: a null *outdata shows a failed allocation, while a walk stopped by
// its bounds just leaves a shorter list.
void BezierCircle2(const GemPoint* bezierdata, int* pointnum, float errorcontrol, GemIntPoint** outdata)
{
    if (!bezierdata || !pointnum || !outdata)
        return;
    Flatten(bezierdata, 4, pointnum, Tolerance(errorcontrol), outdata, 99, 0);
}

void BezierCircle(const GemPoint* bezierdata, int* pointnum, float errorcontrol, GemIntPoint** outdata)
{
    if (!bezierdata || !pointnum || !outdata)
        return;
    Flatten(bezierdata, 3, pointnum, Tolerance(errorcontrol), outdata, 50, 0);
}

void BezierToPolygon(const GemPoint* bezierdata, int* pointnum, float errorcontrol, GemIntPoint** outdata)
{
    BezierCircle(bezierdata, pointnum, errorcontrol, outdata);
}

// Flattens the first four controls only; further ones are ignored.
GemIntPoint* BezierToPolyline2(const GemIntPoint* bezier, int controls, int* samplenum, double error)
{
    if (!bezier || !samplenum)
        return nullptr;
    *samplenum = 0;
    if (controls < 4)
        return nullptr;
    const float tolerance = error < 2 ? 0.1f : 0.0f;
    // Covers the 99 points that BezierCircle2 takes as already allocated, and comes from malloc
    // because Flatten may reallocate it.
    GemIntPoint* work = static_cast<GemIntPoint*>(std::malloc(sizeof(GemIntPoint) * 100));
    if (!work)
        return nullptr;
    const GemPoint curve[4] = {{double(bezier[0].x), double(bezier[0].y)},
                               {double(bezier[1].x), double(bezier[1].y)},
                               {double(bezier[2].x), double(bezier[2].y)},
                               {double(bezier[3].x), double(bezier[3].y)}};
    BezierCircle2(curve, samplenum, tolerance, &work);
    if (!work)
        return nullptr;
    const int n = *samplenum;
    work[0] = bezier[0];
    work[n - 1] = bezier[3];
    // The result is a separate block of exactly n points, which the caller frees.
    GemIntPoint* out = static_cast<GemIntPoint*>(std::malloc(sizeof(GemIntPoint) * size_t(n)));
    if (out)
        std::memcpy(out, work, sizeof(GemIntPoint) * size_t(n));
    std::free(work);
    return out;
}

// Starts the walk at depth 0. It adds to *t and *result, so both should be 0 on entry, and *length
// comes back as 0 when the target was reached.
void DoBezierPts(GemPoint* point, double* length, double* t, double* result, double error)
{
    if (!point || !length || !t || !result)
        return;
    Walk(point, length, t, result, error, 0);
}

// Returns the parameter at the wanted distance along the curve, and leaves in *length the distance
// this curve was too short to cover.
double TAtLength(GemPoint* point, uint32_t* length)
{
    if (!point || !length)
        return 0;
    double L = *length, adjust = 0;
    // For steps this short the rounding of the start point matters, so distance is counted from
    // the rounded start. From x = 10.4 towards x = 20, adjust is 9.6 - 10 = -0.4, and a step of 1
    // becomes 0.6, landing on 11.
    if (L <= 2) {
        const GemPoint snapped = {std::trunc(point[0].x + 0.5), std::trunc(point[0].y + 0.5)};
        adjust = Dist(point[0], point[3]) - Dist(snapped, point[3]);
        L += adjust;
    }
    double t = 0, result = 0;
    DoBezierPts(point, &L, &t, &result, 0.5);
    // Taking adjust off again turns the result back into distance from the rounded start. A
    // straight curve 5 long with a wanted 8 leaves 3 for the next curve.
    const int64_t rest = int64_t(*length) - int64_t(std::trunc(result - adjust + 0.5));
    *length = rest < 0 ? 0 : (rest > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(rest));
    return t;
}

GemIntPoint* BezierToPolyline(const GemIntPoint* bezier, int controls, int* samplenum, double error)
{
    if (!bezier || !samplenum)
        return nullptr;
    // Here error is the spacing of points along the curve, not a flatness tolerance; 0, negative
    // values and NaN give 8.
    double step = error > 0 ? error : 8;
    // A smaller step would be cut to 0 below, the value that means a target was reached.
    if (step < 1)
        step = 1;
    if (step > UINT32_MAX)
        step = UINT32_MAX;
    GemIntPoint* out = nullptr;
    int n = 0;
    if (!AppendPoint(&out, &n, {double(bezier[0].x), double(bezier[0].y)}))
        return nullptr;
    uint32_t remaining = uint32_t(step);
    // Neighbouring curves share an end point, so 4 controls make one curve and 7 make two, and
    // controls left over are ignored. With fewer than 4 the list is just the first point.
    for (int i = 1; i + 2 < controls && n < kGemMaxVertices; i += 3) {
        GemPoint seg[4];
        for (int k = 0; k < 4; ++k)
            seg[k] = {double(bezier[i - 1 + k].x), double(bezier[i - 1 + k].y)};
        while (n < kGemMaxVertices) {
            const double t = TAtLength(seg, &remaining);
            GemPoint piece[4];
            TSplit(seg, piece, t);
            if (!AppendPoint(&out, &n, piece[3]))
                return nullptr;
            // A remainder means the curve ran out: its end point has just been added, and the next
            // curve starts with the distance still to go. A zero remainder continues on the rest
            // of the same curve, which TSplit left in seg.
            if (remaining != 0)
                break;
            remaining = uint32_t(step);
        }
    }
    *samplenum = n;
    return out;
}

GemIntPoint* RotateBezierToPolyline(const GemIntPoint* bezier, int controls, const GemIntPoint* centroid,
                                    double degree, int* pts)
{
    if (!pts)
        return nullptr;
    int n = 0;
    // An error of 0 selects the default spacing of 8.
    GemIntPoint* p = BezierToPolyline(bezier, controls, &n, 0);
    if (!p)
        return nullptr;
    GemIntPoint* r = RotatePolylineToPolyline(p, n, centroid, degree);
    std::free(p);
    if (r)
        *pts = n;
    return r;
}

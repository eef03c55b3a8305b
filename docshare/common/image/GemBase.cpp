// Vector operations, integer point lists and rotations of the geometry library.
#include "docshare/common/image/gembase.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. Values outside the 32-bit range are
// clamped to its ends.
int32_t GemRound(double v)
{
    // The test is written as a negation so that NaN, which fails both comparisons, enters the
    // branch too and gives 0.
    if (!(v > -2147483648.0 && v < 2147483647.0))
        return v > 0 ? INT32_MAX : (v < 0 ? INT32_MIN : 0);
    // Just above INT32_MIN the magnitude rounds to 2^31: negated in 64 bits.
    return v > 0 ? int32_t(v + 0.5) : int32_t(-int64_t(0.5 - v));
}

// A null vector counts as length 0, which V2Length, V2Scale and V2Normalize build on.
double V2SquaredLength(const GemPoint* a)
{
    return a ? a->x * a->x + a->y * a->y : 0;
}

double V2Length(const GemPoint* a)
{
    return std::sqrt(V2SquaredLength(a));
}

double V2Dot(const GemPoint* a, const GemPoint* b)
{
    return a && b ? a->x * b->x + a->y * b->y : 0;
}

// Changes the vector in place and returns the same pointer, null included, as V2Scale and
// V2Normalize do.
GemPoint* V2Negate(GemPoint* v)
{
    if (v) {
        v->x = -v->x;
        v->y = -v->y;
    }
    return v;
}

// Sets the length and keeps the direction: (3, 4) with a new length of 10 becomes (6, 8). A
// negative length reverses the direction. A zero vector has no direction and stays as it is.
GemPoint* V2Scale(GemPoint* v, double newlen)
{
    const double len = V2Length(v);
    if (v && len != 0) {
        v->x *= newlen / len;
        v->y *= newlen / len;
    }
    return v;
}

// A zero vector stays zero, so the result is not certain to have length 1.
GemPoint* V2Normalize(GemPoint* v)
{
    const double len = V2Length(v);
    if (v && len != 0) {
        v->x /= len;
        v->y /= len;
    }
    return v;
}

// Takes a factor, where V2Scale takes a length, and leaves its argument unchanged.
GemPoint V2ScaleByRatio(const GemPoint* v, double ratio)
{
    if (!v)
        return {0, 0};
    return {v->x * ratio, v->y * ratio};
}

// The sum may be written over either operand, because each coordinate is read before it is
// replaced and the two do not mix.
GemPoint* V2Add(const GemPoint* a, const GemPoint* b, GemPoint* c)
{
    if (!a || !b || !c)
        return nullptr;
    c->x = a->x + b->x;
    c->y = a->y + b->y;
    return c;
}

double V2DistanceBetween2Points(const GemPoint* a, const GemPoint* b)
{
    if (!a || !b)
        return 0;
    const GemPoint d = {a->x - b->x, a->y - b->y};
    return V2Length(&d);
}

double V2IntDistanceBetween2Points(const GemIntPoint* a, const GemIntPoint* b)
{
    if (!a || !b)
        return 0;
    // The subtraction is done in double, as the difference of two 32-bit coordinates may not fit
    // 32 bits.
    const double dx = double(a->x) - b->x, dy = double(a->y) - b->y;
    return std::sqrt(dx * dx + dy * dy);
}

// The sum is formed in 64 bits and the half is cut toward zero: -3 and 0 give -1.
GemIntPoint CalculateCenterPoint(const GemIntPoint* sp, const GemIntPoint* ep)
{
    if (!sp || !ep)
        return {0, 0};
    return {int32_t((int64_t(sp->x) + ep->x) / 2), int32_t((int64_t(sp->y) + ep->y) / 2)};
}

// The point at distance hitstep from sp on the way to ep: from (0, 0) toward (30, 40), a step of
// 25 gives (15, 20). A step longer than the line lands beyond ep, a negative one before sp.
GemIntPoint CalculateHitPoint(const GemIntPoint* sp, const GemIntPoint* ep, float hitstep)
{
    if (!sp || !ep)
        return {0, 0};
    const double len = V2IntDistanceBetween2Points(sp, ep);
    // Equal points give no direction, and the division below needs a length other than 0.
    if (len == 0)
        return {0, 0};
    return {GemRound(sp->x + (double(ep->x) - sp->x) * hitstep / len),
            GemRound(sp->y + (double(ep->y) - sp->y) * hitstep / len)};
}

namespace {

bool Same(const GemIntPoint& a, const GemIntPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

}  // namespace

// Finds the nearest point that differs from the first one, or from the last one when from_start is
// 0, and returns its index. If all are equal the result is 0 and diff_point is left alone. The
// search from the end can also find index 0.
int FindDiffPoint(const GemIntPoint* point, int point_num, GemIntPoint* diff_point, int from_start)
{
    if (!point || !diff_point || point_num < 2)
        return 0;
    if (from_start) {
        for (int j = 1; j < point_num; ++j)
            if (!Same(point[j], point[0])) {
                *diff_point = point[j];
                return j;
            }
        return 0;
    }
    for (int i = point_num - 2; i >= 0; --i)
        if (!Same(point[i], point[point_num - 1])) {
            *diff_point = point[i];
            return i;
        }
    return 0;
}

// Returns 0 only for a null argument. With no points or no area it returns 1 and leaves the
// outputs as they were; RotatePolygonToPolygon relies on that for its fallback.
int PolygonCentroid(const GemIntPoint* point, int point_num, int32_t* xCentroid, int32_t* yCentroid)
{
    if (!point || !xCentroid || !yCentroid)
        return 0;
    if (point_num == 2) {
        *xCentroid = int32_t((int64_t(point[0].x) + point[1].x) / 2);
        *yCentroid = int32_t((int64_t(point[0].y) + point[1].y) / 2);
        return 1;
    }
    if (point_num < 1)
        return 1;
    // 128-bit sums: the cross products of 32-bit coordinates overflow 64 bits
    // once summed with their coordinates.
    __int128 A = 0, Sx = 0, Sy = 0;
    for (int i = 0; i < point_num; ++i) {
        // Each point is paired with the one before it, the first with the last, so the outline is
        // closed without repeating a point.
        const int j = i == 0 ? point_num - 1 : i - 1;
        const __int128 a = __int128(point[j].x) * point[i].y - __int128(point[i].x) * point[j].y;
        A += a;
        Sx += (__int128(point[j].x) + point[i].x) * a;
        Sy += (__int128(point[j].y) + point[i].y) * a;
    }
    // A is twice the signed area, hence the divisor 3 * A below. The square (0,0), (6,0), (6,6),
    // (0,6) gives A = 72 and Sx = 648, and 648 / 216 = 3. In the other direction both signs change
    // and the quotient stays the same.
    if (A == 0)
        return 1;
    *xCentroid = int32_t(Sx / (3 * A));
    *yCentroid = int32_t(Sy / (3 * A));
    return 1;
}

// The size is the largest minus the smallest coordinate, with no extra unit for the edge.
void MiniBoundBox(const GemIntPoint* point, int pts, GemIntPoint* position, GemIntSize* size)
{
    if (!point || !position || !size)
        return;
    // The first point is read even for a count of 0, so the list must hold at least one.
    if (pts <= 1) {
        *position = point[0];
        *size = {0, 0};
        return;
    }
    const GemIntPoint mn = MinimumPoint(point, pts), mx = MaximumPoint(point, pts);
    *position = mn;
    *size = {int32_t(int64_t(mx.x) - mn.x), int32_t(int64_t(mx.y) - mn.y)};
}

// The largest x and the largest y are taken separately, so the result need not be a point of the
// list: (1, 9) and (5, 2) give (5, 9). The first point is read whatever the count.
GemIntPoint MaximumPoint(const GemIntPoint* pPoint, int nPointNum)
{
    if (!pPoint)
        return {0, 0};
    GemIntPoint r = pPoint[0];
    for (int i = 1; i < nPointNum; ++i) {
        if (pPoint[i].x > r.x)
            r.x = pPoint[i].x;
        if (pPoint[i].y > r.y)
            r.y = pPoint[i].y;
    }
    return r;
}

GemIntPoint MinimumPoint(const GemIntPoint* pPoint, int nPointNum)
{
    if (!pPoint)
        return {0, 0};
    GemIntPoint r = pPoint[0];
    for (int i = 1; i < nPointNum; ++i) {
        if (pPoint[i].x < r.x)
            r.x = pPoint[i].x;
        if (pPoint[i].y < r.y)
            r.y = pPoint[i].y;
    }
    return r;
}

void AddPoints1(GemIntPoint* point, int pts, int xadd, int yadd)
{
    if (!point)
        return;
    for (int i = 0; i < pts; ++i) {
        point[i].x += xadd;
        point[i].y += yadd;
    }
}

// Mirrors about the axes through the origin: hor_mirror changes the sign of x, ver_mirror that of
// y.
void MirrorPoints1(GemIntPoint* point, int pts, int hor_mirror, int ver_mirror)
{
    if (!point)
        return;
    for (int i = 0; i < pts; ++i) {
        if (hor_mirror)
            point[i].x = -point[i].x;
        if (ver_mirror)
            point[i].y = -point[i].y;
    }
}

// Mirrors about the lines through ptCentroid: with a centre x of 10, 3 becomes 17. The centre maps
// onto itself, so ptCentroid may point into the list that is being changed.
void MirrorPoints2(GemIntPoint* point, int pts, const GemIntPoint* ptCentroid, int hor_mirror, int ver_mirror)
{
    if (!point || !ptCentroid)
        return;
    for (int i = 0; i < pts; ++i) {
        if (hor_mirror)
            point[i].x = 2 * ptCentroid->x - point[i].x;
        if (ver_mirror)
            point[i].y = 2 * ptCentroid->y - point[i].y;
    }
}

// Returns a moved copy that the caller frees; AddPoints1 moves the points in place.
GemIntPoint* OffsetPoints(const GemIntPoint* point, int point_num, int xoffset, int yoffset)
{
    if (!point || point_num < 0)
        return nullptr;
    // No points give a new empty list (room for one, so that it is a block).
    GemIntPoint* out =
        static_cast<GemIntPoint*>(std::malloc(sizeof(GemIntPoint) * size_t(point_num > 0 ? point_num : 1)));
    if (!out)
        return nullptr;
    for (int i = 0; i < point_num; ++i)
        out[i] = {point[i].x + xoffset, point[i].y + yoffset};
    return out;
}

// Drops repeats that follow each other, so A, A, B, B, A becomes A, B, A with a count of 3. The
// last point is kept in any case, even if it equals the first one of a closed outline. The caller
// frees the list; on failure the count is not written.
GemIntPoint* FilterPoints(const GemIntPoint* point, int pts, int* filter_pts)
{
    if (!point || !filter_pts || pts < 1)
        return nullptr;
    // Filtering can only shorten the list, so room for the input count is enough.
    GemIntPoint* out = static_cast<GemIntPoint*>(std::malloc(sizeof(GemIntPoint) * size_t(pts)));
    if (!out)
        return nullptr;
    int n = 0;
    for (int i = 0; i < pts - 1; ++i)
        if (!Same(point[i], point[i + 1]))
            out[n++] = point[i];
    out[n++] = point[pts - 1];
    *filter_pts = n;
    return out;
}

namespace {

// Turns p about c by an angle given as cosine and sine: (10, 0) about the origin with 0 and 1
// gives (0, 10). Rounding comes once, after the centre is added back.
GemIntPoint RotateWith(const GemIntPoint& p, const GemIntPoint& c, double cosa, double sina)
{
    const double dx = double(p.x) - c.x, dy = double(p.y) - c.y;
    return {GemRound(c.x + dx * cosa - dy * sina), GemRound(c.y + dx * sina + dy * cosa)};
}

// The new list behind the rotation functions. Without bRotate the points are copied as they are,
// so callers get a block to free for an angle of 0 as well.
GemIntPoint* RotateCopy(const GemIntPoint* point, int point_num, const GemIntPoint& c, double cosa, double sina,
                        bool bRotate)
{
    if (point_num < 0)
        return nullptr;
    GemIntPoint* out =
        static_cast<GemIntPoint*>(std::malloc(sizeof(GemIntPoint) * size_t(point_num > 0 ? point_num : 1)));
    if (!out)
        return nullptr;
    for (int i = 0; i < point_num; ++i)
        out[i] = bRotate ? RotateWith(point[i], c, cosa, sina) : point[i];
    return out;
}

}  // namespace

namespace {

struct SinCos {
    double degree;
    double c;
    double s;
};

// An animation frame turns many points by one angle in a row: the last
// angle's cosine and sine are kept.
const SinCos& SinCosOf(double degree)
{
    // The starting entry is already right for an angle of 0. Each thread keeps its own entry, so
    // no lock is needed; the returned reference shows new values once the same thread asks for
    // another angle.
    thread_local SinCos last = {0, 1, 0};
    if (last.degree != degree)
        last = {degree, std::cos(degree), std::sin(degree)};
    return last;
}

}  // namespace

// Turns the point in place. Despite its name, degree is in radians here and in the functions
// below, since it goes straight to std::cos and std::sin: half of pi is a quarter turn.
void RotateOnePointByDegree32(GemIntPoint* point, const GemIntPoint* center_point, double degree)
{
    if (!point || !center_point || degree == 0 || Same(*point, *center_point))
        return;
    const SinCos& t = SinCosOf(degree);
    *point = RotateWith(*point, *center_point, t.c, t.s);
}

void RotateOnePointByDegree(GemIntPoint16* point, const GemIntPoint16* center_point, double degree)
{
    if (!point || !center_point || degree == 0 || (point->x == center_point->x && point->y == center_point->y))
        return;
    // The turn is computed on 32-bit points and then narrowed, so the result has to fit 16 bits to
    // keep its value.
    const GemIntPoint r = RotateWith({point->x, point->y}, {center_point->x, center_point->y}, std::cos(degree),
                                     std::sin(degree));
    point->x = int16_t(r.x);
    point->y = int16_t(r.y);
}

// Leaves the input alone and returns a new list, also for an angle of 0.
GemIntPoint* RotatePointByDegree(const GemIntPoint* point, int point_num, const GemIntPoint* center_point,
                                 double degree)
{
    if (!point || !center_point)
        return nullptr;
    return RotateCopy(point, point_num, *center_point, std::cos(degree), std::sin(degree), degree != 0);
}

// Without a given centroid the shape turns about its own.
GemIntPoint* RotatePolygonToPolygon(const GemIntPoint* point, int point_num, const GemIntPoint* centroid,
                                    double degree)
{
    if (!point)
        return nullptr;
    // No points have no centroid to find: the copy is the empty list.
    if (degree == 0 || point_num == 0)
        return RotateCopy(point, point_num, {0, 0}, 1, 0, false);
    GemIntPoint c;
    if (centroid) {
        c = *centroid;
    } else {
        // Without area there is no centroid: the bounding box's middle.
        const GemIntPoint mn = MinimumPoint(point, point_num), mx = MaximumPoint(point, point_num);
        // This has to come before PolygonCentroid, which overwrites c only if it finds a centroid.
        // For points on one line the box's middle stays.
        c = CalculateCenterPoint(&mn, &mx);
        PolygonCentroid(point, point_num, &c.x, &c.y);
    }
    return RotatePointByDegree(point, point_num, &c, degree);
}

// Turning the control points turns the curve with them. The default centre is the centroid of the
// control points' polygon, not of the curve.
GemIntPoint* RotateBezierToBezier(const GemIntPoint* bezier, int controls, const GemIntPoint* centroid,
                                  double degree)
{
    return RotatePolygonToPolygon(bezier, controls, centroid, degree);
}

// The default centre is found as if the line were closed from its last point to its first.
GemIntPoint* RotatePolylineToPolyline(const GemIntPoint* point, int point_num, const GemIntPoint* centroid,
                                      double degree)
{
    return RotatePolygonToPolygon(point, point_num, centroid, degree);
}

GemIntPoint* RotateRectToPolygon(const GemIntRect4* rect, const GemIntPoint* centroid, double degree, int* pts)
{
    if (!rect)
        return nullptr;
    // The corners run around the outline; a crossing order would spoil the area from which the
    // centre is found.
    const GemIntPoint corners[4] = {
        {rect->ltx, rect->lty}, {rect->ltx, rect->rby}, {rect->rbx, rect->rby}, {rect->rbx, rect->lty}};
    GemIntPoint* out = RotatePolygonToPolygon(corners, 4, centroid, degree);
    if (out && pts)
        *pts = 4;
    return out;
}

// Replaces a box by the upright box around its turned corners. A box at (0, 0) of 10 x 4, turned a
// quarter about its middle (5, 2), becomes one at (3, -3) of 4 x 10. If the rotation fails, both
// values stay.
void BoundBox(GemIntPoint* position, GemIntSize* size, float rotation, const GemIntPoint* centriod)
{
    if (!position || !size || rotation == 0)
        return;
    const GemIntPoint corners[4] = {{position->x, position->y},
                                    {position->x, position->y + size->cy},
                                    {position->x + size->cx, position->y + size->cy},
                                    {position->x + size->cx, position->y}};
    GemIntPoint* r = RotatePolygonToPolygon(corners, 4, centriod, rotation);
    if (!r)
        return;
    MiniBoundBox(r, 4, position, size);
    std::free(r);
}

// Turns by the angle of the line from start_point to end_point, with no trigonometry: the line's x
// and y shares of its length are the cosine and sine. From (0, 0) to (3, 4) they are 0.6 and 0.8.
GemIntPoint* RotatePointByLine(const GemIntPoint* point, int point_num, const GemIntPoint* center_point,
                               const GemIntPoint* start_point, const GemIntPoint* end_point)
{
    if (!point || !center_point || !start_point || !end_point)
        return nullptr;
    const double len = V2IntDistanceBetween2Points(start_point, end_point);
    // A line without length has no angle, so there is no list, not even a plain copy.
    if (len == 0)
        return nullptr;
    return RotateCopy(point, point_num, *center_point, (double(end_point->x) - start_point->x) / len,
                      (double(end_point->y) - start_point->y) / len, true);
}

// Ellipses, arcs, pies, chords, round rectangles and sine waves sampled into
// point lists whose chords stray at most the given error from the curve.
#include "docshare/common/image/gembase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr double kPi = 3.14159265358979323846;

// An axis-parallel ellipse: its centre and its half axes along x and y.
struct Conic {
    double xc, yc, a, b;
};

Conic ConicOfBox(double left, double top, double right, double bottom)
{
    Conic c;
    c.xc = left + (right - left) * 0.5;
    c.yc = top + (bottom - top) * 0.5;
    // A box without width or height gets a half axis of 0.5, which keeps a * b above 0 and the
    // division in Polar defined.
    c.a = right == left ? 0.5 : std::fabs(right - left) * 0.5;
    c.b = bottom == top ? 0.5 : std::fabs(bottom - top) * 0.5;
    return c;
}

double Precision(double error, double byDefault)
{
    if (error == 0)
        return byDefault;
    // A fine positive error stands (kGemMaxVertices bounds the count); one
    // that is no error at all is taken as the finest of the default's kind.
    return error < 0 || std::isnan(error) ? 0.01 : error;
}

// sqrt(sqrt(ab) / 8e): the angular density of chords that stray e from a
// circle of the ellipse's mean radius.
double Density(const Conic& c, double e)
{
    // A chord spanning the angle s on radius r strays about r * s * s / 8, so s = sqrt(8e / r),
    // and this is its inverse. For a = b = 100 and e = 0.1 it gives sqrt(125), about 11.2 chords
    // per radian.
    return std::sqrt(std::sqrt(c.a * c.b) / (8 * e));
}

int Count(double n)
{
    // Two is the least that holds both ends and keeps n - 1 above 0 for the callers that divide by
    // it. NaN lands here as well.
    if (!(n >= 2))
        return 2;
    // The limit is compared as a double, before the conversion to int could overflow.
    return n > kGemMaxVertices ? kGemMaxVertices : int(n);
}

// The point where the ray at angle theta from the centre meets the ellipse. This is the true
// angle, the same one AngleOf measures, not the parameter of (a cos, b sin): with a = 10 and b =
// 5, r is 10 at 0 and 5 at pi / 2.
GemPoint Polar(const Conic& c, double theta)
{
    const double cs = std::cos(theta), sn = std::sin(theta);
    const double r = c.a * c.b / std::sqrt(c.b * c.b * cs * cs + c.a * c.a * sn * sn);
    return {c.xc + r * cs, c.yc + r * sn};
}

// Angle of a point about the centre; an end point on the +x axis is 2 pi.
double AngleOf(double x, double y, const Conic& c, bool bEnd)
{
    const double dx = x - c.xc, dy = y - c.yc;
    // The acute angle to the x axis, which the quadrant then unfolds to the full turn. For a point
    // at (-1, 1) from the centre t is pi / 4, and case 3 makes it 3 pi / 4.
    const double t = dx == 0 ? kPi / 2 : std::fabs(std::atan(dy / dx));
    switch (GetQuadrant(x, y, c.xc, c.yc)) {
    case 1: return t;
    case 2: return kPi / 2;
    case 3: return kPi - t;
    case 4: return kPi;
    case 5: return kPi + t;
    case 6: return 3 * kPi / 2;
    case 7: return 2 * kPi - t;
    // Taking 2 pi for an end keeps the sweep positive: from pi / 2 to the +x axis is 3 pi / 2,
    // without any wrapping.
    default: return bEnd ? 2 * kPi : 0;
    }
}

// The record's box in order, the clockwise flag inverted once for each swap.
GemIntArc8 Normalised(const GemIntArc8& arc)
{
    // Mirroring the box in one axis reverses the sense of travel and mirroring it in both restores
    // it. The arc's end points are left as they are.
    GemIntArc8 r = arc;
    if (r.ltx > r.rbx) {
        std::swap(r.ltx, r.rbx);
        r.clockwise = !r.clockwise;
    }
    if (r.lty > r.rby) {
        std::swap(r.lty, r.rby);
        r.clockwise = !r.clockwise;
    }
    return r;
}

GemPoint* NewPoints(int n)
{
    return static_cast<GemPoint*>(std::malloc(sizeof(GemPoint) * size_t(n)));
}

void Reverse(GemPoint* p, int n)
{
    for (int i = 0, j = n - 1; i < j; ++i, --j)
        std::swap(p[i], p[j]);
}

// Takes over p and frees it even when the new block can't be allocated, so callers never free it
// themselves.
GemIntPoint* Rounded(GemPoint* p, int n)
{
    GemIntPoint* out = static_cast<GemIntPoint*>(std::malloc(sizeof(GemIntPoint) * size_t(n)));
    if (out)
        for (int i = 0; i < n; ++i)
            out[i] = {GemRound(p[i].x), GemRound(p[i].y)};
    std::free(p);
    return out;
}

typedef int (*FloatArcFn)(const GemIntArc8*, GemPoint**, int*, double);

GemIntPoint* IntegerArc(FloatArcFn fn, const GemIntArc8* arc, int* samplenum, double error)
{
    GemPoint* p = nullptr;
    int n = 0;
    // ArcSamples reads an error of 0 as 0.1; replacing it here gives the integer forms the finer
    // default of 0.01.
    if (!samplenum || !fn(arc, &p, &n, error == 0 ? 0.01 : error))
        return nullptr;
    GemIntPoint* out = Rounded(p, n);
    if (out)
        *samplenum = n;
    return out;
}

// Samples run by increasing angle from P1 to P2 and are reversed at the end if needed, so the list
// starts at the record's first point in either direction. Returns 1 with a malloc'ed list, or 0
// with the outputs untouched.
int ArcSamples(const GemIntArc8* arc, GemPoint** sample, int* samplenum, double error, bool bWhole)
{
    if (!arc || !sample || !samplenum)
        return 0;
    const double e = Precision(error, 0.1);
    const GemIntArc8 r = Normalised(*arc);
    const GemPoint F = {double(r.fax), double(r.fay)}, S = {double(r.sax), double(r.say)};
    // A counter-clockwise arc from F to S covers the same points as a clockwise one from S to F.
    const GemPoint P1 = r.clockwise ? F : S, P2 = r.clockwise ? S : F;
    const Conic c = ConicOfBox(r.ltx, r.lty, r.rbx, r.rby);
    if (!(c.a * c.b > 0))
        return 0;
    const double m = Density(c, e);
    double theta1, delta;
    if (bWhole) {
        theta1 = kPi / 2;
        delta = 2 * kPi;
    } else {
        theta1 = AngleOf(P1.x, P1.y, c, false);
        delta = AngleOf(P2.x, P2.y, c, true) - theta1;
        // The arc passes the +x axis, where angles restart: from 3 pi / 2 to pi / 2 the difference
        // is -pi, and the real sweep is pi.
        if (delta < 0)
            delta += 2 * kPi;
    }
    // A quarter turn at radius 100 with error 0.01 gives 35.36 * pi / 2 = 55.5, so 55 points.
    const int n = Count(delta * m);
    GemPoint* p = NewPoints(n);
    if (!p)
        return 0;
    // The ends are the record's own points, kept exactly even if they don't lie on the ellipse;
    // only the points between them are computed.
    p[0] = P1;
    p[n - 1] = P2;
    for (int i = 1; i < n - 1; ++i)
        p[i] = Polar(c, theta1 + i * delta / (n - 1));
    if (!r.clockwise)
        Reverse(p, n);
    *sample = p;
    *samplenum = n;
    return 1;
}

GemIntPoint CentreOf(int32_t ltx, int32_t lty, int32_t rbx, int32_t rby)
{
    // The sum is made in 64 bits because two int32_t coordinates can overflow 32. Halves are cut
    // towards zero, so -3 and 0 give -1.
    return {int32_t((int64_t(ltx) + rbx) / 2), int32_t((int64_t(lty) + rby) / 2)};
}

// Takes over p and frees it on every path, and the caller gets a separate rotated list. The turn
// is about centroid, or about centre when centroid is null, and *pts is written only on success.
GemIntPoint* RotateOwned(GemIntPoint* p, int n, const GemIntPoint* centroid, const GemIntPoint& centre,
                         double degree, int* pts)
{
    if (!p || !pts) {
        std::free(p);
        return nullptr;
    }
    GemIntPoint* r = RotatePointByDegree(p, n, centroid ? centroid : &centre, degree);
    std::free(p);
    if (r)
        *pts = n;
    return r;
}

// A list grown by copies of the given points.
GemIntPoint* Append(GemIntPoint* p, int* n, const GemIntPoint* extra, int count)
{
    // The points in extra must not lie inside p, because realloc may move the block before they
    // are copied. On failure p is freed and *n keeps its value.
    GemIntPoint* g = static_cast<GemIntPoint*>(std::realloc(p, sizeof(GemIntPoint) * size_t(*n + count)));
    if (!g) {
        std::free(p);
        return nullptr;
    }
    std::memcpy(g + *n, extra, sizeof(GemIntPoint) * size_t(count));
    *n += count;
    return g;
}

}  // namespace

// Numbers the eight directions by increasing angle: odd codes are the open sectors, starting with
// 1 where x and y both exceed the centre, and even codes are the half axes, 2 for +y round to 8
// for +x.
int GetQuadrant(double x, double y, double cx, double cy)
{
    const double dx = x - cx, dy = y - cy;
    const int sx = dx > 0 ? 1 : (dx == 0 ? 0 : -1), sy = dy > 0 ? 1 : (dy == 0 ? 0 : -1);
    // A point on the centre itself counts as lying on the +y axis, so AngleOf gives it pi / 2.
    if (sx == 0)
        return sy >= 0 ? 2 : 6;
    if (sx > 0)
        return sy > 0 ? 1 : (sy == 0 ? 8 : 7);
    return sy > 0 ? 3 : (sy == 0 ? 4 : 5);
}

GemIntPoint* EllipseToPolygon(const GemIntEllipse4* ellipse, int* samplenum, double error)
{
    if (!ellipse || !samplenum)
        return nullptr;
    const double e = Precision(error, 0.01);
    const double left = std::fmin(ellipse->ltx, ellipse->rbx), right = std::fmax(ellipse->ltx, ellipse->rbx);
    const double top = std::fmin(ellipse->lty, ellipse->rby), bottom = std::fmax(ellipse->lty, ellipse->rby);
    const Conic c = ConicOfBox(left, top, right, bottom);
    // Doubling a whole number keeps the count even for the mirrored halves. Radius 100 at error
    // 0.01 gives 2 * trunc(111.07) = 222.
    const int n = Count(2 * std::trunc(kPi * Density(c, e)));
    GemPoint* p = NewPoints(n);
    if (!p)
        return nullptr;
    // The polygon is closed: its first and last points are the same rightmost point.
    p[0] = p[n - 1] = {right, top + c.b};
    const int h = n / 2;
    // One half is computed and the other mirrored about the centre line. With n = 10, h is 5 and
    // points 1 to 4 lie at pi / 4 to pi, mirrored into 8 down to 5, so the leftmost point is
    // stored twice. With h = 1 the loop doesn't run and nothing is divided by 0.
    for (int i = 1; i <= h - 1; ++i) {
        p[i] = Polar(c, i * kPi / (h - 1));
        p[n - 1 - i] = {p[i].x, 2 * c.yc - p[i].y};
    }
    GemIntPoint* out = Rounded(p, n);
    if (out)
        *samplenum = n;
    return out;
}

GemIntPoint* RotateEllipseToPolygon(const GemIntEllipse4* ellipse, const GemIntPoint* centroid, double degree,
                                    int* pts)
{
    int n = 0;
    GemIntPoint* p = EllipseToPolygon(ellipse, &n, 0);
    if (!p)
        return nullptr;
    // Reading ellipse is fine here, because a null one has already made EllipseToPolygon return
    // null.
    return RotateOwned(p, n, centroid, CentreOf(ellipse->ltx, ellipse->lty, ellipse->rbx, ellipse->rby), degree,
                       pts);
}

int ArcToFloatPolyline(const GemIntArc8* arc, GemPoint** sample, int* samplenum, double error)
{
    return ArcSamples(arc, sample, samplenum, error, false);
}

int ArcToFloatPolyline3(const GemIntArc8* arc, GemPoint** sample, int* samplenum, double error)
{
    return ArcSamples(arc, sample, samplenum, error, true);
}

GemIntPoint* ArcToPolyline(const GemIntArc8* arc, int* samplenum, double error)
{
    return IntegerArc(ArcToFloatPolyline, arc, samplenum, error);
}

GemIntPoint* ArcToPolyline3(const GemIntArc8* arc, int* samplenum, double error)
{
    return IntegerArc(ArcToFloatPolyline3, arc, samplenum, error);
}

GemIntPoint* RotateArcToPolyline(const GemIntArc8* arc, const GemIntPoint* centroid, double degree, int* pts)
{
    int n = 0;
    GemIntPoint* p = ArcToPolyline(arc, &n, 0);
    if (!p)
        return nullptr;
    return RotateOwned(p, n, centroid, CentreOf(arc->ltx, arc->lty, arc->rbx, arc->rby), degree, pts);
}

// Samples an arc given by angles in degrees. Unlike ArcSamples it steps the ellipse's parameter,
// not the true angle, and positive angles turn towards smaller y.
int ArcToFloatPolyline2(const GemArc* arc, GemPoint** sample, int* samplenum, double error)
{
    if (!arc || !sample || !samplenum)
        return 0;
    const Conic c = ConicOfBox(arc->ltx, arc->lty, arc->rbx, arc->rby);
    if (!(c.a * c.b > 0) || !std::isfinite(arc->fdelta) || !std::isfinite(arc->edelta))
        return 0;
    double start = arc->fdelta, end = arc->edelta;
    // Brings the end below the start so that the walk runs through falling angles. From 90 to 0
    // becomes -270 to -360, a sweep of 90; from 0 to 90 becomes 0 to -270, a sweep of 270. Equal
    // angles give a full turn.
    if (start > 0)
        start -= 360;
    if (end > 0)
        end -= 360;
    if (end >= start)
        end -= 360;
    const double toRad = kPi / 180;
    const double delta = std::fabs(end - start) * toRad;
    int n;
    // With a non-zero error the count follows from the curve. With 0 the caller's *samplenum is
    // the wanted count, so it must be set before the call, and is held between 2 and
    // kGemMaxVertices.
    if (error != 0)
        n = Count(delta * Density(c, Precision(error, 0.01)));
    else
        n = *samplenum < 2 ? 2 : (*samplenum > kGemMaxVertices ? kGemMaxVertices : *samplenum);
    GemPoint* p = NewPoints(n);
    if (!p)
        return 0;
    auto at = [&](double rad) { return GemPoint{c.xc + c.a * std::cos(rad), c.yc - c.b * std::sin(rad)}; };
    p[0] = at(start * toRad);
    p[n - 1] = at(end * toRad);
    for (int i = 1; i < n - 1; ++i)
        p[i] = at(start * toRad - i * delta / (n - 1));
    if (!arc->clockwise)
        Reverse(p, n);
    *sample = p;
    *samplenum = n;
    return 1;
}

GemIntPoint* ArcToPolyline2(const GemArc* arc, int* samplenum, double error)
{
    GemPoint* p = nullptr;
    int n = 0;
    // Replacing 0 by 0.01 also keeps the float form from reading n, which is 0 here, as a wanted
    // count.
    if (!samplenum || !ArcToFloatPolyline2(arc, &p, &n, error == 0 ? 0.01 : error))
        return nullptr;
    GemIntPoint* out = Rounded(p, n);
    if (out)
        *samplenum = n;
    return out;
}

GemIntPoint* PieToPolygon(const GemIntPie8* pie, int* samplenum, double error)
{
    if (!samplenum)
        return nullptr;
    int n = 0;
    GemIntPoint* p = ArcToPolyline(pie, &n, error);
    if (!p)
        return nullptr;
    // The outline runs along the arc, to the centre and back to the first point. That point is
    // copied before Append can move the list.
    const GemIntPoint extra[2] = {CentreOf(pie->ltx, pie->lty, pie->rbx, pie->rby), p[0]};
    p = Append(p, &n, extra, 2);
    if (p)
        *samplenum = n;
    return p;
}

GemIntPoint* ChordToPolygon(const GemIntChord8* chord, int* samplenum, double error)
{
    if (!samplenum)
        return nullptr;
    int n = 0;
    GemIntPoint* p = ArcToPolyline(chord, &n, error);
    if (!p)
        return nullptr;
    // A copy, since Append may move the block that p[0] lives in; adding it again closes the
    // outline along the chord.
    const GemIntPoint first = p[0];
    p = Append(p, &n, &first, 1);
    if (p)
        *samplenum = n;
    return p;
}

GemIntPoint* RotatePieToPolygon(const GemIntPie8* pie, const GemIntPoint* centroid, double degree, int* pts)
{
    int n = 0;
    GemIntPoint* p = PieToPolygon(pie, &n, 0);
    if (!p)
        return nullptr;
    return RotateOwned(p, n, centroid, CentreOf(pie->ltx, pie->lty, pie->rbx, pie->rby), degree, pts);
}

GemIntPoint* RotateChordToPolygon(const GemIntChord8* chord, const GemIntPoint* centroid, double degree, int* pts)
{
    int n = 0;
    GemIntPoint* p = ChordToPolygon(chord, &n, 0);
    if (!p)
        return nullptr;
    return RotateOwned(p, n, centroid, CentreOf(chord->ltx, chord->lty, chord->rbx, chord->rby), degree, pts);
}

GemIntPoint* RoundRectToPolygon(const GemIntRoundRect6* roundrect, int* samplenum, double error)
{
    if (!roundrect || !samplenum)
        return nullptr;
    const int32_t left = roundrect->ltx, right = roundrect->rbx, top = roundrect->lty, bottom = roundrect->rby;
    // Corner sizes lie between 0 and the box's own size (a record may hold a
    // negative one, or a box wider than 32 bits can count).
    const auto corner = [](int32_t lo, int32_t hi, int32_t size) {
        const int64_t span = std::max<int64_t>(0, int64_t(hi) - lo);
        return int32_t(std::min<int64_t>({span, std::max<int32_t>(size, 0), INT32_MAX}));
    };
    const int32_t w = corner(left, right, roundrect->width);
    const int32_t h = corner(top, bottom, roundrect->height);
    // Each corner arc spans a w by h box and joins the middles of two of its sides.
    const int32_t hw = w / 2, hh = h / 2;
    // The arcs go clockwise from the top left, and the straight edges arise from joining the end
    // of one to the start of the next. For a 100 by 50 box at the origin with corners of 20 by 10,
    // the first runs from (0, 5) to (10, 0) and the second starts at (90, 0). With both corner
    // sizes 0 each arc is its bare corner twice.
    const GemIntArc8 corners[4] = {
        {left, top, left + w, top + h, left, top + hh, left + hw, top, 1},
        {right - w, top, right, top + h, right - hw, top, right, top + hh, 1},
        {right - w, bottom - h, right, bottom, right, bottom - hh, right - hw, bottom, 1},
        {left, bottom - h, left + w, bottom, left + hw, bottom, left, bottom - hh, 1},
    };
    // Starting as null lets the cleanup below free all four, whichever arc failed, since free
    // ignores null.
    GemIntPoint* arcs[4] = {};
    int counts[4] = {};
    // Counts from 1 to leave room for the closing copy of the first point.
    int total = 1;
    bool ok = true;
    for (int k = 0; k < 4 && ok; ++k) {
        arcs[k] = ArcToPolyline(&corners[k], &counts[k], error);
        ok = arcs[k] != nullptr;
        total += counts[k];
    }
    GemIntPoint* out = ok ? static_cast<GemIntPoint*>(std::malloc(sizeof(GemIntPoint) * size_t(total))) : nullptr;
    if (out) {
        int at = 0;
        for (int k = 0; k < 4; ++k) {
            std::memcpy(out + at, arcs[k], sizeof(GemIntPoint) * size_t(counts[k]));
            at += counts[k];
        }
        out[at] = out[0];
        *samplenum = total;
    }
    for (GemIntPoint* a : arcs)
        std::free(a);
    return out;
}

GemIntPoint* RotateRoundRectToPolygon(const GemIntRoundRect6* roundrect, const GemIntPoint* centroid,
                                      double degree, int* pts)
{
    int n = 0;
    GemIntPoint* p = RoundRectToPolygon(roundrect, &n, 0);
    if (!p)
        return nullptr;
    return RotateOwned(p, n, centroid, CentreOf(roundrect->ltx, roundrect->lty, roundrect->rbx, roundrect->rby),
                       degree, pts);
}

int SinToFloatPolyline(const GemSin* sindata, GemIntPoint** sample, int* samplenum, double)
{
    // The comparison is negated so that NaN angles are refused along with a start beyond the end.
    if (!sindata || !sample || !samplenum || !(sindata->fdelta <= sindata->edelta))
        return 0;
    // The angular span is rounded to a whole number before it is spread over the points.
    const double span = GemRound(sindata->edelta - sindata->fdelta);
    const int64_t diff = sindata->horizon ? int64_t(sindata->endPoint.x) - sindata->startPoint.x
                                          : int64_t(sindata->endPoint.y) - sindata->startPoint.y;
    // One point for each unit along the chosen axis, so the number comes from the distance and the
    // error argument is not used. The end coordinate itself gets no point.
    const int64_t count = diff < 0 ? -diff : diff;
    if (count > INT32_MAX)
        return 0;
    *samplenum = int(count);
    // A wave of no length succeeds with a null list and a count of 0, so callers can't take null
    // alone for failure.
    if (count == 0) {
        *sample = nullptr;
        return 1;
    }
    if (count > kGemMaxVertices)
        return 0;
    GemIntPoint* p = static_cast<GemIntPoint*>(std::malloc(sizeof(GemIntPoint) * size_t(count)));
    if (!p)
        return 0;
    const double step = span / double(count), H = sindata->lSinHeight;
    const GemIntPoint s = sindata->startPoint;
    for (int i = 0; i < count; ++i) {
        // From 0 to 360 degrees over 100 units the step is 3.6, so point 25 is at 90 degrees and
        // lies the full height off the axis.
        const double phi = (i * step + sindata->fdelta) * kPi / 180;
        if (sindata->horizon)
            p[i] = {s.x + i, GemRound(s.y - std::sin(phi) * H)};
        else
            p[i] = {GemRound(s.x + std::sin(phi) * H), s.y + i};
    }
    *sample = p;
    return 1;
}

// Intersects the endless line through sp and ep, not just the segment between them, and returns
// how many points it wrote. The output array needs room for two.
int LineIntersectEllipse(const GemIntEllipse4* ellipse, const GemIntPoint* sp, const GemIntPoint* ep,
                         GemIntPoint* intersection)
{
    if (!ellipse || !sp || !ep || !intersection)
        return 0;
    const double cx = (double(ellipse->ltx) + ellipse->rbx) * 0.5, cy = (double(ellipse->lty) + ellipse->rby) * 0.5;
    const double ha = (double(ellipse->rbx) - ellipse->ltx) * 0.5, hb = (double(ellipse->rby) - ellipse->lty) * 0.5;
    const double a2 = ha * ha, b2 = hb * hb;
    if (a2 == 0 || b2 == 0)
        return 0;
    // Putting sp + t * (dx, dy) into the ellipse equation gives A t^2 + B t + C = 0. For a circle
    // of radius 10 about the origin and a line from (0, 0) to (5, 0), A = 0.25, B = 0 and C = -1,
    // so t is -2 and 2, and x is -10 and 10.
    const double dx = double(ep->x) - sp->x, dy = double(ep->y) - sp->y;
    const double x0 = sp->x - cx, y0 = sp->y - cy;
    const double A = dx * dx / a2 + dy * dy / b2;
    // Both points coincide, so there is no direction, and the division by 2 * A below would fail.
    if (A == 0)
        return 0;
    const double B = 2 * (dx * x0 / a2 + dy * y0 / b2);
    const double C = x0 * x0 / a2 + y0 * y0 / b2 - 1;
    const double D = B * B - 4 * A * C;
    auto at = [&](double t) { return GemIntPoint{GemRound(sp->x + t * dx), GemRound(sp->y + t * dy)}; };
    if (D > 0) {
        intersection[0] = at((-B - std::sqrt(D)) / (2 * A));
        intersection[1] = at((-B + std::sqrt(D)) / (2 * A));
        // Orders the pair by x, whichever way the line was given; on a vertical line the order
        // along it stays.
        if (intersection[0].x > intersection[1].x)
            std::swap(intersection[0], intersection[1]);
        return 2;
    }
    if (D == 0) {
        intersection[0] = at(-B / (2 * A));
        return 1;
    }
    return 0;
}

// Gives both angles in degrees, growing from +x towards +y, with an end on the +x axis reported as
// 360. The end may be smaller than the start when the arc passes that axis, as with 270 to 90.
int GetStartEndAngleOfArc(GemIntArc8* pArc, float* pStartAngle, float* pEndAngle)
{
    if (!pArc || !pStartAngle || !pEndAngle)
        return 0;
    *pArc = Normalised(*pArc);
    // The caller's record is changed: its box is put in order, and a counter-clockwise arc has its
    // ends exchanged so that the angles run the clockwise way. The flag stays 0, so a second call
    // on the same record exchanges them again.
    if (!pArc->clockwise) {
        std::swap(pArc->fax, pArc->sax);
        std::swap(pArc->fay, pArc->say);
    }
    const Conic c = ConicOfBox(pArc->ltx, pArc->lty, pArc->rbx, pArc->rby);
    *pStartAngle = float(AngleOf(pArc->fax, pArc->fay, c, false) * 180 / kPi);
    *pEndAngle = float(AngleOf(pArc->sax, pArc->say, c, true) * 180 / kPi);
    return 1;
}

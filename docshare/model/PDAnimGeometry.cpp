// Geometry helpers of the animation engine over the image library's
// rotation and hit-point helpers.
#include "docshare/model/PDAnimGeometry.h"

#include "docshare/common/image/PDColorSpace.h"
#include "docshare/common/image/gembase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Degrees to radians by the engine's own constant.
constexpr double kRadiansPerDegree = 0.01745329;

// The absolute value makes a skew to either side widen the bounds: slope -0.5 over a side of 101
// gives -50.5, rounds to -51 and returns 51.
int32_t Grow(double fSlope, int32_t nSide)
{
    return std::abs(PDRoundHalfAway(fSlope * nSide));
}

}  // namespace

int32_t PDTruncFloat(double f)
{
    // The negated test also catches NaN, for which every comparison is false. Casting such a value
    // to int32_t would be undefined. The lower bound lies one below INT32_MIN because
    // -2147483648.5 still truncates into range.
    if (!(f > -2147483649.0 && f < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);
}

int32_t PDRoundHalfAway(double f)
{
    // NaN gives 0 here, unlike the INT32_MIN of PDTruncFloat.
    if (std::isnan(f))
        return 0;
    const double r = std::round(f);
    // The limits are tested on the rounded value, so 2147483646.7, which rounds up to the maximum,
    // is caught before the cast.
    if (r >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

bool RectIntersect(const tagPDRect& a, const tagPDRect& b)
{
    // Inclusive edges mean that touching counts: a right edge of 10 meets a left edge of 10.
    return b.left <= a.right && b.top <= a.bottom && b.right >= a.left && b.bottom >= a.top;
}

bool RectEqual(const tagPDRect& a, const tagPDRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool RectUnequal(const tagPDRect& a, const tagPDRect& b)
{
    return !RectEqual(a, b);
}

bool RectIncluded(const tagPDRect& a, const tagPDRect& b)
{
    return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
}

tagPDRect RectOr(const tagPDRect& a, const tagPDRect& b)
{
    // An all-zero rectangle is not treated as empty here; it stretches the union to the origin.
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

tagPDRect RectAnd(const tagPDRect& a, const tagPDRect& b)
{
    if (!RectIntersect(a, b))
        return {0, 0, 0, 0};
    // Rectangles that only touch give a result of no width or height: 0..10 and 10..20 yield left
    // = right = 10.
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool IsNotNullRect(const tagPDRect& r)
{
    // This tests for the all-zero rectangle, not for area: {5, 5, 5, 5} counts as not null.
    return r.left != 0 || r.top != 0 || r.right != 0 || r.bottom != 0;
}

tagPDPoint Centroid(const tagPDPoint* pPoint, const tagPDSize* pSize)
{
    if (!pPoint || !pSize)
        return {0, 0};
    // For x = 10 and width 5 this is 10 + 2.5 + 0.5 = 13.
    return {PDTruncFloat(pPoint->x + 0.5 * pSize->width + 0.5), PDTruncFloat(pPoint->y + 0.5 * pSize->height + 0.5)};
}

tagPDRect RectSkewX(const tagPDRect* pRect, float fDegree)
{
    if (!pRect)
        return {0, 0, 0, 0};
    tagPDRect r = *pRect;
    r.right += Grow(std::tan(fDegree * kRadiansPerDegree), pRect->bottom - pRect->top);
    return r;
}

tagPDRect RectSkewXTenths(const tagPDRect& r, int16_t nSkewX)
{
    // The remainder is 0 for 0 and for negative whole turns too. Otherwise 450 becomes 45.0
    // degrees.
    return nSkewX % 3600 == 0 ? r : RectSkewX(&r, nSkewX / 10.0f);
}

void PDNormalizeRect(tagPDRect* pRect)
{
    if (pRect->left > pRect->right)
        std::swap(pRect->left, pRect->right);
    if (pRect->top > pRect->bottom)
        std::swap(pRect->top, pRect->bottom);
}

tagPDRect RectSkewY(const tagPDRect* pRect, float fDegree)
{
    if (!pRect)
        return {0, 0, 0, 0};
    tagPDRect r = *pRect;
    r.bottom += Grow(std::tan(fDegree * kRadiansPerDegree), pRect->right - pRect->left);
    return r;
}

tagPDRect RectRotate(const tagPDRect* pRect, const tagPDPoint* pCentroid, float fDegree)
{
    if (!pRect)
        return {0, 0, 0, 0};
    if (fDegree == 0 || !pCentroid)
        return *pRect;
    const GemIntRect4 rc = {pRect->left, pRect->top, pRect->right, pRect->bottom};
    const GemIntPoint c = {pCentroid->x, pCentroid->y};
    int nPoints = 0;
    GemIntPoint* p = RotateRectToPolygon(&rc, &c, fDegree * kRadiansPerDegree, &nPoints);
    // free accepts null, so one branch covers both a missing polygon and one without points.
    if (!p || nPoints < 1) {
        std::free(p);
        return *pRect;
    }
    // The bounds start at the first vertex, since starting from zeros would make RectOr include
    // the origin.
    tagPDRect r = {p[0].x, p[0].y, p[0].x, p[0].y};
    for (int i = 1; i < nPoints; ++i)
        r = RectOr(r, {p[i].x, p[i].y, p[i].x, p[i].y});
    std::free(p);
    return r;
}

tagPDPoint16 LocatePointAtPath(float fPercent, uint32_t nPolylineNum, const tagPDPoint16* pPolyline,
                               const float* pPolylineSegmentLength, float fPolylineLength)
{
    if (nPolylineNum == 0 || !pPolyline)
        return {0, 0};
    if (fPercent == 0.0f || nPolylineNum == 1)
        return pPolyline[0];
    if (fPercent == 1.0f)
        return pPolyline[nPolylineNum - 1];
    // Two points are interpolated directly, so this case works without segment lengths. A quarter
    // of the way from 0 to 10 gives 2.5 + 0.5, truncated to 3.
    if (nPolylineNum == 2) {
        const double f = fPercent;
        return {static_cast<int16_t>(PDTruncFloat((1 - f) * pPolyline[0].x + f * pPolyline[1].x + 0.5)),
                static_cast<int16_t>(PDTruncFloat((1 - f) * pPolyline[0].y + f * pPolyline[1].y + 0.5))};
    }
    if (!pPolylineSegmentLength || fPolylineLength == 0.0f)
        return pPolyline[0];
    const double fTarget = static_cast<double>(fPercent) * fPolylineLength;
    double fSum = 0;
    uint32_t i = 0;
    for (; i + 1 < nPolylineNum; ++i) {
        // The loop stops at the first segment whose running length reaches the target, so fSum is
        // then the distance to that segment's end. The array needs nPolylineNum - 1 lengths.
        fSum += pPolylineSegmentLength[i];
        if (fSum >= fTarget)
            break;
    }
    // If the lengths add up to slightly less than the target, the loop runs out with i on the last
    // point. Stepping back to the last segment keeps i + 1 inside the array.
    i = std::min(i, nPolylineNum - 2);
    // Coincident ends give no direction to measure along.
    if (pPolyline[i].x == pPolyline[i + 1].x && pPolyline[i].y == pPolyline[i + 1].y)
        return pPolyline[i];
    const GemIntPoint from = {pPolyline[i + 1].x, pPolyline[i + 1].y};
    const GemIntPoint toward = {pPolyline[i].x, pPolyline[i].y};
    // The distance is measured back from the segment's far end. With lengths 30 and 40 and
    // fraction 0.5, the target is 35 and fSum is 70, so the point is sought 35 back from the third
    // point.
    const GemIntPoint hit = CalculateHitPoint(&from, &toward, static_cast<float>(fSum - fTarget));
    return {static_cast<int16_t>(hit.x), static_cast<int16_t>(hit.y)};
}

tagPDColor& GrayScaleColor(tagPDColor& c)
{
    GrayScaleColor8(c.red, c.green, c.blue, &c.red, &c.green, &c.blue);
    return c;
}

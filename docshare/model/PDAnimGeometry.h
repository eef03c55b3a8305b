// Rectangle, point and colour helpers that the animation engine and the
// animated shapes share: dirty
// rectangle tests and unions, a shape's centre, the bounds of skewed and
// rotated rectangles, the point along a motion path and grey colours.
// Right and bottom edges are inclusive; angles are degrees.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <cstdint>

// A float truncated toward zero into 32 bits; NaN and values outside the
// range give INT32_MIN, as the processor's truncating conversion does.
int32_t PDTruncFloat(double f);
// Halves away from zero, saturated to 32 bits.
int32_t PDRoundHalfAway(double f);

bool RectIntersect(const tagPDRect& a, const tagPDRect& b);
bool RectEqual(const tagPDRect& a, const tagPDRect& b);
bool RectUnequal(const tagPDRect& a, const tagPDRect& b);
// a lies inside b.
bool RectIncluded(const tagPDRect& a, const tagPDRect& b);
tagPDRect RectOr(const tagPDRect& a, const tagPDRect& b);
// All zero when the rectangles do not meet.
tagPDRect RectAnd(const tagPDRect& a, const tagPDRect& b);
bool IsNotNullRect(const tagPDRect& r);
// point + size / 2, each coordinate truncated after adding 0.5.
tagPDPoint Centroid(const tagPDPoint* pPoint, const tagPDSize* pSize);
// The right edge grows by |round(tan(degree) x height)|.
tagPDRect RectSkewX(const tagPDRect* pRect, float fDegree);
// The same for a skew in tenths of a degree; whole turns do not skew.
tagPDRect RectSkewXTenths(const tagPDRect& r, int16_t nSkewX);
// Swaps the edges of an upside-down axis.
void PDNormalizeRect(tagPDRect* pRect);
// The bottom edge grows by |round(tan(degree) x width)|.
tagPDRect RectSkewY(const tagPDRect* pRect, float fDegree);
// The bounds of the rectangle turned about the centroid.
tagPDRect RectRotate(const tagPDRect* pRect, const tagPDPoint* pCentroid, float fDegree);
// The point at fraction fPercent of a polyline of nPolylineNum points whose
// segment lengths and total length are given.
tagPDPoint16 LocatePointAtPath(float fPercent, uint32_t nPolylineNum, const tagPDPoint16* pPolyline,
                               const float* pPolylineSegmentLength, float fPolylineLength);
// Turns the colour into its grey value in place; returns it.
tagPDColor& GrayScaleColor(tagPDColor& c);

// The three points of the viewer's check mark in a box, turned by a right
// angle: the drawing tools, the annotation hit tests and their drawing share
// them.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"

// The box runs from pt1 (left, top) to pt2 (right, bottom); the rotation in
// degrees comes in aPoints[0].x. Thirds are computed in floating point and
// truncated; a rotation other than 0, 90, 180 or 270 leaves the points unset.
inline void CalcCheckMarkPoints(const POINT& pt1, const POINT& pt2, POINT* aPoints)
{
    const int32_t l = pt1.x, t = pt1.y, r = pt2.x, b = pt2.y;
    const double w = double(r - l), h = double(b - t);
    switch (aPoints[0].x) {
    case 0:
        aPoints[0] = {l, int32_t(t + 2 * h / 3)};
        aPoints[1] = {(l + r) / 2, b};
        aPoints[2] = {r, t};
        break;
    case 90:
        aPoints[0] = {int32_t(l + w / 3), t};
        aPoints[1] = {l, t + (b - t) / 2};
        aPoints[2] = {r, b};
        break;
    case 180:
        aPoints[0] = {r, int32_t(t + h / 3)};
        aPoints[1] = {l + (r - l) / 2, t};
        aPoints[2] = {l, b};
        break;
    case 270:
        aPoints[0] = {int32_t(l + 2 * w / 3), b};
        aPoints[1] = {r, t + (b - t) / 2};
        aPoints[2] = {l, t};
        break;
    default:
        break;
    }
}

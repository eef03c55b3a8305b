// Arc geometry of the sharing orders: the angle of a radial point seen from
// the centre of a bounding rectangle, the point of the inscribed ellipse at
// an angle, and the start and extent of an arc between two radial points.
// Angles are whole degrees counter-clockwise from the positive x axis, with
// y growing downwards (90 is straight up).
#pragma once

namespace appshare {

// 0 to 359. A rectangle with a zero half axis is not scaled to a circle.
int XCalcAngle(int left, int top, int right, int bottom, int x, int y);
// The point where the ray at angle meets the ellipse inscribed in the
// rectangle; an angle below -360 leaves the outputs as they are, and an
// ellipse with a zero half axis gives points on its centre line.
void XCalculateArcPoint(int left, int top, int right, int bottom, int angle, int* pX, int* pY);
// Start and extent in degrees of the arc from the first radial point to the
// second: 360 when both give the same angle; counter-clockwise (positive)
// for arcDirection 1, clockwise (negative or 0) otherwise.
void XCalcArcAngles(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2, int arcDirection,
                    int* pStart, int* pExtent);

}  // namespace appshare

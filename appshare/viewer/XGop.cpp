// Arc geometry.
#include "appshare/viewer/XGop.h"

#include <cmath>
#include <climits>

namespace appshare {

namespace {

constexpr double kPi = 3.141592653589793;

int Truncate(double v)
{
    if (!(v > double(INT_MIN) && v < double(INT_MAX)))
        return v > 0 ? INT_MAX : INT_MIN;
    return int(v);
}

struct Ellipse {
    long cx, cy, a, b;
    Ellipse(int left, int top, int right, int bottom)
        : cx((long(left) + right) / 2),
          cy((long(top) + bottom) / 2),
          a((left > right ? left : right) - cx),
          b((top > bottom ? top : bottom) - cy)
    {
    }
};

}  // namespace

int XCalcAngle(int left, int top, int right, int bottom, int x, int y)
{
    const Ellipse e(left, top, right, bottom);
    long xs = x;
    if (e.a > 0 && e.b > 0)
        xs = e.cx + Truncate(double(long(x) - e.cx) / (double(e.a) / double(e.b)));
    if (xs == e.cx)
        return y > e.cy ? 270 : 90;
    const int d = Truncate(std::atan(double(e.cy - y) / double(xs - e.cx)) * 180.0 / kPi);
    if (xs < e.cx)
        return d + 180;
    return (d + 360) % 360;
}

void XCalculateArcPoint(int left, int top, int right, int bottom, int angle, int* pX, int* pY)
{
    const Ellipse e(left, top, right, bottom);
    const int whole = (angle + 360) % 360;
    if (whole < 0)
        return;
    const double theta = whole;
    double t = std::tan(theta * kPi / 180.0);
    const long scale = e.b != 0 ? e.a * 100 / e.b : 0;
    if (whole % 90 != 0 && scale != 0)
        t = (t * 100.0) / double(scale);
    const double a2 = double(e.a) * double(e.a), b2 = double(e.b) * double(e.b);
    const double denominator = b2 + t * t * a2;
    const double dx = denominator > 0 ? std::sqrt(b2 * a2 / denominator) : 0.0;
    const double dy = std::fabs(t * dx);
    double x, y;
    if (theta <= 90) {
        x = double(e.cx) + dx;
        y = double(e.cy) - dy;
    } else if (theta <= 180) {
        x = double(e.cx) - dx;
        y = double(e.cy) - dy;
    } else if (theta <= 270) {
        x = double(e.cx) - dx;
        y = double(e.cy) + dy;
    } else {
        x = double(e.cx) + dx;
        y = double(e.cy) + dy;
    }
    if (pX)
        *pX = Truncate(x);
    if (pY)
        *pY = Truncate(y);
}

void XCalcArcAngles(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2, int arcDirection,
                    int* pStart, int* pExtent)
{
    const int start = XCalcAngle(left, top, right, bottom, x1, y1);
    const int end = XCalcAngle(left, top, right, bottom, x2, y2);
    int extent;
    if (start == end)
        extent = 360;
    else if (arcDirection == 1)
        extent = (end - start + 360) % 360;
    else
        extent = (end - start - 360) % 360;
    if (pStart)
        *pStart = start;
    if (pExtent)
        *pExtent = extent;
}

}  // namespace appshare

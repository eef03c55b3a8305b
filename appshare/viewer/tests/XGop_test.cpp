// Arc geometry: angles at the mid-edges, arc extents by direction, and the
// points of the inscribed ellipse, which lie on it and give back their angle.
#include "appshare/viewer/XGop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace appshare;

TEST(XGop, AnglesOfTheMidEdges)
{
    struct Case {
        int x, y, angle;
    } cases[] = {{100, 50, 0}, {50, 0, 90}, {0, 50, 180}, {50, 100, 270}, {100, 0, 45}, {0, 100, 225}};
    for (const Case& c : cases)
        EXPECT_EQ(c.angle, XCalcAngle(0, 0, 100, 100, c.x, c.y)) << c.x << "," << c.y;
    // A wide ellipse is scaled to a circle first: its corner direction is 45.
    EXPECT_EQ(45, XCalcAngle(0, 0, 200, 100, 200, 0));
    // Rectangles with a zero half axis give an angle, not a fault.
    EXPECT_EQ(90, XCalcAngle(0, 50, 100, 50, 50, 10));
    EXPECT_EQ(0, XCalcAngle(50, 0, 50, 100, 80, 50));
    EXPECT_EQ(90, XCalcAngle(5, 5, 5, 5, 5, 5));
}

TEST(XGop, ArcExtentsFollowTheDirection)
{
    struct Case {
        int x1, y1, x2, y2, dir, start, extent;
    } cases[] = {
        {50, 0, 100, 50, 1, 90, 270},   // start 90, end 0, counter-clockwise
        {50, 0, 100, 50, 2, 90, -90},   // clockwise
        {100, 50, 50, 0, 1, 0, 90},
        {100, 50, 50, 0, 2, 0, -270},
        {50, 0, 50, 0, 1, 90, 360},     // equal radials: a full ellipse
        {50, 0, 50, 0, 2, 90, 360},
    };
    for (const Case& c : cases) {
        int start = -1, extent = -1;
        XCalcArcAngles(0, 0, 100, 100, c.x1, c.y1, c.x2, c.y2, c.dir, &start, &extent);
        EXPECT_EQ(c.start, start);
        EXPECT_EQ(c.extent, extent) << c.dir;
    }
}

TEST(XGop, ArcPointsLieOnTheEllipseAndGiveBackTheirAngle)
{
    struct Rect {
        int l, t, r, b;
    } rects[] = {{0, 0, 200, 200}, {0, 0, 400, 200}, {-300, 10, 100, 110}};
    for (const Rect& rc : rects) {
        const double cx = (rc.l + rc.r) / 2, cy = (rc.t + rc.b) / 2, a = rc.r - cx, b = rc.b - cy;
        for (int angle = -360; angle < 720; angle += 7) {
            int x = 0, y = 0;
            XCalculateArcPoint(rc.l, rc.t, rc.r, rc.b, angle, &x, &y);
            const double on = std::pow((x - cx) / a, 2) + std::pow((y - cy) / b, 2);
            // Within a pixel and a half of the curve, coordinates truncated.
            EXPECT_NEAR(1.0, on, 3.0 * (1.0 / a + 1.0 / b)) << angle << ": " << x << "," << y;
            const int back = XCalcAngle(rc.l, rc.t, rc.r, rc.b, x, y);
            const int want = ((angle % 360) + 360) % 360;
            int diff = std::abs(back - want);
            diff = std::min(diff, 360 - diff);
            EXPECT_LE(diff, 2) << angle << " came back as " << back;
        }
    }
    int x = 7, y = 8;
    XCalculateArcPoint(0, 0, 100, 100, -400, &x, &y);
    EXPECT_EQ(7, x) << "below -360: untouched";
    EXPECT_EQ(8, y);
    XCalculateArcPoint(0, 50, 100, 50, 30, &x, &y);
    EXPECT_EQ(50, y) << "a zero-height ellipse keeps to its centre line";
}

}  // namespace

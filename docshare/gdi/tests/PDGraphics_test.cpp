// The plane geometry of the drawing tools: line hits, arrow heads, check
// marks, vectors and the size rules.
#include "docshare/gdi/x11/PDGraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

TEST(PDGraphics, LineHitsArrowHeadsAndCheckMarks)
{
    const POINT a = {0, 0}, b = {100, 0};
    EXPECT_TRUE(PDGraphics::HitTestLine(a, b, {50, 2}, 2));
    EXPECT_FALSE(PDGraphics::HitTestLine(a, b, {50, 3}, 2));
    EXPECT_FALSE(PDGraphics::HitTestLine(a, b, {103, 0}, 2)) << "outside the grown box";
    EXPECT_TRUE(PDGraphics::HitTestLine(a, b, {101, 1}, 2));
    EXPECT_FALSE(PDGraphics::HitTestLine(a, a, {0, 0}, 2)) << "a zero-length segment is never hit";
    EXPECT_TRUE(PDGraphics::HitTestLine({0, 0}, {100, 100}, {52, 48}, 3));

    POINT arrow[3] = {};
    ASSERT_TRUE(PDGraphics::ArrowPoints(a, b, arrow, 10, 5));
    const POINT kArrow[3] = {{90, 5}, {101, 0}, {90, -5}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kArrow[i].x, arrow[i].x) << i;
        EXPECT_EQ(kArrow[i].y, arrow[i].y) << i;
    }
    EXPECT_FALSE(PDGraphics::ArrowPoints(a, a, arrow, 10, 5));
    EXPECT_FALSE(PDGraphics::ArrowPoints(a, {2, 2}, arrow, 10, 5)) << "shorter than 3";

    POINT check[3] = {};
    ASSERT_TRUE(PDGraphics::CheckMarkPoints({10, 10}, {40, 40}, check));
    EXPECT_EQ(30, check[0].y);
    EXPECT_EQ(25, check[1].x);
    EXPECT_EQ(40, check[1].y);
    EXPECT_EQ(40, check[2].x);

    EXPECT_FALSE(PDGraphics::DoWeUseOurSizeImage(640, 480, 1920, 1440));
    EXPECT_TRUE(PDGraphics::DoWeUseOurSizeImage(320, 240, 480, 360));
    EXPECT_TRUE(PDGraphics::DoWeUseOurSizeImage(800, 600, 700, 500));
    EXPECT_FALSE(PDGraphics::DoWeUseOurSizeImage(800, 600, 780, 590));

    POINT mm[1] = {{60, -60}};
    PDGraphics::MMtoPX(mm, 1);
    EXPECT_EQ(2, mm[0].x);
    EXPECT_EQ(-2, mm[0].y);
    EXPECT_EQ(nullptr, PDGraphics::SubtractVectors(nullptr, nullptr, nullptr));
}

// Degenerate inputs: no arrow head of length 0 or less, the distance from a
// zero direction is the vector's length, and a Bézier run cut short at the
// list's end draws nothing past it (lists of their exact size).
TEST(PDGraphics, DegenerateArrowsDistancesAndBezierTails)
{
    POINT arrow[3] = {};
    for (double length : {0.0, -4.0}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(PDGraphics::ArrowPoints({0, 0}, {100, 0}, arrow, length, 5));
    }
    const tagDVVECTOR2D v = {3, 4}, zero = {0, 0};
    EXPECT_DOUBLE_EQ(5.0, PDGraphics::Distance(&v, &zero));

    struct Case {
        const char* name;
        std::vector<uint8_t> types;
    } const kCases[] = {
        {"a curve's first point alone", {6, 4}},
        {"two of its three", {6, 4, 4}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const int n = int(c.types.size());
        std::unique_ptr<POINT[]> points(new POINT[size_t(n)]());
        std::unique_ptr<uint8_t[]> types(new uint8_t[size_t(n)]);
        std::copy(c.types.begin(), c.types.end(), types.get());
        EXPECT_EQ(n, PDGraphics::PolyDraw(0, points.get(), types.get(), n));
    }
}

// Missing vectors and lists: a distance of no point is 0 and from no
// direction the point's own length; a figure without its points or their
// types draws nothing and still answers the count.
TEST(PDGraphics, MissingVectorsAndListsAreLetBe)
{
    const tagDVVECTOR2D v = {3, 4};
    EXPECT_DOUBLE_EQ(0.0, PDGraphics::Distance(nullptr, &v));
    EXPECT_DOUBLE_EQ(5.0, PDGraphics::Distance(&v, nullptr));
    const POINT points[3] = {{0, 0}, {5, 5}, {9, 0}};
    const uint8_t types[3] = {6, 2, 3};
    EXPECT_EQ(3, PDGraphics::PolyDraw(0, nullptr, types, 3));
    EXPECT_EQ(3, PDGraphics::PolyDraw(0, points, nullptr, 3));
}

}  // namespace

// Zoom placement about each anchor, and the widening of a rectangle for a
// shape's rotation and shadow.
#include "docshare/format/text/PDTextPlacement.h"

#include <gtest/gtest.h>

namespace {

TEST(PDTextPlacement, ScalesAboutTheAnchor)
{
    const tagPDRect r = {100, 200, 301, 400};
    const struct {
        int32_t flag;
        tagPDPoint anchor;
    } kCases[] = {{1, {110, 195}}, {2, {210, 195}}, {3, {311, 195}}, {4, {311, 295}}, {5, {311, 395}},
                  {6, {210, 395}}, {7, {110, 395}}, {8, {110, 295}}, {9, {210, 295}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.flag);
        const tagPDZoomPlacement z = {true, c.flag, 10, -5, 0.5f, 2.0f};
        tagPDPoint a, out;
        ASSERT_TRUE(PDZoomAnchor(r, z, &a));
        EXPECT_EQ(a.x, c.anchor.x);
        EXPECT_EQ(a.y, c.anchor.y);
        ASSERT_TRUE(PDZoomPlace(r, z, {215, 300}, &out));
        EXPECT_EQ(out.x, a.x + static_cast<int32_t>((215 - a.x) * 0.5f));
        EXPECT_EQ(out.y, a.y + (300 - a.y) * 2);
    }
    tagPDPoint out;
    EXPECT_FALSE(PDZoomPlace(r, {true, 0, 0, 0, 1, 1}, {0, 0}, &out));
}

TEST(PDTextPlacement, RotationAndShadowWidenTheRectangle)
{
    const tagPDRect turned = PDRotateBoundRect({1000, 1000, 1200, 1100}, 900, {1100, 1050});
    EXPECT_EQ(turned.left, 1050);
    EXPECT_EQ(turned.top, 950);
    EXPECT_EQ(turned.right, 1150);
    EXPECT_EQ(turned.bottom, 1150);
    const tagPDRect r = {0, 0, 100, 100};
    const tagPDRect same = PDAddShadowRect(r, 3, -30, 45);
    EXPECT_EQ(same.left, 0);
    EXPECT_EQ(same.bottom, 100);
    const tagPDRect wide = PDAddShadowRect(r, 14, -30, 45);
    EXPECT_EQ(wide.left, -30);
    EXPECT_EQ(wide.top, 0);
    EXPECT_EQ(wide.right, 100);
    EXPECT_EQ(wide.bottom, 145);
}

}  // namespace

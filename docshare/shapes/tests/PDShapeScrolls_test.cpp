// The scrolls' roll sizes, boxes and faces on a 1000 x 600 box at the
// origin: the roll from the smaller side or from the base size, the face
// counts each arc gives, and every face closed on its first point.
#include <gtest/gtest.h>

#include "docshare/shapes/PDShapeScrolls.h"

#include <tuple>

namespace {

std::tuple<int32_t, int32_t, int32_t, int32_t> Box(const tagPDRect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

TEST(PDShapeScrolls, RollSizesAndBoxes)
{
    const float adj[1] = {0.125f};
    tagPDScrollFaces f;
    // DA = DB = 75 from the height, rA = rB = 37.
    ASSERT_TRUE(PDScrollFaces(102, {0, 0}, {1000, 600}, adj, nullptr, false, &f));
    EXPECT_EQ(std::make_tuple(75, 75), std::make_tuple(f.DA, f.DB));
    EXPECT_EQ(std::make_tuple(0, 75, 75, 150), Box(f.roll));
    EXPECT_EQ(std::make_tuple(37, 94, 74, 131), Box(f.curl));
    EXPECT_EQ(std::make_tuple(int64_t(1000), int64_t(150), int64_t(450)), std::make_tuple(f.X2, f.Y2, f.G));
    ASSERT_TRUE(PDScrollFaces(101, {0, 0}, {1000, 600}, adj, nullptr, false, &f));
    EXPECT_EQ(std::make_tuple(75, 0, 150, 75), Box(f.roll));
    EXPECT_EQ(std::make_tuple(94, 37, 131, 74), Box(f.curl));
    EXPECT_EQ(std::make_tuple(int64_t(150), int64_t(600), int64_t(850)), std::make_tuple(f.X2, f.Y2, f.G));
    // From the base size: R(100 x 0.125) = 13, stretched to 26 across.
    const SIZE base = {200, 100};
    ASSERT_TRUE(PDScrollFaces(101, {0, 0}, {400, 100}, adj, &base, false, &f));
    EXPECT_EQ(std::make_tuple(26, 13), std::make_tuple(f.DA, f.DB));
    // A base side of 0 counts as 1; a box of no height still has its arcs.
    const SIZE flat = {0, 100};
    EXPECT_TRUE(PDScrollFaces(101, {0, 0}, {400, 100}, adj, &flat, false, &f));
    EXPECT_EQ(std::make_tuple(0, 0), std::make_tuple(f.DA, f.DB));
    // A negative base side scales like any other: R(-200 x 0.125) = -25,
    // 400 / -200 x -25 = 50 across and 100 / 100 x -25 = -25 down.
    const SIZE negative = {-200, 100};
    EXPECT_TRUE(PDScrollFaces(101, {0, 0}, {400, 100}, adj, &negative, false, &f));
    EXPECT_EQ(std::make_tuple(50, -25), std::make_tuple(f.DA, f.DB));
    EXPECT_TRUE(PDScrollFaces(102, {0, 0}, {400, 0}, adj, nullptr, false, &f));
    EXPECT_EQ(std::make_tuple(0, 0), std::make_tuple(f.DA, f.DB));
    EXPECT_FALSE(PDScrollFaces(101, {0, 0}, {400, 100}, nullptr, nullptr, false, &f));
}

TEST(PDShapeScrolls, FacesTakeTheirCountsAndClose)
{
    const float adj[1] = {0.2f};
    for (int type : {101, 102}) {
        for (bool bFine : {false, true}) {
            tagPDScrollFaces f;
            ASSERT_TRUE(PDScrollFaces(type, {10, 20}, {1000, 600}, adj, nullptr, bFine, &f));
            const size_t N0 = size_t(f.N0), N1 = size_t(f.N1), N2 = size_t(f.N2), hb = N1 / 2;
            EXPECT_EQ(2 * N1 + 2 * N2 + 2, f.silhouette.size()) << type;
            EXPECT_EQ(N0 + 3, f.face[0].size()) << type;
            EXPECT_EQ(N0 + N1 + N2 + 2, f.face[1].size()) << type;
            EXPECT_EQ(type == 101 ? 4 * N2 : 3 * N2 + N1 + 2, f.face[2].size()) << type;
            EXPECT_EQ(2 * N1, f.face[3].size()) << type;
            EXPECT_EQ(N0 + hb + 1, f.face[4].size()) << type;
            for (const std::vector<POINT>* p : {&f.silhouette, &f.face[0], &f.face[1], &f.face[2], &f.face[3],
                                                &f.face[4]}) {
                EXPECT_EQ(p->front().x, p->back().x) << type;
                EXPECT_EQ(p->front().y, p->back().y) << type;
            }
        }
    }
}

}  // namespace

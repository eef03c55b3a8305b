// The up and down ribbons' parts on a 1000 x 600 box at the origin: the
// point counts each part takes from the curls, where the fold's outer
// edge lies, the banner when the ends have no height, and the smallest
// curls of two points.
#include <gtest/gtest.h>

#include "docshare/shapes/PDShapeRibbons.h"

#include <tuple>
#include <utility>
#include <vector>

namespace {

const POINT kRibbonCentre = {500, 300}, kRibbonPos = {0, 0};
const SIZE kRibbonBox = {1000, 600};

TEST(PDShapeRibbons, PartsTakeTheirCountsFromTheCurls)
{
    for (int type : {97, 98}) {
        for (bool bFine : {false, true}) {
            const float adj[2] = {0.25f, 0.7f};
            tagPDRibbonParts p;
            ASSERT_TRUE(PDRibbonParts(type, kRibbonCentre, kRibbonPos, kRibbonBox, adj, bFine, &p));
            const size_t ha = size_t(p.nCurlA / 2), hb = size_t(p.nCurlB / 2);
            EXPECT_GE(p.nCurlA, 2);
            EXPECT_FALSE(p.bBanner);
            EXPECT_EQ(type == 97 ? hb + 4 : hb + 6, p.end.size()) << type;
            EXPECT_EQ(2 * ha + hb + 1, p.fold.size()) << type;
            EXPECT_EQ(4 * ha, p.band.size()) << type;
            EXPECT_EQ(2 * ha + 2 * hb + 11, p.silhouette.size()) << type;
            EXPECT_EQ(2u, p.edge.size());
        }
    }
    // The coarser flattening under a 3-D preset takes fewer points.
    const float adj[2] = {0.25f, 0.7f};
    tagPDRibbonParts fine, coarse;
    ASSERT_TRUE(PDRibbonParts(97, kRibbonCentre, kRibbonPos, {10000, 6000}, adj, false, &fine));
    ASSERT_TRUE(PDRibbonParts(97, kRibbonCentre, kRibbonPos, {10000, 6000}, adj, true, &coarse));
    EXPECT_GT(fine.nCurlA, coarse.nCurlA);
}

TEST(PDShapeRibbons, FoldEdgeAndBand)
{
    // Up: U = 180, d = 90, r = 45; a0 = 0.375 exactly puts the fold's
    // outer edge on the centre line, 0.3751 at xa + W / 8.
    const float exact[2] = {0.375f, 0.7f}, near[2] = {0.3751f, 0.7f};
    tagPDRibbonParts p;
    ASSERT_TRUE(PDRibbonParts(97, kRibbonCentre, kRibbonPos, kRibbonBox, exact, false, &p));
    EXPECT_EQ(500, p.end.back().x);
    EXPECT_EQ(180, p.end.back().y);
    EXPECT_EQ(500, p.fold.back().x);
    EXPECT_EQ(420, p.fold.back().y);
    EXPECT_EQ(375, p.edge[0].x);
    EXPECT_EQ(465, p.edge[0].y);
    EXPECT_EQ(45, p.edge[1].y);
    ASSERT_TRUE(PDRibbonParts(97, kRibbonCentre, kRibbonPos, kRibbonBox, near, false, &p));
    EXPECT_EQ(375 + 125, p.end.back().x);  // R(375.1) + 125
    const float right[2] = {0.2f, 0.7f};
    ASSERT_TRUE(PDRibbonParts(97, kRibbonCentre, kRibbonPos, kRibbonBox, right, false, &p));
    EXPECT_EQ(325, p.end.back().x);
    // The band's second half is its first mirrored about x = 500 and moved
    // up by the ends' height (420).
    const size_t ha = p.band.size() / 4;
    EXPECT_EQ(1000 - p.band[0].x, p.band[2 * ha - 1].x);
    EXPECT_EQ(p.band[2 * ha - 1].y - 420, p.band[2 * ha].y);
    // Down: the ends stop D = 180 above the bottom; the notch's inner point
    // sits halfway down the end.
    const float down[2] = {0.2f, 0.3f};
    ASSERT_TRUE(PDRibbonParts(98, kRibbonCentre, kRibbonPos, kRibbonBox, down, false, &p));
    EXPECT_EQ(0, p.end.front().x);
    EXPECT_EQ(0, p.end.front().y);
    EXPECT_EQ(0, p.end.back().y);
    EXPECT_EQ(125, p.end[p.end.size() - 2].x);
    EXPECT_EQ(210, p.end[p.end.size() - 2].y);
    EXPECT_EQ(420, p.end[p.end.size() - 3].y);
    EXPECT_EQ(p.silhouette.front().x, p.silhouette.back().x);
    EXPECT_EQ(p.silhouette.front().y, p.silhouette.back().y);
}

TEST(PDShapeRibbons, BannerAndTwoPointCurls)
{
    const float up[2] = {0.25f, 1.0f}, down[2] = {0.25f, 0.0f};
    tagPDRibbonParts p;
    ASSERT_TRUE(PDRibbonParts(97, kRibbonCentre, kRibbonPos, kRibbonBox, up, false, &p));
    EXPECT_TRUE(p.bBanner);
    ASSERT_EQ(7u, p.banner.size());
    EXPECT_EQ(125, p.banner[1].x);
    EXPECT_EQ(300, p.banner[1].y);
    EXPECT_EQ(875, p.banner[4].x);
    ASSERT_TRUE(PDRibbonParts(98, kRibbonCentre, kRibbonPos, kRibbonBox, down, false, &p));
    EXPECT_TRUE(p.bBanner);
    EXPECT_EQ(875, p.banner[4].x);
    // A box so small that each curl is two points: ha = hb = 1.
    const float adj[2] = {0.25f, 0.7f};
    ASSERT_TRUE(PDRibbonParts(97, {4, 5}, kRibbonPos, {8, 10}, adj, false, &p));
    if (p.nCurlA == 2 && p.nCurlB == 2) {
        EXPECT_EQ(5u, p.end.size());
        EXPECT_EQ(4u, p.fold.size());
        EXPECT_EQ(4u, p.band.size());
    }
    EXPECT_FALSE(PDRibbonParts(97, kRibbonCentre, kRibbonPos, kRibbonBox, nullptr, false, &p));
}

}  // namespace

namespace {

std::pair<int32_t, int32_t> RibbonXY(POINT p)
{
    return {p.x, p.y};
}

// The curved up ribbon of 1000 x 600 with 0.25, 0.75, 0.125: RH = V = 75,
// E = F = 450, CW = 250, HW = 500; the bow from (0, 600) to (500, 525).
TEST(PDShapeRibbons, CurvedUpRibbonWorkedExample)
{
    const float adj[3] = {0.25f, 0.75f, 0.125f};
    tagPDCurvedRibbonParts p;
    ASSERT_TRUE(PDCurvedRibbonParts(99, {500, 300}, {0, 0}, {1000, 600}, adj, &p));
    EXPECT_EQ(std::make_tuple(24, 9, 12, 6), std::make_tuple(p.N, p.m0, p.m1, p.s0));
    ASSERT_EQ(20u, p.end.size());
    EXPECT_EQ(std::make_pair(0, 600), RibbonXY(p.end[0]));
    EXPECT_EQ(std::make_pair(375, 529), RibbonXY(p.end[8])) << "the end's inner corner";
    EXPECT_EQ(std::make_pair(375, 79), RibbonXY(p.end[9]));
    EXPECT_EQ(std::make_pair(0, 150), RibbonXY(p.end[17]));
    EXPECT_EQ(std::make_pair(125, 347), RibbonXY(p.end[18])) << "the notch";
    EXPECT_EQ(std::make_pair(0, 600), RibbonXY(p.end[19]));
    const std::vector<std::pair<int32_t, int32_t>> fold = {{250, 468}, {375, 529}, {375, 79}, {250, 18}, {250, 468}};
    std::vector<std::pair<int32_t, int32_t>> got;
    for (const POINT& q : p.fold)
        got.push_back(RibbonXY(q));
    EXPECT_EQ(fold, got);
    ASSERT_EQ(25u, p.band.size());
    EXPECT_EQ(std::make_pair(250, 468), RibbonXY(p.band[0]));
    EXPECT_EQ(std::make_pair(750, 468), RibbonXY(p.band[11]));
    EXPECT_EQ(std::make_pair(750, 18), RibbonXY(p.band[12]));
    EXPECT_EQ(std::make_pair(250, 18), RibbonXY(p.band[23]));
    bool bTop = false, bBottom = false;
    for (const POINT& q : p.band) {
        bBottom = bBottom || RibbonXY(q) == std::make_pair(500, 450);
        bTop = bTop || RibbonXY(q) == std::make_pair(500, 0);
    }
    EXPECT_TRUE(bBottom);
    EXPECT_TRUE(bTop);
    EXPECT_EQ(53u, p.silhouette.size());
}

TEST(PDShapeRibbons, CurvedRibbonEdgeCases)
{
    tagPDCurvedRibbonParts p;
    // No band width: nothing.
    const float none[3] = {0.5f, 0.75f, 0.125f};
    EXPECT_FALSE(PDCurvedRibbonParts(99, {500, 300}, {0, 0}, {1000, 600}, none, &p));
    // The band on the bow: no folds.
    const float onBow[3] = {0.25f, 0.875f, 0.125f};
    ASSERT_TRUE(PDCurvedRibbonParts(99, {500, 300}, {0, 0}, {1000, 600}, onBow, &p));
    EXPECT_TRUE(p.fold.empty());
    // A straight bow: one piece of three points, N = 6, m0 = 2, m1 = 3.
    const float flat[3] = {0.25f, 0.75f, 0.0f};
    ASSERT_TRUE(PDCurvedRibbonParts(99, {500, 300}, {0, 0}, {1000, 600}, flat, &p));
    EXPECT_EQ(std::make_tuple(6, 2, 3, 1), std::make_tuple(p.N, p.m0, p.m1, p.s0));
    EXPECT_EQ(2u * (2 + 1) + 11 + 3, p.silhouette.size());
    // The down ribbon bows the other way: its band's upper edge lies below
    // the top at the middle.
    const float down[3] = {0.25f, 0.25f, 0.875f};
    ASSERT_TRUE(PDCurvedRibbonParts(100, {500, 300}, {0, 0}, {1000, 600}, down, &p));
    EXPECT_EQ(p.end[0].y, 0);
    EXPECT_GT(p.end[size_t(p.m0 - 1)].y, 0);
    EXPECT_FALSE(PDCurvedRibbonParts(99, {500, 300}, {0, 0}, {1000, 600}, nullptr, &p));
}

// A band count that computes to 1 (a0 = 0.479 on the 24-point bow) is used
// as 2: the band's two edges of two points each and the closing point; its
// second point is the first mirrored.
TEST(PDShapeRibbons, CurvedRibbonCountOfOneIsTwo)
{
    const float narrow[3] = {0.479f, 0.75f, 0.125f};
    tagPDCurvedRibbonParts p;
    ASSERT_TRUE(PDCurvedRibbonParts(99, {500, 300}, {0, 0}, {1000, 600}, narrow, &p));
    EXPECT_EQ(std::make_tuple(24, 2, 11), std::make_tuple(p.N, p.m1, p.s0));
    ASSERT_EQ(5u, p.band.size());
    EXPECT_EQ(1000 - p.band[0].x, p.band[1].x);
    EXPECT_EQ(p.band[0].y, p.band[1].y);
}

// A band wider than the box (a0 a little below 0, outside the design's
// range) counts more band points than the bow has (26 or 25 of 24), the
// ends still a few: nothing is drawn instead of reading past the bow.
TEST(PDShapeRibbons, CurvedRibbonCountsPastTheBowDrawNothing)
{
    const float kWide[][3] = {{-0.05f, 0.75f, 0.125f}, {-0.02f, 0.75f, 0.125f}, {-0.05f, 0.25f, 0.875f}};
    for (const auto& adj : kWide) {
        tagPDCurvedRibbonParts p;
        EXPECT_FALSE(PDCurvedRibbonParts(99, {500, 300}, {0, 0}, {1000, 600}, adj, &p)) << adj[0];
        EXPECT_FALSE(PDCurvedRibbonParts(100, {500, 300}, {0, 0}, {1000, 600}, adj, &p)) << adj[0];
    }
}

}  // namespace

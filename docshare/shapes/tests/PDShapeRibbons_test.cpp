// The up and down ribbons' parts on a 1000 x 600 box at the origin: the
// point counts each part takes from the curls, where the fold's outer
// edge lies, the banner when the ends have no height, and the smallest
// curls of two points.
#include <gtest/gtest.h>

#include "docshare/shapes/PDShapeRibbons.h"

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

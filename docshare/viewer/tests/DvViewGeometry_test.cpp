// The page view's geometry on a screen of exactly 96 dots per inch (1920
// pixels on 508 mm, 960 pixels on 254 mm: one pixel is 15 twips each way).
#include <gtest/gtest.h>

#include "docshare/viewer/DvViewGeometry.h"

#include <cmath>
#include <cstring>

namespace {

const tagDvScreenMetrics k96 = {1920, 508, 960, 254};

TEST(DvViewGeometry, FitTable)
{
    struct Case {
        const char* name;
        uint32_t pageW, pageH;  // twips, already turned
        int32_t drawW, drawH;   // pixels
        int32_t fit;
        bool taken;
        double zoom;
    } const cases[] = {
        {"letter page, its own size, whole page", 12240, 15840, 816, 1056, 1, true, 1.0},
        {"letter page, its own size, width", 12240, 15840, 816, 1056, 2, true, 1.0},
        {"half size", 12240, 15840, 408, 528, 1, true, 0.5},
        {"half size, width", 12240, 15840, 408, 528, 2, true, 0.5},
        {"wide window: the height decides", 12240, 15840, 1632, 1056, 1, true, 1.0},
        {"wide window, width", 12240, 15840, 1632, 1056, 2, true, 2.0},
        {"low window", 12240, 15840, 816, 528, 1, true, 0.5},
        {"low window, width", 12240, 15840, 816, 528, 2, true, 1.0},
        {"tall window: the width decides", 12240, 15840, 408, 2000, 1, true, 0.5},
        {"10 x 7.5 inch page, same aspect: both modes alike", 14400, 10800, 640, 480, 1, true, 9600.0 / 14400},
        {"10 x 7.5 inch page, same aspect, width", 14400, 10800, 640, 480, 2, true, 9600.0 / 14400},
        {"turned by 90 degrees: sides exchanged", 15840, 12240, 816, 1056, 1, true, 12240.0 / 15840},
        {"tiny page stops at 4.0", 100, 100, 816, 1056, 1, true, 4.0},
        {"tiny page stops at 4.0, width", 100, 100, 816, 1056, 2, true, 4.0},
        {"fit mode 0 changes nothing", 12240, 15840, 816, 1056, 0, false, 0},
        {"fit mode 3 changes nothing", 12240, 15840, 816, 1056, 3, false, 0},
        {"no page width", 0, 15840, 816, 1056, 1, false, 0},
        {"no drawing area", 12240, 15840, 0, 1056, 1, false, 0},
        {"negative drawing area", 12240, 15840, 816, -5, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double zoom = -1;
        EXPECT_EQ(c.taken, DvFitZoom(k96, c.pageW, c.pageH, c.drawW, c.drawH, c.fit, &zoom));
        if (c.taken)
            EXPECT_NEAR(c.zoom, zoom, 1e-12);
        else
            EXPECT_EQ(-1, zoom);
    }
    // A screen that reports no size converts nothing.
    double zoom = -1;
    EXPECT_FALSE(DvFitZoom({0, 0, 0, 0}, 12240, 15840, 816, 1056, 1, &zoom));
}

TEST(DvViewGeometry, PixelToTwipProductsDoNotWrap)
{
    EXPECT_EQ(15, DvPixelsToTwipsX(k96, 1));
    EXPECT_EQ(15 * 1056, DvPixelsToTwipsY(k96, 1056));
    // 2^30 pixels: the 32-bit product (x 508 x 1440) would wrap.
    EXPECT_EQ(int64_t(15) << 30, DvPixelsToTwipsX(k96, int64_t(1) << 30));
    // A wide drawing area on a screen reporting a large size in millimetres.
    const tagDvScreenMetrics big = {1, 2147483647, 1, 2147483647};
    EXPECT_GT(DvPixelsToTwipsX(big, 100000), 0);
    double zoom = 0;
    EXPECT_TRUE(DvFitZoom(big, 65535, 65535, 100000, 100000, 1, &zoom));
    EXPECT_EQ(4.0, zoom);
    // A 3840-pixel screen 600 mm wide (340 mm for 2160 pixels) filled by
    // the window: 3840 x 600 x 1440 passes 2^31, and the fit still comes
    // out of the whole width and height (34015 and 19275 twips).
    const tagDvScreenMetrics uhd = {3840, 600, 2160, 340};
    EXPECT_EQ(34015, DvPixelsToTwipsX(uhd, 3840));
    EXPECT_EQ(19275, DvPixelsToTwipsY(uhd, 2160));
    ASSERT_TRUE(DvFitZoom(uhd, 12240, 15840, 3840, 2160, 2, &zoom));
    EXPECT_DOUBLE_EQ(34015.0 / 12240, zoom);
    ASSERT_TRUE(DvFitZoom(uhd, 12240, 15840, 3840, 2160, 1, &zoom));
    EXPECT_DOUBLE_EQ(19275.0 / 15840, zoom);
}

TEST(DvViewGeometry, OriginStaysOnThePage)
{
    struct Case {
        int64_t org, page, draw, want;
    } const cases[] = {
        {1000, 640, 320, 320},  // beyond the right edge: the edges meet
        {100, 640, 320, 100},   // inside: kept
        {50, 300, 320, 0},      // page narrower than the window
        {-20, 300, 320, 0},
        {0, 320, 320, 0},       // as wide as the window
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, DvClampOrigin(c.org, c.page, c.draw)) << c.org << " " << c.page << " " << c.draw;
}

TEST(DvViewGeometry, ViewInfoIsSixLittleEndianValues)
{
    uint8_t bytes[24];
    DvViewInfoBytes(816, 1056, 0.7727, 12, 0x01020304, 2, bytes);
    const uint8_t want[24] = {0x30, 0x03, 0, 0, 0x20, 0x04, 0, 0, 77, 0, 0, 0,
                              12,   0,    0, 0, 0x04, 0x03, 2, 1, 2,  0, 0, 0};
    EXPECT_EQ(0, std::memcmp(want, bytes, 24));
    // A zoom of 4.0 is 400; a value that is not a number is 0.
    DvViewInfoBytes(1, 1, 4.0, 0, 0, 1, bytes);
    EXPECT_EQ(400, bytes[8] | bytes[9] << 8);
    DvViewInfoBytes(1, 1, std::nan(""), 0, 0, 1, bytes);
    EXPECT_EQ(0, bytes[8] | bytes[9] << 8);
}

}  // namespace

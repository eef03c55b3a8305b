// The process-wide control object, its pointer array and the PDU ids.
#include "appshare/protocol/tshapi/TsGlobalCtrl.h"

#include <gtest/gtest.h>

#include <vector>

using namespace appshare;

namespace {

// Exercises the pointer array, the PDU id counter and the control object through their return
// values and public fields. The counter is shared by the process, so its test sets it before
// reading and does not rely on a start value. The control tests first move fields away from their
// start values and then call Initialize, which separates what it resets from what it keeps. The
// variable here sits at file scope so that a release callback without captures can add to it.
int g_released = 0;

TEST(TsShareArray, GrowsByThirtyTwoAndKeepsOrder)
{
    CTShareArray arr;
    int items[40];
    // Indexing an empty array gives null.
    EXPECT_EQ(arr[0], nullptr);
    // The first 32 elements fill one step of growth; the 33rd forces the next, giving 64.
    for (int i = 0; i < 33; ++i)
        ASSERT_EQ(arr.Add(&items[i]), 1);
    EXPECT_EQ(arr.GetAlloc(), 64);
    EXPECT_EQ(arr.GetCount(), 33);
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(arr[i], &items[i]);
    // With the second argument 1, a pointer already held is refused with 0 and the count stays at
    // 33.
    EXPECT_EQ(arr.Add(&items[5], 1), 0);
    EXPECT_EQ(arr.GetIndex(&items[32]), 32);
    EXPECT_EQ(arr.GetIndex(&items[39]), -1);
    // Valid indexes run from 0 to 32, so 33 is just past the end and nothing is removed.
    EXPECT_EQ(arr.RemoveAt(33), 0);
    EXPECT_EQ(arr.RemoveAt(0), 1);
    // The later elements moved down by one. With 32 left, index 32, valid a moment ago, gives null
    // below.
    EXPECT_EQ(arr[0], &items[1]);
    EXPECT_EQ(arr[-1], nullptr);
    EXPECT_EQ(arr[32], nullptr);

    CTShareArray one;
    one.Add(&items[0]);
    EXPECT_EQ(one.RemoveAt(0), 1);
    EXPECT_EQ(one.GetCount(), 0);
    // Removing the last element keeps the allocated room, whereas ReleaseAll below brings it to 0.
    EXPECT_EQ(one.GetAlloc(), 32);
}

TEST(TsShareArray, ReleaseAllGivesEveryElementToItsOwner)
{
    CTShareArray arr;
    arr.SetRelease([](void* p) { g_released += *static_cast<int*>(p); });
    int a = 1, b = 10;
    arr.Add(&a);
    arr.Add(&b);
    g_released = 0;
    arr.ReleaseAll();
    // The values 1 and 10 add up to 11 only if each element was released exactly once.
    EXPECT_EQ(g_released, 11);
    EXPECT_EQ(arr.GetCount(), 0);
    EXPECT_EQ(arr.GetAlloc(), 0);
}

TEST(TsGlobalPduId, RunsFromOneAndNeverGivesZeroOrAllOnes)
{
    TShPSetLastGlobalPduID(0);
    EXPECT_EQ(TShPGetUniqueGlobalPduID(), 1u);
    EXPECT_EQ(TShPGetUniqueGlobalPduID(), 2u);
    // The stored value is the last id given, so the next is 0xFFFFFFFE. After that both 0xFFFFFFFF
    // and 0 are skipped and numbering restarts at 1.
    TShPSetLastGlobalPduID(0xFFFFFFFD);
    EXPECT_EQ(TShPGetUniqueGlobalPduID(), 0xFFFFFFFEu);
    EXPECT_EQ(TShPGetUniqueGlobalPduID(), 1u);
}

TEST(TsGlobalControl, ScreenImageOnlyForTransparencyTests)
{
    CTShareGlobalControl ctrl;
    EXPECT_EQ(ctrl.m_nDLCQuality, 35u);
    EXPECT_EQ(ctrl.m_BlockWidth, 64);
    EXPECT_EQ(ctrl.m_nKeyFrameTimer, 1000u);
    ctrl.InitScreenSize(100, 10);
    EXPECT_EQ(ctrl.m_nScreenCX, 100);
    EXPECT_EQ(ctrl.m_nScreenCY, 10);
    EXPECT_EQ(ctrl.m_nColorBits, 32);
    EXPECT_EQ(ctrl.m_pScreenData, nullptr);
    EXPECT_FALSE(ctrl.CanTransScreenImage(nullptr, 100, 20, 32));

    // The switch must be on before InitScreenSize, which decides there whether to allocate the
    // image.
    ctrl.m_bRAPImageTransparent = 1;
    ctrl.InitScreenSize(100, 10);
    ASSERT_NE(ctrl.m_pScreenData, nullptr);
    // Every pixel 0x00FF00FF, little-endian.
    EXPECT_EQ(ctrl.m_pScreenData[3996], 0xFF);
    // 100 x 10 pixels of 4 bytes make 4000 bytes, so offsets 3996 to 3999 are the last pixel and
    // show that the fill reaches the end.
    EXPECT_EQ(ctrl.m_pScreenData[3997], 0x00);
    EXPECT_EQ(ctrl.m_pScreenData[3998], 0xFF);
    EXPECT_EQ(ctrl.m_pScreenData[3999], 0x00);
    EXPECT_TRUE(ctrl.CanTransScreenImage(nullptr, 32, 32, 32));
    // 31 x 33 is 1023 pixels, one less than the 32 x 32 accepted above. The next case is large
    // enough but has the wrong depth.
    EXPECT_FALSE(ctrl.CanTransScreenImage(nullptr, 31, 33, 32));
    EXPECT_FALSE(ctrl.CanTransScreenImage(nullptr, 64, 64, 24));
    // Negative sizes describe no image (their product would wrap).
    for (const auto& size : {std::make_pair(-1, 10), std::make_pair(10, -1), std::make_pair(-2, -3)}) {
        // -2 x -3 has the positive product 6, so a check of the product alone would let it
        // through. The sizes are still stored as given.
        ctrl.InitScreenSize(int16_t(size.first), int16_t(size.second));
        EXPECT_EQ(ctrl.m_nScreenCX, size.first);
        EXPECT_EQ(ctrl.m_pScreenData, nullptr) << size.first << " x " << size.second;
    }
    // Creates an image again, so that Initialize has one to drop.
    ctrl.InitScreenSize(100, 10);
    ctrl.m_SamplingFoundCachedBlocks = 5;
    ctrl.Initialize();
    EXPECT_EQ(ctrl.m_pScreenData, nullptr);
    EXPECT_EQ(ctrl.m_bRAPImageTransparent, 0u);
    EXPECT_EQ(ctrl.m_SamplingFoundCachedBlocks, 5u);
}

// Initialize gives every switch its start value and empties the block list,
// whatever the engines set since; the statistics counters stay.
TEST(TsGlobalControl, InitializeGivesEveryStartValue)
{
    CTShareGlobalControl ctrl;
    // Puts an entry in the block list, so that the count of 0 after Initialize means something.
    ASSERT_EQ(ctrl.AddBlockCache(1, 7, 64, 64, 0, 64), 1);
    // These values differ from the start values, for example quality 90 against 35; a switch that
    // Initialize missed would otherwise go unnoticed.
    ctrl.m_bRAPImageTransparent = 1;
    ctrl.m_bRAPImageBlockCache = 0;
    ctrl.m_bCachableBitmap = 0;
    ctrl.m_bAllowShowBlock = 1;
    ctrl.m_bDLCCompress = 0;
    ctrl.m_nDLCQuality = 90;
    ctrl.m_bShowLossless = 0;
    ctrl.m_bShowLossy = 0;
    ctrl.m_bBlockShow = 0;
    ctrl.m_BlockWidth = 16;
    ctrl.m_BlockHeight = 8;
    ctrl.m_bTransparentShow = 0;
    // Transparency was switched on above, so this allocates an image as well as setting the size
    // and depth.
    ctrl.InitScreenSize(100, 10);
    ctrl.m_nKeyFrameTimer = 5;
    // Three different numbers, so that counters mixed up with one another would show too.
    ctrl.m_SamplingBmpSizeCompressBefore = 1;
    ctrl.m_SamplingBmpSizeCompressAfter = 2;
    ctrl.m_SamplingScreenChangedTimes = 3;
    ctrl.Initialize();
    EXPECT_EQ(ctrl.m_RAPBlockCacheList.GetCount(), 0);
    EXPECT_EQ(ctrl.m_KeyFramePduList.GetCount(), 0);
    EXPECT_EQ(std::vector<uint32_t>({ctrl.m_bRAPImageTransparent, ctrl.m_bRAPImageBlockCache, ctrl.m_bCachableBitmap,
                                     ctrl.m_bAllowShowBlock, ctrl.m_bDLCCompress, ctrl.m_nDLCQuality,
                                     ctrl.m_bShowLossless, ctrl.m_bShowLossy, ctrl.m_bBlockShow, ctrl.m_BlockWidth,
                                     ctrl.m_BlockHeight, ctrl.m_bTransparentShow, ctrl.m_nKeyFrameTimer}),
              std::vector<uint32_t>({0, 1, 1, 0, 1, 35, 1, 1, 1, 64, 64, 1, 1000}));
    EXPECT_EQ(ctrl.m_pScreenData, nullptr);
    EXPECT_EQ(ctrl.m_nScreenCX, 0);
    EXPECT_EQ(ctrl.m_nScreenCY, 0);
    EXPECT_EQ(ctrl.m_nColorBits, 0);
    EXPECT_EQ(std::vector<uint32_t>({ctrl.m_SamplingBmpSizeCompressBefore, ctrl.m_SamplingBmpSizeCompressAfter,
                                     ctrl.m_SamplingScreenChangedTimes}),
              std::vector<uint32_t>({1, 2, 3}));
}

}  // namespace

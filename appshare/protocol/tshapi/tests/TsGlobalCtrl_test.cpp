// The process-wide control object, its pointer array and the PDU ids.
#include "appshare/protocol/tshapi/TsGlobalCtrl.h"

#include <gtest/gtest.h>

using namespace appshare;

namespace {

int g_released = 0;

TEST(TsShareArray, GrowsByThirtyTwoAndKeepsOrder)
{
    CTShareArray arr;
    int items[40];
    EXPECT_EQ(arr[0], nullptr);
    for (int i = 0; i < 33; ++i)
        ASSERT_EQ(arr.Add(&items[i]), 1);
    EXPECT_EQ(arr.GetAlloc(), 64);
    EXPECT_EQ(arr.GetCount(), 33);
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(arr[i], &items[i]);
    EXPECT_EQ(arr.Add(&items[5], 1), 0);
    EXPECT_EQ(arr.GetIndex(&items[32]), 32);
    EXPECT_EQ(arr.GetIndex(&items[39]), -1);
    EXPECT_EQ(arr.RemoveAt(33), 0);
    EXPECT_EQ(arr.RemoveAt(0), 1);
    EXPECT_EQ(arr[0], &items[1]);
    EXPECT_EQ(arr[-1], nullptr);
    EXPECT_EQ(arr[32], nullptr);

    CTShareArray one;
    one.Add(&items[0]);
    EXPECT_EQ(one.RemoveAt(0), 1);
    EXPECT_EQ(one.GetCount(), 0);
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
    EXPECT_EQ(g_released, 11);
    EXPECT_EQ(arr.GetCount(), 0);
    EXPECT_EQ(arr.GetAlloc(), 0);
}

TEST(TsGlobalPduId, RunsFromOneAndNeverGivesZeroOrAllOnes)
{
    TShPSetLastGlobalPduID(0);
    EXPECT_EQ(TShPGetUniqueGlobalPduID(), 1u);
    EXPECT_EQ(TShPGetUniqueGlobalPduID(), 2u);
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

    ctrl.m_bRAPImageTransparent = 1;
    ctrl.InitScreenSize(100, 10);
    ASSERT_NE(ctrl.m_pScreenData, nullptr);
    // Every pixel 0x00FF00FF, little-endian.
    EXPECT_EQ(ctrl.m_pScreenData[3996], 0xFF);
    EXPECT_EQ(ctrl.m_pScreenData[3997], 0x00);
    EXPECT_EQ(ctrl.m_pScreenData[3998], 0xFF);
    EXPECT_EQ(ctrl.m_pScreenData[3999], 0x00);
    EXPECT_TRUE(ctrl.CanTransScreenImage(nullptr, 32, 32, 32));
    EXPECT_FALSE(ctrl.CanTransScreenImage(nullptr, 31, 33, 32));
    EXPECT_FALSE(ctrl.CanTransScreenImage(nullptr, 64, 64, 24));
    // Negative sizes describe no image (their product would wrap).
    for (const auto& size : {std::make_pair(-1, 10), std::make_pair(10, -1), std::make_pair(-2, -3)}) {
        ctrl.InitScreenSize(int16_t(size.first), int16_t(size.second));
        EXPECT_EQ(ctrl.m_nScreenCX, size.first);
        EXPECT_EQ(ctrl.m_pScreenData, nullptr) << size.first << " x " << size.second;
    }
    ctrl.InitScreenSize(100, 10);
    ctrl.m_SamplingFoundCachedBlocks = 5;
    ctrl.Initialize();
    EXPECT_EQ(ctrl.m_pScreenData, nullptr);
    EXPECT_EQ(ctrl.m_bRAPImageTransparent, 0u);
    EXPECT_EQ(ctrl.m_SamplingFoundCachedBlocks, 5u);
}

}  // namespace

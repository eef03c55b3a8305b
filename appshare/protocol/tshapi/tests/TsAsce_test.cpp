// Start, end and cache reset of an engine record.
#include "appshare/protocol/tshapi/TsAsce.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace appshare;
using namespace appshare_test;

namespace {

// Takes engine records through start, cache use, reset and end, and checks which fields change and
// which survive. The name test calls the start and end functions on a bare record; the others get
// a running engine from Owner. Cache state is compared as the lines of DumpCaches, whose order is
// fixed, so a position in that list stands for a certain cache.
TEST(TsAsce, UserNameIsCutToSixtyFiveCharacters)
{
    const std::string n64(64, 'a'), n70(70, 'b');
    struct Case {
        const char* name;
        const char* given;
        std::string kept;
    } const kCases[] = {
        {"64 characters", n64.c_str(), n64},
        {"70 characters", n70.c_str(), n70.substr(0, 65)},
        {"none", nullptr, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tagTsAsce asce{};
        // Filling the field with a non-zero byte makes a missing terminator visible; in a zeroed
        // record the null name would pass even if nothing were written.
        std::memset(asce.g_userName, 'x', sizeof(asce.g_userName));
        TShareInitialize(&asce, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 5, 16, c.given);
        EXPECT_EQ(std::string(asce.g_userName), c.kept);
        EXPECT_EQ(asce.g_userIdentify, 16);
        TShareFinalize(&asce);
    }
}

TEST(TsAsce, BothSidesStartWithTheCacheSet)
{
    Owner o(77);
    EXPECT_EQ(TSAPI_GetShareID(&o.asce), 77u);
    // The engine's own id does not count as a remote one.
    EXPECT_EQ(TShGetRemoteASCEInfo(&o.asce, 77), nullptr);
    const std::vector<std::string> expected = {
        "capacity regionCache 256",       "capacity colorCache 128",
        "capacity colorTableCache 256",   "capacity bitmapCache 64",
        "capacity miniBitmapCache 256",   "capacity trueColorBitmapCache 128",
        "capacity miniTrueColorBitmapCache 256", "capacity brushBitmapCache 256",
        "capacity brushCache 256",        "capacity penCache 64",
        "capacity monoPointerCache 16",   "capacity colorPointerCache 16",
        "capacity stringCache 256",       "capacity fontFaceNameCache 64",
        "capacity fontCache 64",          "capacity deltaXCache 256",
        "capacity unifiedCache 800",
    };
    EXPECT_EQ(DumpCaches(o.asce.g_localASCEInfo), expected);
    EXPECT_EQ(DumpCaches(o.asce.g_remoteASCEInfo), expected);
    EXPECT_EQ(o.asce.g_remoteASCEInfo.lastUpdatedPointer, kTSPointerNone);
}

TEST(TsAsce, ClearLocalCacheEmptiesBothSidesKeepingTheirSlots)
{
    Owner o;
    o.KnowPeer(9);
    // Slot 200 lies past the starting capacity of 128, so the colour cache has to grow to 200 + 1
    // = 201 slots.
    o.Receive(Packet(kTSCacheColorOrder, Bytes().u32(9).u8(200).u8(1).u8(2).u8(3)));
    TSColor red = {255, 0, 0};
    int32_t index = 0;
    EXPECT_EQ(Caching(&o.asce.g_localASCEInfo.colorCache, &red, &index), 0);
    // A value other than the start value, so that the reset below can be seen.
    o.asce.g_localASCEInfo.lastUpdatedPointer = kTSPointerMono;
    ASSERT_EQ(o.asce.g_remoteASCEInfo.colorCache.numOfItems, 201);

    TShareClearLocalCache(&o.asce);
    EXPECT_EQ(o.asce.g_remoteASCEInfo.colorCache.numOfItems, 201);
    EXPECT_EQ(DumpCaches(o.asce.g_remoteASCEInfo)[1], "capacity colorCache 201");
    // The next cache's line follows directly, so the colour cache lists no items although it keeps
    // 201 slots and does not shrink to 128.
    EXPECT_EQ(DumpCaches(o.asce.g_remoteASCEInfo)[2], "capacity colorTableCache 256");
    // The slot found by Caching is still there, but a time of 0 shows that its entry was reset.
    EXPECT_EQ(CacheGetItemTime(&o.asce.g_localASCEInfo.colorCache, index), 0u);
    EXPECT_EQ(o.asce.g_localASCEInfo.lastUpdatedPointer, kTSPointerNone);
    // Only cache state goes; the peer stays known.
    EXPECT_EQ(o.asce.g_remoteASCEInfo.shareID, 9u);
}

TEST(TsAsce, FinalizeDetachesTheBuffersAndKeepsTheShareId)
{
    Owner o(41);
    TShareFinalize(&o.asce);
    EXPECT_EQ(TSAPI_GetShareID(&o.asce), 41u);
    EXPECT_EQ(o.asce.g_commBuffer, nullptr);
    // The size drops to 0 together with the pointer, so the two stay consistent.
    EXPECT_EQ(o.asce.g_commBufferSizeP1, 0u);
    EXPECT_EQ(o.asce.g_remoteASCEInfo.unifiedCache.cacheData, nullptr);
    EXPECT_EQ(o.asce.g_localASCEInfo.unifiedCache.cacheData, nullptr);
    EXPECT_EQ(std::string(o.asce.g_userName), "tester");
}

}  // namespace

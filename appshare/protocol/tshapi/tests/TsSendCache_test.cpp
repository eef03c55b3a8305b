// The sender caches: what each update writes on a miss and a hit, the
// prefix rule of strings, brush bitmaps by size, and the rule that keeps
// both sides' caches equal when a cache order finds no room.
#include "appshare/protocol/tshapi/TsCachePdu.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsOrderPdu.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "appshare/protocol/tshapi/TsSendCache.h"
#include "appshare/protocol/tshapi/TsSendOrder.h"
#include "appshare/protocol/tshapi/tests/TsHostSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace appshare;
using namespace appshare_test;

namespace {

std::vector<int> MainTypes(Owner& o)
{
    uint8_t* mem = nullptr;
    uint32_t size = 0;
    TShareGetBufferData(&o.asce, &mem, &size);
    std::vector<int> types;
    for (const auto& p : Packets(std::vector<uint8_t>(mem, mem + size)))
        types.push_back(p.first);
    TShareClearBuffer(&o.asce, 0);
    return types;
}

TEST(TsSendCache, WhatEachOperationWrites)
{
    Owner o(7, 1 << 20);
    // The shipped JPEG module codes the classic brush bitmap.
    InstallHostHooks();
    const uint16_t abc[] = {'a', 'b', 'c'};
    const int32_t first = TSAPI_UpdateString(&o.asce, 3, abc);
    EXPECT_EQ(MainTypes(o), std::vector<int>{kTSUpdateStringPdu});
    // A string that begins a cached one is that one.
    EXPECT_EQ(TSAPI_UpdateString(&o.asce, 2, abc), first);
    EXPECT_TRUE(MainTypes(o).empty());

    // Brush bitmaps: 151 x 151 goes as a classic bitmap (JPEG: the 24-bit
    // cache), 151 x 150 raw to cache 4.
    const std::vector<uint8_t> bits(TSRowBytes(151, 8) * 151, 7);
    const std::vector<TSColorRGB> table(256);
    uint8_t index = 0, cacheId = 0;
    TSAPI_UpdateBrushBitmap(&o.asce, 151, 151, 8, bits.data(), table.data(), &index, &cacheId);
    EXPECT_EQ(cacheId, 2);
    TSAPI_UpdateBrushBitmap(&o.asce, 151, 150, 8, bits.data(), table.data(), &index, &cacheId);
    EXPECT_EQ(cacheId, 4);
    MainTypes(o);

    struct Case {
        const char* name;
        std::function<void(LPTsAsce)> call;
        std::vector<int> types;
    };
    static const TSRect16 rect{1, 2, 3, 4}, other{5, 6, 7, 8};
    static TSBrush pattern{};
    pattern.style = kTSBrushStylePattern;
    static const std::vector<uint8_t> pixels(64 * 64 * 4, 1);
    static const std::vector<TSColorRGB> mono(2);
    static const uint16_t text[] = {'x', 'y'};
    static struct {
        tagTSFontAttribute attr;
        uint16_t name[2];
    } font{{}, {'F', 0}};
    const Case kCases[] = {
        {"frame of equal lists: one region", [](LPTsAsce a) {
             TSAPI_Frame(a, 0, 0, 1, &other, 1, 1, 0xF0, TSColor{}, TSColor{}, nullptr, 0, 0, 0, nullptr, nullptr, 1,
                         &other);
         }, {30, 55}},
        {"fill colour equal to background: one colour", [](LPTsAsce a) {
             TSAPI_FloodFill(a, 0, 0, 1, 1, TSColor{9, 9, 9}, 0, TSColor{9, 9, 9}, TSColor{8, 8, 8}, nullptr, 0, 0, 0,
                             nullptr, nullptr, 1, &rect);
         }, {34, 34, 129}},
        {"16-bit pattern: no colour table", [](LPTsAsce a) {
             TSAPI_PatternBlt(a, 0, 0, 0, 0, 8, 8, 0xF0, TSColor{}, TSColor{}, &pattern, 8, 8, 16, nullptr,
                              pixels.data(), 1, &rect, 0);
         }, {32, 31, 51}},
        {"1-bit pattern: table of 2 then bitmap", [](LPTsAsce a) {
             TSAPI_Pie(a, 0, 0, 1, rect, TSPoint16{}, TSPoint16{}, 0, 0, 13, TSColor{}, TSColor{}, nullptr, &pattern,
                       8, 8, 1, mono.data(), pixels.data(), 1, &rect);
         }, {32, 35, 31, 130}},
        {"24-bit memory blit: no colour table", [](LPTsAsce a) {
             TSAPI_MemoryBlt(a, 0, 0, 0, 0, 4, 4, 0xCC, 0, 0, TSColor{}, TSColor{}, 4, 4, 24, nullptr, pixels.data(),
                             1, &rect, 1);
         }, {31, 53}},
        {"1-bit memory blit: table of 2", [](LPTsAsce a) {
             TSAPI_MemoryBlt(a, 0, 0, 0, 0, 64, 64, 0xCC, 0, 0, TSColor{}, TSColor{}, 64, 64, 1, mono.data(),
                             pixels.data(), 1, &rect, 1);
         }, {35, 31, 53}},
        {"extended text without advances", [](LPTsAsce a) {
             TSAPI_ExtText(a, 0, 0, 0, 0, 0, TSColor{}, TSColor{}, 0, 0, &font.attr, 0, 0, 1, 1, 2, text, nullptr, 1,
                           &rect, 1, 1);
         }, {40, 38, 39, 61}},
        {"desktop save: no cache order", [](LPTsAsce a) { TSAPI_DesktopSave(a, 0, 0, 0, 1, 0, 0, 1, 1); }, {59}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Owner fresh(7, 1 << 20);
        // The region, the zero colour and the zero brush are cached first.
        TSAPI_UpdateRegion(&fresh.asce, 1, &rect);
        TSAPI_UpdateColor(&fresh.asce, TSColor{});
        TSAPI_UpdateBrush(&fresh.asce, nullptr);
        TSAPI_UpdatePen(&fresh.asce, nullptr);
        MainTypes(fresh);
        c.call(&fresh.asce);
        std::vector<int> types = MainTypes(fresh);
        EXPECT_EQ(types, c.types);
    }
}

// A cache order without room empties its slot again, so the object goes
// with its next use; a memory blit whose bitmap found no room is not sent.
TEST(TsSendCache, CachesStayEqualWhenAnOrderFindsNoRoom)
{
    for (uint32_t left = 6; left <= 12; ++left) {
        SCOPED_TRACE(left);
        Owner o(7, 4096);
        ASSERT_EQ(TShBeginSendData(&o.asce, kTSDesktopSaveOrder), 0);
        const std::vector<uint8_t> pad(4096 - 5 - left, 0);
        TShSendData(&o.asce, pad.data(), uint32_t(pad.size()));
        TShEndSendData(&o.asce);
        EXPECT_EQ(TSAPI_UpdateColor(&o.asce, TSColor{1, 2, 3}), kTShNotSent);
        MainTypes(o);
        const int32_t index = TSAPI_UpdateColor(&o.asce, TSColor{1, 2, 3});
        EXPECT_GT(index, 0);
        EXPECT_EQ(MainTypes(o), std::vector<int>{kTSCacheColorOrder});
    }
    // Noise: its zip stream is no smaller, so the 30000 raw bytes must go.
    Owner o(7, 4096);
    o.asce.g_pictureQuality = kTSPictureLossless;
    std::vector<uint8_t> big(TSRowBytes(100, 24) * 100);
    uint32_t seed = 1;
    for (uint8_t& b : big)
        b = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
    TSAPI_MemoryBlt(&o.asce, 0, 0, 0, 0, 100, 100, 0xCC, 0, 0, TSColor{}, TSColor{}, 100, 100, 24, nullptr,
                    big.data(), 0, nullptr, 1);
    const std::vector<int> types = MainTypes(o);
    EXPECT_EQ(std::count(types.begin(), types.end(), int(kTSMemoryBltOrder)), 0);
    EXPECT_EQ(std::count(types.begin(), types.end(), int(kTSCacheBitmapOrder)), 0);
}

}  // namespace

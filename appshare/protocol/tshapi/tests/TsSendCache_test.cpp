// The sender caches: what each update writes on a miss and a hit, the
// prefix rule of strings, brush bitmaps by size, and the rule that keeps
// both sides' caches equal when a cache order finds no room.
#include "appshare/protocol/tshapi/TsCachePdu.h"
#include "appshare/protocol/tshapi/TsGlobalCtrl.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsOrderPdu.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "appshare/protocol/tshapi/TsSendCache.h"
#include "appshare/protocol/tshapi/TsSendOrder.h"
#include "appshare/protocol/tshapi/tests/TsHostSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
    // A font whose face name found no room is not sent: it would name a
    // face-name slot the receiver never filled.
    static struct {
        tagTSFontAttribute attr;
        uint16_t name[31];
    } font{};
    for (int i = 0; i < 30; ++i)
        font.name[i] = uint16_t('a' + i % 26);
    for (uint32_t left = 0; left <= 120; ++left) {
        SCOPED_TRACE(left);
        Owner f(7, 4096);
        ASSERT_EQ(TShBeginSendData(&f.asce, kTSDesktopSaveOrder), 0);
        const std::vector<uint8_t> pad(4096 - 5 - left, 0);
        TShSendData(&f.asce, pad.data(), uint32_t(pad.size()));
        TShEndSendData(&f.asce);
        const int32_t result = TSAPI_UpdateFont(&f.asce, &font.attr);
        std::vector<int> types = MainTypes(f);
        types.erase(types.begin());  // the padding
        if (result == kTShNotSent)
            EXPECT_TRUE(types.empty() || types == std::vector<int>{kTSUpdateFontFaceNamePdu});
        else
            EXPECT_EQ(types, (std::vector<int>{kTSUpdateFontFaceNamePdu, kTSUpdateFontPdu}));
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

    // The key-frame region and colour table: nothing goes, the key frame
    // lists nothing, and the next call with room sends the order again.
    static const TSRect16 kRect[1] = {{1, 2, 3, 4}};
    static const TSColorRGB kColours[2] = {{1, 2, 3}, {4, 5, 6}};
    const struct {
        const char* name;
        int32_t (*update)(LPTsAsce);
        int order;
    } kKeyFrame[] = {
        {"key-frame region", [](LPTsAsce a) { return TSAPI_NewUpdateRegion(a, 1, kRect, kTSKindBlockRegion); },
         kTSUpdateRegionOrder},
        {"key-frame colour table", [](LPTsAsce a) { return TSAPI_NewUpdateColorTable(a, 2, kColours); },
         kTSCacheColorTableOrder},
    };
    for (const auto& c : kKeyFrame) {
        SCOPED_TRACE(c.name);
        g_GlobalCtrl.Initialize();
        Host host(7, 4096, 24576, 24576, 4096);
        ASSERT_EQ(TShBeginSendDataEx(&host.asce, kTSDesktopSaveOrder), 0);
        const std::vector<uint8_t> pad(4096 - 5 - 12, 0);
        TShSendDataEx(&host.asce, pad.data(), uint32_t(pad.size()));
        TShEndSendDataEx(&host.asce);
        EXPECT_EQ(c.update(&host.asce), kTShNotSent);
        EXPECT_EQ(g_GlobalCtrl.m_KeyFramePduList.GetCount(), 0);
        host.Flush();
        host.sent.clear();
        EXPECT_GT(c.update(&host.asce), 0);
        EXPECT_EQ(g_GlobalCtrl.m_KeyFramePduList.GetCount(), 1);
        host.Flush();
        std::vector<int> ex;
        for (const SentBlock& b : host.sent)
            for (const auto& p : Packets(b.data))
                ex.push_back(p.first);
        ASSERT_FALSE(ex.empty());
        EXPECT_EQ(ex[0], c.order);
    }
    g_GlobalCtrl.Initialize();
}

// Arguments an update cannot read or send as they stand: null lists go as
// empty ones, a null mask or bitmap and a depth the receivers refuse send
// nothing; a large bitmap is not refused for its size alone.
TEST(TsSendCache, ArgumentsTheUpdatesCannotUseAsTheyStand)
{
    static const uint8_t mask[128] = {};
    static const std::vector<uint8_t> tiny(64, 1);
    uint8_t index = 0, cacheId = 0;
    // The count an order announces.
    typedef int (*Count)(const uint8_t* body);
    const Count chars = [](const uint8_t* b) { return int(TSUpdateStringPDU().SerializeFrom(b).numOfChars); };
    const Count colours = [](const uint8_t* b) { return int(TSCacheColorTableOrder().SerializeFrom(b).numOfColors); };
    const Count advances = [](const uint8_t* b) { return int(TSUpdateDeltaXPDU().SerializeFrom(b).numOfDeltaX); };
    const Count rects = [](const uint8_t* b) { return int(TSUpdateRegionOrder().SerializeFrom(b).numOfRect); };
    const Count brushSize = [](const uint8_t* b) { return int(TSCacheBitmapOrder().SerializeFrom(b).bitmapSize); };
    static const TSRect16 kRects[2] = {};
    struct Case {
        const char* name;
        std::function<int32_t(LPTsAsce)> call;
        bool sent;
        std::vector<int> main, ex;
        int flushes;
        Count count;  // of the one order sent: 0 expected
    } const kCases[] = {
        {"string without its characters", [](LPTsAsce a) { return TSAPI_UpdateString(a, 3, nullptr); }, true,
         {kTSUpdateStringPdu}, {}, 0, chars},
        {"colour table without its colours", [](LPTsAsce a) { return TSAPI_UpdateColorTable(a, 2, nullptr); }, true,
         {kTSCacheColorTableOrder}, {}, 0, colours},
        {"advances without their list", [](LPTsAsce a) { return TSAPI_UpdateDeltaX(a, 4, nullptr); }, true,
         {kTSUpdateDeltaXPdu}, {}, 0, advances},
        {"region of a negative count", [](LPTsAsce a) { return TSAPI_UpdateRegion(a, -1, kRects); }, true,
         {kTSUpdateRegionOrder}, {}, 0, rects},
        // Negative sizes are no rows: the tiny block is not read.
        {"brush bitmap of a negative width", [&](LPTsAsce a) {
             return TSAPI_UpdateBrushBitmap(a, -1, 2, 1, tiny.data(), nullptr, &index, &cacheId);
         }, true, {kTSCacheBitmapOrder}, {}, 0, brushSize},
        {"brush bitmap without its rows", [&](LPTsAsce a) {
             return TSAPI_UpdateBrushBitmap(a, 8, 8, 1, nullptr, nullptr, &index, &cacheId);
         }, false, {}, {}, 0, nullptr},
        {"brush bitmap of 33 bits a pixel", [&](LPTsAsce a) {
             return TSAPI_UpdateBrushBitmap(a, 1, 1, 33, tiny.data(), nullptr, &index, &cacheId);
         }, false, {}, {}, 0, nullptr},
        {"key-frame bitmap without its rows", [](LPTsAsce a) {
             uint16_t slot = 0;
             uint32_t pduId = 0;
             uint8_t id = 0;
             return TSAPI_NewUpdateBitmap(a, 0, 4, 4, 24, nullptr, 48, nullptr, nullptr, &slot, &pduId, &id, 1, 0,
                                          nullptr, 0, 0, 0, nullptr)
                        ? 1
                        : kTShNotSent;
         }, false, {}, {}, 0, nullptr},
        {"pointer without its AND mask", [](LPTsAsce a) {
             return TSAPI_UpdateMonoPointer(a, TSPoint16{}, 32, 32, nullptr, mask);
         }, false, {}, {}, 0, nullptr},
        {"key-frame mono pointer without its XOR mask", [](LPTsAsce a) {
             return TSAPI_NewUpdateMonoPointer(a, TSPoint16{}, 32, 32, mask, nullptr);
         }, false, {}, {}, 0, nullptr},
        {"key-frame colour pointer without its AND mask", [](LPTsAsce a) {
             return TSAPI_NewUpdateColorPointer(a, TSPoint16{}, 1, 1, nullptr, mask);
         }, false, {}, {}, 0, nullptr},
        {"font without its attributes", [](LPTsAsce a) { return TSAPI_UpdateFont(a, nullptr); }, false, {}, {}, 0,
         nullptr},
        {"bitmap without its rows", [&](LPTsAsce a) {
             return TSAPI_UpdateBitmap(a, 0, 4, 4, 24, nullptr, nullptr, &index, &cacheId, 1);
         }, false, {}, {}, 0, nullptr},
        {"bitmap of 33 bits a pixel", [&](LPTsAsce a) {
             return TSAPI_UpdateBitmap(a, 0, 2, 2, 33, tiny.data(), nullptr, &index, &cacheId, 1);
         }, false, {}, {}, 0, nullptr},
        // Its size would not fit the order's 32 bits: its rows are never read.
        {"bitmap of more than 4 GiB", [&](LPTsAsce a) {
             return TSAPI_UpdateBitmap(a, 0, 65535, 65535, 32, tiny.data(), nullptr, &index, &cacheId, 1);
         }, false, {}, {}, 0, nullptr},
        // 320 MB of 1-bit rows (never coded, never read): the buffer is
        // flushed for it before it is found too big for the buffer.
        {"bitmap of more than 256 MiB", [&](LPTsAsce a) {
             return TSAPI_UpdateBitmap(a, 0, 65535, 40000, 1, tiny.data(), nullptr, &index, &cacheId, 0);
         }, false, {}, {}, 1, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Host host(7, 4096, 24576, 24576, 4096);
        const int32_t result = c.call(&host.asce);
        if (c.sent)
            EXPECT_GE(result, 0);
        else
            EXPECT_EQ(result, kTShNotSent);
        EXPECT_EQ(host.flushes, c.flushes);
        host.Flush();
        std::vector<int> main, ex;
        for (const SentBlock& b : host.sent)
            for (const auto& p : Packets(b.data)) {
                (std::string(b.buffer) == "ex" ? ex : main).push_back(p.first);
                if (c.count) {
                    EXPECT_EQ(c.count(p.second.data()), 0);
                }
            }
        EXPECT_EQ(main, c.main);
        EXPECT_EQ(ex, c.ex);
    }
}

// A coded key-frame bitmap and the room of the extended buffer (4096
// bytes, a bitmap needs its coded bytes and 152): a length past the data is
// refused; a bitmap that exactly fills the buffer behind what waits goes
// after a flush; one that the flush's group marker leaves no room for is
// not sent, and its slot, out values and total stay as they were.
TEST(TsSendCache, KeyFrameBitmapsAndTheRoomLeft)
{
    struct Case {
        const char* name;
        uint32_t waiting;  // bytes in the buffer before the call
        uint32_t coded;    // the coded length the data announces
        uint32_t given;    // bytes of data after the length
        bool sent;
        int flushes;
    } const kCases[] = {
        {"length past the data", 0, 100, 8, false, 0},
        {"fits behind what waits", 1000, 2943, 2943, true, 0},
        {"fills the buffer exactly", 1000, 2944, 2944, true, 1},
        {"no room behind the group marker", 1000, 4096 - 153, 4096 - 153, false, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_GlobalCtrl.Initialize();
        Host host(7, 4096, 24576, 24576, 4096);
        if (c.waiting) {
            ASSERT_EQ(TShBeginSendDataEx(&host.asce, kTSDesktopSaveOrder), 0);
            const std::vector<uint8_t> pad(c.waiting - 5, 0);
            TShSendDataEx(&host.asce, pad.data(), uint32_t(pad.size()));
            TShEndSendDataEx(&host.asce);
        }
        std::vector<uint8_t> data(4 + c.given, 0x5A);
        std::memcpy(data.data(), &c.coded, 4);
        uint16_t index = 0xAAAA;
        uint32_t pduId = 0xAAAAAAAA, total = 100;
        uint8_t cacheId = 0xAA;
        ClearTraces();
        const uint16_t result =
            TSAPI_NewUpdateBitmap(&host.asce, 8, 32, 32, 24, data.data(), uint32_t(data.size()), nullptr, nullptr,
                                  &index, &pduId, &cacheId, 1, 0, nullptr, 0, 0, 0, &total);
        EXPECT_EQ(host.flushes, c.flushes);
        const tagCache& unified = host.asce.g_localASCEInfo.unifiedCache;
        int32_t slots = 0;
        for (int32_t i = 0; i < unified.numOfItems; ++i)
            slots += TShSlotRecord<void>(CacheGetItem(&unified, i)) != nullptr;
        if (c.sent) {
            EXPECT_GT(result, 0);
            EXPECT_EQ(index, result);
            EXPECT_EQ(cacheId, kTSUnifiedCacheId);
            EXPECT_EQ(total, 100 + c.coded);
            EXPECT_EQ(slots, 1);
            host.Flush();
            std::vector<int> types;
            for (const SentBlock& b : host.sent)
                for (const auto& p : Packets(b.data))
                    types.push_back(p.first);
            EXPECT_EQ(std::count(types.begin(), types.end(), int(kTSNewCacheBitmapOrder)), 1);
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(index, 0xAAAA);
        EXPECT_EQ(pduId, 0xAAAAAAAAu);
        EXPECT_EQ(cacheId, 0xAA);
        EXPECT_EQ(total, 100u);
        EXPECT_EQ(slots, 0);
        EXPECT_EQ(Traced("HandleFlushTShareBuffer FAILED! --> buffer problem, so skip this changed!!!"),
                  c.flushes > 0);
    }
    g_GlobalCtrl.Initialize();
}

// A block sent again where the key frame already lists it at its position
// answers 0 and writes nothing; at another position its slot is answered,
// again without an order.
TEST(TsSendCache, KeyFrameBlockListedAtItsPositionIsNotSentAgain)
{
    g_GlobalCtrl.Initialize();
    Host host(7, 4096, 24576, 24576, 65536);
    const std::vector<uint8_t> rows(32, 0x5A);  // 16 x 16 at 1 bit: raw
    const auto send = [&](uint16_t screenpos, uint16_t* pIndex, uint32_t* pPduId) {
        uint8_t cacheId = 0;
        const uint16_t result = TSAPI_NewUpdateBitmap(&host.asce, 8, 16, 16, 1, rows.data(), uint32_t(rows.size()),
                                                      nullptr, nullptr, pIndex, pPduId, &cacheId, 1, screenpos,
                                                      nullptr, 0, 0, 0, nullptr);
        host.Flush();
        int orders = 0;
        for (const SentBlock& b : host.sent)
            for (const auto& p : Packets(b.data))
                orders += p.first == kTSNewCacheBitmapOrder;
        host.sent.clear();
        return std::make_pair(result, orders);
    };
    uint16_t index = 0;
    uint32_t pduId = 0;
    const auto first = send(203, &index, &pduId);
    ASSERT_GT(first.first, 0);
    EXPECT_EQ(first.second, 1);
    TShPSet2KeyFrame(&host.asce, 900, kTSKindGridBlock, 203, pduId, index);
    uint16_t againIndex = 0;
    uint32_t againPduId = 0;
    EXPECT_EQ(send(203, &againIndex, &againPduId), std::make_pair(uint16_t(0), 0));
    EXPECT_EQ(send(204, &againIndex, &againPduId), std::make_pair(first.first, 0));
    EXPECT_EQ(againIndex, index);
    EXPECT_EQ(againPduId, pduId);
    g_GlobalCtrl.Initialize();
}

// A colour table or pointer whose record cannot be had goes out uncached
// at index 0 without an assertion, in the classic stream and in the
// key-frame stream alike.
TEST(TsSendCache, RecordsWithoutMemoryGoUncached)
{
    static const TSColorRGB colours[2] = {{1, 2, 3}, {4, 5, 6}};
    static const uint8_t mask[8] = {};
    typedef int (*Index)(const uint8_t* body);
    struct Case {
        const char* name;
        int32_t (*update)(LPTsAsce);
        const char* buffer;
        uint8_t type;
        Index index;
    } const kCases[] = {
        {"colour table", [](LPTsAsce a) { return TSAPI_UpdateColorTable(a, 2, colours); }, "main",
         kTSCacheColorTableOrder,
         [](const uint8_t* b) { return int(TSCacheColorTableOrder().SerializeFrom(b).cacheIndex); }},
        {"key-frame colour table", [](LPTsAsce a) { return TSAPI_NewUpdateColorTable(a, 2, colours); }, "ex",
         kTSCacheColorTableOrder,
         [](const uint8_t* b) { return int(TSCacheColorTableOrder().SerializeFrom(b).cacheIndex); }},
        {"mono pointer", [](LPTsAsce a) { return TSAPI_UpdateMonoPointer(a, TSPoint16{}, 1, 1, mask, mask); },
         "main", kTSUpdateMonoPointerPdu,
         [](const uint8_t* b) { return int(TSUpdateMonoPointerPDU().SerializeFrom(b).cacheIndex); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Host host(7, 4096, 24576, 24576, 4096);
        TSH_ASSERT("before the update");
        TShPSetMemoryFunctions([](uint32_t) -> void* { return nullptr; },
                               [](void*, uint32_t) -> void* { return nullptr; });
        const int32_t result = c.update(&host.asce);
        TShPSetMemoryFunctions(nullptr, nullptr);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(LastAssertedTexts(1), std::vector<std::string>{"before the update"});
        host.Flush();
        std::vector<std::pair<std::string, std::vector<uint8_t>>> packets;
        for (const SentBlock& b : host.sent)
            for (const auto& p : Packets(b.data))
                if (p.first == c.type)
                    packets.push_back({b.buffer, p.second});
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0].first, c.buffer);
        EXPECT_EQ(c.index(packets[0].second.data()), 0);
    }
}

}  // namespace

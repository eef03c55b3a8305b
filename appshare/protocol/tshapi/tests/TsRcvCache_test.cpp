// Receiving the cache orders: a stream written by a Python struct encoder,
// with a Python model of what the receiver keeps, against the remote caches
// after the stream; then the cases the model cannot see (assertions).
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvDispatch.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"
#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace appshare;
using namespace appshare_test;

namespace {

// Feeds cache orders to a receiving Owner and compares the remote caches, the traces and the count
// of cache clears with what is expected. The broad test takes its stream and its expectations from
// files that cache_orders.py writes, read back here as lines. The narrower tests build single
// packets with Bytes and Packet, or call the receivers directly with a bare body. Most of them
// need a known peer first, through KnowPeer or a first region order.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

TEST(TsRcvCacheOrders, RemoteCachesEqualThePythonModel)
{
    const std::string dir = OXTestHome() + "/cache_orders";
    std::string out;
    // The && lets a failed mkdir fail the assertion too, and 2>&1 puts Python's error text into
    // out, which is printed on failure.
    ASSERT_EQ(OXTestRun("mkdir -p " + dir + " && python3 " + std::string(APPSHARE_TEST_DIR) + "/cache_orders.py " +
                            dir + " 2>&1",
                        &out),
              0)
        << out;
    const std::vector<uint8_t> stream = OXTestReadFile(dir + "/blocks.bin");
    // Without this an empty file would skip the loop below, and the failure would first show in
    // the comparisons.
    ASSERT_GT(stream.size(), 4u);

    Owner owner;
    ClearTraces();
    size_t at = 0;
    size_t blocks = 0;
    while (at + 4 <= stream.size()) {
        // Little-endian length in front of each block. The top byte is widened to uint32_t before
        // its shift, because a value of 0x80 or more moved up 24 bits does not fit in an int; the
        // lower three do.
        const uint32_t n = stream[at] | stream[at + 1] << 8 | stream[at + 2] << 16 | uint32_t(stream[at + 3]) << 24;
        at += 4;
        // Stops the test before the iterators below could be formed past the end of the stream.
        ASSERT_LE(at + n, stream.size());
        owner.Receive(std::vector<uint8_t>(stream.begin() + long(at), stream.begin() + long(at + n)));
        at += n;
        ++blocks;
    }
    EXPECT_GT(blocks, 400u);
    EXPECT_EQ(DumpCaches(owner.asce.g_remoteASCEInfo), ReadLines(dir + "/model.txt"));
    EXPECT_EQ(Traces(), ReadLines(dir + "/traces.txt"));
    // at(0) throws on an empty clears.txt, which fails the test, where [0] would be undefined.
    EXPECT_EQ(std::to_string(owner.clearCacheCalls), ReadLines(dir + "/clears.txt").at(0));
    EXPECT_EQ(owner.asce.g_remoteASCEInfo.shareID, 9u);
}

// The drops that only assert, and the unified cache's largest slot.
TEST(TsRcvCacheOrders, AssertedDropsLeaveTheCachesAlone)
{
    Owner owner;
    owner.KnowPeer(9);
    const std::vector<std::string> before = DumpCaches(owner.asce.g_remoteASCEInfo);

    // Cache id 7: a bitmap cache that does not exist.
    const std::vector<uint8_t> cacheId7 = Bytes().u32(9).u8(7).u16(2).u16(2).u8(8).u32(8).u8(1).u8(0).fill(8, 0x5A);
    owner.Receive(Packet(kTSCacheBitmapOrder, cacheId7));
    EXPECT_EQ(DumpCaches(owner.asce.g_remoteASCEInfo), before);
    const std::vector<std::string> lines = LastAssertions(1);
    ASSERT_EQ(lines.size(), 1u);
    // rfind with start position 0 can match at the very beginning only, so this is a "starts with"
    // test. The line number at the end of the message is left open, and edits to the receiver do
    // not break it.
    EXPECT_EQ(lines[0].rfind("Assertion (0) failed at file appshare/protocol/tshapi/TsRcvCache.cpp line ", 0), 0u)
        << lines[0];

    // Slot 4998 is the last one a cache can grow to.
    tagCache& unified = owner.asce.g_remoteASCEInfo.unifiedCache;
    // Slot and id are set to the same number, so the id found in a slot tells which order filled
    // it. 4998 is stored; 4999 must change nothing.
    for (uint32_t index : {4998u, 4999u}) {
        const std::vector<uint8_t> body = Bytes().u32(9).u16(index).u32(index).u8(5).u16(1).u16(1).u8(8).u32(4).u8(0).fill(4, 1);
        owner.Receive(Packet(kTSNewCacheBitmapOrder, body));
    }
    // Slots 0 to 4998 make 4999 items. Had the second order been accepted, the count would have
    // grown past that.
    EXPECT_EQ(unified.numOfItems, 4999);
    EXPECT_EQ(CacheGetItemPduId(&unified, 4998), 4998u);
}

// A peer made known by the first region order of a stream.
TEST(TsRcvCacheOrders, FirstRegionOrderStartsTheRemoteShare)
{
    Owner owner;
    EXPECT_EQ(TShGetRemoteASCEInfo(&owner.asce, 0), nullptr);
    // Pointer shapes before any peer is known are dropped without a trace.
    ClearTraces();
    owner.Receive(Packet(kTSUpdateMonoPointerPdu, Bytes().u32(9).u8(1)));
    EXPECT_TRUE(Traces().empty());

    // 0xFFFD read as a signed 16-bit count is 65533 - 65536 = -3. The order is kept with that
    // count and no rectangles behind it, so users of numOfRect must expect negative values.
    owner.Receive(Packet(kTSUpdateRegionOrder, Bytes().u32(9).u8(1).u16(0xFFFD)));
    EXPECT_EQ(owner.clearCacheCalls, 1);
    tagTShASCEInfo* pRemote = TShGetRemoteASCEInfo(&owner.asce, 0);
    ASSERT_NE(pRemote, nullptr);
    EXPECT_EQ(pRemote->shareID, 9u);
    const tagTSRegionCacheStruct* pRegion = TShGetRegionCacheItem(pRemote, 1);
    ASSERT_NE(pRegion, nullptr);
    EXPECT_EQ(pRegion->numOfRect, -3);
    // Share 10 arrives when share 9 is already known: it neither replaces the peer nor clears the
    // caches again.
    owner.Receive(Packet(kTSUpdateRegionOrder, Bytes().u32(10).u8(1).u16(0)));
    EXPECT_EQ(owner.clearCacheCalls, 1);
    EXPECT_EQ(pRemote->shareID, 9u);
}

// No memory for a record: the order asserts the record's name and empties
// its slot, so that later orders find no stale item; only the face-name
// cache keeps its old name. Every receiver answers 0.
TEST(TsRcvCacheOrders, NoMemoryEmptiesTheSlot)
{
    // The receivers share this signature, which lets one loop run them all from the table. They
    // take the bare body, without a packet head.
    typedef int32_t (*Handler)(LPTsAsce, const uint8_t*, int32_t, uint32_t);
    typedef const void* (*Held)(tagTShASCEInfo*);
    // bKept says whether slot 3 should still hold its item after the failed order; asserted is the
    // exact text expected from the assertion.
    struct Case {
        const char* name;
        Handler handler;
        std::vector<uint8_t> body;
        const char* asserted;
        Held held;
        bool bKept;
    } const kCases[] = {
        {"region", TShRcvUpdateRegionOrder, Bytes().u32(9).u8(3).u16(1).fill(8, 1), "lpRgn",
         [](tagTShASCEInfo* r) -> const void* { return TShGetRegionCacheItem(r, 3); }, false},
        {"bitmap", TShRcvCacheBitmapOrder, Bytes().u32(9).u8(0).u16(2).u16(2).u8(8).u32(8).u8(3).u8(0).fill(8, 1),
         "bitmapCache", [](tagTShASCEInfo* r) -> const void* { return TShGetBitmapCacheItem(r, 0, 3); }, false},
        {"colour table", TShRcvCacheColorTableOrder, Bytes().u32(9).u8(3).u16(1).fill(3, 1), "colorTableCache",
         [](tagTShASCEInfo* r) -> const void* { return TShGetColorTableCacheItem(r, 3); }, false},
        {"mono pointer", TShRcvUpdateMonoPointer, Bytes().u32(9).u8(3).u16(0).u16(0).u16(1).u16(1).fill(8, 0),
         "pointerCache", [](tagTShASCEInfo* r) -> const void* { return TShGetMonoPointerCacheItem(r, 3); }, false},
        {"colour pointer", TShRcvUpdateColorPointer, Bytes().u32(9).u8(3).u16(0).u16(0).u16(1).u16(1).fill(8, 0),
         "pointerCache", [](tagTShASCEInfo* r) -> const void* { return TShGetColorPointerCacheItem(r, 3); }, false},
        {"string", TShRcvUpdateString, Bytes().u32(9).u8(3).u16(1).u16('a'), "stringCache",
         [](tagTShASCEInfo* r) -> const void* { return TShGetStringCacheItem(r, 3); }, false},
        {"face name", TShRcvUpdateFontFaceName, Bytes().u32(9).u8(3).u16(1).u16('a'), "stringCache",
         [](tagTShASCEInfo* r) -> const void* { return TShGetFontFaceNameCacheItem(r, 3); }, true},
        {"advances", TShRcvUpdateDeltaX, Bytes().u32(9).u8(3).u16(1).u16(5), "deltaXCache",
         [](tagTShASCEInfo* r) -> const void* { return TShGetDeltaXCacheItem(r, 3); }, false},
    };
    Owner owner;
    owner.KnowPeer(9);
    tagTShASCEInfo* pRemote = &owner.asce.g_remoteASCEInfo;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int32_t nLen = int32_t(c.body.size());
        // The first call has memory and fills slot 3. Only then does an empty slot after the
        // second call prove that the item was removed, and not that it was never there.
        EXPECT_EQ(c.handler(&owner.asce, c.body.data(), nLen, 0), 0);
        ASSERT_NE(c.held(pRemote), nullptr);
        // Both replacements answer null for every request. They capture nothing, as a lambda must
        // to convert to a plain function pointer.
        TShPSetMemoryFunctions([](uint32_t) -> void* { return nullptr; },
                               [](void*, uint32_t) -> void* { return nullptr; });
        const int32_t result = c.handler(&owner.asce, c.body.data(), nLen, 0);
        // Put back before anything is checked, since the next case's first call needs memory
        // again. That is why the result waits in a variable.
        TShPSetMemoryFunctions(nullptr, nullptr);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(LastAssertedTexts(1), std::vector<std::string>{c.asserted});
        EXPECT_EQ(c.held(pRemote) != nullptr, c.bKept);
    }
}

}  // namespace

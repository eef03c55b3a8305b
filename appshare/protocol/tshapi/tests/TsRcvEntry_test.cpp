// The receive entry: which blocks are dispatched at once, which wait for
// their group or for cache items, the requests for missing items, the
// cache-back, the ageing of blocks whose item never comes, the signal of an
// emptied queue, the cache-back packet and the peeking walk.
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"

#include <gtest/gtest.h>

using namespace appshare;
using namespace appshare_test;

namespace {


// A group's first block names the group's last one.
std::vector<uint8_t> GroupStart(uint32_t id, uint32_t fire)
{
    return Bytes().u32(id).u16(5).u16(0).u32(fire);
}

// A block whose one packet fills colour slot k: shown once the slot is set.
std::vector<uint8_t> Mark(uint8_t k)
{
    return Packet(kTSCacheColorOrder, Bytes().u32(9).u8(k).u8(k).u8(k).u8(k));
}

// A cache-back block: the bitmap for unified slot `index`, defined by `pdu`.
std::vector<uint8_t> CacheBack(uint32_t pdu, uint16_t index)
{
    return Packet(kTSNewCacheBitmapOrder, Bytes().u32(9).u16(index).u32(pdu).u8(5).u16(1).u16(1).u8(32).u32(4).u8(0).u32(0xAABBCCDD));
}

class TsRcvEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner.KnowPeer(9);
        ClearTraces();
    }
    bool Shown(uint8_t k) { return static_cast<uint8_t*>(CacheGetItem(&owner.asce.g_remoteASCEInfo.colorCache, k))[0] == k; }
    int Queued() { return owner.asce.g_rcvState.m_PendingPduList.GetCount(); }

    Owner owner;
};

TEST_F(TsRcvEntryTest, BlocksWithoutAnOptionHeaderGoStraightThrough)
{
    EXPECT_EQ(owner.Receive(Mark(1), Bytes().u32(1).u8(0)), 0);
    EXPECT_TRUE(Shown(1));
    EXPECT_EQ(owner.asce.g_rcvState.m_bIsASPPdu, 0u);
    EXPECT_EQ(owner.Receive(Mark(2)), 0);
    EXPECT_TRUE(Shown(2));
    EXPECT_EQ(Queued(), 0);
    EXPECT_TRUE(owner.consoles.empty());
}

// Option types and what becomes of their blocks outside any group.
TEST_F(TsRcvEntryTest, OptionTypesDispatchQueueOrDrop)
{
    struct Case {
        const char* name;
        uint16_t type;
        bool shown;
        int32_t result;
    } const kCases[] = {
        {"defines cache items", 1, true, 0}, {"key frame", 2, false, 0},  {"update", 3, true, 0},
        {"group marker", 5, false, 0},       {"6", 6, true, 0},           {"10", 10, true, 0},
        {"11", 11, true, 0},                 {"12 without a group", 12, true, 1}, {"13", 13, true, 1},
        {"unnamed", 300, true, 0},
    };
    uint8_t k = 10;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ++k;
        EXPECT_EQ(owner.Receive(Mark(k), Opt(1000 + k, c.type)), c.result);
        EXPECT_EQ(Shown(k), c.shown);
        EXPECT_EQ(owner.asce.g_rcvState.m_bIsASPPdu, 1u);
        EXPECT_EQ(Queued(), 0);
    }
    // Queued types (3, 11, 300) empty the queue through their group end:
    // one signal each.
    EXPECT_EQ(owner.consoles, (std::vector<std::pair<uint32_t, uint16_t>>(3, {0, 0})));
}

TEST_F(TsRcvEntryTest, GroupIsShownWhenItsLastBlockArrives)
{
    owner.Receive({}, GroupStart(100, 103));
    owner.Receive(Mark(1), Opt(101, 3));
    owner.Receive(Mark(2), Opt(102, 12));
    EXPECT_FALSE(Shown(1));
    EXPECT_FALSE(Shown(2));
    EXPECT_EQ(Queued(), 2);
    // Blocks that define cache items do not wait for the group.
    owner.Receive(Mark(3), Opt(103, 1));
    EXPECT_TRUE(Shown(3));
    EXPECT_EQ(owner.asce.g_rcvState.m_dwFirePduID, 0u);
    // The next group end shows what waited, in order, and signals once.
    owner.Receive(Mark(4), Opt(104, 3));
    EXPECT_TRUE(Shown(1) && Shown(2) && Shown(4));
    EXPECT_EQ(Queued(), 0);
    EXPECT_EQ(owner.consoles.size(), 1u);
}

TEST_F(TsRcvEntryTest, KeyFrameClosesAnOpenGroup)
{
    owner.Receive({}, GroupStart(200, 299));
    owner.Receive(Mark(1), Opt(201, 3));
    EXPECT_FALSE(Shown(1));
    owner.Receive(Mark(2), Opt(202, 2));
    EXPECT_TRUE(Shown(1));
    EXPECT_FALSE(Shown(2));
    EXPECT_EQ(owner.consoles.size(), 1u);
}

// A block that references a missing item waits; one request per item; the
// cache-back (type 4 or 0xFFFE) fills the slot and lets the group through.
TEST_F(TsRcvEntryTest, MissingItemIsRequestedOnceAndCacheBackReleasesTheGroup)
{
    for (uint16_t cacheBackType : {uint16_t(4), uint16_t(0xFFFE)}) {
        SCOPED_TRACE(cacheBackType);
        Owner o;
        o.KnowPeer(9);
        ClearTraces();
        const auto shown = [&](uint8_t k) {
            return static_cast<uint8_t*>(CacheGetItem(&o.asce.g_remoteASCEInfo.colorCache, k))[0] == k;
        };
        // References of identifier 0 or of the block itself are never asked for.
        o.Receive(Mark(1), Opt(10, 0, {{0, 3}, {10, 4}, {555, 7}}));
        o.Receive(Mark(2), Opt(11, 0, {{555, 7}}));
        EXPECT_EQ(o.cacheRequests, (Refs{{555, 7}}));
        EXPECT_FALSE(shown(1));
        EXPECT_FALSE(shown(2));
        EXPECT_TRUE(Traced("______________CHECK CACHE FAILED CPDUID=555, && CIDX=7,________Request?_____"));
        EXPECT_TRUE(o.consoles.empty());

        // Both blocks wait, each behind its group end.
        EXPECT_EQ(o.asce.g_rcvState.m_PendingPduList.GetCount(), 4);
        o.Receive(CacheBack(555, 7), Opt(555, cacheBackType));
        EXPECT_EQ(CacheGetItemPduId(&o.asce.g_remoteASCEInfo.unifiedCache, 7), 555u);
        EXPECT_TRUE(shown(1));
        EXPECT_TRUE(shown(2));
        EXPECT_EQ(o.consoles.size(), 1u);
        EXPECT_TRUE(Traced("CacheBackPID=555"));
        EXPECT_EQ(Traced(" PduType=0xfffe received!! Changed to TS_OPTIONPDUTYPE_CACHEBACK"), cacheBackType == 0xFFFE);
    }
}

TEST_F(TsRcvEntryTest, PresentItemIsNotRequested)
{
    owner.Receive(CacheBack(77, 3));
    owner.Receive(Mark(1), Opt(20, 0, {{77, 3}}));
    EXPECT_TRUE(owner.cacheRequests.empty());
    EXPECT_TRUE(Shown(1));
    EXPECT_EQ(TShareCheckCacheExist(&owner.asce, 77, 3), 1);
    EXPECT_EQ(TShareCheckCacheExist(&owner.asce, 78, 3), 0);
}

TEST_F(TsRcvEntryTest, CacheBackWithoutDataIsTraced)
{
    owner.Receive({}, Opt(444, 0xFFFE));
    EXPECT_TRUE(Traced("___NOT found TS_OPTIONPDUTYPE_CACHEBACK CPDUID=444, ___"));
    // A block with a negative length is split (finding nothing), not traced.
    ClearTraces();
    const std::vector<uint8_t> block = Mark(1), option = Opt(445, 4);
    TShRcvConnectDataCallBack(&owner.asce, block.data(), -1, option.data(), int32_t(option.size()));
    EXPECT_FALSE(Traced("___NOT found TS_OPTIONPDUTYPE_CACHEBACK CPDUID=445, ___"));
    EXPECT_TRUE(Traced("CacheBackPID=445"));
}

// An item that never comes back holds its group until group ends have aged
// the waiting block past 50; the group is then shown with the loss traced.
TEST_F(TsRcvEntryTest, LostCacheBackStopsHoldingAfterAgeFifty)
{
    owner.Receive(Mark(1), Opt(30, 0, {{900, 9}}));
    EXPECT_EQ(owner.cacheRequests.size(), 1u);
    for (int i = 0; i < 50; ++i)
        owner.Receive(Bytes().raw(Mark(2)), Opt(31 + i, 3));
    EXPECT_FALSE(Shown(1));
    EXPECT_FALSE(Shown(2));
    EXPECT_TRUE(owner.consoles.empty());
    ClearTraces();
    owner.Receive(Mark(3), Opt(81, 3));
    EXPECT_TRUE(Shown(1) && Shown(2) && Shown(3));
    EXPECT_EQ(Queued(), 0);
    EXPECT_EQ(owner.consoles.size(), 1u);
    EXPECT_TRUE(Traced("_!!!__ CACHE BACK LOST __[PDUID=30] <-: [CPDUID=900, CIDX=9] ShowCounter[51]_______________ "));
    EXPECT_EQ(owner.cacheRequests.size(), 1u);
}

// Option data of 6 to 13 bytes holds no whole reference: the block is
// queued without a request or a group-end check, and the next block's group
// end shows it.
TEST_F(TsRcvEntryTest, ShortReferenceListsWaitForTheNextGroupEnd)
{
    uint8_t k = 1;
    for (size_t n = 6; n <= 13; ++n, ++k) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> opt = Bytes().u32(40 + k).u16(0).u16(1).u32(999).u16(1);
        opt.resize(n);
        owner.Receive(Mark(k), opt);
        EXPECT_FALSE(Shown(k));
        EXPECT_EQ(Queued(), k);
    }
    EXPECT_TRUE(owner.cacheRequests.empty());
    EXPECT_TRUE(owner.consoles.empty());
    owner.Receive(Mark(k), Opt(59, 3));
    for (uint8_t i = 1; i <= k; ++i)
        EXPECT_TRUE(Shown(i)) << int(i);
    EXPECT_EQ(owner.consoles.size(), 1u);
    owner.Receive(Mark(k + 1), Bytes().u32(60).u16(0).u16(1).u32(999).u16(1));
    EXPECT_EQ(owner.cacheRequests, (Refs{{999, 1}}));
}

// A shown block stays in the queue, as the entry being split, until its
// packets have run; then it leaves the queue.
TEST_F(TsRcvEntryTest, ShownBlockLeavesTheQueueAfterItsPackets)
{
    struct Seen {
        int queued;
        uint32_t current;
    };
    static std::vector<Seen> seen;
    seen.clear();
    owner.asce.g_pfnRegCallBack.pfnPointerMove = [](LPTsAsce pAsce, uint32_t, TSPoint16) -> uint32_t {
        const TShReceiveState& s = pAsce->g_rcvState;
        seen.push_back({s.m_PendingPduList.GetCount(), s.m_pCurrentShowPdu ? s.m_pCurrentShowPdu->m_dwPduId : 0});
        return 0;
    };
    const std::vector<uint8_t> move = Packet(kTSPointerMovePdu, Bytes().u32(9).u16(1).u16(2));
    owner.Receive({}, GroupStart(100, 102));
    owner.Receive(move, Opt(101, 3));
    owner.Receive(move, Opt(102, 3));
    // Two blocks and the group-end marker while the first runs.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].queued, 3);
    EXPECT_EQ(seen[0].current, 101u);
    EXPECT_EQ(seen[1].queued, 2);
    EXPECT_EQ(seen[1].current, 102u);
    EXPECT_EQ(Queued(), 0);
}

// A second engine's start and end leave the first one's queue alone.
TEST_F(TsRcvEntryTest, EachEngineKeepsItsOwnQueue)
{
    owner.Receive({}, GroupStart(100, 102));
    owner.Receive(Mark(1), Opt(101, 3));
    ASSERT_EQ(Queued(), 1);
    {
        Owner other;
        other.Receive(Mark(1), Opt(5, 3));
    }
    EXPECT_EQ(Queued(), 1);
    owner.Receive(Mark(2), Opt(102, 3));
    EXPECT_TRUE(Shown(1) && Shown(2));
}

// A block queued with a negative length, or without its bytes, waits as an
// empty block and shows nothing; the ageing of a missing queue is skipped.
TEST_F(TsRcvEntryTest, BlocksWithoutBytesWaitEmpty)
{
    owner.Receive({}, GroupStart(100, 103));
    const std::vector<uint8_t> mark = Mark(1);
    const std::vector<uint8_t> opt101 = Opt(101, 3), opt102 = Opt(102, 3);
    EXPECT_EQ(TShRcvConnectDataCallBack(&owner.asce, mark.data(), -1, opt101.data(), int32_t(opt101.size())), 0);
    EXPECT_EQ(TShRcvConnectDataCallBack(&owner.asce, nullptr, 12, opt102.data(), int32_t(opt102.size())), 0);
    ASSERT_EQ(Queued(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const auto* e = static_cast<CTSharePendingPduList*>(owner.asce.g_rcvState.m_PendingPduList[i]);
        EXPECT_EQ(e->m_dwLength, 0u);
        EXPECT_EQ(e->m_pData, nullptr);
    }
    UpdateShowGroupCounter(nullptr, 0, 1, 1);
    owner.Receive(Mark(3), Opt(103, 3));
    EXPECT_FALSE(Shown(1));
    EXPECT_TRUE(Shown(3));
    EXPECT_EQ(Queued(), 0);
}

// The packet that answers a cache request restores slot and defining PDU in
// an engine that never saw the item; one byte less room gives nothing.
TEST_F(TsRcvEntryTest, CachePduDataRestoresTheItemElsewhere)
{
    tagTSBitmapCacheStruct* pItem = tagTSBitmapCacheStruct::Alloc(12);
    pItem->bitmapWidth = 2;
    pItem->bitmapHeight = 2;
    pItem->bitmapBitsPerPixel = 24;
    pItem->compressedFlag = 0;
    for (uint8_t i = 0; i < 12; ++i)
        pItem->bitmapData()[i] = i;
    ASSERT_EQ(CacheSetItem(&owner.asce.g_localASCEInfo.unifiedCache, &pItem, 321), 1);

    std::vector<uint8_t> packet(12 + 64);
    EXPECT_EQ(TShareGetCachePduData(&owner.asce, 4242, 321, packet.data(), uint32_t(packet.size()) - 1), 0u);
    const size_t assertions = LastAssertions(100000).size();
    EXPECT_EQ(TShareGetCachePduData(&owner.asce, 4242, 321, nullptr, uint32_t(packet.size())), 0u);
    EXPECT_EQ(LastAssertions(100000).size(), assertions);
    EXPECT_EQ(TShareGetCachePduData(&owner.asce, 4242, 322, packet.data(), uint32_t(packet.size())), 0u);
    const uint32_t n = TShareGetCachePduData(&owner.asce, 4242, 321, packet.data(), uint32_t(packet.size()));
    ASSERT_EQ(n, 5u + 21u + 12u);
    packet.resize(n);

    Owner fresh(3);
    fresh.Receive(packet);
    EXPECT_EQ(fresh.asce.g_remoteASCEInfo.shareID, 1u);
    EXPECT_EQ(fresh.clearCacheCalls, 1);
    const std::vector<std::string> dump = DumpCaches(fresh.asce.g_remoteASCEInfo);
    EXPECT_EQ(dump.back(), "unifiedCache 321 02000200180c00000000000102030405060708090a0b pdu=4242");

    // An item whose size with the packet's room passes 32 bits gives no
    // packet (nothing is read from its bytes).
    tagTSBitmapCacheStruct* pHuge = tagTSBitmapCacheStruct::Alloc(0);
    pHuge->bitmapSize = 0xFFFFFFF0u;
    ASSERT_EQ(CacheSetItem(&owner.asce.g_localASCEInfo.unifiedCache, &pHuge, 322), 1);
    std::vector<uint8_t> room(12 + 64);
    EXPECT_EQ(TShareGetCachePduData(&owner.asce, 4243, 322, room.data(), uint32_t(room.size())), 0u);
}

int32_t CollectPeek(uint8_t type, intptr_t v1, intptr_t v2, intptr_t v3, intptr_t v4, intptr_t v5, intptr_t v6,
                    intptr_t lParam)
{
    auto* seen = reinterpret_cast<std::vector<std::vector<intptr_t>>*>(lParam);
    seen->push_back({type, v1, v2, v3, v4, v5, v6});
    return type != kTSClearCachePdu;
}

TEST(TsPeekSpecialPdu, WalksJoinDesktopApplicationAndClearCache)
{
    const std::vector<uint8_t> block =
        Join({Packet(kTSAscePdu, Bytes().u32(7).u8(0x12).u8(2).u16(3).u8('a').u8('b').u8(1).u8(2).u8(3)),
              Packet(kTSUpdateLocalInfoPdu, Bytes().u32(7).u16(1024).u16(0xFFFF)),
              Packet(kTSApplicationPdu, Bytes().u32(7).u8(1).u16(5).u8(0)),
              Packet(kTSApplicationPdu, Bytes().u32(7).u8(0).u16(5).u8(1).u8('x')),
              Packet(kTSAscePdu, Bytes().u32(7).u8(0).u8(9).u16(0)),
              Packet(kTSCacheColorOrder, Bytes().u32(7).u8(1).u8(1).u8(1).u8(1)),
              Packet(kTSClearCachePdu, Bytes().u32(7).u8(8)),
              Packet(kTSUpdateLocalInfoPdu, Bytes().u32(7).u16(1).u16(1))});
    std::vector<std::vector<intptr_t>> seen;
    EXPECT_EQ(TShPeekSpecialPDU(CollectPeek, reinterpret_cast<intptr_t>(&seen), block.data(), int32_t(block.size())),
              -1);
    ASSERT_EQ(seen.size(), 4u);
    const intptr_t name = intptr_t(block.data() + 13);
    EXPECT_EQ(seen[0], (std::vector<intptr_t>{1, 7, 0x12, 2, name, 3, name + 2}));
    EXPECT_EQ(seen[1], (std::vector<intptr_t>{2, 7, 1024, -1, 0, 0, 0}));
    EXPECT_EQ(seen[2][1], 7);
    EXPECT_EQ(seen[2][2], 1);
    EXPECT_EQ(*reinterpret_cast<const uint8_t*>(seen[2][3]), 'x');
    EXPECT_EQ(seen[3], (std::vector<intptr_t>{12, 7, 8, 0, 0, 0, 0}));

    // Without a callback nothing is walked into.
    EXPECT_EQ(TShPeekSpecialPDU(nullptr, 0, block.data(), int32_t(block.size())), 0);

    // Bodies shorter than their fixed record, each at the end of its block.
    struct Short {
        uint8_t type;
        size_t size;
    } const kShort[] = {{kTSAscePdu, 7}, {kTSUpdateLocalInfoPdu, 7}, {kTSApplicationPdu, 7}, {kTSClearCachePdu, 4}};
    for (const Short& c : kShort) {
        SCOPED_TRACE(int(c.type));
        seen.clear();
        const std::vector<uint8_t> cut = Packet(c.type, Bytes().u32(7).fill(c.size - 4, 0));
        EXPECT_EQ(TShPeekSpecialPDU(CollectPeek, reinterpret_cast<intptr_t>(&seen), cut.data(), int32_t(cut.size())),
                  0);
        EXPECT_TRUE(seen.empty());
    }

    // A bad head ends the walk with 0 and reaches the owner's trace with no
    // engine given.
    const Owner traced;
    ClearTraces();
    seen.clear();
    const std::vector<uint8_t> bad = Join({Packet(kTSUpdateLocalInfoPdu, Bytes().u32(7).u16(1).u16(1)), Packet(0, {1})});
    EXPECT_EQ(TShPeekSpecialPDU(CollectPeek, reinterpret_cast<intptr_t>(&seen), bad.data(), int32_t(bad.size())), 0);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(Traced("Invalid package is receieved. packet#=0"));
}

}  // namespace

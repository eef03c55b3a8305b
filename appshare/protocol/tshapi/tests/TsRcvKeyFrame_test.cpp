// Receiving the key-frame stream: a screen-update group of a cache bitmap
// and a blit through the receive entry, its replay into a fresh engine, the
// cache check of replayed blits, pattern fills and colour pointers, and RAP
// blits against a numpy model of block storing and pasting.
#include "appshare/protocol/tshapi/TsGlobalCtrl.h"
#include "appshare/protocol/tshapi/TsKeyFramePdu.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvDispatch.h"
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"
#include "appshare/protocol/util/AsCache.h"
#include "appshare/protocol/util/AsCacheSet.h"
#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace appshare;
using namespace appshare_test;

namespace {
namespace keyframe {

constexpr uint32_t kShare = 9;

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

uint32_t OnMemoryBlt(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t l, int16_t t, int16_t w, int16_t h, uint8_t rop,
                     int16_t, int16_t, TSColor, TSColor, int16_t bw, int16_t bh, uint8_t bpp, TSColorRGB* table,
                     int32_t ncolors, uint8_t* data, int16_t nRect, TSRect16* rects, TSColor)
{
    std::ostringstream s;
    s << "MemoryBlt " << l << ' ' << t << ' ' << w << ' ' << h << ' ' << int(rop) << ' ' << bw << 'x' << bh << 'x'
      << int(bpp) << " table " << (table ? OXTestHex(table, size_t(ncolors) * 3) : "null") << ' ' << ncolors << ' '
      << OXTestHex(data, TSRowBytes(uint16_t(bw), bpp) * uint16_t(bh)) << " rects " << nRect << ' ' << (rects ? "list" : "null");
    Log().push_back(s.str());
    return 0;
}

uint32_t OnPatternBlt(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t l, int16_t t, int16_t w, int16_t h, uint8_t rop,
                      TSColor bg, TSColor, TSBrush* brush, int16_t bw, int16_t bh, uint8_t bpp, TSColorRGB* table,
                      uint8_t* data, int16_t nRect, TSRect16* rects, uint8_t extra)
{
    std::ostringstream s;
    s << "PatternBlt " << l << ' ' << t << ' ' << w << ' ' << h << ' ' << int(rop) << " bg " << OXTestHex(&bg, 3)
      << " brush " << int(brush->style) << ' ' << OXTestHex(brush->pattern, 8) << ' ' << bw << bh << int(bpp) << ' '
      << (table ? "table" : "null") << ' ' << (data ? "data" : "null") << " rects " << nRect << ' '
      << (rects ? "list" : "null") << ' ' << int(extra);
    Log().push_back(s.str());
    return 0;
}

uint32_t OnColorPointer(LPTsAsce, uint32_t, TSPoint16 hot, uint16_t w, uint16_t h, uint16_t bits, uint8_t* andMask,
                        uint8_t* xorMask)
{
    std::ostringstream s;
    s << "ColorPointer " << hot.x << ' ' << hot.y << ' ' << w << 'x' << h << 'x' << bits << ' '
      << OXTestHex(andMask, TSRowBytes(w, 1) * h) << ' ' << OXTestHex(xorMask, TSRowBytes(w, bits) * h);
    Log().push_back(s.str());
    return 0;
}

uint32_t OnCreateConsole(LPTsAsce, uint32_t share, uint16_t console)
{
    Log().push_back("CreateConsole " + std::to_string(share) + " " + std::to_string(console));
    return 0;
}

// Type 181: a 2 x 2 24-bit bitmap for unified slot `index`, stored by `pdu`.
std::vector<uint8_t> NewCacheBitmap(uint16_t index, uint32_t pdu)
{
    return Packet(kTSNewCacheBitmapOrder, Bytes().u32(kShare).u16(index).u32(pdu).u8(5).u16(2).u16(2).u8(24).u32(16)
                                              .u8(0)
                                              .raw({1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}));
}

// Type 182 at (64, 0), 2 x 2, rop 0xCC, of unified slot `index` as stored
// by `pdu`, clipped by region 1.
std::vector<uint8_t> NewMemoryBlt(uint16_t index, uint32_t pdu, uint8_t colorTable = 0)
{
    return Packet(kTSNewMemoryBltOrder, Bytes().u32(kShare).u16(0).u16(0).u8(colorTable).u8(5).u16(64).u16(0).u16(2)
                                            .u16(2)
                                            .u8(0xCC)
                                            .u8(0)
                                            .u8(0)
                                            .u16(0)
                                            .u16(0)
                                            .u16(index)
                                            .u32(pdu)
                                            .u8(1));
}

const std::vector<uint8_t> kRegion = Packet(kTSUpdateRegionOrder, Bytes().u32(kShare).u8(1).u16(1).u16(64).u16(0)
                                                                       .u16(66)
                                                                       .u16(2));
const std::string kBlit = "MemoryBlt 64 0 2 2 204 2x2x24 table null 0 01020304050600000708090a0b0c0000 rects 1 list";

class TsRcvKeyFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log().clear();
        ClearTraces();
    }
    // An engine that knows the peer, draws through the log and has region 1.
    void Start(Owner& owner)
    {
        owner.KnowPeer(kShare);
        owner.asce.g_pfnRegCallBack.pfnMemoryBlt = OnMemoryBlt;
        owner.asce.g_pfnRegCallBack.pfnPatternBlt = OnPatternBlt;
        owner.asce.g_pfnRegCallBack.pfnChangeToColorPointer = OnColorPointer;
        owner.asce.g_pfnRegCallBack.pfnCreateConsole = OnCreateConsole;
        owner.Receive(kRegion);
        Log().clear();
    }
};

// 183 opens a group, 181 fills unified slot 5 at once, 182 waits for the
// group, 180 closes it: the blit, then the frame signal.
TEST_F(TsRcvKeyFrame, GroupDrawsItsBlitWhenTheKeyFrameCloses)
{
    struct Block {
        std::vector<uint8_t> data, option;
    };
    const std::vector<Block> blocks = {
        {Packet(kTSUpdateScreenRectOrder, Bytes().u32(kShare)), Bytes().u32(100).u16(5).u16(0).u32(103)},
        {NewCacheBitmap(5, 101), Opt(101, 1)},
        {NewMemoryBlt(5, 101), Bytes().raw(Opt(102, 0, {{101, 5}})).u16(7)},
        {Packet(kTSKeyFrameOrder, Bytes().u32(kShare)), Bytes().raw(Opt(103, 2)).u16(1).u32(102)},
    };
    Owner live;
    Start(live);
    for (size_t i = 0; i < blocks.size(); ++i) {
        live.Receive(blocks[i].data, blocks[i].option);
        if (i == 2) {
            EXPECT_TRUE(Log().empty());
        }
    }
    const std::vector<std::string> expected = {kBlit, "CreateConsole 0 0"};
    EXPECT_EQ(Log(), expected);

    // The same blocks, ascending, into a fresh engine.
    Log().clear();
    Owner replay;
    Start(replay);
    for (const Block& b : blocks)
        replay.Receive(b.data, b.option);
    EXPECT_EQ(Log(), expected);

    // Out of order: the blit arrives before its bitmap and asks for it.
    Log().clear();
    Owner early;
    Start(early);
    early.Receive(blocks[0].data, blocks[0].option);
    early.Receive(blocks[2].data, blocks[2].option);
    EXPECT_EQ(early.cacheRequests, (std::vector<std::pair<uint32_t, uint16_t>>{{101, 5}}));
    EXPECT_TRUE(Log().empty());
}

// With an option header the slot must hold the bitmap of the PDU the blit
// names; without one the blit draws what the slot holds.
TEST_F(TsRcvKeyFrame, ReplayedBlitChecksTheSlotsPdu)
{
    Owner owner;
    Start(owner);
    owner.Receive(NewCacheBitmap(5, 101), Opt(101, 1));
    Log().clear();
    owner.Receive(NewMemoryBlt(5, 999), Opt(150, 3));
    // Nothing drawn; the block still ends its update.
    EXPECT_EQ(Log(), std::vector<std::string>{"CreateConsole 0 0"});
    EXPECT_TRUE(Traced("______________CACHE MISSED! PDUID=150, depend on: CPDUID=999, CIDX=5 ___________"));
    Log().clear();
    owner.Receive(NewMemoryBlt(5, 999));
    EXPECT_EQ(Log(), std::vector<std::string>{kBlit});

    // Colour table 0 means none; another index gives the table and its count.
    Log().clear();
    owner.Receive(Packet(kTSCacheColorTableOrder, Bytes().u32(kShare).u8(3).u16(2).raw({1, 2, 3, 4, 5, 6})));
    owner.Receive(NewMemoryBlt(5, 101, 3));
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_NE(Log()[0].find("table 010203040506 2 "), std::string::npos) << Log()[0];
    // Pixels index the table up to 255 whatever its count: the entries
    // past the two sent are there, black.
    const tagTSColorTableCacheStruct* pEntry = TShGetColorTableCacheItem(TShGetRemoteASCEInfo(&owner.asce, kShare), 3);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry->numOfColors, 2);
    EXPECT_EQ(OXTestHex(pEntry->colorTable() + 1, 3 * 255), "040506" + std::string(254 * 6, '0'));

    // A raw bitmap of another size than its rows, or a missing slot.
    Log().clear();
    ClearTraces();
    owner.Receive(Packet(kTSNewCacheBitmapOrder, Bytes().u32(kShare).u16(6).u32(102).u8(5).u16(2).u16(2).u8(24).u32(15)
                                                     .u8(0)
                                                     .fill(15, 1)));
    owner.Receive(Packet(kTSNewCacheBitmapOrder, Bytes().u32(kShare).u16(8).u32(103).u8(5).u16(2).u16(2).u8(24).u32(17)
                                                     .u8(0)
                                                     .fill(17, 1)));
    owner.Receive(NewMemoryBlt(6, 102));
    owner.Receive(NewMemoryBlt(8, 103));
    owner.Receive(NewMemoryBlt(7, 0));
    owner.Receive(NewMemoryBlt(900, 0));
    EXPECT_TRUE(Log().empty());
    // Outside the cache a slot reads PDU id 0: only another id is a miss.
    owner.Receive(NewMemoryBlt(900, 0), Opt(151, 3));
    owner.Receive(NewMemoryBlt(900, 4), Opt(152, 3));
    EXPECT_FALSE(Traced("______________CACHE MISSED! PDUID=151, depend on: CPDUID=0, CIDX=900 ___________"));
    EXPECT_TRUE(Traced("______________CACHE MISSED! PDUID=152, depend on: CPDUID=4, CIDX=900 ___________"));
    char missing[96];
    std::snprintf(missing, sizeof(missing),
                  "TS_MEMORYBLT_NEWPDU ERROR! NOT FOUND REGION or CACHE  lpBmp=0x00000000, lpRgn=0x%08X",
                  unsigned(uintptr_t(TShGetRegionCacheItem(TShGetRemoteASCEInfo(&owner.asce, kShare), 1))));
    EXPECT_TRUE(Traced(missing)) << missing;
    owner.Receive(Packet(kTSNewMemoryBltOrder, Bytes().u32(kShare).fill(27, 0)));
    EXPECT_TRUE(Traced("Invalid Pdu TS_MEMORYBLT_NEWPDU"));

    // A bitmap for a slot past what the cache can hold is not kept.
    owner.Receive(NewCacheBitmap(6000, 104));
    EXPECT_EQ(CacheGetItemPduId(&owner.asce.g_remoteASCEInfo.unifiedCache, 6000), 0u);

    // A region of no rectangles still gives its list.
    Log().clear();
    owner.Receive(Packet(kTSUpdateRegionOrder, Bytes().u32(kShare).u8(1).u16(0)));
    owner.Receive(NewMemoryBlt(5, 101));
    EXPECT_EQ(Log(), std::vector<std::string>{kBlit.substr(0, kBlit.size() - 6) + "0 list"});
}

// Whether a blit came with an option header is each engine's own: a block
// one engine took with one leaves another engine's blits unchecked.
TEST_F(TsRcvKeyFrame, EachEngineKnowsWhetherItsBlockHadAnOptionHeader)
{
    Owner checked, plain;
    Start(checked);
    Start(plain);
    plain.Receive(NewCacheBitmap(5, 101));
    checked.Receive(NewCacheBitmap(5, 101), Opt(101, 1));
    Log().clear();
    const std::vector<uint8_t> blit = NewMemoryBlt(5, 999);
    TShRcvConnectDataCallBackX(&plain.asce, blit.data(), int32_t(blit.size()), 0);
    EXPECT_EQ(Log(), std::vector<std::string>{kBlit});
}

TEST_F(TsRcvKeyFrame, PatternFillsAndColourPointers)
{
    Owner owner;
    Start(owner);
    const auto pattern = [](uint8_t region) {
        return Packet(kTSNewPatternBltOrder, Bytes().u32(kShare).u16(0).u16(0).u16(1).u16(2).u16(3).u16(4).u8(0xF0)
                                                 .raw({0x10, 0x20, 0x30})
                                                 .raw({0x40, 0x50, 0x60})
                                                 .u8(0)
                                                 .u8(0)
                                                 .u8(3)
                                                 .u8(0)
                                                 .raw({1, 2, 3})
                                                 .raw({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7})
                                                 .u8(0)
                                                 .u8(0)
                                                 .u8(0)
                                                 .u8(region)
                                                 .u8(1));
    };
    owner.Receive(pattern(1));
    owner.Receive(pattern(77));
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "PatternBlt 1 2 3 4 240 bg 102030 brush 3 a0a1a2a3a4a5a6a7 000 null null rects 1 list 1",
                         "PatternBlt 1 2 3 4 240 bg 102030 brush 3 a0a1a2a3a4a5a6a7 000 null null rects -1 null 1",
                     }));
    EXPECT_TRUE(Traced("__TS_PATTERNBLT_ORDER_NEWPDU___MISSED REGION CACHED index pdu->regionIndex=77"));
    // A region of no rectangles still gives its list.
    Log().clear();
    owner.Receive(Packet(kTSUpdateRegionOrder, Bytes().u32(kShare).u8(2).u16(0)));
    owner.Receive(pattern(2));
    EXPECT_EQ(Log(), std::vector<std::string>{
                         "PatternBlt 1 2 3 4 240 bg 102030 brush 3 a0a1a2a3a4a5a6a7 000 null null rects 0 list 1"});

    // 2 x 2 at 8 bits: AND rows of 4 bytes, colour rows of 4 bytes.
    Log().clear();
    ClearTraces();
    const std::vector<uint8_t> head = Bytes().u32(kShare).u16(1).u16(1).u16(2).u16(2);
    owner.Receive(Packet(kTSChangeColorBitsPointerPdu, Bytes().raw(head).u16(8).fill(8, 0xC0).fill(8, 0x0F)));
    owner.Receive(Packet(kTSChangeColorBitsPointerPdu, Bytes().raw(head).u16(8).fill(15, 0xC0)));
    owner.Receive(Packet(kTSChangeColorBitsPointerPdu, Bytes().raw(head).u16(33).fill(64, 0)));
    // 65535 x 65535 at 32 bits asks for 17 GB.
    owner.Receive(Packet(kTSChangeColorBitsPointerPdu, Bytes().u32(kShare).u16(0).u16(0).u16(65535).u16(65535).u16(32)
                                                           .fill(64, 0)));
    EXPECT_EQ(Log(), std::vector<std::string>{"ColorPointer 1 1 2x2x8 c0c0c0c0c0c0c0c0 0f0f0f0f0f0f0f0f"});
    EXPECT_EQ(Traces(), (std::vector<std::string>{"TS_CHANGECOLORBITSPOINTER_PDU Invalid PDU",
                                                  "TS_CHANGECOLORBITSPOINTER_PDU Invalid BPS",
                                                  "TS_CHANGECOLORBITSPOINTER_PDU Invalid PDU"}));
}

struct RapBlock {
    uint8_t state;
    uint32_t slot;
    uint16_t x, y, w, h;
};

// An 8 x 4 bitmap (24 bits unless told) in cache 2, slot 0, drawn at
// (64, 32) by a RAP blit with the given blocks.
std::vector<uint8_t> Rap(const std::vector<uint8_t>& image, const std::vector<RapBlock>& blocks, uint8_t bpp = 24)
{
    Bytes rap;
    rap.u32(kShare).u16(0).u16(0).u8(0).u8(2).u16(64).u16(32).u16(8).u16(4).u8(0xCC).u8(0).u8(0).u16(0).u16(0).u8(0)
        .u8(1)
        .u16(uint16_t(blocks.size()))
        .u32(0);
    for (const RapBlock& b : blocks)
        rap.u8(b.state).u32(b.slot).u16(b.x).u16(b.y).u16(b.w).u16(b.h);
    return Join({Packet(kTSCacheBitmapOrder, Bytes().u32(kShare).u8(2).u16(8).u16(4).u8(bpp).u32(uint32_t(image.size()))
                                                 .u8(0)
                                                 .u8(0)
                                                 .raw(image)),
                 Packet(kTSMemoryBltOrderRAP, rap)});
}

std::vector<uint8_t> Picture(uint8_t seed, size_t size = 24 * 4)
{
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(seed + i * 7);
    return image;
}

// Blocks stored (state 1), pasted (state 2), left alone (state 3, and
// state 2 while blocks are not shown) and refused, against the model.
TEST_F(TsRcvKeyFrame, RapBlitsAgreeWithTheNumpyModel)
{
    Owner owner;
    Start(owner);
    owner.Receive(Packet(kTSUpdateRegionOrder, Bytes().u32(kShare).u8(1).u16(1).u16(64).u16(32).u16(72).u16(36)));
    struct RapCase {
        std::vector<uint8_t> image;
        std::vector<RapBlock> blocks;
        bool show;
        std::vector<std::string> traces;
        uint8_t bpp;
    } const kRaps[] = {
        {Picture(1),
         {{1, 10, 64, 32, 4, 2}, {1, 11, 68, 32, 4, 2}, {1, 12, 64, 34, 4, 2}, {3, 13, 68, 34, 4, 2},
          {1, 14, 66, 33, 4, 4}},
         true,
         {"The cache data is corrupted: 66, 33, 70, 37"},
         24},
        {std::vector<uint8_t>(96, 0),
         {{2, 10, 68, 34, 4, 2}, {2, 11, 64, 32, 4, 2}, {2, 99, 64, 34, 4, 2}, {2, 5000, 68, 32, 4, 2},
          {2, 12, 64, 32, 2, 2}},
         true,
         {"  CIDX=99 NOT FOUND!!!", " CIDX=5000 NOT FOUND!!!", "  CIDX=12 NOT FOUND!!!"},
         24},
        {Picture(50), {{1, 20, 68, 34, 4, 2}, {2, 10, 64, 32, 4, 2}}, false, {}, 24},
        // 4 bits: blocks of half bytes a pixel, 4-byte rows.
        {Picture(3, 16),
         {{1, 30, 64, 32, 4, 2}, {1, 31, 68, 34, 4, 2}},
         true,
         {},
         4},
        {std::vector<uint8_t>(16, 0), {{2, 31, 64, 32, 4, 2}, {2, 30, 68, 34, 4, 2}}, true, {}, 4},
    };
    std::string scenario;
    std::vector<std::string> got;
    for (const RapCase& r : kRaps) {
        Log().clear();
        ClearTraces();
        g_GlobalCtrl.m_bBlockShow = r.show;
        owner.Receive(Rap(r.image, r.blocks, r.bpp));
        g_GlobalCtrl.m_bBlockShow = 1;
        EXPECT_EQ(Traces(), r.traces);
        ASSERT_EQ(Log().size(), 1u);
        const std::string& line = Log()[0];
        got.push_back("image " + line.substr(line.find("null 0 ") + 7, r.image.size() * 2));
        scenario += "rap 8 4 " + std::to_string(r.bpp) + " 64 32 " + std::to_string(r.show) + " " +
                    OXTestHex(r.image.data(), r.image.size()) + "\n";
        for (const RapBlock& b : r.blocks)
            scenario += "block " + std::to_string(b.state) + " " + std::to_string(b.slot) + " " + std::to_string(b.x) +
                        " " + std::to_string(b.y) + " " + std::to_string(b.w) + " " + std::to_string(b.h) + "\n";
    }
    tagCache& unified = owner.asce.g_remoteASCEInfo.unifiedCache;
    for (int32_t i = 0; i < unified.numOfItems; ++i) {
        auto* e = *static_cast<tagTSBitmapCacheStruct**>(CacheGetItem(&unified, i));
        if (!e)
            continue;
        got.push_back("slot " + std::to_string(i) + " " + std::to_string(e->bitmapWidth) + " " +
                      std::to_string(e->bitmapHeight) + " " + OXTestHex(e->bitmapData(), e->bitmapSize));
        EXPECT_EQ(CacheGetItemPduId(&unified, i), 0u);
    }
    const std::string path = OXTestHome() + "/rap_scenario.txt";
    ASSERT_TRUE(OXTestWriteFile(path, scenario.data(), scenario.size()));
    std::string out;
    ASSERT_EQ(OXTestRun("/usr/bin/python3 " + std::string(APPSHARE_TEST_DIR) + "/rap_model.py " + path + " 2>&1", &out),
              0)
        << out;
    std::vector<std::string> model;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);)
        model.push_back(l);
    EXPECT_EQ(got, model);
    // The model saw the blocks do something: the second image is not blank.
    ASSERT_GE(got.size(), 2u);
    EXPECT_NE(got[1], "image " + std::string(192, '0'));
}

// A body shorter than its block list, and a 15-bit bitmap, whose blocks
// are dropped with a trace while the blit is drawn.
TEST_F(TsRcvKeyFrame, RapRefusals)
{
    Owner owner;
    Start(owner);
    owner.Receive(Packet(kTSUpdateRegionOrder, Bytes().u32(kShare).u8(1).u16(1).u16(64).u16(32).u16(72).u16(36)));
    std::vector<uint8_t> cut = Rap(Picture(1), {{1, 10, 64, 32, 4, 2}});
    // One byte short of its block, with a packet size that says so (the
    // RAP packet follows the 117-byte cache-bitmap packet).
    cut.pop_back();
    cut[117 + 1] = uint8_t(5 + 33 + 12);
    Log().clear();
    ClearTraces();
    owner.Receive(cut);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(Traces(), std::vector<std::string>{"Invalid package"});

    ClearTraces();
    // 8 x 4 at 15 bits: rows of 16 bytes.
    const std::vector<uint8_t> rap = Join(
        {Packet(kTSCacheBitmapOrder, Bytes().u32(kShare).u8(2).u16(8).u16(4).u8(15).u32(64).u8(0).u8(0).fill(64, 3)),
         Packet(kTSMemoryBltOrderRAP, Bytes().u32(kShare).u16(0).u16(0).u8(0).u8(2).u16(64).u16(32).u16(8).u16(4)
                                          .u8(0xCC)
                                          .u8(0)
                                          .u8(0)
                                          .u16(0)
                                          .u16(0)
                                          .u8(0)
                                          .u8(1)
                                          .u16(1)
                                          .u32(0)
                                          .u8(1)
                                          .u32(30)
                                          .u16(64)
                                          .u16(32)
                                          .u16(4)
                                          .u16(2))});
    owner.Receive(rap);
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_EQ(Traces(), std::vector<std::string>{"The cache data is corrupted: block 0 of 15 bits per pixel dropped"});
    EXPECT_EQ(*static_cast<void**>(CacheGetItem(&owner.asce.g_remoteASCEInfo.unifiedCache, 30)), nullptr);

    // Slots of the block's shape that hold no rows to paste: a zipped
    // bitmap and a raw one short of its rows. The image stays as it came.
    for (const auto& slot : {std::make_pair(40, 2), std::make_pair(41, 0)}) {
        const uint32_t size = slot.second ? 24 : 10;
        owner.Receive(Packet(kTSNewCacheBitmapOrder, Bytes().u32(kShare).u16(uint16_t(slot.first)).u32(0).u8(5).u16(4)
                                                         .u16(2)
                                                         .u8(24)
                                                         .u32(size)
                                                         .u8(uint8_t(slot.second))
                                                         .fill(size, 0xEE)));
    }
    Log().clear();
    ClearTraces();
    owner.Receive(Rap(Picture(2), {{2, 40, 64, 32, 4, 2}, {2, 41, 68, 32, 4, 2}}));
    EXPECT_EQ(Traces(), (std::vector<std::string>{"  CIDX=40 NOT FOUND!!!", "  CIDX=41 NOT FOUND!!!"}));
    ASSERT_EQ(Log().size(), 1u);
    const std::vector<uint8_t> picture = Picture(2);
    EXPECT_EQ(Log()[0].substr(Log()[0].find("null 0 ") + 7, 96 * 2), OXTestHex(picture.data(), picture.size()));

    // A block whose sizes pass 32 bits drops the blit, whatever its state;
    // one that is good before it has been stored. The record size is
    // checked only for a new block inside the destination: one outside is
    // skipped like any other block there.
    struct Overflow {
        const char* name;
        RapBlock block;
        const char* trace;
        bool drawn;
    } const kOverflows[] = {
        {"block size", {3, 0, 64, 32, 65535, 65535}, "The cache data is corrupted: Data Overflow! 2 ", false},
        {"record size outside", {1, 51, 64, 32, 21846, 65532}, "The cache data is corrupted: 64, 32, 21910, 65564",
         true},
    };
    for (const Overflow& o : kOverflows) {
        SCOPED_TRACE(o.name);
        Log().clear();
        ClearTraces();
        owner.Receive(Rap(Picture(3), {{1, 50, 64, 32, 4, 2}, o.block}));
        EXPECT_EQ(Log().size(), o.drawn ? 1u : 0u);
        EXPECT_EQ(Traces(), std::vector<std::string>{o.trace});
        EXPECT_NE(*static_cast<void**>(CacheGetItem(&owner.asce.g_remoteASCEInfo.unifiedCache, 50)), nullptr);
        EXPECT_EQ(*static_cast<void**>(CacheGetItem(&owner.asce.g_remoteASCEInfo.unifiedCache, 51)), nullptr);
        CacheClear(&owner.asce.g_remoteASCEInfo.unifiedCache, 50);
    }
    // A state-0 block and a hidden state-2 block outside the destination
    // are traced too.
    Log().clear();
    ClearTraces();
    g_GlobalCtrl.m_bBlockShow = 0;
    owner.Receive(Rap(Picture(3), {{0, 0, 70, 32, 4, 2}, {2, 0, 64, 35, 4, 2}}));
    g_GlobalCtrl.m_bBlockShow = 1;
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_EQ(Traces(), (std::vector<std::string>{"The cache data is corrupted: 70, 32, 74, 34",
                                                  "The cache data is corrupted: 64, 35, 68, 37"}));

    // A region of no rectangles still gives its list.
    owner.Receive(Packet(kTSUpdateRegionOrder, Bytes().u32(kShare).u8(1).u16(0)));
    Log().clear();
    owner.Receive(Rap(Picture(4), {}));
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_NE(Log()[0].find(" rects 0 list"), std::string::npos) << Log()[0];
    owner.Receive(Packet(kTSUpdateRegionOrder, Bytes().u32(kShare).u8(1).u16(1).u16(64).u16(32).u16(72).u16(36)));

    // A destination of negative width is no match for a bitmap 65535 wide.
    Log().clear();
    ClearTraces();
    owner.Receive(Join(
        {Packet(kTSCacheBitmapOrder, Bytes().u32(kShare).u8(2).u16(65535).u16(1).u8(8).u32(65536).u8(0).u8(0)
                                         .fill(65536, 3)),
         Packet(kTSMemoryBltOrderRAP, Bytes().u32(kShare).u16(0).u16(0).u8(0).u8(2).u16(64).u16(32).u16(0xFFFF)
                                          .u16(1)
                                          .u8(0xCC)
                                          .u8(0)
                                          .u8(0)
                                          .u16(0)
                                          .u16(0)
                                          .u8(0)
                                          .u8(1)
                                          .u16(0)
                                          .u32(0))}));
    EXPECT_TRUE(Log().empty());

    // A new block for a slot past the cache is not kept (nor lost track of).
    Log().clear();
    ClearTraces();
    owner.Receive(Rap(Picture(4), {{1, 6000, 64, 32, 4, 2}}));
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_TRUE(Traces().empty());
}

}  // namespace keyframe
}  // namespace

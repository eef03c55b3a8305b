// The key-frame stream of the host: the key-frame check over the key-frame
// list (with an injected clock), screen blocks sent, recorded as (run,
// option data) pairs by the host's flush and replayed into viewers, pattern
// fills, and RAP blits whose repeated blocks the viewer pastes from its
// cache.
#include "appshare/protocol/dlc/Dlc.h"
#include "appshare/protocol/tshapi/TsCachePdu.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsImageEngine.h"
#include "appshare/protocol/tshapi/TsKeyFrameList.h"
#include "appshare/protocol/tshapi/TsKeyFramePdu.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvImage.h"
#include "appshare/protocol/tshapi/TsSendCache.h"
#include "appshare/protocol/tshapi/TsSendKeyFrame.h"
#include "appshare/protocol/tshapi/tests/TsHostSupport.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

using namespace appshare;
using namespace appshare_test;

namespace {

std::string Str(const TSRect16& r)
{
    return Call("", r);
}

uint32_t g_now = 0;
uint32_t FakeTick()
{
    return g_now;
}

// The ids of the key frames the host sent (kind-2 records), oldest first.
std::vector<std::vector<uint32_t>> KeyFrames(Host& host)
{
    std::vector<std::vector<uint32_t>> frames;
    for (const SentBlock& b : host.sent) {
        if (b.option.size() < 10 || TSLoadWORD(b.option.data() + 4) != kTSKindKeyFrame)
            continue;
        const uint16_t count = TSLoadWORD(b.option.data() + 8);
        std::vector<uint32_t> ids;
        for (uint16_t i = 0; i < count && 10u + 4 * i + 4 <= b.option.size(); ++i)
            ids.push_back(TSLoadDWORD(b.option.data() + 10 + 4 * i));
        frames.push_back(ids);
    }
    return frames;
}

class TsKeyFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        TShPSetKeyFrameClock(FakeTick);
        g_GlobalCtrl.Initialize();
    }
    void TearDown() override
    {
        TShPSetKeyFrameClock(nullptr);
        g_GlobalCtrl.Initialize();
    }
};

TEST_F(TsKeyFrame, CheckListsTheIdsOfTheScreen)
{
    Host host;
    g_now = 50000;
    // Cache ids the process's id counter does not reach in a test run.
    TShPSet2KeyFrame(&host.asce, 7, kTSKindGridBlock, 101, 900003, 1);
    TShPSet2KeyFrame(&host.asce, 9, kTSKindGridBlock, 102, 900003, 1);
    TShareKeyFrameTimer(&host.asce, 1);
    TShPSet2KeyFrame(&host.asce, 8, kTSKindGroup, 0, 0, 0);
    TShareKeyFrameTimer(&host.asce, 1);
    // The second lists the first too, which ends the blocks before it
    // (its own id comes from the process's counter).
    ASSERT_EQ(host.sent.size(), 2u);
    const uint32_t first = TSLoadDWORD(host.sent[0].option.data());
    auto descending = [](std::vector<uint32_t> ids) {
        std::sort(ids.rbegin(), ids.rend());
        return ids;
    };
    EXPECT_EQ(KeyFrames(host),
              (std::vector<std::vector<uint32_t>>{{900003, 9, 7}, descending({first, 9, 8, 7, 900003})}));
    // The key frame is a type-180 packet, then its record.
    EXPECT_EQ(host.sent[0].data, Packet(kTSKeyFrameOrder, Bytes().u32(7)));

    // Three markers in a row: the last one stays. A key frame with no
    // block since the one before (the second) is not listed again, and the
    // markers around it are one run.
    TShPSet2KeyFrame(&host.asce, 20, kTSKindGroup, 0, 0, 0);
    TShPSet2KeyFrame(&host.asce, 21, kTSKindGroup, 0, 0, 0);
    TShareKeyFrameTimer(&host.asce, 1);
    EXPECT_EQ(KeyFrames(host).back(), descending({first, 21, 9, 7, 900003}));

    // Unforced: nothing within the interval or without a change.
    host.sent.clear();
    TShPSet2KeyFrame(&host.asce, 30, kTSKindPatternFill, 0, 0, 0);
    g_now += 999;
    TShareKeyFrameTimer(&host.asce, 0);
    EXPECT_TRUE(host.sent.empty());
    g_now += 1;
    TShareKeyFrameTimer(&host.asce, 0);
    EXPECT_EQ(KeyFrames(host).size(), 1u);
    g_now += 5000;
    TShareKeyFrameTimer(&host.asce, 0);
    EXPECT_EQ(KeyFrames(host).size(), 1u);

    // Forced with an empty list: nothing.
    TShPClearKeyframeAll(&host.asce);
    host.sent.clear();
    TShareKeyFrameTimer(&host.asce, 1);
    EXPECT_TRUE(host.sent.empty());
}

// The room a key frame needs counts every id of the list before equal ones
// merge ((ids + 8) x 4 bytes). A check that finds less, or no memory for its
// work, writes nothing, and the next unforced one still waits the interval.
TEST_F(TsKeyFrame, CheckWithoutRoomStillMovesTheClock)
{
    Host host;
    g_now = 70000;
    TShPSet2KeyFrame(&host.asce, 7, kTSKindGridBlock, 101, 900003, 1);
    TShPSet2KeyFrame(&host.asce, 9, kTSKindGridBlock, 102, 900003, 1);
    // Two entries of 2 + kDependCount ids each, though only 900003, 9 and 7
    // are written.
    const uint32_t need = (2 * (2 + CTShareKeyFramePduList::kDependCount) + 8) * 4;
    host.asce.g_commDataSizeEx = host.asce.g_commBufferSizeEx - (need - 1);
    TShareKeyFrameTimer(&host.asce, 0);
    host.asce.g_commDataSizeEx = 0;
    EXPECT_TRUE(host.sent.empty());
    TShPSetMemoryFunctions([](uint32_t) -> void* { return nullptr; }, [](void*, uint32_t) -> void* { return nullptr; });
    TShareKeyFrameTimer(&host.asce, 1);
    TShPSetMemoryFunctions(nullptr, nullptr);
    EXPECT_TRUE(host.sent.empty());
    // A key-frame order the buffer refuses (a packet is open there): no
    // record without it, and the list stays marked changed.
    ASSERT_EQ(TShBeginSendDataEx(&host.asce, kTSUpdateScreenRectOrder), 0);
    const int flushes = host.flushes;
    TShareKeyFrameTimer(&host.asce, 1);
    EXPECT_EQ(host.asce.g_commDataSizeEx, kTSPacketHeadSize);
    EXPECT_EQ(host.flushes, flushes);
    EXPECT_EQ(g_bKeyFrameUpdated, 1);
    TShEndSendDataEx(&host.asce);
    TShareClearBufferEx(&host.asce, 0);
    g_now += 999;
    TShareKeyFrameTimer(&host.asce, 0);
    EXPECT_TRUE(host.sent.empty());
    g_now += 1;
    TShareKeyFrameTimer(&host.asce, 0);
    EXPECT_EQ(KeyFrames(host), (std::vector<std::vector<uint32_t>>{{900003, 9, 7}}));
}

// A list of more entries than 16 bits of ids count: the key frame lists
// every id while they fit a 16-bit count, and none past it.
TEST_F(TsKeyFrame, CheckOfALongList)
{
    Host host;
    const TSRect16 area{0, 0, 1, 1};
    uint32_t id = 1000000;
    const auto enter = [&](int n) {
        for (int i = 0; i < n; ++i, id += 2)
            TShPSet2KeyFrameDrawing(&host.asce, id, kTSKindGridBlock, 101, id + 1, 1, area, 0, nullptr, false, 0, 0);
    };
    enter(16400);
    TShareKeyFrameTimer(&host.asce, 1);
    ASSERT_EQ(KeyFrames(host).size(), 1u);
    EXPECT_EQ(KeyFrames(host)[0].size(), 32800u);
    EXPECT_EQ(KeyFrames(host)[0].front(), id - 1);
    host.sent.clear();
    enter(16400);
    TShareKeyFrameTimer(&host.asce, 1);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(g_bKeyFrameUpdated, 1);
}

TEST_F(TsKeyFrame, ListKeepsTheLatestPerKindAndPosition)
{
    Host host;
    TShPSet2KeyFrame(&host.asce, 1, kTSKindPatternFill, 0, 0, 0);
    TShPSet2KeyFrame(&host.asce, 2, kTSKindPatternFill, 0, 0, 0);
    TShPSet2KeyFrame(&host.asce, 3, kTSKindGridBlock, 203, 10, 4);
    TShPSet2KeyFrame(&host.asce, 4, kTSKindGridBlock, 203, 11, 5);
    TShPSet2KeyFrame(&host.asce, 5, kTSKindGroup, 0, 0, 0);
    TShPSet2KeyFrame(&host.asce, 6, kTSKindGroup, 0, 0, 0);
    EXPECT_EQ(g_GlobalCtrl.m_KeyFramePduList.GetCount(), 4);
    EXPECT_EQ(TShPIsEXISTinKEYFRAME(&host.asce, 203, 11, 5), 1);
    EXPECT_EQ(TShPIsEXISTinKEYFRAME(&host.asce, 203, 10, 4), 0);
    TSRect16 r{};
    EXPECT_EQ(Str(*GetBlockRectFromScreenGridPos(&r, 101, 64, 64)), Str(TSRect16{0, 0, 64, 64}));
    EXPECT_EQ(Str(*GetBlockRectFromScreenGridPos(&r, 203, 64, 64)), Str(TSRect16{128, 64, 192, 128}));
    EXPECT_EQ(TShPSnap2ScreenGridPos(0, 130, 70, 64, 64), 203);
    EXPECT_EQ(TShPSnap2ScreenGridPos(0, 130, 70, 0, 64), 0);
    EXPECT_EQ(TShPSnap2ScreenGridPos(0, 130, 70, 64, 0), 0);
    // A region over block 203 keeps it without its dependency; fills go.
    const TSRect16 over{130, 70, 140, 80};
    EXPECT_EQ(TSRectInRegion(1, &over, &r), 1);
    EXPECT_EQ(TSRectInRegion(1, nullptr, &r), 0);
    EXPECT_EQ(TSRectInRegion(1, &over, nullptr), 0);
    TShReorganizeKeyFrameList(&host.asce, 1, &over, 64, 64);
    EXPECT_EQ(g_GlobalCtrl.m_KeyFramePduList.GetCount(), 3);
    EXPECT_EQ(TShPIsEXISTinKEYFRAME(&host.asce, 203, 11, 5), 0);
    // m_bAllowShowBlock: no group opened.
    g_GlobalCtrl.m_bAllowShowBlock = 1;
    uint8_t* pos = nullptr;
    TSAPI_NewUpdateScreenRect(&host.asce, 50, 50, &pos);
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(host.asce.g_commDataSizeEx, 0u);
    EXPECT_EQ(g_GlobalCtrl.m_KeyFramePduList.GetCount(), 3);
    // The group's marker goes only with its record.
    g_GlobalCtrl.m_bAllowShowBlock = 0;
    const uint32_t marker = kTSPacketHeadSize + TSUpdateScreenRectOrder::GetPDUSize();
    const uint32_t group = marker + kTSPacketHeadSize + TSNewSpecialOptionOrder::GetPDUSize() + 6;
    for (const uint32_t room : {marker, group - 1, group}) {
        SCOPED_TRACE(room);
        Host small(7, 1000000, 24576, 24576, room);
        ASSERT_EQ(TShGetFreeSendBufferSizeEx(&small.asce), room);
        const int32_t entries = g_GlobalCtrl.m_KeyFramePduList.GetCount();
        TSAPI_NewUpdateScreenRect(&small.asce, 50, 49, &pos);
        EXPECT_EQ(small.asce.g_commDataSizeEx, room == group ? group : 0u);
        EXPECT_EQ(pos != nullptr, room == group);
        EXPECT_EQ(g_GlobalCtrl.m_KeyFramePduList.GetCount(), entries + (room == group));
    }

    // Without a place to tell, the group still opens.
    {
        Host open;
        const int32_t entries = g_GlobalCtrl.m_KeyFramePduList.GetCount();
        TSAPI_NewUpdateScreenRect(&open.asce, 60, 60, nullptr);
        EXPECT_EQ(open.asce.g_commDataSizeEx, group);
        EXPECT_EQ(g_GlobalCtrl.m_KeyFramePduList.GetCount(), entries + 1);
    }

    // No memory for an entry: none is entered and the list is not marked
    // changed (those it replaces are gone already).
    g_bKeyFrameUpdated = 0;
    const int32_t before = g_GlobalCtrl.m_KeyFramePduList.GetCount();
    CmFailOneAllocationAfter(0);
    EXPECT_EQ(TShPSet2KeyFrame(&host.asce, 70, kTSKindGroup, 0, 0, 0), nullptr);
    CmFailOneAllocationAfter(1);
    EXPECT_EQ(TShPSet2KeyFrameDrawing(&host.asce, 71, kTSKindGridBlock, 305, 1, 1, TSRect16{0, 0, 8, 8}, 0, nullptr,
                                      true, 0, 0),
              nullptr);
    CmFailAllocationsAfter(-1);
    EXPECT_EQ(g_GlobalCtrl.m_KeyFramePduList.GetCount(), before);
    EXPECT_EQ(g_bKeyFrameUpdated, 0);

    // Blocks drawn at one position stay while they show: the block test
    // answers by the first of them, which a jump still draws.
    TShPClearKeyframeAll(&host.asce);
    const TSRect16 block{128, 64, 192, 128}, half{128, 64, 160, 128};
    TShPSet2KeyFrameDrawing(&host.asce, 60, kTSKindGridBlock, 203, 20, 6, block, 0, nullptr, true, 0, 0);
    TShPSet2KeyFrameDrawing(&host.asce, 61, kTSKindGridBlock, 203, 21, 7, half, 0, nullptr, true, 0, 0);
    EXPECT_EQ(g_GlobalCtrl.m_KeyFramePduList.GetCount(), 2);
    EXPECT_EQ(TShPIsEXISTinKEYFRAME(&host.asce, 203, 20, 6), 1);
    EXPECT_EQ(TShPIsEXISTinKEYFRAME(&host.asce, 203, 21, 7), 0);
    // A block covering both leaves only itself at the position.
    TShPSet2KeyFrameDrawing(&host.asce, 62, kTSKindGridBlock, 203, 22, 8, block, 0, nullptr, true, 0, 0);
    EXPECT_EQ(g_GlobalCtrl.m_KeyFramePduList.GetCount(), 1);
    EXPECT_EQ(TShPIsEXISTinKEYFRAME(&host.asce, 203, 20, 6), 0);
    EXPECT_EQ(TShPIsEXISTinKEYFRAME(&host.asce, 203, 22, 8), 1);
}

// A block coded by the host: its zip stream behind its length, little-endian.
std::vector<uint8_t> ZipBlock(const std::vector<uint8_t>& rows)
{
    uint32_t size = 0;
    TShareSetOwner(&appshare_test::HostHooks());
    uint8_t* z = ZipCompress(rows.data(), uint32_t(rows.size()), &size);
    EXPECT_NE(z, nullptr);
    std::vector<uint8_t> block(rows.size(), 0);
    TSWriteDWORD(block.data(), size);
    std::copy(z, z + size, block.begin() + 4);
    TShFreeMem(z);
    return block;
}

TEST_F(TsKeyFrame, ScreenBlocksRecordedAndReplayed)
{
    Host host;
    const TSRect16 screen{0, 0, 128, 64};
    std::vector<std::vector<uint8_t>> rows;
    std::vector<std::string> expected;
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> r(TSRowBytes(64, 24) * 64);
        for (size_t k = 0; k < r.size(); ++k)
            r[k] = uint8_t((k / 3 % 64) < 32 ? 0x20 * (i + 1) : 0x90);
        rows.push_back(r);
        expected.push_back(Call("memblt", 7, 0, 8, 64 * i, 0, 64, 64, 0xCC, 0, 0, TSColor{}, TSColor{}, 64, 64, 24,
                                ColorTable{0, nullptr}, Span{rows[i].data(), rows[i].size()}, RectList{1, &screen}));
    }
    auto update = [&] {
        for (int i = 0; i < 2; ++i) {
            const std::vector<uint8_t> block = ZipBlock(rows[i]);
            TSAPI_NewMemoryBlt(&host.asce, 0, 8, int16_t(64 * i), 0, 64, 64, 0xCC, 0, 0, i ? 64 : 0, 101 + i, 64,
                               64, 24, nullptr, nullptr, block.data(), 1, &screen, 1, 0, 0, 0);
        }
        TShareKeyFrameTimer(&host.asce, 1);
    };
    update();
    const std::vector<SentBlock> recording = host.sent;
    // Each block's record: its id and kind, then a reference count, the
    // block's PDU id and index and its place (10 bytes).
    int blocks = 0;
    for (const SentBlock& b : recording)
        if (b.option.size() >= 6 && (b.option[4] | b.option[5] << 8) == kTSKindGridBlock) {
            EXPECT_EQ(6u + 10u, b.option.size());
            ++blocks;
        }
    EXPECT_EQ(2, blocks);
    // The first block took the region and opened the one group of the update.
    std::vector<int> firstTypes;
    for (const SentBlock& b : host.sent)
        for (const auto& p : Packets(b.data))
            firstTypes.push_back(p.first);
    EXPECT_EQ(std::count(firstTypes.begin(), firstTypes.end(), int(kTSUpdateScreenRectOrder)), 1);
    EXPECT_EQ(std::count(firstTypes.begin(), firstTypes.end(), int(kTSUpdateRegionOrder)), 1);
    Viewer live;
    ViewerLog().clear();
    ClearTraces();
    live.Take(host);
    EXPECT_EQ(ViewerLog(), expected);
    // Replayed from the recording into a viewer that starts there.
    Viewer replay;
    ViewerLog().clear();
    for (const SentBlock& b : recording)
        replay.Receive(b.data, b.option);
    EXPECT_EQ(ViewerLog(), expected);
    // The same screen again: only the blits, over the cached bitmaps.
    update();
    std::vector<int> types;
    for (const SentBlock& b : host.sent)
        for (const auto& p : Packets(b.data))
            types.push_back(p.first);
    EXPECT_EQ(std::count(types.begin(), types.end(), int(kTSNewCacheBitmapOrder)), 0);
    EXPECT_EQ(std::count(types.begin(), types.end(), int(kTSNewMemoryBltOrder)), 2);
    ViewerLog().clear();
    live.Take(host);
    EXPECT_EQ(ViewerLog(), expected);
}

// A block whose coded pixels were zeroed on the way is not drawn, and the
// count of bitmaps that could not be drawn tells the owner so; the same
// block whole draws and counts nothing.
TEST_F(TsKeyFrame, ABlockThatDoesNotDecodeIsCounted)
{
    const TSRect16 screen{0, 0, 64, 64};
    std::vector<uint8_t> rows(TSRowBytes(64, 24) * 64);
    for (size_t k = 0; k < rows.size(); ++k)
        rows[k] = uint8_t(k * 7 + k / 191);
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "zeroed" : "whole");
        Host host;
        const std::vector<uint8_t> block = ZipBlock(rows);
        TSAPI_NewMemoryBlt(&host.asce, 0, 8, 0, 0, 64, 64, 0xCC, 0, 0, 0, 101, 64, 64, 24, nullptr, nullptr,
                           block.data(), 1, &screen, 1, 0, 0, 0);
        TShareKeyFrameTimer(&host.asce, 1);
        if (damaged) {
            // The zip stream of the cache order: its middle zeroed.
            for (SentBlock& b : host.sent) {
                size_t at = 0;
                for (const auto& p : Packets(b.data)) {
                    if (p.first == kTSNewCacheBitmapOrder)
                        std::fill(b.data.begin() + long(at + 5 + 21 + p.second.size() / 3),
                                  b.data.begin() + long(at + 5 + 21 + p.second.size() / 2), uint8_t(0));
                    at += 5 + p.second.size();
                }
            }
        }
        Viewer viewer;
        ViewerLog().clear();
        const uint32_t before = TShUndrawableBitmaps();
        viewer.Take(host);
        const bool drawn = std::any_of(ViewerLog().begin(), ViewerLog().end(),
                                       [](const std::string& l) { return l.rfind("memblt", 0) == 0; });
        EXPECT_EQ(drawn, !damaged);
        EXPECT_EQ(TShUndrawableBitmaps() - before, damaged ? 1u : 0u);
    }
}

// What a viewer's memory blit callback drew: the bitmap of each blit.
std::vector<std::vector<uint8_t>>& DrawnBitmaps()
{
    static std::vector<std::vector<uint8_t>> drawn;
    return drawn;
}

uint32_t KeepMemoryBlt(LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, int16_t, int16_t, int16_t, uint8_t, int16_t,
                       int16_t, TSColor, TSColor, int16_t w, int16_t h, uint8_t bpp, TSColorRGB*, int32_t,
                       uint8_t* data, int16_t, TSRect16*, TSColor)
{
    DrawnBitmaps().push_back(bpp == 24 && data ? std::vector<uint8_t>(data, data + TSRowBytes(w, 24) * h)
                                               : std::vector<uint8_t>());
    return 0;
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double se = 0;
    for (size_t i = 0; i < a.size(); ++i)
        se += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / se);
}

// Screen blocks coded for the key-frame stream in the mode and quality of
// the engine's picture setting: DLC of the true-colour mode (lossy at the
// default quality 35, lossless at quality 100 of setting 9), of the
// 256-colour mode for the palette settings 3 and 1 (the pixels drawn are
// colours of the encoder's palette), and flat blocks zipped exactly.
TEST_F(TsKeyFrame, ScreenBlocksCodedInTheEnginesModeAndQuality)
{
    Host host;
    Viewer viewer;
    viewer.asce.g_pfnRegCallBack.pfnMemoryBlt = KeepMemoryBlt;
    const TSRect16 screen{0, 0, 1024, 768};
    const uint64_t stride = TSRowBytes(64, 24);
    std::vector<uint8_t> smooth(stride * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &smooth[size_t(y) * stride + 3 * size_t(x)];
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 4);
            p[2] = uint8_t(128 + (x + y) / 2);
        }
    std::vector<uint8_t> flat(stride * 64, 0x60);
    std::set<uint32_t> palette;
    for (int i = 0; i < 256; ++i)
        palette.insert(DLCGetClrTable(12)[i] & 0xFFFFFF);
    struct Case {
        const char* name;
        uint16_t bitmapID;
        uint8_t pictureQuality;
        const std::vector<uint8_t>* rows;
        uint8_t flag;
        double minPsnr;  // against the block; 0: palette colours only
    } const kCases[] = {
        {"DLC at the default quality", 24, 0, &smooth, kTSBitmapDlc, 30},
        {"DLC at quality 100", 24, 9, &smooth, kTSBitmapDlc, 99},
        {"the 256-colour setting", 24, 3, &smooth, kTSBitmapDlc, 0},
        {"the 16-colour setting", 24, 1, &smooth, kTSBitmapDlc, 0},
        {"a flat block zipped", 8, 0, &flat, kTSBitmapZip, 99},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        host.asce.g_pictureQuality = c.pictureQuality;
        host.sent.clear();
        DrawnBitmaps().clear();
        // New pixels each time, also in the palette's colours: never a
        // cache hit.
        std::vector<uint8_t> bits = *c.rows;
        std::fill(bits.begin(), bits.begin() + 24, uint8_t(n * 60));
        uint16_t bitmapID = c.bitmapID;
        const std::vector<uint8_t> coded = TShCodeScreenBlock(&host.asce, &bitmapID, 64, 64, bits.data());
        ASSERT_FALSE(coded.empty());
        TSAPI_NewMemoryBlt(&host.asce, 0, bitmapID, int16_t(64 * n), 0, 64, 64, 0xCC, 0, 0, 0, 101 + n, 64, 64, 24,
                           nullptr, nullptr, coded.data(), 1, &screen, 1, 0, 0, 0);
        ++n;
        // The host ends each screen update with a key frame, which shows
        // the update's group at the viewer.
        TShareKeyFrameTimer(&host.asce, 1);
        std::vector<uint8_t> flags;
        for (const SentBlock& b : host.sent)
            for (const auto& p : Packets(b.data))
                if (p.first == kTSNewCacheBitmapOrder)
                    flags.push_back(p.second[20]);
        EXPECT_EQ(flags, std::vector<uint8_t>{c.flag});
        viewer.Take(host);
        ASSERT_EQ(DrawnBitmaps().size(), 1u);
        const std::vector<uint8_t>& got = DrawnBitmaps()[0];
        ASSERT_EQ(got.size(), bits.size());
        if (c.minPsnr > 0) {
            EXPECT_GE(Psnr(got, bits), c.minPsnr);
            continue;
        }
        int outside = 0;
        for (uint64_t y = 0; y < 64; ++y)
            for (uint64_t x = 0; x < 64; ++x) {
                const uint8_t* q = &got[y * stride + 3 * x];
                outside += !palette.count(uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0]);
            }
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(TsKeyFrame, PatternFillsOfTheKeyFrameStream)
{
    Host host;
    Viewer viewer;
    TSBrush brush{};
    brush.style = 2;
    const TSRect16 clip{0, 0, 10, 10};
    for (int i = 0; i < 2; ++i)
        TSAPI_NewPatternBlt(&host.asce, 0, 0, 1, 2, 3, 4, 0xF0, TSColor{1, 2, 3}, TSColor{4, 5, 6}, &brush, 0, 0, 0,
                            nullptr, nullptr, 1, &clip, 0);
    EXPECT_EQ(g_GlobalCtrl.m_KeyFramePduList.GetCount(), 2);  // the region (kind 8) and one fill (kind 10)
    // A null brush goes as the all-zero one; a block without its data sends
    // nothing at all.
    TSAPI_NewPatternBlt(&host.asce, 0, 0, 1, 2, 3, 4, 0xF0, TSColor{1, 2, 3}, TSColor{4, 5, 6}, nullptr, 0, 0, 0,
                        nullptr, nullptr, 1, &clip, 0);
    const uint32_t filled = host.asce.g_commDataSizeEx;
    TSAPI_NewMemoryBlt(&host.asce, 0, 0, 0, 0, 8, 8, 0xCC, 0, 0, 0, 101, 8, 8, 24, nullptr, nullptr, nullptr, 1, &clip,
                       1, 0, 0, 0);
    EXPECT_EQ(host.asce.g_commDataSizeEx, filled);
    HandleFlushTShareBuffer(&host.asce);
    ViewerLog().clear();
    viewer.Take(host);
    const std::string fill = Call("patblt", 7, 0, 0, 1, 2, 3, 4, 0xF0, TSColor{1, 2, 3}, TSColor{4, 5, 6}, &brush, 0,
                                  0, 0, ColorTable{0, nullptr}, Span{nullptr, 0}, RectList{1, &clip}, 0);
    const TSBrush zero{};
    const std::string zeroFill = Call("patblt", 7, 0, 0, 1, 2, 3, 4, 0xF0, TSColor{1, 2, 3}, TSColor{4, 5, 6}, &zero,
                                      0, 0, 0, ColorTable{0, nullptr}, Span{nullptr, 0}, RectList{1, &clip}, 0);
    EXPECT_EQ(ViewerLog(), (std::vector<std::string>{fill, fill, zeroFill}));
}

// A fill whose region, order or record does not go writes nothing after
// it: no order naming a region the viewer never got, no record behind a
// refused order, no list entry for a record that did not go.
TEST_F(TsKeyFrame, FillsStopAtAPartThatDidNotGo)
{
    std::vector<TSRect16> rects;
    for (int16_t i = 0; i < 100; ++i)
        rects.push_back(TSRect16{i, 0, int16_t(i + 1), 10});
    const uint32_t order = kTSPacketHeadSize + TSNewPatternBltOrder::GetPDUSize();
    const uint32_t record = kTSPacketHeadSize + TSNewSpecialOptionOrder::GetPDUSize() + 2;
    uint32_t region = 0;
    {
        Host measure;
        TSAPI_NewUpdateRegion(&measure.asce, 1, rects.data(), kTSKindFillRegion);
        region = measure.asce.g_commDataSizeEx;
        g_GlobalCtrl.Initialize();
    }
    struct Case {
        const char* name;
        int16_t numOfRect;
        uint32_t room;
        uint32_t written;
        int32_t entries;
    } const kCases[] = {
        {"a region that does not fit", 100, order + record, 0, 0},
        {"an order that does not fit", 1, region + order - 1, region, 1},
        {"a record that does not fit", 1, region + order + record - 1, region + order, 1},
        {"all of it", 1, region + order + record, region + order + record, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_GlobalCtrl.Initialize();
        Host host(7, 1000000, 24576, 24576, c.room);
        TSAPI_NewPatternBlt(&host.asce, 0, 0, 0, 0, 10, 10, 0xF0, TSColor{1, 2, 3}, TSColor{4, 5, 6}, nullptr, 0, 0,
                            0, nullptr, nullptr, c.numOfRect, rects.data(), 0);
        EXPECT_EQ(host.asce.g_commDataSizeEx, c.written);
        EXPECT_EQ(g_GlobalCtrl.m_KeyFramePduList.GetCount(), c.entries);
    }
}

// Rows of a w x h block of one colour with a mark of another in its top
// left corner, seed choosing both.
std::vector<uint8_t> MarkedRows(uint16_t w, uint16_t h, int seed)
{
    std::vector<uint8_t> rows(TSRowBytes(w, 24) * h, 0);
    for (uint16_t y = 0; y < h; ++y)
        for (uint16_t x = 0; x < w; ++x) {
            uint8_t* p = rows.data() + (h - 1 - y) * TSRowBytes(w, 24) + 3 * x;
            const bool mark = x < 8 && y < 8;
            p[0] = uint8_t(mark ? 255 - seed * 20 : seed * 20);
            p[1] = uint8_t(mark ? seed * 7 : 100 + seed);
            p[2] = uint8_t(seed * 13);
        }
    return rows;
}

// A block of negative size, or whose colour table, bitmap, order or record
// does not go, writes nothing after it: no order naming a slot the viewer
// never got, no record behind a refused order, no list entry for a record
// that did not go.
TEST_F(TsKeyFrame, BlocksStopAtAPartThatDidNotGo)
{
    const TSRect16 screen{0, 0, 64, 64};
    std::vector<TSColorRGB> table(256, TSColorRGB{1, 2, 3});
    const std::vector<uint8_t> rows24 = ZipBlock(MarkedRows(8, 8, 1));
    const std::vector<uint8_t> rows8 = ZipBlock(std::vector<uint8_t>(64, 5));
    std::vector<TSRect16> strips;
    for (int16_t i = 0; i < 100; ++i)
        strips.push_back(TSRect16{i, 0, int16_t(i + 1), 8});
    // With grid width 0 the block opens its update with its clip region.
    const auto blit = [&](Host& host, int16_t width, uint8_t bpp, int32_t gridCX = 64, int16_t numOfRect = 1) {
        TSAPI_NewMemoryBlt(&host.asce, 0, 8, 0, 0, width, 8, 0xCC, 0, 0, gridCX, 101, 8, 8, bpp, table.data(),
                           nullptr, bpp == 8 ? rows8.data() : rows24.data(), numOfRect,
                           numOfRect == 1 ? &screen : strips.data(), 1, 0, 0, 0);
    };
    struct Case {
        const char* name;
        int16_t width;
        uint8_t bpp;
        uint32_t room;
        int32_t gridCX;
        int16_t numOfRect;
    } const kCases[] = {
        {"a negative width", -1, 24, 1000000, 64, 1},
        {"a colour table that does not fit", 8, 8, 600, 64, 1},
        {"a region that does not fit", 8, 24, 600, 0, 100},
        {"a bitmap that does not fit", 8, 24, 100, 64, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_GlobalCtrl.Initialize();
        Host host(7, 1000000, 24576, 24576, c.room);
        blit(host, c.width, c.bpp, c.gridCX, c.numOfRect);
        EXPECT_EQ(host.asce.g_commDataSizeEx, 0u);
        EXPECT_TRUE(host.sent.empty());
        EXPECT_EQ(g_GlobalCtrl.m_KeyFramePduList.GetCount(), 0);
    }
    // The same block again, its bitmap cached: the order or its record
    // does not fit.
    const uint32_t order = kTSPacketHeadSize + TSNewMemoryBltOrder::GetPDUSize();
    const uint32_t record = kTSPacketHeadSize + TSNewSpecialOptionOrder::GetPDUSize() + 10;
    for (const uint32_t room : {order - 1, order + record - 1, order + record}) {
        SCOPED_TRACE(room);
        g_GlobalCtrl.Initialize();
        Host host;
        blit(host, 8, 24);
        HandleFlushTShareBuffer(&host.asce);
        const uint32_t listed = TShPLatestKeyFramePduId(kTSKindGridBlock);
        const uint32_t filled = host.asce.g_commBufferSizeEx - room;
        host.asce.g_commDataSizeEx = filled;
        blit(host, 8, 24);
        EXPECT_EQ(host.asce.g_commDataSizeEx - filled, room == order - 1 ? 0 : room == order + record ? room : order);
        // Listed only when its record went (covering the first one whole).
        EXPECT_EQ(TShPLatestKeyFramePduId(kTSKindGridBlock) != listed, room == order + record);
        host.asce.g_commDataSizeEx = 0;
    }
}

// A key frame redraws every area as it stands, whatever came after the key
// frame before it: fills of other areas, blocks covered by fills and fills
// covered by blocks, fills under a clip region that changed since, odd-size
// edge blocks. A jump past the last key frame (its PDUs, then what follows)
// shows what playing straight through shows; what nothing shows any more
// leaves the list.
TEST_F(TsKeyFrame, KeyFrameRedrawsEveryAreaAsItStands)
{
    constexpr int16_t kW = 232, kH = 100;
    Host host;
    const TSRect16 screen{0, 0, kW, kH};
    bool first = true;
    auto fill = [&](int16_t x, int16_t y, int16_t w, int16_t h, TSColorRGB c, bool hatched = false,
                    TSRect16 clip = TSRect16{0, 0, 8192, 8192}) {
        TSBrush brush{};
        brush.style = hatched ? 2 : 0;
        brush.hatch = hatched ? 5 : 0;
        brush.color = c;
        TSAPI_NewPatternBlt(&host.asce, 0, 0, x, y, w, h, 0xF0, TSColor{9, 9, 9}, TSColor{}, &brush, 0, 0, 0, nullptr,
                            nullptr, 1, &clip, 0);
    };
    auto block = [&](int16_t x, int16_t y, int16_t w, int16_t h, int seed) {
        const std::vector<uint8_t> coded = ZipBlock(MarkedRows(uint16_t(w), uint16_t(h), seed));
        TSAPI_NewMemoryBlt(&host.asce, 0, 8, x, y, w, h, 0xCC, 0, 0, first ? 0 : 64,
                           101 + (y / 64) * 100 + x / 64, w, h, 24, nullptr, nullptr, coded.data(), 1, &screen, 1, 0,
                           0, 0);
        first = false;
    };
    auto update = [&](std::function<void()> draw) {
        first = true;
        draw();
        TShareKeyFrameTimer(&host.asce, 1);
    };
    update([&] {
        fill(0, 0, kW, kH, {128, 128, 128});
        block(0, 0, 64, 64, 1);
        block(64, 0, 64, 64, 2);
        block(128, 0, 64, 64, 3);
        block(192, 0, 40, 64, 4);
        block(0, 64, 64, 36, 5);
        block(192, 64, 40, 36, 6);
    });
    update([&] {
        fill(10, 70, 50, 20, {255, 0, 0});
        fill(70, 10, 40, 40, {0, 255, 0});
        fill(128, 64, 64, 36, {0, 0, 255}, true);
        fill(64, 64, 64, 36, {0, 128, 128});
    });
    update([&] {
        block(64, 0, 64, 64, 7);
        fill(0, 0, 64, 64, {0, 0, 255});
        fill(130, 0, 60, 60, {255, 255, 0}, false, TSRect16{140, 0, 232, 30});
        block(0, 64, 64, 36, 5);
    });
    fill(200, 80, 20, 10, {255, 0, 255});
    HandleFlushTShareBuffer(&host.asce);
    const std::vector<SentBlock> recording = host.sent;
    const std::vector<size_t> keyFrames = KeyFrameBlocks(recording);
    ASSERT_EQ(keyFrames.size(), 3u);
    Viewer played, jumped;
    ScreenCanvas playedScreen(played, kW, kH), jumpedScreen(jumped, kW, kH);
    for (const SentBlock& b : recording)
        played.Receive(b.data, b.option);
    for (const SentBlock& b : JumpPast(recording, keyFrames.back()))
        jumped.Receive(b.data, b.option);
    EXPECT_EQ(playedScreen.AreasDiffering(jumpedScreen, 8, 8), std::vector<std::string>());
    // The picture is the drawing's: the grey background shows beside the
    // edge blocks' rows nowhere, the first block is blue, the edge block
    // below it its own again.
    EXPECT_EQ(playedScreen.pixels[size_t(20) * kW + 20], jumpedScreen.pixels[size_t(20) * kW + 20]);
    EXPECT_NE(jumpedScreen.pixels[size_t(20) * kW + 20], 0u);

    // Every area drawn again: only the new blocks stay of what draws.
    host.sent.clear();
    update([&] {
        for (int16_t y = 0; y < kH; y += 64)
            for (int16_t x = 0; x < kW; x += 64)
                block(x, y, int16_t(std::min<int>(64, kW - x)), int16_t(std::min<int>(64, kH - y)), 8 + x / 64 + y / 16);
    });
    int drawing = 0;
    for (int32_t i = 0; i < g_GlobalCtrl.m_KeyFramePduList.GetCount(); ++i) {
        const auto* e = static_cast<const CTShareKeyFramePduList*>(g_GlobalCtrl.m_KeyFramePduList[i]);
        drawing += e->IsSameasPduType(kTSKindGridBlock) || e->IsSameasPduType(kTSKindPatternFill) ||
                   e->IsSameasPduType(kTSKindBrushPatternFill);
    }
    EXPECT_EQ(drawing, 8);
}

// A bitmap of few colours, which DLC codes without loss.
std::vector<uint8_t> FewColours(uint16_t w, uint16_t h)
{
    std::vector<uint8_t> rows(TSRowBytes(w, 24) * h, 0);
    for (uint16_t y = 0; y < h; ++y)
        for (uint16_t x = 0; x < w; ++x) {
            uint8_t* p = rows.data() + y * TSRowBytes(w, 24) + 3 * x;
            const int c = (x / 16 + y / 16) % 3;
            p[0] = uint8_t(c == 0 ? 0xFF : 0);
            p[1] = uint8_t(c == 1 ? 0xFF : 0x10);
            p[2] = uint8_t(c == 2 ? 0xFF : 0x20);
        }
    return rows;
}

std::vector<TSRAPBlockCache> RapBlocks(Host& host)
{
    std::vector<TSRAPBlockCache> blocks;
    for (const SentBlock& b : host.sent)
        for (const auto& p : Packets(b.data)) {
            if (p.first != kTSMemoryBltOrderRAP)
                continue;
            TSMemoryBltOrderRAP rap;
            rap.SerializeFrom(p.second.data());
            const uint8_t* at = p.second.data() + TSMemoryBltOrderRAP::GetPDUSize();
            for (uint16_t i = 0; i < rap.blockCacheCount; ++i, at += TSRAPBlockCache::GetSize()) {
                TSRAPBlockCache block;
                block.SerializeFrom(at);
                blocks.push_back(block);
            }
        }
    return blocks;
}

TEST_F(TsKeyFrame, RapBlitListsBlocksAndRepeatsThemFromTheCache)
{
    Host host;
    Viewer viewer;
    std::vector<uint8_t> bitmap = FewColours(200, 140);
    const std::vector<uint8_t> untouched = bitmap;
    const TSRect16 clip{10, 10, 210, 150};
    const std::string drawn = Call("memblt", 7, 0, 0, 10, 10, 200, 140, 0xCC, 0, 0, TSColor{}, TSColor{}, 200, 140,
                                   24, ColorTable{0, nullptr}, Span{bitmap.data(), bitmap.size()}, RectList{1, &clip});
    std::vector<std::vector<std::pair<int, uint32_t>>> sends;
    for (int i = 0; i < 2; ++i) {
        TSAPI_MemoryBltRAP(&host.asce, 0, 0, 10, 10, 200, 140, 0xCC, 0, 0, TSColor{}, TSColor{}, 200, 140, 24,
                           nullptr, bitmap.data(), 1, &clip, 1);
        std::vector<std::pair<int, uint32_t>> listed;
        for (const TSRAPBlockCache& b : RapBlocks(host)) {
            EXPECT_EQ(b.width, 64);
            EXPECT_EQ(b.height, 64);
            listed.emplace_back(b.bCached, b.cacheIndex);
        }
        const std::vector<TSRAPBlockCache> blocks = RapBlocks(host);
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(std::make_pair(blocks[0].x, blocks[0].y), std::make_pair(uint16_t(64), uint16_t(64)));
        EXPECT_EQ(std::make_pair(blocks[1].x, blocks[1].y), std::make_pair(uint16_t(128), uint16_t(64)));
        sends.push_back(listed);
        ViewerLog().clear();
        viewer.Take(host);
        EXPECT_EQ(ViewerLog(), std::vector<std::string>{drawn});
    }
    ASSERT_EQ(sends.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(sends[0][i].first, kTSRAPBlockNew);
        EXPECT_EQ(sends[1][i].first, kTSRAPBlockCached);
        EXPECT_EQ(sends[1][i].second, sends[0][i].second);
    }
    EXPECT_EQ(bitmap, untouched);
}

// Small blits: no whole block, nothing listed; 32 pixels or fewer go raw;
// lossless quality flushes right after the bitmap.
// A RAP blit whose colour table, region or order does not go sends no
// order naming what the viewer never got, and its new blocks leave the
// unified cache again.
TEST_F(TsKeyFrame, RapBlitsStopAtAPartThatDidNotGo)
{
    std::vector<TSRect16> strips;
    for (int16_t i = 0; i < 100; ++i)
        strips.push_back(TSRect16{int16_t(10 + i), 10, int16_t(11 + i), 150});
    const std::vector<uint8_t> bitmap = FewColours(200, 140);
    std::vector<TSColorRGB> table(256, TSColorRGB{1, 2, 3});
    const std::vector<uint8_t> small(TSRowBytes(8, 8) * 4, 7);
    const auto types = [](Host& host) {
        host.Flush();
        std::vector<int> t;
        for (const SentBlock& b : host.sent)
            for (const auto& p : Packets(b.data))
                t.push_back(p.first);
        return t;
    };
    uint32_t total = 0, rap = 0;
    {
        g_GlobalCtrl.Initialize();
        Host measure;
        std::vector<uint8_t> rows = bitmap;
        TSAPI_MemoryBltRAP(&measure.asce, 0, 0, 10, 10, 200, 140, 0xCC, 0, 0, TSColor{}, TSColor{}, 200, 140, 24,
                           nullptr, rows.data(), 1, strips.data(), 1);
        for (const SentBlock& b : measure.sent)
            for (const auto& p : Packets(b.data)) {
                total += uint32_t(kTSPacketHeadSize + p.second.size());
                if (p.first == kTSMemoryBltOrderRAP)
                    rap = uint32_t(kTSPacketHeadSize + p.second.size());
            }
        ASSERT_NE(rap, 0u);
    }
    struct Case {
        const char* name;
        uint8_t bpp;
        int16_t numOfRect;
        uint32_t mainSize;
    } const kCases[] = {
        {"a colour table that does not fit", 8, 1, 300},
        {"a region that does not fit", 24, 100, total - rap + 200},
        {"an order that does not fit", 24, 1, total - 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_GlobalCtrl.Initialize();
        Host host(7, c.mainSize);
        std::vector<uint8_t> rows = c.bpp == 8 ? small : bitmap;
        const int16_t w = c.bpp == 8 ? 8 : 200, h = c.bpp == 8 ? 4 : 140;
        TSAPI_MemoryBltRAP(&host.asce, 0, 0, 10, 10, w, h, 0xCC, 0, 0, TSColor{}, TSColor{}, w, h, c.bpp, table.data(),
                           rows.data(), c.numOfRect, strips.data(), 1);
        const std::vector<int> sent = types(host);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), int(kTSMemoryBltOrderRAP)), 0);
        if (c.bpp == 8) {
            EXPECT_TRUE(sent.empty());
        }
        EXPECT_EQ(g_GlobalCtrl.m_RAPBlockCacheList.GetCount(), 0);
        const tagCache& unified = host.asce.g_localASCEInfo.unifiedCache;
        for (int32_t i = 0; i < unified.numOfItems; ++i)
            EXPECT_EQ(TShSlotRecord<void>(CacheGetItem(&unified, i)), nullptr) << i;
    }
}

TEST_F(TsKeyFrame, RapBlitsWithoutBlocks)
{
    struct Case {
        const char* name;
        int16_t x, y, w, h;
        uint8_t quality;
        uint8_t flag;
        int flushes;
    } const kCases[] = {
        {"narrower than a block", 0, 0, 63, 128, 0, kTSBitmapDlc, 1},
        {"no whole grid block", 10, 10, 100, 100, 0, kTSBitmapDlc, 1},
        {"32 pixels raw", 0, 0, 8, 4, 0, kTSBitmapRaw, 1},
        {"lossless flushes after the bitmap", 0, 0, 8, 8, 9, kTSBitmapDlc, 2},
        // The 16-colour settings code nothing: 256 colours stand in.
        {"16-colour settings", 0, 0, 8, 8, 1, kTSBitmapDlc, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Host host;
        host.asce.g_pictureQuality = c.quality;
        std::vector<uint8_t> bitmap = FewColours(uint16_t(c.w), uint16_t(c.h));
        TSAPI_MemoryBltRAP(&host.asce, 0, 0, c.x, c.y, c.w, c.h, 0xCC, 0, 0, TSColor{}, TSColor{}, c.w, c.h, 24,
                           nullptr, bitmap.data(), 0, nullptr, 1);
        EXPECT_TRUE(RapBlocks(host).empty());
        EXPECT_EQ(host.flushes, c.flushes);
        ASSERT_FALSE(host.sent.empty());
        const auto packets = Packets(host.sent.front().data);
        ASSERT_FALSE(packets.empty());
        TSCacheBitmapOrder order;
        order.SerializeFrom(packets[0].second.data());
        EXPECT_EQ(packets[0].first, kTSCacheBitmapOrder);
        EXPECT_EQ(order.compressedFlag, c.flag);
        EXPECT_EQ(order.cacheId, 2);
    }
}

// The same few colours at any depth (a palette of blue, green and red for
// 4 and 8 bits).
std::vector<uint8_t> FewColoursAt(uint16_t w, uint16_t h, uint8_t bpp)
{
    static const uint8_t kColours[3][4] = {{0xFF, 0x10, 0x20, 0}, {0, 0xFF, 0x20, 0}, {0, 0x10, 0xFF, 0}};
    std::vector<uint8_t> rows(TSRowBytes(w, bpp) * h, 0);
    for (uint16_t y = 0; y < h; ++y)
        for (uint16_t x = 0; x < w; ++x) {
            uint8_t* row = rows.data() + y * TSRowBytes(w, bpp);
            const int c = (x / 16 + y / 16) % 3;
            if (bpp == 4)
                row[x / 2] |= uint8_t(x % 2 ? c : c << 4);
            else if (bpp == 8)
                row[x] = uint8_t(c);
            else
                for (int i = 0; i < bpp / 8; ++i)
                    row[x * (bpp / 8) + i] = kColours[c][i];
        }
    return rows;
}

// A blit of two whole blocks sent twice at each depth: a palette bitmap's
// colour table goes first and the order names it; the second blit pastes
// both blocks and the viewer shows the same picture; only a 32-bit bitmap
// is blanked where it stands.
TEST_F(TsKeyFrame, RapBlitsOfEveryDepth)
{
    std::vector<TSColorRGB> table(256, TSColorRGB{9, 9, 9});
    table[0] = TSColorRGB{0x20, 0x10, 0xFF};
    table[1] = TSColorRGB{0x20, 0xFF, 0};
    table[2] = TSColorRGB{0xFF, 0x10, 0};
    for (const uint8_t bpp : {4, 8, 16, 24, 32}) {
        SCOPED_TRACE(int(bpp));
        g_GlobalCtrl.Initialize();
        Host host;
        Viewer viewer;
        std::vector<uint8_t> bitmap = FewColoursAt(128, 64, bpp);
        const std::vector<uint8_t> original = bitmap;
        std::vector<std::string> shown;
        for (int send = 0; send < 2; ++send) {
            TSAPI_MemoryBltRAP(&host.asce, 0, 0, 0, 0, 128, 64, 0xCC, 0, 0, TSColor{}, TSColor{}, 128, 64, bpp,
                               table.data(), bitmap.data(), 0, nullptr, 1);
            int tables = 0;
            for (const SentBlock& b : host.sent)
                for (const auto& p : Packets(b.data)) {
                    if (p.first == kTSCacheColorTableOrder) {
                        TSCacheColorTableOrder t;
                        t.SerializeFrom(p.second.data());
                        EXPECT_EQ(t.numOfColors, 1u << bpp);
                        ++tables;
                    } else if (p.first == kTSMemoryBltOrderRAP) {
                        EXPECT_EQ(tables, bpp <= 8 && send == 0 ? 1 : 0);
                    }
                }
            EXPECT_EQ(tables, bpp <= 8 && send == 0 ? 1 : 0);
            const std::vector<TSRAPBlockCache> blocks = RapBlocks(host);
            ASSERT_EQ(blocks.size(), 2u);
            for (const TSRAPBlockCache& b : blocks)
                EXPECT_EQ(b.bCached, send ? kTSRAPBlockCached : kTSRAPBlockNew);
            ViewerLog().clear();
            viewer.Take(host);
            ASSERT_EQ(ViewerLog().size(), 1u);
            shown.push_back(ViewerLog()[0]);
        }
        EXPECT_EQ(shown[1], shown[0]);
        EXPECT_EQ(bitmap != original, bpp == 32);
    }
}

// What cannot be a bitmap sends nothing.
TEST_F(TsKeyFrame, RapBlitsOfNoBitmap)
{
    struct Case {
        const char* name;
        bool data;
        int16_t w, h;
        uint8_t bpp;
    } const kCases[] = {
        {"null data", false, 64, 64, 32},
        {"no width", true, 0, 64, 32},
        {"negative height", true, 64, -1, 32},
        {"3 bits", true, 64, 64, 3},
        {"15 bits", true, 64, 64, 15},
    };
    std::vector<uint8_t> bitmap(TSRowBytes(64, 32) * 64, 0x40);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Host host;
        TSAPI_MemoryBltRAP(&host.asce, 0, 0, 0, 0, 64, 64, 0xCC, 0, 0, TSColor{}, TSColor{}, c.w, c.h, c.bpp,
                           nullptr, c.data ? bitmap.data() : nullptr, 0, nullptr, 1);
        host.Flush();
        EXPECT_TRUE(host.sent.empty());
    }
}

// The block scan on its own: depths it cuts no blocks from, and a block
// record that cannot be made, which leaves the bitmap whole and the list
// empty, the blocks held before it not blanked.
TEST_F(TsKeyFrame, RapBlockScanLeavesTheBitmapWhole)
{
    struct Case {
        const char* name;
        uint8_t bpp;
        bool failSecond;  // no memory for the second scan's new block
        int listed;
    } const kCases[] = {
        {"4 bits", 4, false, 0},
        {"15 bits", 15, false, 0},
        {"24 bits", 24, false, 2},
        {"no memory for a block record", 24, true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_GlobalCtrl.Initialize();
        Host host;
        std::vector<uint8_t> bitmap(TSRowBytes(128, c.bpp) * 64);
        for (size_t i = 0; i < bitmap.size(); ++i)
            bitmap[i] = uint8_t(i * 7 + i / 97);
        TS_RAPBlockCache(&host.asce, 0, 0, 128, 64, bitmap.data(), c.bpp, 0);
        // The right-hand block changes: new in the second scan.
        const size_t rowBytes = TSRowBytes(128, c.bpp);
        for (size_t r = 0; r < 64; ++r)
            bitmap[r * rowBytes + rowBytes - 1] ^= 0x55;
        const std::vector<uint8_t> before = bitmap;
        g_GlobalCtrl.ResetRAPBlockCacheList();
        if (c.failSecond)
            TShPSetMemoryFunctions([](uint32_t size) { return size > 64 ? std::malloc(size) : nullptr; },
                                   [](void* p, uint32_t size) { return std::realloc(p, size); });
        ClearTraces();
        TS_RAPBlockCache(&host.asce, 0, 0, 128, 64, bitmap.data(), c.bpp, 0);
        TShPSetMemoryFunctions(nullptr, nullptr);
        EXPECT_EQ(g_GlobalCtrl.m_RAPBlockCacheList.GetCount(), c.listed);
        EXPECT_EQ(bitmap == before, c.listed == 0);
        EXPECT_EQ(std::count(Traces().begin(), Traces().end(), " TShAllocMem(sizeof(TSBitmapCacheStruct)) FAILED!"),
                  c.failSecond ? 1 : 0);
        // The sender keeps a new block's digest only: its record says it
        // holds no bytes.
        const tagCache& unified = host.asce.g_localASCEInfo.unifiedCache;
        for (int32_t i = 0; i < unified.numOfItems; ++i) {
            if (const auto* rec = TShSlotRecord<const tagTSBitmapCacheStruct>(CacheGetItem(&unified, i))) {
                EXPECT_EQ(rec->bitmapSize, 0u) << i;
            }
        }
    }

    // No memory to list a block: a new one leaves the unified cache again,
    // a held one is not blanked.
    {
        g_GlobalCtrl.Initialize();
        Host host;
        std::vector<uint8_t> bitmap(TSRowBytes(128, 24) * 64);
        for (size_t i = 0; i < bitmap.size(); ++i)
            bitmap[i] = uint8_t(i * 7 + i / 97);
        const std::vector<uint8_t> before = bitmap;
        const tagCache& unified = host.asce.g_localASCEInfo.unifiedCache;
        const auto records = [&] {
            int n = 0;
            for (int32_t i = 0; i < unified.numOfItems; ++i)
                n += TShSlotRecord<void>(CacheGetItem(&unified, i)) != nullptr;
            return n;
        };
        // New blocks: the first one's entry is the scan's first allocation.
        CmFailOneAllocationAfter(0);
        TS_RAPBlockCache(&host.asce, 0, 0, 128, 64, bitmap.data(), 24, 0);
        CmFailAllocationsAfter(-1);
        EXPECT_EQ(g_GlobalCtrl.m_RAPBlockCacheList.GetCount(), 1);
        EXPECT_EQ(records(), 1);
        // Both held now; the first one's entry follows its place among the
        // held blocks.
        g_GlobalCtrl.ResetRAPBlockCacheList();
        TS_RAPBlockCache(&host.asce, 0, 0, 128, 64, bitmap.data(), 24, 0);
        g_GlobalCtrl.ResetRAPBlockCacheList();
        bitmap = before;
        CmFailOneAllocationAfter(1);
        TS_RAPBlockCache(&host.asce, 0, 0, 128, 64, bitmap.data(), 24, 0);
        CmFailAllocationsAfter(-1);
        ASSERT_EQ(g_GlobalCtrl.m_RAPBlockCacheList.GetCount(), 1);
        const size_t row = TSRowBytes(128, 24);
        for (size_t r = 0; r < 64; ++r) {
            EXPECT_TRUE(std::equal(bitmap.begin() + r * row, bitmap.begin() + r * row + 64 * 3,
                                   before.begin() + r * row))
                << r;
            EXPECT_FALSE(std::equal(bitmap.begin() + r * row + 64 * 3, bitmap.begin() + (r + 1) * row,
                                    before.begin() + r * row + 64 * 3))
                << r;
        }
    }

    // No memory for the second of two new blocks: the first leaves the
    // unified cache again with the list. A cache that cannot take a record
    // lists no new block.
    for (const bool noRoom : {false, true}) {
        SCOPED_TRACE(noRoom ? "a cache without slots" : "no memory for the second block");
        g_GlobalCtrl.Initialize();
        Host host;
        std::vector<uint8_t> bitmap(TSRowBytes(128, 24) * 64);
        for (size_t i = 0; i < bitmap.size(); ++i)
            bitmap[i] = uint8_t(i * 7 + i / 97);
        tagCache& unified = host.asce.g_localASCEInfo.unifiedCache;
        const int32_t slots = unified.numOfItems;
        static int s_nRecords;
        s_nRecords = 0;
        if (noRoom)
            unified.numOfItems = 1;
        else
            TShPSetMemoryFunctions(
                [](uint32_t size) { return size > 64 || ++s_nRecords < 2 ? std::malloc(size) : nullptr; },
                [](void* p, uint32_t size) { return std::realloc(p, size); });
        TS_RAPBlockCache(&host.asce, 0, 0, 128, 64, bitmap.data(), 24, 0);
        TShPSetMemoryFunctions(nullptr, nullptr);
        unified.numOfItems = slots;
        EXPECT_EQ(g_GlobalCtrl.m_RAPBlockCacheList.GetCount(), 0);
        for (int32_t i = 0; i < unified.numOfItems; ++i)
            EXPECT_EQ(TShSlotRecord<void>(CacheGetItem(&unified, i)), nullptr) << i;
    }
}

// The RAP blit's bitmap on its own: what it answers, what it writes
// through its out values, and the order it sends.
TEST_F(TsKeyFrame, RapBitmapUpdateAnswersAndOutValues)
{
    struct Case {
        const char* name;
        uint16_t w, h;
        uint8_t bpp;
        uint32_t mainSize;
        uint32_t result;
        bool outsWritten;
        int orderFlag;  // the type-31 order's compression flag, -1 for none
    } const kCases[] = {
        {"32 pixels go raw", 8, 4, 24, 1000000, 0, true, kTSBitmapRaw},
        {"larger ones DLC-coded", 64, 64, 32, 1000000, 0, true, kTSBitmapDlc},
        {"no room even after a flush", 64, 64, 32, 40, kTShRapNotSent, true, -1},
        // 8-bit pixels ask for the 256-colour mode, which codes 32-bit
        // pixels only.
        {"not coded", 16, 16, 8, 1000000, 0, false, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_GlobalCtrl.Initialize();
        Host host(7, c.mainSize);
        std::vector<uint8_t> bitmap(TSRowBytes(c.w, c.bpp) * c.h);
        for (size_t i = 0; i < bitmap.size(); ++i)
            bitmap[i] = uint8_t((i / 64) % 2 ? 0xFF : 0x20);
        std::vector<TSColorRGB> table(256, TSColorRGB{1, 2, 3});
        uint8_t index = 0xAA, cacheId = 0xAA;
        uint32_t total = 0xAAAAAAAA;
        ClearTraces();
        EXPECT_EQ(TSAPI_UpdateBitmapRAP(&host.asce, 5, 0, 0, c.w, c.h, c.bpp, bitmap.data(), table.data(), &index,
                                        &cacheId, 1, &total, 0),
                  c.result);
        EXPECT_EQ(index, c.outsWritten ? 0 : 0xAA);
        EXPECT_EQ(cacheId, c.outsWritten ? 2 : 0xAA);
        host.Flush();
        std::vector<std::pair<uint8_t, std::vector<uint8_t>>> packets;
        for (const SentBlock& b : host.sent)
            for (const auto& p : Packets(b.data))
                packets.push_back(p);
        if (c.orderFlag < 0) {
            EXPECT_TRUE(packets.empty());
        } else {
            ASSERT_EQ(packets.size(), 1u);
            EXPECT_EQ(packets[0].first, kTSCacheBitmapOrder);
            TSCacheBitmapOrder order;
            order.SerializeFrom(packets[0].second.data());
            EXPECT_EQ(order.compressedFlag, c.orderFlag);
            EXPECT_EQ(order.cacheId, 2);
            EXPECT_EQ(order.cacheIndex, 0);
            EXPECT_EQ(order.bitmapSize, total);
            EXPECT_EQ(packets[0].second.size(), TSCacheBitmapOrder::GetPDUSize() + total);
        }
        if (c.result == kTShRapNotSent) {
            // The block it listed as new was forgotten with the list.
            EXPECT_EQ(g_GlobalCtrl.m_RAPBlockCacheList.GetCount(), 0);
            const tagCache& unified = host.asce.g_localASCEInfo.unifiedCache;
            for (int32_t i = 0; i < unified.numOfItems; ++i)
                EXPECT_EQ(TShSlotRecord<void>(CacheGetItem(&unified, i)), nullptr) << i;
            EXPECT_EQ(Traces(),
                      (std::vector<std::string>{
                          "  ===>BUFFER ERROR! Can't send out pdu data: commDataSize=0, bitmapSize(pdu)=" +
                              std::to_string(total + 20) + ", commBufferSize=40",
                          "  ===>              Can't send out pdu data: reset cache, reset cache list, and return "
                          "(-1)"}));
        }
    }
    // Without a bitmap nothing is read, written or sent; out values not
    // given are skipped.
    g_GlobalCtrl.Initialize();
    Host host;
    uint8_t index = 0xAA, cacheId = 0xAA;
    uint32_t total = 0xAAAAAAAA;
    EXPECT_EQ(TSAPI_UpdateBitmapRAP(&host.asce, 5, 0, 0, 64, 64, 32, nullptr, nullptr, &index, &cacheId, 1, &total, 0),
              0u);
    EXPECT_EQ(index, 0xAA);
    EXPECT_EQ(cacheId, 0xAA);
    EXPECT_EQ(total, 0xAAAAAAAAu);
    EXPECT_EQ(host.asce.g_commDataSize, 0u);
    std::vector<uint8_t> bitmap(TSRowBytes(64, 32) * 64, 0x40);
    EXPECT_EQ(TSAPI_UpdateBitmapRAP(&host.asce, 5, 0, 0, 64, 64, 32, bitmap.data(), nullptr, nullptr, nullptr, 1,
                                    nullptr, 0),
              0u);
    EXPECT_NE(host.asce.g_commDataSize, 0u);
}

TEST_F(TsKeyFrame, RectSnapToGrid)
{
    TSRect16 a{5, 5, 70, 40};
    EXPECT_EQ(RectSnap2Grid(&a, 32, 32), 0);
    EXPECT_EQ(Str(a), Str(TSRect16{32, 32, 32, 32}));
    TSRect16 b{5, 5, 70, 70};
    EXPECT_EQ(RectSnap2Grid(&b, 32, 32), 1);
    EXPECT_EQ(Str(b), Str(TSRect16{32, 32, 64, 64}));
    EXPECT_EQ(RectSnap2Grid(&b, 0, 32), 0);
    EXPECT_EQ(RectSnap2Grid(nullptr, 32, 32), 0);
}

}  // namespace

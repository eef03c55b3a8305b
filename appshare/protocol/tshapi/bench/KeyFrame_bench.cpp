// One 1920 x 1080 key frame as the recorder sees it: 510 blocks of 64 x 64
// pixels, each a DLC-coded cache bitmap (181) and its blit (182), through
// the receive entry into a drawing callback that does nothing, beside a
// loop that only decodes the 510 blocks. Then RAP blits that paste the 480
// whole blocks of a 1920 x 1080 bitmap from the unified cache; bytes per
// second are pasted pixel bytes.
#include <benchmark/benchmark.h>

#include "appshare/protocol/dlc/Dlc.h"
#include "appshare/protocol/tshapi/TsImageEngine.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"
#include "appshare/protocol/util/AsCache.h"

#include <cstdint>
#include <vector>

namespace {

using appshare_test::Bytes;
using appshare_test::Packet;

constexpr int kBlock = 64;
constexpr int kColumns = 30, kRows = 17;
constexpr int kBlocks = kColumns * kRows;
constexpr uint32_t kBlockBytes = kBlock * kBlock * 3;
// A RAP blit lists the whole blocks of the screen: 16 rows of 30.
constexpr int kRapBlocks = kColumns * (1080 / kBlock);

int g_blits = 0;

uint32_t CountBlit(appshare::LPTsAsce, uint32_t, uint16_t, uint16_t, int16_t, int16_t, int16_t, int16_t, uint8_t,
                   int16_t, int16_t, TSColor, TSColor, int16_t, int16_t, uint8_t, TSColorRGB*, int32_t, uint8_t*,
                   int16_t, TSRect16*, TSColor)
{
    ++g_blits;
    return 0;
}

// A screen-like block: text lines on a white page, a photo-like corner.
std::vector<uint32_t> BlockPixels(int n)
{
    std::vector<uint32_t> px(kBlock * kBlock);
    for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x) {
            uint32_t v = 0x00FFFFFF;
            if (y % 12 < 7 && (x * 7 + n) % 11 < 5)
                v = 0x00202020;
            if (n % 5 == 0 && x > 40 && y > 40)
                v = uint32_t((x * 5 + y * 3 + n) & 0xFF) * 0x010101;
            px[y * kBlock + x] = v;
        }
    return px;
}

struct Frame {
    std::vector<std::vector<uint8_t>> coded;
    std::vector<uint8_t> block;
};

const Frame& KeyFrame()
{
    static const Frame frame = [] {
        appshare::InitDLCEngine();
        Frame f;
        const std::vector<uint8_t> region = Packet(appshare::kTSUpdateRegionOrder,
                                                   Bytes().u32(9).u8(6).u16(1).u16(0).u16(0).u16(1920).u16(1080));
        f.block = region;
        for (int n = 0; n < kBlocks; ++n) {
            std::vector<uint32_t> px = BlockPixels(n);
            uint8_t bits = 0;
            uint32_t size = 0;
            uint8_t* s = DLCCompress(11, kBlock, kBlock, 32, reinterpret_cast<uint8_t*>(px.data()), 75, 1, 1, &bits,
                                     &size);
            f.coded.emplace_back(s, s + size);
            DLCFree(s);
            const std::vector<uint8_t> bitmap =
                Packet(appshare::kTSNewCacheBitmapOrder, Bytes().u32(9).u16(uint32_t(n)).u32(uint32_t(n + 1)).u8(5)
                                                             .u16(kBlock)
                                                             .u16(kBlock)
                                                             .u8(24)
                                                             .u32(size)
                                                             .u8(appshare::kTSBitmapDlc)
                                                             .raw(f.coded.back()));
            const std::vector<uint8_t> blit =
                Packet(appshare::kTSNewMemoryBltOrder, Bytes().u32(9).u16(0).u16(0).u8(0).u8(5)
                                                           .u16(uint32_t(n % kColumns * kBlock))
                                                           .u16(uint32_t(n / kColumns * kBlock))
                                                           .u16(kBlock)
                                                           .u16(kBlock)
                                                           .u8(0xCC)
                                                           .u8(0)
                                                           .u8(0)
                                                           .u16(0)
                                                           .u16(0)
                                                           .u16(uint32_t(n))
                                                           .u32(uint32_t(n + 1))
                                                           .u8(6));
            f.block.insert(f.block.end(), bitmap.begin(), bitmap.end());
            f.block.insert(f.block.end(), blit.begin(), blit.end());
        }
        return f;
    }();
    return frame;
}

void BM_KeyFrameThroughTheReceiver(benchmark::State& state)
{
    const Frame& frame = KeyFrame();
    appshare_test::Owner owner;
    owner.KnowPeer(9);
    owner.asce.g_pfnRegCallBack.pfnMemoryBlt = CountBlit;
    g_blits = 0;
    for (auto _ : state)
        owner.Receive(frame.block);
    if (g_blits != int(state.iterations()) * kBlocks)
        state.SkipWithError("not every block was drawn");
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlocks);
}
BENCHMARK(BM_KeyFrameThroughTheReceiver)->Unit(benchmark::kMillisecond);

void BM_DecodeBlocksOnly(benchmark::State& state)
{
    const Frame& frame = KeyFrame();
    for (auto _ : state)
        for (const std::vector<uint8_t>& c : frame.coded) {
            uint8_t* out = DLCDecompress(const_cast<uint8_t*>(c.data()), uint32_t(c.size()), kBlockBytes, 1, 1,
                                         kBlock, kBlock);
            benchmark::DoNotOptimize(out);
            DLCFree(out);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlocks);
}
BENCHMARK(BM_DecodeBlocksOnly)->Unit(benchmark::kMillisecond);

// A RAP blit of the whole screen listing every block in the given state.
std::vector<uint8_t> ScreenRap(uint8_t state)
{
    Bytes rap;
    rap.u32(9).u16(0).u16(0).u8(0).u8(2).u16(0).u16(0).u16(1920).u16(1080).u8(0xCC).u8(0).u8(0).u16(0).u16(0).u8(0)
        .u8(6)
        .u16(kRapBlocks)
        .u32(0);
    for (int n = 0; n < kRapBlocks; ++n)
        rap.u8(state).u32(uint32_t(n)).u16(uint32_t(n % kColumns * kBlock)).u16(uint32_t(n / kColumns * kBlock))
            .u16(kBlock)
            .u16(kBlock);
    return Packet(appshare::kTSMemoryBltOrderRAP, rap);
}

void BM_RapPasting(benchmark::State& state)
{
    appshare_test::Owner owner;
    owner.KnowPeer(9);
    owner.asce.g_pfnRegCallBack.pfnMemoryBlt = CountBlit;
    const uint32_t screenBytes = 1920 * 3 * 1080;
    owner.Receive(Packet(appshare::kTSUpdateRegionOrder, Bytes().u32(9).u8(6).u16(1).u16(0).u16(0).u16(1920).u16(1080)));
    owner.Receive(Packet(appshare::kTSCacheBitmapOrder, Bytes().u32(9).u8(2).u16(1920).u16(1080).u8(24).u32(screenBytes)
                                                            .u8(0)
                                                            .u8(0)
                                                            .fill(screenBytes, 0x5A)));
    owner.Receive(ScreenRap(1));
    // Unless the first blit stored every block the run would paste nothing.
    for (int n = 0; n < kRapBlocks; ++n)
        if (!*static_cast<void**>(CacheGetItem(&owner.asce.g_remoteASCEInfo.unifiedCache, n)))
            state.SkipWithError("the blocks were not stored");
    const std::vector<uint8_t> paste = ScreenRap(2);
    // A blank screen that one pasting blit fills again.
    owner.Receive(Packet(appshare::kTSCacheBitmapOrder, Bytes().u32(9).u8(2).u16(1920).u16(1080).u8(24).u32(screenBytes)
                                                            .u8(0)
                                                            .u8(0)
                                                            .fill(screenBytes, 0)));
    owner.Receive(paste);
    const appshare::tagTSBitmapCacheStruct* screen =
        appshare::TShGetBitmapCacheItem(&owner.asce.g_remoteASCEInfo, 2, 0);
    if (!screen || screen->bitmapData()[screenBytes - 1] != 0x5A || screen->bitmapData()[1920 * 3 * 56] != 0x5A)
        state.SkipWithError("the blocks were not pasted");
    g_blits = 0;
    for (auto _ : state)
        owner.Receive(paste);
    if (g_blits != int(state.iterations()))
        state.SkipWithError("the blits were not drawn");
    state.SetBytesProcessed(int64_t(state.iterations()) * kRapBlocks * kBlockBytes);
}
BENCHMARK(BM_RapPasting)->Unit(benchmark::kMillisecond);

}  // namespace

// The host's key-frame path: one 1920 x 1080 screen update of 510 new
// 64 x 64 blocks (24-bit, handed over already coded as zip would hand them,
// so without DLC) through TSAPI_NewMemoryBlt and the forced key-frame
// check, into buffers the flush empties; beside it the SHA-1 digests of the
// 510 blocks alone, which the path must compute, and the update of raw
// blocks that the host codes first (TShCodeScreenBlock: DLC in the true-colour
// mode at the default quality). Then drawing orders per second through the
// classic senders with their objects cached.
#include <benchmark/benchmark.h>

#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "appshare/protocol/tshapi/TsSendCache.h"
#include "appshare/protocol/tshapi/TsSendKeyFrame.h"
#include "appshare/protocol/tshapi/TsSendOrder.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"

#include <cstdint>
#include <vector>

namespace {

using namespace appshare;

constexpr int kBlock = 64;
constexpr int kColumns = 30, kRows = 17;
constexpr int kBlocks = kColumns * kRows;
constexpr uint32_t kBlockBytes = kBlock * kBlock * 3;

// The host empties its buffers as it sends them.
void Drop(tagTsAsce* pAsce)
{
    TShareClearBuffer(pAsce, 0);
    TShareClearBufferP0(pAsce, 0);
    TShareClearBufferP1(pAsce, 0);
    TShareClearBufferEx(pAsce, 0);
}

struct HostEngine {
    appshare_test::Owner owner{7, 1000000, 24576, 24576, 1000000};
    HostEngine()
    {
        TShareHooks hooks{};
        hooks.pfnFlushBuffers = Drop;
        TShareSetOwner(&hooks);
    }
};

// Blocks of one update: a length, then the "coded" bytes (a quarter of the
// raw size), each block different from every earlier one.
void FillUpdate(std::vector<std::vector<uint8_t>>* blocks, uint32_t update)
{
    for (int i = 0; i < kBlocks; ++i) {
        std::vector<uint8_t>& b = (*blocks)[size_t(i)];
        TSWriteDWORD(b.data(), kBlockBytes / 4);
        TSWriteDWORD(b.data() + 4, update);
        TSWriteDWORD(b.data() + 8, uint32_t(i));
    }
}

void BM_KeyFrameUpdate1080p(benchmark::State& state)
{
    HostEngine host;
    std::vector<std::vector<uint8_t>> blocks(kBlocks, std::vector<uint8_t>(kBlockBytes, 0x5A));
    const TSRect16 screen{0, 0, 1920, 1080};
    uint32_t update = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FillUpdate(&blocks, ++update);
        state.ResumeTiming();
        for (int i = 0; i < kBlocks; ++i) {
            const int col = i % kColumns, row = i / kColumns;
            TSAPI_NewMemoryBlt(&host.owner.asce, 0, 8, int16_t(col * kBlock), int16_t(row * kBlock), kBlock, kBlock,
                               0xCC, 0, 0, i ? kBlock : 0, 101 + row * 100 + col, kBlock, kBlock, 24, nullptr,
                               nullptr, blocks[size_t(i)].data(), 1, &screen, 1, 0, 0, 0);
        }
        TShareKeyFrameTimer(&host.owner.asce, 1);
    }
}
BENCHMARK(BM_KeyFrameUpdate1080p)->Unit(benchmark::kMillisecond);

// The same update of raw blocks (smooth pictures, each new) coded as the
// host codes its screen blocks, then sent.
void BM_KeyFrameUpdate1080pCodedByTheHost(benchmark::State& state)
{
    HostEngine host;
    std::vector<std::vector<uint8_t>> blocks(kBlocks, std::vector<uint8_t>(kBlockBytes));
    const TSRect16 screen{0, 0, 1920, 1080};
    uint32_t update = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++update;
        for (int i = 0; i < kBlocks; ++i) {
            std::vector<uint8_t>& b = blocks[size_t(i)];
            for (uint32_t k = 0; k < kBlockBytes; ++k)
                b[k] = uint8_t((k % 192) / 3 * 4 + (k / 192) * 2 + uint32_t(i) * 7 + update * 13);
            // Two pixels name the block and the update: never a cache hit.
            TSWriteDWORD(b.data(), update);
            TSWriteDWORD(b.data() + 4, uint32_t(i));
        }
        state.ResumeTiming();
        for (int i = 0; i < kBlocks; ++i) {
            const int col = i % kColumns, row = i / kColumns;
            uint16_t bitmapID = 24;
            const std::vector<uint8_t> coded =
                TShCodeScreenBlock(&host.owner.asce, &bitmapID, kBlock, kBlock, blocks[size_t(i)].data());
            TSAPI_NewMemoryBlt(&host.owner.asce, 0, bitmapID, int16_t(col * kBlock), int16_t(row * kBlock), kBlock,
                               kBlock, 0xCC, 0, 0, i ? kBlock : 0, 101 + row * 100 + col, kBlock, kBlock, 24,
                               nullptr, nullptr, coded.data(), 1, &screen, 1, 0, 0, 0);
        }
        TShareKeyFrameTimer(&host.owner.asce, 1);
    }
}
BENCHMARK(BM_KeyFrameUpdate1080pCodedByTheHost)->Unit(benchmark::kMillisecond);

void BM_KeyFrameDigestsAlone1080p(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> blocks(kBlocks, std::vector<uint8_t>(kBlockBytes, 0x5A));
    uint32_t update = 0;
    uint8_t digest[20];
    for (auto _ : state) {
        state.PauseTiming();
        FillUpdate(&blocks, ++update);
        state.ResumeTiming();
        for (const std::vector<uint8_t>& b : blocks) {
            TShDigestRows(b.data(), b.size(), 1, int64_t(b.size()), digest);
            benchmark::DoNotOptimize(digest);
        }
    }
}
BENCHMARK(BM_KeyFrameDigestsAlone1080p)->Unit(benchmark::kMillisecond);

// Orders whose objects are all cached: the order's bytes alone.
void BM_CachedOrders(benchmark::State& state)
{
    HostEngine host;
    const TSRect16 clip{0, 0, 100, 100};
    TSPen pen{};
    int n = 0;
    for (auto _ : state) {
        TSAPI_OpaqueRectangle(&host.owner.asce, 0, 0, 1, 2, 3, 4, TSColor{1, 2, 3}, 1, &clip);
        TSAPI_Line(&host.owner.asce, 0, 0, 1, 0, 0, 9, 9, TSColor{1, 2, 3}, TSColor{}, 13, &pen, 1, &clip);
        if (++n % 10000 == 0)
            Drop(&host.owner.asce);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}
BENCHMARK(BM_CachedOrders);

}  // namespace

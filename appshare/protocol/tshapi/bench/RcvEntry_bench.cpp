// 100,000 cache orders (colours, pens, brushes and
// 8-character strings in turn), in blocks of 100
// packets, through the receive entry, beside a loop that only walks their
// packet heads. Items per second are PDUs per second.
#include <benchmark/benchmark.h>

#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvEntry.h"
#include "appshare/protocol/tshapi/TsWire.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"
#include "appshare/protocol/util/AsCacheSet.h"

#include <cstdint>
#include <vector>

namespace {

constexpr int kOrders = 100000;
constexpr int kPerBlock = 100;

using appshare_test::Bytes;
using appshare_test::Packet;

std::vector<uint8_t> Order(int i)
{
    const uint8_t index = uint8_t(i % 64);
    switch (i % 4) {
    case 0:
        return Packet(appshare::kTSCacheColorOrder, Bytes().u32(9).u8(index).u8(i).u8(i >> 8).u8(i >> 16));
    case 1:
        return Packet(appshare::kTSCachePenOrder, Bytes().u32(9).u8(index).u8(0).u8(1).u8(i).u8(i >> 8).u8(3));
    case 3:
        return Packet(appshare::kTSUpdateStringPdu, Bytes().u32(9).u8(index).u16(8).fill(16, uint8_t('a' + i % 26)));
    default:
        return Packet(appshare::kTSCacheBrushOrder, Bytes().u32(9).u8(index).u8(0).u8(0).u8(3).u8(0).u8(i).u8(2).u8(1).fill(8, uint8_t(i)));
    }
}

const std::vector<std::vector<uint8_t>>& Blocks()
{
    static const std::vector<std::vector<uint8_t>> blocks = [] {
        std::vector<std::vector<uint8_t>> all;
        for (int b = 0; b < kOrders / kPerBlock; ++b) {
            std::vector<uint8_t> block;
            for (int i = 0; i < kPerBlock; ++i) {
                const std::vector<uint8_t> p = Order(b * kPerBlock + i);
                block.insert(block.end(), p.begin(), p.end());
            }
            all.push_back(std::move(block));
        }
        return all;
    }();
    return blocks;
}

void BM_ReceiveEntry(benchmark::State& state)
{
    const auto& blocks = Blocks();
    appshare_test::Owner owner;
    owner.KnowPeer(9);
    for (auto _ : state) {
        for (const auto& block : blocks)
            appshare::TShRcvConnectDataCallBack(&owner.asce, block.data(), int32_t(block.size()), nullptr, 0);
    }
    // Unless the last colour order is in the remote cache the run measured
    // dropped orders.
    constexpr int kLast = (kOrders - 1) / 4 * 4;
    const TSColor* last = appshare::TShGetColorCacheItem(&owner.asce.g_remoteASCEInfo, kLast % 64);
    if (last->c1 != uint8_t(kLast) || last->c2 != uint8_t(kLast >> 8) || last->c3 != uint8_t(kLast >> 16))
        state.SkipWithError("the orders did not reach the remote caches");
    state.SetItemsProcessed(int64_t(state.iterations()) * kOrders);
}
BENCHMARK(BM_ReceiveEntry)->Unit(benchmark::kMillisecond);

void BM_FramingOnly(benchmark::State& state)
{
    const auto& blocks = Blocks();
    uint64_t sum = 0;
    for (auto _ : state) {
        for (const auto& block : blocks) {
            size_t at = 0;
            while (at + appshare::kTSPacketHeadSize <= block.size()) {
                appshare::TSDataPacket head{};
                head.SerializeFrom(block.data() + at);
                if (head.packetSize < appshare::kTSPacketHeadSize || head.packetSize > block.size() - at)
                    break;
                sum += head.packetNumber;
                at += head.packetSize;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kOrders);
}
BENCHMARK(BM_FramingOnly)->Unit(benchmark::kMillisecond);

}  // namespace

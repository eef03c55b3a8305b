// One 20 ms frame through the jitter buffer: a received packet in, one pull
// out, on an injected clock; with and without a redundant copy of the next
// frame beside each packet. Reports heap allocations per frame after warm-up.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "audio/engine/AudioJitterBuffer.h"
#include "audio/engine/tests/TrvAeAllocCount.h"
#include "audio/engine/tests/TrvAeRtpHeader.h"

namespace {

const uint32_t kSsrc = 0x5EED0000u;

void JitterFrames(benchmark::State& state, bool bWithRedundancy)
{
    uint32_t now = 1;
    CAudioJitterBuffer buffer;
    buffer.SetClock([](void* ctx) { return *static_cast<uint32_t*>(ctx); }, &now);
    // An Opus frame of 20 ms at 32 kbit/s: 80 bytes behind the header.
    std::vector<BYTE> packet(12 + 80, 0x33);
    std::vector<BYTE> copy(12 + 80, 0x44);
    uint16_t seq = 0;
    uint32_t ts = 0;
    int64_t played = 0;
    auto frame = [&]() {
        WriteRtpHeader(packet.data(), TRVAE_AUDIO_PAYLOAD_TYPE_OPUS, false, seq, ts, kSsrc);
        buffer.InputPacket(packet.data(), static_cast<uint32_t>(packet.size()), true, true);
        if (bWithRedundancy) {
            WriteRtpHeader(copy.data(), TRVAE_AUDIO_PAYLOAD_TYPE_OPUS, false, static_cast<uint16_t>(seq + 1), ts + 960,
                           kSsrc);
            buffer.InputPacket(copy.data(), static_cast<uint32_t>(copy.size()), true, false);
        }
        TRVAE_AJB_GET_FRAME_TYPE type;
        CTrvAERTPSample* pSample = buffer.GetOutputPacket(type);
        played += pSample != nullptr;
        delete pSample;
        ++seq;
        ts += 960;
        now += 20;
    };
    for (int i = 0; i < 1000; ++i)
        frame();

    const bool bCounting = TrvAeAllocCount::Available();
    const uint64_t before = TrvAeAllocCount::Count();
    played = 0;
    for (auto _ : state)
        frame();
    const uint64_t allocations = TrvAeAllocCount::Count() - before;
    state.counters["allocs_per_frame"] =
        bCounting ? static_cast<double>(allocations) / static_cast<double>(state.iterations()) : -1.0;
    // Share of pulls that gave a packet to decode: 1 in a steady stream.
    state.counters["played_share"] = static_cast<double>(played) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void BM_JitterInputAndPull(benchmark::State& state)
{
    JitterFrames(state, false);
}

void BM_JitterInputRedundantAndPull(benchmark::State& state)
{
    JitterFrames(state, true);
}

}  // namespace

BENCHMARK(BM_JitterInputAndPull);
BENCHMARK(BM_JitterInputRedundantAndPull);

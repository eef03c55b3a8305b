// Costs of the message-block paths a media packet takes: allocating and
// filling a block, wrapping received bytes, duplicating and reading back.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "toolkit/CmMessageBlock.h"

namespace {

constexpr DWORD kPayload = 1200;

void BM_AllocateWriteRead(benchmark::State& state)
{
    std::vector<char> payload(kPayload, 'p');
    std::vector<char> out(kPayload);
    for (auto _ : state) {
        CCmMessageBlock mb(kPayload);
        mb.Write(payload.data(), kPayload);
        mb.Read(out.data(), kPayload);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPayload);
}
BENCHMARK(BM_AllocateWriteRead);

// A received buffer wrapped without copying, then kept by a consumer.
void BM_WrapAndDuplicate(benchmark::State& state)
{
    std::vector<char> received(kPayload, 'r');
    for (auto _ : state) {
        CCmMessageBlock mb(kPayload, received.data(), 0, kPayload);
        CCmMessageBlock* kept = mb.DuplicateChained();
        benchmark::DoNotOptimize(kept);
        kept->DestroyChained();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPayload);
}
BENCHMARK(BM_WrapAndDuplicate);

// A chain of packets appended one after another and read as one stream.
void BM_AppendChainAndRead(benchmark::State& state)
{
    const int packets = static_cast<int>(state.range(0));
    std::vector<char> payload(kPayload, 'c');
    std::vector<char> out(kPayload * packets);
    for (auto _ : state) {
        CCmMessageBlock head(kPayload);
        head.Write(payload.data(), kPayload);
        for (int i = 1; i < packets; ++i) {
            CCmMessageBlock mb(kPayload);
            mb.Write(payload.data(), kPayload);
            head.Append(mb.DuplicateTopLevel());
        }
        head.Read(out.data(), static_cast<DWORD>(out.size()));
        if (CCmMessageBlock* rest = head.GetNext())
            rest->DestroyChained();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPayload * packets);
}
BENCHMARK(BM_AppendChainAndRead)->Arg(4)->Arg(32);

}  // namespace

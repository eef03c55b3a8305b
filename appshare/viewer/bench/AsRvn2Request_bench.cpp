// Data requests over sessions of 10,000 to 100,000 recorded index records:
// reading the index and answering one request for the whole session, beside
// std::sort of as many file entries. The tables are filled by appending, so
// doubling the records should about double the time, never quadruple it.
#include "appshare/viewer/AsRvn2Playback.h"
#include "appshare/viewer/tests/AsRvn2Fixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

using namespace appshare;

// An engine face that only counts.
class CountingEngine : public test::FakeEngine {
public:
    int32_t OnDataRequest(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t dwLength,
                          const uint8_t*) override
    {
        bytes += dwLength;
        return 0;
    }
    uint64_t bytes = 0;
};

// n second-format records in 8 files, each PDU depending on one of 64 caches.
test::Bytes IndexOf(uint32_t n, uint32_t file)
{
    test::Bytes all;
    const uint32_t perFile = n / 8;
    for (uint32_t i = 0; i < perFile; ++i) {
        const uint32_t t = 10 + file * 100000 + i * 10;
        test::Bytes r =
            i == 0 ? test::IndexRecord(0, t, EVENT_AS_ASPKEYFRAME, file * 1000000 + 1, 0,
                                       test::AspKeyFramePayload({file * 1000000 + 1}))
                   : test::IndexRecord(i * 100, t, i < 64 ? EVENT_AS_ASPCACHE : EVENT_AS_ASPDATAINDEX, 0, 0,
                                       test::AspDataIndexPayload(file * 1000000 + i + 1, {file * 1000000 + 2 + i % 62}));
        all.insert(all.end(), r.begin(), r.end());
    }
    return all;
}

void Load(CAsRvn2Playback& playback, IRVNCCPSESink* sink, uint32_t n)
{
    test::Bytes sa = test::SessionActivityPdu(1, {{0, 2000000}});
    sink->OnDataIndication(1, 0, RVN_PSE_SEND_CC_SESSION_INFO_DATA, uint32_t(sa.size()), sa.data());
    for (uint32_t file = 0; file < 8; ++file) {
        test::Bytes init = test::InitPdu(1, file, IndexOf(n, file));
        sink->OnDataIndication(1, 0, RVN_PSE_SEND_CC_INDEX_DATA, uint32_t(init.size()), init.data());
    }
    (void)playback;
}

void BM_IndexLoad(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    for (auto _ : state) {
        CountingEngine engine;
        CAsRvn2Playback playback;
        IRVNCCPSESink* sink = nullptr;
        IRVNPlayCCCtl* ctl = nullptr;
        playback.Initialize(1, &engine, nullptr, &sink, &ctl);
        Load(playback, sink, n);
        benchmark::DoNotOptimize(playback.GetSessionAt(0)->GetIndexDataCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_RequestLatency(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    CountingEngine engine;
    CAsRvn2Playback playback;
    IRVNCCPSESink* sink = nullptr;
    IRVNPlayCCCtl* ctl = nullptr;
    playback.Initialize(1, &engine, nullptr, &sink, &ctl);
    Load(playback, sink, n);
    for (auto _ : state) {
        // A skip empties the played-back caches, so each request asks them all.
        ctl->HandlePlayCmd(RVN_PFW_CC_CMD_SKIP, 5);
        sink->NotifyRequestData(1, 1, 5, 1999999, 0);
    }
    state.counters["bytes_per_request"] = double(engine.bytes) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_StdSort(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    std::mt19937 rng(7);
    std::vector<tagReqFileInfo> base(n);
    for (uint32_t i = 0; i < n; ++i)
        base[i] = {rng() % 8, rng(), 100};
    for (auto _ : state) {
        std::vector<tagReqFileInfo> v = base;
        std::sort(v.begin(), v.end(), [](const tagReqFileInfo& a, const tagReqFileInfo& b) {
            return a.dwFileId != b.dwFileId ? a.dwFileId < b.dwFileId : a.dwOffset < b.dwOffset;
        });
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

BENCHMARK(BM_IndexLoad)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RequestLatency)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSort)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

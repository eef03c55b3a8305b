// The data parser's throughput on 100 MB of provider deliveries (by hand:
// scripts/bench PseParser). Each delivery is 1 MiB: 64 items of 16 KiB,
// each a run of recorded records. Conference and chat records go to a
// conference reader that only counts them; audio records to a session
// reader that hands each back as one payload, so the raw records are made
// and delivered; index records feed the table of contents. Reports MB/s.
#include <benchmark/benchmark.h>

#include <vector>

#include "player/engine/fuzz/PseIntakeFuzz.h"

namespace {

struct CountingArm : IRVNARM {
    uint64_t records = 0;
    int32_t Init(IRVNARMSink*) override { return 0; }
    int32_t HandlConfeData(uint8_t*, uint32_t) override { return int32_t(++records & 0); }
    int32_t HandleSessionData(GCC_Session_Key&, uint8_t*, uint32_t) override { return int32_t(++records & 0); }
    int32_t HandleCacheData(uint8_t*, uint32_t) override { return int32_t(++records & 0); }
};

void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// One item's bytes: records of recLen payload bytes.
std::vector<uint8_t> Records(uint32_t itemLen, uint32_t recLen, uint32_t stamp)
{
    std::vector<uint8_t> b;
    while (b.size() + recLen + 10 <= itemLen) {
        Put32(b, recLen);
        Put32(b, stamp += 20);
        b.push_back(0);
        b.push_back(0);
        b.resize(b.size() + recLen, 0x5A);
    }
    return b;
}

std::vector<uint8_t> Delivery(uint8_t kind, uint8_t session, const std::vector<uint8_t>& item, uint32_t count)
{
    std::vector<uint8_t> d{kind, 1, 0};
    Put32(d, count);
    for (uint32_t i = 0; i < count; ++i) {
        d.push_back(session);
        Put32(d, 1);
        d.push_back(0);
        Put32(d, uint32_t(item.size()));
        d.insert(d.end(), item.begin(), item.end());
    }
    return d;
}

void Run(benchmark::State& state, uint8_t kind, uint8_t session, uint32_t recLen)
{
    PseFuzzEngine& e = PseFuzzEngine::Get();
    CountingArm arm;
    *e.parser->GetARMReaderPointer() = &arm;
    e.parser->Initialize(nullptr, nullptr);
    std::vector<uint8_t> item;
    if (kind == RVN_PSE_DELIVERY_INDEX) {
        // Index records of 40 bytes: 14 of head and a titled tag.
        while (item.size() + 40 <= 16384) {
            Put32(item, 40);
            Put32(item, 0);
            item.push_back(0);
            item.push_back(0);
            Put32(item, uint32_t(item.size()));
            Put32(item, 0);
            item.push_back(0);
            Put32(item, 17);
            item.resize(item.size() + 17, 'T');
        }
    } else {
        item = Records(16384, recLen, 1000);
    }
    const std::vector<uint8_t> d = Delivery(kind, session, item, 64);
    const size_t kTotal = 100u << 20;
    for (auto _ : state) {
        for (size_t done = 0; done < kTotal; done += d.size())
            e.parser->ParseData(d.data(), uint32_t(d.size()));
        state.PauseTiming();
        e.Reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
    state.counters["records"] = double(arm.records) / double(state.iterations());
    *e.parser->GetARMReaderPointer() = &e.arm;
    e.parser->Initialize(nullptr, nullptr);
}

// The module records the readers' payloads become: camera records of 1200
// bytes written into the camera session's buffer (emptied after each 1000),
// and voice records of 160 bytes handed on at once.
void BM_CameraRecordsIntoTheBuffer(benchmark::State& state)
{
    PseFuzzEngine& e = PseFuzzEngine::Get();
    const std::vector<uint8_t> payload(1200, 0x5A);
    uint32_t stamp = 1000;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            e.parser->PackRawDataPDU(payload.data(), 21, uint32_t(payload.size()), stamp += 20, 3, 0);
        state.PauseTiming();
        e.Reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}

void BM_VoiceRecordsHandedOn(benchmark::State& state)
{
    PseFuzzEngine& e = PseFuzzEngine::Get();
    const std::vector<uint8_t> payload(160, 0x5A);
    uint32_t stamp = 1000;
    for (auto _ : state)
        e.parser->PackRawDataPDU(payload.data(), 20, uint32_t(payload.size()), stamp += 20, 3, 0);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_ConferenceRecords(benchmark::State& state) { Run(state, RVN_PSE_DELIVERY_RAW, 100, uint32_t(state.range(0))); }
void BM_ChatRecords(benchmark::State& state) { Run(state, RVN_PSE_DELIVERY_RAW, 1, 512); }
void BM_AudioRecords(benchmark::State& state) { Run(state, RVN_PSE_DELIVERY_RAW, 20, 200); }
void BM_IndexRecords(benchmark::State& state) { Run(state, RVN_PSE_DELIVERY_INDEX, 21, 0); }

BENCHMARK(BM_ConferenceRecords)->Arg(64)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AudioRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraRecordsIntoTheBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VoiceRecordsHandedOn);

}  // namespace

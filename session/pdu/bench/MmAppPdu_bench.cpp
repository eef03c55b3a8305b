// Costs of the exported application PDU decoders over the golden PDUs of the
// builder cases (every type each decoder knows), in PDUs per second and heap
// allocations per PDU; and of building a PDU through an exported builder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "session/pdu/MmAudioPduExports.h"
#include "session/pdu/MmVideoPduCreator.h"
#include "session/pdu/tests/MmAllocCounter.h"
#include "session/pdu/tests/MmAppPduDump.h"

namespace {

// The built PDUs whose type the decoder knows.
std::vector<MmBytes> Golden(char aDecoder)
{
    const std::vector<uint8_t> known = MmAppDecodedTypes(aDecoder);
    std::vector<MmBytes> pdus;
    for (const MmBuildCase& c : MmAppBuildCases()) {
        if (!c.bytes.empty() && std::find(known.begin(), known.end(), c.bytes[0]) != known.end())
            pdus.push_back(c.bytes);
    }
    return pdus;
}

template <class Decode>
void DecodeLoop(benchmark::State& state, char aDecoder, Decode aDecode)
{
    std::vector<MmBytes> pdus = Golden(aDecoder);
    int64_t count = 0;
    size_t allocs = 0;
    for (auto _ : state) {
        MmAllocCounter counter;
        for (MmBytes& pdu : pdus) {
            std::unique_ptr<IStreamDataPacket> p(aDecode(pdu));
            benchmark::DoNotOptimize(p->GetType());
        }
        allocs += counter.Count();
        count += static_cast<int64_t>(pdus.size());
    }
    state.SetItemsProcessed(count);
    state.counters["pdus"] = static_cast<double>(pdus.size());
    state.counters["allocs_per_pdu"] = count ? static_cast<double>(allocs) / static_cast<double>(count) : 0;
}

void BM_DecodeVideoPduExport(benchmark::State& state)
{
    DecodeLoop(state, 'C', [](MmBytes& b) { return DecodeVideoPdu(static_cast<WORD>(b.size()), b.data()); });
}
BENCHMARK(BM_DecodeVideoPduExport);

void BM_DecodeVideoPduCreator(benchmark::State& state)
{
    IVideoPduCreator* pCreator = nullptr;
    MMGetVideoPduCreator(pCreator);
    DecodeLoop(state, 'M', [pCreator](MmBytes& b) {
        return pCreator->DecodeVideoPdu(static_cast<DWORD>(b.size()), b.data());
    });
}
BENCHMARK(BM_DecodeVideoPduCreator);

void BM_DecodeAudioPdu(benchmark::State& state)
{
    DecodeLoop(state, 'A', [](MmBytes& b) {
        return DecodeAudioPdu(static_cast<DWORD>(b.size()), b.data(), 0, static_cast<DWORD>(b.size()));
    });
}
BENCHMARK(BM_DecodeAudioPdu);

// A sender's path: build, read the block, delete.
void BM_BuildSpeakerList(benchmark::State& state)
{
    MM_SPEAKER_INFO_V2 speakers[8] = {};
    size_t allocs = 0;
    for (auto _ : state) {
        MmAllocCounter counter;
        std::unique_ptr<CMmPduSpeaker> p(NewSpeakerPdu(8, speakers, 1));
        benchmark::DoNotOptimize(p->GetPDUData()->GetTopLevelReadPtr());
        p.reset();
        allocs += counter.Count();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_pdu"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BuildSpeakerList);

}  // namespace

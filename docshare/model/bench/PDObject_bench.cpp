// Reading 100,000 records through the object factory, with 8 bytes past what
// each body reader takes (kept in the unrecognised-data store) against the
// same records without them. Run by hand; under `strace -c -f` the run with
// extra bytes shows no file I/O per record, as the store's window takes them.
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDrawOp.h"
#include "docshare/object/PDUnrecog.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/PDObjectFactory.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kRecords = 100000;

// Clip records (action, region) with nExtra bytes behind the body.
std::vector<uint8_t> Records(int nExtra)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < kRecords; ++i) {
        // Header (2-byte id), then action and region id.
        const uint8_t nSize = static_cast<uint8_t>(11 + nExtra);
        const uint8_t record[] = {6, 0x04, 6, nSize, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8),
                                  3, static_cast<uint8_t>(i), 0, 0, 0};
        bytes.insert(bytes.end(), record, record + sizeof(record));
        for (int k = 0; k < nExtra; ++k)
            bytes.push_back(static_cast<uint8_t>(i + k));
    }
    return bytes;
}

void BM_ReadRecords(benchmark::State& state)
{
    PDTestUseHome();
    std::vector<uint8_t> bytes = Records(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<CPDDocument> pDoc(PDTestNewDocument(14));
        CPDMemArchive ar(bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        int nRead = 0;
        while (ar.Remaining() > 0) {
            std::unique_ptr<CPDIDObject> p(CPDObjectFactory::CreateObject(ar, *pDoc, PD_POLICY_CURRENT, nullptr));
            if (!p || !p->SerializeFromArchive(ar, PD_POLICY_CURRENT, nullptr))
                break;
            ++nRead;
        }
        if (nRead != kRecords)
            state.SkipWithError("records did not read");
        benchmark::DoNotOptimize(nRead);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

}  // namespace

BENCHMARK(BM_ReadRecords)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

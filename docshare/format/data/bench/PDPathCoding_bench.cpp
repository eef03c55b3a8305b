// Run-length against plain coding of one 100,000-point path (a traced
// outline: small steps with now and then a jump), writing and reading in the
// same run; bytes are reported as counters.
#include "docshare/format/data/PDPathRegion.h"
#include "docshare/object/PDDoc.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr uint32_t kPoints = 100000;

// Builds the path on the first call and hands out the same static object afterwards, so the four
// benchmarks code equal points. It is returned non-const because Write and Read set its coding
// method. The fixed seed gives the same path in each run, so the byte counters can be compared
// between runs.
CPDPathData& TracedPath()
{
    static CPDPathData data;
    if (data.GetPointsCount() == 0) {
        std::mt19937 rng(100000);
        std::vector<tagPDPoint> pts(kPoints);
        std::vector<uint8_t> types(kPoints, 1);
        types[0] = 0;
        int32_t x = 16000;
        int32_t y = 16000;
        for (uint32_t i = 0; i < kPoints; ++i) {
            // About one point in fifty jumps by -1000 to 1000 in both coordinates; otherwise each
            // coordinate moves by -7 to 7.
            const bool bJump = rng() % 50 == 0;
            x += bJump ? static_cast<int32_t>(rng() % 2001) - 1000 : static_cast<int32_t>(rng() % 15) - 7;
            y += bJump ? static_cast<int32_t>(rng() % 2001) - 1000 : static_cast<int32_t>(rng() % 15) - 7;
            x = x < 0 ? 0 : (x > 32767 ? 32767 : x);
            y = y < 0 ? 0 : (y > 32767 ? 32767 : y);
            pts[i] = {x, y};
        }
        data.SetPoints(kPoints, pts.data(), types.data());
    }
    return data;
}

void Write(benchmark::State& state, uint8_t nMethod)
{
    CPDPathData& data = TracedPath();
    // The path is shared, so the coding method left by an earlier benchmark has to be replaced
    // before writing.
    data.m_uEncodingMethod = nMethod;
    CPDDoc doc;
    DWORD nBytes = 0;
    for (auto _ : state) {
        CPDMemArchive ar;
        data.SerializeToArchive(ar, doc);
        nBytes = ar.GetArchiveSize();
        benchmark::DoNotOptimize(nBytes);
    }
    state.counters["bytes"] = nBytes;
    // Counting points as items makes the reported rate points per second.
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void Read(benchmark::State& state, uint8_t nMethod)
{
    CPDPathData& data = TracedPath();
    data.m_uEncodingMethod = nMethod;
    CPDDoc doc;
    CPDMemArchive written;
    data.SerializeToArchive(written, doc);
    for (auto _ : state) {
        CPDMemArchive ar(written.GetBuffer(), written.GetArchiveSize(), 0);
        CPDPathData back;
        // Set before the read so that the reader decodes with the method the bytes were written
        // with.
        back.m_uEncodingMethod = nMethod;
        back.SerializeFromArchive(ar, doc);
        // The comparison sits inside the timed loop, so the read figures include it as well as the
        // decoding.
        if (!back.Compare(&data))
            state.SkipWithError("the path does not read back");
    }
    state.counters["bytes"] = written.GetArchiveSize();
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_WriteRunLength(benchmark::State& state) { Write(state, PD_PATH_RLE); }
void BM_WritePlain(benchmark::State& state) { Write(state, PD_PATH_PLAIN); }
void BM_ReadRunLength(benchmark::State& state) { Read(state, PD_PATH_RLE); }
void BM_ReadPlain(benchmark::State& state) { Read(state, PD_PATH_PLAIN); }

} // namespace

BENCHMARK(BM_WriteRunLength)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRunLength)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlain)->Unit(benchmark::kMillisecond);

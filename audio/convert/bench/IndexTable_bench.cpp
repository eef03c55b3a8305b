// A 24-hour recording's index: about a million records appended to one
// table, and offset lookups across it.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/convert/AudioConvert.h"
#include "audio/convert/IndexManager.h"

namespace {

// The division rounds down to 1,004,651 records, about 19 MB of index at 19 bytes each.
constexpr DWORD kRecords = 24 * 3600 * 1000 / 86;  // one record every 86 ms
constexpr DWORD kRecordLen = 19;

// Record i carries the offset i * 200 and the time i * 86, both rising steadily; the largest
// offset, about 201 million, still fits a DWORD.
std::vector<BYTE> DayOfIndex()
{
    std::vector<BYTE> bytes(static_cast<size_t>(kRecords) * kRecordLen);
    for (DWORD i = 0; i < kRecords; ++i) {
        BYTE* r = bytes.data() + static_cast<size_t>(i) * kRecordLen;
        WriteDword(r, kRecordLen);
        WriteDword(r + 4, i * 200);
        WriteWord(r + 8, 0);
        WriteDword(r + 10, i * 86);
        WriteDword(r + 14, 0);
        WriteByte(r + 18, RVN_INDEX_PLAIN);
    }
    return bytes;
}

void BM_AppendDay(benchmark::State& state)
{
    OX_SET_TRACE(-1);
    const std::vector<BYTE> bytes = DayOfIndex();
    for (auto _ : state) {
        // A fresh table each round keeps appends from piling up; its construction and destruction
        // are timed as well.
        CIndexManager m;
        m.Append(static_cast<DWORD>(bytes.size()), bytes.data(), 1);
        benchmark::DoNotOptimize(m.GetNextFileTime(0));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_AppendDay)->Unit(benchmark::kMillisecond);

void BM_LookupDay(benchmark::State& state)
{
    OX_SET_TRACE(-1);
    const std::vector<BYTE> bytes = DayOfIndex();
    CIndexManager m;
    // Filled once before the loop, so that only lookups are timed.
    m.Append(static_cast<DWORD>(bytes.size()), bytes.data(), 1);
    DWORD t = 0;
    for (auto _ : state) {
        DWORD off = 0, len = 0, id = 0, start = 0, end = 0;
        m.GetOffset(t, off, len, id, start, end);
        benchmark::DoNotOptimize(off);
        // The stride skips about 92 records at a time, and as it shares no factor with the day's
        // 86,399,986 ms, no time repeats until all have been used.
        t = (t + 7919) % (kRecords * 86);
    }
}
BENCHMARK(BM_LookupDay);

}  // namespace

// Costs of the memory archive against std::vector appends (50 MB in 1-byte
// and 64 KiB writes), and of compressed blocks through the compression module
// against zlib called directly (10 MB). Each benchmark times both in the same
// run and reports ours, the reference ("ref_ms") and their ratio.
#include "docshare/common/bench/PDBenchPair.h"
#include "docshare/common/pdcommon/PDCompress.h"
#include "docshare/object/PDArchive.h"
#include "docshare/object/PDCompressBlock.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <vector>

namespace {

// Each benchmark prepares its shared input once, then hands two callables to PDBenchRunPair, ours
// first and the reference second. The append benchmarks build their archive or vector from empty
// inside the callable, so the cost of growing belongs to the measurement on both sides. The
// compression benchmark works on one generated buffer, and either side aborts the process when its
// round trip fails, so a broken run gives no figure.
constexpr size_t kArchiveBytes = 50u << 20;
constexpr size_t kCompressBytes = 10u << 20;
constexpr size_t kChunk = 64u << 10;

void BM_MemArchiveByteWrites(benchmark::State& state)
{
    PDBenchRunPair(
        state, kArchiveBytes,
        [] {
            CPDMemArchive ar;
            for (size_t i = 0; i < kArchiveBytes; ++i)
                ar << static_cast<uint8_t>(i);
            benchmark::DoNotOptimize(ar.GetBuffer());
        },
        [] {
            std::vector<uint8_t> v;
            for (size_t i = 0; i < kArchiveBytes; ++i)
                v.push_back(static_cast<uint8_t>(i));
            benchmark::DoNotOptimize(v.data());
        });
}
// Manual time makes the library take the time reported for each iteration instead of its own
// clock, which would count both halves of the pair.
BENCHMARK(BM_MemArchiveByteWrites)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MemArchiveChunkWrites(benchmark::State& state)
{
    std::vector<uint8_t> chunk(kChunk, 0x5A);
    PDBenchRunPair(
        state, kArchiveBytes,
        [&chunk] {
            CPDMemArchive ar;
            // 50 MiB is exactly 800 chunks of 64 KiB. With a total that is no multiple of kChunk,
            // the last write would overshoot and the byte count given to the runner would be
            // wrong.
            for (size_t n = 0; n < kArchiveBytes; n += kChunk)
                ar.Write(chunk.data(), kChunk);
            benchmark::DoNotOptimize(ar.GetBuffer());
        },
        [&chunk] {
            std::vector<uint8_t> v;
            for (size_t n = 0; n < kArchiveBytes; n += kChunk)
                v.insert(v.end(), chunk.begin(), chunk.end());
            benchmark::DoNotOptimize(v.data());
        });
}
BENCHMARK(BM_MemArchiveChunkWrites)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Text-like data that deflate shrinks about fourfold.
std::vector<unsigned char> CompressibleData()
{
    std::vector<unsigned char> data(kCompressBytes);
    uint32_t x = 1;
    for (size_t i = 0; i < data.size(); ++i) {
        x = x * 1103515245u + 12345u;
        // The shift skips the low bits, which repeat quickly in a generator modulo 2^32. The
        // literal has 14 characters, so % 14 never reaches its terminating zero. The first step
        // gives x = 1103527590, x >> 16 = 16838 and index 10, a 'd'.
        data[i] = static_cast<unsigned char>("etaoin shrdlu "[(x >> 16) % 14]);
    }
    return data;
}

// The same work through zlib: one gzip stream written and read back.
void ZlibRoundTrip(std::vector<unsigned char>& data, std::vector<unsigned char>& packed,
                   std::vector<unsigned char>& back)
{
    // The zeroed structure also leaves the allocator hooks null, which makes zlib use its default
    // ones.
    z_stream zs = {};
    // 31 is the largest window, 15 bits, plus 16 to ask for a gzip wrapper; inflateInit2 below
    // must be given the same format.
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    zs.next_in = data.data();
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = packed.data();
    zs.avail_out = static_cast<uInt>(packed.size());
    // One call has to finish the stream. The output buffer is only as large as the input, so data
    // that does not shrink would end here in abort.
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END)
        std::abort();
    const uInt nPacked = static_cast<uInt>(zs.total_out);
    deflateEnd(&zs);
    z_stream zi = {};
    inflateInit2(&zi, 31);
    zi.next_in = packed.data();
    zi.avail_in = nPacked;
    zi.next_out = back.data();
    zi.avail_out = static_cast<uInt>(back.size());
    if (inflate(&zi, Z_FINISH) != Z_STREAM_END)
        std::abort();
    inflateEnd(&zi);
}

void BM_CompressedBlockRoundTrip(benchmark::State& state)
{
    std::vector<unsigned char> data = CompressibleData();
    std::vector<unsigned char> packed(data.size());
    std::vector<unsigned char> back(data.size());
    // Initialized ahead of the pair, so that loading the module is not timed.
    if (!PDCompress::Initialize()) {
        state.SkipWithError("oxgzip.so cannot be loaded");
        return;
    }
    DWORD dwStored = 0;
    PDBenchRunPair(
        state, kCompressBytes,
        [&] {
            CPDMemArchive ar;
            PDCompressBlock::CompressToArchive(ar, data.data(), static_cast<DWORD>(data.size()));
            dwStored = ar.GetArchiveSize();
            ar.Seek(PDSEEK_BEGIN, 0);
            DWORD dwSize = 0;
            unsigned char* p = PDCompressBlock::DecompressFromArchive(ar, dwSize);
            if (!p || dwSize != data.size())
                std::abort();
            // The decompressed buffer belongs to the caller and is released inside the timed part.
            delete[] p;
        },
        [&] { ZlibRoundTrip(data, packed, back); });
    // Below 1 when the block shrank: 0.5 means half the input size was stored.
    state.counters["stored_ratio"] = benchmark::Counter(static_cast<double>(dwStored) / kCompressBytes);
}
BENCHMARK(BM_CompressedBlockRoundTrip)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

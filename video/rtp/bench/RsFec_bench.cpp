// Reed-Solomon throughput: parity over groups of packet-sized symbols, and
// rebuilding as many lost data symbols as there are parity symbols. Bytes
// processed count the data symbols of the group.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "video/rtp/RsFec.h"

namespace {

const int kSymbolSize = 1200;

// One group of k data and m parity symbols with its codec model. The vectors own the bytes; src
// and dst only point into them, in symbol order, so no symbol may be resized after construction.
struct Group
{
    // The model takes the data count and the total, not the parity count: 10 and 12 for a 10 + 2
    // group.
    Group(int k, int m) : model(CRsFec::CreateRsModel(k, k + m)), data(k), parity(m)
    {
        std::mt19937 rng(k * 1000 + m);
        for (auto& d : data) {
            d.resize(kSymbolSize);
            for (unsigned char& b : d)
                b = static_cast<unsigned char>(rng());
            // Taken after the resize, which moves the buffer.
            src.push_back(d.data());
        }
        for (auto& p : parity) {
            p.resize(kSymbolSize);
            dst.push_back(p.data());
        }
    }
    ~Group() { CRsFec::DeleteRsModel(model); }

    rs_param_* model;
    std::vector<std::vector<unsigned char>> data, parity;
    std::vector<unsigned char*> src, dst;
};

void BM_RsEncode(benchmark::State& state)
{
    const int k = static_cast<int>(state.range(0));
    const int m = static_cast<int>(state.range(1));
    Group group(k, m);
    for (auto _ : state) {
        CRsFec::Encode(group.model, group.src.data(), kSymbolSize, group.dst.data());
        // Makes the parity writes count as observed, so the compiler cannot drop them.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * k * kSymbolSize);
}

void BM_RsDecode(benchmark::State& state)
{
    const int k = static_cast<int>(state.range(0));
    const int m = static_cast<int>(state.range(1));
    Group group(k, m);
    // Decoding needs valid parity, so it is made once, before the timed loop.
    CRsFec::Encode(group.model, group.src.data(), kSymbolSize, group.dst.data());
    // The first m data symbols are lost; the parity symbols stand in.
    std::vector<unsigned char*> received;
    // index names the symbol in each received slot: data are 0 to k-1, parity k to k+m-1. For k =
    // 4, m = 1 it is {4, 1, 2, 3} and wanted is {0}. With m no larger than k, exactly k symbols
    // are received.
    std::vector<int> index, wanted;
    for (int j = 0; j < m; ++j) {
        received.push_back(group.parity[j].data());
        index.push_back(k + j);
        wanted.push_back(j);
    }
    for (int i = m; i < k; ++i) {
        received.push_back(group.data[i].data());
        index.push_back(i);
    }
    // Separate output buffers, so the rebuilt symbols do not overwrite the group's data.
    std::vector<std::vector<unsigned char>> rebuilt(m, std::vector<unsigned char>(kSymbolSize));
    std::vector<unsigned char*> out;
    for (auto& r : rebuilt)
        out.push_back(r.data());
    for (auto _ : state) {
        CRsFec::Decode(group.model, received.data(), kSymbolSize, index.data(), out.data(), wanted.data(), m);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * k * kSymbolSize);
}

} // namespace

// Arguments are {k, m}: one parity symbol per five data symbols, except the smallest group with
// one per four.
BENCHMARK(BM_RsEncode)->Args({4, 1})->Args({10, 2})->Args({20, 4})->Args({50, 10})->Args({200, 40});
BENCHMARK(BM_RsDecode)->Args({4, 1})->Args({10, 2})->Args({20, 4})->Args({50, 10})->Args({200, 40});

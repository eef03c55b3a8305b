// Pieces per second through received picture assembly: cache every piece of
// a stream of frames, hand the oldest frame on once the next has begun, pop
// it into the channel-sized buffer. Pool buffers are reused throughout.
#include <benchmark/benchmark.h>

#include <vector>

#include "video/platform/MvxEncodedFrame.h"
#include "video/platform/tests/MvxFrameOwnerDouble.h"

namespace {

void BM_AssembleAndPop(benchmark::State& state)
{
    const int kPiecesPerFrame = static_cast<int>(state.range(0));
    const uint32_t kPieceLen = static_cast<uint32_t>(state.range(1));
    std::vector<uint8_t> piece(kPieceLen, 0xA5);
    piece[0] = piece[1] = piece[2] = 0;
    piece[3] = 1;
    std::vector<uint8_t> out(1 << 20);
    CCountingFrameOwner owner;
    CEncodedFrameList list;
    uint16_t seq = 65000; // crosses the wrap during the run
    uint32_t ts = 0;
    int64_t pieces = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPiecesPerFrame; ++i) {
            piece[4] = static_cast<uint8_t>(seq);
            list.CachePiece(&owner, ts, piece.data(), kPieceLen, seq++);
        }
        ts += 33;
        while (list.size() >= 2) {
            CEncodedFrame* pFrame = list.Oldest();
            uint32_t len = static_cast<uint32_t>(out.size());
            benchmark::DoNotOptimize(pFrame->PopFrame(out.data(), len));
            list.Remove(pFrame, true);
        }
        pieces += kPiecesPerFrame;
    }
    state.SetItemsProcessed(pieces);
    state.SetBytesProcessed(pieces * kPieceLen);
}
BENCHMARK(BM_AssembleAndPop)->Args({1, 1200})->Args({8, 1200})->Args({64, 1200});

} // namespace

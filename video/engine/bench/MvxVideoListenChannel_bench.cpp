// Packets per second through a transcoding listen channel in the synchronous
// mode: input checks, the RTP session's depacketisation, frame assembly and
// the pop into the decoder, here one that only reads the frame.
#include <benchmark/benchmark.h>

#include "video/engine/tests/ListenChannelTestUtil.h"

namespace {

// Frames of state.range(0) single-NAL packets of 200 bytes each.
void BM_ListenChannelSyncInput(benchmark::State& state)
{
    const int perFrame = static_cast<int>(state.range(0));
    mvxlistentest::CheckingDecoder* decoder = new mvxlistentest::CheckingDecoder();
    decoder->AddRef();
    mvxlistentest::SyncChannelRig rig(decoder);
    CMvxVideoListenChannel* ch = rig.channel;

    std::vector<unsigned char> packet =
        mvxlistentest::MakeRtp(0, 0, 0x1234, mvxlistentest::MakeNal(0x41, 200, 1));
    uint16_t seq = 0;
    uint32_t ts = 0;
    int64_t packets = 0;
    for (auto _ : state) {
        for (int i = 0; i < perFrame; ++i) {
            CMvxRtpPacket::set_sequence_number(packet.data(), seq++);
            CMvxRtpPacket::set_timestamp(packet.data(), ts);
            ch->InputPacket(packet.data(), static_cast<int>(packet.size()), 0, MVX_RTP);
        }
        ts += 3000;
        packets += perFrame;
    }
    state.SetItemsProcessed(packets);
}
BENCHMARK(BM_ListenChannelSyncInput)->Arg(1)->Arg(8);

}  // namespace

// Throughput of H.264 packetisation and depacketisation for access units of
// 1080p sizes (a P frame of about 40 KB, an IDR frame of about 250 KB), cut
// into the engine's 1300-byte packets.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "video/rtp/MvxRtpSession.h"

namespace {

// What one packet leaves for RTP payload: 1300 - 12 = 1288 bytes.
const int kPayloadRoom = MVX_RTP_DEFAULT_PACKET_SIZE - MVX_RTP_FIXED_HEADER_SIZE;

std::vector<unsigned char> MakeUnit(size_t size)
{
    // The fixed seed gives every run the same bytes, so timings can be compared.
    std::mt19937 rng(42);
    std::vector<unsigned char> unit(size);
    for (unsigned char& b : unit)
        b = static_cast<unsigned char>(rng());
    // NAL type 5 (IDR slice) with nal_ref_idc 3, at both sizes; size must be at least 1.
    unit[0] = 0x65;
    return unit;
}

int FragmentCount(int len)
{
    // Rounds up over the 1286 bytes a fragment carries once the FU indicator and FU header take 2:
    // 40000 gives 41285 / 1286 = 32 packets, 250000 gives 195.
    return (len + kPayloadRoom - 3) / (kPayloadRoom - 2);
}

class NullSink : public IMvxRTPSessionSink
{
public:
    void OnRTPReceivedIndication(CMvxRtpPacket& packet) override { m_bytes += packet.get_payload_size(); }
    int64_t m_bytes = 0;
};

void BM_Packetise(benchmark::State& state)
{
    std::vector<unsigned char> unit = MakeUnit(static_cast<size_t>(state.range(0)));
    int len = static_cast<int>(unit.size());
    int count = FragmentCount(len);
    // Allocated once and refilled on every pass, which keeps this allocation out of the timing.
    std::vector<CMvxRtpPacket> packets(count, CMvxRtpPacket(MVX_RTP_DEFAULT_PACKET_SIZE));
    IMvxRTPSession* session = nullptr;
    CreateMvxRTPSession(&session, nullptr, 1, 2);
    uint32_t ts = 0;
    for (auto _ : state) {
        int ret = session->CreateFuaPackets(ts += 3000, len, unit.data(), count, packets.data());
        benchmark::DoNotOptimize(ret);
    }
    DestroyMvxRTPSession(session);
    state.SetBytesProcessed(state.iterations() * len);
}

void BM_Depacketise(benchmark::State& state)
{
    std::vector<unsigned char> unit = MakeUnit(static_cast<size_t>(state.range(0)));
    int len = static_cast<int>(unit.size());
    int count = FragmentCount(len);
    std::vector<CMvxRtpPacket> packets(count, CMvxRtpPacket(MVX_RTP_DEFAULT_PACKET_SIZE));
    IMvxRTPSession* packer = nullptr;
    CreateMvxRTPSession(&packer, nullptr, 1, 2);
    packer->CreateFuaPackets(9000, len, unit.data(), count, packets.data());
    DestroyMvxRTPSession(packer);

    NullSink sink;
    for (auto _ : state) {
        // Each pass replays the same sequence numbers and timestamp, so it needs a session that
        // has not seen them; creating and destroying it is timed too.
        IMvxRTPSession* session = nullptr;
        CreateMvxRTPSession(&session, &sink, 2, 2);
        for (CMvxRtpPacket& p : packets)
            session->InputReceivedData(p.get_buffer(), p.get_packet_size(), 0);
        DestroyMvxRTPSession(session);
    }
    // The sink outlives the sessions and sums all passes, each of which must deliver the unit plus
    // 4 bytes: 40004 for the smaller size.
    if (sink.m_bytes != static_cast<int64_t>(state.iterations()) * (len + 4))
        state.SkipWithError("the unit did not come back whole");
    state.SetBytesProcessed(state.iterations() * len);
}

}  // namespace

BENCHMARK(BM_Packetise)->Arg(40000)->Arg(250000);
BENCHMARK(BM_Depacketise)->Arg(40000)->Arg(250000);

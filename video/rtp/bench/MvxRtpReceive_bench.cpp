// Receive-path throughput of the RTP session when a recording is replayed far
// faster than real time: every receive time falls inside one 5 s hold window,
// so the session holds every packet it has taken. Packets per second must not
// fall as the number of held packets grows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "video/rtp/MvxRtpSession.h"

namespace {

class CountingSink : public IMvxRTPSessionSink
{
public:
    void OnRTPReceivedIndication(CMvxRtpPacket& /*packet*/) override { ++m_units; }
    int64_t m_units = 0;
};

// One 200-byte single NAL unit packet of payload type 98.
std::vector<unsigned char> MakeSingleNalPacket()
{
    std::vector<unsigned char> packet(MVX_RTP_FIXED_HEADER_SIZE + 200, 0xAB);
    packet[0] = 0x80;
    packet[1] = MVX_RTP_DEFAULT_MEDIA_PAYLOAD_TYPE;
    packet[MVX_RTP_FIXED_HEADER_SIZE] = 0x41;
    return packet;
}

// Feeds total packets of a 30 fps stream (90 kHz timestamps, 8 single NAL
// unit packets a frame) to a new session; timeOf(i) is packet i's receive
// time.
template <class TimeOf>
void FeedStream(IMvxRTPSessionSink* sink, int total, TimeOf timeOf)
{
    const int perFrame = 8;
    std::vector<unsigned char> packet = MakeSingleNalPacket();
    IMvxRTPSession* session = nullptr;
    CreateMvxRTPSession(&session, sink, 0x1234, 2);
    uint32_t ts = 90000;
    for (int i = 0; i < total; ++i) {
        if (i % perFrame == 0)
            ts += 3000;
        CMvxRtpPacket::set_sequence_number(packet.data(), static_cast<uint16_t>(i));
        CMvxRtpPacket::set_timestamp(packet.data(), ts);
        session->InputReceivedData(packet.data(), static_cast<int>(packet.size()), timeOf(i));
    }
    DestroyMvxRTPSession(session);
}

// state.range(0) packets, their receive times spread evenly over 4 s; at
// most 65536 so that no sequence number repeats while its first use is held.
void BM_ReceiveInsideOneHoldWindow(benchmark::State& state)
{
    const int total = static_cast<int>(state.range(0));
    CountingSink sink;
    for (auto _ : state) {
        FeedStream(&sink, total, [total](int i) {
            return static_cast<uint32_t>(static_cast<uint64_t>(i) * 4000 / total);
        });
    }
    if (sink.m_units != static_cast<int64_t>(state.iterations()) * total)
        state.SkipWithError("not every unit was delivered");
    state.SetItemsProcessed(state.iterations() * total);
}
BENCHMARK(BM_ReceiveInsideOneHoldWindow)->Arg(16384)->Arg(32768)->Arg(65536)->Unit(benchmark::kMillisecond);

// 200k packets of the same stream replayed 50 times faster than real time:
// 12 packets arrive each millisecond, so entries expire all the time while a
// full hold window of 60000 packets (fewer than 65536 sequence numbers) stays
// held.
void BM_ReceiveFastReplay(benchmark::State& state)
{
    const int total = static_cast<int>(state.range(0));
    CountingSink sink;
    for (auto _ : state)
        FeedStream(&sink, total, [](int i) { return static_cast<uint32_t>(i / 12); });
    state.SetItemsProcessed(state.iterations() * total);
}
BENCHMARK(BM_ReceiveFastReplay)->Arg(200000)->Unit(benchmark::kMillisecond);

// The receiving session, able to try every stored parity packet on every
// pass as a plain walk of the FEC list would.
class WalkingSession : public CMMRTPSession4SVC
{
public:
    WalkingSession(IMvxRTPSessionSink* sink, bool walkAll) : CMMRTPSession4SVC(sink, 0x1234)
    {
        m_bRetryEveryStoredFec = walkAll;
    }
};

// A lossy Reed-Solomon stream: groups of 8 media and 2 parity packets, one
// group a frame 33 ms apart, every fifth group losing 3 media packets, so its
// parity stays stored. state.range(1) = 1 tries every stored parity packet
// after each media packet, 0 only those whose group changed. state.range(2)
// = 0 replays it inside one hold window (nothing expires: the worst case),
// 1 with the stream's own receive times, as the transcoding channel gives
// them (packets expire after 5 s of stream), where the cost of a packet
// must not depend on the length of the stream.
void BM_ReceiveLossyRs(benchmark::State& state)
{
    const int groups = static_cast<int>(state.range(0));
    const bool walkAll = state.range(1) != 0;
    const bool streamTime = state.range(2) != 0;
    const int k = 8;
    const int m = 2;
    std::vector<std::vector<unsigned char>> run;
    std::vector<uint32_t> times;
    {
        WalkingSession sender(nullptr, false);
        std::vector<unsigned char> nal(200, 0xAB);
        nal[0] = 0x41;
        std::vector<CMvxRtpPacket> packets(k + m, CMvxRtpPacket(MVX_RTP_DEFAULT_PACKET_SIZE));
        for (int g = 0; g < groups; ++g) {
            for (int i = 0; i < k; ++i)
                sender.CreateSinglePacket(3000u * g, static_cast<int>(nal.size()), nal.data(), &packets[i]);
            sender.CreateRsFecPackets(packets.data(), k, packets.data() + k, m);
            for (int i = 0; i < k + m; ++i) {
                if (g % 5 == 0 && i < 3)
                    continue;
                const CMvxRtpPacket& p = packets[i];
                run.emplace_back(p.get_buffer(), p.get_buffer() + p.get_packet_size());
                times.push_back(static_cast<uint32_t>(g) * 33);
            }
        }
    }
    if (!streamTime) {
        for (size_t i = 0; i < times.size(); ++i)
            times[i] = static_cast<uint32_t>(i * 4000 / run.size());
    }
    CountingSink sink;
    for (auto _ : state) {
        WalkingSession session(&sink, walkAll);
        for (size_t i = 0; i < run.size(); ++i)
            session.InputReceivedData(run[i].data(), static_cast<int>(run[i].size()), times[i]);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(run.size()));
}
BENCHMARK(BM_ReceiveLossyRs)
    ->Args({1000, 0, 0})
    ->Args({1000, 1, 0})
    ->Args({2000, 0, 0})
    ->Args({2000, 1, 0})
    ->Args({2000, 0, 1})
    ->Args({8000, 0, 1})
    ->Args({32000, 0, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

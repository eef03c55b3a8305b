// Receive-path throughput of the RTP session when a recording is replayed far
// faster than real time: every receive time falls inside one 5 s hold window,
// so the session holds every packet it has taken. Packets per second must not
// fall as the number of held packets grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "testing/CmAllocationCounter.h"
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

// A camera stream at its own pace, as the player receives it: 15 pictures a
// second, a key picture every 15 with its parameter sets in a STAP-A, one or
// two slices a picture of 30 to 3500 bytes (2.5 to 8.5 kB on key pictures),
// those above 1100 bytes in FU-A fragments; receive times 66 ms a picture,
// so that the session holds 5 s of it and expires a picture each picture.
// One iteration is one picture; the counters give the packets and the
// allocations (plain and array) a packet.
void BM_ReceiveCameraStream(benchmark::State& state)
{
    const int kPattern = 60;
    std::vector<std::vector<std::vector<unsigned char>>> pictures(kPattern);
    uint32_t rng = 12345;
    auto draw = [&rng](uint32_t n) {
        rng = rng * 1103515245u + 12345u;
        return (rng >> 8) % n;
    };
    auto rtp = [](const std::vector<unsigned char>& payload) {
        std::vector<unsigned char> p(MVX_RTP_FIXED_HEADER_SIZE, 0);
        p[0] = 0x80;
        p[1] = MVX_RTP_DEFAULT_MEDIA_PAYLOAD_TYPE;
        p.insert(p.end(), payload.begin(), payload.end());
        return p;
    };
    for (int f = 0; f < kPattern; ++f) {
        const bool key = f % 15 == 0;
        if (key)
            pictures[f].push_back(rtp({0x78, 0x00, 0x03, 0x67, 0x42, 0x00, 0x00, 0x02, 0x68, 0xCE}));
        const int slices = 1 + static_cast<int>(draw(2));
        for (int s = 0; s < slices; ++s) {
            int size = key ? 2500 + static_cast<int>(draw(6000)) : 30 + static_cast<int>(draw(3500));
            if (size <= 1100) {
                std::vector<unsigned char> unit(static_cast<size_t>(size), 0x5A);
                unit[0] = 0x41;
                pictures[f].push_back(rtp(unit));
                continue;
            }
            int count = (size + 1099) / 1100;
            for (int i = 0; i < count; ++i) {
                std::vector<unsigned char> fu(2 + static_cast<size_t>(std::min(1100, size - 1 - 1100 * i)), 0xA5);
                fu[0] = 0x7C;
                fu[1] = static_cast<unsigned char>((i == 0 ? 0x80 : 0) | (i == count - 1 ? 0x40 : 0) |
                                                   (key ? 0x05 : 0x01));
                pictures[f].push_back(rtp(fu));
            }
        }
        pictures[f].back()[1] |= 0x80;
    }
    CountingSink sink;
    IMvxRTPSession* session = nullptr;
    CreateMvxRTPSession(&session, &sink, 0x1234, 2);
    uint16_t seq = 1;
    uint32_t picture = 0;
    auto feedPicture = [&]() {
        std::vector<std::vector<unsigned char>>& packets = pictures[picture % kPattern];
        for (std::vector<unsigned char>& p : packets) {
            CMvxRtpPacket::set_sequence_number(p.data(), seq++);
            CMvxRtpPacket::set_timestamp(p.data(), 90000u + 6000u * picture);
            session->InputReceivedData(p.data(), static_cast<int>(p.size()), 66u * picture);
        }
        ++picture;
        return packets.size();
    };
    // 10 s of stream first: the hold window is full from then on.
    for (int i = 0; i < 150; ++i)
        feedPicture();
    int64_t packets = 0;
    const uint64_t plainBefore = CmAllocationCount();
    const uint64_t arraysBefore = CmArrayAllocationCount();
    for (auto _ : state)
        packets += static_cast<int64_t>(feedPicture());
    const double n = packets > 0 ? static_cast<double>(packets) : 1.0;
    state.counters["packets"] = benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kAvgIterations);
    state.counters["new/packet"] = static_cast<double>(CmAllocationCount() - plainBefore) / n;
    state.counters["new[]/packet"] = static_cast<double>(CmArrayAllocationCount() - arraysBefore) / n;
    state.SetItemsProcessed(packets);
    DestroyMvxRTPSession(session);
}
BENCHMARK(BM_ReceiveCameraStream);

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

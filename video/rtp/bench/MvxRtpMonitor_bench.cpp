// Receive-side cost per packet: a monitor's statistics plus its manager's
// scheduling, with congestion feedback going out every 200 ms of stream time.
// Streams take turns, one packet each, 1 ms apart. The monitor reads the
// media clock (a times() system call) on every packet; the second benchmark
// puts a clock without a system call in, to show the monitor's own share.
#include <benchmark/benchmark.h>

#include <vector>

#include "video/rtp/MvxRtpPacket.h"
#include "video/rtp/tests/MvxRtpMonitorTestTools.h"

namespace {

using namespace mvxmonitortest;

class DroppingTransport : public IMvxRtpMonitorManagerSink
{
public:
    int32_t SendRtcpPacket(unsigned char*, int len, bool) override
    {
        m_bytes += len;
        return 0;
    }
    int64_t m_bytes = 0;
};

void RunPackets(benchmark::State& state, MvxMsClock clock)
{
    const int streams = static_cast<int>(state.range(0));
    DroppingTransport transport;
    IMvxRtpMonitorManager* manager = nullptr;
    MvxCreateRtpMonitorManager(&transport, &manager);
    if (clock)
        CMvxRtpMonitorManagerTestPeer::SetTickClock(*static_cast<CMvxRtpMonitorManager*>(manager), clock);
    std::vector<IMvxRtpMonitor*> monitors(streams);
    for (int i = 0; i < streams; ++i)
        manager->AddRtpMonitor(100 + i, &monitors[i]);

    PacketSpec spec;
    spec.payload = 1100;
    Bytes packet = MakeRtp(spec);
    unsigned char* gcc = nullptr;
    int gccSize = 0;
    CMvxRtpPacket::get_onebyte_extension_element(packet.data(), static_cast<int>(packet.size()),
                                                 CRtpOneByteHeaderExtend_GCC::ID, gcc, gccSize);

    uint32_t now = 1000;
    uint16_t seq = 0;
    int next = 0;
    for (auto _ : state) {
        // What the sender would have stamped on this packet.
        CMvxRtpPacket::set_sequence_number(packet.data(), seq);
        CMvxRtpPacket::set_timestamp(packet.data(), now * 90);
        CRtpOneByteHeaderExtend_GCC::SetSequence(gcc, seq);
        CRtpOneByteHeaderExtend_GCC::SetTimestamp(gcc, now - 20);
        benchmark::DoNotOptimize(
            monitors[next]->InputReceivedRtpData(packet.data(), static_cast<int>(packet.size()), now));
        if (++next == streams) {
            next = 0;
            ++seq;
        }
        ++now;
        FakeTickMs() = now;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["feedback_bytes"] = static_cast<double>(transport.m_bytes);
    MvxDestroyRtpMonitorManager(manager);
}

void BM_MonitorAndManagerPerPacket(benchmark::State& state)
{
    RunPackets(state, nullptr);
}
BENCHMARK(BM_MonitorAndManagerPerPacket)->Arg(1)->Arg(4)->Arg(16);

void BM_MonitorAndManagerPerPacketNoClockCall(benchmark::State& state)
{
    RunPackets(state, &FakeTick);
}
BENCHMARK(BM_MonitorAndManagerPerPacketNoClockCall)->Arg(1)->Arg(4)->Arg(16);

}  // namespace

// The streaming session's received-data path against a plain receiver of
// the same bytes: interleaved frames of 172-byte RTP packets (20 ms of
// G.711) in reads of 1400 bytes, through OnRecvDataEx to the host's sink,
// beside a loop that only finds and copies the frames; the heap allocations
// per packet of the session's path; and the set-up latency from JoinSession
// to the first packet against the scripted peer on 127.0.0.1 (UDP); the
// resident size over a stream of 30 s (longer through RVN_SOAK_SECONDS).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "session/streaming/ABSessionThreadProxy.h"
#include "session/streaming/Session.h"
#include "session/transport/tests/CmTestPeer.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"

namespace {
std::atomic<long> s_nAllocations{0};
} // namespace

// The program's own global allocator counts; gcc sees its free() behind
// operator delete as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t aSize)
{
    s_nAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(aSize ? aSize : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

constexpr size_t kPacket = 172;
constexpr size_t kRead = 1400;
constexpr size_t kPackets = 1000;

class CCountingHost : public IStreamingSessionSink
{
public:
    int OnJoinSession(int) override { return 0; }
    int OnLeaveSession(int) override { return 0; }
    int OnSessionStatus(int) override { return 0; }
    int OnDataIndication(LPBYTE lpData, DWORD dwLength) override
    {
        m_nBytes += lpData[dwLength - 1];
        ++m_nPackets;
        return 0;
    }
    int OnConnectionIndication(int) override { return 0; }

    long m_nPackets = 0;
    long m_nBytes = 0;
};

void HeartBeat()
{
    CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_MAIN)->OnThreadRun();
}

// kPackets frames back to back.
std::string Stream()
{
    std::string s;
    for (size_t i = 0; i < kPackets; ++i) {
        s += '$';
        s += '\0';
        s += static_cast<char>(kPacket >> 8);
        s += static_cast<char>(kPacket & 0xFF);
        std::string body(kPacket, static_cast<char>(i));
        body[0] = static_cast<char>(0x80);
        s += body;
    }
    return s;
}

CSession* MakeSession(CCountingHost* aHost, CCmComAutoPtr<CABSessionThreadProxy>& aProxy)
{
    CSession* pSession = new CSession(nullptr);
    ACmThread* pMain = CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_MAIN);
    aProxy = new CABSessionThreadProxy(pMain, pSession, aHost);
    pSession->SetSink(aProxy.Get());
    pSession->GetRTSPClient()->InitRTSPClientMsg("127.0.0.1", "t", 1);
    for (int i = 0; i < 4; ++i)
        pSession->GetRTSPClient()->SwitchRTSPClientStatus();
    return pSession;
}

void BM_SessionReceive(benchmark::State& state)
{
    CCountingHost host;
    CCmComAutoPtr<CABSessionThreadProxy> proxy;
    CSession* pSession = MakeSession(&host, proxy);
    const std::string stream = Stream();
    long nAllocs = 0;
    for (auto _ : state) {
        const long before = s_nAllocations.load();
        for (size_t at = 0; at < stream.size(); at += kRead) {
            const DWORD n = static_cast<DWORD>(std::min(kRead, stream.size() - at));
            CCmMessageBlock block(n, stream.data() + at, CCmMessageBlock::DONT_DELETE, n);
            pSession->OnRecvDataEx(block);
        }
        nAllocs += s_nAllocations.load() - before;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPackets));
    state.counters["allocs_per_packet"] =
        static_cast<double>(nAllocs) / static_cast<double>(state.iterations() * kPackets);
    benchmark::DoNotOptimize(host.m_nBytes);
    proxy->Destroy();
    HeartBeat();
}
BENCHMARK(BM_SessionReceive);

// The plain receiver: find each frame, copy its body out, hand it on.
void BM_PlainReceive(benchmark::State& state)
{
    CCountingHost host;
    const std::string stream = Stream();
    std::vector<BYTE> buffer(16384);
    for (auto _ : state) {
        size_t held = 0;
        for (size_t at = 0; at < stream.size(); at += kRead) {
            const size_t n = std::min(kRead, stream.size() - at);
            std::memcpy(buffer.data() + held, stream.data() + at, n);
            held += n;
            size_t pos = 0;
            while (held - pos >= 4) {
                const size_t len = (buffer[pos + 2] << 8) | buffer[pos + 3];
                if (held - pos < 4 + len)
                    break;
                host.OnDataIndication(buffer.data() + pos + 4, static_cast<DWORD>(len));
                pos += 4 + len;
            }
            std::memmove(buffer.data(), buffer.data() + pos, held - pos);
            held -= pos;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPackets));
    benchmark::DoNotOptimize(host.m_nBytes);
}
BENCHMARK(BM_PlainReceive);

// The scripted peer in aMode; its SSM port in aSsm, 0 when it did not start.
int StartPeer(CmTestPeer& aPeer, const char* aMode)
{
    if (!aPeer.Start({CmTestPython(), STREAMING_PEER, "200", aMode}))
        return 0;
    std::istringstream ports(aPeer.ReadLine());
    std::string word;
    int nSsm = 0;
    ports >> word >> nSsm;
    return nSsm;
}

// A session that has asked the peer's SSM to join.
CSession* JoinPeer(CCountingHost* aHost, CCmComAutoPtr<CABSessionThreadProxy>& aProxy, int aSsm)
{
    CSession* pSession = MakeSession(aHost, aProxy);
    char ticket[] = "VGlja2V0";
    pSession->Initialize(reinterpret_cast<LPBYTE>(ticket), 8, nullptr, 0, 0, 0, 258, nullptr, 0, 0);
    char address[] = "127.0.0.1";
    pSession->JoinSession(address, aSsm);
    return pSession;
}

// JoinSession to the first datagram: SSM, RTSP over TCP, UDP announce.
void BM_JoinToFirstPacket(benchmark::State& state)
{
    CmTestPeer peer;
    const int nSsm = StartPeer(peer, "udp");
    if (!nSsm) {
        state.SkipWithError("no peer");
        return;
    }
    for (auto _ : state) {
        CCountingHost host;
        CCmComAutoPtr<CABSessionThreadProxy> proxy;
        const auto start = std::chrono::steady_clock::now();
        JoinPeer(&host, proxy, nSsm);
        while (host.m_nPackets == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            HeartBeat();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        proxy->Destroy();
        for (int i = 0; i < 20; ++i)
            HeartBeat();
        while (!peer.ReadLine(0).empty()) {
        }
    }
}

long RssKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

// Streams datagrams every 2 ms for 30 s (RVN_SOAK_SECONDS=600 for ten
// minutes, say) and reports the resident size after the first third of the
// run (a minute at most), when the session's buffers have reached their
// size, and at its end: what grows between the two is what the stream
// leaves behind.
void BM_SoakMemory(benchmark::State& state)
{
    const char* pszSeconds = std::getenv("RVN_SOAK_SECONDS");
    const long nSeconds = pszSeconds ? std::atol(pszSeconds) : 30;
    if (nSeconds <= 0) {
        state.SkipWithError("RVN_SOAK_SECONDS is no number of seconds");
        return;
    }
    const long nFirstSeconds = std::min(60L, nSeconds / 3);
    CmTestPeer peer;
    const int nSsm = StartPeer(peer, "stream");
    if (!nSsm) {
        state.SkipWithError("no peer");
        return;
    }
    for (auto _ : state) {
        CCountingHost host;
        CCmComAutoPtr<CABSessionThreadProxy> proxy;
        JoinPeer(&host, proxy, nSsm);
        const auto start = std::chrono::steady_clock::now();
        long nFirst = 0;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(nSeconds)) {
            HeartBeat();
            while (!peer.ReadLine(1).empty()) {
            }
            if (!nFirst && std::chrono::steady_clock::now() - start > std::chrono::seconds(nFirstSeconds))
                nFirst = RssKb();
        }
        state.counters["rss_first_kb"] = static_cast<double>(nFirst);
        state.counters["first_s"] = static_cast<double>(nFirstSeconds);
        state.counters["rss_end_kb"] = static_cast<double>(RssKb());
        state.counters["packets"] = static_cast<double>(host.m_nPackets);
        if (host.m_nPackets == 0)
            state.SkipWithError("no packet came: the soak timed no work");
        proxy->Destroy();
        HeartBeat();
    }
}
BENCHMARK(BM_SoakMemory)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK(BM_JoinToFirstPacket)->UseManualTime()->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

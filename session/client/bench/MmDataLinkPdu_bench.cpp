// PDUs per second over a data link on loopback, against a plain C++ peer that
// answers the reliable connection's handshake, counts the data packets and
// acknowledges every 64 KiB: 160-byte voice PDUs (72) sent through a QoS
// service of the data transport proxy, and voice PDUs received through the
// receive monitor to the router; a bare socket loop with the same bytes
// each way gives the ratio. The proxy runs on the network thread; the
// counters give allocations per PDU.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "session/client/MmDataTransportProxy.h"
#include "session/client/tests/MmNullDataRouter.h"
#include "session/qos/ReferenceFilter.h"
#include "session/transport/CmConnectionManager.h"
#include "session/transport/tests/CmTestListen.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/tests/CmTestEvent.h"

#include "testing/CmAllocationCounter.h"

namespace {

using namespace _NEWCS_;
typedef std::chrono::steady_clock Clock;

constexpr uint32_t kPdus = 200000;
constexpr size_t kVoiceLen = 160;
constexpr size_t kFrameHead = 9;

void OnNetwork(const std::function<void()>& aFn)
{
    CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_NETWORK)->GetEventQueue()->SendEvent(
        new CFnEvent([&aFn] {
            aFn();
            return CM_OK;
        }));
}

// A 160-byte combined voice PDU with its sequence and tick zero.
std::string Voice()
{
    std::string pdu(kVoiceLen, '\x02');
    pdu[0] = 72;
    for (int i = 13; i < 19; ++i)
        pdu[i] = 0;
    return pdu;
}

// One data packet of the reliable connection around aPdu.
std::string Frame(const std::string& aPdu)
{
    std::string frame(kFrameHead, '\0');
    frame[0] = 6;
    CmTestPut32(&frame[5], static_cast<uint32_t>(aPdu.size()));
    return frame + aPdu;
}

// The peer: answers the handshake, then counts aCount data packets,
// acknowledging every 64 KiB.
bool CountingPeer(int aFd, uint32_t aCount)
{
    char req[8];
    if (!CmTestReadExactly(aFd, req, sizeof(req)))
        return false;
    const char resp[8] = {2, 0, 0, 0, 0, 0, 1, req[7]};
    if (!CmTestWriteAll(aFd, resp, sizeof(resp)))
        return false;
    std::vector<char> buf(1 << 16);
    uint64_t received = 0;
    uint64_t acked = 0;
    for (uint32_t n = 0; n < aCount;) {
        char head[kFrameHead];
        if (!CmTestReadExactly(aFd, head, 1))
            return false;
        if (head[0] == 4) {
            if (!CmTestReadExactly(aFd, head + 1, 4))
                return false;
            continue;
        }
        if (!CmTestReadExactly(aFd, head + 1, kFrameHead - 1))
            return false;
        const uint32_t len = CmTestGet32(head + 5);
        if (len > buf.size() || !CmTestReadExactly(aFd, buf.data(), len))
            return false;
        received += kFrameHead + len;
        if (len && static_cast<BYTE>(buf[0]) == 72)
            ++n;
        if (received - acked >= 65536) {
            char ack[5] = {4};
            CmTestPut32(ack + 1, static_cast<uint32_t>(received));
            if (!CmTestWriteAll(aFd, ack, sizeof(ack)))
                return false;
            acked = received;
        }
    }
    return true;
}

// Counts the voice PDUs that reach the router.
class CCountingRouter : public CMmNullDataRouter
{
public:
    void OnMCSVoipDataCombinedReceive(CCmMessageBlock*, IMmDataTptOwner*, CMmDataTransport*) override { ++m_nVoice; }
    void OnConnect(CmResult aResult, BOOL, IMmDataTptOwner*) override { m_nConnect = aResult == CM_OK ? 1 : 2; }

    std::atomic<uint32_t> m_nVoice{0};
    std::atomic<int> m_nConnect{0};
};

// A voice data link (session type 8, application data type 2) of the proxy
// connected to the peer on aFd's listener, with a QoS service for voice and
// the receive monitor; the peer's accepted socket in aPeer.
CMmDataTransportProxy* OpenLink(CCountingRouter& aRouter, int aListen, uint16_t wPort, int& aPeer)
{
    CMmDataTransportProxy* pProxy = nullptr;
    OnNetwork([&] {
        pProxy = new CMmDataTransportProxy(CCmConnectionManager::Instance(), &aRouter, 8, 2, 0);
        pProxy->SetInfo(2001, 77, FALSE);
        const CCmInetAddr addr("127.0.0.1", wPort);
        pProxy->Connect(addr, addr, addr, 0, FORCE_CONNTYPE_TCP, FALSE, CCmString(), 0, nullptr);
    });
    aPeer = accept(aListen, nullptr, nullptr);
    return pProxy;
}

void CloseLink(CMmDataTransportProxy* pProxy)
{
    OnNetwork([&] { delete pProxy; });
    OnNetwork([] {});
}

bool WaitConnected(CCountingRouter& aRouter)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (aRouter.m_nConnect == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return aRouter.m_nConnect == 1;
}

void BM_VoiceSentThroughQos(benchmark::State& state)
{
    for (auto _ : state) {
        uint16_t wPort = 0;
        const int fdListen = CmTestListenLoopback(wPort);
        CCountingRouter router;
        int fdPeer = -1;
        CMmDataTransportProxy* pProxy = nullptr;
        std::thread peer([&] { pProxy = OpenLink(router, fdListen, wPort, fdPeer); });
        peer.join();
        std::atomic<bool> bPeerOk{false};
        std::thread counter;
        if (fdPeer >= 0) {
            // The handshake first: the link reports its connect after it.
            counter = std::thread([&] { bPeerOk = CountingPeer(fdPeer, kPdus); });
        }
        if (fdPeer < 0 || !WaitConnected(router)) {
            state.SkipWithError("no data link");
            if (counter.joinable())
                counter.join();
            close(fdListen);
            CloseLink(pProxy);
            return;
        }
        CQoSReferenceFilter filter(0, 100000000, 0);
        OnNetwork([&] {
            CsQosParamSets set;
            set.m_QosParam.m_pFilterFunction = &filter;
            set.m_QosParam.m_dwFlowType = 2;
            set.m_QosParam.m_dwProcessFlag = 1; // no smoothing
            set.m_QosParam.m_dwPrimaryPriority = 10;
            set.m_QosParam.m_dwTargetBandwidth = 100000000;
            set.m_sevr_id = 2001;
            set.m_confer_id = 77;
            pProxy->SetQosControlPara(set, 8);
        });
        std::string voice = Voice();
        uint32_t nAccepted = 0;
        const uint64_t nBefore = CmAllocationCount();
        const auto start = Clock::now();
        OnNetwork([&] {
            for (uint32_t i = 0; i < kPdus; ++i) {
                CCmMessageBlock mb(static_cast<DWORD>(voice.size()), voice.data(), CCmMessageBlock::DONT_DELETE,
                                   static_cast<DWORD>(voice.size()));
                if (pProxy->SendMultiMediaData(&mb, 8) == CM_OK)
                    ++nAccepted;
            }
        });
        const uint64_t nAllocs = CmAllocationCount() - nBefore;
        if (nAccepted != kPdus)
            shutdown(fdPeer, SHUT_RDWR);
        counter.join();
        const double secs = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(secs);
        state.counters["pdus_per_s"] = kPdus / secs;
        state.counters["accepted"] = nAccepted;
        state.counters["peer_counted_all"] = bPeerOk ? 1 : 0;
        state.counters["allocs_per_pdu"] = static_cast<double>(nAllocs) / kPdus;
        CloseLink(pProxy);
        close(fdPeer);
        close(fdListen);
    }
}

void BM_VoiceReceivedThroughMonitor(benchmark::State& state)
{
    for (auto _ : state) {
        uint16_t wPort = 0;
        const int fdListen = CmTestListenLoopback(wPort);
        CCountingRouter router;
        int fdPeer = -1;
        CMmDataTransportProxy* pProxy = OpenLink(router, fdListen, wPort, fdPeer);
        char req[8];
        const char resp[8] = {2, 0, 0, 0, 0, 0, 1, 1};
        if (fdPeer < 0 || !CmTestReadExactly(fdPeer, req, sizeof(req)) || !CmTestWriteAll(fdPeer, resp, sizeof(resp)) ||
            !WaitConnected(router)) {
            state.SkipWithError("no data link");
            close(fdListen);
            CloseLink(pProxy);
            return;
        }
        OnNetwork([&] {
            // The receive monitor comes with the main transport's bind.
            pProxy->OnDataTptBindSucceed(2001, 77, pProxy->GetMainDataTpt());
        });
        std::string frames;
        const std::string one = Frame(Voice());
        for (int i = 0; i < 1000; ++i)
            frames += one;
        // The client's acknowledgements and keep-alives are read and dropped.
        std::atomic<bool> bStop{false};
        std::thread drain([&] {
            char buf[4096];
            while (!bStop && read(fdPeer, buf, sizeof(buf)) > 0) {
            }
        });
        const uint64_t nBefore = CmAllocationCount();
        const auto start = Clock::now();
        for (uint32_t i = 0; i < kPdus / 1000; ++i)
            CmTestWriteAll(fdPeer, frames.data(), frames.size());
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (router.m_nVoice < kPdus && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const double secs = std::chrono::duration<double>(Clock::now() - start).count();
        const uint64_t nAllocs = CmAllocationCount() - nBefore;
        state.SetIterationTime(secs);
        state.counters["pdus_per_s"] = router.m_nVoice.load() / secs;
        state.counters["received"] = router.m_nVoice.load();
        state.counters["allocs_per_pdu"] = static_cast<double>(nAllocs) / kPdus;
        CloseLink(pProxy);
        bStop = true;
        shutdown(fdPeer, SHUT_RDWR);
        drain.join();
        close(fdPeer);
        close(fdListen);
    }
}

// The same frames through a plain socket each way.
void BM_BareSocketSend(benchmark::State& state)
{
    for (auto _ : state) {
        uint16_t wPort = 0;
        const int fdListen = CmTestListenLoopback(wPort);
        const int fdClient = CmTestConnectLoopback(wPort);
        const int fdPeer = accept(fdListen, nullptr, nullptr);
        std::atomic<bool> bPeerOk{false};
        std::thread counter([&] { bPeerOk = CountingPeer(fdPeer, kPdus); });
        char req[8] = {1, 0, 0, 0, 0, 0, 0, 1};
        char resp[8];
        CmTestWriteAll(fdClient, req, sizeof(req));
        CmTestReadExactly(fdClient, resp, sizeof(resp));
        std::thread drain([&] {
            char buf[4096];
            while (read(fdClient, buf, sizeof(buf)) > 0) {
            }
        });
        const std::string one = Frame(Voice());
        const auto start = Clock::now();
        for (uint32_t i = 0; i < kPdus; ++i)
            CmTestWriteAll(fdClient, one.data(), one.size());
        counter.join();
        const double secs = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(secs);
        state.counters["pdus_per_s"] = kPdus / secs;
        state.counters["peer_counted_all"] = bPeerOk ? 1 : 0;
        shutdown(fdClient, SHUT_RDWR);
        drain.join();
        close(fdClient);
        close(fdPeer);
        close(fdListen);
    }
}

void BM_BareSocketReceive(benchmark::State& state)
{
    for (auto _ : state) {
        uint16_t wPort = 0;
        const int fdListen = CmTestListenLoopback(wPort);
        const int fdClient = CmTestConnectLoopback(wPort);
        const int fdPeer = accept(fdListen, nullptr, nullptr);
        std::string frames;
        const std::string one = Frame(Voice());
        for (int i = 0; i < 1000; ++i)
            frames += one;
        std::atomic<uint32_t> nGot{0};
        const auto start = Clock::now();
        std::thread reader([&] {
            std::vector<char> buf(64 * 1024);
            for (;;) {
                char head[kFrameHead];
                if (!CmTestReadExactly(fdClient, head, kFrameHead))
                    return;
                const uint32_t len = CmTestGet32(head + 5);
                if (len > buf.size() || !CmTestReadExactly(fdClient, buf.data(), len))
                    return;
                if (++nGot == kPdus)
                    return;
            }
        });
        for (uint32_t i = 0; i < kPdus / 1000; ++i)
            CmTestWriteAll(fdPeer, frames.data(), frames.size());
        reader.join();
        const double secs = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(secs);
        state.counters["pdus_per_s"] = nGot.load() / secs;
        close(fdClient);
        close(fdPeer);
        close(fdListen);
    }
}

} // namespace

BENCHMARK(BM_VoiceSentThroughQos)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSocketSend)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoiceReceivedThroughMonitor)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSocketReceive)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

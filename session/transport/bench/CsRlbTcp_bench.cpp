// 256 MiB in 4 KiB sends over loopback two ways in one run, both made by the
// connection manager on the network thread: the bare TCP transport (type 1)
// to a plain reader, and the reliable client (type 0x74000001) to a plain
// peer that answers the handshake, reads the data packets and acknowledges
// every 64 KiB with a keep-alive. The ratio of the two times is what the
// protocol costs; the counters give allocations per send.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "session/transport/CmConnectionInterface.h"
#include "session/transport/CmConnectionManager.h"
#include "session/transport/tests/CmTestListen.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/tests/CmTestEvent.h"

#include "testing/CmAllocationCounter.h"

namespace {

constexpr uint64_t kRlbTotal = 256ull << 20;
constexpr size_t kRlbSend = 4096;
// How long a connect or the sends may take before the benchmark gives up
// with an error instead of waiting for good.
constexpr auto kRlbBound = std::chrono::minutes(1);

void RlbOnNetwork(std::function<void()> aFn)
{
    CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_NETWORK)->GetEventQueue()->SendEvent(
        new CFnEvent([&aFn] {
            aFn();
            return CM_OK;
        }));
}

// The peer's side: reads aTotal payload bytes, plain or in data packets;
// false when the connection ended first or brought what it cannot read.
bool RlbPeer(int aFd, uint64_t aTotal, bool aReliable)
{
    std::vector<char> buf(1 << 20);
    if (!aReliable) {
        for (uint64_t got = 0; got < aTotal;) {
            const ssize_t n = read(aFd, buf.data(), buf.size());
            if (n <= 0)
                return false;
            got += static_cast<uint64_t>(n);
        }
        return true;
    }
    char req[8];
    if (!CmTestReadExactly(aFd, req, sizeof(req)))
        return false;
    char resp[8] = {2, 0, 0, 0, 0, 0, 1, 1};
    if (write(aFd, resp, sizeof(resp)) != sizeof(resp))
        return false;
    uint64_t received = 0;
    uint64_t acked = 0;
    for (uint64_t payload = 0; payload < aTotal;) {
        char head[9];
        if (!CmTestReadExactly(aFd, head, 1))
            return false;
        if (head[0] == 4) {
            if (!CmTestReadExactly(aFd, head + 1, 4))
                return false;
            continue;
        }
        if (!CmTestReadExactly(aFd, head + 1, 8))
            return false;
        const uint32_t len = CmTestGet32(head + 5);
        if (len > buf.size() || !CmTestReadExactly(aFd, buf.data(), len))
            return false;
        payload += len;
        received += 9 + len;
        if (received - acked >= 65536) {
            char ack[5] = {4};
            CmTestPut32(ack + 1, static_cast<uint32_t>(received));
            if (write(aFd, ack, sizeof(ack)) != sizeof(ack))
                return false;
            acked = received;
        }
    }
    return true;
}

// Connects through the manager and sends 4 KiB pieces, going on after each OnSend.
class CRlbBenchSender : public ICmTransportSink, public ICmAcceptorConnectorSink
{
public:
    CRlbBenchSender() : m_Piece(kRlbSend, 'x') {}

    void OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId*) override
    {
        if (aReason == CM_OK && aTrpt) {
            m_pTransport = aTrpt;
            aTrpt->OpenWithSink(this);
            Pump();
        } else {
            Done();
        }
    }
    void OnReceive(CCmMessageBlock&, ICmTransport*, CCmTransportParameter*) override {}
    void OnSend(ICmTransport*, CCmTransportParameter*) override { Pump(); }
    void OnDisconnect(CmResult, ICmTransport*) override { Done(); }

    void Pump()
    {
        while (m_nSent < kRlbTotal) {
            CCmMessageBlock mb(kRlbSend, m_Piece.data(), 0, kRlbSend);
            const CmResult rv = m_pTransport->SendData(mb);
            ++m_nCalls;
            m_nSent += kRlbSend - mb.GetChainedLength();
            if (rv != CM_OK)
                return;
        }
        Done();
    }

    void Done()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_bDone = true;
        m_Cond.notify_all();
    }

    // Whether the sends ended within the bound.
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Cond.wait_for(lock, kRlbBound, [this] { return m_bDone; });
    }

    CCmComAutoPtr<ICmConnector> m_pConnector;
    CCmComAutoPtr<ICmTransport> m_pTransport;
    uint64_t m_nSent = 0;
    uint64_t m_nCalls = 0;

private:
    std::string m_Piece;
    std::mutex m_Mutex;
    std::condition_variable m_Cond;
    bool m_bDone = false;
};

void RunRlbBench(benchmark::State& state, DWORD aType)
{
    uint64_t nAllocations = 0;
    uint64_t nCalls = 0;
    for (auto _ : state) {
        uint16_t wPort = 0;
        const int fdListen = CmTestListenLoopback(wPort);
        CRlbBenchSender sender;
        const uint64_t nBefore = CmAllocationCount();
        RlbOnNetwork([&] {
            CCmConnectionManager::Instance()->CreateConnectionClient(aType, sender.m_pConnector.ParaOut());
            sender.m_pConnector->AsycConnect(&sender, CCmInetAddr("127.0.0.1", wPort));
        });
        const int fd = CmTestAcceptWithin(fdListen, int(std::chrono::milliseconds(kRlbBound).count()));
        close(fdListen);
        // A peer that stops reading ends the connection, so that the sender
        // hears it instead of waiting on a full socket for good.
        const bool bRead = fd >= 0 && RlbPeer(fd, kRlbTotal, aType != CCmConnectionManager::CTYPE_TCP);
        if (fd >= 0 && !bRead)
            shutdown(fd, SHUT_RDWR);
        const bool bDone = sender.Wait();
        nAllocations += CmAllocationCount() - nBefore;
        nCalls += sender.m_nCalls;
        RlbOnNetwork([&] {
            if (sender.m_pTransport)
                sender.m_pTransport->Disconnect(CM_OK);
            sender.m_pTransport = nullptr;
            sender.m_pConnector->CancelConnect(CM_OK);
            sender.m_pConnector = nullptr;
        });
        if (fd >= 0)
            close(fd);
        RlbOnNetwork([] {});
        RlbOnNetwork([] {});
        if (!bRead || !bDone) {
            state.SkipWithError(fd < 0 ? "no connection within a minute"
                                       : "the peer did not read the whole stream, or the sends did not end");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRlbTotal));
    state.counters["allocs_per_send"] = static_cast<double>(nAllocations) / static_cast<double>(nCalls ? nCalls : 1);
}

void BM_BareTcpTransport4K(benchmark::State& state)
{
    RunRlbBench(state, CCmConnectionManager::CTYPE_TCP);
}

void BM_ReliableClient4K(benchmark::State& state)
{
    RunRlbBench(state, 0x74000001);
}

BENCHMARK(BM_BareTcpTransport4K)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReliableClient4K)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

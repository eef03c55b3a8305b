// 1 GiB over loopback TCP three ways in one run: a plain socket copy between
// two threads (the reference), sending through CCmTransportTcp to a plain
// reader, and receiving through CCmTransportTcp from a plain writer. Every
// reader reads the transport's block size (16 KiB) and every writer offers
// 64 KiB pieces, so the ratios compare the transport's own cost. The
// transport runs on the toolkit's network thread as in the system.
// Counters report allocations per SendData and per received 16 KiB, and
// each transport run its throughput as a share of the plain copy's.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "session/transport/CmConnectorTcpT.h"
#include "session/transport/CmTransportTcp.h"
#include "session/transport/tests/CmTestListen.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/tests/CmTestEvent.h"

#include "testing/CmAllocationCounter.h"

namespace {

constexpr uint64_t kTotal = 1ull << 30;
constexpr size_t kPiece = 64 * 1024;

// Each way is timed this often and its best run counts: on a shared
// machine a single run may lose its cores to others at any moment.
constexpr int kRuns = 3;

// Seconds the plain copy's best run took to move kTotal, set by the first
// benchmark.
double s_dPlainSeconds = 0;

double SecondsSince(std::chrono::steady_clock::time_point aStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - aStart).count();
}

// The best run's throughput as a share of the plain copy's best.
void ReportVsPlain(benchmark::State& aState, double aSeconds)
{
    aState.counters["best_s"] = aSeconds;
    if (s_dPlainSeconds > 0 && aSeconds > 0)
        aState.counters["vs_plain"] = s_dPlainSeconds / aSeconds;
}

ACmThread* Network()
{
    return CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_NETWORK);
}

void OnNetwork(std::function<void()> aFn)
{
    Network()->GetEventQueue()->SendEvent(new CFnEvent([&aFn] {
        aFn();
        return CM_OK;
    }));
}

// A listening socket on 127.0.0.1 and its port.
int Listen(WORD& aPort)
{
    return CmTestListenLoopback(aPort);
}

void SetBuffers(int aFd)
{
    const int nSize = 0xFFFF;
    setsockopt(aFd, SOL_SOCKET, SO_SNDBUF, &nSize, sizeof(nSize));
    setsockopt(aFd, SOL_SOCKET, SO_RCVBUF, &nSize, sizeof(nSize));
    const int nOne = 1;
    setsockopt(aFd, IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof(nOne));
}

void ReadAll(int aFd, uint64_t aTotal)
{
    std::vector<char> buf(CCmTransportTcp::kRecvBufferSize);
    for (uint64_t got = 0; got < aTotal;) {
        const ssize_t n = read(aFd, buf.data(), buf.size());
        if (n <= 0)
            return;
        got += static_cast<uint64_t>(n);
    }
}

void WriteAll(int aFd, uint64_t aTotal)
{
    std::vector<char> buf(kPiece, 'x');
    for (uint64_t put = 0; put < aTotal;) {
        const ssize_t n = write(aFd, buf.data(), buf.size());
        if (n <= 0)
            return;
        put += static_cast<uint64_t>(n);
    }
}

// Connects a CCmTransportTcp on the network thread to a plain socket; opens
// it with aSink. The plain end comes back.
class CPair
{
public:
    void OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ACmConnectorInternal*, int = 0)
    {
        if (aReason == CM_OK && aTrpt) {
            m_pTransport = aTrpt;
            aTrpt->OpenWithSink(m_pSink);
        }
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_bDone = true;
        m_Cond.notify_all();
    }

    int Open(ICmTransportSink* aSink)
    {
        m_pSink = aSink;
        WORD wPort = 0;
        const int fdListen = Listen(wPort);
        OnNetwork([&] {
            m_pConnector.reset(new CCmConnectorTcpT<CPair, CCmTransportTcp, CCmSocketTcp>(
                Network()->GetReactor(), *this));
            m_pConnector->Connect(CCmInetAddr("127.0.0.1", wPort));
        });
        const int fd = accept(fdListen, nullptr, nullptr);
        close(fdListen);
        SetBuffers(fd);
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Cond.wait(lock, [this] { return m_bDone; });
        return fd;
    }

    void Close()
    {
        OnNetwork([this] {
            m_pTransport = nullptr;
            m_pConnector.reset();
        });
        OnNetwork([] {});
    }

    ICmTransport* Transport() { return m_pTransport.Get(); }

private:
    ICmTransportSink* m_pSink = nullptr;
    CCmComAutoPtr<ICmTransport> m_pTransport;
    std::unique_ptr<CCmConnectorTcpT<CPair, CCmTransportTcp, CCmSocketTcp>> m_pConnector;
    std::mutex m_Mutex;
    std::condition_variable m_Cond;
    bool m_bDone = false;
};

void BM_PlainSocketCopy(benchmark::State& state)
{
    double dBest = 0;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            WORD wPort = 0;
            const int fdListen = Listen(wPort);
            const int fdOut = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr = {};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(wPort);
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            connect(fdOut, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
            const int fdIn = accept(fdListen, nullptr, nullptr);
            SetBuffers(fdOut);
            SetBuffers(fdIn);
            const auto start = std::chrono::steady_clock::now();
            std::thread reader(ReadAll, fdIn, kTotal);
            WriteAll(fdOut, kTotal);
            reader.join();
            const double dSeconds = SecondsSince(start);
            dBest = run == 0 || dSeconds < dBest ? dSeconds : dBest;
            close(fdOut);
            close(fdIn);
            close(fdListen);
        }
    }
    s_dPlainSeconds = dBest;
    state.counters["best_s"] = dBest;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRuns * kTotal));
}

// Sends one chain of 16 pieces of 64 KiB again and again, resuming after
// each OnSend at the first unsent byte.
class CSender : public ICmTransportSink
{
public:
    CSender() : m_Blocks()
    {
        for (int i = 0; i < 16; ++i) {
            m_Blocks.emplace_back(new CCmMessageBlock(kPiece));
            m_Blocks.back()->AdvanceTopLevelWritePtr(kPiece);
            if (i > 0)
                m_Blocks.front()->Append(m_Blocks.back().get());
        }
    }

    void OnReceive(CCmMessageBlock&, ICmTransport*, CCmTransportParameter*) override {}
    void OnSend(ICmTransport* aTrpt, CCmTransportParameter*) override { Pump(aTrpt); }
    void OnDisconnect(CmResult, ICmTransport*) override {}

    void Pump(ICmTransport* aTrpt)
    {
        CCmMessageBlock& chain = *m_Blocks.front();
        while (m_nSent < kTotal) {
            CCmTransportParameter para(CCmConnectionManager::CPRIORITY_NORMAL);
            const CmResult rv = aTrpt->SendData(chain, &para);
            ++m_nSendCalls;
            m_nSent += para.m_dwHaveSent;
            if (rv != CM_OK)
                return;
            // All sent: the same bytes again.
            chain.RewindChained();
            for (auto& pBlock : m_Blocks)
                pBlock->AdvanceTopLevelWritePtr(kPiece);
        }
    }

    uint64_t m_nSent = 0;
    uint64_t m_nSendCalls = 0;

private:
    std::vector<std::unique_ptr<CCmMessageBlock>> m_Blocks;
};

void BM_TransportSend(benchmark::State& state)
{
    uint64_t nAllocations = 0;
    uint64_t nCalls = 0;
    double dBest = 0;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            CSender sender;
            CPair pair;
            const int fd = pair.Open(&sender);
            const auto start = std::chrono::steady_clock::now();
            std::thread reader(ReadAll, fd, kTotal);
            const uint64_t nBefore = CmAllocationCount();
            OnNetwork([&] { sender.Pump(pair.Transport()); });
            reader.join();
            const double dSeconds = SecondsSince(start);
            dBest = run == 0 || dSeconds < dBest ? dSeconds : dBest;
            nAllocations += CmAllocationCount() - nBefore;
            nCalls += sender.m_nSendCalls;
            pair.Close();
            close(fd);
        }
    }
    ReportVsPlain(state, dBest);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRuns * kTotal));
    state.counters["allocs_per_send"] = static_cast<double>(nAllocations) / static_cast<double>(nCalls ? nCalls : 1);
    state.counters["sends"] = static_cast<double>(nCalls);
}

// Counts what arrives.
class CReceiver : public ICmTransportSink
{
public:
    void OnReceive(CCmMessageBlock& aData, ICmTransport*, CCmTransportParameter*) override
    {
        ++m_nReceives;
        if ((m_nReceived += aData.GetChainedLength()) >= kTotal) {
            std::lock_guard<std::mutex> guard(m_Mutex);
            m_Cond.notify_all();
        }
    }
    void OnSend(ICmTransport*, CCmTransportParameter*) override {}
    void OnDisconnect(CmResult, ICmTransport*) override {}

    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Cond.wait(lock, [this] { return m_nReceived >= kTotal; });
    }

    std::atomic<uint64_t> m_nReceived{0};
    uint64_t m_nReceives = 0;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cond;
};

void BM_TransportReceive(benchmark::State& state)
{
    uint64_t nAllocations = 0;
    uint64_t nReceives = 0;
    double dBest = 0;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            CReceiver receiver;
            CPair pair;
            const int fd = pair.Open(&receiver);
            const uint64_t nBefore = CmAllocationCount();
            const auto start = std::chrono::steady_clock::now();
            std::thread writer(WriteAll, fd, kTotal);
            receiver.Wait();
            const double dSeconds = SecondsSince(start);
            dBest = run == 0 || dSeconds < dBest ? dSeconds : dBest;
            writer.join();
            nAllocations += CmAllocationCount() - nBefore;
            nReceives += receiver.m_nReceives;
            pair.Close();
            close(fd);
        }
    }
    ReportVsPlain(state, dBest);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRuns * kTotal));
    state.counters["allocs_per_receive"] =
        static_cast<double>(nAllocations) / static_cast<double>(nReceives ? nReceives : 1);
}

BENCHMARK(BM_PlainSocketCopy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransportSend)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransportReceive)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The thread proxies by hand. 100 000 sends of 1 KiB through a transport
// thread proxy from the task thread that asked for the connection, beside
// the same sends through the same proxy on the network thread (inline);
// counters give the allocations per send (the crossing costs one event and
// one block object, never a copy of the bytes). Then the connect time to a
// server listening on IPv4 only, at the host priorities -400, 0 and 300
// (IPv4 at once, IPv4 one timer tick later, IPv4 three seconds later).
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "session/transport/CmConnectionInterface.h"
#include "session/transport/CmConnectionManager.h"
#include "session/transport/CmNetPriority.h"
#include "session/transport/tests/CmTestListen.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/tests/CmTestEvent.h"

#include "testing/CmAllocationCounter.h"

namespace {

constexpr int kSends = 100000;
constexpr DWORD kSendSize = 1024;
// How long a connect, an accept or a run of sends may take before the
// benchmark gives up with an error instead of waiting for good.
constexpr auto kBound = std::chrono::minutes(1);

ACmThread* Network()
{
    return CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_NETWORK);
}

ACmThread* TaskThread()
{
    static ACmThread* s_pThread = nullptr;
    if (!s_pThread)
        CCmThreadManager::Instance()->CreateUserTaskThread(s_pThread);
    return s_pThread;
}

void On(ACmThread* aThread, const std::function<void()>& aFn)
{
    aThread->GetEventQueue()->SendEvent(new CFnEvent([&aFn] {
        aFn();
        return CM_OK;
    }));
}

// Keeps the connected transport a connector hands over, and tells when.
class CConnectSink : public ICmAcceptorConnectorSink
{
public:
    void OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId*) override
    {
        m_pTransport = aTrpt;
        m_Done.set_value(aReason);
    }

    std::promise<CmResult> m_Done;
    CCmComAutoPtr<ICmTransport> m_pTransport;
};

// Sends kSends blocks of 1 KiB over one shared data block, resuming after
// each OnSend; the pump runs on aPumpThread whichever thread hears OnSend.
class CPump : public ICmTransportSink
{
public:
    CPump(ICmTransport* aTransport, ACmThread* aPumpThread) : m_pTransport(aTransport), m_pPumpThread(aPumpThread)
    {
        const std::vector<char> bytes(kSendSize, 'p');
        CCmDataBlock::CreateInstance(m_pData, kSendSize, bytes.data());
    }
    ~CPump() override { m_pData->ReleaseReference(); }

    void OnReceive(CCmMessageBlock&, ICmTransport*, CCmTransportParameter*) override {}
    void OnSend(ICmTransport*, CCmTransportParameter*) override
    {
        if (CCmThreadManager::IsEqualCurrentThread(m_pPumpThread->GetThreadId()))
            Pump();
        else
            m_pPumpThread->GetEventQueue()->PostEvent(new CFnEvent([this] {
                Pump();
                return CM_OK;
            }));
    }
    void OnDisconnect(CmResult, ICmTransport*) override {}

    void Pump()
    {
        while (m_nSent < kSends) {
            CCmMessageBlock mb(m_pData);
            mb.AdvanceTopLevelWritePtr(kSendSize);
            const CmResult rv = m_pTransport->SendData(mb);
            ++m_nCalls;
            if (rv != CM_OK) {
                // Resumed by OnSend; a partial send leaves no bytes owed.
                if (mb.GetChainedLength() == kSendSize)
                    return;
            }
            ++m_nSent;
        }
        if (!m_bDone) {
            m_bDone = true;
            m_Done.set_value();
        }
    }

    std::promise<void> m_Done;
    uint64_t m_nCalls = 0;

private:
    ICmTransport* m_pTransport;
    ACmThread* m_pPumpThread;
    CCmDataBlock* m_pData = nullptr;
    int m_nSent = 0;
    bool m_bDone = false;
};

// Sends through a proxy asked for on the task thread, pumping on aPumpThread.
void SendThroughProxy(benchmark::State& state, bool aOnNetwork)
{
    uint64_t nAllocations = 0;
    uint64_t nCalls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WORD wPort = 0;
        const int fdListen = CmTestListenLoopback(wPort);
        CConnectSink connect;
        ICmConnector* pConnector = nullptr;
        On(TaskThread(), [&] {
            CCmConnectionManager::Instance()->CreateConnectionClient(CCmConnectionManager::CTYPE_TCP, pConnector);
            pConnector->AsycConnect(&connect, CCmInetAddr("127.0.0.1", wPort));
        });
        const int fd = CmTestAcceptWithin(fdListen, int(std::chrono::milliseconds(kBound).count()));
        close(fdListen);
        std::future<CmResult> connected = connect.m_Done.get_future();
        if (fd < 0 || connected.wait_for(kBound) != std::future_status::ready || connected.get() != CM_OK) {
            state.SkipWithError("no connection");
            break;
        }
        ICmTransport* pProxy = connect.m_pTransport.Get();
        CPump pump(pProxy, aOnNetwork ? Network() : TaskThread());
        On(TaskThread(), [&] { pProxy->OpenWithSink(&pump); });
        std::thread reader([fd] {
            std::vector<char> buf(1 << 16);
            uint64_t got = 0;
            while (got < uint64_t(kSends) * kSendSize) {
                const ssize_t n = read(fd, buf.data(), buf.size());
                if (n <= 0)
                    break;
                got += static_cast<uint64_t>(n);
            }
        });
        state.ResumeTiming();

        const uint64_t nBefore = CmAllocationCount();
        aOnNetwork ? On(Network(), [&] { pump.Pump(); }) : On(TaskThread(), [&] { pump.Pump(); });
        const bool bSent = pump.m_Done.get_future().wait_for(kBound) == std::future_status::ready;
        if (!bSent)
            shutdown(fd, SHUT_RDWR);
        reader.join();
        nAllocations += CmAllocationCount() - nBefore;
        nCalls += pump.m_nCalls;

        state.PauseTiming();
        On(TaskThread(), [&] {
            pProxy->Disconnect(CM_OK);
            connect.m_pTransport = nullptr;
            pConnector->ReleaseReference();
        });
        On(TaskThread(), [] {});
        On(Network(), [] {});
        close(fd);
        state.ResumeTiming();
        if (!bSent) {
            state.SkipWithError("the sends did not end within a minute");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kSends);
    state.SetBytesProcessed(state.iterations() * kSends * kSendSize);
    state.counters["allocs_per_send"] = static_cast<double>(nAllocations) / (double(state.iterations()) * kSends);
    state.counters["send_calls"] = static_cast<double>(nCalls) / double(state.iterations());
}

void BM_ProxySendFromTaskThread(benchmark::State& state)
{
    SendThroughProxy(state, false);
}

void BM_ProxySendOnNetworkThread(benchmark::State& state)
{
    SendThroughProxy(state, true);
}

// One connect to "localhost":aPort from the network thread: seconds to the
// indication, or a negative value when it failed.
double ConnectOnce(WORD aPort)
{
    CConnectSink connect;
    ICmConnector* pConnector = nullptr;
    const auto tStart = std::chrono::steady_clock::now();
    On(Network(), [&] {
        CCmConnectionManager::Instance()->CreateConnectionClient(CCmConnectionManager::CTYPE_TCP, pConnector);
        pConnector->AsycConnect(&connect, CCmInetAddr("localhost", aPort));
    });
    std::future<CmResult> done = connect.m_Done.get_future();
    const bool bDone = done.wait_for(kBound) == std::future_status::ready;
    const CmResult rv = bDone ? done.get() : CM_ERROR_FAILURE;
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    On(Network(), [&] {
        if (!bDone)
            pConnector->CancelConnect(CM_OK);
        connect.m_pTransport = nullptr;
        pConnector->ReleaseReference();
    });
    return rv == CM_OK ? dSeconds : -1;
}

// Connect time to "localhost" with a server on 127.0.0.1 only, starting
// from the priority state.range(0) each time; the resolvers are warm.
void BM_ConnectIpv4OnlyAtPriority(benchmark::State& state)
{
    WORD wPort = 0;
    const int fdListen = CmTestListenLoopback(wPort);
    std::atomic<bool> bStop{false};
    std::thread acceptor([&] {
        while (!bStop) {
            const int fd = accept(fdListen, nullptr, nullptr);
            if (fd >= 0)
                close(fd);
        }
    });
    ConnectOnce(wPort);
    for (auto _ : state) {
        set_net_priority("localhost", static_cast<int>(state.range(0)));
        const double dSeconds = ConnectOnce(wPort);
        if (dSeconds < 0) {
            state.SkipWithError("no connection");
            break;
        }
        state.SetIterationTime(dSeconds);
    }
    bStop = true;
    shutdown(fdListen, SHUT_RDWR);
    close(fdListen);
    acceptor.join();
}

}  // namespace

BENCHMARK(BM_ProxySendFromTaskThread)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ProxySendOnNetworkThread)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ConnectIpv4OnlyAtPriority)
    ->Arg(-400)
    ->Arg(0)
    ->Arg(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

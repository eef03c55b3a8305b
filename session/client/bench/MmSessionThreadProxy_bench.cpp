// The split client session over the real task and forward threads: calls
// per second from the host's thread to the session's, how long a callback
// takes from the session's thread to the host at a 10 ms heartbeat, and how
// long MMDestroyClientSession blocks the host.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "session/client/MmClientSessionExports.h"
#include "session/client/MmSessionThreadProxy.h"
#include "session/client/tests/MmNullSink.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"

namespace {

typedef std::chrono::steady_clock Clock;

// Stamps the moment the host hears of each status callback.
class CLatencySink : public CMmNullSink
{
public:
    void OnSessionStatus(CMmSID, DWORD) override
    {
        m_Heard = Clock::now();
        m_bHeard = true;
    }

    Clock::time_point m_Heard;
    bool m_bHeard = false;
};

// Runs a no-op on the task thread and waits: every call posted before has run.
void WaitForTask()
{
    ACmThread* pTask = CCmThreadManager::Instance()->GetThread(2000);
    class CNoop : public ICmEvent
    {
    public:
        CNoop() : ICmEvent(0) {}
        CmResult OnEventFire() override { return CM_OK; }
    };
    pTask->GetEventQueue()->SendEvent(new CNoop);
}

void BM_SplitCallsPerSecond(benchmark::State& state)
{
    MmTpHeartBeat();
    CLatencySink sink;
    IMmClientSession* pSess = nullptr;
    if (MMCreateClientSession(8, &sink, pSess, TRUE) != CM_OK) {
        state.SkipWithError("no split session");
        return;
    }
    DWORD dwValue = 7;
    for (auto _ : state)
        pSess->SetOpt(23, &dwValue);
    WaitForTask();
    state.SetItemsProcessed(state.iterations());
    MMDestroyClientSession(8, pSess);
}
BENCHMARK(BM_SplitCallsPerSecond);

void BM_CallbackLatencyAt10msHeartbeat(benchmark::State& state)
{
    MmTpHeartBeat();
    CLatencySink sink;
    IMmClientSession* pSess = nullptr;
    if (MMCreateClientSession(4, &sink, pSess, TRUE) != CM_OK) {
        state.SkipWithError("no split session");
        return;
    }
    auto* pProxy = static_cast<_NEWCS_::CMmSessionThreadProxy*>(pSess);
    ACmThread* pTask = CCmThreadManager::Instance()->GetThread(2000);
    for (auto _ : state) {
        sink.m_bHeard = false;
        std::atomic<Clock::rep> sent{0};
        class CReport : public ICmEvent
        {
        public:
            CReport(_NEWCS_::CMmSessionThreadProxy* p, std::atomic<Clock::rep>& s) : ICmEvent(0), m_p(p), m_s(s) {}
            CmResult OnEventFire() override
            {
                m_s = Clock::now().time_since_epoch().count();
                m_p->OnSessionStatus(CMmSID(1), 2);
                return CM_OK;
            }
            _NEWCS_::CMmSessionThreadProxy* m_p;
            std::atomic<Clock::rep>& m_s;
        };
        pTask->GetEventQueue()->SendEvent(new CReport(pProxy, sent));
        while (!sink.m_bHeard) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            MmTpHeartBeat();
        }
        const auto took = sink.m_Heard.time_since_epoch().count() - sent.load();
        state.SetIterationTime(std::chrono::duration<double>(Clock::duration(took)).count());
    }
    MMDestroyClientSession(4, pSess);
}
BENCHMARK(BM_CallbackLatencyAt10msHeartbeat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_DestroyBlocks(benchmark::State& state)
{
    MmTpHeartBeat();
    CLatencySink sink;
    for (auto _ : state) {
        state.PauseTiming();
        IMmClientSession* pSess = nullptr;
        MMCreateClientSession(8, &sink, pSess, TRUE);
        BYTE cmd[] = {1, 2, 3};
        for (int i = 0; i < 100; ++i)
            pSess->SendCommand(CMmSID(1), 0, 3, cmd, 0);
        state.ResumeTiming();
        MMDestroyClientSession(8, pSess);
    }
}
BENCHMARK(BM_DestroyBlocks)->Unit(benchmark::kMicrosecond);

} // namespace

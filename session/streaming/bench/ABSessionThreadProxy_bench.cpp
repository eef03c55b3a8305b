// The streaming session's thread proxy split over a real task thread, with
// a session that only counts: calls per second from the host's thread to
// the session's, how long Destroy blocks the host, and how long a notice
// takes from the session's thread to the host at a 10 ms heartbeat.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "session/streaming/ABSessionThreadProxy.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"

namespace {

typedef std::chrono::steady_clock Clock;

ACmThread* OwnerThread()
{
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    ACmThread* pThread = pManager->GetThread(2001);
    if (!pThread)
        pManager->CreateUserTaskThread(pThread, CCmThreadManager::TF_JOINABLE, TRUE, 2001);
    return pThread;
}

void HeartBeat()
{
    CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_MAIN)->OnThreadRun();
}

class CCountingSession : public IStreamingSessionInterface
{
public:
    int Initialize(LPBYTE, DWORD, LPBYTE, DWORD, DWORD, DWORD, DWORD, LPBYTE, DWORD, BYTE) override { return 0; }
    int JoinSession(char*, int) override { return 0; }
    int LeaveSession() override { return 0; }
    CmResult SetOpt(DWORD, void*) override
    {
        m_nCalls.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    CmResult GetOpt(DWORD, void*&) override { return 0; }
    int StreamingEvent(int, void*) override { return 0; }
    int Destroy() override { return 0; }
    int RequireServerData(BOOL) override { return 0; }
    int RebuildDataTpt() override { return 0; }
    CmResult GetTicketVersion(LPBYTE, DWORD, BYTE&) override { return 0; }

    std::atomic<long> m_nCalls{0};
};

// Stamps the moment the host hears of each status notice.
class CLatencyHost : public IStreamingSessionSink
{
public:
    int OnJoinSession(int) override { return 0; }
    int OnLeaveSession(int) override { return 0; }
    int OnSessionStatus(int) override
    {
        m_Heard = Clock::now();
        m_bHeard = true;
        return 0;
    }
    int OnDataIndication(LPBYTE, DWORD) override { return 0; }
    int OnConnectionIndication(int) override { return 0; }

    Clock::time_point m_Heard;
    bool m_bHeard = false;
};

void BM_SplitCallsPerSecond(benchmark::State& state)
{
    CLatencyHost host;
    CCountingSession* pSession = new CCountingSession;
    CCmComAutoPtr<CABSessionThreadProxy> pProxy(new CABSessionThreadProxy(OwnerThread(), pSession, &host));
    DWORD dwValue = 102;
    for (auto _ : state)
        pProxy->SetOpt(2, &dwValue);
    // LeaveSession waits for every call before it: the count is of calls run.
    pProxy->LeaveSession();
    state.SetItemsProcessed(pSession->m_nCalls.load());
    pProxy->Destroy();
}
BENCHMARK(BM_SplitCallsPerSecond);

void BM_DestroyBlocks(benchmark::State& state)
{
    CLatencyHost host;
    for (auto _ : state) {
        state.PauseTiming();
        CCmComAutoPtr<CABSessionThreadProxy> pProxy(
            new CABSessionThreadProxy(OwnerThread(), new CCountingSession, &host));
        state.ResumeTiming();
        pProxy->Destroy();
    }
}
BENCHMARK(BM_DestroyBlocks)->Unit(benchmark::kMicrosecond);

// Raises one status notice on the session's thread and stamps when.
class CRaiseStatusEvent : public ICmEvent
{
public:
    CRaiseStatusEvent(CABSessionThreadProxy* pProxy, Clock::time_point* pRaised, std::atomic<bool>* pDone)
        : m_pProxy(pProxy), m_pRaised(pRaised), m_pDone(pDone)
    {
    }

    CmResult OnEventFire() override
    {
        *m_pRaised = Clock::now();
        m_pProxy->OnSessionStatus(19);
        *m_pDone = true;
        return CM_OK;
    }

private:
    CABSessionThreadProxy* m_pProxy;
    Clock::time_point* m_pRaised;
    std::atomic<bool>* m_pDone;
};

// From the session's OnSessionStatus on its thread to the host's, with the
// host beating every 10 ms: half a beat on average plus the hop. Mean
// wait for the beat and hop together; the hop alone is the time in excess
// of 5 ms.
void BM_NoticeLatencyAt10msHeartbeat(benchmark::State& state)
{
    CLatencyHost host;
    CCountingSession* pSession = new CCountingSession;
    CCmComAutoPtr<CABSessionThreadProxy> pProxy(new CABSessionThreadProxy(OwnerThread(), pSession, &host));
    ACmThread* pOwner = OwnerThread();
    Clock::time_point nextBeat = Clock::now();
    long nOffsetUs = 0;
    for (auto _ : state) {
        host.m_bHeard = false;
        std::atomic<bool> bRaised{false};
        Clock::time_point raised;
        // Raised at a moment spread evenly over the beat.
        nOffsetUs = (nOffsetUs + 3700) % 10000;
        std::this_thread::sleep_for(std::chrono::microseconds(nOffsetUs));
        pOwner->GetEventQueue()->PostEvent(new CRaiseStatusEvent(pProxy.Get(), &raised, &bRaised));
        while (!host.m_bHeard) {
            std::this_thread::sleep_until(nextBeat);
            nextBeat += std::chrono::milliseconds(10);
            if (bRaised)
                HeartBeat();
        }
        state.SetIterationTime(std::chrono::duration<double>(host.m_Heard - raised).count());
    }
    pProxy->Destroy();
}
BENCHMARK(BM_NoticeLatencyAt10msHeartbeat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace

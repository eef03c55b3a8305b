// Events handed to a task thread: post-to-run latency, throughput of a
// million posts, and how late a periodic timer fires while events flood in.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <vector>

#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTimerWrapperID.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs any callable on the task thread. Whatever the callable captures by reference must outlive
// the run, so the poster has to wait for it.
class CFnEvent : public ICmEvent
{
public:
    explicit CFnEvent(std::function<void()> aFn) : m_Fn(std::move(aFn)) {}
    CmResult OnEventFire() override
    {
        m_Fn();
        return CM_OK;
    }

private:
    std::function<void()> m_Fn;
};

// Records the time its run started, relative to the post.
class CStampEvent : public ICmEvent
{
public:
    CStampEvent(Clock::time_point aPosted, std::atomic<int64_t>* aLatencyNs)
        : m_Posted(aPosted), m_pLatencyNs(aLatencyNs)
    {
    }
    // The latency is taken on the task thread at the start of the run, so the time the poster
    // needs to notice the result is not part of it. The release store pairs with the poster's
    // acquire load.
    CmResult OnEventFire() override
    {
        m_pLatencyNs->store(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - m_Posted).count(),
                            std::memory_order_release);
        return CM_OK;
    }

private:
    Clock::time_point m_Posted;
    std::atomic<int64_t>* m_pLatencyNs;
};

// Counts down and tells the poster when the last event ran.
class CCountEvent : public ICmEvent
{
public:
    // The counter belongs to the poster, who must keep it alive until it has reached zero.
    explicit CCountEvent(std::atomic<int64_t>* aLeft) : m_pLeft(aLeft) {}
    CmResult OnEventFire() override
    {
        m_pLeft->fetch_sub(1, std::memory_order_acq_rel);
        return CM_OK;
    }

private:
    std::atomic<int64_t>* m_pLeft;
};

// A task thread for one benchmark run, stopped and joined at the end.
class CTaskThread
{
public:
    explicit CTaskThread(BOOL aWithTimers)
    {
        // The result is not checked here; if no thread was made, m_pThread stays null, Queue()
        // returns null and the benchmarks skip themselves. TF_JOINABLE is what the destructor's
        // Join relies on.
        CCmThreadManager::Instance()->CreateUserTaskThread(m_pThread, CCmThreadManager::TF_JOINABLE, aWithTimers);
    }
    ~CTaskThread()
    {
        if (!m_pThread)
            return;
        // Stop has to come first, or Join would wait for a loop that nobody ended; the thread
        // object is given up only after the join.
        m_pThread->Stop();
        m_pThread->Join();
        m_pThread->Destory(CM_OK);
    }
    ICmEventQueue* Queue() const { return m_pThread ? m_pThread->GetEventQueue() : nullptr; }

private:
    ACmThread* m_pThread = nullptr;
};

void BM_PostToRunLatency(benchmark::State& state)
{
    CTaskThread thread(TRUE);
    ICmEventQueue* pQueue = thread.Queue();
    if (!pQueue) {
        state.SkipWithError("no task thread");
        return;
    }
    std::atomic<int64_t> latencyNs{-1};
    int64_t nTotalNs = 0;
    int64_t nMaxNs = 0;
    for (auto _ : state) {
        // -1 means "not run yet". A steady clock never gives a negative latency, so any value from
        // 0 up ends the wait below.
        latencyNs.store(-1, std::memory_order_relaxed);
        pQueue->PostEvent(new CStampEvent(Clock::now(), &latencyNs));
        int64_t ns;
        // Spins instead of blocking, and only one event is under way at a time, so each sample is
        // a post to a queue without other benchmark events.
        while ((ns = latencyNs.load(std::memory_order_acquire)) < 0) {
        }
        nTotalNs += ns;
        nMaxNs = std::max(nMaxNs, ns);
    }
    state.counters["post_to_run_ns"] = static_cast<double>(nTotalNs) / static_cast<double>(state.iterations());
    state.counters["max_ns"] = static_cast<double>(nMaxNs);
}
BENCHMARK(BM_PostToRunLatency)->UseRealTime();

void BM_PostThroughput(benchmark::State& state)
{
    const int64_t nPosts = state.range(0);
    CTaskThread thread(TRUE);
    ICmEventQueue* pQueue = thread.Queue();
    if (!pQueue) {
        state.SkipWithError("no task thread");
        return;
    }
    for (auto _ : state) {
        // Starts at the full count, not counted up per post, so it cannot reach zero before the
        // last event has been posted and run.
        std::atomic<int64_t> left{nPosts};
        for (int64_t i = 0; i < nPosts; ++i)
            pQueue->PostEvent(new CCountEvent(&left));
        // The measured time thus covers posting and draining. The wait also keeps left alive until
        // the last event has used it.
        while (left.load(std::memory_order_acquire) > 0) {
        }
    }
    state.SetItemsProcessed(state.iterations() * nPosts);
}
BENCHMARK(BM_PostThroughput)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fires every 5 ms on the task thread and notes how late each firing is
// against the timer's own grid.
class CJitterSink : public CCmTimerWrapperIDSink
{
public:
    void Start(const CCmTimeValue& aInterval)
    {
        // The whole interval in microseconds: 0 s and 5000 us give 5000.
        m_Interval = std::chrono::microseconds(aInterval.GetSec() * 1000000LL + aInterval.GetUsec());
        // The grid is set before the timer is scheduled, so the first firing already finds it.
        m_Next = Clock::now() + m_Interval;
        m_Timer.Schedule(this, aInterval, 0);
    }
    void Stop() { m_Timer.Cancel(); }

    void OnTimer(CCmTimerWrapperID*) override
    {
        const Clock::time_point now = Clock::now();
        // Moves the grid to the latest point not after now, so missed periods are skipped and do
        // not add up. With a 5 ms interval, m_Next at 100 and now at 112, the grid moves to 110, 2
        // ms is recorded and the next point is 115.
        while (m_Next + m_Interval <= now)
            m_Next += m_Interval;
        m_LateUs.push_back(std::chrono::duration_cast<std::chrono::microseconds>(now - m_Next).count());
        m_Next += m_Interval;
    }

    // Filled on the task thread; read it there too, after Stop, as the benchmark does through
    // runOnThread.
    std::vector<int64_t> m_LateUs;

private:
    CCmTimerWrapperID m_Timer;
    std::chrono::microseconds m_Interval{0};
    Clock::time_point m_Next;
};

void BM_TimerJitterUnderEventFlood(benchmark::State& state)
{
    CTaskThread thread(TRUE);
    ICmEventQueue* pQueue = thread.Queue();
    if (!pQueue) {
        state.SkipWithError("no task thread");
        return;
    }
    // Declared after thread, so it is destroyed while the task thread still exists; the timer must
    // be stopped before that.
    CJitterSink sink;
    // Runs a function on the task thread and blocks until it is done, which makes the captures by
    // reference valid. Calling it from the task thread itself would wait for an event that cannot
    // run.
    auto runOnThread = [pQueue](std::function<void()> aFn) {
        std::promise<void> done;
        pQueue->PostEvent(new CFnEvent([&] {
            aFn();
            done.set_value();
        }));
        done.get_future().wait();
    };
    runOnThread([&sink] { sink.Start(CCmTimeValue(0, 5000)); });

    for (auto _ : state) {
        // Keep a backlog of events for 200 ms: each takes a little work.
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(200);
        std::atomic<int64_t> left{0};
        while (Clock::now() < end) {
            // Tops the backlog up by 100 whenever it falls below 1000, so it peaks at 1099 and
            // memory stays bounded during the flood.
            if (left.load(std::memory_order_relaxed) < 1000) {
                for (int i = 0; i < 100; ++i) {
                    // Counted before the post, since the event may run at once and would otherwise
                    // take the count below zero.
                    left.fetch_add(1, std::memory_order_relaxed);
                    pQueue->PostEvent(new CCountEvent(&left));
                }
            }
        }
        // left is local to the iteration, so every event must have run before it goes out of
        // scope.
        while (left.load(std::memory_order_acquire) > 0) {
        }
    }

    std::vector<int64_t> late;
    // Stopping and copying in one event on the task thread keeps OnTimer from adding to the vector
    // during the copy.
    runOnThread([&] {
        sink.Stop();
        late = sink.m_LateUs;
    });
    // Without samples the mean would divide by zero and back() would have no element.
    if (late.empty())
        return;
    std::sort(late.begin(), late.end());
    int64_t nSum = 0;
    for (int64_t v : late)
        nSum += v;
    state.counters["firings"] = static_cast<double>(late.size());
    state.counters["late_mean_us"] = static_cast<double>(nSum) / static_cast<double>(late.size());
    // The index is always below the size: 200 samples give index 198 of the sorted values.
    state.counters["late_p99_us"] = static_cast<double>(late[late.size() * 99 / 100]);
    state.counters["late_max_us"] = static_cast<double>(late.back());
}
// Five fixed iterations give about one second of flood, roughly 200 firings at 5 ms.
BENCHMARK(BM_TimerJitterUnderEventFlood)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

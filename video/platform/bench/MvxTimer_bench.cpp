// The real period of a 30 ms engine timer (the tick of the engine object and
// its channels), and the cost of posting work to a task thread.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "video/platform/MvxTaskThread.h"
#include "video/platform/MvxTimer.h"

namespace {

using Clock = std::chrono::steady_clock;

class TickRecorder : public CMvxTimerSink
{
public:
    // Reserving the whole count up front keeps push_back from reallocating during a tick, which
    // would disturb the periods being measured.
    explicit TickRecorder(size_t wanted) : m_wanted(wanted) { m_ticks.reserve(wanted); }

    void OnTimer(CMvxTimer*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The timer goes on firing until it is cancelled. Ticks past the wanted count are dropped,
        // so the size stays at m_wanted and m_done stays true.
        if (m_ticks.size() < m_wanted)
            m_ticks.push_back(Clock::now());
        if (m_ticks.size() == m_wanted)
            m_done = true;
    }

    bool Done() const { return m_done.load(); }

    std::vector<Clock::time_point> Ticks()
    {
        // The copy is made under the lock OnTimer takes, so the caller can work on it while late
        // ticks still arrive.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ticks;
    }

private:
    size_t m_wanted;
    std::mutex m_mutex;
    std::vector<Clock::time_point> m_ticks;
    std::atomic<bool> m_done{false};
};

void BM_TimerPeriod30ms(benchmark::State& state)
{
    const size_t kTicks = 34;  // 33 periods, about one second
    // These live outside the loop because the counters are set after it. Each iteration overwrites
    // them, so the report shows the last one.
    double mean = 0, deviation = 0, shortest = 0, longest = 0;
    for (auto _ : state) {
        TickRecorder recorder(kTicks);
        CMvxTimer timer;
        // 0 seconds plus 30000 microseconds is the 30 ms period. The wait below needs 34 ticks
        // from this one call.
        timer.Schedule(&recorder, MVX_::CCmTimeValue(0, 30000), 0);
        // The 5 ms poll adds to the iteration's time but not to the periods, which come from
        // stamps taken inside OnTimer.
        while (!recorder.Done())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        timer.Cancel();

        std::vector<Clock::time_point> ticks = recorder.Ticks();
        std::vector<double> periods;
        for (size_t i = 1; i < ticks.size(); ++i)
            periods.push_back(std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count());
        double sum = 0, squares = 0;
        // front() needs at least one period; Done() guarantees 34 ticks, hence 33.
        shortest = periods.front();
        longest = periods.front();
        for (double p : periods) {
            sum += p;
            shortest = std::min(shortest, p);
            longest = std::max(longest, p);
        }
        mean = sum / periods.size();
        for (double p : periods)
            squares += (p - mean) * (p - mean);
        deviation = std::sqrt(squares / periods.size());
    }
    state.counters["period_mean_ms"] = mean;
    state.counters["period_stddev_ms"] = deviation;
    state.counters["period_min_ms"] = shortest;
    state.counters["period_max_ms"] = longest;
}
BENCHMARK(BM_TimerPeriod30ms)->Iterations(3)->Unit(benchmark::kMillisecond);

class CountEvent : public MVX_::IEvent
{
public:
    explicit CountEvent(std::atomic<int64_t>& count) : MVX_::IEvent(0), m_count(count) {}
    int32_t OnEventFire() override
    {
        ++m_count;
        return 0;
    }

private:
    // Refers to the benchmark's local counter, which must outlive the task thread that increments
    // it.
    std::atomic<int64_t>& m_count;
};

void BM_PostEventToTaskThread(benchmark::State& state)
{
    std::atomic<int64_t> fired{0};
    MVX_::ComTaskThread* thread = new MVX_::ComTaskThread();
    thread->Create(1, MVX_::TF_JOINABLE);
    MVX_::IEventQueue* queue = thread->GetEventQueue();
    int64_t posted = 0;
    for (auto _ : state) {
        queue->PostEvent(new CountEvent(fired));
        ++posted;
    }
    thread->Stop(nullptr);
    thread->Join();
    thread->Destory();
    state.SetItemsProcessed(posted);
    // Read after Join, when the task thread no longer increments it. Comparing it with the items
    // processed shows whether posted events ran.
    state.counters["fired"] = static_cast<double>(fired.load());
}
BENCHMARK(BM_PostEventToTaskThread);

}  // namespace

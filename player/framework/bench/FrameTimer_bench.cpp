// The main frame's shared 100 ms component timer over 10 s of a GLib main
// loop with N components holding it: the ticks seen, their mean period and
// the worst lateness of a tick against the one before it (period - 100 ms).
// Each tick runs every holder's tick command, here a call that notes the
// time. Run by hand: bench/pfw_timer_bench
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "player/framework/component.h"
#include "player/framework/mainframe.h"
#include "player/framework/rvn_pfw_interface.h"

namespace {

std::vector<gint64> g_ticks;
long g_calls = 0;
long g_holders = 1;

void NoteTick(void*, uint32_t command, uintptr_t, uintptr_t)
{
    // The first holder's call of each tick marks it.
    if (command == RVN_CC_CMD_TICK && g_calls++ % g_holders == 0)
        g_ticks.push_back(g_get_monotonic_time());
}

// A component whose module is the tick recorder.
class Holder : public CComponent {
public:
    explicit Holder(CRVNMainFrame& frame) : CComponent(20)
    {
        m_fpOnCommandInstance = NoteTick;
        SetMainFrame(&frame);
        frame.AddComponent(this);
    }
};

void BM_FrameTimerTenSeconds(benchmark::State& state)
{
    g_holders = long(state.range(0));
    for (auto _ : state) {
        g_ticks.clear();
        g_calls = 0;
        CRVNMainFrame frame;
        std::vector<std::unique_ptr<Holder>> holders;
        for (long i = 0; i < g_holders; ++i) {
            holders.emplace_back(new Holder(frame));
            holders.back()->DispatchCCNotify(RVN_CC_NOTIFY_START_TIMER, 100);
        }
        const gint64 start = g_get_monotonic_time();
        const gint64 end = start + 10 * G_USEC_PER_SEC;
        // Wakes the loop at the end even if a tick is late.
        bool stopped = false;
        g_timeout_add(
            10000,
            [](gpointer done) -> gboolean {
                *static_cast<bool*>(done) = true;
                return FALSE;
            },
            &stopped);
        while (!stopped || g_get_monotonic_time() < end)
            g_main_context_iteration(nullptr, TRUE);
        for (auto& h : holders) {
            h->DispatchCCNotify(RVN_CC_NOTIFY_STOP_TIMER, 0);
            frame.RemoveComponent(h.get());
        }
        state.SetIterationTime(double(g_get_monotonic_time() - start) / G_USEC_PER_SEC);
    }
    double worst = 0;
    gint64 prev = 0;
    for (gint64 t : g_ticks) {
        if (prev)
            worst = std::max(worst, double(t - prev) / 1000.0 - 100.0);
        prev = t;
    }
    state.counters["ticks"] = double(g_ticks.size());
    state.counters["calls"] = double(g_calls);
    state.counters["mean_period_ms"] =
        g_ticks.size() > 1 ? double(g_ticks.back() - g_ticks.front()) / 1000.0 / double(g_ticks.size() - 1) : 0;
    state.counters["worst_late_ms"] = worst;
}
BENCHMARK(BM_FrameTimerTenSeconds)->Arg(1)->Arg(8)->Arg(64)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

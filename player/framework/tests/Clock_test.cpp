// The wall clock, the stepped clock and the clock timer, alone.
#include <glib.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "player/framework/rvn_clock.h"

namespace {

constexpr uint64_t kStart = CRVNSteppedClock::kStart;

// A timer that notes each call with the clock's time and runs an action.
class Recorder : public IRVNClockSink {
public:
    Recorder(IRVNClock& clock, std::string name, std::vector<std::string>& log) : m_clock(clock), m_name(name), m_log(log)
    {
    }
    void OnClockTimer(uint32_t) override
    {
        m_log.push_back(m_name + "@" + std::to_string(m_clock.GetTickCount() - uint32_t(kStart)));
        if (m_action)
            m_action();
    }
    std::function<void()> m_action;

private:
    IRVNClock& m_clock;
    std::string m_name;
    std::vector<std::string>& m_log;
};

void Steps(CRVNSteppedClock& clock, int n)
{
    for (int i = 0; i < n; ++i)
        clock.Step();
}

TEST(SteppedClock, TimersOfAnInstantFireInTheirOrderOnTheirPeriodsGrid)
{
    struct Case {
        const char* name;
        uint32_t period;
        uint32_t order;
    } const kCases[] = {
        // Started in this order: the capture first, the engine last.
        {"capture", 20, RVN_CLOCK_ORDER_CAPTURE},
        {"frame", 100, RVN_CLOCK_ORDER_FRAMEWORK},
        {"module", 20, RVN_CLOCK_ORDER_MODULE},
        // A period below the step fires every step.
        {"fast", 10, RVN_CLOCK_ORDER_MODULE},
        {"engine", 20, RVN_CLOCK_ORDER_ENGINE},
    };
    CRVNSteppedClock clock;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Recorder>> timers;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        timers.emplace_back(new Recorder(clock, c.name, log));
        EXPECT_NE(clock.StartTimer(c.period, timers.back().get(), c.order), 0u);
    }
    Steps(clock, 5);
    const std::vector<std::string> want = {
        "engine@20",  "module@20",  "fast@20",  "capture@20", "engine@40",  "module@40",  "fast@40",
        "capture@40", "engine@60",  "module@60", "fast@60",   "capture@60", "engine@80",  "module@80",
        "fast@80",    "capture@80", "engine@100", "module@100", "fast@100", "frame@100", "capture@100"};
    EXPECT_EQ(log, want);
    EXPECT_EQ(clock.Now(), kStart + 100);
}

TEST(SteppedClock, RefusesBadTimersAndStopsTimersFromTheirCallbacks)
{
    CRVNSteppedClock clock;
    std::vector<std::string> log;
    Recorder a(clock, "a", log), b(clock, "b", log);
    EXPECT_EQ(clock.StartTimer(0, &a, 0), 0u);
    EXPECT_EQ(clock.StartTimer(20, nullptr, 0), 0u);
    EXPECT_FALSE(clock.Step()) << "no timer: the clock stands";
    EXPECT_EQ(clock.Now(), kStart);
    const uint32_t ida = clock.StartTimer(20, &a, 0);
    // b starts at 20: its first call comes at the next multiple of 100.
    a.m_action = [&] {
        clock.StopTimer(ida);
        clock.StartTimer(100, &b, 1);
    };
    Steps(clock, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"a@20", "b@100", "b@200"}));
}

TEST(SteppedClock, AHoldKeepsTheInstantAndTheRestOfItsTimersUntilItIsReleased)
{
    CRVNSteppedClock clock;
    std::vector<std::string> log;
    Recorder engine(clock, "engine", log), module(clock, "module", log);
    bool held = false;
    engine.m_action = [&] {
        if (!held) {
            held = true;
            clock.Hold();
        }
    };
    clock.StartTimer(20, &engine, RVN_CLOCK_ORDER_ENGINE);
    clock.StartTimer(20, &module, RVN_CLOCK_ORDER_MODULE);
    EXPECT_TRUE(clock.Step());
    EXPECT_EQ(log, (std::vector<std::string>{"engine@20"}));
    EXPECT_EQ(clock.GetHolds(), 1);
    EXPECT_FALSE(clock.Step());
    EXPECT_FALSE(clock.Step());
    EXPECT_EQ(clock.Now(), kStart + 20) << "held: the clock does not move";
    clock.Release();
    EXPECT_TRUE(clock.Step());
    EXPECT_EQ(log, (std::vector<std::string>{"engine@20", "module@20"})) << "the module at the same instant";
    EXPECT_TRUE(clock.Step());
    EXPECT_EQ(log.back(), "module@40");
    clock.Release();
    EXPECT_EQ(clock.GetHolds(), 0) << "a release too many is ignored";
}

TEST(SteppedClock, AWaitTakesThePicturesDueMeanwhileAndTheOthersFollowOnce)
{
    CRVNSteppedClock clock;
    std::vector<std::string> log;
    Recorder engine(clock, "engine", log), module(clock, "module", log), capture(clock, "capture", log);
    bool waited = false;
    // The module's callback at 20 runs a transition of 90 ms, drawing a
    // step after each 30 ms; the picture at 80, the instant of the second
    // step, sees that step.
    module.m_action = [&] {
        if (waited)
            return;
        waited = true;
        for (int i = 0; i < 3; ++i) {
            clock.Wait(30);
            log.push_back("step@" + std::to_string(clock.GetTickCount() - uint32_t(kStart)));
        }
    };
    clock.StartTimer(20, &engine, RVN_CLOCK_ORDER_ENGINE);
    clock.StartTimer(20, &module, RVN_CLOCK_ORDER_MODULE);
    clock.StartTimer(20, &capture, RVN_CLOCK_ORDER_CAPTURE);
    Steps(clock, 3);
    const std::vector<std::string> want = {
        "engine@20", "module@20", "capture@20", "capture@40", "step@50", "capture@60", "step@80", "capture@80",
        "capture@100",
        // The transition is over: the engine and the module, due since 40,
        // fire once at the time reached; the capture fired at 100 already.
        "step@110", "engine@110", "module@110",
        // Then the grid again.
        "engine@120", "module@120", "capture@120", "engine@140", "module@140", "capture@140"};
    EXPECT_EQ(log, want);
}

// A timer on a clock, counting its calls; it may stop or restart itself.
class CountingTimer : public CRVNClockTimer {
public:
    explicit CountingTimer(IRVNClock* pClock) : CRVNClockTimer(pClock) {}
    int m_nCalls = 0;
    std::function<void()> m_action;

protected:
    void Notify() override
    {
        ++m_nCalls;
        if (m_action)
            m_action();
    }
};

TEST(SteppedClock, DrivesItselfOnTheMainLoopWithoutWallTimeAndStandsWhileHeld)
{
    CRVNSteppedClock clock;
    CountingTimer tick(&clock);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // An hour of 20 ms ticks, then a hold that a wall timer releases.
    tick.m_action = [&] {
        if (tick.m_nCalls == 180000) {
            clock.Hold();
            g_timeout_add(
                1,
                [](gpointer data) -> gboolean {
                    static_cast<CRVNSteppedClock*>(data)->Release();
                    return G_SOURCE_REMOVE;
                },
                &clock);
        }
        if (tick.m_nCalls == 180001) {
            clock.DriveOnMainLoop(false);
            g_main_loop_quit(loop);
        }
    };
    ASSERT_TRUE(tick.Start(20, RVN_CLOCK_ORDER_ENGINE));
    clock.DriveOnMainLoop(true);
    const gint64 wall = g_get_monotonic_time();
    g_main_loop_run(loop);
    EXPECT_EQ(tick.m_nCalls, 180001);
    EXPECT_EQ(clock.Now(), kStart + 180001 * 20);
    EXPECT_LT(g_get_monotonic_time() - wall, 600 * G_USEC_PER_SEC) << "the hour took no hour";
    g_main_loop_unref(loop);
}

TEST(ClockTimer, StartsStopsAndRestartsAsTheLibrarysTimer)
{
    CRVNSteppedClock clock;
    CountingTimer timer(&clock);
    EXPECT_FALSE(timer.Start(0));
    EXPECT_FALSE(timer.IsRunning());
    ASSERT_TRUE(timer.Start(20));
    EXPECT_EQ(timer.GetInterval(), 20u);
    clock.Step();
    EXPECT_EQ(timer.m_nCalls, 1);
    // Restarted with another period: one record, the new period.
    ASSERT_TRUE(timer.Start(100));
    EXPECT_EQ(clock.GetTimerCount(), 1u);
    clock.Step();
    EXPECT_EQ(clock.Now(), kStart + 100);
    EXPECT_EQ(timer.m_nCalls, 2);
    // Stopped from its own call.
    timer.m_action = [&] { timer.Stop(); };
    clock.Step();
    EXPECT_EQ(timer.m_nCalls, 3);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(clock.GetTimerCount(), 0u);
    // Destroyed while running: its record goes.
    {
        CountingTimer other(&clock);
        other.Start(20);
        EXPECT_EQ(clock.GetTimerCount(), 1u);
    }
    EXPECT_EQ(clock.GetTimerCount(), 0u);
}

TEST(WallClock, FiresOnTheMainLoopStopsFromItsCallAndWaits)
{
    CRVNWallClock clock;
    EXPECT_FALSE(clock.IsStepped());
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    CountingTimer timer(&clock);
    CountingTimer other(&clock);
    // The first timer stops itself at its third call and ends the loop.
    timer.m_action = [&] {
        if (timer.m_nCalls == 3) {
            timer.Stop();
            g_main_loop_quit(loop);
        }
    };
    const uint32_t t0 = clock.GetTickCount();
    ASSERT_TRUE(timer.Start(5));
    ASSERT_TRUE(other.Start(1000000));
    g_main_loop_run(loop);
    EXPECT_EQ(timer.m_nCalls, 3);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_GE(clock.GetTickCount() - t0, 15u);
    EXPECT_TRUE(other.IsRunning());
    other.Stop();
    // Nothing is left on the loop.
    EXPECT_FALSE(g_main_context_pending(nullptr));
    const uint32_t t1 = clock.GetTickCount();
    clock.Wait(30);
    EXPECT_GE(clock.GetTickCount() - t1, 30u);
    g_main_loop_unref(loop);
}

}  // namespace

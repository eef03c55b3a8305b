// The engine on a stepped clock: blocks go out at the tick their time is
// reached whenever the provider answers (the clock waits for what is due),
// the document module hears the clock at every tick, the clock is reported
// to the millisecond, and a provider that never answers holds the clock
// only for the hold's limit.
#include <gtest/gtest.h>

#include <glib.h>

#include <string>
#include <vector>

#include "player/engine/tests/PseAppTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

// An inited engine moved over to a stepped clock.
struct SteppedEngine {
    PseEngineHarness h;
    CRVNSteppedClock clock;
    explicit SteppedEngine(std::initializer_list<uint32_t> modules)
    {
        h.StartInited(modules, 1);
        h.app->SetClock(nullptr);
        h.app->SetClockSource(&clock);
    }
    ~SteppedEngine() { h.app->SetClockSource(nullptr); }
    PseModuleSink& M(uint32_t id) { return *h.modules[id]; }
    uint32_t RecordingTime() { return h.ctrl.GetCurPlayTime(); }
};

// The sharing module's window [start, end] answered by the provider after
// `late` steps tried while the clock waits: blocks at the given stamps.
struct Case {
    const char* name;
    int late;
};

Strings PlayAnswered(int late)
{
    SteppedEngine e({4, 6, 21});
    e.h.ctrl.HandlePlayCmd(2001, 100000);
    const PseModuleSink::Request first = e.M(4).requests.at(0);
    EXPECT_EQ(first.start, 100000u);
    // Every other window goes unanswered: nothing was sent for it.
    static const uint8_t kFiles[] = {1, 0, 4, 0, 0, 0, 0, 0};
    e.h.ctrl.OnDataRequest(first.id, 4, first.start, first.end, 1100, sizeof(kFiles), kFiles);
    EXPECT_TRUE(e.h.app->IsHeld()) << "the window is due at once";
    for (int i = 0; i < late; ++i)
        EXPECT_FALSE(e.clock.Step()) << "held: the clock does not move";
    for (uint32_t stamp : {100010u, 100030u, 100250u, 100990u})
        e.h.Put(4, stamp);
    e.h.app->GetPSEReqMgr()->OnPlayRequestEndNotify(first.id);
    e.h.app->OnHoldPoll();
    EXPECT_FALSE(e.h.app->IsHeld());
    Strings log;
    size_t seen = 0;
    while (e.RecordingTime() < 101100) {
        EXPECT_TRUE(e.clock.Step());
        for (; seen < e.M(4).pdus.size(); ++seen)
            log.push_back("block " + std::to_string(seen) + " cmd " + std::to_string(e.M(4).pdus[seen].cmd) +
                          " at " + std::to_string(e.RecordingTime()));
    }
    return log;
}

TEST(PseSteppedClock, BlocksGoOutAtTheTickTheirTimeIsReachedHoweverLateTheProviderAnswers)
{
    const Case kCases[] = {{"answered at once", 0}, {"answered late", 5}};
    // No look-ahead: the first tick at or after each stamp.
    const Strings want = {"block 0 cmd 2003 at 100020", "block 1 cmd 2003 at 100040", "block 2 cmd 2003 at 100260",
                          "block 3 cmd 2003 at 101000"};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlayAnswered(c.late), want);
    }
}

// A module's timer that waits on the clock as a slide transition does.
struct Waiter : IRVNClockSink {
    SteppedEngine& e;
    std::vector<uint32_t> seen;
    explicit Waiter(SteppedEngine& engine) : e(engine) {}
    void OnClockTimer(uint32_t) override
    {
        if (!seen.empty())
            return;
        seen.push_back(e.RecordingTime());
        e.clock.Wait(90);
        seen.push_back(e.RecordingTime());
    }
};

TEST(PseSteppedClock, TellsTheDocumentModuleEveryTickAndReportsTheClockToTheMillisecond)
{
    SteppedEngine e({6, 21});
    e.h.ctrl.HandlePlayCmd(2001, 100000);
    e.h.parser->syncs.clear();
    for (int i = 0; i < 5; ++i)
        e.clock.Step();
    std::vector<std::pair<uint32_t, uint32_t>> want;
    for (uint32_t t = 100020; t <= 100100; t += 20)
        want.push_back({6, t});
    EXPECT_EQ(e.h.parser->syncs, want);
    EXPECT_EQ(e.h.app->GetTickPeriod(), RVN_PSE_TICK_MS) << "no tick is slept over";
    // Inside a module's tick the clock moves on by what the module waits.
    Waiter waiter(e);
    e.clock.StartTimer(RVN_PSE_TICK_MS, &waiter, RVN_CLOCK_ORDER_MODULE);
    e.clock.Step();
    EXPECT_EQ(waiter.seen, (std::vector<uint32_t>{100120, 100210}));
    // The engine's tick, due meanwhile, took the clock up once; then the
    // ticks fall on the grid again.
    EXPECT_EQ(e.h.app->GetPlayClock(), 210u);
    e.clock.Step();
    EXPECT_EQ(e.h.app->GetPlayClock(), 220u);
}

TEST(PseSteppedClock, HoldsForTheJoinAndGivesUpOnAProviderThatNeverAnswers)
{
    PseEngineHarness h;
    CRVNSteppedClock clock;
    h.app->SetClock(nullptr);
    h.app->SetClockSource(&clock);
    h.app->SetHoldLimit(100);
    tagRVNPSESessionInfo info{};
    char addr[] = "recording";
    info.pszAddr = addr;
    // The join's answer comes with a heartbeat of the wall clock.
    PseFakeFeeder::Get().Queue("join 0");
    h.app->JoinRVNProvider(info, 1);
    EXPECT_TRUE(h.app->IsHeld());
    EXPECT_FALSE(clock.Step());
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    clock.DriveOnMainLoop(true);
    // Loading waits for init data that never come: after the limit the
    // clock goes on, and the engine's own tick counts run again.
    struct Watch {
        PseEngineHarness* h;
        GMainLoop* loop;
        int polls;
    } watch{&h, loop, 0};
    g_timeout_add(
        5,
        [](gpointer data) -> gboolean {
            Watch* w = static_cast<Watch*>(data);
            if (++w->polls < 2000 && (w->h->app->IsHeld() || w->h->app->GetWorkStatus() != RVN_PSE_STATUS_LOADING))
                return G_SOURCE_CONTINUE;
            g_main_loop_quit(w->loop);
            return G_SOURCE_REMOVE;
        },
        &watch);
    g_main_loop_run(loop);
    clock.DriveOnMainLoop(false);
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_LOADING);
    EXPECT_FALSE(h.app->IsHeld());
    EXPECT_EQ(h.parser->initRequests, 1u);
    const uint64_t at = clock.Now();
    EXPECT_TRUE(clock.Step());
    EXPECT_GT(clock.Now(), at);
    h.app->SetClockSource(nullptr);
    g_main_loop_unref(loop);
}

}  // namespace

// The engine application and its controller in the test process, against
// the fake provider and logging module sinks: provider codes, loading,
// release through the session buffers, play pacing, skips and the
// controller's registry, on a tick run by hand with a clock the test moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "player/engine/tests/PseAppTestSupport.h"
#include "testing/CmAllocationCounter.h"

namespace {

using Strings = std::vector<std::string>;

TEST(PseProviderCodes, EachCodeReportsAndClosesAsMapped)
{
    struct Case {
        const char* name;
        const char* action;
        Strings events;  // after the join's "conn 3001"
        uint8_t status;
    } const kCases[] = {
        {"reconnected", "status 0", {"error 0"}, 2},
        {"record version too new", "status 1003", {"error 158", "conn 3003"}, 1},
        {"3002 reports 5", "status 3002", {"error 5"}, 2},
        {"3003 reports 6 and closes", "status 3003", {"error 6", "conn 3003"}, 1},
        {"3051 reports 21", "status 3051", {"error 21"}, 2},
        {"4005 reports 105", "status 4005", {"error 105"}, 2},
        {"65003 is dropped", "status 65003", {}, 2},
        {"65005 is dropped", "status 65005", {}, 2},
        {"65006 closes", "status 65006", {"error 156", "conn 3003"}, 1},
        {"joined", "join 0", {"conn 3002", "data 4001 0"}, 3},
        {"join failed", "join 1", {"conn 3003"}, 1},
        // The text goes to the framework as class 100, code 5009; nothing
        // closes.
        {"a problem is told and plays on", "problem The voice is cut short.", {"init 100 5009 23"}, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PseEngineHarness h;
        tagRVNPSESessionInfo info{};
        char addr[] = "10.0.0.1";
        info.pszAddr = addr;
        EXPECT_EQ(h.ctrl.RequestInitData(info, 0), 0u);
        PseFakeFeeder::Get().Queue(c.action);
        h.Tick();  // the first tick drains what the heartbeat raised
        Strings expected{"conn 3001"};
        expected.insert(expected.end(), c.events.begin(), c.events.end());
        Strings got = h.pfw.events;
        got.erase(std::remove_if(got.begin(), got.end(),
                                 [](const std::string& e) { return e.rfind("data 4004", 0) == 0; }),
                  got.end());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(h.app->GetWorkStatus(), c.status);
        EXPECT_EQ(h.parser->initRequests, std::string(c.action) == "join 0" ? 1u : 0u);
    }
}

// The framework may raise a further code from the one it is told of: it
// queues and is told on a later tick (under the queue's lock it would
// deadlock the tick).
TEST(PseProviderCodes, ACodeRaisedWhileOneIsToldComesNext)
{
    PseEngineHarness h;
    h.pfw.onError = [&](uint32_t c) {
        if (c == 21)
            h.app->SetProviderStatus(3002);
    };
    h.app->SetProviderStatus(3051);
    h.Tick(22);
    EXPECT_EQ(h.pfw.With("error"), (Strings{"error 21", "error 5"}));
}

TEST(PseProviderCodes, RefusedJoinClosesOnTheFirstTick)
{
    PseEngineHarness h;
    PseFakeFeeder::Get().Reset(5);
    tagRVNPSESessionInfo info{};
    char addr[] = "10.0.0.1";
    uint8_t ticket[3] = {0xab, 0xcd, 0xef};
    info.pszAddr = addr;
    info.lpTicket = ticket;
    info.dwTicketLen = 3;
    EXPECT_EQ(h.ctrl.RequestInitData(info, 0), 5u);
    EXPECT_NE(PseFakeFeeder::Get().Log().find("join 10.0.0.1 0 type 2 ticket abcdef"), std::string::npos);
    EXPECT_EQ(h.pfw.events, (Strings{"conn 3001", "conn 3003"}));
    h.Tick();
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_IDLE);
    // A null address joins nothing.
    info.pszAddr = nullptr;
    EXPECT_EQ(h.ctrl.RequestInitData(info, 0), 1u);
}

TEST(PseLoading, LoadedSendsInitDataAndReleasesEveryBlock)
{
    PseEngineHarness g;
    tagRVNPSESessionInfo info{};
    char addr[] = "file.svk";
    info.pszAddr = addr;
    g.app->JoinRVNProvider(info, 1);
    g.app->SetRecordStartTime(100000);
    g.app->SetRecordEndTime(160000);
    g.app->CheckOptionAndPauseInfo();
    g.Register({1, 6});
    g.Put(1, 150000);
    g.Put(1, 100500);
    g.Put(1, 120000);
    g.Put(99, 100100);
    g.Tick();  // init data not yet in: nothing goes
    EXPECT_TRUE(g.modules[1]->pdus.empty());
    g.parser->allInit = 1;
    g.Tick();
    EXPECT_EQ(g.parser->calls, (Strings{"record version", "session activity", "user", "host"}));
    ASSERT_EQ(g.modules[1]->pdus.size(), 3u);
    EXPECT_EQ(g.modules[1]->pdus[0].cmd, 2005u);
    EXPECT_EQ(g.modules[1]->pdus[1].cmd, 2005u);
    EXPECT_EQ(g.modules[1]->pdus[2].cmd, 2006u);
    // The cache of document sharing reaches the module of 6, as 6.
    ASSERT_EQ(g.modules[6]->pdus.size(), 1u);
    EXPECT_EQ(g.modules[6]->pdus[0].session, 6u);
    EXPECT_EQ(g.modules[6]->pdus[0].cmd, 2006u);
    EXPECT_EQ(g.app->GetWorkStatus(), RVN_PSE_STATUS_INITED);
}

TEST(PseLoading, FailedSessionActivityClosesAndMissingTelephonyReportsOnce)
{
    PseEngineHarness h;
    h.parser->saResult = -1;
    h.StartInited({1}, 1);
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_IDLE);
    EXPECT_EQ(h.pfw.With("conn 3003").size(), 1u);

    PseEngineHarness t;
    t.parser->allTele = 0;
    t.parser->hasTele = 1;
    t.StartInited({1, 5}, 1);
    t.Tick(3);
    EXPECT_EQ(t.pfw.With("error"), (Strings{"error 513"}));
    EXPECT_EQ(t.app->GetWorkStatus(), RVN_PSE_STATUS_LOADED);
    t.parser->allTele = 1;
    t.Tick();
    EXPECT_EQ(t.app->GetWorkStatus(), RVN_PSE_STATUS_INITED);
    // The init data went out once.
    EXPECT_EQ(std::count(t.parser->calls.begin(), t.parser->calls.end(), "user"), 1);
}

struct PsePlayFixture : ::testing::Test {
    PseEngineHarness h;
    void SetUp() override
    {
        h.StartInited({1, 6, 20, 21}, 1);
        ASSERT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_INITED);
        h.pfw.events.clear();
    }
    PseModuleSink& M(uint32_t id) { return *h.modules[id]; }
};

TEST_F(PsePlayFixture, PlayInInitedStartsTheClockAtTheTimeAsked)
{
    EXPECT_EQ(h.ctrl.HandlePlayCmd(2001, 105000), 1);
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_PLAYING);
    // The first round asks every dynamic module from what it was last
    // asked for (nothing yet) to t + 1200.
    ASSERT_EQ(M(21).requests.size(), 1u);
    EXPECT_EQ(M(21).requests[0].start, 100001u);
    EXPECT_EQ(M(21).requests[0].end, 106200u);
    // Audio looks 12 s ahead, bounded by what is downloaded.
    EXPECT_EQ(M(20).requests[0].end, 117000u);
    // The time goes out every 200 ms from the time asked for.
    h.Tick(11);
    EXPECT_EQ(h.pfw.With("time"), (Strings{"time 105200"}));
    h.Tick(10);
    EXPECT_EQ(h.pfw.With("time").back(), "time 105400");
    EXPECT_EQ(h.ctrl.GetCurPlayTime(), 105420u);
    EXPECT_EQ(h.ctrl.GetCurrentPlayTime(), 0u);
    EXPECT_EQ(h.pfw.events.back(), "time 105420");
}

TEST_F(PsePlayFixture, PlayRoundsEverySixHundredMillisecondsWithSync)
{
    h.ctrl.HandlePlayCmd(2001, 100000);
    // The module answers with a play request, which sets its requested end.
    const uint32_t id = M(21).requests[0].id;
    const uint8_t req[] = {1, 0, 12, 0, 0, 0, 21, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(h.ctrl.OnDataRequest(id, 21, 100000, 101200, 1100, sizeof req, req), 0);
    EXPECT_EQ(h.parser->played.back(), id);
    h.parser->syncs.clear();
    h.Tick(31);
    ASSERT_EQ(M(21).requests.size(), 2u);
    // The next window starts after what was asked, ends 1.2 s ahead.
    EXPECT_EQ(M(21).requests[1].start, 101201u);
    EXPECT_EQ(M(21).requests[1].end, 100000u + 620u + 1200u);
    // Sessions 1 and 6 got the play position with the round, and only
    // then: the document view (6) too follows the rounds.
    const std::vector<std::pair<uint32_t, uint32_t>> round{{1u, 100620u}, {6u, 100620u}};
    EXPECT_EQ(h.parser->syncs, round);
    h.Tick(29);
    EXPECT_EQ(M(21).requests.size(), 2u);
    h.Tick(1);
    EXPECT_EQ(M(21).requests.size(), 3u);
}

TEST_F(PsePlayFixture, PlayingReleasesTwentyAheadWithDisplayCommand)
{
    h.ctrl.HandlePlayCmd(2001, 100000);
    h.Tick();  // clock at 20
    for (uint32_t id : {20u, 21u}) {
        h.Put(id, 100060);
        h.Put(id, 100061);
    }
    h.Put(21, 100290);
    h.Put(21, 100291);
    h.Tick();  // clock at 40: released up to 60
    ASSERT_EQ(M(20).pdus.size(), 1u);
    EXPECT_EQ(M(20).pdus[0].cmd, 2003u);
    // The camera's blocks have the same 20 ms; no module is told the clock.
    ASSERT_EQ(M(21).pdus.size(), 1u);
    EXPECT_EQ(M(21).pdus[0].cmd, 2003u);
    h.Tick();
    EXPECT_EQ(M(20).pdus.size(), 2u);
    EXPECT_EQ(M(21).pdus.size(), 2u);
    for (uint32_t i = 0; i < 13; ++i)
        h.Tick();
    EXPECT_EQ(M(21).pdus.size(), 4u);
    EXPECT_TRUE(M(21).told.empty());
    EXPECT_TRUE(M(20).told.empty());
}

// What play hands out, and when: every block and data window of each
// module, every framework event and each new work status, with the clock
// it went out at.
Strings PlayLog(PseEngineHarness& h, const std::function<void()>& step, uint32_t until, int* wakes)
{
    Strings log;
    std::map<uint32_t, std::pair<size_t, size_t>> seen;
    std::map<uint32_t, size_t> told;
    size_t events = 0;
    uint8_t status = 0;
    *wakes = 0;
    while (PseEngineHarness::Clock() < until) {
        step();
        ++*wakes;
        const std::string at = " at " + std::to_string(PseEngineHarness::Clock());
        for (auto& module : h.modules) {
            const std::string id = std::to_string(module.first);
            auto& counts = seen[module.first];
            for (; counts.first < module.second->pdus.size(); ++counts.first)
                log.push_back("block " + id + " " + std::to_string(counts.first) + at);
            for (; counts.second < module.second->requests.size(); ++counts.second)
                log.push_back("window " + id + " " + std::to_string(module.second->requests[counts.second].start) +
                              "-" + std::to_string(module.second->requests[counts.second].end) + at);
            for (size_t& n = told[module.first]; n < module.second->told.size(); ++n)
                log.push_back("clock " + id + " " + std::to_string(module.second->told[n]) + at);
        }
        for (; events < h.pfw.events.size(); ++events)
            log.push_back(h.pfw.events[events] + at);
        if (h.app->GetWorkStatus() != status) {
            status = h.app->GetWorkStatus();
            log.push_back("status " + std::to_string(status) + at);
        }
    }
    return log;
}

// The same play twice: with a tick every 20 ms, then on the engine's own
// timer, whose period must stay one tick throughout (a code or a buffer
// with nothing due changes nothing) and whose notification runs the tick.
// The setup plays and buffers; the log covers the given ms from there. The
// provider reports a code (3051) at each of codesAt ms from there, between
// two ticks.
void PlayBothWays(const std::function<void(PseEngineHarness&)>& setup, uint32_t ms, Strings* reference,
                  Strings* timed, int* ticks, int* wakes, std::vector<uint32_t> codesAt = {})
{
    for (bool bTimer : {false, true}) {
        PseEngineHarness h;
        setup(h);
        CRVNTimer timer;
        timer.initialize(h.app);
        const uint32_t start = PseEngineHarness::Clock();
        std::vector<uint32_t> codes = codesAt;
        auto step = [&] {
            const uint32_t period = bTimer ? h.app->GetTickPeriod() : RVN_PSE_TICK_MS;
            EXPECT_EQ(period, RVN_PSE_TICK_MS);
            const uint32_t next = PseEngineHarness::Clock() + period;
            while (!codes.empty() && start + codes.front() < next) {
                PseEngineHarness::Clock() = start + codes.front();
                codes.erase(codes.begin());
                h.app->SetProviderStatus(3051);
                if (bTimer) {
                    EXPECT_EQ(h.app->GetTickPeriod(), RVN_PSE_TICK_MS);
                }
            }
            PseEngineHarness::Clock() = next;
            if (bTimer)
                timer.Notify();
            else
                h.app->OnIdle();
        };
        *(bTimer ? timed : reference) = PlayLog(h, step, start + ms, bTimer ? wakes : ticks);
    }
}

// Pictures at 15 a second from the given ms of play on.
void PlayPictures(PseEngineHarness& h, uint32_t from)
{
    h.StartInited({1, 6, 20, 21}, 1);
    h.pfw.events.clear();
    h.ctrl.HandlePlayCmd(2001, 100000);
    for (uint32_t i = 0; i < 45; ++i)
        h.Put(21, 100000 + from + i * 1000 / 15);
}

TEST(PseTimer, PlayTicksEveryPeriodAndKeepsEveryTime)
{
    // Pictures from 4 s on and voice every 300 ms from 3 s.
    auto setup = [](PseEngineHarness& h) {
        PlayPictures(h, 4000);
        for (uint32_t t = 103000; t < 107000; t += 300)
            h.Put(20, t);
    };
    Strings reference, timed;
    int ticks = 0, wakes = 0;
    PlayBothWays(setup, 8000, &reference, &timed, &ticks, &wakes);
    EXPECT_EQ(reference, timed);
    EXPECT_EQ(std::count_if(timed.begin(), timed.end(), [](const std::string& e) { return e.rfind("block 21", 0) == 0; }),
              45);
    // The camera module is never told the clock.
    EXPECT_EQ(std::count_if(timed.begin(), timed.end(), [](const std::string& e) { return e.rfind("clock ", 0) == 0; }),
              0);
    // Between the pictures, before them and once they are out, the timer
    // fires every tick.
    EXPECT_EQ(ticks, 400);
    EXPECT_EQ(wakes, ticks);
}

TEST(PseTimer, PlayFromTheDiscTicksEveryPeriodAndTakesEachCode)
{
    // Pictures from the start; 1 s into play, between two ticks, the
    // provider reports a code (error 21 to the framework), and again at 2 s.
    Strings reference, timed;
    int ticks = 0, wakes = 0;
    PlayBothWays([](PseEngineHarness& h) { PlayPictures(h, 0); }, 3000, &reference, &timed, &ticks, &wakes,
                 {1007, 2013});
    EXPECT_EQ(reference, timed);
    EXPECT_EQ(std::count_if(timed.begin(), timed.end(), [](const std::string& e) { return e.rfind("error 21", 0) == 0; }),
              2);
    // Every tick runs, those of the provider's codes with nothing queued
    // among them.
    EXPECT_EQ(ticks, 150);
    EXPECT_EQ(wakes, ticks);
}

TEST(PseTimer, OnlinePlayBuffersAtTheSameTickNearTheEndOfTheDownload)
{
    // Online, 40 s downloaded: play from 39.05 s needs buffering once the
    // clock comes within 600 ms of it, 350 ms on.
    auto setup = [](PseEngineHarness& h) {
        h.StartInited({1, 20, 21}, 0);
        for (uint32_t id : {20u, 21u})
            h.ctrl.OnDataRequest(h.modules[id]->requests[0].id, id, 100000, 140000, 1100, 0, nullptr);
        h.Tick(10);
        h.pfw.events.clear();
        h.ctrl.HandlePlayCmd(2001, 139050);
        for (uint32_t i = 0; i < 4; ++i)
            h.Put(21, 139050 + i * 1000 / 15);
        h.Put(21, 142000);
    };
    Strings reference, timed;
    int ticks = 0, wakes = 0;
    PlayBothWays(setup, 1000, &reference, &timed, &ticks, &wakes);
    EXPECT_EQ(reference, timed);
    // The clock reached 39 400 between the pictures and the ticks that
    // report the time.
    const std::string buffering = "status " + std::to_string(RVN_PSE_STATUS_BUFFERING);
    EXPECT_NE(std::find_if(reference.begin(), reference.end(),
                           [&](const std::string& e) { return e.rfind(buffering, 0) == 0; }),
              reference.end());
    EXPECT_EQ(wakes, ticks);
}

TEST_F(PsePlayFixture, TimerTicksEveryPeriodAroundACommand)
{
    h.ctrl.HandlePlayCmd(2001, 100000);
    h.Put(21, 101000);
    EXPECT_EQ(h.app->GetTickPeriod(), RVN_PSE_TICK_MS);
    CRVNTimer timer;
    timer.initialize(h.app);
    PseEngineHarness::Clock() += RVN_PSE_TICK_MS;
    timer.Notify();
    // The next duty (the time every ten ticks) is nine ticks away and the
    // block is due in a second: the timer still fires at the next tick.
    EXPECT_EQ(h.app->GetTickPeriod(), RVN_PSE_TICK_MS);
    // Between ticks the clock asked for stands where the last tick put it.
    const uint32_t dwAtTick = h.ctrl.GetCurPlayTime();
    PseEngineHarness::Clock() += 2 * RVN_PSE_TICK_MS + 5;
    EXPECT_EQ(h.ctrl.GetCurPlayTime(), dwAtTick);
    timer.Notify();
    EXPECT_EQ(h.ctrl.GetCurPlayTime(), dwAtTick + 2 * RVN_PSE_TICK_MS + 5);
    // A pause and a resume leave the period as it is; a block due at once
    // goes out at the next tick.
    h.ctrl.HandlePlayCmd(2002, 100060);
    EXPECT_EQ(h.app->GetTickPeriod(), RVN_PSE_TICK_MS);
    h.ctrl.HandlePlayCmd(2003, 100060);
    EXPECT_EQ(h.app->GetTickPeriod(), RVN_PSE_TICK_MS);
    h.Put(21, 0);
    h.Tick();
    EXPECT_EQ(h.app->GetPSEBufferMgr()->IsEmptySession(21), 0);
}

// A stall of the machine longer than what is left to play (a tick that
// comes 400 s late) takes the clock past the end, which ends playing; the
// time told to the framework and the modules stays at the end.
TEST_F(PsePlayFixture, PlayTimeToldNeverPassesTheEnd)
{
    h.ctrl.HandlePlayCmd(2001, 158000);
    h.Tick(10);
    PseEngineHarness::Clock() += 400000;
    h.Tick(30);
    ASSERT_FALSE(h.pfw.With("time").empty());
    for (const std::string& e : h.pfw.With("time"))
        EXPECT_LE(std::stoul(e.substr(5)), 160000u) << e;
    EXPECT_EQ(h.pfw.With("time").back(), "time 160000");
    EXPECT_EQ(h.ctrl.GetCurPlayTime(), 160000u);
}

TEST_F(PsePlayFixture, PauseResumeAndStop)
{
    h.ctrl.HandlePlayCmd(2001, 100000);
    h.Tick(5);
    h.ctrl.HandlePlayCmd(2002, 100100);
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_PAUSED);
    h.Tick(50);
    EXPECT_EQ(h.app->GetPlayClock(), 100u);
    EXPECT_EQ(h.pfw.With("time").size(), 4u);  // every 200 ms while paused too
    h.ctrl.HandlePlayCmd(2003, 100100);
    h.Tick();
    EXPECT_EQ(h.app->GetPlayClock(), 120u);
    h.ctrl.HandlePlayCmd(2004, 0);
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_STOPPED);
    // A module waiting for data puts the engine into buffering, which
    // leaves the clock where it stood.
    h.ctrl.HandlePlayCmd(2001, 100500);
    h.ctrl.NeedWait4MoreData(21);
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_BUFFERING);
    h.Tick(5);
    EXPECT_EQ(h.app->GetPlayClock(), 500u);
    h.ctrl.OnPlayReady(21);
    h.Tick();
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_PLAYING);
}

TEST_F(PsePlayFixture, SkipEndsWhenEveryModuleIsReady)
{
    h.ctrl.HandlePlayCmd(2001, 100000);
    h.Tick();
    h.ctrl.HandlePlayCmd(2005, 130000);
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_SKIPPING);
    // Every dynamic module is asked for the skip window.
    EXPECT_EQ(M(6).requests.back().start, 130000u);
    EXPECT_EQ(M(6).requests.back().end, 130600u);
    h.Put(21, 129000);
    h.Put(21, 130000);
    h.Put(21, 140000);
    h.app->CCRequestEndNotify(21, 4);
    h.Tick();
    ASSERT_EQ(M(21).pdus.size(), 3u);
    EXPECT_EQ(M(21).pdus[0].cmd, 2001u);
    // The block at the skip time ends the answered request; the data beyond
    // gives the empty end notice.
    EXPECT_EQ(M(21).pdus[1].cmd, 2002u);
    EXPECT_EQ(M(21).pdus[2].cmd, 2002u);
    EXPECT_EQ(M(21).pdus[2].type, 1004u);
    EXPECT_EQ(M(21).pdus[2].len, 0u);
    for (uint32_t id : {6u, 20u, 21u})
        h.ctrl.OnPlayReady(id);
    h.Tick();
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_PAUSED);
    EXPECT_EQ(h.pfw.With("data 4003").back(), "data 4003 100");
    EXPECT_EQ(h.pfw.events.back(), "data 4002 0");
}

TEST_F(PsePlayFixture, SkipWithoutReadyModulesEndsAfterItsTimeOut)
{
    h.ctrl.HandlePlayCmd(2001, 100000);
    h.Tick();
    h.ctrl.HandlePlayCmd(2005, 110000);
    h.Tick(1500);
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_SKIPPING);
    // Progress counts the modules ready: 1 of 4 (the static one).
    EXPECT_EQ(h.pfw.With("data 4003").back(), "data 4003 25");
    h.Tick();
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_PAUSED);
    EXPECT_EQ(h.pfw.events.back(), "data 4002 0");
}

TEST_F(PsePlayFixture, PauseDuringSkipEndsPausedWithoutReady)
{
    h.ctrl.HandlePlayCmd(2001, 100000);
    h.Tick();
    h.ctrl.HandlePlayCmd(2005, 110000);
    h.ctrl.HandlePlayCmd(2002, 110000);
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_SKIPPING);
    for (uint32_t id : {6u, 20u, 21u})
        h.ctrl.OnPlayReady(id);
    h.pfw.events.clear();
    h.Tick();
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_PAUSED);
    EXPECT_TRUE(h.pfw.With("data 4002").empty());
}

// A jump while paused shows the sharing as it stands at the time jumped
// to: what it drew after that waits until play reaches it (it went out with
// the skip up to 600 ms early, so the paused picture was ahead of the time
// the player showed).
TEST(PseSkip, APausedJumpHandsTheSharingNothingAheadOfItsTime)
{
    PseEngineHarness h;
    h.StartInited({1, 4}, 1);
    PseModuleSink& sharing = *h.modules[4];
    auto drawn = [&]() {
        return std::count_if(sharing.pdus.begin(), sharing.pdus.end(), [](const PseModuleSink::Pdu& p) {
            return p.len > 0;
        });
    };
    h.ctrl.HandlePlayCmd(2001, 100000);
    h.Tick(5);
    h.ctrl.HandlePlayCmd(2002, 100100);
    h.Tick(5);
    ASSERT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_PAUSED);
    h.ctrl.HandlePlayCmd(2005, 120000);
    for (uint32_t t : {119900, 120000, 120100, 120500})
        h.Put(4, t);
    h.app->CCRequestEndNotify(4, 4);
    h.Tick();
    EXPECT_EQ(drawn(), 2);
    h.ctrl.OnPlayReady(4);
    h.Tick(20);
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_PAUSED);
    EXPECT_EQ(drawn(), 2);
    // Play on from there: each goes out as the clock comes to it.
    h.ctrl.HandlePlayCmd(2001, 120000);
    h.Tick(3);
    EXPECT_EQ(drawn(), 2);
    h.Tick(2);
    EXPECT_EQ(drawn(), 3);
    h.Tick(20);
    EXPECT_EQ(drawn(), 4);
}

TEST_F(PsePlayFixture, TimesBeforeThePlayedPartMeanItsStart)
{
    h.ctrl.HandlePlayCmd(2001, 100000);
    h.Tick();
    h.ctrl.HandlePlayCmd(2005, 5000);
    EXPECT_EQ(h.app->GetPlayClock(), 0u);
    EXPECT_EQ(M(21).requests.back().start, 100000u);
}

// A module's window is taken from the play start; times before it are the
// start itself, so a window wholly before it is empty and sets no requested
// end that would stop the module being asked again.
TEST(PseAppRequests, WindowsBeforeThePlayStartAreEmpty)
{
    struct Case {
        const char* name;
        uint32_t start, end;
        std::pair<uint32_t, uint32_t> window;
        uint32_t requestedEnd;
    } const kCases[] = {
        {"wholly before", 20000, 80000, {0, 0}, 0},
        {"ending at the start", 20000, 100000, {0, 0}, 0},
        {"across the start", 90000, 101200, {0, 1200}, 1200},
        {"after it", 100500, 102000, {500, 2000}, 2000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PseEngineHarness h;
        h.StartInited({1, 6, 20, 21}, 1);
        ASSERT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_INITED);
        h.ctrl.HandlePlayCmd(2001, 100000);
        ASSERT_FALSE(h.modules[21]->requests.empty());
        tagPSESESSIONINFO* pInfo = h.ctrl.GetSessionInfo(21);
        ASSERT_NE(pInfo, nullptr);
        pInfo->dwRequestedEnd = 0;
        const uint8_t req[] = {1, 0, 12, 0, 0, 0, 21, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(h.ctrl.OnDataRequest(h.modules[21]->requests[0].id, 21, c.start, c.end, 1100, sizeof req, req), 0);
        ASSERT_FALSE(h.parser->playedWindows.empty());
        EXPECT_EQ(h.parser->playedWindows.back(), c.window);
        EXPECT_EQ(pInfo->dwRequestedEnd, c.requestedEnd);
    }
}

TEST_F(PsePlayFixture, PastThePlayLengthNothingMoreIsAsked)
{
    h.ctrl.HandlePlayCmd(2001, 159900);
    const size_t asked = M(21).requests.size();
    h.Tick(100);
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_PLAYING);
    EXPECT_GT(h.app->GetPlayClock(), 60000u);
    EXPECT_EQ(M(21).requests.size(), asked);
}

TEST_F(PsePlayFixture, ClearDropsTheRecordingButKeepsTheModules)
{
    h.ctrl.HandlePlayCmd(2001, 100000);
    h.Put(21, 150000);
    const CRVNEventRender* render = h.app->GetEventRender();
    EXPECT_EQ(h.ctrl.CancelInitData(0), 0u);
    // The next recording gets a renderer of its own.
    ASSERT_NE(h.app->GetEventRender(), nullptr);
    EXPECT_NE(h.app->GetEventRender(), render);
    EXPECT_TRUE(h.app->GetEventRender()->OrgEvents().empty());
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_RESET);
    EXPECT_NE(PseFakeFeeder::Get().Log().find("leave 0"), std::string::npos);
    EXPECT_EQ(h.ctrl.GetSessions().size(), 4u);
    EXPECT_EQ(h.app->GetPSEBufferMgr()->IsEmptySession(21), 1);
    EXPECT_EQ(h.app->GetPSEReqMgr()->GetRequestCount(), 0u);
    EXPECT_EQ(h.parser->calls.back(), "clear conf");
}

// Where no new renderer can be had for the next recording (neither it nor
// its table), the one there is emptied and kept: the tick draws through it.
TEST(PseClear, ARendererThatCannotBeRenewedIsEmptiedAndKept)
{
    for (int64_t n : {0, 1}) {
        SCOPED_TRACE(n);
        PseEngineHarness h;
        h.StartInited({1, 6, 20, 21}, 1);
        CRVNEventRender* kept = h.app->GetEventRender();
        const tagRVNTOCItem item{24, 100500, 4, 0, 0, 0};
        ASSERT_TRUE(kept->AddTagItem(&item, TRVString("sharing")));
        CmFailOneAllocationAfter(n);
        EXPECT_EQ(h.ctrl.CancelInitData(0), 0u);
        const bool bFailed = CmAllocationFailed();
        CmFailAllocationsAfter(-1);
        EXPECT_TRUE(bFailed);
        EXPECT_EQ(h.app->GetEventRender(), kept);
        EXPECT_TRUE(kept->OrgEvents().empty());
        EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_RESET);
    }
}

// An engine initialised again keeps the event renderer it has, with the
// events it holds.
TEST(PseApp, InitialisedAgainKeepsItsRenderer)
{
    PseFakeFeeder::Get().Reset(0, 777);
    CRVNPSECtrl ctrl;
    ASSERT_EQ(ctrl.Initialize(0), 1);
    CRVNPSEApp* app = ctrl.GetApp();
    CRVNEventRender* kept = app->GetEventRender();
    ASSERT_NE(kept, nullptr);
    const tagRVNTOCItem item{24, 100500, 4, 0, 0, 0};
    ASSERT_TRUE(kept->AddTagItem(&item, TRVString("sharing")));
    EXPECT_EQ(app->Initialize(), 1);
    EXPECT_EQ(app->GetEventRender(), kept);
    EXPECT_EQ(kept->OrgEvents().size(), 1u);
    EXPECT_EQ(app->GetWorkStatus(), RVN_PSE_STATUS_IDLE);
}

TEST(PseDownload, OnlineWindowsFollowTheDownloadsAndCompleteTheRecording)
{
    PseEngineHarness h;
    h.StartInited({20, 1}, 0);
    ASSERT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_INITED);
    // The initial round asks for [0, min(L, 40000)] as a download; the
    // pacing round of the same first tick finds no download outstanding
    // yet and asks up to 100 s further, bounded by the length.
    PseModuleSink& m = *h.modules[20];
    ASSERT_EQ(m.requests.size(), 2u);
    EXPECT_EQ(m.requests[0].start, 100000u);
    EXPECT_EQ(m.requests[0].end, 140000u);
    EXPECT_EQ(m.requests[0].download, 1);
    EXPECT_EQ(m.requests[1].start, 100000u);  // a round from 0 starts at 0
    EXPECT_EQ(m.requests[1].end, 160000u);
    // An empty answer counts as downloaded at once.
    h.ctrl.OnDataRequest(m.requests[0].id, 20, 100000, 140000, 1100, 0, nullptr);
    h.Tick(10);
    EXPECT_EQ(h.pfw.With("data 4004").back(), "data 4004 40000");
    // Three files: the third notice completes the window.
    h.parser->downloadFiles = 3;
    const uint8_t req[] = {1, 0, 12, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0};
    h.ctrl.OnDataRequest(m.requests[1].id, 20, 100000, 160000, 1100, sizeof req, req);
    ASSERT_EQ(h.parser->downloadIds.size(), 3u);
    for (uint32_t id : h.parser->downloadIds)
        h.app->GetPSESCCMgr()->OnRVNDownloadNotify(id);
    h.Tick(10);
    EXPECT_EQ(h.pfw.With("data 4004").back(), "data 4004 60000");
    EXPECT_NE(PseFakeFeeder::Get().Log().find("setopt 3"), std::string::npos);
    EXPECT_EQ(h.app->IsDownloadComplete(), 1);
}

TEST(PseController, RegistryEditAndErrorRules)
{
    PseEngineHarness h;
    h.ctrl.SetCCPSESink(0, nullptr);
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_LOADED);
    PseModuleSink a, b;
    tagCCPSESinks first[] = {{5, &a}};
    tagCCPSESinks second[] = {{5, &b}};
    h.ctrl.SetCCPSESink(1, first);
    h.ctrl.SetCCPSESink(1, second);
    const uint8_t byte = 0;
    EXPECT_EQ(h.ctrl.SendPDUToCC(5, 0, 1004, 1, &byte), 0);
    EXPECT_EQ(a.pdus.size(), 1u);
    EXPECT_TRUE(b.pdus.empty());
    // Only the buffer end goes without data; unknown sessions get -1.
    EXPECT_EQ(h.ctrl.SendPDUToCC(5, 2003, 1004, 0, nullptr), -1);
    EXPECT_EQ(h.ctrl.SendPDUToCC(5, 2002, 1004, 0, nullptr), 0);
    EXPECT_EQ(h.ctrl.SendPDUToCC(7, 0, 1004, 1, &byte), -1);
    EXPECT_EQ(h.ctrl.OnDataRequest(1, 7, 0, 10, 1100, 0, nullptr), -1);

    EXPECT_EQ(h.ctrl.SendEditCmd(2103, 0, nullptr), 0u);
    EXPECT_NE(h.ctrl.GetSessionInfo(5), nullptr);
    EXPECT_EQ(h.ctrl.SendEditCmd(2102, 0, "copy.svk"), 0u);
    EXPECT_EQ(h.ctrl.SendEditCmd(2101, 0, "copy.svk"), 7u);
    const std::string log = PseFakeFeeder::Get().Log();
    EXPECT_NE(log.find("save copy.svk"), std::string::npos);
    EXPECT_EQ(log.find("save copy.svk"), log.rfind("save copy.svk"));  // save-as saved nothing
    EXPECT_EQ(h.ctrl.SendEditCmd(2103, 1, nullptr), 0u);
    EXPECT_EQ(h.ctrl.GetSessionInfo(5), nullptr);
    EXPECT_EQ(h.parser->calls.back(), "tele gone");

    h.ctrl.NotifyDataError(6, 1, 0);
    h.ctrl.NotifyDataError(4, 1, 0);
    h.Tick();
    EXPECT_EQ(h.pfw.With("error"), (Strings{"error 158"}));
    EXPECT_EQ(h.pfw.events.back(), "conn 3003");

    // The provider's proxy notices reach the framework through the
    // process-wide controller only.
    h.ctrl.SetProxyAddr("proxy.local", 8080, 1);
    EXPECT_NE(PseFakeFeeder::Get().Log().find("proxyaddr proxy.local 8080 1"), std::string::npos);
}

TEST(PseController, SkipWithoutModulesIsReadyAtOnce)
{
    PseEngineHarness h;
    h.StartInited({}, 1);
    h.ctrl.SetCCPSESink(0, nullptr);
    h.parser->allInit = 1;
    h.Tick();
    ASSERT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_INITED);
    h.ctrl.HandlePlayCmd(2001, 100000);
    h.ctrl.HandlePlayCmd(2005, 120000);
    h.Tick();
    EXPECT_EQ(h.pfw.With("data 4003"), (Strings{"data 4003 100"}));
    EXPECT_EQ(h.app->GetWorkStatus(), RVN_PSE_STATUS_PAUSED);
}

TEST(PseController, RequestIdsForModulesAndTelephony)
{
    PseEngineHarness h;
    EXPECT_EQ(h.ctrl.AllocNewRequestId(99), 1u);
    EXPECT_EQ(h.ctrl.AllocNewRequestId(0), 2u);
    TelephoneFileInfo tele[2] = {};
    h.ctrl.SetTeleParam(2, tele);
    EXPECT_EQ(h.parser->calls.back(), "tele 2");
}

}  // namespace

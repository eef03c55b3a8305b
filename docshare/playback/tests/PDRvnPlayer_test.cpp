// The timeline player against a fake document view: the span replayed per
// tick and its catch-up, a clock set back, seeks to and before shared
// documents, page rotations undone once per page, stop and clear, a tick
// inside a tick, and the 20 ms timer on the GLib main loop or on a stepped
// clock.
#include "docshare/model/PDFrameSync.h"
#include "docshare/playback/PDPduIntp.h"
#include "docshare/playback/PDRvnPlayer.h"
#include "docshare/playback/tests/FakeDocView.h"
#include "player/framework/rvn_clock.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> Log;

typedef FakePlayerSink Sink;

struct Fixture {
    Sink sink;
    FakeDocView view;
    CPDRvnPlayer player{sink};

    void Add(std::initializer_list<FakeRecord> recs)
    {
        for (const FakeRecord& r : recs)
            player.AddPduIntp(MakeFakeIntp(r));
    }
    // The tags replayed by one tick.
    Log Tick()
    {
        view.Take();
        player.OnTimer();
        return view.Take();
    }
};

// Records that need no document: replayed as they are.
FakeRecord Plain(uint32_t t)
{
    return Rec(1, 0, t);
}

TEST(PDRvnPlayer, ReplaysTwentyMillisecondsPerTick)
{
    Fixture f;
    f.Add({Plain(1000), Plain(1010), Plain(1025), Plain(1030)});
    f.player.Initialize(f.view);
    f.player.Play(1040);
    // Idle until told to play.
    EXPECT_EQ(f.Tick(), Log{});
    f.player.HandlePlayCmd(PD_PLAYER_PLAYING, 0);
    EXPECT_EQ(f.Tick(), (Log{"pdu 1000", "pdu 1010"}));
    EXPECT_EQ(f.player.GetLastPlayTime(), 1010);
    EXPECT_EQ(f.Tick(), (Log{"pdu 1025", "pdu 1030"}));
    EXPECT_EQ(f.Tick(), Log{});
    // Paused: nothing; resumed: on again.
    f.Add({Plain(1035)});
    f.player.Pause(0);
    EXPECT_EQ(f.Tick(), Log{});
    EXPECT_EQ(f.player.GetStatus(), uint32_t(PD_PLAYER_PAUSED));
    f.player.Resume(0);
    EXPECT_EQ(f.Tick(), Log{"pdu 1035"});
}

TEST(PDRvnPlayer, CatchesUpWhenTheClockIsFarAhead)
{
    Fixture f;
    for (uint32_t t = 1000; t < 1100; t += 10)
        f.Add({Plain(t)});
    f.player.Initialize(f.view);
    f.player.HandlePlayCmd(PD_PLAYER_PLAYING, 0);
    f.player.Play(1000);
    EXPECT_EQ(f.Tick(), Log{"pdu 1000"});
    // Within 3 s of what was replayed: 20 ms a tick.
    f.player.Play(5000);
    EXPECT_EQ(f.player.GetOnceTime(), 20u);
    EXPECT_EQ(f.Tick(), (Log{"pdu 1010", "pdu 1020"}));
    // The clock was 5000 against 1020 replayed: 40 ms a tick.
    f.player.Play(5020);
    EXPECT_EQ(f.player.GetOnceTime(), 40u);
    EXPECT_EQ(f.Tick(), (Log{"pdu 1030", "pdu 1040", "pdu 1050", "pdu 1060"}));
}

TEST(PDRvnPlayer, AClockSetBackStopsAtTheFirstLaterRecord)
{
    Fixture f;
    f.Add({Plain(100), Plain(200), Plain(300), Plain(400)});
    f.player.Initialize(f.view);
    f.player.HandlePlayCmd(PD_PLAYER_PLAYING, 0);
    for (uint32_t t : {100, 200, 300}) {
        f.player.Play(t);
        f.Tick();
    }
    EXPECT_EQ(f.player.GetLastPlayTime(), 300);
    // The clock back at 150: nothing is undone or replayed, and 400 waits
    // behind the played records.
    f.player.Play(150);
    EXPECT_EQ(f.Tick(), Log{});
    EXPECT_EQ(f.player.GetLastPlayTime(), 300);
    f.player.Play(400);
    EXPECT_EQ(f.Tick(), Log{"pdu 400"});
}

// A shared document made at 100 with page 0 (block 1000), switched to at
// 105 and page 0 at 130; page 0 rotated at 200 (0 -> 90) and 300 (90 ->
// 180), page 1 (made at 120) rotated at 150 (0 -> 270).
void Rotations(Fixture& f)
{
    f.Add({Rec(2, 18, 100, kFakeDoc, PD_NO_ID, 'D'),
           Rec(2, 20, 105, kFakeDoc),
           Rec(3, 21, 110, kFakeDoc, 0, 'P'),
           Rec(3, 21, 120, kFakeDoc, 1, 'P'),
           Rec(3, 23, 130, kFakeDoc, 0),
           Rec(3, 11, 150, kFakeDoc, 1, '-', 0, 270),
           Rec(3, 11, 200, kFakeDoc, 0, '-', 0, 90),
           Rec(3, 11, 300, kFakeDoc, 0, '-', 90, 180)});
}

TEST(PDRvnPlayer, SeeksUndoLaterRotationsOncePerPage)
{
    Fixture f;
    Rotations(f);
    f.player.Initialize(f.view);
    f.view.Take();
    // Back to 170 over both rotations of page 0: one rewrite, to the
    // rotation before the first (0); page 1's rotation at 150 is earlier.
    EXPECT_TRUE(f.player.Jump(170));
    const Log log = f.view.Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "gen 3 0"), 1);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("gen", 0) == 0; }), 1);
    // The rewritten PDU is replayed: the last four bytes now 0.
    const FakeDocView::Bytes& turned = f.view.data.back();
    EXPECT_EQ(turned, FakeDocView::Pdu('-', kFakeDoc, 0, 0));
    EXPECT_EQ(f.sink.shown, std::vector<int>{0});
    EXPECT_EQ(f.view.active, kFakeDoc);
    EXPECT_EQ(f.player.GetPlayTime(), 170u);
    EXPECT_EQ(f.player.GetLastPlayTime(), 170);

    // Stop undoes every recorded rotation and shows the information.
    EXPECT_TRUE(f.player.Stop(0));
    const Log stop = f.view.Take();
    EXPECT_EQ(std::count_if(stop.begin(), stop.end(), [](const std::string& s) { return s.rfind("gen", 0) == 0; }),
              2);
    EXPECT_EQ(stop.back(), "switch 65536");
    // Reset as by Initialize: idle.
    EXPECT_EQ(f.player.GetStatus(), uint32_t(PD_PLAYER_IDLE));
    EXPECT_EQ(f.sink.shown, (std::vector<int>{0, 1}));
}

TEST(PDRvnPlayer, SeeksWithoutASharedDocument)
{
    struct Case {
        const char* name;
        uint32_t t;
        bool result;
    } const kCases[] = {
        {"before any switch", 50, false},
        {"switched to a document without records", 700, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Rotations(f);
        f.Add({Rec(2, 20, 600, 0x30000)});
        f.player.Initialize(f.view);
        EXPECT_EQ(f.player.Jump(c.t) != 0, c.result);
        EXPECT_EQ(f.view.active, PD_INFO_DOC_ID);
        EXPECT_EQ(f.sink.shown, std::vector<int>{1});
    }
    // Without a view nothing moves but the status.
    Sink sink;
    CPDRvnPlayer lone(sink);
    EXPECT_FALSE(lone.Jump(100));
    EXPECT_FALSE(lone.Stop(0));
    EXPECT_EQ(lone.GetStatus(), uint32_t(PD_PLAYER_STOPPED));
    const uint8_t pdu[] = {1};
    EXPECT_EQ(lone.OnDataIndication(pdu, 1, 0, 7), 0);
}

TEST(PDRvnPlayer, DueRecordsBringTheirDocumentAndPage)
{
    Fixture f;
    Rotations(f);
    // An annotation of page 0, and a record naming a page but no document.
    f.Add({Rec(4, 6, 400, kFakeDoc, 0), Rec(4, 6, 500, PD_NO_ID, 0)});
    f.player.Initialize(f.view);
    f.player.HandlePlayCmd(PD_PLAYER_PLAYING, 0);
    f.player.Play(130);
    std::vector<Log> ticks;
    for (int i = 0; i < 4; ++i)
        ticks.push_back(f.Tick());
    // The document-new record builds the document, the switch shows it.
    EXPECT_EQ(ticks[0][0], "pdu 100");
    EXPECT_EQ(f.view.active, kFakeDoc);
    EXPECT_EQ(f.sink.shown, std::vector<int>{0});
    EXPECT_TRUE(f.view.pages.count({kFakeDoc, 0}) && f.view.pages.count({kFakeDoc, 1}));
    EXPECT_EQ(f.view.current[kFakeDoc], 0);
    // The page's own annotation replays once due.
    f.player.Play(400);
    Log all;
    for (int i = 0; i < 20; ++i) {
        const Log l = f.Tick();
        all.insert(all.end(), l.begin(), l.end());
    }
    EXPECT_EQ(std::count(all.begin(), all.end(), "pdu 400"), 1);
    // No document: the view is brought to the record's time, the clock
    // stays where it was.
    f.player.Play(520);
    f.Tick();
    EXPECT_EQ(f.player.GetPlayTime(), 520u);
    EXPECT_EQ(f.player.GetLastPlayTime(), 500);
}

// A shared document deleted: the meeting information shows again only when
// the view is left on the information or quick-start document.
TEST(PDRvnPlayer, ADeletedDocumentShowsTheInformationOnlyOverItsDocuments)
{
    struct Case {
        const char* name;
        uint32_t nLeft;
        int shown;
    } const kCases[] = {
        {"no document left", PD_NO_ID, 0},
        {"the information", PD_INFO_DOC_ID, 1},
        {"the quick start", PD_QUICKSTART_DOC_ID, 1},
        {"another shared document", 0x30000, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Rotations(f);
        f.Add({Rec(2, 19, 400, kFakeDoc)});
        f.player.Initialize(f.view);
        f.player.HandlePlayCmd(PD_PLAYER_PLAYING, 0);
        f.player.Play(130);
        f.Tick();
        ASSERT_EQ(f.sink.shown, std::vector<int>{0});
        // The view takes the deletion and is left on another document.
        f.view.onIndication = [&] {
            if (f.view.data.back()[0] == '-' && f.view.docs.count(kFakeDoc) && !f.view.log.empty() &&
                f.view.log.back() == "pdu 400") {
                f.view.docs.erase(kFakeDoc);
                f.view.active = c.nLeft;
            }
        };
        f.player.Play(400);
        for (int i = 0; i < 20; ++i)
            f.Tick();
        EXPECT_FALSE(f.view.docs.count(kFakeDoc));
        EXPECT_EQ(f.sink.shown, (std::vector<int>{0, c.shown}));
    }
}

TEST(PDRvnPlayer, ATickInsideATickReturnsAtOnce)
{
    Fixture f;
    f.Add({Plain(10), Plain(15)});
    f.player.Initialize(f.view);
    f.player.HandlePlayCmd(PD_PLAYER_PLAYING, 0);
    f.player.Play(20);
    int nested = 0;
    f.view.onIndication = [&] {
        ++nested;
        f.player.OnTimer();
    };
    EXPECT_EQ(f.Tick(), (Log{"pdu 10", "pdu 15"}));
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(CRVNAntiReenter::m_uEnterTimes, 0u);
}

// What runs after a tick's records: the view's log as it stood then, a
// line a tick.
std::vector<std::vector<std::string>> g_afterTicks;
FakeDocView* g_pAfterView = nullptr;
void AfterTick()
{
    g_afterTicks.push_back(g_pAfterView->log);
}

TEST(PDRvnPlayer, TheHookRunsAfterEachTicksRecords)
{
    Fixture f;
    f.Add({Plain(10), Plain(15), Plain(30)});
    f.player.Initialize(f.view);
    g_pAfterView = &f.view;
    g_afterTicks.clear();
    PDSetAfterTick(&AfterTick);
    f.Tick();
    f.player.HandlePlayCmd(PD_PLAYER_PLAYING, 0);
    f.player.Play(20);
    f.Tick();
    // Not inside a tick inside a tick.
    f.view.onIndication = [&] { f.player.OnTimer(); };
    f.player.Play(40);
    f.Tick();
    PDSetAfterTick(nullptr);
    f.view.onIndication = nullptr;
    f.player.Play(60);
    f.Tick();
    EXPECT_EQ(g_afterTicks, (std::vector<std::vector<std::string>>{{}, {"pdu 10", "pdu 15"}, {"pdu 30"}}));
}

TEST(PDRvnPlayer, ClearEmptiesTreeAndView)
{
    Fixture f;
    Rotations(f);
    f.player.Initialize(f.view);
    f.view.docs = {kFakeDoc};
    // What the viewer sends is queued as a copy and handed on at the next
    // tick, playing or not; a replay has no peer, so nothing comes of it.
    const uint8_t pdu[] = {1, 2, 3};
    EXPECT_TRUE(f.player.OnReceivePdu(pdu, 3, 0, 7));
    EXPECT_TRUE(f.player.OnReceivePdu(nullptr, 0, 0, 7));
    EXPECT_EQ(f.player.GetQueuedPduCount(), 2u);
    f.player.OnTimer();
    EXPECT_EQ(f.player.GetQueuedPduCount(), 0u);
    EXPECT_EQ(f.player.OnDataIndication(pdu, 3, 0, 7), 0);
    EXPECT_TRUE(f.player.Clear());
    EXPECT_TRUE(f.player.GetPduMgr().GetPdus().empty());
    EXPECT_EQ(f.player.GetPduMgr().GetDocCount(), 0u);
    EXPECT_TRUE(f.view.docs.empty());
    EXPECT_EQ(f.sink.shown, std::vector<int>{1});
    EXPECT_EQ(f.player.GetLastPlayTime(), -1);
    EXPECT_EQ(f.player.GetFirstPduTime(), 0u);
}

TEST(PDRvnPlayer, TheTimerTicksOnTheMainLoop)
{
    Fixture f;
    f.Add({Plain(5)});
    f.player.Initialize(f.view);
    EXPECT_TRUE(f.player.IsTimerRunning());
    f.player.HandlePlayCmd(PD_PLAYER_PLAYING, 0);
    f.player.Play(10);
    // Wait for the tick that replays the record, not for a fixed time.
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (f.view.data.empty() && g_get_monotonic_time() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(f.view.Take(), Log{"pdu 5"});
    // Unitialize leaves it running; the records wait again.
    f.player.Unitialize();
    EXPECT_TRUE(f.player.IsTimerRunning());
    EXPECT_EQ(f.player.GetStatus(), uint32_t(PD_PLAYER_IDLE));
}

TEST(PDRvnPlayer, TheTimerTicksOnTheClockGiven)
{
    // A stepped clock: the tick runs as the clock steps and only then,
    // among the modules' timers of its instant.
    CRVNSteppedClock clock;
    Sink sink;
    FakeDocView view;
    CPDRvnPlayer player(sink, &clock);
    player.AddPduIntp(MakeFakeIntp(Plain(5)));
    player.Initialize(view);
    ASSERT_EQ(clock.GetTimerCount(), 1u);
    player.HandlePlayCmd(PD_PLAYER_PLAYING, 0);
    player.Play(10);
    EXPECT_FALSE(g_main_context_pending(nullptr)) << "nothing on the wall clock";
    EXPECT_TRUE(view.data.empty());
    clock.Step();
    EXPECT_EQ(clock.Now(), CRVNSteppedClock::kStart + 20);
    EXPECT_EQ(view.Take(), Log{"pdu 5"});
}

}  // namespace

// The clock's tick and how often the seek's clock was found not to go on.
uint32_t g_nRebaseTick = 0;
int g_nRebased = 0;
uint32_t RebaseTick()
{
    return g_nRebaseTick;
}
void Rebased()
{
    ++g_nRebased;
}

// A seek plays the shown page's events against the clock it takes; the
// engine's first time after it may come a step early or late: the hook runs
// once, on that first time, when it does not go on from the seek's time at
// the seek's tick, and never for a clock that does or for later times.
TEST(PDRvnPlayer, TheClockAfterASeekIsCheckedOnce)
{
    Fixture f;
    f.Add({Plain(10)});
    f.player.Initialize(f.view);
    PDSetTickCountSource(&RebaseTick);
    PDSetClockRebased(&Rebased);
    const struct {
        uint32_t nSeekTick, nPlayTick, nPlay;
        int nRebased;
    } kCases[] = {
        {1000, 1020, 5020, 0},  // on from the seek's time
        {1000, 1020, 5000, 1},  // a step behind
        {1000, 1040, 5020, 1},  // a step ahead
        {1000, 1000, 5000, 0},  // at the same tick and time
    };
    for (const auto& c : kCases) {
        g_nRebased = 0;
        g_nRebaseTick = c.nSeekTick;
        f.player.Jump(5000);
        g_nRebaseTick = c.nPlayTick;
        f.player.Play(c.nPlay);
        g_nRebaseTick += 20;
        f.player.Play(c.nPlay + 40);
        EXPECT_EQ(c.nRebased, g_nRebased) << c.nPlayTick << " " << c.nPlay;
    }
    // Without a seek the clock is not checked.
    g_nRebased = 0;
    g_nRebaseTick = 9000;
    f.player.Play(7000);
    EXPECT_EQ(0, g_nRebased);
    PDSetClockRebased(nullptr);
    PDSetTickCountSource(nullptr);
}

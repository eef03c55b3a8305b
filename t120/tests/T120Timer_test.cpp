// Timer ring of the T.120 layer, driven by an injected tick.
#include "t120/T120Timer.h"

#include "t120/T120Diag.h"
#include "testing/CmAllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <string>
#include <vector>

namespace {

uint32_t g_now = 0;

uint32_t FakeTick()
{
    return g_now;
}

std::vector<std::string> g_fired;

class RecordingTimer : public T120_Timer_Object
{
public:
    RecordingTimer(T120_Timer_Manager* mgr, std::string name) : T120_Timer_Object(mgr), m_name(std::move(name))
    {
        add_reference();  // the test's own reference
    }

    void on_timer() override
    {
        g_fired.push_back(m_name);
        if (m_rearm > 0)
            schedule(m_rearm);
    }

    uint32_t m_rearm = 0;

private:
    std::string m_name;
};

class T120TimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_now = 1000;
        g_fired.clear();
        T120_Timer_Manager::set_max_size(1024);
    }
};

}  // namespace

TEST_F(T120TimerTest, EarlierDeadlineWins)
{
    T120_Timer_Manager mgr(&FakeTick);
    RecordingTimer shorter(&mgr, "shorter");
    RecordingTimer longer(&mgr, "longer");
    EXPECT_TRUE(shorter.schedule(100));
    EXPECT_TRUE(longer.schedule(100));
    g_now += 10;
    EXPECT_TRUE(shorter.schedule(50));   // deadline moves to start + 50
    EXPECT_TRUE(longer.schedule(200));   // ignored
    EXPECT_EQ(2u, shorter.get_ref_cnt());

    g_now = 1049;
    mgr.heart_beat();
    EXPECT_TRUE(g_fired.empty());
    g_now = 1050;
    mgr.heart_beat();
    EXPECT_EQ(std::vector<std::string>{"shorter"}, g_fired);
    EXPECT_EQ(1u, shorter.get_ref_cnt());
    EXPECT_EQ(-1, shorter.get_schedule_index());
    g_now = 1099;
    mgr.heart_beat();
    EXPECT_EQ(1u, g_fired.size());
    g_now = 1100;
    mgr.heart_beat();
    EXPECT_EQ((std::vector<std::string>{"shorter", "longer"}), g_fired);
}

TEST_F(T120TimerTest, RearmFiresAtLaterBeatAndCancelNeverFires)
{
    T120_Timer_Manager mgr(&FakeTick);
    RecordingTimer again(&mgr, "again");
    RecordingTimer cancelled(&mgr, "cancelled");
    again.m_rearm = 1;
    again.schedule(0);
    cancelled.schedule(5);
    cancelled.schedule_cancel();
    cancelled.schedule_cancel();  // not armed: left alone
    EXPECT_EQ(1u, cancelled.get_ref_cnt());

    g_now += 10;
    mgr.heart_beat();
    EXPECT_EQ(std::vector<std::string>{"again"}, g_fired);
    g_now += 10;
    mgr.heart_beat();
    EXPECT_EQ((std::vector<std::string>{"again", "again"}), g_fired);
    again.m_rearm = 0;
    mgr.heart_beat();  // re-armed at this tick: not due yet
    EXPECT_EQ(2u, g_fired.size());
    g_now += 1;
    mgr.heart_beat();
    EXPECT_EQ(3u, g_fired.size());
    mgr.heart_beat();  // the cancelled hole and the last firing are gone
    EXPECT_EQ(3u, g_fired.size());
    EXPECT_EQ(mgr.get_begin_index(), mgr.get_cur_index());
}

TEST_F(T120TimerTest, ATimerDeletedWhileArmedNeverFires)
{
    T120_Timer_Manager mgr(&FakeTick);
    RecordingTimer kept(&mgr, "kept");
    auto* deleted = new RecordingTimer(&mgr, "deleted");
    ASSERT_TRUE(deleted->schedule(50));
    ASSERT_TRUE(kept.schedule(60));
    delete deleted;  // its owner deletes it directly, still armed
    g_now += 100;
    mgr.heart_beat();
    EXPECT_EQ(std::vector<std::string>{"kept"}, g_fired);
}

TEST_F(T120TimerTest, RingGrowsWhenFullAndKeepsOrder)
{
    T120_Timer_Manager mgr(&FakeTick);
    std::vector<std::unique_ptr<RecordingTimer>> timers;
    for (int i = 0; i < 1024; ++i) {
        timers.push_back(std::make_unique<RecordingTimer>(&mgr, std::to_string(i)));
        timers.back()->schedule(static_cast<uint32_t>(10 + i % 2));
        if (i == 1022) {
            EXPECT_EQ(1024, mgr.capacity());
        }
    }
    EXPECT_EQ(2048, mgr.capacity());
    EXPECT_EQ(1024, mgr.get_cur_index());
    for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(i, timers[static_cast<size_t>(i)]->get_schedule_index());
        ASSERT_EQ(timers[static_cast<size_t>(i)].get(), mgr.slot(i));
    }
    g_now += 10;  // the even ones are due, the odd ones move to the tail
    mgr.heart_beat();
    ASSERT_EQ(512u, g_fired.size());
    for (size_t k = 0; k < g_fired.size(); ++k)
        ASSERT_EQ(std::to_string(2 * k), g_fired[k]);
    g_fired.clear();
    g_now += 1;
    mgr.heart_beat();
    ASSERT_EQ(512u, g_fired.size());
    for (size_t k = 0; k < g_fired.size(); ++k)
        ASSERT_EQ(std::to_string(2 * k + 1), g_fired[k]);
}

// A ring size of no slots is ignored: the next manager's ring keeps the size
// set before, and a timer is still scheduled (the fixture sets 1024 again).
TEST_F(T120TimerTest, RingSizeOfNoSlotsIsIgnored)
{
    T120_Timer_Manager::set_max_size(8);
    T120_Timer_Manager::set_max_size(0);
    T120_Timer_Manager::set_max_size(-5);
    T120_Timer_Manager mgr(&FakeTick);
    RecordingTimer a(&mgr, "a");
    a.schedule(10);
    EXPECT_EQ(8, mgr.capacity());
    g_now += 10;
    mgr.heart_beat();
    EXPECT_EQ(std::vector<std::string>{"a"}, g_fired);
}

namespace {

// The failed-check line of a run in which allocations fail, kept without
// allocating.
char g_check_line[256];
bool ErrorsOn(uint32_t level)
{
    return level == T120_DIAG_ERROR;
}
void KeepCheckLine(uint32_t, const char* text)
{
    std::strncpy(g_check_line, text, sizeof g_check_line - 1);
}
const T120_Trace_Hooks kCheckHooks = {ErrorsOn, KeepCheckLine};

}  // namespace

// A full ring that cannot grow says so and refuses the next timer; the
// timers it holds keep their slots and the ring's reference.
TEST_F(T120TimerTest, ARingThatCannotGrowRefusesTheNextTimer)
{
    T120_Timer_Manager::set_max_size(4);
    T120_Timer_Manager mgr(&FakeTick);
    RecordingTimer a(&mgr, "a"), b(&mgr, "b"), c(&mgr, "c"), d(&mgr, "d"), e(&mgr, "e");
    for (RecordingTimer* t : {&a, &b, &c})
        ASSERT_TRUE(t->schedule(10));
    g_check_line[0] = '\0';
    t120_set_trace_hooks(&kCheckHooks);
    bool armed = false;
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { armed = d.schedule(10); });
    EXPECT_TRUE(run.bFailed);
    EXPECT_FALSE(run.bThrown);
    EXPECT_TRUE(armed);  // d took the last slot; only the growth failed
    EXPECT_EQ(0u, std::string(g_check_line).rfind("T120 ASSERT tmp_scheduled_obj_list at file ", 0)) << g_check_line;
    EXPECT_EQ(4, mgr.capacity());
    EXPECT_FALSE(e.schedule(10));
    t120_set_trace_hooks(nullptr);
    EXPECT_EQ(-1, e.get_schedule_index());
    EXPECT_EQ(1u, e.get_ref_cnt());
    int index = 0;
    for (RecordingTimer* t : {&a, &b, &c, &d}) {
        EXPECT_EQ(index, t->get_schedule_index());
        EXPECT_EQ(t, mgr.slot(index++));
        EXPECT_EQ(2u, t->get_ref_cnt());
    }
    mgr.cleanup();
    for (RecordingTimer* t : {&a, &b, &c, &d})
        EXPECT_EQ(1u, t->get_ref_cnt());
}

// A full ring that could not grow still fires what it holds, in arming
// order, whether its passes keep failing to grow it or one of them grows it;
// the next timer is refused until a slot is free, even when a cancelled head
// leaves its slot empty.
TEST_F(T120TimerTest, AFullRingThatCannotGrowStillFiresItsTimers)
{
    struct Case {
        const char* name;
        uint32_t delays[4];  // of a, b, c and d, which fill the ring
        bool cancel_a;
        bool passes_grow;  // the passes run with allocations succeeding
        std::vector<std::string> after10, after20;
    } const kCases[] = {
        {"every timer due at the first pass", {10, 10, 10, 10}, false, false, {"a", "b", "c", "d"}, {}},
        {"no timer due: the ring turns whole", {20, 20, 20, 20}, false, false, {}, {"a", "b", "c", "d"}},
        {"a head not yet due goes round", {20, 10, 20, 10}, false, false, {"b", "d"}, {"a", "c"}},
        {"a head not yet due grows the ring", {20, 10, 20, 10}, false, true, {"b", "d"}, {"a", "c"}},
        {"a cancelled head leaves the rest", {10, 10, 20, 10}, true, false, {"b", "d"}, {"c"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_now = 1000;
        g_fired.clear();
        g_fired.reserve(8);  // firing must not allocate while allocations fail
        T120_Timer_Manager::set_max_size(4);
        T120_Timer_Manager mgr(&FakeTick);
        RecordingTimer a(&mgr, "a"), b(&mgr, "b"), cc(&mgr, "c"), d(&mgr, "d"), e(&mgr, "e");
        RecordingTimer* const held[] = {&a, &b, &cc, &d};
        std::vector<std::string> fired10;
        fired10.reserve(8);
        bool all_armed = true, e_armed = true;
        t120_set_trace_hooks(&kCheckHooks);
        const auto passes = [&] {
            g_now = 1010;
            mgr.heart_beat();
            fired10.swap(g_fired);
            g_now = 1020;
            mgr.heart_beat();
        };
        // Checked after the run: a failing check would allocate.
        const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] {
            for (int i = 0; i < 4; ++i)
                all_armed = held[i]->schedule(c.delays[i]) && all_armed;
            if (c.cancel_a)
                a.schedule_cancel();
            e_armed = e.schedule(10);
            if (!c.passes_grow)
                passes();
        });
        if (c.passes_grow)
            passes();
        t120_set_trace_hooks(nullptr);
        EXPECT_TRUE(run.bFailed);
        EXPECT_FALSE(run.bThrown);
        EXPECT_TRUE(all_armed);
        EXPECT_FALSE(e_armed);
        EXPECT_EQ(c.after10, fired10);
        EXPECT_EQ(c.after20, g_fired);
        EXPECT_EQ(c.passes_grow ? 4 + 1024 : 4, mgr.capacity());
        for (RecordingTimer* t : {&a, &b, &cc, &d, &e}) {
            EXPECT_EQ(-1, t->get_schedule_index());
            EXPECT_EQ(1u, t->get_ref_cnt());
        }
        EXPECT_EQ(mgr.get_begin_index(), mgr.get_cur_index());
        ASSERT_TRUE(e.schedule(0));  // the emptied ring takes timers again
        g_fired.clear();
        mgr.heart_beat();
        EXPECT_EQ(std::vector<std::string>{"e"}, g_fired);
    }
}

TEST_F(T120TimerTest, GrowthDuringBeatAcrossTickWrap)
{
    T120_Timer_Manager::set_max_size(4);
    T120_Timer_Manager mgr(&FakeTick);
    g_now = 0xFFFFFFF0u;
    RecordingTimer a(&mgr, "a"), b(&mgr, "b"), c(&mgr, "c");
    a.schedule(40);
    b.schedule(20);
    c.schedule(40);
    EXPECT_EQ(3, mgr.get_cur_index());
    g_now += 10;
    mgr.heart_beat();  // moving a to the tail fills the ring mid-beat
    EXPECT_TRUE(g_fired.empty());
    EXPECT_EQ(4 + 1024, mgr.capacity());
    g_now = 0x00000004u;  // 20 ms after arming, across the wrap
    mgr.heart_beat();
    EXPECT_EQ(std::vector<std::string>{"b"}, g_fired);
    g_now = 0x00000018u;
    mgr.heart_beat();
    EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), g_fired);
    for (RecordingTimer* t : {&a, &b, &c})
        EXPECT_EQ(1u, t->get_ref_cnt());
    mgr.heart_beat();
    EXPECT_EQ(3u, g_fired.size());
}

TEST_F(T120TimerTest, CleanupReleasesEveryArmedTimer)
{
    // The reader's manager brings its ring back on the next schedule;
    // rvntool's ends its service at cleanup.
    struct Case {
        const char* name;
        bool final_cleanup;
    } const kCases[] = {{"reader", false}, {"tool", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_fired.clear();
        T120_Timer_Manager::set_cleanup_final(c.final_cleanup);
        RecordingTimer t1(nullptr, "x");
        {
            T120_Timer_Manager mgr(&FakeTick);
            RecordingTimer t2(&mgr, "y");
            t2.schedule(10);
            EXPECT_EQ(2u, t2.get_ref_cnt());
            mgr.cleanup();
            EXPECT_EQ(1u, t2.get_ref_cnt());
            EXPECT_EQ(-1, t2.get_schedule_index());
            mgr.heart_beat();
            EXPECT_EQ(!c.final_cleanup, t2.schedule(0));
            EXPECT_EQ(c.final_cleanup ? 0 : 1024, mgr.capacity());
            g_now += 1;
            mgr.heart_beat();
            EXPECT_EQ(c.final_cleanup ? std::vector<std::string>{} : std::vector<std::string>{"y"}, g_fired);
            t2.schedule_cancel();
            EXPECT_EQ(1u, t2.get_ref_cnt());
        }
        EXPECT_FALSE(t1.schedule(1));
    }
    T120_Timer_Manager::set_cleanup_final(false);
}

TEST_F(T120TimerTest, ProcessWidePumpFiresDueTimers)
{
    T120_Timer_Manager* mgr = T120_Timer_Manager::instance();
    ASSERT_NE(nullptr, mgr);
    EXPECT_EQ(mgr, T120_Timer_Manager::instance());
    RecordingTimer t(mgr, "pumped");
    gcc_heart_beat();  // nothing armed
    t.schedule(0);
    gcc_heart_beat();
    EXPECT_EQ(std::vector<std::string>{"pumped"}, g_fired);
}

// A manager deleted without its owner's cleanup still gives back the ring's
// references, and the process-wide instance deleted so is made anew by the
// next instance() rather than handed out again (AddressSanitizer sees a use
// of the freed one).
TEST_F(T120TimerTest, DeletingAManagerReleasesItsTimersAndItsInstance)
{
    auto* mgr = new T120_Timer_Manager(&FakeTick);
    {
        RecordingTimer t(mgr, "armed");
        ASSERT_TRUE(t.schedule(10));
        ASSERT_EQ(2u, t.get_ref_cnt());
        delete mgr;
        EXPECT_EQ(1u, t.get_ref_cnt());
        EXPECT_EQ(-1, t.get_schedule_index());
    }

    delete T120_Timer_Manager::instance();
    T120_Timer_Manager* fresh = T120_Timer_Manager::instance();
    ASSERT_NE(nullptr, fresh);
    RecordingTimer t(fresh, "fresh");
    ASSERT_TRUE(t.schedule(0));
    fresh->heart_beat();
    EXPECT_EQ(std::vector<std::string>{"fresh"}, g_fired);
}

namespace {

std::vector<std::string> g_trace_lines;
bool TraceOn(uint32_t)
{
    return true;
}
void TraceLine(uint32_t level, const char* text)
{
    g_trace_lines.push_back(std::to_string(level) + " " + text);
}
const T120_Trace_Hooks kTraceHooks = {TraceOn, TraceLine};

// Counts its turns as the run loop's master timer object.
class MasterTimer : public T120_MT_Timer_Object
{
public:
    explicit MasterTimer(T120_Timer_Manager* mgr) : T120_MT_Timer_Object(mgr) { add_reference(); }
    void on_timer() override { turns.fetch_add(1); }
    std::atomic<int> turns{0};
};

class FlagTimer : public T120_Timer_Object
{
public:
    explicit FlagTimer(T120_Timer_Manager* mgr) : T120_Timer_Object(mgr) { add_reference(); }
    void on_timer() override { fired.store(true); }
    std::atomic<bool> fired{false};
};

}  // namespace

TEST_F(T120TimerTest, TracedRingOfFourThousandGrowsOnceAndKeepsItsIndexes)
{
    T120_Timer_Manager::set_max_size(4096);
    T120_Timer_Manager mgr(&FakeTick);
    g_trace_lines.clear();
    t120_set_trace_hooks(&kTraceHooks);
    std::vector<std::unique_ptr<RecordingTimer>> timers;
    for (int i = 0; i < 4096; ++i) {
        timers.push_back(std::make_unique<RecordingTimer>(&mgr, std::to_string(i)));
        ASSERT_TRUE(timers.back()->schedule(5));
    }
    EXPECT_FALSE(mgr.schedule(nullptr, 1));
    t120_set_trace_hooks(nullptr);
    EXPECT_EQ(5120, mgr.capacity());
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(timers[static_cast<size_t>(i)].get(), mgr.slot(timers[static_cast<size_t>(i)]->get_schedule_index()));
    ASSERT_EQ(2u, g_trace_lines.size());
    EXPECT_EQ("20 Timer manager grows 1024 slots...", g_trace_lines[0]);
    EXPECT_EQ(0u, g_trace_lines[1].rfind("0 T120 ASSERT schedule_obj at file ", 0)) << g_trace_lines[1];
    EXPECT_FALSE(mgr.is_corrupted());
    mgr.cleanup();
}

TEST_F(T120TimerTest, ObjectsSharedBetweenThreadsCountUnderTheirLock)
{
    auto* obj = new T120_MT_Object;
    obj->add_reference();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([obj] {
            for (int i = 0; i < 10000; ++i) {
                obj->add_reference();
                obj->release_reference();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(1u, obj->get_ref_cnt());
    EXPECT_EQ(0u, obj->release_reference());

    auto* packet = new T120_MT_Data_Packet;
    EXPECT_EQ(0u, std::string(packet->get_obj_key()).rfind("T120_MT_Data_Packet_", 0));
    ITP_Data_Packet* face = packet;
    EXPECT_EQ(1u, face->add_reference());
    EXPECT_EQ(0u, face->release_reference());
}

// Last in this program: the exit flag is one-way and process-wide.
TEST_F(T120TimerTest, RunLoopDrivesTimersAndTheMasterAndEndsPromptlyOnExit)
{
    T120_Timer_Manager mgr;  // the wall-clock tick
    MasterTimer master(&mgr);
    MasterTimer second(&mgr);
    FlagTimer flag(&mgr);
    mgr.master_timer_obj_set(&master);
    g_trace_lines.clear();
    t120_set_trace_hooks(&kTraceHooks);
    mgr.master_timer_obj_set(&second);
    t120_set_trace_hooks(nullptr);
    ASSERT_EQ(1u, g_trace_lines.size());
    EXPECT_EQ(0u, g_trace_lines[0].rfind("0 T120 ASSERT !master_timer_obj at file ", 0));
    EXPECT_EQ(2u, master.get_ref_cnt());

    std::thread runner([&mgr] { mgr.run(); });
    ASSERT_TRUE(flag.schedule(0));
    for (int i = 0; i < 200 && !(flag.fired.load() && master.turns.load() > 2); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(flag.fired.load());
    EXPECT_GT(master.turns.load(), 2);
    for (int i = 0; i < 200 && !mgr.master_timer_is_idle(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(mgr.master_timer_is_idle());

    const auto start = std::chrono::steady_clock::now();
    T120_Timer_Manager::set_exit_flag();
    mgr.master_timer_obj_signal();
    runner.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

    mgr.master_timer_obj_remove(&second);  // not the master: ignored
    EXPECT_EQ(2u, master.get_ref_cnt());
    mgr.master_timer_obj_remove(&master);
    EXPECT_EQ(1u, master.get_ref_cnt());
}

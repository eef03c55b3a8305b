// Timer ring of the T.120 layer, driven by an injected tick.
#include "t120/T120Timer.h"

#include <gtest/gtest.h>

#include <memory>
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
    EXPECT_EQ(2, shorter.get_ref_cnt());

    g_now = 1049;
    mgr.heart_beat();
    EXPECT_TRUE(g_fired.empty());
    g_now = 1050;
    mgr.heart_beat();
    EXPECT_EQ(std::vector<std::string>{"shorter"}, g_fired);
    EXPECT_EQ(1, shorter.get_ref_cnt());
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
    EXPECT_EQ(1, cancelled.get_ref_cnt());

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
        EXPECT_EQ(1, t->get_ref_cnt());
    mgr.heart_beat();
    EXPECT_EQ(3u, g_fired.size());
}

TEST_F(T120TimerTest, CleanupReleasesEveryArmedTimer)
{
    RecordingTimer t1(nullptr, "x");
    {
        T120_Timer_Manager mgr(&FakeTick);
        RecordingTimer t2(&mgr, "y");
        t2.schedule(10);
        EXPECT_EQ(2, t2.get_ref_cnt());
        mgr.cleanup();
        EXPECT_EQ(1, t2.get_ref_cnt());
        EXPECT_EQ(-1, t2.get_schedule_index());
        mgr.heart_beat();
        EXPECT_TRUE(t2.schedule(0));  // the ring comes back when needed
        g_now += 1;
        mgr.heart_beat();
        EXPECT_EQ(std::vector<std::string>{"y"}, g_fired);
    }
    EXPECT_FALSE(t1.schedule(1));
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

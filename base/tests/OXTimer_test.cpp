// The timer manager against a tick count the tests move by hand.
#include "base/OXTimerMgr.h"
#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::atomic<OXDWORD> g_dwNow{0};

OXDWORD FakeTick()
{
    return g_dwNow.load();
}

// Records every firing with the fake time, and counts references.
class CRecordingTimer : public COXTimerObject {
public:
    void AddRef() override { ++m_nRefs; }
    void ReleaseRef() override { --m_nRefs; }
    int OnTick() override
    {
        m_ticks.push_back(g_dwNow.load());
        return m_onTick ? m_onTick() : 1;
    }
    int OnTimeOut(OXDWORD dwType, OXDWORD dwLeft) override
    {
        m_timeOuts.push_back({dwType, dwLeft});
        return m_onTimeOut ? m_onTimeOut(dwType, dwLeft) : 1;
    }

    int m_nRefs = 0;
    std::vector<OXDWORD> m_ticks;
    std::vector<std::pair<OXDWORD, OXDWORD>> m_timeOuts;
    std::function<int()> m_onTick;
    std::function<int(OXDWORD, OXDWORD)> m_onTimeOut;
};

class OXTimerMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_dwNow = 0;
        m_mgr.SetTickSource(FakeTick);
    }

    // Timer objects outlive the manager's items, so they belong to the
    // fixture, which destroys the manager first.
    CRecordingTimer& NewTimer()
    {
        m_timers.emplace_back();
        return m_timers.back();
    }

    // Ticks every 30 ms from the current time up to dwUntil.
    void TickEvery30Until(OXDWORD dwUntil)
    {
        while (g_dwNow.load() + 30 <= dwUntil) {
            g_dwNow += 30;
            m_mgr.Tick();
        }
    }

    std::deque<CRecordingTimer> m_timers;
    COXTimerMgr m_mgr;
};

TEST_F(OXTimerMgrTest, TimerFiresAtTheFirstTickPastItsPeriod)
{
    CRecordingTimer& timer = NewTimer();
    ASSERT_EQ(m_mgr.SetTimer(&timer, 100), 1);
    EXPECT_EQ(timer.GetTimerMgr(), &m_mgr);
    m_mgr.Tick();  // same instant: joins the walked list, not due
    EXPECT_TRUE(timer.m_ticks.empty());
    TickEvery30Until(600);
    // Due at 100 from 0, then 100 after each firing: 120, 240, 360, 480, 600.
    EXPECT_EQ(timer.m_ticks, (std::vector<OXDWORD>{120, 240, 360, 480, 600}));
    EXPECT_EQ(timer.m_nRefs, 1);
}

TEST_F(OXTimerMgrTest, ZeroFromOnTickFiresAgainAtEveryTick)
{
    CRecordingTimer& timer = NewTimer();
    int nCalls = 0;
    timer.m_onTick = [&] { return ++nCalls >= 3 ? 1 : 0; };
    m_mgr.SetTimer(&timer, 100);
    TickEvery30Until(300);
    EXPECT_EQ(timer.m_ticks, (std::vector<OXDWORD>{120, 150, 180, 300}));
}

TEST_F(OXTimerMgrTest, CountedTimeOutsCountDownAndDie)
{
    struct Case {
        const char* name;
        OXDWORD dwCount;
        int nRefuse;  // the call (1-based) whose OnTimeOut returns 0; 0 for none
        std::vector<std::pair<OXDWORD, OXDWORD>> calls;
        std::vector<OXDWORD> times;
    } const kCases[] = {
        {"three", 3, 0, {{7, 2}, {7, 1}, {7, 0}}, {60, 120, 180}},
        {"second refused", 3, 2, {{7, 2}, {7, 1}, {7, 1}, {7, 0}}, {60, 120, 180, 240}},
        {"endless", 0, 0, {{7, 0xFFFFFFFF}, {7, 0xFFFFFFFF}, {7, 0xFFFFFFFF}, {7, 0xFFFFFFFF}, {7, 0xFFFFFFFF}},
         {60, 120, 180, 240, 300}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_dwNow = 0;
        CRecordingTimer timer;  // outlives the manager's items
        COXTimerMgr mgr;
        mgr.SetTickSource(FakeTick);
        std::vector<OXDWORD> times;
        int nCall = 0;
        timer.m_onTimeOut = [&](OXDWORD, OXDWORD) {
            times.push_back(g_dwNow.load());
            return ++nCall == c.nRefuse ? 0 : 1;
        };
        ASSERT_EQ(mgr.SetTimeOut(&timer, 7, 50, c.dwCount), 1);
        for (int i = 0; i < 10; ++i) {
            g_dwNow += 30;
            mgr.Tick();
        }
        EXPECT_EQ(timer.m_timeOuts, c.calls);
        EXPECT_EQ(times, c.times);
        // A used-up time-out is purged, releasing its object.
        EXPECT_EQ(timer.m_nRefs, c.dwCount == 0 ? 1 : 0);
    }
}

TEST_F(OXTimerMgrTest, KillFromInsideOnTickIsSafe)
{
    CRecordingTimer& timer = NewTimer();
    timer.m_onTick = [&] {
        m_mgr.KillTimer(&timer);
        return 1;
    };
    m_mgr.SetTimer(&timer, 50);
    g_dwNow = 60;
    m_mgr.Tick();
    EXPECT_EQ(timer.m_ticks.size(), 1u);
    EXPECT_EQ(timer.m_nRefs, 1);  // killed, deleted by the next Tick
    g_dwNow = 200;
    m_mgr.Tick();
    EXPECT_EQ(timer.m_ticks.size(), 1u);
    EXPECT_EQ(timer.m_nRefs, 0);
}

TEST_F(OXTimerMgrTest, TimerSetFromACallbackWaitsForTheNextTick)
{
    CRecordingTimer& first = NewTimer();
    CRecordingTimer& second = NewTimer();
    first.m_onTick = [&] {
        if (first.m_ticks.size() == 1)
            m_mgr.SetTimer(&second, 0);
        return 1;
    };
    m_mgr.SetTimer(&first, 50);
    g_dwNow = 60;
    m_mgr.Tick();
    EXPECT_TRUE(second.m_ticks.empty());
    g_dwNow = 70;
    m_mgr.Tick();
    EXPECT_EQ(second.m_ticks, (std::vector<OXDWORD>{70}));
}

TEST_F(OXTimerMgrTest, KillsReachTheRightItems)
{
    CRecordingTimer& twoTimers = NewTimer();
    CRecordingTimer& timeOuts = NewTimer();
    CRecordingTimer& pending = NewTimer();
    m_mgr.SetTimer(&twoTimers, 10);
    m_mgr.SetTimer(&twoTimers, 10);
    m_mgr.SetTimeOut(&timeOuts, 7, 10, 0);
    m_mgr.SetTimeOut(&timeOuts, 8, 10, 0);
    m_mgr.SetTimeOut(&timeOuts, 9, 10, 0);
    g_dwNow = 10;
    m_mgr.Tick();
    EXPECT_EQ(twoTimers.m_ticks.size(), 2u);
    EXPECT_EQ(timeOuts.m_timeOuts.size(), 3u);

    m_mgr.KillTimer(&twoTimers);  // the first timer only
    m_mgr.KillTimeOut(&timeOuts, 8);
    g_dwNow = 20;
    m_mgr.Tick();
    EXPECT_EQ(twoTimers.m_ticks.size(), 3u);
    ASSERT_EQ(timeOuts.m_timeOuts.size(), 5u);
    EXPECT_EQ(timeOuts.m_timeOuts[3].first, 7u);
    EXPECT_EQ(timeOuts.m_timeOuts[4].first, 9u);
    EXPECT_EQ(twoTimers.m_nRefs, 1);
    EXPECT_EQ(timeOuts.m_nRefs, 2);

    m_mgr.KillTimer(&twoTimers);  // the other one, now that the first is gone
    m_mgr.KillTimeOut(&timeOuts);
    g_dwNow = 30;
    m_mgr.Tick();
    EXPECT_EQ(twoTimers.m_ticks.size(), 3u);
    EXPECT_EQ(timeOuts.m_timeOuts.size(), 5u);
    EXPECT_EQ(twoTimers.m_nRefs, 0);
    EXPECT_EQ(timeOuts.m_nRefs, 0);

    // A pending item is deleted at once and never fires.
    m_mgr.SetTimer(&pending, 0);
    m_mgr.SetTimeOut(&pending, 1, 0, 0);
    EXPECT_EQ(pending.m_nRefs, 2);
    m_mgr.KillTimer(&pending);
    m_mgr.KillTimeOut(&pending, 1);
    EXPECT_EQ(pending.m_nRefs, 0);
    g_dwNow = 40;
    m_mgr.Tick();
    EXPECT_TRUE(pending.m_ticks.empty());
    EXPECT_TRUE(pending.m_timeOuts.empty());
}

TEST_F(OXTimerMgrTest, PeriodSurvivesTheTickCountWrap)
{
    g_dwNow = 0xFFFFFFF0u;
    CRecordingTimer& timer = NewTimer();
    m_mgr.SetTimer(&timer, 100);
    g_dwNow = 0x50;  // 96 ms later
    m_mgr.Tick();
    EXPECT_TRUE(timer.m_ticks.empty());
    g_dwNow = 0x54;  // 100 ms later
    m_mgr.Tick();
    EXPECT_EQ(timer.m_ticks, (std::vector<OXDWORD>{0x54}));
}

TEST_F(OXTimerMgrTest, NullObjectIsRefusedAndCleanupReleasesEverything)
{
    EXPECT_EQ(m_mgr.SetTimer(nullptr, 10), 0);
    EXPECT_EQ(m_mgr.SetTimeOut(nullptr, 1, 10, 1), 0);
    CRecordingTimer& timer = NewTimer();
    m_mgr.SetTimer(&timer, 10);
    m_mgr.Tick();
    m_mgr.SetTimeOut(&timer, 1, 10, 1);
    EXPECT_EQ(timer.m_nRefs, 2);
    m_mgr.Cleanup();
    EXPECT_EQ(timer.m_nRefs, 0);

    // An item without an object is made and let go of without touching one,
    // and no item is no registration: nothing waits in the lists after.
    delete new COXTimerMgr::CTimerItem(nullptr, 10);
    EXPECT_EQ(m_mgr.AddTimerItem(&timer, nullptr), 0);
    EXPECT_EQ(m_mgr.AddTimeOutItem(&timer, 1, nullptr), 0);
    EXPECT_EQ(m_mgr.GetNextPreTimerItem(), nullptr);
    EXPECT_EQ(m_mgr.GetNextPreTimeOutItem(), nullptr);
}

TEST_F(OXTimerMgrTest, RegistrationsFromOtherThreadsWhileTicking)
{
    constexpr int kObjects = 64;
    std::vector<CRecordingTimer*> timers;
    for (int i = 0; i < kObjects; ++i)
        timers.push_back(&NewTimer());
    std::atomic<int> bDone{0};
    std::thread registrar([&] {
        for (int round = 0; round < 20; ++round) {
            for (CRecordingTimer* t : timers)
                m_mgr.SetTimer(t, 1);
            for (CRecordingTimer* t : timers)
                m_mgr.KillTimer(t);
        }
        bDone = 1;
    });
    while (!bDone.load()) {
        g_dwNow += 1;
        m_mgr.Tick();
    }
    registrar.join();
    for (CRecordingTimer* t : timers) {
        while (m_mgr.FindTimerItem(t)) {
            m_mgr.KillTimer(t);
            m_mgr.Tick();
        }
    }
    m_mgr.Tick();
    for (CRecordingTimer* t : timers)
        EXPECT_EQ(t->m_nRefs, 0);
}

}  // namespace

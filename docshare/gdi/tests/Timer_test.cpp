// Polled timers and time-outs on a clock the test turns, the framework tick
// requests as the drawing layer's notices, and the timer containers.
// GoogleTest ahead of the X headers, whose None macro it would meet.
#include <gtest/gtest.h>

#include "docshare/gdi/x11/XTimer.h"

#include "common/LittleEndian.h"
#include "docshare/gdi/tests/XFrameSinkDouble.h"
#include "docshare/gdi/x11/XFrameOutput.h"

#include <utility>
#include <vector>

namespace {

uint32_t g_now = 0;
uint32_t FakeTick()
{
    return g_now;
}

// The notice code and the 32-bit value its payload carries (little-endian,
// as the document's memory archive writes it); ~0 for another payload.
std::vector<std::pair<int, uint32_t>> g_notices;
void RecordNotice(int code, int size, uint8_t* data)
{
    g_notices.push_back({code, data && size == 4 ? LeRead32(data) : ~0u});
}

struct RecordingSink : IXAsTimerSink {
    void OnTimerTick(DWORD id) override { fired.push_back(uint32_t(id)); }
    std::vector<uint32_t> fired;
};

class Timers : public ::testing::Test {
protected:
    void SetUp() override
    {
        XAsSetTickSource(FakeTick);
        g_now = 1000;
        g_notices.clear();
    }
    void TearDown() override
    {
        {
            CXPDTimer timers(nullptr);
            while (CXPDTimer::s_sinkList.GetCount() > 0)
                timers.StopTimer(CXPDTimer::s_sinkList[0].dwId);
        }
        CXPDTimer::SetWorkAtOnce(false);
        XAsSetTickSource(nullptr);
    }

    CXFrameSinkDouble m_sink{nullptr, RecordNotice};
};

TEST_F(Timers, FiresOnTheThirdPollOfAHundredMilliseconds)
{
    CXPDTimer timer(nullptr);
    RecordingSink sink;
    timer.SetTimer(7, 250, &sink);
    for (int poll = 1; poll <= 3; ++poll) {
        g_now += 100;
        CXPDTimer::TimerTick();
        EXPECT_EQ(sink.fired.size(), poll < 3 ? 0u : 1u) << "poll " << poll;
    }
    // Exactly the period after the last firing is not enough.
    g_now += 250;
    CXPDTimer::TimerTick();
    EXPECT_EQ(sink.fired.size(), 1u);
    g_now += 1;
    CXPDTimer::TimerTick();
    EXPECT_EQ(sink.fired.size(), 2u);

    // Re-arming keeps one record and restarts the period.
    timer.SetTimer(7, 500, &sink);
    EXPECT_EQ(timer.GetCount(), 1);
    g_now += 400;
    CXPDTimer::TimerTick();
    EXPECT_EQ(sink.fired.size(), 2u);
    // A tick count that went back is taken as the new start.
    g_now = 5;
    CXPDTimer::TimerTick();
    EXPECT_EQ(CXPDTimer::s_sinkList[0].dwLastTick, 5u);
    timer.StopTimer(99);
    EXPECT_EQ(timer.GetCount(), 1);
    timer.StopTimer(7);
    EXPECT_EQ(timer.GetCount(), 0);

    // A timer set without a sink has no one to call: its period still runs.
    timer.SetTimer(8, 10, nullptr);
    g_now += 11;
    CXPDTimer::TimerTick();
    EXPECT_EQ(CXPDTimer::s_sinkList[0].dwLastTick, g_now);
    timer.StopTimer(8);
}

// A sink whose timer, when it fires, sets another: a repaint that asks
// for a paint.
struct ChainingSink : IXAsTimerSink {
    void OnTimerTick(DWORD id) override
    {
        fired.push_back(uint32_t(id));
        if (id == 1 && timer)
            timer->SetTimer(2, 500, this, true);
    }
    CXPDTimer* timer = nullptr;
    std::vector<uint32_t> fired;
};

TEST_F(Timers, WorkAtOnceRunsAtTheInstantItIsAskedFor)
{
    CXPDTimer timer(nullptr);
    ChainingSink sink;
    sink.timer = &timer;
    // Without work at once a work timer keeps its period.
    timer.SetTimer(1, 300, &sink, true);
    EXPECT_EQ(CXPDTimer::RunWork(), 0);
    g_now += 100;
    CXPDTimer::TimerTick();
    EXPECT_TRUE(sink.fired.empty());
    timer.StopTimer(1);

    CXPDTimer::SetWorkAtOnce(true);
    // Set, it runs at the same instant, with the paint it asks for; a
    // timer that is not work keeps its period.
    RecordingSink plain;
    timer.SetTimer(9, 250, &plain);
    timer.SetTimer(1, 300, &sink, true);
    EXPECT_EQ(CXPDTimer::RunWork(), 2);
    EXPECT_EQ(sink.fired, (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(plain.fired.empty());
    // Nothing more at that instant; at a later one each work timer runs
    // once a poll, from the tick as well.
    EXPECT_EQ(CXPDTimer::RunWork(), 0);
    g_now += 20;
    EXPECT_EQ(CXPDTimer::RunWork(), 2);
    EXPECT_EQ(sink.fired, (std::vector<uint32_t>{1, 2, 1, 2}));
    g_now += 20;
    CXPDTimer::TimerTick();
    EXPECT_EQ(sink.fired.size(), 6u);
    EXPECT_TRUE(plain.fired.empty());
    g_now += 300;
    CXPDTimer::TimerTick();
    EXPECT_EQ(plain.fired.size(), 1u);
    EXPECT_EQ(sink.fired.size(), 8u);
    // A stopped work timer is gone from the work as well.
    timer.StopTimer(1);
    timer.StopTimer(2);
    sink.fired.clear();
    g_now += 20;
    EXPECT_EQ(CXPDTimer::RunWork(), 0);
    EXPECT_TRUE(sink.fired.empty());
}

TEST_F(Timers, FrameworkTickFollowsTheTimerObjects)
{
    {
        CXPDTimer first(nullptr);
        ASSERT_EQ(g_notices.size(), 1u);
        EXPECT_EQ(g_notices[0].first, 770);
        EXPECT_EQ(g_notices[0].second, 100u);
        {
            CXPDTimer second(nullptr);
            EXPECT_EQ(g_notices.size(), 1u) << "only the first asks for the tick";
        }
        EXPECT_EQ(g_notices.size(), 1u);
    }
    ASSERT_EQ(g_notices.size(), 2u);
    EXPECT_EQ(g_notices[1].first, 770);
    EXPECT_EQ(g_notices[1].second, 0u) << "the last one stops it";
}

TEST_F(Timers, ListGrowsByFourRecords)
{
    CXPDTimer timer(nullptr);
    RecordingSink sink;
    for (unsigned long id = 1; id <= 5; ++id)
        timer.SetTimer(id, 10, &sink);
    EXPECT_EQ(CXPDTimer::s_sinkList.GetCapacity(), 8);
    CXhDynamicMemory mem;
    EXPECT_EQ(mem.Realloc(16), 16);
    mem.m_lpBuffer[15] = 7;
    EXPECT_EQ(mem.Realloc(-1), 0);
    ASSERT_NE(mem.m_lpBuffer, nullptr) << "a negative size keeps the bytes held";
    EXPECT_EQ(mem.m_lSize, 16);
    EXPECT_EQ(mem.m_lpBuffer[15], 7);
    EXPECT_EQ(mem.Realloc(0), 0);
    EXPECT_EQ(mem.m_lpBuffer, nullptr);
}

struct RearmingHandler : IXAsTimeOutHandler {
    void TimeOutHandler(CXAsTimeOut* p) override
    {
        ++calls;
        if (rearm)
            p->UpdateTimeOut(this, 50);
    }
    int calls = 0;
    bool rearm = false;
};

// Deletes the time-out it is called for, as a session ending in it does.
struct DeletingHandler : IXAsTimeOutHandler {
    void TimeOutHandler(CXAsTimeOut* p) override
    {
        ++calls;
        delete p;
    }
    int calls = 0;
};

TEST_F(Timers, TimeOutFiresOnceAndKeepsARearming)
{
    CXAsTimeOut t(3);
    RearmingHandler h;
    t.SetTimeOut(&h, 100);
    g_now += 100;
    t.Tick();
    EXPECT_EQ(h.calls, 0) << "exactly at the deadline";
    g_now += 1;
    t.Tick();
    EXPECT_EQ(h.calls, 1);
    t.Tick();
    EXPECT_EQ(h.calls, 1) << "once";

    // An arming made inside the handler holds.
    h.rearm = true;
    t.SetTimeOut(&h, 10);
    g_now += 11;
    t.Tick();
    EXPECT_EQ(h.calls, 2);
    EXPECT_TRUE(t.IsArmed());
    EXPECT_EQ(t.m_dwTimeOut, 50u);

    // A later deadline keeps the earlier one; an earlier one replaces it.
    t.CancelTimeOut();
    RearmingHandler other;
    t.SetTimeOut(&h, 100);
    t.SetTimeOut(&other, 200);
    EXPECT_EQ(t.m_pHandler, &h);
    t.SetTimeOut(&other, 50);
    EXPECT_EQ(t.m_pHandler, &other);

    // Across the wrap of the tick count the elapsed time comes out 1 ms
    // short: 0x21 ticks on, it reads 0x20, not more than the time-out.
    t.CancelTimeOut();
    h.rearm = false;
    g_now = 0xFFFFFFF0u;
    t.SetTimeOut(&h, 0x20);
    g_now = 0x11;
    t.Tick();
    EXPECT_EQ(h.calls, 2) << "read as 0x20 passed: not more";
    g_now = 0x12;
    t.Tick();
    EXPECT_EQ(h.calls, 3);

    // A handler may delete its time-out: nothing is written to it after.
    auto* pOwned = new CXAsTimeOut(4);
    DeletingHandler killer;
    pOwned->SetTimeOut(&killer, 1);
    g_now += 2;
    pOwned->Tick();
    EXPECT_EQ(killer.calls, 1);
}

}  // namespace

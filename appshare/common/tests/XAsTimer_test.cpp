// The shared timer on GLib's own main loop with a clock the test turns, and
// the trap of the module's own X errors on a private Xvfb.
#include <gtest/gtest.h>

#include "appshare/common/XAsTimer.h"
#include "player/framework/rvn_clock.h"
#include "testing/MvxX11TestSupport.h"

#include <glib.h>

#include <functional>
#include <memory>
#include <vector>

namespace appshare {
namespace {

uint32_t g_now = 0;
uint32_t FakeTick()
{
    return g_now;
}

struct RecordingSink : IXAsTimerSink {
    void OnTimerTick(DWORD id) override
    {
        fired.push_back(uint32_t(id));
        if (onTick)
            onTick(uint32_t(id));
    }
    std::vector<uint32_t> fired;
    std::function<void(uint32_t)> onTick;
};

class SharedTimer : public ::testing::Test {
protected:
    void SetUp() override
    {
        XAsSetTickSource(FakeTick);
        g_now = 1000;
    }
    void TearDown() override
    {
        for (uint32_t id : {1u, 2u, 3u, 4096u, 4097u})
            CXAsTimer(nullptr, nullptr).StopTimer(id);
        XAsSetTickSource(nullptr);
    }
    // Waits for the 10 ms timeout to run once (the only source there is).
    static void OneLoopTick() { g_main_context_iteration(nullptr, TRUE); }
};

TEST_F(SharedTimer, PeriodFiresOnTheFirstTickPastIt)
{
    auto timer = std::make_unique<CXAsTimer>(nullptr, nullptr);
    const unsigned id = CXAsTimer::GetTimeoutId();
    ASSERT_NE(0u, id);
    EXPECT_NE(nullptr, g_main_context_find_source_by_id(nullptr, id));
    RecordingSink sink;
    timer->SetTimer(4097, 300, &sink);
    g_now = 1300;
    OneLoopTick();
    EXPECT_TRUE(sink.fired.empty()) << "300 ms exactly";
    g_now = 1301;
    OneLoopTick();
    EXPECT_EQ((std::vector<uint32_t>{4097}), sink.fired);
    g_now = 1400;
    OneLoopTick();
    EXPECT_EQ(1u, sink.fired.size()) << "measured from its last firing";
    timer->StopTimer(4097);

    // A second object shares the timeout; the last one removes it.
    auto second = std::make_unique<CXAsTimer>(nullptr, nullptr);
    EXPECT_EQ(id, CXAsTimer::GetTimeoutId());
    timer.reset();
    EXPECT_NE(nullptr, g_main_context_find_source_by_id(nullptr, id));
    second.reset();
    EXPECT_EQ(0u, CXAsTimer::GetTimeoutId());
    EXPECT_EQ(nullptr, g_main_context_find_source_by_id(nullptr, id));
    CXAsTimer again(nullptr, nullptr);
    EXPECT_NE(0u, CXAsTimer::GetTimeoutId());
}

// The first timer object made with a stepped clock runs the shared tick on
// that clock (no GLib timeout); objects made later, with another clock or
// none, join it, and the last one stops the clock's timer.
TEST_F(SharedTimer, RunsOnTheClockOfTheFirstTimerObject)
{
    CRVNSteppedClock clock, other;
    auto first = std::make_unique<CXAsTimer>(nullptr, &clock);
    EXPECT_EQ(0u, CXAsTimer::GetTimeoutId());
    EXPECT_EQ(1u, clock.GetTimerCount());
    auto second = std::make_unique<CXAsTimer>(nullptr, &other);
    EXPECT_EQ(0u, other.GetTimerCount());
    RecordingSink sink;
    second->SetTimer(4096, 20, &sink);
    g_now += 21;
    ASSERT_TRUE(clock.Step());
    EXPECT_EQ((std::vector<uint32_t>{4096}), sink.fired);
    second->StopTimer(4096);
    first.reset();
    EXPECT_EQ(1u, clock.GetTimerCount()) << "the tick runs while a timer object lives";
    second.reset();
    EXPECT_EQ(0u, clock.GetTimerCount());
    EXPECT_EQ(0u, other.GetTimerCount());
}

TEST_F(SharedTimer, RecordsAndStopsInsideATick)
{
    CXAsTimer timer(nullptr, nullptr);
    RecordingSink a, b;
    timer.SetTimer(1, 20, &a);
    timer.SetTimer(1, 20, &b);
    timer.SetTimer(2, 20, &a);
    g_now += 21;
    EXPECT_EQ(3, CXAsTimer::TimerTick());
    // The latest registration first.
    EXPECT_EQ((std::vector<uint32_t>{2, 1}), a.fired);
    EXPECT_EQ((std::vector<uint32_t>{1}), b.fired);
    timer.StopTimer(1);
    EXPECT_EQ(1, CXAsTimer::GetRecordCount());

    // A sink that stops its own and a lower timer: the walk goes on below.
    RecordingSink c;
    timer.SetTimer(3, 20, &c);
    c.onTick = [&](uint32_t) {
        timer.StopTimer(3);
        timer.StopTimer(2);
    };
    a.fired.clear();
    g_now += 21;
    CXAsTimer::TimerTick();
    EXPECT_EQ((std::vector<uint32_t>{3}), c.fired);
    EXPECT_TRUE(a.fired.empty());
    EXPECT_EQ(0, CXAsTimer::GetRecordCount());

    // Across the wrap of the tick count the period starts again, as for a
    // clock gone back.
    g_now = 0xFFFFFFF0u;
    timer.SetTimer(1, 0x20, &b);
    b.fired.clear();
    g_now = 0x10;
    CXAsTimer::TimerTick();
    g_now = 0x30;
    CXAsTimer::TimerTick();
    EXPECT_TRUE(b.fired.empty());
    g_now = 0x31;
    CXAsTimer::TimerTick();
    EXPECT_EQ(1u, b.fired.size());
    // A clock gone back restarts the period without firing.
    g_now = 0x05;
    CXAsTimer::TimerTick();
    g_now = 0x25;
    CXAsTimer::TimerTick();
    EXPECT_EQ(1u, b.fired.size());
    g_now = 0x26;
    CXAsTimer::TimerTick();
    EXPECT_EQ(2u, b.fired.size());
}

int g_saved = 0;
int SavedHandler(Display*, XErrorEvent*)
{
    ++g_saved;
    return 0;
}

// The module's own calls are trapped; a request made outside the trap still
// reaches the handler that was there before.
TEST(XErrorTrap, AroundTheModulesOwnCalls)
{
    mvxtest::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.Start(24, 320, 240, 0));
    Display* dpy = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_NE(nullptr, dpy);
    g_saved = 0;
    XErrorHandler before = XSetErrorHandler(SavedHandler);
    {
        XAsErrorTrap trap(dpy);
        XMapWindow(dpy, 0x1234567);  // no such window
        EXPECT_EQ(1, trap.Errors());
    }
    EXPECT_EQ(0, g_saved);
    XMapWindow(dpy, 0x1234567);
    XSync(dpy, False);
    EXPECT_EQ(1, g_saved);
    XSetErrorHandler(before);
    XCloseDisplay(dpy);
}

}  // namespace
}  // namespace appshare

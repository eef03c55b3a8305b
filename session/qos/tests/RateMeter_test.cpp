// Rate meters on the test clock, stepped in milliseconds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/qos/RateMeter.h"
#include "toolkit/CmTestClock.h"

namespace {

typedef CRateMeter<CDelayMeter> CMeter;

// Advances the clock to aMs past the start and feeds the meter there.
int FeedAt(CMeter& meter, DWORD dwStartMs, DWORD aMs, DWORD dwUnits)
{
    CCmTestClock::Set(static_cast<int64_t>(dwStartMs + aMs) * 1000);
    return meter.measure(dwUnits, QoSNowMs());
}

TEST(RateMeterTest, WindowClosesOnTheFirstCallPastItsLength)
{
    CCmTestClock::Scope clock(10000000);
    const DWORD dwStart = QoSNowMs();
    CMeter meter(0, 0.0f, 0.5f);
    EXPECT_EQ(FeedAt(meter, dwStart, 0, 100), 0);
    EXPECT_EQ(meter.GetRate(), 0u);
    EXPECT_EQ(FeedAt(meter, dwStart, 200, 200), 0);
    EXPECT_EQ(FeedAt(meter, dwStart, 400, 300), 0);
    EXPECT_EQ(FeedAt(meter, dwStart, 500, 400), 0);  // exactly the window: still open
    EXPECT_EQ(FeedAt(meter, dwStart, 501, 1), 1);
    EXPECT_EQ(meter.GetRate(), 1001u * 1000 / 501);

    // The next window starts at the closing call and holds only later units.
    EXPECT_EQ(FeedAt(meter, dwStart, 1002, 501), 1);
    EXPECT_EQ(meter.GetRate(), 1000u);
}

TEST(RateMeterTest, BlendingStartsOnceARateIsStored)
{
    CCmTestClock::Scope clock(10000000);
    const DWORD dwStart = QoSNowMs();
    CMeter meter(0, 0.5f, 0.5f);
    FeedAt(meter, dwStart, 0, 0);
    ASSERT_EQ(FeedAt(meter, dwStart, 1000, 1000), 1);
    EXPECT_EQ(meter.GetRate(), 1000u);  // unblended while the stored rate was 0
    ASSERT_EQ(FeedAt(meter, dwStart, 2000, 2001), 1);
    EXPECT_EQ(meter.GetRate(), 1500u);  // (1000 + 2001) / 2, truncated
}

TEST(RateMeterTest, PacketMeterReplacesItsStartingRate)
{
    CCmTestClock::Scope clock(10000000);
    const DWORD dwStart = QoSNowMs();
    CMeter packets(10, 0.0f, 1.0f);
    int nClosed = 0;
    for (DWORD ms = 0; ms <= 1001; ++ms) {
        if (ms % 4 == 0 || ms == 1001)
            nClosed += FeedAt(packets, dwStart, ms, 1);
        EXPECT_EQ(packets.GetRate(), nClosed ? 252u * 1000 / 1001 : 10u);
    }
    EXPECT_EQ(nClosed, 1);
}

TEST(RateMeterTest, ClockBehindTheWindowRestartsIt)
{
    CCmTestClock::Scope clock(10000000);
    const DWORD dwStart = QoSNowMs();
    CMeter meter(700, 0.0f, 0.5f);
    FeedAt(meter, dwStart, 0, 5000);
    EXPECT_EQ(meter.measure(123, dwStart - 10), 0);
    // Both sums are gone; the new window starts 10 ms before the old one.
    EXPECT_EQ(meter.measure(600, dwStart + 491), 1);
    EXPECT_EQ(meter.GetRate(), 600u * 1000 / 501);
}

TEST(RateMeterTest, TheMillisecondWrapRestartsTheWindow)
{
    CCmTestClock::Scope clock(static_cast<int64_t>(0xFFFFFF00u) * 1000);
    CMeter meter(700, 0.0f, 0.5f);
    EXPECT_EQ(meter.measure(5000, 0xFFFFFF00u), 0);
    // 272 ms later, past the wrap: both sums are gone.
    EXPECT_EQ(meter.measure(100, 0x00000010u), 0);
    EXPECT_EQ(meter.GetRate(), 700u);
    EXPECT_EQ(meter.measure(300, 0x00000010u + 500), 0);
    EXPECT_EQ(meter.measure(300, 0x00000010u + 501), 1);
    EXPECT_EQ(meter.GetRate(), 600u * 1000 / 501);
}

TEST(RateMeterTest, LargeWindowSumsDoNotOverflow)
{
    CCmTestClock::Scope clock(10000000);
    const DWORD dwStart = QoSNowMs();
    CMeter meter(0, 0.0f, 1.0f);
    FeedAt(meter, dwStart, 0, 0);
    for (DWORD ms = 1; ms <= 1000; ++ms)
        FeedAt(meter, dwStart, ms, 10000);  // 10 MB a second
    ASSERT_EQ(FeedAt(meter, dwStart, 1001, 0), 1);
    EXPECT_EQ(meter.GetRate(), static_cast<DWORD>(10000000ull * 1000 / 1001));
}

TEST(RateMeterTest, BadParametersAreRefused)
{
    TrvTraceDoubleClient trace;
    struct Case
    {
        const char* name;
        float flatgene;
        float interval;
        const char* assertion;
    } const kCases[] = {
        {"factor one", 1.0f, 0.5f, "flatgene < 1.0f"},
        {"factor NaN", std::numeric_limits<float>::quiet_NaN(), 0.5f, "flatgene < 1.0f"},
        {"factor above one", 1.5f, 0.5f, "flatgene < 1.0f"},
        {"factor negative", -0.5f, 0.5f, "flatgene >= 0.0f"},
        {"zero window", 0.0f, 0.0f, "m_nInterval"},
        {"NaN window", 0.0f, std::numeric_limits<float>::quiet_NaN(), "m_nInterval"},
        {"negative window", 0.0f, -1.0f, "m_nInterval"},
        {"window past 32-bit milliseconds", 0.0f, 5e6f, "m_nInterval"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        trace.Clear();
        CCmTestClock::Scope clock(10000000);
        const DWORD dwStart = QoSNowMs();
        CMeter meter(1000, c.flatgene, c.interval);
        EXPECT_TRUE(trace.Contains(std::string("Assert failed: ") + c.assertion));
        FeedAt(meter, dwStart, 0, 0);
        // A refused factor leaves windows unblended; a zero window closes on
        // the next millisecond. Either way the rate is a plain number.
        const DWORD dwWindow = c.interval > 0.1f && c.interval < 10.0f ? 501 : 1;
        EXPECT_EQ(FeedAt(meter, dwStart, dwWindow, 2004), 1);
        EXPECT_EQ(meter.GetRate(), 2004u * 1000 / dwWindow);
    }
}

}  // namespace

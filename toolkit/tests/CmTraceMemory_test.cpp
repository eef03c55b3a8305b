// The trace singleton made while no allocation succeeds, in a program of its
// own so that nothing has made it before the test does.
#include <gtest/gtest.h>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "testing/CmAllocationCounter.h"
#include "toolkit/CmTrace.h"
#include "toolkit/tests/CmTestHome.h"

namespace {

::testing::Environment* const kHome = ::testing::AddGlobalTestEnvironment(new CmTestHome);

// Both singletons are handed out without an exception, and they stay off:
// a line traced once memory is back reaches no output.
TEST(CmTraceWithoutMemory, SingletonsAreMadeOffWithoutThrowing)
{
    TrvTraceDoubleClient lines;
    ASSERT_TRUE(lines.IsLoaded()) << TrvTraceDoubleClient::LibraryPath();
    lines.Clear();
    CCmT120Trace* trace = nullptr;
    CCmT120Trace2* trace2 = nullptr;
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] {
        trace = CCmT120Trace::instance();
        trace2 = CCmT120Trace2::instance();
        CM_ERROR_TRACE("CmTraceMemoryTest::WithoutMemory");
    });
    ASSERT_FALSE(run.bThrown);
    EXPECT_TRUE(run.bFailed);
    ASSERT_NE(nullptr, trace);
    ASSERT_NE(nullptr, trace2);
    EXPECT_EQ(trace, CCmT120Trace::instance());
    EXPECT_EQ(trace2, CCmT120Trace2::instance());
    CM_ERROR_TRACE("CmTraceMemoryTest::WithMemory");
    EXPECT_EQ(0, lines.Count());
}

} // namespace

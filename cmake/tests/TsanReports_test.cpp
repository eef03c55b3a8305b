// The ThreadSanitizer tree's suppressions (scripts/tsan-suppressions.txt, as
// scripts/test --tsan hands them over) drop reports inside the system
// libraries they name only: a data race or a lock-order cycle in the
// project's own code still stops the program with ThreadSanitizer's report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Two threads add to one int with nothing ordering them; the sum, so that
// the adds stay in the code.
int Race()
{
    int nShared = 0;
    std::thread a([&nShared] { ++nShared; });
    std::thread b([&nShared] { ++nShared; });
    a.join();
    b.join();
    return nShared;
}

// One mutex taken inside the other, then the other way round.
void LockCycle()
{
    std::mutex first, second;
    {
        std::lock_guard<std::mutex> a(first);
        std::lock_guard<std::mutex> b(second);
    }
    {
        std::lock_guard<std::mutex> b(second);
        std::lock_guard<std::mutex> a(first);
    }
}

TEST(TsanReports, OursStopTheProgramUnderTheRunsSuppressions)
{
    // scripts/test's options, which each child (the program run again,
    // threadsafe style) starts with.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string options =
        std::string("halt_on_error=1:second_deadlock_stack=1:suppressions=") + RVN_TSAN_SUPPRESSIONS;
    ASSERT_EQ(setenv("TSAN_OPTIONS", options.c_str(), 1), 0);
    EXPECT_EXIT(exit(Race() == 2 ? 0 : 1), ::testing::ExitedWithCode(66), "WARNING: ThreadSanitizer: data race");
    EXPECT_EXIT(LockCycle(), ::testing::ExitedWithCode(66), "WARNING: ThreadSanitizer: lock-order-inversion");
}

}  // namespace

// The file size limit of the tests that write past one, kept apart from the
// other helpers because it asserts: the benchmarks that share those link no
// test framework.
#include "player/provider/tests/ProviderTestUtil.h"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

namespace provider_test {

void WithFileSizeLimit(uint64_t limit, const std::function<void()>& fn)
{
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit limited = old;
    limited.rlim_cur = static_cast<rlim_t>(limit);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    fn();
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    signal(SIGXFSZ, oldHandler);
}

}  // namespace provider_test

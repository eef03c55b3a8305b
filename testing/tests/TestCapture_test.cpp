/*
 * Checks that captures of both streams can overlap and catch buffered and raw writes alike, and
 * that a forked child ending mid-capture leaves its temporary folder empty.
 */
#include "testing/TestCapture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "testing/TestTempFolder.h"

namespace {

TEST(TestCaptureTest, BothStreamsComeBackAndAreRestored)
{
    TestCaptureStdout();
    TestCaptureStderr();
    std::printf("out %d\n", 1);
    std::cout << "more out\n";
    std::fprintf(stderr, "err\n");
    // Bypasses stdio, yet lands after "err" because standard error is unbuffered.
    const ssize_t written = write(STDERR_FILENO, "raw\n", 4);
    EXPECT_EQ(written, 4);
    EXPECT_EQ(TestGetCapturedStderr(), "err\nraw\n");
    EXPECT_EQ(TestGetCapturedStdout(), "out 1\nmore out\n");
    // None under way: nothing.
    EXPECT_EQ(TestGetCapturedStdout(), "");
}

TEST(TestCaptureTest, ATestThatDiesWhileItCapturesLeavesNothingInItsTemporaryFolder)
{
    CTestTempFolder folder("capture_test_");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Must precede the capture, whose constructor looks up the folder; the parent's
        // environment stays unchanged.
        setenv("TMPDIR", folder.Path().c_str(), 1);
        TestCaptureStderr();
        std::fprintf(stderr, "said before the end\n");
        // Runs no destructors, so the capture is never ended and the folder stays for the parent
        // to inspect.
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace

// A test's stop of its child ends within its grace whatever the child does
// with SIGTERM, and with the child's group ends what the child started.
#include "testing/TestChild.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A shell as the leader of a group of its own (when aGroup) running
// aScript; the pipe's read end, which reaches its end when every process
// holding the write end (the shell and what it started) has ended.
pid_t StartShell(const std::string& aScript, bool aGroup, int* aReadEnd)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (aGroup)
            setpgid(0, 0);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl("/bin/sh", "sh", "-c", aScript.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (aGroup && pid > 0)
        setpgid(pid, pid);  // either side may run first
    *aReadEnd = fds[0];
    return pid;
}

// Reads the line the shell writes once its traps are set.
void ReadReady(int aFd)
{
    char c;
    while (read(aFd, &c, 1) == 1 && c != '\n') {
    }
}

// Seconds until the pipe reaches its end.
double SecondsToEnd(int aFd)
{
    char c;
    const auto start = Clock::now();
    while (read(aFd, &c, 1) > 0) {
    }
    close(aFd);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(TestStopChild, AChildThatEndsOnSigtermIsReapedWithItsStatus)
{
    int fd = -1;
    const pid_t pid = StartShell("echo ready; exec sleep 60", false, &fd);
    ASSERT_GT(pid, 0);
    ReadReady(fd);
    int status = 0;
    const auto start = Clock::now();
    TestStopChild(pid, false, 20000, &status);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 10.0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << "reaped";
    close(fd);
}

TEST(TestStopChild, AChildThatIgnoresSigtermIsKilledAfterTheGrace)
{
    int fd = -1;
    const pid_t pid = StartShell("trap '' TERM; echo ready; while :; do sleep 1; done", false, &fd);
    ASSERT_GT(pid, 0);
    ReadReady(fd);
    int status = 0;
    const auto start = Clock::now();
    TestStopChild(pid, false, 300, &status);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GE(seconds, 0.3);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    close(fd);
}

// The shell ends on SIGTERM at once; a child of its own that ignores it
// goes with the group's SIGKILL, so the pipe they share comes to its end.
TEST(TestStopChild, WhatTheGroupsLeaderStartedGoesWithIt)
{
    int fd = -1;
    const pid_t pid =
        StartShell("sh -c \"trap '' TERM; echo ready; while :; do sleep 1; done\" & wait", true, &fd);
    ASSERT_GT(pid, 0);
    ReadReady(fd);
    TestStopChild(pid, true, 5000);
    EXPECT_LT(SecondsToEnd(fd), 10.0) << "the leader's child still holds the pipe";
}

}  // namespace

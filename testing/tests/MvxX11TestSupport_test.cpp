// A test's private X server, and a window manager started on it the same
// way, end with the test process even when it is killed and runs no
// destructor (as when a sanitizer stops it): the server is not left behind
// and the test's output reaches its end at once, so the failure is reported
// as it happened instead of as a time-out.
#include "testing/MvxX11TestSupport.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <chrono>
#include <csignal>

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits for a process that is not our child to end; false when it still
// runs at the deadline.
bool Ends(pid_t pid, Clock::time_point deadline)
{
    const int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH;
    pollfd p = {fd, POLLIN, 0};
    const int n = poll(&p, 1, MsLeft(deadline));
    close(fd);
    return n == 1;
}

// Reads the pipe to its end; false when it is still open at the deadline.
bool ReadsToEnd(int fd, Clock::time_point deadline)
{
    for (;;) {
        pollfd p = {fd, POLLIN, 0};
        const int left = MsLeft(deadline);
        if (left == 0 || poll(&p, 1, left) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n == 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// The test process: its output is the pipe (as CTest reads it), it starts
// the server and openbox on it, reports their pids and dies by the signal.
[[noreturn]] void RunTest(int out, int ready, bool abortItself)
{
    dup2(out, 1);
    dup2(out, 2);
    auto* server = new mvxtest::XvfbServer();  // never destroyed: the process dies
    if (!server->Start(24))
        _exit(3);
    const pid_t test = getpid();
    const pid_t wm = fork();
    if (wm == 0) {
        mvxtest::DieWithParent(test);
        setenv("DISPLAY", server->Display().c_str(), 1);
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    const pid_t pids[2] = {server->Pid(), wm};
    if (wm < 0 || write(ready, pids, sizeof(pids)) != ssize_t(sizeof(pids)))
        _exit(4);
    if (abortItself) {
        signal(SIGABRT, SIG_DFL);
        abort();
    }
    for (;;)
        pause();
}

TEST(XvfbServer, EndsWithTheTestProcessWhenThatIsKilled)
{
    ASSERT_TRUE(mvxtest::XvfbServer::Available()) << "Xvfb is not installed";
    ASSERT_TRUE(mvxtest::ProgramOnPath("openbox")) << "openbox is not installed";
    struct Case {
        const char* name;
        int signal;
        bool abortItself;
    } const kCases[] = {
        {"the test aborts, as a sanitizer stops it", SIGABRT, true},
        {"the test is killed", SIGKILL, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int out[2], ready[2];
        ASSERT_EQ(pipe(out), 0);
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(out[0]);
            close(ready[0]);
            RunTest(out[1], ready[1], c.abortItself);
        }
        close(out[1]);
        close(ready[1]);
        pid_t pids[2] = {-1, -1};
        pollfd p = {ready[0], POLLIN, 0};
        const bool up = poll(&p, 1, 20000) == 1 && read(ready[0], pids, sizeof(pids)) == ssize_t(sizeof(pids));
        close(ready[0]);
        if (!c.abortItself || !up)
            kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (!up) {
            close(out[0]);
            FAIL() << "the server did not start (status " << status << ")";
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
        // Nothing holds the test's output open: it ends at once, not at a
        // time-out, and neither server is left.
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
        EXPECT_TRUE(ReadsToEnd(out[0], deadline)) << "the output is still held open";
        close(out[0]);
        EXPECT_TRUE(Ends(pids[0], deadline)) << "Xvfb " << pids[0] << " outlived its test";
        EXPECT_TRUE(Ends(pids[1], deadline)) << "openbox " << pids[1] << " outlived its test";
        for (pid_t pid : pids)
            if (!Ends(pid, Clock::now()))
                kill(pid, SIGKILL);
    }
}

}  // namespace

// Ends a child process of a test within a bound: SIGTERM (with SIGCONT, for
// a child the test stopped), then SIGKILL once a grace has passed, and the
// child reaped. A daemon that hangs in its own shutdown (or ignores the
// signal) then holds the test for the grace at most, not until CTest's
// time-out.
#pragma once

#include <errno.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

// Long enough for a daemon's orderly shutdown on a loaded machine (squid
// takes two seconds of its own); a child past it is killed.
constexpr int kTestStopGraceMs = 10000;

// Signals aPid, or with aGroup its whole process group (a child started as
// the leader of a group of its own: what it started goes with it), and
// reaps it; its wait status in *aStatus when asked for. The group is killed
// while its leader is not yet reaped, so that its number cannot have passed
// to another process.
inline void TestStopChild(pid_t aPid, bool aGroup = false, int aGraceMs = kTestStopGraceMs, int* aStatus = nullptr)
{
    if (aPid <= 0)
        return;
    const pid_t target = aGroup ? -aPid : aPid;
    kill(target, SIGTERM);
    kill(target, SIGCONT);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(aGraceMs);
    for (;;) {
        siginfo_t info = {};
        if (waitid(P_PID, static_cast<id_t>(aPid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return;  // not a child of ours (any more)
        if (info.si_pid == aPid || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(target, SIGKILL);
    int status = 0;
    while (waitpid(aPid, &status, 0) < 0 && errno == EINTR) {
    }
    if (aStatus)
        *aStatus = status;
}

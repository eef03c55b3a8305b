// Child processes of the office import. The pids started here are kept, so
// that a signal never reaches a process that merely reuses an old id.
#include "docshare/viewer/OfficeProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::mutex g_childLock;
std::vector<pid_t> g_children;

void Forget(pid_t pid)
{
    std::lock_guard<std::mutex> lock(g_childLock);
    g_children.erase(std::remove(g_children.begin(), g_children.end(), pid), g_children.end());
}

bool Known(pid_t pid)
{
    std::lock_guard<std::mutex> lock(g_childLock);
    return pid > 0 && std::find(g_children.begin(), g_children.end(), pid) != g_children.end();
}

// Built before the fork: the child only calls what is safe there.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& home, bool quietErrors)
{
    if (argv.empty())
        return -1;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (home.empty() || std::strncmp(*e, "HOME=", 5) != 0)
            env.push_back(*e);
    if (!home.empty())
        env.push_back("HOME=" + home);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid != 0) {
        // Also here, so that the group exists before anyone signals it.
        if (pid > 0)
            setpgid(pid, pid);
        return pid;
    }
    setpgid(0, 0);
    if (quietErrors) {
        int null = open("/dev/null", O_WRONLY);
        if (null != -1)
            dup2(null, 2);
    }
    execve(args[0], args.data(), envp.data());
    _exit(127);
}

int StatusOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 127;
}

} // namespace

int OfficeRunAndWait(const std::vector<std::string>& argv, const std::string& home, bool quietErrors)
{
    pid_t pid = Spawn(argv, home, quietErrors);
    if (pid == -1)
        return 127;
    int status = 0;
    while (waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR)
            return 127;
    }
    return StatusOf(status);
}

pid_t OfficeStartChild(const std::vector<std::string>& argv, const std::string& home)
{
    pid_t pid = Spawn(argv, home, false);
    if (pid > 0) {
        std::lock_guard<std::mutex> lock(g_childLock);
        g_children.push_back(pid);
    }
    return pid;
}

bool OfficeChildRunning(pid_t pid)
{
    if (!Known(pid))
        return false;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == 0)
        return true;
    Forget(pid);
    return false;
}

void OfficeStopChild(pid_t pid)
{
    if (!OfficeChildRunning(pid))
        return;
    // The child leads its own group while it is unreaped, so the group is ours.
    if (kill(-pid, SIGTERM) != 0)
        kill(pid, SIGTERM);
    int status = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            if (kill(-pid, SIGKILL) != 0)
                kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Forget(pid);
}

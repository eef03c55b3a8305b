// Child processes of the office import. The pids started here are kept, so
// that a signal never reaches a process that merely reuses an old id.
#include "docshare/viewer/OfficeProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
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

namespace {

// Every process of the system with its parent, in the listing's order.
std::vector<std::pair<pid_t, pid_t>> ProcessParents()
{
    std::vector<std::pair<pid_t, pid_t>> list;
    for (pid_t pid : OfficeProcessIds()) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string stat = ss.str();
        // "pid (command) state ppid ...": the command may hold anything.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long ppid = 0;
        if (rest >> state >> ppid)
            list.emplace_back(pid, pid_t(ppid));
    }
    return list;
}

// The descendants of parent in the listing, depth first, each child before
// its own children.
void Descendants(const std::vector<std::pair<pid_t, pid_t>>& list, pid_t parent, int depth, std::vector<pid_t>& out)
{
    // A listing cannot hold a loop, but a torn one could: the walk is bounded.
    if (depth > 64)
        return;
    for (const auto& p : list) {
        if (p.second != parent || p.first == 0 || p.first == parent)
            continue;
        out.push_back(p.first);
        Descendants(list, p.first, depth + 1, out);
    }
}

std::vector<pid_t> DescendantsOf(pid_t pid)
{
    std::vector<pid_t> out;
    if (pid > 0)
        Descendants(ProcessParents(), pid, 0, out);
    return out;
}

} // namespace

void OfficeTerminateChild(pid_t pid)
{
    if (OfficeChildRunning(pid))
        kill(pid, SIGTERM);
}

bool OfficeDescendantRunning(pid_t pid, const std::string& word)
{
    for (pid_t child : DescendantsOf(pid)) {
        // An ended process that is not reaped yet has an empty command line.
        if (OfficeCommandLine(child).find(word) != std::string::npos)
            return true;
    }
    return false;
}

std::vector<pid_t> OfficeProcessIds()
{
    std::vector<pid_t> ids;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return ids;
    while (struct dirent* e = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid > 0 && *end == '\0')
            ids.push_back(pid_t(pid));
    }
    closedir(proc);
    return ids;
}

std::string OfficeCommandLine(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string cmdline = ss.str();
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    return cmdline;
}

void OfficeCleanChildProcess(pid_t pid)
{
    for (pid_t child : DescendantsOf(pid))
        kill(child, SIGTERM);
}

// The private X server of a conversion run: Xvfb started with -displayfd in
// its own process group (a Ctrl-C at the terminal reaches the host, which
// stops the server itself), bound to die with the host, and an authority
// file of its own in a private folder, given to xauth on its standard input
// so that the cookie never shows in a process list.
#include "programs/rvnplay/PrivateXServer.h"

#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// The lock a run holds in its private folder.
constexpr char kLockName[] = "rvnplay.lock";
// A private folder's name before mkdtemp's six characters.
constexpr char kFolderStem[] = "rvnplay-";

// Where the private folders are made: TMPDIR, else /tmp.
std::string FolderParent()
{
    const char* tmp = getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// Under a loaded machine Xvfb is up in well under a second; this bounds a
// server that hangs before taking connections.
constexpr int kStartMilliseconds = 30000;
constexpr int kStopMilliseconds = 5000;
constexpr int kAttempts = 3;
// The authority entry the server reads at its start: the server takes every
// cookie of its file whatever display it names, the clients look theirs up
// by number, which is only known once the server runs.
constexpr char kStartEntry[] = ":65535";

std::string Hex(const unsigned char* p, size_t n)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

std::vector<char*> Argv(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return argv;
}

std::string StatusText(int status)
{
    char text[64];
    if (WIFEXITED(status))
        snprintf(text, sizeof text, "exit status %d", WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        snprintf(text, sizeof text, "signal %d", WTERMSIG(status));
    else
        snprintf(text, sizeof text, "status %d", status);
    return text;
}

// The child's side of a start: standard input from in (or /dev/null),
// output to the log, fd 3 the given one, every other descriptor closed,
// the signal mask cleared; then the program. Only async-signal-safe calls:
// the host may run threads already. An exec failure writes errno to fail.
[[noreturn]] void ExecChild(std::vector<char*>& argv, int in, int log, int fd3, int fail)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (in < 0)
        in = open("/dev/null", O_RDONLY);
    // Above 3 first, so that no dup2 below overwrites a source.
    const int keep[] = {in, log, fd3, fail};
    int moved[4];
    for (int i = 0; i < 4; ++i)
        moved[i] = keep[i] < 0 ? -1 : fcntl(keep[i], F_DUPFD_CLOEXEC, 10);
    dup2(moved[0], 0);
    dup2(moved[1], 1);
    dup2(moved[1], 2);
    if (moved[2] >= 0)
        dup2(moved[2], 3);
    const unsigned failFd = unsigned(moved[3]);
    const unsigned first = moved[2] >= 0 ? 4 : 3;
    close_range(first, failFd - 1, 0);
    close_range(failFd + 1, ~0U, 0);
    execvp(argv[0], argv.data());
    const int e = errno;
    ssize_t w = write(failFd, &e, sizeof e);
    (void)w;
    _exit(127);
}

// Starts a program with standard input from in (-1: /dev/null), its output
// appended to log and fd3 as its descriptor 3 (-1: none). A server gets a
// process group of its own (a Ctrl-C at the terminal reaches the host,
// which stops it) and is bound to end with the host however the host ends.
// The child's pid, or -1 with errno when it cannot be started or run; the
// caller closes its ends of in and fd3.
pid_t Spawn(std::vector<std::string> args, int in, const std::string& log, int fd3, bool server)
{
    std::vector<char*> argv = Argv(args);
    int fail[2];
    if (pipe2(fail, O_CLOEXEC) != 0)
        return -1;
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        if (server) {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
        }
        ExecChild(argv, in, logFd, fd3, fail[1]);
    }
    const int forkErrno = errno;
    close(fail[1]);
    if (logFd >= 0)
        close(logFd);
    if (pid < 0) {
        close(fail[0]);
        errno = forkErrno;
        return -1;
    }
    int e = 0;
    ssize_t got;
    do {
        got = read(fail[0], &e, sizeof e);
    } while (got < 0 && errno == EINTR);
    close(fail[0]);
    if (got != ssize_t(sizeof e))
        return pid;
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    errno = e;
    return -1;
}

// Runs a short helper program with input on its standard input and its
// output into log; its exit status, or -1 with errno when it cannot run.
int RunHelper(const std::vector<std::string>& args, const std::string& input, const std::string& log)
{
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = Spawn(args, in[0], log, -1, false);
    const int e = errno;
    close(in[0]);
    if (pid < 0) {
        close(in[1]);
        errno = e;
        return -1;
    }
    // The helper reads everything before it exits; a pipe's capacity holds
    // these few lines.
    ssize_t w = write(in[1], input.data(), input.size());
    (void)w;
    close(in[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

bool CPrivateXServer::Start(int width, int height, const std::function<bool()>& interrupted, std::string& error)
{
    // A server that came up but does not answer on its number (another
    // server's leftovers there) is tried again on a new one.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!StartOnce(width, height, interrupted, error))
            return false;
        if (Display* display = XOpenDisplay(m_strDisplay.c_str())) {
            XCloseDisplay(display);
            return true;
        }
        error = "the X server on " + m_strDisplay + " does not answer";
        Stop();
    }
    return false;
}

bool CPrivateXServer::StartOnce(int width, int height, const std::function<bool()>& interrupted,
                                std::string& error)
{
    Stop();
    std::string tmpl = FolderParent() + "/" + kFolderStem + "XXXXXX";
    if (!mkdtemp(&tmpl[0])) {
        error = "cannot make a private folder from " + tmpl + ": " + strerror(errno);
        return false;
    }
    m_strDir = tmpl;
    // Held until the folder goes: a later run that finds it free knows the
    // folder for a killed run's. It takes its name locked, so that no run
    // finds it free in between.
    const std::string lock = m_strDir + "/" + kLockName;
    m_nLockFd = open((lock + "-new").c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_nLockFd < 0 || flock(m_nLockFd, LOCK_EX | LOCK_NB) != 0 || rename((lock + "-new").c_str(), lock.c_str()) != 0) {
        error = "cannot lock the private folder " + m_strDir + ": " + strerror(errno);
        Stop();
        return false;
    }
    m_strAuth = m_strDir + "/Xauthority";
    m_strLog = m_strDir + "/server.log";
    unsigned char cookie[16];
    if (getrandom(cookie, sizeof cookie, 0) != ssize_t(sizeof cookie)) {
        error = std::string("no random bytes for the X authority cookie: ") + strerror(errno);
        Stop();
        return false;
    }
    m_strCookie = Hex(cookie, sizeof cookie);
    if (!AddCookie(kStartEntry, error)) {
        Stop();
        return false;
    }

    const char* program = getenv("RVNPLAY_XVFB");
    std::string server = program && *program ? program : "Xvfb";
    char screen[64];
    snprintf(screen, sizeof screen, "%dx%dx24", width, height);
    std::vector<std::string> args = {server, "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
                                     "-noreset", "-auth", m_strAuth};
    int number[2];
    if (pipe2(number, O_CLOEXEC) != 0) {
        error = std::string("no pipe for the X server: ") + strerror(errno);
        Stop();
        return false;
    }
    // The server's log starts empty: its last line is the reason it gives.
    const int logFd = open(m_strLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (logFd >= 0)
        close(logFd);
    const pid_t pid = Spawn(args, -1, m_strLog, number[1], true);
    const int e = errno;
    close(number[1]);
    if (pid < 0) {
        close(number[0]);
        error = "cannot run " + server + ": " + strerror(e);
        Stop();
        return false;
    }
    m_pid = pid;

    // The server writes its number and a newline once it takes
    // connections; an end of the pipe first means it gave up.
    std::string text;
    int waited = 0;
    bool ready = false;
    while (!ready) {
        if (interrupted()) {
            error = "interrupted while the X server started";
            break;
        }
        if (waited >= kStartMilliseconds) {
            error = server + " did not take connections within " + std::to_string(kStartMilliseconds / 1000) + " s";
            break;
        }
        pollfd p = {number[0], POLLIN, 0};
        const int r = poll(&p, 1, 100);
        waited += 100;
        if (r < 0 && errno != EINTR) {
            error = std::string("waiting for the X server: ") + strerror(errno);
            break;
        }
        if (r <= 0)
            continue;
        char buf[32];
        const ssize_t n = read(number[0], buf, sizeof buf);
        if (n > 0) {
            text.append(buf, size_t(n));
            ready = text.find('\n') != std::string::npos;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        int status = 0;
        std::string how = "ended";
        if (waitpid(m_pid, &status, 0) == m_pid) {
            how = "ended with " + StatusText(status);
            m_pid = -1;
        }
        const std::string tail = LogTail();
        error = server + " " + how + " before it took connections" + (tail.empty() ? "" : ": " + tail);
        break;
    }
    close(number[0]);
    if (!ready) {
        Stop();
        return false;
    }
    const int display = atoi(text.c_str());
    m_strDisplay = ":" + std::to_string(display);
    if (!AddCookie(m_strDisplay, error)) {
        Stop();
        return false;
    }
    setenv("DISPLAY", m_strDisplay.c_str(), 1);
    setenv("XAUTHORITY", m_strAuth.c_str(), 1);
    return true;
}

bool CPrivateXServer::AddCookie(const std::string& display, std::string& error)
{
    const char* program = getenv("RVNPLAY_XAUTH");
    const std::string xauth = program && *program ? program : "xauth";
    std::string input = "add " + display + " . " + m_strCookie + "\n";
    if (display != kStartEntry)
        input += std::string("remove ") + kStartEntry + "\n";
    const int status = RunHelper({xauth, "-q", "-f", m_strAuth, "source", "-"}, input, m_strLog);
    if (status == 0)
        return true;
    if (status < 0)
        error = "cannot run " + xauth + " for the X server's authority: " + strerror(errno);
    else
        error = xauth + " cannot write the X server's authority (" + StatusText(status) + ")" +
                (LogTail().empty() ? "" : ": " + LogTail());
    return false;
}

std::string CPrivateXServer::LogTail() const
{
    std::ifstream in(m_strLog);
    std::string line, last;
    while (std::getline(in, line))
        if (line.find_first_not_of(" \t") != std::string::npos)
            last = line;
    return last;
}

void CPrivateXServer::Stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        int waited = 0;
        pid_t r;
        while ((r = waitpid(m_pid, &status, WNOHANG)) == 0 && waited < kStopMilliseconds) {
            usleep(10 * 1000);
            waited += 10;
        }
        if (r == 0) {
            kill(m_pid, SIGKILL);
            while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        m_pid = -1;
    }
    if (!m_strDir.empty()) {
        // Only the files of this run are in the folder: the authority, its
        // lock files and the server's log.
        if (DIR* dir = opendir(m_strDir.c_str())) {
            while (dirent* entry = readdir(dir))
                if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                    unlinkat(dirfd(dir), entry->d_name, 0);
            closedir(dir);
        }
        rmdir(m_strDir.c_str());
    }
    if (m_nLockFd >= 0)
        close(m_nLockFd);
    m_nLockFd = -1;
    m_strDir.clear();
    m_strAuth.clear();
    m_strLog.clear();
    m_strCookie.clear();
    m_strDisplay.clear();
}

std::vector<std::string> CPrivateXServer::RemoveKilledRunFolders()
{
    std::vector<std::string> removed;
    const std::string parent = FolderParent();
    const size_t stem = sizeof(kFolderStem) - 1;
    DIR* dir = opendir(parent.c_str());
    if (!dir)
        return removed;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // mkdtemp's six characters after the stem.
        if (name.size() != stem + 6 || name.compare(0, stem, kFolderStem) != 0)
            continue;
        const std::string folder = parent + "/" + name;
        struct stat st;
        if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
            continue;
        const int lock = open((folder + "/" + kLockName).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (lock < 0)
            continue;
        if (fstat(lock, &st) == 0 && S_ISREG(st.st_mode) && flock(lock, LOCK_EX | LOCK_NB) == 0) {
            // What a run keeps there: the authority, xauth's lock files, the
            // server's log and the lock; no folder.
            if (DIR* inner = opendir(folder.c_str())) {
                while (const dirent* file = readdir(inner))
                    if (strcmp(file->d_name, ".") != 0 && strcmp(file->d_name, "..") != 0)
                        unlinkat(dirfd(inner), file->d_name, 0);
                closedir(inner);
            }
            if (rmdir(folder.c_str()) == 0)
                removed.push_back(folder);
        }
        close(lock);
    }
    closedir(dir);
    return removed;
}

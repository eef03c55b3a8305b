// Sink of the trace library stand-in: appends one time-stamped line per call to
// the file that the environment variable TRVTRACE_FILE names (kept open from
// line to line while the name names it).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/trvtrace/TrvTraceEntries.h"

namespace {

// Keeps lines of concurrent callers whole even when a write comes back short.
std::mutex g_lock;

bool WriteAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The trace file last written, kept open while its name still names it: a
// renamed, removed or replaced file is left at the next line for whatever
// the name names then. While the descriptor is held its file keeps its
// inode, so no other file can show the same device and inode. Of trivial
// types only, so that a line traced while the program's objects are being
// destroyed at its exit still finds it whole.
struct OpenTraceFile {
    char path[PATH_MAX] = {};
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;

    void Close()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    // Whether fd is still the descriptor opened: one closed behind our back
    // (or in a child that closed what it inherited) and given to another file
    // is left to its new owner, neither written nor closed.
    bool StillOurs() const
    {
        struct stat st;
        return fstat(fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino;
    }
};

OpenTraceFile g_file;

// Closes the file when the library is unloaded or the program ends; a line
// traced after that opens it again, for the kernel to close at the exit.
struct TraceFileCloser {
    ~TraceFileCloser()
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_file.Close();
    }
} g_closer;

// The descriptor for a line to the path; -1 when it cannot be opened (a
// symbolic link at the name is refused). Called with g_lock held.
int TraceFileFor(const char* path)
{
    if (g_file.fd >= 0) {
        if (!g_file.StillOurs()) {
            g_file.fd = -1;
        } else {
            struct stat st;
            if (std::strcmp(g_file.path, path) == 0 && lstat(path, &st) == 0 && st.st_dev == g_file.dev &&
                st.st_ino == g_file.ino)
                return g_file.fd;
            g_file.Close();
        }
    }
    // A longer name is not opened (the system refuses it too).
    const size_t len = std::strlen(path);
    if (len >= sizeof(g_file.path))
        return -1;
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return -1;
    }
    std::memcpy(g_file.path, path, len + 1);
    g_file.fd = fd;
    g_file.dev = st.st_dev;
    g_file.ino = st.st_ino;
    return fd;
}

}  // namespace

int TrvTraceSink(const char* entry, const char* module, const char* /*format*/, const char* text, int /*level*/,
                 int /*flags*/)
{
    const char* path = std::getenv("TRVTRACE_FILE");
    if (!path || !*path)
        return 0;

    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm tmNow;
    const time_t sec = tv.tv_sec;
    localtime_r(&sec, &tmNow);

    std::string line;
    char stamp[64];
    std::snprintf(stamp, sizeof(stamp), "%04d-%02d-%02d %02d:%02d:%02d.%03ld ", tmNow.tm_year + 1900,
                  tmNow.tm_mon + 1, tmNow.tm_mday, tmNow.tm_hour, tmNow.tm_min, tmNow.tm_sec,
                  static_cast<long>(tv.tv_usec / 1000));
    line += stamp;
    line += entry;
    line += ' ';
    // A raw line names its module in its text, as "module: text".
    const bool raw = std::strcmp(entry, "RAW") == 0;
    line += *module && !raw ? module : "-";
    line += ' ';
    if (raw && *module) {
        line += module;
        line += ": ";
    }
    line += text;
    line += '\n';

    // The name is looked at for each line, so a renamed or removed file is
    // followed at once.
    std::lock_guard<std::mutex> guard(g_lock);
    const int fd = TraceFileFor(path);
    if (fd < 0)
        return -1;
    if (WriteAll(fd, line.data(), line.size()))
        return 0;
    g_file.Close();
    return -1;
}

// Sink of the trace library stand-in: appends one time-stamped line per call to
// the file that the environment variable TRVTRACE_FILE names.
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

int TrvTraceSink(const char* entry, const char* module, const char* /*format*/, const char* text)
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
    line += *module ? module : "-";
    line += ' ';
    line += text;
    line += '\n';

    // Opened for each line, so a renamed or removed file is followed at once.
    std::lock_guard<std::mutex> guard(g_lock);
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    const bool ok = WriteAll(fd, line.data(), line.size());
    close(fd);
    return ok ? 0 : -1;
}

// The executable name comes from /proc, read once while the library loads.
#include "base/OXProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr size_t kExecNameSize = 1024;
constexpr size_t kCmdlineReadSize = 256;

char s_achExecName[kExecNameSize];

const char* ReadExecName()
{
    char achPath[64];
    std::snprintf(achPath, sizeof(achPath), "/proc/%d/cmdline", static_cast<int>(getpid()));
    int fd = ::open(achPath, O_RDONLY | O_CLOEXEC);
    size_t nRead = 0;
    if (fd >= 0) {
        while (nRead < kCmdlineReadSize) {
            ssize_t n = ::read(fd, s_achExecName + nRead, kCmdlineReadSize - nRead);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            nRead += static_cast<size_t>(n);
        }
        ::close(fd);
    }
    s_achExecName[nRead] = '\0';
    return s_achExecName;
}

}  // namespace

const char* getexecname()
{
    // Read once, also when threads ask for it at the same moment.
    static const char* const s_lpszExecName = ReadExecName();
    return s_lpszExecName;
}

void OutputDebugString()
{
}

void stophere()
{
}

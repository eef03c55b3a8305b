// The one debug log entry that writes: an 8-bit message appended to the
// log file of the home folder.
#include "docshare/common/pdcommon/PDLog.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

bool PDLogFilePath(char* lpPath, size_t nSize)
{
    constexpr size_t kLongestHome = 199;
    constexpr char kName[] = "oxpd.log";
    if (!lpPath || nSize == 0)
        return false;
    lpPath[0] = '\0';
    const char* lpszHome = std::getenv("HOME");
    if (!lpszHome)
        lpszHome = "";
    size_t n = std::strlen(lpszHome);
    if (n > kLongestHome || n + 1 + sizeof(kName) > nSize)
        return false;
    std::memcpy(lpPath, lpszHome, n);
    if (n == 0 || lpPath[n - 1] != '/')
        lpPath[n++] = '/';
    std::memcpy(lpPath + n, kName, sizeof(kName));
    return true;
}

void PDLog::PDLogInfo(const char* lpszMessage)
{
    char achPath[256];
    if (!lpszMessage || !PDLogFilePath(achPath, sizeof(achPath)))
        return;
    // Not through a link, and never waiting on a pipe planted in its place.
    const int fd = open(achPath, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return;
    }
    const char* p = lpszMessage;
    size_t nLeft = std::strlen(lpszMessage);
    while (nLeft > 0) {
        const ssize_t n = write(fd, p, nLeft);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        nLeft -= static_cast<size_t>(n);
    }
    close(fd);
}

// The one debug log entry that writes: an 8-bit message appended to the
// log file of the home folder.
#include "docshare/common/pdcommon/PDLog.h"

#include "imaging/DvModulePath.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

void PDLog::PDLogInfo(const char* lpszMessage)
{
    if (!lpszMessage)
        return;
    char achPath[kDvPathSize];
    XAsGetHomeDirectory(achPath);
    if (!achPath[0])
        return;
    const size_t nHome = std::strlen(achPath);
    if (std::snprintf(achPath + nHome, sizeof(achPath) - nHome, "oxpd.log") >= static_cast<int>(sizeof(achPath) - nHome))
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

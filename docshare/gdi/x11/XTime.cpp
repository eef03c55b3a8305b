// The date record.
#include "docshare/gdi/x11/XTime.h"

#include "imaging/DvModulePath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

// Stamps and writes debug trace lines. GetLocalTime breaks the current time down with gmtime_r and
// moves the C library's offsets to calendar numbers, so tm_year 124 and tm_mon 0 become 2024 and
// 1. XAsAppendDebugTraceLine puts that date before the message.
void GetLocalTime(SYSTEMTIME* pTime)
{
    if (!pTime)
        return;
    const time_t now = time(nullptr);
    struct tm tmNow;
    gmtime_r(&now, &tmNow);
    pTime->wYear = uint16_t(tmNow.tm_year + 1900);
    pTime->wMonth = uint16_t(tmNow.tm_mon + 1);
    pTime->wDayOfWeek = uint16_t(tmNow.tm_wday);
    pTime->wDay = uint16_t(tmNow.tm_mday);
    pTime->wHour = uint16_t(tmNow.tm_hour);
    pTime->wMinute = uint16_t(tmNow.tm_min);
    pTime->wSecond = uint16_t(tmNow.tm_sec);
    pTime->wMilliseconds = 0;
}

void XAsAppendDebugTraceLine(const char* lpszMessage)
{
    if (!lpszMessage)
        return;
    // The name is looked up once.
    static char s_achFile[kDvPathSize];
    if (!s_achFile[0])
        XAsGetDebugTraceFilename(s_achFile);
    // O_APPEND makes the write land at the current end, so lines from several processes do not
    // overwrite each other.
    const int fd = open(s_achFile, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    SYSTEMTIME st;
    GetLocalTime(&st);
    char prefix[96];
    std::snprintf(prefix, sizeof(prefix), "XASCLI:%d/%d/%d/%d:%d:%d:%d===>", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond, st.wMilliseconds);
    // The line is built whole and handed over in one write, which keeps prefix and message
    // together.
    const std::string line = prefix + std::string(lpszMessage) + "\n";
    const ssize_t written = write(fd, line.data(), line.size());
    (void)written;
    close(fd);
}

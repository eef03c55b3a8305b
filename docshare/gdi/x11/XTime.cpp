// The date record.
#include "docshare/gdi/x11/XTime.h"

#include <ctime>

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

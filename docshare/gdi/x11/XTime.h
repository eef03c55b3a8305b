// The date record of the sharing and document modules and its filling, and
// their dated debug trace line, free of any document (library
// docshare_gdi_timer).
#pragma once

#include <cstdint>

struct _SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;  // 0 = Sunday
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};
typedef _SYSTEMTIME SYSTEMTIME;

// The current time broken down in UTC (not the machine's zone); the
// milliseconds are 0.
void GetLocalTime(SYSTEMTIME* pTime);

// Appends "XASCLI:<date>===>" + the message + "\n" to the debug trace file
// ("oxascli.tra" in the home directory), only when that file is already
// there: never created, never through a link. Null is ignored.
void XAsAppendDebugTraceLine(const char* lpszMessage);

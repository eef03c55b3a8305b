// The module's debug log entries. Callers throughout the module hand their
// wide messages here; this build writes none of them (its traces go through
// the module trace object, PDTrace.h). An 8-bit message alone is appended
// to "oxpd.log" in the home folder.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

class PDLog {
public:
    static bool IsEnabled() { return false; }
    static void DebugInfo(const wchar_t*, ...) {}
    static void DebugWarn(const wchar_t*, ...) {}
    static void DebugError(const wchar_t*, ...) {}
    static void TraceInfo(const wchar_t*, ...) {}
    static void DumpMem(const void*, DWORD) {}
    static void SaveDebugInfo(const wchar_t*, ...) {}
    static void SaveDebugInfoT(const wchar_t*, ...) {}
    static void logFile(const wchar_t*, ...) {}
    static void logFile(const char*, ...) {}
    static void PDLogInfo(const wchar_t*, ...) {}
    // The message as it stands (never a format), appended to "oxpd.log" in
    // the folder of XAsGetHomeDirectory; the file is made 0600 and never
    // opened through a link. Nothing is written without a safe home.
    static void PDLogInfo(const char* lpszMessage);
};

// The module's debug log entries. Callers throughout the module hand their
// wide messages here; this build writes none of them (its traces go through
// the module trace object, PDTrace.h). An 8-bit message alone is appended
// to "oxpd.log" in the home folder.
#pragma once

#include <cstddef>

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
    // The message as it stands (never a format), appended to the file of
    // PDLogFilePath; the file is made 0600 and never opened through a link.
    static void PDLogInfo(const char* lpszMessage);
};

// "oxpd.log" in HOME with a "/" appended when missing, in "/" when HOME is
// unset. False, and nothing written, for a HOME longer than 199 characters
// (a cut would name another folder) or a buffer too small.
bool PDLogFilePath(char* lpPath, size_t nSize);

// The entry points of the trace library and the one sink each build of it
// supplies (a file in the stand-in, memory in the recording double).
#pragma once

#define TRV_EXPORT __attribute__((visibility("default")))

extern "C" {
TRV_EXPORT int TRVDEBUG2(const char* module, const char* format, ...) __attribute__((format(printf, 2, 3)));
TRV_EXPORT int TRVINFO2(const char* module, const char* format, ...) __attribute__((format(printf, 2, 3)));
TRV_EXPORT int TRVWARN2(const char* module, const char* format, ...) __attribute__((format(printf, 2, 3)));
TRV_EXPORT int TRVERROR2(const char* module, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A finished line of a module, taken as it is (no format), with the caller's
// level and flags.
TRV_EXPORT int TRVTRACERAW(int level, const char* module, int flags, const char* text);
}

// Receives one finished line; module and format are never null (format empty
// for RAW); level and flags are RAW's (0 for the other entries).
// Returns 0, or -1 when the line could not be kept.
int TrvTraceSink(const char* entry, const char* module, const char* format, const char* text, int level, int flags);

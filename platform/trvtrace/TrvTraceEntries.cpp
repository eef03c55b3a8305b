// Formats the calls of the trace library's entry points and hands each line to
// the sink of the build.
#include "platform/trvtrace/TrvTraceEntries.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Lines longer than this are cut; the toolkit's own lines are at most 960 characters.
constexpr size_t kMaxLine = 4096;

// The entry points are C functions: a line the sink cannot keep (memory
// running out) is lost, and nothing is thrown at the caller.
int SinkCaught(const char* entry, const char* module, const char* format, const char* text, int level = 0,
               int flags = 0)
{
    try {
        return TrvTraceSink(entry, module, format, text, level, flags);
    } catch (...) {
        return -1;
    }
}

int FormatAndSink(const char* entry, const char* module, const char* format, va_list args)
{
    char line[kMaxLine];
    line[0] = '\0';
    if (format && std::vsnprintf(line, sizeof(line), format, args) < 0)
        line[0] = '\0';
    return SinkCaught(entry, module ? module : "", format ? format : "", line);
}

}  // namespace

#define TRV_DEFINE_ENTRY(name, entry)                                       \
    int name(const char* module, const char* format, ...)                  \
    {                                                                       \
        va_list args;                                                       \
        va_start(args, format);                                             \
        const int rv = FormatAndSink(entry, module, format, args);         \
        va_end(args);                                                       \
        return rv;                                                          \
    }

TRV_DEFINE_ENTRY(TRVDEBUG2, "DEBUG")
TRV_DEFINE_ENTRY(TRVINFO2, "INFO")
TRV_DEFINE_ENTRY(TRVWARN2, "WARN")
TRV_DEFINE_ENTRY(TRVERROR2, "ERROR")

int TRVTRACERAW(int level, const char* module, int flags, const char* text)
{
    return SinkCaught("RAW", module ? module : "", "", text ? text : "", level, flags);
}

// The framework's trace log.
#include "player/framework/rvnpfwlog.h"

#include <glib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "base/OXTrace.h"
#include "base/OXTraceCipher.h"

namespace {

TRACE_MAP_ENTRY g_pfwTraceMap[] = {
    {0, "Function", 0},
    {1, "Information", 1},
    {2, "Error", 1},
    {0, nullptr, 0},
};

// Opened when the library is loaded, closed when it is unloaded.
CTraceObj2 g_pfwTrace("Pfw", g_pfwTraceMap, "rvn2.log", 1);

// A progress text on standard output that no newline has closed yet; the
// encoder's thread writes lines too.
std::atomic<bool> g_bProgressTextOpen{false};

}  // namespace

void RVNPFWLOG(const char* format, ...)
{
    g_return_if_fail(format != NULL);
    // Without the trace cipher's key no record is written (the time line
    // comes five times a second): the text is not even made.
    if (!g_pfwTrace.IsEnabled() || !OXTraceCipherReady())
        return;
    va_list args;
    va_start(args, format);
    gchar* text = g_strdup_vprintf(format, args);
    va_end(args);
    g_pfwTrace.TraceString(1, text);
    g_free(text);
}

void RVNLog(const char*, uint32_t, const char*, ...) {}

void RVNProgressTextOpened()
{
    g_bProgressTextOpen = true;
}

void RVNEndProgressText()
{
    if (g_bProgressTextOpen.exchange(false)) {
        fputs("\n", stdout);
        fflush(stdout);
    }
}

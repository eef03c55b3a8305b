// Where the T.120 codecs send their diagnostic lines, if anywhere.
#include "t120/T120Diag.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<const T120_Trace_Hooks*> g_hooks{nullptr};
} // namespace

void t120_set_trace_hooks(const T120_Trace_Hooks* hooks)
{
    g_hooks.store(hooks);
}

bool t120_trace_enabled(uint32_t level)
{
    const T120_Trace_Hooks* hooks = g_hooks.load();
    return hooks != nullptr && hooks->is_enabled(level);
}

void t120_trace_write(uint32_t level, const char* text)
{
    if (const T120_Trace_Hooks* hooks = g_hooks.load())
        hooks->write(level, text);
}

void t120_assert_trace(bool raising, const char* expr, const char* file, int line)
{
    if (!t120_trace_enabled(T120_DIAG_ERROR))
        return;
    char text[1024];
    std::snprintf(text, sizeof text, "%s %s at file %s, line %d", raising ? "T120 ASSERTX" : "T120 ASSERT",
                  expr != nullptr ? expr : "", file != nullptr ? file : "", line);
    t120_trace_write(T120_DIAG_ERROR, text);
}

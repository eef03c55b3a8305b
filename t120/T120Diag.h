// Diagnostics of the T.120 codecs. The conference reader installs nothing
// and its codecs stay silent; rvntool installs its trace, which then gets
// the failed-check lines and the packets' error and function lines.
#pragma once

#include <cstdint>

struct T120_Trace_Hooks {
    bool (*is_enabled)(uint32_t level);
    void (*write)(uint32_t level, const char* text);
};

// Null removes the hooks. The hooks object must live as long as they are set.
void t120_set_trace_hooks(const T120_Trace_Hooks* hooks);
// True when hooks are set and the level is on; test it before formatting.
bool t120_trace_enabled(uint32_t level);
void t120_trace_write(uint32_t level, const char* text);

constexpr uint32_t T120_DIAG_ERROR = 0;
constexpr uint32_t T120_DIAG_INFO = 20;
constexpr uint32_t T120_DIAG_FUNC = 23;

// "T120 ASSERT <expr> at file <file>, line <n>" (or "T120 ASSERTX ..." for
// a check that raises 111 next) at the error level.
void t120_assert_trace(bool raising, const char* expr, const char* file, int line);

#define T120_CHECK_TRACE(expr_text) t120_assert_trace(false, expr_text, __FILE__, __LINE__)

// The audio engine library's trace gate and the trace statements that
// honour it.
#pragma once

#include <atomic>
#include <cstdint>

#include "toolkit/CmTrace.h"

// Trace gate set by SetAudioEngineTraceLevel: optional engine traces are
// written while it is 0 or more, detail traces only above higher thresholds.
extern std::atomic<int32_t> g_AETraceLevel;

inline int32_t TrvAeTraceLevel()
{
    return g_AETraceLevel.load(std::memory_order_relaxed);
}

// A line written only while the engine's trace gate is open (level >= 0).
#define TRVAE_TRACE(level, str)                  \
    do {                                         \
        if (TrvAeTraceLevel() >= 0)              \
            CM_T120TRACE(level, str);            \
    } while (0)

// A detail line written only above the given engine trace level.
#define TRVAE_TRACE_ABOVE(threshold, level, str) \
    do {                                         \
        if (TrvAeTraceLevel() > (threshold))     \
            CM_T120TRACE(level, str);            \
    } while (0)

// An assertion whose guard is computed apart from the expression it names,
// where the named form would do pointer arithmetic outside a buffer.
#define TRVAE_ASSERTE_RETURN_NAMED(cond, text, rv)                                              \
    do {                                                                                        \
        if (!(cond)) {                                                                          \
            CM_ERROR_TRACE(CM_SOURCE_FILE_NAME << ":" << __LINE__ << " Assert failed: " << text); \
            return rv;                                                                          \
        }                                                                                       \
    } while (0)

// The library's process-wide state and its trace gate.
#include "audio/engine/TrvAudioEngine.h"

#include "audio/engine/TrvAeTrace.h"

std::atomic<int32_t> g_AETraceLevel{0};
std::atomic<int32_t> g_AEInstNum{0};
std::atomic<bool> g_bHasLoadThreadManager{false};
std::atomic<bool> g_bNeedCallCleanup{false};

void SetAudioEngineTraceLevel(int level)
{
    g_AETraceLevel.store(level);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "SetAudioEngineTraceLevel = " << level);
}

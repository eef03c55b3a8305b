// The audio engine library's trace gate.
#include "audio/engine/TrvAudioEngine.h"

#include "audio/engine/TrvAeTrace.h"

std::atomic<int32_t> g_AETraceLevel{0};

void SetAudioEngineTraceLevel(int level)
{
    g_AETraceLevel.store(level);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "SetAudioEngineTraceLevel = " << level);
}

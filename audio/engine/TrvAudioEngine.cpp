// The library's engine entry points and its process-wide state.
#include "audio/engine/TrvAudioEngine.h"

#include "audio/engine/TrvAeTrace.h"
#include "toolkit/CmThreadManager.h"

std::atomic<int32_t> g_AETraceLevel{0};
std::atomic<int32_t> g_AEInstNum{0};
std::atomic<bool> g_bHasLoadThreadManager{false};
std::atomic<bool> g_bNeedCallCleanup{false};

int CreateAudioEngineInst(ITrvAudioEngine** audioEngine)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "create an AudioEngine");
    CM_ASSERTE_RETURN(audioEngine, TRVAE_ERROR_MISSING);
    // The engine object is not part of this library yet: no engine can be made.
    *audioEngine = nullptr;
    TRVAE_ASSERTE_RETURN_NAMED(*audioEngine, "audioEngine", TRVAE_ERROR_MISSING);
    g_AEInstNum.fetch_add(1);
    return TRVAE_SUCCESS;
}

int DeleteAudioEngineInst(ITrvAudioEngine* audioEngine)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "destroy an AudioEngine");
    const bool bHadEngine = audioEngine != nullptr;
    delete audioEngine;
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "destroy an AudioEngine, g_AEInstNum:" << g_AEInstNum.load()
                                         << ", g_bNeedCallCleanup:" << (int)g_bNeedCallCleanup.load());
    // A null pointer made nothing, so nothing is counted down.
    if (!bHadEngine)
        return TRVAE_SUCCESS;
    int32_t nCount = g_AEInstNum.load();
    while (nCount > 0 && !g_AEInstNum.compare_exchange_weak(nCount, nCount - 1)) {
    }
    if (nCount <= 1 && g_bNeedCallCleanup.load() && g_bHasLoadThreadManager.load())
        CCmThreadManager::CleanupOnlyOne();
    return TRVAE_SUCCESS;
}

void SetAudioEngineTraceLevel(int level)
{
    g_AETraceLevel.store(level);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "SetAudioEngineTraceLevel = " << level);
}

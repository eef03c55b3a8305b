// The four video-engine entry points the converter calls, gathered in one
// table so that the tests can run the converter over a transcoder of their
// own.
#pragma once

#include <cstdint>

#include "video/engine/MvxTranscoder.h"

struct CVideoEngineApi
{
    int32_t (*pfnInit)(uint32_t flags);
    int32_t (*pfnUninit)();
    int32_t (*pfnSetTraceSink)(IMvxTraceSink* sink);
    int32_t (*pfnCreateEngine)(IMvxTranscoderEngine** ppEngine);
};

// The table in use: the video engine's own entry points unless a test
// installed others.
const CVideoEngineApi& GetVideoEngineApi();
// Installs api (copied); null restores the engine's own entry points.
void SetVideoEngineApi(const CVideoEngineApi* api);

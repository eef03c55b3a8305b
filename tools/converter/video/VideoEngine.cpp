// The converter's entry-point table, defaulting to the video engine.
#include "tools/converter/video/VideoEngine.h"

#ifdef RVN_HAVE_VIDEO_CHANNELS
#include "video/engine/MvxClient.h"
#endif

namespace {

#ifdef RVN_HAVE_VIDEO_CHANNELS
int32_t EngineInit(uint32_t flags)
{
    return static_cast<int32_t>(MvxInit(flags));
}

int32_t EngineUninit()
{
    return static_cast<int32_t>(MvxUninit());
}

int32_t EngineSetTraceSink(IMvxTraceSink* sink)
{
    return MvxSetExternalTraceSink(sink);
}

int32_t EngineCreate(IMvxTranscoderEngine** ppEngine)
{
    return MvxCreateTrancoderEngine(ppEngine);
}
#else
// This build carries no video engine: starting it fails, and the converter
// reports that as it reports any engine that will not start.
int32_t EngineInit(uint32_t)
{
    return MVX_E_FAIL;
}

int32_t EngineUninit()
{
    return 0;
}

int32_t EngineSetTraceSink(IMvxTraceSink*)
{
    return MVX_E_FAIL;
}

int32_t EngineCreate(IMvxTranscoderEngine** ppEngine)
{
    if (ppEngine)
        *ppEngine = nullptr;
    return MVX_E_FAIL;
}
#endif

constexpr CVideoEngineApi kEngineApi = {EngineInit, EngineUninit, EngineSetTraceSink, EngineCreate};

CVideoEngineApi g_api = kEngineApi;

}  // namespace

const CVideoEngineApi& GetVideoEngineApi()
{
    return g_api;
}

void SetVideoEngineApi(const CVideoEngineApi* api)
{
    g_api = api ? *api : kEngineApi;
}

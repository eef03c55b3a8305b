// Start, stop and factories of the video engine library.
#include "video/engine/MvxClient.h"

#include <new>

#include "video/platform/MvxMutex.h"
#include "video/platform/MvxVideoRenderer.h"
#include "video/platform/MvxVideoSample.h"

namespace {

// Constructed when the library loads, so MvxInit may be called from any
// thread at any time after that.
CMvxMutex g_lockGlobal;
uint32_t g_uGlobalRef = 0;
IMvxVideoSampleAllocator* g_pMvxVideoSampleAllocator = nullptr;

const uint32_t kSharedAllocatorAlignment = 64;

} // namespace

IMvxVideoSampleAllocator* MvxSharedVideoSampleAllocator()
{
    CMvxMutexGuardT<CMvxMutex> guard(g_lockGlobal);
    return g_pMvxVideoSampleAllocator;
}

uint32_t MvxInit(uint32_t /*dwReserved*/)
{
    MVX_INFO_TRACE("MvxInit(). begin");
    CMvxMutexGuardT<CMvxMutex> guard(g_lockGlobal);
    if (g_uGlobalRef != 0) {
        ++g_uGlobalRef;
        MVX_INFO_TRACE("MvxInit(). inc ref");
        return MVX_S_OK;
    }
    IMvxVideoSampleAllocator* pAlloc = nullptr;
    uint32_t ret = CreateVideoSampleAllocator(kSharedAllocatorAlignment, &pAlloc);
    if (ret != (uint32_t)MVX_S_OK || !pAlloc) {
        if (ret == (uint32_t)MVX_S_OK)
            ret = (uint32_t)MVX_E_OUTOFMEMORY;
        MVX_ERROR_TRACE("MvxInit(), CreateVideoSampleAllocator failed! wrt = " << ret);
        return ret;
    }
    g_pMvxVideoSampleAllocator = pAlloc;
    g_uGlobalRef = 1;
    MVX_INFO_TRACE("MvxInit(). really done");
    return MVX_S_OK;
}

uint32_t MvxUninit()
{
    MVX_INFO_TRACE("MvxUninit(). begin");
    CMvxMutexGuardT<CMvxMutex> guard(g_lockGlobal);
    if (g_uGlobalRef == 0) {
        MVX_ERROR_TRACE("MvxUninit(), no MvxInit be called before!");
        return (uint32_t)MVX_E_FAIL;
    }
    if (--g_uGlobalRef > 0) {
        MVX_INFO_TRACE("MvxUninit(). dec ref");
        return MVX_S_OK;
    }
    if (g_pMvxVideoSampleAllocator) {
        g_pMvxVideoSampleAllocator->Release();
        g_pMvxVideoSampleAllocator = nullptr;
    }
    MVX_INFO_TRACE("MvxUninit(). really done");
    return MVX_S_OK;
}

int32_t MvxSetExternalTraceSink(IMvxTraceSink* pSink)
{
    CMvxTrace::instance()->SetTraceSink(pSink);
    return MVX_S_OK;
}

namespace mvx {

int32_t MvxInitThreadContext()
{
    return MVX_S_OK;
}

int32_t MvxUninitThreadContext()
{
    return MVX_S_OK;
}

int32_t MvxCreateEncodeController(IMvxEncodeController** ppEncodeController, MvxEncodeControllerType type)
{
    MVX_ASSERTE_RETURN(ppEncodeController, MVX_E_INVALIDARG);
    *ppEncodeController = CreateEncodeController(type);
    MVX_ASSERTE_RETURN((*ppEncodeController), MVX_E_OUTOFMEMORY);
    return MVX_S_OK;
}

} // namespace mvx

int32_t MvxCreateVideoCapEngine(IMvxVideoCapDevice* pVideoCapDevice, MvxVideoFormat* format,
                                IMvxVideoSampleAllocator* pVideoSampleAllocator, IMvxVideoCapEngine** ppCapEngine)
{
    MVX_ASSERTE_RETURN(ppCapEngine, MVX_E_INVALIDARG);
    if (!pVideoSampleAllocator)
        pVideoSampleAllocator = MvxSharedVideoSampleAllocator();
    return (int32_t)CreateVideoCapEngine(pVideoCapDevice, format, pVideoSampleAllocator, ppCapEngine);
}

int32_t MvxCreateEnumVideoCapDevice(IMvxEnumVideoCapDevice** ppCapEnum)
{
    MVX_ASSERTE_RETURN(ppCapEnum, MVX_E_INVALIDARG);
    return (int32_t)CreateEnumVideoCapDevice(ppCapEnum);
}

int32_t MvxCreateVideoRenderer(void* hRenderWnd, IMvxVideoRenderer** ppVideoRenderer)
{
    MVX_ASSERTE_RETURN(ppVideoRenderer, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(hRenderWnd, MVX_E_INVALIDARG);
    return (int32_t)CreateVideoRenderer(hRenderWnd, ppVideoRenderer);
}

int32_t MvxCreateWindowLessVideoRenderer(IMvxVideoRenderer** ppVideoRenderer)
{
    MVX_ASSERTE_RETURN(ppVideoRenderer, MVX_E_INVALIDARG);
    MVX_INFO_TRACE("MVXMain::MvxCreateVideoRenderer. ");
    // No window-less renderer exists on this platform: a success here would
    // leave the caller to use whatever its pointer held.
    *ppVideoRenderer = nullptr;
    return MVX_E_NOTIMPL;
}

int32_t MvxCreateVideoCapDevicesNotifier(IMvxVideoCapDeviceNotifierSink* pSink, IKbUnknown** ppVideoCapDevicesNotifier)
{
    MVX_ASSERTE_RETURN(pSink, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(ppVideoCapDevicesNotifier, MVX_E_INVALIDARG);
    return (int32_t)CreateVideoCapDevicesNotifier(pSink, ppVideoCapDevicesNotifier);
}

int32_t MvxCreatePerformanceAuditor(IMvxPerformanceAuditor** ppMvxPerformanceAuditor)
{
    MVX_ASSERTE_RETURN(ppMvxPerformanceAuditor, MVX_E_INVALIDARG);
    return CreatePerformanceAuditor(ppMvxPerformanceAuditor);
}

int32_t MvxCreateStaticPerformanceController(IMvxStaticPerformanceController** ppMvxStaticController)
{
    MVX_ASSERTE_RETURN(ppMvxStaticController, MVX_E_INVALIDARG);
    return CreateStaticPerformanceController(ppMvxStaticController);
}

int32_t MvxCreateVideoProcessing(MvxVideoType videotype, IMvxVideoSampleAllocator* pVideoSampleAllocator,
                                 IMvxVideoProcessing** ppProcessing)
{
    MVX_ASSERTE_RETURN(ppProcessing, MVX_E_INVALIDARG);
    if (!pVideoSampleAllocator)
        pVideoSampleAllocator = MvxSharedVideoSampleAllocator();
    return CreateVideoProcessing(videotype, pVideoSampleAllocator, ppProcessing);
}

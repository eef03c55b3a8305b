// The C interface of libmvxclient: starting and stopping the library and the
// factories of its objects. Every entry point stands under its plain name so
// hosts can link it or look it up with dlsym.
#pragma once

#include "video/codec/MvxEncodeParam.h"
#include "video/codec/MvxVideoProcessing.h"
#include "video/engine/MvxEncodeController.h"
#include "video/engine/MvxTranscoder.h"
#include "video/platform/MvxUnixCapPerf.h"
#include "video/platform/MvxVideoRenderer.h"
#include "video/rtp/MvxEngineInterface.h"

extern "C" {
// Counts the caller in; the first call creates the shared sample allocator.
// dwReserved is ignored.
MVX_EXPORT uint32_t MvxInit(uint32_t dwReserved);
// Counts the caller out; the last call releases the shared allocator.
// MVX_E_FAIL, with nothing changed, when no MvxInit is outstanding.
MVX_EXPORT uint32_t MvxUninit();
// Routes every engine trace line to pSink; null restores the default route.
MVX_EXPORT int32_t MvxSetExternalTraceSink(IMvxTraceSink* pSink);

MVX_EXPORT int32_t MvxCreateEngine(IMvxEngine** ppEngine);
MVX_EXPORT int32_t MvxCreateTrancoderEngine(IMvxTranscoderEngine** ppEngine);
MVX_EXPORT int32_t MvxCreateVideoCapEngine(IMvxVideoCapDevice* pVideoCapDevice, MvxVideoFormat* format,
                                           IMvxVideoSampleAllocator* pVideoSampleAllocator,
                                           IMvxVideoCapEngine** ppCapEngine);
MVX_EXPORT int32_t MvxCreateEnumVideoCapDevice(IMvxEnumVideoCapDevice** ppCapEnum);
MVX_EXPORT int32_t MvxCreateVideoRenderer(void* hRenderWnd, IMvxVideoRenderer** ppVideoRenderer);
// No window-less renderer exists here: MVX_E_NOTIMPL, with *ppVideoRenderer null.
MVX_EXPORT int32_t MvxCreateWindowLessVideoRenderer(IMvxVideoRenderer** ppVideoRenderer);
MVX_EXPORT int32_t MvxCreateVideoCapDevicesNotifier(IMvxVideoCapDeviceNotifierSink* pSink,
                                                    IKbUnknown** ppVideoCapDevicesNotifier);
MVX_EXPORT int32_t MvxCreatePerformanceAuditor(IMvxPerformanceAuditor** ppMvxPerformanceAuditor);
MVX_EXPORT int32_t MvxCreateStaticPerformanceController(IMvxStaticPerformanceController** ppMvxStaticController);
MVX_EXPORT int32_t MvxCreateVideoProcessing(MvxVideoType videotype, IMvxVideoSampleAllocator* pVideoSampleAllocator,
                                            IMvxVideoProcessing** ppProcessing);
}

namespace mvx {
// No per-thread state exists; both return MVX_S_OK.
MVX_EXPORT int32_t MvxInitThreadContext();
MVX_EXPORT int32_t MvxUninitThreadContext();
// An encode controller with one reference for the caller (every type yields
// the same controller): MVX_E_INVALIDARG for a null ppEncodeController,
// MVX_E_OUTOFMEMORY with *ppEncodeController null when none can be made.
MVX_EXPORT int32_t MvxCreateEncodeController(IMvxEncodeController** ppEncodeController,
                                             MvxEncodeControllerType type);
} // namespace mvx

// The library's shared sample allocator as it is now (null while the library
// is not started); channels and factories fall back to it.
IMvxVideoSampleAllocator* MvxSharedVideoSampleAllocator();

// Fixed answers of the capture and performance objects and their factories.
#include "video/platform/MvxUnixCapPerf.h"

#include <new>

#include "video/platform/MvxTrace.h"

// Supplies placeholder capture and performance objects that check their arguments, write trace
// lines and return fixed results without touching a device. The factories at the end share one
// template, which allocates the object, takes the caller's reference, runs Init and hands the
// pointer out only on success. The notifier keeps its sink from Init to Uninit, but the methods
// here do not call it. The performance query needs both output pointers, yet answers MVX_S_FALSE
// and leaves what they point to unwritten, so callers must not read a profile from it.
uint32_t CMvxUnixPerformanceController::QueryHostPerformanceProfile(MvxPerformanceProfileType* pType_p2p,
                                                                    MvxPerformanceProfileType* pType_svc)
{
    if (!pType_p2p || !pType_svc)
        return MVX_E_INVALIDARG;
    return MVX_S_FALSE;
}

CMvxUnixVideoCapDevicesNotifier::CMvxUnixVideoCapDevicesNotifier() : m_pSink(nullptr)
{
    // Runs before the factory calls Init, so the sink is still null during both calls.
    UpdateDevicesInfo();
    RegDeviceNotify();
}

CMvxUnixVideoCapDevicesNotifier::~CMvxUnixVideoCapDevicesNotifier()
{
    // Mirrors the set-up: the notification is withdrawn before Uninit drops the sink.
    UnRegDeviceNotify();
    Uninit();
}

int32_t CMvxUnixVideoCapDevicesNotifier::Init(IMvxVideoCapDeviceNotifierSink* pSink)
{
    MVX_INFO_TRACE("CMvxUnixVideoCapDevicesNotifier::Init()");
    m_pSink = pSink;
    return 0;
}

void CMvxUnixVideoCapDevicesNotifier::Uninit()
{
    m_pSink = nullptr;
    MVX_INFO_TRACE("CMvxUnixVideoCapDevicesNotifier::Uninit()");
}

int32_t CMvxUnixVideoCapDevicesNotifier::OnDeviceChange(MvxDeviceChangeType, uint32_t)
{
    MVX_INFO_TRACE("CMvxUnixVideoCapDevicesNotifier::OnDeviceChange()");
    return 0;
}

int32_t CMvxUnixVideoCapDevicesNotifier::RegDeviceNotify()
{
    MVX_INFO_TRACE("CMvxUnixVideoCapDevicesNotifier::RegDeviceNotify()");
    return 0;
}

int32_t CMvxUnixVideoCapDevicesNotifier::UnRegDeviceNotify()
{
    MVX_INFO_TRACE("CMvxUnixVideoCapDevicesNotifier::UnRegDeviceNotify()");
    return 0;
}

void CMvxUnixVideoCapDevicesNotifier::UpdateDevicesInfo()
{
    MVX_INFO_TRACE("CMvxUnixVideoCapDevicesNotifier::UpdateDevicesInfo()");
}

uint32_t CMvxUnixEnumVideoCapDevice::QueryInterface(const KBIID& iid, void** ppv)
{
    if (KbIsEqualIID(iid, MVXIID_IMvxEnumVideoCapDevice))
        return GetInterface(static_cast<IMvxEnumVideoCapDevice*>(this), ppv);
    return CKbUnknown::QueryInterface(iid, ppv);
}

uint32_t CMvxUnixVideoCapEngine::QueryInterface(const KBIID& iid, void** ppv)
{
    // Both identifiers are answered with the same IMvxVideoCapEngine pointer, so that interface
    // must remain usable wherever IMvxVideoProvider is asked for.
    if (KbIsEqualIID(iid, MVXIID_IMvxVideoCapEngine) || KbIsEqualIID(iid, MVXIID_IMvxVideoProvider))
        return GetInterface(static_cast<IMvxVideoCapEngine*>(this), ppv);
    return CKbUnknown::QueryInterface(iid, ppv);
}

int32_t CMvxUnixVideoCapEngine::Init(IMvxVideoCapDevice* pVideoCapDevice, video_frame_struct_* format,
                                     IMvxVideoSampleAllocator*)
{
    // The codes 1 and 2 tell a missing device from a missing format, the device being checked
    // first. Neither pointer is stored, and the allocator is ignored.
    if (!pVideoCapDevice)
        return 1;
    if (!format)
        return 2;
    return 0;
}

void CMvxUnixVideoCapEngine::Uninit()
{
    Stop();
    ClearAll();
}

uint32_t CMvxUnixVideoCapEngine::SetSink(IMvxVideoCapEngineSink* pCapEngineSink)
{
    m_pSink = pCapEngineSink;
    return MVX_S_OK;
}

namespace {

// Creation shared by the three factories: a first reference for the caller,
// and the half-made object released when its Init refuses.
template <class TObject, class TFace, class TInit>
uint32_t MvxCreateStub(TFace** ppOut, TInit init)
{
    // Checked before anything is allocated, so a null output leaves nothing to undo. On the later
    // failures *ppOut keeps its old value, and callers must go by the return code.
    if (!ppOut)
        return MVX_E_INVALIDARG;
    TObject* pObject = new (std::nothrow) TObject();
    if (!pObject)
        return MVX_E_OUTOFMEMORY;
    pObject->AddRef();
    if (init(pObject) != 0) {
        pObject->Release();
        return MVX_E_FAIL;
    }
    *ppOut = static_cast<TFace*>(pObject);
    return MVX_S_OK;
}

} // namespace

uint32_t CreateVideoCapDevicesNotifier(IMvxVideoCapDeviceNotifierSink* pSink, IKbUnknown** ppVideoCapDevicesNotifier)
{
    // Init accepts a null sink and returns 0, so creation fails only for a null output pointer or
    // lack of memory.
    return MvxCreateStub<CMvxUnixVideoCapDevicesNotifier>(
        ppVideoCapDevicesNotifier, [pSink](CMvxUnixVideoCapDevicesNotifier* p) { return p->Init(pSink); });
}

uint32_t CreateEnumVideoCapDevice(IMvxEnumVideoCapDevice** ppEnumVideoCapDevice)
{
    return MvxCreateStub<CMvxUnixEnumVideoCapDevice>(ppEnumVideoCapDevice,
                                                     [](CMvxUnixEnumVideoCapDevice* p) { return p->Init(); });
}

uint32_t CreateVideoCapEngine(IMvxVideoCapDevice* pVideoCapDevice, video_frame_struct_* format,
                              IMvxVideoSampleAllocator* pVideoSampleAllocator, IMvxVideoCapEngine** ppVideoCapEngine)
{
    // Init's own code does not reach the caller: with a null format it returns 2, the object is
    // released and the result is MVX_E_FAIL.
    return MvxCreateStub<CMvxUnixVideoCapEngine>(
        ppVideoCapEngine, [=](CMvxUnixVideoCapEngine* p) { return p->Init(pVideoCapDevice, format, pVideoSampleAllocator); });
}

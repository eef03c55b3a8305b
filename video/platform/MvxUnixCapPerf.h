// Camera capture and CPU/GPU performance objects of the Linux build: they
// capture and measure nothing, and give fixed answers so that the engine's
// factories can still hand out objects with the full interfaces.
#pragma once

#include "video/platform/KbUnknown.h"
#include "video/platform/MvxDelivererMgr.h"
#include "video/platform/MvxVideoFormat.h"

// Splits each stubbed service into an abstract interface and a Unix class that answers it with
// constants. The classes take reference counting from CKbUnknown, so objects are meant to end
// through Release and not through delete on an interface pointer. Callers that want a capture
// object go through the exported Create functions at the end, which take an out pointer for the
// result. The constants differ in kind: the auditor answers 0, the enumerator and the engine's
// start and stop answer MVX_S_FALSE, and the engine's queries answer MVX_E_NOTIMPL.
enum MvxPerformanceProfileType : int32_t
{
    Performance_Profile_Low = 0,
    Performance_Profile_Medium = 1,
    Performance_Profile_Normal = 2,
    Performance_Profile_High = 3
};

// One flag and four fixed text buffers, 4 + 4 * 256 = 1028 bytes in all. Used as a C string, a
// buffer holds at most 255 characters and the terminating zero.
struct MvxGPUDeviceInfo
{
    int32_t bSupport;
    char szVendor[256];
    char szDevice[256];
    char szDriver[256];
    char szDriverDate[256];
};

enum MvxDeviceChangeType : int32_t
{
    MVX_DEVICE_ADDED = 0,
    MVX_DEVICE_REMOVED = 1
};

// Interfaces of the caller; only stored or passed through here.
class IMvxPerformanceAuditorSink;
class IMvxVideoCapDeviceNotifierSink;
class IMvxVideoCapEngineSink;
class IMvxVideoCapDevice;
class IMvxVideoSampleAllocator;

// F4858802-53FB-4FE5-8884-222BA278B606
inline constexpr KBIID MVXIID_IMvxPerformanceAuditor =
    {0xF4858802, 0x53FB, 0x4FE5, {0x88, 0x84, 0x22, 0x2B, 0xA2, 0x78, 0xB6, 0x06}};

class IMvxPerformanceAuditor : public IKbUnknown
{
public:
    virtual uint32_t start_audit() = 0;
    virtual uint32_t stop_audit() = 0;
    virtual uint32_t SetAuditInterval(int timre_period) = 0;
    virtual void TryEncodingTopLevel(bool birstflag) = 0;
    virtual uint32_t SetMonitorThreadID(unsigned int thread_id) = 0;
    virtual uint32_t SetPerformanceAuditorSink(IMvxPerformanceAuditorSink* pSink) = 0;

protected:
    // Protected, so deleting through an interface pointer does not compile; a holder gives its
    // reference back with Release.
    ~IMvxPerformanceAuditor() = default;
};

class IMvxStaticPerformanceController : public IKbUnknown
{
public:
    virtual uint32_t QueryHostPerformanceProfile(MvxPerformanceProfileType* pType_p2p,
                                                 MvxPerformanceProfileType* pType_svc) = 0;
    virtual void GetCpuProducttype(char*& p, int& WF) = 0;
    virtual uint32_t SetVideoSessionMode(unsigned int session_mode) = 0;
    virtual uint32_t GetCpuCoreNum() = 0;
    virtual uint32_t GetGPUDeviceInfo(MvxGPUDeviceInfo& pInfo) = 0;

protected:
    ~IMvxStaticPerformanceController() = default;
};

// 38420FC4-3348-456E-BB1B-EE750E40E2B2
inline constexpr KBIID MVXIID_IMvxEnumVideoCapDevice =
    {0x38420FC4, 0x3348, 0x456E, {0xBB, 0x1B, 0xEE, 0x75, 0x0E, 0x40, 0xE2, 0xB2}};

class IMvxEnumVideoCapDevice : public IKbUnknown
{
public:
    virtual uint32_t Next(IMvxVideoCapDevice** ppDevice) = 0;
    virtual uint32_t Skip(uint32_t cDevices) = 0;
    virtual uint32_t Reset() = 0;

protected:
    ~IMvxEnumVideoCapDevice() = default;
};

// FA9C6970-1503-4329-8B53-40123347898E
inline constexpr KBIID MVXIID_IMvxVideoCapEngine =
    {0xFA9C6970, 0x1503, 0x4329, {0x8B, 0x53, 0x40, 0x12, 0x33, 0x47, 0x89, 0x8E}};

class IMvxVideoCapEngine : public IMvxVideoProvider
{
public:
    virtual uint32_t SetSink(IMvxVideoCapEngineSink* pCapEngineSink) = 0;
    virtual uint32_t Start(bool sync) = 0;
    virtual uint32_t Stop() = 0;
    virtual uint32_t GetOutputVideoFormat(video_frame_struct_* pFormat) = 0;
    virtual uint32_t IsCurrentDevice(void* deviceUniqueName) = 0;
    virtual uint32_t CanShowProperties() = 0;
    virtual uint32_t ShowProperties(char* szTitle, int iLen, void* hParent) = 0;

protected:
    ~IMvxVideoCapEngine() = default;
};

// Accepts the whole audit sequence, start, interval, thread, sink and stop, in any order, because
// no call changes any state. The sink passed in is dropped, so it is not called back from here.
class Dynamic_performance_audit_Unix : public IMvxPerformanceAuditor, public CKbUnknown
{
public:
    // Both bases take part in reference counting. Forwarding here makes a call through either of
    // them reach the one count kept by CKbUnknown.
    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override { return CKbUnknown::QueryInterface(iid, ppv); }

    uint32_t start_audit() override { return 0; }
    uint32_t stop_audit() override { return 0; }
    uint32_t SetAuditInterval(int) override { return 0; }
    void TryEncodingTopLevel(bool) override {}
    uint32_t SetMonitorThreadID(unsigned int) override { return 0; }
    uint32_t SetPerformanceAuditorSink(IMvxPerformanceAuditorSink*) override { return 0; }
};

class CMvxUnixPerformanceController : public IMvxStaticPerformanceController, public CKbUnknown
{
public:
    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override { return CKbUnknown::QueryInterface(iid, ppv); }

    uint32_t QueryHostPerformanceProfile(MvxPerformanceProfileType* pType_p2p,
                                         MvxPerformanceProfileType* pType_svc) override;
    // Neither reference is written. A caller has to give both variables a value first, or it reads
    // whatever they held before.
    void GetCpuProducttype(char*&, int&) override {}
    // The mode is dropped and the answer is the constant 1, while the auditor's setters answer 0;
    // a result test written for one does not fit the other.
    uint32_t SetVideoSessionMode(unsigned int) override { return 1; }
    // One core is reported whatever the machine has, so work divided by this number stays in a
    // single part.
    uint32_t GetCpuCoreNum() override { return 1; }
    // The structure is left as the caller passed it; its fields carry no answer when MVX_S_FALSE
    // comes back.
    uint32_t GetGPUDeviceInfo(MvxGPUDeviceInfo&) override { return MVX_S_FALSE; }

private:
    // No architecture is ever detected, so no profile is ever answered.
    [[maybe_unused]] int32_t m_lSysArchitecture = 0;
};

// Has no interface of its own beside CKbUnknown, which is why its factory below hands it out as a
// plain IKbUnknown.
class CMvxUnixVideoCapDevicesNotifier : public CKbUnknown
{
public:
    CMvxUnixVideoCapDevicesNotifier();
    ~CMvxUnixVideoCapDevicesNotifier() override;

    int32_t Init(IMvxVideoCapDeviceNotifierSink* pSink);
    void Uninit();
    int32_t OnDeviceChange(MvxDeviceChangeType nEventType, uint32_t ulData);
    int32_t RegDeviceNotify();
    int32_t UnRegDeviceNotify();
    void UpdateDevicesInfo();

private:
    // Raw pointer without an initialiser here, unlike the engine's fields below, so its first
    // value has to come from the constructor.
    IMvxVideoCapDeviceNotifierSink* m_pSink;
};

class CMvxUnixEnumVideoCapDevice : public CKbUnknown, public IMvxEnumVideoCapDevice
{
public:
    // Uninit does nothing, so an explicit Uninit before the last Release is harmless and the order
    // of the two does not matter.
    ~CMvxUnixEnumVideoCapDevice() override { Uninit(); }

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    // Declared with a body of its own, where the two performance classes simply forward the lookup
    // to CKbUnknown.
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override;

    int32_t Init() { return 0; }
    int32_t Uninit() { return 0; }

    // There is no device to hand out; the out pointer is not written.
    uint32_t Next(IMvxVideoCapDevice**) override { return MVX_S_FALSE; }
    // No position is kept: Skip and Reset give the same answer as Next, whatever the count and
    // however often they are called.
    uint32_t Skip(uint32_t) override { return MVX_S_FALSE; }
    uint32_t Reset() override { return MVX_S_FALSE; }
};

class CMvxUnixVideoCapEngine : public CKbUnknown, public CDelivererMgr, public IMvxVideoCapEngine
{
public:
    CMvxUnixVideoCapEngine() = default;
    // Runs also when Init was not called or refused its arguments, so Uninit has to cope with the
    // default field values and with being called a second time.
    ~CMvxUnixVideoCapEngine() override { Uninit(); }

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override;

    // 1 without a device, 2 without a format, else 0; nothing is kept.
    int32_t Init(IMvxVideoCapDevice* pVideoCapDevice, video_frame_struct_* format,
                 IMvxVideoSampleAllocator* pVideoSampleAllocator);
    void Uninit();

    uint32_t SetSink(IMvxVideoCapEngineSink* pCapEngineSink) override;
    // Start and Stop answer MVX_S_FALSE and not MVX_E_NOTIMPL like the queries below, so a caller
    // can tell "nothing happened" from "not offered".
    uint32_t Start(bool) override { return MVX_S_FALSE; }
    uint32_t Stop() override { return MVX_S_FALSE; }
    // The format record is not filled in, so the caller must look at the result before using it.
    uint32_t GetOutputVideoFormat(video_frame_struct_*) override { return MVX_E_NOTIMPL; }
    // Answered here without passing the deliverer on to the CDelivererMgr base, so this call
    // registers nobody for frames.
    uint32_t AppendVideoDeliverer(IMvxVideoDeliverer*) override { return MVX_E_NOTIMPL; }
    uint32_t RemoveVideoDeliverer(IMvxVideoDeliverer*) override { return MVX_E_NOTIMPL; }
    uint32_t EnumVideoDeliverer(LPENUMVIDEODELIVERERCALLBACK, void*) override { return MVX_E_NOTIMPL; }
    uint32_t IsCurrentDevice(void*) override { return MVX_E_NOTIMPL; }
    uint32_t CanShowProperties() override { return MVX_E_NOTIMPL; }
    uint32_t ShowProperties(char*, int, void*) override { return MVX_E_NOTIMPL; }

    // The buffer and format are not touched; the frame is refused with -1 and stays the caller's.
    int32_t FrameDataIndication(unsigned char*, int32_t, video_frame_struct_*) { return -1; }
    // The status is dropped, so m_captureStatus keeps its value.
    void UpdateCaptureStatus(unsigned char) {}
    void AsyncStart() {}

private:
    friend struct CMvxUnixVideoCapEngineTestPeer;

    // Only the sink is ever set; there is no capture behind this engine.
    IMvxVideoCapDevice* m_pVideoCapObject = nullptr;
    IMvxVideoCapEngineSink* m_pSink = nullptr;
    unsigned char m_captureStatus = 0;
    IMvxVideoSampleAllocator* m_pVideoSampleAllocator = nullptr;
};

MVX_EXPORT uint32_t CreateVideoCapDevicesNotifier(IMvxVideoCapDeviceNotifierSink* pSink,
                                                  IKbUnknown** ppVideoCapDevicesNotifier);
MVX_EXPORT uint32_t CreateEnumVideoCapDevice(IMvxEnumVideoCapDevice** ppEnumVideoCapDevice);
// Takes the same three arguments as the engine's Init, followed by the out pointer.
MVX_EXPORT uint32_t CreateVideoCapEngine(IMvxVideoCapDevice* pVideoCapDevice, video_frame_struct_* format,
                                         IMvxVideoSampleAllocator* pVideoSampleAllocator,
                                         IMvxVideoCapEngine** ppVideoCapEngine);

// Capture and performance objects: factories, their refusals and the fixed
// answers of every operation.
#include "video/platform/MvxUnixCapPerf.h"

#include <gtest/gtest.h>

#include <cstring>

#include "video/platform/tests/MvxTraceRecorder.h"

// Reads what the engine keeps.
struct CMvxUnixVideoCapEngineTestPeer
{
    // Hands out the stored pointer itself, so a test can compare it by value without the engine
    // having to call the sink.
    static IMvxVideoCapEngineSink* Sink(const CMvxUnixVideoCapEngine& aEngine) { return aEngine.m_pSink; }
};

namespace {

// Stand-ins for caller objects that are only passed through.
IMvxVideoCapDevice* const kDevice = reinterpret_cast<IMvxVideoCapDevice*>(0x1000);
// Neither address has an object behind it, so the tests may compare these pointers but must not
// call through them. The two values differ, which keeps a device from passing for a sink.
IMvxVideoCapEngineSink* const kEngineSink = reinterpret_cast<IMvxVideoCapEngineSink*>(0x2000);

TEST(MvxUnixCapPerf, CaptureEngineFactoryChecksDeviceAndFormat)
{
    video_frame_struct_ format = {MvxI420, 320, 240, 15.0f, 0};
    // Device and format are good here, so the refusal can only come from the null out pointer.
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_INVALIDARG), CreateVideoCapEngine(kDevice, &format, nullptr, nullptr));

    // The made-up start value shows that a refused creation leaves the caller's pointer as it was.
    // A null start could not tell "untouched" from "cleared".
    IMvxVideoCapEngine* pEngine = reinterpret_cast<IMvxVideoCapEngine*>(0x3000);
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_FAIL), CreateVideoCapEngine(kDevice, nullptr, nullptr, &pEngine));
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_FAIL), CreateVideoCapEngine(nullptr, &format, nullptr, &pEngine));
    EXPECT_EQ(reinterpret_cast<IMvxVideoCapEngine*>(0x3000), pEngine);

    // The null third argument is accepted. On success the caller owns exactly one reference, which
    // the last Release of this test confirms by returning 0.
    ASSERT_EQ(static_cast<uint32_t>(MVX_S_OK), CreateVideoCapEngine(kDevice, &format, nullptr, &pEngine));
    EXPECT_EQ(static_cast<uint32_t>(MVX_S_OK), pEngine->SetSink(kEngineSink));
    EXPECT_EQ(kEngineSink, CMvxUnixVideoCapEngineTestPeer::Sink(*static_cast<CMvxUnixVideoCapEngine*>(pEngine)));
    // Start and Stop answer MVX_S_FALSE, not MVX_S_OK, so a caller that compares with MVX_S_OK
    // takes the other branch.
    EXPECT_EQ(static_cast<uint32_t>(MVX_S_FALSE), pEngine->Start(true));
    EXPECT_EQ(static_cast<uint32_t>(MVX_S_FALSE), pEngine->Stop());

    // The type differs from the MvxI420 given to the factory, so a call that filled in the
    // engine's format despite its refusal would be noticed.
    video_frame_struct_ out = {MvxRGB24, 1, 2, 3.0f, 4};
    char title[8] = "x";
    const uint32_t kNotImpl = static_cast<uint32_t>(MVX_E_NOTIMPL);
    EXPECT_EQ(kNotImpl, pEngine->GetOutputVideoFormat(&out));
    EXPECT_EQ(MvxRGB24, out.video_type);
    EXPECT_EQ(kNotImpl, pEngine->AppendVideoDeliverer(nullptr));
    EXPECT_EQ(kNotImpl, pEngine->RemoveVideoDeliverer(nullptr));
    EXPECT_EQ(kNotImpl, pEngine->EnumVideoDeliverer(nullptr, nullptr));
    EXPECT_EQ(kNotImpl, pEngine->IsCurrentDevice(nullptr));
    EXPECT_EQ(kNotImpl, pEngine->CanShowProperties());
    EXPECT_EQ(kNotImpl, pEngine->ShowProperties(title, 8, nullptr));
    // AppendVideoDeliverer was refused above, so the engine still has no deliverer at this point.
    EXPECT_FALSE(static_cast<CMvxUnixVideoCapEngine*>(pEngine)->HasDeliverer());
    EXPECT_EQ(-1, static_cast<CMvxUnixVideoCapEngine*>(pEngine)->FrameDataIndication(nullptr, 0, &format));

    // Both identifiers give the engine face; others fall to the root.
    for (const KBIID* iid : {&MVXIID_IMvxVideoCapEngine, &MVXIID_IMvxVideoProvider}) {
        void* pv = nullptr;
        ASSERT_EQ(static_cast<uint32_t>(MVX_S_OK), pEngine->QueryInterface(*iid, &pv));
        EXPECT_EQ(static_cast<void*>(pEngine), pv);
        // A successful query adds a reference. Without this Release the count would not reach 0 at
        // the end of the test.
        pEngine->Release();
    }
    // Starts non-null so that the check below proves a failed query clears the out pointer, unlike
    // a failed factory call, which leaves it alone.
    void* pv = &out;
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_NOINTERFACE), pEngine->QueryInterface(MVXIID_IMvxEnumVideoCapDevice, &pv));
    EXPECT_EQ(nullptr, pv);

    EXPECT_EQ(0u, pEngine->Release());
}

TEST(MvxUnixCapPerf, EnumeratorHasNoDevice)
{
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_INVALIDARG), CreateEnumVideoCapDevice(nullptr));
    IMvxEnumVideoCapDevice* pEnum = nullptr;
    ASSERT_EQ(static_cast<uint32_t>(MVX_S_OK), CreateEnumVideoCapDevice(&pEnum));

    // Next must not write when it has nothing to give; the preset value would reveal a write, even
    // one of null.
    IMvxVideoCapDevice* pDevice = kDevice;
    EXPECT_EQ(static_cast<uint32_t>(MVX_S_FALSE), pEnum->Next(&pDevice));
    EXPECT_EQ(kDevice, pDevice);
    EXPECT_EQ(static_cast<uint32_t>(MVX_S_FALSE), pEnum->Skip(1));
    EXPECT_EQ(static_cast<uint32_t>(MVX_S_FALSE), pEnum->Reset());

    void* pv = nullptr;
    ASSERT_EQ(static_cast<uint32_t>(MVX_S_OK), pEnum->QueryInterface(MVXIID_IMvxEnumVideoCapDevice, &pv));
    EXPECT_EQ(static_cast<void*>(pEnum), pv);
    pEnum->Release();
    ASSERT_EQ(static_cast<uint32_t>(MVX_S_OK), pEnum->QueryInterface(KBIID_IKbUnknown, &pv));
    // The void pointer was obtained for KBIID_IKbUnknown, so it is cast back to that type and no
    // other before the reference is dropped.
    static_cast<IKbUnknown*>(pv)->Release();
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_NOINTERFACE), pEnum->QueryInterface(MVXIID_IMvxVideoCapEngine, &pv));
    EXPECT_EQ(0u, pEnum->Release());
}

TEST(MvxUnixCapPerf, NotifierTracesItsLifecycle)
{
    // Has to exist before the notifier, because the first three expected lines are written while
    // the factory runs.
    RecordingTraceSink sink;
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_INVALIDARG), CreateVideoCapDevicesNotifier(nullptr, nullptr));
    IKbUnknown* pNotifier = nullptr;
    ASSERT_EQ(static_cast<uint32_t>(MVX_S_OK), CreateVideoCapDevicesNotifier(nullptr, &pNotifier));
    // The downcast takes two steps because the factory returns the IKbUnknown that belongs to the
    // CKbUnknown base; the cast has to follow the same path back.
    EXPECT_EQ(0, static_cast<CMvxUnixVideoCapDevicesNotifier*>(static_cast<CKbUnknown*>(pNotifier))
                     ->OnDeviceChange(MVX_DEVICE_ADDED, 0));
    EXPECT_EQ(0u, pNotifier->Release());

    // The order is part of the check. Creation writes the first three lines, with Init() after the
    // two steps before it, the direct call writes the fourth, and the final Release writes the
    // last two.
    const char* const kExpected[] = {
        "MVX Info: CMvxUnixVideoCapDevicesNotifier::UpdateDevicesInfo()",
        "MVX Info: CMvxUnixVideoCapDevicesNotifier::RegDeviceNotify()",
        "MVX Info: CMvxUnixVideoCapDevicesNotifier::Init()",
        "MVX Info: CMvxUnixVideoCapDevicesNotifier::OnDeviceChange()",
        "MVX Info: CMvxUnixVideoCapDevicesNotifier::UnRegDeviceNotify()",
        "MVX Info: CMvxUnixVideoCapDevicesNotifier::Uninit()",
    };
    std::vector<RecordingTraceSink::Line> lines = sink.Matching("CMvxUnixVideoCapDevicesNotifier::");
    // Must stop the test on a mismatch, since the loop indexes kExpected by the number of recorded
    // lines.
    ASSERT_EQ(std::size(kExpected), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(std::string::npos, lines[i].text.find(kExpected[i])) << lines[i].text;
        EXPECT_EQ(static_cast<uint32_t>(MVX_TRACE_LEVEL_INFO), lines[i].level);
    }
}

TEST(MvxUnixCapPerf, PerformanceObjectsGiveFixedAnswers)
{
    // A new object starts with no reference: AddRef takes the first one, and the matching Release
    // therefore returns 0. The controller below follows the same rule.
    auto* pAuditor = new Dynamic_performance_audit_Unix();
    pAuditor->AddRef();
    EXPECT_EQ(0u, pAuditor->start_audit());
    EXPECT_EQ(0u, pAuditor->stop_audit());
    EXPECT_EQ(0u, pAuditor->SetAuditInterval(100));
    EXPECT_EQ(0u, pAuditor->SetMonitorThreadID(7));
    EXPECT_EQ(0u, pAuditor->SetPerformanceAuditorSink(nullptr));
    pAuditor->TryEncodingTopLevel(true);
    void* pv = nullptr;
    // The auditor does not answer even to the identifier of its own kind, so callers cannot reach
    // it through QueryInterface.
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_NOINTERFACE), pAuditor->QueryInterface(MVXIID_IMvxPerformanceAuditor, &pv));
    EXPECT_EQ(0u, pAuditor->Release());

    auto* pController = new CMvxUnixPerformanceController();
    pController->AddRef();
    // Two different start values, so that a write to either one, or a swap, would show after the
    // MVX_S_FALSE answer.
    MvxPerformanceProfileType p2p = Performance_Profile_High, svc = Performance_Profile_Low;
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_INVALIDARG), pController->QueryHostPerformanceProfile(nullptr, &svc));
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_INVALIDARG), pController->QueryHostPerformanceProfile(&p2p, nullptr));
    EXPECT_EQ(static_cast<uint32_t>(MVX_S_FALSE), pController->QueryHostPerformanceProfile(&p2p, &svc));
    EXPECT_EQ(Performance_Profile_High, p2p);
    EXPECT_EQ(Performance_Profile_Low, svc);

    char text[] = "cpu";
    char* p = text;
    int wf = 42;
    pController->GetCpuProducttype(p, wf);
    EXPECT_EQ(text, p);
    EXPECT_EQ(42, wf);
    EXPECT_EQ(1u, pController->SetVideoSessionMode(2));
    EXPECT_EQ(1u, pController->GetCpuCoreNum());
    MvxGPUDeviceInfo info;
    // Fills every byte with a pattern. If the call writes nothing, the four bytes of bSupport
    // still read 0x5A5A5A5A, which neither a zero nor a one could imitate.
    memset(&info, 0x5A, sizeof(info));
    EXPECT_EQ(static_cast<uint32_t>(MVX_S_FALSE), pController->GetGPUDeviceInfo(info));
    EXPECT_EQ(0x5A5A5A5A, info.bSupport);
    EXPECT_EQ(0u, pController->Release());
}

} // namespace

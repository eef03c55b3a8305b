// The library's start/stop counting and the argument checks of its factories.
#include <gtest/gtest.h>

#include "video/codec/tests/CodecTestUtil.h"
#include "video/engine/MvxClient.h"

namespace {

// The count belongs to the process, so this test needs it to be zero at the start, and every test
// has to pair its MvxInit calls with as many MvxUninit calls.
TEST(MvxClient, InitAndUninitCountUnderOneLock)
{
    EXPECT_EQ((uint32_t)MVX_E_FAIL, MvxUninit()) << "no MvxInit outstanding";
    EXPECT_EQ(nullptr, MvxSharedVideoSampleAllocator());

    ASSERT_EQ((uint32_t)MVX_S_OK, MvxInit(0));
    IMvxVideoSampleAllocator* first = MvxSharedVideoSampleAllocator();
    ASSERT_NE(nullptr, first);
    ASSERT_EQ((uint32_t)MVX_S_OK, MvxInit(7)) << "the argument is ignored";
    EXPECT_EQ(first, MvxSharedVideoSampleAllocator()) << "a second MvxInit only counts";

    EXPECT_EQ((uint32_t)MVX_S_OK, MvxUninit());
    EXPECT_EQ(first, MvxSharedVideoSampleAllocator()) << "still one caller in";
    // The second MvxUninit matches the second of two MvxInit calls, so the count reaches zero and
    // the shared allocator is gone.
    EXPECT_EQ((uint32_t)MVX_S_OK, MvxUninit());
    EXPECT_EQ(nullptr, MvxSharedVideoSampleAllocator());
    EXPECT_EQ((uint32_t)MVX_E_FAIL, MvxUninit()) << "an extra MvxUninit fails cleanly";

    // Started again, the library makes a new allocator.
    ASSERT_EQ((uint32_t)MVX_S_OK, MvxInit(0));
    // Checked only for being non-null: a new allocator may be given the address of the old one, so
    // comparing it with first would prove nothing.
    EXPECT_NE(nullptr, MvxSharedVideoSampleAllocator());
    EXPECT_EQ((uint32_t)MVX_S_OK, MvxUninit());
}

TEST(MvxClient, FactoriesRefuseNullArgumentsWithTheirAssertion)
{
    RecordingTraceSink trace;
    struct Case
    {
        const char* expr;
        // Lambdas without captures convert to plain function pointers, so factories of different
        // signatures fit one table.
        int32_t (*call)();
    } cases[] = {
        {"(ppEngine)", [] { return MvxCreateEngine(nullptr); }},
        {"(ppEngine)", [] { return MvxCreateTrancoderEngine(nullptr); }},
        {"(ppCapEngine)", [] { return MvxCreateVideoCapEngine(nullptr, nullptr, nullptr, nullptr); }},
        {"(ppCapEnum)", [] { return MvxCreateEnumVideoCapDevice(nullptr); }},
        {"(ppVideoRenderer)", [] { return MvxCreateVideoRenderer(nullptr, nullptr); }},
        {"(ppVideoRenderer)", [] { return MvxCreateWindowLessVideoRenderer(nullptr); }},
        {"(pSink)", [] { return MvxCreateVideoCapDevicesNotifier(nullptr, nullptr); }},
        {"(ppMvxPerformanceAuditor)", [] { return MvxCreatePerformanceAuditor(nullptr); }},
        {"(ppMvxStaticController)", [] { return MvxCreateStaticPerformanceController(nullptr); }},
        {"(ppProcessing)", [] { return MvxCreateVideoProcessing(MvxI420, nullptr, nullptr); }},
        {"(ppEncodeController)", [] { return mvx::MvxCreateEncodeController(nullptr, EncodeController_V10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        // The refusal and its trace are checked separately, since a host sees the return value and
        // the sink sees the expression that failed.
        EXPECT_EQ(MVX_E_INVALIDARG, c.call());
        EXPECT_TRUE(trace.Contains(std::string(" Assert failed: ") + c.expr));
    }
    // Both renderer arguments null: only the out pointer is reported.
    RecordingTraceSink renderer;
    // A second sink is installed for this call, so lines from the table above cannot affect the
    // check that the window argument is not mentioned.
    EXPECT_EQ(MVX_E_INVALIDARG, MvxCreateVideoRenderer(nullptr, nullptr));
    EXPECT_FALSE(renderer.Contains("(hRenderWnd)"));
}

TEST(MvxClient, WindowLessRendererIsNotOffered)
{
    // No window-less renderer exists here: the call says so and leaves the
    // caller no stale pointer to use.
    IMvxVideoRenderer* out = reinterpret_cast<IMvxVideoRenderer*>(0x1234);
    // The out pointer starts as a non-null marker, so the null found afterwards must have been
    // written by the call.
    EXPECT_EQ(MVX_E_NOTIMPL, MvxCreateWindowLessVideoRenderer(&out));
    EXPECT_EQ(nullptr, out);
}

TEST(MvxClient, ThreadContextAndTraceSink)
{
    EXPECT_EQ(MVX_S_OK, mvx::MvxInitThreadContext());
    EXPECT_EQ(MVX_S_OK, mvx::MvxUninitThreadContext());

    RecordingTraceSink before; // installs itself, like a host's sink
    RecordingTraceSink mine;
    EXPECT_EQ(MVX_S_OK, MvxSetExternalTraceSink(&mine));
    // Called only for the trace line that its refused null argument produces, so the result is not
    // looked at.
    MvxCreateEngine(nullptr);
    EXPECT_TRUE(mine.Contains("(ppEngine)"));
    // Takes the sink out again while it still exists, since mine is a local object.
    EXPECT_EQ(MVX_S_OK, MvxSetExternalTraceSink(nullptr));
}

TEST(MvxClient, ProcessingAndPerformanceFactories)
{
    ASSERT_EQ((uint32_t)MVX_S_OK, MvxInit(0));
    IMvxStaticPerformanceController* controller = nullptr;
    ASSERT_EQ(MVX_S_OK, MvxCreateStaticPerformanceController(&controller));
    ASSERT_NE(nullptr, controller);
    // The factory's reference belongs to the caller. Both objects are released before the closing
    // MvxUninit, so neither outlives the library's started state.
    controller->Release();
    IMvxPerformanceAuditor* auditor = nullptr;
    ASSERT_EQ(MVX_S_OK, MvxCreatePerformanceAuditor(&auditor));
    ASSERT_NE(nullptr, auditor);
    auditor->Release();
    EXPECT_EQ((uint32_t)MVX_S_OK, MvxUninit());
}

} // namespace

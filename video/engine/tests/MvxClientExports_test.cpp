// libmvxclient.so as a host loads it: every name the engine's interface
// gives the library to export is there under that name (mangled for C++),
// from a list kept here and not read from the version script, so a map
// changed along with the code does not hide a name that left it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/TestLibraryExports.h"

namespace {

void ExpectExported(const std::vector<const char*>& names)
{
    const CTestExports found = TestFindExports(std::string(REAL_MODULE_DIR) + "libmvxclient.so", names);
    ASSERT_EQ(found.strLoadError, "");
    EXPECT_EQ(found.missing, std::vector<std::string>{});
}

TEST(MvxClientExports, EntryPointsAndModuleFunctions)
{
    ExpectExported({
        "MvxInit", "MvxUninit", "MvxSetExternalTraceSink", "MvxCreateTrancoderEngine", "MvxCreateVideoProcessing",
        // The X11 renderer's module functions.
        "X11RenderInitialize", "X11RenderUninitialize", "X11RenderHeartBeat", "X11RenderTimerProc",
        "X11RenderPaintProc", "IsSupportXvideo", "AddDisplayRef", "DecDisplayRef", "OnTimerProc",
        "OnRenderTimerProc", "OnRenderPaintProc", "XErrorShm", "XErrorRender",
        // The RTP library's and the transport's factories.
        "CreateMvxRTPSession", "DestroyMvxRTPSession", "CreateMvxRTCPStack", "DestroyMvxRTCPStack",
        "MvxCreateClientRtcpController", "MvxCreateRtpMonitorManager", "MvxDestroyRtpMonitorManager",
        "MvxCreateRtpMonitor", "MvxDestroyRtpMonitor",
        // IMvxCongestControlManger::CreateInstance(IMvxCongestControl*&, IMvxCongestControlSink*, unsigned int,
        // unsigned int, unsigned int) and DestroyInstance(IMvxCongestControl*&)
        "_ZN24IMvxCongestControlManger14CreateInstanceERP18IMvxCongestControlP22IMvxCongestControlSinkjjj",
        "_ZN24IMvxCongestControlManger15DestroyInstanceERP18IMvxCongestControl",
        // IMvxSendingControl::CreateSendingController()
        "_ZN18IMvxSendingControl23CreateSendingControllerEv",
        // CMvxEncodeParamFactory::Create(MvxSourceType), Destroy(IMvxEncodeParamGenerator*&)
        "_ZN22CMvxEncodeParamFactory6CreateE13MvxSourceType",
        "_ZN22CMvxEncodeParamFactory7DestroyERP24IMvxEncodeParamGenerator",
        // CreateVideoProcessing(MvxVideoType, IMvxVideoSampleAllocator*, IMvxVideoProcessing**)
        "_Z21CreateVideoProcessing12MvxVideoTypeP24IMvxVideoSampleAllocatorPP19IMvxVideoProcessing",
    });
}

// The timer managers' module state, by its plain names.
TEST(MvxClientExports, TimerManagerState)
{
    ExpectExported({"g_listTimerMgr", "g_lockTimerMgr"});
}

TEST(MvxClientExports, AudioClasses)
{
    ExpectExported({
        "g722_encode", "g722_decode", "g722_reset_encoder", "g722_reset_decoder",
        "_ZN10CG722CodecC1Ev", "_ZN10CG722CodecD1Ev", "_ZTV10CG722Codec",
        "_ZN13CMvxAudioPackC1Ev", "_ZN13CMvxAudioPackD1Ev", "_ZTV13CMvxAudioPack",
        // CMvxAudioPack::DoPack and DoUnPack(void*, int, tagMvxPacketParam*, void**, int&)
        "_ZN13CMvxAudioPack6DoPackEPviP17tagMvxPacketParamPS0_Ri",
        "_ZN13CMvxAudioPack8DoUnPackEPviP17tagMvxPacketParamPS0_Ri",
        // CSamplePreProcess: constructor, destructors, SetFormat(audio_sample_struct_*, audio_sample_struct_*),
        // DoProcess(void*, int, void**, int&), EstimateOutLen(unsigned int, unsigned int&), its vtable and type
        "_ZN17CSamplePreProcessC1Ev", "_ZN17CSamplePreProcessD1Ev", "_ZN17CSamplePreProcessD0Ev",
        "_ZN17CSamplePreProcess9SetFormatEP20audio_sample_struct_S1_",
        "_ZN17CSamplePreProcess9DoProcessEPviPS0_Ri",
        "_ZN17CSamplePreProcess14EstimateOutLenEjRj",
        "_ZTV17CSamplePreProcess", "_ZTI17CSamplePreProcess",
        // CtrvResample: CtrvResample(), CtrvResample(int, int), ~CtrvResample(), SetChannels(int),
        // Get_Common(int, int), SinFilterInit(float, float, int), init(int, int),
        // resample(float*, int, float*, int), resample(short*, int, short*, int)
        "_ZN12CtrvResampleC1Ev", "_ZN12CtrvResampleC1Eii", "_ZN12CtrvResampleD1Ev",
        "_ZN12CtrvResample11SetChannelsEi", "_ZN12CtrvResample10Get_CommonEii",
        "_ZN12CtrvResample13SinFilterInitEffi", "_ZN12CtrvResample4initEii",
        "_ZN12CtrvResample8resampleEPfiS0_i", "_ZN12CtrvResample8resampleEPsiS0_i",
    });
}

}  // namespace

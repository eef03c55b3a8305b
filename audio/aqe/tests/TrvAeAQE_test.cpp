// The quality engine's module graph: the results of the lifecycle in every
// state, the twelve modules in their order and keys, the links (blocks fed
// to the first module of each path reach that path's receiver), the engine
// defaults, the receivers handed over at start, and every module freed at
// unload.
#include <gtest/gtest.h>

#include <vector>

#include "audio/aqe/Buffer_Module.h"
#include "audio/aqe/TrvAeAQE.h"
#include "audio/aqe/tests/AqeModuleTestTools.h"
#include "toolkit/CmThreadManager.h"

namespace {

using namespace aqemod;

class CGraphCaptureSink : public ICaptureReceiver
{
public:
    int OnCaptureData(int, CTrvAeMediaBlock* pDataBlock) override
    {
        m_rates.push_back(pDataBlock->GetWaveFormat()->nSamplesPerSec);
        return 0;
    }
    std::vector<DWORD> m_rates;
};

class CGraphPlaybackSink : public IPlaybackReceiver
{
public:
    int OnPlaybackData(CTrvAeMediaBlock* pDataBlock) override
    {
        m_rates.push_back(pDataBlock->GetWaveFormat()->nSamplesPerSec);
        return 0;
    }
    std::vector<DWORD> m_rates;
};

class CGraphTimer : public IUnifiedTimer
{
public:
    void OnUnifiedTimer() override {}
    void SetTimerInterval(unsigned long ms) override { m_interval = ms; }
    unsigned long m_interval = 0;
};

class AqeGraphTest : public ::testing::Test
{
protected:
    void SetUp() override { CCmThreadManager::CleanupOnlyOne(); }
    void TearDown() override { CCmThreadManager::CleanupOnlyOne(); }
};

int32_t IntPara(CBaseModule* pModule, ParaType type)
{
    void* p = nullptr;
    EXPECT_EQ(pModule->GetPara(type, p), 0);
    return p ? *static_cast<int32_t*>(p) : -1;
}

BlockPtr GraphTone(uint32_t rate)
{
    std::vector<int16_t> v(rate / 100);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int16_t>(i % 2 ? 3000 : -3000);
    return Block16(rate, v);
}

TEST_F(AqeGraphTest, FreshEngineRefusesStartAndStopButUnloads)
{
    CTRVAE_AQE aqe;
    EXPECT_EQ(aqe.StartWork(), AQE_ERROR_NOT_LINKED);
    EXPECT_EQ(aqe.StopWork(), AQE_ERROR_NOT_STARTED);
    EXPECT_EQ(aqe.UnlinkModulesInAQE(), 0);
    EXPECT_EQ(aqe.Unload(), 0);
    EXPECT_EQ(aqe.UnloadOneModule(SA, POST_PROC_BEFORE_AEC), 0);
    EXPECT_EQ(aqe.GetAQEIntervalTime(), 10);
    EXPECT_EQ(aqe.GetInfoShared()->dwSize, 8u);
    EXPECT_EQ(aqe.GetInfoShared()->uMicVolume, 0xFFFFu);
}

TEST_F(AqeGraphTest, InitialListsTwelveModulesInOrderWithEngineDefaults)
{
    CTRVAE_AQE aqe;
    ASSERT_EQ(aqe.Initial(), 0);
    EXPECT_TRUE(aqe.IsLinked());
    EXPECT_EQ(aqe.ModuleCount(), 12u);
    EXPECT_NE(aqe.Get_Module(PREPAEC, BEFORE_AEC), nullptr);
    EXPECT_NE(aqe.Get_Module(AEC, IN_AEC), nullptr);
    EXPECT_EQ(aqe.Get_Module(AAGC, PRE_PROC_BEFORE_AEC), nullptr);
    Module_struct* pEntry = aqe.Get_Module_s(NR, PRE_PROC_AFTER_AEC);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry->module_type, NR);
    EXPECT_EQ(pEntry->module_place, PRE_PROC_AFTER_AEC);

    // Loading known keys again lists nothing; an unknown kind is refused.
    EXPECT_EQ(aqe.LoadOneModule(SA, POST_PROC_BEFORE_AEC), 0);
    EXPECT_EQ(aqe.LoadOneModule(AQE, AQE_MODULE), AQE_ERROR_UNKNOWN_MODULE);
    EXPECT_EQ(aqe.ModuleCount(), 12u);
    EXPECT_EQ(aqe.InitialOneModule(AAGC, PRE_PROC_BEFORE_AEC), AQE_ERROR_NO_MODULE);

    // The four engine defaults.
    EXPECT_EQ(IntPara(aqe.Get_Module(DAGC, POST_PROC_BEFORE_AEC), STATUS), 0);
    EXPECT_EQ(IntPara(aqe.Get_Module(SA, POST_PROC_BEFORE_AEC), STATUS), 0);
    EXPECT_EQ(IntPara(aqe.Get_Module(DAGC, PRE_PROC_AFTER_AEC), STATUS), 1);
    EXPECT_EQ(IntPara(aqe.Get_Module(SA, POST_PROC_AFTER_AEC), SAMPLERATE), 48000);

    // A second Initial keeps the graph and resets the parameters.
    int rate = 32000;
    ASSERT_EQ(aqe.SetModulePara(SA, SAMPLERATE, POST_PROC_AFTER_AEC, &rate), 0);
    EXPECT_EQ(aqe.Initial(), 0);
    EXPECT_EQ(aqe.ModuleCount(), 12u);
    EXPECT_EQ(IntPara(aqe.Get_Module(SA, POST_PROC_AFTER_AEC), SAMPLERATE), 48000);
    EXPECT_EQ(aqe.Unload(), 0);
}

TEST_F(AqeGraphTest, StartStopAndUnloadFollowTheLifecycle)
{
    CTRVAE_AQE aqe;
    CGraphTimer capt, play;
    aqe.AddCaptureTimer(&capt);
    aqe.AddPlaybackTimer(&play);
    int interval = 20;
    EXPECT_EQ(aqe.SetModulePara(AQE, INTERVALTIME, AQE_MODULE, &interval), 0);
    int bad = 25;
    EXPECT_EQ(aqe.SetModulePara(AQE, INTERVALTIME, AQE_MODULE, &bad), AQE_ERROR_FAILED);
    ASSERT_EQ(aqe.Initial(), 0);

    ASSERT_EQ(aqe.StartWork(), 0);
    EXPECT_EQ(capt.m_interval, 20u);
    EXPECT_EQ(play.m_interval, 20u);
    EXPECT_TRUE(aqe.Get_Module(NR, PRE_PROC_AFTER_AEC)->IsStarted());
    EXPECT_EQ(aqe.StartWork(), AQE_ERROR_STARTED);
    EXPECT_EQ(aqe.UnloadAllBasicModules(), AQE_ERROR_STILL_STARTED);
    // Refused while started, with every link still in place.
    EXPECT_EQ(aqe.Unload(), AQE_ERROR_UNLINK);
    EXPECT_EQ(aqe.ModuleCount(), 12u);
    EXPECT_TRUE(aqe.IsLinked());
    EXPECT_TRUE(aqe.Get_Module(AEC, IN_AEC)->IsConnected());

    ASSERT_EQ(aqe.StopWork(), 0);
    EXPECT_FALSE(aqe.Get_Module(NR, PRE_PROC_AFTER_AEC)->IsStarted());
    EXPECT_EQ(aqe.StopWork(), AQE_ERROR_NOT_STARTED);
    EXPECT_EQ(aqe.StartWork(), 0);
    EXPECT_EQ(aqe.StopWork(), 0);

    // Holding a module across the unload: only this reference remains.
    CCmComAutoPtr<CBaseModule> kept(aqe.Get_Module(AEC, IN_AEC));
    EXPECT_EQ(aqe.Unload(), 0);
    EXPECT_EQ(aqe.ModuleCount(), 0u);
    EXPECT_FALSE(aqe.IsLinked());
    EXPECT_EQ(kept->GetReference(), 1u);
    kept = nullptr;

    // Built anew: twelve fresh modules, linked.
    ASSERT_EQ(aqe.Initial(), 0);
    EXPECT_EQ(aqe.ModuleCount(), 12u);
    EXPECT_TRUE(aqe.IsLinked());
    EXPECT_EQ(aqe.Unload(), 0);
}

TEST_F(AqeGraphTest, BlocksTravelBothPathsToTheReceivers)
{
    CTRVAE_AQE aqe;
    CGraphCaptureSink capture;
    CGraphPlaybackSink playback;
    ASSERT_EQ(aqe.Initial(), 0);
    ASSERT_EQ(aqe.SetSinkCaptureData(&capture), 0);
    ASSERT_EQ(aqe.SetSinkPlaybackData(&playback), 0);
    CGraphCaptureSink other;
    EXPECT_EQ(aqe.SetSinkCaptureData(&other), AQE_ERROR_ATTACHED);
    EXPECT_EQ(aqe.RemoveSinkCaptureData(&other), AQE_ERROR_OTHER_RECEIVER);
    ASSERT_EQ(aqe.StartWork(), 0);

    // Microphone path: 4 -> 8 -> 10 -> 5 -> 11 -> 12 -> capture receiver.
    BlockPtr mic = GraphTone(16000);
    EXPECT_EQ(aqe.Get_Module(SA, PRE_PROC_BEFORE_AEC)->OnInputData(mic.Get(), 10), 0);
    ASSERT_EQ(capture.m_rates.size(), 1u);
    EXPECT_EQ(capture.m_rates[0], 16000u);

    // Speaker path: 1 -> 2 -> {3, copy to 9} -> playback receiver at 48 kHz;
    // buffer 3 keeps nothing while no capture receiver asks for it.
    BlockPtr spk = GraphTone(16000);
    EXPECT_EQ(aqe.Get_Module(SA, POST_PROC_BEFORE_AEC)->OnInputData(spk.Get(), 10), 0);
    ASSERT_EQ(playback.m_rates.size(), 1u);
    EXPECT_EQ(playback.m_rates[0], 48000u);
    EXPECT_EQ(static_cast<CBuffer_Module*>(aqe.Get_Module(BUFFER, POST_PROC_BEFORE_AEC))->GetBufferLen(), 0);

    // Stopped, the receivers are taken from the modules: nothing arrives.
    ASSERT_EQ(aqe.StopWork(), 0);
    aqe.Get_Module(SA, PRE_PROC_BEFORE_AEC)->Start();
    aqe.Get_Module(SA, PRE_PROC_BEFORE_AEC)->OnInputData(mic.Get(), 10);
    aqe.Get_Module(SA, PRE_PROC_BEFORE_AEC)->Stop();
    EXPECT_EQ(capture.m_rates.size(), 1u);
    EXPECT_EQ(aqe.RemoveSinkCaptureData(&capture), 0);
    EXPECT_EQ(aqe.RemoveSinkPlaybackData(&playback), 0);
    EXPECT_EQ(aqe.Unload(), 0);
}

}  // namespace

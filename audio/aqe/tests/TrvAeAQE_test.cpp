// The quality engine's module graph: the results of the lifecycle in every
// state, the twelve modules in their order and keys, the links (blocks fed
// to the first module of each path reach that path's receiver), the engine
// defaults, the receivers and status sources handed over at start, pulls
// racing settings, and every module freed at unload.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "audio/aqe/Buffer_Module.h"
#include "audio/aqe/SignalAnalysis_Module.h"
#include "audio/aqe/TrvAeAQE.h"
#include "audio/aqe/tests/AqeModuleTestTools.h"
#include "audio/engine/TrvAeDeviceStatus.h"
#include "audio/engine/TrvAeTrace.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"
#include "toolkit/tests/CmTraceTestPeer.h"

namespace {

using namespace aqemod;

// Stands in for the receiver at the end of the microphone path. It notes one sample rate per
// block, so the length of m_rates is also the number of blocks that came through.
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

// The same record for the speaker path, kept apart so that a block sent down the wrong path would
// show in the counts.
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

// Keeps the 16-bit samples of every speaker block, whatever its sample type.
class CPcmSink : public IPlaybackReceiver
{
public:
    int OnPlaybackData(CTrvAeMediaBlock* pDataBlock) override
    {
        m_rate = pDataBlock->GetWaveFormat()->nSamplesPerSec;
        // Both sample types are brought to a full scale of 1. Float blocks carry values on the
        // 16-bit scale, so they are divided by 32768 as well.
        if (pDataBlock->GetProperty()->dataType == AE_FLOAT_32_TYPE) {
            for (float f : Floats(pDataBlock))
                m_samples.push_back(f / 32768.0);
        } else {
            for (int16_t x : Shorts(pDataBlock))
                m_samples.push_back(x / 32768.0);
        }
        return 0;
    }
    std::vector<double> m_samples;
    DWORD m_rate = 0;
};

// Remembers the interval the engine hands over. It starts at 0, so a timer that was never told one
// can be distinguished from one set to 10 or 20.
class CGraphTimer : public IUnifiedTimer
{
public:
    void OnUnifiedTimer() override {}
    void SetTimerInterval(unsigned long ms) override { m_interval = ms; }
    unsigned long m_interval = 0;
};

// Status sources answering a fixed delay, or failing.
class CFakeCaptureStatus : public ITrvAeAudioCaptureStatus
{
public:
    explicit CFakeCaptureStatus(long delay, long result = 0) : m_delay(delay), m_result(result) {}
    long GetCaptureDelay(long& lDelay) override
    {
        // The delay is written even when the result says failure, so a caller has to go by the
        // result and not by whether lDelay changed.
        lDelay = m_delay;
        return m_result;
    }
    long GetCaptureStatus(CAPTUREPLAYBACKSTATUS& status) override
    {
        status = TRVStarted;
        return 0;
    }
    long m_delay;
    long m_result;
};

class CFakePlayStatus : public ITrvAeAudioPlayStatus
{
public:
    explicit CFakePlayStatus(long delay) : m_delay(delay) {}
    long GetPlaybackDelay(long& lDelay) override
    {
        lDelay = m_delay;
        return 0;
    }
    long GetPlaybackStatus(CAPTUREPLAYBACKSTATUS& status) override
    {
        status = TRVStarted;
        return 0;
    }
    long m_delay;
};

class AqeGraphTest : public ::testing::Test
{
protected:
    // The toolkit's thread manager is one object for the whole program. Cleaning it up before and
    // after each test keeps one test from working with the threads of another. The clean-up also
    // closes the trace, which is why the trace tests further down reopen it.
    void SetUp() override { CCmThreadManager::CleanupOnlyOne(); }
    void TearDown() override { CCmThreadManager::CleanupOnlyOne(); }
};

// GetPara answers by pointing p at the value, which is read here as a 32-bit integer, so this fits
// integer parameters only. The module must not be null. If no value was given the result is -1,
// which none of the tests expects.
int32_t IntPara(CBaseModule* pModule, ParaType type)
{
    void* p = nullptr;
    EXPECT_EQ(pModule->GetPara(type, p), 0);
    return p ? *static_cast<int32_t*>(p) : -1;
}

TEST_F(AqeGraphTest, FreshEngineRefusesStartAndStopButUnloads)
{
    CTRVAE_AQE aqe;
    EXPECT_EQ(aqe.StartWork(), AQE_ERROR_NOT_LINKED);
    EXPECT_EQ(aqe.StopWork(), AQE_ERROR_NOT_STARTED);
    // Taking apart an engine that was never built counts as success, also for a single module that
    // is not there, so clean-up code may call these without asking for the state first.
    EXPECT_EQ(aqe.UnlinkModulesInAQE(), 0);
    EXPECT_EQ(aqe.Unload(), 0);
    EXPECT_EQ(aqe.UnloadOneModule(SA, POST_PROC_BEFORE_AEC), 0);
    // The interval comes back as a pointer to an int. It starts as null so that the assertion
    // proves the call set it before it is read.
    void* interval = nullptr;
    EXPECT_EQ(aqe.GetAQEIntervalTime(interval), 0);
    ASSERT_NE(interval, nullptr);
    EXPECT_EQ(*static_cast<int*>(interval), 10);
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
    // AAGC at this place is the suite's example of a key the graph does not hold: looking it up
    // gives null, and initialising it below gives AQE_ERROR_NO_MODULE.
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
    // Timers and interval are given before any module exists. The engine has to keep them itself
    // and pass the interval on at StartWork, where both timers must read 20.
    aqe.AddCaptureTimer(&capt);
    aqe.AddPlaybackTimer(&play);
    int interval = 20;
    EXPECT_EQ(aqe.SetModulePara(AQE, INTERVALTIME, AQE_MODULE, &interval), 0);
    // 25 is refused and must not replace the 20 stored just before; the timers' interval after the
    // start shows which value was kept.
    int bad = 25;
    EXPECT_EQ(aqe.SetModulePara(AQE, INTERVALTIME, AQE_MODULE, &bad), AQE_ERROR_FAILED);
    ASSERT_EQ(aqe.Initial(), 0);

    ASSERT_EQ(aqe.StartWork(), 0);
    EXPECT_EQ(capt.m_interval, 20u);
    EXPECT_EQ(play.m_interval, 20u);
    EXPECT_TRUE(aqe.Get_Module(NR, PRE_PROC_AFTER_AEC)->IsStarted());
    EXPECT_EQ(aqe.StartWork(), AQE_ERROR_STARTED);
    // Neither way of unloading may work on a running engine. The checks that follow make sure a
    // refused Unload has not taken the graph half apart: the count, the link flag and the echo
    // canceller's own connection are unchanged.
    EXPECT_EQ(aqe.UnloadAllBasicModules(), AQE_ERROR_STILL_STARTED);
    // Refused while started, with every link still in place.
    EXPECT_EQ(aqe.Unload(), AQE_ERROR_UNLINK);
    EXPECT_EQ(aqe.ModuleCount(), 12u);
    EXPECT_TRUE(aqe.IsLinked());
    EXPECT_TRUE(aqe.Get_Module(AEC, IN_AEC)->IsConnected());

    ASSERT_EQ(aqe.StopWork(), 0);
    EXPECT_FALSE(aqe.Get_Module(NR, PRE_PROC_AFTER_AEC)->IsStarted());
    EXPECT_EQ(aqe.StopWork(), AQE_ERROR_NOT_STARTED);
    // StopWork leaves the graph linked, so the engine starts again without another Initial.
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

TEST_F(AqeGraphTest, SettingsReachTheirModules)
{
    CTRVAE_AQE aqe;
    ASSERT_EQ(aqe.Initial(), 0);
    int level = 3;
    EXPECT_EQ(aqe.SetModulePara(NR, LEVEL, PRE_PROC_AFTER_AEC, &level), 0);
    EXPECT_EQ(IntPara(aqe.Get_Module(NR, PRE_PROC_AFTER_AEC), LEVEL), 3);
    // Two refusals with different codes: a null value for a module that exists, and a proper value
    // for a place where no such module stands.
    EXPECT_EQ(aqe.SetModulePara(NR, LEVEL, PRE_PROC_AFTER_AEC, nullptr), AQE_ERROR_NULL_ARG);
    EXPECT_EQ(aqe.SetModulePara(NR, LEVEL, PRE_PROC_BEFORE_AEC, &level), AQE_ERROR_NO_MODULE);
    // The noise level also goes to the echo canceller's place; the echo
    // canceller's own level leaves the noise reduction's as it is.
    EXPECT_EQ(IntPara(aqe.Get_Module(AEC, IN_AEC), LEVEL), 3);
    int aecLevel = 1;
    EXPECT_EQ(aqe.SetModulePara(AEC, LEVEL, IN_AEC, &aecLevel), 0);
    EXPECT_EQ(IntPara(aqe.Get_Module(AEC, IN_AEC), LEVEL), 1);
    EXPECT_EQ(IntPara(aqe.Get_Module(NR, PRE_PROC_AFTER_AEC), LEVEL), 3);

    // The engine's rates are the working rates of four analysis modules.
    struct Case
    {
        // value is what the caller asks for and stored what must be kept. 96000 is brought down to
        // 48000 while 44100 passes unchanged, so the limit is an upper bound and not a rounding to
        // some standard rate.
        ParaType type;
        int value;
        PlaceType place;
        int stored;
    } const cases[] = {{MIC_IN_SAMPRATE, 96000, PRE_PROC_BEFORE_AEC, 48000},
                       {MIC_IN_SAMPRATE, 44100, PRE_PROC_BEFORE_AEC, 44100},
                       {NET_IN_SAMPRATE, 32000, POST_PROC_BEFORE_AEC, 32000},
                       {SPK_OUT_SAMPRATE, 44100, POST_PROC_AFTER_AEC, 44100},
                       {NET_OUT_SAMPRATE, 8000, PRE_PROC_AFTER_AEC, 8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        int value = c.value;
        EXPECT_EQ(aqe.SetModulePara(AQE, c.type, AQE_MODULE, &value), 0);
        EXPECT_EQ(IntPara(aqe.Get_Module(SA, c.place), SAMPLERATE), c.stored);
        // The rate is read back twice, from the analysis module and from the engine. For the first
        // case both must give 48000, the value in use, and not the 96000 asked for.
        void* got = nullptr;
        EXPECT_EQ(aqe.GetModulePara(AQE, c.type, AQE_MODULE, got), 0);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(*static_cast<int*>(got), c.stored);
    }
    int any = 1;
    // LEVEL is no parameter of the engine itself. Setting and reading it fail with codes of their
    // own, and neither may fall through to some module's level.
    EXPECT_EQ(aqe.SetModulePara(AQE, LEVEL, AQE_MODULE, &any), AQE_ERROR_NOT_KEPT);
    void* none = nullptr;
    EXPECT_EQ(aqe.GetModulePara(AQE, LEVEL, AQE_MODULE, none), AQE_ERROR_NO_ANSWER);
    EXPECT_EQ(aqe.GetModulePara(NR, LEVEL, PRE_PROC_BEFORE_AEC, none), AQE_ERROR_NO_ANSWER);
    EXPECT_EQ(aqe.GetModuleInfo(NR, AUDIO_LEVEL, PRE_PROC_BEFORE_AEC, none), AQE_ERROR_NO_INFO_MODULE);
    float db = -20.0f;
    EXPECT_EQ(aqe.SetModuleInfo(NR, AUDIO_LEVEL, PRE_PROC_BEFORE_AEC, &db), AQE_ERROR_FAILED);

    // Levels and delays read 0 while stopped; the debug wish reaches the
    // echo canceller's place.
    EXPECT_EQ(aqe.GetInputLevel(), 0);
    EXPECT_EQ(aqe.GetPlaybackDelay(), 0);
    // The answer tells whether there was a module to take the wish: 1 with the graph loaded, 0 for
    // the same call after Unload.
    EXPECT_EQ(aqe.SetWriteDebugInfo(1), 1);
    EXPECT_EQ(aqe.Unload(), 0);
    EXPECT_EQ(aqe.SetWriteDebugInfo(1), 0);
}

TEST(AqeStatusSources, AModuleHoldsOneSourceOfEachKind)
{
    CAqeStatusSources module;
    CFakeCaptureStatus a(30), b(40), failing(50, 1);
    CFakePlayStatus play(70);
    // Starting from -1 shows that a failed query still writes 0 to the delay. The helper of the
    // next test relies on this to see whether a module holds a source.
    long delay = -1;
    EXPECT_EQ(module.GetCaptureEngineDelay(delay), AQE_ERROR_FAILED);
    EXPECT_EQ(delay, 0);
    EXPECT_EQ(module.RmvCaptureStatus(&a), 0);  // nothing held
    EXPECT_EQ(module.SetCaptureStatus(&a), 0);
    // Setting the held source again succeeds, but another one is refused until the held one is
    // removed, and just the holder's own pointer can remove it.
    EXPECT_EQ(module.SetCaptureStatus(&a), 0);
    EXPECT_EQ(module.SetCaptureStatus(&b), AQE_ERROR_FAILED);
    EXPECT_EQ(module.GetCaptureEngineDelay(delay), 0);
    EXPECT_EQ(delay, 30);
    EXPECT_EQ(module.RmvCaptureStatus(&b), AQE_ERROR_FAILED);
    EXPECT_EQ(module.RmvCaptureStatus(&a), 0);
    EXPECT_EQ(module.GetCaptureEngineDelay(delay), AQE_ERROR_FAILED);
    // A source that fails its query.
    EXPECT_EQ(module.SetCaptureStatus(&failing), 0);
    EXPECT_EQ(module.GetCaptureEngineDelay(delay), AQE_ERROR_FAILED);
    // Null may be held, and then gives way to a source.
    EXPECT_EQ(module.SetPlaybackStatus(nullptr), 0);
    EXPECT_EQ(module.SetPlaybackStatus(&play), 0);
    EXPECT_EQ(module.GetPlaybackEngineDelay(delay), 0);
    EXPECT_EQ(delay, 70);
}

TEST_F(AqeGraphTest, StatusSourcesAttachOnceAndReachTheEchoCancellerSide)
{
    CTRVAE_AQE aqe;
    CFakeCaptureStatus capture(30), otherCapture(31);
    CFakePlayStatus play(50), otherPlay(51);
    // Before the modules exist the sources are kept, and nothing answers.
    EXPECT_EQ(aqe.SetSinkCaptureStatus(&capture), 0);
    EXPECT_EQ(aqe.SetCapturePlayStatus(1), AQE_ERROR_FAILED);
    EXPECT_EQ(aqe.RemoveCapturePlayStatus(0), AQE_ERROR_FAILED);
    ASSERT_EQ(aqe.Initial(), 0);

    // Get_Module returns the common module base, which does not offer the status calls. The
    // dynamic_cast crosses to CAqeStatusSources and gives null for a module without it, so both
    // pointers are asserted before use.
    auto sources = [&](ModuleType type, PlaceType place) {
        return dynamic_cast<CAqeStatusSources*>(aqe.Get_Module(type, place));
    };
    CAqeStatusSources* aec = sources(AEC, IN_AEC);
    CAqeStatusSources* prep = sources(PREPAEC, BEFORE_AEC);
    ASSERT_NE(aec, nullptr);
    ASSERT_NE(prep, nullptr);
    // Reads one kind of delay from the echo canceller and from the data preparation, in that
    // order. The results are ignored on purpose: a module without a source writes 0, so the pair
    // (0, 0) means that neither holds one.
    auto delays = [&](bool capt) {
        long a = -1, p = -1;
        if (capt) {
            aec->GetCaptureEngineDelay(a);
            prep->GetCaptureEngineDelay(p);
        } else {
            aec->GetPlaybackEngineDelay(a);
            prep->GetPlaybackEngineDelay(p);
        }
        return std::make_pair(a, p);
    };

    EXPECT_EQ(aqe.SetSinkCaptureStatus(nullptr), AQE_ERROR_NULL_ARG);
    EXPECT_EQ(aqe.SetSinkPlaybackStatus(nullptr), AQE_ERROR_NULL_ARG);
    EXPECT_EQ(aqe.SetSinkCaptureStatus(&capture), 0);  // the held one again
    EXPECT_EQ(aqe.SetSinkCaptureStatus(&otherCapture), AQE_ERROR_ATTACHED);
    EXPECT_EQ(aqe.RemoveSinkCaptureStatus(&otherCapture), AQE_ERROR_FAILED);
    EXPECT_EQ(aqe.SetSinkPlaybackStatus(&play), 0);
    EXPECT_EQ(aqe.SetSinkPlaybackStatus(&otherPlay), AQE_ERROR_ATTACHED);
    EXPECT_EQ(aqe.RemoveSinkPlaybackStatus(&otherPlay), AQE_ERROR_FAILED);
    // Attached on a loaded engine: both modules hold both sources at once.
    EXPECT_EQ(delays(true), std::make_pair(30L, 30L));
    EXPECT_EQ(delays(false), std::make_pair(50L, 50L));

    // StopWork takes them back, StartWork hands them over again.
    ASSERT_EQ(aqe.StartWork(), 0);
    ASSERT_EQ(aqe.StopWork(), 0);
    EXPECT_EQ(delays(true), std::make_pair(0L, 0L));
    EXPECT_EQ(delays(false), std::make_pair(0L, 0L));
    ASSERT_EQ(aqe.StartWork(), 0);
    EXPECT_EQ(delays(true), std::make_pair(30L, 30L));
    EXPECT_EQ(delays(false), std::make_pair(50L, 50L));

    // A module holding another source refuses; the result is the data
    // preparation's, the last module asked.
    ASSERT_EQ(prep->RmvCaptureStatus(&capture), 0);
    ASSERT_EQ(prep->SetCaptureStatus(&otherCapture), 0);
    EXPECT_EQ(aqe.SetCapturePlayStatus(1), AQE_ERROR_FAILED);
    ASSERT_EQ(prep->RmvCaptureStatus(&otherCapture), 0);
    ASSERT_EQ(aec->RmvCaptureStatus(&capture), 0);
    ASSERT_EQ(aec->SetCaptureStatus(&otherCapture), 0);
    EXPECT_EQ(aqe.SetCapturePlayStatus(1), 0);
    ASSERT_EQ(aec->RmvCaptureStatus(&otherCapture), 0);
    EXPECT_EQ(aqe.SetCapturePlayStatus(1), 0);

    // Removal takes the source from the modules and forgets it.
    EXPECT_EQ(aqe.RemoveSinkCaptureStatus(&capture), 0);
    EXPECT_EQ(delays(true), std::make_pair(0L, 0L));
    EXPECT_EQ(aqe.RemoveSinkCaptureStatus(&capture), 0);
    EXPECT_EQ(aqe.SetSinkCaptureStatus(&otherCapture), 0);
    EXPECT_EQ(delays(true), std::make_pair(31L, 31L));
    EXPECT_EQ(aqe.RemoveSinkPlaybackStatus(&play), 0);
    EXPECT_EQ(delays(false), std::make_pair(0L, 0L));
    ASSERT_EQ(aqe.StopWork(), 0);
    EXPECT_EQ(aqe.Unload(), 0);
}

TEST(AqeLevelScale, DecibelsMapToZeroToHundred)
{
    // The cases fit two lines that meet at -45 dB. Above it each decibel is worth 2: 100 - 2 * 3 =
    // 94. Below it each is worth 2/3, reaching 0 at -60: (60 - 51) * 2/3 = 6, and -47.5 gives
    // 8.33, kept as 8. Values outside -60 to 0 dB stay at 0 or 100.
    const struct
    {
        float db;
        int level;
    } cases[] = {{0.0f, 100}, {-3.0f, 94}, {-10.0f, 80}, {-45.0f, 10}, {-51.0f, 6},
                 {-60.0f, 0}, {-100.0f, 0}, {1.0f, 100}, {-2.5f, 95}, {-47.5f, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(CTRVAE_AQE::ChangeDbToInt(c.db), c.level) << c.db;
}

// The paths and the pull: the engine started with both receivers attached.
class AqePathTest : public AqeGraphTest
{
protected:
    // The order matters: the graph is built first, the receivers are attached next, and the start
    // comes last. A fatal failure in SetUp makes gtest skip the test body but still run TearDown.
    void SetUp() override
    {
        AqeGraphTest::SetUp();
        ASSERT_EQ(m_aqe.Initial(), 0);
        ASSERT_EQ(m_aqe.SetSinkCaptureData(&m_capture), 0);
        ASSERT_EQ(m_aqe.SetSinkPlaybackData(&m_playback), 0);
        ASSERT_EQ(m_aqe.StartWork(), 0);
    }
    // Unload refuses a running engine, so the stop comes first. Its result is not checked because
    // some tests have stopped the engine already. The receivers are members declared after m_aqe
    // and are destroyed before it, so they are detached here while they still exist.
    void TearDown() override
    {
        m_aqe.StopWork();
        m_aqe.RemoveSinkCaptureData(&m_capture);
        m_aqe.RemoveSinkPlaybackData(&m_playback);
        EXPECT_EQ(m_aqe.Unload(), 0);
        AqeGraphTest::TearDown();
    }
    // The length in milliseconds of the speaker audio kept for the echo canceller. The static_cast
    // depends on the BUFFER module of this place being a CBuffer_Module.
    int FarEndMs()
    {
        return static_cast<CBuffer_Module*>(m_aqe.Get_Module(BUFFER, POST_PROC_BEFORE_AEC))->GetBufferLen();
    }

    CTRVAE_AQE m_aqe;
    CGraphCaptureSink m_capture;
    CGraphPlaybackSink m_playback;
};

// The mixer's tick: one 10 ms 16 kHz block of a sine pushed into the speaker
// path per tick.
class CSineMixer : public IUnifiedTimer
{
public:
    CSineMixer(IPlaybackReceiver* pOut, double amplitude) : m_pOut(pOut), m_amplitude(amplitude) {}
    void OnUnifiedTimer() override
    {
        ++m_ticks;
        std::vector<int16_t> v(160);
        // m_n runs on over all ticks, so the sine has no jump at block edges. One cycle of 1 kHz
        // is 16 samples at 16 kHz. The amplitude is a share of full scale: 0.5 gives a peak of
        // 16384.
        for (int16_t& x : v)
            x = static_cast<int16_t>(std::lround(m_amplitude * 32767.0 * std::sin(2 * M_PI * 1000.0 * m_n++ / 16000.0)));
        BlockPtr b = Block16(16000, v);
        // The block enters the engine while RequestData is still at work: the pull ticks this
        // timer, and the timer pushes into the same engine through OnPlaybackData.
        m_pOut->OnPlaybackData(b.Get());
    }
    void SetTimerInterval(unsigned long) override {}
    IPlaybackReceiver* m_pOut;
    double m_amplitude;
    long m_n = 0;
    int m_ticks = 0;
};

TEST_F(AqePathTest, BlocksOfTenToThirtyMsPassOthersAreRefused)
{
    struct Case
    {
        uint32_t samples;
        AeResult capture;
        AeResult playback;
    } const cases[] = {
        {160, 0, 0}, {159, AQE_ERROR_CAPTURE_BLOCK, AQE_ERROR_PLAYBACK_BLOCK}, {480, 0, 0},
        {640, AQE_ERROR_CAPTURE_BLOCK, AQE_ERROR_PLAYBACK_BLOCK},
    };
    size_t captured = 0, played = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        BlockPtr mic = Block16(16000, std::vector<int16_t>(c.samples, 1000));
        EXPECT_EQ(m_aqe.OnCaptureData(0, mic.Get()), c.capture);
        // The direction mark is checked for refused blocks as well, so the engine must set it
        // before it turns a block away.
        EXPECT_EQ(mic->GetProperty()->bIsCapture, 1);
        BlockPtr spk = Block16(16000, std::vector<int16_t>(c.samples, 1000));
        EXPECT_EQ(m_aqe.OnPlaybackData(spk.Get()), c.playback);
        EXPECT_EQ(spk->GetProperty()->bIsCapture, 0);
        // Adds 1 for each accepted block. The totals are compared with the receivers' counts,
        // which shows that a refused block does not reach the receiver.
        captured += c.capture == 0;
        played += c.playback == 0;
    }
    // Microphone blocks leave at the engine's 16 kHz, speaker blocks at 48 kHz.
    ASSERT_EQ(m_capture.m_rates.size(), captured);
    ASSERT_EQ(m_playback.m_rates.size(), played);
    EXPECT_EQ(m_capture.m_rates[0], 16000u);
    EXPECT_EQ(m_playback.m_rates[0], 48000u);
    EXPECT_EQ(m_aqe.OnCaptureData(0, nullptr), AQE_ERROR_NULL_ARG);
    EXPECT_EQ(m_aqe.OnPlaybackData(nullptr), AQE_ERROR_NULL_ARG);

    // Stopped, both entries refuse.
    ASSERT_EQ(m_aqe.StopWork(), 0);
    // One block serves both entries, since the stopped engine must refuse it on either side. The
    // capture receiver's count must stay as it was.
    BlockPtr late = Block16(16000, std::vector<int16_t>(160, 1000));
    EXPECT_EQ(m_aqe.OnCaptureData(0, late.Get()), AQE_ERROR_CAPTURE_BLOCK);
    EXPECT_EQ(m_aqe.OnPlaybackData(late.Get()), AQE_ERROR_PLAYBACK_BLOCK);
    EXPECT_EQ(m_capture.m_rates.size(), captured);
}

TEST_F(AqePathTest, RequestDataTicksTheMixerPerTenMsUnlessMuted)
{
    CGraphTimer none;
    CSineMixer mixer(&m_aqe, 0.5);
    m_aqe.AddPlaybackTimer(&mixer);
    struct Case
    {
        long len;
        AeResult result;
        // 15 and 110 are refused without a single tick, so nothing is delivered in part. 0 and -10
        // count as success with nothing to do, and 100, the longest pull here, makes ten ticks.
        int ticks;
    } const cases[] = {{15, AQE_ERROR_LENGTH, 0}, {110, AQE_ERROR_LENGTH, 0}, {0, 0, 0}, {-10, 0, 0}, {10, 0, 1},
                       {100, 0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.len);
        mixer.m_ticks = 0;
        EXPECT_EQ(m_aqe.RequestData(c.len), c.result);
        EXPECT_EQ(mixer.m_ticks, c.ticks);
    }
    // A muted pull still reports success, but the mixer is not asked for audio.
    m_aqe.SetPlaybackMuteStatus(1);
    mixer.m_ticks = 0;
    EXPECT_EQ(m_aqe.RequestData(10), 0);
    EXPECT_EQ(mixer.m_ticks, 0);
    m_aqe.SetPlaybackMuteStatus(0);
    m_aqe.RmvPlaybackTimer(&none);  // not the held one: kept
    EXPECT_EQ(m_aqe.RequestData(10), 0);
    EXPECT_EQ(mixer.m_ticks, 1);
    m_aqe.RmvPlaybackTimer(&mixer);
    // With no timer attached the pull succeeds as well; the tick count stays at 1.
    EXPECT_EQ(m_aqe.RequestData(10), 0);
    EXPECT_EQ(mixer.m_ticks, 1);
}

TEST_F(AqePathTest, SpeakerSineComesOutAtFortyEightKilohertzWithItsLevel)
{
    CPcmSink out;
    // The engine takes one speaker receiver at a time, so the fixture's sink has to leave before
    // this one can be attached.
    ASSERT_EQ(m_aqe.RemoveSinkPlaybackData(&m_playback), 0);
    ASSERT_EQ(m_aqe.SetSinkPlaybackData(&out), 0);
    CSineMixer mixer(&m_aqe, 0.5);  // -6 dBFS
    m_aqe.AddPlaybackTimer(&mixer);
    // Ten pulls of 100 ms make one second: 100 blocks go in with 160 samples each, and exactly
    // 48000 samples must come out, so the resampler may not hold any back.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(m_aqe.RequestData(100), 0);
    ASSERT_EQ(out.m_samples.size(), 48000u);
    EXPECT_EQ(out.m_rate, 48000u);
    // Skip the resampler's start-up, then measure level and crossings.
    double sum = 0;
    int crossings = 0;
    // Starting 0.1 s in leaves 43200 samples and keeps i - 1 valid. A crossing is a change of sign
    // between neighbours; 1 kHz has two per cycle, which makes 1800 in 0.9 s. A wrong output rate
    // would show here even if the level were right.
    for (size_t i = 4800; i < out.m_samples.size(); ++i) {
        sum += out.m_samples[i] * out.m_samples[i];
        crossings += (out.m_samples[i - 1] < 0) != (out.m_samples[i] < 0);
    }
    const double rms = std::sqrt(sum / (out.m_samples.size() - 4800));
    // For a sine the root mean square times the square root of 2 is the peak, so this compares the
    // peak with 0.5 of full scale, about -6.02 dB, and accepts half a decibel either way.
    const double dbfs = 20 * std::log10(rms * std::sqrt(2.0));
    EXPECT_NEAR(dbfs, 20 * std::log10(0.5), 0.5);
    EXPECT_NEAR(crossings, 2 * 900, 4);  // 1 kHz over 0.9 s
    // The sink is a local variable, so it must be detached before the test returns and TearDown
    // stops the engine.
    m_aqe.RemoveSinkPlaybackData(&out);
}

TEST_F(AqePathTest, ReceiversAttachOnceAndTheFarEndBufferFollowsTheCaptureReceiver)
{
    CGraphCaptureSink other;
    EXPECT_EQ(m_aqe.SetSinkCaptureData(&m_capture), 0);
    EXPECT_EQ(m_aqe.SetSinkCaptureData(&other), AQE_ERROR_ATTACHED);
    EXPECT_EQ(m_aqe.SetSinkCaptureData(nullptr), AQE_ERROR_NULL_ARG);
    // Removing takes the pointer of the receiver that is attached. Another one or null is refused
    // and the attached one stays.
    EXPECT_EQ(m_aqe.RemoveSinkCaptureData(&other), AQE_ERROR_OTHER_RECEIVER);
    EXPECT_EQ(m_aqe.RemoveSinkCaptureData(nullptr), AQE_ERROR_OTHER_RECEIVER);
    CGraphPlaybackSink otherPlay;
    EXPECT_EQ(m_aqe.SetSinkPlaybackData(&otherPlay), AQE_ERROR_ATTACHED);
    EXPECT_EQ(m_aqe.RemoveSinkPlaybackData(&otherPlay), AQE_ERROR_OTHER_RECEIVER);

    // Speaker blocks are kept while a capture receiver is attached; the next
    // microphone block empties the buffer first.
    BlockPtr spk = Block16(16000, std::vector<int16_t>(160, 1000));
    ASSERT_EQ(m_aqe.OnPlaybackData(spk.Get()), 0);
    EXPECT_GT(FarEndMs(), 0);
    BlockPtr mic = Block16(16000, std::vector<int16_t>(160, 1000));
    ASSERT_EQ(m_aqe.OnCaptureData(0, mic.Get()), 0);
    // The length is read before the capture receiver goes, as removing it changes what the buffer
    // may hold afterwards.
    const int kept = FarEndMs();
    ASSERT_EQ(m_aqe.RemoveSinkCaptureData(&m_capture), 0);
    // With nothing attached any more the same removal gives 0, unlike a foreign pointer while a
    // receiver is attached.
    EXPECT_EQ(m_aqe.RemoveSinkCaptureData(&m_capture), 0);
    BlockPtr mic2 = Block16(16000, std::vector<int16_t>(160, 1000));
    // The call's result is left open here. What matters is that the microphone block still clears
    // the buffer with no capture receiver, and that the speaker block after it is then not kept.
    m_aqe.OnCaptureData(0, mic2.Get());
    EXPECT_EQ(FarEndMs(), 0);
    EXPECT_LE(kept, 10);
    BlockPtr spk2 = Block16(16000, std::vector<int16_t>(160, 1000));
    ASSERT_EQ(m_aqe.OnPlaybackData(spk2.Get()), 0);
    EXPECT_EQ(FarEndMs(), 0);
}

// The hand-overs to the modules take 1 as the capture side and any other
// value as the playback side.
TEST_F(AqePathTest, HandOversTakeOnlyOneAsTheCaptureSide)
{
    auto* speakerSA = static_cast<CSignalAnalysis_Module*>(m_aqe.Get_Module(SA, POST_PROC_AFTER_AEC));
    ASSERT_NE(speakerSA, nullptr);
    CGraphPlaybackSink otherPlay;
    // The module is given another receiver behind the engine's back. Value 2 must reach this
    // speaker side, where the removal then fails because the held receiver is not the engine's.
    // Setting it again puts the engine's receiver in place of the other, so the next removal
    // succeeds.
    ASSERT_EQ(speakerSA->SetPlayReceiver(&otherPlay), 0);
    EXPECT_EQ(m_aqe.RmvReceiverForSA(2), AQE_ERROR_FAILED);  // the speaker side holds another
    EXPECT_EQ(m_aqe.SetReceiverForSA(2), 0);
    EXPECT_EQ(m_aqe.RmvReceiverForSA(2), 0);
    // Hands the receiver back so that the module is again as the engine left it.
    EXPECT_EQ(m_aqe.SetReceiverForSA(2), 0);

    CFakePlayStatus play(50), held(51);
    ASSERT_EQ(m_aqe.SetSinkPlaybackStatus(&play), 0);
    auto* prep = dynamic_cast<CAqeStatusSources*>(m_aqe.Get_Module(PREPAEC, BEFORE_AEC));
    ASSERT_NE(prep, nullptr);
    // The same trick for the status sources: the data preparation holds a foreign one, so both
    // hand-over calls with 2 fail. Once it is gone the hand-over works, and a delay of 50 proves
    // that play was attached and not held, which would answer 51.
    ASSERT_EQ(prep->RmvPlaybackStatus(&play), 0);
    ASSERT_EQ(prep->SetPlaybackStatus(&held), 0);
    EXPECT_EQ(m_aqe.SetCapturePlayStatus(2), AQE_ERROR_FAILED);
    EXPECT_EQ(m_aqe.RemoveCapturePlayStatus(2), AQE_ERROR_FAILED);
    ASSERT_EQ(prep->RmvPlaybackStatus(&held), 0);
    EXPECT_EQ(m_aqe.SetCapturePlayStatus(2), 0);
    long delay = 0;
    EXPECT_EQ(prep->GetPlaybackEngineDelay(delay), 0);
    EXPECT_EQ(delay, 50);
    EXPECT_EQ(m_aqe.RemoveSinkPlaybackStatus(&play), 0);
}

TEST_F(AqePathTest, LevelsAndDelaysFollowTheSignal)
{
    // A loud microphone tone gives a high sent level once it has come
    // through the echo canceller's 22 ms; speaker blocks kept for the echo
    // canceller count as playback delay.
    for (int block = 0; block < 5; ++block) {
        std::vector<int16_t> loud(160);
        for (size_t i = 0; i < loud.size(); ++i)
            loud[i] = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 1000 * (block * 160 + i) / 16000.0));
        BlockPtr mic = Block16(16000, loud);
        ASSERT_EQ(m_aqe.OnCaptureData(0, mic.Get()), 0);
    }
    EXPECT_GT(m_aqe.GetInputLevel(), 50);
    // 480 samples are 30 ms, the longest block the engine takes. No playback source is attached in
    // this test, so the playback delay must equal the buffer length alone, and the capture delay,
    // with no source either, must be 0.
    BlockPtr spk = Block16(16000, std::vector<int16_t>(480, 1000));
    ASSERT_EQ(m_aqe.OnPlaybackData(spk.Get()), 0);
    EXPECT_EQ(m_aqe.GetPlaybackDelay(), FarEndMs());
    EXPECT_GT(m_aqe.GetPlaybackDelay(), 0);
    EXPECT_EQ(m_aqe.GetCaptureDelay(), 0);
}

// The traced lines that begin with the prefix, each without its " this=" tail.
std::vector<std::string> LinesStartingWith(const TrvTraceDoubleClient& trace, const char* prefix)
{
    std::vector<std::string> seen;
    for (const TrvTraceRecord& r : trace.Records()) {
        const std::string text = r.text;
        if (text.rfind(prefix, 0) == 0)
            seen.push_back(text.substr(0, text.find(" this=")));
    }
    return seen;
}

// Loads the engine's graph and attaches both receivers.
void LoadWithReceivers(CTRVAE_AQE& aqe, CGraphCaptureSink& capture, CGraphPlaybackSink& playback)
{
    ASSERT_EQ(aqe.Initial(), 0);
    ASSERT_EQ(aqe.SetSinkCaptureData(&capture), 0);
    ASSERT_EQ(aqe.SetSinkPlaybackData(&playback), 0);
}

TEST(AqeLevelLines, LevelQueriesWriteTheirDetailLinesAboveLevel29)
{
    // The toolkit's clean-up in an earlier test of the program closed the
    // trace, which stays closed until opened.
    CCmT120TraceTestPeer::Reopen();
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    CTRVAE_AQE aqe;
    CGraphCaptureSink capture;
    CGraphPlaybackSink playback;
    ASSERT_NO_FATAL_FAILURE(LoadWithReceivers(aqe, capture, playback));
    ASSERT_EQ(aqe.StartWork(), 0);
    struct Case
    {
        const char* name;
        // A pointer to the member function lets one loop drive both queries; (aqe.*c.query)()
        // calls it.
        int (CTRVAE_AQE::*query)();
        std::vector<std::string> lines;  // each followed by " this=", N a reference count
    } const kCases[] = {
        {"speaker side", &CTRVAE_AQE::GetOutputLevel,
         {"[AE AQE] GetOutputLevel() Begin! ", "[AE AQE] GetOutputLevel  Before m_pSpkOutSA->GetPara!   referNum = N",
          "[AE AQE] GetOutputLevel() End! result = 0"}},
        {"microphone side", &CTRVAE_AQE::GetInputLevel,
         {"[AE AQE] GetInputLevel()! ", "[AE AQE] GetInputLevel  Before m_pNetOutSA->GetPara!   referNum = N",
          "[AE AQE] GetInputLevel() End! result = 0"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The two values stand on either side of the threshold: at 29 the query must write no line
        // at all, at 30 its three lines in this order.
        for (int level : {29, 30}) {
            SetAudioEngineTraceLevel(level);
            // Clearing after the level is set leaves just what the query itself writes.
            trace.Clear();
            EXPECT_EQ((aqe.*c.query)(), 0);
            std::vector<std::string> seen;
            for (const TrvTraceRecord& r : trace.Records()) {
                const std::string text = r.text;
                if (text.find("Level") == std::string::npos)
                    continue;
                std::string line = text.substr(0, text.find(" this="));
                // The module's reference count, held by the query too.
                const size_t count = line.find("referNum = ");
                // 11 is the length of "referNum = ", so the number starts right after it. The
                // exact count depends on how the graph is linked, so it is checked to be at least
                // 2, one for the graph and one for the query, and then replaced by N for the
                // comparison.
                if (count != std::string::npos) {
                    EXPECT_GE(std::stoi(line.substr(count + 11)), 2) << line;
                    line = line.substr(0, count + 11) + "N";
                }
                seen.push_back(line);
            }
            EXPECT_EQ(seen, level == 30 ? c.lines : std::vector<std::string>()) << level;
        }
    }
    // The trace level is global to the program, so it goes back to 0 for the tests that follow.
    SetAudioEngineTraceLevel(0);
    EXPECT_EQ(aqe.StopWork(), 0);
    aqe.RemoveSinkCaptureData(&capture);
    aqe.RemoveSinkPlaybackData(&playback);
    EXPECT_EQ(aqe.Unload(), 0);
}

TEST(AqeLevelLines, MicrophoneBlocksAreDescribedAboveLevel199)
{
    CCmT120TraceTestPeer::Reopen();
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    CTRVAE_AQE aqe;
    ASSERT_EQ(aqe.Initial(), 0);
    const std::string kLine =
        "[AE AQE] OnCaptureData() block: nSamplesPerSec = 16000, nChannels = 1, wBitsPerSample = 16, len = 320";
    for (int level : {199, 200}) {
        SCOPED_TRACE(level);
        SetAudioEngineTraceLevel(level);
        trace.Clear();
        BlockPtr mic = Block16(16000, std::vector<int16_t>(160, 1000));
        // The engine is loaded but not started, so the description has to be written before the
        // block is judged. Its len counts bytes: 160 samples of 2 bytes are 320.
        aqe.OnCaptureData(0, mic.Get());
        EXPECT_EQ(LinesStartingWith(trace, "[AE AQE] OnCaptureData() block:"), level == 200 ? std::vector<std::string>{kLine} : std::vector<std::string>());
    }
    SetAudioEngineTraceLevel(0);
    EXPECT_EQ(aqe.Unload(), 0);
}

// The speaker output's success line stands only for a block its receiver
// took: one refused with 20004 gives none.
TEST(AqeLevelLines, ASpeakerBlockTheReceiverRefusesGivesNoSuccessLine)
{
    class CRefusingReceiver : public IPlaybackReceiver
    {
    public:
        int OnPlaybackData(CTrvAeMediaBlock*) override { return m_result; }
        int m_result = 0;
    };
    CCmT120TraceTestPeer::Reopen();
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    const char* kSuccess = "[AE AQE SA]  m_pPlaybackReceiver->OnPlaybackData() Success! ret = 0";
    for (int result : {0, 20004}) {
        SCOPED_TRACE(result);
        // The speaker-side analysis module runs here alone, without the engine, so the receiver's
        // answer is the one thing that changes between the two rounds. A fresh module is made for
        // each.
        Held<CSignalAnalysis_Module> sa(POST_PROC_AFTER_AEC);
        CRefusingReceiver receiver;
        receiver.m_result = result;
        ASSERT_EQ(sa->SetPlayReceiver(&receiver), 0);
        sa->Start();
        // The level is raised for the single call to OnInputData only, which keeps lines from the
        // module's start and removal out of the trace.
        SetAudioEngineTraceLevel(20);
        trace.Clear();
        sa->OnInputData(BlockFloat(48000, std::vector<float>(480, 100.5f)).Get(), 10);
        SetAudioEngineTraceLevel(0);
        EXPECT_EQ(LinesStartingWith(trace, "[AE AQE SA]  m_pPlaybackReceiver->OnPlaybackData() Success!"),
                  result == 0 ? std::vector<std::string>{kSuccess} : std::vector<std::string>());
        // The receiver is declared after the module and is destroyed first, so the module must let
        // go of it here.
        EXPECT_EQ(sa->RmvPlayReceiver(&receiver), 0);
    }
}

// Every refused block ends with the general failure line of its path, after
// the line that names the reason.
TEST(AqeLevelLines, RefusedBlocksEndWithTheGeneralFailureLine)
{
    CCmT120TraceTestPeer::Reopen();
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    struct Case
    {
        const char* name;
        bool capture;
        bool start;
        bool dropInput;  // the path's input module unloaded after the start
        uint32_t samples;
        const char* reason;  // the line before the general one, followed by " this="; none when not started
    } const kCases[] = {
        {"microphone, 9 ms", true, true, false, 159, "[AE AQE ] OnCaptureData()  Failed!  len_ms  Error!, len_ms = 9"},
        {"speaker, 40 ms", false, true, false, 640, "[AE AQE ] OnPlaybackData()  Failed!  len_ms  Error!, len_ms = 40"},
        {"microphone, no input module", true, true, true, 160,
         "[AE AQE ] OnCaptureData()  Failed!  pSA_Pre_before_AEC.Get() is NULL"},
        {"speaker, no input module", false, true, true, 160,
         "[AE AQE ] OnPlaybackData()  Failed!  pSA_Post_before_AEC.Get() is NULL"},
        {"microphone, not started", true, false, false, 160, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CTRVAE_AQE aqe;
        CGraphCaptureSink capture;
        CGraphPlaybackSink playback;
        ASSERT_NO_FATAL_FAILURE(LoadWithReceivers(aqe, capture, playback));
        if (c.start) {
            ASSERT_EQ(aqe.StartWork(), 0);
        }
        // The input module goes after the start, since StartWork needs the complete graph. This
        // gives a started engine whose path has lost its first module.
        if (c.dropInput) {
            ASSERT_EQ(aqe.UnloadOneModule(SA, c.capture ? PRE_PROC_BEFORE_AEC : POST_PROC_BEFORE_AEC), 0);
        }
        trace.Clear();
        BlockPtr b = Block16(16000, std::vector<int16_t>(c.samples, 1000));
        if (c.capture)
            EXPECT_EQ(aqe.OnCaptureData(0, b.Get()), AQE_ERROR_CAPTURE_BLOCK);
        else
            EXPECT_EQ(aqe.OnPlaybackData(b.Get()), AQE_ERROR_PLAYBACK_BLOCK);
        // Lines are collected in the order they were written, so comparing the whole vector checks
        // the order too: reason first, general line last, and no third failure line.
        std::vector<std::string> seen;
        for (const TrvTraceRecord& r : trace.Records()) {
            const std::string text = r.text;
            if (text.find("Failed!") != std::string::npos)
                seen.push_back(text.substr(0, text.find(" this=")));
        }
        std::vector<std::string> lines;
        if (c.reason)
            lines.push_back(c.reason);
        // The general line repeats the state and the block's format. m_IsAQEStarted tells a
        // stopped engine from a refused block, and len is in bytes: 159 samples give 318.
        lines.push_back(std::string("[AE AQE]  ") + (c.capture ? "OnCaptureData" : "OnPlaybackData") +
                        "()  Failed!  m_IsAQEStarted = " + (c.start ? "1" : "0") +
                        ", nSamplesPerSec = 16000, nChannels = 1, wBitsPerSample = 16, len = " +
                        std::to_string(2 * c.samples));
        EXPECT_EQ(seen, lines);
        if (c.start) {
            EXPECT_EQ(aqe.StopWork(), 0);
        }
        aqe.RemoveSinkCaptureData(&capture);
        aqe.RemoveSinkPlaybackData(&playback);
        // With an input module gone the graph cannot be unlinked; the engine's
        // destructor releases what is left.
        if (!c.dropInput) {
            EXPECT_EQ(aqe.Unload(), 0);
        }
    }
}

TEST(AqeLevelLines, RateSettingsSayWhichRateTheySet)
{
    CCmT120TraceTestPeer::Reopen();
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    CTRVAE_AQE aqe;
    ASSERT_EQ(aqe.Initial(), 0);
    struct Case
    {
        ParaType type;
        int value;
        const char* line;  // followed by " this="
    } const kCases[] = {
        {MIC_IN_SAMPRATE, 16000, "[AE AQE] SetAQEPara, MIC_IN_SAMPRATE = 16000"},
        {MIC_IN_SAMPRATE, 96000, "[AE AQE] SetAQEPara, Want MIC_IN_SAMPRATE = 96000, Real MIC_IN_SAMPRATE = 48000"},
        {NET_IN_SAMPRATE, 32000, "[AE AQE] SetAQEPara, NET_IN_SAMPRATE: =32000"},
        {SPK_OUT_SAMPRATE, 44100, "[AE AQE] SetAQEPara, SPK_OUT_SAMPRATE = 44100"},
        {NET_OUT_SAMPRATE, 8000, "[AE AQE] SetAQEPara, NET_OUT_SAMPRATE = 8000"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        trace.Clear();
        int value = c.value;
        aqe.SetAQEPara(c.type, &value);
        // The vector holds one element, so a setting must write exactly one such line.
        EXPECT_EQ(LinesStartingWith(trace, "[AE AQE] SetAQEPara"), std::vector<std::string>{c.line});
    }
    EXPECT_EQ(aqe.Unload(), 0);
}

// The playback thread pulls while the engine's caller changes settings,
// reads levels and delays and swaps the status sources (run under
// ThreadSanitizer in its own tree).
TEST_F(AqePathTest, PullsRaceSettingsOnAnotherThread)
{
    CSineMixer mixer(&m_aqe, 0.5);
    m_aqe.AddPlaybackTimer(&mixer);
    CFakePlayStatus play(20);
    CFakeCaptureStatus capture(30);
    std::atomic<bool> done(false);
    // Three hundred pulls, every third of 30 ms and the rest of 10 ms, make 5 seconds of audio
    // pulled as fast as the engine allows. done is atomic because the other thread reads it while
    // this one is still running.
    std::thread puller([&] {
        for (int i = 0; i < 300; ++i)
            EXPECT_EQ(m_aqe.RequestData(i % 3 == 0 ? 30 : 10), 0);
        done = true;
    });
    int round = 0;
    while (!done) {
        // The values change from round to round, so each call really alters something: the status
        // flips every time and the rate is 44100 in every fourth round. The mute is on in rounds
        // 0, 7, 14 and so on.
        int level = 100 + round % 200, on = round % 2, rate = round % 4 ? 48000 : 44100;
        m_aqe.SetModulePara(DAGC, LEVEL, POST_PROC_BEFORE_AEC, &level);
        m_aqe.SetModulePara(DAGC, STATUS, POST_PROC_BEFORE_AEC, &on);
        m_aqe.SetModulePara(NR, LEVEL, PRE_PROC_AFTER_AEC, &on);
        m_aqe.SetModulePara(AQE, SPK_OUT_SAMPRATE, AQE_MODULE, &rate);
        m_aqe.SetPlaybackMuteStatus(round % 7 == 0);
        EXPECT_GE(m_aqe.GetOutputLevel(), 0);
        EXPECT_GE(m_aqe.GetPlaybackDelay(), 0);
        // Each source is set and removed within the same round on one thread, so each of these
        // calls must give 0 even while a pull is reading the sources.
        EXPECT_EQ(m_aqe.SetSinkPlaybackStatus(&play), 0);
        EXPECT_EQ(m_aqe.SetSinkCaptureStatus(&capture), 0);
        EXPECT_EQ(m_aqe.RemoveSinkPlaybackStatus(&play), 0);
        EXPECT_EQ(m_aqe.RemoveSinkCaptureStatus(&capture), 0);
        m_aqe.SetWriteDebugInfo(on);
        ++round;
    }
    // The join must come before m_ticks is read: it is a plain int that the pulling thread writes.
    puller.join();
    // The setter thread may not have come round at all on a loaded machine
    // (every pull muted): one more pull, unmuted, reaches the mixer.
    m_aqe.SetPlaybackMuteStatus(0);
    EXPECT_EQ(m_aqe.RequestData(10), 0);
    EXPECT_GT(mixer.m_ticks, 0);
    // Detaches the mixer, a local variable, before it is destroyed.
    m_aqe.RmvPlaybackTimer(&mixer);
}

TEST_F(AqePathTest, HooksAndCollectorReachTheModules)
{
    CRecordingHook hook;
    // A place without a hook-taking module and a null hook are refused with codes of their own;
    // setting and removing also use different codes for a missing module.
    EXPECT_EQ(m_aqe.SetSinkMediaProcess(3, &hook, NR, PRE_PROC_BEFORE_AEC, 1), AQE_ERROR_NO_HOOK_MODULE);
    EXPECT_EQ(m_aqe.SetSinkMediaProcess(3, nullptr, SA, PRE_PROC_BEFORE_AEC, 1), AQE_ERROR_NULL_ARG);
    ASSERT_EQ(m_aqe.SetSinkMediaProcess(3, &hook, SA, PRE_PROC_BEFORE_AEC, 1), 0);
    // The module takes over the channel number given with the hook and passes it to the hook with
    // each block. Removing the hook sets it back to -1.
    EXPECT_EQ(m_aqe.Get_Module(SA, PRE_PROC_BEFORE_AEC)->GetChannelID(), 3);
    BlockPtr mic = Block16(16000, std::vector<int16_t>(160, 1000));
    ASSERT_EQ(m_aqe.OnCaptureData(0, mic.Get()), 0);
    ASSERT_EQ(hook.m_channels.size(), 1u);
    EXPECT_EQ(hook.m_channels[0], 3);
    EXPECT_EQ(m_aqe.RemoveMediaProcess(&hook, NR, PRE_PROC_BEFORE_AEC, 1), AQE_ERROR_RMV_HOOK_MODULE);
    EXPECT_EQ(m_aqe.RemoveMediaProcess(&hook, SA, PRE_PROC_BEFORE_AEC, 1), 0);
    EXPECT_EQ(m_aqe.Get_Module(SA, PRE_PROC_BEFORE_AEC)->GetChannelID(), -1);
    EXPECT_EQ(m_aqe.RemoveMediaProcessAll(), 0);

    CFakeCollector first, second;
    EXPECT_EQ(m_aqe.SetSinkInfoCollector(nullptr), AQE_ERROR_NULL_ARG);
    EXPECT_EQ(m_aqe.SetSinkInfoCollector(&first), 0);
    // One collector at a time: the second is refused while the first is held, and it cannot remove
    // the first one either.
    EXPECT_EQ(m_aqe.SetSinkInfoCollector(&second), AQE_ERROR_COLLECTOR);
    EXPECT_EQ(m_aqe.RemoveSinkInfoCollector(&second), AQE_ERROR_RMV_COLLECTOR);
    EXPECT_EQ(m_aqe.RemoveSinkInfoCollector(&first), 0);
}

}  // namespace

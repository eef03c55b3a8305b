// The audio quality engine: owns the twelve processing modules, links them
// into the speaker path (1 -> 2 -> {3, copy to 9} -> playback receiver) and
// the microphone path (4 -> 8 -> 10 -> 5 -> 11 -> 12 -> capture receiver),
// starts, stops, unlinks and unloads them, and hands receivers, timers and
// settings to them.
#pragma once

#include <list>

#include "audio/aqe/AqeStatusSources.h"
#include "audio/aqe/BaseModule.h"
#include "audio/engine/TrvAeReceivers.h"
#include "toolkit/CmReferenceControl.h"

// Result codes of the engine object itself (the modules' own codes pass
// through unchanged).
#define AQE_ERROR_ATTACHED 20005
#define AQE_ERROR_UNKNOWN_MODULE 20006
#define AQE_ERROR_LOAD 20008
#define AQE_ERROR_NO_MODULE 20009
#define AQE_ERROR_INITIAL 20011
#define AQE_ERROR_NOT_KEPT 20013
#define AQE_ERROR_LINK 20015
#define AQE_ERROR_UNLINK 20016
#define AQE_ERROR_COLLECTOR 20017
#define AQE_ERROR_NO_HOOK_MODULE 20018
#define AQE_ERROR_NOT_LINKED 20022
#define AQE_ERROR_STARTED 20023
#define AQE_ERROR_NO_SA 20024
#define AQE_ERROR_START_ALL 20025
#define AQE_ERROR_PLAYBACK_BLOCK 20031
#define AQE_ERROR_CAPTURE_BLOCK 20032
#define AQE_ERROR_NO_ANSWER 20033
#define AQE_ERROR_NO_INFO_MODULE 20034
#define AQE_ERROR_NOT_STARTED 20036
#define AQE_ERROR_STOP_ALL 20038
#define AQE_ERROR_CLEAR 20039
#define AQE_ERROR_RMV_COLLECTOR 20043
#define AQE_ERROR_RMV_HOOKS 20047
#define AQE_ERROR_RMV_HOOK_MODULE 20048
#define AQE_ERROR_OTHER_RECEIVER 20049
#define AQE_ERROR_UNLOAD 20051
#define AQE_ERROR_STILL_STARTED 20052

// One entry of the module list: one reference to the module and its keys.
struct Module_struct
{
    Module_struct();
    ~Module_struct();
    Module_struct(const Module_struct&) = delete;
    Module_struct& operator=(const Module_struct&) = delete;

    CCmComAutoPtr<CBaseModule> pModule;
    ModuleType module_type;
    PlaceType module_place;
};

class CTRVAE_AQE : public ICaptureReceiver, public IPlaybackReceiver, public ITrvAeAQEBase
{
public:
    CTRVAE_AQE();
    ~CTRVAE_AQE() override;
    CTRVAE_AQE(const CTRVAE_AQE&) = delete;
    CTRVAE_AQE& operator=(const CTRVAE_AQE&) = delete;

    // The graph.
    AeResult Initial();
    AeResult LoadAllBasicModules();
    AeResult LoadOneModule(ModuleType moduOptType, PlaceType placeType);
    AeResult InitialBasicModulesDefault();
    AeResult InitialOneModule(ModuleType moduOptType, PlaceType placeType);
    AeResult LinkModulesInAQE();
    AeResult UnlinkModulesInAQE();
    AeResult StartWork();
    AeResult StartAllModules();
    AeResult StopWork();
    AeResult StopAllModules();
    AeResult Unload();
    AeResult UnloadAllBasicModules();
    AeResult UnloadOneModule(ModuleType moduOptType, PlaceType placeType);
    // The module with those keys, or null; adds no reference.
    CBaseModule* Get_Module(ModuleType moduOptType, PlaceType placeType);
    Module_struct* Get_Module_s(ModuleType moduOptType, PlaceType placeType);

    // Receivers of the processed blocks and the timers of the two paths.
    AeResult SetSinkCaptureData(ICaptureReceiver* pReceiver);
    AeResult RemoveSinkCaptureData(ICaptureReceiver* pReceiver);
    AeResult SetSinkPlaybackData(IPlaybackReceiver* pReceiver);
    AeResult RemoveSinkPlaybackData(IPlaybackReceiver* pReceiver);
    AeResult SetReceiverForSA(BOOL bIsForCapture);
    AeResult RmvReceiverForSA(BOOL bIsForCapture);
    void AddPlaybackTimer(IUnifiedTimer* pTimer) { m_pTimerForPlay = pTimer; }
    void AddCaptureTimer(IUnifiedTimer* pTimer) { m_pTimerForCapt = pTimer; }
    void RmvPlaybackTimer(IUnifiedTimer* pTimer);
    void RmvCaptureTimer(IUnifiedTimer* pTimer);
    void SetPlaybackMuteStatus(BOOL status);
    void SetCaputreMuteStatus(BOOL status) { m_CaptureMuteStatus = status; }

    // How much audio the capture and playback objects hold: one source of
    // each, kept across StopWork and handed to the echo canceller and its
    // data preparation at attachment and at every StartWork.
    AeResult SetSinkCaptureStatus(ITrvAeAudioCaptureStatus* pCaptureStatus);
    AeResult RemoveSinkCaptureStatus(ITrvAeAudioCaptureStatus* pCaptureStatus);
    AeResult SetSinkPlaybackStatus(ITrvAeAudioPlayStatus* pPlaybackStatus);
    AeResult RemoveSinkPlaybackStatus(ITrvAeAudioPlayStatus* pPlaybackStatus);
    // Hand the held source of one side to the two modules or take it back;
    // the result of the last of them that exists, 20001 when neither does.
    AeResult SetCapturePlayStatus(BOOL bIsForCapture);
    AeResult RemoveCapturePlayStatus(BOOL bIsForCapture);

    // The paths: microphone blocks (capture thread), mixed speaker blocks and
    // the pull (playback thread). Blocks of 10, 20 or 30 ms only.
    int OnCaptureData(int nChannelID, CTrvAeMediaBlock* pDataBlock) override;
    int OnPlaybackData(CTrvAeMediaBlock* pDataBlock) override;
    AeResult RequestData(long len_ms) override;
    static AeResult InitProperty(TRVAEAudioProperty* pProperty_set);

    // Processing hooks of the engine's user and the info collector.
    AeResult SetSinkMediaProcess(int channelID, ITrvMediaProcess* pProcess, ModuleType moduOptType,
                                 PlaceType placeType, BOOL bIsInput);
    AeResult RemoveMediaProcess(ITrvMediaProcess* pProcess, ModuleType moduOptType, PlaceType placeType,
                                BOOL bIsInput);
    AeResult RemoveMediaProcessAll();
    AeResult SetSinkInfoCollector(IInfoCollector* pCollector);
    AeResult RemoveSinkInfoCollector(IInfoCollector* pCollector);
    // Empties the buffer module at that place.
    AeResult ClearBuffer(PlaceType placeType);

    // Settings of a module, or of the engine itself (AQE, AQE_MODULE).
    // Getters point lpValue at the live field and leave it as it was when
    // nothing answers.
    AeResult SetModulePara(ModuleType moduOptType, ParaType paraType, PlaceType placeType, void* lpValue);
    AeResult GetModulePara(ModuleType moduOptType, ParaType paraType, PlaceType placeType, void*& lpValue);
    AeResult SetAQEPara(ParaType paraType, void* lpValue);
    AeResult GetAQEPara(ParaType paraType, void*& lpValue);
    AeResult SetAQEIntervalTime(void* lpValue);
    AeResult GetAQEIntervalTime(void*& lpValue);
    AeResult SetModuleInfo(ModuleType moduOptType, InfoType infoType, PlaceType placeType, void* lpValue);
    AeResult GetModuleInfo(ModuleType moduOptType, InfoType infoType, PlaceType placeType, void*& lpValue);
    AeResult OutputModuleStatus();
    // The echo canceller's debug dump; 1 when the echo canceller exists.
    BOOL SetWriteDebugInfo(BOOL enabled);

    // Speech level of a dB value (at most 0) on a 0 to 100 scale; a positive
    // value reads as 100.
    static int ChangeDbToInt(float db);
    // Levels of the sent microphone signal and of the played speaker signal,
    // and the delays of both paths in ms; 0 while stopped.
    int GetInputLevel();
    int GetOutputLevel();
    int GetCaptureDelay();
    int GetPlaybackDelay();

    size_t ModuleCount();
    bool IsLinked() const { return m_IsLinked != 0; }
    ModuleInfoShared* GetInfoShared() { return &m_InfoShared; }

private:
    struct BasicModule
    {
        ModuleType type;
        PlaceType place;
    };
    static const BasicModule s_basic[12];
    // Looks up the twelve basic modules, each held; false when one is missing.
    bool HoldBasicModules(CCmComAutoPtr<CBaseModule> (&held)[12]);
    AeResult SwitchAllModules(bool bStart);
    static AeResult ApplyLinks(CCmComAutoPtr<CBaseModule> (&m)[12], bool bConnect);
    AeResult HandReceiverToSA(BOOL bIsForCapture, bool bSet);
    template <class Receiver>
    AeResult AttachReceiver(Receiver*& held, Receiver* pReceiver, BOOL bIsForCapture, const char* name);
    template <class Receiver>
    AeResult DetachReceiver(Receiver*& held, Receiver* pReceiver, BOOL bIsForCapture, const char* name);
    AeResult HandStatusToModules(BOOL bIsForCapture, bool bSet);
    template <class Source>
    AeResult AttachStatus(Source*& held, Source* pSource, BOOL bIsForCapture, const char* name);
    template <class Source>
    AeResult DetachStatus(Source*& held, Source* pSource, BOOL bIsForCapture, const char* name);
    // Enters a block at the first module of a path; fail is the path's code.
    AeResult EnterPath(CTrvAeMediaBlock* pDataBlock, bool bCapture);
    void EnableFarEndSaving(int bEnabled);
    // The detail lines of a level query, in the order they are written.
    struct LevelLines
    {
        const char* pszBegin;
        const char* pszBeforeGetPara;     // then the module's reference count
        const char* pszBeforeModuleInfo;  // when the module is not held
        const char* pszEnd;               // then the level
    };
    int LevelOf(CCmComAutoPtr<CBaseModule>& held, PlaceType placeType, const LevelLines& lines);
    int AecDelay(ParaType paraType);

    std::list<Module_struct*> m_moduleList;
    // The entry with those keys; the caller holds m_moduleList_mutex.
    Module_struct* FindModule(ModuleType moduOptType, PlaceType placeType) const;
    MutexAQE m_AQEreceiver_mutex;
    MutexAQE m_moduleList_mutex;
    MutexAQE m_AQECaptuePlayStatus_mutex;
    ICaptureReceiver* m_pCaptureReceiver;
    IPlaybackReceiver* m_pPlaybackReceiver;
    ITrvAeAudioPlayStatus* m_pPlaybackStatus;
    ITrvAeAudioCaptureStatus* m_pCaptureStatus;
    CCmComAutoPtr<CBaseModule> m_pNetOutSA;
    CCmComAutoPtr<CBaseModule> m_pSpkOutSA;
    CCmComAutoPtr<CBaseModule> m_pNetBuffer;
    CCmComAutoPtr<CBaseModule> m_pMicBuffer;
    CCmComAutoPtr<CBaseModule> m_pAECModule;
    std::atomic<BOOL> m_IsAQEStarted;
    std::atomic<BOOL> m_IsLinked;
    std::atomic<IUnifiedTimer*> m_pTimerForCapt;
    std::atomic<IUnifiedTimer*> m_pTimerForPlay;
    std::atomic<int> m_count_capt;
    std::atomic<int> m_count_play;
    std::atomic<BOOL> m_PlaybackMuteStatus;
    std::atomic<BOOL> m_CaptureMuteStatus;
    std::atomic<int> m_intervalTime;
    BOOL m_bEnableDebugInfo;
    ModuleInfoShared m_InfoShared;
    BOOL m_bNeedClearBuffer;
};

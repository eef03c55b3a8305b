/*
 * Keeps a list of audio modules and wires them into a playback chain and a capture chain that meet
 * in the echo canceller, which draws far-end audio from the playback buffer. Initial loads,
 * initialises and links the modules, and StartWork then sets the flag that EnterPath checks before
 * a block goes to the first module of its chain. Teardown runs the other way: StopWork, then
 * Unload. Receivers, status sources, parameters, levels and delays are passed to or read from
 * modules looked up by type and place.
 */
#include "audio/aqe/TrvAeAQE.h"

#include <cmath>

#include "audio/aqe/AEC_Module.h"
#include "audio/aqe/AnalogAGCDecide.h"
#include "audio/aqe/Buffer_Module.h"
#include "audio/aqe/DigitalAGC_Module.h"
#include "audio/aqe/NR_Module.h"
#include "audio/aqe/PrepareAECData.h"
#include "audio/aqe/SignalAnalysis_Module.h"

// Begins with a string and continues with <<, so it goes after a << at the end of a trace
// expression. It names this, so it compiles in non-static member functions but not in the free
// helpers below.
#define AQE_THIS " this=" << (const void*)this

namespace {
// Lets trace lines print a count without testing the pointer first; a null module prints as 0.
DWORD RefCount(CBaseModule* pModule)
{
    return pModule ? pModule->GetReference() : 0;
}

// The argument name that the status sources' trace and assertion lines show.
const char* StatusArgName(BOOL bIsForCapture)
{
    return bIsForCapture ? "pCaptureStatus" : "pPlaybackStatus";
}
}  // namespace

Module_struct::Module_struct() : module_type(ModuleNone), module_place(PlaceNone) {}

// The reference count is logged before the entry gives up its own reference, so a count of 1 here
// means that the module goes away with this entry.
Module_struct::~Module_struct()
{
    if (pModule.Get())
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE Module_struct] ~Module_struct()  Before NULL. referNum = "
                                             << RefCount(pModule.Get()) << " this=" << (const void*)this);
    else
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE Module_struct] ~Module_struct() pModule.Get() = "
                                                << (const void*)pModule.Get() << " this=" << (const void*)this);
    pModule = nullptr;
}

// The basic order: loaded, initialised and unloaded in this order.
const CTRVAE_AQE::BasicModule CTRVAE_AQE::s_basic[12] = {
    {SA, POST_PROC_BEFORE_AEC},   {DAGC, POST_PROC_BEFORE_AEC}, {BUFFER, POST_PROC_BEFORE_AEC},
    {SA, PRE_PROC_BEFORE_AEC},    {AAGC, PRE_PROC_AFTER_AEC},   {BUFFER, PRE_PROC_BEFORE_AEC},
    {PREPAEC, BEFORE_AEC},        {AEC, IN_AEC},                {SA, POST_PROC_AFTER_AEC},
    {NR, PRE_PROC_AFTER_AEC},     {DAGC, PRE_PROC_AFTER_AEC},   {SA, PRE_PROC_AFTER_AEC},
};

// Creates no modules, so Initial has to run before StartWork can succeed. The interval starts at
// AQE_LOW_INTERVAL_TIMER, m_InfoShared carries its own size in its first field, and
// m_bNeedClearBuffer starts at 1 so that the first captured block empties the far-end buffer.
CTRVAE_AQE::CTRVAE_AQE()
    : m_pCaptureReceiver(nullptr),
      m_pPlaybackReceiver(nullptr),
      m_pPlaybackStatus(nullptr),
      m_pCaptureStatus(nullptr),
      m_IsAQEStarted(0),
      m_IsLinked(0),
      m_pTimerForCapt(nullptr),
      m_pTimerForPlay(nullptr),
      m_count_capt(0),
      m_count_play(0),
      m_PlaybackMuteStatus(0),
      m_CaptureMuteStatus(0),
      m_intervalTime(AQE_LOW_INTERVAL_TIMER),
      m_bEnableDebugInfo(0),
      m_InfoShared{sizeof(ModuleInfoShared), 0xFFFF},
      m_bNeedClearBuffer(1)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] CTRVAE_AQE::CTRVAE_AQE()  AQE Create! " << AQE_THIS);
}

// Receivers, status sources and timers are held as plain pointers and are forgotten here, not
// deleted. The module shortcuts are counted references; dropping them first means the list entries
// deleted below give up the engine's remaining ones.
CTRVAE_AQE::~CTRVAE_AQE()
{
    m_pCaptureReceiver = nullptr;
    m_pPlaybackReceiver = nullptr;
    m_pPlaybackStatus = nullptr;
    m_pCaptureStatus = nullptr;
    m_pNetOutSA = nullptr;
    m_pSpkOutSA = nullptr;
    m_pNetBuffer = nullptr;
    m_pMicBuffer = nullptr;
    m_pAECModule = nullptr;
    m_pTimerForCapt = nullptr;
    m_pTimerForPlay = nullptr;
    // The audio engine unloads first; entries still listed are released here
    // so that no module outlives the engine object.
    {
        CCmMutexGuardT<MutexAQE> guard(m_moduleList_mutex);
        for (Module_struct* pEntry : m_moduleList)
            delete pEntry;
        m_moduleList.clear();
    }
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] CTRVAE_AQE::~CTRVAE_AQE()  AQE Destroy! " << AQE_THIS);
}

// The caller holds the module list's lock.
Module_struct* CTRVAE_AQE::FindModule(ModuleType moduOptType, PlaceType placeType) const
{
    for (Module_struct* pEntry : m_moduleList)
        if (pEntry->module_type == moduOptType && pEntry->module_place == placeType)
            return pEntry;
    return nullptr;
}

// Takes the list's lock for the search alone. The entry stays in the list's ownership, and
// UnloadOneModule deletes it, so the pointer must not be kept across an unload.
Module_struct* CTRVAE_AQE::Get_Module_s(ModuleType moduOptType, PlaceType placeType)
{
    CCmMutexGuardT<MutexAQE> guard(m_moduleList_mutex);
    return FindModule(moduOptType, placeType);
}

// Null means that no entry has this type and place, or that the entry is empty. The pointer comes
// back raw, without a reference for the caller; the callers here put it in a CCmComAutoPtr while
// they work with the module.
CBaseModule* CTRVAE_AQE::Get_Module(ModuleType moduOptType, PlaceType placeType)
{
    CCmMutexGuardT<MutexAQE> guard(m_moduleList_mutex);
    Module_struct* pEntry = FindModule(moduOptType, placeType);
    return pEntry ? pEntry->pModule.Get() : nullptr;
}

size_t CTRVAE_AQE::ModuleCount()
{
    CCmMutexGuardT<MutexAQE> guard(m_moduleList_mutex);
    return m_moduleList.size();
}

// The order is fixed: InitialOneModule needs the loaded modules, and linking needs all twelve of
// them. The first failing step ends the call with its own code, and modules loaded by then stay
// listed; a repeated call finds them and goes on, since LoadOneModule answers 0 for a module that
// is already there.
AeResult CTRVAE_AQE::Initial()
{
    AeResult result = LoadAllBasicModules();
    if (result != 0)
        return result;
    result = InitialBasicModulesDefault();
    if (result != 0)
        return result;
    return LinkModulesInAQE();
}

// Keeps at most one entry for a type and place: a pair that is already listed is a success and
// creates nothing. FindModule and UnloadOneModule rely on this when they stop at the first match.
AeResult CTRVAE_AQE::LoadOneModule(ModuleType moduOptType, PlaceType placeType)
{
    // Held from the lookup to the push_back, so that two callers cannot both find the pair absent
    // and add it twice. Get_Module_s takes the same lock again inside, which works only with a
    // recursive mutex.
    CCmMutexGuardT<MutexAQE> guard(m_moduleList_mutex);
    if (Get_Module_s(moduOptType, placeType)) {
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] LoadOneModule() Sucess!  Module Existed!  moduOptType = "
                                             << moduOptType << " placeType = " << placeType << AQE_THIS);
        return 0;
    }
    Module_struct* pEntry = new Module_struct();
    CBaseModule* pModule = nullptr;
    switch (moduOptType) {
    case SA:
        pModule = new CSignalAnalysis_Module(placeType);
        break;
    case NR:
        pModule = new CNR_Module(placeType);
        break;
    case DAGC:
        pModule = new CDigitalAGC_Module(placeType);
        break;
    case AAGC:
        pModule = new CAnalogAGCDecide(placeType);
        break;
    case BUFFER:
        pModule = new CBuffer_Module(placeType);
        break;
    case AEC:
        pModule = new CAEC_Module(placeType);
        break;
    case PREPAEC:
        pModule = new CPrepareAECData(placeType);
        break;
    // Types with no module class, such as AQE, which stands for the engine itself, leave pModule
    // null and are refused below before anything enters the list.
    default:
        break;
    }
    if (!pModule) {
        delete pEntry;
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE] LoadOneModule() Failed!  moduOptType = "
                                                << moduOptType << " placeType = " << placeType << AQE_THIS);
        return AQE_ERROR_UNKNOWN_MODULE;
    }
    // The entry takes its reference before it is listed, so an entry added here is never empty.
    pEntry->pModule = pModule;
    pEntry->module_type = moduOptType;
    pEntry->module_place = placeType;
    m_moduleList.push_back(pEntry);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] LoadOneModule() Sucess!  New Module !  moduOptType = "
                                         << moduOptType << " placeType = " << placeType
                                         << "  referNum = " << RefCount(pModule) << AQE_THIS);
    return 0;
}

// Tries all twelve modules even when one fails, then reports a single AQE_ERROR_LOAD; the separate
// codes are seen only as a sum in the trace.
AeResult CTRVAE_AQE::LoadAllBasicModules()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] LoadAllBasicModules()!" << AQE_THIS);
    AeResult sum = 0;
    for (const BasicModule& basic : s_basic)
        sum += LoadOneModule(basic.type, basic.place);
    if (sum != 0) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE] LoadAllBasicModules() Failed!  ret = " << sum << AQE_THIS);
        return AQE_ERROR_LOAD;
    }
    // Shortcuts for the level, delay and debug calls, which then need no search of the list. The
    // names follow the direction of the audio: NetOut is the last module of the capture chain,
    // SpkOut the analysis at the playback output, and NetBuffer the far-end buffer. Each holds its
    // own reference, so unloading must clear them too or the modules live on.
    m_pNetOutSA = Get_Module(SA, PRE_PROC_AFTER_AEC);
    m_pSpkOutSA = Get_Module(SA, POST_PROC_AFTER_AEC);
    m_pNetBuffer = Get_Module(BUFFER, POST_PROC_BEFORE_AEC);
    m_pMicBuffer = Get_Module(BUFFER, PRE_PROC_BEFORE_AEC);
    m_pAECModule = Get_Module(AEC, IN_AEC);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] LoadAllBasicModules() Successfully! " << AQE_THIS);
    return 0;
}

// Returns what InitPara answers, or AQE_ERROR_NO_MODULE when the pair is not loaded. The local
// pointer holds a reference while InitPara runs.
AeResult CTRVAE_AQE::InitialOneModule(ModuleType moduOptType, PlaceType placeType)
{
    CCmComAutoPtr<CBaseModule> pModule(Get_Module(moduOptType, placeType));
    const AeResult result = pModule.Get() ? pModule->InitPara() : AQE_ERROR_NO_MODULE;
    if (result != 0)
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE] InitialOneModule() Failed!  moduOptType = "
                                                << moduOptType << " placeType = " << placeType << AQE_THIS);
    return result;
}

// Initialises the modules in the basic order and then sets four starting values. The return value
// depends on the InitPara results alone.
AeResult CTRVAE_AQE::InitialBasicModulesDefault()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] InitialBasicModulesDefault()!" << AQE_THIS);
    AeResult sum = 0;
    for (const BasicModule& basic : s_basic)
        sum += InitialOneModule(basic.type, basic.place);
    int off = 0;
    int on = 1;
    int rate = AE_SAMPLE_RATE_48K;
    // Playback starts with gain control and input analysis switched off, and capture with gain
    // control switched on. These settings come after every InitPara call, so an InitPara that
    // resets them cannot undo them.
    SetModulePara(DAGC, STATUS, POST_PROC_BEFORE_AEC, &off);
    SetModulePara(SA, STATUS, POST_PROC_BEFORE_AEC, &off);
    SetModulePara(DAGC, STATUS, PRE_PROC_AFTER_AEC, &on);
    SetModulePara(SA, SAMPLERATE, POST_PROC_AFTER_AEC, &rate);
    if (sum != 0) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                    "[AE AQE] InitialBasicModulesDefault() Failed!  ret = " << sum << AQE_THIS);
        return AQE_ERROR_INITIAL;
    }
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] InitialBasicModulesDefault() Successfully! " << AQE_THIS);
    return 0;
}

// Fills the array by position in s_basic, so held[7] is the echo canceller and held[2] the far-end
// buffer. The references keep the modules alive until the caller's array goes out of scope.
bool CTRVAE_AQE::HoldBasicModules(CCmComAutoPtr<CBaseModule> (&held)[12])
{
    bool all = true;
    for (size_t i = 0; i < 12; ++i) {
        held[i] = Get_Module(s_basic[i].type, s_basic[i].place);
        // The assignment above comes first on purpose: after one miss the && skips the test but
        // the remaining slots are still filled, which the detail traces of the callers print.
        all = all && held[i].Get() != nullptr;
    }
    return all;
}

namespace {
// Names of the basic modules in the detail lines of linking and unlinking.
const char* const kBasicNames[12] = {
    "pSA_Post_before_AEC",  "pDAGC_Post_before_AEC", "pBuffer_Post_before_AEC", "pSA_Pre_before_AEC",
    "pAAGC_Pre_after_AEC",  "pBuffer_Pre_before_AEC", "pPrepAEC",               "pAEC",
    "pSA_Post_after_AEC",   "pNR_Pre_after_AEC",      "pDAGC_Pre_after_AEC",    "pSA_Pre_after_AEC",
};
}  // namespace

namespace {
// The links of the graph, by index into the basic order, made and removed in
// this order: next module, extra next module (a copy of each block), and the
// echo canceller's far-end buffer.
struct GraphLink
{
    // The index counts rows of s_basic, which kBasicNames follows too. Moving a row there means
    // changing both tables and the fixed indexes 2, 4 and 7 in LinkModulesInAQE.
    int from;
    int to;
    // -1 stands for no extra module; any index from 0 up selects the two-module form of Connect.
    int extra;
    // Tested before extra in ApplyLinks, so a buffer row is joined through ConnectSingleBuffer
    // whatever its extra value is.
    bool buffer;
};
// Read through s_basic, playback runs SA 0, DAGC 1, BUFFER 2, with a copy of the DAGC output going
// to SA 8. Capture runs SA 3, AEC 7, NR 9, AAGC 4, DAGC 10, SA 11. The row {7, 2, -1, true} joins
// the two, giving the echo canceller access to the far-end buffer.
const GraphLink kGraphLinks[8] = {
    {0, 1, -1, false}, {1, 2, 8, false}, {3, 7, -1, false}, {7, 2, -1, true},
    {7, 9, -1, false}, {9, 4, -1, false}, {4, 10, -1, false}, {10, 11, -1, false},
};
}  // namespace

// Makes or removes the links from one table, so that both directions cannot drift apart. The
// entries are used without a null test, so HoldBasicModules must have returned true for this
// array. A refused link does not stop the loop; 0 means that no link reported an error.
AeResult CTRVAE_AQE::ApplyLinks(CCmComAutoPtr<CBaseModule> (&m)[12], bool bConnect)
{
    AeResult sum = 0;
    for (const GraphLink& link : kGraphLinks) {
        CBaseModule* from = m[link.from].Get();
        CBaseModule* to = m[link.to].Get();
        if (link.buffer)
            sum += bConnect ? from->ConnectSingleBuffer(to) : from->UnConnectSingleBuffer(to);
        else if (link.extra >= 0)
            sum += bConnect ? from->Connect(m[link.extra].Get(), to) : from->UnConnect(m[link.extra].Get(), to);
        else
            sum += bConnect ? from->Connect(to) : from->UnConnect(to);
    }
    return sum;
}

// Calling it again on a linked graph changes nothing and returns 0, although it logs a warning.
// All twelve modules must be present, even those that no row of kGraphLinks names.
AeResult CTRVAE_AQE::LinkModulesInAQE()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] LinkModulesInAQE()! " << AQE_THIS);
    if (m_IsLinked) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE] LinkModulesInAQE() Failed ! The Link Existed!" << AQE_THIS);
        return 0;
    }
    CCmComAutoPtr<CBaseModule> m[12];
    if (!HoldBasicModules(m)) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                    "[AE AQE] LinkModulesInAQE() Failed !  Get Some Modules Failed!" << AQE_THIS);
        return AQE_ERROR_LINK;
    }
    // The far-end buffer starts out not saving; AttachReceiver turns saving on when a capture
    // receiver arrives.
    static_cast<CBuffer_Module*>(m[2].Get())->EnableSaveData(0);
    // The analog gain module and the echo canceller get the address of the same structure, which
    // is how one can see what the other puts there. It is a member of the engine, so it lives as
    // long as the engine does.
    m[4]->SetModuleInfoShared(&m_InfoShared);
    m[7]->SetModuleInfoShared(&m_InfoShared);
    const AeResult sum = ApplyLinks(m, true);
    for (size_t i = 0; i < 12; ++i)
        TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO, "[AE AQE] LinkModulesInAQE() " << kBasicNames[i]
                                                       << ".  referNum = " << RefCount(m[i].Get()) << AQE_THIS);
    if (sum != 0) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE] LinkModulesInAQE() Failed !  Connect Failed!" << AQE_THIS);
        return AQE_ERROR_LINK;
    }
    // Set after the last link has succeeded, since StartWork takes this flag as proof of a
    // complete graph.
    m_IsLinked = 1;
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] LinkModulesInAQE() Successfully! " << AQE_THIS);
    return 0;
}

// A graph that is not linked counts as unlinked already and gives 0, which lets Unload run on an
// engine whose linking never took place.
AeResult CTRVAE_AQE::UnlinkModulesInAQE()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] UnlinkModulesInAQE()! " << AQE_THIS);
    if (!m_IsLinked)
        return 0;
    // Started modules refuse to be unlinked, all but the echo canceller's
    // buffer link; refusing before any link changes keeps the graph whole,
    // so that the engine can be stopped and then unloaded.
    if (m_IsAQEStarted) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE] UnlinkModulesInAQE() Failed !  AQE is still working!" << AQE_THIS);
        return AQE_ERROR_UNLINK;
    }
    CCmComAutoPtr<CBaseModule> m[12];
    if (!HoldBasicModules(m))
        return AQE_ERROR_UNLINK;
    const AeResult sum = ApplyLinks(m, false);
    for (size_t i = 0; i < 12; ++i)
        TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO, "[AE AQE] UnlinkModulesInAQE()  " << kBasicNames[i]
                                                       << "  After Unlink  referNum = " << RefCount(m[i].Get())
                                                       << AQE_THIS);
    // On an error m_IsLinked stays 1, so StartWork still sees a linked graph and a later unlink
    // tries all rows again.
    if (sum != 0)
        return AQE_ERROR_UNLINK;
    m_IsLinked = 0;
    return 0;
}

// Starts or stops the modules in list order while the list is locked, so none can be loaded or
// unloaded by another thread midway. The error means that some entry held no module; it does not
// reflect what Start or Stop did. An empty list compares 0 with 0 and succeeds.
AeResult CTRVAE_AQE::SwitchAllModules(bool bStart)
{
    CCmMutexGuardT<MutexAQE> guard(m_moduleList_mutex);
    size_t held = 0;
    for (Module_struct* pEntry : m_moduleList) {
        if (!pEntry->pModule.Get())
            continue;
        if (bStart)
            pEntry->pModule->Start();
        else
            pEntry->pModule->Stop();
        ++held;
    }
    if (held == m_moduleList.size())
        return 0;
    return bStart ? AQE_ERROR_START_ALL : AQE_ERROR_STOP_ALL;
}

AeResult CTRVAE_AQE::StartAllModules()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] StartAllModules()!" << AQE_THIS);
    return SwitchAllModules(true);
}

AeResult CTRVAE_AQE::StopAllModules()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] StopAllModules()!" << AQE_THIS);
    return SwitchAllModules(false);
}

// Needs a linked, stopped engine. A call on a running engine returns AQE_ERROR_STARTED and leaves
// the modules as they are; only the status trace has been written by then.
AeResult CTRVAE_AQE::StartWork()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] StartWork()!" << AQE_THIS);
    OutputModuleStatus();
    if (!m_IsLinked) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                    "[AE AQE] StartWork() Failed ! m_IsLinked = " << m_IsLinked.load() << AQE_THIS);
        return AQE_ERROR_NOT_LINKED;
    }
    if (m_IsAQEStarted)
        return AQE_ERROR_STARTED;
    // StopWork takes receivers and status sources away from the modules but leaves the engine's
    // own pointers in place. Handing them over again here restores them after a stop, and also
    // serves those attached before the modules were loaded.
    SetReceiverForSA(1);
    SetReceiverForSA(0);
    SetCapturePlayStatus(1);
    SetCapturePlayStatus(0);
    const AeResult result = StartAllModules();
    if (result != 0) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                    "[AE AQE] StartWork() Failed !  StartAllModules, ret =" << result << AQE_THIS);
        return AQE_ERROR_START_ALL;
    }
    // Both timer pointers are read once into the list, so the pointer that is tested is the one
    // that is called. An interval set through SetAQEIntervalTime reaches the timers at this point.
    for (IUnifiedTimer* pTimer : {m_pTimerForCapt.load(), m_pTimerForPlay.load()})
        if (pTimer)
            pTimer->SetTimerInterval(static_cast<unsigned long>(m_intervalTime.load()));
    // Set last, so that EnterPath turns blocks away until receivers, status sources and modules
    // are all in place.
    m_IsAQEStarted = 1;
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] StartWork() Successfully! " << AQE_THIS);
    return 0;
}

// Undoes StartWork in stages: the modules lose their receivers and status sources, then stop, then
// the two buffers are emptied. The engine counts as started until all of this has worked.
AeResult CTRVAE_AQE::StopWork()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] StopWork()!" << AQE_THIS);
    if (!m_IsAQEStarted) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE] StopWork() Failed!  AQE is not working!" << AQE_THIS);
        return AQE_ERROR_NOT_STARTED;
    }
    // Clears the pointers inside the modules only; m_pCaptureReceiver and m_pPlaybackReceiver keep
    // their values for the next StartWork.
    RmvReceiverForSA(1);
    RmvReceiverForSA(0);
    RemoveCapturePlayStatus(1);
    RemoveCapturePlayStatus(0);
    const AeResult result = StopAllModules();
    if (result != 0) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                    "[AE AQE] StopWork() Failed !  StopAllModules, ret =" << result << AQE_THIS);
        return AQE_ERROR_STOP_ALL;
    }
    // Emptied after the modules have stopped, so that the next run does not begin with audio left
    // over from this one. Both calls are made even if the first fails.
    const AeResult cleared = ClearBuffer(POST_PROC_BEFORE_AEC) + ClearBuffer(PRE_PROC_BEFORE_AEC);
    if (cleared != 0) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                    "[AE AQE] StopWork() Failed !  ClearBuffer,ret =" << cleared << AQE_THIS);
        return AQE_ERROR_CLEAR;
    }
    // Any earlier return leaves this at 1. StopWork can then be called again, and unlinking and
    // unloading go on refusing until it succeeds.
    m_IsAQEStarted = 0;
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] StopWork() Successfully! " << AQE_THIS);
    return 0;
}

// Returns 0 whether the pair was removed, was not listed, or the list was empty, so unloading
// twice does no harm. The module itself is destroyed once the last other reference, such as a
// shortcut, is gone.
AeResult CTRVAE_AQE::UnloadOneModule(ModuleType moduOptType, PlaceType placeType)
{
    CCmMutexGuardT<MutexAQE> guard(m_moduleList_mutex);
    if (m_moduleList.empty()) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE] UnloadOneModule() Failed!  Empty Buffer!  moduOptType = "
                                                << moduOptType << " placeType = " << placeType << AQE_THIS);
        return 0;
    }
    for (auto it = m_moduleList.begin(); it != m_moduleList.end(); ++it) {
        Module_struct* pEntry = *it;
        if (pEntry->module_type != moduOptType || pEntry->module_place != placeType)
            continue;
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] UnloadOneModule(): moduOptType=" << moduOptType << " placeType="
                                             << placeType << "  Before Delete!  referNum = "
                                             << RefCount(pEntry->pModule.Get()) << AQE_THIS);
        // pEntry was copied out beforehand because erasing ends the use of the iterator. For the
        // same reason the loop has to break here instead of stepping on; with one entry for each
        // pair there is nothing more to find.
        m_moduleList.erase(it);
        delete pEntry;
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] UnloadOneModule(): moduOptType=" << moduOptType << " placeType="
                                             << placeType << "  End" << AQE_THIS);
        break;
    }
    return 0;
}

// A running engine is refused before anything changes. Links are removed before the entries are
// deleted, because unlinking needs all twelve modules in the list.
AeResult CTRVAE_AQE::UnloadAllBasicModules()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] UnloadAllBasicModules()!" << AQE_THIS);
    if (m_IsAQEStarted) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                    "[AE AQE] UnloadAllBasicModules() Failed !  AQE is still working!" << AQE_THIS);
        return AQE_ERROR_STILL_STARTED;
    }
    if (m_IsLinked) {
        const AeResult result = UnlinkModulesInAQE();
        if (result != 0) {
            TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                        "[AE AQE] UnloadAllBasicModules() Failed !  UnlinkModulesInAQE, ret =" << result << AQE_THIS);
            return AQE_ERROR_UNLINK;
        }
    }
    AeResult sum = 0;
    for (const BasicModule& basic : s_basic)
        sum += UnloadOneModule(basic.type, basic.place);
    if (sum != 0) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                    "[AE AQE] UnloadAllBasicModules() Failed !  UnloadOneModule ret = " << sum << AQE_THIS);
        return AQE_ERROR_UNLOAD;
    }
    // Gives up the last references the engine holds to these five modules. From here on the level
    // and delay calls find the shortcuts empty and would have to search the list.
    m_pNetOutSA = nullptr;
    m_pSpkOutSA = nullptr;
    m_pNetBuffer = nullptr;
    m_pMicBuffer = nullptr;
    m_pAECModule = nullptr;
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] UnloadAllBasicModules() Successfully! " << AQE_THIS);
    return 0;
}

// On a started engine this fails with AQE_ERROR_UNLINK and leaves the graph whole, so StopWork
// must come first. After a successful unlink, UnloadAllBasicModules sees m_IsLinked at 0 and skips
// its own unlink step.
AeResult CTRVAE_AQE::Unload()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] Unload()!" << AQE_THIS);
    if (UnlinkModulesInAQE() != 0) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE] UnlinkModulesInAQE() Failed!" << AQE_THIS);
        return AQE_ERROR_UNLINK;
    }
    if (UnloadAllBasicModules() != 0) {
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE] UnloadAllBasicModules() Failed!" << AQE_THIS);
        return AQE_ERROR_UNLOAD;
    }
    return 0;
}

// Does nothing when the buffer is not loaded. The cast depends on LoadOneModule creating a
// CBuffer_Module for every entry of type BUFFER.
void CTRVAE_AQE::EnableFarEndSaving(int bEnabled)
{
    CCmComAutoPtr<CBaseModule> pBuffer(Get_Module(BUFFER, POST_PROC_BEFORE_AEC));
    if (pBuffer.Get())
        static_cast<CBuffer_Module*>(pBuffer.Get())->EnableSaveData(bEnabled);
}

// Shared by both directions; held refers to the engine's own member for that side. There is room
// for one receiver on each side: attaching the same one again is accepted and hands it over again,
// while a different one gets AQE_ERROR_ATTACHED until the first is removed.
template <class Receiver>
AeResult CTRVAE_AQE::AttachReceiver(Receiver*& held, Receiver* pReceiver, BOOL bIsForCapture, const char* name)
{
    CM_ASSERTE_RETURN(NULL != pReceiver, AQE_ERROR_NULL_ARG);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] " << name << "() pReceiver = " << (const void*)pReceiver << AQE_THIS);
    {
        CCmMutexGuardT<MutexAQE> guard(m_AQEreceiver_mutex);
        if (held && held != pReceiver)
            return AQE_ERROR_ATTACHED;
    }
    if (bIsForCapture) {
        // The echo canceller draws on this buffer, so far-end audio is kept for as long as
        // somebody receives captured sound, and DetachReceiver switches the saving off again.
        EnableFarEndSaving(1);
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE] " << name << "() pReceiver = " << (const void*)pReceiver
                                                << ", set POST_PROC_BEFORE_AEC buffer enable save data!" << AQE_THIS);
    }
    CCmMutexGuardT<MutexAQE> guard(m_AQEreceiver_mutex);
    // Must come before SetReceiverForSA, which takes the receiver from the member and not from an
    // argument. If the analysis module is not loaded yet, the attach still returns 0 and StartWork
    // passes the receiver on later.
    held = pReceiver;
    SetReceiverForSA(bIsForCapture);
    // Has the next OnCaptureData empty the far-end buffer, so that a new receiver does not start
    // against old playback audio.
    if (bIsForCapture)
        m_bNeedClearBuffer = 1;
    return 0;
}

// With nothing attached there is nothing to do and the answer is 0. A pointer other than the
// attached one is refused, so one user cannot remove another's receiver.
template <class Receiver>
AeResult CTRVAE_AQE::DetachReceiver(Receiver*& held, Receiver* pReceiver, BOOL bIsForCapture, const char* name)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] " << name << "(): pReceiver=" << (const void*)pReceiver << AQE_THIS);
    {
        CCmMutexGuardT<MutexAQE> guard(m_AQEreceiver_mutex);
        if (!held)
            return 0;
        if (held != pReceiver)
            return AQE_ERROR_OTHER_RECEIVER;
    }
    if (bIsForCapture) {
        EnableFarEndSaving(0);
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE] " << name << "() pReceiver = " << (const void*)pReceiver
                                                << ", set POST_PROC_BEFORE_AEC buffer not save data!" << AQE_THIS);
    }
    CCmMutexGuardT<MutexAQE> guard(m_AQEreceiver_mutex);
    // Has to run while held still points to the receiver, since the module is told which one to
    // remove through the engine's member; clearing it first would pass null.
    RmvReceiverForSA(bIsForCapture);
    held = nullptr;
    if (bIsForCapture)
        m_bNeedClearBuffer = 1;
    return 0;
}

AeResult CTRVAE_AQE::SetSinkCaptureData(ICaptureReceiver* pReceiver)
{
    return AttachReceiver(m_pCaptureReceiver, pReceiver, 1, "SetSinkCaptureData");
}

AeResult CTRVAE_AQE::RemoveSinkCaptureData(ICaptureReceiver* pReceiver)
{
    return DetachReceiver(m_pCaptureReceiver, pReceiver, 1, "RemoveSinkCaptureData");
}

AeResult CTRVAE_AQE::SetSinkPlaybackData(IPlaybackReceiver* pReceiver)
{
    return AttachReceiver(m_pPlaybackReceiver, pReceiver, 0, "SetSinkPlaybackData");
}

AeResult CTRVAE_AQE::RemoveSinkPlaybackData(IPlaybackReceiver* pReceiver)
{
    return DetachReceiver(m_pPlaybackReceiver, pReceiver, 0, "RemoveSinkPlaybackData");
}

// The capture receiver goes to the last analysis module of the capture chain and the playback
// receiver to the one at the playback output, so both get processed audio. A module that is not
// loaded gives AQE_ERROR_NO_SA when setting and AQE_ERROR_FAILED when removing.
AeResult CTRVAE_AQE::HandReceiverToSA(BOOL bIsForCapture, bool bSet)
{
    // The attach and detach calls already hold this lock, so it is taken a second time by the same
    // thread. Get_Module then takes the list's lock inside it; code that needs both should keep to
    // this order to avoid a deadlock.
    CCmMutexGuardT<MutexAQE> guard(m_AQEreceiver_mutex);
    // Only 1 names the capture side; any other value is the playback side.
    const bool capture = bIsForCapture == 1;
    CCmComAutoPtr<CBaseModule> pSA(capture ? Get_Module(SA, PRE_PROC_AFTER_AEC) : Get_Module(SA, POST_PROC_AFTER_AEC));
    if (!pSA.Get())
        return bSet ? AQE_ERROR_NO_SA : AQE_ERROR_FAILED;
    auto* pModule = static_cast<CSignalAnalysis_Module*>(pSA.Get());
    if (capture)
        return bSet ? pModule->SetCaptReceiver(m_pCaptureReceiver) : pModule->RmvCaptReceiver(m_pCaptureReceiver);
    return bSet ? pModule->SetPlayReceiver(m_pPlaybackReceiver) : pModule->RmvPlayReceiver(m_pPlaybackReceiver);
}

AeResult CTRVAE_AQE::SetReceiverForSA(BOOL bIsForCapture)
{
    return HandReceiverToSA(bIsForCapture, true);
}

AeResult CTRVAE_AQE::RmvReceiverForSA(BOOL bIsForCapture)
{
    return HandReceiverToSA(bIsForCapture, false);
}

// Same rule as for receivers: one source on each side, the same one may be set again, another is
// refused. The whole exchange runs under one lock, which HandStatusToModules takes again.
template <class Source>
AeResult CTRVAE_AQE::AttachStatus(Source*& held, Source* pSource, BOOL bIsForCapture, const char* name)
{
    const char* arg = StatusArgName(bIsForCapture);
    TRVAE_ASSERTE_RETURN_NAMED(NULL != pSource, "NULL != " << arg, AQE_ERROR_NULL_ARG);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] " << name << "(): " << arg << "=" << (const void*)pSource << AQE_THIS);
    CCmMutexGuardT<MutexAQE> guard(m_AQECaptuePlayStatus_mutex);
    if (held && held != pSource)
        return AQE_ERROR_ATTACHED;
    // Stored first because HandStatusToModules reads the member. Its result is not returned;
    // StartWork hands the sources over again.
    held = pSource;
    SetCapturePlayStatus(bIsForCapture);
    return 0;
}

template <class Source>
AeResult CTRVAE_AQE::DetachStatus(Source*& held, Source* pSource, BOOL bIsForCapture, const char* name)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] " << name << "(): " << StatusArgName(bIsForCapture) << "="
                                         << (const void*)pSource << AQE_THIS);
    CCmMutexGuardT<MutexAQE> guard(m_AQECaptuePlayStatus_mutex);
    if (!held)
        return 0;
    if (held != pSource)
        return AQE_ERROR_FAILED;
    // Runs before the member is cleared, because the modules are given the source to remove from
    // it. The member is cleared whatever the modules answer, and their answer is what the caller
    // gets.
    const AeResult result = RemoveCapturePlayStatus(bIsForCapture);
    held = nullptr;
    return result;
}

AeResult CTRVAE_AQE::SetSinkCaptureStatus(ITrvAeAudioCaptureStatus* pCaptureStatus)
{
    return AttachStatus(m_pCaptureStatus, pCaptureStatus, 1, "SetSinkCaptureStatus");
}

AeResult CTRVAE_AQE::RemoveSinkCaptureStatus(ITrvAeAudioCaptureStatus* pCaptureStatus)
{
    return DetachStatus(m_pCaptureStatus, pCaptureStatus, 1, "RemoveSinkCaptureStatus");
}

AeResult CTRVAE_AQE::SetSinkPlaybackStatus(ITrvAeAudioPlayStatus* pPlaybackStatus)
{
    return AttachStatus(m_pPlaybackStatus, pPlaybackStatus, 0, "SetSinkPlaybackStatus");
}

AeResult CTRVAE_AQE::RemoveSinkPlaybackStatus(ITrvAeAudioPlayStatus* pPlaybackStatus)
{
    return DetachStatus(m_pPlaybackStatus, pPlaybackStatus, 0, "RemoveSinkPlaybackStatus");
}

AeResult CTRVAE_AQE::HandStatusToModules(BOOL bIsForCapture, bool bSet)
{
    CCmMutexGuardT<MutexAQE> guard(m_AQECaptuePlayStatus_mutex);
    // Stays in place when neither module is loaded or takes status sources. Otherwise the answer
    // is that of the last module reached, so with both present the data preparation decides.
    AeResult result = AQE_ERROR_FAILED;
    // The echo canceller first, then its data preparation.
    for (const BasicModule& basic : {BasicModule{AEC, IN_AEC}, BasicModule{PREPAEC, BEFORE_AEC}}) {
        CCmComAutoPtr<CBaseModule> pModule(Get_Module(basic.type, basic.place));
        // A dynamic_cast of a null pointer gives null, so the one test below covers both a module
        // that is not loaded and one that does not implement CAqeStatusSources.
        auto* pSources = dynamic_cast<CAqeStatusSources*>(pModule.Get());
        if (!pSources)
            continue;
        if (bIsForCapture == 1)
            result = bSet ? pSources->SetCaptureStatus(m_pCaptureStatus) : pSources->RmvCaptureStatus(m_pCaptureStatus);
        else
            result = bSet ? pSources->SetPlaybackStatus(m_pPlaybackStatus)
                          : pSources->RmvPlaybackStatus(m_pPlaybackStatus);
    }
    return result;
}

AeResult CTRVAE_AQE::SetCapturePlayStatus(BOOL bIsForCapture)
{
    return HandStatusToModules(bIsForCapture, true);
}

AeResult CTRVAE_AQE::RemoveCapturePlayStatus(BOOL bIsForCapture)
{
    return HandStatusToModules(bIsForCapture, false);
}

// Empties the buffer module at one place; the far-end buffer is at POST_PROC_BEFORE_AEC and the
// microphone one at PRE_PROC_BEFORE_AEC. No buffer there gives AQE_ERROR_FAILED, which StopWork
// reports as a failed clear.
AeResult CTRVAE_AQE::ClearBuffer(PlaceType placeType)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] ClearBuffer()!" << AQE_THIS);
    CCmComAutoPtr<CBaseModule> pBuffer(Get_Module(BUFFER, placeType));
    if (!pBuffer.Get())
        return AQE_ERROR_FAILED;
    return static_cast<CBuffer_Module*>(pBuffer.Get())->Clear();
}

// Reads an int through the pointer. A value that AQE_VALID_LEN rejects leaves the old interval in
// force, and an accepted one is stored here without touching timers that already run.
AeResult CTRVAE_AQE::SetAQEIntervalTime(void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    const int value = *static_cast<const int*>(lpValue);
    if (!AQE_VALID_LEN(value))
        return AQE_ERROR_FAILED;
    m_intervalTime = value;
    return 0;
}

AeResult CTRVAE_AQE::GetAQEIntervalTime(void*& lpValue)
{
    // Handed out as the 32-bit word it is.
    static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free,
                  "the interval is read through a plain int pointer");
    // The caller receives the address of the live member and not a copy, so the value behind it
    // follows later changes and must not be read after the engine is destroyed.
    lpValue = &m_intervalTime;
    return 0;
}

AeResult CTRVAE_AQE::SetModulePara(ModuleType moduOptType, ParaType paraType, PlaceType placeType, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] SetModulePara(): moduOptType=" << moduOptType << " paraOptType="
                                         << paraType << " placeType=" << placeType << " lpValue=" << lpValue
                                         << AQE_THIS);
    // The pair AQE and AQE_MODULE means the engine's own settings. For a sample rate SetAQEPara
    // calls back into this method with SA, which does not match here, so the recursion ends after
    // one step.
    if (moduOptType == AQE && placeType == AQE_MODULE)
        return SetAQEPara(paraType, lpValue);
    AeResult result = AQE_ERROR_NO_MODULE;
    {
        CCmComAutoPtr<CBaseModule> pModule(Get_Module(moduOptType, placeType));
        if (pModule.Get()) {
            result = pModule->SetPara(paraType, lpValue);
            pModule->ParaTrace();
        }
    }
    // The noise level also sets the echo canceller's.
    if (moduOptType == NR && paraType == LEVEL)
        SetModulePara(AEC, LEVEL, IN_AEC, lpValue);
    // The answer is that of the module the caller named. The extra call for the echo canceller has
    // its own result, which is not merged in.
    return result;
}

// The value comes back as a pointer through lpValue. When the module is not loaded lpValue is left
// as it was, so a caller that judges by the pointer, as AecDelay does, has to set it to null
// first.
AeResult CTRVAE_AQE::GetModulePara(ModuleType moduOptType, ParaType paraType, PlaceType placeType, void*& lpValue)
{
    AeResult result = AQE_ERROR_NO_ANSWER;
    if (moduOptType == AQE && placeType == AQE_MODULE) {
        result = GetAQEPara(paraType, lpValue);
    } else {
        CCmComAutoPtr<CBaseModule> pModule(Get_Module(moduOptType, placeType));
        if (pModule.Get())
            result = pModule->GetPara(paraType, lpValue);
    }
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] GetModulePara(): moduOptType=" << moduOptType << " paraOptType="
                                         << paraType << " placeType=" << placeType << " lpValue=" << lpValue
                                         << AQE_THIS);
    return result;
}

namespace {
// The signal-analysis module whose working rate an engine rate setting is.
bool RatePlace(ParaType paraType, PlaceType& place)
{
    // The four rates belong to the two ends of the two chains: MIC_IN and NET_OUT are the first
    // and last module of capture, NET_IN and SPK_OUT the playback input and output. place is
    // written only when the result is true.
    switch (paraType) {
    case MIC_IN_SAMPRATE:
        place = PRE_PROC_BEFORE_AEC;
        return true;
    case NET_IN_SAMPRATE:
        place = POST_PROC_BEFORE_AEC;
        return true;
    case SPK_OUT_SAMPRATE:
        place = POST_PROC_AFTER_AEC;
        return true;
    case NET_OUT_SAMPRATE:
        place = PRE_PROC_AFTER_AEC;
        return true;
    default:
        return false;
    }
}
}  // namespace

// Takes the interval and the four sample rates; any other setting gives AQE_ERROR_NOT_KEPT. A rate
// is not stored in the engine but passed on to the analysis module that works at that point.
AeResult CTRVAE_AQE::SetAQEPara(ParaType paraType, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    int value = *static_cast<const int*>(lpValue);
    if (paraType == INTERVALTIME) {
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] SetAQEPara, INTERVALTIME:  *(int*)lpValue=" << value << AQE_THIS);
        return SetAQEIntervalTime(lpValue);
    }
    PlaceType place = PlaceNone;
    if (!RatePlace(paraType, place))
        return AQE_ERROR_NOT_KEPT;
    // Only the microphone rate has a ceiling: a request for 96000 is passed on as
    // AE_SAMPLE_RATE_48K, while the same figure for one of the other three rates goes through
    // unchanged.
    if (paraType == MIC_IN_SAMPRATE && value > AE_SAMPLE_RATE_48K) {
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] SetAQEPara" << ", Want MIC_IN_SAMPRATE = " << value
                                             << ", Real MIC_IN_SAMPRATE = " << AE_SAMPLE_RATE_48K << AQE_THIS);
        value = AE_SAMPLE_RATE_48K;
    } else {
        const char* said = paraType == MIC_IN_SAMPRATE   ? ", MIC_IN_SAMPRATE = "
                           : paraType == NET_IN_SAMPRATE ? ", NET_IN_SAMPRATE: ="
                           : paraType == SPK_OUT_SAMPRATE ? ", SPK_OUT_SAMPRATE = "
                                                          : ", NET_OUT_SAMPRATE = ";
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] SetAQEPara" << said << value << AQE_THIS);
    }
    // Passes the local copy and not lpValue, so the module sees the limited rate and the caller's
    // own int is not altered.
    return SetModulePara(SA, SAMPLERATE, place, &value);
}

// Reads a rate back from the module that SetAQEPara gave it to, so a microphone rate that was
// limited is not reported as the one first asked for.
AeResult CTRVAE_AQE::GetAQEPara(ParaType paraType, void*& lpValue)
{
    if (paraType == INTERVALTIME)
        return GetAQEIntervalTime(lpValue);
    PlaceType place = PlaceNone;
    if (!RatePlace(paraType, place))
        return AQE_ERROR_NO_ANSWER;
    return GetModulePara(SA, SAMPLERATE, place, lpValue);
}

// Goes straight to the module's InfoType form of SetPara, without the engine settings, the trace
// and the noise level coupling of SetModulePara.
AeResult CTRVAE_AQE::SetModuleInfo(ModuleType moduOptType, InfoType infoType, PlaceType placeType, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    CCmComAutoPtr<CBaseModule> pModule(Get_Module(moduOptType, placeType));
    return pModule.Get() ? pModule->SetPara(infoType, lpValue) : AQE_ERROR_FAILED;
}

AeResult CTRVAE_AQE::GetModuleInfo(ModuleType moduOptType, InfoType infoType, PlaceType placeType, void*& lpValue)
{
    CCmComAutoPtr<CBaseModule> pModule(Get_Module(moduOptType, placeType));
    return pModule.Get() ? pModule->GetPara(infoType, lpValue) : AQE_ERROR_NO_INFO_MODULE;
}

// The setting is remembered even when there is no echo canceller to take it. The answer is 1 if
// the canceller was told and 0 if its shortcut is empty.
BOOL CTRVAE_AQE::SetWriteDebugInfo(BOOL enabled)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] SetWriteDebugInfo  to   enabled  =" << enabled << AQE_THIS);
    m_bEnableDebugInfo = enabled;
    CCmComAutoPtr<CBaseModule> pAEC(m_pAECModule);
    if (!pAEC.Get())
        return 0;
    pAEC->SetWriteDebugInfo(enabled);
    return 1;
}

// Maps decibels to 0 to 100 along pieces that meet at their ends: two points for each dB down to
// -45, where the level is 10, then two points for every 3 dB down to 0 at -60. So -12 gives 76,
// and -50 gives 6 after the fraction is dropped.
int CTRVAE_AQE::ChangeDbToInt(float db)
{
    // A positive level is at least full scale; answering it with an error
    // code would have the code read back as a level.
    if (db > 0)
        return 100;
    const long double v = -static_cast<long double>(db);
    long double level;
    if (v > 60)
        level = 0;
    else if (v > 45)
        level = (v - 45) / 3 * -2 + 10;
    else if (v > 5) {
        // Taking ceil and then 1 off keeps an edge value in the lower band: 10 gives 2 - 1 = 1 and
        // the level (10 - 5) * -2 + 90 = 80. Band 2 would start from the same 80, so there is no
        // jump at the edge.
        const int band = static_cast<int>(std::ceil(v / 5)) - 1;  // (5k, 5k+5] -> k
        level = (v - 5 * band) * -2 + (100 - 10 * band);
    } else
        level = 100 - 2 * v;
    // The cast cuts the fraction off, so -46, which works out at about 9.33, is reported as 9.
    return static_cast<int>(level);
}

// Returns 0 while the engine is stopped, when no module answers, and for levels below -60 dB, so a
// 0 does not tell these cases apart.
int CTRVAE_AQE::LevelOf(CCmComAutoPtr<CBaseModule>& held, PlaceType placeType, const LevelLines& lines)
{
    if (!m_IsAQEStarted)
        return 0;
    CCmComAutoPtr<CBaseModule> pSA(held);
    TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO, lines.pszBegin << AQE_THIS);
    TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO, lines.pszBeforeGetPara << RefCount(pSA.Get()) << AQE_THIS);
    // Starts null because the pointer, not the return code of GetPara, decides below whether a
    // level was delivered.
    void* p = nullptr;
    if (pSA.Get()) {
        pSA->GetPara(AUDIO_LEVEL, p);
    } else {
        TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO, lines.pszBeforeModuleInfo << AQE_THIS);
        GetModuleInfo(SA, AUDIO_LEVEL, placeType, p);
    }
    const int result = p ? ChangeDbToInt(AqeLoad32<float>(p)) : 0;
    TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO, lines.pszEnd << result << AQE_THIS);
    return result;
}

// Measured at the end of the capture chain, after echo cancelling, noise reduction and gain, so it
// is the level of what is sent on and not that of the raw microphone.
int CTRVAE_AQE::GetInputLevel()
{
    static const LevelLines kLines = {
        "[AE AQE] GetInputLevel()! ",
        "[AE AQE] GetInputLevel  Before m_pNetOutSA->GetPara!   referNum = ",
        "[AE AQE] GetInputLevel   Before  GetModuleInfo()! ",
        "[AE AQE] GetInputLevel() End! result = ",
    };
    return LevelOf(m_pNetOutSA, PRE_PROC_AFTER_AEC, kLines);
}

// Taken from the analysis module that receives a copy of each block leaving the playback gain
// control.
int CTRVAE_AQE::GetOutputLevel()
{
    static const LevelLines kLines = {
        "[AE AQE] GetOutputLevel() Begin! ",
        "[AE AQE] GetOutputLevel  Before m_pSpkOutSA->GetPara!   referNum = ",
        "[AE AQE] GetOutputLevel   Before  GetModuleInfo()! ",
        "[AE AQE] GetOutputLevel() End! result = ",
    };
    return LevelOf(m_pSpkOutSA, POST_PROC_AFTER_AEC, kLines);
}

// Uses the shortcut if it is set and otherwise looks the module up in the list. p stays null when
// neither way gives an answer, and the delay is then 0.
int CTRVAE_AQE::AecDelay(ParaType paraType)
{
    void* p = nullptr;
    CCmComAutoPtr<CBaseModule> pAEC(m_pAECModule);
    if (pAEC.Get())
        pAEC->GetPara(paraType, p);
    else
        GetModulePara(AEC, paraType, IN_AEC, p);
    return p ? AqeReadInt(p) : 0;
}

int CTRVAE_AQE::GetCaptureDelay()
{
    return m_IsAQEStarted ? AecDelay(MICDELAY) : 0;
}

// Adds what is still waiting in the far-end buffer to the echo canceller's SPKDELAY figure. A
// missing part counts as 0, so the sum can cover one of the two alone.
int CTRVAE_AQE::GetPlaybackDelay()
{
    if (!m_IsAQEStarted)
        return 0;
    int buffered = 0;
    CCmComAutoPtr<CBaseModule> pBuffer(m_pNetBuffer);
    if (pBuffer.Get()) {
        buffered = static_cast<CBuffer_Module*>(pBuffer.Get())->GetBufferLen();
    } else {
        void* p = nullptr;
        GetModuleInfo(BUFFER, BUFFER_LEN, POST_PROC_BEFORE_AEC, p);
        buffered = p ? AqeReadInt(p) : 0;
    }
    return buffered + AecDelay(SPKDELAY);
}

// Walks s_basic and not the list, so the log keeps the same order however the modules were loaded,
// and those not loaded are skipped. Get_Module takes the list's lock again inside.
AeResult CTRVAE_AQE::OutputModuleStatus()
{
    CCmMutexGuardT<MutexAQE> guard(m_moduleList_mutex);
    for (const BasicModule& basic : s_basic) {
        CCmComAutoPtr<CBaseModule> pModule(Get_Module(basic.type, basic.place));
        if (pModule.Get())
            pModule->ParaTrace();
    }
    return 0;
}

// Swaps in null only if pTimer is still the current timer. A late removal of an old timer
// therefore leaves a newer one in place, with no lock needed.
void CTRVAE_AQE::RmvPlaybackTimer(IUnifiedTimer* pTimer)
{
    IUnifiedTimer* expected = pTimer;
    m_pTimerForPlay.compare_exchange_strong(expected, nullptr);
}

void CTRVAE_AQE::RmvCaptureTimer(IUnifiedTimer* pTimer)
{
    IUnifiedTimer* expected = pTimer;
    m_pTimerForCapt.compare_exchange_strong(expected, nullptr);
}

// The canceller is told first and the flag is stored in any case, even with no module loaded.
// While the flag is set, RequestData returns without driving the playback timer.
void CTRVAE_AQE::SetPlaybackMuteStatus(BOOL status)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] SetPlaybackMuteStatus  to   status  =" << status << AQE_THIS);
    CCmComAutoPtr<CBaseModule> pAEC(Get_Module(AEC, IN_AEC));
    if (pAEC.Get())
        pAEC->SetPlaybackMuteStatus(status);
    m_PlaybackMuteStatus = status;
}

// Gives the block's property a known starting state, with AE_SHORT_16_TYPE the one format value
// that is not zero. EnterPath calls it before it writes bIsCapture, so the direction is not
// overwritten.
AeResult CTRVAE_AQE::InitProperty(TRVAEAudioProperty* pProperty_set)
{
    CM_ASSERTE_RETURN(NULL != pProperty_set, AQE_ERROR_NULL_ARG);
    return CBaseModule::SetProperty(pProperty_set, sizeof(TRVAEAudioProperty), 0, 0, 0, 0, 0, 0, 0, 0,
                                    AE_SHORT_16_TYPE, 0, 0, 0, 0);
}

// Common entry for both directions. It resets the block's property, checks its duration and hands
// it to the first analysis module, from where the links carry it on. The caller has to keep its
// own reference to the block, because the failure line at the end reads it after pAutoDataBlock
// has gone.
AeResult CTRVAE_AQE::EnterPath(CTrvAeMediaBlock* pDataBlock, bool bCapture)
{
    const char* entry = bCapture ? "OnCaptureData" : "OnPlaybackData";
    const char* input = bCapture ? "pSA_Pre_before_AEC" : "pSA_Post_before_AEC";
    // Starts as a failure, so a stopped engine, a missing module and an invalid length all end in
    // the general failure line without setting a code of their own; only OnInputData replaces it.
    AeResult result = bCapture ? AQE_ERROR_CAPTURE_BLOCK : AQE_ERROR_PLAYBACK_BLOCK;
    if (m_IsAQEStarted) {
        CAeComAutoPtr<CTrvAeMediaBlock> pAutoDataBlock(pDataBlock);
        CCmComAutoPtr<CBaseModule> pInput(Get_Module(SA, bCapture ? PRE_PROC_BEFORE_AEC : POST_PROC_BEFORE_AEC));
        // Every refusal below keeps the failure code and goes on to the
        // general failure line at the end.
        if (!pInput.Get()) {
            TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE ] " << entry << "()  Failed!  " << input
                                                    << ".Get() is NULL" << AQE_THIS);
        } else {
            InitProperty(pDataBlock->GetProperty());
            pDataBlock->GetProperty()->bIsCapture = bCapture ? 1 : 0;
            const int len_ms = static_cast<int>(pInput->GetMeidiaBlockTime(pDataBlock));
            if (!AQE_VALID_LEN(len_ms)) {
                TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE ] " << entry << "()  Failed!  len_ms  Error!"
                                                        << ", len_ms = " << len_ms << AQE_THIS);
            } else {
                result = pInput->OnInputData(pDataBlock, len_ms);
                if (result != 0)
                    TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                                "[AE AQE ] " << entry << "()  Failed!  OnInputData Error!" << ", result = " << result
                                             << ", len_ms = " << len_ms << ", m_IsAQEStarted = "
                                             << m_IsAQEStarted.load() << ", " << input << ".Get() = "
                                             << (const void*)pInput.Get() << ", pAutoDataBlock.Get() = "
                                             << (const void*)pAutoDataBlock.Get() << AQE_THIS);
            }
        }
    }
    if (result != 0) {
        const TRVWAVEFORMAT* f = pDataBlock->GetWaveFormat();
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING, "[AE AQE]  " << entry << "()  Failed!  m_IsAQEStarted = "
                                                << m_IsAQEStarted.load() << ", nSamplesPerSec = " << f->nSamplesPerSec
                                                << ", nChannels = " << f->nChannels << ", wBitsPerSample = "
                                                << f->wBitsPerSample << ", len = " << pDataBlock->GetLeftLength()
                                                << AQE_THIS);
    }
    return result;
}

// Counts the block, empties the far-end buffer if a receiver has come or gone since the last one,
// and passes the block to the capture chain. Counting comes first, so blocks that are refused are
// included.
int CTRVAE_AQE::OnCaptureData(int /*nChannelID*/, CTrvAeMediaBlock* pDataBlock)
{
    CM_ASSERTE_RETURN(NULL != pDataBlock, AQE_ERROR_NULL_ARG);
    const int count = ++m_count_capt;
    {
        // The attach and detach calls set the flag under this lock. Clearing before the block
        // enters means the echo canceller meets it with an empty far-end buffer, and resetting the
        // flag makes this happen once for each change.
        CCmMutexGuardT<MutexAQE> guard(m_AQEreceiver_mutex);
        if (m_bNeedClearBuffer) {
            TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] OnCaptureData() m_bNeedClearBuffer = " << m_bNeedClearBuffer
                                                                                           << AQE_THIS);
            CCmComAutoPtr<CBaseModule> pBuffer(Get_Module(BUFFER, POST_PROC_BEFORE_AEC));
            if (pBuffer.Get())
                static_cast<CBuffer_Module*>(pBuffer.Get())->Clear();
            TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                        "[AE AQE] OnCaptureData clear pBuffer_Post_before_AEC() buffer" << AQE_THIS);
            m_bNeedClearBuffer = 0;
        }
    }
    // Keeps the log small: with blocks of 10 ms, 6000 of them make one line a minute.
    if (count % 6000 == 0)
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] AQE IN! OnCaptureData()!  Input new 6000 data block! m_count_capt = "
                                             << count << AQE_THIS);
    // The count is widened before the multiplication. At 10 ms a block, a 32-bit product would
    // overflow after about 24.8 days. The time shown assumes that every block is as long as the
    // current interval.
    TRVAE_TRACE_ABOVE(19, CM_TRACE_LEVEL_INFO, "[AE AQE] OnCaptureData() % Begin!  m_count_capt = "
                                                   << count << "Last Time = "
                                                   << static_cast<long long>(count) * m_intervalTime.load() << " ms"
                                                   << AQE_THIS);
    const TRVWAVEFORMAT* f = pDataBlock->GetWaveFormat();
    TRVAE_TRACE_ABOVE(199, CM_TRACE_LEVEL_INFO, "[AE AQE] OnCaptureData() block: nSamplesPerSec = "
                                                    << f->nSamplesPerSec << ", nChannels = " << f->nChannels
                                                    << ", wBitsPerSample = " << f->wBitsPerSample
                                                    << ", len = " << pDataBlock->GetLeftLength() << AQE_THIS);
    const AeResult result = EnterPath(pDataBlock, true);
    TRVAE_TRACE_ABOVE(19, CM_TRACE_LEVEL_INFO, "[AE AQE] OnCaptureData() % End!  result = " << result << AQE_THIS);
    return result;
}

// Like OnCaptureData but without the clearing step, since the far-end buffer is emptied from the
// capture side.
int CTRVAE_AQE::OnPlaybackData(CTrvAeMediaBlock* pDataBlock)
{
    CM_ASSERTE_RETURN(NULL != pDataBlock, AQE_ERROR_NULL_ARG);
    const int count = ++m_count_play;
    if (count % 6000 == 0)
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                    "[AE AQE] AQE IN! OnPlaybackData() !  Input new 6000 data block! m_count_play = " << count
                                                                                                       << AQE_THIS);
    TRVAE_TRACE_ABOVE(19, CM_TRACE_LEVEL_INFO,
                      "[AE AQE] OnPlaybackData Begin!   m_count_play = " << count << AQE_THIS);
    const AeResult result = EnterPath(pDataBlock, false);
    TRVAE_TRACE_ABOVE(19, CM_TRACE_LEVEL_INFO, "[AE AQE] OnPlaybackData() End." << AQE_THIS);
    return result;
}

// Turns a request for playback audio into timer ticks, one for each AQE_LOW_INTERVAL_TIMER of
// len_ms: three intervals call the timer three times. The length must be a whole multiple and at
// most ten intervals; 0 passes and causes no tick.
AeResult CTRVAE_AQE::RequestData(long len_ms)
{
    TRVAE_ASSERTE_RETURN_NAMED(len_ms % AQE_LOW_INTERVAL_TIMER == 0 && len_ms <= AQE_LOW_INTERVAL_TIMER * 10,
                               "len_ms%AQE_LOW_INTERVAL_TIMER == 0 && len_ms <= AQE_LOW_INTERVAL_TIMER*10",
                               AQE_ERROR_LENGTH);
    TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO,
                      "[AE AQE] RequestData!   m_PlaybackMuteStatus =" << m_PlaybackMuteStatus.load() << AQE_THIS);
    // Muted playback is a success without any tick, so the caller cannot tell it from a served
    // request by the result.
    if (m_PlaybackMuteStatus)
        return 0;
    for (long i = 0; i < len_ms / AQE_LOW_INTERVAL_TIMER; ++i) {
        // Loaded afresh on every turn, so a timer removed during the loop gets no further ticks
        // from the following turns.
        IUnifiedTimer* pTimer = m_pTimerForPlay.load();
        if (pTimer)
            pTimer->OnUnifiedTimer();
    }
    return 0;
}

// Hooks a process into one module, before or after its work as bIsInput says. The channel number
// is set first, so it is in place when the hook begins to be called.
AeResult CTRVAE_AQE::SetSinkMediaProcess(int channelID, ITrvMediaProcess* pProcess, ModuleType moduOptType,
                                         PlaceType placeType, BOOL bIsInput)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] SetSinkMediaProcess(): channelID" << channelID << ", pProcess="
                                         << (const void*)pProcess << " moduOptType=" << moduOptType
                                         << " placeType=" << placeType << " bIsInput=" << bIsInput << AQE_THIS);
    CM_ASSERTE_RETURN(NULL != pProcess, AQE_ERROR_NULL_ARG);
    CCmComAutoPtr<CBaseModule> pModule(Get_Module(moduOptType, placeType));
    if (!pModule.Get()) {
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] SetSinkMediaProcess(): can't get moduOptType moduOptType="
                                             << moduOptType << " placeType=" << placeType << AQE_THIS);
        return AQE_ERROR_NO_HOOK_MODULE;
    }
    pModule->SetChannelID(channelID);
    return pModule->SetTrvMediaProc(pProcess, bIsInput);
}

// Undoes SetSinkMediaProcess for one module: the channel number goes back to -1 and the hook is
// taken off the side that bIsInput names. A module that is not loaded gives
// AQE_ERROR_RMV_HOOK_MODULE, so the log can tell it from a failed attach.
AeResult CTRVAE_AQE::RemoveMediaProcess(ITrvMediaProcess* pProcess, ModuleType moduOptType, PlaceType placeType,
                                        BOOL bIsInput)
{
    CM_ASSERTE_RETURN(NULL != pProcess, AQE_ERROR_NULL_ARG);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] RemoveMediaProcess(): pProcess=" << (const void*)pProcess
                                         << " moduOptType=" << moduOptType << " placeType=" << placeType
                                         << " bIsInput=" << bIsInput << AQE_THIS);
    CCmComAutoPtr<CBaseModule> pModule(Get_Module(moduOptType, placeType));
    if (!pModule.Get())
        return AQE_ERROR_RMV_HOOK_MODULE;
    pModule->SetChannelID(-1);
    return pModule->RmvTrvMediaProc(pProcess, bIsInput);
}

// Covers every entry in the list, not just the basic modules. As in SwitchAllModules, the error
// means that some entry held no module.
AeResult CTRVAE_AQE::RemoveMediaProcessAll()
{
    CCmMutexGuardT<MutexAQE> guard(m_moduleList_mutex);
    size_t held = 0;
    for (Module_struct* pEntry : m_moduleList)
        if (pEntry->pModule.Get()) {
            pEntry->pModule->RmvTrvMediaProcAll();
            ++held;
        }
    return held == m_moduleList.size() ? 0 : AQE_ERROR_RMV_HOOKS;
}

// Succeeds only if every listed module accepts the collector; a refusal does not stop the loop,
// and modules that accepted keep it. The engine does not store the pointer, so modules must be
// loaded before this call to get it.
AeResult CTRVAE_AQE::SetSinkInfoCollector(IInfoCollector* pCollector)
{
    CM_ASSERTE_RETURN(NULL != pCollector, AQE_ERROR_NULL_ARG);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] SetSinkInfoCollector(): pCollector=" << (const void*)pCollector
                                                                                     << AQE_THIS);
    CCmMutexGuardT<MutexAQE> guard(m_moduleList_mutex);
    size_t accepted = 0;
    for (Module_struct* pEntry : m_moduleList)
        if (pEntry->pModule.Get() && pEntry->pModule->SetInfoCollect(pCollector) == 0)
            ++accepted;
    return accepted == m_moduleList.size() ? 0 : AQE_ERROR_COLLECTOR;
}

// Empty entries are passed over without counting as an error, unlike in SetSinkInfoCollector. A
// null collector is not refused here but goes on to the modules, whose summed answers decide the
// result.
AeResult CTRVAE_AQE::RemoveSinkInfoCollector(IInfoCollector* pCollector)
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE] RemoveSinkInfoCollector(): pCollector=" << (const void*)pCollector
                                                                                        << AQE_THIS);
    CCmMutexGuardT<MutexAQE> guard(m_moduleList_mutex);
    AeResult sum = 0;
    for (Module_struct* pEntry : m_moduleList)
        if (pEntry->pModule.Get())
            sum += pEntry->pModule->RmvInfoCollect(pCollector);
    return sum == 0 ? 0 : AQE_ERROR_RMV_COLLECTOR;
}

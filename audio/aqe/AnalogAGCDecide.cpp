/*
 * Steers the microphone's device volume from the audio that passes through. On the block path each
 * block's samples and properties go to an analog gain controller, whose answer is a step that
 * moves a clamped target volume. When that target differs from the last volume set or the last
 * volume read, an event goes to a thread owned by the module, and there the collector sets the
 * device and the volume is read back. The two threads meet in the target, previous and read
 * volumes, while the collector is used under m_infoCol_mutex. Events carry a plain pointer to the
 * module, so the thread has to be stopped before the module goes away.
 */
#include "audio/aqe/AnalogAGCDecide.h"

#include <new>

#include "audio/engine/SafeMemLib.h"

#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"

// Ends a trace line with the object's address, so that lines from several instances can be told
// apart.
#define AAGC_THIS " this=" << (const void*)this

namespace {

// Volumes run from 0 to 65535. The lowest target is 5 % of that, 65535 * 0.05 = 3276.75, and
// kMinTargetVolume is the same limit cut to a whole number.
const DWORD kFullVolume = 65535;
const double kMinTarget = 3276.75;
const DWORD kMinTargetVolume = 3276;
// Counted in blocks, not in time: with 10 ms blocks the volume is polled every 300 ms.
const int32_t kPollEveryBlocks = 30;
const DWORD kTraceAdjustEvery = 100;
// What the volume reads as when the collector has no volume control.
const DWORD kUnknownVolume = 32767;

}  // namespace

CAnaAGC_Para::CAnaAGC_Para() : m_AnaAGCRevVal(0) {}

CAnaAGC_Para::~CAnaAGC_Para() = default;

AeResult CAnaAGC_Para::init()
{
    m_AnaAGCRevVal = 0;
    return init_com();
}

// This class adds no setting of its own among the ParaType values, so the common part handles them
// all and its result is returned as it is.
AeResult CAnaAGC_Para::SetOpt(ParaType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AQE AAGC:] CAnaAGC_Para::SetOpt,   type " << (int32_t)type << AAGC_THIS);
    return SetOpt_com(type, lpValue);
}

AeResult CAnaAGC_Para::GetOpt(ParaType type, void*& lpValue)
{
    return GetOpt_com(type, lpValue);
}

// ANA_AGC_REV_VAL is the one type taken here. Another type changes nothing and returns
// AQE_ERROR_FAILED, and the trace then shows equal before and after values.
AeResult CAnaAGC_Para::SetOpt(InfoType type, void* lpValue)
{
    CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
    const int32_t before = m_AnaAGCRevVal;
    AeResult result = AQE_ERROR_FAILED;
    if (type == ANA_AGC_REV_VAL) {
        AqeStore32(m_AnaAGCRevVal, lpValue);
        result = 0;
    }
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AQE AAGC:] CAnaAGC_Para::SetOpt, before is   "
                                         << before << ", after is  m_AnaAGCRevVal:" << m_AnaAGCRevVal << AAGC_THIS);
    return result;
}

// Hands out the address of the member, not a copy: the caller sees later changes through it and
// must not keep it longer than this object lives. For other types lpValue is left untouched.
AeResult CAnaAGC_Para::GetOpt(InfoType type, void*& lpValue)
{
    if (type != ANA_AGC_REV_VAL)
        return AQE_ERROR_FAILED;
    lpValue = &m_AnaAGCRevVal;
    return 0;
}

void CAnaAGC_Para::paraTrace()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "AQE:  ParaTrace: CAnaAGC_Para: m_status="
                                         << AqeField(m_status) << " m_place=" << (int32_t)AqeField(m_place)
                                         << " m_sampRate=" << (int32_t)AqeField(m_sampRate)
                                         << " m_AnaAGCRevVal=" << AqeField(m_AnaAGCRevVal) << AAGC_THIS);
}

// The event counts itself in m_nAdjustEvents for its whole life, so the counter gives the
// adjustment events that exist, waiting or running.
CDoAnalogAGCEvent::CDoAnalogAGCEvent(CAnalogAGCDecide* pAAGCDecide)
    : ICmEvent(AQE_EVENT_DO_ANALOG_AGC), m_pAAGCDecide(pAAGCDecide)
{
    if (m_pAAGCDecide)
        m_pAAGCDecide->m_nAdjustEvents.fetch_add(1, std::memory_order_acq_rel);
}

// The count is taken back here and not in OnEventFire, so an event that is deleted without having
// fired is also accounted for. The module is touched here and must still exist.
CDoAnalogAGCEvent::~CDoAnalogAGCEvent()
{
    if (m_pAAGCDecide)
        m_pAAGCDecide->m_nAdjustEvents.fetch_sub(1, std::memory_order_acq_rel);
    m_pAAGCDecide = nullptr;
}

// Does the volume change on the thread that serves the queue, which keeps the device calls out of
// OnInputData.
CmResult CDoAnalogAGCEvent::OnEventFire()
{
    if (m_pAAGCDecide)
        m_pAAGCDecide->AdjustVolume();
    return 0;
}

// Does nothing when fired and, unlike the adjustment event, is not counted in m_nAdjustEvents.
// DestroyAAGCThread sends it ahead of stopping the thread.
CDoAnalogAGCEndEvent::CDoAnalogAGCEndEvent(CAnalogAGCDecide* pAAGCDecide)
    : ICmEvent(AQE_EVENT_DO_ANALOG_AGC_END), m_pAAGCDecide(pAAGCDecide)
{
}

CDoAnalogAGCEndEvent::~CDoAnalogAGCEndEvent()
{
    m_pAAGCDecide = nullptr;
}

CmResult CDoAnalogAGCEndEvent::OnEventFire()
{
    return 0;
}

// Target, previous and read volume all start at 65535, so by themselves they call for no
// adjustment. m_dwPreGetMicroVolume starts at 0 instead, so that a first reading other than 0
// counts as new and reaches the controller.
CAnalogAGCDecide::CAnalogAGCDecide(PlaceType place)
    : m_pThread(nullptr), m_AnalogAGCInput(), m_count(0), m_dwPreviousAdjustedMicroVolume(kFullVolume),
      m_dwAdjustedMicroVolume(kFullVolume), m_dwGetMicroVolume(kFullVolume), m_dwPreGetMicroVolume(0),
      m_dwAAGCAdjustCount(0), m_aagcStatus(0), m_nAdjustEvents(0)
{
    int32_t value = place;
    m_anaAGCPara.SetOpt(PLACE, &value);
    memset_s(&m_AnalogAGCInput, sizeof(m_AnalogAGCInput), 0);
    // A failure is only traced: without a collector the read volume stays at full scale and
    // construction goes on.
    const AeResult rv = UpdateSystemVolume();
    if (rv != 0)
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR,
                    "[AE AQE AAGC], CAnalogAGCDecide::CAnalogAGCDecide, call UpdateSystemVolume return "
                    "getvolumeresult:"
                        << rv << AAGC_THIS);
    else
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                    "[AE AQE AAGC], CAnalogAGCDecide::CAnalogAGCDecide, call UpdateSystemVolume return "
                    "getvolumeresult:"
                        << rv << AAGC_THIS);
    CreateAAGCthread();
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                "[AE AQE AAGC] CAnalogAGCDecide::CAnalogAGCDecide, CreateAAGCthread for update AGC status"
                    << AAGC_THIS);
}

// The thread is ended first, because until then an event may still be running AdjustVolume on this
// object.
CAnalogAGCDecide::~CAnalogAGCDecide()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE AAGC] CAnalogAGCDecide::~CAnalogAGCDecide, begin" << AAGC_THIS);
    DestroyAAGCThread();
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                "[AE AQE AAGC] CAnalogAGCDecide::~CAnalogAGCDecide, DestroyAAGCThread" << AAGC_THIS);
    if (m_pAnalogAGC) {
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                    "[AE AQE AAGC] CAnalogAGCDecide::~CAnalogAGCDecide, Before Delete m_pAnalogAGC !" << AAGC_THIS);
        m_pAnalogAGC.reset();
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                    "[AE AQE AAGC] CAnalogAGCDecide::~CAnalogAGCDecide, After Delete m_pAnalogAGC !" << AAGC_THIS);
    }
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "[AE AQE AAGC] CAnalogAGCDecide::~CAnalogAGCDecide,  end " << AAGC_THIS);
}

// Blocks are refused until the module is started. Once started with a status other than 1, it
// passes them on without gain control. With status 1 the block is brought to the module's rate,
// judged, and sent on after an adjustment has been posted if one is needed.
AeResult CAnalogAGCDecide::OnInputData(CTrvAeMediaBlock* pDataBlock, int len_ms)
{
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                      "[AE AQE AAGC] OnInputData  Begin!   referNum = " << GetReference() << " this=" << (const void*)this);
    CM_ASSERTE_RETURN(NULL != pDataBlock, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(pDataBlock->GetProperty()->dataType == AE_FLOAT_32_TYPE, AQE_ERROR_DATA_TYPE);
    AQE_ASSERT_LEN_RETURN(len_ms, AQE_ERROR_LENGTH);
    AeResult result = AQE_ERROR_FAILED;
    m_dwAAGCAdjustCount++;
    if (m_bIsStarted != 1)
        return result;
    CAeComAutoPtr<CTrvAeMediaBlock> hold(pDataBlock);
    OfferToHook(true, pDataBlock, len_ms);
    AeResult resampleResult = 0;
    // Starts as the incoming block, so that there is something to send on when the control is off.
    CAeComAutoPtr<CTrvAeMediaBlock> out(pDataBlock);
    m_aagcStatus = GetStatus();
    if (m_aagcStatus == 1) {
        out = ToModuleRate(pDataBlock, len_ms, AqeBlockSizeForRate(GetSampRate(pDataBlock)), resampleResult,
                           "[AE AQE AAGC]");
        // No block at the module's rate (no memory for it): this one is dropped.
        if (!out.Get())
            return resampleResult != 0 ? resampleResult : AQE_ERROR_FAILED;
        TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                          "[AE AQE AAGC] OnInputData  DoAnalogAGC begin" << " this=" << (const void*)this);
        // The result is not needed here: the error returns in DoAnalogAGC come before it changes
        // the target, and the block still goes on.
        DoAnalogAGC(out.Get(), len_ms);
        // Read once, so that both comparisons below judge the same value.
        const DWORD target = m_dwAdjustedMicroVolume;
        // The first comparison catches a target moved by the controller, the second a device that
        // does not stand at the target although that was already set. Without a thread nothing is
        // posted and the block simply goes on.
        if ((target != m_dwPreviousAdjustedMicroVolume || target != m_dwGetMicroVolume) && m_pThread) {
            const AeResult rv = PostAdjustEvent();
            if (rv != 0)
                return rv;
        }
        OfferToHook(false, out.Get(), len_ms);
        TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                          "[AE AQE AAGC] OnInputData  DoAnalogAGC end" << " this=" << (const void*)this);
    }
    // The resampling code is added in, so a block that was sent on after a resampling error still
    // reports failure. The caller gets AQE_ERROR_FAILED for a non-zero sum; the sum itself appears
    // only in the trace.
    const AeResult sum = SendToNext(out.Get(), len_ms) + resampleResult;
    if (sum == 0)
        result = 0;
    else
        TRVAE_TRACE(CM_TRACE_LEVEL_WARNING,
                    "[AE AQE AAGC] SendToNext Error! ret = " << sum << " this=" << (const void*)this);
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                      "[AE AQE AAGC] OnInputData  End!   referNum = " << GetReference() << " this=" << (const void*)this);
    return result;
}

// Posts a new adjustment event to the module's thread. Without an event or
// a queue the block is not to go on; a refused post still lets it go (the
// queue deletes the event).
AeResult CAnalogAGCDecide::PostAdjustEvent()
{
    // The smart pointer deletes the event on the early return for a missing queue, and its
    // destructor then lowers the event count again.
    std::unique_ptr<CDoAnalogAGCEvent> pEvent(new (std::nothrow) CDoAnalogAGCEvent(this));
    if (!pEvent) {
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR,
                    "CAnalogAGCDecide::OnInputData, new CDoAnalogAGCEvent failed" << " this=" << (const void*)this);
        return AQE_ERROR_NO_COLLECTOR;
    }
    ICmEventQueue* pQueue = m_pThread->GetEventQueue();
    if (!pQueue) {
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR,
                    "CAnalogAGCDecide::OnInputData, GetEventQueue() failed" << " this=" << (const void*)this);
        return AQE_ERROR_NO_COLLECTOR;
    }
    // release() hands the event over, so it must not be touched after this call, whatever the
    // result.
    if (pQueue->PostEvent(pEvent.release(), ICmEventQueue::EPRIORITY_NORMAL) != 0)
        TRVAE_TRACE(CM_TRACE_LEVEL_ERROR,
                    "AnalogAGCDecide::OnInputData, PostEvent() failed" << " this=" << (const void*)this);
    return 0;
}

// Works out the new target in m_dwAdjustedMicroVolume but does not touch the device; the caller
// compares and posts. The controller is created on the first block and kept until the destructor.
AeResult CAnalogAGCDecide::DoAnalogAGC(CTrvAeMediaBlock* pDataBlock, int len_ms)
{
    CM_ASSERTE_RETURN(NULL != pDataBlock, AQE_ERROR_NULL_ARG);
    CM_ASSERTE_RETURN(pDataBlock->GetProperty()->dataType == AE_FLOAT_32_TYPE, AQE_ERROR_DATA_TYPE);
    // The first block starts the control from the volume read before it,
    // full scale at start, so that the device is then set to full volume.
    const DWORD start = m_dwGetMicroVolume;
    const DWORD samples = ChangeMsLenToSamples(pDataBlock, len_ms);
    const int rate = GetSupportSampRate();
    const bool bFirst = !m_pAnalogAGC;
    if (bFirst) {
        m_pAnalogAGC.reset(new (std::nothrow) CTRVAnalogAGC(start, rate));
        if (!m_pAnalogAGC)
            return AQE_ERROR_FAILED;
        // Reads the real volume while start keeps the earlier one. With start at 65535, a device
        // at 30000 and a step of 0, the target stays 65535, differs from the reading, and
        // OnInputData posts an adjustment.
        const AeResult rv = UpdateSystemVolume();
        if (rv != 0)
            TRVAE_TRACE(CM_TRACE_LEVEL_ERROR,
                        "[AE AQE AAGC], CAnalogAGCDecide::DoAnalogAGC, call UpdateSystemVolume return "
                        "getvolumeresult:"
                            << rv << AAGC_THIS);
        else
            TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                        "[AE AQE AAGC], CAnalogAGCDecide::DoAnalogAGC, call UpdateSystemVolume return "
                        "getvolumeresult:"
                            << rv << AAGC_THIS);
    }
    // The counter is raised before the test, so the first poll falls on the 30th block. Between
    // polls the reading changes only when AdjustVolume reads it back.
    if (++m_count % kPollEveryBlocks == 0)
        UpdateSystemVolume();
    // A polled volume is taken up by this block: left for the next, the
    // adjustment this block posts would set the device back to the old
    // target first, undoing the user's change.
    const DWORD mic = bFirst ? start : m_dwGetMicroVolume.load();
    // Compares with the reading last taken up, not with the target. If the target is 41000 while
    // the device still reads 40000 as before, the pending target is kept. If the user moves the
    // device to 20000, both controller and target restart from 20000.
    if (mic != m_dwPreGetMicroVolume) {
        TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                          "[AE AQE AAGC] SetCurtMicLev  to " << mic << " this=" << (const void*)this);
        m_pAnalogAGC->SetCurtMicLev(mic);
        m_dwPreGetMicroVolume = mic;
        m_dwAdjustedMicroVolume = mic;
    }
    TRVAEAudioProperty* pProperty = pDataBlock->GetProperty();
    // The controller judges by these figures as well as by the samples. They are taken as the
    // block carries them; nothing is recomputed here.
    m_AnalogAGCInput.SNR = pProperty->fSNR;
    m_AnalogAGCInput.PowerLevel = pProperty->dwEnerge;
    m_AnalogAGCInput.NoiseLeve = pProperty->fNoiseEnergy;
    m_AnalogAGCInput.VADflag = static_cast<int16_t>(pProperty->bVAD);
    m_AnalogAGCInput.Zeroflag = static_cast<int16_t>(pProperty->bZero);
    m_AnalogAGCInput.Overflowflags = static_cast<int16_t>(pProperty->bSaturated);
    m_AnalogAGCInput.echo_flag = pProperty->echo_flag;
    m_AnalogAGCInput.speech_probablilty = pProperty->speech_probablilty;
    m_AnalogAGCInput.noise_pre = pProperty->fNoiseEnergyBefore;

    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO, "[AE AQE AAGC] DoAnalogAGC() Before!" << " this=" << (const void*)this);
    // Stays 0 when the call below is skipped, so the target is then merely clamped.
    int step = 0;
    // Whole samples at the read position only.
    const DWORD available = pDataBlock->GetLeftLength() / sizeof(float);
    // The pointer is read as float, so it must be aligned. The count is passed as an unsigned
    // short, and 65536 samples would arrive as 0.
    if (IsSampleAligned(pDataBlock->GetReadPtr(), sizeof(float)) && samples <= available && samples <= 0xffff)
        m_pAnalogAGC->AnalogAGC(&m_AnalogAGCInput, &step, static_cast<unsigned short>(samples),
                                reinterpret_cast<float*>(const_cast<BYTE*>(pDataBlock->GetReadPtr())));
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO, "[AE AQE AAGC] DoAnalogAGC() After!" << " this=" << (const void*)this);

    // Summed as double because DWORD is unsigned: 4000 with a step of -5000 gives -1000 and is
    // raised to 3276, where unsigned arithmetic would wrap to a huge volume. At the other end,
    // 65000 + 1000 is cut to 65535.
    const double target = static_cast<double>(m_dwAdjustedMicroVolume) + step;
    DWORD newTarget;
    if (target < kMinTarget)
        newTarget = kMinTargetVolume;
    else if (target > kFullVolume)
        newTarget = kFullVolume;
    else
        newTarget = static_cast<DWORD>(target);
    m_dwAdjustedMicroVolume = newTarget;
    TRVAE_TRACE_ABOVE(39, CM_TRACE_LEVEL_INFO,
                      "[AE AQE AAGC] DoAnalogAGC(), m_dwAdjustedMicroVolume="
                          << newTarget << " m_dwPreviousAdjustedMicroVolume=" << (DWORD)m_dwPreviousAdjustedMicroVolume
                          << " m_dwGetMicroVolume=" << (DWORD)m_dwGetMicroVolume << " AdjustLevel=" << step
                          << " this=" << (const void*)this);
    return 0;
}

// Runs from the posted event. It uses the target as it is now, not as it was when posted, so of
// several waiting events the first sets the newest value and the later ones set nothing if the
// device reads back the same.
void CAnalogAGCDecide::AdjustVolume()
{
    const DWORD count = ++m_dwAAGCAdjustCount;
    // UpdateSystemVolume below locks the same mutex again while this guard holds it, so MutexAQE
    // has to allow nested locking by its owner.
    CCmMutexGuardT<MutexAQE> guard(m_infoCol_mutex);
    const DWORD target = m_dwAdjustedMicroVolume;
    if (count % kTraceAdjustEvery == 0)
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                    "[AE AQE AAGC] CAnalogAGCDecide::AdjustVolume, m_dwAdjustedMicroVolume "
                        << target << ", m_dwPreviousAdjustedMicroVolume:" << (DWORD)m_dwPreviousAdjustedMicroVolume
                        << ", m_dwGetMicroVolume:" << (DWORD)m_dwGetMicroVolume
                        << ", m_pCollector:" << (const void*)m_pCollector << AAGC_THIS);
    if ((target != m_dwPreviousAdjustedMicroVolume || target != m_dwGetMicroVolume) && m_pCollector) {
        m_pCollector->AdjustMicVolume(target);
        m_dwPreviousAdjustedMicroVolume = target;
    }
    // Reads back what the device really took, even when nothing was set, so that the next block
    // compares with a fresh value.
    UpdateSystemVolume();
}

// Called from the constructor, the block path and the module's thread. Without a collector the
// last reading stays and AQE_ERROR_NO_COLLECTOR is returned.
AeResult CAnalogAGCDecide::UpdateSystemVolume()
{
    AeResult result = AQE_ERROR_NO_COLLECTOR;
    CCmMutexGuardT<MutexAQE> guard(m_infoCol_mutex);
    if (m_pCollector) {
        DWORD volume = kUnknownVolume;
        m_pCollector->GetMicVolume(volume);
        m_dwGetMicroVolume = volume;
        // The shared record gets the same reading. The atomic store keeps a reader from seeing
        // half a value; relaxed order is enough for a single number that announces no other data.
        if (m_pInfoShared)
            __atomic_store_n(&m_pInfoShared->uMicVolume, volume, __ATOMIC_RELAXED);
        result = 0;
    }
    TRVAE_TRACE_ABOVE(29, CM_TRACE_LEVEL_INFO,
                      "[AE AQE AAGC] CAnalogAGCDecide::UpdateSystemVolume, m_pCollector:"
                          << (const void*)m_pCollector << ", m_dwGetMicroVolume:" << (DWORD)m_dwGetMicroVolume
                          << " getResult:" << result << " this=" << (const void*)this);
    return result;
}

// Does nothing and returns 0 if the thread already exists. On failure m_pThread stays null, and
// OnInputData then posts no adjustments.
AeResult CAnalogAGCDecide::CreateAAGCthread()
{
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                "CAnalogAGCDecide::CreateAAGCthread, begin m_pThread:" << (const void*)m_pThread << AAGC_THIS);
    if (!m_pThread) {
        CCmThreadManager* pManager = CCmThreadManager::Instance();
        ACmThread* pMain = pManager ? pManager->GetThread(CCmThreadManager::TT_MAIN) : nullptr;
        // The main thread is not used further; its presence is a condition for creating the
        // module's own.
        if (!pMain) {
            TRVAE_TRACE(CM_TRACE_LEVEL_ERROR, "CAnalogAGCDecide::CreateAAGCthread, cant get main thread, pMain:"
                                                  << (const void*)pMain << AAGC_THIS);
            return AQE_ERROR_NO_MAIN_THREAD;
        }
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                    "CAnalogAGCDecide::CreateAAGCthread,  get main thread, pMain:" << (const void*)pMain << AAGC_THIS);
        ACmThread* pThread = nullptr;
        // Success is judged by the pointer filled in, not by the return value. The thread has to
        // be joinable because DestroyAAGCThread joins it.
        pManager->CreateUserTaskThread(pThread, CCmThreadManager::TF_JOINABLE, TRUE, CCmThreadManager::TT_UNKNOWN);
        if (!pThread) {
            CM_ERROR_TRACE_THIS("CAnalogAGCDecide::CreateAAGCthread(), Create thread failed");
            return AQE_ERROR_CREATE_THREAD;
        }
        m_pThread = pThread;
        CM_INFO_TRACE_THIS("CAnalogAGCDecide::CreateAAGCthread(), Create for AAGC, m_pThread = "
                           << (const void*)m_pThread);
    }
    TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                "CAnalogAGCDecide::CreateAAGCthread, end m_pThread:" << (const void*)m_pThread << AAGC_THIS);
    return 0;
}

// Ends the thread in a fixed order: end event, Stop, Join, then release. rv is overwritten at each
// step, so the caller gets the result of Destory, or that of Join when joining failed.
AeResult CAnalogAGCDecide::DestroyAAGCThread()
{
    CM_INFO_TRACE_THIS("CAnalogAGCDecide::DestroyAAGCThread, m_pThread:" << (const void*)m_pThread);
    AeResult rv = 0;
    if (m_pThread) {
        if (ICmEventQueue* pQueue = m_pThread->GetEventQueue()) {
            TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                        "CAnalogAGCDecide::DestroyAAGCThread, call SendEvent, before rv:" << rv << AAGC_THIS);
            CDoAnalogAGCEndEvent* pEnd = new (std::nothrow) CDoAnalogAGCEndEvent(this);
            rv = pQueue->SendEvent(pEnd);
            TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                        "CAnalogAGCDecide::DestroyAAGCThread, call SendEvent,  end rv:" << rv << AAGC_THIS);
        }
        rv = m_pThread->Stop(nullptr);
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CAnalogAGCDecide::DestroyAAGCThread, call stop, rv:" << rv << AAGC_THIS);
        // After a successful join no event can still be running on this module, which is what the
        // destructor relies on.
        rv = m_pThread->Join();
        TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CAnalogAGCDecide::DestroyAAGCThread, call Join, rv:" << rv << AAGC_THIS);
        if (rv != 0) {
            TRVAE_TRACE(CM_TRACE_LEVEL_INFO, "CAnalogAGCDecide::DestroyAAGCThread, before call Terminate" << AAGC_THIS);
            // Last resort when the thread could not be joined; Destory is called only after a
            // successful join.
            m_pThread->Terminate();
            TRVAE_TRACE(CM_TRACE_LEVEL_INFO,
                        "CAnalogAGCDecide::DestroyAAGCThread, after call call Terminate" << AAGC_THIS);
        } else {
            rv = m_pThread->Destory(0);
        }
        // Cleared on both paths, so that a second call finds nothing to do and returns 0.
        m_pThread = nullptr;
    }
    CM_INFO_TRACE_THIS("CAnalogAGCDecide::DestroyAAGCThread,end  rv:" << rv);
    return rv;
}

// The analogue gain module: runs the analogue gain control over every
// microphone block, keeps a target volume, and lets a task thread of its own
// apply the target to the system volume through the engine's report sink;
// the block thread never sets the volume. Blocks pass through unchanged (or
// resampled to the module's rate).
#pragma once

#include <atomic>
#include <memory>

#include "audio/aqe/BaseModule.h"
#include "audio/aqe/TRVAnalogAGC.h"
#include "toolkit/CmEventQueueBase.h"

class ACmThread;
class CAnalogAGCDecide;

#define AQE_EVENT_DO_ANALOG_AGC 20063
#define AQE_EVENT_DO_ANALOG_AGC_END 20064
#define AQE_ERROR_CREATE_THREAD 10003

class CAnaAGC_Para : public CComPara
{
public:
    CAnaAGC_Para();
    ~CAnaAGC_Para() override;

    AeResult init() override;
    AeResult SetOpt(ParaType type, void* lpValue) override;
    AeResult GetOpt(ParaType type, void*& lpValue) override;
    AeResult SetOpt(InfoType type, void* lpValue) override;
    AeResult GetOpt(InfoType type, void*& lpValue) override;
    void paraTrace();

    int32_t m_AnaAGCRevVal;
};

// Applies the target volume on the module's thread. A block whose target
// disagrees with the device posts a new one; the queue deletes it once it
// has run or been refused.
class CDoAnalogAGCEvent : public ICmEvent
{
public:
    explicit CDoAnalogAGCEvent(CAnalogAGCDecide* pAAGCDecide);
    ~CDoAnalogAGCEvent() override;
    CmResult OnEventFire() override;

private:
    CAnalogAGCDecide* m_pAAGCDecide;
};

// Sent at destruction: once it has run, every adjustment before it has run.
class CDoAnalogAGCEndEvent : public ICmEvent
{
public:
    explicit CDoAnalogAGCEndEvent(CAnalogAGCDecide* pAAGCDecide);
    ~CDoAnalogAGCEndEvent() override;
    CmResult OnEventFire() override;

private:
    CAnalogAGCDecide* m_pAAGCDecide;
};

class CAnalogAGCDecide : public CModuleWithPara<CAnaAGC_Para>
{
public:
    explicit CAnalogAGCDecide(PlaceType place);
    ~CAnalogAGCDecide() override;

    AeResult OnInputData(CTrvAeMediaBlock* pDataBlock, int len_ms) override;
    using CBaseModule::OnInputData;

    // Runs on the module's thread: applies the target and reads back.
    void AdjustVolume();

    // The volumes: target, last applied, last read from the system.
    DWORD GetTargetVolume() const { return m_dwAdjustedMicroVolume; }
    DWORD GetAppliedVolume() const { return m_dwPreviousAdjustedMicroVolume; }
    DWORD GetReadVolume() const { return m_dwGetMicroVolume; }
    bool HasThread() const { return m_pThread != nullptr; }
    // True while an adjustment event exists, from its posting until the
    // module's thread is done with it.
    bool IsAdjustPending() const { return m_nAdjustEvents.load(std::memory_order_acquire) > 0; }

protected:
    CAnaAGC_Para& Rec() override { return m_anaAGCPara; }

private:
    friend class CDoAnalogAGCEvent;

    AeResult DoAnalogAGC(CTrvAeMediaBlock* pDataBlock, int len_ms);
    AeResult UpdateSystemVolume();
    AeResult CreateAAGCthread();
    AeResult DestroyAAGCThread();
    AeResult PostAdjustEvent();

    ACmThread* m_pThread;
    CAnaAGC_Para m_anaAGCPara;
    CTRVSignalAnalysisstruct m_AnalogAGCInput;
    std::unique_ptr<CTRVAnalogAGC> m_pAnalogAGC;
    int32_t m_count;
    // Shared between the block thread and the module's thread.
    std::atomic<DWORD> m_dwPreviousAdjustedMicroVolume;
    std::atomic<DWORD> m_dwAdjustedMicroVolume;
    std::atomic<DWORD> m_dwGetMicroVolume;
    DWORD m_dwPreGetMicroVolume;
    std::atomic<DWORD> m_dwAAGCAdjustCount;
    BOOL m_aagcStatus;
    std::atomic<int32_t> m_nAdjustEvents;  // adjustment events alive
};

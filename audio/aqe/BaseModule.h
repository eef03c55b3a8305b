// The common base of the quality engine's processing modules: links to the
// modules behind, the external processing hooks, the report sink, the
// common parameter record, and the block operations every module uses
// (measure, copy, sample-type change, resampling, hook call, passing on).
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "audio/aqe/AqeComPara.h"
#include "audio/aqe/TrvResample.h"
#include "audio/engine/TrvAeComAutoPtr.h"
#include "audio/engine/TrvAeMediaBlock.h"
#include "audio/engine/TrvAeTrace.h"
#include "toolkit/CmReferenceControl.h"

// The assertion form for a block length; name is the argument's name as the
// trace line shows it.
#define AQE_ASSERT_LEN_RETURN(name, rv)                                                                  \
    TRVAE_ASSERTE_RETURN_NAMED(AQE_VALID_LEN(name),                                                     \
                               #name "%AQE_LOW_INTERVAL_TIMER==0 && " #name                             \
                                     ">=AQE_LOW_INTERVAL_TIMER && " #name "<=AQE_MAX_INTERVAL_TIMER", \
                               rv)

class CBaseModule : public CCmReferenceControlT<CCmMutexThread>
{
public:
    CBaseModule();
    ~CBaseModule() override;

    // One block of intervalTime ms; the base drops it.
    virtual AeResult OnInputData(CTrvAeMediaBlock* pDataBlock, int intervalTime);
    // A far-end and a microphone block; the base checks them and drops them.
    virtual AeResult OnInputData(CTrvAeMediaBlock* pPostDataBlock, int netLen_ms, CTrvAeMediaBlock* pPreDataBlock,
                                 int micLen_ms);
    virtual AeResult InitPara();
    virtual AeResult SetPara(ParaType type, void* lpValue);
    virtual AeResult SetPara(InfoType type, void* lpValue);
    virtual AeResult GetPara(ParaType type, void*& lpValue);
    virtual AeResult GetPara(InfoType type, void*& lpValue);
    virtual AeResult ParaTrace();
    virtual TRVAE_SAMPLE_RATE GetSupportSampRate();
    virtual AeResult SetWriteDebugInfo(int bWrite);

    // Links; made while stopped, taken down only while stopped.
    AeResult Connect(CBaseModule* pNextModule);
    AeResult Connect(CBaseModule* pExtraNextModule, CBaseModule* pNextModule);
    AeResult UnConnect(CBaseModule* pNextModule);
    AeResult UnConnect(CBaseModule* pExtraNextModule, CBaseModule* pNextModule);
    AeResult ConnectBuffer(CBaseModule* pNetBuffer, CBaseModule* pMicBuffer);
    AeResult UnConnectBuffer(CBaseModule* pNetBuffer, CBaseModule* pMicBuffer);
    AeResult ConnectSingleBuffer(CBaseModule* pBuffer);
    AeResult UnConnectSingleBuffer(CBaseModule* pBuffer);

    AeResult SetTrvMediaProc(ITrvMediaProcess* pProcess, int bIsInput);
    AeResult RmvTrvMediaProc(ITrvMediaProcess* pProcess, int bIsInput);
    AeResult RmvTrvMediaProcAll();
    AeResult SetInfoCollect(IInfoCollector* pCollector);
    AeResult RmvInfoCollect(IInfoCollector* pCollector);

    void Start() { m_bIsStarted = 1; }
    void Stop() { m_bIsStarted = 0; }
    void SetChannelID(int nChannelID);
    int GetChannelID() const { return m_nChannelId; }
    void SetPlaybackMuteStatus(int bMute) { m_PlaybackMuteStatusBase = bMute; }
    void SetCaputreMuteStatus(int bMute) { m_CaptureMuteStatusBase = bMute; }
    void SetModuleInfoShared(ModuleInfoShared* pInfo);
    void RmvModuleInfoShared(ModuleInfoShared* pInfo);

    // Play time of the unread bytes in ms; 20002 for null.
    DWORD GetMeidiaBlockTime(CTrvAeMediaBlock* pDataBlock);
    DWORD GetBytesPerSamp(CTrvAeMediaBlock* pDataBlock);
    // Counts at the block's format; 20002 or 20003 in place of the count.
    DWORD ChangeMsLenToSamples(CTrvAeMediaBlock* pDataBlock, int len_ms);
    DWORD ChangeMsLenToBytes(CTrvAeMediaBlock* pDataBlock, int len_ms);

    // For the derived modules; public so that tools and tests reach them.
    BOOL IsConnected() const { return m_bIsConnected; }
    DWORD GetSampRate(CTrvAeMediaBlock* pDataBlock);
    int DecideResample(CTrvAeMediaBlock* pDataBlock);
    AeResult CopyMediaBlockInfo(CTrvAeMediaBlock* pDstBlock, CTrvAeMediaBlock* pSrcBlock);
    // Appends the source's unread bytes; 20001 when they do not fit.
    AeResult CopyMediaBlock(CTrvAeMediaBlock* pDstDataBlock, CTrvAeMediaBlock* pSrcDataBlock);
    static AeResult SetWaveFormat(TRVWAVEFORMAT* pFormat, DWORD dwSize, WORD wFormatTag, WORD nChannels,
                                  DWORD nSamplesPerSec, DWORD nAvgBytesPerSec, WORD nBlockAlign,
                                  WORD wBitsPerSample);
    static AeResult SetProperty(TRVAEAudioProperty* pProperty, DWORD dwSize, float dwEnerge, BOOL bZero, float fSNR,
                                BOOL bSaturated, float fNoiseEnergy, float fResidualEchoEnergy, BOOL bVAD,
                                BOOL bIsCapture, TRVAE_DATA_TYPE dataType, int echo_flag, int echo_indicator,
                                float speech_probablilty, float fNoiseEnergyBefore);
    // Converts the whole block in place between 16-bit and float samples.
    AeResult ChangeDataType(CTrvAeMediaBlock* pDataBlock, TRVAE_DATA_TYPE dstType);
    AeResult Resample(CTrvAeMediaBlock* pSrcBlock, int inSampRate, CTrvAeMediaBlock* pDstBlock, int outSampRate,
                      int len_ms);
    // len_ms of the source at its rate into the destination at the module's rate.
    AeResult ResampleEx(CTrvAeMediaBlock* pSrcBlock, CTrvAeMediaBlock* pDstBlock, int len_ms);
    AeResult OutputProcessData(ITrvMediaProcess* pProcess, CTrvAeMediaBlock* pDataBlock, int len_ms);
    AeResult SendToNext(CTrvAeMediaBlock* pDataBlock, int len_ms);

    BOOL IsStarted() const { return m_bIsStarted; }
    // Offers len_ms of a block to the input-side (bInput) or output-side
    // hook, when one is installed.
    void OfferToHook(bool bInput, CTrvAeMediaBlock* pDataBlock, int len_ms);
    // The block itself when it is at the module's rate, else a new block of
    // dwSize bytes filled by ResampleEx; rv gets ResampleEx's failure, which
    // is traced with the module's tag.
    CAeComAutoPtr<CTrvAeMediaBlock> ToModuleRate(CTrvAeMediaBlock* pDataBlock, int len_ms, DWORD dwSize, AeResult& rv,
                                                 const char* tag);
    // Samples are read in place: a position must sit on a sample boundary.
    static bool IsSampleAligned(const void* p, size_t width)
    {
        return width != 0 && reinterpret_cast<uintptr_t>(p) % width == 0;
    }

protected:
    CComPara m_comPara;
    MutexAQE m_infoCol_mutex;
    MutexAQE m_mediaPro_mutex;
    IInfoCollector* m_pCollector;
    ITrvMediaProcess* m_pProcessIn;
    ITrvMediaProcess* m_pProcessOut;
    // Whether each side has a hook, set with it under m_mediaPro_mutex: a
    // block offered to a side without one does not take the lock.
    std::atomic<bool> m_bHookIn{false};
    std::atomic<bool> m_bHookOut{false};
    void NoteHooks()
    {
        m_bHookIn.store(m_pProcessIn != nullptr, std::memory_order_release);
        m_bHookOut.store(m_pProcessOut != nullptr, std::memory_order_release);
    }
    std::unique_ptr<trvaqe::CtrvResample> m_resampler;
    std::atomic<BOOL> m_bIsStarted;
    CCmComAutoPtr<CBaseModule> m_pNextModule;
    CCmComAutoPtr<CBaseModule> m_pExtraNextModule;
    CCmComAutoPtr<CBaseModule> m_pNetBuffer;
    CCmComAutoPtr<CBaseModule> m_pMicBuffer;
    CCmComAutoPtr<CBaseModule> m_pSingleBuffer;
    BOOL m_PlaybackMuteStatusBase;
    BOOL m_CaptureMuteStatusBase;
    ModuleInfoShared* m_pInfoShared;

private:
    BOOL m_bIsConnected;
    BOOL m_bIsConnectedBuffer;
    int m_nChannelId;
};

// A module whose settings live in a record of its own: the parameter
// operations all go to that record.
template <class Para>
class CModuleWithPara : public CBaseModule
{
public:
    AeResult InitPara() override { return Rec().init(); }
    AeResult SetPara(ParaType type, void* lpValue) override
    {
        CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
        return Rec().SetOpt(type, lpValue);
    }
    AeResult SetPara(InfoType type, void* lpValue) override
    {
        CM_ASSERTE_RETURN(NULL != lpValue, AQE_ERROR_NULL_ARG);
        return Rec().SetOpt(type, lpValue);
    }
    AeResult GetPara(ParaType type, void*& lpValue) override { return Rec().GetOpt(type, lpValue); }
    AeResult GetPara(InfoType type, void*& lpValue) override { return Rec().GetOpt(type, lpValue); }
    AeResult ParaTrace() override
    {
        Rec().paraTrace();
        return 0;
    }
    TRVAE_SAMPLE_RATE GetSupportSampRate() override
    {
        return static_cast<TRVAE_SAMPLE_RATE>(AqeParaValue(Rec(), SAMPLERATE, AE_SAMPLE_RATE_48K));
    }
    BOOL GetStatus() { return AqeParaValue(Rec(), STATUS, 0); }
    PlaceType GetPlace() { return static_cast<PlaceType>(AqeParaValue(Rec(), PLACE, AQE_MODULE)); }

protected:
    virtual Para& Rec() = 0;
};

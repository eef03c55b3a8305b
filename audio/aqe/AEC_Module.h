// The echo-canceller module of the microphone path. For every microphone
// block it takes a far-end block of the same length from the far-end buffer
// (a silent one when the buffer holds too little), runs the sub-band echo
// canceller at its working rate (16000 Hz by default), writes the
// canceller's quality figures into the output block's properties and hands
// the result on; every tenth block it refreshes the speaker and microphone
// delays from the playback and capture objects' status interfaces.
#pragma once

#include "audio/aqe/AqeStatusSources.h"
#include "audio/aqe/BaseModule.h"
#include "audio/aqe/aec/AEC.h"

#include <memory>
#include <vector>

class CAEC_Para : public CComPara
{
public:
    CAEC_Para();
    ~CAEC_Para() override;

    AeResult init() override;
    AeResult SetOpt(ParaType type, void* lpValue) override;
    AeResult GetOpt(ParaType type, void*& lpValue) override;
    AeResult SetOpt(InfoType type, void* lpValue) override;
    AeResult GetOpt(InfoType type, void*& lpValue) override;
    void paraTrace();

    int32_t m_complexity;
    int32_t m_micDelay;
    int32_t m_spkDelay;
    float m_srcEchoLev;
    float m_resEchoLev;
    uint32_t m_intervalTime;
    int32_t m_NRlevel;
};

// A silent block of len_ms float zeros at sampRate (bZero 1, energies
// -10000), in a buffer of bufferSize bytes; null for a bad length.
CAeComAutoPtr<CTrvAeMediaBlock> CreateZeroAqeBlock(TRVAE_SAMPLE_RATE sampRate, int len_ms, BOOL bIsCapture,
                                                   DWORD bufferSize);

class CAEC_Module : public CModuleWithPara<CAEC_Para>, public CAqeStatusSources
{
public:
    explicit CAEC_Module(PlaceType place);
    ~CAEC_Module() override;

    AeResult OnInputData(CTrvAeMediaBlock* pDataBlock, int len_ms) override;
    AeResult OnInputData(CTrvAeMediaBlock* pNetDataBlock, int netLen_ms, CTrvAeMediaBlock* pMicDataBlock,
                         int micLen_ms) override;
    AeResult SetWriteDebugInfo(int enabled) override;
    // The canceller's working rate: 48000 when so set, 16000 for any other
    // rate it has settings for none of (the blocks are resampled to it); a
    // rate above 48000 is handed on to be refused.
    TRVAE_SAMPLE_RATE GetSupportSampRate() override;

    AeResult GetNetBufferDelay(long& lDelay);
    AeResult GetMicBufferDelay(long& lDelay);
    AeResult ComputeSpkDelay();
    AeResult ComputeMicDelay();
    AeResult DoAECProcess(CTrvAeMediaBlock* pNetDataBlock, int netLen_ms, CTrvAeMediaBlock* pMicDataBlock,
                          int micLen_ms, CTrvAeMediaBlock* pMicDataBlock_result);
    AeResult SendToNext(CTrvAeMediaBlock* pNetDataBlock, int netLen_ms, CTrvAeMediaBlock* pMicDataBlock,
                        int micLen_ms);
    using CBaseModule::SendToNext;
    CAeComAutoPtr<CTrvAeMediaBlock> CreateZeroMediaBLock(TRVAE_SAMPLE_RATE sampRate, int len_ms, BOOL bIsCapture);

    int GetCount() const { return m_count; }

protected:
    CAEC_Para& Rec() override { return m_AEC_Para; }

private:
    CAEC_Para m_AEC_Para;
    std::unique_ptr<trvaqe::CAEC> m_pAEC;
    int32_t m_MicDelay;
    int32_t m_SpkDelay;
    int32_t m_count;
    int32_t m_NetLowEnergyCount, m_MicLowEnergyCount;
    CAeComAutoPtr<CTrvAeMediaBlock> m_pAutoNetDataBlock;
    CAeComAutoPtr<CTrvAeMediaBlock> m_pAutoMicDataBlock;
    TRVAE_SAMPLE_RATE m_netDataSampRate, m_micDataSampRate;
    BOOL m_bEnableWriteDebugInfo;
    BOOL m_bHasSetDebugInfo;
    // The canceller conditions its inputs in place: it works on copies so
    // that the blocks, which others may hold, stay as they came.
    std::vector<float> m_micScratch, m_netScratch;
};

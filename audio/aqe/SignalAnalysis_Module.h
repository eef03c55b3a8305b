// The signal-analysis module: converts each block to float samples at the
// module's rate, measures it (level, silence, saturation; the microphone
// input is also DC-corrected and high-pass filtered), records the measures
// in the block's property record and its own info values, and hands the
// block on, or at the two path outputs converts it back to 16-bit samples
// and delivers it to the attached receiver.
#pragma once

#include <memory>

#include "audio/aqe/BaseModule.h"
#include "audio/aqe/TRVSignalAnalysis.h"
#include "audio/engine/TrvAeReceivers.h"

class CSA_Info : public CComPara
{
public:
    CSA_Info();
    ~CSA_Info() override;

    AeResult init() override;
    AeResult SetOpt(ParaType type, void* lpValue) override;
    AeResult GetOpt(ParaType type, void*& lpValue) override;
    AeResult SetOpt(InfoType type, void* lpValue) override;
    AeResult GetOpt(InfoType type, void*& lpValue) override;
    void paraTrace();

    float m_SNR;
    float m_noiseLevel;
    float m_audioLevel;
    BOOL m_VADfig;
    BOOL m_zeroFig;
    BOOL m_saturateFig;
};

class CSignalAnalysis_Module : public CModuleWithPara<CSA_Info>
{
public:
    explicit CSignalAnalysis_Module(PlaceType place);
    ~CSignalAnalysis_Module() override;

    AeResult OnInputData(CTrvAeMediaBlock* pDataBlock, int len_ms) override;
    using CBaseModule::OnInputData;

    AeResult SetCaptReceiver(ICaptureReceiver* pCaptureReceiver);
    AeResult SetPlayReceiver(IPlaybackReceiver* pPlaybackReceiver);
    AeResult RmvCaptReceiver(ICaptureReceiver* pCaptureReceiver);
    AeResult RmvPlayReceiver(IPlaybackReceiver* pPlaybackReceiver);
    // Measures len_ms of in (float) into out; in and out may be one block,
    // which is then measured where it stands (not at the microphone's first
    // analysis, whose frames are written apart from what it reads).
    AeResult DoSignalAnalysis(CTrvAeMediaBlock* pDataBlock_in, CTrvAeMediaBlock* pDataBlock_out, int len_ms);

protected:
    CSA_Info& Rec() override { return m_SA_Info; }

private:
    // A longer block is cut into a new one of blockSize bytes.
    AeResult Deliver(CTrvAeMediaBlock* pBlock, int len_ms, DWORD blockSize);
    // The analyser set up for frames of the rate; false without one.
    bool PrepareAnalyser(int rate);

    CSA_Info m_SA_Info;
    CTRVSignalAnalysisstruct m_SAresult;
    MutexAQE m_receiver_mutex;
    ICaptureReceiver* m_pCaptureReceiver;
    IPlaybackReceiver* m_pPlaybackReceiver;
    std::unique_ptr<CTRVSignalAnalysis> m_pSA;
    int m_nSARate;  // the rate the analyser was set up for
    PlaceType m_place;
    int32_t m_playCount_out;
    int32_t m_captCoun_out;
};

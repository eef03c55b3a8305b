// The digital gain module: at the speaker place a fixed gain of LEVEL / 100
// clipped at +-32000 (the speaker volume scale), elsewhere the microphone
// path's digital AGC driven by the echo canceller's echo flag. Blocks come
// and go as float samples; switched off, a block is handed on as it came.
#pragma once

#include "audio/aqe/BaseModule.h"
#include "audio/aqe/TorvaAgc.h"

class CDigAGC_Para : public CComPara
{
public:
    CDigAGC_Para();
    ~CDigAGC_Para() override;

    AeResult init() override;
    AeResult SetOpt(ParaType type, void* lpValue) override;
    AeResult GetOpt(ParaType type, void*& lpValue) override;
    AeResult SetOpt(InfoType type, void* lpValue) override;
    AeResult GetOpt(InfoType type, void*& lpValue) override;
    void paraTrace();

    int32_t m_targetLevel;
    float m_inputLevel;
    float m_outputLevel;
    float m_curGain;
};

class CDigitalAGC_Module : public CModuleWithPara<CDigAGC_Para>
{
public:
    explicit CDigitalAGC_Module(PlaceType place);
    ~CDigitalAGC_Module() override;

    AeResult OnInputData(CTrvAeMediaBlock* pDataBlock, int len_ms) override;
    using CBaseModule::OnInputData;

    int16_t GetLevel();
    AeResult DoDAGCProcess(CTrvAeMediaBlock* pDataBlock_in, CTrvAeMediaBlock* pDataBlock_out, int len_ms);

protected:
    CDigAGC_Para& Rec() override { return m_digAGC_Para; }

private:
    CDigAGC_Para m_digAGC_Para;
    AGCParameters m_para;
    IClientTorvaAgc* m_pDAGC;
};

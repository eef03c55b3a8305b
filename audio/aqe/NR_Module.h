// The noise-reduction module of the microphone path and its denoiser. The
// module hands its blocks on unchanged; its processing branch runs only when
// switched on at 8000 Hz, and the denoiser behind it leaves samples as they
// are.
#pragma once

#include "audio/aqe/BaseModule.h"

// Denoiser interface; destroyed only through DestroyITorvaSSAmask.
class ITorvaSSAmask
{
public:
    virtual void Reset() = 0;
    virtual void SetNRLevel(int nLevel) = 0;
    virtual int NR_Process(short* src, int srcLen) = 0;
    virtual int NR_Process(float* src, int srcLen) = 0;

protected:
    ~ITorvaSSAmask() = default;
};

// The pass-through denoiser: every operation leaves the samples untouched.
class CTrv_Denoise final : public ITorvaSSAmask
{
public:
    void Reset() override {}
    void SetNRLevel(int) override {}
    int NR_Process(short*, int) override { return 0; }
    int NR_Process(float*, int) override { return 0; }

    int trv_denoise_init(int frame_size, int sampling_rate);
    void Release();
};

// 1 for a null out-pointer, else a denoiser and 0.
extern "C" int CreateITorvaSSAmask(ITorvaSSAmask** ppNr, int nNrLevel);
// 1 for null, else 0.
extern "C" int DestroyITorvaSSAmask(ITorvaSSAmask* pNr);

class CNR_Para : public CComPara
{
public:
    CNR_Para();
    ~CNR_Para() override;

    AeResult init() override;
    AeResult SetOpt(ParaType type, void* lpValue) override;
    AeResult GetOpt(ParaType type, void*& lpValue) override;
    AeResult SetOpt(InfoType type, void* lpValue) override;
    AeResult GetOpt(InfoType type, void*& lpValue) override;
    void paraTrace();

    int32_t m_NRlevel;
    int32_t m_complexity;
    float m_srcNoiseLev;
    float m_resNoiseLev;
};

class CNR_Module : public CModuleWithPara<CNR_Para>
{
public:
    explicit CNR_Module(PlaceType place);
    ~CNR_Module() override;

    AeResult OnInputData(CTrvAeMediaBlock* pDataBlock, int len_ms) override;
    using CBaseModule::OnInputData;

    int GetLevel();
    AeResult DoNRProcess(CTrvAeMediaBlock* pDataBlock_in, CTrvAeMediaBlock* pDataBlock_out, int len_ms);

protected:
    CNR_Para& Rec() override { return m_NR_Para; }

private:
    CNR_Para m_NR_Para;
    ITorvaSSAmask* m_pNR;
};

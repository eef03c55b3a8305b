// Voice activity detector of the codec wrappers: 240-sample frames at any
// rate, high-pass filtered, split into six sub-bands, compared with slowly
// adapted noise estimates, with burst, hangover and tail logic.
#pragma once

class ITorvaClientVad
{
public:
    virtual ~ITorvaClientVad() {}
    virtual void Reset() = 0;
    // 0 to 3 select sensitivity 1 to 4; anything else selects 1.
    virtual void SetVadLevel(int nLevle) = 0;
    virtual int GetVadType() = 0;
    virtual int GetVadFrame() = 0;
    // One frame: the first 240 samples, zero-padded when shorter. 1 speech, 0 not.
    virtual int Vad_Process(const short* src, int srclen) = 0;
    virtual int Vad_Process(const float* src, int srclen) = 0;
};

// 1 for a null out-pointer; otherwise a reset detector at the given level and 0.
extern "C" int CreateITorvaClientVad(ITorvaClientVad** ppVad, int nVADLevel);
// 1 for null; otherwise deletes the detector and 0.
extern "C" int DestroyITorvaClientVad(ITorvaClientVad* pVad);

class CTorvaClientVad : public ITorvaClientVad
{
public:
    static constexpr int kFrameLen = 240;
    static constexpr int kBands = 6;

    CTorvaClientVad();
    ~CTorvaClientVad() override;
    CTorvaClientVad(const CTorvaClientVad&) = delete;
    CTorvaClientVad& operator=(const CTorvaClientVad&) = delete;

    void Release();

    void Reset() override;
    void SetVadLevel(int nLevle) override;
    int GetVadType() override { return 0; }
    int GetVadFrame() override { return m_iFrameLen; }
    int Vad_Process(const short* src, int srclen) override;
    int Vad_Process(const float* src, int srclen) override;

    int GetVadLevel() const { return m_iVadLevel; }
    // The per-band background levels the decisions are measured against.
    const float* BackgroundEstimates() const { return m_fBckr_est; }

    static void ChangeShort2Float(const short* src, float* dst, int nLen);

private:
    int Decide();
    void HelpIn();
    float ComputeEnergy() const;
    void DivideSignalTo6Bank();
    void ComputeLevel();
    void UpdateNoiseEstimation();
    int FinalDecision();

    int m_iFrameLen;
    int m_iVad_Flag;
    float m_fCurrentSpeechEnergy;
    float m_fCurrentSNR;
    float m_fCurrentNoiseLevel;
    short m_nLow_power_flag;
    float m_fVadThreshold;
    float m_fDiviedBuff[kFrameLen];
    float m_fComputedLevel[kBands];
    float m_fSpeechBuffer[2 * kFrameLen];  // previous frame, then the current one
    float* m_pCurrentSpeech;
    float* m_pSpeech;  // energy window: the previous frame's last 60 and the current frame's first 180
    float m_fBckr_est[kBands];
    float m_fAve_level[kBands];
    float m_fOld_level[kBands];
    float m_fSub_level[kBands];
    float m_fMem5[3][2];
    float m_fMem3[5];
    int m_iVadreg;
    short m_nBurst_count;
    short m_nHang_count;
    short m_nStat_count;
    unsigned int m_uSpeech_vad_decision;
    float m_fHelpInMem[4];
    int m_iVadLevel;
};

// Residual echo suppression of the echo canceller. Once per 10 ms frame
// CPostFilter computes one real gain per bin for the error spectrum: the
// smaller of the noise reducer's gain and a non-linear-processing gain
// (CNLP: bins where the residual is large against the microphone are kept,
// the rest suppressed), reshaped by spectral control, smoothed across
// frequency and time, and scaled by a far-end-driven limiter and an extra
// gain that slowly lowers the output in noise-only stretches. It also keeps
// smoothed powers for the canceller and its quality report.
#pragma once

#include "audio/aqe/aec/AecData.h"
#include "audio/aqe/aec/NoiseRedu.h"

#include <memory>

namespace trvaqe {

class CNLP
{
public:
    CNLP(int Fs, int FFTLen);
    ~CNLP();
    CNLP(const CNLP&) = delete;
    CNLP& operator=(const CNLP&) = delete;

    void SetMinG(float g) { m_fMinGain = g; }
    const float* GetGain() const { return m_pfNLPGain; }
    // Per-bin gains from the smoothed residual, microphone and echo-estimate
    // powers; returns the low band's full-band ratio.
    float Process(const float* aftlev, const float* beflev, const float* estlev);
    int UsedBins() const { return m_nUsedBin; }

private:
    // Full-band gain of bins [first, last], with its slow-decay test.
    float BandGain(const float* aftlev, const float* beflev, int first, int last, float* prev, float& fullgPrev,
                   bool& slow) const;

    int m_nFs;
    int m_nFFTLen;
    float m_fMinGain;
    float m_fTotpow;
    float m_fLevpow;
    float m_fPowerFrac;
    float m_pfBeflevPrev[2];
    float m_pfBeflevPrevHi[2];
    float m_fFullgPrev;
    float m_fFullgPrevHi;
    int m_nUsedBin;
    float* m_pfNLPGain;
};

class CPostFilter
{
public:
    CPostFilter(int fs, int fftlen);
    ~CPostFilter();
    CPostFilter(const CPostFilter&) = delete;
    CPostFilter& operator=(const CPostFilter&) = delete;

    // One frame: reads offset, the four spectra, AECon, DTD_gain and farVAD
    // of the record and writes its far_pwr.
    void Process(Aec_data* Aec);
    float* GetGain() { return m_pfGain; }
    const float* GetNoiseEst() const { return m_CNoisRedu->GetNoisefft(); }
    float* GetBef() { return m_pfBef; }
    float* GetAft() { return m_pfAft; }
    float GetShellgain() const { return m_fShellgain; }
    void UpdateAECinfo(float* proriSNR, float* noisepwr, float* speechp, float* noisebef);

    void Reset();
    void SetGainMin(float noisebef);
    void ResetGain(float g);

    float GetMinGain() const { return m_fMinGain; }
    float GetExtraGain() const { return m_fExtraG; }
    const float* GetLimitGain() const { return m_pfLimitGain; }
    const float* GetHighFreCtr() const { return m_pfHighFreCtr; }
    const float* GetWinWeight() const { return m_pfWinWeight; }
    const CNLP* NLP() const { return m_CNLP.get(); }

    static float Window_Depreenhance(int n, float delt);

private:
    void SelectGain();
    void UpdateGain();
    void UpdatePwr(Aec_data* Aec, float speed);
    float AllbandPwr(const float* specpwr, const float* gain) const;
    void Spe_Limiter(const Aec_data* Aec);

    int m_nFs;
    int m_nFFTLen;
    int m_nHalfFFTLen;
    int m_nOffset;
    float m_fMinGain;
    float* m_pfPwr;
    float* m_pfEstPwr;
    float* m_pfAft;
    float* m_pfBef;
    float* m_pfEst;
    float* m_pfGain;
    float* m_pfGaintemp;
    const float* m_pfWin;
    float* m_pfWinWeight;
    float* m_pfLimitGain;
    float m_fAfRatio;
    float m_fBefadfPwr;
    float m_fAftadfPwr;
    float m_fFarEndPwr;
    float* m_pfHighFreCtr;
    int m_nInd65k, m_nInd80k;
    std::unique_ptr<CNLP> m_CNLP;
    std::unique_ptr<CNoiseRedu> m_CNoisRedu;
    std::unique_ptr<CSpecCtrl> m_CSpecCtrl;
    float m_fNR;
    float m_fNR_bef;
    float m_fNoisePwr;
    float m_fExtraG;
    float m_fSp;
    float m_fShellgain;
    // The block the float arrays above point into.
    std::unique_ptr<float[]> m_pfStore;
};

} // namespace trvaqe

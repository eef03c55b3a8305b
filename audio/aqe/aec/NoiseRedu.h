// Noise reduction inside the echo canceller's post filter. CNoiseRedu turns a
// frame's residual power into one suppression gain per bin: the residual is
// smoothed into bands, the background noise tracked per band, the residual
// echo estimate (weighted by the double-talk gain) added as transient noise,
// and CSpeechEst computes per band an a-priori SNR, a speech presence
// probability and a log-spectral-amplitude gain. CSpecCtrl then reshapes a
// gain where little speech survives, pulling bins that stand out above their
// band's mean down. No allocation after construction; no resets.
#pragma once

#include "audio/aqe/aec/AecData.h"
#include "audio/aqe/aec/NoiseEst.h"

#include <memory>

namespace trvaqe {

// The exponential integral E1(x): 0 above 10, 1e26 at or below 1e-10.
float expint(float x);

class CSpeechEst
{
public:
    CSpeechEst(float fs, int arraylen);
    ~CSpeechEst();
    CSpeechEst(const CSpeechEst&) = delete;
    CSpeechEst& operator=(const CSpeechEst&) = delete;

    // One frame: band powers, noise and transient noise per band.
    void Porcess(const float* InPwer, const float* Noise, const float* Trans);
    const float* GetGain() const { return m_pfGain; }
    void SetGmin(float f) { m_fGainMin = f; }
    void SetBinUsed(int startbin, int endbin);
    float GetProiSNR() const { return m_fPriori_frame; }
    // Third largest presence probability of the processed bands.
    float GetSpeechProb() const;
    float Update_allbandProb(float InPwr, float Noise);
    const float* GetProb() const { return m_pfP; }

    // Third largest of n values (0 when fewer than three are positive).
    static float ThirdLargest(const float* v, int n);

private:
    void InitSpeechEst();
    void UpdateSNR(const float* InPwer, const float* Noise, const float* Trans);
    void UpdateProb();
    void UpdateGain();

    int m_nLen;
    float m_fFs;
    float* m_pfPrioriSNR;
    float m_fAlpha_prio;
    float m_fBeta_prio;
    float m_pfPriori_bin_threshold_max[2];
    float m_pfPriori_bin_threshold_min[2];
    float m_pfPriori_bin_threshold_dif[2];
    int m_pnBands[3];
    float m_fPriori_frame_threshold_max;
    float m_fPriori_frame_threshold_min;
    float m_fPriori_frame_threshold_dif;
    float m_fPriori_frame;
    float* m_pfPostSNR;
    float* m_pfP;
    float* m_pfQ;
    float m_fAlpha_q;
    int m_nStartBin, m_nEndBin;
    float m_fBins;
    float* m_pfGain;
    float m_fGainMin;
    float* m_pfV;
    float m_fAllbandProb;
    // The block the float arrays above point into.
    std::unique_ptr<float[]> m_pfStore;
};

class CSpecCtrl
{
public:
    CSpecCtrl(int fftlen, int fs, float gmin);
    ~CSpecCtrl();
    CSpecCtrl(const CSpecCtrl&) = delete;
    CSpecCtrl& operator=(const CSpecCtrl&) = delete;

    // Pwr: Half bin powers; G: Half gains, reshaped in place.
    void Process(const float* Pwr, float* G, float speechprobility);
    float GetFrameProb() const { return m_fFramProb; }
    int GetBandNum() const { return m_nBandNum; }
    int GetBandBin(int j) const { return m_pnBandBin[j]; }

private:
    void InitSpecCtrl();
    void UpdateVAD(const float* Pwr, const float* G);
    void UpdateSpcStru();
    void UpdateGain(float* G, float speechprobility);
    void ShapeBand(int j, float* G);

    int m_nFFTLen, m_nHalfFFTLen;
    int m_nFs;
    float m_fInvDeltf;
    float* m_pfAfterNr;
    std::unique_ptr<int[]> m_pnBandBin;
    int m_nBandNum;
    float* m_pfSpecStruct;
    const float* m_pfBandthmin;
    const float* m_pfBandthmax;
    float* m_pfBandthdif;
    float* m_pfBandProb;
    float* m_pfBandAfNr;
    float m_fFramProb;
    float m_fGmin;
    // The block the float arrays above point into.
    std::unique_ptr<float[]> m_pfStore;
};

class CNoiseRedu
{
public:
    CNoiseRedu(int fs, int fftlen);
    ~CNoiseRedu();
    CNoiseRedu(const CNoiseRedu&) = delete;
    CNoiseRedu& operator=(const CNoiseRedu&) = delete;

    // One frame: residual power and echo-estimate power per bin (Half each).
    void Process(const float* input, const float* echonoise, Aec_data aecdata);
    float* GetGain() { return m_pfGainout; }
    void ReUpdateGain(const float* G);
    void SetGmin(float f) { m_CSpeech->SetGmin(f); }
    // Noise level after the gain in dB (-260 when nil); the noise power
    // before the gain through Noisebef.
    float NoisePwr_allband(float* Noisebef);
    const float* GetNoisefft() const { return m_pfNoiseLine; }
    CSpeechEst* Speech() { return m_CSpeech.get(); }
    const float* BandNoise() const { return m_pfNoise; }
    // The residual's smoothed power per band (BandNum() values, as BandNoise).
    const float* BandPower() const { return m_pfPwrFd; }
    int BandNum() const { return m_nQNum; }

    static float Window(int n, float delt);

private:
    void transientnois();

    int m_nFFTLen;
    int m_nQNum;
    std::unique_ptr<CNoiseEst> m_CNois;
    std::unique_ptr<CSpeechEst> m_CSpeech;
    std::unique_ptr<CPSDsmooth> m_CPsd;
    std::unique_ptr<CPSDsmooth> m_CPsd_echo;
    const float* m_pfNoise;
    float* m_pfTrans;
    const float* m_pfAlpha;
    const float* m_pfGaintemp;
    const float* m_pfPwr;
    const float* m_pfPwrFd;
    float* m_pfGainout;
    float* m_pfNoiseLine;
    float* m_pfWinWeight;
    Aec_data m_sAecdata;
    // The block the float arrays above point into.
    std::unique_ptr<float[]> m_pfStore;
};

} // namespace trvaqe

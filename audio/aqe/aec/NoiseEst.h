// Noise estimation for the echo canceller's noise reducer.
// - CPSDsmooth groups one frame's bin powers into bands that widen with
//   frequency (single bins up to 1 kHz, then 2, 4 and 8 bins), smooths each
//   band across the bins around its peak, and smooths the bands over time
//   with per-band factors chosen from the current noise estimate.
// - CNoiseEst tracks the minimum of the smoothed band powers over 150 frames
//   (10 sub-windows of 15) with bias compensation from the power's variance
//   and turns it into a noise power per band (minimum statistics).
// Everything is allocated at construction; neither class has a reset.
#pragma once

#include <memory>

namespace trvaqe {

enum TDMode
{
    CONSTANTPARA = 0,
    OPTIMALSMOOTH = 1
};

class CPSDsmooth
{
public:
    // fftlen and fs as the canceller's transform (256 at 16000 Hz, 768 at
    // 48000 Hz); half rates of 4000 Hz and of at least 8000 Hz.
    CPSDsmooth(int fftlen, int fs);
    ~CPSDsmooth();
    CPSDsmooth(const CPSDsmooth&) = delete;
    CPSDsmooth& operator=(const CPSDsmooth&) = delete;

    void InitPSDsmooth(TDMode mode);
    // One frame of Half bin powers; with noisepsd (noise per band) the bands
    // are also smoothed over time.
    void processing(const float* InPwr, const float* noisepsd);

    int GetTranfLen() const { return m_nAllBand; }
    float* GetAlpha() { return m_pfAlpha; }
    void SetAlpha(float a);
    const float* GetCQPsd() const { return m_pfPsdCQ_Td; }
    const float* GetCQPsdFd() const { return m_pfPsdCQ_Fd; }
    // One value per band to one value per bin (bins 0..Half - 1).
    void CQSpread(const float* inbuffer, float* outbuffer) const;

    int BandStart(int band) const { return m_pnBandStart[band]; }
    int BandWidth(int band) const { return m_pnBandWidth[band]; }
    int WindowLength(int w) const { return m_pnWinLen[w]; }
    const float* Window(int w) const { return m_ppfWin[w].get(); }

private:
    void UpdateInBuf(const float* InPwr);
    void FDsmooth_process();
    void UpdateTDpara(const float* noisepsd);
    void UpdateTDpara_OSMS(const float* noisepsd);
    void TDsmooth_process();
    static int InitWindow(std::unique_ptr<float[]>& Win, float ratio);

    int m_nHalfFFTLen;
    int m_nHalfFs;
    int m_nF2n;
    int m_nLowBand;
    int m_nHiBand;
    int m_nCQBand;
    int m_nAllBand;
    int m_pnStep[5];
    float m_fInvDeltf;
    int m_pnWinLen[3];
    std::unique_ptr<float[]> m_ppfWin[3];
    std::unique_ptr<float[]> m_pfInBuffer;
    float* m_pfPsdCQ_Fd;
    float* m_pfPsdCQ_Td;
    float* m_pfAlpha;
    float m_fAlpha_c;
    float m_fAlpha_max;
    TDMode m_nTDMode;
    int m_nCQBandNum;
    // Band layout: first bin, width and smoothing window (-1: none).
    std::unique_ptr<int[]> m_pnBandStart;
    int* m_pnBandWidth;
    int* m_pnBandWin;
};

enum NoiseEstMode
{
    MS = 0,
    MRCA = 1,
    SEnv = 2
};

class CNoiseEst
{
public:
    // Only MS (minimum statistics) is built; other modes leave the
    // estimator empty and Process does nothing.
    CNoiseEst(float fs, int arraylen, NoiseEstMode mode);
    ~CNoiseEst();
    CNoiseEst(const CNoiseEst&) = delete;
    CNoiseEst& operator=(const CNoiseEst&) = delete;

    // One frame: InPwr the time-smoothed band powers, alpha their smoothing
    // factors.
    void Process(const float* InPwr, const float* alpha);
    const float* GetNoise() const { return m_pfNoise; }
    float* GetTrans() { return m_pfTrans; }
    int GetSubWinCounter() const { return m_nSubWinCounter; }

    static float MD_interp(int N);

private:
    void InitNosieEst();
    void SetWin(int subWinLen, int subWinNum);
    void UpdatePara(const float* InPwr, const float* alpha);
    void NoiseTrack();
    void UpdateDelayLine();
    void SetDelayline(int band, float value);

    NoiseEstMode m_nMode;
    int m_nLen;
    int m_nBeginFrames;
    float m_fFs;
    int m_nSubWinNum;
    int m_nSubWinLen;
    int m_nWinLen;
    int m_nSubWinCounter;
    float m_fMWin;
    float m_fMSubWin;
    float m_fAlpha_v;
    float* m_pfPwr;
    float* m_pfPwr2;
    float m_fQeqmean;
    float m_fBc;
    float* m_pfBminGlobe;
    float* m_pfBminLocal;
    float* m_pfDelayLine;
    std::unique_ptr<int[]> m_pnMinIndx;
    int m_nDelIndx;
    bool* m_pbKmode;
    bool* m_pbMinFlag;
    float* m_pfGlobeMin;
    float* m_pfLocalMin;
    float* m_pfPwrMin;
    float* m_pfNoise;
    float* m_pfTrans;
    float Bmin;
    float Bminsub;
    // The blocks the float and flag arrays above point into.
    std::unique_ptr<float[]> m_pfStore;
    std::unique_ptr<bool[]> m_pbStore;
};

} // namespace trvaqe

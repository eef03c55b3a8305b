// Two spectral detectors of the echo canceller, fed once per 10 ms frame with
// the microphone and far-end spectra of the analysis filter bank (bins
// interleaved real, imaginary):
// - CDelay keeps the last 50 far-end spectra, estimates the echo path's bulk
//   delay in whole frames from smoothed cross-spectra and hands on the far-end
//   spectrum delayed by the chosen use delay, reporting changes of it;
// - CDTDetector measures the coherence of microphone and (delayed) far end in
//   a band of bins at lags of 1 to 9 frames and keeps a robust high value of
//   it over the last 5 s of far-end activity.
// Everything is allocated at construction; ring positions always wrap.
#pragma once

#include <cstdint>
#include <memory>

namespace trvaqe {

class CDelay
{
public:
    // The canceller passes (Fs, 16.0, 50, 20, 0, 0). Rows are kept within
    // 16..50 and the band within the spectrum.
    CDelay(int Fs, float FFtlen_ms, int Row, int Colu, float maxfre, float minfre);
    ~CDelay();
    CDelay(const CDelay&) = delete;
    CDelay& operator=(const CDelay&) = delete;

    void DelayEst_init();
    // One frame: returns the change of the use delay in frames (positive when
    // it shrank), 0 if none; speaker is replaced by the delayed spectrum.
    int DelayEstimation(float* mic, float* speaker);
    // An extra far-end frame: entered and replaced by the delayed spectrum.
    void Process4SpeExtra(float* speak);
    void ReturnIntermediaLsBuf(float* lsFft, int movedDelay, int delay_position);
    void ReturnHisLsBufFiltBank(float* lsFft, const int* his_pos, int movedDelay, int delay_position, int len,
                                int offset);
    void ReturnHisLsBuf(float* lsFft, int his_pos, int movedDelay, int delay_position, int startbin);
    void SetAlpha(float a) { m_fAlpha = a; }
    void SetWindowsDelay(float delay) { m_fWindowDelay = delay * 0.1f; }
    void SetDelayingOn(int on) { m_nDodelay = on; }

    int GetUseDelay() const { return m_nUseDelay; }
    int GetCurrDelay() const { return m_nCurrDelay; }
    int GetStrongestLag() const { return m_nIndxMaxSum; }

private:
    static constexpr int kMaxRows = 50;

    int Row(int k) const { return ((k % m_nRowNum) + m_nRowNum) % m_nRowNum; }
    int Newest() const { return Row(m_nSpLineWriteIndex - 1); }
    void EnterFarEnd(const float* sp);
    void HandOnDelayed(float* sp);
    bool PeakIsClean() const;
    int Decide();

    int32_t m_nDelay;
    int32_t m_nOffset;
    int32_t m_nUseDelay;
    int32_t m_nCurrDelay;
    int32_t m_nDecisionCounter;
    int32_t m_nMaxDecisionCount;
    int32_t m_nNewDelay;
    int32_t m_nDodelay;
    float m_fWindowDelay;
    const float* m_fpMic;
    float* m_fpSp;
    float* m_fppSpDelayLine[kMaxRows];
    int32_t m_nSpLineWriteIndex;
    int32_t m_nSpLineReadIndex;
    float* m_fppCrossBuf[kMaxRows];
    float* m_fpSumCross;
    int32_t m_nIndxMaxSum;
    float m_fMaxSum;
    int32_t m_nRowNum;
    int32_t m_nMaxSearchRange;
    int32_t m_nColNum;
    int32_t m_nMaxBin, m_nMinBin;
    float m_fSpPow;
    float m_nInvDeltaF;
    int32_t m_nFftSize;
    float m_fAlpha;
    float* m_pBlock;
};

class CDTDetector
{
public:
    CDTDetector(int Fs, int Winlen, int StarBin, int EndBin, int MaxDely, float framelen_timeUms);
    ~CDTDetector();
    CDTDetector(const CDTDetector&) = delete;
    CDTDetector& operator=(const CDTDetector&) = delete;

    // One frame; returns the third-largest retained coherence.
    float process(const float* far_data, const float* near_data, int FarVAD);
    int DTDReset();

    // Coherence at lag i (1..MaxDelay - 1) of the last active frame.
    float LastCoherence(int lag) const { return lag > 0 && lag < m_nMaxDelay ? m_pfLastC[lag] : 0.0f; }

private:
    void UpdateBuffer(const float* far_data, const float* near_data);
    void Coherence();
    void SortCorr(float result);
    void ClearWindow();

    int32_t m_nMemfloatsum;
    int32_t m_nFarBufferLen;
    int32_t m_nWinlen;
    int32_t m_nStarBin, m_nEndBin;
    int32_t m_nBins;
    int32_t m_nMaxDelay;
    int32_t m_nBufCorrLen;
    int32_t m_nSortLen;
    int32_t m_nVADTail;
    int32_t m_nVADCount;
    int32_t m_nOffset;
    std::unique_ptr<int32_t[]> m_pnCoverTime;
    float m_fNearPwr;
    float* m_pfFarPwr;
    float* m_pfcFarBuf;
    int32_t m_nFarBufInd;   // frame written next in the far ring
    float* m_pfcNearBuf;
    int32_t m_nNearBufInd;  // frame written next (the oldest) in the near ring
    float* m_pfCorr;
    int32_t m_nCorrInd;
    float* m_pfCorSort;
    std::unique_ptr<float[]> m_pfBlock;  // the far and near rings, powers and correlations above point into it
    float* m_pfLastC;
};

} // namespace trvaqe

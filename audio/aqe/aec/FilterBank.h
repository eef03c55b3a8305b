// The echo canceller's low-delay filter bank. CAnalysis turns each 10 ms
// frame into a spectrum of L/2 complex bins (L = 16 ms of samples) through a
// long asymmetric window folded onto the transform length; CSynthesis turns a
// spectrum back into 10 ms of signal by inverse transform and weighted
// overlap-add. Analysis followed by synthesis delays the signal by 22 ms with
// a gain of about 0.99. Rates 8000, 16000 and 48000 Hz; all buffers are taken
// at construction.
#pragma once

#include <cstdint>

namespace trvaqe {

// True for the sample rates the filter bank is built for.
bool FilterBankRateSupported(int Fs);

class CAnalysis
{
public:
    // Only 10 ms frames and 16 ms transforms at a supported rate; anything
    // else is refused: the bank has size 0 and its process does nothing.
    CAnalysis(int Fs, float frameshift_ms, float fftsize_ms);
    ~CAnalysis();
    CAnalysis(const CAnalysis&) = delete;
    CAnalysis& operator=(const CAnalysis&) = delete;

    // Enters N new samples and writes L floats: bins 0..L/2 - 1 as
    // interleaved real and imaginary parts.
    void analyse_process(float* inbuf, float* output);

    void SetFramShift(int n) { m_nFramSize = n; }
    void setinbuf(float* in) { m_fpAnaIn = in; }
    void analyse_copy();
    void UpdateFirStart();
    void analyse_overl();
    void setoutbuf(float* out);
    void analyse_init();

    bool IsValid() const { return m_nFramSize > 0; }
    int FrameSize() const { return m_nFramSize; }
    int FFTLen() const { return m_nAFFTLen; }

private:
    int32_t m_nFramSize;
    int32_t m_nAFFTLen;
    int32_t m_nFs;
    int32_t m_nFsRatio;
    int32_t m_nAFirLen;
    float* m_fpAnalysisFirCo;
    int32_t m_nInxAnaFir;
    float* m_fpAnalysisBuf;
    int32_t m_nInxAnaBuf;
    float* m_fpAnalysisFFTBufRe;
    float* m_fpAnalysisFFTBufIm;
    int32_t m_nStarInxFFT;
    float* m_fpAnaIn;
};

class CSynthesis
{
public:
    CSynthesis(int Fs, float frameshift_ms, float fftsize_ms);
    ~CSynthesis();
    CSynthesis(const CSynthesis&) = delete;
    CSynthesis& operator=(const CSynthesis&) = delete;

    // Takes L floats (bins 0..L/2 - 1 interleaved) and writes N samples.
    void Synth_process(float* inbuf, float* output);
    // Zeroes the accumulator and both transform buffers.
    void reset();

    void setinbuf(float* in);
    void Synth_copy();
    void Synth_overl();
    void setoutbuf(float* out);
    void synth_init();

    bool IsValid() const { return m_nFramSize > 0; }
    int FrameSize() const { return m_nFramSize; }
    int FFTLen() const { return m_nSFFTLen; }

private:
    int32_t m_nFramSize;
    int32_t m_nSFFTLen;
    int32_t m_nFs;
    int32_t m_nLnum;
    int32_t m_nFsRatio;
    int32_t m_nSFirLen;
    float* m_fpSynFirCo;
    float* m_fpSynBuf;
    int32_t m_nInxSynBuf;
    float* m_fpSynFFTBufRe;
    float* m_fpSynFFTBufIm;
};

} // namespace trvaqe

/*
 * Keeps each half of a filter bank in a ring that carries its state from frame to frame. Analysis
 * enters the new samples, rotates the window to the write position and folds the windowed history
 * into one transform; synthesis completes a half spectrum, transforms it back, windows it and adds
 * it into an accumulator that gives up its oldest frame. Each step relies on indices set by the
 * one before, so the order of the process methods matters.
 */
#include "FilterBank.h"

#include "AecFFT.h"
#include "FilterBankTables.h"

#include <cstring>

namespace trvaqe {
namespace {

const int kAnalysisTaps48 = 4608;
const int kSynthesisTaps48 = 3360;
const int kFrame48 = 480;
const int kColumns = 7;

int Ratio(int Fs)
{
    // The constructors call this for any Fs, even 0. Rates above 48000 yield 0, but the divisions
    // by it sit behind Valid.
    return Fs > 0 ? 48000 / Fs : 1;
}

// The bank is built only for 10 ms frames and 16 ms transforms at its rates;
// any other request gives an inert bank of size 0.
bool Valid(int Fs, float frameshift_ms, float fftsize_ms)
{
    return FilterBankRateSupported(Fs) && frameshift_ms == 10.0f && fftsize_ms == 16.0f;
}

} // namespace

bool FilterBankRateSupported(int Fs)
{
    return Fs == 8000 || Fs == 16000 || Fs == 48000;
}

CAnalysis::CAnalysis(int Fs, float frameshift_ms, float fftsize_ms)
    : m_nFramSize(Valid(Fs, frameshift_ms, fftsize_ms) ? Fs / 100 : 0),
      m_nAFFTLen(Valid(Fs, frameshift_ms, fftsize_ms) ? Fs * 16 / 1000 : 0),
      m_nFs(Fs),
      m_nFsRatio(Ratio(Fs)),
      m_nAFirLen(Valid(Fs, frameshift_ms, fftsize_ms) ? kAnalysisTaps48 / Ratio(Fs) : 0),
      m_fpAnalysisFirCo(nullptr),
      m_nInxAnaFir(0),
      m_fpAnalysisBuf(nullptr),
      m_nInxAnaBuf(0),
      m_fpAnalysisFFTBufRe(nullptr),
      m_fpAnalysisFFTBufIm(nullptr),
      m_nStarInxFFT(0),
      m_fpAnaIn(nullptr)
{
    // One block: doubled window, delay line, two transform buffers.
    m_fpAnalysisFirCo = new float[3 * m_nAFirLen + 2 * m_nAFFTLen];
    m_fpAnalysisBuf = m_fpAnalysisFirCo + 2 * m_nAFirLen;
    m_fpAnalysisFFTBufRe = m_fpAnalysisBuf + m_nAFirLen;
    m_fpAnalysisFFTBufIm = m_fpAnalysisFFTBufRe + m_nAFFTLen;
    analyse_init();
}

CAnalysis::~CAnalysis()
{
    delete[] m_fpAnalysisFirCo;
}

void CAnalysis::analyse_init()
{
    // Taking every m_nFsRatio-th tap shrinks the window's sum by about that factor; this makes up
    // for it, with 768 / 256 = 3 at 16000 Hz.
    const float scale = 768.0f / static_cast<float>(m_nAFFTLen);
    for (int i = 0; i < m_nAFirLen; ++i) {
        const float h = ANALYSIS_FILTER_ASYMD1536_TAPS_48[i * m_nFsRatio] * scale;
        m_fpAnalysisFirCo[i] = h;
        m_fpAnalysisFirCo[i + m_nAFirLen] = h;
    }
    std::memset(m_fpAnalysisBuf, 0, sizeof(float) * (m_nAFirLen + 2 * m_nAFFTLen));
    m_nInxAnaBuf = 0;
    m_nInxAnaFir = m_nAFirLen;
    m_nStarInxFFT = 0;
}

void CAnalysis::analyse_copy()
{
    for (int n = 0; n < m_nFramSize; ++n) {
        m_fpAnalysisBuf[m_nInxAnaBuf] = m_fpAnaIn[n];
        // The line is 9.6 frames long, so the wrap can fall inside a frame and is tested per
        // sample.
        if (++m_nInxAnaBuf == m_nAFirLen)
            m_nInxAnaBuf = 0;
    }
}

void CAnalysis::UpdateFirStart()
{
    // The write position now holds the oldest sample. At index 480 of 4608 the window starts at
    // 4128, so that sample meets element 4608, the oldest tap of the second copy.
    m_nInxAnaFir = m_nAFirLen - m_nInxAnaBuf;
}

void CAnalysis::analyse_overl()
{
    const int L = m_nAFFTLen, A = m_nAFirLen;
    const float* h = m_fpAnalysisFirCo + m_nInxAnaFir;
    // Sends the oldest sample to transform index 0: with write index 480 and L = 768, buffer
    // position 0 goes to 288 and position 480 to 0. It holds across the wrap because the line is
    // exactly six transforms long.
    m_nStarInxFFT = ((L - m_nInxAnaBuf + A) % L + L) % L;
    int pos = m_nStarInxFFT;
    for (int n = 0; n < L; ++n) {
        float y = 0.0f;
        for (int j = n; j < A; j += L)
            y += h[j] * m_fpAnalysisBuf[j];
        m_fpAnalysisFFTBufRe[pos] = y;
        if (++pos == L)
            pos = 0;
    }
    trvFFT(m_fpAnalysisFFTBufRe, m_fpAnalysisFFTBufIm, L);
}

void CAnalysis::setoutbuf(float* out)
{
    std::memcpy(out, m_fpAnalysisFFTBufRe, sizeof(float) * m_nAFFTLen);
}

void CAnalysis::analyse_process(float* inbuf, float* output)
{
    if (m_nFramSize == 0 || !inbuf || !output)
        return;
    setinbuf(inbuf);
    analyse_copy();
    UpdateFirStart();
    analyse_overl();
    setoutbuf(output);
    m_fpAnaIn = nullptr;
}

CSynthesis::CSynthesis(int Fs, float frameshift_ms, float fftsize_ms)
    : m_nFramSize(Valid(Fs, frameshift_ms, fftsize_ms) ? Fs / 100 : 0),
      m_nSFFTLen(Valid(Fs, frameshift_ms, fftsize_ms) ? Fs * 16 / 1000 : 0),
      m_nFs(Fs),
      m_nLnum(0),
      m_nFsRatio(Ratio(Fs)),
      m_nSFirLen(Valid(Fs, frameshift_ms, fftsize_ms) ? kSynthesisTaps48 / Ratio(Fs) : 0),
      m_fpSynFirCo(nullptr),
      m_fpSynBuf(nullptr),
      m_nInxSynBuf(0),
      m_fpSynFFTBufRe(nullptr),
      m_fpSynFFTBufIm(nullptr)
{
    m_nLnum = m_nFramSize > 0 ? m_nSFirLen / m_nFramSize : 0;
    m_fpSynFirCo = new float[2 * m_nSFirLen + 2 * m_nSFFTLen];
    m_fpSynBuf = m_fpSynFirCo + m_nSFirLen;
    m_fpSynFFTBufRe = m_fpSynBuf + m_nSFirLen;
    m_fpSynFFTBufIm = m_fpSynFFTBufRe + m_nSFFTLen;
    synth_init();
}

CSynthesis::~CSynthesis()
{
    delete[] m_fpSynFirCo;
}

void CSynthesis::synth_init()
{
    for (int i = 0; i < m_nSFirLen; ++i) {
        const int t = i * m_nFsRatio;
        // At 16000 Hz, i = 161 gives t = 483, row 3, column 1: element 22.
        m_fpSynFirCo[i] = SYNTH48_FILTER_ASYMD1536_TAPS[(t % kFrame48) * kColumns + t / kFrame48]
            * static_cast<float>(m_nSFFTLen);
    }
    reset();
}

void CSynthesis::reset()
{
    std::memset(m_fpSynBuf, 0, sizeof(float) * (m_nSFirLen + 2 * m_nSFFTLen));
    m_nInxSynBuf = 0;
}

void CSynthesis::setinbuf(float* in)
{
    // Full spectrum from bins 0..L/2 - 1; Nyquist bin zero; upper half mirrored.
    const int L = m_nSFFTLen, half = L / 2;
    for (int k = 0; k < half; ++k) {
        m_fpSynFFTBufRe[k] = in[2 * k];
        m_fpSynFFTBufIm[k] = in[2 * k + 1];
    }
    m_fpSynFFTBufRe[half] = 0.0f;
    m_fpSynFFTBufIm[half] = 0.0f;
    // The conjugate symmetry makes the inverse transform real, so Synth_overl needs only the real
    // buffer. With L = 256, bin 255 mirrors bin 1.
    for (int k = half + 1; k < L; ++k) {
        m_fpSynFFTBufRe[k] = m_fpSynFFTBufRe[L - k];
        m_fpSynFFTBufIm[k] = -m_fpSynFFTBufIm[L - k];
    }
}

void CSynthesis::Synth_copy()
{
    trvInvFFT(m_fpSynFFTBufRe, m_fpSynFFTBufIm, m_nSFFTLen);
}

void CSynthesis::Synth_overl()
{
    const int N = m_nFramSize, S = m_nSFirLen, L = m_nSFFTLen;
    // Clears the frame handed out last time, which becomes the empty newest end once the index
    // moves on. Clearing after the move would erase the frame due next, with the contributions
    // already gathered in it.
    std::memset(m_fpSynBuf + m_nInxSynBuf, 0, sizeof(float) * N);
    m_nInxSynBuf = (m_nInxSynBuf + N) % S;
    int pos = m_nInxSynBuf;
    for (int l = 0, m = 0; l < S; ++l) {
        m_fpSynBuf[pos] += m_fpSynFirCo[l] * m_fpSynFFTBufRe[m];
        if (++pos == S)
            pos = 0;
        if (++m == L)
            m = 0;
    }
}

void CSynthesis::setoutbuf(float* out)
{
    // The index moves in steps of N and S is 7 * N, so this copy never crosses the ring's end.
    std::memcpy(out, m_fpSynBuf + m_nInxSynBuf, sizeof(float) * m_nFramSize);
}

void CSynthesis::Synth_process(float* inbuf, float* output)
{
    if (m_nFramSize == 0 || !inbuf || !output)
        return;
    setinbuf(inbuf);
    Synth_copy();
    Synth_overl();
    setoutbuf(output);
}

} // namespace trvaqe

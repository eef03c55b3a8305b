/*
 * Computes the post filter's gain per bin for each frame of the echo canceller. CPostFilter turns
 * the spectra into powers, takes the smaller of the noise reduction gain and the CNLP echo gain,
 * lets CSpecCtrl reshape it and smooths the result across bins and time. Gain floor, limiter,
 * extra gain and speech probability are updated late in a frame and act on the next one. The order
 * of steps in Process is therefore part of the behaviour.
 */
#include "PostFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trvaqe {

namespace {

const float kTiny = 1e-26f;
// The weights add up to 0.1 + 0.8 + 0.1 = 1, so a flat gain passes unchanged.
const float win[2] = {0.1f, 0.8f}; // side and centre weights across bins
// Both supported transforms have bins 62.5 Hz apart, so the low band covers about 312 to 3250 Hz
// and the high band ends near 7190 Hz.
const int kLowFirst = 5, kLowLast = 52, kHighLast = 115;

// Spectra are stored as interleaved real and imaginary parts.
float Power(const float* spec, int i)
{
    return spec[2 * i] * spec[2 * i] + spec[2 * i + 1] * spec[2 * i + 1];
}

} // namespace

// ---------------------------------------------------------------------------
// CNLP

CNLP::CNLP(int Fs, int FFTLen)
    : m_nFs(Fs), m_nFFTLen(FFTLen), m_fMinGain(0.03f), m_fTotpow(2.0f), m_fLevpow(1.25f), m_fPowerFrac(1.6f),
      m_pfBeflevPrev{0.0f, 0.0f}, m_pfBeflevPrevHi{0.0f, 0.0f}, m_fFullgPrev(1.0f), m_fFullgPrevHi(1.0f),
      m_nUsedBin(0), m_pfNLPGain(nullptr)
{
    const int half = std::max(0, FFTLen / 2);
    // Other rates get 0 used bins, which makes Process return early and leaves the gains at 1.
    m_nUsedBin = Fs == 16000 ? 116 : Fs == 48000 ? 320 : 0;
    m_nUsedBin = std::min(m_nUsedBin, half); // never past the gain array
    m_pfNLPGain = new float[half + 1];
    std::fill(m_pfNLPGain, m_pfNLPGain + half + 1, 1.0f);
}

CNLP::~CNLP()
{
    delete[] m_pfNLPGain;
}

// Gain of one band from its power after and before echo cancellation, following min(2 * r^2, 1): r
// = 0.5 gives 0.5, and r above about 0.71 gives 1. prev and fullgPrev carry the band's history, so
// each band needs its own pair.
float CNLP::BandGain(const float* a, const float* b, int first, int last, float* prev, float& fullgPrev,
                     bool& slow) const
{
    float A = 0.0f, B = 0.0f;
    for (int i = first; i <= last; ++i) {
        A += a[i];
        B += b[i];
    }
    const float r = std::max(A, 0.0f) / (std::max(B, 0.0f) + kTiny);
    float fullg = std::min(m_fTotpow * r * r, 1.0f);
    // True when the power is no higher than the mean of the last two frames. The gain then moves
    // just 1% per frame, so it holds through decays and through silence, where B = 0 would
    // otherwise give a gain of 0.
    slow = B <= 0.5f * (prev[0] + prev[1]);
    if (slow)
        fullg = 0.99f * fullgPrev + 0.01f * fullg;
    fullgPrev = fullg;
    prev[0] = prev[1];
    prev[1] = B;
    return fullg;
}

// Fills the gain per bin and returns a factor for the whole frame, which the caller keeps as the
// shell gain.
float CNLP::Process(const float* aftlev, const float* beflev, const float* estlev)
{
    if (m_nUsedBin <= kHighLast)
        return 1.0f; // no band layout at this rate
    bool slow = false, slowHi = false;
    float B = 0.0f, E = 0.0f;
    for (int i = kLowFirst; i <= kLowLast; ++i) {
        B += beflev[i];
        E += estlev[i];
    }
    const float fullg = BandGain(aftlev, beflev, kLowFirst, kLowLast, m_pfBeflevPrev, m_fFullgPrev, slow);
    const float bl = std::pow(std::max(B, 0.0f), m_fLevpow), el = std::pow(std::max(E, 0.0f), m_fLevpow);
    // Compares microphone power with the echo estimate. If the estimate is half the microphone
    // power, 1 - 0.5^1.25 = 0.58 and 2 * 0.58^1.6 gives about 0.84. An estimate at or above the
    // microphone power gives 0.
    const float nlp = std::min(m_fTotpow * std::pow(std::max(bl - el, 0.0f) / (bl + kTiny), m_fPowerFrac), 1.0f);
    // The returned factor adds just the suppression that fullg lacks, hence 1 when fullg is
    // already the lower one.
    const float ratio = fullg > nlp ? nlp / (fullg + kTiny) : 1.0f;
    const float fullgHi =
        BandGain(aftlev, beflev, kLowLast + 1, kHighLast, m_pfBeflevPrevHi, m_fFullgPrevHi, slowHi);
    // Bins outside the summed ranges follow the nearer band: 0 to 4 use the low band's gain, those
    // above 115 the high band's.
    for (int i = 0; i < m_nUsedBin; ++i) {
        const float r = aftlev[i] / (beflev[i] + kTiny);
        const float g = std::min(m_fTotpow * r * r, 1.0f);
        const bool keep = (slow && i <= kLowLast) || (slowHi && i > kLowLast);
        m_pfNLPGain[i] = keep ? 0.99f * m_pfNLPGain[i] + 0.01f * g : g;
        const float f = i <= kLowLast ? fullg : fullgHi;
        // Ties each bin to its band's gain within a factor of four. A band gain of 0.2 allows at
        // most 0.8 and, with a small m_fMinGain, at least 0.05.
        const float lo = std::max(f / 4.0f, m_fMinGain), hi = std::min(4.0f * f, 1.0f);
        if (m_pfNLPGain[i] > hi)
            m_pfNLPGain[i] = hi;
        else if (m_pfNLPGain[i] < lo)
            m_pfNLPGain[i] = lo;
    }
    return ratio;
}

// ---------------------------------------------------------------------------
// CPostFilter

CPostFilter::CPostFilter(int fs, int fftlen)
    : m_nFs(fs), m_nFFTLen(fftlen), m_nHalfFFTLen(std::max(0, fftlen / 2)), m_nOffset(0), m_fMinGain(0.05f),
      m_pfPwr(nullptr), m_pfEstPwr(nullptr), m_pfAft(nullptr), m_pfBef(nullptr), m_pfEst(nullptr),
      m_pfGain(nullptr), m_pfGaintemp(nullptr), m_pfWin(win), m_pfWinWeight(nullptr), m_pfLimitGain(nullptr),
      m_fAfRatio(1.0f), m_fBefadfPwr(0.0f), m_fAftadfPwr(0.0f), m_fFarEndPwr(0.0f), m_pfHighFreCtr(nullptr),
      m_nInd65k(80), m_nInd80k(127), m_CNLP(nullptr), m_CNoisRedu(nullptr), m_CSpecCtrl(nullptr), m_fNR(-100.0f),
      m_fNR_bef(0.0f), m_fNoisePwr(1e-07f), m_fExtraG(1.0f), m_fSp(0.0f), m_fShellgain(1.0f)
{
    m_CNLP.reset(new CNLP(fs, fftlen));
    m_CNoisRedu.reset(new CNoiseRedu(fs, fftlen));
    m_CSpecCtrl.reset(new CSpecCtrl(fftlen, fs, 0.05f));
    const int half = m_nHalfFFTLen;
    // One block for ten arrays. Reset clears it starting at m_pfPwr, so that array must stay first
    // and the count must match there.
    m_pfStore.reset(new float[10 * size_t(half) + 1]());
    float* p = m_pfStore.get();
    m_pfPwr = p;
    m_pfEstPwr = p + half;
    m_pfAft = m_pfEstPwr + half;
    m_pfBef = m_pfAft + half;
    m_pfEst = m_pfBef + half;
    m_pfGain = m_pfEst + half;
    m_pfGaintemp = m_pfGain + half;
    m_pfWinWeight = m_pfGaintemp + half;
    m_pfLimitGain = m_pfWinWeight + half;
    m_pfHighFreCtr = m_pfLimitGain + half;
    // Must follow the creation of the helpers, because Reset passes the gain floor on to them.
    Reset();
}

CPostFilter::~CPostFilter() = default;

float CPostFilter::Window_Depreenhance(int n, float delt)
{
    return CNoiseRedu::Window(n, delt);
}

void CPostFilter::Reset()
{
    const int half = m_nHalfFFTLen;
    m_fShellgain = 1.0f;
    m_fNoisePwr = 1e-07f;
    // Moves the floor halfway towards 0.8 rather than setting it; from the constructor's 0.05 it
    // becomes 0.425.
    SetGainMin(1e-07f);
    std::fill(m_pfPwr, m_pfPwr + 10 * size_t(half), 0.0f);
    // Must come after the fill, which has just zeroed m_pfGain. The limiter gains stay at 0 and
    // climb to 1 over the first frames.
    ResetGain(1.0f);
    m_pfWin = win;
    m_nOffset = 0;
    m_fNR = -100.0f;
    m_fExtraG = 1.0f;
    m_fSp = 0.0f;
    for (int n = 0; n < half; ++n)
        m_pfWinWeight[n] = Window_Depreenhance(n, 1.0f / half);
    const int rampEnd = std::min(half, m_nInd80k);
    for (int i = 0; i < half; ++i) {
        if (i < m_nInd65k)
            m_pfHighFreCtr[i] = 1.0f;
        else if (i < rampEnd)
            m_pfHighFreCtr[i] = 1.0f - 0.9f * std::cos(3.1415925f * 0.5f * ((i - 80) / 47.0f + 1.0f));
        else
            m_pfHighFreCtr[i] = 0.1f;
    }
    m_fAfRatio = 1.0f;
    m_fBefadfPwr = m_fAftadfPwr = m_fFarEndPwr = 0.0f;
}

void CPostFilter::ResetGain(float g)
{
    std::fill(m_pfGain, m_pfGain + m_nHalfFFTLen, g);
}

void CPostFilter::Process(Aec_data* Aec)
{
    // Bins below this index get the floor gain in UpdateGain; clamping keeps it within the arrays.
    m_nOffset = std::max(0, std::min(Aec->offset / 2, m_nHalfFFTLen));
    UpdatePwr(Aec, 0.25f);
    m_CNoisRedu->Process(m_pfPwr, m_pfEstPwr, *Aec);
    if (Aec->AECon && *Aec->AECon)
        m_fShellgain = m_CNLP->Process(m_pfAft, m_pfBef, m_pfEst);
    SelectGain();
    // m_fSp is still the preceding frame's speech probability, as it is renewed three steps below.
    m_CSpecCtrl->Process(m_pfPwr, m_pfGaintemp, m_fSp);
    UpdateGain();
    // Has to precede NoisePwr_allband, so that the noise level is measured with the reshaped gain.
    m_CNoisRedu->ReUpdateGain(m_pfGaintemp);
    m_fSp = m_CNoisRedu->Speech()->GetSpeechProb();
    m_fNR = m_CNoisRedu->NoisePwr_allband(&m_fNR_bef);
    SetGainMin(m_fNR_bef);
    Spe_Limiter(Aec);
    // Speech lowers the reported level: a probability of 0.5 takes off 10 dB, and 1 takes off 40
    // dB.
    m_fNR -= 40.0f * m_fSp * m_fSp;
    // In audible noise without speech the extra gain sinks by 1% per frame and reaches 0.5 after
    // about 69 frames. Otherwise it recovers fast, from 0.5 to 0.75 to 0.875.
    if (m_fNR > -65.0f && m_fNR < 0.0f && m_fSp < 0.08f)
        m_fExtraG = std::max(0.99f * m_fExtraG, 0.5f);
    else
        m_fExtraG = 0.5f * m_fExtraG + 0.5f;
    m_fShellgain *= m_fExtraG;
}

void CPostFilter::UpdatePwr(Aec_data* Aec, float s)
{
    const int half = m_nHalfFFTLen;
    for (int i = 0; i < half; ++i) {
        const float e = Power(Aec->err_fft, i), est = Power(Aec->est_fft, i), mic = Power(Aec->mic_fft, i);
        // The noise reducer gets the unsmoothed powers; CNLP gets the averages, in which the new
        // frame counts for a quarter.
        m_pfPwr[i] = e;
        m_pfAft[i] = (1.0f - s) * m_pfAft[i] + s * e;
        m_pfEstPwr[i] = est;
        m_pfEst[i] = (1.0f - s) * m_pfEst[i] + s * est;
        m_pfBef[i] = (1.0f - s) * m_pfBef[i] + s * mic;
    }
    float sum = 0.0f;
    for (int i = 2; i < half; ++i)
        sum += m_pfPwr[i];
    // Bin 0 now carries the sum of bins 2 and up instead of its own power.
    if (half > 0)
        m_pfPwr[0] = sum;
    m_fBefadfPwr = 0.7f * m_fBefadfPwr + 0.3f * AllbandPwr(Aec->mic_fft, nullptr);
    // m_pfGaintemp still holds the preceding frame's gain, since SelectGain runs later.
    m_fAftadfPwr = 0.7f * m_fAftadfPwr + 0.3f * AllbandPwr(Aec->err_fft, m_pfGaintemp);
    m_fFarEndPwr = 0.7f * m_fFarEndPwr + 0.3f * AllbandPwr(Aec->ref_fft, nullptr);
    // Output for the caller, written into its own structure.
    Aec->far_pwr = m_fFarEndPwr;
}

// Weighted power without bin 0; a null gain counts as 1.
float CPostFilter::AllbandPwr(const float* spec, const float* gain) const
{
    float sum = 0.0f;
    for (int i = 1; i < m_nHalfFFTLen; ++i)
        sum += m_pfWinWeight[i] * (gain ? gain[i] : 1.0f) * Power(spec, i);
    return sum / 8.0f;
}

void CPostFilter::SelectGain()
{
    const float* nr = m_CNoisRedu->GetGain();
    const float* nlp = m_CNLP->GetGain();
    for (int i = 0; i < m_nHalfFFTLen; ++i)
        m_pfGaintemp[i] = std::min(nr[i], nlp[i]);
}

void CPostFilter::UpdateGain()
{
    const int half = m_nHalfFFTLen;
    // With fewer than two bins there is no separate first and last bin to write.
    if (half < 2)
        return;
    const float E = m_fExtraG;
    const float* L = m_pfLimitGain;
    const float* G = m_pfGaintemp;
    for (int i = 0; i < m_nOffset; ++i)
        m_pfGain[i] = m_fMinGain * E * L[i];
    // Bin 0 has no lower neighbour, so it is smoothed over time only.
    if (m_nOffset == 0)
        m_pfGain[0] = 0.2f * m_pfGain[0] + 0.8f * G[0] * E * L[0];
    for (int k = std::max(m_nOffset, 1); k <= half - 2; ++k) {
        const float t = (m_pfWin[1] * G[k] + m_pfWin[0] * G[k - 1] + m_pfWin[0] * G[k + 1]) * E * L[k];
        // Reads neighbours from G, not from m_pfGain, so bins already written do not leak into the
        // next. A step from 1 to 0 decays as 0.2, 0.04.
        m_pfGain[k] = 0.2f * m_pfGain[k] + 0.8f * t;
    }
    m_pfGain[half - 1] = m_fMinGain * E * L[half - 1];
}

void CPostFilter::SetGainMin(float n)
{
    // Ignores implausibly large values, and NaN, which fails the comparison.
    if (n < float(m_nHalfFFTLen))
        m_fNoisePwr = 0.75f * m_fNoisePwr + 0.25f * n;
    float t;
    // The target floor falls from 0.8 in quiet to 0.1 at a noise power of 1e-05, where both
    // formulas meet, then rises to 0.3 from 9e-05 on. It stays positive, which the gain mix in
    // CSpeechEst relies on.
    if (m_fNoisePwr > 1e-05f)
        t = std::min(std::sqrt(0.009999999999999998 * m_fNoisePwr / 1e-05), 0.3);
    else if (m_fNoisePwr > 1e-07f)
        t = std::min(std::sqrt(1e-07f / m_fNoisePwr), 0.8f);
    else
        t = 0.8f;
    m_fMinGain = 0.5f * m_fMinGain + 0.5f * t;
    m_CNLP->SetMinG(m_fMinGain);
    m_CNoisRedu->SetGmin(m_fMinGain);
}

// Sets a gain limit per bin while the far end is active; UpdateGain applies it in the next frame.
void CPostFilter::Spe_Limiter(const Aec_data* Aec)
{
    m_fAfRatio = (m_fAftadfPwr + 0.0002f) / (m_fBefadfPwr + kTiny);
    const int half = m_nHalfFFTLen;
    // Without far-end activity, or with a low DTD_gain, the limit returns to 1 by half the
    // distance per frame. A negative farVAD leaves it as it is.
    if (Aec->DTD_gain < 0.1f || Aec->farVAD == 0) {
        for (int i = 0; i < half; ++i)
            m_pfLimitGain[i] = 0.5f * m_pfLimitGain[i] + 0.5f;
        return;
    }
    if (Aec->farVAD <= 0)
        return;
    // The more DTD_gain grows, the lower the limit may go: 0.5 allows 0.4.
    const float lo = std::min(1.0f, std::max(0.005f, 1.0f - 1.2f * Aec->DTD_gain));
    // Falls linearly from 1 at a far-end power of 0.001 to 0 at 0.03. With DTD_gain 0.5, a power
    // of 0.0155 gives g = 0.5, while 0.03 is held at 0.4 by lo.
    float t = 1.0f - (m_fFarEndPwr - 0.001f) / 0.029f;
    const float hi = t >= 0.99f ? 1.0f : std::min(1.0f, std::max(0.6f, m_fFarEndPwr / (m_fBefadfPwr + kTiny)));
    t = std::min(t, hi);
    const float g = std::max(t, lo);
    for (int i = 0; i < half; ++i)
        m_pfLimitGain[i] = 0.5f * m_pfLimitGain[i] + 0.5f * g * (m_fAfRatio > 0.1f ? 1.0f : m_pfHighFreCtr[i]);
}

// Each pointer may be null. The level in noisepwr is in dB and already lowered by the speech term
// from Process.
void CPostFilter::UpdateAECinfo(float* proriSNR, float* noisepwr, float* speechp, float* noisebef)
{
    CSpeechEst* sp = m_CNoisRedu->Speech();
    if (noisepwr)
        *noisepwr = m_fNR;
    if (proriSNR)
        *proriSNR = sp->GetProiSNR();
    if (speechp) {
        const bool bands = m_CNoisRedu->BandNum() > 0;
        *speechp = sp->Update_allbandProb(bands ? m_CNoisRedu->BandPower()[0] : 0.0f,
                                          bands ? m_CNoisRedu->BandNoise()[0] : 0.0f) *
                   m_fSp;
    }
    if (noisebef)
        *noisebef = m_fNR_bef > kTiny ? 10.0f * std::log10(m_fNoisePwr) : -260.0f;
}

} // namespace trvaqe

/*
 * Turns a frame's bin powers into suppression gains and can reshape such gains afterwards.
 * CNoiseRedu drives the estimation: it groups powers into bands, updates the noise, scales the
 * echo bands, has CSpeechEst compute band gains and spreads these back to bins. CSpeechEst feeds
 * its last gain and SNR into the next frame, so frames must arrive in order. CSpecCtrl works
 * separately, on gains that its caller passes in. The caller can hand the final gains back through
 * ReUpdateGain before asking NoisePwr_allband for the remaining noise.
 */
#include "NoiseRedu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trvaqe {

namespace {

// Keeps divisions finite when a power is zero. Taken as a power it equals -260 dB, the level
// NoisePwr_allband reports for nil.
const float kTiny = 1e-26f;

float Clamp01(float x)
{
    return std::min(1.0f, std::max(0.0f, x));
}

// Band edges of the spectral control in Hz and its probability thresholds.
const float kBandEdges[7] = {100, 500, 1000, 2000, 4000, 6000, 8000};
// Each th1 entry lies below its th2 partner, so the differences UpdateVAD divides by stay
// positive.
const float th1[6] = {0.12f, 0.13f, 0.14f, 0.18f, 0.2f, 0.2f};
const float th2[6] = {0.4f, 0.4f, 0.3f, 0.4f, 0.5f, 0.5f};

} // namespace

// CSpeechEst uses the result in exp(0.5 * E1(v)), so cutting the tail above 10, where E1 is about
// 4e-6, hardly changes a gain.
float expint(float x)
{
    if (x > 10.0f)
        return 0.0f;
    if (x <= 1e-10f)
        return 1e26f;
    if (x > 1.0f) {
        // Continued fraction, modified Lentz.
        float b = x + 1.0f, c = 1e30f, d = 1.0f / b, h = d;
        for (int i = 1; i <= 100; ++i) {
            const float a = -float(i) * float(i);
            b += 2.0f;
            d = 1.0f / (a * d + b);
            c = b + a / c;
            const float del = c * d;
            h *= del;
            if (std::fabs(del - 1.0f) < 1e-07f)
                break;
        }
        return h * std::exp(-x);
    }
    // Power series with t holding (-x)^i / i!. For x = 1 the terms after the start value -0.5772
    // are +1, -0.25, +0.0556 and so on, giving about 0.2194.
    float sum = -std::log(x) - 0.5772156649f, t = 1.0f;
    for (int i = 1; i <= 100; ++i) {
        t *= -x / i;
        const float term = -t / i;
        sum += term;
        if (std::fabs(term) < 1e-07f * std::fabs(sum))
            break;
    }
    return sum;
}

// ---------------------------------------------------------------------------
// CSpeechEst

CSpeechEst::CSpeechEst(float fs, int arraylen)
    : m_nLen(std::max(0, arraylen)), m_fFs(fs), m_pfPrioriSNR(nullptr), m_fAlpha_prio(0.7f), m_fBeta_prio(0.7f),
      m_pfPriori_bin_threshold_max{3.0f, 3.0f}, m_pfPriori_bin_threshold_min{1.2f, 1.2f},
      m_pfPriori_bin_threshold_dif{1.8f, 1.8f}, m_pnBands{2, 30, 0}, m_fPriori_frame_threshold_max(2.0f),
      m_fPriori_frame_threshold_min(1.0f), m_fPriori_frame_threshold_dif(1.0f), m_fPriori_frame(0.0f),
      m_pfPostSNR(nullptr), m_pfP(nullptr), m_pfQ(nullptr), m_fAlpha_q(0.82f), m_nStartBin(2), m_nEndBin(0),
      m_fBins(0.0f), m_pfGain(nullptr), m_fGainMin(0.0316f), m_pfV(nullptr), m_fAllbandProb(0.0f)
{
    InitSpeechEst();
}

CSpeechEst::~CSpeechEst() = default;

// Runs once, from the constructor. CNoiseRedu keeps the pointer from GetGain, so a second run
// would leave it pointing into the freed block.
void CSpeechEst::InitSpeechEst()
{
    const int n = m_nLen;
    m_pfStore.reset(new float[6 * size_t(n) + 1]());
    float* p = m_pfStore.get();
    m_pfPrioriSNR = p;
    m_pfPostSNR = p + n;
    m_pfP = m_pfPostSNR + n;
    m_pfQ = m_pfP + n;
    m_pfGain = m_pfQ + n;
    m_pfV = m_pfGain + n;
    m_fAlpha_prio = m_fBeta_prio = 0.7f;
    SetGmin(0.0316f);
    // Bands 0 and 1 are left out of processing, so they keep the gain of 0.0316 set below and a
    // presence probability of 0.
    SetBinUsed(2, n);
    for (int b = 0; b < n; ++b) {
        m_pfGain[b] = 0.0316f;
        m_pfQ[b] = 0.96f;
        m_pfPostSNR[b] = 1.0f;
    }
    m_fAlpha_q = 0.82f;
    m_fAllbandProb = 0.0f;
}

// Clamps to 0 <= start <= end <= m_nLen, so an inverted range becomes empty. Band 30 separates the
// two threshold sets used in UpdateProb.
void CSpeechEst::SetBinUsed(int startbin, int endbin)
{
    m_nStartBin = std::max(0, std::min(startbin, m_nLen));
    m_nEndBin = std::max(m_nStartBin, std::min(endbin, m_nLen));
    m_fBins = float(m_nEndBin - m_nStartBin);
    m_pnBands[0] = m_nStartBin;
    m_pnBands[1] = 30;
    m_pnBands[2] = m_nEndBin;
}

// The order is fixed: UpdateSNR needs the gain and posterior SNR of the preceding frame,
// UpdateProb the new SNRs, and UpdateGain the v and probability that UpdateProb stores.
void CSpeechEst::Porcess(const float* InPwer, const float* Noise, const float* Trans)
{
    UpdateSNR(InPwer, Noise, Trans);
    UpdateProb();
    UpdateGain();
}

void CSpeechEst::UpdateSNR(const float* Y, const float* N, const float* T)
{
    const float a = m_fAlpha_prio, b = m_fBeta_prio;
    float sum = 0.0f;
    for (int i = m_nStartBin; i < m_nEndBin; ++i) {
        const float gamma = std::max(Y[i] / (N[i] + T[i] + kTiny), kTiny);
        const float g = m_pfGain[i];
        // Decision-directed estimate: g * g * m_pfPostSNR is the SNR that survived the last
        // frame's gain, so m_pfPostSNR must not be overwritten before this line. With g = 1 and an
        // SNR of 11 in both frames, the new part is 0.7 * 11 + 0.3 * 10 = 10.7, and an estimate of
        // 0 rises to 3.21.
        m_pfPrioriSNR[i] = b * m_pfPrioriSNR[i] +
                           (1.0f - b) * (a * g * g * m_pfPostSNR[i] + (1.0f - a) * std::max(gamma - 1.0f, 0.0f));
        m_pfPostSNR[i] = gamma;
        sum += m_pfPrioriSNR[i];
    }
    m_fPriori_frame = m_fBins > 0 ? sum / m_fBins : 0.0f;
}

void CSpeechEst::UpdateProb()
{
    const float pf = Clamp01((m_fPriori_frame - m_fPriori_frame_threshold_min) / m_fPriori_frame_threshold_dif);
    for (int i = m_nStartBin; i < m_nEndBin; ++i) {
        const int set = (i < m_pnBands[1]) ? 0 : 1;
        const float xi = m_pfPrioriSNR[i], gamma = m_pfPostSNR[i];
        const float pb =
            Clamp01((xi - m_pfPriori_bin_threshold_min[set]) / m_pfPriori_bin_threshold_dif[set]);
        // m_pfQ is the prior probability that speech is absent. A high frame SNR or a high band
        // SNR alone is enough to lower it. It never exceeds 0.96, which keeps the denominator
        // below positive. With pb = 1 it falls from 0.96 to 0.7872 in one frame.
        m_pfQ[i] = m_fAlpha_q * m_pfQ[i] + (1.0f - m_fAlpha_q) * 0.96f * (1.0f - std::max(pf, pb));
        const float v = xi * gamma / (xi + 1.0f);
        m_pfV[i] = v;
        const float q = m_pfQ[i];
        // Bayes' rule for speech presence. For q = 0.5, xi = 3 and gamma = 4, v is 3, the
        // likelihood term 4 * exp(-3) is 0.199 and the probability about 0.83.
        m_pfP[i] = (1.0f - q) / (1.0f + q * ((xi + 1.0f) * std::exp(-v) - 1.0f));
    }
}

void CSpeechEst::UpdateGain()
{
    for (int i = m_nStartBin; i < m_nEndBin; ++i) {
        const float xi = m_pfPrioriSNR[i];
        // No a-priori SNR at all means no speech: the product below would be
        // 0 times an infinite exponential.
        float g1 = xi > 0.0f ? xi / (xi + 1.0f) * std::exp(0.5f * expint(m_pfV[i])) : 0.0f;
        // Bounds the speech gain before the powers are taken. An infinite exponential at a tiny v
        // ends up as 1 here.
        g1 = std::max(m_fGainMin, std::min(g1, 1.0f));
        const float p = m_pfP[i];
        // Geometric mix of speech gain and floor, so the result stays between m_fGainMin and 1.
        // With g1 = 1, a floor of 0.04 and p = 0.5 the gain is 0.2.
        m_pfGain[i] = std::pow(g1, p) * std::pow(m_fGainMin, 1.0f - p);
    }
}

// Keeps the five largest values seen, starting from zeros, in one pass. For 0.9, 0.2, 0.8, 0.7 the
// result is 0.7. One or two outstanding bands therefore cannot raise the speech probability by
// themselves.
float CSpeechEst::ThirdLargest(const float* v, int n)
{
    float top[5] = {0, 0, 0, 0, 0}; // ascending: top[4] the largest
    for (int i = 0; i < n; ++i) {
        if (!(v[i] > top[0]))
            continue;
        // Drops the smallest entry and shifts the ones below the new value down until its place is
        // found.
        int k = 0;
        while (k < 4 && v[i] > top[k + 1]) {
            top[k] = top[k + 1];
            ++k;
        }
        top[k] = v[i];
    }
    return top[2];
}

float CSpeechEst::GetSpeechProb() const
{
    return ThirdLargest(m_pfP + m_nStartBin, m_nEndBin - m_nStartBin);
}

float CSpeechEst::Update_allbandProb(float, float)
{
    return m_fAllbandProb;
}

// ---------------------------------------------------------------------------
// CSpecCtrl

CSpecCtrl::CSpecCtrl(int fftlen, int fs, float gmin)
    : m_nFFTLen(fftlen), m_nHalfFFTLen(std::max(0, fftlen / 2)), m_nFs(fs),
      m_fInvDeltf(fs > 0 ? float(fftlen) / fs : 0.0f), m_pfAfterNr(nullptr), m_pnBandBin(nullptr),
      m_nBandNum(fs <= 8000 ? 4 : 6), m_pfSpecStruct(nullptr), m_pfBandthmin(th1), m_pfBandthmax(th2),
      m_pfBandthdif(nullptr), m_pfBandProb(nullptr), m_pfBandAfNr(nullptr), m_fFramProb(0.0f), m_fGmin(gmin)
{
    InitSpecCtrl();
}

CSpecCtrl::~CSpecCtrl() = default;

void CSpecCtrl::InitSpecCtrl()
{
    const int half = m_nHalfFFTLen, bands = m_nBandNum;
    m_pnBandBin.reset(new int[bands + 1]);
    // Rounds each edge to the nearest bin. 256 points at 16000 Hz and 768 at 48000 Hz both give
    // 0.016 bins per Hz, hence edges 2, 8, 16, 32, 64, 96, 128. Bins below the first edge are
    // never reshaped.
    for (int j = 0; j <= bands; ++j)
        m_pnBandBin[j] = std::min(half, static_cast<int>(0.5f + kBandEdges[j] * m_fInvDeltf));
    m_pfStore.reset(new float[2 * size_t(half) + 3 * size_t(bands)]());
    float* p = m_pfStore.get();
    m_pfAfterNr = p;
    m_pfSpecStruct = p + half;
    m_pfBandthdif = m_pfSpecStruct + half;
    m_pfBandProb = m_pfBandthdif + bands;
    m_pfBandAfNr = m_pfBandProb + bands;
    for (int j = 0; j < bands; ++j)
        m_pfBandthdif[j] = th2[j] - th1[j];
    m_fFramProb = 0.0f;
}

// UpdateVAD must come first, as it fills the band means and the powers after the gain that
// UpdateSpcStru compares.
void CSpecCtrl::Process(const float* Pwr, float* G, float speechprobility)
{
    UpdateVAD(Pwr, G);
    UpdateSpcStru();
    UpdateGain(G, speechprobility);
}

void CSpecCtrl::UpdateVAD(const float* Pwr, const float* G)
{
    float sum = 0.0f;
    for (int j = 0; j < m_nBandNum; ++j) {
        float bef = 0.0f, aft = 0.0f;
        for (int k = m_pnBandBin[j]; k < m_pnBandBin[j + 1]; ++k) {
            bef += Pwr[k];
            // The gain acts on amplitudes, so it enters squared.
            m_pfAfterNr[k] = Pwr[k] * G[k] * G[k];
            aft += m_pfAfterNr[k];
        }
        const int bins = m_pnBandBin[j + 1] - m_pnBandBin[j];
        m_pfBandAfNr[j] = bins > 0 ? aft / bins : 0.0f;
        // The share of band power that survives the gain, mapped to 0..1 between the two
        // thresholds. In band 0 a share of 0.26 gives (0.26 - 0.12) / 0.28 = 0.5.
        m_pfBandProb[j] = Clamp01((aft / (bef + kTiny) - m_pfBandthmin[j]) / m_pfBandthdif[j]);
        sum += m_pfBandProb[j];
    }
    m_fFramProb = sum / m_nBandNum;
}

// Stores band mean over bin power for bins above the mean and 1 for the others. A bin at four
// times the mean gets 0.25.
void CSpecCtrl::UpdateSpcStru()
{
    for (int j = 0; j < m_nBandNum; ++j)
        for (int k = m_pnBandBin[j]; k < m_pnBandBin[j + 1]; ++k)
            m_pfSpecStruct[k] =
                m_pfAfterNr[k] > m_pfBandAfNr[j] ? m_pfBandAfNr[j] / (m_pfAfterNr[k] + kTiny) : 1.0f;
}

// The limit of 0.6 spares bins up to about 1.67 times the band mean, so mild peaks keep their
// gain.
void CSpecCtrl::ShapeBand(int j, float* G)
{
    for (int k = m_pnBandBin[j]; k < m_pnBandBin[j + 1]; ++k)
        if (m_pfSpecStruct[k] < 0.6f)
            G[k] *= m_pfSpecStruct[k];
}

void CSpecCtrl::UpdateGain(float* G, float sp)
{
    const int last = m_nBandNum - 1;
    // The lower bands are left alone when the first band, the speech probability and the frame
    // average all point to speech. Otherwise a band is still spared if it keeps much of its power
    // and the frame average is at least 0.3.
    if (m_pfBandProb[0] < 0.7f || sp < 0.3f || m_fFramProb < 0.25f)
        for (int j = 0; j < last; ++j)
            if (m_fFramProb < 0.3f || m_pfBandProb[j] < 0.8f)
                ShapeBand(j, G);
    // The top band is shaped regardless of the speech decision.
    ShapeBand(last, G);
    // Bins above the last edge have no band and get the fixed floor: none at 16000 Hz with 256
    // points, bins 128 to 383 at 48000 Hz with 768.
    for (int k = m_pnBandBin[last + 1]; k < m_nHalfFFTLen; ++k)
        G[k] = m_fGmin;
}

// ---------------------------------------------------------------------------
// CNoiseRedu

CNoiseRedu::CNoiseRedu(int fs, int fftlen)
    : m_nFFTLen(fftlen), m_nQNum(0), m_CNois(nullptr), m_CSpeech(nullptr), m_CPsd(nullptr), m_CPsd_echo(nullptr),
      m_pfNoise(nullptr), m_pfTrans(nullptr), m_pfAlpha(nullptr), m_pfGaintemp(nullptr), m_pfPwr(nullptr),
      m_pfPwrFd(nullptr), m_pfGainout(nullptr), m_pfNoiseLine(nullptr), m_pfWinWeight(nullptr), m_sAecdata()
{
    // Built first because its band count sizes the two estimators.
    m_CPsd.reset(new CPSDsmooth(fftlen, fs));
    m_nQNum = m_CPsd->GetTranfLen();
    m_CPsd_echo.reset(new CPSDsmooth(fftlen, fs));
    m_CNois.reset(new CNoiseEst(float(fs), m_nQNum, MS));
    m_CSpeech.reset(new CSpeechEst(float(fs), m_nQNum));
    // These pointers refer to storage owned by the helper objects, so the helpers must not be
    // replaced after construction.
    m_pfNoise = m_CNois->GetNoise();
    m_pfTrans = m_CNois->GetTrans();
    m_pfAlpha = m_CPsd->GetAlpha();
    m_pfGaintemp = m_CSpeech->GetGain();
    m_pfPwr = m_CPsd->GetCQPsd();
    m_pfPwrFd = m_CPsd->GetCQPsdFd();
    const int half = std::max(0, fftlen / 2);
    m_pfStore.reset(new float[3 * size_t(half) + 1]());
    float* p = m_pfStore.get();
    m_pfGainout = p;
    m_pfNoiseLine = p + half;
    m_pfWinWeight = m_pfNoiseLine + half;
    for (int n = 0; n < half; ++n) {
        m_pfWinWeight[n] = Window(n, 1.0f / half);
        m_pfNoiseLine[n] = kTiny;
    }
}

CNoiseRedu::~CNoiseRedu() = default;

// Inverse power response of the filter 1 - 0.8125 z^-1, since 1 + 0.8125^2 = 1.66015625 and 2 *
// 0.8125 = 1.625. The weight falls from about 28.4 at n = 0 to 0.30 at the top.
float CNoiseRedu::Window(int n, float delt)
{
    return 1.0f / (1.66015625f - 1.625f * std::cos(3.1415925f * n * delt) + kTiny);
}

void CNoiseRedu::Process(const float* input, const float* echonoise, Aec_data aecdata)
{
    m_sAecdata = aecdata;
    // m_pfNoise still holds the preceding frame's noise here, because the estimator runs two steps
    // later on the powers smoothed by this call.
    m_CPsd->processing(input, m_pfNoise);
    m_CPsd_echo->processing(echonoise, nullptr);
    m_CNois->Process(m_pfPwr, m_pfAlpha);
    transientnois();
    // The SNR uses powers smoothed across bins only, while the noise tracker above takes those
    // also smoothed over time.
    m_CSpeech->Porcess(m_pfPwrFd, m_pfNoise, m_pfTrans);
    m_CPsd->CQSpread(m_pfGaintemp, m_pfGainout);
}

void CNoiseRedu::transientnois()
{
    const float* echo = m_CPsd_echo->GetCQPsdFd();
    for (int b = 0; b < m_nQNum; ++b)
        m_pfTrans[b] = m_sAecdata.DTD_gain * echo[b];
}

// Replaces the spread gain with the caller's final one; G must hold m_nFFTLen / 2 values.
void CNoiseRedu::ReUpdateGain(const float* G)
{
    std::memcpy(m_pfGainout, G, sizeof(float) * (m_nFFTLen / 2));
}

// Also refreshes the per-bin noise that GetNoisefft exposes. The sums leave out bin 0, and
// Noisebef may be null.
float CNoiseRedu::NoisePwr_allband(float* Noisebef)
{
    m_CPsd->CQSpread(m_pfNoise, m_pfNoiseLine);
    float before = 0.0f, after = 0.0f;
    for (int k = 1; k < m_nFFTLen / 2; ++k) {
        const float a = m_pfNoiseLine[k] * m_pfWinWeight[k];
        before += a;
        after += m_pfGainout[k] * m_pfGainout[k] * a;
    }
    if (Noisebef)
        *Noisebef = before / 32.0f;
    return after / 32.0f > kTiny ? 10.0f * std::log10(after / 32.0f) : -260.0f;
}

} // namespace trvaqe

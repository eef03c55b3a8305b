/*
 * Smooths a power spectrum into bands and follows the noise floor of each band by minimum
 * statistics. CPSDsmooth groups bins into bands that widen with frequency, weights the
 * surroundings of a band's strongest bin, then smooths over time with factors steered by the noise
 * estimate passed in. CNoiseEst takes band powers with their smoothing factors, corrects them for
 * the bias of a minimum and tracks the lowest values over ten subwindows of 15 frames. Both carry
 * history between calls, which their init methods discard.
 */
#include "NoiseEst.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trvaqe {

namespace {

const float kPi = 3.1415927f;
const float kTiny = 1e-26f;
const float kHuge = 1e26f;
const int kMirror = 15; // bins mirrored beyond Half for the widest window

float sinc_fun(float x)
{
    x = std::fabs(x);
    // Avoids 0 / 0 at x = 0; the cosine also tends to 1 there.
    return x > 0.01f ? std::sin(x) / x : std::cos(x);
}

} // namespace

// ---------------------------------------------------------------------------
// CPSDsmooth

CPSDsmooth::CPSDsmooth(int fftlen, int fs)
    : m_nHalfFFTLen(std::max(0, fftlen / 2)), m_nHalfFs(fs / 2), m_nF2n(8000), m_nLowBand(0), m_nHiBand(0),
      m_nCQBand(0), m_nAllBand(0), m_pnStep{1, 2, 4, 8, 8}, m_fInvDeltf(fs > 0 ? float(fftlen) / fs : 0.0f),
      m_pnWinLen{0, 0, 0}, m_ppfWin(), m_pfInBuffer(nullptr), m_pfPsdCQ_Fd(nullptr),
      m_pfPsdCQ_Td(nullptr), m_pfAlpha(nullptr), m_fAlpha_c(1.0f), m_fAlpha_max(0.96f), m_nTDMode(OPTIMALSMOOTH),
      m_nCQBandNum(3), m_pnBandStart(nullptr), m_pnBandWidth(nullptr), m_pnBandWin(nullptr)
{
    InitPSDsmooth(OPTIMALSMOOTH);
}

CPSDsmooth::~CPSDsmooth() = default;

// Builds one side of a symmetric window and returns its reach, the largest usable offset, not the
// tap count. The taps die out where n * ratio reaches 2, so ratios 0.5, 0.25 and 0.125 reach 3, 7
// and 15 bins; kMirror has to cover the last.
int CPSDsmooth::InitWindow(std::unique_ptr<float[]>& Win, float ratio)
{
    Win.reset();
    if (ratio <= 0.01f)
        return 0;
    float v[64];
    const float h = ratio / 2.0f;
    v[0] = h;
    float S = h, c = h;
    int n = 0;
    while (c > 1e-07f && n < 63) {
        ++n;
        v[n] = c;
        S += 2.0f * c;
        const float b = kPi * n * ratio;
        c = h * (sinc_fun(b) + 0.5f * (sinc_fun(kPi - b) + sinc_fun(kPi + b)));
    }
    Win.reset(new float[std::max(n, 1)]);
    for (int k = 0; k < n; ++k)
        Win[k] = v[k] / S;
    return n - 1;
}

void CPSDsmooth::InitPSDsmooth(TDMode mode)
{
    m_nTDMode = mode;
    const int half = m_nHalfFFTLen;
    m_nF2n = (m_nHalfFs == 4000) ? 4000 : 8000;
    m_nCQBandNum = (m_nHalfFs == 4000) ? 2 : 3;
    m_nLowBand = static_cast<int>(1000.0f * m_fInvDeltf + 0.5f);

    // Band layout: single bins, then the widening groups, then 8-bin bands.
    m_pnBandStart.reset(new int[3 * size_t(half + 1)]());
    m_pnBandWidth = m_pnBandStart.get() + half + 1;
    m_pnBandWin = m_pnBandWidth + half + 1;
    int bands = 0, pos = 0;
    auto addBand = [&](int width, int win) {
        if (pos + width > half)
            return false;
        m_pnBandStart[bands] = pos;
        m_pnBandWidth[bands] = width;
        m_pnBandWin[bands] = win;
        ++bands;
        pos += width;
        return true;
    };
    for (int i = 0; i < m_nLowBand && addBand(1, -1); ++i) {
    }
    const int low = bands;
    // For fftlen 256 and fs 16000, 16 single bins are followed by 8 bands of 2, 8 of 4 and 6 of 8,
    // up to bin 112; the loop after this adds two more of 8, which makes 40 bands.
    for (int j = 1; j <= m_nCQBandNum; ++j)
        for (int k = 0; k < m_nLowBand * j / m_pnStep[j]; ++k)
            addBand(m_pnStep[j], j - 1);
    while (addBand(m_pnStep[4], 2)) {
    }
    m_nAllBand = bands;
    m_nHiBand = std::max(0, static_cast<int>((m_nHalfFs - 8000) * m_fInvDeltf / 8.0f + 0.5f));
    m_nCQBand = m_nAllBand - low - m_nHiBand;

    for (int w = 0; w < 3; ++w)
        m_pnWinLen[w] = InitWindow(m_ppfWin[w], 0.5f / float(1 << w));
    const size_t floats = size_t(half) + 1 + kMirror + 3 * size_t(m_nAllBand);
    m_pfInBuffer.reset(new float[floats]());
    m_pfPsdCQ_Fd = m_pfInBuffer.get() + half + 1 + kMirror;
    m_pfPsdCQ_Td = m_pfPsdCQ_Fd + m_nAllBand;
    m_pfAlpha = m_pfPsdCQ_Td + m_nAllBand;
    SetAlpha(0.2f);
    m_fAlpha_c = 1.0f;
    m_fAlpha_max = 0.96f;
}

void CPSDsmooth::SetAlpha(float a)
{
    for (int b = 0; b < m_nAllBand; ++b)
        m_pfAlpha[b] = a;
}

// InPwr holds one value per bin, noisepsd one per band. Without noisepsd only the
// frequency-smoothed bands are refreshed and the time-smoothed ones keep their last values.
void CPSDsmooth::processing(const float* InPwr, const float* noisepsd)
{
    UpdateInBuf(InPwr);
    FDsmooth_process();
    if (noisepsd) {
        UpdateTDpara(noisepsd);
        TDsmooth_process();
    }
}

void CPSDsmooth::UpdateInBuf(const float* InPwr)
{
    const int half = m_nHalfFFTLen;
    std::memcpy(m_pfInBuffer.get(), InPwr, sizeof(float) * half);
    m_pfInBuffer[half] = 0.0f;
    // With half = 128, element 129 repeats bin 127. The widest window centred on bin 127 reads up
    // to element 142.
    for (int j = 1; j <= kMirror; ++j)
        m_pfInBuffer[half + j] = (half - j >= 0) ? m_pfInBuffer[half - j] : 0.0f;
}

void CPSDsmooth::FDsmooth_process()
{
    const float* in = m_pfInBuffer.get();
    for (int b = 0; b < m_nAllBand; ++b) {
        const int first = m_pnBandStart[b], width = m_pnBandWidth[b], win = m_pnBandWin[b];
        if (win < 0) {
            m_pfPsdCQ_Fd[b] = in[first];
            continue;
        }
        // The window is centred on the strongest bin rather than the middle of the band, so a
        // narrow peak keeps its full weight wherever it falls.
        int m = first;
        for (int k = first + 1; k < first + width; ++k)
            if (in[k] > in[m])
                m = k;
        const float* w = m_ppfWin[win].get();
        float v = w[0] * in[m];
        // Bins before 0 do not exist; the window is cut there.
        for (int k = 1; k <= m_pnWinLen[win]; ++k)
            v += w[k] * ((m - k >= 0 ? in[m - k] : 0.0f) + in[m + k]);
        m_pfPsdCQ_Fd[b] = v;
    }
}

void CPSDsmooth::UpdateTDpara(const float* noisepsd)
{
    if (m_nTDMode == OPTIMALSMOOTH)
        UpdateTDpara_OSMS(noisepsd);
}

void CPSDsmooth::UpdateTDpara_OSMS(const float* noisepsd)
{
    float td = 0.0f, fd = 0.0f;
    for (int b = 0; b < m_nAllBand; ++b) {
        td += m_pfPsdCQ_Td[b];
        fd += m_pfPsdCQ_Fd[b];
    }
    // The time-smoothed powers are still the previous frame's, so r compares the past level with
    // the present one. A jump either way lowers the common factor, with a held at 0.7 or more.
    const float r = td / (fd + kTiny);
    const float a = std::max(0.7f, 1.0f / ((r - 1.0f) * (r - 1.0f) + 1.0f));
    m_fAlpha_c = 0.7f * m_fAlpha_c + 0.3f * a;
    for (int b = 0; b < m_nAllBand; ++b) {
        // Bands near their noise level are smoothed heavily, others follow quickly: with
        // m_fAlpha_c = 1, equal powers give 0.96, while three times the noise gives 0.96 / 5 =
        // 0.19, raised to 0.3.
        const float x = m_pfPsdCQ_Td[b] / (noisepsd[b] + kTiny) - 1.0f;
        m_pfAlpha[b] = std::max(0.3f, m_fAlpha_max * m_fAlpha_c / (x * x + 1.0f));
    }
}

void CPSDsmooth::TDsmooth_process()
{
    for (int b = 0; b < m_nAllBand; ++b)
        m_pfPsdCQ_Td[b] = m_pfAlpha[b] * m_pfPsdCQ_Td[b] + (1.0f - m_pfAlpha[b]) * m_pfPsdCQ_Fd[b];
}

// outbuffer must not be inbuffer: a wide band writes elements that later bands have yet to be read
// from.
void CPSDsmooth::CQSpread(const float* inbuffer, float* outbuffer) const
{
    for (int b = 0; b < m_nAllBand; ++b)
        for (int k = m_pnBandStart[b]; k < m_pnBandStart[b] + m_pnBandWidth[b]; ++k)
            outbuffer[k] = inbuffer[b];
    // Bins past the last whole band (none for the canceller's rates).
    const int covered = m_nAllBand ? m_pnBandStart[m_nAllBand - 1] + m_pnBandWidth[m_nAllBand - 1] : 0;
    for (int k = covered; k < m_nHalfFFTLen; ++k)
        outbuffer[k] = m_nAllBand ? inbuffer[m_nAllBand - 1] : 0.0f;
}

// ---------------------------------------------------------------------------
// CNoiseEst

CNoiseEst::CNoiseEst(float fs, int arraylen, NoiseEstMode mode)
    : m_nMode(mode), m_nLen(std::max(0, arraylen)), m_nBeginFrames(15), m_fFs(fs), m_nSubWinNum(0),
      m_nSubWinLen(0), m_nWinLen(0), m_nSubWinCounter(0), m_fMWin(0.0f), m_fMSubWin(0.0f), m_fAlpha_v(2.0f),
      m_pfPwr(nullptr), m_pfPwr2(nullptr), m_fQeqmean(0.0f), m_fBc(1.0f), m_pfBminGlobe(nullptr),
      m_pfBminLocal(nullptr), m_pfDelayLine(nullptr), m_pnMinIndx(nullptr), m_nDelIndx(0), m_pbKmode(nullptr),
      m_pbMinFlag(nullptr), m_pfGlobeMin(nullptr), m_pfLocalMin(nullptr), m_pfPwrMin(nullptr), m_pfNoise(nullptr),
      m_pfTrans(nullptr), Bmin(0.0f), Bminsub(0.0f)
{
    InitNosieEst();
}

CNoiseEst::~CNoiseEst() = default;

// Interpolates linearly by window length: 150 frames lie midway between 140 and 160 and give
// 0.905. Lengths above 160 run off the table and return 0.
float CNoiseEst::MD_interp(int N)
{
    static const float D[14] = {1, 2, 5, 8, 10, 15, 20, 30, 40, 60, 80, 120, 140, 160};
    static const float M[14] = {0.0f,  0.26f,  0.48f, 0.58f,  0.61f,  0.668f, 0.705f,
                                0.762f, 0.8f,  0.841f, 0.865f, 0.89f, 0.9f,   0.91f};
    int k = 0;
    while (k < 14 && D[k] < N)
        ++k;
    if (k < 1 || k > 13)
        return 0.0f;
    return M[k - 1] + (N - D[k - 1]) / (D[k] - D[k - 1]) * (M[k] - M[k - 1]);
}

void CNoiseEst::SetWin(int subWinLen, int subWinNum)
{
    m_nSubWinLen = subWinLen;
    m_nSubWinNum = subWinNum;
    m_nWinLen = subWinLen * subWinNum;
    m_fMWin = MD_interp(m_nWinLen);
    m_fMSubWin = MD_interp(m_nSubWinLen);
    Bmin = 2.0f * (m_nWinLen - 1);
    Bminsub = 2.0f * (m_nSubWinLen - 1);
}

void CNoiseEst::InitNosieEst()
{
    if (m_nMode != MS)
        return;
    SetWin(15, 10);
    m_fAlpha_v = 2.0f;
    const int n = m_nLen;
    // 19 is nine arrays of n plus ten subwindow minima per band, so it has to change with the
    // count given to SetWin.
    m_pfStore.reset(new float[19 * size_t(n)]());
    float* p = m_pfStore.get();
    m_pfPwr = p;
    m_pfPwr2 = p + n;
    m_pfBminGlobe = m_pfPwr2 + n;
    m_pfBminLocal = m_pfBminGlobe + n;
    m_pfDelayLine = m_pfBminLocal + n;
    m_pfGlobeMin = m_pfDelayLine + size_t(n) * m_nSubWinNum;
    m_pfLocalMin = m_pfGlobeMin + n;
    m_pfPwrMin = m_pfLocalMin + n;
    m_pfNoise = m_pfPwrMin + n;
    m_pfTrans = m_pfNoise + n;
    m_pbStore.reset(new bool[2 * size_t(n)]());
    m_pbKmode = m_pbStore.get();
    m_pbMinFlag = m_pbKmode + n;
    m_pnMinIndx.reset(new int[n]());
    for (int b = 0; b < n; ++b)
        m_pfLocalMin[b] = m_pfGlobeMin[b] = m_pfNoise[b] = kHuge;
    std::fill(m_pfDelayLine, m_pfDelayLine + size_t(n) * m_nSubWinNum, kHuge);
    m_nDelIndx = 0;
    // Starting full makes the first tracked frame close a subwindow, which replaces the zeros in
    // m_pfPwrMin before any noise is derived from them.
    m_nSubWinCounter = m_nSubWinLen;
    m_nBeginFrames = 15;
}

void CNoiseEst::Process(const float* InPwr, const float* alpha)
{
    if (m_nMode != MS || !m_pfPwr)
        return;
    // 15 becomes 7, 3, 1 and then 0, so the first three calls are skipped and all later ones run.
    m_nBeginFrames >>= 1;
    if (m_nBeginFrames & 1)
        return;
    UpdatePara(InPwr, alpha);
    NoiseTrack();
}

void CNoiseEst::UpdatePara(const float* InPwr, const float* alpha)
{
    float qsum = 0.0f;
    for (int b = 0; b < m_nLen; ++b) {
        const float beta = std::min(alpha[b] * alpha[b], 0.8f);
        const float P = InPwr[b];
        m_pfPwr[b] = beta * m_pfPwr[b] + (1.0f - beta) * P;
        m_pfPwr2[b] = beta * m_pfPwr2[b] + (1.0f - beta) * P * P;
        const float var = std::max(m_pfPwr2[b] - m_pfPwr[b] * m_pfPwr[b], kTiny);
        const float N = m_pfNoise[b];
        // While the noise has its huge start value, N * N overflows to infinity and q is 0, which
        // leaves both biases at 1. The cap keeps Q at about 2, above 2 * 0.905, so the divisors
        // stay positive; there the biases equal the window lengths, 150 and 15.
        const float q = std::min(var / 2.0f / (N * N + kTiny), 0.5f);
        const float Q = 1.0f / (q + kTiny);
        // The biases wait in the minimum arrays until the common factor is known.
        m_pfBminGlobe[b] = 1.0f + Bmin * (1.0f - m_fMWin) / (Q - 2.0f * m_fMWin + kTiny);
        m_pfBminLocal[b] = 1.0f + Bminsub * (1.0f - m_fMSubWin) / (Q - 2.0f * m_fMSubWin + kTiny);
        qsum += q;
    }
    m_fQeqmean = m_nLen ? qsum / m_nLen : 0.0f;
    m_fBc = 1.0f + 2.0f * std::sqrt(m_fQeqmean);
    for (int b = 0; b < m_nLen; ++b) {
        m_pfBminGlobe[b] *= m_fBc * InPwr[b];
        m_pfBminLocal[b] *= m_fBc * InPwr[b];
    }
}

void CNoiseEst::NoiseTrack()
{
    for (int b = 0; b < m_nLen; ++b) {
        m_pbKmode[b] = false;
        if (m_pfGlobeMin[b] > m_pfBminGlobe[b]) {
            m_pfGlobeMin[b] = m_pfBminGlobe[b];
            m_pfLocalMin[b] = m_pfBminLocal[b];
            m_pbKmode[b] = true;
        }
    }
    if (m_nSubWinCounter == m_nSubWinLen) {
        UpdateDelayLine();
        const float s = m_fQeqmean < 0.03f ? 2.0f : m_fQeqmean < 0.05f ? 1.8f : m_fQeqmean < 0.06f ? 1.5f : 1.2f;
        for (int b = 0; b < m_nLen; ++b) {
            float m = m_pfDelayLine[b * m_nSubWinNum + m_pnMinIndx[b]];
            // Accepts a rise of the noise if the subwindow's minimum fell in neither its first nor
            // its last frame and lies just above the stored one. With m = 1 and a local minimum of
            // 1.6, s = 2 accepts it, s = 1.5 does not.
            if (m_pbMinFlag[b] && !m_pbKmode[b] && m < m_pfLocalMin[b] && m_pfLocalMin[b] < s * m) {
                SetDelayline(b, m_pfLocalMin[b]);
                m = m_pfLocalMin[b];
            }
            m_pbMinFlag[b] = false;
            m_pfPwrMin[b] = m;
            m_pfGlobeMin[b] = m_pfLocalMin[b] = kHuge;
        }
        m_nSubWinCounter = 1;
        return;
    }
    // The first frame after a reset beats kHuge at any ordinary level, so its minimum must not set
    // the flag.
    if (m_nSubWinCounter > 1) {
        for (int b = 0; b < m_nLen; ++b) {
            m_pbMinFlag[b] = m_pbMinFlag[b] || m_pbKmode[b];
            const float a = std::min(m_pfPwrMin[b], m_pfBminLocal[b]);
            // The estimate is twice the running minimum, but moves only halfway once that minimum
            // exceeds the old estimate: from 4 with a = 5 it becomes 7, not 10.
            m_pfNoise[b] = (a > m_pfNoise[b]) ? 0.5f * m_pfNoise[b] + 0.5f * 2.0f * a : 2.0f * a;
            m_pfPwrMin[b] = a;
        }
    }
    ++m_nSubWinCounter;
}

void CNoiseEst::UpdateDelayLine()
{
    const int slot = m_nDelIndx;
    for (int b = 0; b < m_nLen; ++b) {
        float* line = m_pfDelayLine + size_t(b) * m_nSubWinNum;
        line[slot] = m_pfGlobeMin[b];
        // If the overwritten slot held the minimum, that minimum has expired and all slots are
        // searched; otherwise one comparison is enough. Ties go to the newer slot, which stays
        // longer.
        if (m_pnMinIndx[b] == slot) {
            int best = 0;
            for (int k = 1; k < m_nSubWinNum; ++k)
                if (line[k] < line[best])
                    best = k;
            m_pnMinIndx[b] = best;
        } else if (line[slot] <= line[m_pnMinIndx[b]]) {
            m_pnMinIndx[b] = slot;
        }
    }
    m_nDelIndx = (slot + 1) % m_nSubWinNum;
}

void CNoiseEst::SetDelayline(int band, float value)
{
    // Replacing the whole history drops older, lower minima at once instead of waiting for them to
    // age out. All slots are then equal, so index 0 is a valid minimum.
    std::fill(m_pfDelayLine + size_t(band) * m_nSubWinNum, m_pfDelayLine + size_t(band + 1) * m_nSubWinNum, value);
    m_pnMinIndx[band] = 0;
}

} // namespace trvaqe

/*
 * Estimates how many frames the microphone lags the far end, hands back far-end spectra delayed to
 * suit, and measures how closely the two signals match. CDelay stores each far-end spectrum in a
 * ring of rows before it searches, smooths one cross spectrum per lag, and moves its delay only
 * for a clear peak that has been seen again. Its history readers count back from the same ring and
 * the current delay. CDTDetector works apart from it, on sliding windows with running powers and a
 * short sorted list of its best results. Both carry state from call to call, so frames must arrive
 * in time order.
 */
#include "DelayEstimator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trvaqe {

// Before C++17 this definition is needed because std::min takes the constant by reference.
constexpr int CDelay::kMaxRows;
namespace {

const float kMinFarPower = 3.8147e-6f;
const int kWindowRows = 15;       // rows kept beyond the searched lags
const float kMinWindowPower = 0.0002f;
const int kLife = 500;

} // namespace

CDelay::CDelay(int Fs, float FFtlen_ms, int Row, int Colu, float maxfre, float minfre)
    : m_nDelay(0), m_nOffset(5), m_nUseDelay(0), m_nCurrDelay(0), m_nDecisionCounter(0),
      m_nMaxDecisionCount(2), m_nNewDelay(0), m_nDodelay(1), m_fWindowDelay(3.0f), m_fpMic(nullptr),
      m_fpSp(nullptr), m_fppSpDelayLine(), m_nSpLineWriteIndex(0), m_nSpLineReadIndex(0), m_fppCrossBuf(),
      m_fpSumCross(nullptr), m_nIndxMaxSum(0), m_fMaxSum(0.0f), m_nRowNum(0), m_nMaxSearchRange(0),
      m_nColNum(0), m_nMaxBin(0), m_nMinBin(0), m_fSpPow(0.0f), m_nInvDeltaF(FFtlen_ms / 1000.0f),
      m_nFftSize(0), m_fAlpha(0.0039f), m_pBlock(nullptr)
{
    m_nFftSize = std::max(0, static_cast<int>(FFtlen_ms * Fs / 1000.0f + 0.5f));
    // At least 16 rows, so that one lag or more is left to search after the 15 extra rows are
    // taken off.
    m_nRowNum = std::min(kMaxRows, std::max(kWindowRows + 1, Row));
    m_nMaxSearchRange = m_nRowNum - kWindowRows;
    // When the bins stand further apart than maxfre, the frequency limits cannot pick a band, and
    // Colu bins from bin 5 are used instead. Otherwise the limits are rounded to bins: with a 16
    // ms transform the spacing is 62.5 Hz, so 1000 Hz becomes bin 16.
    if (FFtlen_ms > 0 && 1000.0f / FFtlen_ms > maxfre) {
        m_nMinBin = 5;
        m_nMaxBin = 5 + std::max(0, Colu);
    } else {
        m_nMinBin = static_cast<int>(FFtlen_ms / 1000.0f * minfre + 0.5f);
        m_nMaxBin = static_cast<int>(FFtlen_ms / 1000.0f * maxfre + 0.5f);
    }
    // The band stays inside the L/2 bins of a spectrum.
    m_nMinBin = std::max(0, std::min(m_nMinBin, m_nFftSize / 2));
    // m_nMaxBin is exclusive and not below m_nMinBin, so the column count may be zero but not
    // negative.
    m_nMaxBin = std::max(m_nMinBin, std::min(m_nMaxBin, m_nFftSize / 2));
    m_nColNum = m_nMaxBin - m_nMinBin;
    DelayEst_init();
}

CDelay::~CDelay()
{
    // The delay line, the cross spectra and the lag sums all point into this one block, so nothing
    // else is freed.
    delete[] m_pBlock;
}

// Serves construction and later restarts: the block is allocated once and then merely cleared and
// divided up again.
void CDelay::DelayEst_init()
{
    m_fAlpha = 0.0039f;
    m_nDodelay = 1;
    SetWindowsDelay(30.0f);
    m_nDelay = m_nUseDelay = m_nCurrDelay = m_nDecisionCounter = m_nNewDelay = 0;
    m_nMaxDecisionCount = 2;
    m_nOffset = 5;
    m_fSpPow = 0.0f;
    m_nIndxMaxSum = 0;
    m_fMaxSum = 0.0f;
    if (!m_pBlock) {
        const size_t floats = size_t(m_nRowNum) * m_nFftSize + size_t(m_nRowNum) * 2 * m_nColNum + kMaxRows;
        m_pBlock = new float[floats];
    }
    // Must stay the same sum as in the allocation above, or the clearing would run past the block.
    const size_t floats = size_t(m_nRowNum) * m_nFftSize + size_t(m_nRowNum) * 2 * m_nColNum + kMaxRows;
    std::memset(m_pBlock, 0, floats * sizeof(float));
    float* p = m_pBlock;
    for (int r = 0; r < m_nRowNum; ++r, p += m_nFftSize)
        m_fppSpDelayLine[r] = p;
    for (int r = 0; r < m_nRowNum; ++r, p += 2 * m_nColNum)
        m_fppCrossBuf[r] = p;
    m_fpSumCross = p;
    m_nSpLineWriteIndex = m_nSpLineReadIndex = 0;
    // Set last because the delay was zeroed above; until a lag is accepted, the window delay is
    // the one in use.
    m_nUseDelay = static_cast<int>(m_fWindowDelay);
}

// Stores the undelayed spectrum and leaves the read index on it, which is where the search in
// DelayEstimation starts counting lags.
void CDelay::EnterFarEnd(const float* sp)
{
    std::memcpy(m_fppSpDelayLine[m_nSpLineWriteIndex], sp, sizeof(float) * m_nFftSize);
    m_nSpLineReadIndex = m_nSpLineWriteIndex;
    m_nSpLineWriteIndex = Row(m_nSpLineWriteIndex + 1);
}

// Overwrites the caller's spectrum with an older row, so the frame must already be in the line.
// With m_nDodelay at 0 the caller's data stays as it is.
void CDelay::HandOnDelayed(float* sp)
{
    if (m_nDodelay)
        std::memcpy(sp, m_fppSpDelayLine[Row(Newest() - m_nUseDelay)], sizeof(float) * m_nFftSize);
}

// Walks away from the peak on both sides. Strengths above half the maximum must join the peak
// without a gap and must not rise again on the way out; a second hump above half makes the peak
// ambiguous and rejects it.
bool CDelay::PeakIsClean() const
{
    const int peak = m_nIndxMaxSum;
    const float half = 0.5f * m_fMaxSum;
    bool contiguous = true;
    for (int i = peak - 1; i >= 0; --i) {
        const float s = m_fpSumCross[i];
        if (s > half) {
            // The side of the shorter lags is held to a stricter limit. With a maximum of 8, a
            // strength of 7 just before the peak rejects it, while 7 just after it is accepted.
            if (!contiguous || s > m_fpSumCross[i + 1] || s > 0.75f * m_fMaxSum)
                return false;
        } else {
            contiguous = false;
        }
    }
    contiguous = true;
    for (int i = peak + 1; i < m_nMaxSearchRange; ++i) {
        const float s = m_fpSumCross[i];
        if (s > half) {
            if (!contiguous || s > m_fpSumCross[i - 1])
                return false;
        } else {
            contiguous = false;
        }
    }
    return true;
}

// Accepts a new lag when it is seen again and returns the old delay minus the new one, or 0 when
// the delay in use is kept.
int CDelay::Decide()
{
    const int c = m_nIndxMaxSum;
    if (c == m_nCurrDelay)
        return 0;
    if (c == m_nNewDelay) {
        // With a limit of 2 the second sighting is enough. Calls in between that find the current
        // lag or no clean peak leave the candidate waiting; a different lag replaces it and
        // restarts the count.
        m_nDecisionCounter = std::min(m_nDecisionCounter + 1, m_nMaxDecisionCount - 1);
    } else {
        m_nNewDelay = c;
        m_nDecisionCounter = 0;
    }
    if (m_nDecisionCounter < m_nMaxDecisionCount - 1)
        return 0;
    m_nCurrDelay = c;
    if (c < m_nOffset) {
        m_nUseDelay = 0;
        return 0;
    }
    // The delay in use stays m_nOffset frames short of the peak, so the echo still comes after the
    // delayed far end. Small drifts are ignored: with 3 in use, lag 14 gives x = 6, sets 9 and
    // returns -6; a later lag 15 gives x = 1 and changes nothing.
    const int u = m_nUseDelay, x = c - m_nOffset - u;
    if (x < -2 || x > 3) {
        m_nUseDelay = c - m_nOffset;
        return u - m_nUseDelay;
    }
    return 0;
}

int CDelay::DelayEstimation(float* mic, float* speaker)
{
    m_fpMic = mic;
    m_fpSp = speaker;
    EnterFarEnd(speaker);
    // With a = 0.0039 the averages reach back about 256 calls, so a changed echo path shows up in
    // the strengths gradually.
    const float a = m_fAlpha, b = 1.0f - m_fAlpha;
    const float* newest = m_fppSpDelayLine[m_nSpLineReadIndex];
    float p = 0.0f;
    for (int k = m_nMinBin; k < m_nMaxBin; ++k)
        p += newest[2 * k] * newest[2 * k] + newest[2 * k + 1] * newest[2 * k + 1];
    m_fSpPow = b * m_fSpPow + a * p;

    for (int i = 0; i < m_nMaxSearchRange; ++i) {
        const float* s = m_fppSpDelayLine[Row(m_nSpLineReadIndex - i)];
        float* cross = m_fppCrossBuf[i];
        float strength = 0.0f;
        for (int c = 0; c < m_nColNum; ++c) {
            const int k = m_nMinBin + c;
            const float mr = mic[2 * k], mi = mic[2 * k + 1];
            const float sr = s[2 * k], si = s[2 * k + 1];
            // Microphone times the conjugate of the far end. A steady echo keeps its phase at the
            // right lag and adds up, while unrelated frames average out.
            cross[2 * c] = b * cross[2 * c] + a * (mr * sr + mi * si);
            cross[2 * c + 1] = b * cross[2 * c + 1] + a * (mi * sr - mr * si);
            // The sum of absolute parts stands in for the magnitude and spares a square root per
            // bin.
            strength += std::fabs(cross[2 * c]) + std::fabs(cross[2 * c + 1]);
        }
        m_fpSumCross[i] = strength;
    }
    m_nSpLineReadIndex = m_nSpLineWriteIndex;

    // The strict comparison below keeps the shortest lag when strengths are equal.
    m_nIndxMaxSum = 0;
    m_fMaxSum = m_fpSumCross[0];
    for (int i = 1; i < m_nMaxSearchRange; ++i)
        if (m_fpSumCross[i] > m_fMaxSum) {
            m_fMaxSum = m_fpSumCross[i];
            m_nIndxMaxSum = i;
        }

    m_nDelay = 0;
    // Lag 0 is not accepted as a peak, and neither is one found while the smoothed far-end power
    // is too low. The previous delay then stays in use.
    if (m_fSpPow > kMinFarPower && m_nIndxMaxSum != 0 && PeakIsClean())
        m_nDelay = Decide();
    // m_nCurrDelay leaves 0 with the first accepted lag, so the window delay applies until then.
    if (m_nCurrDelay == 0)
        m_nUseDelay = static_cast<int>(m_fWindowDelay);
    HandOnDelayed(speaker);
    return m_nDelay;
}

// Takes a far-end frame that has no microphone spectrum. The line moves on and the delayed row is
// handed back, but the cross spectra, the far-end power and the estimate stay as they were.
void CDelay::Process4SpeExtra(float* speak)
{
    EnterFarEnd(speak);
    m_nSpLineReadIndex = m_nSpLineWriteIndex;
    if (m_nCurrDelay == 0)
        m_nUseDelay = static_cast<int>(m_fWindowDelay);
    HandOnDelayed(speak);
}

// Given the return value of DelayEstimation as movedDelay, the sum restores the delay used before
// the move: 9 + (3 - 9) = 3. Rows can thus be fetched as they were aligned earlier.
void CDelay::ReturnIntermediaLsBuf(float* lsFft, int movedDelay, int delay_position)
{
    const float* row = m_fppSpDelayLine[Row(Newest() + delay_position - movedDelay - m_nUseDelay)];
    std::memcpy(lsFft, row, sizeof(float) * m_nFftSize);
}

// Builds a spectrum in which each bin comes from its own age, his_pos[i]. offset counts floats, so
// half of it is the first bin; bins outside the spectrum are skipped and leave lsFft unchanged.
// The total lag must stay below the number of rows kept.
void CDelay::ReturnHisLsBufFiltBank(float* lsFft, const int* his_pos, int movedDelay, int delay_position, int len,
                                    int offset)
{
    const int base = Newest() - movedDelay - m_nUseDelay - delay_position - 1;
    for (int i = 0; i < len; ++i) {
        const int bin = offset / 2 + i;
        if (bin < 0 || 2 * bin + 1 >= m_nFftSize)
            continue;
        const float* row = m_fppSpDelayLine[Row(base - his_pos[i])];
        lsFft[2 * bin] = row[2 * bin];
        lsFft[2 * bin + 1] = row[2 * bin + 1];
    }
}

// Fetches a single bin. startbin is a float index, that is twice the bin number, and the pair
// lands in lsFft[0] and lsFft[1] rather than at its place in the spectrum.
void CDelay::ReturnHisLsBuf(float* lsFft, int his_pos, int movedDelay, int delay_position, int startbin)
{
    if (startbin < 0 || startbin + 1 >= m_nFftSize)
        return;
    const float* row = m_fppSpDelayLine[Row(Newest() - movedDelay - m_nUseDelay - his_pos - delay_position - 1)];
    lsFft[0] = row[startbin];
    lsFft[1] = row[startbin + 1];
}

CDTDetector::CDTDetector(int /*Fs*/, int Winlen, int StarBin, int EndBin, int MaxDely, float framelen_timeUms)
    : m_nMemfloatsum(0), m_nFarBufferLen(0), m_nWinlen(std::max(1, Winlen)), m_nStarBin(std::max(0, StarBin)),
      m_nEndBin(0), m_nBins(0), m_nMaxDelay(std::max(2, MaxDely)), m_nBufCorrLen(0), m_nSortLen(5),
      m_nVADTail(0), m_nVADCount(0), m_nOffset(1), m_pnCoverTime(nullptr), m_fNearPwr(0.0f),
      m_pfFarPwr(nullptr), m_pfcFarBuf(nullptr), m_nFarBufInd(0), m_pfcNearBuf(nullptr), m_nNearBufInd(0),
      m_pfCorr(nullptr), m_nCorrInd(0), m_pfCorSort(nullptr), m_pfBlock(nullptr), m_pfLastC(nullptr)
{
    m_nEndBin = std::max(m_nStarBin, EndBin);
    // EndBin is included, hence the extra one.
    m_nBins = m_nEndBin - m_nStarBin + 1;
    // The far ring holds a full window for each lag searched; a shorter ring would overwrite the
    // oldest rows that Coherence reads.
    m_nFarBufferLen = m_nWinlen + m_nMaxDelay;
    // Room for five seconds of results: 500 at 10 ms per frame.
    m_nBufCorrLen = framelen_timeUms > 0 ? std::max(1, static_cast<int>(5000.0f / framelen_timeUms)) : 500;
    m_nMemfloatsum = m_nMaxDelay + 2 * m_nBins * (m_nFarBufferLen + m_nWinlen) + m_nSortLen + m_nBufCorrLen;
    // The extra m_nMaxDelay floats, not counted in m_nMemfloatsum, hold the per-lag results of
    // m_pfLastC at the end of the block.
    m_pfBlock.reset(new float[m_nMemfloatsum + m_nMaxDelay]);
    m_pnCoverTime.reset(new int32_t[m_nSortLen]);
    float* p = m_pfBlock.get();
    m_pfFarPwr = p;
    p += m_nMaxDelay;
    m_pfcFarBuf = p;
    p += 2 * m_nBins * m_nFarBufferLen;
    m_pfcNearBuf = p;
    p += 2 * m_nBins * m_nWinlen;
    m_pfCorSort = p;
    p += m_nSortLen;
    m_pfCorr = p;
    p += m_nBufCorrLen;
    m_pfLastC = p;
    DTDReset();
}

CDTDetector::~CDTDetector() = default;

int CDTDetector::DTDReset()
{
    m_fNearPwr = 0.0f;
    m_nFarBufInd = m_nNearBufInd = m_nCorrInd = 0;
    m_nVADCount = 0;
    m_nVADTail = 0;
    std::memset(m_pfBlock.get(), 0, sizeof(float) * (m_nMemfloatsum + m_nMaxDelay));
    std::memset(m_pnCoverTime.get(), 0, sizeof(int32_t) * m_nSortLen);
    return 0;
}

// Drops the signal windows together with their running powers, which have to agree. The sorted
// correlations and the result history survive, so the reported value carries over a pause.
void CDTDetector::ClearWindow()
{
    std::memset(m_pfFarPwr, 0, sizeof(float) * m_nMaxDelay);
    // One call clears both rings because the near ring directly follows the far ring in the block.
    std::memset(m_pfcFarBuf, 0, sizeof(float) * 2 * m_nBins * (m_nFarBufferLen + m_nWinlen));
    m_fNearPwr = 0.0f;
    m_nFarBufInd = m_nNearBufInd = 0;
}

void CDTDetector::UpdateBuffer(const float* far_data, const float* near_data)
{
    // Entry d is the far-end power of the window that ended d frames ago. Shifting first leaves
    // the previous power in entry 0, which is then brought up to date.
    for (int d = m_nMaxDelay - 1; d >= 1; --d)
        m_pfFarPwr[d] = m_pfFarPwr[d - 1];
    float* farNew = m_pfcFarBuf + 2 * m_nBins * m_nFarBufInd;
    // The far ring is longer than the window, so the frame leaving the window is not the slot
    // being written. With a window of 10, a ring of 30 and index 4, it is slot 24.
    const int leaving = (m_nFarBufInd - m_nWinlen + m_nFarBufferLen) % m_nFarBufferLen;
    const float* farOld = m_pfcFarBuf + 2 * m_nBins * leaving;
    float* nearSlot = m_pfcNearBuf + 2 * m_nBins * m_nNearBufInd;
    float farIn = 0, farOut = 0, nearIn = 0, nearOut = 0;
    for (int b = 0; b < m_nBins; ++b) {
        const int k = m_nStarBin + b;
        const float fr = far_data[2 * k], fi = far_data[2 * k + 1];
        const float nr = near_data[2 * k], ni = near_data[2 * k + 1];
        farOut += farOld[2 * b] * farOld[2 * b] + farOld[2 * b + 1] * farOld[2 * b + 1];
        // The near ring is exactly one window long, so its oldest frame sits in the slot about to
        // be overwritten and must be read first.
        nearOut += nearSlot[2 * b] * nearSlot[2 * b] + nearSlot[2 * b + 1] * nearSlot[2 * b + 1];
        farIn += fr * fr + fi * fi;
        nearIn += nr * nr + ni * ni;
        farNew[2 * b] = fr;
        farNew[2 * b + 1] = fi;
        nearSlot[2 * b] = nr;
        nearSlot[2 * b + 1] = ni;
    }
    m_pfFarPwr[0] += farIn - farOut;
    m_fNearPwr += nearIn - nearOut;
    m_nFarBufInd = (m_nFarBufInd + 1) % m_nFarBufferLen;
    m_nNearBufInd = (m_nNearBufInd + 1) % m_nWinlen;
}

// For each lag, correlates the near window with the far window that many frames older and keeps
// the largest normalised result. It lies between 0 and 1 apart from rounding, and nears 1 when one
// window is a scaled copy of the other.
void CDTDetector::Coherence()
{
    const float floor = m_nWinlen * kMinWindowPower;
    float result = 0.0f;
    for (int i = m_nOffset; i < m_nMaxDelay; ++i) {
        float c = 0.0f;
        // Lags with too little power on either side count as 0, which also keeps the division away
        // from zero.
        if (m_pfFarPwr[i] > floor && m_fNearPwr > floor) {
            // The write index is already one past the newest frame, so this is the oldest frame of
            // the shifted window. The second modulo is needed because % keeps the sign of a
            // negative number.
            int f = ((m_nFarBufInd - m_nWinlen - i) % m_nFarBufferLen + m_nFarBufferLen) % m_nFarBufferLen;
            int n = m_nNearBufInd;
            double sr = 0, si = 0;
            for (int t = 0; t < m_nWinlen; ++t) {
                const float* F = m_pfcFarBuf + 2 * m_nBins * f;
                const float* N = m_pfcNearBuf + 2 * m_nBins * n;
                for (int b = 0; b < m_nBins; ++b) {
                    // conj(F) * N
                    sr += double(F[2 * b]) * N[2 * b] + double(F[2 * b + 1]) * N[2 * b + 1];
                    si += double(F[2 * b]) * N[2 * b + 1] - double(F[2 * b + 1]) * N[2 * b];
                }
                f = (f + 1) % m_nFarBufferLen;
                n = (n + 1) % m_nWinlen;
            }
            c = static_cast<float>((sr * sr + si * si) / (double(m_fNearPwr) * m_pfFarPwr[i]));
        }
        m_pfLastC[i] = c;
        result = std::max(result, c);
    }
    m_pfCorr[m_nCorrInd] = result;
    // Must run before the index moves on, since the refill takes m_nCorrInd as the newest result.
    SortCorr(result);
    m_nCorrInd = (m_nCorrInd + 1) % m_nBufCorrLen;
}

// Keeps five results in rising order, each for at most 500 calls. Adding 0.45 to 0.1, 0.2, 0.4,
// 0.5, 0.6 drops 0.1 and gives 0.2, 0.4, 0.45, 0.5, 0.6, so the middle value moves from 0.4 to
// 0.45.
void CDTDetector::SortCorr(float result)
{
    const int n = m_nSortLen;
    if (result > m_pfCorSort[0]) {
        m_pfCorSort[0] = result;
        m_pnCoverTime[0] = kLife;
        for (int k = 0; k + 1 < n && result > m_pfCorSort[k + 1]; ++k) {
            std::swap(m_pfCorSort[k], m_pfCorSort[k + 1]);
            std::swap(m_pnCoverTime[k], m_pnCoverTime[k + 1]);
        }
    }
    int expired = -1;
    for (int k = 0; k < n; ++k)
        if (--m_pnCoverTime[k] == 0)
            expired = k;
    if (expired < 0)
        return;
    // The smaller entries move up over the expired one, which frees place 0 and keeps the order.
    for (int k = expired; k >= 1; --k) {
        m_pfCorSort[k] = m_pfCorSort[k - 1];
        m_pnCoverTime[k] = m_pnCoverTime[k - 1];
    }
    // Refill the smallest place from the recent results.
    const float below = n > 1 ? m_pfCorSort[1] : 1e30f;
    float best = -1.0f;
    int bestLife = 0;
    const int span = std::min(m_nBufCorrLen, kLife - 1);
    for (int age = 0; age < span; ++age) {
        const float v = m_pfCorr[((m_nCorrInd - age) % m_nBufCorrLen + m_nBufCorrLen) % m_nBufCorrLen];
        // Taking strictly smaller values than the next place keeps the order and avoids picking a
        // value that is already listed.
        if (v < below && v > -1.0f && v > best) {
            best = v;
            // The remaining life matches the age: a result inserted in this call has 499 left
            // after the countdown above, just as age 0 gives here.
            bestLife = kLife - age - 1;
        }
    }
    // Without a candidate the place holds -1, which the next result replaces.
    m_pfCorSort[0] = best;
    m_pnCoverTime[0] = best > -1.0f ? bestLife : 0;
}

float CDTDetector::process(const float* far_data, const float* near_data, int FarVAD)
{
    if (FarVAD > 0) {
        m_nVADTail = 1;
    } else {
        // The first silent frame brings the tail to 0 and keeps the window, so a one-frame gap
        // does no harm; the second brings it to -1 and clears the window once.
        m_nVADTail = std::max(-5, m_nVADTail - 1);
        m_nVADCount = 0;
    }
    // Runs in silence too, so that the near and far windows stay in step.
    UpdateBuffer(far_data, near_data);
    if (m_nVADTail == 1) {
        ++m_nVADCount;
        Coherence();
    } else if (m_nVADTail == -1) {
        ClearWindow();
    }
    // The middle of the five, so one or two stray high results do not set the value. After a reset
    // it stays 0 until three positive results have come in.
    return m_pfCorSort[2];
}

} // namespace trvaqe

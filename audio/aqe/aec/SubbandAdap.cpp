/*
 * Cancels echo per sub-band with two complex FIR filters over the far-end spectrum: an adaptive
 * one updated by a second-order affine projection, and a fixed one that receives copies of good
 * adaptive taps. CSubbandAdap::process first refreshes the per-tap step sizes from the decay seen
 * in the fixed taps, then runs CAdapFilterGroup::process, then compares smoothed levels per group
 * of sub-bands to reset or copy filters and blend both residuals. The group's flat arrays hold
 * sub-band segments back to back under shared index tables, so their layouts must change together.
 * The moveDelay methods shift stored references or taps outside that path.
 */
#include "SubbandAdap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trvaqe {

// Sub-bands per group. The entries sum to 120 and 320, the m_nSubused values Subband_init pairs
// with them; group limits are found by adding these up, so the sums have to match.
const int group16[4] = {27, 28, 31, 34};
const int group48[8] = {27, 28, 31, 34, 39, 45, 57, 59};
// Starting step-size shape over the first taps. Decay_init uses 7 entries; Updae_upperband returns
// to this table when the measured peak lies outside taps 2 to 7.
const float DECAY_ATTACK_TAPS_DEFAULT[10] = {0.2f, 0.5f, 3.0f, 3.0f, 3.0f, 2.8125f, 2.6367f, 2.4719f, 2.3174f, 2.1725f};

// Taps per sub-band (16 kHz uses the first 120 entries).
const int FILTLEN_TAPS48[320] = {
    34, 34, 34, 34, 34, 34, 34, 34, 33, 33, 33, 33, 33, 33, 33, 33,
    33, 33, 33, 33, 33, 33, 33, 33, 32, 32, 32, 32, 32, 32, 32, 32,
    31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31,
    30, 30, 30, 30, 30, 30, 30, 30, 29, 29, 29, 29, 29, 29, 29, 29,
    29, 29, 29, 29, 29, 29, 29, 29, 28, 28, 28, 28, 28, 28, 28, 28,
    27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27,
    26, 26, 26, 26, 26, 26, 26, 26, 25, 25, 25, 25, 25, 25, 25, 25,
    25, 25, 25, 25, 25, 25, 25, 25, 24, 24, 24, 24, 24, 24, 24, 24,
    23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23,
    22, 22, 22, 22, 22, 22, 22, 22, 21, 21, 21, 21, 21, 21, 21, 21,
    21, 21, 21, 21, 21, 21, 21, 21, 20, 20, 20, 20, 20, 20, 20, 20,
    19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19,
    18, 18, 18, 18, 18, 18, 18, 18, 17, 17, 17, 17, 17, 17, 17, 17,
    17, 17, 17, 17, 17, 17, 17, 17, 16, 16, 16, 16, 16, 16, 16, 16,
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
    14, 14, 14, 14, 14, 14, 14, 14, 13, 13, 13, 13, 13, 13, 13, 13,
    13, 13, 13, 13, 13, 13, 13, 13, 12, 12, 12, 12, 12, 12, 12, 12,
    11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11,
    11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11,
    11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11,
};

// Decay per tap for each sub-band, used at start and whenever a block shows no early tap power.
// Values must stay below 1 because AttackGain divides by decay - 1.
const float DECAY_DEFAULT[320] = {
    0.95f, 0.95f, 0.95f, 0.95f, 0.95f, 0.95f, 0.95f, 0.95f, 0.95f, 0.95f, 0.95f, 0.95f,
    0.95f, 0.95f, 0.95f, 0.95f, 0.94f, 0.94f, 0.94f, 0.94f, 0.94f, 0.94f, 0.94f, 0.94f,
    0.93f, 0.93f, 0.93f, 0.93f, 0.93f, 0.93f, 0.93f, 0.93f, 0.93f, 0.93f, 0.93f, 0.93f,
    0.93f, 0.93f, 0.93f, 0.93f, 0.92f, 0.92f, 0.92f, 0.92f, 0.92f, 0.92f, 0.92f, 0.92f,
    0.91f, 0.91f, 0.91f, 0.91f, 0.91f, 0.91f, 0.91f, 0.91f, 0.91f, 0.91f, 0.91f, 0.91f,
    0.91f, 0.91f, 0.91f, 0.91f, 0.90f, 0.90f, 0.90f, 0.90f, 0.90f, 0.90f, 0.90f, 0.90f,
    0.89f, 0.89f, 0.89f, 0.89f, 0.89f, 0.89f, 0.89f, 0.89f, 0.89f, 0.89f, 0.89f, 0.89f,
    0.89f, 0.89f, 0.89f, 0.89f, 0.88f, 0.88f, 0.88f, 0.88f, 0.88f, 0.88f, 0.88f, 0.88f,
    0.87f, 0.87f, 0.87f, 0.87f, 0.87f, 0.87f, 0.87f, 0.87f, 0.87f, 0.87f, 0.87f, 0.87f,
    0.87f, 0.87f, 0.87f, 0.87f, 0.86f, 0.86f, 0.86f, 0.86f, 0.86f, 0.86f, 0.86f, 0.86f,
    0.85f, 0.85f, 0.85f, 0.85f, 0.85f, 0.85f, 0.85f, 0.85f, 0.85f, 0.85f, 0.85f, 0.85f,
    0.85f, 0.85f, 0.85f, 0.85f, 0.84f, 0.84f, 0.84f, 0.84f, 0.84f, 0.84f, 0.84f, 0.84f,
    0.83f, 0.83f, 0.83f, 0.83f, 0.83f, 0.83f, 0.83f, 0.83f, 0.83f, 0.83f, 0.83f, 0.83f,
    0.83f, 0.83f, 0.83f, 0.83f, 0.82f, 0.82f, 0.82f, 0.82f, 0.82f, 0.82f, 0.82f, 0.82f,
    0.81f, 0.81f, 0.81f, 0.81f, 0.81f, 0.81f, 0.81f, 0.81f, 0.81f, 0.81f, 0.81f, 0.81f,
    0.81f, 0.81f, 0.81f, 0.81f, 0.80f, 0.80f, 0.80f, 0.80f, 0.80f, 0.80f, 0.80f, 0.80f,
    0.79f, 0.79f, 0.79f, 0.79f, 0.79f, 0.79f, 0.79f, 0.79f, 0.79f, 0.79f, 0.79f, 0.79f,
    0.79f, 0.79f, 0.79f, 0.79f, 0.78f, 0.78f, 0.78f, 0.78f, 0.78f, 0.78f, 0.78f, 0.78f,
    0.77f, 0.77f, 0.77f, 0.77f, 0.77f, 0.77f, 0.77f, 0.77f, 0.77f, 0.77f, 0.77f, 0.77f,
    0.77f, 0.77f, 0.77f, 0.77f, 0.76f, 0.76f, 0.76f, 0.76f, 0.76f, 0.76f, 0.76f, 0.76f,
    0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f,
    0.75f, 0.75f, 0.75f, 0.75f, 0.74f, 0.74f, 0.74f, 0.74f, 0.74f, 0.74f, 0.74f, 0.74f,
    0.73f, 0.73f, 0.73f, 0.73f, 0.73f, 0.73f, 0.73f, 0.73f, 0.73f, 0.73f, 0.73f, 0.73f,
    0.73f, 0.73f, 0.73f, 0.73f, 0.72f, 0.72f, 0.72f, 0.72f, 0.72f, 0.72f, 0.72f, 0.72f,
    0.71f, 0.71f, 0.71f, 0.71f, 0.71f, 0.71f, 0.71f, 0.71f, 0.71f, 0.71f, 0.71f, 0.71f,
    0.71f, 0.71f, 0.71f, 0.71f, 0.70f, 0.70f, 0.70f, 0.70f, 0.70f, 0.70f, 0.70f, 0.70f,
    0.69f, 0.69f, 0.69f, 0.69f, 0.69f, 0.69f, 0.69f, 0.69f,
};

namespace {

const float kDivergeRatio = 1.3333334f;
const float kLevelSmooth = 0.0625f;
const int kHangover = 20;
const int kAttackTaps = 10;
const int kInitialAttackTaps = 7;
const int kBlock = 8;                    // sub-bands per decay measuring block
const float kMinRatio = 0.0100225955f;   // 0.75^16
const float kMaxRatio = 0.7772652f;      // 0.984375^16
const float kTiny = 1e-26f;

// d^n by repeated squaring (n >= 0, d^0 = 1).
float powf_to_n(float d, int n)
{
    float r = 1.0f;
    while (n > 0) {
        if (n & 1)
            r *= d;
        d *= d;
        n >>= 1;
    }
    return r;
}

} // namespace

// ---------------------------------------------------------------------------
// CAdapFilterGroup

CAdapFilterGroup::CAdapFilterGroup(int numbank, const int* ntaps)
    : m_nNumBank(std::max(0, numbank)), m_nSumTapsBank(0), m_npTaps(ntaps), m_cpReferDelayLine(nullptr),
      m_nSumLenDelLine(0), m_npDelaylIndx(nullptr), m_fpR11(nullptr), m_nSumLenR11(0), m_npR11Indx(nullptr),
      m_fpR11sum(nullptr), m_fpR22sum(nullptr), m_cpR12(nullptr), m_nSumLenR12(0), m_npR12Indx(nullptr),
      m_cpR12sum(nullptr), m_cpAdW(nullptr), m_fMaxAdpAll(0.0f), m_fpMaxAdp(nullptr), m_cpFixW(nullptr),
      m_fpAttackTaps(nullptr), m_fpDelta(nullptr), m_fDeltaTC(0.97f), m_fMinDelta(5e-06f), m_fMaxDelta(0.02f),
      m_cpCorr(nullptr), m_cpDes(nullptr), m_cpAdErr(nullptr), m_cpAdEst(nullptr), m_cpFixErr(nullptr),
      m_cpFixEst(nullptr), m_fMu(1.0f), m_cpBeta1(nullptr), m_npAttack_length(nullptr), m_nFlagcnt(0)
{
    AdapfilterIni();
}

CAdapFilterGroup::~CAdapFilterGroup() = default;

// Lays out one float block and one int block. A sub-band with L taps owns L + 1 complex delay-line
// and weight slots, L + 1 entries of R11 and of the step profile, and L complex R12 products; the
// extra slot exists because the projection also uses the reference vector one frame older.
// m_nSumTapsBank is added onto the constructor's zero, so a second call would double it.
void CAdapFilterGroup::AdapfilterIni()
{
    const int nb = m_nNumBank;
    for (int b = 0; b < nb; ++b)
        m_nSumTapsBank += m_npTaps[b];
    m_nSumLenR11 = m_nSumTapsBank + nb;
    m_nSumLenDelLine = 2 * m_nSumLenR11;
    m_nSumLenR12 = 2 * m_nSumTapsBank;

    // One block for every float array: the delay line (with its spare
    // complex slot), R11, R22/R11 sums, R12, its sums, both weight sets, the
    // step-size profile, delta, the correction, residuals, estimates, beta
    // and the per-sub-band largest taps.
    const size_t floats = size_t(m_nSumLenDelLine) + 2 + m_nSumLenR11 + 2 * nb + m_nSumLenR12 + 2 * nb +
                          2 * size_t(m_nSumLenDelLine) + m_nSumLenR11 + nb + 2 * nb + 8 * nb + 2 * nb + nb;
    m_pfStore.reset(new float[floats]());
    float* p = m_pfStore.get();
    m_cpReferDelayLine = p;
    p += m_nSumLenDelLine + 2;
    m_fpR11 = p;
    p += m_nSumLenR11;
    m_fpR11sum = p;
    p += nb;
    m_fpR22sum = p;
    p += nb;
    m_cpR12 = p;
    p += m_nSumLenR12;
    m_cpR12sum = p;
    p += 2 * nb;
    m_cpAdW = p;
    p += m_nSumLenDelLine;
    m_cpFixW = p;
    p += m_nSumLenDelLine;
    m_fpAttackTaps = p;
    p += m_nSumLenR11;
    m_fpDelta = p;
    p += nb;
    m_cpCorr = p;
    p += 2 * nb;
    m_cpAdErr = p;
    p += 2 * nb;
    m_cpAdEst = p;
    p += 2 * nb;
    m_cpFixErr = p;
    p += 2 * nb;
    m_cpFixEst = p;
    p += 2 * nb;
    m_cpBeta1 = p;
    p += 2 * nb;
    m_fpMaxAdp = p;

    m_pnStore.reset(new int[4 * size_t(nb) + 1]());
    int* q = m_pnStore.get();
    m_npDelaylIndx = q;
    m_npR11Indx = q + nb + 1;
    m_npR12Indx = m_npR11Indx + nb;
    m_npAttack_length = m_npR12Indx + nb;
    // Running offsets: with 34 taps in sub-band 0, sub-band 1 starts at R11 entry 35, delay-line
    // float 70 and R12 float 68.
    for (int b = 1; b < nb; ++b) {
        m_npR11Indx[b] = m_npR11Indx[b - 1] + m_npTaps[b - 1] + 1;
        m_npDelaylIndx[b] = 2 * m_npR11Indx[b];
        m_npR12Indx[b] = m_npR12Indx[b - 1] + 2 * m_npTaps[b - 1];
    }
    m_npDelaylIndx[nb] = m_nSumLenDelLine;
    SetMinMaxDelta(5e-06f, 0.02f);
    m_fDeltaTC = 0.97f;
    m_fMu = 1.0f;
}

void CAdapFilterGroup::SetMinMaxDelta(float minDelta, float maxDelta)
{
    m_fMinDelta = minDelta;
    m_fMaxDelta = maxDelta;
}

// The order matters: delta uses the previous frame's residual, the sums need the shifted delay
// line, and the correction needs both the new sums and the beta left by the last update. adest and
// fdest receive the two residuals, not echo estimates. Des is kept as a pointer, so it must stay
// valid for a reset_process call that follows.
void CAdapFilterGroup::process(const float* Refer, const float* Des, float* adest, float* fdest, int update_flag)
{
    m_cpDes = Des;
    UpdateDelta();
    UpdateDelayline(Refer);
    SumR11_R12();
    UpdateCorr();
    filter();
    // After update_flag leaves 1, adaptation goes on for 19 more frames, since the counter drops
    // from 20 before it is tested.
    if (update_flag == 1)
        m_nFlagcnt = kHangover;
    else if (m_nFlagcnt > 0)
        --m_nFlagcnt;
    if (m_nFlagcnt > 0)
        UpdateFilterWeight();
    std::memcpy(adest, m_cpAdErr, sizeof(float) * 2 * m_nNumBank);
    std::memcpy(fdest, m_cpFixErr, sizeof(float) * 2 * m_nNumBank);
}

void CAdapFilterGroup::UpdateDelta()
{
    for (int b = 0; b < m_nNumBank; ++b) {
        const float er = m_cpAdErr[2 * b], ei = m_cpAdErr[2 * b + 1];
        // The regulariser follows a fifth of the residual power, so a large residual shrinks the
        // next steps. The lower clamp also lifts it off its zero start.
        float d = m_fDeltaTC * m_fpDelta[b] + (1.0f - m_fDeltaTC) * 0.2f * (er * er + ei * ei);
        m_fpDelta[b] = std::min(m_fMaxDelta, std::max(m_fMinDelta, d));
    }
}

void CAdapFilterGroup::UpdateDelayline(const float* sp)
{
    // Moving the whole back-to-back array by one complex slot shifts every
    // segment; each segment's newest slot is then rewritten. The spare slot
    // after the last segment stays zero.
    std::memmove(m_cpReferDelayLine + 2, m_cpReferDelayLine, sizeof(float) * (m_nSumLenDelLine - 2));
    for (int b = 0; b < m_nNumBank; ++b) {
        float* x = m_cpReferDelayLine + m_npDelaylIndx[b];
        x[0] = sp[2 * b];
        x[1] = sp[2 * b + 1];
    }
    UpdateR11_R12();
}

// Shifts the products along with the delay line, so entry j remains |x_j|^2 in R11 and x_j *
// conj(x_{j+1}) in R12, and just the newest product per sub-band is computed. The new x_0 must
// already be in place.
void CAdapFilterGroup::UpdateR11_R12()
{
    std::memmove(m_fpR11 + 1, m_fpR11, sizeof(float) * (m_nSumLenR11 - 1));
    std::memmove(m_cpR12 + 2, m_cpR12, sizeof(float) * (m_nSumLenR12 - 2));
    for (int b = 0; b < m_nNumBank; ++b) {
        const float* x = m_cpReferDelayLine + m_npDelaylIndx[b];
        m_fpR11[m_npR11Indx[b]] = x[0] * x[0] + x[1] * x[1];
        float* r12 = m_cpR12 + m_npR12Indx[b];
        r12[0] = x[0] * x[2] + x[1] * x[3];   // x0 * conj(x1)
        r12[1] = x[1] * x[2] - x[0] * x[3];
    }
}

// Undoes the direction of UpdateDelayline: references move one slot towards the newest end and sp
// fills the oldest slot L of each segment. For each sub-band sp must therefore hold the reference
// L frames older than the one that ends up in slot 0.
void CAdapFilterGroup::UpdateDelaylineInvers(const float* sp)
{
    std::memmove(m_cpReferDelayLine, m_cpReferDelayLine + 2, sizeof(float) * (m_nSumLenDelLine - 2));
    for (int b = 0; b < m_nNumBank; ++b) {
        float* x = m_cpReferDelayLine + m_npDelaylIndx[b] + 2 * m_npTaps[b];
        x[0] = sp[2 * b];
        x[1] = sp[2 * b + 1];
    }
    UpdateR11_R12Invers();
}

// Only R11 entry L and R12 entry L - 1 involve the refilled slot; the other products stay valid
// after the shift.
void CAdapFilterGroup::UpdateR11_R12Invers()
{
    std::memmove(m_fpR11, m_fpR11 + 1, sizeof(float) * (m_nSumLenR11 - 1));
    std::memmove(m_cpR12, m_cpR12 + 2, sizeof(float) * (m_nSumLenR12 - 2));
    for (int b = 0; b < m_nNumBank; ++b) {
        const int L = m_npTaps[b];
        const float* x = m_cpReferDelayLine + m_npDelaylIndx[b];
        m_fpR11[m_npR11Indx[b] + L] = x[2 * L] * x[2 * L] + x[2 * L + 1] * x[2 * L + 1];
        float* r12 = m_cpR12 + m_npR12Indx[b] + 2 * (L - 1);
        const float* a = x + 2 * (L - 1);
        r12[0] = a[0] * a[2] + a[1] * a[3];
        r12[1] = a[1] * a[2] - a[0] * a[3];
    }
}

// Builds the 2 x 2 correlation matrix of the current reference vector and the one a frame older,
// each tap weighted by its step size g. R22 reads r11[j + 1] and so needs no products of its own.
// Delta on both diagonal entries separates the determinant from zero when the reference is silent
// or the two vectors are parallel.
void CAdapFilterGroup::SumR11_R12()
{
    for (int b = 0; b < m_nNumBank; ++b) {
        const int L = m_npTaps[b];
        const float* g = m_fpAttackTaps + m_npR11Indx[b];
        const float* r11 = m_fpR11 + m_npR11Indx[b];
        const float* r12 = m_cpR12 + m_npR12Indx[b];
        float s11 = 0.0f, s22 = 0.0f, s12r = 0.0f, s12i = 0.0f;
        for (int j = 0; j < L; ++j) {
            s11 += g[j] * r11[j];
            s22 += g[j] * r11[j + 1];
            s12r += g[j] * r12[2 * j];
            s12i += g[j] * r12[2 * j + 1];
        }
        m_fpR11sum[b] = s11 + m_fpDelta[b];
        m_fpR22sum[b] = s22 + m_fpDelta[b];
        m_cpR12sum[2 * b] = s12r;
        m_cpR12sum[2 * b + 1] = s12i;
    }
}

// The adaptive taps lack a pending term g_j * beta * conj(x_{j+1}). Multiplied by x_j and summed
// over the taps, that term is beta times the weighted R12, so one complex product stands in for a
// tap update.
void CAdapFilterGroup::UpdateCorr()
{
    for (int b = 0; b < m_nNumBank; ++b) {
        const float br = m_cpBeta1[2 * b], bi = m_cpBeta1[2 * b + 1];
        const float rr = m_cpR12sum[2 * b], ri = m_cpR12sum[2 * b + 1];
        m_cpCorr[2 * b] = m_fMu * (br * rr - bi * ri);
        m_cpCorr[2 * b + 1] = m_fMu * (br * ri + bi * rr);
    }
}

// Only the adaptive estimate starts from the pending correction; the fixed filter has none and
// relies on its taps alone.
void CAdapFilterGroup::filter()
{
    for (int b = 0; b < m_nNumBank; ++b) {
        const int L = m_npTaps[b];
        const float* x = m_cpReferDelayLine + m_npDelaylIndx[b];
        const float* w = m_cpAdW + m_npDelaylIndx[b];
        const float* v = m_cpFixW + m_npDelaylIndx[b];
        float ar = m_cpCorr[2 * b], ai = m_cpCorr[2 * b + 1], fr = 0.0f, fi = 0.0f;
        for (int j = 0; j < L; ++j) {
            const float xr = x[2 * j], xi = x[2 * j + 1];
            ar += w[2 * j] * xr - w[2 * j + 1] * xi;
            ai += w[2 * j] * xi + w[2 * j + 1] * xr;
            fr += v[2 * j] * xr - v[2 * j + 1] * xi;
            fi += v[2 * j] * xi + v[2 * j + 1] * xr;
        }
        const float dr = m_cpDes[2 * b], di = m_cpDes[2 * b + 1];
        m_cpAdEst[2 * b] = ar;
        m_cpAdEst[2 * b + 1] = ai;
        m_cpFixEst[2 * b] = fr;
        m_cpFixEst[2 * b + 1] = fi;
        m_cpAdErr[2 * b] = dr - ar;
        m_cpAdErr[2 * b + 1] = di - ai;
        m_cpFixErr[2 * b] = dr - fr;
        m_cpFixErr[2 * b + 1] = di - fi;
    }
}

void CAdapFilterGroup::UpdateFilterWeight()
{
    UpdateFilterWeight_band(0, m_nNumBank);
}

// Second-order projection with the older residual taken as zero. The solution is then r22 * e /
// det for the newest reference vector and -conj(r12) * e / det for the older one. The older part
// joins the beta of the last update and goes into the taps now; the newest part waits in m_cpBeta1
// for the next update.
void CAdapFilterGroup::UpdateFilterWeight_band(int startbin, int endbin)
{
    // Taking the older residual as zero fits a step size of 1, so a different m_fMu leaves taps
    // and beta unchanged.
    if (static_cast<int>(100.0f * m_fMu) != 100)
        return;
    for (int b = std::max(0, startbin); b < std::min(endbin, m_nNumBank); ++b) {
        const int L = m_npTaps[b];
        const float r11 = m_fpR11sum[b], r22 = m_fpR22sum[b];
        const float rr = m_cpR12sum[2 * b], ri = m_cpR12sum[2 * b + 1];
        const float er = m_cpAdErr[2 * b], ei = m_cpAdErr[2 * b + 1];
        // With r12 = 0 and r11 = r22 = 2, inv is 0.25; e = 1 then stores beta = 0.5, which is e /
        // r11, and the taps receive just the old beta.
        const float inv = 1.0f / (r11 * r22 - (rr * rr + ri * ri));
        // beta12 = beta_old - inv * conj(r12) * e
        const float cr = rr * er + ri * ei, ci = rr * ei - ri * er;
        const float b12r = m_cpBeta1[2 * b] - inv * cr, b12i = m_cpBeta1[2 * b + 1] - inv * ci;
        m_cpBeta1[2 * b] = inv * r22 * er;
        m_cpBeta1[2 * b + 1] = inv * r22 * ei;
        const float* x = m_cpReferDelayLine + m_npDelaylIndx[b];
        const float* g = m_fpAttackTaps + m_npR11Indx[b];
        float* w = m_cpAdW + m_npDelaylIndx[b];
        // The pass j = L reads one slot past the segment, which is the next sub-band's newest slot
        // or the spare one at the end. UpdateDecay fills only L entries, so g[L] stays 0 and that
        // pass adds nothing.
        for (int j = 0; j <= L; ++j) {
            // w_j += g_j * beta12 * conj(x_{j+1})
            const float xr = x[2 * j + 2], xi = -x[2 * j + 3];
            w[2 * j] += g[j] * (b12r * xr - b12i * xi);
            w[2 * j + 1] += g[j] * (b12r * xi + b12i * xr);
        }
    }
}

// filter() applies the beta term outside the adaptive taps, so a plain copy of them would lose it;
// here it is written into dst. Beta is read but not cleared, which is left to the caller.
void CAdapFilterGroup::FoldCorrection(int b, const float* src, float* dst)
{
    const int L = m_npTaps[b];
    const float* x = m_cpReferDelayLine + m_npDelaylIndx[b];
    const float* g = m_fpAttackTaps + m_npR11Indx[b];
    const float br = m_fMu * m_cpBeta1[2 * b], bi = m_fMu * m_cpBeta1[2 * b + 1];
    for (int j = 0; j <= L; ++j) {
        const float xr = x[2 * j + 2], xi = -x[2 * j + 3];
        dst[2 * j] = src[2 * j] + g[j] * (br * xr - bi * xi);
        dst[2 * j + 1] = src[2 * j + 1] + g[j] * (br * xi + bi * xr);
    }
}

// Zero taps without a pending correction give a zero estimate, so the residual equals the desired
// signal. Storing that here lets the weight update that follows adapt from the reset state in the
// same frame.
void CAdapFilterGroup::Resetfilter(int startbin, int endbin)
{
    for (int b = startbin; b < endbin; ++b) {
        std::memset(m_cpAdW + m_npDelaylIndx[b], 0, sizeof(float) * 2 * (m_npTaps[b] + 1));
        m_cpBeta1[2 * b] = m_cpBeta1[2 * b + 1] = 0.0f;
        m_cpAdEst[2 * b] = m_cpAdEst[2 * b + 1] = 0.0f;
        m_cpAdErr[2 * b] = m_cpDes[2 * b];
        m_cpAdErr[2 * b + 1] = m_cpDes[2 * b + 1];
    }
}

void CAdapFilterGroup::Fix2Adap(int startbin, int endbin)
{
    for (int b = startbin; b < endbin; ++b) {
        FoldCorrection(b, m_cpFixW + m_npDelaylIndx[b], m_cpAdW + m_npDelaylIndx[b]);
        m_cpAdErr[2 * b] = m_cpFixErr[2 * b];
        m_cpAdErr[2 * b + 1] = m_cpFixErr[2 * b + 1];
        m_cpAdEst[2 * b] = m_cpFixEst[2 * b];
        m_cpAdEst[2 * b + 1] = m_cpFixEst[2 * b + 1];
        // Cleared only after FoldCorrection has read it; the weight update that follows then
        // starts from the copied residual with no older beta.
        m_cpBeta1[2 * b] = m_cpBeta1[2 * b + 1] = 0.0f;
    }
}

// Beta is left in place, as the adaptive filter goes on using it.
void CAdapFilterGroup::Adap2Fix(int startbin, int endbin)
{
    for (int b = startbin; b < endbin; ++b) {
        FoldCorrection(b, m_cpAdW + m_npDelaylIndx[b], m_cpFixW + m_npDelaylIndx[b]);
        m_cpFixErr[2 * b] = m_cpAdErr[2 * b];
        m_cpFixErr[2 * b + 1] = m_cpAdErr[2 * b + 1];
        m_cpFixEst[2 * b] = m_cpAdEst[2 * b];
        m_cpFixEst[2 * b + 1] = m_cpAdEst[2 * b + 1];
    }
}

// Carries out a DecideGroup code for sub-bands [startbin, endbin): -3 restarts the adaptive
// filter, -1 reloads it from the fixed one, 1 copies the other way, and other codes do nothing.
// The first two replace the residual, so the taps are updated at once whatever the hangover count.
// Before the first process() call m_cpDes is null and nothing happens.
void CAdapFilterGroup::reset_process(int startbin, int endbin, short flag)
{
    startbin = std::max(0, startbin);
    endbin = std::min(endbin, m_nNumBank);
    if (!m_cpDes || startbin >= endbin)
        return;
    if (flag == -3) {
        Resetfilter(startbin, endbin);
        UpdateFilterWeight_band(startbin, endbin);
    } else if (flag == -1) {
        Fix2Adap(startbin, endbin);
        UpdateFilterWeight_band(startbin, endbin);
    } else if (flag == 1) {
        Adap2Fix(startbin, endbin);
    }
}

// Fills one sub-band's step profile: scaled attack taps, then a geometric tail. Attack taps {1, 2}
// with gain 0.5, decay 0.8 and L = 4 give 0.5, 1, 0.8, 0.64. Without attack taps the profile
// starts at 1. Entry L must stay unwritten, since the tap updates rely on its zero.
void CAdapFilterGroup::UpdateDecay(int indxbin, int attack_length, const float* attackTaps, float subbandDecay,
                                   float attackGain)
{
    if (indxbin < 0 || indxbin >= m_nNumBank)
        return;
    const int L = m_npTaps[indxbin];
    attack_length = std::max(0, std::min(attack_length, L));
    m_npAttack_length[indxbin] = attack_length;
    float* g = m_fpAttackTaps + m_npR11Indx[indxbin];
    int j = 0;
    for (; j < attack_length; ++j)
        g[j] = attackTaps[j] * attackGain;
    if (j == 0 && L > 0)
        g[j++] = 1.0f;
    for (; j < L; ++j)
        g[j] = g[j - 1] * subbandDecay;
}

// Values are squared magnitudes: a largest tap of 3 + 4i yields 25.
float CAdapFilterGroup::GetMaxAdW()
{
    m_fMaxAdpAll = 0.0f;
    for (int b = 0; b < m_nNumBank; ++b) {
        const float* w = m_cpAdW + m_npDelaylIndx[b];
        float m = 0.0f;
        for (int j = 0; j <= m_npTaps[b]; ++j)
            m = std::max(m, w[2 * j] * w[2 * j] + w[2 * j + 1] * w[2 * j + 1]);
        m_fpMaxAdp[b] = m;
        m_fMaxAdpAll = std::max(m_fMaxAdpAll, m);
    }
    return m_fMaxAdpAll;
}

// Moves both filters' taps to longer delays and zeroes the freed ones. With L = 5 and abs_delay =
// 2, taps 0 to 2 land in 2 to 4, and the old taps 3 and 4 are lost. Slot L, which filter() does
// not read, stays where it is.
void CAdapFilterGroup::MoveTapsForward(int indx, int abs_delay)
{
    if (indx < 0 || indx >= m_nNumBank || abs_delay <= 0)
        return;
    const int L = m_npTaps[indx], a = std::min(abs_delay, L);
    for (float* w : {m_cpAdW + m_npDelaylIndx[indx], m_cpFixW + m_npDelaylIndx[indx]}) {
        std::memmove(w + 2 * a, w, sizeof(float) * 2 * (L - a));
        std::memset(w, 0, sizeof(float) * 2 * a);
    }
}

// The opposite shift: the first a taps are lost and the last a become zero.
void CAdapFilterGroup::MoveTapsBackward(int indx, int abs_delay)
{
    if (indx < 0 || indx >= m_nNumBank || abs_delay <= 0)
        return;
    const int L = m_npTaps[indx], a = std::min(abs_delay, L);
    for (float* w : {m_cpAdW + m_npDelaylIndx[indx], m_cpFixW + m_npDelaylIndx[indx]}) {
        std::memmove(w, w + 2 * a, sizeof(float) * 2 * (L - a));
        std::memset(w + 2 * (L - a), 0, sizeof(float) * 2 * a);
    }
}

// Clears references and their products together, because R11 and R12 must match the delay line.
// Beta, the residuals and the step profile are kept.
void CAdapFilterGroup::ResetDelay_Taps(int indx)
{
    if (indx < 0 || indx >= m_nNumBank)
        return;
    const int L = m_npTaps[indx];
    std::memset(m_cpReferDelayLine + m_npDelaylIndx[indx], 0, sizeof(float) * 2 * (L + 1));
    std::memset(m_cpAdW + m_npDelaylIndx[indx], 0, sizeof(float) * 2 * (L + 1));
    std::memset(m_cpFixW + m_npDelaylIndx[indx], 0, sizeof(float) * 2 * (L + 1));
    std::memset(m_fpR11 + m_npR11Indx[indx], 0, sizeof(float) * (L + 1));
    std::memset(m_cpR12 + m_npR12Indx[indx], 0, sizeof(float) * 2 * L);
}

// ---------------------------------------------------------------------------
// CSubbandAdap

CSubbandAdap::CSubbandAdap(int Fs, float fftlen_ms)
    : m_nFs(Fs), m_nFFTsize(0), m_fFFTlen_ms(fftlen_ms), m_fpAttackTapsInit(DECAY_ATTACK_TAPS_DEFAULT),
      m_fDecay_attack_taps_sum_new(0.0f), m_fDecay_attack_taps_sum_old(0.0f), m_fpAttack_taps_new(),
      m_fpAttack_taps_old(), m_nNumber_of_used_attack_taps_new(0), m_nNumber_of_used_attack_taps_old(0),
      m_fpDecay_attack_gain(nullptr), m_fpDecay(nullptr), m_fpDecay_default(nullptr), m_fpFilter_power(nullptr),
      m_fDecay_early_power(0.0f), m_fDecay_late_power(0.0f), m_nDecay_ix(0), m_nDecay_compute(0),
      m_nSubused_finddecay(0), m_nNumSubbandGroups(0), m_nSubband_groups(nullptr), m_npFilterLen(nullptr),
      m_nMaxFilLen(0), m_nSubused(0), m_fpMicLevel(nullptr), m_fpFixedlevel(nullptr), m_fpAdaptlevel(nullptr),
      m_fpFixedweight(nullptr), m_nSubband_start(0), m_nSubband_end(0), m_nSubbandGroupk(0), m_npCopyd(nullptr),
      m_fpFxbuf(nullptr), m_fpAdbuf(nullptr), m_CpAdapG(nullptr), m_fAdaptMaxTap(0.0f), m_fUnconvergGain(1.0f),
      m_nFarVAD(0)
{
    Subband_init();
}

CSubbandAdap::~CSubbandAdap() = default;

// Only 16000 and 48000 Hz have a layout. At other rates m_CpAdapG stays null, so process() returns
// without writing its outputs and the moveDelay methods do nothing.
void CSubbandAdap::Subband_init()
{
    m_nFFTsize = static_cast<int>(m_fFFTlen_ms * m_nFs / 1000.0f);
    if (m_nFs == 16000) {
        m_nSubused = 120;
        m_nNumSubbandGroups = 4;
        m_nSubband_groups = group16;
        // find_decay works in whole blocks of 8, so 116 means 112 measured sub-bands, and 159 at
        // 48 kHz means 152.
        m_nSubused_finddecay = 116;
    } else if (m_nFs == 48000) {
        m_nSubused = 320;
        m_nNumSubbandGroups = 8;
        m_nSubband_groups = group48;
        m_nSubused_finddecay = 159;
    } else {
        return; // no group layout at this rate
    }
    const int nb = m_nSubused, ng = m_nNumSubbandGroups;
    m_pnStore.reset(new int[nb + ng]());
    int* q = m_pnStore.get();
    m_npFilterLen = q;
    m_npCopyd = q + nb;
    m_nMaxFilLen = 0;
    for (int b = 0; b < nb; ++b) {
        m_npFilterLen[b] = FILTLEN_TAPS48[b];
        m_nMaxFilLen = std::max(m_nMaxFilLen, m_npFilterLen[b]);
    }
    m_pfStore.reset(new float[3 * size_t(nb) + m_nMaxFilLen + 4 * size_t(ng) + 4 * size_t(nb)]());
    float* p = m_pfStore.get();
    m_fpDecay_attack_gain = p;
    m_fpDecay = p + nb;
    m_fpDecay_default = m_fpDecay + nb;
    m_fpFilter_power = m_fpDecay_default + nb;
    m_fpMicLevel = m_fpFilter_power + m_nMaxFilLen;
    m_fpFixedlevel = m_fpMicLevel + ng;
    m_fpAdaptlevel = m_fpFixedlevel + ng;
    m_fpFixedweight = m_fpAdaptlevel + ng;
    m_fpFxbuf = m_fpFixedweight + ng;
    m_fpAdbuf = m_fpFxbuf + 2 * nb;
    // The group keeps the m_npFilterLen pointer itself, so m_pnStore must not be reallocated while
    // the group is in use.
    m_CpAdapG.reset(new CAdapFilterGroup(nb, m_npFilterLen));
    m_fAdaptMaxTap = 0.0f;
    m_fUnconvergGain = 1.0f;
    m_nFarVAD = 0;
    Decay_init();
}

float CSubbandAdap::AttackGain(int taps, float decay) const
{
    // Profile: the first used attack taps, then each further tap the previous
    // times the decay; the gain makes the profile's taps sum to the tap count.
    const int n = m_nNumber_of_used_attack_taps_new;
    const float t = m_fpAttack_taps_new[n - 1];
    // Closed form of t * (d + d^2 + ... + d^(taps - n)). It needs d != 1, which the clamp in
    // DecayFromPowers and the default table ensure.
    const float tail = t / (decay - 1.0f) * (powf_to_n(decay, taps - n + 1) - decay);
    return taps / (m_fDecay_attack_taps_sum_new + tail);
}

void CSubbandAdap::Decay_init()
{
    std::memcpy(m_fpDecay, DECAY_DEFAULT, sizeof(float) * m_nSubused);
    std::memcpy(m_fpDecay_default, DECAY_DEFAULT, sizeof(float) * m_nSubused);
    m_fDecay_early_power = m_fDecay_late_power = 0.0f;
    m_nDecay_ix = 0;
    m_nDecay_compute = 0;
    std::memcpy(m_fpAttack_taps_new, m_fpAttackTapsInit, sizeof(m_fpAttack_taps_new));
    std::memcpy(m_fpAttack_taps_old, m_fpAttackTapsInit, sizeof(m_fpAttack_taps_old));
    m_nNumber_of_used_attack_taps_new = m_nNumber_of_used_attack_taps_old = kInitialAttackTaps;
    float sum = 0.0f;
    for (int j = 0; j < kInitialAttackTaps; ++j)
        sum += m_fpAttackTapsInit[j];
    m_fDecay_attack_taps_sum_new = m_fDecay_attack_taps_sum_old = sum;
    // Same normalisation as AttackGain, summed directly. In sub-band 0, with 34 taps and decay
    // 0.95, the first 7 taps sum to 15.15 and the tail to about 37.56, so the gain is 34 / 52.7 =
    // 0.645 and the mean step size becomes 1.
    for (int b = 0; b < m_nSubused; ++b) {
        float weight = m_fpAttackTapsInit[kInitialAttackTaps - 1], s = sum;
        for (int j = kInitialAttackTaps; j < m_npFilterLen[b]; ++j) {
            weight *= DECAY_DEFAULT[b];
            s += weight;
        }
        m_fpDecay_attack_gain[b] = m_npFilterLen[b] / s;
    }
}

void CSubbandAdap::process(const float* Refer, const float* Des, float* OutErr, float* OutEst, int offset,
                           Aec_data aecdata)
{
    if (!m_CpAdapG)
        return;
    const float* re = Refer + offset;
    const float* de = Des + offset;
    float* outerr = OutErr + offset;
    float* outest = OutEst + offset;
    m_nFarVAD = aecdata.farVAD;
    m_fAdaptMaxTap = 0.0f;

    // Decay pass: one step of the decay model, and the step-size profiles of
    // the groups refreshed at the start of each measuring block.
    bool decayDone = false;
    int start = 0;
    for (int k = 0; k < m_nNumSubbandGroups; ++k) {
        const int end = start + m_nSubband_groups[k];
        // At most one decay step per call, taken in the group that holds m_nDecay_ix, or in the
        // first group when the index is -1. In that case sub-band 0's taps are passed but not
        // read.
        if (!decayDone && ((m_nDecay_ix >= start && m_nDecay_ix < end) || m_nDecay_ix == -1)) {
            find_decay(m_CpAdapG->GetFixTaps(std::max(m_nDecay_ix, 0)));
            decayDone = true;
        }
        // This sees the index after a step taken above. On the first call the index has already
        // moved from 0 to 1, so the test for 1 gives the groups their first profile. Later, a step
        // to 32 refreshes the group holding sub-band 31 and those after it; the earlier group sees
        // 32 on the next call.
        if (m_nDecay_ix % kBlock == 0 || m_nDecay_ix == 1) {
            const int measured = kBlock * (m_nDecay_ix / kBlock);
            for (int b = start; b < end; ++b) {
                // Sub-bands measured in this pass have gains computed for the new attack taps. The
                // others keep the old taps, which their gains still belong to.
                if (b < measured)
                    m_CpAdapG->UpdateDecay(b, m_nNumber_of_used_attack_taps_new, m_fpAttack_taps_new, m_fpDecay[b],
                                           m_fpDecay_attack_gain[b]);
                else
                    m_CpAdapG->UpdateDecay(b, m_nNumber_of_used_attack_taps_old, m_fpAttack_taps_old, m_fpDecay[b],
                                           m_fpDecay_attack_gain[b]);
            }
        }
        start = end;
    }

    m_CpAdapG->process(re, de, m_fpAdbuf, m_fpFxbuf, m_nFarVAD);

    start = 0;
    for (int k = 0; k < m_nNumSubbandGroups; ++k) {
        m_nSubbandGroupk = k;
        m_nSubband_start = start;
        m_nSubband_end = start + m_nSubband_groups[k];
        Subband_eval(m_fpFxbuf, &m_fpFixedlevel[k]);
        Subband_eval(de, &m_fpMicLevel[k]);
        Subband_eval(m_fpAdbuf, &m_fpAdaptlevel[k]);
        m_npCopyd[k] = findbest_APA(k, aecdata);
        if (m_npCopyd[k] != 0)
            m_CpAdapG->reset_process(m_nSubband_start, m_nSubband_end, static_cast<short>(m_npCopyd[k]));
        // The two buffers hold residuals copied out before reset_process, so a filter reset or
        // copy reaches the output from the next call on, while the changed weight acts at once.
        Weight_Sum(k, de, outerr, outest);
        start = m_nSubband_end;
    }
    m_fAdaptMaxTap = m_CpAdapG->GetMaxAdW();
}

// Each frame closes a sixteenth of the gap: a sum stepping from 0 to 16 gives a level of 1, then
// 1.94.
void CSubbandAdap::Subband_eval(const float* buf, float* level)
{
    float sum = 0.0f;
    for (int b = m_nSubband_start; b < m_nSubband_end; ++b)
        sum += std::fabs(buf[2 * b]) + std::fabs(buf[2 * b + 1]);
    *level += kLevelSmooth * (sum - *level);
}

int CSubbandAdap::findbest_APA(int k, const Aec_data& aecdata)
{
    return DecideGroup(m_fpMicLevel[k], m_fpFixedlevel[k], m_fpAdaptlevel[k], m_fpFixedweight[k], m_fUnconvergGain,
                       m_nFarVAD, aecdata.DTD_gain);
}

// Chooses the reset_process code from the smoothed levels and moves w, the fixed filter's share of
// the output, mostly in steps of 0.125, so a full change takes eight frames. The level of a
// replaced filter is overwritten too; otherwise its old value would trigger the same decision
// again until the smoothing caught up.
int CSubbandAdap::DecideGroup(float mic, float& fix, float& ad, float& w, float& gain, int farVAD, float dtdGain)
{
    int decision = 0;
    // One gain serves all groups, and each call closes a quarter of its gap to 1. If one group
    // sets it to 0.25 (DTD_gain = 1), the next group starts from 0.4375 in the same frame.
    gain = 0.75f * gain + 0.25f;
    if (ad > kDivergeRatio * mic) {
        // The adaptive filter adds energy: it has diverged.
        if (farVAD == 1)
            gain = 1.0f - 0.75f * dtdGain;
        // The fixed filter takes over fully if it still lowers the level; otherwise its share
        // climbs stepwise.
        if (fix < mic)
            w = 1.0f;
        else if (w < 0.875f)
            w += 0.125f;
        // After a reset the adaptive residual is the microphone signal itself.
        ad = mic;
        decision = -3;
    } else if (ad < fix) {
        w = (w > 0.125f) ? w - 0.125f : 0.0f;
        // The adaptive filter must win clearly before its taps are copied, and by more while it
        // removes little. With mic = 1 and fix = 0.5, ad = 0.3 gives t = 0.85 and 0.3 < 0.425
        // copies; ad = 0.45 gives t = 0.775, and 0.45 is not below 0.3875.
        const float t = std::min(1.0f - 0.5f * ad / mic, 0.875f);
        if (ad < t * fix) {
            fix = ad;
            decision = 1;
        }
    } else {
        // Equal levels, silence included, also land here and favour the fixed filter.
        w = (w < 0.875f) ? w + 0.125f : 1.0f;
        if (ad > kDivergeRatio * fix) {
            ad = fix;
            decision = -1;
        }
    }
    return decision;
}

// The estimate is whatever the residual leaves of the microphone signal, so both add up to de
// apart from rounding. A gain below 1 therefore moves the attenuated part into the estimate.
void CSubbandAdap::Weight_Sum(int k, const float* de, float* outerr, float* outest)
{
    const float fg = m_fpFixedweight[k] * m_fUnconvergGain;
    const float ag = (1.0f - m_fpFixedweight[k]) * m_fUnconvergGain;
    for (int b = m_nSubband_start; b < m_nSubband_end; ++b)
        for (int c = 2 * b; c < 2 * b + 2; ++c) {
            outerr[c] = fg * m_fpFxbuf[c] + ag * m_fpAdbuf[c];
            outest[c] = de[c] - outerr[c];
        }
}

// Advances the decay measurement by one step per frame. Eight calls gather tap powers for a block;
// in the ninth m_nDecay_compute is 1, the index still points to the block's last sub-band, and the
// powers become a decay. After the last block the index is -1 for one Updae_upperband step. A pass
// takes 14 * 9 + 1 = 127 frames at 16 kHz and 19 * 9 + 1 = 172 at 48 kHz.
void CSubbandAdap::find_decay(const float* fixTaps)
{
    if (m_nDecay_compute != 1 && m_nDecay_ix != -1)
        Update_decay_power(fixTaps, m_nDecay_ix);
    else if (m_nDecay_ix == -1)
        Updae_upperband();
    else
        Update_dacay_taps(m_nDecay_ix);

    const int next = m_nDecay_ix + 1;
    if (next % kBlock == 0 || m_nDecay_compute != 0) {
        // In the -1 step next is 0 and m_nDecay_compute is still 1, so this branch restarts the
        // pass at sub-band 0.
        if (m_nDecay_compute == 1 && next != kBlock * (m_nSubused_finddecay / kBlock)) {
            m_nDecay_compute = 0;
            m_nDecay_ix = next;
        } else if (m_nDecay_compute == 1) {
            m_nDecay_ix = -1;
        } else {
            m_nDecay_compute = 1;
        }
    } else {
        m_nDecay_ix = next;
    }
}

// The sums have different lifetimes: m_fpFilter_power gathers tap magnitudes over a whole pass for
// the attack shape, while the early and late powers cover one block. Measured sub-bands have at
// least 22 taps, so both windows are filled.
void CSubbandAdap::Update_decay_power(const float* v, int indx)
{
    const int f = m_npFilterLen[indx];
    for (int j = 0; j < f; ++j) {
        const float p = v[2 * j] * v[2 * j] + v[2 * j + 1] * v[2 * j + 1];
        if (p == 0.0f)
            continue;
        m_fpFilter_power[j] += std::sqrt(p);
        if (j >= 4 && j < 12)
            m_fDecay_early_power += p;
        else if (j >= 12 && j < 20)
            m_fDecay_late_power += p;
    }
}

// The two windows lie 8 taps apart, so an amplitude falling by d per tap gives late / early =
// d^16; a ratio of 0.25 means d is about 0.917. The clamp keeps d between 0.75 and 0.984375.
float CSubbandAdap::DecayFromPowers(float early, float late, float dflt)
{
    if (!(early > kTiny))
        return dflt;
    const float r = std::min(kMaxRatio, std::max(kMinRatio, late / early));
    // r^(1/16) by four square roots, then one Newton step on d^16 = r.
    float s = std::sqrt(r);
    // s starts as d^8 and becomes d^-4, d^2 and d^-1, which is why it is inverted afterwards.
    for (int i = 0; i < 3; ++i)
        s = std::sqrt(1.0f / s);
    const float d0 = 1.0f / s;
    const float d15 = powf_to_n(d0, 15);
    return d0 - (d15 * d0 - r) / (16.0f * d15);
}

// Gives the eight sub-bands ending at indx one decay and one gain. Filter lengths change only at
// multiples of 8, so the gain fits the whole block. The powers are cleared for the next block.
void CSubbandAdap::Update_dacay_taps(int indx)
{
    const float d = DecayFromPowers(m_fDecay_early_power, m_fDecay_late_power, m_fpDecay_default[indx]);
    const float a = AttackGain(m_npFilterLen[indx], d);
    for (int b = std::max(0, indx - (kBlock - 1)); b <= indx; ++b) {
        m_fpDecay[b] = d;
        m_fpDecay_attack_gain[b] = a;
    }
    m_fDecay_early_power = m_fDecay_late_power = 0.0f;
}

// Ends a pass: sub-bands above the measured range take the last measured decay and gain, the
// attack taps of this pass become the old set, and a new set is shaped from the gathered
// magnitudes. The old set must be saved first, because process() applies it when the index returns
// to 0, and the current gains were computed for it.
void CSubbandAdap::Updae_upperband()
{
    const int u = kBlock * (m_nSubused_finddecay / kBlock);
    for (int b = u; b < m_nSubused; ++b) {
        m_fpDecay[b] = m_fpDecay[u - 1];
        m_fpDecay_attack_gain[b] = m_fpDecay_attack_gain[u - 1];
    }
    m_nNumber_of_used_attack_taps_old = m_nNumber_of_used_attack_taps_new;
    m_fDecay_attack_taps_sum_old = m_fDecay_attack_taps_sum_new;
    float peak = 0.0f;
    int p = 0;
    for (int j = 0; j < m_nMaxFilLen; ++j) {
        const float v = std::max(m_fpFilter_power[j], kTiny);
        m_fpFilter_power[j] = 0.0f;
        if (j < kAttackTaps) {
            m_fpAttack_taps_old[j] = m_fpAttack_taps_new[j];
            m_fpAttack_taps_new[j] = v;
        }
        if (v > peak) {
            peak = v;
            p = j;
        }
    }
    float* t = m_fpAttack_taps_new;
    // The used taps run to p + 2, so 7 is the last peak that fits ten entries. The default table
    // has its first maximum at tap 2, which gives 5 used taps. Filters that are still all zero
    // also end up here, with p = 0.
    if (p < 2 || p > 7) {
        std::memcpy(t, DECAY_ATTACK_TAPS_DEFAULT, sizeof(m_fpAttack_taps_new));
        peak = 0.0f;
        p = 0;
        for (int j = 0; j < kAttackTaps; ++j)
            if (t[j] > peak) {
                peak = t[j];
                p = j;
            }
    }
    m_nNumber_of_used_attack_taps_new = p + 3;
    float sum = t[p];
    // Walking down from the peak, each tap is kept between a tenth of its right neighbour and that
    // neighbour, with a floor of a thousandth of the peak, so the profile never falls before the
    // peak. The default taps 0.5 and 0.2 pass unchanged.
    for (int k = p; k >= 1; --k) {
        const float c = std::max(0.1f * t[k], 0.001f * peak);
        t[k - 1] = (t[k - 1] < c) ? c : std::min(t[k - 1], t[k]);
        sum += t[k - 1];
    }
    // The two taps after the peak need only the floor, as they cannot exceed the maximum. For the
    // default table the total is 9.7.
    for (int k = p; k <= p + 1; ++k) {
        const float c = std::max(0.1f * t[k], 0.001f * peak);
        if (t[k + 1] < c)
            t[k + 1] = c;
        sum += t[k + 1];
    }
    m_fDecay_attack_taps_sum_new = sum;
}

// Shifts references and products by one frame without filtering or adapting.
void CSubbandAdap::moveDelay_UpdatedelylineForward(const float* Spfft, int offset)
{
    if (m_CpAdapG)
        m_CpAdapG->UpdateDelayline(Spfft + offset);
}

// sp is read from sub-band 0 as passed; unlike in the forward case, no offset is added.
void CSubbandAdap::moveDelay_UpdatedelylineBackward(const float* sp, int)
{
    if (m_CpAdapG)
        m_CpAdapG->UpdateDelaylineInvers(sp);
}

void CSubbandAdap::moveDelay_UpdateTapsForward(int abs_delay)
{
    MoveAllTaps(abs_delay, &CAdapFilterGroup::MoveTapsForward);
}

void CSubbandAdap::moveDelay_UpdateTapsBackward(int abs_delay)
{
    MoveAllTaps(abs_delay, &CAdapFilterGroup::MoveTapsBackward);
}

// A filter no longer than the shift would keep no tap, so that sub-band is cleared with its
// references. For abs_delay = 20, sub-bands with 21 or more taps are moved and the shorter ones
// reset.
void CSubbandAdap::MoveAllTaps(int abs_delay, void (CAdapFilterGroup::*move)(int, int))
{
    if (!m_CpAdapG || abs_delay <= 0)
        return;
    for (int b = 0; b < m_nSubused; ++b) {
        if (abs_delay < m_npFilterLen[b])
            ((*m_CpAdapG).*move)(b, abs_delay);
        else
            m_CpAdapG->ResetDelay_Taps(b);
    }
}

} // namespace trvaqe

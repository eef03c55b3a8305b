// Windowed-sinc sample-rate conversion. Output k of a call lies at input
// position t = k * ratio - T; it is the dot product of the filter whose
// fractional offset is nearest to t's with the L + 1 samples around t. An
// output is only computed once its whole window has arrived, so the stream
// is delayed by about L / 2 input samples and the last L + 1 samples consumed
// are kept for the next call.
#include "audio/aqe/TrvResample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "audio/aqe/SampleConvert.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TRV_RESAMPLE_AVX 1
#endif

namespace trvaqe {

namespace {

const double kPi = 3.14159265;
const int kMaxBpc = 320;
// Outputs past the requested count that a call may still account for: input
// given beyond what the block needs is consumed, not kept.
const int kOverrun = 128;

std::atomic<bool> g_bVectorSteps{true};

#if defined(TRV_RESAMPLE_AVX)
bool HaveAvx()
{
    static const bool have = __builtin_cpu_supports("avx");
    return have;
}
#endif

}  // namespace

bool CtrvResample::UseVectorSteps(bool bUse)
{
    return g_bVectorSteps.exchange(bUse);
}

CtrvResample::CtrvResample()
    : m_nInsamplerate(8000), m_nOutsamplerate(8000), m_nFilterlen(31), m_fResample_ratio(1.0f), m_fItime(0),
      m_nBlocksize(0), m_nBpc(0), m_nInbufLen(0), m_nOutbufLen(0)
{
}

CtrvResample::CtrvResample(int insamplerate, int outsamplerate)
    : m_nInsamplerate(0), m_nOutsamplerate(0), m_nFilterlen(0), m_fResample_ratio(0), m_fItime(0),
      m_nBlocksize(0), m_nBpc(0), m_nInbufLen(0), m_nOutbufLen(0)
{
    if (insamplerate > 0 && outsamplerate > 0)
        init(insamplerate, outsamplerate);
}

CtrvResample::~CtrvResample() = default;

int CtrvResample::Get_Common(int i, int j)
{
    return j == 0 ? i : Get_Common(j, i % j);
}

float CtrvResample::SinFilterInit(float x, float fcn, int l)
{
    float n = (float)((double)x / l);
    n = std::min(1.0f, std::max(0.0f, n));
    float w = (float)(0.42 - 0.5 * std::cos(2 * kPi * n) + 0.08 * std::cos(4 * kPi * n));
    float d = n - 0.5f;
    if (std::fabs(d) < 1e-9)
        return (float)(fcn * kPi / kPi);
    return (float)(std::sin(l * fcn * kPi * d) * w / (l * kPi * d));
}

void CtrvResample::init(int insamplerate, int outsamplerate)
{
    m_pInput_old.clear();
    m_pBlockfilt.clear();
    m_nInsamplerate = insamplerate;
    m_nOutsamplerate = outsamplerate;
    if (insamplerate <= 0 || outsamplerate <= 0)
        return;
    m_nBpc = std::min(kMaxBpc, outsamplerate / Get_Common(outsamplerate, insamplerate));
    m_fResample_ratio = (float)((double)insamplerate / outsamplerate);
    // An even order puts a tap on every whole input position, which only an
    // exactly integral ratio keeps: a ratio merely close to an integer would
    // walk its outputs off the bank.
    m_nFilterlen = (insamplerate % outsamplerate == 0) ? 32 : 31;
    m_nBlocksize = m_nFilterlen + 1;
    const float fcn = std::min(1.0f, 1.0f / m_fResample_ratio);
    const int P = m_nBpc;
    const int B = m_nBlocksize;
    // A kept tail or a bank that cannot be had leaves the object without a
    // bank, producing silence, and no exception leaves the audio library.
    try {
        m_pInput_old.assign(B, 0.0f);
        m_pBlockfilt.assign((size_t)(2 * P + 1) * B, 0.0f);
    } catch (const std::bad_alloc&) {
        std::vector<float>().swap(m_pBlockfilt);
        m_pInput_old.clear();
        return;
    }
    for (int p = 0; p <= 2 * P; p++) {
        float* h = &m_pBlockfilt[(size_t)p * B];
        const float offset = (float)(p - P) / (float)(2 * P);
        float sum = 0;
        for (int i = 0; i < B; i++) {
            h[i] = SinFilterInit((float)i - offset, fcn, m_nFilterlen);
            sum += h[i];
        }
        for (int i = 0; i < B; i++)
            h[i] /= sum;
    }
    m_fItime = 0;
}

bool CtrvResample::Locate(int k, int64_t* j, int* phase) const
{
    const float t = (float)k * m_fResample_ratio - m_fItime;
    const double whole = std::floor((double)t);
    *j = (int64_t)whole;
    const float half = (m_nFilterlen & 1) ? 0.5f : 0.0f;
    const float o = t - ((float)whole + half);
    const float p = std::floor(2.0f * (float)m_nBpc * o + (float)m_nBpc + 0.5f);
    if (!(p >= 0.0f && p <= (float)(2 * m_nBpc)))
        return false;
    *phase = (int)p;
    return true;
}

float CtrvResample::Convolve(int phase, const float* window) const
{
    // Eight running sums instead of one: the compiler may then use vector
    // instructions, which a single float sum (its order fixed) forbids.
    const float* h = &m_pBlockfilt[(size_t)phase * m_nBlocksize];
    float acc[8] = {};
    int i = 0;
    for (; i + 8 <= m_nBlocksize; i += 8)
        for (int k = 0; k < 8; k++)
            acc[k] += h[i + k] * window[i + k];
    float y = ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7]));
    for (; i < m_nBlocksize; i++)
        y += h[i] * window[i];
    return y;
}

#if defined(TRV_RESAMPLE_AVX)
namespace {
// Eight running sums of h[i] * w[i], sum m over the i with i % 8 == m.
__attribute__((target("avx"), always_inline)) inline __m256 RunningSums(const float* h, const float* w, int n)
{
    __m256 acc = _mm256_setzero_ps();
    for (int s = 0; s < n; s += 8)
        acc = _mm256_add_ps(acc, _mm256_mul_ps(_mm256_loadu_ps(h + s), _mm256_loadu_ps(w + s)));
    return acc;
}

// Outputs m = 0 to 7 from filter phase[m] over the window at j[m] - H, the
// first n taps (kTaps of them where the count is known when compiling):
// each output's running sums, the eight outputs' side by side so that none
// waits for another, then lanes 0 to 3 of each plus lanes 4 to 7 (outputs m
// and m + 4 in one register), then the neighbours' pairs twice.
template <int kTaps>
__attribute__((target("avx"), always_inline)) inline void EightOutputs(const float* bank, int B, const float* base,
                                                                        int H, const int32_t* j, const int32_t* phase,
                                                                        int n, float* out)
{
    const int taps = kTaps > 0 ? kTaps : n;
#define TRV_LANE_SUMS(m) RunningSums(bank + (size_t)phase[m] * B, base + ((int64_t)j[m] - H), taps)
    const __m256 a0 = TRV_LANE_SUMS(0), a1 = TRV_LANE_SUMS(1), a2 = TRV_LANE_SUMS(2), a3 = TRV_LANE_SUMS(3);
    const __m256 a4 = TRV_LANE_SUMS(4), a5 = TRV_LANE_SUMS(5), a6 = TRV_LANE_SUMS(6), a7 = TRV_LANE_SUMS(7);
#undef TRV_LANE_SUMS
    const __m256 q04 = _mm256_add_ps(_mm256_permute2f128_ps(a0, a4, 0x20), _mm256_permute2f128_ps(a0, a4, 0x31));
    const __m256 q15 = _mm256_add_ps(_mm256_permute2f128_ps(a1, a5, 0x20), _mm256_permute2f128_ps(a1, a5, 0x31));
    const __m256 q26 = _mm256_add_ps(_mm256_permute2f128_ps(a2, a6, 0x20), _mm256_permute2f128_ps(a2, a6, 0x31));
    const __m256 q37 = _mm256_add_ps(_mm256_permute2f128_ps(a3, a7, 0x20), _mm256_permute2f128_ps(a3, a7, 0x31));
    _mm256_storeu_ps(out, _mm256_hadd_ps(_mm256_hadd_ps(q04, q15), _mm256_hadd_ps(q26, q37)));
}
}  // namespace

// The same operations in the same order as Locate and Convolve, on 256-bit
// registers: the eight outputs' times, windows and phases at once, then each
// output's eight running sums in a register of its own, the eight outputs'
// sums side by side so that none waits for another, and their ends folded
// together in Convolve's order ((0 + 4) + (1 + 5)) + ((2 + 6) + (3 + 7)).
// Multiplies and adds stay apart (no fused steps), so every rounding is
// Convolve's.
__attribute__((target("avx"))) int CtrvResample::Steps(const float* base, int64_t minStart, int64_t endStart,
                                                       int inbuflen, float* outbuf, int outbuflen, int k) const
{
    const int L = m_nFilterlen;
    const int H = L / 2;
    const int B = m_nBlocksize;
    const int steps = B / 8;
    const float* bank = m_pBlockfilt.data();
    const __m256 ratio = _mm256_set1_ps(m_fResample_ratio);
    const __m256 itime = _mm256_set1_ps(m_fItime);
    const __m256 half = _mm256_set1_ps((L & 1) ? 0.5f : 0.0f);
    const __m256 twoP = _mm256_set1_ps(2.0f * (float)m_nBpc);
    const __m256 P = _mm256_set1_ps((float)m_nBpc);
    const __m256 lastPhase = _mm256_set1_ps((float)(2 * m_nBpc));
    const __m256 lanes = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    alignas(32) int32_t j[8];
    alignas(32) int32_t phase[8];
    for (; k + 8 <= outbuflen; k += 8) {
        const __m256 t = _mm256_sub_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_set1_ps((float)k), lanes), ratio), itime);
        const __m256 whole = _mm256_floor_ps(t);
        const __m256 o = _mm256_sub_ps(t, _mm256_add_ps(whole, half));
        const __m256 p = _mm256_floor_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(twoP, o), P), _mm256_set1_ps(0.5f)));
        const __m256 inBank =
            _mm256_and_ps(_mm256_cmp_ps(p, _mm256_setzero_ps(), _CMP_GE_OQ), _mm256_cmp_ps(p, lastPhase, _CMP_LE_OQ));
        if (_mm256_movemask_ps(inBank) != 0xFF)
            break;
        _mm256_store_si256(reinterpret_cast<__m256i*>(j), _mm256_cvttps_epi32(whole));
        _mm256_store_si256(reinterpret_cast<__m256i*>(phase), _mm256_cvttps_epi32(p));
        // Times grow with k: the first window starts earliest, the last
        // reaches furthest.
        const int64_t first = (int64_t)j[0] - H;
        const int64_t last = (int64_t)j[7] - H;
        if (first < minStart || last >= endStart || last + L >= inbuflen)
            break;
        if (steps == 4)
            EightOutputs<32>(bank, B, base, H, j, phase, 32, outbuf + k);
        else
            EightOutputs<0>(bank, B, base, H, j, phase, 8 * steps, outbuf + k);
        for (int lane = 0; lane < 8 && 8 * steps < B; ++lane) {
            const float* h = bank + (size_t)phase[lane] * B;
            const float* w = base + ((int64_t)j[lane] - H);
            float y0 = outbuf[k + lane];
            for (int i = 8 * steps; i < B; i++)
                y0 += h[i] * w[i];
            outbuf[k + lane] = y0;
        }
    }
    return k;
}

namespace {
bool VectorSteps()
{
    return HaveAvx() && g_bVectorSteps.load(std::memory_order_relaxed);
}
}  // namespace
#else
int CtrvResample::Steps(const float*, int64_t, int64_t, int, float*, int, int k) const
{
    return k;
}

namespace {
bool VectorSteps()
{
    return false;
}
}  // namespace
#endif

int CtrvResample::resample(float* inbuf, int inbuflen, float* outbuf, int outbuflen)
{
    if (!IsReady() || !outbuf || outbuflen < 0 || inbuflen < 0 || (!inbuf && inbuflen > 0))
        return 0;
    const int L = m_nFilterlen;
    const int H = L / 2;
    const int B = m_nBlocksize;

    // The kept tail followed by the block's first samples: the windows that
    // reach back before the block read from here, never past what arrived.
    float joint[2 * 33];
    const int head = std::min(inbuflen, L);
    std::memcpy(joint, m_pInput_old.data(), sizeof(float) * B);
    if (head > 0)
        std::memcpy(joint + B, inbuf, sizeof(float) * head);

    int k = VectorSteps() ? Steps(joint + B, -B, 0, inbuflen, outbuf, outbuflen, 0) : 0;
    int64_t j = 0;
    int phase = 0;
    for (; k < outbuflen; k++) {
        if (!Locate(k, &j, &phase))
            break;
        const int64_t start = j - H;
        if (start >= 0 || start + L >= inbuflen)
            break;
        outbuf[k] = Convolve(phase, joint + B + std::max<int64_t>(start, -B));
    }
    if (VectorSteps())
        k = Steps(inbuf, 0, INT64_MAX, inbuflen, outbuf, outbuflen, k);
    for (; k < outbuflen + kOverrun; k++) {
        const bool inBank = Locate(k, &j, &phase);
        if (!inBank || j - H + L >= inbuflen)
            break;
        if (k < outbuflen)
            outbuf[k] = Convolve(phase, inbuf + (j - H));
    }

    const int used = (int)std::min<int64_t>(inbuflen, std::max<int64_t>(0, j + L - H));
    m_fItime = (m_fItime + (float)used) - (float)k * m_fResample_ratio;
    if (used >= B) {
        std::memcpy(m_pInput_old.data(), inbuf + used - B, sizeof(float) * B);
    } else if (used > 0) {
        std::memmove(m_pInput_old.data(), m_pInput_old.data() + used, sizeof(float) * (B - used));
        std::memcpy(m_pInput_old.data() + B - used, inbuf, sizeof(float) * used);
    }

    if (k < outbuflen) {
        std::memmove(outbuf + outbuflen - k, outbuf, sizeof(float) * k);
        std::fill(outbuf, outbuf + outbuflen - k, 0.0f);
    }
    return outbuflen;
}

int CtrvResample::resample(short* pInbuf, int inbuflen, short* pOutbuf, int outbuflen)
{
    if (!pInbuf || !pOutbuf || inbuflen <= 0 || outbuflen <= 0)
        return 0;
    if ((int64_t)inbuflen * m_nOutsamplerate != (int64_t)outbuflen * m_nInsamplerate)
        return 0;
    if (m_nInbufLen < inbuflen || !m_pInbuf) {
        m_pInbuf.reset(new (std::nothrow) float[inbuflen]);
        m_nInbufLen = m_pInbuf ? inbuflen : 0;
        if (!m_pInbuf)
            return 0;
    }
    if (m_nOutbufLen < outbuflen || !m_pOutbuf) {
        m_pOutbuf.reset(new (std::nothrow) float[outbuflen]);
        m_nOutbufLen = m_pOutbuf ? outbuflen : 0;
        if (!m_pOutbuf)
            return 0;
    }
    ShortsToFloats(pInbuf, m_pInbuf.get(), (size_t)inbuflen, 0.0f);
    const int count = resample(m_pInbuf.get(), inbuflen, m_pOutbuf.get(), outbuflen);
    std::fill(pOutbuf, pOutbuf + (outbuflen - count), (short)0);
    // Clipped and truncated; NaN that a float stream before left in the
    // history comes out as 0.
    FloatsToShorts(m_pOutbuf.get() + (outbuflen - count), pOutbuf + (outbuflen - count), (size_t)count);
    return outbuflen;
}

}  // namespace trvaqe

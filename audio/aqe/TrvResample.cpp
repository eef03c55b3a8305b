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
    // One running sum in tap order.
    const float* h = &m_pBlockfilt[(size_t)phase * m_nBlocksize];
    float y = 0.0f;
    for (int i = 0; i < m_nBlocksize; i++)
        y += h[i] * window[i];
    return y;
}

#if defined(TRV_RESAMPLE_AVX)
namespace {
// Four taps of outputs m and m + 4 in one register: the first four floats at
// lo in its low half, those at hi in its high half.
__attribute__((target("avx"), always_inline)) inline __m256 Halves(const float* lo, const float* hi)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(lo)), _mm_loadu_ps(hi), 1);
}

// Adds four taps of eight outputs to their running sums in tap order. r[q]
// holds taps s to s + 3 of output q in its low half and of output q + 4 in
// its high half; turned within each half, register c holds tap s + c of
// outputs 0 to 7.
__attribute__((target("avx"), always_inline)) inline __m256 AddFourTaps(__m256 acc, const __m256 (&r)[4])
{
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    acc = _mm256_add_ps(acc, _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)));
    acc = _mm256_add_ps(acc, _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)));
    acc = _mm256_add_ps(acc, _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)));
    return _mm256_add_ps(acc, _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2)));
}

// Outputs m = 0 to 7 from filter phase[m] over the window at j[m] - H: four
// taps at a time, the products of outputs m and m + 4 in one register,
// turned into one register a tap with the eight outputs side by side and
// added to their running sums in tap order; the taps past the last whole
// four one by one, still in order.
__attribute__((target("avx"), always_inline)) inline void EightOutputs(const float* bank, int B, const float* base,
                                                                        int H, const int32_t* j, const int32_t* phase,
                                                                        float* out)
{
    const float* h[8];
    const float* w[8];
    for (int m = 0; m < 8; m++) {
        h[m] = bank + (size_t)phase[m] * B;
        w[m] = base + ((int64_t)j[m] - H);
    }
    __m256 acc = _mm256_setzero_ps();
    int s = 0;
#pragma GCC unroll 8
    for (; s + 4 <= B; s += 4) {
        __m256 r[4];
#pragma GCC unroll 4
        for (int q = 0; q < 4; q++)
            r[q] = _mm256_mul_ps(Halves(h[q] + s, h[q + 4] + s), Halves(w[q] + s, w[q + 4] + s));
        acc = AddFourTaps(acc, r);
    }
    for (; s < B; s++) {
        const __m256 hs = _mm256_setr_ps(h[0][s], h[1][s], h[2][s], h[3][s], h[4][s], h[5][s], h[6][s], h[7][s]);
        const __m256 ws = _mm256_setr_ps(w[0][s], w[1][s], w[2][s], w[3][s], w[4][s], w[5][s], w[6][s], w[7][s]);
        acc = _mm256_add_ps(acc, _mm256_mul_ps(hs, ws));
    }
    _mm256_storeu_ps(out, acc);
}
}  // namespace

// The same operations in the same order as Locate and Convolve, on 256-bit
// registers: the eight outputs' times, windows and phases at once, then
// their running sums side by side in one register, each taking its products
// in tap order. Multiplies and adds stay apart (no fused steps), so every
// rounding is Convolve's.
__attribute__((target("avx"))) int CtrvResample::Steps(const float* base, int64_t minStart, int64_t endStart,
                                                       int inbuflen, float* outbuf, int outbuflen, int k) const
{
    const int L = m_nFilterlen;
    const int H = L / 2;
    const int B = m_nBlocksize;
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
        EightOutputs(bank, B, base, H, j, phase, outbuf + k);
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

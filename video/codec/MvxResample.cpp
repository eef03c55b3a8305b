// The video engine's windowed-sinc resampler.
#include "video/codec/MvxResample.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

const double kPi = 3.14159265;

inline float SampleToFloat(float v)
{
    return v;
}

// No scaling to the range -1 to 1: 16-bit samples keep their values, so StoreSample can write
// results back directly.
inline float SampleToFloat(short v)
{
    return (float)v;
}

inline void StoreSample(float* out, float v)
{
    *out = v;
}

// Limited to 16 bits and truncated toward zero.
inline void StoreSample(short* out, float v)
{
    // Written as a negated test so that NaN also lands on -32768 instead of reaching the cast,
    // where it would be undefined.
    if (!(v > -32768.0f))
        v = -32768.0f;
    else if (v > 32767.0f)
        v = 32767.0f;
    *out = (short)v;
}

}  // namespace

CtrvResample::CtrvResample()
    : m_nInsamplerate(8000), m_nOutsamplerate(8000), m_nFilterlen(31), m_fResample_ratio(1.0f), m_fItime(0),
      m_nBlocksize(32), m_nBpc(0), m_bOutBuffered(false), m_fOutBuffered(0), m_nChannels(1)
{
}

CtrvResample::CtrvResample(int insamplerate, int outsamplerate) : CtrvResample()
{
    if (insamplerate >= 1 && outsamplerate >= 1)
        init(insamplerate, outsamplerate);
}

CtrvResample::~CtrvResample() = default;

void CtrvResample::FreeFilters()
{
    m_pInput_old.reset();
    for (auto& f : m_pBlockfilt)
        f.reset();
}

int CtrvResample::SetChannels(int nChannels)
{
    if (nChannels != 1 && nChannels != 2)
        return -1;
    m_nChannels = nChannels;
    return 0;
}

// Euclid's algorithm. The order of the arguments does not matter: for (16000, 44100) the first
// step just swaps them, and the result is 100.
int CtrvResample::Get_Common(int i, int j)
{
    while (j != 0) {
        int r = i % j;
        i = j;
        j = r;
    }
    return i;
}

// A sinc with cutoff fcn under a Blackman window of length l, centred on l/2. Clamping v keeps the
// window at its near-zero ends when a phase offset pushes x outside 0 to l.
float CtrvResample::SinFilterInit(float x, float fcn, int l)
{
    double v = (double)x / l;
    if (v < 0)
        v = 0;
    else if (v > 1)
        v = 1;
    double w = 0.42 - 0.5 * std::cos(2 * kPi * v) + 0.08 * std::cos(4 * kPi * v);
    double d = v - 0.5;
    // At the centre the quotient would be 0/0; its limit is fcn, as the window is 1 there.
    if (std::fabs(d) < 1e-9)
        return fcn;
    return (float)(std::sin(kPi * fcn * l * d) * w / (kPi * l * d));
}

// Also puts the channel count back to 1, so SetChannels has to be called after it.
void CtrvResample::init(int insamplerate, int outsamplerate)
{
    if (insamplerate < 1 || outsamplerate < 1)
        return;
    FreeFilters();
    m_nInsamplerate = insamplerate;
    m_nOutsamplerate = outsamplerate;
    // The number of distinct fractional positions: 44100 to 16000 gives 16000/100 = 160. For 8000
    // to 11025 it would be 441, so the cap of 320 applies and Run takes the nearest phase.
    int b = outsamplerate / Get_Common(outsamplerate, insamplerate);
    if (b > 320)
        b = 320;
    m_nBpc = b;

    float ratio = (float)insamplerate / (float)outsamplerate;
    m_fResample_ratio = ratio;
    bool integral = std::fabs(ratio - std::round(ratio)) < 0.0001f;
    // When the rate goes down the cutoff follows the output rate, or higher frequencies would
    // alias: 48000 to 16000 gives 1/3.
    float fcn = 1.0f / ratio;
    if (fcn > 1.0f)
        fcn = 1.0f;
    // An even length has its centre on a sample, an odd one halfway between two; Run makes up for
    // the half sample with fracShift.
    m_nFilterlen = integral ? 32 : 31;
    m_nBlocksize = m_nFilterlen + 1;
    m_fItime = 0;
    m_nChannels = 1;

    std::unique_ptr<float[]> history(new (std::nothrow) float[m_nBlocksize]());
    if (!history)
        return;
    for (int p = 0; p <= 2 * b; p++) {
        m_pBlockfilt[p].reset(new (std::nothrow) float[m_nBlocksize]);
        if (!m_pBlockfilt[p]) {
            FreeFilters();
            return;
        }
        // Phases cover offsets from -0.5 to 0.5 of an input sample; with b = 2 they are -0.5,
        // -0.25, 0, 0.25 and 0.5.
        float dp = (float)(p - b) / (float)(2 * b);
        double sum = 0;
        for (int j = 0; j <= m_nFilterlen; j++) {
            m_pBlockfilt[p][j] = SinFilterInit((float)j - dp, fcn, m_nFilterlen);
            sum += m_pBlockfilt[p][j];
        }
        // Scales each phase to a sum of 1, so a constant signal keeps its level whichever phase is
        // picked.
        if (std::fabs(sum) > 1e-6) {
            for (int j = 0; j <= m_nFilterlen; j++)
                m_pBlockfilt[p][j] = (float)(m_pBlockfilt[p][j] / sum);
        }
    }
    // Installed last, so a failed allocation leaves no history beside an incomplete filter set.
    m_pInput_old = std::move(history);
}

template <typename T>
int CtrvResample::Run(const T* inbuf, int inbuflen, T* outbuf, int outbuflen)
{
    if (!IsReady() || !inbuf || !outbuf || inbuflen < 0)
        return 0;
    const int L = m_nFilterlen;
    const int B = m_nBpc;
    const int c = m_nChannels;
    const float R = m_fResample_ratio;
    const float* H = m_pInput_old.get();
    const float fracShift = (L & 1) ? 0.5f : 0.0f;

    // Input sample m of this call; negative m reaches back into the history.
    auto x = [&](int m) -> float {
        if (m >= 0)
            return SampleToFloat(inbuf[c * m]);
        int k = L + 1 + m;
        return H[k < 0 ? 0 : k];
    };

    int base = 0;
    // The odd sample held back by the previous call goes out first.
    if (m_bOutBuffered) {
        StoreSample(&outbuf[0], m_fOutBuffered);
        base = 1;
        m_bOutBuffered = false;
    }

    int i = 0;
    int n = 0;
    bool inHistory = true;
    for (;; i++) {
        // Computed from i each time rather than added up, so rounding errors do not build up
        // across the block.
        float t = (float)i * R - m_fItime;
        n = (int)std::floor(t);
        int s = n - L / 2;
        if (inHistory && (i >= outbuflen || s >= 0))
            inHistory = false;
        if (!inHistory && i > outbuflen + 128)
            break;
        // The window must lie inside what this call was given, in either
        // stage: a block shorter than the filter waits for more input.
        if (s + L >= inbuflen)
            break;
        float f = t - (float)n - fracShift;
        // Rounds to the nearest phase: with B = 2, f = 0.25 gives 3.5 and so phase 3, whose offset
        // is 0.25.
        int p = (int)std::floor(2.0f * f * (float)B + (float)B + 0.5f);
        if (p < 0)
            p = 0;
        else if (p > 2 * B)
            p = 2 * B;
        const float* h = m_pBlockfilt[p].get();
        float y = 0;
        // Whichever stage it is in, a window that starts before the input
        // (a small outbuflen ends the first stage early) reads the history:
        // from inbuf alone it would read before the block's start.
        if (s >= 0) {
            for (int j = 0; j <= L; j++)
                y += h[j] * SampleToFloat(inbuf[c * (s + j)]);
        } else {
            for (int j = 0; j <= L; j++)
                y += h[j] * x(s + j);
        }
        StoreSample(&outbuf[c * (base + i)], y);
    }

    int consumed = n - L / 2 + L;
    if (consumed > inbuflen)
        consumed = inbuflen;
    if (consumed < 0)
        consumed = 0;
    // Carries the position into the next block. From 8000 to 16000 with 160 samples and ample
    // output room, the first call stops at i = 288, t = 144; all 160 are consumed, m_fItime
    // becomes 16, and the next call starts at t = -16, inside the history.
    m_fItime += (float)consumed - (float)i * R;

    // Built aside because x() still reads the old history when the block is shorter than the
    // window; at most 33 entries are used.
    float next[64];
    for (int k = 0; k <= L; k++)
        next[k] = x(consumed - (L + 1) + k);
    memcpy(m_pInput_old.get(), next, sizeof(float) * (L + 1));

    int total = base + i;
    // Keeps the returned count even: of 81 samples 80 are reported, and the last one opens the
    // next call's output.
    if (total & 1) {
        m_bOutBuffered = true;
        m_fOutBuffered = SampleToFloat(outbuf[c * (total - 1)]);
        total--;
    }
    return total;
}

int CtrvResample::resample(float* inbuf, int inbuflen, float* outbuf, int outbuflen)
{
    return Run(inbuf, inbuflen, outbuf, outbuflen);
}

int CtrvResample::resample(short* inbuf, int inbuflen, short* outbuf, int outbuflen)
{
    return Run(inbuf, inbuflen, outbuf, outbuflen);
}

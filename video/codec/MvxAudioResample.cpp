// Audio pre-processing: PCM of any width, channel count and rate brought to
// the 16-bit mono or stereo format a codec wants.
#include "video/codec/MvxAudioResample.h"

#include <cmath>
#include <cstring>
#include <new>

#include "video/platform/MvxTrace.h"

namespace {

const double kPi = 3.14159265;

inline float SampleToFloat(float v)
{
    return v;
}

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

int CtrvResample::Get_Common(int i, int j)
{
    while (j != 0) {
        int r = i % j;
        i = j;
        j = r;
    }
    return i;
}

float CtrvResample::SinFilterInit(float x, float fcn, int l)
{
    double v = (double)x / l;
    if (v < 0)
        v = 0;
    else if (v > 1)
        v = 1;
    double w = 0.42 - 0.5 * std::cos(2 * kPi * v) + 0.08 * std::cos(4 * kPi * v);
    double d = v - 0.5;
    if (std::fabs(d) < 1e-9)
        return fcn;
    return (float)(std::sin(kPi * fcn * l * d) * w / (kPi * l * d));
}

void CtrvResample::init(int insamplerate, int outsamplerate)
{
    if (insamplerate < 1 || outsamplerate < 1)
        return;
    FreeFilters();
    m_nInsamplerate = insamplerate;
    m_nOutsamplerate = outsamplerate;
    int b = outsamplerate / Get_Common(outsamplerate, insamplerate);
    if (b > 320)
        b = 320;
    m_nBpc = b;

    float ratio = (float)insamplerate / (float)outsamplerate;
    m_fResample_ratio = ratio;
    bool integral = std::fabs(ratio - std::round(ratio)) < 0.0001f;
    float fcn = 1.0f / ratio;
    if (fcn > 1.0f)
        fcn = 1.0f;
    m_nFilterlen = integral ? 32 : 31;
    m_nBlocksize = m_nFilterlen + 1;
    m_fItime = 0;
    m_bOutBuffered = false;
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
        float dp = (float)(p - b) / (float)(2 * b);
        double sum = 0;
        for (int j = 0; j <= m_nFilterlen; j++) {
            m_pBlockfilt[p][j] = SinFilterInit((float)j - dp, fcn, m_nFilterlen);
            sum += m_pBlockfilt[p][j];
        }
        if (std::fabs(sum) > 1e-6) {
            for (int j = 0; j <= m_nFilterlen; j++)
                m_pBlockfilt[p][j] = (float)(m_pBlockfilt[p][j] / sum);
        }
    }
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
    if (m_bOutBuffered) {
        StoreSample(&outbuf[0], m_fOutBuffered);
        base = 1;
        m_bOutBuffered = false;
    }

    int i = 0;
    int n = 0;
    bool inHistory = true;
    for (;; i++) {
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
        int p = (int)std::floor(2.0f * f * (float)B + (float)B + 0.5f);
        if (p < 0)
            p = 0;
        else if (p > 2 * B)
            p = 2 * B;
        const float* h = m_pBlockfilt[p].get();
        float y = 0;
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
    m_fItime += (float)consumed - (float)i * R;

    float next[64];
    for (int k = 0; k <= L; k++)
        next[k] = x(consumed - (L + 1) + k);
    memcpy(m_pInput_old.get(), next, sizeof(float) * (L + 1));

    int total = base + i;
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

CSamplePreProcess::CSamplePreProcess()
    : m_InputFormat(), m_OutputFormat(), m_uBufSize(0), m_nInputBufSize(0)
{
    MVX_INFO_TRACE("CSamplePreProcess::CSamplePreProcess new instance");
}

CSamplePreProcess::~CSamplePreProcess()
{
    MVX_INFO_TRACE("CSamplePreProcess::~CSamplePreProcess delete instance");
}

int CSamplePreProcess::SetFormat(MvxAudioSampleFormat* pFormat, MvxAudioSampleFormat* pOutFormat)
{
    if (!pFormat || !pOutFormat)
        return -2;
    MVX_INFO_TRACE("CSamplePreProcess::SetFormat, channels = "
                   << (int)pFormat->nChannels << ", nSamplerate=" << (int)pFormat->nSamplerate
                   << ",outformat, channels = " << (int)pOutFormat->nChannels << ",samplerate="
                   << (int)pOutFormat->nSamplerate << ",bitpersample = " << (int)pOutFormat->nBitsPerSample);
    if (pFormat->nChannels < 1 || pOutFormat->nChannels < 1 || pOutFormat->nChannels > 2 ||
        pOutFormat->nChannels > pFormat->nChannels || pFormat->nFormat_tag != 1 || pOutFormat->nFormat_tag != 1)
        return -2;
    m_InputFormat = *pFormat;
    m_OutputFormat = *pOutFormat;
    m_pBuf.reset();
    m_uBufSize = 0;
    m_pInputBuf.reset();
    m_nInputBufSize = 0;

    m_pResample1.reset(new (std::nothrow) CtrvResample(pFormat->nSamplerate, pOutFormat->nSamplerate));
    m_pResample2.reset(new (std::nothrow) CtrvResample(pFormat->nSamplerate, pOutFormat->nSamplerate));
    if (!m_pResample1 || !m_pResample2) {
        m_pResample1.reset();
        m_pResample2.reset();
        return -201;
    }
    m_pResample1->SetChannels(pOutFormat->nChannels);
    m_pResample2->SetChannels(pOutFormat->nChannels);
    return 0;
}

int CSamplePreProcess::EstimateOutLen(unsigned int uLen, unsigned int& uOutLen)
{
    if (m_InputFormat.nSamplerate < 1)
        return -2;
    uOutLen = ((unsigned int)m_OutputFormat.nSamplerate * uLen / (unsigned int)m_InputFormat.nSamplerate + 512) * 2;
    return 0;
}

void CSamplePreProcess::Convert(const void* pData, int nLen)
{
    const int inCh = m_InputFormat.nChannels;
    const int outCh = m_OutputFormat.nChannels;
    const int bits = m_InputFormat.nBitsPerSample;
    const unsigned char* bytes = static_cast<const unsigned char*>(pData);
    // Unaligned-safe read of sample idx on the 16-bit scale.
    auto in = [&](size_t idx) -> float {
        if (bits == 8)
            return (float)(((int)bytes[idx] - 128) * 256);
        if (bits == 16) {
            int16_t v;
            memcpy(&v, bytes + 2 * idx, sizeof(v));
            return (float)v;
        }
        float v;
        memcpy(&v, bytes + 4 * idx, sizeof(v));
        return v;
    };
    auto to16 = [](float v) -> short {
        if (!(v > -32768.0f))
            return v != v ? 0 : -32768;
        if (v > 32767.0f)
            return 32767;
        return (short)v;
    };
    auto mean = [&](size_t frame, int first, int count) -> short {
        float sum = 0;
        for (int k = 0; k < count; k++)
            sum += in(frame + first + k);
        return to16(sum / (float)count);
    };

    short* out = m_pInputBuf.get();
    for (int f = 0; f < nLen; f++) {
        size_t frame = (size_t)f * inCh;
        if (inCh == outCh) {
            for (int k = 0; k < outCh; k++)
                out[(size_t)f * outCh + k] = to16(in(frame + k));
        } else if (outCh == 1) {
            out[f] = mean(frame, 0, inCh);
        } else {
            int half = inCh / 2;
            out[2 * (size_t)f] = mean(frame, 0, half);
            out[2 * (size_t)f + 1] = mean(frame, half, inCh - half);
        }
    }
}

int CSamplePreProcess::DoProcess(void* pData, int nLen, void** pOutData, int& nOutLen)
{
    const int bits = m_InputFormat.nBitsPerSample;
    if (bits < 1 || m_InputFormat.nChannels < 1 || m_InputFormat.nSamplerate <= 0) {
        MVX_INFO_TRACE("CSamplePreProcess::DoProcess error parameter");
        return -2;
    }
    // Only these widths have a defined reading; others would misread the caller's buffer.
    if (bits != 8 && bits != 16 && bits != 32) {
        MVX_INFO_TRACE("CSamplePreProcess::DoProcess error parameter");
        return -2;
    }
    if (nLen < 16) {
        MVX_INFO_TRACE("CSamplePreProcess::DoProcess error length = " << nLen);
        if (nLen <= 0) {
            *pOutData = m_pBuf.get();
            nOutLen = 0;
            return -2;
        }
    }
    const bool sameRate = m_InputFormat.nSamplerate == m_OutputFormat.nSamplerate;
    if (!sameRate && (!m_pResample1 || !m_pResample2 || !m_pResample1->IsReady() || !m_pResample2->IsReady())) {
        MVX_INFO_TRACE("CSamplePreProcess::DoProcess error parameter");
        return -2;
    }

    // The estimate in 64 bits: the 32-bit one wraps for long blocks at high
    // rates and would leave the buffer too small.
    const int outCh = m_OutputFormat.nChannels;
    uint64_t outRate = m_OutputFormat.nSamplerate > 0 ? (uint64_t)m_OutputFormat.nSamplerate : 0;
    uint64_t estimate = (outRate * (uint64_t)nLen / (uint64_t)m_InputFormat.nSamplerate + 512) * 2;
    if (estimate > 0x3FFFFFFFu / 2) {
        MVX_INFO_TRACE("CSamplePreProcess::DoProcess error new m_pbuf memory");
        return -201;
    }
    if (estimate > m_uBufSize) {
        m_pBuf.reset();
        m_uBufSize = 0;
        m_pBuf.reset(new (std::nothrow) short[(size_t)estimate * outCh + 128]());
        if (!m_pBuf) {
            MVX_INFO_TRACE("CSamplePreProcess::DoProcess error new m_pbuf memory");
            return -201;
        }
        m_uBufSize = (uint32_t)estimate;
    }
    if (nLen > m_nInputBufSize) {
        m_pInputBuf.reset();
        m_nInputBufSize = 0;
        m_pInputBuf.reset(new (std::nothrow) short[(size_t)m_InputFormat.nChannels * nLen]);
        if (!m_pInputBuf) {
            MVX_INFO_TRACE("CSamplePreProcess::DoProcess error new m_pInputBuf");
            return -201;
        }
        m_nInputBufSize = nLen;
    }

    Convert(pData, nLen);

    if (sameRate) {
        memcpy(m_pBuf.get(), m_pInputBuf.get(), sizeof(short) * (size_t)outCh * nLen);
        nOutLen = nLen;
    } else {
        int n1 = m_pResample1->resample(m_pInputBuf.get(), nLen, m_pBuf.get(), (int)m_uBufSize);
        nOutLen = n1;
        if (outCh == 2)
            nOutLen = m_pResample2->resample(m_pInputBuf.get() + 1, nLen, m_pBuf.get() + 1, (int)m_uBufSize);
    }
    *pOutData = m_pBuf.get();
    return 0;
}

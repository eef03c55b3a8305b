// Digital AGC. The target curve maps the peak envelope E to an output peak
// that rises linearly from 200 to 15000 while E goes from 200 to 5000 (gain up
// to 3) and from 15000 to 25000 while E goes on to 25000, and stays at 25000
// beyond; E follows a rise at once and a fall slowly.
#include "audio/aqe/TorvaAgc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace {

const float kLowPeak = 200.0f;
const int kLowBlocksForFastDecay = 30;
const int kEchoHangBlocks = 10;
const int kOverflowHangBlocks = 200;
const uint32_t kBufferBlocks = 60;  // 600 ms of work buffer

}  // namespace

extern "C" int CreateIClientTorvaAgc(IClientTorvaAgc** ppAgc, AGCParameters agcParameters)
{
    if (!ppAgc)
        return 1;
    CTorvaAgc* agc = new (std::nothrow) CTorvaAgc();
    if (!agc)
        return 1;
    agc->SetAGCParameters(agcParameters);
    *ppAgc = agc;
    return 0;
}

extern "C" int DestroyIClientTorvaAgc(IClientTorvaAgc* pAgc)
{
    if (!pAgc)
        return 1;
    static_cast<CTorvaAgc*>(pAgc)->Release();
    return 0;
}

CTorvaAgc::CTorvaAgc()
    : m_fGain(1.0f), m_iLowValueCount(0), m_fSetLevelMaxValue(kLevelMax), m_fPeakEnvelope(0),
      m_agcParam{16000, 10, 160}, m_sampNum_10ms(0), m_sampNum_overlap(0), m_overflow_hang(0), m_inputLen(0),
      m_outputLen(0), m_line_1_a(3.0833332538604736f), m_line_1_b(-416.6666564941406f), m_line_2_a(0.5f),
      m_line_2_b(12500.0f), m_echoHang(0)
{
}

CTorvaAgc::~CTorvaAgc() = default;

void CTorvaAgc::Release()
{
    FreeBuffers();
    delete this;
}

void CTorvaAgc::FreeBuffers()
{
    m_nDataOld.reset();
    m_fResCpy.reset();
    m_fFilter.reset();
    m_input.reset();
    m_output.reset();
    m_inputLen = 0;
    m_outputLen = 0;
}

// Uses only sampleRate from the parameters: at 16000 Hz S is 160, ov is 32 and each work buffer
// holds 9600 samples. A failure returns false with no buffers kept. The histories start at zero,
// so the first 2 ms of output are silent.
bool CTorvaAgc::SetAGCParameters(AGCParameters agcParam)
{
    m_agcParam.sampleRate = agcParam.sampleRate;
    FreeBuffers();
    const uint32_t S = agcParam.sampleRate * 10 / 1000;
    const uint32_t ov = agcParam.sampleRate * 2 / 1000;
    m_sampNum_10ms = (int32_t)S;
    m_sampNum_overlap = (int32_t)ov;
    const size_t work = (size_t)kBufferBlocks * S;
    if (work > INT32_MAX)
        return false;
    m_nDataOld.reset(new (std::nothrow) float[S]());
    m_fResCpy.reset(new (std::nothrow) float[S]());
    m_fFilter.reset(new (std::nothrow) float[2 * (size_t)S]);
    m_input.reset(new (std::nothrow) float[work]());
    m_output.reset(new (std::nothrow) float[work]());
    if (!m_nDataOld || !m_fResCpy || !m_fFilter || !m_input || !m_output) {
        FreeBuffers();
        return false;
    }
    m_inputLen = (int32_t)work;
    m_outputLen = (int32_t)work;
    // The first ov entries rise and the next ov fall. Entries i and ov + i add up to nearly 1, so
    // a join between two equal gains hardly changes the level.
    for (uint32_t i = 0; i < 2 * ov; i++)
        m_fFilter[i] = (float)(0.5 * (1.0 - std::cos(6.283186 * i / (2.0 * ov - 1))));
    return true;
}

// With the overlap at 0 the window and tail loops of DoAgcProcess do nothing. The buffers stay
// allocated, and another SetAGCParameters call restores the overlap.
void CTorvaAgc::ResetAgc()
{
    m_fGain = 1.0f;
    m_iLowValueCount = 0;
    m_fPeakEnvelope = 0;
    m_sampNum_10ms = 0;
    m_sampNum_overlap = 0;
    m_overflow_hang = 0;
}

void CTorvaAgc::SetAGCLevel(short)
{
    m_fSetLevelMaxValue = kLevelMax;
}

int16_t CTorvaAgc::Agc(float x) const
{
    const float v = m_fGain * x;
    // The negated test also catches NaN, whose conversion to an integer would be undefined; it
    // becomes 0. Values in range are cut towards zero.
    if (!(v > -32768.0f))
        return v != v ? 0 : -32768;
    if (v > 32767.0f)
        return 32767;
    return (int16_t)v;
}

int CTorvaAgc::DoAgcProcess(const float* src, float* dest, int srcLen, int echoFlag)
{
    const int ov = m_sampNum_overlap;
    if (!src || !dest || srcLen <= 0 || srcLen > INT32_MAX - ov)
        return 1;
    const int n = srcLen + ov;
    if (m_inputLen < n || m_outputLen < n) {
        m_input.reset(new (std::nothrow) float[n]);
        m_output.reset(new (std::nothrow) float[n]);
        m_inputLen = m_input ? n : 0;
        m_outputLen = m_output ? n : 0;
    }
    if (!m_input || !m_output || !m_nDataOld || !m_fResCpy)
        return 0;

    float* in = m_input.get();
    float* out = m_output.get();
    // The samples held back last time go in front of src. For 160 new samples at 16 kHz, n is 192:
    // dest gets the 32 held samples and the first 128 new ones, and the last 32 wait for the next
    // call.
    std::memcpy(in, m_nDataOld.get(), sizeof(float) * ov);
    std::memcpy(in + ov, src, sizeof(float) * srcLen);
    UpdateGain(in, n, echoFlag);
    for (int i = 0; i < n; i++)
        out[i] = Agc(in[i]);
    for (int i = 0; i < ov; i++)
        out[i] *= m_fFilter[i];
    for (int i = srcLen; i < n; i++)
        out[i] *= m_fFilter[ov + i - srcLen];
    // A block shorter than the overlap still reads and writes only its own
    // samples; the kept tails are always the work buffer's last ov samples.
    const int faded = std::min(ov, srcLen);
    // Both terms come from the same input samples: m_fResCpy holds them at the previous gain
    // fading out, out holds them at the new gain fading in.
    for (int j = 0; j < faded; j++)
        dest[j] = out[j] + m_fResCpy[j];
    std::memcpy(dest + faded, out + faded, sizeof(float) * (srcLen - faded));
    std::memcpy(m_nDataOld.get(), in + srcLen, sizeof(float) * ov);
    std::memcpy(m_fResCpy.get(), out + srcLen, sizeof(float) * ov);
    return 0;
}

void CTorvaAgc::UpdateGain(const float* x, int n, int echoFlag)
{
    if (!x || n <= 0)
        return;
    // The count drops before it is tested, so a flagged block and the nine unflagged ones after it
    // cannot raise the gain.
    if (echoFlag != 0)
        m_echoHang = kEchoHangBlocks;
    else if (m_echoHang > 0)
        m_echoHang--;

    float P = 0;
    for (int i = 0; i < n; i++)
        P = std::max(P, std::fabs(x[i]));

    if (P < kLowPeak)
        m_iLowValueCount++;
    else
        m_iLowValueCount = 0;

    float& E = m_fPeakEnvelope;
    if (P > E)
        E = P;
    else if (m_iLowValueCount > kLowBlocksForFastDecay)
        E = (float)(0.8 * E + 0.2 * P);
    else
        E = (float)(0.9 * E + 0.1 * P);

    // E = 1000 gives (3083.33 - 416.67) / 1000 = 2.67. Neighbouring pieces agree at their borders,
    // with gains 1, 3 and 1 at 200, 5000 and 25000, and the first case keeps E = 0 out of the
    // division.
    float g;
    if (E <= 200.0f)
        g = 1.0f;
    else if (E <= 5000.0f)
        g = (m_line_1_a * E + m_line_1_b) / E;
    else if (E <= 25000.0f)
        g = (m_line_2_a * E + m_line_2_b) / E;
    else
        g = 25000.0f / E;

    float& G = m_fGain;
    if (m_echoHang > 0 && g > G) {
        // Echo in the last 100 ms: no rise.
    } else if (m_overflow_hang > 0 && g > G) {
        G = (float)(0.95 * G + 0.050000000000000044 * g);
    } else {
        G = (float)(0.8 * G + 0.19999999999999996 * g);
    }

    // The smoothed gain can lag behind a sudden peak, so the cap comes last: P = 20000 with G = 2
    // sets G to 1.39. In the next 200 blocks a rise covers 5 % of the distance to the target per
    // block, not 20 %.
    if (P * G > m_fSetLevelMaxValue) {
        G = m_fSetLevelMaxValue / P;
        m_overflow_hang = kOverflowHangBlocks;
    } else if (m_overflow_hang > 0) {
        m_overflow_hang--;
    }
}

// WSOLA time-scale modification. Each step searches, within a window ahead of
// the nominal analysis position, for the input frame whose start best matches
// the output's last overlap (normalised cross-correlation on every second
// sample and offset), cross-fades it in over the overlap and copies the rest
// of the frame: the output advances by a synthesis hop, the input by the hop
// times the speed.
#include "audio/aqe/TSM.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

const int kQ12 = 4096;

// The match score of a candidate: its squared correlation with the output
// over its own energy; a candidate without energy or against the grain is 0.
float Score(int corr, int energy)
{
    if (energy < 1 || corr < 0)
        return 0.0f;
    return (float)((long double)corr * corr / energy);
}

// Cross-fades n samples of out into in, window weights in Q12 (the weight
// of in; out keeps the rest).
void CrossFade(short* out, const short* in, const int* win, int n)
{
    for (int i = 0; i < n; i++)
        out[i] = (short)((in[i] * win[i] + out[i] * (kQ12 - win[i])) >> 12);
}

}  // namespace

CTSM::CTSM(float frame_ms, float overlap_ms, int Fs) : m_nFs(Fs), m_nMaxOutLen(0)
{
    m_nW = (int)((double)Fs * frame_ms / 1000.0);
    m_nWov = (int)((double)Fs * overlap_ms / 1000.0);
    m_nWovbit = (int)(std::log10((double)m_nWov) / std::log10(2.0) + 0.5);
    m_nSs = m_nW - m_nWov;
    ResetTSM();
    const int e = kQ12 / m_nWov;
    m_fpWin.assign(m_nWov + m_nWov_short, 0);
    for (int i = 0; i < m_nWov; i++)
        m_fpWin[m_nWov - 1 - i] = kQ12 - i * e;
    for (int i = 0; i < m_nWov_short; i++)
        m_fpWin[m_nWov + m_nWov_short - 1 - i] = kQ12 - (i * e * m_nWov) / m_nWov_short;
}

void CTSM::ResetTSM()
{
    m_nIn_pos = 0;
    m_nOut_pos = 0;
    m_nCorr_step = 0;
    m_nKstep = 0;
    m_nKoffset = 0;
    m_nKmax = 0;
    m_fpIn = nullptr;
    m_fpOut = nullptr;
    m_nMaxlen = 0;
    m_fSpeed = 1.0f;
    m_nSa = 0;
    m_nWcorr = m_nWov;
    m_nWov_short = m_nFs * 3 / 1000;
}

void CTSM::SetSpeed(float speed)
{
    m_fSpeed = speed;
    m_nSa = (int)((float)m_nSs * speed);
}

void CTSM::SetStep(int corr_step, int k_step)
{
    m_nCorr_step = corr_step;
    m_nKstep = k_step;
}

void CTSM::SetKmax(int M)
{
    m_nKmax = M;
}

int CTSM::SetBuffer(short* in, short* out, int MaxLen)
{
    m_fpIn = in;
    m_fpOut = out;
    m_nMaxlen = MaxLen;
    return (in && out) ? 1 : 0;
}

bool CTSM::SafeOutLen(int len) const
{
    if (!(m_fSpeed > 0.0f))
        return false;
    const double stretched = (double)(m_nMaxlen - m_nIn_pos - m_nWov) / m_fSpeed;
    if (stretched >= (double)INT_MAX)
        return false;
    return (double)len >= (double)((int)stretched / m_nSs * m_nSs) + m_nIn_pos + m_nWov;
}

bool CTSM::TSMinit(short* in, short* out, int MaxLen, int MaxOutLen, float speed)
{
    m_nMaxOutLen = MaxOutLen;
    const bool buffers = SetBuffer(in, out, MaxLen) != 0;
    SetSpeed(speed);
    SetStep(2, 2);
    SetKmax(2 * m_nW);
    if (!SafeOutLen(m_nMaxOutLen) || !buffers)
        return false;
    std::memcpy(out, in, sizeof(short) * m_nWov);
    m_nOut_pos = m_nWov;
    m_nIn_pos = 0;
    return true;
}

int CTSM::SpeedModify(short* in, int inlen, short* out, int out_pos, float speed, int* in_offset)
{
    m_nIn_pos = 0;
    m_nOut_pos = out_pos;
    // The search strides and width are those of time-scaling whatever ran
    // on this engine before: concealment searches backwards, and the end of
    // a concealment or a join clears them.
    SetStep(2, 2);
    SetKmax(2 * m_nW);
    *in_offset = 0;
    if (inlen < m_nKmax + m_nW)
        return -1;
    SetSpeed(speed);
    m_fpIn = in;
    m_fpOut = out;
    while (m_nIn_pos + m_nKmax + m_nW < inlen && m_nOut_pos + 2 * m_nSs < m_nMaxOutLen) {
        Get_km();
        Overlap();
    }
    const int saved = m_nKoffset;
    Get_km();
    if (m_nKoffset + m_nIn_pos + m_nW < inlen && m_nOut_pos + 2 * m_nSs < m_nMaxOutLen)
        Overlap();
    else
        m_nKoffset = saved;
    *in_offset = m_nIn_pos;
    return m_nIn_pos == 0 ? 0 : m_nIn_pos - m_nSa + m_nKoffset + m_nW;
}

void CTSM::Get_km()
{
    m_nKoffset = 0;
    const short* out = m_fpOut + m_nOut_pos - m_nWcorr;
    const short* in = m_fpIn + m_nIn_pos;
    const int bits = m_nWovbit;
    const int step = m_nCorr_step;
    int corr = 0;
    int energy = 0;
    int end = 0;
    for (; end < m_nWcorr; end += step) {
        corr += (out[end] * in[end]) >> bits;
        energy += (in[end] * in[end]) >> bits;
    }
    float best = Score(corr, energy);
    const int kstep = m_nKstep;
    for (int k = kstep; kstep != 0 && std::abs(k) < m_nKmax; k += kstep) {
        corr = 0;
        for (int i = 0; i < m_nWcorr; i += step)
            corr += (out[i] * in[k + i]) >> bits;
        if (k >= 0) {
            energy -= (in[k - kstep] * in[k - kstep]) >> bits;
            energy += (in[k - kstep + end] * in[k - kstep + end]) >> bits;
        } else {
            energy += (in[k] * in[k]) >> bits;
            energy -= (in[k + end] * in[k + end]) >> bits;
        }
        const float score = Score(corr, energy);
        if (score > best) {
            best = score;
            m_nKoffset = k;
        }
    }
}

void CTSM::Overlap()
{
    const short* in = m_fpIn + m_nIn_pos + m_nKoffset + m_nWcorr - m_nWov;
    short* out = m_fpOut + m_nOut_pos - m_nWov;
    CrossFade(out, in, m_fpWin.data(), m_nWov);
    std::memcpy(out + m_nWov, in + m_nWov, sizeof(short) * (m_nW - m_nWov));
    m_nOut_pos += m_nSs;
    m_nIn_pos += m_nSa;
}

void CTSM::Overlap_end()
{
    const int s = m_nIn_pos + m_nKoffset + m_nWcorr - m_nWov;
    const short* in = m_fpIn + s;
    short* out = m_fpOut + m_nOut_pos - m_nWov;
    CrossFade(out, in, m_fpWin.data(), m_nWov);
    const int tail = std::min(m_nMaxlen - s - m_nWov, m_nMaxOutLen - m_nOut_pos);
    if (tail > 0) {
        std::memcpy(out + m_nWov, in + m_nWov, sizeof(short) * tail);
        m_nOut_pos += tail;
    }
    m_nIn_pos = m_nMaxlen;
}

int CTSM::process()
{
    // The search reads the overlap before the output position: only an
    // output that TSMinit primed has one.
    if (m_nMaxlen <= 0 || !m_fpIn || !m_fpOut || m_nOut_pos < m_nWcorr || m_nSa <= 0)
        return 0;
    const int startOut = m_nOut_pos;
    // The input position the output's end continues from: after priming,
    // the end of the primed overlap; after a step, the end of its frame.
    int frameEnd = m_nIn_pos + m_nWov;
    while (m_nIn_pos + m_nKmax + m_nW < m_nMaxlen && m_nOut_pos + m_nSs <= m_nMaxOutLen) {
        Get_km();
        frameEnd = m_nIn_pos + m_nKoffset + m_nW;
        Overlap();
    }
    // The last frame: a search that stays inside the input.
    const int room = m_nMaxlen - m_nIn_pos - m_nWcorr;
    bool ended = false;
    if (room >= 0 && m_nOut_pos <= m_nMaxOutLen) {
        const int kmax = m_nKmax;
        m_nKmax = std::min(m_nKmax, room + 1);
        Get_km();
        m_nKmax = kmax;
        if (m_nKoffset + m_nIn_pos + m_nWov < m_nMaxlen) {
            Overlap_end();
            ended = true;
        }
    }
    if (!ended) {
        // The input from the previous frame's end on, unscaled (the engine's
        // positions are reset below).
        const int tail = std::min(m_nMaxlen - frameEnd, m_nMaxOutLen - m_nOut_pos);
        if (tail > 0) {
            std::memcpy(m_fpOut + m_nOut_pos, m_fpIn + frameEnd, sizeof(short) * tail);
            m_nOut_pos += tail;
        }
    }
    const bool consumed = m_nOut_pos > startOut;
    ResetTSM();
    return consumed ? 1 : 0;
}

int CTSM::audio_link(short* in, short* out, int errpoint, int* out_endpoint, int* outlen)
{
    ResetTSM();
    const int len = m_nFs * 30 / 1000;
    *out_endpoint = 0;
    *outlen = 0;
    if (!SetBuffer(in, out, len))
        return 0;
    m_nMaxOutLen = len;
    SetSpeed(1.0f);
    SetStep(2, 2);
    errpoint = std::max(0, std::min(errpoint, len));
    // Offsets whose whole frame lies in the input.
    const int kmax = std::min(m_nW, len - errpoint - m_nW + 1);
    if (errpoint < m_nWcorr || kmax < 1) {
        std::memcpy(out, in, sizeof(short) * len);
        *out_endpoint = len;
        *outlen = len;
        return 0;
    }
    std::memcpy(out, in, sizeof(short) * errpoint);
    SetKmax(kmax);
    m_nOut_pos = errpoint;
    int end = errpoint;
    while (m_nOut_pos + m_nSs <= len) {
        m_nIn_pos = errpoint;
        Get_km();
        end = errpoint + m_nKoffset + m_nW;
        Overlap();
        if (m_nOut_pos >= end)
            break;
    }
    m_nIn_pos = errpoint;
    *out_endpoint = end;
    *outlen = m_nOut_pos;
    return std::max(0, end - m_nOut_pos);
}

void CTSM::Overlap_PLC(int len)
{
    const short* in = m_fpIn + m_nIn_pos + m_nKoffset + m_nWcorr - m_nWov_short;
    short* out = m_fpOut + m_nOut_pos;
    CrossFade(out - m_nWov_short, in, m_fpWin.data() + m_nWov, m_nWov_short);
    std::memcpy(out, in + m_nWov_short, sizeof(short) * len);
}

int CTSM::PLC_TSM_init(short* in, short* out, int MaxLen, int MaxOutLen)
{
    m_nMaxOutLen = MaxOutLen;
    m_nIn_pos = 0;
    m_nOut_pos = 0;
    m_nKoffset = 0;
    const bool buffers = SetBuffer(in, out, MaxLen) != 0;
    SetStep(2, -2);
    SetKmax(m_nW);
    if (!buffers || !SafeOutLen(MaxOutLen))
        return 0;
    Get_km();
    return m_nKoffset;
}

int CTSM::PLC_TSM(short* in, short* out, int len)
{
    if (!SetBuffer(in, out, m_nMaxlen))
        return 0;
    Overlap_PLC(len);
    return 1;
}

int CTSM::PLC_Link(short* in, int len, int avail, short* out, int mode)
{
    m_nIn_pos = 0;
    m_nOut_pos = 0;
    if (mode == 1) {
        std::memcpy(out, in, sizeof(short) * len);
        m_nIn_pos = len;
        m_nOut_pos = len;
        return len;
    }
    if (len < m_nW + m_nWov)
        return -1;
    SetBuffer(in, out, len);
    SetStep(2, 2);
    SetSpeed(1.0f);
    // Only offsets whose whole frame lies in the input that has arrived.
    SetKmax(std::min(m_nW, avail - m_nW + 1));
    Get_km();
    Overlap_PLC(m_nW - m_nWov);
    m_nOut_pos += m_nSs;
    m_nIn_pos += m_nSa;
    return m_nIn_pos > 0 ? m_nKoffset + m_nW : 0;
}

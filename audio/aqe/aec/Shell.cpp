/*
 * Raw microphone samples enter a 32 ms ring, get a per-frame gain and are mixed into the caller's
 * output; separately, a limiter scales the output by the level of an older far-end frame. In
 * CShell, shell_input has to run before shell_output in a frame to get the intended delay, and
 * shell_process both derives the gain and scales part of the ring in place. In CLmtr, InvAerl sets
 * the echo-path estimate and hangover count that LimiterProc reads. Ring positions and smoothed
 * levels carry over between frames, so frames must come in order.
 */
#include "Shell.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trvaqe {

namespace {

const float kTiny = 1e-26f;
const int kFirstBin = 4;
const float kRampDivisor = 480.0f; // the gain ramp's divisor at every rate

float Clamp01(float x)
{
    return std::min(1.0f, std::max(0.0f, x));
}

} // namespace

// ---------------------------------------------------------------------------
// CShell

CShell::CShell(int fsKhz, int band, int fftLen)
    : shellDelay(std::max(1, fsKhz * 32)), subusedShell(std::max(0, band)), frmLen(std::max(0, fsKhz * 10)),
      pShell(new SHELL()), m_pfDelayLine(new float[shellDelay]()),
      m_pfLsLevel(new float[std::max(1, subusedShell)]())
{
    pShell->delayline = m_pfDelayLine.get();
    pShell->lslevel = m_pfLsLevel.get();
    pShell->gain = pShell->prevgain = pShell->variable_gain = 0.0f;
    pShell->writeIx = 0;
    // Reading starts one frame ahead of writing, so a slot is read 32 - 10 = 22 ms after it was
    // filled; at 16 kHz that is 512 - 160 = 352 samples.
    pShell->outIx = frmLen % shellDelay;
    pShell->rampIx = std::max(0, fftLen) % shellDelay;
    pShell->shellOn = true;
    pShell->lslevAdjust = 3.0f;
    pShell->noisegnAdjust = 1.6f;
    pShell->nlpgAdjust = 1.0f;
    pShell->varIncSpeed = 0.2f;
    pShell->varDecSpeed = 0.5f;
    pShell->debug = 0;
}

CShell::~CShell() = default;

void CShell::shell_input(const float* inputbuf)
{
    for (int i = 0; i < frmLen; ++i) {
        pShell->delayline[pShell->writeIx] = inputbuf[i];
        pShell->writeIx = (pShell->writeIx + 1) % shellDelay;
    }
}

float CShell::shell_process(const Aec_data* pNR, const float* pLs)
{
    shell_calcgain(pNR, pLs);
    shell_rampgain();
    return pShell->gain;
}

void CShell::shell_output(float* outBuf)
{
    for (int i = 0; i < frmLen; ++i) {
        outBuf[i] += pShell->gain * pShell->delayline[pShell->outIx];
        pShell->outIx = (pShell->outIx + 1) % shellDelay;
    }
}

float CShell::shell_lslevel(const float* pLs)
{
    float ls = 0.0f;
    for (int m = kFirstBin; m < subusedShell; ++m) {
        float& lev = pShell->lslevel[m];
        // For a steady input the level settles at 0.0625 / (1 - 0.875), half of |re| + |im|.
        lev = 0.875f * lev + 0.0625f * (std::fabs(pLs[2 * m]) + std::fabs(pLs[2 * m + 1]));
        ls += lev;
    }
    return std::max(ls, 0.0f);
}

void CShell::shell_calcgain(const Aec_data* p, const float* pLs)
{
    SHELL& s = *pShell;
    float T = 0.0f, B = 0.0f, Nz = 0.0f;
    for (int m = kFirstBin; m < subusedShell; ++m) {
        T += p->noisetotl ? p->noisetotl[m] : 0.0f;
        B += p->noisebef ? p->noisebef[m] : 0.0f;
        Nz += p->noise ? p->noise[m] * 1.2732395f : 0.0f;
    }
    const float Ls = shell_lslevel(pLs);
    // Reaches 1 while Nz is at most 0.3 of B (1.6 * (1 - 0.375) = 1) and 0 from 0.8 of B upward.
    float n = Clamp01(s.noisegnAdjust * (1.0f - 1.25f * Nz / (B + kTiny)));
    // q is 1 at -70 or lower and 0 at -60 or higher; -65 gives 0.5, a factor of about 0.71.
    const float q = Clamp01((-60.0f - p->Noiselevel) / 10.0f);
    n *= std::sqrt(q);
    const float pr = s.lslevAdjust * Ls / (T + kTiny);
    // Closes once three times the loudspeaker level reaches T.
    const float a = Clamp01((1.0f - pr) * 1.1f);
    // Far-end activity zeroes the target x in the same frame; afterwards the factor recovers as 1
    // - 0.92^n, about 0.57 after 10 frames.
    if (p->farVAD == 1)
        s.nlpgAdjust = 0.0f;
    else
        s.nlpgAdjust = s.nlpgAdjust * 0.92f + 0.08f;
    const float gnlp = std::min(s.nlpgAdjust * p->shellgain, 1.0f);
    const float x = std::max(gnlp * a * n, 0.0f);
    if (x >= s.variable_gain)
        s.variable_gain = (1.0f - s.varIncSpeed) * s.variable_gain + s.varIncSpeed * x;
    else
        s.variable_gain = (1.0f - s.varDecSpeed) * s.variable_gain + s.varDecSpeed * x;
    // While x stays 0 the offset pulls the state down to about -0.46. With x = 1 from there it
    // runs -0.24, -0.04, 0.13, so the gain opens in the third frame.
    s.variable_gain = std::min((s.variable_gain - 0.05f) * 1.1f, 1.33f);
    s.gain = s.shellOn ? Clamp01(s.variable_gain) : 0.0f;
}

void CShell::shell_rampgain()
{
    SHELL& s = *pShell;
    for (int i = 0; i < frmLen; ++i) {
        s.delayline[s.rampIx] *= s.prevgain + i * (s.gain - s.prevgain) / kRampDivisor;
        s.rampIx = (s.rampIx + 1) % shellDelay;
    }
    s.prevgain = s.gain;
}

// ---------------------------------------------------------------------------
// CLmtr

CLmtr::CLmtr(int fs, int frmLen)
    : tbuf(nullptr), pBuf(nullptr), pCircleBuf(nullptr), limiter_threshold(1.0f), oldsp(0.0f), limoldg(1.0f),
      lslimDelta(0.6f), lslimC(1.0f), lslimAdjust(1.0f), aerlInv(0.0f), lastGain(1.0f), m_LSLIM_ATT(0.0f),
      m_LSLIM_REL(fs > 0 ? 1.0f / (0.05f * fs) : 0.0f), m_FRAMESIZE(std::max(0, fs * frmLen / 1000)),
      m_LSLIM_DELAY(0), m_LSLIM_FRMNUM(50), m_LSLIM_CIRBUF(0), iw(0), ir(40), forceMonoCntr(500), limcount(0),
      m_nVAD(0)
{
    m_LSLIM_DELAY = m_FRAMESIZE / 2;
    m_LSLIM_ATT = m_LSLIM_DELAY > 0 ? 3.1415f / m_LSLIM_DELAY : 1.0f;
    m_LSLIM_CIRBUF = m_LSLIM_FRMNUM * m_FRAMESIZE;
    tbuf.reset(new float[2 * size_t(m_FRAMESIZE) + 1]());
    pBuf.reset(new float[size_t(m_LSLIM_DELAY) + 1]());
    pCircleBuf.reset(new float[size_t(m_LSLIM_CIRBUF) + 1]());
}

CLmtr::~CLmtr() = default;

void CLmtr::lslimiter(const float* in, float* out, Aec_data aec_data)
{
    // Reading before LmtUpdateBuf, with ir 40 slots ahead of iw in a ring of 50, yields a frame 10
    // calls old. Both indices advance together, which keeps that distance.
    LimiterProc(pCircleBuf.get() + size_t(ir) * m_FRAMESIZE, out, aec_data);
    LmtUpdateBuf(in);
}

void CLmtr::LmtUpdateBuf(const float* in)
{
    std::memcpy(pCircleBuf.get() + size_t(iw) * m_FRAMESIZE, in, sizeof(float) * m_FRAMESIZE);
    iw = (iw + 1) % m_LSLIM_FRMNUM;
    ir = (ir + 1) % m_LSLIM_FRMNUM;
}

void CLmtr::LimiterProc(const float* inbuf, float* outbuf, const Aec_data& aec_data)
{
    const int F = m_FRAMESIZE, H = m_LSLIM_DELAY;
    if (F <= 0)
        return;
    // A stronger echo path lowers the threshold: aerlInv = 2 gives 0.6 / 2 = 0.3, while below
    // about 0.67 the 0.89 ceiling applies.
    const float aerlThreshold = lslimC * lslimDelta * (aerlInv > 1e-35f ? 1.0f / aerlInv : 9.999999e34f);
    const float limthresh = std::min(aerlThreshold, limiter_threshold * lslimAdjust * 0.89f);
    const float r = m_LSLIM_REL;
    float* gains = tbuf.get() + F;
    for (int i = 0; i < F; ++i) {
        const float e = std::fabs(inbuf[i]);
        // A new peak is held for 5 * H samples, 2.5 frames, before it decays.
        if (e > oldsp) {
            oldsp = e;
            limcount = 5 * H;
        } else if (limcount > 0) {
            --limcount;
        } else {
            oldsp = (1.0f - r) * oldsp + r * e;
        }
        const float raw = oldsp > limthresh ? limthresh / oldsp : 1.0f;
        // Gain falls with the fast coefficient and recovers with the slow one, and is tracked even
        // while m_nVAD is 0.
        limoldg += (raw > limoldg ? r : m_LSLIM_ATT) * (raw - limoldg);
        if (m_nVAD > 0) {
            const float c = 1.0f - aec_data.DTD_gain;
            // With DTD_gain up to about 0.1 the gain stays at 0.8 or more; DTD_gain = 0.3 caps it
            // at 0.7.
            gains[i] = c >= 0.9f ? std::max(limoldg, 0.8f) : std::min(limoldg, c);
        } else {
            gains[i] = 1.0f;
        }
    }
    // Half a frame of look-ahead: the output lags its input by H samples.
    std::memcpy(tbuf.get(), outbuf, sizeof(float) * F);
    for (int i = 0; i < F; ++i) {
        const float x = gains[i] * (i < H ? pBuf[i] : tbuf[i - H]);
        outbuf[i] = std::min(limiter_threshold, std::max(-limiter_threshold, x));
    }
    std::memcpy(pBuf.get(), tbuf.get() + F - H, sizeof(float) * H);
    lastGain = gains[F - 1];
}

void CLmtr::InvAerl(float maxTap, int16_t VAD)
{
    // The count reaches 0 on the tenth inactive call, after which LimiterProc applies gain 1.
    m_nVAD = VAD > 0 ? 10 : std::max(m_nVAD - 1, 0);
    const float x = std::min(maxTap, 100.0f) - aerlInv;
    if (VAD == 1)
        aerlInv += (x > 0.0f ? 0.08f : 0.02f) * x;
    else
        aerlInv *= 0.9f;
}

} // namespace trvaqe

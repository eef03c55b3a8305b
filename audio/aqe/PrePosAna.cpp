// Frame conditioning: the DC estimate follows each frame's mean by 0.4 % and
// the offset subtracted ramps from the older estimate to the newer one across
// the frame; the high-pass is about -3 dB at 62 Hz at 16 kHz; pre-emphasis
// 2 * (x[n] - 0.8125 x[n-1]) and de-emphasis 0.5 x[n] + 0.8125 y[n-1] are
// exact inverses.
#include "audio/aqe/PrePosAna.h"

#include <algorithm>
#include <cstring>

namespace {

// The numerator is B0, B1, B0, and 2 * B0 + B1 is practically zero, so a constant input is
// cancelled.
const float kHpB0 = 0.98463833f;
const float kHpB1 = -1.9692767f;
const float kHpA1 = -1.9691578f;
const float kHpA2 = 0.9693956f;
const float kDcFollow = 0.004f;

}  // namespace

CPrePosAna::CPrePosAna(int Fs, float frame_ms, int chn)
    : m_nChn(std::max(0, chn)), m_nFRAMESIZE((int)((double)Fs * frame_ms / 1000.0))
{
    // The vectors get their size here once; PrePosAnaInit only fills them. The high-pass needs two
    // values per channel.
    m_fpHPBuf.assign(2 * (size_t)m_nChn, 0.0f);
    m_fpPrefiltState.assign(m_nChn, 0.0f);
    m_fpPostfiltState.assign(m_nChn, 0.0f);
    m_fpDCRemovPre.assign(m_nChn, 0.0f);
    m_fpDCRemov.assign(m_nChn, 0.0f);
    PrePosAnaInit();
}

CPrePosAna::~CPrePosAna() = default;

void CPrePosAna::PrePosAnaInit()
{
    SetFrameSize(m_nFRAMESIZE);
    m_fPrefiltercoeff = -0.8125f;
    m_fPrefiltergain = 2.0f;
    m_fPostfiltergain = 0.5f;
    m_fPostfiltercoeff = -0.8125f;
    std::fill(m_fpHPBuf.begin(), m_fpHPBuf.end(), 0.0f);
    std::fill(m_fpPrefiltState.begin(), m_fpPrefiltState.end(), 0.0f);
    std::fill(m_fpPostfiltState.begin(), m_fpPostfiltState.end(), 0.0f);
    std::fill(m_fpDCRemovPre.begin(), m_fpDCRemovPre.end(), 0.0f);
    std::fill(m_fpDCRemov.begin(), m_fpDCRemov.end(), 0.0f);
    m_nPreEnhance = 1;
}

void CPrePosAna::SetFrameSize(int n)
{
    m_nFRAMESIZE = std::max(0, n);
    // A frame size of 0 gets an inverse of 0, which avoids a division by zero; the sample loops
    // then do nothing.
    m_fInvFRAMESIZE = m_nFRAMESIZE > 0 ? 1.0f / (float)m_nFRAMESIZE : 0.0f;
}

void CPrePosAna::preprocess(float* inbuf, float* outbuf, int HP)
{
    if (!inbuf || !outbuf)
        return;
    for (int c = 0; c < m_nChn; c++) {
        float* in = inbuf + (size_t)c * m_nFRAMESIZE;
        float* out = outbuf + (size_t)c * m_nFRAMESIZE;
        // This changes the caller's input buffer even when outbuf is a different one.
        levelctrl_findLevelAndDcRemove(in, c);
        // Both buffers may be the same: the filter reads each sample before writing it, and the
        // copy is then skipped.
        if (HP == 1)
            noiredHPfilt(c, in, out);
        else if (out != in)
            std::memmove(out, in, sizeof(float) * m_nFRAMESIZE);
        if (m_nPreEnhance == 1)
            ecprefilt(out, c);
    }
}

void CPrePosAna::postpoecess(float* buf)
{
    if (buf && m_nPreEnhance == 1 && m_nChn > 0)
        ecpostfilt(buf, 0);
}

void CPrePosAna::levelctrl_findLevelAndDcRemove(float* pData, int ch)
{
    const float p = m_fpDCRemovPre[ch];
    const float d = m_fpDCRemov[ch];
    // With p = 0, d = 8 and 4 samples, step is 2 and the offsets subtracted are 2, 4, 6 and 8. The
    // next frame starts from 8, so there is no jump at the border.
    const float step = (d - p) * m_fInvFRAMESIZE;
    float sum = 0;
    for (int n = 0; n < m_nFRAMESIZE; n++) {
        // Summed before the subtraction, so the mean is that of the raw signal.
        sum += pData[n];
        pData[n] -= p + (float)(n + 1) * step;
    }
    const float mean = sum * m_fInvFRAMESIZE;
    m_fpDCRemovPre[ch] = d;
    m_fpDCRemov[ch] = d + kDcFollow * (mean - d);
}

void CPrePosAna::noiredHPfilt(int ch, const float* inbuf, float* outbuf)
{
    // Transposed direct form: s0 and s1 carry the history across frames.
    float s0 = m_fpHPBuf[2 * ch];
    float s1 = m_fpHPBuf[2 * ch + 1];
    for (int n = 0; n < m_nFRAMESIZE; n++) {
        const float x = inbuf[n];
        const float y = kHpB0 * x + s0;
        // The order matters: s0 needs the old s1, and both need the new y.
        s0 = kHpB1 * x - kHpA1 * y + s1;
        s1 = kHpB0 * x - kHpA2 * y;
        outbuf[n] = y;
    }
    m_fpHPBuf[2 * ch] = s0;
    m_fpHPBuf[2 * ch + 1] = s1;
}

void CPrePosAna::ecprefilt(float* buf, int ch)
{
    float prev = m_fpPrefiltState[ch];
    for (int n = 0; n < m_nFRAMESIZE; n++) {
        const float x = buf[n];
        buf[n] = m_fPrefiltergain * (x + m_fPrefiltercoeff * prev);
        // Keeps the unfiltered sample, as buf[n] is already overwritten. From a cleared state,
        // 100, 100 becomes 200, 37.5.
        prev = x;
    }
    m_fpPrefiltState[ch] = prev;
}

void CPrePosAna::ecpostfilt(float* buf, int ch)
{
    float prev = m_fpPostfiltState[ch];
    for (int n = 0; n < m_nFRAMESIZE; n++) {
        // The coefficient is negative, so this adds: 200, 37.5 gives 100, then 18.75 + 81.25 =
        // 100.
        prev = m_fPostfiltergain * buf[n] - m_fPostfiltercoeff * prev;
        buf[n] = prev;
    }
    m_fpPostfiltState[ch] = prev;
}

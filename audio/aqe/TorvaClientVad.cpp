// Six-band voice activity detection. Frames louder than a fixed energy are
// speech outright and leave the noise estimates alone; quieter ones are judged
// by the sum of squared band-to-noise ratios against a threshold that rises
// with the level and falls with the noise.
#include "audio/aqe/TorvaClientVad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

namespace {

// The three coefficients add up to almost 0, so a constant offset in the input is filtered out.
const float clientvad_hpi_zero_coefsTbl_vad[3] = {0.92724609375f, -1.8544941f, 0.9272469f};
const float clientvad_hpi_pole_coefsTbl_vad[3] = {1.0f, -1.906005859375f, 0.911376953125f};
const float clientvad_five_filter_para[2] = {0.670013f, 0.195007f};
const float clientvad_third_filter_para = 0.407806f;

const float kLoudEnergy = 6144000.0f;
const float kInitialLevel = 250.0f;
const float kMinBackground = 80.0f;
const float kMaxBackground = 31000.0f;
const unsigned int kTailFrames = 12;

// Which samples of the filter-bank output make up each band's level, and
// where the tail that is carried into the next frame begins.
struct Band {
    int start, step, count, tailFrom;
};
// The indices follow the interleaving that DivideSignalTo6Bank leaves behind: the four bands with
// step 8 come from the sum output of the first split, the two with step 4 from its difference
// output. The last index reached is 3 + 4 * 59 = 239, so the table has to change together with the
// frame length.
const Band kBandLayout[CTorvaClientVad::kBands] = {
    {0, 8, 30, 26}, {4, 8, 30, 26}, {2, 8, 30, 26}, {6, 8, 30, 26}, {1, 4, 60, 52}, {3, 4, 60, 52},
};

// Two-coefficient all-pass pair on B[p] and B[q], halved sum and difference.
void AllPassPair(float* B, int p, int q, float* m)
{
    // m carries the state of the two sections from one pair to the next, so pairs must arrive in
    // time order and each branch needs its own m.
    const float c1 = clientvad_five_filter_para[0];
    const float c2 = clientvad_five_filter_para[1];
    float t = B[p] - c1 * m[0];
    const float u1 = m[0] + c1 * t;
    m[0] = t;
    t = B[q] - c2 * m[1];
    const float u2 = m[1] + c2 * t;
    m[1] = t;
    B[p] = (u1 + u2) / 2;
    B[q] = (u1 - u2) / 2;
}

void AllPassSingle(float* B, int p, int q, float* m)
{
    const float c3 = clientvad_third_filter_para;
    const float t = B[q] - c3 * *m;
    const float u = *m + c3 * t;
    *m = t;
    // B[q] is written first because both results need the old B[p].
    B[q] = (B[p] - u) / 2;
    B[p] = (B[p] + u) / 2;
}

}  // namespace

extern "C" int CreateITorvaClientVad(ITorvaClientVad** ppVad, int nVADLevel)
{
    if (!ppVad)
        return 1;
    CTorvaClientVad* vad = new (std::nothrow) CTorvaClientVad();
    if (!vad)
        return 1;
    ITorvaClientVad* face = vad;
    // Reset puts the level back to 1, so the requested level must be set after it.
    face->Reset();
    face->SetVadLevel(nVADLevel);
    *ppVad = face;
    return 0;
}

extern "C" int DestroyITorvaClientVad(ITorvaClientVad* pVad)
{
    if (!pVad)
        return 1;
    delete pVad;
    return 0;
}

CTorvaClientVad::CTorvaClientVad()
{
    // Reset does not touch the three fields below. Decide recomputes the noise level and the
    // threshold before reading them.
    Reset();
    m_fCurrentNoiseLevel = 0;
    m_fVadThreshold = 0;
    m_nStat_count = 0;
}

CTorvaClientVad::~CTorvaClientVad() = default;

void CTorvaClientVad::Release()
{
    delete this;
}

void CTorvaClientVad::Reset()
{
    m_iFrameLen = kFrameLen;
    m_iVad_Flag = 0;
    m_fCurrentSpeechEnergy = 0;
    m_fCurrentSNR = 0;
    m_nLow_power_flag = 0;
    std::fill(std::begin(m_fDiviedBuff), std::end(m_fDiviedBuff), 0.0f);
    std::fill(std::begin(m_fComputedLevel), std::end(m_fComputedLevel), 0.0f);
    std::fill(std::begin(m_fSpeechBuffer), std::end(m_fSpeechBuffer), 0.0f);
    m_pCurrentSpeech = m_fSpeechBuffer + kFrameLen;
    // The energy window starts 60 samples before the current frame, so it covers the end of the
    // previous frame and leaves out the last 60 new samples.
    m_pSpeech = m_fSpeechBuffer + kFrameLen - 60;
    std::fill(std::begin(m_fBckr_est), std::end(m_fBckr_est), kInitialLevel);
    std::fill(std::begin(m_fAve_level), std::end(m_fAve_level), kInitialLevel);
    std::fill(std::begin(m_fOld_level), std::end(m_fOld_level), kInitialLevel);
    std::fill(std::begin(m_fSub_level), std::end(m_fSub_level), 0.0f);
    std::memset(m_fMem5, 0, sizeof(m_fMem5));
    std::fill(std::begin(m_fMem3), std::end(m_fMem3), 0.0f);
    m_iVadreg = 0;
    m_nBurst_count = 0;
    m_nHang_count = 0;
    m_uSpeech_vad_decision = 0;
    std::fill(std::begin(m_fHelpInMem), std::end(m_fHelpInMem), 0.0f);
    m_iVadLevel = 1;
}

void CTorvaClientVad::SetVadLevel(int nLevle)
{
    // Levels 0 to 3 are stored as 1 to 4, anything else as 1. A higher level makes speech harder
    // to detect: it raises the ratio threshold, its lower limit and the low-power limit.
    m_iVadLevel = (nLevle >= 0 && nLevle <= 3) ? nLevle + 1 : 1;
}

void CTorvaClientVad::ChangeShort2Float(const short* src, float* dst, int nLen)
{
    for (int i = nLen - 1; i >= 0; i--)
        dst[i] = (float)src[i];
}

int CTorvaClientVad::Vad_Process(const short* src, int srclen)
{
    // A null source counts as a frame of silence, a short one is padded with zeros and samples
    // beyond kFrameLen are ignored. The detector's state advances in each case.
    const int n = src ? std::max(0, std::min(srclen, kFrameLen)) : 0;
    ChangeShort2Float(src, m_pCurrentSpeech, n);
    std::fill(m_pCurrentSpeech + n, m_pCurrentSpeech + kFrameLen, 0.0f);
    return Decide();
}

int CTorvaClientVad::Vad_Process(const float* src, int srclen)
{
    const int n = src ? std::max(0, std::min(srclen, kFrameLen)) : 0;
    std::copy(src, src + n, m_pCurrentSpeech);
    std::fill(m_pCurrentSpeech + n, m_pCurrentSpeech + kFrameLen, 0.0f);
    return Decide();
}

int CTorvaClientVad::Decide()
{
    HelpIn();
    m_fCurrentSpeechEnergy = ComputeEnergy();
    DivideSignalTo6Bank();
    ComputeLevel();

    // With all six bands at their background level the result is 6 * 85.33 = 512. At level 1 and a
    // noise level of 250 the threshold is 800 - 14.3 = 785.7, so that frame is not speech, while
    // bands at 1.5 times the background give 1152 and pass. The estimates never fall below 80, so
    // the division is defined.
    float snr = 0;
    float background = 0;
    for (int k = 0; k < kBands; k++) {
        const float r = m_fComputedLevel[k] / m_fBckr_est[k];
        snr += r * r;
        background += m_fBckr_est[k];
    }
    m_fCurrentSNR = 85.33335f * snr;
    m_fCurrentNoiseLevel = 0.166667f * background;

    const float L = (float)m_iVadLevel;
    m_fVadThreshold = 600.0f + 200.0f * L - 0.0571429f * m_fCurrentNoiseLevel;
    if (400.0f + 100.0f * L > m_fVadThreshold)
        m_fVadThreshold = 400.0f + 100.0f * L;

    // Bit 14 stands for this frame and each lower bit for one frame earlier. The masks 0x7800 and
    // 0x7F80 used later therefore cover the last 4 and the last 8 frames.
    m_iVadreg >>= 1;
    if (m_fCurrentSNR > m_fVadThreshold)
        m_iVadreg |= 0x4000;
    m_nLow_power_flag = (L * L * 24000.0f > m_fCurrentSpeechEnergy) ? 1 : 0;

    int decision = 1;
    if (!(m_fCurrentSpeechEnergy > kLoudEnergy)) {
        UpdateNoiseEstimation();
        decision = FinalDecision();
    }

    // The filtered frame becomes the history for the next energy window, so the copy must follow
    // ComputeEnergy, and loud frames need it too.
    std::memcpy(m_fSpeechBuffer, m_pCurrentSpeech, sizeof(float) * kFrameLen);

    // Speech goes on for a few frames after the last frame decided as speech.
    if (decision) {
        m_uSpeech_vad_decision = 0;
    } else if (++m_uSpeech_vad_decision == 0) {
        m_uSpeech_vad_decision = kTailFrames + 1;
    }
    // The counter is 0 after Reset, so the first 12 frames are reported as speech even when they
    // are silent. On wrapping it restarts at 13, which keeps a long silence from turning into
    // speech.
    if (m_uSpeech_vad_decision <= kTailFrames)
        decision = 1;
    m_iVad_Flag = decision;
    return decision;
}

void CTorvaClientVad::HelpIn()
{
    const float b0 = clientvad_hpi_zero_coefsTbl_vad[0];
    const float b1 = clientvad_hpi_zero_coefsTbl_vad[1];
    const float b2 = clientvad_hpi_zero_coefsTbl_vad[2];
    const float a1 = clientvad_hpi_pole_coefsTbl_vad[1];
    const float a2 = clientvad_hpi_pole_coefsTbl_vad[2];
    float x1 = m_fHelpInMem[0], x2 = m_fHelpInMem[1], y1 = m_fHelpInMem[2], y2 = m_fHelpInMem[3];
    float* x = m_pCurrentSpeech;
    for (int n = 0; n < kFrameLen; n++) {
        const float in = x[n];
        const float y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        x[n] = y;
    }
    m_fHelpInMem[0] = x1;
    m_fHelpInMem[1] = x2;
    m_fHelpInMem[2] = y1;
    m_fHelpInMem[3] = y2;
}

float CTorvaClientVad::ComputeEnergy() const
{
    float s[4] = {0, 0, 0, 0};
    for (int n = 0; n < kFrameLen; n += 4) {
        for (int i = 0; i < 4; i++)
            s[i] += m_pSpeech[n + i] * m_pSpeech[n + i];
    }
    return s[0] + s[1] + s[2] + s[3];
}

void CTorvaClientVad::DivideSignalTo6Bank()
{
    const float c1 = clientvad_five_filter_para[0];
    const float c2 = clientvad_five_filter_para[1];
    const float* x = m_pCurrentSpeech;
    float* B = m_fDiviedBuff;
    float s0 = m_fMem5[0][0], s1 = m_fMem5[0][1];
    // Each pass runs two steps of both all-pass sections, with t0 and t1 as the state between
    // them. Sums land on even indices and differences on odd ones, so the next stage pairs entries
    // two apart.
    for (int i = 0; i < kFrameLen / 4; i++) {
        const float t0 = x[4 * i] / 4 - c1 * s0;
        float u1 = s0 + c1 * t0;
        const float t1 = x[4 * i + 1] / 4 - c2 * s1;
        float u2 = s1 + c2 * t1;
        B[4 * i] = u1 + u2;
        B[4 * i + 1] = u1 - u2;
        s0 = x[4 * i + 2] / 4 - c1 * t0;
        u1 = t0 + c1 * s0;
        s1 = x[4 * i + 3] / 4 - c2 * t1;
        u2 = t1 + c2 * s1;
        B[4 * i + 2] = u1 + u2;
        B[4 * i + 3] = u1 - u2;
    }
    m_fMem5[0][0] = s0;
    m_fMem5[0][1] = s1;
    for (int j = 0; j < kFrameLen / 4; j++) {
        AllPassPair(B, 4 * j, 4 * j + 2, m_fMem5[1]);
        AllPassPair(B, 4 * j + 1, 4 * j + 3, m_fMem5[2]);
    }
    for (int k = 0; k < kFrameLen / 8; k++) {
        AllPassSingle(B, 8 * k, 8 * k + 4, &m_fMem3[0]);
        AllPassSingle(B, 8 * k + 2, 8 * k + 6, &m_fMem3[1]);
    }
}

void CTorvaClientVad::ComputeLevel()
{
    for (int k = kBands - 1; k >= 0; k--) {
        const Band& b = kBandLayout[k];
        double body = 0, tail = 0;
        for (int i = 0; i < b.count; i++) {
            const double v = std::fabs(m_fDiviedBuff[b.start + b.step * i]);
            (i >= b.tailFrom ? tail : body) += v;
        }
        // The doubled tail counts in this frame and, through m_fSub_level, again in the next. For
        // a band of 30 samples of magnitude 1, body is 26 and tail 4: T is 8, S is 8 + 8 + 52 = 68
        // and the level 136.
        const double T = 2 * tail;
        const double S = m_fSub_level[k] + T + 2 * body;
        m_fSub_level[k] = (float)T;
        m_fComputedLevel[k] = (float)(2 * S);
    }
}

void CTorvaClientVad::UpdateNoiseEstimation()
{
    const bool thisFrame = (m_iVadreg & 0x4000) != 0;
    if ((m_iVadreg & 0x7F80) == 0) {
        m_nStat_count = 20;
    } else {
        // Measures how far the bands are from their running average, before that average is
        // updated. Equal levels give 6 * 64 = 384; a sum above 1500, a mean ratio of about 3.9,
        // restarts the count. The floor of 184 keeps small changes in quiet bands from looking
        // large.
        float statRat = 0;
        for (int k = 0; k < kBands; k++) {
            float num = std::max(m_fComputedLevel[k], m_fAve_level[k]);
            float den = std::min(m_fComputedLevel[k], m_fAve_level[k]);
            num = std::max(num, 184.0f);
            den = std::max(den, 184.0f);
            statRat += 64.0f * num / den;
        }
        if (statRat > 1500.0f)
            m_nStat_count = 20;
        else if (thisFrame && m_nStat_count != 0)
            m_nStat_count--;
    }

    const float alpha = (m_nStat_count == 20) ? 1.0f : (!thisFrame ? 0.5f : 0.1f);
    for (int k = 0; k < kBands; k++)
        m_fAve_level[k] += alpha * (m_fComputedLevel[k] - m_fAve_level[k]);

    // The background follows freely after four frames below the threshold. During detected speech
    // it can only fall, until 20 steady detections have brought the count to 0; then it rises
    // slowly, so a constant noise taken for speech is gradually absorbed.
    float up, down;
    if ((m_iVadreg & 0x7800) == 0) {
        up = 0.05f;
        down = 0.064f;
    } else if (m_nStat_count == 0) {
        up = 0.015f;
        down = 0.057f;
    } else {
        up = 0.0f;
        down = 0.05f;
    }
    for (int k = 0; k < kBands; k++) {
        // Uses the level stored by the previous update, so the onset of speech does not enter the
        // background in its own frame. An estimate of 250 and an old level of 450 give 260 at a
        // rate of 0.05.
        const float d = m_fOld_level[k] - m_fBckr_est[k];
        if (d < 0)
            m_fBckr_est[k] = std::max(m_fBckr_est[k] + down * d, kMinBackground);
        else
            m_fBckr_est[k] = std::min(m_fBckr_est[k] + up * d, kMaxBackground);
        m_fOld_level[k] = m_fComputedLevel[k];
    }
}

int CTorvaClientVad::FinalDecision()
{
    // In noise, 4 detections in a row earn 7 more speech frames; otherwise 5 earn 4. A low-power
    // frame cancels both counts at once. Decide adds its own 12 frames after these, so a burst in
    // noise can last 19 frames beyond its end.
    const bool noisy = m_fCurrentNoiseLevel > 125.0f;
    const short burstLen = noisy ? 4 : 5;
    const short hangLen = noisy ? 7 : 4;
    if (m_nLow_power_flag) {
        m_nBurst_count = 0;
        m_nHang_count = 0;
        return 0;
    }
    if (m_iVadreg & 0x4000) {
        if (m_nBurst_count < 0x7FFF)
            m_nBurst_count++;
        if (m_nBurst_count >= burstLen)
            m_nHang_count = hangLen;
        return 1;
    }
    m_nBurst_count = 0;
    if (m_nHang_count > 0) {
        m_nHang_count--;
        return 1;
    }
    return 0;
}

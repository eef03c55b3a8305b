/*
 * Decides for each far-end spectrum whether it holds speech and, separately, judges from power
 * figures whether echo remains. Aec_vad fills the band levels with VadBank, lets judge_vad compare
 * them with the tracked background, and updates the speech level last, so the threshold rests on
 * estimates from earlier frames. The raw decisions shift through vadreg, newest at bit 14, and
 * that history steers both the background tracking and the hangover. CTrvAecQI shares no state
 * with the detector and keeps a ring of its latest measurements.
 */
#include "AecVad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trvaqe {

constexpr int CAecVad::kBands;
constexpr int CTrvAecQI::kCount;

namespace {

// Exclusive upper bin of each band. A band starts where the one before it ends, so the second
// covers bins 4 to 6; the edges must rise.
const int16_t kBandEdges[12] = {4, 7, 11, 14, 20, 27, 33, 39, 52, 72, 104, 128};
const float kPowerLow = 1280000.0f;
const float kMinSpeech = 129.15f;

} // namespace

CAecVad::CAecVad(int len)
    : prev_pow_sum(0), m_FRAME_LEN(len), sp_max(0), speech_level(0), burst_count(0), hang_count(0),
      stat_count(0), sp_est_cnt(0), sp_max_cnt(0), errSt(len <= 0 ? 1 : 0), vadreg(0)
{
    Aec_vad_reset(kBandEdges);
}

// s supplies twelve rising band edges, or null selects the built-in ones. errSt is left alone, so
// a detector built with a bad length keeps refusing after a reset.
void CAecVad::Aec_vad_reset(const int16_t* s)
{
    speech_level = 2050.0f;
    prev_pow_sum = 0.0;
    burst_count = hang_count = stat_count = sp_est_cnt = sp_max_cnt = 0;
    vadreg = 0;
    sp_max = 0.0f;
    for (int i = 0; i < kBands; ++i) {
        bckr_est[i] = ave_level[i] = old_level[i] = 150.0f;
        level[i] = 0.0f;
        grpBand[i] = s ? s[i] : kBandEdges[i];
    }
}

void CAecVad::VadBank(const float* band)
{
    const int bins = m_FRAME_LEN / 2;
    int start = 0;
    for (int i = 0; i < kBands; ++i) {
        // Edges are cut to the spectrum, so bands beyond the end of a short one are empty and get
        // level 0.
        const int end = std::min<int>(grpBand[i], bins);
        float sum = 0.0f;
        for (int j = start; j < end; ++j)
            sum += std::sqrt(band[2 * j] * band[2 * j] + band[2 * j + 1] * band[2 * j + 1]);
        level[i] = 32767.0f * sum;
        start = std::max(start, end);
    }
}

// Tracks how steady the sound is. stat_count restarts at 20 after eight frames without a speech
// flag, or on a marked change, and counts down in flagged frames; at 0, estmt_noise lets even
// flagged sound raise the background.
void CAecVad::update_cntl()
{
    if ((vadreg & 0x7F80) == 0) {
        stat_count = 20;
    } else {
        float stat_rat = 0.0f;
        for (int i = 0; i < kBands; ++i) {
            // Both levels are floored at 184, which hides changes between faint levels. A steady
            // band adds 64, so twelve give at least 768, and the limit of 1000 is a mean ratio of
            // about 1.3.
            const float a = std::max(level[i], 184.0f), b = std::max(ave_level[i], 184.0f);
            stat_rat += 64.0f * std::max(a, b) / std::min(a, b);
        }
        if (stat_rat > 1000.0f)
            stat_count = 20;
        else if ((vadreg & 0x4000) && stat_count > 0)
            --stat_count;
    }
    // At 20 the average jumps straight to the present levels, so the next comparison is made
    // against them.
    const float alpha = stat_count == 20 ? 1.0f : ((vadreg & 0x4000) ? 0.1f : 0.5f);
    for (int i = 0; i < kBands; ++i)
        ave_level[i] += alpha * (level[i] - ave_level[i]);
}

void CAecVad::estmt_noise()
{
    update_cntl();
    float up, down, step;
    if ((vadreg & 0x7800) == 0) {
        up = 0.05f; down = 0.064f; step = 2.0f;
    } else if (stat_count == 0) {
        up = 0.015f; down = 0.057f; step = 2.0f;
    } else {
        // During changing sound with a recent flag the background may fall but not rise, which
        // keeps speech out of it.
        up = 0.0f; down = 0.05f; step = 0.0f;
    }
    for (int i = 0; i < kBands; ++i) {
        // The previous frame's level is used, one frame late. With background 150 and old level
        // 1150 the unflagged case gives 150 + 50 + 2 = 202. The floor of 40 keeps the division in
        // judge_vad away from zero.
        const float d = old_level[i] - bckr_est[i];
        if (bckr_est[i] > old_level[i])
            bckr_est[i] = std::max(40.0f, bckr_est[i] + down * d - 2.0f);
        else
            bckr_est[i] = std::min(20000.0f, bckr_est[i] + up * d + step);
        old_level[i] = level[i];
    }
}

int16_t CAecVad::insert_hangover(float power, float vad_thr)
{
    if (power < kPowerLow) {
        burst_count = 0;
        hang_count = 0;
        // For weak frames the hangover is dropped, and the answer is whether one of the last
        // eleven raw decisions was set.
        return (vadreg >> 4) != 0 ? 1 : 0;
    }
    // A low threshold asks for a short burst and grants a long tail: 204.8 needs 3 frames and
    // gives 12, while 768 needs 8 and gives 2.
    const int hang_len = std::max(2, static_cast<int>((vad_thr - 217.6f) * -0.03396739f - 0.5f) + 12);
    const int burst_len = static_cast<int>((vad_thr - 768.0f) * 0.009084302f - 0.5f) + 8;
    if (vadreg & 0x4000) {
        if (burst_count < 32767)
            ++burst_count;
        if (burst_count >= burst_len)
            hang_count = static_cast<int16_t>(hang_len);
        return 1;
    }
    burst_count = 0;
    if (hang_count > 0) {
        --hang_count;
        return 1;
    }
    return 0;
}

int16_t CAecVad::judge_vad(double pow_sum)
{
    double snr_sum = 0.0;
    for (int i = 0; i < kBands; ++i) {
        const float r = level[i] / bckr_est[i];
        snr_sum += double(r) * r;
    }
    float noise_level = 0.0f;
    for (int i = 1; i < kBands; ++i)
        noise_level += bckr_est[i];
    noise_level /= 16.0f;
    float temp = noise_level * 0.125f * 8.0f;
    if (temp > speech_level) {
        speech_level = temp;
        temp -= 1e-8f;
    }
    const float two31 = 2147483648.0f;
    // The 2^31 cancels against 31744 = 31 * 1024, so thr_noise is 768 - 47.1 * log2(noise_level)
    // and falls as the background grows. With all bands at 150, noise_level is 103.1 and thr_noise
    // about 453.
    const float ilog2_noise = -1024.0f * std::log2(noise_level / two31);
    const float diff = speech_level - temp;
    // A difference of zero has no logarithm; infinity marks that case and selects -96 below.
    const float ilog2_speech = diff > 0.0f ? -1024.0f * std::log2(diff / two31) : INFINITY;
    const float thr_noise = (ilog2_noise - 31744.0f) * 0.046027765f + 768.0f;
    float thr_speech = std::isinf(ilog2_speech) ? -96.0f : (ilog2_speech - 22527.0f) * -0.040894568f - 96.0f;
    thr_speech = std::min(96.0f, std::max(-96.0f, thr_speech));
    const float vad_thr = std::max(204.8f, thr_noise + thr_speech);
    // The mask frees bit 14 for the new decision and keeps bit 15 clear, so vadreg holds 15 frames
    // and stays non-negative.
    vadreg = static_cast<int16_t>((vadreg >> 1) & 0x3FFF);
    if (snr_sum > vad_thr * 12.0f / 128.0f)
        vadreg = static_cast<int16_t>(vadreg | 0x4000);
    // Must follow both steps above: the SNR sum needs the old background, and the tracking reads
    // the newest decision.
    estmt_noise();
    return insert_hangover(static_cast<float>(pow_sum), vad_thr);
}

void CAecVad::estmt_speech(float in_level)
{
    // The difference counts the frames of this window that were not loud speech. After 56 of them
    // the peak is discarded, so scattered loud frames do not move the speech level.
    if (sp_est_cnt - sp_max_cnt >= 56) {
        sp_est_cnt = 0;
        sp_max = 0.0f;
        sp_max_cnt = 0;
    }
    ++sp_est_cnt;
    if (((vadreg & 0x4000) || in_level > speech_level) && in_level > kMinSpeech) {
        sp_max = std::max(sp_max, in_level);
        if (++sp_max_cnt >= 25) {
            // A peak of 6000 gives m = 3000 and moves a speech level of 2050 by 15% of the gap, to
            // 2192.5.
            const float m = sp_max * 0.5f;
            if (m > 410.0f)
                speech_level += 0.15f * (m - speech_level);
            sp_max = 0.0f;
            sp_max_cnt = 0;
            sp_est_cnt = 0;
        }
    }
}

int16_t CAecVad::Aec_vad(const float* in_buf, const float* band)
{
    if (errSt)
        return -1;
    if (!in_buf || !band)
        return -2;
    double e = 0.0;
    for (int i = 2; i < m_FRAME_LEN; ++i)
        e += double(band[i]) * band[i];
    const double scaled = e * 274877906944.0; // 2^38
    // The power spans this frame and the one before it; bin 0 was left out of the sum.
    const double pow_sum = prev_pow_sum + scaled;
    prev_pow_sum = scaled;
    VadBank(band);
    const int16_t r = judge_vad(pow_sum);
    float sum = 0.0f;
    for (int i = 1; i < kBands; ++i)
        sum += level[i];
    estmt_speech(sum * 0.0625f);
    return r;
}

CTrvAecQI::CTrvAecQI() : m_iPos(0), m_iLastUpdate(0)
{
    std::memset(m_iAecEchoQI, 0, sizeof(m_iAecEchoQI));
    std::memset(m_fAecFePwr, 0, sizeof(m_fAecFePwr));
    std::memset(m_fAecEoPwr, 0, sizeof(m_fAecEoPwr));
    std::memset(m_fAecOuPwr, 0, sizeof(m_fAecOuPwr));
    std::memset(m_fAecErl, 0, sizeof(m_fAecErl));
    std::memset(m_fAecErle, 0, sizeof(m_fAecErle));
}

int CTrvAecQI::DoAecQI(float pe, float po, float pf)
{
    // The small constants keep the logarithms finite when a power is zero.
    const float erl = static_cast<float>(10.0 * std::log((double(pf) + 1e-7) / (double(pe) + 1e-7)));
    const float erle = static_cast<float>(10.0 * std::log((double(pe) + 1e-7) / (double(po) + 1e-7)));
    const int flag = (erle > 0.0f && erle < 10.0f && erl > 0.0f && pf > 1.0f) ? 1 : 0;
    m_iAecEchoQI[m_iPos] = flag;
    m_fAecFePwr[m_iPos] = pf;
    m_fAecEoPwr[m_iPos] = pe;
    m_fAecOuPwr[m_iPos] = po;
    m_fAecErl[m_iPos] = erl;
    m_fAecErle[m_iPos] = erle;
    // Runs after the slot is written, so the newest measurement counts and the oldest is already
    // gone.
    const int result = UpdateAecQI();
    m_iPos = (m_iPos + 1) % kCount;
    return result;
}

int CTrvAecQI::UpdateAecQI() const
{
    int s = 0;
    for (int i = 0; i < kCount; ++i)
        s += m_iAecEchoQI[i];
    // Echo is judged present from six flagged measurements of ten.
    return s > 5 ? AE_ECHO_PRESENT_WEAK : AE_ECHO_NOEXIST;
}

namespace {

// Divides by ten even before the ring has filled: a single measurement of 50 after construction
// reads as 5.
float Mean10(const float* v)
{
    float s = 0.0f;
    for (int i = 0; i < 10; ++i)
        s += v[i];
    return s / 10.0f;
}

} // namespace

float CTrvAecQI::GetAecFePwr() const { return Mean10(m_fAecFePwr); }
float CTrvAecQI::GetAecEoPwr() const { return Mean10(m_fAecEoPwr); }
float CTrvAecQI::GetAecOuPwr() const { return Mean10(m_fAecOuPwr); }

} // namespace trvaqe

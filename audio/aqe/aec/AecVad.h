// Two small detectors of the echo canceller: CAecVad decides per 10 ms frame
// whether the far end carries speech (band energies of the far-end spectrum,
// background and speech level tracking, an SNR sum against an adaptive
// threshold, burst and hangover counting, after the AMR-WB detector), and
// CTrvAecQI judges from the canceller's power statistics over the last ten
// measurements whether echo remains.
#pragma once

#include <cstdint>

#include "AecData.h"

namespace trvaqe {

enum
{
    AE_ECHO_PRESENT_STRONG = 2 // never produced
};

class CAecVad
{
public:
    // len: floats of a spectrum (the transform length L).
    explicit CAecVad(int len);

    void Aec_vad_reset(const int16_t* s);
    // 1 speech, 0 none, -1 constructed with a bad length, -2 in_buf null.
    // band: the far-end spectrum (L floats, bins interleaved); in_buf is only
    // checked.
    int16_t Aec_vad(const float* in_buf, const float* band);

    float GetBackgroundLevel(int band) const { return band >= 0 && band < kBands ? bckr_est[band] : 0.0f; }
    float GetSpeechLevel() const { return speech_level; }
    int GetHangoverLeft() const { return hang_count; }
    int GetBurstCount() const { return burst_count; }

private:
    static constexpr int kBands = 12;

    void VadBank(const float* band);
    int16_t judge_vad(double pow_sum);
    void estmt_noise();
    void update_cntl();
    int16_t insert_hangover(float power, float vad_thr);
    void estmt_speech(float in_level);

    float bckr_est[kBands];
    float ave_level[kBands];
    float old_level[kBands];
    float level[kBands];
    int16_t grpBand[kBands];
    double prev_pow_sum;
    int32_t m_FRAME_LEN;
    float sp_max;
    float speech_level;
    int16_t burst_count;
    int16_t hang_count;
    int16_t stat_count;
    int16_t sp_est_cnt;
    int16_t sp_max_cnt;
    int16_t errSt;
    int16_t vadreg;
};

class CTrvAecQI
{
public:
    CTrvAecQI();
    virtual ~CTrvAecQI() = default;

    // One measurement: removed-signal, output and far-end power; returns the
    // decision over the last ten (AE_ECHO_NOEXIST or AE_ECHO_PRESENT_WEAK).
    int DoAecQI(float pe, float po, float pf);
    int UpdateAecQI() const;
    float GetAecFePwr() const;
    float GetAecEoPwr() const;
    float GetAecOuPwr() const;

private:
    static constexpr int kCount = 10;

    int32_t m_iPos;
    int32_t m_iLastUpdate;
    int32_t m_iAecEchoQI[kCount];
    float m_fAecFePwr[kCount];
    float m_fAecEoPwr[kCount];
    float m_fAecOuPwr[kCount];
    float m_fAecErl[kCount];
    float m_fAecErle[kCount];
};

} // namespace trvaqe

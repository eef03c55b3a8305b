// Records shared by the parts of the sub-band echo canceller: the per-frame
// record through which the frame pipeline hands buffers, switches and
// decisions to its components, and the quality record handed back to the
// echo-canceller module after each call.
#pragma once

#include <cstdint>

namespace trvaqe {

enum
{
    AE_ECHO_NOEXIST = 0,
    AE_ECHO_PRESENT_WEAK = 1
};

typedef struct aecdata
{
    float* mic_fft = nullptr;     // microphone spectrum
    int32_t len_fft = 0;          // transform length L
    float* est_fft = nullptr;     // echo estimate spectrum
    float* err_fft = nullptr;     // residual spectrum
    float* ref_fft = nullptr;     // delayed far-end spectrum of the frame
    const float* maxsubtaps = nullptr; // largest squared tap per sub-band
    int32_t len_subband = 0;      // sub-bands of the adaptive filter
    float maxtaps = 0.0f;         // unused
    float* gain = nullptr;        // post-filter gain per bin
    int32_t gainlen = 0;          // L / 2
    int32_t offset = 0;
    bool* AECon = nullptr;        // the canceller's on/off switch
    const float* noise = nullptr; // noise spectrum estimate
    float* noisebef = nullptr;    // smoothed microphone power per bin
    float* noisetotl = nullptr;   // smoothed residual power per bin
    float shellgain = 0.0f;       // current shell gain
    float Noiselevel = 0.0f;      // noise power before noise reduction, dB
    int32_t farVAD = 0;           // far-end voice activity (0 or 1)
    float DTD_corr = 0.0f;        // larger result of the double-talk detectors
    float DTD_gain = 0.0f;        // double-talk gain 0..1
    float far_pwr = 0.0f;         // smoothed far-end power
} Aec_data;

struct Aec_outinfo
{
    int32_t echo_flag = 0;        // far-end activity while echo is present
    int32_t echo_indicator = AE_ECHO_NOEXIST;
    float noise_pwr = 0.0f;
    float speech_probability = 0.0f;
    float proi_SNR = 0.0f;
    float noise_pwr_bef = 0.0f;
};

} // namespace trvaqe

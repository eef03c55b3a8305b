// Level, silence and saturation measures of float PCM blocks for the signal
// analysis modules, with the microphone input's DC removal and high-pass
// filtering. Samples are floats on the 16-bit scale.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/aqe/PrePosAna.h"

// The measures of one analyser; its owner zeroes it before the first
// initialisation. Fields the analyser never computes are reported by the
// module or read by the analogue gain control.
struct CTRVSignalAnalysisstruct
{
    float SNR;
    float PowerLevel;  // dB of the last analysed 10 ms frame, -90 without energy
    float sub_PowerLevel[5];
    float NoiseLeve;
    float energy;
    float energy_pre;
    float sub_energy[5];
    int16_t VADflag;
    int16_t Zeroflag;       // every analysed frame below -80 dB
    int16_t Overflowflags;  // at least one analysed frame saturated
    int16_t peak_max;
    float noise_before;
    float sub_noise[5];
    float noise_pre;
    float audio;
    float audio_pre;
    float sub_audio[5];
    float audioLevel;
    float sub_audioLevel[5];
    float audioLevel_temp;
    float sub_audioLevel_temp;
    float power;
    float power_all;
    int32_t frame_count;
    float sub_frame_count;
    int32_t frame_count_all;
    float sub_frame_count_all;
    float peak[5];
    float peak_increase;
    float peak_decrease;
    int32_t fs;  // the rate the analysis works at
    int32_t echo_flag;
    float speech_probablilty;
};

class CTRVSignalAnalysis
{
public:
    CTRVSignalAnalysis();
    ~CTRVSignalAnalysis();
    CTRVSignalAnalysis(const CTRVSignalAnalysis&) = delete;
    CTRVSignalAnalysis& operator=(const CTRVSignalAnalysis&) = delete;

    // Clears the record's measures, sets its rate and creates the
    // pre-processor for 10 ms frames at that rate.
    void InitializeSignalAnalysis(CTRVSignalAnalysisstruct* signalanalysis, int sample);
    // Measures a block frame by frame (at most 5 frames of fs / 100 samples),
    // DC-corrects data in place and writes the high-pass filtered block to
    // out_data, pre-emphasised when process_enable is 1. 0, or -1 with
    // nothing changed.
    int SignalAnalysis(uint16_t length, float* data, float* out_data, CTRVSignalAnalysisstruct* signalanalysis,
                       int process_enable);
    // Smoothed level in hundredths of a dB: fast rise, slow fall.
    float ComputePowerLevel(const float* pdata, uint16_t length);
    // Mean square of a frame relative to full scale; -12800 for no frame.
    static float ComputePowerEnergy(const float* pSrcData, int len);
    static int16_t Zero_flag(float powerlevel);
    // 1 when more than 8 % of the frame's weighted samples are near full
    // scale; also counts the current run of such samples.
    int16_t Overflow(const float* data, uint16_t length);

private:
    static const int kBufferSamples = 1440;  // 30 ms at 48 kHz

    std::unique_ptr<CPrePosAna> pre_process;
    float delayLine[2];
    // Voice-activity state of an earlier detector, kept at 0.
    [[maybe_unused]] float vadfilter;
    [[maybe_unused]] float vad_s;
    [[maybe_unused]] float vad_n;
    [[maybe_unused]] float vad_tn;
    [[maybe_unused]] int16_t vad_pre;
    std::unique_ptr<float[]> datafloat;
    std::unique_ptr<float[]> outbuf;
    int32_t m_bufferSize;  // kBufferSamples when both scratch arrays exist
    float m_energyLong;
    std::unique_ptr<float[]> m_pfdata;  // ComputePowerLevel's copy of the samples
    int32_t m_fdatalen;                 // its capacity, 0 without one
    uint16_t Overflow_count;
};

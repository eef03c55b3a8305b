// Analogue gain control: decides how far the microphone's own volume
// (0 to 65535) should move, from 10 ms frames of float PCM and the block's
// analysis record. Digital silence raises a low volume, saturation lowers it
// and holds increases for 1000 frames, and a slow speech rule judges the
// largest frame peak of the last 2 s to start a decrease or an increase
// phase of at most 1.7 dB. Steps of ten calls are gathered into one report.
#pragma once

#include <cstdint>

#include "audio/aqe/TRVSignalAnalysis.h"

struct CTRVAnalogAGCstruct
{
    int16_t Overflowflagpre;
    int16_t Overflowflag_count;
    int16_t vad_count;
    int32_t volume_min_speech;
    int32_t volume_max_speech;
    int32_t frame_count;
    int32_t peak_count;
    float peak_avg;
    float peak_max;
    float peak_table[300];
    int32_t fs;
    uint32_t cur_volume;
    int32_t pre_vad;
    int32_t pre_vad_count;
    int32_t flag_increase;
    int32_t flag_decrease;
    int32_t set_count;
    int32_t all_adjustLevel;
    int32_t increase_adjust_count;
    int32_t decrease_adjust_count;
    int32_t volume_history;
};

class CTRVAnalogAGC
{
public:
    CTRVAnalogAGC(unsigned long micLevel, int sample);

    // The volume the owner read from the system; returns it, at most 65535.
    unsigned long SetCurtMicLev(unsigned long micLevel);
    // Runs the rules over length samples and writes the gathered step to
    // *AdjustLevel (0 on nine calls of ten). 0, or -1 without a step.
    int AnalogAGC(CTRVSignalAnalysisstruct* signalanalysis, int* AdjustLevel, unsigned short length, float* indata);

    static float ComputePowerEnergy(const float* pSrcData, int len);
    static float Computepeak(const float* pSrcData, int len);

    int32_t m_micLevel;
    CTRVAnalogAGCstruct analogagc;
    float vad_n;
    float vad_tn;
    int16_t vad_pre;

private:
    int16_t VADprocess_frame(float energy);
    int AnalogAGC_lowlevel();
    int AnalogAGC_overflow();
    void AnalogAGC_peak(float peak);
    void AnalogAGC_energy_adjust(int16_t vad);
    int AnalogAGC_slowadjust();
};

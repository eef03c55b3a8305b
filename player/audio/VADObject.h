// Energy voice activity detector of 8 kHz 16-bit frames: a tracker of the
// first difference's power, a noise floor that follows its minimum down at
// once and creeps up by 1 dB a second, and a 2000-sample hangover; also the
// smoothed level 0 to 9 of a 240-sample frame.
#pragma once

#include <cstdint>

class CVADObject
{
public:
    CVADObject() = default;
    virtual ~CVADObject() = default;

    void vadInit() {}
    // 1 signal, 0 silence. A null frame, n below 1 or a disabled detector
    // gives 1 and changes nothing. Longer frames go in steps of 240 samples;
    // the last step decides.
    int vadProcess(const short* frame, int n);
    // The new smoothed level (0 to 9) of 240 samples; 0 for a null frame.
    int GetAverageSignalLevel(const short* frame);

    // Steps of vadProcess, for at most 240 samples.
    void PreProcess(const short* in, short* out, int n);
    void CalcStandardBiasPower(const short* d, int n, float* levels);
    void CalcNoiseFloor(float candidate, int n);
    int DecideSilenceorSignal(int n, const float* levels);
    // Mean square of n samples, summed in single precision.
    static float getvolume2(const short* s, int n);

    uint8_t m_bSilence = 1;  // set by the owner: 1 when the last frame was silence
    uint8_t m_bEnabled = 1;
    uint32_t m_dwPower = 10000;
    int32_t m_nHangover = 2000;
    float m_fMargin = 16.0f;
    int32_t m_nFloorTimer = 8000;
    float m_fNoiseFloor = -74.0f;
    int32_t m_bRising = 1;
    int32_t m_nLevel = 0;
    // The first difference's memory: each detector its own.
    int16_t m_sPrevious = 1500;
};

constexpr int kVadFrameSamples = 240;
constexpr int kVadHangoverSamples = 2000;
constexpr int kVadFloorStepSamples = 8000;

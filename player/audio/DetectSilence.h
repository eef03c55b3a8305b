// Adaptive-threshold silence detector on µ-law levels: a frame is signal when
// its level is above a threshold that each window of 15 frames moves toward
// the quietest signal or the loudest silence seen; leaving signal takes 14
// disagreeing frames, leaving silence one.
#pragma once

#include <cstdint>

class CDetectSilence
{
public:
    CDetectSilence() = default;
    ~CDetectSilence() = default;

    // Mean absolute value of one frame; 0 for a null frame.
    uint32_t GetAverageSignalLevel(const short* frame) const;
    // 1 silence, 0 signal, for a frame's level (0xFFFFFFFF: 0 at once).
    int ProcessDS(uint32_t value);

    uint32_t m_dwFrameLength = 240;
    uint32_t m_dwFramesToLeaveSilence = 1;
    uint32_t m_dwFramesToLeaveSignal = 14;
    uint32_t m_dwWindow = 15;
    uint32_t levelThreshold = 32;
    uint32_t signalMinimum = 0xFFFFFFFF;
    uint32_t silenceMaximum = 0;
    uint32_t m_dwSignalFrames = 0;
    uint32_t m_dwSilenceFrames = 0;
    uint32_t m_dwDisagreeing = 0;
    uint32_t m_dwState = 0;  // 0 silence, 1 signal

private:
    void RestartWindow();
};

// Adaptive-threshold silence detector.
#include "player/audio/DetectSilence.h"

#include <algorithm>
#include <cstdlib>

#include "audio/codecs/G711.h"
#include "player/audio/TrvAudioUtil.h"

// Measures a frame's mean magnitude and judges such a value as silence or signal against a
// threshold that follows the input. ProcessDS carries its state, counters and threshold from call
// to call, so one object suits one stream, fed in order. The frame must hold m_dwFrameLength
// samples.
uint32_t CDetectSilence::GetAverageSignalLevel(const short* frame) const
{
    if (!frame || m_dwFrameLength == 0)
        return 0;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < m_dwFrameLength; i++)
        sum += static_cast<uint32_t>(std::abs(static_cast<int>(frame[i])));
    return static_cast<uint32_t>(sum / m_dwFrameLength);
}

void CDetectSilence::RestartWindow()
{
    // The extremes start at opposite ends so that the first frame replaces them; threshold and
    // state carry over.
    signalMinimum = 0xFFFFFFFF;
    silenceMaximum = 0;
    m_dwSignalFrames = 0;
    m_dwSilenceFrames = 0;
}

int CDetectSilence::ProcessDS(uint32_t value)
{
    if (value == 0xFFFFFFFF)
        return 0;
    // Beyond the 16-bit range every value codes as the range's end.
    const int sample = std::clamp(static_cast<int>(static_cast<int32_t>(value)), -32768, 32767);
    // G.711 µ-law bytes are stored inverted, so the complement grows with loudness: 0 for a mean
    // of 0, 127 at the positive end.
    const uint32_t level = static_cast<uint8_t>(~linear2ulaw(sample));
    const uint32_t verdict = levelThreshold < level ? 1 : 0;
    OX_TRACE(1, "[CDetectSilence] - level = %d, levelThreshold = %d, signalMinimum = %d, silenceMaximum = %d\n",
             static_cast<int>(level), static_cast<int>(levelThreshold), static_cast<int>(signalMinimum),
             static_cast<int>(silenceMaximum));

    if (verdict == m_dwState) {
        m_dwDisagreeing = 0;
    } else {
        m_dwDisagreeing++;
        // With 14 needed, thirteen quiet frames and then a loud one leave the signal state
        // standing, since an agreeing frame clears the count.
        const uint32_t needed = m_dwState ? m_dwFramesToLeaveSignal : m_dwFramesToLeaveSilence;
        if (m_dwDisagreeing == needed) {
            m_dwState = verdict;
            RestartWindow();
        }
    }

    if (levelThreshold == 0) {
        if (level > 1)
            levelThreshold = level / 2;
        return 1;
    }

    if (verdict) {
        signalMinimum = std::min(signalMinimum, level);
        m_dwSignalFrames++;
    } else {
        silenceMaximum = std::max(silenceMaximum, level);
        m_dwSilenceFrames++;
    }

    // With the window at 15 this runs on the 16th frame, so 15 of a kind still decide despite one
    // stray.
    if (m_dwSignalFrames + m_dwSilenceFrames > m_dwWindow) {
        if (m_dwSignalFrames >= m_dwWindow) {
            // Threshold 32 and quietest signal 60 give 28 >> 2 = 7, so 39; a gap under 4 changes
            // nothing.
            const uint32_t delta = (signalMinimum - levelThreshold) >> 2;
            OX_TRACE(1, "[CDetectSilence] - delta = %d, signalMinimum = %d, levelThreshold = %d",
                     static_cast<int>(delta), static_cast<int>(signalMinimum), static_cast<int>(levelThreshold));
            if (delta != 0) {
                levelThreshold += delta;
                OX_TRACE(1, "[CDetectSilence] - New levelThreshold = %d", static_cast<int>(levelThreshold));
            }
            if (levelThreshold > 100)
                levelThreshold /= 4;
        } else if (m_dwSilenceFrames >= m_dwWindow) {
            // Threshold 32 and loudest silence 10 give 21 + 2 = 23.
            levelThreshold = ((silenceMaximum + levelThreshold) >> 1) + 2;
        } else if (m_dwSignalFrames > m_dwSilenceFrames) {
            levelThreshold++;
        }
        RestartWindow();
    }
    // The held state answers, not this frame's verdict.
    return m_dwState ? 0 : 1;
}

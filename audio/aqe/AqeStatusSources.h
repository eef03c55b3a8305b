// The capture and playback status sources that the quality engine hands to
// the echo canceller and to its data preparation: each module holds at most
// one of each kind, and its lock guards the pointers and every query of them.
#pragma once

#include "audio/aqe/AqeComPara.h"

class ITrvAeAudioCaptureStatus;
class ITrvAeAudioPlayStatus;

class CAqeStatusSources
{
public:
    CAqeStatusSources();
    virtual ~CAqeStatusSources();
    CAqeStatusSources(const CAqeStatusSources&) = delete;
    CAqeStatusSources& operator=(const CAqeStatusSources&) = delete;

    // 0 when nothing or the same source is held (null may be held); 20001
    // when another one is.
    AeResult SetCaptureStatus(ITrvAeAudioCaptureStatus* pCaptureStatus);
    AeResult SetPlaybackStatus(ITrvAeAudioPlayStatus* pPlaybackStatus);
    // 0 when nothing is held or the held one is dropped; 20001 for another.
    AeResult RmvCaptureStatus(ITrvAeAudioCaptureStatus* pCaptureStatus);
    AeResult RmvPlaybackStatus(ITrvAeAudioPlayStatus* pPlaybackStatus);

    // The held source's delay in ms, asked under the lock: 0 when it answers;
    // 20001 when it fails, or when no source is held (lDelay 0).
    AeResult GetCaptureEngineDelay(long& lDelay);
    AeResult GetPlaybackEngineDelay(long& lDelay);

protected:
    MutexAQE m_CaptuePlayStatus_mutex;
    ITrvAeAudioCaptureStatus* m_pCaptureStatus;
    ITrvAeAudioPlayStatus* m_pPlaybackStatus;
};

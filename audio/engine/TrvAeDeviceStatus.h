// What the sound devices tell the quality engine about themselves: whether
// each side runs and how much audio it holds, which the echo canceller and
// its data preparation weigh. The devices implement these faces; the quality
// engine holds them without knowing the devices.
#pragma once

enum CAPTUREPLAYBACKSTATUS
{
    TRVStarted = 0,
    TRVNOTStarted = 1
};

// How much speaker audio the playback object holds, for the echo canceller.
class ITrvAeAudioPlayStatus
{
public:
    virtual ~ITrvAeAudioPlayStatus() = default;
    virtual long GetPlaybackDelay(long& lDelay) = 0;
    virtual long GetPlaybackStatus(CAPTUREPLAYBACKSTATUS& status) = 0;
};

// How much microphone audio the capture side holds, for the echo canceller.
class ITrvAeAudioCaptureStatus
{
public:
    virtual ~ITrvAeAudioCaptureStatus() = default;
    virtual long GetCaptureDelay(long& lDelay) = 0;
    virtual long GetCaptureStatus(CAPTUREPLAYBACKSTATUS& status) = 0;
};

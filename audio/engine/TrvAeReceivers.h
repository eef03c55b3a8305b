// Receivers of finished blocks: the playback object takes processed speaker
// blocks, the record side processed microphone blocks. A receiver that keeps
// a block takes its own reference. One slot each, no destructor slots.
#pragma once

#include <cstdint>

class CTrvAeMediaBlock;

class IPlaybackReceiver
{
public:
    virtual int OnPlaybackData(CTrvAeMediaBlock* pDataBlock) = 0;

protected:
    ~IPlaybackReceiver() = default;
};

class ICaptureReceiver
{
public:
    // 0 on success.
    virtual int OnCaptureData(int nChannelID, CTrvAeMediaBlock* pDataBlock) = 0;

protected:
    ~ICaptureReceiver() = default;
};

// The tick face of the voice mixer and the capture object: one tick makes
// the mixer mix one frame; the interval is the block length in ms.
class IUnifiedTimer
{
public:
    virtual void OnUnifiedTimer() = 0;
    virtual void SetTimerInterval(unsigned long ms) = 0;

protected:
    ~IUnifiedTimer() = default;
};

// The face through which the playback object pulls speaker data: len_ms, a
// multiple of 10 up to 100, makes the mixer push that much audio along the
// speaker path into the playback receiver before the call returns.
class ITrvAeAQEBase
{
public:
    virtual ~ITrvAeAQEBase() = default;
    virtual int32_t RequestData(long len_ms) = 0;
};

// Receivers of finished blocks: the playback object takes processed speaker
// blocks, the record side processed microphone blocks. A receiver that keeps
// a block takes its own reference. One slot each, no destructor slots.
#pragma once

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

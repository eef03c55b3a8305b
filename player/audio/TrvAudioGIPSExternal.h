// The module's sound card as the voice-engine kit would drive it: the kit's
// sound-card hooks over the module's own ALSA/OSS channel, with the kit's
// 0 to 255 levels mapped onto the channel's 0 to 100 volumes.
#pragma once

#include "audio/voicekit/GIPSVoiceEngine.h"
#include "player/audio/TrvAudioChannel.h"

// (volume × 255 + 50) / 100, at most 255.
int TrvAudioVolumeToLevel(int volume);
// A negative level counts as 0; (level × 100 + 128) / 255, at most 100.
int TrvAudioLevelToVolume(int level);

class CTrvAudioGIPSExternal : public SndCardObject
{
public:
    CTrvAudioGIPSExternal();
    ~CTrvAudioGIPSExternal() override;
    CTrvAudioGIPSExternal(const CTrvAudioGIPSExternal&) = delete;
    CTrvAudioGIPSExternal& operator=(const CTrvAudioGIPSExternal&) = delete;

    int initSpeaker() override;
    int initMicrophone() override;
    int initRecording() override;
    int initPlayback() override;
    int startRecording() override;
    int startPlayback() override;
    int stopRecording() override;
    int stopPlayback() override;
    int shutDown() override;
    int getMicLevel() override;
    int setMicLevel(int level) override;
    int getSpeakerLevel() override;
    int setSpeakerLevel(int level) override;
    int setDevices(unsigned int nWaveInID, unsigned int nWaveOutID) override;

    // The channel this object owns; none when it could not be made.
    CTrvAudioChannel* GetChannel() { return m_pChannel; }

private:
    CTrvAudioChannel* m_pChannel;
};

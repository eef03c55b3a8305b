// The module's own sound-card access: a playback side (speaker) and a capture
// side (microphone), each on the device of a wave id, through ALSA or the OSS
// device files. Blocks are converted between the caller's format and the one
// the device accepted; volumes are 0 to 100 on the side's mixer element.
#pragma once

#include <alsa/asoundlib.h>

#include <cstdint>

#include "player/audio/TrvAudioUtil.h"

struct TRV_AUDIO_FORMAT
{
    int32_t nChannels;
    int32_t nRates;  // samples a second
    int32_t nBits;   // bits a sample
};

class CTrvAudioChannel
{
public:
    CTrvAudioChannel();
    ~CTrvAudioChannel();
    CTrvAudioChannel(const CTrvAudioChannel&) = delete;
    CTrvAudioChannel& operator=(const CTrvAudioChannel&) = delete;

    void InitPlayback(int nChannels, int nRates, int nBits);
    void InitRecord(int nChannels, int nRates, int nBits);
    void SetDevices(int nWaveInID, int nWaveOutID);

    int InitSpeaker() { return OpenMixer(1); }
    int InitMicrophone() { return OpenMixer(0); }
    // 0 when the side is open, -1 otherwise.
    int OpenSpeaker();
    int OpenMicrophone();
    void Close(int bPlayback);
    int OpenMixer(int bPlayback);
    int CloseMixer(int bPlayback);

    void StartPlayback();
    void StopPlayback();
    void StartRecord();
    void StopRecord();

    void SetChannelVolume(int, int) {}
    int GetVolume(int bPlayback);
    void SetVolume(int bPlayback, int volume);
    int GetSpeakerVolume() { return GetVolume(1); }
    void SetSpeakerVolume(int volume) { SetVolume(1, volume); }
    int GetMicrophoneVolume() { return GetVolume(0); }
    void SetMicrophoneVolume(int volume) { SetVolume(0, volume); }

    // Bytes moved (in the device's format for Playback, the caller's for
    // Record), or -1.
    long Playback(unsigned char* data, unsigned long len);
    long Record(unsigned char* data, unsigned long len);

    // The side's running flag: set by its start, cleared by its stop.
    int IsRunning(int bPlayback) const
    {
        return bPlayback ? m_PlaybackChannelInfo.bRunning : m_RecordChannelInfo.bRunning;
    }
    // The formats asked for (InitPlayback, InitRecord).
    const TRV_AUDIO_FORMAT* GetPlaybackFormat() const { return &m_PlaybackChannelInfo.Format; }
    const TRV_AUDIO_FORMAT* GetRecordFormat() const { return &m_RecordChannelInfo.Format; }
    // What the open device accepted.
    TRV_AUDIO_FORMAT GetPlaybackDeviceFormat() const { return m_PlaybackChannelInfo.ActFormat; }
    TRV_AUDIO_FORMAT GetRecordDeviceFormat() const { return m_RecordChannelInfo.ActFormat; }

    // 16-bit PCM from InFmt to OutFmt: channels dropped or repeated, rate by
    // nearest sample. The length of *out (new[], the caller frees it), or 0.
    static unsigned long ConvertData(const unsigned char* in, unsigned long len, unsigned char** out,
                                     TRV_AUDIO_FORMAT InFmt, TRV_AUDIO_FORMAT OutFmt);
    // Byte reversal under the module's swap switch (on): Swap leaves the
    // data, SwapX reverses it.
    static void Swap(void* buf, unsigned long len);
    static void SwapX(void* buf, unsigned long len);

private:
    struct ChannelInfo
    {
        int32_t nWaveID = -1;
        char* pchDeviceFileName = nullptr;
        TRV_AUDIO_FORMAT Format{1, 8000, 16};
        TRV_AUDIO_FORMAT ActFormat{1, 8000, 16};
        int32_t nChannelID = -1;  // OSS descriptor, or 0 while the ALSA handle is open
        snd_pcm_t* pPcm = nullptr;
        int32_t nMixerID = -1;    // OSS descriptor, or 0 while the ALSA mixer is open
        snd_mixer_t* pMixer = nullptr;
        int32_t nVolume = 0;
        int32_t bRunning = 0;
    };

    ChannelInfo& Info(int bPlayback) { return bPlayback ? m_PlaybackChannelInfo : m_RecordChannelInfo; }
    int OpenSide(int bPlayback);
    bool ConfigureALSA(ChannelInfo& info, const char* pchOp);
    void ConfigureOSS(ChannelInfo& info, int bPlayback, const char* pchOp);
    void Reopen(int bPlayback);
    // The transfer loop over the open side: returns what is left undone, in
    // bytes of the device's format.
    unsigned long Transfer(int bPlayback, unsigned char* p, unsigned long left);
    bool WaitForOSSSpace(unsigned long left);
    snd_mixer_elem_t* FindElement(snd_mixer_t* pMixer, const char* pchFirst, const char* pchSecond);
    void ChangeDevice(int bPlayback, int nWaveID);

    ChannelInfo m_PlaybackChannelInfo;
    ChannelInfo m_RecordChannelInfo;
    snd_mixer_elem_t* m_pMasterElement = nullptr;
    snd_mixer_elem_t* m_pCaptureElement = nullptr;
    uint32_t m_dwStereoDevs = 0;
    int32_t m_nOSSBufferSize = 0;
    CTrvAudioCriticalSection m_PlaybackLock;
    CTrvAudioCriticalSection m_RecordLock;
};

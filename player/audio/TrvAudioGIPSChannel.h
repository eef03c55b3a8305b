// The audio module's driver of the voice-engine kit: one kit engine, a table
// of kit playback channels fed with recorded RTP packets, volumes through the
// module's own ALSA channel, mutes and voice processing applied on the
// driving thread, a send side whose packets come back through the driver as
// the channels' transport, and the pumps of the external sound-card mode.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "audio/voicekit/GIPSVoiceEngine.h"
#include "player/audio/TrvAudioDevice.h"
#include "player/audio/TrvAudioGIPSExternal.h"
#include "player/audio/TrvAudioUtil.h"

// What the driver loads the kit through: the system kit, or a double.
struct TrvAudioGIPSKit
{
    GIPSVoiceEngine* (*pfnCreate)();
    bool (*pfnDelete)(GIPSVoiceEngine*& engine, bool ignoreRefCounters);
    GIPSVEBase* (*pfnBase)(GIPSVoiceEngine*);
    GIPSVECodec* (*pfnCodec)(GIPSVoiceEngine*);
    GIPSVEVQE* (*pfnVQE)(GIPSVoiceEngine*);
    GIPSVEHardware* (*pfnHardware)(GIPSVoiceEngine*);
    GIPSVEVolumeControl* (*pfnVolumeControl)(GIPSVoiceEngine*);
    GIPSVENetwork* (*pfnNetwork)(GIPSVoiceEngine*);
    GIPSVEVideoSync* (*pfnVideoSync)(GIPSVoiceEngine*);
    uint32_t (*pfnTickCount)();
    // Hand the module's sound-card object to the kit and run the pumps.
    int bExternalSoundCard;
};

// The kit on the system's sound devices, ticks from GetTickCount, the
// external sound card off.
const TrvAudioGIPSKit& TrvAudioSystemKit();

struct TRV_GIPS_PLAYBACK_CHANNEL_INFO
{
    int32_t nChannelID;
    int32_t bPlaying;
    int32_t bSilenced;
    uint32_t dwLastPacketTime;
};

struct TRV_GIPS_RECORD_CHANNEL_INFO
{
    int32_t nChannelID;
    int32_t bStarted;
};

// A kit codec with the driver's codec type in front (-1: none).
struct TRV_GIPS_CODEC_INFO
{
    int32_t nCodecType;
    GIPS_CodecInst Codec;
};

class CTrvAudioGIPSChannel : public GIPS_transport
{
public:
    // The transport operations, called by the kit on its own threads.
    int SendPacket(int channel, const void* data, int len) override;
    int SendRTCPPacket(int channel, const void* data, int len) override;

    explicit CTrvAudioGIPSChannel(int ossDevice);
    CTrvAudioGIPSChannel(int ossDevice, const TrvAudioGIPSKit& kit);
    ~CTrvAudioGIPSChannel() override;
    CTrvAudioGIPSChannel(const CTrvAudioGIPSChannel&) = delete;
    CTrvAudioGIPSChannel& operator=(const CTrvAudioGIPSChannel&) = delete;

    // Devices.
    int GetDeviceList(TRV_DEVICE_INFO** list, int bPlayback);
    void ClearDeviceList(TRV_DEVICE_INFO* list, unsigned long count);
    int GetWaveID(int bPlayback, int bExcludeBusy);
    void SetDevices(int nWaveInID, int nWaveOutID);

    // The driving thread (traced on every call).
    void SetSyncThreadID(unsigned long threadId);
    int CheckSync();
    void OnTimer();

    // Playback channels.
    unsigned long SetMaxNumOfPlaybackChannels(unsigned long n);
    unsigned long GetMaxNumOfPlaybackChannels() const { return m_dwMaxNumOfPlaybackChannels; }
    unsigned long CreatePlaybackChannel(unsigned long n);
    int CreatePlaybackChannel();
    void StartPlayback();
    void StartPlayback(int i);
    void StopPlayback();
    void StopPlayback(int i);
    void SilencePlayback();
    void SilencePlayback(int i, int silence);
    void Playback(int i, unsigned char* data, unsigned long len);
    void Playback();
    void Playback(int i);
    // The packet queue of a playback channel (none out of range).
    CTrvAudioQueue* GetPlaybackQueue(int i);
    void SetPlaybackDelay(int nDelay);
    int GetPlaybackDelay() const;
    void EnablePlaybackDelay(int enable);
    int GetPlaybackDelay(int i);
    unsigned long GetPlaybackIndicatorVolume();

    // Volumes, mutes and voice processing.
    void SetSpeakerVolume(unsigned long v);
    unsigned long GetSpeakerVolume();
    void SetMicrophoneVolume(unsigned long v);
    unsigned long GetMicrophoneVolume();
    void SetPlaybackMute(int mute);
    void SetRecordMute(int mute);
    void SetNSMode(int enable, unsigned long level);
    void SetECMode(int enable, unsigned long level);
    void SetAGCMode(int enable, unsigned long level);
    void SetVADMode(int enable, unsigned long level);

    // Send side.
    int CreateRecordChannel();
    void StartRecord();
    void StopRecord();
    CTrvAudioQueue* GetRecordQueue() { return &m_RecordQueue; }
    int GetSupportCodec();
    int CheckSupportCodec(int nCodecType);
    void SetRecordCodec(int nCodecType);
    unsigned long GetRecordIndicatorVolume();
    void AdjustLevel(int len, int nCodecType, unsigned long& level);

    // External sound-card pumps.
    void CreateExternalPlaybackThread();
    void CreateExternalRecordThread();
    void DestroyExternalThread();
    static void* ExternalPlaybackThread(void* driver);
    static void* ExternalRecordThread(void* driver);

private:
    // What a pump's thread needs beside its handle and running flag.
    struct PumpState
    {
        int32_t bThread = 0;               // a thread was started and not yet joined
        std::atomic<int32_t> bEnded{0};    // set by the thread when it ends
    };

    static unsigned long IndicatorOf(uint32_t level);
    void LoadGIPS();
    void ReleaseGIPS();
    void LoadGIPSExternal();
    void ReleaseGIPSExternal();
    void TraceError(const char* pchOp, const char* pchKitOp);
    bool InUse(int i) const;
    void ResetEntry(TRV_GIPS_PLAYBACK_CHANNEL_INFO& entry);
    void MeterLevel(TRV_GIPS_PLAYBACK_CHANNEL_INFO& entry);
    // Keeps the playing flag the pumps read in step with the table.
    void UpdatePlaying();
    bool BuildCodecList();
    void StartPump(pthread_t& threadID, std::atomic<int32_t>& bRunning, PumpState& state, void* (*entry)(void*),
                   const char* pchName, const char* pchField);
    void StopPump(pthread_t& threadID, std::atomic<int32_t>& bRunning, PumpState& state, const char* pchRunningField);
    void ExternalPlayback();
    void ExternalRecord();

    GIPSVoiceEngine* m_pGIPSVoiceEngine = nullptr;
    GIPSVEBase* m_pGIPSVoiceBase = nullptr;
    GIPSVECodec* m_pGIPSVoiceCodec = nullptr;
    GIPSVEVQE* m_pGIPSVoiceVQE = nullptr;
    GIPSVEHardware* m_pGIPSVoiceHardware = nullptr;
    GIPSVEVolumeControl* m_pGIPSVoiceVolumeControl = nullptr;
    GIPSVENetwork* m_pGIPSVoiceNetwork = nullptr;
    GIPSVEVideoSync* m_pGIPSVideoSync = nullptr;
    std::atomic<uint32_t> m_dwThreadID{0};
    int32_t m_bOSSDevice;
    int32_t m_nWaveInID = -1;
    int32_t m_nWaveOutID = -1;
    uint32_t m_dwMaxNumOfGIPSChannels = 0;
    uint32_t m_dwMaxNumOfPlaybackChannels = 0;
    uint32_t m_dwNumOfCreatedPlaybackChannels = 0;
    TRV_GIPS_PLAYBACK_CHANNEL_INFO* m_pPlaybackChannelInfoList = nullptr;
    TRV_GIPS_RECORD_CHANNEL_INFO m_RecordChannelInfo{-1, 0};
    uint32_t m_dwNumOfCodecs = 0;
    TRV_GIPS_CODEC_INFO* m_pCodecList = nullptr;
    TRV_GIPS_CODEC_INFO* m_pCurrentCodec = nullptr;
    int32_t m_nCodecType = -1;
    uint32_t m_dwSpeakerVolume = 0;
    uint32_t m_dwMicrophoneVolume = 0;
    std::atomic<int32_t> m_bPlaybackMute{0};
    std::atomic<int32_t> m_bReqPlaybackMute{0};
    std::atomic<int32_t> m_bRecordMute{0};
    std::atomic<int32_t> m_bReqRecordMute{0};
    int32_t m_bNSEnable = 0;
    uint32_t m_dwNSLevel = 0;
    int32_t m_bReqNSEnable = 0;
    uint32_t m_dwReqNSLevel = 0;
    int32_t m_bECEnable = 0;
    uint32_t m_dwECLevel = 0;
    int32_t m_bReqECEnable = 0;
    uint32_t m_dwReqECLevel = 0;
    int32_t m_bAGCEnable = 0;
    uint32_t m_dwAGCLevel = 0;
    int32_t m_bReqAGCEnable = 0;
    uint32_t m_dwReqAGCLevel = 0;
    int32_t m_bVADEnable = 0;
    uint32_t m_dwVADLevel = 0;
    int32_t m_bReqVADEnable = 0;
    uint32_t m_dwReqVADLevel = 0;
    std::atomic<int32_t> m_bAnyPlaying{0};
    std::atomic<int32_t> m_bRecordStarted{0};
    std::atomic<uint32_t> m_dwPlaybackLevel{0};
    std::atomic<uint32_t> m_dwRecordLevel{0};
    int32_t nDelay = 0;
    int32_t m_bEnablePlaybackDelay = 0;
    CTrvAudioQueue** m_ppPlaybackQueue = nullptr;
    uint32_t m_dwNumOfPlaybackQueues = 0;  // size of the queue array, which a capacity of 0 leaves as it is
    CTrvAudioQueue m_RecordQueue;
    CTrvAudioGIPSExternal* m_pGIPSExternal = nullptr;
    CTrvAudioChannel* m_pChannel = nullptr;
    const int32_t m_bExternalSoundCard;
    // The pumps: a loop runs while its flag is set (by the loop as it starts;
    // cleared to end it).
    pthread_t m_PlaybackThreadID{};
    std::atomic<int32_t> m_bPlaybackThreadRunning{0};
    pthread_t m_RecordThreadID{};
    std::atomic<int32_t> m_bRecordThreadRunning{0};
    PumpState m_PlaybackPump;
    PumpState m_RecordPump;
    CTrvAudioCriticalSection m_SpeakerVolumeLock;
    CTrvAudioCriticalSection m_MicrophoneVolumeLock;
    CTrvAudioCriticalSection m_PlaybackMuteLock;
    CTrvAudioCriticalSection m_RecordMuteLock;
    CTrvAudioCriticalSection m_NSLock;
    CTrvAudioCriticalSection m_ECLock;
    CTrvAudioCriticalSection m_AGCLock;
    CTrvAudioCriticalSection m_VADLock;
    const TrvAudioGIPSKit m_Kit;
};

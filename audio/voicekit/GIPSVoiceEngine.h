// The voice-engine kit: an engine object with sub-interfaces for channels,
// codecs, voice processing, sound devices, volumes, network input and playout
// delay. A kit channel is a playback channel of the system's audio engine
// (libsoundcore): its jitter buffer and decoders by payload type, its mixer,
// and its ALSA output, or, for an engine made without a device, the mixed
// PCM pulled with GIPSVE_NeedMorePlayData. Every call returns an int,
// negative on failure; GIPSVE_LastError then gives the cause.
#pragma once

#include <cstdint>

class GIPSVoiceEngine;
class SndCardObject;

// Error codes of GIPSVE_LastError.
enum GIPSVEError
{
    VE_OK = 0,
    VE_NOT_INITED = 8026,
    VE_BAD_CHANNEL = 8002,
    VE_NO_CHANNEL_LEFT = 8003,
    VE_BAD_ARGUMENT = 8005,
    VE_ENGINE_ERROR = 8010,
    VE_UNKNOWN_PAYLOAD = 8011,
    VE_BAD_RTP_PACKET = 8012,
    VE_NOT_SUPPORTED = 8013,
    VE_NO_TRANSPORT = 8014,
    VE_CODEC_ERROR = 8015
};

// The channel's outgoing hook: every RTP and RTCP packet a channel sends.
class GIPS_transport
{
public:
    virtual int SendPacket(int channel, const void* data, int len) = 0;
    virtual int SendRTCPPacket(int channel, const void* data, int len) = 0;
    virtual ~GIPS_transport() {}
};

// Work of the kit's owner that rides the sound device's playback thread:
// PrepareToPlay is called there before each block of the mix is taken, so
// that what feeds the channels needs no timer of its own.
class GIPS_playoutPrepare
{
public:
    virtual void PrepareToPlay() = 0;
    virtual ~GIPS_playoutPrepare() {}
};

// A sound card of the kit's owner, which the kit would drive in place of
// its own sound-card stream. Levels run from 0 to 255.
class SndCardObject
{
public:
    virtual int initSpeaker() = 0;
    virtual int initMicrophone() = 0;
    virtual int initRecording() = 0;
    virtual int initPlayback() = 0;
    virtual int startRecording() = 0;
    virtual int startPlayback() = 0;
    virtual int stopRecording() = 0;
    virtual int stopPlayback() = 0;
    virtual int shutDown() = 0;
    virtual int getMicLevel() = 0;
    virtual int setMicLevel(int level) = 0;
    virtual int getSpeakerLevel() = 0;
    virtual int setSpeakerLevel(int level) = 0;
    virtual int setDevices(unsigned int nWaveInID, unsigned int nWaveOutID) = 0;
    virtual ~SndCardObject() {}
};

struct GIPS_CodecInst
{
    int32_t pltype;
    char plname[32];
    int32_t plfreq;
    int32_t pacsize;
    int32_t channels;
    int32_t rate;
};

class GIPSVoiceEngine
{
public:
    // An engine on the system's sound devices.
    static GIPSVoiceEngine* Create();
    // An engine that opens no sound device: output only through
    // GIPSVE_NeedMorePlayData, and nothing is captured.
    static GIPSVoiceEngine* CreateWithoutDevice();
    // Deletes the engine unless interfaces are still held and ignoreRefCounters is false.
    static bool Delete(GIPSVoiceEngine*& engine, bool ignoreRefCounters = false);

protected:
    GIPSVoiceEngine() = default;
    virtual ~GIPSVoiceEngine() = default;
};

class GIPSVEBase
{
public:
    static GIPSVEBase* GIPSVE_GetInterface(GIPSVoiceEngine* engine);
    virtual int GIPSVE_GetVersion(char* version, int bufferLength) = 0;
    // audio: 1 the ALSA stream, 0 the OSS stream; both play through the
    // engine's output, on the device GIPSVE_SetSoundDevices names.
    virtual int GIPSVE_Init(int month, int day, int year, bool recordAEC, int audio) = 0;
    virtual int GIPSVE_Terminate() = 0;
    virtual int GIPSVE_MaxNumOfChannels() = 0;
    virtual int GIPSVE_CreateChannel() = 0;
    virtual int GIPSVE_DeleteChannel(int channel) = 0;
    virtual int GIPSVE_StartPlayout(int channel) = 0;
    virtual int GIPSVE_StopPlayout(int channel) = 0;
    virtual int GIPSVE_StartSend(int channel) = 0;
    virtual int GIPSVE_StopSend(int channel) = 0;
    virtual int GIPSVE_LastError() = 0;
    virtual int Release() = 0;

protected:
    virtual ~GIPSVEBase() = default;
};

class GIPSVECodec
{
public:
    static GIPSVECodec* GetInterface(GIPSVoiceEngine* engine);
    virtual int GIPSVE_NumOfCodecs() = 0;
    virtual int GIPSVE_GetCodec(int index, GIPS_CodecInst& codec) = 0;
    virtual int GIPSVE_SetSendCodec(int channel, const GIPS_CodecInst& codec) = 0;
    virtual int GIPSVE_SetVADStatus(int channel, bool enable, int mode, bool disableDTX) = 0;
    virtual int Release() = 0;

protected:
    virtual ~GIPSVECodec() = default;
};

class GIPSVEVQE
{
public:
    static GIPSVEVQE* GetInterface(GIPSVoiceEngine* engine);
    virtual int GIPSVE_SetNSStatus(bool enable, int mode) = 0;
    virtual int GIPSVE_SetECStatus(bool enable, int mode, int aesMode, int aesAttenuation) = 0;
    virtual int GIPSVE_SetAGCStatus(bool enable, int mode) = 0;
    virtual int Release() = 0;

protected:
    virtual ~GIPSVEVQE() = default;
};

class GIPSVEHardware
{
public:
    static GIPSVEHardware* GetInterface(GIPSVoiceEngine* engine);
    virtual int GIPSVE_SetSoundDevices(const char* recordName, const char* playbackName) = 0;
    virtual int GIPSVE_SetSoundCardObject(SndCardObject* object) = 0;
    // The next 10 ms of the mix as 16-bit mono at samplesPerSec (the engine's
    // rate or a whole fraction of it): samples gets samplesPerSec / 100.
    virtual int GIPSVE_NeedMorePlayData(int16_t* buffer, int samplesPerSec, int, int, int& samples) = 0;
    // 10 ms of captured 16-bit mono at samplesPerSec (8 kHz or a multiple)
    // for the sending channels; zero is set to 0.
    virtual int GIPSVE_RecordedDataIsAvailable(const int16_t* buffer, int samplesPerSec, int, int, int& zero) = 0;
    // Kits on a sound device, after GIPSVE_Init: prepare (null removes it)
    // is called on the device's playback thread before each block it takes
    // (VE_NOT_SUPPORTED without a device). Once this returns, no call to an
    // earlier one is running or will begin. It may call the kit.
    virtual int GIPSVE_SetPlayoutPrepare(GIPS_playoutPrepare* prepare) = 0;
    virtual int Release() = 0;

protected:
    virtual ~GIPSVEHardware() = default;
};

class GIPSVEVolumeControl
{
public:
    static GIPSVEVolumeControl* GetInterface(GIPSVoiceEngine* engine);
    virtual int GIPSVE_SetChannelOutputVolumeScaling(int channel, float scaling) = 0;
    virtual int GIPSVE_SetInputMute(int channel, bool mute) = 0;
    // Levels 0 to 9 from the energy of the channel's last decoded frames.
    virtual int GIPSVE_GetSpeechOutputLevel(int channel, unsigned int& level) = 0;
    virtual int GIPSVE_GetSpeechInputLevel(unsigned int& level) = 0;
    virtual int Release() = 0;

protected:
    virtual ~GIPSVEVolumeControl() = default;
};

class GIPSVENetwork
{
public:
    static GIPSVENetwork* GetInterface(GIPSVoiceEngine* engine);
    virtual int GIPSVE_SetExternalTransport(int channel, bool enable, GIPS_transport* transport) = 0;
    // One RTP packet for the channel's jitter buffer. A packet that is not
    // RTP version 2 with a payload behind its header, or whose payload type
    // the engine cannot decode, is dropped and traced.
    virtual int GIPSVE_ReceivedRTPPacket(int channel, const void* data, int len) = 0;
    virtual int Release() = 0;

protected:
    virtual ~GIPSVENetwork() = default;
};

class GIPSVEVideoSync
{
public:
    static GIPSVEVideoSync* GetInterface(GIPSVoiceEngine* engine);
    // Delays in milliseconds; the estimate is the time the channel holds buffered.
    virtual int GIPSVE_SetMinimumPlayoutDelay(int channel, int delayMs) = 0;
    virtual int GIPSVE_GetDelayEstimate(int channel, int& delayMs) = 0;
    virtual int Release() = 0;

protected:
    virtual ~GIPSVEVideoSync() = default;
};

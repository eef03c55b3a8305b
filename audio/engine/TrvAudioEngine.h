// The audio engine's contract with its users: the engine interface in slot
// order, the interfaces a caller hands in, the two faces the engine object
// shows its own components, the format record, enumerations, result codes and
// the library's C entry points. Slot and argument order are part of the
// contract: users compiled against this header call through the vtables.
#pragma once

#include <cstdint>

#include "toolkit/CmDef.h"

// Symbols of libsoundcore that its users bind by name.
#define TRVAE_EXPORT __attribute__((visibility("default")))

typedef int32_t AeResult;

// Result codes. The numbers are the contract; the names are ours.
#define TRVAE_SUCCESS 0
#define TRVAE_FAILURE (-1)
#define TRVAE_ERROR_NOT_PROVIDED 10000
#define TRVAE_ERROR_BLOCK_LIMIT 10001
#define TRVAE_ERROR_CREATE_FAILED 10002
#define TRVAE_ERROR_MISSING 10003
#define TRVAE_ERROR_OUT_OF_RANGE 10004
#define TRVAE_ERROR_BUFFER_TOO_SMALL 10005
#define TRVAE_ERROR_MIC_VOLUME 10006
#define TRVAE_ERROR_SPEAKER_VOLUME 10007
#define TRVAE_ERROR_NO_RECORD_SLOT 10008
#define TRVAE_ERROR_NO_PLAYBACK_SLOT 10009
#define TRVAE_ERROR_BAD_CHANNEL 10010
#define TRVAE_ERROR_CHANNEL_KIND 10011
#define TRVAE_ERROR_GET_NS 10012
#define TRVAE_ERROR_GET_MIC_AGC 10013
#define TRVAE_ERROR_GET_SPEAKER_SCALE 10014
#define TRVAE_ERROR_GET_SPEAKER_AGC 10015
#define TRVAE_ERROR_GET_EC 10016
#define TRVAE_ERROR_CHANNEL_STARTED 10021
#define TRVAE_ERROR_CHANNEL_STATE 10022
#define TRVAE_ERROR_SET_CAPTURE_DEVICE 10026
#define TRVAE_ERROR_START_DEVICE 10027
#define TRVAE_ERROR_RED_PAYLOAD 10028

// Channel identifiers: playback channels 0 to 9, the record channel 10.
#define MAX_PLAYBACK_CHANNEL_NUM 10
#define MAX_RECORD_CHANNEL_NUM 1

// The audio format record, passed by value across the library boundary.
struct TRVWAVEFORMAT
{
    uint32_t dwSize;
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
};
static_assert(sizeof(TRVWAVEFORMAT) == 20, "the engine stores 20 as the record's size");

enum TrvAeTraceLevel
{
    TRVAE_TRACE_LEVEL_NONE = 0,
    TRVAE_TRACE_LEVEL_FUNCTION = 1,
    TRVAE_TRACE_LEVEL_INFO = 2,
    TRVAE_TRACE_LEVEL_WARNING = 3,
    TRVAE_TRACE_LEVEL_ERROR = 4
};

enum TRV_NSLevel
{
    TRVAE_NS_NONE = 0,
    TRVAE_NS_LOW = 1,
    TRVAE_NS_MODERATE = 2,
    TRVAE_NS_HIGH = 3
};

enum TRV_AGCMode
{
    TRVAE_AGC_NONE = 0,
    TRVAE_AGC_DIGITAL = 1,
    TRVAE_AGC_ANALOG = 2
};

// Only the "off" value has a name; other modes pass through as plain values.
enum TRV_ECmode : int32_t
{
    TRVAE_EC_NONE = 0
};

enum TRVAE_QosType
{
    TRVAE_QOS_BASE = 0,
    TRVAE_QOS_SENDER_UPLINK_NETWORK = 1,
    TRVAE_QOS_MACHINE_INFO = 2,
    TRVAE_QOS_RECEIVER_NETWORK = 1000
};

enum TRVAE_ProcessingTypes
{
    TRVAE_PLAYBACK_PER_CHANNEL = 0,
    TRVAE_PLAYBACK_ALL_CHANNELS_MIXED = 1,
    TRVAE_RECORD_BEFORE_AQE = 2,
    TRVAE_RECORD_BEFORE_ENCODER = 3
};

enum TRVAE_CHANNEl_TYPE
{
    TRVAE_AUDIO_CHANNEL_BASE = 0,
    TRVAE_AUDIO_CHANNEL_PLAYBACK = 1,
    TRVAE_AUDIO_CHANNEL_RECORD = 2
};

// Parameter of TRVAE_QOS_SENDER_UPLINK_NETWORK.
struct TRVAE_QOS_NETWORK_PARAM
{
    int32_t packetLossrate;
    int32_t bandwidth;
    int32_t encodeSampleRate;
};

// Types that cross this interface only by pointer or reference: the device
// identity and enumerator (TrvAeDeviceEnumerator.h, which the device library
// implements), the codec record (TrvAeCodecInst.h, which the codec library
// fills) and, of the engine's own, the performance record and the media block.
struct TrvAEdeviceID;
struct tagTrvAECodecInst;
class ITRVDeviceEnumerator;
class CTrvAePerform;
class CTrvAeMediaBlock;

// Interfaces the caller implements and hands to the engine.
class ITrvAudioEngineSink
{
public:
    virtual ~ITrvAudioEngineSink() {}
    virtual void OnError(int errCode, const char* errorMessage, int channelID) = 0;
};

class ITrvAeQosSink
{
public:
    virtual ~ITrvAeQosSink() {}
    virtual void OnQosReport(TRVAE_QosType type, void* pParam, int channelID) = 0;
};

class ITrvAeTransport
{
public:
    virtual ~ITrvAeTransport() {}
    virtual int SendPacket(int channel, const void* data, int length) = 0;
    virtual int SendRTCPPacket(int channel, const void* data, int length) = 0;
};

class ITrvMediaProcess
{
public:
    virtual ~ITrvMediaProcess() {}
    virtual void Process(int channel, char* data, int length, TRVWAVEFORMAT format) = 0;
};

// Work that rides the sound device's playback thread: called on that thread
// before each block of the mix is pulled, so that whatever feeds the
// channels can run on its wake-ups instead of a timer of its own.
class ITrvAePullListener
{
public:
    virtual ~ITrvAePullListener() {}
    virtual void OnBeforePull() = 0;
};

class ITrvAe_Encryptor
{
public:
    virtual ~ITrvAe_Encryptor() {}
    virtual int32_t Encrypt(unsigned char* pInput, int nInputLen, unsigned char** ppOutput, int& nOutputLen) = 0;
    virtual int32_t Decrypt(unsigned char* pInput, int nInputLen, unsigned char** ppOutput, int& nOutputLen) = 0;
    virtual int32_t FreeBlock(unsigned char* pBlock) = 0;
};

// The engine object's face for the quality engine's modules. It has no
// destructor slots: nobody deletes the engine through it.
class IInfoCollector
{
public:
    virtual int SetErrorMessage(int errCode, const char* errorMessage, int channelID) = 0;
    virtual int SetQosInfo(TRVAE_QosType type, void* pParam) = 0;
    virtual int AdjustMicVolume(DWORD volume) = 0;
    virtual int GetMicVolume(DWORD& volume) = 0;
    virtual int AdjustDSpeakerVolume(int volume) = 0;

protected:
    ~IInfoCollector() = default;
};

// The engine object's face for the voice mixer (no destructor slots either).
class IMixerSource
{
public:
    // pSrc and pMediaBlock are arrays of at least MAX_PLAYBACK_CHANNEL_NUM entries.
    virtual AeResult GetSource(BYTE** pSrc, DWORD dwLen, CTrvAeMediaBlock** pMediaBlock, DWORD& dwChannelNum) = 0;
    virtual DWORD GetFrameInterval() = 0;
    virtual AeResult AlignSourceList() = 0;

protected:
    ~IMixerSource() = default;
};

// The audio engine as the library hands it out; the destructor pair stands first.
class ITrvAudioEngine
{
public:
    virtual ~ITrvAudioEngine() {}

    virtual int GetDeviceEnumeratorInst(ITRVDeviceEnumerator*& pTrvDeviceEnumerator) = 0;
    virtual int GetPerformanceInst(CTrvAePerform*& pInst) = 0;
    virtual int SetAudioEngineSink(ITrvAudioEngineSink* infoSink) = 0;
    virtual int Init() = 0;
    virtual int Terminate() = 0;
    virtual int SetTraceFileName(const char* fileNameUTF8, bool newFileOnWrap) = 0;
    virtual int SetTraceFilter(TrvAeTraceLevel filter) = 0;
    virtual int SetRecordDevice(TrvAEdeviceID* pDeviceID) = 0;
    virtual int SetPlaybackDevice(TrvAEdeviceID* pDeviceID) = 0;
    virtual int MaxNumOfRecordChannels() = 0;
    virtual int CreateRecordChannel(unsigned int SsrcId) = 0;
    virtual int DeleteRecordChannel(int channel) = 0;
    virtual int PauseRecordChannel(int channel) = 0;
    virtual int UnPauseRecordChannel(int channel) = 0;
    virtual int MaxNumOfPlaybackChannels() = 0;
    virtual int CreatePlaybackChannel() = 0;
    virtual int DeletePlaybackChannel(int channel) = 0;
    virtual int PausePlaybackChannel(int channel) = 0;
    virtual int UnPausePlaybackChannel(int channel) = 0;
    virtual int SetSendTransport(int channel, ITrvAeTransport* pTranport) = 0;
    virtual int StartPlayback(int channel) = 0;
    virtual int StopPlayback(int channel) = 0;
    virtual int StartSend(int channel) = 0;
    virtual int StopSend(int channel) = 0;
    virtual int ReceivedRTPPacket(int channel, const void* data, unsigned int length) = 0;
    virtual int SetNSStatus(BOOL enable, TRV_NSLevel level) = 0;
    virtual int GetNSStatus(BOOL& enabled, TRV_NSLevel& level) = 0;
    virtual int SetMicAGCStatus(BOOL enable, TRV_AGCMode mode) = 0;
    virtual int SetVADStatus(int channel, bool enable, int level) = 0;
    virtual int GetVADStatus(int channel, bool& enabled, int& level) = 0;
    virtual int GetMicAGCStatus(BOOL& enabled, TRV_AGCMode mode) = 0;
    virtual int SetSpeakerDVolumeScale(unsigned int volumeScale) = 0;
    virtual int GetSpeakerDVolumeScale(unsigned int& volumeScale) = 0;
    virtual int SetSpeakerAGCStatus(BOOL enable) = 0;
    virtual int GetSpeakerAGCStatus(BOOL& enabled) = 0;
    virtual int SetECStatus(BOOL enable, TRV_ECmode mode) = 0;
    virtual int GetECStatus(BOOL& enabled, TRV_ECmode& mode) = 0;
    virtual int GetVersion(char* version, unsigned int& length) = 0;
    virtual int GetLastError() = 0;
    virtual int EnableDropSeconds(int channelID, int nMilSec, BOOL bEnable) = 0;
    virtual int GetDropSeconds(int channelID, int& nMilSec, BOOL& bEnable) = 0;
    virtual int GetCurrentPlaybackDelay(int channelID, uint32_t& lDelayMs) = 0;
    virtual int GetCurrentCaptureDelay(int channelID, uint32_t& lDelayMs) = 0;
    virtual int GetNumberOfCodecs() = 0;
    virtual int GetCodec(int index, tagTrvAECodecInst& codec) = 0;
    virtual int SetSendCodec(int channel, const tagTrvAECodecInst& codec) = 0;
    virtual int GetSendCodec(int channel, tagTrvAECodecInst& codec) = 0;
    virtual int GetInputSpeechLevel(unsigned int& level) = 0;
    virtual int GetOutputSpeechLevel(unsigned int& level) = 0;
    virtual int SetEncryptor(int channelID, ITrvAe_Encryptor* pEncryptor) = 0;
    virtual int SetQosOption(TRVAE_QosType type, void* pParam, int channelID) = 0;
    virtual int GetQosOption(TRVAE_QosType type, void*& pParam, int channelID) = 0;
    virtual int SetQosSink(ITrvAeQosSink* QosSink) = 0;
    virtual int SetExternalMediaProcessing(TRVAE_ProcessingTypes type, int channelID, bool enable,
                                           ITrvMediaProcess* proccessObject) = 0;
    virtual int EnableRedCoding(int channelID, BOOL enable) = 0;
    virtual int SetWriteDebugInfo(BOOL enable) = 0;
    virtual int GetPlayBackRawData(unsigned char* buffer, int bufferSize, int& outSize) = 0;
    // Engines without a sound device only (10000 otherwise): the packet
    // arrived at arrivalMs of the pull clock, which counts the milliseconds
    // of mixed playback handed out by GetPlayBackRawData (10 a call) since
    // the engine was made. A channel fed this way plays on that time line
    // instead of adapting to arrival jitter: a talk spurt's first packet from
    // its arrival, the others at their RTP distance from it (again from its
    // arrival when the two disagree by more than 120 ms), silence where
    // nothing is due, a lost packet concealed where the codec can, at normal
    // speed, nothing dropped that arrives before its time has passed.
    virtual int ReceivedRTPPacketAt(int channel, const void* data, unsigned int length, uint32_t arrivalMs) = 0;
    // The listener called before each pull of the sound device's playback
    // thread (engines with a device; null removes it). Once the call
    // returns, no call to an earlier listener is running or will begin.
    virtual int SetPullListener(ITrvAePullListener* listener) = 0;
};

#define TRVAE_DEVICE_MODE_SYSTEM 0
#define TRVAE_DEVICE_MODE_NONE 1

extern "C" {
// Makes an engine: 0 and the engine in *audioEngine, else 10003.
TRVAE_EXPORT int CreateAudioEngineInst(ITrvAudioEngine** audioEngine);
// Mode 0 (TRVAE_DEVICE_MODE_SYSTEM) is CreateAudioEngineInst. Mode 1
// (TRVAE_DEVICE_MODE_NONE) makes an engine that never chooses or opens a
// sound device: StartPlayback starts the channel, GetPlayBackRawData is the
// only output, the device operations and StartSend fail (10026, 10027)
// changing nothing. Another mode or a null out-pointer gives 10003.
TRVAE_EXPORT int CreateAudioEngineInstEx(ITrvAudioEngine** audioEngine, int deviceMode);
// Deletes an engine made by CreateAudioEngineInst; the last one may shut the
// toolkit's thread manager down when the engine started it. Always 0.
TRVAE_EXPORT int DeleteAudioEngineInst(ITrvAudioEngine* audioEngine);
// Gate of the engine's optional traces: they are written while level >= 0.
TRVAE_EXPORT void SetAudioEngineTraceLevel(int level);
}

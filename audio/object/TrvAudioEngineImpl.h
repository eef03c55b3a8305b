// The audio engine object behind ITrvAudioEngine: owns the quality engine,
// the capture and playback objects, the voice mixer, ten playback slots and
// one record slot; wires them in Init, runs the channel operations and the
// processing controls, and is the mixer's source and the modules' info
// collector. A no-device engine has capture and playback objects without
// drivers: its only output is the raw pull.
#pragma once

#include <atomic>

#include "audio/object/TrvAeAudioChannel.h"

// Engines alive, counted by the two factory functions.
extern std::atomic<int32_t> g_AEInstNum;
// Set by the first engine initialisation of the process: the thread manager
// has been looked at, and this library is the one that created it.
extern std::atomic<bool> g_bHasLoadThreadManager;
extern std::atomic<bool> g_bNeedCallCleanup;

class CTRVAE_AQE;
class CTrvAeAudioCapture;
class CTrvAeAudioPlayback;
class CTrvAeVoiceMixer;
class CTrvAePlaybackChannel;
class ITRVVolumeControl;

class CTrvAudioEngineImpl : public ITrvAudioEngine, public IInfoCollector, public IMixerSource
{
public:
    explicit CTrvAudioEngineImpl(int deviceMode = TRVAE_DEVICE_MODE_SYSTEM);
    ~CTrvAudioEngineImpl() override;
    CTrvAudioEngineImpl(const CTrvAudioEngineImpl&) = delete;
    CTrvAudioEngineImpl& operator=(const CTrvAudioEngineImpl&) = delete;

    int GetDeviceEnumeratorInst(ITRVDeviceEnumerator*& pTrvDeviceEnumerator) override;
    int GetPerformanceInst(CTrvAePerform*& pInst) override;
    int SetAudioEngineSink(ITrvAudioEngineSink* infoSink) override;
    int Init() override;
    int Terminate() override;
    int SetTraceFileName(const char* fileNameUTF8, bool newFileOnWrap) override;
    int SetTraceFilter(enum TrvAeTraceLevel filter) override;
    int SetRecordDevice(TrvAEdeviceID* pDeviceID) override;
    int SetPlaybackDevice(TrvAEdeviceID* pDeviceID) override;
    int MaxNumOfRecordChannels() override { return MAX_RECORD_CHANNEL_NUM; }
    int CreateRecordChannel(unsigned int SsrcId) override;
    int DeleteRecordChannel(int channel) override;
    int PauseRecordChannel(int channel) override;
    int UnPauseRecordChannel(int channel) override;
    int MaxNumOfPlaybackChannels() override { return MAX_PLAYBACK_CHANNEL_NUM; }
    int CreatePlaybackChannel() override;
    int DeletePlaybackChannel(int channel) override;
    int PausePlaybackChannel(int channel) override;
    int UnPausePlaybackChannel(int channel) override;
    int SetSendTransport(int channel, ITrvAeTransport* pTranport) override;
    int StartPlayback(int channel) override;
    int StopPlayback(int channel) override;
    int StartSend(int channel) override;
    int StopSend(int channel) override;
    int ReceivedRTPPacket(int channel, const void* data, unsigned int length) override;
    int SetNSStatus(BOOL enable, TRV_NSLevel level) override;
    int GetNSStatus(BOOL& enabled, TRV_NSLevel& level) override;
    int SetMicAGCStatus(BOOL enable, TRV_AGCMode mode) override;
    int SetVADStatus(int channel, bool enable, int level) override;
    int GetVADStatus(int channel, bool& enabled, int& level) override;
    int GetMicAGCStatus(BOOL& enabled, TRV_AGCMode mode) override;
    int SetSpeakerDVolumeScale(unsigned int volumeScale) override;
    int GetSpeakerDVolumeScale(unsigned int& volumeScale) override;
    int SetSpeakerAGCStatus(BOOL enable) override;
    int GetSpeakerAGCStatus(BOOL& enabled) override;
    int SetECStatus(BOOL enable, TRV_ECmode mode) override;
    int GetECStatus(BOOL& enabled, TRV_ECmode& mode) override;
    int GetVersion(char* version, unsigned int& length) override;
    int GetLastError() override;
    int EnableDropSeconds(int channelID, int nMilSec, BOOL bEnable) override;
    int GetDropSeconds(int channelID, int& nMilSec, BOOL& bEnable) override;
    int GetCurrentPlaybackDelay(int channelID, uint32_t& lDelayMs) override;
    int GetCurrentCaptureDelay(int channelID, uint32_t& lDelayMs) override;
    int GetNumberOfCodecs() override;
    int GetCodec(int index, tagTrvAECodecInst& codec) override;
    int SetSendCodec(int channel, const tagTrvAECodecInst& codec) override;
    int GetSendCodec(int channel, tagTrvAECodecInst& codec) override;
    int GetInputSpeechLevel(unsigned int& level) override;
    int GetOutputSpeechLevel(unsigned int& level) override;
    int SetEncryptor(int channelID, ITrvAe_Encryptor* pEncryptor) override;
    int SetQosOption(TRVAE_QosType type, void* pParam, int channelID) override;
    int GetQosOption(TRVAE_QosType type, void*& pParam, int channelID) override;
    int SetQosSink(ITrvAeQosSink* QosSink) override;
    int SetExternalMediaProcessing(TRVAE_ProcessingTypes type, int channelID, bool enable,
                                   ITrvMediaProcess* proccessObject) override;
    int EnableRedCoding(int channelID, BOOL enable) override;
    int SetWriteDebugInfo(BOOL enable) override;
    int GetPlayBackRawData(unsigned char* buffer, int bufferSize, int& outSize) override;
    int ReceivedRTPPacketAt(int channel, const void* data, unsigned int length, uint32_t arrivalMs) override;
    int SetPullListener(ITrvAePullListener* listener) override;

    // IInfoCollector
    int SetErrorMessage(int errCode, const char* errorMessage, int channelID) override;
    int SetQosInfo(TRVAE_QosType type, void* pParam) override;
    int AdjustMicVolume(DWORD volume) override;
    int GetMicVolume(DWORD& volume) override;
    int AdjustDSpeakerVolume(int volume) override;

    // IMixerSource
    AeResult GetSource(BYTE** pSrc, DWORD dwLen, CTrvAeMediaBlock** pMediaBlock, DWORD& dwChannelNum) override;
    DWORD GetFrameInterval() override;
    AeResult AlignSourceList() override;

    static int GetPlaybackChannelSeq(int channelID);
    static int GetRecordChannelSeq(int channelID);
    static int GetPlaybackChannelID(int seq);
    static int GetRecordChannelID(int seq);

private:
    friend struct CTrvAudioEngineImplTestPeer;

    bool IsNoDevice() const { return m_deviceMode == TRVAE_DEVICE_MODE_NONE; }
    // The playback channel in that slot, or null.
    CTrvAePlaybackChannel* PlaybackChannelAt(int seq);
    CTrvAeRecordChannel* RecordChannel() { return m_pRecordChannel[0]; }
    CTRVAE_AQE* QualityEngine() const { return m_pAQE; }

    // One received packet to a playback channel, with its arrival on the
    // pull clock or without.
    int DeliverRtp(int channel, const void* data, unsigned int length, const uint32_t* pArrivalMs);
    // Undoes every part Init built, in the order Terminate takes them down.
    void TearDown();
    void CleanAllChannel();
    // One line naming the nine member pointers, after head.
    void TraceMembers(const char* head);
    void ClearPlaybackBufferData();
    int ReportBadChannel(int code, int channelID, const char* expr);
    void SetModuleValue(int type, int para, int place, int32_t value);
    // 0 and the value when a module answers, else non-zero.
    int GetModuleValue(int type, int para, int place, int32_t& value);
    // A module's switch and level: 0, or failCode with what could not be read as 0.
    int GetStatusAndLevel(int type, int place, BOOL& enabled, int32_t& level, int failCode, const char* statusFail,
                          const char* levelFail);

    // The no-device engine's time: 10 ms more for every raw pull. Its jitter
    // buffers run on it, so that audio fed and pulled faster than real time
    // plays as it would in real time.
    static uint32_t PullClock(void* pEngine);

    const int m_deviceMode;
    std::atomic<uint32_t> m_dwPullClockMs{0};
    BOOL m_bInit = FALSE;
    CTRVAE_AQE* m_pAQE = nullptr;
    CTrvAeAudioCapture* m_pCaptureEng = nullptr;
    CTrvAeAudioPlayback* m_pPlaybackEng = nullptr;
    ITRVDeviceEnumerator* m_pDeviceEnum = nullptr;
    ITRVVolumeControl* m_pMicVolumeCtrl = nullptr;
    ITRVVolumeControl* m_pSpeakerVolumeCtrl = nullptr;
    CTrvAeVoiceMixer* m_pVoiceMixer = nullptr;
    ITrvAudioEngineSink* m_pAESink = nullptr;
    ITrvAeQosSink* m_pQosSink = nullptr;
    CCmMutexThreadRecursive m_PlaybackChannelMutex;
    CTrvAePlaybackChannel* m_pPlaybackChannel[MAX_PLAYBACK_CHANNEL_NUM] = {};
    CTrvAeRecordChannel* m_pRecordChannel[MAX_RECORD_CHANNEL_NUM] = {};
    int32_t m_iLastErrorCode = 0;
    CCmMutexThreadRecursive m_ErrorMutex;
    BOOL m_bPlaybackStarted = FALSE;
    BOOL m_bCaptureStarted = FALSE;
    TRVWAVEFORMAT m_waveFormat;
    TRVWAVEFORMAT m_waveFormat_CaptureDevice;
    TRVWAVEFORMAT m_waveFormat_PLayDevice;
    BOOL m_bSetWriteDebugInfo = FALSE;
};

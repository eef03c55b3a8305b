// The converter's contact with the audio engine: one engine without a sound
// device, seven playback channels fed RTP packets by slot, and the mixed
// playback PCM read back in 10 ms blocks. Nothing is sent and nothing plays
// on a speaker. More slots can be added for senders talking at once; past
// an engine's ten channels they go to further engines, whose pulls are
// mixed into the first one's.
#pragma once

#include <vector>

#include "audio/codecs/TrvAeCodec.h"
#include "audio/engine/TrvAeDeviceEnumerator.h"
#include "audio/engine/TrvAudioEngine.h"
#include "toolkit/CmDef.h"

class CAudioRVNConvertCtrl;

// Slots: 0 to 5 for VoIP senders, 6 for the telephone stream; AddSlot
// numbers further ones from 7.
constexpr int AE_CHANNEL_SLOTS = 7;
// The most slots AddSlot makes in all: ten engines of ten channels, the
// most streams the mixer takes.
constexpr int AE_CHANNEL_MAX_SLOTS = 100;

// Makes and frees the engine; the default is the no-device engine of the
// audio library. Tests hand in a double.
struct AEChannelEngineMaker
{
    int (*create)(ITrvAudioEngine** engine);
    int (*destroy)(ITrvAudioEngine* engine);
};

class CAudioAEChannel : public ITrvAeTransport, public ITrvMediaProcess
{
public:
    explicit CAudioAEChannel(CAudioRVNConvertCtrl* session);
    CAudioAEChannel(CAudioRVNConvertCtrl* session, const AEChannelEngineMaker& maker);
    ~CAudioAEChannel() override;

    CAudioAEChannel(const CAudioAEChannel&) = delete;
    CAudioAEChannel& operator=(const CAudioAEChannel&) = delete;

    BOOL Open();
    void Close();
    BOOL OpenMediaDevice();
    void CloseMediaDevice();
    void StartPlayBack();
    BOOL StartPlayBack(int i);
    void StopPlayBack();
    void StopPlayBack(int i);
    // Restarts one slot: the engine drops what it buffered for it.
    void ResetOneChannel(int channel);
    // Idle sweep: a started slot stops after more than three sweeps
    // without a packet.
    void ResetPlaybackChannel();
    // One more slot, on the last engine while it has a free channel, else
    // on a new engine; its number, or -1 when none can be made.
    int AddSlot();
    // Plays one RTP packet on slot channelID, starting the slot first.
    void OnRecvData(const BYTE* lpData, DWORD dwLength, BYTE channelID);
    // The same for a packet that arrived at dwArrivalMs of the pull clock
    // (10 ms a GetPlayBackRawData call): the slot then plays on that time
    // line.
    void OnRecvDataAt(const BYTE* lpData, DWORD dwLength, BYTE channelID, DWORD dwArrivalMs);
    // 10 ms of the mixed playback of every engine.
    bool GetPlayBackRawData(unsigned char* buffer, int bufferSize, int& outSize);
    BOOL GetPlaybackDelay(int channelID, DWORD& delay);
    bool EnableExternalProcess(bool bEnabled);
    int StartRecording(WORD outCode);
    int StopRecording();
    void EchoCancellation(BOOL bEnabled);
    void SilenceDetect(BOOL bEnabled);
    BOOL IsTerminated();
    BOOL Initialize();
    BOOL UnInitialize();
    int SetSoundDevices(int iWaveIn, int iWaveOut);

    // An Opus encoder and decoder pair with two block helpers. The pair is
    // freed by UnInitISAC only, not by the destructor.
    void InitISAC();
    void UnInitISAC();
    short ConvertPCM(short* in, short* out);
    short ConvertCompress(short* in, short inLen, short* out);

    int SendPacket(int channel, const void* data, int len) override;
    int SendRTCPPacket(int channel, const void* data, int len) override;
    void Process(int channelID, char* audio, int length, TRVWAVEFORMAT waveFormat) override;

    // State for callers and tests.
    bool IsOpened() const { return m_opened; }
    bool IsStarted() const { return m_started; }
    bool IsSlotStarted(int slot) const { return Made(slot) && m_slots[static_cast<size_t>(slot)].open; }
    int GetSlotChannelId(int slot) const { return Made(slot) ? m_slots[static_cast<size_t>(slot)].channelId : -1; }
    // The engine of a slot: 0 the first, 1 the next made, ...; -1 for none.
    int GetSlotEngine(int slot) const { return Made(slot) ? m_slots[static_cast<size_t>(slot)].engine : -1; }
    int GetSlotCount() const { return m_iCurrentChannelNum; }
    int GetEngineCount() const { return m_TrvAudioEngine ? 1 + static_cast<int>(m_extraEngines.size()) : 0; }
    bool HasOpusPair() const { return m_pOpusCodecEnc != nullptr || m_pOpusCodecDec != nullptr; }

private:
    // One playback channel: its engine (0 the first) and its id there.
    struct CSlot
    {
        int engine = 0;
        int channelId = -1;
        BOOL open = 0;
        int idleSweeps = 0;
    };
    // An engine made after the first, with the pull clock's time when it was
    // made: its own clock counts from there.
    struct CExtraEngine
    {
        ITrvAudioEngine* engine = nullptr;
        DWORD pullBase = 0;
    };

    void Construct(CAudioRVNConvertCtrl* session);
    // One packet to a slot, with its arrival on the pull clock or without.
    void Feed(const BYTE* lpData, DWORD dwLength, BYTE channelID, const DWORD* pArrivalMs);
    bool Made(int slot) const { return slot >= 0 && slot < m_iCurrentChannelNum; }
    ITrvAudioEngine* EngineOf(int slot) const;
    // The engine of an index as in CSlot.
    ITrvAudioEngine* EngineAt(int engine) const
    {
        return engine == 0 ? m_TrvAudioEngine : m_extraEngines[static_cast<size_t>(engine - 1)].engine;
    }
    // A channel on engine (an index as in CSlot), as a new slot; -1 when the
    // engine has no room.
    int AddSlotOn(int engine);

    AEChannelEngineMaker m_maker;
    CAudioRVNConvertCtrl* m_pAudioCtrl = nullptr;
    BOOL m_bStopPlayback = 0;
    BOOL m_opened = 0;
    BOOL m_started = 0;
    std::vector<CSlot> m_slots;
    int m_iCurrentChannelNum = 0;
    ITrvAudioEngine* m_TrvAudioEngine = nullptr;
    std::vector<CExtraEngine> m_extraEngines;
    // Milliseconds of mixed playback pulled so far: the pull clock.
    DWORD m_dwPulledMs = 0;
    std::vector<short> m_mixScratch;
    TrvAEdeviceID m_SpeakerdeviceID;
    TrvAEdeviceID m_MicrophonedeviceID;
    void* m_pDevice = nullptr;
    void* m_pVolumeCtrl = nullptr;
    DWORD m_dwMuteControlID = 0;
    BOOL m_bGIPSInit = 0;
    ITrvAeCodec* m_pOpusCodecEnc = nullptr;
    ITrvAeCodec* m_pOpusCodecDec = nullptr;
    int m_audioMixerDataIndex = 0;
    short m_nProcessData[15360];
    bool m_bProcessDataInitilized = false;
    bool m_bExternalProcessEnabled = false;
    WORD m_OutCode = 0;
};

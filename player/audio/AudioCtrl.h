// The audio module's one control object: the framework's play control and
// the engine's data sink for VoIP (20) and telephone (5) audio, the
// per-user playback channels with their queues and decoders, the recorded
// data waiting to be played, the playback thread that paces it against the
// engine's clock, and the libraries loaded beside the module (the provider
// for the A/V sync controller, the session reader for the meeting key).
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/convert/DataTable.h"
#include "audio/convert/EncryptInfo.h"
#include "audio/convert/IndexManager.h"
#include "audio/convert/RtpPacket.h"
#include "player/audio/OXFloatG723Codec.h"
#include "player/audio/OXG711Codec.h"
#include "player/audio/TrvAudioGIPSChannel.h"
#include "player/audio/TrvAudioUtil.h"
#include "player/engine/rvn_pse_pdu.h"
#include "player/framework/rvn_pfw_interface.h"

class IMmAVSyncController;

// Results of the module's operations.
constexpr uint32_t RVN_AUD_OK = 1;
constexpr uint32_t RVN_AUD_UNKNOWN = 1001;
constexpr uint32_t RVN_AUD_NO_DATA = 1005;

constexpr uint32_t kAudioMaxChannels = 5;
constexpr uint32_t kAudioQueueMinFill = 8;
// Sync source of the telephone stream's packets.
constexpr uint32_t kAudioTelSyncSource = 444444444;
// Added to the voice engine's playout delay in A/V reports, ms.
constexpr uint32_t kAudioAVSyncExtraDelay = 240;
// Longest wait for the playback thread to come up, ms.
constexpr uint32_t kAudioThreadStartWait = 5000;

// Entry points bound at run time.
typedef uint32_t (*RVNGetAVSyncControllerFn)(IMmAVSyncController** ppController);
typedef int32_t (*SetMmEncryInfoFn)(uint32_t dwConfId, uint32_t dwSiteId, uint32_t dwMeetingKey,
                                    const char* pchRandomNum, uint32_t dwRandomNumLen);

// What the control object runs on: the voice-engine kit, the tick and the
// directory the neighbouring libraries are loaded from. Null members take
// the system's kit, GetTickCount and the module's own directory. A loop
// watcher, when given, is called on the playback thread at every step; a
// record watcher before a pass copies each front record from the table
// (the time another thread may stop, skip or append meanwhile). The start
// wait bounds how long starting the playback thread waits for it to run.
struct CAudioCtrlEnv
{
    const TrvAudioGIPSKit* pKit = nullptr;
    uint32_t (*pfnTickCount)() = nullptr;
    const char* pchLibraryDir = nullptr;
    void (*pfnLoopStep)(uint32_t dwNow) = nullptr;
    void (*pfnBeforeRecordCopy)() = nullptr;
    uint32_t dwThreadStartWait = kAudioThreadStartWait;
};

struct AudioChannelInfo
{
    uint32_t dwUserID;          // RTP sync source owning the channel; 0 free
    uint32_t dwRtpTimeStamp;    // next timestamp of the telephone stream
    uint16_t wRtpSequence;      // next sequence number of the telephone stream
    uint32_t dwLastActiveTick;
    uint32_t dwSyncTimeStamp;   // the owner's last sync timestamp
};

class CAudioCtrl : public IRVNPlayCCCtl, public IRVNCCPSESink
{
public:
    explicit CAudioCtrl(void* pContainer);
    CAudioCtrl(void* pContainer, const CAudioCtrlEnv& env);
    ~CAudioCtrl() override;
    CAudioCtrl(const CAudioCtrl&) = delete;
    CAudioCtrl& operator=(const CAudioCtrl&) = delete;

    // Framework face.
    RVNBOOL HandlePlayCmd(uint32_t dwCmDID, uint32_t dwPlayTime) override;
    RVNBOOL HandleCtlInfo(uint32_t dwCtlID, uintptr_t dwCtlParam, uint32_t dwInfoSize, uint8_t* lpCtlInfo) override;

    // Engine face.
    // Declared in this order, so the slots they add after the framework
    // face's come in this order too.
    uint32_t OnDataIndication(uint32_t dwSessionId, uint32_t nCtlCmd, uint32_t nPduType, uint32_t nLen,
                              const uint8_t* pDataPDU) override;
    void SetCurPlayTime(uint32_t dwCurrentTime) override;
    uint32_t NotifyRequestData(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime,
                               uint32_t dwEndTime, RVNBOOL bDownload) override;

    void SetSink(IRVNCCPSECtl* pCompPSECtl, IRVNPlayCCSink* pPlayCompSink);
    void SetCallbackHandler(OnCCNotifyContainer pfnCallback, void* pData);
    void PostMessage(uint32_t dwCode, uint32_t dwParam);
    void SetPlayVolume(uint32_t dwVolume);
    void SetPlayMute(int bMute);

    // Channel table.
    void CheckDeviceInfo();
    void ClearChannelInfo();
    void ClearChannelInfoByUserID(uint32_t dwUserID);
    bool FindChannelIDByUserID(uint32_t dwUserID);
    uint8_t GetValidChannelID(uint32_t dwUserID);
    AudioChannelInfo GetChannelInfo(uint32_t i);
    void ClearAudioQueue(int i);
    void ClearAudioQueue();
    uint32_t GetAudioQueueLen(int i);
    CTrvAudioQueue* GetAudioQueue(int i);

    // Neighbouring libraries.
    int LoadTpSession();
    void UnloadTpSession();
    int LoadRVNSession();
    void UnloadRVNSession();
    bool SetSessionEncryptKey(const Encrypt_Key* pKey);
    int GetAVSyncController();
    int RemoveAVSyncController();

    // Recorded data path (the due blocks run on the playback thread).
    void OnReceivedIndex(uint32_t dwLength, const uint8_t* pData, uint32_t dwFileId);
    void OnReceivedVoice(uint32_t dwLength, const uint8_t* pData);
    void OnReceivedCmd(uint32_t dwLength, const uint8_t* pData);
    void OnStoreTelVoiceData(const uint8_t* pData, uint32_t dwLength);
    void OnStoreCommVoiceData(CRTPPacket& packet);

    // Playback thread.
    void CreatePlaybackThread();
    static void* PlaybackThread(void* pArg);
    void Playback();
    void DestroyPlaybackThread();
    void SyncPlayback(uint32_t dwNow);
    void CheckAudioQueue(uint32_t dwNow);
    // The queue drain step: 20 ms with a telephone session list, else 30 ms.
    uint32_t DrainStepMs() const;
    void RefreshVolume(uint32_t dwNow);
    // One loop step of the playback thread (driver timer step, volume poll,
    // due blocks, queue drain or stop).
    void PlaybackPass(uint32_t dwNow);

    // State the tests and the thread read.
    uint32_t GetCurPlayTime() const { return m_dwCurPlayTime; }
    uint32_t GetMaxNumOfPlaybackChannels() const { return m_dwMaxNumOfPlaybackChannels; }
    int IsPlaying() const { return m_bPlaying; }
    int IsPaused() const { return m_bPaused; }
    int IsSkipping() const { return m_bSkipping; }
    int IsDeviceReady() const { return m_bDeviceReady; }
    int IsPlaybackThreadRunning() const { return m_bPlaybackThreadRunning; }
    int GetTelSessionCount() const { return m_nTelSessionInfoCount; }
    const SessionInfo* GetTelSessionInfo() const { return m_pTelSessionInfo.get(); }
    int GetDataTableSize() { return m_dataTable.Size(); }
    uint32_t GetStartTime() const { return m_dwStartTime; }
    uint32_t GetEndTime() const { return m_dwEndTime; }
    uint32_t GetTokenTime() const { return m_dwTokenTime; }
    void SetSyncPoint(uint32_t dwPSETime, uint32_t dwLocalTick);
    void SetLastQueueTick(uint32_t dwTick) { m_dwLastQueueTick = dwTick; }
    uint32_t GetLastQueueTick() const { return m_dwLastQueueTick; }
    CTrvAudioGIPSChannel* GetDriver() { return m_pGIPSChannel.get(); }
    CIndexManager* GetIndexManager() { return m_pIndexMng.get(); }
    IMmAVSyncController* GetAVSyncControllerPtr() const { return m_pAVSyncCtrl; }

    // Reverses n bytes in place on a little-endian host; Swap does the same
    // on a big-endian one.
    static void SwapX(void* p, uint32_t n);
    static void Swap(void* p, uint32_t n);

private:
    uint32_t Tick() const { return m_pfnTick(); }
    void ReplaceTelSessions(uint32_t dwInfoSize, const uint8_t* pInfo, bool bFromPSE);
    void OnTelInitEnd();
    // The empty request, and ready while skipping.
    void SendEmptyRequest(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime, uint32_t dwEndTime);
    void ReportAVSync(uint32_t dwSyncSource, uint32_t dwSyncTimeStamp);
    // Channel of a packet's owner: takes one and resets it when the owner
    // had none; kAudioMaxChannels when there is no channel.
    uint32_t TakeChannel(uint32_t dwUserID);
    // A queue node with room for an RTP packet of dwLength bytes; null
    // (traced) when there is no memory.
    AUDIO_DATA* NewVoiceNode(uint32_t dwLength, const char* pchCopyTrace);
    // Queues the node's RTP packet on the channel, its fields and voice time
    // read from its bytes (or plays it at once without a queue); the node is
    // the queue's or freed.
    void QueueOrPlay(uint32_t dwChannel, AUDIO_DATA* pNode, uint32_t dwPayloadOffset, uint32_t dwPayloadLen);
    // Queues a version-2 RTP packet of the given second header byte
    // (marker and payload type), fields and payload.
    void QueueVoice(uint32_t dwChannel, uint8_t bySecond, uint32_t dwTimestamp, uint16_t wSequence, uint32_t dwSource,
                    const uint8_t* pPayload, uint32_t dwPayloadLen, const char* pchCopyTrace);
    // A packet of a combined voice block, on its owner's channel.
    void StoreCommVoice(uint8_t bySecond, uint32_t dwTimestamp, uint16_t wSequence, uint32_t dwSource,
                        const uint8_t* pPayload, uint32_t dwPayloadLen);
    void EmptyDataTable();
    int LoadNeighbour(const char* pchFile, const char* pchEntry, const char* pchTag, void*& hLib, void*& pfn);
    static void CloseNeighbour(void*& hLib);
    std::string LibraryDir(const char* pchTag);

    std::atomic<uint32_t> m_dwCurPlayTime{0};
    std::atomic<uint32_t> m_dwStartTime{0};
    std::atomic<uint32_t> m_dwEndTime{0};
    std::atomic<uint32_t> m_dwTokenTime{0};
    std::atomic<int32_t> m_bPlaying{0};
    std::atomic<int32_t> m_bPaused{0};
    std::atomic<int32_t> m_bSkipping{0};
    std::atomic<int32_t> m_bMute{0};
    OnCCNotifyContainer m_pfnCallback = nullptr;
    void* m_pCallbackData = nullptr;
    CTrvAudioCriticalSection m_callbackLock;
    IRVNCCPSECtl* m_pCompPSECtl = nullptr;
    IRVNPlayCCSink* m_pPlayCompSink = nullptr;
    std::unique_ptr<CIndexManager> m_pIndexMng;
    CTrvAudioCriticalSection m_indexLock;  // replacing the tables against the playback thread's look-ups
    int32_t m_nPlayDeviceID = -1;
    int32_t m_bDeviceReady = 0;
    std::atomic<uint32_t> m_dwMaxNumOfPlaybackChannels{kAudioMaxChannels};
    std::atomic<uint32_t> m_dwVolume{0};
    std::atomic<uint32_t> m_dwLastVolumeTick{0};
    std::unique_ptr<CTrvAudioGIPSChannel> m_pGIPSChannel;
    int32_t m_nTelSessionInfoCount = 0;
    std::unique_ptr<SessionInfo[]> m_pTelSessionInfo;
    std::atomic<int32_t> m_bTelSessionInfo{0};  // the list exists, as the playback thread reads it
    int32_t m_bEncryptKeySet = 0;
    void* m_hTpSession = nullptr;
    void* m_hRVNSession = nullptr;
    std::atomic<int32_t> m_bPlaybackThreadRunning{0};
    std::atomic<int32_t> m_bPlaybackThreadStop{0};
    int32_t m_bPlaybackThread = 0;  // a thread was started and not yet joined
    pthread_t m_PlaybackThreadID{};
    AudioChannelInfo m_channelInfo[kAudioMaxChannels];
    CTrvAudioCriticalSection m_channelLock;
    std::unique_ptr<CTrvAudioQueue> m_pAudioQueue[kAudioMaxChannels];
    std::unique_ptr<COXFloatG723Codec> m_pG723Codec[kAudioMaxChannels];
    std::unique_ptr<COXG711Codec> m_pG711Codec[kAudioMaxChannels];
    IMmAVSyncController* m_pAVSyncCtrl = nullptr;
    std::atomic<uint32_t> m_dwPlayFromTime{0};
    std::atomic<uint32_t> m_dwPSESyncTimeStamp{0};
    std::atomic<uint32_t> m_dwLocalSyncTimeStamp{0};
    CAudioRVNDataTable m_dataTable;
    // Orders the playback thread's removal of the block it played against
    // the main thread's emptying of the table.
    CTrvAudioCriticalSection m_dataTableLock;
    uint32_t m_dwDataTableGeneration = 0;
    // The front record was not due at the last pass: it stays the front
    // record until the pass plays it or the table is emptied (the
    // generation moves), so the next passes do not copy and read it again.
    bool m_bFrontWaits = false;
    // The record a pass reads, as decoded from its copy (the playback
    // thread's own); a waiting front record stays decoded in it, its time
    // and data there.
    CPSESendRawPDU m_passPdu{RVN_PSE_PDU_VERSION_01};
    DWORD m_dwFrontSession = 0;
    uint32_t m_dwFrontGeneration = 0;
    std::atomic<uint32_t> m_dwLastQueueTick{0};
    // Voice time each channel may still pass to the engine, µs: the steps
    // add their length, each packet passed takes its own (recorded voice
    // comes in 20 ms packets as well as 30 ms ones). Playback thread only.
    uint32_t m_dwDrainCreditUs[kAudioMaxChannels] = {};
    uint32_t (*m_pfnTick)();
    void (*m_pfnLoopStep)(uint32_t dwNow);
    void (*m_pfnBeforeRecordCopy)();
    uint32_t m_dwThreadStartWait;
    std::string m_strLibraryDir;
};

// The process's control object, made by the first RVNNewInstance (with the
// environment last set here) and shared by both session types.
void RVNAudSetEnv(const CAudioCtrlEnv* pEnv);
CAudioCtrl* RVNAudInstance();

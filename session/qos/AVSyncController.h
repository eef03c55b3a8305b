// Audio/video synchronisation: per participant node, a source endpoint for
// the sending side (registered audio and video sources, their sinks and a
// media clock) and a listen endpoint for the playing side (the audio
// play-out clock, thresholds, buffer status and play statistics), kept by
// the process-wide controller reached through MmGetAVSyncController.
//
// Any thread may call the controller; every operation holds its recursive
// lock for the whole call, and sinks are called with that lock held. A sink
// may call back into the controller on its own thread, but must not wait for
// another thread that calls the controller.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "common/AVSyncInterfaces.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmTimerWrapperID.h"

enum AV_SYNC_NOTIFY_TYPE : int32_t
{
    AV_SYNC_NOTIFY_TYPE_TIMESTAMP = 0,
    AV_SYNC_NOTIFY_TYPE_AUDIO_REGISTER = 1,
    AV_SYNC_NOTIFY_TYPE_VIDEO_REGISTER = 2,
    AV_SYNC_NOTIFY_TYPE_ACTIVE_NODEID_SOURCEID = 3,
};

enum AV_SYNC_MODE : int32_t
{
    AV_SYNC_MODE_STRICT = 0,
    AV_SYNC_MODE_BEST_EFFORT = 1,
    AV_SYNC_MODE_NO_SYNC = 2,
};

enum AV_SYNC_OPTION : int32_t
{
    AV_SYNC_OPTION_RECEIVE_SYNC_MODE = 0,
    AV_SYNC_OPTION_SOURCE_AUDIO_REFINE = 1,
    AV_SYNC_OPTION_SOURCE_VIDEO_REFINE = 2,
    AV_SYNC_OPTION_RECEIVE_AUDIO_REFINE = 3,
    AV_SYNC_OPTION_RECEIVE_VIDEO_REFINE = 4,
    AV_SYNC_OPTION_TRACE_LEVEL = 5,
    AV_SYNC_OPTION_RECEIVE_SMOOTH_PLAY = 6,
    AV_SYNC_OPTION_RECEIVE_SMOOTH_PLAY_THRESHOLD = 7,
};

enum AudioBufferStatus : int32_t
{
    AV_SYNC_AUDIO_REBUFFER_HASNODATA = 0,
    AV_SYNC_AUDIO_PLAYING = 1,
    AV_SYNC_AUDIO_REBUFFER_WITHDATA = 2,
};

// Play statistics of one listen endpoint; the three shares (whole per cent)
// are filled only in a copy handed to a caller.
typedef struct tagAVSyncStat
{
    DWORD dwTotalPlayOutCount;
    DWORD dwBufferredCount;
    DWORD dwPlayinDurationCount;
    DWORD dwPlayDelayedCount;
    DWORD dwPercentageDelayed;
    DWORD dwPercentageBufferred;
    DWORD dwPercentageDuration;
} AVSyncStat;

typedef struct tagSmoothPlayThreshold
{
    uint16_t ulSmoothVideoAheadThreshold;
    uint16_t ulSmoothVideoLaterThreshold;
} SmoothPlayThreshold;

typedef struct tagNoAcNodeSourceID
{
    DWORD dwNodeID;
    DWORD dwSourceID;
} NotifyActiveID;

// Gates the verbose traces of the controller and its endpoints: above 499
// the endpoint dumps and statistics lines, above 999 the per-frame lines.
extern "C" CM_OS_EXPORT int g_avsynctracelevel;

// Implemented by the caller that registers a source; the result is ignored.
class CM_OS_EXPORT IAVSyncSourceSink
{
public:
    virtual int OnNotify(AV_SYNC_MEDIA_TYPE from, AV_SYNC_MEDIA_TYPE to, AV_SYNC_NOTIFY_TYPE type, void* pContent,
                         void* pReserv) = 0;
    virtual ~IAVSyncSourceSink() {}
};

// The controller is a process-wide object that lives until the process ends;
// callers never release it.
class CM_OS_EXPORT IMmAVSyncController : public IAVSyncSourceController,
                                         public IAVSyncListenController,
                                         public CCmReferenceControlTimerDeleteT<CCmMutexThread>
{
public:
    CmResult SetCommonTimeStamp(DWORD timestamp) override = 0;
    DWORD GetCommonTimestamp() override = 0;
    CmResult SetPlayTimeStamp(AV_SYNC_MEDIA_TYPE fromType, AV_SYNC_ID_TYPE IDtype, DWORD dwID,
                              DWORD uPlayTimeStamp) override = 0;
    CmResult GetPlayTimeStamp(AV_SYNC_MEDIA_TYPE fromType, AV_SYNC_ID_TYPE IDtype, DWORD dwID,
                              AV_SYNC_MEDIA_TYPE gettype, DWORD& uPlayTimeStamp) override = 0;
    AV_SYNC_PLAY_MODE DecidePlay(AV_SYNC_MEDIA_TYPE playType, AV_SYNC_ID_TYPE IDtype, DWORD dwID,
                                 DWORD uTimeStamp) override = 0;
    virtual CmResult RegisterSource(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType,
                                    IAVSyncSourceSink* pSink) = 0;
    virtual CmResult UnRegisterSource(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType) = 0;
    virtual DWORD GetSourceTimeStamp(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType) = 0;
    virtual CmResult SetSourceInfo(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE dwFrom, AV_SYNC_MEDIA_TYPE dwTo,
                                   AV_SYNC_NOTIFY_TYPE dwInfoType, void* pContent, void* pReserv) = 0;
    virtual CmResult GetSourceInfo(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE dwFrom, AV_SYNC_MEDIA_TYPE dwTo,
                                   AV_SYNC_NOTIFY_TYPE dwInfoType, void*& pContent, void* pReserv) = 0;
    virtual CmResult RegisterListen(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType) = 0;
    virtual CmResult UnregisterListen(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType) = 0;
    virtual CmResult SetAVSyncThreshold(DWORD nodeID, DWORD VideoEarly_Threshold, DWORD VideoLater_Threshold,
                                        DWORD Video_abnormal_Threshold) = 0;
    virtual CmResult SetAVSyncAudioBufferStatus(DWORD nodeID, AudioBufferStatus status) = 0;
    virtual CmResult SetListenInfo(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE dwFrom, AV_SYNC_MEDIA_TYPE dwTo,
                                   AV_SYNC_NOTIFY_TYPE dwInfoType, void* pContent, void* pReserv) = 0;
    virtual CmResult GetListenInfo(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE dwFrom,
                                   AV_SYNC_NOTIFY_TYPE dwInfoType, void* pContent, void* pReserv) = 0;
    virtual DWORD GetListenMaxDelayPercentage() = 0;
    virtual CmResult GetListenAVSyncStatistics(DWORD nodeID, AVSyncStat& statistics) = 0;
    virtual CmResult SetOption(DWORD nodeID, AV_SYNC_OPTION optionMode, void* pOption, void* pReserv) = 0;
    virtual void PrintAllEndPointInfo() = 0;

    static IMmAVSyncController* CreateInstance();

protected:
    // The object is process-wide: a release to zero must not free it.
    void OnReferenceDestory() override {}
};

extern "C" CM_OS_EXPORT CmResult MmGetAVSyncController(IMmAVSyncController*& pPlayController);

// The clock of both endpoint kinds: 32-bit milliseconds of the monotonic
// clock, so a change of the system time moves no decision. While a test
// clock is installed it reads the test tick. Tests may put their own source
// in place (null restores the default).
namespace avsync {
typedef DWORD (*CurrentMsSource)();
CM_OS_EXPORT DWORD CurrentMs();
CM_OS_EXPORT void SetCurrentMsSource(CurrentMsSource aSource);
// Distance from b to a on the 32-bit circle, as a signed value.
inline int32_t Distance(DWORD a, DWORD b) { return static_cast<int32_t>(a - b); }
int TraceLevel();
} // namespace avsync

// What both kinds of endpoint keep of their node: the node id, and per medium
// the source id and whether a source of it is registered.
class CM_OS_EXPORT AVSyncEndpointIds
{
public:
    CmResult SetNodeID(DWORD nodeID) { m_dwNodeID = nodeID; return CM_OK; }
    DWORD GetNodeID() const { return m_dwNodeID; }
    CmResult SetSourceID(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType);
    DWORD GetSourceID(DWORD nodeID, AV_SYNC_MEDIA_TYPE sessionType) const;
    BOOL IsRegister(DWORD nodeID, AV_SYNC_MEDIA_TYPE sessionType) const;

protected:
    DWORD m_dwNodeID = 0;
    DWORD m_dwAudioSourceID = 0;
    BOOL m_bIsAudioRegisted = FALSE;
    DWORD m_dwVideoSourceID = 0;
    BOOL m_bIsVideoRegisted = FALSE;
};

class CM_OS_EXPORT AVSyncSourceEndpoint : public AVSyncEndpointIds
{
public:
    AVSyncSourceEndpoint() = default;
    ~AVSyncSourceEndpoint();
    AVSyncSourceEndpoint(const AVSyncSourceEndpoint&) = delete;
    AVSyncSourceEndpoint& operator=(const AVSyncSourceEndpoint&) = delete;

    CmResult Register(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType, IAVSyncSourceSink* pSink);
    CmResult UnRegister(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType);
    CmResult SetSourceSink(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType, IAVSyncSourceSink* pSink);
    IAVSyncSourceSink* GetSourceSink(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType) const;
    CmResult SetTimestamp(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType, DWORD timestamp);
    DWORD GetTimestamp(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType);
    CmResult SetSourceInfo(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE fromSessionTye,
                           AV_SYNC_MEDIA_TYPE toSessionType, AV_SYNC_NOTIFY_TYPE dwInfoType, void* pContent,
                           void* pReserv);
    CmResult SetOption(AV_SYNC_OPTION optionMode, void* pOption, void* pReserv);
    CmResult CanBeReuse() const;
    CmResult Reset();
    void PrintInformation() const;

    const NotifyActiveID* GetActiveID() const { return m_pNotifyActiveID; }

private:
    static void Notify(IAVSyncSourceSink* pSink, AV_SYNC_MEDIA_TYPE to, AV_SYNC_NOTIFY_TYPE type, void* pContent);

    IAVSyncSourceSink* m_pAudioSourceSink = nullptr;
    DWORD m_dwAudioTimestamp = 0;
    int32_t m_nAudioRefine = 0;
    IAVSyncSourceSink* m_pVideoSourceSink = nullptr;
    DWORD m_dwVideoTimestamp = 0;
    int32_t m_nVideoRefine = 0;
    NotifyActiveID* m_pNotifyActiveID = nullptr;
    DWORD m_dwBaseTimetamp = 0;
    DWORD m_dwBaseTickcont = 0;
    DWORD m_dwPreviousTimestamp = 0;
};

class CM_OS_EXPORT AVSyncListenEndpoint : public AVSyncEndpointIds
{
public:
    AVSyncListenEndpoint();
    AVSyncListenEndpoint(const AVSyncListenEndpoint&) = delete;
    AVSyncListenEndpoint& operator=(const AVSyncListenEndpoint&) = delete;

    CmResult Register(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType);
    CmResult UnRegister(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType);
    DWORD GetTimestamp(DWORD nodeID, AV_SYNC_MEDIA_TYPE sessionType) const;
    CmResult SetTimestamp(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType, DWORD timestamp);
    CmResult SetAVSyncMode(DWORD nodeID, AV_SYNC_MODE mode);
    AV_SYNC_MODE GetAVSyncMode() const { return m_AVSyncMode; }
    CmResult SetAVSyncThreshold(DWORD nodeID, DWORD VideoEarly_Threshold, DWORD VideoLater_Threshold,
                                DWORD Video_abnormal_Threshold);
    AV_SYNC_MODE GetAVSyncThreshold(DWORD nodeID, DWORD& VideoEarly_Threshold, DWORD& VideoLater_Threshold,
                                    DWORD& Video_abnormal_Threshold) const;
    CmResult SetAVSyncAudioBufferStatus(DWORD nodeID, AudioBufferStatus status);
    CmResult SetOption(AV_SYNC_OPTION optionMode, void* pOption, void* pReserv);
    AV_SYNC_PLAY_MODE DecidePlay(AV_SYNC_MEDIA_TYPE playType, DWORD uTimeStamp);
    CmResult GetListenAVSyncStatistics(DWORD nodeID, AVSyncStat& statistics);
    CmResult CanBeReuse() const;
    CmResult Reset();
    void PrintInformation() const;

private:
    void SetDefaults();
    // Whether the smooth-play pacing holds a frame of time stamp V.
    bool SmoothHold(DWORD V, DWORD now) const;
    void RecordPlayed(DWORD V, DWORD now);
    AV_SYNC_PLAY_MODE SmoothDecision(DWORD V, DWORD now) const
    {
        return SmoothHold(V, now) ? AV_SYNC_PLAY_MODE_BUFFER : AV_SYNC_PLAY_MODE_PLAY;
    }
    void TraceCounters(AV_SYNC_PLAY_MODE answer) const;

    DWORD m_dwAudioTimestamp = 0;
    int32_t m_nAudioRefine = 0;
    DWORD m_dwAudioUpdateTickcount = 0;
    BOOL m_bHasAudioUpdated = FALSE;
    AudioBufferStatus m_audiostatus = AV_SYNC_AUDIO_PLAYING;
    DWORD m_dwVideoTimestamp = 0;
    int32_t m_nVideoRefine = 0;
    DWORD m_dwVideoUpdateTickcount = 0;
    BOOL m_bHasVideoUpdated = FALSE;
    AV_SYNC_MODE m_AVSyncMode = AV_SYNC_MODE_BEST_EFFORT;
    DWORD m_dwVideoEarly_Threshold = 100;
    DWORD m_dwVideoLater_Threshold = 100;
    DWORD m_dwVideoAbnormal_Threshold = 10000;
    DWORD m_dwActuallyPlayCount = 0;
    DWORD m_dwPreStaticsTickCount = 0;
    DWORD m_dwAudioRebufferTimestamp = 0;
    DWORD m_dwLastVideoPlayTimestamp = 0;
    DWORD m_dwLastVideoPlayTickcount = 0;
    SmoothPlayThreshold m_SmoothPlayThreshold = {20, 30};
    AVSyncStat m_pAVSyncStat = {};
    BOOL m_bReceiveNeedSmoothPlay = TRUE;
};

class CM_OS_EXPORT CMmAVSyncController : public IMmAVSyncController
{
public:
    static CMmAVSyncController* Instance();

    CmResult SetCommonTimeStamp(DWORD timestamp) override;
    DWORD GetCommonTimestamp() override;
    CmResult SetPlayTimeStamp(AV_SYNC_MEDIA_TYPE fromType, AV_SYNC_ID_TYPE IDtype, DWORD dwID,
                              DWORD uPlayTimeStamp) override;
    CmResult GetPlayTimeStamp(AV_SYNC_MEDIA_TYPE fromType, AV_SYNC_ID_TYPE IDtype, DWORD dwID,
                              AV_SYNC_MEDIA_TYPE gettype, DWORD& uPlayTimeStamp) override;
    AV_SYNC_PLAY_MODE DecidePlay(AV_SYNC_MEDIA_TYPE playType, AV_SYNC_ID_TYPE IDtype, DWORD dwID,
                                 DWORD uTimeStamp) override;
    CmResult RegisterSource(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType,
                            IAVSyncSourceSink* pSink) override;
    CmResult UnRegisterSource(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType) override;
    DWORD GetSourceTimeStamp(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType) override;
    CmResult SetSourceInfo(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE dwFrom, AV_SYNC_MEDIA_TYPE dwTo,
                           AV_SYNC_NOTIFY_TYPE dwInfoType, void* pContent, void* pReserv) override;
    CmResult GetSourceInfo(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE dwFrom, AV_SYNC_MEDIA_TYPE dwTo,
                           AV_SYNC_NOTIFY_TYPE dwInfoType, void*& pContent, void* pReserv) override;
    CmResult RegisterListen(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType) override;
    CmResult UnregisterListen(DWORD nodeID, DWORD sourceID, AV_SYNC_MEDIA_TYPE sessionType) override;
    CmResult SetAVSyncThreshold(DWORD nodeID, DWORD VideoEarly_Threshold, DWORD VideoLater_Threshold,
                                DWORD Video_abnormal_Threshold) override;
    CmResult SetAVSyncAudioBufferStatus(DWORD nodeID, AudioBufferStatus status) override;
    CmResult SetListenInfo(DWORD, DWORD, AV_SYNC_MEDIA_TYPE, AV_SYNC_MEDIA_TYPE, AV_SYNC_NOTIFY_TYPE, void*,
                           void*) override
    {
        return CM_OK;
    }
    CmResult GetListenInfo(DWORD, DWORD, AV_SYNC_MEDIA_TYPE, AV_SYNC_NOTIFY_TYPE, void*, void*) override
    {
        return CM_OK;
    }
    DWORD GetListenMaxDelayPercentage() override;
    CmResult GetListenAVSyncStatistics(DWORD nodeID, AVSyncStat& statistics) override;
    CmResult SetOption(DWORD nodeID, AV_SYNC_OPTION optionMode, void* pOption, void* pReserv) override;
    void PrintAllEndPointInfo() override;

    // Test access: the number of endpoints of each kind and the node id of
    // the endpoint under a key (0xFFFFFFFF when there is none).
    size_t SourceEndpointCount();
    size_t ListenEndpointCount();
    DWORD ListenNodeAt(DWORD key);
    DWORD SourceNodeAt(DWORD key);
    // Forgets every endpoint (no sink is told); tests start from empty maps.
    void ClearAllMaps();

    CMmAVSyncController();
    ~CMmAVSyncController() override;

private:
    typedef std::map<DWORD, AVSyncSourceEndpoint*> AVSyncSourceEndpointMap;
    typedef std::map<DWORD, AVSyncListenEndpoint*> AVSyncListenEndpointMap;

    AVSyncListenEndpoint* FindListen(AV_SYNC_MEDIA_TYPE medium, AV_SYNC_ID_TYPE IDtype, DWORD dwID);
    template <class Map, class Fn>
    CmResult ForEachOfNode(Map& map, DWORD nodeID, CmResult dflt, Fn fn);
    template <class Map, class Make, class Reg>
    CmResult RegisterWithReuse(Map& map, DWORD& count, DWORD nodeID, const char* who, Make make, Reg reg);

    CCmMutexThreadRecursive m_ThreadMutex;
    AVSyncSourceEndpointMap m_AVSyncSourceEndpointMap;
    AVSyncListenEndpointMap m_AVSyncListenEndpointMap;
    DWORD m_dwAVsyncSoureEndpointCount = 0;
    DWORD m_dwAVsyncListenEndpointCount = 0;
    AVSyncSourceEndpoint m_commonSource;

    static std::atomic<CMmAVSyncController*> s_pInstance;
};

// The engine application: owns the engine's managers, runs the 20 ms tick
// and the work status that takes a recording from the provider join through
// loading and init data to playing, buffering, pausing and skipping; keeps
// the play clock and paces the modules' data windows and the downloads.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "player/engine/rvn_pse_buffer.h"
#include "player/engine/rvn_pse_ctrl.h"
#include "player/engine/rvn_pse_event_render.h"
#include "player/engine/rvn_pse_option.h"
#include "player/engine/rvn_pse_parser.h"
#include "player/engine/rvn_pse_req_mgr.h"
#include "player/engine/rvn_pse_scc_mgr.h"
#include "player/framework/rvn_pause_mgr.h"

// Work statuses.
enum {
    RVN_PSE_STATUS_RESET = 0,
    RVN_PSE_STATUS_IDLE = 1,
    RVN_PSE_STATUS_JOINING = 2,
    RVN_PSE_STATUS_LOADING = 3,
    RVN_PSE_STATUS_LOADED = 4,
    RVN_PSE_STATUS_INITED = 5,
    RVN_PSE_STATUS_BUFFERING = 6,
    RVN_PSE_STATUS_PLAYING = 7,
    RVN_PSE_STATUS_PAUSED = 8,
    RVN_PSE_STATUS_SKIPPING = 9,
    RVN_PSE_STATUS_STOPPED = 10,
    RVN_PSE_STATUS_CLOSING = 11,
};

// Engine events queued beside the mapped provider codes.
constexpr uint32_t RVN_PSE_EVENT_PROVIDER_JOINED = 110001;
constexpr uint32_t RVN_PSE_EVENT_PROVIDER_JOIN_FAILED = 110002;
// The provider has problem texts for the user (RVN_PROVIDER_STATUS_PROBLEM).
constexpr uint32_t RVN_PSE_EVENT_PROVIDER_PROBLEM = 110003;
// Reported when telephony parameters are missing after the init data.
constexpr uint32_t RVN_ERROR_CODE_AUDIO_INVALID = 513;
constexpr uint32_t RVN_PSE_TICK_MS = 20;

// The millisecond counter the play clock reads; tests install their own.
typedef uint32_t (*RVNPseClockFn)();
// While a stepped clock waits for the provider (held), its heartbeat runs
// every this many ms of wall time, for at most RVN_PSE_HOLD_LIMIT_MS.
constexpr uint32_t RVN_PSE_HOLD_POLL_MS = 2;
constexpr uint32_t RVN_PSE_HOLD_LIMIT_MS = 30000;

class CRVNPSEApp;

// The heartbeat while a stepped clock waits for the provider, on the wall
// clock.
class CRVNHoldPoll : public CRVNClockTimer {
public:
    void initialize(CRVNPSEApp* pApp) { m_pApp = pApp; }

protected:
    void Notify() override;

private:
    CRVNPSEApp* m_pApp = nullptr;
};

class CRVNPSEApp : public IPSEBufferHost, public IPSEReqHost, public IPSEOptionHost {
public:
    explicit CRVNPSEApp(CRVNPSECtrl* pCtrl, RVNPseParserFactory pfnParser = nullptr);
    CRVNPSEApp(const CRVNPSEApp&) = delete;
    CRVNPSEApp& operator=(const CRVNPSEApp&) = delete;
    ~CRVNPSEApp() override;

    // 1, or 0 when a manager cannot be made. Enters status 1.
    int Initialize();
    // One tick, every RVN_PSE_TICK_MS while the timer runs: the heartbeat,
    // the work status's handling, the counted duties.
    void OnIdle();
    // The timer's period in ms; 0 while it is stopped.
    uint32_t GetTickPeriod() const { return m_timer.IsRunning() ? m_timer.GetInterval() : 0; }
    void StartTimer();
    void StopTimer();
    void CleanUp();

    uint32_t JoinRVNProvider(const tagRVNPSESessionInfo& info, int bLocal);
    uint32_t LeaveRVNProvider(uint32_t dwReason);
    int OnPFWPlayCmd(uint32_t dwCmdID, uint32_t dwPlayTime);
    int32_t OnDataRequest(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime, uint32_t dwEndTime,
                          uint32_t dwType, uint32_t dwLen, const uint8_t* lpData);
    void SetTeleParam(uint32_t dwCount, const TelephoneFileInfo* pInfo);
    void RemoveAudioSession();
    uint32_t GetCurrentPlayTime(int bReport);
    void SetBrowserType(uint32_t) {}

    // Tells the framework, and so the user, of a problem the engine met;
    // a fatal one closes the recording (nothing of it can be played).
    void ReportProblem(const std::string& text, bool bFatal);
    // Says what the provider found wrong so far (each once).
    void ReportProviderProblems();

    // From any thread. The code is handled at the next tick of the ten
    // that take the provider's codes.
    void SetProviderStatus(uint32_t dwCode);
    uint32_t UpdateMeetingTime(uint32_t dwTime);
    void AddRecordPauseInfo(uint32_t dwTime, int bPause);
    uint32_t GetRecordPauseCount();
    bool GetRecordPauseInfo(uint32_t nIndex, tagRECORDPAUSEINFO& info);
    void CheckOptionAndPauseInfo();
    void NotifyCCBufferEnd(uint32_t dwSessionId) override;
    void CCRequestEndNotify(uint32_t dwSessionId, uint32_t dwSize);
    int NofiySyncTime(uint32_t dwSessionId);

    int SendPDUToCC(uint32_t dwSessionId, uint32_t nCtlCmd, uint32_t nPduType, uint32_t nLen,
                    const uint8_t* pData) override;
    void SendPDUToAllCC(const CPSEDataBlock* pBlock);
    int SendPDUToPFW(uint32_t dwSessionType, uint32_t dwDataType, uint32_t dwDataSize, const uint8_t* lpData);
    void SendPDUToPFW(uint32_t dwType, uint32_t dwCode, const uint8_t* pData, uint32_t dwLen) override
    {
        SendPDUToPFW(dwType, dwCode, dwLen, pData);
    }

    int IsCCLoaded(uint32_t dwSessionId) override;
    uint32_t GetSessionDownloadedTime(uint32_t dwSessionId) override;
    void SetSessionDownloadedTime(uint32_t dwSessionId, uint32_t dwTime) override;
    int IsPlayReady(uint32_t dwSessionId) override;
    int IsAllPlayReady(uint32_t* pReadyCount);
    void ClearPlayReady();
    void SetStaticCCDownloadedTime();
    int CreateSessionBuffer(uint32_t dwSessionId);

    int IsLocal() override { return m_bLocal; }
    int IsDownloadComplete() override { return m_bDownloadComplete; }
    uint32_t GetRecordStartTime() override { return m_dwRecordStartTime; }
    void SetRecordStartTime(uint32_t t) { m_dwRecordStartTime = t; }
    uint32_t GetRecordEndTime() override { return m_dwRecordEndTime; }
    void SetRecordEndTime(uint32_t t) { m_dwRecordEndTime = t; }
    void SetPlayStartEndTime(uint32_t dwStart, uint32_t dwEnd) override
    {
        m_dwPlayStartTime = dwStart;
        m_dwPlayEndTime = dwEnd;
    }
    uint32_t GetPlayStartTime() const { return m_dwPlayStartTime; }
    uint32_t GetPlayEndTime() const { return m_dwPlayEndTime; }
    // A play time as it is told: never past the recording's end (the clock
    // itself runs past it by whatever a stalled tick took, which is how the
    // end is seen).
    uint32_t ClampToLength(uint32_t dwTime) const
    {
        const uint32_t L = m_dwPlayEndTime - m_dwPlayStartTime;
        return L && dwTime > L ? L : dwTime;
    }
    uint32_t GetRVNTokenTime() const { return m_dwTokenTime; }
    void SetRVNTokenTime(uint32_t t) { m_dwTokenTime = t; }
    uint32_t GetRVNTokenTimeMS() const { return m_dwTokenTimeMS; }
    void SetRVNTokenTimeMS(uint32_t t) { m_dwTokenTimeMS = t; }
    uint8_t GetWorkStatus() override { return m_nWorkStatus; }
    uint8_t GetPrevWorkStatus() const { return m_nPrevWorkStatus; }
    void SetWorkStatus(uint8_t nStatus);
    uint32_t GetConfDownloadTime() const { return m_dwConfDownloadTime; }
    uint32_t GetPlayClock() const { return m_dwCurPlayTime; }
    CRVNPSEReqMgr* GetPSEReqMgr() { return m_pReqMgr.get(); }
    CRVNPSESCCMgr* GetPSESCCMgr() { return m_pSCCMgr.get(); }
    CRVNPSEBufferMgr* GetPSEBufferMgr() { return m_pBufferMgr.get(); }
    IPSEDataParser* GetDataParser() { return m_pParser.get(); }
    CPSEOptionMgr* GetOptionMgr() { return m_pOptionMgr.get(); }
    CRVNPauseMgr* GetPauseMgr() { return m_pPauseMgr.get(); }
    CRVNEventRender* GetEventRender() { return m_pEventRender.get(); }
    int IsProviderConnected();
    void SetRunMode(uint32_t dwMode) { m_dwRunMode = dwMode; }
    CRVNPSECtrl* GetCtrl() { return m_pCtrl; }
    // Tests read the play clock from a clock of their own.
    void SetClock(RVNPseClockFn pfn) { m_pfnClock = pfn; }
    // The host's clock (the wall clock when none): the tick's timer and the
    // play clock follow it. On a stepped clock the engine hands out blocks
    // at their time (no look-ahead), tells the document module the clock at
    // every tick of play, reports the clock to the millisecond, and holds the clock while data it asked the
    // provider for are due and have not come (or the provider's join or
    // init data), running the provider's heartbeat meanwhile.
    void SetClockSource(IRVNClock* pClock);
    bool IsStepped() const { return m_pClock && m_pClock->IsStepped(); }
    bool IsHeld() const { return m_bHeld; }
    uint32_t GetPlayLookAhead() override { return IsStepped() ? 0 : kPlayLookAheadMs; }
    // Takes or releases the stepped clock's hold as the engine waits for
    // the provider or not; the heartbeat runs while it is held.
    void UpdateHold();
    void OnHoldPoll();
    // How long a hold may last in wall time (tests shorten it).
    void SetHoldLimit(uint32_t dwMs) { m_dwHoldLimit = dwMs; }

private:
    uint32_t Now() const;
    uint32_t PlayLength() const { return m_dwPlayEndTime - m_dwPlayStartTime; }
    void HandleLoadedStatus();
    void HandleInitedStatus();
    void HandleBufferingStatus();
    void HandlePlayingStatus();
    void HandlePausedStatus();
    void HandleSkippingStatus();
    void FinishSkip();
    void PauseAtClock();
    int IsNeedBuffer();
    int IsNeedWait();
    int CheckNeedBufferStatus();
    void ReportBufferProgress(int bEnded);
    void ReportSkipProgress(uint32_t dwCount);
    void NotifyAllRequestData(uint32_t dwStart, uint32_t dwEnd, int bDownload);
    void NotifyDownloadData(int bInit);
    void UpdateDownloadProgress();
    void DrainProviderStatus();
    void CleanBufferedData();
    void ResetEngineValues();
    void ReleaseBufferedData();
    void ReportError(uint32_t dwCode);
    void SendSyncTo(uint32_t dwSessionId);
    // Whether what the next tick needs of the provider has not come yet.
    bool WaitsForProvider();
    // Gives the stepped clock's hold back, if taken, and stops the heartbeat.
    void ReleaseHold();
    // The sync sessions told the clock.
    void SyncSessionsToClock();

    CRVNPSECtrl* m_pCtrl;
    RVNPseParserFactory m_pfnParser;
    std::unique_ptr<CRVNPSESCCMgr> m_pSCCMgr;
    std::unique_ptr<CRVNPSEBufferMgr> m_pBufferMgr;
    std::unique_ptr<CRVNPSEReqMgr> m_pReqMgr;
    std::unique_ptr<IPSEDataParser> m_pParser;
    CRVNTimer m_timer;
    int m_bLocal = 0;
    uint32_t m_dwRecordStartTime = 0;
    uint32_t m_dwRecordEndTime = 0;
    uint32_t m_dwConfDownloadTime = 0;
    uint32_t m_dwCurPlayTime = 0;
    uint32_t m_dwTokenTime = 0;
    uint32_t m_dwTokenTimeMS = 0;
    uint32_t m_dwLastClockUpdate = 0;
    uint8_t m_nWorkStatus = RVN_PSE_STATUS_RESET;
    uint32_t m_dwGlobalTicks = 0;
    uint32_t m_dwStateTicks = 0;
    uint32_t m_dwTimeoutCount = 0;
    uint32_t m_dwDownloadWaitCount = 0;
    int m_bInTick = 0;
    std::mutex m_statusLock;
    std::vector<uint32_t> m_statusQueue;
    int m_bDownloadComplete = 0;
    uint32_t m_dwLastPlayerCmd = 0;
    uint32_t m_dwRunMode = 0;
    uint8_t m_nPrevWorkStatus = RVN_PSE_STATUS_RESET;
    std::unique_ptr<CPSEOptionMgr> m_pOptionMgr;
    uint32_t m_dwPlayStartTime = 0;
    uint32_t m_dwPlayEndTime = 0;
    std::unique_ptr<CRVNPauseMgr> m_pPauseMgr;
    std::unique_ptr<CRVNEventRender> m_pEventRender;
    int m_bInitSent = 0;
    RVNPseClockFn m_pfnClock = nullptr;
    IRVNClock* m_pClock = nullptr;
    CRVNHoldPoll m_holdPoll;
    bool m_bHeld = false;
    uint32_t m_dwHoldStart = 0;
    uint32_t m_dwHoldLimit = RVN_PSE_HOLD_LIMIT_MS;
    // The status in which a hold outlasted its limit: no more holds in it.
    uint8_t m_nGiveUpStatus = 0xFF;
};

/*
 * Runs playback as a state machine on a timer. JoinRVNProvider starts the timer, and each tick in
 * OnIdle pumps provider and parser, runs the handler of the current work status and, every tenth
 * time, acts on queued provider codes; play commands change the status between ticks. Data windows
 * go out to the modules through NotifyAllRequestData, come back through OnDataRequest, and leave
 * the buffers as the play clock reaches them. Play times here count from the play start, and
 * m_dwPlayStartTime is added for buffers, parser and modules. On a stepped clock, time is held
 * while the provider still owes data.
 */
#include "player/engine/rvn_pse_app.h"

#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "common/RvnSessionType.h"
#include "platform/trvbase/TRVStream.h"
#include "player/engine/rvn_pse_ctrl.h"
#include "player/engine/rvn_pse_data_parser.h"
#include "player/engine/rvn_pse_log.h"
#include "player/engine/rvn_pse_pdu.h"

namespace {

// The logs call this 30 seconds, which makes a tick 20 ms. Counters are raised first and compared
// with >, so they fire on count 1501.
constexpr uint32_t kTimeoutTicks = 1500;
// One higher than kTimeoutTicks because the skip compares with >=; both limits therefore fire on
// the same count.
constexpr uint32_t kSkipTimeoutTicks = 1501;
// Counted once per download round, and a round comes every 20 ticks: 750 rounds of 400 ms are the
// 5 minutes named in the log.
constexpr uint32_t kDownloadWaitRounds = 750;
constexpr uint32_t kPlayAhead = 1200;
// Playing asks again every 30 ticks, about 600 ms, so the windows meet without overlap: at 5000 it
// is 5601 to 6200, at 5600 it is 6201 to 6800.
constexpr uint32_t kPlayRoundOffset = 601;
// Audio and telephony are asked this far past the play clock, whatever end the caller of
// NotifyAllRequestData gives.
constexpr uint32_t kAudioAhead = 12000;
constexpr uint32_t kSkipWindow = 600;
constexpr uint32_t kInitialDownload = 40000;
constexpr uint32_t kDownloadAhead = 100000;
// Both the reserve that ends buffering and the 100 percent mark of the buffering progress, so the
// two have to change together.
constexpr uint32_t kBufferSpan = 20000;
constexpr uint32_t kPlayingThreshold = 600;

// Sessions that are asked for their data window by window. NotifyAllRequestData sends requests to
// these alone.
bool IsDynamicSession(uint32_t id)
{
    switch (id) {
    case APPSVR_PROTOCOLTYPE_APPSHARE:
    case APPSVR_PROTOCOLTYPE_TELEPHONY:
    case APPSVR_PROTOCOLTYPE_DOCSHARE:
    case APPSVR_PROTOCOLTYPE_AUDIO:
    case APPSVR_PROTOCOLTYPE_VIDEO:
    case APPSVR_PROTOCOLTYPE_SECOND_VIDEO:
        return true;
    default:
        return false;
    }
}

// Sessions that get no data windows. They count as ready during a skip and as downloaded to the
// full play length.
bool IsStaticSession(uint32_t id)
{
    switch (id) {
    case APPSVR_PROTOCOLTYPE_CHAT:
    case APPSVR_PROTOCOLTYPE_QA:
    case APPSVR_PROTOCOLTYPE_POLLING:
    case APPSVR_PROTOCOLTYPE_FILETRANSFER:
    case APPSVR_PROTOCOLTYPE_NOTES:
    case APPSVR_PROTOCOLTYPE_RVN2_USELIST:
        return true;
    default:
        return false;
    }
}

// Sessions that are told the play time as it moves. Document sharing is in this group and also
// among the dynamic ones, so it gets both windows and time.
bool IsSyncSession(uint32_t id)
{
    return IsStaticSession(id) || id == APPSVR_PROTOCOLTYPE_DOCSHARE;
}

uint32_t WallClockMs()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // The sum is made in 64 bits and then cut to 32, so it wraps about every 49.7 days. Unsigned
    // differences of two readings stay right across one wrap.
    return uint32_t(uint64_t(tv.tv_sec) * 1000u + uint64_t(tv.tv_usec) / 1000u);
}

void PauseLog(const char* lpszModule, uint32_t dwLevel, const char* lpszText)
{
    RVNPseTrace().rvnlog(lpszModule, int(dwLevel), "%s", lpszText);
}

// The queued value of a provider code, or false for codes that are dropped.
bool MapProviderStatus(uint32_t dwCode, uint32_t& dwValue)
{
    struct Range {
        uint32_t first, last, value;  // value of first; the rest follow it
    } const kRanges[] = {
        {0, 0, 0},          {1003, 1003, 158},  {3001, 3006, 4},    {3051, 3059, 21},
        {3081, 3081, 41},   {3082, 3082, 159},  {4000, 4012, 100},  {65001, 65002, 151},
        {65004, 65004, 154}, {65006, 65007, 156},
        {RVN_PSE_EVENT_PROVIDER_JOINED, RVN_PSE_EVENT_PROVIDER_JOINED, RVN_PSE_EVENT_PROVIDER_JOINED},
        {RVN_PSE_EVENT_PROVIDER_JOIN_FAILED, RVN_PSE_EVENT_PROVIDER_JOIN_FAILED,
         RVN_PSE_EVENT_PROVIDER_JOIN_FAILED},
        {RVN_PROVIDER_STATUS_PROBLEM, RVN_PROVIDER_STATUS_PROBLEM, RVN_PSE_EVENT_PROVIDER_PROBLEM},
    };
    for (const Range& r : kRanges) {
        if (dwCode >= r.first && dwCode <= r.last) {
            // The distance from the start of the range carries over: code 3003 becomes 4 + (3003 -
            // 3001) = 6.
            dwValue = r.value + (dwCode - r.first);
            return true;
        }
    }
    return false;
}

// Takes mapped values, not provider codes. The five values stand for codes 3001, 3003, 3004, 65006
// and 1003 in the table above.
bool IsCloseCode(uint32_t dwValue)
{
    return dwValue == 4 || dwValue == 6 || dwValue == 7 || dwValue == 156 || dwValue == 158;
}

// A private copy of a join field; empty for a null source.
std::vector<uint8_t> CopyOf(const uint8_t* p, uint32_t n)
{
    return p && n ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
}

}  // namespace

CRVNPSEApp::CRVNPSEApp(CRVNPSECtrl* pCtrl, RVNPseParserFactory pfnParser)
    : m_pCtrl(pCtrl), m_pfnParser(pfnParser)
{
}

CRVNPSEApp::~CRVNPSEApp()
{
    CleanUp();
}

// The clock function wins over the clock object, and the wall clock serves when neither is set.
// Differences are only meaningful between readings of the same source.
uint32_t CRVNPSEApp::Now() const
{
    if (m_pfnClock)
        return m_pfnClock();
    return m_pClock ? m_pClock->GetTickCount() : WallClockMs();
}

void CRVNPSEApp::SetClockSource(IRVNClock* pClock)
{
    const bool bRunning = m_timer.IsRunning();
    // The hold lies on the old clock, so it has to be released before m_pClock changes; otherwise
    // Release would reach a clock that was not held.
    ReleaseHold();
    m_pClock = pClock;
    m_timer.SetClock(pClock);
    if (bRunning)
        StartTimer();
}

// Fires while the engine clock is held and stands in for the tick's provider work during that
// time.
void CRVNHoldPoll::Notify()
{
    if (m_pApp)
        m_pApp->OnHoldPoll();
}

bool CRVNPSEApp::WaitsForProvider()
{
    // Once the hold limit ran out in this status it does not hold again. SetWorkStatus lifts the
    // mark when the status really changes.
    if (m_nWorkStatus == m_nGiveUpStatus)
        return false;
    switch (m_nWorkStatus) {
    case RVN_PSE_STATUS_JOINING:
    case RVN_PSE_STATUS_LOADING: {
        // Until the join's answer, or a code that ends the load (the
        // conference data hold no meeting), is queued; the tick that drains
        // it runs. Held on, the run waited out the hold's limit.
        std::lock_guard<std::mutex> guard(m_statusLock);
        return m_statusQueue.empty();
    }
    case RVN_PSE_STATUS_PLAYING:
        // Only what the next tick hands out: data asked for ahead arrive
        // meanwhile and wait in the buffers.
        return m_pReqMgr && m_pReqMgr->HasSentRequest(m_dwCurPlayTime + RVN_PSE_TICK_MS, false);
    default:
        return m_pReqMgr && m_pReqMgr->HasSentRequest(0, true);
    }
}

void CRVNPSEApp::UpdateHold()
{
    const bool bWait = IsStepped() && WaitsForProvider();
    // Acts on a change only, so Hold and Release stay paired however often this is called.
    if (bWait == m_bHeld)
        return;
    if (bWait) {
        m_bHeld = true;
        // Measured on the wall clock because the engine's own clock stands still from here on and
        // could not show that the limit has passed.
        m_dwHoldStart = RVNWallClock().GetTickCount();
        m_pClock->Hold();
        m_holdPoll.initialize(this);
        m_holdPoll.Start(RVN_PSE_HOLD_POLL_MS);
        return;
    }
    ReleaseHold();
}

// May be called at any time. The clock is touched only when a hold is on, which also means that
// m_pClock is set.
void CRVNPSEApp::ReleaseHold()
{
    if (!m_bHeld)
        return;
    m_bHeld = false;
    m_holdPoll.Stop();
    m_pClock->Release();
}

// Brings in provider data without moving the play time: the first two steps of OnIdle, without its
// status handlers. It stays out while a tick is running, since the tick does the same work.
void CRVNPSEApp::OnHoldPoll()
{
    if (!m_bHeld || m_bInTick)
        return;
    if (m_pSCCMgr)
        m_pSCCMgr->HeartBeat();
    if (m_pParser)
        m_pParser->ParseQueuedData();
    // The hold is tested again because the two calls above may have ended it, for example through
    // OnDataRequest. The unsigned difference also holds when the tick count wraps.
    if (m_bHeld && RVNWallClock().GetTickCount() - m_dwHoldStart > m_dwHoldLimit) {
        // A provider that does not answer must not stop the clock for good:
        // the engine goes on as it would on the wall clock.
        RVNPseLog(3, "Error! the provider did not answer within %d ms, status = %d: the clock goes on without it",
                  int32_t(m_dwHoldLimit), int32_t(m_nWorkStatus));
        if (m_pReqMgr)
            m_pReqMgr->StopHoldingForSent();
        // Joining and loading wait for a queued code and not for a request, so the status itself
        // is marked as given up. Without the mark UpdateHold would go on holding.
        if (m_nWorkStatus == RVN_PSE_STATUS_JOINING || m_nWorkStatus == RVN_PSE_STATUS_LOADING)
            m_nGiveUpStatus = m_nWorkStatus;
    }
    UpdateHold();
}

void CRVNPSEApp::SyncSessionsToClock()
{
    if (!m_pCtrl)
        return;
    for (const auto& entry : m_pCtrl->GetSessions())
        if (IsSyncSession(entry.first))
            NofiySyncTime(entry.first);
}

// Returns 1, or 0 at the first member that cannot be made; those made before it stay until
// CleanUp. The order matters because the managers are given plain pointers to each other once the
// parser exists.
int CRVNPSEApp::Initialize()
{
    m_timer.initialize(this);
    m_pSCCMgr.reset(new (std::nothrow) CRVNPSESCCMgr(this));
    if (!m_pSCCMgr)
        return 0;
    m_pBufferMgr.reset(new (std::nothrow) CRVNPSEBufferMgr(this));
    if (!m_pBufferMgr)
        return 0;
    // A factory given to the constructor takes the place of the standard parser.
    m_pParser.reset(m_pfnParser ? m_pfnParser(this) : CRVNDATAParser::Create(this));
    if (!m_pParser)
        return 0;
    // A library that cannot be loaded leaves the engine running without it.
    m_pSCCMgr->Initialize(m_pParser.get());
    m_pParser->Initialize(m_pBufferMgr.get(), m_pSCCMgr.get());
    m_pBufferMgr->initialize(m_pParser.get());
    m_pReqMgr.reset(new (std::nothrow) CRVNPSEReqMgr(this));
    if (!m_pReqMgr)
        return 0;
    m_pReqMgr->Initialize(m_pParser.get());
    m_pOptionMgr.reset(new (std::nothrow) CPSEOptionMgr(this));
    if (!m_pOptionMgr)
        return 0;
    // A renderer already made keeps what it holds.
    if (!m_pEventRender) {
        m_pEventRender.reset(new (std::nothrow) CRVNEventRender());
        if (!m_pEventRender || !m_pEventRender->Initialize())
            return 0;
    }
    SetWorkStatus(RVN_PSE_STATUS_IDLE);
    return 1;
}

void CRVNPSEApp::StartTimer()
{
    m_timer.Start(RVN_PSE_TICK_MS, RVN_CLOCK_ORDER_ENGINE);
}

void CRVNPSEApp::StopTimer()
{
    if (m_timer.IsRunning())
        m_timer.Stop();
}

// Stops the timer first, so that no tick meets a half dismantled engine. It can run twice, as when
// the destructor follows an explicit call, because released members are tested or simply reset
// again.
void CRVNPSEApp::CleanUp()
{
    StopTimer();
    ReleaseHold();
    // The provider manager unloads the readers through the parser's slots.
    m_pSCCMgr.reset();
    m_pBufferMgr.reset();
    m_pReqMgr.reset();
    m_pParser.reset();
    if (m_pOptionMgr) {
        m_pOptionMgr->UnInitialize();
        m_pOptionMgr.reset();
    }
    {
        std::lock_guard<std::mutex> guard(m_statusLock);
        m_statusQueue.clear();
    }
    // The renderer holds a plain pointer to the pause manager, so that pointer is cleared before
    // the manager is destroyed.
    if (m_pEventRender)
        m_pEventRender->SetPauseMgr(nullptr);
    m_pPauseMgr.reset();
    m_pEventRender.reset();
}

// Besides storing the status it does the entry work of the new one, and does so again when the
// same status is set twice. Without a control only the status fields change.
void CRVNPSEApp::SetWorkStatus(uint8_t nStatus)
{
    m_nPrevWorkStatus = m_nWorkStatus;
    m_nWorkStatus = nStatus;
    if (nStatus != m_nPrevWorkStatus)
        m_nGiveUpStatus = 0xFF;
    if (!m_pCtrl)
        return;
    switch (nStatus) {
    case RVN_PSE_STATUS_LOADING:
        m_dwTimeoutCount = 0;
        m_pCtrl->SetConnectState(RVN_PFW_PSE_CONN_STATE_OK);
        m_pCtrl->SetDataStatus(RVN_PFW_PSE_DATA_STATE_INIT, 0);
        break;
    case RVN_PSE_STATUS_LOADED:
        m_dwTimeoutCount = 0;
        break;
    case RVN_PSE_STATUS_INITED:
        m_dwTimeoutCount = 0;
        // A local recording needs no download, so its downloaded time is the whole play length
        // from the start.
        if (m_bLocal)
            m_dwConfDownloadTime = PlayLength();
        m_dwCurPlayTime = 0;
        break;
    case RVN_PSE_STATUS_BUFFERING:
        // Only a running clock has time to take up; a paused or not yet
        // started one keeps its value.
        if (m_nPrevWorkStatus == RVN_PSE_STATUS_PLAYING && m_dwLastClockUpdate) {
            // Adds what passed since the last playing tick: with the last update at 1000 and now
            // at 1015 the play time grows by 15.
            const uint32_t now = Now();
            m_dwCurPlayTime += now - m_dwLastClockUpdate;
            m_dwLastClockUpdate = now;
        }
        break;
    case RVN_PSE_STATUS_PLAYING:
        m_dwTimeoutCount = 0;
        // Restarts the base of the clock, so that time spent paused or buffering is not added by
        // the next playing tick.
        m_dwLastClockUpdate = Now();
        break;
    case RVN_PSE_STATUS_CLOSING:
        m_pCtrl->SetConnectState(RVN_PFW_PSE_CONN_STATE_FAIL);
        break;
    default:
        break;
    }
}

// One engine tick. Provider and parser come first, so the status handlers already see what arrived
// since the last tick.
void CRVNPSEApp::OnIdle()
{
    // Work done inside a tick can lead back here; the flag keeps a second tick from running within
    // the first.
    if (m_bInTick)
        return;
    m_bInTick = 1;
    if (m_pSCCMgr)
        m_pSCCMgr->HeartBeat();
    if (m_pParser)
        m_pParser->ParseQueuedData();

    switch (m_nWorkStatus) {
    case RVN_PSE_STATUS_JOINING:
        if (++m_dwTimeoutCount > kTimeoutTicks) {
            RVNPseLog(2, "Connect provider time out over 30 seconds!");
            m_dwTimeoutCount = 0;
        }
        break;
    case RVN_PSE_STATUS_LOADING:
        if (++m_dwTimeoutCount > kTimeoutTicks) {
            RVNPseLog(2, "Load CC time out over 30 seconds!");
            m_dwTimeoutCount = 0;
        }
        break;
    case RVN_PSE_STATUS_LOADED:
        HandleLoadedStatus();
        break;
    default:
        break;
    }

    // Read again after the first switch, because HandleLoadedStatus may have moved on to INITED,
    // which is then handled in the same tick. The copy also decides below whether the tick is
    // counted, even if a handler changes the status.
    const uint8_t status = m_nWorkStatus;
    switch (status) {
    case RVN_PSE_STATUS_INITED:
        HandleInitedStatus();
        break;
    case RVN_PSE_STATUS_BUFFERING:
        HandleBufferingStatus();
        break;
    case RVN_PSE_STATUS_PLAYING:
        HandlePlayingStatus();
        break;
    case RVN_PSE_STATUS_PAUSED:
        HandlePausedStatus();
        break;
    case RVN_PSE_STATUS_SKIPPING:
        HandleSkippingStatus();
        break;
    default:
        break;
    }
    // Relies on the numeric order of the status values from INITED to SKIPPING. A handler that set
    // the count to zero leaves the tick with it at 1.
    if (status >= RVN_PSE_STATUS_INITED && status <= RVN_PSE_STATUS_SKIPPING)
        ++m_dwStateTicks;

    if (m_dwGlobalTicks % 10 == 0) {
        if (!m_bDownloadComplete)
            UpdateDownloadProgress();
        // Provider codes are acted on here only, so they can wait up to ten ticks, about 200 ms.
        DrainProviderStatus();
    }
    if (m_dwGlobalTicks % 20 == 0)
        NotifyDownloadData(0);
    ++m_dwGlobalTicks;

    // CLOSING is left at the end of the tick that sees it: it becomes IDLE, and IDLE stops the
    // timer just below.
    if (m_nWorkStatus == RVN_PSE_STATUS_CLOSING)
        SetWorkStatus(RVN_PSE_STATUS_IDLE);
    if (m_nWorkStatus == RVN_PSE_STATUS_IDLE)
        StopTimer();
    m_bInTick = 0;
    // Comes last, when the status and the requests of this tick are settled and decide whether the
    // clock must wait.
    UpdateHold();
}

// Returns the provider manager's result, or 1 when the join is not tried. A missing address or a
// failed option setup returns before the timer is started.
uint32_t CRVNPSEApp::JoinRVNProvider(const tagRVNPSESessionInfo& info, int bLocal)
{
    m_bLocal = bLocal;
    // Nothing has to be fetched ahead for a local recording, so download rounds and progress
    // updates are switched off.
    if (bLocal)
        m_bDownloadComplete = 1;
    if (m_pOptionMgr && info.dwOptionLen && info.lpOption) {
        if (!m_pOptionMgr->Initialize())
            return 1;
        // The handler takes a signed length, so larger values are cut to INT32_MAX and not turned
        // negative.
        m_pOptionMgr->HandleOptionData(info.lpOption, int32_t(std::min<uint32_t>(info.dwOptionLen, INT32_MAX)));
    }
    if (!info.pszAddr)
        return 1;
    tagRVNSessionInfo join;
    const size_t nAddr = std::strlen(info.pszAddr);
    std::unique_ptr<char[]> addr(new (std::nothrow) char[nAddr + 1]);
    if (!addr)
        return 1;
    std::memcpy(addr.get(), info.pszAddr, nAddr + 1);
    std::vector<uint8_t> ticket = CopyOf(info.lpTicket, info.dwTicketLen);
    std::vector<uint8_t> random = CopyOf(info.lpRandomNum, info.dwRandomNumLen);
    // The join record only points into the local copies, which live until this method returns.
    join.pszAddr = addr.get();
    join.wPort = info.wPort;
    join.cEncryptType = 2;
    join.lpTicket = ticket.empty() ? nullptr : ticket.data();
    join.dwTicketLen = info.dwTicketLen;
    join.lpRandomNum = random.empty() ? nullptr : random.data();
    join.dwRandomNumLen = info.dwRandomNumLen;
    join.dwSiteID = info.dwSiteID;
    join.dwRecordID = info.dwRecordID;

    uint32_t dwResult = 1;
    if (m_pSCCMgr) {
        SetWorkStatus(RVN_PSE_STATUS_JOINING);
        if (m_pCtrl)
            m_pCtrl->SetConnectState(RVN_PFW_PSE_CONN_STATE_INIT);
        // A library the engine could not load is said at every open; one
        // without which nothing plays closes the recording at once instead
        // of leaving it loading for good.
        bool bFatal = false;
        for (const CRVNPSESCCMgr::LoadProblem& problem : m_pSCCMgr->GetLoadProblems()) {
            ReportProblem(problem.text, problem.bFatal);
            bFatal = bFatal || problem.bFatal;
        }
        if (!bFatal)
            dwResult = m_pSCCMgr->JoinRVNProvider(join, bLocal);
    }
    // The timer also starts when the join failed or was left out, because a tick is needed to
    // carry CLOSING on to IDLE.
    StartTimer();
    UpdateHold();
    return dwResult;
}

// Leaves through the CLEAR command, so the reset steps stand in one place. The argument is unused,
// and 0 comes back even when the status made CLEAR do nothing.
uint32_t CRVNPSEApp::LeaveRVNProvider(uint32_t)
{
    if (!m_pSCCMgr)
        return 1;
    OnPFWPlayCmd(RVN_PFW_PSE_CMD_CLEAR, 0);
    return 0;
}

// Maps and queues the code, nothing more; the status changes happen later in DrainProviderStatus.
// The queue has its own lock, so the push does not clash with a drain. Codes outside the table are
// dropped.
void CRVNPSEApp::SetProviderStatus(uint32_t dwCode)
{
    if (!m_pCtrl)
        return;
    uint32_t dwValue = 0;
    if (!MapProviderStatus(dwCode, dwValue))
        return;
    if (dwCode == 0)
        RVNPseLog(2, "Network reconnected,  m_dwConfDownloadTime = %d, m_dwCurPlayTime = %d",
                  int32_t(m_dwConfDownloadTime), int32_t(m_dwCurPlayTime));
    else if (dwCode == 65002)
        RVNPseLog(3, "Error! network reconnecting...,  m_dwConfDownloadTime = %d, m_dwCurPlayTime = %d",
                  int32_t(m_dwConfDownloadTime), int32_t(m_dwCurPlayTime));
    {
        std::lock_guard<std::mutex> guard(m_statusLock);
        m_statusQueue.push_back(dwValue);
    }
}

void CRVNPSEApp::DrainProviderStatus()
{
    // Taken out under the lock and handled after it: handling calls out to
    // the framework, which may raise a further code.
    std::vector<uint32_t> queued;
    {
        std::lock_guard<std::mutex> guard(m_statusLock);
        queued.swap(m_statusQueue);
    }
    bool bJoined = false;
    for (uint32_t dwValue : queued) {
        if (dwValue == RVN_PSE_EVENT_PROVIDER_JOINED) {
            // Only noted here and acted on after the loop, so two joined codes in one batch ask
            // for the initial data once.
            bJoined = true;
        } else if (dwValue == RVN_PSE_EVENT_PROVIDER_JOIN_FAILED) {
            SetWorkStatus(RVN_PSE_STATUS_CLOSING);
        } else if (dwValue == RVN_PSE_EVENT_PROVIDER_PROBLEM) {
            ReportProviderProblems();
        } else {
            // Values without a branch of their own go to the framework as they are, among them 0
            // for a restored network.
            ReportError(dwValue);
            if (IsCloseCode(dwValue))
                SetWorkStatus(RVN_PSE_STATUS_CLOSING);
        }
    }
    if (bJoined) {
        SetWorkStatus(RVN_PSE_STATUS_LOADING);
        if (m_pReqMgr)
            m_pReqMgr->RequestInitData();
    }
}

void CRVNPSEApp::ReportProviderProblems()
{
    std::string text;
    // One queued code fetches all the waiting texts, so a second code in the same batch may find
    // none left.
    while (m_pSCCMgr && m_pSCCMgr->TakeProviderProblem(text))
        ReportProblem(text, false);
}

void CRVNPSEApp::ReportProblem(const std::string& text, bool bFatal)
{
    RVNPseLog(3, "Problem%s: %s", bFatal ? " (the recording closes)" : "", text.c_str());
    // The size counts the characters without the closing zero, so the receiver has to go by the
    // length.
    SendPDUToPFW(APPSVR_PROTOCOLTYPE_RVN2_CONF, RVN_PFW_PSE_INIT_DATA_TYPE_PROBLEM, uint32_t(text.size()),
                 reinterpret_cast<const uint8_t*>(text.data()));
    if (bFatal)
        SetWorkStatus(RVN_PSE_STATUS_CLOSING);
}

void CRVNPSEApp::ReportError(uint32_t dwCode)
{
    if (m_pCtrl)
        m_pCtrl->SetPSEErrorCode(dwCode);
}

// Runs each tick until the initial data and the telephony parameters are complete, then moves to
// INITED. The initial data are sent once, even when the telephony parameters arrive later.
void CRVNPSEApp::HandleLoadedStatus()
{
    if (!m_pBufferMgr)
        return;
    if (m_pParser && m_pParser->IsGetAllInitData()) {
        RVNPseLog(1, "CRVNPSEApp::HandleLoadedStatus(), send init data to CC");
        if (!m_bInitSent) {
            m_pParser->PackRecordVersionData();
            // A non-zero result is a failure, and a failed first call keeps the second from
            // running. Either one closes the recording.
            if (m_pParser->SendSAInfoDataPDU() != 0 || m_pParser->PackUserDataPDU() != 0) {
                SetWorkStatus(RVN_PSE_STATUS_CLOSING);
                return;
            }
            m_pParser->PackHostInfoToPFW();
            ReleaseBufferedData();
        }
        if (m_pParser->IsGetAllTeleParam()) {
            SetWorkStatus(RVN_PSE_STATUS_INITED);
            // Follows the change to INITED: static sessions are marked complete before the first
            // download round goes out.
            SetStaticCCDownloadedTime();
            NotifyDownloadData(1);
            return;
        }
        if (!m_bInitSent) {
            // Reached when the telephony parameters are still missing. The flag stops the data
            // from being sent again and limits the audio error to one report, while later ticks
            // keep waiting.
            m_bInitSent = 1;
            if (m_pParser->HasTeleMgr())
                ReportError(RVN_ERROR_CODE_AUDIO_INVALID);
        }
    }
    if (++m_dwTimeoutCount > kTimeoutTicks) {
        RVNPseLog(2, "Send init data to CC time out over 30 seconds!");
        m_dwTimeoutCount = 0;
    }
}

void CRVNPSEApp::HandleInitedStatus()
{
    if (!m_pCtrl)
        return;
    if (m_bLocal) {
        m_dwConfDownloadTime = PlayLength();
        // The count is zero on entry and again after each timeout, so a local recording reports
        // READY about every 30 seconds. An online one reports it on each tick with enough data.
        if (m_dwTimeoutCount == 0)
            m_pCtrl->SetDataStatus(RVN_PFW_PSE_DATA_STATE_READY, 0);
    } else if (!IsNeedBuffer()) {
        m_pCtrl->SetDataStatus(RVN_PFW_PSE_DATA_STATE_READY, 0);
    }
    if (++m_dwTimeoutCount > kTimeoutTicks) {
        RVNPseLog(2, "init status time out over 30 seconds!");
        m_dwTimeoutCount = 0;
    }
}

// Tells whether too little is downloaded past the play time. Buffering wants 20000 ms in reserve
// and playing only 600, so the status does not flip back and forth: with 300000 long, 50000
// downloaded and play time 35000, buffering goes on (50000 < 55000) but playing is not interrupted
// (50000 >= 35600).
int CRVNPSEApp::IsNeedBuffer()
{
    uint32_t dwThreshold = 0;
    if (m_nWorkStatus == RVN_PSE_STATUS_PLAYING)
        dwThreshold = kPlayingThreshold;
    else if (m_nWorkStatus == RVN_PSE_STATUS_INITED || m_nWorkStatus == RVN_PSE_STATUS_BUFFERING)
        dwThreshold = kBufferSpan;
    const uint32_t L = PlayLength(), D = m_dwConfDownloadTime, P = m_dwCurPlayTime;
    // A recording no longer than the reserve has to be there completely: 15000 long with 10000
    // downloaded still buffers.
    if (dwThreshold >= L && L > D)
        return 1;
    // Near the end the full reserve can no longer be reached, so it is enough that the download is
    // not behind the play time.
    if (L - D <= dwThreshold)
        return P < L && D < P ? 1 : 0;
    return D < P + dwThreshold ? 1 : 0;
}

int CRVNPSEApp::IsNeedWait()
{
    const uint32_t dwWait = m_pCtrl ? m_pCtrl->GetWaitSessionId() : 0;
    if (!dwWait)
        return 0;
    RVNPseLog(1, "****CRVNPSEApp::IsNeedWait() == TRUE, session id = %d", int32_t(dwWait));
    return 1;
}

// Not a plain test: when data or a module are missing it also switches the engine to BUFFERING.
int CRVNPSEApp::CheckNeedBufferStatus()
{
    if (!IsNeedBuffer() && !IsNeedWait())
        return 0;
    RVNPseLog(1, "Need buffer or wait, current play time = %d", int32_t(m_dwCurPlayTime));
    SetWorkStatus(RVN_PSE_STATUS_BUFFERING);
    return 1;
}

void CRVNPSEApp::ReportBufferProgress(int bEnded)
{
    if (!m_pCtrl)
        return;
    if (bEnded) {
        m_pCtrl->SetDataStatus(RVN_PFW_PSE_DATA_STATE_BUFFING, 100);
        return;
    }
    // Keeps the unsigned difference below from wrapping when the play time is ahead of the
    // download.
    if (m_dwConfDownloadTime < m_dwCurPlayTime)
        return;
    // 5000 ms in reserve give 25 percent. It stays under 100 because it is asked for only while
    // IsNeedBuffer holds in BUFFERING; the end is reported separately as 100.
    const double percent = std::floor(100.0 * double(m_dwConfDownloadTime - m_dwCurPlayTime) / kBufferSpan);
    m_pCtrl->SetDataStatus(RVN_PFW_PSE_DATA_STATE_BUFFING, uint32_t(percent));
}

void CRVNPSEApp::ReportSkipProgress(uint32_t dwCount)
{
    if (!m_pCtrl)
        return;
    const size_t nModules = m_pCtrl->GetSessions().size();
    // Without modules there is nothing to wait for.
    const uint32_t percent = nModules ? uint32_t(std::floor(100.0 * dwCount / double(nModules))) : 100;
    m_pCtrl->SetDataStatus(RVN_PFW_PSE_DATA_STATE_BUFFING, percent);
}

// Pauses and leaves the play time as it is, unlike the PAUSE command, which takes the time from
// the player.
void CRVNPSEApp::PauseAtClock()
{
    SetWorkStatus(RVN_PSE_STATUS_PAUSED);
    m_dwStateTicks = 0;
}

void CRVNPSEApp::HandleBufferingStatus()
{
    if (IsNeedBuffer()) {
        if (m_dwStateTicks % 10 == 0)
            ReportBufferProgress(0);
    } else if (!IsNeedWait()) {
        ReportBufferProgress(1);
        SetWorkStatus(RVN_PSE_STATUS_PLAYING);
        // A PAUSE given while buffering changes no status and is only remembered, so it takes
        // effect here once the data are there.
        if (m_dwLastPlayerCmd == RVN_PFW_PSE_CMD_PAUSE) {
            PauseAtClock();
        } else if (m_dwCurPlayTime == 0) {
            NotifyAllRequestData(0, kPlayAhead, 0);
            // Zero tells HandlePlayingStatus to set the clock to 0 on its next tick and not to add
            // the time since the last update.
            m_dwLastClockUpdate = 0;
        }
    } else if (m_dwStateTicks % 10 == 0) {
        const size_t n = m_pCtrl ? m_pCtrl->GetSessions().size() : 0;
        // The data suffice and one module is awaited, so all but one count as ready: 3 of 4 show
        // 75 percent.
        ReportSkipProgress(n ? uint32_t(n - 1) : 0);
    }
    if (++m_dwTimeoutCount > kTimeoutTicks) {
        if (IsNeedWait()) {
            RVNPseLog(2, "Wait data time out over 30 seconds! session id = %d", int32_t(m_pCtrl->GetWaitSessionId()));
            // Gives up on the awaited module, so the next tick can go on to PLAYING if the data
            // suffice. IsNeedWait is true only with a control, hence no null check. Missing data,
            // in contrast, are only logged and waited for again.
            m_pCtrl->ClearWaitSessionId();
        } else {
            RVNPseLog(2, "Buffer data time out over 30 seconds!");
        }
        m_dwTimeoutCount = 0;
    }
}

void CRVNPSEApp::HandlePlayingStatus()
{
    if (!m_pCtrl || !m_pBufferMgr)
        return;
    // The time the clock stood at on the tick before.
    if (m_dwStateTicks && m_dwStateTicks % 10 == 0)
        m_pCtrl->SetPlayTime(m_dwCurPlayTime);
    const uint32_t L = PlayLength();
    // Past the end the clock stands still, and nothing more is requested or released.
    if (m_dwCurPlayTime > L)
        return;
    const uint32_t now = Now();
    // Moves by real time and not by a fixed step, so late ticks do not slow playback: 4980 with 20
    // ms since the last update becomes 5000. A zero last update starts the clock at 0.
    m_dwCurPlayTime = m_dwLastClockUpdate ? m_dwCurPlayTime + (now - m_dwLastClockUpdate) : 0;
    m_dwLastClockUpdate = now;
    // Stepped, the synchronised modules follow the clock tick by tick, so
    // that what is due at an instant is drawn at that instant.
    const bool bSyncEveryTick = IsStepped();
    if (m_dwStateTicks && m_dwStateTicks % 30 == 0) {
        if (m_pPauseMgr) {
            // The pause manager may move the clock over a recorded pause. The result is used only
            // when it lies ahead, so this cannot turn the clock back.
            const uint32_t t = m_pPauseMgr->ModifyTimeDuringPlay(m_dwCurPlayTime);
            if (t > m_dwCurPlayTime) {
                m_dwCurPlayTime = t;
                // Video and telephony are not among the synchronised sessions, so they have to be
                // told of the jump separately.
                NofiySyncTime(APPSVR_PROTOCOLTYPE_VIDEO);
                NofiySyncTime(APPSVR_PROTOCOLTYPE_TELEPHONY);
            }
        }
        if (m_dwCurPlayTime < m_dwConfDownloadTime)
            NotifyAllRequestData(m_dwCurPlayTime + kPlayRoundOffset,
                                 std::min(m_dwCurPlayTime + kPlayAhead, m_dwConfDownloadTime), 0);
    }
    if (bSyncEveryTick)
        SyncSessionsToClock();
    ReleaseBufferedData();
    // Comes after the clock has moved, so that the reserve is judged at the new play time.
    CheckNeedBufferStatus();
}

void CRVNPSEApp::HandlePausedStatus()
{
    if (m_pCtrl && m_dwStateTicks && m_dwStateTicks % 10 == 0)
        m_pCtrl->SetPlayTime(m_dwCurPlayTime);
}

// After a normal skip the engine pauses and reports READY. A PAUSE received during the skip
// changed no status but stands as the last command, and then the engine stays paused without that
// report.
void CRVNPSEApp::FinishSkip()
{
    if (m_dwLastPlayerCmd != RVN_PFW_PSE_CMD_PAUSE) {
        SetWorkStatus(RVN_PSE_STATUS_PAUSED);
        if (m_pCtrl)
            m_pCtrl->SetDataStatus(RVN_PFW_PSE_DATA_STATE_READY, 0);
    } else {
        // Passing through PLAYING clears the timeout count and makes PLAYING the previous status
        // before the pause is set.
        SetWorkStatus(RVN_PSE_STATUS_PLAYING);
        PauseAtClock();
    }
}

void CRVNPSEApp::HandleSkippingStatus()
{
    if (!m_pCtrl || !m_pBufferMgr)
        return;
    // Data must be released before readiness is tested, since the modules become ready from what
    // they are given.
    ReleaseBufferedData();
    uint32_t dwReady = 0;
    if (IsAllPlayReady(&dwReady)) {
        ReportSkipProgress(uint32_t(m_pCtrl->GetSessions().size()));
        FinishSkip();
        return;
    }
    if (m_dwStateTicks % 10 == 0)
        ReportSkipProgress(dwReady);
    if (++m_dwTimeoutCount >= kSkipTimeoutTicks) {
        RVNPseLog(2, "Skip : Buffer data time out over 30 seconds!");
        m_dwTimeoutCount = 0;
        // A module that does not become ready cannot block the skip for good; it ends as if all
        // were ready.
        FinishSkip();
    }
}

void CRVNPSEApp::ReleaseBufferedData()
{
    // The buffers count in recording time: a play start of 1000 and a play time of 5000 release up
    // to 6000.
    if (m_pBufferMgr)
        m_pBufferMgr->CheckBufferData(m_dwPlayStartTime + m_dwCurPlayTime);
}

// Acts only where the command fits the status on entry. Other commands change no status but are
// still remembered, and 1 is returned in every case.
int CRVNPSEApp::OnPFWPlayCmd(uint32_t dwCmdID, uint32_t dwPlayTime)
{
    RVNPseLog(1, "CRVNPSEApp::HandlePlayCmd, command = %d, playtime = %d", int32_t(dwCmdID), int32_t(dwPlayTime));
    const uint8_t s = m_nWorkStatus;
    switch (dwCmdID) {
    case RVN_PFW_PSE_CMD_PLAY:
        if (s == RVN_PSE_STATUS_INITED || s == RVN_PSE_STATUS_BUFFERING || s == RVN_PSE_STATUS_STOPPED) {
            SetWorkStatus(RVN_PSE_STATUS_PLAYING);
            // The clock runs on from the time asked for.
            m_dwCurPlayTime = dwPlayTime;
            m_dwStateTicks = 0;
            // With a start offset neither the reserve check nor the first request is made here;
            // the playing ticks do both.
            if (!(m_pOptionMgr && m_pOptionMgr->HasStartOffset()) && !CheckNeedBufferStatus())
                NotifyAllRequestData(dwPlayTime, dwPlayTime + kPlayAhead, 0);
        } else if (s == RVN_PSE_STATUS_PAUSED) {
            RVNPseLog(1, "Skip to play Status, play time = %d, play start tiem = %d", int32_t(m_dwCurPlayTime),
                      int32_t(m_dwPlayStartTime));
            // PLAY from a pause keeps the stored play time and ignores the one passed in; RESUME
            // takes the one passed in.
            SetWorkStatus(RVN_PSE_STATUS_PLAYING);
        }
        break;
    case RVN_PFW_PSE_CMD_PAUSE:
        if (s == RVN_PSE_STATUS_PLAYING) {
            SetWorkStatus(RVN_PSE_STATUS_PAUSED);
            m_dwCurPlayTime = dwPlayTime;
            m_dwStateTicks = 0;
        }
        break;
    case RVN_PFW_PSE_CMD_RESUME:
        if (s == RVN_PSE_STATUS_PAUSED) {
            SetWorkStatus(RVN_PSE_STATUS_PLAYING);
            m_dwCurPlayTime = dwPlayTime;
            m_dwStateTicks = 0;
            ReleaseBufferedData();
        }
        break;
    case RVN_PFW_PSE_CMD_STOP:
        if (s >= RVN_PSE_STATUS_BUFFERING && s <= RVN_PSE_STATUS_SKIPPING) {
            SetWorkStatus(RVN_PSE_STATUS_STOPPED);
            CleanBufferedData();
        }
        break;
    case RVN_PFW_PSE_CMD_SKIP:
        if (s >= RVN_PSE_STATUS_BUFFERING && s <= RVN_PSE_STATUS_STOPPED) {
            // The order matters: NotifyAllRequestData starts at the asked time only in SKIPPING
            // and reads the play time for audio, and the old requests must be cancelled before the
            // new window is added.
            SetWorkStatus(RVN_PSE_STATUS_SKIPPING);
            m_dwCurPlayTime = dwPlayTime;
            CleanBufferedData();
            NotifyAllRequestData(dwPlayTime, dwPlayTime + kSkipWindow, 0);
        }
        break;
    case RVN_PFW_PSE_CMD_CLEAR:
        if (s >= RVN_PSE_STATUS_JOINING && s <= RVN_PSE_STATUS_CLOSING && m_pCtrl && m_pBufferMgr) {
            CleanBufferedData();
            ResetEngineValues();
            m_pBufferMgr->ClearBufferMap();
            if (m_pReqMgr)
                m_pReqMgr->ClearReqInfoMap();
            if (m_pSCCMgr)
                m_pSCCMgr->LeaveRVNProvider(0);
            if (m_pParser)
                m_pParser->ClearConfDataInfo();
        }
        break;
    default:
        break;
    }
    // Kept even when the command did nothing: HandleBufferingStatus and FinishSkip read it to
    // learn whether the player wants to stay paused.
    m_dwLastPlayerCmd = dwCmdID;
    UpdateHold();
    return 1;
}

// Drops what belongs to the old play position: ready marks, the awaited module, buffered data,
// open requests and the telephony state.
void CRVNPSEApp::CleanBufferedData()
{
    ClearPlayReady();
    if (m_pCtrl)
        m_pCtrl->ClearWaitSessionId();
    if (m_pBufferMgr)
        m_pBufferMgr->ClearBufferData();
    if (m_pReqMgr)
        m_pReqMgr->CancelRequest();
    if (m_pParser)
        m_pParser->RestoreTeleVarible();
}

void CRVNPSEApp::ResetEngineValues()
{
    StopTimer();
    m_bLocal = 0;
    m_dwRecordStartTime = 0;
    m_dwRecordEndTime = 0;
    m_dwConfDownloadTime = 0;
    m_dwCurPlayTime = 0;
    // Written directly and not through SetWorkStatus, so that no entry work runs and the old
    // status is not kept as the previous one.
    m_nWorkStatus = RVN_PSE_STATUS_RESET;
    m_dwGlobalTicks = 0;
    m_dwLastClockUpdate = 0;
    m_dwStateTicks = 0;
    m_dwTimeoutCount = 0;
    m_dwDownloadWaitCount = 0;
    m_bInTick = 0;
    m_bDownloadComplete = 0;
    m_dwLastPlayerCmd = 0;
    m_nPrevWorkStatus = RVN_PSE_STATUS_RESET;
    if (m_pOptionMgr)
        m_pOptionMgr->UnInitialize();
    // A new renderer for the next recording; where none can be had the old
    // one is emptied and stays, since the tick draws through it.
    std::unique_ptr<CRVNEventRender> pRender(new (std::nothrow) CRVNEventRender());
    if (pRender && pRender->Initialize())
        m_pEventRender = std::move(pRender);
    else if (m_pEventRender)
        m_pEventRender->Reset();
    m_pPauseMgr.reset();
    m_bInitSent = 0;
    m_dwTokenTimeMS = 0;
}

// Asks each dynamic session for its next window and, while playing, tells the synchronised ones
// the time. The start passed in is used as such only during a skip or when it is 0; otherwise each
// session goes on after its own last time. Audio takes its end from the play clock, so callers set
// that first.
void CRVNPSEApp::NotifyAllRequestData(uint32_t dwStart, uint32_t dwEnd, int bDownload)
{
    if (!m_pReqMgr || !m_pCtrl)
        return;
    for (const auto& entry : m_pCtrl->GetSessions()) {
        const uint32_t id = entry.first;
        tagPSESESSIONINFO* pInfo = entry.second;
        if (IsDynamicSession(id) && pInfo) {
            if (m_pBufferMgr)
                m_pBufferMgr->CreateSessionBuffer(id);
            uint32_t start, end;
            if (bDownload) {
                start = pInfo->dwDownloadedTime + 1;
                end = dwEnd;
            } else {
                // Telephony and audio get a longer lead than the caller's end, but not beyond what
                // is downloaded.
                end = id == APPSVR_PROTOCOLTYPE_AUDIO || id == APPSVR_PROTOCOLTYPE_TELEPHONY
                          ? std::min(m_dwConfDownloadTime, m_dwCurPlayTime + kAudioAhead)
                          : dwEnd;
                start = m_nWorkStatus == RVN_PSE_STATUS_SKIPPING ? dwStart : pInfo->dwRequestedEnd + 1;
            }
            if (dwStart == 0)
                start = 0;
            else if (start > end)
                continue;
            const uint32_t dwRequestId = m_pReqMgr->AddNewRequestInfo(m_pReqMgr->GetNewRequestId(), id, start, end);
            if (dwRequestId && pInfo->pSink) {
                // Modules work in recording time. Telephony times are converted as well, with 1 on
                // the way out; OnDataRequest uses 0 on the way back.
                uint32_t recStart = start + m_dwPlayStartTime, recEnd = end + m_dwPlayStartTime;
                if (id == APPSVR_PROTOCOLTYPE_TELEPHONY && m_pParser) {
                    recStart = m_pParser->ModifyRequestTime(recStart, 1);
                    recEnd = m_pParser->ModifyRequestTime(recEnd, 1);
                }
                RVNPseLog(1,
                          "CRVNPSEApp::NotifyAllRequestData, requestid = %d, sessionid = %d, start time = %d, end "
                          "time = %d, IsDownload = %d",
                          int32_t(dwRequestId), int32_t(id), int32_t(recStart), int32_t(recEnd), bDownload);
                pInfo->pSink->NotifyRequestData(dwRequestId, id, recStart, recEnd, bDownload);
            }
        }
        if (IsSyncSession(id) && m_nWorkStatus == RVN_PSE_STATUS_PLAYING)
            NofiySyncTime(id);
    }
}

void CRVNPSEApp::NotifyDownloadData(int bInit)
{
    if (m_bDownloadComplete || m_nWorkStatus < RVN_PSE_STATUS_LOADED || m_nWorkStatus > RVN_PSE_STATUS_STOPPED ||
        !m_pCtrl || !m_pBufferMgr || !m_pReqMgr)
        return;
    const uint32_t L = PlayLength(), D = m_dwConfDownloadTime;
    if (D > L)
        return;
    // The next round starts after the last downloaded instant: 40000 of 300000 gives 40001 to
    // 140000. The first round ends at 40000, or at the play length if that is shorter.
    const uint32_t start = D ? D + 1 : 0;
    const uint32_t end = bInit ? std::min(L, kInitialDownload) : std::min(D + kDownloadAhead, L);
    // A new round starts only when the request manager allows it; otherwise the waiting rounds are
    // counted, and running out only logs.
    if (m_pReqMgr->IsDownloadNotify()) {
        m_dwDownloadWaitCount = 0;
        NotifyAllRequestData(start, end, 1);
    } else if (++m_dwDownloadWaitCount >= kDownloadWaitRounds) {
        RVNPseLog(2, "Download wait time out over 5 minutes!");
        m_dwDownloadWaitCount = 0;
    }
}

void CRVNPSEApp::UpdateDownloadProgress()
{
    if (!m_pCtrl)
        return;
    uint32_t D = 0;
    bool bFirst = true;
    for (const auto& entry : m_pCtrl->GetSessions()) {
        if (!entry.second)
            continue;
        // The slowest session decides: 50000, 30000 and 90000 give 30000. Without sessions the
        // result is 0.
        if (bFirst || entry.second->dwDownloadedTime < D)
            D = entry.second->dwDownloadedTime;
        bFirst = false;
    }
    if (m_pPauseMgr) {
        const uint32_t t = m_pPauseMgr->ModifyTimeDuringPlay(D);
        if (t > D)
            D = t;
    }
    m_dwConfDownloadTime = D;
    m_pCtrl->SetDataStatus(RVN_PFW_PSE_DATA_STATE_DOWNLOAD, D);
    const uint32_t L = PlayLength();
    // While the length is still 0, a download time of 0 would count as complete, so a known length
    // is required. Afterwards the tick no longer calls this method.
    if (L && D >= L) {
        m_bDownloadComplete = 1;
        if (m_pSCCMgr)
            m_pSCCMgr->NotifyDownloadComplete();
    }
}

// Takes a module's answer to a window, or a request of its own, turns its times into play time and
// passes it to the request manager. Returns -1 without a control or for an unknown session.
int32_t CRVNPSEApp::OnDataRequest(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime,
                                  uint32_t dwEndTime, uint32_t dwType, uint32_t dwLen, const uint8_t* lpData)
{
    if (!m_pCtrl)
        return -1;
    RVNPseLog(1,
              "CRVNPSEApp::OnDataRequest, requestid = %d, sessionid = %d,start time = %d, end time = %d, play start "
              "time = %d, dwLen = %d",
              int32_t(dwRequestId), int32_t(dwSessionId), int32_t(dwStartTime), int32_t(dwEndTime),
              int32_t(m_dwPlayStartTime), int32_t(dwLen));
    if (dwSessionId == APPSVR_PROTOCOLTYPE_TELEPHONY && m_pParser) {
        dwStartTime = m_pParser->ModifyRequestTime(dwStartTime, 0);
        dwEndTime = m_pParser->ModifyRequestTime(dwEndTime, 0);
    }
    // Times before the play start are the start of the played part.
    const uint32_t relStart = dwStartTime > m_dwPlayStartTime ? dwStartTime - m_dwPlayStartTime : 0;
    const uint32_t relEnd = dwEndTime > m_dwPlayStartTime ? dwEndTime - m_dwPlayStartTime : 0;
    if ((dwSessionId == APPSVR_PROTOCOLTYPE_RVN2_CACHE || dwSessionId == APPSVR_PROTOCOLTYPE_DOCSHARE ||
         dwSessionId == APPSVR_PROTOCOLTYPE_APPSHARE) &&
        m_pReqMgr && !m_pReqMgr->HasRequest(dwRequestId)) {
        // These three sessions may ask under an id the request manager does not know, so it is
        // entered before the data are requested.
        m_pReqMgr->AddNewRequestInfo(dwRequestId, dwSessionId, relStart, relEnd);
        RVNPseLog(1, "AddNewRequestInfo, requestid = %d, sessionid = %d", int32_t(dwRequestId), int32_t(dwSessionId));
    }
    tagPSESESSIONINFO* pInfo = m_pCtrl->GetSessionInfo(dwSessionId);
    if (!pInfo)
        return -1;
    if (m_pReqMgr) {
        const uint32_t dwPlay =
            m_pReqMgr->RequestRawData(dwRequestId, dwSessionId, relStart, relEnd, dwType, dwLen, lpData);
        if (dwPlay == 1 && relEnd && relEnd >= relStart)
            pInfo->dwRequestedEnd = relEnd;
    }
    // A module's own request between ticks: the next tick may need it.
    if (!m_bInTick)
        UpdateHold();
    return 0;
}

void CRVNPSEApp::SetTeleParam(uint32_t dwCount, const TelephoneFileInfo* pInfo)
{
    if (m_pParser)
        m_pParser->CreateTeleMgr(dwCount, pInfo);
}

void CRVNPSEApp::RemoveAudioSession()
{
    if (m_pCtrl)
        m_pCtrl->RemoveSession(APPSVR_PROTOCOLTYPE_TELEPHONY);
    if (m_pParser)
        m_pParser->DestroyTeleMgr();
}

uint32_t CRVNPSEApp::GetCurrentPlayTime(int bReport)
{
    uint32_t dwTime = m_dwCurPlayTime;
    if (IsStepped() && m_nWorkStatus == RVN_PSE_STATUS_PLAYING && m_dwLastClockUpdate &&
        m_dwCurPlayTime <= PlayLength()) {
        // Between ticks (a slide transition waits on the clock) the clock
        // stands where the ticks would have moved it.
        dwTime += Now() - m_dwLastClockUpdate;
    }
    if (bReport && m_pCtrl)
        m_pCtrl->SetPlayTime(dwTime);
    return dwTime;
}

// Lengthens the recording when data lie past its known end. Returns 1 when the time is within it
// and 0 when the end was moved.
uint32_t CRVNPSEApp::UpdateMeetingTime(uint32_t dwTime)
{
    if (dwTime <= m_dwRecordEndTime)
        return 1;
    RVNPseLog(1, "UpdateMeetingTime(CB maybe crash), Max time = %d, m_dwRecordEndTime = %d", int32_t(dwTime),
              int32_t(m_dwRecordEndTime));
    m_dwRecordEndTime = dwTime;
    if (m_pOptionMgr && m_pOptionMgr->IsLoaded() && !m_pOptionMgr->IsFullPlay())
        m_dwPlayEndTime = std::max(m_dwPlayEndTime, std::min(m_pOptionMgr->GetOptionEnd(), dwTime));
    else
        m_dwPlayEndTime = std::max(m_dwPlayEndTime, dwTime);
    if (m_pCtrl)
        m_pCtrl->SetDataStatus(RVN_PFW_PSE_DATA_STATE_UPDATE, m_dwPlayEndTime);
    return 0;
}

void CRVNPSEApp::AddRecordPauseInfo(uint32_t dwTime, int bPause)
{
    if (!m_pPauseMgr) {
        // Made with the first pause entry, so a null manager means no recorded pauses and callers
        // test for it. The renderer gets the pointer at once.
        m_pPauseMgr.reset(new (std::nothrow) CRVNPauseMgr(&PauseLog));
        if (m_pEventRender)
            m_pEventRender->SetPauseMgr(m_pPauseMgr.get());
    }
    if (m_pPauseMgr)
        m_pPauseMgr->AddRecordPauseStatus(dwTime, bPause);
}

uint32_t CRVNPSEApp::GetRecordPauseCount()
{
    return m_pPauseMgr ? m_pPauseMgr->GetRecordPauseCount() : 0;
}

bool CRVNPSEApp::GetRecordPauseInfo(uint32_t nIndex, tagRECORDPAUSEINFO& info)
{
    return m_pPauseMgr ? m_pPauseMgr->GetRecordPauseInfo(nIndex, info) : false;
}

// Runs in a fixed order: the pause manager learns the record range, the option times are converted
// through it and checked, and only then does it get the play range, check its entries and send
// them to the framework.
void CRVNPSEApp::CheckOptionAndPauseInfo()
{
    RVNPseLog(1, "CRVNPSEApp::CheckOptionAndPauseInfo()");
    if (m_pPauseMgr)
        m_pPauseMgr->SetRecordStartEndTime(m_dwRecordStartTime, m_dwRecordEndTime);
    if (m_pOptionMgr) {
        if (!m_pOptionMgr->IsFullPlay() && m_pPauseMgr)
            m_pOptionMgr->UpdatePlayStartEndTime(m_pPauseMgr->ReCalcPlayTimePlusPause(m_pOptionMgr->GetOptionStart(), 0),
                                                 m_pPauseMgr->ReCalcPlayTimePlusPause(m_pOptionMgr->GetOptionEnd(), 0));
        m_pOptionMgr->CheckOptionPlayTime();
    }
    if (m_pPauseMgr) {
        m_pPauseMgr->SetPlayStartEndTime(m_dwPlayStartTime, m_dwPlayEndTime);
        m_pPauseMgr->CheckValidPauseInfo();
        TRVMemoryOutputStream out;
        TRVDataStream ds(out);
        TRVStreamBuffer* b = m_pPauseMgr->SerializeTo(ds) ? out.GetOutputStreamBuffer() : nullptr;
        // A failed or empty result sends nothing. The bytes belong to the local stream and are
        // valid only until this block ends.
        if (b && b->GetBufferSize())
            SendPDUToPFW(APPSVR_PROTOCOLTYPE_RVN2_CONF, RVN_PFW_PSE_INIT_DATA_TYPE_PAUSE, uint32_t(b->GetBufferSize()),
                         b->GetBufferStart());
    }
}

void CRVNPSEApp::NotifyCCBufferEnd(uint32_t dwSessionId)
{
    if (!m_pCtrl || !m_pCtrl->GetSessionInfo(dwSessionId))
        return;
    RVNPseLog(1, "In skip, notify buffer end, session id = %d", int32_t(dwSessionId));
    SendPDUToCC(dwSessionId, RVN_PSE_CTRL_CMD_BUFFER_END_DATA, RVN_PSE_SEND_CC_RAW_DATA, 0, nullptr);
}

// Matters only during a skip. If data are on the way, the buffer manager is told that the request
// has ended; with none, or for cache and document sharing, the module hears of the end at once.
void CRVNPSEApp::CCRequestEndNotify(uint32_t dwSessionId, uint32_t dwSize)
{
    if (m_nWorkStatus != RVN_PSE_STATUS_SKIPPING || !m_pBufferMgr)
        return;
    if (dwSize && dwSessionId != APPSVR_PROTOCOLTYPE_RVN2_CACHE && dwSessionId != APPSVR_PROTOCOLTYPE_DOCSHARE) {
        RVNPseLog(1, "In skip, Set skip request end, session id = %d", int32_t(dwSessionId));
        m_pBufferMgr->SetSkipReqEnd(dwSessionId);
    } else {
        RVNPseLog(1, "In skip, CC request data end, session id = %d", int32_t(dwSessionId));
        NotifyCCBufferEnd(dwSessionId);
    }
}

int CRVNPSEApp::NofiySyncTime(uint32_t dwSessionId)
{
    return m_pParser ? m_pParser->PackSyncDataToCC(m_dwPlayStartTime + m_dwCurPlayTime, dwSessionId) : 0;
}

int CRVNPSEApp::SendPDUToCC(uint32_t dwSessionId, uint32_t nCtlCmd, uint32_t nPduType, uint32_t nLen,
                            const uint8_t* pData)
{
    return m_pCtrl ? m_pCtrl->SendPDUToCC(dwSessionId, nCtlCmd, nPduType, nLen, pData) : -1;
}

void CRVNPSEApp::SendPDUToAllCC(const CPSEDataBlock* pBlock)
{
    if (!pBlock || !m_pCtrl)
        return;
    for (const auto& entry : m_pCtrl->GetSessions()) {
        // Each session gets its own clone, made under its own id and gone after its send, so the
        // caller's block is untouched.
        CPSEDataBlock copy(entry.first);
        copy.Clone(*pBlock);
        SendPDUToCC(entry.first, RVN_PSE_CTRL_CMD_INIT_DATA, copy.m_dwPduType, copy.m_dwLength, copy.m_pData);
    }
}

int CRVNPSEApp::SendPDUToPFW(uint32_t dwSessionType, uint32_t dwDataType, uint32_t dwDataSize, const uint8_t* lpData)
{
    return m_pCtrl ? m_pCtrl->SetInitData(dwSessionType, dwDataType, dwDataSize, lpData) : 0;
}

int CRVNPSEApp::IsCCLoaded(uint32_t dwSessionId)
{
    return m_pCtrl && m_pCtrl->GetSessionInfo(dwSessionId) ? 1 : 0;
}

uint32_t CRVNPSEApp::GetSessionDownloadedTime(uint32_t dwSessionId)
{
    tagPSESESSIONINFO* pInfo = m_pCtrl ? m_pCtrl->GetSessionInfo(dwSessionId) : nullptr;
    return pInfo ? pInfo->dwDownloadedTime : 0;
}

void CRVNPSEApp::SetSessionDownloadedTime(uint32_t dwSessionId, uint32_t dwTime)
{
    tagPSESESSIONINFO* pInfo = m_pCtrl ? m_pCtrl->GetSessionInfo(dwSessionId) : nullptr;
    // Only moves forward, so answers that arrive late or out of order cannot lower the progress.
    if (pInfo && dwTime > pInfo->dwDownloadedTime)
        pInfo->dwDownloadedTime = dwTime;
}

int CRVNPSEApp::IsPlayReady(uint32_t dwSessionId)
{
    tagPSESESSIONINFO* pInfo = m_pCtrl ? m_pCtrl->GetSessionInfo(dwSessionId) : nullptr;
    return pInfo && pInfo->bPlayReady ? 1 : 0;
}

// Static sessions count as ready, since no window is sent to them. With four sessions, two static
// and one of the others ready, the count is 3 and the result 0. Without sessions the result is 1.
int CRVNPSEApp::IsAllPlayReady(uint32_t* pReadyCount)
{
    uint32_t dwReady = 0;
    size_t n = 0;
    if (m_pCtrl) {
        for (const auto& entry : m_pCtrl->GetSessions()) {
            ++n;
            if (IsStaticSession(entry.first) || (entry.second && entry.second->bPlayReady))
                ++dwReady;
        }
    }
    if (pReadyCount)
        *pReadyCount = dwReady;
    return dwReady == n ? 1 : 0;
}

void CRVNPSEApp::ClearPlayReady()
{
    if (!m_pCtrl)
        return;
    for (const auto& entry : m_pCtrl->GetSessions()) {
        if (entry.second)
            entry.second->bPlayReady = 0;
    }
}

// Static sessions get no download windows, so their time would stay behind and hold back the
// minimum that UpdateDownloadProgress takes over all sessions.
void CRVNPSEApp::SetStaticCCDownloadedTime()
{
    if (!m_pCtrl)
        return;
    for (const auto& entry : m_pCtrl->GetSessions()) {
        if (entry.second && IsStaticSession(entry.first))
            entry.second->dwDownloadedTime = PlayLength();
    }
}

// Gives 0 both without a buffer manager and when it returns no buffer.
int CRVNPSEApp::CreateSessionBuffer(uint32_t dwSessionId)
{
    return m_pBufferMgr && m_pBufferMgr->CreateSessionBuffer(dwSessionId) ? 1 : 0;
}

int CRVNPSEApp::IsProviderConnected()
{
    return m_pSCCMgr ? m_pSCCMgr->IsProviderConnected() : 0;
}

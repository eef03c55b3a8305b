// The split client session's thread proxy: its calls travel as copies to
// the session task thread, its callbacks as copies through the forward
// thread to the host's main thread.
#include "session/client/MmSessionThreadProxy.h"

#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "crypto/MediaConfTicketFormat.h"
#include "crypto/NewMultMediaEncrypt.h"
#include "session/client/MmClientSession.h"
#include "session/client/MmMultipleDataTransport.h"
#include "session/client/MmClientSessionManager.h"
#include "session/client/MmSessionThreadProxyEvents.h"
#include "session/transport/CmConnectionManager.h"
#include "session/transport/CmThreadProxyUtil.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

// The session manager of the task thread; touched only there.
CMmClientSessionManager* s_pSessManager = nullptr;

namespace {

// Both threads are found by these type numbers and shared by all proxies. Sessions of different
// types thus run on one task thread, which is why s_pSessManager needs no lock.
constexpr int kTaskThreadType = 2000;
constexpr int kForwardThreadType = 2002;
// Commands starting with this byte go to the host at once, on the task thread.
constexpr BYTE kDirectCommand = 251;

// The session types a split session holds: one split session per type.
std::mutex s_HeldMutex;
// A type stays in the set from the proxy's constructor until its Stop, or until a later step of
// the constructor fails.
std::set<MM_SESSION_TYPE> s_HeldTypes;

// insert reports false for a type already present: the first proxy of a type gets true, a second
// one gets false until ReleaseType has run.
bool HoldType(MM_SESSION_TYPE aType)
{
    std::lock_guard<std::mutex> guard(s_HeldMutex);
    return s_HeldTypes.insert(aType).second;
}

void ReleaseType(MM_SESSION_TYPE aType)
{
    std::lock_guard<std::mutex> guard(s_HeldMutex);
    s_HeldTypes.erase(aType);
}

} // namespace

// Must run on the host's main thread. A constructor cannot return an error, so each failure gives
// back the session type if it was taken and returns early; m_bGood is set only when the start
// event has been posted.
CMmSessionThreadProxy::CMmSessionThreadProxy(MM_SESSION_TYPE sess_type, IMmClientSessionSink* p_sink)
    : m_pSink(p_sink), m_pSess(nullptr), m_sess_type(sess_type), m_bLeaveFlag(FALSE)
{
    // The host's reference, taken before any event can hold and drop one.
    AddReference();
    CCmConnectionManager::Instance();
    CCmThreadManager* pThreads = CCmThreadManager::Instance();
    m_pMainThread = pThreads ? pThreads->GetThread(CCmThreadManager::TT_CURRENT) : nullptr;
    if (!m_pMainThread) {
        CM_ERROR_TRACE("CMmSessionThreadProxy, pMainThread: NULL" << " this=" << static_cast<const void*>(this));
        return;
    }
    // Callbacks are later posted to m_pMainThread, so a proxy made on any other thread is turned
    // down before it takes a session type.
    if (m_pMainThread != pThreads->GetThread(CCmThreadManager::TT_MAIN)) {
        CM_ASSERTE(m_pMainThread == CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_MAIN));
        return;
    }
    // One split session per session type: a second would get no session.
    if (!HoldType(sess_type)) {
        CM_ERROR_TRACE("CMmSessionThreadProxy, Type Held: " << static_cast<int>(sess_type)
                                                            << " this=" << static_cast<const void*>(this));
        return;
    }
    // Records that the hold belongs to this proxy. Without it, the Stop of a proxy that was turned
    // down would release the type of the one really using it.
    m_bTypeHeld = true;

    bool bCreated = false;
    // The returned error is only traced; whether a thread came back decides if the constructor
    // goes on.
    CmResult rv = CmGetSharedTaskThread(kTaskThreadType, m_pTaskThread, bCreated);
    if (rv != CM_OK) {
        CM_ERROR_TRACE("CMmSessionThreadProxy, Create Failed: " << rv);
    } else if (bCreated) {
        CM_INFO_TRACE("CMmSessionThreadProxy, Create Task Thread: " << static_cast<const void*>(m_pTaskThread));
    }
    if (!m_pTaskThread) {
        CM_ERROR_TRACE("CMmSessionThreadProxy, pTaskThread: NULL");
        ReleaseType(sess_type);
        m_bTypeHeld = false;
        return;
    }
    rv = CmGetSharedTaskThread(kForwardThreadType, m_pForwardThread, bCreated);
    if (rv != CM_OK) {
        CM_ERROR_TRACE("CMmSessionThreadProxy, Create Another Thread Failed: " << rv);
    } else if (bCreated) {
        CM_INFO_TRACE("CMmSessionThreadProxy, Create Another Thread: " << static_cast<const void*>(m_pForwardThread));
    }
    if (!m_pForwardThread) {
        CM_ERROR_TRACE("CMmSessionThreadProxy, Another Thread: Null");
        ReleaseType(sess_type);
        m_bTypeHeld = false;
        return;
    }

    // The session does not exist yet when the constructor ends: it is made on the task thread by
    // SessionLaunch_u. Calls the host posts meanwhile queue up behind this event.
    rv = CmPostToThread(m_pTaskThread, new (std::nothrow) StartSessEvent(this, sess_type));
    if (rv != CM_OK) {
        CM_ERROR_TRACE("CMmSessionThreadProxy, Post Event Failed: " << rv);
        ReleaseType(sess_type);
        m_bTypeHeld = false;
        return;
    }
    m_bGood = TRUE;
}

CMmSessionThreadProxy::~CMmSessionThreadProxy()
{
    CM_INFO_TRACE("CMmSessionThreadProxy::~CMmSessionThreadProxy" << " this=" << static_cast<const void*>(this));
}

// Runs on the task thread. The first session creates the shared manager, later ones join it. If
// AddSess gives no session, m_pSess simply stays null.
void CMmSessionThreadProxy::SessionLaunch_u(MM_SESSION_TYPE sess_type)
{
    if (!s_pSessManager)
        s_pSessManager = new (std::nothrow) CMmClientSessionManager();
    CM_ASSERTE_RETURN_VOID(s_pSessManager);
    CMmClientSession* pSess = nullptr;
    s_pSessManager->AddSess(sess_type, this, pSess);
    // The release store pairs with an acquiring load on other threads, so one that sees the
    // pointer also sees the session fully built.
    m_pSess.store(pSess, std::memory_order_release);
}

// Runs on the task thread. A second close finds m_pSess null and stops at the assertion, so a
// session is removed once.
void CMmSessionThreadProxy::SessionClose_u()
{
    CM_ASSERTE_RETURN_VOID(s_pSessManager);
    CMmClientSession* pSess = m_pSess.load(std::memory_order_acquire);
    CM_ASSERTE_RETURN_VOID(pSess);
    // Cleared before the session is removed, so that a load from here on finds null instead of a
    // session about to go.
    m_pSess.store(nullptr, std::memory_order_release);
    s_pSessManager->RemoveSess(pSess);
    // The last session takes the manager with it; SessionLaunch_u makes a new one when it is
    // needed again.
    if (s_pSessManager->GetSessionCount() == 0) {
        delete s_pSessManager;
        s_pSessManager = nullptr;
    }
}

// Takes over the event in every case, so callers pass the result of new directly and never look at
// the event again. CM_OK means queued, not carried out: what the session makes of the call shows
// up later in a callback, if at all. _t only names the event in traces.
CmResult CMmSessionThreadProxy::DoTask(ICmEvent* _pEvt, const CCmString& _t)
{
    if (!_pEvt) {
        CM_ERROR_TRACE("CMmSessionThreadProxy, DoTask, Null, " << _t << " this=" << static_cast<const void*>(this));
        return CM_ERROR_NULL_POINTER;
    }
    if (!m_pTaskThread) {
        CM_ERROR_TRACE("CMmSessionThreadProxy, DoTask, TaskThread: NULL, " << _t
                                                                         << " this=" << static_cast<const void*>(this));
        // An event that cannot be posted has no thread to dispose of it, so it is destroyed here.
        _pEvt->OnDestorySelf();
        return CM_ERROR_NULL_POINTER;
    }
    const CmResult rv = CmPostToThread(m_pTaskThread, _pEvt);
    if (rv != CM_OK)
        CM_ERROR_TRACE("CMmSessionThreadProxy, DoTask, " << _t << ", res: " << rv
                                                         << " this=" << static_cast<const void*>(this));
    return rv;
}

// Last hop of a callback, to the host's main thread. There is no caller left who could use an
// error, so a failed post is only traced and that callback is lost.
void CMmSessionThreadProxy::DoMain(ICmEvent* _pEvt, const CCmString& _t)
{
    if (!_pEvt) {
        CM_ERROR_TRACE("CMmSessionThreadProxy, Null, " << _t << " this=" << static_cast<const void*>(this));
        return;
    }
    if (!m_pMainThread) {
        CM_ERROR_TRACE("CMmSessionThreadProxy, DoMain, Null, " << _t << " this=" << static_cast<const void*>(this));
        _pEvt->OnDestorySelf();
        return;
    }
    const CmResult rv = CmPostToThread(m_pMainThread, _pEvt);
    if (rv != CM_OK)
        CM_ERROR_TRACE("CMmSessionThreadProxy, " << _t << ", res: " << rv << " this=" << static_cast<const void*>(this));
}

// First hop of a callback, from the task thread to the forward thread. Ownership of the event and
// the handling of errors are as in DoMain.
void CMmSessionThreadProxy::DoForward(ICmEvent* _pEvt, const CCmString& _t)
{
    if (!_pEvt) {
        CM_ERROR_TRACE("CMmSessionThreadProxy, DoForward, Null, " << _t << " this=" << static_cast<const void*>(this));
        return;
    }
    if (!m_pForwardThread) {
        CM_ERROR_TRACE("CMmSessionThreadProxy, DoForward, Null, " << _t << " this=" << static_cast<const void*>(this));
        _pEvt->OnDestorySelf();
        return;
    }
    const CmResult rv = CmPostToThread(m_pForwardThread, _pEvt);
    if (rv != CM_OK)
        CM_ERROR_TRACE("DoForward, " << _t << ", res: " << rv << " this=" << static_cast<const void*>(this));
}

// The host's side.

CmResult CMmSessionThreadProxy::JoinSession(char* pszAddr, WORD wPort, MM_SESSION_ENCRYPTION_TYPE cEncryptType,
                                            BYTE* lpTicket, DWORD dwTicketLen, BYTE* lpUserInfo, DWORD dwUserLen,
                                            BYTE* lpRandomNum, DWORD dwRandomNumLen, DWORD dwMeetingKey,
                                            DWORD dwSiteID, DWORD dwConfID)
{
    CM_INFO_TRACE("CMmSessionThreadProxy::JoinSession");
    // A plain join is the Bo join with its three extra values switched off: not Bo, not host,
    // sequence 0.
    return JoinBoSessionImpl(pszAddr, wPort, cEncryptType, lpTicket, dwTicketLen, lpUserInfo, dwUserLen, FALSE, FALSE,
                             0, lpRandomNum, dwRandomNumLen, dwMeetingKey, dwSiteID, dwConfID, "JoinSessEvent");
}

CmResult CMmSessionThreadProxy::JoinBoSession(char* pszAddr, WORD wPort, MM_SESSION_ENCRYPTION_TYPE cEncryptType,
                                              BYTE* lpTicket, DWORD dwTicketLen, BYTE* lpUserInfo, DWORD dwUserLen,
                                              BOOL bHost, WORD wSequence, BYTE* lpRandomNum, DWORD dwRandomNumLen,
                                              DWORD dwMeetingKey, DWORD dwSiteID, DWORD dwConfID)
{
    CM_INFO_TRACE("CMmSessionThreadProxy::JoinBoSession");
    return JoinBoSessionImpl(pszAddr, wPort, cEncryptType, lpTicket, dwTicketLen, lpUserInfo, dwUserLen, TRUE, bHost,
                             wSequence, lpRandomNum, dwRandomNumLen, dwMeetingKey, dwSiteID, dwConfID,
                             "JoinBoSessEvent");
}

CmResult CMmSessionThreadProxy::JoinBoSessionImpl(char* pszAddr, WORD wPort, MM_SESSION_ENCRYPTION_TYPE cEncryptType,
                                                  BYTE* lpTicket, DWORD dwTicketLen, BYTE* lpUserInfo,
                                                  DWORD dwUserLen, BOOL bIsBo, BOOL bHost, WORD wSequence,
                                                  BYTE* lpRandomNum, DWORD dwRandomNumLen, DWORD dwMeetingKey,
                                                  DWORD dwSiteID, DWORD dwConfID, const char* pszName)
{
    // A string cannot hold a null pointer, so null becomes an empty address here, and the last
    // argument of the event remembers whether there was one.
    const CCmString addr(pszAddr ? pszAddr : "");
    // The ticket, user info and random number are copied before the event is posted, so the host
    // may reuse its buffers as soon as the call returns.
    return DoTask(new (std::nothrow) JoinSessEvent(this, addr, wPort, cEncryptType, MmCopyBytes(lpTicket, dwTicketLen),
                                                   MmCopyBytes(lpUserInfo, dwUserLen),
                                                   MmCopyBytes(lpRandomNum, dwRandomNumLen), dwMeetingKey, dwSiteID,
                                                   dwConfID, bIsBo, bHost, wSequence, pszAddr != nullptr),
                  CCmString(pszName));
}

CmResult CMmSessionThreadProxy::LeaveSession(CMmSID SessionID, DWORD dwReason)
{
    // Raised before the event is posted, so callbacks stop at once and not only when the leave is
    // carried out. As a result the session's OnSessionLeave for this leave is dropped as well.
    m_bLeaveFlag.store(TRUE, std::memory_order_release);
    CM_INFO_TRACE("CMmSessionThreadProxy::LeaveSession");
    return DoTask(new (std::nothrow) LeaveSessEvent(this, SessionID, dwReason), CCmString("LeaveSessEvent"));
}

CmResult CMmSessionThreadProxy::JoinChannel(CMmSID UserID, CMmSID ChannelID, BOOL bIsSrc)
{
    return JoinChanl_m(UserID, ChannelID, bIsSrc);
}

CmResult CMmSessionThreadProxy::JoinChanl_m(CMmSID UserID, CMmSID ChannelID, BOOL bIsSrc)
{
    // The outcome of the join comes back through OnChannelJoinConfirm, not through this return
    // value.
    return DoTask(new (std::nothrow) JoinChannEvent(this, UserID, ChannelID, bIsSrc), CCmString("JoinChannEvt"));
}

CmResult CMmSessionThreadProxy::LeaveChannel(CMmSID UserID, CMmSID ChannelID, DWORD dwReason)
{
    return LeaveChanl_m(UserID, ChannelID, dwReason);
}

CmResult CMmSessionThreadProxy::LeaveChanl_m(CMmSID UserID, CMmSID ChannelID, DWORD dwReason)
{
    // Answered later through OnChannelLeaveNotify, in the same way as a join.
    return DoTask(new (std::nothrow) LeaveChannEvent(this, UserID, ChannelID, dwReason), CCmString("LeaveChannEvt"));
}

CmResult CMmSessionThreadProxy::SendData(CMmSID DestID, MM_SESSION_SEND_TYPE cSendType,
                                         MM_SESSION_FLOW_TYPE cFlowType, MM_SEESION_PRIORITY_TYPE cPriority,
                                         WORD wIndex, DWORD dwLength, BYTE* lpData, WORD wRVNFlag, WORD wEnergy)
{
    // Tested on the caller's thread, so media that can no longer be sent is neither copied nor
    // queued behind the leave.
    if (IsLeaving()) {
        CM_ERROR_TRACE("CMmSessionThreadProxy::SendData, Stopped");
        return CM_ERROR_FAILURE;
    }
    return DoTask(new (std::nothrow) SendDataEvent(this, DestID, cSendType, cFlowType, cPriority, wIndex, dwLength,
                                                   lpData, wRVNFlag, wEnergy, TRUE, 0),
                  CCmString("SendDataEvt"));
}

CmResult CMmSessionThreadProxy::SendDataNew(CMmSID DestID, MM_SESSION_SEND_TYPE cSendType,
                                            MM_SESSION_FLOW_TYPE cFlowType, MM_SEESION_PRIORITY_TYPE cPriority,
                                            WORD wIndex, DWORD dwLength, BYTE* lpData, WORD wRVNFlag, WORD wEnergy,
                                            DWORD dwDataFlag)
{
    if (IsLeaving()) {
        CM_ERROR_TRACE("CMmSessionThreadProxy::SendDataNew, Stopped");
        return CM_ERROR_FAILURE;
    }
    // The same event as in SendData. The last two arguments tell them apart: TRUE and 0 for the
    // old call, FALSE and the caller's data flag for this one.
    return DoTask(new (std::nothrow) SendDataEvent(this, DestID, cSendType, cFlowType, cPriority, wIndex, dwLength,
                                                   lpData, wRVNFlag, wEnergy, FALSE, dwDataFlag),
                  CCmString("SendDataEvt"));
}

// RTCP reports are taken and dropped, as by the session.
CmResult CMmSessionThreadProxy::SendRTCPData(CMmSID, WORD, MM_SESSION_TRAFFIC_TYPE, BOOL, BYTE*)
{
    return CM_OK;
}

// Unlike SendData, commands are not held back once the proxy is leaving; they queue up behind the
// leave event.
CmResult CMmSessionThreadProxy::SendCommand(CMmSID ID, MM_SESSION_SEND_TYPE cSendType, DWORD dwLength, BYTE* lpData,
                                            WORD wNeedRecord)
{
    return DoTask(new (std::nothrow) SendCommandEvent(this, ID, cSendType, dwLength, lpData, wNeedRecord, FALSE),
                  CCmString("SendCommEvt"));
}

CmResult CMmSessionThreadProxy::SendPlayCommand(CMmSID ID, MM_SESSION_SEND_TYPE cSendType, DWORD dwLength,
                                                BYTE* lpData, WORD wNeedRecord)
{
    // Differs from SendCommand only in the final TRUE, which marks a play command in the shared
    // event.
    return DoTask(new (std::nothrow) SendCommandEvent(this, ID, cSendType, dwLength, lpData, wNeedRecord, TRUE),
                  CCmString("SendPlayCommEvt"));
}

CmResult CMmSessionThreadProxy::SetQosParam(const MmQosControlPara& qos_param, const CMmSID& user_id)
{
    return DoTask(new (std::nothrow) SetQosParamEvent(this, qos_param, user_id), CCmString("SetQosEvt"));
}

CmResult CMmSessionThreadProxy::ClearQosParam(DWORD flow_type, const CMmSID& user_id)
{
    return DoTask(new (std::nothrow) ClearQosParaEvent(this, flow_type, user_id), CCmString("ClearQosEvt"));
}

CmResult CMmSessionThreadProxy::SetQosOption(DWORD flow_type, DWORD opt_type, void* val_opt, DWORD val_buf_len)
{
    // val_opt is untyped, so val_buf_len has to give its real size in bytes; nothing here checks
    // one against the other.
    return DoTask(new (std::nothrow) SetQosOptionEvent(this, flow_type, opt_type, val_opt, val_buf_len),
                  CCmString("SetQosOpt"));
}

CmResult CMmSessionThreadProxy::ChangeRole(CMmSID UserID, DWORD dwRole)
{
    CM_INFO_TRACE("CMmSessionThreadProxy::ChangeRole");
    return DoTask(new (std::nothrow) ChangeRoleEvent(this, UserID, dwRole), CCmString("ChangeRoleEvt"));
}

// Gives the byte count to copy for an option that arrives as void*. dwLen is written only on
// success. An option the host should be able to set through SetOpt needs an entry here, unless it
// has its own event as option 25 does.
CmResult CMmSessionThreadProxy::GetOptValLen(DWORD dwOptType, const void* pData, DWORD& dwLen)
{
    if (!pData) {
        CM_ERROR_TRACE("CMmSessionThreadProxy::GetOptValLen, pData: NULL, Opt: " << dwOptType);
        return CM_ERROR_NULL_POINTER;
    }
    switch (dwOptType) {
    case 3:
    case 10:
    case 15:
    case 22:
    case 23:
    case 24:
    case 29:
        // These options are read as a whole DWORD, so the host must pass the address of one; a
        // pointer to a BYTE or WORD would be read past its end.
        dwLen = sizeof(DWORD);
        return CM_OK;
    case 11:
    case 16:
    case 18:
    case 19:
        // Text options carry no length, so the value must end in a zero byte. The terminator is
        // counted: \"abc\" gives 4.
        dwLen = static_cast<DWORD>(std::strlen(static_cast<const char*>(pData))) + 1;
        return CM_OK;
    case 14:
    case 36:
        // Only the first byte of the value travels for these two.
        dwLen = 1;
        return CM_OK;
    default:
        CM_ERROR_TRACE("CMmSessionThreadProxy::GetOptValLen, Error, Opt: " << dwOptType);
        return CM_ERROR_FAILURE;
    }
}

// Copies the value on the caller's thread, so lpValue need only live until the call returns. A
// null value, and an option without a known size, fail here at once.
CmResult CMmSessionThreadProxy::SetOpt(DWORD dwOptType, void* lpValue)
{
    if (!lpValue) {
        CM_WARNING_TRACE("CMmSessionThreadProxy::SetOpt, lpVal: 0, Opt: " << dwOptType
                                                                          << " this=" << static_cast<const void*>(this));
        return CM_ERROR_FAILURE;
    }
    // Option 25 is a structure that gets its own event; it has no entry in GetOptValLen and must
    // be caught before the general path.
    if (dwOptType == 25)
        return DoTask(new (std::nothrow)
                          SetRevedInfoOpt(this, dwOptType, *static_cast<const StMmRevedInfo*>(lpValue)),
                      CCmString("SetOptEvt"));
    auto* pEvent = new (std::nothrow) SetOptEvent(this, dwOptType, lpValue);
    // An option the session does not take would be dropped on its thread:
    // the caller hears of it now.
    if (pEvent && pEvent->m_pData.empty()) {
        // This event was never posted, so it has to be destroyed here. An event that could not be
        // allocated falls through to DoTask, which returns the null pointer error.
        pEvent->OnDestorySelf();
        return CM_ERROR_FAILURE;
    }
    return DoTask(pEvent, CCmString("SetOptEvt"));
}

// Setting an option can be queued, but reading one would have to wait for the task thread. The
// call fails for every option and leaves lpValue untouched.
CmResult CMmSessionThreadProxy::GetOpt(DWORD dwOptType, void*& /*lpValue*/)
{
    CM_ERROR_TRACE("CMmSessionThreadProxy::GetOpt, Not Supported, Opt: " << dwOptType
                                                                         << " this=" << static_cast<const void*>(this));
    return CM_ERROR_FAILURE;
}

CmResult CMmSessionThreadProxy::RebuildDataTpt(const MmStRebuildInfo& rebuild_info)
{
    // CM_OK says only that the request is queued; the end of the rebuild is reported through
    // OnRebuildResult.
    return DoTask(new (std::nothrow) RebuildEvent(this, rebuild_info), CCmString("RebuildTpt"));
}

// Shuts down in a fixed order: raise the leave flag, tell the forward thread, wait for the close
// on the task thread, then let go of the sink and the session type. The host must call it before
// its sink goes away, because media is delivered to the sink directly from the task thread.
void CMmSessionThreadProxy::Stop()
{
    m_bLeaveFlag.store(TRUE, std::memory_order_release);
    // The forward thread drops what callbacks come after this.
    if (!m_pForwardThread) {
        CM_ERROR_TRACE("CMmSessionThreadProxy, ForwardThread: Null");
    } else {
        // Posted before the close, so that callbacks still queued by the session end at the
        // forward thread while the close is waited for. A failure is only traced and the shutdown
        // goes on.
        const CmResult rv = CmPostToThread(m_pForwardThread, new (std::nothrow) ClossSessEvtAnother(this));
        if (rv != CM_OK)
            CM_ERROR_TRACE("CMmSessionThreadProxy, Post Event Failed: " << rv);
    }
    // Every call posted before has run, and no direct sink call is running,
    // when the close has.
    CmResult rv = CM_ERROR_NULL_POINTER;
    // Sent, not posted: SendEvent comes back after the event has been handled, which is what makes
    // clearing the sink below possible. Without a queue the event is destroyed here and rv keeps
    // its initial error.
    ICmEvent* pClose = new (std::nothrow) CloseSessEvent(this);
    ICmEventQueue* pQueue = m_pTaskThread ? m_pTaskThread->GetEventQueue() : nullptr;
    if (!pClose)
        rv = CM_ERROR_OUT_OF_MEMORY;
    else if (!pQueue)
        pClose->OnDestorySelf();
    else
        rv = pQueue->SendEvent(pClose);
    if (rv == CM_OK) {
        CM_INFO_TRACE("CMmSessionThreadProxy, Stoped" << " this=" << static_cast<const void*>(this));
        // Cleared only when the close has really run. After a failed send a direct call may still
        // be using the sink, so the pointer is left alone.
        m_pSink.store(nullptr, std::memory_order_release);
    } else {
        CM_ERROR_TRACE("CMmSessionThreadProxy, Send Event Failed: " << rv);
    }
    // The flag lets a second Stop do nothing here. Say proxy A stops and B then takes the same
    // type: another Stop of A must not release B's hold. The type comes free only now, after the
    // old session was asked to close.
    if (m_bTypeHeld) {
        ReleaseType(m_sess_type);
        m_bTypeHeld = false;
    }
}

CmResult CMmSessionThreadProxy::GetTicketVersion(BYTE* strTicket, DWORD dwInLength, BYTE& version)
{
    // Works on the caller's bytes alone and needs no session, so it runs at once on the calling
    // thread, before or after a join.
    return CMediaConfTicketFormat::GetVersion(reinterpret_cast<const char*>(strTicket), dwInLength, version);
}

CmResult CMmSessionThreadProxy::CreateIV(BYTE* lpRandomNum, DWORD dwLenRandomNum, DWORD dwConfID, DWORD dwSiteID,
                                         DWORD dwMeetingNumber, BYTE* pIV, DWORD& dwIVLength)
{
    // A computation on the arguments only, done on the calling thread like GetTicketVersion.
    return CNewMultMediaEncrypt::CreateIV(lpRandomNum, dwLenRandomNum, dwConfID, dwSiteID, dwMeetingNumber, pIV,
                                          dwIVLength);
}

void CMmSessionThreadProxy::SetServerType(int32_t lServerType)
{
    CM_INFO_TRACE("CMmSessionThreadProxy::SetServerType " << lServerType);
    // The result of the post is dropped, as this call returns nothing. The cast keeps the bits, so
    // -1 arrives as 4294967295.
    DoTask(new (std::nothrow) SetServerTypeEvent(this, static_cast<DWORD>(lServerType)),
           CCmString("SetServerTypeEvent"));
}

DWORD CMmSessionThreadProxy::GetServerVer()
{
    // Read at once, without waiting on the session's thread.
    CMmClientSession* pSess = GetActualSess_u();
    // Gives 0 while there is no session: before the start event has run, after the close, or when
    // AddSess returned none. A 0 right after construction therefore does not mean that the call
    // failed.
    return pSess ? pSess->GetServerVer() : 0;
}

// The session's side.

bool CMmSessionThreadProxy::DropOnTask(const char* pszStem) const
{
    // First of two filters for callbacks, asked on the session's side before an event is built.
    // True tells the caller to drop the callback, which has then been traced already.
    if (!IsLeaving())
        return false;
    CM_WARNING_TRACE("CMmSessionThreadProxy::" << pszStem << ", Leaved" << " this=" << static_cast<const void*>(this));
    return true;
}

// Second filter, asked on the main thread just before the sink is called. A callback that passed
// DropOnTask can wait in two queues, and the host may leave or stop in between. Null is tested
// first, so after a completed Stop the trace speaks of the sink and not of the leave.
IMmClientSessionSink* CMmSessionThreadProxy::SinkForMain(const char* pszLeaveStem, const char* pszNullStem) const
{
    IMmClientSessionSink* pSink = GetUpperSink();
    if (!pSink) {
        CM_WARNING_TRACE("CMmSessionThreadProxy::" << pszNullStem << ", m_pSink: Null"
                                                   << " this=" << static_cast<const void*>(this));
        return nullptr;
    }
    if (IsLeaving()) {
        CM_WARNING_TRACE("CMmSessionThreadProxy::" << pszLeaveStem << ", Leaved"
                                                   << " this=" << static_cast<const void*>(this));
        return nullptr;
    }
    return pSink;
}

CmResult CMmSessionThreadProxy::GetUserInfo(BYTE*& pUserInfo, DWORD& dwLength)
{
    IMmClientSessionSink* pSink = GetUpperSink();
    CM_ASSERTE_RETURN(pSink, CM_ERROR_NULL_POINTER);
    // Asked of the host directly, on the session's thread, because the session needs the data
    // before it can go on. The leave flag is not looked at here.
    return pSink->GetUserInfo(pUserInfo, dwLength);
}

void CMmSessionThreadProxy::OnSessionJoin(CmResult cmResult, CmResult cmErrCode, CMmSID SessionID, CMmSID UserID)
{
    // The pattern of most callbacks below: ask the filter, copy the arguments into an event, and
    // post it to the forward thread. The host gets it in the method of the same name ending in _m.
    if (!DropOnTask("OnSessJoin"))
        DoForward(new (std::nothrow) OnSessJoinEvent(this, TRUE, cmResult, cmErrCode, SessionID, UserID),
                  CCmString("OnSessJoinEvt"));
}

void CMmSessionThreadProxy::OnSessionLeave(CmResult cmReason, CmResult cmErrCode, CMmSID SessionID)
{
    // Dropped once the host has called LeaveSession or Stop, so the host hears only of leaves it
    // did not start itself.
    if (!DropOnTask("OnSessLeave"))
        DoForward(new (std::nothrow) OnSessLeaveEvent(this, TRUE, cmReason, cmErrCode, SessionID),
                  CCmString("OnSessLeaveEvt"));
}

void CMmSessionThreadProxy::OnRosterChanged(MM_SESSION_CHANGE_TYPE cType, const CMmRosterInfo* pRosterInfo,
                                            DWORD dwChangedNumber)
{
    // The event copies dwChangedNumber records from the array, so a null array or a count of 0 is
    // turned away before one is built.
    if (!pRosterInfo || dwChangedNumber == 0) {
        CM_ERROR_TRACE("CMmSessionThreadProxy::OnRosterChanged, Error");
        return;
    }
    if (!DropOnTask("OnRosterChanged"))
        DoForward(new (std::nothrow) OnRosterChangeEvent(this, TRUE, cType, pRosterInfo, dwChangedNumber),
                  CCmString("OnRosterChangeEvt"));
}

void CMmSessionThreadProxy::OnChannelJoinConfirm(CmResult cmResult, CMmSID ChannelID)
{
    if (!DropOnTask("OnJoinConfirm"))
        DoForward(new (std::nothrow) OnChanNotifyEvent(this, TRUE, cmResult, ChannelID, TRUE),
                  CCmString("OnChanJoinEvt"));
}

void CMmSessionThreadProxy::OnChannelLeaveNotify(CmResult cmReason, CMmSID ChannelID)
{
    if (!DropOnTask("OnLeaveNotify"))
        DoForward(new (std::nothrow) OnChanNotifyEvent(this, TRUE, cmReason, ChannelID, FALSE),
                  CCmString("OnChanLeaveEvt"));
}

void CMmSessionThreadProxy::OnChannelChanged(MM_SESSION_CHANGE_TYPE cType, CMmSID SessionID,
                                             CMmChannelInfo* pChannelInfo, DWORD dwChangedNumber)
{
    // As with the roster, an empty change carries nothing to copy and is not passed on.
    if (!pChannelInfo || dwChangedNumber == 0) {
        CM_ERROR_TRACE("CMmSessionThreadProxy::OnChannChanged, Error");
        return;
    }
    if (!DropOnTask("OnChannChanged"))
        DoForward(new (std::nothrow) OnChannChangedEvent(this, TRUE, SessionID, cType, pChannelInfo, dwChangedNumber),
                  CCmString("OnChannChangedEvt"));
}

void CMmSessionThreadProxy::OnChannelSubscribe(CMmSID ChannelID, BOOL bUse)
{
    if (!DropOnTask("OnChannSub"))
        DoForward(new (std::nothrow) OnChannSubEvt(this, TRUE, ChannelID, bUse), CCmString("OnChanSubEvt"));
}

void CMmSessionThreadProxy::OnReceiveCommand(CMmSID ID, DWORD dwLength, BYTE* lpData)
{
    // Null data is dropped silently. A length of 0 with a valid pointer still goes on and reaches
    // the host as an empty command.
    if (DropOnTask("OnRecvCommd") || !lpData)
        return;
    // The length is tested first, so an empty command is never read. A command starting with 251
    // skips both queues and may overtake commands received before it; the sink gets the session's
    // own buffer, on the task thread.
    if (dwLength > 0 && lpData[0] == kDirectCommand) {
        if (IMmClientSessionSink* pSink = GetUpperSink())
            pSink->OnReceiveCommand(ID, dwLength, lpData);
        return;
    }
    DoForward(new (std::nothrow) OnRecvCommEvent(this, TRUE, ID, dwLength, lpData), CCmString("OnRecvCmdEvt"));
}

void CMmSessionThreadProxy::OnReceiveData(CMmSID SourceID, MM_SESSION_FLOW_TYPE cFlowType,
                                          MM_SEESION_PRIORITY_TYPE cPriority, WORD wIndex, DWORD dwLength,
                                          BYTE* lpData)
{
    // Media goes straight to the sink on the task thread, without a copy or a queue, which keeps
    // the delay low. The sink must cope with calls off the main thread, and a slow sink holds up
    // every session sharing that thread.
    if (DropOnTask("OnRecvData"))
        return;
    IMmClientSessionSink* pSink = GetUpperSink();
    if (!pSink) {
        CM_WARNING_TRACE("CMmSessionThreadProxy::OnReceiveData, m_pSink: Null"
                         << " this=" << static_cast<const void*>(this));
        return;
    }
    // May reach the host ahead of notices sent earlier, since those still have two queues to pass:
    // the first data can come before the join confirmation of its channel.
    pSink->OnReceiveData(SourceID, cFlowType, cPriority, wIndex, dwLength, lpData);
}

void CMmSessionThreadProxy::OnReceiveVideoData(CMmSID ChannelID, CMmSID SourceID, MM_SESSION_FLOW_TYPE cFlowType,
                                               MM_SEESION_PRIORITY_TYPE cPriority, WORD wIndex, DWORD dwLength,
                                               BYTE* lpData, DWORD nTick)
{
    // Direct delivery as in OnReceiveData, with the channel and the tick passed along as well.
    if (DropOnTask("OnReceiveVideoData"))
        return;
    IMmClientSessionSink* pSink = GetUpperSink();
    if (!pSink) {
        CM_WARNING_TRACE("CMmSessionThreadProxy::OnReceiveVideoData, m_pSink: Null"
                         << " this=" << static_cast<const void*>(this));
        return;
    }
    pSink->OnReceiveVideoData(ChannelID, SourceID, cFlowType, cPriority, wIndex, dwLength, lpData, nTick);
}

void CMmSessionThreadProxy::OnSessionStatus(CMmSID SessionID, DWORD dwSessionStatus)
{
    if (!DropOnTask("OnSessStatus"))
        DoForward(new (std::nothrow) OnSessStatusEvent(this, TRUE, SessionID, dwSessionStatus),
                  CCmString("OnSessStatusEvt"));
}

void CMmSessionThreadProxy::OnMcsEncryptInfo(MmSessionEncryptInfoEx* pEncryptInfo)
{
    // A null argument is a caller's mistake and asserts even while leaving, because it is tested
    // before the filter.
    CM_ASSERTE_RETURN_VOID(pEncryptInfo);
    if (!DropOnTask("OnMcsEncryptInfo"))
        DoForward(new (std::nothrow) OnMcsEncryptInfoNotifyEvent(this, TRUE, pEncryptInfo),
                  CCmString("OnMcsEncryptInfoEvt"));
}

void CMmSessionThreadProxy::OnPerfRept(const StPerfRept* pPerfRept)
{
    CM_ASSERTE_RETURN_VOID(pPerfRept);
    // The report is passed by its content, not its address, because the caller's structure may be
    // gone by the time the main thread gets to it.
    if (!DropOnTask("OnPerfRept"))
        DoForward(new (std::nothrow) OnSessPerfRept(this, TRUE, *pPerfRept), CCmString("OnPerfReptEvt"));
}

void CMmSessionThreadProxy::OnBandwidthAdjust(StRecvStatus* pRecvStatus)
{
    CM_ASSERTE_RETURN_VOID(pRecvStatus);
    if (!DropOnTask("OnBandWidthAdjust"))
        DoForward(new (std::nothrow) OnSessRecvStatusRept(this, TRUE, *pRecvStatus), CCmString("OnRecvStatus"));
}

void CMmSessionThreadProxy::OnNotifyDataTransptType(BYTE btBeUdp)
{
    if (!DropOnTask("OnNotifyTptType"))
        DoForward(new (std::nothrow) OnSessNotifyTptType(this, TRUE, btBeUdp), CCmString("NotifyTptType"));
}

void CMmSessionThreadProxy::OnRebuildResult(CMmSID user_id, CmResult res)
{
    // The end of what RebuildDataTpt started. A rebuild that finishes after the host has begun to
    // leave is not reported.
    if (!DropOnTask("OnRebuildResult"))
        DoForward(new (std::nothrow) OnRebuildResEvt(this, TRUE, user_id, res), CCmString("OnRebuildResult"));
}

void CMmSessionThreadProxy::OnUplinkNetFeedBack(const UpLinkNetFeedBackInfo& uplink_net_info)
{
    if (!DropOnTask("OnUplinkNetFeedBack"))
        DoForward(new (std::nothrow) OnUplinkFeedBackInfoEvt(this, TRUE, uplink_net_info),
                  CCmString("OnUplinkNetFeedBack"));
}

void CMmSessionThreadProxy::OnDownlinkStatusRept(const MmDownLinkNetStatusForSvc& net_status, BYTE adjust_status,
                                                 DWORD flowtype)
{
    if (!DropOnTask("OnDownlinkStatusRept"))
        DoForward(new (std::nothrow) OnDownLinkStatusReportEvt(this, TRUE, net_status, adjust_status, flowtype),
                  CCmString("OnDownlinkStatusRept"));
}

void CMmSessionThreadProxy::OnDownLinkStatusEx(DWORD dwDelay, DWORD dwLossRate, DWORD flowtype)
{
    if (!DropOnTask("OnDwnLinkStatusEx"))
        DoForward(new (std::nothrow) OnSessDownLinkStatusEx(this, TRUE, dwDelay, dwLossRate, flowtype),
                  CCmString("OnDwnLinkStatusEx"));
}

void CMmSessionThreadProxy::OnSendDataNew(DWORD flow_type)
{
    // Goes through both queues like any other notice, so the host learns of it with some delay
    // after the session raised it.
    if (!DropOnTask("OnSendDataNew"))
        DoForward(new (std::nothrow) OnSendEvent(this, TRUE, flow_type), CCmString("OnSendDataNew"));
}

void CMmSessionThreadProxy::OnDataConnInfo(const MmStConnInfo& conninfo, DWORD flowtype)
{
    if (!DropOnTask("OnDataConnInfo"))
        DoForward(new (std::nothrow) OnDataConnInfoEvent(this, TRUE, conninfo, flowtype), CCmString("OnDataConnInfo"));
}

// The main-thread halves.

void CMmSessionThreadProxy::OnSessionJoin_m(CmResult cmResult, CmResult cmErrCode, CMmSID SessionID, CMmSID UserID)
{
    // Each method from here on runs at the end of a callback's way and calls the sink only if
    // SinkForMain still returns one. The pointer is fetched anew for each call, because Stop
    // clears it.
    if (IMmClientSessionSink* pSink = SinkForMain("OnSessJoin_m", "OnSessJoin_m"))
        pSink->OnSessionJoin(cmResult, cmErrCode, SessionID, UserID);
}

void CMmSessionThreadProxy::OnSessionLeave_m(CmResult cmReason, CmResult cmErrCode, CMmSID SessionID)
{
    if (IMmClientSessionSink* pSink = SinkForMain("OnSessLeave_m", "OnSessLeave_m"))
        pSink->OnSessionLeave(cmReason, cmErrCode, SessionID);
}

void CMmSessionThreadProxy::OnRosterChanged_m(MM_SESSION_CHANGE_TYPE cType, const CMmRosterInfo* pRosterInfo,
                                              DWORD dwNums)
{
    // The records belong to the event that brought them, so the sink has to copy whatever it wants
    // to keep beyond this call.
    if (IMmClientSessionSink* pSink = SinkForMain("OnRosterChaned_m", "OnRosterChanged_m"))
        pSink->OnRosterChanged(cType, pRosterInfo, dwNums);
}

void CMmSessionThreadProxy::OnChannelRes_m(BOOL bJoined, CmResult res, CMmSID ChannelID)
{
    IMmClientSessionSink* pSink = SinkForMain("OnChannRes_m", "OnChannRes_m");
    if (!pSink)
        return;
    // Splits the shared channel event again: res is the result of a join or the reason of a leave,
    // depending on bJoined.
    if (bJoined)
        pSink->OnChannelJoinConfirm(res, ChannelID);
    else
        pSink->OnChannelLeaveNotify(res, ChannelID);
}

void CMmSessionThreadProxy::OnChannelChanged_m(MM_SESSION_CHANGE_TYPE cType, CMmSID SessionID,
                                               CMmChannelInfo* pChannelInfo, DWORD dwNums)
{
    if (IMmClientSessionSink* pSink = SinkForMain("OnChannChanged_m", "OnChannChanged_m"))
        pSink->OnChannelChanged(cType, SessionID, pChannelInfo, dwNums);
}

void CMmSessionThreadProxy::OnChannelSubscribe_m(CMmSID ChannelID, BOOL bUse)
{
    if (IMmClientSessionSink* pSink = SinkForMain("OnChannSub_m", "OnChannSub_m"))
        pSink->OnChannelSubscribe(ChannelID, bUse);
}

void CMmSessionThreadProxy::OnReceiveCommand_m(CMmSID ID, DWORD dwLength, BYTE* lpData)
{
    // Gets the commands that were not delivered directly, so none that arrives here begins with
    // byte 251.
    if (IMmClientSessionSink* pSink = SinkForMain("OnRecvCom_m", "OnRecvCmd_m"))
        pSink->OnReceiveCommand(ID, dwLength, lpData);
}

void CMmSessionThreadProxy::OnSessionStatus_m(CMmSID SessionID, DWORD dwSessionStatus)
{
    if (IMmClientSessionSink* pSink = SinkForMain("OnSessStatus_m", "OnSessStatus_m"))
        pSink->OnSessionStatus(SessionID, dwSessionStatus);
}

void CMmSessionThreadProxy::OnMcsEncryptInfo_m(MmSessionEncryptInfoEx* pEncryptInfo)
{
    if (IMmClientSessionSink* pSink = SinkForMain("OnMcsEncryptInfo_m", "OnMcsEncryptInfo_m"))
        pSink->OnMcsEncryptInfo(pEncryptInfo);
}

void CMmSessionThreadProxy::OnPerfRept_m(const StPerfRept* pPerfRept)
{
    // Leaving with a sink still set is traced as an error here, where the other methods give a
    // warning. The sink is part of the test so that a cleared one is left to SinkForMain and its
    // own trace.
    if (IsLeaving() && GetUpperSink()) {
        CM_ERROR_TRACE("CMmSessionThreadProxy::OnPerfRept_m, Leaved" << " this=" << static_cast<const void*>(this));
        return;
    }
    // Asks again, because the flag may have been raised since the test above and the sink may be
    // null.
    if (IMmClientSessionSink* pSink = SinkForMain("OnPerfRept_m", "OnPerfRept_m"))
        pSink->OnPerfRept(pPerfRept);
}

void CMmSessionThreadProxy::OnBandwidthAdjust_m(StRecvStatus* pRecvStatus)
{
    if (IMmClientSessionSink* pSink = SinkForMain("OnBandwidthAdjust_m", "OnBandWidthAdjust_m"))
        pSink->OnBandwidthAdjust(pRecvStatus);
}

void CMmSessionThreadProxy::OnNotifyDataTransptType_m(BYTE btTptType)
{
    if (IMmClientSessionSink* pSink = SinkForMain("OnNotifyTpt_m", "OnNotifyTptType_m"))
        pSink->OnNotifyDataTransptType(btTptType);
}

void CMmSessionThreadProxy::OnRebuildResult_m(CMmSID user_id, CmResult res)
{
    // Tells the host the result for user_id only; the connection itself is reported separately,
    // through OnDataConnInfo_m.
    if (IMmClientSessionSink* pSink = SinkForMain("OnRebuildResult_m", "OnRebuildResult_m"))
        pSink->OnRebuildResult(user_id, res);
}

void CMmSessionThreadProxy::OnUplinkNetFeedBack_m(const UpLinkNetFeedBackInfo& uplink_net_info)
{
    if (IMmClientSessionSink* pSink = SinkForMain("OnUplinkNetFeedBack_m", "OnUplinkNetFeedBack_m"))
        pSink->OnUplinkNetFeedBack(uplink_net_info);
}

void CMmSessionThreadProxy::OnDownlinkStatusRept_m(const MmDownLinkNetStatusForSvc& net_status, BYTE adjust_status,
                                                   DWORD flowtype)
{
    // net_status is handed on by reference and is valid only during the call, like the pointers in
    // the methods above.
    if (IMmClientSessionSink* pSink = SinkForMain("OnDownlinkStatusRept_m", "OnDownlinkStatusRept_m"))
        pSink->OnDownlinkStatusRept(net_status, adjust_status, flowtype);
}

void CMmSessionThreadProxy::OnDownLinkStatusEx_m(DWORD dwDelay, DWORD dwLossRate, DWORD flowtype)
{
    if (IMmClientSessionSink* pSink = SinkForMain("OnDownLinkStatusEx_m", "OnDownLinkStatusEx_m"))
        pSink->OnDownLinkStatusEx(dwDelay, dwLossRate, flowtype);
}

void CMmSessionThreadProxy::OnSendDataNew_m(DWORD flow_type)
{
    if (IMmClientSessionSink* pSink = SinkForMain("OnSendDataNew_m", "OnSendDataNew_m"))
        pSink->OnSendDataNew(flow_type);
}

void CMmSessionThreadProxy::OnDataConnInfo_m(const MmStConnInfo& conninfo, DWORD flowtype)
{
    // Carries the flow type along because one session can report connections of several flows; the
    // sink tells them apart by it.
    if (IMmClientSessionSink* pSink = SinkForMain("OnDataConnInfo_m", "OnDataConnInfo_m"))
        pSink->OnDataConnInfo(conninfo, flowtype);
}

} // namespace _NEWCS_

// The split client session's thread proxy: its calls travel as copies to
// the session task thread, its callbacks as copies through the forward
// thread to the host's main thread.
#include "session/client/MmSessionThreadProxy.h"

#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "crypto/MediaConfTicketFormat.h"
#include "crypto/NewMultMediaEncrypt.h"
#include "session/client/MmClientSession.h"
#include "session/client/MmMultipleDataTransport.h"
#include "session/client/MmClientSessionManager.h"
#include "session/transport/CmConnectionManager.h"
#include "session/transport/CmThreadProxyUtil.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

// The session manager of the task thread; touched only there.
CMmClientSessionManager* s_pSessManager = nullptr;

namespace {

constexpr int kTaskThreadType = 2000;
constexpr int kForwardThreadType = 2002;
// Commands starting with this byte go to the host at once, on the task thread.
constexpr BYTE kDirectCommand = 251;

// The session types a split session holds: one split session per type.
std::mutex s_HeldMutex;
std::set<MM_SESSION_TYPE> s_HeldTypes;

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

CCmString CopyBytes(const void* pData, DWORD dwLen)
{
    return pData && dwLen ? CCmString(static_cast<const char*>(pData), dwLen) : CCmString();
}

BYTE* BytesOf(CCmString& aText)
{
    return aText.empty() ? nullptr : reinterpret_cast<BYTE*>(&aText[0]);
}

DWORD LengthOf(const CCmString& aText)
{
    return static_cast<DWORD>(aText.length());
}

typedef CCmThreadProxyEventT<CMmSessionThreadProxy> CProxyEvent;

// A control event: aFn runs with the proxy on the thread it was posted to.
template <class Fn>
class CControlEvent : public CProxyEvent
{
public:
    CControlEvent(CMmSessionThreadProxy* pProxy, Fn&& aFn) : CProxyEvent(pProxy), m_Fn(std::move(aFn)) {}

    CmResult OnEventFire() override
    {
        CM_ASSERTE_RETURN(m_pOwnerThreadProxy.Get(), CM_ERROR_FAILURE);
        return m_Fn(m_pOwnerThreadProxy.Get());
    }

private:
    Fn m_Fn;
};

template <class Fn>
ICmEvent* MakeControl(CMmSessionThreadProxy* pProxy, Fn&& aFn)
{
    return new (std::nothrow) CControlEvent<Fn>(pProxy, std::forward<Fn>(aFn));
}

// A call towards the session: aCall runs with the session on the task
// thread, its copies captured; without a session nothing is called.
template <class Call>
ICmEvent* MakeCall(CMmSessionThreadProxy* pProxy, Call&& aCall)
{
    return MakeControl(pProxy, [aCall = std::forward<Call>(aCall)](CMmSessionThreadProxy* p) mutable -> CmResult {
        CMmClientSession* _p = p->GetActualSess_u();
        CM_ASSERTE_RETURN(_p, CM_ERROR_NULL_POINTER);
        return aCall(_p);
    });
}

// A callback towards the host, in two hops: made on the task thread with
// bForward set, it copies itself on the forward thread (unless the proxy
// has stopped there) and the copy calls the main-thread half on the main
// thread. Args holds the copied arguments, the texts and the half's call.
template <class Args>
class CCallbackEvent : public CProxyEvent
{
public:
    CCallbackEvent(CMmSessionThreadProxy* pProxy, BOOL bForward, Args aArgs)
        : CProxyEvent(pProxy), m_bForward(bForward), m_Args(std::move(aArgs))
    {
    }

    CmResult OnEventFire() override
    {
        CMmSessionThreadProxy* pProxy = m_pOwnerThreadProxy.Get();
        CM_ASSERTE_RETURN(pProxy, CM_ERROR_FAILURE);
        if (!m_bForward) {
            m_Args.Deliver(pProxy);
            return CM_OK;
        }
        if (pProxy->IsStoped_An()) {
            CM_WARNING_TRACE(Args::StopText() << " this=" << static_cast<const void*>(this));
            return CM_ERROR_FAILURE;
        }
        pProxy->DoMain(new (std::nothrow) CCallbackEvent(pProxy, FALSE, m_Args), Args::MainName());
        return CM_OK;
    }

private:
    const BOOL m_bForward;
    Args m_Args;
};

#define MM_CALLBACK_TEXTS(stop, main)                                                                            \
    static const char* StopText() { return stop; }                                                               \
    static const char* MainName() { return main; }

struct OnSessJoinArgs
{
    MM_CALLBACK_TEXTS("OnSessJoinEvent::OnEventFire, Another Thread, Stoped", "OnSessJoinEvt")
    CmResult m_Result, m_ErrCode;
    CMmSID m_SessId, m_UserId;
    void Deliver(CMmSessionThreadProxy* p) { p->OnSessionJoin_m(m_Result, m_ErrCode, m_SessId, m_UserId); }
};

struct OnSessLeaveArgs
{
    MM_CALLBACK_TEXTS("OnSessLeaveEvt::OnEventFire, Another Thread, Stoped", "OnSessLeaveEvt")
    CmResult m_Result, m_ErrCode;
    CMmSID m_SessId;
    void Deliver(CMmSessionThreadProxy* p) { p->OnSessionLeave_m(m_Result, m_ErrCode, m_SessId); }
};

struct OnRosterChangeArgs
{
    MM_CALLBACK_TEXTS("OnRosterChanned::OnEventFire, Another Thread, Stoped", "OnRosterChannedEvt")
    MM_SESSION_CHANGE_TYPE m_ChangeType;
    std::vector<CMmRosterInfo> m_RosterInfo;
    void Deliver(CMmSessionThreadProxy* p)
    {
        p->OnRosterChanged_m(m_ChangeType, m_RosterInfo.data(), static_cast<DWORD>(m_RosterInfo.size()));
    }
};

struct OnChanNotifyArgs
{
    MM_CALLBACK_TEXTS("OnChannNotify::OnEventFire, Another Thread, Stoped", "OnChanNotifyEvent")
    CmResult m_Reason;
    CMmSID m_ChannelId;
    BOOL m_bJoined;
    void Deliver(CMmSessionThreadProxy* p) { p->OnChannelRes_m(m_bJoined, m_Reason, m_ChannelId); }
};

struct OnChannSubArgs
{
    MM_CALLBACK_TEXTS("OnChannSub::OnEventFire, Another Thread, Stoped", "OnChannSubEvt")
    CMmSID m_ChannelId;
    BOOL m_bUsed;
    void Deliver(CMmSessionThreadProxy* p) { p->OnChannelSubscribe_m(m_ChannelId, m_bUsed); }
};

struct OnChannChangedArgs
{
    MM_CALLBACK_TEXTS("OnChannChanged::OnEventFire, Another Thread, Stoped", "OnChannChangedEvt")
    CMmSID m_SessionId;
    MM_SESSION_CHANGE_TYPE m_ChangeType;
    std::vector<CMmChannelInfo> m_ChannInfo;
    void Deliver(CMmSessionThreadProxy* p)
    {
        p->OnChannelChanged_m(m_ChangeType, m_SessionId, m_ChannInfo.data(), static_cast<DWORD>(m_ChannInfo.size()));
    }
};

struct OnRecvCommArgs
{
    MM_CALLBACK_TEXTS("OnRecvCmd::OnEventFire, Another Thread, Stoped", "OnRecvCmdEvt")
    CMmSID m_Id;
    CCmString m_CmdData;
    void Deliver(CMmSessionThreadProxy* p) { p->OnReceiveCommand_m(m_Id, LengthOf(m_CmdData), BytesOf(m_CmdData)); }
};

struct OnSessStatusArgs
{
    MM_CALLBACK_TEXTS("OnSessStatus::OnEventFire, Another Thread, Stoped", "OnSessStatus")
    CMmSID m_SessId;
    DWORD m_dwSessStatus;
    void Deliver(CMmSessionThreadProxy* p) { p->OnSessionStatus_m(m_SessId, m_dwSessStatus); }
};

struct OnSessPerfReptArgs
{
    MM_CALLBACK_TEXTS("OnSessPerfRept::OnEventFire, Another Thread, Stoped", "OnPerfReptEvt")
    StPerfRept m_stPerfRept;
    void Deliver(CMmSessionThreadProxy* p) { p->OnPerfRept_m(&m_stPerfRept); }
};

struct OnSessNotifyTptTypeArgs
{
    MM_CALLBACK_TEXTS("OnSessNotifyType::OnEventFire, Another Thread, Stoped", "OnNotifyTypeEvt")
    BYTE m_btTptType;
    void Deliver(CMmSessionThreadProxy* p) { p->OnNotifyDataTransptType_m(m_btTptType); }
};

struct OnSessRecvStatusReptArgs
{
    MM_CALLBACK_TEXTS("OnRecvStatusRept::OnEventFire, Another Thread, Stoped", "OnRecvStatsEvt")
    StRecvStatus m_stRecvStatus;
    void Deliver(CMmSessionThreadProxy* p) { p->OnBandwidthAdjust_m(&m_stRecvStatus); }
};

struct OnSessDownLinkStatusExArgs
{
    MM_CALLBACK_TEXTS("OnSessDownLinkStatusEx::OnEventFire, Another Thread, Stoped", "OnDownLinkStatusEvtEx")
    DWORD m_dwDelay, m_dwLossRate, m_flowtype;
    void Deliver(CMmSessionThreadProxy* p) { p->OnDownLinkStatusEx_m(m_dwDelay, m_dwLossRate, m_flowtype); }
};

struct OnRebuildResArgs
{
    MM_CALLBACK_TEXTS("OnRebuildResEvt::OnEventFire, Stoped", "OnRebuildResEvt")
    CMmSID m_user_id;
    CmResult m_res;
    void Deliver(CMmSessionThreadProxy* p) { p->OnRebuildResult_m(m_user_id, m_res); }
};

struct OnUplinkFeedBackInfoArgs
{
    MM_CALLBACK_TEXTS("OnUplinkFeedBackInfoEvt::OnEventFire, Stoped", "OnUplinkNetFeedBack")
    UpLinkNetFeedBackInfo m_uplink_feedback_info;
    void Deliver(CMmSessionThreadProxy* p) { p->OnUplinkNetFeedBack_m(m_uplink_feedback_info); }
};

struct OnDownLinkStatusReportArgs
{
    MM_CALLBACK_TEXTS("OnDownLinkStatusReport::OnEventFire, Another Thread, Stoped", "OnDownLinkNetStatusRept")
    MmDownLinkNetStatusForSvc m_net_status_rept;
    BYTE m_adjust_status;
    DWORD m_flowtype;
    void Deliver(CMmSessionThreadProxy* p) { p->OnDownlinkStatusRept_m(m_net_status_rept, m_adjust_status, m_flowtype); }
};

struct OnSendArgs
{
    MM_CALLBACK_TEXTS("OnSendEvent::OnEventFire, Another Thread, Stoped", "OnSendEvent")
    DWORD m_flow_type;
    void Deliver(CMmSessionThreadProxy* p) { p->OnSendDataNew_m(m_flow_type); }
};

struct OnDataConnInfoArgs
{
    MM_CALLBACK_TEXTS("OnDataConnInfoEvent::OnEventFire, Stoped", "OnDataConnInfo")
    MmStConnInfo m_conninfo;
    DWORD m_flowtype;
    void Deliver(CMmSessionThreadProxy* p) { p->OnDataConnInfo_m(m_conninfo, m_flowtype); }
};

struct OnMcsEncryptInfoArgs
{
    MM_CALLBACK_TEXTS("OnMcsEncryptInfoNotifyEvent::OnEventFire, Another Thread, Stoped",
                      "OnMcsEncryptInfoNotifyEvent")
    MmSessionEncryptInfoEx m_EncryptInfo;
    void Deliver(CMmSessionThreadProxy* p) { p->OnMcsEncryptInfo_m(&m_EncryptInfo); }
};

#undef MM_CALLBACK_TEXTS

template <class Args>
void PostUp(CMmSessionThreadProxy* pProxy, Args&& aArgs, const char* pszName)
{
    pProxy->DoForward(new (std::nothrow) CCallbackEvent<typename std::decay<Args>::type>(
                          pProxy, TRUE, std::forward<Args>(aArgs)),
                      CCmString(pszName));
}

} // namespace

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
    m_bTypeHeld = true;

    bool bCreated = false;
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

    rv = CmPostToThread(m_pTaskThread, MakeControl(this, [sess_type](CMmSessionThreadProxy* p) {
                            p->SessionLaunch_u(sess_type);
                            return CM_OK;
                        }));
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

void CMmSessionThreadProxy::SessionLaunch_u(MM_SESSION_TYPE sess_type)
{
    if (!s_pSessManager)
        s_pSessManager = new (std::nothrow) CMmClientSessionManager();
    CM_ASSERTE_RETURN_VOID(s_pSessManager);
    CMmClientSession* pSess = nullptr;
    s_pSessManager->AddSess(sess_type, this, pSess);
    m_pSess.store(pSess, std::memory_order_release);
}

void CMmSessionThreadProxy::SessionClose_u()
{
    CM_ASSERTE_RETURN_VOID(s_pSessManager);
    CMmClientSession* pSess = m_pSess.load(std::memory_order_acquire);
    CM_ASSERTE_RETURN_VOID(pSess);
    m_pSess.store(nullptr, std::memory_order_release);
    s_pSessManager->RemoveSess(pSess);
    if (s_pSessManager->GetSessionCount() == 0) {
        delete s_pSessManager;
        s_pSessManager = nullptr;
    }
}

CmResult CMmSessionThreadProxy::DoTask(ICmEvent* _pEvt, const CCmString& _t)
{
    if (!_pEvt) {
        CM_ERROR_TRACE("CMmSessionThreadProxy, DoTask, Null, " << _t << " this=" << static_cast<const void*>(this));
        return CM_ERROR_NULL_POINTER;
    }
    if (!m_pTaskThread) {
        CM_ERROR_TRACE("CMmSessionThreadProxy, DoTask, TaskThread: NULL, " << _t
                                                                         << " this=" << static_cast<const void*>(this));
        _pEvt->OnDestorySelf();
        return CM_ERROR_NULL_POINTER;
    }
    const CmResult rv = CmPostToThread(m_pTaskThread, _pEvt);
    if (rv != CM_OK)
        CM_ERROR_TRACE("CMmSessionThreadProxy, DoTask, " << _t << ", res: " << rv
                                                         << " this=" << static_cast<const void*>(this));
    return rv;
}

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
    const bool bHaveAddr = pszAddr != nullptr;
    CCmString addr(pszAddr ? pszAddr : "");
    CCmString ticket = CopyBytes(lpTicket, dwTicketLen);
    CCmString userInfo = CopyBytes(lpUserInfo, dwUserLen);
    CCmString random = CopyBytes(lpRandomNum, dwRandomNumLen);
    return DoTask(MakeCall(this,
                           [=](CMmClientSession* p) mutable -> CmResult {
                               char* pAddr = bHaveAddr ? &addr[0] : nullptr;
                               if (bIsBo)
                                   return p->JoinBoSession(pAddr, wPort, cEncryptType, BytesOf(ticket),
                                                           LengthOf(ticket), BytesOf(userInfo), LengthOf(userInfo),
                                                           bHost, wSequence, BytesOf(random), LengthOf(random),
                                                           dwMeetingKey, dwSiteID, dwConfID);
                               return p->JoinSession(pAddr, wPort, cEncryptType, BytesOf(ticket), LengthOf(ticket),
                                                     BytesOf(userInfo), LengthOf(userInfo), BytesOf(random),
                                                     LengthOf(random), dwMeetingKey, dwSiteID, dwConfID);
                           }),
                  CCmString(pszName));
}

CmResult CMmSessionThreadProxy::LeaveSession(CMmSID SessionID, DWORD dwReason)
{
    m_bLeaveFlag.store(TRUE, std::memory_order_release);
    CM_INFO_TRACE("CMmSessionThreadProxy::LeaveSession");
    return DoTask(MakeCall(this,
                           [=](CMmClientSession* p) {
                               p->LeaveSession(SessionID, dwReason);
                               return CM_OK;
                           }),
                  CCmString("LeaveSessEvent"));
}

CmResult CMmSessionThreadProxy::JoinChannel(CMmSID UserID, CMmSID ChannelID, BOOL bIsSrc)
{
    return DoTask(MakeCall(this,
                           [=](CMmClientSession* p) {
                               p->JoinChannel(UserID, ChannelID, bIsSrc);
                               return CM_OK;
                           }),
                  CCmString("JoinChannEvt"));
}

CmResult CMmSessionThreadProxy::LeaveChannel(CMmSID UserID, CMmSID ChannelID, DWORD dwReason)
{
    return DoTask(MakeCall(this,
                           [=](CMmClientSession* p) {
                               p->LeaveChannel(UserID, ChannelID, dwReason);
                               return CM_OK;
                           }),
                  CCmString("LeaveChannEvt"));
}

CmResult CMmSessionThreadProxy::SendData(CMmSID DestID, MM_SESSION_SEND_TYPE cSendType,
                                         MM_SESSION_FLOW_TYPE cFlowType, MM_SEESION_PRIORITY_TYPE cPriority,
                                         WORD wIndex, DWORD dwLength, BYTE* lpData, WORD wRVNFlag, WORD wEnergy)
{
    if (IsLeaving()) {
        CM_ERROR_TRACE("CMmSessionThreadProxy::SendData, Stopped");
        return CM_ERROR_FAILURE;
    }
    CCmString data = CopyBytes(lpData, dwLength);
    return DoTask(MakeCall(this,
                           [=](CMmClientSession* p) mutable {
                               p->SendData(DestID, cSendType, cFlowType, cPriority, wIndex, LengthOf(data),
                                           BytesOf(data), wRVNFlag, wEnergy);
                               return CM_OK;
                           }),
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
    CCmString data = CopyBytes(lpData, dwLength);
    return DoTask(MakeCall(this,
                           [=](CMmClientSession* p) mutable {
                               p->SendDataNew(DestID, cSendType, cFlowType, cPriority, wIndex, LengthOf(data),
                                              BytesOf(data), wRVNFlag, wEnergy, dwDataFlag);
                               return CM_OK;
                           }),
                  CCmString("SendDataEvt"));
}

// RTCP reports are taken and dropped, as by the session.
CmResult CMmSessionThreadProxy::SendRTCPData(CMmSID, WORD, MM_SESSION_TRAFFIC_TYPE, BOOL, BYTE*)
{
    return CM_OK;
}

CmResult CMmSessionThreadProxy::SendCommand(CMmSID ID, MM_SESSION_SEND_TYPE cSendType, DWORD dwLength, BYTE* lpData,
                                            WORD wNeedRecord)
{
    CCmString data = CopyBytes(lpData, dwLength);
    return DoTask(MakeCall(this,
                           [=](CMmClientSession* p) mutable {
                               p->SendCommand(ID, cSendType, LengthOf(data), BytesOf(data), wNeedRecord);
                               return CM_OK;
                           }),
                  CCmString("SendCommEvt"));
}

CmResult CMmSessionThreadProxy::SendPlayCommand(CMmSID ID, MM_SESSION_SEND_TYPE cSendType, DWORD dwLength,
                                                BYTE* lpData, WORD wNeedRecord)
{
    CCmString data = CopyBytes(lpData, dwLength);
    return DoTask(MakeCall(this,
                           [=](CMmClientSession* p) mutable {
                               p->SendPlayCommand(ID, cSendType, LengthOf(data), BytesOf(data), wNeedRecord);
                               return CM_OK;
                           }),
                  CCmString("SendPlayCommEvt"));
}

CmResult CMmSessionThreadProxy::SetQosParam(const MmQosControlPara& qos_param, const CMmSID& user_id)
{
    const MmQosControlPara para = qos_param;
    const CMmSID user = user_id;
    return DoTask(MakeCall(this,
                           [=](CMmClientSession* p) {
                               p->SetQosParam(para, user);
                               return CM_OK;
                           }),
                  CCmString("SetQosEvt"));
}

CmResult CMmSessionThreadProxy::ClearQosParam(DWORD flow_type, const CMmSID& user_id)
{
    const CMmSID user = user_id;
    return DoTask(MakeCall(this,
                           [=](CMmClientSession* p) {
                               p->ClearQosParam(flow_type, user);
                               return CM_OK;
                           }),
                  CCmString("ClearQosEvt"));
}

CmResult CMmSessionThreadProxy::SetQosOption(DWORD flow_type, DWORD opt_type, void* val_opt, DWORD val_buf_len)
{
    CCmString content = CopyBytes(val_opt, val_buf_len);
    return DoTask(MakeCall(this,
                           [=](CMmClientSession* p) mutable -> CmResult {
                               CM_ASSERTE_RETURN(!(content.empty()), CM_ERROR_FAILURE);
                               p->SetQosOption(flow_type, opt_type, BytesOf(content), LengthOf(content));
                               return CM_OK;
                           }),
                  CCmString("SetQosOpt"));
}

CmResult CMmSessionThreadProxy::ChangeRole(CMmSID UserID, DWORD dwRole)
{
    CM_INFO_TRACE("CMmSessionThreadProxy::ChangeRole");
    return DoTask(MakeCall(this,
                           [=](CMmClientSession* p) {
                               p->ChangeRole(UserID, dwRole);
                               return CM_OK;
                           }),
                  CCmString("ChangeRoleEvt"));
}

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
        dwLen = sizeof(DWORD);
        return CM_OK;
    case 11:
    case 16:
    case 18:
    case 19:
        dwLen = static_cast<DWORD>(std::strlen(static_cast<const char*>(pData))) + 1;
        return CM_OK;
    case 14:
    case 36:
        dwLen = 1;
        return CM_OK;
    default:
        CM_ERROR_TRACE("CMmSessionThreadProxy::GetOptValLen, Error, Opt: " << dwOptType);
        return CM_ERROR_FAILURE;
    }
}

CmResult CMmSessionThreadProxy::SetOpt(DWORD dwOptType, void* lpValue)
{
    if (!lpValue) {
        CM_WARNING_TRACE("CMmSessionThreadProxy::SetOpt, lpVal: 0, Opt: " << dwOptType
                                                                          << " this=" << static_cast<const void*>(this));
        return CM_ERROR_FAILURE;
    }
    if (dwOptType == 25) {
        StMmRevedInfo info = *static_cast<const StMmRevedInfo*>(lpValue);
        return DoTask(MakeCall(this,
                               [=](CMmClientSession* p) mutable {
                                   p->SetOpt(dwOptType, &info);
                                   return CM_OK;
                               }),
                      CCmString("SetOptEvt"));
    }
    // An option the session does not take would be dropped on its thread:
    // the caller hears of it now.
    DWORD dwLen = 0;
    if (GetOptValLen(dwOptType, lpValue, dwLen) != CM_OK)
        return CM_ERROR_FAILURE;
    CCmString value = CopyBytes(lpValue, dwLen);
    return DoTask(MakeCall(this,
                           [=](CMmClientSession* p) mutable -> CmResult {
                               CM_ASSERTE_RETURN(!(value.empty()), CM_ERROR_FAILURE);
                               p->SetOpt(dwOptType, &value[0]);
                               return CM_OK;
                           }),
                  CCmString("SetOptEvt"));
}

CmResult CMmSessionThreadProxy::GetOpt(DWORD dwOptType, void*& /*lpValue*/)
{
    CM_ERROR_TRACE("CMmSessionThreadProxy::GetOpt, Not Supported, Opt: " << dwOptType
                                                                         << " this=" << static_cast<const void*>(this));
    return CM_ERROR_FAILURE;
}

CmResult CMmSessionThreadProxy::RebuildDataTpt(const MmStRebuildInfo& rebuild_info)
{
    const MmStRebuildInfo info = rebuild_info;
    return DoTask(MakeCall(this,
                           [=](CMmClientSession* p) {
                               p->RebuildDataTpt(info);
                               return CM_OK;
                           }),
                  CCmString("RebuildTpt"));
}

void CMmSessionThreadProxy::Stop()
{
    m_bLeaveFlag.store(TRUE, std::memory_order_release);
    // The forward thread drops what callbacks come after this.
    if (!m_pForwardThread) {
        CM_ERROR_TRACE("CMmSessionThreadProxy, ForwardThread: Null");
    } else {
        const CmResult rv = CmPostToThread(m_pForwardThread, MakeControl(this, [](CMmSessionThreadProxy* p) {
                                               p->SessStoped_An();
                                               return CM_OK;
                                           }));
        if (rv != CM_OK)
            CM_ERROR_TRACE("CMmSessionThreadProxy, Post Event Failed: " << rv);
    }
    // Every call posted before has run, and no direct sink call is running,
    // when the close has.
    CmResult rv = CM_ERROR_NULL_POINTER;
    ICmEvent* pClose = MakeControl(this, [](CMmSessionThreadProxy* p) {
        p->SessionClose_u();
        return CM_OK;
    });
    ICmEventQueue* pQueue = m_pTaskThread ? m_pTaskThread->GetEventQueue() : nullptr;
    if (!pClose)
        rv = CM_ERROR_OUT_OF_MEMORY;
    else if (!pQueue)
        pClose->OnDestorySelf();
    else
        rv = pQueue->SendEvent(pClose);
    if (rv == CM_OK) {
        CM_INFO_TRACE("CMmSessionThreadProxy, Stoped" << " this=" << static_cast<const void*>(this));
        m_pSink.store(nullptr, std::memory_order_release);
    } else {
        CM_ERROR_TRACE("CMmSessionThreadProxy, Send Event Failed: " << rv);
    }
    if (m_bTypeHeld) {
        ReleaseType(m_sess_type);
        m_bTypeHeld = false;
    }
}

CmResult CMmSessionThreadProxy::GetTicketVersion(BYTE* strTicket, DWORD dwInLength, BYTE& version)
{
    return CMediaConfTicketFormat::GetVersion(reinterpret_cast<const char*>(strTicket), dwInLength, version);
}

CmResult CMmSessionThreadProxy::CreateIV(BYTE* lpRandomNum, DWORD dwLenRandomNum, DWORD dwConfID, DWORD dwSiteID,
                                         DWORD dwMeetingNumber, BYTE* pIV, DWORD& dwIVLength)
{
    return CNewMultMediaEncrypt::CreateIV(lpRandomNum, dwLenRandomNum, dwConfID, dwSiteID, dwMeetingNumber, pIV,
                                          dwIVLength);
}

void CMmSessionThreadProxy::SetServerType(int32_t lServerType)
{
    CM_INFO_TRACE("CMmSessionThreadProxy::SetServerType " << lServerType);
    DoTask(MakeCall(this,
                    [=](CMmClientSession* p) {
                        p->SetServerType(lServerType);
                        return CM_OK;
                    }),
           CCmString("SetServerTypeEvent"));
}

DWORD CMmSessionThreadProxy::GetServerVer()
{
    // Read at once, without waiting on the session's thread.
    CMmClientSession* pSess = GetActualSess_u();
    return pSess ? pSess->GetServerVer() : 0;
}

// The session's side.

bool CMmSessionThreadProxy::DropOnTask(const char* pszStem) const
{
    if (!IsLeaving())
        return false;
    CM_WARNING_TRACE("CMmSessionThreadProxy::" << pszStem << ", Leaved" << " this=" << static_cast<const void*>(this));
    return true;
}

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
    return pSink->GetUserInfo(pUserInfo, dwLength);
}

void CMmSessionThreadProxy::OnSessionJoin(CmResult cmResult, CmResult cmErrCode, CMmSID SessionID, CMmSID UserID)
{
    if (!DropOnTask("OnSessJoin"))
        PostUp(this, OnSessJoinArgs{cmResult, cmErrCode, SessionID, UserID}, "OnSessJoinEvt");
}

void CMmSessionThreadProxy::OnSessionLeave(CmResult cmReason, CmResult cmErrCode, CMmSID SessionID)
{
    if (!DropOnTask("OnSessLeave"))
        PostUp(this, OnSessLeaveArgs{cmReason, cmErrCode, SessionID}, "OnSessLeaveEvt");
}

void CMmSessionThreadProxy::OnRosterChanged(MM_SESSION_CHANGE_TYPE cType, const CMmRosterInfo* pRosterInfo,
                                            DWORD dwChangedNumber)
{
    if (!pRosterInfo || dwChangedNumber == 0) {
        CM_ERROR_TRACE("CMmSessionThreadProxy::OnRosterChanged, Error");
        return;
    }
    if (!DropOnTask("OnRosterChanged"))
        PostUp(this,
               OnRosterChangeArgs{cType, std::vector<CMmRosterInfo>(pRosterInfo, pRosterInfo + dwChangedNumber)},
               "OnRosterChangeEvt");
}

void CMmSessionThreadProxy::OnChannelJoinConfirm(CmResult cmResult, CMmSID ChannelID)
{
    if (!DropOnTask("OnJoinConfirm"))
        PostUp(this, OnChanNotifyArgs{cmResult, ChannelID, TRUE}, "OnChanJoinEvt");
}

void CMmSessionThreadProxy::OnChannelLeaveNotify(CmResult cmReason, CMmSID ChannelID)
{
    if (!DropOnTask("OnLeaveNotify"))
        PostUp(this, OnChanNotifyArgs{cmReason, ChannelID, FALSE}, "OnChanLeaveEvt");
}

void CMmSessionThreadProxy::OnChannelChanged(MM_SESSION_CHANGE_TYPE cType, CMmSID SessionID,
                                             CMmChannelInfo* pChannelInfo, DWORD dwChangedNumber)
{
    if (!pChannelInfo || dwChangedNumber == 0) {
        CM_ERROR_TRACE("CMmSessionThreadProxy::OnChannChanged, Error");
        return;
    }
    if (!DropOnTask("OnChannChanged"))
        PostUp(this,
               OnChannChangedArgs{SessionID, cType,
                                  std::vector<CMmChannelInfo>(pChannelInfo, pChannelInfo + dwChangedNumber)},
               "OnChannChangedEvt");
}

void CMmSessionThreadProxy::OnChannelSubscribe(CMmSID ChannelID, BOOL bUse)
{
    if (!DropOnTask("OnChannSub"))
        PostUp(this, OnChannSubArgs{ChannelID, bUse}, "OnChanSubEvt");
}

void CMmSessionThreadProxy::OnReceiveCommand(CMmSID ID, DWORD dwLength, BYTE* lpData)
{
    if (DropOnTask("OnRecvCommd") || !lpData)
        return;
    if (dwLength > 0 && lpData[0] == kDirectCommand) {
        if (IMmClientSessionSink* pSink = GetUpperSink())
            pSink->OnReceiveCommand(ID, dwLength, lpData);
        return;
    }
    PostUp(this, OnRecvCommArgs{ID, CopyBytes(lpData, dwLength)}, "OnRecvCmdEvt");
}

void CMmSessionThreadProxy::OnReceiveData(CMmSID SourceID, MM_SESSION_FLOW_TYPE cFlowType,
                                          MM_SEESION_PRIORITY_TYPE cPriority, WORD wIndex, DWORD dwLength,
                                          BYTE* lpData)
{
    if (DropOnTask("OnRecvData"))
        return;
    IMmClientSessionSink* pSink = GetUpperSink();
    if (!pSink) {
        CM_WARNING_TRACE("CMmSessionThreadProxy::OnReceiveData, m_pSink: Null"
                         << " this=" << static_cast<const void*>(this));
        return;
    }
    pSink->OnReceiveData(SourceID, cFlowType, cPriority, wIndex, dwLength, lpData);
}

void CMmSessionThreadProxy::OnReceiveVideoData(CMmSID ChannelID, CMmSID SourceID, MM_SESSION_FLOW_TYPE cFlowType,
                                               MM_SEESION_PRIORITY_TYPE cPriority, WORD wIndex, DWORD dwLength,
                                               BYTE* lpData, DWORD nTick)
{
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
        PostUp(this, OnSessStatusArgs{SessionID, dwSessionStatus}, "OnSessStatusEvt");
}

void CMmSessionThreadProxy::OnMcsEncryptInfo(MmSessionEncryptInfoEx* pEncryptInfo)
{
    CM_ASSERTE_RETURN_VOID(pEncryptInfo);
    if (!DropOnTask("OnMcsEncryptInfo"))
        PostUp(this, OnMcsEncryptInfoArgs{*pEncryptInfo}, "OnMcsEncryptInfoEvt");
}

void CMmSessionThreadProxy::OnPerfRept(const StPerfRept* pPerfRept)
{
    CM_ASSERTE_RETURN_VOID(pPerfRept);
    if (!DropOnTask("OnPerfRept"))
        PostUp(this, OnSessPerfReptArgs{*pPerfRept}, "OnPerfReptEvt");
}

void CMmSessionThreadProxy::OnBandwidthAdjust(StRecvStatus* pRecvStatus)
{
    CM_ASSERTE_RETURN_VOID(pRecvStatus);
    if (!DropOnTask("OnBandWidthAdjust"))
        PostUp(this, OnSessRecvStatusReptArgs{*pRecvStatus}, "OnRecvStatus");
}

void CMmSessionThreadProxy::OnNotifyDataTransptType(BYTE btBeUdp)
{
    if (!DropOnTask("OnNotifyTptType"))
        PostUp(this, OnSessNotifyTptTypeArgs{btBeUdp}, "NotifyTptType");
}

void CMmSessionThreadProxy::OnRebuildResult(CMmSID user_id, CmResult res)
{
    if (!DropOnTask("OnRebuildResult"))
        PostUp(this, OnRebuildResArgs{user_id, res}, "OnRebuildResult");
}

void CMmSessionThreadProxy::OnUplinkNetFeedBack(const UpLinkNetFeedBackInfo& uplink_net_info)
{
    if (!DropOnTask("OnUplinkNetFeedBack"))
        PostUp(this, OnUplinkFeedBackInfoArgs{uplink_net_info}, "OnUplinkNetFeedBack");
}

void CMmSessionThreadProxy::OnDownlinkStatusRept(const MmDownLinkNetStatusForSvc& net_status, BYTE adjust_status,
                                                 DWORD flowtype)
{
    if (!DropOnTask("OnDownlinkStatusRept"))
        PostUp(this, OnDownLinkStatusReportArgs{net_status, adjust_status, flowtype}, "OnDownlinkStatusRept");
}

void CMmSessionThreadProxy::OnDownLinkStatusEx(DWORD dwDelay, DWORD dwLossRate, DWORD flowtype)
{
    if (!DropOnTask("OnDwnLinkStatusEx"))
        PostUp(this, OnSessDownLinkStatusExArgs{dwDelay, dwLossRate, flowtype}, "OnDwnLinkStatusEx");
}

void CMmSessionThreadProxy::OnSendDataNew(DWORD flow_type)
{
    if (!DropOnTask("OnSendDataNew"))
        PostUp(this, OnSendArgs{flow_type}, "OnSendDataNew");
}

void CMmSessionThreadProxy::OnDataConnInfo(const MmStConnInfo& conninfo, DWORD flowtype)
{
    if (!DropOnTask("OnDataConnInfo"))
        PostUp(this, OnDataConnInfoArgs{conninfo, flowtype}, "OnDataConnInfo");
}

// The main-thread halves.

void CMmSessionThreadProxy::OnSessionJoin_m(CmResult cmResult, CmResult cmErrCode, CMmSID SessionID, CMmSID UserID)
{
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
    if (IMmClientSessionSink* pSink = SinkForMain("OnRosterChaned_m", "OnRosterChanged_m"))
        pSink->OnRosterChanged(cType, pRosterInfo, dwNums);
}

void CMmSessionThreadProxy::OnChannelRes_m(BOOL bJoined, CmResult res, CMmSID ChannelID)
{
    IMmClientSessionSink* pSink = SinkForMain("OnChannRes_m", "OnChannRes_m");
    if (!pSink)
        return;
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
    if (IsLeaving() && GetUpperSink()) {
        CM_ERROR_TRACE("CMmSessionThreadProxy::OnPerfRept_m, Leaved" << " this=" << static_cast<const void*>(this));
        return;
    }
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
    if (IMmClientSessionSink* pSink = SinkForMain("OnDataConnInfo_m", "OnDataConnInfo_m"))
        pSink->OnDataConnInfo(conninfo, flowtype);
}

} // namespace _NEWCS_

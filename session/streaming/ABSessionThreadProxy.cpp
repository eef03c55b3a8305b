// The streaming session's thread proxy and the events it moves calls and
// notices with.
#include "session/streaming/ABSessionThreadProxy.h"

#include <cstring>
#include <new>

#include "crypto/MediaConfTicketFormat.h"
#include "session/streaming/AudioJitterProber.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmString.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

namespace {

// The jitter reports among the streaming events, which carry a record.
bool IsJitterReport(int iEventType)
{
    return iEventType == 1 || iEventType == 2;
}

// The mode an Initialize accepts (0 plain HTTP, 2 HTTPS to the SSM server).
bool IsSupportedMode(BYTE bEncryption)
{
    return bEncryption == 0 || bEncryption == 2;
}

// Base of the calls towards the session, each of which holds its own
// reference to it.
class CSessionCallEvent : public ICmEvent
{
public:
    explicit CSessionCallEvent(IStreamingSessionInterface* pSession) : ICmEvent(0) { CM_ASSERTE(pSession); }
};

CCmString CopyBytes(const void* pData, DWORD dwLen)
{
    return pData ? CCmString(static_cast<const char*>(pData), dwLen) : CCmString();
}

LPBYTE BytesOf(CCmString& aText)
{
    return reinterpret_cast<LPBYTE>(&aText[0]);
}

class CEventInitialize : public CSessionCallEvent
{
public:
    CEventInitialize(IStreamingSessionInterface* pSession, LPBYTE lpFileName, DWORD dwFileNamelen,
                     LPBYTE lpRandomNum, DWORD dwRandomNumLen, DWORD dwMeetingKey, DWORD dwSiteID, DWORD dwConfID,
                     LPBYTE lpLocationID, DWORD dwLocationLen, BYTE bEncryption)
        : CSessionCallEvent(pSession), m_FileName(CopyBytes(lpFileName, dwFileNamelen)),
          m_RandomNum(CopyBytes(lpRandomNum, dwRandomNumLen)), m_dwMeetingKey(dwMeetingKey), m_dwSiteID(dwSiteID),
          m_dwConfID(dwConfID), m_LocationId(CopyBytes(lpLocationID, dwLocationLen)), m_bEncryption(bEncryption),
          m_pABSession(pSession)
    {
        CM_ASSERTE(lpFileName);
        CM_ASSERTE(lpRandomNum);
        CM_ASSERTE(lpLocationID);
    }

    CmResult OnEventFire() override
    {
        CM_ASSERTE_RETURN(m_pABSession, CM_ERROR_FAILURE);
        // Each copied string goes on, a missing one as an empty one.
        return m_pABSession->Initialize(BytesOf(m_FileName), static_cast<DWORD>(m_FileName.length()),
                                        BytesOf(m_RandomNum), static_cast<DWORD>(m_RandomNum.length()),
                                        m_dwMeetingKey, m_dwSiteID, m_dwConfID, BytesOf(m_LocationId),
                                        static_cast<DWORD>(m_LocationId.length()), m_bEncryption);
    }

private:
    CCmString m_FileName;
    CCmString m_RandomNum;
    DWORD m_dwMeetingKey;
    DWORD m_dwSiteID;
    DWORD m_dwConfID;
    CCmString m_LocationId;
    BYTE m_bEncryption;
    CCmComAutoPtr<IStreamingSessionInterface> m_pABSession;
};

class CEventJoinSession : public CSessionCallEvent
{
public:
    CEventJoinSession(IStreamingSessionInterface* pSession, const char* SSMSvrUrl, int iPort)
        : CSessionCallEvent(pSession), m_SSMSvrUrl(SSMSvrUrl), m_wPort(static_cast<int16_t>(iPort)),
          m_pABSession(pSession), m_bHaveUrl(SSMSvrUrl != nullptr)
    {
        CM_ASSERTE(SSMSvrUrl);
    }

    CmResult OnEventFire() override
    {
        CM_INFO_TRACE_THIS("CEventJoinSession::OnEventFire ABSession = " << m_pABSession.Get() << " URL = "
                                                                         << m_SSMSvrUrl << " wPort = " << m_wPort);
        CM_ASSERTE_RETURN(m_pABSession, CM_ERROR_FAILURE);
        // The port goes on sign-extended; the session keeps its low 16 bits.
        return m_pABSession->JoinSession(m_bHaveUrl ? &m_SSMSvrUrl[0] : nullptr, m_wPort);
    }

private:
    CCmString m_SSMSvrUrl;
    int16_t m_wPort;
    CCmComAutoPtr<IStreamingSessionInterface> m_pABSession;
    bool m_bHaveUrl;
};

class CEventLeaveSession : public CSessionCallEvent
{
public:
    explicit CEventLeaveSession(IStreamingSessionInterface* pSession)
        : CSessionCallEvent(pSession), m_pABSession(pSession)
    {
    }

    CmResult OnEventFire() override
    {
        CM_INFO_TRACE_THIS("CEventLeaveSession::OnEventFire ABSession = " << m_pABSession.Get());
        CM_ASSERTE_RETURN(m_pABSession, CM_ERROR_FAILURE);
        return m_pABSession->LeaveSession();
    }

private:
    CCmComAutoPtr<IStreamingSessionInterface> m_pABSession;
};

class CEventDestroy : public CSessionCallEvent
{
public:
    explicit CEventDestroy(IStreamingSessionInterface* pSession) : CSessionCallEvent(pSession), m_pABSession(pSession)
    {
    }

    // Dropping the reference here lets the session go on its own thread.
    CmResult OnEventFire() override
    {
        CM_INFO_TRACE_THIS("CEventDestroy::OnEventFire ABSession = " << m_pABSession.Get());
        m_pABSession = nullptr;
        return CM_OK;
    }

private:
    CCmComAutoPtr<IStreamingSessionInterface> m_pABSession;
};

class CEventRebuildDataTpt : public CSessionCallEvent
{
public:
    explicit CEventRebuildDataTpt(IStreamingSessionInterface* pSession)
        : CSessionCallEvent(pSession), m_pABSession(pSession)
    {
    }

    CmResult OnEventFire() override
    {
        CM_INFO_TRACE_THIS("CEventRebuildDataTpt::OnEventFire ABSession = " << m_pABSession.Get());
        CM_ASSERTE_RETURN(m_pABSession, CM_ERROR_FAILURE);
        return m_pABSession->RebuildDataTpt();
    }

private:
    CCmComAutoPtr<IStreamingSessionInterface> m_pABSession;
};

class ABSetOptEvent : public CSessionCallEvent
{
public:
    ABSetOptEvent(IStreamingSessionInterface* pSession, DWORD dwOptType, const void* lpValue)
        : CSessionCallEvent(pSession), m_pABSession(pSession), m_dwOptType(dwOptType)
    {
        DWORD dwLen = 0;
        if (CABSessionThreadProxy::GetOptLen(dwOptType, lpValue, dwLen) == CM_OK && lpValue)
            m_pData.append(static_cast<const char*>(lpValue), dwLen);
    }

    CmResult OnEventFire() override
    {
        if (m_pData.empty()) {
            CM_ERROR_TRACE_THIS("ABSetOptEvent, Null Value");
            return CM_ERROR_FAILURE;
        }
        CM_INFO_TRACE_THIS("ABSetOptEvent, OptType: " << m_dwOptType);
        CM_ASSERTE_RETURN(m_pABSession, CM_ERROR_FAILURE);
        m_pABSession->SetOpt(m_dwOptType, &m_pData[0]);
        return CM_OK;
    }

private:
    CCmComAutoPtr<IStreamingSessionInterface> m_pABSession;
    DWORD m_dwOptType;
    CCmString m_pData;
};

// Base of the notices towards the host, each of which holds the proxy.
class CNoticeEvent : public ICmEvent
{
public:
    explicit CNoticeEvent(CABSessionThreadProxy* pSink) : ICmEvent(0) { CM_ASSERTE(pSink); }
};

class CEventOnJoinSession : public CNoticeEvent
{
public:
    CEventOnJoinSession(CABSessionThreadProxy* pSink, int iResultCode)
        : CNoticeEvent(pSink), m_ResultCode(iResultCode), m_pSink(pSink)
    {
    }

    CmResult OnEventFire() override
    {
        CM_INFO_TRACE_THIS("CEventOnJoinSession::OnEventFire sink = " << m_pSink.Get()
                                                                 << " iResult = " << m_ResultCode);
        if (m_pSink.Get())
            m_pSink->OnJoinSession_M(m_ResultCode);
        return CM_OK;
    }

private:
    int m_ResultCode;
    CCmComAutoPtr<CABSessionThreadProxy> m_pSink;
};

class CEventOnLeaveSession : public CNoticeEvent
{
public:
    CEventOnLeaveSession(CABSessionThreadProxy* pSink, int iReason)
        : CNoticeEvent(pSink), m_Reason(iReason), m_pSink(pSink)
    {
    }

    CmResult OnEventFire() override
    {
        CM_INFO_TRACE_THIS("CEventOnLeaveSession::OnEventFire sink = " << m_pSink.Get()
                                                                  << " iReason = " << m_Reason);
        if (m_pSink.Get())
            m_pSink->OnLeaveSession_M(m_Reason);
        return CM_OK;
    }

private:
    int m_Reason;
    CCmComAutoPtr<CABSessionThreadProxy> m_pSink;
};

class CEventOnSessionStatus : public CNoticeEvent
{
public:
    CEventOnSessionStatus(CABSessionThreadProxy* pSink, int iStatus)
        : CNoticeEvent(pSink), m_Status(iStatus), m_pSink(pSink)
    {
    }

    CmResult OnEventFire() override
    {
        CM_INFO_TRACE_THIS("CEventOnSessionStatus::OnEventFire sink = " << m_pSink.Get()
                                                                   << " Status = " << m_Status);
        if (m_pSink.Get())
            m_pSink->OnSessionStatus_M(m_Status);
        return CM_OK;
    }

private:
    int m_Status;
    CCmComAutoPtr<CABSessionThreadProxy> m_pSink;
};

class CEventOnConnectionIndication : public CNoticeEvent
{
public:
    CEventOnConnectionIndication(CABSessionThreadProxy* pSink, int iConnectionType)
        : CNoticeEvent(pSink), m_ConnectionType(iConnectionType), m_pSink(pSink)
    {
    }

    CmResult OnEventFire() override
    {
        CM_INFO_TRACE_THIS("CEventOnConnectionIndication::OnEventFire sink = " << m_pSink.Get()
                                                                          << " Connection Type = " << m_ConnectionType);
        if (m_pSink.Get())
            m_pSink->OnConnectionIndication_M(m_ConnectionType);
        return CM_OK;
    }

private:
    int m_ConnectionType;
    CCmComAutoPtr<CABSessionThreadProxy> m_pSink;
};

// Carries its own copy of a jitter report; any other event goes without a value.
class OnEventNotifyEvt : public CNoticeEvent
{
public:
    OnEventNotifyEvt(CABSessionThreadProxy* pSink, int iEventType, void* EventVal)
        : CNoticeEvent(pSink), m_pSink(pSink), m_EventType(iEventType)
    {
        if (IsJitterReport(iEventType) && EventVal)
            m_EventValue.reset(new (std::nothrow) CJitterStatusInfo(*static_cast<CJitterStatusInfo*>(EventVal)));
    }

    CmResult OnEventFire() override
    {
        if (m_pSink.Get())
            m_pSink->OnStreamingEventNotify_m(m_EventType, m_EventValue.get());
        return CM_OK;
    }

private:
    CCmComAutoPtr<CABSessionThreadProxy> m_pSink;
    int m_EventType;
    std::unique_ptr<CJitterStatusInfo> m_EventValue;
};

} // namespace

CABSessionThreadProxy::CABSessionThreadProxy(ACmThread* aOwnerThread, IStreamingSessionInterface* aSession,
                                             IStreamingSessionSink* aSink)
    : m_pABSession(aSession), m_pABSessionSink(aSink), m_pOwnerThread(aOwnerThread), m_pMainThread(nullptr),
      m_bLeaveTag(FALSE), m_bDestroyed(FALSE)
{
    CM_INFO_TRACE_THIS("CABSessionThreadProxy::CABSessionThreadProxy OwnerThread = "
                       << static_cast<void*>(aOwnerThread) << " Session = " << static_cast<void*>(aSession)
                       << " Sink = " << static_cast<void*>(aSink));
    CM_ASSERTE(m_pABSession);
    CM_ASSERTE(m_pABSessionSink);
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    CM_ASSERTE_RETURN_VOID(pManager);
    m_pMainThread = pManager->GetThread(CCmThreadManager::TT_CURRENT);
    CM_ASSERTE(m_pMainThread);
    CM_ASSERTE(m_pMainThread == pManager->GetThread(CCmThreadManager::TT_MAIN));
}

CABSessionThreadProxy::~CABSessionThreadProxy()
{
    CM_INFO_TRACE_THIS("CABSessionThreadProxy::~CABSessionThreadProxy");
}

bool CABSessionThreadProxy::IsSplit() const
{
    return m_pOwnerThread != m_pMainThread;
}

void CABSessionThreadProxy::CheckMainThread()
{
    // Without a thread manager there is no thread to compare with.
    if (CCmThreadManager::Instance())
        CM_ASSERTE(m_pMainThread == CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_CURRENT));
}

CmResult CABSessionThreadProxy::PostToOwner(ICmEvent* aEvent, bool bSend)
{
    if (!aEvent)
        return CM_ERROR_OUT_OF_MEMORY;
    if (!m_pOwnerThread) {
        aEvent->OnDestorySelf();
        CM_ASSERTE(m_pOwnerThread);
        return CM_ERROR_FAILURE;
    }
    ICmEventQueue* pEq = m_pOwnerThread->GetEventQueue();
    if (!pEq) {
        aEvent->OnDestorySelf();
        CM_ASSERTE(pEq);
        return CM_ERROR_FAILURE;
    }
    return bSend ? pEq->SendEvent(aEvent) : pEq->PostEvent(aEvent, ICmEventQueue::EPRIORITY_NORMAL);
}

CmResult CABSessionThreadProxy::PostToMain(ICmEvent* aEvent)
{
    if (!aEvent)
        return CM_ERROR_OUT_OF_MEMORY;
    if (!m_pMainThread) {
        aEvent->OnDestorySelf();
        CM_ASSERTE(m_pMainThread);
        return CM_ERROR_FAILURE;
    }
    ICmEventQueue* pEq = m_pMainThread->GetEventQueue();
    if (!pEq) {
        aEvent->OnDestorySelf();
        CM_ASSERTE(pEq);
        return CM_ERROR_FAILURE;
    }
    return pEq->PostEvent(aEvent, ICmEventQueue::EPRIORITY_NORMAL);
}

int CABSessionThreadProxy::Initialize(LPBYTE lpFileName, DWORD dwFileNamelen, LPBYTE lpRandomNum,
                                      DWORD dwRandomNumLen, DWORD dwMeetingKey, DWORD dwSiteID, DWORD dwConfID,
                                      LPBYTE lpLocationID, DWORD dwLocationLen, BYTE bEncryption)
{
    m_bLeaveTag = FALSE;
    CheckMainThread();
    // Split as well: a call without a session would be posted only to fail there.
    CM_ASSERTE_RETURN(m_pABSession, CM_ERROR_FAILURE);
    if (!IsSplit()) {
        return m_pABSession->Initialize(lpFileName, dwFileNamelen, lpRandomNum, dwRandomNumLen, dwMeetingKey,
                                        dwSiteID, dwConfID, lpLocationID, dwLocationLen, bEncryption);
    }
    const CmResult rv = PostToOwner(new (std::nothrow) CEventInitialize(
                                        m_pABSession.Get(), lpFileName, dwFileNamelen, lpRandomNum, dwRandomNumLen,
                                        dwMeetingKey, dwSiteID, dwConfID, lpLocationID, dwLocationLen, bEncryption),
                                    false);
    // What the arguments alone decide, the session will answer: say it now.
    if (rv == CM_OK && (!lpFileName || dwFileNamelen == 0 || !IsSupportedMode(bEncryption)))
        return CM_ERROR_FAILURE;
    return rv;
}

int CABSessionThreadProxy::JoinSession(char* pszAppSvrIP, int iPort)
{
    CM_INFO_TRACE_THIS("CABSessionThreadProxy::JoinSession URL = " << (pszAppSvrIP ? pszAppSvrIP : "(null)")
                                                                   << " Port = " << iPort);
    CM_ASSERTE_RETURN(m_pABSession, CM_ERROR_FAILURE);
    if (!IsSplit()) {
        return m_pABSession->JoinSession(pszAppSvrIP, iPort);
    }
    return PostToOwner(new (std::nothrow) CEventJoinSession(m_pABSession.Get(), pszAppSvrIP, iPort), false);
}

int CABSessionThreadProxy::LeaveSession()
{
    CM_INFO_TRACE_THIS("CABSessionThreadProxy::LeaveSession");
    m_bLeaveTag = TRUE;
    CM_ASSERTE_RETURN(m_pABSession, CM_ERROR_FAILURE);
    if (!IsSplit()) {
        return m_pABSession->LeaveSession();
    }
    PostToOwner(new (std::nothrow) CEventLeaveSession(m_pABSession.Get()), true);
    return CM_OK;
}

CmResult CABSessionThreadProxy::GetOptLen(DWORD dwOptType, const void* lpValue, DWORD& dwLen)
{
    if (dwOptType <= 1) {
        dwLen = (lpValue ? static_cast<DWORD>(std::strlen(static_cast<const char*>(lpValue))) : 0) + 1;
        return CM_OK;
    }
    if (dwOptType <= 6) {
        dwLen = sizeof(DWORD);
        return CM_OK;
    }
    CM_INFO_TRACE("Unknown Opt: " << dwOptType);
    return CM_ERROR_FAILURE;
}

CmResult CABSessionThreadProxy::SetOpt(DWORD dwOptType, void* lpValue)
{
    CM_ASSERTE_RETURN(lpValue, CM_ERROR_FAILURE);
    IStreamingSessionInterface* pSess = m_pABSession.Get();
    CM_ASSERTE_RETURN(pSess, CM_ERROR_NULL_POINTER);
    if (!IsSplit())
        return pSess->SetOpt(dwOptType, lpValue);
    // An unknown option would never reach the session: refused here, as the
    // session refuses it.
    DWORD dwLen = 0;
    if (GetOptLen(dwOptType, lpValue, dwLen) != CM_OK)
        return CM_ERROR_FAILURE;
    return PostToOwner(new (std::nothrow) ABSetOptEvent(pSess, dwOptType, lpValue), false);
}

CmResult CABSessionThreadProxy::GetOpt(DWORD /*dwOptType*/, void*& /*lpValue*/)
{
    CM_ERROR_TRACE_THIS("CABSessionThreadProxy::GetOpt, Not Supported");
    return CM_ERROR_FAILURE;
}

int CABSessionThreadProxy::StreamingEvent(int /*iEventType*/, void* /*pParam*/)
{
    CM_ASSERTE(FALSE);
    return CM_ERROR_FAILURE;
}

int CABSessionThreadProxy::Destroy()
{
    CM_INFO_TRACE_THIS("CABSessionThreadProxy::Destroy");
    // The session's end may drop the last other reference to this proxy.
    CCmComAutoPtr<CABSessionThreadProxy> pKeep(this);
    m_bLeaveTag = TRUE;
    m_bDestroyed = TRUE;
    if (!IsSplit()) {
        m_pABSession = nullptr;
    } else {
        ICmEvent* pEvent = new (std::nothrow) CEventDestroy(m_pABSession.Get());
        m_pABSession = nullptr;
        // Without a thread or queue to send it to: refused (the event,
        // deleted, takes the session with it). A sent event's result is
        // not the caller's.
        const bool bQueue = m_pOwnerThread && m_pOwnerThread->GetEventQueue();
        PostToOwner(pEvent, true);
        if (!bQueue)
            return CM_ERROR_FAILURE;
    }
    // Waits out a data call the session's thread may still be making.
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_DataLock);
    return CM_OK;
}

int CABSessionThreadProxy::RequireServerData(BOOL /*aNeed*/)
{
    return CM_OK;
}

int CABSessionThreadProxy::RebuildDataTpt()
{
    IStreamingSessionInterface* pSess = m_pABSession.Get();
    CM_ASSERTE_RETURN(pSess, CM_ERROR_NULL_POINTER);
    if (!IsSplit())
        return pSess->RebuildDataTpt();
    return PostToOwner(new (std::nothrow) CEventRebuildDataTpt(pSess), false);
}

CmResult CABSessionThreadProxy::GetTicketVersion(LPBYTE strTicket, DWORD dwInLength, BYTE& version)
{
    return CMediaConfTicketFormat::GetVersion(reinterpret_cast<const char*>(strTicket), dwInLength, version);
}

int CABSessionThreadProxy::OnJoinSession(int iResultCode)
{
    CM_INFO_TRACE_THIS("CABSessionThreadProxy::OnJoinSession iResult = " << iResultCode);
    if (!IsSplit()) {
        IStreamingSessionSink* pSink = DirectSink();
        return pSink ? pSink->OnJoinSession(iResultCode) : CM_ERROR_FAILURE;
    }
    if (m_bLeaveTag) {
        CM_WARNING_TRACE_THIS("CABSessionThreadProxy::OnJoinSession, Leaved");
        return -1;
    }
    return PostToMain(new (std::nothrow) CEventOnJoinSession(this, iResultCode));
}

int CABSessionThreadProxy::OnLeaveSession(int iReason)
{
    CM_INFO_TRACE_THIS("CABSessionThreadProxy::OnLeaveSession iReason = " << iReason);
    if (!IsSplit()) {
        IStreamingSessionSink* pSink = DirectSink();
        return pSink ? pSink->OnLeaveSession(iReason) : CM_ERROR_FAILURE;
    }
    return PostToMain(new (std::nothrow) CEventOnLeaveSession(this, iReason));
}

int CABSessionThreadProxy::OnSessionStatus(int iStatus)
{
    CM_INFO_TRACE_THIS("CABSessionThreadProxy::OnSessionStatus istatus = " << iStatus);
    if (!IsSplit()) {
        IStreamingSessionSink* pSink = DirectSink();
        return pSink ? pSink->OnSessionStatus(iStatus) : CM_ERROR_FAILURE;
    }
    if (m_bLeaveTag) {
        CM_WARNING_TRACE_THIS("CABSessionThreadProxy::OnSessStatus, Leaved");
        return -1;
    }
    return PostToMain(new (std::nothrow) CEventOnSessionStatus(this, iStatus));
}

int CABSessionThreadProxy::OnDataIndication(LPBYTE lpData, DWORD dwLength)
{
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_DataLock);
    if (m_bLeaveTag) {
        CM_WARNING_TRACE_THIS("CABSessionThreadProxy::OnDataIndication, Leaved");
        return -1;
    }
    CM_ASSERTE_RETURN(m_pABSessionSink, CM_ERROR_FAILURE);
    return m_pABSessionSink->OnDataIndication(lpData, dwLength);
}

int CABSessionThreadProxy::OnConnectionIndication(int iConnectionType)
{
    CM_INFO_TRACE_THIS("CABSessionThreadProxy, Connection type = " << iConnectionType);
    if (!IsSplit()) {
        IStreamingSessionSink* pSink = DirectSink();
        return pSink ? pSink->OnConnectionIndication(iConnectionType) : CM_ERROR_FAILURE;
    }
    if (m_bLeaveTag) {
        CM_WARNING_TRACE_THIS("CABSessionThreadProxy::OnConnInc, Leaved");
        return -1;
    }
    return PostToMain(new (std::nothrow) CEventOnConnectionIndication(this, iConnectionType));
}

int CABSessionThreadProxy::OnStreamingEventNotify(int iEventType, void* EventVal)
{
    CM_INFO_TRACE_THIS("OnStreamingEventNotify, iEventType = " << iEventType);
    if (!IsSplit()) {
        IStreamingSessionSink* pSink = DirectSink();
        return pSink ? pSink->OnStreamingEventNotify(iEventType, EventVal) : CM_ERROR_FAILURE;
    }
    if (m_bLeaveTag) {
        CM_WARNING_TRACE_THIS("OnStreamingEventNotify, Leaved");
        return -1;
    }
    return PostToMain(new (std::nothrow) OnEventNotifyEvt(this, iEventType, EventVal));
}

void CABSessionThreadProxy::OnDataPathSwitched(BYTE /*btOrientated*/)
{
    CM_ASSERTE(FALSE);
}

IStreamingSessionSink* CABSessionThreadProxy::DirectSink() const
{
    if (m_bDestroyed)
        return nullptr;
    CM_ASSERTE(m_pABSessionSink);
    return m_pABSessionSink;
}

bool CABSessionThreadProxy::SinkRefused(const char* pszName, int& nResult) const
{
    if (m_bDestroyed) {
        CM_INFO_TRACE_THIS("CABSessionThreadProxy::" << pszName << ", Destroyed");
        nResult = -1;
        return true;
    }
    if (!m_pABSessionSink) {
        CM_ASSERTE(m_pABSessionSink);
        nResult = CM_ERROR_NULL_POINTER;
        return true;
    }
    return false;
}

int CABSessionThreadProxy::OnJoinSession_M(int iResultCode)
{
    int nResult = 0;
    if (SinkRefused("OnJoinSess_M", nResult))
        return nResult;
    if (m_bLeaveTag) {
        CM_WARNING_TRACE_THIS("CABSessionThreadProxy::OnJoinSess_M, Leaved");
        return -1;
    }
    return m_pABSessionSink->OnJoinSession(iResultCode);
}

int CABSessionThreadProxy::OnLeaveSession_M(int iReason)
{
    int nResult = 0;
    if (SinkRefused("OnLeaveSession_M", nResult))
        return nResult;
    return m_pABSessionSink->OnLeaveSession(iReason);
}

int CABSessionThreadProxy::OnSessionStatus_M(int iStatus)
{
    int nResult = 0;
    if (SinkRefused("OnSessStatus_M", nResult))
        return nResult;
    if (m_bLeaveTag) {
        CM_ERROR_TRACE_THIS("OCABSessionThreadProxy::OnSessStatus_M, Leaved");
        return -1;
    }
    return m_pABSessionSink->OnSessionStatus(iStatus);
}

int CABSessionThreadProxy::OnConnectionIndication_M(int iConnectionType)
{
    int nResult = 0;
    if (SinkRefused("OnConnInc_M", nResult))
        return nResult;
    if (m_bLeaveTag) {
        CM_WARNING_TRACE_THIS("CABSessionThreadProxy::OnConnInc_M, Leaved");
        return -1;
    }
    return m_pABSessionSink->OnConnectionIndication(iConnectionType);
}

void CABSessionThreadProxy::OnStreamingEventNotify_m(int iEventType, void* EventVal)
{
    int nResult = 0;
    if (SinkRefused("OnStreamEventNotify_m", nResult))
        return;
    if (m_bLeaveTag) {
        CM_WARNING_TRACE_THIS("OnStreamEventNotify_m, Leaved");
        return;
    }
    m_pABSessionSink->OnStreamingEventNotify(iEventType, EventVal);
}

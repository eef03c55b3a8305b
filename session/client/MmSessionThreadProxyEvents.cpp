// The thread proxy's events: what each copies when it is made and what it
// does where it fires.
#include "session/client/MmSessionThreadProxyEvents.h"

#include <new>

#include "session/client/MmClientSession.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

namespace {

// These codes only label an event; nothing here branches on them, and what runs is settled by the
// virtual OnEventFire. A code does not name one class either: CloseSessEvent and
// ClossSessEvtAnother both carry 10002, so a test of the type alone cannot tell the close from the
// forward thread's stop mark.
constexpr ICmEvent::EVENT_TYPE kStartSess = 10001;
constexpr ICmEvent::EVENT_TYPE kCloseSess = 10002;
constexpr ICmEvent::EVENT_TYPE kJoinSess = 10003;
constexpr ICmEvent::EVENT_TYPE kLeaveSess = 10004;
constexpr ICmEvent::EVENT_TYPE kJoinChann = 10005;
constexpr ICmEvent::EVENT_TYPE kLeaveChann = 10006;
constexpr ICmEvent::EVENT_TYPE kSendData = 10007;
constexpr ICmEvent::EVENT_TYPE kSendCommand = 10008;
constexpr ICmEvent::EVENT_TYPE kChangeRole = 10009;
constexpr ICmEvent::EVENT_TYPE kSetOpt = 10010;
constexpr ICmEvent::EVENT_TYPE kRebuild = 10011;
// This belongs to a call, yet its number lies among the callbacks' codes, between 10117 and 10119.
// A test that takes 10100 to 10119 for callbacks would catch it too.
constexpr ICmEvent::EVENT_TYPE kSetServerType = 10118;
// Shared by four events: the three QoS calls and SetRevedInfoOpt. Picking events by this code
// picks all four kinds at once.
constexpr ICmEvent::EVENT_TYPE kUntyped = 0;

// A callback keeps its code on both legs: the event made with bForward TRUE and the copy made from
// it carry the same number, so the type does not tell on which thread the event is meant to fire.
constexpr ICmEvent::EVENT_TYPE kOnSessJoin = 10100;
constexpr ICmEvent::EVENT_TYPE kOnSessLeave = 10101;
constexpr ICmEvent::EVENT_TYPE kOnRosterChange = 10102;
constexpr ICmEvent::EVENT_TYPE kOnChanNotify = 10103;
constexpr ICmEvent::EVENT_TYPE kOnChannSub = 10104;
constexpr ICmEvent::EVENT_TYPE kOnChannChanged = 10105;
constexpr ICmEvent::EVENT_TYPE kOnRecvComm = 10106;
constexpr ICmEvent::EVENT_TYPE kOnSessStatus = 10107;
constexpr ICmEvent::EVENT_TYPE kOnPerfRept = 10109;
constexpr ICmEvent::EVENT_TYPE kOnNotifyTptType = 10110;
constexpr ICmEvent::EVENT_TYPE kOnRecvStatusRept = 10111;
constexpr ICmEvent::EVENT_TYPE kOnDownLinkStatusEx = 10113;
// The rebuild result and the uplink feedback share their code.
constexpr ICmEvent::EVENT_TYPE kOnRebuildRes = 10114;
constexpr ICmEvent::EVENT_TYPE kOnUplinkFeedBack = 10114;
constexpr ICmEvent::EVENT_TYPE kOnDownLinkStatusReport = 10115;
constexpr ICmEvent::EVENT_TYPE kOnSend = 10116;
constexpr ICmEvent::EVENT_TYPE kOnDataConnInfo = 10117;
constexpr ICmEvent::EVENT_TYPE kOnMcsEncryptInfo = 10119;

// The session's methods take a plain BYTE pointer, so the string comes in by non-const reference
// and the result points straight into it. It holds only while the event lives and the string is
// left unchanged. An empty string gives null, which goes with the 0 that LengthOf returns for it,
// so "no data" always looks the same to the session.
BYTE* BytesOf(CCmString& aText)
{
    return aText.empty() ? nullptr : reinterpret_cast<BYTE*>(&aText[0]);
}

// Taking the length from the string itself, not from a count kept beside it, means that pointer
// and length cannot disagree. The cast narrows to a DWORD, which loses nothing for strings made by
// MmCopyBytes, since their length came in as one.
DWORD LengthOf(const CCmString& aText)
{
    return static_cast<DWORD>(aText.length());
}

// An owned array of dwNums copies of pFrom's elements, each by assignment;
// none when there is nothing to copy or no memory for it.
template <class Info>
std::unique_ptr<Info[]> CopyArray(const Info* pFrom, DWORD& dwNums)
{
    // dwNums is both input and result. The nothrow form turns a lack of memory into a null
    // pointer, so that case and "nothing to copy" are handled by the one test below.
    std::unique_ptr<Info[]> pTo(pFrom && dwNums ? new (std::nothrow) Info[dwNums] : nullptr);
    if (!pTo) {
        // The caller's count must fall with the pointer. A null pFrom with dwNums 3 ends as null
        // and 0; if the 3 stayed, the receiver would walk three elements that do not exist.
        dwNums = 0;
        return pTo;
    }
    // Elements are assigned one by one and not copied as raw memory, so an Info with its own
    // assignment operator keeps control of how its members are duplicated.
    for (DWORD i = 0; i < dwNums; ++i)
        pTo[i] = pFrom[i];
    // On this path dwNums is unchanged and equals the number of elements in the array.
    return pTo;
}

// What every callback event does once its proxy is known: on the main
// thread it delivers, on the forward thread it passes a copy on unless the
// proxy has stopped there.
template <class Deliver, class MakeCopy>
CmResult FireCallback(CMmSessionThreadProxy* pProxy, BOOL bForward, const void* pEvent, const char* pszStopText,
                      const char* pszMainName, Deliver aDeliver, MakeCopy aMakeCopy)
{
    // The delivery leg. The lambdas capture the event's this and are run before this function
    // returns, so the members they reach are still there. The stop mark is not asked on this leg:
    // a copy that was already handed to DoMain is delivered by this branch even if the proxy has
    // been marked in between.
    if (!bForward) {
        aDeliver();
        return CM_OK;
    }
    // The forward leg. ClossSessEvtAnother marks the proxy on this same thread through
    // SessStoped_An, so a callback that fires after it ends here. Such a callback is dropped, not
    // kept for later: the trace line and the failure code are all that is left of it.
    if (pProxy->IsStoped_An()) {
        // The address traced as this= is the event's, not the proxy's, so it cannot be used to
        // match lines that belong to one session.
        CM_WARNING_TRACE(pszStopText << " this=" << pEvent);
        return CM_ERROR_FAILURE;
    }
    // The copy is made only after the stop check, so a dropped callback costs no allocation. It is
    // a new event built with bForward FALSE, which makes its own firing take the first branch; the
    // relay therefore ends after one hop.
    pProxy->DoMain(aMakeCopy(), CCmString(pszMainName));
    return CM_OK;
}

} // namespace

CCmString MmCopyBytes(const void* pData, DWORD dwLen)
{
    // The constructor that takes a length is what keeps inner NUL bytes. The four bytes 41 00 42
    // 00 give a string of length 4, while one built from the pointer alone would stop after the
    // first byte. A null pointer with length 10 and a real pointer with length 0 both give the
    // empty string, which the events later treat as having no data.
    return pData && dwLen ? CCmString(static_cast<const char*>(pData), dwLen) : CCmString();
}

// Control.

StartSessEvent::StartSessEvent(CMmSessionThreadProxy* pProxy, MM_SESSION_TYPE sess_type)
    : ICmEvent(kStartSess), m_pProxy(pProxy), m_sess_type(sess_type)
{
}

StartSessEvent::~StartSessEvent() = default;

// The proxy is used without a check, so it must be non-null and alive for as long as this event
// waits in the queue. CM_OK says that the launch was called, not how it went.
CmResult StartSessEvent::OnEventFire()
{
    m_pProxy->SessionLaunch_u(m_sess_type);
    return CM_OK;
}

CloseSessEvent::CloseSessEvent(CMmSessionThreadProxy* pProxy) : ICmEvent(kCloseSess), m_pProxy(pProxy) {}

CloseSessEvent::~CloseSessEvent() = default;

// Calls queued before the close run first, because the queue keeps its order. As with the start,
// the plain pointer is used unchecked.
CmResult CloseSessEvent::OnEventFire()
{
    m_pProxy->SessionClose_u();
    return CM_OK;
}

ClossSessEvtAnother::ClossSessEvtAnother(CMmSessionThreadProxy* pProxy) : ICmEvent(kCloseSess), m_pProxy(pProxy) {}

ClossSessEvtAnother::~ClossSessEvtAnother() = default;

// Fires on the forward thread. Callbacks queued there ahead of it still pass to the main thread,
// and those fired later meet the IsStoped_An test in FireCallback. If it ran earlier than the last
// callbacks the host should hear, those would be lost.
CmResult ClossSessEvtAnother::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    m_pProxy->SessStoped_An();
    return CM_OK;
}

// Calls.

JoinSessEvent::JoinSessEvent(CMmSessionThreadProxy* pProxy, const CCmString& KdtAddr, WORD wPort,
                             MM_SESSION_ENCRYPTION_TYPE EncryptType, const CCmString& Ticket,
                             const CCmString& UserInfo, const CCmString& RandomNum, DWORD dwMeetingKey,
                             DWORD dwSiteId, DWORD dwConfId, BOOL bIsBo, BOOL bIsHost, WORD wSeqence, BOOL bHaveAddr)
    : ICmEvent(kJoinSess)
    , m_pProxy(pProxy)
    , m_KdtAddr(KdtAddr)
    , m_wPort(wPort)
    , m_EncryptType(EncryptType)
    , m_Ticket(Ticket)
    , m_UserInfo(UserInfo)
    , m_RandomNum(RandomNum)
    , m_dwMeetingKey(dwMeetingKey)
    , m_dwSiteId(dwSiteId)
    , m_dwConfId(dwConfId)
    , m_bIsBo(bIsBo)
    , m_bIsHost(bIsHost)
    , m_wSeqence(wSeqence)
    , m_bHaveAddr(bHaveAddr)
{
}

JoinSessEvent::~JoinSessEvent() = default;

// The one call whose event returns the session's own result; the others return CM_OK once the
// session has been called. The pointers given to the join lead into this event's strings and are
// good only while the event exists.
CmResult JoinSessEvent::OnEventFire()
{
    // The session is looked up when the event fires and not when it is made, since the queue lies
    // between the two and the proxy may have no session by then. The counted link keeps the proxy
    // alive, not the session, so this test is needed in each call event.
    CMmClientSession* _p = m_pProxy->GetActualSess_u();
    CM_ASSERTE_RETURN(_p, CM_ERROR_NULL_POINTER);
    // The flag, not the text, decides whether there is an address. BytesOf would give null for an
    // empty string and so mix up "no address given" with "an empty address given"; here only the
    // first becomes null.
    char* pAddr = m_bHaveAddr ? &m_KdtAddr[0] : nullptr;
    // JoinBoSession takes the host flag and the sequence number between the user information and
    // the random number. The plain join has no place for them, so m_bIsHost and m_wSeqence go
    // unused when m_bIsBo is FALSE.
    if (m_bIsBo)
        return _p->JoinBoSession(pAddr, m_wPort, m_EncryptType, BytesOf(m_Ticket), LengthOf(m_Ticket),
                                 BytesOf(m_UserInfo), LengthOf(m_UserInfo), m_bIsHost, m_wSeqence,
                                 BytesOf(m_RandomNum), LengthOf(m_RandomNum), m_dwMeetingKey, m_dwSiteId, m_dwConfId);
    return _p->JoinSession(pAddr, m_wPort, m_EncryptType, BytesOf(m_Ticket), LengthOf(m_Ticket), BytesOf(m_UserInfo),
                           LengthOf(m_UserInfo), BytesOf(m_RandomNum), LengthOf(m_RandomNum), m_dwMeetingKey,
                           m_dwSiteId, m_dwConfId);
}

LeaveSessEvent::LeaveSessEvent(CMmSessionThreadProxy* pProxy, CMmSID SessId, DWORD dwRea)
    : ICmEvent(kLeaveSess), m_pProxy(pProxy), m_SessId(SessId), m_dwRea(dwRea)
{
}

LeaveSessEvent::~LeaveSessEvent() = default;

// CM_OK means that there was a session and that it was told to leave. It says nothing about how
// the leaving went.
CmResult LeaveSessEvent::OnEventFire()
{
    CMmClientSession* _p = m_pProxy->GetActualSess_u();
    CM_ASSERTE_RETURN(_p, CM_ERROR_NULL_POINTER);
    _p->LeaveSession(m_SessId, m_dwRea);
    return CM_OK;
}

JoinChannEvent::JoinChannEvent(CMmSessionThreadProxy* pProxy, CMmSID UserId, CMmSID ChannelId, BOOL bIsSourc)
    : ICmEvent(kJoinChann), m_pProxy(pProxy), m_UserId(UserId), m_ChannelId(ChannelId), m_bIsSourc(bIsSourc)
{
}

JoinChannEvent::~JoinChannEvent() = default;

CmResult JoinChannEvent::OnEventFire()
{
    CMmClientSession* _p = m_pProxy->GetActualSess_u();
    CM_ASSERTE_RETURN(_p, CM_ERROR_NULL_POINTER);
    // User and channel are both CMmSID, so swapping them would compile without a word. The
    // constructor, the members and this call all keep the user first.
    _p->JoinChannel(m_UserId, m_ChannelId, m_bIsSourc);
    return CM_OK;
}

LeaveChannEvent::LeaveChannEvent(CMmSessionThreadProxy* pProxy, CMmSID UserId, CMmSID ChannelId, DWORD dwRea)
    : ICmEvent(kLeaveChann), m_pProxy(pProxy), m_UserId(UserId), m_ChannelId(ChannelId), m_dwRea(dwRea)
{
}

LeaveChannEvent::~LeaveChannEvent() = default;

CmResult LeaveChannEvent::OnEventFire()
{
    CMmClientSession* _p = m_pProxy->GetActualSess_u();
    CM_ASSERTE_RETURN(_p, CM_ERROR_NULL_POINTER);
    // The same order as for joining, user before channel, with the reason code passed on as it was
    // given.
    _p->LeaveChannel(m_UserId, m_ChannelId, m_dwRea);
    return CM_OK;
}

// The bytes are copied here, so the caller may reuse its buffer once the constructor returns.
// dwLength is not stored: a null lpData with dwLength 100 becomes an empty string and is later
// sent as length 0 with a null pointer, not as 100 bytes.
SendDataEvent::SendDataEvent(CMmSessionThreadProxy* pProxy, CMmSID DestId, MM_SESSION_SEND_TYPE SendType,
                             MM_SESSION_FLOW_TYPE FlowType, MM_SEESION_PRIORITY_TYPE Priority, WORD wIndex,
                             DWORD dwLength, const BYTE* lpData, WORD wNeedRecord, WORD wEnergy, BOOL is_old,
                             DWORD data_flag)
    : ICmEvent(kSendData)
    , m_pProxy(pProxy)
    , m_DestId(DestId)
    , m_SendType(SendType)
    , m_FlowType(FlowType)
    , m_Priority(Priority)
    , m_wIndex(wIndex)
    , m_Data(MmCopyBytes(lpData, dwLength))
    , m_wNeedRecord(wNeedRecord)
    , m_wEnergy(wEnergy)
    , m_is_old(is_old)
    , m_data_flag(data_flag)
{
}

SendDataEvent::~SendDataEvent() = default;

CmResult SendDataEvent::OnEventFire()
{
    CMmClientSession* _p = m_pProxy->GetActualSess_u();
    CM_ASSERTE_RETURN(_p, CM_ERROR_NULL_POINTER);
    // The two methods take the same arguments except that SendDataNew has the data flag at the
    // end. With m_is_old set, m_data_flag is carried by the event but reaches nobody.
    if (m_is_old)
        _p->SendData(m_DestId, m_SendType, m_FlowType, m_Priority, m_wIndex, LengthOf(m_Data), BytesOf(m_Data),
                     m_wNeedRecord, m_wEnergy);
    else
        _p->SendDataNew(m_DestId, m_SendType, m_FlowType, m_Priority, m_wIndex, LengthOf(m_Data), BytesOf(m_Data),
                        m_wNeedRecord, m_wEnergy, m_data_flag);
    return CM_OK;
}

SendCommandEvent::SendCommandEvent(CMmSessionThreadProxy* pProxy, CMmSID Id, MM_SESSION_SEND_TYPE SendType,
                                   DWORD dwLength, const BYTE* lpData, WORD wRvnFlag, BOOL bIsPlayCmd)
    : ICmEvent(kSendCommand)
    , m_pProxy(pProxy)
    , m_Id(Id)
    , m_SendType(SendType)
    , m_Data(MmCopyBytes(lpData, dwLength))
    , m_wRvnFlag(wRvnFlag)
    , m_bIsPlayCmd(bIsPlayCmd)
{
}

SendCommandEvent::~SendCommandEvent() = default;

// Length comes before pointer here and in the data sends, while the joins and SetQosOption take
// the pointer first. An empty command is passed on as 0 and null and is not refused.
CmResult SendCommandEvent::OnEventFire()
{
    CMmClientSession* _p = m_pProxy->GetActualSess_u();
    CM_ASSERTE_RETURN(_p, CM_ERROR_NULL_POINTER);
    // The flag selects only the method; destination, send type, data and m_wRvnFlag are the same
    // for both. Play commands and ordinary ones share this class and its code, so only this member
    // tells them apart.
    if (m_bIsPlayCmd)
        _p->SendPlayCommand(m_Id, m_SendType, LengthOf(m_Data), BytesOf(m_Data), m_wRvnFlag);
    else
        _p->SendCommand(m_Id, m_SendType, LengthOf(m_Data), BytesOf(m_Data), m_wRvnFlag);
    return CM_OK;
}

ChangeRoleEvent::ChangeRoleEvent(CMmSessionThreadProxy* pProxy, CMmSID UserId, DWORD dwRole)
    : ICmEvent(kChangeRole), m_pProxy(pProxy), m_UserId(UserId), m_dwRole(dwRole)
{
}

ChangeRoleEvent::~ChangeRoleEvent() = default;

// The new role takes effect when the task thread gets to this event, not when the host makes the
// call.
CmResult ChangeRoleEvent::OnEventFire()
{
    CMmClientSession* _p = m_pProxy->GetActualSess_u();
    CM_ASSERTE_RETURN(_p, CM_ERROR_NULL_POINTER);
    _p->ChangeRole(m_UserId, m_dwRole);
    return CM_OK;
}

SetOptEvent::SetOptEvent(CMmSessionThreadProxy* pProxy, DWORD dwOptType, const void* pValue)
    : ICmEvent(kSetOpt), m_pProxy(pProxy), m_dwOptType(dwOptType)
{
    DWORD dwLen = 0;
    // The option type decides how many bytes pValue points to. If GetOptValLen answers 4, just
    // four bytes are copied. If it refuses the option, m_pData stays empty; a constructor has no
    // result to return, so the refusal shows only when the event fires.
    if (CMmSessionThreadProxy::GetOptValLen(dwOptType, pValue, dwLen) == CM_OK)
        m_pData = MmCopyBytes(pValue, dwLen);
}

SetOptEvent::~SetOptEvent() = default;

CmResult SetOptEvent::OnEventFire()
{
    CMmClientSession* _p = m_pProxy->GetActualSess_u();
    CM_ASSERTE_RETURN(_p, CM_ERROR_NULL_POINTER);
    // SetOpt is given a pointer without a length and so cannot notice that nothing was copied. A
    // refused option, a null value and a length of 0 all leave the string empty and have to end
    // here.
    CM_ASSERTE_RETURN(!(m_pData.empty()), CM_ERROR_FAILURE);
    // The pointer leads to the event's copy, not to the caller's value, which may be gone by the
    // time this runs.
    _p->SetOpt(m_dwOptType, &m_pData[0]);
    return CM_OK;
}

RebuildEvent::RebuildEvent(CMmSessionThreadProxy* pProxy, const MmStRebuildInfo& rebuild_info)
    : ICmEvent(kRebuild), m_pProxy(pProxy), m_rebuild_info(rebuild_info)
{
}

RebuildEvent::~RebuildEvent() = default;

CmResult RebuildEvent::OnEventFire()
{
    CMmClientSession* _p = m_pProxy->GetActualSess_u();
    CM_ASSERTE_RETURN(_p, CM_ERROR_NULL_POINTER);
    // The session gets the event's own copy of the rebuild information, so changes the caller
    // makes to its structure after posting are not seen.
    _p->RebuildDataTpt(m_rebuild_info);
    return CM_OK;
}

SetServerTypeEvent::SetServerTypeEvent(CMmSessionThreadProxy* pProxy, DWORD lServerType)
    : ICmEvent(kSetServerType), m_pProxy(pProxy), m_lServerType(lServerType)
{
}

SetServerTypeEvent::~SetServerTypeEvent() = default;

CmResult SetServerTypeEvent::OnEventFire()
{
    CMmClientSession* _p = m_pProxy->GetActualSess_u();
    CM_ASSERTE_RETURN(_p, CM_ERROR_NULL_POINTER);
    // The type is held as a DWORD but the session takes a signed number. Values up to 0x7FFFFFFF
    // arrive unchanged, while 0xFFFFFFFF arrives as -1.
    _p->SetServerType(static_cast<int32_t>(m_lServerType));
    return CM_OK;
}

ClearQosParaEvent::ClearQosParaEvent(CMmSessionThreadProxy* pProxy, DWORD dwFlowType, const CMmSID& UserId)
    : ICmEvent(kUntyped), m_pProxy(pProxy), m_dwFlowType(dwFlowType), m_UserId(UserId)
{
}

ClearQosParaEvent::~ClearQosParaEvent() = default;

CmResult ClearQosParaEvent::OnEventFire()
{
    CMmClientSession* _p = m_pProxy->GetActualSess_u();
    CM_ASSERTE_RETURN(_p, CM_ERROR_NULL_POINTER);
    // The flow type and the user go together as the key of what is cleared; both were copied when
    // the event was made.
    _p->ClearQosParam(m_dwFlowType, m_UserId);
    return CM_OK;
}

SetQosParamEvent::SetQosParamEvent(CMmSessionThreadProxy* pProxy, const MmQosControlPara& QosParam,
                                   const CMmSID& UserId)
    : ICmEvent(kUntyped), m_pProxy(pProxy), m_QosParam(QosParam), m_UserId(UserId)
{
}

SetQosParamEvent::~SetQosParamEvent() = default;

CmResult SetQosParamEvent::OnEventFire()
{
    CMmClientSession* _p = m_pProxy->GetActualSess_u();
    CM_ASSERTE_RETURN(_p, CM_ERROR_NULL_POINTER);
    // Parameters and user are handed over from the event's members. A pointer inside the
    // parameters was copied as a pointer, so what it names must still exist when this fires.
    _p->SetQosParam(m_QosParam, m_UserId);
    return CM_OK;
}

SetQosOptionEvent::SetQosOptionEvent(CMmSessionThreadProxy* pProxy, DWORD dwFlowType, DWORD dwOptType,
                                     const void* opt_content, DWORD dwLength)
    : ICmEvent(kUntyped)
    , m_pProxy(pProxy)
    , m_dwFlowType(dwFlowType)
    , m_dwOptType(dwOptType)
    , m_opt_content(MmCopyBytes(opt_content, dwLength))
{
}

SetQosOptionEvent::~SetQosOptionEvent() = default;

CmResult SetQosOptionEvent::OnEventFire()
{
    CMmClientSession* _p = m_pProxy->GetActualSess_u();
    CM_ASSERTE_RETURN(_p, CM_ERROR_NULL_POINTER);
    // Empty content is an error here, unlike in SendDataEvent, which passes an empty payload on. A
    // null opt_content or a dwLength of 0 therefore shows up as CM_ERROR_FAILURE on the task
    // thread and not where the host made the call.
    CM_ASSERTE_RETURN(!(m_opt_content.empty()), CM_ERROR_FAILURE);
    _p->SetQosOption(m_dwFlowType, m_dwOptType, BytesOf(m_opt_content), LengthOf(m_opt_content));
    return CM_OK;
}

SetRevedInfoOpt::SetRevedInfoOpt(CMmSessionThreadProxy* pProxy, DWORD dwOptType, const StMmRevedInfo& stRevedInfo)
    : ICmEvent(kUntyped), m_pProxy(pProxy), m_dwOptType(dwOptType), m_stRevedInfo(stRevedInfo)
{
}

SetRevedInfoOpt::~SetRevedInfoOpt() = default;

CmResult SetRevedInfoOpt::OnEventFire()
{
    CMmClientSession* _p = m_pProxy->GetActualSess_u();
    CM_ASSERTE_RETURN(_p, CM_ERROR_NULL_POINTER);
    // Goes through the same SetOpt as SetOptEvent. Since the structure is held by its own type,
    // there is no length to look up and no empty copy to guard against.
    _p->SetOpt(m_dwOptType, &m_stRevedInfo);
    return CM_OK;
}

// Callbacks.

OnSessJoinEvent::OnSessJoinEvent(CMmSessionThreadProxy* pProxy, BOOL bForward, CmResult Result, CmResult ErrCode,
                                 CMmSID SessId, CMmSID UserId)
    : ICmEvent(kOnSessJoin)
    , m_pProxy(pProxy)
    , m_bForward(bForward)
    , m_Result(Result)
    , m_ErrCode(ErrCode)
    , m_SessId(SessId)
    , m_UserId(UserId)
{
}

OnSessJoinEvent::~OnSessJoinEvent() = default;

// The link is tested before FireCallback because neither of its branches checks the proxy: one
// calls a method through the link, the other asks the raw pointer for the stop mark. The other
// callbacks keep to the same order.
CmResult OnSessJoinEvent::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    return FireCallback(
        m_pProxy.Get(), m_bForward, this, "OnSessJoinEvent::OnEventFire, Another Thread, Stoped", "OnSessJoinEvt",
        [this] { m_pProxy->OnSessionJoin_m(m_Result, m_ErrCode, m_SessId, m_UserId); },
        [this] {
            // FALSE is what makes the copy deliver. With TRUE it would be sent to DoMain again
            // from the main thread and OnSessionJoin_m would never be reached. The result and the
            // error code share a type, as do the two ids, so the compiler would not notice a swap.
            return new (std::nothrow)
                OnSessJoinEvent(m_pProxy.Get(), FALSE, m_Result, m_ErrCode, m_SessId, m_UserId);
        });
}

OnSessLeaveEvent::OnSessLeaveEvent(CMmSessionThreadProxy* pProxy, BOOL bForward, CmResult Result, CmResult ErrCode,
                                   CMmSID SessId)
    : ICmEvent(kOnSessLeave), m_pProxy(pProxy), m_bForward(bForward), m_Result(Result), m_ErrCode(ErrCode),
      m_SessId(SessId)
{
}

OnSessLeaveEvent::~OnSessLeaveEvent() = default;

CmResult OnSessLeaveEvent::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    // The texts say OnSessLeaveEvt while the class is OnSessLeaveEvent. Several callbacks differ
    // like this, so a search through traces must use the text given here and not the class name.
    return FireCallback(
        m_pProxy.Get(), m_bForward, this, "OnSessLeaveEvt::OnEventFire, Another Thread, Stoped", "OnSessLeaveEvt",
        [this] { m_pProxy->OnSessionLeave_m(m_Result, m_ErrCode, m_SessId); },
        [this] { return new (std::nothrow) OnSessLeaveEvent(m_pProxy.Get(), FALSE, m_Result, m_ErrCode, m_SessId); });
}

OnRosterChangeEvent::OnRosterChangeEvent(CMmSessionThreadProxy* pProxy, BOOL bForward,
                                         MM_SESSION_CHANGE_TYPE ChangeType, const CMmRosterInfo* pRosterInfo,
                                         DWORD dwNums)
    : ICmEvent(kOnRosterChange), m_pProxy(pProxy), m_bForward(bForward), m_ChangeType(ChangeType), m_dwNums(dwNums)
{
    // The copy is made in the body for a reason. Members are initialised in the order they are
    // declared, and m_pRosterInfo stands before m_dwNums; in the initialiser list CopyArray would
    // read the count before it was set, and the later initialisation would undo a count it had
    // lowered to 0.
    m_pRosterInfo = CopyArray(pRosterInfo, m_dwNums);
}

OnRosterChangeEvent::~OnRosterChangeEvent() = default;

CmResult OnRosterChangeEvent::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    return FireCallback(
        m_pProxy.Get(), m_bForward, this, "OnRosterChanned::OnEventFire, Another Thread, Stoped", "OnRosterChannedEvt",
        [this] { m_pProxy->OnRosterChanged_m(m_ChangeType, m_pRosterInfo.get(), m_dwNums); },
        [this] {
            // The array is duplicated a second time, so the new event does not depend on this one
            // staying alive. The count passed is the one CopyArray settled: if the first copy
            // ended as null and 0, the second does too, and the change is still delivered with no
            // entries.
            return new (std::nothrow)
                OnRosterChangeEvent(m_pProxy.Get(), FALSE, m_ChangeType, m_pRosterInfo.get(), m_dwNums);
        });
}

OnChanNotifyEvent::OnChanNotifyEvent(CMmSessionThreadProxy* pProxy, BOOL bForward, CmResult Reason,
                                     CMmSID ChannelId, BOOL bJoined)
    : ICmEvent(kOnChanNotify), m_pProxy(pProxy), m_bForward(bForward), m_Reason(Reason), m_ChannelId(ChannelId),
      m_bJoined(bJoined)
{
}

OnChanNotifyEvent::~OnChanNotifyEvent() = default;

CmResult OnChanNotifyEvent::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    // One event reports both joining and leaving a channel, told apart by m_bJoined.
    // OnChannelRes_m takes that flag first, whereas this event's constructor takes it last.
    return FireCallback(
        m_pProxy.Get(), m_bForward, this, "OnChannNotify::OnEventFire, Another Thread, Stoped", "OnChanNotifyEvent",
        [this] { m_pProxy->OnChannelRes_m(m_bJoined, m_Reason, m_ChannelId); },
        [this] {
            return new (std::nothrow) OnChanNotifyEvent(m_pProxy.Get(), FALSE, m_Reason, m_ChannelId, m_bJoined);
        });
}

OnChannSubEvt::OnChannSubEvt(CMmSessionThreadProxy* pProxy, BOOL bForward, CMmSID ChannelId, BOOL bUsed)
    : ICmEvent(kOnChannSub), m_pProxy(pProxy), m_bForward(bForward), m_ChannelId(ChannelId), m_bUsed(bUsed)
{
}

OnChannSubEvt::~OnChannSubEvt() = default;

CmResult OnChannSubEvt::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    // Carries just the channel and whether it is used; both are plain values, so the second event
    // needs nothing from this one.
    return FireCallback(
        m_pProxy.Get(), m_bForward, this, "OnChannSub::OnEventFire, Another Thread, Stoped", "OnChannSubEvt",
        [this] { m_pProxy->OnChannelSubscribe_m(m_ChannelId, m_bUsed); },
        [this] { return new (std::nothrow) OnChannSubEvt(m_pProxy.Get(), FALSE, m_ChannelId, m_bUsed); });
}

OnChannChangedEvent::OnChannChangedEvent(CMmSessionThreadProxy* pProxy, BOOL bForward, CMmSID SessionId,
                                         MM_SESSION_CHANGE_TYPE ChangeType, const CMmChannelInfo* pChannInfo,
                                         DWORD dwNums)
    : ICmEvent(kOnChannChanged), m_pProxy(pProxy), m_bForward(bForward), m_SessionId(SessionId),
      m_ChangeType(ChangeType), m_dwNums(dwNums)
{
    // Filled in the body and not in the initialiser list for the same reason as the roster:
    // m_pChannInfo is declared before the count that CopyArray reads and may set to 0.
    m_pChannInfo = CopyArray(pChannInfo, m_dwNums);
}

OnChannChangedEvent::~OnChannChangedEvent() = default;

CmResult OnChannChangedEvent::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    // OnChannelChanged_m takes the change type before the session id, the reverse of this event's
    // constructor. The array pointer it gets belongs to the event and is good only during the
    // call.
    return FireCallback(
        m_pProxy.Get(), m_bForward, this, "OnChannChanged::OnEventFire, Another Thread, Stoped", "OnChannChangedEvt",
        [this] { m_pProxy->OnChannelChanged_m(m_ChangeType, m_SessionId, m_pChannInfo.get(), m_dwNums); },
        [this] {
            return new (std::nothrow)
                OnChannChangedEvent(m_pProxy.Get(), FALSE, m_SessionId, m_ChangeType, m_pChannInfo.get(), m_dwNums);
        });
}

OnRecvCommEvent::OnRecvCommEvent(CMmSessionThreadProxy* pProxy, BOOL bForward, CMmSID Id, DWORD dwLength,
                                 const BYTE* lpData)
    : ICmEvent(kOnRecvComm), m_pProxy(pProxy), m_bForward(bForward), m_Id(Id), m_CmdData(MmCopyBytes(lpData, dwLength))
{
}

OnRecvCommEvent::~OnRecvCommEvent() = default;

CmResult OnRecvCommEvent::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    return FireCallback(
        m_pProxy.Get(), m_bForward, this, "OnRecvCmd::OnEventFire, Another Thread, Stoped", "OnRecvCmdEvt",
        [this] { m_pProxy->OnReceiveCommand_m(m_Id, LengthOf(m_CmdData), BytesOf(m_CmdData)); },
        [this] {
            // An empty command survives the hop unchanged: LengthOf gives 0 and BytesOf null, and
            // MmCopyBytes makes an empty string of them again. Any other command is copied byte
            // for byte, NUL bytes included.
            return new (std::nothrow)
                OnRecvCommEvent(m_pProxy.Get(), FALSE, m_Id, LengthOf(m_CmdData), BytesOf(m_CmdData));
        });
}

OnSessStatusEvent::OnSessStatusEvent(CMmSessionThreadProxy* pProxy, BOOL bForward, CMmSID SessId,
                                     DWORD dwSessStatus)
    : ICmEvent(kOnSessStatus), m_pProxy(pProxy), m_bForward(bForward), m_SessId(SessId), m_dwSessStatus(dwSessStatus)
{
}

OnSessStatusEvent::~OnSessStatusEvent() = default;

CmResult OnSessStatusEvent::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    // The status is passed through as a bare number; no value is singled out or held back on
    // either leg.
    return FireCallback(
        m_pProxy.Get(), m_bForward, this, "OnSessStatus::OnEventFire, Another Thread, Stoped", "OnSessStatus",
        [this] { m_pProxy->OnSessionStatus_m(m_SessId, m_dwSessStatus); },
        [this] { return new (std::nothrow) OnSessStatusEvent(m_pProxy.Get(), FALSE, m_SessId, m_dwSessStatus); });
}

OnSessPerfRept::OnSessPerfRept(CMmSessionThreadProxy* pProxy, BOOL bForward, const StPerfRept& stPerfRept)
    : ICmEvent(kOnPerfRept), m_pProxy(pProxy), m_bForward(bForward), m_stPerfRept(stPerfRept)
{
}

OnSessPerfRept::~OnSessPerfRept() = default;

CmResult OnSessPerfRept::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    // The proxy gets the address of the member, so a receiver that wants the report after the call
    // has to copy it.
    return FireCallback(
        m_pProxy.Get(), m_bForward, this, "OnSessPerfRept::OnEventFire, Another Thread, Stoped", "OnPerfReptEvt",
        [this] { m_pProxy->OnPerfRept_m(&m_stPerfRept); },
        [this] { return new (std::nothrow) OnSessPerfRept(m_pProxy.Get(), FALSE, m_stPerfRept); });
}

OnSessNotifyTptType::OnSessNotifyTptType(CMmSessionThreadProxy* pProxy, BOOL bForward, BYTE btTptType)
    : ICmEvent(kOnNotifyTptType), m_pProxy(pProxy), m_bForward(bForward), m_btTptType(btTptType)
{
}

OnSessNotifyTptType::~OnSessNotifyTptType() = default;

CmResult OnSessNotifyTptType::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    return FireCallback(
        m_pProxy.Get(), m_bForward, this, "OnSessNotifyType::OnEventFire, Another Thread, Stoped", "OnNotifyTypeEvt",
        [this] { m_pProxy->OnNotifyDataTransptType_m(m_btTptType); },
        [this] { return new (std::nothrow) OnSessNotifyTptType(m_pProxy.Get(), FALSE, m_btTptType); });
}

OnSessRecvStatusRept::OnSessRecvStatusRept(CMmSessionThreadProxy* pProxy, BOOL bForward,
                                           const StRecvStatus& stRecvStatus)
    : ICmEvent(kOnRecvStatusRept), m_pProxy(pProxy), m_bForward(bForward), m_stRecvStatus(stRecvStatus)
{
}

OnSessRecvStatusRept::~OnSessRecvStatusRept() = default;

CmResult OnSessRecvStatusRept::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    // The receive status is delivered through OnBandwidthAdjust_m, a name that does not resemble
    // the event's. The structure lives in the event, and the pointer to it ends with the event.
    return FireCallback(
        m_pProxy.Get(), m_bForward, this, "OnRecvStatusRept::OnEventFire, Another Thread, Stoped", "OnRecvStatsEvt",
        [this] { m_pProxy->OnBandwidthAdjust_m(&m_stRecvStatus); },
        [this] { return new (std::nothrow) OnSessRecvStatusRept(m_pProxy.Get(), FALSE, m_stRecvStatus); });
}

OnSessDownLinkStatusEx::OnSessDownLinkStatusEx(CMmSessionThreadProxy* pProxy, BOOL bForward, DWORD dwDelay,
                                               DWORD dwLossRate, DWORD flowtype)
    : ICmEvent(kOnDownLinkStatusEx), m_pProxy(pProxy), m_bForward(bForward), m_dwDelay(dwDelay),
      m_dwLossRate(dwLossRate), m_flowtype(flowtype)
{
}

OnSessDownLinkStatusEx::~OnSessDownLinkStatusEx() = default;

CmResult OnSessDownLinkStatusEx::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    // Delay, loss rate and flow type are all DWORD, so their order must be kept by hand in the
    // constructor, in this call and in the copy below.
    return FireCallback(
        m_pProxy.Get(), m_bForward, this, "OnSessDownLinkStatusEx::OnEventFire, Another Thread, Stoped",
        "OnDownLinkStatusEvtEx", [this] { m_pProxy->OnDownLinkStatusEx_m(m_dwDelay, m_dwLossRate, m_flowtype); },
        [this] {
            return new (std::nothrow)
                OnSessDownLinkStatusEx(m_pProxy.Get(), FALSE, m_dwDelay, m_dwLossRate, m_flowtype);
        });
}

OnRebuildResEvt::OnRebuildResEvt(CMmSessionThreadProxy* pProxy, BOOL bForward, CMmSID user_id, CmResult res)
    : ICmEvent(kOnRebuildRes), m_pProxy(pProxy), m_bForward(bForward), m_user_id(user_id), m_res(res)
{
}

OnRebuildResEvt::~OnRebuildResEvt() = default;

CmResult OnRebuildResEvt::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    // This event carries the same code, 10114, as the uplink feedback, so traces and the name
    // passed to DoMain are what tell the two apart.
    return FireCallback(
        m_pProxy.Get(), m_bForward, this, "OnRebuildResEvt::OnEventFire, Stoped", "OnRebuildResEvt",
        [this] { m_pProxy->OnRebuildResult_m(m_user_id, m_res); },
        [this] { return new (std::nothrow) OnRebuildResEvt(m_pProxy.Get(), FALSE, m_user_id, m_res); });
}

OnUplinkFeedBackInfoEvt::OnUplinkFeedBackInfoEvt(CMmSessionThreadProxy* pProxy, BOOL bForward,
                                                 const UpLinkNetFeedBackInfo& uplink_feedback_info)
    : ICmEvent(kOnUplinkFeedBack), m_pProxy(pProxy), m_bForward(bForward), m_uplink_feedback_info(uplink_feedback_info)
{
}

OnUplinkFeedBackInfoEvt::~OnUplinkFeedBackInfoEvt() = default;

CmResult OnUplinkFeedBackInfoEvt::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    // The information goes to the proxy by reference into this event, not as a copy, so it must
    // not be kept beyond the call.
    return FireCallback(
        m_pProxy.Get(), m_bForward, this, "OnUplinkFeedBackInfoEvt::OnEventFire, Stoped", "OnUplinkNetFeedBack",
        [this] { m_pProxy->OnUplinkNetFeedBack_m(m_uplink_feedback_info); },
        [this] { return new (std::nothrow) OnUplinkFeedBackInfoEvt(m_pProxy.Get(), FALSE, m_uplink_feedback_info); });
}

OnDownLinkStatusReportEvt::OnDownLinkStatusReportEvt(CMmSessionThreadProxy* pProxy, BOOL bForward,
                                                     const MmDownLinkNetStatusForSvc& net_status_rept,
                                                     BYTE adjust_status, DWORD flowtype)
    : ICmEvent(kOnDownLinkStatusReport), m_pProxy(pProxy), m_bForward(bForward), m_net_status_rept(net_status_rept),
      m_adjust_status(adjust_status), m_flowtype(flowtype)
{
}

OnDownLinkStatusReportEvt::~OnDownLinkStatusReportEvt() = default;

CmResult OnDownLinkStatusReportEvt::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    return FireCallback(
        m_pProxy.Get(), m_bForward, this, "OnDownLinkStatusReport::OnEventFire, Another Thread, Stoped",
        "OnDownLinkNetStatusRept",
        [this] { m_pProxy->OnDownlinkStatusRept_m(m_net_status_rept, m_adjust_status, m_flowtype); },
        [this] {
            // The whole report structure is copied again for the main thread, along with the
            // adjust status and flow type that belong to it.
            return new (std::nothrow)
                OnDownLinkStatusReportEvt(m_pProxy.Get(), FALSE, m_net_status_rept, m_adjust_status, m_flowtype);
        });
}

OnSendEvent::OnSendEvent(CMmSessionThreadProxy* pProxy, BOOL bForward, DWORD flow_type)
    : ICmEvent(kOnSend), m_pProxy(pProxy), m_bForward(bForward), m_flow_type(flow_type)
{
}

OnSendEvent::~OnSendEvent() = default;

CmResult OnSendEvent::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    // Delivered through OnSendDataNew_m with only the flow type; nothing says which data was sent
    // or how much.
    return FireCallback(
        m_pProxy.Get(), m_bForward, this, "OnSendEvent::OnEventFire, Another Thread, Stoped", "OnSendEvent",
        [this] { m_pProxy->OnSendDataNew_m(m_flow_type); },
        [this] { return new (std::nothrow) OnSendEvent(m_pProxy.Get(), FALSE, m_flow_type); });
}

OnDataConnInfoEvent::OnDataConnInfoEvent(CMmSessionThreadProxy* pProxy, BOOL bForward, const MmStConnInfo& conninfo,
                                         DWORD flowtype)
    : ICmEvent(kOnDataConnInfo), m_pProxy(pProxy), m_bForward(bForward), m_conninfo(conninfo), m_flowtype(flowtype)
{
}

OnDataConnInfoEvent::~OnDataConnInfoEvent() = default;

CmResult OnDataConnInfoEvent::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    // The connection information is copied twice in all, once from the caller and once for the
    // main thread, so neither leg reads the caller's structure later.
    return FireCallback(
        m_pProxy.Get(), m_bForward, this, "OnDataConnInfoEvent::OnEventFire, Stoped", "OnDataConnInfo",
        [this] { m_pProxy->OnDataConnInfo_m(m_conninfo, m_flowtype); },
        [this] { return new (std::nothrow) OnDataConnInfoEvent(m_pProxy.Get(), FALSE, m_conninfo, m_flowtype); });
}

OnMcsEncryptInfoNotifyEvent::OnMcsEncryptInfoNotifyEvent(CMmSessionThreadProxy* pProxy, BOOL bForward,
                                                         const MmSessionEncryptInfoEx* pEncryptInfo)
    : ICmEvent(kOnMcsEncryptInfo), m_pProxy(pProxy), m_bForward(bForward)
{
    // The pointer is optional and is followed only here. The member itself is always present, so
    // the second event is built from its address and takes the copying path even when the first
    // was given null.
    if (pEncryptInfo)
        m_EncryptInfo = *pEncryptInfo;
}

OnMcsEncryptInfoNotifyEvent::~OnMcsEncryptInfoNotifyEvent() = default;

CmResult OnMcsEncryptInfoNotifyEvent::OnEventFire()
{
    CM_ASSERTE_RETURN(m_pProxy.Get(), CM_ERROR_FAILURE);
    // The receiver is given the address of the event's member and therefore never sees a null
    // pointer, whether or not information was passed in at first.
    return FireCallback(
        m_pProxy.Get(), m_bForward, this, "OnMcsEncryptInfoNotifyEvent::OnEventFire, Another Thread, Stoped",
        "OnMcsEncryptInfoNotifyEvent", [this] { m_pProxy->OnMcsEncryptInfo_m(&m_EncryptInfo); },
        [this] { return new (std::nothrow) OnMcsEncryptInfoNotifyEvent(m_pProxy.Get(), FALSE, &m_EncryptInfo); });
}

} // namespace _NEWCS_

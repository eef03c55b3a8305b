// The events of the split session's thread proxy: calls and control that
// run on the session task thread, and callbacks that pass the forward
// thread on their way to the host's main thread. Every payload is copied
// when the event is made; what an event hands on points into itself.
#pragma once

#include <memory>

#include "session/client/MmMultipleDataTransport.h"
#include "session/client/MmSessionThreadProxy.h"
#include "toolkit/CmEventQueueBase.h"
#include "toolkit/CmReferenceControl.h"
#include "toolkit/CmString.h"

namespace _NEWCS_ {

// The counted way to hold the proxy. An event that keeps one holds the proxy until the event is
// destroyed, and a callback's copy takes its own count from the raw pointer while the first event
// still has its one, so the count cannot drop to zero between the two legs.
typedef CCmComAutoPtr<CMmSessionThreadProxy> CMmProxyLink;

// Exactly dwLen bytes of pData, NUL bytes included; none for a null pointer.
CCmString MmCopyBytes(const void* pData, DWORD dwLen);

// Control. The start and the close rely on their queue being first in,
// first out and on Stop waiting for the close, so they hold the proxy
// plainly; the forward thread's stop mark keeps it counted.

class StartSessEvent : public ICmEvent
{
public:
    StartSessEvent(CMmSessionThreadProxy* pProxy, MM_SESSION_TYPE sess_type);
    ~StartSessEvent() override;
    CmResult OnEventFire() override;

    // Not counted: this event does nothing to keep the proxy alive and depends on the order of
    // start, close and stop described above.
    CMmSessionThreadProxy* m_pProxy;
    MM_SESSION_TYPE m_sess_type;
};

// Has to enter the same queue as the start and after it, so that the launch has run by the time
// the session is closed.
class CloseSessEvent : public ICmEvent
{
public:
    explicit CloseSessEvent(CMmSessionThreadProxy* pProxy);
    ~CloseSessEvent() override;
    CmResult OnEventFire() override;

    // Plain for the same reason as in StartSessEvent. Posting a close that nobody waits for would
    // leave this pointer with nothing to vouch for it.
    CMmSessionThreadProxy* m_pProxy;
};

// The last step of a stop, run on the forward thread and not on the task thread. From then on
// callbacks reaching that thread are dropped. It differs from CloseSessEvent in its target and in
// how it holds the proxy, though both have the same event code.
class ClossSessEvtAnother : public ICmEvent
{
public:
    explicit ClossSessEvtAnother(CMmSessionThreadProxy* pProxy);
    ~ClossSessEvtAnother() override;
    CmResult OnEventFire() override;

    // Counted, since nobody is said to wait for this event: the proxy has to outlast its time in
    // the forward queue.
    CMmProxyLink m_pProxy;
};

// Calls. Each holds the proxy counted: a host may still call a stopped
// session and let it go before the call has run on the task thread.

class JoinSessEvent : public ICmEvent
{
public:
    // bHaveAddr FALSE: the host gave no address, and the session gets none.
    JoinSessEvent(CMmSessionThreadProxy* pProxy, const CCmString& KdtAddr, WORD wPort,
                  MM_SESSION_ENCRYPTION_TYPE EncryptType, const CCmString& Ticket, const CCmString& UserInfo,
                  const CCmString& RandomNum, DWORD dwMeetingKey, DWORD dwSiteId, DWORD dwConfId, BOOL bIsBo,
                  BOOL bIsHost, WORD wSeqence, BOOL bHaveAddr);
    ~JoinSessEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    // Has a meaning only with m_bHaveAddr set; otherwise the session is given null, whatever
    // stands here.
    CCmString m_KdtAddr;
    WORD m_wPort;
    MM_SESSION_ENCRYPTION_TYPE m_EncryptType;
    // Ticket, user information and random number are handed on as bytes with a length, so they may
    // hold NUL bytes. An empty one reaches the session as null and 0.
    CCmString m_Ticket;
    CCmString m_UserInfo;
    CCmString m_RandomNum;
    DWORD m_dwMeetingKey;
    DWORD m_dwSiteId;
    DWORD m_dwConfId;
    // Chooses between JoinBoSession and JoinSession when the event fires. The next two members
    // matter only when it is set.
    BOOL m_bIsBo;
    BOOL m_bIsHost;
    WORD m_wSeqence;
    // Keeps "no address" apart from "an empty address", which the string alone could not do.
    BOOL m_bHaveAddr;
};

// Asks the session to leave with the id and reason given by the caller. Neither is checked here
// against the session that the proxy holds when the event fires.
class LeaveSessEvent : public ICmEvent
{
public:
    LeaveSessEvent(CMmSessionThreadProxy* pProxy, CMmSID SessId, DWORD dwRea);
    ~LeaveSessEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    CMmSID m_SessId;
    DWORD m_dwRea;
};

// Carries the ids by value, so it needs nothing from the caller once it is made. m_bIsSourc goes
// to the session unchanged.
class JoinChannEvent : public ICmEvent
{
public:
    JoinChannEvent(CMmSessionThreadProxy* pProxy, CMmSID UserId, CMmSID ChannelId, BOOL bIsSourc);
    ~JoinChannEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    CMmSID m_UserId;
    CMmSID m_ChannelId;
    BOOL m_bIsSourc;
};

// The counterpart of JoinChannEvent, with a reason in place of the source flag. In one queue that
// keeps its order, a join followed by a leave reaches the session in that order.
class LeaveChannEvent : public ICmEvent
{
public:
    LeaveChannEvent(CMmSessionThreadProxy* pProxy, CMmSID UserId, CMmSID ChannelId, DWORD dwRea);
    ~LeaveChannEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    CMmSID m_UserId;
    CMmSID m_ChannelId;
    DWORD m_dwRea;
};

class SendDataEvent : public ICmEvent
{
public:
    SendDataEvent(CMmSessionThreadProxy* pProxy, CMmSID DestId, MM_SESSION_SEND_TYPE SendType,
                  MM_SESSION_FLOW_TYPE FlowType, MM_SEESION_PRIORITY_TYPE Priority, WORD wIndex, DWORD dwLength,
                  const BYTE* lpData, WORD wNeedRecord, WORD wEnergy, BOOL is_old, DWORD data_flag);
    ~SendDataEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    CMmSID m_DestId;
    MM_SESSION_SEND_TYPE m_SendType;
    MM_SESSION_FLOW_TYPE m_FlowType;
    MM_SEESION_PRIORITY_TYPE m_Priority;
    WORD m_wIndex;
    // Holds the payload and, through its length, the only record of its size. Changing the string
    // changes what is sent and how much.
    CCmString m_Data;
    WORD m_wNeedRecord;
    WORD m_wEnergy;
    // TRUE sends through SendData, FALSE through SendDataNew.
    BOOL m_is_old;
    // Reaches the session only through SendDataNew; an event with m_is_old set ignores it.
    DWORD m_data_flag;
};

// One class for both kinds of command, so that ordinary and play commands differ only in the
// method called at the end.
class SendCommandEvent : public ICmEvent
{
public:
    SendCommandEvent(CMmSessionThreadProxy* pProxy, CMmSID Id, MM_SESSION_SEND_TYPE SendType, DWORD dwLength,
                     const BYTE* lpData, WORD wRvnFlag, BOOL bIsPlayCmd);
    ~SendCommandEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    CMmSID m_Id;
    MM_SESSION_SEND_TYPE m_SendType;
    CCmString m_Data;
    WORD m_wRvnFlag;
    // TRUE for SendPlayCommand, FALSE for SendCommand.
    BOOL m_bIsPlayCmd;
};

// Holds the user and role as they were when the host called. Two changes for one user are both
// carried out, in queue order; they are not merged.
class ChangeRoleEvent : public ICmEvent
{
public:
    ChangeRoleEvent(CMmSessionThreadProxy* pProxy, CMmSID UserId, DWORD dwRole);
    ~ChangeRoleEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    CMmSID m_UserId;
    DWORD m_dwRole;
};

class SetOptEvent : public ICmEvent
{
public:
    // Copies as many bytes of pValue as the option takes; none for an
    // option the session does not take.
    SetOptEvent(CMmSessionThreadProxy* pProxy, DWORD dwOptType, const void* pValue);
    ~SetOptEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    DWORD m_dwOptType;
    // A string held by value despite the pointer-like name. Empty means that there is nothing to
    // set, and the event then fails without calling the session.
    CCmString m_pData;
};

// Takes the structure by reference but stores a copy, so the caller's may go out of scope once the
// event is made.
class RebuildEvent : public ICmEvent
{
public:
    RebuildEvent(CMmSessionThreadProxy* pProxy, const MmStRebuildInfo& rebuild_info);
    ~RebuildEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    MmStRebuildInfo m_rebuild_info;
};

class SetServerTypeEvent : public ICmEvent
{
public:
    SetServerTypeEvent(CMmSessionThreadProxy* pProxy, DWORD lServerType);
    ~SetServerTypeEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    // Unsigned here and turned into a signed 32-bit number on its way to the session.
    DWORD m_lServerType;
};

// The user id comes in by reference and is stored by value, so the caller's id need not outlive
// the constructor.
class ClearQosParaEvent : public ICmEvent
{
public:
    ClearQosParaEvent(CMmSessionThreadProxy* pProxy, DWORD dwFlowType, const CMmSID& UserId);
    ~ClearQosParaEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    DWORD m_dwFlowType;
    CMmSID m_UserId;
};

// The filter the parameters name is handed on as it is: it stays the caller's.
class SetQosParamEvent : public ICmEvent
{
public:
    SetQosParamEvent(CMmSessionThreadProxy* pProxy, const MmQosControlPara& QosParam, const CMmSID& UserId);
    ~SetQosParamEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    MmQosControlPara m_QosParam;
    CMmSID m_UserId;
};

// For QoS options whose value is a block of bytes. The caller states the length, where SetOptEvent
// works it out from the option type.
class SetQosOptionEvent : public ICmEvent
{
public:
    SetQosOptionEvent(CMmSessionThreadProxy* pProxy, DWORD dwFlowType, DWORD dwOptType, const void* opt_content,
                      DWORD dwLength);
    ~SetQosOptionEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    DWORD m_dwFlowType;
    DWORD m_dwOptType;
    // Must not be empty when the event fires, or the option is not set and the event reports a
    // failure.
    CCmString m_opt_content;
};

// An event like the others in spite of its name. It exists beside SetOptEvent for an option whose
// value is a StMmRevedInfo, copied as a structure and not as counted bytes.
class SetRevedInfoOpt : public ICmEvent
{
public:
    SetRevedInfoOpt(CMmSessionThreadProxy* pProxy, DWORD dwOptType, const StMmRevedInfo& stRevedInfo);
    ~SetRevedInfoOpt() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    DWORD m_dwOptType;
    StMmRevedInfo m_stRevedInfo;
};

// Callbacks. Made on the task thread with bForward TRUE, each copies itself
// on the forward thread (unless the proxy has stopped there) into an event
// with bForward FALSE, which calls the proxy's main-thread half on the main
// thread. Both hold the proxy counted.

class OnSessJoinEvent : public ICmEvent
{
public:
    OnSessJoinEvent(CMmSessionThreadProxy* pProxy, BOOL bForward, CmResult Result, CmResult ErrCode, CMmSID SessId,
                    CMmSID UserId);
    ~OnSessJoinEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    // TRUE on the way through the forward thread, FALSE in the copy meant for the main thread. It
    // is fixed when the event is made: the relay makes a second event and never flips the flag of
    // the first.
    BOOL m_bForward;
    CmResult m_Result;
    CmResult m_ErrCode;
    CMmSID m_SessId;
    CMmSID m_UserId;
};

// Reports a leave with both a result and an error code. They have one type and must stay in this
// order through the constructor, the copy and the delivery.
class OnSessLeaveEvent : public ICmEvent
{
public:
    OnSessLeaveEvent(CMmSessionThreadProxy* pProxy, BOOL bForward, CmResult Result, CmResult ErrCode, CMmSID SessId);
    ~OnSessLeaveEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    BOOL m_bForward;
    CmResult m_Result;
    CmResult m_ErrCode;
    CMmSID m_SessId;
};

class OnRosterChangeEvent : public ICmEvent
{
public:
    OnRosterChangeEvent(CMmSessionThreadProxy* pProxy, BOOL bForward, MM_SESSION_CHANGE_TYPE ChangeType,
                        const CMmRosterInfo* pRosterInfo, DWORD dwNums);
    ~OnRosterChangeEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    BOOL m_bForward;
    MM_SESSION_CHANGE_TYPE m_ChangeType;
    // Owned by this event alone. The main-thread copy makes its own array, and the receiver gets a
    // pointer that it must not free or keep.
    std::unique_ptr<CMmRosterInfo[]> m_pRosterInfo;
    // The number of elements really held, which is 0 if none were given or the array could not be
    // allocated, so it may be less than the count passed in. It is declared after the array, which
    // is why the constructor copies in its body.
    DWORD m_dwNums;
};

class OnChanNotifyEvent : public ICmEvent
{
public:
    OnChanNotifyEvent(CMmSessionThreadProxy* pProxy, BOOL bForward, CmResult Reason, CMmSID ChannelId, BOOL bJoined);
    ~OnChanNotifyEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    BOOL m_bForward;
    CmResult m_Reason;
    CMmSID m_ChannelId;
    // TRUE if the channel was joined, FALSE for the other outcome; m_Reason goes with either.
    BOOL m_bJoined;
};

class OnChannSubEvt : public ICmEvent
{
public:
    OnChannSubEvt(CMmSessionThreadProxy* pProxy, BOOL bForward, CMmSID ChannelId, BOOL bUsed);
    ~OnChannSubEvt() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    BOOL m_bForward;
    CMmSID m_ChannelId;
    BOOL m_bUsed;
};

// Carries a list of channels for one session and handles it as OnRosterChangeEvent handles its
// roster: an owned array, copied again for the second leg.
class OnChannChangedEvent : public ICmEvent
{
public:
    OnChannChangedEvent(CMmSessionThreadProxy* pProxy, BOOL bForward, CMmSID SessionId,
                        MM_SESSION_CHANGE_TYPE ChangeType, const CMmChannelInfo* pChannInfo, DWORD dwNums);
    ~OnChannChangedEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    BOOL m_bForward;
    CMmSID m_SessionId;
    MM_SESSION_CHANGE_TYPE m_ChangeType;
    std::unique_ptr<CMmChannelInfo[]> m_pChannInfo;
    // Goes with m_pChannInfo and is lowered to 0 when that is null, so the two can be used
    // together without a further check.
    DWORD m_dwNums;
};

class OnRecvCommEvent : public ICmEvent
{
public:
    OnRecvCommEvent(CMmSessionThreadProxy* pProxy, BOOL bForward, CMmSID Id, DWORD dwLength, const BYTE* lpData);
    ~OnRecvCommEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    BOOL m_bForward;
    CMmSID m_Id;
    // The command with its exact length. It is copied once from the caller's buffer and once more
    // for the main thread, so the buffer is free again as soon as the first event exists.
    CCmString m_CmdData;
};

class OnSessStatusEvent : public ICmEvent
{
public:
    OnSessStatusEvent(CMmSessionThreadProxy* pProxy, BOOL bForward, CMmSID SessId, DWORD dwSessStatus);
    ~OnSessStatusEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    BOOL m_bForward;
    CMmSID m_SessId;
    DWORD m_dwSessStatus;
};

// Holds the report by value but delivers it by address, so the structure is valid just for the
// length of the callback.
class OnSessPerfRept : public ICmEvent
{
public:
    OnSessPerfRept(CMmSessionThreadProxy* pProxy, BOOL bForward, const StPerfRept& stPerfRept);
    ~OnSessPerfRept() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    BOOL m_bForward;
    StPerfRept m_stPerfRept;
};

// The smallest payload of the callbacks, a single byte, passed on without being interpreted.
class OnSessNotifyTptType : public ICmEvent
{
public:
    OnSessNotifyTptType(CMmSessionThreadProxy* pProxy, BOOL bForward, BYTE btTptType);
    ~OnSessNotifyTptType() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    BOOL m_bForward;
    BYTE m_btTptType;
};

class OnSessRecvStatusRept : public ICmEvent
{
public:
    OnSessRecvStatusRept(CMmSessionThreadProxy* pProxy, BOOL bForward, const StRecvStatus& stRecvStatus);
    ~OnSessRecvStatusRept() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    BOOL m_bForward;
    StRecvStatus m_stRecvStatus;
};

// Three numbers of one type in a fixed order: delay, loss rate, flow type. Nothing but that order
// keeps them apart.
class OnSessDownLinkStatusEx : public ICmEvent
{
public:
    OnSessDownLinkStatusEx(CMmSessionThreadProxy* pProxy, BOOL bForward, DWORD dwDelay, DWORD dwLossRate,
                           DWORD flowtype);
    ~OnSessDownLinkStatusEx() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    BOOL m_bForward;
    DWORD m_dwDelay;
    DWORD m_dwLossRate;
    DWORD m_flowtype;
};

// The result for one user. Its event code is also that of OnUplinkFeedBackInfoEvt, so an event
// must not be cast to this class on the strength of its type.
class OnRebuildResEvt : public ICmEvent
{
public:
    OnRebuildResEvt(CMmSessionThreadProxy* pProxy, BOOL bForward, CMmSID user_id, CmResult res);
    ~OnRebuildResEvt() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    BOOL m_bForward;
    CMmSID m_user_id;
    CmResult m_res;
};

class OnUplinkFeedBackInfoEvt : public ICmEvent
{
public:
    OnUplinkFeedBackInfoEvt(CMmSessionThreadProxy* pProxy, BOOL bForward,
                            const UpLinkNetFeedBackInfo& uplink_feedback_info);
    ~OnUplinkFeedBackInfoEvt() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    BOOL m_bForward;
    UpLinkNetFeedBackInfo m_uplink_feedback_info;
};

// Joins the copied network report with the adjust status and the flow type, so that the main
// thread gets all three in one call and from the same moment.
class OnDownLinkStatusReportEvt : public ICmEvent
{
public:
    OnDownLinkStatusReportEvt(CMmSessionThreadProxy* pProxy, BOOL bForward,
                              const MmDownLinkNetStatusForSvc& net_status_rept, BYTE adjust_status, DWORD flowtype);
    ~OnDownLinkStatusReportEvt() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    BOOL m_bForward;
    MmDownLinkNetStatusForSvc m_net_status_rept;
    BYTE m_adjust_status;
    DWORD m_flowtype;
};

// Tells the main thread which flow a send concerned. No payload is held, so it is cheap to make
// for each send.
class OnSendEvent : public ICmEvent
{
public:
    OnSendEvent(CMmSessionThreadProxy* pProxy, BOOL bForward, DWORD flow_type);
    ~OnSendEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    BOOL m_bForward;
    DWORD m_flow_type;
};

// The information and its flow type travel together; delivery hands out a reference to the member,
// not a copy.
class OnDataConnInfoEvent : public ICmEvent
{
public:
    OnDataConnInfoEvent(CMmSessionThreadProxy* pProxy, BOOL bForward, const MmStConnInfo& conninfo, DWORD flowtype);
    ~OnDataConnInfoEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    BOOL m_bForward;
    MmStConnInfo m_conninfo;
    DWORD m_flowtype;
};

class OnMcsEncryptInfoNotifyEvent : public ICmEvent
{
public:
    OnMcsEncryptInfoNotifyEvent(CMmSessionThreadProxy* pProxy, BOOL bForward,
                                const MmSessionEncryptInfoEx* pEncryptInfo);
    ~OnMcsEncryptInfoNotifyEvent() override;
    CmResult OnEventFire() override;

    CMmProxyLink m_pProxy;
    BOOL m_bForward;
    // Held by value although the constructor takes a pointer, which is what allows the callback to
    // be given a non-null address in each case.
    MmSessionEncryptInfoEx m_EncryptInfo;
};

} // namespace _NEWCS_
